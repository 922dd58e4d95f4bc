/*
 * Models a turbine shaft as masses joined by springs and dampers and steps their speeds and angles
 * with the trapezoidal rule. AddSection fills the matrices, DataProblem has to find them usable,
 * and PrepareStep turns them into the step matrices for one dt. InitTwist sets a steady start.
 * From then on ShiftHistory moves the present state to the old one before AdvanceStep computes the
 * new state from it, and Interpolate can move the result back within the step.
 */
#include "Masses.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace rz::solver {

// y is cleared before x is read, so the two must be different vectors.
void TShaftMatrix::Multiply(const std::vector<double>& x, std::vector<double>& y) const {
    y.assign(static_cast<std::size_t>(n_), 0.0);
    for (int r = 0; r < n_; ++r) {
        double s = 0;
        for (int c = 0; c < n_; ++c)
            s += (*this)(r, c) * x[static_cast<std::size_t>(c)];
        y[static_cast<std::size_t>(r)] = s;
    }
}

double TShaftMatrix::Trace() const {
    double s = 0;
    for (int i = 0; i < n_; ++i)
        s += (*this)(i, i);
    return s;
}

// Gauss-Jordan elimination with row pivoting on a copy: what turns a into the identity turns b
// into the inverse. On false the matrix itself is unchanged.
bool TShaftMatrix::Invert() {
    const int n = n_;
    TShaftMatrix a = *this;
    TShaftMatrix b(n);
    for (int i = 0; i < n; ++i)
        b(i, i) = 1;
    double scale = 0;
    for (double x : a_)
        scale = std::max(scale, std::fabs(x));
    if (!(scale > 0) || !std::isfinite(scale))
        return false;
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int r = col + 1; r < n; ++r)
            if (std::fabs(a(r, col)) > std::fabs(a(pivot, col)))
                pivot = r;
        // The limit is relative to the largest entry: with 1e6 a pivot of 1e-8 or less counts as
        // singular.
        if (std::fabs(a(pivot, col)) <= 1e-14 * scale)
            return false;
        if (pivot != col)
            for (int c = 0; c < n; ++c) {
                std::swap(a(pivot, c), a(col, c));
                std::swap(b(pivot, c), b(col, c));
            }
        const double d = a(col, col);
        for (int c = 0; c < n; ++c) {
            a(col, c) /= d;
            b(col, c) /= d;
        }
        // Clears the column above and below the pivot, so no back substitution is needed.
        for (int r = 0; r < n; ++r) {
            if (r == col)
                continue;
            const double f = a(r, col);
            if (f == 0)
                continue;
            for (int c = 0; c < n; ++c) {
                a(r, c) -= f * a(col, c);
                b(r, c) -= f * b(col, c);
            }
        }
    }
    *this = std::move(b);
    return true;
}

// Mass numbers count from 1 and the indices from 0; an exciter number of 0 gives -1, no exciter.
// At least one mass is kept, so n - 1 below cannot wrap. An index beyond the shaft is left for
// DataProblem to report.
TMasses::TMasses(int count, int rotorMass, int exciterMass)
    : Count(std::max(count, 1)), RotorIndex(std::max(rotorMass - 1, 0)), ExciterIndex(exciterMass - 1) {
    if (ExciterIndex < -1)
        ExciterIndex = -1;
    const auto n = static_cast<std::size_t>(Count);
    for (std::vector<double>* v : {&MassSpeed, &MassSpeedOld, &MassSpeedOlder, &MassAngle, &MassAngleOld,
                                   &MassAngleOlder, &DevDampingTorque, &TorqueShare, &KnownTorque})
        v->assign(n, 0.0);
    SectionTorque.assign(n - 1, 0.0);
    AngleOut.assign(n, false);
    SpeedOut.assign(n, false);
    TorqueOut.assign(n, false);
    for (TShaftMatrix* m : {&InertiaMatrix, &DampingMatrix, &StiffnessMatrix, &StepMatrixInverse, &StepHistoryMatrix})
        *m = TShaftMatrix(Count);
}

// Section k joins masses k and k + 1, counted from 1. The diagonals add up while the couplings are
// set, so each section is to be added once. Springs of 10 and 20 on three masses give the diagonal
// 10, 30, 20 and couplings -10 and -20.
void TMasses::AddSection(int k, double mutualDamping, double spring) {
    if (k < 1 || k >= Count)
        return;
    for (auto [m, x] : {std::pair{&DampingMatrix, mutualDamping}, std::pair{&StiffnessMatrix, spring}}) {
        (*m)(k - 1, k - 1) += x;
        (*m)(k, k) += x;
        (*m)(k, k - 1) = -x;
        (*m)(k - 1, k) = -x;
    }
}

// Returns the first problem as text, or an empty string. It has to pass before the other steps,
// which index by RotorIndex and divide by the spring constants unchecked.
std::string TMasses::DataProblem() const {
    if (RotorIndex >= Count)
        return "the rotor mass " + std::to_string(RotorIndex + 1) + " is beyond the " + std::to_string(Count) +
               " masses of the shaft";
    if (ExciterIndex >= Count)
        return "the exciter mass " + std::to_string(ExciterIndex + 1) + " is beyond the " + std::to_string(Count) +
               " masses of the shaft";
    for (int i = 0; i < Count; ++i)
        if (!(InertiaMatrix(i, i) > 0))
            return "the inertia of mass " + std::to_string(i + 1) + " is not above 0";
    for (int k = 1; k < Count; ++k)
        if (StiffnessMatrix(k - 1, k) == 0)
            return "the shaft section between masses " + std::to_string(k) + " and " + std::to_string(k + 1) +
                   " has no spring constant";
    return {};
}

std::vector<double> TMasses::TorqueVector() const {
    std::vector<double> v(static_cast<std::size_t>(Count), 0.0);
    v[static_cast<std::size_t>(RotorIndex)] = ElecTorque;
    // Added, not set, because the exciter may sit on the rotor's mass.
    if (ExciterIndex >= 0)
        v[static_cast<std::size_t>(ExciterIndex)] += ExcTorque;
    return v;
}

// Trapezoidal rule with the new angle replaced by the old one plus dt/2 times both speeds, which
// leaves only speeds unknown. Must be run again when dt or a matrix changes; false means no
// inverse exists.
bool TMasses::PrepareStep(double dt) {
    const int n = Count;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const double j = (2 / dt) * InertiaMatrix(r, c);
            const double k = (dt / 2) * StiffnessMatrix(r, c);
            StepMatrixInverse(r, c) = j + k + DampingMatrix(r, c);
            StepHistoryMatrix(r, c) = j - k - DampingMatrix(r, c);
        }
    return StepMatrixInverse.Invert();
}

void TMasses::InitTwist(double omegaS, double dt) {
    const auto at = [](int m) { return static_cast<std::size_t>(m); };
    // The damping torque each mass feels at synchronous speed: its row of D
    // (the mutual dampers cancel when all masses turn alike) less the
    // speed-deviation term that DevDampingTorque gives back.
    std::vector<double> damping(at(Count));
    double totalDamping = 0;
    for (int m = 0; m < Count; ++m) {
        double row = 0;
        for (int c = 0; c < Count; ++c)
            row += DampingMatrix(m, c);
        damping[at(m)] = row * omegaS - DevDampingTorque[at(m)];
        totalDamping += damping[at(m)];
    }
    // The prime mover has to cover damping and both electrical torques for the shaft to turn
    // steadily.
    MechTorque = totalDamping + ElecTorque + ExcTorque;
    if (Count > 1) {
        const std::vector<double> c = TorqueVector();
        const auto own = [&](int m) { return TorqueShare[at(m)] * MechTorque - c[at(m)] - damping[at(m)]; };
        // Masses beyond the rotor: each section carries what the masses
        // behind it take of the prime mover's torque.
        double b = 0;
        for (int m = RotorIndex + 1; m < Count; ++m)
            b += own(m);
        // The matrix holds the spring constant negated, so minus b over it turns the mass forward:
        // 1000 N·m on a spring of 1e6 gives 0.001 rad. Taking own(m) off b leaves the load of the
        // next section.
        for (int m = RotorIndex + 1; m < Count; ++m) {
            MassAngle[at(m)] = MassAngle[at(m - 1)] - b / StiffnessMatrix(m - 1, m);
            b -= own(m);
        }
        b = 0;
        for (int m = 0; m < RotorIndex; ++m)
            b += own(m);
        for (int m = RotorIndex - 1; m >= 0; --m) {
            MassAngle[at(m)] = MassAngle[at(m + 1)] - b / StiffnessMatrix(m, m + 1);
            b -= own(m);
        }
    }
    // Past angles are laid back at constant speed, as if the shaft had been turning steadily
    // before.
    for (int m = 0; m < Count; ++m) {
        const auto i = static_cast<std::size_t>(m);
        MassAngleOld[i] = MassAngle[i] - dt * MassSpeed[i];
        MassAngleOlder[i] = MassAngleOld[i] - dt * MassSpeed[i];
    }
    MechTorqueOld = MechTorque;
    ElecTorqueOld = ElecTorque;
    ExcTorqueOld = ExcTorque;
}

// The older values must be taken before the old ones are overwritten.
void TMasses::ShiftHistory() {
    MassSpeedOlder = MassSpeedOld;
    MassSpeedOld = MassSpeed;
    MassAngleOlder = MassAngleOld;
    MassAngleOld = MassAngle;
    MechTorqueOld = MechTorque;
    ElecTorqueOld = ElecTorque;
    ExcTorqueOld = ExcTorque;
}

void TMasses::AdvanceStep(double te, double texc, double predictedSpeed, double dt, double omegaS,
                          TPrimeMover mode) {
    const int n = Count;
    ElecTorque = te;
    ExcTorque = texc;
    std::vector<double> known;
    StepHistoryMatrix.Multiply(MassSpeedOld, known);
    std::vector<double> twist;
    StiffnessMatrix.Multiply(MassAngleOld, twist);
    const bool power = mode == TPrimeMover::ConstantPower;
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // At constant power the torque falls as speed rises: 1 % above omegaS gives 1/1.01 of it.
        // The new speed is not known yet, so the new torque below uses the predicted one.
        const double tpOld = power ? TorqueShare[k] * MechTorqueOld * omegaS / MassSpeedOld[k]
                                   : TorqueShare[k] * MechTorqueOld;
        // The rule adds the torques at both ends of the step, so DevDampingTorque enters here and
        // again in rhs, and the old twist counts twice.
        known[k] += tpOld + DevDampingTorque[k] - 2 * twist[k];
    }
    known[static_cast<std::size_t>(RotorIndex)] -= ElecTorqueOld + ElecTorque;
    if (ExciterIndex >= 0)
        known[static_cast<std::size_t>(ExciterIndex)] -= ExcTorqueOld + ExcTorque;
    // Holds the part that does not depend on the new prime mover torque.
    KnownTorque = known;
    std::vector<double> rhs(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const double tpNew = power ? TorqueShare[k] * MechTorque * omegaS / predictedSpeed : TorqueShare[k] * MechTorque;
        rhs[k] = tpNew + DevDampingTorque[k] + KnownTorque[k];
    }
    StepMatrixInverse.Multiply(rhs, MassSpeed);
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        MassAngle[k] = MassAngleOld[k] + dt * (MassSpeed[k] + MassSpeedOld[k]) / 2;
    }
}

// The present values are mixed before the old ones move, since they need the old ones unmoved. A
// fraction of 1 changes nothing.
void TMasses::Interpolate(double fraction) {
    const double f = fraction;
    const double g = 1 - f;
    for (int i = 0; i < Count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        MassSpeed[k] = f * MassSpeed[k] + g * MassSpeedOld[k];
        MassSpeedOld[k] = f * MassSpeedOld[k] + g * MassSpeedOlder[k];
        MassAngle[k] = f * MassAngle[k] + g * MassAngleOld[k];
        MassAngleOld[k] = f * MassAngleOld[k] + g * MassAngleOlder[k];
    }
    MechTorque = f * MechTorque + g * MechTorqueOld;
    ElecTorque = f * ElecTorque + g * ElecTorqueOld;
    ExcTorque = f * ExcTorque + g * ExcTorqueOld;
}

void TMasses::SectionTorquesFromState() {
    for (int k = 0; k + 1 < Count; ++k)
        SectionTorque[static_cast<std::size_t>(k)] = SectionTorqueFromState(k);
}

// The couplings are stored negated, hence the signs. The torque is positive when mass k + 1,
// counting from 0, is ahead; k must be below Count - 1.
double TMasses::SectionTorqueFromState(int k) const {
    const double hsp = -StiffnessMatrix(k, k + 1);
    const double dsm = -DampingMatrix(k, k + 1);
    const auto a = static_cast<std::size_t>(k);
    return hsp * (MassAngle[a + 1] - MassAngle[a]) + dsm * (MassSpeed[a + 1] - MassSpeed[a]);
}

} // namespace rz::solver
