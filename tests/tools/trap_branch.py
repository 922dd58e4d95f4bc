#!/usr/bin/python3
"""Reference currents of a linear branch driven by a prescribed voltage.

The branch is written as a descriptor system E*x' = A*x + B*v with output
i = Cx*x + D*v and stepped by the trapezoidal rule,
    (E - h/2*A) x[n] = (E + h/2*A) x[n-1] + h/2*B*(v[n] + v[n-1]),
from a zero state, in rational arithmetic (states kept to 40 digits) so that the
reference carries no rounding of its own at double precision. Input file, one branch a line:
    rlc R L C h v0 v1 ...      series R-L-C (C = 0: no capacitor)
    lp  L Rp h v0 v1 ...       inductor with a parallel resistor (Rp = 0: none)
Prints a line per branch: one current per voltage sample. Standard library only.
"""
import sys
from fractions import Fraction


def solve(m, b):
    n = len(b)
    a = [row[:] + [b[i]] for i, row in enumerate(m)]
    for c in range(n):
        p = next(r for r in range(c, n) if a[r][c] != 0)
        a[c], a[p] = a[p], a[c]
        for r in range(n):
            if r != c:
                f = a[r][c] / a[c][c]
                for k in range(c, n + 1):
                    a[r][k] -= f * a[c][k]
    return [a[i][n] / a[i][i] for i in range(n)]


def system(kind, p):
    if kind == "rlc":
        r, l, c = p
        if c == 0:
            return [[l]], [[-r]], [1], [1], 0
        # x = (i, vC): L i' = v - R i - vC; C vC' = i
        return [[l, 0], [0, c]], [[-r, -1], [1, 0]], [1, 0], [1, 0], 0
    if kind == "lp":
        l, rp = p
        return [[l]], [[0]], [1], [1], (1 / rp if rp else 0)
    raise SystemExit("unknown kind " + kind)


def currents(words):
    kind = words[0]
    npar = 3 if kind == "rlc" else 2
    par = [Fraction(float(w)) for w in words[1:1 + npar]]
    h = Fraction(float(words[1 + npar]))
    v = [Fraction(float(w)) for w in words[2 + npar:]]
    e, a, b, cx, d = system(kind, par)
    n = len(e)
    lhs = [[e[i][j] - h / 2 * a[i][j] for j in range(n)] for i in range(n)]
    rhs = [[e[i][j] + h / 2 * a[i][j] for j in range(n)] for i in range(n)]
    x = [Fraction(0)] * n
    out = [sum(cx[k] * x[k] for k in range(n)) + d * v[0]]
    for s in range(1, len(v)):
        r = [sum(rhs[i][j] * x[j] for j in range(n)) + h / 2 * b[i] * (v[s] + v[s - 1]) for i in range(n)]
        # Far below double rounding, and keeps the rationals small.
        x = [xi.limit_denominator(10**40) for xi in solve(lhs, r)]
        out.append(sum(cx[k] * x[k] for k in range(n)) + d * v[s])
    return " ".join(repr(float(i)) for i in out)


def main():
    lines = [ln.split() for ln in open(sys.argv[1]) if ln.strip()]
    sys.stdout.write("".join(currents(w) + "\n" for w in lines))


if __name__ == "__main__":
    main()
