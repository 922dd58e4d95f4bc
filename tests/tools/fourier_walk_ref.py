#!/usr/bin/python3
"""Records of a steady three-phase set for the walk of every Fourier-type
analysis of Murvain, and the check of what the program wrote from them
against numpy.

    fourier_walk_ref.py write DIR
        writes the records of RECORDS into DIR as CSV files of three node
        voltages A, B, C (the content in CONTENT), at steps that give a
        whole, a fractional and an odd number of points a period, and one
        with three points missing inside the analysed period.

    fourier_walk_ref.py check DIR RECORD F1 T0
        reads what the walk's command file made Murvain write in DIR from
        RECORD at the fundamental F1 with one-period windows from T0:
          murvain.log    the FOURIER and HARTLEY tables of curve A's period
                         from T0 and the FOURIER indices
          hsourc01..03   the harmonic source cards of A, B and C (threshold 0)
          srfce004.txt   the harmonics of A in every window of the sliding
                         analysis, 10 steps apart
          screen.txt     the THD line of the sliding THD, 10 steps apart
          sequence07.csv the sequence components of the set, window by window
        and compares every harmonic with a least-squares fit of the curves
        to the record's own points in the same window (which gives a steady
        curve's content exactly, whatever its sampling): amplitudes to 1e-6
        of the fundamental where the program prints enough digits, card
        phases (at t = 0 of the record) to the angle that error makes.
        Prints "checks N mismatches M" and exits 1 on any mismatch.
"""
import math
import os
import sys

import numpy as np

NH = 12
# Per phase: the mean, then (harmonic, amplitude, phase at t = 0 in radians)
# of the cosines. B and C lag and lead A by a third of a period in the
# fundamental; the third harmonic is the same in all three; C's fundamental
# is smaller, so that every sequence component is there.
THIRD = 2 * math.pi / 3
CONTENT = [
    (10.0, [(1, 100.0, 0.0), (3, 20.0, 0.3), (7, 5.0, 1.1)]),
    (0.0, [(1, 100.0, -THIRD), (3, 20.0, 0.3), (7, 5.0, 1.1 - 7 * THIRD)]),
    (0.0, [(1, 80.0, THIRD), (3, 20.0, 0.3), (7, 5.0, 1.1 + 7 * THIRD)]),
]


def value(m, t, f1):
    mean, terms = CONTENT[m]
    w = 2 * math.pi * f1
    return mean + sum(a * math.cos(h * w * t + p) for h, a, p in terms)


def even(dt, n):
    return [k * dt for k in range(n)]


# name: (fundamental, times)
RECORDS = {
    "walk_int": (50.0, even(1e-4, 1001)),
    "walk_frac": (60.0, even(1e-4, 1001)),
    "walk_odd": (50.0, even(0.02 / 199, 1000)),
    "walk_gap": (60.0, [t for t in even(1e-4, 1001) if not 0.00795 < t < 0.00825]),
}


def write(folder):
    for name, (f1, times) in RECORDS.items():
        lines = ["Time,V-node,V-node,V-node", "in,A,B,C", "second,,,"]
        for t in times:
            lines.append(",".join("%.17g" % v for v in [t] + [value(m, t, f1) for m in range(3)]))
        lines.append("-9999,0,0,0")
        with open(os.path.join(folder, name + ".csv"), "w") as f:
            f.write("\n".join(lines) + "\n")


def read_record(path):
    x, ys = [], []
    for line in open(path).read().split("\n")[3:]:
        v = [float(s) for s in line.split(",")]
        if v[0] == -9999:
            break
        x.append(v[0])
        ys.append(v[1:])
    return np.array(x), np.array(ys).T


def fit(x, y, t0, f1, nh):
    """Mean and complex amplitudes of harmonics 1..nh of the points of the
    window (t0, t0 + 1/f1], by least squares: a_h cos(h w (t - t0)) + b_h
    sin(...) = Re(c_h e^{j h w (t - t0)}), c_h = a_h - j b_h."""
    inside = (x > t0 + 1e-9) & (x <= t0 + 1.0 / f1 + 1e-9)
    xs, ys = x[inside], y[inside]
    w = 2 * math.pi * f1
    cols = [np.ones_like(xs)]
    for h in range(1, nh + 1):
        cols += [np.cos(h * w * (xs - t0)), np.sin(h * w * (xs - t0))]
    c = np.linalg.lstsq(np.column_stack(cols), ys, rcond=None)[0]
    return [complex(c[0], 0.0)] + [complex(c[2 * h - 1], -c[2 * h]) for h in range(1, nh + 1)]


def numbers(text):
    try:
        return [float(v) for v in text.replace(",", " ").split()]
    except ValueError:
        return None


class Check:
    def __init__(self):
        self.count = 0
        self.bad = 0

    def near(self, what, got, want, tol):
        self.count += 1
        if not abs(got - want) <= tol:
            print(f"{what}: {got!r} against {want!r}")
            self.bad += 1


def table_after(lines, header, width):
    """The rows of `width` numbers after the first line starting with `header`."""
    for i, l in enumerate(lines):
        if l.startswith(header):
            rows = []
            for r in lines[i + 2:]:
                v = numbers(r)
                if not v or len(v) != width:
                    break
                rows.append(v)
            return rows
    return []


def window_start(x, f1, t0):
    """Where the one-period window of the program starts: at t0 itself for a
    record resampled, at the last point not later than t0 for one whose even
    steps make a whole period."""
    dt = (x[-1] - x[0]) / (len(x) - 1)
    steps = np.diff(x)
    npp = 1.0 / f1 / dt
    whole = abs(npp - round(npp)) <= 1e-6 * round(npp) and np.all(abs(steps - dt) <= 1e-3 * dt)
    if whole:
        return x[np.count_nonzero(x <= t0 + 1e-3 * dt) - 1], int(round(npp))
    return t0, int(round(npp))


def check(folder, record, f1, t0):
    c = Check()
    x, ys = read_record(os.path.join(folder, record))
    start, npp = window_start(x, f1, t0)
    nh = min(NH, npp // 2)
    ref = [fit(x, ys[m], start, f1, nh) for m in range(3)]
    amp = [[abs(z) * (1 if h == 0 else 1) for h, z in enumerate(r)] for r in ref]
    a1 = amp[0][1]
    log = open(os.path.join(folder, "murvain.log")).read().split("\n")

    # FOURIER of A: k, B, A, M, phase, fraction.
    rows = table_after(log, "Harmonic            Cosine", 6)
    c.near("FOURIER rows", len(rows), nh, 0)
    for k, r in enumerate(rows):
        c.near(f"FOURIER harmonic {k}", r[3], amp[0][k], 1e-6 * a1)
    thd = 100 * math.sqrt(sum(a * a for a in amp[0][2:nh])) / a1
    fund = amp[0][1] / math.sqrt(2)
    for l in log:
        if l.startswith(" 2) THD") and "=" in l:
            c.near("FOURIER THD", float(l.split("=")[1].split()[0]), thd, 1e-4 * thd)
        if l.startswith(" 1) RMS   Fund."):
            c.near("FOURIER RMS fundamental", float(l.split("=")[1].split()[0]), fund, 1e-4 * fund)

    # HARTLEY of A: n, H+, H-, even, odd, amplitude, phase, fraction.
    rows = table_after(log, "Harmonic         H(+)", 8)
    c.near("HARTLEY rows", len(rows), nh, 0)
    for k, r in enumerate(rows):
        c.near(f"HARTLEY harmonic {k}", r[5], amp[0][k], 2e-5 * amp[0][k] + 1e-6 * a1)

    # Cards of A, B, C: amplitude, frequency, phase at t = 0 of the record.
    for m in range(3):
        cards = {}
        for l in open(os.path.join(folder, "hsourc%02d.pch" % (m + 1))).read().split("\n"):
            if l.startswith("14"):
                cards[round(float(l[20:30]) / f1)] = (float(l[10:20]), float(l[30:40]))
        # A card of a harmonic the curve does not hold carries what
        # interpolating across missing points leaves, below 1e-6 of the
        # fundamental.
        want = {h: z for h, z in enumerate(ref[m]) if h >= 1 and abs(z) > 1e-6 * a1}
        for h, (got_amp, _) in cards.items():
            if h not in want:
                c.near(f"card {m} harmonic {h} the curve does not hold", got_amp, 0.0, 1e-6 * a1)
        for h, z in want.items():
            got = cards.get(h)
            if got is None:
                print(f"phase {m} harmonic {h}: no card")
                c.bad += 1
                continue
            c.near(f"card {m} harmonic {h} amplitude", got[0], abs(z), 2e-5 * abs(z))
            # c_h e^{j h w (t - start)}: at the record's t = 0 the phase drops by h w start.
            phase = math.degrees(math.atan2(z.imag, z.real) - h * 2 * math.pi * f1 * start)
            phase = (phase + 180) % 360 - 180
            diff = (got[1] - phase + 180) % 360 - 180
            c.near(f"card {m} harmonic {h} phase", diff, 0.0, math.degrees(1e-6 * a1 / abs(z)) + 1e-5)

    # The sliding harmonics of A: windows 10 steps apart from the first point.
    dt = (x[-1] - x[0]) / (len(x) - 1)
    T = 1.0 / f1
    span = (x[-1] - x[0] - T) / (10 * dt) + 1e-3
    starts = [x[0] + k * 10 * dt for k in range(int(span) + 1)]
    surf = [numbers(l) for l in open(os.path.join(folder, "srfce004.txt")).read().split("\n") if numbers(l)]
    c.near("sliding windows", len(surf), len(starts), 0)
    thds = []
    for k, (s0, row) in enumerate(zip(starts, surf)):
        r = fit(x, ys[0], s0, f1, nh)
        for h in range(min(len(row), nh)):
            c.near(f"window {k + 1} harmonic {h}", row[h], abs(r[h]), 1e-6 * abs(r[1]))
        thds.append(100 * math.sqrt(sum(abs(z) ** 2 for z in r[2:nh])) / abs(r[1]))
    screen = open(os.path.join(folder, "screen.txt")).read().split("\n")
    line = next((l for l in screen if l.startswith("Minimum THD")), "")
    got = [float(v) for v in line.replace("%", " ").split()[2::3]]
    c.near("THD line", len(got), 2, 0)
    if len(got) == 2:
        c.near("minimum THD", got[0], min(thds), 1e-4)
        c.near("maximum THD", got[1], max(thds), 1e-4)

    # Sequence components of the period that ends at each point: the file's
    # rows hold per component re, -im, magnitude and angle of a third of the
    # sum; its first column the window's first instant.
    a = complex(-0.5, math.sqrt(3) / 2)
    seq = [numbers(l) for l in open(os.path.join(folder, "sequence07.csv")).read().split("\n")[3:]]
    seq = [r for r in seq if r and r[0] != -9999]
    checked = 0
    for r in seq[:: max(1, len(seq) // 25)]:
        s0 = r[0] - T / npp
        ph = [fit(x, ys[m], s0, f1, nh)[1] for m in range(3)]
        comp = [sum(ph) / 3, (ph[0] + a * ph[1] + a * a * ph[2]) / 3, (ph[0] + a * a * ph[1] + a * ph[2]) / 3]
        for q in range(3):
            c.near(f"sequence {q} at {r[0]:.6f}", r[1 + 4 * q + 2], abs(comp[q]), 2e-5 * 100)
        checked += 1
    c.near("sequence rows checked", checked > 10, True, 0)
    print(f"checks {c.count} mismatches {c.bad}")
    return c.bad


def main(argv):
    if argv[1] == "write":
        write(argv[2])
        return 0
    return 1 if check(argv[2], argv[3], float(argv[4]), float(argv[5])) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
