// The time loop steps runs of plain branches through their blocks instead of
// a call through each element: the results must be those of the calls, bit
// for bit, with switches and a diode changing the network mid-run between
// branches of every stepped kind.
#include "EventsFixture.h"

#include "solver/elements/SolverBranch.h"
#include "solver/elements/SolverSwitch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace solver_events_branch_blocks_test {

using namespace eventstest;

namespace {

// Static resistors, the branches of the netlist, then more branch kinds
// between the switching elements, so that the runs of branches and the
// elements stepped one by one interleave; current sources join nodes of
// several branches, where the order of the injections shows in the last
// bits of the solution.
NetRun MixedRun(bool blocks) {
    const std::string netlist = "dt 1e-5\ntmax 0.012\nfreq 50\nV N1 0 100 20 50 -1\nR N1 N2 1\nL N2 N3 0.01\n"
                                "C N3 0 2e-5\nRLC N3 N4 2 0.005 1e-5\nRLC N4 0 5 0.002 0\nR N6 N7 3\nR N7 N8 4\n"
                                "R N9 0 10\nI N8 0 2 0 50 -1\nI N3 0 1.5 10 50 -1\nI N4 0 0.7 30 50 -1\n";
    NetRun r = MakeEventRun(netlist, [](TSolverThread& run) {
        TRunContext& ctx = run.Context();
        const TBuildOptions options{};
        run.AddElement(std::make_unique<TSolverSwitch>(
            ctx, Drawn("TSWITCH", {-1, 0.005, 0, 0, 0}, {{"N3"}, {"N5"}}), options));
        run.AddElement(std::make_unique<TSolverBranch>(ctx, Drawn("CAP_RS", {1e-5, 0.3}, {{"N5"}, {"0"}}), options));
        run.AddElement(std::make_unique<TSolverBranch>(ctx, Drawn("IND_RP", {0.02, 0.5}, {{"N5"}, {"0"}}), options));
        run.AddElement(std::make_unique<TSolverSwitch>(
            ctx, Drawn("TSWITCH", {0.003, 1, 0, 0, 0}, {{"N2"}, {"N6"}}), options));
        run.AddElement(std::make_unique<TSolverBranch>(
            ctx, Drawn("RLCY3", {1, 0.01, 1e-5, 2, 0.02, 0, 3, 0, 2e-5}, {{"N6", "N7", "N8"}, {"0"}}), options));
        run.AddElement(std::make_unique<TSolverBranch>(ctx, Drawn("PQU", {2e3, -1e3, 100}, {{"N4"}, {"0"}}), options));
        run.AddElement(std::make_unique<TSolverSwitch>(
            ctx, Drawn("DIODE", {0, 0, 0, 0, 0.01}, {{"N4"}, {"N9"}}), options));
        run.AddElement(std::make_unique<TSolverBranch>(
            ctx, Drawn("RLC3", {1, 0.01, 1e-5, 2, 0.02, 0, 3, 0, 2e-5}, {{"N6", "N7", "N8"}, {"0", "0", "0"}}),
            options));
    });
    r.run->StepBranchBlocks = blocks;
    r.run->Execute();
    return r;
}

} // namespace

TEST(BranchBlocks, SameResultsAsSteppingEachBranch) {
    const NetRun calls = MixedRun(false);
    const NetRun blocks = MixedRun(true);
    ASSERT_FALSE(calls.run->Failed) << calls.run->Log();
    ASSERT_FALSE(blocks.run->Failed) << blocks.run->Log();
    // The network changes mid-run: both switches and the diode act.
    for (const char* change : {"Switch N3-N5 change state to 0", "Switch N2-N6 change state to 1", "N4-N9"})
        EXPECT_NE(calls.run->Log().find(change), std::string::npos) << change << "\n" << calls.run->Log();
    ASSERT_EQ(calls.capture->Times, blocks.capture->Times);
    ASSERT_EQ(calls.capture->Values.size(), blocks.capture->Values.size());
    for (std::size_t i = 0; i < calls.capture->Values.size(); ++i) {
        const std::vector<double>& a = calls.capture->Values[i];
        const std::vector<double>& b = blocks.capture->Values[i];
        ASSERT_EQ(a.size(), b.size());
        ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0) << "at t = " << calls.capture->Times[i];
    }
    EXPECT_EQ(calls.run->Results, blocks.run->Results);
}

} // namespace solver_events_branch_blocks_test
