#pragma once
// A load-flow constraint at a node: specified P and Q (LF_PQ), voltage and
// P (LF_UP) or angle and Q (LF_TQ). The run corrects the bus's injection
// or its source between solutions of the steady state; afterwards the bus
// runs as a current source, a series R-L or R-C load, or a sinusoidal
// source of its corrected phasor.
#include "solver/LoadFlow.h"

#include <array>
#include <cstdint>
#include <vector>

namespace rz::solver {

class TSolverLoadFlow : public TSolverLoadFlowBus {
public:
    TSolverLoadFlow(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options);

    const char* ClassName() const override { return "TSolverLoadFlow"; }

    bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) override;
    // Per phase: a load bus the current it injects (two unknowns), a
    // voltage bus its source's angle, an angle bus its source's magnitude.
    int FlowUnknowns() const override;
    void FlowStart(const TCVector& v, const TCVector& i, double* x) const override;
    void FlowSteps(const double* x, double* h) const override;
    void FlowApply(const double* x, TCVector& i) const override;
    void FlowMismatch(const TCVector& v, const TCVector& i, double* r) const override;
    double FlowPower() const override;
    std::string FlowReport(const double* r) const override;
    void FlowFinish(const TCVector& v, const TCVector& i) override;
    std::vector<int32_t> FlowVoltageRows() const override;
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
    // The phases the load flow drives: a load bus's on a node, a source
    // bus's up to the first without a source pair.
    int FlowPhases() const;
    // The row a source bus's phase k drives, and its node.
    int32_t FlowRow(int k) const;
    int32_t FlowNode(int k) const;
    // The specified P (load bus, voltage bus) and Q (load bus, angle bus)
    // of one phase, W and var.
    double PhasePower() const;
    double PhaseReactive() const;

    // The machine values the drawing keeps after the run.
    bool writeBack_ = false;
    int writeItem_ = 0;
    double writeAmplitude_ = 0, writeAngle_ = 0;
};

} // namespace rz::solver
