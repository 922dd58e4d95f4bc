#!/usr/bin/env python3
"""An exponential arrester behind a series gap, fed by a sinusoidal source
through a resistor, from the physics of the gap (GAP 0: no gap).

    gap_arrester_ref.py E ANGLE_DEG FREQ R VREF P Q IMIN GAP DT STEPS

The source is e(t) = E cos(w t + ANGLE). The arrester carries
i(v) = sign(v) P (|v|/VREF)^Q above the voltage where that is IMIN, and the
straight line through the origin below. The gap flashes over when the
voltage across it (e, while it is open) reaches GAP * VREF, and conducts
until the arrester's current passes zero: with a resistor in series the
current has the sign of e, so it passes zero where e does.

Prints "t_flash t_clear" for every conducting interval that starts within
the run (t_clear 1e300 when it outlasts the run), then "t v i" for the grid
points t = 0, DT, ... STEPS * DT, v the arrester's voltage and i its
current.
"""
import math
import sys

from scipy.optimize import brentq


def main():
    e_pk, angle, freq, r, vref, p, q, imin, gap, dt, steps = (float(x) for x in sys.argv[1:12])
    steps = int(steps)
    w = 2 * math.pi * freq
    phi = math.radians(angle)
    vmin = vref * (imin / p) ** (1 / q)
    level = gap * vref

    def e(t):
        return e_pk * math.cos(w * t + phi)

    def current(v):
        a = abs(v)
        i = imin * a / vmin if a < vmin else p * (a / vref) ** q
        return math.copysign(i, v)

    def clamped(u):
        if u == 0:
            return 0.0
        return brentq(lambda v: v + r * current(v) - u, min(u, 0.0), max(u, 0.0), xtol=1e-14, rtol=1e-15)

    t_end = steps * dt
    # The instants where |e| crosses the level and where e crosses zero,
    # from a fine search bracketed by the source's own period.
    fine = 2000
    h = 1 / freq / fine
    flashes, zeros = [], []
    t = 0.0
    while t < t_end:
        a, b = t, min(t + h, t_end)
        fa, fb = abs(e(a)) - level, abs(e(b)) - level
        if fa < 0 <= fb:
            flashes.append(brentq(lambda s: abs(e(s)) - level, a, b, xtol=1e-16))
        if e(a) != 0 and e(a) * e(b) <= 0:
            zeros.append(brentq(e, a, b, xtol=1e-16))
        t = b
    intervals = []
    if gap <= 0:
        # No gap: the arrester conducts throughout.
        intervals.append((-math.inf, math.inf))
        flashes = []
    for tf in flashes:
        after = [z for z in zeros if z > tf]
        intervals.append((tf, after[0] if after else math.inf))
    for tf, tc in intervals:
        if tf > -math.inf:
            print("%.17g %.17g" % (tf, min(tc, 1e300)))
    for k in range(steps + 1):
        t = k * dt
        on = any(tf <= t < tc for tf, tc in intervals)
        v = clamped(e(t)) if on else e(t)
        print("%.17g %.17g %.17g" % (t, v, current(v) if on else 0.0))


if __name__ == "__main__":
    main()
