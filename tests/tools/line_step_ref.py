#!/usr/bin/python3
"""The exact step response of a line or cable section, from the textbook
per-unit-length matrices of overhead_ref.py or cable_ref.py, by the
numerical Laplace transform. A JSON task in the file named by the argument:

  {"case": PATH, "kind": "overhead" | "cable", "length": km, "E": volts,
   "rl": ohms, "dt": s, "T": s}

The case is a section text as lcc-params reads it. Phase 1 of the sending
end is held at the step E from t = 0 by an ideal source; phase 1 of the
receiving end goes to ground through rl; every other phase is open at both
ends.

At s = c + jw the section is the two-port of its matrices Z(s), Y(s) (per
km, the frequency taken complex, f = s / (2 pi j)): with G = sqrt(Y Z) ...
written through the modes of Z Y = T diag(g^2) T^-1,

  I_s = Yc (coth(G l) V_s - csch(G l) V_r),
  I_r = Yc (coth(G l) V_r - csch(G l) V_s),  Yc = Z^-1 T diag(g) T^-1,

the currents flowing into the section at its ends; coth and csch of the
modes stay finite however much a mode is damped. With the terminations
this gives V_r1(s) for the step E/s, and

  v(t) = exp(c t)/T2 * 2 Re sum_k w_k V(c + j k 2 pi/T2) exp(j k 2 pi t/T2)

over k = 0 .. N - 1 (k = 0 at half weight), T2 = 2 T, N = T2/(2 dt), the
damping c = 2 ln(N)/T2 and the window w_k = sigma factors
sin(pi k/N)/(pi k/N) against Gibbs' ringing (Wedepohl and Wilcox's
numerical Laplace transform).

Prints one line per multiple of dt from 0 to T: t, v_r1.
"""
import cmath
import json
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cable_ref  # noqa: E402
import overhead_ref  # noqa: E402


def matrices(kind, s, f):
    return (overhead_ref if kind == "overhead" else cable_ref).matrices(s, f)


def far_end(kind, sec, length, E, rl, s):
    f = s / (2j * math.pi)
    z, y = matrices(kind, sec, f)
    n = z.shape[0]
    lam, t = np.linalg.eig(z @ y)
    g = np.sqrt(lam.astype(complex))
    g = np.where(g.real < 0, -g, g)
    ti = np.linalg.inv(t)
    yc = np.linalg.solve(z, t @ np.diag(g) @ ti)
    gl = g * length
    coth = t @ np.diag(1 / np.tanh(gl)) @ ti
    csch = t @ np.diag(1 / np.sinh(gl)) @ ti
    a = yc @ coth
    b = -yc @ csch
    # Unknowns: V_s of phases 2..n, then V_r of all phases.
    m = 2 * n - 1
    lhs = np.zeros((m, m), complex)
    rhs = np.zeros(m, complex)
    es = E / s
    row = 0
    for k in range(1, n):  # I_s,k = 0
        lhs[row, : n - 1] = a[k, 1:]
        lhs[row, n - 1 :] = b[k, :]
        rhs[row] = -a[k, 0] * es
        row += 1
    for k in range(n):  # I_r,k = -V_r1/rl for k = 0, else 0
        lhs[row, : n - 1] = b[k, 1:]
        lhs[row, n - 1 :] = a[k, :]
        if k == 0:
            lhs[row, n - 1] += 1.0 / rl
        rhs[row] = -b[k, 0] * es
        row += 1
    x = np.linalg.solve(lhs, rhs)
    return x[n - 1]


def main():
    task = json.load(open(sys.argv[1]))
    kind = task["kind"]
    sec = (overhead_ref if kind == "overhead" else cable_ref).read_case(task["case"])
    dt, T = task["dt"], task["T"]
    T2 = 2.0 * T
    N = int(round(T2 / (2.0 * dt)))
    c = 2.0 * math.log(N) / T2
    dw = 2.0 * math.pi / T2
    k = np.arange(N)
    v = np.array([far_end(kind, sec, task["length"], task["E"], task["rl"], complex(c, kk * dw)) for kk in k])
    sigma = np.ones(N)
    sigma[1:] = np.sin(math.pi * k[1:] / N) / (math.pi * k[1:] / N)
    weight = sigma * np.where(k == 0, 0.5, 1.0)
    steps = int(round(T / dt))
    times = np.arange(steps + 1) * dt
    phase = np.exp(1j * np.outer(times, k * dw))
    out = np.exp(c * times) / T2 * 2.0 * (phase @ (weight * v)).real
    for tm, val in zip(times, out):
        print("%.17g %.17g" % (tm, val))


if __name__ == "__main__":
    main()
