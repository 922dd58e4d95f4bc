#!/usr/bin/python3
"""The value of a source as the engine reads its written cards, at every
step of a run: the reference of the source walks. It reads the deck by its
columns alone (card_read.py and its tables for the source section, the
columns of the control section's source cards here) and knows nothing of the
program that wrote it.

    source_card_ref.py CASES

CASES holds one case a line: "DECK NODE DT STEPS [control]". NODE is the
node the source drives (network) or the control signal the source writes
(control). The answer is one line a case: the value at t = n DT for n = 0 ..
STEPS, or "none: WHY" when the card gives the source no value (a division
by an empty field, a form the reading does not know).

What the cards mean (times in s, angles in degrees unless the card says
seconds; a stop time of 0 is no stop):
  network  a source is on from its start time (columns 61-70) to before its
           stop time (71-80) and 0 outside.
    10     the expression in the engine's time TIMEX, the time since t = 0:
           the sawtooth A (TIMEX/T - TRUNC(TIMEX/T)) and the pulse train
           A NOT(TIMEX/T - TRUNC(TIMEX/T) - W), NOT(x) = 1 for x <= 0.
    11     the value A.
    12     from the start time s on: A s/T0 up to T0, then A.
    13     from the start time: A s/T0 up to T0, then the straight line
           through (T0, A) and (T1, A1) on.
    14     A cos(w t + phase) in the time since t = 0; the phase in seconds
           (A1 > 0) is w times it.
    15     from the start time: A (e^(alpha s) - e^(beta s)); with n >= 1 in
           columns 41-50 Heidler's wave of front T_f and tail tau normalised
           to A at s = T_f; with -7777 Standler's A (s/tau)^n e^(-s/tau); with
           -8888 the CIGRE wave of T_f, T_h and S_m (cigre_ref.py); the
           in-line forms the published wave fitted to their T_f and T_h
           (library_ref.fitted_surge).
    60     the control signal of the node's name, on its window; the network
           takes it as the control system left it at the step before.
  control  a source card of the control section (name in columns 3-8), on
           from its start time (61-70) to before its stop time (71-80); the
           control system starts at rest at t = 0 and its sources switch on
           in its first pass, one step on:
    11     A from the start on (a negative start: from t = 0 on).
    14     A cos(2 pi f t + phase) in the time since t = 0.
    23     a pulse of width W every period P from the start time: A while
           (t - start) mod P <= W.
    24     a sawtooth of period P from the start time: A ((t - start) mod
           P)/P.
    98     NAME = N2 + N3: the sum of the two.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import card_read  # noqa: E402


class NoValue(Exception):
    pass


def real(text):
    t = text.strip().upper().replace("D", "E")
    if not t:
        return 0.0
    if t.endswith("."):
        t += "0"
    return float(t)


def windowed(shape, start, stop):
    stop = math.inf if stop == 0 else stop

    def at(t):
        return shape(t) if start <= t < stop else 0.0
    return at


def frac(x):
    return x - math.trunc(x)


def heidler(amp, t1, t2, n):
    if not (t1 > 0 and t2 > 0):
        raise NoValue("a Heidler wave of front %g s and tail %g s" % (t1, t2))
    k = 1 / (n * t2 / t1 - 1)

    def shape(s):
        h = (s / t1) ** n
        return amp * (1 + k) * math.exp(t1 / t2) * h / (k + h) * math.exp(-s / t2)
    return shape


def surge_shape(fields):
    amp, a, b, c, d = (fields[k] for k in ("amplitude", "f21", "f31", "f41", "f51"))
    if c == -7777:
        if not a > 0:
            raise NoValue("a Standler wave of tau %g s" % a)
        return lambda s: amp * (s / a) ** b * math.exp(-s / a)
    if c == -8888:
        import cigre_ref
        return cigre_ref.wave(amp, a, b, d)
    if c >= 1:
        return heidler(amp, a, b, c)
    return lambda s: amp * (math.exp(a * s) - math.exp(b * s))


def network_value(cards, node):
    """The source waves of the cards that drive node, summed."""
    waves = []
    for i, card in enumerate(cards):
        form = card.get("form")
        f = card.get("fields", {})
        if card.get("group") != "sources" or f.get("node") != node:
            continue
        start, stop = f.get("start", 0.0), f.get("stop", 0.0)
        if form == "saw":
            amp, period = f["amplitude"], f["period"]
            if period == 0:
                raise NoValue("the sawtooth's expression divides by an empty period field")
            waves.append(windowed(lambda t, a=amp, p=period: a * frac(t / p), start, stop))
        elif form == "pulse":
            end = cards[i + 1]
            if end.get("form") != "pulse_end":
                raise NoValue("the pulse train's continuation card is missing")
            e = end["fields"]
            amp, period, width = f["amplitude"], f["period"], e["width"]
            if period == 0:
                raise NoValue("the pulse train's expression divides by an empty period field")
            shape = lambda t, a=amp, p=period, w=width: a if frac(t / p) - w <= 0 else 0.0
            waves.append(windowed(shape, e.get("start", 0.0), e.get("stop", 0.0)))
        elif form == "dc":
            waves.append(windowed(lambda t, a=f["amplitude"]: a, start, stop))
        elif form == "ramp":
            amp, t0 = f["amplitude"], f["T0"]
            if t0 == 0:
                raise NoValue("a ramp of no rise time")
            waves.append(windowed(lambda t, a=amp, r=t0, s0=start: a * min((t - s0) / r, 1.0), start, stop))
        elif form == "slope_ramp":
            a, t0, a1, t1 = f["amplitude"], f["T0"], f["A1"], f["T1"]
            if t0 == 0 or t1 == t0:
                raise NoValue("slopes from T0 = %g s to T1 = %g s" % (t0, t1))

            def shape(t, s0=start, a=a, t0=t0, a1=a1, t1=t1):
                s = t - s0
                return a * s / t0 if s <= t0 else a + (a1 - a) * (s - t0) / (t1 - t0)
            waves.append(windowed(shape, start, stop))
        elif form == "ac":
            amp, hz, phase, seconds = f["amplitude"], f["frequency"], f["phase"], f["A1"]
            w = 2 * math.pi * hz
            rad = phase * w if seconds > 0 else math.radians(phase)
            waves.append(windowed(lambda t, a=amp, w=w, r=rad: a * math.cos(w * t + r), start, stop))
        elif form == "surge":
            shape = surge_shape(f)
            waves.append(windowed(lambda t, sh=shape, s0=start: sh(t - s0), start, stop))
        elif form in ("two_exp_in_line", "heidler_in_line", "standler_in_line"):
            import library_ref
            name = {"two_exp_in_line": "TWOEXPF", "heidler_in_line": "HEIDLERF", "standler_in_line": "STANDLERF"}[form]
            if f["third"] != 0:
                raise NoValue("a front-time definition other than the time to the peak")
            shape = library_ref.fitted_surge(name, f["amplitude"], f["tau1"], f["tau2"], f.get("n", 0))
            waves.append(windowed(lambda t, sh=shape, s0=start: sh(t - s0), start, stop))
        elif form == "tacs":
            waves.append(("control", f["node"], start, stop))
        elif form in ("ground_link", "modulation", "pulse_end", "ideal_link"):
            continue
        else:
            raise NoValue("a card of the form %s" % form)
    if not waves:
        raise NoValue("no source card at node %s" % node)
    return waves


def control_cards(path):
    """The source and statement cards of the control section by name."""
    out = {}
    inside = False
    with open(path, encoding="latin-1") as fh:
        for line in fh:
            line = line.rstrip("\r\n")
            if line in ("TACS HYBRID", "TACS STAND ALONE"):
                inside = True
                continue
            if not inside or line.startswith("C ") or line == "C":
                continue
            if line.startswith("BLANK") or line.startswith("/"):
                inside = False
                continue
            kind = line[0:2]
            name = line[2:8].strip()
            if kind in ("11", "14", "23", "24"):
                cols = line.ljust(80)
                out[name] = (kind, [real(cols[10:20]), real(cols[20:30]), real(cols[30:40])],
                             real(cols[60:70]), real(cols[70:80]))
            elif kind == "98" and line[8:11] == "  =":
                out[name] = ("98", line[11:].replace(" ", ""), 0.0, 0.0)
    return out


def control_value(table, name):
    inner = control_wave(table, name)
    return lambda t: inner(t) if t > 0 else 0.0


def control_wave(table, name):
    if name not in table:
        raise NoValue("no control source %s" % name)
    kind, f, start, stop = table[name]
    if kind == "98":
        parts = f.split("+")
        if len(parts) != 2:
            raise NoValue("a statement %s" % f)
        a, b = control_wave(table, parts[0]), control_wave(table, parts[1])
        return lambda t: a(t) + b(t)
    amp = f[0]
    if kind == "11":
        return windowed(lambda t: amp, start, stop)
    if kind == "14":
        w = 2 * math.pi * f[1]
        rad = math.radians(f[2])
        return windowed(lambda t: amp * math.cos(w * t + rad), start, stop)
    if kind == "23":
        period, width = f[1], f[2]
        if period == 0:
            raise NoValue("a pulse train of no period")
        return windowed(lambda t: amp if math.fmod(t - start, period) <= width else 0.0, start, stop)
    period = f[1]
    if period == 0:
        # A window from the start to the start: never on.
        if stop == start:
            return lambda t: 0.0
        raise NoValue("a sawtooth of no period")
    return windowed(lambda t: amp * math.fmod(t - start, period) / period, start, stop)


def answer(deck, node, dt, steps, control):
    if control:
        wave = control_value(control_cards(deck), node)
    else:
        parts = network_value(card_read.read_deck(deck), node)
        table = None
        waves = []
        for p in parts:
            if isinstance(p, tuple):
                table = table or control_cards(deck)
                inner = control_value(table, p[1])
                waves.append(windowed(lambda t, f=inner: f(t - dt), p[2], p[3]))
            else:
                waves.append(p)
        wave = lambda t: sum(w(t) for w in waves)
    return [wave(n * dt) for n in range(steps + 1)]


def main():
    with open(sys.argv[1]) as fh:
        for line in fh:
            words = line.split()
            if not words:
                continue
            deck, node, dt, steps = words[0], words[1], float(words[2]), int(words[3])
            try:
                values = answer(deck, node, dt, steps, len(words) > 4 and words[4] == "control")
                print(" ".join("%.17g" % v for v in values))
            except NoValue as e:
                print("none: %s" % e)


main()
