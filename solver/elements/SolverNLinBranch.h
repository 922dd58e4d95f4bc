#pragma once
// Nonlinear branches: piecewise-linear resistors (with and without a
// flashover gap) and inductors by segment switching, the exponential
// arrester, the gapped resistor, the true-nonlinear inductor and the
// control-driven resistance by compensation, and the hysteretic inductor
// whose inner loops move with its turning points.
#include "solver/SolverComp.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rz::solver {

// What the event search found for a phase of a nonlinear branch.
enum class TSwap : uint8_t {
    swStay,
    swOpen,
    swJump,
    swIncrease,
    swDecrease,
    swFluxReversalT96,
    swLoopViolationT96
};

class TSolverNLinBranch : public TSolverComp {
public:
    TSolverNLinBranch(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options);

    // The arresters of older circuits in the form of the present one: their
    // lowest current is fixed at 1 mA, and the three-phase one is the same
    // arrester in each phase of its nodes. Other components stay as they are.
    static void TakeLibraryForm(TDrawnData& comp);

    const char* ClassName() const override { return "TSolverNLinBranch"; }
    // A characteristic in the first and third quadrants takes energy; one
    // the control system drives is the control's.
    TEnergyRole EnergyRole() const override;
    double AbsorbedPower() const override;
    double HeldEnergy() const override;

    void Prepare() override;
    bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) override;
    void InitFromPhasors(const TCVector& v, double omega, double dt) override;
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;
    void AddEventElements(TSolverCompList& list) override { list.Add(this); }
    bool FindStateChange(TVector& times, double stepEnd, double stepStart, double dt) override;
    int ChangeState(int index, double dt, double t) override;
    void IterateNonlinear(int index, double& deriv, double x, double t, double& value, bool first) override;
    void RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double dt, uint8_t mode) override;
    // The arrester and the controlled resistance keep nothing but their
    // current from one iteration to the next.
    bool InjectedCurrent(int k, double& current) const override;

    // Replaces the characteristic (x current, y voltage or flux), 1-based
    // points as the drawn component holds them.
    void AssignPoints(const std::vector<double>& points) { Points() = points; }

    // The working characteristic and its segments, after Prepare.
    std::vector<double> CurveX, CurveY, SegG, SegI;
    std::vector<double> MovP, MovQ, MovV;
    TStateValues SegmentG;
    TCVector SteadyY;
    std::vector<double> SwitchTime;
    // Loop state of the hysteretic kinds, one value per phase.
    std::vector<double> PrevReversalFlux, ReversalFlux, PrevDownOffset, DownOffset, PrevUpOffset, UpOffset,
        OffsetSlope, OffsetBase;
    std::vector<char> Active, LoopReady, OnMajorLoop;
    std::vector<TSwap> PendingChange;
    std::vector<int> Segment, UpSegment;

    int SegmentCount() const { return static_cast<int>(SegG.size()); }
    void InitHysteresis(int k, double dt, double psiMax, double i0, double psi0);

    bool LeftOut() const override { return !ModelledKind(); }

private:
    bool ModelledKind() const;
    // The exponential arrester with a series gap.
    bool GappedArrester() const;
    // The resistances given over time.
    bool TimeVarying() const;
    // The resistance at time t: straight between the points, the first
    // before them and the last after them.
    double ResistanceAt(double t) const;
    void PrepareTimeVarying();
    int StepTimeVarying(bool first, double t);
    bool FindArresterGap(TVector& times, double stepEnd, double stepStart);
    // Stops the run's set-up naming the component.
    [[noreturn]] void Refuse(const std::string& why) const;
    bool SegmentKind() const;
    int Second(int k) const { return NumPhases + k; }
    double BranchVoltage(const TVector& v, int k) const { return NodeVoltageDiff(v, k, Second(k)); }
    // The 1-based number of the first segment whose upper ordinate is not below y.
    int SegmentHoldingY(double y) const;
    // The first segment whose upper abscissa is not below x (the last when none).
    int SegmentHoldingX(double x) const;
    // Flux of the ascending major branch at current x on segment s.
    double AscendingFlux(double x, int s, double dt) const;
    void PrepareSegments(bool inductor);
    void PrepareHysteresis();
    // Stops the set-up when the drawn points do not rise from point to
    // point: a falling stretch has a negative slope no segment can stand
    // on, and for an inductor a repeated current holds the current still
    // while the flux runs away. `what` names the ordinate.
    void CheckRisingPoints(const char* what, bool currentMayRepeat) const;
    // The same over the working curve, where mirrored halves meet.
    void CheckRisingCurve(const char* what, bool currentMayRepeat, double scale) const;
    void FindHysteresisChange(int k, double& time, double l, double dt);
    int ChangeHysteresis(int k, std::string& text);
    void LogChange(int k, const std::string& text, double t);
    int RowsChanged(int k) const;

    double dt_ = 0;
    bool noModelWarned_ = false;
    std::string supportName_;
};

} // namespace rz::solver
