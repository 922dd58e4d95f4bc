#!/usr/bin/env python3
"""What a protective relay drawn in a small circuit does after a fault, from
the circuit's continuous solution and the relays' rules as their
documentation states them (the published curves, zones and slopes), without
the solver's discrete scheme.

    relay_walk_ref.py FILE

FILE holds one case a line, "KIND key=value ..."; the answer is one line
each, "LEVEL TIME LO HI": the trip level of phase a when it first shows
one (0 when it never does before the end of the case), the time of that
moment counted from the fault, and the window [LO, HI] of times the run may
show for it (its measuring members sample, and a relay counts its timers in
steps).

Kinds and their keys (amplitudes are peak values, angles degrees):

  rms     relay=51|51I|27|59: a sine of frequency f and phase phi whose
          amplitude steps from a0 to a1 at tf, measured by an RMS meter over
          one period (sampling interval ts), run with step dt up to tend.
          51/51I: pick TOP | TD A B P. 27/59: vnom pick1 pick2 t1 t2 c1 c2
          m1 m2 (kV, percent, s, curve numbers, multipliers).
  freq    relay=81: a sine of frequency f2 from t = 0 measured by a
          zero-crossing meter of nominal f0; bands f1 f2b f3 f4, times
          tb (band B) and tx (the others).
  zone    relay=21P|21C: the impedance R + jX at phase a from t = 0;
          zone times t1 t2 t3; shapes z (8 numbers a zone, 21P) or c (centre
          and radius a zone, 21C), comma-separated.
  ef      relay=67N: a source of phase amplitude e grounded at its neutral
          through zr + j zx, a fault of phase a through rf from t = 0, the
          current measured dir=+1 towards the fault; settings ipick ibase
          vmin amin amax tdir, factors ku ki, sampling interval ts.
  diff    relay=87L|87T: measured phasors of side 1 (i1r i1i) and side 2
          (i2r i2i) from t = 0; s1 s2 base knee top kmag shift.
  difftt  relay=87TT: a fault current of amplitude a from tf (rising from 0),
          a through current of amplitude ith before and after it;
          s1 s2 base knee top ib1 ib2 didt freq.
"""
import cmath
import math
import sys

INF = float("inf")


def parse(words):
    kind = words[0]
    keys = {}
    for w in words[1:]:
        k, v = w.split("=", 1)
        keys[k] = v
    return kind, keys


def num(keys, k):
    return float(keys[k])


def rms_series(f, a0, a1, phi, tf, t, bias=0.0):
    """The RMS over the period before t of a(t) cos(wt + phi), a stepping
    from a0 to a1 at tf: the integral of cos^2 taken in closed form. `bias`
    shifts the mean square: a meter that sums samples holds the integral to
    within one sample's worth."""
    w = 2 * math.pi * f
    T = 1.0 / f

    def prim(x):
        return x / 2 + math.sin(2 * (w * x + phi)) / (4 * w)

    def part(lo, hi, a):
        return a * a * (prim(hi) - prim(lo)) if hi > lo else 0.0

    lo = t - T
    s = part(lo, min(t, tf), a0) + part(max(lo, tf), t, a1)
    return math.sqrt(max(s / T + bias, 0.0))


def grid(t0, t1, h):
    n = int(math.ceil((t1 - t0) / h))
    return [t0 + k * h for k in range(n + 1)]


def stage_time(times, value, picked, top, strict, steady):
    """When a timer that runs from the moment its quantity picks up (and
    restarts when it drops off) passes its time: walked over the measuring
    member's settling, then in closed form on the settled value."""
    start = None
    for t in times:
        if picked(value[t]):
            if start is None:
                start = t
            run, limit = t - start, top(value[t])
            if run > limit or (not strict and run >= limit):
                return t
        else:
            start = None
    if start is None or not picked(steady):
        return INF
    return max(times[-1], start + top(steady))


def answer_rms(k):
    relay = k["relay"]
    f, a0, a1 = num(k, "f"), num(k, "a0"), num(k, "a1")
    phi = math.radians(num(k, "phi"))
    tf, ts, dt = num(k, "tf"), num(k, "ts"), num(k, "dt")
    # One period after the fault the meter shows the new amplitude for good.
    times = grid(tf, tf + 1.5 / f, min(dt / 4, 1e-5))
    steady = a1 / math.sqrt(2)
    # The meter sums samples ts apart: its mean square may stand one
    # sample's worth of the largest square off the integral's while the
    # window holds the step.
    sample = max(a0, a1) ** 2 * ts * f

    def operations(bias):
        value = {t: rms_series(f, a0, a1, phi, tf, t, bias) for t in times}
        ops = []
        if relay in ("51", "51I"):
            pick = num(k, "pick")
            if relay == "51":
                top = lambda v: num(k, "top")
            else:
                td, A, B, P = num(k, "td"), num(k, "a"), num(k, "b"), num(k, "p")
                top = lambda v: td * (A / ((v / pick) ** P - 1) + B) if v > pick else INF
            ops.append((stage_time(times, value, lambda v: v > pick, top, True, steady), 1))
            return ops
        vph = num(k, "vnom") * 1000 / math.sqrt(3)
        for s_, lvl in (("1", 1), ("2", 2)):
            pick = num(k, "pick" + s_) * vph / 100
            curve, mult, td = int(round(num(k, "c" + s_))), num(k, "m" + s_), num(k, "t" + s_)

            def top(v, pick=pick, curve=curve, mult=mult, td=td):
                u = 1 - v / pick if relay == "27" else v / pick - 1
                if curve == 1:
                    return mult / u if u > 0 else INF
                if curve == 2:
                    return mult * 480 / (32 * u - 0.5) ** 2 + 0.055
                return td

            if relay == "27":
                picked = lambda v, pick=pick: v <= pick
            else:
                picked = lambda v, pick=pick: v > pick
            ops.append((stage_time(times, value, picked, top, False, steady), lvl))
        return ops

    def first(ops):
        t = min(o[0] for o in ops)
        return t, sum(lvl for o, lvl in ops if o <= t + 1e-12)

    t, level = first(operations(0.0))
    if t == INF or t > num(k, "tend"):
        return 0, INF, INF, INF
    early, late = first(operations(sample))[0], first(operations(-sample))[0]
    if relay == "27":
        early, late = late, early
    slack = ts + 3 * dt
    return level, t - tf, min(t, early) - tf - slack, max(t, late) - tf + slack


def answer_freq(k):
    """The zero-crossing meter per phase as its documentation states it,
    on the source's samples at the run's steps (0 at t = 0, where the
    source starts): it times a half period from crossing to crossing,
    interpolating between samples, shows half over the time when it lies
    within the allowed deviation, and starts its timing again at a crossing
    after a longer pause. The relay clears every timer while any phase
    shows a frequency above every band."""
    f2, dt, tend = num(k, "f"), num(k, "dt"), num(k, "tend")
    f0, dev = num(k, "f0"), num(k, "dev")
    phi = math.radians(num(k, "phi"))
    hmax = 0.5 / (1 - dev / 100) / f0
    hmin = 0.5 / (1 + dev / 100) / f0
    f1, fb, f3, f4 = num(k, "f1"), num(k, "f2b"), num(k, "f3"), num(k, "f4")
    tb, tx = num(k, "tb"), num(k, "tx")
    bands = ((f4, tx, -2), (fb, tb, -1), (f3, tx, 2), (f1, tx, 1))
    w = 2 * math.pi * f2
    shown_at, shown = [], []
    for shift in (0.0, -2 * math.pi / 3, 2 * math.pi / 3):
        last, prev, out, at = -2.0, 0.0, f0, None
        steps = int(round(tend / dt))
        for n in range(steps + 1):
            t = n * dt
            v = 0.0 if n == 0 else math.cos(w * t + phi + shift)
            if last == -2.0:
                last = -1.0
            elif last == -1.0:
                if prev * v <= 0:
                    last = t
            elif prev * v <= 0:
                tc = t if abs(v - prev) <= max(1e-12 * min(abs(v), abs(prev)), 1e-12) else t + dt * v / (prev - v)
                d = t - last
                if hmin <= d <= hmax:
                    out = 0.5 / (tc - last)
                    last = tc
                    if at is None:
                        at = t
                elif d > hmax:
                    last = tc
            prev = v
        shown_at.append(at)
        shown.append(out)
    if any(a is None for a in shown_at):
        return 0, INF, INF, INF
    start = max(shown_at)
    for limit, time, level in bands:
        if shown[0] <= limit:
            if not f2 <= limit:
                raise SystemExit("the case's frequency lies too near a band's limit")
            t = start + time - dt
            return level, t, t - 2 * dt, t + 2 * dt
    return 0, INF, INF, INF


def inside_polygon(r, x, v):
    pts = [(v[2 * i], v[2 * i + 1]) for i in range(4)]
    for i in range(4):
        (ax, ay), (bx, by) = pts[i], pts[(i + 1) % 4]
        if (bx - ax) * (x - ay) - (by - ay) * (r - ax) <= 0:
            return False
    return True


def answer_zone(k):
    r, x, dt = num(k, "r"), num(k, "x"), num(k, "dt")
    times = [num(k, "t1"), num(k, "t2"), num(k, "t3")]
    if k["relay"] == "21P":
        z = [float(v) for v in k["z"].split(",")]
        ins = [inside_polygon(r, x, z[8 * i: 8 * i + 8]) for i in range(3)]
    else:
        c = [float(v) for v in k["c"].split(",")]
        ins = [math.hypot(r - c[3 * i], x - c[3 * i + 1]) < c[3 * i + 2] for i in range(3)]
    # The innermost zone that holds the point, every outer zone holding it.
    for zone in (1, 2, 3):
        if all(ins[z - 1] for z in range(zone, 4)):
            t = times[zone - 1]
            # The timers count from the first step after t = 0.
            return zone, t + dt, t, t + 3 * dt
    return 0, INF, INF, INF


def answer_ef(k):
    e, zn, rf = num(k, "e"), complex(num(k, "zr"), num(k, "zx")), num(k, "rf")
    dirn = num(k, "dir")
    i_f = e / (rf + zn)
    v0 = -zn * i_f
    i0 = dirn * i_f / 3
    iv0, ii0 = abs(v0) * num(k, "ku"), abs(i0) * num(k, "ki")
    delta = math.degrees(cmath.phase(v0) - cmath.phase(i0))
    amin, amax = num(k, "amin"), num(k, "amax")
    past = math.fmod(delta - amin, 360.0)
    if past < 0:
        past += 360
    pick = 10 * num(k, "ipick") * num(k, "ibase") / math.sqrt(3)
    if ii0 > pick and iv0 > num(k, "vmin") and 0 < past < amax - amin:
        t = num(k, "tdir")
        # The phasors come right once a period of samples is in.
        return 1, t, t, t + 1 / num(k, "f") + 3 * num(k, "ts")
    return 0, INF, INF, INF


def threshold(s1, s2, base, knee, r):
    return s1 * r + base if r < knee else s2 * r + base - (s2 - s1) * knee


def answer_diff(k):
    i1, i2 = complex(num(k, "i1r"), num(k, "i1i")), complex(num(k, "i2r"), num(k, "i2i"))
    a = num(k, "kmag") * i1 * cmath.exp(-1j * math.radians(num(k, "shift")))
    d = abs(i2 + a)
    r = abs(i2) + abs(a)
    dt, top = num(k, "dt"), num(k, "top")
    if d > threshold(num(k, "s1"), num(k, "s2"), num(k, "base"), num(k, "knee"), r):
        return 1, top + dt, top, top + 3 * dt
    return 0, INF, INF, INF


def answer_difftt(k):
    """The transformer differential on instantaneous currents, taken on a
    fine grid of the continuous currents: the differential's rate of change
    below didt for a quarter of the last period blocks (inrush); otherwise
    the timer runs while the differential stood beyond the slopes within
    the last period, and the relay operates past its time."""
    f, a, ith = num(k, "freq"), num(k, "a"), num(k, "ith")
    ib1, ib2 = num(k, "ib1"), num(k, "ib2")
    tf, dt, tend = num(k, "tf"), num(k, "dt"), num(k, "tend")
    s1, s2, base, knee, top, didt = (num(k, n) for n in ("s1", "s2", "base", "knee", "top", "didt"))
    w = 2 * math.pi * f
    T = 1 / f
    h = dt / 8
    n = int(round((tend - (tf - T)) / h))
    ts = [tf - T + j * h for j in range(n + 1)]

    # Both from one source whose angle starts the fault's current at 0.
    def currents(t):
        through = ith * math.sin(w * (t - tf))
        fault = a * math.sin(w * (t - tf)) if t >= tf else 0.0
        return through + fault, -through

    d, r, rate = [], [], []
    for t in ts:
        i1, i2 = currents(t)
        d.append(i1 / ib1 + i2 / ib2)
        r.append(abs(i1) / ib1 + abs(i2) / ib2)
        fault = a * w * math.cos(w * (t - tf)) if t >= tf else 0.0
        rate.append(abs(fault / ib1))
    # The last period's samples, both ends held: K + 1 samples of dt
    # each, a period and a step.
    per = int(round((T + dt) / h))
    flat_run = 0
    flats = []
    for j in range(len(ts)):
        flat_run += 1 if rate[j] < didt else 0
        if j - per - 1 >= 0:
            flat_run -= 1 if rate[j - per - 1] < didt else 0
        flats.append(flat_run * h)
    timer = 0.0
    last = -INF
    for j, t in enumerate(ts):
        if t < tf:
            continue
        if f * flats[j] >= 0.25:
            continue
        if abs(d[j]) > threshold(s1, s2, base, knee, r[j]):
            last = t
        if t - last < T:
            timer += h
            if timer > top:
                return 1, t - tf, t - tf - 3 * dt, t - tf + 3 * dt
        else:
            timer = 0.0
    return 0, INF, INF, INF


ANSWERS = {"rms": answer_rms, "freq": answer_freq, "zone": answer_zone, "ef": answer_ef, "diff": answer_diff,
           "difftt": answer_difftt}


def main():
    with open(sys.argv[1]) as fh:
        for line in fh:
            words = line.split()
            if not words:
                continue
            kind, keys = parse(words)
            level, t, lo, hi = ANSWERS[kind](keys)
            print("%d %.17g %.17g %.17g" % (level, t, lo, hi))


main()
