#!/usr/bin/python3
"""Checks the control blocks that machine cards put into an input deck.

usage: machine_tacs_check.py DECK...

A block runs from a "/TACS" card to the next card that switches the section
("/BRANCH", "/SWITCH", "/SOURCE" ...). In every block each "98" statement of
the form NAME  =EXPRESSION must parse with a small expression grammar
(numbers, names, + - * / **, parentheses, function calls and the logical
operators .AND. .OR. .NOT. .GT. .GE. .LT. .LE. .EQ. .NE.); every name in a
card is at most 6 characters long; every name a card reads (statements,
transfer-function inputs and limits, devices, "33" output cards, and the
"60" sources of the whole deck) is produced somewhere in the deck's blocks
(a "90", "91", "92" or "93" card, a transfer function or a "98" card) or is
a built-in variable.

Prints one line "DECK:LINE: problem" per finding and, on success, the
number of blocks and statements; exit status 1 when any finding.
"""
import re
import sys

BUILT_IN = {"TIMEX", "DELTAT", "UNITY", "ZERO", "MINUS1", "PLUS1", "INFNTY", "ISTEP", "FREQHZ", "OMEGAR"}
FUNCTIONS = {"SQRT", "EXP", "ABS", "INVRS", "SIN", "COS", "TAN", "LOG", "LOG10", "SIGN", "TRUNC", "MINUS", "NOT"}
LOGICAL = re.compile(r"\.(AND|OR|NOT|GT|GE|LT|LE|EQ|NE)\.", re.I)
NUMBER = re.compile(r"(\d+(\.(?![A-Za-z]+\.)\d*)?|\.\d+)([EeDd][+-]?\d+)?")
NAME = re.compile(r"[A-Za-z][A-Za-z0-9_]*")
NUMERIC_CARD = re.compile(r"^[\s0-9.+\-EeDd]*$")


class ParseError(Exception):
    pass


def tokens(text):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        m = LOGICAL.match(text, i)
        if m:
            out.append(("op", "." + m.group(1).upper() + "."))
            i = m.end()
            continue
        m = NUMBER.match(text, i)
        if m and (c.isdigit() or c == "."):
            out.append(("num", m.group(0)))
            i = m.end()
            continue
        m = NAME.match(text, i)
        if m:
            out.append(("name", m.group(0)))
            i = m.end()
            continue
        if text.startswith("**", i):
            out.append(("op", "**"))
            i += 2
            continue
        if c in "+-*/(),":
            out.append(("op", c))
            i += 1
            continue
        raise ParseError("unexpected %r" % c)
    return out


class Parser:
    """expr := and {.OR. and}; and := not {.AND. not}; not := [.NOT.] rel;
    rel := sum [relop sum]; sum := term {(+|-) term}; term := unary {(*|/) unary};
    unary := [+|-] power; power := atom [** unary];
    atom := number | name | name ( expr {, expr} ) | ( expr )"""

    def __init__(self, toks):
        self.toks = toks
        self.pos = 0
        self.names = []

    def peek(self):
        return self.toks[self.pos] if self.pos < len(self.toks) else (None, None)

    def take(self, value=None):
        t = self.peek()
        if t[0] is None or (value is not None and t[1] != value):
            raise ParseError("expected %s" % (value or "more"))
        self.pos += 1
        return t

    def parse(self):
        self.expr()
        if self.pos != len(self.toks):
            raise ParseError("trailing %r" % (self.peek()[1],))
        return self.names

    def expr(self):
        self.conj()
        while self.peek() == ("op", ".OR."):
            self.take()
            self.conj()

    def conj(self):
        self.neg()
        while self.peek() == ("op", ".AND."):
            self.take()
            self.neg()

    def neg(self):
        if self.peek() == ("op", ".NOT."):
            self.take()
        self.rel()

    def rel(self):
        self.sum()
        if self.peek()[1] in (".GT.", ".GE.", ".LT.", ".LE.", ".EQ.", ".NE."):
            self.take()
            self.sum()

    def sum(self):
        self.term()
        while self.peek()[1] in ("+", "-"):
            self.take()
            self.term()

    def term(self):
        self.unary()
        while self.peek()[1] in ("*", "/"):
            self.take()
            self.unary()

    def unary(self):
        if self.peek()[1] in ("+", "-"):
            self.take()
        self.power()

    def power(self):
        self.atom()
        if self.peek()[1] == "**":
            self.take()
            self.unary()

    def atom(self):
        kind, value = self.take()
        if kind == "num":
            return
        if kind == "name":
            if self.peek()[1] == "(":
                if value.upper() not in FUNCTIONS:
                    raise ParseError("unknown function %s" % value)
                self.take("(")
                self.expr()
                while self.peek()[1] == ",":
                    self.take()
                    self.expr()
                self.take(")")
            else:
                self.names.append(value.upper())
            return
        if value == "(":
            self.expr()
            self.take(")")
            return
        raise ParseError("unexpected %r" % value)


def field(card, a, b):
    return card[a - 1:b].strip().upper()


def check_deck(name, lines):
    found = []
    produced = set()
    reads = []  # (line, name)
    blocks = statements = 0
    inside = False
    after_head = 0
    for no, raw in enumerate(lines, 1):
        card = raw.rstrip()
        if card.startswith("/"):
            inside = card.upper() == "/TACS"
            blocks += inside
            after_head = 0
            if card.upper() == "/SOURCE":
                pass
            continue
        if card.startswith("60") and not inside:
            reads.append((no, field(card, 3, 8)))
            continue
        if not inside or card.startswith("C ") or card == "C" or card.startswith("$") or card.startswith("TACS "):
            continue
        if after_head > 0 and NUMERIC_CARD.match(card):
            after_head -= 1
            continue
        after_head = 0
        head = card[:2]
        out = field(card, 3, 8)
        if len(card[2:8].strip()) > 6 or (out and not NAME.fullmatch(out)):
            found.append("%s:%d: bad name %r" % (name, no, card[2:8]))
        if head in ("90", "91", "92", "93", "11", "14", "23", "24"):
            produced.add(out)
        elif head == "33":
            for k in range(2, min(len(card), 80), 6):
                n = card[k:k + 6].strip().upper()
                if n:
                    reads.append((no, n))
        elif head == "98" and card[8:11] == "  =":
            statements += 1
            produced.add(out)
            text = card[11:].split("{", 1)[0].replace(" ", "")
            try:
                for n in Parser(tokens(text)).parse():
                    if len(n) > 6:
                        found.append("%s:%d: name %s has more than 6 characters" % (name, no, n))
                    reads.append((no, n))
            except ParseError as e:
                found.append("%s:%d: statement does not parse: %s" % (name, no, e))
        elif head == "98" and card[8:10] in ("53", "60"):
            produced.add(out)
            body = card[10:].split("{", 1)[0]
            for n in re.findall(r"[+-]\s*([A-Za-z][A-Za-z0-9_]*)", body[:40]):
                reads.append((no, n.upper()))
            for a, b in ((69, 74), (75, 80)):
                n = field(card, a, b)
                if n and NAME.fullmatch(n):
                    reads.append((no, n))
        elif head in (" 0", " 1", " 2", " 3"):
            produced.add(out)
            after_head = int(head) + 1 if head.strip() != "0" else 0
            body = card.split("{", 1)[0]
            for n in re.findall(r"[+-]\s*([A-Za-z][A-Za-z0-9_]*)", body[10:50]):
                reads.append((no, n.upper()))
            for a, b in ((69, 74), (75, 80)):
                n = field(body, a, b)
                if n and NAME.fullmatch(n):
                    reads.append((no, n))
        else:
            found.append("%s:%d: unknown control card %r" % (name, no, card[:10]))
    for no, n in reads:
        if len(n) > 6:
            found.append("%s:%d: name %s has more than 6 characters" % (name, no, n))
        if n not in produced and n not in BUILT_IN:
            found.append("%s:%d: %s is read but produced nowhere" % (name, no, n))
    return found, blocks, statements


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    found = []
    summary = []
    for name in argv[1:]:
        with open(name, "rb") as f:
            lines = f.read().decode("cp1252").split("\r\n")
        f_, blocks, statements = check_deck(name, lines)
        found += f_
        summary.append("%s: %d blocks, %d statements" % (name, blocks, statements))
    for line in found:
        print(line)
    if not found:
        for line in summary:
            print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
