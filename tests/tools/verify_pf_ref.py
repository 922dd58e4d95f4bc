#!/usr/bin/python3
"""Power-frequency check of a nominal PI line model by numpy: the values the
verification window shows, from the model's own matrices.

    verify_pf_ref.py INPUT.json

INPUT holds "circuits" (circuit of each phase, 0 for none) and the model:
for a nominal PI "z" and "y" (per km, n x n lists of [re, im]) and "km"
(length); for a constant-parameter model "modes" (per mode: total series
resistance, surge impedance, travel time in s), "ti" (the current
transformation, n x n [re, im]), "km" and "freq": each mode an exact line
(Zc coth and Zc sinh of its propagation), Y = Ti Ym Ti^T. Prints JSON with R0, X0,
Rp, Xp, Q0, Qp (lists indexed by circuit from 1) and R00, X00 (dicts "i-j").
The end conditions are those of the check: per circuit a zero-sequence
voltage source of 1 on its tied sending ends, positive-sequence sources of
1 at 0, -360/n, ... degrees per phase, far ends open or grounded, phases of
no circuit grounded at the far end (and through 0.001 ohm at the sending end
in the positive-sequence tests), and per circuit pair a current of n_i A into
circuit i's tied sending ends with circuit p's tied ends measured.
"""
import json
import sys

import numpy as np


def pi_admittance(z, y, km):
    Z = z * km
    Y = y * km
    S = np.linalg.inv(Z)
    return np.block([[S + Y / 2, -S], [-S, S + Y / 2]])


def bergeron_admittance(modes, ti, km, freq):
    w = 2 * np.pi * freq
    ys, ym = [], []
    for r_total, zc, tau in modes:
        v = km / tau
        z = r_total / km + 1j * w * zc / v
        y = 1j * w / (zc * v)
        g = np.sqrt(z * y)
        zm = np.sqrt(z / y)
        ys.append(1 / (zm * np.tanh(g * km)))
        ym.append(-1 / (zm * np.sinh(g * km)))
    S = ti @ np.diag(ys) @ ti.T
    U = ti @ np.diag(ym) @ ti.T
    return np.block([[S, U], [U, S]])


def solve(Yn, terms, shunts):
    """terms: label per terminal: ("G",), ("F", k), ("V", k, v), ("J", k, i).
    Returns node voltages per key and the current injected at each V key."""
    keys = []
    for t in terms:
        if t[0] != "G" and t[1] not in keys:
            keys.append(t[1])
    idx = {k: i for i, k in enumerate(keys)}
    m = len(terms)
    # Terminal -> key incidence.
    P = np.zeros((m, len(keys)))
    for a, t in enumerate(terms):
        if t[0] != "G":
            P[a, idx[t[1]]] = 1
    A = P.T @ Yn @ P
    for k in shunts:
        if k in idx:
            A[idx[k], idx[k]] += 1 / 0.001
    b = np.zeros(len(keys), dtype=complex)
    fixed = {}
    for t in terms:
        if t[0] == "V":
            fixed[t[1]] = t[2]
        if t[0] == "J":
            b[idx[t[1]]] = t[2]
    free = [k for k in keys if k not in fixed]
    fi = [idx[k] for k in free]
    vi = [idx[k] for k in fixed]
    vfix = np.array([fixed[k] for k in fixed], dtype=complex)
    V = np.zeros(len(keys), dtype=complex)
    if vi:
        V[vi] = vfix
    if fi:
        rhs = b[fi] - (A[np.ix_(fi, vi)] @ vfix if vi else 0)
        V[fi] = np.linalg.solve(A[np.ix_(fi, fi)], rhs)
    I = A @ V - b
    return {k: V[idx[k]] for k in keys}, {k: I[idx[k]] for k in fixed}


def main():
    with open(sys.argv[1]) as f:
        d = json.load(f)
    circ = d["circuits"]
    n = len(circ)
    M = max(circ)
    if "modes" in d:
        ti = np.array([[complex(*e) for e in row] for row in d["ti"]])
        Yn = bergeron_admittance(d["modes"], ti, d["km"], d["freq"])
    else:
        z = np.array([[complex(*e) for e in row] for row in d["z"]])
        y = np.array([[complex(*e) for e in row] for row in d["y"]])
        Yn = pi_admittance(z, y, d["km"])
    size = [circ.count(c) for c in range(M + 1)]
    out = {k: [0.0] * (M + 1) for k in ("R0", "X0", "Rp", "Xp", "Q0", "Qp")}
    out["R00"], out["X00"] = {}, {}
    for c in range(1, M + 1):
        for s in "OS":
            far = [("F", "o%d" % j) if (s == "O" and circ[j] != 0) else ("G",) for j in range(n)]
            # Zero sequence.
            terms = [("V", "src", 1.0) if circ[j] == c else ("F", "i%d" % j) for j in range(n)] + far
            _, inj = solve(Yn, terms, [])
            i = inj["src"]
            if s == "O":
                out["Q0"][c] = -(0.5 * np.conj(i)).imag
            else:
                out["R0"][c] = size[c] * i.real / abs(i) ** 2
                out["X0"][c] = -size[c] * i.imag / abs(i) ** 2
            # Positive sequence.
            m, terms, shunts, vs = 0, [], [], {}
            for j in range(n):
                key = "p%d" % j
                if circ[j] == c:
                    v = np.exp(-2j * np.pi / size[c] * m)
                    m += 1
                    terms.append(("V", key, v))
                    vs[key] = v
                else:
                    terms.append(("F", key))
                    if circ[j] == 0:
                        shunts.append(key)
            _, inj = solve(Yn, terms + far, shunts)
            if s == "O":
                out["Qp"][c] = -sum((0.5 * vs[k] * np.conj(inj[k])).imag for k in vs)
            else:
                yav = sum(inj[k] / vs[k] for k in vs) / size[c]
                g, b = yav.real, yav.imag
                out["Rp"][c] = g / (g * g + b * b)
                out["Xp"][c] = -b / (g * g + b * b)
    for a in range(1, M):
        for p in range(a + 1, M + 1):
            terms, far = [], []
            for j in range(n):
                cj = circ[j]
                if cj == a:
                    terms.append(("J", "ma", size[a]))
                elif cj == p:
                    terms.append(("F", "mp"))
                elif cj != 0:
                    terms.append(("F", "i%d" % j))
                else:
                    terms.append(("G",))
                far.append(("G",) if cj in (0, a, p) else ("F", "o%d" % j))
            # Current injections add once per key.
            seen, fixed_terms = set(), []
            for t in terms:
                if t[0] == "J" and t[1] in seen:
                    fixed_terms.append(("F", t[1]))
                else:
                    fixed_terms.append(t)
                    if t[0] == "J":
                        seen.add(t[1])
            V, _ = solve(Yn, fixed_terms + far, [])
            out["R00"]["%d-%d" % (a, p)] = V["mp"].real
            out["X00"]["%d-%d" % (a, p)] = V["mp"].imag
    print(json.dumps(out))


if __name__ == "__main__":
    main()
