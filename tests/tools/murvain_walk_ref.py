#!/usr/bin/python3
"""Fixtures and expected numbers for a walk over Murvain's analysis commands.

    murvain_walk_ref.py write OUTDIR    writes walk.pl4 (C-LIKE), walk.adf (the
                                        same table as text), bad.pl4 (a NaN
                                        and an infinite sample) and prints
                                        the expected numbers, one item a line

The expected numbers are computed here with numpy from the definitions of
the commands (extrema of the curves drawn, the derived curves of a function
request, first level crossing within the window, slopes of the stored
samples), on the samples as the file holds them (single precision).

Printed lines:
    extrema REQUEST CURVE cmin cmax tcmin tcmax
    level CURVE level hit
    slope CURVE tmin smin tmax smax
    slopeat CURVE t0 t1 t2 v1 v2 slope
    zero CURVE t slope            (interpolated zero crossings, whole file)
    peak CURVE t value            (local maxima of the magnitude, whole file)
    fourier h cos sin amplitude phase fraction
                                  (one period of the first curve from
                                  FOURIER_START at FPOWER)
    fourierstat rmsfund rmsdist rmstotal thd thdeven thdodd kfactor
    hartley n H+ H- even odd amplitude phase fraction
                                  (the same period through the Hartley
                                  kernel cos + sin, normalised by N)
    thd STEP min max              (THD of the first curve over one-period
                                  windows slid by STEP points)
    curve NAME v1 .. vN           (the first curve through the mode commands
                                  RMS, INTEG, I2T, SLOPE and AVERAGE, every
                                  point)
    seq POINT rms0 rms1 rms2      (RMS of the zero, positive and negative
                                  sequence components of curves 1 2 3, each
                                  over the period before the point; 0 over
                                  the first period)
    imped POINT r x               (apparent impedance of curve 1 over curve
                                  2 from their fundamental phasors over the
                                  last period; points from the first whole
                                  period on)
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_pl4  # noqa: E402

DT = 1e-4
NPTS = 401
FPOWER = 50.0


def table():
    """Times and the three variables, each rounded to single precision."""
    t = np.arange(NPTS) * DT
    a = 100.0 * np.sin(2 * math.pi * 50 * t) * np.exp(-t / 0.05) + 20.0
    b = 50.0 * np.cos(2 * math.pi * 50 * t + 0.3) * (1.0 + 5.0 * t)
    c = 80.0 * np.exp(-t / 0.01) - 10.0
    f = lambda v: v.astype(np.float32).astype(np.float64)  # noqa: E731
    return f(t), [f(a), f(b), f(c)]


def running_sum(v, step):
    """Running integral, rectangle rule with the value at the end of each step."""
    r = np.zeros_like(v)
    r[1:] = np.cumsum(v[1:] * step)
    return r


def rms(y, step):
    # One power-frequency period in samples; the first point keeps its value.
    n = int(1.0 / FPOWER / step + 0.5)
    sq = y * y
    out = y.copy()
    for i in range(2, len(y) + 1):  # 1-based point i
        lo = max(2, i - n + 1)
        s = float(np.sum(sq[lo - 1:i]))
        out[i - 1] = math.sqrt(max(s, 0.0)) * math.sqrt(FPOWER * step)
    return out


def derived(t, v):
    step = float(np.float32(t[1]))  # the second abscissa, single precision
    a, b = v[0], v[1]
    der = np.empty_like(a)
    der[:-1] = (a[1:] - a[:-1]) / step
    der[-1] = der[-2]
    return [a, rms(a, step), running_sum(a, step), der, running_sum(a * a, step), a * b,
            running_sum(a * b, step)]


def extrema(t, y, first=0, last=None):
    last = len(t) - 1 if last is None else last
    seg = y[first:last + 1]
    # The later of equal values wins, as the table is kept.
    imax = first + len(seg) - 1 - int(np.argmax(seg[::-1]))
    imin = first + len(seg) - 1 - int(np.argmin(seg[::-1]))
    return y[imin], y[imax], t[imin], t[imax]


def window(t, tmin, tmax):
    """First and last point (0-based) of a plot window: the last points at or
    before its start and its end."""
    i1 = int(np.nonzero(t <= tmin)[0][-1])
    i2 = int(np.nonzero(t <= tmax)[0][-1])
    return i1, i2


def level_hit(t, y, level, i1, i2):
    for j in range(i1, i2 + 1):
        if level == 0.0 or (y[j] >= level if level > 0 else y[j] <= level):
            return t[j]
    return -9999.0


def slopes(t, y, i1, i2):
    s = (y[i1 + 1:i2 + 1] - y[i1:i2]) / (t[i1 + 1:i2 + 1] - t[i1:i2])
    kmax = len(s) - 1 - int(np.argmax(s[::-1]))
    kmin = len(s) - 1 - int(np.argmin(s[::-1]))
    return t[i1 + kmin], s[kmin], t[i1 + kmax], s[kmax]


def slope_at(t, y, t0):
    k = int(np.nonzero(t <= t0)[0][-1])
    return t[k], t[k + 1], y[k], y[k + 1], (y[k + 1] - y[k]) / (t[k + 1] - t[k])


def zeroes(t, y):
    """Sign changes between points i and i+1 from the second point on, the
    zero of the straight line through them, at the file's fixed step."""
    dt = t[1] - t[0]
    out = []
    for i in range(1, len(y) - 1):
        if y[i] * y[i + 1] < 0:
            out.append((t[i] - y[i] * dt / (y[i + 1] - y[i]), (y[i + 1] - y[i]) / dt))
    return out


def peaks(t, y):
    a = np.abs(y)
    out = []
    if a[0] > a[1]:
        out.append((t[0], y[0]))
    for i in range(0, len(y) - 2):
        if a[i] < a[i + 1] and a[i + 1] > a[i + 2]:
            out.append((t[i + 1], y[i + 1]))
    if a[-2] < a[-1]:
        out.append((t[-1], y[-1]))
    return out


def fourier(t, y, t0, nharm):
    """Fourier series of one period of y that starts at t0: the period's
    samples are those after t0 up to t0 + T, sample i (1..N) at the angle
    2 pi h i / N of harmonic h. The cosine and sine coefficients are
    2/N times the sums (the mean for h = 0); amplitude and phase are those of
    C sin(h w t + phase), the fraction is of the fundamental's amplitude."""
    n = int(1.0 / FPOWER / (t[1] - t[0]) + 0.5)
    k = int(np.nonzero(t <= t0 + 1e-12)[0][-1]) + 1
    seg = y[k:k + n]
    ang = 2 * math.pi * np.arange(1, n + 1) / n
    rows = []
    for h in range(nharm + 1):
        c = 2.0 / n * float(np.sum(seg * np.cos(h * ang)))
        s = 2.0 / n * float(np.sum(seg * np.sin(h * ang)))
        if h == 0:
            c, s = c / 2, 0.0
        rows.append([h, c, s, math.hypot(c, s), math.degrees(math.atan2(c, s))])
    a1 = rows[1][3]
    for r in rows:
        r.append(r[3] / a1)
    amp = np.array([r[3] for r in rows])
    # RMS: the fundamental's amplitude over root 2 (the d.c. term is a
    # component of its own and counts in the total only).
    fund = amp[1] / math.sqrt(2)
    dist = math.sqrt(float(np.sum(amp[2:] ** 2)) / 2)
    frac = amp / a1
    thd = 100 * math.sqrt(float(np.sum(frac[2:] ** 2)))
    even = 100 * math.sqrt(float(np.sum(frac[2::2] ** 2)))
    odd = 100 * math.sqrt(float(np.sum(frac[3::2] ** 2)))
    hh = np.arange(1, nharm + 1)
    kf = float(np.sum(hh ** 2 * amp[1:] ** 2) / np.sum(amp[1:] ** 2))
    return rows, (fund, dist, math.sqrt(amp[0] ** 2 + fund ** 2 + dist ** 2), thd, even, odd, kf)


def hartley(t, y, t0, nrows):
    """Hartley components of the period that fourier() takes: H(+) and H(-)
    the sums of y (cos - sin) and y (cos + sin) over N, their sum and
    difference (the cosine and minus the sine coefficient; harmonic 0's is
    the mean), amplitude and
    phase of those, the fraction of the fundamental's amplitude."""
    n = int(1.0 / FPOWER / (t[1] - t[0]) + 0.5)
    k = int(np.nonzero(t <= t0 + 1e-12)[0][-1]) + 1
    seg = y[k:k + n]
    ang = 2 * math.pi * np.arange(1, n + 1) / n
    rows = []
    for h in range(nrows):
        c = float(np.sum(seg * np.cos(h * ang)))
        s = float(np.sum(seg * np.sin(h * ang)))
        hp, hm = abs((c - s) / n), abs((c + s) / n)
        # A constant's amplitude is its mean.
        even, odd = (1 if h == 0 else 2) * c / n, -2 * s / n
        rows.append([h, hp, hm, even, odd, math.hypot(even, odd),
                     math.degrees(math.atan2(odd, even)) + 90.0])
    a1 = rows[1][5]
    for r in rows:
        r.append(r[5] / a1)
    return rows


def sliding_thd(t, y, step, nharm):
    """THD in percent of one-period windows, slid by `step` points: the mean
    step DT of the file, NPP = T / DT points per window (a whole number for
    this file), as many windows as fit NPP (TEND - T) / T / step + 1 (a count
    within 1e-3 of the next whole one is that one); window k holds the NPP
    points after its start, the point k step (from 0) of the file."""
    T = 1.0 / FPOWER
    dt = (t[-1] - t[0]) / (len(t) - 1)
    npp = int(round(T / dt))
    assert abs(T / dt - npp) < 1e-6 * npp
    # The first window starts at the first point: the last whole step holds one more.
    nwin = int(npp * (t[-1] - t[0] - T) / T / step + 1e-3) + 1
    ang = 2 * math.pi * np.arange(1, npp + 1) / npp
    out = []
    for k in range(nwin):
        seg = y[k * step + 1:][:npp]
        if len(seg) < npp:
            break
        amp = np.array([math.hypot(float(np.sum(seg * np.cos(h * ang))), float(np.sum(seg * np.sin(h * ang))))
                        for h in range(nharm + 1)])
        out.append(100 * math.sqrt(float(np.sum((amp[2:] / amp[1]) ** 2))))
    return out


def phasor(seg, h=1):
    """Fundamental (order h) phasor of one period of samples, sample i
    (1..N) at the angle 2 pi h i / N: amplitude and phase of C cos(w t + phase)."""
    n = len(seg)
    ang = 2 * math.pi * h * np.arange(1, n + 1) / n
    return 2.0 / n * complex(float(np.sum(seg * np.cos(ang))), -float(np.sum(seg * np.sin(ang))))


def sequence(t, v):
    """Symmetrical components of the three curves, window by window: the
    periods of whole-period length P that start at each point k while a whole
    period fits; the value is given at the point that follows the window."""
    ncyc = int(t[-1] * FPOWER + 1e-6)  # whole periods; the end time is single precision
    p = len(t) // ncyc
    a = complex(-0.5, math.sqrt(3) / 2)
    out = np.zeros((len(t), 3))
    for k in range(len(t) - p):
        va, vb, vc = (phasor(x[k:k + p]) for x in v)
        s0 = (va + vb + vc) / 3
        s1 = (va + a * vb + a * a * vc) / 3
        s2 = (va + a * a * vb + a * vc) / 3
        out[k + p] = [abs(s0) / math.sqrt(2), abs(s1) / math.sqrt(2), abs(s2) / math.sqrt(2)]
    return out


def impedance(t, volt, amp):
    """R and X of V / I, the fundamental phasors over the N samples that end
    at each point, N the samples of one period."""
    n = int(round(1.0 / FPOWER / (t[1] - t[0])))
    out = []
    for i in range(n - 1, len(t)):
        z = phasor(volt[i - n + 1:i + 1]) / phasor(amp[i - n + 1:i + 1])
        out.append((i + 1, z.real, z.imag))
    return out


# The windows and levels the walk's command file uses.
LEVEL_WINDOW = (0.01, 0.03)
LEVELS = (50.0, -40.0, 0.5)
SLOPE_TIME = 0.01234
FOURIER_START = 0.005
NHARM = 39  # the default number of harmonics
THD_STEP = 20


def write(outdir):
    os.makedirs(outdir, exist_ok=True)
    t, v = table()
    rows = [[t[i]] + [x[i] for x in v] for i in range(NPTS)]
    with open(os.path.join(outdir, "walk.pl4"), "wb") as f:
        f.write(gen_pl4.clike(["A", "B", "C"], [], [1, 0, 2, 0, 3, 0], 6, rows))
    with open(os.path.join(outdir, "walk.adf"), "w") as f:
        f.write("// the walk's table\nt a b c\n")
        for r in rows:
            f.write(" ".join(repr(float(x)) for x in r) + "\n")
    bad = [[0.0, 1.0, 2.0], [1e-3, math.nan, 3.0], [2e-3, 3.0, math.inf], [3e-3, 4.0, 5.0]]
    with open(os.path.join(outdir, "bad.pl4"), "wb") as f:
        f.write(gen_pl4.clike(["A", "B"], [], [1, 0, 2, 0], 4, bad))

    out = []
    for k in range(3):
        out.append(("extrema", "plain", k + 1) + extrema(t, v[k]))
    for k, y in enumerate(derived(t, v)):
        out.append(("extrema", "derived", k + 1) + extrema(t, y))
    i1, i2 = window(t, *LEVEL_WINDOW)
    for k in range(3):
        out.append(("level", k + 1, LEVELS[k], level_hit(t, v[k], LEVELS[k], i1, i2)))
    for k in range(3):
        out.append(("slope", k + 1) + slopes(t, v[k], i1, i2))
    for k in range(3):
        out.append(("slopeat", k + 1, SLOPE_TIME) + slope_at(t, v[k], SLOPE_TIME))
    for z in zeroes(t, v[1]):
        out.append(("zero", 2) + z)
    for p in peaks(t, v[1]):
        out.append(("peak", 2) + p)
    rows, stat = fourier(t, v[0], FOURIER_START, NHARM)
    for r in rows:
        out.append(("fourier",) + tuple(r))
    out.append(("fourierstat",) + stat)
    for r in hartley(t, v[0], FOURIER_START, NHARM + 1):
        out.append(("hartley",) + tuple(r))
    d = derived(t, v)
    avg = v[0].copy()
    avg[:-1] = (v[0][:-1] + v[0][1:]) / 2  # the mean of each point and the next
    for name, y in (("rms", d[1]), ("integ", d[2]), ("i2t", d[4]), ("slope", d[3]), ("average", avg)):
        out.append(("curve", name) + tuple(float(x) for x in y))
    th = sliding_thd(t, v[0], THD_STEP, NHARM)
    out.append(("thd", THD_STEP, min(th), max(th)))
    sq = sequence(t, v)
    for i in range(NPTS):
        out.append(("seq", i + 1) + tuple(sq[i]))
    for row in impedance(t, v[0], v[1]):
        out.append(("imped",) + row)
    for row in out:
        print(" ".join(x if isinstance(x, str) else repr(float(x)) if isinstance(x, float) or
                       isinstance(x, np.floating) else str(x) for x in row))
    return 0


def main(argv):
    if len(argv) == 3 and argv[1] == "write":
        return write(argv[2])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
