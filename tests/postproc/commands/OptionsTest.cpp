// The plot option commands and the names dialogue as a user runs them on a
// generated plot file, keyboard input closed at the end; console and log
// against goldens (RZ_UPDATE_GOLDEN=1 rewrites them). The drawing is a fake
// that shows on the console what GO handed it.
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/startup.h"
#include "postproc/plot/PlotWiring.h"
#include "postproc/plot/VariableList.h"
#include "postproc/readers/MurvainHooks.h"
#include "tests/postproc/commands/FakeRoutines.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace options_test {

namespace fs = std::filesystem;

namespace {

struct Transcript {
    testsupport::TempDir dir;
    pptest::Harness h;
    pp::Session s;
    pp::ReaderHooks hooks;
    pptest::FakeRoutines f;
    int draws = 0;

    Transcript(const std::string& fixture, std::vector<std::string> keys)
    {
        std::string out;
        if (testsupport::runCommand({testsupport::python(), (testsupport::sourceDir() / "tests/tools/gen_pl4.py").string(),
                                     fixture, dir.path().string()},
                                    &out) != 0)
            throw std::runtime_error(out);
        h.con.workDir = dir.path();
        h.con.programFolder = dir.path().string() + "/";
        h.con.args = {"murvain", fixture + ".pl4"};
        for (std::string& k : keys)
            h.keys.push(std::move(k));
        hooks.TESTTI = pp::testtiForMurvain;
        hooks.read = pp::readForMurvain;
        // The real request parser and automatic multipliers; a drawing that tells its window.
        pp::PlotRoutines real;
        pp::wirePlotRoutines(real);
        f.r.GETVAR = real.GETVAR;
        f.r.AUTFACT = real.AUTFACT;
        f.r.AUTLIST = real.AUTLIST;
        f.r.COMPLOT = f.r.MCCPLOT = [this](pp::Session&, pp::Console& con, const pp::DrawSettings& d) {
            ++draws;
            std::string t = "[DRAW " + std::to_string(d.NCURVE) + " curves, window " + pp::fmtE(d.PTMIN, 12, 4, 1) +
                            pp::fmtE(d.PTMAX, 12, 4, 1) + ", points " + std::to_string(d.IFIRST) + "-" +
                            std::to_string(d.ILAST) + ", x \"" + d.XAXTIT + "\"";
            for (int k = 0; k < d.NCURVE; ++k)
                t += ", " + pp::rtrim(d.LEGEND[static_cast<std::size_t>(k)]) + " x" + pp::fmtF(d.FACT[static_cast<std::size_t>(k)], 6, 2);
            con.print(t + "]\n");
        };
    }
    void file(const std::string& name, const std::string& text) { testsupport::writeFile(dir / name, text); }
    void run(const std::string& golden)
    {
        EXPECT_EQ(pp::runMurvain(s, h.con, hooks, f.r), 0);
        check(golden + "_console.txt", h.out.str());
        check(golden + "_log.txt", testsupport::readFile(dir / "murvain.log"));
    }
    std::string scrub(std::string text) const
    {
        const std::string d = dir.path().string();
        for (std::size_t p = text.find(d); p != std::string::npos; p = text.find(d, p))
            text.replace(p, d.size(), "<dir>");
        return text;
    }
    void check(const std::string& name, const std::string& got) const
    {
        const fs::path p = testsupport::sourceDir() / "tests/postproc/commands/golden" / name;
        if (std::getenv("RZ_UPDATE_GOLDEN")) {
            testsupport::writeFile(p, scrub(got));
            return;
        }
        EXPECT_EQ(scrub(got), testsupport::readFile(p)) << name;
    }
};

} // namespace

TEST(Options, TimeWindowAndUnits)
{
    // two_sine: 21 points 1 ms apart, 0 to 0.02 s.
    Transcript t("two_sine", {"#1 2", "TIME UNITS 4", "GO", "TIME 0.01 0.02", "TIME 5 3", "TIME", "0 0", "time", "x",
                              "15 5", "TIME", "3 3.5", "ALL TIME", "TIMESPAN", "TIME UNITS", "7", "GO", "TIME UNITS -1",
                              "GO"});
    t.run("options_time");
    // TIME 0.01 0.02 in milliseconds holds no point of a file 1 ms apart:
    // it says so and draws nothing.
    EXPECT_EQ(t.draws, 7);
    EXPECT_EQ(t.s.set.NTIME, 3); // automatic units on a file ending at 0.02 s
    EXPECT_EQ(t.h.waits, (std::vector<double>{3.0}));
}

TEST(Options, TimeUnitsByFile)
{
    Transcript t("short_4ms", {"TIME UNITS -1", "#1", "GO", "time units 6"});
    t.run("options_units");
    EXPECT_EQ(t.s.set.NTIME, 3);
    EXPECT_EQ(t.s.next.TSCALE, 1.0);
    Transcript scan("clike_fscan_mod2", {"TIME UNITS 4", "TIME UNITS"});
    scan.run("options_units_scan");
    EXPECT_EQ(scan.h.waits, (std::vector<double>{3.0, 3.0}));
}

TEST(Options, LabelLevelVectorLimitsRescale)
{
    Transcript t("two_sine", {"@opts.txt", "#1 2", "LEVEL", "50 x", "20 -10", "LEVEL", "VECTOR", "GO", "#1 2", "FACTOR",
                              "3 0.5", "OFFSET", "1 2", "RESCALE", "LIMITS -5 5", "LIMITS", "-7", "LIMITS", "a b", "",
                              "GO", "FACTOR", "AUTO", "X-Y PLOT", "EXTREMA", "EXTREMA"});
    t.file("opts.txt", "LOOP 7\nlabel\nSUPER []\n\n\nTITLE [] LINE\n\n\nendloop\n");
    t.s.set.NOWINDO = 1;
    t.run("options_misc");
    EXPECT_EQ(t.s.next.SUPTIT.substr(0, 9), "SUPER   7");
    EXPECT_EQ(pp::rtrim(t.s.next.TITLE2), "TITLE   7 LINE");
    EXPECT_EQ(t.s.next.LEVELS[0], 0.0);
    EXPECT_EQ(t.s.next.YMIN, -7.0);
    EXPECT_EQ(t.s.next.YMAX, 5.0);
    EXPECT_EQ(t.s.next.IXY, 1);
    // GO draws once, FACTOR answered AUTO once more.
    EXPECT_EQ(t.draws, 2);
}

TEST(Options, NamesDialogue)
{
    // names_order: 1 N1-N2, 2 N2-N1, 3 N2-LONGN3 (branch voltages), 4 N1,
    // 5 N2, 6 LONGN3 (nodes), 7 N1-N2, 8 LONGN3-SW (currents).
    Transcript t("names_order", {"NAME", "n1", "N1", "back", "N", "LONGN3", "END", "N2    N1", "5", "x", "-1",
                                 "N2    LONGN3", "LONGN3N2", "N2     LONGN3", "end", "LONGN3SW", "END", "GO"});
    t.run("names_order");
    const pp::NextPlotState& n = t.s.next;
    EXPECT_EQ(n.NCURVE, 6);
    const std::vector<int> kplot(n.KPLOT, n.KPLOT + 6);
    const std::vector<double> signc(n.SIGNC, n.SIGNC + 6);
    EXPECT_EQ(kplot, (std::vector<int>{4, 6, 1, 3, 3, 8}));
    EXPECT_EQ(signc, (std::vector<double>{1, 1, -1, 1, -1, 1}));
    EXPECT_EQ(t.draws, 1);

    // END three times chooses nothing and lists nothing; a command file
    // answers like the keyboard.
    Transcript none("names_order", {"NAME", "END", "END", "END", "@names.txt"});
    none.file("names.txt", "name\nN2\nBACK\ngo\n");
    none.run("names_none");
    EXPECT_EQ(none.s.next.NCURVE, 1);
    EXPECT_EQ(none.s.next.KPLOT[0], 5);
    EXPECT_EQ(none.draws, 1);
}

TEST(Options, NamesByTypeListsAndTheTwentyFirstName)
{
    // clike_basic lists its node voltages first: 1 BUSA, 2 BUSB, 3 BUSA-BUSB,
    // then the currents 4 BUSC-SW1 and 5 BUSB-LOAD.
    Transcript t("clike_basic", {"NAME", "BUSA", "END", "BUSA  BUSB", "END", "BUSB  LOAD", "END"});
    t.run("names_other_order");
    const std::vector<int> kplot(t.s.next.KPLOT, t.s.next.KPLOT + t.s.next.NCURVE);
    EXPECT_EQ(kplot, (std::vector<int>{1, 3, 5}));

    std::vector<std::string> keys{"NAME"};
    for (int k = 0; k < 21; ++k)
        keys.push_back("N1");
    keys.push_back("GO");
    Transcript full("names_order", keys);
    full.run("names_full");
    EXPECT_EQ(full.s.next.NCURVE, 20);
    EXPECT_EQ(full.h.keys.left(), 0u);
}

}  // namespace options_test
