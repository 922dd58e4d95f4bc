#!/usr/bin/python3
"""Writes fitter input files (.aft) straight from the file's line table, with
no help from the program's writer, and the inputs each was made from.

    aft_ref.py all OUTDIR     for every case NAME: NAME.in (the settings, the
                              counter and the points) and NAME.aft (the file)

NAME.in: one line "SKIZIL Y0 YINF ORDMIN ORDMAX ERROR WITER GAIN COUNTER",
then one line "x amplitude phase" per point, every number in repr form.
"""
import decimal
import math
import os
import sys

EOL = "\r\n"


def e_form(v, w):
    """0.ddddd E+xx, right-aligned in w columns."""
    if v == 0:
        body = "0.00000E+00"
    else:
        mant, exp = ("%.4e" % abs(v)).split("e")
        digits = mant.replace(".", "")
        e = int(exp) + 1
        body = "0." + digits + "E" + ("-" if e < 0 else "+") + "%02d" % abs(e)
        if v < 0:
            body = "-" + body
    return body.rjust(w)


def whole(v):
    """The value rounded (halves away from zero), a point after it, in 4 columns."""
    r = decimal.Decimal(v).quantize(decimal.Decimal(1), rounding=decimal.ROUND_HALF_UP)
    t = "%d." % int(r)
    return t.rjust(4) if len(t) <= 4 else "****"


def text_from(col, text):
    return "C" + " " * (col - 2) + text


INTRO = [
    text_from(10, "This is a file to obtain the data for a KIZILCAY F-DEPENDENT element"),
    text_from(7, 'using KELSMOR.  "*.AFT" means an input file to KELSMOR.'),
    "C ",
    text_from(11, 'To execute KELSMOR, type as : "KELSMOR SAMPLE1S.AFT".  KELSMOR reads'),
    text_from(7, 'this file, and generates files "TEMP.PCH" and "TEMP.AGF".  The former is'),
    text_from(7, "the punch-out file used as KIZILCAY F-DEPENDENT branch cards, and the"),
    text_from(7, "latter is a file containing the fitting result.  The fitting result may"),
    text_from(7, "be confirmed running the plotting option AGFPLOT."),
    "C ",
    "KIZILCAY F-DEPENDENT { keyword for the KIZILCAY F-DEPENDENT use",
    "C  -- fitting parameters " + "-" * 55,
]

NOTES = [
    "C ",
    text_from(7, "A line starts with 'C' is considered as a comment line, and a curly"),
    text_from(7, "bracket '{' designates the point a comment starts."),
    "C ",
    text_from(7, "(*1) Lower case letters 's' and 'z' are also accepted.  If 'Z' is chosen,"),
    text_from(12, "then parameters specified at (*2) are different."),
    text_from(7, "(*2) Admittance values [mho] at freq = zero and infinity (Y(j0) and"),
    text_from(12, "Y (j inf) ) can be fixed during the fitting procedure.  If a negative"),
    text_from(12, "number is given, then the value is not fixed (determined in the"),
    text_from(12, "fitting procedure).  None, one, or both of the valus can be fixed."),
    text_from(7, "(*3) Fitting is performed by increasing the model order from the min"),
    text_from(12, "order to the max order specified here to find a best fit.  The best"),
    text_from(12, "fit is automatically found based on a logic of Standard Deviation:"),
    text_from(12, "SD and Akaike's Information Criterion: AIC."),
    text_from(7, "(*4) KELSMOR stops increasing the model order, when SD becomes smaller"),
    text_from(12, "than the permitted error specified here.  KELSMOR uses the"),
    text_from(12, "linearized least-squares (LS) method proposed in refs. [1] and [2]"),
    text_from(12, "of the help screen.  Although the linearized LS usually gives a good"),
    text_from(12, "accuracy, further improvement of the accuracy may be achieved using"),
    text_from(12, "the Newton Raphson iteration.  But the Newton-Raphson method"),
    text_from(12, "sometimes does not converge, and it is recommended to set the max"),
    text_from(12, "number of iteretion to zero to bypass the iteretion.  After finding"),
    text_from(12, "a good model, then it is worth trying to set it to a small number."),
    text_from(7, "(*5) Pre-defined gain is a factor which is multiplied to the following"),
    text_from(12, "amplitude data."),
    "C ",
    "C  -- frequency response " + "-" * 55,
]


def aft(settings, points):
    skizil, y0, yinf, ordmin, ordmax, error, witer, gain = settings
    n = len(points)
    y0 = points[0][1] if y0 == 9999 else y0
    yinf = points[-1][1] if yinf == 9999 else yinf
    params = [
        "  " + ("Z" if skizil == 0 else "S") + "      { 'S': Laplace s-rational model, 'Z': z-rational (ARMA) model"
        + " " * 5 + "(*1)",
        " " + e_form(y0, 12) + " " + e_form(yinf, 12) + " { admittance values at freq = 0 and infinity" + " " * 5 + "(*2)",
        whole(ordmin) + whole(ordmax) + " { min and max orders" + " " * 46 + "(*3)",
        whole(error) + whole(witer) + " { permitted error in %, and max number of iteration" + " " * 15 + "(*4)",
        ("%4d" % n) + " " + e_form(gain, 12) + " { number of frequencies, and pre-defined gain" + " " * 13 + "(*5)",
    ]
    # The marks end in column 79 or 80.
    assert [len(p) for p in params] == [79, 80, 79, 79, 80], [len(p) for p in params]
    lines = INTRO + params + NOTES
    for i, (x, a, p) in enumerate(points):
        t = e_form(x, 14) + e_form(a, 14) + e_form(p, 14)
        if i == 0:
            t += " { frequency [Hz], amplitude [mho], phase angle [deg]"
        lines.append(t)
    lines.append("C " + "-" * 80)
    assert len(lines) == n + 44
    return "".join(l + EOL for l in lines)


def admittance(n, f0=1.0, f1=1.0e6):
    """|Y| and angle of a series R-L branch over a log sweep."""
    pts = []
    for k in range(n):
        f = f0 * (f1 / f0) ** (k / max(n - 1, 1))
        z = complex(2.0, 2 * math.pi * f * 1e-3)
        y = 1 / z
        pts.append((f, abs(y), math.degrees(math.atan2(y.imag, y.real))))
    return pts


BUILT_IN = [1.0, -1.0, -1.0, 1.0, 15.0, 5.0, 0.0, 1.0]


def with_(**kw):
    s = list(BUILT_IN)
    names = ["skizil", "y0", "yinf", "ordmin", "ordmax", "error", "witer", "gain"]
    for k, v in kw.items():
        s[names.index(k)] = v
    return s


CASES = {
    "builtin": (with_(), admittance(5), 1),
    "z_model": (with_(skizil=0.0), admittance(5), 1),
    "s_minus1": (with_(skizil=-1.0), admittance(5), 1),
    "s_half": (with_(skizil=0.5), admittance(5), 1),
    "fixed_ends": (with_(y0=9999.0, yinf=9999.0), admittance(7), 1),
    "orders": (with_(ordmin=2.6, ordmax=15.0, error=5.0, witer=0.0), admittance(3), 1),
    "wide_points": (with_(gain=1.0), admittance(201), 1),
    "one_point": (with_(), admittance(1), 1),
    "second_file": (with_(), admittance(4), 2),
    "negative_values": (with_(y0=-1.0, yinf=0.25, gain=-2.5, ordmax=123.0), [(0.0, -1.5e-7, -179.99), (60.0, 0.0, 90.0)], 3),
}


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "all":
        sys.exit(__doc__)
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)
    for name, (settings, points, counter) in CASES.items():
        with open(os.path.join(out, name + ".in"), "w") as f:
            f.write(" ".join(repr(v) for v in settings) + " %d\n" % counter)
            for p in points:
                f.write(" ".join(repr(v) for v in p) + "\n")
        with open(os.path.join(out, name + ".aft"), "w", newline="") as f:
            f.write(aft(settings, points))


if __name__ == "__main__":
    main()
