#!/usr/bin/python3
"""Power flow of a small network by Newton-Raphson in polar coordinates.

The network's buses are joined by series R-L lines; one bus is the slack (a
source of given peak voltage and angle); every other bus is either a load or
generation of given P and Q (PQ), a bus of given voltage magnitude and P
(PV), or a bus of given voltage angle and Q (TQ), or a plain junction (PQ
with P = Q = 0). Powers are per phase of peak phasors, S = V conj(I) / 2,
injected into the network (a load is negative). The bus admittance matrix is
formed from the lines and the power equations
    S_k = V_k conj(sum_j Y_kj V_j) / 2
are solved for the unknown magnitudes and angles by Newton's method with
the Jacobian of the equations in polar form, from a flat start (every
magnitude the slack's, every angle the slack's), to a mismatch of 1e-9 of
the largest power given.

Input (the file named, else standard input), case after case:
    case ID
    freq F
    slack NODE VPEAK DEG
    line A B OHM HENRY
    pq NODE P Q
    pv NODE VPEAK P
    tq NODE DEG Q
    flow A B                   report the power into line A-B at A
    end
Output per case: "case ID", then "v NODE RE IM" for every bus and
"flow A B P Q" for every flow asked for; or "nosolution WHY" when Newton's
method finds none (a load beyond what the network can carry).
"""
import math
import sys

import numpy as np


def solve(case):
    buses = [case["slack"][0]]
    for kind in ("pq", "pv", "tq"):
        for b in case[kind]:
            if b[0] not in buses:
                buses.append(b[0])
    for a, b, _, _ in case["lines"]:
        for n in (a, b):
            if n not in buses:
                buses.append(n)
                case["pq"].append((n, 0.0, 0.0))
    idx = {n: i for i, n in enumerate(buses)}
    nb = len(buses)
    w = 2 * math.pi * case["freq"]
    y = np.zeros((nb, nb), dtype=complex)
    for a, b, r, l in case["lines"]:
        g = 1 / complex(r, w * l)
        i, j = idx[a], idx[b]
        y[i, i] += g
        y[j, j] += g
        y[i, j] -= g
        y[j, i] -= g
    slack, vs, degs = case["slack"]
    mag = np.full(nb, vs)
    ang = np.full(nb, math.radians(degs))
    unknowns = []  # (bus index, "m" or "a")
    equations = []  # (bus index, "p" or "q", value)
    for n, p, q in case["pq"]:
        unknowns += [(idx[n], "a"), (idx[n], "m")]
        equations += [(idx[n], "p", p), (idx[n], "q", q)]
    for n, v, p in case["pv"]:
        mag[idx[n]] = v
        unknowns.append((idx[n], "a"))
        equations.append((idx[n], "p", p))
    for n, d, q in case["tq"]:
        ang[idx[n]] = math.radians(d)
        unknowns.append((idx[n], "m"))
        equations.append((idx[n], "q", q))

    def power(m, a):
        v = m * np.exp(1j * a)
        return v * np.conj(y @ v) / 2

    def mismatch(m, a):
        s = power(m, a)
        return np.array([(s[k].real if what == "p" else s[k].imag) - value for k, what, value in equations])

    def jacobian(m, a):
        # dS_k/d(angle_j) and dS_k/d(magnitude_j) in closed form.
        v = m * np.exp(1j * a)
        cur = y @ v
        cols = []
        for j, what in unknowns:
            dv = np.zeros(nb, dtype=complex)
            dv[j] = 1j * v[j] if what == "a" else np.exp(1j * a[j])
            ds = (dv * np.conj(cur) + v * np.conj(y @ dv)) / 2
            cols.append([ds[k].real if e == "p" else ds[k].imag for k, e, _ in equations])
        return np.array(cols).T

    scale = max([abs(e[2]) for e in equations] + [1.0])
    for _ in range(50):
        f = mismatch(mag, ang)
        if np.max(np.abs(f), initial=0) < 1e-9 * scale:
            break
        try:
            dx = np.linalg.solve(jacobian(mag, ang), -f)
        except np.linalg.LinAlgError:
            return None
        for (j, what), d in zip(unknowns, dx):
            if what == "a":
                ang[j] += d
            else:
                mag[j] += d
        if not np.all(np.isfinite(mag)) or np.max(mag) > 100 * vs:
            return None
    else:
        return None
    if np.min(mag[1:], initial=vs) <= 0:
        return None
    v = mag * np.exp(1j * ang)
    out = ["v %s %.17g %.17g" % (n, v[idx[n]].real, v[idx[n]].imag) for n in buses]
    for a, b in case["flows"]:
        r, l = [(ln[2], ln[3]) for ln in case["lines"] if {ln[0], ln[1]} == {a, b}][0]
        cur = (v[idx[a]] - v[idx[b]]) / complex(r, w * l)
        s = v[idx[a]] * np.conj(cur) / 2
        out.append("flow %s %s %.17g %.17g" % (a, b, s.real, s.imag))
    return out


def main():
    source = open(sys.argv[1]) if len(sys.argv) > 1 else sys.stdin
    out = []
    case = None
    for raw in source:
        t = raw.split()
        if not t:
            continue
        if t[0] == "case":
            case = {"id": t[1], "freq": 50.0, "lines": [], "pq": [], "pv": [], "tq": [], "flows": []}
        elif t[0] == "freq":
            case["freq"] = float(t[1])
        elif t[0] == "slack":
            case["slack"] = (t[1], float(t[2]), float(t[3]))
        elif t[0] == "line":
            case["lines"].append((t[1], t[2], float(t[3]), float(t[4])))
        elif t[0] in ("pq", "pv", "tq"):
            case[t[0]].append((t[1], float(t[2]), float(t[3])))
        elif t[0] == "flow":
            case["flows"].append((t[1], t[2]))
        elif t[0] == "end":
            out.append("case %s" % case["id"])
            result = solve(case)
            out += result if result is not None else ["nosolution Newton's method finds no power flow"]
    print("\n".join(out))


if __name__ == "__main__":
    main()
