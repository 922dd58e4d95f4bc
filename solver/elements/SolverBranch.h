#pragma once
// Linear R, L, C branches, series RLC and PQ loads, one- and three-phase:
// each phase a trapezoidal companion conductance with its history current.
#include "solver/SolverComp.h"

#include <cstddef>
#include <cstdint>

namespace rz::solver {

class TSolverBranch : public TSolverComp {
public:
    TSolverBranch(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options);
    // An inner branch of another element: data in solver units.
    TSolverBranch(TRunContext& run, TCompName kind, int phases, std::vector<double> data, uint8_t output = 0);

    const char* ClassName() const override { return "TSolverBranch"; }

    // The older card forms in the layout of the element they are: RLC_D3's
    // one R, L and C become the three equal legs of a delta.
    static void TakeLibraryForm(TDrawnData& comp);

    void Prepare() override;
    bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) override;
    void InitFromPhasors(const TCVector& v, double omega, double dt) override;
    // Its history alone; a branch started from a typed current or voltage
    // is no sum of starts.
    bool SteadyStateValues(std::vector<std::span<double>>& values) override;
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;
    void RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double dt, uint8_t mode) override;
    void ReportPhasors(const TCVector& v, double freq) override;
    bool LeftOut() const override;
    // Watched when a resistance of it is below zero (its own, or a damping
    // one): a negative inductance or capacitance alone may be the branch of
    // an equivalent circuit (a star equivalent's), passive with the others.
    TEnergyRole EnergyRole() const override;
    double AbsorbedPower() const override;
    double HeldEnergy() const override;

    int RestartSlots(bool start) const override;
    void RestartBegin(const TVector& x, double* slots, bool start) override;
    double RestartCorrect(const TVector& x, double* slots, TVector& d) override;
    void RestartAccept(double* slots) override;
    void RestartRevert(double* slots) override;
    void RestartEnd(const TVector& x, double* slots, TVector& b, bool formed) override;

    // What phase k is for direct current: a conductance (g), a short (a row
    // of its own for its current) or open.
    enum class TDcForm : uint8_t { kOpen, kConductance, kShort };
    TDcForm DcForm(int k, double& g) const;
    // Its current in the direct-current solution v.
    double DcCurrent(const TCVector& v, int k) const;

    // Terminal position of the far end of phase k.
    int SecondTerminal(int k) const;
    // The phase's companion conductance.
    double Conductance(int k) const;
    // Branch current i = G·v + h from the latest solution.
    double PhaseCurrent(int k) const;

    // The block a time step of this branch reads and writes, for
    // StepBlocks; it stays where it is once the branch is prepared.
    TStepRecord* StepBlock() const { return stepRecord_; }
    // What TimeStep does at pass 0 for each branch of `blocks` (StepBlock of
    // each), in that order: the time loop steps long runs of branches this
    // way, without a call through each element.
    static void StepBlocks(TStepRecord* const* blocks, std::size_t n, bool first);

    // In the branch arena beside the state values, sized when the branch
    // is made.
    TStateValues Conductances;
    // Per phase, in the run's list arena.
    TArenaList<TComplex> Admittances;

private:
    // What a time step reads, in one block of the branch arena: this head,
    // the rows of each phase's two ends (two per phase), then the values
    // of State, OldState, Conductances and stepData_, which look into the
    // block. The branches of a run step through their blocks one after the
    // other.
    struct TStep : TStepRecord {
        TWorkSpace* WorkSpace = nullptr;
        TCompName Kind = TCompName::cnUnknown;
        bool ThreeValues = false;
        int32_t Phases = 0;
        int32_t StateCount = 0;
        int32_t ConductanceRoom = 0;
        int32_t* Rows() { return reinterpret_cast<int32_t*>(this + 1); }
        double* State() { return reinterpret_cast<double*>(this + 1) + Phases; }
        double* OldState() { return State() + StateCount; }
        double* Conductances() { return OldState() + StateCount; }
        double* Data() { return Conductances() + ConductanceRoom; }
    };

    static void StepOne(TStep& s, bool first);
    void Setup();
    // Makes the step block and moves the values into it.
    void LayOutStep();
    // How many values Prepare leaves in Conductances and in stepData_.
    std::size_t ConductanceCount() const;
    std::size_t StepDataCount() const;
    TStep& Step() const { return *static_cast<TStep*>(stepRecord_); }
    bool ThreeValueState() const;
    // RLC_PHASOR and PQU_PHASOR: in the steady state only.
    bool PhasorOnly() const;
    bool ThreePhaseKind() const;
    // The (R, L, C) triple of an RLC-type phase.
    void PrepareRlc(int k, double r, double l, double c);
    TComplex Inverse(TComplex z) const;
    double Omega(int k) const;
    // What phase k keeps across a change of the network: 1 its inductor's
    // current, 2 its capacitor's voltage, 0 nothing (no L or C).
    int RestartKind(int k) const;
    // The phase's history value, its companion conductance and that of its
    // inductor alone, and the series resistance in front of its capacitor.
    double& History(int k);
    double InductorConductance(int k) const;
    double CapacitorSeriesR(int k) const;

    // A series R-L-C branch whose R, L and C change in a frequency scan
    // from this frequency on (data 5 to 7); 0 for every other branch.
    double nextFrequency_ = 0;
    // PQ load values found by Prepare.
    double pqK_ = 0;
    bool pqEmpty_ = true;
    bool noModelWarned_ = false;
    // What a step reads of the data, copied by Prepare beside the state:
    // the damping factor of a capacitor, or per phase of an RLC-type
    // branch 1 when it has no capacitance.
    TStateValues stepData_;
};

} // namespace rz::solver
