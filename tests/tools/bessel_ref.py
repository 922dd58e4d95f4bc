#!/usr/bin/python3
"""Reference values for the Bessel function tests.

Usage: bessel_ref.py values OUTPUT   -- function values by region
       bessel_ref.py tables OUTPUT   -- the constant tables from their rules

values: one line per case:
  F order kode re im  ref_re ref_im  scale  scipy_re scipy_im  region
with F one of J I K H1 H2, kode 1 (plain) or 2 (scaled), ref from mpmath at
30 digits, scale = |F| + |companion| (Y for J, K for I, I for K, the other
Hankel function) so that errors near zeros are judged against the size of
the function nearby, scipy.special's value beside it.
"""
import sys
from fractions import Fraction

import mpmath as mp
import numpy as np
import scipy.special as sp

mp.mp.dps = 30


def scale_factor(f, z, kode):
    if kode == 1:
        return mp.mpf(1)
    if f == "J":
        return mp.exp(-abs(mp.im(z)))
    if f == "I":
        return mp.exp(-abs(mp.re(z)))
    if f == "K":
        return mp.exp(z)
    if f == "H1":
        return mp.exp(-1j * z)
    return mp.exp(1j * z)


def hankel_pair(n, z):
    """J, Y and both Hankel functions. Where a Hankel function is the small
    one (H1 above the real axis, H2 below) J ± iY would cancel, so it comes
    from K instead: H1(z) = (2/(πi))·e^(−iπn/2)·K(−iz), H2(z) =
    −(2/(πi))·e^(iπn/2)·K(iz)."""
    j, y = mp.besselj(n, z), mp.bessely(n, z)
    h1, h2 = j + 1j * y, j - 1j * y
    if mp.im(z) > 0:
        h1 = 2 / (mp.pi * 1j) * mp.exp(-1j * mp.pi * n / 2) * mp.besselk(n, -1j * z)
    elif mp.im(z) < 0:
        h2 = -2 / (mp.pi * 1j) * mp.exp(1j * mp.pi * n / 2) * mp.besselk(n, 1j * z)
    return j, y, h1, h2


def mp_values(n, z):
    """Each function with its companion, from four evaluations."""
    j, y, h1, h2 = hankel_pair(n, z)
    i, k = mp.besseli(n, z), mp.besselk(n, z)
    return {"J": (j, y), "I": (i, k), "K": (k, i), "H1": (h1, h2), "H2": (h2, h1)}


def scipy_value(f, n, z, kode):
    z = complex(z)
    if f == "J":
        return sp.jve(n, z) if kode == 2 else sp.jv(n, z)
    if f == "I":
        return sp.ive(n, z) if kode == 2 else sp.iv(n, z)
    if f == "K":
        return sp.kve(n, z) if kode == 2 else sp.kv(n, z)
    if f == "H1":
        return sp.hankel1e(n, z) if kode == 2 else sp.hankel1(n, z)
    return sp.hankel2e(n, z) if kode == 2 else sp.hankel2(n, z)


def cases():
    angles = [0.0, 0.3, 1.2, 1.5707963267948966, 2.2, 3.141592653589793, -0.5, -1.3, -2.8]
    regions = [
        ("tiny", [1e-300, 1e-200, 1e-30], [0, 1, 2]),
        ("series", [0.01, 0.5, 1.5, 2.0], [0, 1, 2, 5, 12, 30]),
        ("series_order", [4.0, 8.0, 10.0], [20, 30]),
        ("miller", [2.5, 5.0, 9.0, 15.0, 21.0], [0, 1, 2, 7, 15]),
        ("asymptotic", [22.0, 40.0, 300.0, 3000.0, 30000.0], [0, 1]),
        ("asymptotic_order", [500.0, 2000.0], [20, 30]),
        ("wronskian", [25.0, 45.0, 80.0], [10, 20, 30]),
        ("uniform", [90.0, 150.0, 300.0], [20, 30]),
        ("large_order", [40.0, 95.0, 250.0], [90, 100]),
    ]
    for name, radii, orders in regions:
        for r in radii:
            for a in angles:
                z = mp.mpf(r) * mp.exp(1j * mp.mpf(a))
                for n in orders:
                    yield name, n, z
    # Real arguments in the band between ALIM and ELIM and around it.
    for x in (650.0, 670.0, 690.0, 700.0, -680.0):
        for n in (0, 1):
            yield "band", n, mp.mpf(x)
            yield "band", n, mp.mpc(x, 3.0)
    # Near the imaginary axis with large order: the Airy form.
    for r in (90.0, 120.0, 200.0):
        for a in (1.05, 1.2, 1.4):
            for n in (25, 30):
                yield "airy", n, mp.mpf(r) * mp.exp(1j * mp.mpf(a))


def values(path):
    out = []
    for region, n, z in cases():
        # The argument exactly as the double the test passes.
        z = mp.mpc(float(mp.re(z)), float(mp.im(z)))
        table = mp_values(n, z)
        for f in ("J", "I", "K", "H1", "H2"):
            for kode in (1, 2):
                v, c = table[f]
                fac = scale_factor(f, z, kode)
                v = v * fac
                scale = abs(v) + abs(c * fac)
                # Values beyond the range of doubles are the error table's.
                if not mp.isfinite(scale) or abs(v) > 1e300 or abs(v) < 1e-290 or scale > 1e305:
                    continue
                try:
                    s = scipy_value(f, n, z, kode)
                except Exception:
                    s = complex("nan")
                out.append("%s %d %d %r %r %s %s %s %r %r %s" % (
                    f, n, kode, float(mp.re(z)), float(mp.im(z)),
                    mp.nstr(mp.re(v), 20), mp.nstr(mp.im(v), 20), mp.nstr(scale, 5),
                    s.real, s.imag, region))
    # The skin-effect path: I0(x·e^(jπ/4)) = ber(x) + j·bei(x).
    for x in (0.1, 1.0, 3.0, 8.0, 20.0, 60.0):
        out.append("SKIN %r %r %r" % (x, float(sp.ber(x)), float(sp.bei(x))))
    with open(path, "w") as fh:
        fh.write("\n".join(out) + "\n")


def debye_polynomials(count):
    u = [[Fraction(1)]]
    for k in range(count - 1):
        a = u[k]
        nxt = [Fraction(0)] * (len(a) + 3)
        for j, c in enumerate(a):
            if c == 0:
                continue
            nxt[j + 1] += Fraction(j, 2) * c + c / (8 * (j + 1))
            nxt[j + 3] -= Fraction(j, 2) * c + 5 * c / (8 * (j + 3))
        u.append(nxt)
    return u


def series_power(q, alpha, count):
    r = [Fraction(0)] * count
    r[0] = Fraction(1)
    for n in range(1, count):
        s = Fraction(0)
        for k in range(1, min(n, len(q) - 1) + 1):
            s += (alpha * k - (n - k)) * q[k] * r[n - k]
        r[n] = s / n
    return r


def tables(path):
    lines = []
    lines.append("logFactorial " + " ".join(repr(float(mp.log(mp.factorial(k - 1)))) for k in range(1, 101)))
    lines.append("stirling " + " ".join(repr(float(mp.bernoulli(2 * k) / (2 * k * (2 * k - 1)))) for k in range(1, 23)))
    u = debye_polynomials(15)
    deb = []
    for k in range(15):
        for p in range(3 * k, k - 1, -2):
            deb.append(u[k][p])
    lines.append("debye " + " ".join(repr(float(c)) for c in deb))
    lam, mu = [], []
    for s in range(14):
        l = Fraction(1)
        for f in range(2 * s + 1, 6 * s, 2):
            l *= f
        for f in range(1, s + 1):
            l /= 144 * f
        lam.append(l)
        mu.append(Fraction(1) if s == 0 else -Fraction(6 * s + 1, 6 * s - 1) * l)
    lines.append("lambda " + " ".join(repr(float(x)) for x in lam))
    lines.append("mu " + " ".join(repr(float(x)) for x in mu))
    terms = 52
    q = [Fraction(3, 2 * j + 3) for j in range(terms)]
    cbrt2 = mp.cbrt(2)
    zq = series_power(q, Fraction(2, 3), 30)
    lines.append("zeta " + " ".join(repr(float(mp.mpf(c.numerator) / c.denominator / cbrt2 ** 2)) for c in zq))

    def c(j, i):
        return u[j][j + 2 * i]

    qa = [series_power(q, Fraction(-s), terms) for s in range(14)]
    qb = [series_power(q, Fraction(-1, 3) - s, terms) for s in range(14)]
    for k in range(1, 7):
        row = []
        for p in range(30):
            total = sum(mu[s] * 2 ** s * c(2 * k - s, i) * qa[s][p + s + k + i]
                        for s in range(2 * k + 1) for i in range(2 * k - s + 1))
            row.append(repr(float(total)))
        lines.append("a%d " % k + " ".join(row))
    for k in range(7):
        row = []
        for p in range(30):
            total = sum(lam[s] * 2 ** s * c(2 * k + 1 - s, i) * qb[s][p + 1 + s + k + i]
                        for s in range(2 * k + 2) for i in range(2 * k + 2 - s))
            row.append(repr(float(-mp.mpf(total.numerator) / total.denominator * cbrt2)))
        lines.append("b%d " % k + " ".join(row))
    # Odd Taylor coefficients of 1/Γ(1+x).
    mp.mp.dps = 40
    coeffs = mp.taylor(lambda x: mp.rgamma(1 + x), 0, 16)
    lines.append("reciprocalGamma " + " ".join(repr(float(coeffs[2 * j + 1])) for j in range(8)))
    with open(path, "w") as fh:
        fh.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    if sys.argv[1] == "values":
        values(sys.argv[2])
    else:
        tables(sys.argv[2])
