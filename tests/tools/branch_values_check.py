#!/usr/bin/python3
"""Checks computed branch values of a deck against their formulas.

usage: branch_values_check.py DECK CASES.json

The settings come from the deck itself: the time step, Xopt and Copt from
the miscellaneous data card (a time step written as a whole number without a
point counts samples per period), the power frequency from the
"POWER FREQUENCY" request. The cards are read by card_read.py's column
tables. CASES.json lists what the deck must hold:

  {"row": "PQU", "legs": [[n1, n2], ...], "P": p, "Q": q, "V": v}
      a load given per leg by power: Z = V^2 / conj(S) on every leg;
  {"row": "BUS", "legs": [...], "P": p3, "Q": q3, "V": v}
      the three-phase bus: the totals are shared by three legs;
  {"row": "IND_RP", "n1": .., "n2": .., "L": l, "factor": f, ["expect": rp]}
      the parallel damping resistor 2 f L / dt (L in mH, or X in ohms at
      Xopt);
  {"row": "CAP_RS", "n1": .., "n2": .., "C": c, "factor": f, ["expect": rs]}
      the series damping resistor f dt / (2 C) (C in uF, or B in uS at Copt).

The damping formulas take 3.1428 for pi, as the program defines them.
Prints one line per disagreement; exit status 1 when any.
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import card_read  # noqa: E402

MISC_COMMENT = "C  dT  >< Tmax >< Xopt >< Copt ><Epsiln>"
DAMPING_PI = 3.1428


def settings(cards):
    texts = [c["text"] for c in cards]
    misc = texts[texts.index(MISC_COMMENT) + 1]
    dt_text = misc[0:8].strip()
    freq = [t for t in texts if t.startswith("POWER FREQUENCY")]
    if not freq:
        raise SystemExit("the deck has no POWER FREQUENCY request")
    f = card_read.read_number(freq[0][32:40])
    dt = card_read.read_number(dt_text)
    periods = card_read.INTEGER.match(dt_text) is not None
    return {
        "f": f,
        "dt": 1.0 / (f * dt) if periods else dt,
        "xopt": card_read.read_number(misc[16:24]) if misc[16:24].strip() else 0.0,
        "copt": card_read.read_number(misc[24:32]) if misc[24:32].strip() else 0.0,
    }


def near(got, step, want):
    return abs(got - want) <= step * (1 + 1e-9) + 1e-9 * abs(want)


class Check:
    def __init__(self, cards):
        self.branches = [c for c in cards if c["group"] == "branches" and c["form"] in ("branch", "branch_hp")]
        self.s = settings(cards)
        self.problems = []

    def card(self, n1, n2, need_r=False):
        for c in self.branches:
            f = c["fields"]
            if f["n1"] == n1 and f["n2"] == n2 and (not need_r or f["R"] != 0):
                return c
        self.problems.append("no branch card %s-%s" % (n1, n2))
        return None

    def expect(self, card, name, want, what):
        got = card["fields"][name]
        if not isinstance(got, float) or not near(got, card["steps"][name], want):
            self.problems.append("%s: %s = %r, expected %.9g (line %d)" % (what, name, got, want, card["line"]))

    def load(self, case, legs_share):
        p, q, v = case["P"] / legs_share, case["Q"] / legs_share, case["V"]
        z = v * v / complex(p, -q)
        omega = 2 * math.pi * self.s["f"]
        for n1, n2 in case["legs"]:
            card = self.card(n1, n2)
            if card is None:
                continue
            what = "%s %s-%s" % (case["row"], n1, n2)
            self.expect(card, "R", z.real, what)
            if z.imag > 0:
                self.expect(card, "L", z.imag if self.s["xopt"] else z.imag / omega * 1000, what)
                self.expect(card, "C", 0.0, what)
            elif z.imag < 0:
                self.expect(card, "L", 0.0, what)
                self.expect(card, "C", 1e6 / abs(z.imag) if self.s["copt"] else 1e6 / (omega * abs(z.imag)), what)
            else:
                self.expect(card, "L", 0.0, what)
                self.expect(card, "C", 0.0, what)

    def ind_rp(self, case):
        xopt = self.s["xopt"]
        henry = case["L"] / (2 * DAMPING_PI * xopt) if xopt else case["L"] / 1000
        rp = 2 * case["factor"] * henry / self.s["dt"]
        self.damping(case, rp)

    def cap_rs(self, case):
        copt = self.s["copt"]
        farad = case["C"] * 1e-6 / (2 * DAMPING_PI * copt) if copt else case["C"] * 1e-6
        rs = case["factor"] * self.s["dt"] / (2 * farad)
        self.damping(case, rs)

    def damping(self, case, value):
        card = self.card(case["n1"], case["n2"], need_r=True)
        if card is None:
            return
        what = "%s %s-%s" % (case["row"], case["n1"], case["n2"])
        self.expect(card, "R", value, what)
        if "expect" in case:
            self.expect(card, "R", case["expect"], what + " (stated value)")


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    check = Check(card_read.read_deck(argv[1]))
    with open(argv[2]) as f:
        cases = json.load(f)
    for case in cases:
        row = case["row"]
        if row == "PQU":
            check.load(case, 1)
        elif row == "BUS":
            check.load(case, 3)
        elif row == "IND_RP":
            check.ind_rp(case)
        elif row == "CAP_RS":
            check.cap_rs(case)
        else:
            check.problems.append("unknown row %s" % row)
    for p in check.problems:
        print(p)
    return 1 if check.problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
