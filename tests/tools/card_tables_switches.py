"""Column tables of the switch cards (format: see card_read.py)."""

GROUP = "switches"

_NODES = [("n1", 3, 8, "node"), ("n2", 9, 14, "node")]
_OUT = [("out", 80, 80, "int")]


def _form(name, fields, **extra):
    form = {"name": name, "section": "SWITCH", "fields": fields}
    form.update(extra)
    return form


def _study(name, kind, word):
    """Statistic and systematic switches: a word in columns 55-64 and the
    control field (TARGET or the master's two node names)."""
    return _form(name, [("type", 1, 2, kind)] + _NODES + [
        ("T", 15, 24, "real"), ("f25", 25, 34, "real"), ("f35", 35, 44, "real"), ("f45", 45, 54, "?     3333."),
        ("word", 55, 64, "=" + word), ("control", 65, 76, "text"), ("gap", 77, 79, "blank")] + _OUT)


FORMS = [
    _form("measuring", [("type", 1, 2, "=  ")] + _NODES + [
        ("gap", 15, 54, "blank"), ("word", 55, 63, "=MEASURING"), ("gap2", 64, 79, "blank")] + _OUT),
    _form("reclose", [("type", 1, 2, "=  ")] + _NODES + [
        ("close", 15, 24, "real"), ("open", 25, 34, "real"), ("Ie", 35, 44, "real"), ("gap", 45, 54, "blank"),
        ("word", 55, 61, "=RECLOSE"), ("gap2", 62, 79, "blank")] + _OUT),
    # Diodes and valves; a diode has no control node.
    _form("valve", [("type", 1, 2, "=11")] + _NODES + [
        ("f15", 15, 24, "real"), ("f25", 25, 34, "real"), ("f35", 35, 44, "real"), ("gap", 45, 54, "blank"),
        ("closed", 55, 60, "?CLOSED"), ("gifu", 61, 64, "?GIFU"), ("control", 65, 70, "node"),
        ("gap2", 71, 79, "blank")] + _OUT),
    _form("n_diode", [("type", 1, 2, "=11")] + _NODES + [
        ("f15", 15, 24, "real"), ("f25", 25, 34, "real"), ("f35", 35, 44, "real"), ("gap", 45, 54, "blank"),
        ("closed", 55, 60, "?CLOSED"), ("gap2", 61, 78, "blank"), ("mode", 79, 79, "int")] + _OUT),
    _form("triac", [("type", 1, 2, "=12")] + _NODES + [
        ("f15", 15, 24, "real"), ("f25", 25, 34, "real"), ("gap", 35, 54, "blank"), ("closed", 55, 60, "?CLOSED"),
        ("gap2", 61, 64, "blank"), ("n3", 65, 70, "node"), ("n4", 71, 76, "node"), ("gap3", 77, 79, "blank")] + _OUT),
    _form("tacs_switch", [("type", 1, 2, "=13")] + _NODES + [
        ("gap", 15, 54, "blank"), ("closed", 55, 60, "?CLOSED"), ("gifu", 61, 64, "?GIFU"),
        ("gap2", 65, 70, "blank"), ("control", 71, 76, "node"), ("gap3", 77, 79, "blank")] + _OUT),
    _study("statistics", "?76", "STATISTICS"),
    _study("statistic_single", "int", "STATISTICS"),
    _study("systematic", "=  ", "SYSTEMATIC"),
    # The times and points after a RECLOSE card, and their end line.
    _form("reclose_values", [("gap", 1, 14, "blank"), ("t1", 15, 24, "real"), ("t2", 25, 34, "real")],
          priority=80),
    # Time-controlled switches, breakers, fault and ground switches.
    _form("switch", [("type", 1, 2, "=  ")] + _NODES + [
        ("close", 15, 24, "real"), ("open", 25, 34, "real"), ("Ie", 35, 44, "real"), ("f45", 45, 54, "real"),
        ("gap", 55, 79, "blank")] + _OUT, priority=90),
]

_TIME = ["switch"]
ROWS = {
    "TSWITCH": ["switch", "reclose", "reclose_values"], "SWITCHTC": _TIME, "SWITCH_3": _TIME, "SWIT_3XT": _TIME,
    "SWITCHVC": _TIME, "SWMEAS": ["measuring"], "SELECTN": ["measuring"],
    "LINE3": ["switch", "measuring", "reclose", "reclose_values"], "PROBE_I": ["measuring"], "DIODE": ["valve"],
    "DIODE_N": ["n_diode"], "VALVE": ["valve"], "SW_VALVE": ["valve"], "TRIAC": ["triac"],
    "TACSSWIT": ["tacs_switch"], "SW_TACS": ["tacs_switch"], "STATSWIT": ["statistic_single"],
    "SYSTSWIT": ["systematic"], "SW_SYST": ["systematic"], "SW_STAT": ["statistics"],
}
