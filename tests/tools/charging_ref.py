#!/usr/bin/python3
"""The input admittance of a line/cable section open at its far end, at one
frequency, from the per-unit-length matrices of the textbook formulas
(overhead_ref.py for overhead lines, cable_ref.py for cables).

Usage: charging_ref.py F CASE [F CASE ...]

Prints per case "case PATH" and lines "Yin i j re im" (S) of the whole
section: I(0) = Yin V(0) with the far end open; then "Ypi i j re im", the
same of one nominal PI section of the whole length (Y l/2 at each end,
Z l between). From the telegrapher's
equations, dV/dx = -Z I and dI/dx = -Y V, so I'' = Y Z I; with
Y Z = T diag(g^2) T^-1 the open end gives
I(0) = T diag(tanh(g l)/g) T^-1 Y V(0): for a short section l Y, the
section's own charging admittance, and the Ferranti rise beyond it.

A pipe of finite wall thickness is taken infinitely thick. The shunt
admittance of conductors inside a pipe held at earth potential does not
depend on its wall, and the wall changes only Z, whose share in the
charging current is of order (g l)^2 ΔZ/Z, below 1e-5 on the tested
sections.
"""
import cmath
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cable_ref  # noqa: E402
import overhead_ref  # noqa: E402


def kind(path):
    for raw in open(path):
        w = raw.split()
        if len(w) == 2 and w[0] == "LineCablePipe":
            return int(w[1])
    return 1


def section_matrices(path, f):
    """Z (ohm/km), Y (S/km) and the length (km)."""
    if kind(path) == 1:
        s = overhead_ref.read_case(path)
        z, y = overhead_ref.matrices(s, f)
        km = s["Length"] * (1.0 if s["MetricUnit"] == 1 else 1.609344)
        return z, y, km
    s = cable_ref.read_case(path)
    s["LineCablePipe"] = kind(path)
    if kind(path) == 3:
        s["pipe"]["Infinite"] = 1
    z, y = cable_ref.matrices(s, f)
    return z, y, s["Length"] / 1000.0


def input_admittance(z, y, km):
    g2, t = np.linalg.eig(y @ z)
    g = np.array([cmath.sqrt(v) for v in g2])
    d = np.array([cmath.tanh(v * km) / v if abs(v * km) > 1e-12 else km for v in g])
    return t @ np.diag(d) @ np.linalg.solve(t, y)


def main():
    args = sys.argv[1:]
    if len(args) < 2 or len(args) % 2:
        raise SystemExit(__doc__)
    for k in range(0, len(args), 2):
        f, path = float(args[k]), args[k + 1]
        z, y, km = section_matrices(path, f)
        yin = input_admittance(z, y, km)
        half = y * km / 2
        ypi = half + np.linalg.inv(z * km + np.linalg.inv(half))
        print("case " + path)
        for name, m in (("Yin", yin), ("Ypi", ypi)):
            for i in range(m.shape[0]):
                for j in range(m.shape[1]):
                    print("%s %d %d %.17g %.17g" % (name, i, j, m[i, j].real, m[i, j].imag))


if __name__ == "__main__":
    main()
