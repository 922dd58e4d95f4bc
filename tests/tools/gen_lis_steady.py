"""Steady-state listings for gen_lis.py: the phasor blocks PHASOR reads
(switch currents with "Open" lines, node voltages, selective branch outputs)
and the branch-by-branch solution SSO turns into a table.

Written from the blocks' fixed columns alone. Beside each CASE.lis goes
CASE.json: for a phasor listing the store it must give ("nodes" [name, mag,
ang], "branches" [from, to, vmag, vang, imag, iang], "switches" [from, to,
mag, ang]); for a solution listing the rows of the table ([K name, M name,
then the 22 numbers in the table's column order]).
"""
import json
import math
import os


def place(line, col, text):
    line = line.ljust(col - 1 + len(text))
    return line[:col - 1] + text + line[col - 1 + len(text):]


def num(v, width):
    """The value in `width` columns and the number the text reads back as."""
    for digits in range(9, 0, -1):
        t = "%.*E" % (digits, v)
        if len(t) < width:
            return t.rjust(width), float(t)
    raise SystemExit("no room for %r in %d columns" % (v, width))


def field(line, a, b, v):
    t, back = num(v, b - a + 1)
    return place(line, a, t), back


def name6(n):
    return n.ljust(6)[:6]


# ---------------------------------------------------------------- phasors

SWITCH_MARK = "Output for steady-state phasor switch currents."
NODE_MARK = "Begin steady-state printout of node voltages."
BRANCH_MARK = "Selective branch outputs follow (voltage and current phasors)."


def switch_line(a, b, mag, ang):
    line = place("", 1, "  ")
    line = place(line, 7, name6(a))
    line = place(line, 17, name6(b))
    line = place(line, 30, "Closed")
    line, m = field(line, 67, 80, mag)
    line, g = field(line, 81, 93, ang)
    return line, [name6(a), name6(b), m, g]


def open_line(a, b):
    line = place("", 7, name6(a))
    line = place(line, 17, name6(b))
    return place(line, 30, "Open    Open")


def node_line(n, mag, ang):
    line = place("", 5, name6(n))
    line, m = field(line, 11, 30, mag)
    line, g = field(line, 31, 45, ang)
    return line, [name6(n), m, g]


def branch_line(a, b, vmag, vang, imag, iang):
    line = place("", 1, name6(a))
    line = place(line, 8, name6(b))
    out = [name6(a), name6(b)]
    for (x, y), v in zip(((14, 28), (29, 40), (72, 88), (89, 100)), (vmag, vang, imag, iang)):
        line, back = field(line, x, y, v)
        out.append(back)
    line, _ = field(line, 41, 55, vmag * 0.5)  # the real/imaginary columns nobody reads
    return line, out


class Phasors:
    def __init__(self):
        self.lines = ["1 Steady-state phasor listing of a test case.", ""]
        self.store = {"nodes": [], "branches": [], "switches": []}

    def switches(self, rows, opens=()):
        self.lines += [SWITCH_MARK, "  From    To        Status         ...            Magnitude        Angle"]
        for k, r in enumerate(rows):
            if k in opens:
                self.lines.append(open_line("OP%d" % k, "OQ%d" % k))
            line, got = switch_line(*r)
            self.lines.append(line)
            self.store["switches"].append(got)
        self.lines.append("")

    def nodes(self, rows):
        self.lines += [NODE_MARK, "    Node      Magnitude            Angle", "    ----"]
        for r in rows:
            line, got = node_line(*r)
            self.lines.append(line)
            self.store["nodes"].append(got)
        self.lines.append("")

    def branches(self, rows, end=""):
        self.lines += [BRANCH_MARK, "From   To     Voltage", "       magnitude", "------"]
        for r in rows:
            line, got = branch_line(*r)
            self.lines.append(line)
            self.store["branches"].append(got)
        self.lines.append(end)

    def expected(self):
        return self.store


def phasor_case(name):
    p = Phasors()
    if name == "phasor":
        # Two switches around two "Open" lines, two node blocks (2 + 1), a
        # marker one column in (not a block), two branches ended by a blank
        # line and a node block after them that is never read.
        p.switches([("SW1A", "SW1B", 12.5, -30.0), ("SW2A", "SW2B", 7.25, 150.5)], opens=(0, 1))
        p.nodes([("BUS1", 100.0, 90.0), ("BUS2", 250.0, -120.0)])
        p.lines.append(" " + NODE_MARK)
        p.lines += ["    BUSX  1.0  2.0", ""]
        p.nodes([("BUS 3", 1.5e3, 0.0)])
        p.branches([("BUS1", "BUS2", 150.0, 45.0, 20.0, -15.0), ("BUS2", "BUS 3", 80.0, -60.0, 5.5, 170.0)])
        p.lines += [NODE_MARK, "", "", "    BUSY  1.0  2.0", ""]
    elif name == "phasor_sizes":
        # The branch block ended by the list sizes, a node block after it.
        p.nodes([("A", 1.0, 0.0)])
        p.branches([("A", "B", 3.0, 10.0, 4.0, 20.0)], end="   Actual List Sizes for the case follow.")
        p.nodes([("LATE", 5.0, 5.0)])
        p.store["nodes"].pop()
    elif name == "phasor_none":
        p.lines += ["No steady-state printout in this listing."]
    elif name.startswith("phasor_nodes"):
        count = int(name[len("phasor_nodes"):])
        p.nodes([("N%d" % (k + 1), 10.0 + k, -float(k)) for k in range(count)])
        p.branches([("N1", "N2", 1.0, 2.0, 3.0, 4.0)])
    else:
        raise SystemExit("unknown case " + name)
    p.lines.append("Actual List Sizes")
    return p


# ---------------------------------------------------------------- solution

SOLUTION_MARK = "Sinusoidal steady-state phasor solution, branch by branch.  All flows are away from a bus, and"
LOSS_LINE = "     Total network loss  P-loss  by summing injections =   1.234000000E+02   Q-loss =  -5.6E+01"
K_SPANS = [(23, 37), (38, 54), (55, 75), (76, 93), (94, 114), (115, 131)]
M_SPANS = [(23, 37), (38, 54), (55, 75), (76, 92), (93, 113)]


def branch_values(k):
    """Values of branch k: K side 12 (6 per line), M side 10 (5 per line)."""
    base = 1.0 + k
    kside = [base * 1.1e4 * math.cos(0.3 * j + k) if j % 2 == 0 else -base * 37.5 * (j + 1) for j in range(12)]
    mside = [base * 9.5e3 * math.sin(0.2 * j + k) if j % 3 else base * 0.125 * (j - 4) for j in range(10)]
    return kside, mside


def group(k, kname, mname):
    kside, mside = branch_values(k)
    read = {}
    lines = []
    for ln, spans, values, name_col, nm in ((1, K_SPANS, kside[:6], 2, kname), (2, K_SPANS, kside[6:], None, None),
                                            (4, M_SPANS, mside[:5], 13, mname), (5, M_SPANS, mside[5:], None, None)):
        line = place("", name_col, name6(nm)) if name_col else ""
        back = []
        for (a, b), v in zip(spans, values):
            line, got = field(line, a, b, v)
            back.append(got)
        read[ln] = back
        lines.append(line)
    lines.insert(2, place("", 23, "(line three carries nothing the table reads)"))
    # Column order of the table: per quantity K line 1, K line 2, M line 4, M line 5.
    row = [name6(kname), name6(mname)]
    for q in range(5):
        row += [read[1][q], read[2][q], read[4][q], read[5][q]]
    row += [read[1][5], read[2][5]]
    return lines, row


def solution_case(name):
    lines = ["1 Listing of a test case.", "", "Steady-state solution follows.", SOLUTION_MARK,
             "   Bus K     Bus M   Phasor node voltage          Phasor branch current          Power flow",
             "                    Rectangular    Polar        Rectangular       Polar              P and Q",
             "", ""]
    rows = []
    if name == "sso_none":
        lines = lines[:3] + ["No solution here."]
    elif name == "sso_header":
        lines += [place("", 2, "BUSA") + "   not a number in columns 23 on"]
    else:
        # sso_indented: the loss line one blank further in is no end, so a
        # third group after it is converted too.
        pairs = [("BUSA", "BUSB"), ("BUSB", "GROUND")]
        if name == "sso_indented":
            pairs.append(("BUSC", "BUSA"))
        for k, (a, b) in enumerate(pairs):
            g, row = group(k, a, b)
            if name == "sso_cut" and k == len(pairs) - 1:
                return lines + g[:3], rows  # the file ends inside the group
            lines += g
            rows.append(row)
            if k == len(pairs) - 1:
                lines.append(LOSS_LINE)
            elif name == "sso_indented" and k == 1:
                lines.append(" " + LOSS_LINE)
            else:
                lines.append("")
    lines += ["", "Actual List Sizes"]
    return lines, rows


# ---------------------------------------------------------------- line phasors

LP_MARK = "Sinusoidal steady-state phasor solution, branch by branch.  All flows are away from a bus, and the real part,"
LP_LOSS = "  Total network loss  P-loss  by summing injections =  1.500000000E+03   Q-loss =  2.0E+02"


def lp_num(v):
    return "%16.9E" % v


def lp_group(a, b, k):
    """One branch of the table: the K side on two lines (name, V real, V
    peak, I real, I peak, P / V imag, V angle, I imag, I angle, Q), a line
    between, the M side the same way, and an empty line. Returns the lines and
    what the view must read from them (rms magnitudes)."""
    vpk, vang = 1.0e4 * (1 + 0.1 * k), -3.0 * k
    ipk, iang = 250.0 + 10 * k, -25.0 - k
    p, q = 1.5e6 * (1 + 0.01 * k), -2.5e5 * (1 + 0.02 * k)
    vre, vim = vpk * math.cos(math.radians(vang)), vpk * math.sin(math.radians(vang))
    ire, iim = ipk * math.cos(math.radians(iang)), ipk * math.sin(math.radians(iang))
    lines = [
        "  %-6s  " % a + " ".join(lp_num(x) for x in (vre, vpk, ire, ipk, p)),
        "          " + " ".join(lp_num(x) for x in (vim, vang, iim, iang, q)),
        "",
        "          %-6s  " % b + " ".join(lp_num(x) for x in (vre * 0.9, vpk * 0.9, -ire, ipk, -p)),
        "                  " + " ".join(lp_num(x) for x in (vim * 0.9, vang, -iim, iang, -q)),
        "",
    ]
    back = lambda t: float(lp_num(t))
    want = [a, b, back(vpk) / math.sqrt(2), back(vang), back(ipk) / math.sqrt(2), back(iang), back(p), back(q)]
    return lines, want


LP_CASES = ("linephasors", "linephasors_none")


def line_phasor_case(name):
    lines = ["1 Listing of a test case.", "", "Steady-state solution follows."]
    want = []
    if name == "linephasors":
        lines += [LP_MARK, " is printed above the imaginary part.", "   Bus K     Bus M   Phasor node voltage",
                  "                    Rectangular    Polar", ""]
        pairs = [("BUS1" + p, "BUS2" + p) for p in "ABC"] + [("BUS2" + p, "BUS3" + p) for p in "ABC"]
        pairs += [("BUS3" + p, "BUS4" + p) for p in "ABC"] + [("BUS10A", "BUS20A"), ("XBUS1", "XBUS2")]
        for k, (a, b) in enumerate(pairs):
            g, w = lp_group(a, b, k)
            lines += g
            want.append(w)
        lines.append(LP_LOSS)
        lines += ["", "Solution at nodes with known voltage."]
    else:
        lines += ["No branch by branch table in this listing."]
    lines.append("Actual List Sizes")
    return lines, want


CASES = {n: (lambda n=n: phasor_case(n)) for n in ("phasor", "phasor_sizes", "phasor_none", "phasor_nodes150",
                                                  "phasor_nodes69")}
SSO_CASES = ("sso", "sso_none", "sso_header", "sso_cut", "sso_indented")


def write(name, outdir):
    if name in CASES:
        p = CASES[name]()
        lines, expected = p.lines, p.expected()
    elif name in SSO_CASES:
        lines, expected = solution_case(name)
    elif name in LP_CASES:
        lines, expected = line_phasor_case(name)
    else:
        return False
    with open(os.path.join(outdir, name + ".lis"), "w") as f:
        f.write("\n".join(line.rstrip() for line in lines) + "\n")
    with open(os.path.join(outdir, name + ".json"), "w") as f:
        json.dump(expected, f, indent=1)
        f.write("\n")
    return True


def names(group_name):
    if group_name == "steady":
        return sorted(CASES) + list(SSO_CASES)
    return [group_name]
