#!/usr/bin/env python3
"""Decodes a version-5 project archive (".qd5") field by field.

    read_qd5.py FILE.qd5

Reads the "<name>.$$$" entry of the archive and walks the stream: the
2572-byte header, the object records with their data and node records,
texts and picture, the 55-byte connection and shape records, the text
records and the variable records. Every position and count of the header is
checked against where the records really lie, every string against its
width, and the stream must end with the last variable record. Prints the
decoded stream as JSON; exits 1 with the first fault on standard error.
"""
import json
import struct
import sys
import zipfile


class Fault(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n, what):
        if n < 0 or self.pos + n > len(self.data):
            raise Fault("%s: %d bytes wanted at %d, %d left" % (what, n, self.pos, len(self.data) - self.pos))
        b = self.data[self.pos:self.pos + n]
        self.pos += n
        return b

    def text(self, what):
        (n,) = struct.unpack("<I", self.take(4, what + " length"))
        return self.take(n, what)


def sstr(b, off, width, what):
    n = b[off]
    if n > width:
        raise Fault("%s: length %d above %d" % (what, n, width))
    if any(b[off + 1 + n:off + 1 + width]):
        raise Fault("%s: bytes after the text are not zero" % what)
    return b[off + 1:off + 1 + n].decode("cp1252", errors="replace")


def u8(b, o):
    return b[o]


def u16(b, o):
    return struct.unpack_from("<H", b, o)[0]


def i32(b, o):
    return struct.unpack_from("<i", b, o)[0]


def f64(b, o):
    return struct.unpack_from("<d", b, o)[0]


HEADER_REALS = {"Tmax": 292, "Timestep": 300, "XOPT": 308, "COPT": 316, "SysFreq": 324,
                "Fmin": 368, "Fmax": 376, "Fdf": 384, "EPSILN": 2540}


def header(b):
    if b[:4] != b"ZEBP":
        raise Fault("header: magic %r" % b[:4])
    h = {
        "version": u16(b, 4),
        "objectPos": i32(b, 6), "connPos": i32(b, 10), "varPos": i32(b, 14), "textPos": i32(b, 18),
        "objects": i32(b, 22), "conns": i32(b, 26), "texts": i32(b, 30),
        "variables": u16(b, 34), "IOPCVP": u16(b, 36), "NumSim": u16(b, 38),
        "topLeft": [i32(b, 40), i32(b, 44)],
        "comments": [sstr(b, 48 + 81 * i, 80, "comment line") for i in range(3)],
        "AutoPath": u8(b, 291), "IOUT": u16(b, 332), "UseParser": u8(b, 2548), "IntegerDT": u8(b, 2549),
        "scaling": [f64(b, 444 + 8 * i) for i in range(256)],
    }
    for name, off in HEADER_REALS.items():
        h[name] = f64(b, off)
    if h["version"] != 1280:
        raise Fault("header: version %d" % h["version"])
    if any(b[2550:2572]):
        raise Fault("header: bytes 2550-2571 are not zero")
    return h


def data_record(b, i):
    what = "data record %d" % i
    d = {"Namable": b[0], "HasName": b[1], "DigLo": b[10], "DigHi": b[11],
         "RefObj": i32(b, 12), "RefData": u16(b, 16), "min": f64(b, 18), "max": f64(b, 26),
         "default": f64(b, 34), "iName": sstr(b, 42, 12, what + " name"), "iUnit": sstr(b, 55, 12, what + " unit")}
    if b[1] == 1:
        d["Name"] = sstr(b, 2, 6, what + " variable")
    elif b[1] == 0:
        d["Float"] = f64(b, 2)
    else:
        raise Fault("%s: HasName %d" % (what, b[1]))
    if any(b[68:76]):
        raise Fault(what + ": reserved bytes are not zero")
    return d


def node_record(b, i):
    what = "node record %d" % i
    if any(b[57:63]):
        raise Fault(what + ": reserved bytes are not zero")
    return {"Kind": b[0], "Name": sstr(b, 1, 6, what + " name"), "NamePos": [i32(b, 8), i32(b, 12)],
            "Pos": [i32(b, 16), i32(b, 20)], "RelPos": list(struct.unpack_from("<bb", b, 24)),
            "UserNamed": b[26], "PhaseOffs": b[27], "Tag": b[28], "Ground": b[29], "NameOut": b[30],
            "NumPhases": b[31], "Enabled": b[33], "RefObj": i32(b, 34), "RefNode": u16(b, 38),
            "Internal": b[40], "iName": sstr(b, 42, 12, what + " description"), "TranspABC": b[55],
            "ShortCir": b[56]}


def object_record(r, n):
    what = "object record %d" % n
    b = r.take(2519, what)
    o = {"Kind": b[0], "Status": b[1], "SupName": sstr(b, 2, 255, what + " SupName"),
         "ObjectName": sstr(b, 258, 255, what + " ObjectName"), "Pos": [i32(b, 514), i32(b, 518)],
         "Angle": u16(b, 522), "Flip": b[524], "IdLabel": sstr(b, 527, 12, what + " IdLabel"),
         "UspParams": b[548], "Usp3ph5": b[549], "Comment": sstr(b, 550, 78, what + " Comment"),
         "UseAsStr": sstr(b, 629, 12, what + " UseAsStr"), "OutputFlux": b[646], "NonLinEnable": b[647],
         "VectorIcon": b[648], "IconHeader": list(struct.unpack_from("<Bbbbb", b, 649)),
         "ScaleIconX": b[2330], "ScaleIconY": b[2331], "NumSupData": b[2332], "NumData": b[2333],
         "NumNode": b[2334], "NumPhases": b[2335], "NeedRecalc": b[2336], "Type94": b[2337],
         "GrpIndex": u16(b, 2338), "Depth": u16(b, 2340), "StoreIndex": i32(b, 2342),
         "NonlinIdx": list(struct.unpack_from("<4H", b, 2346)), "Password": sstr(b, 2354, 8, what + " Password"),
         "PictRelPos": [i32(b, 2491), i32(b, 2495)], "PictWidth": u16(b, 2499), "PictRotate": b[2501],
         "PictTransp": b[2502], "PictType": b[2503], "MultiPhase": b[2504]}
    # Template and SinglePhase belong to line/cable sections only.
    o["Template"], o["SinglePhase"] = b[2505], b[2506]
    if o["Kind"] in (37, 53):
        if b[2505] > 1 or b[2506] > 1:
            raise Fault(what + ": Template or SinglePhase is neither 0 nor 1")
    elif b[2505] or b[2506]:
        raise Fault(what + ": Template or SinglePhase set outside a line/cable section")
    if any(b[2507:2519]):
        raise Fault(what + ": bytes 2507-2518 are not zero")
    if o["NumData"] > 64 or o["NumNode"] > 32:
        raise Fault("%s: %d data, %d nodes" % (what, o["NumData"], o["NumNode"]))
    if o["NonlinIdx"][0] > 3:
        raise Fault(what + ": NonlinIdx count above 3")
    o["Data"] = [data_record(r.take(76, what + " data"), i + 1) for i in range(o["NumData"])]
    o["Node"] = [node_record(r.take(63, what + " node"), i + 1) for i in range(o["NumNode"])]
    o["HelpStr"] = len(r.text(what + " HelpStr"))
    data_str = r.text(what + " DataStr")
    o["DataStr"] = len(data_str)
    if o["Kind"] in (37, 53):
        # A line/cable section's data text is its ".qlc" record.
        if data_str[:4] != b"QLCM" or len(data_str) != 7291:
            raise Fault(what + ": the data text is no 7291-byte QLCM record")
        o["QlcVersion"] = u16(data_str, 4)
        o["QlcPhases"] = data_str[6]
        if o["NumData"] != min(o["NumPhases"], 64):
            raise Fault(what + ": %d data records for %d phases" % (o["NumData"], o["NumPhases"]))
    o["ModelStr"] = len(r.text(what + " ModelStr"))
    (size,) = struct.unpack("<q", r.take(8, what + " picture size"))
    o["Picture"] = len(r.take(size, what + " picture"))
    for k in (1, 2):
        if r.text(what + " Reserved%d" % k):
            raise Fault(what + ": reserved text is not empty")
    return o


def conn_record(b, n):
    what = "connection record %d" % n
    c = {"Mark": b[0], "Group": u16(b, 20), "P1": [i32(b, 4), i32(b, 8)], "P2": [i32(b, 12), i32(b, 16)]}
    if b[0] == 233:
        c.update({"Status": b[1], "NumPhases": b[2], "PhaseOffs": b[3], "Color": b[22],
                  "Caption": sstr(b, 23, 12, what + " caption"), "Attributes": list(b[44:47])})
        rest = b[36:44] + b[47:55]
    else:
        if b[0] not in (234, 239, 240, 241, 242):
            raise Fault("%s: shape type %d" % (what, b[0]))
        c.update({"Color": b[22], "Attributes": list(b[34:41]), "Flag": b[41]})
        rest = b[1:4] + b[23:34] + b[42:55]
    if any(rest):
        raise Fault(what + ": unused bytes are not zero")
    return c


def text_record(r, n):
    what = "text record %d" % n
    b = r.take(34, what)
    t = {"Pos": [i32(b, 0), i32(b, 4)], "Depth": u16(b, 8), "Size": b[10], "Style": b[11], "Font": b[12],
         "Color": b[13], "BckCol": b[14], "FrmCol": b[16]}
    if t["Font"] > 8:
        raise Fault(what + ": font index %d" % t["Font"])
    if any(b[17:34]) or b[15]:
        raise Fault(what + ": unused bytes are not zero")
    t["s"] = r.text(what + " text").decode("cp1252", errors="replace")
    return t


def decode(data):
    r = Reader(data)
    h = header(r.take(2572, "header"))

    def at(name, pos):
        if r.pos != pos:
            raise Fault("%s lie at %d, the header says %d" % (name, r.pos, pos))

    at("object records", h["objectPos"])
    objects = [object_record(r, i + 1) for i in range(h["objects"])]
    at("connection records", h["connPos"])
    conns = [conn_record(r.take(55, "connection record"), i + 1) for i in range(h["conns"])]
    at("text records", h["textPos"])
    texts = [text_record(r, i + 1) for i in range(h["texts"])]
    at("variable records", h["varPos"])
    variables = []
    for i in range(h["variables"]):
        v = r.take(88, "variable record %d" % (i + 1))
        variables.append([sstr(v, 0, 6, "variable name"), sstr(v, 7, 80, "variable expression")])
    if r.pos != len(data):
        raise Fault("%d bytes after the last variable record" % (len(data) - r.pos))
    return {"header": h, "objects": objects, "conns": conns, "texts": texts, "variables": variables}


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        with zipfile.ZipFile(sys.argv[1]) as z:
            names = [n for n in z.namelist() if n.lower().endswith(".$$$")]
            if not names:
                raise Fault("no stream entry in the archive")
            data = z.read(names[0])
        out = decode(data)
    except (Fault, zipfile.BadZipFile, OSError) as e:
        print("read_qd5: %s" % e, file=sys.stderr)
        return 1
    out["header"].pop("scaling")
    json.dump(out, sys.stdout, indent=1)
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
