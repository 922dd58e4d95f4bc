/*
 * Prepares data for the harmonic analyses and starts them through routine slots that may be empty.
 * fourierCommand serves both Fourier and Hartley: scanTable turns a frequency scan into a table,
 * while a time file is copied by fillArrays, given a start and frequency by askStart and cut to
 * one period by periodWindow. A negative start time goes to slide instead, which thdCommand
 * reaches without a dialogue. The shared plot arrays and the session's TIME0, FREQFR, KSTEP and
 * ITHD carry the state between these steps, so they must be set before a slot is called.
 */
#include "postproc/commands/harmonic_commands.h"

#include "postproc/analysis/Dfourd.h"
#include "postproc/analysis/PeriodWindows.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/plot_path.h"
#include "postproc/commands/utilities.h"
#include "common/MathConstants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

namespace pp {

namespace {

using rz::math::kDegrees;
constexpr int kBranchCurrent = 9;


// A number that validVar refuses gets a dash, to go with the zeros that scanTable and fillArrays
// put in for its samples.
std::string legendOf(const Session& s, int k)
{
    if (!validVar(s, k))
        return pad("-", 15);
    return curveLegend(s, k, 1.0);
}

// k counts channels from 1. An absent name or unit yields empty text, and the result is padded to
// 32 either way.
std::string comtradeLegend(const Session& s, int k)
{
    const ComtradeData& c = s.shared.comtrade;
    const auto at = static_cast<std::size_t>(k - 1);
    const std::string name = k >= 1 && at < c.CHNAME.size() ? rtrim(c.CHNAME[at]) : std::string();
    const std::string unit = k >= 1 && at < c.CHUNIT.size() ? rtrim(c.CHUNIT[at]) : std::string();
    return pad(name + " " + unit, 32);
}

// Turns a typed number into an int without the undefined cast of a value out of range. The negated
// comparisons catch NaN, which gives 0; 5e9 gives 2000000000, -3e9 gives -2000000000, and 2.9 is
// cut to 2.
int clampInt(double v)
{
    if (!(v > -2.0e9))
        return v > 0 ? 2000000000 : (v < 0 ? -2000000000 : 0);
    if (!(v < 2.0e9))
        return 2000000000;
    return static_cast<int>(v);
}

// The frequency-scan table of FOURIER and HARTLEY; false when nothing was built.
bool scanTable(Session& s, Console& con, bool hartley)
{
    NextPlotState& n = s.next;
    const PlotHeader& h = s.shared.hdr;
    const int k1 = n.KPLOT[0];
    // With MODHFS set, variables k1 and k1 + 1 form a pair, so the choice must be its first, odd
    // member. MODHFS 0 uses single variables and has no such rule.
    if (h.MODHFS != 0 && k1 % 2 == 0) {
        con.print(hartley ? "\nYOUR CHOICE MUST BE ODD\n\n" : "\nYour choice must be odd\n\n");
        return false;
    }
    if (h.NPOINT > kScanTableRows) {
        con.message(" *** The frequency scan has " + std::to_string(h.NPOINT) + " points; the table holds " +
                        std::to_string(kScanTableRows) + ". The analysis is not made.\n",
                    h.NOLOG);
        return false;
    }
    PlotArrays& p = s.shared.plot;
    // The table has kScanTableRows rows however few points the scan has. The loop fills rows 1 to
    // NPOINT with frequency, magnitude and angle in columns 1 to 3, and IDFOURD is later told
    // NPOINT so that it knows where the data stop.
    p.allocate(kScanTableRows, 4);
    const int k2 = k1 + 1;
    n.KPLOT[1] = k2;
    const CurveStore& c = s.shared.curves;
    auto value = [&](int i, int k) { return validVar(s, k) ? c.y(i, k) : 0.0; };
    for (int i = 1; i <= h.NPOINT; ++i) {
        p.y(i, 1) = c.TPOINT[static_cast<std::size_t>(i - 1)];
        double mag = value(i, k1), ang = 0.0;
        // MODHFS 3 holds both forms in groups of four variables: 5 and 6 are magnitude and angle,
        // 7 and 8 are real and imaginary part.
        const bool polar = h.MODHFS == 1 || (h.MODHFS == 3 && k1 % 4 == 1);
        if (polar) {
            ang = value(i, k2);
        } else if (h.MODHFS == 2 || h.MODHFS == 3) {
            // atan2 keeps the quadrant: real -3 and imaginary 4 give magnitude 5 and an angle of
            // 126.87 degrees.
            const double re = value(i, k1), im = value(i, k2);
            mag = std::sqrt(re * re + im * im);
            ang = std::atan2(im, re) * kDegrees;
        }
        p.y(i, 2) = mag;
        p.y(i, 3) = ang;
    }
    n.LEGEND[0] = legendOf(s, k1);
    return true;
}

// The plot arrays of a time file: every point of every requested curve
// with its multiplier and offset.
void fillArrays(Session& s, bool hartley)
{
    // Overwrites whatever was drawn last. The abscissa is taken afresh from TPOINT, without the
    // display scale, because periodWindow measures it against a period in seconds.
    NextPlotState& n = s.next;
    const int np = s.shared.hdr.NPOINT;
    const int nc = std::min(n.NCURVE, NextPlotState::MAXCURVE);
    PlotArrays& p = s.shared.plot;
    p.allocate(np, nc);
    const CurveStore& c = s.shared.curves;
    for (int i = 1; i <= np; ++i)
        p.XPLOT[static_cast<std::size_t>(i - 1)] = c.TPOINT[static_cast<std::size_t>(i - 1)];
    const bool comtrade = s.run.KFAMILY == 2 && !hartley;
    for (int j = 1; j <= nc; ++j) {
        const int k = n.KPLOT[j - 1];
        const double f = n.FACT[j - 1], o = n.OFFS[j - 1];
        // A variable that validVar refuses counts as 0 before scaling, so its curve is flat at the
        // offset. A sample of 2 with multiplier 10 and offset 1 gives 21.
        for (int i = 1; i <= np; ++i)
            p.y(i, j) = (validVar(s, k) ? c.y(i, k) : 0.0) * f + o;
        if (comtrade)
            n.LEGCOM[j - 1] = comtradeLegend(s, k);
        else
            n.LEGEND[j - 1] = legendOf(s, k);
    }
}

void slide(Session& s, Console& con, const StudyRoutines& study, double freq)
{
    s.next.XAXTIT = "Time (s)";
    if (study.SLIDE)
        study.SLIDE(s, con, {freq, s.cmds.KSTEP, s.cmds.ITHD});
    // Disarms THD after its run, even with an empty slot, so that the next THD command, which
    // flips the sign, arms it again.
    if (s.cmds.ITHD == 1)
        s.cmds.ITHD = -1;
}

// Abort makes fourierCommand clear KFILE and so give up a command file; Ended leaves KFILE as it
// is.
enum class Dialogue { Answered, Abort, Ended };

// T-beg and frequency (and the step); sets TIME0, the dialogue frequency
// and FREQFR.
Dialogue askStart(Session& s, Console& con, bool hartley, double& freq)
{
    const int nolog = s.shared.hdr.NOLOG;
    const std::string prompt = "SEND NEW PAIR [ <CR> to accept old ; ABORT ] : ";
    for (;;) {
        con.print("\n" + prompt);
        con.log(prompt + "\n", nolog);
        std::optional<std::string> a = con.answer(s.run.KFILE);
        if (!a)
            return Dialogue::Ended;
        std::string line = rtrim(*a);
        if (line.size() > 254)
            line.resize(254);
        if (nolog == 0)
            con.log(line.substr(0, 80) + "\n", nolog);
        LOWSTR(line);
        s.run.LINE = line;
        if (line.find("abort") != std::string::npos)
            return Dialogue::Abort;
        // An empty answer takes the record's start and the present setting, and leaves KSTEP as it
        // was.
        if (line.empty()) {
            s.cmds.TIME0 = s.shared.hdr.TMIN;
            freq = s.set.FREQFR;
            return Dialogue::Answered;
        }
        std::array<double, 3> v{};
        // Hartley reads two numbers, Fourier a step as well. A non-zero result from IW33 asks
        // again, with TIME0, FREQFR and KSTEP still unchanged.
        if (IW33(con, line, std::span<double>(v.data(), hartley ? 2 : 3)) != 0)
            continue;
        s.cmds.TIME0 = v[0];
        freq = v[1];
        if (!hartley)
            s.cmds.KSTEP = clampInt(v[2]);
        // Zero means the present setting, a positive value becomes the new setting, and a negative
        // one is passed back in freq alone. With FREQFR 50, an answer of 60 changes it to 60,
        // while -60 leaves it at 50.
        if (freq == 0.0)
            freq = s.set.FREQFR;
        else if (freq > 0.0)
            s.set.FREQFR = freq;
        con.log(fformat("('TIME0, FREQFR ',2(1P,E16.5))", {s.cmds.TIME0, s.set.FREQFR}), 0);
        return Dialogue::Answered;
    }
}

std::string secondsText(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.6g", v);
    return b;
}

// The window of one period of the fundamental from the dialogue's start,
// sampled as every Fourier-type analysis samples a period, and logged:
// `cols` curves of it. Nothing when the window is refused (the reason told).
std::optional<FourierWindow> periodWindow(Session& s, Console& con, double fundamental, int cols, const char* analysis)
{
    const PlotArrays& p = s.shared.plot;
    const int nolog = s.shared.hdr.NOLOG;
    const int np = std::min(s.shared.hdr.NPOINT, p.rows);
    const double period = 1.0 / fundamental;
    // The step comes from the first two points only and stays in the session even if the window is
    // refused further on. A record of one point gets 0.
    const float deltat = np >= 2 ? static_cast<float>(p.XPLOT[1] - p.XPLOT[0]) : 0.0f;
    s.next.DELTAT = deltat;
    const std::string refused = std::string("The ") + analysis + " window of one period";
    // Written as a negated comparison so that NaN is refused too; isfinite catches a frequency so
    // small that its reciprocal overflows. Both must be settled before PeriodWindows is given the
    // period.
    if (!(fundamental > 0) || !std::isfinite(period)) {
        con.message(refused + " is refused: the fundamental frequency must be positive.\n", nolog);
        return std::nullopt;
    }
    // Asked before the object is built, so the constructor gets only a record and period about
    // which nothing was reported.
    if (const std::string why = PeriodWindows::problem(p, np, period); !why.empty()) {
        con.message(refused + " is refused. " + why + "\n", nolog);
        return std::nullopt;
    }
    const PeriodWindows pw(p, np, period);
    FourierWindow w;
    w.TIME0 = s.cmds.TIME0;
    PeriodWindow at;
    // The outcome is held back until the log line is written, so the log shows the window even
    // when it is then refused. An origin of 0.1 s at 50 Hz gives TEND 0.12.
    const bool fits = pw.windowFrom(w.TIME0, at);
    w.ICERO = at.IZERO;
    w.IPOINTS = pw.points();
    w.origin = at.t0;
    w.TEND = at.t0 + period;
    con.log("ICERO,IPERIOD,IPOINTS,TIME0,TIME0+PERIOD,DELTAT\n" +
                fformat("(3I6,3(1P,E16.6))", {w.ICERO, at.IPERIOD, w.IPOINTS, w.TIME0, w.TEND, deltat}),
            0);
    const double last = p.XPLOT[static_cast<std::size_t>(np - 1)];
    if (!fits) {
        con.message(refused + " (" + secondsText(period) + " s) from " + secondsText(std::max(w.TIME0, p.XPLOT[0])) +
                        " s is refused: the record ends at " + secondsText(last) + " s.\n",
                    nolog);
        return std::nullopt;
    }
    // A sample that is no number spoils every instant interpolated near it.
    const int from = std::max(1, w.ICERO - 3), to = std::min(np, at.IPERIOD + 3);
    // Only the columns that fill will copy are searched. The three extra points on each side are
    // cut off at the record's ends, so ICERO 2 starts the search at point 1.
    for (int c = 1; c <= cols; ++c)
        for (int i = from; i <= to; ++i)
            if (const double v = p.y(i, c); !std::isfinite(v)) {
                con.message(refused + " from " + secondsText(w.origin) + " s is refused: the sample of point " +
                                std::to_string(i) + " (at " + secondsText(p.XPLOT[static_cast<std::size_t>(i - 1)]) +
                                " s) is " + (std::isnan(v) ? "not a number" : "infinite") + ".\n",
                            nolog);
                return std::nullopt;
            }
    pw.fill(at, w.samples, cols, true);
    if (pw.resampled())
        con.message("The record's points do not fall on " + std::to_string(w.IPOINTS) +
                        " equal steps of the period: the window is sampled at " + std::to_string(w.IPOINTS) +
                        " equal instants from " + secondsText(w.origin) + " s, interpolated from the points around each.\n",
                    nolog);
    return w;
}

} // namespace

void fourierCommand(Session& s, Console& con, const PlotRoutines& plot, const StudyRoutines& study, bool hartley)
{
    NextPlotState& n = s.next;
    const PlotHeader& h = s.shared.hdr;
    if (n.NCURVE <= 0) {
        con.message("THERE ARE NOT CURVE TO ANALYSE!\n", h.NOLOG);
        return;
    }
    // Counted before the dialogue, so an aborted or refused analysis uses up a plot number too.
    ++n.NPLOT;
    // A scan file needs no dialogue and no window. Hartley stops once the table is built; Fourier
    // hands it to IDFOURD.
    if (h.IHSPL4 != 0) {
        if (!scanTable(s, con, hartley) || hartley)
            return;
        // Variables numbered up to NTYPE4 + NTYPE8 pass 1 whatever the setting is. With counts of
        // 10 and 20, variable 31 is the first to depend on NODERATE.
        const int derate = n.KPLOT[0] <= h.NTYPE4 + h.NTYPE8 ? 1 : s.set.NODERATE;
        if (study.IDFOURD)
            study.IDFOURD(s, con, h.NPOINT, derate);
        return;
    }
    const bool sources = !hartley && n.IHSRC == 1;
    if (sources)
        con.message("\nTo calculate HFS sources. But FOURIER first...\n\n", h.NOLOG);
    fillArrays(s, hartley);
    con.message(fformat("(1P,2E10.2,' = Default beginning the T-beg and frequency in [Hz] ')", {h.TMIN, s.set.FREQFR}),
                h.NOLOG);
    double freq = s.set.FREQFR;
    const Dialogue d = askStart(s, con, hartley, freq);
    if (d == Dialogue::Ended)
        return;
    if (d == Dialogue::Abort) {
        // Straight to the keyboard prompt, giving up a command file as at its end.
        s.run.KFILE = 0;
        return;
    }
    s.cmds.FREQ = freq;
    // A negative start selects the sliding analysis and passes over the one-period window with its
    // checks. Hartley's dialogue asks for no step, so KSTEP is set here; otherwise one left by an
    // earlier command would be used.
    if (s.cmds.TIME0 < 0.0) {
        if (hartley)
            s.cmds.KSTEP = 1;
        slide(s, con, study, freq);
        return;
    }
    // One period of the fundamental setting: a negative answer, which only
    // the sliding analysis reads (as a single component), leaves the setting
    // as it was and the period with it.
    const std::optional<FourierWindow> window =
        periodWindow(s, con, s.set.FREQFR, sources ? s.shared.plot.cols : 1, hartley ? "Hartley" : "Fourier");
    if (!window)
        return;
    const FourierWindow& w = *window;
    if (hartley) {
        if (study.HARTLEY)
            study.HARTLEY(s, con, w);
        if (study.HHPLOT)
            study.HHPLOT(s, con);
        return;
    }
    // The sources routine gets a window holding every plot column, the plain one a window of the
    // first curve alone, matching the column count given to periodWindow.
    const auto& run = sources ? plot.fourierSources : plot.fourierPeriod;
    if (run)
        run(s, con, w);
}

void thdCommand(Session& s, Console& con, const StudyRoutines& study)
{
    NextPlotState& n = s.next;
    if (n.NCURVE <= 0) {
        con.message("There are not curves to plot!\n", s.shared.hdr.NOLOG);
        return;
    }
    if (n.IGO == 0) {
        con.print("You must send \"GO\" command before \"THD\"\n");
        return;
    }
    std::array<double, 1> v{};
    IW33(con, s.run.LINE, v);
    // A step below 1, or NaN, becomes 1.
    s.cmds.KSTEP = std::max(clampInt(v[0]), 1);
    // The distortion runs over the whole record (the window is held in the
    // unit of the last plot).
    n.PTMIN = n.FTMIN * n.TSCALE;
    n.PTMAX = n.FTMAX * n.TSCALE;
    // ITHD is 1 when armed and -1 when not. As slide puts it back to -1, the command normally goes
    // on; one that finds it at 1 turns it off and stops here.
    s.cmds.ITHD = -s.cmds.ITHD;
    if (s.cmds.ITHD == -1)
        return;
    con.print("OK, next plot is THD plot.\n\n");
    // The same mark for the sliding analysis as a negative start typed in the Fourier dialogue.
    s.cmds.TIME0 = -1.0;
    // Besides asking for a new GO, this keeps a repeated THD from dividing the abscissa by TSCALE
    // twice, since the check above then returns first.
    n.IGO = 0;
    ++n.NPLOT;
    // The plot drew its abscissa in its display unit; the windows are
    // periods in seconds.
    if (n.TSCALE != 1.0 && n.TSCALE != 0.0)
        for (double& x : s.shared.plot.XPLOT)
            x /= n.TSCALE;
    // Before any dialogue the analysis runs at the setting.
    slide(s, con, study, s.cmds.FREQ != 0.0 ? s.cmds.FREQ : s.set.FREQFR);
}

void filterCommand(Session& s, Console& con, const StudyRoutines& study)
{
    const PlotHeader& h = s.shared.hdr;
    if (h.IHSPL4 == 0) {
        con.print("FILTER requires FREQUENCY SCAN .pl4 file\n");
        return;
    }
    if (h.MODHFS == 0) {
        con.print("FILTER requires POLAR, RECTANGULAR, or BOTH... .pl4 FILE\n");
        return;
    }
    if (s.next.NCURVE <= 0) {
        con.message("There are not curves to plot!\n", h.NOLOG);
        return;
    }
    if (s.next.IGO == 0) {
        con.print("You must send \"GO\" command before \"FILTER\"\n");
        return;
    }
    const std::string& line = s.run.LINE;
    // The number is read only from the text behind the word: "filter 3" passes " 3". The 6 is the
    // length of the word, so substr stays within the line even when nothing follows.
    const std::size_t at = line.find("filter");
    std::array<double, 1> v{};
    IW33(con, at == std::string::npos ? std::string_view() : std::string_view(line).substr(at + 6), v);
    s.cmds.NFILT = std::max(clampInt(v[0]), 1);
    // Rises only for a command that passed every check, whether or not XFILTER is set.
    ++s.cmds.KFILT;
    if (study.XFILTER)
        study.XFILTER(s, con);
}

void onFourier(const CommandCall& c) { fourierCommand(c.s, c.con, c.r.plot, c.r.study, false); }

void onHartley(const CommandCall& c) { fourierCommand(c.s, c.con, c.r.plot, c.r.study, true); }

void onThd(const CommandCall& c) { thdCommand(c.s, c.con, c.r.study); }

void onFilter(const CommandCall& c) { filterCommand(c.s, c.con, c.r.study); }

// The stored function keeps pointers and reads the slots when it is called, so slots filled later
// still count. It points back at the very object that holds it: a copied or moved PlotRoutines
// would still refer to the old one.
void wireHarmonicSources(PlotRoutines& plot, const StudyRoutines& study)
{
    const PlotRoutines* r = &plot;
    const StudyRoutines* st = &study;
    plot.harmonicSources = [r, st](Session& s, Console& con) { fourierCommand(s, con, *r, *st, false); };
}

} // namespace pp
