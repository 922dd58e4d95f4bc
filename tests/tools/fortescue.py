#!/usr/bin/python3
"""Symmetrical components of three phasors, for checking the program's
sequence phasors.

Usage: fortescue.py M1 A1 M2 A2 M3 A3   (magnitudes, angles in degrees)
Prints one line per sequence (positive, negative, zero): magnitude and angle
in degrees.
"""
import cmath
import math
import sys


def main():
    v = [float(x) for x in sys.argv[1:7]]
    ph = [cmath.rect(v[2 * i], math.radians(v[2 * i + 1])) for i in range(3)]
    a = cmath.rect(1.0, 2 * math.pi / 3)
    seq = [(ph[0] + a * ph[1] + a * a * ph[2]) / 3,
           (ph[0] + a * a * ph[1] + a * ph[2]) / 3,
           (ph[0] + ph[1] + ph[2]) / 3]
    for z in seq:
        print("%.15g %.15g" % (abs(z), math.degrees(cmath.phase(z))))


if __name__ == "__main__":
    main()
