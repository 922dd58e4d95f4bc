// Whole runs of small linear networks against the independent nodal
// reference of tests/tools/trap_network.py: the steady state and every step
// of the trapezoidal recurrence in process, and the written plot file as the
// plot-file reader sees it.
#include "SolverRunFixture.h"

#include "solver/CircuitRun.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace solver_run_network_test {

using namespace solvertest;

namespace {

// Each netlist is solved twice, by RunOracle for the reference times, node values and phasors and
// by the run that MakeNetRun builds, and the two are compared node by node. Execute has to finish
// without Failed before phasors, captured steps or a plot file are read from the run. Both tests
// take their circuits from one table, so a row added there goes through the in-process check and
// the plot-file check alike. Tolerances are absolute and scale with the circuit's largest
// reference value.
struct Case {
    const char* name;
    const char* netlist;
};

// Every node gets a voltage probe in the plot-file check.
const Case kCases[] = {
    {"SeriesRlc", "dt 1e-5\ntmax 0.004\nfreq 50\nV N1 0 100 30 50 -1\nR N1 N2 10\nL N2 N3 0.1\nC N3 0 1e-5\n"},
    {"SeriesRlcBranch", "dt 2e-5\ntmax 0.004\nfreq 60\nV N1 0 10 -20 60 -1\nRLC N1 N2 5 0.02 2e-5\nR N2 0 50\n"},
    {"ParallelRlc", "dt 1e-5\ntmax 0.003\nfreq 50\nI N1 0 3 10 50 -1\nR N1 0 40\nL N1 0 0.05\nC N1 0 2e-4\n"},
    {"Ladder5", "dt 1e-5\ntmax 0.003\nfreq 50\nV S 0 1000 0 50 -1\nRLC S A1 1 0.01 1e-3\nC A1 0 1e-6\n"
                "RLC A1 A2 1 0.01 1e-3\nC A2 0 1e-6\nRLC A2 A3 1 0.01 1e-3\nC A3 0 1e-6\n"
                "RLC A3 A4 1 0.01 1e-3\nC A4 0 1e-6\nRLC A4 A5 1 0.01 1e-3\nC A5 0 1e-6\nR A5 0 500\n"},
    {"SharedSourceRow", "dt 1e-5\ntmax 0.002\nfreq 50\nV N1 0 100 0 50 -1\nV N1 0 40 90 50 -1\nR N1 N2 5\n"
                        "L N2 0 0.02\n"},
    {"FloatingSource", "dt 1e-5\ntmax 0.002\nfreq 50\nV N1 0 50 0 50 -1\nR N1 0 10\nV N2 N1 20 45 50 -1\n"
                       "R N2 N3 3\nC N3 0 1e-4\n"},
    {"LateSource", "dt 1e-5\ntmax 0.003\nfreq 50\nV N1 0 100 -90 50 0.0005\nR N1 N2 10\nL N2 0 0.01\n"},
};

// One scale for the whole circuit: a value near a zero crossing, or a node that stays small, is
// not held to a relative error of its own.
double Peak(const OracleResult& o) {
    double p = 0;
    for (const auto& row : o.values)
        for (double v : row)
            p = std::max(p, std::fabs(v));
    return p;
}

} // namespace

class NetworkRun : public ::testing::TestWithParam<Case> {};

TEST_P(NetworkRun, SteadyStateAndEveryStepMatchTheReference) {
    const Case& c = GetParam();
    const OracleResult o = RunOracle(c.netlist);
    // The step checks loop over the reference's rows, so an empty reference would compare nothing.
    ASSERT_FALSE(o.values.empty());
    NetRun r = MakeNetRun(c.netlist);
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    // A peak of 100 gives 1e-8, for phasors as well as steps, so a zero phasor can still be
    // compared.
    const double tol = 1e-10 * Peak(o);
    for (const std::string& node : o.nodes) {
        const int32_t row = r.Row(node);
        ASSERT_GE(row, 0) << node;
        const TComplex want = o.phasors.at(node);
        const TComplex got = r.run->PhasorV[static_cast<std::size_t>(row)];
        EXPECT_NEAR(got.Re, want.Re, tol) << node;
        EXPECT_NEAR(got.Im, want.Im, tol) << node;
    }
    ASSERT_EQ(r.capture->Values.size(), o.values.size());
    for (std::size_t n = 0; n < o.values.size(); ++n) {
        EXPECT_NEAR(r.capture->Times[n], o.times[n], 1e-15);
        // Captured values are indexed by the run's own row, the reference by position in o.nodes;
        // Row translates between them.
        for (std::size_t k = 0; k < o.nodes.size(); ++k)
            ASSERT_NEAR(r.capture->Values[n][static_cast<std::size_t>(r.Row(o.nodes[k]))], o.values[n][k], tol)
                << o.nodes[k] << " at step " << n;
    }
}

TEST_P(NetworkRun, PlotFileHoldsTheProbedNodesToFloatRounding) {
    const Case& c = GetParam();
    const OracleResult o = RunOracle(c.netlist);
    std::string net = c.netlist;
    // Probes follow the order of o.nodes, which is why column k of the plot file is compared with
    // node k below.
    for (const std::string& node : o.nodes)
        net += "PV " + node + " 0\n";
    NetRun r = MakeNetRun(net);
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    testsupport::TempDir dir;
    const auto file = dir / "case.pl4";
    WritePl4File(*r.run, file);
    const StoreDump d = DumpPlotFile(file.string());
    ASSERT_EQ(d.bus1.size(), o.nodes.size()) << d.text;
    ASSERT_EQ(d.t.size(), o.times.size()) << d.text;
    const double peak = Peak(o);
    for (std::size_t k = 0; k < o.nodes.size(); ++k) {
        EXPECT_EQ(d.types[k], 4);
        // The reader keeps names blank-padded to six characters.
        EXPECT_EQ(d.bus1[k], (o.nodes[k] + "      ").substr(0, 6));
    }
    for (std::size_t n = 0; n < o.times.size(); ++n) {
        // Single precision rounds by up to about 6e-8 of a value, so both limits sit just above
        // that; for a run of 0.004 s the time may be off by 4e-10 s.
        EXPECT_NEAR(d.t[n], o.times[n], 1e-7 * o.times.back());
        for (std::size_t k = 0; k < o.nodes.size(); ++k)
            ASSERT_NEAR(d.y[n][k], o.values[n][k], 2e-7 * peak) << o.nodes[k] << " at point " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Circuits, NetworkRun, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace solver_run_network_test
