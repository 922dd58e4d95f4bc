#!/usr/bin/env python3
"""Cells of the bitmap icon editor's line, rectangle and circle.

    icon_cells.py KIND SX SY EX EY ...   (KIND: line, rect or circle)

Prints one line per shape: the cells as "x,y" separated by blanks, in
drawing order. round() halves to even, as the editor rounds.
"""
import math
import sys


def line(s, e):
    if s == e:
        return []
    out = []
    if abs(e[1] - s[1]) < abs(e[0] - s[0]):
        k = (s[1] - e[1]) / (s[0] - e[0])
        for x in range(min(s[0], e[0]), max(s[0], e[0]) + 1):
            out.append((x, round(k * (x - s[0]) + s[1])))
    else:
        k = (s[0] - e[0]) / (s[1] - e[1])
        for y in range(min(s[1], e[1]), max(s[1], e[1]) + 1):
            out.append((round(k * (y - s[1]) + s[0]), y))
    return out


def rect(s, e):
    c = [s, (e[0], s[1]), e, (s[0], e[1]), s]
    out = []
    for i in range(4):
        out += line(c[i], c[i + 1])
    return out


def circle(s, e):
    rho = math.sqrt((s[0] - e[0]) ** 2 + (s[1] - e[1]) ** 2)
    reach = rho / math.sqrt(2)
    out = []

    def add(x, y):
        if 0 <= x <= 40 and 0 <= y <= 40:
            out.append((x, y))

    for x in range(round(s[0] - reach), round(s[0] + reach) + 1):
        d = round(math.sqrt(max(0.0, rho * rho - (x - s[0]) ** 2)))
        add(x, s[1] - d)
        add(x, s[1] + d)
    for y in range(round(s[1] - reach), round(s[1] + reach) + 1):
        d = round(math.sqrt(max(0.0, rho * rho - (y - s[1]) ** 2)))
        add(s[0] - d, y)
        add(s[0] + d, y)
    return out


def main(argv):
    shapes = {"line": line, "rect": rect, "circle": circle}
    i = 0
    while i < len(argv):
        f = shapes[argv[i]]
        sx, sy, ex, ey = (int(v) for v in argv[i + 1:i + 5])
        print(" ".join(f"{x},{y}" for x, y in f((sx, sy), (ex, ey))))
        i += 5


if __name__ == "__main__":
    main(sys.argv[1:])
