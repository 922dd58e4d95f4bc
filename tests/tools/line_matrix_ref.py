#!/usr/bin/python3
"""numpy references for the coupled line tests; a JSON task in the file
named by the argument.

  {"task": "eig", "m": [[..]]}                 sorted real eigenvalues
  {"task": "tdiag", "ti": [[..]], "d": [[re, im], ..]}
                                               Ti diag(d) Ti^T, rows of
                                               re im pairs
  {"task": "trap", "r": [[..]], "l": [[..]], "rload": x, "dt": h,
   "steps": n, "amp": [..], "freq": f}
      n coupled R-L branches from ideal sources amp_k sin(w t) (0 at t = 0)
      into load resistors to ground, by the trapezoidal rule; rows of the
      load voltages from t = 0.
"""
import json
import sys

import numpy as np


def main():
    with open(sys.argv[1]) as f:
        q = json.load(f)
    task = q["task"]
    if task == "eig":
        w = np.linalg.eigvals(np.array(q["m"], dtype=float))
        for x in sorted(w.real):
            print("%.17g" % x)
    elif task == "tdiag":
        ti = np.array(q["ti"], dtype=float)
        d = np.array([complex(a, b) for a, b in q["d"]])
        m = ti @ np.diag(d) @ ti.T
        for row in m:
            print(" ".join("%.17g %.17g" % (z.real, z.imag) for z in row))
    elif task == "trap":
        r = np.array(q["r"], dtype=float)
        l = np.array(q["l"], dtype=float)
        n = r.shape[0]
        h = q["dt"]
        rt = r + q["rload"] * np.eye(n)
        plus = 2 * l / h + rt
        minus = 2 * l / h - rt
        amp = np.array(q["amp"], dtype=float)
        w = 2 * np.pi * q["freq"]
        i = np.zeros(n)
        vs_old = np.zeros(n)
        print(" ".join("0" for _ in range(n)))
        for k in range(1, q["steps"] + 1):
            vs = amp * np.sin(w * k * h)
            i = np.linalg.solve(plus, vs + vs_old + minus @ i)
            vs_old = vs
            print(" ".join("%.17g" % x for x in q["rload"] * i))


if __name__ == "__main__":
    main()
