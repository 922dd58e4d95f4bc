#!/usr/bin/python3
"""Checks a run file of the multi-run split against the written layout of the
C-LIKE PISA run files, field by field, from the bytes alone.

    check_runfile.py FILE TIME19 [single]

Prints "ok" and exits 0, or prints each field that is wrong and exits 1.
"""
import struct
import sys


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def check(path, time19, single):
    data = open(path, "rb").read()
    bad = []

    def want(field, got, expected):
        if got != expected:
            bad.append("%s: %r, not %r" % (field, got, expected))

    if len(data) < 80:
        return ["file of %d bytes is shorter than its header" % len(data)]
    want("variant mark", data[0], 0x84)
    want("TIME19", data[1:20].decode("latin-1"), time19)
    numint, nenerg, knt, l4full = struct.unpack_from("<4i", data, 20)
    tmax, deltat = struct.unpack_from("<2f", data, 36)
    nv, nc, lfirst, llast, ihspl4, modhfs, numhfs, kompl4, jgabor = struct.unpack_from("<9i", data, 44)
    want("NUMINT", numint, 15)
    want("NENERG", nenerg, 0)
    want("KNT", knt, 1)
    want("L4FULL", l4full, 0 if single else 1)
    ntab = nc // 2
    want("NV", nv, ntab + 1)
    want("NC", nc, 2 * ntab)
    want("LFIRST", lfirst, 16 * ntab + 81)
    for name, v in (("IHSPL4", ihspl4), ("MODHFS", modhfs), ("NUMHFS", numhfs), ("KOMPL4", kompl4),
                    ("JGABOR", jgabor)):
        want(name, v, 0)
    width = 4 if single else 8
    point = width * (ntab + 1)
    npts = (len(data) - (lfirst - 1)) // point
    want("LLAST", llast, lfirst + point * npts)
    want("size", len(data), llast - 1)
    for e in range(ntab):
        code = data[80 + 16 * e:84 + 16 * e].decode("latin-1")
        if not (code[:3] == "   " and code[3].isdigit()):
            bad.append("type code of entry %d: %r" % (e + 1, code))
    if npts >= 1:
        at = lfirst - 1 + point * (npts - 1)
        tlast = struct.unpack_from("<f" if single else "<d", data, at)[0]
        dt = tlast / (npts - 1) if npts > 1 else 0.0
        want("DELTAT", deltat, f32(dt))
        want("TMAX", tmax, f32(tlast - dt / 2))
    return bad


def main(argv):
    if len(argv) not in (3, 4):
        sys.stderr.write(__doc__)
        return 2
    bad = check(argv[1], argv[2], len(argv) == 4 and argv[3] == "single")
    if bad:
        print("\n".join(bad))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
