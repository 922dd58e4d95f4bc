#pragma once
// The computational routines behind the Bessel functions of complex argument:
// machine constants, complex helpers, the methods by region for I and K
// (power series, asymptotic expansion, Miller's backward recurrence with the
// series or Wronskian normalisation, Temme's series and the Miller start for
// K, the uniform expansions in Debye and Airy form, the continuation to the
// left half-plane) and the overflow/underflow pre-tests.
//
// Sequences hold at most two members (orders ν and ν + 1). Routines that can
// lose members return a count: members set to zero because they underflow,
// −1 for overflow, −2 when a termination condition is not met.
#include <array>
#include <cstdint>

namespace rz::bessel {

struct Cx {
    double re = 0.0;
    double im = 0.0;
};

// Machine constants from fixed tables; out of range: a line on standard
// output and 0.
double D1MACH(int32_t i);
int32_t I1MACH(int32_t i);

// The limits every sequence driver derives from the machine constants.
struct Limits {
    double tol, elim, alim, dig, rl, fnul, aa;
};
Limits ComputeLimits();

double ComplexAbs(Cx z);
Cx ComplexSqrt(Cx z);
Cx ComplexExp(Cx z);
Cx ComplexMul(Cx a, Cx b);
Cx ComplexDiv(Cx a, Cx b);
// err := 1 (and the result unset) for 0.
Cx ComplexLog(Cx z, int32_t& err);
void ComplexSinhCosh(Cx z, Cx& sh, Cx& ch);
double RealSinh(double x);
double RealCosh(double x);
double RealPower(double x, double y);
double TransferSign(double a, double b);
double LargerReal(double a, double b);
double SmallerReal(double a, double b);
int32_t LargerInt(int32_t a, int32_t b);
int32_t SmallerInt(int32_t a, int32_t b);
int32_t UnderflowCheck(Cx y, double ascle, double tol);
double LogGamma(double x);

// Constant tables, computed once from their defining rules.
struct Tables {
    std::array<double, 100> logFactorial;  // ln((k−1)!), k = 1 … 100
    std::array<double, 22> stirling;       // B(2k)/(2k(2k−1))
    std::array<double, 120> debye;         // u0 … u14, highest power first
    std::array<double, 14> lambda, mu;
    std::array<double, 30> zeta;           // ζ = Σ g(k) w^k
    std::array<std::array<double, 30>, 6> aSeries;  // A(1) … A(6) in w
    std::array<std::array<double, 30>, 7> bSeries;  // B(0) … B(6) in w
    std::array<double, 8> reciprocalGamma;
};
const Tables& BesselTables();

int32_t BesselISeries(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, const Limits& lim);
int32_t BesselIAsymptotic(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, const Limits& lim);
int32_t BesselIMiller(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, const Limits& lim);
void BesselIRatios(Cx z, double fnu, int32_t n, Cx* cy, double tol);
int32_t BesselIWronskian(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, const Limits& lim);
// ikflg 1 for I, 2 for K.
int32_t BesselOverflowTest(Cx z, double fnu, int32_t kode, int32_t ikflg, int32_t n, Cx* y, const Limits& lim);

struct DebyeResult {
    Cx phi, zeta1, zeta2, sum;
};
// ikflg 1 for I, 2 for K; ipmtr 1 leaves the sum out.
DebyeResult DebyeExpansion(Cx z, double fnu, int32_t ikflg, int32_t ipmtr, double tol);

struct TurningPointResult {
    Cx phi, arg, zeta1, zeta2, asum, bsum;
};
TurningPointResult TurningPointExpansion(Cx z, double fnu, int32_t ipmtr, double tol);

// nlast: members left to other methods (0 when all are done).
int32_t BesselIUniform(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, int32_t nui, int32_t& nlast,
                       const Limits& lim);
int32_t BesselIUniformDebye(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, int32_t& nlast, const Limits& lim);
int32_t BesselIUniformAiry(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, int32_t& nlast, const Limits& lim);

int32_t BesselKCore(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, const Limits& lim);
int32_t BesselKScale(Cx z, int32_t n, Cx* y, const Limits& lim);
int32_t BesselKUniform(Cx z, double fnu, int32_t kode, int32_t mr, int32_t n, Cx* y, const Limits& lim);
int32_t BesselKUniformDebye(Cx z, double fnu, int32_t kode, int32_t mr, int32_t n, Cx* y, const Limits& lim);
int32_t BesselKUniformAiry(Cx z, double fnu, int32_t kode, int32_t mr, int32_t n, Cx* y, const Limits& lim);
int32_t BesselKContinuation(Cx z, double fnu, int32_t kode, int32_t mr, int32_t n, Cx* y, const Limits& lim);
int32_t PairUnderflowTest(Cx zn, Cx& s1, Cx& s2, double ascle, double alim, int32_t& iuf);

// Ai (id 0) or Ai′ (id 1); nz 1 on underflow; ierr as the drivers' codes.
Cx AiryAi(Cx z, int32_t id, int32_t kode, int32_t& nz, int32_t& ierr, const Limits& lim);
int32_t AiryContinuation(Cx z, double fnu, int32_t kode, int32_t mr, int32_t n, Cx* y, const Limits& lim);

// The I function for Re z >= 0 by region.
int32_t BesselICore(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, const Limits& lim);

} // namespace rz::bessel
