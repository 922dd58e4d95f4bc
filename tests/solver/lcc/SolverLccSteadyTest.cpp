// Both fitted models of the line3 case (universal line model and JMarti),
// between sinusoidal sources and a resistive load, started from the steady
// state: the end currents stay on the phasor solution for five cycles.
#include "tests/solver/lcc/LccFixture.h"

#include "solver/elements/lines/SolverLineJMarti.h"
#include "solver/elements/lines/SolverLineULM.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace solver_lcc_steady_test {

using namespace lcctest;

namespace {

// Records the currents at both line ends while the run goes on and compares them with cosines made
// from the phasor solution. EndCurrent() works from the inner model's conductances, injections and
// present node voltages; the expected values come from SelfY, MutualY and PhasorV, so the two ways
// meet only in the last loop. The line has to be added first, because the capture elements hold
// its inner model, and they have to join the run before Build.
constexpr double kDt = 2e-5;
constexpr int kSteps = 5000; // five cycles of 50 Hz

// The current into the line at the sending (end 0) or receiving end of
// phase k.
double EndCurrent(TSolverLine& inner, int k, int end) {
    const int n = inner.NumPhases;
    const TVector& x = *inner.WorkSpace->X;
    double i = 0;
    if (auto* u = dynamic_cast<TSolverLineULM*>(&inner)) {
        // Row k of the conductance matrix times the voltages of one end: j + end * n picks nodes 0
        // to 2 or 3 to 5 of a three-phase line.
        for (int j = 0; j < n; ++j)
            i += u->GMatrix[static_cast<std::size_t>(k * n + j)] * x.GetValue(inner.NodeIndex(j + end * n));
        return i - (end == 0 ? u->InjSend : u->InjRecv)[static_cast<std::size_t>(k)];
    }
    auto& m = dynamic_cast<TSolverLineJMarti&>(inner);
    // The JMarti injections are kept per mode, so TiMatrix turns them into phase currents; the ULM
    // ones above are per phase already.
    for (int j = 0; j < n; ++j)
        i += m.GMatrix[static_cast<std::size_t>(k * n + j)] * x.GetValue(inner.NodeIndex(j + end * n)) -
             m.TiMatrix(k, j) * (end == 0 ? m.ModalInjSend : m.ModalInjRecv)[static_cast<std::size_t>(j)];
    return i;
}

struct SteadyCase {
    const char* name;
    uint8_t type;
    void (*fill)(FakeLcc&);
};

class FittedSteadyState : public testing::TestWithParam<SteadyCase> {};

TEST_P(FittedSteadyState, RunsOnWithoutATransient) {
    FakeLcc lcc;
    UseSection(lcc, LoadSection("line3"), GetParam().type);
    GetParam().fill(lcc);
    std::ostringstream net;
    net << "dt " << kDt << "\ntmax " << kDt * kSteps << "\nfreq 50\n"
        << "V GA 0 1000 0 50 -1\nV GB 0 1000 -120 50 -1\nV GC 0 1000 120 50 -1\n"
        << "R GA SA 5\nR GB SB 5\nR GC SC 5\nR RA 0 400\nR RB 0 450\nR RC 0 500\n";
    LccRun run;
    run.r.Start(net.str());
    run.element = static_cast<TSolverLineLCC*>(run.r.Add(std::make_unique<TSolverLineLCC>(
        run.r.run->Context(), DrawnLcc(lcc), BuildOptionsFor(TSolverClass::LineLCC), lcc)));
    TSolverLine* inner = run.element->Inner();
    std::vector<TEndCurrents*> caps;
    for (int k = 0; k < 3; ++k) {
        // inner and k are captured by value, since this loop is over when the run calls the
        // function.
        auto cap = std::make_unique<TEndCurrents>(run.r.run->Context(), [inner, k] {
            return std::make_pair(EndCurrent(*inner, k, 0), EndCurrent(*inner, k, 1));
        });
        // Taken before the move, which leaves cap null; the run then owns the element.
        caps.push_back(cap.get());
        run.r.run->AddElement(std::move(cap));
    }
    run.r.Build();
    run.r.run->Execute();
    ASSERT_FALSE(run.r.run->Failed) << run.r.run->Log();
    // The phasor solution of the same model: Is = Ys Vs + Ym Vr.
    auto* fitted = dynamic_cast<TSolverLineFitted*>(inner);
    ASSERT_NE(fitted, nullptr);
    const TCVector& pv = run.r.run->PhasorV;
    const double w = 2 * std::numbers::pi * 50;
    double peak = 0;
    std::vector<TComplex> is(3), ir(3);
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 3; ++j) {
            const TComplex vs = inner->NodeComplex(pv, j), vr = inner->NodeComplex(pv, j + 3);
            is[k] = is[k] + fitted->SelfY(k, j) * vs + fitted->MutualY(k, j) * vr;
            // Both ends are alike, so the receiving end uses the same matrices with vs and vr
            // exchanged.
            ir[k] = ir[k] + fitted->SelfY(k, j) * vr + fitted->MutualY(k, j) * vs;
        }
        peak = std::max({peak, CAbs(is[k]), CAbs(ir[k])});
    }
    ASSERT_GT(peak, 0.5);
    // One sample more than steps: t = 0 counts too, where a wrong start would show.
    ASSERT_EQ(caps[0]->Times.size(), static_cast<std::size_t>(kSteps + 1));
    double worst = 0;
    for (int k = 0; k < 3; ++k)
        for (std::size_t s = 0; s < caps[k]->Times.size(); ++s) {
            const double t = caps[k]->Times[s];
            // The phasors hold peak values, so |I|·cos(ωt + arg I) needs no factor √2.
            const double ws = CAbs(is[k]) * std::cos(w * t + CArg(is[k]));
            const double wr = CAbs(ir[k]) * std::cos(w * t + CArg(ir[k]));
            worst = std::max({worst, std::fabs(caps[k]->Send[s] - ws), std::fabs(caps[k]->Recv[s] - wr)});
        }
    EXPECT_LT(worst, 1e-4 * peak) << "peak " << peak;
}

// A further model needs its own branch in EndCurrent, whose last cast otherwise throws
// std::bad_cast.
const SteadyCase kCases[] = {{"ULM", 5, &FillULM}, {"JMarti", 2, &FillJMarti}};

INSTANTIATE_TEST_SUITE_P(Models, FittedSteadyState, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace solver_lcc_steady_test
