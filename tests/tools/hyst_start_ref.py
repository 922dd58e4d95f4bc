#!/usr/bin/python3
"""A sine source behind R and L feeding an inductor whose magnetising curve
is single-valued (its loop of negligible width), started at the flux psi0
with the source switched on at t = 0: the flux integrated by solve_ivp.

The curve: the points (i_k, psi_k) given, through the origin, mirrored
through it, its last segment extended. With i = f(psi) the circuit gives
  v(t) = R f(psi) + (1 + L f'(psi)) dpsi/dt,   v(t) = V sin(2 pi f t + phi)
(the branch's own voltage is dpsi/dt).

Arguments (key=value): V f phi (degrees) R L psi0 T dt points (comma
separated i1,psi1,i2,psi2,...).
Prints one row per multiple of dt from 0 to T: t, i, psi.
"""
import math
import sys

import numpy as np
from scipy.integrate import solve_ivp


def main(argv):
    m = {}
    for arg in argv[1:]:
        k, _, v = arg.partition("=")
        m[k] = v
    pts = [float(x) for x in m["points"].split(",")]
    cur = [0.0] + pts[0::2]
    flx = [0.0] + pts[1::2]
    amp, freq, phi = float(m["V"]), float(m["f"]), math.radians(float(m["phi"]))
    r, l = float(m["R"]), float(m["L"])
    psi0, tend, dt = float(m["psi0"]), float(m["T"]), float(m["dt"])

    def segment(p):
        a = abs(p)
        for k in range(1, len(flx)):
            if a <= flx[k] or k == len(flx) - 1:
                return k
        return len(flx) - 1

    def f(p):
        k = segment(p)
        s = (cur[k] - cur[k - 1]) / (flx[k] - flx[k - 1])
        return math.copysign(cur[k - 1] + s * (abs(p) - flx[k - 1]), p)

    def slope(p):
        k = segment(p)
        return (cur[k] - cur[k - 1]) / (flx[k] - flx[k - 1])

    def rhs(t, y):
        p = y[0]
        return [(amp * math.sin(2 * math.pi * freq * t + phi) - r * f(p)) / (1 + l * slope(p))]

    n = int(round(tend / dt))
    grid = np.arange(n + 1) * dt
    sol = solve_ivp(rhs, (0, tend), [psi0], t_eval=grid, rtol=1e-11, atol=1e-11, max_step=dt / 2)
    for t, p in zip(sol.t, sol.y[0]):
        print("%.12g %.12g %.12g" % (t, f(p), p))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
