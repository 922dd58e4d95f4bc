"""Column tables of the linear branch cards (format: see card_read.py)."""

GROUP = "branches"


def _branch(name, vintage, width):
    r, l, c = 27, 27 + width, 27 + 2 * width
    return {"name": name, "section": "BRANCH", "vintage": vintage, "priority": 90, "fields": [
        ("lead", 1, 2, "=  "), ("n1", 3, 8, "node"), ("n2", 9, 14, "node"), ("ref1", 15, 20, "text"),
        ("ref2", 21, 26, "text"), ("R", r, l - 1, "real"), ("L", l, c - 1, "real"), ("C", c, c + width - 1, "real"),
        ("gap", c + width, 79, "blank"), ("out", 80, 80, "int")]}


def _cigre(name, word, three):
    nodes = [("n2", 15, 20, "node"), ("n3", 21, 26, "node")] if three else [("gap1", 15, 26, "blank")]
    return {"name": name, "section": "BRANCH", "fields": [
        ("lead", 1, 2, "=  "), ("n1", 3, 8, "node"), ("word", 9, 14, "=" + word)] + nodes + [
        ("P4", 27, 42, "real"), ("P5", 43, 58, "real"), ("P6", 59, 74, "real"), ("gap", 75, 79, "blank"),
        ("out", 80, 80, "int")]}


def _t94_node(name, word):
    return {"name": name, "section": "BRANCH", "fields": [("key", 1, 8, "=" + word), ("node", 9, 14, "node")]}


FORMS = [
    _branch("branch", 0, 6),
    _branch("branch_hp", 1, 16),
    {"name": "tacs_branch", "section": "BRANCH", "fields": [
        ("type", 1, 2, "=91"), ("n1", 3, 8, "node"), ("n2", 9, 14, "node"), ("word", 15, 20, "=TACS"),
        ("control", 21, 26, "node"), ("gap", 27, 79, "blank"), ("out", 80, 80, "int")]},
    {"name": "tacs_control_l", "section": "BRANCH", "fields": [
        ("word", 1, 14, "=  TACS CONTROL"), ("gap1", 15, 32, "blank"), ("control", 33, 38, "node"),
        ("gap2", 39, 44, "blank"), ("tolerance_word", 45, 54, "?TOLERANCE="), ("tolerance", 55, 60, "real")]},
    {"name": "tacs_control_c", "section": "BRANCH", "fields": [
        ("word", 1, 14, "=  TACS CONTROL"), ("gap1", 15, 38, "blank"), ("control", 39, 44, "node"),
        ("tolerance_word", 45, 54, "?TOLERANCE="), ("tolerance", 55, 60, "real")]},
    {"name": "ideal_transformer", "section": "BRANCH", "fields": [("word", 1, 19, "=  IDEAL TRANSFORMER")]},
    {"name": "ideal_winding", "section": "BRANCH", "fields": [
        ("winding", 1, 2, "int"), ("node", 3, 8, "node"), ("gap", 9, 38, "blank"), ("ratio", 39, 44, "real")]},
    {"name": "cigre_abc", "section": "BRANCH", "fields": [
        ("gap", 1, 8, "blank"), ("word", 9, 26, "=<LOAD> CIGRE A,B,C"), ("A", 27, 42, "real"),
        ("B", 43, 58, "real"), ("C", 59, 74, "real")]},
    _cigre("cigre_load", "<LOAD>", False),
    _cigre("cigre_load3", "<LOAD3", True),
    {"name": "t94", "section": "BRANCH", "fields": [
        ("type", 1, 2, "=94"), ("n1", 3, 8, "node"), ("n2", 9, 14, "node"), ("model", 15, 20, "text"),
        ("word", 21, 24, "text"), ("gap", 25, 79, "blank"), ("out", 80, 80, "int")]},
    {"name": "t94_data", "section": "BRANCH", "fields": [
        ("key", 1, 8, "= >DATA"), ("item", 9, 14, "text"), ("value", 15, 24, "real")]},
    _t94_node("t94_ssv", " >SSV"),
    _t94_node("t94_ssi", " >SSI"),
    {"name": "t94_end", "section": "BRANCH", "fields": [("key", 1, 5, "= >END")]},
    {"name": "init_current", "section": "INITIAL", "fields": [
        ("type", 1, 2, "= 3"), ("n1", 3, 8, "node"), ("n2", 9, 14, "node"), ("I", 15, 29, "real"),
        ("V", 30, 44, "real")]},
    {"name": "init_voltage", "section": "INITIAL", "fields": [
        ("type", 1, 2, "= 2"), ("node", 3, 8, "node"), ("V", 9, 23, "real")]},
]

_PLAIN = ["branch", "branch_hp"]
ROWS = {
    "RESISTOR": _PLAIN, "RINF": _PLAIN, "INDUCTOR": _PLAIN, "IND_RP": _PLAIN, "CAPACITO": _PLAIN,
    "CAP_RS": _PLAIN, "RLC": _PLAIN, "RLC_F": _PLAIN, "RLC_PHASOR": _PLAIN, "RLC_3": _PLAIN, "RLC_D3": _PLAIN,
    "RLC3": _PLAIN, "RLC_3X3": _PLAIN, "RLCD3": _PLAIN, "RLCY3": _PLAIN, "REFOBJ1": _PLAIN,
    "PQU": _PLAIN, "PQU_PHASOR": _PLAIN,
    "IND_I0": _PLAIN + ["init_current"],
    "CAP_U0": _PLAIN + ["init_current", "init_voltage"],
    "BUS3": _PLAIN + ["ideal_transformer", "ideal_winding"],
    "CIGRE_1": ["cigre_abc", "cigre_load"],
    "CIGRE_3": ["cigre_abc", "cigre_load3"],
    "TACSRES": ["tacs_branch"] + _PLAIN,
    "TACSIND": ["branch", "tacs_control_l"],
    "TACSCAP": ["branch", "tacs_control_c"],
    "DIODE_N": ["branch"],
    "TYPE94": ["t94", "t94_data", "t94_ssv", "t94_ssi", "t94_end"],
}
