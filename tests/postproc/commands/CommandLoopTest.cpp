// The command loop as a user runs it: a plot file named on the command line,
// command files started from the keyboard, keyboard input that ends.
// Console and log are compared with goldens (RZ_UPDATE_GOLDEN=1 rewrites them).
#include "postproc/commands/startup.h"
#include "postproc/readers/MurvainHooks.h"
#include "tests/postproc/commands/FakeRoutines.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace command_loop_test {

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

struct LoopRun {
    TempDir dir;
    pptest::Harness h;
    pp::Session s;
    pp::ReaderHooks hooks;
    pptest::FakeRoutines f;
    int rc = -1;

    explicit LoopRun(std::vector<std::string> keys)
    {
        std::string out;
        if (testsupport::runCommand({testsupport::python(), (testsupport::sourceDir() / "tests/tools/gen_pl4.py").string(),
                                     "two_sine", dir.path().string()},
                                    &out) != 0)
            throw std::runtime_error(out);
        h.con.workDir = dir.path();
        h.con.programFolder = dir.path().string() + "/";
        h.con.args = {"murvain", "two_sine.pl4"};
        for (std::string& k : keys)
            h.keys.push(std::move(k));
        hooks.TESTTI = pp::testtiForMurvain;
        hooks.read = pp::readForMurvain;
        // The fakes show on the console what the loop handed them.
        auto parse = f.r.GETVAR;
        f.r.GETVAR = [this, parse](pp::Session& s, pp::Console& con, const std::string& line, pp::CurveList& k, pp::SignList& sg) {
            con.print("[GETVAR " + line + "]\n");
            return parse(s, con, line, k, sg);
        };
        f.r.COMPLOT = [](pp::Session&, pp::Console& con, const pp::DrawSettings& d) {
            con.print("[COMPLOT curves " + std::to_string(d.NCURVE) + ", plot " + std::to_string(d.NPLOT) + "]\n");
        };
    }
    void file(const std::string& name, const std::string& text) { testsupport::writeFile(dir / name, text); }
    void run() { rc = pp::runMurvain(s, h.con, hooks, f.r); }
    // The scratch folder's name is not part of a golden.
    std::string scrub(std::string text) const
    {
        const std::string d = dir.path().string();
        for (std::size_t p = text.find(d); p != std::string::npos; p = text.find(d, p))
            text.replace(p, d.size(), "<dir>");
        return text;
    }
};

void golden(const std::string& name, const std::string& got)
{
    const fs::path p = testsupport::sourceDir() / "tests/postproc/commands/golden" / name;
    if (std::getenv("RZ_UPDATE_GOLDEN")) {
        fs::create_directories(p.parent_path());
        testsupport::writeFile(p, got);
        return;
    }
    EXPECT_EQ(got, testsupport::readFile(p)) << name;
}

} // namespace

TEST(CommandLoop, TranscriptOfLoopsCommentsAndNestedFiles)
{
    LoopRun r({"@loop3.txt", "  ", "{ only a remark", "@missing.txt", "@ loops.txt"});
    r.file("loop3.txt", "c this file loops over the curves\n"
                        "#1 2 { both curves\n"
                        "LOOP 3\n"
                        "#[] and [] again\n"
                        "go\n"
                        "endloop\n"
                        "@loops.txt\n"
                        "\n"
                        "C\n"
                        "pause\n");
    r.file("loops.txt", "loop 0\n"
                        "#1\n"
                        "go\n"
                        "endloop\n"
                        "LOOP -1\n"
                        "#2\n"
                        "go\n"
                        "ENDLOOP\n"
                        "nonsense here\n"
                        "#[]\n"
                        "Go\n");
    r.run();
    EXPECT_EQ(r.rc, 0);
    golden("loop_console.txt", r.scrub(r.h.out.str()));
    golden("loop_log.txt", r.scrub(testsupport::readFile(r.dir / "murvain.log")));
    // LOOP 3 ran its block three times with the pass number in the line;
    // LOOP 0 and -1 ran theirs once; "[]" outside a loop stays.
    std::string requests;
    for (const pptest::Call& c : r.f.calls)
        requests += c.args + "|";
    EXPECT_EQ(requests, "#1 2|#001 and [] again|#002 and [] again|#003 and [] again|#1|#2|#[]|");
    EXPECT_EQ(r.s.next.NPLOT, 4);
    EXPECT_EQ(r.s.run.ILOOP, 0);
}

TEST(CommandLoop, FileEndingInsideALoopAndDuringAnswers)
{
    LoopRun r({"@open.txt", "@answers.txt"});
    // The loop stays active after its file ends: the next file's LOOP is skipped
    // and its "[]" carries the pass number still.
    r.file("open.txt", "loop 2\n#1\n");
    r.file("answers.txt", "loop 5\n#[]\nx-y\n");
    r.run();
    EXPECT_EQ(r.s.run.ILOOP, 1);
    EXPECT_EQ(r.s.run.NLOOP, 2);
    EXPECT_EQ(r.f.calls.back().args, "#001");

    // A command whose answer meets the end of the file reads it as end of input.
    LoopRun xy({"@xy.txt"});
    xy.file("xy.txt", "x-y plot\n#1 2\ngo\n");
    xy.run();
    EXPECT_EQ(xy.h.count("  SEND AXIS LIMITS [<CR> to use just-displayed extrema ] :"), 1);
    EXPECT_EQ(xy.h.count("[COMPLOT curves 1, plot 1]"), 1);
    EXPECT_EQ(xy.rc, 0);
}

}  // namespace command_loop_test
