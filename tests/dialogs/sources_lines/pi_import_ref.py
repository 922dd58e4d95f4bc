#!/usr/bin/python3
"""Reads the matrix of a PI-line data file as the line dialog's import does,
for the import tests to compare with.

usage: pi_import_ref.py FILE LAYOUT DELIM WIDTH GUTTER HEADER PHASES FROMCOL MULTIPLY

LAYOUT: full, half or rowcol; DELIM: tab, semicolon, comma, space or fixed.
Prints the lower triangle of the matrix row by row, one value a line with
repr(); a field that is not a number, or a missing field, prints
"error LINE FIELD" and exits 1.
"""
import math
import sys


def split_delimited(line, delim):
    """Delimited list: blanks and control characters separate too, double
    quotes enclose a field, an empty field between two delimiters counts."""
    def blank(c):
        return '\x01' <= c <= ' '
    parts = []
    p, n = 0, len(line)
    while p < n and blank(line[p]):
        p += 1
    while p < n:
        if line[p] == '"':
            p += 1
            part = []
            while p < n:
                if line[p] == '"':
                    if p + 1 < n and line[p + 1] == '"':
                        part.append('"')
                        p += 2
                        continue
                    p += 1
                    break
                part.append(line[p])
                p += 1
            parts.append(''.join(part))
        else:
            start = p
            while p < n and not blank(line[p]) and line[p] != delim:
                p += 1
            parts.append(line[start:p])
        while p < n and blank(line[p]):
            p += 1
        if p < n and line[p] == delim:
            if p + 1 >= n:
                parts.append('')
            p += 1
            while p < n and blank(line[p]):
                p += 1
    return parts


def fields(line, delim, width_text, gutter):
    if delim != 'fixed':
        ch = {'tab': '\t', 'semicolon': ';', 'comma': ',', 'space': ' '}[delim]
        return split_delimited(line[gutter:], ch)
    try:
        width = int(width_text.strip())
    except ValueError:
        width = 16
    width = max(width, 1)
    out = []
    at = gutter
    while at < len(line):
        out.append(line[at:at + width])
        at += width
    return out


def round_even(x):
    return int(round(x))  # Python rounds halves to even


class FieldError(Exception):
    pass


def value(fs, field, line_no):
    if field < 1 or field > len(fs):
        raise FieldError(line_no, field)
    text = fs[field - 1].strip()
    try:
        v = float(text)
    except ValueError:
        raise FieldError(line_no, field)
    if not math.isfinite(v) or text.lower() in ('inf', 'nan', '+inf', '-inf', 'infinity'):
        raise FieldError(line_no, field)
    return v


def read(text, layout, delim, width_text, gutter, header, phases, from_col, multiply):
    lines = text.splitlines()
    count = max(len(lines) - header, 0)
    derived = {'full': round_even(math.sqrt(count)),
               'half': round_even((math.sqrt(8 * count + 1) - 1) / 2),
               'rowcol': count}[layout]
    n = max(min(phases, derived), 0)
    m = [[0.0] * n for _ in range(n)]
    c = max(from_col, 1)
    i, j = 1, 1
    k = header
    while k < len(lines) and i <= n:
        fs = fields(lines[k], delim, width_text, gutter)
        if layout == 'full':
            m[i - 1][j - 1] = value(fs, c, k + 1)
            j += 1
            if j > n:
                i, j = i + 1, 1
        elif layout == 'half':
            m[i - 1][j - 1] = value(fs, c, k + 1)
            if j == i:
                i, j = i + 1, 1
            else:
                j += 1
        else:
            col = 0
            while col < n and c + col <= len(fs):
                m[i - 1][col] = value(fs, c + col, k + 1)
                col += 1
            i += 1
        k += 1
    if layout != 'half':
        for r in range(n):
            for q in range(r):
                m[r][q] = (m[r][q] + m[q][r]) / 2
    try:
        factor = float(multiply.strip())
    except ValueError:
        factor = 1.0
    if factor != 1:
        m = [[x * factor for x in row] for row in m]
    return [m[r][q] for r in range(n) for q in range(r + 1)]


def main():
    path, layout, delim, width, gutter, header, phases, from_col, multiply = sys.argv[1:10]
    with open(path, encoding='latin-1', newline='') as f:
        text = f.read()
    try:
        vals = read(text, layout, delim, width, int(gutter), int(header), int(phases), int(from_col), multiply)
    except FieldError as e:
        print('error', e.args[0], e.args[1])
        return 1
    for v in vals:
        print(repr(v))
    return 0


if __name__ == '__main__':
    sys.exit(main())
