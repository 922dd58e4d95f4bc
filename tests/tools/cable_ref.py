#!/usr/bin/python3
"""Reference per-unit-length matrices of single-core cable systems.

Usage: cable_ref.py CASE... / F...
       cable_ref.py earth KIND HA HB X RHO F...   (KIND air, earth or mixed)
       cable_ref.py pipe-g MU XRE XIM YRE YIM N...

pipe-g prints, per order n, "n Gre Gim Lre Lim": the coefficient G_n of the
proximity series of a cable inside a pipe wall between the radii R1 and R2
(x = m R1, y = m R2, m the wall's wave number, MU its relative permeability)
and L_n = 1/Q1, its limit for an infinitely thick wall, from the modified
Bessel functions (kve and ive with their scale factors put back).

Reads the same case texts as lcc-params (LineCablePipe 2, or 3 with a pipe of
infinite thickness) and prints, per case,
"case PATH" then per frequency "f F", "Z i j re im" (ohm/km) and "Y i j re im"
(S/km), in the conductor order cores, sheaths, armours, reduced to NumPhases.

Everything is in physical units from the published forms:
- Schelkunoff's surface and transfer impedances of a tube (modified Bessel
  functions, taken exponentially scaled so that large arguments stay finite);
- insulation j*w*mu0*muI/(2 pi) ln(b/a) and ln(b/a)/(2 pi eps0 eps);
- earth return: closed forms (Wedepohl's buried form, the complex-depth form
  in air, for a pair across the surface the complex-depth form attenuated
  over the buried cable's depth) or, with GroundOptions bit 0, Pollaczek's and Carson's integrals by
  scipy.integrate.quad over lambda from 0 to infinity;
- the conductor equations follow from the loop equations by substitution:
  loop voltages are differences of conductor voltages (V_k - V_k+1, the last
  against the earth), loop currents the sums of the currents inside;
- inside a pipe of infinite thickness the outermost loops close through the
  pipe's inner surface instead (Ametani's pipe formulas, the proximity series
  summed to convergence);
- conductors beyond NumPhases are grounded (zero voltage) and eliminated.
"""
import math
import sys

import numpy as np
import scipy.integrate as si
import scipy.special as sp

MU0 = 1.256637061e-6
EPS0 = 8.854187817e-12


def read_case(path):
    s = {"NumPhases": 3, "F": 50.0, "Rho": 100.0, "InAirGrnd": -1, "GroundOptions": 0, "ExtraCG": 0,
         "cables": []}
    for raw in open(path):
        w = raw.split()
        if not w or w[0].startswith("#"):
            continue
        if w[0] == "cable":
            v = [float(x) for x in w[1:]]
            s["cables"].append({"n": int(v[0]), "Rout": v[1], "x": v[2], "y": v[3], "cond": []})
        elif w[0] == "conductor":
            keys = ["Rin", "Rout", "rho", "muC", "muI", "epsI", "s1", "s2", "Cext", "Gext"]
            s["cables"][-1]["cond"].append(dict(zip(keys, [float(x) for x in w[1:]])))
        elif w[0] == "pipe":
            keys = ["RP1", "RP2", "RP3", "rho", "mu", "eps1", "eps2", "Depth", "C_P", "G_P", "Infinite", "Grounded",
                    "MomC", "MomZ", "MomOrder"]
            s["pipe"] = dict(zip(keys, [float(x) for x in w[1:]]))
        elif w[0] != "Name":
            s[w[0]] = float(w[1])
    return s


def tube(q, r, mu, rho, w):
    """Outer, inner and transfer impedance (ohm/m) of a tube q..r (q = 0: solid)."""
    m = np.sqrt(1j * w * MU0 * mu / rho)
    C = m * r
    if q == 0:
        return rho * m / (2 * math.pi * r) * sp.ive(0, C) / sp.ive(1, C), 0, 0
    v = m * q
    # I(C)K(v) and K(C)I(v) differ by the factor E; scale both by I(C)K(v).
    E = np.exp(-(C + C.real) + (v + v.real))
    den = sp.ive(1, C) * sp.kve(1, v) - sp.kve(1, C) * sp.ive(1, v) * E
    zo = rho * m / (2 * math.pi * r) * (sp.ive(0, C) * sp.kve(1, v) + sp.kve(0, C) * sp.ive(1, v) * E) / den
    zi = rho * m / (2 * math.pi * q) * (sp.ive(0, v) * sp.kve(1, C) * E + sp.kve(0, v) * sp.ive(1, C)) / den
    zm = rho / (2 * math.pi * q * r) * np.exp(v - C.real) / den
    return zo, zi, zm


def quad_complex(fn, a=0.0, b=np.inf):
    re = si.quad(lambda x: fn(x).real, a, b, epsabs=1e-15, epsrel=1e-12, limit=500)[0]
    im = si.quad(lambda x: fn(x).imag, a, b, epsabs=1e-15, epsrel=1e-12, limit=500)[0]
    return complex(re, im)


def earth(s, f, ci, cj):
    """Earth-return impedance (ohm/m) between cables ci and cj (same cable: self)."""
    rho = s["Rho"]
    w = 2 * math.pi * f
    side = int(s["InAirGrnd"])
    jw = 1j * w * MU0 / (2 * math.pi)
    m = np.sqrt(1j * w * MU0 / rho)
    self_term = ci is cj
    hi, hj = abs(ci["y"]), abs(cj["y"])
    X = ci["Rout"] if self_term else abs(cj["x"] - ci["x"])
    buried = lambda c: (side == -1 and c["y"] > 0) or (side == 1 and c["y"] < 0)
    d = math.hypot(X, hi - hj)
    D = math.hypot(X, hi + hj)
    if int(s["GroundOptions"]) & 1:
        if buried(ci) == buried(cj):
            return jw * earth_integral("earth" if buried(ci) else "air", hi, hj, X, rho, f)
        hA, hB = (hi, hj) if buried(ci) else (hj, hi)
        return jw * earth_integral("mixed", hA, hB, X, rho, f)
    if buried(ci) and buried(cj):
        return jw * (sp.kv(0, m * d) + 2 * np.exp(-m * (hi + hj)) / (4 + (m * X) ** 2))
    p = 1 / m   # complex depth
    if buried(ci) != buried(cj):
        # One cable in air, one buried (their distance is then D): the
        # complex-depth image of the pair, attenuated over the buried
        # cable's depth.
        hb = hi if buried(ci) else hj
        return jw * np.exp(-m * hb) * np.log(np.sqrt((hi + hj + 2 * p) ** 2 + X * X) / D)
    if self_term:
        return jw * np.log(2 * (hi + p) / ci["Rout"])
    return jw * np.log(np.sqrt((hi + hj + 2 * p) ** 2 + X * X) / d)


def pipe_interior(s, f, i, j):
    """Impedance (ohm/m) and potential coefficient (m/F) of the loops of
    cables i and j closing through the inner surface of a pipe of infinite
    thickness (Ametani): the surface term mu K0(x)/(x K1(x)), the logarithm
    of the pair and the series of the wall's proximity effect, summed until
    its terms vanish; the potential from the image of a line charge in a
    conducting cylinder."""
    p = s["pipe"]
    w = 2 * math.pi * f
    R, mu = p["RP1"], p["mu"]
    x = np.sqrt(1j * w * MU0 * mu / p["rho"]) * R
    ci, cj = s["cables"][i], s["cables"][j]
    di, dj = ci["y"], cj["y"]
    th = math.radians(ci["x"] - cj["x"])
    q = di * dj / (R * R)
    if i == j:
        lg = math.log(R / ci["Rout"])
        pot = math.log(R / ci["Rout"] * (1 - (di / R) ** 2))
    else:
        D = math.sqrt(di * di + dj * dj - 2 * di * dj * math.cos(th))
        lg = math.log(R / D)
        pot = math.log(math.sqrt(di * di * dj * dj + R ** 4 - 2 * di * dj * R * R * math.cos(th)) / (R * D))
    series = 0
    for n in range(1, 400):
        qn = q ** n * math.cos(n * th)
        t = 2 * mu * qn / (n * (1 + mu) + x * sp.kve(n - 1, x) / sp.kve(n, x)) - qn / n
        series += t
        if abs(t) < 1e-18:
            break
    z = 1j * w * MU0 / (2 * math.pi) * (mu * sp.kve(0, x) / (x * sp.kve(1, x)) + lg + series)
    return z, pot / (2 * math.pi * EPS0 * p["eps1"])


def matrices(s, f):
    w = 2 * math.pi * f
    cables = s["cables"]
    N = sum(c["n"] for c in cables)
    Zl = np.zeros((N, N), complex)
    Pl = np.zeros((N, N), complex)
    A = np.zeros((N, N))      # loop voltages from conductor voltages
    Tc = np.zeros((N, N))     # loop currents (charges) from conductor currents
    outer = []
    o = 0
    for c in cables:
        n = c["n"]
        for k in range(n):
            cd = c["cond"][k]
            b = c["cond"][k + 1]["Rin"] if k + 1 < n else c["Rout"]
            zo, _, _ = tube(cd["Rin"], cd["Rout"], cd["muC"], cd["rho"], w)
            Zl[o + k, o + k] += zo + 1j * w * MU0 * cd["muI"] / (2 * math.pi) * math.log(b / cd["Rout"])
            a, eps = cd["Rout"], cd["epsI"]
            if b != a and (cd["s1"] or cd["s2"]):
                eps = eps * math.log(b / a) / math.log((b - cd["s2"]) / (a + cd["s1"]))
            Pl[o + k, o + k] += math.log(b / a) / (2 * math.pi * EPS0 * eps)
            if k + 1 < n:
                nx = c["cond"][k + 1]
                _, zi, zm = tube(nx["Rin"], nx["Rout"], nx["muC"], nx["rho"], w)
                Zl[o + k, o + k] += zi
                Zl[o + k, o + k + 1] -= zm
                Zl[o + k + 1, o + k] -= zm
            A[o + k, o + k] = 1
            if k + 1 < n:
                A[o + k, o + k + 1] = -1
            Tc[o + k, o:o + k + 1] = 1
        outer.append(o + n - 1)
        o += n
    side = int(s["InAirGrnd"])
    inair = lambda c: (side == 1 and c["y"] > 0) or (side == -1 and c["y"] < 0)
    pipe = int(s.get("LineCablePipe", 2)) == 3
    if pipe and not (s["pipe"]["Infinite"] and s["pipe"]["RP1"] < s["pipe"]["RP2"]):
        raise SystemExit("only pipes of infinite thickness")
    for i, ci in enumerate(cables):
        for j, cj in enumerate(cables):
            if pipe:
                z, pot = pipe_interior(s, f, i, j)
                Zl[outer[i], outer[j]] += z
                Pl[outer[i], outer[j]] += pot
                continue
            Zl[outer[i], outer[j]] += earth(s, f, ci, cj)
            if inair(ci) and inair(cj):
                if i == j:
                    g = math.log(2 * abs(ci["y"]) / ci["Rout"])
                else:
                    dx = ci["x"] - cj["x"]
                    g = 0.5 * math.log((dx * dx + (ci["y"] + cj["y"]) ** 2) / (dx * dx + (ci["y"] - cj["y"]) ** 2))
                Pl[outer[i], outer[j]] += g / (2 * math.pi * EPS0)
    # -dV_loop/dx = Zl I_loop with V_loop = A V, I_loop = Tc I.
    Z = np.linalg.solve(A, Zl @ Tc)
    P = np.linalg.solve(A, Pl @ Tc)
    order = [k for kind in range(3) for k in range(N)
             if any(first + kind == k for first, c in zip(np.cumsum([0] + [c["n"] for c in cables]), cables)
                    if c["n"] > kind)]
    Z = Z[np.ix_(order, order)]
    P = P[np.ix_(order, order)]
    keep = int(s["NumPhases"])
    if keep < N:
        Z = Z[:keep, :keep] - Z[:keep, keep:] @ np.linalg.solve(Z[keep:, keep:], Z[keep:, :keep])
        P = P[:keep, :keep] - P[:keep, keep:] @ np.linalg.solve(P[keep:, keep:], P[keep:, :keep])
    return Z * 1000, 1j * w * np.linalg.inv(P) * 1000


def earth_integral(kind, hA, hB, X, rho, f):
    """Carson's or Pollaczek's earth-return impedance normalized by j*w*mu0/(2 pi).

    air: both conductors at heights hA, hB; earth: both at depths; mixed: hA
    the depth of the buried one, hB the height of the other.
    """
    w = 2 * math.pi * f
    a2 = 1j * w * MU0 * (1 / rho + 1j * w * 10 * EPS0)
    wl = lambda lam: np.sqrt(lam * lam + a2)
    E = {"air": lambda lam: np.exp(-(hA + hB) * lam),
         "earth": lambda lam: np.exp(-(hA + hB) * wl(lam)),
         "mixed": lambda lam: np.exp(-hB * lam - hA * wl(lam))}[kind]
    # The integrand is sharpest near 0, over a width of |alpha|.
    a = abs(np.sqrt(a2))
    pts = [0.0, a, 10 * a, 100 * a, np.inf]
    Q = sum(quad_complex(lambda lam: 2 * np.cos(X * lam) * E(lam) / (lam + wl(lam)), lo, hi)
            for lo, hi in zip(pts[:-1], pts[1:]))
    d = math.hypot(X, hB - hA)
    D = math.hypot(X, hA + hB)
    if kind == "air":
        return math.log(D / d) + Q
    if kind == "earth":
        al = np.sqrt(a2)
        return sp.kv(0, al * d) - sp.kv(0, al * D) + Q
    return Q


def pipe_g(n, mu, x, y):
    """(G_n, its thick-wall limit) of a wall with inner argument x, outer y."""
    Kx, Ky = sp.kve(n, x), sp.kve(n, y)
    Ix, Iy = sp.ive(n, x), sp.ive(n, y)
    # K(z) = kve(z) exp(-z), I(z) = ive(z) exp(|Re z|).
    P1 = (n * (mu - 1) * Ky / y - sp.kve(n - 1, y)) / Kx * np.exp(x - y)
    P2 = (n * (mu - 1) * Iy / y + sp.ive(n - 1, y)) / Ix * np.exp(y.real - x.real)
    Q1 = n * (mu + 1) / x + sp.kve(n - 1, x) / Kx
    Q2 = n * (mu + 1) / x - sp.ive(n - 1, x) / Ix
    return (P1 - P2) / (P1 * Q2 - P2 * Q1), 1 / Q1


def main():
    if sys.argv[1] == "pipe-g":
        mu, xr, xi, yr, yi = (float(v) for v in sys.argv[2:7])
        for n in sys.argv[7:]:
            g, lim = pipe_g(int(n), mu, complex(xr, xi), complex(yr, yi))
            print("%s %.17g %.17g %.17g %.17g" % (n, g.real, g.imag, lim.real, lim.imag))
        return
    if sys.argv[1] == "earth":
        kind = sys.argv[2]
        hA, hB, X, rho = (float(v) for v in sys.argv[3:7])
        for f in sys.argv[7:]:
            z = earth_integral(kind, hA, hB, X, rho, float(f))
            print("%s %.17g %.17g" % (f, z.real, z.imag))
        return
    cut = sys.argv.index("/")
    freqs = [float(f) for f in sys.argv[cut + 1:]]
    for path in sys.argv[1:cut]:
        print("case " + path)
        s = read_case(path)
        for f in freqs:
            z, y = matrices(s, f)
            print("f %.17g" % f)
            for name, m in (("Z", z), ("Y", y)):
                for i in range(m.shape[0]):
                    for j in range(m.shape[1]):
                        print("%s %d %d %.17g %.17g" % (name, i, j, m[i, j].real, m[i, j].imag))


if __name__ == "__main__":
    main()
