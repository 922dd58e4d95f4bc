#!/usr/bin/python3
"""scipy's side of the numerics benchmarks, to run beside bench_numerics:
L-BFGS-B on the 25-variable driver problem and K0, I0, I1 on 10^6 complex
arguments (the same grid as BesselBench.cpp)."""
import timeit

import numpy as np
from scipy.optimize import minimize
from scipy.special import iv, kv


def driver25(x):
    n = len(x)
    f = 0.25 * (x[0] - 1.0) ** 2 + np.sum((x[1:] - x[:-1] ** 2) ** 2)
    g = np.zeros(n)
    t1 = x[1] - x[0] ** 2
    g[0] = 2.0 * (x[0] - 1.0) - 16.0 * x[0] * t1
    for i in range(1, n - 1):
        t2 = t1
        t1 = x[i + 1] - x[i] ** 2
        g[i] = 8.0 * t2 - 16.0 * x[i] * t1
    g[n - 1] = 8.0 * t1
    return 4.0 * f, g


def run_driver():
    bounds = [(1.0, 100.0) if i % 2 == 0 else (-100.0, 100.0) for i in range(25)]
    return minimize(driver25, np.full(25, 3.0), jac=True, method="L-BFGS-B", bounds=bounds,
                    options={"maxcor": 5, "ftol": 1e7 * 2.220446049250313e-16, "gtol": 1e-5})


def bessel_grid():
    # 1000 moduli from 1e-3 to 1e3 times 1000 angles in (-pi/2, pi/2).
    r = np.logspace(-3, 3, 1000)
    a = np.linspace(-1.5, 1.5, 1000)
    return (r[:, None] * np.exp(1j * a[None, :])).ravel()


res = run_driver()
t = min(timeit.repeat(run_driver, number=20, repeat=5)) / 20
print("scipy L-BFGS-B driver25: %.1f us per run, %d evaluations, F = %.3g" % (t * 1e6, res.nfev, res.fun))
z = bessel_grid()
t = min(timeit.repeat(lambda: kv(0, z), number=1, repeat=5))
print("scipy kv(0, z) on %d arguments: %.1f ms" % (z.size, t * 1e3))
t = min(timeit.repeat(lambda: iv(0, z), number=1, repeat=5))
print("scipy iv(0, z) on %d arguments: %.1f ms" % (z.size, t * 1e3))
t = min(timeit.repeat(lambda: iv(1, z), number=1, repeat=5))
print("scipy iv(1, z) on %d arguments: %.1f ms" % (z.size, t * 1e3))
