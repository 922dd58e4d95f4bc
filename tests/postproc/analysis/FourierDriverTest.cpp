// FOURIER's sequence on a plot file, driven as the command does it: the
// analysis, the spectrum, its script, the derating plot and its script; or
// the harmonic-source loop writing one card file per requested curve.
#include "postproc/analysis/AnalysisWiring.h"
#include "postproc/commands/PlotRoutines.h"
#include "postproc/commands/fortran_format.h"
#include "postproc/commands/harmonic_commands.h"
#include "postproc/commands/session.h"
#include "postproc/plotkit/PlotKit.h"
#include "postproc/readers/MurvainHooks.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/plot/PlotTestSupport.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fourier_driver_test {

namespace {

using plottest::starting;

struct Driver {
    testsupport::TempDir dir;
    pptest::Harness h;
    pp::Session s;

    // Reads the fixture and requests the curves as a plot request would.
    explicit Driver(std::vector<int> curves)
    {
        std::string out;
        if (testsupport::runCommand({testsupport::python(), (testsupport::sourceDir() / "tests/tools/gen_pl4.py").string(),
                                     "harmonic_feeder", dir.path().string()},
                                    &out) != 0)
            throw std::runtime_error(out);
        h.con.workDir = dir.path();
        h.con.openLog(dir / "murvain.log");
        s.shared.FILENAME = (dir / "harmonic_feeder.pl4").string();
        pp::readForMurvain(s, h.con, 2);
        const auto& c = s.shared.curves;
        const int n = s.hdr().NPOINT;
        s.shared.plot.allocate(n, static_cast<int>(curves.size()));
        s.shared.plot.XPLOT.assign(c.TPOINT.begin(), c.TPOINT.end());
        for (std::size_t j = 0; j < curves.size(); ++j) {
            s.next.KPLOT[j] = curves[j];
            s.next.LEGEND[j] = c.BUS1[curves[j] - 1] + "-" + c.BUS2[curves[j] - 1];
            for (int i = 1; i <= n; ++i)
                s.shared.plot.y(i, static_cast<int>(j) + 1) = c.y(i, curves[j]);
        }
        s.next.NCURVE = static_cast<int>(curves.size());
        s.set.NOSCREEN = 1;
        s.set.NOPNG = 0;
        h.out.str("");
    }
    // The window of the FOURIER dialogue for a start time.
    pp::FourierWindow window(double time0) const
    {
        const auto& x = s.shared.plot.XPLOT;
        const double period = 1 / s.set.FREQFR;
        const float dt = static_cast<float>(x[1] - x[0]);
        pp::FourierWindow w;
        w.IPOINTS = static_cast<int>(period / dt + 0.5);
        w.ICERO = 1 + static_cast<int>(std::count_if(x.begin(), x.end(), [&](double t) { return t <= time0; }));
        w.TIME0 = time0;
        w.origin = x[static_cast<std::size_t>(std::max(w.ICERO - 2, 0))];
        w.TEND = w.origin + period;
        // The samples the command hands over: none for a window past the end.
        const pp::PlotArrays& p = s.shared.plot;
        if (w.ICERO + w.IPOINTS - 1 <= p.rows) {
            w.samples.allocate(w.IPOINTS, p.cols);
            for (int c = 1; c <= p.cols; ++c)
                for (int i = 1; i <= w.IPOINTS; ++i)
                    w.samples.y(i, c) = p.y(w.ICERO + i - 1, c);
        }
        return w;
    }
};

} // namespace

TEST(FourierDriver, AnalysisSpectrumAndDerating)
{
    Driver d({2, 1});
    EXPECT_EQ(d.s.curves().VTYPE, (std::vector<int>{4, 9}));
    d.s.set.NODERATE = 0;
    d.s.set.NOGNU = 0;
    d.s.set.FREQFR = 50;
    d.s.set.NFORSP = 40;
    d.s.next.NPLOT = 3;
    for (const char* k : {"", "", "", "", "", "END"})
        d.h.keys.push(k);
    plotkit::CallLog log;
    const auto w = d.window(0.004);
    EXPECT_EQ(w.IPOINTS, 64);
    EXPECT_EQ(w.ICERO, 14);
    pp::fourierPeriod(d.s, d.h.con, w, {&log, true});
    const std::string screen = d.h.out.str();
    EXPECT_EQ(d.s.set.NFORSP, 32);
    EXPECT_EQ(d.h.keys.left(), 0u);
    // The order of the sequence: analysis, spectrum, its script, derating, its script.
    const std::size_t analysis = screen.find(" 7) K factor");
    const std::size_t peak = screen.find("Old peak V-max");
    const std::size_t script = screen.find("Writing gnuplot Fourier plot to murvai03.gnu");
    const std::size_t derate = screen.find("Writing gnuplot derate plot to derate01.gnu");
    EXPECT_LT(analysis, peak);
    EXPECT_LT(peak, script);
    EXPECT_LT(script, derate);
    EXPECT_NE(derate, std::string::npos);
    const auto files = starting(log.lines(), "setfil(");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(files[0].find("murvai03.png"), std::string::npos);
    EXPECT_NE(files[1].find("derate01.png"), std::string::npos);
    EXPECT_EQ(d.s.next.NDERAT, 1);
    EXPECT_EQ(d.s.next.NGDERAT, 1);
    // The current's harmonics come back from the single-precision samples.
    EXPECT_NEAR(d.s.analysis.HARMAMP[1], 10, 1e-4);
    EXPECT_NEAR(d.s.analysis.HARMAMP[3], 2, 1e-4);
    EXPECT_NEAR(d.s.analysis.HARMAMP[5], 1, 1e-4);
    EXPECT_NEAR(d.s.analysis.HARMAMP[0], 0.25, 1e-5);
    EXPECT_TRUE(std::filesystem::exists(d.dir / "murvai03.gnu"));
    EXPECT_TRUE(std::filesystem::exists(d.dir / "derate01.gnu"));
}

TEST(FourierDriver, VoltageGetsNoDeratingAndRefusedWindowDrawsNothing)
{
    Driver d({1});
    d.s.set.NODERATE = 0;
    d.s.set.NOGNU = 1;
    for (const char* k : {"", "", "", "", "", "END"})
        d.h.keys.push(k);
    plotkit::CallLog log;
    pp::fourierPeriod(d.s, d.h.con, d.window(0.0), {&log, true});
    EXPECT_EQ(starting(log.lines(), "setfil(").size(), 1u);
    EXPECT_EQ(d.h.count("Writing gnuplot"), 0);

    Driver late({2});
    late.s.set.NODERATE = 0;
    plotkit::CallLog none;
    pp::fourierPeriod(late.s, late.h.con, late.window(0.05), {&none, true});
    EXPECT_TRUE(none.lines().empty());
    EXPECT_NE(late.h.out.str().find("is refused"), std::string::npos) << late.h.out.str();
    EXPECT_EQ(late.h.count("Old peak"), 0);
}

TEST(FourierDriver, HarmonicSourceLoop)
{
    Driver d({2, 1});
    d.s.set.NFORSP = 40;
    d.s.set.THRES = 0.01;
    d.s.hdr().NOLOG = 1;
    pp::PlotRoutines r;
    pp::wireAnalysisRoutines(r);
    r.fourierSources(d.s, d.h.con, d.window(0.0));
    EXPECT_EQ(d.s.next.KHSRC, 2);
    EXPECT_EQ(d.s.set.NFORSP, 40);
    EXPECT_EQ(d.h.count("Number of harmonics reduced from     40 to    32"), 2);
    EXPECT_EQ(d.h.count("Your HFS sources were written to "), 2);
    const auto cards = [&](const char* file) {
        std::vector<std::string> out;
        std::istringstream in(testsupport::readFile(d.dir / file));
        for (std::string l; std::getline(in, l);)
            if (l.rfind("14", 0) == 0)
                out.push_back(l);
        return out;
    };
    const auto current = cards("hsourc01.pch");
    ASSERT_EQ(current.size(), 3u); // harmonics 1, 3 and 5 of the current
    for (const auto& l : current)
        EXPECT_EQ(l.substr(2, 8), "BUSA  -1");
    const auto voltage = cards("hsourc02.pch");
    ASSERT_EQ(voltage.size(), 2u); // 100 and 3 at 50 and 250 Hz
    EXPECT_EQ(voltage[1].substr(2, 8), "BUSA   1");
    EXPECT_NEAR(std::stod(voltage[1].substr(20, 10)), 250, 1e-9);
    // The loop analysed each curve's samples; the plot arrays keep the request.
    EXPECT_NE(d.s.shared.plot.y(5, 1), d.s.shared.plot.y(5, 2));
}

// The frequency answered at the FOURIER prompt: a positive one replaces the
// setting, 0 keeps it, and a negative one (read only by the sliding analysis)
// leaves it as it was; one period of the setting is analysed in every case.
TEST(FourierDriver, CommandAnalysesOnePeriodOfTheSettingWhateverTheAnswersSign)
{
    struct Case {
        const char* answer;
        bool logsPair;
    };
    const Case cases[] = {{"0 -60", true}, {"0 0", true}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Driver d({1});
        d.s.set.FREQFR = 500; // 6.4 steps of 1/3200 s
        d.s.set.NFORSP = 40;
        d.s.set.NOGNU = 1;
        d.s.hdr().NOLOG = 0;
        d.s.next.FTMAX = d.s.curves().TPOINT.back();
        for (const char* k : {c.answer, "", "", "", "", "", "END"})
            d.h.keys.push(k);
        plotkit::CallLog drawn;
        pp::PlotRoutines plot;
        plot.fourierPeriod = [&drawn](pp::Session& s, pp::Console& con, const pp::FourierWindow& w) {
            pp::fourierPeriod(s, con, w, {&drawn, true});
        };
        pp::fourierCommand(d.s, d.h.con, plot, pp::StudyRoutines{}, false);
        d.h.con.flush();
        const std::string log = testsupport::readFile(d.dir / "murvain.log");
        EXPECT_EQ(d.s.set.FREQFR, 500.0);
        EXPECT_EQ(log.find("TIME0, FREQFR ") != std::string::npos, c.logsPair) << log;
        if (c.logsPair) {
            EXPECT_NE(log.find(pp::fformat("('TIME0, FREQFR ',2(1P,E16.5))", {0.0, 500.0})), std::string::npos) << log;
        }
        // 6.4 steps a period: six instants resampled over the period from T-beg,
        // between the first point after it and point 7, the last within it.
        EXPECT_NE(log.find("ICERO,IPERIOD,IPOINTS,TIME0,TIME0+PERIOD,DELTAT\n     2     7     6"), std::string::npos)
            << log;
        EXPECT_NE(log.find("Begin the Fourier series computation using     6  equidistant points."),
                  std::string::npos)
            << log;
        EXPECT_EQ(d.h.count("is refused"), 0) << d.h.out.str();
        EXPECT_FALSE(starting(drawn.lines(), "setfil(").empty()); // and its spectrum drawn
    }
}

}  // namespace fourier_driver_test
