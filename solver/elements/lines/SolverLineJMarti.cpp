/*
 * Runs a frequency-dependent line as independent modes, each with a delay, a set of propagation
 * poles and a set of characteristic-impedance poles. The model text is parsed at construction;
 * Prepare then turns the poles into recursion coefficients for the step, StampPhasor solves the
 * modes at one frequency, and InitFromPhasors uses both results to start the histories. From there
 * TimeStep takes the last solution into modal quantities, launches waves, advances the pole states
 * and injects the resulting history currents. TiMatrix links the two sides: its transpose takes
 * phase voltages to modes, and the matrix itself takes modal currents back to phases.
 */
#include "SolverLineJMarti.h"

#include "linecable/fitting/ModalDecomposition.h"
#include "solver/Stamps.h"
#include "solver/elements/lines/LineCableComp.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace rz::solver {

// Finds a transformation without line data by decomposing a test matrix with the symmetry of a
// transposed line. For three phases the rows are 7, 2, 2 in cyclic positions, whose eigenvalues
// are 11, 5 and 5. The result is row by row, phase i and mode j at i * n + j.
std::vector<double> FixedTransformation(int phases, uint8_t mode) {
    const int n = phases;
    // First rows of Z and Y that keep the modal values of different modes
    // apart; equal ones come only from the structure of the matrix.
    TMatrix z(n, true), y(n, true), t(n, true);
    for (TMatrix* m : {&z, &y})
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                m->SetComplex(i, j, TComplex{i == j ? 7.0 : (j == 4 ? 1.0 : 2.0)});
    TVector lambda(n, true);
    CalcTransformationMatrix(z, y, t, mode, lambda);
    std::vector<std::vector<double>> cols(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n)));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            cols[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = t.GetValue(i, j);
    const auto dot = [n](const std::vector<double>& a, const std::vector<double>& b) {
        double s = 0;
        for (int i = 0; i < n; ++i)
            s += a[static_cast<std::size_t>(i)] * b[static_cast<std::size_t>(i)];
        return s;
    };
    // Modes with equal modal values may come out as any independent set of columns, so each is
    // made orthogonal to the earlier ones of its value. Those have unit length by then, which is
    // why d needs no division.
    for (int j = 0; j < n; ++j) {
        auto& c = cols[static_cast<std::size_t>(j)];
        for (int k = 0; k < j; ++k) {
            if (lambda.GetComplex(k) != lambda.GetComplex(j))
                continue;
            const auto& o = cols[static_cast<std::size_t>(k)];
            const double d = dot(c, o);
            for (int i = 0; i < n; ++i)
                c[static_cast<std::size_t>(i)] -= d * o[static_cast<std::size_t>(i)];
        }
        // Column length matters because the phase admittance uses the matrix on the left and its
        // transpose on the right: a column of length 2 would count its mode's admittance four
        // times.
        const double len = std::sqrt(dot(c, c));
        for (double& x : c)
            x /= len;
    }
    std::vector<double> ti(static_cast<std::size_t>(n * n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            ti[static_cast<std::size_t>(i * n + j)] = cols[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
    return ti;
}

TSolverLineJMarti::TSolverLineJMarti(TRunContext& run, TCompName kind, const TLineCableComp& lcc)
    : TSolverLineFitted(run, kind, lcc.Phases(), "TSolverLineJMarti") {
    Id = lcc.Name();
    ParseModel(lcc.ModelText(), lcc.GetLCCData().Transposed);
}

// Fills the model, the real transformation matrix and the pole offsets, then sizes every state
// array from them. Prepare and the later calls index these arrays without checking, so any change
// of the model has to pass through here.
void TSolverLineJMarti::ParseModel(const std::string& text, uint8_t transposed) {
    const int n = NumPhases;
    const auto nn = static_cast<std::size_t>(n);
    try {
        Model = ParseJMartiModel(text, n);
    } catch (const std::runtime_error& e) {
        // A parser error is turned into the element's own failure, so that it is reported like the
        // other set-up errors.
        Fail(std::string("The JMarti model text cannot be read: ") + e.what());
    }
    TiMatrix.Resize(n);
    if (Model.TiRe.empty()) {
        LogLine("Analytical transformation matrix used in transposed case.");
        const std::vector<double> ti = FixedTransformation(n, transposed);
        std::copy(ti.begin(), ti.end(), TiMatrix.V.begin());
    } else {
        // The time-domain recursion works with real modal quantities, so a complex matrix from the
        // text has its columns made real before it is stored.
        TMatrix user(n, true);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const auto at = static_cast<std::size_t>(i * n + j);
                user.SetComplex(i, j, TComplex{Model.TiRe[at], Model.TiIm[at]});
            }
        user.RealizeColumns(true);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                TiMatrix(i, j) = user.GetValue(i, j);
                if (!std::isfinite(TiMatrix(i, j)))
                    Fail("Invalid transformation matrix");
            }
    }
    // The poles of all modes lie one after another in flat arrays, and these offsets tell where
    // each mode starts. Modes with 3, 2 and 4 poles give 0, 3, 5 and, as the closing entry, the
    // total 9.
    zcFirst_.clear();
    aFirst_.clear();
    int zc = 0, a = 0;
    for (const TJMartiMode& m : Model.Modes) {
        zcFirst_.push_back(zc);
        aFirst_.push_back(a);
        zc += static_cast<int>(m.ZcPoles.size());
        a += static_cast<int>(m.APoles.size());
    }
    zcFirst_.push_back(zc);
    aFirst_.push_back(a);
    const auto zcs = static_cast<std::size_t>(zc);
    const auto as = static_cast<std::size_t>(a);
    for (auto* v : {&ModalInjSend, &ModalInjRecv, &OldModalInjSend, &OldModalInjRecv, &VSend, &VRecv, &ModalCurSend,
                    &ModalCurRecv, &ModeG, &ModeTau})
        v->assign(nn, 0.0);
    for (auto* v : {&ZcStateSend, &ZcStateRecv, &OldZcStateSend, &OldZcStateRecv, &ZcAlpha, &ZcBeta})
        v->assign(zcs, 0.0);
    for (auto* v : {&AStateSend, &AStateRecv, &OldAStateSend, &OldAStateRecv, &AAlpha, &ABeta})
        v->assign(as, 0.0);
    GMatrix.assign(nn * nn, 0.0);
    ModeZc.assign(nn, TCplx{});
    ModeH.assign(nn, TCplx{});
    for (std::size_t m = 0; m < nn; ++m)
        ModeTau[m] = Model.Modes[m].Tau;
}

// Everything computed here depends on the step, so a new dt needs a new call. It must precede
// InitFromPhasors and TimeStep, which use the coefficients, the modal conductances and the
// buffers.
void TSolverLineJMarti::Prepare() {
    const double dt = Dt();
    if (!(dt > 0))
        Fail("No time step");
    const int n = NumPhases;
    // All modes get buffers long enough for the slowest one.
    const double maxTau = *std::max_element(ModeTau.begin(), ModeTau.end());
    for (int m = 0; m < n; ++m)
        RefuseTravelBelowStep(ModeTau[static_cast<std::size_t>(m)], m + 1, n, dt);
    MakeBuffers(n, maxTau, dt);
    for (int m = 0; m < n; ++m) {
        const TJMartiMode& mode = Model.Modes[static_cast<std::size_t>(m)];
        // req is the resistance a mode shows within one step: the constant term plus the share of
        // each pole that responds to the present current. With K0 = 300, a residue of 1e6, p =
        // -1e4 and dt = 1e-6 the pole adds 1 / 2.01, about 0.4975.
        double req = mode.K0;
        for (std::size_t j = 0; j < mode.ZcPoles.size(); ++j) {
            const double p = mode.ZcPoles[j];
            req += mode.ZcResidues[j] * dt / (2 - p * dt);
            const auto at = static_cast<std::size_t>(zcFirst_[static_cast<std::size_t>(m)]) + j;
            ZcAlpha[at] = (2 + p * dt) / (2 - p * dt);
            // This state takes the current of the previous step only, since the present current's
            // part is already in req. The propagation states below take a sum of two delayed waves
            // instead and so need the plain factor.
            ZcBeta[at] = 4 * dt / ((2 - p * dt) * (2 - p * dt));
        }
        for (std::size_t j = 0; j < mode.APoles.size(); ++j) {
            const double p = mode.APoles[j];
            const auto at = static_cast<std::size_t>(aFirst_[static_cast<std::size_t>(m)]) + j;
            AAlpha[at] = (2 + p * dt) / (2 - p * dt);
            ABeta[at] = dt / (2 - p * dt);
        }
        // The negated test also refuses a NaN, which would otherwise spread through the
        // conductance matrix.
        if (!(std::fabs(req) > 1e-300) || !std::isfinite(1 / req))
            Fail("Mode " + std::to_string(m + 1) + " has no characteristic impedance at this time step");
        ModeG[static_cast<std::size_t>(m)] = 1 / req;
    }
    // States from an earlier set-up would belong to other coefficients.
    std::fill(ZcStateSend.begin(), ZcStateSend.end(), 0.0);
    std::fill(ZcStateRecv.begin(), ZcStateRecv.end(), 0.0);
    std::fill(AStateSend.begin(), AStateSend.end(), 0.0);
    std::fill(AStateRecv.begin(), AStateRecv.end(), 0.0);
    // G = Ti diag(ModeG) Ti^T, the constant conductance each end shows to the network.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double g = 0;
            for (int m = 0; m < n; ++m)
                g += TiMatrix(i, m) * ModeG[static_cast<std::size_t>(m)] * TiMatrix(j, m);
            GMatrix[static_cast<std::size_t>(i * n + j)] = g;
        }
}

// Evaluates the fitted functions at jw and leaves ModeH and ModeZc behind for InitFromPhasors,
// which must therefore follow a call at the same frequency.
bool TSolverLineJMarti::StampPhasor(TCSparseMatrix& y, TCVector&, double freq, bool) {
    const int n = NumPhases;
    const double w = 2 * std::numbers::pi * freq;
    const TCplx jw{0.0, w};
    for (int m = 0; m < n; ++m) {
        const TJMartiMode& mode = Model.Modes[static_cast<std::size_t>(m)];
        TCplx h, zc{mode.K0};
        for (std::size_t j = 0; j < mode.APoles.size(); ++j)
            h += GuardedQuotient(mode.AResidues[j], jw - mode.APoles[j]);
        for (std::size_t j = 0; j < mode.ZcPoles.size(); ++j)
            zc += GuardedQuotient(mode.ZcResidues[j], jw - mode.ZcPoles[j]);
        // The poles describe the propagation without its travel time, so the delay is multiplied
        // in as a pure phase shift.
        ModeH[static_cast<std::size_t>(m)] = std::exp(TCplx{0.0, -w * mode.Tau}) * h;
        ModeZc[static_cast<std::size_t>(m)] = zc;
    }
    TLineCMatrix ti(n), tiInv(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            ti(i, j) = TComplex{TiMatrix(i, j)};
    tiInv = ti;
    if (!InvertMatrix(tiInv))
        Fail("The transformation matrix is singular");
    TLineCMatrix h(n), yc(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            TCplx sh, sy;
            for (int m = 0; m < n; ++m) {
                const auto mm = static_cast<std::size_t>(m);
                // Propagation maps currents to currents and takes the inverse on the right, while
                // the admittance maps voltages to currents and takes the transpose. The two agree
                // only when the columns are orthonormal.
                sh += TiMatrix(i, m) * ModeH[mm] * C(tiInv(m, j));
                sy += TiMatrix(i, m) * GuardedQuotient(1.0, ModeZc[mm]) * TiMatrix(j, m);
            }
            h(i, j) = T(sh);
            yc(i, j) = T(sy);
        }
    SteadyFromHYc(h, yc);
    StampSelfMutual(y);
    return false;
}

// Sets waves and pole states to the values they would have at time zero after running in the
// steady state for ever, so that the first step continues it without a jump.
void TSolverLineJMarti::InitFromPhasors(const TCVector& v, double omega, double dt) {
    const int n = NumPhases;
    // Multiplying a phasor by z moves it one step back in time.
    const TCplx z = std::exp(TCplx{0.0, -omega * dt});
    for (int m = 0; m < n; ++m) {
        const auto mm = static_cast<std::size_t>(m);
        TCplx vs, vr;
        for (int j = 0; j < n; ++j) {
            vs += TiMatrix(j, m) * C(NodeComplex(v, j));
            vr += TiMatrix(j, m) * C(NodeComplex(v, j + n));
        }
        const TCplx hm = ModeH[mm];
        const TCplx zc = ModeZc[mm];
        const TCplx d = 1.0 - hm * hm;
        // A launched wave is v + Zc i, and the wave arriving from the far end is v - Zc i, so vs =
        // (f1 + h f2) / 2 and vr = (f2 + h f1) / 2. Solved for f1 and f2 with h = 0.5, vs = 1 and
        // vr = 0.5, this gives f1 = 2 and f2 = 0, which return both voltages.
        const TCplx f1 = GuardedQuotient(2.0 * (vs - hm * vr), d);
        const TCplx f2 = GuardedQuotient(2.0 * (vr - hm * vs), d);
        const TCplx i1 = GuardedQuotient(vs - hm * f2, zc);
        const TCplx i2 = GuardedQuotient(vr - hm * f1, zc);
        FillSteadyWave(*WavesFromSend.Items(m), f1, omega, dt);
        FillSteadyWave(*WavesFromRecv.Items(m), f2, omega, dt);
        const TJMartiMode& mode = Model.Modes[mm];
        for (std::size_t j = 0; j < mode.ZcPoles.size(); ++j) {
            const auto at = static_cast<std::size_t>(zcFirst_[mm]) + j;
            // The recursion s = alpha z s + beta z i is solved for s; the input carries z because
            // it is one step old. The real part is the value at time zero.
            const TCplx den = 1.0 - ZcAlpha[at] * z;
            ZcStateSend[at] = GuardedQuotient(ZcBeta[at] * z * i1, den).real();
            ZcStateRecv[at] = GuardedQuotient(ZcBeta[at] * z * i2, den).real();
        }
        // The factor 1 + z stands for the two waves, one step apart, that DelayedPair adds up in
        // each time step.
        const TCplx delay = std::exp(TCplx{0.0, -omega * mode.Tau}) * (1.0 + z);
        for (std::size_t j = 0; j < mode.APoles.size(); ++j) {
            const auto at = static_cast<std::size_t>(aFirst_[mm]) + j;
            const TCplx den = 1.0 - AAlpha[at] * z;
            AStateSend[at] = GuardedQuotient(ABeta[at] * f1 * delay, den).real();
            AStateRecv[at] = GuardedQuotient(ABeta[at] * f2 * delay, den).real();
        }
    }
    // The first TimeStep derives the currents at time zero from these injections, so they have to
    // match the states just set.
    Inject();
}

// Turns the pole states into one history current per mode and end. The propagation states are
// crossed, since what arrives at one end was launched at the other, while the impedance states
// belong to the end itself. ModeG converts the summed voltages into a current.
void TSolverLineJMarti::Inject() {
    const int n = NumPhases;
    for (int t = 0; t < n; ++t) {
        const auto tt = static_cast<std::size_t>(t);
        const TJMartiMode& mode = Model.Modes[tt];
        double s = 0, r = 0;
        for (std::size_t j = 0; j < mode.APoles.size(); ++j) {
            const auto at = static_cast<std::size_t>(aFirst_[tt]) + j;
            s += mode.AResidues[j] * AStateRecv[at];
            r += mode.AResidues[j] * AStateSend[at];
        }
        for (std::size_t j = 0; j < mode.ZcPoles.size(); ++j) {
            const auto at = static_cast<std::size_t>(zcFirst_[tt]) + j;
            s += mode.ZcResidues[j] * ZcStateSend[at];
            r += mode.ZcResidues[j] * ZcStateRecv[at];
        }
        ModalInjSend[tt] = ModeG[tt] * s;
        ModalInjRecv[tt] = ModeG[tt] * r;
    }
}

// Works from the solution of the previous step to the injections of the coming one. The order
// matters: modal currents and waves need the old injections and states, the new states need those
// currents and waves, and Inject needs the new states.
int TSolverLineJMarti::TimeStep(bool first, int pass, double a, double b, double, bool&) {
    // The history depends only on earlier steps. Further passes leave it alone, as advancing it
    // again would move the states two steps on.
    if (pass > 0)
        return kNoRowChanged;
    const int n = NumPhases;
    OldModalInjSend = ModalInjSend;
    OldModalInjRecv = ModalInjRecv;
    // The conductances are constant, so they are stamped once. The shunt form is used because the
    // two ends affect each other only through the delayed waves.
    if (first)
        StampReal(*WorkSpace->Y, GMatrix.data(), false);
    OldZcStateSend = ZcStateSend;
    OldZcStateRecv = ZcStateRecv;
    OldAStateSend = AStateSend;
    OldAStateRecv = AStateRecv;
    const TVector& x = *WorkSpace->X;
    for (int k = 0; k < n; ++k) {
        VSend[static_cast<std::size_t>(k)] = x.GetValue(SendRow(k));
        VRecv[static_cast<std::size_t>(k)] = x.GetValue(RecvRow(k));
    }
    double f = a - std::floor(a);
    // A fraction within 1e-9 of a whole number is round-off: 0.9999999999 becomes 0, not almost a
    // full step of shift.
    if (f < 1e-9 || f > 1 - 1e-9)
        f = 0;
    const double dt = b;
    for (int m = 0; m < n; ++m) {
        const auto mm = static_cast<std::size_t>(m);
        double vs = 0, vr = 0;
        for (int j = 0; j < n; ++j) {
            vs += TiMatrix(j, m) * VSend[static_cast<std::size_t>(j)];
            vr += TiMatrix(j, m) * VRecv[static_cast<std::size_t>(j)];
        }
        // This is the current that flowed in the solution just read, so it has to be taken before
        // Inject replaces the injections.
        ModalCurSend[mm] = ModeG[mm] * vs - ModalInjSend[mm];
        ModalCurRecv[mm] = ModeG[mm] * vr - ModalInjRecv[mm];
        const TJMartiMode& mode = Model.Modes[mm];
        // v + Zc i without a separate current: ModeG v - inj makes req i equal to v - inj / ModeG,
        // and the loop adds the impedance history. With vs = 100, ModeG = 0.0025 and an injection
        // of 0.05 the current is 0.2, and 200 - 20 = 180 equals 100 + 400 * 0.2.
        double ws = 2 * vs - ModalInjSend[mm] / ModeG[mm];
        double wr = 2 * vr - ModalInjRecv[mm] / ModeG[mm];
        for (std::size_t j = 0; j < mode.ZcPoles.size(); ++j) {
            const auto at = static_cast<std::size_t>(zcFirst_[mm]) + j;
            ws += mode.ZcResidues[j] * ZcStateSend[at];
            wr += mode.ZcResidues[j] * ZcStateRecv[at];
        }
        // Staged as pending only; UpdateHistory stores it later. It must be in place before the
        // delayed reads below, which reach it when the travel time is under two steps.
        WavesFromSend.Items(m)->SetNext(false, ws);
        WavesFromRecv.Items(m)->SetNext(false, wr);
    }
    for (int o = 0; o < n; ++o) {
        const auto oo = static_cast<std::size_t>(o);
        const TJMartiMode& mode = Model.Modes[oo];
        const double xs = DelayedPair(*WavesFromSend.Items(o), mode.Tau, f, dt);
        const double xr = DelayedPair(*WavesFromRecv.Items(o), mode.Tau, f, dt);
        for (std::size_t j = 0; j < mode.APoles.size(); ++j) {
            const auto at = static_cast<std::size_t>(aFirst_[oo]) + j;
            AStateSend[at] = AAlpha[at] * AStateSend[at] + ABeta[at] * xs;
            AStateRecv[at] = AAlpha[at] * AStateRecv[at] + ABeta[at] * xr;
        }
        for (std::size_t j = 0; j < mode.ZcPoles.size(); ++j) {
            const auto at = static_cast<std::size_t>(zcFirst_[oo]) + j;
            // The input is the current of the previous solution, one step behind the new state, as
            // ZcBeta expects.
            ZcStateSend[at] = ZcAlpha[at] * ZcStateSend[at] + ZcBeta[at] * ModalCurSend[oo];
            ZcStateRecv[at] = ZcAlpha[at] * ZcStateRecv[at] + ZcBeta[at] * ModalCurRecv[oo];
        }
    }
    Inject();
    TVector& inject = *WorkSpace->B;
    // Modal currents return to the phases through TiMatrix, the counterpart of the transpose used
    // for the voltages above.
    for (int v = 0; v < n; ++v) {
        double s = 0, r = 0;
        for (int m = 0; m < n; ++m) {
            s += TiMatrix(v, m) * ModalInjSend[static_cast<std::size_t>(m)];
            r += TiMatrix(v, m) * ModalInjRecv[static_cast<std::size_t>(m)];
        }
        InjectCurrent(inject, -1, SendRow(v), s);
        InjectCurrent(inject, -1, RecvRow(v), r);
    }
    return kNoRowChanged;
}

// Moves the state back between the last two steps: fraction 1 keeps the new values and 0 restores
// the old ones, while 0.25 between an old 4 and a new 8 gives 5. It relies on the copies TimeStep
// took before advancing. Modal currents are not blended, since the next step computes them afresh
// from the injections.
void TSolverLineJMarti::Interpolate(double fraction) {
    const auto blend = [fraction](std::vector<double>& now, const std::vector<double>& old) {
        for (std::size_t k = 0; k < now.size(); ++k)
            now[k] = fraction * now[k] + (1 - fraction) * old[k];
    };
    blend(ModalInjSend, OldModalInjSend);
    blend(ModalInjRecv, OldModalInjRecv);
    blend(ZcStateSend, OldZcStateSend);
    blend(ZcStateRecv, OldZcStateRecv);
    blend(AStateSend, OldAStateSend);
    blend(AStateRecv, OldAStateRecv);
    BlendPendingWaves(fraction);
}

double TSolverLineJMarti::RecvCurrent(int i) const {
    const int n = NumPhases;
    double s = 0;
    // In the first product j counts phases, in the second modes; there are n of each.
    for (int j = 0; j < n; ++j)
        s += GMatrix[static_cast<std::size_t>(i * n + j)] * NodeValue(*WorkSpace->X, j + n) -
             TiMatrix(i, j) * ModalInjRecv[static_cast<std::size_t>(j)];
    return s;
}

// Network current into the line: what the conductances draw at the present voltages, less the
// history injection. The solution and ModalInjSend must belong to the same step, so after an
// interpolation both have to be the blended ones.
double TSolverLineJMarti::SendCurrent(int i) const {
    const int n = NumPhases;
    double s = 0;
    for (int j = 0; j < n; ++j)
        s += GMatrix[static_cast<std::size_t>(i * n + j)] * NodeValue(*WorkSpace->X, j) -
             TiMatrix(i, j) * ModalInjSend[static_cast<std::size_t>(j)];
    return s;
}

} // namespace rz::solver
