#!/usr/bin/python3
"""Checks the Bergeron or PI model text of lcc-model against numpy (Debian
python3-numpy under /usr/bin/python3).

    line_model_ref.py bergeron|pi FIELDS TEXT

FIELDS is `lcc-model CASE KIND --fields`, TEXT `lcc-model CASE KIND`. The
cards are read by their columns. Bergeron: with the program's T, numpy forms
Λ = diag(T⁻¹·Y·Z·T) (and checks T's columns are eigenvectors of Y·Z),
Zm = Tᵀ·Z·T and Ym = T⁻¹·Y·T⁻ᵀ (both diagonal, and back in phases the
section's Z and Y). A cable's (system above 1) T is instead real and made
of eigenvectors of the lossless product C·L
(L = Im Z/ω, C = Im Y/ω): then Im Zm and Im Ym are diagonal and back in
phases give the section's L and C, while its resistance is lumped per mode
(the diagonal of Re Zm). Then the mode's own L = Im Zm/ω and C = Im Ym/ω of a lossless
travelling wave, R' = Re Zm (0 when negative), Zc = √(L/C), v = 1/√(LC) and
τ = ℓ/v, against the cards (within the digits the fields show) and the
component's fields (1e-10). PI: R = Re Z·ℓ, L = Im Z·ℓ/ω (mH), C = Im Y·ℓ/ω
(µF) per lower-triangle card, and the shunt resistors. Prints "ok" or the
failures (exit 1)."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import punch_read  # noqa: E402


def read_fields(path):
    d = {"Z": {}, "Y": {}, "T": {}, "ModalLosses": {}, "TravelTime": {}}
    for line in open(path):
        w = line.split()
        if w[0] in ("f0", "length", "system"):
            d[w[0]] = float(w[1])
        elif w[0] in ("Z", "Y", "T"):
            d[w[0]][(int(w[1]), int(w[2]))] = complex(float(w[3]), float(w[4]))
        elif w[0] == "ModalLosses":
            d[w[0]][int(w[1])] = complex(float(w[2]), float(w[3]))
        elif w[0] == "TravelTime":
            d[w[0]][int(w[1])] = float(w[2])
    return d


def matrix(entries):
    n = int(round(len(entries) ** 0.5))
    return np.array([[entries[(i, j)] for j in range(n)] for i in range(n)])


class Checks:
    def __init__(self):
        self.fails = []

    def field(self, what, text, want):
        got = punch_read.num(text)
        if abs(got - want) > 1.000001 * punch_read.half_unit(text) + 1e-14 * abs(want):
            self.fails.append("%s: card %r, numpy %.12g" % (what, text, want))

    def close(self, what, got, want, rel=1e-10):
        if abs(got - want) > rel * max(abs(want), 1e-300):
            self.fails.append("%s: %r, numpy %r" % (what, got, want))


def bergeron(d, lines, c):
    Z, Y, T = matrix(d["Z"]), matrix(d["Y"]), matrix(d["T"])
    n = Z.shape[0]
    w = 2 * np.pi * d["f0"]
    length_km = d["length"] / 1000
    Ti = np.linalg.inv(T)
    Zm = T.T @ Z @ T
    Ym = Ti @ Y @ Ti.T
    lossless = d.get("system", 1) != 1
    if lossless:
        L, C = Z.imag / w, Y.imag / w
        A = C @ L
        checks = (("L", Zm.imag, Ti.T @ np.diag(Zm.imag.diagonal()) @ Ti, Z.imag),
                  ("C", Ym.imag, T @ np.diag(Ym.imag.diagonal()) @ T.T, Y.imag))
        what = "C·L"
    else:
        A = Y @ Z
        checks = (("Z", Zm, Ti.T @ np.diag(Zm.diagonal()) @ Ti, Z),
                  ("Y", Ym, T @ np.diag(Ym.diagonal()) @ T.T, Y))
        what = "Y·Z"
    lam = np.diag(np.linalg.solve(T, A @ T))
    residual = np.max(np.abs(A @ T - T * lam)) / np.max(np.abs(A))
    if residual > 1e-8:
        c.fails.append("T's columns are not eigenvectors of %s (%g)" % (what, residual))
    for name, mm, back, want in checks:
        off = np.max(np.abs(mm - np.diag(mm.diagonal()))) / np.max(np.abs(mm))
        if off > 1e-4:
            c.fails.append("modal %s is not diagonal (%g)" % (name, off))
        miss = np.max(np.abs(back - want)) / np.max(np.abs(want))
        if miss > 1e-4:
            c.fails.append("modal %s back in phases misses the section's by %g" % (name, miss))
    L = Zm.diagonal().imag / w
    C = Ym.diagonal().imag / w
    zc = np.sqrt(L / C)
    v = 1 / np.sqrt(L * C)
    tau = length_km / v
    for i in range(n):
        c.close("ModalLosses %d re" % i, d["ModalLosses"][i].real, Zm[i, i].real * length_km)
        c.close("ModalLosses %d im" % i, d["ModalLosses"][i].imag, zc[i])
        c.close("TravelTime %d" % i, d["TravelTime"][i], tau[i])
    cards = [l for l in lines if "IN_" in l]
    if len(cards) != n:
        c.fails.append("%d branch cards for %d phases" % (len(cards), n))
    for k, card in enumerate(cards):
        if len(card) <= 26:
            continue
        c.field("R' %d" % k, card[27:38], max(Zm[k, k].real, 0.0))
        c.field("Zc %d" % k, card[39:50], zc[k])
        c.field("v %d" % k, card[51:62], v[k])
        c.field("length %d" % k, card[63:74], -length_km)
        if card[74:78] != " 1  ":
            c.fails.append("card %d: %r in columns 75-78" % (k, card[74:78]))


def pi(d, lines, c):
    Z, Y = matrix(d["Z"]), matrix(d["Y"])
    n = Z.shape[0]
    w = 2 * np.pi * d["f0"]
    length = d["length"]
    km = length / 1000
    count = n * (n + 1) // 2
    cards = lines[3:3 + count]
    if not lines[0].startswith("C Nominal Pi-equivalent model by Rorazod with length = ") or \
            lines[1:3] != ["$UNITS,0.,0.", "$VINTAGE,1"] or lines[-2:] != ["$UNITS,-1,-1", "$VINTAGE,-1"]:
        c.fails.append("PI text: comment or $ lines")
    k = 0
    for i in range(n):
        for j in range(i + 1):
            card = cards[k]
            k += 1
            head = "%02dIN_%03dOUT%03d" % (i + 1, i + 1, i + 1) + " " * 12 if j == 0 else " " * 26
            if card[:26] != head or len(card) != 74:
                c.fails.append("PI card %d %d: %r" % (i, j, card))
            c.field("R %d %d" % (i, j), card[26:42], Z[i, j].real * km)
            c.field("L %d %d" % (i, j), card[42:58], Z[i, j].imag * length / w)
            c.field("C %d %d" % (i, j), card[58:74], Y[i, j].imag * 1000 * length / w)
    shunt = lines[3 + count:-2]
    want = []
    for i in range(n):
        s = Y[i].real.sum()
        if abs(s) > 1e-12:
            want += [("  IN_%03d" % (i + 1) + " " * 18, 2 / (abs(s) * km)), ("  OUT%03d" % (i + 1) + " " * 18, 2 / (abs(s) * km))]
        for kk in range(i + 1, n):
            g = Y[i, kk].real
            if abs(g) > 1e-12:
                r = -2 / (g * km)
                want += [("  IN_%03dIN_%03d" % (i + 1, kk + 1) + " " * 12, r),
                         ("  OUT%03dOUT%03d" % (i + 1, kk + 1) + " " * 12, r)]
    if len(shunt) != len(want):
        c.fails.append("%d shunt cards, numpy %d" % (len(shunt), len(want)))
    for card, (head, r) in zip(shunt, want):
        if card[:26] != head:
            c.fails.append("shunt card %r, numpy %r" % (card[:26], head))
        c.field("shunt " + head.strip(), card[26:42], r)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("bergeron", "pi"):
        raise SystemExit(__doc__)
    d = read_fields(sys.argv[2])
    lines = punch_read.text_lines(sys.argv[3])
    c = Checks()
    (bergeron if sys.argv[1] == "bergeron" else pi)(d, lines, c)
    if c.fails:
        print("\n".join(c.fails[:40]))
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
