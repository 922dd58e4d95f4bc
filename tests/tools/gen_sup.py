#!/usr/bin/python3
"""Writes support-file and library-archive fixtures from the documented byte
layouts, independently of the C++ readers, plus manifest.json with the values
each reader is expected to find.

usage: gen_sup.py OUTDIR
"""
import json
import os
import random
import struct
import sys
import zlib


def name7(s):
    b = s.encode('cp1252')
    return bytes([len(b)]) + b.ljust(6, b'\0')


def name13(s, tail=b''):
    b = s.encode('cp1252')
    return (bytes([len(b)]) + b + tail).ljust(13, b'\0')[:13]


def real48(v):
    """The 6-byte real: biased exponent byte, 39-bit fraction, sign on top."""
    if v == 0:
        return bytes(6)
    import math
    sign = 1 if v < 0 else 0
    m, e = math.frexp(abs(v))          # abs(v) = m * 2**e, 0.5 <= m < 1
    frac = round((2 * m - 1) * (1 << 39))
    exp = e - 1 + 129
    raw = frac | (sign << 39)
    return bytes([exp]) + raw.to_bytes(5, 'little')


def supdata(name, default, lo, hi, units='', param=0, digits=0, digits_high=0, page=0,
            reserved=bytes(7), name_tail=b''):
    return (name13(name, name_tail) + bytes([param]) + struct.pack('<ddd', default, lo, hi)
            + name13(units) + bytes([digits, digits_high, page & 0xFF]) + reserved)


def supnode(name, kind, pos, phases, x, y, internal=0, reserved=bytes(7)):
    return name13(name) + bytes([kind, pos, phases]) + struct.pack('<ii', x, y) + bytes([internal]) + reserved


def ansi(s):
    b = s if isinstance(s, bytes) else s.encode('cp1252')
    return struct.pack('<i', len(b)) + b


def wide(s):
    u = s.encode('utf-16-le')
    return struct.pack('<i', len(u) // 2) + u


def shape(visible, tag, kind, color, pen_style, pen_width, brush_color, brush_style, points):
    out = bytes([1, visible, tag, kind]) + struct.pack('<i', color) + bytes([pen_style, pen_width])
    out += struct.pack('<i', brush_color) + bytes([brush_style]) + struct.pack('<i', len(points))
    for x, y in points:
        out += struct.pack('<ii', x, y)
    return out


def text(visible, tag, x, y, font_idx, font_size, color, flags, s):
    return (bytes([2, visible, tag]) + struct.pack('<ii', x, y) + bytes([font_idx, font_size])
            + struct.pack('<i', color) + bytes([flags]) + wide(s))


def icon_stream(vector, brect, ext, body):
    return bytes([7, 1 if vector else 0]) + struct.pack('<4i', *brect) + struct.pack('<2i', *ext) + body


def image_stream(icon, sx, sy, off, width, rotate, transparent, kind, picture):
    return (icon + bytes([sx, sy]) + struct.pack('<ii', *off) + struct.pack('<H', width)
            + bytes([rotate, transparent, kind]) + struct.pack('<q', len(picture)) + picture)


def current_file(kind, standard, flags, data, nodes, help_bytes, pages, image):
    out = b'ZEBS' + struct.pack('<H', 0x0700) + bytes([kind, standard] + flags)
    out += struct.pack('<i', len(data)) + b''.join(data)
    out += struct.pack('<i', len(nodes)) + b''.join(nodes)
    return out + ansi(help_bytes) + wide(pages) + image


def cells_pattern(seed):
    return bytes(((c * 7 + r * 3 + seed) % 256) for c in range(41) for r in range(41))


def short_strings(lines):
    return b''.join(bytes([len(l)]) + l.encode('cp1252') for l in lines)


def put(buf, off, b):
    buf[off:off + len(b)] = b


def packed_vector_icon():
    """A packed icon record: header, a 6-point polygon (main slot plus one
    continuation slot) and a 10-character text (main slot plus one)."""
    rec = bytearray(1681)
    put(rec, 0, bytes([7, (-15) & 0xFF, (-20) & 0xFF, 15, 20, 2, (-3) & 0xFF]))
    slot = 7
    pts = [(-10, -5), (0, -12), (10, -5), (10, 5), (0, 12), (-10, 5)]
    s = bytearray(18)
    put(s, 0, bytes([1, 3, len(pts), 1, 4]))
    for i, (x, y) in enumerate(pts[:4]):
        s[5 + 2 * i] = x & 0xFF
        s[6 + 2 * i] = y & 0xFF
    put(s, 13, bytes([240, 249, 0, 1, 2]))   # black pen, red brush, pen 0, brush 1, width 2
    put(rec, slot, s)
    c = bytearray(18)
    for i, (x, y) in enumerate(pts[4:]):
        c[2 * i] = x & 0xFF
        c[2 * i + 1] = y & 0xFF
    put(rec, slot + 18, c)
    t = bytearray(18)
    txt = 'MODEL-ABCD'
    put(t, 0, bytes([1, 0, len(txt), 2, 0, 10, 0, 6, 252, 0x80]))
    put(t, 10, txt[:8].encode('cp1252'))
    put(rec, slot + 36, t)
    put(rec, slot + 54, txt[8:].encode('cp1252'))
    return bytes(rec), {
        'brect': [-20, -15, 20, 15], 'ext': [2, -3],
        'shapePoints': [list(p) for p in pts], 'text': txt,
    }


def v2_file(extra=b''):
    b = bytearray(2750)
    put(b, 0, b'ZEBS\x00\x02')
    values = [(1.5, -2.25, 1000.0), (0.001, 0.0, -3.0e-7)]
    b[6] = 7
    b[7] = len(values)
    b[8] = 3
    b[9] = 1
    for i, (d, lo, hi) in enumerate(values):
        r = name7(['RES', 'IND'][i]) + bytes([10 + i]) + real48(d) + real48(lo) + real48(hi)
        put(b, 10 + 26 * i, r)
    for i, (nm, pos) in enumerate([('IN', 1), ('OUT', 8), ('MID', 0)]):
        put(b, 946 + 10 * i, name7(nm) + bytes([i + 1, pos, 3]))
    put(b, 1066, cells_pattern(2))
    b[2747] = 1
    helps = short_strings(['Old help', 'Second line'])
    put(b, 2748, struct.pack('<H', len(helps)))
    return bytes(b) + helps + extra, {
        'kind': 7, 'outputEnable': 1, 'highPrecision': 1, 'standard': 1, 'nonlinear': 0,
        'data': [{'name': n, 'default': d, 'min': lo, 'max': hi, 'digits': 10 + i, 'digitsHigh': 10 + i}
                 for i, (n, (d, lo, hi)) in enumerate(zip(['RES', 'IND'], values))],
        'nodes': [{'name': 'IN', 'kind': 1, 'pos': 1, 'phases': 3, 'x': -20, 'y': -10},
                  {'name': 'OUT', 'kind': 2, 'pos': 8, 'phases': 3, 'x': 20, 'y': 0},
                  {'name': 'MID', 'kind': 3, 'pos': 0, 'phases': 3, 'x': 0, 'y': 0}],
        'help': 'Old help\r\nSecond line\r\n', 'bitmapSeed': 2,
    }


def v3_file():
    b = bytearray(4010)
    put(b, 0, b'ZEBS\x00\x03')
    b[6] = 23
    b[7] = 0
    b[8] = 2
    b[9] = 1
    for i, (n, vals) in enumerate([('VOLT', (230.0, 0.0, 400.0)), ('FREQ', (50.0, 50.0, 50.0))]):
        put(b, 10 + 32 * i, name7(n) + bytes([i]) + struct.pack('<ddd', *vals))
        b[2974 + 8 * i] = 8 + i
        b[2974 + 8 * i + 1] = 16 + i
    put(b, 1162, name7('NODE1') + bytes([0, 12, 1]))
    put(b, 1282, cells_pattern(3))
    b[2963] = 0
    helps = short_strings(['User'])
    put(b, 2964, struct.pack('<H', len(helps)))
    b[2966] = 0
    b[4002] = 1
    return bytes(b) + helps, {
        'kind': 23, 'outputEnable': 0, 'highPrecision': 0, 'standard': 0, 'nonlinear': 1,
        'data': [{'name': 'VOLT', 'param': 0, 'default': 230.0, 'min': 0.0, 'max': 400.0, 'digits': 8, 'digitsHigh': 16},
                 {'name': 'FREQ', 'param': 1, 'default': 50.0, 'min': 50.0, 'max': 50.0, 'digits': 9, 'digitsHigh': 17}],
        'nodes': [{'name': 'NODE1', 'kind': 0, 'pos': 12, 'phases': 1, 'x': -10, 'y': -20}],
        'help': 'User\r\n', 'bitmapSeed': 3,
    }


def v45_common(b, page):
    b[6] = 22
    b[7] = 1
    b[8] = 1
    b[9] = 0
    b[10] = 2
    b[11] = 2
    put(b, 12, supdata('TSTART', 0.0, -1.0, 1.0, units='s', digits=10, digits_high=16, page=page))
    put(b, 12 + 61, supdata('GAIN', 2.5, 0.0, 10.0, units='p.u.', param=1, digits=8, digits_high=8, page=-1))
    put(b, 3916, name13('IN') + bytes([1, 0, 1, (-20) & 0xFF, 0, 0]) + b'\xEE' * 7)
    put(b, 3916 + 26, name13('OUT') + bytes([0, 0, 3, 20, (-10) & 0xFF, 1]))
    rec, icon = packed_vector_icon()
    b[4748] = 1
    put(b, 4749, rec)
    return icon


def v4_file():
    b = bytearray(8369)
    put(b, 0, b'ZEBS\x00\x04')
    icon = v45_common(b, 2)
    helps = short_strings(['Models help'])
    put(b, 6430, struct.pack('<H', len(helps)))
    b[8352] = 0
    return bytes(b) + helps, {'pages': [0, 0], 'help': 'Models help\r\n', 'icon': icon, 'multiPhase': 0,
                              'pageTexts': ''}


def v5_file():
    b = bytearray(6459)
    put(b, 0, b'ZEBS\x00\x05')
    icon = v45_common(b, 2)
    b[6430] = 1
    put(b, 6431, struct.pack('<iiH', 12, -7, 80))
    put(b, 6441, bytes([1, 1, 0, 1]))
    picture = b'BM' + bytes(range(40))
    tail = ansi('Five help\r\n') + ansi('Seite1|Größe'.encode('cp1252')) + struct.pack('<q', len(picture)) + picture
    return bytes(b) + tail, {'pages': [2, -1], 'help': 'Five help\r\n', 'icon': icon, 'multiPhase': 1,
                             'pageTexts': 'Seite1|Größe', 'pictureOffset': [12, -7], 'pictureWidth': 80,
                             'pictureRotate': 1, 'pictureTransparent': 1, 'pictureKind': 0,
                             'pictureSize': len(picture)}


def current_vector():
    data = [supdata('R', 1.0, 0.0, 1e6, units='Ohm', digits=16, digits_high=24),
            supdata('Resistance12', -2.5, -10.0, 10.0, units='kOhm/km', param=1, digits=8, page=1,
                    reserved=b'\x01\x02\x03\x04\x05\x06\x07'),
            supdata('L', 0.0, 0.0, 0.0, units='mH', page=-2, name_tail=b'\xAA\xBB')]
    nodes = [supnode('FROM', 1, 2, 3, -20, 0), supnode('TO', 1, 8, 3, 20, 0, internal=1, reserved=b'\x09' * 7)]
    body = struct.pack('<i', 3)
    body += shape(1, 1, 4, 0x0000FF, 0, 2, 0xFFFFFF, 1, [(-10, -5), (0, -12), (10, -5), (10, 5), (0, 12)])
    body += text(1, 0, 0, 3, 3, 7, 128, 0x80 | 0x10 | 0x01, 'R=#@1 €')
    body += shape(0, 5, 9, 0, 0, 1, 0, 0, [(-20, 0), (-14, 0), (1, 2), (4, 4)])
    icon = icon_stream(True, (-20, -15, 20, 15), (3, -4), body)
    image = image_stream(icon, 2, 1, (10, -5), 64, 1, 0, 3, b'\x89PNG\r\n\x1a\n' + bytes(range(24)))
    help_bytes = 'Line one\r\nLine two é'.encode('cp1252')
    return current_file(5, 0, [1, 1, 0, 1], data, nodes, help_bytes, 'Main|Ström', image), {
        'kind': 5, 'standard': 0, 'dataCount': 3, 'nodeCount': 2, 'help': 'Line one\r\nLine two é',
        'pageTexts': 'Main|Ström', 'elements': 3, 'text': 'R=#@1 €',
    }


def current_bitmap():
    icon = icon_stream(False, (-20, -20, 20, 20), (0, 0), cells_pattern(9))
    image = image_stream(icon, 1, 1, (0, 0), 0, 0, 0, 0, b'')
    return current_file(0, 1, [0, 0, 0, 0], [supdata('X', 1.0, 0.0, 0.0)], [], b'', '', image), {
        'kind': 0, 'standard': 1, 'bitmapSeed': 9,
    }


def line3():
    """The 3-phase line of the one-line view: two 3-phase ends, the length
    as data item 9."""
    names = ['R0', 'L0', 'C0', 'R1', 'L1', 'C1', 'FREQ', 'ILINE', 'LENGTH']
    data = [supdata(n, 5.0 if n == 'LENGTH' else 1.0, 0.0, 0.0) for n in names]
    nodes = [supnode('END1', 1, 0, 3, -20, 0), supnode('END2', 1, 0, 3, 20, 0)]
    icon = icon_stream(False, (-20, -20, 20, 20), (0, 0), cells_pattern(3))
    image = image_stream(icon, 1, 1, (0, 0), 0, 0, 0, 0, b'')
    return current_file(55, 1, [0, 0, 0, 1], data, nodes, b'', '', image), {
        'kind': 55, 'dataCount': 9, 'nodeCount': 2,
    }


# ----------------------------------------------------------------- shrunk entries

class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def write(self, code, bits):
        self.acc |= code << self.n
        self.n += bits
        while self.n >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.n -= 8

    def done(self):
        if self.n:
            self.out.append(self.acc & 0xFF)
        return bytes(self.out)


def shrink(data, allow_clear=True):
    """LZW with 9..13-bit codes; code 256 followed by 1 widens the codes, by 2
    frees every leaf of the tree. New codes take the lowest free slot after the
    last one given (from 257 again after a clear)."""
    FREE = -1
    parent = [FREE] * 8192
    value = [0] * 8192
    table = {}
    last = [256]
    size = [9]
    out = BitWriter()
    stats = {'clears': 0, 'widen': 0}

    def free_slot():
        c = last[0] + 1
        while c < 8192 and parent[c] != FREE:
            c += 1
        return c if c < 8192 else None

    def add(p, b):
        c = free_slot()
        if c is None:
            if allow_clear:
                raise RuntimeError('code table ran full before a clear')
            return
        parent[c] = p
        value[c] = b
        table[(p, b)] = c
        last[0] = c

    def free_count():
        # Slots are given upwards from the last one given, so only those above count.
        return sum(1 for c in range(last[0] + 1, 8192) if parent[c] == FREE) if last[0] > 8000 else 8192

    def has_child(code):
        return any(parent[c] == code for c in range(257, 8192))

    def partial_clear():
        has = [False] * 8192
        for c in range(257, 8192):
            if parent[c] > 256:
                has[parent[c]] = True
        for c in range(257, 8192):
            if parent[c] != FREE and not has[c]:
                del table[(parent[c], value[c])]
                parent[c] = FREE
        last[0] = 256

    def emit(code):
        while code >= (1 << size[0]):
            out.write(256, size[0])
            out.write(1, size[0])
            size[0] += 1
            stats['widen'] += 1
        out.write(code, size[0])

    if not data:
        return b'', stats
    w = data[0]
    for b in data[1:]:
        if (w, b) in table:
            w = table[(w, b)]
            continue
        emit(w)
        # The reader needs a free slot for every code it takes in, so the
        # clear comes a little before the table is full, at a code that the
        # clear does not free (a byte or a code with children).
        if allow_clear and free_count() <= 16 and (w < 256 or has_child(w)):
            out.write(256, size[0])
            out.write(2, size[0])
            partial_clear()
            stats['clears'] += 1
        add(w, b)
        w = b
    emit(w)
    return out.done(), stats


def zip_archive(entries):
    """entries: list of (name, method, payload, raw_data). Method 0 stored,
    1 shrunk, 8 deflated; payload is what goes into the archive."""
    local = bytearray()
    central = bytearray()
    dos_time, dos_date = 0x6000, 0x5821
    for name, method, payload, raw in entries:
        crc = zlib.crc32(raw) & 0xFFFFFFFF
        nb = name.encode('cp437')
        offset = len(local)
        local += struct.pack('<IHHHHHIIIHH', 0x04034b50, 10, 0, method, dos_time, dos_date, crc,
                             len(payload), len(raw), len(nb), 0) + nb + payload
        central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 10, 0, method, dos_time, dos_date, crc,
                               len(payload), len(raw), len(nb), 0, 0, 0, 0, 0, offset) + nb
    eocd = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, len(entries), len(entries), len(central), len(local), 0)
    return bytes(local + central + eocd)


def deflate_raw(data):
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    manifest = {}

    def emit_file(name, content, expect):
        with open(os.path.join(out, name), 'wb') as f:
            f.write(content)
        manifest[name] = expect

    emit_file('current_vector.sup', *current_vector())
    emit_file('current_bitmap.sup', *current_bitmap())
    # A user's copy of a library member: its origin after the image, under
    # its mark; a name no member can have is refused.
    vector = current_vector()[0]
    emit_file('current_origin.sup', vector + b'ORIG' + ansi('SATTRAFO'),
              {'kind': 5, 'standard': 0, 'origin': 'SATTRAFO'})
    emit_file('current_origin_bad.sup', vector + b'ORIG' + ansi('SAT TRAFO'), {'refused': True})
    v2, v2e = v2_file()
    emit_file('v2.sup', v2, v2e)
    emit_file('v2_long.sup', *v2_file(b'\0'))
    emit_file('v3.sup', *v3_file())
    emit_file('v4.sup', *v4_file())
    emit_file('v5.sup', *v5_file())
    emit_file('LINE3.SUP', *line3())

    rnd = random.Random(4711)
    big = bytes(rnd.choice(b'abcd') for _ in range(120000))
    small = b'TOBEORNOTTOBEORTOBEORNOT#' * 40
    big_packed, stats = shrink(big)
    small_packed, _ = shrink(small)
    sup = current_vector()[0]
    archive = zip_archive([
        ('Big.txt', 1, big_packed, big),
        ('Small.txt', 1, small_packed, small),
        ('Resistor.sup', 8, deflate_raw(sup), sup),
        ('Stored.sup', 0, sup, sup),
    ])
    emit_file('shrunk.zip', archive, {
        'entries': ['Big.txt', 'Small.txt', 'Resistor.sup', 'Stored.sup'],
        'bigSize': len(big), 'bigCrc': zlib.crc32(big) & 0xFFFFFFFF,
        'clears': stats['clears'], 'widen': stats['widen'],
        'smallText': small.decode('ascii'),
    })
    with open(os.path.join(out, 'manifest.json'), 'w', encoding='utf-8') as f:
        json.dump(manifest, f, indent=1, ensure_ascii=False)


if __name__ == '__main__':
    main()
