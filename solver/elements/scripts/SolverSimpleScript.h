#pragma once
// Small three-phase signal models run natively: power, RMS and frequency
// meters, the d-q-0 and alpha-beta-0 transformations, a Cartesian-to-polar
// converter and a packer that copies its inputs to its outputs.
#include "solver/elements/scripts/SolverCustomScript.h"

#include <array>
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
    void InitFromPhasors(const TCVector&, double, double) override {}
    bool RunStep(bool first, double t, double dt, double stepEnd, double fraction) override;

private:
    double positiveData(int item) const;
    void frequencyStep(double t);

    std::vector<std::string> itemNames_;
    int32_t drawnInputs_ = 0;
};

} // namespace rz::solver
