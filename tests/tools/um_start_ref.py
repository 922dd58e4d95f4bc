#!/usr/bin/python3
"""A universal machine in star on an ideal balanced supply, its neutral
grounded, started from zero currents at its shaft's rated speed: the
continuous solution of its coupled-coil equations and of its one-mass
shaft, integrated by solve_ivp with tight tolerances.

The model, in the phase frame of the stator and the frame of the rotor:
  stator phases  d(psi_abc)/dt = -v_abc - R*i_abc       (generator reference:
                                                         the current leaves
                                                         the terminal)
  rotor coil k   d(psi_k)/dt   = -R_k*i_k               (shorted coils)
  shaft          J*d(w)/dt     = Tm - Te,  d(theta)/dt = w  (mechanical)
  torque         Te = p*(psi_d*i_q - psi_q*i_d)
with the flux linkages of the d, q and 0 axes and of the coils
  psi_d = (Ld + LMUD)*i_d + LMUD*sum(i_k over d-coils)
  psi_q = (Lq + LMUQ)*i_q + LMUQ*sum(i_k over q-coils)
  psi_0 = L0*i_0
  psi_k = LMUD*(i_d + sum of the d-coil currents) + Lk*i_k   (d-coil k)
  psi_k = LMUQ*(i_q + sum of the q-coil currents) + Lk*i_k   (q-coil k)
and the phase quantities the orthonormal rotation of the axis quantities
at the electrical angle p*theta:
  x_i = sqrt(2/3)*(x_d*cos(a_i) + x_q*sin(a_i)) + x_0/sqrt(3),
  a_i = p*theta - i*2*pi/3.
The supply is v_i(t) = V*cos(2*pi*f*t - i*2*pi/3). The machine starts
with every current 0, at the speed w0 and the shaft angle
(arg V1 + pi/2)/p = pi/(2p), V1 the positive-sequence voltage; Tm holds
the shaft at the torque of that start, 0.

Arguments (key=value): R L0 Ld Lq LMUD LMUQ p V f J w0 T dt and
dcoils=R,L;R,L... qcoils=R,L;...  (either may be empty).
Prints one row per multiple of dt from 0 to T: t, i_a, i_b, i_c, w.
"""
import math
import sys

import numpy as np
from scipy.integrate import solve_ivp


def parse(argv):
    a = {}
    for arg in argv[1:]:
        k, _, v = arg.partition("=")
        a[k] = v
    coils = lambda s: [tuple(float(x) for x in c.split(",")) for c in s.split(";") if c]
    num = {k: float(v) for k, v in a.items() if k not in ("dcoils", "qcoils")}
    return num, coils(a.get("dcoils", "")), coils(a.get("qcoils", ""))


def main(argv):
    m, dc, qc = parse(argv)
    p = m["p"]
    nd, nq = len(dc), len(qc)
    n = 3 + nd + nq  # d, q, 0, then the coils
    # Inductances of the axes and coils, currents in the order above.
    L = np.zeros((n, n))
    L[0, 0] = m["Ld"] + m["LMUD"]
    L[1, 1] = m["Lq"] + m["LMUQ"]
    L[2, 2] = m["L0"]
    dix = list(range(3, 3 + nd))
    qix = list(range(3 + nd, n))
    for group, axis, lm in ((dix, 0, m["LMUD"]), (qix, 1, m["LMUQ"])):
        for k in group:
            L[axis, k] = L[k, axis] = lm
            for l in group:
                L[k, l] = lm
    for k, (_, lk) in zip(dix + qix, dc + qc):
        L[k, k] += lk
    Linv = np.linalg.inv(L)
    rcoil = np.array([r for r, _ in dc + qc])
    s23, s13 = math.sqrt(2.0 / 3.0), 1.0 / math.sqrt(3.0)

    def rotation(theta_e):
        a = theta_e - np.arange(3) * 2 * math.pi / 3
        return np.column_stack((s23 * np.cos(a), s23 * np.sin(a), np.full(3, s13)))

    w_e = 2 * math.pi * m["f"]

    def currents(y):
        P = rotation(p * y[-1])
        axes = P.T @ y[0:3]
        i = Linv @ np.concatenate((axes, y[3:3 + nd + nq]))
        return P, i

    def rhs(t, y):
        P, i = currents(y)
        iabc = P @ i[0:3]
        v = m["V"] * np.cos(w_e * t - np.arange(3) * 2 * math.pi / 3)
        dpsi = -v - m["R"] * iabc
        dcoil = -rcoil * i[3:]
        psid = L[0] @ i
        psiq = L[1] @ i
        te = p * (psid * i[1] - psiq * i[0])
        dw = (0.0 - te) / m["J"]
        return np.concatenate((dpsi, dcoil, [dw, y[-2]]))

    y0 = np.zeros(n + 2)
    y0[-2] = m["w0"]
    y0[-1] = (0.0 + math.pi / 2) / p
    steps = int(round(m["T"] / m["dt"]))
    times = np.arange(steps + 1) * m["dt"]
    sol = solve_ivp(rhs, (0.0, times[-1]), y0, method="DOP853", t_eval=times, rtol=1e-12, atol=1e-12)
    if not sol.success:
        print(sol.message, file=sys.stderr)
        return 1
    for j, t in enumerate(sol.t):
        y = sol.y[:, j]
        P, i = currents(y)
        iabc = P @ i[0:3]
        print("%.17g %.17g %.17g %.17g %.17g" % (t, iabc[0], iabc[1], iabc[2], y[-2]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
