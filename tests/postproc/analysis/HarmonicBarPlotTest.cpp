// The spectrum bar plot and its script: axis steps and ticks by harmonic
// count, the peak dialogue, the long COMTRADE legend, the shading pattern,
// the null spectrum, and scripts run by gnuplot.
#include "postproc/analysis/Ffplot.h"
#include "postproc/commands/console.h"
#include "postproc/plotkit/PlotKit.h"
#include "tests/postproc/analysis/AnalysisTestSupport.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/plot/PlotTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace harmonic_bar_plot_test {

namespace {

using antest::pngOnly;
using plottest::starting;

// Builds a table laid out like the analysis result: the mean at index 0, then harmonics falling as
// 100/k, with the entry at nh left at 0. The peak is always harmonic 1 at 100, which fixes the
// vertical axis whatever the count.
std::vector<double> amplitudes(int nh)
{
    std::vector<double> a(static_cast<std::size_t>(nh) + 1, 0.0);
    a[0] = 0.5;
    for (int k = 1; k < nh; ++k)
        a[static_cast<std::size_t>(k)] = 100.0 / k;
    return a;
}

pp::SpectrumPlot spectrum(int nh)
{
    pp::SpectrumPlot sp;
    sp.NH = nh;
    // The number ends up in the script's file name, padded to two digits: 7 gives murvai07.gnu and
    // 100 gives murva100.gnu.
    sp.KPLOT = 7;
    sp.titles = {"FOURIER OF THE FEEDER CURRENT", "", "case 3", ""};
    sp.legend = "BUSA  -LOAD   ";
    sp.ylabel = "Current (A) of the feeder, peak values";
    sp.FILENAME = "feeder.pl4";
    sp.PLOTDATE = "05-Mar-24  12.34.56";
    return sp;
}


// Runs the bar plot with queued keyboard answers and records the plotting calls as text, so tests
// can check axes, bars and patterns without looking at an image.
struct Drawn {
    pptest::Harness h;
    plotkit::CallLog log;
    // The plot can change these switches, as the shading test shows, so each run keeps its own
    // copy for later checks.
    pp::PlotSwitches set = pngOnly();
    explicit Drawn(std::initializer_list<std::string> answers)
    {
        for (const auto& a : answers)
            h.keys.push(a);
    }
    void run(const pp::SpectrumPlot& sp, const std::vector<double>& amp) { pp::FFPLOT(h.con, set, amp, sp, {&log, true}); }
    std::vector<std::string> lines() const { return log.lines(); }
    // Each finished drawing closes with one disfin call, so counting them counts the drawings.
    std::size_t drawings() const { return starting(log.lines(), "disfin(").size(); }
};

} // namespace

TEST(Spectrum, GoldenRecordingOfFourteenHarmonics)
{
    // The empty answer accepts the offered peak and draws; END then leaves the dialogue. The
    // prompt therefore appears twice in the expected screen text.
    Drawn d({"", "END"});
    d.set.NOCOLOR = 0;
    d.set.NOGRID = 0;
    d.run(spectrum(14), amplitudes(14));
    antest::golden("ffplot-14.txt", d.log.text());
    EXPECT_EQ(d.h.out.str(), "    Old peak V-max =   1.0000E+02  SEND NEW [ <CR>, END ]     Old peak V-max =   1.0000E+02"
                             "  SEND NEW [ <CR>, END ] ");
}

TEST(Spectrum, StepsAndTicksByHarmonicCount)
{
    struct Case {
        int nh;
        std::string graf, xticks, yticks;
    };
    // The horizontal step grows with the harmonic count, 5, 10 and 100 here, while the vertical
    // axis stays the same because every spectrum peaks at 100.
    for (const Case& c : {Case{14, "graf(0, 14, 0, 5, 0, 100, 0, 20)", "ticks(0, \"X\")", "ticks(2, \"Y\")"},
                          Case{51, "graf(0, 51, 0, 10, 0, 100, 0, 20)", "ticks(10, \"X\")", "ticks(2, \"Y\")"},
                          Case{501, "graf(0, 501, 0, 100, 0, 100, 0, 20)", "ticks(5, \"X\")", "ticks(2, \"Y\")"}}) {
        Drawn d({"", "end"});
        d.run(spectrum(c.nh), amplitudes(c.nh));
        const auto l = d.lines();
        EXPECT_EQ(starting(l, "graf(").at(0), c.graf);
        EXPECT_EQ(starting(l, "ticks("), (std::vector<std::string>{c.xticks, c.yticks}));
        const std::string bars = starting(l, "bars(").at(0);
        // The last argument is the number of bars: nh of them, from the mean to harmonic nh - 1.
        EXPECT_EQ(bars.substr(bars.rfind(", ")), ", " + std::to_string(c.nh) + ")");
        if (c.nh != 14)
            antest::golden("ffplot-" + std::to_string(c.nh) + ".txt", d.log.text());
    }
}

TEST(Spectrum, PeakDialogue)
{
    struct Case {
        std::vector<std::string> answers;
        std::vector<std::string> grafs;
        std::size_t taken;
    };
    // In the first case 30 cuts the axis, 0 goes back to the true peak of 100 and -1 ends the
    // dialogue, so 40 is never read. END counts anywhere in the answer. In the third case a bad
    // number draws nothing, and the empty answer after it redraws with the 45 still in force.
    const Case cases[] = {
        {{"30", "0", "-1", "40"}, {"graf(0, 14, 0, 5, 0, 30, 0, 10)", "graf(0, 14, 0, 5, 0, 100, 0, 20)"}, 3},
        {{"I said END"}, {}, 1},
        {{"45", "1.2.3", "", "end"}, {"graf(0, 14, 0, 5, 0, 45, 0, 10)", "graf(0, 14, 0, 5, 0, 45, 0, 10)"}, 4},
        {{"60"}, {"graf(0, 14, 0, 5, 0, 60, 0, 20)"}, 1}, // then the end of input
    };
    for (const Case& c : cases) {
        Drawn d({});
        for (const auto& a : c.answers)
            d.h.keys.push(a);
        d.run(spectrum(14), amplitudes(14));
        EXPECT_EQ(starting(d.lines(), "graf("), c.grafs);
        EXPECT_EQ(d.h.keys.taken(), c.taken);
    }
    // A cut peak flattens every taller bar at the cut.
    Drawn d({"30", "END"});
    d.run(spectrum(14), amplitudes(14));
    // Harmonics 1 to 3 (100, 50 and 33.3) are cut to 30, while harmonic 4 at 25 and the mean at
    // 0.5 keep their height. The search text marks the end of the height list, just before the
    // list of bar bases.
    const std::string bars = starting(d.lines(), "bars(").at(0);
    EXPECT_EQ(bars.substr(0, bars.find("], [0 0")), "bars([0 1 2 3 4 5 6 7 8 9 10 11 12 13], [0.5 30 30 30 25 20 "
                                                  "16.666666666666668 14.285714285714286 12.5 11.11111111111111 10 "
                                                  "9.090909090909092 8.333333333333334 7.6923076923076925");
    EXPECT_EQ(d.h.count("Bad number"), 0);
    Drawn bad({"1.2.3", "END"});
    bad.run(spectrum(14), amplitudes(14));
    EXPECT_EQ(bad.h.count("Bad number, resend line"), 1);
    EXPECT_EQ(bad.drawings(), 0u);
    // The refused number causes one pause of 3, recorded by the harness.
    EXPECT_EQ(bad.h.waits, (std::vector<double>{3.0}));
}

TEST(Spectrum, CommandFileAnswers)
{
    Drawn d({"END"});
    pp::ScriptedLineSource file{"25", "END"};
    d.h.con.setCommandFile(&file);
    auto sp = spectrum(14);
    // With KFILE set, the answers come from the command file, so the END waiting on the keyboard
    // must stay unread.
    sp.KFILE = 1;
    d.run(sp, amplitudes(14));
    EXPECT_EQ(file.taken(), 2u);
    EXPECT_EQ(d.h.keys.taken(), 0u);
    EXPECT_EQ(d.drawings(), 1u);
}

TEST(Spectrum, LongLegendShadingAndNullSpectrum)
{
    for (const char* font : {"      ", "DISALF"}) {
        Drawn d({"", "END"});
        d.set.FONTNAME = font;
        d.set.CSIZE = 0.9;
        auto sp = spectrum(14);
        sp.legend = "Phase A current of the feeder   ";
        // The text with its trailing blanks is exactly 32 characters, the width that legini must
        // receive.
        sp.legendWidth = 32;
        d.run(sp, amplitudes(14));
        // The height is cut to a whole number, not rounded: 55 × 0.82 × 0.9 = 40.59 gives 40. The
        // float constant widened to double repeats the arithmetic expected of the plot. Both font
        // names must give the same height.
        const int h55 = static_cast<int>(55 * double(0.82f) * 0.9);
        EXPECT_EQ(starting(d.lines(), "hname(").at(0), "hname(" + std::to_string(h55) + ")");
        EXPECT_EQ(starting(d.lines(), "htitle(").at(0), "htitle(" + std::to_string(h55) + ")");
        EXPECT_EQ(starting(d.lines(), "legini(").at(0), "legini(1, 32)");
    }
    Drawn d({"", "END"});
    d.set.NSHADF = 25;
    d.run(spectrum(14), amplitudes(14));
    // A pattern number of 25 is not used: the plot falls back to 0 and writes that back into the
    // caller's switches.
    EXPECT_EQ(d.set.NSHADF, 0);
    EXPECT_EQ(starting(d.lines(), "shdpat("), (std::vector<std::string>{"shdpat(0)"}));
    // Two negative values have their own meaning, -1 giving pattern 16 and -2 giving pattern 0; 7
    // is passed on as it is.
    for (auto [nshadf, pat] : {std::pair{-1, "shdpat(16)"}, {-2, "shdpat(0)"}, {7, "shdpat(7)"}}) {
        Drawn e({"", "END"});
        e.set.NSHADF = nshadf;
        e.run(spectrum(14), amplitudes(14));
        EXPECT_EQ(starting(e.lines(), "shdpat("), (std::vector<std::string>{pat}));
    }
    Drawn z({"", "END"});
    z.run(spectrum(14), std::vector<double>(15, 0.0));
    EXPECT_EQ(z.h.out.str(), "All components are null. Plot aborted\n");
    EXPECT_EQ(z.drawings(), 0u);
    // The null check comes before the dialogue, so no answer is consumed.
    EXPECT_EQ(z.h.keys.taken(), 0u);
}

TEST(SpectrumScript, GoldenAndGnuplot)
{
    // The script is written and run under a bare file name, so the test has to work inside its
    // scratch folder.
    plottest::InFolder dir;
    pptest::Harness h;
    auto sp = spectrum(14);
    sp.titles = {"Line 1 'quoted'", "line 2", "line 3", ""};
    // The quotes and the semicolon would end the gnuplot string early if they were copied as they
    // stand; the run below shows that the script still parses.
    sp.legend = "a'\";system('id";
    pp::GFFPLOT(h.con, amplitudes(14), sp, 0);
    EXPECT_EQ(h.out.str(), "Writing gnuplot Fourier plot to murvai07.gnu\nDone.\n");
    antest::golden("murvai07.gnu", testsupport::readFile(dir.path() / "murvai07.gnu"));
    plottest::runsInGnuplot("murvai07.gnu");
    struct Case {
        std::array<std::string, 4> titles;
        // The title texts sit in single quotes, where gnuplot takes a backslash literally. The
        // line break needs double quotes, so the pieces are joined with the dot operator.
        std::string line;
    };
    // Every title line that is not blank, each on a line of its own.
    for (const Case& c : {Case{{"one", "", "", ""}, "set title 'one'"},
                          Case{{"one", "two", "", ""}, "set title 'one'.\"\\n\".'two'"},
                          Case{{"one", "", "three", ""}, "set title 'one'.\"\\n\".'three'"},
                          Case{{"", "two", "three", "four"}, "set title 'two'.\"\\n\".'three'.\"\\n\".'four'"},
                          Case{{"", "", "", ""}, ""}}) {
        sp.titles = c.titles;
        sp.KPLOT = 100;
        pp::GFFPLOT(h.con, amplitudes(600), sp, 1);
        const std::string text = testsupport::readFile(dir.path() / "murva100.gnu");
        EXPECT_EQ(text.find("set grid"), std::string::npos);
        // With all four titles blank, no title command may be written at all.
        if (c.line.empty())
            EXPECT_EQ(text.find("set title"), std::string::npos) << text;
        else
            EXPECT_NE(text.find(c.line + "\n"), std::string::npos) << text;
        plottest::runsInGnuplot("murva100.gnu");
    }
}

}  // namespace harmonic_bar_plot_test
