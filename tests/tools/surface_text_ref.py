#!/usr/bin/python3
"""Checks the surface table's two text files against their layout, written
from the layout alone (no code of the program's):

    surface_text_ref.py DIR N M AXIS NN A1..AN T(1,1)..T(N,1) .. T(1,M)..T(N,M)

The axis values follow NN only when AXIS is 1. srfceNNN.txt holds the axis
line (AXIS 1; each value fixed with 9 decimals in 16 columns), then row
j = 1..M: T(1..N, j), each fixed with 5 decimals in 16 columns.
extreNNN.txt holds per row j: j in 6 columns, then the row's smallest and
largest value, fixed with 5 decimals in 16 columns. Lines end in CR LF; a
number too wide for its 16 columns is 16 asterisks; NN has at least three
digits. Prints "ok", or the first difference and exits 1.
"""
import os
import struct
import sys


def fixed(value, decimals):
    text = "%.*f" % (decimals, value)
    return "*" * 16 if len(text) > 16 else text.rjust(16)


def expected(n, m, axis, axis_values, table):
    srfce, extre = [], []
    if axis == 1:
        srfce.append("".join(fixed(v, 9) for v in axis_values))
    # The running extremes start at the single-precision 1e30.
    big = struct.unpack("<f", struct.pack("<f", 1e30))[0]
    for j in range(m):
        row = table[j * n:(j + 1) * n]
        lo, hi = big, -big
        for v in row:
            if v >= hi:
                hi = v
            if v <= lo:
                lo = v
        srfce.append("".join(fixed(v, 5) for v in row))
        extre.append("%6d" % (j + 1) + fixed(lo, 5) + fixed(hi, 5))
    return "".join(s + "\r\n" for s in srfce), "".join(s + "\r\n" for s in extre)


def main(argv):
    if len(argv) < 6:
        sys.stderr.write(__doc__)
        return 2
    folder = argv[1]
    n, m, axis, nn = (int(a) for a in argv[2:6])
    values = [float(a) for a in argv[6:]]
    naxis = n if axis == 1 else 0
    if len(values) != naxis + n * m:
        sys.stderr.write("%d values given, %d expected\n" % (len(values), naxis + n * m))
        return 2
    want_srfce, want_extre = expected(n, m, axis, values[:naxis], values[naxis:])
    for name, want in (("srfce%03d.txt" % nn, want_srfce), ("extre%03d.txt" % nn, want_extre)):
        with open(os.path.join(folder, name), "rb") as f:
            got = f.read().decode("ascii")
        if got != want:
            got_lines, want_lines = got.split("\n"), want.split("\n")
            for k, (g, w) in enumerate(zip(got_lines, want_lines)):
                if g != w:
                    print("%s line %d: %r, expected %r" % (name, k + 1, g, w))
                    return 1
            print("%s: %d lines, expected %d" % (name, len(got_lines), len(want_lines)))
            return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
