#pragma once
// A load-flow constraint at a node: specified P and Q (LF_PQ), voltage and
// P (LF_UP) or angle and Q (LF_TQ). The run corrects the bus's injection
// or its source between solutions of the steady state; afterwards the bus
// runs as a current source, a series R-L or R-C load, or a sinusoidal
// source of its corrected phasor.
#include "solver/SolverThread.h"

#include <array>

namespace rz::solver {

class TSolverLoadFlow : public TSolverLoadFlowBus {
public:
    TSolverLoadFlow(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options);

    const char* ClassName() const override { return "TSolverLoadFlow"; }

    bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) override;
    double CorrectSources(TCVector& v, TCVector& i, double freq, double relaxation, bool flag) override;
    void InitFromPhasors(const TCVector& v, double omega, double dt) override;
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;
    void StoreResults(int runNo) override;

    uint8_t BusType() const { return NonlinType; }

    TStateValues LoadFactors;
    double Omega = 0;
    TComplex ShuntImpedance;
    std::array<double, 3> Amplitude{};
    std::array<double, 3> Angle{};

private:
    // Terminal positions of phase k's node and source row in the element
    // that holds them; false without such a pair.
    bool SourcePair(int k, const TSolverComp*& holder, int& node, int& row) const;
    int32_t Node(int k) const { return NodeIndex(k); }

    // The machine values the drawing keeps after the run.
    bool writeBack_ = false;
    int writeItem_ = 0;
    double writeAmplitude_ = 0, writeAngle_ = 0;
};

} // namespace rz::solver
