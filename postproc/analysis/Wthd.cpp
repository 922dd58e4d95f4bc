/*
 * Measures how far each run's spectrum departs from its fundamental and summarises that over the
 * runs. WTHD checks the request, finds the fundamental row, logs an amplitude table per frequency,
 * then sums squared amplitudes by class for each run and turns the sums into percentages and RMS
 * values. The statistics over the runs are taken from those stored values and logged below two
 * further tables. When the total distortion varies, histogram bins it, writes the bins back into
 * the same result and supplies the arrays that the drawing lambda plots.
 */
#include "postproc/analysis/Wthd.h"

#include "postproc/analysis/Idfourd.h"
#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/session.h"
#include "postproc/plot/AxisHelpers.h"
#include "postproc/plotkit/PlotKit.h"
#include "common/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace pp {

namespace {

using rz::math::kSqrt2;
// Index into a run's quantities; it has to follow the order in which WTHD fills v, where pct(DIST)
// is the eighth entry.
constexpr int kTotalDistortion = 7;
// Entries 0 to 7 are percentages and the RMS values start at index 8, so this is both a count and
// the start of the second table.
constexpr int kPercentages = 8;
constexpr int kCurvePoints = 100;

std::string dashes(int n) { return std::string(std::size_t(n), '-') + "\n"; }

// The statistics lines under a table of `n` quantities from `first`.
std::string statisticsLines(const SeriesStatistics& s, int first, int n, int width)
{
    std::string t = dashes(width);
    // Labels are padded to six characters, the width of the run number in runLine, so that the
    // statistics stand under their columns.
    const std::array<std::pair<const char*, const std::array<double, kSeriesQuantities>*>, 4> rows{
        {{"MIN   ", &s.min}, {"MEAN  ", &s.mean}, {"MAX   ", &s.max}, {"STDDEV", &s.stddev}}};
    for (const auto& [label, values] : rows) {
        std::vector<FArg> items{label};
        for (int q = first; q < first + n; ++q)
            items.emplace_back((*values)[std::size_t(q)]);
        t += fformat("(A,1P," + std::to_string(n) + "E12.4)", items);
    }
    return t + dashes(width) + "\n\n";
}

std::string runLine(int j, const std::array<float, kSeriesQuantities>& v, int first, int n)
{
    std::vector<FArg> items{j};
    for (int q = first; q < first + n; ++q)
        items.emplace_back(double(v[std::size_t(q)]));
    return fformat("(I6,1P," + std::to_string(n) + "E12.4)", items);
}

// Plot-ready data: the counts are kept as doubles beside the centres and bottoms, one entry per
// bin, and xs and ys hold the normal curve.
struct Histogram {
    std::vector<double> centres, bottoms, counts, xs, ys;
    double xlo = 0, xhi = 1, xstep = 1, ymax = 1, ystep = 1;
};

// Needs a total distortion with a deviation above 0, since sigma is a divisor below; WTHD returns
// before this call otherwise. Besides its return value it fills s.NB and s.counts.
Histogram histogram(SeriesStatistics& s, int NFILES)
{
    Histogram h;
    // The bin count is 1 + log2(NFILES) rounded to the nearest integer, 0.6931472 being ln 2. For
    // 100 runs, 6.64 + 1.5 = 8.14 is cut to 8 bins.
    const int NB = static_cast<int>(std::log(float(NFILES)) / 0.6931472f + 1.5f);
    s.NB = NB;
    s.counts.assign(std::size_t(NB), 0);
    double tmin = s.min[kTotalDistortion], tmax = s.max[kTotalDistortion];
    const double dx = (tmax - tmin) / NB;
    for (const auto& run : s.runs) {
        const double t = run[kTotalDistortion];
        for (int i = 1; i <= NB; ++i) {
            // The upper edge of one bin and the lower edge of the next come from the same
            // expression, so no value falls between them. With 4 bins from 2 to 10, dx is 2 and a
            // value of 4 goes to bin 2, which spans 4 to 6.
            const double lo = tmin + (i - 1) * dx, hi = tmin + i * dx;
            // The last bin closes the range, so the largest run always lands.
            if (t >= lo && (t < hi || i == NB)) {
                ++s.counts[std::size_t(i - 1)];
                break;
            }
        }
    }
    for (int i = 1; i <= NB; ++i) {
        h.centres.push_back(tmin + (i - 0.5) * dx);
        h.bottoms.push_back(0.0);
        h.counts.push_back(s.counts[std::size_t(i - 1)]);
    }
    int ticks = 0;
    // The bins and centres are finished before ESCALA is handed tmin and tmax, so they rest on the
    // plain range whatever it does to its arguments.
    h.xstep = ESCALA(tmin, tmax, ticks);
    // One further step on each side leaves room for the outer bars and the tails of the curve.
    h.xlo = ROUNDD(tmin, h.xstep) - h.xstep;
    h.xhi = ROUNDE(tmax, h.xstep) + h.xstep;
    const double cmax = *std::max_element(h.counts.begin(), h.counts.end());
    double zero = 0, top = cmax;
    h.ystep = ESCALA(zero, top, ticks);
    h.ymax = ROUNDE(cmax, h.ystep);
    const double mean = s.mean[kTotalDistortion], sigma = s.stddev[kTotalDistortion];
    for (int i = 1; i <= kCurvePoints; ++i) {
        const double x = h.xlo + (i - 1) * (h.xhi - h.xlo) / 101;
        const double z = (x - mean) / sigma;
        h.xs.push_back(x);
        // The curve is scaled to the tallest bar, not to equal area: it reaches cmax at the mean
        // and about 0.61 of cmax one deviation away.
        h.ys.push_back(cmax * std::exp(-0.5 * z * z));
    }
    return h;
}

} // namespace

// Each refusal returns the result as it stands, with R 0 and no runs, so a caller can tell from R
// whether statistics exist.
SeriesStatistics WTHD(Console& con, const PlotSwitches& set, const AnalysisResults& res, const SeriesRequest& r,
                      const PlotOutput& out)
{
    SeriesStatistics s;
    const int nolog = set.NOLOG;
    const int N = r.NPOINT0, M = r.NFILES;
    if (M <= 0) {
        con.message("There are no runs in the series: no distortion statistics.\n", nolog);
        return s;
    }
    if (N < 1 || N > res.surfRows || M > res.surfCols || res.SURFAXIS.size() < std::size_t(N) ||
        res.SURFTAB.size() < std::size_t(res.surfRows) * std::size_t(res.surfCols)) {
        con.message("The surface table does not hold " + std::to_string(N) + " frequencies by " + std::to_string(M) +
                        " runs: no distortion statistics.\n",
                    nolog);
        return s;
    }
    const auto& f = res.SURFAXIS;
    // Row k and column j count from 1; the stride is surfRows, not N, because the table may hold
    // more rows than the request.
    auto x = [&](int k, int j) {
        return res.SURFTAB[std::size_t(j - 1) * std::size_t(res.surfRows) + std::size_t(k - 1)];
    };
    // Only the first N abscissae are searched, so the row found lies within the request. It counts
    // from 1, which leaves 0 free to mean none.
    const int R = fundamentalRow(std::span<const double>(f).first(std::size_t(N)), r.FREQFR);
    if (R == 0) {
        con.print("\n\nWARNING!, No fundamental found\nReview freqfr in murvain.ini, or in your SET command line\n\n\n");
        return s;
    }
    const double fR = f[std::size_t(R - 1)];
    // Below 1 Hz the integer oR would be 0 and the division that gives the order would fail.
    if (fR < 1.0) {
        con.message("The fundamental row is below 1 Hz: no distortion statistics.\n", nolog);
        return s;
    }
    s.R = R;

    std::string t = "\n" + std::string(20, ' ') + std::string(18, '-') + "  A M P L I T U D E  " +
                    std::string(17, '-') + "\n";
    t += "NUMBER  FREQUENCY     MIN.          MEAN          MAX.         STD.DEVIATION\n";
    t += dashes(76);
    for (int k = 1; k <= N; ++k) {
        double lo = x(k, 1), hi = x(k, 1), sum = 0;
        for (int j = 1; j <= M; ++j) {
            lo = std::min(lo, x(k, j));
            hi = std::max(hi, x(k, j));
            sum += x(k, j);
        }
        // The mean is rounded to single precision before the deviations are taken from it.
        const double mean = float(sum / M);
        double sq = 0;
        for (int j = 1; j <= M; ++j)
            sq += (mean - x(k, j)) * (mean - x(k, j));
        t += fformat("(I6,1P,5E14.6)", {k, f[std::size_t(k - 1)], lo, mean, hi, std::sqrt(sq / M)});
    }
    t += dashes(76);
    // Passing 0 instead of nolog sends the table to the log whatever the switch says.
    con.log(t, 0);

    const int oR = static_cast<int>(fR);
    for (int j = 1; j <= M; ++j) {
        // The table holds peak amplitudes; dividing by the square root of 2 gives the RMS value,
        // and sqrt(S / 2) does the same for sums of squares.
        const double F1 = x(R, j) / kSqrt2;
        double TOTAL = 0, DIST = 0, SUB = 0, HARM = 0, INTER = 0, ABOVE = 0, EVEN = 0, ODD = 0, BAL = 0, RES = 0;
        for (int k = 1; k <= N; ++k) {
            const double fk = f[std::size_t(k - 1)];
            // The order is an integer quotient, while multiple needs an exact ratio. With a 50 Hz
            // fundamental, 150 Hz has order 3 and counts in HARM, ODD and RES, and 250 Hz in HARM,
            // ODD and BAL. 175 Hz also has order 3 but ratio 3.5, so it goes to INTER and, by its
            // order alone, to RES. 25 Hz has order 0 and goes to SUB.
            const long long h = static_cast<long long>(fk) / oR;
            const double ratio = fk / fR;
            const bool multiple = ratio == std::trunc(ratio);
            const double p = x(k, j) * x(k, j);
            TOTAL += p;
            if (k != R)
                DIST += p;
            if (h == 0)
                SUB += p;
            // Comparing rows instead of frequencies relies on SURFAXIS rising with k.
            if (k > R) {
                (multiple ? HARM : INTER) += p;
                ABOVE += p;
                if (multiple)
                    (h % 2 == 0 ? EVEN : ODD) += p;
                if (multiple && h % 3 != 0)
                    BAL += p;
                if (h % 3 == 0)
                    RES += p;
            }
        }
        if (F1 == 0)
            con.message("Run " + std::to_string(j) +
                            " has a zero fundamental: its distortion percentages are given as 0.\n",
                        nolog);
        // With a fundamental of 100 and two other rows of 3 and 4, DIST is 25 and F1 is 70.71, so
        // the result is 100 * 3.536 / 70.71 = 5 percent. A zero F1 gives 0 instead of a division
        // by zero.
        auto pct = [&](double S) { return F1 == 0 ? 0.0 : 100 * std::sqrt(S / 2) / F1; };
        // The order here is a contract with the table headings, kTotalDistortion and kPercentages;
        // change them together.
        const std::array<double, kSeriesQuantities> v{pct(EVEN),
                                                      pct(ODD),
                                                      pct(BAL),
                                                      pct(RES),
                                                      pct(SUB),
                                                      pct(ABOVE),
                                                      pct(INTER),
                                                      pct(DIST),
                                                      F1,
                                                      std::sqrt(SUB / 2),
                                                      std::sqrt(HARM / 2),
                                                      std::sqrt(INTER / 2),
                                                      std::sqrt(DIST / 2),
                                                      std::sqrt(TOTAL / 2)};
        std::array<float, kSeriesQuantities> stored{};
        for (int q = 0; q < kSeriesQuantities; ++q)
            stored[std::size_t(q)] = float(v[std::size_t(q)]);
        s.runs.push_back(stored);
    }
    for (int q = 0; q < kSeriesQuantities; ++q) {
        // runs[0] exists because M is at least 1 here. The values read are the stored
        // single-precision ones, so the statistics describe exactly what the tables list.
        double lo = s.runs[0][std::size_t(q)], hi = lo, sum = 0;
        for (const auto& run : s.runs) {
            lo = std::min(lo, double(run[std::size_t(q)]));
            hi = std::max(hi, double(run[std::size_t(q)]));
            sum += run[std::size_t(q)];
        }
        const double mean = sum / M;
        double sq = 0;
        for (const auto& run : s.runs)
            sq += (run[std::size_t(q)] - mean) * (run[std::size_t(q)] - mean);
        s.min[std::size_t(q)] = lo;
        s.max[std::size_t(q)] = hi;
        s.mean[std::size_t(q)] = mean;
        // Divides by M, not M - 1, so a single run has deviation 0.
        s.stddev[std::size_t(q)] = std::sqrt(sq / M);
    }

    std::string d = "\n\n" + std::string(8, ' ') + std::string(36, '-') + "  D I S T O R T I O N  " +
                    std::string(35, '-') + "\n";
    d += "NUMBER  EVEN        ODD         BALANCED    REDIDUAL    SUB-        HARMONICS   INTER-      TOTAL\n";
    // The tab stops put the second heading line under SUB- and INTER-: six characters for the
    // number, then twelve per column, which also makes the rule 6 + 8 * 12 = 102 wide.
    d += fformat("(T57,A,T81,A)", {"HARMONICS", "HARMONICS"});
    d += dashes(102);
    for (int j = 1; j <= M; ++j)
        d += runLine(j, s.runs[std::size_t(j - 1)], 0, kPercentages);
    d += statisticsLines(s, 0, kPercentages, 102);
    con.log(d, 0);

    const int nRms = kSeriesQuantities - kPercentages;
    std::string m = "\n\n" + std::string(8, ' ') + std::string(25, '-') + "      R M S       " +
                    std::string(27, '-') + "\n";
    m += "NUMBER  FUNDAMENTAL SUB-        HARMONICS   INTER-      DISTORTION  TOTAL\n";
    m += fformat("(T21,A,T45,A)", {"HARMONICS", "HARMONICS"});
    m += dashes(78);
    for (int j = 1; j <= M; ++j)
        m += runLine(j, s.runs[std::size_t(j - 1)], kPercentages, nRms);
    m += statisticsLines(s, kPercentages, nRms, 78);
    con.log(m, 0);

    // Also true for a NaN deviation. A single run or identical runs end here, with the tables
    // logged and NB still 0.
    if (!(s.stddev[kTotalDistortion] > 0))
        return s;

    // This call has to come before the drawing, which reads s.NB as the length of the bar arrays.
    const Histogram h = histogram(s, M);
    const std::string title = fmtI(M, 6) + " Shots";
    FrameTexts texts;
    const auto draw = [&](FramePass& pass) {
        plotkit::PlotKit& kit = pass.kit;
        kit.proj3d("ORTHO");
        kit.axspos(350, 1848);
        kit.axslen(1900, 1470);
        kit.height(pass.height(60));
        kit.hname(pass.height(60));
        kit.name("THD (%)", "X");
        kit.name("Frequency", "Y");
        kit.vkytit(-600);
        kit.setvlt("SMALL");
        if (set.NOCOLOR == 0)
            kit.surclr(2, 3);
        kit.setclr(pass.foreground());
        int digits = 0;
        DIGIX(h.xlo, h.xhi, digits);
        kit.labdig(digits, "X");
        kit.labdig(digits, "Y");
        kit.height(pass.height(50));
        kit.setgrf("NAME", "NAME", "LINE", "LINE");
        kit.graf(h.xlo, h.xhi, h.xlo, h.xstep, 0, h.ymax, 0, h.ystep);
        kit.barwth(1.0);
        kit.bars(h.centres.data(), h.bottoms.data(), h.counts.data(), s.NB);
        // The legend text is gathered in this buffer from legini through leglin to legend, so the
        // three calls keep this order.
        std::string buffer;
        kit.height(pass.height(40));
        kit.legini(buffer, 1, 15);
        kit.leglin(buffer, rtrim(r.legend), 1);
        kit.height(pass.height(40));
        kit.legtit(title);
        kit.frame(0);
        kit.legpos(2250, 378);
        kit.legend(buffer, 3);
        kit.curve(h.xs.data(), h.ys.data(), kCurvePoints);
        if (set.NOGRID == 0) {
            kit.dot();
            kit.grid(1, 1);
            kit.solid();
        }
    };
    runDevicePass(con, set, frames::WTHD, r.KPLOT, texts, draw, out);
    return s;
}

} // namespace pp
