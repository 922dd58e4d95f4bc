#!/usr/bin/python3
"""Known values of sampled type-1 sources, checked against a written deck.

usage: type1_ref.py DECK SAMPLES SYSFREQ SOURCE...

SOURCE describes one "SOUR_1" source in the order of its type numbers:
"MODE;LIMIT;X1,Y1;X2,Y2;..." with MODE 1 (steps) or 2 (straight lines
between the points) and LIMIT the source's last time (its item 4).

The time step and the end time are read from the deck's miscellaneous data
card (columns 1-8 and 9-16). Whole numbers printed without a decimal point
there are samples per period and periods: the step is then
1 / (SYSFREQ * dT) and the end time Tmax / SYSFREQ. Each source is sampled at
k * step, k = 0, 1, ..., while k * step is below the next point's x (the
points end with one more point at min(end, LIMIT) + step holding the last
y), and at most steps + 1 samples. The sample file must hold, per row, each
source's next sample (0 after its last), and after the last source's last
sample one row "9999." before it ends.

Prints the expected samples of every source, one line each; exit status 1
with the differences when the file disagrees.
"""
import sys

WIDTH = 8


def deck_times(deck_path, sysfreq):
    with open(deck_path, "rb") as f:
        lines = f.read().decode("cp1252").split("\r\n")
    for i, line in enumerate(lines):
        if line.startswith("C  dT  >< Tmax >"):
            card = lines[i + 1]
            break
    else:
        raise SystemExit("no miscellaneous data card in %s" % deck_path)
    dt_text, tmax_text = card[0:8].strip(), card[8:16].strip()
    if "." not in dt_text and "E" not in dt_text.upper():
        per_period, periods = int(dt_text), int(tmax_text)
        return 1.0 / (sysfreq * per_period), periods / sysfreq, per_period * periods
    dt, tmax = float(dt_text), float(tmax_text)
    return dt, tmax, round(tmax / dt)


def samples(mode, limit, points, step, end, steps):
    pts = list(points) + [(min(end, limit) + step, points[-1][1] if points else 0.0)]
    out = []
    x0, y0 = 0.0, 0.0
    k = 0
    for x, y in pts:
        while k < steps + 1 and k * step < x:
            t = k * step
            if mode == 1:
                v = y0
            elif x == x0:
                v = (y0 + y) / 2
            else:
                v = y0 + (y - y0) / (x - x0) * (t - x0)
            out.append(v)
            k += 1
        x0, y0 = x, y
    return out


def parse_source(text):
    parts = text.split(";")
    points = [tuple(float(v) for v in p.split(",")) for p in parts[2:] if p]
    return int(parts[0]), float(parts[1]), points


def read_rows(path):
    with open(path, "rb") as f:
        lines = f.read().decode("cp1252").split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    return [[float(line[i:i + WIDTH]) for i in range(0, len(line), WIDTH)] for line in lines]


def expected_rows(columns, steps):
    rows = []
    last = columns[-1]
    for r in range(steps + 1):
        rows.append([c[r] if r < len(c) else 0.0 for c in columns])
        if r + 1 > len(last):
            rows.append([9999.0])
            break
    return rows


def close(a, b):
    return abs(a - b) <= 1e-5 * max(1.0, abs(b))


def main(argv):
    if len(argv) < 5:
        sys.stderr.write(__doc__)
        return 2
    sysfreq = float(argv[3])
    step, end, steps = deck_times(argv[1], sysfreq)
    columns = [samples(*parse_source(s), step, end, steps) for s in argv[4:]]
    for c in columns:
        print(" ".join("%g" % v for v in c))
    want = expected_rows(columns, steps)
    got = read_rows(argv[2])
    problems = []
    if len(got) != len(want):
        problems.append("%d rows, expected %d" % (len(got), len(want)))
    for r, (g, w) in enumerate(zip(got, want), 1):
        if len(g) != len(w) or not all(close(a, b) for a, b in zip(g, w)):
            problems.append("row %d: %s, expected %s" % (r, g, w))
    for p in problems:
        print("MISMATCH " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
