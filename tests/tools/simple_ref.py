#!/usr/bin/python3
"""References of the control-statement interpreter's functions by scipy.

simple_ref.py erfc FILE | erfinv FILE
    one value a line of FILE in, the function's value a line out.
simple_ref.py ks FILE
    each line of FILE: LAW PARAMETERS... | SAMPLES...; prints the p-value of
    the Kolmogorov-Smirnov test of the samples against the law, a line each.
    Laws: norm m s, lognorm m s (m the median), weibull s k, uniform a b,
    normb a b m s, lognormb a b m s, weibullb a b s k (bounded forms: the law
    truncated to [a, b]), lacigre a b, lacigre1 a b, laieee a b (kA),
    lognormal2 a b c m1 s1 m2 s2.
"""
import sys

import numpy as np
from scipy import special, stats


def truncated(cdf, a, b):
    fa, fb = cdf(a), cdf(b)
    return lambda x: np.clip((cdf(x) - fa) / (fb - fa), 0.0, 1.0)


def two_part(a, b, c, m1, s1, m2, s2):
    f1 = stats.lognorm(s1, scale=m1).cdf
    f2 = stats.lognorm(s2, scale=m2).cdf
    low, high, joint = f1(a), f2(b), f1(c)

    def cdf(x):
        x = np.asarray(x, dtype=float)
        g = np.where(x < c, f1(x), np.maximum(f2(x), joint))
        return np.clip((g - low) / (high - low), 0.0, 1.0)
    return cdf


def law(name, p):
    if name == "norm":
        return stats.norm(p[0], p[1]).cdf
    if name == "lognorm":
        return stats.lognorm(p[1], scale=p[0]).cdf
    if name == "weibull":
        return stats.weibull_min(p[1], scale=p[0]).cdf
    if name == "uniform":
        return stats.uniform(p[0], p[1] - p[0]).cdf
    if name == "normb":
        return truncated(stats.norm(p[2], p[3]).cdf, p[0], p[1])
    if name == "lognormb":
        return truncated(stats.lognorm(p[3], scale=p[2]).cdf, p[0], p[1])
    if name == "weibullb":
        return truncated(stats.weibull_min(p[3], scale=p[2]).cdf, max(p[0], 0.0), max(p[1], 0.0))
    if name == "lacigre1":
        return truncated(stats.lognorm(0.484, scale=31.1).cdf, p[0], p[1])
    if name == "laieee":
        return truncated(lambda x: 1.0 / (1.0 + (31.0 / np.asarray(x, dtype=float)) ** 2.6), p[0], p[1])
    if name == "lacigre":
        return two_part(p[0], p[1], 20.0, 61.0, 1.33, 33.3, 0.605)
    if name == "lognormal2":
        return two_part(*p)
    raise SystemExit("unknown law " + name)


def main():
    what, path = sys.argv[1], sys.argv[2]
    lines = [line for line in open(path) if line.strip()]
    if what in ("erfc", "erfinv"):
        f = special.erfc if what == "erfc" else special.erfinv
        for line in lines:
            print("%.17g" % f(float(line)))
        return
    for line in lines:
        head, samples = line.split("|")
        words = head.split()
        x = np.array([float(v) for v in samples.split()])
        print("%.6g" % stats.kstest(x, law(words[0], [float(v) for v in words[1:]])).pvalue)


main()
