#!/usr/bin/python3
"""Continuous responses of control blocks fed by the current of a series R-L
branch that has been in its sinusoidal steady state since long before t = 0.

usage: tacs_steady_ref.py DT STEPS AMP PHASE_DEG FREQ R L T

The branch is driven by AMP cos(2 pi FREQ t + PHASE); its current i is the
phasor V/(R + jwL). For t = DT, 2 DT, ... STEPS DT one line each:
t, i, di/dt, the low-pass 1/(1 + sT) of i, and the low-pass of di/dt,
each the steady-state sinusoid Re(H(jw) I e^(jwt))."""
import sys

import numpy as np


def main():
    dt = float(sys.argv[1])
    steps = int(sys.argv[2])
    amp, phase, freq, r, l, tau = (float(x) for x in sys.argv[3:9])
    w = 2 * np.pi * freq
    v = amp * np.exp(1j * np.radians(phase))
    i = v / (r + 1j * w * l)
    deriv = 1j * w
    low = 1 / (1 + 1j * w * tau)
    t = dt * np.arange(1, steps + 1)
    rot = np.exp(1j * w * t)
    for k in range(steps):
        row = [t[k]] + [float(np.real(h * i * rot[k])) for h in (1, deriv, low, deriv * low)]
        print(" ".join(repr(float(x)) for x in row))


if __name__ == "__main__":
    main()
