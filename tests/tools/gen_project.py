#!/usr/bin/python3
"""Writes project streams and project files from the record layouts,
independently of the program's own writer: the project header, the object
records of gen_objstream.py and the Variables part in both of its forms.

For each case NAME it writes NAME.stream (the stream as read) and
NAME.expect (the stream the program must write back after reading it), and
NAME.qcp holding NAME.stream in a ZIP archive as the program writes it.

usage: gen_project.py OUTDIR
"""
import os
import struct
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_objstream as g  # noqa: E402

CURRENT = 0x0705
OLD = 0x0704
HEADER_SIZE = 2313

# Field, offset, struct code, default: the header record at the start of the stream.
HEADER = [
    ("magic", 0, "4s", b"ZEBP"), ("version", 4, "<H", CURRENT), ("count", 6, "<i", 0),
    ("left", 10, "<i", 0), ("top", 14, "<i", 0),
    ("DeltaT", 18, "<d", 1e-6), ("Tmax", 26, "<d", 0.001), ("XOPT", 34, "<d", 0.0), ("COPT", 42, "<d", 0.0),
    ("SysFreq", 50, "<d", 50.0), ("EPSILN", 58, "<d", 0.0), ("IOUT", 66, "<H", 500), ("IPLOT", 68, "<H", 1),
    ("IDOUBLE", 70, "<h", 1), ("KSSOUT", 72, "<h", 1), ("MAXOUT", 74, "<h", 1), ("IPUN", 76, "<h", 0),
    ("MEMSAVE", 78, "<h", 0), ("ICAT", 80, "<h", 1), ("NENERG", 82, "<h", 0), ("ISW", 84, "<h", 1),
    ("ITEST", 86, "<h", 1), ("IDIST", 88, "<h", 0), ("IMAX", 90, "<h", 0), ("IDICE", 92, "<h", 1),
    ("KSTOUT", 94, "<h", -1), ("NSEED", 96, "<h", 0), ("AutoPath", 98, "B", 0), ("FORCE_V", 99, "B", 0),
    ("SORT_C", 100, "B", 1), ("SORT_O", 101, "B", 1), ("SORT_X", 102, "B", 0), ("Fmin", 103, "<d", 0.0),
    ("Fmax", 111, "<d", 0.0), ("Fdf", 119, "<d", 0.0), ("Fnpd", 127, "<h", 0), ("PowFreqOn", 129, "B", 0),
    ("SimType", 130, "B", 0), ("TACSHybrid", 131, "B", 0), ("PL4Comments", 132, "B", 0),
    ("KCHG", 133, "<4i", (0, 0, 0, 0)), ("MULT", 149, "<4i", (0, 0, 0, 0)), ("ExactPE", 165, "B", 0),
    ("PrintWidthOn", 166, "B", 0), ("PrintWidth", 167, "B", 0), ("PrintSpacing", 168, "B", 0),
    ("INITUM", 169, "B", 0), ("INPU", 170, "B", 0), ("ICOMP", 171, "B", 0), ("AutoError", 173, "B", 0),
    ("AutoCode", 174, "B", 0), ("Output", 175, "B", 0), ("CLF", 176, "B", 0), ("NNNOUT", 177, "B", 0),
    ("NPRINT", 178, "B", 0), ("NITERA", 179, "<H", 0), ("NFLOUT", 181, "<H", 0), ("RALCHK", 183, "<d", 0.0),
    ("CFITEV", 191, "<d", 0.0), ("CFITEA", 199, "<d", 0.0), ("VSCALE", 207, "<d", 0.0),
    ("KTAPER", 215, "<d", 0.0), ("UseParser", 223, "B", 0), ("IntegerDT", 224, "B", 1),
    ("TimeStamp", 2273, "<d", 46000.5), ("CompileSkip1", 2281, "B", 0), ("CompileSkip2", 2282, "B", 0),
]


def header(texts=("", "", "", ""), scaling=None, **fields):
    rec = bytearray(HEADER_SIZE)
    for name, off, code, default in HEADER:
        v = fields.pop(name, default)
        packed = struct.pack(code, *v) if isinstance(v, tuple) else struct.pack(code, v)
        rec[off:off + len(packed)] = packed
    assert not fields, fields
    for i, s in enumerate(scaling or ()):
        rec[225 + 8 * i:233 + 8 * i] = g.f64(s)
    return bytes(rec) + b"".join(g.text16(t) for t in texts)


def variables_new(count, numsim, iopcvp, use_parser, text):
    return g.i32(count) + g.i32(numsim) + g.u16(iopcvp) + g.u8(use_parser) + g.text16(text)


def variables_old(numsim, iopcvp, pairs):
    body = b"".join(g.short(n, 6) + g.short(e, 80) for n, e in pairs)
    return g.i32(len(pairs)) + g.i32(numsim) + g.u16(iopcvp) + body


def stream(hdr, records, variables):
    return hdr + b"".join(records) + variables


def objects():
    return [g.frame(30, g.conn()),
            g.frame(0, g.comp(ident="R1", data=[g.data_rec(g.value(0, "10", 10.0), "L", "XOPT", digits=3)])),
            g.frame(23, g.group([g.frame(30, g.conn(e1=(300, 300), e2=(400, 300)))]))]


def cases():
    out = {}
    objs = objects()
    text = "A=1\r\nB=A*2\r\nLONGNAME=SQRT(B)\r\n"
    full = dict(DeltaT=2e-6, Tmax=0.04, XOPT=50.0, COPT=0.0, SysFreq=60.0, EPSILN=1e-8, IOUT=1000, IPLOT=5,
                NENERG=20, ISW=0, KSTOUT=0, NSEED=1, SimType=1, Fmin=1.0, Fmax=5000.0, Fnpd=20, Output=2,
                AutoError=1, AutoCode=5, CLF=1, NITERA=30, RALCHK=0.01, INITUM=1, KCHG=(1, 2, 3, 4),
                MULT=(-1, 0, 5, 6), left=120, top=-40)
    hdr = header(texts=("one", "", "three", "v\u00e4"), scaling=(1.0, 2.5), count=len(objs), **full)
    s = stream(hdr, objs, variables_new(3, 4, 1, 1, text))
    out["current"] = (s, s)
    # Nothing at all: no objects, no Variables.
    empty = stream(header(), [], variables_new(0, 0, 0, 0, ""))
    out["empty"] = (empty, empty)
    # The older Variables records of 7.4 come back in the newer form.
    # (The 7.4 object records themselves are the object stream's own fixtures.)
    pairs = [("A", "1"), ("B", "A*2"), ("A", "3")]
    old = stream(header(version=OLD), [], variables_old(2, 0, pairs))
    back = stream(header(), [], variables_new(3, 2, 0, 0, "A=1\r\nB=A*2\r\nA=3\r\n"))
    out["old74"] = (old, back)
    # A future version word is read with the current layout and written back as 7.5.
    future = stream(header(version=0x0800, count=1), [g.frame(30, g.conn())], variables_new(1, 1, 0, 1, "K=7\r\n"))
    expect = stream(header(count=1), [g.frame(30, g.conn())], variables_new(1, 1, 0, 1, "K=7\r\n"))
    out["future"] = (future, expect)
    return out


def write_qcp(path, entry, data):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo(entry, (2026, 12, 14, 0, 0, 0)), data, zipfile.ZIP_DEFLATED)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, (s, expect) in cases().items():
        with open(os.path.join(out, name + ".stream"), "wb") as f:
            f.write(s)
        with open(os.path.join(out, name + ".expect"), "wb") as f:
            f.write(expect)
        write_qcp(os.path.join(out, name + ".qcp"), name + ".$$$", s)


if __name__ == "__main__":
    main()
