#!/usr/bin/python3
"""Optima of the bounded-minimiser test problems by scipy's L-BFGS-B.

Prints one line per problem: name, F, then X[1..N]. The problems are defined
the same way in tests/numerics/LbfgsbTest.cpp.
"""
import numpy as np
from scipy.optimize import minimize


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


def rosenbrock(x):
    f = np.sum(100.0 * (x[1:] - x[:-1] ** 2) ** 2 + (1.0 - x[:-1]) ** 2)
    g = np.zeros(len(x))
    g[:-1] = -400.0 * x[:-1] * (x[1:] - x[:-1] ** 2) - 2.0 * (1.0 - x[:-1])
    g[1:] += 200.0 * (x[1:] - x[:-1] ** 2)
    return f, g


def quadratic(x):
    n = len(x)
    w = np.arange(1.0, n + 1)
    t = np.array([2.0, 3.0, -4.0, 1.5, 0.5, -2.5])[:n]
    f = np.sum(w * (x - t) ** 2) + 0.5 * np.sum(x[:-1] * x[1:])
    g = 2.0 * w * (x - t)
    g[:-1] += 0.5 * x[1:]
    g[1:] += 0.5 * x[:-1]
    return f, g


def problems():
    n = 25
    yield ("driver25", driver25, np.full(n, 3.0),
           [(1.0, 100.0) if i % 2 == 0 else (-100.0, 100.0) for i in range(n)], 5)
    yield ("rosen2", rosenbrock, np.array([-1.2, 1.0]), [(-2.0, 0.5), (-1.0, 2.0)], 2)
    yield ("rosen10", rosenbrock, np.array([-1.2, 1.0] * 5), [(-2.0, 2.0)] * 10, 5)
    yield ("rosen10active", rosenbrock, np.array([-1.2, 1.0] * 5),
           [(-2.0, 0.8) if i % 3 == 2 else (-2.0, 2.0) for i in range(10)], 4)
    yield ("quadfixed", quadratic, np.zeros(6),
           [(0.7, 0.7), (None, -1.0), (0.0, None), (None, None), (None, 0.2), (-1.0, 1.0)], 3)
    yield ("unbounded", rosenbrock, np.array([-1.2, 1.0, -1.2, 1.0]), [(None, None)] * 4, 4)


for name, fun, x0, bounds, m in problems():
    res = minimize(fun, x0, jac=True, method="L-BFGS-B", bounds=bounds,
                   options={"maxcor": m, "ftol": 1e-16, "gtol": 1e-11, "maxiter": 100000, "maxfun": 100000})
    print(name, "%.17g" % res.fun, " ".join("%.17g" % v for v in res.x))
