#!/usr/bin/python3
"""Checks the control-system section of an engine input deck.

usage: tacs_check.py DECK [--balanced A,B,C] [--dq0 D,Q,Z] [--abg AL,BE,ZE]

Every name in the section (the name field of a card and every name in a
statement's expression) has at most 6 characters. With --balanced, the
statements of the section ("98" cards of the form NAME  =EXPRESSION) are
evaluated with numpy at several instants, the three named inputs being the
balanced set a = cos wt, b = cos(wt - 120 deg), c = cos(wt + 120 deg), w the
angular frequency that the dq0 angle statements use (2 pi 50 without them):
--dq0 names outputs that must give d = sqrt(3/2), q = 0 and zero sequence 0;
--abg names outputs that must equal the power-invariant Clarke transform.

Prints one line per finding; exit status 1 when any.
"""
import re
import sys

import numpy as np

RULER = "C        1         2         3         4         5         6         7         8"
IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
FUNCTIONS = {"sqrt": np.sqrt, "cos": np.cos, "sin": np.sin}


def section(lines):
    out = []
    inside = False
    for line in lines:
        if line in ("TACS HYBRID", "TACS STAND ALONE"):
            inside = True
            continue
        if inside and (line == RULER or line == "MODELS"):
            break
        if inside:
            out.append(line)
    return out


def check_names(cards, found):
    for no, card in enumerate(cards, 1):
        if card.startswith("C ") or card.startswith("$") or not card[:2].strip().isdigit():
            continue
        if len(card[2:8].strip()) > 6:
            found.append("card %d: name %r" % (no, card[2:8]))
        expr = card[11:] if card[8:11] == "  =" else card[8:]
        for name in IDENT.findall(expr):
            if len(name) > 6:
                found.append("card %d: name %s has more than 6 characters" % (no, name))


def statements(cards):
    """(name, python expression) of the "98 NAME  =EXPRESSION" cards."""
    out = []
    for card in cards:
        if card.startswith("98") and card[8:11] == "  =":
            expr = card[11:].replace(" ", "")
            expr = re.sub(r"\.(AND|OR|NOT|GT|GE|EQ|NE)\.", lambda m: " _%s_ " % m.group(1), expr)
            out.append((card[2:8].strip(), expr))
    return out


def evaluate(stmts, env):
    values = dict(env)
    for name, expr in stmts:
        if "_" in expr:
            continue
        names = set(IDENT.findall(expr)) - set(FUNCTIONS)
        if not names <= set(values):
            continue
        values[name] = eval(expr, {"__builtins__": {}}, dict(values, **FUNCTIONS))
    return values


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    opts = {}
    args = argv[2:]
    for i in range(0, len(args) - 1, 2):
        opts[args[i]] = args[i + 1].split(",")
    with open(argv[1], "rb") as f:
        lines = f.read().decode("cp1252").split("\r\n")
    cards = section(lines)
    found = []
    check_names(cards, found)
    if "--balanced" in opts:
        stmts = statements(cards)
        a, b, c = opts["--balanced"]
        t = np.linspace(0.0, 0.04, 9)
        w = 2 * np.pi * 50
        probe = evaluate(stmts, {"TIMEX": 1.0, "PI": np.pi})
        for name, expr in stmts:
            if expr.endswith("*TIMEX") and name in probe:
                w = probe[name]
        env = {"TIMEX": t, "PI": np.pi, a: np.cos(w * t), b: np.cos(w * t - 2 * np.pi / 3),
               c: np.cos(w * t + 2 * np.pi / 3)}
        values = evaluate(stmts, env)
        want = {}
        if "--dq0" in opts:
            d, q, z = opts["--dq0"]
            want.update({d: np.full_like(t, np.sqrt(1.5)), q: np.zeros_like(t), z: np.zeros_like(t)})
        if "--abg" in opts:
            clarke = np.sqrt(2.0 / 3.0) * np.array([[1.0, -0.5, -0.5],
                                                    [0.0, np.sqrt(3) / 2, -np.sqrt(3) / 2],
                                                    [1 / np.sqrt(2), 1 / np.sqrt(2), 1 / np.sqrt(2)]])
            abg = clarke @ np.vstack([env[a], env[b], env[c]])
            for name, row in zip(opts["--abg"], abg):
                want[name] = row
        for name, expected in want.items():
            if name not in values:
                found.append("%s: no statement computes it" % name)
            elif not np.allclose(values[name], expected, rtol=0, atol=1e-9):
                found.append("%s: %s, wanted %s" % (name, values[name], expected))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
