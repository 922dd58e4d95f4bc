#!/usr/bin/python3
"""Reference outputs of transfer-function blocks sampled by scipy.
Arguments: kind (s or z), time step, numerator and denominator coefficients
(ascending powers, comma-separated), input file (one number a line).
Prints one output a line: lfilter from a zero history, the s-domain block
discretised by the bilinear transform."""
import sys

import numpy as np
from scipy import signal

kind, dt = sys.argv[1], float(sys.argv[2])
num = [float(x) for x in sys.argv[3].split(",")]
den = [float(x) for x in sys.argv[4].split(",")]
x = np.array([float(line) for line in open(sys.argv[5]) if line.strip()])
if kind == "s":
    b, a = signal.bilinear(num[::-1], den[::-1], fs=1 / dt)
else:
    b, a = num, den
for y in signal.lfilter(b, a, x):
    print("%.17g" % y)
