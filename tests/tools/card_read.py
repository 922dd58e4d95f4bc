#!/usr/bin/python3
"""Reads engine input decks back into named fields, by column tables alone.

usage: card_read.py [--json] DECK...    (with --json and several decks: a
                                        list of their card lists)
       card_read.py --samples [--width W] FILE    (a fixed-column sample file)

Shares nothing with the deck writer: what a card holds is found from the
column tables of the card forms, which live in the modules
card_tables_<group>.py beside this file (every such module found there is
loaded, in name order).

Module format
-------------
A table module defines:

  GROUP     the group name (default: the part of the file name after
            "card_tables_").
  FORMS     a list of card forms, in the order they are tried. Each form is a
            dict:
              "name":     the form's name, unique within the group;
              "section":  the deck section its cards stand in: one of HEADER,
                          TACS, MODELS, BRANCH, SWITCH, SOURCE, STATISTICS,
                          INITIAL, OUTPUT, LOADFLOW (see SECTION_CARDS);
              "vintage":  0 (normal layout), 1 (high-precision layout) or
                          None (either); optional, default None;
              "priority": forms are tried by ascending priority, then module
                          by module, then in list order; optional, default 50.
                          A form without literal columns should take 90, so
                          that it never hides a more specific form;
              "fields":   a list of (name, first, last, kind), columns 1-based
                          and inclusive. Kinds:
                            "node"    a 6-character node name, trimmed ("" is
                                      ground);
                            "text"    any text, trimmed;
                            "real"    a number, blank reads 0; a name of
                                      letters, digits and "_" (a parameter
                                      of "$PARAMETER") reads as that text;
                            "int"     a whole number, blank reads 0;
                            "=TEXT"   exactly TEXT (not stored);
                            "?TEXT"   TEXT or blanks (stored as True/False);
                            "blank"   blanks only (not stored);
                            "names"   6-character names from `first` to the
                                      end of the card (up to `last`), a list
                                      of trimmed names (blank ones kept);
                          columns after the last field must be blank unless
                          the form says "rest": True.
  ROWS      optional: {row name: [form names]}, the forms a row (a support
            name of the writer) writes; reported with each card as "rows".

A card matches a form when every field reads as its kind. `vintage` is a
preference: forms of the deck's current "$VINTAGE" state are tried first,
then the others.

API
---
read_deck(path) -> list of cards, each a dict:
  "line" (1-based), "text", "section", "group" and "form" (None when no form
  matched; "comment", "control" and "blank" for comment, "$" and "BLANK"
  cards), "fields" {name: value}, "steps" {name: half a unit of the field's
  last printed digit, for numbers}, "rows" (row names using the form).
parse_card(card, group, form_name) -> (fields, steps), or None when the card
  does not read as that form.
read_samples(path, width=8) -> rows of numbers of a fixed-column file.
"""
import glob
import importlib.util
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# Cards that open a section.
SECTION_CARDS = {
    "/BRANCH": "BRANCH", "/SWITCH": "SWITCH", "/SOURCE": "SOURCE", "/OUTPUT": "OUTPUT", "/INITIAL": "INITIAL",
    "/STATISTICS": "STATISTICS", "/LOAD FLOW": "LOADFLOW", "MODELS": "MODELS", "TACS HYBRID": "TACS",
    "TACS STAND ALONE": "TACS",
}
NUMBER = re.compile(r"^[+-]?(\d+\.?\d*|\.\d+)([EeDd][+-]?\d+)?$")
INTEGER = re.compile(r"^[+-]?\d+$")
PARAM_NAME = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")


class Form:
    def __init__(self, group, order, table):
        self.group = group
        self.name = table["name"]
        self.section = table["section"]
        self.vintage = table.get("vintage")
        self.priority = table.get("priority", 50)
        self.fields = [tuple(f) for f in table["fields"]]
        self.rest = table.get("rest", False)
        self.order = order
        self.rows = []
        self.end = max(f[2] for f in self.fields) if self.fields else 0


def _load_modules(folder=HERE):
    forms = []
    for path in sorted(glob.glob(os.path.join(folder, "card_tables_*.py"))):
        stem = os.path.splitext(os.path.basename(path))[0]
        found = importlib.util.spec_from_file_location(stem, path)
        module = importlib.util.module_from_spec(found)
        found.loader.exec_module(module)
        group = getattr(module, "GROUP", stem[len("card_tables_"):])
        own = {}
        for spec_form in module.FORMS:
            form = Form(group, len(forms), spec_form)
            own[form.name] = form
            forms.append(form)
        for row, names in getattr(module, "ROWS", {}).items():
            for name in names:
                if name in own and row not in own[name].rows:
                    own[name].rows.append(row)
    forms.sort(key=lambda f: (f.priority, f.order))
    return forms


_FORMS = None


def forms():
    global _FORMS
    if _FORMS is None:
        _FORMS = _load_modules()
    return _FORMS


def number_step(text):
    """Half a unit of the last printed digit of a number's text."""
    t = text.strip().upper().replace("D", "E")
    mantissa, _, exponent = t.partition("E")
    exp = int(exponent) if exponent else 0
    mantissa = mantissa.lstrip("+-")
    if "." in mantissa:
        decimals = len(mantissa.split(".", 1)[1])
    else:
        decimals = 0
    return 0.5 * 10.0 ** (exp - decimals)


def read_number(text):
    t = text.strip()
    if not NUMBER.match(t):
        raise ValueError(t)
    return float(t.upper().replace("D", "E"))


def _read_field(card, field):
    """(ok, value, step, store) for one field of a card."""
    name, first, last, kind = field
    raw = card[first - 1:last]
    text = raw.strip()
    if kind.startswith("="):
        return raw.ljust(last - first + 1) == kind[1:].ljust(last - first + 1), None, None, False
    if kind.startswith("?"):
        if text == "":
            return True, False, None, True
        return raw.ljust(last - first + 1) == kind[1:].ljust(last - first + 1), True, None, True
    if kind == "blank":
        return text == "", None, None, False
    if kind in ("node", "text"):
        return True, text.upper() if kind == "node" else text, None, True
    if kind == "names":
        # Blank names stay: a blank second name of a pair is part of the card.
        return True, [card[i:i + 6].strip() for i in range(first - 1, min(len(card), last), 6)], None, True
    if text == "":
        return True, 0 if kind == "int" else 0.0, 0.0, True
    if raw.ljust(last - first + 1).endswith(" "):
        return False, None, None, True  # numbers stand right-justified
    if kind == "int":
        if INTEGER.match(text):
            return True, int(text), 0.5, True
        return False, None, None, True
    if kind == "real":
        if NUMBER.match(text):
            return True, read_number(text), number_step(text), True
        if PARAM_NAME.match(text):
            return True, text, None, True
        return False, None, None, True
    raise ValueError("unknown field kind %r" % kind)


def _parse(card, form):
    if len(card) > form.end and not form.rest and card[form.end:].strip():
        return None
    fields, steps = {}, {}
    for field in form.fields:
        ok, value, step, store = _read_field(card, field)
        if not ok:
            return None
        if store:
            fields[field[0]] = value
            if step is not None:
                steps[field[0]] = step
    return fields, steps


def parse_card(card, group, form_name):
    for form in forms():
        if form.group == group and form.name == form_name:
            return _parse(card, form)
    raise KeyError("%s/%s" % (group, form_name))


def classify(card, section, vintage):
    """The first form the card reads as: (form, fields, steps) or None."""
    candidates = [f for f in forms() if f.section == section]
    preferred = [f for f in candidates if f.vintage is None or f.vintage == vintage]
    others = [f for f in candidates if f.vintage is not None and f.vintage != vintage]
    for form in preferred + others:
        got = _parse(card, form)
        if got is not None:
            return form, got[0], got[1]
    return None


def split_cards(data):
    text = data.decode("cp1252", errors="replace")
    lines = text.split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    return [line.rstrip("\n") for line in lines]


def read_deck(path):
    with open(path, "rb") as f:
        return read_cards(split_cards(f.read()))


def read_cards(cards):
    out = []
    section = "HEADER"
    vintage = 0
    for no, card in enumerate(cards, 1):
        entry = {"line": no, "text": card, "section": section, "group": None, "form": None, "fields": {},
                 "steps": {}, "rows": []}
        word = card.strip().upper()
        if card in SECTION_CARDS:
            section = SECTION_CARDS[card]
            entry["section"] = section
            entry["group"] = entry["form"] = "control"
        elif word == "ENDMODELS":
            entry["group"] = entry["form"] = "control"
            section = "HEADER"
        elif card.startswith("C ") or card == "C":
            entry["group"] = entry["form"] = "comment"
        elif card.startswith("$"):
            entry["group"] = entry["form"] = "control"
            if word.replace(" ", "").startswith("$VINTAGE,"):
                vintage = 1 if word.replace(" ", "")[len("$VINTAGE,"):].rstrip(",") == "1" else 0
        elif card.startswith("BLANK") or word == "BEGIN NEW DATA CASE":
            entry["group"] = entry["form"] = "blank"
        else:
            got = classify(card, section, vintage)
            if got is not None:
                form, fields, steps = got
                entry.update(group=form.group, form=form.name, fields=fields, steps=steps, rows=list(form.rows))
        out.append(entry)
    return out


def read_samples(path, width=8):
    rows = []
    with open(path, "rb") as f:
        for line in split_cards(f.read()):
            rows.append([read_number(line[i:i + width]) for i in range(0, len(line), width)
                         if line[i:i + width].strip()])
    return rows


def main(argv):
    args = argv[1:]
    as_json = "--json" in args
    args = [a for a in args if a != "--json"]
    if args and args[0] == "--samples":
        width = 8
        if len(args) >= 3 and args[1] == "--width":
            width = int(args[2])
            args = args[2:]
        if len(args) != 2:
            sys.stderr.write(__doc__)
            return 2
        rows = read_samples(args[1], width)
        print(json.dumps(rows) if as_json else "\n".join(" ".join(repr(x) for x in r) for r in rows))
        return 0
    if not args:
        sys.stderr.write(__doc__)
        return 2
    decks = [read_deck(path) for path in args]
    if as_json:
        print(json.dumps(decks[0] if len(decks) == 1 else decks, indent=1))
        return 0
    cards = [c for deck in decks for c in deck]
    for c in cards:
        if c["group"] in ("comment", "control", "blank"):
            continue
        what = "%s/%s" % (c["group"], c["form"]) if c["form"] else "?"
        values = " ".join("%s=%r" % kv for kv in c["fields"].items())
        print("%d %s %s %s" % (c["line"], c["section"], what, values))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
