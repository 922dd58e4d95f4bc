#!/usr/bin/python3
"""A COMTRADE reader written from IEEE C37.111 (1991, 1999, 2013), with no
help from the converter's code, to read back what the converter writes and
the outside recordings it is checked on.

    comtrade_read.py FILE.cfg      the pair FILE.cfg / FILE.dat
    comtrade_read.py FILE.cff      the single-file form
    comtrade_read.py --config FILE.cfg   the configuration alone
    comtrade_read.py --rev1991 FILE.cfg  read as a reader of revision 1991 does,
                                   whatever the file says: no time multiplier
                                   (stamps are microseconds, a line after the
                                   file type is not read) and dates mm/dd/yy

Prints tab-separated lines:
    rev     YEAR
    station NAME    DEVICE
    counts  TT      NA      ND
    A       n       a       b       skew    min     max     unit    ccbm    name
    D       n       name
    lf      FREQ
    rate    SAMP    ENDSAMP         (one line per rate)
    start   DATE    TIME
    startdate YEAR  MONTH   DAY     (the start date's fields as the rules place them)
    trigger DATE    TIME
    ft      TYPE
    timemult X
    base    SECONDS                 (1e-6 for six decimals of seconds, 1e-9 for nine)
    codes   TIMECODE LOCALCODE      (2013)
    S       n  stamp  t_stamp  t_rate  v1 .. vNA  s1 .. sND
t_stamp is stamp x timemult x base; t_rate the time the sampling rates give
(empty when the file gives none); a missing sample (an empty field, or a
reserved code) prints nan.
"""
import math
import re
import struct
import sys

MISSING16 = -32768
MISSING32 = -2147483648


class ComtradeError(Exception):
    pass


def decode(raw):
    raw = raw.rstrip(b"\x1a")
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("latin-1")


def fields(line):
    return [f.strip() for f in line.split(",")]


def parse_cfg(lines, rev1991=False):
    """lines: the configuration's text lines. Returns a dict. rev1991: the
    rules of revision 1991 whatever the station line says."""
    it = iter([ln.rstrip("\r\n").rstrip("\x1a") for ln in lines])

    def nxt():
        for ln in it:
            return ln
        raise ComtradeError("configuration ends early")

    cfg = {}
    f = fields(nxt())
    cfg["station"] = f[0]
    cfg["device"] = f[1] if len(f) > 1 else ""
    cfg["rev"] = f[2] if len(f) > 2 and f[2] else "1991"
    f = fields(nxt())
    tt = int(f[0])
    na = int(f[1].rstrip("Aa"))
    nd = int(f[2].rstrip("Dd"))
    if na + nd != tt:
        raise ComtradeError("channel counts disagree: %d != %d + %d" % (tt, na, nd))
    cfg["tt"], cfg["na"], cfg["nd"] = tt, na, nd
    cfg["analog"] = []
    for _ in range(na):
        f = fields(nxt())
        if len(f) < 10:
            raise ComtradeError("analog channel line with %d fields" % len(f))
        cfg["analog"].append({
            "n": int(f[0]), "name": f[1], "ph": f[2], "ccbm": f[3], "unit": f[4],
            "a": float(f[5]), "b": float(f[6]), "skew": float(f[7] or 0),
            "min": int(float(f[8])) if f[8] else 0, "max": int(float(f[9])) if f[9] else 0,
        })
    cfg["digital"] = []
    for _ in range(nd):
        f = fields(nxt())
        cfg["digital"].append({"n": int(f[0]), "name": f[1]})
    cfg["lf"] = float(nxt() or 0)
    nrates = int(nxt())
    rates = []
    for _ in range(max(nrates, 1)):
        f = fields(nxt())
        rates.append((float(f[0]), int(f[1])))
    cfg["nrates"], cfg["rates"] = nrates, rates
    cfg["start"] = fields(nxt())
    cfg["trigger"] = fields(nxt())
    cfg["ft"] = nxt().strip().upper()
    cfg["timemult"] = 1.0
    cfg["codes"] = None
    rest = []
    for ln in it:
        rest.append(ln)
    if rest and rest[0].strip() and not rev1991:
        cfg["timemult"] = float(rest[0])
    if cfg["rev"] == "2013" and len(rest) > 1:
        cfg["codes"] = fields(rest[1])
    frac = cfg["start"][1].split(".")[1] if "." in cfg["start"][1] else ""
    cfg["base"] = 1e-9 if len(frac) > 6 else 1e-6
    cfg["startdate"] = None
    parts = cfg["start"][0].split("/")
    if len(parts) == 3 and all(p.strip().isdigit() for p in parts):
        a, b, year = (int(p) for p in parts)
        cfg["startdate"] = (year, a, b) if rev1991 else (year, b, a)
    return cfg


def status_words(nd):
    return (nd + 15) // 16


def parse_binary(cfg, data):
    na, nd, ft = cfg["na"], cfg["nd"], cfg["ft"]
    width = {"BINARY": 2, "BINARY32": 4, "FLOAT32": 4}[ft]
    code = {"BINARY": "h", "BINARY32": "i", "FLOAT32": "f"}[ft]
    nw = status_words(nd)
    rec = struct.Struct("<ii%d%s%dH" % (na, code, nw))
    if rec.size != 8 + width * na + 2 * nw:
        raise ComtradeError("record layout")
    if len(data) % rec.size:
        raise ComtradeError("data of %d bytes is no whole number of %d-byte records" % (len(data), rec.size))
    out = []
    for off in range(0, len(data), rec.size):
        v = rec.unpack_from(data, off)
        raw = list(v[2:2 + na])
        words = v[2 + na:]
        status = [(words[k // 16] >> (k % 16)) & 1 for k in range(nd)]
        missing = MISSING16 if ft == "BINARY" else MISSING32
        vals = []
        for ch, r in zip(cfg["analog"], raw):
            if ft != "FLOAT32" and r == missing:
                vals.append(float("nan"))
            else:
                vals.append(ch["a"] * r + ch["b"])
        out.append((v[0], v[1], vals, status, raw))
    return out


def parse_ascii(cfg, text):
    na, nd = cfg["na"], cfg["nd"]
    out = []
    for ln in text.splitlines():
        ln = ln.strip().rstrip("\x1a")
        if not ln:
            continue
        f = fields(ln)
        # One empty field after the last value (a closing comma) is tolerated.
        if len(f) == 2 + na + nd + 1 and f[-1] == "":
            f = f[:-1]
        if len(f) != 2 + na + nd:
            raise ComtradeError("data line with %d fields, %d expected" % (len(f), 2 + na + nd))
        n = int(f[0])
        stamp = int(f[1]) if f[1] else None
        vals, raw = [], []
        for ch, t in zip(cfg["analog"], f[2:2 + na]):
            if t == "" or (cfg["rev"] in ("1999", "2013") and t == "99999"):
                vals.append(float("nan"))
                raw.append(None)
            else:
                r = float(t)
                raw.append(r)
                vals.append(ch["a"] * r + ch["b"])
        status = [int(t) if t else None for t in f[2 + na:]]
        out.append((n, stamp, vals, status, raw))
    return out


def rate_times(cfg, count):
    """Times of samples 1..count from the sampling rates, or None."""
    rates = cfg["rates"]
    if cfg["nrates"] == 0 or any(s <= 0 for s, _ in rates):
        return None
    times, t, prev_end, k = [], 0.0, 0, 0
    for samp, end in rates:
        first = prev_end
        for n in range(prev_end + 1, end + 1):
            times.append(t + (n - 1 - first) / samp)
        if end > prev_end:
            t = times[-1] + 1.0 / samp
        prev_end = end
    while len(times) < count:
        times.append(None)
    return times[:count]


def read_pair(path, config_only=False, rev1991=False):
    with open(path, "rb") as f:
        cfg = parse_cfg(decode(f.read()).splitlines(), rev1991)
    if config_only:
        return cfg, []
    stem = path[:-4]
    for ext in (".dat", ".DAT"):
        try:
            with open(stem + ext, "rb") as f:
                data = f.read()
            break
        except FileNotFoundError:
            continue
    else:
        raise ComtradeError("no data file beside " + path)
    if cfg["ft"] == "ASCII":
        return cfg, parse_ascii(cfg, decode(data))
    return cfg, parse_binary(cfg, data)


SECTION = re.compile(rb"^--- file type: *([A-Z]+)(?: +([A-Z0-9]+))?(?: *: *(\d+))? *---\r?$", re.I)


def read_cff(path, rev1991=False):
    with open(path, "rb") as f:
        blob = f.read()
    sections, pos = [], 0
    while pos < len(blob):
        end = blob.find(b"\n", pos)
        end = len(blob) if end < 0 else end + 1
        m = SECTION.match(blob[pos:end].rstrip(b"\n"))
        if m:
            kind = m.group(1).decode("ascii").upper()
            form = m.group(2).decode("ascii").upper() if m.group(2) else ""
            count = m.group(3).decode("ascii") if m.group(3) else None
            sections.append((kind, form, count, pos, end))
            if kind == "DAT":
                break
        pos = end
    kinds = [s[0] for s in sections]
    if kinds[:1] != ["CFG"] or "DAT" not in kinds:
        raise ComtradeError("sections found: %r" % kinds)
    cfg_end = sections[1][3]
    cfg = parse_cfg(decode(blob[sections[0][4]:cfg_end]).splitlines(), rev1991)
    dat = sections[-1]
    form = dat[1]
    if form and form != cfg["ft"]:
        raise ComtradeError("data section %s, configuration %s" % (form, cfg["ft"]))
    body = blob[dat[4]:]
    if cfg["ft"] == "ASCII":
        return cfg, parse_ascii(cfg, decode(body))
    count = int(dat[2]) if dat[2] else len(body)
    if count > len(body):
        raise ComtradeError("data section of %d bytes announced, %d present" % (count, len(body)))
    return cfg, parse_binary(cfg, body[:count])


def read(path, config_only=False, rev1991=False):
    if path.lower().endswith(".cff"):
        return read_cff(path, rev1991)
    return read_pair(path, config_only, rev1991)


def fmt(x):
    if x is None:
        return ""
    if isinstance(x, float) and math.isnan(x):
        return "nan"
    return repr(float(x))


def main(argv):
    switches, paths = argv[1:-1], argv[-1:] if len(argv) > 1 else []
    if not paths or any(s not in ("--config", "--rev1991") for s in switches) or paths[0].startswith("--"):
        sys.stderr.write(__doc__)
        return 2
    config_only = "--config" in switches
    try:
        cfg, samples = read(paths[0], config_only, "--rev1991" in switches)
    except (ComtradeError, ValueError, KeyError, IndexError, OSError, struct.error) as e:
        sys.stdout.write("error\t%s\n" % e)
        return 1
    w = sys.stdout.write
    w("rev\t%s\n" % cfg["rev"])
    w("station\t%s\t%s\n" % (cfg["station"], cfg["device"]))
    w("counts\t%d\t%d\t%d\n" % (cfg["tt"], cfg["na"], cfg["nd"]))
    for ch in cfg["analog"]:
        w("A\t%d\t%s\t%s\t%s\t%d\t%d\t%s\t%s\t%s\n" % (ch["n"], fmt(ch["a"]), fmt(ch["b"]), fmt(ch["skew"]),
                                                 ch["min"], ch["max"], ch["unit"], ch["ccbm"], ch["name"]))
    for ch in cfg["digital"]:
        w("D\t%d\t%s\n" % (ch["n"], ch["name"]))
    w("lf\t%s\n" % fmt(cfg["lf"]))
    for s, e in cfg["rates"]:
        w("rate\t%s\t%d\n" % (fmt(s), e))
    w("start\t%s\n" % "\t".join(cfg["start"]))
    if cfg["startdate"]:
        w("startdate\t%d\t%d\t%d\n" % cfg["startdate"])
    w("trigger\t%s\n" % "\t".join(cfg["trigger"]))
    w("ft\t%s\n" % cfg["ft"])
    w("timemult\t%s\n" % fmt(cfg["timemult"]))
    w("base\t%s\n" % fmt(cfg["base"]))
    if cfg["codes"]:
        w("codes\t%s\n" % "\t".join(cfg["codes"]))
    rt = rate_times(cfg, len(samples))
    unit = cfg["timemult"] * cfg["base"]
    for i, (n, stamp, vals, status, raw) in enumerate(samples):
        ts = None if stamp is None else stamp * unit
        w("S\t%d\t%s\t%s\t%s\t%s\n" % (n, "" if stamp is None else stamp, fmt(ts),
                                       fmt(rt[i]) if rt else "",
                                       "\t".join([fmt(v) for v in vals] + ["nan" if s is None else str(s) for s in status])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
