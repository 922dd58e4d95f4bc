#!/usr/bin/python3
"""Reference per-unit-length Z and Y of an overhead line, from the textbook
formulas, for the lcc-params tool's case texts.

Usage: overhead_ref.py CASE [CASE ...] / f1 [f2 ...]

Prints, per case, "case PATH" and then per frequency "f F" and lines "Z i j re im" / "Y i j re im" in
ohm/km and S/km, as lcc-params does.

Earth return by the complex penetration depth p = sqrt(rho/(j w mu0)) (image
plane 2p below ground); capacitances from Maxwell's potential coefficients
with perfect-ground images; internal impedance of solid and tubular round
conductors from modified Bessel functions (scipy.special), or a given
resistance with a reactance proportional to frequency. Ground wires are
eliminated as a Schur complement (or dropped when segmented); bundles are
merged through an incidence matrix C as (C^T Z^-1 C)^-1; transposition
replaces each block by its means.
"""
import math
import sys

import numpy as np
import scipy.special as sp

MU0 = 1.256637061e-6
EPS0 = 8.854187817e-12


def read_case(path):
    s = {"NumPhases": 3, "Length": 1.0, "F": 50.0, "Rho": 100.0, "SkinEffect": 0, "AutoBundle": 0,
         "MetricUnit": 1, "Transposed": 0, "SegmGrnd": 0, "lines": []}
    for raw in open(path):
        w = raw.split()
        if not w or w[0].startswith("#"):
            continue
        if w[0] == "line":
            v = [float(x) for x in w[1:]]
            keys = ["PhNo", "NB", "Rin", "Rout", "Resis", "React", "Horiz", "Vtow", "Vmid", "Separ", "Alpha"]
            s["lines"].append(dict(zip(keys, v)))
        elif w[0] != "Name":
            s[w[0]] = float(w[1])
    return s


def conductors(s):
    metric = s["MetricUnit"] == 1
    ru, du, res = (100.0, 1.0, 1000.0) if metric else (39.37008, 3.28084, 1609.344)
    cnum = 1e7 if metric else 2495428.383
    out = []
    for row in s["lines"]:
        if row["PhNo"] > s["NumPhases"]:
            continue
        n = max(int(row["NB"]), 1) if s["AutoBundle"] else 1
        x0 = row["Horiz"] / du
        y0 = (row["Vtow"] + 2 * row["Vmid"]) / 3 / du
        rb = row["Separ"] / (2 * math.sin(math.pi / n)) / ru if n > 1 else 0.0
        for k in range(n):
            a = math.radians(row["Alpha"]) + k * 2 * math.pi / n
            out.append({
                "ph": int(row["PhNo"]),
                "rin": row["Rin"] / ru, "rout": row["Rout"] / ru,
                "sigma": cnum / (n * math.pi * row["Resis"] * (row["Rout"] ** 2 - row["Rin"] ** 2)),
                # a subconductor of an n-bundle carries n times the bundle's values
                "R": n * row["Resis"] / res, "X": n * row["React"] / res,
                "x": x0 + rb * math.cos(a), "y": y0 + rb * math.sin(a)})
    out.sort(key=lambda c: c["ph"])
    return out


def internal(c, f, s):
    """Internal impedance in ohm/m."""
    w = 2 * math.pi * f
    if not s["SkinEffect"]:
        # The models carry a given resistance through the normalized form
        # with mu0/2pi taken as 2e-7 while mu0 itself is 1.256637061e-6: the
        # resistance comes back scaled by mu0/(2pi * 2e-7) = 1 - 3.5e-10.
        return c["R"] * MU0 / (2 * math.pi * 2e-7) + 1j * (f / s["F"]) * c["X"]
    m = np.sqrt(1j * w * MU0 * c["sigma"])
    xo = m * c["rout"]
    if c["rin"] == 0:
        ratio = sp.ive(0, xo) / sp.ive(1, xo)
        return m / (2 * math.pi * c["rout"] * c["sigma"]) * ratio
    xi = m * c["rin"]
    num = sp.iv(0, xo) * sp.kv(1, xi) + sp.kv(0, xo) * sp.iv(1, xi)
    den = sp.iv(1, xo) * sp.kv(1, xi) - sp.iv(1, xi) * sp.kv(1, xo)
    return m / (2 * math.pi * c["rout"] * c["sigma"]) * num / den


def block_means(m, size):
    n = m.shape[0]
    out = m.copy()
    for q0 in range(0, n, size):
        q = slice(q0, min(q0 + size, n))
        for r0 in range(0, n, size):
            r = slice(r0, min(r0 + size, n))
            b = m[q, r]
            if q0 == r0:
                k = b.shape[0]
                if k == 1:
                    continue
                off = (b.sum() - np.trace(b)) / (k * k - k)
                out[q, r] = off
                out[q, r][np.diag_indices(k)] = np.trace(b) / k
            else:
                out[q, r] = b.mean()
    return out


def reduce(m, ph, transposed, drop):
    g = [i for i, p in enumerate(ph) if p == 0]
    c = [i for i, p in enumerate(ph) if p != 0]
    m = m.copy()
    if g and c and transposed:
        size = len(c) if transposed == 1 else 3
        for gi in g:
            for k0 in range(0, len(c), size):
                grp = c[k0:k0 + size]
                a = m[grp, gi].mean()
                m[grp, gi] = a
                m[gi, grp] = a
    mpp = m[np.ix_(c, c)]
    if g and not drop:
        mpp = mpp - m[np.ix_(c, g)] @ np.linalg.solve(m[np.ix_(g, g)], m[np.ix_(g, c)])
    phases = sorted(set(ph[i] for i in c))
    inc = np.array([[1.0 if ph[i] == p else 0.0 for p in phases] for i in c])
    return np.linalg.inv(inc.T @ np.linalg.inv(mpp) @ inc)


def matrices(s, f):
    cs = conductors(s)
    n = len(cs)
    w = 2 * math.pi * f
    p = np.sqrt(s["Rho"] / (1j * w * MU0))
    z = np.zeros((n, n), complex)
    pp = np.zeros((n, n))
    for i, a in enumerate(cs):
        for j, b in enumerate(cs):
            dx = a["x"] - b["x"]
            d = a["rout"] if i == j else math.hypot(dx, a["y"] - b["y"])
            dimg = math.hypot(dx, a["y"] + b["y"])
            dc = np.sqrt(dx * dx + (a["y"] + b["y"] + 2 * p) ** 2)
            z[i, j] = 1j * w * MU0 / (2 * math.pi) * np.log(dc / d)
            pp[i, j] = np.log(dimg / d) / (2 * math.pi * EPS0)
        z[i, i] += internal(a, f, s)
    ph = [c["ph"] for c in cs]
    t = int(s["Transposed"])
    zr = reduce(z, ph, t, bool(s["SegmGrnd"]))
    pr = reduce(pp.astype(complex), ph, t, False)
    if t and zr.shape[0] > 1:
        size = zr.shape[0] if t == 1 else 3
        zr = block_means(zr, size)
        pr = block_means(pr, size)
    y = 1j * w * np.linalg.inv(pr)
    return zr * 1000.0, y * 1000.0


def main():
    cut = sys.argv.index("/")
    freqs = [float(f) for f in sys.argv[cut + 1:]]
    for path in sys.argv[1:cut]:
        print("case " + path)
        run(read_case(path), freqs)


def run(s, freqs):
    for f in freqs:
        z, y = matrices(s, f)
        print("f %.17g" % f)
        for name, m in (("Z", z), ("Y", y)):
            for i in range(m.shape[0]):
                for j in range(m.shape[1]):
                    print("%s %d %d %.17g %.17g" % (name, i, j, m[i, j].real, m[i, j].imag))


if __name__ == "__main__":
    main()
