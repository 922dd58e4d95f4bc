#!/usr/bin/python3
"""The exact travelling-wave solution of one line mode between a source and
a load, at any travel time; a JSON task in the file named by the argument:

  {"dt": h, "T": t_end, "zc": Zc, "tau": tau, "E": E, "f": f, "rs": Rs,
   "rl": Rl or null (open), "cl": C, "a": a or null}

The source is e(t) = E*sin(2*pi*f*t) from t = 0 (nothing before; f = 0:
the step E from t = 0), behind Rs; the load is Rl in parallel with C to ground.

A lossless line (a null): the wave v + Zc*i that enters at one end leaves
the other end tau later, unchanged:
  source end  v_s - Zc*i_s = b_s(t) = f_r(t - tau),  f_s = v_s + Zc*i_s,
              v_s = e - Rs*i_s
  load end    v_r - Zc*i_r = b_r(t) = f_s(t - tau),  f_r = v_r + Zc*i_r,
              i_r = -(v_r/Rl + C*dv_r/dt)
(i into the line at its end). Solved interval by interval of length tau,
each interval's input known from the ones before it (the method of steps):
with C the load end is an ODE, integrated by solve_ivp at tight tolerances;
each interval's waves are then held as Chebyshev series of high degree
(smooth inside an interval: the kinks of e at t = 0 reach the ends only at
multiples of tau).

A propagation of one pole (a given): the wave arrives through
A(s) = exp(-s*tau) * a/(s + a). Only matched ends (Rs = Rl = Zc, C = 0)
are solved, in closed form: nothing returns, and
  v_r(t) = y(t - tau)/2,  y(t) = E*a/(a^2 + w^2)*(a*sin(w*t) - w*cos(w*t)
                                                   + w*exp(-a*t)),
  v_s = e/2.

Prints one line per multiple of dt from 0 to T: t, v_s, v_r.
"""
import json
import math
import sys

import numpy as np
from numpy.polynomial import chebyshev as cheb
from scipy.integrate import solve_ivp

DEGREE = 40


class Piece:
    """A function on [t0, t1] as a Chebyshev series."""

    def __init__(self, t0, t1, fn):
        self.t0, self.t1 = t0, t1
        x = np.cos(np.pi * (np.arange(DEGREE + 1) + 0.5) / (DEGREE + 1))
        t = t0 + (x + 1) * (t1 - t0) / 2
        self.c = cheb.chebfit(x, np.array([fn(s) for s in t]), DEGREE)

    def __call__(self, t):
        return cheb.chebval(2 * (t - self.t0) / (self.t1 - self.t0) - 1, self.c)


def lossless(task, times):
    zc, tau, rs = task["zc"], task["tau"], task["rs"]
    rl, cl = task.get("rl"), task.get("cl", 0.0)
    w = 2 * math.pi * task["f"]

    def e(t):
        if t < 0:
            return 0.0
        return task["E"] * math.sin(w * t) if w else task["E"]

    ks = 2 * zc / (rs + zc)
    load = 1 + (zc / rl if rl else 0.0)
    vr_pieces, fr_pieces = [], []

    def piece_at(pieces, t):
        # The integrator may look a little past the interval in hand.
        if t < 0 or not pieces:
            return None
        k = min(int(t / tau), len(pieces) - 1)
        return pieces[k]

    def fr(t):
        p = piece_at(fr_pieces, t)
        return 0.0 if p is None else p(t)

    def fs(t):
        return ks * e(t) + (1 - ks) * fr(t - tau) if t >= 0 else 0.0

    def br(t):
        return fs(t - tau)

    t_end = times[-1]
    k = 0
    vr0 = 0.0
    while k * tau <= t_end + tau:
        t0, t1 = k * tau, (k + 1) * tau
        if cl:
            sol = solve_ivp(lambda t, y: [(br(t) - load * y[0]) / (zc * cl)], (t0, t1), [vr0],
                            method="DOP853", rtol=1e-12, atol=1e-12 * max(1.0, abs(task["E"])),
                            dense_output=True)
            vr = Piece(t0, t1, lambda s: float(sol.sol(s)[0]))
            vr0 = float(sol.y[0, -1])
        else:
            vr = Piece(t0, t1, lambda s: br(s) / load)
        vr_pieces.append(vr)
        fr_pieces.append(Piece(t0, t1, lambda s, vr=vr: 2 * vr(s) - br(s)))
        k += 1

    rows = []
    for t in times:
        bs = fr(t - tau)
        i_s = (e(t) - bs) / (rs + zc)
        rows.append((t, bs + zc * i_s, piece_at(vr_pieces, t)(t)))
    return rows


def one_pole(task, times):
    tau, a, big_e = task["tau"], task["a"], task["E"]
    w = 2 * math.pi * task["f"]
    rows = []
    for t in times:
        s = t - tau
        y = 0.0
        if s > 0:
            y = big_e * a / (a * a + w * w) * (a * math.sin(w * s) - w * math.cos(w * s) + w * math.exp(-a * s))
        rows.append((t, big_e * math.sin(w * t) / 2, y / 2))
    return rows


def main(argv):
    with open(argv[1]) as f:
        task = json.load(f)
    steps = int(round(task["T"] / task["dt"]))
    times = [k * task["dt"] for k in range(steps + 1)]
    rows = one_pole(task, times) if task.get("a") else lossless(task, times)
    for t, vs, vr in rows:
        print("%.17g %.17g %.17g" % (t, vs, vr))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
