"""The stand-in engine's answer to the line/cable power-frequency check.

A deck named "xVerifyf.dat" (any letter case) holds copies of a line model
(coupled PI rows, or constant-parameter mode cards taken as exact lines per
mode; embedded or brought in by "$INSERT, name"), shunt
branches, one measuring switch and type-14 sources of one frequency. It is
solved at that frequency by complex nodal analysis (plain Python) and its
listing written as the engine would: per source node, in the order the
nodes first appear in the branch cards, the two lines of "Solution at nodes
with known voltage." (node name, V real, |V|, I real, |I|, P / V imaginary,
angle of V, I imaginary, angle of I, Q, with P + jQ = V conj(I) / 2), and
the requested nodes under "Begin steady-state printout of Drel output
variables." (name, |V|, angle, real and imaginary part). A model card it
cannot read gives the line "ERROR/ERROR/ERROR".

A deck named "xVerify.dat" is the line model frequency scan: the model
("$INCLUDE, b.pch", the first include) against the exact line of the
copied line-constants cards, for the frequencies of its scan card. The
include files of the three tests (the one named by "$INCLUDE" and those of
the "C xVerifyP.dat" / "C xVerifyM.dat" cards) get the same arguments, put
in place by their KARD/KARG/KBEG/KEND cards; the argument "######" names
no node (ground). The exact line's Z and Y per unit length come from
lcc-params ($ZOD_STANDIN_LCC_PARAMS, else the one on PATH) on the cards
turned back into a section text; the line itself is exact (a short piece
by series, doubled to the full length). Per test a marker line, six
header lines, then per frequency one line per requested node ("GENI" and
a letter): the frequency on the first, the node, the model's |V|, angle,
real and imaginary part, then the exact line's; a blank line after each
frequency, and "Blank card ..." closes the test. With 1 A sources |V| is
the short-circuit impedance. A model or constants part it cannot read:
"ERROR/ERROR/ERROR" and nothing else.
"""
import cmath
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile


class Unreadable(Exception):
    pass


def _num(text):
    t = text.strip()
    if not t:
        return 0.0
    t = t.replace("D", "E").replace("d", "e")
    # Fixed-column numbers may drop the "E" of a negative exponent ("1.5-3").
    m = re.match(r"^([+-]?[0-9.]+)([+-][0-9]+)$", t)
    if m:
        t = m.group(1) + "E" + m.group(2)
    try:
        return float(t)
    except ValueError:
        raise Unreadable(text)


def expand(path):
    """The deck's lines with every "$INSERT, name" replaced by that file's."""
    folder = os.path.dirname(os.path.abspath(path))
    with open(path, "rb") as f:
        text = f.read().decode("cp1252", errors="replace")
    out = []
    for line in text.replace("\r\n", "\n").split("\n"):
        if line.upper().startswith("$INSERT,"):
            name = line[8:].strip()
            full = name if os.path.isabs(name) else os.path.join(folder, name)
            with open(full, "rb") as f:
                ins = f.read().decode("cp1252", errors="replace")
            out.extend(ins.replace("\r\n", "\n").rstrip("\n").split("\n") if ins else [])
        else:
            out.append(line)
    return out


class Network:
    def __init__(self, w):
        self.w = w
        self.nodes = {}
        self.order = []
        self.parent = {}
        self.stamps = []  # (node list, admittance matrix)
        self.sources = []
        self.outputs = []

    def node(self, name):
        name = name.strip().upper()
        if name and name not in self.nodes:
            self.nodes[name] = len(self.nodes)
            self.order.append(name)
        return name

    def find(self, n):
        while self.parent.get(n, n) != n:
            n = self.parent[n]
        return n

    def short(self, a, b):
        a, b = self.find(a), self.find(b)
        if a != b:
            # Ground ("") absorbs the other.
            if a == "":
                self.parent[b] = a
            else:
                self.parent[a] = b


def _inv(m):
    n = len(m)
    a = [row[:] + [1.0 if i == j else 0.0 for j in range(n)] for i, row in enumerate(m)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(a[r][c]))
        if abs(a[p][c]) == 0:
            raise Unreadable("singular")
        a[c], a[p] = a[p], a[c]
        piv = a[c][c]
        a[c] = [x / piv for x in a[c]]
        for r in range(n):
            if r != c and a[r][c] != 0:
                f = a[r][c]
                a[r] = [x - f * y for x, y in zip(a[r], a[c])]
    return [row[n:] for row in a]


def _solve(a, b):
    n = len(b)
    a = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(a[r][c]))
        if abs(a[p][c]) < 1e-300:
            raise Unreadable("singular")
        a[c], a[p] = a[p], a[c]
        for r in range(c + 1, n):
            if a[r][c] != 0:
                f = a[r][c] / a[c][c]
                for k in range(c, n + 1):
                    a[r][k] -= f * a[c][k]
    x = [0j] * n
    for c in range(n - 1, -1, -1):
        x[c] = (a[c][n] - sum(a[c][k] * x[k] for k in range(c + 1, n))) / a[c][c]
    return x


def _units(xopt, copt, w):
    """Factors turning card values into ohms of reactance and siemens."""
    fx = (lambda v: 1j * w * v * 1e-3) if xopt == 0 else (lambda v: 1j * v * w / (2 * math.pi * xopt))
    fc = (lambda v: 1j * w * v * 1e-6) if copt == 0 else (lambda v: 1j * v * 1e-6 * w / (2 * math.pi * copt))
    return fx, fc


def _bergeron(net, rows, k, w):
    """A constant-parameter line from its mode cards (R' per km, surge
    impedance, velocity in km/s, length in km) and its transformation matrix
    (real rows, then imaginary rows; none for a balanced line), stamped as an
    exact line per mode: Y = Ti Ym Ti^T. The index after its cards."""
    cards = []
    while k < len(rows):
        t = rows[k].ljust(80)
        lead = t[:2].strip()
        try:
            number = abs(int(lead))
        except ValueError:
            break
        if number != len(cards) + 1 or not t[2:14].strip():
            break
        cards.append(t)
        k += 1
    n = len(cards)
    values = [c[26:].split() for c in cards]
    if len(values[0]) < 4:
        raise Unreadable("mode card")
    balanced = n > 2 and len(values[2]) < 4
    modes = []
    for i in range(n):
        v = values[i] if not balanced or i < 2 else values[1]
        r, zc, vel, length = (_num(x) for x in v[:4])
        modes.append((r, zc, vel, abs(length)))
    if balanced:
        # Any orthonormal transformation of a balanced line: ground mode first.
        ti = [[0j] * n for _ in range(n)]
        for i in range(n):
            ti[i][0] = 1 / math.sqrt(n)
        for m in range(1, n):
            norm = math.sqrt(m * (m + 1))
            for i in range(m):
                ti[i][m] = 1 / norm
            ti[m][m] = -m / norm
    else:
        per = (n + 5) // 6
        nums = []
        for _ in range(2 * n * per):
            if k >= len(rows):
                raise Unreadable("cut matrix")
            nums.append([_num(x) for x in rows[k].split()])
            k += 1
        ti = []
        for r in range(n):
            re = sum(nums[2 * r * per:(2 * r + 1) * per], [])
            im = sum(nums[(2 * r + 1) * per:(2 * r + 2) * per], [])
            if len(re) != n or len(im) != n:
                raise Unreadable("matrix row")
            ti.append([complex(a, b) for a, b in zip(re, im)])
    ys, ym = [], []
    for r, zc, vel, length in modes:
        if zc <= 0 or vel <= 0 or length <= 0:
            raise Unreadable("mode values")
        z = r + 1j * w * zc / vel
        y = 1j * w / (zc * vel)
        g = cmath.sqrt(z * y)
        zm = cmath.sqrt(z / y)
        ys.append(1 / (zm * cmath.tanh(g * length)))
        ym.append(-1 / (zm * cmath.sinh(g * length)))

    def phase(d):
        return [[sum(ti[i][m] * d[m] * ti[j][m] for m in range(n)) for j in range(n)] for i in range(n)]

    s, mu = phase(ys), phase(ym)
    nodes = [net.node(c[2:8]) for c in cards] + [net.node(c[8:14]) for c in cards]
    m = [[0j] * (2 * n) for _ in range(2 * n)]
    for i in range(n):
        for j in range(n):
            m[i][j] = m[n + i][n + j] = s[i][j]
            m[i][n + j] = m[n + i][j] = mu[i][j]
    net.stamps.append((nodes, m))
    return k


def read_case(lines, freq=None):
    """The network of a case (its sources' frequency, or freq when given)."""
    data = [l for l in lines]
    misc = data[1].ljust(80)
    case_xopt, case_copt = _num(misc[16:24]), _num(misc[24:32])
    rows = data[3:]
    # The frequency of the sources first: reactances depend on it.
    for t in rows if freq is None else []:
        if t[:2] == "14":
            freq = _num(t.ljust(80)[20:30])
            break
    freq = freq or 0.0
    if freq <= 0:
        raise Unreadable("no source")
    w = 2 * math.pi * freq
    net = Network(w)
    xopt, copt = case_xopt, case_copt
    wide = False
    section = "BRANCH"
    k = 0
    while k < len(rows):
        raw = rows[k]
        t = raw.ljust(80)
        k += 1
        head = raw.strip().upper()
        if not head or head == "C" or raw[:2].upper() == "C ":
            continue
        if head.startswith("$VINTAGE"):
            wide = head.replace(" ", "").split(",")[1].startswith("1")
            continue
        if head.startswith("$UNITS"):
            a, b = (_num(x) for x in head.replace(" ", "").split(",")[1:3])
            xopt, copt = (case_xopt, case_copt) if a < 0 else (a, b)
            continue
        if head.startswith("$"):
            continue
        if head.startswith("BLANK"):
            section = {"BRANCH": "SWITCH", "SWITCH": "SOURCE", "SOURCE": "OUTPUT"}.get(section, "END")
            continue
        fx, fc = _units(xopt, copt, w)
        width = 16 if wide else 6
        if section == "BRANCH":
            lead = t[:2].strip()
            if lead == "-1":
                k = _bergeron(net, rows, k - 1, w)
                continue
            if lead.startswith("-"):
                raise Unreadable("distributed line")
            if lead == "":
                # A single R-L-C branch.
                a, b = net.node(t[2:8]), net.node(t[8:14])
                r, x, c = (_num(t[26 + i * width:26 + (i + 1) * width]) for i in range(3))
                z = r + (fx(x) if x else 0)
                y = fc(c) if c else 0
                adm = (1 / z if z else 0) + 0
                if c:
                    adm = 1 / (z + 1 / y) if z else y
                net.stamps.append(([a, b], [[adm, -adm], [-adm, adm]]))
                continue
            if not lead.isdigit() or int(lead) != 1:
                raise Unreadable("branch card")
            # A coupled PI group: rows 1..n, row i with i triplets.
            per_line = 3 if not wide else 1
            group, row = [], 0
            k -= 1
            while k < len(rows):
                line = rows[k].ljust(80)
                lead = line[:2].strip()
                if not (lead.isdigit() and int(lead) == row + 1):
                    break
                row += 1
                k += 1
                vals = []
                need = row
                take = min(need, per_line)
                cur = line
                while True:
                    for i in range(take):
                        base = 26 + i * 3 * width
                        vals.append(tuple(_num(cur[base + j * width:base + (j + 1) * width]) for j in range(3)))
                    need -= take
                    if need <= 0:
                        break
                    if k >= len(rows):
                        raise Unreadable("cut group")
                    cur = rows[k].ljust(80)
                    if cur[:26].strip():
                        raise Unreadable("short row")
                    k += 1
                    take = min(need, per_line)
                group.append((net.node(line[2:8]), net.node(line[8:14]), vals))
            n = len(group)
            Z = [[0j] * n for _ in range(n)]
            Y = [[0j] * n for _ in range(n)]
            for i, (_, _, vals) in enumerate(group):
                for j, (r, x, c) in enumerate(vals):
                    Z[i][j] = Z[j][i] = r + fx(x)
                    Y[i][j] = Y[j][i] = fc(c)
            Ys = _inv(Z)
            nodes = [g[0] for g in group] + [g[1] for g in group]
            m = [[0j] * (2 * n) for _ in range(2 * n)]
            for i in range(n):
                for j in range(n):
                    m[i][j] += Ys[i][j] + Y[i][j] / 2
                    m[n + i][n + j] += Ys[i][j] + Y[i][j] / 2
                    m[i][n + j] -= Ys[i][j]
                    m[n + i][j] -= Ys[i][j]
            net.stamps.append((nodes, m))
        elif section == "SWITCH":
            a, b = net.node(t[2:8]), net.node(t[8:14])
            net.short(a, b)
        elif section == "SOURCE":
            if t[:2] != "14":
                continue
            amp, f, ang = _num(t[10:20]), _num(t[20:30]), _num(t[30:40])
            net.sources.append({"node": net.node(t[2:8]), "current": t[8:10].strip() == "-1",
                                "value": cmath.rect(amp, math.radians(ang))})
        elif section == "OUTPUT":
            for a in range(2, 80, 6):
                name = t[a:a + 6].strip().upper()
                if name:
                    net.outputs.append(name)
    return freq, net


def solve(net):
    """Node voltages and the currents the voltage sources inject."""
    rep = {}
    for name in net.order:
        r = net.find(name)
        if r != "":
            rep.setdefault(r, len(rep))
    index = {name: rep.get(net.find(name)) for name in net.order}
    index[""] = None
    vsrc = [s for s in net.sources if not s["current"]]
    size = len(rep) + len(vsrc)
    A = [[0j] * size for _ in range(size)]
    b = [0j] * size
    for nodes, m in net.stamps:
        for i, a in enumerate(nodes):
            ia = index.get(a)
            if ia is None:
                continue
            for j, c in enumerate(nodes):
                ic = index.get(c)
                if ic is not None:
                    A[ia][ic] += m[i][j]
    for i in range(len(rep)):
        A[i][i] += 1e-15
    for s in net.sources:
        if s["current"] and index.get(s["node"]) is not None:
            b[index[s["node"]]] += s["value"]
    for k, s in enumerate(vsrc):
        row = len(rep) + k
        i = index.get(s["node"])
        if i is None:
            raise Unreadable("grounded source")
        A[i][row] += 1
        A[row][i] += 1
        b[row] = s["value"]
    x = _solve(A, b)
    volts = {name: (x[index[name]] if index.get(name) is not None else 0j) for name in net.order}
    injected = {}
    for k, s in enumerate(vsrc):
        injected[s["node"]] = injected.get(s["node"], 0j) - x[len(rep) + k]
    return volts, injected


def _e(x):
    return "%16.9E" % x


def listing(deck):
    lines = []
    put = lines.append
    put("Stand-in engine listing of %s." % os.path.basename(deck))
    try:
        freq, net = read_case(expand(deck))
        volts, injected = solve(net)
    except (Unreadable, OSError, IndexError, ZeroDivisionError, ValueError):
        put("ERROR/ERROR/ERROR  the stand-in cannot read this case.")
        return lines
    put("Sinusoidal steady-state phasor solution, branch by branch, at frequency %s Hz." % _e(freq).strip())
    put("")
    put(" Solution at nodes with known voltage.   Nodes that are shorted together by switches are shown as a group.")
    put("  Node      Source node voltage              Injected source current              Injected source power")
    put("  name      Rectangular       Polar          Rectangular       Polar              P and Q     MVA and P.F.")
    put("  ------")
    put("  ------")
    for name in net.order:
        if name not in injected:
            continue
        v, i = volts[name], injected[name]
        s = 0.5 * v * i.conjugate()
        put("  %-6s %s %s %s %s %s %s" % (name, _e(v.real), _e(abs(v)), _e(i.real), _e(abs(i)), _e(s.real),
                                           _e(abs(s))))
        put("         %s %s %s %s %s %s" % (_e(v.imag), _e(math.degrees(cmath.phase(v))), _e(i.imag),
                                           _e(math.degrees(cmath.phase(i))), _e(s.imag),
                                           _e(s.real / abs(s) if abs(s) else 1.0)))
    put("")
    if net.outputs:
        put(" Begin steady-state printout of Drel output variables.")
        put("  Node        Magnitude          Angle           Real part        Imaginary part")
        put("  ------")
        for name in net.outputs:
            v = volts.get(name, 0j)
            put("  %-6s %s %s %s %s" % (name, _e(abs(v)), _e(math.degrees(cmath.phase(v))), _e(v.real),
                                         _e(v.imag)))
    put("")
    return lines


# ---- the line model frequency scan ----


def _lines_of(path):
    with open(path, "rb") as f:
        text = f.read().decode("cp1252", errors="replace")
    return text.replace("\r\n", "\n").rstrip("\n").split("\n") if text else []


def _ints(card):
    """The 3-column integer fields after a card's four-letter keyword."""
    body = card.rstrip()[4:]
    return [int(body[i:i + 3]) for i in range(0, len(body), 3)]


def substitute(lines, args):
    """An include file's data cards with its argument references filled in:
    card KARD(j), columns KBEG(j)..KEND(j), get argument KARG(j). The
    argument "######" names no node: it leaves the field blank (ground)."""
    keys = {}
    k = 0
    while k < len(lines) and lines[k][:4].upper() in ("KARD", "KARG", "KBEG", "KEND", "KTXT", "KTEX"):
        keys[lines[k][:4].upper()] = _ints(lines[k])
        k += 1
    cards = [l.ljust(80) for l in lines[k:]]
    refs = zip(keys.get("KARD", []), keys.get("KARG", []), keys.get("KBEG", []), keys.get("KEND", []))
    for card, arg, beg, end in refs:
        if not 1 <= card <= len(cards) or not 1 <= arg <= len(args) or not 1 <= beg <= end <= 80:
            raise Unreadable("argument reference")
        value = args[arg - 1]
        if value == "######":
            value = ""
        width = end - beg + 1
        if len(value) > width:
            raise Unreadable("argument too long")
        t = cards[card - 1]
        cards[card - 1] = t[:beg - 1] + value.ljust(width) + t[end:]
    return [c.rstrip() for c in cards]


def read_scan(deck):
    """The scan deck: its frequencies, the misc card, the model's cards,
    the tests (title and substituted cards) and the copied constants cards."""
    folder = os.path.dirname(os.path.abspath(deck))
    lines = _lines_of(deck)
    # Arguments continue on the next card after " $$".
    joined = []
    for l in lines:
        if joined and joined[-1].endswith(" $$"):
            joined[-1] = joined[-1][:-3] + l.strip()
        else:
            joined.append(l)
    words = [w.strip() for w in joined[1].split(",")]
    if not words[0].upper().startswith("LINE MODEL FREQUENCY SCAN") or len(words) < 5:
        raise Unreadable("no scan card")
    fmin, fmax, per = _num(words[1]), _num(words[3]), int(_num(words[4]))
    if not (0 < fmin < fmax) or per <= 0:
        raise Unreadable("scan range")
    freqs = []
    k = 0
    while True:
        f = fmin * 10 ** (k / per)
        if f > fmax * (1 + 1e-9):
            break
        freqs.append(f)
        k += 1
    misc = joined[2]
    prefix = folder
    model, include, args, constants = None, None, [], []
    names = []
    inside = False
    for l in joined[4:]:
        head = l.strip().upper()
        if inside:
            constants.append(l.rstrip())
            continue
        if head.startswith("$PREFIX,"):
            prefix = l.split(",", 1)[1].strip() or folder
        elif head.startswith("$INCLUDE,"):
            parts = [w.strip() for w in l.split(",")[1:]]
            full = parts[0] if os.path.isabs(parts[0]) else os.path.join(prefix, parts[0])
            if model is None:
                model = _lines_of(full)
            else:
                include, args = full, parts[1:]
                names.append(os.path.basename(parts[0]))
        elif head.startswith("C XVERIFY"):
            names.append(l.strip()[2:].strip())
        elif "CONSTANTS" in head:
            inside = True
            constants.append(l.rstrip())
    if model is None or include is None:
        raise Unreadable("no model")
    if not any(l.strip() and l[:1] not in "$Cc" for l in model):
        raise Unreadable("empty model")
    tests = []
    titles = ["ZERO-SEQUENCE IMPEDANCE TEST", "POSITIVE-SEQUENCE IMPEDANCE TEST", "MUTUAL IMPEDANCE TEST"]
    for title, name in zip(titles, names):
        tests.append((title, substitute(_lines_of(os.path.join(os.path.dirname(include), name)), args)))
    return freqs, misc, model, tests, constants, len(args) // 2


def section_text(constants, n):
    """The copied line-constants cards as the section text lcc-params reads."""
    here = os.path.dirname(os.path.abspath(__file__))
    tools = os.path.join(here, "..", "tools")
    if tools not in sys.path:
        sys.path.insert(0, tools)
    import lcc_case_read

    cards = []
    for c in constants[1:]:
        if c == "BLANK CARD FREQUENCY":
            cards += ["BLANK CARD ENDING FREQUENCY CARDS", "BLANK CARD ENDING LINE CONSTANT"]
            break
        cards.append(c)
        if c == "$ERASE":
            cards.append("")  # its branch cards are left out of the copy
    try:
        part, _ = lcc_case_read.read_line_part(lcc_case_read.Cards(cards), 0)
    except lcc_case_read.CaseError as e:
        raise Unreadable(str(e))
    if not part["frequency_cards"]:
        raise Unreadable("no frequency card")
    fc = part["frequency_cards"][0]
    transposed = 2 if part["double_circuit"] else (1 if fc.get("tail", "").strip() == "0" else 0)
    rows = part["conductors"]
    skin = any(r["code"] == 4 for r in rows)
    bundle = any("NB" in r for r in rows)
    out = ["LineCablePipe 1", "NumPhases %d" % n, "Length %r" % (fc["length"] or 1.0), "F %r" % fc["freq"],
           "Rho %r" % fc["rho"], "MetricUnit %d" % part["metric"], "Transposed %d" % transposed,
           "SegmGrnd %d" % bool(fc.get("segmented")), "SkinEffect %d" % skin, "AutoBundle %d" % bundle]
    for r in rows:
        rout = (r["diameter"] or 0.0) / 2
        rin = rout * (1 - 2 * _num(r["skin"])) if skin else 0.0
        vals = [r["PhNo"] or 0, r.get("NB") or 1, rin, rout, r["Resis"] or 0.0, r["React"] or 0.0,
                r["Horiz"] or 0.0, r["Vtow"] or 0.0, r["Vmid"] or 0.0, r.get("Separ") or 0.0, r.get("Alpha") or 0.0]
        out.append("line " + " ".join(repr(float(v)) if isinstance(v, float) else str(v) for v in vals))
    return "\n".join(out) + "\n", fc["length"] or 0.0


def line_params(text, freqs, folder):
    """Per frequency the phase Z and Y per unit length from lcc-params."""
    tool = os.environ.get("ZOD_STANDIN_LCC_PARAMS") or shutil.which("lcc-params")
    if not tool:
        raise Unreadable("no lcc-params")
    handle, path = tempfile.mkstemp(suffix=".case", dir=folder)
    with os.fdopen(handle, "w") as f:
        f.write(text)
    try:
        run = subprocess.run([tool, path] + ["%.17g" % f for f in freqs], capture_output=True, text=True)
    finally:
        os.remove(path)
    if run.returncode != 0:
        raise Unreadable("lcc-params: " + run.stderr.strip())
    out = []
    for l in run.stdout.splitlines():
        w = l.split()
        if w and w[0] == "f":
            out.append(({}, {}))
        elif w and w[0] in ("Z", "Y") and out:
            out[-1][0 if w[0] == "Z" else 1][(int(w[1]), int(w[2]))] = complex(float(w[3]), float(w[4]))
    if len(out) != len(freqs):
        raise Unreadable("lcc-params answered %d frequencies" % len(out))
    return out


def _mul(a, b):
    return [[sum(x * b[k][j] for k, x in enumerate(row)) for j in range(len(b[0]))] for row in a]


def exact_line(z, y, length):
    """The 2n-port admittance blocks (self, transfer) of a uniform line of z,
    y per unit length: a short piece by the series of x coth x and x csch x
    in Z Y h^2, doubled until it has the whole length (each doubling
    eliminates the middle node)."""
    n = len(z)
    p = _mul(z, y)
    norm = max(sum(abs(v) for v in row) for row in p)
    k = 0
    while norm * (length / 2 ** k) ** 2 > 1e-3:
        k += 1
    h = length / 2 ** k
    x = [[v * h * h for v in row] for row in p]
    eye = [[1.0 + 0j if i == j else 0j for j in range(n)] for i in range(n)]

    def series(coeffs):
        acc = [[c * coeffs[-1] for c in row] for row in eye]
        for c in reversed(coeffs[:-1]):
            acc = _mul(acc, x)
            acc = [[v + (c if i == j else 0) for j, v in enumerate(row)] for i, row in enumerate(acc)]
        return acc

    zh = _inv([[v * h for v in row] for row in z])
    a = _mul(zh, series([1, 1 / 3, -1 / 45, 2 / 945, -1 / 4725, 2 / 93555]))
    b = [[-v for v in row] for row in _mul(zh, series([1, -1 / 6, 7 / 360, -31 / 15120, 127 / 604800]))]
    for _ in range(k):
        c = _mul(_mul(b, _inv([[2 * v for v in row] for row in a])), b)
        a = [[u - v for u, v in zip(r, s)] for r, s in zip(a, c)]
        b = [[-v for v in row] for row in c]
    return a, b


def _scan_lines(misc, cards):
    return ["BEGIN NEW DATA CASE", misc, ""] + cards


def scan_listing(deck):
    lines = []
    put = lines.append
    put("Stand-in engine listing of %s." % os.path.basename(deck))
    try:
        freqs, misc, model, tests, constants, n = read_scan(deck)
        text, length = section_text(constants, n)
        params = line_params(text, freqs, os.path.dirname(os.path.abspath(deck)))
        blocks = []
        for title, cards in tests:
            rows = []
            for f, (zd, yd) in zip(freqs, params):
                _, net = read_case(_scan_lines(misc, model + cards), f)
                volts, _ = solve(net)
                _, ex = read_case(_scan_lines(misc, cards), f)
                z = [[zd[(i, j)] for j in range(n)] for i in range(n)]
                y = [[yd[(i, j)] for j in range(n)] for i in range(n)]
                a, b = exact_line(z, y, length)
                nodes = [ex.node("IN_%03d" % i) for i in range(1, n + 1)] + \
                        [ex.node("OUT%03d" % i) for i in range(1, n + 1)]
                m = [[(a if (r < n) == (c < n) else b)[r % n][c % n] for c in range(2 * n)] for r in range(2 * n)]
                ex.stamps.append((nodes, m))
                exact, _ = solve(ex)
                rows.append((f, [(name, volts.get(name, 0j), exact.get(name, 0j)) for name in net.outputs]))
            blocks.append((title, rows))
    except (Unreadable, OSError, IndexError, KeyError, ZeroDivisionError, ValueError, OverflowError):
        put("ERROR/ERROR/ERROR  the stand-in cannot read this case.")
        return lines
    put("Line model frequency scan: the model's driving-point voltages (1 A sources) against the exact line's.")
    for title, rows in blocks:
        put("")
        put("  " + title)
        put("  Columns: frequency [Hz], node, then for the model and for the exact line")
        put("  |V| [V], angle [deg], real and imaginary part.")
        put("")
        put("       Frequency  Node       |V| model     Angle model      Real model      Imag model"
            "       |V| exact     Angle exact      Real exact      Imag exact")
        put("  --------------  -----")
        put("")
        for f, values in rows:
            for i, (name, vm, ve) in enumerate(values):
                cols = [_e(abs(vm)), _e(math.degrees(cmath.phase(vm))), _e(vm.real), _e(vm.imag),
                        _e(abs(ve)), _e(math.degrees(cmath.phase(ve))), _e(ve.real), _e(ve.imag)]
                put("%s %-5s %s" % (_e(f) if i == 0 else " " * 16, name, " ".join(cols)))
            put("")
        put("Blank card ending the frequency scan of this test.")
    return lines


def answer(deck, base):
    """Writes the listing of a verification case; False for any other deck."""
    name = os.path.basename(deck).lower()
    if name == "xverifyf.dat":
        out = listing(deck)
    elif name == "xverify.dat":
        out = scan_listing(deck)
    else:
        return False
    with open(base + "lis", "wb") as f:
        f.write("".join(l + "\r\n" for l in out).encode("cp1252", errors="replace"))
    return True
