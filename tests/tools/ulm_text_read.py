#!/usr/bin/python3
"""Reads both texts of a fitted universal line model back into numbers and
compares them with the record that lcc-fit printed.

    ulm_text_read.py DUMP DATA_TEXT CONST_TEXT

DUMP is the output of `lcc-fit CASE --model ulm`; DATA_TEXT and CONST_TEXT
those of `--text` and `--text --const`. The data text is read alone: a pole
written positive is a complex pole (its negated real part, then its imaginary
part), a negative one is real. Prints "ok" or the differences (exit 1).
Standard library only."""
import re
import sys

REL = 1e-14  # 15 significant digits


def read_dump(path):
    rec = {"vec": {}, "mat": {}, "GroupPoles": []}
    for line in open(path):
        w = line.split()
        if not w:
            continue
        if w[0] in ("NumPhases", "PolesY", "ModesH", "PolesH"):
            rec[w[0]] = int(w[1])
        elif w[0] == "GroupPoles":
            rec["GroupPoles"].append(int(w[2]))
        elif w[0] in ("Tau", "YcPoles", "YcD", "HPoles"):
            rec["vec"].setdefault(w[0], []).append(complex(float(w[2]), float(w[3])))
        elif w[0] in ("YcResidues", "HResidues"):
            m = rec["mat"].setdefault(w[0], {})
            m[(int(w[1]), int(w[2]))] = complex(float(w[3]), float(w[4]))
    return rec


def lines_of(path):
    raw = open(path, "rb").read()
    text = raw.decode("cp1252")
    if text and not text.endswith("\r\n"):
        raise SystemExit("%s: last line not ended by CR LF" % path)
    lines = text.split("\r\n")[:-1]
    if any("\n" in l or "\r" in l for l in lines):
        raise SystemExit("%s: a line not ended by CR LF" % path)
    return lines


class Diff:
    def __init__(self):
        self.errors = []

    def num(self, what, got, want):
        if abs(got - want) > REL * max(abs(want), 1e-300):
            self.errors.append("%s: text %r, record %r" % (what, got, want))

    def eq(self, what, got, want):
        if got != want:
            self.errors.append("%s: text %r, record %r" % (what, got, want))


def read_data_text(lines):
    pos = [0]

    def nxt():
        v = lines[pos[0]]
        pos[0] += 1
        return v

    n = int(nxt())
    modes = int(nxt())
    ny = int(nxt())
    groups = [int(nxt()) for _ in range(modes)]
    tau = [float(nxt()) for _ in range(modes)]

    def poles(entries, rows):
        out = []
        for _ in range(entries):
            first = float(nxt())
            if first > 0:
                pole = complex(-first, float(nxt()))
                res = []
                for _ in range(rows):
                    re_ = float(nxt())
                    res.append(complex(re_, float(nxt())))
            else:
                pole = complex(first, 0.0)
                res = [complex(float(nxt()), 0.0) for _ in range(rows)]
            out.append((pole, res))
        return out

    yc = poles(ny, n * (n + 1) // 2)
    h = poles(sum(groups), n * n)
    d = [float(nxt()) for _ in range(n * (n + 1) // 2)]
    if pos[0] != len(lines):
        raise SystemExit("data text: %d lines left over" % (len(lines) - pos[0]))
    return n, modes, groups, tau, yc, h, d


def entries_of(rec, name, rows):
    """The record's pole entries: (pole, residues) with pairs once."""
    ps = rec["vec"].get(name + "Poles", [])
    res = rec["mat"].get(name + "Residues", {})
    out, q = [], 0
    while q < len(ps):
        out.append((ps[q], [res[(r, q)] for r in range(rows)]))
        if ps[q].imag != 0:
            # the second member must be the conjugate pair it stands for
            if q + 1 >= len(ps) or ps[q + 1] != ps[q].conjugate():
                raise SystemExit("record: pole %d has no conjugate partner" % q)
            q += 2
        else:
            q += 1
    return out


def check_data(rec, lines, diff):
    n, modes, groups, tau, yc, h, d = read_data_text(lines)
    diff.eq("n", n, rec["NumPhases"])
    diff.eq("ModesH", modes, rec["ModesH"])
    for g, t in enumerate(tau):
        diff.num("tau %d" % g, t, rec["vec"]["Tau"][g].real)
    # group entry counts
    hp = rec["vec"].get("HPoles", [])
    start = 0
    for g, count in enumerate(rec["GroupPoles"]):
        q, entries = start, 0
        while q < start + count:
            q += 2 if hp[q].imag != 0 else 1
            entries += 1
        diff.eq("group %d entries" % g, groups[g], entries)
        start += count
    for name, got, rows in (("Yc", yc, n * (n + 1) // 2), ("H", h, n * n)):
        want = entries_of(rec, name, rows)
        diff.eq(name + " entries", len(got), len(want))
        for q, ((gp, gr), (wp, wr)) in enumerate(zip(got, want)):
            diff.num("%s pole %d re" % (name, q), gp.real, wp.real)
            diff.num("%s pole %d im" % (name, q), gp.imag, wp.imag)
            for r, (a, b) in enumerate(zip(gr, wr)):
                diff.num("%s residue %d,%d re" % (name, r, q), a.real, b.real)
                diff.num("%s residue %d,%d im" % (name, r, q), a.imag, b.imag if wp.imag else 0.0)
    for r, v in enumerate(d):
        diff.num("YcD %d" % r, v, rec["vec"]["YcD"][r].real)


ENTRY = re.compile(r"^([A-Za-z]+)\[(\d+)\] \{VAL:([^}]*)\},$")


def check_const(rec, lines, diff):
    m = re.match(r"^CONST NM \{VAL:(\d+)\},SNH \{VAL:(\d+)\},NY \{VAL:(\d+)\},$", lines[0])
    if not m:
        raise SystemExit("const text: bad first line %r" % lines[0])
    diff.eq("NM", int(m.group(1)), rec["ModesH"])
    diff.eq("SNH", int(m.group(2)), rec["PolesH"])
    diff.eq("NY", int(m.group(3)), rec["PolesY"])
    vals = {}
    order = []
    for line in lines[1:]:
        e = ENTRY.match(line)
        if not e:
            raise SystemExit("const text: bad entry %r" % line)
        key = (e.group(1), int(e.group(2)))
        if key in vals:
            raise SystemExit("const text: %s[%d] twice" % key)
        vals[key] = float(e.group(3))
        order.append(key)
    n = rec["NumPhases"]

    def tri(i, k):
        i, k = min(i, k), max(i, k)
        return i * n - i * (i - 1) // 2 + (k - i)

    for g in range(rec["ModesH"]):
        diff.num("tau[%d]" % (g + 1), vals[("tau", g + 1)], rec["vec"]["Tau"][g].real)
        diff.eq("NH[%d]" % (g + 1), int(vals[("NH", g + 1)]), rec["GroupPoles"][g])
    for i in range(n):
        for k in range(n):
            diff.num("DY[%d]" % (i * n + k + 1), vals[("DY", i * n + k + 1)], rec["vec"]["YcD"][tri(i, k)].real)
    for cname, aname, name, rowof in (("CY", "AY", "Yc", tri), ("CH", "AH", "H", lambda i, k: i * n + k)):
        ps = rec["vec"].get(name + "Poles", [])
        res = rec["mat"].get(name + "Residues", {})
        c = 0
        for i in range(n):
            for k in range(n):
                q = 0
                while q < len(ps):
                    diff.num("%s[%d]" % (cname, c + 1), vals[(cname, c + 1)], res[(rowof(i, k), q)].real)
                    if ps[q].imag != 0:
                        diff.num("%s[%d]" % (cname, c + 2), vals[(cname, c + 2)], res[(rowof(i, k), q)].imag)
                        c, q = c + 2, q + 2
                    else:
                        c, q = c + 1, q + 1
        diff.eq("%s count" % cname, sum(1 for key in order if key[0] == cname), c)
        q = 0
        while q < len(ps):
            if ps[q].imag != 0:
                diff.num("%s[%d]" % (aname, q + 1), vals[(aname, q + 1)], -ps[q].real)
                diff.num("%s[%d]" % (aname, q + 2), vals[(aname, q + 2)], ps[q].imag)
                q += 2
            else:
                diff.num("%s[%d]" % (aname, q + 1), vals[(aname, q + 1)], ps[q].real)
                q += 1
        diff.eq("%s count" % aname, sum(1 for key in order if key[0] == aname), len(ps))


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    rec = read_dump(sys.argv[1])
    diff = Diff()
    check_data(rec, lines_of(sys.argv[2]), diff)
    check_const(rec, lines_of(sys.argv[3]), diff)
    if diff.errors:
        print("\n".join(diff.errors[:50]))
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
