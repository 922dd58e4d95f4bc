#!/usr/bin/env python3
"""References of the transformer curve utilities.

    curve_ref.py fit VREF FIRST LAST V... -- I...
        prints "q p": numpy's straight-line fit of ln(I) over ln(V/VREF) of
        the points FIRST..LAST (0-based, inclusive), i = p (v/VREF)^q
    curve_ref.py rms I... -- PSI...
        for every point k of the peak curve (current I, flux PSI) prints the
        RMS current that the flux PSI[k] sin(theta) draws over a quarter
        period through the piecewise-linear curve from the origin
"""
import sys

import numpy as np


def split(args):
    at = args.index("--")
    return [float(x) for x in args[:at]], [float(x) for x in args[at + 1:]]


def main():
    mode = sys.argv[1]
    if mode == "fit":
        vref = float(sys.argv[2])
        first, last = int(sys.argv[3]), int(sys.argv[4])
        v, i = split(sys.argv[5:])
        v = np.array(v[first:last + 1])
        i = np.array(i[first:last + 1])
        q, lnp = np.polyfit(np.log(v / vref), np.log(i), 1)
        print("%.17g %.17g" % (q, np.exp(lnp)))
    else:
        cur, psi = split(sys.argv[2:])
        xs = np.concatenate(([0.0], psi))
        ys = np.concatenate(([0.0], cur))
        if psi[0] == 0:
            xs, ys = xs[1:], ys[1:]
        theta = np.linspace(0, np.pi / 2, 400001)
        for k in range(len(psi)):
            if psi[k] == 0:
                print("0")
                continue
            i = np.interp(psi[k] * np.sin(theta), xs, ys)
            print("%.17g" % np.sqrt(np.trapz(i * i, theta) * 2 / np.pi))


if __name__ == "__main__":
    main()
