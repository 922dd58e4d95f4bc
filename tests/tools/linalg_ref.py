#!/usr/bin/python3
"""Reference values for the dense QR, least-squares and matrix-function tests.

Writes seeded random real and complex matrices together with what numpy and
scipy make of them, one record per case, as plain text:

  lstsq <rows> <cols> <complex>      followed by lines A, B, X
  square <n> <complex> <label>       followed by lines A, EIG, EXP, SQRT

Every matrix line is row-major; a complex value is written as "re im".
Usage: linalg_ref.py OUTPUT
"""
import sys

import numpy as np
import scipy.linalg as sl


def flat(values, cplx):
    values = np.asarray(values).ravel()
    if cplx:
        return " ".join("%.17g %.17g" % (v.real, v.imag) for v in values)
    return " ".join("%.17g" % v.real for v in values)


def random_matrix(rng, rows, cols, cplx):
    a = rng.standard_normal((rows, cols))
    if cplx:
        a = a + 1j * rng.standard_normal((rows, cols))
    return a


def line_matrices(phases, f):
    """Per-km Z and Y of a simple overhead line with complex-depth earth return."""
    mu0 = 1.256637061e-6
    eps0 = 8.854187817e-12
    rho = 100.0
    w = 2 * np.pi * f
    p = np.sqrt(rho / (1j * w * mu0))
    xs = np.array([-6.0, 0.0, 6.0, -6.0, 0.0, 6.0][:phases]) + (0.0 if phases == 3 else 0.3)
    ys = np.array([20.0, 21.0, 20.0, 30.0, 31.0, 30.0][:phases])
    r = 0.015
    rdc = 0.06e-3
    z = np.zeros((phases, phases), complex)
    pot = np.zeros((phases, phases))
    for i in range(phases):
        for k in range(phases):
            if i == k:
                z[i, k] = rdc + 1j * w * 2e-7 * np.log((2 * (ys[i] + p)) / r)
                pot[i, k] = np.log(2 * ys[i] / r)
            else:
                d = np.hypot(xs[i] - xs[k], ys[i] - ys[k])
                dd = np.sqrt((xs[i] - xs[k]) ** 2 + (ys[i] + ys[k] + 2 * p) ** 2)
                z[i, k] = 1j * w * 2e-7 * np.log(dd / d)
                pot[i, k] = np.log(np.hypot(xs[i] - xs[k], ys[i] + ys[k]) / d)
    y = 1j * w * 2 * np.pi * eps0 * np.linalg.inv(pot)
    return z * 1000.0, y * 1000.0


def main():
    rng = np.random.default_rng(20261213)
    out = []
    shapes = [(1, 1), (2, 2), (3, 3), (5, 5), (8, 8), (12, 12),
              (4, 2), (7, 3), (12, 5), (12, 1), (2, 4), (3, 7), (5, 12), (1, 6)]
    for cplx in (False, True):
        for rows, cols in shapes:
            a = random_matrix(rng, rows, cols, cplx)
            b = random_matrix(rng, rows, 1, cplx).ravel()
            x = np.linalg.lstsq(a, b, rcond=None)[0]
            out.append("lstsq %d %d %d" % (rows, cols, int(cplx)))
            out.append("A " + flat(a, cplx))
            out.append("B " + flat(b, cplx))
            out.append("X " + flat(x, cplx))

    def square(a, label):
        n = a.shape[0]
        t, _ = sl.schur(a.astype(complex), output="complex")
        out.append("square %d %d %s" % (n, int(np.iscomplexobj(a)), label))
        cplx = np.iscomplexobj(a)
        out.append("A " + flat(a, cplx))
        out.append("EIG " + flat(np.diag(t), True))
        out.append("EXP " + flat(sl.expm(a), cplx))
        out.append("SQRT " + flat(sl.sqrtm(a.astype(complex)), True))

    for cplx in (False, True):
        for n in range(1, 13):
            # A real eigenvalue on the negative axis has no principal root
            # (its sign follows rounding): draw again.
            while True:
                a = random_matrix(rng, n, n, cplx) / np.sqrt(n)
                eig = np.linalg.eigvals(a)
                if not np.any((eig.real < 0) & (np.abs(eig.imag) < 1e-6)):
                    break
            square(a, "random")
    # Real matrices whose eigenvalues come in complex pairs.
    for n in (2, 4, 7):
        blocks = np.zeros((n, n))
        for k in range(0, n - 1, 2):
            blocks[k:k + 2, k:k + 2] = [[1.0 + k, -2.0 - k], [2.0 + k, 1.0 + k]]
        if n % 2:
            blocks[n - 1, n - 1] = 0.5
        basis = rng.standard_normal((n, n)) + n * np.eye(n)
        square(basis @ blocks @ np.linalg.inv(basis) / n, "pairs")
    # Y·Z of lines scaled by the fits' factor, 0.01 Hz to 1 MHz.
    for phases in (3, 6):
        for f in np.logspace(-2, 6, 9):
            z, y = line_matrices(phases, f)
            factor = 47746.0 / f
            square(factor * factor * (y @ z), "line%d_%.3g" % (phases, f))

    with open(sys.argv[1], "w") as fh:
        fh.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
