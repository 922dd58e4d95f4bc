#!/usr/bin/python3
"""Compares decks of one circuit whose data items reached the deck by other
roads (as numbers, as Variables of the "$PARAMETER" block, as expressions
evaluated by the program) with the deck of the same items typed as plain
numbers, card by card and field by field, by the column tables alone
(card_read.py).

usage: deck_values_check.py PAIRS.json

PAIRS.json is a list of {"label": ..., "literal": DECK, "other": DECK}. A
field of the other deck that holds a parameter's name stands for the value
the "$PARAMETER" block gives that name: the block's "NAME = EXPRESSION $$"
lines are evaluated here (numbers, the names above, + - * / ** and
brackets), its "FIELD=NAME" lines tie a field's text to a name. A number
agrees with the literal deck's when they differ by no more than half a unit
of the last digit either prints.

Prints a JSON list of {"label", "problem"}, one per pair that disagrees,
naming the first card and field that differ.
"""
import json
import math
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import card_read  # noqa: E402

TOKEN = re.compile(r"(?P<num>(\d+\.?\d*|\.\d+)([EeDd][+-]?\d+)?)|(?P<name>[A-Za-z_][A-Za-z0-9_]*)|(?P<op>\S)")


def split(path):
    with open(path, "rb") as f:
        return card_read.split_cards(f.read())


def parameter_block(lines):
    """The cards outside the block, and the values of the field texts the
    block names."""
    inside = False
    outside, exprs, fields = [], {}, {}
    for line in lines:
        word = line.strip().upper()
        if word.startswith("$PARAMETER"):
            inside = True
            continue
        if word.startswith("BLANK $PARAMETER"):
            inside = False
            continue
        if not inside:
            outside.append(line)
            continue
        if "$$" in line:
            name, _, expr = line.split("$$", 1)[0].partition("=")
            exprs[name.strip().upper()] = expr.strip()
        elif "=" in line:
            field, _, name = line.partition("=")
            fields[field.strip().upper()] = name.strip().upper()
    values = {}

    def value(name, depth=0):
        if name in values:
            return values[name]
        if name not in exprs or depth > 50:
            raise KeyError(name)
        text = ""
        for m in TOKEN.finditer(exprs[name]):
            if m.group("num"):
                text += repr(float(m.group("num").upper().replace("D", "E")))
            elif m.group("name"):
                text += repr(value(m.group("name").upper(), depth + 1))
            elif m.group("op") in "+-*/()":
                text += m.group("op")
            else:
                raise SyntaxError(m.group(0))
        values[name] = float(eval(text, {"__builtins__": {}}, {}))  # noqa: S307 - numbers and operators only
        return values[name]

    named = {}
    for field, name in fields.items():
        try:
            named[field] = value(name)
        except (KeyError, SyntaxError, ZeroDivisionError, OverflowError):
            named[field] = None
    return outside, named


def kept(cards):
    return [c for c in cards if c["group"] not in ("comment", "control", "blank")]


def compare_text(literal, other, named):
    """A card the tables hold no form of: where it differs from the
    literal one, it holds the text of a parameter's field, and the literal
    card holds that parameter's number in the same columns."""
    texts = sorted(named, key=len, reverse=True)
    i = 0
    width = max(len(literal), len(other))
    literal, other = literal.ljust(width), other.ljust(width)
    while i < width:
        if literal[i] == other[i]:
            i += 1
            continue
        found = None
        for text in texts:
            for start in range(max(0, i - len(text) + 1), i + 1):
                if other[start:start + len(text)].upper() == text:
                    found = (start, text)
                    break
            if found:
                break
        if not found:
            return "column %d holds %r, typed as a number %r" % (i + 1, other.rstrip(), literal.rstrip())
        start, text = found
        field = literal[start:start + len(text)]
        got = named[text]
        try:
            want = card_read.read_number(field) if field.strip() else 0.0
        except ValueError:
            return "columns %d-%d hold %r, typed as a number %r" % (start + 1, start + len(text), text, field)
        step = card_read.number_step(field) if field.strip() else 0.0
        if got is None or abs(got - want) > step * (1 + 1e-9) + 1e-12 * abs(want):
            return "columns %d-%d hold %s = %r, typed as a number %r" % (start + 1, start + len(text), text, got,
                                                                         field.strip())
        i = start + len(text)
    return None


def compare_fields(a, b, named):
    """The first field of card b that does not hold card a's value, read by
    their form; None when all do."""
    if a["form"] is None or b["form"] is None or (a["group"], a["form"]) != (b["group"], b["form"]):
        return "it reads as %s/%s against %s/%s" % (b["group"], b["form"], a["group"], a["form"])
    for key, want in a["fields"].items():
        got = b["fields"].get(key)
        step = b["steps"].get(key, 0.0)
        if isinstance(got, str) and isinstance(want, (int, float)):
            if named.get(got.upper()) is None:
                return "field %s holds %r, which the $PARAMETER block gives no number" % (key, got)
            got, step = named[got.upper()], 0.0
        if isinstance(want, (int, float)) and isinstance(got, (int, float)):
            tolerance = max(step, a["steps"].get(key, 0.0)) * (1 + 1e-9) + 1e-12 * abs(want)
            if not (math.isfinite(got) and abs(got - want) <= tolerance):
                return "field %s is %r, typed as a number it is %r" % (key, got, want)
        elif got != want:
            return "field %s is %r, typed as a number it is %r" % (key, got, want)
    return None


def compare(literal_path, other_path):
    literal = kept(card_read.read_cards(parameter_block(split(literal_path))[0]))
    other_lines, named = parameter_block(split(other_path))
    other = kept(card_read.read_cards(other_lines))
    if len(literal) != len(other):
        return "%d cards against %d" % (len(other), len(literal))
    for a, b in zip(literal, other):
        why = compare_fields(a, b, named)
        # A card of no form of the tables, or one whose parameter names make
        # it read as another form (a name where the number's card leaves
        # blanks): column by column.
        if why and compare_text(a["text"], b["text"], named) is not None:
            return "line %d (%s/%s): %s; %s" % (b["line"], b["group"], b["form"], why,
                                                compare_text(a["text"], b["text"], named))
    return None


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    with open(sys.argv[1]) as f:
        pairs = json.load(f)
    problems = []
    for p in pairs:
        why = compare(p["literal"], p["other"])
        if why:
            problems.append({"label": p["label"], "problem": why})
    print(json.dumps(problems))


if __name__ == "__main__":
    main()
