// The demonstration page on every device, each file checked by an independent
// reader; the recording of the page against its golden; the screen under Xvfb.
#include "tests/postproc/plotkit/OfficeConvert.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace devices_test {

namespace fs = std::filesystem;
using testsupport::runCommand;

namespace {

// The demo runs as a separate program from the build tree, so it must be built before these tests
// can pass.
std::string demo() { return (testsupport::binaryDir() / "tools/plotkit-demo/plotkit-demo").string(); }

// Looks in three fixed folders and not along PATH. A program installed elsewhere counts as
// missing, and the check that needs it is skipped.
bool have(const std::string& program)
{
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
        if (::access((std::string(dir) + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// Runs the demo once for the whole suite and shares its folder, exit status and output through
// statics. The tests just read that folder and put their own results in scratch folders; a stray
// file there would upset the exact listing in the first test. Each test checks status_ first,
// since the files mean nothing after a failed run.
class DemoFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Held by pointer so that the folder exists from here until TearDownTestSuite deletes it.
        dir_ = new testsupport::TempDir;
        std::string out;
        status_ = runCommand({demo(), "--devices", "png,pdf,svg,eps,hpgl,ppm,bmp,gif,cgm,wmf,java", "--out",
                              dir_->path().string(), "--name", "demo"},
                             &out);
        output_ = out;
    }
    static void TearDownTestSuite() { delete dir_; }
    // Takes the extension with its dot. It is not always the device name: hpgl writes .plt and
    // java writes .jav.
    static fs::path file(const std::string& ext) { return dir_->path() / ("demo" + ext); }
    static testsupport::TempDir* dir_;
    static int status_;
    static std::string output_;
};

testsupport::TempDir* DemoFiles::dir_ = nullptr;
// Starts at -1 so that a demo that was never run does not look like a success.
int DemoFiles::status_ = -1;
std::string DemoFiles::output_;

} // namespace

TEST_F(DemoFiles, EveryDeviceWritesExactlyItsOwnFile)
{
    ASSERT_EQ(status_, 0) << output_;
    // A set, because a directory is listed in no particular order. Comparing whole sets catches a
    // missing file as well as a surplus one.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_->path()))
        names.insert(e.path().filename().string());
    const std::set<std::string> expected{"demo.png", "demo.pdf", "demo.svg", "demo.eps", "demo.plt", "demo.ppm",
                                         "demo.bmp", "demo.gif", "demo.cgm", "demo.wmf", "demo.jav"};
    EXPECT_EQ(names, expected);
}

TEST_F(DemoFiles, IndependentReadersAcceptEveryFile)
{
    ASSERT_EQ(status_, 0) << output_;
    testsupport::TempDir scratch;
    const std::string s = scratch.path().string();
    struct Check {
        const char* ext;
        const char* program;
        std::vector<std::string> argv;
        const char* expect;  // text the reader must print, or empty
    };
    // The page is A4 landscape, 297 x 210 mm or 841.89 x 595.276 points, and the raster size of
    // 1200 x 848 keeps that ratio of about 1.414. The SVG is both rendered and parsed as XML, and
    // the GIF both decoded and measured.
    const std::vector<Check> checks{
        {".pdf", "pdfinfo", {"pdfinfo", file(".pdf")}, "Page size:       841.89 x 595.276 pts (A4)"},
        {".svg", "rsvg-convert", {"rsvg-convert", "-o", s + "/svg.png", file(".svg")}, ""},
        {".svg", "xmllint", {"xmllint", "--noout", file(".svg")}, ""},
        {".eps", "gs", {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=nullpage", file(".eps")}, ""},
        {".plt", "hp2xx", {"hp2xx", "-q", "-m", "png", "-f", s + "/hp.png", file(".plt")}, ""},
        {".png", "identify", {"identify", "-format", "%m %w %h", file(".png")}, "PNG 1200 848"},
        {".ppm", "identify", {"identify", "-format", "%m %w %h", file(".ppm")}, "PPM 1200 848"},
        {".bmp", "identify", {"identify", "-format", "%m %w %h", file(".bmp")}, "BMP3 1200 848"},
        {".gif", "convert", {"convert", file(".gif"), s + "/gif.png"}, ""},
        {".gif", "identify", {"identify", "-format", "%m %w %h", file(".gif")}, "GIF 1200 848"},
        {".wmf", "wmf2svg", {"wmf2svg", "-o", s + "/wmf.svg", file(".wmf")}, ""},
    };
    for (const auto& c : checks) {
        // A missing reader drops its own row with a printed note, and the test can still pass.
        if (!have(c.program)) {
            std::printf("%s not installed: %s not checked\n", c.program, c.ext);
            continue;
        }
        std::string out;
        EXPECT_EQ(runCommand(c.argv, &out), 0) << c.program << " refused " << c.ext << ": " << out;
        if (*c.expect) {
            EXPECT_NE(out.find(c.expect), std::string::npos) << c.program << ": " << out;
        }
    }
    // The exit status alone would let an almost empty picture through, so the converted file must
    // also have some size.
    if (have("hp2xx")) {
        EXPECT_GT(fs::file_size(s + "/hp.png"), 1000u);
    }
    // Lettering has to arrive in the WMF as text; drawn as strokes it would leave no text element
    // in the converted SVG.
    if (have("wmf2svg")) {
        EXPECT_NE(testsupport::readFile(s + "/wmf.svg").find("<text"), std::string::npos);
    }
}

TEST_F(DemoFiles, JavaSourceCompiles)
{
    ASSERT_EQ(status_, 0) << output_;
    if (!have("javac"))
        GTEST_SKIP() << "javac not installed";
    testsupport::TempDir scratch;
    // javac wants the .java extension; the class is not public, so any file name will do
    fs::copy_file(file(".jav"), scratch / "Demo.java");
    std::string out;
    EXPECT_EQ(runCommand({"javac", "-d", scratch.path().string(), (scratch / "Demo.java").string()}, &out), 0) << out;
    // The class file takes its name from the class in the source, here demo, and not from the
    // copied file's name Demo.java.
    EXPECT_TRUE(fs::exists(scratch / "demo.class")) << out;
}

TEST_F(DemoFiles, CgmOpensInLibreOffice)
{
    ASSERT_EQ(status_, 0) << output_;
    if (!have("soffice"))
        GTEST_SKIP() << "soffice (libreoffice-impress-nogui) not installed";
    testsupport::TempDir scratch;
    std::string out;
    // Fatal on failure, because the next check reads the demo.pdf that this conversion leaves in
    // the scratch folder.
    ASSERT_TRUE(plotkit_test::convertToPdfWithOffice(file(".cgm"), scratch.path(), out)) << out;
    std::string info;
    EXPECT_EQ(runCommand({"pdfinfo", (scratch / "demo.pdf").string()}, &info), 0) << info;
}

TEST(DemoRecording, MatchesTheGolden)
{
    testsupport::TempDir dir;
    std::string out;
    ASSERT_EQ(runCommand({demo(), "--record", (dir / "page.txt").string()}, &out), 0) << out;
    const std::string got = testsupport::readFile(dir / "page.txt");
    const fs::path golden = testsupport::sourceDir() / "tests/postproc/plotkit/demo-page.golden";
    if (std::getenv("PLOTKIT_UPDATE_GOLDEN"))
        testsupport::writeFile(golden, got);
    const std::string want = testsupport::readFile(golden);
    if (got != want) {
        size_t i = 0;
        while (i < got.size() && i < want.size() && got[i] == want[i])
            ++i;
        const size_t line = size_t(std::count(got.begin(), got.begin() + std::ptrdiff_t(i), '\n')) + 1;
        ADD_FAILURE() << "recording differs from the golden at line " << line;
    }
}

TEST(Screen, WithoutDisplayTheScreenIsSkippedWithOneLine)
{
    const char* saved = std::getenv("DISPLAY");
    // Copied before the variable is removed, since the pointer from getenv need not stay valid
    // after that. The demo inherits this process's environment, so the variable has to be removed
    // here.
    std::string keep = saved ? saved : "";
    ::unsetenv("DISPLAY");
    std::string out;
    const int rc = runCommand({demo(), "--devices", "xwin"}, &out);
    // Restored before the first check, so later tests find the display again whatever the result.
    // Testing the pointer and not the text also brings back a variable that was set but empty.
    if (saved)
        ::setenv("DISPLAY", keep.c_str(), 1);
    // A missing display is no error: the demo must exit with 0 and print exactly one line saying
    // so.
    EXPECT_EQ(rc, 0) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("skipped"), std::string::npos) << out;
}

TEST(Screen, UnderXvfbTheWindowDrawsAndClosesOnTheKey)
{
    for (const char* p : {"Xvfb", "xdotool", "import"})
        if (!have(p))
            GTEST_SKIP() << p << " not installed";
    std::string out;
    // Two scripts are nested: the first gets the second, with its interpreter and the demo's path,
    // as the command to run.
    const int rc = runCommand({testsupport::python(), (testsupport::sourceDir() / "tests/tools/with_xvfb.py").string(),
                               testsupport::python(),
                               (testsupport::sourceDir() / "tests/postproc/plotkit/screen_check.py").string(), demo()},
                              &out);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("closed on key"), std::string::npos) << out;
}

}  // namespace devices_test
