#!/usr/bin/python3
"""Computes the harmonic indices of a frequency-scan spectrum and checks the
program's 18-index report against them.

    scan_indices_ref.py FILE

FILE holds cases written by the analysis test:

    case NAME
    FREQFR IFOUR R
    R lines: frequency amplitude phase
    report lines up to a line "end"

The rows are split against the fundamental (the last row at FREQFR, else
50 Hz, else 60 Hz) into subharmonic, harmonic and interharmonic rows; the
waveform is synthesised with numpy over 2001 points of two cycles of the
first row's frequency. The telephone weights are known here only at the
weighting table's own frequencies: lines 4 to 12 are checked only when every
row stands at one of them. Prints one line per mismatch and "cases C
mismatches M"; exits 1 when there is any.
"""
import math
import sys

import numpy as np

WEIGHTS = dict(zip(
    [0, 60, 180, 300, 360, 420, 540, 660, 720, 780, 900, 1000, 1020, 1080, 1140, 1260, 1380, 1440, 1500, 1620,
     1740, 1800, 1860, 1980, 2100, 2160, 2220, 2340, 2460, 2580, 2820, 2940, 3000, 3180, 3300, 3540, 3660, 3900,
     4020, 4260, 4380, 6000],
    [0, 0.5, 30, 225, 400, 650, 1320, 2260, 2760, 3360, 4350, 5000, 5100, 5400, 5630, 6050, 6370, 6560, 6680, 6970,
     7320, 7570, 7820, 8330, 8830, 9080, 9330, 9840, 10340, 10600, 10210, 9820, 9670, 8740, 8090, 6730, 6130, 4400,
     3700, 2750, 2190, 840]))


def e(v):
    return f"{v:12.4E}"


def tab(text, v, unit=""):
    return text.ljust(61) + "= " + e(v) + unit


def pair(a, x, b, y, unit=""):
    return a + e(x) + unit + b + e(y) + unit


def report(freqfr, ifour, rows):
    f = [r[0] for r in rows]
    A = [r[1] for r in rows]
    phi = [r[2] for r in rows]
    F = None
    for target in (freqfr, 50.0, 60.0):
        hits = [j for j, v in enumerate(f) if v == target]
        if hits:
            F = hits[-1]
            break
    if F is None:
        return None, False
    t = np.arange(2001) * ((2.0 / f[0]) / 2000)
    y = np.zeros(2001)
    if ifour in (0, 1):
        trig = np.cos if ifour == 0 else np.sin
        for j in range(len(rows)):
            y += A[j] * trig(2 * np.pi * f[j] * t + phi[j] * 0.017453292519943295)
    SA = float(np.abs(y).sum())
    if SA == 0:
        return ["ALL ZERO VALUES. PROCESS ABORTED"], True
    f1, A1 = f[F], A[F]
    weighted = all(v in WEIGHTS for v in f)
    s = dict.fromkeys("ST SK1 SK0 TT TTres TTbal CC CCres CCbal SD SS CAP SI SH SE SO SR SB".split(), 0.0)
    for j in range(len(rows)):
        h = int(f[j]) // int(f1)
        H = 1.0 if f[j] / f1 == math.trunc(f[j] / f1) else 0.0
        P = A[j] ** 2
        W = WEIGHTS.get(f[j], 0.0)
        res = h % 3 == 0
        s["ST"] += P
        s["SK1"] += h * h * P
        s["SK0"] += P
        s["TT"] += P * W * W
        s["TTres" if res else "TTbal"] += P * W * W
        c = W / (5 * f[j])  # the C-message weight, IEEE Std 519
        s["CC"] += P * c * c
        s["CCres" if res else "CCbal"] += P * c * c
        if j != F:
            s["SD"] += P
        if h == 0:
            s["SS"] += P
        if j >= F:
            # the capacitor's current over that of the fundamental alone: every
            # row from the fundamental on, each k times its voltage share
            s["CAP"] += h * h * P / A1 ** 2
        if j > F:
            s["SI"] += (1 - H) * P
            s["SH"] += H * P
            s["SE" if h % 2 == 0 else "SO"] += H * P
            if res:
                s["SR"] += P
            else:
                s["SB"] += H * P
    rms1 = A1 / math.sqrt(2)
    total = math.sqrt(s["ST"] / 2)

    def thd(key):
        return 100 * math.sqrt(s[key] / 2) / rms1

    vp, vn = float(y.max()), float(y.min())
    vmean = SA / 2001
    x = thd("SD") / 100
    lines = [
        pair(" 1) RMS   Fundamental = ", rms1, "            Subharmonics = ", math.sqrt(s["SS"] / 2)),
        pair("            Harmonics = ", math.sqrt(s["SH"] / 2), "          Interharmonics = ", math.sqrt(s["SI"] / 2)),
        pair("           Distortion = ", math.sqrt(s["SD"] / 2), "                   Total = ", total),
        pair(" 2) THD          Even = ", thd("SE"), "                   Odd = ", thd("SO"), " %"),
        pair("             Balanced = ", thd("SB"), "              Residual = ", thd("SR"), " %"),
        pair("         Subharmonics = ", thd("SS"), "             Harmonics = ", thd("SH"), " %"),
        pair("       Interharmonics = ", thd("SI"), "                 Total = ", thd("SD"), " %"),
        tab(" 3) K factor (for transformer derating, ANSI 57.110)", s["SK1"] / s["SK0"]),
        tab(" 4) Total TIF IEEE Std. 519", math.sqrt(s["TT"] / 2) / total),
        tab(" 5) Balanced TIF IEEE Std. 519", math.sqrt(s["TTbal"] / 2) / total),
        tab(" 6) Residual TIF IEEE Std. 519", math.sqrt(s["TTres"] / 2) / total),
        tab(" 7) Total C message index", math.sqrt(s["CC"] / 2) / total),
        tab(" 8) Balanced C message index", math.sqrt(s["CCbal"] / 2) / total),
        tab(" 9) Residual C message index", math.sqrt(s["CCres"] / 2) / total),
        tab("10) Total I.T or V.T product IEEE Std. 519", math.sqrt(s["TT"] / 2)),
        tab("11) Balanced I.T or V.T product IEEE Std. 519", math.sqrt(s["TTbal"] / 2)),
        tab("12) Residual I.T or V.T product IEEE Std. 519", math.sqrt(s["TTres"] / 2)),
        tab("13) Distortion index DIN=THD/SQRT(1+THD**2)", 100 * x / math.sqrt(x * x + 1), " %"),
        tab("14) Mean value   Vmean", vmean),
        pair("15) Peak value         Vpeak+ = ", vp, "          Vpeak- = ", vn),
        tab("16) Crest factor max Vpeak/Vrms", max(abs(vp), abs(vn)) / total),
        tab("17) Capacitor overload factor IEC 1000-2-2-Part 2", math.sqrt(s["CAP"])),
        tab("18) Form factor  RMS/Vmean", total / vmean),
    ]
    return lines, weighted


def main(path):
    lines = open(path).read().split("\n")
    at = cases = bad = 0
    while at < len(lines) and lines[at].startswith("case "):
        name = lines[at][5:]
        freqfr, ifour, R = lines[at + 1].split()
        R = int(R)
        rows = [[float(v) for v in lines[at + 2 + j].split()] for j in range(R)]
        at += 2 + R
        got = []
        while lines[at] != "end":
            got.append(lines[at])
            at += 1
        at += 1
        cases += 1
        want, weighted = report(float(freqfr), int(ifour), rows)
        if want is None:
            want = ["WARNING!, No fundamental found"]
        if len(want) != len(got):
            print(f"{name}: {len(got)} lines against {len(want)}")
            bad += 1
            continue
        for i, (g, w) in enumerate(zip(got, want)):
            unchecked = len(want) == 23 and not weighted and 8 <= i <= 16
            if g != w and not unchecked:
                print(f"{name}: {g!r} against {w!r}")
                bad += 1
    print(f"cases {cases} mismatches {bad}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
