#!/usr/bin/python3
"""Checks how the cards of three-phase lines join their nodes.

usage: line3_topology.py CASES.json

CASES is a list of objects: "deck" (a deck sorted by card class holding one
three-phase line whose nodes are named L, R, LI, RI, LS, RS, LC, RC, FP, FN
and FS, with the phase letters A to C), "type" (its fault type) and
"position" (its fault position in %). The branch cards of the line's
sections, its CT primaries and fault resistances and all its switch cards
(taken as closed) make a graph, which must:

- join each phase's left terminal L to its right terminal R, and no other
  phase's; through one line section, or two when the fault splits the line
  (0 < position < 100), each of them on every path;
- pass a broken phase (types 12 to 17) only through its fault node FN;
- hold exactly three fault resistances, FN of each phase to the star FS,
  when there is a fault, and none otherwise.

Prints one line per finding; exit status 1 when any.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import card_read  # noqa: E402

PHASES = "ABC"
BROKEN = {12: "A", 13: "B", 14: "C", 15: "AB", 16: "AC", 17: "BC"}


def edges_of(path):
    """(kind, node, node) of the cards; ground is ""."""
    edges = []
    for c in card_read.read_deck(path):
        text, section = c["text"], c["section"]
        if c["group"] in ("comment", "control", "blank") or len(text) < 14 or text.strip() == "IDEAL TRANSFORMER":
            continue
        code, n1, n2 = text[0:2], text[2:8].strip(), text[8:14].strip()
        if section == "SWITCH":
            if code == "  " and n1:
                edges.append(("switch", n1, n2))
        elif section == "BRANCH":
            if code in ("1 ", "2 ", "3 ", "-1", "-2", "-3"):
                edges.append(("section", n1, n2))
            elif code == " 1" and text[14:38].strip() == "":
                edges.append(("ct", n1, n2))
            elif code == "  " and n1 and n2:
                edges.append(("resistor", n1, n2))
    return edges


def connected(edges, a, b, without_edge=None, without_node=None):
    adj = {}
    for i, (_, x, y) in enumerate(edges):
        if i == without_edge or not x or not y or without_node in (x, y):
            continue
        adj.setdefault(x, []).append(y)
        adj.setdefault(y, []).append(x)
    seen, todo = {a}, [a]
    while todo:
        n = todo.pop()
        for m in adj.get(n, []):
            if m not in seen:
                seen.add(m)
                todo.append(m)
    return b in seen


def check(job):
    found = []
    t, at = int(job["type"]), float(job["position"])
    name = "%s (fault type %d at %g %%)" % (job["deck"], t, at)
    split = t > 0 and 1e-6 <= at <= 99.999999
    edges = edges_of(job["deck"])
    series = [e for e in edges if e[0] != "resistor"]
    for p in PHASES:
        left, right = "L" + p, "R" + p
        if not connected(series, left, right):
            found.append("%s: phase %s does not reach its right terminal" % (name, p))
            continue
        for q in PHASES:
            if q != p and connected(series, left, "R" + q):
                found.append("%s: phase %s reaches phase %s" % (name, p, q))
        sections = [i for i, e in enumerate(series) if e[0] == "section" and
                    connected(series, left, e[1]) and connected(series, left, e[2])]
        if len(sections) != (2 if split else 1):
            found.append("%s: phase %s runs through %d sections" % (name, p, len(sections)))
        for i in sections:
            if connected(series, left, right, without_edge=i):
                found.append("%s: phase %s passes by its section %s-%s" % (name, p, series[i][1], series[i][2]))
        broken = split and p in BROKEN.get(t, "")
        through_fn = not connected(series, left, right, without_node="FN" + p)
        if broken != through_fn:
            found.append("%s: phase %s %s through its fault node" % (name, p, "passes only" if through_fn
                                                                       else "does not pass only"))
    resistors = sorted((e[1], e[2]) for e in edges if e[0] == "resistor")
    want = [("FN" + p, "FS") for p in PHASES] if t > 0 else []
    if resistors != want:
        found.append("%s: fault resistances %r, wanted %r" % (name, resistors, want))
    return found


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        cases = json.load(f)
    found = []
    for job in cases:
        found += check(job)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
