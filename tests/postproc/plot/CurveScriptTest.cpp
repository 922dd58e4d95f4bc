// The gnuplot script of the separate-windows plot: title combinations, ranges,
// window sizes, names and labels, and every script run by gnuplot itself.
#include "postproc/commands/session.h"
#include "postproc/plot/CurvePlot.h"
#include "postproc/plot/GnuScript.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/plot/PlotTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <unistd.h>

namespace curve_script_test {

namespace {

// Checks the text that MGGPLOT writes for gnuplot and then lets gnuplot run it. Script holds small
// curves with known values and arguments that refer to its own arrays; write() produces the script
// and returns its contents, which the tests compare whole or search for single lines. The scripts
// go to the current folder under a name made from the plot number, so an InFolder must be alive
// before write() is called and until gnuplot has read the file.
struct Script {
    pp::PlotArrays arrays;
    std::array<double, 20> fact{}, offs{}, lo{}, hi{};
    std::array<std::string, 20> names, labels;
    pp::CurvePlotArgs args;
    pp::PlotSwitches set;

    Script(int n, int points)
    {
        arrays.allocate(points, n);
        for (int i = 1; i <= points; ++i) {
            // The steps of 1 ms reach the script in seconds: point 3 is expected as
            // 0.20000000E-02, with no time factor.
            arrays.XPLOT[static_cast<std::size_t>(i - 1)] = 0.001 * (i - 1);
            for (int k = 1; k <= n; ++k)
                arrays.y(i, k) = k * (i - 1) - 1.5;
        }
        for (int k = 0; k < 20; ++k)
            names[static_cast<std::size_t>(k)] = "N" + std::to_string(k + 1) + "    -M";
        args.first = 1;
        args.last = points;
        args.ncurve = n;
        args.nplot = 1;
        args.names = names;
        args.labels = labels;
        args.xlabel = "Time(s)";
        // The factors stay 0 here, and the golden text still has -1.5 as -0.15000000E+01: the
        // script takes the stored values without multiplying by them.
        args.fact = fact;
        args.offs = offs;
        args.ylim1 = lo;
        args.ylim2 = hi;
    }
};

std::string write(Script& s, pptest::Harness& h)
{
    pp::MGGPLOT(h.con, s.set, s.args, s.arrays);
    // The name comes from the same rule the plot uses, so plot 101 is read from murva101.gnu and
    // plot 1 from murvai01.gnu.
    return testsupport::readFile(pp::plotBaseName("murvai", "murva", s.args.nplot) + ".gnu");
}

using plottest::runsInGnuplot;

// The text may have at most 60 characters; beyond that the unsigned subtraction would wrap to a
// huge length and the string constructor would throw.
std::string pad60(const std::string& s) { return s + std::string(60 - s.size(), ' '); }

} // namespace

TEST(CurveScript, TwoCurvesGolden)
{
    plottest::InFolder dir;
    Script s(2, 3);
    // The blank third title leaves no empty line. The others are joined by "\n" in double quotes,
    // because gnuplot does not turn \n into a line break inside single quotes.
    s.args.titles = {"CASE 1", "SWITCHING", "", "LAST LINE"};
    s.labels[0] = "kV";
    s.set.NOGRID = 0;
    pptest::Harness h;
    const std::string text = write(s, h);
    // Window 1 of 2 takes the upper half, with its origin at 0.50, and window 2 the lower half at
    // 0.00. The titles stand over the first window, so a blank title replaces them before the
    // second plot. Curve 2 is 2 * (i - 1) - 1.5, that is -1.5, 0.5 and 2.5.
    const std::string golden = "set style data lines\n"
                               "set key horizontal\n"
                               "set title 'CASE 1'.\"\\n\".'SWITCHING'.\"\\n\".'LAST LINE'\n"
                               "set grid\n"
                               "set xlabel '" + pad60("Time(s)") + "'\n"
                               "set multiplot\n"
                               "set format '%6.2e'\n"
                               "set size   1.00,  0.50\n"
                               "set origin   0.00,  0.50\n"
                               "set ylabel 'kV'\n"
                               "plot '-' title 'N1    -M       '\n"
                               "  0.00000000E+00 -0.15000000E+01\n"
                               "  0.10000000E-02 -0.50000000E+00\n"
                               "  0.20000000E-02  0.50000000E+00\n"
                               "e\n"
                               "set title ' '\n"
                               "set size   1.00,  0.50\n"
                               "set origin   0.00,  0.00\n"
                               "set ylabel ' '\n"
                               "plot '-' title 'N2    -M       '\n"
                               "  0.00000000E+00 -0.15000000E+01\n"
                               "  0.10000000E-02  0.50000000E+00\n"
                               "  0.20000000E-02  0.25000000E+01\n"
                               "e\n"
                               "unset multiplot\n"
                               "pause -1 'Send  <CR>  to end plot'\n";
    EXPECT_EQ(text, golden);
    EXPECT_EQ(h.out.str(), "Writing gnuplot plot to murvai01.gnu\nDone.\n");
    runsInGnuplot("murvai01.gnu");
}

TEST(CurveScript, EdgeCases)
{
    struct Case {
        const char* what;
        std::function<void(Script&)> setup;
        std::vector<std::string> present;
        std::vector<std::string> absent;
        const char* file = "murvai01.gnu";
    };
    // On a logarithmic abscissa the 0 of the first point becomes half of the second, 0.001 / 2 =
    // 0.0005, and the range is left out. Four windows are 1 / 4 = 0.25 high, with origins from
    // 0.75 down to 0. The value 1e-120 is written as 0.10000000E-119; its longer exponent uses up
    // one of the two blanks before a positive number, and one still parts the columns.
    const Case cases[] = {
        // Every title line that is not blank, each on its own line.
        {"only title 3", [](Script& s) { s.args.titles = {"", "", "THREE", ""}; }, {"set title 'THREE'"}, {}},
        {"all four titles", [](Script& s) { s.args.titles = {"A", "B", "C", "D"}; },
         {"set title 'A'.\"\\n\".'B'.\"\\n\".'C'.\"\\n\".'D'"}, {"\\\\"}},
        {"1 and 3 only", [](Script& s) { s.args.titles = {"A", "", "C", ""}; }, {"set title 'A'.\"\\n\".'C'"}, {}},
        {"no range", [](Script&) {}, {}, {"set xrange", "set logscale x"}},
        {"range", [](Script& s) { s.args.TBEG = 0.001; s.args.TEND = 0.002; },
         {"set xrange [  0.10000000E-02:  0.20000000E-02]"}, {}},
        {"log abscissa", [](Script& s) { s.args.TBEG = 1; s.args.TEND = 2; s.args.LOGX = 1; },
         {"set logscale x", "  0.50000000E-03 -0.15000000E+01"}, {"set xrange"}},
        {"log hertz", [](Script& s) { s.args.LOGHZ = -1; s.arrays.XPLOT[0] = 1; }, {"set logscale x"}, {}},
        {"four windows", [](Script& s) { s.args.ncurve = 4; },
         {"set size   1.00,  0.25", "set origin   0.00,  0.75", "set origin   0.00,  0.50",
          "set origin   0.00,  0.25", "set origin   0.00,  0.00"}, {}},
        {"plot 101", [](Script& s) { s.args.nplot = 101; }, {"set style data lines"}, {}, "murva101.gnu"},
        {"hostile texts",
         [](Script& s) {
             // Inside single quotes gnuplot takes a double quote as it stands and a doubled single
             // quote as one. A quote at the very start of the label goes into a double-quoted
             // string of its own, and the control character does not reach the script.
             s.names[0] = "a\";system(\"id\x01";
             s.names[1] = "a';system('id'";
             s.labels[1] = "';system('id')";
             s.args.titles = {"A';system('touch pwned');'", "", "", ""};
         },
         {"plot '-' title 'a\";system(\"id '", "plot '-' title 'a'';system(''id'' '",
          "set ylabel \"'\".';system(''id'')'", "set title 'A'';system(''touch pwned'');'''"},
         {}},
        {"three-digit exponent", [](Script& s) { s.arrays.y(2, 1) = 1e-120; }, {"  0.10000000E-02 0.10000000E-119"}, {}},
    };
    for (const Case& c : cases) {
        plottest::InFolder dir;
        // Four columns are stored and two are drawn, so a case can raise ncurve to 4 without new
        // data.
        Script s(4, 3);
        s.args.ncurve = 2;
        c.setup(s);
        pptest::Harness h;
        const std::string text = write(s, h);
        // A wanted text must end its line, which rules out a longer line that merely begins the
        // same way; an unwanted text may not occur anywhere.
        for (const auto& want : c.present)
            EXPECT_NE(text.find(want + "\n"), std::string::npos) << c.what << " lacks " << want << "\n" << text;
        for (const auto& not_ : c.absent)
            EXPECT_EQ(text.find(not_), std::string::npos) << c.what << " has " << not_;
        EXPECT_EQ(dir.files(), std::set<std::string>{c.file}) << c.what;
        runsInGnuplot(c.file);
        // The folder is listed again after the run, since a command hidden in a title, such as the
        // touch above, would leave its file only now.
        EXPECT_EQ(dir.files(), std::set<std::string>{c.file}) << c.what << ": the script made a file";
    }
}

TEST(CurveScript, LimitsAndAutoscale)
{
    plottest::InFolder dir;
    Script s(3, 3);
    s.lo[1] = -5;
    s.hi[1] = 5;
    pptest::Harness h;
    const std::string text = write(s, h);
    // A range set in gnuplot stays in force for later plots, so window 3 needs autoscale to get
    // rid of the limits of window 2. Since find returns the first match, the equalities below also
    // show that neither command occurs earlier, in window 1.
    const auto yr = text.find("set yrange [ -0.50000000E+01:  0.50000000E+01]\nset title ' '\nset size");
    const auto auto3 = text.find("set autoscale y\nset title ' '\nset size");
    ASSERT_NE(yr, std::string::npos) << text;
    ASSERT_NE(auto3, std::string::npos) << text;
    EXPECT_LT(yr, auto3);
    EXPECT_EQ(text.find("set yrange"), yr) << "window 1 has no limits";
    EXPECT_EQ(text.find("set autoscale y"), auto3);
    runsInGnuplot("murvai01.gnu");
}

TEST(CurveScript, UnwritableFolderLeavesNothing)
{
    plottest::InFolder dir;
    Script s(2, 3);
    pptest::Harness h;
    h.con.workDir = dir.path() / "missing";
    // The plot is called directly because write() would go on to read a script that does not
    // exist. The error goes to err, and the missing folder is not created either.
    pp::MGGPLOT(h.con, s.set, s.args, s.arrays);
    EXPECT_NE(h.err.str().find("Cannot write murvai01.gnu"), std::string::npos);
    EXPECT_EQ(h.out.str().find("Done."), std::string::npos);
    EXPECT_EQ(dir.files(), std::set<std::string>{});
}

}  // namespace curve_script_test
