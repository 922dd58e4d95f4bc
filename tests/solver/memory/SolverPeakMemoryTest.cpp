// The peak memory of rz-solve on the 2,000-node RLC ladder of
// bench_solver_process, one step from rest, as a whole process: the heap,
// reading, building and code-layout choices of rz-solve keep it under a
// bound with some room over what it takes today, so that a change which
// loses one of them fails here and not only in a benchmark's figure.
#include "bench/solver/LadderCase.h"
#include "bench/solver/ProcessRun.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace solver_peak_memory_test {

TEST(SolverPeakMemory, LadderOf2000NodesStaysUnderItsBound)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' own memory is no measure of the program's";
#else
    // Measured: 14.7 MiB on the 2,000-node ladder (bench_solver_process,
    // rz_1step_MiB). A lost choice costs more than the room left: the
    // function order alone is worth 1.9 MiB here.
    constexpr long kBoundKiB = 16 * 1024;
    testsupport::TempDir dir;
    rzbench::LadderCase ladder;
    ladder.sections = 1000;
    ladder.steps = 1;
    ladder.fromRest = true;
    const std::filesystem::path project = dir.path() / "ladder.qcp";
    rzbench::WriteLadderProject(ladder, testsupport::binaryDir() / "library/Rorazod.scl", project);
    std::filesystem::create_directories(dir.path() / "out");
    std::filesystem::create_directories(dir.path() / "config");
    const rzbench::ProcessFigures run =
        rzbench::RunProcess({(testsupport::binaryDir() / "tools/rz-solve/rz-solve").string(), project.string(),
                             "--out", (dir.path() / "out").string()},
                            {"XDG_CONFIG_HOME=" + (dir.path() / "config").string()});
    ASSERT_EQ(run.status, 0);
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "out/ladderI.pl4"));
    if (!run.ownPeak)
        GTEST_SKIP() << "the run's own peak cannot be read here (no tracing of a child)";
    EXPECT_LE(run.peakMiB * 1024, kBoundKiB) << "peak " << run.peakMiB << " MiB";
#endif
}

} // namespace solver_peak_memory_test
