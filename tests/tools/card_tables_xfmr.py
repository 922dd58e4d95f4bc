"""Column tables of the transformer and nonlinear branch cards (format: see
card_read.py)."""

GROUP = "xfmr"


def _nonlinear_head(name, code):
    return {"name": name, "section": "BRANCH", "vintage": 0, "fields": [
        ("type", 1, 2, "=" + code), ("n1", 3, 8, "node"), ("n2", 9, 14, "node"), ("ref1", 15, 20, "node"),
        ("ref2", 21, 26, "node"), ("I", 27, 32, "real"), ("Phi", 33, 38, "real"), ("P3", 39, 44, "real"),
        ("gap", 45, 79, "blank"), ("out", 80, 80, "int")]}


FORMS = [
    # Rows of the coupled matrices [A] and [C] in the wide layout: the first
    # card of a row names its nodes, the others carry values only. They are
    # the coupled pi-branch cards of the line tables, with the row number
    # written with a leading zero: rows 10 to 20 and the value-only cards
    # read as those forms (same field names), the others as these. A blank
    # row number would read as 0, so these come after the branch forms.
    {"name": "matrix_first", "section": "BRANCH", "vintage": 1, "priority": 95, "fields": [
        ("row", 1, 2, "int"), ("n1", 3, 8, "node"), ("n2", 9, 14, "node"), ("gap", 15, 26, "blank"),
        ("R1", 27, 42, "real"), ("L1", 43, 58, "real"), ("C1", 59, 74, "real")]},
    {"name": "matrix_next", "section": "BRANCH", "vintage": 1, "priority": 95, "fields": [
        ("gap", 1, 26, "blank"), ("R1", 27, 42, "real"), ("L1", 43, 58, "real"), ("C1", 59, 74, "real")]},
    {"name": "use", "section": "BRANCH", "fields": [("word", 1, 6, "=  USE"), ("what", 7, 9, "text")]},
    _nonlinear_head("type98", "98"),
    _nonlinear_head("type93", "93"),
    _nonlinear_head("type96", "96"),
    {"name": "type99", "section": "BRANCH", "vintage": 0, "fields": [
        ("type", 1, 2, "=99"), ("n1", 3, 8, "node"), ("n2", 9, 14, "node"), ("ref1", 15, 20, "node"),
        ("ref2", 21, 26, "node"), ("V1", 27, 32, "real"), ("V2", 33, 38, "real"), ("V3", 39, 44, "real"),
        ("V4", 45, 50, "real"), ("gap", 51, 79, "blank"), ("out", 80, 80, "int")]},
    {"name": "type92", "section": "BRANCH", "fields": [
        ("type", 1, 2, "=92"), ("n1", 3, 8, "node"), ("n2", 9, 14, "node"), ("ref1", 15, 20, "node"),
        ("ref2", 21, 26, "node"), ("gap1", 27, 32, "blank"), ("V", 33, 38, "real"), ("form", 39, 44, "real"),
        ("gap", 45, 79, "blank"), ("out", 80, 80, "int")]},
    {"name": "points16", "section": "BRANCH", "priority": 80, "fields": [
        ("x", 1, 16, "real"), ("y", 17, 32, "real")]},
    {"name": "segment25", "section": "BRANCH", "priority": 80, "fields": [
        ("p", 1, 25, "real"), ("q", 26, 50, "real"), ("v", 51, 75, "real")]},
    {"name": "end9999", "section": "BRANCH", "priority": 70, "fields": [("gap", 1, 12, "blank"),
                                                                       ("end", 13, 16, "=9999")]},
    {"name": "end9999_25", "section": "BRANCH", "priority": 70, "fields": [("gap", 1, 21, "blank"),
                                                                          ("end", 22, 25, "=9999")]},
    {"name": "transformer", "section": "BRANCH", "fields": [
        ("word", 1, 14, "=  TRANSFORMER"), ("rest", 15, 80, "text")]},
    {"name": "winding", "section": "BRANCH", "vintage": 0, "priority": 95, "fields": [
        ("winding", 1, 2, "int"), ("n1", 3, 8, "node"), ("n2", 9, 14, "node"), ("gap", 15, 26, "blank"),
        ("R", 27, 32, "real"), ("L", 33, 38, "real"), ("U", 39, 44, "real")]},
    {"name": "measuring", "section": "SWITCH", "fields": [
        ("lead", 1, 2, "=  "), ("n1", 3, 8, "node"), ("n2", 9, 14, "node"), ("gap", 15, 54, "blank"),
        ("word", 55, 63, "=MEASURING")]},
]

ROWS = {
    "XFMR": ["matrix_first", "matrix_next", "use", "type98", "type93", "type96", "points16", "measuring"],
    "SATTRAFO": ["transformer", "winding", "points16", "end9999"],
    "MOV": ["type92", "segment25", "end9999_25"],
    "DIODEN": ["type92", "segment25", "end9999_25"],
}
