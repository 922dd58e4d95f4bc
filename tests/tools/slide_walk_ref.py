#!/usr/bin/python3
"""Records of a steady curve for the walk of the sliding-window analyses, and
the check of what Murvain wrote from them against numpy.

    slide_walk_ref.py write DIR
        writes the walk's records into DIR (names in RECORDS): the curve
        10 + 100 sin(wt) + 20 sin(3wt + 0.3) + 5 sin(7wt + 1.1) at the record's
        fundamental, as a node voltage BUSA, in C-LIKE plot files (times in
        single precision, as the engine writes them) and in CSV files, at
        steps that do and do not give a whole number of points a period,
        from 0 s and from a later start, evenly and unevenly sampled.

    slide_walk_ref.py check KIND RECORD OUTPUT F1 ISTEP NFORSP
        KIND surface: OUTPUT is the gnuplot script of the harmonics against
        time (one block a window: harmonic, window start, amplitude);
        KIND component: OUTPUT is the script of the third harmonic's
        amplitude against time; KIND thd: OUTPUT holds the screen, whose
        "Minimum THD" line is checked.

The windows are found from their definition only: window k starts at
t0 = x(1) + (k - 1) ISTEP DT (DT the mean step of the record) and spans one
period 1/F1; there are int((x(n) - x(1) - T) / (ISTEP DT)) + 1 of them (a
count within 1e-3 of the next whole one is that one: the first starts at
x(1), so the last whole step holds one more), those that end within the
record. Each window's harmonics are fitted by least squares to the record's
own points in the window (t0, t0 + T], which gives a steady curve's content
exactly whatever its sampling. Amplitudes must agree to 1e-6 of the
fundamental (THD to 1e-4 %), window starts to 1e-4 of a step. Prints
"windows W mismatches M" and exits 1 on any mismatch.
"""
import math
import os
import struct
import sys

import numpy as np

CONTENT = [(0, 10.0, 0.0), (1, 100.0, 0.0), (3, 20.0, 0.3), (7, 5.0, 1.1)]
DATE = "05-Mar-24  12.34.56"


def value(t, f1):
    w = 2 * math.pi * f1
    return sum(a if h == 0 else a * math.sin(h * w * t + p) for h, a, p in CONTENT)


def clike(times, values):
    """A C-LIKE file of one node voltage BUSA: times and values in single precision."""
    name = b"BUSA  "
    index = struct.pack("<2i", 1, 0)
    lists = name + index
    data = b"".join(struct.pack("<2f", t, v) for t, v in zip(times, values))
    n1 = 47 + len(lists) + 1
    n2 = n1 + len(data)
    head = DATE.encode("ascii") + struct.pack("<7i", 0, 2, 2, 1, -1, n1, n2)
    return head + lists + data


def csv(times, values):
    lines = ["Time,V-node", "in,BUSA", "second,"]
    lines += ["%.17g,%.17g" % (t, v) for t, v in zip(times, values)]
    lines.append("-9999,0")
    return "\n".join(lines) + "\n"


def even(t0, dt, n):
    return [t0 + k * dt for k in range(n)]


def gapped():
    # 0.1 ms steps with the points at 25.0, 25.1 and 25.2 ms missing.
    return [t for t in even(0.0, 1e-4, 601) if not 0.02495 < t < 0.02525]


def stepped():
    # 0.1 ms steps to 30 ms, 0.05 ms after: the engine's change of plot step.
    return even(0.0, 1e-4, 300) + even(0.03, 5e-5, 601)


# name: (form, fundamental, times)
RECORDS = {
    "walk_plot": ("pl4", 50.0, even(0.0, 1e-4, 601)),
    "walk_plot_odd": ("pl4", 50.0, even(0.0, 0.02 / 199.5, 601)),
    "walk_csv": ("csv", 50.0, even(0.0, 1e-4, 601)),
    "walk_csv60": ("csv", 60.0, even(0.0, 1e-4, 601)),
    "walk_late": ("csv", 50.0, even(0.0137, 1e-4, 601)),
    "walk_gap": ("csv", 50.0, gapped()),
    "walk_steps": ("csv", 50.0, stepped()),
}


def write(folder):
    for name, (form, f1, times) in RECORDS.items():
        if form == "pl4":
            times = [float(np.float32(t)) for t in times]
            with open(os.path.join(folder, name + ".pl4"), "wb") as f:
                f.write(clike(times, [value(t, f1) for t in times]))
        else:
            with open(os.path.join(folder, name + ".csv"), "w") as f:
                f.write(csv(times, [value(t, f1) for t in times]))


def read_record(path):
    if path.endswith(".pl4"):
        b = open(path, "rb").read()
        n1, n2 = struct.unpack_from("<2i", b, 39)
        vals = np.frombuffer(b[n1 - 1:n2 - 1], dtype="<f4").astype(float).reshape(-1, 2)
        return vals[:, 0], vals[:, 1]
    x, y = [], []
    for line in open(path).read().split("\n")[3:]:
        t, v = (float(s) for s in line.split(","))
        if t == -9999:
            break
        x.append(t)
        y.append(v)
    return np.array(x), np.array(y)


def fit(x, y, t0, f1, nh):
    """Mean and amplitudes 1..nh of the points of x in the window, by least squares."""
    w = 2 * math.pi * f1
    cols = [np.ones_like(x)]
    for h in range(1, nh + 1):
        cols += [np.cos(h * w * (x - t0)), np.sin(h * w * (x - t0))]
    c = np.linalg.lstsq(np.column_stack(cols), y, rcond=None)[0]
    return [abs(c[0])] + [math.hypot(c[2 * h - 1], c[2 * h]) for h in range(1, nh + 1)]


def windows(x, f1, istep):
    T = 1.0 / f1
    DT = (x[-1] - x[0]) / (len(x) - 1)
    span = (x[-1] - x[0] - T) / (istep * DT) + 1e-3
    count = int(span) + 1 if span > 0 else 0
    out = []
    for k in range(min(count, len(x))):
        t0 = x[0] + k * istep * DT
        if t0 + T > x[-1] + 1e-3 * DT:
            break
        inside = (x > t0 + 1e-3 * DT) & (x <= t0 + T + 1e-3 * DT)
        out.append((t0, x[inside], inside))
    return out, T, DT


def numbers(line):
    try:
        return [float(v) for v in line.split()]
    except ValueError:
        return None


def surface_blocks(text):
    blocks, block = [], []
    for line in text.split("\n"):
        if line == " ":
            blocks.append(block)
            block = []
        v = numbers(line)
        if v and len(v) == 3:
            block.append(v)
    return blocks


def curve_points(text):
    pts = []
    for line in text.split("\n"):
        v = numbers(line)
        if v and len(v) == 2:
            pts.append(v)
    return pts


def check(kind, record, output, f1, istep, nforsp):
    x, y = read_record(record)
    ws, T, DT = windows(x, f1, istep)
    text = open(output).read()
    N = int(round(T / DT))
    bad = 0

    def differs(what, got, want, tol):
        nonlocal bad
        if abs(got - want) > tol:
            print(f"{what}: {got!r} against {want!r}")
            bad += 1

    if kind == "thd":
        line = next((l for l in text.split("\n") if l.startswith("Minimum THD")), "")
        got = [float(v) for v in line.replace("%", " ").split()[2::3]]
        nh = min(nforsp, N // 2)
        thd = []
        for t0, xs, inside in ws:
            m = fit(xs, y[inside], t0, f1, nh - 1)
            thd.append(100 * math.sqrt(sum(a * a for a in m[2:nh])) / m[1])
        if len(got) != 2:
            print("no THD line: " + line)
            bad += 1
        else:
            differs("minimum THD", got[0], min(thd), 1e-4)
            differs("maximum THD", got[1], max(thd), 1e-4)
        print(f"windows {len(ws)} mismatches {bad}")
        return bad
    if kind == "surface":
        rows = surface_blocks(text)
    else:
        rows = [[p] for p in curve_points(text)]
    if len(rows) != len(ws):
        print(f"window count {len(rows)} against {len(ws)}")
        bad += 1
    for k, ((t0, xs, inside), got) in enumerate(zip(ws, rows)):
        nh = len(got) if kind == "surface" else 3
        m = fit(xs, y[inside], t0, f1, max(nh, 7))
        if kind == "surface":
            if nh < 8 or nh > N // 2:
                print(f"window {k + 1}: {nh} harmonics")
                bad += 1
            for h, (order, start, amp) in enumerate(got):
                differs(f"window {k + 1} order", order, h, 0)
                differs(f"window {k + 1} start", start, t0, 1e-4 * DT)
                differs(f"window {k + 1} harmonic {h}", amp, m[h], 1e-6 * m[1])
        else:
            start, amp = got[0]
            differs(f"window {k + 1} start", start, t0, 1e-4 * DT)
            differs(f"window {k + 1} third harmonic", amp, m[3], 1e-6 * m[1])
    print(f"windows {len(ws)} mismatches {bad}")
    return bad


def main(argv):
    if argv[1] == "write":
        write(argv[2])
        return 0
    kind, record, output = argv[2], argv[3], argv[4]
    return 1 if check(kind, record, output, float(argv[5]), int(argv[6]), int(argv[7])) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
