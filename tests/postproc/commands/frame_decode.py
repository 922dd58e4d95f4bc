#!/usr/bin/python3
"""Decodes a frame file saveNN.bin from its layout table (stdlib only).

  frame_decode.py FILE NOWINDO

Prints one field per line; every double as the unsigned integer of its 64
bits, so that the comparison is exact. Exit status 1 when the size is not
370 + 35n + (16 or 16n) + p(8 + 8n).
"""
import struct
import sys


def main():
    path, nowindo = sys.argv[1], int(sys.argv[2])
    data = open(path, 'rb').read()
    p, ifirst, ilast, n, ixy = struct.unpack_from('<5i', data, 0)
    limits = 2 if nowindo == 1 else 2 * n
    want = 370 + 35 * n + 8 * limits + p * (8 + 8 * n)
    if len(data) != want:
        print('size %d, layout %d' % (len(data), want))
        return 1
    out = ['p %d' % p, 'IFIRST %d' % ifirst, 'ILAST %d' % ilast, 'n %d' % n, 'IXY %d' % ixy]
    at = 20
    for name, width in (('SUPTIT', 60), ('YLABEL', 50), ('XYLABEL', 60), ('TITLE2', 60), ('TITLE3', 60),
                        ('TITLE4', 60)):
        out.append('%s [%s]' % (name, data[at:at + width].decode('latin-1').rstrip(' ')))
        at += width
    assert at == 370

    def bits(count):
        nonlocal at
        vals = struct.unpack_from('<%dQ' % count, data, at)
        at += 8 * count
        return ' '.join(str(v) for v in vals)

    out.append('FACT ' + bits(n))
    out.append('OFFS ' + bits(n))
    names = []
    for _ in range(n):
        names.append('[' + data[at:at + 15].decode('latin-1') + ']')
        at += 15
    out.append('LEGEND ' + ' '.join(names))
    out.append('KPLOT ' + ' '.join(str(v) for v in struct.unpack_from('<%di' % n, data, at)))
    at += 4 * n
    out.append('LIMITS ' + bits(limits))
    for i in range(p):
        out.append('ROW ' + bits(n + 1))
    assert at == len(data)
    print('\n'.join(out))
    return 0


if __name__ == '__main__':
    sys.exit(main())
