#!/usr/bin/python3
"""Expected plot arrays of GO, computed on their own from the written rules.

    plot_oracle.py CASE     prints the case's curve store and expected columns

Output, one item per line: "npoint N", "numvar V", "t v..." (abscissae in
seconds), "var K v..." (the curve store), "x v..." (expected XPLOT) and
"col J v..." (expected YPLOT column J). Reals are written with repr, so they
cross over exactly.
"""
import math
import struct
import sys


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def grid(n, dt, t0=0.0):
    return [t0 + i * dt for i in range(n)]


def sines(t, amps, freq=50.0):
    # The second and third curves lag: the sum and product have some shape.
    return [[a * math.sin(2 * math.pi * freq * x - k * 0.7) for x in t] for k, a in enumerate(amps)]


def rms(y, fpower, d):
    """Running RMS over one period; squares taken off from a single-precision copy."""
    n = len(y)
    p = int(1.0 / fpower / d + 0.5)
    c = math.sqrt(fpower * d)
    w = [f32(v) for v in y]
    out = list(y)
    s = 0.0
    for i in range(2, n + 1):  # 1-based like the rule
        s += y[i - 1] * y[i - 1]
        if i - p >= 2:
            q = w[i - p - 1]
            s -= f32(q * q)
        out[i - 1] = 0.0 if s < 0 else math.sqrt(s) * c
    return out


def integ(y, d):
    out = [0.0] * len(y)
    for i in range(1, len(y)):
        out[i] = out[i - 1] + y[i] * d
    return out


def i2t(y, d):
    out = [0.0] * len(y)
    for i in range(1, len(y)):
        out[i] = out[i - 1] + y[i] * y[i] * d
    return out


def slope(y, d):
    out = list(y)
    for i in range(len(y) - 1):
        out[i] = (y[i + 1] - y[i]) / d
    out[-1] = out[-2]
    return out


def case(name):
    fp = 50.0
    dt = 1e-4
    if name in ("rms", "rms_ms", "rms_t1", "integ", "i2t", "slope"):
        t0 = 1.0 if name == "rms_t1" else 0.0
        t = grid(601, dt, t0)
        v = sines(t, [100.0])
        scale = 1000.0 if name == "rms_ms" else 1.0
        x = [a * scale for a in t]
        d = t[1] - t[0]  # the running functions step in seconds
        fn = {"rms": rms, "rms_ms": rms, "rms_t1": rms}.get(name)
        if fn:
            col = rms(v[0], fp, d)
        else:
            col = {"integ": integ, "i2t": i2t, "slope": slope}[name](v[0], d)
        return t, v, x, [col]
    if name == "energy":
        t = grid(401, dt)
        v = sines(t, [100.0, 5.0])
        x = list(t)
        delt = f32(t[1] - t[0])
        e = 0.0
        col = []
        for i in range(len(t)):
            if i > 0:
                e += v[0][i] * v[1][i] * delt
            col.append(e * 2.0 + 10.0)
        return t, v, x, [col]
    if name in ("func", "func_ms", "func_t1"):
        # "#rms(1) der(1) int(1) i2t(1) egy(1 2) sum(1 2 -3)": RMS over a
        # 100-point window (50 Hz at 0.2 ms), the running functions stepping
        # in seconds, ENERGY too with its single-precision step.
        t0 = 1.0 if name == "func_t1" else 0.0
        t = grid(301, 2e-4, t0)
        v = sines(t, [100.0, 5.0, 7.0])
        scale = 1000.0 if name == "func_ms" else 1.0
        x = [a * scale for a in t]
        d = t[1] - t[0]
        delt = f32(t[1] - t[0])
        e, egy = 0.0, []
        for i in range(len(t)):
            if i > 0:
                e += v[0][i] * v[1][i] * delt
            egy.append(e)
        summed = [a + b - c for a, b, c in zip(*v)]
        return t, v, x, [rms(v[0], 50.0, d), slope(v[0], d), integ(v[0], d), i2t(v[0], d), egy, summed]
    if name == "sum":
        t = grid(201, dt)
        v = sines(t, [100.0, 40.0, 7.0])
        col = [(a + b - c) * 3.0 - 1.0 for a, b, c in zip(*v)]
        return t, v, list(t), [col]
    if name == "reversed":
        t = grid(101, dt)
        v = sines(t, [1.0, 2.0, 3.0])
        return t, v, list(t), [[-a for a in v[2]]]
    if name == "millis":
        t = grid(51, 1e-4)  # ends at 0.005 s
        v = sines(t, [10.0])
        return t, v, [a * 1000.0 for a in t], [list(v[0])]
    if name == "bode":
        # Real-Imag pairs: variable 1 real, 2 imaginary; a purely real
        # negative value at the second point.
        t = [10.0, 20.0, 30.0, 40.0]
        re = [3.0, -2.0, 0.0, -1.0]
        im = [4.0, 0.0, -5.0, -1.0]
        mag = [math.sqrt(a * a + b * b) for a, b in zip(re, im)]
        ang = [0.0 if b == 0.0 else math.atan2(b, a) * 57.29577951308232 for a, b in zip(re, im)]
        return t, [re, im], list(t), [mag, ang]
    raise SystemExit("unknown case " + name)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    t, v, x, cols = case(argv[1])
    out = ["npoint %d" % len(t), "numvar %d" % len(v), "t " + " ".join(repr(a) for a in t)]
    for k, col in enumerate(v, 1):
        out.append("var %d " % k + " ".join(repr(a) for a in col))
    out.append("x " + " ".join(repr(a) for a in x))
    for k, col in enumerate(cols, 1):
        out.append("col %d " % k + " ".join(repr(a) for a in col))
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
