#!/usr/bin/env python3
"""Reference for the distance relay's zone dialog, standard library only.

Takes one request an argument (or one a line of standard input without
arguments) and prints one answer a line:

    store DIR X R TH0 D4 D5   -> x1 y1 x2 y2 x3 y3 x4 y4
    load x1 y1 x2 y2 x3 y3 x4 y4 -> DIR X R TH0 D4 D5
    default RL XL             -> per zone: DIR X R TH0 D4 D5 (18 values)

DIR is 0 forward, 1 backward, 2 non-directional. Angles are degrees; for a
non-directional zone D4 and D5 are the reaches X1 and R1. Whole degrees round
half to even, as Python's round does.
"""
import math
import sys


def corners(direction, x, r, th0, d4, d5):
    t0 = math.tan(math.radians(th0))
    if direction == 2:
        x1, r1 = d4, d5
        return [r1, x1, r - (x - x1) / t0, x1, r, x, r1 + (x - x1) / t0, x]
    t1 = math.tan(math.radians(d4))
    t2 = math.tan(math.radians(d5))
    if direction == 0:
        a = (r * t0 - x) / (t0 + t1)
        return [0.0, 0.0, a, -a * t1, r, x, -x * t2, x]
    a = (x - r * t0) / (t0 + t1)
    return [0.0, 0.0, a, -a * t1, -r, -x, x * t2, -x]


def degrees_of_ratio(num, den):
    if den == 0:
        if num == 0:
            return 0
        return 90 if (num > 0) == (math.copysign(1, den) > 0) else -90
    return round(math.degrees(math.atan(num / den)))


def load(c):
    x1, y1, x2, y2, x3, y3, x4, y4 = c
    if abs(x1) > 1e-12 or abs(y1) > 1e-12:
        direction = 2
    elif x3 <= 0 or y3 <= 0:
        direction = 1
    else:
        direction = 0
    sign = -1 if direction == 1 else 1
    th0 = degrees_of_ratio(y3 - y2, x3 - x2)
    if direction == 2:
        d4, d5 = y1, x1
    else:
        d4 = degrees_of_ratio(-y2, x2)
        d5 = degrees_of_ratio(-x4, y4)
    return [direction, sign * y3, sign * x3, th0, d4, d5]


def default(rl, xl):
    phi = round(math.degrees(math.atan2(xl, rl)))
    return [0, 0.8 * xl, rl + 5, phi, 30, 30,
            0, 1.2 * xl, rl + 10, phi, 30, 30,
            2, 2 * xl, rl + 15, phi, -xl, -rl - 15]


def main():
    for line in (sys.argv[1:] or sys.stdin):
        parts = line.split()
        if not parts:
            continue
        values = [float(p) for p in parts[1:]]
        if parts[0] == "store":
            out = corners(int(values[0]), *values[1:6])
        elif parts[0] == "load":
            out = load(values[:8])
        elif parts[0] == "default":
            out = default(values[0], values[1])
        else:
            raise SystemExit("unknown request: " + parts[0])
        print(" ".join(repr(float(v)) for v in out))


if __name__ == "__main__":
    main()
