/*
 * Turns a section description into lists of per-unit-length impedance and admittance matrices, one
 * pair per frequency. GetLCCParams drives the work: it checks the input, prepares either the line
 * conductors or the sorted cables with their loop matrices, completes the frequency list, then
 * computes and scales one pair at a time. The preparation leaves its results in the object, where
 * the per-frequency calculations read them, so it has to come first. For fitted models the
 * frequency list is longer by two entries while the matrices are computed, and the result lists
 * keep the two extra pairs.
 */
#include "linecable/params/LCCParams.h"

#include "linecable/params/ParamConstants.h"
#include "linecable/params/SectionChecks.h"
#include "numerics/NumberText.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace rz {

using namespace lccconst;

namespace {

// The negated comparison refuses a NaN as well, which f <= 0 would let through.
void RequirePositive(double f, const std::string& name) {
    if (!(f > 0.0))
        throw ELCCParamsError("The frequency " + name + " = " + numtext::General15(f) +
                              " Hz is not positive: the per-unit-length parameters need a frequency above 0.");
}

// The normalized forms carry no j·ω; each ScaleOpt multiplies them back by a
// purely imaginary factor.
void ScaleMatrices(TMatrix& z, TMatrix& y, double f, uint8_t scaleOpt) {
    long double zf = 0.0L, yf = 0.0L;
    switch (scaleOpt) {
    case 0:
        zf = f * Mu0;
        yf = f * TwoPi * TwoPi * Eps0;
        break;
    case 1:
        zf = f * 1000.0L * Mu0;
        yf = f * TwoThousandPi * TwoPi * Eps0;
        break;
    case 2:
        zf = 1.0L / TwoPi;
        yf = TwoPi;
        break;
    default:
        return;
    }
    z.MakeComplex();
    y.MakeComplex();
    z.ScaleComplex({0.0, static_cast<double>(zf)});
    y.ScaleComplex({0.0, static_cast<double>(yf)});
}

} // namespace

// Converts the table to metres and ohms per metre from either unit system. Rows above NumPhases
// are skipped but still counted, so Row stays the position in the table. With AutoBundle a row
// becomes NB conductors, otherwise one.
std::vector<TLineCondData> LineConductors(const TSectionData& s) {
    const bool metric = s.MetricUnit;
    const double radiusUnit = metric ? 100.0 : 39.37008;
    const double distUnit = metric ? 1.0 : 3.28084;
    const double resUnit = metric ? 1000.0 : 1609.344;
    // Per-mile resistance with radii in inches: the factor is kept at the
    // value the data have always been entered against.
    const double condNumerator = metric ? 1e7 : 2495428.383;

    size_t total = 0;
    for (const TSectionLine& row : s.Lines)
        if (row.PhNo <= s.NumPhases)
            total += s.AutoBundle ? std::max<int>(row.NB, 1) : 1;
    std::vector<TLineCondData> out;
    out.reserve(total);

    int32_t rowNo = 0;
    for (const TSectionLine& row : s.Lines) {
        ++rowNo;
        if (row.PhNo > s.NumPhases)
            continue;
        const int n = s.AutoBundle ? std::max<int>(row.NB, 1) : 1;
        // The inner radius is a column of its own only with skin effect;
        // without it a conductor whose internal impedance is computed is
        // solid, as the engine's data case makes it.
        const double rin = s.SkinEffect ? row.Rin : 0.0;
        TLineCondData c;
        c.PhNo = row.PhNo;
        c.Row = rowNo;
        c.rin = rin / radiusUnit;
        c.rout = row.Rout / radiusUnit;
        // With a bundle the row's resistance is that of the whole bundle.
        c.sigma = condNumerator / (n * Pi * row.Resis * (row.Rout * row.Rout - rin * rin));
        c.resis = n * row.Resis / resUnit;
        // Dividing by F·μ0 puts the reactance in the same normalized form as the computed
        // impedances, which ScaleMatrices multiplies back.
        c.react = s.SkinEffect ? 0.0 : n * row.React / (s.F * static_cast<double>(Mu0)) / resUnit;
        const double x0 = row.Horiz / distUnit;
        // Mean height over the span: 30 at the tower and 15 at midspan give (30 + 30)/3 = 20.
        const double y0 = (row.Vtow + 2.0 * row.Vmid) / 3.0 / distUnit;
        if (n == 1) {
            c.x = x0;
            c.y = y0;
            out.push_back(c);
            continue;
        }
        // Separ is the distance between neighbours, a chord of the bundle circle, so the radius is
        // Separ/2 for n = 2 and Separ/√2 for n = 4: 40 cm gives 0.283 m. n = 1 would divide by
        // zero and has been dealt with above.
        const double rb = row.Separ / std::sqrt(2.0 * (1.0 - std::cos(2.0 * Pi / n))) / radiusUnit;
        for (int k = 0; k < n; ++k) {
            const double angle = row.Alpha * Pi / 180.0 + k * 2.0 * Pi / n;
            c.x = x0 + rb * std::cos(angle);
            c.y = y0 + rb * std::sin(angle);
            out.push_back(c);
        }
    }
    return out;
}

void TLCCParams::PrepareLine(const TSectionData& s) {
    LineData.rho = s.Rho;
    LineData.Line = LineConductors(s);
    LineData.numL = static_cast<int32_t>(LineData.Line.size());
    // Ground wires first and each phase's conductors together: the reduction
    // relies on that order. (Exchange sort as the conductor list has always
    // been ordered; equal phases keep no particular order.)
    auto& L = LineData.Line;
    // The comparison looks reversed but sorts ascending: the first pass brings the largest number
    // to the front, and each later one inserts L[i] into the sorted part before it. 3, 0, 1
    // becomes 0, 3, 1 and then 0, 1, 3.
    for (size_t i = 0; i < L.size(); ++i)
        for (size_t j = 0; j < L.size(); ++j)
            if (L[i].PhNo < L[j].PhNo)
                std::swap(L[i], L[j]);
}

void TLCCParams::PrepareCables(TSectionData& s) {
    // This reorders the caller's own section, and the offsets and matrices below follow the new
    // order, so it must come first.
    s.SortCables();
    int32_t n = 0;
    for (const TSectionCable& c : s.Cables)
        n += c.NumCond;
    CableOrder.clear();
    // Cables with 3, 2 and 1 conductors start at 0, 3 and 5, which gives the order 0, 3, 5, 1, 4,
    // 2: the innermost conductors, then the second, then the third ones. The reduction in
    // CalcCableZY keeps the leading ones as phases.
    for (int kind = 1; kind <= 3; ++kind) {
        int32_t first = 0;
        for (const TSectionCable& c : s.Cables) {
            if (c.NumCond >= kind)
                CableOrder.push_back(first + kind - 1);
            first += c.NumCond;
        }
    }
    // Loop currents: within a cable each conductor's loop closes through
    // the conductors outside it.
    T = Matrix();
    T2 = Matrix();
    if (n > 0) {
        T.SetSize(n, n, false);
        int32_t o = 0;
        for (const TSectionCable& c : s.Cables) {
            // The current of loop r is the sum of the currents in conductor r and those inside it,
            // so a cable's block is lower triangular: (1 0) and (1 1) for two conductors. The
            // transpose T2 sums the loop voltages from a conductor outwards.
            for (int r = o; r < o + c.NumCond; ++r)
                for (int col = o; col <= r; ++col)
                    T.Re[r][col] = 1.0;
            o += c.NumCond;
        }
        TransposeMatrix(T, false, T2);
    }
}

// The range starts a whole number of decades below F, far enough to reach FreqSS/10 unless capped.
// F = 50 and FreqSS = 0.01 need log10(50/0.001) ≈ 4.7, so 5 decades, and First is 5e-4. Whole
// decades keep F itself on the grid. A negative IDEC or IPNT returns the default result.
TFitSweep FitSweep(const TSectionData& s) {
    TFitSweep w;
    if (s.IDEC < 0 || s.IPNT < 0)
        return w;
    int32_t below = 0;
    if (s.FreqSS > 0.0 && s.F > 0.0 && std::isfinite(s.FreqSS) && std::isfinite(s.F)) {
        const double need = std::log10(s.F / (s.FreqSS / 10.0));
        // The 1e-9 keeps rounding from adding a decade when the ratio is a power of ten. The cap
        // applies before the cast, so a huge ratio cannot overflow int32_t.
        if (need > 1e-9)
            below = static_cast<int32_t>(std::min(std::ceil(need - 1e-9), double(kMaxFitDecades)));
    }
    w.DecadesBelow = below;
    w.Decades = s.IDEC + below;
    w.First = s.F / std::pow(10.0, below);
    w.Last = s.F * std::pow(10.0, s.IDEC);
    // The product is formed in 64 bits so that large entries do not overflow before they are
    // checked. 6 decades up, 1 below and 10 points a decade give 71, the last being the end point.
    w.Count = static_cast<int64_t>(w.Decades) * s.IPNT + 1;
    return w;
}

// An empty string means the range is within the limits. The two entries are checked on their own
// first, so the message names the one at fault before their product is looked at.
std::string FitSweepBoundFault(const TSectionData& s) {
    const std::string fields =
        " (Decades " + std::to_string(s.IDEC) + ", Points/Dec " + std::to_string(s.IPNT) + ")";
    if (s.IDEC > kMaxFitDecades)
        return "Decades " + std::to_string(s.IDEC) + " is beyond " + std::to_string(kMaxFitDecades) +
               ": no fit spans more decades.";
    if (s.IPNT > kMaxFitPointsPerDecade)
        return "Points/Dec " + std::to_string(s.IPNT) + " is beyond " + std::to_string(kMaxFitPointsPerDecade) +
               ": no fit needs more points a decade.";
    const TFitSweep w = FitSweep(s);
    if (w.Count > kMaxFitFrequencies)
        return "The fit would have " + std::to_string(w.Count) + " fitting frequencies" + fields +
               (w.DecadesBelow > 0 ? " and " + std::to_string(w.DecadesBelow) + " decades below F" : std::string()) +
               "; at most " + std::to_string(kMaxFitFrequencies) + " are fitted: lower Decades or Points/Dec.";
    return {};
}

void TLCCParams::GetLCCParams(TSectionData& section, Vector& f, double& fmtx, double& fss, double& TRLength,
                              TMatrixList& Z3, TMatrixList& Y3, int32_t& NG, bool& SystemBalanced,
                              uint8_t ScaleOpt) {
    // CalcCableZY reads the section through this pointer, and the two flags choose its earth
    // model, so they are set ahead of the frequency loop. GroundOptions = 3 turns both on.
    FLCCData = &section;
    UsePollaczek = (section.GroundOptions & 1) != 0;
    UseGroundCap = (section.GroundOptions & 2) != 0;
    const bool line = section.LineCablePipe == 1;
    if (!line && section.LineCablePipe != 2 && section.LineCablePipe != 3)
        throw ELCCParamsError("The section type " + std::to_string(section.LineCablePipe) +
                              " has no per-unit-length parameters of its own.");

    // Every frequency is checked before anything is computed: ω divides in
    // the overhead and MoM models.
    const double F = section.F;
    const bool fitted = section.ModelType >= 2;
    RequirePositive(F, "F");
    for (int32_t i = 0; i < f.Count; ++i)
        RequirePositive(f.Re[i], "of list entry " + std::to_string(i + 1));
    if (fitted) {
        RequirePositive(section.FreqMatrix, "FreqMatrix");
        RequirePositive(section.FreqSS, "FreqSS");
    }

    // Before anything is computed or the cables are sorted (the faults are
    // named by the dialog's own numbering).
    if (const std::optional<TSectionFault> fault = CheckSection(section))
        throw ELCCParamsError(fault->Message);

    if (line) {
        PrepareLine(section);
        // A line's length is converted from kilometres or miles to metres; a cable's is handed on
        // as entered.
        TRLength = section.Length * (section.MetricUnit ? 1000.0 : 1609.34398);
        if (section.Transposed == 1) {
            const bool hasPhase = std::any_of(LineData.Line.begin(), LineData.Line.end(),
                                              [](const TLineCondData& c) { return c.PhNo > 0; });
            const bool hasGround = std::any_of(LineData.Line.begin(), LineData.Line.end(),
                                               [](const TLineCondData& c) { return c.PhNo == 0; });
            if (hasGround && !hasPhase)
                throw ELCCParamsError("Section " + section.Name +
                                      ": a transposed line needs phase conductors besides its ground wires.");
        }
    } else {
        TRLength = section.Length;
        PrepareCables(section);
    }

    if (!fitted) {
        // An empty list becomes the single frequency F, and the caller keeps it, since listCount
        // is read afterwards. A fitted sweep generated below is kept in the same way.
        if (f.Count == 0) {
            f.SetSize(1, false);
            f.Re[0] = F;
        }
        fmtx = F;
        fss = F;
    } else {
        if (f.Count == 0) {
            const TFitSweep sweep = FitSweep(section);
            if (sweep.Count < 1)
                throw ELCCParamsError("The fitting range of " + std::to_string(section.IDEC) + " decades and " +
                                      std::to_string(section.IPNT) + " points per decade holds no frequency.");
            if (const std::string fault = FitSweepBoundFault(section); !fault.empty())
                throw ELCCParamsError(fault);
            LogSpace(static_cast<int32_t>(sweep.Count), f, sweep.First, sweep.Last);
        }
        fmtx = section.FreqMatrix;
        fss = section.FreqSS;
    }
    const int32_t listCount = f.Count;
    if (fitted) {
        // The extra frequencies go last, so the pairs for FreqMatrix and FreqSS follow those of
        // the list: 71 list entries give 73 pairs. This relies on SetSize keeping the entries
        // already there.
        f.SetSize(listCount + 2, false);
        f.Re[listCount] = fmtx;
        f.Re[listCount + 1] = fss;
    }
    // The list is restored on every way out, the extra two entries dropped.
    struct Restore {
        Vector& v;
        int32_t n;
        ~Restore() {
            if (v.Count != n)
                v.SetSize(n, v.IsComplex);
        }
    } restore{f, listCount};

    // Both run once, ahead of the loop. Zmom is computed from f with its two extra entries, and
    // the loop hands the same index i on to the pipe terms, so f must not change in between.
    if (section.LineCablePipe == 3) {
        if (section.Pipe.MomC)
            MoMPotentialCoefficients(Pmom);
        if (section.Pipe.MomZ)
            MoMImpedanceCorrection(Zmom, f);
    }

    // Pairs are appended, so Z3 and Y3 must arrive empty if entry i is to belong to f.Re[i]. For
    // cables SystemBalanced is overwritten at each frequency and ends up describing the last one.
    for (int32_t i = 0; i < f.Count; ++i) {
        auto z = std::make_unique<TMatrix>();
        auto y = std::make_unique<TMatrix>();
        if (line)
            CalcLineZY(section.SegmGrnd, *y, f.Re[i], *z, SystemBalanced);
        else
            CalcCableZY(T, T2, CableOrder, static_cast<uint8_t>(std::clamp(section.NumPhases, 0, 255)), i,
                        section.Rho, f.Re[i], *y, *z, SystemBalanced);
        ScaleMatrices(*z, *y, f.Re[i], ScaleOpt);
        Z3.Add(std::move(z));
        Y3.Add(std::move(y));
    }
    // The matrix order is read from the first entry and is 0 when there is none.
    NG = Y3.Count() > 0 ? Y3.GetItem(0).Rows : 0;
}

} // namespace rz
