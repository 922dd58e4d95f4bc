// The handlers of plot charts: axis rounding after a zoom, the cursor's
// read-out, and on a circuit window the cursor drag, the pop-up menu and the
// charts of plots inside groups.
#include "editor/gui/CircuitWindow.h"
#include "services/gui/QtDrawTypes.h"
#include "editor/gui/PlotChartHandlers.h"
#include "editor/gui/PlotChartView.h"
#include "model/Groups.h"
#include "model/Traversal.h"
#include "model/Plot.h"
#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"
#include "tests/model/CircuitFixture.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace {

using namespace rz;

// One row of the rounding table: the ends handed to RoundAxisRange and the ends it must leave in
// its two reference arguments. For 12.3 to 78.9 that is 10 to 80.
struct RangeCase {
    double lo, hi, wantLo, wantHi;
};

TEST(PlotChartHandlers, RoundAxisRangeTable)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Ends of an ordinary range go to the nearest multiple of a power of ten, and a tie goes to
    // the even neighbour: 25 is 2.5 tens and becomes 20, 95 is 9.5 tens and becomes 100. An empty,
    // a reversed and an unbounded range come back as they went in.
    const RangeCase cases[] = {
        {0.0123, 0.0456, 0.01, 0.05}, {12.3, 78.9, 10, 80},  {25, 95, 20, 100}, {-0.37, 0.52, -0.4, 0.5},
        {15, 35, 20, 40},  // 1.5 and 3.5 to the even neighbours 2 and 4
        {5, 5, 5, 5},      {3, 1, 3, 1},    {0, inf, 0, inf},
    };
    for (const RangeCase& c : cases) {
        double lo = c.lo, hi = c.hi;
        RoundAxisRange(lo, hi);
        EXPECT_DOUBLE_EQ(lo, c.wantLo) << c.lo << ".." << c.hi;
        EXPECT_DOUBLE_EQ(hi, c.wantHi) << c.lo << ".." << c.hi;
    }
    // NaN is tested apart because it compares unequal to itself: in the table the equality check
    // would fail even for an untouched value.
    double lo = std::nan(""), hi = 1;
    RoundAxisRange(lo, hi);
    EXPECT_TRUE(std::isnan(lo));
    EXPECT_EQ(hi, 1);
}

TEST(PlotChartHandlers, ValueFormatTable)
{
    // One decimal at most, dropped when it is 0, with commas between thousands. Halves go away
    // from zero on both sides, 12.25 to 12.3 and -12.25 to -12.3. Rounding comes before grouping
    // and before the sign: 999.96 gives 1,000 and -0.04 gives 0 without a minus.
    const std::pair<double, const char*> cases[] = {
        {0, "0"},          {-0.04, "0"},        {0.05, "0.1"},          {12.25, "12.3"},
        {-12.25, "-12.3"}, {999.96, "1,000"},   {1234.56, "1,234.6"},   {-1234567, "-1,234,567"},
        {100, "100"},      {1e9, "1,000,000,000"},
    };
    for (const auto& [v, want] : cases)
        EXPECT_EQ(FormatChartValue(v), QString::fromLatin1(want)) << v;
}

TEST(PlotChartHandlers, ReadoutAtTheFirstPointNotBelowTheCursor)
{
    test::TestCircuit c;
    TRorazodPlot p(&c.list);
    p.SetSubscriptionCount(3);
    p.SetSeriesPoints(0, {0, 1, 2, 3}, {10, 11, 12, 13});
    p.SetSeriesPoints(1, {0, 1, 2, 3}, {0.5, 0.25, 0.125, 1.0 / 3});
    p.SetSeriesPoints(2, {0, 1, 2, 3}, {7, 7, 7, 7});
    // X 1.5 lies between the points at 1 and 2, so index 2 is read: one line for the X and one for
    // each of the three series, 12, 0.125 and 7.
    auto lines = PlotChartHandlers::Readout(p, 1.5);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].Text, "x-axis:2");
    EXPECT_EQ(lines[0].Color, QColor(Qt::black));
    EXPECT_EQ(lines[1].Text, "12");
    EXPECT_EQ(lines[1].Color, ToQColor(ChartSeriesColor(0)));
    EXPECT_EQ(lines[2].Text, "0.125");
    // Past the last point: index 0.
    lines = PlotChartHandlers::Readout(p, 9);
    EXPECT_EQ(lines[0].Text, "x-axis:0");
    EXPECT_EQ(lines[3].Text, "7");
    // Subscription 1 gives the X: the second series is the reference and
    // the first is not shown.
    p.SetXSeries(1);
    p.SetSeriesPoints(1, {0, 10, 20, 30}, {0.5, 0.25, 0.125, 1.0 / 3});
    EXPECT_EQ(PlotChartHandlers::ReferenceSeries(p), 1);
}

TEST(PlotChartHandlers, MenuOnlyForAStillRightClick)
{
    PlotChartHandlers h;
    EXPECT_TRUE(h.MouseDown({10, 10}, false));
    // Moving by one pixel in each direction still counts as a click; two pixels in X, as below, do
    // not. Distance is taken from the latest press, hence the new MouseDown before each release.
    EXPECT_TRUE(h.MouseUp(true, {11, 9}));
    h.MouseDown({10, 10}, false);
    EXPECT_FALSE(h.MouseUp(true, {12, 10}));
    h.MouseDown({10, 10}, false);
    EXPECT_FALSE(h.MouseUp(false, {10, 10}));
    // Over the cursor line the press drags instead of zooming.
    EXPECT_FALSE(h.MouseDown({10, 10}, true));
    EXPECT_TRUE(h.Dragging());
    h.MouseUp(false, {50, 10});
    EXPECT_FALSE(h.Dragging());
}

// A circuit window with one plot of two curves in view.
struct PlotWindow {
    ScriptedUiServices ui;
    TSettings settings{ui};
    CircuitWindowHost host;
    // Built last because it takes the three members above, which are initialised in the order of
    // declaration. The QPointer turns null if the window is destroyed elsewhere, and deleting null
    // does nothing.
    QPointer<CircuitWindow> w = new CircuitWindow(host, ui, settings);
    TRorazodPlot* plot = nullptr;

    PlotWindow()
    {
        w->resize(700, 600);
        w->show();
        QApplication::processEvents();
        CircuitDocument& doc = w->document();
        CircuitCanvas& canvas = w->canvas();
        plot = new TRorazodPlot(&doc.RootList);
        const QPoint centre = canvas.viewportToVirtual(canvas.viewport()->rect().center());
        plot->SetPosition(centre - QPoint(150, 100));
        plot->Width = 300;
        plot->Height = 200;
        plot->SetSubscriptionCount(2);
        plot->SetSeriesPoints(0, {0, 1, 2, 3}, {0, 1, 0, -1});
        plot->SetSeriesPoints(1, {0, 1, 2, 3}, {5, 6, 7, 8});
        doc.RootList.AddObject(plot);
        canvas.viewport()->repaint();
        QApplication::processEvents();
    }
    // The window goes in the destructor's body, while the settings, host and services it was built
    // with still exist; the members are destroyed afterwards.
    ~PlotWindow() { delete w.data(); }
    // Null while the plot has no peer or one of another class, since dynamic_cast of null gives
    // null.
    PlotChartView* view() const
    {
        auto* peer = dynamic_cast<PlotChartWidgetPeer*>(plot->Peer());
        return peer ? peer->View() : nullptr;
    }
};

TEST(PlotChartMouse, CursorDragStopsAtTheRightEdge)
{
    PlotWindow pw;
    PlotChartView* v = pw.view();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->isVisible());
    const QRect r = v->PlotRect();
    ASSERT_GT(r.width(), 20);
    pw.plot->CursorOn = true;
    // CursorX is a pixel column of the chart's viewport, not a value on the X axis; the width
    // check above puts left + 10 inside the plot area.
    pw.plot->CursorX = r.left() + 10;
    v->UpdateCursorLine();
    EXPECT_FALSE(v->CursorLineRect().isEmpty());
    QWidget* vp = v->viewport();
    const QPoint at(pw.plot->CursorX + 2, r.center().y());
    QTest::mouseMove(vp, at);
    EXPECT_EQ(vp->cursor().shape(), Qt::SizeHorCursor);
    QTest::mousePress(vp, Qt::LeftButton, {}, at);
    EXPECT_TRUE(v->Handlers().Dragging());
    QTest::mouseMove(vp, QPoint(r.right() + 60, r.center().y()));
    EXPECT_EQ(pw.plot->CursorX, r.right());
    // The line's rectangle starts one pixel left of CursorX, so it still reaches the column
    // r.right() whose colour is read below.
    EXPECT_EQ(v->CursorLineRect().left(), r.right() - 1);
    // The line inverts what lies under it: black over the white panel.
    const QImage shot = v->viewport()->grab().toImage();
    const QPoint onLine(r.right(), r.top() + 2);
    EXPECT_EQ(QColor(shot.pixel(onLine)), QColor(Qt::black));
    // Four pixels to the left the panel is untouched, which shows that the black comes from the
    // line. Both sides are masked to 24 bits to leave alpha out.
    EXPECT_EQ(QColor(shot.pixel(onLine - QPoint(4, 0))).rgb() & 0xFFFFFF, 0xFFFFFFu & QColor(Qt::white).rgb());
    // Back to the middle (X 1.5): the read-out names the first point at or
    // after it and both curves there.
    QTest::mouseMove(vp, r.center());
    QTest::mouseRelease(vp, Qt::LeftButton, {}, r.center());
    EXPECT_FALSE(v->Handlers().Dragging());
    auto* peer = dynamic_cast<PlotChartWidgetPeer*>(pw.plot->Peer());
    const QString text = peer->CursorWindow()->Text()->toPlainText();
    // At X 2 the first curve {0, 1, 0, -1} has 0 and the second {5, 6, 7, 8} has 7.
    EXPECT_EQ(text, "x-axis:2\n0\n7");
}

TEST(PlotChartMouse, RightClickShowsTheMenuUnlessMoved)
{
    PlotWindow pw;
    PlotChartView* v = pw.view();
    ASSERT_NE(v, nullptr);
    QWidget* vp = v->viewport();
    const QPoint at = v->PlotRect().center();
    std::vector<std::pair<int, bool>> commands;
    v->OnCommand = [&](int c, bool checked) { commands.emplace_back(c, checked); };

    QTest::mousePress(vp, Qt::RightButton, {}, at);
    QTest::mouseRelease(vp, Qt::RightButton, {}, at + QPoint(2, 0));
    EXPECT_FALSE(v->PopupChart()->isVisible());

    QTest::mousePress(vp, Qt::RightButton, {}, at);
    QTest::mouseRelease(vp, Qt::RightButton, {}, at + QPoint(1, 1));
    EXPECT_TRUE(v->PopupChart()->isVisible());
    const QList<QAction*> items = v->PopupChart()->actions();
    ASSERT_EQ(items.size(), 7);
    EXPECT_EQ(items[4]->text(), "Cursor");
    // The action carries its command number as data; triggering it passes 5 to OnCommand with the
    // new check state.
    EXPECT_EQ(items[4]->data().toInt(), 5);
    items[4]->trigger();
    v->PopupChart()->close();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0], std::make_pair(5, true));
    QTest::mouseDClick(vp, Qt::LeftButton, {}, at);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1].first, 1);
}

TEST(PlotChartMouse, PlotInAGroupNotEnteredIsHidden)
{
    PlotWindow pw;
    CircuitDocument& doc = pw.w->document();
    auto* group = new TRorazodGroup(&doc.RootList);
    doc.RootList.AddObject(group);
    TRorazodObjectList* members = MemberListOf(group);
    ASSERT_NE(members, nullptr);
    auto* inner = new TRorazodPlot(members);
    // Same corner as the visible plot, so the inner one is not hidden merely for lying outside the
    // view.
    inner->SetPosition(pw.plot->TopLeft());
    inner->Width = 200;
    inner->Height = 100;
    members->AddObject(inner);
    pw.w->canvas().viewport()->repaint();
    QApplication::processEvents();
    auto* peer = dynamic_cast<PlotChartWidgetPeer*>(inner->Peer());
    EXPECT_TRUE(peer == nullptr || !peer->View()->isVisible());
    EXPECT_TRUE(pw.view()->isVisible());
}

} // namespace
