// Overhead lines: conductor matrices with complex-depth earth return and
// perfect-ground images, internal impedance, and the reduction to phases.
#include "linecable/params/Bessel.h"
#include "linecable/params/CableImpedance.h"
#include "linecable/params/LCCParams.h"
#include "linecable/params/ParamConstants.h"
#include "linecable/params/SectionChecks.h"
#include "numerics/NumberText.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace rz {

using namespace lccconst;

// Works on Z′ of Z = j·f·μ0·Z′, so the real part carries the reactance and the negated imaginary
// part the resistance. The order of the tests matters: given data first, then arguments |m·rout|
// above 400, split by wall thickness, and the exact solid and tube formulas for what is left.
TComplex TLCCParams::InternalImpedance(const TLineCondData& c, double omega) {
    // react is already divided by F·μ0, so the reactance grows in proportion to frequency, while
    // the division by omega cancels on scaling and leaves the resistance constant at resis.
    if (std::fabs(c.react) > 1e-12)
        return {c.react, -c.resis / (Mu0Over2Pi * omega)};
    const TComplex m = CSqrt({0.0, static_cast<double>(omega * Mu0 * c.sigma)});
    const TComplex xo = m * c.rout;
    // A tube's wall thinner than a few skin depths keeps its own current
    // distribution at any argument (the expansion below is a solid
    // conductor's, or a thick wall's).
    if (c.rin > 0.0 && CAbs(xo) > 400.0 && CAbs(m * (c.rout - c.rin)) < 40.0)
        return TubeSurfaceImpedanceScaled(m, c.rout, c.rin, 1.0, true);
    if (CAbs(xo) > 400.0) {
        // Leading terms of the large-argument expansion of the Bessel ratio;
        // the unscaled tube formula would leave the double range beyond here.
        const TComplex inv = GuardedDivide(1.0, xo);
        return GuardedDivide(1.0, xo * xo) * ((xo + 0.5) + GuardedDivide(0.375, xo) * (1.0 + inv));
    }
    if (c.rin == 0.0) {
        // Scaled I0 and I1 share their factor, so the ratio is unscaled.
        return GuardedDivide(BesselI(0, xo, true), xo * BesselI(1, xo, true));
    }
    const TComplex xi = m * c.rin;
    const TComplex i0o = BesselI(0, xo, false), i1o = BesselI(1, xo, false);
    const TComplex k0o = BesselK(0, xo, false), k1o = BesselK(1, xo, false);
    const TComplex i1i = BesselI(1, xi, false), k1i = BesselK(1, xi, false);
    // As rin approaches 0, k1i outgrows i1i and the quotient tends to i0o/i1o, the solid ratio
    // above. The solid conductor still needs its own branch, because K1 has no finite value at 0.
    return GuardedDivide(1.0, xo) * GuardedDivide(i0o * k1i + k0o * i1i, i1o * k1i - i1i * k1o);
}

// Both matrices start with one row per entry of LineData.Line and are reduced to phases, then
// balanced. Y holds potential coefficients until the final inversion, because the reduction and
// the balancing are done on potentials.
void TLCCParams::CalcLineZY(bool SegmGrnd, TMatrix& Y, double f, TMatrix& Z, bool& SystemBalanced) {
    const double omega = static_cast<double>(TwoPi * f);
    const int32_t n = LineData.numL;
    const auto& L = LineData.Line;
    Y.SetSize(0, 0, false);
    Z.SetSize(0, 0, true);
    Y.SetSize(n, n, false);
    Z.SetSize(n, n, true);
    // Just the count is passed on, and ReduceConductors takes the first ng0 rows as ground wires,
    // so conductors with PhNo 0 must stand at the head of LineData.Line.
    const int32_t ng0 = static_cast<int32_t>(std::count_if(L.begin(), L.end(), [](auto& c) { return c.PhNo == 0; }));
    // Complex depth of the earth-return plane, p = √(ρ/(jωμ0)).
    const TComplex p = CSqrt({0.0, -LineData.rho / static_cast<double>(omega * Mu0)});

    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            const double dx = L[i].x - L[j].x;
            // The earth return mirrors at depth p, which adds 2p to the image distance. With ρ =
            // 100 ohm·m at 50 Hz, ρ/(ωμ0) is about 253300 m² and |p| about 503 m, far more than an
            // ordinary conductor height.
            const TComplex h = TComplex(L[i].y + L[j].y) + 2.0 * p;
            const TComplex dc = CSqrt(dx * dx + h * h);
            const double dImage = std::sqrt(dx * dx + (L[i].y + L[j].y) * (L[i].y + L[j].y));
            // On the diagonal the distance is the conductor's own radius: at a height of 10 m with
            // rout = 0.01 m, Y gets ln(20/0.01) ≈ 7.6.
            const double d = i == j ? L[i].rout : std::sqrt(dx * dx + (L[i].y - L[j].y) * (L[i].y - L[j].y));
            if (d > 0.0) {
                Y.Re[i][j] = std::log(dImage / d);
                const TComplex zl = CLn(GuardedDivide(dc, d));
                Z.Re[i][j] = zl.Re;
                Z.Im[i][j] = zl.Im;
            } else {
                messages_.Show("Non-positive equivalent radius, conductor " + std::to_string(i));
            }
        }
        TComplex zi;
        try {
            zi = InternalImpedance(L[i], omega);
        } catch (const EBesselError& e) {
            // The row and the cause, in place of the bare error code.
            throw ELCCParamsError((FLCCData ? SectionLabel(*FLCCData) : std::string("Section")) + ", conductor row " +
                                  std::to_string(L[i].Row) + ": the internal impedance at " +
                                  numtext::General15(f) + " Hz cannot be computed: " +
                                  BesselFailureCause(e.Ierr()) + ".");
        }
        // Skin effect only ever raises a conductor's resistance above its
        // direct-current value; below it the formulas have lost their footing.
        if (std::fabs(L[i].react) <= 1e-12) {
            const double rdc = 1.0 / (L[i].sigma * std::numbers::pi * (L[i].rout * L[i].rout - L[i].rin * L[i].rin));
            const double r = -zi.Im * static_cast<double>(Mu0Over2Pi) * omega;
            // The negated comparison also catches a NaN resistance, which a plain "less than"
            // would let through. The margin of 1e-6 allows for rounding, since r and rdc coincide
            // at low frequency.
            if (!(r >= rdc * (1.0 - 1e-6)) || !std::isfinite(zi.Re))
                throw ELCCParamsError((FLCCData ? SectionLabel(*FLCCData) : std::string("Section")) +
                                      ", conductor row " + std::to_string(L[i].Row) + ": the internal resistance at " +
                                      numtext::General15(f) + " Hz comes out as " + numtext::General15(r * 1000.0) +
                                      " ohm/km, not above its direct-current value " +
                                      numtext::General15(rdc * 1000.0) +
                                      " ohm/km: check Rin, Rout and Resis of the row.");
        }
        Z.Re[i][i] += zi.Re;
        Z.Im[i][i] += zi.Im;
    }
    Y.MakeComplex();

    ReduceConductors(Y, ng0, false);
    // SegmGrnd acts on Z alone: segmented ground wires carry no continuous current but still shape
    // the electric field, so the potentials above are reduced in full.
    ReduceConductors(Z, ng0, SegmGrnd);

    SystemBalanced = false;
    const uint8_t transposed = FLCCData ? FLCCData->Transposed : 0;
    if (Z.Rows > 1 && (transposed == 1 || transposed == 2)) {
        // Code 1 makes one block of the phases, code 2 blocks of three. The two results are taken
        // separately so that Y is balanced even when Z reports false.
        const bool zb = BalanceMatrix(Z, transposed == 1 ? Z.Rows : 3, true);
        const bool yb = BalanceMatrix(Y, transposed == 1 ? Y.Rows : 3, true);
        SystemBalanced = zb && yb;
    }
    Y.Invert();
}

namespace {

// Column s into column r, then row s into row r, then s removed.
void MergeInto(TMatrix& m, int32_t r, int32_t s) {
    const int32_t n = m.Rows;
    for (int32_t i = 0; i < n; ++i) {
        m.Re[i][r] += m.Re[i][s];
        m.Im[i][r] += m.Im[i][s];
    }
    // Row s already holds the sums of the first pass, so the new diagonal entry is Mrr + Mrs + Msr
    // + Mss.
    for (int32_t j = 0; j < n; ++j) {
        m.Re[r][j] += m.Re[s][j];
        m.Im[r][j] += m.Im[s][j];
    }
    m.Re.erase(m.Re.begin() + s);
    m.Im.erase(m.Im.begin() + s);
    for (int32_t i = 0; i < n - 1; ++i) {
        m.Re[i].erase(m.Re[i].begin() + s);
        m.Im[i].erase(m.Im[i].begin() + s);
    }
    m.Rows = m.Cols = n - 1;
}

} // namespace

void TLCCParams::ReduceConductors(TMatrix& M, int32_t NG0, bool DropOnly) {
    M.MakeComplex();
    const int32_t n = M.Rows;
    const auto& L = LineData.Line;
    const uint8_t transposed = FLCCData ? FLCCData->Transposed : 0;
    if (NG0 > 0) {
        // Reads column g but writes the column and the row, so M is taken as symmetric. Couplings
        // of 3, 4 and 5 all become 4.
        auto average = [&](int32_t g, int32_t from, int32_t to) {
            TComplex sum;
            for (int32_t s = from; s <= to; ++s)
                sum = sum + M.GetComplex(s, g);
            const TComplex a = sum / static_cast<double>(to - from + 1);
            for (int32_t s = from; s <= to; ++s) {
                M.SetComplex(s, g, a);
                M.SetComplex(g, s, a);
            }
        };
        // A transposed line sees every ground wire coupled alike to the
        // phases it carries.
        if (transposed == 1 && n > NG0)
            for (int32_t g = 0; g < NG0; ++g)
                average(g, NG0, n - 1);
        else if (transposed == 2)
            for (int32_t g = 0; g < NG0; ++g)
                for (int32_t s0 = NG0; s0 < n; s0 += 3)
                    average(g, s0, std::min(s0 + 2, n - 1));
        M.KronReduce(0, NG0, DropOnly);
    }
    const int32_t numL = LineData.numL;
    bool bundles = false;
    // Compares neighbours, so the subconductors of a bundle must stand next to each other in
    // LineData.Line. Without a bundle both inversions below are spared.
    for (int32_t i = NG0; i + 1 < numL && !bundles; ++i)
        bundles = L[i].PhNo == L[i + 1].PhNo;
    if (!bundles)
        return;
    // As an admittance-like matrix the subconductors of a bundle share one
    // voltage and their currents add.
    M.Invert();
    // k counts the entries of Line already gone from M, so index i of Line is row i − k of M. For
    // phase numbers 0, 1, 1, 2, 2 and NG0 = 1, rows 0 and 1 merge first (k becomes 2), then Line
    // entries 3 and 4 are found at rows 1 and 2.
    int32_t k = NG0;
    for (int32_t r = NG0; r < numL;) {
        const int32_t row = r - k;
        int32_t s = r + 1;
        for (; s < numL && L[s].PhNo == L[r].PhNo; ++s) {
            MergeInto(M, row, s - k);
            ++k;
        }
        r = s;
    }
    M.Invert();
}

bool TLCCParams::BalanceMatrix(TMatrix& M, int32_t BlockSize, bool SetDiagonal) {
    M.MakeComplex();
    const int32_t n = M.Rows;
    const int32_t b = std::max(BlockSize, 1);
    // Rounded up, so the last block may be shorter: n = 4 with blocks of 3 gives blocks of 3 and
    // 1.
    const int32_t nb = (n + b - 1) / b;
    bool result = true;
    for (int32_t q = 0; q < nb; ++q) {
        const int32_t r0 = q * b, r1 = std::min((q + 1) * b, n) - 1;
        for (int32_t r = 0; r < nb; ++r) {
            const int32_t c0 = r * b, c1 = std::min((r + 1) * b, n) - 1;
            if (q == r) {
                TComplex diag, upper;
                int32_t c1n = 0, c2n = 0;
                for (int32_t i = r0; i <= r1; ++i) {
                    diag = diag + M.GetComplex(i, i);
                    ++c1n;
                    for (int32_t j = i + 1; j <= r1; ++j) {
                        upper = upper + M.GetComplex(i, j);
                        ++c2n;
                    }
                }
                // A block of one conductor has no mutual terms; leaving here avoids a division by
                // zero and keeps its diagonal.
                if (c2n == 0)
                    continue;
                const TComplex off = upper / static_cast<double>(c2n);
                const TComplex dmean = diag / static_cast<double>(c1n);
                for (int32_t i = r0; i <= r1; ++i)
                    for (int32_t j = r0; j <= r1; ++j)
                        if (i != j)
                            M.SetComplex(i, j, off);
                        else if (SetDiagonal)
                            M.SetComplex(i, i, dmean);
                // An exact comparison is enough after SetDiagonal, which wrote one value
                // throughout. Without it, the result tells whether the given diagonals already
                // matched.
                for (int32_t i = r0 + 1; i <= r1; ++i)
                    if (M.GetComplex(i, i) != M.GetComplex(r0, r0))
                        result = false;
            } else {
                // The whole coupling between two blocks becomes one value, for blocks of three the
                // mean of nine entries.
                TComplex sum;
                for (int32_t i = r0; i <= r1; ++i)
                    for (int32_t j = c0; j <= c1; ++j)
                        sum = sum + M.GetComplex(i, j);
                const TComplex mean = sum / static_cast<double>((r1 - r0 + 1) * (c1 - c0 + 1));
                for (int32_t i = r0; i <= r1; ++i)
                    for (int32_t j = c0; j <= c1; ++j)
                        M.SetComplex(i, j, mean);
            }
        }
    }
    return result;
}

} // namespace rz
