#!/usr/bin/env python3
"""Substitutes fresh names into library files written from punch files and
checks that only the name and length fields of the branch cards change.

A library file starts with the argument-reference cards KARD (line of the
branch part, "/BRANCH" being line 1), KARG (argument: positive into the ARG
list, negative into the DUM list), KBEG and KEND (first and last column of
the field) and KTEX (1 a name, 0 a number); continuation lines start with
four blanks. The branch part follows "/BRANCH" up to "$EOF", then the ARG
(and NUM) and DUM lists.

Checks, per file:
- the five cards have the same number of fields; every field lies on a line
  of the branch part;
- a name field is one of the name columns 3-8, 9-14, 15-20, 21-26 and holds
  a name; a number field is a length field (45-50, or 63-74's last six
  columns 69-74) and holds "length", which is an argument of the NUM list;
- no two fields overlap; every ARG and DUM entry is referenced;
- after putting a fresh name (or a length value) into every field, each
  branch line differs from the written one only inside its fields, and no
  placeholder name is left in a name field.

With --self-test FILE it checks instead that faults put into a good file
(a field shifted, a field on the wrong line, an argument left out, a
number field on a name) are found.

Usage: lib_substitute_check.py [--self-test] FILE_OR_FOLDER...   (exit 1 on a failure)
"""
import os
import sys

KEYS = ("KARD", "KARG", "KBEG", "KEND", "KTEX")
NAME_FIELDS = {(3, 8), (9, 14), (15, 20), (21, 26)}
LENGTH_FIELDS = {(45, 50), (69, 74)}


class LibError(Exception):
    pass


def split_list(lines, key):
    """Entries of the list lines beginning with `key` ("ARG", "NUM", "DUM")."""
    out = []
    for line in lines:
        if line.startswith(key + ","):
            out += [e.strip() for e in line[len(key) + 1:].split(",")]
    return out


def parse(text):
    lines = text.split("\n")
    lines = [l[:-1] if l.endswith("\r") else l for l in lines]
    cards = {k: [] for k in KEYS}
    i = 0
    key = None
    while i < len(lines) and lines[i] != "/BRANCH":
        line = lines[i]
        if line[:4] in KEYS:
            key = line[:4]
        elif not line.startswith("    ") or key is None:
            raise LibError("line %d: not an argument-reference card: %r" % (i + 1, line))
        body = line[4:]
        if len(body) % 3:
            raise LibError("line %d: fields are not 3 columns wide" % (i + 1))
        for c in range(0, len(body), 3):
            try:
                cards[key].append(int(body[c:c + 3]))
            except ValueError:
                raise LibError("line %d: field %r is not an integer" % (i + 1, body[c:c + 3]))
        i += 1
    if i == len(lines):
        raise LibError("no /BRANCH line")
    branch_start = i
    try:
        eof = lines.index("$EOF", i)
    except ValueError:
        raise LibError("no $EOF line")
    branch = lines[branch_start:eof]  # branch[0] is "/BRANCH": line 1
    tail = lines[eof + 1:]
    counts = {k: len(v) for k, v in cards.items()}
    if len(set(counts.values())) != 1 or counts["KARD"] == 0:
        raise LibError("the argument-reference cards differ in length: %s" % counts)
    fields = list(zip(*(cards[k] for k in KEYS)))
    return fields, branch, split_list(tail, "ARG"), split_list(tail, "NUM"), split_list(tail, "DUM")


def fresh_values(args, nums, dums):
    """A fresh name (or number) for every ARG and DUM entry."""
    values = {}
    for k, name in enumerate(args, 1):
        values[k] = "%.6g" % (12.5 + k) if name in nums else "Q%05d" % (70000 + k)
    for k, _ in enumerate(dums, 1):
        values[-k] = "W%05d" % (30000 + k)
    return values


def check(text):
    fields, branch, args, nums, dums = parse(text)
    if not args:
        raise LibError("no ARG list")
    values = fresh_values(args, nums, dums)
    new = [l.ljust(80) for l in branch]
    spans = {}
    referenced = set()
    for n, (line, arg, beg, end, tex) in enumerate(fields, 1):
        where = "field %d (line %d, columns %d-%d)" % (n, line, beg, end)
        if not 2 <= line <= len(branch):
            raise LibError("%s: no such branch line" % where)
        if arg == 0 or (arg > 0 and arg > len(args)) or (arg < 0 and -arg > len(dums)):
            raise LibError("%s: argument %d is not in the lists" % (where, arg))
        referenced.add(arg)
        old = branch[line - 1].ljust(80)[beg - 1:end]
        if tex == 1:
            if (beg, end) not in NAME_FIELDS:
                raise LibError("%s: not a name field" % where)
            if not old.strip() or " " in old.strip():
                raise LibError("%s: holds no name: %r" % (where, old))
            if arg > 0 and args[arg - 1] in nums:
                raise LibError("%s: a name field given the number %s" % (where, args[arg - 1]))
        elif tex == 0:
            if (beg, end) not in LENGTH_FIELDS:
                raise LibError("%s: not a length field" % where)
            if old.strip() != "length" or arg < 0 or args[arg - 1] not in nums:
                raise LibError("%s: holds %r for argument %d, not the length" % (where, old, arg))
        else:
            raise LibError("%s: KTEX %d" % (where, tex))
        for c in range(beg, end + 1):
            if (line, c) in spans:
                raise LibError("%s overlaps field %d" % (where, spans[(line, c)]))
            spans[(line, c)] = n
        value = values[arg]
        value = value.ljust(end - beg + 1) if tex == 1 else value.rjust(end - beg + 1)
        s = new[line - 1]
        new[line - 1] = s[:beg - 1] + value + s[end:]
    missing = [a for a in range(1, len(args) + 1) if a not in referenced]
    missing += [-d for d in range(1, len(dums) + 1) if -d not in referenced]
    if missing:
        raise LibError("arguments never referenced: %s" % missing)
    changed = 0
    for i, (a, b) in enumerate(zip(branch, new), 1):
        a = a.ljust(80)
        for c, (x, y) in enumerate(zip(a, b), 1):
            if x != y:
                changed += 1
                if (i, c) not in spans:
                    raise LibError("line %d column %d changed outside every field" % (i, c))
        if len(b) != len(a):
            raise LibError("line %d changed its length" % i)
    placeholders = set(args) | set(dums)
    for (i, c), n in spans.items():
        beg, end = fields[n - 1][2], fields[n - 1][3]
        if c == beg and new[i - 1][beg - 1:end].strip() in placeholders:
            raise LibError("line %d: placeholder left in columns %d-%d" % (i, beg, end))
    return len(fields), changed


def files_of(paths):
    for p in paths:
        if os.path.isdir(p):
            for name in sorted(os.listdir(p)):
                if name.lower().endswith(".lib"):
                    yield os.path.join(p, name)
        else:
            yield p


def replace_card(text, key, fn):
    """`text` with the fields of card `key` (first line only) changed by fn."""
    lines = text.split("\r\n")
    for i, line in enumerate(lines):
        if line.startswith(key):
            vals = [int(line[c:c + 3]) for c in range(4, len(line), 3)]
            lines[i] = key + "".join("%3d" % v for v in fn(vals))
    return "\r\n".join(lines)


def self_test(path):
    with open(path, "rb") as f:
        good = f.read().decode("latin-1")
    check(good)
    faults = {
        "field shifted": replace_card(good, "KBEG", lambda v: [v[0] + 1] + v[1:]),
        "field on another line": replace_card(good, "KARD", lambda v: [v[0] + 1] + v[1:]),
        "argument left out": replace_card(good, "KARG", lambda v: [v[1]] + v[1:]),
        "number on a name": replace_card(good, "KTEX", lambda v: [0] + v[1:]),
        "fields overlap": replace_card(replace_card(good, "KBEG", lambda v: [v[0], v[0]] + v[2:]),
                                       "KEND", lambda v: [v[0], v[0]] + v[2:]),
    }
    failed = passed = 0
    for what, text in faults.items():
        try:
            check(text)
            print("FAIL %s: not found" % what)
            failed += 1
        except LibError as e:
            print("ok   %s: %s" % (what, e))
            passed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


def main(argv):
    if len(argv) == 3 and argv[1] == "--self-test":
        return self_test(argv[2])
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[-1])
        return 2
    failed = passed = 0
    for path in files_of(argv[1:]):
        with open(path, "rb") as f:
            text = f.read().decode("latin-1")
        try:
            n, changed = check(text)
            print("ok   %s: %d fields, %d columns substituted" % (os.path.basename(path), n, changed))
            passed += 1
        except LibError as e:
            print("FAIL %s: %s" % (os.path.basename(path), e))
            failed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
