// The time loop's paths with small test-only elements: a conductance that
// steps at a given instant (event search, interpolation, scatter removal),
// a cubic resistor (compensation), a script that stops the run, an element
// that breaks the solution; recording every IPLOT steps, the system print
// and the steady state of islands with their own frequencies.
#include "SolverRunFixture.h"

#include "solver/Stamps.h"
#include "solver/elements/SolverSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <chrono>
#include <limits>
#include <numbers>
#include <thread>

namespace solver_run_loop_test {

using namespace solvertest;

namespace {

// Must equal the dt of 1e-4 written in kDivider. The tests give change instants as multiples of it
// and compare recorded times with it, so altering one without the other shifts the expectations.
constexpr double kDt = 1e-4;

// A conductance from its node to ground that changes from g1 to g2 at `at`.
class TStepG : public TSolverComp {
public:
    TStepG(TRunContext& run, const std::string& node, double g1, double g2, double at)
        : TSolverComp(run), g1_(g1), g2_(g2), at_(at) {
        Kind = TCompName::cnRESISTOR;
        AddNodeRefs({node});
        HasEvents = true;
    }
    void AddEventElements(TSolverCompList& list) override { list.Add(this); }
    // Stamps g1 on the first call alone and counts on Y keeping it from step to step. ChangeState
    // therefore adds just the difference to g2, and no later step reports a changed row.
    int TimeStep(bool first, int, double, double, double, bool&) override {
        if (first)
            StampConductance(*WorkSpace->Y, NodeIndex(0), -1, g1_);
        return kNoRowChanged;
    }
    bool FindStateChange(TVector& times, double stepEnd, double stepStart, double dt) override {
        // Step bounds arrive as step numbers and at_ is in seconds, so f is the distance from the
        // step's start in steps: 6.4 dt seen from step 6 gives 0.4.
        const double f = at_ / dt - stepStart;
        // A change exactly at the start is refused because it belongs to the step that ended
        // there. The relative margin of 1e-12 lets a change at the very end, such as 12 dt, count
        // for the step ending at 12 despite rounding.
        if (changed_ || f <= 0 || at_ > stepEnd * dt * (1 + 1e-12))
            return false;
        times.SetValue(0, f);
        return true;
    }
    int ChangeState(int, double, double t) override {
        // Keeps FindStateChange from reporting this instant again. A second report would add g2 -
        // g1 to the diagonal twice.
        changed_ = true;
        ChangedAt = t;
        // Adds the difference and not g2, since g1 is already in the diagonal: going from 0.1 to
        // 1.0 adds 0.9. The returned factor place belongs to the row touched here, so the two must
        // name the same node.
        WorkSpace->Y->Add(NodeIndex(0), NodeIndex(0), g2_ - g1_);
        return WorkSpace->Y->FactorPlace(NodeIndex(0));
    }
    // Stays at -1 until ChangeState runs. No test uses a negative instant, so -1 can't be mistaken
    // for a real change.
    double ChangedAt = -1;

private:
    double g1_, g2_, at_;
    bool changed_ = false;
};

// Injects an infinite current from step `from` on.
class TBreaker : public TSolverComp {
public:
    TBreaker(TRunContext& run, const std::string& node, int from) : TSolverComp(run), from_(from) {
        Kind = TCompName::cnRESISTOR;
        AddNodeRefs({node});
        Dynamic = true;
    }
    int TimeStep(bool, int, double stepNo, double, double, bool&) override {
        // The infinity goes into B and leaves Y as it is, so the matrix stays finite and the
        // solution itself is what breaks. The condition holds for from_ and every later step.
        if (stepNo >= from_)
            InjectCurrent(*WorkSpace->B, NodeIndex(0), -1, -std::numeric_limits<double>::infinity());
        return kNoRowChanged;
    }

private:
    int from_;
};

// N1 follows a 100 V, 50 Hz cosine and feeds N2 through 10 ohm. The net puts no load on N2; a test
// adds one as an element. With 20 steps of 1e-4 up to 0.002 a full run captures 21 points, the
// start included.
const char* kDivider = "dt 1e-4\ntmax 0.002\nfreq 50\nV N1 0 100 0 50 -1\nR N1 N2 10\n";

// Resumes one character after each hit, so overlapping matches count too. The search text must not
// be empty, or it would match at every position.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Plain pointers to elements whose ownership has passed out of StepElements through its returned
// vector. Read them only while the NetRun of the latest StepRun lives, as each new build
// overwrites them.
TStepG* g_step[2];
// Carries the instants to StepElements, whose only parameter is the run. Zero or less means the
// element is left out.
double g_at[2];

std::vector<std::unique_ptr<TSolverComp>> StepElements(TRunContext& run) {
    std::vector<std::unique_ptr<TSolverComp>> v;
    for (int i = 0; i < 2; ++i) {
        if (g_at[i] <= 0) {
            // Cleared so that a pointer from an earlier run doesn't linger when this run has no
            // second element.
            g_step[i] = nullptr;
            continue;
        }
        // Both sit on N2 in parallel. The first goes from 0.1 to 1.0; the second starts at 0.0 and
        // so loads the divider only once it has changed to 0.5.
        auto e = std::make_unique<TStepG>(run, "N2", i == 0 ? 0.1 : 0.0, i == 0 ? 1.0 : 0.5, g_at[i]);
        g_step[i] = e.get();
        v.push_back(std::move(e));
    }
    return v;
}

// The instants have to be in the globals before MakeNetRun gets StepElements, since the builder
// reads them from there. PrintInterpolTimes is on because the tests count the interpolation lines
// in the log.
NetRun StepRun(double at1, double at2, bool scatter, double window = 0.001) {
    g_at[0] = at1;
    g_at[1] = at2;
    TRunSettings s;
    s.PrintInterpolTimes = true;
    s.ScatterRemoval = scatter;
    s.InterpolTol = window;
    return MakeNetRun(kDivider, s, &StepElements);
}

} // namespace

TEST(RunLoop, ChangeInsideAStepIsInterpolatedAndTheGridKept) {
    // A change at 0.4 of step 7, then one at the very end of step 12.
    struct Row {
        double at;
        int interpolations;
    };
    for (const Row& row : {Row{6.4 * kDt, 1}, Row{12 * kDt, 0}}) {
        NetRun r = StepRun(row.at, 0, false);
        r.run->Execute();
        ASSERT_FALSE(r.run->Failed) << r.run->Log();
        const std::string& log = r.run->Log();
        EXPECT_EQ(Count(log, "Interpolate at time: "), row.interpolations) << log;
        EXPECT_EQ(Count(log, "Interpolate back at time: "), row.interpolations) << log;
        if (row.interpolations) {
            // The line end is part of the search text, so a longer number that merely begins with
            // the same digits doesn't match.
            EXPECT_NE(log.find("Interpolate at time: " + GeneralFloat(6.4 * kDt) + "\r\n"), std::string::npos) << log;
            EXPECT_NE(log.find("Interpolate back at time: " + GeneralFloat(7 * kDt) + "\r\n"), std::string::npos);
        }
        EXPECT_NEAR(g_step[0]->ChangedAt, row.at, 1e-15);
        // Accepted steps stay on the grid. Before the change and from the
        // second step after it the resistive divider holds exactly; the
        // first step after an inside change is the interpolated point, and
        // a change at the end of a step acts from the next step on.
        const int32_t n2 = r.Row("N2");
        for (std::size_t k = 1; k < r.capture->Times.size(); ++k) {
            const double t = r.capture->Times[k];
            EXPECT_NEAR(t / kDt, std::round(t / kDt), 1e-9);
            if (row.interpolations && std::fabs(t - 7 * kDt) < 1e-12)
                continue;
            const double v = 100 * std::cos(2 * std::numbers::pi * 50 * t);
            // The margin keeps the old conductance at the instant of an end-of-step change, so the
            // point at 12 dt still expects 0.1 and 13 dt expects 1.0. In the divider formula these
            // give one half and one eleventh of the source voltage.
            const double g = t < row.at + 1e-12 ? 0.1 : 1.0;
            EXPECT_NEAR(r.capture->Values[k][static_cast<std::size_t>(n2)], v / (1 + 10 * g), 1e-9) << t;
        }
        // The start plus 20 steps. An interpolated point that was captured as well would raise the
        // count.
        EXPECT_EQ(r.capture->Times.size(), 21u);
    }
}

TEST(RunLoop, MergeWindowDecidesWhetherCloseChangesShareOnePass) {
    // The two changes lie 0.002 of a step apart, which is inside a window of 0.01 and outside one
    // of 0.001. The window is thus measured in steps, not seconds.
    for (const auto& [window, passes] : {std::pair{0.01, 1}, std::pair{0.001, 2}}) {
        NetRun r = StepRun(4.3 * kDt, 4.302 * kDt, false, window);
        r.run->Execute();
        EXPECT_EQ(Count(r.run->Log(), "Interpolate at time: "), passes) << r.run->Log();
        // Holds for both windows: even when the changes share one pass, each element is told its
        // own instant and not a common one.
        EXPECT_NEAR(g_step[0]->ChangedAt, 4.3 * kDt, 1e-15);
        EXPECT_NEAR(g_step[1]->ChangedAt, 4.302 * kDt, 1e-15);
    }
}

TEST(RunLoop, ScatterRemovalAveragesTwiceAfterAChange) {
    NetRun r = StepRun(6.4 * kDt, 0, true);
    r.run->Execute();
    const std::string& log = r.run->Log();
    EXPECT_EQ(Count(log, "Scatter removal at time: "), 2) << log;
    // The change completes at 7; 8 is solved as it stands, 9 is averaged
    // with 8 back to 8.5 and the half step on from there back to 9.
    EXPECT_NE(log.find("Scatter removal at time: " + GeneralFloat(8.5 * kDt)), std::string::npos) << log;
    EXPECT_NE(log.find("Scatter removal at time: " + GeneralFloat(9 * kDt)), std::string::npos) << log;
    // The point at 8.5 appears in the log but must not reach the capture, which keeps whole steps
    // only.
    EXPECT_EQ(r.capture->Times.size(), 21u);
    for (double t : r.capture->Times)
        EXPECT_NEAR(t / kDt, std::round(t / kDt), 1e-9);
}

TEST(RunLoop, CompensationSolvesTheCubicResistor) {
    // 10 V through 1 Ω into i = v³: v = 2.
    NetRun r = MakeNetRun("dt 1e-4\ntmax 0.001\nfreq 50\nR N1 N2 1\n", {}, [](TRunContext& run) {
        std::vector<std::unique_ptr<TSolverComp>> v;
        v.push_back(std::make_unique<TSolverSource>(run, Drawn("DC1PH", {0, 10, -1, 0}, {{"N1"}}), TBuildOptions{}));
        v.push_back(std::make_unique<TCubic>(run, "N2", 1.0));
        return v;
    });
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    const int32_t n2 = r.Row("N2");
    // Starts at 1 to leave out the starting point. At v = 2 the resistor passes 10 - 2 = 8 A,
    // which is what the cubic element takes.
    for (std::size_t k = 1; k < r.capture->Values.size(); ++k)
        EXPECT_NEAR(r.capture->Values[k][static_cast<std::size_t>(n2)], 2.0, 1e-5);
}

TEST(RunLoop, ScriptThatAnswersFalseEndsTheRunAfterItsStep) {
    NetRun r = MakeNetRun(kDivider);
    r.capture->StopAfter = 5;
    r.run->Execute();
    // Six points are the start and steps 1 to 5, so the step whose script answers false is still
    // captured before the run ends.
    ASSERT_EQ(r.capture->Times.size(), 6u);
    EXPECT_NEAR(r.capture->Times.back(), 5 * kDt, 1e-15);
    EXPECT_NE(r.run->Log().find("Number of seconds used: "), std::string::npos);
}

TEST(RunLoop, NonFiniteSolutionEndsTheRunNamingTheTime) {
    // The PV line gives the run one recorded output; without it there would be no Results to check
    // after the failure.
    std::string net = std::string(kDivider) + "PV N2 0\n";
    NetRun r = MakeNetRun(net, {}, [](TRunContext& run) {
        std::vector<std::unique_ptr<TSolverComp>> v;
        v.push_back(std::make_unique<TBreaker>(run, "N2", 5));
        return v;
    });
    r.run->Execute();
    EXPECT_TRUE(r.run->Failed);
    ASSERT_EQ(r.run->Messages.size(), 1u);
    EXPECT_NE(r.run->Messages[0].find("at time " + GeneralFloat(5 * kDt)), std::string::npos) << r.run->Messages[0];
    EXPECT_NE(r.run->Log().find(r.run->Messages[0]), std::string::npos);
    ASSERT_EQ(r.run->OutputCount, 1);
    // Takes row k as step k. Rows from the failing step 5 onward must read zero, so neither the
    // infinite solution nor anything after it gets into the results.
    for (int row = 0; row < r.run->ResultRows; ++row) {
        const float v = r.run->Results[static_cast<std::size_t>(row)];
        EXPECT_TRUE(std::isfinite(v));
        if (row >= 5) {
            EXPECT_EQ(v, 0.0f) << row;
        }
    }
}

TEST(RunLoop, RecordsEveryIplotStep) {
    TRunSettings s;
    s.IPLOT = 3;
    NetRun r = MakeNetRun("dt 1e-4\ntmax 1e-3\nfreq 50\nV N1 0 100 0 50 -1\nR N1 N2 10\nR N2 0 10\nPV N2 0\n", s);
    r.run->Execute();
    // Ten steps at every third give rows for steps 0, 3, 6 and 9; step 10 is not recorded. Row r
    // is therefore compared with captured point 3 * r.
    ASSERT_EQ(r.run->ResultRows, 4);
    ASSERT_EQ(r.run->OutputCount, 1);
    const int32_t n2 = r.Row("N2");
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(r.run->Results[static_cast<std::size_t>(row)],
                  static_cast<float>(r.capture->Values[static_cast<std::size_t>(3 * row)][static_cast<std::size_t>(n2)]));
    EXPECT_NE(r.run->Log().find("Number of recorded plots: 1\r\nNumber of timesteps: 10\r\nPlot frequency: 3\r\n"),
              std::string::npos)
        << r.run->Log();
}

TEST(RunLoop, SystemPrintOnlyForAPositiveTime) {
    // A printedAt of -1 stands for no print. The instant 2.5e-4 falls between steps 2 and 3, so
    // the print comes at the first step past it, 3e-4.
    for (const auto& [at, printedAt] : {std::pair{0.0, -1.0}, std::pair{-1.0, -1.0}, std::pair{2.5e-4, 3e-4}}) {
        TRunSettings s;
        s.PrintSystemAt = at;
        NetRun r = MakeNetRun(kDivider, s);
        r.run->Execute();
        const std::string& log = r.run->Log();
        EXPECT_EQ(Count(log, "System description and solution at time: "), printedAt < 0 ? 0 : 1) << at;
        if (printedAt > 0) {
            EXPECT_NE(log.find("System description and solution at time: " + GeneralFloat(printedAt)),
                      std::string::npos);
            EXPECT_NE(log.find("b:N2-          |"), std::string::npos) << log;
            EXPECT_NE(log.find("v:N1-          |"), std::string::npos) << log;
        }
    }
}

TEST(RunLoop, IslandsKeepTheirFrequencies) {
    TRunSettings s;
    // Three islands: A with A2, B with B2, and C alone. C has no source and so falls back on the
    // net's 55 Hz, which differs from both source frequencies to make the fallback visible.
    NetRun r = MakeNetRun("dt 1e-5\ntmax 1e-4\nfreq 55\nV A 0 100 0 50 -1\nL A 0 0.1\n"
                          "V B 0 100 0 60 -1\nR B B2 1\nL B2 0 0.1\nV A2 0 10 0 60 -1\nR A2 A 1\n"
                          "R C 0 5\nL C 0 0.1\n",
                          s);
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    const auto subnet = [&](const std::string& name) {
        for (int i = 0; i < r.run->NodeList.Count(); ++i)
            if (r.run->NodeList.Get(i)->Name == name)
                return r.run->NodeList.Get(i)->Subnet;
        return -1;
    };
    const auto& f = r.run->WorkSpace.Frequencies;
    EXPECT_EQ(f.Count, 3);
    EXPECT_EQ(f.GetValue(subnet("A")), 50.0);
    EXPECT_EQ(f.GetValue(subnet("B2")), 60.0);
    EXPECT_EQ(f.GetValue(subnet("C")), 55.0);
    // The 60 Hz source in the 50 Hz island is superposed on its steady
    // state, not solved at 50 Hz.
    EXPECT_NE(r.run->Log().find("Steady-state solution at 60 Hz superposed (AC1PH (no Id)).\r\n"), std::string::npos)
        << r.run->Log();
    EXPECT_EQ(r.run->Log().find("Different subcircuit frequencies"), std::string::npos) << r.run->Log();
    // The 60 Hz island's inductor is solved at 60 Hz.
    const TComplex zl{0, 2 * std::numbers::pi * 60 * 0.1};
    // The plain divider of 1 ohm and the inductor's reactance, about 37.7 ohm at 60 Hz. At 50 Hz
    // it would be 31.4 ohm and the imaginary part about 3.18 instead of 2.65, far outside the
    // tolerance.
    const TComplex want = TComplex{100} * zl / (TComplex{1} + zl);
    const TComplex got = r.run->PhasorV[static_cast<std::size_t>(r.Row("B2"))];
    EXPECT_NEAR(got.Re, want.Re, 1e-9);
    EXPECT_NEAR(got.Im, want.Im, 1e-9);
}

TEST(RunLoop, NoSourceMeansNoSteadyStateAndAStartFromZero) {
    // The source's last number is its start, 0.0002 here where the other nets have -1. Nothing
    // drives the net at time zero, so the steady state is skipped and every starting value is
    // zero.
    NetRun r = MakeNetRun("dt 1e-4\ntmax 5e-4\nfreq 50\nV N1 0 100 0 50 0.0002\nR N1 N2 10\nL N2 0 0.1\n");
    r.run->Execute();
    EXPECT_EQ(r.run->Log().find("Steady-state solution."), std::string::npos);
    for (double v : r.capture->Values.front())
        EXPECT_EQ(v, 0.0);
    EXPECT_NE(r.run->Log().find("Number of branch nodes:2. Number of voltage soures: 1. Number of Switches: 0\r\n"
                                "Total dimension:3\r\n"),
              std::string::npos)
        << r.run->Log();
}

TEST(RunLoop, WorkerThreadStopsAfterAnAcceptedStep) {
    TRunSettings s;
    // Ten million steps, meant to keep the worker busy well past the 50 ms wait, so that Terminate
    // and not tmax ends the run.
    NetRun r = MakeNetRun("dt 1e-6\ntmax 10\nfreq 50\nV N1 0 100 0 50 -1\nR N1 N2 10\nL N2 0 0.1\n", s);
    r.run->Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    r.run->Terminate();
    // Must come before the checks, because the worker may still be writing the log and the
    // captured times until it has ended.
    r.run->Join();
    EXPECT_FALSE(r.run->Failed);
    EXPECT_LT(r.capture->Times.back(), 10.0);
    EXPECT_NE(r.run->Log().find("Number of seconds used: "), std::string::npos);
}

namespace {

// A bus of one unknown x whose mismatch is x^2 - c (W): c > 0 has the
// solution sqrt(c), c < 0 none.
class TFakeBus : public TSolverLoadFlowBus {
public:
    TFakeBus(TRunContext& run, double c) : TSolverLoadFlowBus(run), c_(c) {
        Kind = TCompName::cnLF;
        Dynamic = true;
        Id = "FAKE";
    }
    int FlowUnknowns() const override { return 1; }
    void FlowStart(const TCVector&, const TCVector&, double* x) const override { x[0] = 1; }
    // The bus supplies no derivative, only this increment for x. Near the starting value of 1 it
    // moves the mismatch by about 2e-7.
    void FlowSteps(const double*, double* h) const override { h[0] = 1e-7; }
    // Keeps x for FlowMismatch and FlowFinish, which don't receive it, so this has to be called
    // before either. The members it touches are mutable because these overrides are const.
    void FlowApply(const double* x, TCVector&) const override { x_ = x[0]; }
    void FlowMismatch(const TCVector&, const TCVector&, double* r) const override {
        r[0] = x_ * x_ - c_;
        ++Evaluations;
    }
    // The absolute value keeps the power positive for the case without a solution, where c is
    // negative.
    double FlowPower() const override { return std::fabs(c_); }
    std::string FlowReport(const double* r) const override { return "bus FAKE " + GeneralFloat(r[0]) + " W"; }
    void FlowFinish(const TCVector&, const TCVector&) override { Solution = x_; }
    double Solution = 0;
    mutable int Evaluations = 0;

private:
    double c_;
    mutable double x_ = 0;
};

// Brings the row's c into the builder lambda, which captures nothing. It has to be set before
// MakeNetRun.
double g_c;

} // namespace

TEST(RunLoop, LoadFlowTakesNewtonStepsUntilTheMismatchIsSmallOrFailsNamingTheBus) {
    struct Row {
        double c;
        int iterations; // -1: no solution
    };
    // The count includes the line for iteration 0. With c = 1 the start x = 1 is already the
    // solution, so that line alone is allowed; c = 4e6 has to travel from 1 to 2000.
    for (const Row& row : {Row{1, 1}, Row{4e6, 12}, Row{-1, -1}}) {
        g_c = row.c;
        NetRun r = MakeNetRun(kDivider, {}, [](TRunContext& run) {
            std::vector<std::unique_ptr<TSolverComp>> v;
            v.push_back(std::make_unique<TFakeBus>(run, g_c));
            return v;
        });
        r.run->Execute();
        const std::string& log = r.run->Log();
        EXPECT_NE(log.find("Load flow started. 1 constraints involved.\r\nIteration 0.\r\n"), std::string::npos) << log;
        // The cast relies on the fake bus being the only load flow element, as the log's count of
        // 1 constraint confirms.
        auto* bus = static_cast<TFakeBus*>(r.run->LoadFlowElements.Get(0));
        if (row.iterations < 0) {
            // No solution: the run ends at the load flow, naming the bus and
            // what is left of its set values.
            EXPECT_TRUE(r.run->Failed);
            ASSERT_EQ(r.run->Messages.size(), 1u);
            EXPECT_NE(r.run->Messages[0].find("The load flow did not converge in 50 iterations: the mismatches "
                                              "left are bus FAKE "),
                      std::string::npos)
                << r.run->Messages[0];
            EXPECT_EQ(log.find("Steady-state solution."), std::string::npos);
            EXPECT_EQ(r.run->ResultRows, 0);
            continue;
        }
        ASSERT_FALSE(r.run->Failed) << log;
        // Newton's step: the error squares from one iteration to the next.
        EXPECT_LE(Count(log, "Iteration "), row.iterations) << log;
        // Within a millionth of the specified power.
        EXPECT_LE(std::fabs(bus->Solution * bus->Solution - row.c), std::max(1e-6 * row.c, 1e-3));
        // The negative root has the same square and would pass the check above, so the sign is
        // tested separately.
        EXPECT_GT(bus->Solution, 0);
        EXPECT_LT(log.find("Load flow started."), log.find("Steady-state solution."));
    }
}

TEST(RunLoop, NodesNumberedByKindThenSignalsInRegistrationOrder) {
    NetRun r = MakeNetRun(kDivider, {}, [](TRunContext& run) {
        std::vector<std::unique_ptr<TSolverComp>> v;
        auto e = std::make_unique<TSolverComp>(run);
        e->Kind = TCompName::cnTACS;
        // The fourth letter picks the kind: SIGC gets 8, the others 10. Registering B, A, C makes
        // the expected C, B, A differ from both alphabetical and plain registration order.
        for (const char* name : {"SIGB", "SIGA", "SIGC"})
            e->AddOwnRef(std::make_unique<TNodeRef>(name, name[3] == 'C' ? 8 : 10, e.get(), "", 1));
        v.push_back(std::move(e));
        return v;
    });
    const auto& ws = r.run->WorkSpace;
    // Kind 8 before kind 10; among equals the order they came in.
    EXPECT_EQ(ws.SignalNames, (std::vector<std::string>{"SIGC", "SIGB", "SIGA"}));
    EXPECT_EQ(r.run->SignalCount, 3);
    EXPECT_EQ(r.run->ControlDim, 1);
    // Branch nodes first, then the source row.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(r.run->NodeName(row), r.run->NodeList.Get(row)->Name);
    // N1 and N2 take rows 0 and 1 as branch nodes, and the voltage source adds row 2, which makes
    // the dimension 3.
    EXPECT_EQ(r.run->NodeList.Get(2)->Kind, 2);
    EXPECT_EQ(r.run->NetDim, 3);
}

}  // namespace solver_run_loop_test
