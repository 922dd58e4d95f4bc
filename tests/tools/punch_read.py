#!/usr/bin/python3
"""Reads the punch texts of the JMarti and Semlyen line models back into
numbers, from the card layouts alone (standard library only).

    punch_read.py jmarti|semlyen TEXT     prints what it read

read_jmarti(lines) / read_semlyen(lines) return a dict: "modes", a list of
per-mode dicts (char_poles, char_residues, char_constant, h_poles,
h_residues, tau and the card's numbers), and "matrix" / "matrix_inv_t" (rows
of complex numbers, or None when the text carries no matrix)."""
import sys


def text_lines(path):
    text = open(path, "rb").read().decode("cp1252")
    if text and not text.endswith("\r\n"):
        raise ValueError("last line not ended by CR LF")
    lines = text.split("\r\n")[:-1]
    for i, l in enumerate(lines):
        if "\r" in l or "\n" in l:
            raise ValueError("line %d: bare CR or LF" % (i + 1))
    return lines


def num(field):
    """A card field: blank reads as zero; "1." and ".5" are numbers."""
    f = field.strip()
    return float(f) if f else 0.0


def half_unit(field):
    """Half a unit in the last digit a field shows: how far the written
    number may lie from the value it was made from."""
    f = field.strip().upper()
    if not f:
        return 0.0
    mant, _, exp = f.partition("E")
    decimals = len(mant.partition(".")[2])
    return 0.5 * 10.0 ** ((int(exp) if exp else 0) - decimals)


def fixed(line, widths):
    out, pos = [], 0
    for w in widths:
        out.append(line[pos:pos + w])
        pos += w
    return out


class Cursor:
    def __init__(self, lines):
        self.lines, self.pos = lines, 0

    def next(self):
        if self.pos >= len(self.lines):
            raise ValueError("text ends early")
        line = self.lines[self.pos]
        self.pos += 1
        return line

    def more(self):
        return self.pos < len(self.lines)


def rows_of_fields(cur, count, per_line, width, halves=None):
    values = []
    while len(values) < count:
        line = cur.next()
        take = min(per_line, count - len(values))
        if len(line) != take * width:
            raise ValueError("line %d: %d columns, want %d" % (cur.pos, len(line), take * width))
        fields = [line[i * width:(i + 1) * width] for i in range(take)]
        values += [num(f) for f in fields]
        if halves is not None:
            halves += [half_unit(f) for f in fields]
    return values


# ---- JMarti ---------------------------------------------------------------

def pole_residue_block(cur):
    head = cur.next()
    if len(head) < 40:
        raise ValueError("line %d: block head of %d columns" % (cur.pos, len(head)))
    count = int(head[:8])
    k0 = float(head[8:])
    half = {"constant": half_unit(head[8:]), "residues": [], "poles": []}
    residues = rows_of_fields(cur, count, 3, 26, half["residues"])
    poles = [-p for p in rows_of_fields(cur, count, 3, 26, half["poles"])]
    return count, k0, poles, residues, half


def read_jmarti(lines):
    cur = Cursor(lines)
    modes, matrix_size = [], None
    while cur.more():
        card = cur.next()
        j = len(modes) + 1
        names = "-%dIN_%03dOUT%03d" % (j, j, j)
        if not card.startswith(names):
            raise ValueError("line %d: branch card of mode %d expected" % (cur.pos, j))
        rest = card[len(names):]
        blank12, two, blank6, blank14, minus2, un, blank23, out = fixed(rest, (12, 6, 6, 14, 2, 2, 23, 1))
        if blank12.strip() or blank6.strip() or blank14.strip() or blank23.strip():
            raise ValueError("line %d: blank fields not blank" % cur.pos)
        if num(two) != 2 or minus2 != "-2":
            raise ValueError("line %d: model codes %r %r" % (cur.pos, two, minus2))
        mode = {"U_n": int(num(un)), "output": int(num(out))}
        n_c, d, cp, cr, char_half = pole_residue_block(cur)
        n_h, tau, hp, hr, h_half = pole_residue_block(cur)
        mode.update(char_poles=cp, char_residues=cr, char_constant=d, h_poles=hp, h_residues=hr, tau=tau,
                    char_half=char_half, h_half=h_half)
        modes.append(mode)
        matrix_size = mode["U_n"]
        if matrix_size and len(modes) == matrix_size:
            break
        if not matrix_size and cur.more() and not cur.lines[cur.pos].startswith("-%dIN_" % (j + 1)):
            break
    n = len(modes)
    result = {"modes": modes, "matrix": None, "matrix_inv_t": None}
    if matrix_size:
        if matrix_size != n:
            raise ValueError("matrix of %d rows after %d modes" % (matrix_size, n))
        rows = []
        for _ in range(n):
            re_ = rows_of_fields(cur, n, 6, 12)
            im_ = rows_of_fields(cur, n, 6, 12)
            rows.append([complex(a, b) for a, b in zip(re_, im_)])
        result["matrix"] = rows
    if cur.more():
        raise ValueError("%d lines left over" % (len(lines) - cur.pos))
    return result


# ---- Semlyen --------------------------------------------------------------

POLE_LINE = (2, 12, 1, 11, 1, 11, 12, 1, 11, 1, 11)


def pole_lines(cur, count):
    """count poles with their residues (complex lines one pole, real two),
    and the half units of the fields (pole and residue moduli)."""
    poles, residues = [], []
    half = {"residues": [], "poles": []}
    while len(poles) < count:
        line = cur.next()
        if len(line) != 74:
            raise ValueError("line %d: pole line of %d columns" % (cur.pos, len(line)))
        f = fixed(line, POLE_LINE)
        if num(f[1]) == 1:
            poles.append(complex(num(f[3]), num(f[5])))
            residues.append(complex(num(f[8]), num(f[10])))
            half["poles"].append(abs(complex(half_unit(f[3]), half_unit(f[5]))))
            half["residues"].append(abs(complex(half_unit(f[8]), half_unit(f[10]))))
        else:
            pairs = ((f[3], f[5]), (f[8], f[10]))
            for pole_text, residue_text in pairs[:min(2, count - len(poles))]:
                poles.append(complex(-num(pole_text), 0))
                residues.append(complex(-num(residue_text), 0))
                half["poles"].append(half_unit(pole_text))
                half["residues"].append(half_unit(residue_text))
    return poles, residues, half


def read_semlyen(lines):
    cur = Cursor(lines)
    modes = []
    while cur.more() and cur.lines[cur.pos].startswith("-1IN_"):
        card = cur.next()
        j = len(modes) + 1
        f = fixed(card, (14, 12, 1, 11, 1, 11, 12, 3, 3, 3, 3, 1, 3))
        if f[0] != "-1IN_%03dOUT%03d" % (j, j) or len(card) != 78:
            raise ValueError("line %d: branch card of mode %d expected" % (cur.pos, j))
        if f[1].strip() or f[6].strip() or f[2] != " " or f[4] != " " or f[11] != " ":
            raise ValueError("line %d: blank fields not blank" % cur.pos)
        if int(num(f[7])) != j or int(num(f[8])) != j:
            raise ValueError("line %d: mode numbers" % cur.pos)
        mode = {"char_constant": num(f[3]), "tau": num(f[5]), "n": int(num(f[12]))}
        const_half = half_unit(f[3])
        n_h, n_y = int(num(f[9])), int(num(f[10]))
        ss = cur.next()
        if len(ss) != 77 or ss[:2] != "  ":
            raise ValueError("line %d: steady-state card" % cur.pos)
        s = [num(x) for x in fixed(ss[2:], (15,) * 5)]
        mode["zss"] = complex(s[0], s[1])
        mode["yss_im"] = s[3]
        mode["fss"] = s[4]
        mode["h_poles"], mode["h_residues"], mode["h_half"] = pole_lines(cur, n_h)
        mode["char_poles"], mode["char_residues"], mode["char_half"] = pole_lines(cur, n_y)
        mode["h_half"]["constant"] = 0.0
        mode["char_half"]["constant"] = const_half
        modes.append(mode)
    n = len(modes)
    result = {"modes": modes, "matrix": None, "matrix_inv_t": None}
    if cur.more():
        if cur.next() != "NO IMAGINARY PART:":
            raise ValueError("line %d: \"NO IMAGINARY PART:\" expected" % cur.pos)
        for key in ("matrix", "matrix_inv_t"):
            rows = []
            for _ in range(n):
                vals = []
                while len(vals) < n:
                    line = cur.next()
                    take = min(3, n - len(vals))
                    if len(line) != 26 * take:
                        raise ValueError("line %d: matrix line of %d columns" % (cur.pos, len(line)))
                    vals += [num(line[i * 26:(i + 1) * 26]) for i in range(take)]
                rows.append([complex(v, 0) for v in vals])
            result[key] = rows
    if cur.more():
        raise ValueError("%d lines left over" % (len(lines) - cur.pos))
    return result


def read(kind, lines):
    return read_jmarti(lines) if kind == "jmarti" else read_semlyen(lines)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("jmarti", "semlyen"):
        raise SystemExit(__doc__)
    r = read(sys.argv[1], text_lines(sys.argv[2]))
    for k, m in enumerate(r["modes"]):
        print("mode %d tau %.17g constant %.17g char %d h %d" %
              (k, m["tau"], m["char_constant"], len(m["char_poles"]), len(m["h_poles"])))
    print("matrix %s" % ("yes" if r["matrix"] else "no"))


if __name__ == "__main__":
    main()
