#!/usr/bin/python3
"""Reads the line cards of decks back into matrices and checks them against
the data items they were written from.

usage: line_cards_check.py CASES.json

CASES is a list of objects: "deck" (a deck holding one line component),
"key" (its model key), "items" (the evaluated data items, item 1 first),
"wide" (written in the wide layout), "phases" (N of "LINEPI_N") and "xopt"
(the case's Xopt). The cards of the deck's branch section are parsed by the
forms of card_tables_lines.py that the key's layout names, assembled into
R, L and C matrices (pi, R-L), mode values (distributed lines) or CT points,
and compared within a unit of each field's last printed digit.
Models given by sequence values are turned back into them with numpy: a
column slip in any card shows as a mismatch.

Prints one line per mismatch; exit status 1 when any.
"""
import json
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import card_read  # noqa: E402


class Check:
    def __init__(self, name):
        self.name = name
        self.found = []

    def fail(self, text):
        self.found.append("%s: %s" % (self.name, text))

    def near(self, what, got, step, want):
        # A whole unit of the last printed digit: a field too narrow for
        # the rounded digits holds them cut.
        if abs(got - want) > 2 * step * (1 + 1e-9) + 1e-12 * abs(want) + 1e-300:
            self.fail("%s is %r, wanted %r (step %g)" % (what, got, want, step))


def branch_cards(path):
    """The cards of the deck's branch section, without comments and '$' lines."""
    out, inside = [], False
    for c in card_read.read_deck(path):
        text = c["text"]
        if text == "/BRANCH":
            inside = True
            continue
        if text.startswith("BLANK BRANCH") or (inside and text.startswith("/")):
            break
        if inside and not text.startswith("C ") and not text.startswith("$"):
            out.append(text)
    return out


class Cards:
    def __init__(self, check, cards):
        self.check, self.cards, self.at = check, cards, 0

    def take(self, form, group="lines"):
        if self.at >= len(self.cards):
            self.check.fail("card %d missing (%s)" % (self.at + 1, form))
            raise StopIteration
        card = self.cards[self.at]
        got = card_read.parse_card(card, group, form)
        if got is None:
            self.check.fail("card %d %r does not read as %s" % (self.at + 1, card, form))
            raise StopIteration
        self.at += 1
        return got

    def end(self):
        if self.at != len(self.cards):
            self.check.fail("%d cards more than wanted" % (len(self.cards) - self.at))


def read_rows(cards, n, row_form, cont_form, per_card, names):
    """Rows 1..n of a lower-triangle matrix: {name: (values, steps)} n x n."""
    mats = {m: (np.zeros((n, n)), np.zeros((n, n))) for m in names}
    for i in range(1, n + 1):
        j = 0
        while j < i:
            fields, steps = cards.take(row_form(i) if j == 0 else cont_form)
            for k in range(1, per_card + 1):
                if j >= i:
                    break
                for m in names:
                    name = "%s%d" % (m, k)
                    v = fields.get(name, 0.0)
                    if isinstance(v, str):
                        cards.check.fail("row %d holds the name %s" % (i, v))
                        v = 0.0
                    mats[m][0][i - 1, j] = mats[m][0][j, i - 1] = v
                    mats[m][1][i - 1, j] = mats[m][1][j, i - 1] = steps.get(name, 0.0)
                j += 1
    return mats


def scale_of(s):
    return s if s >= 1e-9 else 1.0


def lower(n):
    return [(i, j) for i in range(n) for j in range(i + 1)]


def check_elements(check, mats, want):
    """want: {name: {(i, j): value}}."""
    for m, cells in want.items():
        values, steps = mats[m]
        for (i, j), w in cells.items():
            check.near("%s(%d,%d)" % (m, i + 1, j + 1), values[i, j], steps[i, j], w)


A = np.array([[1, 1, 1], [1, np.exp(-2j * np.pi / 3), np.exp(2j * np.pi / 3)],
              [1, np.exp(2j * np.pi / 3), np.exp(-2j * np.pi / 3)]])


def sequence(values, steps):
    """Zero- and positive-sequence values of a 3 x 3 block, and bounds of
    their errors in units of the field steps."""
    z = np.linalg.solve(A, values.astype(complex) @ A)
    s = np.diag(steps).max()
    off = steps[~np.eye(3, dtype=bool)].max()
    return z[0, 0].real, z[1, 1].real, s + 2 * off, s + off


def check_sequence(check, mats, block, length, want, extra=None):
    """want: {name: (X0, X1)} per unit length; extra: name -> (value, bound)
    added to both sequence values times the length."""
    for m, (x0, x1) in want.items():
        values, steps = mats[m]
        v, st = values[block, block], steps[block, block]
        z0, z1, e0, e1 = sequence(v, st)
        add = (extra or {}).get(m, (0.0, 0.0))
        check.near("%s0" % m, (z0 + add[0]) / length, (e0 + add[1]) / abs(length), x0)
        check.near("%s1" % m, (z1 + add[0]) / length, (e1 + add[1]) / abs(length), x1)


def pi_fixed(check, cards, d, n, wide):
    t = n * (n + 1) // 2
    s = scale_of(d(3 * t + 1))
    mats = read_rows(cards, n, lambda i: "pi_row%d%s" % (i, "_hp" if wide else ""),
                     "pi_cont_hp" if wide else "pi_cont", 1 if wide else 3, "RLC")
    cells = lower(n)
    check_elements(check, mats, {m: {c: d(off * t + k + 1) * s for k, c in enumerate(cells)}
                                 for off, m in enumerate("RLC")})


def pi_n(check, cards, d, n, wide, count):
    s = scale_of(d(count))
    mats = read_rows(cards, n, lambda i: "pin_row%d%s" % (i, "_hp" if wide else ""),
                     "pi_cont_hp" if wide else "pi_cont", 1 if wide else 3, "RLC")
    cells = lower(n)
    check_elements(check, mats, {m: {c: d(3 * k + off + 1) * s for k, c in enumerate(cells)}
                                 for off, m in enumerate("RLC")})


def pi_sequence(check, cards, d, wide, six):
    n = 6 if six else 3
    mats = read_rows(cards, n, lambda i: "pi_row%d%s" % (i, "_hp" if wide else ""),
                     "pi_cont_hp" if wide else "pi_cont", 1 if wide else 3, "RLC")
    if not six:
        ell = d(7)
        check_sequence(check, mats, slice(0, 3), ell, {"R": (d(1), d(4)), "L": (d(2), d(5)), "C": (d(3), d(6))})
        return
    ell = d(16)
    # The values between the circuits are the matrix entries themselves.
    for m, item in (("R", 13), ("L", 14), ("C", 15)):
        values, steps = mats[m]
        for i in range(3, 6):
            for j in range(3):
                check.near("%s(%d,%d)" % (m, i + 1, j + 1), values[i, j] / ell, steps[i, j] / abs(ell), d(item))
    for c, block in ((0, slice(0, 3)), (1, slice(3, 6))):
        check_sequence(check, mats, block, ell,
                       {"R": (d(1 + 3 * c), d(7 + 3 * c)), "L": (d(2 + 3 * c), d(8 + 3 * c)),
                        "C": (d(3 + 3 * c), d(9 + 3 * c))})


def cable(check, cards, d, wide, xopt, freq=50.0):
    ell = d(4)
    ind = ell * d(2) if xopt != 0 else ell * d(2) * 1000 / (6.283185307179586 * freq)
    for p in range(3):
        fields, steps = cards.take("cab_row_hp" if wide else "cab_row")
        for name, want in (("R1", ell * d(1)), ("L1", ind), ("C1", ell * d(3))):
            check.near("phase %d %s" % (p + 1, name), fields[name], steps.get(name, 0.0), want)


def rl_fixed(check, cards, d, n, wide):
    t = n * (n + 1) // 2
    s = scale_of(d(2 * t + 1))
    row = "rl4_row" if n >= 4 else "rl_row"
    cont = "rl4_cont" if n >= 4 else "rl_cont"
    mats = read_rows(cards, n, lambda i: "rl_row%d_hp" % i if wide else "%s%d" % (row, i),
                     "rl_cont_hp" if wide else cont, 1 if wide else 3, "RL")
    cells = lower(n)
    check_elements(check, mats, {m: {c: d(off * t + k + 1) * s for k, c in enumerate(cells)}
                                 for off, m in enumerate("RL")})


def rl_six(check, cards, d, wide):
    s = scale_of(d(28))
    mats = read_rows(cards, 6, lambda i: "rl_row%d%s" % (i, "_hp" if wide else ""),
                     "rl_cont_hp" if wide else "rl_cont", 1 if wide else 3, "RL")
    item, want_l, want_r = 7, {}, {}
    for j in range(6):
        for i in range(j, 6):
            want_l[(i, j)] = d(item) * s
            want_r[(i, j)] = d(i + 1) * s if i == j else 0.0
            item += 1
    check_elements(check, mats, {"R": want_r, "L": want_l})


def rl_sequence(check, cards, d, wide):
    mats = read_rows(cards, 6, lambda i: "rl_row%d%s" % (i, "_hp" if wide else ""),
                     "rl_cont_hp" if wide else "rl_cont", 1 if wide else 3, "RL")
    ell = d(11)
    for m, item in (("R", 9), ("L", 10)):
        values, steps = mats[m]
        for i in range(3, 6):
            for j in range(3):
                check.near("%s(%d,%d)" % (m, i + 1, j + 1), values[i, j] / ell, steps[i, j] / abs(ell), d(item))
    for c, block in ((0, slice(0, 3)), (1, slice(3, 6))):
        check_sequence(check, mats, block, ell, {"R": (d(1 + 2 * c), d(5 + 2 * c)), "L": (d(2 + 2 * c), d(6 + 2 * c))})


def rl_narrow(check, cards, d, key):
    if key in ("LINERL3S", "LINESY_3", "LINERL6N", "LINESY_6"):
        s = scale_of(d(5))
        for p in (1, 2):
            f, st = cards.take("rl_row%d" % p)
            check.near("R%d" % p, f["R1"], st.get("R1", 0.0), d(2 * p - 1) * s)
            check.near("L%d" % p, f["L1"], st.get("L1", 0.0), d(2 * p) * s)
        for p in range(3, 7 if key in ("LINERL6N", "LINESY_6") else 4):
            cards.take("rl_head%d" % p)
        return
    if key == "LINERL012":
        s = scale_of(d(7))
        for p in (1, 2, 3):
            f, st = cards.take("rl_out%d" % p)
            check.near("R%d" % p, f["R1"], st.get("R1", 0.0), d(2 * p - 1) * s)
            check.near("L%d" % p, f["L1"], st.get("L1", 0.0), d(2 * p) * s)
            if (f["model"] == "MODEL Z0Z1Z2") != (p == 1):
                check.fail("card %d: model word %r" % (p, f["model"]))
        return
    s = scale_of(d(19))
    cards.take("rl3f_head1")
    cards.take("rl_out2")
    cards.take("rl_out3")
    for row in range(3):
        for first in (1 + 3 * row, 10 + 3 * row):
            f, st = cards.take("matrix_row")
            for k in range(3):
                check.near("item %d" % (first + k), f["v%d" % (k + 1)], st.get("v%d" % (k + 1), 0.0),
                           d(first + k) * s)


DISTRIBUTED = {
    "LINEZT_1": (1, [(1, 2, 3)], 4, False), "LINEZT_2": (2, [(2, 4, 6), (1, 3, 5)], 7, False),
    "LINEZT_3": (3, [(2, 4, 6), (1, 3, 5)], 7, False), "LINEZT6N": (6, [(2, 4, 6), (1, 3, 5)], 7, False),
    "LINEZT_9": (9, [(2, 4, 6), (1, 3, 5)], 7, False), "LINEZT_6": (6, [(2, 5, 8), (1, 4, 7), (3, 6, 9)], 10, False),
    "LINEZU_2": (2, [(2, 4, 6), (1, 3, 5)], 7, True), "LINEZU_3": (3, [(2, 5, 8), (3, 6, 9), (1, 4, 7)], 10, True),
}


def distributed(check, cards, d, key, wide):
    phases, modes, length, untransposed = DISTRIBUTED[key]
    ell = d(length)
    want_length = (-abs(ell) if wide else abs(ell)) if untransposed else ell
    for p in range(1, phases + 1):
        if p > len(modes):
            cards.take("zd_head%d" % p)
            continue
        f, st = cards.take("zd_data%d%s" % (p, "_hp" if wide else ""))
        for name, item in zip(("R", "A", "B"), modes[p - 1]):
            check.near("-%d %s" % (p, name), f[name], st.get(name, 0.0), d(item))
        check.near("-%d length" % p, f["length"], st.get("length", 0.0), want_length)
        for name, item in (("ILINE", length + 1), ("IPUNCH", length + 2)):
            if f[name] != round(d(item)):
                check.fail("-%d %s is %r" % (p, name, f[name]))
        if f["phases"] != (phases if untransposed else 0):
            check.fail("-%d phase count %r" % (p, f["phases"]))
    if not untransposed:
        return
    first = length + 3
    for row in range(phases):
        for part in range(2):
            f, st = cards.take("matrix_row")
            for col in range(phases):
                item = first + 2 * (row * phases + col) + part
                check.near("T%d%d part %d" % (row + 1, col + 1, part), f["v%d" % (col + 1)],
                           st.get("v%d" % (col + 1), 0.0), d(item))


def line3(check, cards, d, wide):
    ell = d(7)
    if int(round(d(8))) & 2:
        for p, items in ((1, (4, 5, 6)), (2, (1, 2, 3))):
            f, st = cards.take("zd_data%d%s" % (p, "_hp" if wide else ""))
            for name, item in zip(("R", "A", "B", "length"), items + (7,)):
                check.near("-%d %s" % (p, name), f[name], st.get(name, 0.0), d(item))
        cards.take("zd_head3")
        return
    mats = read_rows(cards, 3, lambda i: "pi_row%d%s" % (i, "_hp" if wide else ""),
                     "pi_cont_hp" if wide else "pi_cont", 1 if wide else 3, "RLC")
    check_sequence(check, mats, slice(0, 3), ell, {"R": (d(4), d(1)), "L": (d(5), d(2)), "C": (d(6), d(3))})


def check_one(job):
    key = job["key"]
    check = Check("%s (%s)" % (job["deck"], key))
    items = job["items"]
    wide = bool(job.get("wide"))

    def d(i):
        return items[i - 1] if 1 <= i <= len(items) else 0.0

    cards = Cards(check, branch_cards(job["deck"]))
    try:
        if key in ("LINEPI_1", "LINEPI_2", "LINEPI_3", "LINEPI_4", "LINEPI_5"):
            pi_fixed(check, cards, d, int(key[-1]), wide)
        elif key == "LINEPI_N":
            pi_n(check, cards, d, job["phases"], wide, len(items))
        elif key in ("LINEPI3S", "LINEPI6S"):
            pi_sequence(check, cards, d, wide, key == "LINEPI6S")
        elif key == "PI_CAB3S":
            cable(check, cards, d, wide, job.get("xopt", 0.0))
        elif key in ("LINERL_1", "LINERL_2", "LINERL_3", "LINERL_4", "LINERL_5"):
            rl_fixed(check, cards, d, int(key[-1]), wide)
        elif key == "LINERL_6":
            rl_six(check, cards, d, wide)
        elif key == "LINERL6S":
            rl_sequence(check, cards, d, wide)
        elif key in ("LINERL3S", "LINESY_3", "LINERL6N", "LINESY_6", "LINERL012", "LINERL3F"):
            rl_narrow(check, cards, d, key)
        elif key in DISTRIBUTED:
            distributed(check, cards, d, key, wide)
        elif key == "LINE3":
            line3(check, cards, d, wide)
        else:
            check.fail("unknown key")
        cards.end()
    except StopIteration:
        pass
    return check.found


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        cases = json.load(f)
    found = []
    for job in cases:
        found += check_one(job)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
