#!/usr/bin/python3
"""Reads an exported characteristic: one line per point, X and Y each
right-justified in a field of 16 columns, and after the last point a line
with 9999 in one such field. Prints the points as JSON, or exits 1 naming
the first line that breaks the layout.

usage: read_nonlin.py FILE
"""
import json
import sys

FIELD = 16


def field(text, line_no):
    if len(text) != FIELD or text != text.rjust(FIELD) or not text.strip():
        raise ValueError('line %d: field %r is not right-justified in %d columns' % (line_no, text, FIELD))
    return float(text)


def main(path):
    with open(path, 'rb') as f:
        data = f.read().decode('ascii')
    if not data.endswith('\r\n'):
        raise ValueError('the last line has no line break')
    lines = data[:-2].split('\r\n')
    points = []
    for no, line in enumerate(lines[:-1], 1):
        if len(line) != 2 * FIELD:
            raise ValueError('line %d: %d columns, not %d' % (no, len(line), 2 * FIELD))
        points.append([field(line[:FIELD], no), field(line[FIELD:], no)])
    if field(lines[-1], len(lines)) != 9999:
        raise ValueError('no 9999 line at the end')
    print(json.dumps(points))


if __name__ == '__main__':
    try:
        main(sys.argv[1])
    except ValueError as e:
        print(e)
        sys.exit(1)
