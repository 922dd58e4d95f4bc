#!/usr/bin/python3
"""Expected FOURIER windows and frequency-scan tables, written from the
command's rules alone (stdlib only).

  harmonic_oracle.py window T0 FREQ      -> "ICERO IPERIOD IPOINTS TIME0 TEND DELTAT REFUSED ORIGIN"
  harmonic_oracle.py scan MODHFS K1      -> one line per point: "freq mag angle"

The time fixture: 501 points, 1e-4 s apart from 0 (t = (i-1)*1e-4), FTMAX
the last time. The scan fixture: see scan_store().
"""
import math
import struct
import sys

NPOINT = 501


def times():
    return [(i - 1) * 1e-4 for i in range(1, NPOINT + 1)]


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def window(t0, freq):
    """The window of one period from t0: the points themselves when a whole
    number of the record's even steps make the period (from the first point
    after the last one not later than t0, a point a rounding later counting
    as at it; its time one step before that point), else that many equal
    instants resampled over the period from t0 (from the first point when t0
    is before it), between the first point after its start and the last one
    within its end."""
    t = times()
    period = 1.0 / freq
    deltat = f32(t[1] - t[0])
    dt = (t[-1] - t[0]) / (NPOINT - 1)
    npp = period / dt
    ipoints = max(2, int(round(npp)))
    whole = abs(npp - round(npp)) <= 1e-6 * round(npp)
    if whole:
        icero = 1 + sum(1 for x in t if x <= t0 + 1e-3 * dt)
        iperiod = icero + ipoints - 1
        origin = t[icero - 2] if icero >= 2 else t[0] - dt
        refused = iperiod > NPOINT
    else:
        origin = max(t0, t[0])
        icero = 1 + sum(1 for x in t if x <= origin)
        iperiod = sum(1 for x in t if x <= origin + period)
        refused = origin + period > t[-1] + 1e-3 * dt
    return icero, iperiod, ipoints, t0, origin + period, deltat, int(refused or freq <= 0), origin


def scan_store():
    """Five frequencies, eight variables; variable k at point i."""
    freqs = [50.0, 100.0, 150.0, 200.0, 250.0]
    cols = []
    for k in range(1, 9):
        col = []
        for i in range(1, 6):
            v = (k * 1.5 - i) * (1 if (i + k) % 3 else -1)
            if i == 2 and k in (1, 3, 5, 7):
                v = 0.0  # a real part of 0
            col.append(v)
        cols.append(col)
    return freqs, cols


def scan(modhfs, k1):
    freqs, cols = scan_store()
    k2 = k1 + 1
    out = []
    for i in range(5):
        a = cols[k1 - 1][i]
        b = cols[k2 - 1][i] if k2 <= 8 else 0.0
        if modhfs == 0:
            mag, ang = a, 0.0
        elif modhfs == 1 or (modhfs == 3 and k1 % 4 == 1):
            mag, ang = a, b
        else:
            mag = math.sqrt(a * a + b * b)
            ang = math.atan2(b, a) * 57.29577951308232
        out.append((freqs[i], mag, ang))
    return out


def main():
    if sys.argv[1] == 'window':
        print(' '.join(repr(v) for v in window(float(sys.argv[2]), float(sys.argv[3]))))
    elif sys.argv[1] == 'scan':
        for row in scan(int(sys.argv[2]), int(sys.argv[3])):
            print(' '.join(repr(v) for v in row))
    elif sys.argv[1] == 'store':
        freqs, cols = scan_store()
        print(' '.join(repr(v) for v in freqs))
        for col in cols:
            print(' '.join(repr(v) for v in col))


if __name__ == '__main__':
    main()
