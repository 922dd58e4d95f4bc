#!/usr/bin/python3
"""Plot files for the converter's time-base and scaling cases, made with the
readers' fixture generator (tests/tools/gen_pl4.py).

    gen_timing.py OUTDIR        every case into OUTDIR/NAME.pl4
    gen_timing.py OUTDIR NAME   one case, also those that "every case" leaves out
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import gen_pl4  # noqa: E402

NODES = ["BUSA", "BUSB", "BUSC"]
INDEX = [1, 0, 2, 0, 3, 0]  # three node voltages


def rows(n, dt, values=None, full=True):
    out = []
    for q in range(n):
        t = q * dt
        if values:
            out.append([t] + [f(q) for f in values])
        else:
            out.append([t, 1000.0 * (q % 7) - 3000.0, 0.001 * q, -1e5 + q * 0.5])
    return out


def clike(rws, full=True, first=NODES, second=(), index=INDEX):
    return gen_pl4.clike(list(first), list(second), index, len(index), rws, full=full,
                         texts=["L4FULL= 1"] if full else [])


CASES = {
    # steps of the time base: whole microseconds, half, 2.5, no whole number
    "step_half_us": lambda: clike(rows(9, 0.5e-6)),
    "step_2p5_us": lambda: clike(rows(9, 2.5e-6)),
    "step_third_us": lambda: clike(rows(9, 1e-6 / 3)),
    "step_30_us_single": lambda: clike(rows(11, 3.0e-5), full=False),
    "step_50_us_2500": lambda: clike(rows(2500, 50e-6)),
    # nanosecond stamps would pass 32 bits: a coarser multiplier, no wrap
    "long_ns": lambda: clike([[0.0, 1.0, 2.0, 3.0], [0.5e-6 + 3.0, 4.0, 5.0, 6.0]]),
    # constant channels, zero, tiny range against a large magnitude, huge values
    "constant": lambda: clike(rows(5, 1e-6, [lambda q: 0.0, lambda q: 7.25, lambda q: -3.5])),
    "narrow_range": lambda: clike(rows(6, 1e-6, [lambda q: 1.0 + q * 1e-15, lambda q: -1e6 - q * 1e-9,
                                                 lambda q: 1e200 * (q - 2)])),
    "one_point": lambda: clike([[0.0, 1.0, 2.0, 3.0]]),
    # a name with a comma and a branch with a blank second node
    "comma_name": lambda: gen_pl4.clike(["A,B", "TACS", "MACH1"], [], [1, 0, 1, 2, 2, 0, 3, 0], 8,
                                        rows(4, 1e-4, [lambda q: q, lambda q: -q, lambda q: 2 * q,
                                                       lambda q: 3 * q]), full=True,
                                        texts=["L4FULL= 1"]),
}


# Left out of the round trips for their length; asked for by name.
ALONE = {
    # a lightning surge: 10 ns steps to 20 us, on a date whose day and month
    # read otherwise when their places are swapped
    "surge_10ns": lambda: gen_pl4.clike(["SURGE"], [], [1, 0], 2,
                                        rows(2001, 10e-9, [lambda q: 1e5 * (math.exp(-q / 700.0) -
                                                                            math.exp(-q / 15.0))]),
                                        full=True, texts=["L4FULL= 1"], date="07-Dec-19  14.05.09"),
    # past 2^31 microseconds
    "span_3000_s": lambda: clike([[0.0, 1.0, 2.0, 3.0], [3000.0, 4.0, 5.0, 6.0]]),
}


def main(argv):
    if len(argv) == 3:
        known = dict(CASES, **ALONE)
        if argv[2] not in known:
            sys.stderr.write("unknown case %s\n" % argv[2])
            return 2
        os.makedirs(argv[1], exist_ok=True)
        with open(os.path.join(argv[1], argv[2] + ".pl4"), "wb") as f:
            f.write(known[argv[2]]())
        return 0
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for name, fn in sorted(CASES.items()):
        with open(os.path.join(argv[1], name + ".pl4"), "wb") as f:
            f.write(fn())
    # a long name pushes nothing out of the configuration's first line
    with open(os.path.join(argv[1], "a_plot_file_whose_name_is_longer_than_fifty_characters.pl4"), "wb") as f:
        f.write(clike(rows(3, 1e-6)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
