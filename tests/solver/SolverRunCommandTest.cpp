// The solver command on a drawn circuit: result names, the plot file read
// back by the plot-file reader with its names and values, the listing
// head against a golden file (date fixed), and the probe values written
// back into the drawing.
#include "SolverRunFixture.h"

#include "solver/CircuitRun.h"
#include "tests/solver/DrawnCircuit.h"

#include "model/components/Probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace solver_run_command_test {

using namespace drawn;
using solvertest::DumpPlotFile;
using solvertest::StoreDump;

namespace {

constexpr std::time_t kNoon = 1797249600; // 14 December 2026, 12:00 UTC

} // namespace

TEST(RunCommand, ResultNameAndSimulationFolders) {
    EXPECT_EQ(SolverResultName("/r", "case.zod", "I"), std::filesystem::path("/r/caseI.zod"));
    EXPECT_EQ(SolverResultName("/r", "../up/case.zod", "I"), std::filesystem::path("/r/caseI.zod"));
    EXPECT_EQ(SimulationFileName("/r/case.pl4", 1), std::filesystem::path("/r/case.pl4"));
    EXPECT_EQ(SimulationFileName("/r/case.pl4", 3), std::filesystem::path("/r/2/case.pl4"));
}

TEST(RunCommand, WritesPlotAndListingAndStoresTheProbe) {
    Rlc rlc;
    testsupport::TempDir dir;
    const auto result =
        RunSolverCommand(rlc.c.circuit.list, rlc.c.circuit.header, TSolverHeader{}, dir.path(), "rlc.zod", kNoon);
    ASSERT_FALSE(result.Failed) << (result.Messages.empty() ? "" : result.Messages.front());
    EXPECT_EQ(result.Pl4, dir / "rlcI.pl4");
    EXPECT_EQ(result.Lis, dir / "rlcI.lis");

    const StoreDump d = DumpPlotFile(result.Pl4.string());
    ASSERT_EQ(d.bus1.size(), 1u) << d.text;
    EXPECT_EQ(d.types[0], 4);
    EXPECT_EQ(d.bus1[0], "N2    ");
    ASSERT_EQ(d.t.size(), 21u) << d.text;
    for (std::size_t n = 0; n < d.t.size(); ++n) {
        const double t = 1e-4 * static_cast<double>(n);
        EXPECT_NEAR(d.t[n], t, 1e-9);
        EXPECT_NEAR(d.y[n][0], 50 * std::cos(2 * std::numbers::pi * 50 * t + std::numbers::pi / 6), 1e-4) << n;
    }

    std::string lis = testsupport::readFile(result.Lis);
    const std::string base = (dir / "rlcI.zod").string();
    lis.replace(lis.find(base), base.size(), "<RESULT>");
    const std::string head = lis.substr(0, lis.find("Number of seconds used: "));
    const auto golden = testsupport::sourceDir() / "tests/solver/golden/rlc.lis.head";
    if (std::getenv("RZ_UPDATE_GOLDEN"))
        testsupport::writeFile(golden, head);
    EXPECT_EQ(head, testsupport::readFile(golden));

    EXPECT_NEAR(rlc.probe->GetMagnitude(1), 50, 1e-9);
    EXPECT_NEAR(rlc.probe->GetAngle(1), 30, 1e-9);
}

TEST(RunCommand, ComponentWithoutElementIsRefusedAndNothingWritten) {
    Rlc rlc;
    rlc.c.Load("lib/refobj1.sup", kBranch, {{}, {{"From", 1}, {"To", 1}}, true});
    testsupport::TempDir dir;
    EXPECT_THROW(RunSolverCommand(rlc.c.circuit.list, rlc.c.circuit.header, TSolverHeader{}, dir.path(), "rlc.zod",
                                  kNoon),
                 ESolverError);
    EXPECT_FALSE(std::filesystem::exists(dir / "rlcI.pl4"));
    EXPECT_FALSE(std::filesystem::exists(dir / "rlcI.lis"));
}

TEST(RunCommand, BadTimeStepIsRefused) {
    Rlc rlc;
    rlc.c.circuit.header.DeltaT = 0;
    testsupport::TempDir dir;
    EXPECT_THROW(RunSolverCommand(rlc.c.circuit.list, rlc.c.circuit.header, TSolverHeader{}, dir.path(), "rlc.zod"),
                 ESolverError);
}

}  // namespace solver_run_command_test
