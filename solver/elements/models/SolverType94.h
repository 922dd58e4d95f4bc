#pragma once
// A type-94 component: a MODELS model that is part of the network. The
// Norton kinds stamp the conductances and history currents the model
// returns in the network step; THEVENIN and ITERATED give the compensation
// method the current of each terminal pair.
#include "solver/elements/models/SolverModel.h"

namespace rz::solver {

class TSolverType94 : public TSolverModel {
public:
    enum : uint8_t { kThevenin = 0, kIterated = 1, kNorton = 2, kNortonTransmission = 3 };

    TSolverType94(TRunContext& run, const TDrawnData& drawn);

    const char* ClassName() const override { return "TSolverType94"; }
    // The kind gives the terminals what they read, not the drawing.
    bool DrawnKinds() const override { return false; }

    uint8_t Type94Kind = kThevenin;
    int32_t PhaseCount = 1;
    int32_t TriangleCount = 1;
    Matrix StampedG, StampedG2;
    Matrix TheveninZ, TheveninY;
    Vector TheveninV;

    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;
    void IterateNonlinear(int index, double& deriv, double x, double t, double& value, bool first) override;
    void TakeThevenin(const Matrix& z, const Vector& v, int first) override;
    void SetOutput(int, double) override {}
    bool RunStep(bool, double, double, double, double) override { return true; }

private:
    // Stamps g among terminals `base` + k, l against `stamped`, from
    // variable `from` on; the smallest factor place it touched.
    int Stamp(Matrix& stamped, int base, int32_t from, int result);
    bool Grounded(int terminal) const { return NodeIndex(terminal) < 0; }
    // The pair voltages the ITERATED model was last given.
    std::vector<double> pairVoltages_;
};

} // namespace rz::solver
