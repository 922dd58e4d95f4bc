"""Reference optima of the optimisers' test functions from scipy.

Prints one line per case: name x1 x2 f, with
  nm_rosen    Nelder-Mead on Rosenbrock from (-1.2, 1), bounds [-2, 2]^2
  lbfgsb_rosen L-BFGS-B on Rosenbrock from (-1.2, 1), bounds [-2, 2]^2,
               gradient by central differences
  nm_rastrigin Nelder-Mead on 2-D Rastrigin from (0.3, -0.2), bounds [-5.12, 5.12]^2
"""
import numpy as np
from scipy.optimize import minimize


def rosen(x):
    return (1 - x[0]) ** 2 + 100 * (x[1] - x[0] ** 2) ** 2


def rastrigin(x):
    return 20 + sum(v * v - 10 * np.cos(2 * np.pi * v) for v in x)


def show(name, r):
    print(name, "%.12g %.12g %.12g" % (r.x[0], r.x[1], r.fun))


show("nm_rosen", minimize(rosen, [-1.2, 1], method="Nelder-Mead", bounds=[(-2, 2)] * 2,
                          options={"xatol": 1e-10, "fatol": 1e-12, "maxfev": 20000}))
show("lbfgsb_rosen", minimize(rosen, [-1.2, 1], method="L-BFGS-B", jac="3-point", bounds=[(-2, 2)] * 2,
                              options={"gtol": 1e-10, "ftol": 1e-15}))
show("nm_rastrigin", minimize(rastrigin, [0.3, -0.2], method="Nelder-Mead", bounds=[(-5.12, 5.12)] * 2,
                              options={"xatol": 1e-10, "fatol": 1e-12}))
