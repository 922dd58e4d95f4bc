/*
 * Takes one period of samples apart into Hartley components, prints them as a table and keeps
 * their magnitudes in the analysis results. The sums of the harmonics are finished before the
 * first row is printed, because each row's fraction needs the amplitude of harmonic 1. Values at
 * rounding level are then cleared, so the stored arrays match the printed rows. The bar chart is a
 * separate step that draws from an amplitude vector handed in by the caller.
 */
#include "postproc/analysis/Hartley.h"

#include "postproc/analysis/FourierSums.h"
#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/session.h"
#include "common/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace pp {

namespace {

using rz::math::kPi;
constexpr double kNegligible = 1e-7; // beside the fundamental
constexpr int kRowsPerScreen = 18;

} // namespace

FourierStatus HARTLEY(Console& con, const PlotArrays& plot, AnalysisResults& res, int i0, int N, int& NFORSP,
                      double FREQFR, int NOLOG)
{
    const auto screen = [&](const std::string& t) {
        if (NOLOG != -1)
            con.print(t);
    };
    const auto both = [&](const std::string& t) {
        screen(t);
        con.log(t, NOLOG);
    };
    const auto pause = [&] {
        if (NOLOG != -1) {
            con.print("<CR> to continue ");
            con.keyboardLine();
        }
    };

    // The check comes before the result arrays and NFORSP are touched, so a refusal leaves earlier
    // results intact.
    const std::string problem = fourierWindowProblem(plot, i0, N, FREQFR, "Hartley");
    if (!problem.empty()) {
        con.message(problem + "\n", NOLOG);
        return FourierStatus::Refused;
    }

    constexpr std::size_t kSize = kHartleyHarmonics + 1;
    res.HARTA.assign(kSize, 0.0);
    res.HARTB.assign(kSize, 0.0);
    res.HARMAMP.assign(kSize, 0.0);
    NFORSP = std::min(NFORSP, kHartleyHarmonics);
    // A negative NFORSP stays as the caller gave it; nh is the count that sizes the work arrays.
    const int nh = std::max(NFORSP, 0);

    if (NOLOG == 0) {
        con.log(fformat("(A,I6,A)", {"Begin the Hartley series computation using", N, "  equidistant points."}), 0);
        con.log("The first two points(ordinates),  followed by the last two,  follow  ...\n", 0);
        std::vector<FArg> ends{plot.y(i0, 1), plot.y(i0 + 1, 1), plot.y(i0 + N - 1, 1)};
        // The point after the period exists only when the period ends early.
        if (i0 + N <= plot.rows)
            ends.emplace_back(plot.y(i0 + N, 1));
        con.log(fformat("(1P,4E20.11)", ends), 0);
    }
    both("Coefficients of the resultant Hartley series follow.\n");
    both("\"Amplitude\" is the Hartley component. \"Fraction of fundamental\"\n");
    both(" applies to this amplitude.\n");

    const auto y = periodOf(plot, i0, N);
    const TrigTable trig(N);
    std::vector<double> even(static_cast<std::size_t>(nh) + 1), odd(static_cast<std::size_t>(nh) + 1);
    // Runs one harmonic past the table's last row: with NFORSP = 1 only harmonic 0 is printed, yet
    // harmonic 1 is still summed to serve as the fundamental.
    for (int n = 0; n <= nh; ++n) {
        double s, c;
        harmonicSums(y, n, trig, s, c);
        const auto k = static_cast<std::size_t>(n);
        // The signs are dropped here. With N = 100, c = 50 and s = 0, both components become 0.5
        // while the even part is 1.
        res.HARTA[k] = std::fabs((c - s) / N);
        res.HARTB[k] = std::fabs((c + s) / N);
        // A constant's amplitude is its mean: the two Hartley components of
        // harmonic 0 are the same wave, not the two halves of one.
        even[k] = (n == 0 ? 1 : 2) * c / N;
        odd[k] = -2 * s / N;
    }

    double peak = 0;
    for (double v : y)
        peak = std::max(peak, std::fabs(v));
    const double A1 = nh >= 1 ? std::hypot(even[1], odd[1]) : 0.0;
    // Sums over a period without a fundamental never cancel exactly.
    const double u = A1 <= kRoundingLevel * peak ? 0.0 : 1.0 / A1;

    both("Harmonic         H(+)         H(-)       H even        H odd    Amplitude       Phase  Fraction of\n");
    both("  number                                                                 (Degrees)  fundamental\n");
    for (int n = 0; n < nh; ++n) {
        const auto k = static_cast<std::size_t>(n);
        double &hp = res.HARTA[k], &hm = res.HARTB[k];
        double e = even[k], o = odd[k];
        double a = std::hypot(e, o);
        // The quarter turn refers the angle to a sine: e = 1, o = 0 gives 90 degrees, and e = 0, o
        // = -1 gives 0. Results lie between -90 and 270.
        double phase = std::atan2(o, e) * 180 / kPi + 90;
        // Taken before the clearing below, so the test on r sees the unrounded amplitude.
        const double r = a * u;
        // What stays below the rounding of the samples is no content.
        for (double* v : {&a, &hp, &hm, &e, &o})
            if (std::fabs(*v) <= kRoundingLevel * peak)
                *v = 0;
        if (u != 0) {
            // hp and hm are references, so clearing them also clears HARTA and HARTB. With a
            // fundamental of 100, anything under 1e-5 goes to 0.
            for (double* v : {&a, &hp, &hm, &e, &o})
                if (std::fabs(*v) * u < kNegligible)
                    *v = 0;
            if (r < kNegligible)
                phase = 0;
        }
        if (a == 0)
            phase = 0;
        both(fformat("(1P,I8,5E13.5,0P,F12.7,F13.7)", {n, hp, hm, e, o, a, phase, r}));
        res.HARMAMP[k] = a;
        // Holds the screen after rows 18, 36 and so on.
        if ((n + 1) % kRowsPerScreen == 0)
            pause();
    }
    if (u == 0)
        both("The fundamental amplitude is 0: the fractions of fundamental are given as 0.\n");
    pause();
    return FourierStatus::Done;
}

void HHPLOT(Console& con, PlotSwitches& set, const std::vector<double>& HARMAMP, const SpectrumPlot& plot,
            const PlotOutput& out)
{
    // The legend width is set on a copy, which leaves the caller's plot description as it was.
    SpectrumPlot sp = plot;
    sp.legendWidth = 15;
    harmonicBarPlot(con, set, HARMAMP, sp, frames::HHPLOT, out);
}

} // namespace pp
