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

} // namespace

TComplex TubeInnerImpedance(const TTubeContext& ctx, double r, double q, double mu, double sigma) {
    const TComplex m = WaveNumber(ctx.omega, mu, sigma);
    const TComplex M = m * q;
    const TComplex R = (r * M) / q;
    if (CAbs(R) > kLargeArgument)
        return Asymptotic(M, mu, -1.0);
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
        return Asymptotic(C, mu, 1.0);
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
        return GuardedDivide(2.0 * mu * CExp(-(m * (r - q))), m * std::sqrt(q * r));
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
