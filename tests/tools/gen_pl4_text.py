#!/usr/bin/python3
"""Writes text curve-file fixtures: the FORMATTED and WIDE plot-file variants,
ASCII data files (.adf), PSS files (.pss) and CSV files (.csv).

Written from the file layouts alone, with no help from the reader code.

    gen_pl4_text.py all OUTDIR        every named fixture into OUTDIR
    gen_pl4_text.py faults OUTDIR     every damaged file into OUTDIR
    gen_pl4_text.py NAME OUTDIR       one named fixture
    gen_pl4_text.py scan NAME T1 T2 CURVES OUTDIR
                                      the dumps SCANPL4.XYZ and SCANPLOT.XYZ that the
                                      fixture's points give for the window [T1, T2] and
                                      the comma-separated variable numbers CURVES
    gen_pl4_text.py big KIND MB FILE  a KIND (csv or formatted) file of about MB megabytes
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_pl4 import DATE, wave, fscan  # noqa: E402

FIXTURES = {}
FAULTS = {}
# The rows each fixture holds, for the scan dumps.
ROWS = {}


def fixture(ext):
    def add(fn):
        FIXTURES[fn.__name__] = (ext, fn)
        return fn
    return add


def fault(ext):
    def add(fn):
        FAULTS[fn.__name__] = (ext, fn)
        return fn
    return add


def num(v):
    return "%.8E" % v


def as_written(rows):
    """The rows as a reader gets them back from num()."""
    return [[float(num(v)) for v in r] for r in rows]


def lines(*ls):
    return "".join(l + "\n" for l in ls)


# ---- FORMATTED ----

def name_lines(names):
    """A name list: the first line 11 names in its own columns, then 11 a line."""
    out = []
    first = names[:11]
    line = ""
    for j, n in enumerate(first):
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


def step_lines(row, per_line):
    vals = [num(v) for v in row]
    return [" ".join(vals[k:k + per_line]) for k in range(0, len(vals), per_line)]


def formatted(first, second, index, nv, records, *, busnums=None, texts=(), marker=True, date=DATE,
              per_line=6, header=None):
    numbus = -1 if busnums is None else len(busnums)
    out = [header if header is not None else
           " " + date + "%8d%8d%8d%8d%8d" % (len(second), nv, len(index), len(first), numbus) + "  E15.8  "]
    out += name_lines(first)
    out += name_lines(second)
    if busnums is not None:
        out += int_lines(busnums)
    out += int_lines(index)
    for r in records:
        out += step_lines(r, per_line)
    if marker:
        width = len(records[0]) if records else 1 + len(index) // 2
        out += step_lines([-9999.0] + [0.0] * (width - 1), per_line)
    out += list(texts)
    return lines(*out)


FIRST = ["BUSA", "BUSB", "BUSC"]
SECOND = ["SW1", "LOAD"]
# 1 SW1, 2 LOAD, 3 BUSA, 4 BUSB, 5 BUSC: two node voltages, a branch voltage, two currents.
INDEX = [3, 0, 4, 0, 3, 4, 5, 1, 4, 2]
KEYS = ["IHSPL4=  0", "L4FULL=  0", "JGABOR=  7", "LSHOT1=  3", "NEWPL4=  1", "NPOWER=  0"]


@fixture("pl4")
def fmt_basic():
    # Steps over two lines each, a comment in the trailer, and the keys.
    return formatted(FIRST, SECOND, INDEX, 6, wave(5, 4), per_line=4,
                     texts=["   A remark after the data"] + KEYS)


@fixture("pl4")
def fmt_lists_12_0():
    # A first list of 12 names (two lines), a second list of none (one line).
    first = ["N%02d" % k for k in range(1, 13)]
    return formatted(first, [], [12, 0, 1, 12], 2, wave(2, 3), texts=KEYS)


@fixture("pl4")
def fmt_lists_11():
    second = ["B%02d" % k for k in range(1, 12)]
    return formatted(["X"], second, [12, 0, 11, 1], 2, wave(2, 2), texts=KEYS)


def modhfs_file(first):
    # MODHFS in the trailer doubles each of the two outputs of a scan.
    return formatted(first, SECOND, [3, 0, 4, 1], 2, fscan(4, [50.0, 60.0, 70.0]),
                     texts=["IHSPL4=  2", "MODHFS=  1", "NPOWER=  0"])


@fixture("pl4")
def fmt_modhfs():
    return modhfs_file(FIRST)


@fixture("pl4")
def fmt_ssomit():
    return formatted(["BUSA", "BUSB", "SSOMIT"], SECOND, [3, 0, 4, 1], 2, fscan(2, [50.0, 60.0]),
                     texts=["IHSPL4=  2", "MODHFS=  1", "NPOWER=  0"])


@fixture("pl4")
def fmt_power():
    # Outputs 1-2 node voltages, 3-4 branch voltages, 5-8 currents; NPOWER 2
    # names columns 3, 5, 7, 9: variables 2, 4, 6, 8.
    index = [3, 0, 4, 0, 3, 4, 4, 5, 5, 1, 4, 2, 3, 1, 5, 2]
    return formatted(FIRST, SECOND, index, 8, wave(8, 3),
                     texts=["IHSPL4=  0", "NPOWER=  2", "    3    5    7    9"])


@fixture("pl4")
def fmt_busnums():
    # Bus numbers 2, 3: table entries 6 and 7 are BUSB and BUSC; a pair of
    # entries both beyond the lists takes its names through the bus numbers.
    return formatted(FIRST, SECOND, [6, 0, 7, 0, 6, 7], 4, wave(3, 2), busnums=[2, 3, 1], texts=KEYS)


@fixture("pl4")
def fmt_equal_times():
    rows = [[0.0, 1.0], [1e-4, 2.0], [1e-4, 3.0], [2e-4, 4.0]]
    return formatted(["A"], [], [1, 0], 2, rows, texts=KEYS)


@fixture("pl4")
def fmt_decreasing():
    rows = [[0.0, 1.0], [2e-4, 2.0], [1e-4, 3.0]]
    return formatted(["A"], [], [1, 0], 2, rows, texts=KEYS)


@fixture("pl4")
def fmt_nenerg():
    return formatted(["A"], [], [1, 0], 2, wave(1, 2), texts=["NENERG=    3", "NPOWER=  0"])


@fixture("pl4")
def fmt_no_marker():
    return formatted(["A"], [], [1, 0], 2, wave(1, 3), marker=False)


# ---- WIDE ----

def wide(labels, names1, names2, records, *, width=13, word="Time", word_end=None, line3_extra="",
         fourth=None, texts=("NPOWER=    0",)):
    end = width if word_end is None else word_end
    h1 = (" " * (end - len(word)) + word).ljust(width)
    h2 = " " * width
    h3 = (line3_extra or "").ljust(width)[:width]
    for lab, n1, n2 in zip(labels, names1, names2):
        h1 += lab.rjust(width)
        h2 += n1.ljust(6).rjust(width)
        h3 += n2.ljust(6).rjust(width)
    assert h1.startswith("  ")
    out = [h1, h2, h3]
    if fourth is not None:
        out.append(fourth)
    for r in records:
        out.append(" ".join(num(v) for v in r))
    out.append(" -9999.")
    out += list(texts)
    return lines(*out)


def key(name, value):
    return ("%s=" % name).ljust(11) + "%9d" % value


@fixture("pl4")
def wide_time13():
    # "Time" in columns 10-13: width 13, last column 52, three outputs.
    return wide(["V-node", "V-bran", "I-bran"], ["BUSA", "BUSA", "SW1"], ["", "BUSB", "LOAD"], wave(3, 3),
                texts=[key("JGABOR", 7), key("LSHOT1", 3), key("NPOWER", 1), "    4    4"])


@fixture("pl4")
def wide_second():
    # "Second" after "Time" within the first 20 columns: width = its end column (17).
    h = ["V-node", "I-bran"]
    return wide(h, ["A", "B"], ["", "C"], wave(2, 2), width=17, word="Time  Second", word_end=17)


@fixture("pl4")
def wide_freq():
    # "Freq" after "Time", "Hertz" in line 3, "Mag" in line 4, IHSPL4 in the trailer.
    return wide(["I-bran", "I-bran"], ["A", "A"], ["B", "B"], fscan(2, [50.0, 60.0]), width=12,
                word="Time Freq", word_end=12, line3_extra="  Hertz", fourth="  Mag   Angle",
                texts=[key("IHSPL4", 2), key("MODHFS", 1), key("NPOWER", 0)])


@fixture("pl4")
def wide_noword():
    # No abscissa word: width 3, so the last column 9 gives two outputs, the
    # first labelled by columns 1-6 (no type), the second by columns 4-9.
    return lines("   V-node", "   ABCDEF", "      GHI", "0.0 1.0 2.0", "1.0e-3 3.0 4.0", "-9999",
                 key("NPOWER", 0))


@fixture("pl4")
def wide_key_after_npower():
    return wide(["V-bran"], ["A"], ["B"], wave(1, 2),
                texts=[key("LSHOT1", 4), key("NPOWER", 1), "    2    2", key("JGABOR", 9)])


# ---- ADF ----

@fixture("adf")
def adf_comment_time():
    return lines("// a file written by hand", "t a b", "0.0 1.0 2.0", "1.0e-3, 1.5, 2.5", "2.0e-3 1.75",
                 "  2.75")


@fixture("adf")
def adf_step():
    return lines("1.0E-4 // step of the recorder", "va vb", "1 2", "3 4", "5 6")


@fixture("adf")
def adf_zero():
    return lines("0", "time x", "0.5 1", "0.75 2")


@fixture("adf")
def adf_names():
    # A 14-character name keeps 13; 20 blanks leave an empty name between two.
    return lines("2.5e-5", "ABCDEFGHIJKLMN" + " " * 20 + "second", "1 2 3", "4 5 6")


# ---- PSS ----

def pss(count, names, steps, *, per_line=10, titles=("Title one", "Title two")):
    n = len(names)
    out = ["  %s   0" % count]
    for k in range(0, n, 4):
        out.append("".join(nm.ljust(32) for nm in names[k:k + 4]))
    out += list(titles)
    for q, (t, vals) in enumerate(steps):
        out.append("  %d  %s" % (q + 1, num(t)))
        for g in range(0, n, 10):
            group = vals[g:g + 10]
            out += [" ".join(num(v) for v in group[k:k + per_line]) for k in range(0, len(group), per_line)]
    out.append("  0  -9999.")
    return lines(*out)


def pss_steps(n, npts, negative=False):
    rows = wave(n, npts)
    return [(-r[0] if negative else r[0], r[1:]) for r in rows]


@fixture("pss")
def pss_4():
    return pss("4", ["CH-A", "CH-B", "  CH-C", "CH-D"], pss_steps(4, 3))


@fixture("pss")
def pss_5():
    return pss("5", ["P%d" % k for k in range(1, 6)], pss_steps(5, 2, negative=True))


@fixture("pss")
def pss_10():
    return pss("10", ["Q%d" % k for k in range(1, 11)], pss_steps(10, 2), per_line=4)


@fixture("pss")
def pss_25():
    return pss("25", ["R%d" % k for k in range(1, 26)], pss_steps(25, 2))


@fixture("pss")
def pss_12_9():
    return pss("12.9", ["S%d" % k for k in range(1, 13)], pss_steps(12, 1))


# ---- CSV ----

def csv_rows(rows):
    return [", ".join(num(v) for v in r) for r in rows]


CSV_KEYS = ["IHSPL4,    0", "MODHFS,    0", "JGABOR,    5", "LSHOT1,    2", "L4FULL,    0", "NENERG,    0",
            "NPOWER,    0"]


@fixture("csv")
def csv_full():
    ROWS["csv_full"] = as_written(wave(7, 9))
    header = ["Type, V-node, V-bran, I-bran, Real, Imag., Amplitude, Phase",
              "Time, BUSA, BUSA, SW1, X1, X2, X3, X4",
              "seconds, , BUSB, LOAD, Y1, , Y3, Y4"]
    return lines(*(header + csv_rows(wave(7, 9)) + ["-9999."] + CSV_KEYS))


@fixture("csv")
def csv_noheader():
    ROWS["csv_noheader"] = as_written(wave(2, 3))
    return lines(*(csv_rows(wave(2, 3)) + ["-9999"]))


@fixture("csv")
def csv_typeonly():
    return lines(*(["Time, I-bran, V-bran"] + csv_rows(wave(2, 2)) + ["-9999"]))


@fixture("csv")
def csv_no_marker():
    return lines(*(["Time, V-node", "t, A"] + csv_rows(wave(1, 3))))


@fixture("csv")
def csv_blank_lines():
    return lines(*(["Time, V-node", "", "t, A", "s, B", ""] + csv_rows(wave(1, 2)) + ["", ""]
                   + csv_rows(wave(1, 3))[2:] + ["-9999", "NPOWER, 0"]))


@fixture("csv")
def csv_trailing_comma():
    # The trailing comma counts one more variable, whose field every line
    # leaves empty: the points are read and that variable stays 0.
    return lines(*([r + "," for r in csv_rows(wave(1, 2))] + ["-9999"]))


@fixture("csv")
def csv_power():
    header = ["Type, V-node, V-bran, V-bran, I-bran"]
    return lines(*(header + csv_rows(wave(4, 2)) + ["-9999", "LSHOT1, 1", "NPOWER, 2", "2, 3,", "5 6"]))


@fixture("csv")
def csv_hertz():
    header = ["Freq, I-bran, I-bran", "Hz, A, A", "Hertz, B, B", "Mag, Mag, Angle"]
    return lines(*(header + csv_rows(fscan(2, [50.0, 60.0])) + ["-9999", "IHSPL4, 2", "MODHFS, 1", "NPOWER, 0"]))


@fixture("csv")
def csv_10000():
    n = 10000
    rows = [[q * 1e-3] + [float(k) for k in range(n)] for q in range(3)]
    return lines(*([",".join(["Time"] + ["V-node"] * n)] + [",".join(repr(v) for v in r) for r in rows]
                   + ["-9999"]))


# ---- damaged files ----

@fault("pl4")
def fmt_cut_header():
    return formatted(["A"], [], [1, 0], 2, wave(1, 2))[:40]


@fault("pl4")
def fmt_cut_names():
    return "\n".join(formatted(["A"] * 12, [], [1, 0], 2, wave(1, 2)).split("\n")[:2]) + "\n"


@fault("pl4")
def fmt_cut_step():
    text = formatted(FIRST, SECOND, INDEX, 6, wave(5, 3), per_line=3, marker=False)
    return "\n".join(text.split("\n")[:-2]) + "\n"


@fault("pl4")
def fmt_text_in_step():
    return formatted(["A"], [], [1, 0], 2, wave(1, 2)).replace("1.05000000E+01", "1.05x00000E+01", 1)


@fault("pl4")
def fmt_index_out():
    return formatted(["A"], [], [9, 0], 2, wave(1, 2))


@fault("pl4")
def fmt_odd_nc():
    return formatted(["A"], [], [1, 0, 1], 2, wave(1, 2))


@fault("pl4")
def fmt_modhfs7():
    return formatted(["A"], [], [1, 0], 2, wave(1, 2), texts=["MODHFS=  7"])


@fault("pl4")
def fmt_bad_key():
    return formatted(["A"], [], [1, 0], 2, wave(1, 2), texts=["IHSPL4=  x"])


@fault("pl4")
def fmt_names_lie():
    # MAXBUS says 900 names; the file ends long before.
    return formatted(["A"], [], [1, 0], 2, wave(1, 2)).replace("       1      -1", "     900      -1", 1)


@fault("pl4")
def fmt_power_short():
    return formatted(["A"], [], [1, 0], 2, wave(1, 2), texts=["NPOWER= 3000"])


@fault("pl4")
def fmt_short_step():
    # Steps over two lines; the second line of the second step lacks a value.
    out = formatted(FIRST, SECOND, INDEX, 6, wave(5, 4), per_line=4).split("\n")
    k = next(i for i, l in enumerate(out) if l.startswith(num(1e-4)))
    out[k + 1] = out[k + 1].rsplit(" ", 1)[0]
    return "\n".join(out)


@fault("pl4")
def wide_no_marker():
    return "\n".join(wide(["V-node"], ["A"], [""], wave(1, 2)).split("\n")[:4]) + "\n"


@fault("pl4")
def wide_cut_headings():
    return "\n".join(wide(["V-node"], ["A"], [""], wave(1, 2)).split("\n")[:2]) + "\n"


@fault("pl4")
def wide_text_in_data():
    return wide(["V-node"], ["A"], [""], wave(1, 2)).replace("1.05000000E+01", "ten", 1)


@fault("pl4")
def wide_bad_key():
    return wide(["V-node"], ["A"], [""], wave(1, 2), texts=["IHSPL4=       2x"])


@fault("adf")
def adf_cut_point():
    return lines("0", "t a b", "0 1 2", "1 2")


@fault("adf")
def adf_text_value():
    return lines("0", "t a", "0 1", "1 one")


@fault("adf")
def adf_no_names():
    return lines("1e-3", "   ", "1", "2")


@fault("pss")
def pss_no_end():
    return "\n".join(pss("2", ["A", "B"], pss_steps(2, 2)).split("\n")[:-2]) + "\n"


@fault("pss")
def pss_text_value():
    return pss("2", ["A", "B"], pss_steps(2, 2)).replace("2.05000000E+01", "x", 1)


@fault("pss")
def pss_count_lies():
    return pss("9000000", ["A", "B"], pss_steps(2, 2))


@fault("pss")
def pss_no_count():
    return lines("  ", "")


@fault("csv")
def csv_text_value():
    return lines("Time, V-node", "0, 1", "1e-3, x", "-9999")


@fault("csv")
def csv_keys_no_marker():
    return lines("0, 1", "1e-3, 2", "NPOWER, 0")


@fault("csv")
def csv_bad_key():
    return lines("0, 1", "-9999", "IHSPL4, two")


@fault("csv")
def csv_short_names():
    return lines("Time, V-node, V-node", "t, A", "0, 1, 2", "-9999")


@fault("csv")
def csv_power_lies():
    return lines("0, 1", "-9999", "NPOWER, 900000000")


@fault("csv")
def csv_short_line():
    rows = csv_rows(wave(2, 4))
    rows[2] = rows[2].rsplit(",", 1)[0]
    return lines(*(["Time, V-node, V-node"] + rows + ["-9999"]))


@fault("csv")
def csv_long_line():
    return lines("Time, V-node", "0, 1", "1e-3, 2, 3", "2e-3, 4", "-9999")


@fault("pss")
def pss_short_row():
    # The first step's values lack the third channel: a reader that ran on
    # would take the next step record's count for it.
    text = pss("3", ["A", "B", "C"], pss_steps(3, 3))
    out = text.split("\n")
    out[5] = out[5].rsplit(" ", 1)[0]
    return "\n".join(out)


@fault("pl4")
def wide_short_step():
    out = wide(["V-node", "V-node"], ["A", "B"], ["", ""], wave(2, 3)).split("\n")
    out[4] = out[4].rsplit(" ", 1)[0]
    return "\n".join(out)


@fault("adf")
def adf_short_point():
    return lines("0", "t a b", "0 1 2", "1 2", "2 3 4", "3 5 6")


@fault("csv")
def csv_only_header():
    return lines("Time, V-node", "t, A")


# ---- scan dumps (written from their layouts) ----

def e_field(v, w, d):
    """1PEw.d: one digit before the point; an exponent of three digits drops the E."""
    if v == 0:
        s = "0." + "0" * d + "E+00"
    else:
        s = "%.*E" % (d, v)
        mant, exp = s.split("E")
        e = int(exp)
        s = mant + ("E%+03d" % e if abs(e) < 100 else "%+04d" % e)
    return s.rjust(w) if len(s) <= w else "*" * w


def scan_dumps(rows, t1, t2, curves):
    pl4 = []
    steps = 0
    for r in rows:
        t = r[0]
        if not (t1 <= t <= t2):
            continue
        steps += 1
        pl4.append("%9d.  ===  Begin next time step,  TSTEP =%s\n" % (steps, e_field(t, 13, 5)))
        vals = r[1:]
        for k in range(0, len(vals), 6):
            pl4.append("".join(e_field(v, 13, 5) for v in vals[k:k + 6]) + "\n")
    plot = []
    for n, var in enumerate(curves):
        plot.append("        *** Begin next curve number  = %3d\n" % (n + 1))
        for k in range(1, len(rows) // 4 + 1):
            group = rows[4 * k - 4:4 * k]
            if group[0][0] < t1 or group[3][0] > t2:
                continue
            plot.append("".join(e_field(p[0], 9, 2) + e_field(p[var], 11, 4) for p in group) + "\n")
    return "".join(pl4), "".join(plot)


# ---- big files for the benchmark ----

def big(kind, mb, path):
    nvar = 20
    with open(path, "w") as f:
        if kind == "csv":
            f.write("Type" + ", V-node" * nvar + "\n")
            line_of = lambda q: ", ".join(num(v) for v in [q * 1e-6] + [k + q * 1e-3 for k in range(nvar)]) + "\n"
        else:
            f.write(formatted(["A"], [], [1, 0] * nvar, 2 * nvar, [], marker=False))
            line_of = lambda q: "\n".join(step_lines([q * 1e-6] + [k + q * 1e-3 for k in range(nvar)], 5)) + "\n"
        per = len(line_of(1))
        n = max(1, mb * 1000000 // per)
        for q0 in range(0, n, 1000):
            f.write("".join(line_of(q) for q in range(q0, min(n, q0 + 1000))))
        f.write("-9999" + ("" if kind == "csv" else " 0" * nvar) + "\n")


def main(argv):
    if len(argv) == 5 and argv[1] == "big":
        big(argv[2], int(argv[3]), argv[4])
        return 0
    if len(argv) == 7 and argv[1] == "scan":
        name, t1, t2, curves, outdir = argv[2], float(argv[3]), float(argv[4]), argv[5], argv[6]
        FIXTURES[name][1]()
        pl4, plot = scan_dumps(ROWS[name], t1, t2, [int(c) for c in curves.split(",") if c])
        os.makedirs(outdir, exist_ok=True)
        with open(os.path.join(outdir, "SCANPL4.XYZ"), "w") as f:
            f.write(pl4)
        with open(os.path.join(outdir, "SCANPLOT.XYZ"), "w") as f:
            f.write(plot)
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
        ext, fn = known[n]
        with open(os.path.join(outdir, n + "." + ext), "w") as f:
            f.write(fn())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
