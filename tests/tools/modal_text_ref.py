#!/usr/bin/python3
"""Checks a JMarti or Semlyen punch text of lcc-fit against the fit's own
record (Debian python3-numpy under /usr/bin/python3).

    modal_text_ref.py jmarti|semlyen DUMP TEXT

DUMP is `lcc-fit CASE --model M`, TEXT `lcc-fit CASE --model M --text`. The
text is read by punch_read.py alone; numpy then rebuilds each mode's Zc (Yc)
and H0 from the numbers read and forms their rms error against the data the
fit was given. Prints per mode "mode k char RMS_TEXT RMS_FIT h RMS_TEXT
RMS_FIT" and "matrix DIFF", then "ok", or the failures (exit 1)."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import punch_read  # noqa: E402


def read_dump(path):
    d = {"modes": {}, "N": {}, "CharData": {}, "HData": {}, "freq": {}}
    for line in open(path):
        w = line.split()
        if not w:
            continue
        key = w[0]
        if key == "Mode":
            d["modes"][int(w[1])] = {"tau": float(w[2]), "const": float(w[4]), "char_rms": float(w[5]),
                                     "h_rms": float(w[6])}
        elif key in ("CharPoles", "CharResidues", "HPoles", "HResidues"):
            d.setdefault(key, {}).setdefault(int(w[1]), []).append(complex(float(w[3]), float(w[4])))
        elif key in ("N", "CharData", "HData"):
            d[key][(int(w[1]), int(w[2]))] = complex(float(w[3]), float(w[4]))
        elif key == "freq":
            d["freq"][int(w[1])] = float(w[2])
        elif key in ("NumPhases", "U"):
            d[key] = int(w[1])
    return d


def rational(s, poles, residues, constant):
    v = np.full(s.shape, complex(constant))
    for p, r in zip(poles, residues):
        v += r / (s - p)
    return v


def rounding_bound(s, poles, residues, half):
    """How far the rational function may move at each s because the text
    rounds its poles, residues and constant to the digits it shows."""
    b = np.full(s.shape, half["constant"])
    for p, r, hp, hr in zip(poles, residues, half["poles"], half["residues"]):
        d = np.abs(s - p)
        b += hr / d + abs(r) * hp / (d * np.maximum(d - hp, 1e-300))
    return b


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    kind = sys.argv[1]
    dump = read_dump(sys.argv[2])
    text = punch_read.read(kind, punch_read.text_lines(sys.argv[3]))
    n = dump["NumPhases"]
    nf = len(dump["freq"])
    s = 2j * np.pi * np.array([dump["freq"][i] for i in range(nf)])
    # JMarti keeps 15 digits in its blocks, Semlyen's 11-column fields fewer:
    # the numbers read must equal the fit's within what the fields show.
    digits = 1e-13 if kind == "jmarti" else 1e-6
    fails = []
    if len(text["modes"]) != n:
        fails.append("%d modes in the text, %d fitted" % (len(text["modes"]), n))
    for k, m in enumerate(text["modes"][:n]):
        rec = dump["modes"][k]
        for what, got, want in (("tau", m["tau"], rec["tau"]), ("constant", m["char_constant"], rec["const"])):
            if abs(got - want) > digits * 10 * abs(want) + 1e-300:
                fails.append("mode %d %s: text %r, fit %r" % (k, what, got, want))
        for name, poles, residues in (("Char", m["char_poles"], m["char_residues"]),
                                      ("H", m["h_poles"], m["h_residues"])):
            want_p = dump.get(name + "Poles", {}).get(k, [])
            want_r = dump.get(name + "Residues", {}).get(k, [])
            if len(poles) != len(want_p):
                fails.append("mode %d %s: %d poles in the text, %d fitted" % (k, name, len(poles), len(want_p)))
                continue
            scale_r = max(abs(r) for r in want_r) if want_r else 1.0
            for q, (p, wp) in enumerate(zip(poles, want_p)):
                if abs(p - wp) > digits * 10 * abs(wp):
                    fails.append("mode %d %s pole %d: text %r, fit %r" % (k, name, q, p, wp))
            for q, (r, wr) in enumerate(zip(residues, want_r)):
                # JMarti writes real parts; the fitted residues of real poles are real
                if abs(r.real - wr.real) > digits * 10 * max(abs(wr), 1e-9 * scale_r):
                    fails.append("mode %d %s residue %d: text %r, fit %r" % (k, name, q, r, wr))
        data_c = np.array([dump["CharData"][(k, i)] for i in range(nf)])
        data_h = np.array([dump["HData"][(k, i)] for i in range(nf)])
        fit_c = rational(s, m["char_poles"], m["char_residues"], m["char_constant"])
        fit_h = rational(s, m["h_poles"], m["h_residues"], 0.0)
        rms_c = np.sqrt(np.mean(np.abs(fit_c - data_c) ** 2))
        rms_h = np.sqrt(np.mean(np.abs(fit_h - data_h) ** 2))
        # the reported error plus what the text's own rounding may add
        bound_c = rounding_bound(s, m["char_poles"], m["char_residues"], m["char_half"])
        bound_h = rounding_bound(s, m["h_poles"], m["h_residues"], m["h_half"])
        allow_c = rec["char_rms"] * (1 + 1e-9) + np.sqrt(np.mean(bound_c ** 2))
        allow_h = rec["h_rms"] * (1 + 1e-9) + np.sqrt(np.mean(bound_h ** 2))
        print("mode %d char %.6e %.6e %.3e h %.6e %.6e %.3e" % (k, rms_c, rec["char_rms"], allow_c, rms_h,
                                                               rec["h_rms"], allow_h))
        if not rms_c <= allow_c:
            fails.append("mode %d: rebuilt characteristic rms %g above %g" % (k, rms_c, allow_c))
        if not rms_h <= allow_h:
            fails.append("mode %d: rebuilt H0 rms %g above %g" % (k, rms_h, allow_h))
    if dump.get("U"):
        if text["matrix"] is None:
            fails.append("the text carries no matrix")
        else:
            N = np.array([[dump["N"][(i, j)] for j in range(n)] for i in range(n)])
            got = np.array(text["matrix"])
            # JMarti's 11-column fields show 9 digits of numbers below 1;
            # Semlyen writes the real parts only, of N and of N^-T.
            tol = 1e-8 if kind == "jmarti" else 1e-10
            if kind == "semlyen":
                inv_t = np.linalg.inv(N).T.real
                N = N.real
                diff_inv = np.max(np.abs(np.array(text["matrix_inv_t"]).real - inv_t))
                print("matrix inverse transposed %.3e" % diff_inv)
                if diff_inv > tol * max(1.0, np.max(np.abs(inv_t))):
                    fails.append("inverse transposed matrix differs by %g" % diff_inv)
            diff = np.max(np.abs(got - N))
            print("matrix %.3e" % diff)
            if diff > tol * max(1.0, np.max(np.abs(N))):
                fails.append("matrix differs by %g" % diff)
    elif text["matrix"] is not None:
        fails.append("a matrix in the text of a model without one")
    if fails:
        print("\n".join(fails[:40]))
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()
