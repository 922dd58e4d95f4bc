// The sliding-window analysis: the window arithmetic and its refusals, THD,
// harmonics and one component of a 50 Hz curve whose 5th harmonic switches
// on at 0.1 s against numpy's FFT of the same windows, what a run leaves in
// the plot arrays and the request, the text export's call, the progress line,
// and the scripts of each analysis run by gnuplot.
#include "postproc/analysis/AnalysisWiring.h"
#include "postproc/analysis/PeriodWindows.h"
#include "postproc/analysis/Slide.h"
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

namespace slide_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

// n points at steps of dt from 0 of f(t).
pp::PlotArrays curve(int n, double dt, const std::function<double(double)>& f)
{
    pp::PlotArrays p;
    p.allocate(n, 2);
    for (int i = 1; i <= n; ++i) {
        p.XPLOT[std::size_t(i - 1)] = (i - 1) * dt;
        p.y(i, 1) = f(p.XPLOT[std::size_t(i - 1)]);
    }
    return p;
}

double stepped(double t)
{
    return 100 * std::sin(2 * kPi * 50 * t) + (t >= 0.1 ? 20 * std::sin(2 * kPi * 250 * t + 0.4) : 0.0);
}

double sine(double t) { return 100 * std::sin(2 * kPi * 50 * t); }

pp::SlideCall call(int nplot, double tend, int ithd, double freq0 = 50, int istep = 1)
{
    pp::SlideCall c;
    c.NPLOT = nplot;
    c.TEND = tend;
    c.FREQ0 = freq0;
    c.FREQFR = 50;
    c.NFORSP = 10;
    c.KPLOT = 7;
    c.ITHD = ithd;
    c.ISTEP = istep;
    c.plot.titles = {"Sliding window", "", "", ""};
    c.plot.legends = {"I-bran BUSA   "};
    c.plot.xtitle = "Time (s)";
    c.plot.ytitle = "Current (A)";
    c.plot.YLIM1 = -5;
    c.plot.YLIM2 = 5;
    c.plot.LOGY = 1;
    c.plot.IXY = 1;
    c.plot.FACT = {3};
    c.plot.OFFS = {2};
    c.plot.XLIM1 = 0;
    c.plot.XLIM2 = tend;
    c.plot.FILENAME = "slide.pl4";
    return c;
}

struct SlideRun {
    pptest::Harness h;
    plotkit::CallLog log;
    std::vector<std::array<int, 4>> exports;
    pp::AnalysisResults res;
    pp::SlideOutcome o;

    SlideRun(pp::SlideCall& c, pp::PlotArrays& p, int nolog = 1)
    {
        pp::PlotSwitches set = antest::pngOnly();
        set.NOLOG = nolog;
        o = pp::SLIDE(h.con, set, c, p, res,
                      [this](int n, int m, int axis, int nn) { exports.push_back({n, m, axis, nn}); },
                      {&log, true});
    }
};

// Runs the oracle on what a run of `mode` left: t0 and result(s) per window.
void checkAgainstNumpy(const std::string& mode, const pp::SlideCall& c, const pp::PlotArrays& before,
                       const std::vector<std::vector<double>>& rows, int nh)
{
    testsupport::TempDir dir;
    std::string text;
    char buf[64];
    auto num = [&](double v) {
        std::snprintf(buf, sizeof buf, "%.17g ", v);
        text += buf;
    };
    text += mode + " " + std::to_string(c.NPLOT) + " ";
    num(c.FREQFR);
    num(mode == "component" ? -c.FREQ0 : c.FREQ0);
    text += std::to_string(c.ISTEP) + " ";
    num(c.TEND);
    text += std::to_string(mode == "thd" ? 10 : c.NFORSP) + "\n";
    for (int i = 1; i <= c.NPLOT; ++i)
        num(before.XPLOT[std::size_t(i - 1)]);
    text += "\n";
    for (int i = 1; i <= c.NPLOT; ++i)
        num(before.y(i, 1));
    text += "\n" + std::to_string(rows.size()) + " " + std::to_string(nh) + "\n";
    for (const auto& r : rows) {
        for (double v : r)
            num(v);
        text += "\n";
    }
    testsupport::writeFile(dir.path() / "slide.txt", text);
    std::string out;
    const int rc = testsupport::runCommand(
        {"/usr/bin/python3", (testsupport::sourceDir() / "tests/tools/slide_ref.py").string(),
         (dir.path() / "slide.txt").string()},
        &out);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("windows " + std::to_string(rows.size()) + " mismatches 0"), std::string::npos) << out;
}

} // namespace

TEST(Slide, WindowArithmeticAndRefusals)
{
    EXPECT_EQ(pp::slideWindowCount(20, 0.02, 0.2, 1), 181);
    EXPECT_EQ(pp::slideWindowCount(20, 0.02, 0.2, 2), 91);
    EXPECT_EQ(pp::slideWindowCount(20, 0.02, 0.02, 1), 1);
    EXPECT_EQ(pp::slideWindowCount(20, 0.02, 0.019, 1), 0);
    EXPECT_EQ(pp::slideWindowCount(20, 0.02, 0.2, 0), 0);

    // T 0.02 s over 1 ms points to 0.2 s: 181 windows at step 1, the last
    // ending at 0.2 s; the default step for 50 Hz is int(2.5) = 2 and gives 91.
    struct Case {
        double tend, freq0;
        int istep, ithd, W, ISTEP;
        const char* says;
    };
    for (const Case& k : {Case{0.2, 50, 1, 1, 181, 1, "in all time range"},
                          Case{0.2, 50, 0, 1, 91, 2, "in all time range"}, Case{0.2, 50, 0, -1, 91, 2, "Plot aborted"}, Case{0.02, 50, 1, 1, 0, 1, "only a period"},
                          Case{0.015, 50, 1, -1, 0, 1, "only a period"},
                          // 1/(8 DT 200) = 0.625: the step truncates to 0.
                          Case{0.2, 200, 0, 1, 0, 0, "only a period"}, Case{0.2, -200, 0, 1, 0, 0, "only a period"}}) {
        pp::PlotArrays p = curve(201, 1e-3, sine);
        pp::SlideCall c = call(201, k.tend, k.ithd, k.freq0, k.istep);
        SlideRun r(c, p);
        EXPECT_EQ(r.o.W, k.W) << k.tend << " " << k.freq0;
        EXPECT_EQ(c.ISTEP, k.ISTEP);
        EXPECT_EQ(c.FREQ0, std::fabs(k.freq0));
        EXPECT_EQ(r.h.count(k.says), k.W == 0 || k.ithd == 1 ? 1 : 0) << r.h.out.str();
    }

    // A fundamental not above 0, too few points: refused at once.
    for (double f : {0.0, -50.0}) {
        pp::PlotArrays p = curve(201, 1e-3, sine);
        pp::SlideCall c = call(201, 0.2, 1);
        c.FREQFR = f;
        SlideRun r(c, p);
        EXPECT_EQ(r.o.W, 0);
        EXPECT_EQ(r.h.count("needs at least two plot points"), 1);
    }
    pp::PlotArrays p = curve(201, 1e-3, sine);
    pp::SlideCall one = call(1, 0.2, 1);
    EXPECT_EQ(SlideRun(one, p).o.W, 0);
    // A zero component frequency is the fundamental.
    pp::SlideCall zero = call(201, 0.2, 1, 0.0, 0);
    SlideRun z(zero, p);
    EXPECT_EQ(zero.FREQ0, 50);
    EXPECT_EQ(zero.ISTEP, 2);

    // Times stored in single precision, as a plot file holds them, still give
    // 20 points a period: 181 windows, and a pure sine shows no distortion.
    pp::PlotArrays f = curve(201, 1e-3, sine);
    for (double& t : f.XPLOT)
        t = double(float(t));
    pp::SlideCall fc = call(201, 0.2, 1);
    SlideRun fr(fc, f);
    EXPECT_EQ(fr.o.W, 181);
    EXPECT_FALSE(fr.o.drew);
}

TEST(Slide, TwentyThousandWindowsRefusedForHarmonicsRunForThd)
{
    // 1 ms points over 20.55 s; TEND 20.5005 gives int(20 * 20.4805 / 0.02) + 1 = 20481 windows.
    pp::PlotArrays p = curve(20551, 1e-3, sine);
    pp::SlideCall h = call(20551, 20.5005, -1);
    SlideRun harm(h, p);
    EXPECT_EQ(harm.o.W, 0);
    EXPECT_EQ(harm.h.count("*** The harmonics against time would take 20481 windows of one period, more than 20480."
                           " Give a larger step (the third number of the FOURIER answer) or a shorter TIME window."
                           " Plot aborted\n"),
              1)
        << harm.h.out.str();
    EXPECT_TRUE(harm.exports.empty());
    // One window fewer is drawn.
    pp::SlideCall under = call(20551, 20.4995, -1);
    under.NFORSP = 3;
    EXPECT_EQ(SlideRun(under, p).o.W, 20480);

    pp::SlideCall t = call(20551, 20.5005, 1);
    SlideRun thd(t, p, 0);
    EXPECT_EQ(thd.o.W, 20481);
    EXPECT_EQ(thd.h.count("Processed "), 20);
    EXPECT_EQ(thd.h.count("Processed        20000  windows of        20481"), 1) << thd.h.out.str().substr(0, 400);
}

TEST(Slide, HarmonicStepAgainstNumpy)
{
    plottest::InFolder dir;
    const pp::PlotArrays before = curve(401, 5e-4, stepped);

    // THD against time: the step appears within one window of 0.1 s.
    pp::PlotArrays p = before;
    pp::SlideCall c = call(401, 0.2, 1);
    c.NOGNU = 0;
    SlideRun r(c, p);
    ASSERT_EQ(r.o.W, 361);
    EXPECT_TRUE(r.o.drew);
    std::vector<std::vector<double>> rows;
    int jump = 0;
    for (int k = 1; k <= r.o.W; ++k) {
        rows.push_back({p.XPLOT[std::size_t(k - 1)], p.y(k, 1)});
        if (jump == 0 && p.y(k, 1) > 1.0)
            jump = k;
    }
    checkAgainstNumpy("thd", c, before, rows, 0);
    const double t0 = p.XPLOT[std::size_t(jump - 1)];
    EXPECT_GE(t0 + 0.02, 0.1); // a window holds the point at its end
    EXPECT_LE(t0 + 0.02, 0.1 + 0.02);
    EXPECT_NEAR(p.y(r.o.W, 1), 20.0, 1e-9);
    // What the run leaves: window results, unit factor, automatic limits, the title back.
    EXPECT_EQ(c.plot.FACT[0], 1.0);
    EXPECT_EQ(c.plot.OFFS[0], 0.0);
    EXPECT_EQ(c.plot.YLIM1, 0.0);
    EXPECT_EQ(c.plot.YLIM2, 0.0);
    EXPECT_EQ(c.plot.LOGY, 1); // drawn linear, the user's switch kept
    EXPECT_EQ(c.plot.IXY, 0);
    EXPECT_EQ(c.plot.ILAST, 361);
    EXPECT_EQ(c.plot.ytitle, "Current (A)");
    EXPECT_EQ(r.h.count("Minimum THD "), 1);
    EXPECT_FALSE(plottest::starting(r.log.lines(), "disfin").empty());
    EXPECT_TRUE(std::filesystem::exists("murvai07.gnu"));
    plottest::runsInGnuplot("murvai07.gnu");

    // Harmonics against time: the table by window, its transpose, the export call.
    pp::PlotArrays q = before;
    pp::SlideCall hc = call(401, 0.2, -1);
    hc.NOSAVE = 0;
    hc.NOGNU = 0;
    hc.KPLOT = 8;
    SlideRun hr(hc, q);
    ASSERT_EQ(hr.o.W, 361);
    const int NH = hr.res.surfRows;
    EXPECT_EQ(NH, 10);
    EXPECT_EQ(hc.NFORSP, 10);
    EXPECT_EQ(hr.res.surfCols, 361);
    ASSERT_EQ(hr.exports.size(), 1u);
    EXPECT_EQ(hr.exports[0], (std::array<int, 4>{10, 361, 0, 8}));
    std::vector<std::vector<double>> amps;
    for (int w = 1; w <= 361; ++w) {
        // The surface's time axis: each window at its start.
        std::vector<double> row{hr.res.SURFAXIS[std::size_t(w - 1)]};
        EXPECT_NEAR(row[0], (w - 1) * 5e-4, 1e-12);
        for (int l = 1; l <= NH; ++l) {
            const double a = hr.res.SURFTAB[std::size_t(w - 1) * std::size_t(NH) + std::size_t(l - 1)];
            EXPECT_EQ(a, hr.res.SLIDETAB[std::size_t(l - 1) * 361 + std::size_t(w - 1)]);
            row.push_back(a);
        }
        amps.push_back(row);
    }
    checkAgainstNumpy("harmonics", hc, before, amps, NH);
    EXPECT_EQ(q.XPLOT, before.XPLOT);
    plottest::runsInGnuplot("murvai08.gnu");

    // One component: a negative frequency draws the 5th harmonic's amplitude
    // and comes back positive.
    pp::PlotArrays s = before;
    pp::SlideCall sc = call(401, 0.2, 1, -250);
    sc.NOGNU = 0;
    sc.KPLOT = 9;
    SlideRun sr(sc, s, 0);
    EXPECT_EQ(sc.FREQ0, 250);
    ASSERT_GE(sr.o.W, 2);
    EXPECT_TRUE(sr.o.drew);
    std::vector<std::vector<double>> comp;
    for (int k = 1; k <= sr.o.W; ++k)
        comp.push_back({s.XPLOT[std::size_t(k - 1)], s.y(k, 1)});
    checkAgainstNumpy("component", sc, before, comp, 0);
    EXPECT_NEAR(s.y(sr.o.W, 1), 20.0, 1e-9);
    EXPECT_EQ(sc.plot.YLIM1, -5.0); // the component keeps the vertical limits
    EXPECT_EQ(sc.plot.LOGY, 1);
    plottest::runsInGnuplot("murvai09.gnu");
}

TEST(Slide, PureSineDrawsNothing)
{
    pp::PlotArrays p = curve(401, 5e-4, sine);
    pp::SlideCall c = call(401, 0.2, 1);
    SlideRun r(c, p);
    EXPECT_FALSE(r.o.drew);
    EXPECT_TRUE(r.log.lines().empty());
    EXPECT_EQ(r.h.count(" %. in all time range\nNo plot will be not generated\n"), 1) << r.h.out.str();
    EXPECT_EQ(c.plot.ytitle, "Current (A)");

    // An all-zero stretch stores zero amplitudes for its windows.
    pp::PlotArrays z = curve(401, 5e-4, [](double t) { return t < 0.05 ? 0.0 : sine(t); });
    pp::SlideCall hc = call(401, 0.2, -1);
    SlideRun hr(hc, z);
    ASSERT_EQ(hr.o.W, 361);
    for (int l = 1; l <= hr.res.surfRows; ++l)
        EXPECT_EQ(hr.res.SURFTAB[std::size_t(l - 1)], 0.0);
    EXPECT_GT(hr.res.SURFTAB[std::size_t(359) * std::size_t(hr.res.surfRows) + 1], 90.0);
}

TEST(Slide, SessionLimitsInSecondsAndInputsKept)
{
    pp::Session s;
    s.shared.plot = curve(401, 5e-4, stepped);
    s.next.TSCALE = 1000; // the display unit is ms
    s.next.PTMIN = 0;
    s.next.PTMAX = 200;
    s.next.NCURVE = 1;
    s.next.FACT[0] = 4;
    s.next.OFFS[0] = 1;
    s.next.YMIN = -3;
    s.next.YMAX = 3;
    s.next.YLABEL = "Current (A)";
    s.next.ILOGY = 1;
    s.next.NPLOT = 5;
    s.set.NOSCREEN = 1;
    s.set.NOPNG = 0;
    s.set.NFORSP = 10;
    pptest::Harness h;
    plotkit::CallLog log;
    double freq0 = 50;
    int istep = 1;
    const pp::SlideOutcome o = pp::slideSession(s, h.con, freq0, istep, 1, {}, {&log, true});
    EXPECT_EQ(o.W, 361);
    EXPECT_TRUE(o.drew);
    EXPECT_EQ(plottest::starting(log.lines(), "graf(").at(0).rfind("graf(0, 0.2, 0, ", 0), 0u)
        << plottest::starting(log.lines(), "graf(").at(0);
    EXPECT_EQ(s.next.FACT[0], 1.0);
    EXPECT_EQ(s.next.OFFS[0], 0.0);
    EXPECT_EQ(s.next.YMIN, 0.0);
    EXPECT_EQ(s.next.YMAX, 0.0);
    EXPECT_EQ(s.next.ILOGY, 1);
    EXPECT_EQ(s.next.YLABEL, "Current (A)");
    EXPECT_NEAR(s.shared.plot.y(361, 1), 20.0, 1e-9);
}

// How a window takes its samples: the points themselves when the record's
// even steps make a whole period, else equal instants over exactly one period
// read from the points around them; times that go backwards are refused, and
// two points at one instant do not break the reading.
TEST(Slide, WindowsHoldOnePeriodWhateverTheSampling)
{
    const auto steady = [](double f) {
        return [f](double t) { return 10 + 100 * std::sin(2 * kPi * f * t) + 20 * std::sin(6 * kPi * f * t + 0.3); };
    };
    struct Case {
        double dt, f;
        bool resampled;
        int points;
    };
    for (const Case& k : {Case{1e-4, 50, false, 200}, Case{1e-4, 60, true, 167}, Case{0.02 / 199.5, 50, true, 200}}) {
        const pp::PlotArrays p = curve(601, k.dt, steady(k.f));
        ASSERT_EQ(pp::PeriodWindows::problem(p, 601, 1 / k.f), "");
        const pp::PeriodWindows pw(p, 601, 1 / k.f);
        EXPECT_EQ(pw.resampled(), k.resampled) << k.f;
        EXPECT_EQ(pw.points(), k.points);
        pp::PeriodWindow w;
        ASSERT_TRUE(pw.window(3, 7, w));
        EXPECT_NEAR(w.t0, 14 * k.dt, 1e-15);
        pp::PlotArrays period;
        pw.fill(w, period);
        ASSERT_EQ(period.rows, k.points);
        for (int j = 1; j <= k.points; ++j) {
            const double t = w.t0 + j / k.f / k.points;
            EXPECT_NEAR(period.XPLOT[std::size_t(j - 1)], t, 1e-12);
            EXPECT_NEAR(period.y(j, 1), steady(k.f)(t), 1e-6) << j;
        }
        // The last window ends within the points.
        int last = 1;
        while (pw.window(last + 1, 7, w))
            ++last;
        EXPECT_LE(w.t0 + 1 / k.f, p.XPLOT.back() + 1e-3 * k.dt);
    }

    pp::PlotArrays back = curve(10, 1e-3, sine);
    back.XPLOT[6] = back.XPLOT[4];
    EXPECT_EQ(pp::PeriodWindows::problem(back, 10, 0.002),
              "The plot times go backwards at point 7 (0.004 s): no window can slide over them.");
    // A switching instant written twice: the line between its two values.
    pp::PlotArrays twice = curve(400, 1e-4, [](double t) { return t < 0.0105 ? 0.0 : 1.0; });
    twice.XPLOT[105] = twice.XPLOT[104];
    const pp::PeriodWindows pw(twice, 400, 0.02);
    ASSERT_TRUE(pw.resampled());
    pp::PeriodWindow w;
    ASSERT_TRUE(pw.window(1, 1, w));
    pp::PlotArrays period;
    pw.fill(w, period);
    for (int j = 1; j <= period.rows; ++j)
        EXPECT_TRUE(std::isfinite(period.y(j, 1))) << j;
}

}  // namespace slide_test
