#!/usr/bin/python3
"""Reads the engine data case of a BCTRAN transformer by its columns.

usage: bctran_case_read.py FILE    prints one JSON object:
  lines      the card texts (without line ends), crlf  whether every line ends in CR LF
  excitation windings, freq, iexpos, spos, lexpos, zero (null, or
             [iexzero, szero, lexzero]), flags (four integers)
  windings   per winding card: number, vrat, r, nodes (start, end per phase)
  shorts     per short-circuit card: i, j, pij, zpos, spos, zero (null for
             20 blanks, else [zzero, szero]), delta, res
Blank real fields read as 0. Cards are told apart by the comment lines
before them, so a field in the wrong columns fails to read."""
import json
import sys


def real(text):
    t = text.strip()
    return float(t) if t else 0.0


def integer(text):
    t = text.strip()
    return int(t) if t else 0


def read(path):
    with open(path, "rb") as f:
        raw = f.read()
    crlf = raw.endswith(b"\r\n") and raw.count(b"\n") == raw.count(b"\r\n")
    lines = raw.decode("cp1252").split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    out = {"lines": lines, "crlf": crlf}
    k = lines.index("C <  FREQ  >< IEXPOS ><  SPOS  >< LEXPOS ><IEXZERO >< SZERO  ><LEXZERO ><><><><>")
    c = lines[k + 1]
    if len(c) != 80:
        raise SystemExit("excitation card of %d columns" % len(c))
    zero = None if c[42:72].strip() == "" else [real(c[42:52]), real(c[52:62]), real(c[62:72])]
    out["excitation"] = {
        "windings": integer(c[0:2]), "freq": real(c[2:12]), "iexpos": real(c[12:22]), "spos": real(c[22:32]),
        "lexpos": real(c[32:42]), "zero": zero, "flags": [integer(c[72 + 2 * i:74 + 2 * i]) for i in range(4)]}
    k = lines.index("C ><  VRAT  ><   R    >><  PHASE1  ><  PHASE2  ><  PHASE3  >")
    windings = []
    k += 1
    while not lines[k].startswith("C "):
        c = lines[k]
        if c[0] != " " or c[2] != " " or c[23] != " ":
            raise SystemExit("winding card out of columns: %r" % c)
        nodes = [c[24 + 12 * p: 24 + 12 * p + 12] for p in range((len(c) - 24) // 12)]
        if 24 + 12 * len(nodes) != len(c):
            raise SystemExit("node names out of columns: %r" % c)
        windings.append({"number": int(c[1]), "vrat": real(c[3:13]), "r": real(c[13:23]),
                         "nodes": [[n[:6], n[6:]] for n in nodes]})
        k += 1
    out["windings"] = windings
    k = lines.index("C <><  PIJ   >< ZPOSIJ ><  SPOS  ><ZZEROIJ >< SZERO  ><><>")
    shorts = []
    k += 1
    while not lines[k].startswith("BLANK"):
        c = lines[k]
        if len(c) != 58 or c[54] != " " or c[56] != " ":
            raise SystemExit("short-circuit card out of columns: %r" % c)
        zero = None if c[34:54] == " " * 20 else [real(c[34:44]), real(c[44:54])]
        shorts.append({"i": integer(c[0:2]), "j": integer(c[2:4]), "pij": real(c[4:14]), "zpos": real(c[14:24]),
                       "spos": real(c[24:34]), "zero": zero, "delta": int(c[55]), "res": int(c[57])})
        k += 1
    out["shorts"] = shorts
    return out


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    print(json.dumps(read(sys.argv[1])))
