/*
 * Holds a shaft as a network component and lends its masses to the machines linked to it. The
 * constructor fills the inertia, damping and spring matrices from the drawn data, Link collects
 * the machines, and Prepare checks the data and builds the step matrices. InitFromPhasors takes
 * the machines' starting torques and angle to set the twist. After that the masses move through
 * AdvanceShaft, while RecordOutputs only reads them.
 */
#include "SolverMultiMass.h"

#include "common/ComponentName.h"
#include "solver/elements/machines/SolverUM.h"
#include "solver/ElementMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rz::solver {

TSolverMultiMass::TSolverMultiMass(TRunContext& run, const TDrawnData& comp, const TDrawnMultiMass& shaft,
                                   const TBuildOptions& options)
    : TSolverComp(run, comp, options) {
    UseArena("TSolverMultiMass");
    Dynamic = HasEvents = Recorded = true;
    if (NodeRefs.empty())
        Refuse("its shaft node has no name");
    const int n = shaft.Masses >= 1 ? shaft.Masses : 1;
    RotorMass = shaft.RotorMass;
    ExciterMass = shaft.ExciterMass;
    // Rated speed comes in rpm: 3000 · π / 30 = 314.16 rad/s.
    SyncSpeed = shaft.RatedSpeed * std::numbers::pi / 30;
    Shaft = std::make_unique<TMasses>(n, RotorMass, ExciterMass);
    // The shaft node only links machines; the torque input and the mass
    // nodes carry mechanical quantities. None of them is a network row.
    for (std::size_t r = 0; r < NodeRefs.size(); ++r)
        NodeRefs[r]->Kind = r < 2 ? 15 : 7;
    TMasses& s = *Shaft;
    const auto mass = [&](int i) {
        return U(i) < shaft.MassData.size() ? shaft.MassData[U(i)] : TDrawnMultiMass::Mass{};
    };
    const auto section = [&](int k) {
        return U(k) < shaft.SectionData.size() ? shaft.SectionData[U(k)] : TDrawnMultiMass::Section{};
    };
    for (int i = 0; i < n; ++i) {
        const TDrawnMultiMass::Mass m = mass(i);
        s.AngleOut[U(i)] = false;
        s.SpeedOut[U(i)] = m.SpeedOut;
        s.TorqueOut[U(i)] = section(i).TorqueOut;
        s.InertiaMatrix(i, i) = m.Inertia;
        s.DampingMatrix(i, i) += m.DampingAbs + m.DampingDev;
        if (i >= 1) {
            // Sections are numbered by their lower mass, so mass i = 1 is tied to mass 0 by
            // section 0.
            const TDrawnMultiMass::Section k = section(i - 1);
            s.AddSection(i, k.Damping, 1e6 * k.Spring);
        }
        // The damping matrix above also holds DampingDev, which brakes at any speed. This constant
        // torque, DampingDev times the rated speed in rad/s, cancels that part at synchronous
        // speed, so only the deviation is damped.
        s.DevDampingTorque[U(i)] = shaft.RatedSpeed * 0.104719755119659774615 * m.DampingDev;
        s.TorqueShare[U(i)] = m.Share;
    }
    // A single mass takes the whole prime-mover torque, whatever share was typed.
    if (n == 1)
        s.TorqueShare[0] = 1;
    ConstantPower = shaft.ConstantPower;
}

TSolverMultiMass::~TSolverMultiMass() = default;

void TSolverMultiMass::Refuse(const std::string& what) const {
    throw ESolverError("Multi-mass shaft " + common::IdOrNoId(Id) + ": " + what + ".");
}

void TSolverMultiMass::Link(TSolverUM* machine) {
    LinkedMachines.push_back(machine);
    NodeRefs.front()->Kind = 15;
}

// Machines must be linked before this runs: without one it returns early and no step matrices
// exist.
void TSolverMultiMass::Prepare() {
    Dynamic = HasEvents = LinkedMachines.size() > 1;
    if (LinkedMachines.empty())
        return; // at rest: nothing is integrated
    if (const std::string why = Shaft->DataProblem(); !why.empty())
        Refuse(why);
    if (!Shaft->PrepareStep(Dt()))
        Refuse("the step matrix of its shaft is singular");
}

void TSolverMultiMass::InitFromPhasors(const TCVector&, double, double dt) {
    if (LinkedMachines.empty())
        return;
    TMasses& s = *Shaft;
    s.ElecTorque = 0;
    s.ExcTorque = 0;
    // The linked machines must already hold their initial Te, Texc and ShaftAngle0, since the sums
    // and the rotor angle below are read from them.
    for (const TSolverUM* m : LinkedMachines) {
        s.ElecTorque += m->Te;
        if (s.HasExciter())
            s.ExcTorque += m->Texc;
    }
    std::fill(s.MassSpeed.begin(), s.MassSpeed.end(), SyncSpeed);
    std::fill(s.MassSpeedOld.begin(), s.MassSpeedOld.end(), SyncSpeed);
    std::fill(s.MassSpeedOlder.begin(), s.MassSpeedOlder.end(), SyncSpeed);
    // InitTwist works outward from the rotor mass, so this angle and both torques have to be set
    // before it is called.
    s.MassAngle[U(s.RotorIndex)] = LinkedMachines.front()->ShaftAngle0;
    // The prime-mover torque that holds every mass at SyncSpeed, the twist
    // of the sections and the angle histories.
    s.InitTwist(SyncSpeed, dt);
    std::fill(s.SectionTorque.begin(), s.SectionTorque.end(), 0.0);
}

bool TSolverMultiMass::FindStateChange(TVector& times, double, double, double) {
    times.SetSize(0, false);
    return false;
}

// The exciter torque comes first here but second in AdvanceStep; the call swaps the two. Without
// an exciter mass the torque is replaced by zero.
void TSolverMultiMass::AdvanceShaft(double texc, double te, double predictedSpeed, double dt) {
    Shaft->AdvanceStep(te, ExciterMass >= 1 ? texc : 0.0, predictedSpeed, dt, SyncSpeed,
                       ConstantPower ? TPrimeMover::ConstantPower : TPrimeMover::ConstantTorque);
}

void TSolverMultiMass::RecordOutputs(std::vector<std::string>* names, bool addNames, double, double, uint8_t) {
    TMasses& s = *Shaft;
    // The torque of section k is the twist of its spring and damper, with
    // the sign that makes a driven shaft's sections positive.
    s.SectionTorquesFromState();
    std::vector<float> values;
    for (int m = 0; m < s.Count; ++m) {
        const std::string n = std::to_string(m + 1);
        if (s.SpeedOut[U(m)]) {
            values.push_back(static_cast<float>(s.MassSpeed[U(m)]));
            if (addNames && names)
                names->push_back("M:vel" + n);
        }
        // The last mass has no section after it, so its torque request is ignored. Values and
        // names are pushed in the same order and must stay paired.
        if (s.TorqueOut[U(m)] && m + 1 < s.Count) {
            values.push_back(static_cast<float>(-s.SectionTorque[U(m)]));
            if (addNames && names)
                names->push_back("M:trq" + n);
        }
    }
    RecordBuffer() = std::move(values);
}

} // namespace rz::solver
