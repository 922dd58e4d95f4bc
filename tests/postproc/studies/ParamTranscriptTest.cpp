// PARAM as a user runs it in the program, the keyboard closed after the
// lines given: the name dialogue's cases from the keyboard and from a
// command file, screens against goldens (RZ_UPDATE_GOLDEN=1 rewrites them).
#include "postproc/commands/startup.h"
#include "postproc/readers/MurvainHooks.h"
#include "postproc/studies/Param.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace param_transcript_test {

namespace fs = std::filesystem;

namespace {

void run(const std::vector<std::string>& argv)
{
    std::string out;
    if (testsupport::runCommand(argv, &out) != 0)
        throw std::runtime_error(out);
}

// The program over a scratch folder holding a plot file and one cable
// constants listing, case.lis.
struct ParamSession {
    testsupport::TempDir dir;
    pptest::Harness h;
    pp::Session s;
    pp::ReaderHooks hooks;
    pp::StudyRoutines study;

    ParamSession(const std::string& commandFile, std::vector<std::string> keys)
    {
        const std::string tools = (testsupport::sourceDir() / "tests/tools").string();
        run({testsupport::python(), tools + "/gen_pl4.py", "two_sine", dir.path().string()});
        run({testsupport::python(), tools + "/gen_lis.py", "cablec", dir.path().string()});
        fs::rename(dir / "cablec.lis", dir / "case.lis");
        fs::remove(dir / "cablec.json");
        testsupport::writeFile(dir / "param.txt", commandFile);
        h.con.workDir = dir.path();
        h.con.programFolder = dir.path().string() + "/";
        h.con.args = {"murvain", "two_sine.pl4"};
        for (std::string& k : keys)
            h.keys.push(std::move(k));
        hooks.TESTTI = pp::testtiForMurvain;
        hooks.read = pp::readForMurvain;
        pp::wireStudyListings(study);
        EXPECT_EQ(pp::runMurvain(s, h.con, hooks, {}, study), 0);
    }
    std::string screen() const
    {
        std::string text = h.out.str();
        const std::string d = dir.path().string();
        for (std::size_t p = text.find(d); p != std::string::npos; p = text.find(d, p))
            text.replace(p, d.size(), "<dir>");
        return text;
    }
};

void golden(const std::string& name, const std::string& text)
{
    const auto path = testsupport::sourceDir() / "tests/postproc/studies/golden" / name;
    if (std::getenv("RZ_UPDATE_GOLDEN")) {
        testsupport::writeFile(path, text);
        return;
    }
    EXPECT_EQ(text, testsupport::readFile(path)) << name;
}

const char* const kSettings = "SET NOSCREEN = 1\nSET NOGNU = 0\n";

TEST(ParamTranscript, NameCasesFromTheKeyboard)
{
    ParamSession r("", {"SET NOSCREEN = 1", "SET NOGNU = 0", "PARAM", "case.dat", "PARAM", "END", "PARAM", "End",
                        "PARAM", "", "PARAM", "DIR", "0", "case", "PARAM"});
    golden("param_keyboard.txt", r.screen());
    // case.dat and, after DIR and 0, case: two runs of six plots.
    EXPECT_TRUE(fs::exists(r.dir / "parame12.gnu"));
    EXPECT_FALSE(fs::exists(r.dir / "parame13.gnu"));
    EXPECT_EQ(r.h.keys.left(), 0u);
}

TEST(ParamTranscript, AloneInACommandFile)
{
    ParamSession r(std::string(kSettings) + "PARAM\ncase\nPARAM nope.lis\nPARAM\n", {"@param.txt"});
    golden("param_command_file.txt", r.screen());
    EXPECT_TRUE(fs::exists(r.dir / "parame06.gnu"));
    EXPECT_FALSE(fs::exists(r.dir / "parame07.gnu"));
}

} // namespace

}  // namespace param_transcript_test
