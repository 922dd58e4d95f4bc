#!/usr/bin/python3
"""Published closed forms for the overhead-line parameter tests.

Usage: skin_ref.py kelvin R SIGMA F...      -- solid round wire (Kelvin functions)
       skin_ref.py tube RIN ROUT SIGMA F... -- tube, Schelkunoff (iv, kv)
       skin_ref.py carson HSUM X RHO F...   -- Carson's earth-return correction

Several such groups may follow one another, separated by "/".
Each frequency gives one line "F re im" in ohm/m. kelvin: with q = r*sqrt(w*mu0*sigma)
and Rdc = 1/(sigma*pi*r^2),
  Z = Rdc*q/2 * [(ber*bei' - bei*ber') + j(ber*ber' + bei*bei')] / (ber'^2 + bei'^2).
carson: Carson's series in a = 4*pi*sqrt(5)e-4 * D * sqrt(f/rho) (D the distance
to the image, theta its angle from the vertical), his asymptotic form for
a > 5; correction dR + j dX = 4*w*1e-4*(P + jQ) ohm/km.
"""
import math
import sys

import numpy as np
import scipy.special as sp

MU0 = 1.256637061e-6


def kelvin(r, sigma, f):
    q = r * math.sqrt(2 * math.pi * f * MU0 * sigma)
    ber, bei, berp, beip = sp.ber(q), sp.bei(q), sp.berp(q), sp.beip(q)
    rdc = 1 / (sigma * math.pi * r * r)
    den = berp ** 2 + beip ** 2
    return rdc * q / 2 * complex(ber * beip - bei * berp, ber * berp + bei * beip) / den


def tube(rin, rout, sigma, f):
    # iv = ive*exp(Re x) and kv = kve*exp(-x): the common factor
    # exp(Re xo - xi) of the products cancels, so arguments of any size stay
    # finite.
    m = np.sqrt(1j * 2 * math.pi * f * MU0 * sigma)
    xo, xi = m * rout, m * rin
    e = np.exp(xi - xo + (xi - xo).real)
    num = sp.ive(0, xo) * sp.kve(1, xi) + sp.kve(0, xo) * sp.ive(1, xi) * e
    den = sp.ive(1, xo) * sp.kve(1, xi) - sp.ive(1, xi) * sp.kve(1, xo) * e
    return m / (2 * math.pi * rout * sigma) * num / den


def carson(hsum, x, rho, f, nterms=40):
    d = math.hypot(hsum, x)
    th = math.atan2(x, hsum)
    a = 4 * math.pi * math.sqrt(5) * 1e-4 * d * math.sqrt(f / rho)
    c = lambda k: math.cos(k * th)
    if a > 5:
        s2 = math.sqrt(2)
        p = c(1) / (s2 * a) - c(2) / a ** 2 + c(3) / (s2 * a ** 3) + 3 * c(5) / (s2 * a ** 5) - 45 * c(7) / (s2 * a ** 7)
        q = c(1) / (s2 * a) - c(3) / (s2 * a ** 3) + 3 * c(5) / (s2 * a ** 5) + 45 * c(7) / (s2 * a ** 7)
    else:
        b = {1: math.sqrt(2) / 6, 2: 1 / 16}
        # Carson printed his constants rounded: 1.3659315 and -0.0386 are
        # 5/4 + ln 2 - gamma and (1/2 - gamma)/2.
        gamma = 0.57721566490153286
        cc = {2: 1.25 + math.log(2) - gamma}
        for i in range(3, nterms + 1):
            sign = 1 if ((i - 1) // 4) % 2 == 0 else -1
            # b_i takes the sign of its group of four: + for i = 1..4, - for 5..8, ...
            b[i] = abs(b[i - 2]) * sign / (i * (i + 2))
        for i in range(4, nterms + 1, 2):
            cc[i] = cc[i - 2] + 1 / i + 1 / (i + 2)
        p = math.pi / 8
        q = 0.5 * (0.5 - gamma) + 0.5 * math.log(2 / a)
        la = math.log(a)
        for i in range(1, nterms + 1):
            ai, ci, si = a ** i, math.cos(i * th), math.sin(i * th)
            di = math.pi / 4 * b[i]
            r = i % 4
            if r == 1:
                p -= b[i] * ai * ci
                q += b[i] * ai * ci
            elif r == 2:
                p += b[i] * ((cc[i] - la) * ai * ci + th * ai * si)
                q -= di * ai * ci
            elif r == 3:
                p += b[i] * ai * ci
                q += b[i] * ai * ci
            else:
                p -= di * ai * ci
                q -= b[i] * ((cc[i] - la) * ai * ci + th * ai * si)
    w = 2 * math.pi * f
    return complex(4 * w * 1e-4 * p, 4 * w * 1e-4 * q) / 1000


def main():
    groups = [[]]
    for a in sys.argv[1:]:
        if a == "/":
            groups.append([])
        else:
            groups[-1].append(a)
    for g in groups:
        mode, args = g[0], [float(v) for v in g[1:]]
        fixed = {"kelvin": 2, "tube": 3, "carson": 3}[mode]
        fn = {"kelvin": kelvin, "tube": tube, "carson": carson}[mode]
        for f in args[fixed:]:
            z = fn(*args[:fixed], f)
            print("%.17g %.17g %.17g" % (f, z.real, z.imag))


if __name__ == "__main__":
    main()
