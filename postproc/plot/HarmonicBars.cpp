/*
 * Turns a window of plotted points into percentages of their fundamental and formats them as a
 * table. The position from fundamentalPoint is 1-based and serves the other two as f, counted from
 * the start of the window first..last. percentAndThd rewrites the curve columns in place, and
 * harmonicTable only formats what it finds there, so it must run after that rewrite.
 */
#include "postproc/plot/HarmonicBars.h"

#include "postproc/commands/fortran_format.h"
#include "postproc/commands/session.h"
#include "postproc/plot/FixedText.h"

#include <cmath>

namespace pp {

int fundamentalPoint(std::span<const double> x, double FREQFR)
{
    // The -1 marks the pass that compares with FREQFR and 1.0; 50 and 60 are tried only when the
    // pass before found nothing. With x = 50, 100, 50 and FREQFR 0, the second pass returns 3,
    // since a later match overwrites f.
    for (double target : {-1.0, 50.0, 60.0}) {
        int f = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const bool hit = target < 0 ? (x[i] == FREQFR || x[i] == 1.0) : x[i] == target;
            if (hit)
                f = static_cast<int>(i) + 1;
        }
        if (f != 0)
            return f;
    }
    return 0;
}

std::vector<double> percentAndThd(PlotArrays& p, int first, int last, int r, int f)
{
    std::vector<double> thd(static_cast<std::size_t>(r), 0.0);
    const int fi = first + f - 1;
    for (int k = 1; k <= r; ++k) {
        // F is read before the loop because row fi itself becomes 100 on the way, which would
        // spoil the divisor for the points after it. Values 200, 10, 6 with f = 1 become 100, 5,
        // 3, and the THD is sqrt(25 + 9) = 5.83.
        const double F = p.y(fi, k);
        double sum = 0;
        for (int i = first; i <= last; ++i) {
            p.y(i, k) = 100 * p.y(i, k) / F;
            if (i != fi)
                sum += p.y(i, k) * p.y(i, k);
        }
        thd[static_cast<std::size_t>(k - 1)] = std::sqrt(sum);
        p.y(fi, k) = thd[static_cast<std::size_t>(k - 1)];
    }
    return thd;
}

std::string harmonicTable(const PlotArrays& p, int first, int last, int r, int f,
                          std::span<const std::string> labels, std::span<const double> thd)
{
    auto label = [&](int k, std::size_t from) {
        const std::string l = fixedText(static_cast<std::size_t>(k - 1) < labels.size() ? labels[k - 1] : "", 13);
        return l.substr(from, 6);
    };
    std::string t = "\nHARMONIC CONTENTS IN %\nVARIABLE->\nHARM.";
    for (int k = 1; k <= r; ++k)
        t += "  " + label(k, 0);
    t += "\nORDER";
    for (int k = 1; k <= r; ++k)
        t += "  " + label(k, 7);
    t += "\n";
    const int fi = first + f - 1;
    const double xf = p.XPLOT[static_cast<std::size_t>(fi - 1)];
    for (int i = first; i <= last; ++i) {
        // The order is the abscissa over that of the fundamental: 150 over 50 prints as 3.0.
        t += fmtF(p.XPLOT[static_cast<std::size_t>(i - 1)] / xf, 5, 1);
        // Row fi of the arrays holds the THD by now, so the table puts 100 there and takes the THD
        // line from its own argument.
        for (int k = 1; k <= r; ++k)
            t += fmtF(i == fi ? 100.0 : p.y(i, k), 8, 2);
        t += "\n";
    }
    t += "THD->";
    for (int k = 1; k <= r; ++k)
        t += fmtF(thd[static_cast<std::size_t>(k - 1)], 8, 2);
    return t + "\n";
}

} // namespace pp
