#!/usr/bin/python3
"""What a built hybrid transformer record does at its own tests, worked out
here from the record's model alone with numpy: the short-circuit
impedance of every winding pair and the no-load current at every
open-circuit point.

usage: xfmr_walk_ref.py FILE.xfr
  prints "short K Z" per winding pair K (1-based, pair order P-S, P-T, S-T,
  ...): the impedance in % on the pair's test power (test report) or on the
  primary's power (typical values), and "open K I" per open-circuit point K of
  the basis of the core (test report or typical values): the line current in
  % of the primary's power at the excited winding.

The short circuit: one phase block of the inverse inductance matrix A
(conductors: the windings in order, the core winding last) carries currents
I = A V / (j w) for the voltages V across its conductors; each winding has
its resistance at the test frequency in series (the series resistance, and
with a frequency-dependent resistance its two R-L cells and the compensating
inductance). Winding i is fed with 1 V, winding j shorted, the others and the
core left open; the impedance is 1 / I_i, in per unit of the winding's phase
voltage squared over a phase's share of the power.

The open circuit (triplex cores): every leg carries the flux linkage of its
phase, a sine of the test voltage at the winding next to the core (the
leakage drop of a no-load current is left out); the leg's magnetising curve
(the record's points through the origin, mirrored, its last segment
extended) gives the magnetising current, its loss point a resistance; a
phase's current is their sum, a delta winding's line current the difference
of two phases'. The RMS of the line current over a period, referred to the
excited winding, in % of the primary's power at that winding's voltage.
"""
import math
import struct
import sys

import numpy as np



def d(data, off, n=1):
    return list(struct.unpack_from("<%dd" % n, data, off))


def main(path):
    b = open(path, "rb").read()
    phases, n, core_type = b[6], b[7], b[8]
    lbased, cbased, rbased, corebased = b[10], b[11], b[12], b[13]
    ur, sr = d(b, 14, 6), d(b, 62, 6)
    coupl = list(b[110:116])
    windno = list(b[140:146])
    f = d(b, 146)[0]
    w = 2 * math.pi * f
    if any(c not in (0, 1) for c in coupl[:n]):
        sys.exit("only wye and delta windings are walked")
    uph = [ur[k] if coupl[k] == 1 else ur[k] / math.sqrt(3) for k in range(n)]
    tr = 732
    excited = b[tr + 3]
    nop = b[tr + 6]
    m = n + 1
    a = np.array([[d(b, 5522 + 168 * r + 8 * c)[0] for c in range(m)] for r in range(m)])
    dep = b[12578]
    z = []
    for k in range(n):
        r1, ra, rb, la, lb, lc = d(b, 12579 + 48 * k, 6)
        v = complex(r1, 0)
        if rbased and dep:
            cell = lambda rr, ll: 1 / (1 / rr + 1 / (1j * w * ll * 1e-3))
            v += cell(ra, la) + cell(rb, lb) + 1j * w * lc * 1e-3
        z.append(v if rbased else 0)
    bmat = a / (1j * w)
    pairs = [(i, j) for j in range(1, n) for i in range(j)]
    for k, (i, j) in enumerate(pairs):
        rows = np.zeros((m, m), complex)
        rhs = np.zeros(m, complex)
        for q in range(m):
            if q == i:
                rows[q] = bmat[q] * z[q]
                rows[q, q] += 1
                rhs[q] = 1
            elif q == j:
                rows[q] = bmat[q] * z[q]
                rows[q, q] += 1
            else:
                rows[q] = bmat[q]
        v = np.linalg.solve(rows, rhs)
        zin = 1 / (bmat[i] @ v)
        if lbased == 2:  # test report: on the test's power
            power = d(b, tr + 1160 + 24 * k + 8)[0]
        else:
            power = sr[0]
        base = uph[i] ** 2 / (power / phases)
        print("short %d %.12g" % (k + 1, abs(zin) / base * 100))
    if core_type != 0 or corebased not in (2, 3):
        return 0
    if corebased == 3:
        count, at, excited = b[3076 + 303], 3076 + 304, 0
    else:
        count, at = nop, tr + 8
    w1 = max(k for k in range(n) if windno[k] == 1) if 1 in windno[:n] else 0
    sat = 3988 + 134
    np_ = b[sat]
    lam = d(b, sat + 1, 10)[:np_]
    cur = d(b, sat + 81, 10)[:np_]
    loss = 3988 + 778
    lv, li = d(b, loss + 1)[0], d(b, loss + 81)[0]
    rloss = lv / li

    def magnetising(x):
        s, x = (1 if x >= 0 else -1), abs(x)
        if np_ == 1:
            return s * x * cur[0] / lam[0]
        xs, ys = [0.0] + lam, [0.0] + cur
        for q in range(1, len(xs)):
            if x <= xs[q] or q == len(xs) - 1:
                return s * (ys[q - 1] + (ys[q] - ys[q - 1]) * (x - xs[q - 1]) / (xs[q] - xs[q - 1]))

    theta = np.linspace(0, 2 * math.pi, 20001)[:-1]
    for k in range(count):
        vpc, losses = d(b, at + 64 * k, 2)
        vcore = vpc / 100 * uph[w1] * 1000
        lpk = math.sqrt(2) * vcore / w

        def phase(shift):
            return np.array([magnetising(lpk * math.sin(t - shift)) for t in theta]) + \
                math.sqrt(2) * vcore / rloss * np.cos(theta - shift)

        ia = phase(0)
        line = ia - phase(-2 * math.pi / 3) if coupl[excited] == 1 else ia
        rms = math.sqrt(np.mean(line ** 2)) * uph[w1] / uph[excited]
        base = sr[0] * 1e6 / (math.sqrt(3) * ur[excited] * 1e3)
        print("open %d %.12g" % (k + 1, rms / base * 100))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
