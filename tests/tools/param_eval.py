#!/usr/bin/python3
"""Evaluates the "$PARAMETER" block of an engine deck for simulation numbers
KNT = FIRST..LAST, as the engine's parameter calculator would: assignment
lines "NAME=expression $$" in order (sweep laws, the F and P sum lines of
value lists, plain expressions), "NAME= SELECT ( KNT ) $$" followed by value
lines of 10 columns, and the field assignments "FIELD=NAME".

usage: param_eval.py DECK --knt FIRST..LAST

Prints "KNT NAME VALUE TOLERANCE" for every name assigned by an expression;
TOLERANCE is the relative rounding that the deck's printed numbers bring
(half a unit in the last printed digit of the least precise number that
filled its field, among those the name's value depends on).
"""
import math
import re
import sys

TOKEN = re.compile(r"""\s*(?:
    (?P<rel>\.(?:EQ|NE|GT|GE|LT|LE|AND|OR|NOT)\.)
  | (?P<num>(?:\d+\.?\d*|\.\d+)(?:[EeDd][+-]?\d+)?)
  | (?P<name>[A-Za-z_][A-Za-z_0-9]*)
  | (?P<op>\*\*|<=|>=|<>|==|[-+*/^(),<>=])
)""", re.VERBOSE)

RELATIONS = {".EQ.": "==", ".NE.": "<>", ".GT.": ">", ".GE.": ">=", ".LT.": "<", ".LE.": "<=", "=": "==",
             "==": "==", "<>": "<>", "<": "<", ">": ">", "<=": "<=", ">=": ">="}


def half_ulp(text):
    """Relative rounding of a printed number. The writer cuts trailing zeros,
    so a number shorter than its 8- or 10-column field was printed whole."""
    if len(text) < 8:
        return 0.0
    mantissa = re.split(r"[EeDd]", text)[0]
    exponent = int(re.split(r"[EeDd]", text)[1]) if re.search(r"[EeDd]", text) else 0
    digits = mantissa.split(".")[1] if "." in mantissa else ""
    value = abs(float(text.replace("D", "E").replace("d", "e")))
    if value == 0:
        return 0.0
    return 0.5 * 10.0 ** (exponent - len(digits)) / value


def tokens(text):
    out = []
    at = 0
    while at < len(text):
        m = TOKEN.match(text, at)
        if not m or m.end() == at:
            if text[at:].strip() == "":
                break
            raise ValueError("cannot read %r" % text[at:])
        at = m.end()
        for kind in ("rel", "num", "name", "op"):
            if m.group(kind) is not None:
                out.append((kind, m.group(kind).upper()))
                break
    return out


FUNCTIONS = {
    "SIN": math.sin, "COS": math.cos, "TAN": math.tan, "EXP": math.exp, "LN": math.log, "LOG": math.log,
    "LOG10": math.log10, "SQRT": math.sqrt, "ABS": abs, "ATAN": math.atan,
    # The program's Variables scale both by pi/180.
    "DEG": lambda x: x * math.pi / 180.0, "RAD": lambda x: x * math.pi / 180.0,
    "MIN": min, "MAX": max, "IF": lambda c, a, b: a if c != 0 else b,
}


class Parser:
    """Precedence, lowest first: .OR., .AND., relations, + -, * /, unary -, ** ^."""

    def __init__(self, toks, env):
        self.toks = toks
        self.at = 0
        self.env = env
        self.tol = 0.0

    def peek(self):
        return self.toks[self.at][1] if self.at < len(self.toks) else None

    def take(self, want=None):
        tok = self.toks[self.at][1]
        if want is not None and tok != want:
            raise ValueError("expected %s, found %s" % (want, tok))
        self.at += 1
        return tok

    def parse(self):
        value = self.logical()
        if self.at != len(self.toks):
            raise ValueError("text after the expression: %s" % self.toks[self.at:])
        return value

    def logical(self):
        value = self.relation()
        while self.peek() in (".AND.", ".OR."):
            op = self.take()
            right = self.relation()
            value = float((value != 0 and right != 0) if op == ".AND." else (value != 0 or right != 0))
        return value

    def relation(self):
        value = self.additive()
        while self.peek() in RELATIONS:
            op = RELATIONS[self.take()]
            right = self.additive()
            value = float({"==": value == right, "<>": value != right, "<": value < right, ">": value > right,
                           "<=": value <= right, ">=": value >= right}[op])
        return value

    def additive(self):
        value = self.term()
        while self.peek() in ("+", "-"):
            value = value + self.term() if self.take() == "+" else value - self.term()
        return value

    def term(self):
        value = self.unary()
        while self.peek() in ("*", "/"):
            value = value * self.unary() if self.take() == "*" else value / self.unary()
        return value

    def unary(self):
        if self.peek() == "-":
            self.take()
            return -self.unary()
        if self.peek() == "+":
            self.take()
            return self.unary()
        if self.peek() == ".NOT.":
            self.take()
            return float(self.unary() == 0)
        return self.power()

    def power(self):
        base = self.primary()
        if self.peek() in ("**", "^"):
            self.take()
            return base ** self.unary()
        return base

    def primary(self):
        kind, tok = self.toks[self.at]
        self.at += 1
        if kind == "num":
            self.tol = max(self.tol, half_ulp(tok))
            return float(tok.replace("D", "E"))
        if tok == "(":
            value = self.logical()
            self.take(")")
            return value
        if kind == "name":
            if self.peek() == "(":
                self.take("(")
                args = [self.logical()]
                while self.peek() == ",":
                    self.take(",")
                    args.append(self.logical())
                self.take(")")
                return float(FUNCTIONS[tok](*args))
            if tok not in self.env:
                raise ValueError("unknown name %s" % tok)
            value, tol = self.env[tok]
            self.tol = max(self.tol, tol)
            return value
        raise ValueError("unexpected %s" % tok)


def block(lines):
    start = next(k for k, line in enumerate(lines) if line.startswith("$PARAMETER"))
    end = lines.index("BLANK $PARAMETER", start)
    return lines[start + 1:end]


def evaluate(lines, knt):
    env = {"KNT": (float(knt), 0.0)}
    assigned = []
    k = 0
    while k < len(lines):
        line = lines[k]
        k += 1
        left, _, right = line.partition("=")
        name = left.strip().upper()
        expression = right.split("$$")[0].strip()
        if expression.upper().replace(" ", "") == "SELECT(KNT)":
            values = []
            while k < len(lines) and "=" not in lines[k]:
                row = lines[k]
                values += [row[c:c + 10] for c in range(0, len(row), 10)]
                k += 1
            values = [v for v in values if v.strip()]
            pick = values[min(knt, len(values)) - 1].strip()
            env[name] = (float(pick), half_ulp(pick))
        else:
            p = Parser(tokens(expression), env)
            env[name] = (p.parse(), p.tol)
        if name not in assigned:
            assigned.append(name)
    return env, assigned


def main(argv):
    if len(argv) != 4 or argv[2] != "--knt":
        sys.stderr.write(__doc__)
        return 2
    first, _, last = argv[3].partition("..")
    first, last = int(first), int(last or first)
    with open(argv[1], "rb") as f:
        lines = f.read().decode("cp1252").split("\r\n")
    lines = block(lines)
    for knt in range(first, last + 1):
        env, assigned = evaluate(lines, knt)
        for name in assigned:
            value, tol = env[name]
            print("%d %s %.17g %.3g" % (knt, name, value, tol))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
