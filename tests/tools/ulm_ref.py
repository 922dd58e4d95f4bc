#!/usr/bin/python3
"""Independent check of a universal line model printed by lcc-fit --show.

Reads the printed per-unit-length matrices (ohm/km, S/km), adds the discharge
conductance the fit adds, and computes with numpy/scipy the exact
characteristic admittance Yc = N^-1 Y' and propagation matrix
H = expm(-N l), N = sqrtm(Y' Z), at every fitting frequency and at the
steady-state frequency. The printed model is evaluated on its own (poles,
residues, constant terms, group delays) and compared:

  yc_rms     root-mean-square error of the upper-triangle Yc elements
  h_rms      root-mean-square error of all H elements
  h_max      the largest error of an H element at one fitting frequency,
             and that frequency
  yc_rel     the largest error of Yc relative to Yc's own size (Frobenius
             norms) at one fitting frequency, and that frequency
  ss_model   largest difference between the printed steady-state matrices and
             those rebuilt here from the printed model (formula check)
  ss_yc ss_y ss_inv   largest difference between the printed SteadyYc,
             SteadyY, SteadyInv and the exact two-port at the steady-state
             frequency, each followed by the largest exact element
"""
import sys

import numpy as np
from scipy.linalg import expm, sqrtm


def parse(path):
    zy, extra = [], []
    model = {"GroupPoles": {}, "Tau": {}, "YcPoles": {}, "YcResidues": {}, "YcD": {}, "HPoles": {},
             "HResidues": {}, "SteadyYc": {}, "SteadyY": {}, "SteadyInv": {}, "freq": {}}
    cur = None
    in_zy = False
    with open(path) as fh:
        for line in fh:
            w = line.split()
            if not w:
                continue
            k = w[0]
            if k == "zy":
                in_zy = True
                continue
            if k in ("f", "fx") and in_zy:
                cur = {"Z": {}, "Y": {}}
                (zy if k == "f" else extra).append(cur)
                if k == "f":
                    cur["f"] = float(w[1])
                continue
            if k in ("Z", "Y") and in_zy:
                cur[k][(int(w[1]), int(w[2]))] = complex(float(w[3]), float(w[4]))
                continue
            if k in ("fit", "status", "info", "error", "result"):
                in_zy = False
            if k == "Settings":
                model["DischargeTime"] = float(w[9])
            elif k in ("NumPhases", "PolesY", "ModesH", "PolesH"):
                model[k] = int(w[1])
            elif k in ("FreqSS", "LengthKm", "FreqMatrix"):
                model[k] = float(w[1])
            elif k == "GroupPoles":
                model[k][int(w[1])] = int(w[2])
            elif k in ("Tau", "YcPoles", "YcD", "HPoles", "freq"):
                model[k][int(w[1])] = complex(float(w[2]), float(w[3]))
            elif k in ("YcResidues", "HResidues", "SteadyYc", "SteadyY", "SteadyInv"):
                model[k][(int(w[1]), int(w[2]))] = complex(float(w[3]), float(w[4]))
    return zy, extra, model


def to_matrix(d, rows, cols):
    m = np.zeros((rows, cols), dtype=complex)
    for (i, j), v in d.items():
        m[i, j] = v
    return m


def to_vector(d):
    return np.array([d[i] for i in range(len(d))])


def exact(z, y, g, length):
    y = y + np.diag(g)
    n = np.asarray(sqrtm(y @ z), dtype=complex)
    return np.linalg.solve(n, y), expm(-n * length)


def main():
    zy, extra, m = parse(sys.argv[1])
    n = m["NumPhases"]
    nt = n * (n + 1) // 2
    length = m["LengthKm"]
    f = np.array([e["f"] for e in zy])
    zs = [to_matrix(e["Z"], n, n) for e in zy + extra]
    ys = [to_matrix(e["Y"], n, n) for e in zy + extra]
    g = np.array([ys[0][k, k].imag / (2 * np.pi * f[0]) / m["DischargeTime"] for k in range(n)])

    yc_poles = to_vector(m["YcPoles"])
    yc_res = to_matrix(m["YcResidues"], nt, len(yc_poles))
    yc_d = to_vector(m["YcD"]).real
    h_poles = to_vector(m["HPoles"])
    h_res = to_matrix(m["HResidues"], n * n, len(h_poles))
    taus = to_vector(m["Tau"]).real
    tau_of_pole = np.concatenate([[taus[gi]] * m["GroupPoles"][gi] for gi in range(m["ModesH"])])

    def model_yc(s):
        rows = yc_res @ (1.0 / (s - yc_poles)) + yc_d
        out = np.zeros((n, n), dtype=complex)
        r = 0
        for i in range(n):
            for k in range(i, n):
                out[i, k] = out[k, i] = rows[r]
                r += 1
        return out

    def model_h(s):
        return (h_res @ (np.exp(-s * tau_of_pole) / (s - h_poles))).reshape(n, n)

    iu = np.triu_indices(n)
    yc_sq = h_sq = 0.0
    h_max = (0.0, 0.0)
    yc_rel = (0.0, 0.0)
    for fm, z, y in zip(f, zs, ys):
        yc, h = exact(z, y, g, length)
        s = 2j * np.pi * fm
        yc_sq += np.sum(np.abs(model_yc(s)[iu] - yc[iu]) ** 2)
        h_sq += np.sum(np.abs(model_h(s) - h) ** 2)
        h_max = max(h_max, (np.max(np.abs(model_h(s) - h)), fm))
        yc_rel = max(yc_rel, (np.linalg.norm(model_yc(s) - yc) / np.linalg.norm(yc), fm))
    print("yc_rms %.17g" % np.sqrt(yc_sq / (nt * len(f))))
    print("h_rms %.17g" % np.sqrt(h_sq / (n * n * len(f))))
    print("h_max %.17g %.17g" % h_max)
    print("yc_rel %.17g %.17g" % yc_rel)

    def two_port(yc, h):
        eye = np.eye(n)
        inv = np.linalg.inv(eye - h @ h)
        return inv @ (eye + h @ h) @ yc, -2 * inv @ h @ yc

    s = 2j * np.pi * m["FreqSS"]
    printed = [to_matrix(m[k], n, n) for k in ("SteadyYc", "SteadyY", "SteadyInv")]
    myc = model_yc(s)
    rebuilt = [myc] + list(two_port(myc, model_h(s)))
    print("ss_model %.17g" % max(np.max(np.abs(a - b)) for a, b in zip(printed, rebuilt)))
    # The steady-state matrices are the last of the printed list.
    yc, h = exact(zs[-1], ys[-1], g, length)
    for name, a, b in zip(("ss_yc", "ss_y", "ss_inv"), printed, [yc] + list(two_port(yc, h))):
        print("%s %.17g %.17g" % (name, np.max(np.abs(a - b)), np.max(np.abs(b))))


main()
