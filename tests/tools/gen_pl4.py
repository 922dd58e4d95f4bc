#!/usr/bin/python3
"""Writes binary plot-file fixtures of the C-LIKE and C-LIKE PISA variants.

Written straight from the byte layouts of the two variants (little-endian
32-bit integers, IEEE reals, 6-byte blank-padded names), with no help from the
reader code, so that a reader fault cannot hide behind a generator sharing it.

    gen_pl4.py all OUTDIR          every named fixture into OUTDIR
    gen_pl4.py faults OUTDIR       every damaged file (FAULTS) into OUTDIR
    gen_pl4.py NAME OUTDIR         one named fixture (OUTDIR/NAME.pl4), also those
                                   of the command transcripts, which "all" leaves out
    gen_pl4.py list                the fixture names
    gen_pl4.py points N FILE       a C-LIKE time file of N points and 3 variables
    gen_pl4.py split ...           multi-run studies in all six variants with each
                                   run alone as the expected split (gen_pl4_split.py)
"""
import math
import os
import struct
import sys

DATE = "05-Mar-24  12.34.56"


def name6(s):
    b = s.encode("ascii")
    if len(b) > 6:
        raise ValueError("name longer than 6: %r" % s)
    return b + b" " * (6 - len(b))


def i32(*vals):
    return struct.pack("<%di" % len(vals), *vals)


def reals(vals, full):
    return struct.pack("<%d%s" % (len(vals), "d" if full else "f"), *vals)


def text_record(t):
    b = t.encode("ascii") if isinstance(t, str) else t
    return i32(len(b)) + b


def clike(first, second, index, nv, records, *, busnums=None, full=False,
          texts=(), power=(), date=DATE, n1=None, n2=None, tail=b""):
    """A C-LIKE file.

    first/second: the two name lists; busnums: the bus-number list (None writes
    NUMBUS -1, no list); index: the index list (two entries per variable);
    records: rows of [time, v1, ..., vn]; texts: the text records after the
    data; power: the power index block written as the file's last bytes;
    n1/n2: header positions (default: the true ones); tail: bytes put between
    the data block and the text records (to make a lying header).
    """
    assert len(date) == 19
    numbus = -1 if busnums is None else len(busnums)
    lists = b"".join(name6(n) for n in first) + b"".join(name6(n) for n in second)
    if busnums is not None:
        lists += i32(*busnums)
    lists += i32(*index)
    data = b"".join(reals(r, full) for r in records)
    start = 47 + len(lists) + 1  # 1-based position of the first data byte
    if n1 is None:
        n1 = start
    if n2 is None:
        n2 = start + len(data)
    head = date.encode("ascii") + i32(len(second), nv, len(index), len(first), numbus, n1, n2)
    body = head + lists + data + tail + b"".join(text_record(t) for t in texts)
    if power:
        body += i32(*power)
    return body


def pisa(names, records, *, numint=15, nenerg=0, knt=1, full=False, tmax=None,
         deltat=1e-4, nv=None, nc=None, ihspl4=0, modhfs=0, numhfs=0,
         comments=None, kompl4=None, jgabor=0, lfirst=None, llast=None,
         date=DATE, l4full=None):
    """A C-LIKE PISA file.

    names: the name records as (code, bus1, bus2), code the number of the
    4-character type code or a raw 4-character text; comments: list of texts
    (a None entry writes a zero length); kompl4 defaults to the sum of their
    lengths plus one so that every text is read.
    """
    assert len(date) == 19
    recs = b""
    for code, b1, b2 in names:
        c = ("%4d" % code) if isinstance(code, int) else code
        assert len(c) == 4
        recs += c.encode("ascii") + name6(b1) + name6(b2)
    com = b""
    if comments:
        for t in comments:
            if t is None:
                com += i32(0)
            else:
                com += text_record(t)
        if kompl4 is None:
            kompl4 = sum(len(t) for t in comments if t) + 1
    if kompl4 is None:
        kompl4 = 0
    numvar = len(records[0]) - 1 if records else 0
    if nc is None:
        nc = 2 * numvar
    if nv is None:
        nv = nc
    if tmax is None:
        tmax = records[-1][0] if records else 0.0
    headlen = 80 if numint == 15 else 76
    data = b"".join(reals(r, full) for r in records)
    start = headlen + len(recs) + len(com) + 1
    if lfirst is None:
        lfirst = start
    if llast is None:
        llast = lfirst + len(data)
    head = bytes([132]) + date.encode("ascii")
    head += i32(numint, nenerg, knt, (1 if full else 0) if l4full is None else l4full)
    head += struct.pack("<ff", tmax, deltat)
    head += i32(nv, nc, lfirst, llast, ihspl4, modhfs, numhfs, kompl4)
    if numint == 15:
        head += i32(jgabor)
    gap = b"\0" * max(0, lfirst - start)
    return head + recs + com + gap + data


def wave(nvar, npts, dt=1e-4, t0=0.0):
    """Rows whose values are exact in single precision, easy to read in a golden."""
    rows = []
    for q in range(npts):
        t = t0 + q * dt
        rows.append([t] + [float((k + 1) * 10 + q) + 0.5 for k in range(nvar)])
    return rows


def fscan(nvar, freqs):
    return [[f] + [float(k + 1) + i * 0.25 for k in range(nvar)] for i, f in enumerate(freqs)]


# Every fixture is a function returning the file's bytes, kept in the table
# of its kind under its own name.
def registry(table):
    def add(fn):
        table[fn.__name__] = fn
        return fn
    return add


FIXTURES = {}
fixture = registry(FIXTURES)


@fixture
def clike_basic():
    # Two node voltages, one branch voltage, two branch currents, keys in text
    # records, a blank comment, a five-letter comment and a record naming two keys.
    first = ["BUSA", "BUSB", "BUSC"]
    second = ["SW1", "LOAD"]
    # table: 1 SW1, 2 LOAD, 3 BUSA, 4 BUSB, 5 BUSC
    index = [3, 0, 4, 0, 3, 4, 5, 1, 4, 2]
    return clike(first, second, index, 6, wave(5, 4),
                 texts=["     ", "HELLO", "IHSPL4=  0 NPOWER= 9", "JGABOR=   7",
                        "LSHOT1= 3 ,", "MODHFS=0"])


@fixture
def two_sine():
    # Two 50 Hz node voltages over one period, 1 ms apart: the command-loop
    # transcripts read it.
    rows = [[q * 1e-3, 100.0 * math.sin(2 * math.pi * 50 * q * 1e-3),
             50.0 * math.cos(2 * math.pi * 50 * q * 1e-3)] for q in range(21)]
    return clike(["BUSA", "BUSB"], [], [1, 0, 2, 0], 3, rows)


@fixture
def harmonic_feeder():
    # A 50 Hz node voltage and a branch current with harmonics, 64 points per
    # period over three periods: the Fourier analysis driver reads it.
    dt = 1.0 / 3200
    rows = []
    for q in range(200):
        t = q * dt
        w = 2 * math.pi * 50 * t
        rows.append([t, 100.0 * math.sin(w) + 3.0 * math.sin(5 * w),
                     10.0 * math.sin(w - 0.5) + 2.0 * math.sin(3 * w) + math.sin(5 * w + 1.0) + 0.25])
    # table: 1 LOAD, 2 BUSA
    return clike(["BUSA"], ["LOAD"], [2, 0, 2, 1], 2, rows)


@fixture
def clike_full8():
    first = ["N1", "N2"]
    second = []
    index = [1, 0, 1, 2, 2, 1]
    rows = [[0.0, 1.0 / 3.0, -2.0 / 3.0, 1e-300], [1e-6, math.pi, -math.e, 12345.678901234]]
    return clike(first, second, index, 4, rows, full=True, texts=["L4FULL= 1"])


@fixture
def clike_power():
    # Variable 3 is a branch voltage named in the power block (power), variable
    # 6 a branch current named there (energy).
    first = ["A", "B", "C"]
    second = ["PWR"]
    # table: 1 PWR, 2 A, 3 B, 4 C
    index = [2, 0, 3, 0, 2, 3, 2, 1, 3, 4, 4, 1]
    return clike(first, second, index, 6, wave(6, 3),
                 texts=["NPOWER= 1"], power=[4, 7])


@fixture
def clike_fscan_mod3():
    first = ["F1", "F2"]
    second = []
    index = [1, 0, 1, 2]  # NC 4, NV 2 -> NUMVAR 8
    return clike(first, second, index, 2, fscan(8, [50.0, 100.0, 150.0]),
                 texts=["IHSPL4=2", "MODHFS=3"])


@fixture
def clike_fscan_mod2():
    first = ["F1", "F2"]
    second = []
    index = [1, 2, 2, 0]  # second pair is a current: NV 2
    return clike(first, second, index, 2, fscan(4, [1.0, 10.0]),
                 texts=["IHSPL4=3", "MODHFS=2"])


@fixture
def clike_ssomit():
    first = ["X", "Y", "SSOMIT"]
    second = []
    index = [1, 0, 2, 0]
    return clike(first, second, index, 4, wave(2, 2), texts=["MODHFS= 3", "IHSPL4= 2"])


@fixture
def clike_busnums():
    # Pairs beyond the name lists: both beyond -> names from the bus-number
    # list; only the second beyond -> the extended name table.
    first = ["G1", "G2", "G3", "G4"]
    second = ["T1"]
    # table: 1 T1, 2..5 G1..G4; busnums [2, 4, 1] -> K = 1
    # extension: entry 5+r copies entry 1+1+r (r = 1..3): 6 G2, 7 G3, 8 G4
    busnums = [2, 4, 1]
    index = [6, 7,   # both beyond: bus numbers 2 and 4 -> G2, G4 (branch voltage)
             2, 8,   # second beyond: table entry 8 -> G4 (branch voltage)
             7, 6]   # both beyond: bus numbers 4, 2 -> G4, G2 (current)
    return clike(first, second, index, 4, wave(3, 2), busnums=busnums)


@fixture
def clike_partial():
    # N2 - N1 is not a whole number of records: the last part record is dropped.
    first = ["P"]
    second = []
    index = [1, 0]
    rows = wave(1, 3)
    n1 = 47 + 6 + 8 + 1
    return clike(first, second, index, 2, rows, n1=n1, n2=n1 + 3 * 8 - 3, texts=[])


@fixture
def clike_repair():
    # N1 = N2 = 0: the records are counted up to the first negative time.
    first = ["R1", "R2"]
    second = []
    index = [1, 0, 2, 0]
    rows = wave(2, 3) + [[-1.0, 0.0, 0.0], [9.0, 9.0, 9.0]]
    return clike(first, second, index, 4, rows, n1=0, n2=0)


@fixture
def clike_equal_times():
    first = ["E"]
    index = [1, 0]
    rows = [[0.0, 1.0], [1e-3, 2.0], [1e-3, 3.0], [2e-3, 4.0]]
    return clike(first, [], index, 2, rows)


@fixture
def clike_untyped():
    # A negative second index among the voltage entries: no type, no list.
    first = ["U1", "U2"]
    index = [1, -1, 2, 0]
    return clike(first, [], index, 4, wave(2, 2))


@fixture
def clike_nenerg():
    first = ["M"]
    index = [1, 0]
    return clike(first, [], index, 2, wave(1, 2), texts=["NENERG=    5"])


@fixture
def clike_backwards():
    first = ["M"]
    index = [1, 0]
    rows = [[0.0, 1.0], [1e-3, 2.0], [0.0, 3.0], [1e-3, 4.0]]
    return clike(first, [], index, 2, rows)


ALLCODES = [(4, "N1", ""), (8, "N1", "N2"), (6, "P1", "P2"), (9, "N2", "N3"),
            (1, "SM-1", "A"), (2, "TACS", "B"), (3, "MODELS", "C"), (5, "UM-1", "D"),
            (7, "E1", "E2"), ("  12", "Z1", "Z2"), (" 4  ", "Z3", "")]


@fixture
def pisa_save():
    return pisa(ALLCODES, wave(len(ALLCODES), 4), jgabor=0, kompl4=0)


@fixture
def pisa_full8():
    names = [(4, "A", ""), (9, "A", "B")]
    rows = [[0.0, 1.0 / 3.0, 2.0 / 3.0], [0.5, math.pi, -1e200]]
    return pisa(names, rows, full=True, numint=14, knt=7, deltat=0.5)


@fixture
def pisa_fscan14_mod3():
    names = [(4, "F1", ""), (9, "F1", "F2")]
    return pisa(names, fscan(8, [60.0, 120.0]), numint=14, ihspl4=2, modhfs=3,
                numhfs=2, nc=16, nv=8)


@fixture
def pisa_fscan15_mod3():
    names = [(4, "F%d" % k, "") for k in range(1, 5)]
    return pisa(names, fscan(4, [60.0, 120.0, 180.0]), numint=15, ihspl4=3,
                modhfs=3, jgabor=11)


@fixture
def pisa_comments():
    names = [(8, "C1", "C2")]
    return pisa(names, wave(1, 2), comments=["ABCD", "EFGHIJ"], kompl4=10)


@fixture
def pisa_comments_zero():
    names = [(8, "C1", "C2")]
    return pisa(names, wave(1, 2), comments=["FIRST", None], kompl4=99)


@fixture
def pisa_repair():
    names = [(4, "R", "")]
    rows = wave(1, 3)
    lfirst = 80 + 16 + 1
    return pisa(names, rows, lfirst=lfirst, llast=lfirst)


@fixture
def pisa_nenerg():
    return pisa([(4, "M", "")], wave(1, 2), nenerg=3)


# Damaged files, each the smallest that shows one fault the readers or the
# converter must refuse; kept apart from FIXTURES, which read and convert.
FAULTS = {}


fault = registry(FAULTS)


@fault
def clike_power_int_min():
    # 89 bytes: a power index block whose first entry is the lowest integer.
    return clike(["A"], [], [1, 0], 2, [[0.0, 1.0]], texts=["NPOWER=1"],
                 power=[-2 ** 31, 2])


@fault
def clike_power_short():
    # NPOWER 2 announces 16 bytes, but only 4 follow the text records.
    return clike(["A"], [], [1, 0], 2, [[0.0, 1.0]], texts=["NPOWER=2"], power=[2])


@fault
def clike_cut_nenerg():
    # The file ends right after "NENERG=": the run count is lost.
    whole = clike(["M"], [], [1, 0], 2, [[0.0, 1.0]], texts=["NENERG=    5"])
    return whole[:-5]


@fault
def clike_nv_over_nc():
    # NV 4 voltage entries in an index list of 2.
    return clike(["A"], [], [1, 0], 4, [[0.0, 1.0]])


@fault
def clike_modhfs3_no_room():
    # MODHFS 3 makes four variables of one pair, with no data record for them.
    return clike(["F"], [], [1, 0], 2, [], texts=["MODHFS=3"])


def pisa_one(**kw):
    return pisa([(4, "A", "")], [[0.0, 1.0]], numint=kw.pop("numint", 14), kompl4=0, **kw)


@fault
def pisa_numint_13():
    return pisa_one(numint=13)


@fault
def pisa_l4full_2():
    return pisa_one(l4full=2)


@fault
def pisa_modhfs_4():
    return pisa_one(modhfs=4)


@fault
def pisa_ihspl4_4():
    return pisa_one(ihspl4=4)


@fault
def clike_nan_time():
    # Read as it is; the converter has no time stamp for it.
    return clike(["A"], [], [1, 0], 2, [[0.0, 1.0], [math.nan, 2.0], [2e-3, 3.0]])


@fault
def clike_nan_sample():
    return clike(["A"], [], [1, 0], 2, [[0.0, 1.0], [1e-3, math.nan], [2e-3, 3.0]])


# Fixtures of the Murvain command transcripts: written by name only.
ALONE = {}
alone = registry(ALONE)


# A known network of three parallel branches (R ohm, L H, C F; C 0 for none):
# an inductive path and two tuned branches, whose driving-point impedance the
# filter design scans from 1 to 1000 Hz in steps of 1 Hz.
FILTER_NETWORK = [(0.5, 20e-3, 0.0), (0.2, 8e-3, 1 / ((2 * math.pi * 250) ** 2 * 8e-3)),
                  (0.3, 5e-3, 1 / ((2 * math.pi * 350) ** 2 * 5e-3))]


def filter_scan(polar):
    rows = []
    for q in range(1, 1001):
        f = float(q)
        w = 2 * math.pi * f
        y = 0j
        for r, l, c in FILTER_NETWORK:
            x = w * l - (1 / (w * c) if c else 0.0)
            y += 1 / complex(r, x)
        z = 1 / y
        if polar:
            rows.append([f, abs(z), math.degrees(math.atan2(z.imag, z.real))])
        else:
            rows.append([f, z.real, z.imag])
    return clike(["BUSF"], [], [1, 0], 2, rows, full=True,
                 texts=["IHSPL4=2", "MODHFS=%d" % (1 if polar else 2), "L4FULL= 1"])


@alone
def filter_scan_polar():
    return filter_scan(True)


@alone
def shaft_torque():
    # One shaft torque (MN m) ringing down about its mean under a steady
    # ripple: the shaft study's command transcripts read it.
    rows = [[q * 1e-3, 1.0 + 0.8 * math.exp(-q / 80.0) * math.sin(2 * math.pi * q / 9.5)
             + 0.25 * math.sin(2 * math.pi * q / 3.1)] for q in range(240)]
    return clike(["TORQUE"], [], [1, 0], 2, rows)


@alone
def filter_scan_rect():
    return filter_scan(False)


@alone
def short_4ms():
    # Two node voltages, five points 1 ms apart: the file ends at 0.004 s.
    return clike(["P", "Q"], [], [1, 0, 2, 0], 4, wave(2, 5, dt=1e-3))


@alone
def names_order():
    # Branch voltages, node voltages, branch currents, in this order. Two
    # branch voltages join N1 and N2, written in the two directions; the
    # node LONGN3 fills its six columns.
    first = ["N1", "N2", "LONGN3"]
    second = ["SW"]
    # table: 1 SW, 2 N1, 3 N2, 4 LONGN3
    index = [2, 3, 3, 2, 3, 4,   # 1 N1-N2, 2 N2-N1, 3 N2-LONGN3
             2, 0, 3, 0, 4, 0,   # 4 N1, 5 N2, 6 LONGN3
             2, 3, 4, 1]         # currents: 7 N1-N2, 8 LONGN3-SW
    return clike(first, second, index, 12, wave(8, 4))


@alone
def exports_source():
    # The exports' round trips: a node voltage, a branch current and a power
    # and energy pair, with values over many magnitudes and both signs.
    # table: 1 BUSB, 2 LOAD, 3 BUSA, 4 GEN
    rows = []
    for q in range(201):
        t = q * 5e-5
        w = 2 * math.pi * 50 * t
        rows.append([t, 1.5e5 * math.sin(w), -2.5e6 * math.sin(w) ** 2 + 1e-3 * q,
                     12.25 * math.cos(w + 0.3), 1e-7 * q * q])
    return clike(["BUSA", "GEN"], ["BUSB", "LOAD"], [3, 0, 4, 2, 3, 1, 4, 2], 4, rows,
                 texts=["NPOWER= 1"], power=[3, 5])


@alone
def exports_scan():
    # A frequency scan of magnitude/angle pairs: a node voltage and a branch
    # current, 10 to 500 Hz.
    rows = []
    for q in range(50):
        f = 10.0 * (q + 1)
        rows.append([f, 1e3 / (1 + f / 100.0), -math.degrees(math.atan(f / 100.0)),
                     2.5e-4 * f, 90.0 - 0.1 * f])
    return clike(["N1", "N2"], [], [1, 0, 1, 2], 2, rows, texts=["IHSPL4=2", "MODHFS=1"])


def trv_rows():
    """Two recovery voltages across breaker poles, 2 us apart over 250 samples:
    POLEA leaves 0 at sample 3, POLEB (negative, smaller) at sample 7. The
    recovery-voltage oracle (trv_ref.py) reads the same rows."""
    dt = 2e-6
    rows = []
    for q in range(250):
        t = q * dt
        row = [t]
        for first, peak, period in ((2, 1.3e5, 180e-6), (6, -0.8e5, 120e-6)):
            if q < first:
                row.append(0.0)
            else:
                tau = (q - first + 1) * dt
                row.append(peak * (1 - math.cos(2 * math.pi * tau / period)) * math.exp(-tau / 400e-6))
        rows.append(row)
    return rows


@alone
def trv_poles():
    return clike(["POLEA", "POLEB"], [], [1, 0, 2, 0], 3, trv_rows())


def write_points(n, path):
    """A C-LIKE time file of n points and three variables, for the progress line."""
    data = clike(["A", "B"], [], [1, 0, 2, 0, 1, 2], 4, wave(3, n, dt=1e-6))
    with open(path, "wb") as f:
        f.write(data)


def main(argv):
    if len(argv) >= 2 and argv[1] == "split":
        import gen_pl4_split
        return gen_pl4_split.main(argv[1:])
    if len(argv) >= 2 and argv[1] == "list":
        print("\n".join(sorted(FIXTURES) + sorted(FAULTS) + sorted(ALONE)))
        return 0
    if len(argv) == 4 and argv[1] == "points":
        write_points(int(argv[2]), argv[3])
        return 0
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    which, outdir = argv[1], argv[2]
    known = dict(FIXTURES, **FAULTS, **ALONE)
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
