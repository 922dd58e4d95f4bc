// The Bode plot and its script: decibels, the decade axis, flat and -10/10
// ends, the refused magnitude (arrays untouched, no script), frequencies at or
// below 0 Hz, a second-order section sampled by scipy, the title cases of the
// script run by gnuplot.
#include "postproc/analysis/AnalysisWiring.h"
#include "postproc/analysis/Bode.h"
#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/console.h"
#include "postproc/plotkit/PlotKit.h"
#include "tests/postproc/analysis/AnalysisTestSupport.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/plot/PlotTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace bode_test {

namespace {

using antest::pngOnly;
using plottest::starting;

// Column 1 holds the magnitude and column 2 the angle in degrees. The three vectors need equal
// lengths, as the number of rows comes from `mag` alone.
pp::PlotArrays pairs(const std::vector<double>& f, const std::vector<double>& mag, const std::vector<double>& deg)
{
    pp::PlotArrays p = antest::arrays({mag, deg});
    p.XPLOT = f;
    return p;
}

// The window is given by one-based rows, both ends included. The values are filled in by position,
// so their order has to follow the members of BodePlot.
pp::BodePlot request(int first, int last)
{
    return {first, last, {"Feeder scan", "Bus 3", "", ""}, "BUS3A -BUS3B", "scan.pl4", "05-Mar-24  12.34.56"};
}

// The arrays are not const because BODE turns column 1 into decibels in place. A second drawing of
// the same arrays would take decibels for magnitudes, so each drawing here starts from new ones.
std::vector<std::string> draw(pptest::Harness& h, pp::PlotArrays& plot, const pp::BodePlot& b,
                              pp::BodeStatus expect = pp::BodeStatus::Drawn, int counter = 1)
{
    plotkit::CallLog log;
    EXPECT_EQ(pp::BODE(h.con, pngOnly(), plot, counter, b, {&log, true}), expect);
    return log.lines();
}

} // namespace

TEST(Bode, DecibelsAndDecadeAxis)
{
    pptest::Harness h;
    auto plot = pairs({2, 50, 5000}, {1, 10, 0.001}, {0, -45, -90});
    const auto l = draw(h, plot, request(1, 3));
    EXPECT_EQ(plot.y(1, 1), 0);
    EXPECT_EQ(plot.y(2, 1), 20);
    // 20·log10(0.001) need not come out as exactly -60, unlike the values for 1 and 10.
    EXPECT_NEAR(plot.y(3, 1), -60, 1e-12);
    // The first graph is the magnitude, the second the angle. Both share the decades: log10 of 2
    // is 0.3 and goes down to 0, log10 of 5000 is 3.7 and goes up to 4.
    const auto g = starting(l, "graf(");
    ASSERT_EQ(g.size(), 2u);
    // Exact multiples of the step go one step further out (ROUNDD, ROUNDE).
    EXPECT_EQ(g[0], "graf(0, 4, 0, 1, -80, 40, -80, 20)");
    // The angles run from -90 to 0 with step 20; -90 goes down to -100, while an end at 0 stays
    // where it is.
    EXPECT_EQ(g[1], "graf(0, 4, 0, 1, -100, 0, -100, 20)");
    EXPECT_EQ(starting(l, "messag(\"BUS3A -BUS3B\""), (std::vector<std::string>{"messag(\"BUS3A -BUS3B\", 2000, 1150)"}));
    antest::golden("bode-decades.txt", plottest::joined(l));
    EXPECT_EQ(h.out.str(), "");
}

TEST(Bode, FlatAndTenDecibelEnds)
{
    pptest::Harness h;
    // 0 dB throughout: -10 .. 10 in steps of 5, not rounded further.
    auto flat = pairs({10, 100, 1000}, {1, 1, 1}, {-10, 20, 95});
    // Frequencies that are exact powers of ten, 10 and 1000, keep their decades 1 and 3 without a
    // further step.
    const auto g = starting(draw(h, flat, request(1, 3)), "graf(");
    EXPECT_EQ(g.at(0), "graf(1, 3, 1, 1, -10, 10, -10, 5)");
    // An angle range ending at -10 keeps that end though the step is 20.
    EXPECT_EQ(g.at(1), "graf(1, 3, 1, 1, -10, 100, -10, 20)");
    // A flat 3 dB is widened, then rounded to the step of 5.
    auto three = pairs({10, 100}, {std::pow(10.0, 0.15), std::pow(10.0, 0.15)}, {1, 1});
    // 20·0.15 is 3 dB. Ten to either side gives -7 and 13, which round outwards to -10 and 15.
    EXPECT_EQ(starting(draw(h, three, request(1, 2)), "graf(").at(0), "graf(1, 2, 1, 1, -10, 15, -10, 5)");
}

TEST(Bode, RefusedMagnitudeLeavesArraysAndSkipsScript)
{
    plottest::InFolder dir;
    pptest::Harness h;
    pp::Session s;
    s.shared.plot = pairs({1, 10, 100}, {2, 0, 3}, {0, 0, 0});
    s.set.NOSCREEN = 1;
    pp::PlotRoutines r;
    pp::wireAnalysisRoutines(r);
    pp::DrawSettings d;
    d.IFIRST = 1;
    d.ILAST = 3;
    d.NPLOT = 1;
    d.set = s.set;
    // The order matters: BODE finds the zero magnitude, and GBODE after it in the same session
    // writes nothing and prints nothing. The exact text below holds one message for both calls.
    r.BODE(s, h.con, d);
    r.GBODE(s, h.con, d);
    EXPECT_EQ(h.out.str(), "Negative or zero value of module. The process is aborted\n");
    // The 2 in front of the zero is still a magnitude, so the whole window is checked before the
    // first value is converted.
    EXPECT_EQ(s.shared.plot.YPLOT, (std::vector<double>{2, 0, 3, 0, 0, 0}));
    EXPECT_TRUE(dir.files().empty());
    // The next request draws and writes again.
    s.shared.plot = pairs({1, 10, 100}, {2, 1, 3}, {0, 0, 0});
    // The same session and routines are used again, which shows that the refusal does not last
    // beyond its own request.
    r.BODE(s, h.con, d);
    r.GBODE(s, h.con, d);
    EXPECT_TRUE(dir.files().count("bodepl01.gnu"));
    // A negative magnitude past the window is no matter.
    auto beyond = pairs({1, 10, 100}, {2, 1, -3}, {0, 0, 0});
    // Row 3 lies outside rows 1 to 2; draw() itself expects the status Drawn.
    draw(h, beyond, request(1, 2));
}

TEST(Bode, FrequenciesAtOrBelowZeroAreLeftOut)
{
    pptest::Harness h;
    auto plot = pairs({0, 20, 300}, {1, 10, 100}, {0, 10, 20});
    const auto l = draw(h, plot, request(1, 3));
    // The axis covers 20 and 300 Hz only, decades 1 to 3. The 0 dB of the row at 0 Hz is kept out
    // of the vertical range too, which starts at 20; the upper end 40 goes one step of 4 further.
    EXPECT_EQ(starting(l, "graf(").at(0), "graf(1, 3, 1, 1, 20, 44, 20, 4)");
    EXPECT_EQ(plot.y(1, 1), 0); // converted all the same
    for (const auto& c : starting(l, "curve("))
        EXPECT_EQ(c.find("[0 "), std::string::npos) << c;
    // With no frequency left there is nothing to scale an axis by, so the plot is refused before
    // the first graf call.
    auto none = pairs({-5, 0}, {1, 1}, {0, 0});
    EXPECT_TRUE(starting(draw(h, none, request(1, 2), pp::BodeStatus::Refused), "graf(").empty());
    EXPECT_NE(h.out.str().find("No frequency of the window is above 0 Hz"), std::string::npos);
}

TEST(Bode, CounterHundredNamesFiles)
{
    plottest::InFolder dir;
    pptest::Harness h;
    auto plot = pairs({10, 100}, {1, 2}, {0, 5});
    pp::PlotSwitches s;
    s.NOSCREEN = 1;
    s.NOPNG = 0;
    // No call log is passed here, so a real PNG file is written. A number of three digits takes
    // the place of the letter l, which keeps the name at eight characters: bodepl01, bodep100.
    EXPECT_EQ(pp::BODE(h.con, s, plot, 100, request(1, 2)), pp::BodeStatus::Drawn);
    EXPECT_TRUE(dir.files().count("bodep100.png"));
    pp::GBODE(h.con, plot, 100, request(1, 2), 1);
    EXPECT_TRUE(dir.files().count("bodep100.gnu"));
}

TEST(Bode, SecondOrderSectionAgainstScipy)
{
    std::string out;
    const int rc = testsupport::runCommand({"/usr/bin/python3", (testsupport::sourceDir() / "tests/tools/bode_ref.py").string(),
                                            "60", "0.15", "1", "20000", "41"},
                                           &out);
    // Without the reference values nothing below has a meaning, so the test stops and shows what
    // the Python script printed.
    ASSERT_EQ(rc, 0) << out;
    std::vector<double> f, mag, deg, db;
    std::istringstream in(out);
    // Each row has four numbers: frequency, magnitude, angle and the decibels to compare with.
    for (double a, b, c, e; in >> a >> b >> c >> e;) {
        f.push_back(a);
        mag.push_back(b);
        deg.push_back(c);
        db.push_back(e);
    }
    ASSERT_EQ(f.size(), 41u);
    plottest::InFolder dir;
    pptest::Harness h;
    auto plot = pairs(f, mag, deg);
    const auto l = draw(h, plot, request(1, 41));
    for (std::size_t i = 0; i < f.size(); ++i) {
        EXPECT_NEAR(plot.y(static_cast<int>(i + 1), 1), db[i], 1e-9) << f[i];
        // The angle column has to come through BODE unchanged, hence the exact comparison.
        EXPECT_EQ(plot.y(static_cast<int>(i + 1), 2), deg[i]);
    }
    EXPECT_EQ(starting(l, "graf(").at(0).substr(0, 16), "graf(0, 5, 0, 1,");
    // The script's two blocks hold the same values in E14.4.
    pp::GBODE(h.con, plot, 1, request(1, 41), 0);
    std::istringstream script(testsupport::readFile(dir.path() / "bodepl01.gnu"));
    std::vector<std::pair<double, double>> rows;
    // A data row is two fields of 14 characters, so a length of 28 and a leading blank pick it out
    // from the commands.
    for (std::string line; std::getline(script, line);)
        if (line.size() == 28 && line[0] == ' ')
            rows.emplace_back(std::stod(line.substr(0, 14)), std::stod(line.substr(14)));
    // 41 rows of magnitude come first, then 41 of angle, which is why the angles are read from
    // index 41.
    ASSERT_EQ(rows.size(), 82u);
    for (std::size_t i = 0; i < f.size(); ++i) {
        // Four digits after "0." leave a relative error of up to 0.00005/0.1 = 5e-4. The floor of
        // 1 keeps the tolerance usable for values near zero.
        EXPECT_NEAR(rows[i].second, db[i], 5e-4 * std::max(1.0, std::fabs(db[i])));
        EXPECT_NEAR(rows[41 + i].second, deg[i], 5e-4 * std::max(1.0, std::fabs(deg[i])));
    }
    plottest::runsInGnuplot("bodepl01.gnu");
}

TEST(BodeScript, TitleCasesGoldenAndGnuplot)
{
    plottest::InFolder dir;
    pptest::Harness h;
    // The position in this list gives the counter and with it the file name, so a new case has to
    // go to the end under the next number.
    const std::vector<std::pair<std::string, std::array<std::string, 3>>> cases{
        {"bodepl01.gnu", {"", "", ""}},
        {"bodepl02.gnu", {"Feeder scan", "", ""}},
        {"bodepl03.gnu", {"Feeder scan", "Bus 3", ""}},
        {"bodepl04.gnu", {"Feeder scan", "Bus 3", "a'\";system('id')"}},
        {"bodepl05.gnu", {"", "Bus 3", "Case 2"}},
    };
    auto plot = pairs({2, 50, 5000}, {1, 10, 0.001}, {0, -45, -90});
    // One drawing converts the arrays for all five scripts; repeating it in the loop would convert
    // decibels again.
    ASSERT_EQ(pp::BODE(h.con, pngOnly(), plot, 1, request(1, 3), {nullptr, true}), pp::BodeStatus::Drawn);
    int counter = 0;
    for (const auto& [file, t] : cases) {
        pp::BodePlot b = request(1, 3);
        b.titles = {t[0], t[1], t[2], "ignored"};
        ++counter;
        // The last argument alternates 0, 1, 0, 1, 0, so both of its values appear among the
        // goldens.
        pp::GBODE(h.con, plot, counter, b, (counter - 1) % 2);
        const std::string text = testsupport::readFile(dir.path() / file);
        antest::golden(file, text);
        // The scale lines stand once before each graph.
        std::size_t scales = 0;
        // Moving one character past each match keeps find from returning the same place again.
        for (std::size_t at = 0; (at = text.find("set logscale x\n", at)) != std::string::npos; ++at)
            ++scales;
        EXPECT_EQ(scales, 2u) << file;
        plottest::runsInGnuplot(file);
    }
    EXPECT_NE(h.out.str().find("Writing gnuplot Bode plot to bodepl05.gnu\nDone.\n"), std::string::npos);
}

}  // namespace bode_test
