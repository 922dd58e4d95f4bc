#!/usr/bin/python3
"""A second-order low-pass section sampled by scipy: one line per frequency
with f (Hz), |H|, angle (degrees) and 20*log10|H|.
Arguments: natural frequency (Hz), damping ratio, first and last frequency (Hz), points."""
import sys

import numpy as np
from scipy import signal

f0, zeta, fa, fb, n = float(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5])
w0 = 2 * np.pi * f0
f = np.logspace(np.log10(fa), np.log10(fb), n)
_, h = signal.freqs([w0 * w0], [1.0, 2 * zeta * w0, w0 * w0], worN=2 * np.pi * f)
for fi, hi in zip(f, h):
    print("%.17g %.17g %.17g %.17g" % (fi, abs(hi), np.degrees(np.angle(hi)), 20 * np.log10(abs(hi))))
