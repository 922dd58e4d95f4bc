// Earth-return impedances of cables: closed forms (complex depth, K0 with an
// exponential correction) and Carson's and Pollaczek's integrals by adaptive
// Gauss-Lobatto quadrature over the whole infinite range.
#include "linecable/params/Bessel.h"
#include "linecable/params/CableImpedance.h"
#include "linecable/params/ParamConstants.h"

#include <cmath>
#include <vector>

namespace rz {

using namespace lccconst;

namespace {

// At 50 Hz and 100 Ωm |m| is about 0.002 per metre, so the complex depth 2/m used below is about
// 1000 m in size.
TComplex EarthWaveNumber(double omega, double mu, double rho) {
    return CSqrt({0.0, static_cast<double>(omega * Mu0 * mu / rho)});
}

// y = 0 gives 0, so a cable at the surface differs in sign from both a buried and an overhead one.
int Sign(double y) { return (y > 0.0) - (y < 0.0); }

// A vertical position is a depth for a positive y under side −1, or a
// negative y under side 1.
bool IsDepth(int32_t side, double y) { return (side == -1 && y > 0.0) || (side == 1 && y < 0.0); }

// d is the direct distance and depthSum the sum of both depths. EarthSelfImpedance uses the same
// form with d = dx = r and depthSum = 2h.
TComplex BuriedForm(TComplex m, double mu, double d, double dx, double depthSum) {
    const TComplex k0 = BesselK(0, m * d, false);
    return mu * (k0 + GuardedDivide(2.0 * CExp(-(m * depthSum)), 4.0 + m * m * (dx * dx)));
}

// λ = tan u maps 0 … ∞ onto 0 … π/2, and 1/cos²u is its derivative. For Mixed, hA must be the
// depth of the buried cable, since it multiplies w, and hB the height of the one in air, which
// multiplies λ. In the other two kinds their order makes no difference.
struct TIntegrand {
    TEarthKind kind;
    TComplex alpha2;
    double hA, hB, X;

    void Evaluate(const std::vector<double>& u, std::vector<TComplex>& out) const {
        out.resize(u.size());
        for (size_t i = 0; i < u.size(); ++i) {
            // Towards the upper end 1/cos² grows without bound while the exponential falls off
            // faster for a nonzero height or depth, so the value there is set to 0.
            if (u[i] >= Pi / 2.0) {
                out[i] = {};
                continue;
            }
            const double lambda = std::tan(u[i]);
            const double c = std::cos(u[i]);
            const TComplex w = CSqrt(lambda * lambda + alpha2);
            TComplex e;
            switch (kind) {
            case TEarthKind::Air: e = {std::exp(-(hA + hB) * lambda), 0.0}; break;
            case TEarthKind::Earth: e = CExp(-((hA + hB) * w)); break;
            case TEarthKind::Mixed: e = CExp(-(hB * lambda + hA * w)); break;
            }
            out[i] = GuardedDivide(2.0 * std::cos(X * lambda) / (c * c), lambda + w) * e;
        }
    }
};

// The tolerance is relative above 1 and absolute below: 1e-6 for values near 1e6, 1e-12 for values
// under 1.
bool NearlyEqual(double p, double q) {
    return std::fabs(p - q) <= std::max(1e-12 * std::min(std::fabs(p), std::fabs(q)), 1e-12);
}

constexpr double kAlpha = 0.81649658;
constexpr double kBeta = 0.447213595;

// The end values come from the caller, so a step evaluates five new points. is does not estimate
// this piece: it is the scaled size of the whole integral, handed down unchanged, so all pieces
// are held to the same absolute tolerance.
TComplex LobattoStep(const TIntegrand& F, double a, double b, TComplex fa, TComplex fb, TComplex is) {
    const double h = (b - a) / 2.0, c = (a + b) / 2.0;
    const std::vector<double> u{c - kAlpha * h, c - kBeta * h, c, c + kBeta * h, c + kAlpha * h};
    std::vector<TComplex> y;
    F.Evaluate(u, y);
    // A four-point rule and its seven-point extension; their difference is the error estimate. For
    // a constant 1 both give the interval's length: (h/6)·12 and (h/1470)·2940 are 2h.
    const TComplex i2 = (h / 6.0) * (fa + fb + 5.0 * (y[1] + y[3]));
    const TComplex i1 = (h / 1470.0) * (77.0 * (fa + fb) + 432.0 * (y[0] + y[4]) + 625.0 * (y[1] + y[3]) + 672.0 * y[2]);
    const TComplex probe = is + (i1 - i2);
    // A piece is accepted when adding the error leaves both components of is unchanged within
    // NearlyEqual. The tests on u[0] and u[4] end the recursion once the interval is too narrow
    // for its nodes to differ from its ends.
    if ((NearlyEqual(probe.Re, is.Re) && NearlyEqual(probe.Im, is.Im)) || u[0] <= a || u[4] >= b)
        return i1;
    // The five nodes cut the piece into six parts, and the values already computed become their
    // end values.
    return LobattoStep(F, a, u[0], fa, y[0], is) + LobattoStep(F, u[0], u[1], y[0], y[1], is) +
           LobattoStep(F, u[1], c, y[1], y[2], is) + LobattoStep(F, c, u[3], y[2], y[3], is) +
           LobattoStep(F, u[3], u[4], y[3], y[4], is) + LobattoStep(F, u[4], b, y[4], fb, is);
}

// Thirteen points give a first estimate of the integral's size; the two coarser rules reuse seven
// and four of them.
TComplex AdaptiveLobatto(const TIntegrand& F, double tol) {
    const double a = 0.0, b = Pi / 2.0, c = (a + b) / 2.0, h = (b - a) / 2.0;
    const double k[5] = {0.94288241569548, 0.81649658, 0.641853342345781, 0.447213595, 0.23638319966215};
    std::vector<double> u{a, c - k[0] * h, c - k[1] * h, c - k[2] * h, c - k[3] * h, c - k[4] * h, c,
                          c + k[4] * h, c + k[3] * h, c + k[2] * h, c + k[1] * h, c + k[0] * h, b};
    std::vector<TComplex> y;
    F.Evaluate(u, y);
    const TComplex i2 = (h / 6.0) * (y[0] + y[12] + 5.0 * (y[4] + y[8]));
    const TComplex i1 = (h / 1470.0) * (77.0 * (y[0] + y[12]) + 432.0 * (y[2] + y[10]) + 625.0 * (y[4] + y[8]) +
                                        672.0 * y[6]);
    TComplex is = h * (0.0158271919734802 * (y[0] + y[12]) + 0.09427384021885 * (y[1] + y[11]) +
                       0.155071987336585 * (y[2] + y[10]) + 0.188821573960182 * (y[3] + y[9]) +
                       0.199773405226859 * (y[4] + y[8]) + 0.22492646533334 * (y[5] + y[7]) +
                       0.242611071901408 * y[6]);
    const double mag = CAbs(is);
    // s keeps the estimate's direction, so its real and imaginary parts are scaled alike. A zero
    // estimate has no direction and gets 45°.
    TComplex s = mag > 0.0 ? TComplex(is.Re / mag, is.Im / mag) : TComplex();
    if (std::fabs(s.Re) <= 1e-300 && std::fabs(s.Im) <= 1e-300)
        s = {1.0 / std::sqrt(2.0), 1.0 / std::sqrt(2.0)};
    // An exact agreement of the coarse rule leaves the ratio undefined: the
    // tolerance stays as asked.
    const double d2 = CAbs(i2 - is);
    if (d2 > 0.0) {
        // R below 1 means the seven-point rule is closer than the four-point one, so the tolerance
        // is loosened by that ratio: R = 0.01 turns 1e-12 into 1e-10.
        const double R = CAbs(i1 - is) / d2;
        if (R > 0.0 && R < 1.0)
            tol /= R;
    }
    is = s * (mag * tol / 1e-16);
    // With tol = 1e-12 and an estimate of size 1, is has size 1e4 and a step may be off by about
    // 1e-8. A zero estimate leaves no scale to compare with, so the length of the range takes its
    // place.
    if (std::fabs(is.Re) <= 1e-300 && std::fabs(is.Im) <= 1e-300)
        is = {Pi / 2.0, 0.0};
    return LobattoStep(F, a, b, y[0], y[12], is);
}

} // namespace

TComplex EarthIntegral(TEarthKind kind, double tol, double yA, double yB, double xA, double xB, double mu,
                       double rho, double omega) {
    // The earth has a relative permittivity of 10 here, which EarthWaveNumber leaves out, so
    // integrals and closed forms part at high frequency: at 1 MHz and 100 Ωm, ω·10·ε0 is about
    // 5.6e-4 against a conductivity of 0.01.
    const TComplex alpha2 = TComplex(0.0, static_cast<double>(omega * Mu0 * mu)) *
                            TComplex(1.0 / rho, static_cast<double>(omega * 10.0 * Eps0));
    const double hA = std::fabs(yA), hB = std::fabs(yB), X = std::fabs(xB - xA);
    const TIntegrand F{kind, alpha2, hA, hB, X};
    const TComplex Q = AdaptiveLobatto(F, tol);
    const double d2 = (hB - hA) * (hB - hA) + X * X;
    const double D2 = (hA + hB) * (hA + hB) + X * X;
    // Q is a correction to a part known in closed form: the image logarithm in air, K0 to the
    // cable less K0 to its image in the earth. Mixed has no such part. d2 must not be 0; the self
    // terms pass the radius as the horizontal distance for that reason.
    switch (kind) {
    case TEarthKind::Air: return mu * (0.5 * std::log(D2 / d2) + Q);
    case TEarthKind::Earth:
        return mu * (BesselK(0, CSqrt(alpha2 * d2), false) - BesselK(0, CSqrt(alpha2 * D2), false) + Q);
    case TEarthKind::Mixed: break;
    }
    return mu * Q;
}

// The acceptance test compares at 1e-12 an estimate scaled by tol/1e-16, so
// the tolerance asked for is met only to about 1e4·tol: the self terms run at
// the mutual terms' 1e-12, which keeps every earth term within 1e-6.
constexpr double kSelfTolerance = 1e-12;

TComplex EarthSelfImpedance(const TEarthContext& ctx, int32_t side, double y, double r, double mu, double rho) {
    const TComplex m = EarthWaveNumber(ctx.omega, mu, rho);
    const double h = std::fabs(y);
    // On the surface the height is taken as the cable's own radius, in the formula that ends this
    // function.
    if (side == 0)
        return mu * CLn(GuardedDivide(2.0 * r + GuardedDivide(2.0, m), r));
    // Under side 1 or −1, y = 0 is not a depth and goes on to the forms for air with h = 0.
    if (IsDepth(side, y)) {
        if (ctx.pollaczek)
            return EarthIntegral(TEarthKind::Earth, kSelfTolerance, h, h, r, 0.0, mu, rho, ctx.omega);
        return mu * (BesselK(0, m * r, false) +
                     GuardedDivide(2.0 * CExp(-(2.0 * m * h)), 4.0 + m * m * (r * r)));
    }
    if (ctx.pollaczek)
        return EarthIntegral(TEarthKind::Air, kSelfTolerance, h, h, r, 0.0, mu, rho, ctx.omega);
    return mu * CLn(GuardedDivide(2.0 * h + GuardedDivide(2.0, m), r));
}

TComplex EarthMutualImpedance(const TEarthContext& ctx, int32_t side, double yi, double yj, double xi, double xj,
                              double mu, double rho) {
    const TComplex m = EarthWaveNumber(ctx.omega, mu, rho);
    const double dx = xj - xi;
    const double d = std::sqrt(dx * dx + (yj - yi) * (yj - yi));
    if (side == 0)
        return mu * CLn(GuardedDivide(CSqrt(CSqr(GuardedDivide(2.0, m)) + dx * dx), std::fabs(dx)));
    if (Sign(yi) != Sign(yj)) {
        if (ctx.pollaczek) {
            // EarthIntegral needs the buried cable as its first one, so the two are swapped when j
            // is the buried one.
            const bool iBuried = IsDepth(side, yi);
            return EarthIntegral(TEarthKind::Mixed, 1e-12, iBuried ? yi : yj, iBuried ? yj : yi, iBuried ? xi : xj,
                                 iBuried ? xj : xi, mu, rho, ctx.omega);
        }
        // The damping factor depends on the depth of the buried cable alone.
        const double hb = IsDepth(side, yj) ? std::fabs(yj) : std::fabs(yi);
        return CExp(-(m * hb)) *
               CLn(GuardedDivide(CSqrt(CSqr(std::fabs(yj - yi) + GuardedDivide(2.0, m)) + dx * dx), d));
    }
    // The signs are equal from here on, so testing yj settles it for both, and |yi + yj| is the
    // sum of the depths.
    if (IsDepth(side, yj)) {
        if (ctx.pollaczek)
            return EarthIntegral(TEarthKind::Earth, 1e-12, yi, yj, xi, xj, mu, rho, ctx.omega);
        return BuriedForm(m, mu, d, dx, std::fabs(yi + yj));
    }
    if (ctx.pollaczek)
        return EarthIntegral(TEarthKind::Air, 1e-12, yi, yj, xi, xj, mu, rho, ctx.omega);
    // Two conductors above the earth: the complex-depth image, as for the
    // self term, so the coupling tends to ln(D/d) rather than vanishing.
    const double sum = std::fabs(yi) + std::fabs(yj);
    return mu * CLn(GuardedDivide(CSqrt(CSqr(sum + GuardedDivide(2.0, m)) + dx * dx), d));
}

} // namespace rz
