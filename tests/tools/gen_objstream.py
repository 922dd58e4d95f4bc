#!/usr/bin/python3
"""Writes golden object-stream files from the record layouts, independently
of the program's own writer.

Each file holds a 2-byte version code, a 32-bit object count and the object
records (type code, record). Usage: gen_objstream.py OUTDIR
"""
import os
import struct
import sys
import zlib

import xfmr_struct

CURRENT = 0x0705
OLD = 0x0704

# The component stream's scrambler parameters (the program's default setting).
KEY, MULT, ADD = 0x2F1B, 0x8D4F, 0x1E37
ALPHABET = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"


def scramble(data):
    out = bytearray(data)
    k = KEY
    for i in range(len(data) % 65536):
        b = data[i] ^ (k >> 8)
        out[i] = b
        k = (((k + b) & 0xFFFF) * MULT + ADD) & 0xFFFF
    return bytes(out)


def encode64(data):
    out = bytearray()
    for i in range(0, len(data), 3):
        grp = data[i:i + 3]
        v = int.from_bytes(grp, "little")
        for j in range(len(grp) + 1):
            out.append(ALPHABET[(v >> (6 * j)) & 63])
    return bytes(out)


def encrypt(data):
    return encode64(scramble(data))


def u8(v): return struct.pack("<B", v)
def i16(v): return struct.pack("<h", v)
def u16(v): return struct.pack("<H", v)
def i32(v): return struct.pack("<i", v)
def u32(v): return struct.pack("<I", v)
def i64(v): return struct.pack("<q", v)
def f32(v): return struct.pack("<f", v)
def f64(v): return struct.pack("<d", v)
def point(x, y): return i32(x) + i32(y)


def text8(b):
    if isinstance(b, str):
        b = b.encode("cp1252")
    return i32(len(b)) + b


def text16(s):
    return i32(len(s)) + s.encode("utf-16-le")


def short(s, width):
    b = s.encode("cp1252")[:width]
    return u8(len(b)) + b + bytes(width - len(b))


def value(kind, text, flt=0.0):
    return u8(kind) + text8(text) + f32(flt)


def old_value(kind, payload8):
    assert len(payload8) == 8
    return u8(kind) + payload8


def base(hidden=None, caption="", cap=(-10, -10), angle=0, version=CURRENT, kept=bytes(16)):
    """Base record; the length is a placeholder patched by frame()."""
    hidden = hidden if hidden is not None else value(0, "0")
    out = b""
    if version > OLD:
        out += i64(0)
    out += hidden + text16(caption) + point(*cap) + i16(angle)
    if version > OLD:
        out += kept
    return out


def bctran_own(points=((1.5, 2.5, 3.5, 4.5), (5.5, 6.5, 7.5, 8.5)), version=CURRENT):
    """The data block, the curve point count and the points of a BCTRAN
    component (only the X values in streams of 7.1 and older)."""
    block = bytearray(xfmr_struct.fixture("bct"))
    # An open-circuit test the magnetising curve can be made from.
    for k, row in enumerate(((90.0, 0.2, 10.0), (100.0, 0.3, 12.0), (110.0, 0.8, 15.0), (0.0, 0.0, 0.0))):
        block[71 + 24 * k:95 + 24 * k] = f64(row[0]) + f64(row[1]) + f64(row[2])
    out = bytes(block) + i32(len(points))
    for cx, cy, mx, my in points:
        out += f64(cx) + f64(cy) + f64(mx) + f64(my) if version > 0x0701 else f64(cx) + f64(mx)
    return out


def frame(code, record):
    """Type code, then the record with its length field set."""
    return u16(code) + i64(len(record)) + record[8:]


def data_rec(val, name, unit, mn=0.0, mx=0.0, param=0, digits=0, dhigh=0, page=0, inherited=0, kept=bytes(8)):
    return (val + bytes([param, digits, dhigh, page]) + f32(mn) + f32(mx) + short(name, 12) + short(unit, 12)
            + i32(inherited) + kept)


def old_data_rec(val, name, unit, mn, mx, default):
    return (val + bytes([0, 3, 0, 0]) + f64(mn) + f64(mx) + f64(default) + short(name, 12) + short(unit, 12)
            + i32(0) + bytes(8))


def node_rec(name, deck="", kind=0, label=(5, -8), pos=(-20, 0), phases=1, enabled=1, inherited=0, ground=0,
             kept=bytes(8)):
    flags = bytes([0, 1 if deck else 0, 0, ground, 0, 0, phases, 0, 0, enabled, 0, 0, 0])
    rec = (u8(kind) + short(deck, 6) + short(name, 12) + point(*label) + point(*pos) + flags + u16(inherited)
           + i32(0) + kept)
    assert len(rec) == 64
    return rec


def icon_holder():
    # Vector icon without elements, default scale, no picture.
    icon = u8(7) + u8(1) + i32(-20) + i32(-20) + i32(20) + i32(20) + i32(0) + i32(0) + i32(0)
    return icon + u8(1) + u8(1) + point(0, 0) + u16(0) + u8(0) + u8(0) + u8(0) + i64(0)


def comp(kind=0, standard=1, protected=0, support="RLC.SUP", ident="", order=0, pos=(100, 200), angle=0,
         caption="", comment="", data=(), nodes=(), help_text="", password=b"", datastring=b"",
         nonlin=None, stat=(), phases=1, hidden=None, version=CURRENT, own=b"", regen=0, kept=bytes(16)):
    scr_ds = encrypt(datastring) if protected else datastring
    out = base(hidden=hidden, caption=caption, version=version, kept=kept)
    out += bytes([kind, standard, 0, protected])
    out += text8(support) + text8(ident) + i32(order) + i32(7) + point(*pos) + u16(angle) + u8(0) + u8(0)
    out += short(comment, 78)
    out += bytes([0, 1, 1, 0, 0])
    out += i32(len(data)) + i32(len(nodes))
    out += bytes([phases, 0, 0, regen])
    out += text8(encrypt(password))
    out += u16(len(stat)) + b"".join(stat) + bytes(16)
    out += b"".join(data) + b"".join(nodes)
    out += text16(help_text)
    out += u8(1) + icon_holder()
    out += text8(scr_ds)
    if nonlin is None:
        out += u8(0)
    else:
        inherited, nkind, flag, include, values = nonlin
        out += u8(1) + bytes([inherited, nkind, flag])
        if version > 0x0700:
            out += u8(include)
        out += i32(len(values)) + b"".join(values)
    return out + own


def conn(e1=(100, 100), e2=(200, 100), phases=3, offs=1, color=0x0000FF, show=1, dots=(0, 1), kv=0.0,
         caption=""):
    return (base(caption=caption) + u8(phases) + u8(offs) + point(*e1) + point(*e2) + u32(color) + u8(show)
            + u8(dots[0]) + u8(dots[1]) + f32(kv) + bytes(12))


def group(members, page_text="Main", help_text="Help", ident="G1"):
    """members: framed records (type code included)."""
    stored_help = help_text + "##########PageTexts\r\n" + page_text
    rec = comp(kind=38, standard=1, support="GROUP.SUP", ident=ident, help_text=stored_help,
               data=[data_rec(value(0, "1"), "R", "Ohm")], nodes=[node_rec("IN", "BUS1")])
    rec += i32(len(members)) + b"".join(members)
    return rec


def text_own():
    """The fields of a text record after its base (kept as they are)."""
    return (point(300, 300) + text8("Arial") + i32(10) + u8(1) + u32(0) + i32(0) + u32(0xFFFFFF)
            + u32(0xFFFFFF) + text16("note"))


def chart_block(tag=0, title="", legend=1, axes=(("Time [s]", 1, 1, 0.0, 0.0), ("Voltage [V]", 1, 1, 0.0, 0.0),
                                                ("Current [A]", 1, 1, 0.0, 0.0)), series=(), layout=2,
                looks=((1, 0), (1, 0), (1, 0)), legend_look=(3, 0, 0, 0, 0, 0),
                frame_look=(0xFF000000, 0, 0, 0xFFFFFFFF), right=None):
    """Our chart block: tag, layout version, X-axis choice, settings, series titles and colours.
    Layout 2 adds per axis grid and log flags; legend alignment, custom position, top, left, check
    boxes and shadow; border colour, border flag, raised bevel, panel colour; a right-axis flag per series."""
    out = b"RZCHART1" + u16(layout) + i32(tag) + text16(title) + u8(legend)
    for t, vis, auto, mn, mx in axes:
        out += text16(t) + u8(vis) + u8(auto) + f64(mn) + f64(mx)
    out += i32(len(series))
    for t, argb in series:
        out += text16(t) + u32(argb)
    if layout >= 2:
        for grid, log in looks:
            out += u8(grid) + u8(log)
        align, custom, top, left, check, shadow = legend_look
        out += u8(align) + u8(custom) + i32(top) + i32(left) + u8(check) + u8(shadow)
        border, border_vis, bevel, panel = frame_look
        out += u32(border) + u8(border_vis) + u8(bevel) + u32(panel)
        flags = right if right is not None else [0] * len(series)
        out += i32(len(flags)) + b"".join(u8(f) for f in flags)
    return out


def plot_rec(subs, mode, block=b"", points=(), titles=(), rect=(40, 30, 300, 200), reduced=0, caption="plot",
             version=CURRENT, hidden=None):
    """A plot record. subs: (name, run, scale, offset, skew, number); points: (x, [y...]).
    Files of 7.4 and older put a length in front of the base record and store no Number."""
    top, left, width, height = rect
    body = i32(top) + i32(left) + i32(width) + i32(height) + u8(mode) + u8(reduced) + i32(len(subs))
    for name, run, scale, offset, skew, number in subs:
        body += text16(name) + i32(run) + f64(scale) + f64(offset) + f64(skew)
        if version > OLD:
            body += u8(number)
    if mode != 0:
        body += i64(len(block)) + block
    if mode == 2:
        body += i32(len(points))
        for x, ys in points:
            body += f32(x) + b"".join(f32(y) for y in ys)
    if mode == 0:
        body += b"".join(text16(t) for t in titles)
    rec = base(caption=caption, version=version, hidden=hidden) + body
    if version > OLD:
        return frame(35, rec)
    return u16(35) + i64(8 + len(rec)) + rec


# A chart block of another program: opaque bytes that must come back unchanged.
FOREIGN_CHART = b"TPF0\x06TChart\x05Chart\x00" + bytes(range(256)) + b"\x00\x00"

SERIES_COLOURS = (0xFF0000FF, 0xFFFF0000, 0xFF00FF00)


def plot_records():
    """Plots of every save mode and one with a foreign chart block (current layout)."""
    subs = [("v:BUS1A", 1, 1.0, 0.0, 0.0, 1), ("i:BUS1A-LOADA", 2, 1e-3, 0.5, 1e-4, 2)]
    titles = ["v:BUS1A", "i:BUS1A-LOADA"]
    ours = chart_block(tag=0, title="Fault", series=list(zip(titles, SERIES_COLOURS)),
                       looks=((1, 0), (0, 1), (1, 0)), legend_look=(1, 1, 12, -7, 1, 1),
                       frame_look=(0xFF800000, 1, 1, 0xFFC0C0C0), right=[0, 1])
    ours_x2 = chart_block(tag=2, series=list(zip(titles, SERIES_COLOURS)))
    pts = [(0.0, [1.0, -2.0]), (1e-4, [1.5, -1.0]), (2e-4, [0.25, 3.0])]
    return [
        plot_rec(subs, 0, titles=titles, caption="definitions"),
        plot_rec(subs, 1, block=ours, reduced=1),
        plot_rec(subs, 2, block=ours_x2, points=pts, rect=(-50, 70, 400, 250)),
        plot_rec(subs[:1], 1, block=FOREIGN_CHART, caption="foreign"),
    ]


def old_plot_records(version):
    """Plots as files of 7.4 and older store them: 9-byte hidden, no lengths in the base, no Number.
    Before 7.4 the stored curve text is the plot-file key."""
    old = version < OLD
    names = ["4BUS1A", "9BUS1A LOADA"] if old else ["v:BUS1A", "i:BUS1A-LOADA"]
    subs = [(names[0], 1, 1.0, 0.0, 0.0, 1), (names[1], 3, 2.0, 0.0, 0.0, 1)]
    titles = ["v:BUS1A", "i:BUS1A-LOADA"]
    hidden = old_value(0, f64(0.0))
    ours = chart_block(series=list(zip(titles, SERIES_COLOURS)), layout=1)
    return [
        plot_rec(subs, 0, titles=titles, version=version, hidden=hidden),
        plot_rec(subs, 1, block=ours, version=version, hidden=hidden),
        plot_rec(subs, 2, block=ours, points=[(0.0, [1.0, 2.0]), (1e-3, [3.0, 4.0])], version=version,
                 hidden=hidden),
        plot_rec(subs[:1], 1, block=FOREIGN_CHART, version=version, hidden=hidden),
    ]


def old_plots_as_current(version):
    """What the current writer gives back for old_plot_records(version)."""
    old = version < OLD
    titles = ["v:BUS1A", "i:BUS1A-LOADA"]
    subs = [("v:BUS1A", 1, 1.0, 0.0, 0.0, 1), ("i:BUS1A-LOADA", 3, 2.0, 0.0, 0.0, 1)]
    ours = chart_block(series=list(zip(titles, SERIES_COLOURS)))
    # Behind a foreign block the curve keeps the stored key as its name.
    foreign_subs = [("4BUS1A" if old else "v:BUS1A", 1, 1.0, 0.0, 0.0, 1)]
    return [
        plot_rec(subs, 0, titles=titles, hidden=value(0, "0")),
        plot_rec(subs, 1, block=ours),
        plot_rec(subs, 2, block=ours, points=[(0.0, [1.0, 2.0]), (1e-3, [3.0, 4.0])]),
        plot_rec(foreign_subs, 1, block=FOREIGN_CHART),
    ]


def cp1252_units(data):
    """Bytes as the text units an attached file keeps them in: Windows-1252,
    the five bytes the code page leaves out as the C1 controls of the same value."""
    return "".join(chr(b) if b in (0x81, 0x8D, 0x8F, 0x90, 0x9D) else bytes([b]).decode("cp1252") for b in data)


def png(width, height, rgb):
    """A small truecolour PNG of one colour."""
    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def shape_own(kind=2, points=((10, 20), (110, 70)), pen=0xFF0000, fill=0x00FF00, fill2=0x0000FF,
              styles=(2, 1, 255, 0, 3, 0, 6)):
    out = u8(kind) + i32(len(points)) + b"".join(point(*p) for p in points)
    return out + u32(pen) + u32(fill) + u32(fill2) + bytes(styles)


def pict_own(pos=(400, 300), width=200, flag=1, transparent=0, kind=3, data=None):
    data = png(4, 2, (200, 30, 30)) if data is None else data
    return point(*pos) + u16(width) + u8(flag) + u8(transparent) + u8(kind) + i64(len(data)) + data


def file_own(name="C:\\data\\bytes.bin", data=bytes(range(256))):
    return (pict_own(pos=(500, 100), width=28, flag=0, transparent=1, kind=3) + text16(name)
            + i32(len(data) // 1024) + text16(cp1252_units(zlib.compress(data))))


def decoration_records(version=CURRENT):
    """A text, a rectangle, an arrow, a picture and an attached file."""
    hidden = OLD_ZERO if version <= OLD else None
    def rec(code, own, **kw):
        body = base(version=version, hidden=hidden, **kw) + own
        return frame(code, body) if version > OLD else u16(code) + body
    return [rec(31, text_own(), caption="note"),
            rec(32, shape_own(), caption="box"),
            rec(32, shape_own(kind=4, points=((0, 0), (50, 50)), styles=(0, 0, 0, 0, 3, 0, 6))),
            rec(33, pict_own()),
            rec(34, file_own(), caption="bytes")]


# ---- the component classes with fields of their own

def usp_own(params=1, three=0, method=2, version=CURRENT):
    return u8(params) + u8(three) + (u8(method) if version > OLD else b"")


def probe_own(phases, capture=1, on_screen=1, fmt=0, show=128, curr=0, font=9, prec=6, time=1):
    out = bytes([capture, on_screen, fmt, show, curr, font, prec, time])
    for i in range(phases):
        out += u8(1 if i != 1 else 0) + f64(1.5 + i) + f64(-120.0 * i) + f64(1e6 * (i + 1)) + f64(-2e5)
    return out


def line3_own(left="i1:", right="S:"):
    ends = b"".join(f64(v) for v in range(24))
    return (ends + f64(1000.0) + f64(2.0) + bytes([3, 2, 1, 0, 9, 7]) + point(5, -15) + point(-20, 10)
            + text16(left) + text16(right))


def bus3_own():
    return point(10, 20) + u8(1) + text16("10-j5") + u8(1) + u8(9) + u8(1)


def sm_data(masses, version=CURRENT):
    """Data list of a machine with its mass count in value 40, as SetMassCount leaves it."""
    items = []
    for i in range(1, 6 * masses + 43):
        x = float(masses) if i == 40 else 0.0
        text = "%d" % masses if i == 40 else "0"
        if version > OLD:
            items.append(data_rec(value(0, text), "D%d" % i, ""))
        else:
            items.append(old_data_rec(old_value(0, f64(x)), "D%d" % i, "", 0.0, 0.0, 0.0))
    return items


def sm_data_as_current(masses):
    return [data_rec(value(0, "%d" % masses if i == 40 else "0"), "D%d" % i, "", digits=3)
            for i in range(1, 6 * masses + 43)]


def sm_own(flags):
    return i32(len(flags)) + b"".join(bytes(f) for f in flags)


def model_own(record=b"V1\r\nV2", write=b"", variant=0, use_as=b"flt"):
    # Bytes after the name are kept as stored.
    field = u8(len(use_as)) + use_as + bytes(range(1, 13 - len(use_as)))
    assert len(field) == 13
    return text8(record) + text8(write) + u8(variant) + field


def comtrade_own(with_multiplier=True):
    out = text16("Station 1") + text16("rec.cfg") + i32(1) + u8(1)
    if with_multiplier:
        out += f64(1e-6)
    out += i32(2) + i32(1)
    for k in range(2):
        out += text16("I%d" % k) + text16("LINE") + text16("A") + "AB"[k].encode("utf-16-le")
        out += f64(1.0) + f64(0.0) + f64(0.0) + f64(1.0) + f64(1.0) + u8(k)
    out += text16("TRIP") + text16("BRK") + "C".encode("utf-16-le") + u8(1)
    return out


def plain_kind(kind, support):
    return comp(kind=kind, support=support, data=[data_rec(value(0, "1", 1.0), "X", "")],
                nodes=[node_rec("N1", "BUS1")])


# (type code, record) of every component class, each with what it adds.
def class_records():
    recs = [
        (5, plain_kind(0, "RLC.SUP")),
        (20, plain_kind(2, "NLINR.SUP")),
        (6, plain_kind(31, "LINERL.SUP")),
        (40, plain_kind(31, "LINERL.SUP")),
        (41, plain_kind(32, "LINEPI.SUP")),
        (42, plain_kind(33, "LINEZ.SUP")),
        (7, plain_kind(4, "SWITCH.SUP")),
        (8, plain_kind(28, "SYSTSW.SUP")),
        (10, plain_kind(34, "HFS.SUP")),
        (13, plain_kind(11, "IM.SUP")),
        (12, plain_kind(36, "UM_1.SUP")),
        (14, plain_kind(51, "TORVANE.SUP")),
        (2, plain_kind(19, "TACS.SUP")),
        (9, plain_kind(6, "IDEAL.SUP")),
        (21, plain_kind(26, "SATTRAFO.SUP")),
        (22, plain_kind(47, "DIODEN.SUP")),
        (15, plain_kind(49, "LF.SUP")),
        (25, plain_kind(44, "ADD.SUP")),
        (27, plain_kind(12, "SPLITTER.SUP")),
        (44, comp(kind=57, support="MULTIMASS.SUP", data=[data_rec(value(0, "1"), "N", "")] * 11,
                  nodes=[node_rec("A"), node_rec("B"), node_rec("M", phases=1)])),
        (26, comp(kind=23, support="USP.SUP", own=usp_own())),
        (1, comp(kind=9, support="PROBE_V.SUP", phases=3, nodes=[node_rec("P", phases=3)],
                 data=[data_rec(value(0, "1", 1.0), "Scale", "")], own=probe_own(3))),
        (16, comp(kind=55, support="LINE3.SUP", caption="L1",
                  nodes=[node_rec("From", pos=(100, 100), phases=3), node_rec("To", pos=(300, 100), phases=3)],
                  own=line3_own())),
        (24, comp(kind=54, support="BUS3.SUP", nodes=[node_rec("N%d" % i, phases=3) for i in range(1, 6)],
                  own=bus3_own())),
        (11, comp(kind=7, support="SM.SUP", data=sm_data(2),
                  nodes=[node_rec("A", phases=3), node_rec("MASS", phases=2)], own=sm_own([(1, 0, 1), (0, 1, 0)]))),
        (3, comp(kind=22, support="MODEL.SUP", datastring=b"MODEL flt -- detector\r\nINPUT x",
                 own=model_own(write=b"1,2,3"))),
        (4, comp(kind=46, support="TYPE94_I.SUP", own=model_own(variant=1, use_as=b"m94"))),
        (43, comp(kind=56, support="COMTRADE.SUP", own=model_own() + comtrade_own())),
    ]
    return recs


OLD_ZERO = old_value(0, f64(0.0))


def old_class_records(version=OLD):
    """Records of the classes with own fields in the layout without lengths,
    and the same as the current writer gives them back."""
    def both(code, kind, support, own_old, own_new, **kw):
        old = u16(code) + comp(kind=kind, support=support, version=version, own=own_old, hidden=OLD_ZERO, **kw)
        new = frame(code, comp(kind=kind, support=support, own=own_new, **kw))
        return old, new

    out = [
        both(26, 23, "USP.SUP", usp_own(version=OLD), usp_own(method=0)),
        both(1, 9, "PROBE_V.SUP", probe_own(2), probe_own(2), phases=2, nodes=[node_rec("P", phases=2)]),
        both(16, 55, "LINE3.SUP", line3_own(), line3_own(),
             nodes=[node_rec("From", pos=(0, 0)), node_rec("To", pos=(-3, 0))]),
        both(24, 54, "BUS3.SUP", bus3_own(), bus3_own()),
        both(3, 22, "MODEL.SUP", model_own(), model_own()),
        both(43, 56, "COMTRADE.SUP", model_own() + comtrade_own(), model_own() + comtrade_own()),
    ]
    sm_old = u16(11) + comp(kind=7, support="SM.SUP", version=version, data=sm_data(3, version), hidden=OLD_ZERO,
                            nodes=[node_rec("A"), node_rec("MASS", phases=3)], own=sm_own([(1, 1, 1)] * 3))
    sm_new = frame(11, comp(kind=7, support="SM.SUP", data=sm_data_as_current(3),
                            nodes=[node_rec("A"), node_rec("MASS", phases=3)], own=sm_own([(1, 1, 1)] * 3)))
    out.append((sm_old, sm_new))
    return [o for o, _ in out], [n for _, n in out]


# ---- line/cable sections

def lcc_section(system=1, model=0, phases=3, lines=(), cables=(), conductors=None, val=None):
    """The stream form of a section: header, values, rows, cables, phase order.
    lines: (PhNo, NB, 9 value texts); cables: (NumCond, [3 x 10 texts], grounded, Rout, PosX, PosY)."""
    v = val or (lambda t: value(0, t, 0.0))
    out = b"QLCM" + u16(0x0705) + i32(phases) + i32(len(lines)) + i32(len(cables))
    # LineCablePipe CableConstant Transposed MatrixOutput ExtraCG InAirGrnd SegmGrnd RealMtrx SkinEffect
    # AutoBundle MetricUnit ModelType
    out += bytes([system, 0, 1, 0, 2, 0xFF, 0, 1, 1, 0, 1, model])
    out += v("5000") + v("50") + i32(6) + i32(10)
    out += bytes([0, 1, 0, 2, 3]) + v("0.25") + bytes([1, 2, 0, 1, 3])
    out += b"".join(f64(0.5 * i) for i in range(1, 31))
    out += b"".join(v(t) for t in ("0.1", "0.11", "0.12", "0.2", "100", "3.5", "2.5", "1", "0", "0"))
    out += bytes([1, 0, 0, 1, 2, 0])
    for ph, nb, texts in lines:
        out += u8(ph) + u8(nb) + b"".join(v(t) for t in texts) + bytes(4)
    for numcond, conds, grounded, rout, px, py in cables:
        for k in range(3):
            out += b"".join(v(t) for t in conds[k]) + u8(grounded if k == 1 else 0) + bytes(4)
        out += u8(numcond) + v(rout) + v(px) + v(py)
    order = conductors or list(range(1, phases + 1))
    return out + b"".join(i32(p) for p in order)


def empty_matrix(): return i32(0) + i32(0) + u8(0)
def empty_vector(): return i32(0) + u8(0)


def matrix(rows, cols, re, im=None):
    out = i32(rows) + i32(cols) + u8(1 if im else 0) + b"".join(f64(x) for x in re)
    return out + (b"".join(f64(x) for x in im) if im else b"")


def vector(re, im=None):
    return i32(len(re)) + u8(1 if im else 0) + b"".join(f64(x) for x in re) + (
        b"".join(f64(x) for x in im) if im else b"")


def ulm_data():
    """A one-phase fitted model: two Yc poles, one mode group of three H poles."""
    out = i32(1) + i32(2) + i32(1) + i32(3) + i32(3)
    out += matrix(1, 1, [0.01], [0.002]) + matrix(1, 1, [-0.5], [0.1]) + matrix(1, 1, [0.003], [0.0])
    out += matrix(1, 2, [1.0, 2.0]) + matrix(1, 3, [0.25, 0.5, 0.75])
    out += vector([-10.0, -100.0]) + vector([-1.0, -20.0, -300.0]) + vector([0.004]) + vector([3.3e-5])
    return out + empty_matrix() + empty_matrix() + empty_vector() + empty_vector() + empty_matrix()


def matrix_data():
    """Capacitance form: two frequencies, two Z matrices, one C matrix."""
    z = [matrix(1, 1, [0.05 * f], [0.3 * f]) for f in (1, 2)]
    return u8(1) + vector([50.0, 500.0]) + i32(2) + b"".join(z) + i32(1) + matrix(1, 1, [1e-8])


def lcc_own(section, flags=0, use_as="", tail=b""):
    return u8(flags) + short(use_as, 12) + section + tail


ROW = ("0.5", "1.2", "0.05", "0", "-3", "20", "12", "45", "0")
COND = [("0", "0.01", "1.7e-8", "1", "1", "2.3", "0", "0", "0", "0"),
        ("0.02", "0.022", "2.8e-8", "1", "1", "2.5", "0.001", "0.0005", "0", "0"),
        ("0.03", "0.035", "1.8e-7", "300", "1", "3.0", "0", "0", "1e-9", "1e-12")]


def lcc_records():
    """One section of each system type, a fitted model and a reference to a template."""
    line = lcc_section(1, 1, 3, lines=[(p, 2, ROW) for p in (1, 2, 3)] + [(0, 1, ROW)])
    cable = lcc_section(2, 2, 2, cables=[(2, COND, 1, "0.04", "0", "1.2"), (3, COND, 0, "0.05", "0.5", "1.2")],
                        conductors=[2, 1])
    pipe = lcc_section(3, 0, 1, cables=[(1, COND, 0, "0.04", "30", "0.1")])
    imported = lcc_section(4, 1, 1)
    ulm = lcc_section(1, 5, 1, lines=[(1, 0, ROW)])
    ph3 = [node_rec("IN1-3", phases=3), node_rec("OUT1-3", pos=(20, 0), phases=3)]
    ph1 = [node_rec("IN1"), node_rec("OUT1", pos=(20, 0))]
    def rec(ident, own, phases, nodes, kind=37, datastring=b"C punch\r\n-1IN___AOUT__A", regen=0):
        return frame(17, comp(kind=kind, support="LCC.SUP", ident=ident, phases=phases, nodes=nodes,
                              datastring=datastring, regen=regen, own=own))
    return [
        rec("Line1", lcc_own(line, flags=0x21), 3, ph3),
        rec("Cable1", lcc_own(cable, flags=0x04, use_as="CAB"), 2, ph1, datastring=b"", regen=1),
        rec("Pipe1", lcc_own(pipe), 1, ph1),
        rec("Zy1", lcc_own(imported, tail=matrix_data()), 1, ph1),
        rec("Ulm1", lcc_own(ulm, flags=0x01, tail=ulm_data()), 1, ph1),
        rec("Line1", lcc_own(line, flags=0x18, use_as="REF1"), 3, ph3, kind=53),
    ]


def lcc74_records():
    """A 7.4 overhead section (9-byte values) and the same as the current writer gives it back."""
    def old(t):
        return old_value(0, f64(float(t)))
    def new(t):
        return value(0, repr(float(t)).rstrip("0").rstrip(".") if float(t) != int(float(t)) else str(int(float(t))))
    texts = ROW
    sec_old = lcc_section(1, 1, 1, lines=[(1, 2, texts)], val=old)
    sec_new = lcc_section(1, 1, 1, lines=[(1, 2, texts)], val=new)
    nodes = [node_rec("IN1"), node_rec("OUT1", pos=(20, 0))]
    body_old = comp(kind=37, support="LCC.SUP", ident="Old1", phases=1, nodes=nodes, datastring=b"punch",
                    version=OLD, hidden=OLD_ZERO, own=lcc_own(sec_old, flags=0x02, use_as="OLD"))
    body_new = comp(kind=37, support="LCC.SUP", ident="Old1", phases=1, nodes=nodes, datastring=b"punch",
                    hidden=value(0, "0"), own=lcc_own(sec_new, flags=0x02, use_as="OLD"))
    return [u16(17) + body_old], [frame(17, body_new)]


def stream(version, records):
    return u16(version) + i32(len(records)) + b"".join(records)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    def put(name, data):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    plain = comp(
        ident="R1", caption="load", order=3, comment="a resistor",
        data=[data_rec(value(0, "2.5", 2.5), "R", "Ohm", 0.0, 1e6, digits=4),
              data_rec(value(1, "RVAL", 1.0), "L", "mH")],
        nodes=[node_rec("From", "BUS1"), node_rec("To", "", pos=(20, 0), phases=3)],
        help_text="Help text", password=b"pw\x00\xff", datastring=b"plain data",
        nonlin=(0, 2, 0, 1, [value(0, "1"), value(0, "2"), value(1, "IX"), value(5, "IX*2")]),
        stat=[b"\x01\x02\x03\x04"], phases=3)
    put("comp.bin", stream(CURRENT, [frame(0, plain)]))

    prot = comp(support="MYRES.SUP", standard=0, protected=1, datastring=b"secret\r\ndata", password=b"key")
    put("protected.bin", stream(CURRENT, [frame(0, prot)]))

    # Bytes kept for later use, set in one component and clear in the next.
    kept = comp(ident="K1", kept=bytes(range(1, 17)),
                data=[data_rec(value(0, "1"), "R", "Ohm", kept=b"\x00\x00\x00\x00\x00\x00\x00\x80")],
                nodes=[node_rec("A", "BUS1", kept=b"\xff" + bytes(7))])
    clear = comp(ident="K2", data=[data_rec(value(0, "1"), "R", "Ohm")], nodes=[node_rec("A", "BUS1")])
    put("kept.bin", stream(CURRENT, [frame(0, kept), frame(0, clear), frame(0, kept)]))

    put("conn.bin", stream(CURRENT, [frame(30, conn(caption="w1", kv=150.0))]))

    inner = group([frame(30, conn())], page_text="", help_text="", ident="G2")
    outer = group([frame(0, comp(ident="M1")), frame(23, inner)])
    put("group.bin", stream(CURRENT, [frame(23, outer)]))

    unknown = base(caption="from a newer program") + b"\x11\x22\x33 newer fields"
    put("unknown.bin", stream(CURRENT, [frame(30, conn()), frame(36, unknown), frame(0, comp(ident="after"))]))

    put("lcc.bin", stream(CURRENT, lcc_records()))
    old_lcc, new_lcc = lcc74_records()
    put("lcc74.bin", stream(OLD, old_lcc))
    put("lcc74_current.bin", stream(CURRENT, new_lcc))

    put("placeholders.bin", stream(CURRENT, [
        lcc_records()[0],
        frame(18, comp(kind=39, support="BCTRAN.SUP", own=bctran_own())),
        frame(19, comp(kind=42, support="XFMR.SUP", own=xfmr_struct.fixture("xfr"))),
        frame(23, group([lcc_records()[2]])),
        frame(31, base(caption="t") + text_own()),
        frame(32, base() + u8(1) + i32(0) + bytes(19)),
    ]))

    # A BCTRAN component of 7.1: only the X of each curve point.
    put("bctran71.bin", stream(0x0701, [u16(18) + comp(kind=39, support="BCTRAN.SUP", version=0x0701,
                                                       hidden=OLD_ZERO, own=bctran_own(version=0x0701))]))

    # Version 7.4: 9-byte values, doubles in data records, no lengths.
    old = comp(version=OLD, ident="OLD", hidden=old_value(2, b"\x01" + bytes(7)),
               data=[old_data_rec(old_value(0, f64(2.5)), "R", "Ohm", 0.0, 10.0, 1.5),
                     old_data_rec(old_value(1, short("RVAL", 7)), "L", "mH", 0.0, 0.0, 0.0),
                     old_data_rec(old_value(3, i32(-42) + bytes(4)), "N", "", 0.0, 0.0, 0.0)],
               nonlin=(0, 1, 0, 1, [old_value(0, f64(1.0)), old_value(0, f64(0.25))]))
    put("old74.bin", stream(OLD, [u16(0) + old]))
    # The same component as the current writer gives it back.
    as_current = comp(ident="OLD", hidden=value(2, "-1"),
                      data=[data_rec(value(0, "2.5", 1.5), "R", "Ohm", 0.0, 10.0, digits=3),
                            data_rec(value(1, "RVAL"), "L", "mH", digits=3),
                            data_rec(value(3, "-42"), "N", "", digits=3)],
                      nonlin=(0, 1, 0, 1, [value(0, "1"), value(0, "0.25")]))
    put("old74_current.bin", stream(CURRENT, [frame(0, as_current)]))

    put("classes.bin", stream(CURRENT, [frame(code, rec) for code, rec in class_records()]))
    put("decorations.bin", stream(CURRENT, decoration_records()))
    put("decorations74.bin", stream(OLD, decoration_records(OLD)))
    old, as_new = old_class_records()
    put("classes74.bin", stream(OLD, old))
    put("classes74_current.bin", stream(CURRENT, as_new))
    # Files of 7.2 and older have no time multiplier in the recorder.
    put("comtrade72.bin", stream(0x0702, [u16(43) + comp(kind=56, support="COMTRADE.SUP", version=0x0702,
                                                           hidden=OLD_ZERO,
                                                           own=model_own() + comtrade_own(False))]))
    rest = comtrade_own(False)
    cut = rest.index(i32(2) + i32(1))
    put("comtrade72_current.bin", stream(CURRENT, [frame(43, comp(kind=56, support="COMTRADE.SUP",
                                                                   own=model_own() + rest[:cut] + f64(0.0)
                                                                   + rest[cut:]))]))
    # A probe claiming more phases than its record holds, a machine claiming
    # more masses than the stream holds.
    bad_probe = comp(kind=9, support="PROBE_V.SUP", phases=200, nodes=[node_rec("P", phases=200)],
                     own=probe_own(2))
    put("bad_probe_phases.bin", stream(CURRENT, [frame(1, bad_probe)]))
    bad_sm = comp(kind=7, support="SM.SUP", data=sm_data(1), nodes=[node_rec("A"), node_rec("MASS")],
                  own=i32(0x10000000) + bytes(3))
    put("bad_sm_masses.bin", stream(CURRENT, [frame(11, bad_sm)]))

    put("plots.bin", stream(CURRENT, plot_records()))
    for v in (0x0703, OLD):
        put("plots%x.bin" % v, stream(v, old_plot_records(v)))
        put("plots%x_current.bin" % v, stream(CURRENT, old_plots_as_current(v)))
    put("bad_plot_mode.bin", stream(CURRENT, [plot_rec([], 3)]))
    bad_points = bytearray(plot_rec([("v:A", 1, 1.0, 0.0, 0.0, 1)], 2, block=chart_block(), points=[(0.0, [1.0])]))
    bad_points[-12:-8] = i32(0x7FFFFFFF)
    put("bad_plot_points.bin", stream(CURRENT, [bytes(bad_points)]))
    put("bad_plot_align.bin", stream(CURRENT, [plot_rec([("v:A", 1, 1.0, 0.0, 0.0, 1)], 1,
                                                        block=chart_block(legend_look=(9, 0, 0, 0, 0, 0)))]))
    put("bad_plot_right.bin", stream(CURRENT, [plot_rec([("v:A", 1, 1.0, 0.0, 0.0, 1)], 1,
                                                        block=chart_block()[:-4] + i32(0x7FFFFFF0))]))

    # Damaged streams.
    good = frame(0, comp(data=[data_rec(value(0, "1"), "R", "Ohm")]))
    put("bad_truncated.bin", stream(CURRENT, [frame(30, conn()), good[:len(good) // 2]]))
    big = bytearray(good)
    off = big.index(short("", 78) + bytes([0, 1, 1, 0, 0])) + 79 + 5
    big[off:off + 4] = i32(0x7FFFFFFF)
    put("bad_datacount.bin", stream(CURRENT, [bytes(big)]))
    neg = bytearray(good)
    neg[off + 4:off + 8] = i32(-1)
    put("bad_nodecount.bin", stream(CURRENT, [bytes(neg)]))
    longrec = bytearray(frame(30, conn()))
    longrec[2:10] = i64(1 << 40)
    put("bad_length.bin", stream(CURRENT, [bytes(longrec)]))
    short_len = bytearray(frame(30, conn()))
    short_len[2:10] = i64(20)
    put("bad_shortlength.bin", stream(CURRENT, [bytes(short_len)]))
    grp = bytearray(frame(23, group([])))
    grp[-4:] = i32(1000000)
    put("bad_members.bin", stream(CURRENT, [bytes(grp)]))
    put("bad_count.bin", u16(CURRENT) + i32(5000) + frame(30, conn()))
    put("bad_unknown_old.bin", stream(OLD, [u16(36) + bytes(40)]))
    # One byte changed in a stored boolean and in a stored integer.
    put("bad_boolean.bin", stream(CURRENT, [frame(0, comp(hidden=value(2, b"\x7f1")))]))
    put("bad_integer.bin", stream(CURRENT, [frame(0, comp(data=[data_rec(value(3, b"\x7f42"), "N", "")]))]))


if __name__ == "__main__":
    main()
