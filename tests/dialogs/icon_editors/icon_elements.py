#!/usr/bin/python3
"""Writes the vector icon elements of the clipboard test in the element
list's stream layout, as hexadecimal: a 32-bit element count, then per
element a kind byte (1 shape, 2 text) and its fields, little-endian."""
import struct
import sys


def shape(visible, tag, kind, pen, pen_style, pen_width, brush, brush_style, points):
    out = struct.pack('<BBBBiBBiB', 1, visible, tag, kind, pen, pen_style, pen_width, brush, brush_style)
    out += struct.pack('<i', len(points))
    for x, y in points:
        out += struct.pack('<ii', x, y)
    return out


def text(visible, tag, x, y, font, size, colour, flags, words):
    out = struct.pack('<BBBiiBBiB', 2, visible, tag, x, y, font, size, colour, flags)
    units = words.encode('utf-16-le')
    return out + struct.pack('<i', len(units) // 2) + units


def main():
    elements = [
        shape(1, 3, 1, 255, 2, 3, 0x808080, 1, [(-10, -5), (10, 5), (30, 0), (4, 0)]),
        text(0, 7, -12, 14, 2, 9, 16777215, 0x01 | (1 << 4) | 0x80, 'Ab\u00e9'),
        shape(1, 0, 6, 0, 0, 1, 0, 1, [(0, 0), (0, 5), (5, 10), (10, 10)]),
    ]
    data = struct.pack('<i', len(elements)) + b''.join(elements)
    sys.stdout.write(data.hex() + '\n')


if __name__ == '__main__':
    main()
