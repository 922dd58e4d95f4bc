// The Hartley analysis against numpy's FFT, the Part's cosine, sine and
// constant periods, the harmonic limit, the refused window, and the bar plot
// with its top dialogue.
#include "postproc/analysis/AnalysisWiring.h"
#include "postproc/analysis/Hartley.h"
#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/console.h"
#include "postproc/commands/session.h"
#include "postproc/plotkit/PlotKit.h"
#include "tests/postproc/analysis/AnalysisTestSupport.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/plot/PlotTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <sstream>

namespace hartley_test {

namespace {

// Runs the Hartley analysis on small made-up curves and checks the components, amplitudes, listing
// and bar plot that come out. A curve built here goes through HARTLEY into an AnalysisResults,
// whose arrays are compared with known values or written out for a Python script, while the
// console text is read back through listedRow. The plot tests feed typed answers to a harness and
// compare the recorded drawing calls. The last test joins both halves through a Session, where
// answers left in the queue by one call are taken by the next.
constexpr double kPi = 3.141592653589793;

// A curve of `before` leading points, the period y(k) = f(k) for k = 1..n,
// and two points after it.
pp::PlotArrays curve(int before, int n, const std::function<double(int)>& f)
{
    // The points around the period differ from it on purpose: 99 before, -7 and -8 after. A window
    // that is off by one row takes in one of them and spoils the amplitudes. The curve has before
    // + n + 2 rows, so curve(0, 40, f) has 42.
    std::vector<double> y(static_cast<std::size_t>(before), 99.0);
    for (int k = 1; k <= n; ++k)
        y.push_back(f(k));
    y.push_back(-7);
    y.push_back(-8);
    return antest::arrays({y});
}

std::string g17(double v)
{
    // Seventeen significant digits bring a double back exactly when it is read again, so the
    // script works on the same samples as HARTLEY did.
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

// The listed row of harmonic n: its fields after the harmonic number.
std::vector<double> listedRow(const std::string& text, int n)
{
    std::istringstream in(text);
    // The number is right-aligned in eight columns and followed by a blank, so the row of harmonic
    // 1 is not confused with those of 10 or 100.
    char head[16];
    std::snprintf(head, sizeof head, "%8d ", n);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(head, 0) == 0) {
            // Cutting the first eight characters drops the harmonic number, so index 0 is the
            // first field after it. Reading stops at the first field that is no number.
            std::istringstream fields(line.substr(8));
            std::vector<double> v;
            for (double x; fields >> x;)
                v.push_back(x);
            return v;
        }
    // An empty result means the harmonic is not listed; the limit test below relies on this.
    return {};
}

} // namespace

TEST(Hartley, ComponentsAndAmplitudesAgainstNumpy)
{
    testsupport::TempDir dir;
    std::string text;
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const auto add = [&](const std::string& name, int n, int nh, const std::function<double(int)>& f) {
        // Three leading points put the period's first sample in row 4, which is the start row
        // given to HARTLEY and the reason the samples are read back from row 3 + k.
        auto plot = curve(3, n, f);
        pptest::Harness h;
        pp::AnalysisResults res;
        // HARTLEY takes the harmonic count by reference and may lower it, so it gets a copy and nh
        // stays what the case asked for.
        int asked = nh;
        ASSERT_EQ(pp::HARTLEY(h.con, plot, res, 4, n, asked, 50, -1), pp::FourierStatus::Done);
        // With -1 as the last argument the analysis must print nothing on the console.
        EXPECT_EQ(h.out.str(), "") << name;
        text += "case " + name + "\n" + std::to_string(n) + " " + std::to_string(nh) + "\n";
        for (int k = 1; k <= n; ++k)
            text += g17(plot.y(3 + k, 1)) + " ";
        text += "\n";
        for (std::size_t k = 0; k < static_cast<std::size_t>(nh); ++k)
            text += g17(res.HARTA[k]) + " " + g17(res.HARTB[k]) + " " + g17(res.HARMAMP[k]) + "\n";
    };
    // The lengths include powers of two, an odd length and a round one. The count is half the
    // points but at most 60: 8 for 16 points, 32 for 64, and 60 for 257 and 1000.
    for (int n : {16, 64, 257, 1000}) {
        std::vector<double> y;
        for (int k = 0; k < n; ++k)
            y.push_back(100 * u(rng));
        add("random" + std::to_string(n), n, std::min(n / 2, 60), [&](int k) { return y[std::size_t(k - 1)]; });
    }
    add("cosine", 64, 32, [](int k) { return 5 * std::cos(2 * kPi * (k - 1) / 64); });
    // The second harmonic counts from k and not k - 1, so it starts 7.2 degrees into its cycle and
    // has both a cosine and a sine part.
    add("sine", 100, 50, [](int k) { return 3 * std::sin(2 * kPi * (k - 1) / 100) + 0.5 * std::cos(4 * kPi * k / 100); });
    testsupport::writeFile(dir / "cases.txt", text);
    std::string out;
    const int rc = testsupport::runCommand(
        {"/usr/bin/python3", (testsupport::sourceDir() / "tests/tools/hartley_ref.py").string(), (dir / "cases.txt").string()},
        &out);
    EXPECT_EQ(rc, 0) << out;
    // Six cases are four random periods plus the cosine and the sine. Checking the count as well
    // as the mismatches catches a script that read too few cases.
    EXPECT_NE(out.find("cases 6 mismatches 0"), std::string::npos) << out;
}

TEST(Hartley, CosineSineAndConstantPeriods)
{
    struct Case {
        const char* name;
        std::function<double(int)> f;
        double phase;
    };
    // With 72 points one step is 360 / 72 = 5 degrees. The phase is that of a sine counted from k
    // = 1, hence 85 for the cosine and -5 for the sine that both start at angle 0 in their first
    // sample.
    const int n = 72;
    for (const Case& c : {Case{"cosine", [](int k) { return 4 * std::cos(2 * kPi * (k - 1) / n); }, 90 - 360.0 / n},
                          Case{"sine", [](int k) { return 4 * std::sin(2 * kPi * (k - 1) / n); }, -360.0 / n}}) {
        auto plot = curve(0, n, c.f);
        pptest::Harness h;
        pp::AnalysisResults res;
        int nh = 10;
        pp::HARTLEY(h.con, plot, res, 1, n, nh, 60, 1);
        const auto row = listedRow(h.out.str(), 1);
        ASSERT_EQ(row.size(), 7u) << h.out.str();
        // The listing is rounded, so its amplitude gets a wider tolerance than the stored one
        // below.
        EXPECT_NEAR(row[4], 4, 1e-4) << c.name;
        EXPECT_NEAR(row[5], c.phase, 1e-6) << c.name;
        EXPECT_EQ(row[6], 1) << c.name;
        EXPECT_NEAR(res.HARMAMP[1], 4, 1e-12) << c.name;
        // Nothing else: every other amplitude is below the fundamental's 1e-7.
        for (int k : {0, 2, 5, 9})
            EXPECT_EQ(res.HARMAMP[std::size_t(k)], 0) << c.name << k;
    }
    auto plot = curve(0, 50, [](int) { return -2.5; });
    pptest::Harness h;
    pp::AnalysisResults res;
    int nh = 6;
    pp::HARTLEY(h.con, plot, res, 1, 50, nh, 60, 1);
    // The period is -2.5 throughout, yet both stored components are expected as +2.5: the sign of
    // the mean is not kept here.
    EXPECT_NEAR(res.HARTA[0], 2.5, 1e-12);
    EXPECT_NEAR(res.HARTB[0], 2.5, 1e-12);
    // A constant's amplitude is its size, as FOURIER gives it, not twice that.
    EXPECT_NEAR(res.HARMAMP[0], 2.5, 1e-12);
    for (std::size_t k = 1; k < 6; ++k)
        EXPECT_NEAR(res.HARMAMP[k], 0, 1e-12) << k;
    // No fundamental: the fractions are 0, not a division by zero, and one line says so.
    EXPECT_EQ(listedRow(h.out.str(), 0).at(6), 0);
    EXPECT_EQ(h.count("The fundamental amplitude is 0"), 1);
    EXPECT_EQ(h.out.str().find("nan"), std::string::npos);
}

TEST(Hartley, HarmonicLimitListingAndRefusedWindow)
{
    testsupport::TempDir dir;
    pptest::Harness h;
    h.con.openLog(dir / "murvain.log");
    // The second wave sits on harmonic 2999, the last one kept under the limit and still below
    // half of the 6400 points, so it can be told apart from its mirror image.
    auto plot = curve(0, 6400, [](int k) { return std::cos(2 * kPi * k / 6400) + 0.1 * std::cos(2 * kPi * 2999 * k / 6400); });
    pp::AnalysisResults res;
    int nh = 4000;
    ASSERT_EQ(pp::HARTLEY(h.con, plot, res, 1, 6400, nh, 50, 0), pp::FourierStatus::Done);
    h.con.flush();
    // The count includes harmonic 0, so a limit of 3000 leaves 0 to 2999: row 2999 is listed below
    // and row 3000 is not.
    EXPECT_EQ(nh, 3000);
    EXPECT_EQ(res.HARMAMP.size(), 3001u);
    EXPECT_NEAR(res.HARMAMP[2999], 0.1, 1e-9);
    const std::string log = testsupport::readFile(dir / "murvain.log");
    EXPECT_EQ(log.substr(0, 70), "Begin the Hartley series computation using  6400  equidistant points.\n");
    EXPECT_FALSE(listedRow(log, 2999).empty());
    EXPECT_TRUE(listedRow(log, 3000).empty());
    // 3000 rows at 18 to a page give 166 by integer division, plus one more prompt, 167 in all.
    EXPECT_EQ(h.count("<CR> to continue "), 3000 / 18 + 1);

    // A period past the curve's end: one line, nothing changed.
    pptest::Harness r;
    nh = 20;
    // The window would end at row 6000 + 500 - 1 = 6499, while the curve has 6400 + 2 rows. The
    // earlier results must survive the refusal.
    EXPECT_EQ(pp::HARTLEY(r.con, plot, res, 6000, 500, nh, 50, 1), pp::FourierStatus::Refused);
    EXPECT_EQ(r.out.str(), "The Hartley window of 500 points from point 6000 is refused: the curve has 6402 points.\n");
    EXPECT_EQ(nh, 20);
    EXPECT_NEAR(res.HARMAMP[2999], 0.1, 1e-9);
}

namespace {

std::vector<double> amplitudes(int nh)
{
    // The array keeps the full 3001 entries whatever nh is. Harmonic 1 is the largest at 100,
    // which gives the upper limit of 100 that the dialogue cases expect for an uncut axis.
    std::vector<double> a(3001, 0.0);
    a[0] = 0.5;
    for (int k = 1; k < nh; ++k)
        a[static_cast<std::size_t>(k)] = 100.0 / k;
    return a;
}

pp::SpectrumPlot bars(int nh)
{
    pp::SpectrumPlot sp;
    sp.NH = nh;
    // This number ends up in the name of the picture, murvai12.png.
    sp.KPLOT = 12;
    sp.titles = {"HARTLEY OF THE FEEDER VOLTAGE", "", "case 4", ""};
    sp.legend = "BUSA  -BUSB   ";
    sp.ylabel = "Voltage (V), Hartley amplitudes";
    sp.FILENAME = "feeder.pl4";
    sp.PLOTDATE = "05-Mar-24  12.34.56";
    return sp;
}

} // namespace

TEST(HartleyPlot, GoldenRecordingsAndTopDialogue)
{
    using plottest::starting;
    for (int nh : {14, 51, 501}) {
        pptest::Harness h;
        // An empty answer draws with the limit as it stands, and END then leaves the dialogue.
        h.keys.push("");
        h.keys.push("END");
        plotkit::CallLog log;
        pp::PlotSwitches set = antest::pngOnly();
        set.NOCOLOR = 0;
        set.NOGRID = 0;
        pp::HHPLOT(h.con, set, amplitudes(nh), bars(nh), {&log, true});
        antest::golden("hhplot-" + std::to_string(nh) + ".txt", log.text());
        EXPECT_NE(log.text().find("setfil(\"murvai12.png\")"), std::string::npos) << nh;
    }
    struct Case {
        // The answers typed, the axis calls they must cause in order, and how many answers may be
        // used up. In the first case -1 ends the dialogue, so 40 stays in the queue and the count
        // is 3.
        std::vector<std::string> answers;
        std::vector<std::string> grafs;
        std::size_t taken;
    };
    const Case cases[] = {
        // a cut, 0 back to the largest amplitude, -1 ends
        {{"30", "0", "-1", "40"}, {"graf(0, 14, 0, 5, 0, 30, 0, 10)", "graf(0, 14, 0, 5, 0, 100, 0, 20)"}, 3},
        {{"That is the END"}, {}, 1},
        // a bad number is asked again without drawing; then the end of input
        {{"45", "1.2.3", ""}, {"graf(0, 14, 0, 5, 0, 45, 0, 10)", "graf(0, 14, 0, 5, 0, 45, 0, 10)"}, 3},
    };
    for (const Case& c : cases) {
        pptest::Harness h;
        for (const auto& a : c.answers)
            h.keys.push(a);
        plotkit::CallLog log;
        pp::PlotSwitches set = antest::pngOnly();
        pp::HHPLOT(h.con, set, amplitudes(14), bars(14), {&log, true});
        EXPECT_EQ(starting(log.lines(), "graf("), c.grafs);
        EXPECT_EQ(h.keys.taken(), c.taken);
    }
}

// The window of rows p..p+n-1 of the plot arrays, its samples copied as the
// command hands them over; a window beyond the rows has none.
pp::FourierWindow windowOf(const pp::PlotArrays& plot, int p, int n)
{
    pp::FourierWindow w;
    w.ICERO = p;
    w.IPOINTS = n;
    w.TEND = 0.02;
    // The last row is p + n - 1. Start 30 with 40 points would need row 69 of 42, so the samples
    // stay empty while the start and count are still set.
    if (p >= 1 && p + n - 1 <= plot.rows) {
        w.samples.allocate(n, 1);
        for (int i = 1; i <= n; ++i)
            w.samples.y(i, 1) = plot.y(p + i - 1, 1);
    }
    return w;
}

TEST(HartleyPlot, SessionRunsAnalysisThenPlot)
{
    using plottest::starting;
    pptest::Harness h;
    pp::Session s;
    s.shared.plot = curve(0, 40, [](int k) { return 7 * std::cos(2 * kPi * (k - 1) / 40); });
    s.shared.hdr.NOLOG = -1;
    s.set.NFORSP = 5000;
    s.set.NSHADF = 30;
    s.set.NOSCREEN = 1;
    s.set.NOPNG = 0;
    s.next.NPLOT = 3;
    s.next.LEGEND[0] = "BUSA  -BUSB";
    // The first END belongs to the first call. The refused call must take no answer, which leaves
    // the empty answer and the second END for the third.
    h.keys.push("END");
    h.keys.push("");
    h.keys.push("END");
    plotkit::CallLog log;
    pp::hartleyPeriod(s, h.con, windowOf(s.shared.plot, 1, 40), {&log, true});
    // The session's harmonic count is cut to the limit in place, and its NSHADF is back at 0 after
    // the run.
    EXPECT_EQ(s.set.NFORSP, 3000);
    EXPECT_EQ(s.set.NSHADF, 0);
    EXPECT_NEAR(s.analysis.HARMAMP[1], 7, 1e-12);
    EXPECT_EQ(log.lines().size(), 0u); // END at once: nothing drawn
    // A refused window draws nothing and asks nothing.
    pp::hartleyPeriod(s, h.con, windowOf(s.shared.plot, 30, 40), {&log, true});
    EXPECT_EQ(h.keys.taken(), 1u);
    pp::hartleyPeriod(s, h.con, windowOf(s.shared.plot, 1, 40), {&log, true});
    // The number is still the 3 set above, after one call that drew nothing and one that was
    // refused.
    EXPECT_EQ(starting(log.lines(), "setfil(").at(0), "setfil(\"murvai03.png\")");
}

}  // namespace hartley_test
