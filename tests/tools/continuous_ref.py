#!/usr/bin/python3
"""Continuous-time reference for small circuits of library members.

Where library_ref.py walks a circuit through time with a rule of its own,
this script gives the solution of the circuit's differential equations
themselves, so that a run's difference from it is the run's own
discretisation error and can be watched falling as the step is halved.
Every circuit is written here from the physics of its parts: a source wave
as its defining formula, R-L-C branches and the transformer's star circuit
as ordinary differential equations solved by scipy's solve_ivp at tight
tolerances, a resistor-capacitor low pass as the convolution of the wave
with its impulse response (integrated by quad between the wave's breaks),
a lossless line by its travelling waves in continuous time (the wave
leaving one end arrives at the other a travel time later, whatever the
step), a switch at the instant it is given.

Input, case after case:
    case ID
    kind KIND                   rc | rlc | xfmr | line | switch | nonlin | diode | control | controlback | discharge
    dt DT
    steps N
    member NAME                 the source member of an rc case
    data V1 V2 ..               its data values as typed (1-based items)
    set KEY VALUE               the circuit's other quantities
    end
Output per case: "case ID", "col NAME" per column, then "row T X .." for
every step from t = 0 (the state at t = 0 is the circuit at rest, except
for sources that were on before it).

The circuits (node names as the test draws them):
    rc      source member on N1 (voltage source to ground), R from N1 to
            N2, C (uF) from N2 to ground; columns v: N1, v: N2. Outside
            its start and stop a voltage source is an open circuit.
    rlc     sine e = E sin(2 pi f t) from t = 0 on E1, RS from E1 to N1,
            series R, L (mH), C (uF) from N1 to ground; column v: N1
    xfmr    the same sine behind RS into winding 1 (P1, P2 grounded), a
            load RL on winding 2 (S1, S2 grounded): winding 1's R1 + L1
            to the star point, RMAG from there to P2, the ideal ratio
            U2/U1 onto winding 2's R2 + L2; columns v: N1 (P1), v: N2 (S1)
    line    the sine (or the wave of a source member) behind RS into a
            lossless line of surge impedance ZC
            and travel time TAU, loaded by RL; columns v: N1, v: N2
    switch  a sine on since long before t = 0 (peak E, angle DEG) behind
            RS on N1; a switch from N1 to N2 closing at TC onto series R,
            L (mH) to ground; columns v: N1, v: N2
    nonlin  the sine behind RS on N1; C (uF) and a piecewise-linear
            resistor (current, voltage points, odd) from N1 to ground;
            column v: N1
    diode   the sine behind RS on N1; C (uF) and a diode of the exponential
            law (the member's data: 2 Vt, 7 R_rev, 8 I_sat, 9 V_max,
            10 intervals) from N1 to ground; column v: N1
    control the sine behind RS into C (uF) from N1 to ground, and a control
            integrator K/s of the voltage of N1 (the network quantity as
            control signal); columns v: N1 and the integrator's output
    controlback  the same, the integrator's output driving a voltage source
            behind RB onto CB (uF) at N2; columns v: N1, the output, v: N2
    discharge  a capacitor C (uF) or an inductor L (mH) from N1 to ground
            with R beside it, N1 at U at t = 0 (the state the member
            imposes); column v: N1
"""
import math
import sys

from scipy.integrate import quad, solve_ivp

sys.path.insert(0, __import__("os").path.dirname(__file__))

TIGHT = dict(method="DOP853", rtol=1e-12, atol=1e-12)


def frac(x):
    return x - math.trunc(x)


# ------------------------------------------------------------------ waves

def source_wave(name, d, tmax):
    """The wave of a source member by its items: (value of t, breaks)."""
    stop_of = lambda v: 2 * tmax if v == 0 else v
    if name == "AC1PH":
        f, amp, start, stop = d(3), d(2), d(6), stop_of(d(7))
        rad = d(4) * 2 * math.pi * f if round(d(5)) != 0 else math.radians(d(4))
        shape = lambda t: amp * math.cos(2 * math.pi * f * t + rad)
        return window(shape, start, stop, absolute=True), [start, stop]
    if name == "DC1PH":
        return window(lambda s: d(2), d(3), stop_of(d(4))), [d(3), stop_of(d(4))]
    if name == "RAMP":
        start, stop = d(4), stop_of(d(5))
        return window(lambda s: d(2) * min(s / d(3), 1.0), start, stop), [start, start + d(3), stop]
    if name == "SLOPE_RA":
        # A1 reached at T1 along a straight line from the start, then on
        # along the straight line through A2 at T2
        a1, t1, a2, t2 = d(2), d(3), d(4), d(5)
        start, stop = d(6), stop_of(d(7))
        shape = lambda s: a1 * s / t1 if s <= t1 else a1 + (a2 - a1) * (s - t1) / (t2 - t1)
        return window(shape, start, stop), [start, start + t1, stop]
    # The sawtooth and the pulse train run in the engine's time since t = 0
    # (their expressions' TIMEX); the start switches them on.
    if name == "SAW10":
        start, stop, period = d(4), stop_of(d(5)), d(3)
        breaks = [k * period for k in range(int(min(stop, tmax) / period) + 2)]
        return window(lambda t: d(2) * frac(t / period), start, stop, absolute=True), \
            [start] + [b for b in breaks if start < b < stop] + [stop]
    if name == "PULSE10":
        start, stop, period, on = d(5), stop_of(d(6)), d(3), d(4)
        breaks = []
        for k in range(int(min(stop, tmax) / period) + 2):
            breaks += [k * period, (k + on) * period]
        return window(lambda t: d(2) if frac(t / period) - on <= 0 else 0.0, start, stop, absolute=True), \
            [start] + sorted(b for b in breaks if start < b < stop) + [stop]
    if name == "SURGE":
        return window(lambda s: d(2) * (math.exp(d(3) * s) - math.exp(d(4) * s)), d(5), stop_of(d(6))), \
            [d(5), stop_of(d(6))]
    if name == "HEIDLER":
        i, t1, t2, n = d(2), d(3), d(4), d(5)
        k = 1 / (n * t2 / t1 - 1)
        shape = lambda s: i * (1 + k) * math.exp(t1 / t2) * (s / t1) ** n / (k + (s / t1) ** n) * math.exp(-s / t2)
        return window(shape, d(6), stop_of(d(7))), [d(6), stop_of(d(7))]
    if name == "STANDLER":
        shape = lambda s: d(2) * (s / d(3)) ** d(4) * math.exp(-s / d(3))
        return window(shape, d(5), stop_of(d(6))), [d(5), stop_of(d(6))]
    if name in ("TWOEXPF", "HEIDLERF", "STANDLERF"):
        # fitted from the typed front time and time to half value by the
        # published forms (library_ref's fit, from scipy)
        import library_ref
        heid = name == "HEIDLERF"
        start, stop = (d(7), stop_of(d(8))) if heid else (d(6), stop_of(d(7)))
        shape = library_ref.fitted_surge(name, d(2), d(3), d(4), d(5) if heid else 0)
        return window(shape, start, stop), [start, stop]
    if name == "CIGRE":
        import cigre_ref
        shape = cigre_ref.wave(d(2), d(3), d(4), d(5))
        return window(shape, d(6), stop_of(d(7))), [d(6), stop_of(d(7))]
    raise SystemExit("no wave of %s here" % name)


def window(shape, start, stop, absolute=False):
    """The wave on from its start (inclusive) to its stop (exclusive), 0
    outside; shape of the time since the start (or of the time itself)."""
    def at(t):
        if t < start or t >= stop:
            return 0.0
        return shape(t) if absolute else shape(t - start)
    return at


def sine(peak, hz):
    return lambda t: peak * math.sin(2 * math.pi * hz * t) if t >= 0 else 0.0


# ------------------------------------------------------------------ circuits

def grid(case):
    dt, n = case["dt"], case["steps"]
    return [k * dt for k in range(n + 1)]


def rc(case):
    """v2' = (e - v2)/tau; v2(t_k) from v2(t_(k-1)) and the convolution of e
    with the low pass's impulse response over the interval."""
    s = case["set"]
    data = case["data"]
    d = lambda i: data[i - 1]
    ts = grid(case)
    e, breaks = source_wave(case["member"], d, ts[-1])
    tau = s["R"] * s["C"] * 1e-6
    # a voltage source that is off leaves its node open: the capacitor
    # then holds its charge and N1 follows it
    start, stop = breaks[0], breaks[-1]
    v2 = [0.0]
    for k in range(1, len(ts)):
        lo, hi = max(ts[k - 1], start), min(ts[k], stop)
        if hi <= lo:
            v2.append(v2[-1])
            continue
        inner = sorted(x for x in breaks if lo < x < hi)
        part, _ = quad(lambda u: e(u) * math.exp(-(hi - u) / tau) / tau, lo, hi, points=inner or None, limit=400,
                       epsabs=1e-14, epsrel=1e-12)
        v2.append(v2[-1] * math.exp(-(hi - lo) / tau) + part)
    v1 = [e(t) if start <= t < stop else v for t, v in zip(ts, v2)]
    return ["v: N1", "v: N2"], ts, [v1, v2]


def rlc(case):
    s = case["set"]
    e = sine(s["E"], s["F"])
    r, l, c = s["RS"] + s["R"], s["L"] * 1e-3, s["C"] * 1e-6

    def f(t, y):
        i, vc = y
        return [(e(t) - r * i - vc) / l, i / c]
    ts = grid(case)
    sol = solve_ivp(f, (0, ts[-1]), [0.0, 0.0], t_eval=ts, **TIGHT)
    i = sol.y[0]
    return ["v: N1"], ts, [[e(t) - s["RS"] * x for t, x in zip(ts, i)]]


def xfmr(case):
    s = case["set"]
    e = sine(s["E"], s["F"])
    n = s["U2"] / s["U1"]
    l1, l2 = s["L1"] * 1e-3, s["L2"] * 1e-3

    def f(t, y):
        i1, i2 = y
        vs = s["RMAG"] * (i1 - n * i2)  # the star point: winding 1's current less the ratio's
        return [(e(t) - (s["RS"] + s["R1"]) * i1 - vs) / l1, (n * vs - (s["R2"] + s["RL"]) * i2) / l2]
    ts = grid(case)
    sol = solve_ivp(f, (0, ts[-1]), [0.0, 0.0], t_eval=ts, **TIGHT)
    i1, i2 = sol.y
    return ["v: N1", "v: N2"], ts, [[e(t) - s["RS"] * x for t, x in zip(ts, i1)], list(s["RL"] * i2)]


def line(case):
    """Travelling waves: at either end, v - Zc i (i into the line) equals
    the v + Zc i' that left the other end a travel time before (i' the
    current into the line there)."""
    s = case["set"]
    if "member" in case:
        data = case["data"]
        e, _ = source_wave(case["member"], lambda i: data[i - 1], case["dt"] * case["steps"])
    else:
        e = sine(s["E"], s["F"])
    zc, tau, rs, rl = s["ZC"], s["TAU"], s["RS"], s["RL"]
    memo = {}

    def ends(t):
        """(v1, i1, v2, i2) at time t; at rest before 0."""
        if t < 0:
            return 0.0, 0.0, 0.0, 0.0
        key = round(t / tau * 1e9)
        if key in memo:
            return memo[key]
        pv1, pi1, pv2, pi2 = ends(t - tau)
        h1 = pv2 + zc * pi2  # arriving at end 1
        h2 = pv1 + zc * pi1  # arriving at end 2
        # end 1: (e - v1)/rs = i1 and v1 - zc i1 = h1
        i1 = (e(t) - h1) / (rs + zc)
        v1 = h1 + zc * i1
        # end 2: i2 = -v2/rl and v2 - zc i2 = h2
        v2 = h2 * rl / (rl + zc)
        i2 = -v2 / rl
        memo[key] = (v1, i1, v2, i2)
        return memo[key]
    ts = grid(case)
    sys.setrecursionlimit(100000)
    rows = [ends(t) for t in ts]
    return ["v: N1", "v: N2"], ts, [[r[0] for r in rows], [r[2] for r in rows]]


def switch(case):
    s = case["set"]
    w = 2 * math.pi * s["F"]
    rad = math.radians(s["DEG"])
    e = lambda t: s["E"] * math.cos(w * t + rad)
    l, r, tc = s["L"] * 1e-3, s["RS"] + s["R"], s["TC"]
    ts = grid(case)
    after = [t for t in ts if t > tc]
    i = {}
    if after:
        sol = solve_ivp(lambda t, y: [(e(t) - r * y[0]) / l], (tc, ts[-1]), [0.0], t_eval=after, **TIGHT)
        i = dict(zip(after, sol.y[0]))
    v1 = [e(t) - s["RS"] * i.get(t, 0.0) for t in ts]
    v2 = [v if t > tc else 0.0 for t, v in zip(ts, v1)]
    return ["v: N1", "v: N2"], ts, [v1, v2]


def nonlin(case):
    s = case["set"]
    e = sine(s["E"], s["F"])
    pts = case["points"]
    cur = [0.0] + pts[0::2]
    vol = [0.0] + pts[1::2]

    def current(v):
        a = abs(v)
        k = 1
        while k < len(vol) - 1 and a > vol[k]:
            k += 1
        i = cur[k - 1] + (cur[k] - cur[k - 1]) * (a - vol[k - 1]) / (vol[k] - vol[k - 1])
        return math.copysign(i, v)
    c = s["C"] * 1e-6
    ts = grid(case)
    sol = solve_ivp(lambda t, y: [((e(t) - y[0]) / s["RS"] - current(y[0])) / c], (0, ts[-1]), [0.0], t_eval=ts,
                    max_step=case["dt"] / 4, **TIGHT)
    return ["v: N1"], ts, [list(sol.y[0])]


def diode(case):
    """The diode of the exponential law, as the element defines it: the law
    i = Is (exp(v/Vt) - 1) sampled at m + 1 voltages from 0 to Vmax, the
    reverse resistance below 0 (the point -1/Rr, -1 V), straight lines
    between the points and beyond the ends; across it C, fed by the sine
    behind RS. Solved segment by segment: each crossing of a sampled
    voltage is found as an event of the integration and the next segment
    starts there."""
    s = case["set"]
    d = lambda i: case["data"][i - 1]
    vt = d(2) if abs(d(2)) > 1e-12 else 0.025852
    m = round(d(10))
    vol = [-1.0] + [d(9) * h / d(10) for h in range(m + 1)]
    cur = [-1 / d(7)] + [d(8) * (math.exp(v / vt) - 1) for v in vol[1:]]

    def current(v):
        k = 1
        while k < len(vol) - 1 and v > vol[k]:
            k += 1
        return cur[k - 1] + (cur[k] - cur[k - 1]) * (v - vol[k - 1]) / (vol[k] - vol[k - 1])
    e = sine(s["E"], s["F"])
    c = s["C"] * 1e-6
    ts = grid(case)

    def f(t, y):
        return [((e(t) - y[0]) / s["RS"] - current(y[0])) / c]
    # from rest at 0 V, a level of the characteristic, the sine rising
    out, t0, y0, crossed = [], 0.0, 0.0, (0.0, 1)
    while True:
        events = []
        for b in vol[1:-1]:
            ev = (lambda b: lambda t, y: y[0] - b)(b)
            ev.terminal = True
            # the piece starts on the level it crossed: only a crossing back counts there
            ev.direction = -crossed[1] if crossed and crossed[0] == b else 0
            events.append(ev)
        sol = solve_ivp(f, (t0, ts[-1]), [y0], events=events, dense_output=True, max_step=case["dt"], **TIGHT)
        tend = sol.t[-1]
        while len(out) < len(ts) and ts[len(out)] <= tend:
            out.append(float(sol.sol(ts[len(out)])[0]))
        if sol.status != 1:
            break
        hit = next(k for k, te in enumerate(sol.t_events) if len(te))
        if tend <= t0:
            raise SystemExit("the diode's reference makes no progress at t = %g" % t0)
        level = vol[1 + hit]
        crossed = (level, 1 if f(tend, [level])[0] > 0 else -1)
        t0, y0 = tend, level
    return ["v: N1"], ts, [out]


def control(case):
    """A control integrator K/s of a node voltage: the sine behind RS into
    C (uF) on N1, the control signal y with y' = K v(N1), y(0) = 0, solved
    with the network as one system of differential equations."""
    s = case["set"]
    e = sine(s["E"], s["F"])
    c, k = s["C"] * 1e-6, s["K"]
    ts = grid(case)
    if "RB" not in s:
        sol = solve_ivp(lambda t, y: [(e(t) - y[0]) / (s["RS"] * c), k * y[0]], (0, ts[-1]), [0.0, 0.0],
                        t_eval=ts, max_step=case["dt"], **TIGHT)
        return ["v: N1", case.get("ycol", "Y")], ts, [list(sol.y[0]), list(sol.y[1])]
    # and back into the network: a voltage source of the integrator's value
    # behind RB onto CB (uF) at N2
    tb = s["RB"] * s["CB"] * 1e-6
    sol = solve_ivp(lambda t, y: [(e(t) - y[0]) / (s["RS"] * c), k * y[0], (y[1] - y[2]) / tb], (0, ts[-1]),
                    [0.0, 0.0, 0.0], t_eval=ts, max_step=case["dt"], **TIGHT)
    return ["v: N1", case.get("ycol", "Y"), "v: N2"], ts, [list(sol.y[0]), list(sol.y[1]), list(sol.y[2])]


def discharge(case):
    s = case["set"]
    tau = s["R"] * s["C"] * 1e-6 if "C" in s else s["L"] * 1e-3 / s["R"]
    ts = grid(case)
    return ["v: N1"], ts, [[s["U"] * math.exp(-t / tau) for t in ts]]


KINDS = {"discharge": discharge, "rc": rc, "rlc": rlc, "xfmr": xfmr, "line": line, "switch": switch, "nonlin": nonlin, "diode": diode, "control": control, "controlback": control}


def cases(lines):
    case = None
    for raw in lines:
        words = raw.split()
        if not words:
            continue
        key, rest = words[0], words[1:]
        if key == "case":
            case = {"id": rest[0], "set": {}, "data": [], "points": []}
        elif key == "kind":
            case["kind"] = rest[0]
        elif key == "dt":
            case["dt"] = float(rest[0])
        elif key == "steps":
            case["steps"] = int(rest[0])
        elif key == "member":
            case["member"] = rest[0]
        elif key == "data":
            case["data"] = [float(x) for x in rest]
        elif key == "points":
            case["points"] = [float(x) for x in rest]
        elif key == "set":
            case["set"][rest[0]] = float(rest[1])
        elif key == "ycol":
            case["ycol"] = raw.split(None, 1)[1].strip()
        elif key == "end":
            yield case


def main(path):
    with open(path) as f:
        text = f.read().splitlines()
    out = []
    for case in cases(text):
        names, ts, cols = KINDS[case["kind"]](case)
        out.append("case " + case["id"])
        out += ["col " + n for n in names]
        for k, t in enumerate(ts):
            out.append("row %.17g " % t + " ".join("%.17g" % c[k] for c in cols))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
