#!/usr/bin/python3
"""Checks the distortion statistics of a frequency-scan series with the
standard library's statistics module.

    series_stats_ref.py FILE

FILE holds cases written by the analysis test:

    case NAME
    FREQFR N M
    N lines: frequency and the M runs' amplitudes
    M lines: the program's 14 values of the run
    4 lines: the program's min, max, mean and standard deviation of each value
    NB and the bin counts

Per run, against the fundamental row R (the last row at FREQFR, else 50 Hz,
else 60 Hz): percentages even, odd, balanced, residual, sub-harmonic,
harmonic (every row above R), inter-harmonic, total, then the RMS values of
the fundamental, sub-harmonics, harmonics (integer multiples above R),
inter-harmonics, distortion and total, each kept in single precision. The
statistics are min, max, statistics.mean and statistics.pstdev of those.
Prints one line per mismatch and "cases C mismatches M"; exits 1 on any.
"""
import math
import statistics
import struct
import sys


def single(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def run_values(f, x, R):
    fr = f[R]
    F1 = x[R] / math.sqrt(2)
    s = dict.fromkeys("TOTAL DIST SUB HARM INTER ABOVE EVEN ODD BAL RES".split(), 0.0)
    for k in range(len(f)):
        h = int(f[k]) // int(fr)
        mult = f[k] / fr == math.trunc(f[k] / fr)
        p = x[k] ** 2
        s["TOTAL"] += p
        if k != R:
            s["DIST"] += p
        if h == 0:
            s["SUB"] += p
        if k > R:
            s["HARM" if mult else "INTER"] += p
            s["ABOVE"] += p
            if mult:
                s["EVEN" if h % 2 == 0 else "ODD"] += p
                if h % 3:
                    s["BAL"] += p
            if h % 3 == 0:
                s["RES"] += p

    def pct(key):
        return 100 * math.sqrt(s[key] / 2) / F1 if F1 else 0.0

    vals = [pct(k) for k in ("EVEN", "ODD", "BAL", "RES", "SUB", "ABOVE", "INTER", "DIST")]
    vals += [F1] + [math.sqrt(s[k] / 2) for k in ("SUB", "HARM", "INTER", "DIST", "TOTAL")]
    return [single(v) for v in vals]


def close(a, b, rel):
    return abs(a - b) <= rel * max(1.0, abs(b))


def main(path):
    lines = open(path).read().split("\n")
    at = cases = bad = 0
    while at < len(lines) and lines[at].startswith("case "):
        name = lines[at][5:]
        freqfr, N, M = lines[at + 1].split()
        N, M, freqfr = int(N), int(M), float(freqfr)
        table = [[float(v) for v in lines[at + 2 + k].split()] for k in range(N)]
        at += 2 + N
        got = [[float(v) for v in lines[at + j].split()] for j in range(M)]
        at += M
        stats = [[float(v) for v in lines[at + i].split()] for i in range(4)]
        at += 4
        hist = [int(v) for v in lines[at].split()]
        at += 1
        cases += 1
        f = [row[0] for row in table]
        R = None
        for target in (freqfr, 50.0, 60.0):
            hits = [k for k, v in enumerate(f) if v == target]
            if hits:
                R = hits[-1]
                break
        runs = [run_values(f, [row[1 + j] for row in table], R) for j in range(M)]
        for j in range(M):
            for q in range(14):
                if not close(got[j][q], runs[j][q], 1e-6):
                    print(f"{name} run {j + 1} value {q}: {got[j][q]!r} against {runs[j][q]!r}")
                    bad += 1
        for q in range(14):
            col = [r[q] for r in runs]
            want = [min(col), max(col), statistics.mean(col), statistics.pstdev(col)]
            for i in range(4):
                if not close(stats[i][q], want[i], 1e-6):
                    print(f"{name} statistic {i} of value {q}: {stats[i][q]!r} against {want[i]!r}")
                    bad += 1
        total = [r[7] for r in runs]
        sd = statistics.pstdev(total)
        counts = []
        if sd > 0:
            nb = int(single(single(math.log(M)) / single(0.6931472) + 1.5))
            lo, hi = min(total), max(total)
            dx = (hi - lo) / nb
            counts = [0] * nb
            for t in total:
                for i in range(1, nb + 1):
                    if t >= lo + (i - 1) * dx and (t < lo + i * dx or i == nb):
                        counts[i - 1] += 1
                        break
        if hist != [len(counts)] + counts:
            print(f"{name} histogram {hist} against {[len(counts)] + counts}")
            bad += 1
    print(f"cases {cases} mismatches {bad}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
