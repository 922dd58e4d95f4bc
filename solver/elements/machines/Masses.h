#pragma once
// The shaft of a rotating machine: a chain of rigid masses coupled by
// torsional springs and mutual dampers, integrated with the trapezoidal rule
// in the network's time step. SI units throughout: kg·m², N·m·s/rad,
// N·m/rad, rad/s and mechanical radians, N·m.
#include <string>
#include <vector>

namespace rz::solver {

// A small dense square matrix, row-major.
class TShaftMatrix {
public:
    TShaftMatrix() = default;
    explicit TShaftMatrix(int n) : n_(n), a_(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0) {}
    int Size() const { return n_; }
    double& operator()(int r, int c) { return a_[static_cast<std::size_t>(r * n_ + c)]; }
    double operator()(int r, int c) const { return a_[static_cast<std::size_t>(r * n_ + c)]; }
    // y := this · x
    void Multiply(const std::vector<double>& x, std::vector<double>& y) const;
    double Trace() const;
    // Replaces the matrix by its inverse (Gauss-Jordan with row pivoting);
    // false, the matrix unchanged, when it is singular.
    bool Invert();

private:
    int n_ = 0;
    std::vector<double> a_;
};

// How the prime-mover torque of a mass follows its speed.
enum class TPrimeMover { ConstantPower, ConstantTorque };

class TMasses {
public:
    // Mass numbers from 1; a rotor mass below 1 selects mass 1, an exciter
    // mass of 0 means none. Counts below 1 are raised to 1.
    TMasses(int count, int rotorMass, int exciterMass);

    int Count = 1;
    int RotorIndex = 0;
    int ExciterIndex = -1;
    std::vector<double> MassSpeed, MassSpeedOld, MassSpeedOlder;
    std::vector<double> MassAngle, MassAngleOld, MassAngleOlder;
    std::vector<double> DevDampingTorque;
    std::vector<double> TorqueShare;
    std::vector<double> KnownTorque;
    std::vector<double> SectionTorque; // Count - 1 sections
    double ElecTorque = 0, ExcTorque = 0, MechTorque = 0;
    double ElecTorqueOld = 0, ExcTorqueOld = 0, MechTorqueOld = 0;
    std::vector<bool> AngleOut, SpeedOut, TorqueOut;
    TShaftMatrix InertiaMatrix, DampingMatrix, StiffnessMatrix;
    TShaftMatrix StepMatrixInverse, StepHistoryMatrix;

    bool HasExciter() const { return ExciterIndex >= 0; }

    // Adds one shaft section between masses k-1 and k (k from 1): the
    // mutual damping and the spring constant in their tridiagonal places.
    void AddSection(int k, double mutualDamping, double spring);

    // Why the mechanical data cannot be integrated: an inertia not above 0,
    // a section without a spring in a shaft of several masses, a rotor or
    // exciter mass beyond the shaft. Empty when sound.
    std::string DataProblem() const;

    // The electrical torques by mass: the rotor's and the exciter's, added
    // when both sit on one mass.
    std::vector<double> TorqueVector() const;

    // The step matrices for the time step; false when
    // (2/Δt)J + D + (Δt/2)K is singular.
    bool PrepareStep(double dt);
    // Steady state at synchronous mechanical speed ωs, after the owner has
    // set the torques and the rotor mass angle: the prime-mover torque, the
    // twist of every section, the speeds and the angle histories.
    void InitTwist(double omegaS, double dt);
    // Once per time step, before the first speed iteration.
    void ShiftHistory();
    // One trapezoidal step of J·dω/dt = Tp − D·ω + DevDampingTorque − K·θ −
    // Te·e_rotor − Texc·e_exciter with dθ/dt = ω; repeated with new torques
    // and predicted speed inside the owner's speed iteration.
    void AdvanceStep(double te, double texc, double predictedSpeed, double dt, double omegaS, TPrimeMover mode);
    // Blends every state with its previous-step value (f = 1 keeps it).
    void Interpolate(double fraction);
    // The section torques from the shaft state: HSP·(θk+1 − θk) +
    // DSM·(ωk+1 − ωk), with HSP and DSM the (negative) off-diagonal
    // entries of K and D.
    void SectionTorquesFromState();
    // The same for section k alone, without storing it.
    double SectionTorqueFromState(int k) const;
};

} // namespace rz::solver
