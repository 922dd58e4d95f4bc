#!/usr/bin/python3
"""A fitted universal line model against the line it stands for, between its
fitting frequencies as at them (Debian python3-numpy under /usr/bin/python3).

    fitted_h_ref.py DUMP PARAMS DISCHARGE

DUMP is `lcc-fit CASE --model ulm` (the model: poles, residues and delays,
the fitting frequencies "freq"); PARAMS is `lcc-params CASE F...` on a dense
grid of frequencies (Z in ohm/km and Y in S/km per "f F" block, the section
length as "TRLength" in m); DISCHARGE the model's discharge time (s).

The line's own propagation function is H = exp(-√(Y'·Z)·l) and its
characteristic admittance Yc = √(Y'·Z)⁻¹·Y', both through the eigenvectors
of Y'·Z (each mode's γ with its real part above 0), Y' the shunt admittance
with the model's discharge conductance C/T added to every phase (C from the
first fitting frequency, as the model takes it). The model's are evaluated
from its poles and residues, H with each group's delay factor e^(-s·tau).

Prints per frequency "f gain hErr ycErr" (gain: the largest modulus of the
eigenvalues of the model's H; hErr the largest element difference of H;
ycErr the relative Frobenius difference of Yc), then "max gain G at F",
"max hErr E at F", "max ycErr E at F" over all frequencies, and
"samples hErr E ycErr E" over the fitting frequencies alone.
"""
import sys

import numpy as np


def read_dump(path):
    d = {"HPoles": {}, "HResidues": {}, "YcPoles": {}, "YcResidues": {}, "YcD": {}, "Tau": {},
         "GroupPoles": {}, "freq": {}}
    for line in open(path):
        w = line.split()
        if not w:
            continue
        k = w[0]
        if k in ("NumPhases", "PolesY", "ModesH", "PolesH"):
            d[k] = int(w[1])
        elif k in ("HPoles", "YcPoles", "Tau", "YcD", "freq"):
            d[k][int(w[1])] = complex(float(w[2]), float(w[3]))
        elif k in ("HResidues", "YcResidues"):
            d[k][(int(w[1]), int(w[2]))] = complex(float(w[3]), float(w[4]))
        elif k == "GroupPoles":
            d[k][int(w[1])] = int(w[2])
    return d


def read_params(path):
    blocks, length, cur = [], None, None
    for line in open(path):
        w = line.split()
        if not w:
            continue
        if w[0] == "TRLength":
            length = float(w[1])
        elif w[0] == "f":
            cur = {"f": float(w[1]), "Z": {}, "Y": {}}
            blocks.append(cur)
        elif w[0] == "fx":
            cur = None
        elif w[0] in ("Z", "Y") and cur is not None:
            cur[w[0]][(int(w[1]), int(w[2]))] = complex(float(w[3]), float(w[4]))
    return blocks, length


def matrix(entries, n):
    return np.array([[entries[(i, k)] for k in range(n)] for i in range(n)])


def main():
    dump, params, discharge = sys.argv[1], sys.argv[2], float(sys.argv[3])
    m = read_dump(dump)
    blocks, length = read_params(params)
    n = m["NumPhases"]
    km = length / 1000.0
    f1 = m["freq"][0].real
    group = []
    for g in range(m["ModesH"]):
        group += [g] * m["GroupPoles"][g]
    hp = np.array([m["HPoles"][p] for p in range(m["PolesH"])])
    yp = np.array([m["YcPoles"][q] for q in range(m["PolesY"])])
    tau = np.array([m["Tau"][g].real for g in group])
    rows = [(i, k) for i in range(n) for k in range(i, n)]
    # The discharge conductance: the capacitance at the first fitting
    # frequency over the discharge time (the parameters at f1 give it).
    y1 = None
    for b in blocks:
        if abs(b["f"] - f1) <= 1e-9 * f1:
            y1 = matrix(b["Y"], n)
    if y1 is None:
        sys.exit("fitted_h_ref.py: the parameters lack the first fitting frequency %g" % f1)
    g = np.diag(np.diag(y1).imag / (2 * np.pi * f1) / discharge)
    worst = {"gain": (0.0, 0.0), "h": (0.0, 0.0), "yc": (0.0, 0.0)}
    fitted = [m["freq"][i].real for i in range(len(m["freq"]))]
    at_samples = [0.0, 0.0]
    for b in blocks:
        f = b["f"]
        s = 2j * np.pi * f
        Z, Y = matrix(b["Z"], n), matrix(b["Y"], n) + g
        # Y'·Z = V·diag(γ²)·V⁻¹: each mode's γ with its real part above 0.
        lam, V = np.linalg.eig(Y @ Z)
        gam = np.sqrt(lam.astype(complex))
        gam = np.where(gam.real < 0, -gam, gam)
        Vi = np.linalg.inv(V)
        h_line = V @ np.diag(np.exp(-gam * km)) @ Vi
        yc_line = V @ np.diag(1 / gam) @ Vi @ Y
        basis = np.exp(-s * tau) / (s - hp)
        h_model = np.array([[sum(m["HResidues"][(i * n + k, p)] * basis[p] for p in range(len(hp)))
                             for k in range(n)] for i in range(n)])
        yc_model = np.zeros((n, n), complex)
        for r, (i, k) in enumerate(rows):
            v = m["YcD"][r].real + sum(m["YcResidues"][(r, q)] / (s - yp[q]) for q in range(len(yp)))
            yc_model[i, k] = yc_model[k, i] = v
        gain = np.max(np.abs(np.linalg.eigvals(h_model)))
        h_err = np.max(np.abs(h_model - h_line))
        yc_err = np.linalg.norm(yc_model - yc_line) / np.linalg.norm(yc_line)
        print("%.9g %.6g %.6g %.6g" % (f, gain, h_err, yc_err))
        for key, v in (("gain", gain), ("h", h_err), ("yc", yc_err)):
            if v > worst[key][0]:
                worst[key] = (v, f)
        if any(abs(f - x) <= 1e-9 * x for x in fitted):
            at_samples = [max(at_samples[0], h_err), max(at_samples[1], yc_err)]
    print("max gain %.9g at %.9g" % worst["gain"])
    print("max hErr %.9g at %.9g" % worst["h"])
    print("max ycErr %.9g at %.9g" % worst["yc"])
    print("samples hErr %.9g ycErr %.9g" % tuple(at_samples))


if __name__ == "__main__":
    main()
