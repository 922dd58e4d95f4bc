#!/usr/bin/python3
"""Reads statistical tabulation cards, independently of the writer.

usage: stat_tab_read.py FILE

A card: columns 1-2 the code ("  ", "-1" .. "-4"), 3-14 the per-unit base
(blank: none), from column 15 up to column 74 the entries (12 columns, node
pair, for the four branch codes; 6 columns, one node, for the blank code),
and " CONT." in columns 75-80 when the next card continues it with the same
code and base. Prints one line per entry: code|base|card number|entry, the
entry's names joined by "-" and stripped. Exit status 1 on a card that breaks
the layout (longer than 80 columns, entries past column 74 without a
continuation mark, a continuation card of another code or base).
"""
import sys


def main():
    with open(sys.argv[1], "rb") as f:
        lines = f.read().decode("cp1252").split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    bad = False
    cont = None
    for k, card in enumerate(lines, start=1):
        if len(card) > 80:
            print("card %d longer than 80 columns" % k)
            bad = True
            continue
        code, base = card[0:2], card[2:14]
        if code not in ("  ", "-1", "-2", "-3", "-4"):
            print("card %d has no code" % k)
            bad = True
            continue
        if cont is not None and cont != (code, base):
            print("card %d does not continue its card" % k)
            bad = True
        body = card[14:]
        cont = None
        if len(card) > 74:
            if card[74:] != " CONT.":
                print("card %d runs past column 74" % k)
                bad = True
            body = card[14:74]
            cont = (code, base)
        width = 6 if code == "  " else 12
        for a in range(0, len(body), width):
            e = body[a:a + width]
            if not e.strip():
                continue
            names = [e[0:6].strip()] + ([e[6:12].strip()] if width == 12 else [])
            print("%s|%s|%d|%s" % (code, base.strip(), k, "-".join(names)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
