"""Torsional modes of a shaft: the eigenvalues and eigenvectors of J^-1 K.

Arguments: the inertias J_i (kg m^2), then "/", then the spring constants
K_k (N m/rad) of the sections between masses k and k+1. Prints one line per
mode with a non-zero eigenvalue, ascending: the eigenvalue (rad^2/s^2)
followed by the eigenvector, scaled to a largest entry of 1.
"""
import sys

import numpy as np


def main(args):
    cut = args.index("/")
    inertia = [float(x) for x in args[:cut]]
    springs = [float(x) for x in args[cut + 1:]]
    n = len(inertia)
    k = np.zeros((n, n))
    for i, s in enumerate(springs):
        k[i, i] += s
        k[i + 1, i + 1] += s
        k[i, i + 1] -= s
        k[i + 1, i] -= s
    values, vectors = np.linalg.eig(np.diag(1.0 / np.array(inertia)) @ k)
    order = np.argsort(values.real)
    for j in order:
        lam = values[j].real
        if lam <= 1e-9 * max(abs(values.real)):
            continue
        v = vectors[:, j].real
        v = v / v[np.argmax(abs(v))]
        print(" ".join(repr(float(x)) for x in [lam] + list(v)))


if __name__ == "__main__":
    main(sys.argv[1:])
