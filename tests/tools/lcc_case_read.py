#!/usr/bin/python3
"""Reads a line/cable constants data case back into named fields.

usage: lcc_case_read.py CASE.dat          the fields as JSON on stdout
       lcc_case_read.py --lcc-params CASE.dat
                                          the section the case describes, as
                                          the section text the line/cable
                                          tools read (lcc-params, lcc-model,
                                          lcc-fit)

The reader knows the cards by their columns, written down here on their own
(it shares no code with the writer): the setup block of the model, the
line-constants part of an overhead line or the cable-constants part of
single-core cables and pipe systems, and the closing cards. A card it does
not expect ends the run with a message and exit status 1.
"""
import json
import sys


class CaseError(Exception):
    pass


def field(card, first, last):
    """Columns first..last (counted from 1) of a card, blanks stripped."""
    return card[first - 1:last].strip()


def num(card, first, last, what):
    text = field(card, first, last)
    if text == "":
        return None
    try:
        return float(text)
    except ValueError:
        raise CaseError("%s: not a number in columns %d-%d: %r" % (what, first, last, card))


def whole(card, first, last, what):
    text = field(card, first, last)
    if text == "":
        return None
    try:
        return int(text)
    except ValueError:
        raise CaseError("%s: not an integer in columns %d-%d: %r" % (what, first, last, card))


class Cards:
    def __init__(self, lines):
        self.lines = lines
        self.at = 0

    def peek(self):
        return self.lines[self.at] if self.at < len(self.lines) else None

    def next(self, what="card"):
        if self.at >= len(self.lines):
            raise CaseError("the case ends before the %s" % what)
        card = self.lines[self.at]
        self.at += 1
        return card

    def expect(self, text):
        card = self.next(text)
        if card != text:
            raise CaseError("expected %r, found %r (card %d)" % (text, card, self.at))


def branch_cards(cards, phases):
    names = []
    if phases == 0:
        if cards.next("empty branch card") != "":
            raise CaseError("no phases: one empty branch card expected")
        return names
    while len(names) < phases:
        card = cards.next("branch card")
        if not card.startswith("BRANCH  "):
            raise CaseError("branch card expected, found %r" % card)
        body = card[8:]
        if len(body) % 12 != 0 or len(body) > 72:
            raise CaseError("branch card of odd length: %r" % card)
        for k in range(0, len(body), 12):
            names.append((body[k:k + 6], body[k + 6:k + 12]))
    return names


def read_tolerances(cards):
    tol = {}
    while cards.peek() is not None and cards.peek().startswith("TOLERANCES  "):
        body = cards.next()[12:]
        if len(body) % 13 != 0 or len(body) > 65:
            raise CaseError("tolerance card of odd length")
        for k in range(0, len(body), 13):
            tol[int(body[k:k + 2])] = float(body[k + 2:k + 13])
    return tol


def read_semlyen_parameters(card):
    return {
        "FD19": whole(card, 9, 13, "FD19"), "FD20": whole(card, 14, 18, "FD20"),
        "transposed": whole(card, 19, 20, "transposed"),
        "FD21": whole(card, 21, 21, "FD21"), "FD22": whole(card, 22, 22, "FD22"),
        "FD23": whole(card, 23, 24, "FD23"), "FD24": whole(card, 25, 25, "FD24"),
        "FD25": whole(card, 26, 26, "FD25"), "FD26": whole(card, 27, 28, "FD26"),
        "FD27": whole(card, 29, 30, "FD27"), "FD28": whole(card, 31, 36, "FD28"),
        "FD29": whole(card, 37, 42, "FD29"), "FD30": whole(card, 43, 48, "FD30"),
    }


def read_jmarti_fitting(cards):
    c1, c2, c3 = cards.next(), cards.next(), cards.next()
    fd = {}
    for i in range(3):
        fd[1 + i] = whole(c1, 9 + 8 * i, 16 + 8 * i, "FD")
    fd[4] = num(c1, 33, 40, "FD4")
    fd[5] = num(c2, 9, 16, "FD5")
    for i in range(6):
        fd[6 + i] = whole(c2, 17 + 8 * i, 24 + 8 * i, "FD")
    fd[12] = num(c3, 9, 16, "FD12")
    for i in range(7):
        fd[13 + i] = whole(c3, 17 + 8 * i, 24 + 8 * i, "FD")
    return fd


def read_line_frequency(card):
    out = {"rho": num(card, 1, 8, "rho"), "freq": num(card, 9, 18, "freq"), "length": num(card, 45, 52, "length")}
    if len(card) > 52:
        out["segmented"] = field(card, 58, 58) == "1"
    if len(card) > 59:
        out["IDEC"] = whole(card, 60, 62, "IDEC")
        out["IPNT"] = whole(card, 63, 65, "IPNT")
    if len(card) > 68:
        out["tail"] = card[68:72]
    return out


def read_pi_card(card):
    return {
        "rho": num(card, 1, 8, "rho"), "freq": num(card, 9, 18, "freq"),
        "print_flags": card[29:42], "NoICAP": card[43:44], "length": num(card, 45, 52, "length"),
        "segmented": card[57:58], "code": card[66:68],
    }


def read_line_part(cards, model):
    """The line-constants part; model None for a case without a setup block
    (Bergeron or PI, told apart by the frequency card's "44")."""
    part = {"kind": "line"}
    part["double_circuit"] = cards.peek() == "SPECIAL DOUBLE CIRCUIT TRANSPOSED"
    if part["double_circuit"]:
        cards.next()
    if cards.peek() == "$ERASE":
        cards.next()
        part["branches"] = branch_cards(cards, phases_from_branches(cards))
    unit = cards.next("unit card")
    if unit not in ("METRIC", "ENGLISH"):
        raise CaseError("METRIC or ENGLISH expected, found %r" % unit)
    part["metric"] = unit == "METRIC"
    rows = []
    while True:
        card = cards.next("conductor card")
        if card == "BLANK CARD ENDING CONDUCTOR CARDS":
            break
        row = {
            "PhNo": whole(card, 1, 3, "PhNo"), "skin": field(card, 4, 8), "Resis": num(card, 9, 16, "Resis"),
            "code": whole(card, 17, 18, "code"), "React": num(card, 19, 26, "React"),
            "diameter": num(card, 27, 34, "diameter"), "Horiz": num(card, 35, 42, "Horiz"),
            "Vtow": num(card, 43, 50, "Vtow"), "Vmid": num(card, 51, 58, "Vmid"),
        }
        if len(card) > 58:
            row["Separ"] = num(card, 59, 66, "Separ")
            row["Alpha"] = num(card, 67, 72, "Alpha")
            if field(card, 73, 78) != "":
                raise CaseError("columns 73-78 of a conductor card must be blank")
            row["NB"] = whole(card, 79, 80, "NB")
        rows.append(row)
    part["conductors"] = rows
    freq = []
    while True:
        card = cards.next("frequency card")
        if card in ("$PUNCH", "BLANK CARD ENDING FREQUENCY CARDS"):
            break
        if model is None:
            model = 1 if card[66:68] == "44" else 0
        freq.append(read_pi_card(card) if model == 1 else read_line_frequency(card))
    part["frequency_cards"] = freq
    part["punch"] = card == "$PUNCH"
    if card == "$PUNCH":
        cards.expect("BLANK CARD ENDING FREQUENCY CARDS")
    if cards.peek() == "$PUNCH":
        cards.next()
        part["punch"] = True
    cards.expect("BLANK CARD ENDING LINE CONSTANT")
    return part, model


def read_cable_frequency(card, model):
    out = {"rho": num(card, 1, 15, "rho"), "freq": num(card, 16, 30, "freq"), "length": num(card, 41, 48, "length")}
    if field(card, 31, 40) != "":
        out["IDEC"] = whole(card, 31, 35, "IDEC")
        out["IPNT"] = whole(card, 36, 40, "IPNT")
    if len(card) > 48:
        out["code"] = field(card, 58, 58)
    return out


def read_cable_part(cards, model):
    part = {"kind": "cable"}
    card = cards.next()
    part["parameters"] = card == "CABLE PARAMETERS"
    part["punch_card"] = card == "PUNCH"
    constant = not part["parameters"]
    # Neither card: a cable-constants case without them; the card read is
    # the next one's.
    cards.at -= 1
    if card in ("CABLE PARAMETERS", "PUNCH"):
        cards.at += 1
    card = None
    if model == 0 or (model == 1 and not constant):
        part["branches"] = branch_cards(cards, phases_from_branches(cards))
    misc = cards.next("miscellaneous card")
    m = {
        "system": whole(misc, 1, 5, "system"), "InAirGrnd": whole(misc, 6, 10, "InAirGrnd"),
        "cables": whole(misc, 11, 15, "cables"), "c21": whole(misc, 21, 25, "c21"),
        "c26": whole(misc, 26, 30, "c26"), "c31": whole(misc, 31, 35, "c31"),
        "snaking": whole(misc, 36, 40, "snaking"), "c41": whole(misc, 41, 45, "c41"),
        "c46": whole(misc, 46, 50, "c46"), "ExtraCG": whole(misc, 51, 55, "ExtraCG"),
    }
    part["misc"] = m
    system, ncables, extra = m["system"], m["cables"], m["ExtraCG"] or 0
    if constant and model == 1:
        c = cards.next("PI section card")
        part["pi"] = {
            "c1": whole(c, 1, 5, "c1"), "c6": whole(c, 6, 10, "c6"), "c11": whole(c, 11, 15, "c11"),
            "length": num(c, 16, 25, "length"), "RSG": num(c, 26, 35, "RSG"), "c36": field(c, 36, 36),
        }

    def positions():
        out = []
        while len(out) < ncables:
            c = cards.next("position card")
            for k in range(min(4, ncables - len(out))):
                out.append({"PosY": num(c, 1 + 20 * k, 10 + 20 * k, "PosY"),
                            "PosX": num(c, 11 + 20 * k, 20 + 20 * k, "PosX")})
        return out

    if system == 3:
        c = cards.next("pipe card")
        names = ["RP1", "RP2", "RP3", "rho", "mu", "eps1", "eps2"]
        part["pipe"] = {n: num(c, 1 + 10 * k, 10 + 10 * k, n) for k, n in enumerate(names)}
        part["positions"] = positions()
    numcond = []
    while len(numcond) < ncables:
        c = cards.next("conductor-count card")
        for k in range(min(16, ncables - len(numcond))):
            numcond.append(whole(c, 1 + 5 * k, 5 + 5 * k, "NumCond"))
    part["NumCond"] = numcond
    cables = []
    for n in numcond:
        c = cards.next("radius card")
        radii = [(num(c, 1 + 20 * j, 10 + 20 * j, "Rin"), num(c, 11 + 20 * j, 20 + 20 * j, "Rout")) for j in range(n)]
        cable = {"radii": radii, "Rout": num(c, 1 + 20 * n, 10 + 20 * n, "Rout")}
        materials = []
        c = cards.next("material card")
        for j in range(n):
            if j == 2:
                c = cards.next("armour material card")
            base = 40 * (j % 2)
            materials.append({k: num(c, base + 1 + 10 * i, base + 10 + 10 * i, k)
                              for i, k in enumerate(["rho", "muC", "muI", "eps"])})
        cable["materials"] = materials
        if extra:
            cards.expect("C Additional conductance and capacitance card")
            c = cards.next("conductance card")
            cable["cg"] = [{"G": num(c, 1 + 20 * j, 10 + 20 * j, "G"), "C": num(c, 11 + 20 * j, 20 + 20 * j, "C")}
                           for j in range(n)]
        cables.append(cable)
    part["cable_data"] = cables
    finite_pipe = system == 3 and m["snaking"] in (1, -1)
    if extra and finite_pipe:
        c = cards.next("pipe conductance card")
        part["pipe_cg"] = {"G": num(c, 1, 10, "G"), "C": num(c, 11, 20, "C")}
    if system == 2:
        part["positions"] = positions()
    if finite_pipe:
        part["depth"] = num(cards.next("depth card"), 1, 10, "Depth")
    if cards.peek() == "C Begin conductor grounding condition cards":
        cards.next()
        c = cards.next("grounding card")
        if not c.startswith("  "):
            raise CaseError("grounding card must start with two blanks")
        part["grounding"] = c[2:]
    freq = []
    while True:
        c = cards.next("frequency card")
        if c == "BLANK CARD ENDING FREQUENCY CARDS":
            break
        freq.append(read_cable_frequency(c, model))
    part["frequency_cards"] = freq
    part["punch"] = cards.peek() == "$PUNCH"
    if part["punch"]:
        cards.next()
    cards.expect("BLANK CARD ENDING CABLE CONSTANTS")
    return part


def read_case(data):
    if not data.endswith(b"\r\n"):
        raise CaseError("the last card is not ended by CR LF")
    lines = data[:-2].decode("cp1252").split("\r\n")
    cards = Cards(lines)
    case = {}
    cards.expect("BEGIN NEW DATA CASE")
    case["erase"] = cards.peek() == "$ERASE"
    if case["erase"]:
        cards.next()
    card = cards.peek()
    model = None
    setup = {}
    if card == "JMARTI SETUP":
        model = 2
        cards.next()
        cards.expect("$ERASE")
        setup["branches"] = branch_cards(cards, phases_from_branches(cards))
    elif card == "NODA SETUP":
        model = 3
        cards.next()
        setup["aft"] = cards.next()
        cards.expect("HOMOGENEOUS LINE")
        c1, c2, c3, c4 = (cards.next() for _ in range(4))
        setup["FD"] = {1: num(c1, 1, 6, "FD1"), 2: num(c2, 1, 6, "FD2"), 3: num(c2, 8, 13, "FD3"),
                       4: num(c3, 1, 6, "FD4"), 5: num(c3, 8, 13, "FD5"), 6: num(c4, 1, 6, "FD6"),
                       7: num(c4, 8, 13, "FD7"), 8: num(c4, 15, 20, "FD8"), 9: whole(c4, 22, 27, "FD9")}
        cards.expect("NO SYMMETRY")
        cards.expect("NODA SETUP ENDS")
    elif card == "SEMLYEN SETUP":
        model = 4
        cards.next()
        setup["branches"] = branch_cards(cards, phases_from_branches(cards))
        setup["tolerances"] = read_tolerances(cards)
        cards.expect("$ERASE")
        setup["parameters"] = read_semlyen_parameters(cards.next("Semlyen parameter card"))
    case["setup"] = setup
    part_card = cards.next("constants part")
    if part_card == "LINE CONSTANTS":
        part, model = read_line_part(cards, model)
    elif part_card == "CABLE CONSTANTS":
        if model is None:
            model = cable_model_guess(cards)
        part = read_cable_part(cards, model)
    else:
        raise CaseError("LINE CONSTANTS or CABLE CONSTANTS expected, found %r" % part_card)
    case["part"] = part
    case["model"] = model
    if model == 2:
        if cards.peek() == "DEFAULT":
            cards.next()
            case["default_fitting"] = True
        else:
            case["jmarti_fitting"] = read_jmarti_fitting(cards)
        cards.expect("$PUNCH")
        cards.expect("BLANK CARD ENDING JMARTI SETUP")
    elif model == 4:
        cards.expect("$PUNCH")
        cards.expect("BLANK CARD ENDING SEMLYEN SETUP")
    cards.expect("BEGIN NEW DATA CASE")
    cards.expect("BLANK CARD")
    if cards.peek() is not None:
        raise CaseError("cards after the end: %r" % cards.peek())
    return case


def phases_from_branches(cards, skip=0):
    """The phase count told by the branch cards ahead (their pairs)."""
    at = cards.at + skip
    n = 0
    while at < len(cards.lines) and cards.lines[at].startswith("BRANCH  "):
        n += (len(cards.lines[at]) - 8) // 12
        at += 1
    return n


def cable_model_guess(cards):
    """Bergeron or PI for a cable part: PI cases carry "PUNCH" (cable
    constants) or the frequency card's "1" in column 58."""
    rest = cards.lines[cards.at:]
    if rest and rest[0] == "PUNCH":
        return 1
    for k, c in enumerate(rest):
        if c == "BLANK CARD ENDING FREQUENCY CARDS":
            prev = rest[k - 1]
            return 1 if len(prev) >= 58 and prev[57] == "1" else 0
    return 0


def g(x):
    """A number as the section text takes it: the card's value, shortest."""
    if x is None:
        return "0"
    return repr(float(x)) if x != int(x) or abs(x) >= 1e15 else str(int(x))


# The tolerances a Semlyen case leaves out (TOLERANCES cards name the others).
SEMLYEN_DEFAULTS = [0.005, 0.005, 0.1, 1e-5, 0.01, 0.9, 1e-4, 1e-7, 1e-16,
                    5e3, 1e-3, 1e-3, 1.0, 10, 10, 10, 10, 30]


def line_section(case):
    part = case["part"]
    model = case["model"]
    rows = part["conductors"]
    skin = any(r["code"] == 4 for r in rows)
    bundles = any("NB" in r for r in rows)
    freq = part["frequency_cards"]
    scan = [c for c in freq if c.get("IDEC") is not None]
    plain = [c for c in freq if c.get("IDEC") is None]
    first = freq[-1] if model in (2, 3, 4) else freq[0]
    tail = freq[0].get("tail", "") if model != 1 else ""
    transposed = model != 1 and tail.strip() == ""
    if model == 1:
        transposed = False
    if model == 4:
        # Semlyen cards carry no tail: a transposed line's case has no
        # transformation frequency card.
        transposed = len(plain) == 1
    out = ["LineCablePipe 1", "NumPhases %d" % max(r["PhNo"] for r in rows), "ModelType %d" % model,
           "Length %s" % g(first["length"]), "F %s" % g(first["freq"]), "Rho %s" % g(first["rho"]),
           "MetricUnit %d" % (1 if part["metric"] else 0), "SkinEffect %d" % (1 if skin else 0),
           "AutoBundle %d" % (1 if bundles else 0)]
    if transposed:
        out.append("Transposed %d" % (2 if part["double_circuit"] else 1))
    if tail == " 1  ":
        out.append("RealMtrx 1")
    if model == 1:
        pi = freq[0]
        out.append("SegmGrnd %d" % (1 if pi["segmented"] == "1" else 0))
        out.append("NoICAP %d" % (1 if pi["NoICAP"] == "1" else 0))
    elif freq[0].get("segmented"):
        out.append("SegmGrnd 1")
    if model in (2, 4):
        if scan:
            out += ["IDEC %d" % scan[0]["IDEC"], "IPNT %d" % scan[0]["IPNT"]]
        if len(plain) == 2:
            out += ["FreqMatrix %s" % g(plain[0]["freq"]), "FreqSS %s" % g(plain[1]["freq"])]
        elif plain:
            # A transposed line's case gives no transformation frequency:
            # the fixed transformation needs none, the tools want one above 0.
            out += ["FreqMatrix %s" % g(plain[0]["freq"]), "FreqSS %s" % g(plain[0]["freq"])]
    if model == 2:
        if case.get("default_fitting"):
            out.append("DefFitting 1")
        else:
            fd = case["jmarti_fitting"]
            out.append("FittingData " + " ".join(g(fd.get(i)) for i in range(1, 20)))
    if model == 4:
        fd = [SEMLYEN_DEFAULTS[i] for i in range(18)]
        for i, v in case["setup"]["tolerances"].items():
            fd[i - 1] = v
        fd += [case["setup"]["parameters"]["FD%d" % i] for i in range(19, 31)]
        out.append("FittingData " + " ".join(g(v) for v in fd))
    for r in rows:
        rout = r["diameter"] / 2
        rin = rout * (1 - 2 * float(r["skin"] or 0)) if r["code"] == 4 else 0.0
        out.append("line %d %d %s %s %s %s %s %s %s %s %s" % (
            r["PhNo"], r.get("NB") or 1, g(rin), g(rout), g(r["Resis"]), g(r["React"] or 0), g(r["Horiz"]),
            g(r["Vtow"]), g(r["Vmid"]), g(r.get("Separ") or 0), g(r.get("Alpha") or 0)))
    return out


def cable_section(case):
    part = case["part"]
    model = case["model"]
    m = part["misc"]
    freq = part["frequency_cards"]
    first = freq[-1]
    ncond = sum(part["NumCond"])
    phases = len(part.get("branches", [])) or ncond
    out = ["LineCablePipe %d" % m["system"], "NumPhases %d" % phases, "ModelType %d" % model,
           "Length %s" % g(first["length"]), "F %s" % g(first["freq"]), "Rho %s" % g(first["rho"]),
           "InAirGrnd %d" % m["InAirGrnd"], "CableConstant %d" % (0 if part["parameters"] else 1)]
    if m["ExtraCG"]:
        out.append("ExtraCG %d" % m["ExtraCG"])
    if m["snaking"] in (-99, -1):
        out.append("Transposed 1")
    if "IDEC" in first:
        out += ["IDEC %d" % first["IDEC"], "IPNT %d" % first["IPNT"]]
    if m["system"] == 3:
        # The pipe: infinite unless its snaking code says finite (1, -1);
        # depth and extra conductance/capacitance only for a finite one, the
        # grounded flag from the grounding card's closing "1".
        p = part["pipe"]
        cg = part.get("pipe_cg", {})
        grounded = part.get("grounding", "").endswith("1") and len(part.get("grounding", "")) > len(part["NumCond"])
        out.append("pipe %s %s %s %s %s %s %s %s %s %s %d %d 0 0 0" % (
            g(p["RP1"]), g(p["RP2"]), g(p["RP3"]), g(p["rho"]), g(p["mu"]), g(p["eps1"]), g(p["eps2"]),
            g(part.get("depth")), g(cg.get("C")), g(cg.get("G")), 0 if m["snaking"] in (1, -1) else 1,
            1 if grounded else 0))
    for k, cable in enumerate(part["cable_data"]):
        pos = part.get("positions", [{}] * len(part["cable_data"]))[k]
        out.append("cable %d %s %s %s" % (len(cable["radii"]), g(cable["Rout"]), g(pos.get("PosX")),
                                          g(pos.get("PosY"))))
        for j, (rin, rout) in enumerate(cable["radii"]):
            mat = cable["materials"][j]
            cg = cable.get("cg", [{}] * len(cable["radii"]))[j]
            out.append("conductor %s %s %s %s %s %s 0 0 %s %s" % (
                g(rin), g(rout), g(mat["rho"]), g(mat["muC"]), g(mat["muI"]), g(mat["eps"]), g(cg.get("C")),
                g(cg.get("G"))))
    return out


def section_text(case):
    """The section text of a Bergeron, PI or JMarti case (lines and cables)."""
    if case["part"]["kind"] == "line":
        lines = line_section(case)
    else:
        lines = cable_section(case)
    return "".join(l + "\n" for l in lines)


def main(argv):
    params = len(argv) == 3 and argv[1] == "--lcc-params"
    if len(argv) != 2 and not params:
        sys.stderr.write("usage: lcc_case_read.py [--lcc-params] CASE.dat\n")
        return 2
    try:
        with open(argv[-1], "rb") as f:
            case = read_case(f.read())
        if params:
            sys.stdout.write(section_text(case))
            return 0
    except (CaseError, OSError, UnicodeDecodeError, KeyError, TypeError, ValueError) as e:
        sys.stderr.write("lcc_case_read: %s\n" % e)
        return 1
    json.dump(case, sys.stdout, indent=1, sort_keys=True)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
