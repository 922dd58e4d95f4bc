#include "linecable/params/BesselRoutines.h"
#include "common/MathConstants.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace rz::bessel {

namespace {

using rz::math::kPi;
using rz::math::kHalfPi;
constexpr double kThreeHalfPi = 4.71238898038468986;
constexpr double kThird = 0.333333333333333333;
constexpr double kTwoThirds = 0.666666666666666667;
constexpr double kRecTwoPi = 0.159154943091895336;
using rz::math::kSqrt2;
constexpr double kSqrt3 = 1.73205080756887729;
constexpr double kMinusHalfSqrt3 = -0.866025403784438647;
constexpr double kSixOverPi = 1.90985931710274403;
constexpr double kKStartFactor = 1.89769999331517738;
constexpr double kAiryAt0 = 0.355028053887817239;
// The sign has been taken out: Ai′(0) itself is about −0.2588, so the Airy series subtract
// multiples of this value.
constexpr double kMinusAiryPrimeAt0 = 0.258819403792806798;
constexpr double kRecPiSqrt3 = 0.183776298473930683;
// Logarithm of 2√π, the constant in the leading Airy term e^(−ζ)/(2√π·a^(1/4)). Size estimates
// made on exponents subtract it.
constexpr double kLn2SqrtPi = 1.265512123484645396;
constexpr double kLn2Pi = 1.83787706640934548;
constexpr double kRecSqrt2Pi = 0.398942280401432678;
constexpr double kSqrtHalfPi = 1.25331413731550025;

Cx operator+(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
Cx operator-(Cx a, Cx b) { return {a.re - b.re, a.im - b.im}; }
Cx operator-(Cx a) { return {-a.re, -a.im}; }
Cx operator*(Cx a, Cx b) { return ComplexMul(a, b); }
Cx operator*(Cx a, double x) { return {a.re * x, a.im * x}; }
Cx operator*(double x, Cx a) { return {a.re * x, a.im * x}; }
Cx& operator+=(Cx& a, Cx b) { return a = a + b; }
Cx conj(Cx a) { return {a.re, -a.im}; }
bool isZero(Cx a) { return a.re == 0.0 && a.im == 0.0; }
// Drops the error flag, so a zero argument yields 0 instead of signalling. Code that can meet a
// zero has to test for it first, as BesselKScale does.
Cx Log(Cx z) {
    int32_t err = 0;
    return ComplexLog(z, err);
}
Cx Polar(double modulus, double angle) { return {modulus * std::cos(angle), modulus * std::sin(angle)}; }
double MaxPart(Cx a) { return std::max(std::fabs(a.re), std::fabs(a.im)); }
// i^k for k = 0 … 3.
Cx PowerOfI(int32_t k) {
    static const Cx table[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    // The second modulo makes negative k work: k = −1 gives −1 % 4 = −1, then 3, hence −i.
    return table[((k % 4) + 4) % 4];
}

} // namespace

// Machine constants stored as raw IEEE bit patterns, so no decimal conversion can round them. The
// index is 1-based; one outside 1 to 5 prints a message and returns 0, which would turn the
// thresholds derived from it into nonsense.
double D1MACH(int32_t i) {
    static const uint64_t bits[5] = {0x001000F33BE6741EULL, 0x7FEFFE1E0B9AB3FCULL, 0x3CA000F2B4D5480DULL,
                                     0x3CB000F2B4D5480DULL, 0x3FD34413509F79FFULL};
    if (i < 1 || i > 5) {
        std::puts(" D1MACH -- I OUT OF BOUNDS");
        return 0.0;
    }
    return std::bit_cast<double>(bits[i - 1]);
}

// Integer machine constants with a 1-based index. Entries 14 to 16 (53, −1021, 1023) are the
// double precision digit count and exponent limits, and entry 9 is the largest 32-bit integer.
int32_t I1MACH(int32_t i) {
    static const int32_t values[16] = {5, 6, 0, 0, 32, 4, 2, 31, 2147483647, 2, 24, -125, 127, 53, -1021, 1023};
    if (i < 1 || i > 16) {
        std::puts(" I1MACH -- I OUT OF BOUNDS");
        return 0;
    }
    return values[i - 1];
}

// Derives the thresholds that the region tests and scaling decisions share. Changing one alone can
// open a gap between two methods, because the validity range of one ends where the next begins.
Limits ComputeLimits() {
    Limits l{};
    l.tol = std::max(D1MACH(4), 1.0e-18);
    const double r1m5 = D1MACH(5);
    // The smaller exponent range governs, here min(1021, 1023) = 1021, so that a value and its
    // reciprocal both stay representable when the exponent is within ±elim.
    const int32_t k = std::min(std::abs(I1MACH(15)), std::abs(I1MACH(16)));
    l.elim = 2.303 * (k * r1m5 - 3.0);
    const double aa = r1m5 * (I1MACH(14) - 1);
    l.dig = std::min(aa, 18.0);
    // The added term is negative and at least −41.45, so alim lies below elim. Exponents between
    // the two are still representable but too close to the edge for full precision, and that is
    // where the routines work on scaled values.
    l.alim = l.elim + std::max(-2.303 * aa, -41.45);
    // Both region limits grow with the decimal digits carried: dig = 15 would give rl = 21 as the
    // start of the large-argument expansion and fnul = 82 as the start of the large-order one.
    l.rl = 1.2 * l.dig + 3.0;
    l.fnul = 10.0 + 6.0 * (l.dig - 3.0);
    l.aa = std::min(0.5 / l.tol, I1MACH(9) * 0.5);
    return l;
}

// Factors out the larger part so that squaring cannot overflow or underflow needlessly. For 3 +
// 4i, m = 4 and q = 0.75, giving 4·√1.5625 = 5. Zero is caught first because q would be 0/0.
double ComplexAbs(Cx z) {
    const double u = std::fabs(z.re), v = std::fabs(z.im);
    const double m = std::max(u, v), s = std::min(u, v);
    if (m == 0.0)
        return 0.0;
    const double q = s / m;
    return m * std::sqrt(1.0 + q * q);
}

// Principal square root, with a real part that is not negative. The axes are handled separately to
// keep exact zeros: 2i gives 1 + i, and −4 gives 2i even if its imaginary part is −0.
Cx ComplexSqrt(Cx z) {
    if (z.re == 0.0) {
        const double h = std::sqrt(0.5 * ComplexAbs(z));
        if (z.im > 0.0)
            return {h, h};
        if (z.im < 0.0)
            return {h, -h};
        return {0.0, 0.0};
    }
    const double modulus = std::sqrt(ComplexAbs(z));
    if (z.im == 0.0) {
        if (z.re > 0.0)
            return {std::sqrt(z.re), 0.0};
        return {0.0, std::sqrt(std::fabs(z.re))};
    }
    // atan covers just the right half-plane, so the angle is moved by ±π when Re z < 0. For −1 + i
    // it returns −π/4, which becomes 3π/4; for −1 − i it returns π/4, which becomes −3π/4. Halving
    // that angle selects the principal root.
    double dtheta = std::atan(z.im / z.re);
    if (dtheta <= 0.0) {
        if (z.re < 0.0)
            dtheta += kPi;
    } else if (z.re < 0.0) {
        dtheta -= kPi;
    }
    dtheta *= 0.5;
    return Polar(modulus, dtheta);
}

Cx ComplexExp(Cx z) { return Polar(std::exp(z.re), z.im); }

Cx ComplexMul(Cx a, Cx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

// Normalises b by its modulus before multiplying, which avoids forming |b|² and its overflow or
// underflow. b must not be zero.
Cx ComplexDiv(Cx a, Cx b) {
    const double bm = 1.0 / ComplexAbs(b);
    const double cr = b.re * bm, ci = b.im * bm;
    return {(a.re * cr + a.im * ci) * bm, (a.im * cr - a.re * ci) * bm};
}

// Principal logarithm with the imaginary part in (−π, π]. Zero sets err to 1 and returns 0; a
// negative real number gets +π whatever the sign of its zero imaginary part.
Cx ComplexLog(Cx z, int32_t& err) {
    err = 0;
    if (z.re == 0.0) {
        if (z.im == 0.0) {
            err = 1;
            return {};
        }
        return {std::log(std::fabs(z.im)), z.im > 0.0 ? kHalfPi : -kHalfPi};
    }
    if (z.im == 0.0)
        return z.re > 0.0 ? Cx{std::log(z.re), 0.0} : Cx{std::log(std::fabs(z.re)), kPi};
    double dtheta = std::atan(z.im / z.re);
    if (dtheta <= 0.0) {
        if (z.re < 0.0)
            dtheta += kPi;
    } else if (z.re < 0.0) {
        dtheta -= kPi;
    }
    return {std::log(ComplexAbs(z)), dtheta};
}

double RealSinh(double x) { return 0.5 * (std::exp(x) - std::exp(-x)); }
double RealCosh(double x) { return 0.5 * (std::exp(x) + std::exp(-x)); }

void ComplexSinhCosh(Cx z, Cx& sh, Cx& ch) {
    const double s = RealSinh(z.re), c = RealCosh(z.re);
    const double sn = std::sin(z.im), cn = std::cos(z.im);
    sh = {s * cn, c * sn};
    ch = {c * cn, s * sn};
}

// Works through the logarithm, so x has to be positive.
double RealPower(double x, double y) { return std::exp(y * std::log(x)); }
// A zero b counts as positive. The continuation code relies on the sign of mr here to pick the
// side of the branch cut.
double TransferSign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }
double LargerReal(double a, double b) { return a > b ? a : b; }
double SmallerReal(double a, double b) { return a < b ? a : b; }
int32_t LargerInt(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t SmallerInt(int32_t a, int32_t b) { return a < b ? a : b; }

// Tests a value that has been scaled up by 1/tol. It reports underflow when the smaller part is at
// or below ascle and still matters next to the larger one. With tol = 1e−16 and ascle = 1e−289,
// parts 1e−290 and 1e−280 give 1, because 1e−274 exceeds 1e−280; parts 1e−290 and 1e−270 give 0,
// since losing the small part changes nothing within tolerance.
int32_t UnderflowCheck(Cx y, double ascle, double tol) {
    double wr = std::fabs(y.re), wi = std::fabs(y.im);
    const double st = std::min(wr, wi);
    if (st > ascle)
        return 0;
    const double ss = std::max(wr, wi);
    return st / tol > ss ? 1 : 0;
}

// Logarithm of Γ(x) from a table for whole x up to 100 and from Stirling's series otherwise. An x
// that is zero or negative returns 0 without any error.
double LogGamma(double x) {
    const Tables& t = BesselTables();
    if (x <= 0.0)
        return 0.0;
    if (x <= 101.0) {
        const int32_t nz = static_cast<int32_t>(x);
        const double fz = x - nz;
        // Entry nz − 1 holds ln Γ(nz), so x = 5 reads index 4 and gets ln 24. A fraction below 1
        // has nz = 0 but fz > 0, so index −1 is not reached.
        if (fz <= 0.0 && nz <= 100)
            return t.logFactorial[nz - 1];
    }
    const double wdtol = std::max(D1MACH(4), 0.5e-18);
    const double rln = D1MACH(5) * I1MACH(14);
    const double fln = std::max(std::min(rln, 20.0), 3.0) - 3.0;
    const double zm = 1.8 + 0.3875 * fln;
    const int32_t mz = static_cast<int32_t>(zm) + 1;
    const double zmin = mz;
    double zdmy = x, zinc = 0.0;
    // Stirling's series is poor for small arguments, so x is raised by whole steps. With zmin = 8,
    // x = 2.5 gives zinc = 6 and zdmy = 8.5; the product 2.5·3.5·…·7.5 is divided out again at the
    // end.
    if (x < zmin) {
        zinc = zmin - static_cast<int32_t>(x);
        zdmy = x + zinc;
    }
    double zp = 1.0 / zdmy;
    const double t1 = t.stirling[0] * zp;
    double s = t1;
    if (zp >= wdtol) {
        const double zsq = zp * zp;
        // The correction terms are compared with the first one, so the loop stops once a term no
        // longer changes the sum at working precision.
        const double tst = t1 * wdtol;
        for (int32_t k = 1; k < 22; ++k) {
            zp *= zsq;
            const double trm = t.stirling[k] * zp;
            if (std::fabs(trm) < tst)
                break;
            s += trm;
        }
    }
    if (zinc == 0.0) {
        const double tlg = std::log(x);
        return x * (tlg - 1.0) + 0.5 * (kLn2Pi - tlg) + s;
    }
    double prod = 1.0;
    const int32_t nz = static_cast<int32_t>(zinc);
    for (int32_t i = 0; i < nz; ++i)
        prod *= x + i;
    const double tlg = std::log(zdmy);
    return zdmy * (tlg - 1.0) - std::log(prod) + 0.5 * (kLn2Pi - tlg) + s;
}

// ---------------------------------------------------------------- I by region

int32_t BesselISeries(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, const Limits& lim) {
    // Power series (z/2)^ν/Γ(ν+1)·Σ (z²/4)^k/(k!·(ν+1)…(ν+k)), with the leading factor kept as a
    // logarithm until its size is known. Needs Re z ≥ 0. A negative return is no failure code
    // here: it says that this many top members were set to zero and that the remaining ones need
    // another method.
    const double tol = lim.tol;
    int32_t nz = 0;
    const double az = ComplexAbs(z);
    const double arm = 1.0e3 * D1MACH(1);
    auto smallArgument = [&](int32_t count) {
        for (int32_t i = 0; i < n; ++i)
            y[i] = {};
        if (fnu == 0.0)
            y[0] = {1.0, 0.0};
        return count;
    };
    // At z = 0 the zeros are exact values, so none is counted as underflow; for a tiny nonzero z
    // they are, except the 1 at order 0.
    if (az == 0.0)
        return smallArgument(0);
    if (az < arm)
        return smallArgument(fnu == 0.0 ? n - 1 : n);
    const double rtr1 = std::sqrt(arm);
    const Cx hz = z * 0.5;
    Cx cz{};
    // Squaring a smaller z would underflow. cz then stays zero and the sum reduces to its first
    // term.
    if (az > rtr1)
        cz = hz * hz;
    const double acz = ComplexAbs(cz);
    int32_t nn = n;
    const Cx ck = Log(hz);
    bool scaled = false;
    double ss = 1.0, crsc = 1.0, ascle = 0.0;
    for (;;) {
        double dfnu = fnu + (nn - 1);
        double fnup = dfnu + 1.0;
        double ak1r = ck.re * dfnu - LogGamma(fnup);
        const double ak1i = ck.im * dfnu;
        // Removes e^(Re z), which is e^(|Re z|) because z lies in the right half-plane.
        if (kode == 2)
            ak1r -= z.re;
        bool underflow = ak1r <= -lim.elim;
        if (!underflow) {
            // The coefficient is close to the underflow limit: it is carried enlarged by 1/tol,
            // tested with UnderflowCheck, and brought back by crsc when stored.
            if (ak1r <= -lim.alim) {
                scaled = true;
                ss = 1.0 / tol;
                crsc = tol;
                ascle = arm * ss;
            }
            double aa = std::exp(ak1r);
            if (scaled)
                aa *= ss;
            Cx coef = Polar(aa, ak1i);
            const double atol = tol * acz / fnup;
            const int32_t il = std::min(2, nn);
            for (int32_t i = 1; i <= il; ++i) {
                dfnu = fnu + (nn - i);
                fnup = dfnu + 1.0;
                Cx s1{1.0, 0.0};
                if (acz >= tol * fnup) {
                    Cx ak1{1.0, 0.0};
                    // s runs through the denominators k·(ν+k) by differences. It starts at ν+1,
                    // adding ν+3 gives 2(ν+2), and adding ν+5 gives 3(ν+3); for ν = 0 that is 1,
                    // 4, 9.
                    double ak = fnup + 2.0, s = fnup, bound = 2.0;
                    do {
                        const double rs = 1.0 / s;
                        ak1 = ak1 * cz * rs;
                        s1 += ak1;
                        s += ak;
                        ak += 2.0;
                        bound = bound * acz * rs;
                    } while (bound > atol);
                }
                const Cx s2 = s1 * coef;
                if (scaled && UnderflowCheck(s2, ascle, tol)) {
                    underflow = true;
                    break;
                }
                y[nn - i] = s2 * crsc;
                // Steps the coefficient one order down using Γ(ν+1) = ν·Γ(ν), which saves a second
                // LogGamma call.
                if (i != il)
                    coef = ComplexDiv(coef * dfnu, hz);
            }
            if (!underflow)
                return nz;
        }
        // The top member underflows: zero it and go on with one member less.
        ++nz;
        y[nn - 1] = {};
        // Once |z²/4| exceeds the order the series is no longer the right method for the lower
        // members, so the negated count hands them back to the caller.
        if (acz > dfnu)
            return -nz;
        --nn;
        if (nn == 0)
            return nz;
    }
}

// Large-argument expansion e^z/√(2πz)·Σ with terms built from 4ν² − (2j−1)² over 8zj. It suits |z|
// ≥ rl with an order small against |z|. Returns −1 if e^z would leave the range and −2 if the
// terms do not shrink below tolerance in jl steps.
int32_t BesselIAsymptotic(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, const Limits& lim) {
    const double tol = lim.tol;
    const double az = ComplexAbs(z);
    const double rtr1 = std::sqrt(1.0e3 * D1MACH(1));
    Cx ak1 = ComplexSqrt(ComplexDiv({kRecTwoPi, 0.0}, z));
    Cx cz = z;
    // In scaled mode only the oscillating factor e^(i·Im z) remains, so the range test below
    // cannot fail.
    if (kode == 2)
        cz = {0.0, z.im};
    if (std::fabs(cz.re) > lim.elim)
        return -1;
    ak1 = ak1 * ComplexExp(cz);
    const Cx ez = z * 8.0;
    const double aez = 8.0 * az;
    const double s = tol / aez;
    const int32_t jl = static_cast<int32_t>(lim.rl + lim.rl) + 2;
    const int32_t il = std::min(2, n);
    for (int32_t k = 1; k <= il; ++k) {
        const double order = fnu + (n - k);
        const double dnu2 = order + order;
        // Squaring a very small 2ν would underflow, so it is taken as zero.
        const double fdn = dnu2 > rtr1 ? dnu2 * dnu2 : 0.0;
        double sqk = fdn - 1.0;
        const double atol = s * std::fabs(sqk);
        double sgn = 1.0, ak = 0.0, aa = 1.0, bb = aez;
        Cx cs1{1.0, 0.0}, cs2{1.0, 0.0}, ck{1.0, 0.0}, dk = ez;
        bool converged = false;
        for (int32_t j = 1; j <= jl; ++j) {
            // sqk goes through 4ν² − 1, 4ν² − 9, 4ν² − 25 as ak adds 8, 16 and so on. For ν = ½
            // the first factor is already 0, and the loop ends at j = 1 with the closed form. cs1
            // takes alternating signs and cs2 equal signs, for the two exponentials.
            ck = ComplexDiv(ck * sqk, dk);
            cs2 += ck;
            sgn = -sgn;
            cs1 += ck * sgn;
            dk += ez;
            aa = aa * std::fabs(sqk) / bb;
            bb += aez;
            ak += 8.0;
            sqk -= ak;
            if (aa <= atol) {
                converged = true;
                break;
            }
        }
        if (!converged)
            return -2;
        Cx s2 = cs1;
        // Past this bound e^(−2z) would underflow against the leading 1. On the real axis the
        // second exponential is left out as well.
        if (z.re + z.re < lim.elim && z.im != 0.0) {
            // The exponentially small term ±i·e^(±iπν)·e^(−2z) of the other
            // saddle.
            const double m = std::trunc(order);
            // Only the fraction of the order enters sin and cos, which keeps them accurate for
            // large orders; the whole part contributes just the sign (−1)^m applied below.
            const double arg = (order - m) * kPi;
            Cx p1{-std::sin(arg), std::cos(arg)};
            if (z.im < 0.0)
                p1.im = -p1.im;
            if (std::fmod(m, 2.0) != 0.0)
                p1 = -p1;
            s2 += ComplexExp(-(z + z)) * p1 * cs2;
        }
        y[n - k] = s2 * ak1;
    }
    return 0;
}

int32_t BesselIMiller(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, const Limits& lim) {
    const double tol = lim.tol;
    const double scle = D1MACH(1) / tol;
    const double az = ComplexAbs(z);
    const int32_t iaz = static_cast<int32_t>(az);
    const int32_t ifnu = static_cast<int32_t>(fnu);
    const int32_t inu = ifnu + n - 1;
    // The search begins at the first whole order above |z|, where the forward solution starts to
    // grow. For |z| = 5.3, iaz = 5 and at = 6. As at + 1 exceeds |z|, ack is above 1 and the
    // square root under it is real.
    double at = iaz + 1.0;
    const double raz = 1.0 / az;
    const Cx st{z.re * raz * raz, -z.im * raz * raz};
    Cx ck = st * at;
    const Cx rz = st * 2.0;
    Cx p1{}, p2{1.0, 0.0};
    double ack = (at + 1.0) * raz;
    double rho = ack + std::sqrt(ack * ack - 1.0);
    const double rho2 = rho * rho;
    double tst = (rho2 + rho2) / ((rho2 - 1.0) * (rho - 1.0)) / tol;
    // Start index, first from the size of z...
    double ak = at;
    int32_t i = 1;
    bool found = false;
    for (; i <= 80; ++i) {
        const Cx pt = p2;
        p2 = p1 - ck * p2;
        p1 = pt;
        ck += rz;
        if (ComplexAbs(p2) > tst * ak * ak) {
            found = true;
            break;
        }
        ak += 1.0;
    }
    if (!found)
        return -2;
    ++i;
    int32_t k = 0;
    if (inu >= iaz) {
        // ... then refined from the order when it exceeds |z|.
        p1 = {};
        p2 = {1.0, 0.0};
        at = inu + 1.0;
        ck = st * at;
        ack = at * raz;
        tst = std::sqrt(ack / tol);
        bool second = false;
        found = false;
        for (k = 1; k <= 80; ++k) {
            const Cx pt = p2;
            p2 = p1 - ck * p2;
            p1 = pt;
            ck += rz;
            const double ap = ComplexAbs(p2);
            // The first time the threshold is passed, the observed growth rate is used to raise
            // it; the second passage then gives the start index.
            if (ap < tst)
                continue;
            if (second) {
                found = true;
                break;
            }
            ack = ComplexAbs(ck);
            const double flam = ack + std::sqrt(ack * ack - 1.0);
            const double fkap = ap / ComplexAbs(p1);
            rho = std::min(flam, fkap);
            tst *= std::sqrt(rho / (rho * rho - 1.0));
            second = true;
        }
        if (!found)
            return -2;
        ++k;
    }
    // Both demands have to be met, so the higher start order wins.
    const int32_t kk = std::max(i + iaz, k + inu);
    // Backward recurrence from order f + kk with the Neumann sum
    // Σ ε(k)·I(f+k) = (z/2)^f·e^z / Γ(1+f).
    const double fnf = fnu - ifnu;
    const double tfnf = fnf + fnf;
    // Binomial-like factor Γ(kk+2f+1)/(Γ(kk+1)·Γ(2f+1)) for the fractional order f. It equals 1
    // when f = 0.
    double bk = std::exp(LogGamma(kk + tfnf + 1.0) - LogGamma(kk + 1.0) - LogGamma(tfnf + 1.0));
    auto weight = [&](int32_t kidx, double b) {
        // Order zero is split off because the general formula would be 0/0 when f = 0. In that
        // case the other weights are 2, giving the familiar e^z = I(0) + 2·ΣI(k).
        if (kidx == 0)
            return 1.0;
        return 2.0 * (kidx + fnf) / (kidx + tfnf) * b;
    };
    // Starts from a tiny number so that growth over the whole descent stays within range.
    Cx high{}, p{scle, 0.0};
    Cx sum = p * weight(kk, bk);
    for (int32_t kidx = kk; kidx >= 1; --kidx) {
        const Cx lower = high + rz * (fnf + kidx) * p;
        high = p;
        p = lower;
        // The factor is lowered before weight is called, since p already belongs to order kidx −
        // 1.
        bk = bk * kidx / (kidx + tfnf);
        const int32_t order = kidx - 1;
        if (order >= ifnu && order <= inu)
            y[order - ifnu] = p;
        sum += p * weight(order, bk);
    }
    Cx pt = z;
    if (kode == 2)
        pt.re = 0.0;
    pt = pt + fnf * Log(z * 0.5);
    pt.re -= LogGamma(1.0 + fnf);
    const double rsum = 1.0 / ComplexAbs(sum);
    // Divides by sum in two steps of 1/|sum| instead of one by |sum|², which might overflow.
    const Cx cnorm = ComplexExp(pt) * rsum * (conj(sum) * rsum);
    for (int32_t m = 0; m < n; ++m)
        y[m] = y[m] * cnorm;
    return 0;
}

// Fills cy[i] with the ratio I(ν+i+1)/I(ν+i) for ν = fnu. A forward pass finds how far up to
// start, a backward pass gives the top ratio, and the others follow from r(ν−1) = 1/(2ν/z + r(ν)).
// Ratios need no normalisation and cannot overflow as the functions themselves can.
void BesselIRatios(Cx z, double fnu, int32_t n, Cx* cy, double tol) {
    const double az = ComplexAbs(z);
    const int32_t inu = static_cast<int32_t>(fnu);
    const int32_t idnu = inu + n - 1;
    const int32_t magz = static_cast<int32_t>(az);
    const double amagz = magz + 1.0;
    const double fdnu = idnu;
    const double fnup = std::max(amagz, fdnu);
    int32_t id = idnu - magz - 1;
    const double ptr = 1.0 / az;
    const Cx rz{2.0 * z.re * ptr * ptr, -2.0 * z.im * ptr * ptr};
    Cx t1 = rz * fnup;
    Cx p2 = -t1;
    Cx p1{1.0, 0.0};
    t1 += rz;
    // A negative id means the highest order lies below |z|, and the start is raised by that
    // distance. With |z| = 30.4 and a highest order of 2.5, id = 2 − 30 − 1 = −29, so kk = k + 30.
    // A positive id adds nothing.
    if (id > 0)
        id = 0;
    double ap2 = ComplexAbs(p2);
    double ap1 = ComplexAbs(p1);
    // The forward recurrence grows like the dominant solution; once it has
    // grown enough the backward recurrence from there is accurate.
    const double test1 = std::sqrt((ap2 + ap2) / (ap1 * tol));
    double test = test1;
    const double rap1 = 1.0 / ap1;
    p1 = p1 * rap1;
    p2 = p2 * rap1;
    ap2 *= rap1;
    int32_t k = 1;
    bool refined = false;
    for (int32_t guard = 0; guard < 100000; ++guard) {
        ++k;
        ap1 = ap2;
        const Cx pt = p2;
        p2 = p1 - t1 * p2;
        p1 = pt;
        t1 += rz;
        ap2 = ComplexAbs(p2);
        if (ap1 <= test)
            continue;
        if (refined)
            break;
        const double ak = ComplexAbs(t1) * 0.5;
        const double flam = ak + std::sqrt(ak * ak - 1.0);
        const double rho = std::min(ap2 / ap1, flam);
        test = test1 * std::sqrt(rho / (rho * rho - 1.0));
        refined = true;
    }
    const int32_t kk = k + 1 - id;
    double t1r = kk;
    const double dfnu = fnu + (n - 1);
    p1 = {1.0 / ap2, 0.0};
    p2 = {};
    for (int32_t i = 1; i <= kk; ++i) {
        const Cx pt = p1;
        p1 = pt * (rz * (dfnu + t1r)) + p2;
        p2 = pt;
        t1r -= 1.0;
    }
    // A vanishing denominator is replaced by a number of size tol so the division stays finite.
    // The loop below treats a zero sum the same way.
    if (isZero(p1))
        p1 = {tol, tol};
    cy[n - 1] = ComplexDiv(p2, p1);
    if (n == 1)
        return;
    k = n - 1;
    t1r = k;
    const Cx cdfnu = rz * fnu;
    for (int32_t i = 2; i <= n; ++i) {
        Cx pt = cdfnu + rz * t1r + cy[k];
        double ak = ComplexAbs(pt);
        if (ak == 0.0) {
            pt = {tol, tol};
            ak = tol * kSqrt2;
        }
        const double rak = 1.0 / ak;
        cy[k - 1] = conj(pt) * rak * rak;
        t1r -= 1.0;
        --k;
    }
}

int32_t BesselIWronskian(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, const Limits& lim) {
    const double tol = lim.tol;
    Cx cw[2];
    const int32_t nw = BesselKCore(z, fnu, kode, 2, cw, lim);
    if (nw != 0)
        return nw == -2 ? -2 : -1;
    BesselIRatios(z, fnu, n, y, tol);
    Cx cinu{1.0, 0.0};
    // Scaled K carries e^z, so its reciprocal gives I·e^(−z). This factor e^(i·Im z) turns that
    // into the promised I·e^(−Re z).
    if (kode != 1)
        cinu = {std::cos(z.im), std::sin(z.im)};
    // I(ν) = 1/(z·(K(ν+1) + r·K(ν))), with K scaled away from the limits.
    const double acw = ComplexAbs(cw[1]);
    double ascle = 1.0e3 * D1MACH(1) / tol;
    double csclr = 1.0;
    if (acw <= ascle) {
        csclr = 1.0 / tol;
    } else {
        ascle = 1.0 / ascle;
        if (acw >= ascle)
            csclr = tol;
    }
    const Cx c1 = cw[0] * csclr, c2 = cw[1] * csclr;
    Cx st = y[0];
    Cx ct = z * (c2 + st * c1);
    const double rct = 1.0 / ComplexAbs(ct);
    ct = conj(ct) * rct;
    cinu = cinu * rct * ct;
    y[0] = cinu * csclr;
    for (int32_t i = 1; i < n; ++i) {
        // y still holds the ratios. Each one is saved in st before its slot is overwritten, as the
        // next member is the current one times that saved ratio.
        cinu = st * cinu;
        st = y[i];
        y[i] = cinu * csclr;
    }
    return 0;
}

// ----------------------------------------------------- uniform expansions

DebyeResult DebyeExpansion(Cx z, double fnu, int32_t ikflg, int32_t ipmtr, double tol) {
    DebyeResult r;
    const double rfn = 1.0 / fnu;
    const double test = D1MACH(1) * 1.0e3;
    const double ac = fnu * test;
    if (std::fabs(z.re) <= ac && std::fabs(z.im) <= ac) {
        // z/ν too small to form the expansion: values that make every
        // caller take the overflow or underflow path.
        r.zeta1 = {2.0 * std::fabs(std::log(test)) + fnu, 0.0};
        r.zeta2 = {fnu, 0.0};
        r.phi = {1.0, 0.0};
        return r;
    }
    Cx t = z * rfn;
    const Cx s = Cx{1.0, 0.0} + t * t;
    Cx sr = ComplexSqrt(s);
    const Cx zn = Log(ComplexDiv(Cx{1.0, 0.0} + sr, t));
    r.zeta1 = zn * fnu;
    r.zeta2 = sr * fnu;
    t = ComplexDiv({1.0, 0.0}, sr);
    sr = t * rfn;
    const Cx root = ComplexSqrt(sr);
    r.phi = root * (ikflg == 1 ? kRecSqrt2Pi : kSqrtHalfPi);
    if (ipmtr != 0)
        return r;
    const Tables& tab = BesselTables();
    const Cx t2 = ComplexDiv({1.0, 0.0}, s);
    Cx terms[15];
    terms[0] = {1.0, 0.0};
    Cx crfn{1.0, 0.0};
    double acc = 1.0;
    int32_t l = 0, count = 15;
    for (int32_t k = 1; k < 15; ++k) {
        Cx poly{};
        // Horner evaluation in t². Row k of the table has k + 1 coefficients and entry 0 is
        // skipped, so k = 1 reads entries 1 and 2, and k = 2 reads 3 to 5. l must run on across
        // the rows.
        for (int32_t j = 0; j <= k; ++j)
            poly = poly * t2 + Cx{tab.debye[++l], 0.0};
        crfn = crfn * sr;
        terms[k] = crfn * poly;
        acc *= rfn;
        // Both the power of 1/ν and the actual term have to be small, because a term may vanish by
        // chance while later ones still count.
        if (acc < tol && ComplexAbs(terms[k]) < tol) {
            count = k + 1;
            break;
        }
    }
    Cx sum{};
    for (int32_t k = 0; k < count; ++k)
        sum += (ikflg == 2 && (k % 2)) ? -terms[k] : terms[k];
    r.sum = sum;
    return r;
}

// Expansion in Airy functions, valid across the turning point z = ν where the Debye form breaks
// down. The argument is expected in the fourth quadrant; callers rotate theirs there. arg is the
// Airy argument, ζ1 − ζ2 the exponent, and asum and bsum multiply Ai and Ai′. A nonzero ipmtr
// leaves those two sums out.
TurningPointResult TurningPointExpansion(Cx z, double fnu, int32_t ipmtr, double tol) {
    TurningPointResult r;
    const Tables& tab = BesselTables();
    const double rfnu = 1.0 / fnu;
    const double test = D1MACH(1) * 1.0e3;
    const double ac = fnu * test;
    if (std::fabs(z.re) <= ac && std::fabs(z.im) <= ac) {
        r.zeta1 = {2.0 * std::fabs(std::log(test)) + fnu, 0.0};
        r.zeta2 = {fnu, 0.0};
        r.phi = {1.0, 0.0};
        r.arg = {1.0, 0.0};
        return r;
    }
    const Cx zb = z * rfnu;
    const double rfnu2 = rfnu * rfnu;
    const double fn13 = std::cbrt(fnu);
    const double fn23 = fn13 * fn13;
    const double rfn13 = 1.0 / fn13;
    const Cx w2 = Cx{1.0, 0.0} - zb * zb;
    const double aw2 = ComplexAbs(w2);
    // w2 = 1 − (z/ν)² measures the distance from the turning point. z/ν = 1.1 gives −0.21 and
    // takes the power series; z/ν = 1.2 gives −0.44 and takes the closed form, whose differences
    // would cancel close to 0.
    if (aw2 <= 0.25) {
        // Near the turning point: power series in w2 from the tables.
        Cx p[30];
        p[0] = {1.0, 0.0};
        Cx suma{tab.zeta[0], 0.0};
        int32_t kmax = 1;
        if (aw2 >= tol) {
            double ap = 1.0;
            for (int32_t k = 1; k < 30; ++k) {
                p[k] = p[k - 1] * w2;
                suma += p[k] * tab.zeta[k];
                ap *= aw2;
                // kmax records how many powers of w2 were formed. The later series must not read p
                // beyond it.
                kmax = k + 1;
                if (ap < tol)
                    break;
            }
        }
        const Cx zeta = w2 * suma;
        r.arg = zeta * fn23;
        Cx za = ComplexSqrt(suma);
        r.zeta2 = ComplexSqrt(w2) * fnu;
        // Built so that ζ1 − ζ2 equals ν·(2/3)·ζ^(3/2) directly, without the loss of subtracting
        // two nearly equal logarithmic terms.
        r.zeta1 = (Cx{1.0, 0.0} + zeta * za * kTwoThirds) * r.zeta2;
        za = za + za;
        r.phi = ComplexSqrt(za) * rfn13;
        if (ipmtr == 1)
            return r;
        auto series = [&](const std::array<double, 30>& c) {
            Cx s{};
            for (int32_t k = 0; k < kmax; ++k)
                s += p[k] * c[k];
            return s;
        };
        Cx bsum = series(tab.bSeries[0]);
        Cx asum{};
        // The B corrections are judged against the size of the leading B term, the A corrections
        // against 1. Each sum therefore stops on its own flag.
        const double btol = tol * (std::fabs(bsum.re) + std::fabs(bsum.im));
        double pp = 1.0;
        bool aDone = false, bDone = false;
        if (rfnu2 >= tol) {
            for (int32_t is = 1; is <= 6; ++is) {
                pp *= rfnu2;
                if (!aDone) {
                    asum += series(tab.aSeries[is - 1]) * pp;
                    if (pp < tol)
                        aDone = true;
                }
                if (!bDone) {
                    bsum += series(tab.bSeries[is]) * pp;
                    if (pp < btol)
                        bDone = true;
                }
                if (aDone && bDone)
                    break;
            }
        }
        r.asum = asum + Cx{1.0, 0.0};
        r.bsum = bsum * (rfnu * rfn13);
        return r;
    }
    // Away from the turning point: ζ in closed form.
    Cx w = ComplexSqrt(w2);
    // For an argument in the fourth quadrant, w and the logarithm lie in the first. Rounding can
    // push a part slightly below zero, which would send the later roots and angles to another
    // branch, so such parts are clamped.
    if (w.re < 0.0)
        w.re = 0.0;
    if (w.im < 0.0)
        w.im = 0.0;
    Cx zc = Log(ComplexDiv(Cx{1.0, 0.0} + w, zb));
    if (zc.im < 0.0)
        zc.im = 0.0;
    if (zc.im > kHalfPi)
        zc.im = kHalfPi;
    if (zc.re < 0.0)
        zc.re = 0.0;
    const Cx zth = (zc - w) * 1.5;  // ζ^(3/2)
    r.zeta1 = zc * fnu;
    r.zeta2 = w * fnu;
    const double azth = ComplexAbs(zth);
    // ζ^(3/2) on the negative imaginary axis (a J argument beyond its
    // order) gives a negative real ζ.
    double ang = kThreeHalfPi;
    // The angle of ζ^(3/2) has to be measured continuously from 0 to 3π/2 for the two-thirds power
    // to land on the right branch. A quadrant-blind atan is therefore corrected by hand.
    if (!(zth.re >= 0.0 && zth.im < 0.0)) {
        ang = kHalfPi;
        if (zth.re != 0.0) {
            ang = std::atan(zth.im / zth.re);
            if (zth.re < 0.0)
                ang += kPi;
        }
    }
    const double pp = std::pow(azth, kTwoThirds);
    ang *= kTwoThirds;
    Cx zeta = Polar(pp, ang);
    if (zeta.im < 0.0)
        zeta.im = 0.0;
    r.arg = zeta * fn23;
    const Cx rtzt = ComplexDiv(zth, zeta);  // ζ^(1/2)
    const Cx za = ComplexDiv(rtzt, w);
    r.phi = ComplexSqrt(za + za) * rfn13;
    if (ipmtr == 1)
        return r;
    // u_j(t)/ν^j with t = 1/w, and powers of ζ^(−3/2)/ν.
    Cx up[14];
    const Cx tfn = ComplexDiv({rfnu, 0.0}, w);
    const Cx t2 = ComplexDiv({1.0, 0.0}, w2);
    Cx crfn{1.0, 0.0};
    int32_t l = 0;
    up[0] = {1.0, 0.0};
    for (int32_t k = 1; k < 14; ++k) {
        Cx poly{};
        for (int32_t j = 0; j <= k; ++j)
            poly = poly * t2 + Cx{tab.debye[++l], 0.0};
        crfn = crfn * tfn;
        up[k] = crfn * poly;
    }
    const Cx rzthn = ComplexDiv({rfnu, 0.0}, zth);
    Cx zp[14];
    zp[0] = {1.0, 0.0};
    for (int32_t s = 1; s < 14; ++s)
        zp[s] = zp[s - 1] * rzthn;
    // A = 1 + Σ A(k)/ν^(2k), B = −ζ^(−1/2)·Σ B(k)/ν^(2k) (the powers of ν
    // are carried by up and zp).
    Cx asum{1.0, 0.0}, bsum{};
    for (int32_t k = 0; k <= 6; ++k) {
        // The A sum uses even totals and the B sum odd ones. At k = 6 the B sum reaches index 13,
        // the last entry of up and zp, so raising the loop limit needs longer arrays.
        if (k >= 1 && 2 * k < 14) {
            Cx a{};
            for (int32_t s = 0; s <= 2 * k; ++s)
                a += zp[s] * up[2 * k - s] * tab.mu[s];
            asum += a;
        }
        if (2 * k + 1 < 14) {
            Cx b{};
            for (int32_t s = 0; s <= 2 * k + 1; ++s)
                b += zp[s] * up[2 * k + 1 - s] * tab.lambda[s];
            bsum += b;
        }
        if (std::pow(rfnu, 2 * k) < tol)
            break;
    }
    // bsum holds Σ ν^(−2k−1)·Σ λ(s)·ζ^(−3s/2)·u(2k+1−s); with B(k) =
    // −ζ^(−1/2)·(that inner sum) the wanted ν^(−4/3)·Σ B(k)/ν^(2k) is
    // −ζ^(−1/2)·ν^(−1/3)·bsum.
    r.asum = asum;
    r.bsum = -ComplexDiv(bsum, rtzt) * rfn13;
    return r;
}

// ------------------------------------------------------- pre-tests

int32_t BesselOverflowTest(Cx z, double fnu, int32_t kode, int32_t ikflg, int32_t n, Cx* y, const Limits& lim) {
    const double tol = lim.tol, elim = lim.elim, alim = lim.alim;
    int32_t nuf = 0, nn = n;
    Cx zr = z.re >= 0.0 ? z : -z;
    const Cx zb = zr;
    // 1.7321 is about tan 60°. Nearer the imaginary axis the Debye form meets its turning points,
    // and the Airy form takes over.
    const bool airy = std::fabs(z.im) > std::fabs(z.re) * 1.7321;
    double gnu = std::max(fnu, 1.0);
    if (ikflg != 1)
        gnu = std::max(fnu + (nn - 1), static_cast<double>(nn));
    Cx zn{};
    if (airy) {
        zn = {zr.im, -zr.re};
        if (z.im <= 0.0)
            zn.re = -zn.re;
    }
    struct Lead {
        Cx cz, phi, arg;
    };
    auto lead = [&](double order) {
        Lead l;
        if (airy) {
            const auto t = TurningPointExpansion(zn, order, 1, tol);
            l.cz = t.zeta2 - t.zeta1;
            l.phi = t.phi;
            l.arg = t.arg;
        } else {
            const auto d = DebyeExpansion(zr, order, ikflg, 1, tol);
            l.cz = d.zeta2 - d.zeta1;
            l.phi = d.phi;
        }
        if (kode == 2)
            l.cz = l.cz - zb;
        return l;
    };
    auto magnitude = [&](const Lead& l) {
        // The exponent alone decides clear cases. Near a limit the prefactor can tip the balance,
        // so its logarithm is added.
        double rcz = l.cz.re + std::log(ComplexAbs(l.phi));
        if (airy)
            rcz -= 0.25 * std::log(ComplexAbs(l.arg)) + kLn2SqrtPi;
        return rcz;
    };
    // Underflow near the limit decided on the scaled leading term.
    auto underflowsNearLimit = [&](const Lead& l, double rcz) {
        const double ascle = 1.0e3 * D1MACH(1) / tol;
        Cx cz = l.cz + Log(l.phi);
        if (airy)
            cz = cz - Log(l.arg) * 0.25 - Cx{kLn2SqrtPi, 0.0};
        const Cx v = Polar(std::exp(rcz) / tol, cz.im);
        return UnderflowCheck(v, ascle, tol) != 0;
    };
    auto allZero = [&]() {
        for (int32_t i = 0; i < nn; ++i)
            y[i] = {};
        return nn;
    };
    Lead l = lead(gnu);
    if (ikflg != 1)
        l.cz = -l.cz;
    double rcz = l.cz.re;
    if (rcz > elim)
        return -1;
    // Between −alim and alim the exponent is far enough from both limits for the test to end
    // without looking at the prefactor.
    if (rcz >= alim) {
        if (magnitude(l) > elim)
            return -1;
    } else {
        if (rcz < -elim)
            return allZero();
        if (rcz <= -alim) {
            rcz = magnitude(l);
            if (rcz <= -elim)
                return allZero();
            if (underflowsNearLimit(l, rcz))
                return allZero();
        }
    }
    if (ikflg == 2 || n == 1)
        return nuf;
    // Members of the I sequence are dropped from the top while they
    // underflow.
    for (;;) {
        // The highest remaining order is the smallest member of I, so the first one found in range
        // ends the search.
        l = lead(fnu + (nn - 1));
        rcz = l.cz.re;
        bool under = rcz < -elim;
        if (!under) {
            if (rcz > -alim)
                return nuf;
            rcz = magnitude(l);
            under = rcz <= -elim || underflowsNearLimit(l, rcz);
            if (!under)
                return nuf;
        }
        y[nn - 1] = {};
        --nn;
        ++nuf;
        if (nn == 0)
            return nuf;
    }
}

// ------------------------------------------------ I for large order

namespace {

// The scaled recurrence both uniform forms share: the last two members are
// formed from the expansion, each scaled into range by one of three factors
// chosen from the size of its exponent; a member that underflows is set to
// zero and the order lowered, and the members left below the large-order
// limit go back to the caller through nlast. `Form` supplies the expansion
// (expand), its exponent, the log of its prefactor's size (logScale) and the
// member from the expansion and its scaled exponential (value).
template <class Form>
int32_t UniformScaledMembers(const Form& form, Cx z, double fnu, int32_t kode, int32_t n, Cx* y, int32_t& nlast,
                             const Limits& lim) {
    const double tol = lim.tol, elim = lim.elim, alim = lim.alim;
    int32_t nz = 0, nd = n;
    nlast = 0;
    const double cscl = 1.0 / tol, crsc = tol;
    // Index 0 enlarges values near underflow, 1 leaves them alone and 2 shrinks values near
    // overflow. csr undoes css entry by entry, so the two arrays have to stay matched.
    const double css[3] = {cscl, 1.0, crsc}, csr[3] = {crsc, 1.0, cscl};
    const double bry0 = 1.0e3 * D1MACH(1) / tol;
    {
        const double fn = std::max(fnu + (nd - 1), 1.0);
        const double rs1 = form.exponent(form.expand(fn, 1), fn).re;
        if (std::fabs(rs1) > elim) {
            if (rs1 > 0.0)
                return -1;
            for (int32_t i = 0; i < n; ++i)
                y[i] = {};
            return n;
        }
    }
    for (;;) {
        const int32_t nn = std::min(2, nd);
        int32_t iflag = 1;
        bool failed = false;
        double rs1 = 0.0;
        for (int32_t i = 1; i <= nn; ++i) {
            const double fn = fnu + (nd - i);
            const auto e = form.expand(fn, 0);
            const Cx s1 = form.exponent(e, fn);
            rs1 = s1.re;
            if (std::fabs(rs1) > elim) {
                failed = true;
                break;
            }
            // The top member fixes the factor, and the member below it reuses that choice.
            if (i == 1)
                iflag = 1;
            if (std::fabs(rs1) >= alim) {
                rs1 += form.logScale(e);
                if (std::fabs(rs1) > elim) {
                    failed = true;
                    break;
                }
                if (i == 1)
                    iflag = 0;
                if (rs1 >= 0.0 && i == 1)
                    iflag = 2;
            }
            const Cx s2 = form.value(e, fn, Polar(std::exp(s1.re) * css[iflag], s1.im));
            if (iflag == 0 && UnderflowCheck(s2, bry0, tol)) {
                failed = true;
                // Marks the failure as an underflow; otherwise a positive exponent left in rs1
                // would be read as overflow after the loop.
                rs1 = -1.0;
                break;
            }
            y[nd - i] = s2 * csr[iflag];
        }
        if (!failed)
            return nz;
        if (rs1 > 0.0)
            return -1;
        y[nd - 1] = {};
        ++nz;
        --nd;
        if (nd == 0)
            return nz;
        // With one member gone, the rest are tested again so that further underflowing members are
        // dropped together instead of one expansion at a time.
        const int32_t nuf = BesselOverflowTest(z, fnu, kode, 1, nd, y, lim);
        if (nuf < 0)
            return -1;
        nd -= nuf;
        nz += nuf;
        if (nd == 0)
            return nz;
        // The expansion loses accuracy below fnul. The remaining count goes out through nlast, and
        // a zero there means that nothing is left to do.
        if (fnu + (nd - 1) < lim.fnul) {
            nlast = nd;
            return nz;
        }
    }
}

}  // namespace

int32_t BesselIUniformDebye(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, int32_t& nlast, const Limits& lim) {
    struct Debye {
        Cx z;
        int32_t kode;
        double tol;
        DebyeResult expand(double order, int32_t ipmtr) const { return DebyeExpansion(z, order, 1, ipmtr, tol); }
        // e^(ζ2−ζ1) (times e^(−x) when scaled, formed without cancellation).
        Cx exponent(const DebyeResult& d, double order) const {
            if (kode == 1)
                return d.zeta2 - d.zeta1;
            // Uses ζ2² = ν² + z², so ζ2 − z = ν²/(ζ2 + z). Subtracting directly would cancel when
            // z is large against ν. The imaginary part of z is added back because only e^(Re z) is
            // to be removed.
            const Cx st = z + d.zeta2;
            const double rast = order / ComplexAbs(st);
            return Cx{-d.zeta1.re + st.re * rast * rast, -d.zeta1.im - st.im * rast * rast + z.im};
        }
        double logScale(const DebyeResult& d) const { return std::log(ComplexAbs(d.phi)); }
        Cx value(const DebyeResult& d, double, Cx scaled) const { return d.phi * d.sum * scaled; }
    };
    return UniformScaledMembers(Debye{z, kode, lim.tol}, z, fnu, kode, n, y, nlast, lim);
}

int32_t BesselIUniformAiry(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, int32_t& nlast, const Limits& lim) {
    // I(ν, z) = e^(iπν/2)·J(ν, −iz) for Im z > 0; below the axis by
    // conjugation, so that the J argument stays in the fourth quadrant.
    struct Airy {
        // zu is z mirrored into the upper half-plane and zn = −i·zu the J argument. lower
        // remembers to conjugate the result.
        Cx zu, zn;
        bool lower;
        int32_t kode;
        const Limits& lim;
        TurningPointResult expand(double order, int32_t ipmtr) const {
            return TurningPointExpansion(zn, order, ipmtr, lim.tol);
        }
        Cx exponent(const TurningPointResult& t, double) const {
            Cx s = t.zeta2 - t.zeta1;
            if (kode == 2)
                s.re -= zu.re;
            return s;
        }
        double logScale(const TurningPointResult& t) const {
            return std::log(ComplexAbs(t.phi)) - 0.25 * std::log(ComplexAbs(t.arg)) - kLn2SqrtPi;
        }
        Cx value(const TurningPointResult& t, double order, Cx scaled) const {
            int32_t nai = 0, idum = 0, ndai = 0;
            // Both Airy values are requested in scaled form, because their exponential is already
            // contained in the factor passed in as scaled. Unscaled ones would apply it twice.
            const Cx ai = AiryAi(t.arg, 0, 2, nai, idum, lim);
            const Cx dai = AiryAi(t.arg, 1, 2, ndai, idum, lim);
            const Cx j = t.phi * (ai * t.asum + dai * t.bsum);
            const double m = std::trunc(order);
            // e^(iπν/2) split into whole and fractional order. For ν = 5.5 the whole part 5 gives
            // i and the fraction gives e^(iπ/4), together e^(3πi/4).
            const Cx phase = Polar(1.0, kHalfPi * (order - m)) * PowerOfI(static_cast<int32_t>(std::fmod(m, 4.0)));
            const Cx s2 = j * scaled * phase;
            return lower ? conj(s2) : s2;
        }
    };
    const bool lower = z.im <= 0.0;
    const Cx zu = lower ? conj(z) : z;
    return UniformScaledMembers(Airy{zu, Cx{zu.im, -zu.re}, lower, kode, lim}, z, fnu, kode, n, y, nlast, lim);
}

// Uses the uniform expansion directly when nui is 0. Otherwise it evaluates two members nui orders
// higher and recurs downwards, the stable direction for I. nlast reports the members the caller
// still has to compute.
int32_t BesselIUniform(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, int32_t nui, int32_t& nlast,
                       const Limits& lim) {
    const double tol = lim.tol;
    const bool airy = std::fabs(z.im) > std::fabs(z.re) * 1.7321;
    nlast = 0;
    if (nui == 0) {
        const int32_t nw = airy ? BesselIUniformAiry(z, fnu, kode, n, y, nlast, lim)
                                : BesselIUniformDebye(z, fnu, kode, n, y, nlast, lim);
        return nw < 0 ? (nw == -2 ? -2 : -1) : nw;
    }
    // Start nui orders higher, where the expansion holds, and recur down.
    double fnui = nui;
    const double dfnu = fnu + (n - 1);
    const double gnu = dfnu + fnui;
    Cx cy[2];
    int32_t nl = 0;
    const int32_t nw = airy ? BesselIUniformAiry(z, gnu, kode, 2, cy, nl, lim)
                            : BesselIUniformDebye(z, gnu, kode, 2, cy, nl, lim);
    if (nw < 0)
        return nw == -2 ? -2 : -1;
    // An underflow at the raised order says nothing about the wanted orders, so the whole sequence
    // is handed back and no zeros are counted.
    if (nw != 0) {
        nlast = n;
        return 0;
    }
    const double bry0 = 1.0e3 * D1MACH(1) / tol;
    const double bry[3] = {bry0, 1.0 / bry0, D1MACH(2)};
    const double str = ComplexAbs(cy[0]);
    int32_t iflag = 1;
    double ascle = bry[1], csclr = 1.0;
    if (str <= bry[0]) {
        iflag = 0;
        ascle = bry[0];
        csclr = 1.0 / tol;
    } else if (str >= bry[1]) {
        iflag = 2;
        ascle = bry[2];
        csclr = tol;
    }
    double cscrr = 1.0 / csclr;
    // s1 holds the higher order of the pair, as I(ν−1) = (2ν/z)·I(ν) + I(ν+1) needs. The factor
    // places both values in one of three size bands.
    Cx s1 = cy[1] * csclr, s2 = cy[0] * csclr;
    const Cx rz = ComplexDiv({2.0, 0.0}, z);
    auto step = [&](double order) {
        const Cx st = s2;
        s2 = rz * order * s2 + s1;
        s1 = st;
        if (iflag >= 2)
            return;
        const Cx unscaled = s2 * cscrr;
        if (MaxPart(unscaled) <= ascle)
            return;
        // The values have grown out of their band. Both are unscaled and rescaled with the next
        // factor, in sequence 1/tol, 1, tol, so that the pair keeps a common scale.
        ++iflag;
        ascle = bry[iflag];
        s1 = s1 * cscrr;
        s2 = unscaled;
        csclr *= tol;
        cscrr = 1.0 / csclr;
        s1 = s1 * csclr;
        s2 = s2 * csclr;
    };
    for (int32_t i = 1; i <= nui; ++i) {
        step(dfnu + fnui);
        fnui -= 1.0;
    }
    y[n - 1] = s2 * cscrr;
    for (int32_t k = n - 1; k >= 1; --k) {
        step(fnu + k);
        y[k - 1] = s2 * cscrr;
    }
    return 0;
}

// ------------------------------------------------------------- K

int32_t BesselKScale(Cx z, int32_t n, Cx* y, const Limits& lim) {
    // Scaled values e^z·K times e^(−z), member by member, through logarithms
    // so that nothing underflows unnoticed.
    const double ascle = 1.0e3 * D1MACH(1) / lim.tol;
    int32_t nz = 0;
    for (int32_t i = 0; i < n; ++i) {
        const Cx s = y[i];
        y[i] = {};
        // Tested before taking the logarithm, because Log would return 0 for it and produce a
        // false nonzero value.
        if (isZero(s)) {
            ++nz;
            continue;
        }
        const Cx cs = Log(s) - z;
        if (cs.re < -lim.elim) {
            ++nz;
            continue;
        }
        // Judged scaled up by 1/TOL, as the other underflow tests are.
        const Cx v = Polar(std::exp(cs.re) / lim.tol, cs.im);
        if (UnderflowCheck(v, ascle, lim.tol)) {
            ++nz;
            continue;
        }
        y[i] = v * lim.tol;
    }
    return nz;
}

// K for Re z ≥ 0 and z ≠ 0, at order fnu and, with n = 2, also fnu + 1. It computes two starting
// values at a shifted order, by Temme's series for |z| ≤ 2 and Miller's algorithm beyond, then
// recurs upwards, which is stable because K grows with the order.
int32_t BesselKCore(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, const Limits& lim) {
    const Tables& tab = BesselTables();
    const double tol = lim.tol;
    const double caz = ComplexAbs(z);
    const double cssr[3] = {1.0 / tol, 1.0, tol};
    const double csrr[3] = {tol, 1.0, 1.0 / tol};
    double bry[3];
    bry[0] = 1.0e3 * D1MACH(1) / tol;
    bry[1] = 1.0 / bry[0];
    bry[2] = D1MACH(2);
    bool scaleAtEnd = false;
    const Cx rz = ComplexDiv({2.0, 0.0}, z);
    const int32_t inu = static_cast<int32_t>(std::ceil(fnu));
    const double dnu = fnu - inu;
    const double dnu2 = std::fabs(dnu) > tol ? dnu * dnu : 0.0;
    const bool halfOrder = std::fabs(dnu) == 0.5;
    Cx s1, s2;
    int32_t kflag = 1;
    if (!halfOrder && caz <= 2.0) {
        // Temme's series for K(δ) and K(δ+1).
        double fc = 1.0;
        Cx smu = Log(rz);
        const Cx fmu = smu * dnu;
        Cx csh, cch;
        ComplexSinhCosh(fmu, csh, cch);
        // For dnu = 0 the quotients below would be 0/0. fc = 1 and smu = ln(2/z) are their limits
        // and stay as set.
        if (dnu != 0.0) {
            fc = dnu * kPi;
            fc = fc / std::sin(fc);
            smu = csh * (1.0 / dnu);
        }
        const double t2 = std::exp(-LogGamma(1.0 + dnu));
        const double t1 = 1.0 / (t2 * fc);
        double g1;
        // t1 and t2 approach each other as dnu goes to 0, and their difference divided by dnu
        // would lose its digits. A series in dnu² replaces it there.
        if (std::fabs(dnu) <= 0.1) {
            double ak = 1.0, s = tab.reciprocalGamma[0];
            for (int32_t k = 1; k < 8; ++k) {
                ak *= dnu2;
                const double tm = tab.reciprocalGamma[k] * ak;
                s += tm;
                if (std::fabs(tm) < tol)
                    break;
            }
            g1 = -s;
        } else {
            g1 = (t1 - t2) / (dnu + dnu);
        }
        const double g2 = (t1 + t2) * 0.5;
        Cx f = fc * (cch * g1 + smu * g2);
        const Cx pt = ComplexExp(fmu);
        Cx p = pt * (0.5 / t2);
        Cx q = ComplexDiv({0.5 / t1, 0.0}, pt);
        s1 = f;
        s2 = p;
        const bool both = inu > 0 || n > 1;
        if (caz >= tol) {
            const Cx cz = z * z * 0.25;
            const double t1c = caz * caz * 0.25;
            double ak = 1.0, a1 = 1.0, bk = 1.0 - dnu2;
            Cx ck{1.0, 0.0};
            do {
                f = (f * ak + p + q) * (1.0 / bk);
                p = p * (1.0 / (ak - dnu));
                q = q * (1.0 / (ak + dnu));
                ck = ck * cz * (1.0 / ak);
                s1 += ck * f;
                if (both)
                    s2 += ck * (p - f * ak);
                a1 = a1 * t1c / ak;
                // Advances k² − dnu² by 2k + 1: with dnu = 0 the values are 1, 4, 9. It has to
                // come before ak is increased.
                bk = bk + ak + ak + 1.0;
                ak += 1.0;
            } while (a1 > tol);
        }
        if (!both) {
            if (kode == 2)
                s1 = s1 * ComplexExp(z);
            y[0] = s1;
            return 0;
        }
        // A small argument with a high order makes K huge. Starting with values shrunk by tol
        // leaves room for the upward recurrence.
        if ((fnu + 1.0) * std::fabs(std::log(2.0 / caz)) > lim.alim)
            kflag = 2;
        s1 = s1 * cssr[kflag];
        s2 = s2 * rz * cssr[kflag];
        if (kode == 2) {
            const Cx e = ComplexExp(z);
            s1 = s1 * e;
            s2 = s2 * e;
        }
    } else {
        Cx coef = ComplexDiv({kSqrtHalfPi, 0.0}, ComplexSqrt(z));
        if (kode == 1) {
            // e^(−z) would come close to underflow. The recurrence then runs on the scaled values,
            // and BesselKScale applies the factor at the end, member by member.
            if (z.re > lim.alim) {
                scaleAtEnd = true;
            } else {
                coef = coef * ComplexExp(-z);
            }
        }
        double ak = std::fabs(std::cos(kPi * dnu));
        const double fhs = 0.25 - dnu2;
        if (halfOrder || ak == 0.0 || fhs == 0.0) {
            // K is even in its order, so K(−½) = K(½) = √(π/(2z))·e^(−z) is exact and serves as
            // both starting values.
            s1 = coef;
            s2 = coef;
        } else {
            // Miller's algorithm on the recurrence whose normalised solution
            // gives e^z·K; first the start index.
            double t1 = (I1MACH(14) - 1) * D1MACH(5) * 3.321928094;
            t1 = std::min(std::max(t1, 12.0), 60.0);
            const double t2 = kTwoThirds * t1 - 6.0;
            const double angle = z.re == 0.0 ? kHalfPi : std::fabs(std::atan(z.im / z.re));
            double fk;
            // For larger |z| the start index is found by running a recurrence until it has grown
            // past etest, and failure within 30 steps returns −2. For smaller |z| an explicit
            // estimate replaces that search.
            if (caz >= t2) {
                const double etest = ak / (kPi * caz * tol);
                fk = 1.0;
                if (etest >= 1.0) {
                    double fks = 2.0, ckr = caz + caz + 2.0, p1r = 0.0, p2r = 1.0;
                    double fh = std::fabs(fhs);
                    bool found = false;
                    for (int32_t i = 1; i <= 30; ++i) {
                        const double a = fh / fks;
                        const double cbr = ckr / (fk + 1.0);
                        const double ptr = p2r;
                        p2r = cbr * p2r - p1r * a;
                        p1r = ptr;
                        ckr += 2.0;
                        fks += fk + fk + 2.0;
                        fh += fk + fk;
                        fk += 1.0;
                        if (etest < std::fabs(p2r) * fk) {
                            found = true;
                            break;
                        }
                    }
                    if (!found)
                        return -2;
                    fk += kSixOverPi * angle * std::sqrt(t2 / caz);
                }
            } else {
                const double a2 = std::sqrt(caz);
                ak = kKStartFactor * ak / (tol * std::sqrt(a2));
                const double aa = 3.0 * angle / (1.0 + caz);
                const double bb = 14.7 * angle / (28.0 + caz);
                ak = (std::log(ak) + caz * std::cos(aa) / (1.0 + 0.008 * caz)) / std::cos(bb);
                fk = 0.12125 * ak * ak / caz + 1.5;
            }
            const int32_t k = static_cast<int32_t>(fk);
            fk = k;
            double fks = fk * fk;
            Cx p1{}, p2{tol, 0.0};
            Cx cs = p2;
            for (int32_t i = 1; i <= k; ++i) {
                const double a1 = fks - fk;
                const double a = (fks + fk) / (a1 + fhs);
                const double rak = 2.0 / (fk + 1.0);
                const Cx cb{(fk + z.re) * rak, z.im * rak};
                const Cx pt = p2;
                p2 = (pt * cb - p1) * a;
                p1 = pt;
                cs += p2;
                // Turns fk² into (fk−1)² without multiplying: 25 − 5 − 5 + 1 = 16 for fk = 5.
                fks = a1 - fk + 1.0;
                fk -= 1.0;
            }
            const double rcs = 1.0 / ComplexAbs(cs);
            // cs is the sum over the recurrence, so dividing by it cancels the arbitrary starting
            // value tol. Two divisions by the modulus avoid squaring it.
            s1 = coef * (p2 * rcs) * (conj(cs) * rcs);
            const double rp2 = 1.0 / ComplexAbs(p2);
            const Cx ratio = (p1 * rp2) * (conj(p2) * rp2);
            // Gets the next higher order from the ratio of the last two recurrence values, so no
            // second run is needed.
            Cx str = ComplexDiv({dnu + 0.5 - ratio.re, -ratio.im}, z);
            str.re += 1.0;
            s2 = str * s1;
        }
    }
    // Forward recurrence to order ν (and ν + 1), switching the scale level
    // as the values grow.
    Cx ck = rz * (dnu + 1.0);
    double p1r = csrr[kflag];
    double ascle = bry[kflag];
    // One step raises the pair by one order. With inu = 3 and n = 2 there are 3 steps, taking
    // orders dnu and dnu + 1 to fnu and fnu + 1; with n = 1 one step fewer puts fnu into s2.
    const int32_t steps = inu == 0 ? 0 : inu - 1 + (n - 1);
    for (int32_t i = 0; i < steps; ++i) {
        const Cx st = s2;
        s2 = ck * s2 + s1;
        s1 = st;
        ck += rz;
        if (kflag >= 2)
            continue;
        const Cx p2 = s2 * p1r;
        if (MaxPart(p2) <= ascle)
            continue;
        ++kflag;
        ascle = bry[kflag];
        s1 = s1 * p1r * cssr[kflag];
        s2 = p2 * cssr[kflag];
        p1r = csrr[kflag];
    }
    // No step was taken here, so the wanted order is still in s1, unlike the n = 1 case below,
    // where it is in s2.
    if (inu == 0) {
        y[0] = s1 * p1r;
        if (n > 1)
            y[1] = s2 * p1r;
    } else if (n == 1) {
        y[0] = s2 * p1r;
    } else {
        y[0] = s1 * p1r;
        y[1] = s2 * p1r;
    }
    if (scaleAtEnd)
        return BesselKScale(z, n, y, lim);
    return 0;
}

int32_t PairUnderflowTest(Cx zn, Cx& s1, Cx& s2, double ascle, double alim, int32_t& iuf) {
    double as1 = ComplexAbs(s1);
    const double as2 = ComplexAbs(s2);
    if (!isZero(s1) && as1 != 0.0) {
        const double aln = -zn.re - zn.re + std::log(as1);
        const Cx s1d = s1;
        s1 = {};
        as1 = 0.0;
        if (aln >= -alim) {
            s1 = ComplexExp(Log(s1d) - zn - zn);
            as1 = ComplexAbs(s1);
            ++iuf;
        }
    }
    if (std::max(as1, as2) > ascle)
        return 0;
    s1 = {};
    s2 = {};
    iuf = 0;
    return 1;
}

namespace {

// K(ν, z) for Re z < 0 from K and I at zn = −z (I already in y).
int32_t CombineContinuation(Cx zn, double fnu, int32_t kode, int32_t mr, int32_t n, const Cx* k, Cx* y,
                            const Limits& lim) {
    int32_t nz = 0;
    const double sgn = -TransferSign(kPi, mr);
    Cx csgn{0.0, sgn};
    if (kode != 1)
        csgn = csgn * Polar(1.0, -zn.im);
    const double inu = std::trunc(fnu);
    Cx cspn = Polar(1.0, (fnu - inu) * sgn);
    // The whole part of the order gives only a sign. For ν = 1 and mr = 1, cspn becomes −1 and
    // K(1, z) = −K(1, zn) − iπ·I(1, zn).
    if (std::fmod(inu, 2.0) != 0.0)
        cspn = -cspn;
    const double ascle = 1.0e3 * D1MACH(1) / lim.tol;
    int32_t iuf = 0;
    for (int32_t i = 0; i < n; ++i) {
        Cx c1 = k[i], c2 = y[i];
        if (kode != 1)
            nz += PairUnderflowTest(zn, c1, c2, ascle, lim.alim, iuf);
        y[i] = cspn * c1 + csgn * c2;
        // e^(∓iπν) changes sign when the order rises by one.
        cspn = -cspn;
    }
    return nz;
}

} // namespace

int32_t BesselKContinuation(Cx z, double fnu, int32_t kode, int32_t mr, int32_t n, Cx* y, const Limits& lim) {
    const Cx zn = -z;
    int32_t nw = BesselICore(zn, fnu, kode, n, y, lim);
    if (nw < 0)
        return nw == -2 ? -2 : -1;
    // Room for two orders, so n must not exceed 2.
    Cx k[2];
    nw = BesselKCore(zn, fnu, kode, std::min(2, n), k, lim);
    if (nw != 0)
        return nw == -2 ? -2 : -1;
    return CombineContinuation(zn, fnu, kode, mr, n, k, y, lim);
}

int32_t BesselKUniformDebye(Cx z, double fnu, int32_t kode, int32_t mr, int32_t n, Cx* y, const Limits& lim) {
    // For Re z < 0 the K values come from the right half-plane and the I
    // values of the continuation from the Debye form as well.
    const double tol = lim.tol, elim = lim.elim;
    const Cx zr = z.re < 0.0 ? -z : z;
    auto value = [&](int32_t ikflg, double order, Cx& out) {
        const auto d = DebyeExpansion(zr, order, ikflg, 0, tol);
        Cx s = ikflg == 2 ? d.zeta1 - d.zeta2 : d.zeta2 - d.zeta1;
        if (kode == 2)
            s = ikflg == 2 ? s + zr : s - Cx{zr.re, 0.0};
        if (s.re > elim)
            return -1;
        // The floor of 1e−300 keeps the logarithm finite should the sum be zero. Such a value then
        // depends on the exponent to count as underflow.
        const double mag = s.re + std::log(ComplexAbs(d.phi) * std::max(ComplexAbs(d.sum), 1e-300));
        if (mag < -elim) {
            out = {};
            return 1;
        }
        out = d.phi * d.sum * ComplexExp(s);
        return 0;
    };
    int32_t nz = 0;
    Cx k[2];
    for (int32_t i = 0; i < n; ++i) {
        const int32_t r = value(2, fnu + i, k[i]);
        if (r < 0)
            return -1;
        nz += r;
    }
    if (mr == 0) {
        for (int32_t i = 0; i < n; ++i)
            y[i] = k[i];
        return nz;
    }
    for (int32_t i = 0; i < n; ++i)
        if (value(1, fnu + i, y[i]) < 0)
            return -1;
    return CombineContinuation(zr, fnu, kode, mr, n, k, y, lim);
}

int32_t BesselKUniformAiry(Cx z, double fnu, int32_t kode, int32_t mr, int32_t n, Cx* y, const Limits& lim) {
    // K(ν, w) = −(πi/2)·e^(−iπν/2)·H2(ν, −iw) for w in the first quadrant,
    // with H2 in turning-point form: 2·e^(iπ/3)·φ·(Ai(e^(−2πi/3)·a)·A +
    // e^(−2πi/3)·Ai′(e^(−2πi/3)·a)·B); the fourth quadrant by conjugation.
    const Cx zr = z.re < 0.0 ? -z : z;
    const bool lower = zr.im < 0.0;
    const Cx w = lower ? conj(zr) : zr;
    const Cx zn{w.im, -w.re};
    const Cx rot{-0.5, kMinusHalfSqrt3};
    const Cx front{1.0, kSqrt3};  // 2·e^(iπ/3)
    int32_t nz = 0;
    Cx k[2];
    for (int32_t i = 0; i < n; ++i) {
        const double order = fnu + i;
        const auto t = TurningPointExpansion(zn, order, 0, lim.tol);
        const Cx a = rot * t.arg;
        int32_t nai = 0, ierr = 0, ierr2 = 0;
        const Cx ai = AiryAi(a, 0, 1, nai, ierr, lim);
        const Cx dai = AiryAi(a, 1, 1, nai, ierr2, lim);
        // Airy codes 2 and 4 become −1 and code 5 becomes −2. Code 3, reduced precision, lets the
        // computation go on.
        if (ierr == 2 || ierr == 4 || ierr2 == 2 || ierr2 == 4)
            return -1;
        if (ierr == 5 || ierr2 == 5)
            return -2;
        const Cx h2 = front * t.phi * (ai * t.asum + rot * dai * t.bsum);
        const double m = std::trunc(order);
        const Cx phase = conj(Polar(1.0, kHalfPi * (order - m)) * PowerOfI(static_cast<int32_t>(std::fmod(m, 4.0))));
        Cx value = Cx{0.0, -kHalfPi} * phase * h2;
        if (lower)
            value = conj(value);
        if (kode == 2)
            value = value * ComplexExp(zr);
        // The Airy values are unscaled here and may leave the range during multiplication; an
        // infinity or NaN is reported as overflow.
        if (!std::isfinite(value.re) || !std::isfinite(value.im))
            return -1;
        k[i] = value;
    }
    if (mr == 0) {
        for (int32_t i = 0; i < n; ++i)
            y[i] = k[i];
        return nz;
    }
    int32_t nlast = 0;
    const int32_t nw = BesselIUniform(zr, fnu, kode, n, y, 0, nlast, lim);
    if (nw < 0)
        return nw;
    return CombineContinuation(zr, fnu, kode, mr, n, k, y, lim);
}

// Splits the plane at about 60° from the real axis: 1 + 1.5i goes to the Debye form, 1 + 2i to the
// Airy form.
int32_t BesselKUniform(Cx z, double fnu, int32_t kode, int32_t mr, int32_t n, Cx* y, const Limits& lim) {
    if (std::fabs(z.im) <= std::fabs(z.re) * 1.7321)
        return BesselKUniformDebye(z, fnu, kode, mr, n, y, lim);
    return BesselKUniformAiry(z, fnu, kode, mr, n, y, lim);
}

// ---------------------------------------------------------- Airy

int32_t AiryContinuation(Cx z, double fnu, int32_t kode, int32_t mr, int32_t n, Cx* y, const Limits& lim) {
    const Cx zn = -z;
    const double az = ComplexAbs(z);
    const double dfnu = fnu + (n - 1);
    int32_t nw;
    if (az <= 2.0 || az * az * 0.25 <= dfnu + 1.0) {
        nw = BesselISeries(zn, fnu, kode, n, y, lim);
    } else if (az >= lim.rl) {
        nw = BesselIAsymptotic(zn, fnu, kode, n, y, lim);
    } else {
        nw = BesselIMiller(zn, fnu, kode, n, y, lim);
    }
    if (nw < 0)
        return nw == -2 ? -2 : -1;
    Cx k[2];
    nw = BesselKCore(zn, fnu, kode, 1, k, lim);
    if (nw != 0)
        return nw == -2 ? -2 : -1;
    return CombineContinuation(zn, fnu, kode, mr, 1, k, y, lim);
}

// Ai for id 0 and Ai′ for id 1; kode 2 multiplies by e^((2/3)·z^(3/2)). ierr is 2 for overflow, 3
// for reduced precision with a value still returned, 4 for an argument too large and 5 for no
// convergence. nz reports underflow to zero.
Cx AiryAi(Cx z, int32_t id, int32_t kode, int32_t& nz, int32_t& ierr, const Limits& lim) {
    const double tol = lim.tol;
    nz = 0;
    ierr = 0;
    const double az = ComplexAbs(z);
    const double fid = id;
    if (az <= 1.0) {
        // Power series.
        Cx s1{1.0, 0.0}, s2{1.0, 0.0};
        if (az < tol) {
            const double aa = 1.0e3 * D1MACH(1);
            if (id == 1) {
                Cx ai{-kMinusAiryPrimeAt0, 0.0};
                // z² would underflow for a smaller z, and the constant term is then the whole
                // result.
                if (az > std::sqrt(aa))
                    ai += z * z * (kAiryAt0 * 0.5);
                return ai;
            }
            Cx ai{kAiryAt0, 0.0};
            if (az > aa)
                ai = ai - z * kMinusAiryPrimeAt0;
            return ai;
        }
        const double aa = az * az;
        // Equivalent to |z|³ ≥ tol. Below that, both sums are 1 to working precision.
        if (aa >= tol / az) {
            Cx trm1{1.0, 0.0}, trm2{1.0, 0.0};
            double atrm = 1.0;
            const Cx z3 = z * z * z;
            const double az3 = az * aa;
            double ak = 2.0 + fid, bk = 3.0 - fid - fid;
            const double ck = 4.0 - fid, dk = 3.0 + fid + fid;
            // Denominators of the two series, advanced by differences. For id 0, d1 runs 6, 30, 72
            // (2·3, 5·6, 8·9) and d2 runs 12, 42, 90 (3·4, 6·7, 9·10). The smaller one bounds the
            // term in the stopping test.
            double d1 = ak * dk, d2 = bk * ck;
            double ad = std::min(d1, d2);
            ak = 24.0 + 9.0 * fid;
            bk = 30.0 - 9.0 * fid;
            for (int32_t k = 1; k <= 25; ++k) {
                trm1 = trm1 * z3 * (1.0 / d1);
                s1 += trm1;
                trm2 = trm2 * z3 * (1.0 / d2);
                s2 += trm2;
                atrm = atrm * az3 / ad;
                d1 += ak;
                d2 += bk;
                ad = std::min(d1, d2);
                if (atrm < tol * ad)
                    break;
                ak += 18.0;
                bk += 18.0;
            }
        }
        Cx ai;
        if (id == 0)
            ai = s1 * kAiryAt0 - z * s2 * kMinusAiryPrimeAt0;
        else
            ai = -s2 * kMinusAiryPrimeAt0 + z * z * s1 * (kAiryAt0 / (1.0 + fid));
        if (kode == 2)
            ai = ai * ComplexExp(ComplexSqrt(z) * z * kTwoThirds);
        return ai;
    }
    // |z| > 1: from K of order 1/3 or 2/3 at ζ = (2/3)·z^(3/2).
    const double fnu = (1.0 + fid) / 3.0;
    double aa = std::min(0.5 / tol, I1MACH(9) * 0.5);
    // The Bessel argument grows like |z|^(3/2), so the limit on it is turned into one on |z| by
    // the power ⅔. Beyond it no digits remain; beyond its square root about half are lost.
    aa = std::pow(aa, kTwoThirds);
    if (az > aa) {
        ierr = 4;
        return {};
    }
    if (az > std::sqrt(aa))
        ierr = 3;
    const Cx csq = ComplexSqrt(z);
    Cx zta = z * csq * kTwoThirds;
    const double ak = zta.im;
    // For Re z < 0 the exact ζ has a real part of zero or less. Rounding could flip its sign and
    // choose the wrong half-plane for K, so the sign is forced.
    if (z.re < 0.0)
        zta = {-std::fabs(zta.re), ak};
    // On the negative real axis ζ is purely imaginary: z = −4 has root 2i and gives −16i/3. A
    // rounding residue in the real part is removed.
    if (z.im == 0.0 && z.re <= 0.0)
        zta = {0.0, ak};
    Cx cy[2];
    if (zta.re < 0.0 || z.re <= 0.0) {
        const int32_t mr = z.im < 0.0 ? -1 : 1;
        const int32_t nn = AiryContinuation(zta, fnu, kode, mr, 1, cy, lim);
        if (nn < 0) {
            ierr = nn == -1 ? 2 : 5;
            return {};
        }
        nz += nn;
    } else {
        // Near the limit the size is estimated as −Re ζ − ¼·ln|z|, and a hopeless case returns
        // zero before K is computed.
        if (kode != 2 && zta.re >= lim.alim) {
            const double a = -zta.re - 0.25 * std::log(az);
            if (a < -lim.elim) {
                nz = 1;
                return {};
            }
        }
        const int32_t nn = BesselKCore(zta, fnu, kode, 1, cy, lim);
        if (nn < 0) {
            ierr = nn == -1 ? 2 : 5;
            return {};
        }
        nz += nn;
    }
    // Ai = √z·K(⅓, ζ)/(π√3), and the line below is Ai′ = −z·K(⅔, ζ)/(π√3).
    if (id == 0)
        return cy[0] * csq * kRecPiSqrt3;
    return -(cy[0] * z) * kRecPiSqrt3;
}

// ------------------------------------------------------- I by region

int32_t BesselICore(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, const Limits& lim) {
    int32_t nz = 0;
    const double az = ComplexAbs(z);
    int32_t nn = n;
    double dfnu = fnu + (n - 1);
    auto fail = [](int32_t nw) { return nw == -2 ? -2 : -1; };
    if (az <= 2.0 || az * az * 0.25 <= dfnu + 1.0) {
        const int32_t nw = BesselISeries(z, fnu, kode, nn, y, lim);
        const int32_t inw = std::abs(nw);
        nz += inw;
        nn -= inw;
        // A negative series result means that |nw| members are finished as zeros and the others
        // continue with the methods below.
        if (nn == 0 || nw >= 0)
            return nz;
        dfnu = fnu + (nn - 1);
    }
    bool uniformOrMiller = true;
    if (az >= lim.rl) {
        // Asks for 2|z| ≥ ν². At |z| = 30 an order of 7 qualifies (60 ≥ 49), but 8 does not (60 <
        // 64).
        if (dfnu <= 1.0 || az + az >= dfnu * dfnu) {
            const int32_t nw = BesselIAsymptotic(z, fnu, kode, nn, y, lim);
            return nw < 0 ? fail(nw) : nz;
        }
    } else if (dfnu <= 1.0) {
        // At such low orders and moderate |z| the underflow test and the uniform forms are not
        // needed, so Miller's algorithm follows directly.
        uniformOrMiller = false;
    }
    if (uniformOrMiller) {
        const int32_t nw = BesselOverflowTest(z, fnu, kode, 1, nn, y, lim);
        if (nw < 0)
            return -1;
        nz += nw;
        nn -= nw;
        if (nn == 0)
            return nz;
        dfnu = fnu + (nn - 1);
        if (dfnu > lim.fnul || az > lim.fnul) {
            // Number of orders to climb until the expansion holds. With fnul = 82 and dfnu = 40.5
            // this is 41 + 1 = 42, and the start order is 82.5.
            const int32_t nui = std::max(static_cast<int32_t>(lim.fnul - dfnu) + 1, 0);
            int32_t nlast = 0;
            const int32_t nu = BesselIUniform(z, fnu, kode, nn, y, nui, nlast, lim);
            if (nu < 0)
                return fail(nu);
            nz += nu;
            if (nlast == 0)
                return nz;
            nn = nlast;
        }
    }
    if (az <= lim.rl) {
        const int32_t nw = BesselIMiller(z, fnu, kode, nn, y, lim);
        return nw < 0 ? fail(nw) : nz;
    }
    // Miller with the Wronskian: only when K neither over- nor underflows.
    Cx cw[2];
    const int32_t nw = BesselOverflowTest(z, fnu, kode, 2, 2, cw, lim);
    if (nw < 0) {
        for (int32_t i = 0; i < nn; ++i)
            y[i] = {};
        return nz + nn;
    }
    if (nw > 0)
        return -1;
    const int32_t nr = BesselIWronskian(z, fnu, kode, nn, y, lim);
    return nr < 0 ? fail(nr) : nz;
}

} // namespace rz::bessel
