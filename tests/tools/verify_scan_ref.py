#!/usr/bin/python3
"""Frequency scan of a line model against the exact line, by numpy: the
short-circuit impedances the scan window shows.

    verify_scan_ref.py INPUT.json

INPUT holds "circuits" (circuit of each phase, 0 for none), "freqs", "km"
(the line's length), "tool" and "section" (the lcc-params program and a
section text for it: the exact line's Z and Y per km at every frequency)
and the model: for a nominal PI "z" and "y" (per km at "f0", n x n lists of
[re, im]; reactances scale with frequency, conductances stay), for a
constant-parameter model "punch", its text: the mode cards (R' per km,
surge impedance, velocity, length) and the transformation that follows them
(per row n real, then n imaginary numbers) are read as punched, since the
engine sees no more digits than these; a balanced line's text has no
matrix and values on its first two cards only, and "ti" gives the
transformation then.

The end conditions are those of the scan's include files: per phase a
current source into its driving node, joined to the line's sending end by
0.001 ohm (a phase of no circuit: the driving node grounded through 0.001
ohm, the sending end open), every receiving end grounded through 0.001 ohm.
The three tests drive every phase with 1 A at 0 degrees, every phase with
1 A at 0, -360/n_c, ... degrees counted per circuit (phases of no circuit
count among themselves), and the phases of circuit 1 only with 1 A at 0.
Prints JSON {"model": T, "exact": T}, T[test][frequency][k] = |V| at the
driving node of the k-th phase that belongs to a circuit.
"""
import json
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from verify_pf_ref import bergeron_admittance, pi_admittance  # noqa: E402

R = 0.001


def matrix(rows):
    return np.array([[complex(*e) for e in row] for row in rows])


def lcc_params(tool, section, freqs, n):
    out = subprocess.run([tool, section] + ["%.17g" % f for f in freqs], capture_output=True, text=True,
                         check=True).stdout
    result = []
    for line in out.splitlines():
        w = line.split()
        if w and w[0] == "f":
            result.append((np.zeros((n, n), complex), np.zeros((n, n), complex)))
        elif w and w[0] in ("Z", "Y"):
            result[-1][0 if w[0] == "Z" else 1][int(w[1]), int(w[2])] = complex(float(w[3]), float(w[4]))
    assert len(result) == len(freqs)
    return result


def punched_bergeron(text, n, ti):
    """Modes (total R, surge impedance, travel time) and the current
    transformation of a constant-parameter model's text."""
    lines = text.replace("\r\n", "\n").split("\n")
    at = 0
    cards = []
    while len(cards) < n:
        line = lines[at]
        at += 1
        lead = line[:2].strip()
        if lead.lstrip("-").isdigit() and abs(int(lead)) == len(cards) + 1:
            cards.append(line[26:].split()[:4])
    modes = []
    for k in range(n):
        r, zc, vel, length = (float(x) for x in (cards[k] if len(cards[k]) == 4 else cards[1]))
        km = abs(length)
        modes.append((r * km, zc, km / vel))
    if all(len(c) == 4 for c in cards):
        numbers = []
        while len(numbers) < 2 * n * n:
            numbers += [float(x) for x in lines[at].split()]
            at += 1
        ti = np.array([[complex(numbers[2 * n * r + c], numbers[2 * n * r + n + c]) for c in range(n)]
                       for r in range(n)])
    return modes, ti


def exact_admittance(z, y, km):
    """The 2n-port of a uniform line by the eigenvectors of Y Z (currents)."""
    lam, T = np.linalg.eig(y @ z)
    g = np.sqrt(lam)
    Ti = np.linalg.inv(T)
    # Yc = sqrt(Y Z) Z^-1.
    yc = T @ np.diag(g) @ Ti @ np.linalg.inv(z)
    coth = T @ np.diag(1 / np.tanh(g * km)) @ Ti
    csch = T @ np.diag(1 / np.sinh(g * km)) @ Ti
    A = coth @ yc
    B = -csch @ yc
    return np.block([[A, B], [B, A]])


def scan(Yn, circ):
    n = len(circ)
    size = {c: circ.count(c) for c in set(circ)}
    A = np.zeros((3 * n, 3 * n), complex)
    A[:2 * n, :2 * n] += Yn
    for j in range(n):
        gj = 2 * n + j
        A[gj, gj] += 1 / R
        if circ[j] != 0:
            A[j, j] += 1 / R
            A[j, gj] -= 1 / R
            A[gj, j] -= 1 / R
        A[n + j, n + j] += 1 / R
    tests = []
    for test in range(3):
        b = np.zeros(3 * n, complex)
        counter = {}
        for j in range(n):
            c = circ[j]
            angle = 0.0
            if test == 1:
                m = counter.get(c, 0)
                counter[c] = m + 1
                angle = -360.0 / size[c] * m
            if test == 2 and c != 1:
                continue
            b[2 * n + j] = np.exp(1j * np.radians(angle))
        V = np.linalg.solve(A, b)
        tests.append([abs(V[2 * n + j]) for j in range(n) if circ[j] != 0])
    return tests


def main():
    with open(sys.argv[1]) as f:
        d = json.load(f)
    circ = d["circuits"]
    n = len(circ)
    freqs = d["freqs"]
    exact_zy = lcc_params(d["tool"], d["section"], freqs, n)
    model, exact = [[], [], []], [[], [], []]
    for f, (ze, ye) in zip(freqs, exact_zy):
        if "punch" in d:
            modes, ti = punched_bergeron(d["punch"], n, matrix(d["ti"]))
            Ym = bergeron_admittance(modes, ti, d["km"], f)
        else:
            s = f / d["f0"]
            z, y = matrix(d["z"]), matrix(d["y"])
            Ym = pi_admittance(z.real + 1j * s * z.imag, y.real + 1j * s * y.imag, d["km"])
        for t, v in enumerate(scan(Ym, circ)):
            model[t].append(v)
        for t, v in enumerate(scan(exact_admittance(ze, ye, d["km"]), circ)):
            exact[t].append(v)
    json.dump({"model": model, "exact": exact}, sys.stdout)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
