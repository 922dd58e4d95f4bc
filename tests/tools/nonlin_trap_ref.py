#!/usr/bin/env python3
"""Trapezoidal reference of one nonlinear element fed through a resistor.

    nonlin_trap_ref.py KIND DT TMAX AMP FREQ RS C [PARAMS...]

A source AMP*sin(2 pi FREQ t) from t = 0 drives node 2 through RS; a
capacitor C and the element lie from node 2 to ground. Every step solves
the nodal equation of node 2 (trapezoidal capacitor) with the element
current found by Newton on its law against the rest of the network, and
prints "t v2".

KIND and PARAMS:
  mov VREF P Q IMIN          i = p (|v|/Vref)^q above the voltage where it
                             carries IMIN, linear through zero below
  gap92 RSER VFLASH X... Y...  flashes once when the previous voltage
                             exceeds VFLASH, then the piecewise-linear
                             characteristic (x current, y voltage) in
                             series with RSER
  ind93 X... Y...            piecewise-linear current of the flux
  tacsres                    i = v / (50 + 30 sin(2 pi 30 t))
"""
import math
import sys

import numpy as np


def pwl(xs, ys, y):
    """Value and slope of the piecewise-linear x(y), extended at both ends."""
    j = int(np.searchsorted(ys[1:-1], y, side="left"))
    g = (xs[j + 1] - xs[j]) / (ys[j + 1] - ys[j])
    return xs[j] + g * (y - ys[j]), g


def main():
    kind = sys.argv[1]
    dt, tmax, amp, freq, rs, c = (float(x) for x in sys.argv[2:8])
    p = [float(x) for x in sys.argv[8:]]
    w = 2 * math.pi * freq
    gc = 2 * c / dt
    steps = int(round(tmax / dt))
    v_prev, ic_prev, psi_prev, x_prev = 0.0, 0.0, 0.0, 0.0
    active = False
    print("%.17g %.17g" % (0.0, 0.0))
    if kind == "mov":
        vref, pp, q, imin = p
        v0 = vref * (imin / pp) ** (1 / q)
    if kind in ("gap92", "ind93"):
        off = 2 if kind == "gap92" else 0
        half = (len(p) - off) // 2
        xs = np.array(p[off:off + half])
        ys = np.array(p[off + half:])
    for n in range(1, steps + 1):
        t = n * dt
        v1 = amp * math.sin(w * t)

        def element(v):
            if kind == "mov":
                if abs(v) <= v0:
                    g = pp * (v0 / vref) ** q / v0
                    return g * v, g
                i = math.copysign(pp * (abs(v) / vref) ** q, v)
                return i, q * i / v
            if kind == "gap92":
                if not active:
                    return 0.0, 0.0
                # the segment holding the branch voltage, the drop on RSER
                # in series counted in: its breakpoints move by RSER x
                j = int(np.searchsorted(ys[1:-1] + p[0] * xs[1:-1], v, side="left"))
                g = (xs[j + 1] - xs[j]) / (ys[j + 1] - ys[j])
                k = 1 / (1 + p[0] * g)
                return (xs[j] - g * ys[j] + g * v) * k, g * k
            if kind == "ind93":
                psi = psi_prev + dt / 2 * (v + x_prev)
                i, g = pwl(xs, ys, psi)
                return i, g * dt / 2
            r = 50 + 30 * math.sin(2 * math.pi * 30 * t)
            return v / r, 1 / r

        if kind == "gap92" and not active and abs(v_prev) > p[1]:
            active = True
        # The network without the element seen as a Thevenin source, and
        # the element's voltage that it meets: Newton from the previous
        # solution until the voltage no longer changes.
        hc = -(ic_prev + gc * v_prev)
        z = 1 / (1 / rs + gc)
        v_open = (v1 / rs - hc) * z
        x = v_prev
        for _ in range(101):
            ie, ge = element(x)
            f = v_open - x - z * ie
            dx = f if abs(ge) <= 1e-12 else f / (ge * z + 1)
            x += dx
            if x == 0 or abs(dx) <= 1e-15 * abs(x):
                break
        ie, _ = element(x)
        v = v_open - z * ie
        ic_prev = gc * (v - v_prev) - ic_prev
        if kind == "ind93":
            psi_prev = psi_prev + dt / 2 * (x + x_prev)
            x_prev = x
        v_prev = v
        print("%.17g %.17g" % (t, v))


if __name__ == "__main__":
    main()
