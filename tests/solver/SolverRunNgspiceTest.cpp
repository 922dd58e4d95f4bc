// The RLC circuits beside ngspice: its AC analysis against the steady state
// and the probes' steady-state values, its transient analysis (maximum step
// Δt, values interpolated to the grid) against the time loop.
#include "SolverRunFixture.h"

#include "solver/elements/SolverProbe.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <map>
#include <sstream>

namespace solver_run_ngspice_test {

using namespace solvertest;

namespace {

// Each test turns a netlist into a deck with SpiceCards, has Ngspice return a table of rows, runs
// the same netlist through MakeNetRun and Execute, and compares the two. SpiceCards also fills the
// node list, which fixes the column order of the table, so it comes before the Ngspice call and
// before anything indexed by node. AC rows hold the frequency and then a real and imaginary pair
// per node; transient rows hold the time and then one value per node. The steady-state and scan
// tests share the kAc circuits, while the transient test has its own.
struct Circuit {
    const char* name;
    const char* netlist;
};

// Steady state: sources on before zero.
const Circuit kAc[] = {
    {"SeriesRlc", "dt 1e-5\ntmax 1e-3\nfreq 50\nV N1 0 100 30 50 -1\nR N1 N2 10\nL N2 N3 0.1\nC N3 0 1e-5\n"},
    {"RlcBranch", "dt 1e-5\ntmax 1e-3\nfreq 60\nV N1 0 10 -20 60 -1\nRLC N1 N2 5 0.02 2e-5\nR N2 0 50\n"},
    {"ParallelRlc", "dt 1e-5\ntmax 1e-3\nfreq 50\nI N1 0 3 10 50 -1\nR N1 0 40\nL N1 0 0.05\nC N1 0 2e-4\n"},
};

// From rest: sources start at zero as sines.
const Circuit kTran[] = {
    {"SeriesRlc", "dt 1e-5\ntmax 0.02\nfreq 50\nV N1 0 100 -90 50 0\nR N1 N2 10\nL N2 N3 0.1\nC N3 0 1e-5\n"},
    {"RlcBranch", "dt 1e-5\ntmax 0.02\nfreq 60\nV N1 0 10 -90 60 0\nRLC N1 N2 5 0.02 2e-5\nR N2 0 50\n"},
    {"ParallelRlc", "dt 1e-5\ntmax 0.02\nfreq 50\nI N1 0 3 -90 50 0\nR N1 0 40\nL N1 0 0.05\nC N1 0 2e-4\n"},
};

// One probe per node in the given order, so the scan's results come in the same node order as
// ngspice's columns.
std::string ProbesFor(const std::vector<std::string>& nodes) {
    std::string s;
    for (const std::string& n : nodes)
        s += "PV " + n + " 0\n";
    return s;
}

} // namespace

class NgspiceAc : public ::testing::TestWithParam<Circuit> {};

TEST_P(NgspiceAc, SteadyStateAndProbeValuesMatchTheAcAnalysis) {
    const Circuit& c = GetParam();
    std::vector<std::string> nodes;
    const std::string deck = SpiceCards(c.netlist, true, nodes);
    const double f = SettingsOf(c.netlist).SysFreq;
    // Start and stop frequency are equal and one point is asked for, hence the single row
    // expected.
    const auto rows = Ngspice(deck, "ac lin 1 " + std::to_string(f) + " " + std::to_string(f), nodes);
    ASSERT_EQ(rows.size(), 1u);
    // The frequency, then per node the real and imaginary parts.
    ASSERT_EQ(rows[0].size(), 1 + 2 * nodes.size());
    // Probes with the steady-state option, one per node.
    NetRun r = MakeNetRun(c.netlist, {}, [](TRunContext& run) {
        std::vector<std::unique_ptr<TSolverComp>> v;
        // These names cover the nodes of the kAc circuits. The check below looks probes up by node
        // name and passes over a node that has none, so a circuit with other names needs them
        // added here.
        for (const char* n : {"N1", "N2", "N3"}) {
            TDrawnData d = Drawn("PROBE_V", {0, 0, 0}, {{n}});
            d.IsProbe = true;
            d.CaptureSteadyState = true;
            d.Monitor = {true};
            v.push_back(std::make_unique<TSolverProbe>(run, d, TBuildOptions{}));
        }
        return v;
    });
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        // Column 0 is the frequency, so node k = 1 has its real part in column 3 and its imaginary
        // part in column 4.
        const TComplex want{rows[0][2 * k + 1], rows[0][2 * k + 2]};
        const double mag = CAbs(want);
        const int32_t row = r.Row(nodes[k]);
        ASSERT_GE(row, 0) << nodes[k];
        const TComplex got = r.run->PhasorV[static_cast<std::size_t>(row)];
        EXPECT_NEAR(got.Re, want.Re, 1e-6 * mag) << nodes[k];
        EXPECT_NEAR(got.Im, want.Im, 1e-6 * mag) << nodes[k];
        for (int e = 0; e < r.run->Elements.Count(); ++e) {
            auto* p = dynamic_cast<TSolverProbe*>(r.run->Elements.Get(e));
            if (!p || p->GetNodeName(1) != nodes[k])
                continue;
            EXPECT_NEAR(p->GetMagnitude(1), mag, 1e-6 * mag) << nodes[k];
            // atan2 gives radians and the probe's angle is compared in degrees; the tolerance is a
            // fixed 1.8e-4 degrees, whatever the magnitude.
            EXPECT_NEAR(p->GetAngle(1), std::atan2(want.Im, want.Re) * 180 / std::numbers::pi, 1e-6 * 180)
                << nodes[k];
        }
    }
}

class NgspiceTran : public ::testing::TestWithParam<Circuit> {};

TEST_P(NgspiceTran, GridPointsMatchTheTransientAnalysis) {
    const Circuit& c = GetParam();
    std::vector<std::string> nodes;
    const std::string deck = SpiceCards(c.netlist, false, nodes);
    const TRunSettings s = SettingsOf(c.netlist);
    std::ostringstream analysis;
    // The arguments are print step, stop time, start time and maximum step; uic makes ngspice skip
    // its operating point and start from the initial conditions, matching a circuit at rest.
    analysis << "tran " << s.Timestep << ' ' << s.Tmax << " 0 " << s.Timestep << " uic";
    const auto rows = Ngspice(deck, analysis.str(), nodes);
    ASSERT_GT(rows.size(), 100u);
    NetRun r = MakeNetRun(c.netlist);
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    double peak = 0;
    for (const auto& row : rows)
        for (std::size_t k = 0; k < nodes.size(); ++k)
            peak = std::max(peak, std::fabs(row[k + 1]));
    int compared = 0;
    for (const auto& row : rows) {
        // With wr_singlescale the first column is the time.
        const double t = row[0];
        // Only rows within a thousandth of a step of a grid point count. With a step of 1e-5, t =
        // 2.0004e-5 gives n = 2 and is 4e-9 off, inside the limit of 1e-8; t = 2.4e-5 also gives n
        // = 2 but is 4e-6 off and is skipped.
        const long n = std::lround(t / s.Timestep);
        if (std::fabs(t - n * s.Timestep) > 1e-3 * s.Timestep || n >= static_cast<long>(r.capture->Values.size()))
            continue;
        for (std::size_t k = 0; k < nodes.size(); ++k)
            ASSERT_NEAR(r.capture->Values[static_cast<std::size_t>(n)][static_cast<std::size_t>(r.Row(nodes[k]))],
                        row[k + 1], 1e-3 * peak)
                << nodes[k] << " at " << t;
        ++compared;
    }
    // Skipped rows fail nothing by themselves, so this proves the loop compared enough: 0.02 s at
    // 1e-5 is 2000 steps, and more than half must have been matched.
    EXPECT_GT(compared, 1000);
}

INSTANTIATE_TEST_SUITE_P(Circuits, NgspiceAc, ::testing::ValuesIn(kAc),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Circuits, NgspiceTran, ::testing::ValuesIn(kTran),
                         [](const auto& info) { return std::string(info.param.name); });

// Frequency scans of the same circuits beside ngspice's linear and decade
// AC sweeps: every frequency, every probed node, Output 3 (magnitude,
// angle, real and imaginary part).
struct Sweep {
    const char* name;
    // fdf is the step of a linear scan and fnpd the points per decade; each sweep sets one and
    // leaves the other at 0.
    double fmin, fmax, fdf;
    int fnpd;
    // The same sweep in ngspice's words; it has to change together with the limits and the count.
    const char* analysis;
    std::size_t count;
};

// Linear: (500 - 50) / 50 + 1 = 10 points. Decade: 10 to 1000 is two decades of 10 points, plus
// the end point, 21.
const Sweep kSweeps[] = {
    {"Linear", 50, 500, 50, 0, "ac lin 10 50 500", 10},
    {"Decade", 10, 1000, 0, 10, "ac dec 10 10 1000", 21},
};

class NgspiceScan : public ::testing::TestWithParam<std::tuple<Circuit, Sweep>> {};

TEST_P(NgspiceScan, ScanMatchesTheAcSweep) {
    const auto& [c, sw] = GetParam();
    std::vector<std::string> nodes;
    const std::string deck = SpiceCards(c.netlist, true, nodes);
    const auto rows = Ngspice(deck, sw.analysis, nodes);
    ASSERT_EQ(rows.size(), sw.count);
    TRunSettings base;
    base.SimType = 1;
    base.Output = 3;
    base.Fmin = sw.fmin;
    base.Fmax = sw.fmax;
    base.Fdf = sw.fdf;
    base.Fnpd = sw.fnpd;
    base.ShowDebugWindow = false;
    NetRun r = MakeNetRun(c.netlist + ProbesFor(nodes), base);
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    // Output 3 writes four values per probe, so two nodes make 8 columns, while OutputNames has
    // one entry per probe.
    ASSERT_EQ(r.run->OutputCount, static_cast<int>(4 * nodes.size()));
    ASSERT_EQ(r.run->ResultRows, static_cast<int>(sw.count));
    ASSERT_EQ(r.run->OutputNames.size(), nodes.size());
    const std::vector<double> freqs = ScanFrequencies(r.run->Settings);
    for (std::size_t i = 0; i < sw.count; ++i) {
        // ngspice prints nine significant digits.
        EXPECT_NEAR(freqs[i], rows[i][0], 1e-8 * rows[i][0]);
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            const TComplex want{rows[i][2 * k + 1], rows[i][2 * k + 2]};
            const double mag = CAbs(want);
            // Results is one flat array, row after row. With three nodes a row has 12 values, so
            // frequency i = 2 and node k = 1 start at 2 * 12 + 4 = 28.
            const float* got = &r.run->Results[i * static_cast<std::size_t>(r.run->OutputCount) + 4 * k];
            EXPECT_NEAR(got[0], mag, 1e-6 * mag) << nodes[k] << " at " << freqs[i];
            EXPECT_NEAR(got[1], std::atan2(want.Im, want.Re) * 180 / std::numbers::pi, 1e-6 * 180)
                << nodes[k] << " at " << freqs[i];
            EXPECT_NEAR(got[2], want.Re, 1e-6 * mag);
            EXPECT_NEAR(got[3], want.Im, 1e-6 * mag);
        }
    }
}

// Every circuit is paired with every sweep: three times two, six tests.
INSTANTIATE_TEST_SUITE_P(Circuits, NgspiceScan, ::testing::Combine(::testing::ValuesIn(kAc), ::testing::ValuesIn(kSweeps)),
                         [](const auto& info) {
                             // Both names are joined, as in SeriesRlcLinear, because the circuit's
                             // name alone would occur once per sweep and test names must be
                             // unique.
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

}  // namespace solver_run_ngspice_test
