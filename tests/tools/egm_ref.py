#!/usr/bin/python3
"""Struck phase of the electro-geometric model, for seeded random overhead
lines. Prints one case per line:
    I A b K X n PhNo Horiz Vtow ... phase
Usage: egm_ref.py [SEED [COUNT]]"""
import random
import sys


def struck(rows, I, A, b, K, X):
    r = A * I ** b
    h = max([0.0] + [v for _, _, v in rows])
    y0 = h + r
    for s in range(101):
        y = y0 - s * (y0 - K * r) / 100
        for ph, x, v in rows:
            if (X - x) ** 2 + (y - v) ** 2 < r * r:
                return ph
    return 0


def main():
    seed = int(sys.argv[1]) if len(sys.argv) > 1 else 1
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    rnd = random.Random(seed)
    for _ in range(count):
        n = rnd.randint(1, 6)
        rows = [(rnd.randint(0, 6), round(rnd.uniform(-10, 10), 2), round(rnd.uniform(5, 40), 2)) for _ in range(n)]
        I = round(rnd.uniform(1, 100), 1)
        A = rnd.choice([8.0, 10.0, 6.7])
        b = rnd.choice([0.65, 0.8, 1.0])
        K = rnd.choice([0.0, 0.5, 1.0, 1.2])
        X = round(rnd.uniform(-60, 60), 1)
        fields = [I, A, b, K, X, n] + [v for row in rows for v in row] + [struck(rows, I, A, b, K, X)]
        print(" ".join(repr(f) for f in fields))


if __name__ == "__main__":
    main()
