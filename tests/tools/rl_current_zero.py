#!/usr/bin/env python3
"""First zero of the steady-state current of a series R-L branch fed by a
sinusoidal voltage, at or after a given time.

    rl_current_zero.py AMPLITUDE ANGLE_DEG FREQ R L T_FROM

The voltage is AMPLITUDE*cos(w t + ANGLE); prints the time of the first
zero crossing of the current at or after T_FROM.
"""
import cmath
import math
import sys


def main():
    amp, angle, freq, r, l, t_from = (float(x) for x in sys.argv[1:7])
    w = 2 * math.pi * freq
    current = amp * cmath.exp(1j * math.radians(angle)) / complex(r, w * l)
    phase = cmath.phase(current)
    # cos(w t + phase) = 0 at w t + phase = pi/2 + k pi
    k = math.ceil((w * t_from + phase - math.pi / 2) / math.pi)
    print("%.17g" % ((math.pi / 2 + k * math.pi - phase) / w))


if __name__ == "__main__":
    main()
