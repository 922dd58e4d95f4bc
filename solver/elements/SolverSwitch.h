#pragma once
// Every switching device: time- and voltage-controlled switches, diodes
// and valves, triacs, switches driven by a control signal and measuring
// switches. Each phase's current is an unknown with a row of its own;
// opening and closing rewrite three coefficients of that row, so the
// matrix keeps its structure.
#include "solver/SolverComp.h"

namespace rz::solver {

class TSolverSwitch : public TSolverComp {
public:
    TSolverSwitch(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options);

    const char* ClassName() const override { return "TSolverSwitch"; }

    bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) override;
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;
    void AddEventElements(TSolverCompList& list) override { list.Add(this); }
    bool FindStateChange(TVector& times, double stepEnd, double stepStart, double dt) override;
    int ChangeState(int index, double dt, double t) override;
    void RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double dt, uint8_t mode) override;

    // The current of phase k: the value of its row; 0 without a row.
    double SwitchCurrent(const TVector& v, int k) const;
    TComplex PhasorSwitchCurrent(const TCVector& v, int k) const;
    // StepStart < x <= StepEnd, x in steps; a NaN is inside a non-empty window.
    static bool InWindow(double x, double stepStart, double stepEnd);

    bool Closed(int k) const { return closed_[static_cast<std::size_t>(k)] != 0; }
    double OpenTime(int k) const { return openTime_[static_cast<std::size_t>(k)]; }
    double OnResistance(int k) const { return onResistance_[static_cast<std::size_t>(k)]; }

private:
    int Row(int k) const { return NodeCount() - NumPhases + k; }
    bool ClosedAtStart(int k, bool steadyState) const;
    // The control input of phase k at terminal position `at`.
    double Input(int at) const;
    double InputChange(int at) const;
    // The resistance a closing phase takes.
    double ClosingResistance(int k) const;
    void StampRow(TSparseMatrix& y, int k, bool closed, double r) const;
    // The instant of phase k inside the interval, or a value past its end.
    double PhaseInstant(int k, double e, double s, double dt) const;

    TStateValues openTime_;
    TStateValues onResistance_;
    TStateValues closed_;
};

} // namespace rz::solver
