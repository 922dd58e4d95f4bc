#pragma once
// The shaft of universal machines as a component of its own: a chain of
// masses and springs that the one machine linked to it drives with its
// electrical torque and whose rotor mass gives that machine its speed and
// angle.
#include "solver/SolverComp.h"
#include "solver/elements/machines/Masses.h"

#include <memory>
#include <string>
#include <vector>

namespace rz::solver {

class TSolverUM;

// What the element takes of its drawn component, in SI units.
struct TDrawnMultiMass {
    struct Mass {
        double Inertia = 0, DampingAbs = 0, DampingDev = 0, Share = 0;
        bool SpeedOut = false;
    };
    struct Section {
        double Spring = 0, Damping = 0;
        bool TorqueOut = false;
    };
    int Masses = 1;
    int RotorMass = 1;
    int ExciterMass = 0;
    double RatedSpeed = 0; // rpm
    bool ConstantPower = false;
    std::vector<Mass> MassData;       // by mass from 1
    std::vector<Section> SectionData; // section k between masses k and k+1
};

class TSolverMultiMass : public TSolverComp {
public:
    TSolverMultiMass(TRunContext& run, const TDrawnData& comp, const TDrawnMultiMass& shaft,
                     const TBuildOptions& options);
    ~TSolverMultiMass() override;

    const char* ClassName() const override { return "TSolverMultiMass"; }
    TEnergyRole EnergyRole() const override { return TEnergyRole::kActive; }

    void Prepare() override;
    void InitFromPhasors(const TCVector& v, double omega, double dt) override;
    int TimeStep(bool, int, double, double, double, bool&) override { return kNoRowChanged; }
    void AddEventElements(TSolverCompList& list) override { list.Add(this); }
    bool FindStateChange(TVector& times, double stepEnd, double stepStart, double dt) override;
    void RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double dt, uint8_t mode) override;

    // The run's linking: the machine on this shaft's node.
    void Link(TSolverUM* machine);
    // One shaft step for the single linked machine.
    void AdvanceShaft(double texc, double te, double predictedSpeed, double dt);
    // The shaft node's name, by which machines are linked.
    std::string ShaftNode() const { return NodeRefs.front()->Name; }

    std::unique_ptr<TMasses> Shaft;
    std::vector<TSolverUM*> LinkedMachines; // not owned
    int RotorMass = 1;
    int ExciterMass = 0;
    double SyncSpeed = 0;
    bool ConstantPower = false;

private:
    [[noreturn]] void Refuse(const std::string& what) const;
};

} // namespace rz::solver
