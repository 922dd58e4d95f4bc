"""Column tables of the source cards (format: see card_read.py)."""

GROUP = "sources"

_HEAD = [("node", 3, 8, "node"), ("K", 9, 10, "int")]
_TIMES = [("start", 61, 70, "real"), ("stop", 71, 80, "real")]


def _typed(name, code, fields, **extra):
    form = {"name": name, "section": "SOURCE", "fields": [("type", 1, 2, "=" + code)] + fields}
    form.update(extra)
    return form


def _in_line(name, word, end):
    """Surge forms the engine fits itself: three 8-column parameters, the
    amplitude, the form's word and, for Heidler, its exponent."""
    fields = _HEAD + [("tau1", 11, 18, "real"), ("tau2", 19, 26, "real"), ("third", 27, 34, "real"),
                      ("amplitude", 35, 42, "real"), ("word", 43, end, "=" + word)]
    if end < 60:
        fields.append(("n", end + 1, 60, "real"))
    return _typed(name, "15", fields + _TIMES)


FORMS = [
    _typed("saw", "10", _HEAD + [
        ("gap", 11, 11, "blank"), ("amplitude", 12, 19, "real"), ("w1", 20, 27, "=*(TIMEX/"),
        ("period", 28, 35, "real"), ("w2", 36, 48, "=-TRUNC(TIMEX/"), ("period2", 49, 56, "real"),
        ("w3", 57, 60, "=))  ")] + _TIMES),
    _typed("pulse", "10", _HEAD + [
        ("gap", 11, 11, "blank"), ("amplitude", 12, 19, "real"), ("w1", 20, 30, "=*NOT(TIMEX/"),
        ("period", 31, 38, "real"), ("w2", 39, 51, "=-TRUNC(TIMEX/"), ("gap2", 52, 60, "blank"),
        ("w3", 61, 65, "=CONT.")]),
    {"name": "pulse_end", "section": "SOURCE", "fields": [
        ("gap", 1, 10, "blank"), ("period", 11, 18, "real"), ("w1", 19, 20, "=)-"), ("width", 21, 28, "real"),
        ("w2", 29, 29, "=)"), ("gap2", 30, 60, "blank")] + _TIMES},
    _typed("dc", "11", _HEAD + [("amplitude", 11, 20, "real"), ("gap", 21, 60, "blank")] + _TIMES),
    _typed("trapped_charge", "14", [
        ("node", 3, 8, "node"), ("K", 9, 10, "=-1"), ("amplitude", 11, 20, "real"), ("frequency", 21, 30, "real"),
        ("gap", 31, 60, "blank"), ("word", 61, 70, "=     5432.")]),
    _typed("ramp", "12", _HEAD + [
        ("amplitude", 11, 20, "real"), ("gap", 21, 30, "blank"), ("T0", 31, 40, "real"),
        ("gap2", 41, 60, "blank")] + _TIMES),
    _typed("slope_ramp", "13", _HEAD + [
        ("amplitude", 11, 20, "real"), ("gap", 21, 30, "blank"), ("T0", 31, 40, "real"), ("A1", 41, 50, "real"),
        ("T1", 51, 60, "real")] + _TIMES),
    # AC, harmonic (ending at column 40), load-flow and ideal-transformer
    # sources share the columns.
    _typed("ac", "14", _HEAD + [
        ("amplitude", 11, 20, "real"), ("frequency", 21, 30, "real"), ("phase", 31, 40, "real"),
        ("A1", 41, 50, "real"), ("gap", 51, 60, "blank")] + _TIMES),
    _typed("surge", "15", _HEAD + [
        ("amplitude", 11, 20, "real"), ("f21", 21, 30, "real"), ("f31", 31, 40, "real"), ("f41", 41, 50, "real"),
        ("f51", 51, 60, "real")] + _TIMES),
    _in_line("two_exp_in_line", "Two exp  in-line  ", 60),
    _in_line("heidler_in_line", "Heidler  in-line", 58),
    _in_line("standler_in_line", "Standler in-line  ", 60),
    _typed("modulation", "17", [("node", 3, 8, "node")]),
    _typed("ground_link", "18", [("node", 3, 8, "node"), ("value", 9, 20, "real")]),
    _typed("ideal_link", "18", [
        ("node", 3, 8, "node"), ("gap", 9, 10, "blank"), ("ratio", 11, 20, "real"), ("n3", 21, 26, "node"),
        ("n4", 27, 32, "node")]),
    _typed("tacs", "60", _HEAD + [("gap", 11, 60, "blank")] + _TIMES),
    # The type number of a sampled source is the only thing in columns 1-2.
    {"name": "type1", "section": "SOURCE", "priority": 90, "fields": [
        ("type", 1, 2, "int")] + _HEAD + [("gap", 11, 60, "blank")] + _TIMES},
]

_SURGE = ["surge"]
ROWS = {
    "SAW10": ["saw"], "PULSE10": ["pulse", "pulse_end"], "DC1PH": ["dc"], "TRAPCHRG": ["trapped_charge"],
    "DC1PHUG": ["dc", "ground_link"], "RAMP": ["ramp"], "SLOPE_RA": ["slope_ramp"], "AC1PH": ["ac"],
    "AC1PHUG": ["ac", "ground_link"], "AC3PH": ["ac"], "ACSOURCE": ["ac", "ground_link"],
    "ACSRCMOD": ["modulation", "ac", "ground_link"], "SURGE": _SURGE, "TWOEXPF": ["two_exp_in_line"] + _SURGE,
    "HEIDLER": _SURGE, "HEIDLERF": ["heidler_in_line"] + _SURGE, "STANDLER": _SURGE,
    "STANDLERF": ["standler_in_line"] + _SURGE, "CIGRE": _SURGE, "TRAFO_I3": ["ac", "ideal_link"],
    "TRAFO_I": ["ac", "ideal_link"], "TACSSOUR": ["tacs"], "CTRL_VOLT": ["tacs", "ground_link"],
    "SOUR_1": ["type1"], "HARMONIC": ["ac"], "LOAD_FLOW": ["ac"],
}
