#!/usr/bin/python3
"""The output of a rational transfer function K N(s)/D(s), discretised by the
bilinear transform, for the samples of a cosine input.

usage: tacs_filter_ref.py DT STEPS AMP FREQ PHASE_DEG "N0 N1 ..." "D0 D1 ..."

The input is AMP cos(2 pi FREQ t + PHASE) at t = DT, 2 DT, ... STEPS DT, the
filter at rest before the first sample. Coefficients are in ascending powers
of s (the gain is part of N). One output value a line."""
import sys

import numpy as np
from scipy import signal


def main():
    dt = float(sys.argv[1])
    steps = int(sys.argv[2])
    amp, freq, phase = (float(x) for x in sys.argv[3:6])
    num = [float(x) for x in sys.argv[6].split()]
    den = [float(x) for x in sys.argv[7].split()]
    b, a = signal.bilinear(num[::-1], den[::-1], fs=1.0 / dt)
    t = dt * np.arange(1, steps + 1)
    x = amp * np.cos(2 * np.pi * freq * t + np.radians(phase))
    y = signal.lfilter(b, a, x)
    for v in y:
        print(repr(float(v)))


if __name__ == "__main__":
    main()
