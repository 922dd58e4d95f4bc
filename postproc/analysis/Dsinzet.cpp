/*
 * Designs a filter of parallel branches from their zero and pole frequencies and a reference
 * reactance. DSINZET reads the branch list, solves a linear system for the relative inductances,
 * scales the branches to the wanted reactance, then plots the impedance and writes a table and a
 * card file. Design carries the table text along, so that each refusal prints its cause and saves
 * what the table has received by then. The caller's filter number is raised after the last check,
 * so a refused design leaves it as it was.
 */
#include "postproc/analysis/Dsinzet.h"

#include "common/AtomicFile.h"
#include "postproc/analysis/Gauss.h"
#include "postproc/analysis/Plotzz.h"
#include "postproc/commands/console.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/plot/FixedText.h"
#include "common/MathConstants.h"

#include <cmath>

namespace pp {

namespace {

using rz::math::kTwoPi;
// More plot points than a picture or its arrays could sensibly hold.
constexpr double kMaxPlotPoints = 1.0e6;

// For values about to serve as divisors: zero, infinity and NaN are all turned down.
bool usable(double v) { return v != 0 && std::isfinite(v); }

// Elementary symmetric sums e_0 .. e_n of the values, e[k] at index k.
std::vector<double> symmetricSums(const std::vector<double>& v)
{
    std::vector<double> e(v.size() + 1, 0.0);
    e[0] = 1;
    // The inner loop runs downwards so that e[k - 1] still lacks v[i]; upwards, a value would be
    // multiplied in more than once. For 2 and 3 the sums go from {1, 2, 0} to {1, 5, 6}. An empty
    // list gives {1}.
    for (std::size_t i = 0; i < v.size(); ++i)
        for (std::size_t k = i + 1; k >= 1; --k)
            e[k] += v[i] * e[k - 1];
    return e;
}

class Design {
public:
    Design(Console& con, int nfilter) : con_(con), base_(plotBaseName("filter", "filter", nfilter)) {}

    // The message of a refused design; the table keeps what it received.
    FilterDesign refuse(const std::string& cause)
    {
        // The empty result returned below also drops whatever the caller's unfinished design
        // already held.
        con_.print("Incompatible data with filter calculation\n" + cause + "\n");
        saveTable();
        return {};
    }
    void saveTable()
    {
        if (!table.empty())
            save(".out", table);
    }
    bool save(const char* ext, const std::string& text)
    {
        // A failed write becomes a console message and false, so trouble with one file does not
        // keep the next from being written.
        try {
            common::writeFileAtomically(outputPath(con_, base_ + ext), text);
            return true;
        } catch (const std::exception& e) {
            con_.error("Cannot write " + base_ + ext + ": " + e.what() + "\n");
            return false;
        }
    }

    std::string table;

private:
    Console& con_;
    std::string base_;
};

} // namespace

FilterDesign DSINZET(Console& con, std::string_view branchList, int& NFILTER, const FilterContext& ctx)
{
    Design d(con, NFILTER);
    BranchList list;
    try {
        list = readBranchList(branchList);
    } catch (const BranchListError& e) {
        return d.refuse(std::string("Unreadable branch list: ") + e.what());
    }
    // A closed list is a normal end and not an error, so it returns its own status without message
    // or table.
    if (list.closed) {
        FilterDesign closed;
        closed.status = DesignStatus::Closed;
        return closed;
    }
    if (list.REAC == 0 || list.FREAC == 0)
        return d.refuse("Reference reactance negative");
    if (list.branches.empty())
        return d.refuse("The branch list holds no branch");
    // Keeps the later conversion to int within range. NaN compares false with the limit, so it
    // needs the separate finite test.
    if (list.ANP >= kMaxPlotPoints || !std::isfinite(list.ANP))
        return d.refuse("Too many plot points");
    // The data files take a line every 10 Hz up to FMAX.
    if (list.FMAX >= 10 * kMaxPlotPoints || !std::isfinite(list.FMAX))
        return d.refuse("Too many lines of impedance data");

    FilterDesign r;
    // An empty or blank BUS2 selects the homopolar case, which sets the title here and is passed
    // on to the cards.
    const bool homopolar = list.BUS2.find_first_not_of(' ') == std::string::npos;
    r.title = fixedText(homopolar ? "Homopolar Sequence" : "Direct Sequence", 20);
    const double FMIN = list.FMIN > 0 ? list.FMIN : 1.0;
    const double FMAX = list.FMAX > 0 ? list.FMAX : 1000.0;
    const double ANP = list.ANP > 0 ? list.ANP : 100.0;
    r.NP = static_cast<int>(ANP);

    std::string& t = d.table;
    t += "DATA FOR " + r.title + "\n\n NRO. RESISTANCE   FZERO (HZ)   FPOLE(HZ)\n";
    for (std::size_t i = 0; i < list.branches.size(); ++i) {
        const BranchLine& b = list.branches[i];
        // The line is added before the resistance is tested, so the saved table ends with the
        // branch that caused the refusal.
        t += fformat("(I5,3F12.4)", {static_cast<int>(i + 1), b.R, b.F0, b.Foo});
        if (b.R < 0)
            return d.refuse("Resistance negative");
    }
    const int n = static_cast<int>(list.branches.size());
    t += "\n\n" + fformat("(A,F10.4,A)", {"BASE FREQUENCY                 ", list.FREAC, " HZ"});
    t += fformat("(A,F10.4,A)", {"REACTANCE AT BASE FREQUENCY    ", list.REAC, " Ohm"}) + "\n";

    std::vector<double> w0sq(static_cast<std::size_t>(n)), woosq;
    for (int i = 0; i < n; ++i) {
        w0sq[static_cast<std::size_t>(i)] = std::pow(kTwoPi * list.branches[static_cast<std::size_t>(i)].F0, 2);
        // There is one pole fewer than there are zeros, since poles lie between branches; the Foo
        // of the last branch is not used.
        if (i < n - 1)
            woosq.push_back(std::pow(kTwoPi * list.branches[static_cast<std::size_t>(i)].Foo, 2));
    }

    // Row k equates the coefficients of p^(n-k) in
    // sum_i x(i) prod_{j != i} (p + W0SQ(j)) = prod_k (p + WOOSQ(k)).
    GaussMatrix a{};
    GaussVector rhs{}, x{};
    const std::vector<double> poles = symmetricSums(woosq);
    // Column i holds the products over the other branches. With squared zeros 1 and 4 and squared
    // pole 2, the rows are x1 + x2 = 1 and 4 x1 + x2 = 2, so x1 = 1/3 and x2 = 2/3.
    for (int i = 0; i < n; ++i) {
        std::vector<double> others;
        for (int j = 0; j < n; ++j)
            if (j != i)
                others.push_back(w0sq[static_cast<std::size_t>(j)]);
        const std::vector<double> e = symmetricSums(others);
        for (int k = 0; k < n; ++k)
            a[k][i] = e[static_cast<std::size_t>(k)];
    }
    for (int k = 0; k < n; ++k)
        rhs[k] = poles[static_cast<std::size_t>(k)];
    // Row 0 holds ones already. Lower rows grow by a squared angular frequency each, so scaling
    // brings their coefficients to a similar size before elimination.
    for (int k = 1; k < n; ++k) {
        // Dividing only scales the row, so a row without a first coefficient stays as it is.
        const double first = a[k][0];
        if (first == 0)
            continue;
        // The divisor has to be the copy in first, since a[k][0] itself becomes 1 on the first
        // turn.
        for (int i = 0; i < n; ++i)
            a[k][i] /= first;
        rhs[k] /= first;
    }
    if (GAUSS(con, n, a, rhs, x).any())
        return d.refuse("Singular system of branch equations");

    const double wr = kTwoPi * list.FREAC;
    double sum = 0;
    r.branches.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        FilterBranch& b = r.branches[static_cast<std::size_t>(i)];
        r.x.push_back(x[i]);
        if (!usable(x[i]))
            return d.refuse("No inductance for branch " + std::to_string(i + 1));
        b.R = list.branches[static_cast<std::size_t>(i)].R;
        // The inductances are relative until FACT is applied. C follows from w0² = 1 / (L C), and
        // a branch with F0 = 0 has no capacitor, marked by C = 0.
        b.L = 1 / x[i];
        const double w2 = w0sq[static_cast<std::size_t>(i)];
        b.C = w2 != 0 ? 1 / (w2 * b.L) : 0;
        const double xi = b.C != 0 ? wr * b.L - 1 / (wr * b.C) : wr * b.L;
        // A branch tuned to the base frequency cancels down to rounding noise.
        if (!usable(xi) || std::fabs(xi) <= 1e-9 * std::fabs(wr * b.L))
            return d.refuse("Branch " + std::to_string(i + 1) + " has no reactance at the base frequency");
        // Parallel reactances add as reciprocals. Those of single branches may be negative, so the
        // sum can cancel, which is tested next.
        sum += 1 / xi;
    }
    if (!usable(sum))
        return d.refuse("The branches have no parallel reactance at the base frequency");
    // Ratio of the reactance found to the one wanted. If the branches give 50 Ohm and 100 is
    // asked, FACT is 0.5: L doubles and C halves, so reactances double while L * C, and with it
    // each tuned frequency, stays the same.
    r.FACT = (1 / sum) / list.REAC;
    if (!usable(r.FACT))
        return d.refuse("No correction factor for the reference reactance");

    for (FilterBranch& b : r.branches) {
        // From here on L is in mH and C in uF. XL therefore needs the factor 0.001, while uF times
        // angular frequency gives uS directly.
        b.L = b.L / r.FACT * 1000;
        b.C = b.C * r.FACT * 1000000;
        r.XL.push_back(b.L * list.FREF * kTwoPi * 0.001);
        r.BC.push_back(b.C * list.FREF * kTwoPi);
        if (!std::isfinite(b.L) || !std::isfinite(b.C) || !std::isfinite(r.XL.back()) || !std::isfinite(r.BC.back()))
            return d.refuse("Branch values out of range");
    }

    t += fformat("(A,F10.4)", {"CORRECTION FACTOR              ", r.FACT}) + "\n";
    t += fformat("(T58,A,F10.4,A)", {"AT", list.FREF, " Hz"});
    t += fformat("(A5,5A14)", {" NRO.", "R (Ohm)", "L (mH)", "C (uF)", "XL (Ohm)", "BC (uS)"});
    for (int i = 0; i < n; ++i) {
        const FilterBranch& b = r.branches[static_cast<std::size_t>(i)];
        t += fformat("(I5,5F14.4)", {i + 1, b.R, b.L, b.C, r.XL[static_cast<std::size_t>(i)],
                                     r.BC[static_cast<std::size_t>(i)]});
    }
    t += "\n" + std::string(48, '-') + "\n\n\n";

    ++NFILTER;
    // Both kinds of plot share the ranges, title and number; kind is the one setting that differs.
    for (int kind : {1, 2}) {
        ImpedancePlot p{FMIN, FMAX, r.NP, r.title, NFILTER, kind, ctx.ILOGX, ctx.ILOGY, ctx.XAXTIT, ctx.YLABEL};
        PLOTZZ(con, ctx.set, r.branches, p, ctx.out);
    }
    const std::string cards =
        filterCardText(r.branches, {homopolar, list.BUS1, list.BUS2, list.FREF, ctx.FILENAME});
    // The results of both saves are ignored: a file that cannot be written gives a message, and
    // the design still counts as done.
    d.saveTable();
    d.save(".pch", cards);
    r.status = DesignStatus::Designed;
    return r;
}

} // namespace pp
