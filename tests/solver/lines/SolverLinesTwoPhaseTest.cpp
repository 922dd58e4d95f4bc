// The two-phase constant-parameter lines of the library side by side: the
// transposed line (four single-phase nodes IN1, IN2, OUT1, OUT2) and the
// untransposed one given the same modes through the same transformation,
// both against tests/tools/bergeron_ref.py (exact half-lines at the grid
// with the losses lumped R/4, R/2, R/4 per mode).
#include "tests/solver/lines/SolverLinesFixture.h"

#include "solver/elements/lines/SolverLineZ.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace solver_lines_two_phase_test {

using namespace linestest;
using drawn::kLineZ;

namespace {

constexpr double kDt = 1e-6;
constexpr int kSteps = 150;
// Aerial mode Zc 300, 20 µs, R 40; ground mode Zc 500, 30 µs, R 100
// (ILINE 2: Zc and travel time, the resistance per metre of a 1 m line).
constexpr double kRa = 40, kRg = 100;

std::vector<double> Modes() { return {kRa, kRg, 300, 500, 20e-6, 30e-6, 1}; }

// 100 V behind 50 Ω into phase 1, 50 Ω to ground on phase 2, the far ends
// loaded with 1000 Ω and 800 Ω.
std::string Net() {
    std::ostringstream s;
    s << "dt " << kDt << "\ntmax " << kDt * kSteps << "\nfreq 50\nE E1 100\nR E1 A1 50\nR A2 0 50\nR B1 0 1000\n"
      << "R B2 0 800\n";
    return s.str();
}

std::vector<std::vector<double>> Reference() {
    const double s = 1 / std::sqrt(2.0);
    const double ti[2][2] = {{s, s}, {s, -s}};
    const double rm[2] = {kRg, kRa};
    const auto resistors = [&](double part) {
        std::ostringstream m;
        m.precision(17);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                double v = 0;
                for (int k = 0; k < 2; ++k)
                    v += ti[i][k] * ti[j][k] * rm[k] * part;
                m << ' ' << v;
            }
        return m.str();
    };
    std::ostringstream t;
    t.precision(17);
    for (const auto& r : ti)
        for (double x : r)
            t << ' ' << x;
    std::ostringstream ref;
    ref.precision(17);
    ref << "dt " << kDt << "\nsteps " << kSteps << "\nE A1 100 50\nR A2 0 50\nR B1 0 1000\nR B2 0 800\n"
        << "probe A1 A2 B1 B2\n"
        << "RM 2 A1 A2 m1a m1b" << resistors(0.25) << '\n'
        << "T 2 m1a m1b m2a m2b" << t.str() << " 500 300 15e-6 10e-6 1 1\n"
        << "RM 2 m2a m2b m3a m3b" << resistors(0.5) << '\n'
        << "T 2 m3a m3b m4a m4b" << t.str() << " 500 300 15e-6 10e-6 1 1\n"
        << "RM 2 m4a m4b B1 B2" << resistors(0.25) << '\n';
    return BergeronRef(ref.str());
}

struct Form {
    const char* support;
    std::vector<double> data;
    std::vector<NodeSpec> nodes;
};

std::vector<Form> Forms() {
    const double s = 1 / std::sqrt(2.0);
    std::vector<double> zt = Modes();
    zt.insert(zt.end(), {2, 0});
    std::vector<double> zu = zt;
    zu.insert(zu.end(), {s, 0, s, 0, s, 0, -s, 0});
    return {
        {"LINEZT_2", zt, {{"IN1", 1, "A1"}, {"IN2", 1, "A2"}, {"OUT1", 1, "B1"}, {"OUT2", 1, "B2"}}},
        {"LINEZU_2", zu, {{"IN1", 1, "A1"}, {"IN2", 1, "A2"}, {"OUT1", 1, "B1"}, {"OUT2", 1, "B2"}}},
    };
}

} // namespace

TEST(TwoPhaseLines, TransposedAndUntransposedFormsCarryBothPhases) {
    const auto want = Reference();
    ASSERT_EQ(want.size(), static_cast<std::size_t>(kSteps + 1));
    std::vector<std::vector<double>> far;
    for (const Form& f : Forms()) {
        LineRun r;
        r.Start(Net());
        auto* line = dynamic_cast<TSolverLineZ*>(r.AddDrawn(DrawLine(r.c, f.support, kLineZ, f.data, f.nodes)));
        ASSERT_NE(line, nullptr) << f.support;
        EXPECT_EQ(line->NumPhases, 2) << f.support;
        r.Build();
        r.run->Execute();
        ASSERT_FALSE(r.run->Failed) << f.support << r.run->Log();
        double peak = 0;
        for (std::size_t s = 0; s < want.size(); ++s) {
            const char* nodes[] = {"A1", "A2", "B1", "B2"};
            for (std::size_t k = 0; k < 4; ++k) {
                ASSERT_NEAR(r.V(s, nodes[k]), want[s][k + 1], 1e-10 * 100) << f.support << ' ' << nodes[k] << " at "
                                                                             << s;
                peak = std::max(peak, std::fabs(want[s][k + 1]));
            }
        }
        // Both receiving ends see the wave (the coupled phase by induction).
        EXPECT_GT(std::fabs(r.V(kSteps, "B1")), 1) << f.support;
        EXPECT_GT(std::fabs(r.V(kSteps, "B2")), 0.1) << f.support;
        std::vector<double> ends;
        for (std::size_t s = 0; s <= static_cast<std::size_t>(kSteps); ++s)
            ends.insert(ends.end(), {r.V(s, "B1"), r.V(s, "B2")});
        far.push_back(ends);
    }
    ASSERT_EQ(far.size(), 2u);
    for (std::size_t i = 0; i < far[0].size(); ++i)
        EXPECT_NEAR(far[0][i], far[1][i], 1e-9) << i;
}

} // namespace solver_lines_two_phase_test
