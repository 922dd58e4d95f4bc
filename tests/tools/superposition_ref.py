#!/usr/bin/python3
"""Steady state of a linear network driven at several frequencies.

A network of linear branches and sources that have been on since long before
t = 0 is, at t = 0 and as long as no source switches, in its periodic steady
state: the sum, over the frequencies its sources have, of the phasor
solution driven by the sources of that frequency alone, every other source
standing in the network as it is at that frequency (a voltage source a
short, a current source open). Direct current is the frequency 0, where an
inductor is a short and a capacitor open. Each frequency is solved here by
modified nodal analysis in complex numbers (numpy), from the branch laws
themselves; a source that is off at t = 0 (it starts at or after 0, or
stopped before it) is an open circuit.

Input (the file named, else standard input), case after case:
    case ID
    freq F                       the power frequency (the loads' L and C)
    R A B OHM
    L A B HENRY
    C A B FARAD
    RLC A B OHM HENRY FARAD      in series; FARAD 0: no capacitor
    PI A B OHM HENRY FARAD       a nominal PI section: R and L in series,
                                 half of C at each end to ground
    LINE A B ZC TAU              a lossless line of surge impedance ZC and
                                 travel time TAU: the exact two-port
                                 I_A = (V_A cos(wTAU) - V_B) / (j ZC sin(wTAU))
                                 and likewise from B; at 0 Hz a short
    PQU A B P Q U                a load of P (W) and Q (var) at the peak
                                 voltage U: R = P k, L = Q k / w for Q > 0,
                                 C = -1 / (k Q w) for Q < 0, k = U^2/(P^2+Q^2),
                                 w = 2 pi F
    V A B AMP HZ DEG START STOP  voltage source, A positive; HZ 0: the
                                 direct value AMP (DEG unused)
    I A B AMP HZ DEG START STOP  current source, into A out of B
    node NAME                    a node to report
    end
Node 0 is ground. STOP 0 means the source never stops.
Output per case: "case ID", then one line "phasor NODE HZ RE IM" for every
reported node and every frequency (peak phasors: v(t) = sum of
RE cos(2 pi HZ t) - IM sin(2 pi HZ t)), or "nosteady WHY" when a direct
current has no steady state (it flows in a loop without resistance).
"""
import math
import sys

import numpy as np


def on_at_zero(start, stop):
    return start < 0 and (stop == 0 or stop > 0)


def solve(case, f):
    """The phasors of every node at frequency f, driven by f's sources."""
    nodes = sorted({n for e in case["elements"] for n in e[1:3] if n != "0"})
    index = {n: i for i, n in enumerate(nodes)}
    w = 2 * math.pi * f
    g = []  # (a, b, admittance)
    shorts = []  # (a, b, voltage) rows of modified nodal analysis
    inj = np.zeros(len(nodes), dtype=complex)
    base = 2 * math.pi * case["freq"]
    for e in case["elements"]:
        kind, a, b = e[0], e[1], e[2]
        p = e[3:]
        if kind == "R":
            g.append((a, b, 1 / p[0]))
        elif kind in ("L", "RLC", "PQU", "C"):
            if kind == "L":
                r, l, c = 0.0, p[0], 0.0
            elif kind == "C":
                r, l, c = 0.0, 0.0, p[0]
                if f == 0:
                    continue
                g.append((a, b, 1j * w * c))
                continue
            elif kind == "RLC":
                r, l, c = p
            else:
                pw, q, u = p
                k = u * u / (pw * pw + q * q)
                r = pw * k
                l = q * k / base if q > 0 else 0.0
                c = -1 / (k * q * base) if q < 0 else 0.0
            if c != 0:
                if f == 0:
                    continue
                z = r + 1j * w * l + 1 / (1j * w * c)
            else:
                z = r + 1j * w * l
            if z == 0:
                shorts.append((a, b, 0))
            else:
                g.append((a, b, 1 / z))
        elif kind == "PI":
            r, l, c = p
            z = r + 1j * w * l
            if z == 0:
                shorts.append((a, b, 0))
            else:
                g.append((a, b, 1 / z))
            if f > 0 and c > 0:
                g.append((a, "0", 1j * w * c / 2))
                g.append((b, "0", 1j * w * c / 2))
        elif kind == "LINE":
            zc, tau = p
            theta = w * tau
            if f == 0:
                shorts.append((a, b, 0))
                continue
            # The series admittance of the PI that equals the two-port, and
            # the end shunts that make up its self admittance.
            y12 = 1 / (1j * zc * math.sin(theta))
            yself = math.cos(theta) / (1j * zc * math.sin(theta))
            g.append((a, b, y12))
            g.append((a, "0", yself - y12))
            g.append((b, "0", yself - y12))
        elif kind in ("V", "I"):
            amp, hz, deg, start, stop = p
            if not on_at_zero(start, stop):
                continue
            drives = abs(hz) == f
            phasor = amp * np.exp(1j * math.radians(-deg if hz < 0 else deg)) if hz != 0 else complex(amp)
            if kind == "V":
                shorts.append((a, b, phasor if drives else 0))
            elif drives:
                if a != "0":
                    inj[index[a]] += phasor
                if b != "0":
                    inj[index[b]] -= phasor
    n = len(nodes)
    m = n + len(shorts)
    y = np.zeros((m, m), dtype=complex)
    rhs = np.zeros(m, dtype=complex)
    rhs[:n] = inj
    for a, b, adm in g:
        for x, s in ((a, 1), (b, -1)):
            for z, t in ((a, 1), (b, -1)):
                if x != "0" and z != "0":
                    y[index[x], index[z]] += s * t * adm
    for k, (a, b, v) in enumerate(shorts):
        row = n + k
        for x, s in ((a, 1), (b, -1)):
            if x != "0":
                y[index[x], row] += s
                y[row, index[x]] += s
        rhs[row] = v
    try:
        x = np.linalg.solve(y, rhs)
    except np.linalg.LinAlgError:
        return None
    if np.linalg.cond(y) > 1e14:
        return None
    return {name: x[index[name]] for name in nodes}


def run_case(case, out):
    freqs = set()
    for e in case["elements"]:
        if e[0] in ("V", "I") and on_at_zero(e[6], e[7]):
            freqs.add(abs(e[4]))
    out.append("case %s" % case["id"])
    for f in sorted(freqs):
        v = solve(case, f)
        if v is None:
            out.append("nosteady %s" % ("direct current" if f == 0 else "%g Hz" % f))
            return
        for name in case["report"]:
            z = v.get(name, 0j)
            out.append("phasor %s %.17g %.17g %.17g" % (name, f, z.real, z.imag))


def main():
    out = []
    case = None
    source = open(sys.argv[1]) if len(sys.argv) > 1 else sys.stdin
    for raw in source:
        t = raw.split()
        if not t:
            continue
        if t[0] == "case":
            case = {"id": t[1], "elements": [], "report": [], "freq": 50.0}
        elif t[0] == "freq":
            case["freq"] = float(t[1])
        elif t[0] == "node":
            case["report"].append(t[1])
        elif t[0] == "end":
            run_case(case, out)
            case = None
        else:
            case["elements"].append([t[0], t[1], t[2]] + [float(x) for x in t[3:]])
    print("\n".join(out))


if __name__ == "__main__":
    main()
