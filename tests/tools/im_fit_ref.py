#!/usr/bin/python3
"""Induction-machine references with numpy and scipy: the textbook
equivalent circuit (stator current through the magnetising branch in
parallel with the rotor, rotor current by the current divider), its torque
scan, targets made self-consistent with fsolve, and the fit by scipy's
L-BFGS-B on a port of the program's objective.

usage:
  im_fit_ref.py circuit RS XS XM XR RA RB XB    rows "slip re(Y) im(Y) torque"
                                                (RB = 0: single cage)
  im_fit_ref.py maxtorque RS XS XM XR RA RB XB  the torque scan's maximum
  im_fit_ref.py targets XS XM RST S M           "pf eff Ist Tst Irat Tmax" of
                                                that circuit, pf and eff solved
  im_fit_ref.py fit PF EFF S IST TST IRAT TMAX M W1..W7
                                                "xs xm rst s f" at scipy's optimum
  im_fit_ref.py published HP                    a published single-cage machine
                                                (50, 500 or 2250 hp, stator and
                                                rotor leakage equal): its
                                                figures at rated speed, exact
                                                (the maximum torque by a
                                                continuous search), the output
                                                in hp, and its circuit in ohms
                                                and henries: "pf eff s Ist Tst
                                                Tmax hp kv f rpm Rs Ls Lm Lr Rr"
  im_fit_ref.py drawn KV F HP S RS LS LM LR R1 [R2 L2]
                                                the machine in ohms and henries
                                                at rated voltage KV (line to
                                                line) and slip S: "Pin[kW] eff
                                                pf I[A] Tst/Tr T/Tr" with Tr the
                                                rated torque, HP's output at
                                                slip S; with R2 and L2 a double
                                                cage (R1 parallel to R2 + jX2,
                                                the rotor leakage LR on the
                                                stator side)

Torques are multiples of the rated torque, as catalogues give them: the
circuit's torque (air-gap power over the base power, the rated input) at
rated load is eff*pf/(1 - s).
"""
import sys

import numpy as np
from scipy.optimize import fsolve, minimize

SLIPS = [1.0, 0.5, 0.2, 0.1, 0.05, 0.03, 0.02, 0.01]


def impedances(rs, xs, xm, xr, ra, rb, xb, slip):
    if rb != 0:
        za, zb = ra / slip, complex(rb / slip, xb)
        return complex(rs, xs + xr), za * zb / (za + zb), complex(0, xm)
    return complex(rs, xs), complex(ra / slip, xr), complex(0, xm)


def stator_rotor(rs, xs, xm, xr, ra, rb, xb, slip):
    zs, zr, zm = impedances(rs, xs, xm, xr, ra, rb, xb, slip)
    i = 1.0 / (zs + zm * zr / (zm + zr))
    ir = i * zm / (zm + zr)
    return i, abs(ir) ** 2 * zr.real


def max_torque(rs, xs, xm, xr, ra, rb, xb):
    k = np.arange(1, 100001)
    last = None
    for kk in k:
        t = stator_rotor(rs, xs, xm, xr, ra, rb, xb, kk / 100.0)[1]
        if last is not None and not t >= last:
            break
        last = t
    return last


def rotor(m, rst, rr):
    if m > 0:
        ra = (m * m + 1) * rst - m * m * rr
        rb = ra * rr / (ra - rr)
        return ra, rb, (ra + rb) / m
    return rst, 0.0, 0.0


def figures(x, pf, eff, m):
    xs, xm, rst, s = x
    rr = s * eff / ((1 - s) * pf)
    rs = pf * (1 - eff / (1 - s))
    ra, rb, xb = rotor(m, rst, rr)
    ic, tc = stator_rotor(rs, xs, xm, xs, ra, rb, xb, 1.0)
    y, t = stator_rotor(rs, xs, xm, xs, ra, rb, xb, s)
    pc = y.real / abs(y)
    ec = (1 - s) * t / y.real
    mc = max_torque(rs, xs, xm, xs, ra, rb, xb)
    return pc, ec, s, abs(ic), tc, abs(y), mc


def main(argv):
    cmd, a = argv[1], [float(v) for v in argv[2:]]
    if cmd == "circuit":
        for slip in SLIPS:
            i, t = stator_rotor(*a, slip)
            print("%.17g %.17g %.17g %.17g" % (slip, i.real, i.imag, t))
    elif cmd == "maxtorque":
        print("%.17g" % max_torque(*a))
    elif cmd == "targets":
        xs, xm, rst, s, m = a

        def eq(v):
            f = figures((xs, xm, rst, s), v[0], v[1], m)
            return [f[0] - v[0], f[1] - v[1]]

        pf, eff = fsolve(eq, [0.85, 0.9], xtol=1e-14)
        f = figures((xs, xm, rst, s), pf, eff, m)
        tr = eff * pf / (1 - s)
        print("%.17g %.17g %.17g %.17g %.17g %.17g" % (pf, eff, f[3], f[4] / tr, f[5], f[6] / tr))
    elif cmd == "fit":
        pf, eff, s, ist, tst, irat, tmax, m = a[:8]
        w = a[8:15]
        eff = min(eff, 1 - s)
        tr = eff * pf / (1 - s)
        tst, tmax = tst * tr, tmax * tr
        rr = s * eff / ((1 - s) * pf)
        rs = pf * (1 - eff / (1 - s))
        sinphi = np.sqrt(1 - min(pf * pf, 1))
        xm = eff / (sinphi * (1 - s))
        rst = rr * tst * (pf / ist) ** 2 / s
        q = 1 / ist ** 2 - (rs + rst) ** 2
        xs = np.sqrt(q) / 2
        targets = (pf, eff, s, ist, tst, irat, tmax)

        def objective(x):
            f = figures(x, pf, eff, m)
            return sum(wk * (1 - c / t) ** 2 for wk, c, t in zip(w, f, targets))

        def gradient(x):
            g = np.zeros(4)
            for i in range(4):
                up, down = np.array(x, float), np.array(x, float)
                up[i] += 5e-8
                down[i] -= 5e-8
                g[i] = (objective(up) - objective(down)) / 1e-7
            return g

        # A double cage needs its standstill resistance above the rated one;
        # a single cage's rotor resistance is the standstill one itself.
        bounds = [(1e-6, None), (1e-6, None), (rr + 1e-6 if m > 0 else 1e-6, None), (1e-6, None)]
        r = minimize(objective, [xs, xm, rst, s], jac=gradient, method="L-BFGS-B", bounds=bounds,
                     options={"maxiter": 1000, "ftol": 1e-18, "gtol": 1e-18})
        print("%.17g %.17g %.17g %.17g %.17g" % (*r.x, r.fun))
    elif cmd == "published":
        # line-to-line kV, rpm, and per-phase ohms at 60 Hz: rs, Xls, XM, X'lr, r'r
        table = {50: (0.46, 1705, 0.087, 0.302, 13.08, 0.302, 0.228),
                 500: (2.3, 1773, 0.262, 1.206, 54.02, 1.206, 0.187),
                 2250: (2.3, 1786, 0.029, 0.226, 13.04, 0.226, 0.022)}
        kv, rpm, rs, xls, xm, xlr, rr = table[int(a[0])]
        f = 60.0
        w = 2 * np.pi * f
        s = 1 - rpm / 1800.0
        v = kv * 1000 / np.sqrt(3)

        def at(slip):
            zs, zr, zm = complex(rs, xls), complex(rr / slip, xlr), complex(0, xm)
            i = v / (zs + zm * zr / (zm + zr))
            ir = i * zm / (zm + zr)
            return i, 3 * abs(ir) ** 2 * rr / slip  # stator current, air-gap power

        i, pag = at(s)
        pin = 3 * (v * i.conjugate()).real
        pf = pin / (3 * v * abs(i))
        eff = (1 - s) * pag / pin
        ist = abs(at(1.0)[0]) / abs(i)
        from scipy.optimize import minimize_scalar
        peak = minimize_scalar(lambda q: -at(q)[1], bounds=(s, 1.0), method="bounded",
                               options={"xatol": 1e-12})
        tst, tmax = at(1.0)[1] / pag, -peak.fun / pag
        hp = (1 - s) * pag / 745.7
        print("%.17g " * 14 % (pf, eff, s, ist, tst, tmax, hp, kv, f, rpm, rs, xls / w, xm / w, xlr / w) +
              "%.17g" % rr)
    elif cmd == "drawn":
        kv, f, hp, s, rs, ls, lm, lr, r1 = a[:9]
        r2, l2 = a[9:11] if len(a) == 11 else (0.0, 0.0)
        w = 2 * np.pi * f
        v = kv * 1000 / np.sqrt(3)  # phase voltage, V

        def at(slip):
            if r2 != 0:
                za, zb = r1 / slip, complex(r2 / slip, w * l2)
                zr, zs = za * zb / (za + zb), complex(rs, w * (ls + lr))
            else:
                zr, zs = complex(r1 / slip, w * lr), complex(rs, w * ls)
            zm = complex(0, w * lm)
            i = v / (zs + zm * zr / (zm + zr))
            ir = i * zm / (zm + zr)
            return i, 3 * abs(ir) ** 2 * zr.real  # stator current, air-gap power

        i, pag = at(s)
        pin = 3 * (v * i.conjugate()).real
        pout = (1 - s) * pag
        _, pst = at(1.0)
        rated = hp * 745.7 / (1 - s)  # the rated torque as an air-gap power
        print("%.17g %.17g %.17g %.17g %.17g %.17g" %
              (pin / 1000, pout / pin, pin / (3 * v * abs(i)), abs(i), pst / rated, pag / rated))
    else:
        sys.exit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
