// After a change of the network the run starts again from a network
// solution at the change's instant with the new connections, so that the
// error of the trapezoidal rule falls with the square of the step: a switch
// closing onto 79 V through an inductor, a capacitor and a series R-L-C,
// each at three steps against its analytic current; an inductor with its
// own initial current starts from the state its cards give.
#include "EventsFixture.h"

#include "solver/elements/SolverBranch.h"
#include "solver/elements/SolverSource.h"
#include "solver/elements/SolverSwitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace solver_events_restart_test {

using namespace eventstest;

namespace {

constexpr double kE = 79;
constexpr double kClose = 1.00037e-3; // inside a step at each of the steps below
constexpr double kSwitchR = 1e-6;     // the closed switch's resistance
const double kSteps[] = {1e-5, 5e-6, 2.5e-6};
const double kAfter[] = {0.2e-3, 0.5e-3, 1e-3};

// The current of the run's switch from N1 at a captured point.
double SwitchCurrent(const NetRun& r, std::size_t point) {
    for (int i = 0; i < r.run->NodeList.Count(); ++i)
        if (const TNodeRef* ref = r.run->NodeList.Get(i); ref->Kind == 3 && (ref->Name == "N1" || ref->Name2 == "N1"))
            return r.capture->Values[point][static_cast<std::size_t>(ref->Index)];
    ADD_FAILURE() << "no switch row";
    return 0;
}

// The largest error of the switch current at the sample times after the
// closing, of a run of step dt; the switch closes at `close`, a TSWITCH or
// the first phase of a SWIT_3XT.
double LargestError(const std::string& branch, double dt, const std::function<double(double)>& exact,
                    double close = kClose, bool threePhase = false) {
    std::ostringstream net;
    net.precision(17);
    net << "dt " << dt << "\ntmax " << close + 1.05e-3 << "\nfreq 50\n" << branch;
    NetRun r = MakeEventRun(net.str(), [&](TSolverThread& run) {
        run.AddElement(std::make_unique<TSolverSource>(run.Context(), Drawn("DC1PH", {0, kE, -1, 0}, {{"N1"}}),
                                                       TBuildOptions{}));
        run.AddElement(std::make_unique<TSolverSwitch>(
            run.Context(),
            threePhase ? Drawn("SWIT_3XT", {close, 1, 1, 1, 1, 1, 0}, {{"N1", "NB", "NC"}, {"N2", "MB", "MC"}})
                       : Drawn("TSWITCH", {close, 1, 0, 0, 0}, {{"N1"}, {"N2"}}),
            TBuildOptions{}));
    });
    r.run->Execute();
    EXPECT_FALSE(r.run->Failed) << r.run->Log();
    double largest = 0;
    for (const double after : kAfter) {
        const double t = close + after;
        const auto point = static_cast<std::size_t>(std::lround(t / dt));
        EXPECT_LT(point, r.capture->Times.size());
        if (point >= r.capture->Times.size())
            return 1e300;
        const double at = r.capture->Times[point];
        largest = std::max(largest, std::fabs(SwitchCurrent(r, point) - exact(at - close)));
    }
    return largest;
}

// The error at each step halves twice over: second order.
void ExpectSecondOrder(const std::vector<double>& errors, double firstStepLimit) {
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_LT(errors[0], firstStepLimit) << errors[0] << " " << errors[1] << " " << errors[2];
    EXPECT_GT(errors[0] / errors[1], 3.2) << errors[0] << " " << errors[1];
    EXPECT_GT(errors[1] / errors[2], 3.2) << errors[1] << " " << errors[2];
}

} // namespace

TEST(Restart, ClosingOntoALiveVoltageIsSecondOrder) {
    const double r = 2.6, l = 0.01, c = 1e-4;
    struct Case {
        const char* name;
        std::string branch;
        std::function<double(double)> exact;
        // The first-order start errs at 10 µs by dt·E/2L, 4e-2 A, for the
        // inductor, by dt·E/(2·C·R), 0.6 A, for the capacitor.
        double limit;
    };
    const double rl = r + kSwitchR;
    // A series R-L-C from rest: i = E/L (e^(s1 t) - e^(s2 t))/(s1 - s2).
    const std::complex<double> root = std::sqrt(std::complex<double>(rl * rl - 4 * l / c));
    const std::complex<double> s1 = (-rl + root) / (2 * l), s2 = (-rl - root) / (2 * l);
    const Case cases[] = {
        {"inductor", "R N2 N3 2.6\nL N3 0 0.01\n",
         [&](double s) { return kE / rl * (1 - std::exp(-s * rl / l)); }, 1e-4},
        {"capacitor", "R N2 N3 2.6\nC N3 0 1e-4\n", [&](double s) { return kE / rl * std::exp(-s / (rl * c)); },
         1e-2},
        {"series RLC", "RLC N2 0 2.6 0.01 1e-4\n",
         [&](double s) { return (kE / l * (std::exp(s1 * s) - std::exp(s2 * s)) / (s1 - s2)).real(); }, 1e-3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<double> errors;
        for (const double dt : kSteps)
            errors.push_back(LargestError(k.branch, dt, k.exact));
        ExpectSecondOrder(errors, k.limit);
    }
}

// A switch closing at t = 0 closes at the first instant of the first step
// and the network restarts there, as at any other instant: second order,
// where closing the network from the first step's start lost half a step
// (4.98e-3, 2.49e-3, 1.25e-3 A at 10, 5 and 2.5 us).
TEST(Restart, ClosingAtZeroIsSecondOrder) {
    const double r = 2.6, l = 0.01;
    const auto exact = [&](double s) { return kE / (r + kSwitchR) * (1 - std::exp(-s * (r + kSwitchR) / l)); };
    for (const bool threePhase : {false, true}) {
        SCOPED_TRACE(threePhase ? "SWIT_3XT" : "TSWITCH");
        std::vector<double> errors;
        for (const double dt : kSteps)
            errors.push_back(LargestError("R N2 N3 2.6\nL N3 0 0.01\n", dt, exact, 0, threePhase));
        ExpectSecondOrder(errors, 1e-4);
    }
}

// An inductor given its own initial current starts as its cards state it
// (the engine's initial-current card beside the branch): 5 A in 10 mH, the
// node at the steady state's 0 V at t = 0, discharging into 2.6 ohm. Every
// step is the trapezoidal rule taken on from that state, and the run tends
// to the physics, v = -R I0 e^(-tR/L), with the first order of the step
// that this start gives (R dt R I0 / 2L at its largest).
TEST(Restart, InductorWithItsOwnInitialCurrentStartsFromItsCards) {
    const double r = 2.6, l = 0.01, i0 = 5;
    std::vector<double> errors;
    for (const double dt : kSteps) {
        SCOPED_TRACE(dt);
        std::ostringstream net;
        net.precision(17);
        net << "dt " << dt << "\ntmax 1.05e-3\nfreq 50\nR N1 0 2.6\n";
        NetRun run = MakeEventRun(net.str(), [&](TSolverThread& t) {
            t.AddElement(std::make_unique<TSolverBranch>(t.Context(), Drawn("IND_I0", {l, i0}, {{"N1"}, {"0"}}),
                                                         TBuildOptions{}));
        });
        run.run->Execute();
        ASSERT_FALSE(run.run->Failed) << run.run->Log();
        const int32_t row = run.Row("N1");
        const auto v = [&](std::size_t point) { return run.capture->Values[point][static_cast<std::size_t>(row)]; };
        ASSERT_GT(run.capture->Times.size(), 10u);
        EXPECT_EQ(v(0), 0) << "the cards' node voltage at t = 0";
        // The trapezoidal rule from the cards' state: i = G v + h, the
        // history h = i + G v, the node's current balance v/R + i = 0.
        const double g = dt / (2 * l);
        double h = i0 + g * 0.0;
        for (std::size_t n = 1; n < run.capture->Times.size(); ++n) {
            const double vn = -h / (1 / r + g);
            ASSERT_NEAR(v(n), vn, 1e-9 * r * i0) << "at step " << n;
            h = g * vn + h + g * vn;
        }
        double largest = 0;
        for (const double t : kAfter) {
            const auto point = static_cast<std::size_t>(std::lround(t / dt));
            ASSERT_LT(point, run.capture->Times.size());
            largest = std::max(largest, std::fabs(v(point) - -r * i0 * std::exp(-run.capture->Times[point] * r / l)));
        }
        EXPECT_LT(largest, r * dt * r * i0 / (2 * l));
        errors.push_back(largest);
    }
    // First order: each halving of the step halves the error.
    for (std::size_t k = 1; k < errors.size(); ++k)
        EXPECT_NEAR(errors[k - 1] / errors[k], 2, 0.2);
}

} // namespace solver_events_restart_test
