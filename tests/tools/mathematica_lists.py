#!/usr/bin/python3
"""Reads the subset of Mathematica that the MATKA export writes and prints
each assignment as "name hex hex ...", one 16-digit big-endian bit pattern of
the double per element.

The subset: assignments  NAME = { NUMBER , NUMBER , ... }  with any white
space (CR LF included) between tokens. NAME is a letter followed by letters
and digits ("_" would be a pattern there). NUMBER is an optional "-", digits
with exactly one point, and an optional "*^" exponent ("E" is Euler's number,
so an "e" or "E" is refused); Infinity, -Infinity and Indeterminate stand for
the non-finite values. Anything else, or a name assigned twice, is an error
(exit status 1, the reason on standard error).
"""
import re
import struct
import sys

TOKEN = re.compile(r"\s*(?:(?P<name>[A-Za-z][A-Za-z0-9]*)|(?P<num>-?(?:\d+\.\d*|\.\d+)(?:\*\^-?\d+)?)"
                   r"|(?P<punct>[={},]))")
SPECIAL = {"Infinity": float("inf"), "Indeterminate": float("nan")}


def tokens(text):
    pos = 0
    while True:
        while pos < len(text) and text[pos].isspace():
            pos += 1
        if pos == len(text):
            return
        if text.startswith("-Infinity", pos):
            yield ("num", "-Infinity", pos)
            pos += len("-Infinity")
            continue
        m = TOKEN.match(text, pos)
        if not m or m.end() == pos:
            raise ValueError("unreadable text at %d: %r" % (pos, text[pos:pos + 20]))
        kind = m.lastgroup
        yield (kind, m.group(kind), m.start(kind))
        pos = m.end()


def value(text):
    if text in SPECIAL:
        return SPECIAL[text]
    if text == "-Infinity":
        return float("-inf")
    mantissa, _, exponent = text.partition("*^")
    return float(mantissa + ("e" + exponent if exponent else ""))


def parse(text):
    seq = list(tokens(text))
    i = 0
    names = set()
    out = []

    def expect(kind, what=None):
        nonlocal i
        if i >= len(seq) or seq[i][0] != kind or (what is not None and seq[i][1] != what):
            where = seq[i][2] if i < len(seq) else len(text)
            raise ValueError("expected %s at %d" % (what or kind, where))
        i += 1
        return seq[i - 1][1]

    while i < len(seq):
        name = expect("name")
        if name in SPECIAL:
            raise ValueError("reserved name %s" % name)
        if name in names:
            raise ValueError("name %s assigned twice" % name)
        names.add(name)
        expect("punct", "=")
        expect("punct", "{")
        values = []
        if not (i < len(seq) and seq[i] == ("punct", "}", seq[i][2])):
            while True:
                kind, tok, _ = seq[i] if i < len(seq) else (None, None, None)
                if kind == "num" or tok in SPECIAL:
                    values.append(value(tok))
                    i += 1
                else:
                    expect("num")
                if i < len(seq) and seq[i][:2] == ("punct", ","):
                    i += 1
                    continue
                break
        expect("punct", "}")
        out.append((name, values))
    return out


def main(path):
    with open(path, "r", encoding="ascii", newline="") as f:
        text = f.read()
    try:
        lists = parse(text)
    except ValueError as e:
        sys.stderr.write("%s: %s\n" % (path, e))
        return 1
    for name, values in lists:
        print(" ".join([name] + [struct.pack(">d", v).hex() for v in values]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
