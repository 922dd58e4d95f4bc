// The chart window: its label arithmetic, the series it builds from
// shapes, the state it keeps between showings, the series editor, the
// clipboard picture and the diagram viewer.
#include "runs/gui/ChartLogic.h"
#include "runs/gui/MyChart.h"
#include "runs/gui/MySeriesEdit.h"
#include "runs/gui/ViewDiagrams.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMimeData>
#include <QPushButton>
#include <QMouseEvent>
#include <QSpinBox>
#include <QValueAxis>
#include <QtCharts/QChartView>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

using namespace rz;

namespace {

// Reduces labels to their texts, so a whole axis can be compared in one line.
std::vector<QString> texts(const std::vector<TAxisLabel>& labels)
{
    std::vector<QString> out;
    for (const TAxisLabel& l : labels)
        out.push_back(l.Text);
    return out;
}

// ---------------------------------------------------------------- arithmetic

TEST(chart_labels, ARangeInsideOneDecadeGetsItsTwoEnds)
{
    // No power of ten lies between 0.5 and 0.8, so without the two ends the axis would have no
    // label at all.
    const auto labels = LogAxisLabels(0.5, 0.8);
    // The result is an optional, empty for an unusable range, so it is checked before it is
    // dereferenced.
    ASSERT_TRUE(labels);
    EXPECT_EQ(texts(*labels), (std::vector<QString>{"0.50", "0.80"}));
    EXPECT_EQ(labels->front().Value, 0.5);
    EXPECT_EQ(labels->back().Value, 0.8);
}

TEST(chart_labels, DecadesWithEndLabelsAwayFromThem)
{
    const auto labels = LogAxisLabels(0.05, 200);
    ASSERT_TRUE(labels);
    // The decades inside the range are 0.1 to 100. The ends 0.05 and 200 are far enough from their
    // neighbours to get labels of their own.
    EXPECT_EQ(texts(*labels), (std::vector<QString>{"0.05", "0.1", "1", "10", "100", "200"}));
    // Ends near a decade get none.
    EXPECT_EQ(texts(*LogAxisLabels(0.095, 110)), (std::vector<QString>{"0.1", "1", "10", "100"}));
}

TEST(chart_labels, MinorTicksRunFromMinToMax)
{
    std::vector<double> want;
    // Builds the expected ticks as the multiples 2 to 9 of each decade, cut to the range. The
    // decades themselves are left out, as they carry the main ticks. That leaves 5 + 8 + 8 + 8 + 1
    // = 30 values.
    for (double d : {0.01, 0.1, 1.0, 10.0, 100.0})
        for (int k = 2; k <= 9; ++k)
            if (k * d >= 0.05 && k * d <= 200)
                want.push_back(k * d);
    const auto got = LogMinorTicks(0.05, 200);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_DOUBLE_EQ(got[i], want[i]);
    EXPECT_DOUBLE_EQ(got.front(), 0.05);
    EXPECT_DOUBLE_EQ(got.back(), 200);
}

TEST(chart_labels, UnusableRangesFallBackToAutomaticLabels)
{
    const double inf = std::numeric_limits<double>::infinity();
    // A logarithmic axis needs finite ends with 0 < lo < hi. The pairs break this in turn by an
    // infinite end, a zero, a negative start, a range of no width and a NaN.
    for (auto [lo, hi] : {std::pair{1.0, inf}, std::pair{0.0, 10.0}, std::pair{-1.0, 5.0}, std::pair{2.0, 2.0},
                          std::pair{1.0, std::nan("")}}) {
        EXPECT_FALSE(LogAxisLabels(lo, hi)) << lo << " " << hi;
        // The ticks have no optional to signal refusal, so an unusable range gives an empty list.
        EXPECT_TRUE(LogMinorTicks(lo, hi).empty());
    }
}

TEST(chart_labels, TheExponentStyleOfLabels)
{
    // The exponent form starts at 1000 upwards and is used for 0.001 and below; 250 and 0.5 stay
    // as they are. The mantissa is rounded to three decimals, so 123456 gives 1.235E5, and 99999
    // rounds up to 10 and carries over into 1E5. Text that is no number, or is empty, passes
    // through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"1500", "1.5E3"}, {"0.0005", "5E-4"}, {"250", "250"},     {"-1500", "-1.5E3"}, {"1000", "1E3"},
        {"0.001", "1E-3"}, {"0", "0"},         {"123456", "1.235E5"}, {"99999", "1E5"},   {"", ""},
        {"abc", "abc"},    {"0.5", "0.5"},
    };
    for (auto [in, want] : cases)
        EXPECT_EQ(ChartLabelText(QString::fromLatin1(in)), QString::fromLatin1(want)) << in;
}

TEST(chart_labels, TheValueFormatOfTheAxes)
{
    // At most nine decimals are written, without trailing zeros and without a zero before the
    // point. So 1e-10 becomes 0, -3e-9 just fits, and the rounding error of 0.1 + 0.2 disappears.
    const std::pair<double, const char*> cases[] = {
        {0.5, ".5"},       {-0.25, "-.25"}, {1234.5, "1234.5"}, {2, "2"},       {0, "0"},
        {1e-10, "0"},      {0.1 + 0.2, ".3"}, {1.0000000004, "1"}, {-3e-9, "-.000000003"}, {1e6, "1000000"},
    };
    for (auto [v, want] : cases)
        EXPECT_EQ(ChartValueText(v), QString::fromLatin1(want)) << v;
    // Through the label style, small and large values take the exponent form.
    EXPECT_EQ(ChartLabelText(ChartValueText(0.0005)), QStringLiteral("5E-4"));
    EXPECT_EQ(ChartLabelText(ChartValueText(1500)), QStringLiteral("1.5E3"));
    // Values between the two exponent limits keep the short form without the leading zero.
    EXPECT_EQ(ChartLabelText(ChartValueText(0.25)), QStringLiteral(".25"));
}

TEST(chart_labels, LogLabelValuesByDecadeOrIncrement)
{
    struct Case {
        double min, max, inc;
        std::vector<double> want;
    };
    // An increment of 0 or 1 gives decades, and a larger one is the factor between labels, which
    // are its whole powers: for 100 from 3 to 10000 these are 100 and 10000, not 3 and 300. With
    // one decade or none in the range, as in 0.5 to 5 and 2 to 3, the two ends are added. Unusable
    // ranges give an empty list.
    const Case cases[] = {
        {0.001, 1e3, 0, {0.001, 0.01, 0.1, 1, 10, 100, 1000}},
        {0.001, 1e3, 1, {0.001, 0.01, 0.1, 1, 10, 100, 1000}},
        {1, 100, 2, {1, 2, 4, 8, 16, 32, 64}},
        {3, 1e4, 100, {100, 1e4}},
        {0.5, 5, 0, {0.5, 1, 5}},
        {2, 3, 0, {2, 3}},
        {0, 10, 0, {}},
        {1, std::numeric_limits<double>::infinity(), 0, {}},
        {5, 5, 0, {}},
    };
    for (const Case& k : cases) {
        const auto got = LogLabelValues(k.min, k.max, k.inc);
        // The sizes have to agree before the loop below indexes both lists.
        ASSERT_EQ(got.size(), k.want.size()) << k.min << " " << k.max << " " << k.inc;
        // The tolerance is relative to the value, because the labels span many decades and their
        // computed powers need not be exact to the last bit.
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], k.want[i], 1e-12 * k.want[i]) << i;
    }
}

TEST(chart_labels, EllipseOutlineHits)
{
    // A circle of radius 2 around (1, 1).
    const QPointF a(-1, -1), b(3, 3);
    EXPECT_TRUE(NearEllipseOutline(a, b, QPointF(3, 1), 0.1));
    // This point lies 0.05 above the top of the circle, within the tolerance of 0.1.
    EXPECT_TRUE(NearEllipseOutline(a, b, QPointF(1, 3.05), 0.1));
    EXPECT_FALSE(NearEllipseOutline(a, b, QPointF(1, 1), 0.1));
    // About 0.71 from the centre and so about 1.29 inside the outline: being inside the shape is
    // no hit.
    EXPECT_FALSE(NearEllipseOutline(a, b, QPointF(1.5, 1.5), 0.1));
    EXPECT_FALSE(NearEllipseOutline(a, b, QPointF(4, 1), 0.1));
}

TEST(chart_labels, TheColourListStartsRedLimeBlue)
{
    EXPECT_EQ(ChartColor(1), QColor(Qt::red));
    EXPECT_EQ(ChartColor(2), QColor(0, 255, 0));
    EXPECT_EQ(ChartColor(3), QColor(Qt::blue));
    EXPECT_EQ(ChartColor(4), QColor(Qt::yellow));
    EXPECT_EQ(ChartColor(5), QColor(255, 0, 255));
    EXPECT_EQ(ChartColor(6), QColor(128, 0, 0));
    // Colours count from 1 and repeat, so number 13 is red again and a chart with many curves
    // never runs out.
    EXPECT_EQ(ChartColor(13), ChartColor(1));
}

// ---------------------------------------------------------------- the window

std::unique_ptr<TMyChartShape> shape(TShapeType kind, tOpenPoints pts, TShapeStyle style = TShapeStyle::ssLine)
{
    // Colour, dash style and name are the same for all shapes made here; the window test below
    // looks for exactly these on the finished series.
    return TMyChartShape::Create(kind, pts, Qt::red, Qt::DashLine, style, QStringLiteral("curve"));
}

TEST(chart_window, APolygonClosesAndAnArrowFillsMissingPointsWithTheOrigin)
{
    // Shapes are only collected until show() turns each into a series, in the order they were
    // added. The series are therefore checked after show().
    TChartForm form;
    form.AddShape(shape(TShapeType::Polygon, {{0, 0}, {1, 0}, {1, 1}}, TShapeStyle::ssBoth));
    form.AddShape(shape(TShapeType::Arrow, {}));
    form.AddShape(shape(TShapeType::Arrow, {{2, 3}}));
    form.AddShape(shape(TShapeType::Polyline, {{0, 1}, {2, 5}}, TShapeStyle::ssDots));
    form.SetAxisTitles(QStringLiteral("u [V]"), QStringLiteral("i [A]"));
    form.show();
    ASSERT_EQ(form.MySeries().size(), 4u);
    const QList<QPointF> poly = form.MySeries()[0]->points();
    // Three corners give four points, because the first is repeated to close the outline.
    ASSERT_EQ(poly.size(), 4);
    EXPECT_EQ(poly.back(), poly.front());
    EXPECT_EQ(form.MySeries()[0]->pen().style(), Qt::DashLine);
    EXPECT_EQ(form.MySeries()[0]->name(), QStringLiteral("curve"));
    EXPECT_EQ(form.MySeries()[0]->color(), QColor(Qt::red));
    // An arrow needs two points, so with none given both become the origin; with one given, only
    // the second does.
    EXPECT_EQ(form.MySeries()[1]->points(), (QList<QPointF>{{0, 0}, {0, 0}}));
    EXPECT_EQ(form.MySeries()[2]->points(), (QList<QPointF>{{2, 3}, {0, 0}}));
    // The edits show the bounds over all shapes: x from 0 to 2, and y up to 5 from the polyline.
    EXPECT_EQ(form.ex1->text(), QStringLiteral("0"));
    EXPECT_EQ(form.ex2->text(), QStringLiteral("2"));
    EXPECT_EQ(form.ey2->text(), QStringLiteral("5"));
    EXPECT_EQ(form.eBottomAxisTitle->text(), QStringLiteral("u [V]"));
    EXPECT_EQ(form.eLeftAxisTitle->text(), QStringLiteral("i [A]"));
    // Accepting closes the window, and closing drops the series, the shapes and the chart's
    // contents. A caller has to add its shapes again for the next showing.
    form.Button1->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.MySeries().empty());
    EXPECT_EQ(form.Shapes().Count(), 0);
    EXPECT_TRUE(form.Chart().series().isEmpty());
}

TEST(chart_window, ReopeningWithoutShapesShowsAnEmptyChart)
{
    TChartForm form;
    form.AddShape(shape(TShapeType::Polyline, {{0, 1}, {2, 5}}));
    form.show();
    // Closing clears the shapes, so the second showing has no data to take a range from.
    form.close();
    form.show();
    EXPECT_TRUE(form.MySeries().empty());
    EXPECT_TRUE(form.Chart().series().isEmpty());
    // The edits tell the range the axes keep, not the empty data's bounds.
    EXPECT_EQ(form.ex1->text(), QStringLiteral("0"));
    EXPECT_EQ(form.ex2->text(), QStringLiteral("2"));
    EXPECT_EQ(form.ey1->text(), QStringLiteral("1"));
    EXPECT_EQ(form.ey2->text(), QStringLiteral("5"));
    form.close();
}

// A wide range after a narrow one and back: the axes make no item per
// tick of the old interval (a quarter-million-volt range once froze the
// window), and the labels stay few on both.
TEST(chart_window, WideAndNarrowRangesInEitherOrderKeepFewLabels)
{
    // About 495000 volts high against a height of 2 for the other curve, so a tick interval that
    // suits one range is far off for the other.
    const tOpenPoints arrester{{-1e4, -247520}, {-1, -190000}, {-1e-3, -160000}, {0, 0},
                               {1e-3, 160000},  {1, 190000},   {1e4, 247520}};
    const tOpenPoints unit{{-1, -1}, {1, 1}};
    for (bool wideFirst : {true, false}) {
        SCOPED_TRACE(wideFirst ? "wide first" : "narrow first");
        TChartForm form;
        form.resize(900, 600);
        // Both showings use the same window, because the trouble could only come from an interval
        // left over from the previous range.
        for (const tOpenPoints* pts : wideFirst ? std::array{&arrester, &unit} : std::array{&unit, &arrester}) {
            form.AddShape(shape(TShapeType::Polyline, *pts));
            form.show();
            QApplication::processEvents();
            auto& b = static_cast<QValueAxis&>(form.BottomAxis());
            auto& l = static_cast<QValueAxis&>(form.LeftAxis());
            // The axis ends exactly at the data, without rounding to even numbers. The first and
            // last points serve as bounds since both curves rise from left to right.
            EXPECT_EQ(b.min(), pts->front().x);
            EXPECT_EQ(l.max(), pts->back().y);
            for (QValueAxis* a : {&b, &l}) {
                // The Qt axis is held to two ticks at most; the labels counted below are the
                // window's own.
                EXPECT_EQ(a->tickType(), QValueAxis::TicksFixed);
                EXPECT_LE(a->tickCount(), 2);
            }
            EXPECT_GE(form.BottomLabels().size(), 2u);
            EXPECT_LE(form.BottomLabels().size(), 41u);
            EXPECT_GE(form.LeftLabels().size(), 2u);
            EXPECT_LE(form.LeftLabels().size(), 41u);
            // At most 41 labels, with no more than five minor ticks for each.
            EXPECT_LE(form.BottomMinorTicks().size(), 41u * 5);
            // Zooming out again from a narrow view.
            b.setRange(-1e-3, 1e-3);
            // The range jumps from 0.002 wide to 2000000 wide with a zoom reset in between,
            // without the window being shown anew. The interval has to follow each change of
            // range, not just each showing.
            form.View().chart()->zoomReset();
            b.setRange(-1e6, 1e6);
            QApplication::processEvents();
            EXPECT_LE(form.BottomLabels().size(), 41u);
            // Closing drops this curve, so the next pass shows only its own.
            form.close();
        }
    }
}

TEST(chart_window, KeepScalingKeepsTheTypedRangeForTheNextShowing)
{
    TChartForm form;
    // The cast holds only while the bottom axis is linear, which it is throughout this test.
    auto range = [&] {
        auto& a = static_cast<QValueAxis&>(form.BottomAxis());
        return std::pair{a.min(), a.max()};
    };
    form.AddShape(shape(TShapeType::Polyline, {{0, 0}, {10, 1}}));
    form.show();
    EXPECT_EQ(range(), (std::pair{0.0, 10.0}));
    form.ex1->setText(QStringLiteral("not a number"));
    form.ex2->setText(QStringLiteral("7"));
    // The call names the edit that changed. The unreadable text in the other one does not stop the
    // change: the minimum stays at 0 and the maximum becomes 7.
    form.ScaleChange(form.ex2);
    EXPECT_EQ(range(), (std::pair{0.0, 7.0}));
    form.ex1->setText(QStringLiteral("2"));
    form.ScaleChange(form.ex1);
    EXPECT_EQ(range(), (std::pair{2.0, 7.0}));
    EXPECT_EQ(form.ex1->text(), QStringLiteral("2"));
    // The box is ticked before closing, so the next showing keeps 2 to 7 although its data reach
    // 100.
    form.cbKeepScaling->setChecked(true);
    form.close();
    form.AddShape(shape(TShapeType::Polyline, {{0, 0}, {100, 1}}));
    form.show();
    EXPECT_EQ(range(), (std::pair{2.0, 7.0}));
    form.close();
    // With the box cleared, the range comes from the data again.
    form.cbKeepScaling->setChecked(false);
    form.AddShape(shape(TShapeType::Polyline, {{0, 0}, {100, 1}}));
    form.show();
    EXPECT_EQ(range(), (std::pair{0.0, 100.0}));
    form.close();
}

TEST(chart_window, ALogBottomAxisGetsItsOwnLabelsAndTicks)
{
    TChartForm form;
    form.AddShape(shape(TShapeType::Polyline, {{0.05, 1}, {200, 2}}));
    form.show();
    // The click replaces the bottom axis by one of another type, so a reference taken from
    // BottomAxis() earlier must not be used afterwards.
    form.cbxlog->click();
    ASSERT_EQ(form.BottomAxis().type(), QAbstractAxis::AxisTypeLogValue);
    // One horizontal and one vertical axis. A third would mean the old bottom axis is still
    // attached to the series.
    EXPECT_EQ(form.MySeries()[0]->attachedAxes().size(), 2);
    EXPECT_EQ(texts(form.BottomLabels()), (std::vector<QString>{"0.05", "0.1", "1", "10", "100", "200"}));
    // The parts are 0.05 to 0.09, three full decades from 0.1 with eight ticks each, and 200.
    EXPECT_EQ(form.BottomMinorTicks().size(), 5u + 8 + 8 + 8 + 1);
    form.close();
    // The flag persists; an empty chart keeps a usable range.
    form.show();
    EXPECT_EQ(form.BottomAxis().type(), QAbstractAxis::AxisTypeLogValue);
    // Switching back has to work without any series too, as the chart is empty in this showing.
    form.cbxlog->click();
    EXPECT_EQ(form.BottomAxis().type(), QAbstractAxis::AxisTypeValue);
    form.close();
}

TEST(chart_window, LabelsTakeTheValueFormatAndTheLeftLogAxisItsIncrement)
{
    TChartForm form;
    form.AddShape(shape(TShapeType::Polyline, {{0, 1e-5}, {1, 1e4}}));
    form.show();
    // The increment is an expression and not just a number: 1/4 gives a label every 0.25. The
    // labels follow as soon as the text changes.
    form.Xinc->setText(QStringLiteral("1/4"));
    EXPECT_EQ(texts(form.BottomLabels()), (std::vector<QString>{"0", ".25", ".5", ".75", "1"}));
    form.cbylog->click();
    ASSERT_EQ(form.LeftAxis().type(), QAbstractAxis::AxisTypeLogValue);
    EXPECT_EQ(texts(form.LeftLabels()),
              (std::vector<QString>{"1E-5", "1E-4", "1E-3", ".01", ".1", "1", "10", "100", "1E3", "1E4"}));
    // On a logarithmic axis the increment is a factor, so every second decade remains. After 1E3
    // the next would be 1E5, beyond the upper end of 1E4.
    form.Yinc->setText(QStringLiteral("100"));
    EXPECT_EQ(texts(form.LeftLabels()), (std::vector<QString>{"1E-5", "1E-3", ".1", "10", "1E3"}));
    // A text that does not evaluate keeps the increment.
    form.Yinc->setText(QStringLiteral("?"));
    EXPECT_EQ(texts(form.LeftLabels()), (std::vector<QString>{"1E-5", "1E-3", ".1", "10", "1E3"}));
    form.close();
}

// Sends a mouse event with the given buttons held to the chart's viewport.
void mouse(TChartForm& form, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at)
{
    // Qt delivers mouse events of a scrolling view to its viewport, so the event goes there, in
    // viewport coordinates. A move carries no button of its own, only those held, and a release no
    // longer counts its button as held.
    QWidget* vp = form.View().viewport();
    QMouseEvent e(type, QPointF(at), vp->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
}

// Press and release fall on the same point with no move between them, which sets a click apart
// from a drag.
void click(TChartForm& form, QPoint at)
{
    mouse(form, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
    mouse(form, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
}

// For linear axes only, as the cast is not checked.
std::pair<double, double> bottomRange(TChartForm& form)
{
    auto& a = static_cast<QValueAxis&>(form.BottomAxis());
    return {a.min(), a.max()};
}

TEST(chart_window, RightDraggingScrollsAndABackwardRectangleUndoesTheZoom)
{
    TChartForm form;
    form.resize(800, 500);
    form.AddShape(shape(TShapeType::Polyline, {{0, 0}, {10, 10}}));
    form.show();
    // Painting once makes the chart lay itself out, so that pixel positions correspond to axis
    // values before the mouse is used.
    form.View().grab();
    ASSERT_EQ(bottomRange(form), (std::pair{0.0, 10.0}));
    const QPoint c = form.View().viewport()->rect().center();
    mouse(form, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, c);
    // Dragging 100 pixels to the left moves the curve left, so the range moves to larger values
    // while its width of 10 stays.
    mouse(form, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, c - QPoint(50, 0));
    mouse(form, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, c - QPoint(100, 0));
    mouse(form, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, c - QPoint(100, 0));
    auto [lo, hi] = bottomRange(form);
    EXPECT_GT(lo, 0.5);
    EXPECT_NEAR(hi - lo, 10, 1e-9);
    // The edits follow the scrolling, so they always tell the range on view.
    EXPECT_EQ(form.ex1->text(), ChartFloatText(lo));

    // A rectangle towards the lower right zooms in, one towards the upper left undoes it.
    auto drag = [&](QPoint from, QPoint to) {
        mouse(form, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from);
        mouse(form, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, (from + to) / 2);
        mouse(form, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, to);
        mouse(form, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
    };
    // The rectangle is 120 pixels wide in a window of 800, so well under half of the ten units
    // should remain.
    drag(c - QPoint(60, 60), c + QPoint(60, 60));
    const auto zoomed = bottomRange(form);
    EXPECT_LT(zoomed.second - zoomed.first, 5);
    drag(c + QPoint(60, 60), c - QPoint(60, 60));
    // Undoing goes back to the range before the zoom, which is the scrolled one and not the
    // original 0 to 10.
    EXPECT_EQ(bottomRange(form), (std::pair{lo, hi}));
    form.close();
}

TEST(chart_window, LegendCheckBoxesHideSeriesAndTheCopyListsTheShownOnes)
{
    TChartForm form;
    form.resize(800, 500);
    form.AddShape(TMyChartShape::Create(TShapeType::Polyline, tOpenPoints{{0, 0}, {1, 1}}, Qt::red, Qt::SolidLine,
                                        TShapeStyle::ssLine, QStringLiteral("CurveAlpha")));
    form.AddShape(TMyChartShape::Create(TShapeType::Polyline, tOpenPoints{{0, 1}, {1, 0}}, Qt::blue, Qt::SolidLine,
                                        TShapeStyle::ssDots, QStringLiteral("CurveBeta")));
    form.show();
    QApplication::processEvents();
    // Painting brings the legend up to date; its entry rectangles are asked for only after that.
    form.View().grab();
    const QRect first = form.LegendEntryRect(0);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_FALSE(form.LegendEntryRect(1).isEmpty());
    // The legend lies right of the plot.
    EXPECT_GT(first.left(), form.Chart().plotArea().right());
    // A click on an entry works as its check box and hides the first series without removing it.
    click(form, first.center());
    EXPECT_FALSE(form.MySeries()[0]->isVisible());
    EXPECT_TRUE(form.MySeries()[1]->isVisible());

    form.cbCopy->click();
    const QByteArray svg = QApplication::clipboard()->mimeData()->data(QStringLiteral("image/svg+xml"));
    // The picture is searched for the curve names, so a hidden series must be absent from its
    // legend as well.
    EXPECT_FALSE(svg.contains("CurveAlpha"));
    EXPECT_TRUE(svg.contains("CurveBeta"));

    form.View().grab();
    // The entry of a hidden series stays in the legend, otherwise there would be nothing to click
    // to bring it back. Its rectangle is asked for again, after a fresh paint.
    click(form, form.LegendEntryRect(0).center());
    EXPECT_TRUE(form.MySeries()[0]->isVisible());
    form.cbShowLegend->click();
    form.View().grab();
    // With the legend off an entry has an empty rectangle, so no click can land on it.
    EXPECT_TRUE(form.LegendEntryRect(0).isEmpty());
    form.close();
}

TEST(chart_window, TheSeriesEditorScalesOrLeavesTheCurve)
{
    TChartForm form;
    form.AddShape(shape(TShapeType::Polyline, {{0, 1}, {1, 2}}));
    form.show();
    struct Case {
        bool ok;
        double scale, offset;
        QList<QPointF> want;
    };
    // The refused edit comes first and has to leave the points alone, so the second case starts
    // from the original curve. There y becomes 2 * y + 0.5, which turns 1 into 2.5 and 2 into 4.5,
    // while x stays.
    const Case cases[] = {
        {false, 5, 5, {{0, 1}, {1, 2}}},
        {true, 2, 0.5, {{0, 2.5}, {1, 4.5}}},
    };
    for (const Case& k : cases) {
        // Takes the place of the dialog, which would wait for a user. Scale and offset always
        // arrive as 1 and 0 and count only if the function returns true.
        form.EditSeries = [&](QXYSeries&, double& scale, double& offset) {
            EXPECT_EQ(scale, 1.0);
            EXPECT_EQ(offset, 0.0);
            if (!k.ok)
                return false;
            scale = k.scale;
            offset = k.offset;
            return true;
        };
        form.Chart1ClickSeries(0, QPointF(0, 1));
        EXPECT_EQ(form.MySeries()[0]->points(), k.want);
    }
    form.close();
}

TEST(chart_window, AClickInsideAnEllipseFarFromItsOutlineOpensNoEditor)
{
    TChartForm form;
    form.resize(600, 600);
    form.AddShape(shape(TShapeType::Ellipse, {{-10, -10}, {10, 10}}));
    form.show();
    int opened = 0;
    // Counts the calls and refuses the edit, so the ellipse is the same for both clicks.
    form.EditSeries = [&](QXYSeries&, double&, double&) {
        ++opened;
        return false;
    };
    // The centre is 10 units away from the outline, while (10, 0) below lies right on it. The
    // position is in axis values, not pixels.
    form.Chart1ClickSeries(0, QPointF(0, 0));
    EXPECT_EQ(opened, 0);
    form.Chart1ClickSeries(0, QPointF(10, 0));
    EXPECT_EQ(opened, 1);
    form.close();
}

TEST(chart_window, CopyPutsAWellFormedSvgAndAnImageOnTheClipboard)
{
    TChartForm form;
    form.resize(900, 600);
    // The x range goes past 1000, where labels change to the exponent form, and the arrow adds a
    // second kind of shape to the picture.
    form.AddShape(shape(TShapeType::Polyline, {{1, 1}, {1500, 0.0005}}));
    form.AddShape(shape(TShapeType::Arrow, {{1, 1}, {700, 0.0003}}));
    form.show();
    form.cbCopy->click();
    // The clipboard owns this object, so it is only read here and not deleted.
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    const QByteArray svg = mime->data(QStringLiteral("image/svg+xml"));
    ASSERT_FALSE(svg.isEmpty());
    EXPECT_TRUE(mime->hasImage());
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "chart.svg", svg.toStdString());
    std::string out;
    // xmllint has to be installed; with --noout it prints nothing but errors, and its exit code is
    // 0 only if the file parses.
    EXPECT_EQ(testsupport::runCommand({"xmllint", "--noout", (dir / "chart.svg").string()}, &out), 0) << out;
    form.close();
}

// ---------------------------------------------------------------- series editor

TEST(chart_series_editor, OkWritesTheSeriesCancelLeavesIt)
{
    struct Case {
        bool ok;
        const char *scale, *offset;
        double wantScale, wantOffset;
    };
    // In the second case neither text is a number, so scale and offset keep 1 and 0, yet OK still
    // applies the name, pen, colour and visibility. The third case makes the same entries and
    // cancels, so nothing may reach the series.
    const Case cases[] = {
        {true, "2.5", "-1", 2.5, -1},
        {true, "x", "", 1, 0},
        {false, "7", "7", 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.scale);
        QLineSeries s;
        s.setName(QStringLiteral("old"));
        s.setColor(Qt::blue);
        TSeriesEditForm editor;
        // Answers in place of the colour dialog, which would otherwise wait for a user.
        editor.ChooseColor = [](QColor& c) {
            c = Qt::green;
            return true;
        };
        // Runs while the editor is open inside EditSeries. It has to end with a click on one of
        // the two buttons, since that is what lets EditSeries return.
        editor.OnShown = [&](TSeriesEditForm& e) {
            EXPECT_EQ(e.leTitle->text(), QStringLiteral("old"));
            EXPECT_EQ(e.leScale->text(), QStringLiteral("1"));
            EXPECT_EQ(e.leOffset->text(), QStringLiteral("0"));
            e.leTitle->setText(QStringLiteral("new"));
            e.leScale->setText(QLatin1String(k.scale));
            e.leOffset->setText(QLatin1String(k.offset));
            e.cbPenStyle->setCurrentIndex(2);
            e.udWidth->setValue(3);
            e.cbVisible->setChecked(false);
            e.ColorBtnMouseDown();
            (k.ok ? e.OkButton : e.Button1)->click();
        };
        // These go in as the starting values shown in the edits and come back changed only on OK.
        double scale = 1, offset = 0;
        EXPECT_EQ(editor.EditSeries(s, scale, offset), k.ok);
        EXPECT_EQ(scale, k.wantScale);
        EXPECT_EQ(offset, k.wantOffset);
        EXPECT_EQ(s.name(), k.ok ? QStringLiteral("new") : QStringLiteral("old"));
        // The box was cleared in each case, so the series is hidden exactly when OK was pressed.
        EXPECT_EQ(s.isVisible(), !k.ok);
        EXPECT_EQ(s.color(), k.ok ? QColor(Qt::green) : QColor(Qt::blue));
        if (k.ok) {
            // Entry 2 of the pen styles, chosen above, is the dotted line.
            EXPECT_EQ(s.pen().style(), Qt::DotLine);
            EXPECT_EQ(s.pen().width(), 3);
        }
    }
}

// ---------------------------------------------------------------- diagram viewer

TEST(chart_diagrams, EveryDrawingIsWellFormedAndTagZeroShowsNone)
{
    testsupport::TempDir dir;
    for (int tag = 1; tag <= 5; ++tag) {
        // The drawings come from a static function, so they can be checked without opening a
        // window.
        const QByteArray svg = TViewDiagramForm::DiagramSvg(tag);
        ASSERT_FALSE(svg.isEmpty()) << tag;
        const auto path = dir / ("d" + std::to_string(tag) + ".svg");
        testsupport::writeFile(path, svg.toStdString());
        std::string out;
        EXPECT_EQ(testsupport::runCommand({"xmllint", "--noout", path.string()}, &out), 0) << tag << out;
    }
    TViewDiagramForm viewer;
    viewer.ShowDiagram(QStringLiteral("Exciter control"), 2);
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.ShownTag(), 2);
    // The same window is used again after drawing 2. Tag 0 still opens it with the new title, and
    // ShownTag() then has to be 0, so the earlier drawing does not stay under a title it does not
    // belong to.
    viewer.ShowDiagram(QStringLiteral("Distance relay zones"), 0);
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Distance relay zones"));
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.ShownTag(), 0);
    EXPECT_TRUE(TViewDiagramForm::DiagramSvg(0).isEmpty());
}

} // namespace
