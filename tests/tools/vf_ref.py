#!/usr/bin/python3
"""Reference vector fitting with numpy, written from the published method
(pole relocation through the zeros of a relaxed weighting function sigma,
then residues by linear least squares), for comparing the C++ fitter
iteration by iteration.

Usage:
  vf_ref.py fit FILE   runs the iterations of the problem in FILE
  vf_ref.py eig FILE   eigenvalues of Z.Y for every matrix pair in FILE

Problem file (one record per line, complex values as "re im"; several
problems follow each other, each starting with its options):
  options Asymp SkipPole SkipRes Relax Stable RealPoles
  iterations K
  s  ...            complex frequencies
  f  ...            one line per response
  w  ...            one weight line (common) or one per response (real)
  poles ...         starting poles
  then A SP SR RX ST RP   (optional) one more call with these options after
                    the iterations, as the fits make their last one
Output of fit, after the last iteration:
  poles ... / rms x / C ... (one line per response) / D ... / end

Matrix file: "zy n" followed by a line "Z ..." and a line "Y ..." (row-major
complex); output: one line "eig ..." per pair, numpy's order.
"""
import sys

import numpy as np

REAL_LIMIT = 1e-18


def pole_kinds(poles):
    """0 real, 1 first of a conjugate pair, 2 its partner."""
    n = len(poles)
    kinds = [0] * n
    for m in range(n):
        if poles[m].imag == 0.0:
            continue
        if m == 0 or kinds[m - 1] in (0, 2):
            kinds[m] = 1
            if m + 1 < n:
                kinds[m + 1] = 2
        else:
            kinds[m] = 2
    return kinds


def partial_fractions(poles, kinds, s):
    """Real-coefficient basis: a pair (a, conj a) gives the two columns
    1/(s-a) + 1/(s-conj a) and j/(s-a) - j/(s-conj a)."""
    phi = np.zeros((len(s), len(poles)), complex)
    for m, a in enumerate(poles):
        if kinds[m] == 0:
            phi[:, m] = 1.0 / (s - a)
        elif kinds[m] == 1:
            p, q = 1.0 / (s - a), 1.0 / (s - np.conj(a))
            phi[:, m] = p + q
            if m + 1 < len(poles):
                phi[:, m + 1] = 1j * p - 1j * q
    return phi


def split(v):
    return np.concatenate([v.real, v.imag], axis=0)


def solve_scaled(a, b):
    scale = np.linalg.norm(a, axis=0)
    scale[scale == 0.0] = 1.0
    x = np.linalg.lstsq(a / scale, b, rcond=None)[0]
    return x / scale


def relocate(f, w, s, poles, opt):
    asymp, relax = opt["Asymp"], opt["Relax"]
    nc, ns = f.shape
    n = len(poles)
    kinds = pole_kinds(poles)
    phi = partial_fractions(poles, kinds, s)
    extra = [np.ones(ns, complex), s][:asymp]
    left = np.column_stack([phi] + extra) if extra else phi
    sigma = np.column_stack([phi, np.ones(ns, complex)])
    offs = asymp
    weight = lambda r: w[0] if w.shape[0] == 1 else w[r]
    scale = np.sqrt(sum(np.linalg.norm(weight(r) * f[r]) ** 2 for r in range(nc))) / ns

    d = 0.0
    x = None
    if relax:
        rows, rhs = [], []
        for r in range(nc):
            a = np.hstack([split(weight(r)[:, None] * left), split(-(weight(r) * f[r])[:, None] * sigma)])
            if r == nc - 1:
                # The integral of sigma over the samples is fixed: keeps the
                # trivial solution sigma = 0 out.
                cond = np.zeros((1, a.shape[1]))
                cond[0, n + offs:] = scale * np.sum(sigma.real, axis=0)
                a = np.vstack([a, cond])
            q, rr = np.linalg.qr(a)
            rows.append(rr[n + offs:, n + offs:])
            if r == nc - 1:
                rhs.append(ns * scale * q[-1, n + offs:])
            else:
                rhs.append(np.zeros(n + 1))
        x = solve_scaled(np.vstack(rows), np.concatenate(rhs))
        d = x[n]
    if not relax or abs(d) < REAL_LIMIT or abs(d) > 1e18 or np.isnan(d):
        if not relax or d == 0.0:
            dnew = 1.0
        elif abs(d) < REAL_LIMIT:
            dnew = np.sign(d) * REAL_LIMIT
        else:
            dnew = np.sign(d) * 1e18
        rows, rhs = [], []
        for r in range(nc):
            a = np.hstack([split(weight(r)[:, None] * left), split(-(weight(r) * f[r])[:, None] * phi)])
            b = split(dnew * weight(r) * f[r])
            q, rr = np.linalg.qr(a)
            rows.append(rr[n + offs:, n + offs:])
            rhs.append(q[:, n + offs:].T @ b)
        x = solve_scaled(np.vstack(rows), np.concatenate(rhs))
        d = dnew
    c = x[:n]

    lam = np.zeros((n, n))
    beta = np.zeros(n)
    m = 0
    while m < n:
        a = poles[m]
        if abs(a.imag) <= REAL_LIMIT or m + 1 == n:
            lam[m, m] = a.real
            beta[m] = 1.0
            m += 1
        else:
            lam[m, m] = lam[m + 1, m + 1] = a.real
            lam[m, m + 1] = a.imag
            lam[m + 1, m] = -a.imag
            beta[m] = 2.0
            m += 2
    new = np.linalg.eigvals(lam - np.outer(beta, c) / d).astype(complex)

    if opt["Stable"]:
        new = -np.abs(new.real) + 1j * new.imag
    # Real poles first by modulus, then pairs by modulus; within a pair the
    # positive-imaginary member first.
    new = sorted(new, key=lambda p: (abs(p.imag) > REAL_LIMIT, abs(p), np.angle(np.conj(p))))
    new = np.array(new, complex)
    new[np.abs(new.imag) <= REAL_LIMIT] = new[np.abs(new.imag) <= REAL_LIMIT].real
    if opt["RealPoles"]:
        m = 0
        while m < n:
            if new[m].imag != 0.0 and m + 1 < n:
                rho = abs(new[m])
                delta = 0.01 if rho > 0.01 else rho / 2
                new[m], new[m + 1] = -rho + delta, -rho - delta
                m += 2
            else:
                m += 1
    return new


def residues(f, w, s, poles, opt):
    asymp = opt["Asymp"]
    nc, ns = f.shape
    n = len(poles)
    kinds = pole_kinds(poles)
    phi = partial_fractions(poles, kinds, s)
    cols = [phi] + [np.ones(ns, complex), s][:asymp]
    basis = np.column_stack(cols)
    x = np.zeros((nc, basis.shape[1]))
    for r in range(nc):
        wr = w[0] if w.shape[0] == 1 else w[r]
        x[r] = solve_scaled(split(wr[:, None] * basis), split(wr * f[r]))
    c = x[:, :n].astype(complex)
    for m in range(n):
        if kinds[m] == 1 and m + 1 < n:
            r1, r2 = c[:, m].real.copy(), c[:, m + 1].real.copy()
            c[:, m] = r1 + 1j * r2
            c[:, m + 1] = r1 - 1j * r2
    d = x[:, n] if asymp >= 1 else np.zeros(nc)
    e = x[:, n + 1] if asymp == 2 else np.zeros(nc)
    fit = (c[:, :, None] / (s[None, None, :] - poles[None, :, None])).sum(axis=1)
    fit = fit + d[:, None] + s[None, :] * e[:, None]
    rms = np.sqrt(np.sum(np.abs(fit - f) ** 2) / (nc * ns))
    return c, d, e, fit, rms


def starting_poles(n, f0, f1):
    """The fitter's standard start: a real pole at f0 when n is odd, then
    lightly damped pairs on a log-spaced grid up to f1."""
    k, r = divmod(n, 2)
    freqs = np.logspace(np.log10(f0), np.log10(f1), k + r) if k + r > 1 else np.array([f0])
    poles = [-2 * np.pi * freqs[0]] if r else []
    for f in freqs[r:]:
        w = 2 * np.pi * f
        poles += [-0.01 * w - 1j * w, -0.01 * w + 1j * w]
    return np.array(poles, complex)


def iterate(f, w, s, poles, opt, iterations):
    """The caller's loop: relocation and residues `iterations` times."""
    poles = np.array(poles, complex)
    c = np.zeros((f.shape[0], len(poles)), complex)
    d = np.zeros(f.shape[0])
    rms = 0.0
    for _ in range(iterations):
        if not opt["SkipPole"]:
            poles = relocate(f, w, s, poles, opt)
        if not opt["SkipRes"]:
            c, d, _, _, rms = residues(f, w, s, poles, opt)
    return poles, c, d, rms


def complex_values(words):
    v = np.array([float(x) for x in words])
    return v[0::2] + 1j * v[1::2]


def read_problems(path):
    """Every problem of the file; each one starts with its options line."""
    names = ["Asymp", "SkipPole", "SkipRes", "Relax", "Stable", "RealPoles"]
    problems = []
    for text in open(path):
        words = text.split()
        if not words:
            continue
        key, rest = words[0], words[1:]
        if key == "options":
            problems.append({"opt": dict(zip(names, (int(x) for x in rest))), "f": [], "w": [], "iterations": 1})
        p = problems[-1]
        if key == "iterations":
            p["iterations"] = int(rest[0])
        elif key == "s":
            p["s"] = complex_values(rest)
        elif key in ("f", "w"):
            p[key].append(complex_values(rest) if key == "f" else np.array([float(x) for x in rest]))
        elif key == "poles":
            p["poles"] = complex_values(rest)
        elif key == "then":
            p["then"] = dict(zip(names, (int(x) for x in rest)))
    return problems


def line(key, values):
    values = np.asarray(values).ravel()
    if np.iscomplexobj(values):
        return key + " " + " ".join("%.17g %.17g" % (v.real, v.imag) for v in values)
    return key + " " + " ".join("%.17g" % v for v in values)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("fit", "eig"):
        sys.stderr.write(__doc__)
        return 2
    if sys.argv[1] == "fit":
        for p in read_problems(sys.argv[2]):
            f, w = np.array(p["f"]), np.array(p["w"])
            poles, c, d, rms = iterate(f, w, p["s"], p["poles"], p["opt"], p["iterations"])
            if "then" in p:
                poles, c, d, rms = iterate(f, w, p["s"], poles, p["then"], 1)
            print(line("poles", poles))
            print("rms %.17g" % rms)
            for row in c:
                print(line("C", row))
            print(line("D", d))
            print("end")
        return 0
    lines = [l.split() for l in open(sys.argv[2]) if l.strip()]
    i = 0
    while i < len(lines):
        n = int(lines[i][1])
        z = complex_values(lines[i + 1][1:]).reshape(n, n)
        y = complex_values(lines[i + 2][1:]).reshape(n, n)
        print(line("eig", np.linalg.eigvals(z @ y)))
        i += 3
    return 0


if __name__ == "__main__":
    sys.exit(main())
