#!/usr/bin/python3
"""The steady state of a balanced induction motor from its per-phase
equivalent circuit: stator R + jwL in series with the magnetising branch
jwLm in parallel with the rotor R/s + jwL, fed by a phase voltage of the
given peak.

Arguments: Rs Ls Lm Rr Lr slip freq Vpeak polePairs
Prints one row: |I| (peak stator current), |Ir| (peak rotor current) and
the air-gap torque in N*m, 1.5*|Ir|^2*(Rr/s)*p/w.
"""
import math
import sys


def main(argv):
    rs, ls, lm, rr, lr, slip, freq, vpk, p = (float(x) for x in argv[1:10])
    w = 2 * math.pi * freq
    zm = complex(0, w * lm)
    zr = complex(rr / slip, w * lr)
    z = complex(rs, w * ls) + zm * zr / (zm + zr)
    i = vpk / z
    ir = i * zm / (zm + zr)
    torque = 1.5 * abs(ir) ** 2 * (rr / slip) * p / w
    print("%.17g %.17g %.17g" % (abs(i), abs(ir), torque))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
