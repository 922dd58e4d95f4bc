/*
 * Compares the plotted curves with a limit envelope built from typed values, and can write both as
 * a table. recoveryVoltageCheck fills one Check step by step, and the order matters: choose the
 * samples, read the first reply, shift and scale the time axis, read the second reply, log it in
 * seconds, scale the typed times, and then find the value range. drawCheck draws from that Check,
 * and the table lines are added to its results during the drawing. The `aligned` flag selects
 * between curves shifted to a common start and curves left at their own times. Sample numbers
 * count from 1, so vectors are indexed with i - 1.
 */
#include "postproc/studies/Trv.h"

#include "common/AtomicFile.h"
#include "postproc/commands/StudyRoutines.h"
#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/session.h"
#include "postproc/plot/AxisHelpers.h"
#include "postproc/plot/CurveTables.h"
#include "postproc/plot/FixedText.h"
#include "postproc/plotkit/PlotKit.h"
#include "postproc/commands/utilities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>

namespace pp {

namespace {

// Single-precision constants as the check's arithmetic sees them.
const double kMilli = static_cast<double>(0.001f);
const double kNano = static_cast<double>(1.0e-9f);
const double kHuge = static_cast<double>(1.0e38f);

const FrameLayout kTrvFrame{.prefix = "trvplo", .shortPrefix = "trvpl", .c1 = 0, .page = PageSetup::SetpagAroundFile,
                            .landscape = false, .unrotated = false, .titles = TitleRule::A};

std::string trimBoth(std::string_view s)
{
    const auto a = s.find_first_not_of(' ');
    if (a == std::string_view::npos)
        return {};
    return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

// A field as the free-form number reader takes it: blank is 0, else one
// number that must fill the field, held in single precision.
double fieldValue(const std::string& field)
{
    std::string t;
    // Blanks inside the field are dropped and a D exponent is read as E, so "1.5 D3" is 1500.
    for (char c : field)
        if (c != ' ')
            t += (c == 'd' || c == 'D') ? 'E' : c;
    if (t.empty())
        return 0.0;
    // This filter keeps out words and hexadecimal forms that strtod would accept, such as "inf" or
    // "0x10".
    const bool plain = std::all_of(t.begin(), t.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
    });
    char* end = nullptr;
    const double v = plain ? std::strtod(t.c_str(), &end) : 0.0;
    // Text left over after the number, as in "1.2.3", is refused, and so is a value too large for
    // single precision, such as 1E39. The exception carries the field as received, for the message
    // in reply.
    if (!plain || end != t.c_str() + t.size() || !std::isfinite(static_cast<float>(v)))
        throw std::invalid_argument(field);
    return static_cast<double>(static_cast<float>(v));
}

// Start samples never lie before the record; a curve that never leaves 0
// starts at the window's first sample.
int firstNonZero(const PlotArrays& plot, int p, int q, int v)
{
    // Returns the sample before the first non-zero one, so that the curve is drawn rising from
    // zero. This can be p - 1 when the window opens on a non-zero value.
    for (int i = p; i <= q; ++i) {
        const double y = plot.y(i, v);
        if (y != 0.0 || std::isnan(y))
            return std::max(1, i - 1);
    }
    return p;
}

// The value of a straight segment from (a, v0) to (b, v1) at t; a segment of
// no length is a step to its end value.
double along(double t, double a, double b, double v0, double v1)
{
    return b == a ? v1 : v0 + (v1 - v0) * (t - a) / (b - a);
}

// The typed values, with 0 standing for one not given. Voltages stay as typed; times are in
// seconds until recoveryVoltageCheck multiplies them by Check::f, after which they match X.
struct Params {
    double U1 = 0, T1 = 0, UC = 0, T2 = 0;
    double UP = 0, TD = 0, TP = 0, UI = 0, TI = 0;
};

// Everything one check decided before its devices draw.
struct Check {
    bool aligned = true;
    bool table = false;
    int p = 1, q = 1, n = 1;
    // Holds samples 1 to q, not just p to q, so sample i is at X[i - 1].
    std::vector<double> X;  // the window's abscissae, shifted and scaled
    std::vector<int> start; // TRV: start sample per curve (1-based curve at index v-1)
    int r = 1;              // TRV: reference curve
    int s0 = 1;             // TRV0: common start sample
    // The start of the envelope when the curves are not aligned, already in scaled time.
    double ts = 0;
    double xmin = 0, xmax = 0, xstep = 1, ymin = 0, ymax = 0, ystep = 1;
    // The factor from seconds to axis units, 1 when no scaling is needed.
    double f = 1;
    // Tells on which side the single initial ramp of an aligned plot is drawn.
    bool upperRamp = true;
    Params k;
    std::vector<std::string> names;
    // The text of the table file, gathered from the first reply through to the drawing.
    std::string results;
};

// Rises from 0 to U1 at T1, goes on to UC at T2 and stays there. With U1 = 100, T1 = 2, UC = 150
// and T2 = 4, time 3 gives 125. Times must already be in the units of X.
double envelope(const Check& c, double t)
{
    const Params& k = c.k;
    if (c.aligned) {
        // A T1 of 0 is guarded here because t = 0 enters this branch. The unaligned form below
        // needs no guard: with T1 = 0 no t is both after ts and up to ts + T1.
        if (t <= k.T1)
            return k.T1 == 0 ? 0.0 : k.U1 * t / k.T1;
        if (t <= k.T2)
            return along(t, k.T1, k.T2, k.U1, k.UC);
        return k.UC;
    }
    const double ts = c.ts;
    if (t <= ts)
        return 0.0;
    if (t <= ts + k.T1)
        return k.U1 * (t - ts) / k.T1;
    if (t <= ts + k.T2)
        return along(t, ts + k.T1, ts + k.T2, k.U1, k.UC);
    return k.UC;
}

double delayLine(const Check& c, double t)
{
    const double o = c.aligned ? 0.0 : c.ts;
    // Zero until TD, then a straight line through UP at TP that is not held afterwards. The caller
    // stops drawing at TP, which also keeps TP = TD away from the division.
    return t <= o + c.k.TD ? 0.0 : c.k.UP * (t - o - c.k.TD) / (c.k.TP - c.k.TD);
}

double initialRamp(const Check& c, double t)
{
    // The aligned ramp is not held after TI because its caller cuts the line there; the unaligned
    // one stays at UI to the end of the window.
    if (c.aligned)
        return c.k.TI == 0 ? 0.0 : c.k.UI * t / c.k.TI;
    if (t <= c.ts)
        return 0.0;
    return t <= c.ts + c.k.TI ? c.k.UI * (t - c.ts) / c.k.TI : c.k.UI;
}

// The times of the envelope samples: TRV from the reference curve's start,
// TRV0 over the window.
int firstSample(const Check& c) { return c.aligned ? c.start[static_cast<std::size_t>(c.r - 1)] : c.p; }

std::string tableHeader(const Check& c)
{
    std::vector<std::string> fields(c.names.begin(), c.names.end());
    fields.emplace_back("LOWER ENVELOPE ");
    fields.emplace_back("UPPER ENVELOPE ");
    std::string out = "TIME        ";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Wraps after 20 names, as tableLine does with its values, so both break at the same
        // columns.
        if (i > 0 && i % 20 == 0)
            out += "\n";
        out += fixedText(fields[i], 15);
    }
    return out + "\n";
}

// One table line: the time and at most 20 values a line; a continuation line
// starts its first value in the time's field. Missing values stay blank.
std::string tableLine(double t, const std::vector<std::optional<double>>& values)
{
    std::string out = fmtF(t, 10, 8);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The 21st value, at index 20, opens a continuation line and takes the time's width and
        // decimals.
        const bool lead = i > 0 && i % 20 == 0;
        if (lead)
            out += "\n";
        const int w = lead ? 10 : 15;
        const int d = lead ? 8 : 4;
        out += values[i] ? fmtF(*values[i], w, d) : std::string(static_cast<std::size_t>(w), ' ');
    }
    return out + "\n";
}

void writeTable(Check& c, const PlotArrays& plot, const std::vector<double>& t, const std::vector<double>& upper)
{
    for (std::size_t k = 0; k < t.size(); ++k) {
        std::vector<std::optional<double>> v;
        for (int curve = 1; curve <= c.n; ++curve) {
            // Row k holds the k-th sample after each curve's own start when aligned, so the curves
            // sit side by side from their starts. One that started late runs out of samples first
            // and leaves blanks.
            const int i = (c.aligned ? c.start[static_cast<std::size_t>(curve - 1)] : c.p) + static_cast<int>(k);
            if (i <= c.q)
                v.emplace_back(plot.y(i, curve));
            else
                v.emplace_back(std::nullopt);
        }
        // Subtracting from 0 gives a plain zero where a minus sign would give negative zero.
        v.emplace_back(0.0 - upper[k]);
        v.emplace_back(upper[k]);
        c.results += tableLine(t[k], v);
    }
}

// A polyline through the envelope samples up to `limit` (all of them when
// `limit` is not given), drawn at once.
template <class Fn>
void drawLine(plotkit::PlotKit& kit, const Check& c, double limit, double sign, Fn fn, std::vector<double>* times = nullptr,
              std::vector<double>* values = nullptr)
{
    std::vector<double> t, y;
    for (int i = firstSample(c); i <= c.q; ++i) {
        const double tau = c.X[static_cast<std::size_t>(i - 1)];
        // Ending at the first time beyond the limit relies on X rising with the sample number.
        if (tau > limit)
            break;
        t.push_back(tau);
        y.push_back(sign * fn(tau) + 0.0); // no negative zero in the table
    }
    kit.curve(t.data(), y.data(), static_cast<int>(t.size()));
    if (times)
        *times = std::move(t);
    // Multiplying by the sign again undoes the mirroring, so the caller receives upper envelope
    // values even from the lower line.
    if (values)
        for (double v : y)
            values->push_back(sign * v + 0.0);
}

void drawEnvelopes(plotkit::PlotKit& kit, Check& c, const PlotArrays& plot)
{
    const auto env = [&c](double t) { return envelope(c, t); };
    const auto delay = [&c](double t) { return delayLine(c, t); };
    const auto ramp = [&c](double t) { return initialRamp(c, t); };
    const double all = std::numeric_limits<double>::infinity();
    if (c.table)
        c.results += tableHeader(c);
    std::vector<double> t, upper;
    // An aligned plot shows time up to xmax while the record may run longer. The same limit
    // decides where the table ends.
    const double limit = c.aligned ? c.xmax : all;
    drawLine(kit, c, limit, 1.0, env);
    // The lower line also delivers the sample times and the upper values for the table; the line
    // above it only draws.
    drawLine(kit, c, limit, -1.0, env, &t, &upper);
    if (c.table)
        writeTable(c, plot, t, upper);
    const double o = c.aligned ? 0.0 : c.ts;
    // A TP of 0 means that no delay line was asked for.
    if (c.k.TP != 0) {
        drawLine(kit, c, o + c.k.TP, 1.0, delay);
        drawLine(kit, c, o + c.k.TP, -1.0, delay);
    }
    if (c.k.UI != 0) {
        if (c.aligned) {
            // Aligned plots show the ramp on one side, the one where the curves reach further; the
            // other mode draws both sides.
            drawLine(kit, c, c.k.TI, c.upperRamp ? 1.0 : -1.0, ramp);
        } else {
            drawLine(kit, c, all, 1.0, ramp);
            drawLine(kit, c, all, -1.0, ramp);
        }
    }
}

void drawCheck(FramePass& pass, Check& c, const Session& s)
{
    plotkit::PlotKit& kit = pass.kit;
    const PlotSwitches& set = pass.set;
    const PlotArrays& plot = s.shared.plot;
    const int N = itrunc(2100 * set.PROP);
    const int Ya = itrunc(1890 - (1 - set.PROP) * 0.5 * 2100);
    const int Yl = itrunc(static_cast<float>(0.7f * static_cast<float>(N)));
    kit.hname(pass.height(55));
    kit.name(rtrim(s.next.XLABEL), "X");
    kit.name(rtrim(s.next.YLABEL.substr(0, std::min<std::size_t>(20, s.next.YLABEL.size()))), "Y");
    kit.height(pass.height(35));
    kit.axspos(550, Ya);
    kit.axslen(1750, Yl);
    int digits = 0;
    DIGIX(c.xmin, c.xstep, digits);
    kit.labdig(digits, "X");
    const double tenth = static_cast<double>(0.1f);
    kit.labdig(c.ymax > tenth && c.ymax <= 1 && c.ymin >= -1 && c.ymin < -tenth ? 1 : -2, "Y");
    kit.graf(c.xmin, c.xmax, c.xmin, c.xstep, c.ymin, c.ymax, c.ymin, c.ystep);
    if (set.NOSYMBOL == 0) {
        kit.hsymbl(itrunc(25 * set.SSIZE));
        kit.marker(0);
        // Passes a hundredth of the window's sample count: 1000 samples give 10, and fewer than
        // 100 give 0.
        if (c.n > 1)
            kit.incmrk((c.q - c.p + 1) / 100);
    }
    if (set.NOCOLOR != 1)
        kit.setclr(2);
    std::vector<double> y;
    for (int v = 1; v <= c.n; ++v) {
        if (set.NODASH != 1)
            kit.lintyp(curveLineType(v));
        if (set.NOCOLOR != 1)
            kit.setclr(s.drawing.COLTAB[static_cast<std::size_t>(pass.device - 1)][static_cast<std::size_t>(v - 1)]);
        // Ordinates begin at the curve's own start and abscissae at the reference curve's start,
        // which places the curves' beginnings on one point in time.
        const int from = c.aligned ? c.start[static_cast<std::size_t>(v - 1)] : c.p;
        const int at = firstSample(c);
        // The smaller of the two remainders keeps both arrays within the window: with starts 10
        // and 5 and q = 100 there are 91 points, not 96.
        const int count = std::min(c.q - from + 1, c.q - at + 1);
        y.clear();
        for (int i = 0; i < count; ++i)
            y.push_back(plot.y(from + i, v));
        kit.curve(c.X.data() + (at - 1), y.data(), count);
    }
    if (set.NOCOLOR != 1)
        kit.setclr(3);
    kit.solid();
    // Switches the symbols off again before the envelope lines are drawn.
    kit.incmrk(0);
    drawEnvelopes(kit, c, plot);
    kit.setclr(pass.foreground());
    if (set.NOGRID == 0) {
        kit.dot();
        kit.grid(1, 1);
    }
    kit.height(pass.height(35));
    std::string legend;
    kit.legini(legend, c.n, 15);
    for (int v = 1; v <= c.n; ++v)
        kit.leglin(legend, rtrim(c.names[static_cast<std::size_t>(v - 1)]), v);
    kit.legtit("");
    kit.frame(0);
    kit.legpos(2290, Ya - Yl - 20);
    kit.legend(legend, 3);
    kit.setclr(pass.foreground());
    pass.titleBlock();
    if (c.f != 1) {
        // The exponent that turns axis values back into seconds: a factor of 1000 gives -3. Exact
        // comparison works because timeWindow assigns these same literals.
        const int e = c.f == 0.001 ? 3 : c.f == 1000 ? -3 : c.f == 1.0e6 ? -6 : -9;
        kit.height(pass.height(50));
        kit.numfmt("LOG");
        kit.messag("*", 2450, itrunc(Ya + pass.height(50) / set.CSIZE));
        kit.number(e, 0, 999, 999);
    }
}

// Both forms give eight characters with the prefixes used here: 7 becomes "trvout07" and 100
// becomes "trvou100".
std::string counterName(const char* longPrefix, const char* shortPrefix, int nn)
{
    char buf[32];
    if (nn <= 99)
        std::snprintf(buf, sizeof buf, "%s%02d", longPrefix, nn);
    else
        std::snprintf(buf, sizeof buf, "%s%03d", shortPrefix, nn);
    return buf;
}

std::string line(const char* label, double v, const char* unit) { return std::string(label) + fmtF(v, 10, 2) + unit + "\n"; }

// A slope whose run is 0 has no value: its field shows asterisks.
std::string slopeLine(const char* label, double rise, double run)
{
    if (run == 0)
        return std::string(label) + std::string(10, '*') + " kV/us\n";
    // Volts per second times 1e-9 is kilovolts per microsecond, so 2e9 V/s prints as 2.00.
    return line(label, rise / run * kNano, " kV/us");
}

// Expects times still in seconds and voltages in volts, so it has to run before the times are
// scaled.
std::string logReport(const Params& k, double rate2)
{
    std::string out = "\n\n";
    // A second slope of 0 means that the second point coincides with the first in time or in
    // voltage. The report then has two parameters, and U1 and T1 are printed as UC and T3.
    if (rate2 == 0) {
        out += "CIRCUIT BREAKER TWO PARAMETERS\n";
        out += line("REFERENCE VOLTAGE           UC ", k.U1 * kMilli, " kV");
        out += line("TIME TO REACH UC            T3 ", k.T1 * 1.0e6, " us");
        out += slopeLine("SLOPE OF FIRST LINE            ", k.U1, k.T1);
    } else {
        out += "CIRCUIT BREAKER FOUR PARAMETERS\n";
        out += line("FIRST REFERENCE VOLTAGE      U1 ", k.U1 * kMilli, " kV");
        out += line("TIME TO REACH U1             T1 ", k.T1 * 1.0e6, " us");
        out += slopeLine("SLOPE OF FIRST LINE             ", k.U1, k.T1);
        out += line("SECOND REFERENCE VOLTAGE     UC ", k.UC * kMilli, " kV");
        out += line("TIME TO REACH UC             T2 ", k.T2 * 1.0e6, " us");
        out += line("SLOPE OF SECOND LINE            ", rate2 * kNano, " kV/us");
    }
    out += "\n";
    if (k.UP != 0) {
        out += "DELAY LINE\n";
        out += line("REFERENCE VOLTAGE           U' ", k.UP * kMilli, " kV");
        out += line("TIME DELAY                  TD ", k.TD * 1.0e6, " us");
        out += line("TIME TO REACH U'            T' ", k.TP * 1.0e6, " us");
        out += slopeLine("SLOPE OF DELAY LINE            ", k.UP, k.TP - k.TD);
        out += "\n\n";
    }
    if (k.UI != 0) {
        out += "INITIAL TRV\n";
        out += line("REFERENCE VOLTAGE            UI ", k.UI * kMilli, " kV");
        out += line("TIME TO REACH UI             TI ", k.TI * 1.0e6, " us");
    }
    return out;
}

// Reads one reply; false (after a message) when a field is not a number.
bool reply(Session& s, Console& con, const char* prompt, int count, std::vector<double>& values)
{
    if (s.run.KFILE != 1)
        con.print(std::string(prompt) + "\n");
    // A missing answer is treated as a blank line, which reads as zeros.
    const std::string text = con.answer(s.run.KFILE).value_or("");
    try {
        values = readTrvReply(text, count);
        return true;
    } catch (const std::invalid_argument& e) {
        con.message("TRV: \"" + std::string(e.what()) + "\" is not a number; the check is abandoned.\n",
                    s.hdr().NOLOG);
        return false;
    }
}

void timeWindow(Check& c)
{
    int ticks = 0;
    // The step is found in seconds and then scaled along with the limits, so the tick positions
    // stay the same.
    c.xstep = ESCALA(c.xmin, c.xmax, ticks);
    c.f = 1;
    // Later tests override earlier ones, so the factor of the smallest range that fits wins. An
    // xmax of 0.005 s gets 1000 and becomes 5; one of 5e-6 s passes the 1000 test first and ends
    // with 1e6.
    if (c.xmax > 1000)
        c.f = 0.001;
    if (c.xmax <= 0.01)
        c.f = 1000;
    if (c.xmax <= static_cast<double>(1.0e-5f))
        c.f = 1.0e6;
    if (c.xmax <= static_cast<double>(1.0e-8f))
        c.f = 1.0e9;
    // X is scaled in place, so whatever is read from it afterwards is in axis units.
    for (double& x : c.X)
        x *= c.f;
    c.xmin *= c.f;
    c.xmax *= c.f;
    c.xstep *= c.f;
}

// Finds the Y axis from the visible samples and widens it to take in the envelope. It needs UC
// with its default already filled in, and X and xmax already scaled.
void valueRange(Check& c, const PlotArrays& plot)
{
    // The limits start crossed, so finding them still crossed after the scan means that no finite
    // value was seen.
    double hi = -kHuge, lo = kHuge;
    for (int v = 1; v <= c.n; ++v) {
        const int from = c.aligned ? c.start[static_cast<std::size_t>(v - 1)] : c.p;
        const int at = c.aligned ? firstSample(c) : c.p;
        for (int k = 0; from + k <= c.q && at + k <= c.q; ++k) {
            // Samples to the right of the visible part must not stretch the axis.
            if (c.aligned && c.X[static_cast<std::size_t>(at + k - 1)] > c.xmax)
                break;
            const double y = plot.y(from + k, v);
            if (std::isfinite(y)) {
                hi = std::max(hi, y);
                lo = std::min(lo, y);
            }
        }
    }
    if (hi < lo)
        hi = lo = 0;
    // Decided before the widening below, while hi and lo still describe the curves themselves; a
    // tie goes to the upper side.
    c.upperRamp = hi >= -lo;
    const double UC = c.k.UC;
    // A side the curves enter is extended to the envelope, while a side that stays at 0 is left
    // alone. With UC = 100, a range of 0 to 80 becomes 0 to 100.
    if (std::abs(hi) <= UC && hi != 0)
        hi = UC;
    if (std::abs(lo) <= UC && lo != 0)
        lo = -UC;
    int ticks = 0;
    if (c.aligned) {
        // A side that was exactly 0 is put back to 0 after the rounding, so a one-sided plot stays
        // one-sided.
        const bool hiZero = hi == 0, loZero = lo == 0;
        double step = ESCALA(lo, hi, ticks);
        hi = ROUNDE(hi, step);
        lo = ROUNDD(lo, step);
        if (hiZero)
            hi = 0;
        if (loZero)
            lo = 0;
    }
    // The step is worked out again because the rounding may have changed the range.
    c.ystep = ESCALA(lo, hi, ticks);
    c.ymin = ROUNDD(lo, c.ystep);
    c.ymax = ROUNDE(hi, c.ystep);
    // An axis needs a length: a flat zero plot gets one step upwards.
    if (c.ymax <= c.ymin)
        c.ymax = c.ymin + c.ystep;
}

std::string resultsBlock1(const Params& k)
{
    const auto f = [](const char* label, double v, const char* unit) {
        return std::string(label) + fmtF(v, 16, 8) + unit + "\n";
    };
    return f("U1      ", k.U1, " C") + f("T1      ", k.T1, " s") + f("UC      ", k.UC, " V") + f("T2      ", k.T2, " s") +
           "\n\n";
}

std::string resultsBlock2(const Params& k)
{
    const auto f = [](const char* label, double v, const char* unit) {
        return std::string(label) + fmtF(v, 16, 8) + unit + "\n";
    };
    return "\n\n" + f("PDELAY", k.UP, "v") + f("TDELAY", k.TD, "s") + f("TPRIME", k.TP, "s") + f("UI    ", k.UI, "V") +
           f("TI    ", k.TI, "s") + "\n\n";
}

} // namespace

// Splits a reply at commas or blanks and returns exactly `count` values, with 0 for fields that
// are empty or absent. fieldValue's exception passes through to the caller.
std::vector<double> readTrvReply(std::string_view reply, int count)
{
    std::string t(reply.substr(0, std::min<std::size_t>(80, reply.size())));
    // Blanks beside a comma belong to the comma.
    std::string squeezed;
    // Runs of blanks shrink to one separator, and blanks at the ends or beside a comma vanish: "1
    // , 2  3" becomes "1,2 3", and then "1,2,3" once blanks turn into commas. Without this, "1 ,
    // 2" would gain empty fields.
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == ' ') {
            const auto next = t.find_first_not_of(' ', i);
            const bool beforeComma = next != std::string::npos && t[next] == ',';
            const bool afterComma = !squeezed.empty() && squeezed.back() == ',';
            if (beforeComma || afterComma || squeezed.empty() || next == std::string::npos)
                continue;
            if (squeezed.back() != ' ')
                squeezed += ' ';
            continue;
        }
        squeezed += t[i];
    }
    std::replace(squeezed.begin(), squeezed.end(), ' ', ',');
    std::vector<double> values(static_cast<std::size_t>(count), 0.0);
    std::size_t pos = 0;
    for (int k = 0; k < count && pos <= squeezed.size(); ++k) {
        std::string field;
        if (pos < squeezed.size() && (squeezed[pos] == '\'' || squeezed[pos] == '"')) {
            const char q = squeezed[pos];
            const auto close = squeezed.find(q, pos + 1);
            // Without a closing quote the field takes the rest of the reply. What stands between a
            // closing quote and the next comma is skipped.
            field = squeezed.substr(pos + 1, (close == std::string::npos ? squeezed.size() : close) - pos - 1);
            pos = close == std::string::npos ? squeezed.size() : close + 1;
            const auto comma = squeezed.find(',', pos);
            pos = comma == std::string::npos ? squeezed.size() + 1 : comma + 1;
        } else {
            const auto comma = squeezed.find(',', pos);
            const auto end = comma == std::string::npos ? squeezed.size() : comma;
            field = squeezed.substr(pos, end - pos);
            const auto slash = field.find('/');
            // A slash ends the reply: "5/3" gives 5, and the remaining values keep their 0.
            if (slash != std::string::npos) {
                field.resize(slash);
                values[static_cast<std::size_t>(k)] = fieldValue(trimBoth(field.substr(0, 20)));
                break;
            }
            // Stepping past the end of the text is what stops the loop when the last field had no
            // comma after it.
            pos = end + 1;
        }
        values[static_cast<std::size_t>(k)] = fieldValue(trimBoth(field.substr(0, std::min<std::size_t>(20, field.size()))));
    }
    return values;
}

// Returns false when there is no curve or a reply does not read, and in those cases nothing is
// drawn. A table that cannot be written is reported, but the result is still true because the plot
// was made.
bool recoveryVoltageCheck(Session& s, Console& con, bool aligned, const PlotOutput& out)
{
    const PlotArrays& plot = s.shared.plot;
    const int nolog = s.hdr().NOLOG;
    Check c;
    c.aligned = aligned;
    c.table = !aligned || s.set.NOTRV == 0;
    // The window is cut to the samples that both the value rows and the abscissae hold, and its
    // first sample is kept between 1 and q.
    c.q = std::min(s.next.ILAST, std::min(plot.rows, static_cast<int>(plot.XPLOT.size())));
    c.p = std::max(1, std::min(s.next.IFIRST, c.q));
    c.n = std::min({s.next.NCURVE, NextPlotState::MAXCURVE, plot.cols});
    if (c.n < 1 || c.q < 1) {
        con.message("TRV: the plot holds no curve to check.\n", nolog);
        return false;
    }
    const int NN = s.cmds.KTRV;
    for (int v = 0; v < c.n; ++v)
        c.names.push_back(fixedText(s.next.LEGEND[v], 15));

    std::vector<double> r1, r2;
    if (!reply(s, con, "U1 (C), T1 (s), UC (V), T2 (s)", 4, r1))
        return false;
    c.k.U1 = r1[0], c.k.T1 = r1[1], c.k.UC = r1[2], c.k.T2 = r1[3];
    if (c.table) {
        // Written before the defaults are filled in, so the table shows the reply as it was read.
        c.results = resultsBlock1(c.k);
        for (const auto& name : c.names)
            c.results += "BUSES " + name + "\n";
    }

    // A copy, because the shift and the scaling below must not reach the session's own abscissae.
    c.X.assign(plot.XPLOT.begin(), plot.XPLOT.begin() + c.q);
    if (aligned) {
        double earliest = kHuge;
        for (int v = 1; v <= c.n; ++v) {
            c.start.push_back(firstNonZero(plot, c.p, c.q, v));
            const double t = c.X[static_cast<std::size_t>(c.start.back() - 1)];
            // The reference is the curve that starts earliest; on a tie the lower-numbered one
            // stays. Subtracting its time puts the common start at 0.
            if (t < earliest) {
                earliest = t;
                c.r = v;
            }
        }
        for (double& x : c.X)
            x -= earliest;
    } else {
        c.s0 = c.p;
        bool found = false;
        // The unaligned mode has one start for the whole plot: the sample before the first one at
        // which some curve leaves 0.
        for (int i = c.p; i <= c.q && !found; ++i)
            for (int v = 1; v <= c.n && !found; ++v) {
                const double y = plot.y(i, v);
                if (y != 0.0 || std::isnan(y)) {
                    c.s0 = std::max(1, i - 1);
                    found = true;
                }
            }
    }

    // With just U1 and T1 given, the second point falls on the first, and the envelope is one ramp
    // and then flat.
    if (c.k.UC == 0)
        c.k.UC = c.k.U1;
    if (c.k.T2 == 0)
        c.k.T2 = c.k.T1;
    // With no time given at all, a fifth of the record is used, so that the axis of five times T2
    // spans exactly the record.
    if (aligned && c.k.T2 == 0)
        c.k.T2 = c.X[static_cast<std::size_t>(c.q - 1)] / 5;
    if (aligned) {
        c.xmin = 0;
        c.xmax = 5 * c.k.T2;
    } else {
        c.xmin = c.X[static_cast<std::size_t>(c.p - 1)];
        c.xmax = c.X[static_cast<std::size_t>(c.q - 1)];
    }
    timeWindow(c);
    // Has to follow timeWindow so that the start is in the same units as the scaled times.
    c.ts = c.X[static_cast<std::size_t>(c.s0 - 1)];

    if (!reply(s, con, "U' (V), TD (s), UI (V), TI (s)", 5, r2))
        return false;
    c.k.UP = r2[0], c.k.TD = r2[1], c.k.TP = r2[2], c.k.UI = r2[3], c.k.TI = r2[4];
    if (c.table)
        c.results += resultsBlock2(c.k);
    // Taken while T1 and T2 are in seconds, as logReport expects volts per second. Equal times
    // give 0 instead of a division by zero.
    const double rate2 = c.k.T2 == c.k.T1 ? 0.0 : (c.k.UC - c.k.U1) / (c.k.T2 - c.k.T1);
    con.log(logReport(c.k, rate2), nolog);
    // From here the typed times are in axis units like X, and the envelope functions can compare
    // the two directly.
    for (double* t : {&c.k.T1, &c.k.T2, &c.k.TD, &c.k.TP, &c.k.TI})
        *t *= c.f;
    valueRange(c, plot);

    PlotSwitches set = plotSwitches(s.set, s.run.FONTNAME, s.run.FONTFILE, nolog);
    FrameTexts texts;
    texts.titles = {s.next.SUPTIT, s.next.TITLE2, s.next.TITLE3, s.next.TITLE4};
    // The drawing works on c by reference and appends the table lines to c.results, so the file
    // can only be written after this call.
    runDevicePass(con, set, kTrvFrame, NN, texts, [&](FramePass& pass) { drawCheck(pass, c, s); }, out);

    if (c.table) {
        const std::string name = counterName("trvout", "trvou", NN) + ".out";
        try {
            common::writeFileAtomically(con.workDir / name, c.results);
        } catch (const std::exception& e) {
            con.error("TRV: " + name + " was not written: " + e.what() + "\n");
        }
    }
    return true;
}

// One routine serves both commands: TRV aligns the curves at their starts and TRV0 leaves them in
// place. The result is dropped, since failures have already been reported on the console.
void wireRecoveryVoltage(StudyRoutines& study)
{
    study.TRV = [](Session& s, Console& con) { recoveryVoltageCheck(s, con, true); };
    study.TRV0 = [](Session& s, Console& con) { recoveryVoltageCheck(s, con, false); };
}

} // namespace pp
