#pragma once
// Bessel functions of integer order and complex argument for the
// per-unit-length parameter calculations: J, I, K and the Hankel functions,
// plain or scaled by the factor that removes their exponential behaviour
// (J: e^(−|Im z|), I: e^(−|Re z|), K: e^z, H1: e^(−iz), H2: e^(iz)).
//
// A computation that fails, loses precision or underflows raises
// EBesselError; its message is "Overflow error " followed by the text of the
// error code.
#include "numerics/Complex.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace rz {

class EBesselError : public std::runtime_error {
public:
    EBesselError(int32_t ierr, int32_t nz);
    int32_t Ierr() const { return ierr_; }
    int32_t Nz() const { return nz_; }

private:
    int32_t ierr_;
    int32_t nz_;
};

// J of order |n|, negated for negative odd n.
TComplex BesselJ(int32_t n, TComplex z, bool scaled);
// I and K of order n; a negative n is an input error.
TComplex BesselI(int32_t n, TComplex z, bool scaled);
TComplex BesselK(int32_t n, TComplex z, bool scaled);
// Hankel function of kind 1 or 2, order |n|, negated for negative odd n.
TComplex BesselH(int32_t n, int32_t kind, TComplex z, bool scaled);
// Text of error codes 0 … 5; other codes leave the text unchanged.
void BesselErrorText(int32_t code, std::string& text);

namespace bessel {

// The sequence drivers: orders fnu … fnu + n − 1 into y[0 … n−1].
struct Cx;
void BesselISeq(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, int32_t& nz, int32_t& ierr);
void BesselJSeq(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, int32_t& nz, int32_t& ierr);
void BesselKSeq(Cx z, double fnu, int32_t kode, int32_t n, Cx* y, int32_t& nz, int32_t& ierr);
void BesselHSeq(Cx z, double fnu, int32_t kode, int32_t m, int32_t n, Cx* y, int32_t& nz, int32_t& ierr);

} // namespace bessel

} // namespace rz
