#!/usr/bin/python3
"""The sinusoidal steady state of an engine deck, read by the columns of its
cards alone (card_read.py and the card_tables_*.py beside it) and solved as
nodal phasor equations with numpy.

usage: deck_steady.py JOBS

JOBS holds one block per case:
    case ID
    deck PATH
    freq F          the system frequency (Hz)
    xopt X          the deck's XOPT and COPT: inductances in mH (0) or ohm
    copt C          at X Hz, capacitances in uF (0) or umho at C Hz
    probe NODE...
    end
and prints per case "case ID", then "phasor NODE RE IM" (peak) per probe,
or one line "refused REASON" when the deck holds a card this reading has no
meaning for in the steady state.

What each card is to the engine in the steady state:
  - a branch card: series R, L (mH or ohm) and C (uF or umho; 0 is none);
    one naming a reference branch in columns 15-26 takes its values;
  - coupled rows "1 ".."6 " / "51".."56": the lower triangle of the R, L
    (and C, split in halves at the two ends) matrices; two value rows and
    heads after them: zero- and positive-sequence values; a head "51" with
    "MODEL [R][L]": the R and L matrices on the rows that follow;
    "51".."53" with one value each: zero-, positive- and negative-sequence
    values of a transposed branch;
  - distributed lines "-1".."-9": a mode each (ILINE 0: R', L', C' per unit
    length; 1: R', Zc, velocity; 2: R', Zc, travel time), solved exactly
    (hyperbolic functions), in phase quantities through the transformation
    matrix on the cards or, without one, the balanced one of the line;
  - "TRANSFORMER": a star of windings (R, L, voltage) on a magnetising
    branch (the current and flux of its head card: the linear part, and
    the resistance in its columns 45-50);
  - "IDEAL TRANSFORMER": two windings whose voltages stand as their ratios;
  - nonlinear branches below their knee: type 98 and 93 the inductance of
    the steady-state point on their head card (none without one), 92 (an
    arrester) open, 99 the resistance of its first point when its
    flashover voltage is negative (else open);
  - switches: closed when they close before zero (a measuring switch
    always, a valve or a control-driven switch when it says CLOSED);
  - type 14 sources starting before zero: sinusoidal voltage (K >= 0) or
    current sources to ground, a type 18 after them lifts their ground end
    to its node, or with a ratio makes the source an ideal transformer
    winding coupled to the two nodes in its columns 21-32.
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import card_read  # noqa: E402


class Refused(Exception):
    pass


def val(fields, name):
    v = fields.get(name, 0.0)
    if isinstance(v, str):
        raise Refused("parameter %s in field %s" % (v, name))
    return float(v)


class Network:
    """Nodal equations: node voltages, then one current per voltage-like
    constraint (voltage sources, closed switches, ideal windings)."""

    def __init__(self, w):
        self.w = w
        self.nodes = {}
        self.y = []  # (i, j, value)
        self.cons = []  # ([(node, coefficient)], rhs, [(node, share of current)])
        self.inj = {}

    def node(self, name):
        if name == "":
            return None
        if name not in self.nodes:
            self.nodes[name] = len(self.nodes)
        return self.nodes[name]

    def admittance(self, a, b, ymat):
        """A (coupled) admittance matrix between node lists a and b."""
        ia = [self.node(n) for n in a]
        ib = [self.node(n) for n in b]
        n = len(a)
        for p in range(n):
            for q in range(n):
                v = ymat[p, q]
                for (x, y_, s) in ((ia[p], ia[q], 1), (ib[p], ib[q], 1), (ia[p], ib[q], -1), (ib[p], ia[q], -1)):
                    if x is not None and y_ is not None:
                        self.y.append((x, y_, s * v))

    def shunt(self, a, ymat):
        ia = [self.node(n) for n in a]
        for p in range(len(a)):
            for q in range(len(a)):
                if ia[p] is not None and ia[q] is not None:
                    self.y.append((ia[p], ia[q], ymat[p, q]))

    def constraint(self, terms, rhs, currents):
        self.cons.append(([(self.node(n), c) for n, c in terms], rhs, [(self.node(n), c) for n, c in currents]))

    def inject(self, node, i):
        k = self.node(node)
        if k is not None:
            self.inj[k] = self.inj.get(k, 0) + i

    def solve(self):
        n = len(self.nodes)
        m = len(self.cons)
        a = np.zeros((n + m, n + m), dtype=complex)
        b = np.zeros(n + m, dtype=complex)
        for i, j, v in self.y:
            a[i, j] += v
        for k, i in self.inj.items():
            b[k] += i
        for r, (terms, rhs, currents) in enumerate(self.cons):
            for node, c in terms:
                if node is not None:
                    a[n + r, node] += c
            b[n + r] = rhs
            for node, c in currents:
                if node is not None:
                    a[node, n + r] += c
        x = np.linalg.solve(a, b)
        return {name: x[k] for name, k in self.nodes.items()}


class Reader:
    def __init__(self, cards, freq, xopt, copt):
        self.cards = [c for c in cards if c["group"] not in ("comment", "control", "blank")]
        self.at = 0
        self.freq = freq
        self.w = 2 * math.pi * freq
        self.henry = 1e-3 if xopt == 0 else 1 / (2 * math.pi * xopt)
        self.farad = 1e-6 if copt == 0 else 1e-6 / (2 * math.pi * copt)
        self.net = Network(self.w)
        self.branches = {}
        self.transformers = {}
        self.last_source = None

    def peek(self):
        return self.cards[self.at] if self.at < len(self.cards) else None

    def take(self):
        c = self.cards[self.at]
        self.at += 1
        return c

    def z_series(self, r, l, c):
        z = complex(r, self.w * l * self.henry)
        if c != 0:
            z += 1 / complex(0, self.w * c * self.farad)
        return z

    # ------------------------------------------------------------ branches

    def branch(self, c):
        f = c["fields"]
        n1, n2 = f["n1"], f["n2"]
        if f.get("ref1") or f.get("ref2"):
            key = (f["ref1"].upper(), f["ref2"].upper())
            if key not in self.branches:
                raise Refused("reference branch %s-%s not found" % key)
            r, l, cc = self.branches[key]
        else:
            r, l, cc = val(f, "R"), val(f, "L"), val(f, "C")
        self.branches[(n1, n2)] = (r, l, cc)
        z = self.z_series(r, l, cc)
        if z == 0:
            raise Refused("a branch of no impedance %s-%s" % (n1, n2))
        self.net.admittance([n1], [n2], np.array([[1 / z]]))

    def coupled(self, first):
        """Coupled rows from `first` (row 1) on."""
        form = first["form"]
        pi = form.startswith("pi_row") or form.startswith("pin_row")
        names = "RLC" if pi else "RL"
        rows = []  # (n1, n2, [(R, L, C) ...])
        heads = 0
        card = first
        i = 1
        while True:
            f = card["fields"]
            if card["form"].startswith("rl_head"):
                heads += 1
                rows.append((f["n1"], f["n2"], []))
            else:
                elems = []
                k = 1
                while "%s%d" % (names[0], k) in f and len(elems) < i:
                    elems.append(tuple(val(f, "%s%d" % (m, k)) for m in names))
                    k += 1
                while len(elems) < i and self.peek() and self.peek()["form"] in (
                        "pi_cont", "pi_cont_hp", "rl_cont", "rl4_cont", "rl_cont_hp"):
                    g = self.take()["fields"]
                    k = 1
                    while "%s%d" % (names[0], k) in g and len(elems) < i:
                        elems.append(tuple(val(g, "%s%d" % (m, k)) for m in names))
                        k += 1
                rows.append((f["n1"], f["n2"], elems))
            nxt = self.peek()
            i += 1
            if nxt is None or not nxt["form"]:
                break
            want = ("pi_row%d" % i, "pi_row%d_hp" % i, "pin_row%d" % i, "pin_row%d_hp" % i) if pi else (
                "rl_row%d" % i, "rl4_row%d" % i, "rl_row%d_hp" % i, "rl_head%d" % i)
            if nxt["form"] not in want:
                break
            card = self.take()
        n = len(rows)
        mats = {m: np.zeros((n, n)) for m in names}
        if heads and n >= 3 and heads == n - 2 and all(e for _, _, e in rows[:2]):
            # Zero- and positive-sequence values.
            for k, m in enumerate(names):
                x0, x1 = rows[0][2][0][k], rows[1][2][0][k]
                mats[m] = np.full((n, n), (x0 - x1) / n) + np.eye(n) * x1
        elif heads:
            raise Refused("coupled rows with heads only")
        else:
            for p, (_, _, elems) in enumerate(rows):
                if len(elems) != p + 1:
                    raise Refused("row %d of coupled branches has %d values" % (p + 1, len(elems)))
                for q, e in enumerate(elems):
                    for k, m in enumerate(names):
                        mats[m][p, q] = mats[m][q, p] = e[k]
        self.lines([r[0] for r in rows], [r[1] for r in rows], mats["R"], mats["L"] * self.henry,
                   mats["C"] * self.farad if pi else None)

    def lines(self, a, b, r, l, c):
        z = r + 1j * self.w * l
        self.net.admittance(a, b, np.linalg.inv(z))
        if c is not None:
            yc = 1j * self.w * c / 2
            self.net.shunt(a, yc)
            self.net.shunt(b, yc)

    def rl_out(self, first):
        """Zero-, positive- and negative-sequence values of a transposed
        three-phase branch, or a head naming R and L matrices."""
        cards = [first]
        while self.peek() and self.peek()["form"] in ("rl_out2", "rl_out3"):
            cards.append(self.take())
        a = [c["fields"]["n1"] for c in cards]
        b = [c["fields"]["n2"] for c in cards]
        if first["form"] == "rl3f_head1":
            mats = {"R": np.zeros((3, 3)), "L": np.zeros((3, 3))}
            for i in range(3):
                for m in "RL":
                    nxt = self.peek()
                    if nxt is None or nxt["form"] != "matrix_row":
                        raise Refused("the R and L matrices end early")
                    f = self.take()["fields"]
                    for j in range(3):
                        mats[m][i, j] = val(f, "v%d" % (j + 1))
            self.lines(a, b, mats["R"], mats["L"] * self.henry, None)
            return
        if len(cards) != 3:
            raise Refused("%d sequence cards" % len(cards))
        seq = [complex(val(c["fields"], "R1"), self.w * val(c["fields"], "L1") * self.henry) for c in cards]
        al = np.exp(2j * math.pi / 3)
        s = np.array([[1, 1, 1], [1, al * al, al], [1, al, al * al]])
        z = s @ np.diag(seq) @ np.linalg.inv(s)
        self.net.admittance(a, b, np.linalg.inv(z))

    def distributed(self, first):
        cards = [first]
        while self.peek() and self.peek()["form"] and self.peek()["form"].startswith(("zd_data", "zd_head")):
            cards.append(self.take())
        n = len(cards)
        data = [c for c in cards if c["form"].startswith("zd_data")]
        modes = []
        for c in data:
            f = c["fields"]
            r, a_, b_, ell = val(f, "R"), val(f, "A"), val(f, "B"), abs(val(f, "length"))
            form = f["ILINE"]
            if form == 0:
                lp, cp = a_ * self.henry, b_ * self.farad
            elif form == 1:
                lp, cp = a_ / b_, 1 / (a_ * b_)
            elif form == 2:
                v = ell / b_
                lp, cp = a_ / v, 1 / (a_ * v)
            else:
                raise Refused("ILINE %d" % form)
            modes.append((r, lp, cp, ell))
        rows = [c for c in self.cards[self.at:self.at + 2 * n] if c["form"] == "matrix_row"]
        if len(rows) == 2 * n:
            self.at += 2 * n
            ti = np.array([[val(rows[2 * i]["fields"], "v%d" % (j + 1)) for j in range(n)] for i in range(n)])
            ti = ti + 1j * np.array([[val(rows[2 * i + 1]["fields"], "v%d" % (j + 1)) for j in range(n)]
                                     for i in range(n)])
            per = modes
            if len(per) != n:
                raise Refused("%d modes for %d phases with a transformation matrix" % (len(per), n))
        else:
            ti, per = self.balanced(n, modes)
        ym = np.zeros((2 * n, 2 * n), dtype=complex)
        for k, (r, lp, cp, ell) in enumerate(per):
            z = r + 1j * self.w * lp
            yy = 1j * self.w * cp
            gamma = np.sqrt(z * yy)
            zc = np.sqrt(z / yy)
            gl = gamma * ell
            ys, ym_ = 1 / (zc * np.tanh(gl)), -1 / (zc * np.sinh(gl))
            ym[k, k], ym[n + k, n + k], ym[k, n + k], ym[n + k, k] = ys, ys, ym_, ym_
        # Phase currents I = Ti Im, modal voltages Vm = Ti^T V.
        t = np.zeros((2 * n, 2 * n), dtype=complex)
        t[:n, :n] = ti
        t[n:, n:] = ti
        yph = t @ ym @ t.T
        nodes = [c["fields"]["n1"] for c in cards] + [c["fields"]["n2"] for c in cards]
        self.net.shunt(nodes, yph)

    @staticmethod
    def balanced(n, modes):
        """A real orthonormal transformation of a balanced line and the mode
        of each of its columns: the ground mode first; of a double circuit
        of three phases each, the mode between the circuits from card -3."""
        if len(modes) == n and n > 1:
            g = np.ones(n) / math.sqrt(n)
            rest = np.linalg.svd(g.reshape(1, n), full_matrices=True)[2][1:]
            if any(m != modes[1] for m in modes[2:]):
                raise Refused("aerial modes that differ, with no transformation matrix")
            return np.column_stack([g] + list(rest)), modes
        if n == 6 and len(modes) == 3:
            g = np.ones(6) / math.sqrt(6)
            between = np.array([1, 1, 1, -1, -1, -1]) / math.sqrt(6)
            rest = np.linalg.svd(np.array([g, between]), full_matrices=True)[2][2:]
            ti = np.column_stack([g, between] + list(rest))
            return ti, [modes[0], modes[2]] + [modes[1]] * 4
        if len(modes) == 1:
            modes = modes * 2
        if len(modes) != 2 and n > 1:
            raise Refused("%d mode cards for %d phases" % (len(modes), n))
        if n == 1:
            return np.eye(1), modes[:1]
        g = np.ones(n) / math.sqrt(n)
        rest = np.linalg.svd(g.reshape(1, n), full_matrices=True)[2][1:]
        ti = np.column_stack([g] + list(rest))
        return ti, [modes[0]] + [modes[1]] * (n - 1)

    def transformer(self, head):
        # Columns 27-32 current and 33-38 flux of the magnetising branch in
        # the steady state, 39-44 the transformer's name, 45-50 its
        # resistance; a head naming another transformer in columns 15-20
        # takes that one's data, its winding cards give their nodes alone.
        text = head["text"].ljust(80)
        name, ref = text[38:44].strip(), text[14:20].strip()
        if ref:
            if ref not in self.transformers:
                raise Refused("transformer %s refers to %s, which stands nowhere before it" % (name, ref))
            i0, phi0, rmag, data = self.transformers[ref]
        else:
            try:
                i0, phi0, rmag = (float(text[k:k + 6]) if text[k:k + 6].strip() else 0.0 for k in (26, 32, 44))
            except ValueError:
                raise Refused("transformer head %r" % head["text"])
            data = None
            # The characteristic: the time loop's, not the steady state's.
            while self.peek() and self.peek()["form"] == "points16":
                self.take()
            if self.peek() and self.peek()["form"] == "end9999":
                self.take()
        windings = []
        while self.peek() and self.peek()["form"] == "winding":
            f = self.take()["fields"]
            windings.append([f["n1"], f["n2"], val(f, "R"), val(f, "L"), val(f, "U")])
        if not windings:
            raise Refused("a transformer without windings")
        if data is None:
            data = [w[2:] for w in windings]
        elif len(data) != len(windings):
            raise Refused("transformer %s has %d windings, %s %d" % (name, len(windings), ref, len(data)))
        for w, d in zip(windings, data):
            w[2:] = d
        self.transformers[name] = (i0, phi0, rmag, data)
        i1, f1 = i0, phi0
        # Star point: an inner node.
        star = "#STAR%d" % self.at
        n1, m1, r1, l1, u1 = windings[0]
        # The magnetising branch across the first winding's ideal part,
        # the first winding's R-L in series with it.
        self.net.node(star)
        z1 = complex(r1, self.w * l1 * self.henry)
        if z1 == 0:
            self.net.constraint([(n1, 1), (star, -1)], 0, [(n1, 1), (star, -1)])
        else:
            self.net.admittance([n1], [star], np.array([[1 / z1]]))
        ymag = 0j
        if f1 != 0 and i1 != 0:
            ymag += 1 / complex(0, self.w * f1 / i1)
        if rmag != 0:
            ymag += 1 / rmag
        if ymag != 0:
            self.net.admittance([star], [m1], np.array([[ymag]]))
        for (a, b, r, l, u) in windings[1:]:
            ratio = u / u1
            inner = "#W%d_%s" % (self.at, a)
            z = complex(r, self.w * l * self.henry)
            if z == 0:
                inner = a
            else:
                self.net.admittance([inner], [a], np.array([[1 / z]]))
            # v(inner) - v(b) = ratio (v(star) - v(m1)); the winding's
            # current reflected to the first winding.
            self.net.constraint([(inner, 1), (b, -1), (star, -ratio), (m1, ratio)], 0,
                                [(inner, 1), (b, -1), (star, -ratio), (m1, ratio)])

    def ideal(self):
        """Windings whose voltages stand as their ratios (columns 39-44);
        the currents balance the ampere-turns."""
        windings = []
        while self.peek() and self.peek()["form"] == "ideal_winding":
            f = self.take()["fields"]
            windings.append((f["node"], f.get("node2", ""), val(f, "ratio")))
        if len(windings) != 2 or windings[1][2] == 0:
            raise Refused("ideal transformer cards of %d windings" % len(windings))
        (a, b, n1), (p, q, n2) = windings
        n = n1 / n2
        # v(a) - v(b) = n (v(p) - v(q)); the current i from a to b through
        # winding 1, -n i from p to q through winding 2.
        self.net.constraint([(a, 1), (b, -1), (p, -n), (q, n)], 0, [(a, 1), (b, -1), (p, -n), (q, n)])

    def nonlinear(self, c):
        f = c["fields"]
        form = c["form"]
        points = []
        while self.peek() and self.peek()["form"] in ("points16", "segment25"):
            g = self.take()
            if g["form"] == "points16":
                points.append((val(g["fields"], "x"), val(g["fields"], "y")))
            else:
                points.append((val(g["fields"], "p"), val(g["fields"], "q")))
        if self.peek() and self.peek()["form"] in ("end9999", "end9999_25"):
            self.take()
        if form == "type92":
            return  # an arrester below its knee carries no current
        if not points and form == "type99":
            raise Refused("a nonlinear resistor without points")
        if form in ("type98", "type93"):
            # The steady state takes the point of the head card; a branch
            # with none is left out of it.
            i0, phi0 = val(f, "I"), val(f, "Phi")
            if i0 == 0 or phi0 == 0:
                return
            z = complex(0, self.w * phi0 / i0)
        elif form == "type99":
            # On its first segment in the steady state when its flashover
            # voltage is negative, else open.
            if val(f, "V1") >= 0:
                return
            x, y = points[0]
            z = complex(y / x, 0)
        else:
            raise Refused("nonlinear branch %s" % form)
        self.net.admittance([f["n1"]], [f["n2"]], np.array([[1 / z]]))

    # ------------------------------------------------------------ switches

    def switch(self, c):
        form, f = c["form"], c["fields"]
        if form in ("switch", "reclose"):
            closed = val(f, "close") < 0 and not (0 <= val(f, "open") < 0)
            if form == "reclose":
                while self.peek() and self.peek()["form"] == "reclose_values":
                    self.take()
        elif form == "measuring":
            closed = True
        elif form in ("valve", "triac", "tacs_switch", "n_diode"):
            closed = bool(f.get("closed"))
        else:
            raise Refused("switch card %r" % c["text"])
        if closed:
            a, b = f["n1"], f["n2"]
            self.net.constraint([(a, 1), (b, -1)], 0, [(a, 1), (b, -1)])

    # ------------------------------------------------------------- sources

    def source(self, c):
        form, f = c["form"], c["fields"]
        if form == "ac":
            start = val(f, "start")
            if start >= 0:
                self.last_source = None
                return
            freq = val(f, "frequency")
            if abs(freq - self.freq) > 1e-9 * self.freq:
                raise Refused("a source of %g Hz" % freq)
            amp = val(f, "amplitude")
            phase = val(f, "phase")
            angle = phase * 2 * math.pi * freq if val(f, "A1") > 0 else math.radians(phase)
            value = amp * complex(math.cos(angle), math.sin(angle))
            voltage = f.get("K", 0) >= 0
            src = {"node": f["node"], "value": value, "voltage": voltage, "second": "", "ratio": None}
            while self.peek() and self.peek()["form"] in ("ground_link", "ideal_link", "modulation"):
                g = self.take()
                if g["form"] == "ground_link":
                    src["second"] = g["fields"]["node"]
                elif g["form"] == "ideal_link":
                    src["second"] = g["fields"]["node"]
                    src["ratio"] = (val(g["fields"], "ratio"), g["fields"]["n3"], g["fields"]["n4"])
            self.place(src)
        elif form in ("modulation",):
            raise Refused("an amplitude-modulated source")
        else:
            raise Refused("source card %s" % form)

    def place(self, s):
        a, b = s["node"], s["second"]
        if s["ratio"] is not None:
            n, p, q = s["ratio"]
            # v(a) - v(b) = n (v(p) - v(q)); the winding's current i from
            # a to b through it, -n i from p to q.
            self.net.constraint([(a, 1), (b, -1), (p, -n), (q, n)], s["value"], [(a, 1), (b, -1), (p, -n), (q, n)])
        elif s["voltage"]:
            self.net.constraint([(a, 1), (b, -1)], s["value"], [(a, 1), (b, -1)])
        else:
            self.net.inject(a, s["value"])
            self.net.inject(b, -s["value"])

    def read(self):
        while self.peek():
            c = self.take()
            section, form = c["section"], c["form"]
            if section in ("HEADER", "OUTPUT", "INITIAL") or section is None:
                continue
            if form is None:
                if section in ("BRANCH", "SWITCH", "SOURCE"):
                    raise Refused("no reading of %s card %r" % (section, c["text"]))
                continue
            if section == "BRANCH":
                if form in ("branch", "branch_hp"):
                    self.branch(c)
                elif form.startswith(("pi_row1", "pin_row1", "rl_row1", "rl4_row1")) and (
                        form[-1] == "1" or form.endswith("1_hp")):
                    self.coupled(c)
                elif form in ("rl_out1", "rl3f_head1"):
                    self.rl_out(c)
                elif form.startswith("zd_"):
                    self.distributed(c)
                elif form == "cab_row" or form == "cab_row_hp":
                    f = c["fields"]
                    r, l, cc = val(f, "R1"), val(f, "L1"), val(f, "C1")
                    self.lines([f["n1"]], [f["n2"]], np.array([[r]]), np.array([[l * self.henry]]),
                               np.array([[cc * self.farad]]))
                elif form == "transformer":
                    self.transformer(c)
                elif form == "ideal_transformer":
                    self.ideal()
                elif form in ("type98", "type93", "type99", "type92"):
                    self.nonlinear(c)
                else:
                    raise Refused("branch card %s %r" % (form, c["text"]))
            elif section == "SWITCH":
                self.switch(c)
            elif section == "SOURCE":
                self.source(c)
        return self.net.solve()


def run_case(job):
    cards = card_read.read_deck(job["deck"])
    r = Reader(cards, job["freq"], job["xopt"], job["copt"])
    return r.read()


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    job = {}
    for line in open(argv[1], encoding="utf-8"):
        f = line.split()
        if not f:
            continue
        if f[0] == "case":
            job = {"id": f[1], "probe": []}
        elif f[0] == "deck":
            job["deck"] = line.strip()[5:]
        elif f[0] in ("freq", "xopt", "copt"):
            job[f[0]] = float(f[1])
        elif f[0] == "probe":
            job["probe"] = f[1:]
        elif f[0] == "end":
            print("case %s" % job["id"])
            if not os.path.exists(job.get("deck", "")):
                print("refused no deck written")
                continue
            try:
                v = run_case(job)
            except Refused as e:
                print("refused %s" % e)
                continue
            except np.linalg.LinAlgError as e:
                print("refused singular nodal equations (%s)" % e)
                continue
            for p in job["probe"]:
                x = v.get(p.upper())
                if x is None:
                    print("refused probe %s is no node of the deck" % p)
                    break
                print("phasor %s %.17g %.17g" % (p.upper(), x.real, x.imag))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
