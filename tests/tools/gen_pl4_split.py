#!/usr/bin/python3
"""Writes multi-run plot files (a study whose run 1 is whole and whose later
runs hold only their own last points) in the six plot-file variants, and each
run alone as the C-LIKE PISA file that the split should give for it.

Written from the file layouts alone, with no help from the splitter code.

    gen_pl4_split.py all OUTDIR    every study into OUTDIR/<name>/: case.pl4 (or the
                                   name the study gives) and expect.001 ... (PISA)
    gen_pl4_split.py faults OUTDIR every damaged multi-run file into OUTDIR/<name>.pl4
    gen_pl4_split.py runs N OUTDIR a C-LIKE study of N runs of 3 points, OUTDIR/case.pl4
    gen_pl4_split.py big MB RUNS FILE
                                   a C-LIKE study of about MB megabytes in RUNS runs
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_pl4 import DATE, i32, name6, pisa, reals, text_record  # noqa: E402
from gen_pl4_seq import frame_s, frame_u, text_body  # noqa: E402

DT = 2.0 ** -10          # exact in single precision
NODATE = "00-XXX-00  00.00.00"
LATER19 = "11-11-11-11-11-11-1"

# The listed variants' lists: 1 SW1, 2 LOAD, 3 BUSA, 4 BUSB, 5 BUSC; two node
# voltages, a branch voltage and two currents.
FIRST = ["BUSA", "BUSB", "BUSC"]
SECOND = ["SW1", "LOAD"]
INDEX = [3, 0, 4, 0, 3, 4, 5, 1, 4, 2]
NV = 6
NAMES = [("BUSA", ""), ("BUSB", ""), ("BUSA", "BUSB"), ("BUSC", "SW1"), ("BUSB", "LOAD")]
POSITION = [4, 4, 8, 9, 9]
POWER = [4, 5]           # columns 4 and 5: variable 3 (power) and 4 (energy)
WITH_POWER = [4, 4, 6, 7, 9]


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def rows(nvar, npts, base, start=0):
    """Points start .. start+npts-1 of a run; values exact in single precision."""
    return [[(start + q) * DT] + [base + 10.0 * (k + 1) + q + 0.5 for k in range(nvar)]
            for q in range(npts)]


class Study:
    """Run 1 of npts1 points; later run r holds its own last own[r] points
    (a run longer than run 1 starts where its own points start)."""

    def __init__(self, nvar, npts1, own):
        self.nvar = nvar
        self.run1 = rows(nvar, npts1, 0.0)
        self.later = []
        for r, n in enumerate(own):
            start = max(0, npts1 - n)
            self.later.append(rows(nvar, n, 1000.0 * (r + 1), start))

    def expected(self):
        out = [self.run1]
        for own in self.later:
            shared = max(0, len(self.run1) - len(own))
            out.append(self.run1[:shared] + own)
        return out

    def as_text(self):
        """The study with every number as a text file gives it back."""
        self.run1 = [[float(num(v)) for v in r] for r in self.run1]
        self.later = [[[float(num(v)) for v in r] for r in own] for own in self.later]
        return self

    def points(self):
        return self.run1 + [p for own in self.later for p in own]

    def nrun(self):
        return 1 + len(self.later)


def expect_files(study, codes, names, *, date=DATE, later_date=None, single=False, shared=None):
    """The PISA file of each run alone: {filename suffix: bytes}."""
    out = {}
    nrun = study.nrun()
    digits = 3 if nrun < 1000 else 4
    exp = study.expected()
    if shared is not None:
        exp = [study.run1] + [study.run1[:shared] + own for own in study.later]
    for k, pts in enumerate(exp, start=1):
        if single:
            pts = [[f32(v) for v in p] for p in pts]
        d = date if k == 1 or later_date is None else later_date
        table = [(c, n1, n2) for c, (n1, n2) in zip(codes, names)]
        out["expect.%0*d" % (digits, k)] = pisa(table, pts, full=not single, date=d, nenerg=0)
    return out


# ---- C-LIKE ----

def clike_trailer(nenerg, lshot1, l4full, npower):
    vals = [("IHSPL4", 0), ("MODHFS", 0), ("NENERG", nenerg), ("LSHOT1", lshot1), ("JGABOR", 0),
            ("L4FULL", l4full), ("NPOWER", npower)]
    return [("%s= %2d" % (k, v)) if i < 2 else ("%s= %9d" % (k, v)) for i, (k, v) in enumerate(vals)]


def clike_multi(study, *, full, first=FIRST, second=SECOND, index=INDEX, nv=NV, busnums=None, power=POWER,
                lshot1=None, nenerg=None, trailer=True, date=DATE):
    numbus = -1 if busnums is None else len(busnums)
    lists = b"".join(name6(n) for n in first) + b"".join(name6(n) for n in second)
    if busnums is not None:
        lists += i32(*busnums)
    lists += i32(*index)
    data = b"".join(reals(r, full) for r in study.points())
    n1 = 47 + len(lists) + 1
    n2 = n1 + len(data)
    end1 = n1 + len(reals(study.run1[0], full)) * len(study.run1)
    head = date.encode("ascii") + i32(len(second), nv, len(index), len(first), numbus, n1, n2)
    body = head + lists + data
    if trailer:
        texts = clike_trailer(study.nrun() if nenerg is None else nenerg, end1 if lshot1 is None else lshot1,
                              1 if full else 0, len(power) // 2)
        body += b"".join(text_record(t) for t in texts) + i32(*power)
    return body


# ---- C-LIKE PISA ----

def pisa_multi(study, table, *, full, numint=15, modhfs=0, comments=None, kompl4=None):
    return pisa(table, study.points(), full=full, nenerg=study.nrun(), numint=numint, modhfs=modhfs,
                comments=comments, kompl4=kompl4, nc=2 * study.nvar)


# ---- UNFORMATTED and SALFORD ----

def seq_lists(frame, *, first=FIRST, second=SECOND, index=INDEX, nv=NV, busnums=None, bus_body=None,
              date=DATE):
    numbus = -1 if busnums is None and bus_body is None else (0 if bus_body is not None else len(busnums))
    out = frame(date.encode("ascii") + i32(len(second), nv, len(index), len(first), numbus, 0))
    out += frame(b"".join(name6(n) for n in first))
    out += frame(b"".join(name6(n) for n in second))
    if bus_body is not None:
        out += frame(bus_body)
    elif busnums is not None:
        out += frame(i32(*busnums))
    out += frame(i32(*index))
    return out


UNF_KEYS = ["IHSPL4=  0", "MODHFS=  0", "L4FULL=  0", "LSHOT1=  0", "JGABOR=  0", "NENERG=  0"]


def unf_multi(study, *, full, power=POWER, cut_last=False, runs=None):
    """runs: explicit list of runs (lists of rows) to write, each closed by an
    end point and trailer (the last one left open when cut_last)."""
    out = seq_lists(frame_u)
    runs = runs if runs is not None else [study.run1] + study.later
    for i, run in enumerate(runs):
        for r in run:
            out += frame_u(reals(r, full))
        if cut_last and i == len(runs) - 1:
            break
        out += frame_u(reals([-9999.0] + [0.0] * study.nvar, full))
        for t in UNF_KEYS:
            out += frame_u(text_body(t))
        out += frame_u(text_body("NPOWER=%3d" % (len(power) // 2)))
        if power:
            out += frame_u(i32(*power))
    return out


def sal_multi(study, *, full=True, bus_body=b""):
    out = seq_lists(frame_s, bus_body=bus_body)
    for r in study.points():
        out += frame_s(reals(r, full))
    out += frame_s(reals([-9999.0] + [0.0] * study.nvar, full))
    return out


# ---- FORMATTED ----

def num(v):
    return "%.8E" % v


def name_lines(names):
    out = []
    line = ""
    for j, n in enumerate(names[:11]):
        col = 0 if j == 0 else 9 + 7 * (j - 1)
        line = line.ljust(col) + n.ljust(6)
    out.append(line)
    rest = names[11:]
    for k in range(0, len(rest), 11):
        line = ""
        for j, n in enumerate(rest[k:k + 11]):
            line = line.ljust(1 + 7 * j) + n.ljust(6)
        out.append(line)
    return out


def int_lines(vals):
    if not vals:
        return [""]
    return ["".join("%8d" % v for v in vals[k:k + 10]) for k in range(0, len(vals), 10)]


def point_lines(row, per_line=4):
    vals = [num(v) for v in row]
    return [" ".join(vals[k:k + per_line]) for k in range(0, len(vals), per_line)]


def fmt_trailer(nenerg, npower):
    vals = [("IHSPL4", 0), ("MODHFS", 0), ("NENERG", nenerg), ("LSHOT1", 0), ("JGABOR", 0), ("L4FULL", 0),
            ("NPOWER", npower)]
    return ["%-12s%8d" % (k + "=", v) for k, v in vals]


def formatted_multi(study, *, first=FIRST, second=SECOND, index=INDEX, nv=NV, busnums=None, power=POWER,
                    nenerg=None, date=DATE):
    numbus = -1 if busnums is None else len(busnums)
    out = [" " + date + "%8d%8d%8d%8d%8d" % (len(second), nv, len(index), len(first), numbus) + "  E15.8  "]
    out += name_lines(first)
    out += name_lines(second)
    if busnums is not None:
        out += int_lines(busnums)
    out += int_lines(index)
    end = [-9999.0] + [0.0] * study.nvar
    for i, run in enumerate([study.run1] + study.later):
        for r in run:
            out += point_lines(r)
        out += point_lines(end)
        out += fmt_trailer(study.nrun() if nenerg is None else nenerg, len(power) // 2)
        if power:
            out.append(" ".join(str(v) for v in power))
    return "".join(l + "\n" for l in out).encode("ascii")


# ---- WIDEnn ----

def wide_trailer(nenerg, lshot1, npower):
    vals = [("IHSPL4", 0), ("MODHFS", 0), ("NENERG", nenerg), ("LSHOT1", lshot1), ("JGABOR", 0), ("L4FULL", 0),
            ("NPOWER", npower)]
    return ["%-13s%8d" % (k + "=", v) for k, v in vals]


def wide_multi(study, kinds, names, *, width=13, power=POWER, plus_after=None, leading=False, end_last=True):
    h1 = "".ljust(width) + "".join(k.rjust(width) for k in kinds)
    h2 = "".ljust(width) + "".join(n1.ljust(6).rjust(width) for n1, _ in names)
    h3 = "second".rjust(width) + "".join(n2.ljust(6).rjust(width) for _, n2 in names)
    out = [h1, h2, h3]
    end = " ".join(num(v) for v in [-9999.0] + [0.0] * study.nvar)
    if leading:
        out.append(end)
        out += wide_trailer(0, 5, 0)
        out += ["leading block line %d" % k for k in (1, 2, 3)]
    runs = [study.run1] + study.later
    for i, run in enumerate(runs):
        for q, r in enumerate(run):
            out.append(" ".join(num(v) for v in r))
            if plus_after is not None and i == 0 and q == plus_after:
                out.append("    ++++ a note between two points")
        if end_last or i < len(runs) - 1:
            out.append(end)
            out += wide_trailer(0, 0, len(power) // 2)
            if power:
                out.append("".join("%5d" % v for v in power))
    return "".join(l + "\n" for l in out).encode("ascii")


WIDE_KINDS = ["V-node", "V-node", "V-bran", "I-bran", "I-bran"]


# ---- the studies ----

STUDIES = {}


def study(fn):
    STUDIES[fn.__name__] = fn
    return fn


def basic():
    return Study(5, 10, [4, 4])


@study
def clike4():
    s = basic()
    return "case.pl4", clike_multi(s, full=False), expect_files(s, WITH_POWER, NAMES)


@study
def clike8():
    s = basic()
    return "case.pl4", clike_multi(s, full=True), expect_files(s, WITH_POWER, NAMES)


PISA_TABLE = [(4, "N1", ""), (8, "N1", "N2"), (6, "P1", "P2"), ("   0", "X1", "X2"), (7, "E1", "E2")]


@study
def pisa4():
    s = basic()
    return ("case.pl4", pisa_multi(s, PISA_TABLE, full=False),
            expect_files(s, [c for c, _, _ in PISA_TABLE], [(a, b) for _, a, b in PISA_TABLE]))


@study
def pisa8():
    s = basic()
    return ("case.pl4", pisa_multi(s, PISA_TABLE, full=True),
            expect_files(s, [c for c, _, _ in PISA_TABLE], [(a, b) for _, a, b in PISA_TABLE]))


@study
def salford():
    s = basic()
    return "case.pl4", sal_multi(s), expect_files(s, POSITION, NAMES, single=True)


@study
def unf4():
    s = basic()
    return "case.pl4", unf_multi(s, full=False), expect_files(s, WITH_POWER, NAMES)


@study
def unf8():
    s = basic()
    return "case.pl4", unf_multi(s, full=True), expect_files(s, WITH_POWER, NAMES)


@study
def formatted():
    s = basic().as_text()
    return "case.pl4", formatted_multi(s), expect_files(s, WITH_POWER, NAMES, later_date=LATER19)


@study
def wide():
    s = basic().as_text()
    return ("case.pl4", wide_multi(s, WIDE_KINDS, NAMES),
            expect_files(s, WITH_POWER, NAMES, date=NODATE))


# Edge cases.

@study
def clike_b480():
    # Two variables, 4-byte reals, run 1 of 100 points, later runs of 40:
    # 480 bytes a later run, NSHARED 60.
    s = Study(2, 100, [40, 40])
    names = [("BUSA", ""), ("BUSC", "SW1")]
    return ("case.pl4", clike_multi(s, full=False, index=[3, 0, 5, 1], nv=2, power=[]),
            expect_files(s, [4, 9], names))


@study
def clike_lshot1_ignored():
    # Without pairs the trailer's LSHOT1 is not used.
    s = basic()
    return ("case.pl4", clike_multi(s, full=True, power=[], lshot1=12345),
            expect_files(s, POSITION, NAMES))


@study
def clike_names():
    # TACS, MODELS, UM-, SM- names; a pair by bus number; a negative "to".
    first = ["TACS", "MODELS", "UM-1", "SM-2", "BUS5"]
    second = ["N1"]
    # table: 1 N1, 2..6 the bus names, 7.. the bus names again from bus 2
    index = [2, 0, 3, 0, 4, 1, 5, 1, 7, 0, 1, -1, 7, 8]
    names = [("TACS", ""), ("MODELS", ""), ("UM-1", "N1"), ("SM-2", "N1"), ("TACS", ""), ("N1", ""),
             ("TACS", "MODELS")]
    s = Study(7, 5, [2])
    codes = [2, 3, 5, 2, 2, "   0", 2]
    return ("case.pl4", clike_multi(s, full=True, first=first, second=second, index=index, nv=12, busnums=[1, 2],
                                    power=[]),
            expect_files(s, codes, names))


@study
def clike_one_run():
    s = Study(5, 6, [])
    return "case.pl4", clike_multi(s, full=True), expect_files(s, WITH_POWER, NAMES)


@study
def clike_longer_run2():
    # Run 2 holds more points than run 1: no point of run 1 in its file.
    s = Study(5, 4, [6])
    return "case.pl4", clike_multi(s, full=True), expect_files(s, WITH_POWER, NAMES)


@study
def pisa_nc10_grouped():
    # The older fourteen-field header with MODHFS 1: 3 entries for 5 variables.
    s = Study(5, 6, [2, 2])
    table = [(4, "A", ""), (9, "B", "C"), (8, "D", "E")]
    codes = [4, 4, 9, 9, 8]
    names = [("A", ""), ("A", ""), ("B", "C"), ("B", "C"), ("D", "E")]
    return "case.pl4", pisa_multi(s, table, full=True, numint=14, modhfs=1), expect_files(s, codes, names)


@study
def pisa_comments():
    s = Study(5, 6, [2, 2])
    return ("case.pl4", pisa_multi(s, PISA_TABLE, full=True, comments=["first 10ch", "second 12 ch"], kompl4=22),
            expect_files(s, [c for c, _, _ in PISA_TABLE], [(a, b) for _, a, b in PISA_TABLE]))


@study
def salford_long():
    # 32 variables: every point record is longer than 254 bytes.
    s = Study(32, 8, [3, 3])
    index = []
    for k in range(32):
        index += [3, 0]
    names = [("BUSA", "")] * 32
    data = seq_lists(frame_s, index=index, nv=64, bus_body=b"")
    for r in s.points():
        data += frame_s(reals(r, True))
    data += frame_s(reals([-9999.0] + [0.0] * 32, True))
    return "case.pl4", data, expect_files(s, [4] * 32, names, single=True)


@study
def wide_1000_400():
    s = Study(5, 1000, [400, 400]).as_text()
    return ("case.pl4", wide_multi(s, WIDE_KINDS, NAMES, plus_after=10),
            expect_files(s, WITH_POWER, NAMES, date=NODATE))


@study
def wide_w11_leading():
    # "second" in columns 6-11, a leading block before run 1; pairs 3 4.
    s = Study(3, 5, [2]).as_text()
    kinds = ["V-node", "V-bran", "I-bran"]
    names = [("A", ""), ("B", "C"), ("D", "E")]
    return ("case.pl4", wide_multi(s, kinds, names, width=11, power=[3, 4], leading=True),
            expect_files(s, [4, 6, 7], names, date=NODATE))


@study
def wide_other_lengths():
    # Later runs of their own lengths, one longer than run 1.
    # TACS and SM- names ("SM-" gives "   1" here).
    s = Study(5, 6, [2, 3, 8]).as_text()
    names = [("TACS", ""), ("BUSB", ""), ("BUSA", "BUSB"), ("SM-1", "SW1"), ("BUSB", "LOAD")]
    return ("case.pl4", wide_multi(s, WIDE_KINDS, names), expect_files(s, [2, 4, 6, 1, 9], names, date=NODATE))


@study
def wide_cut_last():
    # The last run has no end line: it is not written.
    s = Study(5, 6, [2, 3]).as_text()
    exp = expect_files(Study(5, 6, [2]).as_text(), WITH_POWER, NAMES, date=NODATE)
    return "case.pl4", wide_multi(s, WIDE_KINDS, NAMES, end_last=False), exp


@study
def formatted_12():
    # NENERG 12; MAXBUS 12 takes a second line; NUMBUS 0 one skipped line.
    first = ["B%d" % k for k in range(1, 13)]
    s = Study(2, 5, [2] * 11).as_text()
    index = [1, 0, 12, 3]
    names = [("B1", ""), ("B12", "B3")]
    return ("case.pl4", formatted_multi(s, first=first, second=[], index=index, nv=2, busnums=[], power=[]),
            expect_files(s, [4, 9], names, later_date=LATER19))


@study
def formatted_11():
    # MAXBUS 11 on one line, NUMBUS -1.
    first = ["B%d" % k for k in range(1, 12)]
    s = Study(2, 5, [2, 2]).as_text()
    index = [11, 0, 2, 1]
    names = [("B11", ""), ("B2", "B1")]
    return ("case.pl4", formatted_multi(s, first=first, second=[], index=index, nv=4, power=[]),
            expect_files(s, [4, 8], names, later_date=LATER19))


@study
def unf_falling():
    # Runs 2 and 3 separated by a fall of the time only; the falling point
    # opens run 3.
    s = basic()
    data = seq_lists(frame_u)
    end = lambda: frame_u(reals([-9999.0] + [0.0] * 5, True))  # noqa: E731
    trailer = b"".join(frame_u(text_body(t)) for t in UNF_KEYS + ["NPOWER=  1"]) + frame_u(i32(*POWER))
    for r in s.run1:
        data += frame_u(reals(r, True))
    data += end() + trailer
    for r in s.later[0] + s.later[1]:
        data += frame_u(reals(r, True))
    data += end() + trailer
    return "case.pl4", data, expect_files(s, WITH_POWER, NAMES)


@study
def unf_cut_last():
    s = basic()
    exp = expect_files(Study(5, 10, [4]), WITH_POWER, NAMES)
    return "case.pl4", unf_multi(s, full=True, cut_last=True), exp


# ---- damaged files ----

FAULTS = {}


def fault(fn):
    FAULTS[fn.__name__] = fn
    return fn


@fault
def clike_no_trailer():
    return clike_multi(basic(), full=True, trailer=False)


@fault
def clike_nenerg_0():
    return clike_multi(basic(), full=True, nenerg=0)


@fault
def clike_nenerg_10000():
    return clike_multi(basic(), full=True, nenerg=10000)


@fault
def clike_nenerg_lies():
    return clike_multi(basic(), full=True, nenerg=4)


@fault
def clike_lshot1_outside():
    return clike_multi(basic(), full=True, lshot1=5)


@fault
def clike_l4full_2():
    b = bytearray(clike_multi(basic(), full=True))
    at = b.find(b"L4FULL= ")
    b[at + 8:at + 17] = b"        2"
    return bytes(b)


@fault
def clike_index_outside():
    return clike_multi(basic(), full=True, index=[3, 0, 4, 0, 3, 4, 9, 1, 4, 2])


@fault
def pisa_nenerg_0():
    s = basic()
    return pisa(PISA_TABLE, s.points(), full=True, nenerg=0, nc=10)


@fault
def pisa_llast_past():
    s = basic()
    return pisa(PISA_TABLE, s.points(), full=True, nenerg=3, nc=10, llast=100000)


@fault
def pisa_comment_lies():
    s = basic()
    b = bytearray(pisa(PISA_TABLE, s.points(), full=True, nenerg=3, nc=10, comments=["abc"]))
    at = 80 + 16 * 5
    b[at:at + 4] = i32(99999)
    return bytes(b)


@fault
def salford_no_end():
    return sal_multi(basic())[:-(2 + 48)]


@fault
def salford_no_t2():
    s = basic()
    s.later = [[[p[0] + DT / 2] + p[1:] for p in own] for own in s.later]
    return sal_multi(s)


@fault
def unf_record_length_lies():
    b = bytearray(unf_multi(basic(), full=True))
    hdr = 4 + 43 + 4
    b[hdr:hdr + 4] = i32(17)
    return bytes(b)


@fault
def unf_bad_point_length():
    s = basic()
    out = seq_lists(frame_u) + frame_u(reals([0.0, 1.0, 2.0], True))
    return out


@fault
def formatted_nenerg_lies():
    return formatted_multi(basic(), nenerg=5)


@fault
def formatted_bad_trailer():
    return formatted_multi(basic()).replace(b"NENERG=            3", b"NENERG=         three")


@fault
def wide_no_second():
    return wide_multi(basic(), WIDE_KINDS, NAMES).replace(b"second", b"minute", 1)


@fault
def wide_bad_trailer():
    return wide_multi(basic(), WIDE_KINDS, NAMES).replace(b"NENERG=             0", b"NENERG=          zero", 1)


def many_runs(n):
    s = Study(2, 3, [1] * (n - 1))
    return clike_multi(s, full=True, index=[3, 0, 5, 1], nv=2, power=[])


def big(mb, nrun, path):
    """About mb megabytes of C-LIKE points, 99 variables, 4-byte reals."""
    nvar = 99
    ps = 4 * (nvar + 1)
    total = mb * 1000000 // ps
    npts1 = max(2, total // nrun)
    lists = name6("BUS") + i32(*([1, 0] * nvar))
    n1 = 47 + len(lists) + 1
    with open(path, "wb") as f:
        f.write(b"\0" * (n1 - 1))
        count = 0
        for r in range(nrun):
            for q in range(npts1):
                f.write(struct.pack("<%df" % (nvar + 1), q * DT, *([float(r + q % 7)] * nvar)))
                count += 1
        n2 = n1 + count * ps
        end1 = n1 + npts1 * ps
        for t in clike_trailer(nrun, end1, 0, 0):
            f.write(text_record(t))
        f.seek(0)
        f.write(DATE.encode("ascii") + i32(0, 2 * nvar, 2 * nvar, 1, -1, n1, n2) + lists)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main(argv):
    if len(argv) == 3 and argv[1] == "all":
        for name, fn in STUDIES.items():
            fname, data, expect = fn()
            write(os.path.join(argv[2], name, fname), data)
            for k, v in expect.items():
                write(os.path.join(argv[2], name, k), v)
        return 0
    if len(argv) == 3 and argv[1] == "faults":
        for name, fn in FAULTS.items():
            write(os.path.join(argv[2], name + ".pl4"), fn())
        return 0
    if len(argv) == 4 and argv[1] == "runs":
        write(os.path.join(argv[3], "case.pl4"), many_runs(int(argv[2])))
        return 0
    if len(argv) == 5 and argv[1] == "big":
        big(int(argv[2]), int(argv[3]), argv[4])
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
