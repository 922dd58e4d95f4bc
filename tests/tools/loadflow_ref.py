#!/usr/bin/env python3
"""Newton-Raphson power flow of one load bus behind a series R-L line.

    loadflow_ref.py V1 R L FREQ P Q

A source holds the peak phasor V1 (volts, angle 0) at bus 1; the line
R + jwL leads to bus 2, where P and Q (MW, MVAr, injected, peak phasors:
S = V conj(I) / 2) are given. Prints the real and imaginary part of V2.
"""
import math
import sys

import numpy as np


def main():
    v1, r, l, f, p, q = (float(x) for x in sys.argv[1:7])
    z = complex(r, 2 * math.pi * f * l)
    s = complex(p, q) * 1e6

    def mismatch(x):
        v2 = complex(x[0], x[1])
        injected = (v2 - v1) / z  # current the bus pushes into the line
        d = v2 * np.conj(injected) / 2 - s
        return np.array([d.real, d.imag])

    x = np.array([v1, 0.0])
    for _ in range(50):
        f0 = mismatch(x)
        jac = np.zeros((2, 2))
        for k in range(2):
            h = 1e-6 * max(1.0, abs(x[k]))
            e = np.zeros(2)
            e[k] = h
            jac[:, k] = (mismatch(x + e) - mismatch(x - e)) / (2 * h)
        dx = np.linalg.solve(jac, -f0)
        x = x + dx
        if np.max(np.abs(dx)) < 1e-10 * v1:
            break
    print("%.17g %.17g" % (x[0], x[1]))


if __name__ == "__main__":
    main()
