// The fitter's road through the program: a frequency scan, KIZILCAY with the
// amplitude and the phase, the fitter stand-in started with an argument
// vector on the written file, and AGFPLOT of its result; the screens and the
// scripts against goldens (RZ_UPDATE_GOLDEN=1 rewrites them).
#include "tests/postproc/studies/FittingSupport.h"

#include <gtest/gtest.h>

namespace fitting_transcript_test {

namespace fs = std::filesystem;

namespace {

std::string runProgram(const fs::path& dir, const std::string& commands)
{
    return fittest::ProgramRun(dir, "filter_scan_polar.pl4", "SET NOGNU = 0\n" + commands).screen();
}

} // namespace

TEST(FittingTranscript, ScanToFitterInputToStandInToPlots)
{
    testsupport::TempDir dir;
    fittest::generate("gen_pl4.py", {"filter_scan_polar", dir.path().string()});
    std::string screens = runProgram(dir.path(), "KIZILCAY\n#1 2\nGO\n");
    ASSERT_TRUE(fs::exists(dir.path() / "kizil001.aft")) << screens;
    std::string out;
    ASSERT_EQ(testsupport::runCommand({(testsupport::sourceDir() / "tests/standins/fitter-standin").string(),
                                       (dir / "kizil001.aft").string()},
                                      &out),
              0)
        << out;
    ASSERT_TRUE(fs::exists(dir / "kizil001.agf"));
    // The next run's start-up clears the numbered input files of this one.
    const std::string aft = testsupport::readFile(dir / "kizil001.aft");
    screens += "=== second run\n" + runProgram(dir.path(), "AGFPLOT kizil001.agf\n");
    fittest::golden("fitting/transcript.txt", screens);
    EXPECT_FALSE(fs::exists(dir / "kizil001.aft"));
    fittest::golden("fitting/kizil001.aft", aft);
    fittest::golden("fitting/agfplo01.gnu", testsupport::readFile(dir / "agfplo01.gnu"));
    fittest::golden("fitting/agfplo02.gnu", testsupport::readFile(dir / "agfplo02.gnu"));
    EXPECT_FALSE(fs::exists(dir / "agfplo03.gnu"));
}

}  // namespace fitting_transcript_test
