"""Reference of the surge source fit, straight from the waveform formulas.

  times W X1 X2 N [W X1 X2 N ...]
      one row per case: the times (us) at the levels 0.1 0.3 0.5 0.9 1,
      found with brentq on the exact waveform.
  check W DEF TF TH N V8 V9 V10 [...]
      one row per case: the final objective of scipy's L-BFGS-B from the
      same start, and the largest relative error of the front time and the
      time to half value re-measured on a dense grid of the waveform that the
      stored values V8 V9 V10 describe.
"""
import math
import sys

import numpy as np
from scipy.optimize import brentq, minimize

LEVELS = (0.1, 0.3, 0.5, 0.9, 1.0)


def shape(w, x1, x2, n):
    """(f, tp): the waveform as a function of t in us and its peak time."""
    if w == 1:
        tau2 = (x1 + x2) / n
        k = x1 ** (n + 1) / x2
        return (lambda t: t ** n / (k + t ** n) * math.exp(-t / tau2)), x1
    if w == 2:
        a, b = -1.0 / x2, -1.0 / x1
        tp = math.log(a / b) / (b - a)
        return (lambda t: math.exp(a * t) - math.exp(b * t)), tp
    return (lambda t: (t / x2) ** x1 * math.exp(-t / x2)), x1 * x2


def time_at(w, level, x1, x2, n):
    f, tp = shape(w, x1, x2, n)
    fp = f(tp)
    if level == 1.0:
        return tp
    target = level * fp
    if level == 0.5:
        hi = tp * 2 + 1
        while f(hi) > target:
            hi *= 2
        return brentq(lambda t: f(t) - target, tp, hi, xtol=1e-14, rtol=1e-13)
    return brentq(lambda t: f(t) - target, 1e-300, tp, xtol=1e-14, rtol=1e-13)


def front_tail(t, d):
    if d == 0:
        return t(1.0), t(0.5)
    if d == 10:
        a, b = t(0.1), t(0.9)
        return (b - a) / 0.8, t(0.5) - 1.125 * a + 0.125 * b
    if d == 30:
        a, b = t(0.3), t(0.9)
        return (b - a) / 0.6, t(0.5) - 1.5 * a + 0.5 * b
    if d == 50:
        return t(0.9) - t(0.1), t(0.5)
    return 0.0, 0.0


def objective(w, d, tf, th, n, x1, x2):
    try:
        t1, t2 = front_tail(lambda p: time_at(w, p, x1, x2, n), d)
    except (ValueError, ZeroDivisionError, OverflowError):
        return 1e6
    return (1 - t1 * 1e-6 / tf) ** 2 + (1 - t2 * 1e-6 / th) ** 2


def start(w, tf, th, n):
    if w == 1:
        x1 = 2 * tf * 1e6
        return x1, th * 1e6 * n - x1
    if w == 2:
        return tf * 5e5, th * 1e6
    return 2 * tf / th, th * 1e6


def scipy_fit(w, d, tf, th, n):
    h = 5e-5

    def cost(x):
        x1, x2 = x
        f = objective(w, d, tf, th, n, x1, x2)
        g = [(objective(w, d, tf, th, n, x1 + h, x2) - objective(w, d, tf, th, n, x1 - h, x2)) / (2 * h),
             (objective(w, d, tf, th, n, x1, x2 + h) - objective(w, d, tf, th, n, x1, x2 - h)) / (2 * h)]
        return f, np.array(g)

    x0 = np.maximum(np.array(start(w, tf, th, n)), 0.001)
    r = minimize(cost, x0, jac=True, method="L-BFGS-B", bounds=[(0.001, None)] * 2,
                 options={"maxcor": 2, "maxiter": 100, "gtol": 1e-12, "ftol": 1e-12})
    return float(r.fun)


def dense_times(w, x1, x2, n):
    """Times at the levels measured on a dense grid (linear interpolation)."""
    f, tp = shape(w, x1, x2, n)
    t = np.concatenate([np.linspace(0.0, tp, 200001), np.linspace(tp, tp * 40 + 40 * x2, 400001)[1:]])
    if w == 1:
        tau2 = (x1 + x2) / n
        k = x1 ** (n + 1) / x2
        y = t ** n / (k + t ** n) * np.exp(-t / tau2)
    elif w == 2:
        y = np.exp(-t / x2) - np.exp(-t / x1)
    else:
        y = (t / x2) ** x1 * np.exp(-t / x2)
    ip = int(np.argmax(y))
    peak = y[ip]
    out = {1.0: t[ip]}
    for p in (0.1, 0.3, 0.9):
        j = int(np.argmax(y[: ip + 1] >= p * peak))
        out[p] = t[j - 1] + (p * peak - y[j - 1]) * (t[j] - t[j - 1]) / (y[j] - y[j - 1])
    j = ip + int(np.argmax(y[ip:] <= 0.5 * peak))
    out[0.5] = t[j - 1] + (0.5 * peak - y[j - 1]) * (t[j] - t[j - 1]) / (y[j] - y[j - 1])
    return out


def stored_to_x(w, n, v8, v9, v10):
    if w == 1:
        x1 = v9 * 1e6
        return x1, v10 * 1e6 * n - x1
    if w == 2:
        return -1e6 / v9, -1e6 / v8
    return v8, v9 * 1e6


def main(argv):
    mode, vals = argv[0], [float(v) for v in argv[1:]]
    if mode == "times":
        for i in range(0, len(vals), 4):
            w, x1, x2, n = int(vals[i]), vals[i + 1], vals[i + 2], vals[i + 3]
            print(" ".join("%.17g" % time_at(w, p, x1, x2, n) for p in LEVELS))
    elif mode == "check":
        for i in range(0, len(vals), 8):
            w, d, tf, th, n, v8, v9, v10 = int(vals[i]), int(vals[i + 1]), *vals[i + 2:i + 8]
            best = scipy_fit(w, d, tf, th, n)
            x1, x2 = stored_to_x(w, n, v8, v9, v10)
            times = dense_times(w, x1, x2, n)
            t1, t2 = front_tail(lambda p: times[p], d)
            err = max(abs(1 - t1 * 1e-6 / tf), abs(1 - t2 * 1e-6 / th))
            print("%.17g %.17g" % (best, err))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
