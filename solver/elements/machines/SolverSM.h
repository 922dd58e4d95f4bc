#pragma once
// The three-phase synchronous machine: a d/q model with a field winding and
// a damper on the d-axis and two circuits on the q-axis, discretised with
// the trapezoidal rule. The network sees a constant conductance matrix with
// Norton currents that carry the rotor history, the rotor position and the
// saliency; the steady state sees a balanced voltage source behind three
// extra rows.
#include "solver/SolverComp.h"
#include "solver/elements/machines/MachineVariables.h"
#include "solver/elements/machines/Masses.h"
#include "solver/elements/machines/ParkTransform.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rz::solver {

class TSolverBranch;

// What the machine takes of its drawn component beyond TDrawnData.
struct TDrawnMachine {
    bool IsDelta = false;
    int MachineNo = 0;
    // The deck name of the machine's first node as drawn.
    std::string FirstNodeRawName;
    // Per mass from 1: angle, speed and torque requested.
    std::vector<std::array<bool, 3>> MassOutputs;
};

class TSolverSM : public TSolverComp, public TMachineVariables {
public:
    TSolverSM(TRunContext& run, const TDrawnData& comp, const TDrawnMachine& machine, const TBuildOptions& options);
    ~TSolverSM() override;

    const char* ClassName() const override { return "TSolverSM"; }

    void RegisterNodes(TNodeRefList& nodeList) override;
    void BindRows() override;
    void Interpolate(double fraction) override;
    void Prepare() override;
    bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) override;
    void InitFromPhasors(const TCVector& v, double omega, double dt) override;
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;
    void AddEventElements(TSolverCompList& list) override { list.Add(this); }
    bool FindStateChange(TVector& times, double stepEnd, double stepStart, double dt) override;
    int ChangeState(int, double, double) override { return kNoRowChanged; }
    void RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double dt, uint8_t mode) override;
    bool PortMismatch(const TVector& x, TPortMismatch& m) override;
    void TakePortCorrection(const double* added, std::size_t count) override;

    // The three references of kind 4 behind which the steady-state source
    // stands; a machine linked to a partner that has them takes the
    // partner's. Nothing when a load-flow bus supplies the currents.
    void AddExtraNodeRefs();
    // The power shares of parallel operation (data 26, 27).
    void UseParallelShares();
    bool ParallelOperation() const;
    bool HasExtraRows() const { return extraRefs_ > 0; }

    // The control outputs of the drawn machine's nodes 4 to 8: the node's
    // name (as the run compares names) and its kind, 1 to 17 an electrical
    // quantity from the d-axis current to the q-axis flux, 18 to 29 the
    // angle, speed and shaft torque of masses 1 to 4.
    const std::vector<std::pair<std::string, int>>& ControlOutputs() const { return controlOutputs_; }
    // By the kind of an output node.
    double ControlVariable(int code) const override;

    void ConvertMachineData();
    void ConvertTimeConstants(int axis, double x, double xt, double xst, double t1, double t2, bool openCircuit,
                              double& to1, double& to2, double& ts1, double& ts2);
    void ParkMatrix(double theta) { Park.SetAngle(theta); }
    void ComputeFluxes();

    double RotorSpeed() const { return Shaft->MassSpeed[static_cast<std::size_t>(Shaft->RotorIndex)]; }
    double RotorAngle() const { return Shaft->MassAngle[static_cast<std::size_t>(Shaft->RotorIndex)]; }
    double RotorSpeedOld() const { return Shaft->MassSpeedOld[static_cast<std::size_t>(Shaft->RotorIndex)]; }
    double RotorAngleOld() const { return Shaft->MassAngleOld[static_cast<std::size_t>(Shaft->RotorIndex)]; }
    bool HasExciter() const { return Shaft->HasExciter(); }
    bool IsDelta() const { return delta_; }

    std::unique_ptr<TMasses> Shaft;
    std::unique_ptr<TSolverBranch> NeutralBranch;
    double Lad = 0, Ll = 0, Lkf = 0, LkdLeak = 0, LfLeak = 0;
    double Laq = 0, LgLeak = 0, LkqLeak = 0, L0 = 0;
    double Ra = 0;
    double Rf = 0, Rkd = 0, Rg = 0, Rkq = 0;
    double FieldRatio = 0;
    double OmegaRated = 0;
    double PredictedSpeed = 0, PredictedAngle = 0;
    int PolePairs = 1;
    std::array<TThree, 3> PhaseConductance{};
    std::array<std::array<double, 4>, 4> RotorResistance{}, RotorInductance{};
    double RdEq = 0, RqEq = 0;
    double PShare = 1, QShare = 1;
    TThree AxisConductance{}, AxisInductance{}, AxisResistance{};
    std::array<double, 2> RotorCouplingD{}, RotorCouplingQ{};
    std::array<double, 4> StatorRotorMutual{}, StatorRotorMutualDt{};
    TParkMatrix Park;
    std::array<std::array<double, 2>, 2> RotorInvD{}, RotorInvQ{};
    TThree DqHistory{}, DqHistoryOld{}, TerminalVoltage{};
    std::array<double, 4> RotorVoltage{}, RotorVoltageOld{}, RotorHistory{};
    TThree PhaseHistory{};
    TThree StatorCurrent{}, StatorCurrentOld{}, StatorCurrentOlder{}, PhaseCurrent{};
    std::array<double, 4> RotorCurrent{}, RotorCurrentOld{}, RotorFlux{}, RotorFluxOld{};
    TThree StatorFlux{}, StatorFluxOld{}, PredictedCurrent{};
    double Rn = 0, Ln = 0;
    int MachineNo = 0;

private:
    static TDrawnData MachineCopy(const TDrawnData& comp, const TDrawnMachine& machine);
    // Stops the set-up: the machine and what is wrong with its data.
    // Warns of items typed in an order no machine has (T'' above T', a
    // negative Canay reactance), in the log and the run's notes.
    void WarnTypingSlips();
    [[noreturn]] void Refuse(const std::string& what) const;
    void ReadTerminalVoltages(const TVector& x);
    // Stator and rotor currents of the step from the solved terminal
    // voltages at the angle Park stands on.
    void CurrentsFromVoltages();
    // The stator's (d, q, 0) currents of the machine's own step at the
    // terminal voltages `u` (phases), at the angle Park stands on.
    TThree OwnStatorCurrent(const TThree& u) const;
    int NeutralTerminal() const { return 3; }
    // Row of phase i's source: the neutral (star) or the next phase (delta).
    int32_t ReturnRow(int i) const;
    // The row of extra reference i.
    int32_t ExtraRowOf(int i) const;

    // The air-gap mmf in field amperes and its angle from the d-axis.
    double Mmf() const;
    double MmfAngle() const;

    bool delta_ = false;
    // Between the step's source and its update: the source's prediction
    // may still be settled (PortMismatch).
    bool sourcePending_ = false;
    int extraRefs_ = 0;
    std::vector<std::pair<std::string, int>> controlOutputs_;
    std::string firstNodeRawName_;
};

} // namespace rz::solver
