#!/usr/bin/python3
"""Independent reference for small linear networks: writes the nodal
equations (node voltages plus one current per voltage source), solves the
sinusoidal steady state with complex numbers, then steps the trapezoidal
rule from that state.

Input (one item a line, blank node name "0" is ground):
    dt DT
    tmax TMAX
    freq F                       system frequency for the steady state
    R  A B OHM
    L  A B HENRY
    C  A B FARAD
    RLC A B OHM HENRY FARAD      series R, L and C
    V  A B PEAK DEG HZ START     sinusoidal voltage source, A minus B
    I  A B PEAK DEG HZ START     sinusoidal current into A, out of B
Voltage sources with the same two nodes share one equation and add up.
A source with START < 0 is on in the steady state; otherwise it is
A·cos(ωt + φ) from START on: the start switches it on, its phase is that
of t = 0.

Output: "P NODE RE IM" per node (steady-state phasor, peak), then one
line "T t v(node1) v(node2) ..." per step from t = 0, nodes in the order of
the "N" line.

The series RLC starts with the capacitor voltage carried by one trapezoidal
step from its exact steady-state value one step before zero, as the run does.
"""
import cmath
import math
import sys


def solve(a, b):
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for k in range(n):
        p = max(range(k, n), key=lambda r: abs(m[r][k]))
        m[k], m[p] = m[p], m[k]
        piv = m[k][k]
        for r in range(k + 1, n):
            f = m[r][k] / piv
            if f != 0:
                for c in range(k, n + 1):
                    m[r][c] -= f * m[k][c]
    x = [0] * n
    for k in range(n - 1, -1, -1):
        s = m[k][n] - sum(m[k][c] * x[c] for c in range(k + 1, n))
        x[k] = s / m[k][k]
    return x


def main(path):
    dt = tmax = freq = None
    elems = []
    for line in open(path):
        f = line.split()
        if not f:
            continue
        if f[0] == 'dt':
            dt = float(f[1])
        elif f[0] == 'tmax':
            tmax = float(f[1])
        elif f[0] == 'freq':
            freq = float(f[1])
        else:
            elems.append((f[0], f[1], f[2], [float(x) for x in f[3:]]))
    nodes = []
    for _, a, b, _ in elems:
        for n in (a, b):
            if n != '0' and n not in nodes:
                nodes.append(n)
    idx = {n: i for i, n in enumerate(nodes)}
    sources = []  # (a, b, [source params])
    for k, a, b, p in elems:
        if k == 'V':
            for s in sources:
                if s[0] == a and s[1] == b:
                    s[2].append(p)
                    break
            else:
                sources.append((a, b, [p]))
    nn = len(nodes)
    dim = nn + len(sources)

    def row(n):
        return idx.get(n, -1)

    def stamp(mat, a, b, g):
        ia, ib = row(a), row(b)
        if ia >= 0:
            mat[ia][ia] += g
        if ib >= 0:
            mat[ib][ib] += g
        if ia >= 0 and ib >= 0:
            mat[ia][ib] -= g
            mat[ib][ia] -= g

    def inject(vec, a, b, j):  # j flows into a from outside, out of b
        ia, ib = row(a), row(b)
        if ia >= 0:
            vec[ia] += j
        if ib >= 0:
            vec[ib] -= j

    def source_rows(mat):
        for s, (a, b, _) in enumerate(sources):
            c = nn + s
            for n, sign in ((a, 1), (b, -1)):
                if row(n) >= 0:
                    mat[row(n)][c] += sign
                    mat[c][row(n)] += sign

    def value(p, t):
        peak, deg, hz, start = p
        if t < start:
            return 0.0
        return peak * math.cos(2 * math.pi * hz * t + math.radians(deg))

    # Steady state.
    w = 2 * math.pi * freq
    y = [[0j] * dim for _ in range(dim)]
    rhs = [0j] * dim
    for k, a, b, p in elems:
        if k == 'R':
            stamp(y, a, b, 1 / p[0])
        elif k == 'L':
            stamp(y, a, b, 1 / (1j * w * p[0]))
        elif k == 'C':
            stamp(y, a, b, 1j * w * p[0])
        elif k == 'RLC':
            stamp(y, a, b, 1 / (p[0] + 1j * w * p[1] + 1 / (1j * w * p[2])))
        elif k == 'I' and p[3] < 0:
            inject(rhs, a, b, cmath.rect(p[0], math.radians(p[1])))
    source_rows(y)
    for s, (_, _, ps) in enumerate(sources):
        rhs[nn + s] = sum(cmath.rect(p[0], math.radians(p[1])) for p in ps if p[3] < 0)
    v = solve(y, rhs) if dim else []
    for n in nodes:
        z = v[idx[n]]
        print('P', n, repr(z.real), repr(z.imag))

    def cv(vec, a, b):
        return (vec[row(a)] if row(a) >= 0 else 0) - (vec[row(b)] if row(b) >= 0 else 0)

    # Branch states from the steady state: (current, capacitor voltage).
    state = []
    for k, a, b, p in elems:
        u = cv(v, a, b)
        if k == 'L':
            i = u / (1j * w * p[0])
            state.append([i.real, 0.0])
        elif k == 'C':
            i = u * 1j * w * p[0]
            state.append([i.real, 0.0])
        elif k == 'RLC':
            i = u / (p[0] + 1j * w * p[1] + 1 / (1j * w * p[2]))
            back = i * cmath.exp(-1j * w * dt)
            vc_back = (back / (1j * w * p[2])).real
            state.append([i.real, vc_back + dt / (2 * p[2]) * (i.real + back.real)])
        else:
            state.append([0.0, 0.0])
    x = [z.real for z in v]

    g = [[0.0] * dim for _ in range(dim)]
    for k, a, b, p in elems:
        if k == 'R':
            stamp(g, a, b, 1 / p[0])
        elif k == 'L':
            stamp(g, a, b, dt / (2 * p[0]))
        elif k == 'C':
            stamp(g, a, b, 2 * p[0] / dt)
        elif k == 'RLC':
            r, l, c = p
            d = 1 + r * dt / (2 * l) + dt * dt / (4 * l * c)
            stamp(g, a, b, dt / (2 * l * d))
    source_rows(g)

    steps = round(tmax / dt)
    print('T', repr(0.0), ' '.join(repr(x[idx[n]]) for n in nodes))
    for n in range(1, steps + 1):
        t = n * dt
        rhs = [0.0] * dim
        hist = []
        for e, (k, a, b, p) in enumerate(elems):
            i0, vc0 = state[e]
            u0 = cv(x, a, b)
            j = 0.0
            if k == 'L':
                j = i0 + dt / (2 * p[0]) * u0
            elif k == 'C':
                j = -(2 * p[0] / dt * u0 + i0)
            elif k == 'RLC':
                r, l, c = p
                d = 1 + r * dt / (2 * l) + dt * dt / (4 * l * c)
                vl0 = u0 - r * i0 - vc0
                j = (i0 + dt / (2 * l) * (-vc0 - dt / (2 * c) * i0 + vl0)) / d
            elif k == 'I':
                inject(rhs, a, b, value(p, t))
            hist.append(j)
            if k in ('L', 'C', 'RLC'):
                inject(rhs, a, b, -j)
        for s, (_, _, ps) in enumerate(sources):
            rhs[nn + s] = sum(value(p, t) for p in ps)
        x = solve(g, rhs)
        for e, (k, a, b, p) in enumerate(elems):
            u = cv(x, a, b)
            i0, vc0 = state[e]
            if k == 'L':
                state[e][0] = dt / (2 * p[0]) * u + hist[e]
            elif k == 'C':
                state[e][0] = 2 * p[0] / dt * u + hist[e]
            elif k == 'RLC':
                r, l, c = p
                d = 1 + r * dt / (2 * l) + dt * dt / (4 * l * c)
                i1 = dt / (2 * l * d) * u + hist[e]
                state[e] = [i1, vc0 + dt / (2 * c) * (i0 + i1)]
        print('T', repr(t), ' '.join(repr(x[idx[n]]) for n in nodes))


if __name__ == '__main__':
    main(sys.argv[1])
