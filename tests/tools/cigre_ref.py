#!/usr/bin/python3
"""The CIGRE lightning current of a typed peak I, front time TF, time to
half value TH and maximum steepness SM.

    cigre_ref.py I TF TH SM T1 [T2 ...]

The wave has the published concave form: the front i = A t + B t^n up to
tn, where it reaches the level L with the steepness SM (n = 1 + 2 (SN - 1)
(2 + 1/SN), SN = SM TF / I; A = (L n / tn - SM)/(n - 1), B = (SM tn - L)/
(tn^n (n - 1))), then the tail i = I1 exp(-(t - tn)/t1) - I2 exp(-(t - tn)/
t2) with t2 = 0.1 I / SM, I1 = t1 t2/(t1 - t2) (SM + L/t2) and I2 = t1 t2/
(t1 - t2) (SM + L/t1), which goes on with the same value and slope. Of
this family, the wave is the one whose quantities read as the impulse
standards read them are the typed ones: the front (t90 - t30)/0.6, the
peak and the time to half value. tn, L and t1 are found by scipy's fsolve
from the published first guesses (tn = 0.6 TF 3 SN^2/(1 + SN^2), L = 0.9 I,
t1 = (TH - tn)/ln 2); the crossings by brentq. Prints one line "t i" per
time (seconds, amperes; a negative I gives the wave negated).
"""
import math
import sys

from scipy.optimize import brentq, fsolve


def family(i, sm, n, tn, level, t1):
    t2 = 0.1 * i / sm
    a = (level * n / tn - sm) / (n - 1)
    b = (sm * tn - level) / (n - 1)  # B tn^n: the front as B' (t/tn)^n
    i1 = t1 * t2 / (t1 - t2) * (sm + level / t2)
    i2 = t1 * t2 / (t1 - t2) * (sm + level / t1)

    def at(t):
        if t <= tn:
            return a * t + b * (t / tn) ** n
        return i1 * math.exp(-(t - tn) / t1) - i2 * math.exp(-(t - tn) / t2)
    return at, t2, i1, i2


def quantities(f, t2, i1, i2, tn, t1):
    """Front (t90 - t30)/0.6, peak and time to half value of a wave."""
    tp = tn + max(math.log((i2 / t2) / (i1 / t1)) / (1 / t2 - 1 / t1), 0.0)
    peak = f(tp)
    t30 = brentq(lambda t: f(t) - 0.3 * peak, 0.0, tp, xtol=1e-18, rtol=1e-15)
    t90 = brentq(lambda t: f(t) - 0.9 * peak, 0.0, tp, xtol=1e-18, rtol=1e-15)
    hi = tp + t1
    while f(hi) > 0.5 * peak:
        hi = tp + 2 * (hi - tp)
    half = brentq(lambda t: f(t) - 0.5 * peak, tp, hi, xtol=1e-18, rtol=1e-15)
    return (t90 - t30) / 0.6, peak, half


def wave(peak, tf, th, sm):
    """The wave of the four typed values as a function of the time."""
    sign = -1.0 if peak < 0 else 1.0
    i = abs(peak)
    sn = sm * tf / i
    n = 1 + 2 * (sn - 1) * (2 + 1 / sn)
    tn0 = 0.6 * tf * 3 * sn * sn / (1 + sn * sn)
    guess = [1.0, 1.0, 1.0]
    scale = [tn0, 0.9 * i, (th - tn0) / math.log(2)]

    def miss(x):
        tn, level, t1 = (x[k] * scale[k] for k in range(3))
        f, t2, i1, i2 = family(i, sm, n, tn, level, t1)
        front, top, half = quantities(f, t2, i1, i2, tn, t1)
        return [front / tf - 1, top / i - 1, half / th - 1]

    x = fsolve(miss, guess, xtol=1e-13)
    tn, level, t1 = (x[k] * scale[k] for k in range(3))
    if max(abs(e) for e in miss(x)) > 1e-9:
        raise SystemExit("no wave of the family meets the typed values")
    f, _, _, _ = family(i, sm, n, tn, level, t1)
    return lambda t: sign * f(t)


def main():
    f = wave(*(float(x) for x in sys.argv[1:5]))
    for arg in sys.argv[5:]:
        t = float(arg)
        print("%.17g %.17g" % (t, f(t)))


if __name__ == "__main__":
    main()
