#!/usr/bin/python3
"""Writes small engine listings (.lis): statistics tables in the fixed
columns the DICE command reads, and the modal results of line and cable
constants cases and of JMarti and Semlyen set-ups that PARAM reads, each of
these with CASE.json beside it: the plots the listing must give.

usage: gen_lis.py CASE OUTDIR   (writes OUTDIR/CASE.lis; CASE "all" writes
       the statistics listings, "modal" the modal ones, "steady" the
       steady-state phasor and solution listings of gen_lis_steady.py)
"""
import json
import math
import os
import sys

NODE = "Statistical distribution of peak voltage at node"
BRANCH = {
    2: "Statistical distribution of peak voltage  for branch",
    3: "Statistical distribution of peak current  for branch",
    4: "Statistical distribution of peak  power   for branch",
    5: "Statistical distribution of peak energy   for branch",
}


def place(line, col, text):
    """Puts text at column col (from 1), padding the line with blanks."""
    line = line.ljust(col - 1 + len(text))
    return line[:col - 1] + text + line[col - 1 + len(text):]


def node_header(name, base):
    line = place("", 1, NODE)
    line = place(line, 50, ":")
    line = place(line, 52, name.ljust(6))
    line = place(line, 63, "(summary follows the table)   Base value =")
    return place(line, 114, "%15.5f" % base)


def branch_header(kind, name1, name2, base):
    line = place("", 1, BRANCH[kind])
    line = place(line, 54, ":")
    line = place(line, 56, name1.ljust(6))
    line = place(line, 63, "to")
    line = place(line, 70, name2.ljust(6))
    line = place(line, 81, "Base value for per unit =")
    return place(line, 116, "%15.5f" % base)


def row(k, pu, value, freq, cum, pct):
    return "%10d%20.6f%20.6E%14d%14d%20.6f" % (k, pu, value, freq, cum, pct)


def rows(pus, freqs, base):
    total = sum(freqs)
    out, cum = [], 0
    for k, (pu, f) in enumerate(zip(pus, freqs), start=1):
        pct = 100.0 * (total - cum) / total if total else 0.0
        cum += f
        out.append(row(k, pu, pu * base, f, cum, pct))
    return out


def summary(stats):
    """stats: (mean g, mean u), (var g, var u), (sd g, sd u)."""
    labels = ("Mean", "Variance", "Standard deviation")
    out = ["Summary of preceding table follows:".ljust(40) + "Grouped data".rjust(15) + "Ungrouped data".rjust(19)]
    for label, (g, u) in zip(labels, stats):
        out.append(("   " + label + " =").ljust(39) + "%15.8f%19.8f" % (g, u))
    return out


def table(header, pus, freqs, base, stats, summary_table=False):
    lines = [header]
    lines += ["    Interval   voltage in per unit", "    number     (and physical units)"]
    if summary_table:
        lines += ["  (all tables combined)", "", ""]
    return lines + rows(pus, freqs, base) + summary(stats)


PUS = [1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9]
FREQS = [1, 6, 20, 38, 60, 42, 22, 9, 2]
NODE_STATS = ((1.5, 1.49), (0.01, 0.0098), (0.1, 0.099))
CURRENT_STATS = ((250.0, 251.0), (400.0, 390.0), (20.0, 19.75))

PREAMBLE = [
    "  Zod engine listing, statistical case",
    "  The case involves  NENERG = 200 shots of the switches.",
    "",
]


def case_lines(name):
    base = 408248.29
    if name == "case":
        return (PREAMBLE + ["  Tabulation of node voltage follows."]
                + table(node_header("BUS1A", base), PUS, FREQS, 1.0 * base, NODE_STATS)
                + ["", "  Branch current tabulation."]
                + table(branch_header(3, "GEN1", "LOAD2", 100.0), PUS, FREQS, 100.0, CURRENT_STATS)
                + ["", "  End of the statistics."])
    if name == "none":
        return PREAMBLE + ["  No tabulation was asked for.", "  End of the run."]
    if name == "badrow":
        bad = table(node_header("BUS1A", base), PUS, FREQS, base, NODE_STATS)
        bad[5] = bad[5][:52] + "1x" + bad[5][54:]
        return (PREAMBLE + ["  A damaged table."] + bad + ["  Next one."]
                + table(branch_header(3, "GEN1", "LOAD2", 100.0), PUS, FREQS, 100.0, CURRENT_STATS))
    if name == "truncated":
        return PREAMBLE + ["  A table cut short."] + table(node_header("BUS1A", base), PUS, FREQS, base,
                                                              NODE_STATS)[:7]
    if name == "onerow":
        return (PREAMBLE + ["  One interval only."]
                + table(node_header("BUS2", base), [1.25], [200], base, NODE_STATS))
    if name == "build":
        # The second shot-count form, a branch voltage on base 0 with a blank
        # row, then a SUMMARY table of the same kind.
        loop = place(place("  Statistics:  Build loop", 30, "count ="), 38, "%7d" % 150)
        t = table(branch_header(2, "GEN1", "LOAD2", 0.0), PUS, FREQS, 1.0, NODE_STATS)
        t.insert(6, "")
        return ([loop, "  Branch voltage."] + t + ["  Combined."]
                + table(place("", 3, "SUMMARY") + " of all node voltages", PUS, FREQS, 1.0, NODE_STATS, True))
    raise SystemExit("unknown case " + name)


CASES = ["case", "none", "badrow", "truncated", "onerow", "build"]


# ------------------------------------------------------------------------
# Modal listings for PARAM. Every layout below is the column table of the
# listing kind; the expected plots follow the readers' documented rules,
# computed from the texts written here.

class Numbers:
    """Writes numbers in turn in three forms (shortest, with or without point
    or exponent; exponent with point; fixed point) and gives back the value
    the text stands for."""

    FORMS = ("%.10g", "%.6E", "%.7f")

    def __init__(self):
        self.turn = 0

    def text(self, v, width):
        self.turn += 1
        for k in range(3):
            t = self.FORMS[(self.turn + k) % 3] % v
            if len(t) < width and (v == 0 or abs(float(t) - v) <= 1e-7 * abs(v)):
                return t.rjust(width), float(t)
        for prec in range(6, -1, -1):
            t = "%.*E" % (prec, v)
            if len(t) < width:
                return t.rjust(width), float(t)
        raise SystemExit("no room for %r in %d columns" % (v, width))


def put(line, span, text):
    a, b = span
    return place(line, a, text.rjust(b - a + 1))


def fields(num, line, spans, values):
    """Writes the values into their fields; gives the line and the values read back."""
    read = []
    for span, x in zip(spans, values):
        t, v = num.text(x, span[1] - span[0] + 1)
        line = put(line, span, t)
        read.append(v)
    return line, read


def num_or_none(v):
    return None if v is None or (isinstance(v, float) and math.isnan(v)) else v


def expected_plot(title1, title2, yname, names, freq, curves, legend, yscale=-1):
    drawn = [v for c in curves for v in c if v is not None and math.isfinite(v)]
    # The plot routine turns to a linear y axis when a drawn value is not positive.
    yout = 1 if not drawn or min(drawn) <= 0 else yscale
    return {"title1": title1, "title2": title2, "xName": "Frequency (Hz)", "yName": yname,
            "names": names, "freq": freq, "curves": [[num_or_none(v) for v in c] for c in curves],
            "xScale": -1, "yScale": yscale, "yScaleOut": yout, "legend": legend}


def mode_names(m):
    return ["MODE%3d" % k for k in range(1, m + 1)]


def column(cells, i_count, mode):
    return [cells.get((i, mode)) for i in range(1, i_count + 1)]


# The cable constants twins and the line constants listing: markers, value
# columns and the plots with the number each draws (0: |Zc| from two numbers).
CABLE_NUMBERS = [(8, 18), (19, 31), (32, 46), (47, 60), (61, 74), (75, 89), (90, 103), (104, 118), (119, 131)]


def cable_plots(speed, susceptance):
    return [("ATENNUATION", "dB/km", 1, 6), ("SPEED", speed, 2, 6), ("CHARACTERISTIC IMPEDANCE", "Ohm", 0, 7),
            ("MODAL RESISTANCE", "Ohm/m", 3, 6), ("MODAL REACTANCE", "Ohm/m", 4, 6),
            ("MODAL SUSCEPTANCE", "S/m", susceptance, 6)]


MODAL_LAYOUTS = {
    "CABLEC": dict(marker=((53, 61), "frequency"), value=(62, 77), header=(2, "Mode"), mode=(1, 4),
                   numbers=CABLE_NUMBERS, zc=(6, 7), title1="CABLE CONSTANTS", plots=cable_plots("m/s", 5),
                   banner=["READING DATA FROM A CABLE CONSTANTS CASE", "IT IS A CABLE"]),
    "CABLEL": dict(marker=((61, 69), "frequency"), value=(71, 86), header=(2, "Mode"), mode=(1, 4),
                   numbers=CABLE_NUMBERS, zc=(6, 7), title1="CABLE CONSTANTS (LINES)",
                   plots=cable_plots("m/s", 5),
                   banner=["READING DATA FROM A CABLE CONSTANTS CASE", "IT IS A OH LINE"]),
    "CABLEP": dict(marker=((14, 22), "Frequency"), value=(23, 37), header=(3, "Mode"), mode=(1, 5),
                   numbers=[(6, 18), (19, 28), (29, 41), (42, 54), (55, 67), (68, 80), (81, 91), (92, 101),
                            (102, 114), (115, 127)],
                   zc=(7, 8), title1="CABLE PARAMETERS", plots=cable_plots("m/us", 6),
                   banner=["cp", "READING DATA FROM A CABLE PARAMETERS CASE", "IT IS A CABLE"]),
    "LINEC": dict(marker=((1, 29), "Modal parameters at frequency"), value=(38, 52), header=(2, "Mode"),
                  mode=(1, 5), numbers=[(6 + 14 * j, 19 + 14 * j) for j in range(9)], zc=(4, 5),
                  title1="LINE CONSTANTS",
                  plots=[("ATENNUATION", "Neper/km", 9, 6), ("MODAL SPEED WITHOUT LOSSES", "km/s", 8, 6),
                         ("MODAL SPEED WITH LOSSES", "km/s", 7, 7), ("CHARACTERISTIC MODAL IMPEDANCE", "Ohm", 0, 7),
                         ("MODAL RESISTANCE", "Ohm/km", 1, 6), ("MODAL REACTANCE", "Ohm/km", 2, 6),
                         ("MODAL SUSCEPTANCE", "S/km", 3, 6)],
                  carry=(6, 7), banner=[]),
}


class ModalListing:
    """A cable constants, cable parameters or line constants listing."""

    def __init__(self, kind, name):
        self.kind, self.name = kind, name
        self.L = MODAL_LAYOUTS[kind]
        self.num = Numbers()
        self.lines = ["  Zod engine listing: %s case %s" % (kind.lower(), name), ""]
        self.freq = []
        self.cells = {}  # (frequency number, mode) -> numbers of the row
        self.modes = 0
        self.outside = False

    def frequency(self, f):
        (a, b), text = self.L["marker"]
        line = place("", a, text)
        t, v = self.num.text(f, self.L["value"][1] - self.L["value"][0] + 1)
        self.lines.append(put(line, self.L["value"], t))
        self.freq.append(v)

    def table(self, rows, letters_at=None):
        """rows: (mode, numbers); letters_at: (row index, number index) of a
        field written as text. A row that does not read, or one before the
        first frequency, ends the table unstored."""
        col, word = self.L["header"]
        self.lines.append(place("", col, word) + "     Attenuation      Speed      R      X      B")
        self.lines.append("  " + "-" * 100)
        reading = True
        for r, (mode, numbers) in enumerate(rows):
            line = put("", self.L["mode"], str(mode))
            values = []
            for j, x in enumerate(numbers):
                span = self.L["numbers"][j]
                if letters_at == (r, j):
                    line = put(line, span, "1.5x3")
                    values = None
                    continue
                t, v = self.num.text(x, span[1] - span[0] + 1)
                line = put(line, span, t)
                if values is not None:
                    values.append(v)
            self.lines.append(line)
            if values is None or not self.freq:
                reading = False
            if reading and not 1 <= mode <= 20:
                self.outside = True  # the row is left out; the table goes on
            elif reading:
                self.cells[(len(self.freq), mode)] = values
                self.modes = mode
        self.lines.append("")

    def expected(self):
        L = self.L
        n, m = len(self.freq), self.modes
        plots, yscale = [], -1
        for p, (title2, yname, source, legend) in enumerate(L["plots"], start=1):
            curves = []
            for k in range(1, m + 1):
                c = []
                for i in range(1, n + 1):
                    row = self.cells.get((i, k))
                    if row is None:
                        c.append(None)
                    elif source == 0:
                        c.append(math.hypot(row[L["zc"][0] - 1], row[L["zc"][1] - 1]))
                    else:
                        c.append(row[source - 1])
                curves.append(c)
            if p not in L.get("carry", ()):
                yscale = -1
            plot = expected_plot(L["title1"], title2, yname, mode_names(m), self.freq, curves, legend, yscale)
            yscale = plot["yScaleOut"]
            plots.append(plot)
        notices = [[b] for b in L["banner"]]
        if self.outside:
            notices.append([self.name + ".lis", "outside 1 to 20"])
        return {"listing": self.name + ".lis", "notices": notices, "plots": plots}


def modal_row(i, k, count, zc=None, at=None, set_to=None):
    """Distinct positive numbers for frequency i and mode k."""
    v = [1000.0 * i + 10.0 * k + j + 0.25 for j in range(1, count + 1)]
    if zc:
        v[zc[0][0] - 1], v[zc[0][1] - 1] = zc[1]
    if at:
        v[at - 1] = set_to
    return v


def cable_case(name, kind):
    lis = ModalListing(kind, name)
    count = len(MODAL_LAYOUTS[kind]["numbers"])
    zc = MODAL_LAYOUTS[kind]["zc"]
    if kind == "CABLEC":
        # Two frequencies, three modes; |3 - 4j| = 5; a negative reactance.
        for i in (1, 2):
            lis.frequency(60.0 * i)
            lis.table([(k, modal_row(i, k, count, (zc, (3.0, -4.0)) if (i, k) == (1, 1) else None,
                                     4 if (i, k) == (2, 3) else None, -0.0125)) for k in (1, 2, 3)])
    elif kind == "CABLEL":
        # A later table with fewer modes lowers the curve count.
        lis.frequency(50.0)
        lis.table([(k, modal_row(1, k, count)) for k in (1, 2, 3)])
        lis.frequency(5000.0)
        # A mode beyond the 20 curves of a plot is left out, the table goes on.
        lis.table([(k, modal_row(2, k, count)) for k in (1, 21, 2)])
    else:
        # Rows before the first frequency line; text in a number field.
        lis.table([(k, modal_row(9, k, count)) for k in (1, 2)])
        lis.frequency(1.0e3)
        lis.table([(k, modal_row(1, k, count)) for k in (1, 2, 3)], letters_at=(1, 2))
        lis.frequency(1.0e4)
        lis.table([(k, modal_row(2, k, count)) for k in (1, 2, 3)])
    return lis


def line_case(name, negative=None):
    lis = ModalListing("LINEC", name)
    freqs = (60.0, 6.0e3) if negative is None else (60.0,)
    for i, f in enumerate(freqs, start=1):
        lis.frequency(f)
        rows = []
        for k in range(1, 7):
            v = modal_row(i, k, 9, ((4, 5), (300.0, -400.0)))
            if negative and k == 2:
                v[negative - 1] = -0.5
            rows.append((k, v))
        lis.table(rows)
    return lis


class JMartiListing:
    """A JMarti set-up: comparison tables for JMARTI, modal tables for
    SACAZAT, both modelled as the listing is written."""

    def __init__(self, name):
        self.name = name
        self.num = Numbers()
        self.lines = ["  Zod engine listing of a line set-up", place("", 52, "JMARTI SETUP"), ""]
        self.plots, self.notices = [], [["jmarti"], ["PROGRAM TO READ MARTI SETUP RESULT"]]
        self.counts = {"Zc": 0, "A1": 0}
        # SACAZAT
        self.k = self.c = 0
        self.n = None
        self.sfreq, self.zeq, self.a1eq, self.transit = {}, {}, {}, {}
        self.stopped = False

    def comparison(self, q, rows, end):
        """rows: (theory, fitted, frequency); end: "blank", "text", "unread"
        (first row text) or None (the caller's next line, text, ends it)."""
        self.counts[q] += 1
        self.lines.append(place("Plot of  " + q, 14, "for mode %d" % self.counts[q]))
        self.lines += ["", "   Theory      Fitted   Frequency", "  " + "-" * 34]
        freq, theory, fitted = [], [], []
        if end == "unread":
            self.lines.append("   no points")
        for t, f, h in rows:
            line, vals = fields(self.num, "", ((1, 10), (11, 22), (23, 34)), (t, f, h))
            self.lines.append(line)
            theory.append(vals[0]), fitted.append(vals[1]), freq.append(vals[2])
        if end == "blank":
            self.lines.append("")
        elif end == "text":
            self.lines.append("   End of the comparison")
        points = len(rows)
        if q == "A1" and end in ("text", "unread", None):
            points -= 1  # a row that does not read takes the one before it along
        if q == "A1":
            title2, yname = "PROPAGATION FACTOR MODE: %3d" % self.counts[q], "PU"
        else:
            title2, yname = "CHARACTERISTIC IMPEDANCE MODE: %3d" % self.counts[q], "Ohm"
        if points <= 0:
            self.notices.append(["Nothing to plot in %s.lis" % self.name, title2])
            return
        self.plots.append(expected_plot("JMARTI SETUP", title2, yname, ["Theory", "Fitted"], freq[:points],
                                        [theory[:points], fitted[:points]], 7))

    def modal(self, q, rows, end):
        """rows of 7 (Zc) or 10 (A1) numbers; end: the line that ends it, or
        None when the caller's next line does ("Plot ..." or text)."""
        spans = ([(1, 19), (20, 37), (38, 55), (56, 73), (74, 91), (92, 109), (110, 127)] if q == "Zc" else
                 [(1, 14), (15, 27), (28, 40), (41, 53), (54, 66), (67, 79), (80, 92), (93, 105), (106, 118),
                  (119, 131)])
        self.lines += ["Table of  " + q + "  equivalent modal quantities", "", "  " + "-" * 60]
        reading = not self.stopped
        if reading:
            if q == "Zc":
                self.k += 1
            else:
                self.c += 1
        for j, numbers in enumerate(rows, start=1):
            line, vals = fields(self.num, "", spans, numbers)
            self.lines.append(line)
            if not reading:
                continue
            if q == "Zc":
                self.sfreq[j] = vals[0]
                self.zeq[(j, self.k)] = vals[2]
            else:
                self.a1eq[(j, self.c)] = vals[2]
                self.transit[(j, self.c)] = vals[8]
        if end is not None:
            self.lines.append(end)
        if reading and q == "Zc":
            if self.k == 1:
                self.n = len(rows)
            if end is not None and end.startswith("Total"):
                self.stopped = True

    def expected(self):
        plots = list(self.plots)
        notices = list(self.notices)
        if self.k and self.n:
            n, k = self.n, self.k
            freq = [self.sfreq.get(j, 0.0) for j in range(1, n + 1)]
            for title2, yname, cells in (("MODAL ZEQ", "OHM", self.zeq), ("MODAL A1EQ", "PU", self.a1eq),
                                         ("TRANSIT TIME", "ms", self.transit)):
                # SACAZAT's tables start at zero.
                curves = [[cells.get((j, m), 0.0) for j in range(1, n + 1)] for m in range(1, k + 1)]
                plots.append(expected_plot("JMARTI SETUP", title2, yname, mode_names(k), freq, curves, 7))
        else:
            notices.append(["Nothing to plot in %s.lis" % self.name])
        return {"listing": self.name + ".lis", "notices": notices, "plots": plots}


def jm_rows(count, scale, f0=10.0):
    return [(scale * (1 + 0.1 * i), scale * (1 + 0.1 * i) * 1.01, f0 * 10 ** (i / 2.0)) for i in range(count)]


def jm_modal(count, width, mode):
    return [[10.0 * (i + 1) ** 2 if j == 0 else 1.0 + j + 0.1 * i + 0.01 * mode for j in range(width)]
            for i in range(count)]


def jmarti_case(name):
    jm = JMartiListing(name)
    if name == "jmarti":
        # Mode 1: Zc ended by a blank line; A1 of 10 rows ended by text.
        jm.comparison("Zc", jm_rows(5, 400.0), "blank")
        jm.modal("Zc", jm_modal(4, 7, 1), None)
        jm.comparison("A1", jm_rows(10, 0.9), None)  # ended by the modal header below
        jm.modal("A1", jm_modal(4, 10, 1), "Plots of mode 2 follow")
        # Mode 2: the A1 header right after the Zc rows; A1 ended by a blank line.
        jm.comparison("Zc", jm_rows(6, 380.0), None)
        jm.comparison("A1", jm_rows(10, 0.8), "blank")
        jm.modal("Zc", jm_modal(5, 7, 2), "Plot end")
        jm.modal("A1", jm_modal(3, 10, 2), "Plot end")
        jm.lines.append("Total of the set-up")
    elif name == "jmarti_total":
        # Comparison tables without a readable row, an A1 table drawn first
        # (its curves named all the same); SACAZAT stops at "Total".
        jm.comparison("Zc", [], "unread")
        jm.comparison("A1", jm_rows(3, 0.7), "blank")
        jm.comparison("A1", [], "unread")
        jm.modal("Zc", jm_modal(3, 7, 1), "Total time of the set-up")
        jm.modal("A1", jm_modal(3, 10, 1), "Plot end")
    else:
        # The marker and no table at all.
        jm.lines.append("  The set-up printed no tables.")
    return jm


class SemlyenListing:
    """A Semlyen set-up: exact and approximated impedance and propagation
    tables per frequency, per mile or per metre."""

    def __init__(self, name):
        self.name = name
        self.num = Numbers()
        self.lines = ["  Zod engine listing: Semlyen set-up", "Number of frequencies =    2", ""]
        self.freq = []
        self.imp_exact = self.prop_exact = True
        self.tables = {"exact": {}, "approx": {}}  # quantity -> {(i, m): value}
        self.M = self.P = 0
        self.unit = None  # the first exact propagation header naming one decides
        self.outside = False

    def frequency(self, f):
        t, v = self.num.text(f, 15)
        self.lines.append(put(place("", 51, "Frequency"), (62, 76), t))
        self.freq.append(v)

    def _store(self, variant, quantity, i, m, v):
        self.tables[variant].setdefault(quantity, {})[(i, m)] = v

    def impedance(self, rows, blank_after=True):
        variant = "exact" if self.imp_exact else "approx"
        self.imp_exact = not self.imp_exact
        self.lines.append(place(" Mode", 8, "R (ohm/len)  X (ohm/len)  G (S/len)  B (S/len)"))
        for m, (r, x, g, b) in rows:
            line, vals = fields(self.num, put("", (1, 4), str(m)), ((6, 18), (19, 30), (31, 43), (44, 55)),
                                (r, x, g, b))
            self.lines.append(line)
            if not 1 <= m <= 20:
                self.outside = True
                continue
            i = len(self.freq)
            for q, v in zip(("R", "X", "B"), (vals[0], vals[1], vals[3])):
                self._store(variant, q, i, m, v)
            if variant == "exact":
                self.M = m
        if blank_after:
            self.lines.append("")

    def propagation(self, rows, unit, blank_after=True):
        variant = "exact" if self.prop_exact else "approx"
        self.prop_exact = not self.prop_exact
        line = place("", 9, "Mode")
        if unit == "m":
            line = place(line, 24, "alfa (neper/m)")
        else:
            line = place(line, 23, "alfa (neper/mi)")
        self.lines.append(place(line, 50, "beta  attenuation  speed"))
        if variant == "exact" and self.unit is None:
            self.unit = unit
        for m, (a, b, att, sp) in rows:
            line, vals = fields(self.num, put("", (1, 12), str(m)), ((13, 37), (38, 62), (63, 87), (88, 112)),
                                (a, b, att, sp))
            self.lines.append(line)
            i = len(self.freq)
            for q, v in zip(("alfa", "beta", "att", "speed"), vals):
                self._store(variant, q, i, m, v)
            if variant == "exact":
                self.P = m
        if blank_after:
            self.lines.append("")

    def expected(self):
        km = 0.001 if self.unit == "m" else 1.6093
        title1 = "SEMLYEN SETUP (CABLE)" if self.unit == "m" else "SEMLYEN SETUP (LINE)"
        n, M = len(self.freq), self.M
        Mc = min(M, 10)
        notices = [[self.name + ".lis", "outside 1 to 20"]] if self.outside else []
        if n == 0 or M == 0:
            return {"listing": self.name + ".lis", "notices": notices + [["Nothing to plot in " + self.name + ".lis"]],
                    "plots": []}

        def curves(variant, q, modes):
            cells = self.tables[variant].get(q, {})
            f = km if q == "speed" else 1.0 / km
            return [[cells[(i, m)] * f if (i, m) in cells else None for i in range(1, n + 1)]
                    for m in range(1, modes + 1)]

        both = (["MODE %2d (EXACT)" % m for m in range(1, Mc + 1)]
                + ["MODE %2d (APPR.)" % m for m in range(1, Mc + 1)])
        table = [("MODAL RESISTANCE (EXACT)", "Ohm/km", "exact", "R"),
                 ("MODAL REACTANCE (EXACT)", "Ohm/km", "exact", "X"),
                 ("MODAL SUSCEPTANCE (EXACT)", "S/km", "exact", "B"),
                 ("MODAL RESISTANCE (APPROXIMATED)", "Ohm/km", "approx", "R"),
                 ("MODAL REACTANCE (APPROXIMATED)", "Ohm/km", "approx", "X"),
                 ("MODAL SUSCEPTANCE (APPROXIMATED)", "S/km", "approx", "B"),
                 ("MODAL RESISTANCE", "Ohm/km", "both", "R"),
                 ("MODAL REACTANCIA", "Ohm/km", "both", "X"),
                 ("MODAL SUSCEPTANCE", "S/km", "both", "B"),
                 ("MODAL ALFA", "Neper/km", "exact", "alfa"),
                 ("MODAL BETA", "Rad/km", "exact", "beta"),
                 ("MODAL ATTENUATION", "Db/km", "exact", "att"),
                 ("MODAL SPEED", "km/s", "exact", "speed"),
                 ("MODAL ALFA (APPROXIMATED)", "Neper/km", "approx", "alfa"),
                 ("MODAL BETA (APPROXIMATED)", "Rad/km", "approx", "beta"),
                 ("MODAL ATTENUATION (APPROXIMATED)", "dB/km", "approx", "att"),
                 ("MODAL SPEED (APPROXIMATED)", "km/s", "approx", "speed"),
                 ("MODAL ALFA", "Neper/km", "both", "alfa"),
                 ("MODAL BETA", "Rad/km", "both", "beta"),
                 ("MODAL ATTENUATION", "dB/km", "both", "att"),
                 ("MODAL SPEED", "km/s", "both", "speed")]
        plots = []
        for title2, yname, variant, q in table[:21 if self.P else 9]:
            if variant == "both":
                c, names = curves("exact", q, Mc) + curves("approx", q, Mc), both
            else:
                c, names = curves(variant, q, M), mode_names(M)
            plots.append(expected_plot(title1, title2, yname, names, self.freq, c, 8))
        if M > 10:
            notices.append([self.name + ".lis", "modes 1 to 10"])
        return {"listing": self.name + ".lis", "notices": notices, "plots": plots}


def sem_imp(i, m, first=None):
    r, x, g, b = 1e-5 * (i + m), 2e-4 * (i + m), 1e-9, 3e-9 * (i + m)
    if first is not None:
        r = first
    return (r, x, g, b)


def sem_prop(i, m, alfa=None, speed=None, approx=False):
    a = alfa if alfa is not None else 1e-6 * (i + m)
    s = speed if speed is not None else 1.5e5 * (1 + 0.01 * m)
    f = 1.01 if approx else 1.0
    return (a * f, 2e-5 * (i + m) * f, 8.686 * a * f, s * f)


def semlyen_case(name):
    sem = SemlyenListing(name)
    if name in ("semlyen_mile", "semlyen_metre"):
        # The unit checks read their values at frequency 1, mode 1.
        mile = name == "semlyen_mile"
        unit, modes, freqs = ("mi", 3, (60.0, 6.0e3)) if mile else ("m", 6, (50.0, 5.0e4))
        alfa, speed = (0.0016093, 180000.0) if mile else (1e-6, 2e8)
        for i, f in enumerate(freqs, start=1):
            first = lambda m: (i, m) == (1, 1)
            sem.frequency(f)
            # Per metre: the first impedance rows stand before any propagation
            # header, and at the second frequency each header right after the
            # rows ends the table before it.
            blank = mile or i == 1
            sem.impedance([(m, sem_imp(i, m, 1e-4 if not mile and first(m) else None)) for m in range(1, modes + 1)],
                          blank_after=blank)
            sem.impedance([(m, sem_imp(i, m)) for m in range(1, modes + 1)], blank_after=blank)
            sem.propagation([(m, sem_prop(i, m, alfa if first(m) else None,
                                          speed if first(m) else None if mile else 2.5e8))
                             for m in range(1, modes + 1)], unit)
            sem.propagation([(m, sem_prop(i, m, speed=None if mile else 2.4e8, approx=True))
                             for m in range(1, modes + 1)], unit)
    elif name == "semlyen_noprop":
        # No propagation tables; twelve modes; a third impedance table
        # overwrites the exact values of its frequency; a mode beyond 20.
        modes = 12
        for i, f in enumerate((60.0, 600.0), start=1):
            sem.frequency(f)
            sem.impedance([(m, sem_imp(i, m)) for m in range(1, modes + 1)])
            sem.impedance([(m, sem_imp(i, m)) for m in range(1, modes + 1)])
        sem.impedance([(m, sem_imp(7, m)) for m in list(range(1, modes + 1)) + [25]])
    else:
        # A frequency and no table: nothing to plot.
        sem.frequency(60.0)
        sem.lines.append("  No modal tables were asked for.")
    return sem


MODAL_CASES = {
    "cablec": lambda: cable_case("cablec", "CABLEC"),
    "cablel": lambda: cable_case("cablel", "CABLEL"),
    "cablep": lambda: cable_case("cablep", "CABLEP"),
    "linec": lambda: line_case("linec"),
    "linec_x": lambda: line_case("linec_x", negative=2),
    "linec_r": lambda: line_case("linec_r", negative=1),
    "jmarti": lambda: jmarti_case("jmarti"),
    "jmarti_total": lambda: jmarti_case("jmarti_total"),
    "jmarti_empty": lambda: jmarti_case("jmarti_empty"),
    "semlyen_mile": lambda: semlyen_case("semlyen_mile"),
    "semlyen_metre": lambda: semlyen_case("semlyen_metre"),
    "semlyen_noprop": lambda: semlyen_case("semlyen_noprop"),
    "semlyen_empty": lambda: semlyen_case("semlyen_empty"),
}


def write_modal(name, outdir):
    lis = MODAL_CASES[name]()
    with open(os.path.join(outdir, name + ".lis"), "w") as f:
        f.write("\n".join(line.rstrip() for line in lis.lines) + "\n")
    with open(os.path.join(outdir, name + ".json"), "w") as f:
        json.dump(lis.expected(), f, indent=1)
        f.write("\n")


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    import gen_lis_steady
    steady = gen_lis_steady.names(sys.argv[1])
    if all(gen_lis_steady.write(n, sys.argv[2]) for n in steady):
        return
    if sys.argv[1] == "modal" or sys.argv[1] in MODAL_CASES:
        for n in (MODAL_CASES if sys.argv[1] == "modal" else [sys.argv[1]]):
            write_modal(n, sys.argv[2])
        return
    names = CASES if sys.argv[1] == "all" else [sys.argv[1]]
    for n in names:
        with open(os.path.join(sys.argv[2], n + ".lis"), "w") as f:
            f.write("\n".join(case_lines(n)) + "\n")


if __name__ == "__main__":
    main()
