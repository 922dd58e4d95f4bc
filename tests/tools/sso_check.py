#!/usr/bin/python3
"""Reads an SSO table back with csv and compares it with the rows that
gen_lis.py wrote beside its listing: the two names as written and the 22
numbers within 1e-9 relative.

    sso_check.py TABLE.sso EXPECTED.json      exit 0 when they agree
"""
import csv
import json
import sys


def main(argv):
    with open(argv[1], newline="") as f:
        rows = list(csv.reader(f))
    with open(argv[2]) as f:
        want = json.load(f)
    header, rows = rows[0], rows[1:]
    if len(header) != 24 or header[0] != "BUSK  " or header[-1] != "DQ":
        print("bad header", header)
        return 1
    if len(rows) != len(want):
        print("rows", len(rows), "expected", len(want))
        return 1
    for k, (got, exp) in enumerate(zip(rows, want)):
        if len(got) != 24 or got[:2] != exp[:2]:
            print("row", k, got[:2], exp[:2])
            return 1
        for c in range(2, 24):
            v, w = float(got[c]), exp[c]
            if abs(v - w) > 1e-9 * abs(w):
                print("row", k, "column", c + 1, v, "expected", w)
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
