// The multi-run split as a user runs it: studies of every plot-file variant
// written by tests/tools/gen_pl4_split.py, each split and every run file read
// back and compared with the generator's own file of that run alone, its
// header checked field by field by tests/tools/check_runfile.py; damaged
// inputs; the dialogue.
#include "postproc/commands/session.h"
#include "postproc/commands/startup.h"
#include "postproc/multirun/Dice.h"
#include "postproc/multirun/Lee54.h"
#include "postproc/readers/MurvainHooks.h"
#include "postproc/readers/PlotReaders.h"
#include "postproc/readers/Testti.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace split_test {

namespace fs = std::filesystem;

namespace {

fs::path generated(const char* what)
{
    static std::map<std::string, std::unique_ptr<testsupport::TempDir>> dirs;
    auto& d = dirs[what];
    if (!d) {
        d = std::make_unique<testsupport::TempDir>();
        std::string out;
        const int rc = testsupport::runCommand({testsupport::python(),
                                                (testsupport::sourceDir() / "tests/tools/gen_pl4_split.py").string(),
                                                what, d->path().string()},
                                               &out);
        if (rc != 0)
            throw std::runtime_error("gen_pl4_split.py failed: " + out);
    }
    return d->path();
}

// What a plot command can see of a file once read: names, types and points.
std::string contents(const fs::path& file)
{
    std::ostringstream console, log;
    pp::SharedData d;
    std::string name = file.string();
    d.KFORM = pp::variantOf(name, nullptr);
    d.FILENAME = name;
    const pp::ReaderIo io{console, &log, false, {}};
    if (pp::readPlotFile(d, io) != pp::ReadOutcome::Read)
        return "not read";
    const auto& h = d.hdr;
    const auto& c = d.curves;
    std::ostringstream s;
    s.precision(17);
    s << "NUMVAR " << h.NUMVAR << " NPOINT " << h.NPOINT << " types " << h.NTYPE4 << ' ' << h.NTYPE8 << ' '
      << h.NTYPE9 << '\n';
    for (int k = 0; k < h.NUMVAR; ++k)
        s << c.VTYPE[k] << " [" << c.BUS1[k] << "][" << c.BUS2[k] << "]\n";
    for (int k = 0; k < h.NTYPE4; ++k)
        s << c.LIST4[k] << ' ';
    for (int k = 0; k < h.NTYPE8; ++k)
        s << c.LIST8[k] << ' ';
    for (int k = 0; k < h.NTYPE9; ++k)
        s << c.LIST9[k] << ' ';
    s << '\n';
    for (int q = 1; q <= h.NPOINT; ++q) {
        s << c.TPOINT[q - 1];
        for (int k = 1; k <= h.NUMVAR; ++k)
            s << ' ' << c.y(q, k);
        s << '\n';
    }
    return s.str();
}

std::set<std::string> filesIn(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// The command over a scratch folder, answers from the keyboard lines given.
struct Split {
    testsupport::TempDir dir;
    pptest::Harness h;
    pp::Session s;

    explicit Split(std::vector<std::string> keys = {})
    {
        h.con.workDir = dir.path();
        for (auto& k : keys)
            h.keys.push(std::move(k));
    }
    void copyStudy(const std::string& study)
    {
        for (const auto& e : fs::directory_iterator(generated("all") / study))
            if (e.path().extension() == ".pl4")
                fs::copy_file(e.path(), dir / e.path().filename());
    }
    void run(const std::string& line, int kfile = 0) { pp::LEE54(s, h.con, line, kfile); }
    std::set<std::string> runFiles() const
    {
        std::set<std::string> r;
        for (const auto& n : filesIn(dir.path()))
            if (n.size() > 5 && n.compare(0, 5, "case.") == 0 && n != "case.pl4")
                r.insert(n);
        return r;
    }
};

std::string checkRunFile(const fs::path& file, const std::string& time19, bool single)
{
    std::vector<std::string> argv{testsupport::python(),
                                  (testsupport::sourceDir() / "tests/tools/check_runfile.py").string(),
                                  file.string(), time19};
    if (single)
        argv.push_back("single");
    std::string out;
    testsupport::runCommand(argv, &out);
    return out;
}

class Studies : public ::testing::TestWithParam<const char*> {};

} // namespace

// Every variant, and the edge cases as studies of their own: each run file
// holds what the run alone holds, and its header is the written layout.
TEST_P(Studies, EveryRunFileEqualsItsRunAlone)
{
    const std::string study = GetParam();
    Split sp;
    sp.copyStudy(study);
    sp.run("54321 case.pl4");
    std::set<std::string> expected;
    for (const auto& e : fs::directory_iterator(generated("all") / study)) {
        const std::string n = e.path().filename().string();
        if (n.compare(0, 7, "expect.") != 0)
            continue;
        const std::string run = "case." + n.substr(7);
        expected.insert(run);
        ASSERT_TRUE(fs::exists(sp.dir / run)) << run << "\n" << sp.h.out.str();
        EXPECT_EQ(contents(sp.dir / run), contents(e.path())) << run;
        std::string time19 = testsupport::readFile(e.path()).substr(1, 19);
        EXPECT_EQ(checkRunFile(sp.dir / run, time19, study.compare(0, 7, "salford") == 0), "ok\n") << run;
        const bool echoed = sp.h.out.str().find(" " + run + "\n") != std::string::npos;
        EXPECT_EQ(echoed, study.compare(0, 7, "salford") != 0) << run;
    }
    EXPECT_EQ(sp.runFiles(), expected) << sp.h.out.str();
}

INSTANTIATE_TEST_SUITE_P(
    Split, Studies,
    ::testing::Values("clike4", "clike8", "pisa4", "pisa8", "salford", "unf4", "unf8", "formatted", "wide",
                      "clike_b480", "clike_lshot1_ignored", "clike_names", "clike_one_run", "clike_longer_run2",
                      "pisa_nc10_grouped", "pisa_comments", "salford_long", "wide_1000_400", "wide_w11_leading",
                      "wide_other_lengths", "wide_cut_last", "formatted_12", "formatted_11", "unf_falling",
                      "unf_cut_last"),
    [](const auto& info) { return std::string(info.param); });

namespace {

// A damaged input: one message naming the file, no run file, nothing left
// behind, and a user's "auxiliar" as it was.
void expectRefused(const std::string& bytes, const std::string& label)
{
    Split sp;
    testsupport::writeFile(sp.dir / "case.pl4", bytes);
    testsupport::writeFile(sp.dir / "auxiliar", "the user's own file\n");
    sp.run("54321 case.pl4");
    const std::set<std::string> want{"case.pl4", "auxiliar"};
    const std::string screen = sp.h.out.str();
    std::string name;
    int kform = 0;
    try {
        name = (sp.dir / "case.pl4").string();
        kform = pp::TESTTI(name, nullptr);
    } catch (const std::exception&) {
    }
    EXPECT_EQ(filesIn(sp.dir.path()), want) << label << "\n" << screen;
    EXPECT_EQ(testsupport::readFile(sp.dir / "auxiliar"), "the user's own file\n") << label;
    // A file too short for the variant test is no plot file: nothing is said.
    if (kform >= 1 && kform <= 6) {
        EXPECT_NE(screen.find("case.pl4: "), std::string::npos) << label << "\n" << screen;
    }
}

} // namespace

TEST(Split, DamagedInputsWriteNothing)
{
    for (const auto& e : fs::directory_iterator(generated("faults"))) {
        SCOPED_TRACE(e.path().filename().string());
        expectRefused(testsupport::readFile(e.path()), e.path().filename().string());
    }
}

TEST(Split, TruncatedInputsWriteNothing)
{
    // Every variant whose runs are counted or placed by the file itself: any
    // cut is damage. The UNFORMATTED file is cut inside records only (a cut
    // at a record boundary leaves a shorter study).
    for (const char* study : {"clike4", "clike8", "pisa8", "salford"}) {
        const std::string bytes = testsupport::readFile(generated("all") / study / "case.pl4");
        const std::size_t step = bytes.size() / 40 + 1;
        for (std::size_t n = 0; n < bytes.size(); n += step)
            expectRefused(bytes.substr(0, n), std::string(study) + " cut to " + std::to_string(n));
        expectRefused(bytes.substr(0, bytes.size() - 1), std::string(study) + " less one byte");
    }
    // A FORMATTED file that ends inside run 1 is one run: cut it inside its
    // header and lists, and after run 1's end point, whose trailer counts 3.
    const std::string fmt = testsupport::readFile(generated("all") / "formatted" / "case.pl4");
    const std::size_t points = fmt.find("\n0.00000000E+00") + 1;
    const std::size_t end1 = fmt.find("\n-9.99900000E+03") + 1;
    for (std::size_t n = 0; n < points; n += 17)
        expectRefused(fmt.substr(0, n), "formatted cut to " + std::to_string(n));
    for (std::size_t n = end1 + 3; n + 2 < fmt.size(); n += 29)
        expectRefused(fmt.substr(0, n), "formatted cut to " + std::to_string(n));
    const std::string unf = testsupport::readFile(generated("all") / "unf8" / "case.pl4");
    for (std::size_t cut : {1, 3, 20, 50, 61})
        expectRefused(unf.substr(0, unf.size() - cut), "unf8 less " + std::to_string(cut));
}

TEST(Split, RunNumbersTakeFourDigitsFrom1000Runs)
{
    for (int nrun : {999, 1000}) {
        testsupport::TempDir gen;
        std::string out;
        ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                           (testsupport::sourceDir() / "tests/tools/gen_pl4_split.py").string(),
                                           "runs", std::to_string(nrun), gen.path().string()},
                                          &out),
                  0)
            << out;
        Split sp;
        fs::copy_file(gen / "case.pl4", sp.dir / "case.pl4");
        sp.run("54321 case.pl4");
        const auto files = sp.runFiles();
        EXPECT_EQ(files.size(), static_cast<std::size_t>(nrun));
        if (nrun == 999) {
            EXPECT_TRUE(files.count("case.001") && files.count("case.999"));
        } else {
            EXPECT_TRUE(files.count("case.0001") && files.count("case.1000"));
            EXPECT_FALSE(files.count("case.001"));
        }
    }
}

TEST(Split, PisaCommentsGoToTheLogWhileNologIs0)
{
    for (int nolog : {0, 1}) {
        Split sp;
        sp.copyStudy("pisa_comments");
        ASSERT_TRUE(sp.h.con.openLog(sp.dir / "murvain.log"));
        sp.s.shared.hdr.NOLOG = nolog;
        sp.run("54321 case.pl4");
        sp.h.con.flush();
        const std::string log = testsupport::readFile(sp.dir / "murvain.log");
        EXPECT_EQ(log.find("second 12 ch"), std::string::npos);
        if (nolog == 0)
            EXPECT_NE(log.find("COMMENTS FOLLOWS\nfirst 10ch\nEND OF COMMENTS\n"), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("COMMENTS"), std::string::npos) << log;
        EXPECT_EQ(sp.runFiles().size(), 3u);
    }
}

TEST(Split, DialogueNamesTheFile)
{
    struct Case {
        const char* line;
        std::vector<std::string> keys;
        bool written;
    };
    const Case cases[] = {
        {"54321 case.pl4", {}, true},
        {"54321 case.pl4 { the study", {}, true},
        {"CMCP", {"case"}, true},
        {"cmcp", {"case.xyz"}, true},
        {"54321", {"END"}, false},
        {"54321", {"end"}, false},
        {"54321", {""}, false},             // names ".pl4", which does not exist
        {"54321", {"DIR", "0", "END"}, false},
        {"54321", {"DIR", "1"}, true},      // the only .pl4 file of the folder
        {"54321", {}, false},               // end of input at the prompt
        {"54321 missing.pl4", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + std::string(" ") + (c.keys.empty() ? "" : c.keys[0]));
        Split sp(c.keys);
        sp.copyStudy("clike8");
        sp.run(c.line);
        EXPECT_EQ(sp.runFiles().size(), c.written ? 3u : 0u) << sp.h.out.str();
        const bool prompted = sp.h.out.str().find("SEND .pl4 FILENAME [ DIR, END ] ") != std::string::npos;
        EXPECT_EQ(prompted, std::string(c.line).find('.') == std::string::npos);
    }
}

TEST(Split, NamesOfTheRunFiles)
{
    // A name on the line is the text after the command word; the run files
    // lie beside the input, named by the stem of its last component.
    Split sp;
    fs::create_directory(sp.dir / "d");
    fs::create_directory(sp.dir / "w");
    fs::copy_file(generated("all") / "clike8" / "case.pl4", sp.dir / "d" / "case.pl4");
    sp.h.con.workDir = sp.dir / "w";
    sp.run("54321   ../d/case.pl4  ");
    EXPECT_TRUE(fs::exists(sp.dir / "d" / "case.003"));
    EXPECT_NE(sp.h.out.str().find(" ../d/case.001\n"), std::string::npos) << sp.h.out.str();
    EXPECT_TRUE(fs::is_empty(sp.dir / "w"));

    // A file chosen from the list whose name holds "dir" is a choice.
    Split pick({"DIR", "1"});
    fs::copy_file(generated("all") / "clike8" / "case.pl4", pick.dir / "redirect.pl4");
    pick.run("54321");
    EXPECT_TRUE(fs::exists(pick.dir / "redirect.003")) << pick.h.out.str();
}

TEST(Split, RunFileThatWouldReplaceTheInputIsRefused)
{
    Split sp;
    fs::copy_file(generated("all") / "clike8" / "case.pl4", sp.dir / "case.001");
    const std::string before = testsupport::readFile(sp.dir / "case.001");
    sp.run("54321 case.001");
    EXPECT_EQ(testsupport::readFile(sp.dir / "case.001"), before);
    EXPECT_EQ(filesIn(sp.dir.path()), std::set<std::string>{"case.001"});
    EXPECT_NE(sp.h.out.str().find("would replace the input"), std::string::npos) << sp.h.out.str();
}

TEST(Split, AdfAndUnknownFilesWriteNothing)
{
    for (const char* text : {"// an ADF file of two columns\n0.0 1.0\n", "xyzxyzxyzxyzxyzxyzxyzxyz\n"}) {
        Split sp;
        testsupport::writeFile(sp.dir / "case.pl4", text);
        sp.run("54321 case.pl4");
        EXPECT_EQ(filesIn(sp.dir.path()), std::set<std::string>{"case.pl4"});
        EXPECT_EQ(sp.h.out.str(), "");
    }
}

TEST(Split, ShortWideLineEndsTheReadingAndSaysSo)
{
    Split sp;
    sp.copyStudy("wide");
    std::string text = testsupport::readFile(sp.dir / "case.pl4");
    // Cut inside run 3: runs 1 and 2 are complete and written.
    const std::size_t end2 = text.find("\n-9.99900000E+03", text.find("\n-9.99900000E+03") + 1);
    const std::size_t cut = text.find('\n', text.find('\n', text.find("NPOWER", end2)) + 1) + 1;
    text = text.substr(0, cut) + "1.0 2.0\n" + text.substr(cut);
    testsupport::writeFile(sp.dir / "case.pl4", text);
    sp.run("54321 case.pl4");
    EXPECT_EQ(sp.runFiles(), (std::set<std::string>{"case.001", "case.002"})) << sp.h.out.str();
    EXPECT_NE(sp.h.out.str().find("holds fewer than 6 numbers"), std::string::npos) << sp.h.out.str();
}

TEST(Split, GfortranUnformattedStudy)
{
    std::string compiler;
    for (const char* p : {"/usr/bin/gfortran", "/usr/local/bin/gfortran"})
        if (fs::exists(p))
            compiler = p;
    if (compiler.empty())
        GTEST_SKIP() << "gfortran is not installed";
    testsupport::TempDir build;
    const std::string exe = (build / "write_unf_runs").string();
    std::string out;
    ASSERT_EQ(testsupport::runCommand(
                  {compiler, (testsupport::sourceDir() / "tests/postproc/multirun/fortran/write_unf_runs.f90").string(),
                   "-o", exe},
                  &out),
              0)
        << out;
    // The program writes the generator's UNFORMATTED study: the same runs.
    for (const char* width : {"4", "8"}) {
        Split sp;
        ASSERT_EQ(testsupport::runCommand({exe, (sp.dir / "case.pl4").string(), width}, &out), 0) << out;
        sp.run("54321 case.pl4");
        EXPECT_EQ(sp.runFiles().size(), 3u) << sp.h.out.str();
        const fs::path expect = generated("all") / (std::string("unf") + width);
        for (const char* k : {"001", "002", "003"})
            EXPECT_EQ(contents(sp.dir / (std::string("case.") + k)), contents(expect / (std::string("expect.") + k)))
                << width << " " << k;
    }
}

TEST(Split, CommandLoopHandsOverTheLineAndTheCommandFile)
{
    // Murvain over a plot file of one run, commands and answers from a
    // command file: the line names the file, then CMCP takes its answer from
    // the command file.
    testsupport::TempDir dir;
    std::string out;
    ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/gen_pl4.py").string(), "two_sine",
                                       dir.path().string()},
                                      &out),
              0)
        << out;
    fs::copy_file(generated("all") / "clike8" / "case.pl4", dir / "Case.pl4");
    fs::copy_file(generated("all") / "unf8" / "case.pl4", dir / "other.pl4");
    testsupport::writeFile(dir / "split.txt", "54321 Case.pl4\nCMCP\nother\n");
    pptest::Harness h;
    pp::Session s;
    pp::ReaderHooks hooks;
    pp::StudyRoutines study;
    h.con.workDir = dir.path();
    h.con.programFolder = dir.path().string() + "/";
    h.con.args = {"murvain", "two_sine.pl4"};
    h.keys.push("@split.txt");
    hooks.TESTTI = pp::testtiForMurvain;
    hooks.read = pp::readForMurvain;
    pp::wireMultirun(study);
    pp::runMurvain(s, h.con, hooks, {}, study);
    for (const char* f : {"Case.001", "Case.003", "other.001", "other.003"})
        EXPECT_TRUE(fs::exists(dir / f)) << f << "\n" << h.out.str();
}

}  // namespace split_test
