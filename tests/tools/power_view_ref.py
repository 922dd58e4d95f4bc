#!/usr/bin/python3
"""The sinusoidal steady state of a one-line view (three-phase lines and bus
bars fed by a balanced source), computed from the values as the user typed
and read them: each item's text with the unit its dialog shows. Nothing here
reads a card; the deck of the same circuit is compared against this.

usage: power_view_ref.py CASE.json

CASE.json:
  {"freq": 50,
   "sources": [{"node": "SRC", "amp": PEAK_V, "pha": DEGREES}],
   "lines": [{"left": NAME, "right": NAME, "left_label": bool,
              "right_label": bool,
              "items": {ITEM: [TEXT, UNIT], ...}}],     # LINE3 items by name
   "buses": [{"node": NAME, "items": {ITEM: [TEXT, UNIT], ...}}],  # BUS3
   "probes": [NAME, ...]}

prints "phasor NAMEx RE IM" (peak, x the phase letter A, B, C) per probe, or
"refused REASON" when a value describes no network (or a unit is one this
reading does not know).

The physics, phase by phase:
  - a transposed line of positive- and zero-sequence R', L', C' per km:
    in sequence components three uncoupled lines (zero, positive, negative =
    positive); lumped as one nominal pi (series Z' l, Y' l / 2 at each end),
    distributed as the exact long line (Zc, gamma l); back to phases through
    the symmetrical-component matrix;
  - a breaker is closed in the steady state when it closed before t = 0 and
    opens after it; an end that shows its labels has a measuring switch
    (closed);
  - a current transformer is an ideal transformer of turns ratio N
    (secondary : primary) in series with the phase; its secondary carries
    the burden in parallel with the magnetising inductance Lm (below
    saturation), so the phase sees that impedance divided by N^2;
  - a shunt fault on at t = 0 (onset < 0 < clearing) joins the faulted
    phases through Rf each to a star point, grounded for the faults to
    ground; at its position along the line (at an end: on the line side of
    the end's breaker and CT); a fault of any type splits the line in two
    sections there, which a lumped line shows;
  - a bus bar's load is three phase-to-phase legs, each taking a third of
    P + jQ at the voltage V between phases: Z = V^2 / conj(S / 3); with a
    ratio the bus feeds an ideal transformer of that ratio to its inner load
    node, held by 1e9 ohm; its arrester is open below its knee.
"""
import cmath
import json
import math
import sys

import numpy as np

# The scale of each unit a dialog shows, to SI (lengths to km, so that the
# per-km values stay per km).
UNITS = {
    "Ohm/km": 1.0, "mH/km": 1e-3, "H/km": 1.0, "\u00b5F/km": 1e-6, "uF/km": 1e-6, "nF/km": 1e-9,
    "km": 1.0, "m": 1e-3,
    "V": 1.0, "kV": 1e3,
    "W": 1.0, "kW": 1e3, "MW": 1e6,
    "var": 1.0, "kvar": 1e3, "Mvar": 1e6, "MVar": 1e6,
    "Ohm": 1.0, "H": 1.0, "mH": 1e-3, "Wb": 1.0, "A": 1.0, "s": 1.0, "%": 1.0, "-": 1.0, "": 1.0,
    "SOURCE": 1.0,
}


class Refused(Exception):
    pass


def value(items, name):
    text, unit = items[name]
    if unit not in UNITS:
        raise Refused("the unit %r of %s is not known here" % (unit, name))
    try:
        v = float(text)
    except ValueError:
        raise Refused("the text %r of %s is no number" % (text, name))
    if not math.isfinite(v):
        raise Refused("the text %r of %s is no number" % (text, name))
    return v * UNITS[unit]


A = cmath.rect(1.0, 2 * math.pi / 3)
# Phases from sequence components (zero, positive, negative).
S = np.array([[1, 1, 1], [1, A * A, A], [1, A, A * A]], dtype=complex)
S_INV = np.linalg.inv(S)


def phase_matrix(zero, positive):
    return S @ np.diag([zero, positive, positive]) @ S_INV


class Net:
    """Nodal admittances; closed switches and measuring switches merge
    their two nodes; source nodes are held at their voltages."""

    def __init__(self):
        self.parent = {}
        self.y = []
        self.fixed = {}

    def find(self, n):
        self.parent.setdefault(n, n)
        while self.parent[n] != n:
            self.parent[n] = self.parent[self.parent[n]]
            n = self.parent[n]
        return n

    def join(self, a, b):
        ra, rb = self.find(a), self.find(b)
        if ra != rb:
            self.parent[ra] = rb

    def branch(self, a, b, ymat):
        """Coupled admittance between the three phases of nodes a and b
        (b None: to ground)."""
        self.y.append((a, b, ymat))

    def two_port(self, a, b, y11, y12):
        self.y.append(("2port", a, b, y11, y12))

    def solve(self, probes):
        names = set()
        for e in self.y:
            for n in (e[1:3] if e[0] == "2port" else e[0:2]):
                if n is not None:
                    names.add(self.find(n))
        for n in self.fixed:
            names.add(self.find(n))
        fixed = {}
        for n, v in self.fixed.items():
            fixed[self.find(n)] = v
        free = sorted(n for n in names if n not in fixed)
        index = {}
        for i, n in enumerate(free):
            for p in range(3):
                index[(n, p)] = 3 * i + p
        size = 3 * len(free)
        ymat = np.zeros((size, size), dtype=complex)
        rhs = np.zeros(size, dtype=complex)

        def stamp(n1, n2, m):
            # m: 3x3 block between the phases of n1 and n2.
            for p in range(3):
                for q in range(3):
                    v = m[p, q]
                    if v == 0:
                        continue
                    r = index.get((n1, p))
                    if r is None:
                        continue
                    if n2 in fixed:
                        rhs[r] -= v * fixed[n2][q]
                    else:
                        ymat[r, index[(n2, q)]] += v

        for e in self.y:
            if e[0] == "2port":
                _, a, b, y11, y12 = e
                a, b = self.find(a), self.find(b)
                stamp(a, a, y11)
                stamp(b, b, y11)
                stamp(a, b, y12)
                stamp(b, a, y12)
            else:
                a, b, m = e
                a = self.find(a)
                if b is None:
                    stamp(a, a, m)
                    continue
                b = self.find(b)
                stamp(a, a, m)
                stamp(b, b, m)
                stamp(a, b, -m)
                stamp(b, a, -m)
        v = np.linalg.solve(ymat, rhs) if size else np.zeros(0)
        out = {}
        for name in probes:
            n = self.find(name)
            for p in range(3):
                out[name + "ABC"[p]] = fixed[n][p] if n in fixed else v[index[(n, p)]]
        return out


def add_line(net, line, w, k):
    it = line["items"]
    left, right = line["left"], line["right"]
    length = value(it, "Length")
    z1 = value(it, "R1") + 1j * w * value(it, "L1_XOPT")
    z0 = value(it, "R0") + 1j * w * value(it, "L0_XOPT")
    y1 = 1j * w * value(it, "C1_COPT")
    y0 = 1j * w * value(it, "C0_COPT")
    if length <= 0:
        raise Refused("a line of length %g is none" % length)
    if abs(z1) == 0 or abs(z0) == 0:
        raise Refused("a line without series impedance")
    model = int(round(value(it, "Model")))
    distributed = (model & 2) != 0

    ends = []
    for side, term, label in (("L", left, line.get("left_label")), ("R", right, line.get("right_label"))):
        inner = "%s%d:%s:in" % (term, k, side)
        if round(value(it, "NoCB_" + side)) == 0:
            tc, to = value(it, "Tcl_" + side), value(it, "Top_" + side)
            if to < tc:
                raise Refused("the breaker at end %s opens before it closes" % side)
            if tc < 0 < to:
                net.join(term, inner)
        else:
            # No breaker: the terminal itself, or the labels' measuring switch.
            net.join(term, inner)
        line_side = inner
        if round(value(it, "NoCT_" + side)) == 0:
            ratio = value(it, "Ratio_" + side)
            rb = value(it, "Rb_" + side)
            lm = value(it, "Lm_" + side)
            if ratio == 0 or lm == 0:
                raise Refused("a CT of ratio %g and Lm %g" % (ratio, lm))
            zm = 1j * w * lm
            zsec = rb * zm / (rb + zm) if rb != 0 else 0
            line_side = "%s%d:%s:ct" % (term, k, side)
            if zsec == 0:
                net.join(inner, line_side)
            else:
                net.branch(inner, line_side, np.eye(3) * (ratio * ratio / zsec))
        ends.append(line_side)

    def section(a, b, frac):
        ell = length * frac
        if distributed:
            blocks = []
            for z, y in ((z0, y0), (z1, y1)):
                if y == 0:
                    blocks.append((1 / (z * ell), -1 / (z * ell)))
                    continue
                zc = cmath.sqrt(z / y)
                g = cmath.sqrt(z * y) * ell
                blocks.append((1 / (zc * cmath.tanh(g)), -1 / (zc * cmath.sinh(g))))
            y11 = phase_matrix(blocks[0][0], blocks[1][0])
            y12 = phase_matrix(blocks[0][1], blocks[1][1])
            net.two_port(a, b, y11, y12)
        else:
            net.branch(a, b, np.linalg.inv(phase_matrix(z0 * ell, z1 * ell)))
            half = phase_matrix(y0 * ell / 2, y1 * ell / 2)
            net.branch(a, None, half)
            net.branch(b, None, half)

    fault = int(round(value(it, "Fault")))
    pos = value(it, "Pos")
    onset, clearing = value(it, "Tfon"), value(it, "Tfoff")
    if fault > 0 and clearing < onset:
        raise Refused("the fault clears before its onset")
    rf = value(it, "Rf")
    if fault > 0 and rf <= 0:
        raise Refused("a fault resistance of %g" % rf)
    # A fault of any type splits the line at its position; only a shunt
    # fault on at t = 0 joins anything there (a broken conductor is whole
    # before its onset).
    on = 1 <= fault <= 11 and onset < 0 < clearing
    if fault > 0 and 1e-6 <= pos <= 99.999999:
        at = "%s%d:fault" % (left, k)
        section(ends[0], at, pos / 100)
        section(at, ends[1], 1 - pos / 100)
    else:
        section(ends[0], ends[1], 1.0)
        at = ends[0] if pos < 50 else ends[1]
    if not on:
        return
    phases = {1: "abc", 2: "abc", 3: "ab", 4: "ac", 5: "bc", 6: "ab", 7: "ac", 8: "bc", 9: "a", 10: "b",
              11: "c"}[fault]
    grounded = fault in (1, 3, 4, 5, 9, 10, 11)
    # Each faulted phase through Rf to the star point: a star admittance
    # matrix among the phases (the star eliminated), to ground when the star
    # is grounded.
    g = np.zeros((3, 3), dtype=complex)
    faulted = ["abc".index(p) for p in phases]
    if grounded:
        for p in faulted:
            g[p, p] = 1 / rf
    else:
        n = len(faulted)
        for p in faulted:
            for q in faulted:
                g[p, q] = (1 / rf) * ((1 if p == q else 0) - 1.0 / n)
    net.branch(at, None, g)


def add_bus(net, bus):
    it = bus["items"]
    node = bus["node"]
    v = value(it, "V")
    p = value(it, "P")
    q = value(it, "Q")
    # A passive load takes energy: a negative P is a source, not a load.
    if p < 0:
        raise Refused("a load of P = %g W gives energy" % p)
    # No bus bar carries 100 GW (several of the largest power stations).
    if abs(p) > 1e11 or abs(q) > 1e11:
        raise Refused("a load of %g W + j%g var is beyond any bus bar" % (p, q))
    if p != 0 or q != 0:
        if v <= 0:
            raise Refused("a load at the voltage %g" % v)
        z = 3 * v * v / complex(p, -q)
        yl = 1 / z
        # Legs a-b, b-c, c-a.
        m = np.zeros((3, 3), dtype=complex)
        for i in range(3):
            j = (i + 1) % 3
            m[i, i] += yl
            m[j, j] += yl
            m[i, j] -= yl
            m[j, i] -= yl
        net.branch(node, None, m)
    ratio = value(it, "Ratio")
    if ratio != 0:
        net.branch(node, None, np.eye(3) / (1e9 * ratio * ratio))


def main():
    with open(sys.argv[1]) as f:
        case = json.load(f)
    w = 2 * math.pi * case["freq"]
    net = Net()
    try:
        for s in case["sources"]:
            a = s["amp"]
            ph = math.radians(s["pha"])
            net.fixed[s["node"]] = [cmath.rect(a, ph - 2 * math.pi * k / 3) for k in range(3)]
        for k, line in enumerate(case.get("lines", [])):
            add_line(net, line, w, k)
        for bus in case.get("buses", []):
            add_bus(net, bus)
        out = net.solve(case["probes"])
    except Refused as e:
        print("refused %s" % e)
        return
    for name, v in out.items():
        print("phasor %s %.17g %.17g" % (name, v.real, v.imag))


if __name__ == "__main__":
    main()
