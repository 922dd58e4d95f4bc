#!/usr/bin/python3
"""Checks Hartley results against numpy's FFT.

    hartley_ref.py FILE

FILE holds cases written by the analysis test:

    case NAME
    N NH
    y(1) ... y(N)
    NH lines: H+ H- amplitude            (harmonics 0 .. NH-1)

With F = e^(-j theta) FFT(y)[n], theta = 2 pi n / N (the kernel's sample
index starts at 1): H+ = |Re F + Im F| / N, H- = |Re F - Im F| / N and the
amplitude 2 |F| / N; harmonic 0's amplitude is the mean, |F| / N. A value the program gives as 0 passes when the
reference is below 1e-7 of the fundamental's amplitude. Prints one line per
mismatch and "cases C mismatches M"; exits 1 when there is any.
"""
import sys

import numpy as np

TOL = 1e-9


def main(path):
    lines = open(path).read().split("\n")
    at = 0
    cases = mismatches = 0
    while at < len(lines) and lines[at].startswith("case "):
        name = lines[at][5:]
        n, nh = (int(v) for v in lines[at + 1].split())
        y = np.array([float(v) for v in lines[at + 2].split()])
        rows = [[float(v) for v in lines[at + 3 + k].split()] for k in range(nh)]
        at += 3 + nh
        cases += 1
        k = np.arange(max(nh, 2))
        F = np.exp(-2j * np.pi * k / n) * np.fft.fft(y)[k % n]
        ref = np.stack([np.abs(F.real + F.imag) / n, np.abs(F.real - F.imag) / n, 2 * np.abs(F) / n], axis=1)
        ref[0][2] /= 2
        a1 = ref[1][2]
        scale = max(1.0, float(np.max(np.abs(y))))
        for h in range(nh):
            for col, label in enumerate(("H+", "H-", "amplitude")):
                got, want = rows[h][col], ref[h][col]
                if abs(got - want) <= TOL * scale:
                    continue
                if got == 0 and a1 > 0 and want / a1 < 1e-7:
                    continue
                mismatches += 1
                print(f"{name} harmonic {h} {label}: {got!r} against {want!r}")
    print(f"cases {cases} mismatches {mismatches}")
    return 1 if mismatches or cases == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
