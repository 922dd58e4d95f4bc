#!/usr/bin/python3
"""Plot files of cases as the circuit window reads them back.

    plot_fixtures.py OUTDIR

Every file is written by gen_pl4.pisa: the 80-byte header whose float at
offset 36 holds the end time, the variable count at 48, the 1-based data
positions at 52 and 56 and the kind of the independent variable at 60, then
16-byte names ("   4BUSA" is the key of a node voltage), optional comment
records and the data rows.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import gen_pl4  # noqa: E402

NAMES = [("   4", "BUSA", ""), ("   4", "BUSB", ""), ("   4", "BUSA", "")]


def rows(n, dt, base=0.0):
    # Variable k of point q holds base + 10 k + q: each value says where it came from.
    return [[q * dt] + [base + 10.0 * k + q for k in range(1, 4)] for q in range(n)]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main(out):
    write(os.path.join(out, "t5e5.pl4"), gen_pl4.pisa(NAMES, rows(6, 1e-5), tmax=5e-5, deltat=1e-5))
    write(os.path.join(out, "t1e3.pl4"), gen_pl4.pisa(NAMES, rows(6, 2e-4), tmax=1e-3, deltat=2e-4))
    write(os.path.join(out, "zero36.pl4"), gen_pl4.pisa(NAMES, rows(3, 1e-4), tmax=0.0))
    write(os.path.join(out, "comments.pl4"),
          gen_pl4.pisa(NAMES, rows(4, 1e-4), tmax=3e-4, comments=["FIRST COMMENT", "SECOND"]))
    write(os.path.join(out, "freq.pl4"),
          gen_pl4.pisa(NAMES, [[50.0 + q, 1.0, 2.0, 3.0] for q in range(3)], tmax=52.0, ihspl4=2))
    write(os.path.join(out, "skew.pl4"), gen_pl4.pisa([("   4", "BUSA", "")], [[0.0, 1.0], [0.1, 3.0]], tmax=1.0))
    # Five runs of a study: run p lies in sub-folder p, its values offset by 100 p.
    for p in range(5):
        folder = os.path.join(out, "study", *([str(p)] if p else []))
        write(os.path.join(folder, "D.PL4"), gen_pl4.pisa(NAMES, rows(3, 1.0, 100.0 * p), tmax=2.0))
    # The engine's own repeated runs, named by a three-digit number.
    for s in range(1, 4):
        write(os.path.join(out, "repeat", "D.%03d.PL4" % s), gen_pl4.pisa(NAMES, rows(3, 1.0, 1000.0 * s), tmax=2.0))


if __name__ == "__main__":
    main(sys.argv[1])
