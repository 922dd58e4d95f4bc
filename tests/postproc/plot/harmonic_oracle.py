#!/usr/bin/python3
# Harmonic contents of a frequency scan, written on its own from the rules of
# the bar plot: the fundamental is the last point at FREQFR or at 1.0, else the
# last at 50, else the last at 60; every value becomes percent of the curve's
# value there, and that value becomes the root of the sum of squares of the
# other percent values.
# Usage: harmonic_oracle.py FREQFR "f:a1,a2,...;f:a1,a2,...;..."
# Prints "f <index>" (1-based, 0 for none), then per curve "thd p1 p2 ...".
import math
import sys


def main():
    freqfr = float(sys.argv[1])
    rows = [r.split(":") for r in sys.argv[2].split(";")]
    xs = [float(r[0]) for r in rows]
    ys = [[float(v) for v in r[1].split(",")] for r in rows]
    f = 0
    for targets in ((freqfr, 1.0), (50.0,), (60.0,)):
        for i, x in enumerate(xs):
            if x in targets:
                f = i + 1
        if f:
            break
    print("f %d" % f)
    if not f:
        return
    for k in range(len(ys[0])):
        fund = ys[f - 1][k]
        pct = [100.0 * ys[i][k] / fund for i in range(len(xs))]
        thd = math.sqrt(sum(p * p for i, p in enumerate(pct) if i != f - 1))
        pct[f - 1] = thd
        print(" ".join("%.17g" % v for v in [thd] + pct))


main()
