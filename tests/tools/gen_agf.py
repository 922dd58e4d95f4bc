#!/usr/bin/python3
"""Writes fitter result files (.agf) from the record layout the result reader
relies on: voltage-deformation and characteristic-admittance blocks with
their step responses, KIZILCAY blocks, and damaged files.

    gen_agf.py all OUTDIR       every case of CASES and FAULTS as OUTDIR/NAME.agf
    gen_agf.py list             the case names

The fitter stand-in (tests/standins/fitter-standin) writes its KIZILCAY
block through kizilcay_block().
"""
import math
import os
import sys


def e(v, w=15, d=6):
    return ("%.*E" % (d, v)).rjust(w)


def order_rows(rows):
    """rows: (order, sd, aic), "UNSTABLE" (with the order before it) or "" (a blank line)."""
    out = []
    for r in rows:
        if r == "":
            out.append("")
        elif isinstance(r, tuple) and r[1] == "UNSTABLE":
            out.append("%2d  UNSTABLE" % r[0])
        else:
            out.append("%2d%15.6E%15.6E" % r)
    return out


def data_records(points, split_at=None):
    """Five numbers a record; the record `split_at` runs over two lines."""
    out = []
    for k, p in enumerate(points):
        nums = [e(v, 14, 6) for v in p]
        if k == split_at:
            out.append("".join(nums[:2]))
            out.append("".join(nums[2:]))
        else:
            out.append("".join(nums))
    return out


def response(n, zero_at=None, f0=10.0, f1=1.0e5):
    pts = []
    for k in range(n):
        f = f0 * (f1 / f0) ** (k / max(n - 1, 1))
        mag = 1.0 / math.sqrt(1.0 + (f / 1000.0) ** 2)
        ph = -math.degrees(math.atan(f / 1000.0))
        fit_mag = mag * (1.0 + 0.01 * math.sin(k))
        if k == zero_at:
            mag = 0.0
        pts.append((f, mag, fit_mag, ph, ph + 0.5))
    return pts


def step_points(n, tend):
    return [(tend * k / max(n - 1, 1), 1.0 - math.exp(-5.0 * k / max(n - 1, 1))) for k in range(n)]


def step_block(points, count=None):
    lines = ["STEP RESPONSE  of the block above", "%6d" % (len(points) if count is None else count)]
    lines += ["%16.8E%16.8E" % p for p in points]
    return lines


def voltage_block(name, dt, tau, rows, points, marker=True, optimum=3, count=None, split_at=None):
    lines = ["   *** VOLTAGE DEFORMATION MATRIX [H]"] if marker else []
    lines += ["   mode of the line", "   " + name.ljust(13) + "  block",
              "%12.5E%14.5E   time step, travel time" % (dt, tau),
              "C  order determination", "C  order       SD             AIC"]
    lines += order_rows(rows)
    lines += ["C  OPTIMUM ORDER %d" % optimum, "%6d" % (len(points) if count is None else count)]
    lines += data_records(points, split_at)
    return lines


def admittance_block(name, dt, rows, points, step_note="NO STEP RESPONSE FOR THIS MODE", head="   MODE"):
    lines = [head, "   " + name.ljust(13) + "  block", "%12.5E   time step" % dt, "C  order determination"]
    lines += order_rows(rows)
    lines += ["C  SD of the orders above", "   OPTIMUM ORDER 2", "%6d" % len(points)]
    lines += data_records(points)
    if step_note:
        lines.append(step_note)
    return lines


def kizilcay_block(rows, optimum, points, first_order=1, source="kizil001.aft", count=None, optimum_line=True):
    """rows: (sd, aic) or None for an unstable order, numbered from first_order."""
    lines = ["KIZILCAY F-DEPENDENT  fitting result of " + source,
             "C  fitted with the settings of the input file",
             "C  order determination"]
    for k, r in enumerate(rows):
        order = first_order + k
        lines.append("%2d  UNSTABLE" % order if r is None else "%2d%15.6E%15.6E" % ((order,) + tuple(r)))
    if optimum_line:
        lines.append("OPTIMUM" + " " * 6 + "%4d" % optimum)
    lines.append("%6d" % (len(points) if count is None else count))
    lines += data_records(points)
    return lines


ROWS = [(1, 0.5, 40.0), (2, 0.25, 31.5), (3, 0.125, 30.25)]
CA_MARK = "   *** CHARACTERISTIC ADMITTANCE"

CASES = {
    # One voltage-deformation block and its step response: three plots.
    "vd_step": voltage_block("PHASE A", 1e-5, 3.336e-4, ROWS, response(6)) + step_block(step_points(5, 0.02)),
    # Two voltage-deformation blocks; a record runs over two lines.
    "vd_two": voltage_block("PH-A", 1e-5, 3e-4, ROWS, response(4), split_at=1)
    + voltage_block("PH-B", 2e-5, 6e-4, ROWS[:2], response(3)),
    # Characteristic admittance: a block, no step response, a second block, its step response.
    "ca_blocks": [CA_MARK] + admittance_block("Y MODE 1", 5e-6, ROWS, response(5))
    + admittance_block("Y MODE 2", 5e-6, ROWS[:2], response(3), step_note=None)
    + step_block(step_points(4, 1e-3)) + admittance_block("Y MODE 3", 5e-6, ROWS[:2], response(3), step_note=None),
    # A line-model file of both kinds: voltage deformation, then admittance to the end.
    "vd_then_ca": voltage_block("VD", 1e-5, 3e-4, ROWS, response(3)) + [CA_MARK]
    + admittance_block("CA", 1e-5, ROWS, response(3), step_note=None),
    "kizilcay": kizilcay_block([(0.9, 12.0), (0.4, 8.0), None, (0.05, 2.5), (0.01, 1.0)], 5, response(8)),
    "kizilcay_first3": ["C a comment line first"] + kizilcay_block([(0.3, 9.0), (0.2, 7.0)], 4, response(4),
                                                                     first_order=3),
    "kizilcay_optimum0": kizilcay_block([(0.5, 3.0), (0.25, 2.0)], 0, response(3)),
    "kizilcay_no_optimum": kizilcay_block([(0.5, 3.0)], 0, response(3), optimum_line=False),
    # One order row: a second row of zeros.
    "one_row": kizilcay_block([(0.5, 3.0)], 1, response(3)),
    # An unstable row and a blank line inside the table.
    "unstable_blank": voltage_block("UB", 1e-5, 3e-4, [(1, 0.5, 4.0), (2, "UNSTABLE"), "", (4, 0.1, 1.0)],
                                    response(3)),
    # 45 orders: every row kept.
    # The fitter's numbers for an order it could not fit.
    "nan_row": kizilcay_block([(0.9, 12.0), (float("nan"), 8.0), (0.05, 2.5)], 3, response(3)),
    "many_rows": kizilcay_block([(1.0 / (k + 1), 50.0 - k) for k in range(45)], 44, response(3)),
    # A step response before any block: a blank name, the scan goes on.
    "step_first": step_block(step_points(3, 2.0)) + kizilcay_block([(0.5, 3.0), (0.2, 1.0)], 2, response(3)),
    "step_one_point": voltage_block("ONE", 1e-5, 3e-4, ROWS, response(3)) + step_block(step_points(1, 1.0)),
    "zero_magnitude": kizilcay_block([(0.5, 3.0), (0.2, 1.0)], 2, response(5, zero_at=2)),
    "step_5ms": voltage_block("FIVE MS", 1e-5, 3e-4, ROWS, response(3)) + step_block(step_points(6, 0.005)),
    "quote_name": voltage_block("it's \"A\"", 1e-5, 3e-4, ROWS, response(3)) + step_block(step_points(3, 0.5)),
    "vd_bad_timestep": ["   *** VOLTAGE DEFORMATION MATRIX [H]", "   mode", "   NAME", "  not a time step line"]
    + kizilcay_block([(0.5, 3.0), (0.2, 1.0)], 2, response(3)),
}

FAULTS = {
    # The file ends inside the data records of the second plot.
    "truncated": kizilcay_block([(0.5, 3.0), (0.2, 1.0)], 2, response(6))[:-3],
    # A count no file of this size can hold.
    "lying": voltage_block("LIE", 1e-5, 3e-4, ROWS, response(3), count=1000000000),
    "lying_step": voltage_block("LIE", 1e-5, 3e-4, ROWS, response(3)) + step_block(step_points(3, 1.0), count=10 ** 9),
    "bad_record": kizilcay_block([(0.5, 3.0), (0.2, 1.0)], 2, response(3))[:-2] + ["  1.0  abc  2.0 3.0 4.0", "x"],
    "no_points_number": kizilcay_block([(0.5, 3.0), (0.2, 1.0)], 2, response(3))[:-4] + ["   1.2.3"],
    "end_at_first_row": ["KIZILCAY F-DEPENDENT", "C  order determination"],
    "first_row_not_order": ["KIZILCAY F-DEPENDENT", "C  order determination", "xx   0.5   3.0", "OPTIMUM       2"],
    "step_count_unreadable": voltage_block("S", 1e-5, 3e-4, ROWS, response(3)) + ["STEP RESPONSE", "  many"],
}


def text(lines):
    return "".join(l + "\r\n" for l in lines)


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "list":
        print(" ".join(list(CASES) + list(FAULTS)))
        return
    if len(sys.argv) != 3 or sys.argv[1] != "all":
        sys.exit(__doc__)
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for name, lines in list(CASES.items()) + list(FAULTS.items()):
        with open(os.path.join(out, name + ".agf"), "w", newline="") as f:
            f.write(text(lines))


if __name__ == "__main__":
    main()
