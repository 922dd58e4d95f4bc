/*
 * Analyses one period of a sampled curve into harmonics and distortion indices. DFOURD checks the
 * window with fourierWindowProblem, limits the number of harmonics, stops at an all-zero period,
 * and passes the samples to fourierSeries, which does the arithmetic without any output. The rows
 * then go to the shared AnalysisResults, and Report sends the text to screen and log as the mode
 * asks. Since fourierSeries checks nothing itself, the window has to be checked before it is
 * called.
 */
#include "postproc/analysis/Dfourd.h"

#include "postproc/analysis/FourierSums.h"
#include "postproc/analysis/Hartif.h"
#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/session.h"
#include "common/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pp {

namespace {

constexpr int kMaxHarmonics = 3000;
// The limit is a harmonic number counted from 0, so up to 129 rows appear, which is where the 129
// in DFOURD comes from.
constexpr int kScreenRows = 128; // the screen lists harmonics up to this one
using rz::math::kPi;

// Where a report mode sends its lines: 0 screen and log, 1 screen, -1 nowhere.
class Report {
public:
    // Holds a reference to the console, so a Report must not outlive it.
    Report(Console& con, int mode) : con_(con), mode_(mode) {}
    void both(const std::string& t)
    {
        screen(t);
        log(t);
    }
    void screen(const std::string& t)
    {
        if (mode_ == 0 || mode_ == 1)
            con_.print(t);
    }
    void log(const std::string& t)
    {
        if (mode_ == 0)
            con_.log(t, 0);
    }
    // Any mode other than 0 and 1 counts as silent, not just -1.
    bool silent() const { return mode_ != 0 && mode_ != 1; }
    // "<CR> to continue " and a line from the keyboard, also while commands
    // come from a command file; the end of input goes on.
    void pause()
    {
        if (mode_ == 0 || mode_ == 1) {
            con_.print("<CR> to continue ");
            con_.keyboardLine();
        }
    }

private:
    Console& con_;
    int mode_;
};

// Short form for messages, with up to six significant digits: 60.0 prints as 60.
std::string num(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

// The 23 indices, the lines naming a zero base, and the explanation of the
// first analysis of a run.
void reportIndices(Report& rep, const FourierSeries& fs, bool explain)
{
    const FourierIndices& ix = fs.ix;
    // Screen and log get different headings because the screen's one points the reader to the log
    // file.
    rep.screen("\nAll the values saved in murvain.log if NOLOG=0. Derived from table:\n");
    rep.log("\n Derived from table:\n");
    rep.both(fformat("(A,1P,E12.4,A,E12.4,A,E12.4)",
                     {" 1) RMS   Fund. = ", ix.fund, "  Dist. = ", ix.dist, "   Total = ", ix.total}));
    const auto valueLine = [&](const char* text, double v, const char* unit) {
        // T62 moves to column 62 whatever the length of the text, which keeps the equals signs and
        // values in one column.
        rep.both(fformat("(A,T62,A,1P,E12.4,A)", {text, "= ", v, unit}));
    };
    valueLine(" 2) THD", ix.thd, " %");
    valueLine(" 3) THD EVEN", ix.thdEven, " %");
    valueLine(" 4) THD ODD", ix.thdOdd, " %");
    valueLine(" 5) THD balanced", ix.thdBal, " %");
    valueLine(" 6) THD residual", ix.thdRes, " %");
    valueLine(" 7) K factor (for transformer derating, ANSI 57.110)", ix.K, "");
    valueLine(" 8) Total TIF IEEE Std. 519", ix.tif, "");
    valueLine(" 9) Balanced TIF IEEE Std. 519", ix.tifBal, "");
    valueLine("10) Residual TIF IEEE Std. 519", ix.tifRes, "");
    valueLine("11) Total C message index", ix.cmsg, "");
    valueLine("12) Balanced C message index", ix.cmsgBal, "");
    valueLine("13) Residual C message index", ix.cmsgRes, "");
    valueLine("14) Total I.T or V.T product IEEE Std. 519", ix.it, "");
    valueLine("15) Balanced I.T or V.T product IEEE Std. 519", ix.itBal, "");
    valueLine("16) Residual I.T or V.T product IEEE Std. 519", ix.itRes, "");
    valueLine("17) Distortion index DIN=THD/SQRT(1+THD**2)", ix.din, " %");
    valueLine("18) Mean value   Vmean", ix.vmean, "");
    rep.both(fformat("(A,1P,E12.4,A,E12.4)",
                     {"19) Peak value         Vpeak+ = ", ix.vpeakPos, "          Vpeak- = ", ix.vpeakNeg}));
    valueLine("20) Crest factor max Vpeak/Vrms", ix.crest, "");
    valueLine("21) Capacitor overload factor IEC 1000-2-2-Part 2", ix.capacitor, "");
    valueLine("22) Form factor  RMS/Vmean", ix.form, "");
    valueLine("23) Zero frequency component", ix.zeroFreq, "");
    for (const std::string& z : fs.zeroBases)
        rep.both(z + "\n");
    rep.pause();

    if (explain) {
        static const char* const kExplanation[] = {
            "Summary statistics  RMS  and  THD  of the preceding line now will be explained",
            "briefly this one time only (the present explanation will not be repeated).",
            "RMS  and  THD  are acronyms for the  Root Mean Square (or effective) value",
            "and the  Total Harmonic Distortion,  respectively.  Each of these two",
            "statistics is produced by taking the square root of the sum of the squares of",
            "printed entries only.  For  THD,  the column labeled  \"Fraction of fundamental\"",
            "is used,  but the first two rows are ignored,  and the result is multiplied by",
            "100 to convert per unit to percent.  For  RMS, every entry of the  \"Complex",
            " amplitude\"  column is used, and the result is divided by the square root of 2.",
            "TIF is for Telephone Influence Factor",
            ""};
        for (const char* l : kExplanation)
            rep.both(std::string(l) + "\n");
        rep.pause();
    }
}

} // namespace

// Checks run from the cheapest to the sample loop, and each relies on the ones before it: by the
// time samples are read, the whole window is known to lie inside the curve. The first problem
// found is the one reported.
std::string fourierWindowProblem(const PlotArrays& plot, int p, int n, double f1, const char* analysis)
{
    // Plot arrays without a curve count as having no rows, so every window on them is refused
    // before a sample is read.
    const int rows = plot.cols >= 1 ? plot.rows : 0;
    // Written as a negated comparison so that NaN is refused as well; f1 <= 0 would let it
    // through.
    if (!(f1 > 0))
        return std::string("The ") + analysis + " analysis at " + num(f1) +
               " Hz is refused: the fundamental frequency must be positive.";
    const std::string window =
        std::string("The ") + analysis + " window of " + std::to_string(n) + " points from point " + std::to_string(p);
    if (n < 2)
        return window + " is refused: a period needs at least 2 points.";
    if (p < 1)
        return window + " is refused: the first point must be 1 or more.";
    // Added in 64 bits because a large p plus n could overflow an int. With 100 rows, p = 51 and n
    // = 50 end at row 100 and pass, while n = 51 is refused.
    if (static_cast<long long>(p) + n - 1 > rows)
        return window + " is refused: the curve has " + std::to_string(rows) + " points.";
    for (int i = p; i < p + n; ++i) {
        // plot.y counts rows from 1 but XPLOT is indexed from 0, hence the i - 1 in the message.
        const double v = plot.y(i, 1);
        if (!std::isfinite(v))
            return window + " is refused: the sample of point " + std::to_string(i) + " (at " +
                   num(plot.XPLOT[static_cast<std::size_t>(i - 1)]) + ") is " +
                   (std::isnan(v) ? "not a number" : "infinite") + ".";
    }
    return {};
}

FourierSeries fourierSeries(std::span<const double> y, int NH, double f1)
{
    FourierSeries r;
    const int n = static_cast<int>(y.size());
    const int nh = std::max(NH, 0);
    // The fundamental is needed even when the table asks for fewer harmonics.
    const int kmax = std::max(nh, 1);
    // One entry more than kmax, since the index is the harmonic number and 0 is the mean.
    r.A.assign(static_cast<std::size_t>(kmax) + 1, 0.0);
    r.B.assign(static_cast<std::size_t>(kmax) + 1, 0.0);
    double vmax = -1e30, vmin = 1e30, sa = 0, sy = 0;
    for (double v : y) {
        if (v >= vmax)
            vmax = v;
        if (v <= vmin)
            vmin = v;
        sa += std::fabs(v);
        sy += v;
    }

    const TrigTable trig(n);
    for (int k = 0; k <= kmax; ++k) {
        double s, c;
        harmonicSums(y, k, trig, s, c);
        r.A[static_cast<std::size_t>(k)] = 2.0 / n * s;
        r.B[static_cast<std::size_t>(k)] = 2.0 / n * c;
    }
    // The factor 2/n is right for harmonics but doubles the mean. Samples 3, 5, 3, 5 sum to 16,
    // giving 2/4 * 16 = 8, and half of that is the mean of 4.
    r.A[0] /= 2;
    r.B[0] /= 2;

    // The sums of a period without some content never cancel exactly: a
    // coefficient below the rounding of the samples is none.
    const double noise = kRoundingLevel * std::max(std::fabs(vmax), std::fabs(vmin));
    // With a peak of 1000 the limit is 1e-9. Sine and cosine parts are cut separately, so a pure
    // sine gets an exact 0 for its cosine part and a clean phase.
    for (int k = 0; k <= kmax; ++k) {
        double& a = r.A[static_cast<std::size_t>(k)];
        double& b = r.B[static_cast<std::size_t>(k)];
        if (std::fabs(a) <= noise)
            a = 0;
        if (std::fabs(b) <= noise)
            b = 0;
    }
    // Taken after the cut above, so a fundamental made of rounding alone is exactly 0 here instead
    // of a tiny divisor that would blow up every ratio.
    r.M1 = std::sqrt(r.A[1] * r.A[1] + r.B[1] * r.B[1]);
    const bool noFundamental = r.M1 <= noise;
    // With no fundamental every ratio to it is taken as 0 and nothing is
    // too small beside it.
    const double u = noFundamental ? 0.0 : 1.0 / r.M1;
    // A second cut, now relative to the fundamental: with M1 = 100, coefficients below 1e-5 become
    // 0. M1 and u keep their values from before it.
    if (u != 0)
        for (int k = 0; k <= kmax; ++k) {
            double& a = r.A[static_cast<std::size_t>(k)];
            double& b = r.B[static_cast<std::size_t>(k)];
            if (std::fabs(a) * u < 1e-7)
                a = 0;
            if (std::fabs(b) * u < 1e-7)
                b = 0;
        }

    double ST = 0, SD = 0, R = 0, Reven = 0, Rodd = 0, Rres = 0, Rbal = 0, CAP = 0;
    double SK1 = 0, SK0 = 0, TT = 0, TTres = 0, TTbal = 0, CC = 0, CCres = 0, CCbal = 0;
    // Rows run from 0 to nh - 1. The coefficient of harmonic nh is computed and stays in A and B,
    // but it has no row and enters no index.
    r.rows.resize(static_cast<std::size_t>(nh));
    for (int k = 0; k < nh; ++k) {
        HarmonicRow& row = r.rows[static_cast<std::size_t>(k)];
        row.A = r.A[static_cast<std::size_t>(k)];
        row.B = r.B[static_cast<std::size_t>(k)];
        const double P = row.A * row.A + row.B * row.B;
        row.M = std::sqrt(P);
        // For sine form, in degrees. The stored cosine phase is 90 less and kept above -180: a
        // phase of 30 is stored as -60, while -100 would give -190 and is stored as 170.
        row.phase = std::atan2(row.B, row.A) * 180 / kPi;
        row.fraction = row.M * u;
        // A sin(kwt) + B cos(kwt) = M sin(kwt + phase) = M cos(kwt + phase - 90):
        // the phase of the engine's cosine source that rebuilds the harmonic.
        row.stored = row.phase - 90 <= -180 ? row.phase + 270 : row.phase - 90;
        const double rr = row.fraction * row.fraction;
        // Orders divisible by 3 go to the residual sums and the others to the balanced ones. Order
        // 0 also passes this test, but the k >= 1 and k >= 2 conditions below keep it out of both.
        const bool residual = k % 3 == 0;

        ST += P;
        // The total is later sqrt(ST / 2), which suits sine amplitudes, but the r.m.s. of a
        // constant is the constant itself. Doubling its square makes up for that: a mean of 3 and
        // a harmonic of squared amplitude 32 give sqrt((18 + 32) / 2) = 5.
        if (k == 0)
            ST *= 2;
        // Distortion starts at order 2, so neither the mean nor the fundamental enters THD.
        if (k >= 2) {
            SD += P;
            R += rr;
            (k % 2 == 0 ? Reven : Rodd) += rr;
            (residual ? Rres : Rbal) += rr;
            CAP += double(k) * k * rr;
        }
        if (k >= 1) {
            const double F = k * f1;
            const double W = HARTIF(F);
            // K is the mean of the squared orders weighted by squared amplitude. A fundamental of
            // 1 with a fifth harmonic of 0.2 gives (1 + 25 * 0.04) / 1.04, about 1.92.
            SK1 += double(k) * k * P;
            SK0 += P;
            const double tt = P * W * W;
            TT += tt;
            (residual ? TTres : TTbal) += tt;
            // The C-message weight of a harmonic is its TIF weight over 5F,
            // and the index sums squares of weighted amplitudes.
            const double c = ratioOrZero(W, 5 * F);
            const double cc = P * c * c;
            CC += cc;
            (residual ? CCres : CCbal) += cc;
        }
    }

    FourierIndices& ix = r.ix;
    // Tests the r.m.s. of everything but the mean against the noise level. It also guards the
    // division by SK0 for the K factor, which is given as 1 in that case.
    const bool noAlternating = std::sqrt(SK0 / 2) <= noise;
    ix.total = std::sqrt(ST / 2);
    // A copy for use as divisor: a total within the noise becomes 0 here so that ratioOrZero
    // returns 0, while ix.total keeps the computed value for the listing.
    const double total = ix.total <= noise ? 0.0 : ix.total;
    ix.dist = std::sqrt(SD / 2);
    // The r.m.s. of the fundamental alone: the mean is a component of its own.
    ix.fund = r.M1 / std::sqrt(2.0);
    ix.thd = 100 * std::sqrt(R);
    ix.thdEven = 100 * std::sqrt(Reven);
    ix.thdOdd = 100 * std::sqrt(Rodd);
    ix.thdBal = 100 * std::sqrt(Rbal);
    ix.thdRes = 100 * std::sqrt(Rres);
    ix.K = noAlternating ? 1.0 : SK1 / SK0;
    ix.it = std::sqrt(TT / 2);
    ix.itBal = std::sqrt(TTbal / 2);
    ix.itRes = std::sqrt(TTres / 2);
    ix.tif = ratioOrZero(ix.it, total);
    ix.tifBal = ratioOrZero(ix.itBal, total);
    ix.tifRes = ratioOrZero(ix.itRes, total);
    ix.cmsg = ratioOrZero(std::sqrt(CC / 2), total);
    ix.cmsgBal = ratioOrZero(std::sqrt(CCbal / 2), total);
    ix.cmsgRes = ratioOrZero(std::sqrt(CCres / 2), total);
    // Back from percent to per unit for the formula. A THD of 75 % gives 0.75 / sqrt(1.5625) =
    // 0.6, so DIN is 60 %.
    const double x = ix.thd / 100;
    ix.din = 100 * x / std::sqrt(x * x + 1);
    ix.vpeakPos = vmax;
    ix.vpeakNeg = vmin;
    ix.crest = ratioOrZero(std::max(std::fabs(vmax), std::fabs(vmin)), total);
    // Mean of the absolute values, unlike zeroFreq below, which is the signed mean. Samples 1 and
    // -1 give a vmean of 1 and a zeroFreq of 0.
    ix.vmean = n > 0 ? sa / n : 0.0;
    ix.form = ratioOrZero(ix.total, ix.vmean);
    // A capacitor's current grows with each harmonic's order: its r.m.s.
    // over that of the fundamental alone counts the fundamental as well.
    ix.capacitor = u != 0 ? std::sqrt(1.0 + CAP) : 0.0;
    ix.zeroFreq = n > 0 ? sy / n : 0.0;
    // Same relative limit as for the coefficients, so the listed mean and the table's row 0 treat
    // a tiny offset alike.
    if (std::fabs(ix.zeroFreq) * u < 1e-7 && u != 0)
        ix.zeroFreq = 0;

    if (noFundamental)
        r.zeroBases.push_back("The fundamental amplitude is 0: fractions, THD values, DIN and the capacitor factor are given as 0.");
    if (noAlternating)
        r.zeroBases.push_back("There is no alternating content: the K factor is given as 1.");
    if (total == 0)
        r.zeroBases.push_back("The RMS value is 0: TIF, C message indices and the crest factor are given as 0.");
    return r;
}

FourierStatus DFOURD(Console& con, const PlotArrays& plot, AnalysisResults& res, int p, int n, int& NH, double f1,
                     int mode, double& K, double& THD, int ithd)
{
    Report rep(con, mode);
    const std::string problem = fourierWindowProblem(plot, p, n, f1);
    if (!problem.empty()) {
        // Printed straight to the console and not through Report, so a silent call also tells why
        // it was refused. NH, K, THD and the result arrays are still untouched at this point.
        con.print(problem + "\n");
        if (mode == 0)
            con.log(problem + "\n", 0);
        return FourierStatus::Refused;
    }

    // The caller's value is kept to detect a reduction. A period of 64 points allows at most 32
    // harmonics, so a request for 50 is lowered and the caller sees 32 in NH.
    const int asked = NH;
    NH = std::min(NH, kMaxHarmonics);
    NH = std::min(NH, n / 2);
    if (NH != asked)
        con.print(fformat("(A,I6,A,I6)", {"Number of harmonics reduced from ", asked, " to", NH}));
    const int nh = std::max(NH, 0);
    // Old results are cleared before the all-zero test, so a period without content leaves zeros
    // rather than the previous analysis. The last entry, at nh, stays 0 because the table ends at
    // nh - 1.
    res.HARMAMP.assign(static_cast<std::size_t>(nh) + 1, 0.0);
    res.HARMPHS.assign(static_cast<std::size_t>(nh) + 1, 0.0);

    if (mode == 0) {
        rep.log(fformat("(A,I6,A)", {"Begin the Fourier series computation using", n, "  equidistant points."}));
        rep.log("The first two points (ordinates),  followed by the last two,  follow  ...\n");
        // The window check guarantees two points, so row p + 1 exists. The fourth value is the row
        // just after the period, which may lie beyond the curve and is then left out.
        std::vector<FArg> ends{plot.y(p, 1), plot.y(p + 1, 1), plot.y(p + n - 1, 1)};
        if (p + n <= plot.rows)
            ends.emplace_back(plot.y(p + n, 1));
        rep.log(fformat("(1P,4E20.11)", ends));
    }

    const auto y = periodOf(plot, p, n);
    double sa = 0;
    for (double v : y)
        sa += std::fabs(v);
    // An all-zero period reports K and THD as 0, whereas fourierSeries would give K as 1, and it
    // does not count as an analysis in NFOUREX.
    if (sa == 0) {
        if (ithd != 1) {
            rep.screen("All your values for this cycle are null.\n");
            rep.screen("The Fourier analysis is stopped\n");
        }
        K = 0;
        THD = 0;
        return FourierStatus::AllZero;
    }

    rep.both("Coefficients of the resultant Fourier series follow. \"Complex amplitude\"\n");
    rep.both("is the square root of the sum of the squares of the cosine and sine\n");
    rep.both("coefficients.   \"Fraction of fundamental\"  applies to this amplitude.\n");
    if (nh > 129)
        rep.screen("Wait, please, I am working...\n");

    const FourierSeries fs = fourierSeries(y, nh, f1);

    rep.both("Harmonic            Cosine              Sine           Complex         Phase   Fraction of\n");
    rep.both("  number       coefficient       coefficient         amplitude       Degrees   fundamental\n");
    for (int k = 0; k < nh; ++k) {
        const HarmonicRow& row = fs.rows[static_cast<std::size_t>(k)];
        // Stored before the silent test, so that silent calls still fill the arrays read by later
        // plots and card files.
        res.HARMAMP[static_cast<std::size_t>(k)] = row.M;
        res.HARMPHS[static_cast<std::size_t>(k)] = row.stored;
        if (rep.silent())
            continue;
        // Cosine comes before sine, in the order of the headings. 0P ends the 1P scale factor,
        // which would otherwise print the phase and fraction ten times too large.
        const std::string line =
            fformat("(1P,I8,3E18.9,0P,F14.7,F14.7)", {k, row.B, row.A, row.M, row.phase, row.fraction});
        rep.log(line);
        if (k <= kScreenRows)
            rep.screen(line);
        // Stops after each 18 rows, first at k = 17, but just when the whole table fits on the
        // screen listing; longer tables run through without stopping.
        if ((k + 1) % 18 == 0 && nh <= 129)
            rep.pause();
    }
    if (nh > kScreenRows)
        con.print(fformat("(A,I5,A)", {"More values, up to ", nh, " in murvain.log"}));
    rep.pause();

    // NFOUREX is read here before it is raised below, so the first analysis sees 0 and gets the
    // explanation.
    if (!rep.silent())
        reportIndices(rep, fs, res.NFOUREX < 1);
    const FourierIndices& ix = fs.ix;
    ++res.NFOUREX;
    K = ix.K;
    THD = ix.thd;
    return FourierStatus::Done;
}

} // namespace pp
