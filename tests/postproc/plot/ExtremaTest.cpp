// The measurements after a drawing: the extrema table of both input kinds,
// and ZEROES and PEAKS against measure_oracle.py, written from the rules.
#include "postproc/commands/session.h"
#include "postproc/plot/Extrema.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sstream>

namespace extrema_test {

namespace {

struct OracleCase {
    pp::PlotArrays plot;
    pp::FirstCurveScan scan;
    std::string zeroes, peaks;
};

std::vector<double> numbers(std::istringstream& in)
{
    std::vector<double> v;
    for (double d; in >> d;)
        v.push_back(d);
    return v;
}

OracleCase fromOracle(const std::string& name)
{
    std::string out;
    const int rc = testsupport::runCommand(
        {testsupport::python(), (testsupport::sourceDir() / "tests/postproc/plot/measure_oracle.py").string(), name},
        &out);
    if (rc != 0)
        throw std::runtime_error(out);
    OracleCase c;
    std::istringstream in(out);
    std::string line, tag;
    std::vector<double> x, y;
    std::string* text = nullptr;
    while (std::getline(in, line)) {
        if (text) {
            if (line == "--- peaks") {
                text = &c.peaks;
                continue;
            }
            // The pause leaves the cursor behind its prompt.
            *text += line == "<CR> To continue " ? line : line + "\n";
            continue;
        }
        std::istringstream ls(line);
        ls >> tag;
        if (tag == "x")
            x = numbers(ls);
        else if (tag == "y")
            y = numbers(ls);
        else if (tag == "window")
            ls >> c.scan.TBEG >> c.scan.TEND >> c.scan.NTIME >> c.scan.NRM;
        else if (tag == "---")
            text = &c.zeroes;
    }
    c.plot.allocate(static_cast<int>(x.size()), 1);
    c.plot.XPLOT = x;
    for (std::size_t i = 0; i < y.size(); ++i)
        c.plot.y(static_cast<int>(i + 1), 1) = y[i];
    c.scan.npoint = static_cast<int>(x.size());
    c.scan.name1 = "N1";
    c.scan.name2 = "N2";
    c.scan.NOLOG = 1;
    return c;
}

} // namespace

TEST(Extrema, ZeroesAndPeaksMatchTheOracle)
{
    // sine_s/sine_ms: only interpolated zeros, each within DT^2 of k/(2f)
    // (checked by the oracle before it prints), in seconds and milliseconds.
    for (const char* name : {"sine_s", "sine_ms", "touch", "stretch", "plateau", "trough", "one_point",
                             "last_sample", "page", "page_peaks"}) {
        SCOPED_TRACE(name);
        const OracleCase c = fromOracle(name);
        pptest::Harness z;
        pp::ZEROES(z.con, c.plot, c.scan);
        EXPECT_EQ(z.out.str(), c.zeroes);
        pptest::Harness p;
        pp::PEAKS(p.con, c.plot, c.scan);
        EXPECT_EQ(p.out.str(), c.peaks);
    }
}

TEST(Extrema, EdgeCasesOfTheListings)
{
    // 2, 0, 3: reaching and leaving zero give one exact line each.
    const OracleCase touch = fromOracle("touch");
    pptest::Harness h;
    pp::ZEROES(h.con, touch.plot, touch.scan);
    EXPECT_EQ(h.count("Zero at t=    1.00000E+00"), 1);
    EXPECT_EQ(h.count("Zero at t=    2.00000E+00"), 1);
    // 21 lines, then a point adding two: no pause at 23 and none after it.
    const OracleCase page = fromOracle("page");
    pptest::Harness g;
    pp::ZEROES(g.con, page.plot, page.scan);
    EXPECT_EQ(g.count("<CR> To continue"), 0);
    EXPECT_EQ(g.count("Zero at t="), 53);
    // The peak listing pauses after its 22nd counted line, once.
    const OracleCase pk = fromOracle("page_peaks");
    pptest::Harness q;
    q.keys.push("anything");
    pp::PEAKS(q.con, pk.plot, pk.scan);
    EXPECT_EQ(q.count("<CR> To continue"), 1);
    EXPECT_EQ(q.keys.left(), 0u);
    // A plateau is no peak; a trough is printed with its sign.
    const OracleCase trough = fromOracle("trough");
    pptest::Harness t;
    pp::PEAKS(t.con, trough.plot, trough.scan);
    EXPECT_EQ(t.count("=  -4.000000E+00"), 1);
}

TEST(Extrema, TablesOfBothInputKinds)
{
    pp::Session s;
    s.shared.hdr.NUMVAR = 3;
    s.shared.hdr.NOLOG = 1;
    s.shared.curves.allocate(1, 3);
    s.shared.curves.BUS1 = {"BUSA", "BUSB", "GEN1"};
    s.shared.curves.BUS2 = {"", "BUSC", "TERRA"};
    s.next.NCURVE = 2;
    s.next.KPLOT[0] = 1;
    s.next.KPLOT[1] = 3;
    s.next.CMIN[0] = -12.5;
    s.next.CMAX[0] = 1.0e-3;
    s.next.TCMIN[0] = 0.0125;
    s.next.TCMAX[0] = 0.02;
    s.next.CMIN[1] = 0.0;
    s.next.CMAX[1] = 123456.0;
    s.next.TCMIN[1] = 0.0;
    s.next.TCMAX[1] = 0.1;
    s.run.KFAMILY = 1;
    pptest::Harness h;
    pp::EXTREMA(s, h.con);
    EXPECT_EQ(h.out.str(),
              "\n MPLOT  Name-1  Name-2       Minimum       Maximum  T of minimum  T of maximum\n"
              "     1  BUSA            -1.25000E+01   1.00000E-03   1.25000E-02   2.00000E-02\n"
              "     3  GEN1    TERRA    0.00000E+00   1.23456E+05   0.00000E+00   1.00000E-01\n");

    s.run.KFAMILY = 2;
    s.shared.comtrade.CHNAME = {"IA feeder 7", "VA", "Breaker trip coil"};
    s.next.NCURVE = 1;
    pptest::Harness c;
    pp::EXTREMA(s, c.con);
    EXPECT_EQ(c.out.str(),
              "\n MPLOT              Name                       Minimum       Maximum  T of minimum  T of maximum\n"
              "     1              IA feeder 7           -1.25000E+01   1.00000E-03   1.25000E-02   2.00000E-02\n");
}

}  // namespace extrema_test
