// Plot requests and GO against recording fakes; the values of the derived
// curves come from plot_oracle.py, written on its own from the rules.
#include "postproc/commands/plot_path.h"
#include "postproc/plot/CurveWiring.h"
#include "tests/postproc/commands/FakeRoutines.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/commands/OracleSupport.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

namespace plot_path_test {

using pptest::FakeRoutines;
using pptest::Harness;

namespace {

// What the script expects of one case: `x` is the abscissa handed to the drawing routine, and
// `cols` holds one column for each drawn curve, in request order.
struct Oracle {
    std::vector<double> x;
    std::vector<std::vector<double>> cols;
};

// Everything one plot needs: a console harness, a session and the recording fakes. The tests build
// a new one for each case, because GO changes the switches, counters and units in `s`, and these
// would carry over into the next case.
struct Rig {
    Harness h;
    pp::Session s;
    FakeRoutines f;

    Rig()
    {
        // A filled store alone is not enough: with IOPEN at 0 both the request and GO refuse
        // before they look at any curve.
        s.run.IOPEN = 1;
        s.run.KFAMILY = 1;
    }
    // A curve store of `nvar` variables named N1.. (node voltages).
    void store(const std::vector<double>& t, const std::vector<std::vector<double>>& vars)
    {
        pptest::storeCurves(s, t, vars, [](int k) { return "N" + std::to_string(k); });
    }
    // Runs the script for one named case, puts that case's input curves into the session and
    // returns only the expected output. It has to come before the request, which looks its
    // variable numbers up in the store.
    Oracle oracle(const std::string& name)
    {
        pptest::OracleRows rows = pptest::runOracle("plot_oracle.py", name);
        store(rows["t"].at(0), rows["var"]);
        return {rows["x"].at(0), rows["col"]};
    }
    void request(const std::string& line) { pp::plotRequest(s, h.con, f.r, line); }
    void go() { pp::GO(s, h.con, f.r); }
};

// The tolerance is absolute near zero and relative for large values: 1e-9 for an expected 0, about
// 1e-7 for an expected 100. The sizes are compared first, so the indexing below stays in range. A
// fatal failure leaves only this helper; the calling test goes on.
void expectColumn(const std::vector<double>& got, const std::vector<double>& want, const std::string& what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i)
        ASSERT_NEAR(got[i], want[i], 1e-9 * (1.0 + std::abs(want[i]))) << what << " point " << i + 1;
}

} // namespace

TEST(PlotPath, DerivedCurvesMatchTheOracle)
{
    struct Case {
        const char* name;
        const char* line;
        std::function<void(Rig&)> before; // switches of the next plot
        std::function<void(Rig&)> after;  // what FACTOR and OFFSET would set after the request
    };
    // Builds a `before` step that loads what the fake parser will answer, since the fake does not
    // read the function text itself; codes and variables must therefore be kept in step with the
    // case's line by hand. The inner lambda copies the vectors because they are parameters of the
    // outer one and are gone when the step runs.
    const auto func = [](std::vector<int> codes, std::vector<int> vars, std::vector<int> vars2) {
        return [=](Rig& g) {
            std::size_t k = 0;
            for (int c : codes)
                g.f.func.KFUNC[k++] = c;
            k = 0;
            for (int v : vars)
                g.f.func.KPLOT[k++] = v;
            k = 0;
            for (int v : vars2)
                g.f.func.KPLOT2[k++] = v;
            g.f.funcCount = static_cast<int>(codes.size());
        };
    };
    const Case cases[] = {
        {"rms", "#1", [](Rig& g) { g.s.next.IRMS = 1; }, {}},
        {"rms_ms", "#1", [](Rig& g) { g.s.next.IRMS = 1; g.s.set.NTIME = 4; }, {}},
        {"rms_t1", "#1", [](Rig& g) { g.s.next.IRMS = 1; }, {}},
        {"integ", "#1", [](Rig& g) { g.s.next.IINTEG = 1; }, {}},
        {"i2t", "#1", [](Rig& g) { g.s.next.II2T = 1; }, {}},
        {"slope", "#1", [](Rig& g) { g.s.next.ISLOPE = 1; }, {}},
        {"energy", "#egy(1 2)", func({6}, {1}, {2}), [](Rig& g) { g.s.next.FACT[0] = 2.0; g.s.next.OFFS[0] = 10.0; }},
        {"sum", "#sum(1 2 -3)",
         [&](Rig& g) {
             // `func` returns a step, which is called at once. It can set only one pair of
             // variables, so the signed terms of the sum are added to SUMLIST afterwards.
             func({7}, {1}, {0})(g);
             g.f.func.SUMLIST[0] = {1, 2, -3};
         },
         [](Rig& g) { g.s.next.FACT[0] = 3.0; g.s.next.OFFS[0] = -1.0; }},
        {"reversed", "#-3", {}, {}},
        {"millis", "#1", [](Rig& g) { g.s.run.IAUTOT = 1; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig g;
        const Oracle o = g.oracle(c.name);
        // A `{}` in the table is a std::function that holds nothing, and calling it would throw
        // std::bad_function_call.
        if (c.before)
            c.before(g);
        g.request(c.line);
        if (c.after)
            c.after(g);
        g.go();
        // The recorded call is a snapshot of what the drawing routine received, so factors,
        // offsets, signs and units have already been applied to these columns.
        const pptest::Call& d = g.f.last("COMPLOT");
        expectColumn(d.x, o.x, "XPLOT");
        expectColumn(d.cols.at(0), o.cols.at(0), "YPLOT");
        EXPECT_EQ(d.draw.NPLOT, 1);
    }
}

// Checks the RMS against the closed form instead of the script: a sine of amplitude 100 must give
// 100/√2 = 70.71 wherever a whole period lies behind the point. An error made alike in the script
// and the program would still show here.
TEST(PlotPath, RmsSettlesAtAmplitudeOverRootTwoAfterOnePeriod)
{
    for (const char* name : {"rms", "rms_ms", "rms_t1"}) {
        SCOPED_TRACE(name);
        Rig g;
        // Called only for the input curve it stores; the expected columns are dropped.
        g.oracle(name);
        g.s.next.IRMS = 1;
        // Code 4 scales the time axis by 1000, to milliseconds. The averaging window must still be
        // one period, so the same 70.71 is expected.
        if (std::string(name) == "rms_ms")
            g.s.set.NTIME = 4;
        g.request("#1");
        g.go();
        const std::vector<double>& y = g.f.last("COMPLOT").cols.at(0);
        for (std::size_t i = 200; i < y.size(); ++i) // 200 points make one 50 Hz period at 0.1 ms
            ASSERT_NEAR(y[i], 100.0 / std::sqrt(2.0), 1e-6) << i;
    }
}

TEST(PlotPath, ReversedCurveAndAutomaticUnits)
{
    Rig g;
    g.oracle("reversed");
    g.request("$-3");
    // The request splits -3 into variable 3 and a sign of -1, so KPLOT can be used as an index
    // while the sign is applied to the values and shown in the legend.
    EXPECT_EQ(g.s.next.KPLOT[0], 3);
    EXPECT_EQ(g.s.next.SIGNC[0], -1.0);
    EXPECT_EQ(g.s.next.LEGEND[0], "      -N3      ");
    g.go();

    Rig m;
    m.oracle("millis");
    m.s.run.IAUTOT = 1;
    m.request("/1");
    m.go();
    // With TSCALE at 1000, a PTMAX of 5.0 stands for 0.005 s. The unit chosen by GO is written
    // back to the session, and the drawing gets the same limit.
    EXPECT_EQ(m.s.set.NTIME, 4);
    EXPECT_EQ(m.s.next.TSCALE, 1000.0);
    EXPECT_DOUBLE_EQ(m.s.next.PTMAX, 5.0);
    EXPECT_EQ(m.f.last("COMPLOT").draw.PTMAX, m.s.next.PTMAX);

    Rig neg; // a negative code from SET chooses the unit as automatic units do
    neg.oracle("millis");
    neg.s.set.NTIME = -1;
    neg.request("#1");
    neg.go();
    // The -1 does not survive the plot: the chosen code replaces it, and IAUTOT is switched on to
    // keep the automatic choice in force.
    EXPECT_EQ(neg.s.set.NTIME, 4);
    EXPECT_EQ(neg.s.run.IAUTOT, 1);
}

TEST(PlotPath, FunctionRequestTable)
{
    Rig g;
    g.oracle("energy");
    // Two functions as the parser would leave them: code 6 with the pair -1 and 2, and code 1 with
    // variable 2 alone. A 0 in KPLOT2 means no second variable, and its columns in the table stay
    // blank.
    g.f.func.KFUNC = {6, 1};
    g.f.func.KPLOT = {-1, 2};
    g.f.func.KPLOT2 = {2, 0};
    g.f.funcCount = 2;
    g.request("plot egy(-1 2) rms(2)");
    // The table prints variable 1 for the requested -1; the sign is found only in SIGNC.
    EXPECT_EQ(g.h.out.str(), "\n   Request   Function   Curve Type   Name-1 Name-2  Curve Type   Name-3 Name-4\n"
                             "         1   ENERGY         1    4   N1                 2    4   N2           \n"
                             "         2   RMS            2    4   N2           \n");
    EXPECT_EQ(g.s.next.SIGNC[0], -1.0);
    EXPECT_EQ(g.s.next.IFUNC, 1);

    Rig scan;
    scan.oracle("energy");
    // An IHSPL4 of 2 marks frequency points instead of time points, for which a function request
    // is refused with a message and a 3 second wait.
    scan.s.shared.hdr.IHSPL4 = 2;
    scan.request("#rms(1)");
    EXPECT_EQ(scan.h.out.str(), "PLOT works only for time functions!\n");
    EXPECT_EQ(scan.h.waits, std::vector<double>{3.0});
}

TEST(PlotPath, RefusalsBeforeDrawing)
{
    // Request and GO each check for an open file on their own, so the message appears twice.
    Rig none;
    none.s.run.IOPEN = 0;
    none.request("#1");
    none.go();
    EXPECT_EQ(none.h.out.str(), "There are not file to plot!\nThere are not file to plot!\n");

    Rig empty;
    empty.store({0.0, 1.0}, {{1.0, 2.0}});
    empty.request("#7"); // no valid variable
    empty.go();
    EXPECT_EQ(empty.h.out.str(), "There are not curves to plot!\n");
    empty.s.shared.hdr.NPOINT = 0;
    // The curve count is set by hand so that the lack of points is the only reason left for GO to
    // refuse.
    empty.s.next.NCURVE = 1;
    empty.go();
    EXPECT_EQ(empty.h.count("There are not curves to plot!"), 2);
    EXPECT_TRUE(empty.f.calls.size() == 1); // the parser only
}

TEST(PlotPath, ZeroesAndRelayReplaceTheFirstTwoDrawings)
{
    Rig g;
    g.oracle("sum");
    g.request("#2 1");
    // These switches are used up one per GO, ZEROES first, and each is set to -1 when its turn is
    // done. Only the third GO reaches the ordinary drawing.
    g.s.next.IZEROS = 1;
    g.s.next.IRELAY = 1;
    // Taken after the request, so that the parser's own call is not among the names compared.
    const std::size_t from = g.f.calls.size();
    g.go();
    g.go();
    g.go();
    EXPECT_EQ(g.f.names(from), "ZEROES RELAY COMPLOT");
    // ZEROES found the arrays of this request filled and the first curve's names.
    const pptest::Call& z = g.f.calls[from];
    EXPECT_EQ(z.args, "N2    |      ");
    // The fakes' columns count from 0 and the store counts points from 1, so index 30 is point 31.
    // Variable 2 comes first because the request was "#2 1".
    EXPECT_EQ(z.cols.at(0).at(30), g.s.shared.curves.y(31, 2));
    // Three GOs, but one plot: the ZEROES and RELAY turns do not raise NPLOT.
    EXPECT_EQ(g.s.next.NPLOT, 1);
    EXPECT_EQ(g.s.next.IZEROS, -1);
    EXPECT_EQ(g.s.next.IRELAY, -1);

    Rig e; // the exports that count
    e.oracle("sum");
    e.request("#1");
    e.s.next.IMATLB = e.s.next.IPSS = 1;
    e.go();
    e.go();
    e.go();
    // Index 0 is the parser's call, so the comparison starts at 1.
    EXPECT_EQ(e.f.names(1), "MATLAB WRITEPSS COMPLOT");
    EXPECT_EQ(e.s.next.NEXPORT, 2);
}

TEST(PlotPath, XyPlotTakesAxisLimits)
{
    Rig g;
    g.oracle("reversed");
    g.s.next.IXY = 1;
    pp::xyRequest(g.s, g.h.con, g.f.r, "#1");
    EXPECT_EQ(g.h.out.str(), "X-Y PLOT REQUIRES TWO OR MORE VARIABLES\n");
    pp::xyRequest(g.s, g.h.con, g.f.r, "#1 2 3");
    // Of the three variables the first is the abscissa, which leaves two curves to draw.
    EXPECT_EQ(g.s.next.NCURM1, 2);
    g.h.out.str("");
    // Answers the limits prompt in the order XMIN, XMAX, YMIN, YMAX. GO prints the table twice,
    // first with the extrema found and then with the limits taken.
    g.h.keys.push("0 10 -5 5");
    g.go();
    EXPECT_EQ(g.h.out.str(), "\n          XMIN          XMAX          YMIN          YMAX\n"
                             "   0.00000E+00   1.00000E+00  -2.95635E+00   2.99972E+00\n"
                             "  SEND AXIS LIMITS [<CR> to use just-displayed extrema ] :"
                             "\n          XMIN          XMAX          YMIN          YMAX\n"
                             "   0.00000E+00   1.00000E+01  -5.00000E+00   5.00000E+00\n");
    const pptest::Call& d = g.f.last("COMPLOT");
    // During the drawing NCURVE counts only the ordinates: variable 1 goes into `x`, and variables
    // 2 and 3 become columns 0 and 1.
    EXPECT_EQ(d.draw.NCURVE, 2);
    EXPECT_EQ(d.draw.PTMIN, 0.0);
    EXPECT_EQ(d.draw.PTMAX, 10.0);
    EXPECT_EQ(d.draw.YMIN, -5.0);
    EXPECT_EQ(d.draw.YMAX, 5.0);
    EXPECT_EQ(d.draw.XAXTIT, "N1    -");
    EXPECT_EQ(d.x.at(7), g.s.shared.curves.y(8, 1));
    EXPECT_EQ(d.cols.at(1).at(7), g.s.shared.curves.y(8, 3));
    EXPECT_EQ(g.s.next.NCURVE, 3); // the abscissa counts again after the plot
}

// Limits that do not rise are refused; the extrema shown are drawn.
TEST(PlotPath, XyPlotRefusesLimitsThatDoNotRise)
{
    // A falling X pair, a falling Y pair and an equal X pair, each beside a pair that would be
    // valid.
    for (const char* limits : {"10 0 -5 5", "0 10 5 -5", "3 3 -5 5"}) {
        Rig g;
        g.oracle("reversed");
        g.s.next.IXY = 1;
        pp::xyRequest(g.s, g.h.con, g.f.r, "#1 2 3");
        g.h.keys.push(limits);
        g.go();
        EXPECT_EQ(g.h.count("The limits must rise, XMIN below XMAX and YMIN below YMAX: the extrema shown are used."), 1)
            << limits;
        const pptest::Call& d = g.f.last("COMPLOT");
        // The answer is refused as a whole: for "0 10 5 -5" the X pair rises, yet PTMAX is the
        // extremum 1.0 and not 10.
        EXPECT_EQ(d.draw.PTMIN, 0.0) << limits;
        EXPECT_EQ(d.draw.PTMAX, 1.0) << limits;
        // The expected values are copied from the six-digit printout, hence the wider tolerance.
        EXPECT_NEAR(d.draw.YMIN, -2.95635, 1e-5) << limits;
        EXPECT_NEAR(d.draw.YMAX, 2.99972, 1e-5) << limits;
    }
}

// Auto scaling needs a plot already drawn. With several curves it takes the factors, makes a pass
// that only measures and lists, then draws again with the factors applied; with one curve it stops
// after the listing.
TEST(PlotPath, AutoScaleWithThreeCurvesAndWithOne)
{
    Rig g;
    g.oracle("sum");
    g.request("#1 2 3");
    pp::autoScale(g.s, g.h.con, g.f.r);
    EXPECT_EQ(g.h.count("You must send \"GO\" command before \"AUTO SCALE\""), 1);
    g.go();
    // The factors the fake AUTFACT will return, one per curve; the third shows up below as 10
    // times the stored values of variable 3.
    g.f.autoFactors = {1.0, 2.5, 10.0};
    g.h.out.str("");
    const std::size_t from = g.f.calls.size();
    pp::autoScale(g.s, g.h.con, g.f.r);
    EXPECT_EQ(g.f.names(from), "AUTFACT EXTREMA AUTLIST COMPLOT EXTREMA AUTLIST");
    EXPECT_EQ(g.f.calls[from + 2].args, "1"); // the pass lists on the console only
    EXPECT_EQ(g.f.calls.back().args, "0");
    EXPECT_EQ(g.h.out.str(), "===  The EXTREMA  switch is being toggled \"on\" temporarily to reveal magnitudes.\n"
                             "===  The EXTREMA  switch is being toggled to off. Curve sizes now are known.\n");
    EXPECT_EQ(g.f.last("COMPLOT").cols.at(2).at(40), 10.0 * g.s.shared.curves.y(41, 3));
    EXPECT_EQ(g.s.next.IAUTO, -1);
    EXPECT_EQ(g.s.next.NPLOT, 2);

    Rig one;
    one.oracle("sum");
    one.request("#2");
    one.go();
    const std::size_t from1 = one.f.calls.size();
    pp::autoScale(one.s, one.h.con, one.f.r);
    EXPECT_EQ(one.f.names(from1), "AUTFACT EXTREMA AUTLIST");
    EXPECT_EQ(one.s.next.IAUTO, -1);
}

TEST(PlotPath, BodeOnRealImagPairs)
{
    Rig g;
    const Oracle o = g.oracle("bode");
    g.s.shared.hdr.IHSPL4 = 2;
    // This mode says that the variables come as real and imaginary parts in turn, so a pair starts
    // at an odd number. A request of "2 1" starts on an imaginary part and is refused; "1 2" with
    // parts 3 and 4 would give a magnitude of 5.
    g.s.shared.hdr.MODHFS = 2;
    g.s.next.IBODE = 1;
    g.request("#2 1");
    g.go();
    EXPECT_EQ(g.h.out.str(), "\nYour first choice must be odd\n\n");
    g.request("#1 2");
    g.go();
    const pptest::Call& b = g.f.last("BODE");
    expectColumn(b.cols.at(0), o.cols.at(0), "magnitude");
    expectColumn(b.cols.at(1), o.cols.at(1), "angle");
    // The refused GO counted no plot and called no routine: the names below hold the second
    // request's parser call and the one drawing.
    EXPECT_EQ(b.draw.NPLOT, 1);
    EXPECT_EQ(b.draw.IFREQ, 1);
    EXPECT_EQ(g.f.names(1), "GETVAR BODE"); // no gnuplot twin while NOGNU is 1
}

// Fixes the order of what follows a drawing: CSV file, gnuplot twin, extrema. Three curves go to
// the MCC and MGG routines, one and twelve to the plain ones, and an X-Y plot has neither extrema
// nor a level table.
TEST(PlotPath, PostPlotStepsInOrder)
{
    struct Case {
        int ncurve;
        bool xy;
        const char* calls;
    };
    const Case cases[] = {
        {1, false, "COMPLOT WRITECSV GGPLOT EXTREMA"},
        {3, false, "MCCPLOT WRITECSV MGGPLOT EXTREMA"},
        {12, false, "COMPLOT WRITECSV GGPLOT EXTREMA"},
        {3, true, "MCCPLOT WRITECSV MGGPLOT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ncurve);
        Rig g;
        std::vector<std::vector<double>> vars;
        for (int k = 1; k <= 12; ++k)
            vars.push_back({0.0, double(k), 2.0 * k});
        g.store({0.0, 0.1, 0.2}, vars);
        g.s.set.NOWINDO = 0;
        g.s.set.NOGNU = 0;
        g.s.set.NCSV = 7;
        g.s.set.NOCSV = 0;
        g.s.set.TAFTER = 2.0;
        g.s.set.NOSCREEN = 0;
        g.s.run.KFILE = 1;
        g.s.next.IEXTR = 1;
        g.s.next.ILEVEL = 1;
        g.s.next.IXY = c.xy ? 1 : 0;
        std::string line = "#";
        for (int k = 1; k <= c.ncurve; ++k)
            line += " " + std::to_string(k);
        if (c.xy)
            pp::xyRequest(g.s, g.h.con, g.f.r, line);
        else
            g.request(line);
        // In the X-Y case this empty line answers the limits prompt and accepts the displayed
        // extrema.
        g.h.keys.push("");
        g.h.out.str("");
        const std::size_t from = g.f.calls.size();
        g.go();
        EXPECT_EQ(g.f.names(from), c.calls);
        EXPECT_EQ(g.h.waits, std::vector<double>{2.0});
        EXPECT_EQ(g.h.count("1st hit time"), c.xy ? 0 : 1);
    }
}

TEST(PlotPath, LevelTable)
{
    Rig g;
    g.store({0.0, 0.5, 1.0, 1.5}, {{0.0, 1.0, 3.0, 2.0}, {0.0, -1.0, -2.0, -4.0}, {5.0, 6.0, 7.0, 8.0}});
    g.s.shared.curves.BUS2[1] = "LOAD";
    g.request("#1 2 3");
    g.s.next.LEVELS[0] = 2.5;
    g.s.next.LEVELS[1] = -1.5;
    g.s.next.LEVELS[2] = 0.0;
    g.s.next.ILEVEL = 1;
    g.h.out.str("");
    g.go();
    EXPECT_EQ(g.h.out.str(), "\n MPLOT Variable  Name-1 Name-2  Levels sougth   1st hit time\n"
                             "     1        1  N1              2.500000E+00   1.000000E+00\n"
                             "     2        2  N2     LOAD    -1.500000E+00   1.000000E+00\n"
                             "     3        3  N3              0.000000E+00   0.000000E+00\n");
    // Curve 1 peaks at 3, so 9 is never reached and the table shows -9999 in place of a time.
    g.s.next.LEVELS[0] = 9.0;
    g.h.out.str("");
    g.go();
    EXPECT_NE(g.h.out.str().find("     1        1  N1              9.000000E+00  -9.999000E+03\n"), std::string::npos);
}

TEST(PlotPath, JoinHalvesAndImpedance)
{
    Rig g;
    g.oracle("sum");
    g.request("#1 2");
    // A join takes two GOs, one for each half; the switch then goes to -1 and the third GO draws
    // normally.
    g.s.next.IJOIN = 1;
    const std::size_t from = g.f.calls.size();
    g.go();
    g.go();
    g.go();
    EXPECT_EQ(g.f.names(from), "JOIN JOIN COMPLOT");
    EXPECT_EQ(g.s.next.KJOIN, 2);
    EXPECT_EQ(g.s.next.IJOIN, -1);

    Rig z;
    z.oracle("sum");
    z.request("#1 2");
    z.s.next.IIMPED = 1;
    z.s.set.NOGNU = 0;
    // Set beforehand to show that the default labels fill only empty places: the first becomes
    // "Resistance", the second keeps the user's text.
    z.s.next.VARLAB[1] = "Mine";
    const std::size_t zf = z.f.calls.size();
    z.go();
    EXPECT_EQ(z.f.names(zf), "IMPED MCCPLOT MGGPLOT");
    const pp::DrawSettings& d = z.f.last("MCCPLOT").draw;
    EXPECT_EQ(d.NCURVE, 2);
    EXPECT_EQ(d.IFIRST, 1);
    EXPECT_EQ(d.ILAST, z.s.shared.hdr.NPOINT);
    EXPECT_EQ(d.VARLAB[0], "Resistance");
    EXPECT_EQ(d.VARLAB[1], "Mine");
}

TEST(PlotPath, FunctionRequestThroughTheParserMatchesTheOracle)
{
    for (const char* name : {"func", "func_ms", "func_t1"}) {
        SCOPED_TRACE(name);
        Rig g;
        const Oracle o = g.oracle(name);
        // Must come before the request, which would otherwise get its answer from the fake's
        // `func` tables, left unfilled here.
        pp::wireCurveComputations(g.f.r); // the real request parser
        if (std::string(name) == "func_ms")
            g.s.set.NTIME = 4;
        g.request("#rms(1) der(1) int(1) i2t(1) egy(1 2) sum(1 2 -3)");
        // Fatal, because the comparisons below index one drawn column for each of the six
        // functions.
        ASSERT_EQ(g.s.next.NCURVE, 6);
        g.go();
        const pptest::Call& d = g.f.last("COMPLOT");
        expectColumn(d.x, o.x, "XPLOT");
        for (std::size_t j = 0; j < o.cols.size(); ++j)
            expectColumn(d.cols.at(j), o.cols.at(j), "curve " + std::to_string(j + 1));
        const std::vector<double>& r = d.cols.at(0);
        for (std::size_t i = 100; i < r.size(); ++i) // one period of 100 points
            ASSERT_NEAR(r[i], 100.0 / std::sqrt(2.0), 1e-6) << i;
        EXPECT_EQ(d.cols.at(1).back(), d.cols.at(1).at(d.cols.at(1).size() - 2)); // DER's last point repeats
        // Columns follow the request order, so 2, 3 and 4 are int, i2t and egy. They are running
        // sums and have gathered nothing at the first point.
        for (std::size_t j : {2u, 3u, 4u})
            EXPECT_EQ(d.cols.at(j).front(), 0.0) << "INT, I2T and ENERGY start at 0";
    }
}

}  // namespace plot_path_test
