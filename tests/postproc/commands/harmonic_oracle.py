#!/usr/bin/python3
"""Expected FOURIER windows and frequency-scan tables, written from the
command's rules alone (stdlib only).

  harmonic_oracle.py window T0 FREQ      -> "ICERO IPERIOD IPOINTS TIME0 TEND DELTAT REFUSED"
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
    t = times()
    ftmax = t[-1]
    period = 1.0 / freq
    deltat = f32(t[1] - t[0])
    ipoints = int(period / deltat + 0.5)
    tend = min(t0 + period, ftmax)
    last = 0
    iperiod = 0
    for i, x in enumerate(t, start=1):
        if x <= t0:
            last = i
        if iperiod == 0 and x >= tend:
            iperiod = i
    icero = 1 if last == 0 else last + 1
    if iperiod == 0:
        iperiod = NPOINT
    refused = ipoints < 2 or icero + ipoints - 1 > NPOINT or freq <= 0
    return icero, iperiod, ipoints, t0, tend, deltat, int(refused)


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
