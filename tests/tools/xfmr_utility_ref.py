#!/usr/bin/python3
"""numpy and scipy references of the transformer utility computations.

    xfmr_utility_ref.py polyfit VREF V... -- I...
        "q p" of numpy.polyfit of ln(I) over ln(V/VREF): I = p (V/VREF)^q
    xfmr_utility_ref.py quad I... -- PSI...
        per point k of a peak curve (current I, flux PSI, through the origin):
        the quarter-period RMS current of the flux PSI[k] sin(theta) by
        scipy.integrate.quad, split at the curve's corners
    xfmr_utility_ref.py rms3 DELTA SAMPLES I... -- PSI...
        per point k the RMS current of one period sampled at SAMPLES points
        (the three-phase form, DELTA 0 or 1), through the peak curve
    xfmr_utility_ref.py inv N a11 a12 ... [N a11 ...]: numpy.linalg.inv of
        each matrix, row by row
    xfmr_utility_ref.py octest KV MVA PHASES WYE Vpc Ipc kW [Vpc Ipc kW ...]
        per open-circuit row: voltage (V, phase value of a wye winding),
        loss current P/(phases U) and magnetising current sqrt(I0^2 - Ip^2)
        with I0 = S0/(phases U), 0 when the losses exceed S0
    xfmr_utility_ref.py pchip X... -- Y... -- AT...
        scipy.interpolate.PchipInterpolator at every AT
"""
import sys

import numpy as np
from scipy.integrate import quad
from scipy.interpolate import PchipInterpolator


def lists(args):
    out, cur = [], []
    for a in args:
        if a == "--":
            out.append(cur)
            cur = []
        else:
            cur.append(float(a))
    out.append(cur)
    return out


def curve(cur, psi):
    xs = np.concatenate(([0.0], psi))
    ys = np.concatenate(([0.0], cur))
    if psi[0] == 0:
        xs, ys = xs[1:], ys[1:]
    return xs, ys


def main():
    mode = sys.argv[1]
    if mode == "polyfit":
        vref = float(sys.argv[2])
        v, i = lists(sys.argv[3:])
        q, lnp = np.polyfit(np.log(np.array(v) / vref), np.log(np.array(i)), 1)
        print("%.17g %.17g" % (q, np.exp(lnp)))
    elif mode == "quad":
        cur, psi = lists(sys.argv[2:])
        xs, ys = curve(cur, psi)
        for k in range(len(psi)):
            if psi[k] == 0:
                print("0")
                continue
            corners = sorted(set(float(np.arcsin(min(1.0, x / psi[k]))) for x in xs if 0 < x < psi[k]))
            f = lambda th: np.interp(psi[k] * np.sin(th), xs, ys) ** 2
            edges = [0.0] + corners + [np.pi / 2]
            total = sum(quad(f, a, b, epsabs=1e-15, epsrel=1e-13, limit=200)[0] for a, b in zip(edges, edges[1:]))
            print("%.17g" % np.sqrt(2 / np.pi * total))
    elif mode == "rms3":
        delta = sys.argv[2] == "1"
        samples = int(sys.argv[3])
        cur, psi = lists(sys.argv[4:])
        xs, ys = curve(cur, psi)
        g = lambda f: np.sign(f) * np.interp(np.abs(f), xs, ys)
        theta = 2 * np.pi * np.arange(samples) / (samples - 1)
        for k in range(len(psi)):
            c = g(psi[k] * np.sin(theta))
            if delta:
                c = c - g(psi[k] * np.sin(theta + 2 * np.pi / 3))
            print("%.17g" % np.sqrt(np.sum(c * c) / (samples - 1)))
    elif mode == "inv":
        args = sys.argv[2:]
        while args:
            n = int(args[0])
            a = np.array([float(x) for x in args[1:1 + n * n]]).reshape(n, n)
            args = args[1 + n * n:]
            for row in np.linalg.inv(a):
                print(" ".join("%.17g" % x for x in row))
    elif mode == "octest":
        kv, mva, phases, wye = float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]), sys.argv[5] == "1"
        rows = np.array([float(x) for x in sys.argv[6:]]).reshape(-1, 3)
        u = kv * 1e3 / (np.sqrt(phases) if wye else 1.0)  # V
        for vpc, ipc, kw in rows:
            s0 = ipc / 100 * mva * 1e6  # VA
            p0 = kw * 1e3
            ip = p0 / (phases * u)
            i0 = s0 / (phases * u)
            im = np.sqrt(i0 ** 2 - ip ** 2) if i0 > ip else 0.0
            print("%.17g %.17g %.17g" % (u * vpc / 100, ip, im))
    elif mode == "pchip":
        x, y, at = lists(sys.argv[2:])
        p = PchipInterpolator(np.array(x), np.array(y))
        for u in at:
            print("%.17g" % p(u))


if __name__ == "__main__":
    main()
