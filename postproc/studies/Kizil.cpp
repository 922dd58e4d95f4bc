/*
 * Builds the fitter's input file as one string and writes it only when it is complete. KIZIL first
 * checks that two curves and at least one point are there and that the values are finite, so a
 * refused request writes nothing. It then appends the introduction, the settings lines, the notes
 * and one row per point, with put and line ending each line in CR LF. The session's settings and
 * plot arrays are only read, and the outcome goes back as the file name or a blank string.
 */
#include "postproc/studies/Kizil.h"

#include "common/AtomicFile.h"
#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/session.h"
#include "postproc/plot/DevicePass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pp {
namespace {

constexpr const char* kEol = "\r\n";

// "C", blanks up to column `column`, then the text.
std::string textFrom(int column, const char* text) { return "C" + std::string(column - 2, ' ') + text; }

// The whole-number field of the orders and the error limits.
std::string whole(double v) { return fmtF(v, 4, 0); }

// The point count: four columns as the fitter expects, wider rather than
// asterisks when the scan holds more points.
std::string count(int n)
{
    // A number too wide for four columns comes back as asterisks: 12345 gives "****" and is then
    // written as "12345", which makes the line one column longer.
    std::string t = fmtI(n, 4);
    if (t.find('*') != std::string::npos)
        t = std::to_string(n);
    return t;
}

struct Fixed {
    // Any other value must be at least 2, since textFrom puts "C" in column 1 and column - 2
    // blanks after it: 7 gives "C", five blanks and the text from column 7 on.
    int column; // 0: the text stands as given
    const char* text;
};

// The last entry has no "C" in front: it is the keyword line, and it stands ahead of the settings
// lines.
const Fixed kIntro[] = {
    {10, "This is a file to obtain the data for a KIZILCAY F-DEPENDENT element"},
    {7, "using KELSMOR.  \"*.AFT\" means an input file to KELSMOR."},
    {0, "C "},
    {11, "To execute KELSMOR, type as : \"KELSMOR SAMPLE1S.AFT\".  KELSMOR reads"},
    {7, "this file, and generates files \"TEMP.PCH\" and \"TEMP.AGF\".  The former is"},
    {7, "the punch-out file used as KIZILCAY F-DEPENDENT branch cards, and the"},
    {7, "latter is a file containing the fitting result.  The fitting result may"},
    {7, "be confirmed running the plotting option AGFPLOT."},
    {0, "C "},
    {0, "KIZILCAY F-DEPENDENT { keyword for the KIZILCAY F-DEPENDENT use"},
};

// The marks (*1) to (*5) answer those at the ends of the settings lines written by KIZIL, so a
// mark changed in one place has to be changed in the other.
const Fixed kNotes[] = {
    {0, "C "},
    {7, "A line starts with 'C' is considered as a comment line, and a curly"},
    {7, "bracket '{' designates the point a comment starts."},
    {0, "C "},
    {7, "(*1) Lower case letters 's' and 'z' are also accepted.  If 'Z' is chosen,"},
    {12, "then parameters specified at (*2) are different."},
    {7, "(*2) Admittance values [mho] at freq = zero and infinity (Y(j0) and"},
    {12, "Y (j inf) ) can be fixed during the fitting procedure.  If a negative"},
    {12, "number is given, then the value is not fixed (determined in the"},
    {12, "fitting procedure).  None, one, or both of the valus can be fixed."},
    {7, "(*3) Fitting is performed by increasing the model order from the min"},
    {12, "order to the max order specified here to find a best fit.  The best"},
    {12, "fit is automatically found based on a logic of Standard Deviation:"},
    {12, "SD and Akaike's Information Criterion: AIC."},
    {7, "(*4) KELSMOR stops increasing the model order, when SD becomes smaller"},
    {12, "than the permitted error specified here.  KELSMOR uses the"},
    {12, "linearized least-squares (LS) method proposed in refs. [1] and [2]"},
    {12, "of the help screen.  Although the linearized LS usually gives a good"},
    {12, "accuracy, further improvement of the accuracy may be achieved using"},
    {12, "the Newton Raphson iteration.  But the Newton-Raphson method"},
    {12, "sometimes does not converge, and it is recommended to set the max"},
    {12, "number of iteretion to zero to bypass the iteretion.  After finding"},
    {12, "a good model, then it is worth trying to set it to a small number."},
    {7, "(*5) Pre-defined gain is a factor which is multiplied to the following"},
    {12, "amplitude data."},
    {0, "C "},
};

void put(std::string& out, const Fixed& f)
{
    out += f.column == 0 ? std::string(f.text) : textFrom(f.column, f.text);
    out += kEol;
}

void line(std::string& out, const std::string& t)
{
    out += t;
    out += kEol;
}

} // namespace

std::string kizilFileName(int counter)
{
    char digits[16];
    // Three digits is the least, not the limit: 7 gives "kizil007.aft" and 1234 gives
    // "kizil1234.aft".
    std::snprintf(digits, sizeof digits, "%03d", counter);
    return std::string("kizil") + digits + ".aft";
}

// Each failure shows a message and returns a blank string. NKIZ is not advanced here, so a second
// call with the same counter builds the same file name.
std::string KIZIL(Session& s, Console& con)
{
    const PlotArrays& p = s.shared.plot;
    const Settings& set = s.set;
    const int nolog = s.shared.hdr.NOLOG;
    // Takes the smaller of the header's count and the rows held, so that p.y stays within its
    // rows; the length of XPLOT is tested separately below.
    const int npoint = std::min(s.shared.hdr.NPOINT, p.rows);
    if (s.next.NCURVE < 2 || p.cols < 2 || npoint < 1 || static_cast<int>(p.XPLOT.size()) < npoint) {
        con.message(" KIZILCAY needs two curves, the amplitude first and the phase angle second: no file is written.\n",
                    nolog);
        return {};
    }
    // The fitter reads numbers: a point that is none is named and nothing is
    // written.
    for (int i = 1; i <= npoint; ++i) {
        const double x = p.XPLOT[static_cast<std::size_t>(i - 1)];
        const double v[3] = {x, p.y(i, 1), p.y(i, 2)};
        // q = 0 is the frequency, 1 and 2 are the curves, hence LEGEND[q - 1]. The first bad value
        // found ends the command, so the message names a single point.
        for (int q = 0; q < 3; ++q) {
            if (std::isfinite(v[q]))
                continue;
            const std::string what = q == 0 ? std::string("the frequency")
                                            : "curve " + std::to_string(q) + " (" + rtrim(s.next.LEGEND[q - 1]) + ")";
            con.message(" KIZILCAY: " + what + " is " + (std::isnan(v[q]) ? "not a number" : "infinite") +
                            " at point " + std::to_string(i) +
                            (std::isfinite(x) ? " (" + rtrim(ltrim(fmtE(x, 12, 5, 1))) + " Hz)" : std::string()) +
                            ": the fitter's data would not be numbers, no file is written.\n",
                        nolog);
            return {};
        }
    }
    const std::string name = kizilFileName(s.next.NKIZ);
    std::string out;
    for (const Fixed& f : kIntro)
        put(out, f);
    line(out, "C  -- fitting parameters " + std::string(55, '-'));
    const char letter = set.SKIZIL == 0.0 ? 'Z' : 'S';
    line(out, std::string("  ") + letter + "      {" + " 'S': Laplace s-rational model, 'Z': z-rational (ARMA) model" +
                  "     (*1)");
    // 9999 takes the admittance from the data; the settings keep their value.
    const double y0 = set.Y0 == 9999.0 ? p.y(1, 1) : set.Y0;
    // With 9999 the amplitude at the first point stands for zero frequency and that at the last
    // point for infinity: of 50 points, 1 and 50. Nothing here sorts the points, so this rests on
    // a scan that runs upwards. Other values, negative ones included, pass through as set.
    const double yinf = set.YINF == 9999.0 ? p.y(npoint, 1) : set.YINF;
    line(out, " " + fmtE(y0, 12, 5) + " " + fmtE(yinf, 12, 5) + " {" + " admittance values at freq = 0 and infinity" +
                  "     (*2)");
    // The two orders stand side by side with no blank between them, so their columns depend on
    // whole() keeping its width of four.
    line(out, whole(set.ORDMIN) + whole(set.ORDMAX) + " {" + " min and max orders" + std::string(46, ' ') + "(*3)");
    line(out, whole(set.ERROR) + whole(set.WITER) + " {" + " permitted error in %, and max number of iteration" +
                  std::string(15, ' ') + "(*4)");
    // This count and the loop that writes the rows both use npoint; they have to agree, as the
    // count announces how many rows follow.
    line(out, count(npoint) + " " + fmtE(set.GAIN, 12, 5) + " {" + " number of frequencies, and pre-defined gain" +
                  std::string(13, ' ') + "(*5)");
    for (const Fixed& f : kNotes)
        put(out, f);
    line(out, "C  -- frequency response " + std::string(55, '-'));
    for (int i = 1; i <= npoint; ++i) {
        std::string t = fmtE(p.XPLOT[static_cast<std::size_t>(i - 1)], 14, 5) + fmtE(p.y(i, 1), 14, 5) +
                        fmtE(p.y(i, 2), 14, 5);
        // The heading rides on the first data row behind a "{", which the notes give as the start
        // of a comment, so the row keeps its three fields of 14 columns.
        if (i == 1)
            t += " { frequency [Hz], amplitude [mho], phase angle [deg]";
        line(out, t);
    }
    line(out, "C " + std::string(80, '-'));
    try {
        // The commit comes after the whole text is written. An exception from finding the path,
        // writing or committing ends in the message below and a blank return.
        common::AtomicFileWriter w(outputPath(con, name));
        w.write(out);
        w.commit();
    } catch (const std::exception& e) {
        con.message(" Cannot write " + name + ": " + e.what() + "\n", nolog);
        return {};
    }
    con.message("Your Kizilcay-F dependent data is in " + name + "\n", nolog);
    return name;
}

} // namespace pp
