#!/usr/bin/python3
"""Writes record-framed plot-file fixtures: UNFORMATTED (each record between
two 4-byte length words) and SALFORD UNF. (a length byte before and after
short records, 255 and a 4-byte length before and five bytes after long ones,
two zero bytes for an empty record).

Written from the byte layouts alone, with no help from the reader code.

    gen_pl4_seq.py all OUTDIR      every named fixture into OUTDIR
    gen_pl4_seq.py faults OUTDIR   every damaged file into OUTDIR
    gen_pl4_seq.py NAME OUTDIR     one named fixture (OUTDIR/NAME.pl4)
    gen_pl4_seq.py big MB FILE [salford]
                                   an UNFORMATTED (or SALFORD UNF.) time file
                                   of about MB megabytes
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_pl4 import DATE, name6, i32, reals, wave, fscan  # noqa: E402


def frame_u(body):
    return i32(len(body)) + body + i32(len(body))


def frame_s(body):
    n = len(body)
    if n == 0:
        return b"\0\0"
    if n < 255:
        return bytes([n]) + body + bytes([n])
    return b"\xff" + struct.pack("<I", n) + body + b"\xff" + struct.pack("<I", n)


def text_body(t):
    b = t.encode("ascii")
    return i32(len(b)) + b


def seq(frame, first, second, index, nv, records, *, busnums=None, bus_body=None,
        full=False, texts=(), power=None, date=DATE, ldum=0, terminator=True,
        ncols=None):
    """A file of either framing.

    busnums: the bus-number list (None: NUMBUS -1, no record); bus_body: raw
    contents of the bus-number record (Salford's empty or one-number forms),
    with NUMBUS 0; texts: the text records, in order; power: the power index
    block, written right after the text record holding NPOWER.
    """
    assert len(date) == 19
    numbus = -1 if busnums is None and bus_body is None else (0 if bus_body is not None else len(busnums))
    out = frame(date.encode("ascii") + i32(len(second), nv, len(index), len(first), numbus, ldum))
    out += frame(b"".join(name6(n) for n in first))
    out += frame(b"".join(name6(n) for n in second))
    if bus_body is not None:
        out += frame(bus_body)
    elif busnums is not None:
        out += frame(i32(*busnums))
    out += frame(i32(*index))
    width = ncols if ncols is not None else (len(records[0]) if records else len(index) // 2 + 1)
    for r in records:
        out += frame(reals(r, full))
    if terminator:
        out += frame(reals([-9999.0] + [0.0] * (width - 1), full))
    for t in texts:
        out += frame(text_body(t))
        if "NPOWER" in t and power:
            out += frame(i32(*power))
    return out


def unf(*a, **kw):
    return seq(frame_u, *a, **kw)


def sal(*a, **kw):
    return seq(frame_s, *a, **kw)


KEYS = ["IHSPL4=  0", "MODHFS=  0", "L4FULL=  0", "LSHOT1=  0", "JGABOR=  0", "NENERG=  0", "NPOWER=  0"]

FIXTURES = {}


def fixture(fn):
    FIXTURES[fn.__name__] = fn
    return fn


# Table of the basic files: 1 SW1, 2 LOAD, 3 BUSA, 4 BUSB, 5 BUSC.
FIRST = ["BUSA", "BUSB", "BUSC"]
SECOND = ["SW1", "LOAD"]
INDEX = [3, 0, 4, 0, 3, 4, 5, 1, 4, 2]


@fixture
def unf_basic():
    # Two node voltages, a branch voltage, two currents; a comment and a
    # record naming two keys (NPOWER wins).
    return unf(FIRST, SECOND, INDEX, 6, wave(5, 4), ldum=7,
               texts=["ABC", "IHSPL4=  0 NPOWER= 0", "JGABOR=   7", "LSHOT1= 3 ,"] + KEYS[1:3])


@fixture
def unf_full8():
    return unf(FIRST, SECOND, INDEX, 6, wave(5, 3), full=True, texts=KEYS)


@fixture
def unf_1500():
    return unf(["A", "B"], [], [1, 0, 2, 0, 1, 2], 4, wave(3, 1500, dt=1e-6), texts=KEYS)


@fixture
def unf_power():
    # NPOWER 1 with the block (4, 7): variable 3 (branch voltage) and 6 (current).
    idx = [1, 0, 2, 0, 1, 2, 1, 4, 2, 3, 3, 4]
    return unf(["A", "B", "C"], ["PWR"], idx, 6, wave(6, 3),
               texts=KEYS[:6] + ["NPOWER=  1"], power=[4, 7])


@fixture
def unf_fscan_mod1():
    # Index (1, 0, 2, 3) written twice per pair: four variables.
    return unf(["F1", "F2", "F3"], [], [1, 0, 2, 3], 2, fscan(4, [50.0, 100.0, 150.0]),
               texts=["IHSPL4=  2", "MODHFS=  1"])


@fixture
def unf_fscan_mod3():
    return unf(["F1", "F2", "F3"], [], [1, 0, 2, 3], 2, fscan(8, [50.0, 60.0]),
               texts=["IHSPL4=  2", "MODHFS=  3"])


@fixture
def unf_ssomit():
    # SSOMIT third: no expansion although MODHFS is 3.
    return unf(["A", "B", "SSOMIT"], [], [1, 0, 2, 3], 2, fscan(2, [50.0, 60.0]),
               texts=["IHSPL4=  2", "MODHFS=  3"])


@fixture
def unf_busnums():
    # Bus list (2, 3): entries 3.. of the table repeat the first list from bus 2;
    # a pair above the table names buses through the list.
    return unf(["A", "B", "C"], ["N1"], [5, 0, 6, 0, 5, 6], 4, wave(3, 2), busnums=[2, 3])


@fixture
def unf_terminator_first():
    return unf(["A"], [], [1, 0], 2, [], texts=KEYS)


@fixture
def unf_nenerg():
    return unf(["M"], [], [1, 0], 2, wave(1, 2), texts=["IHSPL4=  0", "NENERG=   12"])


@fixture
def sal_basic():
    return sal(FIRST, SECOND, INDEX, 6, wave(5, 4),
               texts=["ABC", "LSHOT1= 3", "MODHFS=  1", "JGABOR= 2",
                      "    xxxxxxxxxxxxxxxxxxxxNPOWER", "NPOWER=  0", "NOT READ"])


@fixture
def sal_numvar62():
    # 62 variables: 252-byte records, short form.
    return sal(["A"], [], [1, 0] * 62, 124, wave(62, 3), texts=["NPOWER=  0"])


@fixture
def sal_numvar63():
    # 63 variables: 256-byte records, long form.
    return sal(["A"], [], [1, 0] * 63, 126, wave(63, 3), texts=["NPOWER=  0"])


@fixture
def sal_full8():
    return sal(FIRST, SECOND, INDEX, 6, wave(5, 3), full=True, texts=["NPOWER=  0"])


@fixture
def sal_numbus0_empty():
    # Empty bus record: the first bus is 1, so entry 3 is the first list's first name.
    return sal(["A", "B", "C"], ["N1"], [5, 0, 6, 0, 2, 0], 6, wave(3, 2), bus_body=b"",
               texts=["NPOWER=  0"])


@fixture
def sal_numbus0_three():
    # One bus number 3: entry 3 of the table is the first list's third name.
    return sal(["A", "B", "C"], ["N1"], [5, 0, 2, 0], 4, wave(2, 2), bus_body=i32(3),
               texts=["NPOWER=  0"])


@fixture
def sal_power():
    idx = [1, 0, 2, 0, 1, 2, 1, 4, 2, 3, 3, 4]
    return sal(["A", "B", "C"], ["PWR"], idx, 6, wave(6, 3), texts=["NPOWER=  1"], power=[4, 7])


@fixture
def sal_l4key():
    # A key record asking for 8-byte values in a file of 4-byte ones.
    return sal(["M"], [], [1, 0], 2, wave(1, 2), texts=["L4FULL=  1", "NPOWER=  0"])


@fixture
def sal_nenerg():
    return sal(["M"], [], [1, 0], 2, wave(1, 2), texts=["NENERG=   12"])


FAULTS = {}


def fault(fn):
    FAULTS[fn.__name__] = fn
    return fn


def one(make, **kw):
    return make(["A"], [], [1, 0], 2, [[0.0, 1.0], [1e-3, 2.0]], **kw)


for _make, _v in ((unf, "unf"), (sal, "sal")):
    def _add(name, fn):
        fn.__name__ = name
        fault(fn)
    _add(_v + "_cut_header", lambda m=_make: one(m)[:20])
    _add(_v + "_cut_data", lambda m=_make: one(m, terminator=False))
    _add(_v + "_cut_text", lambda m=_make: one(m, texts=["NPOWER=  0"])[:-3])
    _add(_v + "_bad_key", lambda m=_make: one(m, texts=["MODHFS= x1", "NPOWER=  0"]))
    _add(_v + "_odd_nc", lambda m=_make: m(["A"], [], [1, 0, 1], 2, [[0.0, 1.0]]))
    _add(_v + "_index_out", lambda m=_make: m(["A"], [], [9, 0], 2, [[0.0, 1.0]]))
    _add(_v + "_modhfs7", lambda m=_make: one(m, texts=["MODHFS=  7", "NPOWER=  0"]))
    _add(_v + "_names_lie", lambda m=_make: m(["A"], [], [1, 0], 2, [[0.0, 1.0]])
         .replace(i32(0, 2, 2, 1, -1, 0), i32(0, 2, 2, 900, -1, 0)))
    _add(_v + "_power_out", lambda m=_make: one(m, texts=["NPOWER=  1"], power=[2, 99]))
    _add(_v + "_power_short", lambda m=_make: one(m, texts=["NPOWER=  3"], power=[2, 2]))
    _add(_v + "_mixed_length", lambda m=_make: m(["A"], [], [1, 0], 2, [[0.0, 1.0], [1e-3, 2.0, 3.0]]))


@fault
def unf_negative_length():
    # The first name list's length word is negative.
    return one(unf)[:51] + i32(-5) + one(unf)[55:]


@fault
def unf_text_length_lies():
    return one(unf) + frame_u(i32(500) + b"NPOWER=0")


def big(mb, path, frame=frame_u):
    """About mb megabytes of 20-variable 4-byte records, for the benchmark."""
    nvar = 20
    rec = frame(reals([0.0] * (nvar + 1), False))
    n = max(1, mb * 1000000 // len(rec))
    with open(path, "wb") as f:
        f.write(seq(frame, ["A"], [], [1, 0] * nvar, 2 * nvar, [], terminator=False))
        chunk = b"".join(frame(reals([q * 1e-6] + [float(k) for k in range(nvar)], False))
                         for q in range(1000))
        for _ in range(n // 1000):
            f.write(chunk)
        f.write(frame(reals([-9999.0] + [0.0] * nvar, False)))
        f.write(frame(text_body("NPOWER=  0")))


def main(argv):
    if len(argv) in (4, 5) and argv[1] == "big":
        if len(argv) == 5 and argv[4] != "salford":
            sys.stderr.write(__doc__)
            return 2
        big(int(argv[2]), argv[3], frame_s if len(argv) == 5 else frame_u)
        return 0
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    which, outdir = argv[1], argv[2]
    known = dict(FIXTURES, **FAULTS)
    names = sorted(FIXTURES) if which == "all" else sorted(FAULTS) if which == "faults" else [which]
    os.makedirs(outdir, exist_ok=True)
    for n in names:
        if n not in known:
            sys.stderr.write("unknown fixture %s\n" % n)
            return 2
        with open(os.path.join(outdir, n + ".pl4"), "wb") as f:
            f.write(known[n]())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
