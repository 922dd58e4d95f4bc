#!/usr/bin/python3
"""Symmetrical components over sliding one-period windows, with numpy.

    sequence_ref.py CASE      prints the case's curves and expected columns
    sequence_ref.py bench N P times numpy over 3 curves of N points, P a period

Output: "t v..." (seconds), "var K v..." (curves 1..3), "col K v..."
(expected plot columns 1..3 after the study: component 0, 1, 2), "last
|S0| |S1| |S2|" of the last window. Reals are written with repr.
"""
import sys
import time

import numpy as np

A = complex(-0.5, 0.8660254037844386)
B = complex(-0.5, -0.8660254037844386)


def phasors(y, p, h):
    """One third of the harmonic-h phasor of every window of p points."""
    i = np.arange(1, p + 1)
    s = np.sin(2 * np.pi * h * i / p)
    c = np.cos(2 * np.pi * h * i / p)
    # convolve with the reversed kernel gives the windowed sums, window k
    # starting at sample k.
    S = np.convolve(y, s[::-1], mode="valid")
    C = np.convolve(y, c[::-1], mode="valid")
    absum = np.convolve(np.abs(y), np.ones(p), mode="valid")
    re = np.where(absum == 0, 0.0, S / (1.5 * p)).astype(np.float32).astype(np.float64)
    im = np.where(absum == 0, 0.0, -C / (1.5 * p)).astype(np.float32).astype(np.float64)
    return re + 1j * im


def study(curves, p, h, rms):
    n = len(curves[0])
    w = n - p
    V = [phasors(np.asarray(y), p, h)[:w] for y in curves]
    S = [V[0] + V[1] + V[2], V[0] + B * V[1] + A * V[2], V[0] + A * V[1] + B * V[2]]
    cols = []
    for c in S:
        v = np.abs(c) * 0.7071067811865475 if rms else -c.imag
        cols.append(np.concatenate([np.zeros(p), v]))
    return cols, S


def case(name):
    f, dt, n, t0, order, rms = 50.0, 2e-4, 301, 0.0, 1, False
    amps, phases, harmonic = [100.0, 100.0, 100.0], [0.0, -120.0, -240.0], 1
    if name == "negative":
        phases = [0.0, 120.0, 240.0]
    elif name == "zero":
        phases = [30.0, 30.0, 30.0]
    elif name == "unbalanced":
        amps, phases = [100.0, 80.0, 30.0], [10.0, -100.0, 200.0]
    elif name == "fifth":
        harmonic, order = 5, 5
    elif name == "from1s":
        t0 = 1.0
    elif name == "rms":
        amps, phases, rms = [100.0, 80.0, 30.0], [10.0, -100.0, 200.0], True
    elif name == "small":
        # Every component well above rounding: the file's digits stay put.
        dt, n = 1e-3, 25
        amps, phases = [100.0, 80.0, 30.0], [10.0, -100.0, 200.0]
    elif name != "positive":
        raise SystemExit("unknown case " + name)
    t = t0 + dt * np.arange(n)
    w = 2 * np.pi * f * harmonic
    curves = [a * np.cos(w * t + np.radians(ph)) for a, ph in zip(amps, phases)]
    p = int(1.0 / (f * (t[1] - t[0])) + 0.5)
    cols, S = study(curves, p, order, rms)
    return t, curves, cols, S


def bench(n, p):
    t = np.arange(n) / p / 50.0
    curves = [np.cos(2 * np.pi * 50 * t - k * 2.0943951023931953) for k in range(3)]
    start = time.perf_counter()
    study(curves, p, 1, False)
    print("%.6f" % (time.perf_counter() - start))


def main(argv):
    if len(argv) == 4 and argv[1] == "bench":
        bench(int(argv[2]), int(argv[3]))
        return 0
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    t, curves, cols, S = case(argv[1])
    out = ["t " + " ".join(repr(float(a)) for a in t)]
    for k, y in enumerate(curves, 1):
        out.append("var %d " % k + " ".join(repr(float(a)) for a in y))
    for k, y in enumerate(cols, 1):
        out.append("col %d " % k + " ".join(repr(float(a)) for a in y))
    out.append("last " + " ".join(repr(float(abs(c[-1]))) for c in S))
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
