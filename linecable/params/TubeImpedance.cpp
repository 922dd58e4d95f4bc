// Tubular conductors with skin effect: surface and transfer impedances from
// modified Bessel functions, with a low-frequency expansion where I0 and K0
// carry too little imaginary part to be trusted and an asymptotic one for
// large arguments.
#include "linecable/params/Bessel.h"
#include "linecable/params/CableImpedance.h"
#include "linecable/params/ParamConstants.h"

#include <cmath>
#include <exception>

namespace rz {

using namespace lccconst;

namespace {

constexpr double kLargeArgument = 800.0;

double TrustTolerance() { return std::pow(10.0, -8.65355977452702); }

TComplex WaveNumber(double omega, double mu, double sigma) {
    return CSqrt({0.0, static_cast<double>(omega * Mu0 * mu * sigma)});
}

// 1/(jωμ0μσ), the direct-current resistance term of the low-frequency forms.
TComplex DcTerm(double omega, double mu, double sigma) {
    return 1.0 / TComplex(0.0, static_cast<double>(omega * Mu0 * mu * sigma));
}

bool Trusted(TComplex w) {
    const TComplex i0 = BesselI(0, w, false);
    const TComplex k0 = BesselK(0, w, false);
    const double tol = TrustTolerance();
    return std::fabs(i0.Im) / CAbs(i0) > tol && std::fabs(k0.Im) / CAbs(k0) > tol;
}

void ReportFailure(const TTubeContext& ctx, const char* routine, double r, double q, const std::exception& e) {
    if (!ctx.messages)
        return;
    const double f = ctx.omega / static_cast<double>(TwoPi);
    ctx.messages->Show(std::string(routine) + " fails at " + std::to_string(f) + " Hz, radii " + std::to_string(q) +
                       " and " + std::to_string(r) + " m (" + e.what() + "); the impedance is taken as 0.");
}

// μ·(1/z ± 0.5/z² + 0.375/z³ ± 0.375/z⁴) in the nested form.
TComplex Asymptotic(TComplex z, double mu, double sign) {
    const TComplex inner = z + 0.5 * sign + GuardedDivide(0.375, z) * (1.0 + sign * GuardedDivide(1.0, z));
    return GuardedDivide(mu, z * z) * inner;
}

// The large-argument forms above hold for a wall many skin depths thick;
// a thinner wall at large arguments takes the exact forms with
// exponentially scaled Bessel functions (Ĩ = e^−Re z·I, K̃ = e^z·K), in
// which the ratio E = e^((v − C) + Re(v − C)) of the inner to the outer
// radius' exponentials (|E| ≤ 1) is all that is left of their growth. Where
// even those give up, the wall is thin against its radius, and the plane
// slab's forms stand in.
constexpr double kThickWall = 40.0;

struct TScaled {
    TComplex i0C, i1C, k0C, k1C; // at C = m·r (outer radius)
    TComplex i0v, i1v, k0v, k1v; // at v = m·q (inner radius)
    TComplex e;
};

TScaled Scaled(TComplex C, TComplex v) {
    TScaled s;
    s.i0C = BesselI(0, C, true);
    s.i1C = BesselI(1, C, true);
    s.k0C = BesselK(0, C, true);
    s.k1C = BesselK(1, C, true);
    s.i0v = BesselI(0, v, true);
    s.i1v = BesselI(1, v, true);
    s.k0v = BesselK(0, v, true);
    s.k1v = BesselK(1, v, true);
    const TComplex d = v - C;
    s.e = CExp(d + TComplex(d.Re, 0.0));
    return s;
}

bool ThinWallAtLargeArgument(TComplex m, double r, double q) { return q > 0.0 && CAbs(m * (r - q)) < kThickWall; }

TComplex Coth(TComplex x) {
    const TComplex e = CExp(-2.0 * x);
    return GuardedDivide(1.0 + e, 1.0 - e);
}

} // namespace

TComplex TubeSurfaceImpedanceScaled(TComplex m, double r, double q, double mu, bool outer) {
    const TComplex C = m * r, v = m * q;
    try {
        const TScaled s = Scaled(C, v);
        if (outer)
            return GuardedDivide(mu / C * (s.i0C * s.k1v + s.k0C * s.i1v * s.e), s.i1C * s.k1v - s.k1C * s.i1v * s.e);
        return GuardedDivide(mu / v * (s.k0v * s.i1C + s.i0v * s.k1C * s.e), s.i1C * s.k1v - s.i1v * s.k1C * s.e);
    } catch (const std::exception&) {
        // Beyond the Bessel functions' reach the wall is thin against its
        // radius: the plane slab, seen from the surface the current takes.
        return GuardedDivide(mu * Coth(m * (r - q)), m * (outer ? r : q));
    }
}

TComplex TubeMutualImpedanceScaled(TComplex m, double r, double q, double mu) {
    const TComplex C = m * r, v = m * q;
    try {
        const TScaled s = Scaled(C, v);
        return GuardedDivide(GuardedDivide(mu / v, C) * CExp(v - TComplex(C.Re, 0.0)),
                             s.i1C * s.k1v - s.k1C * s.i1v * s.e);
    } catch (const std::exception&) {
        const TComplex x = m * (r - q);
        const TComplex sinh = 0.5 * (CExp(x) - CExp(-x));
        return GuardedDivide(mu, m * std::sqrt(r * q) * sinh);
    }
}

TComplex TubeInnerImpedance(const TTubeContext& ctx, double r, double q, double mu, double sigma) {
    const TComplex m = WaveNumber(ctx.omega, mu, sigma);
    const TComplex M = m * q;
    const TComplex R = (r * M) / q;
    if (CAbs(R) > kLargeArgument)
        return ThinWallAtLargeArgument(m, r, q) ? TubeSurfaceImpedanceScaled(m, r, q, mu, false)
                                                : Asymptotic(M, mu, -1.0);
    if (Trusted(M)) {
        try {
            const TComplex num = BesselI(0, M, false) * BesselK(1, R, false) + BesselK(0, M, false) * BesselI(1, R, false);
            const TComplex den = BesselI(1, R, false) * BesselK(1, M, false) - BesselI(1, M, false) * BesselK(1, R, false);
            return GuardedDivide(mu / M * num, den);
        } catch (const std::exception& e) {
            ReportFailure(ctx, "TubeInnerImpedance", r, q, e);
            return {};
        }
    }
    const double d = r * r - q * q;
    const double inductive = std::log(q / r) * r * r * r * r / (2.0 * d) + (3.0 * r * r - q * q) / 8.0;
    return (2.0 * mu / d) * (DcTerm(ctx.omega, mu, sigma) - inductive);
}

TComplex TubeOuterImpedance(const TTubeContext& ctx, double r, double q, double mu, double sigma) {
    const TComplex m = WaveNumber(ctx.omega, mu, sigma);
    const TComplex C = m * r;
    if (CAbs(C) > kLargeArgument)
        return ThinWallAtLargeArgument(m, r, q) ? TubeSurfaceImpedanceScaled(m, r, q, mu, true)
                                                : Asymptotic(C, mu, 1.0);
    const bool trusted = Trusted(C);
    if (q == 0.0) {
        if (trusted)
            return GuardedDivide(mu / C * BesselI(0, C, true), BesselI(1, C, true));
        return 2.0 * mu * (GuardedDivide(1.0, C * C) + 0.125);
    }
    if (trusted) {
        try {
            const TComplex v = m * q;
            const TComplex num = BesselI(0, C, false) * BesselK(1, v, false) + BesselK(0, C, false) * BesselI(1, v, false);
            const TComplex den = BesselI(1, C, false) * BesselK(1, v, false) - BesselK(1, C, false) * BesselI(1, v, false);
            return GuardedDivide(mu / C * num, den);
        } catch (const std::exception& e) {
            ReportFailure(ctx, "TubeOuterImpedance", r, q, e);
            return {};
        }
    }
    const double d = r * r - q * q;
    const double inductive = (r * r - 3.0 * q * q) / 8.0 - std::log(q / r) * q * q * q * q / (2.0 * d);
    return (2.0 * mu / d) * (DcTerm(ctx.omega, mu, sigma) + inductive);
}

TComplex TubeMutualImpedance(const TTubeContext& ctx, double r, double q, double mu, double sigma) {
    const TComplex m = WaveNumber(ctx.omega, mu, sigma);
    const TComplex v = m * q;
    const TComplex C = m * r;
    if (CAbs(C) > kLargeArgument)
        return ThinWallAtLargeArgument(m, r, q) ? TubeMutualImpedanceScaled(m, r, q, mu)
                                                : GuardedDivide(2.0 * mu * CExp(-(m * (r - q))), m * std::sqrt(q * r));
    if (Trusted(v)) {
        try {
            const TComplex den = BesselI(1, C, false) * BesselK(1, v, false) - BesselK(1, C, false) * BesselI(1, v, false);
            return GuardedDivide(GuardedDivide(mu / v, C), den);
        } catch (const std::exception& e) {
            ReportFailure(ctx, "TubeMutualImpedance", r, q, e);
            return {};
        }
    }
    const double d = r * r - q * q;
    const double inductive = std::log(q / r) * q * q * r * r / (2.0 * d) + (r * r + q * q) / 8.0;
    return (2.0 * mu / d) * (DcTerm(ctx.omega, mu, sigma) - inductive);
}

TComplex InsulationImpedance(double b, double a, double mu) { return {mu * std::log(b / a), 0.0}; }

} // namespace rz
