/*
 * Turns a frequency scan into a branch list and starts the filter design from it. XFILTER converts
 * the arrays in place, collects magnitude peaks and resistance minima, formats them as fixed-width
 * text, writes that to a file and passes the same text to DSINZET. filterFromSession only gathers
 * the session's data for that call. The session's own plot arrays are changed on the way.
 */
#include "postproc/analysis/Xfilter.h"

#include "common/AtomicFile.h"
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"
#include "postproc/exports/D2cw.h"
#include "common/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace pp {

namespace {

using rz::math::kDegrees;

// Ten characters match the ten-column headings of the branch list.
std::string field10(double v) { return D2CW(v, 10); }

// Room for resistance and reactance beside the scan pair.
void widen(PlotArrays& plot)
{
    // Only the first two columns are carried over, because the conversion fills columns 3 and 4
    // afresh.
    if (plot.cols >= 4)
        return;
    PlotArrays wide;
    wide.allocate(plot.rows, 4);
    wide.XPLOT = plot.XPLOT;
    for (int k = 1; k <= std::min(plot.cols, 2); ++k)
        for (int i = 1; i <= plot.rows; ++i)
            wide.y(i, k) = plot.y(i, k);
    plot = std::move(wide);
}

} // namespace

FilterRun XFILTER(Console& con, PlotArrays& plot, int NPOINT, double FREQFR, int MODHFS, int& NFILTER, int& code,
                  const FilterContext& ctx)
{
    if (code != 1 && code != 3)
        code = 1;
    FilterRun run;
    Resonances& res = run.found;
    widen(plot);
    // The bounds keep the row index inside both arrays; a negative NPOINT becomes 0 and the loops
    // below do nothing.
    const int n = std::clamp(NPOINT, 0, std::min(plot.rows, static_cast<int>(plot.XPLOT.size())));

    for (int i = 1; i <= n; ++i) {
        if (MODHFS == 2) {
            // Both parts are read before columns 1 and 2 are overwritten. A pair of 3 and 4
            // becomes magnitude 5 and angle 53.13 degrees.
            const double re = plot.y(i, 1), im = plot.y(i, 2);
            plot.y(i, 1) = std::sqrt(re * re + im * im);
            plot.y(i, 2) = std::atan2(im, re) * kDegrees;
            plot.y(i, 3) = re;
            plot.y(i, 4) = im;
        } else {
            const double mag = plot.y(i, 1), th = plot.y(i, 2) / kDegrees;
            plot.y(i, 3) = mag * std::cos(th);
            plot.y(i, 4) = mag * std::sin(th);
        }
    }
    const auto mag = [&](int i) { return std::fabs(plot.y(i, 1)); };
    const auto R = [&](int i) { return plot.y(i, 3); };
    const auto freq = [&](int i) { return plot.XPLOT[static_cast<std::size_t>(i - 1)]; };

    // Both comparisons are strict, so a flat top of equal points is no pole, and neither end point
    // can be one.
    for (int i = 1; i <= n - 2; ++i)
        if (mag(i) < mag(i + 1) && mag(i + 1) > mag(i + 2))
            res.FPOLE.push_back(freq(i + 1));
    int start = 1;
    // An inductive start: the scan's resistance at its first point is set
    // against the second point's angle, which a path at zero frequency shows.
    if (n >= 2 && plot.y(1, 3) < plot.y(2, 2)) {
        res.RZERO.push_back(plot.y(1, 3));
        res.FZERO.push_back(0);
        start = 2;
    }
    for (int i = start; i <= n - 2; ++i)
        if (R(i + 1) < R(i) && R(i + 1) < R(i + 2)) {
            res.RZERO.push_back(R(i + 1));
            res.FZERO.push_back(freq(i + 1));
        }
    const std::size_t K = res.FZERO.size();
    if (FREQFR > 0)
        for (int j = 1; j <= n; ++j)
            if (std::fabs(freq(j) - FREQFR) / FREQFR < 0.01) {
                res.REAC = plot.y(j, 4);
                break;
            }

    std::string& t = run.branchList;
    t = "REAC-----+FREAC----+FREF-----+-FMIN----+FMAX-----+ANP------+BUS1-+BUS2-+\n";
    t += field10(res.REAC) + field10(FREQFR) + field10(0) + field10(0.001) + field10(n > 0 ? freq(n) : 0) +
         field10(10000) + (code == 1 ? "FROM" : "FROM  TO") + "\n";
    t += "R--------+F0-------+Foo------+\n";
    const auto pole = [&](std::size_t k) { return k < res.FPOLE.size() ? res.FPOLE[k] : 0.0; };
    for (std::size_t k = 0; k < K; ++k)
        t += field10(res.RZERO[k]) + field10(res.FZERO[k]) + field10(pole(k)) + "\n";
    // When the last minimum has a pole, one more line follows with the last point's resistance and
    // frequency. Testing K first keeps K - 1 from wrapping round.
    if (K >= 1 && pole(K - 1) != 0)
        t += field10(R(n)) + field10(freq(n)) + field10(0) + "\n";
    t += "END\n";

    const std::string file = plotBaseName("filter", "filter", NFILTER) + ".dat";
    try {
        common::writeFileAtomically(outputPath(con, file), t);
    } catch (const std::exception& e) {
        con.error("Cannot write " + file + ": " + e.what() + "\n");
        // The resonances and the text are still returned, but no design is made.
        return run;
    }
    run.design = DSINZET(con, t, NFILTER, ctx);
    return run;
}

FilterRun filterFromSession(Session& s, Console& con, int& KFILT, int& NFILT, const PlotOutput& out)
{
    FilterContext ctx;
    ctx.set = plotSwitches(s.set, s.run.FONTNAME, s.run.FONTFILE, s.hdr().NOLOG);
    // The context points into the session, so the session must outlive the call.
    ctx.XAXTIT = &s.next.XAXTIT;
    ctx.YLABEL = &s.next.YLABEL;
    ctx.ILOGX = s.next.ILOGX;
    ctx.ILOGY = s.next.ILOGY;
    ctx.FILENAME = s.shared.FILENAME;
    ctx.out = out;
    // KFILT arrives as NFILTER and NFILT as code, which XFILTER may set to 1 in the caller's
    // variable.
    return XFILTER(con, s.shared.plot, s.hdr().NPOINT, s.set.FREQFR, s.hdr().MODHFS, KFILT, NFILT, ctx);
}

} // namespace pp
