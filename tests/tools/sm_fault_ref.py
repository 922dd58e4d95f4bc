#!/usr/bin/python3
"""A synchronous machine in star, its neutral solidly grounded, running
without load at its rated speed, shorted at its three terminals at tf: the
continuous solution of its coil equations and of its one-mass shaft,
integrated by solve_ivp with tight tolerances.

The model, in the phase frame of the stator and the frame of the rotor:
  stator phases  d(psi_abc)/dt = -v_abc - Ra*i_abc     (generator reference:
                                                        the current leaves
                                                        the terminal)
  rotor coil k   d(psi_k)/dt   = -Rk*i_k - u_k          (u_f = -Rf*if0, the
                                                        field voltage that
                                                        holds if0; the other
                                                        coils shorted)
  shaft          J*d(w)/dt = -Te,  d(theta)/dt = w      (mechanical; no load
                                                        and no damping)
  torque         Te = p*(psi_d*i_q - psi_q*i_d)
with the flux linkages (Ld = Lad + Ll, Lq = Laq + Ll)
  psi_d  = Ld*i_d + Lad*(i_f + i_kd)
  psi_q  = Lq*i_q + Laq*(i_g + i_kq)
  psi_0  = L0*i_0
  psi_f  = (Lad + Lkf + Lf)*i_f + (Lad + Lkf)*i_kd + Lad*i_d
  psi_kd = (Lad + Lkf)*i_f + (Lad + Lkf + Lkd)*i_kd + Lad*i_d
  psi_g  = (Laq + Lg)*i_g + Laq*i_kq + Laq*i_q
  psi_kq = Laq*i_g + (Laq + Lkq)*i_kq + Laq*i_q
and the phase quantities the orthonormal rotation of the axis quantities at
the electrical angle p*theta:
  x_i = sqrt(2/3)*(x_d*cos(a_i) + x_q*sin(a_i)) + x_0/sqrt(3),
  a_i = p*theta - i*2*pi/3.
Before tf no current flows: the phase-a voltage V*cos(w*t + phi) gives
v_q = V*sqrt(3/2) = w*psi_d, so if0 = v_q/(w*Lad), and p*theta = w*t + phi +
pi/2. From tf on the terminals see Rsw and Lsw to ground:
v_abc = Rsw*i_abc + Lsw*d(i_abc)/dt; the state is then the flux linkage of
each phase with its fault path, psi_abc + Lsw*i_abc, and Lsw adds to the
d-, q- and 0-axis self inductances when the currents are found from it.

Arguments (key=value): Ra Ll Lad Laq L0 Lkf Lf Lkd Lg Lkq Rf Rkd Rg Rkq p V
f phi (degrees) J Rsw [Lsw, default 0] tf T dt.
Prints one row per multiple of dt from 0 to T: t, i_a, i_b, i_c, Te, w.
"""
import math
import sys

import numpy as np
from scipy.integrate import solve_ivp


def main(argv):
    m = {}
    for arg in argv[1:]:
        k, _, v = arg.partition("=")
        m[k] = float(v)
    p = m["p"]
    we = 2 * math.pi * m["f"]
    lad, laq, ll = m["Lad"], m["Laq"], m["Ll"]
    # Currents and fluxes in the order d, q, 0, f, kd, g, kq.
    L = np.zeros((7, 7))
    L[0, 0] = lad + ll
    L[1, 1] = laq + ll
    L[2, 2] = m["L0"]
    lfkd = lad + m["Lkf"]
    L[3, 3] = lfkd + m["Lf"]
    L[4, 4] = lfkd + m["Lkd"]
    L[3, 4] = L[4, 3] = lfkd
    for k in (3, 4):
        L[0, k] = L[k, 0] = lad
    L[5, 5] = laq + m["Lg"]
    L[6, 6] = laq + m["Lkq"]
    L[5, 6] = L[6, 5] = laq
    for k in (5, 6):
        L[1, k] = L[k, 1] = laq
    Lpath = L.copy()
    for k in range(3):
        Lpath[k, k] += m.get("Lsw", 0.0)
    Linv = np.linalg.inv(Lpath)
    rrot = np.array([m["Rf"], m["Rkd"], m["Rg"], m["Rkq"]])
    s23, s13 = math.sqrt(2.0 / 3.0), 1.0 / math.sqrt(3.0)

    def rotation(theta_e):
        a = theta_e - np.arange(3) * 2 * math.pi / 3
        return np.column_stack((s23 * np.cos(a), s23 * np.sin(a), np.full(3, s13)))

    vq = m["V"] / s23
    if0 = vq / (we * lad)
    u = np.array([-m["Rf"] * if0, 0.0, 0.0, 0.0])
    theta0 = (math.radians(m["phi"]) + math.pi / 2) / p
    w0 = we / p
    tf = m["tf"]

    def currents(y):
        P = rotation(p * y[8])
        axes = P.T @ y[0:3]
        return P, Linv @ np.concatenate((axes, y[3:7]))

    def rhs(t, y):
        P, i = currents(y)
        iabc = P @ i[0:3]
        v = m["Rsw"] * iabc
        dpsi = -v - m["Ra"] * iabc
        drot = -rrot * i[3:7] - u
        psi = L @ i
        te = p * (psi[0] * i[1] - psi[1] * i[0])
        return np.concatenate((dpsi, drot, [-te / m["J"], y[7]]))

    # The state at tf, the machine having turned at its speed until then.
    ipre = np.array([0.0, 0.0, 0.0, if0, 0.0, 0.0, 0.0])
    psi = L @ ipre
    P = rotation(p * (theta0 + w0 * tf))
    y0 = np.concatenate((P @ psi[0:3], psi[3:7], [w0, theta0 + w0 * tf]))
    steps = int(round(m["T"] / m["dt"]))
    times = np.arange(steps + 1) * m["dt"]
    after = times[times >= tf - 1e-12 * m["dt"]]
    sol = solve_ivp(rhs, (tf, times[-1]), y0, method="DOP853", t_eval=after, rtol=1e-12, atol=1e-9)
    if not sol.success:
        print(sol.message, file=sys.stderr)
        return 1
    for t in times[times < tf - 1e-12 * m["dt"]]:
        print("%.17g 0 0 0 0 %.17g" % (t, w0))
    for j, t in enumerate(sol.t):
        y = sol.y[:, j]
        P, i = currents(y)
        iabc = P @ i[0:3]
        psi = L @ i
        te = p * (psi[0] * i[1] - psi[1] * i[0])
        print("%.17g %.17g %.17g %.17g %.17g %.17g" % (t, iabc[0], iabc[1], iabc[2], te, y[7]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
