#!/usr/bin/python3
"""Writes small engine listings (.lis) holding statistics tables, in the
fixed columns the DICE command reads.

usage: gen_lis.py CASE OUTDIR   (writes OUTDIR/CASE.lis; CASE "all" writes all)
"""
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


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    names = CASES if sys.argv[1] == "all" else [sys.argv[1]]
    for n in names:
        with open(os.path.join(sys.argv[2], n + ".lis"), "w") as f:
            f.write("\n".join(case_lines(n)) + "\n")


if __name__ == "__main__":
    main()
