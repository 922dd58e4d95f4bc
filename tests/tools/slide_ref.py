#!/usr/bin/python3
"""Checks the sliding-window analysis against numpy's FFT of the same windows.

    slide_ref.py FILE

FILE, written by the analysis test:

    MODE NPLOT FREQFR FREQ0 ISTEP TEND NFORSP      (MODE thd, harmonics or component)
    x(1) ... x(NPLOT)
    y(1) ... y(NPLOT)
    W NH                                           (what the program did)
    W lines: t0 and the window's result(s)         (THD; NH amplitudes; the component)

The windows are found again here from the rules (one period 1/FREQFR from
t0 = 0, t0 advancing by the mean step times ISTEP, the first point after t0,
the last point before t0 + T made odd; THD windows take int(T/DT) points,
component windows keep the first window's length). Amplitudes are 2|F_k|/n
(|F_0|/n for the mean); THD is 100 sqrt(sum over k = 2..NH-1 of M_k^2) / M_1.
Values must agree to 1e-9 of the window's fundamental (a program value of 0
passes when the reference is below 1e-7 of it). Prints "windows W
mismatches M" and exits 1 on any mismatch.
"""
import sys

import numpy as np

TOL = 1e-9


def windows(mode, x, T, DT, step, NPP, wanted):
    n = len(x)
    out = []
    t0 = 0.0
    first = None
    for k in range(wanted):
        below = sum(1 for v in x if v <= t0)
        stop = next((i for i in range(1, n + 1) if x[i - 1] >= t0 + T), None)
        if mode == "component":
            if first is None:
                if stop is None:
                    break
                last = stop if (stop - 1) % 2 == 0 else stop - 1
                first = (below + 1, last - below)
            izero, count = first[0] + k * step, first[1]
        elif mode == "thd":
            izero, count = below + 1, NPP
        else:
            if stop is None:
                break
            last = stop if (stop - 1) % 2 == 0 else stop - 1
            izero, count = below + 1, last - below
        if izero + count - 1 > n or stop is None and mode != "component":
            break
        out.append((t0, izero, count))
        t0 += DT * step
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
    NPP = int(T / DT)
    wanted = min(int(NPP * (tend - T) / T / step), nplot) if step >= 1 else 0
    ws = windows(mode, x, T, DT, step, NPP, wanted)
    bad = 0
    if len(ws) != W:
        print(f"window count {W} against {len(ws)}")
        bad += 1
    if mode == "harmonics":
        want_nh = min([nforsp, 3000] + [c // 2 for _, _, c in ws])
        if want_nh != NH:
            print(f"harmonics {NH} against {want_nh}")
            bad += 1
    order = int(abs(freq0) / freqfr)
    for k, (t0, izero, count) in enumerate(ws[:W]):
        seg = y[izero - 1:izero - 1 + count]
        row = got[k]
        if row[0] != t0:
            print(f"window {k + 1} time {row[0]!r} against {t0!r}")
            bad += 1
        if mode == "component":
            ref = [2 * abs(np.fft.fft(seg)[order % count]) / count]
            scale = max(1.0, float(np.max(np.abs(seg))))
        else:
            nh = min(nforsp, count // 2) if mode == "thd" else NH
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
