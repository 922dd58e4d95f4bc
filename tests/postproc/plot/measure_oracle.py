#!/usr/bin/python3
"""Expected ZEROES and PEAKS listings, written on their own from the rules.

    measure_oracle.py CASE

prints "x v...", "y v...", "window TBEG TEND NTIME NRM", then "--- zeroes"
and "--- peaks", each followed by its expected listing (screen text). Reals
go out with repr so they cross over exactly. The sine cases also check here
that every interpolated zero lies within DT**2 of k/(2f).
"""
import math
import sys

ZERO_UNITS = ["Degrees", "Cycles", "Seconds", "Milliseconds", "Microseconds", "Hz", "Hz"]
PEAK_UNITS = ["Degrees", "Cycles", "Seconds", "Miliseconds", "Microseconds", "Hz", "Hz"]


def e(v, d):
    return "%14.*E" % (d, v)


def window(x, tbeg, tend):
    n = len(x)
    i0 = 1
    c = 0
    for i in range(1, n + 1):
        if x[i - 1] <= tbeg:
            i0 = i
        if tbeg <= x[i - 1] <= tend:
            c += 1
    return i0, i0 + c - 1


def zeroes(x, y, tbeg, tend, ntime, nrm, crossings=None):
    out = ["", "", "Zero crossing of N1    -N2    ", ""]
    n = len(x)
    i0, iend = window(x, tbeg, tend)
    if i0 + 1 > n:
        return out
    X = lambda i: x[i - 1]
    Y = lambda i: y[i - 1]
    dt = X(i0 + 1) - X(i0)
    unit = ZERO_UNITS[ntime - 1].ljust(12)
    state = {"count": 0}

    def exact(t, s):
        out.append("Zero at t= " + e(t, 5) + " " + unit + "                   slope= " + e(s, 5))
        state["count"] += 1

    def pause():
        if nrm > 0 and state["count"] == nrm:
            out.append("<CR> To continue ")
            state["count"] = 0

    if Y(i0) == 0:
        exact(X(i0), (Y(i0 + 1) - Y(i0)) / dt)
    pause()
    for i in range(i0 + 1, iend):
        if (Y(i - 1) == 0) != (Y(i) == 0):
            if i + 2 <= n and Y(i + 2) == 0:
                out.append("This variable is zero up to ")
            exact(X(i), (Y(i + 1) - Y(i - 1)) * 0.5 / dt)
        if Y(i) * Y(i + 1) < 0:
            t = X(i) - Y(i) * dt / (Y(i + 1) - Y(i))
            if crossings is not None:
                crossings.append(t)
            out.append("Zero at t= " + e(t, 5) + " " + unit + " (interpolated)    slope= " + e((Y(i + 1) - Y(i)) / dt, 5))
            state["count"] += 1
        pause()
    if iend >= i0 and Y(iend) == 0:
        if iend - 2 >= 1 and Y(iend - 2) == 0:
            out.append("This variable is zero up to ")
        s = (Y(iend) - Y(iend - 1)) / dt if iend >= 2 else (Y(iend + 1) - Y(iend)) / dt
        exact(X(iend), s)
    return out


def peaks(x, y, tbeg, tend, ntime, nrm):
    out = ["", "", "PEAKS OF N1    -N2    ", ""]
    n = len(x)
    i0, iend = window(x, tbeg, tend)
    if i0 + 1 > n:
        return out
    M = lambda i: abs(y[i - 1])
    unit = PEAK_UNITS[ntime - 1].ljust(12)
    line = lambda i: "Peak at " + e(x[i - 1], 6) + " " + unit + "= " + e(y[i - 1], 6)
    if M(i0) > M(i0 + 1):
        out.append(line(i0))
    count = 0
    for i in range(i0, iend - 1):
        if i + 2 > n:
            break
        if M(i) < M(i + 1) and M(i + 1) > M(i + 2):
            out.append(line(i + 1))
            count += 1
        if nrm > 0 and count == nrm:
            out.append("<CR> To continue ")
            count = 0
    if iend >= i0 and iend >= 2 and M(iend - 1) < M(iend):
        out.append(line(iend))
    return out


def sine(ntime):
    # 50 Hz sampled a third of a step off the zeros: no sample is 0.
    f, dt = 50.0, 1e-4
    scale = 1000.0 if ntime == 4 else 1.0
    t = [(i + 1.0 / 3.0) * dt for i in range(0, 401)]
    y = [math.sin(2 * math.pi * f * a) for a in t]
    x = [a * scale for a in t]
    return x, y, x[0], x[-1], ntime, 1000


def case(name):
    if name == "sine_s":
        return sine(3)
    if name == "sine_ms":
        return sine(4)
    xs = lambda n: [float(i) for i in range(n)]
    if name == "touch":
        return xs(4), [2.0, 0.0, 3.0, 4.0], 0.0, 3.0, 3, 22
    if name == "stretch":
        return xs(7), [1.0, 0.0, 0.0, 0.0, 0.0, 2.0, 3.0], 0.0, 6.0, 3, 22
    if name == "plateau":
        return xs(6), [1.0, 3.0, 3.0, 1.0, 2.0, 1.0], 0.0, 5.0, 2, 22
    if name == "trough":
        return xs(5), [0.0, -1.0, -4.0, -2.0, 0.5], 0.0, 4.0, 1, 22
    if name == "one_point":
        return xs(5), [1.0, 2.0, 0.0, -1.0, -3.0], 2.0, 2.0, 5, 22
    if name == "last_sample":
        return xs(5), [1.0, -1.0, 0.0, 1.0, 0.0], 4.0, 4.0, 3, 22
    if name == "page":
        # 21 single crossings, then a point that leaves zero and crosses at
        # once: the count goes from 21 to 23 and never meets 22 again.
        y = [(-1.0) ** k for k in range(22)] + [0.0, 1.0, -1.0] + [(-1.0) ** k for k in range(30)]
        return xs(len(y)), y, 0.0, float(len(y) - 1), 3, 22
    if name == "page_peaks":
        y = [(-1.0) ** k * (1.0 + (k % 2)) for k in range(60)]
        return xs(len(y)), y, 0.0, float(len(y) - 1), 3, 22
    raise SystemExit("unknown case " + name)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    x, y, tbeg, tend, ntime, nrm = case(argv[1])
    crossings = []
    z = zeroes(x, y, tbeg, tend, ntime, nrm, crossings)
    if argv[1].startswith("sine"):
        scale = 1000.0 if ntime == 4 else 1.0
        dt = x[1] - x[0]
        assert len(crossings) == 4, crossings
        for t in crossings:
            k = round(t / scale * 100.0)
            assert abs(t - k / 100.0 * scale) <= dt * dt, (t, k)
    print("x " + " ".join(repr(a) for a in x))
    print("y " + " ".join(repr(a) for a in y))
    print("window %r %r %d %d" % (tbeg, tend, ntime, nrm))
    print("--- zeroes")
    print("\n".join(z))
    print("--- peaks")
    print("\n".join(peaks(x, y, tbeg, tend, ntime, nrm)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
