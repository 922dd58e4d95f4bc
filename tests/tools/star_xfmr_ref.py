#!/usr/bin/python3
"""Reference for transformer star circuits: nodal equations with one extra
current per voltage source and per ideal transformer, stepped by the
trapezoidal rule from rest.

Input (one item a line; node "0" is ground):
    dt DT
    steps N
    out NODE...                   the nodes printed, in order
    R  A B OHM
    L  A B HENRY
    V  A B PEAK HZ [DEG]          PEAK·sin(2π·HZ·t + DEG°), A minus B
    X  A B C D N                  ideal transformer: v(A) - v(B) = N·(v(C) - v(D));
                                  the current that enters at A leaves at B,
                                  N times it leaves C and enters D
Output: one line "T t v(out1) v(out2) ..." per step from t = 0.
"""
import math
import sys


def solve(a, b):
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(m[r][c]))
        m[c], m[p] = m[p], m[c]
        for r in range(n):
            if r != c and m[r][c] != 0.0:
                f = m[r][c] / m[c][c]
                for k in range(c, n + 1):
                    m[r][k] -= f * m[c][k]
    return [m[i][n] / m[i][i] for i in range(n)]


def main(path):
    dt, steps, out, items = 0.0, 0, [], []
    with open(path) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] == "dt":
                dt = float(w[1])
            elif w[0] == "steps":
                steps = int(w[1])
            elif w[0] == "out":
                out = w[1:]
            else:
                items.append(w)
    nodes = {}

    def node(name):
        if name == "0":
            return -1
        if name not in nodes:
            nodes[name] = len(nodes)
        return nodes[name]

    parsed = []
    for w in items:
        if w[0] in ("R", "L"):
            parsed.append((w[0], node(w[1]), node(w[2]), float(w[3])))
        elif w[0] == "V":
            deg = float(w[5]) if len(w) > 5 else 0.0
            parsed.append(("V", node(w[1]), node(w[2]), float(w[3]), float(w[4]), math.radians(deg)))
        elif w[0] == "X":
            parsed.append(("X", node(w[1]), node(w[2]), node(w[3]), node(w[4]), float(w[5])))
    for o in out:
        node(o)
    n = len(nodes)
    extra = [e for e in parsed if e[0] in ("V", "X")]
    size = n + len(extra)
    row_of = {id(e): n + k for k, e in enumerate(extra)}
    a = [[0.0] * size for _ in range(size)]

    def add(r, c, x):
        if r >= 0 and c >= 0:
            a[r][c] += x

    def stamp_g(p, q, g):
        add(p, p, g)
        add(q, q, g)
        add(p, q, -g)
        add(q, p, -g)

    for e in parsed:
        if e[0] == "R":
            stamp_g(e[1], e[2], 1.0 / e[3])
        elif e[0] == "L":
            stamp_g(e[1], e[2], dt / (2 * e[3]))
        elif e[0] == "V":
            k = row_of[id(e)]
            add(e[1], k, 1.0)
            add(e[2], k, -1.0)
            add(k, e[1], 1.0)
            add(k, e[2], -1.0)
        else:
            k = row_of[id(e)]
            _, pa, pb, pc, pd, ratio = e
            add(pa, k, 1.0)
            add(pb, k, -1.0)
            add(pc, k, -ratio)
            add(pd, k, ratio)
            add(k, pa, 1.0)
            add(k, pb, -1.0)
            add(k, pc, -ratio)
            add(k, pd, ratio)
    inductors = [e for e in parsed if e[0] == "L"]
    current = {id(e): 0.0 for e in inductors}
    x = [0.0] * size

    def v(vec, p):
        return vec[p] if p >= 0 else 0.0

    print("T 0 " + " ".join("0" for _ in out))
    for s in range(1, steps + 1):
        t = s * dt
        rhs = [0.0] * size
        hist = {}
        for e in inductors:
            g = dt / (2 * e[3])
            h = current[id(e)] + g * (v(x, e[1]) - v(x, e[2]))
            hist[id(e)] = h
            if e[1] >= 0:
                rhs[e[1]] -= h
            if e[2] >= 0:
                rhs[e[2]] += h
        for e in parsed:
            if e[0] == "V":
                rhs[row_of[id(e)]] = e[3] * math.sin(2 * math.pi * e[4] * t + e[5])
        x = solve(a, rhs)
        for e in inductors:
            g = dt / (2 * e[3])
            current[id(e)] = hist[id(e)] + g * (v(x, e[1]) - v(x, e[2]))
        print("T %.17g " % t + " ".join("%.17g" % v(x, nodes[o]) for o in out))


if __name__ == "__main__":
    main(sys.argv[1])
