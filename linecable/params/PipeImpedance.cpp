// Pipe-type cable systems: the loops of the cables close through the pipe's
// inner surface. Eccentric cables get the image logarithm and the proximity
// series of the pipe wall; a pipe of finite thickness becomes one more
// conductor whose own loop returns through the earth.
#include "linecable/params/Bessel.h"
#include "linecable/params/CableImpedance.h"
#include "linecable/params/ParamConstants.h"

#include <cmath>
#include <exception>
#include <vector>

namespace rz {

using namespace lccconst;

namespace {

constexpr int32_t kMaxSeriesTerms = 30;
constexpr double kSeriesStop = 1e-6;

double CosDegrees(double theta) { return std::cos(theta * Pi / 180.0); }

bool Finite(TComplex z) { return std::isfinite(z.Re) && std::isfinite(z.Im); }

// The image logarithm of a pair inside a cylinder of radius R (self: the
// cable's own radius instead of the distance).
double PipeLogarithm(bool mutual, double theta, double dj, double di, double ri, double R) {
    const double c = CosDegrees(theta);
    if (mutual) {
        const double p = di * dj / R;
        return 0.5 * std::log((R * R + p * p - 2.0 * di * dj * c) / (di * di + dj * dj - 2.0 * di * dj * c));
    }
    return std::log((1.0 - (di / R) * (di / R)) * R / ri);
}

// Quasi-static coefficient, divided through by k^2n so that thick walls
// cannot overflow the powers.
TComplex QuasiStatic(int32_t n, TComplex x, double mu, double k) {
    const double inv2n = std::pow(k, -2.0 * n);
    const double A = (mu - 1.0) * (1.0 - inv2n) + 2.0 / k;
    const double D = n * (mu * mu - 1.0) + 2.0 * n * (1.0 + mu) / k;
    const double E = n * (mu - 1.0) * (mu - 1.0) * inv2n;
    return GuardedDivide(x * A, TComplex(D - E, 0.0));
}

// The thick-wall limit 1/Q1 expanded in 1/x, from the asymptotic series of
// K(n−1)/K(n). The nμ terms of the second and third coefficients carry the
// signs that series gives: with the opposite ones the expansion would leave
// its own limit by 2nμ/x² and jump where the Bessel form hands over.
TComplex LargeArgument(int32_t n, TComplex x, double mu) {
    const double nn = n;
    const TComplex ix = GuardedDivide(1.0, x);
    const double c1 = nn * mu + 0.5;
    const double c2 = nn * nn * (mu * mu - 0.5) + 0.375 + nn * mu;
    const double c3 = -nn * mu + nn * nn * (1.0 - 1.5 * mu * mu) - nn * nn * nn * mu * (mu * mu - 1.0) - 0.375;
    return 1.0 - c1 * ix + c2 * (ix * ix) + c3 * (ix * ix * ix);
}

// Gn = (P1 − P2)/(P1·Q2 − P2·Q1), evaluated as (ρ − 1)/(ρ·Q2 − Q1) with
// ρ = P1/P2: the I functions of the outer surface grow with the wall
// thickness while the K functions decay, so ρ only ever underflows towards
// the thick-wall limit 1/Q1.
TComplex BesselCoefficient(int32_t n, TComplex x, TComplex y, double mu) {
    const double nm = n * (mu - 1.0);
    const TComplex Kny = BesselK(n, y, true), Kn1y = BesselK(n - 1, y, true), Knx = BesselK(n, x, true);
    const TComplex Iny = BesselI(n, y, true), In1y = BesselI(n - 1, y, true), Inx = BesselI(n, x, true);
    const TComplex Kn1x = BesselK(n - 1, x, true), In1x = BesselI(n - 1, x, true);
    // Scaled: K(z) = Ks(z)·e^−z, I(z) = Is(z)·e^|Re z|.
    const TComplex p1 = GuardedDivide(nm * GuardedDivide(Kny, y) - Kn1y, Knx);
    const TComplex p2 = GuardedDivide(nm * GuardedDivide(Iny, y) + In1y, Inx);
    const TComplex scale = CExp(TComplex(2.0 * (x.Re - y.Re), x.Im - y.Im));
    const TComplex ratio = GuardedDivide(p1, p2) * scale;
    const TComplex a = GuardedDivide(n * (mu + 1.0), x);
    const TComplex q1 = a + GuardedDivide(Kn1x, Knx);
    const TComplex q2 = a - GuardedDivide(In1x, Inx);
    return GuardedDivide(ratio - 1.0, ratio * q2 - q1);
}

} // namespace

TComplex PipeSeriesCoefficient(int32_t n, TComplex x, TComplex y, double mu, double k) {
    if (CAbs(x) < 1.0)
        return QuasiStatic(n, x, mu, k);
    if (CAbs(y) > 200.0 * std::sqrt(mu))
        return LargeArgument(n, x, mu);
    try {
        const TComplex g = BesselCoefficient(n, x, y, mu);
        // An overflow inside counts as a failed evaluation.
        return Finite(g) ? g : TComplex();
    } catch (const std::exception&) {
        return {};
    }
}

TComplex PipeInnerImpedance(const TTubeContext& ctx, bool mutual, bool infinite, bool momZ, double theta, double dj,
                            double di, double ri, double R2, double R1, double mu, double sigma) {
    TComplex z;
    if (momZ) {
        // The moment method accounts for the wall's proximity effect itself.
        const double c = CosDegrees(theta);
        z.Re = mutual ? 0.5 * std::log(R1 * R1 / (di * di + dj * dj - 2.0 * di * dj * c)) : std::log(R1 / ri);
    } else {
        z.Re = PipeLogarithm(mutual, theta, dj, di, ri, R1);
    }

    const TComplex m = CSqrt({0.0, static_cast<double>(ctx.omega * Mu0 * mu * sigma)});
    const TComplex x = m * R1;
    if (!infinite && R1 < R2) {
        z = z + TubeInnerImpedance(ctx, R2, R1, mu, sigma);
    } else if (CAbs(x) > 991.25) {
        const TComplex ix = GuardedDivide(1.0, x);
        z = z + GuardedDivide(mu, x) * (1.0 - 0.5 * ix + 0.375 * (ix * ix) * (1.0 - ix));
    } else {
        try {
            z = z + GuardedDivide(mu * BesselK(0, x, true), x * BesselK(1, x, true));
        } catch (const std::exception&) {
            // The surface term is left out; the logarithm still holds.
        }
    }
    if (momZ)
        return z;

    const double c = CosDegrees(theta);
    const double q = di * dj / (R1 * R1);
    if (CAbs(x) < 0.1)
        return z + (mu / (1.0 + mu)) * std::log(1.0 / (1.0 - 2.0 * q * c + q * q));
    const TComplex y = m * R2;
    const double k = R2 / R1;
    double qn = 1.0;
    for (int32_t n = 1; n <= kMaxSeriesTerms; ++n) {
        qn *= q;
        const TComplex term = GuardedDivide(2.0 * mu * qn * CosDegrees(n * theta), x) *
                              PipeSeriesCoefficient(n, x, y, mu, k);
        z = z + term;
        if (CAbs(GuardedDivide(term, z)) <= kSeriesStop)
            break;
    }
    return z;
}

double PipePotentialCoefficient(bool mutual, double theta, double dj, double di, double ri, double R, double eps) {
    return PipeLogarithm(mutual, theta, dj, di, ri, R) / eps;
}

TComplex PipeOuterLoopImpedance(const TTubeContext& tube, const TEarthContext& earth, int32_t side, double rho,
                                double depth, double RP3, double RP2, double RP1, double mu, double sigma) {
    return TubeOuterImpedance(tube, RP2, RP1, mu, sigma) + std::log(RP3 / RP2) +
           EarthSelfImpedance(earth, side, depth, RP3, 1.0, rho);
}

void TLCCParams::AddPipeTerms(TMatrix& Z, TMatrix& P, int32_t FreqIndex, double Rho, double omega) {
    const TSectionData& s = *FLCCData;
    const TSectionPipe& pipe = s.Pipe;
    const TTubeContext tube{omega, &messages_};
    const TEarthContext earth{omega, UsePollaczek};
    const bool wall = pipe.RP1 < pipe.RP2;
    // Without a wall the cables lie in a hole in the earth.
    const double R1 = wall ? pipe.RP1 : pipe.RP3;
    const double R2 = wall ? pipe.RP2 : pipe.RP3;
    const double mu = wall ? pipe.mu : 1.0;
    const double sigma = wall ? 1.0 / pipe.rho : 1.0 / Rho;
    const bool infinite = wall ? pipe.Infinite : true;

    if (pipe.MomZ && FreqIndex >= 0 && FreqIndex < static_cast<int32_t>(Zmom.size()))
        Z.AddMatrix(Zmom[FreqIndex]);

    const int32_t mCables = s.CableCount();
    std::vector<int32_t> first(mCables + 1, 0);
    for (int32_t i = 0; i < mCables; ++i)
        first[i + 1] = first[i] + s.Cables[i].NumCond;
    auto zPair = [&](int32_t i, int32_t j) {
        const TSectionCable &a = s.Cables[i], &b = s.Cables[j];
        return PipeInnerImpedance(tube, i != j, infinite, pipe.MomZ, a.PosX - b.PosX, b.PosY, a.PosY, a.Rout, R2,
                                  R1, mu, sigma);
    };
    auto pPair = [&](int32_t i, int32_t j) {
        const TSectionCable &a = s.Cables[i], &b = s.Cables[j];
        return PipePotentialCoefficient(i != j, a.PosX - b.PosX, b.PosY, a.PosY, a.Rout, pipe.RP1, pipe.eps1);
    };

    const bool snaking = s.Transposed != 0 && mCables > 1;
    TComplex sSelf, sMut;
    double pSelf = 0.0, pMut = 0.0;
    if (snaking) {
        for (int32_t i = 0; i < mCables; ++i)
            for (int32_t j = i; j < mCables; ++j) {
                const TComplex z = zPair(i, j);
                const double p = pPair(i, j);
                if (i == j) {
                    sSelf = sSelf + z;
                    pSelf += p;
                } else {
                    sMut = sMut + z;
                    pMut += p;
                }
            }
        const double pairs = mCables * (mCables - 1) / 2.0;
        sSelf = sSelf * (1.0 / mCables);
        pSelf /= mCables;
        sMut = sMut * (1.0 / pairs);
        pMut /= pairs;
    }
    auto addBlock = [](TMatrix& M, int32_t r0, int32_t r1, int32_t c0, int32_t c1, TComplex v) {
        for (int32_t r = r0; r < r1; ++r)
            for (int32_t c = c0; c < c1; ++c)
                M.SetComplex(r, c, M.GetComplex(r, c) + v);
    };
    for (int32_t i = 0; i < mCables; ++i)
        for (int32_t j = 0; j < mCables; ++j) {
            const TComplex z = snaking ? (i == j ? sSelf : sMut) : zPair(i, j);
            double p;
            if (pipe.MomC)
                p = Pmom.Get(i, j); // 0 beyond the cables the moments were computed for
            else if (snaking)
                p = i == j ? pSelf : pMut;
            else
                p = pPair(i, j);
            addBlock(Z, first[i], first[i + 1], first[j], first[j + 1], z);
            addBlock(P, first[i], first[i + 1], first[j], first[j + 1], {p, 0.0});
        }

    if (pipe.Infinite)
        return;
    const int32_t N = first[mCables];
    if (wall) {
        const TComplex Zp =
            PipeOuterLoopImpedance(tube, earth, s.InAirGrnd, Rho, pipe.Depth, pipe.RP3, pipe.RP2, pipe.RP1, pipe.mu, sigma);
        const TComplex zm = TubeMutualImpedance(tube, pipe.RP2, pipe.RP1, pipe.mu, sigma);
        Z.AddComplexToAll(Zp - 2.0 * zm);
        Z.SetSize(N + 1, N + 1, true);
        P.SetSize(N + 1, N + 1, true);
        for (int32_t i = 0; i < N; ++i) {
            Z.SetComplex(i, N, Zp - zm);
            Z.SetComplex(N, i, Zp - zm);
        }
        Z.SetComplex(N, N, Zp);
    }
    double outside = std::log(pipe.RP3 / pipe.RP2) / pipe.eps2;
    if (s.InAirGrnd == 1)
        outside += std::log(2.0 * pipe.Depth / pipe.RP3);
    P.AddComplexToAll({outside, 0.0});
}

} // namespace rz
