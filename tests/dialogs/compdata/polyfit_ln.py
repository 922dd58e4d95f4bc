#!/usr/bin/python3
"""Least-squares line ln(I) = a + b U through the points with I > 0, by numpy.

usage: polyfit_ln.py I1 U1 I2 U2 ...   prints "a b"
"""
import sys

import numpy

v = [float(x) for x in sys.argv[1:]]
pts = [(v[i], v[i + 1]) for i in range(0, len(v), 2) if v[i] > 0]
b, a = numpy.polyfit([u for _, u in pts], [numpy.log(i) for i, _ in pts], 1)
print('%.17g %.17g' % (a, b))
