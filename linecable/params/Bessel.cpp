#include "linecable/params/Bessel.h"

#include "linecable/params/BesselRoutines.h"
#include "common/MathConstants.h"

#include <cmath>

namespace rz {

namespace bessel {

namespace {

using rz::math::kPi;
using rz::math::kHalfPi;

Cx Mul(Cx a, Cx b) { return ComplexMul(a, b); }

// Input check, limits and range test shared by the drivers; false when the
// driver must return at once.
bool Enter(Cx z, double fnu, int32_t kode, int32_t n, bool zeroRefused, Limits& lim, int32_t& nz,
           int32_t& ierr) {
    nz = 0;
    ierr = 0;
    // A NaN argument passes every range test below and would reach the
    // series counts as a NaN; it is an input error.
    if (fnu < 0.0 || (kode != 1 && kode != 2) || n < 1 || (zeroRefused && z.re == 0.0 && z.im == 0.0) ||
        std::isnan(z.re) || std::isnan(z.im)) {
        ierr = 1;
        return false;
    }
    lim = ComputeLimits();
    const double az = ComplexAbs(z);
    // The last member has the largest order, so testing it covers the whole sequence.
    const double fn = fnu + (n - 1);
    if (az > lim.aa || fn > lim.aa) {
        ierr = 4;
        return false;
    }
    const double rtaa = std::sqrt(lim.aa);
    // Beyond the square root of aa accuracy suffers but the computation goes on; a later success
    // leaves code 3 standing.
    if (az > rtaa || fn > rtaa)
        ierr = 3;
    return true;
}

// Maps a negative return of a K routine: -1 is overflow, any other value a failure to converge.
int32_t CodeOf(int32_t count) { return count == -1 ? 2 : 5; }

// Overflow tests on the last member of a K sequence by its order; false
// when the driver is done.
bool KOrderTests(Cx z, double fnu, int32_t kode, int32_t& nn, Cx* y, const Limits& lim, int32_t& nz,
                 int32_t& ierr) {
    const double fn = fnu + (nn - 1);
    const double az = ComplexAbs(z);
    if (fn <= 1.0)
        return true;
    if (fn <= 2.0) {
        // Near zero K of order fn grows like (z/2)^-fn, so its logarithm is about -fn * log(az/2).
        // That is held against elim without computing K.
        if (az <= lim.tol && -fn * std::log(0.5 * az) > lim.elim) {
            ierr = 2;
            nz = 0;
            return false;
        }
        return true;
    }
    const int32_t nuf = BesselOverflowTest(z, fnu, kode, 2, nn, y, lim);
    if (nuf < 0) {
        ierr = 2;
        nz = 0;
        return false;
    }
    nz += nuf;
    nn -= nuf;
    // Nothing is left to compute. For Re z >= 0 the code is not touched and nz tells the caller;
    // for Re z < 0 it is an overflow.
    if (nn == 0) {
        if (z.re < 0.0)
            ierr = 2;
        return false;
    }
    return true;
}

} // namespace

void BesselISeq(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, int32_t& nz, int32_t& ierr) {
    Limits lim;
    if (!Enter(z, fnu, kode, n, false, lim, nz, ierr))
        return;
    Cx zn = z;
    Cx csgn{1.0, 0.0};
    // The core gets the right half plane only: I(z) is I(-z) times exp(i*pi*fnu), with the angle
    // reversed below the real axis.
    if (z.re < 0.0) {
        zn = {-z.re, -z.im};
        // Splitting off the whole part keeps the angle accurate for large orders. fnu = 3 gives
        // angle 0 and an odd m, hence -1; fnu = 2.5 gives pi/2 and an even m, hence i.
        const double m = std::trunc(fnu);
        double arg = (fnu - m) * kPi;
        if (z.im < 0.0)
            arg = -arg;
        csgn = {std::cos(arg), std::sin(arg)};
        if (std::fmod(m, 2.0) != 0.0)
            csgn = {-csgn.re, -csgn.im};
    }
    const int32_t nw = BesselICore(zn, fnu, kode, n, y, lim);
    if (nw < 0) {
        ierr = nw == -2 ? 5 : 2;
        nz = 0;
        return;
    }
    nz = nw;
    if (z.re >= 0.0)
        return;
    // The last nz members stay as the core set them. One order up turns the factor by pi, which is
    // a sign change.
    for (int32_t i = 0; i < n - nz; ++i) {
        y[i] = Mul(y[i], csgn);
        csgn = {-csgn.re, -csgn.im};
    }
}

void BesselJSeq(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, int32_t& nz, int32_t& ierr) {
    Limits lim;
    if (!Enter(z, fnu, kode, n, false, lim, nz, ierr))
        return;
    // J(z) is exp(i*pi*fnu/2) times I(-i*z). Two orders make half a turn, so pairs go into the
    // sign: fnu = 3 gives mh = 1 and angle pi/2, and i is negated to -i, which is i^3.
    const double m = std::trunc(fnu);
    const double mh = std::trunc(m / 2.0);
    const double arg = (fnu - 2.0 * mh) * kHalfPi;
    Cx csgn{std::cos(arg), std::sin(arg)};
    if (std::fmod(mh, 2.0) != 0.0)
        csgn = {-csgn.re, -csgn.im};
    double cii = 1.0;
    Cx zn{z.im, -z.re};
    // Here -i*z would fall in the left half plane, so i*z is used with the conjugate factor, and
    // cii reverses the stepping.
    if (z.im < 0.0) {
        zn = {-zn.re, -zn.im};
        csgn.im = -csgn.im;
        cii = -1.0;
    }
    const int32_t nw = BesselICore(zn, fnu, kode, n, y, lim);
    if (nw < 0) {
        ierr = nw == -2 ? 5 : 2;
        nz = 0;
        return;
    }
    nz = nw;
    for (int32_t i = 0; i < n - nz; ++i) {
        y[i] = Mul(y[i], csgn);
        csgn = {-csgn.im * cii, csgn.re * cii};
    }
}

void BesselKSeq(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, int32_t& nz, int32_t& ierr) {
    Limits lim;
    if (!Enter(z, fnu, kode, n, true, lim, nz, ierr))
        return;
    int32_t nn = n;
    // K grows without bound towards zero, so this close to it the result is out of range.
    if (ComplexAbs(z) < std::exp(-lim.elim)) {
        ierr = 2;
        nz = 0;
        return;
    }
    if (fnu > lim.fnul) {
        // Tells the uniform routine whether to continue into the left half plane, and on which
        // side of the negative real axis: 1 on or above it, -1 below.
        const int32_t mr = z.re >= 0.0 ? 0 : (z.im >= 0.0 ? 1 : -1);
        const int32_t nw = BesselKUniform(z, fnu, kode, mr, nn, y, lim);
        if (nw < 0) {
            ierr = CodeOf(nw);
            nz = 0;
            return;
        }
        nz = nw;
        return;
    }
    if (!KOrderTests(z, fnu, kode, nn, y, lim, nz, ierr))
        return;
    if (z.re >= 0.0) {
        const int32_t nw = BesselKCore(z, fnu, kode, nn, y, lim);
        if (nw < 0) {
            ierr = CodeOf(nw);
            nz = 0;
            return;
        }
        nz = nw;
        return;
    }
    // In the left half plane the continuation brings in I, which is huge where K underflows, so an
    // underflow count means overflow here.
    if (nz != 0) {
        ierr = 2;
        nz = 0;
        return;
    }
    const int32_t mr = z.im >= 0.0 ? 1 : -1;
    const int32_t nw = BesselKContinuation(z, fnu, kode, mr, nn, y, lim);
    if (nw < 0) {
        ierr = CodeOf(nw);
        nz = 0;
        return;
    }
    nz = nw;
}

void BesselHSeq(Cx z, double fnu, int32_t kode, int32_t m, int32_t n, Cx* y, int32_t& nz, int32_t& ierr) {
    Limits lim;
    if (!Enter(z, fnu, kode, n, true, lim, nz, ierr))
        return;
    if (m != 1 && m != 2) {
        ierr = 1;
        return;
    }
    int32_t nn = n;
    if (ComplexAbs(z) < std::exp(-lim.elim)) {
        ierr = 2;
        nz = 0;
        return;
    }
    // 1 for kind 1 and -1 for kind 2: H is taken from K at -i*z or at i*z.
    const double fmm = 3 - 2 * m;
    Cx zn{fmm * z.im, -fmm * z.re};
    int32_t nw = 0;
    if (fnu > lim.fnul) {
        int32_t mr = 0;
        // No continuation is needed for Re zn >= 0, except that kind 2 excludes the negative
        // imaginary axis. Negative real z lands there: z = -2 gives zn = -2i.
        if (!(zn.re >= 0.0 && (zn.re != 0.0 || zn.im >= 0.0 || m != 2))) {
            mr = static_cast<int32_t>(-fmm);
            if (zn.re == 0.0 && zn.im < 0.0)
                zn = {-zn.re, -zn.im};
        }
        nw = BesselKUniform(zn, fnu, kode, mr, nn, y, lim);
        if (nw < 0) {
            ierr = CodeOf(nw);
            nz = 0;
            return;
        }
        nz += nw;
    } else {
        if (!KOrderTests(zn, fnu, kode, nn, y, lim, nz, ierr))
            return;
        if (zn.re < 0.0 || (zn.re == 0.0 && zn.im < 0.0 && m == 2)) {
            nw = BesselKContinuation(zn, fnu, kode, static_cast<int32_t>(-fmm), nn, y, lim);
        } else {
            nw = BesselKCore(zn, fnu, kode, nn, y, lim);
        }
        // A failed K computation is reported, not passed on as a value.
        if (nw < 0) {
            ierr = CodeOf(nw);
            nz = 0;
            return;
        }
        nz = nw;
    }
    // The factor is 2/(pi*i) * exp(-i*pi*fnu/2) for kind 1 and its conjugate for kind 2. At fnu =
    // 0 that is -0.6366i and 0.6366i.
    const double sgn = -fmm * kHalfPi;
    const double mm = std::trunc(fnu);
    const double mh = std::trunc(mm / 2.0);
    const double arg = (fnu - 2.0 * mh) * sgn;
    Cx csgn{-std::sin(arg) / sgn, std::cos(arg) / sgn};
    if (std::fmod(mh, 2.0) != 0.0)
        csgn = {-csgn.re, -csgn.im};
    for (int32_t i = 0; i < nn; ++i) {
        y[i] = Mul(y[i], csgn);
        // One order up multiplies by -i for kind 1 and by i for kind 2.
        csgn = {fmm * csgn.im, -fmm * csgn.re};
    }
}

} // namespace bessel

namespace {

using bessel::Cx;

// Code 3 is refused too, although a value was computed, and so is a member counted in nz.
TComplex Finish(Cx y, int32_t nz, int32_t ierr) {
    if (ierr > 0 || nz > 0)
        throw EBesselError(ierr, nz);
    return {y.re, y.im};
}

// The remainder of a negative odd number is -1 in C++, hence the test against 0.
bool OddNegative(int32_t n) { return n < 0 && (n % 2) != 0; }

double Order(int32_t n) { return std::fabs(static_cast<double>(n)); }

} // namespace

EBesselError::EBesselError(int32_t ierr, int32_t nz)
    : std::runtime_error([ierr] {
          std::string text;
          BesselErrorText(ierr, text);
          return "Overflow error " + text;
      }()),
      ierr_(ierr), nz_(nz) {}

// A code outside 0 to 5 leaves text unchanged.
void BesselErrorText(int32_t code, std::string& text) {
    switch (code) {
    case 0:
        text = "NORMAL RETURN - COMPUTATION COMPLETED";
        break;
    case 1:
        text = "IERR=1, INPUT ERROR   - NO COMPUTATION";
        break;
    case 2:
        text = "OVERFLOW      - NO COMPUTATION, AIMAG(Z)";
        break;
    case 3:
        text = "ABS(Z) OR FNU+N-1 LARGE - COMPUTATION DONE BUT LOSSES OF SIGNIFCANCE BY ARGUMENT REDUCTION "
               "PRODUCE LESS THAN HALF OF MACHINE ACCURACY";
        break;
    case 4:
        text = "CABS(Z) OR FNU+N-1 TOO LARGE - NO COMPUTATION BECAUSE OF COMPLETE LOSSES OF SIGNIFICANCE BY "
               "ARGUMENT REDUCTION";
        break;
    case 5:
        text = "ERROR - NO COMPUTATION, ALGORITHM TERMINATION CONDITION NOT MET";
        break;
    default:
        break;
    }
}

// Enter refuses negative orders, so |n| is computed and J(-n) = (-1)^n * J(n) applied: n = -3
// gives minus J of order 3.
TComplex BesselJ(int32_t n, TComplex z, bool scaled) {
    Cx y{};
    int32_t nz = 0, ierr = 0;
    bessel::BesselJSeq({z.Re, z.Im}, Order(n), scaled ? 2 : 1, 1, &y, nz, ierr);
    TComplex r = Finish(y, nz, ierr);
    return OddNegative(n) ? TComplex(-r.Re, -r.Im) : r;
}

// The order goes in with its sign, so a negative n ends in Enter with code 1 and throws.
TComplex BesselI(int32_t n, TComplex z, bool scaled) {
    Cx y{};
    int32_t nz = 0, ierr = 0;
    bessel::BesselISeq({z.Re, z.Im}, n, scaled ? 2 : 1, 1, &y, nz, ierr);
    return Finish(y, nz, ierr);
}

TComplex BesselK(int32_t n, TComplex z, bool scaled) {
    Cx y{};
    int32_t nz = 0, ierr = 0;
    bessel::BesselKSeq({z.Re, z.Im}, n, scaled ? 2 : 1, 1, &y, nz, ierr);
    return Finish(y, nz, ierr);
}

// The reflection used for J holds for both kinds at integer orders. A kind other than 1 or 2
// throws with code 1.
TComplex BesselH(int32_t n, int32_t kind, TComplex z, bool scaled) {
    Cx y{};
    int32_t nz = 0, ierr = 0;
    bessel::BesselHSeq({z.Re, z.Im}, Order(n), scaled ? 2 : 1, kind, 1, &y, nz, ierr);
    TComplex r = Finish(y, nz, ierr);
    return OddNegative(n) ? TComplex(-r.Re, -r.Im) : r;
}

} // namespace rz
