#!/usr/bin/python3
"""Which terminals of a drawn circuit form one electrical node.

Reads a JSON file holding a list of layouts, each
    {"conns": [[x1, y1, x2, y2], ...], "terms": [[x, y], ...]}
and prints, for each layout, one number per terminal: the index of the first
terminal of its node. Written from the contact rules alone:
  - a point touches a wire when it is one of its ends, or lies on the wire
    when the wire runs along an axis (no tolerance);
  - wires are taken in order; a wire touches an earlier one when one of its
    ends lies on that wire or one of that wire's ends lies on it;
  - a wire whose two ends both lie on an earlier wire lies inside it and is
    dropped at that point (joins it made with wires before stay);
  - terminals on one spot are one node; a terminal joins every wire it lies on.
Standard library only.
"""
import json
import sys


def on_segment(p, a, b):
    if p == a or p == b:
        return True
    if a[0] != b[0] and a[1] != b[1]:
        return False
    return (min(a[0], b[0]) <= p[0] <= max(a[0], b[0])
            and min(a[1], b[1]) <= p[1] <= max(a[1], b[1]))


class Sets:
    def __init__(self):
        self.parent = {}

    def find(self, x):
        self.parent.setdefault(x, x)
        while self.parent[x] != x:
            self.parent[x] = self.parent[self.parent[x]]
            x = self.parent[x]
        return x

    def join(self, a, b):
        ra, rb = self.find(a), self.find(b)
        if ra != rb:
            self.parent[ra] = rb


def nodes(layout):
    sets = Sets()
    kept = []  # (index, a, b) of the wires not dropped
    for i, (x1, y1, x2, y2) in enumerate(layout["conns"]):
        a, b = (x1, y1), (x2, y2)
        dropped = False
        for j, ka, kb in kept:
            a_on, b_on = on_segment(a, ka, kb), on_segment(b, ka, kb)
            if not (a_on or b_on or on_segment(ka, a, b) or on_segment(kb, a, b)):
                continue
            if a_on and b_on:
                dropped = True
                break
            sets.join(("w", i), ("w", j))
        if not dropped:
            kept.append((i, a, b))
    for x, y in layout["terms"]:
        for j, ka, kb in kept:
            if on_segment((x, y), ka, kb):
                sets.join(("p", x, y), ("w", j))
    first = {}
    out = []
    for t, (x, y) in enumerate(layout["terms"]):
        root = sets.find(("p", x, y))
        first.setdefault(root, t)
        out.append(first[root])
    return out


def main():
    with open(sys.argv[1], encoding="ascii") as f:
        layouts = json.load(f)
    json.dump([nodes(l) for l in layouts], sys.stdout)


if __name__ == "__main__":
    main()
