#!/usr/bin/python3
"""Checks the model matrices of a built hybrid transformer record (.xfr)
against numpy's own reading of its test data.

usage: xfmr_model_ref.py check FILE.xfr ORDER[,E1,E2..] [FILE.xfr ORDER ...]
           E1.. the residuals the cell fits reached, one per winding
       xfmr_model_ref.py triplex A B LA KV MVA HZ KW100 V%...
           open-circuit points of a triplex core with a wye-connected excited
           winding: "V% I% kW" lines, I% the RMS of the inverse Frolich
           current under sinusoidal flux plus the loss current

Leakage (test-report data, Y/D/A windings): every short-circuit test is run
on every phase block of A -- drive winding p, short winding q, the other
windings and the core node open -- and the inductance seen from p must be
the textbook x*V^2/(S*w), x = sqrt((z/100)^2 - (P/(1000 S))^2), at p's phase
voltage and the power per phase. An autotransformer's H-L test drives the
series winding with the common one shorted and is referred to the H voltage.
Two windings in their own order: A unscaled is (1/y)[[3,-1,-2],[-1,1,0],[-2,0,2]].
Every A: no negative eigenvalue (the windings' flux linkages store energy).
Capacitance (test report or typical): C is the nodal matrix stamped from the
capacitor list. Frequency-dependent resistance: numpy samples the law
(square root, the tabulated curve through a shape-preserving cubic, or the
design's AC factor) in units of its value at the rated frequency, and
its Hilbert-type inductance change itself, takes the impedance of each
stored ladder (series R, two parallel R-L cells, the compensating series L)
and finds the fit's residual again from it: the ladder's resistance rise
from the rated frequency, in units of its resistance there, against the
law's; the ladder must beat no cells at all, and its series resistance
must not be negative; a negative winding's elements all change sign.
Prints the number of checks; status 1 and the failures when any fails.
"""
import math
import struct
import sys

import numpy as np

OFF_NUMPHASES, OFF_NUMWINDINGS = 6, 7
OFF_LBASED, OFF_CBASED = 10, 11
OFF_UR, OFF_SR, OFF_COUPL, OFF_WNO, OFF_FREQ = 14, 62, 110, 140, 146
OFF_PHASESHIFT = 116
OFF_PHASECAPAT = 732 + 4
OFF_SHORTPOS = 732 + 1160
OFF_TR_CW, OFF_TR_CP = 732 + 2168, 732 + 2264
OFF_TY_CW, OFF_TY_CP = 3076 + 111, 3076 + 207
OFF_A, OFF_C = 5522, 9050
OFF_RBASED, OFF_RFREQDEP, OFF_R = 12, 12578, 12579
OFF_DESIGN_ROW, DESIGN_ROW_SIZE = 171, 64  # Cond, CondWidth at +8, Layers at +44
TB_TESTREPORT, TB_TYPICAL = 2, 3


def d(b, off, n=1):
    v = struct.unpack_from("<%dd" % n, b, off)
    return v if n > 1 else v[0]


def pair(i, j):  # 0-based pair number of 1-based windings i < j
    return (j - 1) * (j - 2) // 2 + i - 1


class Checker:
    def __init__(self):
        self.count = 0
        self.failures = []

    def close(self, what, got, want, rel=1e-9):
        self.count += 1
        if not np.allclose(got, want, rtol=rel, atol=rel * max(1e-300, float(np.max(np.abs(want))))):
            self.failures.append("%s: got %s, want %s" % (what, got, want))


def sc_inductance(block, drive, short, series=()):
    """Inductance seen from `drive` (list of branches in series) with
    `short` at zero voltage, every other branch open."""
    keep = [k for k in range(block.shape[0]) if k != short]
    g = block[np.ix_(keep, keep)]
    lmat = np.linalg.inv(g)  # inductances of the kept branches, short at zero
    idx = [keep.index(k) for k in drive]
    return float(np.sum(lmat[np.ix_(idx, idx)]))


def check(path, order, residuals):
    b = open(path, "rb").read()
    ck = Checker()
    ph = b[OFF_NUMPHASES]
    n = b[OFF_NUMWINDINGS]
    ur = d(b, OFF_UR, 6)
    sr = d(b, OFF_SR, 6)
    coupl = list(b[OFF_COUPL:OFF_COUPL + 6])
    wno = list(b[OFF_WNO:OFF_WNO + 6])
    f = d(b, OFF_FREQ)
    w = 2 * math.pi * f
    a = np.array(d(b, OFF_A, 441)).reshape(21, 21)
    c = np.array(d(b, OFF_C, 441)).reshape(21, 21)
    ck.count += 1
    if not (np.all(np.isfinite(a)) and np.all(np.isfinite(c))):
        ck.failures.append("a matrix holds a value that is not finite")
    uph = [ur[k] if coupl[k] == 1 else ur[k] / math.sqrt(3) for k in range(n)]
    zig = 3 in coupl[:n]
    s_br = n + 1 if zig else n
    ck.close("matrix order", order, ph * (s_br + 1))
    blk = s_br + 1
    outside = np.ones((21, 21), bool)
    for p in range(ph):
        outside[p * blk:(p + 1) * blk, p * blk:(p + 1) * blk] = False
    ck.count += 1
    if np.any(a[outside] != 0):
        ck.failures.append("A holds values outside its blocks")
    # Whatever the windings connect to, their flux linkages store energy.
    ck.count += 1
    ev = np.linalg.eigvalsh((a[:order, :order] + a[:order, :order].T) / 2)
    if ev.min() < -1e-9 * max(abs(ev).max(), 1e-300):
        ck.failures.append("A has the negative eigenvalue %g: the model makes energy" % ev.min())

    if b[OFF_LBASED] == TB_TESTREPORT and not zig:
        auto = next((k + 1 for k in range(n) if coupl[k] == 2), 0)
        for p in range(ph):
            block = a[p * blk:(p + 1) * blk, p * blk:(p + 1) * blk]
            ck.close("block %d equals block 1" % p, block, a[:blk, :blk])
            for j in range(2, n + 1):
                for i in range(1, j):
                    z, mva, kw = d(b, OFF_SHORTPOS + 24 * pair(i, j), 3)
                    x = math.sqrt((z / 100) ** 2 - (kw / (1000 * mva)) ** 2)
                    sph = mva / ph
                    if auto and {i, j} & {auto, auto + 1}:
                        if (i, j) == (auto, auto + 1):  # H-L terminal test
                            got = sc_inductance(block, [auto - 1], auto)
                            ck.close("H-L test", got, x * uph[auto - 1] ** 2 / (sph * w))
                        elif auto + 1 in (i, j):  # L-T: series winding open
                            other = i if j == auto + 1 else j
                            got = sc_inductance(block, [auto], other - 1)
                            ck.close("L-T test", got, x * uph[auto] ** 2 / (sph * w))
                        else:  # H-T: series and common winding in series, L open
                            other = i if j == auto else j
                            got = sc_inductance(block, [auto - 1, auto], other - 1)
                            ck.close("H-T test", got, x * uph[auto - 1] ** 2 / (sph * w))
                        continue
                    got = sc_inductance(block, [i - 1], j - 1)
                    ck.close("test %d-%d" % (i, j), got, x * uph[i - 1] ** 2 / (sph * w))
                    got = sc_inductance(block, [j - 1], i - 1)
                    ck.close("test %d-%d from %d" % (i, j, j), got, x * uph[j - 1] ** 2 / (sph * w))
        if n == 2 and wno[:2] == [1, 2] and not auto:
            z, mva, kw = d(b, OFF_SHORTPOS, 3)
            y = math.sqrt((z / 100) ** 2 - (kw / (1000 * mva)) ** 2) * sr[0] / mva / w
            sb = sr[0] / 3 if ph == 3 else sr[0]
            v = np.array([uph[0], uph[1], uph[0]])
            g = a[:3, :3] * np.outer(v, v) / sb
            ck.close("two-winding G", g, np.array([[3, -1, -2], [-1, 1, 0], [-2, 0, 2]]) / y)

    if b[OFF_LBASED] == TB_TESTREPORT and zig:
        check_zigzag(b, ck, a, n, ph, uph, sr[0], coupl, w)

    cb = b[OFF_CBASED]
    if cb in (TB_TESTREPORT, TB_TYPICAL):
        cw = d(b, OFF_TR_CW if cb == TB_TESTREPORT else OFF_TY_CW, 6)
        cp = d(b, OFF_TR_CP if cb == TB_TESTREPORT else OFF_TY_CP, 3)
        k = (b[OFF_PHASECAPAT] + 1) if cb == TB_TESTREPORT else 1
        caps = []  # (node, node or None for ground, value)
        for p in range(ph):
            node = lambda wd: p * n + wd - 1
            caps += [(node(1), None, cw[0]), (node(2), None, cw[1]), (node(1), node(2), cw[2])]
            if n > 2:
                caps += [(node(3), None, cw[3]), (node(2), node(3), cw[4]), (node(3), node(1), cw[5])]
        if ph == 3:
            at = lambda p: p * n + k - 1
            caps += [(at(0), at(1), cp[0]), (at(1), at(2), cp[1]), (at(2), at(0), cp[2])]
        else:  # the single phase keeps its own row of the phase matrix
            caps += [(k - 1, None, cp[0] + cp[2])]
        want = np.zeros((21, 21))
        for u, v, val in caps:
            want[u, u] += val
            if v is not None:
                want[v, v] += val
                want[u, v] -= val
                want[v, u] -= val
        ck.close("capacitance matrix", c, want)
    elif cb == 0:
        ck.close("C omitted", c, np.zeros((21, 21)))

    if b[OFF_RFREQDEP] != 0:
        check_ladders(b, ck, residuals, n, uph, wno, f)

    print("%s: %d checks" % (path, ck.count))
    for fl in ck.failures:
        print("FAIL", fl)
    return 1 if ck.failures else 0


def check_zigzag(b, ck, a, n, ph, uph, s1, coupl, w):
    """Every pair of leakage branches shorted in each phase block: the
    zigzag winding's two halves take the star-equivalent share of the
    winding, scaled by (t^2 + t + 1)/(t^2 + 1), at the voltages of its two
    legs' parts."""
    r = coupl.index(3) + 1
    phi = abs(struct.unpack_from("<f", b, OFF_PHASESHIFT + 4 * (r - 1))[0]) * math.pi / 180
    t = math.sin(phi) / math.sin(math.pi / 3 - phi)
    z = np.zeros((n, n))
    for j in range(2, n + 1):
        for i in range(1, j):
            pz, mva, kw = d(b, OFF_SHORTPOS + 24 * pair(i, j), 3)
            z[i - 1, j - 1] = z[j - 1, i - 1] = math.sqrt((pz / 100) ** 2 - (kw / (1000 * mva)) ** 2) * s1 / mva
    if n == 2:
        star = np.array([z[0, 1], z[0, 1]]) / 2
    else:
        star = (z.sum(axis=1) - z[np.triu_indices(n, 1)].sum() / (n - 1)) / (n - 2)
    xz = (t * t + t + 1) * star[r - 1] / (t * t + 1)
    branch = lambda wd: wd if wd < r else wd + 1  # 1-based winding to 0-based branch
    s = n + 1
    zb = np.zeros((s, s))
    v = np.zeros(s)
    for wi in range(1, n + 1):
        v[branch(wi) - 1 if wi != r else r - 1] = uph[wi - 1]
        for wj in range(1, n + 1):
            if wi != r and wj != r:
                zb[branch(wi) - 1, branch(wj) - 1] = z[wi - 1, wj - 1]
    v1 = uph[r - 1] / (math.cos(phi) + t * math.cos(math.pi / 3 - phi))
    v[r - 1], v[r] = v1, t * v1
    zb[r - 1, r] = zb[r, r - 1] = 2 * xz
    for wd in range(1, n + 1):
        if wd != r:
            bb = branch(wd) - 1
            zb[bb, r - 1] = zb[r - 1, bb] = zb[bb, r] = zb[r, bb] = star[wd - 1] + xz
    sph = s1 / ph
    blk = s + 1
    for p in range(ph):
        block = a[p * blk:(p + 1) * blk, p * blk:(p + 1) * blk]
        for q in range(s):
            for o in range(s):
                if o != q:
                    got = sc_inductance(block, [q], o)
                    ck.close("zigzag block %d, branch %d against %d" % (p, q + 1, o + 1), got,
                             zb[q, o] * v[q] ** 2 / (sph * w))


GRID = 10.0 ** (np.arange(91) / 10.0 - 3)
SAMPLES = 20 + 5 * np.arange(11)


def monotone_cubic(xs, ys, u):
    """Shape-preserving cubic through (xs, ys): weighted harmonic mean slopes
    inside, the secant at both ends, the end values outside."""
    xs, ys = np.asarray(xs, float), np.asarray(ys, float)
    h = np.diff(xs)
    dl = np.diff(ys) / h
    m = np.empty(len(xs))
    m[0], m[-1] = dl[0], dl[-1]
    for k in range(1, len(xs) - 1):
        if dl[k - 1] * dl[k] <= 0:
            m[k] = 0
        else:
            w1, w2 = 2 * h[k] + h[k - 1], h[k] + 2 * h[k - 1]
            m[k] = (w1 + w2) / (w1 / dl[k - 1] + w2 / dl[k])
    out = []
    for v in np.abs(u):
        if v < xs[0]:
            out.append(ys[0])
            continue
        if v >= xs[-1]:
            out.append(ys[-1])
            continue
        k = min(np.searchsorted(xs, v, side="right") - 1, len(xs) - 2)
        t = (v - xs[k]) / h[k]
        h00, h10, h01, h11 = 2 * t**3 - 3 * t**2 + 1, t**3 - 2 * t**2 + t, -2 * t**3 + 3 * t**2, t**3 - t**2
        out.append(h00 * ys[k] + h10 * h[k] * m[k] + h01 * ys[k + 1] + h11 * h[k] * m[k + 1])
    return np.array(out)


def law_points(a, b, c):
    """The points of the tabulated law: the table, c below it, a*sqrt(2 pi f) + b above."""
    fx = [0.01, 50, 100, 500, 1000, 1500, 2000, 3000, 4000, 5000, 6300]
    ry = [c, 1, 1.73576, 10.82418, 29.69009, 52.75857, 83.37179, 160.83088, 248.25869, 361.37806, 519.9327]
    lo = math.log10(6300)
    for j in range(1, 6):
        fj = 10 ** (lo + (8 - lo) * j / 5)
        fx.append(fj)
        ry.append(a * math.sqrt(2 * math.pi * fj) + b)
    return fx, ry


def tabulated_ratio(a, b, c, f=GRID):
    return monotone_cubic(*law_points(a, b, c), f)


def ac_factor(layers, width, sigma, f):
    xi = width * 1e-3 * np.sqrt(math.pi * f * sigma * 4e-7 * math.pi)

    def part(x, plus):
        sh, ch, s, c = np.sinh(x), np.cosh(x), np.sin(x), np.cos(x)
        return (sh * ch + s * c) / (ch**2 - c**2) if plus else (sh * ch - s * c) / (sh**2 + c**2)

    return xi * (part(xi, True) + 2 / 3 * part(xi, False) + 2 * layers**2 / 3 * part(xi / 2, False))


def reactance_curve(r, a, b, c):
    f = GRID
    n = len(f) - 1
    width = np.empty(n + 1)
    width[1:n] = (f[2:] - f[:-2]) / 2
    width[0], width[n] = (f[1] - f[0]) / 2, (f[n] - f[n - 1]) / 2
    out = np.empty(n + 1)
    for i in range(n + 1):
        j = np.arange(n + 1) != i
        li = -2 * np.sum(r[j] * width[j] / (f[i] ** 2 - f[j] ** 2)) * f[i] / math.pi
        root = a * math.sqrt(2 * math.pi * f[i])
        t = root
        if i > 0:
            t += c / math.pi * math.log((f[i] - f[0]) / (f[i] + f[0]))
        if i < n:
            e = math.sqrt(f[n] / f[i])
            t += -b / math.pi * math.log((e * e - 1) / (e * e + 1)) - root / math.pi * (
                2 * math.atan(e) - math.log((1 + e) / (e - 1)))
        out[i] = li + t
    return out


def check_ladders(b, ck, residuals, n, uph, wno, freq):
    law = b[OFF_RFREQDEP]
    design = b[OFF_RBASED] == 1
    rows = np.array(d(b, OFF_R, 36)).reshape(6, 6)
    ck.close("one residual per winding", len(residuals), n)
    if len(residuals) != n:
        return
    at = np.array([float(freq)])
    for w in range(n):
        # The law in units of its value at the rated frequency.
        if design:
            off = OFF_DESIGN_ROW + DESIGN_ROW_SIZE * (wno[w] - 1)
            sigma, width = d(b, off), d(b, off + 8)
            layers = struct.unpack_from("<i", b, off + 44)[0]
            rr = ac_factor(layers, width, sigma, GRID) / ac_factor(layers, width, sigma, at)[0]
        elif law in (1, 3):
            rr = np.sqrt(GRID / freq)
        else:
            rr = tabulated_ratio(1, 1500, 0.81875) / tabulated_ratio(1, 1500, 0.81875, at)[0]
        ll = reactance_curve(rr, 1, 1500, 0.85)
        row = rows[w]
        sign = -1.0 if row[0] < 0 else 1.0
        ck.count += 1
        if np.any(row[:5] * sign < 0) or row[5] * sign > 0:
            ck.failures.append("winding %d: the elements differ in sign %s" % (w + 1, row))
        r1, ra, rb, la, lb, lc = row * sign
        if r1 == 0 and ra == 0:
            ck.close("winding %d without resistance keeps no cells" % (w + 1), row, np.zeros(6))
            continue
        # The compensating inductance takes back the cells' inductance at
        # the rated frequency, where the tests were made.
        wr = 2 * math.pi * freq
        leff = lambda r, l: r * r * l / (r * r + (wr * l * 1e-3) ** 2) if r * r + l * l > 0 else 0.0
        ck.close("winding %d compensating inductance" % (w + 1), lc, -(leff(ra, la) + leff(rb, lb)))
        fk = GRID[SAMPLES]
        om = 2 * math.pi * fk  # rad/s
        y = rr[SAMPLES] - 1
        z = (ll[SAMPLES] - ll[15] * fk / GRID[15]) / (om / 1000) if law in (3, 4) else np.zeros(11)
        zl = lambda r, l, o: 1 / (1 / r + 1 / (1j * o * l * 1e-3))
        ladder = lambda o: r1 + zl(ra, la, o) + zl(rb, lb, o) + 1j * o * lc * 1e-3
        scale = ladder(2 * math.pi * freq).real  # the winding's resistance at the rated frequency
        zz = ladder(om)
        e1 = (zz.real - scale) / scale - y
        # The change of the cells' inductance from direct current, which the
        # fit matched: the whole ladder's less its series inductances.
        e2 = z - (zz.imag / om * 1e3 - lc - la - lb) / scale
        ck.count += 1
        if not abs(ladder(wr).imag) <= 1e-9 * wr * 1e-3 * (la + lb):
            ck.failures.append("winding %d: the ladder adds %g ohm of reactance at the rated frequency" %
                               (w + 1, ladder(wr).imag))
        res = float(np.sum(e1**2 + (om / 1000) ** 2 * e2**2))
        ck.close("winding %d residual from its ladder" % (w + 1), res, residuals[w], 1e-6)
        ck.count += 1
        bare = float(np.sum(y**2 + (om / 1000) ** 2 * z**2))  # no cells at all
        if not res < bare:
            ck.failures.append("winding %d: the ladder misses the law, residual %g" % (w + 1, res))


def triplex(a, b, la, kv, mva, hz, kw100, volts):
    w = 2 * math.pi * hz
    ib = mva / (math.sqrt(3) * kv)  # kA
    t = np.linspace(0, 2 * math.pi, 20000, endpoint=False)
    for vp in volts:
        vph = vp / 100 * kv * 1000 / math.sqrt(3)
        phi = math.sqrt(2) * vph / w * np.sin(t)
        x = np.abs(phi)
        if la > 0:  # h/(a + b h) + la h = x, solved for h >= 0
            r = la * a + 1 - b * x
            h = (np.sqrt(r * r + 4 * a * x * b * la) - r) / (2 * b * la)
        else:
            h = a * x / (1 - b * x)
        im = math.sqrt(np.mean(h * h))
        kw = kw100 * (vp / 100) ** 2
        ip = kw * 1000 / (3 * vph)
        print("%.17g %.17g %.17g" % (vp, math.sqrt(im * im + ip * ip) / (ib * 10), kw))
    return 0


if __name__ == "__main__":
    if len(sys.argv) > 8 and sys.argv[1] == "triplex":
        v = [float(x) for x in sys.argv[2:]]
        sys.exit(triplex(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7:]))
    if len(sys.argv) < 4 or len(sys.argv) % 2 != 0 or sys.argv[1] != "check":
        print(__doc__)
        sys.exit(2)
    status = 0
    for k in range(2, len(sys.argv), 2):
        order, *res = sys.argv[k + 1].split(",")
        status |= check(sys.argv[k], int(order), [float(x) for x in res])
    sys.exit(status)
