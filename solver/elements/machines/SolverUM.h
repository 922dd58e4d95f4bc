#pragma once
// The universal machine: a three-phase stator in d/q/0 axes with up to five
// rotor coils on the d- and q-axis, coupled in star, in delta or to a second
// set of terminals. The network sees a constant conductance matrix with
// Norton currents from the rotor history and the predicted current and
// angle; the shaft is the multi-mass element the machine is linked to.
#include "solver/SolverComp.h"
#include "solver/elements/machines/MachineVariables.h"
#include "solver/elements/machines/ParkTransform.h"

#include <array>
#include <string>

namespace rz::solver {

class TSolverMultiMass;

// What the machine takes of its drawn component beyond TDrawnData.
struct TDrawnUM {
    int MachineNo = 0;
};

class TSolverUM : public TSolverComp, public TMachineVariables {
public:
    static constexpr int kMaxCoils = 5;
    using TCoils = std::array<double, kMaxCoils>;
    enum TCoupling { Y = 0, DLead = 1, DLag = 2, External = 3 };

    TSolverUM(TRunContext& run, const TDrawnData& comp, const TDrawnUM& machine, const TBuildOptions& options);

    const char* ClassName() const override { return "TSolverUM"; }
    // A machine and its shaft have energy of their own.
    TEnergyRole EnergyRole() const override { return TEnergyRole::kActive; }

    void Interpolate(double fraction) override;
    void Prepare() override;
    bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) override;
    void InitFromPhasors(const TCVector& v, double omega, double dt) override;
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;
    void AddEventElements(TSolverCompList& list) override { list.Add(this); }
    bool FindStateChange(TVector& times, double stepEnd, double stepStart, double dt) override;
    int ChangeState(int, double, double) override { return kNoRowChanged; }
    void RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double dt, uint8_t mode) override;

    // The internal variables a control block can read, by their number:
    // "OMEGM", "TQGEN", "IPA", "IPB", "IPC", "IE1", "IE2", "IMD", "IMQ",
    // "FLUXMD", "FLUXMQ", "THETAM", "IE3", "IE4".
    static constexpr int kVariableCount = 14;
    static const char* VariableName(int code);
    double ControlVariable(int code) const override;

    // Type 1 outside a load-flow bus: three rows for its steady-state source.
    void AddExtraNodeRefs();
    void ParkMatrix(double theta) { Park.SetAngle(theta); }
    void CurrentsFromVoltages();
    void ComputeFluxes();

    // The machine's shaft node, by which it is linked to its multi-mass
    // element.
    std::string ShaftNode() const { return NodeRefs[3]->Name; }
    // Whether the steady state knows this machine's frequency.
    bool HasSteadyState() const { return MachineType == 1 || MachineType == 3 || MachineType == 4; }

    double RotorSpeed() const;
    double RotorAngle() const;
    double RotorSpeedOld() const;
    double RotorAngleOld() const;
    int CoilCount() const { return DCoils + QCoils; }

    int Coupling = Y;
    int PolePairs = 1;
    int DCoils = 0, QCoils = 0;
    double LMUD = 0, LMUQ = 0;
    double FreqRounded = 0;
    TThree StatorR{}, StatorL{};
    TCoils CoilR{}, CoilL{};
    TComplex SteadyImpedance, MagnetisingRatio;
    double PredictedSpeed = 0, PredictedAngle = 0;
    double Te = 0, Texc = 0;
    double ShaftAngle0 = 0;
    double Slip = 0;
    int ExtraCount = 0;
    std::array<TThree, 3> PhaseConductance{};
    std::array<std::array<TComplex, 3>, 3> SteadyAdmittance{};
    std::array<TCoils, kMaxCoils> RotorInductance{};
    double RdEq = 0, RqEq = 0;
    TThree AxisConductance{}, AxisInductance{}, AxisResistance{};
    TCoils StatorRotorMutual{}, StatorRotorMutualDt{};
    TParkMatrix Park;
    std::array<TCoils, kMaxCoils> RotorInv{};
    TCoils RotorCoupling{};
    TThree DqHistory{}, DqHistoryOld{}, TerminalVoltage{}, PhaseHistory{};
    TThree StatorCurrent{}, StatorCurrentOld{}, StatorCurrentOlder{}, PhaseCurrent{};
    TThree StatorFlux{}, StatorFluxOld{}, PredictedCurrent{};
    TCoils RotorVoltage{}, RotorVoltageOld{}, RotorHistory{}, RotorCurrent{}, RotorCurrentOld{};
    TCoils RotorFlux{}, RotorFluxOld{};
    int MachineType = 1;
    int MachineNo = 0;
    TSolverMultiMass* MultiMass = nullptr; // set by the run; not owned

    // Whether the shaft moves with this machine: it is the one machine on
    // its multi-mass element.
    bool DrivesShaft() const;

private:
    static TDrawnData MachineCopy(const TDrawnData& comp);
    [[noreturn]] void Refuse(const std::string& what) const;
    // Refuses coils that would make energy; `coilData` is the offset of the
    // items of coils 4 and 5.
    void CheckEnergy(int coilData) const;
    void ReadTerminalVoltages(const TVector& x);
    // Row of the other end of phase i's stator coil.
    int32_t ReturnRow(int i) const;
    int32_t ExtraRowOf(int i) const;
    // Whether coil k lies on the d-axis.
    bool IsDCoil(int k) const { return k < DCoils; }
    double AxisCurrent(int k) const { return IsDCoil(k) ? StatorCurrent[0] : StatorCurrent[1]; }

    int outer_ = 3; // first reference of the neutral or the external terminals
};

} // namespace rz::solver
