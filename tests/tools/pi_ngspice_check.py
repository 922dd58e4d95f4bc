#!/usr/bin/python3
"""Turns the PI cards of lcc-model into a circuit simulator netlist, runs
ngspice's .ac at the calculation frequency and compares the six-port
admittance matrix with the nominal PI that numpy forms from Z·l and Y·l/2
(Debian python3-numpy and ngspice).

    pi_ngspice_check.py FIELDS TEXT WORKDIR

FIELDS is `lcc-model CASE pi --fields`, TEXT `lcc-model CASE pi`. The series
branch of phase i is R_ii and L_ii with, for every other phase j, a current-
controlled source R_ij·I_j (the mutual resistance) and a coupling K_ij; the
capacitance matrix splits half to each end (to ground the row sums, between
phases −C_ij); shunt resistor cards become resistors. Prints the largest
relative difference and "ok" when it is within 1e-6 (exit 1 otherwise)."""
import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import line_model_ref  # noqa: E402
import punch_read  # noqa: E402


def read_cards(lines):
    n = 0
    for l in lines[3:]:
        if l[:2] != "  " and l[:2].isdigit():
            n = int(l[:2])
    count = n * (n + 1) // 2
    R, L, C = (np.zeros((n, n)) for _ in range(3))
    k = 0
    for i in range(n):
        for j in range(i + 1):
            card = lines[3 + k]
            k += 1
            for m, lo in ((R, 26), (L, 42), (C, 58)):
                m[i, j] = m[j, i] = punch_read.num(card[lo:lo + 16])
    shunt = []
    for card in lines[3 + count:-2]:
        names = card[2:26].split()
        a = names[0]
        b = "0" if len(a) == 6 else a[6:]
        shunt.append((a[:6], b, punch_read.num(card[26:42])))
    return n, R, L * 1e-3, C * 1e-6, shunt


def netlist(n, R, L, C, shunt, f0, drive):
    out = ["* nominal PI of the cards"]
    for i in range(n):
        a, b = "IN_%03d" % (i + 1), "OUT%03d" % (i + 1)
        out.append("Vm%d %s s%d_0 0" % (i, a, i))  # branch current probe
        out.append("R%d s%d_0 s%d_1 %.17g" % (i, i, i, R[i, i]))
        prev = "s%d_1" % i
        for j in range(n):
            if j != i and R[i, j] != 0:
                out.append("H%d_%d %s s%d_h%d Vm%d %.17g" % (i, j, prev, i, j, j, R[i, j]))
                prev = "s%d_h%d" % (i, j)
        out.append("L%d %s %s %.17g" % (i, prev, b, L[i, i]))
    for i in range(n):
        for j in range(i + 1, n):
            out.append("K%d_%d L%d L%d %.17g" % (i, j, i, j, L[i, j] / np.sqrt(L[i, i] * L[j, j])))
    for end in ("IN_", "OUT"):
        for i in range(n):
            a = "%s%03d" % (end, i + 1)
            out.append("Cg%s%d %s 0 %.17g" % (end, i, a, C[i].sum() / 2))
            for j in range(i + 1, n):
                out.append("Cm%s%d_%d %s %s%03d %.17g" % (end, i, j, a, end, j + 1, -C[i, j] / 2))
    for k, (a, b, r) in enumerate(shunt):
        out.append("Rs%d %s %s %.17g" % (k, a, b, r))
    ports = ["IN_%03d" % (i + 1) for i in range(n)] + ["OUT%03d" % (i + 1) for i in range(n)]
    for k, p in enumerate(ports):
        out.append("Vp%d %s 0 DC 0 AC %d" % (k, p, 1 if k == drive else 0))
    out += [".control", "set numdgt=15", "ac lin 1 %.17g %.17g" % (f0, f0)]
    out += ["print " + " ".join("real(i(vp%d)) imag(i(vp%d))" % (k, k) for k in range(len(ports)))]
    out += [".endc", ".end", ""]
    return "\n".join(out)


def run(workdir, text):
    path = os.path.join(workdir, "pi.cir")
    with open(path, "w") as f:
        f.write(text)
    r = subprocess.run(["ngspice", "-b", path], capture_output=True, text=True, timeout=60)
    values = {}
    for line in r.stdout.splitlines():
        w = line.split()
        if len(w) == 3 and w[1] == "=" and w[0].startswith(("real(i(vp", "imag(i(vp")):
            values[w[0]] = float(w[2])
    ports = len(values) // 2
    if ports == 0:
        raise SystemExit("ngspice gave no values:\n" + r.stdout[-2000:] + r.stderr[-2000:])
    return np.array([complex(values["real(i(vp%d))" % k], values["imag(i(vp%d))" % k]) for k in range(ports)])


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    d = line_model_ref.read_fields(sys.argv[1])
    lines = punch_read.text_lines(sys.argv[2])
    n, R, L, C, shunt = read_cards(lines)
    f0 = d["f0"]
    Z = line_model_ref.matrix(d["Z"]) * d["length"] / 1000
    Yh = line_model_ref.matrix(d["Y"]) * d["length"] / 1000 / 2
    Ys = np.linalg.inv(Z)
    want = np.block([[Ys + Yh, -Ys], [-Ys, Ys + Yh]])
    got = np.zeros((2 * n, 2 * n), dtype=complex)
    for k in range(2 * n):
        # a source's current flows into its + node from outside: the port
        # current into the network is minus it
        got[:, k] = -run(sys.argv[3], netlist(n, R, L, C, shunt, f0, k))[:2 * n]
    rel = np.max(np.abs(got - want)) / np.max(np.abs(want))
    print("largest relative difference %.3e" % rel)
    if not rel <= 1e-6:
        print(got)
        print(want)
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
