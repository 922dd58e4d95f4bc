#!/usr/bin/python3
"""Checks the form of engine input decks, independently of the writer.

usage: card_lint.py DECK...

Every line ends with CR LF; the bytes are Windows-1252 without other control
bytes; no card is wider than 80 columns. The column rulers and the class
headers' column comments are exact, the miscellaneous data cards keep their
fields in their columns, the frame's sections come in their order, every
optional "BLANK" card stands exactly when its section was opened, a full deck
ends with "BEGIN NEW DATA CASE" and "BLANK", "$PARAMETER" is closed by
"BLANK $PARAMETER", "$LISTOFF" and "$LISTON" pair up, and no section ends in
high precision ("$VINTAGE,1" without "$VINTAGE,0").

Prints one line "DECK:LINE: problem" per finding; exit status 1 when any.
"""
import re
import sys

RULER1 = "C        1         2         3         4         5         6         7         8"
RULER2 = "C 345678901234567890123456789012345678901234567890123456789012345678901234567890"
BRANCH_COMMENTS = [
    ("C < n1 >< n2 ><ref1><ref2>< R  >< L  >< C  >",
     "C < n1 >< n2 ><ref1><ref2>< R  >< A  >< B  ><Leng><><>0"),
    ("C < n 1>< n 2><ref1><ref2><       R      ><      L       ><      C       ><   >",
     "C < n 1>< n 2><ref1><ref2><     R    ><    A     ><    B     ><  Lenght  ><><>0"),
]
SWITCH_COMMENT = "C < n 1>< n 2>< Tclose ><Top/Tde ><   Ie   ><Vf/CLOP ><  type  >"
SOURCE_COMMENT = "C < n 1><>< Ampl.  >< Freq.  ><Phase/T0><   A1   ><   T1   >< TSTART >< TSTOP  >"
SOURCE_REQUESTS = {"  POLAR OUTPUT VARIABLES", "  RECTANGULAR OUTPUT VARIABLES", "  BOTH POLAR AND RECTANGULAR"}
MISC_COMMENT = "C  dT  >< Tmax >< Xopt >< Copt ><Epsiln>"
UNDEFINED_1252 = {0x81, 0x8D, 0x8F, 0x90, 0x9D}
# The closing cards of a full deck, in their order; optional ones say which
# card opens their section.
CHAIN = ["BLANK TACS", "BLANK MODELS", "BLANK BRANCH", "BLANK SWITCH", "BLANK SOURCE",
         "BLANK card ending F-dependent series R-L-C branches", "BLANK INITIAL", "BLANK OUTPUT",
         "BLANK PLOT", "BLANK STATISTICS"]
REQUIRED = {"BLANK BRANCH", "BLANK SWITCH", "BLANK SOURCE", "BLANK OUTPUT", "BLANK PLOT"}
NUMBER = re.compile(r"^[+-]?(\d+\.?\d*|\.\d+)([EeDd][+-]?\d+)?$")
INTEGER = re.compile(r"^[+-]?\d+$")


class Lint:
    def __init__(self, name):
        self.name = name
        self.found = []

    def fail(self, line, text):
        self.found.append("%s:%d: %s" % (self.name, line, text))


def split_lines(data, lint):
    """The card lines of the deck (without line ends), checking bytes and ends."""
    lines = []
    start = 0
    n = len(data)
    i = 0
    while i < n:
        b = data[i]
        if b == 0x0D:
            if i + 1 < n and data[i + 1] == 0x0A:
                lines.append(data[start:i])
                i += 2
                start = i
                continue
            lint.fail(len(lines) + 1, "CR without LF")
        elif b == 0x0A:
            lint.fail(len(lines) + 1, "LF without CR")
            lines.append(data[start:i])
            start = i + 1
        elif b < 0x20 or b == 0x7F:
            lint.fail(len(lines) + 1, "control byte 0x%02X" % b)
        elif b in UNDEFINED_1252:
            lint.fail(len(lines) + 1, "byte 0x%02X is not Windows-1252" % b)
        i += 1
    if start < n:
        lint.fail(len(lines) + 1, "last line has no CR LF")
        lines.append(data[start:])
    return [line.decode("cp1252", errors="replace") for line in lines]


def check_fields(lint, no, card, widths, kinds):
    """Fields of the given widths: 'r' a right-justified number or blanks,
    'i' a right-justified integer or blanks, 'b' blanks only."""
    col = 0
    for width, kind in zip(widths, kinds):
        field = card[col:col + width]
        col += width
        if field.strip() == "":
            continue
        if kind == "b":
            lint.fail(no, "columns %d-%d must be blank" % (col - width + 1, col))
        elif len(field) == width and field.endswith(" "):
            lint.fail(no, "field in columns %d-%d is not right-justified" % (col - width + 1, col))
        elif not (INTEGER if kind == "i" else NUMBER).match(field.strip()):
            lint.fail(no, "columns %d-%d hold %r, not a %s" % (col - width + 1, col, field,
                                                              "integer" if kind == "i" else "number"))
    if len(card.rstrip()) > col:
        lint.fail(no, "text beyond column %d" % col)


def int_field(card, a, b):
    text = card[a - 1:b].strip()
    return int(text) if INTEGER.match(text) else 0


def check_misc(lint, cards):
    for k, card in enumerate(cards):
        if card != MISC_COMMENT:
            continue
        no = k + 1
        if k + 2 >= len(cards):
            lint.fail(no, "miscellaneous data cards missing")
            return
        check_fields(lint, no + 1, cards[k + 1], [8] * 5, "rrrrr")
        integers = cards[k + 2]
        check_fields(lint, no + 2, integers, [8] * 9, "i" * 9)
        at = k + 3
        if int_field(integers, 41, 48) == -1:
            check_fields(lint, at + 1, cards[at] if at < len(cards) else "", [8] * 8, "i" * 8)
            at += 1
        nenerg = int_field(integers, 65, 72)
        if at < len(cards) and nenerg > 0:
            check_fields(lint, at + 1, cards[at], [8] * 6 + [24, 8], "iiiiiibi")
        elif at < len(cards) and nenerg < 0:
            check_fields(lint, at + 1, cards[at], [8] * 6, "iibibi")
        return


def check_headers(lint, cards):
    rulers = [k for k, c in enumerate(cards) if c.startswith("C        1 ") or c.startswith("C 3456789")]
    pairs = [k for k, c in enumerate(cards) if c == RULER1]
    if len(pairs) != 1:
        lint.fail(1, "%d column rulers instead of one pair" % len(pairs))
    for k in rulers:
        if cards[k] not in (RULER1, RULER2):
            lint.fail(k + 1, "column ruler not exact")
    for k in pairs:
        if k + 1 >= len(cards) or cards[k + 1] != RULER2:
            lint.fail(k + 1, "second column ruler missing")
    # Sorted by card, the frame's "/BRANCH" and its column comments follow
    # the rulers; unsorted, the first branch component's own "/BRANCH" may
    # stand there too, followed by its cards.
    sorted_deck = (bool(pairs) and pairs[0] + 3 < len(cards) and cards[pairs[0] + 2] == "/BRANCH" and
                   cards[pairs[0] + 3].startswith("C <"))
    if sorted_deck:
        k = pairs[0] + 2
        if tuple(cards[k + 1:k + 3]) not in BRANCH_COMMENTS:
            lint.fail(k + 2, "column comments of /BRANCH not exact")
    if not sorted_deck:
        return
    # Sorted by card: the frame alone writes the class headers after the rulers;
    # a later "/SOURCE" or "/SWITCH" resumes the class after a machine's
    # "/TACS" cards.
    source_seen = switch_seen = False
    for k in range(pairs[0] + 1, len(cards)):
        card = cards[k]
        if card == "/SWITCH" and not switch_seen:
            switch_seen = True
            if k + 1 >= len(cards) or cards[k + 1] != SWITCH_COMMENT:
                lint.fail(k + 2, "column comment of /SWITCH not exact")
        if card == "/SOURCE" and not source_seen:
            source_seen = True
            at = k + 1
            if at < len(cards) and cards[at] in SOURCE_REQUESTS:
                at += 1
            if at >= len(cards) or cards[at] != SOURCE_COMMENT:
                lint.fail(at + 1, "column comment of /SOURCE not exact")


# Cards that open a block and the cards that close it.
PAIRS = [("$PARAMETER", lambda card, word: card.startswith("$PARAMETER"), lambda card, word: card == "BLANK $PARAMETER",
          "BLANK $PARAMETER"),
         ("$LISTOFF", lambda card, word: word == "$LISTOFF", lambda card, word: word == "$LISTON", "$LISTON")]


def check_pairs(lint, cards):
    open_at = [0] * len(PAIRS)
    high = False
    for k, card in enumerate(cards):
        no = k + 1
        word = card.strip().upper()
        for i, (name, opens, closes, closer) in enumerate(PAIRS):
            if opens(card, word):
                if open_at[i]:
                    lint.fail(no, "%s inside an open %s block" % (name, name))
                open_at[i] = no
            elif closes(card, word):
                if not open_at[i]:
                    lint.fail(no, "%s without %s" % (closer, name))
                open_at[i] = 0
        if word.startswith("$VINTAGE"):
            # A trailing comma ends the value list: "$VINTAGE, 1,".
            value = word.replace(" ", "")[len("$VINTAGE,"):].rstrip(",")
            if value not in ("0", "1"):
                lint.fail(no, "$VINTAGE must be 0 or 1")
            high = value == "1"
        if (card.startswith("BLANK") or card == RULER1) and high and card != "BLANK $PARAMETER":
            lint.fail(no, "section ends in high precision")
    for i, (name, _, _, _) in enumerate(PAIRS):
        if open_at[i]:
            lint.fail(open_at[i], "%s not closed" % name)
    if high:
        lint.fail(len(cards), "deck ends in high precision")


def check_order(lint, cards):
    full = bool(cards) and cards[0] == "BEGIN NEW DATA CASE"
    index = {}
    for k, card in enumerate(cards):
        # A stand-alone universal machine brings its own "19 UM" block, closed
        # by a plain "BLANK": only the frame's block is ordered and paired.
        if card == "19 UM" and k + 2 < len(cards) and cards[k + 2] == "BLANK":
            continue
        index.setdefault(card, []).append(k)

    def first(card):
        return index[card][0] if card in index else None

    ruler = first(RULER1)
    param = next((k for k, c in enumerate(cards) if c.startswith("$PARAMETER")), None)
    if param is not None and ruler is not None and param > ruler:
        lint.fail(param + 1, "$PARAMETER after the column rulers")
    for card in ("/OUTPUT", "/INITIAL", "/STATISTICS", "/LOAD FLOW", "19 UM", "BLANK UM"):
        if len(index.get(card, [])) > 1:
            lint.fail(index[card][1] + 1, "%s twice" % card)
    if ("19 UM" in index) != ("BLANK UM" in index):
        lint.fail(first("19 UM") or first("BLANK UM") or 1, "19 UM and BLANK UM must come together")
    if "19 UM" in index and "BLANK general UM specification" not in index:
        lint.fail(first("19 UM") + 1, "BLANK general UM specification missing")
    order = ["/STATISTICS", "19 UM", "BLANK UM", "/INITIAL", "/OUTPUT", "/LOAD FLOW"]
    last = ruler if ruler is not None else -1
    for card in order:
        at = first(card)
        if at is None:
            continue
        if at < last:
            lint.fail(at + 1, "%s out of its order" % card)
        last = at
    if not full:
        for card in CHAIN + ["/OUTPUT", "BEGIN NEW DATA CASE"]:
            if card in index:
                lint.fail(first(card) + 1, "%s in a body-only deck" % card)
        return
    if len(cards) < 2 or cards[-2:] != ["BEGIN NEW DATA CASE", "BLANK"]:
        lint.fail(len(cards), "a full deck ends with BEGIN NEW DATA CASE and BLANK")
    if "/OUTPUT" not in index:
        lint.fail(1, "/OUTPUT missing")
    opened = {
        "BLANK TACS": "TACS HYBRID" in index or "TACS STAND ALONE" in index,
        "BLANK MODELS": "MODELS" in index,
        "BLANK card ending F-dependent series R-L-C branches":
            "HARMONIC FREQUENCY SCAN" in index or any(c.startswith("NEXT FREQUENCY FOR SERIES RLC") for c in cards),
        "BLANK INITIAL": "/INITIAL" in index,
        "BLANK STATISTICS": "/STATISTICS" in index,
    }
    last = first("/OUTPUT") or 0
    for card in CHAIN:
        at = index.get(card, [])
        if len(at) > 1:
            lint.fail(at[1] + 1, "%s twice" % card)
        present = bool(at)
        wanted = card in REQUIRED or opened[card]
        if present != wanted:
            lint.fail(at[0] + 1 if at else len(cards), "%s %s" % (card, "without its section" if present
                                                                 else "missing"))
        if present:
            if at[0] < last:
                lint.fail(at[0] + 1, "%s out of its order" % card)
            last = at[0]
    if len(index.get("BEGIN NEW DATA CASE", [])) != 2:
        lint.fail(1, "BEGIN NEW DATA CASE must open and close the case")


def lint_deck(name, data):
    lint = Lint(name)
    cards = split_lines(data, lint)
    for k, card in enumerate(cards):
        if len(card) > 80:
            lint.fail(k + 1, "%d columns" % len(card))
    check_headers(lint, cards)
    check_misc(lint, cards)
    check_pairs(lint, cards)
    check_order(lint, cards)
    return lint.found


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    found = []
    for name in argv[1:]:
        with open(name, "rb") as f:
            found += lint_deck(name, f.read())
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
