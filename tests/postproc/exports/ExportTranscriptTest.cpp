// The exports through the program's own command loop and wiring, driven by a
// command file: ALL on the command line and a plot request, the counter that
// names the files, answers that look like shell commands, a refusal of the
// loaded file, and a command file that ends at the name question.
#include "postproc/commands/startup.h"
#include "postproc/exports/CurveExports.h"
#include "postproc/plot/PlotWiring.h"
#include "postproc/readers/MurvainHooks.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/exports/FixedClock.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace export_transcript_test {

namespace fs = std::filesystem;

namespace {

using exporttest::saturday;

struct ExportRun {
    testsupport::TempDir dir;
    pptest::Harness h;
    pp::Session s;
    pp::ReaderHooks hooks;
    pp::PlotRoutines plot;
    std::string source;
    int rc = -1;

    explicit ExportRun(const std::string& commands)
    {
        std::string out;
        if (testsupport::runCommand({testsupport::python(),
                                     (testsupport::sourceDir() / "tests/tools/gen_pl4.py").string(), "exports_source",
                                     dir.path().string()},
                                    &out) != 0)
            throw std::runtime_error(out);
        source = testsupport::readFile(dir / "exports_source.pl4");
        testsupport::writeFile(dir / "run.txt", "SET NOSCREEN = 1\n" + commands);
        h.con.workDir = dir.path();
        h.con.programFolder = dir.path().string() + "/";
        h.con.args = {"murvain", "exports_source.pl4"};
        h.keys.push("@run.txt");
        hooks.TESTTI = pp::testtiForMurvain;
        hooks.read = pp::readForMurvain;
        pp::wirePlotRoutines(plot);
        pp::wireCurveExports(plot, saturday);
        rc = pp::runMurvain(s, h.con, hooks, plot);
    }
    std::string screen() const { return h.out.str(); }
    std::set<std::string> files() const
    {
        std::set<std::string> r;
        for (const auto& e : fs::directory_iterator(dir.path()))
            r.insert(e.path().filename().string());
        return r;
    }
    std::string file(const std::string& name) const { return testsupport::readFile(dir / name); }
};

} // namespace

TEST(ExportTranscript, CommandFileExportsAndAnAbandonedQuestion)
{
    ExportRun r("MATLAB ALL\n"
                "MATKA\n"
                "#1 3\n"
                "GO\n"
                "MATHCAD all\n"
                "SAVE ALL\n"
                "x;touch pwned\n"
                "CSV ALL\n"
                "\n"
                "$(touch y)\n"
                "RELAY ALL\n"
                "\n"
                "exports_source.pl4\n"
                "SAVE ALL\n");
    ASSERT_EQ(r.rc, 0) << r.screen();
    const std::string screen = r.screen();

    // Every export counts; the matrix files carry the count.
    const std::string base = "exports_source";
    for (const std::string& line : {" The MATLAB file " + base + "01.mat was written\n",
                                    " The MATHEMATICA file " + base + "02.m was written\n",
                                    " The MATHCAD data file  " + base + "03.prn was written\n",
                                    " The configuration file " + base + "03.cfg was written\n"})
        EXPECT_NE(screen.find(line), std::string::npos) << line << screen;
    EXPECT_EQ(r.s.next.NEXPORT, 7);

    // The answers are file names, nothing else; the loaded file is refused;
    // the command file's end at the last question writes nothing.
    EXPECT_NE(screen.find(" exports_source.pl4 is an input of this export: nothing written."), std::string::npos);
    EXPECT_NE(screen.find("No file name: nothing written."), std::string::npos);
    EXPECT_EQ(r.file("exports_source.pl4"), r.source);
    EXPECT_EQ(r.files(), (std::set<std::string>{"exports_source.pl4", "run.txt", "murvain.log",
                                                "exports_source01.mat", "exports_source02.m",
                                                "exports_source03.prn", "exports_source03.cfg", "x;touch pwned",
                                                "$(touch y)"}))
        << screen;

    // The MATLAB file of the fixed clock; the plot request's two curves in MATKA.
    EXPECT_EQ(r.file("exports_source01.mat").substr(0, 49), "# Created by murvain Sat  5-Set-2026 10: 5:  \r\n# ");
    const std::string m = r.file("exports_source02.m");
    EXPECT_NE(m.find("\r\nvBUSA           = {\r\n"), std::string::npos);
    EXPECT_NE(m.find("\r\niBUSABUSB       = {\r\n"), std::string::npos);
    EXPECT_EQ(m.find("GEN"), std::string::npos);
    // A PISA file and a CSV file under the answered names.
    EXPECT_EQ(static_cast<unsigned char>(r.file("x;touch pwned")[0]), 0x84);
    EXPECT_EQ(r.file("$(touch y)").substr(0, 12), "       Time,");
}

// The command files that the help file (murvain.hlp, beside Murvain) gives
// for the exports that ask a file name (a line "  In a command file ...:"
// and the lines below it indented by five), run as written: each writes the file
// its last line names, and no answer is taken for another question. The
// exports that ask a name at GO must each show such a file.
TEST(ExportTranscript, TheHelpsCommandFilesWriteTheFilesTheyName)
{
    std::istringstream help(testsupport::readFile(testsupport::sourceDir() / "postproc/commands/murvain.hlp"));
    std::map<std::string, std::vector<std::string>> blocks;
    std::string topic;
    bool inBlock = false;
    for (std::string line; std::getline(help, line);) {
        if (!line.empty() && line[0] != ' ' && line.find(':') != std::string::npos) {
            topic = line.substr(0, line.find(':'));
            inBlock = false;
        } else if (line.rfind("  In a command file", 0) == 0 && line.back() == ':') {
            inBlock = true;
            blocks[topic];
        } else if (inBlock && line.rfind("     ", 0) == 0) {
            blocks[topic].push_back(line.substr(5));
        } else {
            inBlock = false;
        }
    }
    for (const char* asksAtGo : {"CSV", "RELAY", "SAVE", "TYPE1"})
        EXPECT_TRUE(blocks.count(asksAtGo)) << asksAtGo << " shows no command file";
    for (const auto& [name, lines] : blocks) {
        SCOPED_TRACE(name);
        ASSERT_GE(lines.size(), 2u);
        std::string commands;
        for (const std::string& l : lines)
            commands += l + "\n";
        ExportRun r(commands + "stop\n");
        EXPECT_EQ(r.rc, 0) << r.screen();
        const std::string written = lines.back();
        ASSERT_TRUE(fs::exists(r.dir / written)) << r.screen();
        EXPECT_GT(fs::file_size(r.dir / written), 100u);
        // Nothing under a name that is a line of the file meant for another
        // question.
        for (const std::string& l : lines) {
            if (l != written) {
                EXPECT_FALSE(fs::exists(r.dir / l)) << l;
            }
        }
        EXPECT_FALSE(fs::exists(r.dir / "stop"));
    }
}

}  // namespace export_transcript_test
