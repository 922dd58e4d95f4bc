#!/usr/bin/python3
"""Reads a PISA-variant plot file (first byte 132) the way the post-processor's
reader does, from its documented layout alone, and prints what it found as
JSON: the header fields, each variable's type code, type and names, the
type lists, and every record's time and values.

Usage: pl4_pisa_read.py FILE
"""
import json
import struct
import sys

# Type code -> (VTYPE, list, sign of the list entry)
TYPES = {
    "   4": (4, "LIST4", 1),
    "   8": (8, "LIST8", 1),
    "   6": (8, "LIST8", -1),
    "   9": (9, "LIST9", 1),
    "   1": (9, "LIST9", 1),
    "   2": (9, "LIST9", 1),
    "   3": (9, "LIST9", 1),
    "   5": (9, "LIST9", 1),
    "   7": (9, "LIST9", -1),
}


def main():
    data = open(sys.argv[1], "rb").read()
    if len(data) < 76 or data[0] != 132:
        sys.exit("not a PISA plot file")
    ints = lambda at, n: struct.unpack_from("<%di" % n, data, at)
    numint, nenerg, knt, l4full = ints(20, 4)
    tmax, deltat = struct.unpack_from("<2f", data, 36)
    nv, nc, lfirst, llast, ihspl4, modhfs, numhfs, kompl4 = ints(44, 8)
    pos = 76
    jgabor = 0
    if numint == 15:
        (jgabor,) = ints(76, 1)
        pos = 80
    numvar = nc // 2
    f = 1
    if numint == 14 and modhfs in (1, 2):
        f = 2
    elif numint == 14 and modhfs == 3:
        f = 4
    codes, bus1, bus2 = [None] * numvar, [None] * numvar, [None] * numvar
    for k in range(0, (numvar + f - 1) // f * f, f):
        rec = data[pos:pos + 16]
        if len(rec) < 16:
            sys.exit("name records cut short")
        pos += 16
        for j in range(k, min(k + f, numvar)):
            codes[j] = rec[0:4].decode("latin-1")
            bus1[j] = rec[4:10].decode("latin-1")
            bus2[j] = rec[10:16].decode("latin-1")
    lists = {"LIST4": [], "LIST8": [], "LIST9": []}
    vtype = []
    npower = 0
    for k in range(numvar):
        t = TYPES.get(codes[k])
        if t is None:
            vtype.append(None)
            continue
        vtype.append(t[0])
        lists[t[1]].append(t[2] * (k + 1))
        if codes[k] == "   7":
            npower += 1
    if kompl4 >= 1:
        total = 0
        while True:
            (n,) = struct.unpack_from("<i", data, pos)
            pos += 4
            if n == 0:
                break
            pos += max(n, 0)
            total += n
            if total >= kompl4:
                break
    width = 8 if l4full == 1 else 4
    rs = width * (numvar + 1)
    isize = llast - lfirst
    fmt = "<%d%s" % (numvar + 1, "d" if width == 8 else "f")
    times, rows = [], []
    at = lfirst - 1
    if isize >= 1:
        count = isize // rs
    else:
        count = (len(data) - at) // rs
    for _ in range(count):
        if at + rs > len(data):
            sys.exit("data block cut short")
        rec = struct.unpack_from(fmt, data, at)
        at += rs
        times.append(rec[0])
        rows.append(list(rec[1:]))
    json.dump({
        "TIME19": data[1:20].decode("latin-1"),
        "NUMINT": numint, "NENERG": nenerg, "L4FULL": l4full,
        "TMAX": tmax, "DELTAT": deltat, "NC": nc,
        "LFIRST": lfirst, "LLAST": llast, "IHSPL4": ihspl4, "MODHFS": modhfs,
        "NUMHFS": numhfs, "KOMPL4": kompl4, "JGABOR": jgabor,
        "NUMVAR": numvar, "NPOWER": npower,
        "codes": codes, "VTYPE": vtype, "BUS1": bus1, "BUS2": bus2,
        "LIST4": lists["LIST4"], "LIST8": lists["LIST8"], "LIST9": lists["LIST9"],
        "TPOINT": times, "YDATA": rows,
    }, sys.stdout)


if __name__ == "__main__":
    main()
