#!/usr/bin/python3
"""Prints the header of a PISA plot file as KEY=value lines, read with struct
from the byte table of the format alone (no code of the program):

  offset 0 marker byte, 1 TIME19 (19 characters), then 32-bit little-endian
  NUMINT NENERG KNT L4FULL, the reals TMAX DELTAT, then NV NC LFIRST LLAST
  IHSPL4 MODHFS NUMHFS KOMPL4 JGABOR; from 80 one 16-byte record per curve
  (type code text of 4, two names of 6).

Reals are printed as the exact value of the single-precision number.
"""
import os
import struct
import sys

HEAD = struct.Struct("<B19s4i2f9i")
RECORD = struct.Struct("<4s6s6s")


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = HEAD.unpack_from(data, 0)
    names = ["MARKER", "TIME19", "NUMINT", "NENERG", "KNT", "L4FULL", "TMAX", "DELTAT", "NV", "NC",
             "LFIRST", "LLAST", "IHSPL4", "MODHFS", "NUMHFS", "KOMPL4", "JGABOR"]
    values = dict(zip(names, fields))
    print("SIZE=%d" % os.path.getsize(path))
    for name in names:
        v = values[name]
        if name == "TIME19":
            print('TIME19="%s"' % v.decode("latin-1"))
        elif isinstance(v, float):
            print("%s=%r" % (name, v))
        else:
            print("%s=%d" % (name, v))
    for k in range(values["NC"] // 2):
        code, bus1, bus2 = RECORD.unpack_from(data, HEAD.size + RECORD.size * k)
        print('RECORD %d "%s" "%s" "%s"' % (k + 1, code.decode("latin-1"), bus1.decode("latin-1"),
                                             bus2.decode("latin-1")))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
