#!/usr/bin/python3
"""Reference values for the transformer and arrester deck tests.

usage: xfmr_deck_ref.py polyfit VREF V1 I1 V2 I2 ...
           the least-squares line of ln I over ln(V/VREF): prints "p q" of
           I = p (V/VREF)^q
       xfmr_deck_ref.py crossing P Q R LO HI
           the voltage where P V^Q equals the leakage current V/R, found in
           [LO, HI]
"""
import math
import sys

import numpy as np
from scipy.optimize import brentq


def main(argv):
    if len(argv) >= 2 and argv[1] == "polyfit":
        vref = float(argv[2])
        values = [float(x) for x in argv[3:]]
        v = np.array(values[0::2])
        i = np.array(values[1::2])
        q, lnp = np.polyfit(np.log(v / vref), np.log(i), 1)
        print("%.17g %.17g" % (math.exp(lnp), q))
        return 0
    if len(argv) == 7 and argv[1] == "crossing":
        p, q, r, lo, hi = (float(x) for x in argv[2:])
        root = brentq(lambda v: p * v ** q - v / r, lo, hi, xtol=1e-15, rtol=1e-14, maxiter=500)
        print("%.17g" % root)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
