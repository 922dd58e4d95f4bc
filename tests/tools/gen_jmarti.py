#!/usr/bin/python3
"""JMarti model texts in the model card layout, for the solver's reader.

    gen_jmarti.py text NAME      the text of case NAME (CR LF lines)
    gen_jmarti.py values NAME    what a reader must take of it, one item a line:
                                 "mode K0 TAU", "zr ..", "zp ..", "ar ..",
                                 "ap .." (poles as read: the file values
                                 negated), then "ti .." and "tiim .." per row
                                 when the text has a transformation block
    gen_jmarti.py corpus DIR     every case as a seed of the reader's fuzz
                                 harness, DIR/NAME: a byte of the mode count,
                                 a byte of the section's Transposed setting
                                 (1), then the text

Layout per mode: a branch card; the Zc fit: pole count in columns 1-8 and
k0 in 9-40, the residues three to a line in 26-column fields, then the
poles the same way (a count of 0 still takes one line for each); the A fit
likewise with tau in place of k0. Then, optionally, per row of the
transformation its real parts six to a line in 12-column fields and on the
next line(s) its imaginary parts.
"""
import os
import sys

# name: (modes, [(zc poles, a poles) per mode], block, wrap of the branch card)
CASES = {
    "one_mode": (1, [(2, 1)], True),
    "zero_poles": (2, [(0, 0), (1, 3)], True),
    "wraps": (7, [(4, 7)] * 7, True),
    "no_block": (3, [(3, 3)] * 3, False),
}


def value(seed, k):
    """A short decimal that the fields hold exactly as written."""
    return "%.6g" % ((seed * 37 + k * 11) % 97 * 1.25 + 0.5)


def f26(x):
    return x.rjust(26)


def f12(x):
    return x.rjust(12)


def rows_of(fields, per):
    if not fields:
        return [""]
    return ["".join(fields[i:i + per]) for i in range(0, len(fields), per)]


def build(name):
    modes, counts, block = CASES[name]
    lines, values = [], []
    for m in range(modes):
        nz, na = counts[m]
        k0 = value(m, 1)
        tau = "%.6g" % (1e-4 * (m + 1) + 2.5e-5)
        lines.append("-%d IN___%03dOUT__%03d          2.  -2 %d" % (m + 1, m + 1, m + 1, modes))
        zr = [value(m, 10 + j) for j in range(nz)]
        zp = [value(m, 20 + j) + "e3" for j in range(nz)]
        ar = [value(m, 30 + j) for j in range(na)]
        ap = [value(m, 40 + j) + "e4" for j in range(na)]
        lines.append("%8d" % nz + k0.rjust(32))
        lines += rows_of([f26(x) for x in zr], 3)
        lines += rows_of([f26(x) for x in zp], 3)
        lines.append("%8d" % na + tau.rjust(32))
        lines += rows_of([f26(x) for x in ar], 3)
        lines += rows_of([f26(x) for x in ap], 3)
        values.append("mode %s %s" % (k0, tau))
        values.append("zr " + " ".join(zr))
        values.append("zp " + " ".join("%r" % -float(x) for x in zp))
        values.append("ar " + " ".join(ar))
        values.append("ap " + " ".join("%r" % -float(x) for x in ap))
    if block:
        for i in range(modes):
            re = ["%.5f" % (0.1 * ((i * modes + j) % 9) - 0.4) for j in range(modes)]
            im = ["%.5f" % (0.01 * ((i + 2 * j) % 5)) for j in range(modes)]
            lines += rows_of([f12(x) for x in re], 6)
            lines += rows_of([f12(x) for x in im], 6)
            values.append("ti " + " ".join(re))
            values.append("tiim " + " ".join(im))
    return "".join(l + "\r\n" for l in lines), "\n".join(values) + "\n"


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("text", "values", "corpus"):
        sys.exit(__doc__)
    what, arg = sys.argv[1], sys.argv[2]
    if what == "corpus":
        os.makedirs(arg, exist_ok=True)
        for name in CASES:
            with open(os.path.join(arg, name), "wb") as f:
                f.write(bytes([CASES[name][0], 1]) + build(name)[0].encode("ascii"))
        return
    text, values = build(arg)
    sys.stdout.buffer.write((text if what == "text" else values).encode("ascii"))


if __name__ == "__main__":
    main()
