#!/usr/bin/python3
"""Checks the sliding-window analysis against numpy's FFT of the same windows.

    slide_ref.py FILE

FILE, written by the analysis test:

    MODE NPLOT FREQFR FREQ0 ISTEP TEND NFORSP      (MODE thd, harmonics or component)
    x(1) ... x(NPLOT)
    y(1) ... y(NPLOT)
    W NH                                           (what the program did)
    W lines: t0 and the window's result(s)         (THD; NH amplitudes; the component)

The windows are found again here from their definition, by time: window k
starts at t0 = x(1) + (k - 1) ISTEP DT (DT the mean step) and spans one
period T = 1/FREQFR, holding the points after t0 up to t0 + T; their count
is int(T/DT (TEND - x(1) - T) / T / ISTEP) + 1 (a count within 1e-3 of the
next whole one is that one; the first window starts at x(1), so the last
whole step still holds one), as long as the window ends within the points. A
record of even steps with a whole number of them in a period gives each
window exactly that many points, whose DFT numpy takes; amplitudes are
2|F_k|/n (|F_0|/n for the mean) and THD is 100 sqrt(sum over k = 2..NH-1 of
M_k^2) / M_1. Values must agree to 1e-9 of the window's fundamental (a
program value of 0 passes when the reference is below 1e-7 of it), the
window starts to 1e-6 of a step. Prints "windows W mismatches M" and exits 1
on any mismatch.
"""
import sys

import numpy as np

TOL = 1e-9


def windows(x, T, DT, step, wanted):
    out = []
    tol = 1e-3 * DT
    for k in range(wanted):
        t0 = x[0] + k * step * DT
        if t0 + T > x[-1] + tol:
            break
        idx = [i for i, v in enumerate(x) if t0 + tol < v <= t0 + T + tol]
        out.append((t0, idx))
    return out


def amplitudes(y, nh):
    n = len(y)
    F = np.fft.rfft(y)
    k = np.arange(nh)
    M = 2 * np.abs(F[k]) / n
    M[0] /= 2
    return M


def main(path):
    lines = open(path).read().split("\n")
    head = lines[0].split()
    mode = head[0]
    nplot, freqfr, freq0, step, tend, nforsp = int(head[1]), float(head[2]), float(head[3]), int(head[4]), float(head[5]), int(head[6])
    x = [float(v) for v in lines[1].split()]
    y = np.array([float(v) for v in lines[2].split()])
    W, NH = (int(v) for v in lines[3].split())
    got = [[float(v) for v in lines[4 + k].split()] for k in range(W)]
    T = 1.0 / freqfr
    DT = (x[-1] - x[0]) / (nplot - 1)
    N = int(round(T / DT))
    span = T / DT * (tend - x[0] - T) / T / step + 1e-3
    wanted = min(int(span) + 1, nplot) if step >= 1 and span > 0 else 0
    ws = windows(x, T, DT, step, wanted)
    bad = 0
    if len(ws) != W:
        print(f"window count {W} against {len(ws)}")
        bad += 1
    if mode == "harmonics":
        want_nh = min(nforsp, 3000, N // 2)
        if want_nh != NH:
            print(f"harmonics {NH} against {want_nh}")
            bad += 1
    order = int(abs(freq0) / freqfr)
    for k, (t0, idx) in enumerate(ws[:W]):
        if len(idx) != N:
            print(f"window {k + 1} holds {len(idx)} points, not the {N} of a period")
            bad += 1
            continue
        seg = y[idx]
        row = got[k]
        if abs(row[0] - t0) > 1e-6 * DT:
            print(f"window {k + 1} time {row[0]!r} against {t0!r}")
            bad += 1
        if mode == "component":
            ref = [2 * abs(np.fft.fft(seg)[order % N]) / N]
            scale = max(1.0, float(np.max(np.abs(seg))))
        else:
            nh = min(nforsp, N // 2) if mode == "thd" else NH
            M = amplitudes(seg, max(nh, 2))
            a1 = M[1]
            scale = max(a1, 1e-300)
            if mode == "thd":
                ref = [100 * np.sqrt((M[2:nh] ** 2).sum()) / a1 if a1 > 0 else 0.0]
                scale = 1.0
            else:
                ref = list(M[:NH])
        for h, (g, w) in enumerate(zip(row[1:], ref)):
            if abs(g - w) <= TOL * scale:
                continue
            if g == 0 and w < 1e-7 * scale:
                continue
            print(f"window {k + 1} value {h}: {g!r} against {w!r}")
            bad += 1
    print(f"windows {len(ws)} mismatches {bad}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
