/*
 * Computes power-quality indices from the rows of a frequency scan. IDFOURD checks the rows, finds
 * the fundamental, synthesises a waveform from the spectrum, and gathers sums of squared
 * amplitudes that become RMS values, percentages and weighted indices. After the report it draws
 * either the derating plot or the waveform. The plot arrays serve as both input and workspace: the
 * scan's frequencies in column 1 are overwritten by the curve once the sums are done, so that
 * order must be kept.
 */
#include "postproc/analysis/Idfourd.h"

#include "postproc/analysis/Derate.h"
#include "postproc/analysis/Dfourd.h"
#include "postproc/analysis/FourierSums.h"
#include "postproc/analysis/Hartif.h"
#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/session.h"
#include "common/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pp {

namespace {

constexpr double kDegree = 0.017453292519943295;
using rz::math::kSqrt2;
// 2001 points bound 2000 steps, so the last point falls on the end of the second cycle.
constexpr int kSynthesisSteps = kScanRows - 1;
// Half of the 2000 steps, which is one cycle of the lowest frequency; DERATE and GDERATE get it
// together with point 1.
constexpr int kOneCycle = 1000;

std::string pair(const char* a, double x, const char* b, double y, const char* unit = "")
{
    return fformat("(A,1P,E12.4,A,A,E12.4,A)", {a, x, unit, b, y, unit});
}

std::string tabbed(const char* text, double v, const char* unit = "")
{
    return fformat("(A,T62,A,1P,E12.4,A)", {text, "= ", v, unit});
}

// A non-blank string is returned as it is, trailing blanks included.
std::string blankIs(const std::string& s, const char* fallback)
{
    return rtrim(s).empty() ? fallback : s;
}

} // namespace

// The targets form the outer loop, so a FREQFR row wins over a 50 Hz row wherever it stands: rows
// 50, 60 give 2 for FREQFR = 60, but 1 for FREQFR = 55. The comparison is exact, so 49.999 does
// not count as 50.
int fundamentalRow(std::span<const double> f, double FREQFR)
{
    for (const double target : {FREQFR, 50.0, 60.0})
        for (std::size_t j = f.size(); j >= 1; --j)
            if (f[j - 1] == target)
                return static_cast<int>(j);
    return 0;
}

std::string scanReport(const ScanIndices& x)
{
    std::string r;
    r += pair(" 1) RMS   Fundamental = ", x.fund, "            Subharmonics = ", x.sub);
    r += pair("            Harmonics = ", x.harm, "          Interharmonics = ", x.inter);
    r += pair("           Distortion = ", x.dist, "                   Total = ", x.total);
    r += pair(" 2) THD          Even = ", x.thdEven, "                   Odd = ", x.thdOdd, " %");
    r += pair("             Balanced = ", x.thdBal, "              Residual = ", x.thdRes, " %");
    r += pair("         Subharmonics = ", x.thdSub, "             Harmonics = ", x.thdHarm, " %");
    r += pair("       Interharmonics = ", x.thdInter, "                 Total = ", x.thd, " %");
    r += tabbed(" 3) K factor (for transformer derating, ANSI 57.110)", x.K);
    r += tabbed(" 4) Total TIF IEEE Std. 519", x.tif);
    r += tabbed(" 5) Balanced TIF IEEE Std. 519", x.tifBal);
    r += tabbed(" 6) Residual TIF IEEE Std. 519", x.tifRes);
    r += tabbed(" 7) Total C message index", x.cmsg);
    r += tabbed(" 8) Balanced C message index", x.cmsgBal);
    r += tabbed(" 9) Residual C message index", x.cmsgRes);
    r += tabbed("10) Total I.T or V.T product IEEE Std. 519", x.it);
    r += tabbed("11) Balanced I.T or V.T product IEEE Std. 519", x.itBal);
    r += tabbed("12) Residual I.T or V.T product IEEE Std. 519", x.itRes);
    r += tabbed("13) Distortion index DIN=THD/SQRT(1+THD**2)", x.din, " %");
    r += tabbed("14) Mean value   Vmean", x.vmean);
    r += pair("15) Peak value         Vpeak+ = ", x.vpeakPos, "          Vpeak- = ", x.vpeakNeg);
    r += tabbed("16) Crest factor max Vpeak/Vrms", x.crest);
    r += tabbed("17) Capacitor overload factor IEC 1000-2-2-Part 2", x.capacitor);
    r += tabbed("18) Form factor  RMS/Vmean", x.form);
    return r;
}

ScanOutcome IDFOURD(Console& con, const PlotSwitches& set, ScanRequest& r, PlotArrays& plot, const PlotOutput& out)
{
    ScanOutcome o;
    const int nolog = set.NOLOG;
    // Both ends are included; the request's defaults of 1 and 0 give an empty scan, which is
    // refused.
    const int R = r.last - r.first + 1;
    // The outcome still has its initial status Refused whenever this is called, so only the
    // message is needed.
    auto refuse = [&](const std::string& why) {
        con.message(why + " The harmonic indices are not computed.\n", nolog);
        return o;
    };
    if (R < 1 || r.first < 1 || R > kScanRows)
        return refuse("A scan of 1 to 2001 rows is needed; this one has " + std::to_string(std::max(R, 0)) + ".");
    // Even a short scan needs all 2001 rows, because the synthesis fills that many.
    if (plot.rows < kScanRows || plot.cols < 4 || r.last > plot.rows)
        return refuse("The plot arrays do not hold 2001 rows of 4 columns.");
    auto f = [&](int j) { return plot.y(r.first + j - 1, 1); };
    auto A = [&](int j) { return plot.y(r.first + j - 1, 2); };
    auto phi = [&](int j) { return plot.y(r.first + j - 1, 3); };
    // A row that is no number has no place in any sum: it is named, as the
    // other analyses name theirs.
    for (int j = 1; j <= R; ++j) {
        const double v[3] = {f(j), A(j), phi(j)};
        const char* what[3] = {"frequency", "amplitude", "angle"};
        for (int q = 0; q < 3; ++q)
            if (!std::isfinite(v[q]))
                return refuse("The " + std::string(what[q]) + " of row " + std::to_string(j) +
                              (q > 0 && std::isfinite(f(j)) ? " (" + fmtE(f(j), 12, 5, 1) + " Hz)" : std::string()) +
                              " of the scan is " + (std::isnan(v[q]) ? "not a number" : "infinite") + ".");
    }
    // The lowest frequency divides the time step below, so 0 Hz cannot be let through.
    if (!(f(1) > 0))
        return refuse("The first row of the scan is not above 0 Hz, so no waveform can be synthesised.");

    const int F = fundamentalRow(periodOf(plot, r.first, R), r.FREQFR);
    if (F == 0) {
        con.print("\n\nWARNING!, No fundamental found\nReview freqfr in murvain.ini, or in your SET command line\n\n\n");
        o.status = ScanStatus::NoFundamental;
        return o;
    }
    const double f1 = f(F);
    // The whole-hertz part of f1 is a divisor in the sums below; from 1 Hz up it cannot be 0.
    if (f1 < 1.0)
        return refuse("The fundamental row is below 1 Hz.");
    o.F = F;

    // Two cycles of the lowest frequency, from the spectrum.
    const double dt = (2.0 / f(1)) / kSynthesisSteps;
    // For a lowest frequency of 50 Hz the two cycles last 0.04 s and dt is 20 microseconds.
    std::vector<double> wave(kScanRows, 0.0);
    double vmax = -1e30, vmin = 1e30, SA = 0;
    for (int i = 1; i <= kScanRows; ++i) {
        const double t = (i - 1) * dt;
        double y = 0;
        // Any other IFOUR leaves the wave at zero, which ends in the AllZero exit.
        if (r.IFOUR == 0 || r.IFOUR == 1)
            for (int j = 1; j <= R; ++j) {
                const double arg = 2 * M_PI * f(j) * t + phi(j) * kDegree;
                y += A(j) * (r.IFOUR == 0 ? std::cos(arg) : std::sin(arg));
            }
        wave[std::size_t(i - 1)] = y;
        vmax = std::max(vmax, y);
        vmin = std::min(vmin, y);
        SA += std::fabs(y);
    }
    for (int i = 1; i <= kScanRows; ++i) {
        plot.XPLOT[std::size_t(i - 1)] = (i - 1) * dt;
        plot.y(i, 4) = wave[std::size_t(i - 1)];
    }
    // SA adds absolute values, so positive and negative halves cannot cancel; it is 0 only when
    // every sample is. XPLOT and column 4 have already been overwritten at this point.
    if (SA == 0) {
        con.message("\nALL ZERO VALUES. PROCESS ABORTED\n\n", nolog);
        o.status = ScanStatus::AllZero;
        return o;
    }

    const int o1 = static_cast<int>(f1);
    const double A1 = A(F);
    double ST = 0, SK1 = 0, SK0 = 0, TT = 0, TTres = 0, TTbal = 0, CC = 0, CCres = 0, CCbal = 0;
    double SD = 0, SS = 0, CAP = 0, SI = 0, SH = 0, SE = 0, SO = 0, SR = 0, SB = 0;
    for (int j = 1; j <= R; ++j) {
        const double fj = f(j);
        // Both frequencies are cut to whole hertz and the division truncates: 175 Hz over 50 Hz
        // gives h = 3, and 30 Hz gives 0, a subharmonic.
        const long long h = static_cast<long long>(fj) / o1;
        const double ratio = fj / f1;
        // Only an exact multiple counts as a harmonic: 150 / 50 gives H = 1, while 175 / 50 = 3.5
        // gives H = 0 and I = 1.
        const double H = ratio == std::trunc(ratio) ? 1.0 : 0.0;
        const double I = 1.0 - H;
        const double P = A(j) * A(j);
        const double W = HARTIF(fj);
        const bool residual = h % 3 == 0;
        ST += P;
        SK1 += double(h) * double(h) * P;
        SK0 += P;
        const double tt = P * W * W;
        // The C-message weight W/(5f), squared with the amplitude as the TIF
        // weight is.
        const double c = ratioOrZero(W, 5 * fj);
        // At 1000 Hz the table weight 5000 is divided by 5000, so c is 1 there.
        const double cc = P * c * c;
        TT += tt;
        CC += cc;
        (residual ? TTres : TTbal) += tt;
        (residual ? CCres : CCbal) += cc;
        // Distortion takes in the rows below the fundamental as well as those above it.
        if (j != F)
            SD += P;
        if (h == 0)
            SS += P;
        // Position in the scan decides what lies above the fundamental, so these sums rely on rows
        // in ascending frequency.
        if (j > F) {
            CAP += ratioOrZero(double(h) * double(h) * P, A1 * A1);
            SI += I * P;
            SH += H * P;
            (h % 2 == 0 ? SE : SO) += H * P;
            if (residual)
                SR += P;
            else
                SB += H * P;
        }
    }

    ScanIndices& x = o.ix;
    // Amplitudes are peak values, hence the root of 2 here and the halved sums of squares below.
    const double RMS1 = A1 / kSqrt2;
    // With A1 = 100 and a single harmonic of amplitude 5, S is 25 and the result is 5 percent. A
    // zero fundamental gives 0.
    auto pct = [&](double S) { return ratioOrZero(100 * std::sqrt(S / 2), RMS1); };
    x.total = std::sqrt(ST / 2);
    x.dist = std::sqrt(SD / 2);
    x.sub = std::sqrt(SS / 2);
    x.harm = std::sqrt(SH / 2);
    x.inter = std::sqrt(SI / 2);
    x.fund = RMS1;
    x.thd = pct(SD);
    x.thdEven = pct(SE);
    x.thdOdd = pct(SO);
    x.thdBal = pct(SB);
    x.thdRes = pct(SR);
    x.thdSub = pct(SS);
    x.thdHarm = pct(SH);
    x.thdInter = pct(SI);
    // A fundamental of 100 with a fifth harmonic of 20 gives (10000 + 25 * 400) / 10400, about
    // 1.92.
    x.K = ratioOrZero(SK1, SK0);
    x.it = std::sqrt(TT / 2);
    x.itBal = std::sqrt(TTbal / 2);
    x.itRes = std::sqrt(TTres / 2);
    // The balanced and residual factors are also taken relative to the total RMS, not to that of
    // their own rows.
    x.tif = ratioOrZero(x.it, x.total);
    x.tifBal = ratioOrZero(x.itBal, x.total);
    x.tifRes = ratioOrZero(x.itRes, x.total);
    x.cmsg = ratioOrZero(std::sqrt(CC / 2), x.total);
    x.cmsgBal = ratioOrZero(std::sqrt(CCbal / 2), x.total);
    x.cmsgRes = ratioOrZero(std::sqrt(CCres / 2), x.total);
    // Back from percent to a ratio: a THD of 75 percent gives 0.75 / 1.25, a din of 60 percent.
    const double d = x.thd / 100;
    x.din = 100 * d / std::sqrt(d * d + 1);
    x.vpeakPos = vmax;
    x.vpeakNeg = vmin;
    x.crest = ratioOrZero(std::max(std::fabs(vmax), std::fabs(vmin)), x.total);
    // This is the mean of the absolute values, so a symmetrical wave does not average to 0; the
    // form factor divides by it.
    x.vmean = SA / kScanRows;
    x.form = ratioOrZero(x.total, x.vmean);
    // The fundamental's own term belongs to the capacitor's current too.
    x.capacitor = A1 != 0 ? std::sqrt(1.0 + CAP) : 0.0;
    if (A1 == 0)
        con.message("The fundamental amplitude is 0: the THD values and the capacitor factor are given as 0.\n", nolog);

    con.log("\n Derived from table:\n", nolog);
    if (nolog != -1)
        con.print("\nAll the values saved in murvain.log if NOLOG=0. Derived from table:\n");
    const std::string report = scanReport(x);
    con.log(report, nolog);
    if (nolog != -1)
        con.print(report);
    if (nolog >= 0) {
        con.print("<CR> to continue ");
        con.keyboardLine();
    }

    // The curve: the synthesis grid in cycles of the lowest frequency.
    for (int i = 1; i <= kScanRows; ++i) {
        plot.XPLOT[std::size_t(i - 1)] = (i - 1) * 2.0 / kSynthesisSteps;
        // From here on f(j) no longer returns a frequency, since column 1 now holds the waveform;
        // f1 and the sums were taken before.
        plot.y(i, 1) = plot.y(i, 4);
    }
    AnalysisPlot& a = o.plot;
    // When the fundamental is the first row, the lowest frequency and the fundamental are the
    // same.
    a.xtitle = F == 1 ? "Cycles at fundamental frequency" : "Cycles at lowest frequency";
    // The waveform is of the quantity scanned.
    const char* quantity = r.current ? "Current (A)" : "Voltage (V)";
    a.ytitle = blankIs(r.ylabel.substr(0, 20), quantity);
    a.FACT = {1.0};
    a.OFFS = {0.0};
    o.status = ScanStatus::Done;

    // The derating branch returns early, so o.plot then carries just the axis titles, multiplier
    // and offset.
    if (r.NODERATE == 0) {
        DERATE(con, set, plot, r.NDERAT, {1, kOneCycle, x.K, F, r.FILENAME, r.PLOTDATE}, out);
        if (r.NOGNU == 0)
            GDERATE(con, plot, r.NGDERAT, 1, kOneCycle, F, x.K);
        return o;
    }
    // A percent label would not suit the waveform, which is drawn in the scanned quantity's own
    // unit.
    if (rtrim(a.ytitle) == "Percent")
        a.ytitle = quantity;
    a.IFIRST = 1;
    a.ILAST = kScanRows;
    a.NCURV = 1;
    a.KPLOT = r.KPLOT;
    a.titles = r.titles;
    a.legends = {r.legend};
    a.IXY = 0;
    a.ILOGF = 1;
    a.IFREQ = 1;
    a.LOGX = -1;
    a.LOGY = -1;
    // The axis spans the two synthesised cycles; point 1001 stands at 1.
    a.XLIM1 = 0;
    a.XLIM2 = 2;
    a.YLIM1 = a.YLIM2 = 0;
    a.FILENAME = r.FILENAME;
    a.PLOTDATE = r.PLOTDATE;
    // The switches are changed on a copy, so the caller's settings survive the plot.
    PlotSwitches curve = set;
    curve.NODASH = 1;
    curve.NOSYMBOL = 1;
    curve.NOBARS = 1;
    curve.NOPERC = 1;
    curve.NOBOX = 1;
    CCPLOT(con, curve, a, plot, out);
    if (r.NOGNU == 0) {
        PlotSwitches script = curve;
        // The script gets the caller's NOPERC back but keeps the other switches forced above.
        script.NOPERC = set.NOPERC;
        AnalysisPlot s = a;
        s.IFREQ = 0;
        GGPLOT(con, script, s, plot);
    }
    return o;
}

} // namespace pp
