#!/usr/bin/python3
"""The sinusoidal steady state of an engine deck, read by the columns of its
cards alone (card_read.py and the card_tables_*.py beside it) and solved as
nodal phasor equations with numpy.

usage: deck_steady.py JOBS

JOBS holds one block per case:
    case ID
    deck PATH
    freq F          the system frequency (Hz)
    scan F          optional: the network at F Hz as a frequency scan has
                    it, every source on before zero driving it with its
                    amplitude and angle whatever its own frequency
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
        try:
            x = np.linalg.solve(a, b)
        except np.linalg.LinAlgError:
            # Currents the network leaves open (a loop of ideal windings, as
            # in a delta of them) do not move the voltages: the least-squares
            # solution, when it solves the equations.
            x = np.linalg.lstsq(a, b, rcond=None)[0]
            if np.abs(a @ x - b).max() > 1e-9 * max(np.abs(b).max(), 1.0):
                raise
        return {name: x[k] for name, k in self.nodes.items()}


class Reader:
    def __init__(self, cards, freq, xopt, copt, scan=None):
        self.cards = [c for c in cards if c["group"] not in ("comment", "blank")]
        self.wide = False
        self.at = 0
        self.freq = freq
        self.scan = scan
        self.w = 2 * math.pi * (freq if scan is None else scan)
        self.henry = 1e-3 if xopt == 0 else 1 / (2 * math.pi * xopt)
        self.farad = 1e-6 if copt == 0 else 1e-6 / (2 * math.pi * copt)
        self.net = Network(self.w)
        self.branches = {}
        self.transformers = {}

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
        if f.get("ref1", "").upper() == "NAME":
            # A branch named in columns 21-26: its own values.
            r, l, cc = val(f, "R"), val(f, "L"), val(f, "C")
        elif f.get("ref1") or f.get("ref2"):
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

    def parse(self, card, names):
        for name in names:
            got = card_read.parse_card(card["text"], "lines", name)
            if got is not None:
                return got[0]
        return None

    def coupled(self, first, pi):
        """Coupled rows from `first` (row 1) on: the lower triangle of the
        matrices, row i holding i elements on its card and the
        continuation cards after it."""
        names = "RLC" if pi else "RL"
        hp = "_hp" if self.wide else ""
        cont = ["pi_cont" + hp] if pi else (["rl_cont_hp"] if self.wide else ["rl_cont", "rl4_cont"])
        rows = []  # (n1, n2, [(R, L[, C]) ...], head only)
        card, i = first, 1
        while True:
            if pi:
                forms = ["pi_row%d%s" % (i, hp), "pin_row%d%s" % (i, hp)] + (["cab_row" + hp] if i == 1 else [])
            else:
                forms = ["rl_row%d%s" % (i, hp)] + ([] if self.wide else ["rl4_row%d" % i]) + ["rl_head%d" % i]
            f = self.parse(card, forms)
            if f is None:
                raise Refused("row %d of coupled branches %r" % (i, card["text"]))
            head = card["text"][14:].strip() == ""
            elems = []

            def add(fields):
                k = 1
                while "%s%d" % (names[0], k) in fields and len(elems) < i:
                    elems.append(tuple(val(fields, "%s%d" % (m, k)) for m in names))
                    k += 1
            add(f)
            while len(elems) < i and self.peek() and self.peek()["text"][:26].strip() == "" and \
                    self.peek()["text"].strip():
                g = self.parse(self.take(), cont)
                if g is None:
                    raise Refused("continuation of row %d of coupled branches" % i)
                head = False
                add(g)
            rows.append((f["n1"], f["n2"], elems, head))
            nxt = self.peek()
            i += 1
            codes = ("%2d" % i, "%-2d" % i) if pi else ("5%d" % i,)
            if nxt is None or nxt["section"] != "BRANCH" or nxt["text"][:2] not in codes or i > (20 if pi else 9):
                break
            card = self.take()
        n = len(rows)
        mats = {m: np.zeros((n, n)) for m in names}
        if n >= 3 and all(r[3] for r in rows[2:]) and not any(r[3] for r in rows[:2]):
            # Zero- and positive-sequence values.
            for k, m in enumerate(names):
                x0, x1 = rows[0][2][0][k], rows[1][2][0][k]
                mats[m] = np.full((n, n), (x0 - x1) / n) + np.eye(n) * x1
        else:
            for p, (_, _, elems, _) in enumerate(rows):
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

    def rl_model(self, first, model):
        """Three cards "51".."53" of a transposed three-phase branch: with
        "MODEL Z0Z1Z2" their zero-, positive- and negative-sequence values,
        with "MODEL [R][L]" the full R and L matrices, a row of each by
        turns, on the six cards after them."""
        cards = [first]
        while len(cards) < 3 and self.peek() and self.peek()["text"][:2] == "5%d" % (len(cards) + 1):
            cards.append(self.take())
        if len(cards) != 3:
            raise Refused("%d cards of a three-phase model" % len(cards))
        parsed = [self.parse(c, ["rl_out%d" % (k + 1)]) for k, c in enumerate(cards)]
        if any(f is None for f in parsed):
            raise Refused("a card of a three-phase model")
        a = [f["n1"] for f in parsed]
        b = [f["n2"] for f in parsed]
        if model == "MODEL [R][L]":
            mats = {"R": np.zeros((3, 3)), "L": np.zeros((3, 3))}
            for i in range(3):
                for m in "RL":
                    nxt = self.peek()
                    got = card_read.parse_card(nxt["text"], "lines", "matrix_row") if nxt else None
                    if got is None:
                        raise Refused("the R and L matrices end early")
                    self.take()
                    for j in range(3):
                        mats[m][i, j] = val(got[0], "v%d" % (j + 1))
            self.lines(a, b, mats["R"], mats["L"] * self.henry, None)
            return
        if model != "MODEL Z0Z1Z2":
            raise Refused("three-phase model %r" % model)
        seq = [complex(val(f, "R1"), self.w * val(f, "L1") * self.henry) for f in parsed]
        al = np.exp(2j * math.pi / 3)
        s = np.array([[1, 1, 1], [1, al * al, al], [1, al, al * al]])
        z = s @ np.diag(seq) @ np.linalg.inv(s)
        self.net.admittance(a, b, np.linalg.inv(z))

    def distributed(self, first):
        cards = [first]

        def phase(card):
            return int(card["form"][7])

        # The next phase's card (-2 after -1, ...): a "-1" starts another
        # line, as a line split in two sections writes them.
        while self.peek() and self.peek()["form"] and self.peek()["form"].startswith(("zd_data", "zd_head")) \
                and phase(self.peek()) == phase(cards[-1]) + 1:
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
            while self.peek() and self.peek()["group"] != "control":
                if self.take()["text"].strip() == "9999":
                    break
        windings = []
        while self.peek() and self.peek()["text"][:1] == " " and self.peek()["text"][1:2].isdigit():
            got = card_read.parse_card(self.peek()["text"], "xfmr", "winding")
            if got is None:
                break
            self.take()
            f = got[0]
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
        while self.peek() and self.peek()["text"][:1] == " " and self.peek()["text"][1:2].isdigit():
            # A winding to ground, or between two nodes (the columns of a
            # transformer winding: the ratio where its voltage stands).
            got = card_read.parse_card(self.peek()["text"], "branches", "ideal_winding")
            pair = card_read.parse_card(self.peek()["text"], "xfmr", "winding")
            if got is not None:
                f = got[0]
                windings.append((f["node"], "", val(f, "ratio")))
            elif pair is not None and val(pair[0], "R") == 0 and val(pair[0], "L") == 0:
                f = pair[0]
                windings.append((f["n1"], f["n2"], val(f, "U")))
            else:
                break
            self.take()
        if len(windings) != 2 or windings[1][2] == 0:
            raise Refused("ideal transformer cards of %d windings" % len(windings))
        (a, b, n1), (p, q, n2) = windings
        n = n1 / n2
        # v(a) - v(b) = n (v(p) - v(q)); the current i from a to b through
        # winding 1, -n i from p to q through winding 2.
        self.net.constraint([(a, 1), (b, -1), (p, -n), (q, n)], 0, [(a, 1), (b, -1), (p, -n), (q, n)])

    def nonlinear(self, c):
        code = c["text"][:2]
        got = card_read.parse_card(c["text"], "xfmr", "type" + code)
        if got is None:
            raise Refused("nonlinear branch card %r" % c["text"])
        f = got[0]
        # Its characteristic: the cards up to the one of "9999".
        points = []
        while self.peek() and self.peek()["section"] == "BRANCH" and self.peek()["group"] != "control" and \
                self.peek()["text"][:2] not in ("92", "93", "98", "99", "C ") and \
                self.peek()["text"].strip() != "":
            text = self.peek()["text"]
            if text.strip() == "9999":
                self.take()
                break
            try:
                point = tuple(float(x) for x in text.split())
            except ValueError:
                break  # a card of the next branch: this one has no points of its own
            self.take()
            points.append(point)
        key = (f["n1"], f["n2"])
        ref = (f.get("ref1", ""), f.get("ref2", ""))
        if code == "92":
            return  # an arrester below its knee carries no current
        if code in ("98", "93"):
            # The steady state takes the point of the head card; a branch
            # with none is left out of it.
            i0, phi0 = val(f, "I"), val(f, "Phi")
            if not points and any(ref) and ref in self.branches:
                i0, phi0 = self.branches[ref]
            self.branches[key] = (i0, phi0)
            if i0 == 0 or phi0 == 0:
                return
            z = complex(0, self.w * phi0 / i0)
        else:
            # On its first segment in the steady state when its flashover
            # voltage is negative, else open.
            if not points:
                raise Refused("a nonlinear resistor without points")
            if val(f, "V1") >= 0:
                return
            x, y = points[0][:2]
            z = complex(y / x, 0)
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
                # Off in the steady state: its links to the network with it.
                while self.peek() and self.peek()["form"] in ("ground_link", "ideal_link", "modulation"):
                    self.take()
                return
            freq = val(f, "frequency")
            if self.scan is None and abs(freq - self.freq) > 1e-9 * self.freq:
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
            if c["group"] == "control":
                word = c["text"].strip().upper().replace(" ", "")
                if word.startswith("$VINTAGE,"):
                    self.wide = word[len("$VINTAGE,"):].startswith("1")
                continue
            if section in ("HEADER", "OUTPUT", "INITIAL") or section is None:
                continue
            if form is None and section == "BRANCH" and c["text"][:2] in ("92", "93", "98", "99"):
                form = "nonlinear"
            if form is None:
                if section in ("BRANCH", "SWITCH", "SOURCE"):
                    raise Refused("no reading of %s card %r" % (section, c["text"]))
                continue
            if section == "BRANCH":
                text = c["text"]
                code = text[:2]
                if text.upper().startswith("  TRANSFORMER THREE PHASE"):
                    raise Refused("a three-phase transformer of coupling codes")
                elif text.upper().startswith("  TRANSFORMER"):
                    self.transformer(c)
                elif text.upper().startswith("  IDEAL TRANSFORMER"):
                    self.ideal()
                elif code in ("92", "93", "98", "99"):
                    self.nonlinear(c)
                elif code in ("51", "52", "53", "54", "55", "56", "57", "58", "59"):
                    model = text[14:26].strip().upper()
                    if code != "51":
                        raise Refused("coupled rows that start at %s" % code)
                    if model.startswith("MODEL"):
                        self.rl_model(c, model)
                    else:
                        self.coupled(c, False)
                elif code.strip().isdigit() and form.startswith(("pi_row", "pin_row", "cab_row")):
                    if code.strip() != "1":
                        raise Refused("coupled rows that start at %s" % code)
                    self.coupled(c, True)
                elif code[0] == "-" and code[1].isdigit():
                    self.distributed(c)
                elif form in ("branch", "branch_hp"):
                    self.branch(c)
                else:
                    raise Refused("branch card %s %r" % (form, c["text"]))
            elif section == "SWITCH":
                self.switch(c)
            elif section == "SOURCE":
                self.source(c)
        return self.net.solve()


def run_case(job):
    cards = card_read.read_deck(job["deck"])
    r = Reader(cards, job["freq"], job["xopt"], job["copt"], job.get("scan"))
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
        elif f[0] in ("freq", "xopt", "copt", "scan"):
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
