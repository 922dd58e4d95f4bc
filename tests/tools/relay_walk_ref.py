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
  freq    relay=81: a network at f1 from before t = 0 whose frequency
          turns to f at tf (phase phi of phase a at t = 0), measured by a
          zero-crossing meter of nominal f0 and deviation dev; bands fr1
          f2b f3 f4, times tb (band B) and tx (the others).
  zone    relay=21P|21C: a stiff source e (phase phis) feeding a load zl
          at phase a; at tf a fault branch r + jx (R with L, or with C for
          a negative x) joins it; the impedance meter's full transform
          evaluated at fs; zone times t1 t2 t3; shapes z (8 numbers a zone,
          21P) or c (centre and radius a zone, 21C), comma-separated.
  ef      relay=67N: a source of phase amplitude e (phase phis) behind
          zr + j zx in each phase, every phase loaded with rl; at tf phase
          a to ground through rf joins (the other phases through rg), the
          current measured dir=+1 towards the fault; settings ipick ibase
          vmin amin amax tdir, factors ku ki, method, sampling interval ts.
  diff    relay=87L|87T: a resistive ladder fed by e carrying a through
          current to rload, with a fault rf at its middle from tf (split:
          side 1 on one of two equal paths, turned); phasor meters of the
          fundamental and harmonic h evaluated at fs; side 1 arriving delay
          late, side 2 held back by tdelay; s1 s2 base knee top kmag shift
          ratio.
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


def zero_crossing_meter(wave, dt, tend, f0, dev, f_steady):
    """The zero-crossing meter as its documentation states it, on the
    wave's samples at the run's steps: it times a half period from crossing
    to crossing (either direction), interpolating between samples, shows
    half over that time when it lies within the allowed deviation of f0,
    and starts its timing again at a crossing after a longer pause. A wave
    on before t = 0 at f_steady (None: none) has been measured already: the
    meter shows that frequency from the first step, its last crossing the
    wave's own. The shown frequency per step."""
    hmax = 0.5 / (1 - dev / 100) / f0
    hmin = 0.5 / (1 + dev / 100) / f0
    steps = int(round(tend / dt))
    out = f0
    if f_steady is None:
        last, prev, state = -1.0, 0.0, 0
    else:
        # the last zero of the wave a step or more before t = 0, found on a
        # fine grid and refined by bisection
        t = -dt
        while wave(t) * wave(t - dt / 64) > 0:
            t -= dt / 64
        lo, hi = t - dt / 64, t
        for _ in range(60):
            mid = (lo + hi) / 2
            if wave(mid) * wave(hi) > 0:
                hi = mid
            else:
                lo = mid
        last, prev, state = (lo + hi) / 2, wave(-dt), 2
        half = 0.5 / f_steady
        out = f_steady if hmin <= half <= hmax else f0
    shown = []
    for n in range(steps + 1):
        t = n * dt
        v = wave(t)
        if state == 0:
            state = 1
        elif state == 1:
            if prev * v <= 0:
                last, state = t, 2
        elif prev * v <= 0:
            tc = t if abs(v - prev) <= max(1e-12 * min(abs(v), abs(prev)), 1e-12) else t + dt * v / (prev - v)
            d = t - last
            if hmin <= d <= hmax:
                out = 0.5 / (tc - last)
                last = tc
            elif d > hmax:
                last = tc
        prev = v
        shown.append(out)
    return shown


def answer_freq(k):
    """A network at f1 from before t = 0 whose frequency turns to f2 at tf
    (the wave continuous there), each phase measured by a zero-crossing
    meter of nominal f0. The relay judges the phases a, b, c in turn every
    step: the first band (A f4, B f2b, C f3, D f1) that holds a phase's
    frequency runs that band's timer of the phase and sets its level once
    the timer reaches the band's time (tb for band B, tx for the others);
    a phase above f1 clears every timer of every phase."""
    f1, f2, tf = num(k, "f1"), num(k, "f"), num(k, "tf")
    dt, tend = num(k, "dt"), num(k, "tend")
    f0, dev = num(k, "f0"), num(k, "dev")
    phi = math.radians(num(k, "phi"))
    top1, fb, f3, f4 = num(k, "fr1"), num(k, "f2b"), num(k, "f3"), num(k, "f4")
    tb, tx = num(k, "tb"), num(k, "tx")
    w1, w2 = 2 * math.pi * f1, 2 * math.pi * f2
    phi2 = phi + (w1 - w2) * tf
    shown = []
    for shift in (0.0, -2 * math.pi / 3, 2 * math.pi / 3):
        wave = (lambda shift: lambda t: math.cos(w1 * t + phi + shift) if t < tf else math.cos(w2 * t + phi2 + shift))(shift)
        shown.append(zero_crossing_meter(wave, dt, tend, f0, dev, f1))
    # band: (limit, time, level, timer group)
    bands = ((f4, tx, -2, 1), (fb, tb, -1, 0), (f3, tx, 2, 3), (top1, tx, 1, 2))
    for f in (f1, f2):
        for limit, _, _, _ in bands:
            if abs(f - limit) < 1e-9:
                raise SystemExit("the case's frequency lies on a band's limit")
    timers = [[0.0] * 3 for _ in range(4)]
    levels = [0, 0, 0]
    for n in range(len(shown[0])):
        t = n * dt
        for p in range(3):
            f = shown[p][n]
            for limit, time, level, g in bands:
                if f <= limit:
                    timers[g][p] += dt
                    if timers[g][p] >= time:
                        levels[p] = level
                    break
            else:
                timers = [[0.0] * 3 for _ in range(4)]
        if levels[0] != 0:
            return levels[0], t - tf, t - tf - 2 * dt, t - tf + 2 * dt
    return 0, INF, INF, INF


def phasor(x, te, f, n):
    """The full n-sample transform over the period before te, of samples
    taken at te - jT/n: the phasor X of x = Re(X e^(iwt))."""
    w = 2 * math.pi * f
    T = 1.0 / f
    s = 0j
    for j in range(n):
        t = te - j * T / n
        s += x(t) * cmath.exp(-1j * w * t)
    return 2 * s / n


def first_order(e, z, r_before, r_after, tf, w):
    """The current of a branch z (R with L for X > 0, with C for X < 0, R
    alone) in series with r_before, and with r_after from tf on, fed by the
    phasor e: the steady state before tf (none, the branch dead, when
    r_before is None), and after it the new steady state plus the decaying
    difference of the branch's state (the inductor's current, the
    capacitor's voltage) across tf."""
    r, x = z.real, z.imag

    def at(c, t):
        return (c * cmath.exp(1j * w * t)).real

    i1 = 0j if r_before is None else e / (z + r_before)
    i2 = e / (z + r_after)
    if x > 0:
        tau = (x / w) / (r + r_after)

        def current(t):
            if t < tf:
                return at(i1, t)
            return at(i2, t) + (at(i1, tf) - at(i2, tf)) * math.exp(-(t - tf) / tau)
        return current
    if x < 0:
        c = 1 / (w * -x)
        tau = (r + r_after) * c

        def vc(i):
            return i / (1j * w * c)

        def current(t):
            if t < tf:
                return at(i1, t)
            v = at(vc(i2), t) + (at(vc(i1), tf) - at(vc(i2), tf)) * math.exp(-(t - tf) / tau)
            return ((e * cmath.exp(1j * w * t)).real - v) / (r + r_after)
        return current
    return lambda t: at(i1 if t < tf else i2, t)


def inside_polygon(r, x, v, margin=0.0):
    pts = [(v[2 * i], v[2 * i + 1]) for i in range(4)]
    for i in range(4):
        (ax, ay), (bx, by) = pts[i], pts[(i + 1) % 4]
        side = (bx - ax) * (x - ay) - (by - ay) * (r - ax)
        if side <= margin * math.hypot(bx - ax, by - ay):
            return False
    return True


def zone_run(k, tf, margin):
    """Level and time of the first operation of phase a, the impedance
    meter's full eight-sample transform on the continuous voltage and
    current, evaluated every 1/fs and held between, the zones judged every
    step with the margin (ohm) taken off (a positive one) or added to every
    border."""
    f, fs, dt, tend = num(k, "f"), num(k, "fs"), num(k, "dt"), num(k, "tend")
    w = 2 * math.pi * f
    e = cmath.rect(num(k, "e"), math.radians(num(k, "phis")))
    zf = complex(num(k, "r"), num(k, "x"))
    zl = num(k, "zl")
    fault = first_order(e, zf, None, 0.0, tf, w)

    def v(t):
        return (e * cmath.exp(1j * w * t)).real

    def i(t):
        return v(t) / zl + fault(t)

    times = [num(k, "t1"), num(k, "t2"), num(k, "t3")]
    if k["relay"] == "21P":
        z = [float(q) for q in k["z"].split(",")]
        inside = [lambda r_, x_, m, s=z[8 * q: 8 * q + 8]: inside_polygon(r_, x_, s, m) for q in range(3)]
    else:
        c = [float(q) for q in k["c"].split(",")]
        inside = [lambda r_, x_, m, s=c[3 * q: 3 * q + 3]: math.hypot(r_ - s[0], x_ - s[1]) < s[2] - m
                  for q in range(3)]
    T = 1 / f
    n0 = int(math.floor((tf - 2 * T) / dt))
    steps = int(round(tend / dt))
    te_step = 1 / fs
    flags = [False] * 3
    timers = [0.0] * 3
    level = 0
    shown = None
    next_eval = math.floor(n0 * dt * fs + 1e-9) / fs
    for n in range(n0, steps + 1):
        t = n * dt
        while t >= next_eval - 1e-12:
            V, I = phasor(v, next_eval, f, 8), phasor(i, next_eval, f, 8)
            p = V * I.conjugate()
            shown = (p.real / abs(I) ** 2, p.imag / abs(I) ** 2) if abs(I) ** 2 > 1e-12 else shown
            next_eval += te_step
        r_, x_ = shown
        ins = [inside[q](r_, x_, margin) for q in range(3)]
        if ins[2]:
            flags[2] = True
            timers[2] += dt
        else:
            flags = [False] * 3
            timers = [0.0] * 3
        if flags[2] and ins[1]:
            flags[1] = True
            timers[1] += dt
        else:
            flags[1] = flags[0] = False
            timers[1] = timers[0] = 0.0
        if flags[1] and ins[0]:
            flags[0] = True
            timers[0] += dt
        else:
            flags[0] = False
            timers[0] = 0.0
        if not flags[2]:
            level = 0
        elif timers[2] > times[2]:
            level = 3
        elif timers[1] > times[1]:
            level = 2
        elif timers[0] > times[0]:
            level = 1
        if level:
            return level, t
    return 0, INF


def bounded(run, k, margins):
    """The operation at the case's fault instant and without margin, and
    the window of the times the same level takes with the fault a step later
    (a switch closes at the first step on or after its time) and with the
    margins: the run samples and interpolates where the reference reads the
    continuous wave."""
    tf, dt = num(k, "tf"), num(k, "dt")
    level, t = run(k, tf, 0.0)
    if level == 0:
        for m in margins:
            if run(k, tf, m)[0] != 0:
                raise SystemExit("the case lies too near a border: no operation, and one with margin %g" % m)
        return 0, INF, INF, INF
    seen = [t]
    for at in (tf, tf + dt):
        for m in margins:
            lv, tt = run(k, at, m)
            if lv != level:
                raise SystemExit("the case lies too near a border: level %d, %d with margin %g" % (level, lv, m))
            seen.append(tt)
    return level, t - tf, min(seen) - tf - 2 * dt, max(seen) - tf + 2 * dt


def answer_zone(k):
    m = 0.003 * math.hypot(num(k, "r"), num(k, "x"))
    return bounded(zone_run, k, (-m, m))


def ef_run(k, tf, margin):
    """The directional relay on the zero-sequence voltage and current of a
    phase-a fault to ground through rf at tf, behind a source impedance
    zr + j zx in each phase, every phase loaded with rl before and after;
    the relay's own transform of its samples every ts. The margin scales
    the pick-up, the minimum voltage and the angle window's borders."""
    e0, rf, rl = num(k, "e"), num(k, "rf"), num(k, "rl")
    zs = complex(num(k, "zr"), num(k, "zx"))
    dirn, f, ts, dt, tend = num(k, "dir"), num(k, "f"), num(k, "ts"), num(k, "dt"), num(k, "tend")
    w = 2 * math.pi * f
    par = lambda a, b: a * b / (a + b)
    phases = []
    for p in range(3):
        e = cmath.rect(e0, math.radians(num(k, "phis")) - 2 * math.pi * p / 3)
        after = par(rl, rf if p == 0 else num(k, "rg"))
        cur = first_order(e, zs, rl, after, tf, w)
        phases.append((cur, after))

    def i0(t):
        return dirn * sum(c(t) for c, _ in phases) / 3

    def u0(t):
        return sum(c(t) * (rl if t < tf else after) for c, after in phases) / 3

    ku, ki = num(k, "ku"), num(k, "ki")
    recursive = round(num(k, "method")) != 0
    pick = 10 * num(k, "ipick") * num(k, "ibase") / math.sqrt(3) * (1 + margin)
    vmin = num(k, "vmin") * (1 + margin)
    amin, amax = num(k, "amin") + 100 * margin, num(k, "amax") - 100 * margin
    n_per = int(round(1 / (f * ts)))
    over = direc = 0.0
    steps = int(round(tend / ts))
    for m in range(steps + 1):
        t = m * ts
        if recursive:
            # the sliding sum of the last period's samples (zero before t = 0)
            samples = [t - q * ts for q in range(n_per) if t - q * ts >= -1e-12]
            V = 2 / n_per * sum(u0(s) * cmath.exp(-1j * w * s) for s in samples)
            I = 2 / n_per * sum(i0(s) * cmath.exp(-1j * w * s) for s in samples)
        else:
            V = ku * phasor(lambda s: u0(s) if s >= -1e-12 else 0.0, t, f, 8)
            I = ki * phasor(lambda s: i0(s) if s >= -1e-12 else 0.0, t, f, 8)
        if abs(I) > pick:
            over += ts
            delta = math.degrees(cmath.phase(V) - cmath.phase(I))
            past = math.fmod(delta - amin, 360.0)
            if past < 0:
                past += 360
            if abs(V) > vmin and 0 < past < amax - amin:
                direc += ts
                if direc > num(k, "tdir"):
                    return 1, t
            else:
                direc = 0.0
        else:
            over = 0.0
    return 0, INF


def answer_ef(k):
    return bounded(ef_run, k, (-0.02, 0.02))


def threshold(s1, s2, base, knee, r):
    return s1 * r + base if r < knee else s2 * r + base - (s2 - s1) * knee


def diff_run(k, tf, margin):
    """The phasor differential relay on two phasor meters (the full
    sixteen-sample transform of the fundamental, the harmonic h by the
    recursive transform: the sliding sum of the last period of evaluation
    samples), evaluated every 1/fs and held between, side 1 arriving
    `delay` late and the relay holding side 2 back by its TDELAY. The
    ladder: the source e through r1 (side 1 measured: all of its current,
    or half of it with the split path turned), 1 ohm to the middle, where
    rf to ground joins at tf, then 1 ohm and the load rload (side 2
    measured turned into the line). The margin scales the threshold and
    the harmonic ratio."""
    e, rload, rf = num(k, "e"), num(k, "rload"), num(k, "rf")
    split = round(num(k, "split")) != 0
    f, fs, dt, tend = num(k, "f"), num(k, "fs"), num(k, "dt"), num(k, "tend")
    h, delay, hold = int(round(num(k, "h"))), num(k, "delay"), num(k, "tdelay")
    w = 2 * math.pi * f
    r1 = 2.0
    right = 1 + rload

    def amps(t):
        par = right if t < tf else rf * right / (rf + right)
        isrc = e / (r1 + par)
        iload = isrc * par / right
        return (-isrc / 2 if split else isrc), -iload

    side = [lambda t: amps(t)[0] * math.cos(w * t), lambda t: amps(t)[1] * math.cos(w * t)]
    T = 1 / f
    n_e = int(round(fs / f))
    evals = {}

    def meter(s, te):
        key = (s, round(te * fs))
        if key not in evals:
            fund = phasor(side[s], te, f, 16)
            if h in (2, 5):
                harm = 2 / 16 * sum(side[s](te - j * T / 16) * cmath.exp(-1j * h * w * (te - j * T / 16))
                                    for j in range(16))
            else:
                harm = 2 / n_e * sum(side[s](te - q / fs) * cmath.exp(-1j * h * w * (te - q / fs))
                                     for q in range(n_e))
            evals[key] = (fund, harm)
        return evals[key]

    def shown(s, t):
        if t < -1e-12:
            return None
        te = math.floor(t * fs + 1e-9) / fs
        return meter(s, te)

    s1, s2, base, knee = (num(k, q) for q in ("s1", "s2", "base", "knee"))
    top, ratio = num(k, "top"), num(k, "ratio") * (1 + margin)
    rot = num(k, "kmag") * cmath.exp(-1j * math.radians(num(k, "shift")))
    timer = 0.0
    level = 0
    steps = int(round(tend / dt))
    for n in range(steps + 1):
        t = n * dt
        one = shown(0, t - delay) or (0j, 0j)
        two = shown(1, t - hold) or shown(1, 0.0)
        a, b = rot * one[0], rot * one[1]
        d = abs(two[0] + a)
        dh = abs(two[1] + b)
        r = abs(two[0]) + abs(a)
        if d != 0 and 100 * dh / d >= ratio:
            level = 0
        elif d > threshold(s1, s2, base, knee, r) * (1 + margin):
            timer += dt
            if timer > top:
                level = 1
        else:
            timer = 0.0
            level = 0
        if level:
            return level, t
    return 0, INF


def answer_diff(k):
    return bounded(diff_run, k, (-0.01, 0.01))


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
            try:
                level, t, lo, hi = ANSWERS[kind](keys)
            except SystemExit as e:
                raise SystemExit("%s: %s" % (line.strip(), e))
            print("%d %.17g %.17g %.17g" % (level, t, lo, hi))


main()
