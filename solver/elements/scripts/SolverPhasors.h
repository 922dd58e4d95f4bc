#pragma once
// The phasor measurement models run natively: power and impedance meters,
// symmetrical components, phase phasors, a fundamental with one harmonic
// and a sliding Fourier series. Each samples its inputs into short
// histories and takes a discrete Fourier transform over the last period of
// the fundamental at every evaluation instant (every 1/SAMPLEFREQ s).
#include "solver/elements/scripts/SolverCustomScript.h"

#include <array>
#include <string>
#include <vector>

namespace rz::solver {

class TSolverPhasors : public TSolverCustomScript {
public:
    enum : uint8_t {
        kNone = 0, kUI2PQ = 14, kUI2PQ3 = 15, kUI2RX = 16, kUI2RXE = 17, kUI2RXEN = 18, kUI2RXL = 19, kABC2SEQ = 20,
        kABC2PHR = 21, kABC2PHRF = 22, kABC2PHRH = 23, kHarmonics = 24
    };

    // Runs on three phases whatever the drawn component says.
    TSolverPhasors(TRunContext& run, const TDrawnData& comp);
    const char* ClassName() const override { return "TSolverPhasors"; }

    double NextEval = 0;
    double Period = 0;
    double Omega = 0;
    double MeanP = 0;
    double MeanQ = 0;
    std::array<double, 6> Power{};
    std::vector<double> SampleOffsets;
    int32_t N = 8;
    double SampleFreq = 0;
    double DCValue = 0;
    std::array<double, 6> PhasorRe{};
    std::array<double, 6> PhasorIm{};
    std::vector<double> HarmonicRe;
    std::vector<double> HarmonicIm;

    // A frequency or SAMPLEFREQ that is not a positive number stops the
    // set-up, naming the component and the item; so do more harmonics than
    // a sliding series has outputs for.
    void Prepare() override;
    bool StampPhasor(TCSparseMatrix&, TCVector&, double, bool) override { return false; }
    void InitFromPhasors(const TCVector& v, double omega, double dt) override;
    bool RunStep(bool first, double t, double dt, double stepEnd, double fraction) override;

    // The steady-state phasor the history of input `pos` starts from: the
    // network value at a voltage or current terminal, 0 elsewhere.
    virtual TComplex InputPhasor(const TCVector& v, int pos) const;

private:
    double frequency() const { return GetData(ScriptKind == kHarmonics ? 2 : 1); }
    int method() const;
    double positiveData(int item, const std::string& name) const;
    // Input i as this model samples it (phase-to-phase for UI2RXL).
    double sample(int i) const;
    int partner(int i) const;
    void evaluate(double lag);
    void evaluateHarmonic(double lag);
    void slideSeries(double t);

    std::vector<std::string> itemNames_;
    long evalCount_ = 0;
    // The outputs of a sliding series per group: magnitudes from 0,
    // angles from Slots, the mean at 2 Slots.
    int slots_ = 0;
};

} // namespace rz::solver
