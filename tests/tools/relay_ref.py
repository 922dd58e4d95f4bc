#!/usr/bin/env python3
"""Operating times of the protective relays from their published curves and
the relays' own rules as their documentation states them.

    relay_ref.py FILE

FILE holds one question a line; the answer is one line each, "TIME LEVEL":
the time from the moment the operating quantity takes its level to the
relay's operation, and the trip level it then shows (inf when it never
operates).

    51 TOP                          definite-time overcurrent
    51I TMS A B P M                 inverse time, t = TMS (A / (M^P - 1) + B)
    27 CURVE TMS TD RATIO           undervoltage at RATIO = V / pick-up
    59 CURVE TMS TD RATIO           overvoltage at RATIO = V / pick-up
    81 FD FB FC FA TB TOTHER F      frequency bands
    21P T1 T2 T3 R X Z1x8 Z2x8 Z3x8 quadrilateral zones, vertices in turn
    21C T1 T2 T3 R X C1x3 C2x3 C3x3 circles (centre R, X, radius)
    87 S1 S2 BASE KNEE TOP D R      two-slope differential characteristic
    87TT TOP                        the operating time once the timer runs
    67N TDIR                        the directional time once the phasors hold

The voltage curves: curve 1 is the inverse-time curve t = TMS / u, curve 2
the very inverse one t = TMS 480 / (32 u - 0.5)^2 + 0.055, with u the
relative distance of the voltage from the pick-up (1 - V/Vp under, V/Vp - 1
over); any other curve is the definite time TD.
"""
import math
import sys

INF = float("inf")


def voltage(curve, tms, td, u):
    if curve == 1:
        return tms / u
    if curve == 2:
        return tms * 480.0 / (32.0 * u - 0.5) ** 2 + 0.055
    return td


def inside_polygon(r, x, v):
    """Strictly inside a convex polygon given counter-clockwise: the point
    lies to the left of every edge (angles summed would do as well)."""
    pts = [(v[2 * k], v[2 * k + 1]) for k in range(len(v) // 2)]
    for k in range(len(pts)):
        (ax, ay), (bx, by) = pts[k], pts[(k + 1) % len(pts)]
        cross = (bx - ax) * (x - ay) - (by - ay) * (r - ax)
        if cross <= 0:
            return False
    return True


def inside_circle(r, x, c):
    return math.hypot(r - c[0], x - c[1]) < c[2]


def zones(times, r, x, inside, shapes):
    # The innermost zone holding the point (every outer one holds it too)
    # decides: its time, its level.
    for zone in (1, 2, 3):
        if all(inside(r, x, shapes[z - 1]) for z in range(zone, 4)):
            return times[zone - 1], zone
    return INF, 0


def answer(words):
    kind, a = words[0], [float(w) for w in words[1:]]
    if kind == "51":
        return a[0], 1
    if kind == "51I":
        tms, ca, cb, p, m = a
        return tms * (ca / (m ** p - 1.0) + cb), 1
    if kind in ("27", "59"):
        curve, tms, td, ratio = int(a[0]), a[1], a[2], a[3]
        u = 1.0 - ratio if kind == "27" else ratio - 1.0
        if u <= 0:
            return INF, 0
        return voltage(curve, tms, td, u), 1
    if kind == "81":
        fd, fb, fc, fa, tb, tother, f = a
        # The lowest band the frequency reaches decides.
        for limit, time, level in ((fa, tother, -2), (fb, tb, -1), (fc, tother, 2), (fd, tother, 1)):
            if f <= limit:
                return time, level
        return INF, 0
    if kind == "21P":
        times, r, x, v = a[0:3], a[3], a[4], a[5:]
        return zones(times, r, x, inside_polygon, [v[0:8], v[8:16], v[16:24]])
    if kind == "21C":
        times, r, x, c = a[0:3], a[3], a[4], a[5:]
        return zones(times, r, x, inside_circle, [c[0:3], c[3:6], c[6:9]])
    if kind == "87":
        s1, s2, base, knee, top, d, r = a
        threshold = s1 * r + base if r < knee else s2 * r + base - (s2 - s1) * knee
        return (top, 1) if d > threshold else (INF, 0)
    if kind in ("87TT", "67N"):
        return a[0], 1
    raise SystemExit("unknown relay " + kind)


def main():
    with open(sys.argv[1]) as f:
        for line in f:
            words = line.split()
            if words:
                t, level = answer(words)
                print("%.17g %d" % (t, level))


main()
