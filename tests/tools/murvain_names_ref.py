#!/usr/bin/python3
"""Fixture and expected curves of the walk over Murvain's and Tessiva's
output names: every output that names a curve must hold that curve's values.

    murvain_names_ref.py write OUTDIR    writes names.pl4 (C-LIKE, 8-byte reals)
                                         and prints the curves by name

The file holds five curves of distinct known values, 50 Hz, 1001 points
1e-4 s apart (0 .. 0.1 s):

    1 node voltage    VA       10 + 100 sin(wt) + 20 sin(3wt + 0.3)
    2 node voltage    VB       5 + 90 sin(wt - 2pi/3 + 0.1)
    3 node voltage    VC       -3 + 80 sin(wt + 2pi/3 - 0.2)
    4 branch voltage  VA-LOAD  30 cos(wt) + 2 sin(5wt)
    5 branch current  VA-LOAD  0.5 + 4 sin(wt - 0.5)

Printed lines, one curve a line, the values at every point:

    time t1 .. tN
    curve KIND BUS1 BUS2 v1 .. vN      (KIND V-node, V-bran or I-bran; a blank
                                        name is written "-")
    seq V0|V1|V2 v1 .. vN              (the RMS of the zero, positive and
                                        negative sequence components of VA, VB,
                                        VC over the period before each point,
                                        0 over the first period)
    harmonic BUS1 h amplitude phase    (the cosine-source phase in degrees of
                                        harmonic h of each curve over the
                                        first period from t = 0: the curve is
                                        the sum of A cos(h w t + phase))
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_pl4  # noqa: E402
import murvain_walk_ref  # noqa: E402

DT = 1e-4
NPTS = 1001
F = 50.0
W = 2 * math.pi * F

# (kind, bus1, bus2, function of t, its harmonics as (h, amplitude, cosine phase in rad), mean)
CURVES = [
    ("V-node", "VA", "", lambda t: 10 + 100 * np.sin(W * t) + 20 * np.sin(3 * W * t + 0.3)),
    ("V-node", "VB", "", lambda t: 5 + 90 * np.sin(W * t - 2 * math.pi / 3 + 0.1)),
    ("V-node", "VC", "", lambda t: -3 + 80 * np.sin(W * t + 2 * math.pi / 3 - 0.2)),
    ("V-bran", "VA", "LOAD", lambda t: 30 * np.cos(W * t) + 2 * np.sin(5 * W * t)),
    ("I-bran", "VA", "LOAD", lambda t: 0.5 + 4 * np.sin(W * t - 0.5)),
]


def table():
    t = np.arange(NPTS) * DT
    return t, [f(t) for (_, _, _, f) in CURVES]


def harmonics(y, n):
    """Amplitude and cosine-source phase of every harmonic of one period of n
    samples from t = 0: y(t) = mean + sum A cos(h w t + phase), from the FFT
    of the period's samples."""
    c = np.fft.rfft(y[:n]) / n
    out = []
    for h in range(1, n // 2):
        z = 2 * c[h]  # A e^(j phase)
        out.append((h, abs(z), math.degrees(math.atan2(z.imag, z.real))))
    return out


def write(outdir):
    os.makedirs(outdir, exist_ok=True)
    t, v = table()
    rows = [[t[i]] + [float(x[i]) for x in v] for i in range(NPTS)]
    names = ["VA", "VB", "VC", "LOAD"]
    # index pairs into the name table: three nodes, then VA-LOAD twice; the
    # first eight entries are voltages
    index = [1, 0, 2, 0, 3, 0, 1, 4, 1, 4]
    with open(os.path.join(outdir, "names.pl4"), "wb") as f:
        f.write(gen_pl4.clike(names, [], index, 8, rows, full=True,
                              texts=["IHSPL4= 0", "MODHFS= 0", "NENERG=        0", "LSHOT1=        0",
                                     "JGABOR=        0", "L4FULL=        1", "NPOWER=        0"]))
    fmt = lambda x: repr(float(x))  # noqa: E731
    print("time " + " ".join(fmt(x) for x in t))
    for (kind, b1, b2, _), y in zip(CURVES, v):
        print("curve %s %s %s " % (kind, b1 or "-", b2 or "-") + " ".join(fmt(x) for x in y))
    murvain_walk_ref.FPOWER = F
    sq = murvain_walk_ref.sequence(t, v[:3])
    for m in range(3):
        print("seq V%d " % m + " ".join(fmt(x) for x in sq[:, m]))
    n = int(round(1 / F / DT))
    for (kind, b1, b2, _), y in zip(CURVES, v):
        for h, a, ph in harmonics(y, n)[:20]:
            print("harmonic %s %s %s %d %s %s" % (kind, b1, b2 or "-", h, fmt(a), fmt(ph)))
    return 0


def main(argv):
    if len(argv) == 3 and argv[1] == "write":
        return write(argv[2])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
