#!/usr/bin/env python3
"""Writes project archives of the four old stream layouts from their tables.

    gen_oldproj.py OUTDIR [--no-texts]

OUTDIR gets v256.qdp, v768.qdp, v1024.qdp and v1280.qd5 (ZIP archives holding
one "<name>.$$$" entry) and the bare streams as v256.stream ... v1280.stream,
and forms1280.qd5 and forms768.qdp with the record forms of switches,
machines, probes, transformers, old support files and additional records;
lines768.qdp, lines1024.qdp and lines1280.qd5 with line/cable sections, their
".qlc" data and model texts (lines1024_short.qdp lacks one model text).
--no-texts leaves the text records and comments out (for harnesses that run
without fonts). Each holds a group with a member bound to the group's first data value and
node, a plain component, a connection and (from 258 on) a text.
"""
import os
import struct
import sys
import zipfile


def s(text, width):
    b = text.encode("cp1252")[:width]
    return bytes([len(b)]) + b + bytes(width - len(b))


def real48(x):
    if x == 0:
        return bytes(6)
    import math
    m, e = math.frexp(abs(x))
    frac = int((m * 2 - 1) * (1 << 39))
    b = bytes([e + 128]) + frac.to_bytes(5, "little")
    if x < 0:
        b = b[:5] + bytes([b[5] | 0x80])
    return b


def patch(buf, off, data):
    buf[off:off + len(data)] = data


OBJECTS = [
    # kind, support, pos, data, node names, GrpIndex, Depth, StoreIndex, data refs, node refs
    (38, "GROUPDEF", (200, 200), [1.0], ["G1"], 1, 0, 1, [(2, 1)], [(2, 1)]),
    (0, "RESISTOR", (220, 200), [10.0], ["A1", ""], 0, 1, 2, [], []),
    (0, "RESISTOR", (300, 200), [4.5], ["XX0012", "B2"], 0, 0, 3, [], []),
]


def v50_object(o):
    kind, sup, pos, data, nodes, grp, depth, store, drefs, nrefs = o
    r = bytearray(2519)
    r[0] = kind
    patch(r, 2, s(sup, 255))
    patch(r, 514, struct.pack("<ii", *pos))
    r[2330] = r[2331] = 1
    r[2332] = r[2333] = len(data)
    r[2334] = len(nodes)
    patch(r, 2338, struct.pack("<HHi", grp, depth, store))
    for i, x in enumerate(data):
        d = bytearray(76)
        patch(d, 2, struct.pack("<d", x))
        if i < len(drefs):
            patch(d, 12, struct.pack("<iH", *drefs[i]))
        patch(d, 42, s("R", 12))
        patch(d, 55, s("Ohm", 12))
        r += d
    for i, n in enumerate(nodes):
        d = bytearray(63)
        patch(d, 1, s(n, 6))
        d[26] = 1 if n else 0
        d[33] = 1
        if i < len(nrefs):
            patch(d, 34, struct.pack("<iH", *nrefs[i]))
        r += d
    return bytes(r) + bytes(12) + bytes(8) + bytes(8)


def v40_object(o):
    full = v50_object(o)
    kind, sup, pos, data, nodes = o[:5]
    head = bytearray(full[:2370])
    patch(head, 2354, bytes(16))
    body = full[2519:2519 + 76 * len(data) + 63 * len(nodes)]
    return bytes(head) + body + bytes(8)


def fixed_object(o, v10):
    kind, sup, pos, data, nodes, grp, depth, store, drefs, nrefs = o
    r = bytearray(2998 if v10 else 3828)
    r[0] = kind
    patch(r, 2, s(sup, 255))
    patch(r, 514, struct.pack("<ii", *pos))
    r[710] = len(data)
    r[711] = len(nodes)
    for i, x in enumerate(data):
        if v10:
            patch(r, 712 + 6 * i, real48(x))
        else:
            patch(r, 712 + 18 * i + 2, struct.pack("<d", x))
            if i < len(drefs):
                patch(r, 712 + 18 * i + 12, struct.pack("<iH", *drefs[i]))
    at = 928 if v10 else 1576
    for i, n in enumerate(nodes):
        patch(r, at + 44 * i + 1, s(n, 6))
        r[at + 44 * i + 24] = 1 if n else 0
        r[at + 44 * i + 26] = 2 + i
        r[at + 44 * i + 31] = 1
        if not v10 and i < len(nrefs):
            patch(r, at + 44 * i + 32, struct.pack("<iH", *nrefs[i]))
    if not v10:
        patch(r, 3788, struct.pack("<HHi", grp, depth, store))
    return bytes(r)


def conn(size, group):
    c = bytearray(55)
    c[0] = 233
    c[2] = 1
    patch(c, 4, struct.pack("<iiii", 180, 200, 220, 200))
    patch(c, 20, struct.pack("<H", group))
    if size == 20:
        return bytes([233, 1, 0, 0]) + bytes(c[4:20])
    return bytes(c[:size])


TEXTS = True


def stream(version):
    hsize = {256: 947, 768: 771, 1024: 1029, 1280: 2572}[version]
    h = bytearray(hsize)
    patch(h, 0, b"ZEBP" + struct.pack("<H", version))
    objs = OBJECTS if version > 256 else OBJECTS[1:]
    if version <= 256:
        body = b"".join(fixed_object(o, True) for o in objs)
    elif version <= 768:
        body = b"".join(fixed_object(o, False) for o in objs)
    elif version <= 1024:
        body = b"".join(v40_object(o) for o in objs)
    else:
        body = b"".join(v50_object(o) for o in objs)
    conn_at = hsize + len(body)
    csize = {256: 20, 768: 28, 1024: 53, 1280: 55}[version]
    body += conn(csize, 0)
    text_at = hsize + len(body)
    if not TEXTS:
        pass
    elif version == 768:
        t = bytearray(290)
        patch(t, 0, s("note", 255))
        body += bytes(t)
    elif version == 1024:
        body += struct.pack("<iii", 4, 10, 10) + bytes(26) + b"note"
    elif version == 1280:
        body += struct.pack("<ii", 10, 10) + bytes([0, 0, 12, 0, 6]) + bytes(21) + struct.pack("<i", 4) + b"note"
    var_at = hsize + len(body)
    var = s("RX", 6) + s("2*3", 80)
    if version == 768:
        body += struct.pack("<HH", 1, 1) + var
    elif version > 768:
        body += var
    if version == 256:
        patch(h, 6, struct.pack("<ii", hsize, conn_at))
        patch(h, 18, struct.pack("<ii", len(objs), 1))
        patch(h, 288, real48(1e-6))
        if TEXTS:
            patch(h, 38, s("old comment", 80))
    elif version == 768:
        patch(h, 6, struct.pack("<iiiii", hsize, conn_at, 0, var_at, text_at))
        patch(h, 30, struct.pack("<ii", len(objs), 1))
        patch(h, 42, struct.pack("<i", 1))
        patch(h, 314, struct.pack("<d", 1e-6))
    elif version == 1024:
        patch(h, 6, struct.pack("<iiiii", hsize, conn_at, 0, var_at, text_at))
        patch(h, 30, struct.pack("<iii", len(objs), 1, 1 if TEXTS else 0))
        patch(h, 42, struct.pack("<H", 1))
        patch(h, 316, struct.pack("<d", 1e-6))
    else:
        patch(h, 6, struct.pack("<iiii", hsize, conn_at, var_at, text_at))
        patch(h, 22, struct.pack("<iiiHHH", len(objs), 1, 1 if TEXTS else 0, 1, 0, 1))
        patch(h, 300, struct.pack("<d", 1e-6))
    return bytes(h) + body


# Records of the forms older versions kept in data values and data texts: a
# switch with its reclosing records, a machine with its mass bits, a voltage
# probe, and the raw records of a BCTRAN and a hybrid transformer.
FORMS = [
    (4, "TSWITCH.SUP", (100, 100), [0.01, 0.02, 5, 1, 0.3, 0.4], ["", ""], 0, 0, 1, [], []),
    (7, "SM.SUP", (200, 100), [0.0] * 38 + [1 | 1 << 8, 2, 0, 0], ["G", ""], 0, 0, 2, [], []),
    (9, "PROBE_V.SUP", (300, 100), [1.0] + [0.0] * 25 + [1, 3, 2.5, 100, 30], ["P"], 0, 0, 3, [], []),
    (39, "BCTRAN3.SUP", (400, 100), [0.0] * 11, ["A", "B"], 0, 0, 4, [], []),
    (42, "XFMR.SUP", (500, 100), [], ["A", "B"], 0, 0, 5, [], []),
]
FORM_TEXTS = {39: bytes(801), 42: bytes(12995)}
FORMS768 = [
    (20, "G(S)_FIL.SUP", (100, 100), [1.0] * 17, ["A1", "A2", "A3", "A4", "A5"], 0, 0, 1, [], []),
    (18, "GENTRAFO.SUP", (200, 100), [0.0] * 7 + [1, 0, 0, 0, 2, 0, 0, 0, 3], ["P", "S"], 0, 0, 2, [], []),
]


def forms1280():
    h = bytearray(2572)
    patch(h, 0, b"ZEBP" + struct.pack("<H", 1280))
    body = b""
    for o in FORMS:
        rec = v50_object(o)
        text = FORM_TEXTS.get(o[0], b"")
        rec = rec[:-28] + bytes(4) + struct.pack("<i", len(text)) + text + bytes(4 + 8 + 8)
        body += rec
    end = 2572 + len(body)
    patch(h, 6, struct.pack("<iiii", 2572, end, end, end))
    patch(h, 22, struct.pack("<i", len(FORMS)))
    return bytes(h) + body


def forms768():
    h = bytearray(771)
    patch(h, 0, b"ZEBP" + struct.pack("<H", 768))
    body = b"".join(fixed_object(o, False) for o in FORMS768)
    end = 771 + len(body)
    cards = struct.pack("<H", 3)
    for text, kind in (("C first", 11), ("C second", 11), ("C request", 0)):
        cards += s(text, 81) + bytes([kind])
    patch(h, 6, struct.pack("<iiiiii", 771, end, 0, end, end, end))
    patch(h, 30, struct.pack("<ii", len(FORMS768), 0))
    patch(h, 50, struct.pack("<i", len(cards)))
    return bytes(h) + body + cards


def qlc(phases, rows, length, freq, rho, older=False):
    """A ".qlc" record: overhead rows (PhNo, Horiz, Vtow) of the current
    (7291 bytes, 8-byte reals) or the older layout (5264 bytes, 6-byte reals)."""
    size, at, step = (5264, 304, 56) if older else (7291, 415, 78)
    real = real48 if older else (lambda x: struct.pack("<d", x))
    b = bytearray(size)
    patch(b, 0, b"QLCM" + struct.pack("<H", 256 if older else 512))
    b[6], b[7], b[8], b[9] = phases, 1, len(rows), 0
    patch(b, 14, struct.pack("<i", -1))
    b[22], b[23] = 1, 1
    patch(b, 24, real(rho) + real(freq) + real(length))
    for i, (ph, x, y) in enumerate(rows):
        row = bytes([ph, 0]) + b"".join(real(v) for v in (0.0, 0.01, 0.1, 0.0, x, y, y, 0.0, 0.0))
        patch(b, at + i * step, row)
    return bytes(b)


ROWS = [(1, -2.0, 10.0), (2, 0.0, 10.0), (3, 2.0, 10.0)]
KARD_TEXT = b"C old library\r\nKARD  1  1  2  2  3  3\r\nKARG  1  2  3  4  5  6\r\n"
PUNCH_TEXT = b"C punch\r\n-1IN___AOUT__A  0.1  0.2  300.  1.5\r\n"
# The line/cable sections of the old layouts: kind, support, additional
# file, position, conductor of each phase, data text, template byte.
SECTIONS = [
    (37, "LCC.SUP", "LINE1", (100, 100), [2, 1, 3], 1),
    (37, "LCC.SUP", "LINE2", (200, 100), [1, 2, 3], 0),
]


def lcc_v50(kind, sup, objname, pos, conductors, data_text, template, store):
    r = bytearray(2519)
    r[0] = kind
    patch(r, 2, s(sup, 255))
    patch(r, 258, s(objname, 255))
    patch(r, 514, struct.pack("<ii", *pos))
    r[2330] = r[2331] = 1
    r[2332], r[2333], r[2334], r[2335] = 3, len(conductors), 2, len(conductors)
    patch(r, 2342, struct.pack("<i", store))
    r[2505] = template
    for c in conductors:
        d = bytearray(76)
        d[10] = c
        r += d
    for name in ("A", "B"):
        d = bytearray(63)
        patch(d, 1, s(name, 6))
        d[26], d[31] = 1, 3  # user-named, three phases, not enabled
        r += d
    return bytes(r), bytes(4) + struct.pack("<i", len(data_text)) + data_text + bytes(4 + 8 + 8)


def lcc_v30(kind, sup, objname, pos, conductors, store):
    r = bytearray(3828)
    r[0] = kind
    patch(r, 2, s(sup, 255))
    patch(r, 258, s(objname, 255))
    patch(r, 514, struct.pack("<ii", *pos))
    r[710], r[711] = len(conductors), 2
    for i, c in enumerate(conductors):
        r[712 + 18 * i + 10] = c
    for i, name in enumerate(("A", "B")):
        patch(r, 1576 + 44 * i + 1, s(name, 6))
        r[1576 + 44 * i + 24] = 1
        r[1576 + 44 * i + 26] = 2 + 6 * i
        r[1576 + 44 * i + 29] = 3
    r[3786] = len(conductors)
    patch(r, 3788, struct.pack("<HHi", 0, 0, store))
    return bytes(r)


def lines_archive(version):
    """The stream and further archive entries of two sections (1280: a
    template section and a reference to it)."""
    entries = []
    texts = {"LINE1": KARD_TEXT, "LINE2": PUNCH_TEXT}
    body = b""
    if version == 768:
        for n, (kind, sup, name, pos, cond, _) in enumerate(SECTIONS):
            body += lcc_v30(kind, sup, name + ".QLC", pos, cond, n + 1)
            entries += [(name + ".QLC", qlc(3, ROWS, 1500.0 + n, 50.0, 100.0, older=True)),
                        (name + ".lib", texts[name])]
        h = bytearray(771)
        end = 771 + len(body)
        patch(h, 6, struct.pack("<iiiiii", 771, end, 0, end, end, end))
        patch(h, 30, struct.pack("<ii", len(SECTIONS), 0))
    elif version == 1024:
        for n, (kind, sup, name, pos, cond, _) in enumerate(SECTIONS):
            rec, _ = lcc_v50(kind, sup, name + ".LIB", pos, cond, b"", 0, n + 1)
            head = bytearray(rec[:2370])
            patch(head, 2354, bytes(16))
            data_text = qlc(3, ROWS, 1500.0 + n, 50.0, 100.0, older=True)
            body += bytes(head) + rec[2519:] + struct.pack("<ii", 0, len(data_text)) + data_text
            entries.append((name + ".LIB", texts[name]))
        h = bytearray(1029)
        end = 1029 + len(body)
        patch(h, 6, struct.pack("<iiiii", 1029, end, 0, end, end))
        patch(h, 30, struct.pack("<iii", len(SECTIONS), 0, 0))
    else:
        kind, sup, name, pos, cond, template = SECTIONS[0]
        for n, (k, sp, cd, tp) in enumerate(((kind, sup, cond, template), (53, "LCC_.SUP", [3, 3, 3], 0))):
            rec, tail = lcc_v50(k, sp, name, (pos[0] + 100 * n, pos[1]), cd, qlc(3, ROWS, 1500.0, 50.0, 100.0),
                                tp, n + 1)
            body += rec + tail
        h = bytearray(2572)
        end = 2572 + len(body)
        patch(h, 6, struct.pack("<iiii", 2572, end, end, end))
        patch(h, 22, struct.pack("<i", 2))
    patch(h, 0, b"ZEBP" + struct.pack("<H", version))
    return bytes(h) + body, entries


def write_archive(path, stream_data, entries=()):
    name = os.path.basename(path).rsplit(".", 1)[0] + ".$$$"
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo(name, (2026, 1, 1, 0, 0, 0)), stream_data)
        for entry, data in entries:
            z.writestr(zipfile.ZipInfo(entry, (2026, 1, 1, 0, 0, 0)), data)


def main():
    global TEXTS
    out = sys.argv[1]
    TEXTS = "--no-texts" not in sys.argv[2:]
    os.makedirs(out, exist_ok=True)
    for version, name in ((256, "v256.qdp"), (768, "v768.qdp"), (1024, "v1024.qdp"), (1280, "v1280.qd5")):
        data = stream(version)
        with open(os.path.join(out, "v%d.stream" % version), "wb") as f:
            f.write(data)
        with zipfile.ZipFile(os.path.join(out, name), "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr(zipfile.ZipInfo(name.rsplit(".", 1)[0] + ".$$$", (2026, 1, 1, 0, 0, 0)), data)
    for data, name in ((forms1280(), "forms1280.qd5"), (forms768(), "forms768.qdp")):
        write_archive(os.path.join(out, name), data)
    for version, name in ((768, "lines768.qdp"), (1024, "lines1024.qdp"), (1280, "lines1280.qd5")):
        data, entries = lines_archive(version)
        write_archive(os.path.join(out, name), data, entries)
        if version == 1024:
            # Without the model text of its second section.
            write_archive(os.path.join(out, "lines1024_short.qdp"), data, entries[:1])


if __name__ == "__main__":
    main()
