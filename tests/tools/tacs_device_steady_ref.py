#!/usr/bin/python3
"""What the control devices that remember their input read from the current
of a series R-L branch that has been in its sinusoidal steady state since
long before t = 0.

usage: tacs_device_steady_ref.py DT STEPS AMP PHASE_DEG FREQ R L DELAY

The branch is driven by AMP cos(2 pi FREQ t + PHASE); its current i is the
phasor V/(R + jwL). For t = DT, 2 DT, ... STEPS DT one line each:
t, di/dt, i(t - DELAY), and the RMS value of i over one period (|I|/sqrt 2),
each from the continuous sinusoid."""
import sys

import numpy as np


def main():
    dt = float(sys.argv[1])
    steps = int(sys.argv[2])
    amp, phase, freq, r, l, delay = (float(x) for x in sys.argv[3:9])
    w = 2 * np.pi * freq
    i = amp * np.exp(1j * np.radians(phase)) / (r + 1j * w * l)
    rms = abs(i) / np.sqrt(2)
    for k in range(1, steps + 1):
        t = k * dt
        row = [t, np.real(1j * w * i * np.exp(1j * w * t)), np.real(i * np.exp(1j * w * (t - delay))), rms]
        print(" ".join(repr(float(x)) for x in row))


if __name__ == "__main__":
    main()
