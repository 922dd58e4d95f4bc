// From the steady state the time loop goes on with the same sinusoids: the
// histories the lines take from the phasor solution are those of a
// sinusoidal past.
#include "tests/solver/lines/SolverLinesFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace solver_lines_steady_test {

using namespace linestest;

namespace {

struct SteadyCase {
    const char* name;
    const char* support;
    int kind;
    std::vector<double> data;
    double dt;
    double tol; // of the peak
};

const SteadyCase kCases[] = {
    {"CoupledRL", "LINERL_3", drawn::kLineRL, {1, 0.2, 1.5, 0.1, 0.3, 2, 0.01, 0.003, 0.012, 0.002, 0.004, 0.011, 2},
     1e-5, 1e-4},
    {"CoupledPI", "LINEPI_3", drawn::kLinePI,
     {1, 0, 1.5, 0, 0, 2, 0.01, 0.003, 0.012, 0.002, 0.004, 0.011, 1e-5, -2e-6, 1.1e-5, -1e-6, -2e-6, 1e-5, 2}, 1e-5,
     1e-4},
    // The lumped losses' steady-state equivalent is exact at every frequency,
    // and a travel time of whole steps is read exactly.
    {"Distributed", "LINEZT_3", drawn::kLineZ, {0, 0, 300, 500, 20e-6, 30e-6, 1, 2, 0}, 1e-6, 1e-10},
    {"DistributedLossy", "LINEZT_3", drawn::kLineZ, {20, 80, 300, 500, 20e-6, 30e-6, 1, 2, 0}, 1e-6, 1e-10},
};

} // namespace

class SteadyStart : public ::testing::TestWithParam<SteadyCase> {};

TEST_P(SteadyStart, TheTimeLoopContinuesTheSteadyState) {
    const SteadyCase& c = GetParam();
    LineRun r;
    std::string net = "dt " + std::to_string(c.dt) + "\ntmax " + std::to_string(300 * c.dt) +
                      "\nfreq 50\nV SA 0 100 30 50 -1\nV SB 0 80 -90 50 -1\nV SC 0 60 150 50 -1\n"
                      "R SA QA 20\nR SB QB 20\nR SC QC 20\nR RA 0 100\nR RB 0 200\nR RC 0 300\n";
    r.Start(net);
    r.AddDrawn(DrawLine(r.c, c.support, c.kind, c.data, {{"IN", 3, "Q"}, {"OUT", 3, "R"}}));
    r.Build();
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    const double w = 2 * std::numbers::pi * 50;
    for (const char* node : {"QA", "QB", "QC", "RA", "RB", "RC"}) {
        const int32_t row = r.Row(node);
        ASSERT_GE(row, 0) << node;
        const TComplex v = r.run->PhasorV[static_cast<std::size_t>(row)];
        ASSERT_GT(CAbs(v), 1) << node;
        for (std::size_t s = 0; s < r.capture->Values.size(); ++s) {
            const double t = static_cast<double>(s) * c.dt;
            const double want = v.Re * std::cos(w * t) - v.Im * std::sin(w * t);
            ASSERT_NEAR(r.V(s, node), want, c.tol * 100) << node << " at step " << s;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, SteadyStart, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace solver_lines_steady_test
