#!/usr/bin/python3
"""Load losses of a transformer model against the short-circuit tests it was
made from, worked out here from the winding resistances alone.

usage:
  xfmr_losses_ref.py bctran CASE.dat auto|plain Z S P [Z S P Z S P]
      The winding resistances a BCTRAN routine takes from the engine data
      case: per card the pair resistance PIJ/(1000 SPOS) per unit on SPOS,
      referred to the windings through their VRAT (per unit on SPOS/3 at
      VRAT), split into a star (two windings: half each). Prints them in ohms,
      one line "R1 R2 [R3]". The tests given (impedance %, power MVA, losses
      kW of the pairs 1-2, 1-3, 2-3 at the transformer's terminals; with
      "auto" winding 1 is the series winding between H and L and winding 2
      the common one) must come back as the losses of these resistances at
      each test's rated currents, else status 1.
  xfmr_losses_ref.py hybrid FILE.xfr
      The same for a hybrid transformer record whose resistances come from its
      test report: each winding's resistance at the rated frequency (the
      series resistance and, when frequency dependent, its two R-L cells and
      the compensating inductance) gives the losses of every test-report pair.
      Prints "W R(f)" per winding and status 1 when a pair's losses miss.

A test at power S drives the per-phase power S/phases through the windings
of its two terminals: a winding's phase current is that power over its phase
voltage; an autotransformer's common winding carries the difference of its
two terminal currents in the H-L test, and both its windings the H current
in a test from H. The losses are phases * sum(R I^2).
"""
import math
import struct
import sys

sys.path.insert(0, __import__("os").path.dirname(__file__))
import bctran_case_read  # noqa: E402

REL = 1e-9
# The data case's fields of ten columns carry eight to ten digits.
REL_CARD = 1e-7


def terminal_losses(r, u, phases, auto, i, j, s):
    """kW of the test between terminals i < j (1-based) at s MVA; r in ohms,
    u the windings' phase voltages in kV; auto: the series winding or 0."""
    p = s / phases
    if auto and (i, j) == (auto, auto + 1):
        hv = u[auto - 1] + u[auto]  # the H terminal: series and common winding
        series = p / hv
        common = p / u[auto] - series
        cur = {auto: series, auto + 1: common}
    elif auto and auto in (i, j):
        other = j if i == auto else i
        hv = u[auto - 1] + u[auto]
        cur = {auto: p / hv, auto + 1: p / hv, other: p / u[other - 1]}
    else:
        cur = {i: p / u[i - 1], j: p / u[j - 1]}
    return 1000 * phases * sum(r[w - 1] * c * c for w, c in cur.items())


def star(pair_rho, n):
    """Per-winding values of pair values in the order 1-2, 1-3, 2-3."""
    if n == 2:
        return [pair_rho[0] / 2, pair_rho[0] / 2]
    r12, r13, r23 = pair_rho
    return [(r12 + r13 - r23) / 2, (r12 + r23 - r13) / 2, (r13 + r23 - r12) / 2]


def check_tests(r, u, phases, auto, tests, what, rel=REL):
    n = len(r)
    pairs = [(1, 2)] if n == 2 else [(1, 2), (1, 3), (2, 3)]
    bad = 0
    for (i, j), (z, s, kw) in zip(pairs, tests):
        got = terminal_losses(r, u, phases, auto, i, j, s)
        if not abs(got - kw) <= rel * max(1.0, abs(kw)):
            print("FAIL %s: the losses of test %d-%d are %.12g kW, the test's %.12g kW" % (what, i, j, got, kw))
            bad = 1
    return bad


def bctran(case_file, kind, values):
    case = bctran_case_read.read(case_file)
    vrat = [w["vrat"] for w in case["windings"]]
    n = len(vrat)
    # Per turn squared, the same at both ends of a pair: 3 r / SPOS.
    rho = [3 * c["pij"] / (1000 * c["spos"]) / c["spos"] for c in case["shorts"]]
    r = [x * v * v for x, v in zip(star(rho, n), vrat)]
    print(" ".join("%.17g" % x for x in r))
    auto = 1 if kind == "auto" else 0
    u = list(vrat)
    tests = [values[k:k + 3] for k in range(0, len(values), 3)]
    # The data case's windings: with "auto" the H terminal lies over both.
    return check_tests(r, u, 3, auto, tests, case_file, REL_CARD)


# Offsets of the hybrid transformer record.
OFF_NUMPHASES, OFF_NUMWINDINGS, OFF_UR, OFF_SR, OFF_COUPL, OFF_FREQ = 6, 7, 14, 62, 110, 146
OFF_SHORTPOS, OFF_RFREQDEP, OFF_R = 732 + 1160, 12578, 12579


def hybrid(path):
    b = open(path, "rb").read()
    ph, n = b[OFF_NUMPHASES], b[OFF_NUMWINDINGS]
    ur = struct.unpack_from("<6d", b, OFF_UR)
    coupl = list(b[OFF_COUPL:OFF_COUPL + 6])
    f = struct.unpack_from("<d", b, OFF_FREQ)[0]
    w = 2 * math.pi * f
    dep = b[OFF_RFREQDEP]
    r = []
    for k in range(n):
        r1, ra, rb, la, lb, lc = struct.unpack_from("<6d", b, OFF_R + 48 * k)
        z = complex(r1, 0)
        if dep:
            cell = lambda rr, ll: 1 / (1 / rr + 1 / (1j * w * ll * 1e-3)) if rr != 0 else 0
            z += cell(ra, la) + cell(rb, lb) + 1j * w * lc * 1e-3
        r.append(z.real)
        print("W%d %.17g" % (k + 1, z.real))
    auto = next((k + 1 for k in range(n) if coupl[k] == 2), 0)
    u = [ur[k] if coupl[k] == 1 else ur[k] / math.sqrt(3) for k in range(n)]
    if auto:  # the series winding's own voltage
        u[auto - 1] -= u[auto]
    tests = [struct.unpack_from("<3d", b, OFF_SHORTPOS + 24 * k) for k in range(n * (n - 1) // 2)]
    return check_tests(r, u, ph, auto, tests, path)


if __name__ == "__main__":
    a = sys.argv[1:]
    if len(a) >= 5 and a[0] == "bctran":
        sys.exit(bctran(a[1], a[2], [float(x) for x in a[3:]]))
    if len(a) == 2 and a[0] == "hybrid":
        sys.exit(hybrid(a[1]))
    print(__doc__)
    sys.exit(2)
