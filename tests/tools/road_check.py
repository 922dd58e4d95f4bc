#!/usr/bin/python3
"""Compares what an engine deck gives the engine with what the built-in
solver's element of the same component holds and stamps.

usage: road_check.py CASES.json

CASES is a list of objects, one per component: "member" (its support name,
the card key), "deck" (a deck holding that component alone, written with
"/BRANCH", "/SWITCH" and "/SOURCE" lines), "class" (the solver element's
class), "xopt", "copt" and "freq" of the case, and what the element holds
after its preparation:

  TSolverBranch            "nodes" (the rows by name) and "yre", "yim": the
                           nodal admittance it stamps at "freq";
  TSolverLineRL, ...PI     "phases" (sending and receiving node per phase),
                           "R", "L" and "C" in ohm, henry and farad;
  TSolverLineZ             "phases", "ti", "iline", "exponential" and per
                           mode "zc", "tau" (s) and "r" (ohm);
  TSolverSwitch            "phases" and per phase "switch" settings: start
                           states, times (s), margin and holding current (A),
                           level (V), deionisation time (s), control nodes;
  TSolverSource            "voltage", "floating", "frequency" and per phase
                           "node", "second", "amplitude", "angle" (rad),
                           "start", "stop" and its "value" at "t".

The cards are read by the column tables of card_tables_*.py alone (see
card_read.py) and turned into the same quantities by what the card fields
mean to the engine; every quantity is compared within the rounding of the
fields it comes from. Prints one line per disagreement; exit status 1 when
any.
"""
import json
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import card_read  # noqa: E402
import line_cards_check as lc  # noqa: E402

SKIPPED = ("comment", "control", "blank")


class Case:
    def __init__(self, job):
        self.job = job
        self.name = job["member"]
        self.found = []
        xopt, copt = job["xopt"], job["copt"]
        # Card inductances are mH, or ohm at xopt; capacitances uF, or umho
        # at copt.
        self.henry = 1e-3 if xopt == 0 else 1 / (2 * math.pi * xopt)
        self.farad = 1e-6 if copt == 0 else 1e-6 / (2 * math.pi * copt)
        self.cards = [c for c in card_read.read_deck(job["deck"])
                      if c["section"] in ("BRANCH", "SWITCH", "SOURCE") and c["group"] not in SKIPPED]

    def fail(self, text):
        self.found.append("%s: %s" % (self.name, text))

    def near(self, what, deck, step, solver):
        if deck is None or solver is None or isinstance(deck, str):
            if deck != solver:
                self.fail("%s: deck %r, solver %r" % (what, deck, solver))
            return
        scale = max(abs(deck), abs(solver))
        if abs(deck - solver) > 2 * step * (1 + 1e-9) + 1e-9 * scale + 1e-300:
            self.fail("%s: deck %r, solver %r" % (what, deck, solver))

    def same(self, what, deck, solver):
        if deck != solver:
            self.fail("%s: deck %r, solver %r" % (what, deck, solver))


def real(fields, steps, name):
    v = fields.get(name, 0.0)
    return (0.0 if isinstance(v, str) else v), steps.get(name, 0.0)


# ------------------------------------------------------------ branches

IGNORED_BRANCH_FORMS = {"init_current", "init_voltage", "tacs_control_l", "tacs_control_c"}


def branch_admittance(r, l, c, w):
    z = complex(r, w * l)
    if c != 0:
        z += 1 / complex(0, w * c)
    return 0j if z == 0 else 1 / z


def branches(case):
    job = case.job
    w = 2 * math.pi * job["freq"]
    names = [n.upper() for n in job["nodes"]]
    solver = np.array(job["yre"]) + 1j * np.array(job["yim"])
    deck = np.zeros(solver.shape, dtype=complex)
    bound = np.zeros(solver.shape)
    for c in case.cards:
        if c["form"] in IGNORED_BRANCH_FORMS:
            continue
        if c["form"] not in ("branch", "branch_hp"):
            case.fail("card %r is no plain branch" % c["text"])
            continue
        f, s = c["fields"], c["steps"]
        (r, sr), (l, sl), (cc, sc) = real(f, s, "R"), real(f, s, "L"), real(f, s, "C")
        y = branch_admittance(r, l * case.henry, cc * case.farad, w)
        # How far the rounding of the fields can move the admittance.
        dy = sum(abs(branch_admittance(*v, w) - y) for v in (
            (r + sr, l * case.henry, cc * case.farad), (r, (l + sl) * case.henry, cc * case.farad),
            (r, l * case.henry, (cc + sc) * case.farad)))
        ends = []
        for node in (f["n1"], f["n2"]):
            if node == "":
                ends.append(None)
            elif node in names:
                ends.append(names.index(node))
            else:
                case.fail("node %s of the deck is no terminal of the element" % node)
                ends.append(None)
        a, b = ends
        for i, j, sign in ((a, a, 1), (b, b, 1), (a, b, -1), (b, a, -1)):
            if i is not None and j is not None:
                deck[i, j] += sign * y
                bound[i, j] += dy
    scale = max(np.abs(deck).max(initial=0), np.abs(solver).max(initial=0))
    for i in range(len(names)):
        for j in range(len(names)):
            if abs(deck[i, j] - solver[i, j]) > 2 * bound[i, j] + 1e-9 * scale + 1e-300:
                case.fail("Y(%s, %s): deck %r, solver %r" % (names[i], names[j], deck[i, j], solver[i, j]))


# ------------------------------------------------------ coupled lines

class NodeCards(lc.Cards):
    """Cards read in turn, with the nodes of every card that names them."""

    def __init__(self, check, cards):
        super().__init__(check, cards)
        self.nodes = []

    def take(self, form, group="lines"):
        fields, steps = super().take(form, group)
        if "n1" in fields:
            self.nodes.append((fields["n1"], fields["n2"]))
        return fields, steps


def rows(cards, n, names, wide, rl4=False):
    if names == "RLC":
        row, cont = "pi_row%d", "pi_cont"
    else:
        row, cont = ("rl4_row%d", "rl4_cont") if rl4 and not wide else ("rl_row%d", "rl_cont")
    return lc.read_rows(cards, n, lambda i: row % i + ("_hp" if wide else ""), cont + ("_hp" if wide else ""),
                        1 if wide else 3, names)


def sequence_matrix(n, x0, x1):
    """The n-phase transposed matrix whose eigenvalues are x0 once and x1
    n - 1 times."""
    return np.full((n, n), (x0 - x1) / n) + np.eye(n) * x1


def coupled(case, check):
    """{"R": (values, steps), ...} in SI units and the nodes of the rows."""
    key = case.name
    wide = any(c["form"] and c["form"].endswith("_hp") for c in case.cards)
    cards = NodeCards(check, [c["text"] for c in case.cards])
    mats = {}
    if key in ("LINEPI_1", "LINEPI_2", "LINEPI_3", "LINEPI_4", "LINEPI_5", "LINEPI3S", "LINEPI6S"):
        n = {"LINEPI3S": 3, "LINEPI6S": 6}.get(key) or int(key[-1])
        mats = rows(cards, n, "RLC", wide)
    elif key == "PI_CAB3S":
        mats = {m: (np.zeros((3, 3)), np.zeros((3, 3))) for m in "RLC"}
        for p in range(3):
            f, s = cards.take("cab_row_hp" if wide else "cab_row")
            for m in "RLC":
                mats[m][0][p, p], mats[m][1][p, p] = real(f, s, m + "1")
    elif key in ("LINERL_1", "LINERL_2", "LINERL_3", "LINERL_4", "LINERL_5"):
        mats = rows(cards, int(key[-1]), "RL", wide, key in ("LINERL_4", "LINERL_5"))
    elif key in ("LINERL_6", "LINERL6S"):
        mats = rows(cards, 6, "RL", wide)
    elif key in ("LINERL3S", "LINESY_3", "LINERL6N", "LINESY_6"):
        n = 3 if key in ("LINERL3S", "LINESY_3") else 6
        f0, s0 = cards.take("rl_row1")
        f1, s1 = cards.take("rl_row2")
        for p in range(3, n + 1):
            cards.take("rl_head%d" % p)
        for m in "RL":
            (x0, e0), (x1, e1) = real(f0, s0, m + "1"), real(f1, s1, m + "1")
            mats[m] = (sequence_matrix(n, x0, x1), np.full((n, n), e0 + e1))
    elif key == "LINERL012":
        modal = {"R": [], "L": []}
        for p in (1, 2, 3):
            f, s = cards.take("rl_out%d" % p)
            for m in "RL":
                modal[m].append(real(f, s, m + "1"))
        return {"modal": modal}, cards.nodes
    elif key == "LINERL3F":
        cards.take("rl3f_head1")
        cards.take("rl_out2")
        cards.take("rl_out3")
        mats = {m: (np.zeros((3, 3)), np.zeros((3, 3))) for m in "RL"}
        for i in range(3):
            for m in "RL":
                f, s = cards.take("matrix_row")
                for j in range(3):
                    mats[m][0][i, j], mats[m][1][i, j] = real(f, s, "v%d" % (j + 1))
    else:
        check.fail("no reading of the cards of %s" % key)
        return None, []
    cards.end()
    unit = {"R": 1.0, "L": case.henry, "C": case.farad}
    return {m: (v * unit[m], s * unit[m]) for m, (v, s) in mats.items()}, cards.nodes


def lines(case):
    job = case.job
    check = lc.Check(case.name)
    try:
        mats, nodes = coupled(case, check)
    except StopIteration:
        mats, nodes = None, []
    case.found += check.found
    if mats is None:
        return
    case.same("nodes", [list(p) for p in nodes], [[a.upper(), b.upper()] for a, b in job["phases"]])
    if "modal" in mats:
        # Zero-, positive- and negative-sequence values: the element's
        # matrices have them as eigenvalues, and their phase form is the
        # transposed branch's (self (z0 + 2 z1)/3, mutual (z0 - z1)/3).
        for m, values in mats["modal"].items():
            unit = 1.0 if m == "R" else case.henry
            want = sorted(v * unit for v, _ in values)
            got = sorted(np.linalg.eigvalsh(np.array(job[m])))
            step = max(s for _, s in values) * unit * 3
            for k, (w, g) in enumerate(zip(want, got)):
                case.near("%s mode %d" % (m, k + 1), w, step, g)
            (z0, _), (z1, _), _ = values
            phase = sequence_matrix(3, z0 * unit, z1 * unit)
            for i in range(3):
                for j in range(3):
                    case.near("%s(%d,%d)" % (m, i + 1, j + 1), phase[i, j], step, job[m][i][j])
        return
    for m, (values, steps) in mats.items():
        solver = np.array(job[m])
        if solver.shape != values.shape:
            case.fail("%s is %dx%d on the cards, %dx%d in the element" % (m, *values.shape, *solver.shape))
            continue
        for i in range(values.shape[0]):
            for j in range(values.shape[1]):
                case.near("%s(%d,%d)" % (m, i + 1, j + 1), values[i, j], steps[i, j], solver[i, j])
    if "C" in job and "C" not in mats:
        case.fail("the element has a capacitance the cards do not give")


# ------------------------------------------------- distributed lines

# The element's modes (from 1) that each data card describes: the engine
# takes the ground mode first and, for the transposed double circuit, the
# aerial modes from card -2 and the mode between the circuits from card -3;
# with a transformation matrix on the cards card -p is its column p.
MODES = {
    "LINEZT_1": {1: [1]}, "LINEZT_2": {1: [1], 2: [2]}, "LINEZT_3": {1: [1], 2: [2, 3]},
    "LINEZT6N": {1: [1], 2: [2, 3, 4, 5, 6]}, "LINEZT_9": {1: [1], 2: list(range(2, 10))},
    "LINEZT_6": {1: [1], 2: [3, 4, 5, 6], 3: [2]},
    "LINEZU_2": {1: [1], 2: [2]}, "LINEZU_3": {1: [1], 2: [2], 3: [3]},
}


def distributed(case):
    job = case.job
    key = case.name
    if key not in MODES:
        case.fail("no reading of the cards of %s" % key)
        return
    n = len(job["phases"])
    data = [c for c in case.cards if c["form"] and c["form"].startswith("zd_")]
    case.same("nodes", [[c["fields"]["n1"], c["fields"]["n2"]] for c in data],
              [[a.upper(), b.upper()] for a, b in job["phases"]])
    modes = job["modes"]
    for c in data:
        p = int(c["form"][len("zd_data"):].split("_")[0]) if c["form"].startswith("zd_data") else None
        if p is None:
            continue
        f, s = c["fields"], c["steps"]
        (rl, srl), (a, sa), (b, sb), (ell, sell) = (real(f, s, x) for x in ("R", "A", "B", "length"))
        form = f["ILINE"]
        case.same("-%d ILINE" % p, form, job["iline"])
        case.same("-%d IPUNCH" % p, f["IPUNCH"] != 0, job["exponential"])
        ell, length_step = abs(ell), sell
        if form == 0:
            a, sa, b, sb = a * case.henry, sa * case.henry, b * case.farad, sb * case.farad
            zc, tau = math.sqrt(a / b), ell * math.sqrt(a * b)
            szc = zc * 0.5 * (sa / a + sb / b)
            stau = tau * (length_step / ell + 0.5 * (sa / a + sb / b))
        elif form == 1:
            zc, szc, tau = a, sa, ell / b
            stau = tau * (length_step / ell + sb / b)
        else:
            zc, szc, tau, stau = a, sa, b, sb
        r, sr = rl * ell, srl * ell + abs(rl) * length_step
        for k in MODES[key].get(p, []):
            mode = modes[k - 1]
            case.near("-%d mode %d Zc" % (p, k), zc, szc, mode["zc"])
            case.near("-%d mode %d travel time" % (p, k), tau, stau, mode["tau"])
            case.near("-%d mode %d R" % (p, k), r, sr, mode["r"])
    if key.startswith("LINEZU"):
        matrix = [c for c in case.cards if c["form"] == "matrix_row"]
        if len(matrix) != 2 * n:
            case.fail("%d matrix cards, not %d" % (len(matrix), 2 * n))
            return
        for i in range(n):
            f, s = matrix[2 * i]["fields"], matrix[2 * i]["steps"]
            for j in range(n):
                v, st = real(f, s, "v%d" % (j + 1))
                case.near("Ti(%d,%d)" % (i + 1, j + 1), v, st, job["ti"][i][j])


# ------------------------------------------------------------ switches

# What each field of a switch card is to the engine.
SWITCH_FIELDS = {
    "switch": {"close": "close", "open": "open", "Ie": "margin"},
    "reclose": {"close": "close", "open": "open", "Ie": "margin"},
    "valve": {"f15": "level", "f25": "hold", "f35": "recovery"},
    "triac": {"f15": "hold", "f25": "recovery"},
}


def switches(case):
    job = case.job
    phases = job["switch"]
    cards = [c for c in case.cards if c["form"] != "reclose_values"]
    reclose = [c for c in case.cards if c["form"] == "reclose_values"]
    case.same("nodes", [[c["fields"]["n1"], c["fields"]["n2"]] for c in cards],
              [[a.upper(), b.upper()] for a, b in job["phases"]])
    for k, (c, want) in enumerate(zip(cards, phases)):
        form, f, s = c["form"], c["fields"], c["steps"]
        name = "phase %d" % (k + 1)
        for field, meaning in SWITCH_FIELDS.get(form, {}).items():
            v, st = real(f, s, field)
            case.near("%s %s" % (name, meaning), v, st, want[meaning])
        if case.name == "SWITCHVC":
            v, st = real(f, s, "f45")
            case.near("%s level" % name, v, st, want["level"])
        if form == "reclose" and reclose:
            for field, meaning in (("t1", "reclose"), ("t2", "second_open")):
                v, st = real(reclose[0]["fields"], reclose[0]["steps"], field)
                case.near("%s %s" % (name, meaning), v, st, want[meaning])
        if form in ("switch", "reclose"):
            closed = real(f, s, "close")[0] < 0
        elif form == "measuring":
            closed = True
        elif form in ("valve", "triac", "tacs_switch"):
            closed = bool(f["closed"])
        else:
            case.fail("card %r is no switch the element knows" % c["text"])
            continue
        case.same("%s closed in the steady state" % name, closed, want["closed_steady"])
        if form in ("valve", "tacs_switch"):
            case.same("%s gate turn-off" % name, bool(f["gifu"]), bool(want["gate_off"]))
        controls = {"triac": ["n3", "n4"], "tacs_switch": ["control"]}.get(form, [])
        if form == "valve" and f.get("control"):
            controls = ["control"]
        case.same("%s control nodes" % name, [f[x] for x in controls], [x.upper() for x in want["controls"]])
    if len(cards) != len(phases):
        case.fail("%d switch cards for %d phases" % (len(cards), len(phases)))


# ------------------------------------------------------------- sources

def sources(case):
    job = case.job
    phases = job["phases"]
    main = [c for c in case.cards if c["form"] not in ("ground_link", "modulation", "pulse_end")]
    links = [c for c in case.cards if c["form"] == "ground_link"]
    ends = [c for c in case.cards if c["form"] == "pulse_end"]
    case.same("nodes", [c["fields"]["node"] for c in main], [p["node"].upper() for p in phases])
    case.same("floating", bool(links), job["floating"])
    case.same("second nodes", [c["fields"]["node"] for c in links],
              [p["second"].upper() for p in phases] if links else [])
    for k, (c, want) in enumerate(zip(main, phases)):
        form, f, s = c["form"], c["fields"], c["steps"]
        name = "phase %d" % (k + 1)
        case.same("%s voltage source" % name, f.get("K", 0) >= 0, job["voltage"])
        times = ends[0] if form == "pulse" and ends else c
        for field in ("start", "stop"):
            if field in times["fields"]:
                v, st = real(times["fields"], times["steps"], field)
                case.near("%s %s" % (name, field), v, st, want[field])
        if form == "ac":
            amp, sa = real(f, s, "amplitude")
            freq, sf = real(f, s, "frequency")
            phase, sp = real(f, s, "phase")
            in_seconds = real(f, s, "A1")[0] > 0
            case.near("%s frequency" % name, freq, sf, job["frequency"])
            case.near("%s amplitude" % name, amp, sa, want["amplitude"])
            angle = phase * 2 * math.pi * freq if in_seconds else math.radians(phase)
            step = sp * 2 * math.pi * freq if in_seconds else math.radians(sp)
            # Angles a whole turn apart are the same.
            got = want["angle"]
            got += 2 * math.pi * round((angle - got) / (2 * math.pi))
            case.near("%s angle" % name, angle, step, got)
        elif form == "dc":
            amp, sa = real(f, s, "amplitude")
            if want["value"] is not None:
                case.near("%s value at %g s" % (name, want["t"]), amp, sa, want["value"])
    if len(main) != len(phases):
        case.fail("%d source cards for %d phases" % (len(main), len(phases)))


FAMILIES = {
    "TSolverBranch": branches, "TSolverLineRL": lines, "TSolverLinePI": lines, "TSolverLineZ": distributed,
    "TSolverSwitch": switches, "TSolverSource": sources,
}


def check_case(job):
    case = Case(job)
    family = FAMILIES.get(job["class"])
    if not family:
        case.fail("no comparison for class %s" % job["class"])
    elif not case.cards:
        case.fail("no cards")
    else:
        family(case)
    return case.found


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        jobs = json.load(f)
    found = []
    for job in jobs:
        found += check_case(job)
    for line in found:
        print(line)
    print("%d components compared, %d disagreements" % (len(jobs), len(found)))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
