#pragma once
// Small three-phase signal models run natively: power, RMS and frequency
// meters, the d-q-0 and alpha-beta-0 transformations, a Cartesian-to-polar
// converter and a packer that copies its inputs to its outputs.
#include "solver/elements/scripts/SolverCustomScript.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace rz::solver {

class TSolverSimpleScript : public TSolverCustomScript {
public:
    enum : uint8_t {
        kNone = 0, kWMeter = 6, kRms = 7, kFrequency = 8, kDq0Fixed = 9, kDq0Input = 10, kXyz = 11, kPolar = 12,
        kPacker = 13
    };

    // Runs on three phases whatever the drawn component says.
    TSolverSimpleScript(TRunContext& run, const TDrawnData& comp);
    const char* ClassName() const override { return "TSolverSimpleScript"; }

    std::array<double, 3> LastCrossing{-2, -2, -2};
    std::array<double, 3> PreviousInput{};
    double Period = 0;
    double MinHalfPeriod = 0;
    double MaxHalfPeriod = 0;

    // A frequency, sampling frequency or window count that is not a
    // positive number stops the set-up, naming the component and the item.
    void Prepare() override;
    bool StampPhasor(TCSparseMatrix&, TCVector&, double, bool) override { return false; }
    // A meter whose inputs are network quantities that start in the steady
    // state has read them since long before t = 0: its histories hold that
    // past and it shows the steady value from the first step, not 0 (or the
    // nominal frequency) for its first window.
    void InitFromPhasors(const TCVector& v, double omega, double dt) override;
    bool RunStep(bool first, double t, double dt, double stepEnd, double fraction) override;

private:
    double positiveData(int item) const;
    void frequencyStep(double t);
    // The steady-state phasor of input pos, when it reads the network.
    bool inputPhasor(const TCVector& v, int pos, TComplex& x) const;

    std::vector<std::string> itemNames_;
    int32_t drawnInputs_ = 0;
    // Per phase: its history holds the steady past, so the output is
    // written from the first run.
    std::array<bool, 3> steadyPast_{};
    // The frequency meter's timing, per phase: 0 before the first run, 1
    // waiting for a first crossing, 2 timing from LastCrossing.
    std::array<int8_t, 3> timing_{};
    std::array<double, 3> steadyFrequency_{};
};

} // namespace rz::solver
