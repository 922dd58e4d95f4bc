#!/usr/bin/python3
"""Reference output of a second-order Butterworth filter sampled by scipy.
Arguments: low or high, cut-off in Hz, gain, time step, input file (one
number a line). Prints one output a line: the analog filter of
scipy.signal.butter, times the gain, discretised by the bilinear transform
at the time step and run by lfilter from a zero history."""
import sys

import numpy as np
from scipy import signal

btype, fc, gain, dt = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
x = np.array([float(line) for line in open(sys.argv[5]) if line.strip()])
b, a = signal.butter(2, 2 * np.pi * fc, btype=btype, analog=True)
bz, az = signal.bilinear(gain * np.asarray(b), a, fs=1 / dt)
for y in signal.lfilter(bz, az, x):
    print("%.17g" % y)
