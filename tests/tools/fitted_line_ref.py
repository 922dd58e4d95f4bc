#!/usr/bin/python3
"""scipy references for the fitted line models of one phase or one mode;
a JSON task in the file named by the argument.

  {"dt": h, "y": {"d": d, "terms": [[p_re, p_im, r_re, r_im], ..]},
   "h": {"tau": t, "terms": [...]}, "vs": [..], "vr": [..], "form": f}

Every term r/(s - p) (a complex p stands for itself and its conjugate with
the conjugate residue) becomes a discrete filter by
scipy.signal.cont2discrete(..., method='bilinear'); lfilter runs it in
blocks of tau (a multiple of dt), the delayed input of a block coming from
the blocks before it. Samples before the first are 0.

form "admittance": i_s = Y*v_s - H*(Y*v_r + i_r), and the same for i_r,
  with Y = d + the y terms (the characteristic admittance).
form "impedance": the characteristic impedance Z = d + the y terms;
  forward waves f_s = v_s + Z*i_s, v_s - Z*i_s = H*f_r (a JMarti mode).
Prints one line per sample: i_s i_r.
"""
import json
import sys

import numpy as np
from scipy import signal


class Term:
    def __init__(self, dt, p, r):
        if p.imag == 0:
            num, den = [r.real], [1.0, -p.real]
        else:
            num = [2 * r.real, -2 * (r * np.conj(p)).real]
            den = [1.0, -2 * p.real, abs(p) ** 2]
        b, a, _ = signal.cont2discrete((num, den), dt, method="bilinear")
        self.b = np.asarray(b, dtype=float).ravel()
        self.a = np.asarray(a, dtype=float).ravel()
        self.zi = np.zeros(max(len(self.a), len(self.b)) - 1)

    def run(self, x):
        y, self.zi = signal.lfilter(self.b, self.a, x, zi=self.zi)
        return y


class Sum:
    """d x + the terms, each a filter with its own state."""

    def __init__(self, dt, d, terms):
        self.d = d
        self.terms = [Term(dt, complex(t[0], t[1]), complex(t[2], t[3])) for t in terms]

    def run(self, x):
        y = self.d * np.asarray(x, dtype=float)
        for t in self.terms:
            y = y + t.run(x)
        return y


def main():
    with open(sys.argv[1]) as f:
        q = json.load(f)
    dt = q["dt"]
    vs = np.array(q["vs"], dtype=float)
    vr = np.array(q["vr"], dtype=float)
    n = len(vs)
    k = int(round(q["h"]["tau"] / dt))
    assert k >= 2 and abs(k * dt - q["h"]["tau"]) < 1e-9 * dt
    ys, yr = Sum(dt, q["y"]["d"], q["y"]["terms"]), Sum(dt, q["y"]["d"], q["y"]["terms"])
    hs, hr = Sum(dt, 0.0, q["h"]["terms"]), Sum(dt, 0.0, q["h"]["terms"])
    admittance = q["form"] == "admittance"
    i_s, i_r = np.zeros(n), np.zeros(n)
    w_s, w_r = np.zeros(n), np.zeros(n)
    for start in range(0, n, k):
        end = min(n, start + k)
        idx = np.arange(start, end) - k
        # The waves launched k samples before, 0 before the first.
        ds = np.where(idx >= 0, w_s[np.maximum(idx, 0)], 0.0)
        dr = np.where(idx >= 0, w_r[np.maximum(idx, 0)], 0.0)
        far_r, far_s = hs.run(dr), hr.run(ds)
        if admittance:
            ycs, ycr = ys.run(vs[start:end]), yr.run(vr[start:end])
            i_s[start:end] = ycs - far_r
            i_r[start:end] = ycr - far_s
            w_s[start:end] = ycs + i_s[start:end]
            w_r[start:end] = ycr + i_r[start:end]
        else:
            # Z*i = d i + terms(i): the terms are filters of i with a direct
            # part c i; solve v - Z*i = far for i sample by sample.
            for m in range(start, end):
                for side in (0, 1):
                    v = vs[m] if side == 0 else vr[m]
                    far = far_r[m - start] if side == 0 else far_s[m - start]
                    z = ys if side == 0 else yr
                    # Z*i = g0 i + history: history from running the filters on 0.
                    saved = [t.zi.copy() for t in z.terms]
                    hist = z.run([0.0])[0]
                    for t, s in zip(z.terms, saved):
                        t.zi = s
                    g0 = z.run([1.0])[0] - hist
                    for t, s in zip(z.terms, saved):
                        t.zi = s
                    i = (v - far - hist) / g0
                    zi = z.run([i])[0]
                    if side == 0:
                        i_s[m], w_s[m] = i, v + zi
                    else:
                        i_r[m], w_r[m] = i, v + zi
    for a, b in zip(i_s, i_r):
        print("%.17g %.17g" % (a, b))


if __name__ == "__main__":
    main()
