"""Column tables of the line cards: coupled pi and R-L rows, distributed
lines, and the three-phase line's CT cards (format: see card_read.py).

Row forms carry their type code as a literal, so there is one form per code:
"pi_row<i>" (code "i "), "pin_row<i>" (code " i", right-justified), "rl_row<i>"
(code "5i"), "zd_data<p>"/"zd_head<p>" (code "-p"); "_hp" marks the wide
layout. line_cards_check.py turns the fields into matrices.
"""

GROUP = "lines"

_NODES = [("n1", 3, 8, "node"), ("n2", 9, 14, "node")]
_REF = [("ref", 15, 26, "blank")]
_OUT = [("out", 80, 80, "int")]


def _values(names, first, widths, count):
    """Fields name+k for k = 1..count, the widths repeating from `first`."""
    fields, at = [], first
    for k in range(1, count + 1):
        for name, w in zip(names, widths):
            if w:
                fields.append(("%s%d" % (name, k), at, at + w - 1, "real"))
            at += abs(w) if w else 0
    return fields


def _gapped(names, first, widths, gap, count, tail_gap):
    """As _values, with `gap` blank columns between elements (and after the
    last one when tail_gap)."""
    fields, at = [], first
    for k in range(1, count + 1):
        for name, w in zip(names, widths):
            fields.append(("%s%d" % (name, k), at, at + w - 1, "real"))
            at += w
        if k < count or tail_gap:
            fields.append(("gap%d" % k, at, at + gap - 1, "blank"))
            at += gap
    return fields


def _form(name, fields, vintage=None, priority=60, **extra):
    form = {"name": name, "section": "BRANCH", "vintage": vintage, "priority": priority, "fields": fields}
    form.update(extra)
    return form


_PI_N = _values("RLC", 27, (6, 6, 6), 3)
_PI_W = _values("RLC", 27, (16, 16, 16), 1)
_RL_N = _values("RL", 27, (6, 12), 3)
_RL4_N = _gapped("RL", 27, (6, 6), 6, 3, True)
_RL_W = _values("RL", 27, (16, 16), 1)

FORMS = []
for _i in range(1, 7):
    FORMS.append(_form("pi_row%d" % _i, [("code", 1, 2, "=%d " % _i)] + _NODES + _REF + _PI_N, 0))
    FORMS.append(_form("pi_row%d_hp" % _i, [("code", 1, 2, "=%d " % _i)] + _NODES + _REF + _PI_W, 1))
    FORMS.append(_form("rl_row%d" % _i, [("code", 1, 2, "=5%d" % _i)] + _NODES + _REF + _RL_N, 0))
    FORMS.append(_form("rl4_row%d" % _i, [("code", 1, 2, "=5%d" % _i)] + _NODES + _REF + _RL4_N, 0))
    FORMS.append(_form("rl_row%d_hp" % _i, [("code", 1, 2, "=5%d" % _i)] + _NODES + _REF + _RL_W, 1))
    # The always-narrow forms: a head only, or one element and the output code.
    FORMS.append(_form("rl_head%d" % _i, [("code", 1, 2, "=5%d" % _i)] + _NODES))
    FORMS.append(_form("rl_out%d" % _i, [("code", 1, 2, "=5%d" % _i)] + _NODES + [
        ("model", 15, 26, "text"), ("R1", 27, 32, "real"), ("L1", 33, 44, "real"), ("gap", 45, 79, "blank")] + _OUT,
        priority=55))
for _i in range(1, 21):
    FORMS.append(_form("pin_row%d" % _i, [("code", 1, 2, "=%2d" % _i)] + _NODES + _REF + _PI_N, 0, 62))
    FORMS.append(_form("pin_row%d_hp" % _i, [("code", 1, 2, "=%2d" % _i)] + _NODES + _REF + _PI_W, 1, 62))
for _p in range(1, 10):
    _code = [("code", 1, 2, "=-%d" % _p)] + _NODES + _REF
    FORMS.append(_form("zd_data%d" % _p, _code + [
        ("R", 27, 32, "real"), ("A", 33, 38, "real"), ("B", 39, 44, "real"), ("length", 45, 50, "real"),
        ("gap1", 51, 51, "blank"), ("ILINE", 52, 52, "int"), ("gap2", 53, 53, "blank"), ("IPUNCH", 54, 54, "int"),
        ("phases", 55, 56, "int"), ("gap3", 57, 79, "blank")] + _OUT, 0))
    FORMS.append(_form("zd_data%d_hp" % _p, _code + [
        ("R", 27, 38, "real"), ("A", 39, 50, "real"), ("B", 51, 62, "real"), ("length", 63, 74, "real"),
        ("gap1", 75, 75, "blank"), ("ILINE", 76, 76, "int"), ("gap2", 77, 77, "blank"), ("IPUNCH", 78, 78, "int"),
        ("phases", 79, 79, "int")] + _OUT, 1))
    FORMS.append(_form("zd_head%d" % _p, [("code", 1, 2, "=-%d" % _p)] + _NODES + [("gap", 15, 79, "blank")] + _OUT,
                       priority=55))

FORMS += [
    _form("cab_row", [("code", 1, 2, "= 1")] + _NODES + _REF + _values("RLC", 27, (6, 6, 6), 1) + [
        ("gap", 45, 79, "blank")] + _OUT, 0, 58),
    _form("cab_row_hp", [("code", 1, 2, "= 1")] + _NODES + _REF + _values("RLC", 27, (16, 16, 16), 1) + [
        ("gap", 75, 79, "blank")] + _OUT, 1, 58),
    _form("rl3f_head1", [("code", 1, 2, "=51")] + _NODES + [("model", 15, 26, "=MODEL [R][L]"),
                                                            ("gap", 27, 79, "blank")] + _OUT, priority=55),
    _form("ct_magnet", [("code", 1, 2, "=98")] + _NODES[:1] + [
        ("gap", 9, 26, "blank"), ("I", 27, 32, "real"), ("F", 33, 38, "real"), ("gap2", 39, 79, "blank")] + _OUT),
    _form("ct_magnet_ref", [("code", 1, 2, "=98")] + _NODES[:1] + [
        ("gap", 9, 14, "blank"), ("ref", 15, 20, "node"), ("gap2", 21, 79, "blank")] + _OUT),
    # Continuation cards and cards of values alone: no literal to go by.
    _form("pi_cont", [("lead", 1, 26, "blank")] + _PI_N, 0, 89),
    _form("pi_cont_hp", [("lead", 1, 26, "blank")] + _PI_W, 1, 89),
    _form("rl_cont", [("lead", 1, 26, "blank")] + _RL_N, 0, 89),
    _form("rl4_cont", [("lead", 1, 26, "blank")] + _RL4_N, 0, 89),
    _form("rl_cont_hp", [("lead", 1, 26, "blank")] + _RL_W, 1, 89),
    # Rows of the R and L matrices and of the modal transformation matrix.
    _form("matrix_row", _values("v", 1, (12,), 3), priority=89),
    # The CT's characteristic: current and flux, and the end line.
    _form("ct_point", [("I", 1, 16, "real"), ("F", 17, 32, "real")], priority=89),
]

_PI = ["pi_row%d" % i for i in range(1, 7)] + ["pi_row%d_hp" % i for i in range(1, 7)] + ["pi_cont", "pi_cont_hp"]
_PIN = ["pin_row%d" % i for i in range(1, 21)] + ["pin_row%d_hp" % i for i in range(1, 21)] + ["pi_cont", "pi_cont_hp"]
_RL = ["rl_row%d" % i for i in range(1, 7)] + ["rl_row%d_hp" % i for i in range(1, 7)] + ["rl_cont", "rl_cont_hp"]
_RL4 = ["rl4_row%d" % i for i in range(1, 7)] + ["rl_row%d_hp" % i for i in range(1, 7)] + ["rl4_cont", "rl_cont_hp"]
_RLS = ["rl_row%d" % i for i in range(1, 4)] + ["rl_head%d" % i for i in range(1, 7)]
_ZD = ["zd_data%d" % p for p in range(1, 10)] + ["zd_data%d_hp" % p for p in range(1, 10)] + \
      ["zd_head%d" % p for p in range(1, 10)]
ROWS = {}
for _k in ("LINEPI_1", "LINEPI_2", "LINEPI_3", "LINEPI_4", "LINEPI_5", "LINEPI3S", "LINEPI6S"):
    ROWS[_k] = _PI
ROWS["LINEPI_N"] = _PIN
ROWS["PI_CAB3S"] = ["cab_row", "cab_row_hp"]
for _k in ("LINERL_1", "LINERL_2", "LINERL_3", "LINERL_6", "LINERL6S"):
    ROWS[_k] = _RL
ROWS["LINERL_4"] = ROWS["LINERL_5"] = _RL4
for _k in ("LINERL3S", "LINESY_3", "LINERL6N", "LINESY_6"):
    ROWS[_k] = _RLS
ROWS["LINERL012"] = ["rl_out1", "rl_out2", "rl_out3"]
ROWS["LINERL3F"] = ["rl3f_head1", "rl_out2", "rl_out3", "matrix_row"]
for _k in ("LINEZT_1", "LINEZT_2", "LINEZT_3", "LINEZT6N", "LINEZT_9", "LINEZT_6"):
    ROWS[_k] = _ZD
ROWS["LINEZU_2"] = ROWS["LINEZU_3"] = _ZD + ["matrix_row"]
ROWS["LINE3"] = _PI[:3] + _PI[6:9] + ["pi_cont_hp"] + _ZD + ["ct_magnet", "ct_magnet_ref", "ct_point"]
