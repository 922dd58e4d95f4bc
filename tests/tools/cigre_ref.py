#!/usr/bin/env python3
"""The CIGRE lightning current from its peak, front time, time to half value
and maximum steepness, by the published relations of the concave front.

    cigre_ref.py I TF TH SM T1 [T2 ...]

The front i = A t + B t^n holds up to tn = 0.6 TF, where it reaches 0.9 I
with the steepness SM; n = 1 + 2 (SN - 1)(2 + 1/SN) with SN = SM TF / I;
A = (0.9 I n / tn - SM)/(n - 1), B = (SM tn - 0.9 I)/(tn^n (n - 1)). The
tail i = I1 exp(-(t - tn)/t1) - I2 exp(-(t - tn)/t2) follows with
t1 = (TH - tn)/ln 2, t2 = 0.1 I / SM, I1 = t1 t2/(t1 - t2) (SM + 0.9 I/t2)
and I2 = t1 t2/(t1 - t2) (SM + 0.9 I/t1). Prints one line "t i" per time
(seconds, amperes; a negative I gives the wave negated).
"""
import math
import sys


def wave(peak, tf, th, sm):
    """The wave of the four typed values as a function of the time."""
    sign = -1.0 if peak < 0 else 1.0
    i = abs(peak)
    sn = sm * tf / i
    n = 1 + 2 * (sn - 1) * (2 + 1 / sn)
    tn = 0.6 * tf
    a = (0.9 * i * n / tn - sm) / (n - 1)
    # B t^n evaluated as B' (t/tn)^n, B' = B tn^n, to stay clear of underflow.
    b = (sm * tn - 0.9 * i) / (n - 1)
    t1 = (th - tn) / math.log(2)
    t2 = 0.1 * i / sm
    i1 = t1 * t2 / (t1 - t2) * (sm + 0.9 * i / t2)
    i2 = t1 * t2 / (t1 - t2) * (sm + 0.9 * i / t1)

    def at(t):
        if t <= tn:
            return sign * (a * t + b * (t / tn) ** n)
        return sign * (i1 * math.exp(-(t - tn) / t1) - i2 * math.exp(-(t - tn) / t2))
    return at


def main():
    f = wave(*(float(x) for x in sys.argv[1:5]))
    for arg in sys.argv[5:]:
        t = float(arg)
        print("%.17g %.17g" % (t, f(t)))


if __name__ == "__main__":
    main()
