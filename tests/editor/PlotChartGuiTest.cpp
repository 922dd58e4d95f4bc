/*
 * Checks how a plot's series and chart settings turn into Qt Charts objects, and how drawing a
 * plot manages its widgets. One group of tests calls Sync on a PlotChartView and reads the axes,
 * curves and legend it sets up; changes to the plot are followed by another Sync before the chart
 * is read again. The other group draws a plot of a WindowCircuit, whose PlotCharts() supplies the
 * widget host, and examines the peer's view, its cursor window and the painted pixels. The
 * thinning of long curves is tested on a bare series, without widgets.
 */
#include "editor/Grafix.h"
#include "services/gui/QtDrawTypes.h"
#include "editor/gui/PlotChartHandlers.h"
#include "editor/gui/PlotChartView.h"
#include "tests/model/CircuitFixture.h"

#include <QCategoryAxis>
#include <QChart>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPainter>
#include <QTextEdit>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <cmath>

namespace plot_chart_gui_test {

using namespace rz;

namespace {

// A circuit with a window: a drawing area and a canvas on an image.
struct WindowCircuit : test::TestCircuit {
    // The order of these members matters: the painter needs the image, the canvas needs the
    // painter, and the host takes the canvas and both widgets. Destruction runs backwards, so the
    // painter ends before its image goes. The drawing area is a child of the main window, which
    // deletes it.
    QWidget mainWindow;
    QWidget* area = new QWidget(&mainWindow);
    QImage screen{400, 300, QImage::Format_RGB32};
    QPainter painter{&screen};
    TGrafix canvas{&painter, 400, 300};
    // The host is tied to this one canvas. A plot drawn on it in pmCopy mode shows its view, while
    // a plot drawn on another TGrafix has its chart painted there.
    PlotChartWidgets host{&canvas, area, &mainWindow};

    PlotChartHost* PlotCharts() override { return &host; }

    TRorazodPlot* addPlot()
    {
        auto* p = new TRorazodPlot(&list);
        list.AddObject(p);
        p->SetPosition({20, 30});
        // The bar takes 16 of the 216, which leaves a view 200 wide. With the left edge at 20, the
        // view covers columns 20 to 219 and the bar 220 to 235.
        p->Width = 216;
        p->Height = 150;
        p->SetSubscriptionCount(2);
        p->SetSeriesTitle(0, "v:A");
        p->SetSeriesTitle(1, "v:B");
        p->SetSeriesPoints(0, {0, 1, 2, 3}, {0, 1, 0, -1});
        p->SetSeriesPoints(1, {0, 1, 2, 3}, {5, 6, 7, 8});
        return p;
    }
};

// Counts exact matches only, so pixels blended by smoothing at the edge of a line do not count.
// QRect's bottom() and right() are the last row and column inside, hence the <= in both loops; the
// rectangle must lie within the image.
int countColour(const QImage& img, QColor c, const QRect& where)
{
    int n = 0;
    for (int y = where.top(); y <= where.bottom(); ++y)
        for (int x = where.left(); x <= where.right(); ++x)
            if (img.pixelColor(x, y) == c)
                ++n;
    return n;
}

} // namespace

TEST(PlotChart, CursorWindowIsASmallHiddenToolWindow)
{
    QWidget main;
    PlotCursorWindow w(QStringLiteral("Plot0"), &main);
    EXPECT_EQ(w.objectName(), "Plot0");
    EXPECT_EQ(w.windowTitle(), "Cursor");
    EXPECT_EQ(w.size(), QSize(100, 200));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.parentWidget(), &main);
    const Qt::WindowFlags f = w.windowFlags();
    EXPECT_TRUE(f.testFlag(Qt::Tool));
    EXPECT_TRUE(f.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(f.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(f.testFlag(Qt::WindowMinMaxButtonsHint));
    ASSERT_NE(w.Text(), nullptr);
    w.show();
    // Checked only after show(), because Qt holds back resize and layout work for a hidden widget
    // until it is shown.
    EXPECT_EQ(w.Text()->geometry(), w.rect());
}

TEST(PlotChart, ViewFollowsThePlotsSeriesSettingsAndXAxis)
{
    test::TestCircuit c;
    TRorazodPlot p(&c.list);
    p.SetSubscriptionCount(2);
    p.SetSeriesTitle(0, "v:A");
    p.SetSeriesTitle(1, "i:B");
    p.SetSeriesPoints(0, {0, 1, 2}, {1, 2, 3});
    p.SetSeriesPoints(1, {0, 1, 2}, {-4, 5, 6});
    TPlotChartSettings s = p.ChartSettings();
    s.Title = "Fault";
    s.Legend.Visible = false;
    // Fixed limits are taken over as they stand, -10 to 10. The bottom axis stays automatic and
    // follows the data from 0 to 2.
    s.Left.Automatic = false;
    s.Left.Minimum = -10;
    s.Left.Maximum = 10;
    p.SetChartSettings(s);

    PlotChartView v;
    v.Sync(p);
    QChart* chart = v.chart();
    EXPECT_EQ(chart->title(), "Fault");
    EXPECT_FALSE(chart->legend()->isVisible());
    ASSERT_EQ(chart->series().size(), 2);
    auto* a = static_cast<QLineSeries*>(chart->series()[0]);
    EXPECT_EQ(a->name(), "v:A");
    EXPECT_EQ(a->pen().color(), ToQColor(ChartSeriesColor(0)));
    EXPECT_EQ(a->count(), 3);
    auto* x = static_cast<QValueAxis*>(chart->axes(Qt::Horizontal).front());
    auto* y = static_cast<QValueAxis*>(chart->axes(Qt::Vertical).front());
    EXPECT_EQ(x->titleText(), "Time [s]");
    EXPECT_EQ(x->min(), 0);
    EXPECT_EQ(x->max(), 2);
    EXPECT_EQ(y->titleText(), "Voltage [V]");
    EXPECT_EQ(y->min(), -10);
    EXPECT_EQ(y->max(), 10);

    // Series 2 as X axis: it is hidden and the other shows over its values.
    p.SetXSeries(2);
    // SetXSeries counts from 1, unlike the series indexes, so 2 means series()[1]. The curve and
    // the axis are fetched again after this Sync, so the test does not depend on the old objects
    // being kept.
    v.Sync(p);
    a = static_cast<QLineSeries*>(chart->series()[0]);
    EXPECT_FALSE(chart->series()[1]->isVisible());
    // The second curve's first value, -4, takes the place of the time 0, and the first curve's own
    // value 1 stays as Y.
    EXPECT_EQ(a->at(0), QPointF(-4, 1));
    x = static_cast<QValueAxis*>(chart->axes(Qt::Horizontal).front());
    EXPECT_EQ(x->min(), -4);
    EXPECT_EQ(x->max(), 6);
}

TEST(PlotChart, ViewShowsTheRightAxisLogScaleGridLegendAndPanel)
{
    test::TestCircuit c;
    TRorazodPlot p(&c.list);
    p.SetSubscriptionCount(2);
    p.SetSeriesPoints(0, {1, 10, 100}, {1, 2, 3});
    p.SetSeriesPoints(1, {1, 10, 100}, {-4, 500, 6});
    p.SetSeriesRightAxis(1, true);
    TPlotChartSettings s = p.ChartSettings();
    s.Bottom.Logarithmic = true;
    s.Left.Grid = false;
    s.Legend.Align = TLegendAlign::Left;
    s.Legend.CheckBoxes = true;
    s.PanelColor = Rgba(10, 20, 30);
    s.BorderVisible = true;
    s.BorderColor = Rgba(200, 0, 0);
    p.SetChartSettings(s);

    PlotChartView v;
    v.Sync(p);
    QChart* chart = v.chart();
    // The cast gives null for any other axis class, so the assertion after it is the test that the
    // scale is logarithmic.
    auto* x = qobject_cast<QLogValueAxis*>(chart->axes(Qt::Horizontal).front());
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->min(), 1);
    EXPECT_EQ(x->max(), 100);
    ASSERT_EQ(chart->axes(Qt::Vertical).size(), 2);
    // Asking for the axes of one curve shows which axis it is really attached to, not merely that
    // two vertical axes exist.
    QAbstractAxis* left = chart->axes(Qt::Vertical, chart->series()[0]).front();
    QAbstractAxis* right = chart->axes(Qt::Vertical, chart->series()[1]).front();
    EXPECT_EQ(left->alignment(), Qt::AlignLeft);
    EXPECT_EQ(right->alignment(), Qt::AlignRight);
    EXPECT_EQ(right->titleText(), "Current [A]");
    EXPECT_FALSE(left->isGridLineVisible());
    EXPECT_TRUE(right->isGridLineVisible());
    // Automatic axes widen to whole ticks: the right one over -4 .. 500.
    EXPECT_GE(static_cast<QValueAxis*>(right)->max(), 500);
    // The upper bound keeps the widening modest: the axis may end at the next tick past 500, but
    // not at twice the data.
    EXPECT_LT(static_cast<QValueAxis*>(right)->max(), 1000);
    EXPECT_LE(static_cast<QValueAxis*>(right)->min(), -4);
    // The data's top value 3 already falls on a tick, so this axis is not widened above it.
    EXPECT_EQ(static_cast<QValueAxis*>(left)->max(), 3);
    EXPECT_EQ(chart->legend()->alignment(), Qt::AlignLeft);
    EXPECT_EQ(chart->backgroundBrush().color(), QColor(10, 20, 30));
    EXPECT_EQ(chart->backgroundPen().color(), QColor(200, 0, 0));

    // With check boxes a click on an entry switches its curve.
    QLegendMarker* m = chart->legend()->markers(chart->series()[0]).front();
    // Emitting the signal by hand stands in for the mouse, so the chart need not be on screen.
    emit m->clicked();
    EXPECT_FALSE(chart->series()[0]->isVisible());
    EXPECT_LT(m->labelBrush().color().alphaF(), 1.0);
    emit m->clicked();
    EXPECT_TRUE(chart->series()[0]->isVisible());
    EXPECT_EQ(m->labelBrush().color().alphaF(), 1.0);

    // Without series on the right there is no right axis; a placed legend
    // leaves the chart's layout.
    p.SetSeriesRightAxis(1, false);
    // This is still the settings copy from above, handed back whole. Which axis a curve uses is
    // not undone by that, as the single vertical axis below shows.
    s.Legend.Custom = true;
    s.Legend.Top = 5;
    s.Legend.Left = 7;
    p.SetChartSettings(s);
    v.Sync(p);
    EXPECT_EQ(chart->axes(Qt::Vertical).size(), 1);
    EXPECT_FALSE(chart->legend()->isAttachedToChart());
    EXPECT_EQ(chart->legend()->geometry().topLeft(), QPointF(7, 5));
}

TEST(PlotChart, TemplateLookDottedGridRoundedAutomaticAxesAndValueLabels)
{
    test::TestCircuit c;
    TRorazodPlot p(&c.list);
    EXPECT_FALSE(p.ChartSettings().Legend.Shadow);
    EXPECT_EQ(p.ChartSettings().Legend.Align, TLegendAlign::Bottom);
    p.SetSubscriptionCount(1);
    p.SetSeriesPoints(0, {0.013, 0.5, 0.987}, {-37, 1234.5, 2987});
    PlotChartView v;
    v.Sync(p);
    QChart* chart = v.chart();
    auto* x = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).front());
    auto* y = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Vertical).front());
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    // Automatic limits widen to whole ticks around the data.
    for (QValueAxis* a : {static_cast<QValueAxis*>(x), static_cast<QValueAxis*>(y)}) {
        EXPECT_EQ(a->gridLinePen().style(), Qt::DotLine);
        EXPECT_EQ(a->linePen().width(), 1);
        // The tick count includes both ends, so there is one interval fewer: 0 to 1 with 6 ticks
        // gives a step of 0.2.
        const double step = (a->max() - a->min()) / (a->tickCount() - 1);
        // std::remainder measures to the nearest multiple, so a limit a hair below a tick gives
        // almost 0, where fmod would give almost a whole step. The tolerance scales with the step
        // because the two axes differ widely in size.
        EXPECT_NEAR(std::remainder(a->min(), step), 0, 1e-9 * step);
        EXPECT_NEAR(std::remainder(a->max(), step), 0, 1e-9 * step);
    }
    EXPECT_LE(x->min(), 0.013);
    EXPECT_GE(x->max(), 0.987);
    EXPECT_LE(y->min(), -37);
    EXPECT_GE(y->max(), 2987);
    // The left axis labels each tick in the values' format, also after a zoom.
    auto checkLabels = [y] {
        const QStringList labels = y->categoriesLabels();
        // A failed ASSERT leaves only this lambda, not the test around it.
        ASSERT_EQ(labels.size(), y->tickCount());
        for (const QString& l : labels)
            EXPECT_EQ(QString(l).remove(QChar(0x200B)), FormatChartValue(y->endValue(l)));
    };
    checkLabels();
    EXPECT_TRUE(y->categoriesLabels().contains("3,000") || y->categoriesLabels().contains("3,500"));
    // The range changes without a Sync, so the labels have to follow the axis by themselves. Ticks
    // this close together can format alike, yet QCategoryAxis needs distinct labels; the check
    // therefore strips U+200B before comparing, but looks the value up by the unstripped label.
    y->setRange(0.01, 0.05);
    checkLabels();
    EXPECT_EQ(y->categoriesLabels().front(), "0");
}

TEST(PlotChart, ReducedDrawingKeepsTheExtremesOfEachSlice)
{
    TPlotSeries s;
    for (int i = 0; i < 1000; ++i) {
        s.X.append(i);
        // The sine stays within -1 and 1, so the two spikes are the extremes of their slices.
        // Thinning that merely took every n-th point could miss them.
        s.Y.append(i == 517 ? 99 : i == 250 ? -99 : std::sin(i * 0.1));
    }
    EXPECT_EQ(ShownPoints(s, 10).size(), 1000);
    s.DrawAllPoints = false;
    const QList<QPointF> shown = ShownPoints(s, 10);
    // Two points for each of the 10 slices, the lowest and the highest. A slice spans about 100
    // samples, so 250 and 517 fall into different ones.
    EXPECT_LE(shown.size(), 20);
    EXPECT_TRUE(shown.contains(QPointF(517, 99)));
    EXPECT_TRUE(shown.contains(QPointF(250, -99)));
    // The lowest and highest point of a slice can come in either order, but must be given out by
    // X, or the line would run backwards.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end(),
                               [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); }));
    EXPECT_EQ(ShownPoints(s, 600).size(), 1000);  // fewer points than pixels: all
}

TEST(PlotChart, WindowDrawingPlacesTheViewBesideTheBarAndFreesItWithThePlot)
{
    WindowCircuit c;
    TRorazodPlot* p = c.addPlot();
    p->Draw(c.canvas, 100, pmCopy);
    auto* peer = dynamic_cast<PlotChartWidgetPeer*>(p->Peer());
    ASSERT_NE(peer, nullptr);
    // QPointer turns null when its object is deleted, so the checks after RemoveObject can tell
    // that both widgets are gone without touching freed memory.
    QPointer<PlotChartView> view = peer->View();
    QPointer<PlotCursorWindow> cursor = peer->CursorWindow();
    EXPECT_EQ(view->parentWidget(), c.area);
    EXPECT_EQ(view->geometry(), QRect(20, 30, 200, 150));
    // The main window is never shown, so isVisible() would be false in any case; isHidden() tells
    // whether the view itself was hidden.
    EXPECT_FALSE(view->isHidden());
    EXPECT_EQ(cursor->objectName(), "Plot0");
    EXPECT_TRUE(cursor->isHidden());
    EXPECT_EQ(view->chart()->series().size(), 2);
    // The bar along the right edge.
    EXPECT_EQ(c.screen.pixelColor(228, 100), QColor(0xD9, 0xE4, 0xED));

    // A draw in this mode on the same canvas hides the view that the pmCopy draw had shown.
    p->Draw(c.canvas, 100, pmNotXor);
    EXPECT_TRUE(view->isHidden());

    c.list.RemoveObject(p);
    EXPECT_TRUE(view.isNull());
    EXPECT_TRUE(cursor.isNull());
}

TEST(PlotChart, OtherContextsGetTheChartPaintedAndTheViewStaysHidden)
{
    WindowCircuit c;
    TRorazodPlot* p = c.addPlot();
    QImage page(400, 300, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it is filled before colours are counted.
    page.fill(Qt::white);
    {
        // The inner block ends the painter before the page's pixels are read.
        QPainter pp(&page);
        TGrafix printer(&pp, 400, 300);
        p->Draw(printer, 100, pmCopy);
    }
    auto* peer = dynamic_cast<PlotChartWidgetPeer*>(p->Peer());
    ASSERT_NE(peer, nullptr);
    EXPECT_TRUE(peer->View()->isHidden());
    EXPECT_FALSE(p->ChartVisible);
    // The first curve's colour lies inside the chart's rectangle only.
    const QColor blue = ToQColor(ChartSeriesColor(0));
    EXPECT_GT(countColour(page, blue, QRect(20, 30, 200, 150)), 20);
    EXPECT_EQ(countColour(page, blue, QRect(0, 0, 400, 29)), 0);
    // The view's columns end at 219 and this area starts at 221, as the one above stops at row 28
    // with the view starting at 30; a line may thus spill over the edge by one pixel.
    EXPECT_EQ(countColour(page, blue, QRect(221, 0, 179, 300)), 0);
    // No bar on a page.
    EXPECT_EQ(countColour(page, QColor(0xD9, 0xE4, 0xED), page.rect()), 0);
}

}  // namespace plot_chart_gui_test
