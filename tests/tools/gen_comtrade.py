#!/usr/bin/python3
"""COMTRADE recordings for the reader tests, written from IEEE C37.111
(1991, 1999, 2013): a .cfg/.dat pair per recording.

    gen_comtrade.py all OUTDIR      the recordings that read
    gen_comtrade.py faults OUTDIR   recordings that must be refused
    gen_comtrade.py big OUTDIR MB   one BINARY recording of about MB megabytes
    gen_comtrade.py cff OUTDIR      single-file recordings (.cff), each also
                                    written as a 2013 .cfg/.dat pair
"""
import math
import os
import struct
import sys


def cfg_text(station, rev, analog, digital, rates, ft, timemult=None,
             start="01/02/2020,10:20:30.000000", trigger="01/02/2020,10:20:30.010000",
             count_line=None, extra=()):
    """analog: (name, ph, ccbm, unit, a, b, lo, hi[, ten_fields]) tuples."""
    lines = []
    lines.append("%s,DEVICE" % station if rev is None else "%s,DEVICE,%s" % (station, rev))
    na, nd = len(analog), len(digital)
    lines.append(count_line or "%d,%dA,%dD" % (na + nd, na, nd))
    for k, ch in enumerate(analog, 1):
        name, ph, ccbm, unit, a, b, lo, hi = ch[:8]
        if rev is None:  # 1991: ten fields, no primary, secondary or PS
            lines.append("%d,%s,%s,%s,%s,%r,%r,0,%d,%d" % (k, name, ph, ccbm, unit, a, b, lo, hi))
        else:
            lines.append("%d,%s,%s,%s,%s,%r,%r,0,%d,%d,1,1,P" % (k, name, ph, ccbm, unit, a, b, lo, hi))
    for k, name in enumerate(digital, 1):
        lines.append("%d,%s,0" % (k, name) if rev is None else "%d,%s,,,0" % (k, name))
    lines.append("50")
    if rates is None:
        lines.append("0")
        lines.append("0,%d" % extra_endsamp[0])
    else:
        lines.append(str(len(rates)))
        for samp, end in rates:
            lines.append("%s,%d" % (samp, end))
    lines.append(start)
    lines.append(trigger)
    lines.append(ft)
    if timemult is not None:
        lines.append(str(timemult))
    lines.extend(extra)
    return "\r\n".join(lines) + "\r\n"


extra_endsamp = [0]


def write(outdir, stem, cfg, dat, dat_ext=".dat"):
    with open(os.path.join(outdir, stem + ".cfg"), "w", newline="") as f:
        f.write(cfg)
    if dat is not None:
        with open(os.path.join(outdir, stem + dat_ext), "wb") as f:
            f.write(dat if isinstance(dat, bytes) else dat.encode())


def ascii_rows(rows):
    return "".join(",".join(str(v) for v in r) + "\r\n" for r in rows)


def words(bits):
    out = []
    for w in range(0, len(bits), 16):
        v = 0
        for b, on in enumerate(bits[w:w + 16]):
            v |= (1 if on else 0) << b
        out.append(v)
    return out


def binary_rows(rows, na, nd, code="h"):
    """rows: (n, stamp, [analog], [digital bits])."""
    out = bytearray()
    for n, stamp, vals, bits in rows:
        w = words(bits) if nd else []
        out += struct.pack("<ii%d%s%dH" % (na, code, len(w)), n, stamp, *vals, *w)
    return bytes(out)


def wave(k, i, amp=1000):
    return int(round(amp * math.sin(2 * math.pi * (i / 20.0 + k / 7.0))))


def gen_all(outdir):
    # 1991: no year, ten-field lines, no multiplier; ASCII, stamps and rate agree.
    analog = [("IA", "A", "", "A", 0.1, 0.0, -2048, 2047), ("VA", "A", "", "kV", 0.01, 1.5, -2048, 2047)]
    rows = [[i, (i - 1) * 1000, wave(0, i), wave(1, i), i % 2] for i in range(1, 11)]
    write(outdir, "rev1991", cfg_text("OLD STATION", None, analog, ["Trip"], [(1000, 10)], "ASCII"),
          ascii_rows(rows))
    # The same with the year written.
    write(outdir, "year1991", cfg_text("OLD", "1991", analog, ["Trip"], [(1000, 10)], "ASCII"), ascii_rows(rows))

    # 1999: "16,12A,4D", the classification units, BINARY, two status words unused bits.
    units = ["kV", "kW", "A", "MWh", "var", "rad", "Hz", "pu", "deg", "mA", "V", "kJ"]
    analog = [("Phase A/B" if k == 0 else "CH%d" % (k + 1), "", "", u, 0.5 + k, -k, -32767, 32767)
              for k, u in enumerate(units)]
    digital = ["Trip", "Close", "Alarm", "Spare"]
    rows = []
    for i in range(1, 6):
        rows.append((i, (i - 1) * 500, [wave(k, i) for k in range(12)], [(i >> b) & 1 for b in range(4)]))
    write(outdir, "rev1999", cfg_text("STATION 1999", "1999", analog, digital, [(2000, 5)], "BINARY", 1.0),
          binary_rows(rows, 12, 4))

    # 2013: Hz/s, nrates 2, ASCII, lower-case type word.
    analog = [("F", "", "", "Hz", 0.001, 50.0, -32767, 32767), ("ROCOF", "", "", "Hz/s", 0.01, 0.0, -32767, 32767)]
    rows = [[i, 0, i * 3, -i] for i in range(1, 301)]
    write(outdir, "rev2013", cfg_text("STATION 2013", "2013", analog, [], [(1200, 100), (600, 300)], "ascii", 1,
                                      extra=["0,0", "B,3"]), ascii_rows(rows))

    # 1999 BINARY with 3 analog and 20 digital channels; -32768 is a value like another.
    analog = [("VA", "A", "", "V", 0.1, 0.0, -32767, 32767), ("VB", "B", "", "V", 0.1, 0.0, -32767, 32767),
              ("IC", "C", "", "A", 0.1, 0.0, -32767, 32767)]
    digital = ["D%d" % (k + 1) for k in range(20)]
    rows = []
    for i in range(1, 5):
        bits = [1 if (b + i) % 3 == 0 else 0 for b in range(20)]
        rows.append((i, (i - 1) * 250, [-32768, 32767, i * 100 - 200], bits))
    write(outdir, "bin3a20d", cfg_text("B", "1999", analog, digital, [(4000, 4)], "BINARY", 1), binary_rows(rows, 3, 20))

    # ASCII: a sample split over two lines, extra values, empty fields; the
    # stamps alone time it, nine decimals and a multiplier of 2.
    analog = [("X", "", "", "V", 1.0, 0.0, -100, 100), ("Y", "", "", "A", 2.0, 0.5, -100, 100)]
    dat = "1,0,10,20,1\r\n2,5\r\n,11,0\r\n3,,12,21,1,99,98\r\n4,20,,,\r\n"
    extra_endsamp[0] = 4
    write(outdir, "split", cfg_text("S", "1999", analog, ["Z"], None, "ASCII", 2,
                                    start="01/02/2020,10:20:30.000000000"), dat)

    # 2013 FLOAT32: 250 complete samples where 300 are announced.
    analog = [("P", "", "", "MW", 1.0, 0.0, 0, 0), ("Q", "", "", "Mvar", 1.0, 0.0, 0, 0)]
    rows = [(i, (i - 1) * 100, [i * 0.5, -i * 0.25], [i % 2]) for i in range(1, 251)]
    data = binary_rows(rows, 2, 1, "f") + b"\x01\x02\x03"
    write(outdir, "float250", cfg_text("F", "2013", analog, ["S"], [(10000, 300)], "FLOAT32", 1), data)

    # 2013 BINARY32.
    analog = [("I", "", "", "A", 0.001, 0.0, -2147483647, 2147483647)]
    rows = [(i, (i - 1) * 1000, [(-1) ** i * 3000000 * i], []) for i in range(1, 4)]
    write(outdir, "bin32", cfg_text("B32", "2013", analog, [], [(1000, 3)], "BINARY32", 1), binary_rows(rows, 1, 0, "i"))

    # The data file found as ".DAT".
    analog = [("U", "", "", "V", 1.0, 0.0, -9, 9)]
    write(outdir, "upper", cfg_text("U", "1999", analog, [], [(100, 2)], "ASCII", 1), "1,0,3\r\n2,10000,-4\r\n",
          dat_ext=".DAT")


def gen_faults(outdir):
    analog = [("IA", "", "", "A", 0.1, 0.0, -9, 9)]
    good = "1,0,1\r\n2,1000,2\r\n"
    write(outdir, "nodat", cfg_text("N", "1999", analog, [], [(1000, 2)], "ASCII", 1), None)
    write(outdir, "year2001", cfg_text("N", "2001", analog, [], [(1000, 2)], "ASCII", 1), good)
    write(outdir, "bin32in1999", cfg_text("N", "1999", analog, [], [(1000, 2)], "BINARY32", 1),
          binary_rows([(1, 0, [1], []), (2, 1, [2], [])], 1, 0, "i"))
    write(outdir, "lyingcounts", cfg_text("N", "1999", analog, [], [(1000, 2)], "ASCII", 1, count_line="1,12A,4D"),
          good)
    write(outdir, "shortbin", cfg_text("N", "1999", analog, [], [(1000, 2000)], "BINARY", 1),
          binary_rows([(1, 0, [1], []), (2, 1, [2], [])], 1, 0))
    write(outdir, "shortascii", cfg_text("N", "1999", analog, [], [(1000, 3)], "ASCII", 1), good)
    write(outdir, "badfield", cfg_text("N", "1999", analog, [], [(1000, 2)], "ASCII", 1).replace(",0.1,", ",x1,"),
          good)
    write(outdir, "badvalue", cfg_text("N", "1999", analog, [], [(1000, 2)], "ASCII", 1), "1,0,1\r\n2,1000,2.5\r\n")
    write(outdir, "endsearly", "\r\n".join(cfg_text("N", "1999", analog, [], [(1000, 2)], "ASCII", 1)
                                           .split("\r\n")[:6]) + "\r\n", good)


def gen_big(outdir, megabytes):
    na, nd = 8, 16
    rec = 8 + 2 * na + 2
    n = int(megabytes * 1e6) // rec
    analog = [("C%d" % k, "", "", "V", 0.01, 0.0, -32767, 32767) for k in range(na)]
    digital = ["S%d" % k for k in range(nd)]
    write(outdir, "big", cfg_text("BIG", "1999", analog, digital, [(10000, n)], "BINARY", 1), None)
    one = struct.Struct("<ii%dhH" % na)
    block = bytearray()
    with open(os.path.join(outdir, "big.dat"), "wb") as f:
        for i in range(n):
            block += one.pack(i + 1, i * 100, *[(i * (k + 1)) % 30000 for k in range(na)], i & 0xFFFF)
            if len(block) > (1 << 22):
                f.write(block)
                block = bytearray()
        f.write(block)


def cff(outdir, stem, cfg, dat, word, *, eol="\r\n", inf=(), hdr=(), count=True):
    """The four sections of a single file; the pair beside it reads alike."""
    write(outdir, stem, cfg, dat)
    data = dat if isinstance(dat, bytes) else dat.encode()
    mark = "DAT %s: %d" % (word, len(data)) if count else "DAT %s" % word
    text = ["--- file type: CFG ---"] + cfg.rstrip("\r\n").split("\r\n")
    text += ["--- file type: INF ---"] + list(inf) + ["--- file type: HDR ---"] + list(hdr)
    text += ["--- file type: %s ---" % mark]
    with open(os.path.join(outdir, stem + ".cff"), "wb") as f:
        f.write((eol.join(text) + eol).encode() + data)


def gen_cff(outdir):
    # LF ends, "4,3a,1d", "IA phase/1", a ten-field line, nine decimals, the
    # stamps alone (SAMP 0) with multiplier 2, lines in INF and HDR, 40000 and
    # -32768 read whole, empty fields repeat the sample before.
    analog = [("IA phase/1", "A", "", "kA", 0.5, 0.0, -99999, 99999),
              ("VB", "B", "", "kV", 0.001, 1.0, -99999, 99999, True), ("P", "", "", "MW", 2.0, 0.0, -99999, 99999)]
    extra_endsamp[0] = 4
    cfg = cfg_text("MIX", "2013", [a[:8] for a in analog], ["TRIP"], None, "ASCII", 2,
                   start="01/02/2020,10:20:30.000000000", count_line="4,3a,1d")
    cfg = cfg.replace("2,VB,B,,kV,0.001,1.0,0,-99999,99999,1,1,P", "2,VB,B,,kV,0.001,1.0,0,-99999,99999")
    dat = "1,0,40000,-32768,7,1\r\n2,5,,1,,0\r\n3,12,-40000,2,9,\r\n4,20,1,2,3,1\r\n"
    cff(outdir, "mix", cfg, dat, "ASCII", eol="\n", inf=["[Public Record_Information]", "Source=gen"],
        hdr=["a header line", "another"], count=False)

    # CR LF; every unit of the classification; 17 status channels; SAMP 3000.
    units = ["kV", "MW", "kA", "MJ", "Hz", "rad", "Hz/s", "VA", "pu"]
    analog = [("C%d" % (k + 1), "", "", u, 0.25, -1.0, -32767, 32767) for k, u in enumerate(units)]
    digital = ["S%d" % (k + 1) for k in range(17)]
    rows = [(i, (i - 1) * 333, [(-32768 if k == 0 and i == 2 else wave(k, i)) for k in range(9)],
             [(i + b) % 2 for b in range(17)]) for i in range(1, 7)]
    cff(outdir, "units", cfg_text("U", "2013", analog, digital, [(3000, 6)], "BINARY", 1),
        binary_rows(rows, 9, 17), "BINARY")

    # Two rate lines (the last counts), 50 Hz, BINARY32, 3 status channels.
    analog = [("I", "", "", "A", 0.001, 0.0, -2147483647, 2147483647)]
    rows = [(i, (i - 1) * 20000, [-2 ** 31 if i == 3 else (-1) ** i * 3000000 * i], [1, 0, i % 2])
            for i in range(1, 5)]
    cff(outdir, "rates", cfg_text("R", "2013", analog, ["A", "B", "C"], [(1000, 2), (50, 4)], "BINARY32", 1),
        binary_rows(rows, 1, 3, "i"), "BINARY32")

    # FLOAT32 under a lower-case type word and marker, SAMP 50.
    analog = [("Q", "", "", "Mvar", 1.0, 0.0, 0, 0)]
    rows = [(i, (i - 1) * 20, [i * 0.5], []) for i in range(1, 4)]
    cff(outdir, "float", cfg_text("F", "2013", analog, [], [(50, 3)], "float32", 1),
        binary_rows(rows, 1, 0, "f"), "float32")


if __name__ == "__main__":
    what, outdir = sys.argv[1], sys.argv[2]
    os.makedirs(outdir, exist_ok=True)
    if what == "all":
        gen_all(outdir)
    elif what == "faults":
        gen_faults(outdir)
    elif what == "cff":
        gen_cff(outdir)
    elif what == "big":
        gen_big(outdir, float(sys.argv[3]))
    else:
        sys.exit("unknown set " + what)
