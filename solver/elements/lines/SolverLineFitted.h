#pragma once
// What the two fitted frequency-dependent line models share: waves launched
// into the line kept in one ring buffer per phase or mode and end, the
// steady state as self and mutual admittances Ys, Ym of the two ends, and
// the trapezoidal recursion of one pole.
#include "solver/elements/lines/SolverLine.h"

#include <complex>
#include <memory>
#include <string>
#include <vector>

namespace rz::solver {

using TCplx = std::complex<double>;

// The two complex forms, the numerics' and the standard library's.
inline TCplx C(TComplex z) { return {z.Re, z.Im}; }
inline TComplex T(TCplx z) { return {z.real(), z.imag()}; }

// a/b; a divisor of squared modulus 1e-300 or less gives 1e24.
TCplx GuardedQuotient(TCplx a, TCplx b);

class TSolverLineFitted : public TSolverLine, public TLineHistory {
public:
    TSolverLineFitted(TRunContext& run, TCompName kind, int phases, const char* arena);

    void ReportPhasors(const TCVector& v, double freq) override;
    void RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double dt, uint8_t mode) override;
    // Pushes the pending wave of every buffer.
    void UpdateHistory(const TVector& v) override;
    // A fit is not passive by its construction: its energy is watched, from
    // a bound of what its section holds at the start taken from its steady
    // state's two-port (the charge and flux of its nominal PI, four times).
    TEnergyRole EnergyRole() const override { return TEnergyRole::kWatched; }
    double AbsorbedPower() const override;
    double HeldEnergy() const override;

    // The waves launched at the sending and at the receiving end.
    TRingBuffers WavesFromSend, WavesFromRecv;
    // Steady-state self and mutual admittances of the two ends.
    TLineCMatrix SelfY, MutualY;

protected:
    // The current into the line at the sending end of phase i, as of the
    // latest solution.
    virtual double SendCurrent(int i) const = 0;
    // The same at the receiving end.
    virtual double RecvCurrent(int i) const = 0;

    // `count` buffers per end of ceil(tauMax/dt) + 1 values.
    void MakeBuffers(int count, double tauMax, double dt);
    // Ys = (I - H^2)^-1 (I + H^2) Yc, Ym = -2 (I - H^2)^-1 H Yc.
    void SteadyFromHYc(const TLineCMatrix& h, const TLineCMatrix& yc);
    // Ys at the two diagonal blocks, Ym at the crossings.
    void StampSelfMutual(TCSparseMatrix& y) const;
    // The pending value of every buffer moves towards its newest sample.
    void BlendPendingWaves(double fraction);
    // Fills a buffer oldest first with |w| cos(arg w - m w dt) for
    // m = size - 1 down to 1.
    static void FillSteadyWave(TRingBuffer& b, TCplx w, double omega, double dt);
    // Reads at tau - f dt - dt plus at tau + f dt - 2 dt: the trapezoidal
    // input of a delay tau. Delays are counted back from the newest stored
    // wave; a negative one, down to -dt, reads towards the pending wave.
    static double DelayedPair(TRingBuffer& b, double tau, double f, double dt);
    static double DelayedWave(TRingBuffer& b, double delay, double dt);

private:
    std::vector<std::unique_ptr<TRingBuffer>> buffers_;
};

// Trapezoidal recursion of one pole p with step dt: alpha, and beta of a
// propagation (betaH) or admittance (betaY, input one step behind) term.
TCplx PoleAlpha(TCplx p, double dt);
TCplx PoleBetaH(TCplx p, double dt);
TCplx PoleBetaY(TCplx p, double dt);

} // namespace rz::solver
