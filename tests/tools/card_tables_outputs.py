"""Column tables of the output requests of the probes (format: see card_read.py)."""

GROUP = "outputs"

FORMS = [
    {"name": "pair_voltages", "section": "OUTPUT", "fields": [("prefix", 1, 2, "=-5"), ("names", 3, 74, "names")]},
    {"name": "node_voltages", "section": "OUTPUT", "priority": 90,
     "fields": [("prefix", 1, 2, "=  "), ("names", 3, 80, "names")]},
]

ROWS = {"VOLTAGE_PROBE": ["node_voltages"], "LINE_TO_LINE_PROBE": ["pair_voltages"],
        "BRANCH_VOLTAGE_PROBE": ["pair_voltages"]}
