#!/usr/bin/python3
"""What the surge cards of a deck make: each type-15 card read back by its
columns (card_read.py) and, where it carries a waveform's parameters, the
waveform evaluated as a function of time, its peak found and the times at
which it crosses fractions of the peak found by root bracketing.

usage: surge_card_check.py DECK MEMBER [DECK MEMBER ...]

MEMBER tells how a card of the fitted form ("surge" in card_tables_sources)
reads, as the engine defines the waveforms (t from the start time):

  TWOEXPF    A·(e^(a·t) - e^(b·t))               A, a, b in columns 11-40
  HEIDLERF   I·(1+K)·e^(t1/t2)·H/(K+H)·e^(-t/t2),  I, t1, t2, n in 11-50
             H = (t/t1)^n, K = 1/(n·t2/t1 - 1)     (the value is I at t1)
  STANDLERF  A·(t/T)^n·e^(-t/T)                   A, T, n in 11-40, -7777.

Prints a JSON list per deck, in the order given, of one object per surge
card, in deck order:
  {"form": ..., "fields": {...}} and, for the fitted form, "peak" (the
  largest value), "t_peak", "t10", "t30", "t90" (on the front) and "t50"
  (on the tail).
"""
import json
import math
import os
import sys

from scipy.optimize import brentq, minimize_scalar

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import card_read  # noqa: E402


def waveform(member, f):
    if member == "TWOEXPF":
        a_, a, b = f["amplitude"], f["f21"], f["f31"]
        return lambda t: a_ * (math.exp(a * t) - math.exp(b * t)), max(-1 / a, -1 / b)
    if member == "HEIDLERF":
        i, t1, t2, n = f["amplitude"], f["f21"], f["f31"], f["f41"]
        k = 1 / (n * t2 / t1 - 1)

        def heidler(t):
            h = (t / t1) ** n
            return i * (1 + k) * math.exp(t1 / t2) * h / (k + h) * math.exp(-t / t2)
        return heidler, t2
    if member == "STANDLERF":
        a_, tau, n = f["amplitude"], f["f21"], f["f31"]
        return lambda t: a_ * (t / tau) ** n * math.exp(-t / tau), tau * max(n, 1)
    raise SystemExit("unknown member " + member)


def shape(member, fields):
    g, scale = waveform(member, fields)
    # The peak: the largest sample of a logarithmic sweep, then refined.
    grid = [scale * 10 ** (k / 200.0) for k in range(-1600, 601)]
    values = [abs(g(t)) for t in grid]
    top = max(range(len(grid)), key=lambda k: values[k])
    lo, hi = grid[max(top - 1, 0)], grid[min(top + 1, len(grid) - 1)]
    res = minimize_scalar(lambda t: -abs(g(t)), bounds=(lo, hi), method="bounded",
                          options={"xatol": 1e-6 * grid[top]})
    tp, peak = res.x, abs(g(res.x))

    def crossing(level, a, b):
        return brentq(lambda t: abs(g(t)) - level * peak, a, b, xtol=1e-12 * tp, rtol=1e-12)

    out = {"peak": peak, "t_peak": tp}
    for p in (0.1, 0.3, 0.9):
        out["t%d" % round(100 * p)] = crossing(p, 0.0, tp)
    far = tp
    while abs(g(far)) > 0.5 * peak:
        far *= 2
    out["t50"] = crossing(0.5, tp, far)
    return out


def cards_of(deck, member):
    report = []
    for card in card_read.read_deck(deck):
        if card["group"] != "sources" or not card["form"] or "surge" not in card["form"] and \
                "in_line" not in card["form"]:
            continue
        entry = {"form": card["form"], "fields": card["fields"]}
        if card["form"] == "surge":
            entry.update(shape(member, card["fields"]))
        report.append(entry)
    return report


def main():
    args = sys.argv[1:]
    if not args or len(args) % 2:
        raise SystemExit(__doc__)
    print(json.dumps([cards_of(args[k], args[k + 1]) for k in range(0, len(args), 2)]))


if __name__ == "__main__":
    main()
