#!/usr/bin/python3
"""Checks a deck's MODELS section on its own terms: every "MMnnnn" input
that a USE block reads is declared exactly once in the section's INPUT
list, no network quantity is declared twice, every model text appears
once, and every used model has its text.

usage: check_models.py FILE    (exit 1 with the findings on stdout)
"""
import re
import sys

DECLARATION = re.compile(r"^  (MM\d{4}) \{(\w*)\((.*)\)\}$")
INPUT_VALUE = re.compile(r"^  (.+?):= (.*)$")


def check(lines):
    problems = []
    try:
        start = lines.index("MODELS")
        end = lines.index("ENDMODELS", start)
    except ValueError:
        return ["no MODELS ... ENDMODELS section"]
    body = lines[start + 1:end]

    declared = {}
    quantities = {}
    i = 0
    if i < len(body) and body[i] == "INPUT":
        i += 1
        while i < len(body) and body[i].startswith("  "):
            m = DECLARATION.match(body[i])
            if not m:
                problems.append("not a declaration: %r" % body[i])
            else:
                name, kind, node = m.groups()
                declared[name] = declared.get(name, 0) + 1
                key = (kind, node)
                if key in quantities:
                    problems.append("%s(%s) declared as %s and %s" % (kind, node, quantities[key], name))
                quantities[key] = name
            i += 1
    for name, n in declared.items():
        if n != 1:
            problems.append("%s declared %d times" % (name, n))

    texts = {}
    used = []
    use_names = set()
    in_use = None
    sub = None
    for line in body[i:]:
        words = line.split()
        if in_use is None:
            if words and words[0].upper() == "MODEL" and len(words) > 1:
                texts[words[1].upper()] = texts.get(words[1].upper(), 0) + 1
            elif words[:1] == ["USE"] and len(words) == 4 and words[2] == "AS":
                in_use = words[1].upper()
                used.append(in_use)
                if words[3] in use_names:
                    problems.append("use name %s given twice" % words[3])
                use_names.add(words[3])
                sub = None
            continue
        if line == "ENDUSE":
            in_use = None
        elif line in ("INPUT", "DATA", "OUTPUT"):
            sub = line
        elif sub == "INPUT":
            m = INPUT_VALUE.match(line)
            if not m:
                problems.append("USE %s: not an input: %r" % (in_use, line))
            elif re.fullmatch(r"MM\d{4}", m.group(2)) and declared.get(m.group(2), 0) != 1:
                problems.append("USE %s reads %s, declared %d times" % (in_use, m.group(2),
                                                                        declared.get(m.group(2), 0)))
    if in_use is not None:
        problems.append("USE %s has no ENDUSE" % in_use)
    for name, n in texts.items():
        if n != 1:
            problems.append("model text %s written %d times" % (name, n))
    for name in used:
        if name not in texts:
            problems.append("model %s is used without its text" % name)
    return problems


def main():
    with open(sys.argv[1], "rb") as f:
        lines = f.read().decode("cp1252").replace("\r\n", "\n").split("\n")
    problems = check(lines)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
