#!/usr/bin/python3
"""Oracles of the filter design tests (numpy, and ngspice for the impedance).

    filter_ref.py gauss OUT          seeded systems of order 1 to 22 with numpy's
                                     solution: per case the order, A by rows, b, x
    filter_ref.py roots IN           IN: lines "x ...", "w0sq ...", "woosq ...";
                                     prints the largest relative distance of the
                                     roots of sum_i x_i prod_{j!=i} (p + w0sq_j)
                                     from -woosq
    filter_ref.py spice IN OUT NLINES
                                     IN: one "R L_mH C_uF" line per branch; OUT:
                                     f, |Z|, phase, Re Z, Im Z of the branches in
                                     parallel on the grid 1e-5 + 10 (m - 1) Hz
"""
import os
import subprocess
import sys
import tempfile

import numpy as np


def gauss(out):
    rng = np.random.default_rng(20261214)
    with open(out, "w") as f:
        for n in range(1, 23):
            a = rng.uniform(-1, 1, (n, n)) + n * np.eye(n) * rng.uniform(0.5, 2)
            # Rows of very different sizes exercise the scaled pivot choice.
            a *= 10.0 ** rng.integers(-3, 4, (n, 1))
            b = rng.uniform(-10, 10, n)
            x = np.linalg.solve(a, b)
            f.write("%d\n" % n)
            for row in a:
                f.write(" ".join(repr(float(v)) for v in row) + "\n")
            f.write(" ".join(repr(float(v)) for v in b) + "\n")
            f.write(" ".join(repr(float(v)) for v in x) + "\n")


def roots(path):
    vals = {}
    with open(path) as f:
        for line in f:
            p = line.split()
            vals[p[0]] = [float(v) for v in p[1:]]
    x, w0, woo = vals["x"], vals["w0sq"], vals["woosq"]
    poly = np.zeros(1)
    for i in range(len(x)):
        term = np.array([x[i]])
        for j in range(len(x)):
            if j != i:
                term = np.polymul(term, [1.0, w0[j]])
        poly = np.polyadd(poly, term)
    got = np.sort(np.roots(poly).real) if len(poly) > 1 else np.array([])
    want = np.sort(-np.array(woo))
    if len(got) != len(want):
        print("count %d %d" % (len(got), len(want)))
        return 1
    worst = max([abs(g - w) / abs(w) for g, w in zip(got, want)] + [0.0])
    # The leading coefficient is the sum of the x, which the first row makes 1.
    print("%.3e %.17g" % (worst, poly[0]))
    return 0


def spice(inp, out, nlines):
    with open(inp) as f:
        branches = [[float(v) for v in line.split()] for line in f if line.strip()]
    with tempfile.TemporaryDirectory() as d:
        net = ["filter network", "I1 0 1 AC 1"]
        for k, (r, l, c) in enumerate(branches, 1):
            nodes = ["1", "a%d" % k, "b%d" % k, "0"]
            net.append("R%d %s %s %r" % (k, nodes[0], nodes[1], r))
            if c:
                net.append("L%d %s %s %r" % (k, nodes[1], nodes[2], l * 1e-3))
                net.append("C%d %s %s %r" % (k, nodes[2], nodes[3], c * 1e-6))
            else:
                net.append("L%d %s %s %r" % (k, nodes[1], nodes[3], l * 1e-3))
        last = 1e-5 + 10.0 * (nlines - 1)
        data = os.path.join(d, "z.txt")
        net += [".control", "ac lin %d 1e-5 %r" % (nlines, last),
                "wrdata %s real(v(1)) imag(v(1))" % data, "quit", ".endc", ".end"]
        cir = os.path.join(d, "net.cir")
        with open(cir, "w") as f:
            f.write("\n".join(net) + "\n")
        subprocess.run(["ngspice", "-b", cir], check=True, capture_output=True)
        with open(data) as f, open(out, "w") as o:
            for line in f:
                p = [float(v) for v in line.split()]
                z = complex(p[1], p[3])
                o.write("%r %r %r %r %r\n" % (p[0], abs(z), np.degrees(np.angle(z)), z.real, z.imag))


def main(argv):
    if len(argv) == 3 and argv[1] == "gauss":
        gauss(argv[2])
        return 0
    if len(argv) == 3 and argv[1] == "roots":
        return roots(argv[2])
    if len(argv) == 5 and argv[1] == "spice":
        spice(argv[2], argv[3], int(argv[4]))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
