"""The member table of the library walks (library_members.txt beside this
file; its head comment gives the statements), as far as the references read
it: which members each walk's families hold."""
import os

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "library_members.txt")


def tokens(line, at):
    """Words, quoted texts ("" inside is one quote; a quoted part inside a
    word joins it) and ';' on their own, up to a '#' outside quotes."""
    out, i = [], 0
    while i < len(line):
        c = line[i]
        if c == "#":
            break
        if c in " \t\r\n":
            i += 1
            continue
        if c == ";":
            out.append(";")
            i += 1
            continue
        word = ""
        while i < len(line) and line[i] not in " \t\r\n;":
            if line[i] != '"':
                word += line[i]
                i += 1
                continue
            i += 1
            while True:
                if i >= len(line):
                    raise ValueError("line %d: a text has no closing quote" % at)
                if line[i] == '"':
                    if line[i + 1:i + 2] == '"':
                        word += '"'
                        i += 2
                        continue
                    i += 1
                    break
                word += line[i]
                i += 1
        out.append(word)
    return out


def families(path=TABLE):
    """{(walk, family): [member, ...]} in table order, a member once per
    family it has a case in."""
    out = {}
    current = {}
    member = None

    def case(words, at):
        if member is None:
            raise ValueError("line %d: a case outside a member's row" % at)
        walk = words[0]
        if len(words) < 2 or words[1] in ("harness", "no"):
            return
        family = current.get(walk)
        for w in words[2:]:
            if w.startswith("family="):
                family = w[len("family="):]
        if family is None:
            raise ValueError("line %d: a case before its walk's first family" % at)
        names = out.setdefault((walk, family), [])
        if member not in names:
            names.append(member)

    with open(path, encoding="utf-8") as f:
        for at, line in enumerate(f, 1):
            words = tokens(line, at)
            if not words:
                continue
            parts = [[]]
            for w in words:
                if w == ";":
                    parts.append([])
                else:
                    parts[-1].append(w)
            if line[0] in " \t":
                case(parts[0], at)
                continue
            if parts[0][0] == "family":
                current[parts[0][1]] = parts[0][2]
            elif parts[0][0] == "member":
                member = parts[0][1]
            for p in parts[1:]:
                case(p, at)
    return out


def family(walk, name, path=TABLE):
    """The members of one family of a walk; a family the table does not hold
    is a fault of the caller's, not an empty set."""
    held = families(path)
    if (walk, name) not in held:
        raise KeyError("the member table has no family %r in the %s walk" % (name, walk))
    return frozenset(held[(walk, name)])
