// Single-core cable systems at one frequency: loop impedances of each cable
// from its tubular conductors, earth return of the outermost loops,
// potential coefficients layer by layer, then the conductor matrices reduced
// to the phases.
#include "linecable/params/CableImpedance.h"
#include "linecable/params/LCCParams.h"
#include "linecable/params/ParamConstants.h"
#include "linecable/params/SectionChecks.h"
#include "linecable/params/Bessel.h"
#include "numerics/NumberText.h"

#include <cmath>
#include <string>
#include <vector>

namespace rz {

using namespace lccconst;

namespace {

constexpr double kInvTwoPiEps0 = 17975103575.995823;

// y = 0 is in air under neither side, and nothing is under side 0, so cables lying on the surface
// take the earth branch of AddEarthTerms.
bool InAir(int32_t side, double y) { return (side == 1 && y > 0.0) || (side == -1 && y < 0.0); }

// Loop block of one cable: each conductor's current returns through the
// next one outside it, the outermost through the earth or the pipe.
void LoopBlock(const TSectionCable& cable, const TTubeContext& ctx, TMatrix& Z) {
    const int32_t n = cable.NumCond;
    Z.SetSize(0, 0, true);
    Z.SetSize(n, n, true);
    for (int32_t k = 0; k < n; ++k) {
        // Loop k runs along conductor k and back along the inside of the next tube, so its
        // impedance is the outer surface of k, the insulation and the inner surface of k + 1. For
        // the last conductor b is the cable's outer radius, and the return path is added later by
        // CalcCableZY.
        const TSectionConductor& c = cable.Conductors[k];
        const double b = k + 1 < n ? cable.Conductors[k + 1].Rin : cable.Rout;
        TComplex zkk = TubeOuterImpedance(ctx, c.Rout, c.Rin, c.muC, 1.0 / c.rho) + InsulationImpedance(b, c.Rout, c.muI);
        if (k + 1 < n) {
            const TSectionConductor& next = cable.Conductors[k + 1];
            const double sigma = 1.0 / next.rho;
            zkk = zkk + TubeInnerImpedance(ctx, next.Rout, next.Rin, next.muC, sigma);
            // Loops k and k + 1 share tube k + 1, one on its inner and one on its outer surface,
            // with currents in opposite directions, hence the minus sign. Loops further apart
            // share no tube, so the block is tridiagonal.
            const TComplex zm = -TubeMutualImpedance(ctx, next.Rout, next.Rin, next.muC, sigma);
            Z.SetComplex(k, k + 1, zm);
            Z.SetComplex(k + 1, k, zm);
        }
        Z.SetComplex(k, k, zkk);
    }
}

// Potential block: each element sums the layers outside both conductors.
void PotentialBlock(const TSectionCable& cable, uint8_t extraCG, double omega, TMatrix& P) {
    const int32_t n = cable.NumCond;
    std::vector<TComplex> layer(n);
    for (int32_t k = 0; k < n; ++k) {
        const TSectionConductor& c = cable.Conductors[k];
        const double b = k + 1 < n ? cable.Conductors[k + 1].Rin : cable.Rout;
        // ln(b/a)/ε is the layer's potential coefficient in units of 1/(2πε0); its reciprocal is
        // the capacitance in units of 2πε0.
        const TComplex p{std::log(b / c.Rout) / cable.GetEpsI(k + 1, true), 0.0};
        const bool outermostOfMany = k == n - 1 && n > 1;
        // A layer of no thickness (a pipe-type cable's screened core with no
        // outer wrap) holds the conductors on either side at one potential,
        // whatever capacitance is added across it.
        const bool none = b == c.Rout;
        // These layers skip the division by p below. The outermost layer of a cable with several
        // conductors is exempt from the smallness test, but not from the zero-thickness one.
        if ((!outermostOfMany && CIsSmall(p, 1e-16)) || none) {
            layer[k] = p;
            continue;
        }
        const double cext = (extraCG & 1) ? c.Cext : 0.0;
        const double gext = (extraCG & 2) ? c.Gext : 0.0;
        // G + jωC = jω(C − jG/ω), so a conductance enters as the imaginary part of a capacitance,
        // and the constant brings both to the units of 1/p. ω must not be 0; GetLCCParams refuses
        // such a frequency beforehand.
        const TComplex added = TComplex(cext, -gext / omega) * kInvTwoPiEps0;
        layer[k] = 1.0 / ((1.0 / p) + added);
    }
    P.SetSize(0, 0, true);
    P.SetSize(n, n, true);
    // With three conductors P(0,0) sums layers 0 to 2, P(0,1) and P(1,1) layers 1 and 2, and row
    // or column 2 holds layer 2 alone.
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c) {
            TComplex sum;
            for (int32_t k = std::max(r, c); k < n; ++k)
                sum = sum + layer[k];
            P.SetComplex(r, c, sum);
        }
}

bool Balanced(const TMatrix& M) {
    if (M.Rows < 1)
        return true;
    // The comparison is exact, without a tolerance. The lower triangle is not looked at, and j
    // starts at 2 in the first row because (0,1) is the reference itself.
    const TComplex d0 = M.GetComplex(0, 0), o0 = M.GetComplex(0, 1);
    for (int32_t i = 1; i < M.Rows; ++i)
        if (M.GetComplex(i, i) != d0)
            return false;
    for (int32_t i = 0; i < M.Rows; ++i)
        for (int32_t j = std::max(i + 1, 2); j < M.Cols; ++j)
            if (M.GetComplex(i, j) != o0)
                return false;
    return true;
}

// Earth return of the outermost loops and the ground's share of the
// potentials, for cables lying in the earth, on it or in air.
void AddEarthTerms(const TSectionData& s, const TEarthContext& earth, double Rho, bool groundCap,
                   const std::vector<int32_t>& first, const std::vector<int32_t>& outer, TMatrix& Zl, TMatrix& P) {
    const double omega = earth.omega;
    // G is the ratio jωε0/(1/ρ + jωε0). At 50 Hz and 100 Ωm it is about j·2.8e-7. Without
    // groundCap it is 0, and the earth then adds nothing to the potentials of buried cables.
    const TComplex G = groundCap ? GuardedDivide(TComplex(0.0, static_cast<double>(omega * Eps0)),
                                                 TComplex(1.0 / Rho, static_cast<double>(omega * Eps0)))
                                 : TComplex();
    const int32_t mCables = s.CableCount();
    const int32_t side = s.InAirGrnd;
    const bool snaking = s.Transposed != 0 && mCables > 1;
    TComplex sSelf, sMut;
    double lMut = 0.0;
    auto pos = [&](int32_t i) { return std::pair{s.Cables[i].PosX, s.Cables[i].PosY}; };
    auto imageLog = [&](int32_t i, int32_t j) {
        const auto [xi, yi] = pos(i);
        const auto [xj, yj] = pos(j);
        const double D2 = (xi - xj) * (xi - xj) + (yi + yj) * (yi + yj);
        const double d2 = (xi - xj) * (xi - xj) + (yi - yj) * (yi - yj);
        // This is ln(D/d), with D the distance to the other cable's mirror image. Cables 10 high
        // and 3 apart have D² = 409 and d² = 9, which gives 1.91.
        return 0.5 * std::log(D2 / d2);
    };
    // Transposed cables change places along the route, so the impedances become means: the self
    // term over the cables, the mutual term over the pairs, 3 pairs for 3 cables.
    if (snaking) {
        for (int32_t i = 0; i < mCables; ++i)
            sSelf = sSelf + EarthSelfImpedance(earth, side, s.Cables[i].PosY, s.Cables[i].Rout, 1.0, Rho);
        sSelf = sSelf * (1.0 / mCables);
        const double pairs = mCables * (mCables - 1) / 2.0;
        for (int32_t i = 0; i < mCables; ++i)
            for (int32_t j = i + 1; j < mCables; ++j) {
                const auto [xi, yi] = pos(i);
                const auto [xj, yj] = pos(j);
                sMut = sMut + EarthMutualImpedance(earth, side, yi, yj, xi, xj, 1.0, Rho);
                lMut += imageLog(i, j);
            }
        sMut = sMut * (1.0 / pairs);
        lMut /= pairs;
    }
    for (int32_t i = 0; i < mCables; ++i)
        for (int32_t j = 0; j < mCables; ++j) {
            const auto [xi, yi] = pos(i);
            const auto [xj, yj] = pos(j);
            TComplex r;
            if (snaking)
                r = i == j ? sSelf : sMut;
            else if (i == j)
                r = EarthSelfImpedance(earth, side, yi, s.Cables[i].Rout, 1.0, Rho);
            else
                r = EarthMutualImpedance(earth, side, yi, yj, xi, xj, 1.0, Rho);
            // A cable's outermost loop is the one that closes through the earth, so a pair of
            // cables gets one element here. The products with T2 and T in CalcCableZY spread it
            // over the conductors.
            Zl.SetComplex(outer[i], outer[j], Zl.GetComplex(outer[i], outer[j]) + r);

            TComplex v;
            const bool airI = InAir(side, yi), airJ = InAir(side, yj);
            if (i == j && airI) {
                const double R = s.Cables[i].Rout;
                v = std::fabs(yi) > 0.0 && R > 0.0 ? TComplex(std::log(2.0 * std::fabs(yi) / R), 0.0) : TComplex();
            } else if (i != j && airI && airJ) {
                v = {snaking ? lMut : imageLog(i, j), 0.0};
            } else {
                v = G * r;
            }
            // The conductors of a cable lie inside one outer surface, so v goes to the whole
            // block. Cables of 2 and 3 conductors have first = 0, 2 and outer = 1, 4; the pair
            // (0,1) fills rows 0–1, columns 2–4.
            for (int32_t a = first[i]; a <= outer[i]; ++a)
                for (int32_t b = first[j]; b <= outer[j]; ++b)
                    P.SetComplex(a, b, P.GetComplex(a, b) + v);
        }
}

} // namespace

// Z starts in loop quantities and is turned into conductor quantities; Y holds potential
// coefficients until the last line inverts it. Both leave here normalized, and ScaleMatrices
// applies the frequency factors. T_, T2_ and Order must come from PrepareCables for the same
// sorted cables.
void TLCCParams::CalcCableZY(const Matrix& T_, const Matrix& T2_, const TIndexList& Order, uint8_t Phases,
                             int32_t FreqIndex, double Rho, double f, TMatrix& Y, TMatrix& Z, bool& SystemBalanced) {
    const TSectionData& s = *FLCCData;
    const bool isPipe = s.LineCablePipe == 3;
    const double omega = static_cast<double>(TwoPi * f);
    const TTubeContext tube{omega, &messages_};
    const TEarthContext earth{omega, UsePollaczek};

    const int32_t mCables = s.CableCount();
    std::vector<int32_t> first(mCables), outer(mCables);
    int32_t N = 0;
    for (int32_t i = 0; i < mCables; ++i) {
        first[i] = N;
        N += s.Cables[i].NumCond;
        outer[i] = N - 1;
    }
    TMatrix Zl(N, true);
    Z.SetSize(0, 0, true);
    Y.SetSize(0, 0, true);
    Y.SetSize(N, N, true);
    TMatrix block;
    // A Bessel function that fails says which cable, and why, in place of
    // its bare error code.
    auto besselFault = [&](const std::string& what, const EBesselError& e) {
        return ELCCParamsError(SectionLabel(s) + ", " + what + ": the impedances at " + numtext::General15(f) +
                               " Hz cannot be computed: " + BesselFailureCause(e.Ierr()) + ".");
    };
    for (int32_t i = 0; i < mCables; ++i) {
        const int32_t n = s.Cables[i].NumCond;
        try {
            LoopBlock(s.Cables[i], tube, block);
        } catch (const EBesselError& e) {
            // i counts the list as SortCables left it, so the message has to name that order.
            throw besselFault("cable " + std::to_string(i + 1) + " (cables with most conductors first)", e);
        }
        Zl.CopyBlock(block, 0, 0, first[i], first[i], n, n);
        PotentialBlock(s.Cables[i], s.ExtraCG, omega, block);
        Y.CopyBlock(block, 0, 0, first[i], first[i], n, n);
    }

    if (!isPipe) {
        try {
            AddEarthTerms(s, earth, Rho, UseGroundCap, first, outer, Zl, Y);
        } catch (const EBesselError& e) {
            throw besselFault("earth return", e);
        }
    }

    TMatrix T(N, false), T2(N, false);
    T.AssignMatrix(T_);
    T2.AssignMatrix(T2_);
    // Z = T2·Zl·T. Two conductors give Z(0,0) = Zl(0,0) + 2·Zl(0,1) + Zl(1,1) and Z(1,1) =
    // Zl(1,1). The potential coefficients are formed between conductors from the start and need no
    // such change.
    Z.Multiply(T2, Zl);
    Z.MultiplyBy(T, false);
    if (isPipe)
        AddPipeTerms(Z, Y, FreqIndex, Rho, omega);

    // Order puts the innermost conductors first and the reduction eliminates from position Phases
    // on, so the permutation must come before it and be the same for both matrices.
    Z.Permute(Order);
    Y.Permute(Order);
    if (Phases < Z.Rows) {
        const int32_t count = Z.Rows - Phases;
        Z.KronReduce(Phases, count, false);
        Y.KronReduce(Phases, count, false);
    }
    SystemBalanced = Balanced(Z) && Balanced(Y);
    // Reducing the potential coefficients before inverting them gives the admittance with the
    // eliminated conductors at zero potential.
    Y.Invert();
}

} // namespace rz
