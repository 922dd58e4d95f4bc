#!/usr/bin/python3
"""The byte layouts of the hybrid transformer record (.xfr, 12,995 bytes) and
of the BCTRAN data block (.bct, 801 bytes), written out from their offset
tables alone, independently of the program.

usage: xfmr_struct.py fixture xfr|bct OUT   a record with a distinct value in
                                            every field (codes within their lists)
       xfmr_struct.py dump xfr|bct FILE     "offset name value" lines, by offset
"""
import struct
import sys

# (offset, name, format, count, stride); format: struct letter, or "raw" / "chars" with count bytes.
XFR_SIZE = 12995
BCT_SIZE = 801


def xfr_table():
    t = [(0, "Ident", "chars", 4, 0), (4, "Version", "H", 1, 0)]
    for off, name in ((6, "NumPhases"), (7, "NumWindings"), (8, "TypeOfCore"), (9, "ViewCopy"), (10, "LBasedOn"),
                      (11, "CBasedOn"), (12, "RBasedOn"), (13, "CoreBasedOn")):
        t.append((off, name, "B", 1, 0))
    t += [(14, "Ur", "d", 6, 8), (62, "Sr", "d", 6, 8), (110, "Coupl", "B", 6, 1), (116, "PhaseShift", "f", 6, 4),
          (140, "WindingNo", "B", 6, 1), (146, "Freq", "d", 1, 0)]
    d = 154
    t.append((d, "TypeOfWinding", "B", 1, 0))
    for k in range(6):
        w = d + 1 + 64 * k
        for j, n in enumerate(("b", "h", "Cond", "CondWidth", "CondHeight", "TurnLength", "Bushing")):
            t.append((w + 8 * j, n, "d", 1, 0))
        t += [(w + 56, "Parallel", "i", 1, 0), (w + 60, "Layers", "i", 1, 0)]
    for k in range(6):
        t += [(d + 385 + 16 * k, "LeakChan.a", "d", 1, 0), (d + 393 + 16 * k, "LeakChan.eps_r", "d", 1, 0)]
    t += [(d + 481, "er_ext", "d", 1, 0), (d + 489, "TankDiameter", "d", 1, 0), (d + 497, "TankEndDistance", "d", 1, 0),
          (d + 505, "PhaseDistance", "d", 1, 0), (d + 513, "DesignData.EstimateA1", "?", 1, 0),
          (d + 514, "nIturns", "i", 1, 0), (d + 518, "sHV", "i", 1, 0), (d + 522, "Core.Diam", "d", 1, 0),
          (d + 530, "LegDim.Area", "d", 1, 0), (d + 538, "LegDim.Length", "d", 1, 0),
          (d + 546, "DesignData.Reserved", "raw", 32, 0)]

    def open_table(at):
        out = []
        for k in range(9):
            p = at + 64 * k
            out += [(p, "Voltage", "d", 1, 0), (p + 8, "Losses", "d", 1, 0), (p + 16, "Curr", "d", 6, 8)]
        return out

    def short_table(at):
        out = []
        for k in range(21):
            p = at + 24 * k
            out += [(p, "Impedance", "d", 1, 0), (p + 8, "BasePower", "d", 1, 0), (p + 16, "Losses", "d", 1, 0)]
        return out

    r = 732
    t += [(r, "TestReport.ZeroLAvail", "?", 1, 0), (r + 1, "TestReport.ZeroCoreAvail", "?", 1, 0),
          (r + 2, "TestReport.AverageCurrents", "?", 1, 0), (r + 3, "ExcitationAt", "B", 1, 0),
          (r + 4, "PhaseCapAt", "B", 1, 0), (r + 5, "Reserved2", "B", 1, 0), (r + 6, "nop", "B", 1, 0),
          (r + 7, "noz", "B", 1, 0)]
    t += open_table(r + 8) + open_table(r + 584) + short_table(r + 1160) + short_table(r + 1664)
    t += [(r + 2168, "CW", "d", 12, 8), (r + 2264, "CP", "d", 6, 8), (r + 2312, "TestReport.Reserved", "raw", 32, 0)]
    y = 3076
    t += [(y, "BIL", "d", 1, 0)]
    for j, n in enumerate(("BILavail", "LUSP", "RUSP", "CUSP", "CoreUSP")):
        t.append((y + 8 + j, "Typical." + n, "?", 1, 0))
    t += [(y + 13, "Cooling", "B", 1, 0), (y + 14, "Typical.CCoupAvail", "?", 1, 0), (y + 15, "X", "d", 6, 8),
          (y + 63, "R", "d", 6, 8), (y + 111, "CW", "d", 12, 8), (y + 207, "CP", "d", 6, 8),
          (y + 255, "CCoupFact", "d", 6, 8), (y + 303, "Typical.nop", "B", 1, 0)]
    t += open_table(y + 304) + [(y + 880, "Typical.Reserved", "raw", 32, 0)]
    c = 3988
    for k in range(3):
        t += [(c + 16 * k, "CoreRelDim", "d", 1, 0), (c + 16 * k + 8, "CoreRelDim", "d", 1, 0)]
    t += [(c + 48, "Bmax", "d", 1, 0), (c + 56, "Pmax", "d", 1, 0), (c + 64, "Density", "d", 1, 0),
          (c + 72, "sFact", "d", 1, 0), (c + 80, "Material", "i", 1, 0)]
    for j, n in enumerate("abcdef"):
        t.append((c + 84 + 8 * j, n, "d", 1, 0))
    t += [(c + 132, "Core.Individual", "?", 1, 0), (c + 133, "Core.Initialize", "?", 1, 0)]
    for base, n in ((c + 134, "Saturation"), (c + 778, "Losses")):
        for k in range(4):
            p = base + 161 * k
            t += [(p, n, "B", 1, 0), (p + 1, n, "d", 10, 8), (p + 81, n, "d", 10, 8)]
    t += [(c + 1422, "Initial", "d", 10, 8), (c + 1502, "FrolichOrder", "b", 1, 0),
          (c + 1503, "TypeInductance", "B", 1, 0), (c + 1504, "ZeroInductance", "f", 1, 0),
          (c + 1508, "DampingResistance", "f", 1, 0), (c + 1512, "FinalSlopeInductance", "f", 1, 0),
          (c + 1516, "Core.LaUnits", "?", 1, 0), (c + 1517, "Core.FinalSeg", "?", 1, 0),
          (c + 1518, "HystLoss", "f", 1, 0), (c + 1522, "CurrentOutput", "B", 1, 0),
          (c + 1523, "FluxOutput", "B", 1, 0), (c + 1524, "Core.CurvePoints", "H", 1, 0),
          (c + 1526, "Core.Reserved", "raw", 8, 0)]
    t += [(5522, "A", "d", 441, 8), (9050, "C", "d", 441, 8), (12578, "RFReqDep", "B", 1, 0),
          (12579, "R", "d", 36, 8), (12867, "ExtNeutral", "?", 1, 0), (12868, "HideCoreNodes", "?", 1, 0),
          (12869, "PResPortion", "f", 1, 0), (12873, "Kfactor", "f", 1, 0), (12877, "Reserved1", "H", 1, 0),
          (12879, "Reserved", "raw", 116, 0)]
    return t


def bct_table():
    t = [(0, "Magic", "chars", 4, 0), (4, "Version", "H", 1, 0), (6, "NumPhases", "B", 1, 0),
         (7, "NumWindings", "B", 1, 0), (8, "CoreType", "B", 1, 0), (9, "unused byte 9", "B", 1, 0),
         (10, "kV", "d", 3, 8), (34, "MVA", "d", 3, 8), (58, "Coupl", "b", 3, 1), (61, "Shift2", "H", 1, 0),
         (63, "Shift3", "H", 1, 0), (65, "CoreOutside", "B", 1, 0), (66, "ExcitationAt", "B", 1, 0),
         (67, "ConnectAt", "B", 1, 0), (68, "OutputAR", "?", 1, 0), (69, "ShortZero", "?", 1, 0),
         (70, "OpenZero", "?", 1, 0)]
    for base, names in ((71, ("Vpc", "Ipc", "kW")), (215, ("Vpc", "Ipc", "kW")), (359, ("Zpc", "MVA", "kW")),
                        (431, ("Zpc", "MVA", "kW"))):
        rows = 6 if base < 359 else 3
        for k in range(rows):
            for j, n in enumerate(names):
                t.append((base + 24 * k + 8 * j, n, "d", 1, 0))
    for k in range(6):
        t.append((503 + 7 * k, "NodeNames", "raw", 7, 0))
    t += [(545, "Freq", "d", 1, 0), (553, "AutoAdd", "?", 1, 0), (554, "ViewCopy", "B", 1, 0),
          (555, "ExtNeutral", "?", 1, 0), (556, "AutoByZod", "?", 1, 0), (557, "UseRes", "?", 1, 0),
          (558, "ClosedDelta", "?", 1, 0), (559, "unused byte 559", "B", 1, 0), (560, "NodePhase", "raw", 6, 0),
          (566, "Res", "d", 3, 8), (590, "Reserved", "raw", 211, 0)]
    return t


def cells(table):
    """Every single field: (offset, name, format, bytes)."""
    for off, name, fmt, count, stride in table:
        if fmt in ("raw", "chars"):
            yield off, name, fmt, count
        else:
            for k in range(count):
                yield off + stride * k, name, fmt, struct.calcsize("<" + fmt)


# Codes that must stay within their lists, by (offset): value.
XFR_CODES = {6: 3, 7: 4, 8: 2, 10: 1, 11: 2, 12: 3, 13: 1, 110: 0, 111: 1, 112: 3, 113: 2, 114: 7, 115: 9,
             154: 1, 735: 2, 736: 3, 738: 9, 739: 4, 3089: 2, 3379: 5, 3988 + 80: 4, 3988 + 1502: 1,
             3988 + 1503: 2, 3988 + 1522: 1, 3988 + 1523: 2, 12578: 3}
XFR_SHIFTS = {116: 0.0, 120: 150.0, 124: 7.5, 128: 330.0, 132: 12.25, 136: 99.5}
BCT_CODES = {6: 1, 7: 1, 8: 1, 58: 0, 59: 2, 60: 1, 61: 150, 63: 90, 65: 2, 66: 2, 67: 1, 554: 2}


def fixture(kind):
    size, table, codes = (XFR_SIZE, xfr_table(), XFR_CODES) if kind == "xfr" else (BCT_SIZE, bct_table(), BCT_CODES)
    b = bytearray(size)
    for off, name, fmt, n in cells(table):
        if fmt == "chars":
            b[off:off + 4] = b"QXFM" if kind == "xfr" else b"QBCT"
        elif fmt == "raw":
            for k in range(n):
                b[off + k] = (off + 7 * k) % 251
            if name == "NodeNames":
                b[off] = off % 7
        elif off in codes:
            b[off:off + n] = struct.pack("<" + fmt, codes[off])
        elif kind == "xfr" and off in XFR_SHIFTS:
            b[off:off + n] = struct.pack("<f", XFR_SHIFTS[off])
        elif kind == "xfr" and name in ("Saturation", "Losses") and fmt == "B":
            b[off] = 10 - (off % 5)
        elif fmt == "?":
            b[off] = off % 2
        elif fmt == "d":
            b[off:off + 8] = struct.pack("<d", off / 8 + 0.125)
        elif fmt == "f":
            b[off:off + 4] = struct.pack("<f", off + 0.5)
        elif fmt == "i":
            b[off:off + 4] = struct.pack("<i", 3 * off - 7000)
        elif fmt == "H":
            b[off:off + 2] = struct.pack("<H", (off * 37) % 65536)
        else:
            b[off] = off % 251 if fmt == "B" else (off % 100) - 50
    if kind == "xfr":
        b[4:6] = struct.pack("<H", 512)
    else:
        b[4:6] = struct.pack("<H", 256)
    return bytes(b)


def dump(kind, data):
    table = xfr_table() if kind == "xfr" else bct_table()
    lines = []
    for off, name, fmt, n in cells(table):
        raw = data[off:off + n]
        if fmt == "chars":
            v = "".join(chr(c) if 32 <= c < 127 else "?" for c in raw)
        elif fmt == "raw":
            v = raw.hex()
        elif fmt == "?":
            v = str(raw[0])
        else:
            x = struct.unpack("<" + fmt, raw)[0]
            v = "%.17g" % x if fmt == "d" else "%.9g" % x if fmt == "f" else str(x)
        lines.append((off, "%d %s %s" % (off, name, v)))
    lines.sort(key=lambda p: p[0])
    return "\n".join(t for _, t in lines) + "\n"


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("fixture", "dump") or sys.argv[2] not in ("xfr", "bct"):
        sys.exit(__doc__)
    kind = sys.argv[2]
    size = XFR_SIZE if kind == "xfr" else BCT_SIZE
    if sys.argv[1] == "fixture":
        with open(sys.argv[3], "wb") as f:
            f.write(fixture(kind))
    else:
        with open(sys.argv[3], "rb") as f:
            data = f.read(size)
        sys.stdout.write(dump(kind, data))


if __name__ == "__main__":
    main()
