// Every example project through the XML form and back with the standard
// component library, and the XML form itself, solved by tools/rz-solve:
// the plot files match the original's byte for byte but for the date, and
// an example the solver refuses is refused alike in every form.
#include "SolverRunFixture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace solver_examples_round_trip_test {

namespace fs = std::filesystem;
using solvertest::IntAt;

namespace {

std::string Tool(const char* name) { return (testsupport::binaryDir() / "tools" / name / name).string(); }

int RunTool(const std::vector<std::string>& argv, std::string& out) { return testsupport::runCommand(argv, &out, true); }

// The plot files under `dir`, by their path inside it.
std::vector<fs::path> PlotFiles(const fs::path& dir) {
    std::vector<fs::path> files;
    if (!fs::exists(dir))
        return files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().extension() == ".pl4")
            files.push_back(fs::relative(e.path(), dir));
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TEST(ExamplesRoundTrip, XmlFormAndBackSolveToTheSamePlotFiles) {
    const std::string library = (testsupport::binaryDir() / "library/Rorazod.scl").string();
    std::vector<fs::path> examples;
    for (const auto& e : fs::directory_iterator(testsupport::sourceDir() / "examples"))
        if (e.path().extension() == ".qcp")
            examples.push_back(e.path());
    std::sort(examples.begin(), examples.end());
    ASSERT_FALSE(examples.empty());
    for (const fs::path& example : examples) {
        SCOPED_TRACE(example.filename().string());
        const std::string stem = example.stem().string();
        testsupport::TempDir dir;
        std::string log;
        const fs::path xml = dir / (stem + ".xml");
        ASSERT_EQ(RunTool({Tool("rz-proj"), "convert", example.string(), xml.string()}, log), 0) << log;
        fs::create_directories(dir / "back");
        const fs::path back = dir / "back" / (stem + ".qcp");
        ASSERT_EQ(RunTool({Tool("rz-proj"), "convert", xml.string(), back.string(), "--library", library}, log), 0) << log;
        const int status = RunTool({Tool("rz-solve"), "--out", (dir / "original").string(), example.string()}, log);
        EXPECT_EQ(RunTool({Tool("rz-solve"), "--out", (dir / "round").string(), back.string()}, log), status) << log;
        EXPECT_EQ(RunTool({Tool("rz-solve"), "--library", library, "--out", (dir / "xml").string(), xml.string()}, log),
                  status)
            << log;

        const std::vector<fs::path> files = PlotFiles(dir / "original");
        EXPECT_EQ(files.empty(), status != 0);
        for (const char* form : {"round", "xml"}) {
            SCOPED_TRACE(form);
            EXPECT_EQ(PlotFiles(dir / form), files);
            for (const fs::path& f : files) {
                const std::string want = testsupport::readFile(dir / "original" / f);
                const std::string got = testsupport::readFile(dir / form / f);
                // The run went somewhere: more than the row at t = 0.
                const int32_t values = IntAt(want, 48) / 2;
                EXPECT_GT((IntAt(want, 56) - IntAt(want, 52)) / (4 * (values + 1)), 1) << f;
                ASSERT_GE(got.size(), 20u) << f;
                EXPECT_TRUE(got.compare(20, std::string::npos, want, 20) == 0) << f;
            }
        }
    }
}

}  // namespace solver_examples_round_trip_test
