// The routines through the command loop's slots, over a session.
#include "postproc/commands/PlotRoutines.h"
#include "postproc/plot/PlotWiring.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/plot/PlotTestSupport.h"

#include <gtest/gtest.h>

namespace wiring_test {

TEST(Wiring, RequestDrawingScriptAndLabels)
{
    plottest::InFolder dir;
    pp::Session s;
    s.shared.hdr.NUMVAR = 2;
    s.curves().VTYPE = {4, 4};
    s.curves().BUS1 = {"A", "B"};
    s.curves().BUS2 = {"", ""};
    s.run.IOPEN = 1;
    pp::PlotRoutines r;
    pp::wirePlotRoutines(r);
    pptest::Harness h;
    pp::CurveList k{};
    pp::SignList sg{};
    ASSERT_EQ(r.GETVAR(s, h.con, "# 2 -1", k, sg), 2);
    EXPECT_EQ(k[0], 2);
    EXPECT_EQ(sg[1], -1.0);

    s.shared.plot.allocate(3, 2);
    for (int i = 1; i <= 3; ++i) {
        s.shared.plot.XPLOT[static_cast<std::size_t>(i - 1)] = i;
        s.shared.plot.y(i, 1) = 1 + 1e-7 * i;  // rescaled to 10^6
        s.shared.plot.y(i, 2) = i;
    }
    pp::DrawSettings d;
    d.IFIRST = 1;
    d.ILAST = 3;
    d.NCURVE = 2;
    d.NPLOT = 4;
    d.FACT.fill(1.0);
    d.XAXTIT = "Time(s)";
    d.set.NOSCREEN = 1;
    d.set.NOPNG = 0;
    r.MCCPLOT(s, h.con, d);
    r.MGGPLOT(s, h.con, d);
    EXPECT_EQ(dir.files(), (std::set<std::string>{"murvai04.png", "murvai04.gnu"}));
    EXPECT_EQ(s.next.FACT[0], 1e6);
    EXPECT_EQ(s.next.FACT[1], 1e6);

    s.set.NOWINDO = 0;
    s.run.KFILE = 0;
    s.next.LEGEND[0] = "A     -";
    for (const char* a : {"SUPER", "", "", "", "", "", "VOLTS", ""})
        h.keys.push(a);
    pp::labelCommand(s, h.con, 2);
    EXPECT_EQ(s.next.SUPTIT, "SUPER");
    EXPECT_EQ(s.next.VARLAB[0], "VOLTS");
    EXPECT_NE(h.out.str().find("Variable Nr.  1 A     -         : ["), std::string::npos);
}

// COMPLOT and COMMCCPLOT in their slots: files named by the plot counter, the
// session's switches untouched, an impossible log axis switched off for good,
// the channel rescale kept with the request.
TEST(Wiring, OneFrameAndChannelPlots)
{
    plottest::InFolder dir;
    pp::Session s;
    pp::PlotRoutines r;
    pp::wirePlotRoutines(r);
    pptest::Harness h;
    s.shared.plot.allocate(4, 2);
    for (int i = 1; i <= 4; ++i) {
        s.shared.plot.XPLOT[static_cast<std::size_t>(i - 1)] = 0.001 * i;
        s.shared.plot.y(i, 1) = i - 2;
        s.shared.plot.y(i, 2) = 3e-7 * i;
    }
    const pp::PlotArrays before = s.shared.plot;
    pp::DrawSettings d;
    d.IFIRST = 1;
    d.ILAST = 4;
    d.NCURVE = 2;
    d.NPLOT = 5;
    d.FACT.fill(1.0);
    d.ILOGY = 1;
    d.set.NOSCREEN = 1;
    d.set.NOSVG = 0;
    d.set.NOPERC = 0;
    d.set.NOSYMM = 0;
    s.next.ILOGY = 1;
    r.COMPLOT(s, h.con, d);
    EXPECT_EQ(s.next.ILOGY, 1); // refused for the drawing, the switch stays as set
    EXPECT_EQ(s.shared.plot.XPLOT, before.XPLOT);
    EXPECT_EQ(s.shared.plot.YPLOT, before.YPLOT);
    EXPECT_EQ(s.set.NOPERC, 1);  // the session's own settings are not the drawing's copy

    s.run.KFAMILY = 2;
    d.NPLOT = 6;
    r.COMMCCPLOT(s, h.con, d);
    EXPECT_EQ(s.next.FACT[1], 1e6);
    EXPECT_EQ(dir.files(), (std::set<std::string>{"murvai05.svg", "murvai06.svg"}));
    EXPECT_EQ(h.err.str(), "");
}

}  // namespace wiring_test
