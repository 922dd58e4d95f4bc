#pragma once
// Every switching device: time- and voltage-controlled switches, diodes
// and valves, triacs, switches driven by a control signal and measuring
// switches. Each phase's current is an unknown with a row of its own;
// opening and closing rewrite three coefficients of that row, so the
// matrix keeps its structure.
#include "solver/SolverComp.h"

#include <limits>
#include <string>

namespace rz::solver {

class TSolverSwitch : public TSolverComp {
public:
    TSolverSwitch(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options);

    // Library switches in the form of the switches they are: the phase
    // selector becomes a measuring switch on its chosen phase (a phase its
    // node does not have raises ESolverError); the statistic and systematic
    // switches keep their two terminals, and their master's names stay in
    // the two nodes after them, switched off.
    static void TakeLibraryForm(TDrawnData& comp);

    const char* ClassName() const override { return "TSolverSwitch"; }
    // Closed, its resistance; open, nothing.
    TEnergyRole EnergyRole() const override { return TEnergyRole::kPassive; }

    // A statistic or systematic switch runs once, at its mean time (a
    // slave at its master's time plus its own); the run says so.
    void Prepare() override;

    bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) override;
    // A switch keeps nothing from the steady state.
    bool SteadyStateValues(std::vector<std::span<double>>&) override { return true; }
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

    // A statistic or systematic switch that follows another; the run links
    // it to the switch whose terminals carry these names (Linked).
    bool StudySwitch() const { return Kind == TCompName::cnSW_STAT || Kind == TCompName::cnSW_SYST; }
    bool IsSlave() const { return slave_; }
    const std::string& MasterFrom() const { return masterFrom_; }
    const std::string& MasterTo() const { return masterTo_; }
    double OpenTime(int k) const { return openTime_[static_cast<std::size_t>(k)]; }
    // The time of the latest closing; 0 for a phase closed from the start.
    double CloseTime(int k) const { return closeTime_[static_cast<std::size_t>(k)]; }
    double OnResistance(int k) const { return onResistance_[static_cast<std::size_t>(k)]; }

    // What the rules of phase k read of the data, by meaning; NaN where the
    // kind has no such setting.
    struct TSettings {
        double Close;      // closing time, or the earliest one of a voltage-controlled switch (s)
        double Open;       // opening time, or the delay after closing (s)
        double Margin;     // current margin (A)
        double Reclose;    // reclosing time (s)
        double SecondOpen; // second opening time (s)
        double Level;      // flashover or ignition voltage (V)
        double Hold;       // holding current (A)
        double Recovery;   // deionisation time (s)
        double GateOff;    // a valve that the gate signal alone opens: 1, else 0
    };
    TSettings Settings(int k) const;
    // The phase is closed in the steady state (or from the first step).
    bool ClosedAtStart(int k, bool steadyState) const;
    // A timed switch of this closing time closes at the first instant of the
    // first step, not before it.
    bool ClosesAtStartInstant(double closing) const;
    // A triac phase is two valves in anti-parallel: +1 the one from the
    // first terminal to the second (fired by gate 1), -1 the other (gate
    // 2), 0 while a phase closed from the start has not yet gone out.
    double Direction(int k) const { return direction_[static_cast<std::size_t>(k)]; }

private:
    int Row(int k) const { return NodeCount() - NumPhases + k; }
    // The control input of phase k at terminal position `at`.
    double Input(int at) const;
    double InputChange(int at) const;
    // The resistance a closing phase takes.
    double ClosingResistance(int k) const;
    void StampRow(TSparseMatrix& y, int k, bool closed, double r) const;
    // The instant of phase k inside the interval, or a value past its end.
    double PhaseInstant(int k, double e, double s, double dt) const;
    // The same for a triac phase, with the valve that changes.
    double TriacInstant(int k, double e, double s, double dt, double& valve) const;
    // The earliest step end at which phase k may change in a step that
    // starts at s or later: +inf when it never will in its present state,
    // -inf when every step must look (a current zero it is armed to open
    // at, a voltage, a control signal).
    double WakeAt(int k, double s, double dt) const;

    // A statistic switch that opens at its time (else it closes).
    bool StudyOpens() const;
    // How a study of this switch is made in the built-in solver, its time t.
    std::string StudyAdvice(double t) const;

    TStateValues openTime_;
    TStateValues closeTime_;
    TStateValues onResistance_;
    TStateValues closed_;
    bool slave_ = false;
    std::string masterFrom_, masterTo_;
    double studyTime_ = 0;
    // Triacs: the conducting valve, the one that went out last and the one
    // the latest search found about to change.
    TStateValues direction_;
    TStateValues lastDirection_;
    TStateValues pendingDirection_;
    // Every phase keeps its state in a step that ends before this, of the
    // step quietDt_: found at each look, forgotten at each change. Most
    // switches of a network wait for a time or never move, and cost a
    // comparison a step.
    double quietUntil_ = -std::numeric_limits<double>::infinity();
    double quietDt_ = 0;
};

} // namespace rz::solver
