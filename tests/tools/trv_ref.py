#!/usr/bin/python3
"""The recovery-voltage check's time factor and results table, computed from
the envelope formulas alone over the rows of gen_pl4.py's trv_poles.

    trv_ref.py TRV|TRV0 U1 T1 UC T2 U' TD T' UI TI

The replies are held in single precision, as the check reads them; the plot
file's samples are single precision too. Prints "f FACTOR", then one table
line a sample: the time, each curve's value ("-" where the curve has no
sample), the lower and the upper envelope value, as repr().
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_pl4  # noqa: E402


def single(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def rising(t, a, b, v0, v1):
    # A segment of no length is a step to its end value.
    return v1 if b == a else v0 + (v1 - v0) * (t - a) / (b - a)


def main(argv):
    variant = argv[1]
    U1, T1, UC, T2, UP, TD, TP, UI, TI = (single(float(a)) for a in argv[2:11])
    rows = gen_pl4.trv_rows()
    X = [single(r[0]) for r in rows]
    curves = len(rows[0]) - 1
    Y = [[single(r[1 + v]) for r in rows] for v in range(curves)]
    p, q = 1, len(rows)

    def first_nonzero(values):
        for i in range(p, q + 1):
            if values[i - 1] != 0.0:
                return max(1, i - 1)
        return p

    if UC == 0:
        UC = U1
    if T2 == 0:
        T2 = T1
    aligned = variant == "TRV"
    if aligned:
        start = [first_nonzero(Y[v]) for v in range(curves)]
        r = min(range(curves), key=lambda v: (X[start[v] - 1], v))
        t0 = X[start[r] - 1]
        X = [x - t0 for x in X]
        if T2 == 0:
            T2 = X[q - 1] / 5
        xmax = 5 * T2
    else:
        s0 = p
        for i in range(p, q + 1):
            if any(Y[v][i - 1] != 0.0 for v in range(curves)):
                s0 = max(1, i - 1)
                break
        xmax = X[q - 1]
    f = 1.0
    if xmax > 1000:
        f = 0.001
    if xmax <= 0.01:
        f = 1000.0
    if xmax <= single(1e-5):
        f = 1e6
    if xmax <= single(1e-8):
        f = 1e9
    X = [x * f for x in X]
    xmax *= f
    T1, T2 = T1 * f, T2 * f
    print("f", repr(f))

    if aligned:
        def upper(t):
            if t <= T1:
                return 0.0 if T1 == 0 else U1 * t / T1
            if t <= T2:
                return rising(t, T1, T2, U1, UC)
            return UC
        for k in range(1, q - start[r] + 2):
            t = X[start[r] + k - 2]
            if t > xmax:
                break
            values = []
            for v in range(curves):
                i = start[v] + k - 1
                values.append(repr(Y[v][i - 1]) if i <= q else "-")
            u = upper(t)
            print(repr(t), *values, repr(-u), repr(u))
    else:
        ts = X[s0 - 1]

        def upper(t):
            if t <= ts:
                return 0.0
            if t <= ts + T1:
                return U1 * (t - ts) / T1
            if t <= ts + T2:
                return rising(t, ts + T1, ts + T2, U1, UC)
            return UC
        for k in range(1, q - p + 2):
            t = X[p + k - 2]
            u = upper(t)
            print(repr(t), *(repr(Y[v][p + k - 2]) for v in range(curves)), repr(-u), repr(u))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
