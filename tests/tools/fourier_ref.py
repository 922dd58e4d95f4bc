#!/usr/bin/python3
"""Checks one-period Fourier results against numpy's FFT.

    fourier_ref.py FILE

FILE holds cases written by the analysis test:

    case NAME
    N NH F1
    y(1) ... y(N)
    NH lines: B A M phase fraction stored        (k = 0 .. NH-1)
    fund dist total thd even odd bal res K din vmean vpeak+ vpeak- crest cap form zero

The coefficients come from B - jA = (2/N) e^(-2 pi j k/N) FFT(y)[k] (the
kernel's sample index starts at 1), the mean halved; every index is derived
from them independently of the program. Prints one line per mismatch and
exits 1 when there is any.
"""
import math
import sys

import numpy as np

TOL = 1e-9


def reference(y, nh):
    n = len(y)
    F = np.fft.fft(np.asarray(y, dtype=float))
    k = np.arange(max(nh, 1) + 1)
    z = (2.0 / n) * np.exp(-2j * np.pi * k / n) * F[k % n]
    B = z.real.copy()
    A = -z.imag.copy()
    A[0] /= 2
    B[0] /= 2
    m1 = math.hypot(A[1], B[1])
    if m1 > 0:
        A[np.abs(A) / m1 < 1e-7] = 0
        B[np.abs(B) / m1 < 1e-7] = 0
    return A, B, m1


def indices(y, nh, A, B, m1):
    n = len(y)
    P = A[:nh] ** 2 + B[:nh] ** 2
    M = np.sqrt(P)
    r = M / m1 if m1 > 0 else np.zeros(nh)
    k = np.arange(nh)
    total = math.sqrt(P[0] + P[1:].sum() / 2)
    dist = math.sqrt(P[2:].sum() / 2)
    # The r.m.s. of the fundamental alone: the mean is a component of its own.
    fund = m1 / math.sqrt(2)
    hi = k >= 2

    def thd(mask):
        return 100 * math.sqrt((r[hi & mask] ** 2).sum())

    thdt = thd(np.ones(nh, bool))
    ac = P[1:].sum()
    K = (k[1:] ** 2 * P[1:]).sum() / ac if ac > 0 else 1.0
    x = thdt / 100
    # A capacitor's current per harmonic is k times its voltage's share: the
    # r.m.s. of the current over that of the fundamental alone, fundamental
    # included.
    cap = math.sqrt((k[1:] ** 2 * r[1:] ** 2).sum()) if m1 > 0 else 0.0
    vmean = np.abs(y).sum() / n
    peak = max(abs(max(y)), abs(min(y)))
    zero = sum(y) / n
    if m1 > 0 and abs(zero) / m1 < 1e-7:
        zero = 0.0
    return [fund, dist, total, thdt, thd(k % 2 == 0), thd(k % 2 == 1), thd(k % 3 != 0), thd(k % 3 == 0), K,
            100 * x / math.sqrt(x * x + 1), vmean, max(y), min(y), peak / total if total else 0.0,
            cap, total / vmean, zero]


NAMES = "fund dist total thd even odd bal res K din vmean vpeak+ vpeak- crest cap form zero".split()


def main(path):
    lines = open(path).read().split("\n")
    bad = 0
    cases = 0
    i = 0
    while i < len(lines):
        if not lines[i].startswith("case "):
            i += 1
            continue
        name = lines[i][5:]
        n, nh, f1 = lines[i + 1].split()
        n, nh = int(n), int(nh)
        y = [float(v) for v in lines[i + 2].split()]
        rows = [[float(v) for v in lines[i + 3 + k].split()] for k in range(nh)]
        got = [float(v) for v in lines[i + 3 + nh].split()]
        i += 4 + nh
        cases += 1
        A, B, m1 = reference(y, nh)
        scale = m1 if m1 > 0 else 1.0
        for k, (b, a, m, ph, fr, st) in enumerate(rows):
            want_m = math.hypot(A[k], B[k])
            for what, g, w in (("B", b, B[k]), ("A", a, A[k]), ("M", m, want_m)):
                if abs(g - w) > TOL * scale:
                    print("%s k=%d %s %.17g want %.17g" % (name, k, what, g, w))
                    bad += 1
            if abs(fr - (want_m / m1 if m1 > 0 else 0.0)) > TOL:
                print("%s k=%d fraction %.17g" % (name, k, fr))
                bad += 1
            # phases only where the harmonic is clearly there
            if want_m > 1e-6 * scale:
                want_ph = math.degrees(math.atan2(B[k], A[k]))
                # B cos(kwt) + A sin(kwt) = M cos(kwt - atan2(A, B)): the phase
                # of the cosine source that rebuilds the harmonic.
                want_st = -math.degrees(math.atan2(A[k], B[k]))
                for what, g, w in (("phase", ph, want_ph), ("stored", st, want_st)):
                    d = abs(g - w)
                    d = min(d, abs(d - 360))
                    if d > 1e-6:
                        print("%s k=%d %s %.17g want %.17g" % (name, k, what, g, w))
                        bad += 1
        want = indices(y, nh, A, B, m1)
        for nm, g, w in zip(NAMES, got, want):
            tol = TOL * max(1.0, abs(w)) if nm not in ("fund", "dist", "total", "vmean", "vpeak+", "vpeak-", "zero") \
                else TOL * scale
            if nm.startswith("thd") or nm in ("even", "odd", "bal", "res", "din"):
                tol = 100 * TOL
            if abs(g - w) > tol:
                print("%s index %s %.17g want %.17g" % (name, nm, g, w))
                bad += 1
    print("cases %d mismatches %d" % (cases, bad))
    return 1 if bad or cases == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
