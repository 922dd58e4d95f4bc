#!/usr/bin/python3
"""The coupling code of a transformer winding: sign(phi) * (c + 1) * 1000 + phi,
with c the coupling (0 Y, 1 D, 2 A, 3 Z) and the sign + for phi >= 0; and the
decoding k = round(code / 1000), c = |k| - 1, phi = code - 1000 k.

usage: coupling_codes.py C PHI [C PHI ...]   prints "code c phi" per pair
"""
import sys


def encode(c, phi):
    sign = 1 if phi >= 0 else -1
    return sign * (c + 1) * 1000 + phi


def decode(code):
    k = round(code / 1000)  # halves to even, as the program rounds
    return abs(k) - 1, code - 1000 * k


args = sys.argv[1:]
for i in range(0, len(args), 2):
    code = encode(int(args[i]), float(args[i + 1]))
    c, phi = decode(code)
    print('%g %d %g' % (code, c, phi))
