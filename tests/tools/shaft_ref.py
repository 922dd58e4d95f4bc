#!/usr/bin/python3
"""The shaft loss of life from the study's steps, written from their text
alone: extremes of the stress history, rainflow counting and the fatigue sum.

    shaft_ref.py SA DE DI K FILE     prints the loss of life in percent
                                     (repr), or "none" / "break K"

SA in kpsi, DE and DI in metres; FILE holds the torque values (MN m), one
to a line, in repr form.
"""
import math
import sys


def extremes(t, c):
    band = 0.01 * abs(t[0])
    i = 1
    while i < len(t) and abs(t[i] - t[0]) < band:
        i += 1
    if i >= len(t):
        return None
    s = i - 1
    t[s] = t[0]

    def turn(a, b, d):
        return (a < b and b >= d) or (b < a and b <= d)

    while s + 2 < len(t) and not turn(t[s], t[s + 1], t[s + 2]):
        s += 1
    if s + 2 >= len(t):
        return None
    s += 1
    e = [c * t[s]]
    for j in range(s + 2, len(t)):
        if turn(t[j - 2], t[j - 1], t[j]):
            e.append(c * t[j - 1])
    last = c * t[-1]
    if len(e) >= 2 and ((e[-2] < e[-1] <= last) or (e[-1] < e[-2] and last <= e[-1])):
        e[-1] = last
    else:
        e.append(last)
    return e


def rainflow(e):
    s, r = [], []

    def q(i):
        return (e[i + 1] > e[i] and e[i + 2] <= e[i]) or (e[i + 1] < e[i] and e[i + 2] >= e[i])

    def take(i):
        s.append((e[i] + e[i + 1]) / 2)
        r.append(abs(e[i + 1] - e[i]) / 2)

    while len(e) > 3:
        for i in range(len(e) - 2):
            if q(i):
                take(i)
                del e[i:i + 2]
                break
        else:
            break
    if s and len(e) == 3:
        take(0 if q(0) else 1)
    return s, r


def damage(sa, k, s, r):
    su, se = sa + 50, 0.425 * sa
    r3 = math.sqrt(3.0)
    d = 0.0
    for i, (m, a) in enumerate(zip(s, r)):
        sec = se / r3 * (1 - m / (su / r3))
        suc = su / r3 - m
        if sec <= 0:
            return "break %d" % (i + 1)
        b = math.log10(sec) + 0.4761126 * math.log10(suc / sec)
        s1000 = 10 ** b
        if a >= suc:
            nf = 0.5
        elif a >= s1000:
            nf = 10 ** (6 - 6.30103 * math.log10(a / sec) / math.log10(suc / sec))
        elif a >= sec / k:
            nf = 10 ** (3 * (b - math.log10(a)) / (b - math.log10(sec / k)) + 3)
        else:
            continue
        d += 1 / nf
    return 100 * d


def main():
    sa, de, di, k = (float(v) for v in sys.argv[1:5])
    with open(sys.argv[5]) as f:
        t = [float(l) for l in f if l.strip()]
    c = 16 / math.pi * 0.1449794 * de / (de ** 4 - di ** 4)
    e = extremes(t, c)
    if e is None:
        print("none")
        return
    s, r = rainflow(e)
    if not s:
        print("none")
        return
    res = damage(sa, k, s, r)
    print(res if isinstance(res, str) else repr(res))


if __name__ == "__main__":
    main()
