#!/usr/bin/python3
"""Reference solutions of small networks with ideal lossless lines.

Each line is exact at the time-grid points: a wave leaving one end reaches
the other after a whole number of steps, so a line end is a conductance
with a current source that holds what the far end sent then. Networks of
resistors, step sources behind resistors, coupled resistor matrices and
multi-phase lossless lines (modal, through a real transformation) are
solved by nodal analysis at every step.

Input lines (node "0" is ground):
  dt DT
  steps N
  E node value rs        a step source of `value` from the first step on,
                         behind resistance rs (0 before)
  R a b r
  RM n a1..an b1..bn r11 r12 .. rnn
                         n coupled resistors between two groups of nodes
  T n a1..an b1..bn ti11 ti12 .. tinn z1..zn tau1..taun att1..attn
                         a lossless line, modes through [Ti] (v_mode =
                         Ti^T v, i = Ti i_mode); each arrival scaled by att
  probe n1 n2 ..
Output: "T t v(n1) v(n2) .." per step from t = 0.
"""
import sys


def solve(a, b):
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(m[r][c]))
        m[c], m[p] = m[p], m[c]
        piv = m[c][c]
        for r in range(n):
            if r != c and m[r][c] != 0.0:
                f = m[r][c] / piv
                row_c = m[c]
                row_r = m[r]
                for j in range(c, n + 1):
                    row_r[j] -= f * row_c[j]
    return [m[i][n] / m[i][i] for i in range(n)]


def inverse(a):
    n = len(a)
    cols = []
    for j in range(n):
        e = [1.0 if i == j else 0.0 for i in range(n)]
        cols.append(solve(a, e))
    return [[cols[j][i] for j in range(n)] for i in range(n)]


def main():
    dt = 0.0
    steps = 0
    elements = []
    probes = []
    nodes = {}

    def node(name):
        if name == "0":
            return -1
        if name not in nodes:
            nodes[name] = len(nodes)
        return nodes[name]

    for line in open(sys.argv[1]):
        f = line.split()
        if not f:
            continue
        k = f[0]
        if k == "dt":
            dt = float(f[1])
        elif k == "steps":
            steps = int(f[1])
        elif k == "E":
            elements.append(("E", node(f[1]), float(f[2]), float(f[3])))
        elif k == "R":
            elements.append(("R", node(f[1]), node(f[2]), float(f[3])))
        elif k == "RM" or k == "T":
            n = int(f[1])
            a = [node(x) for x in f[2:2 + n]]
            b = [node(x) for x in f[2 + n:2 + 2 * n]]
            v = [float(x) for x in f[2 + 2 * n:]]
            mat = [v[i * n:(i + 1) * n] for i in range(n)]
            if k == "RM":
                elements.append(("RM", n, a, b, mat))
            else:
                rest = v[n * n:]
                z = rest[:n]
                tau = rest[n:2 * n]
                att = rest[2 * n:3 * n]
                delay = []
                for t in tau:
                    m = round(t / dt)
                    if abs(m * dt - t) > 1e-9 * t or m < 1:
                        raise SystemExit("travel time not a whole number of steps")
                    delay.append(m)
                elements.append(("T", n, a, b, mat, z, delay, att))
        elif k == "probe":
            probes = f[1:]
    dim = len(nodes)
    g = [[0.0] * dim for _ in range(dim)]

    def add(r, c, x):
        if r >= 0 and c >= 0:
            g[r][c] += x

    lines = []
    for e in elements:
        if e[0] == "E":
            add(e[1], e[1], 1.0 / e[3])
        elif e[0] == "R":
            y = 1.0 / e[3]
            add(e[1], e[1], y)
            add(e[2], e[2], y)
            add(e[1], e[2], -y)
            add(e[2], e[1], -y)
        elif e[0] == "RM":
            _, n, a, b, mat = e
            y = inverse(mat)
            for i in range(n):
                for j in range(n):
                    add(a[i], a[j], y[i][j])
                    add(b[i], b[j], y[i][j])
                    add(a[i], b[j], -y[i][j])
                    add(b[i], a[j], -y[i][j])
        else:
            _, n, a, b, ti, z, delay, att = e
            for i in range(n):
                for j in range(n):
                    y = sum(ti[i][k] * ti[j][k] / z[k] for k in range(n))
                    add(a[i], a[j], y)
                    add(b[i], b[j], y)
            # Per mode, what each end sent at every step so far.
            lines.append({"e": e, "sent_a": [[] for _ in range(n)], "sent_b": [[] for _ in range(n)]})

    v = [0.0] * dim
    out = sys.stdout
    probe_rows = [nodes.get(p, -1) for p in probes]

    def value(row):
        return 0.0 if row < 0 else v[row]

    def emit(step):
        out.write("T %.17g %s\n" % (step * dt, " ".join("%.17g" % value(r) for r in probe_rows)))

    def record(hist):
        # The waves the ends send now, from the solution of this step.
        for ln, (ha, hb) in zip(lines, hist):
            _, n, a, b, ti, z, delay, att = ln["e"]
            va = [sum(ti[j][k] * value(a[j]) for j in range(n)) for k in range(n)]
            vb = [sum(ti[j][k] * value(b[j]) for j in range(n)) for k in range(n)]
            for k in range(n):
                # The wave leaving an end: v/Z + i with i = v/Z - h.
                ln["sent_a"][k].append(2 * va[k] / z[k] - ha[k])
                ln["sent_b"][k].append(2 * vb[k] / z[k] - hb[k])

    zero_hist = [([0.0] * ln["e"][1], [0.0] * ln["e"][1]) for ln in lines]
    emit(0)
    record(zero_hist)
    for step in range(1, steps + 1):
        rhs = [0.0] * dim
        for e in elements:
            if e[0] == "E" and e[1] >= 0:
                rhs[e[1]] += e[2] / e[3]
        hist = []
        for ln in lines:
            _, n, a, b, ti, z, delay, att = ln["e"]
            ha = []
            hb = []
            for k in range(n):
                back = step - delay[k]
                ha.append(att[k] * ln["sent_b"][k][back] if back >= 0 else 0.0)
                hb.append(att[k] * ln["sent_a"][k][back] if back >= 0 else 0.0)
            for j in range(n):
                ia = sum(ti[j][k] * ha[k] for k in range(n))
                ib = sum(ti[j][k] * hb[k] for k in range(n))
                if a[j] >= 0:
                    rhs[a[j]] += ia
                if b[j] >= 0:
                    rhs[b[j]] += ib
            hist.append((ha, hb))
        v = solve(g, rhs)
        emit(step)
        record(hist)


if __name__ == "__main__":
    main()
