#!/usr/bin/python3
"""Writes engine line and cable data cases (.dat) for the cross-section command
and, beside each deck, the drawing it must give (.json): per drawn case its
kind, axis system (graf arguments), circles (x, y, r) and lines (x1, y1, x2, y2)
in drawing order, and the overlap warnings. Cards follow the fixed-column
layouts of LINE CONSTANTS, CABLE CONSTANTS and CABLE PARAMETERS cases; the
expected drawing is worked out here from the case geometry alone.

usage: gen_datacase.py OUTDIR
"""
import json
import math
import os
import struct
import sys

PI = 3.141592653589793
RING = 0.02
TINY = 1.0e-6


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


# ---------------------------------------------------------------- card text

def num(v, width):
    """Shortest text of v that fits the field and reads back as a real."""
    for p in range(12, 0, -1):
        t = "%.*g" % (p, v)
        if "." not in t and "e" not in t:
            t += "."
        if len(t) <= width:
            return t
    raise ValueError("%r does not fit %d columns" % (v, width))


def q(v, width=10):
    """The value a field of the given width holds."""
    return float(num(v, width))


def reals(values, width=10):
    return "".join(num(v, width).rjust(width) for v in values)


def ints(values, width=5):
    return "".join(str(v).rjust(width) for v in values)


# ---------------------------------------------------------------- axes

def escala(a, b):
    if a != 0 and abs(b / a) > 1.0e10:
        a = 0.0
    if b != 0 and abs(a / b) > 1.0e10:
        b = 0.0
    r = abs(b - a)
    if r == 0:
        r = abs(a) if a != 0 else 1.0
    mant = [0, 1, 2, 4, 5]
    i, e = 4, 38
    step = mant[i] * 10.0 ** e
    while math.trunc(r / step) <= 4:
        i -= 1
        if i == 0:
            i, e = 4, e - 1
        step = mant[i] * 10.0 ** e
    while math.trunc(r / step) >= 6:
        i += 1
        if i == 5:
            i, e = 1, e + 1
        step = mant[i] * 10.0 ** e
    return step, a, b


def roundd(x, s):
    n = math.trunc(x / s)
    return (n - 1) * s if x < 0 else n * s


def rounde(x, s):
    n = math.trunc(x / s)
    return (n + 1) * s if x > 0 else n * s


def round_out(lo, hi, s):
    lo, hi = roundd(lo, s), rounde(hi, s)
    if lo == hi:
        lo, hi = lo - s, hi + s
    return lo, hi


def equalise(xlo, xhi, ylo, yhi):
    dx, dy = xhi - xlo, yhi - ylo
    if dx > dy:
        yhi = ylo + dx
    if dx < dy:
        xhi = xlo + dy
    return xlo, xhi, ylo, yhi


def extremes(points):
    if not points:
        return 0.0, 0.0, 0.0, 0.0
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), max(xs), min(ys), max(ys)


# ---------------------------------------------------------------- cases

class Deck:
    def __init__(self, name):
        self.name = name
        self.cards = []
        self.cases = []

    def add(self, *cards):
        self.cards.extend(cards)

    def write(self, outdir):
        with open(os.path.join(outdir, self.name + ".dat"), "w") as f:
            f.write("".join(c + "\n" for c in self.cards))
        with open(os.path.join(outdir, self.name + ".json"), "w") as f:
            json.dump({"cases": self.cases}, f, indent=1)


def conductor_card(phase, diam, horiz, vtower, vmid, separ, alpha, nb):
    card = ("%3d" % phase) + " 0.3636 4  0.05215".ljust(23)  # columns 4-26 are not read
    card += num(diam, 8).rjust(8) + num(horiz, 8).rjust(8) + num(vtower, 8).rjust(8)
    card += (num(vmid, 8).rjust(8) if vmid != 0 else " " * 8)
    card += num(separ, 8).rjust(8) + num(alpha, 6).rjust(6) + "      " + ("%2d" % nb)
    assert len(card) == 80
    return card


def line_case(conductors, metres):
    """conductors: (phase, diam, horiz, vtower, vmid, separ, alpha, nb)."""
    subs_all, circle_rows = [], []
    for (phase, _d, horiz, vtower, vmid, separ, alpha, nb) in conductors:
        horiz, vtower, vmid, separ, alpha = q(horiz, 8), q(vtower, 8), q(vmid, 8), q(separ, 8), q(alpha, 6)
        if vmid == 0:
            vmid = vtower
        if nb == 0:
            nb = 1
        subs = []
        if nb == 1:
            subs.append((horiz, vtower))
        else:
            rb = separ / (2 * math.sin(PI / nb)) * 0.01 * 1.0
            step = f32(360.0 / nb)
            for k in range(1, nb + 1):
                a = (alpha + (k - 1) * step) * PI / 180.0
                subs.append((horiz + rb * math.cos(a), vtower + rb * math.sin(a)))
        subs_all += subs
        circle_rows.append((phase, subs, horiz, vtower, vmid))
    xmin, xmax, _ymin, ymax = extremes(subs_all)
    if xmin == xmax:
        xmin, xmax = xmin - 1, xmax + 1
    xstep, xmin, xmax = escala(xmin, xmax)
    xlo, xhi = roundd(xmin, xstep), rounde(xmax, xstep)
    ystep, _z, ymax = escala(0.0, ymax)
    ylo, yhi = 0.0, rounde(ymax, ystep)
    if yhi == ymax:
        yhi += ystep
    xc = (xmin + xmax) / 2
    dx, dy = xhi - xlo, yhi
    if dx > dy:
        yhi = dx
    if dx < dy:
        xlo, xhi = xc - yhi / 2, xc + yhi / 2
    rmark = 0.001 * dx if dx > 100 else 0.1
    xlo, xhi, ylo, yhi = equalise(xlo, xhi, ylo, yhi)
    xs, ys = (xhi - xlo) / 4, (yhi - ylo) / 4
    xlo, xhi = xc - 2 * xs, xc + 2 * xs
    circles, lines = [], []
    for (_phase, subs, horiz, vtower, vmid) in circle_rows:
        for (x, y) in subs:
            if rmark > TINY:
                circles.append([x, y, rmark])
        if vtower != vmid:
            lines.append([horiz, vtower, horiz, vmid])
    return {"kind": "line", "metres": 1 if metres else 0, "graf": [xlo, xhi, xlo, xs, 0.0, yhi, 0.0, ys], "rmark": rmark,
            "circles": circles, "lines": lines, "warnings": []}


def bundle(b, d, horiz, vtower, vmid, rmark, circles, lines):
    step = f32(360.0 / b)
    start = {3: 30.0, 4: 45.0, 5: -18.0, 7: 12.857}.get(b, 0.0)
    rb = d * 0.5 * math.sin(PI / b) * 10
    for i in range(1, b + 1):
        a = (start + (i - 1) * step) * PI / 180.0
        x, y = horiz + rb * math.cos(a), vtower + rb * math.sin(a)
        if rmark > TINY:
            circles.append([x, y, rmark])
        if vtower != vmid:
            lines.append([x, y, x, vmid + rb * math.sin(a)])


def cable_form_case(groups, positions):
    """groups: (N1, N2, B1, B2, D1, D2); positions: (tower, mid, horiz)."""
    positions = [(q(t), q(m), q(h)) for (t, m, h) in positions]
    n1, n2, b1, b2, d1, d2 = groups[-1]
    d1, d2 = q(d1), q(d2)
    T = len(positions)
    xmin, xmax, ymin, ymax = extremes([(h, t) for (t, _m, h) in positions])
    hx = abs(xmax - xmin) / 2 or 1.0
    hy = abs(ymax - ymin) or 1.0
    xc, yc = (xmax + xmin) / 2, (ymax + ymin) / 2
    xlo, xhi, ylo, yhi = xc - hx, xc + hx, yc - hy, yc + hy
    if ymin > 0:
        ylo = 0.0
    if ylo > yhi:
        ylo, yhi = yhi, ylo
    ystep, ylo, yhi = escala(ylo, yhi)
    ylo, yhi = roundd(ylo, ystep), rounde(yhi, ystep)
    if xlo == xhi:
        xlo, xhi = xlo - 1, xhi + 1
    xstep, xlo, xhi = escala(xlo, xhi)
    xlo, xhi = roundd(xlo, xstep), rounde(xhi, xstep)
    rmark = 0.001 * (xhi - xlo) if xhi - xlo > 100 else 0.1
    xlo, xhi, ylo, yhi = equalise(xlo, xhi, ylo, yhi)
    xs, ys = (xhi - xlo) / 4, (yhi - ylo) / 4
    xlo, xhi = xc - 2 * xs, xc + 2 * xs
    phases = min(T, max(0, n1)) if len(groups) == 1 else T
    grounds = min(T - phases, max(0, n2))
    circles, lines = [], []
    for (t, m, h) in positions[:phases]:
        if b1 in (0, 1):
            circles.append([h, t, rmark])
        elif b1 > 1:
            bundle(b1, d1, h, t, m, rmark, circles, lines)
    for (t, m, h) in positions[phases:phases + grounds]:
        if b2 in (0, 1):
            circles.append([h, t, rmark])
            if t != m:
                lines.append([h, t, h, m])
        if b2 >= 1:
            bundle(b2, d2, h, t, m, rmark, circles, lines)
    return {"kind": "cableform", "graf": [xlo, xhi, xlo, xs, ylo, yhi, ylo, ys], "rmark": rmark,
            "circles": circles, "lines": lines, "warnings": []}


def ring_circles(x, y, inner, outer, pipe, first, out):
    dr = (outer - inner) * RING
    if not pipe:
        for i in range(10):
            r = inner + i * dr
            if r > TINY:
                out.append([x, y, r])
        return
    if dr == 0:
        if inner > TINY:
            out.append([x, y, inner])
        return
    n = max(0, min(50, math.trunc((outer - inner) / dr)))
    for i in range(first, n + first):
        r = inner + i * dr
        if r > TINY:
            out.append([x, y, r])


def cable_circles(cables, pipe):
    """cables: (x, y, R[7]); the colour positions are not looked at here."""
    out = []
    for (x, y, R) in cables:
        dr = (R[1] - R[0]) * RING
        if not pipe:
            if dr < TINY:
                if R[1] > TINY:
                    out.append([x, y, R[1]])
            else:
                ring_circles(x, y, R[0], R[1], False, 0, out)
        elif dr > TINY:
            ring_circles(x, y, R[0], R[1], True, 1, out)
        if R[3] > TINY:
            ring_circles(x, y, R[2], R[3], pipe, 0, out)
        if R[5] > TINY:
            ring_circles(x, y, R[4], R[5], pipe, 0, out)
        if R[6] > TINY:
            out.append([x, y, R[6]])
    return out


def overlap(cables, ys):
    w = []
    for i in range(len(cables)):
        for j in range(i + 1, len(cables)):
            dx, dy = cables[i][0] - cables[j][0], ys[i] - ys[j]
            if math.sqrt(dx * dx + dy * dy) - max(cables[i][2][1:]) - max(cables[j][2][1:]) < 0:
                w.append("WARNING: Conductors %2d and %2d overlap, <CR> to continue" % (i + 1, j + 1))
    return w


def cable_cards(radii, ncpp):
    cards = [ints(ncpp)]
    for R, n in zip(radii, ncpp):
        cards.append(reals(R))
        cards.append(reals([1.7e-8, 1.0, 1.0, 2.3, 2.8e-8, 1.0, 1.0, 2.3]))
        if n > 2:
            cards.append(reals([1.8e-7, 300.0, 1.0, 3.5]))
    return cards


def single_core(deck, S, radii, ncpp, located, punch=False, cable_card=True):
    """located: (vertical, horizontal) per cable."""
    radii = [[q(r) for r in R] for R in radii]
    located = [(q(v), q(h)) for (v, h) in located]
    n = len(radii)
    cards = ["CABLE CONSTANTS"] if cable_card else []
    if punch:
        cards.append("PUNCH")
    cards.append(ints([2, S, n, 0, 1, 0, 0, 0, 0, 0, 0]))
    if punch:
        cards.append("C the card after the first card is skipped: this one")
        cards.append(reals([99.0, 99.0]))
    cards += cable_cards(radii, ncpp)
    for k in range(0, max(1, n), 4):
        cards.append(reals([v for pair in located[k:k + 4] for v in pair]))
    cards.append(reals([100.0, 60.0]))           # frequency card, passed over
    cards.append("BLANK CARD ENDING FREQUENCY CARDS")
    deck.add(*cards)
    cables = [(h, v * S, R) for (v, h), R in zip(located, radii)]
    warnings = overlap([(h, v, R) for (v, h), R in zip(located, radii)], [v for (v, _h) in located])
    rall = max([0.0] + [r for R in radii for r in R])
    xmin, xmax, ymin, ymax = extremes([(x, y) for (x, y, _R) in cables])
    xc, yc = (xmax + xmin) / 2, (ymax + ymin) / 2
    xlo, xhi, ylo, yhi = xmin - rall, xmax + rall, ymin - rall, ymax + rall
    ystep, ylo, yhi = escala(ylo, yhi)
    xstep, xlo, xhi = escala(xlo, xhi)
    ylo, yhi = round_out(ylo, yhi, ystep)
    xlo, xhi = round_out(xlo, xhi, xstep)
    xlo, xhi, ylo, yhi = equalise(xlo, xhi, ylo, yhi)
    xs, ys = (xhi - xlo) / 4, (yhi - ylo) / 4
    ylo, yhi, xlo, xhi = yc - 2 * ys, yc + 2 * ys, xc - 2 * xs, xc + 2 * xs
    deck.cases.append({"kind": "singlecore", "graf": [xlo, xhi, xlo, xs, ylo, yhi, ylo, ys],
                       "circles": cable_circles(cables, False), "lines": [], "warnings": warnings})


def pipe_type(deck, S, pipe, located, radii, ncpp, position=None, punch=False):
    """located: (distance, angle) per cable; position: (vertical, horizontal) of the pipe centre."""
    pipe = [q(r) for r in pipe]
    radii = [[q(r) for r in R] for R in radii]
    located = [(q(d), q(a)) for (d, a) in located]
    n = len(radii)
    flag = 1 if position is not None else 0
    cards = ["CABLE PARAMETERS"]
    if punch:
        cards.append("PUNCH")
    cards.append(ints([3, S, n, 0, 1, 0, 0, flag, 0, 0, 0]))
    if punch:
        cards.append(reals([99.0]))
    cards.append(reals(pipe + [1.8e-7, 300.0, 1.0, 3.5]))
    for k in range(0, max(1, n), 4):
        cards.append(reals([v for pair in located[k:k + 4] for v in pair]))
    cards += cable_cards(radii, ncpp)
    V = H = 0.0
    if position is not None:
        V, H = q(position[0]), q(position[1])
        cards.append(reals([V, H]))
    cards.append(reals([100.0, 60.0]))
    cards.append("BLANK CARD ENDING FREQUENCY CARDS")
    deck.add(*cards)
    Y0 = -V if S < 0 else V
    cables = []
    for (d, a), R in zip(located, radii):
        t = a * PI / 180.0
        cables.append((H + d * math.cos(t), Y0 + d * math.sin(t), R))
    warnings = overlap(cables, [c[1] for c in cables])
    for i, (x, y, R) in enumerate(cables):
        dx, dy = x - H, y - Y0
        if pipe[0] - math.sqrt(dx * dx + dy * dy) - max(R[1:]) < 0:
            warnings.append("WARNING: conductor %2d overlaps pipe, <CR> to continue" % (i + 1))
    rp = max(0.0, max(pipe))
    xlo, xhi, ylo, yhi = H - rp, H + rp, Y0 - rp, Y0 + rp
    xstep, xlo, xhi = escala(xlo, xhi)
    xlo, xhi = round_out(xlo, xhi, xstep)
    ylo, yhi = round_out(ylo, yhi, xstep)
    circles = cable_circles(cables, True)
    if pipe[1] > pipe[0]:
        ring_circles(H, Y0, pipe[0], pipe[1], True, 0, circles)
    elif pipe[0] > TINY:
        circles.append([H, Y0, pipe[0]])
    if pipe[2] > TINY:
        circles.append([H, Y0, pipe[2]])
    deck.cases.append({"kind": "pipe", "graf": [xlo, xhi, xlo, xstep, ylo, yhi, ylo, xstep],
                       "circles": circles, "lines": [], "warnings": warnings})


def cable_form(deck, groups, positions, extra=0):
    cards = ["CABLE CONSTANTS", ints([1, 1, len(groups), 0, 0, 0, 0, 0, 0, 0, extra])]
    for (n1, n2, b1, b2, d1, d2) in groups:
        cards.append(ints([n1, n2, b1, b2]))
        cards.append(reals([0.0, 0.0, 1.0e-8, 0.0, d1, d2]))
        cards.append(reals([1.0, 2.0, 3.0, 4.0]))
        if extra:
            cards.append("C read and not used, even as a comment")
    for k in range(0, len(positions), 2):
        cards.append(reals([v for p in positions[k:k + 2] for v in p]))
    cards.append(reals([100.0, 60.0]))
    cards.append("BLANK CARD ENDING FREQUENCY CARDS")
    deck.add(*cards)
    deck.cases.append(cable_form_case(groups, positions))


def line_constants(deck, conductors, metres=True, card=True):
    cards = []
    if card:
        cards += ["LINE CONSTANTS", "C conductor cards follow", "$ERASE"]
        cards.append("METRIC" if metres else "ENGLISH")
    for c in conductors:
        cards.append(conductor_card(*c))
    cards.append("BLANK CARD ENDING CONDUCTOR CARDS")
    cards.append("    100.      60.       1000.          1  1            1")
    cards.append("BLANK CARD ENDING FREQUENCY CARDS")
    deck.add(*cards)
    deck.cases.append(line_case(conductors, metres))


# ---------------------------------------------------------------- decks

def decks():
    out = []

    d = Deck("lcc_bundles")  # bundles of four at 45.7 cm: bundle radius 0.3231 m
    d.add("BEGIN NEW DATA CASE", "C two line cases in one file")
    line_constants(d, [(1, 3.18, -10.0, 30.0, 12.0, 45.7, 45.0, 4), (2, 3.18, 0.0, 30.0, 12.0, 45.7, 45.0, 4),
                       (3, 3.18, 10.0, 30.0, 12.0, 45.7, 45.0, 4), (0, 1.1, -6.0, 40.0, 0.0, 0.0, 0.0, 0),
                       (0, 1.1, 6.0, 40.0, 40.0, 0.0, 0.0, 1)])
    d.add("BLANK CARD ENDING LINE CONSTANTS", "BEGIN NEW DATA CASE")
    line_constants(d, [(1, 2.5, 0.0, 15.0, 0.0, 40.0, 0.0, 2), (2, 2.5, 0.0, 20.0, 9.0, 40.0, 0.0, 3),
                       (3, 2.5, 0.0, 25.0, 10.0, 40.0, 30.0, 0), (0, 1.0, 0.0, 32.0, 0.0, 50.0, 12.5, 7)],
                   metres=False)
    d.add("BLANK CARD ENDING LINE CONSTANTS", "BEGIN NEW DATA CASE", "BLANK CARD ENDING ALL CASES")
    out.append(d)

    d = Deck("lcc_wide")  # x range above 100 units: marks of 0.001 of it
    d.add("BEGIN NEW DATA CASE")
    line_constants(d, [(1, 3.0, -80.0, 20.0, 10.0, 0.0, 0.0, 1), (2, 3.0, 70.0, 22.0, 11.0, 0.0, 0.0, 1),
                       (0, 1.0, 0.0, 35.0, 20.0, 0.0, 0.0, 1)])
    d.add("BLANK CARD ENDING LINE CONSTANTS", "EOF", "LINE CONSTANTS", "METRIC",
          conductor_card(1, 1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1))
    out.append(d)

    d = Deck("lcc_ground")  # every sub-conductor at height 0; a list with no LINE CONSTANTS card
    d.add("BEGIN NEW DATA CASE", "line constants", "C the request word in small letters is no request")
    line_constants(d, [(1, 2.0, -3.0, 0.0, 0.0, 0.0, 0.0, 1), (2, 2.0, 3.0, 0.0, 0.0, 0.0, 0.0, 1)])
    d.add("BLANK CARD ENDING LINE CONSTANTS")
    # every conductor at one horizontal position: the x range is widened by one either side
    line_constants(d, [(1, 2.0, 0.0, 8.0, 0.0, 0.0, 0.0, 1), (0, 2.0, 0.0, 9.5, 0.0, 0.0, 0.0, 1)],
                   metres=True, card=False)  # the unit mark of the case before
    out.append(d)

    d = Deck("cable_single")  # single-core cables: the layers and their edge cases
    d.add("BEGIN NEW DATA CASE", "C single-core cables", "NODA", "  any card at all", "NODA SETUP END",
          "PUNCH")  # a PUNCH card before the CABLE card does nothing to the case
    single_core(d, -1, [[0.0, 0.02, 0.03, 0.035, 0.04, 0.045, 0.05],
                        [0.01, 0.01, 0.03, 0.0, 0.0, 0.0, 0.0],
                        [0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0]],
                [3, 1, 1], [(1.0, -0.2), (1.0, 0.0), (1.3, 0.3)])
    d.add("BEGIN NEW DATA CASE")
    eight = [[0.0, 0.01, 0.012, 0.014, 0.0, 0.0, 0.02]] * 8
    single_core(d, -1, eight, [2] * 8, [(1.0, 0.03 * k) for k in range(8)])  # two location cards, pairs overlap
    d.add("BEGIN NEW DATA CASE")
    single_core(d, 1, [[0.0, 0.01, 0.012, 0.014, 0.0, 0.0, 0.02]] * 5, [2] * 5,
                [(0.5, 0.1 * k) for k in range(5)], punch=True, cable_card=True)
    d.add("BEGIN NEW DATA CASE", "BLANK CARD ENDING ALL CASES")
    out.append(d)

    d = Deck("cable_nocard")  # a cable case with no CABLE card, then a single cable of no radius
    single_core(d, -1, [[0.0, 0.015, 0.02, 0.022, 0.0, 0.0, 0.03]] * 2, [2, 2], [(0.8, -0.5), (0.8, 0.5)],
                cable_card=False)
    single_core(d, -1, [[0.0] * 7], [1], [(0.0, 0.0)])
    out.append(d)

    d = Deck("cable_pipe")  # pipe-type systems
    d.add("BEGIN NEW DATA CASE", "C pipe below ground, moved sideways")
    pipe_type(d, -1, [0.2, 0.21, 0.23], [(0.1, 90.0), (0.1, 210.0), (0.1, 330.0)],
              [[0.0, 0.02, 0.03, 0.032, 0.04, 0.042, 0.05]] * 3, [3, 3, 3], position=(1.5, 2.0))
    d.add("BEGIN NEW DATA CASE", "C a wall of no thickness, cables touching the wall and each other")
    pipe_type(d, 1, [0.1, 0.1, 0.0], [(0.08, 0.0), (0.05, 180.0)],
              [[0.003, 0.0157, 0.02, 0.0213, 0.0, 0.0, 0.03], [0.0, 0.01, 0.0, 0.0, 0.0, 0.0, 0.0]],
              [2, 1], punch=True)
    d.add("BEGIN NEW DATA CASE")
    pipe_type(d, -1, [0.0, 0.0, 0.0], [(0.0, 0.0)], [[0.0] * 7], [1])  # all radii 0: a zero range
    d.add("BLANK CARD ENDING ALL CASES")
    out.append(d)

    d = Deck("cable_form")  # overhead conductors in cable form
    d.add("BEGIN NEW DATA CASE")
    for b in (3, 4, 5, 7):
        cable_form(d, [(3, 2, b, 1, 0.45, 0.3)],
                   [(20.0, 12.0, -8.0), (20.0, 12.0, 0.0), (20.0, 12.0, 8.0), (28.0, 22.0, -4.0), (28.0, 28.0, 4.0)],
                   extra=1 if b == 5 else 0)
        d.add("BEGIN NEW DATA CASE")
    cable_form(d, [(2, 1, 2, 0, 0.4, 0.0), (1, 1, 2, 0, 0.4, 0.0)],
               [(15.0, 9.0, -3.0), (15.0, 9.0, 3.0), (22.0, 18.0, 0.0), (15.0, 9.0, 9.0), (22.0, 22.0, 6.0)])
    d.add("BLANK CARD ENDING ALL CASES")
    out.append(d)
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    for d in decks():
        d.write(outdir)


if __name__ == "__main__":
    main()
