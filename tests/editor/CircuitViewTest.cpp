#include "editor/CircuitView.h"

#include <gtest/gtest.h>

#include <vector>

namespace circuit_view_test {

using namespace rz;

namespace {
// A zoom step as the main window completes it: the factor is shown as a
// whole percentage and that percentage applied back.
void zoomInStep(CircuitView& v)
{
    v.ZoomIn();
    v.SetZoomPercent(v.RoundedZoomPercent());
}
void zoomOutStep(CircuitView& v)
{
    v.ZoomOut();
    v.SetZoomPercent(v.RoundedZoomPercent());
}
} // namespace

TEST(CircuitView, ZoomInStepsStopAt619)
{
    CircuitView v;
    std::vector<int> shown;
    for (int i = 0; i < 11; ++i) {
        zoomInStep(v);
        shown.push_back(v.RoundedZoomPercent());
    }
    EXPECT_EQ(shown, (std::vector<int>{120, 144, 173, 208, 250, 300, 360, 432, 518, 619, 619}));
}

TEST(CircuitView, ZoomLimitsFromOddStarts)
{
    struct Case {
        int start;
        bool in;
        int expected;
    };
    const Case cases[] = {
        {550, true, 619},  // 660 would pass the limit
        {600, true, 600},  // reached with the wheel: no step in
        {28, false, 28},   {30, false, 25}, {100, false, 83}, {619, true, 619},
    };
    for (const Case& c : cases) {
        CircuitView v;
        v.SetZoomPercent(c.start);
        c.in ? zoomInStep(v) : zoomOutStep(v);
        EXPECT_EQ(v.RoundedZoomPercent(), c.expected) << c.start << (c.in ? " in" : " out");
    }
    CircuitView v;
    v.SetZoomPercent(0);
    v.SetZoomPercent(-5);
    EXPECT_DOUBLE_EQ(v.ZoomFactor(), 1.0);
}

TEST(CircuitView, DrawingAreaFollowsSizeAndZoom)
{
    struct Case {
        int size, zoomPct, side, virt;
    };
    const Case cases[] = {
        {100, 100, 10000, 10000}, {100, 50, 5000, 10000}, {150, 100, 15000, 15000},
        {100, 619, 61900, 10000}, {100, 28, 2800, 10000}, {100, 173, 17300, 10000},
    };
    for (const Case& c : cases) {
        CircuitView v;
        v.SetClientSize({800, 600});
        v.SetCircuitSize(c.size);
        v.SetZoomPercent(c.zoomPct);
        EXPECT_EQ(v.DrawAreaSide(), c.side) << c.size << " " << c.zoomPct;
        EXPECT_EQ(v.DrawAreaSide() % 10, 0);
        EXPECT_EQ(v.VirtualSize(), c.virt);
        EXPECT_EQ(v.DrawArea(), (Rect{0, 0, c.side, c.side}));
    }
}

TEST(CircuitView, ClampPullsTheViewBackInsideTheArea)
{
    struct Case {
        int zoomPct;
        Rect before;
        bool keepCentre;
        Rect after;
    };
    // Viewport 1000 x 800 pixels.
    const Case cases[] = {
        // near the right edge at 100 %: the view ends at S
        {100, {9500, 100, 10500, 900}, false, {9000, 100, 10000, 900}},
        {100, {-300, -20, 700, 780}, false, {0, 0, 1000, 800}},
        // at 200 % the viewport covers half as many units, about the centre
        {200, {9600, 4000, 10400, 4800}, true, {9500, 4200, 10000, 4600}},
        // a viewport wider than the whole area starts at 0 and is cut at S
        {5, {0, 0, 100, 100}, false, {0, 0, 10000, 10000}},
        {5, {300, 300, 400, 400}, true, {0, 0, 10000, 10000}},
    };
    for (const Case& c : cases) {
        CircuitView v;
        v.SetClientSize({1000, 800});
        v.SetZoomPercent(c.zoomPct);
        v.SetViewRect(c.before);
        v.ClampViewRect(c.keepCentre);
        EXPECT_EQ(v.ViewRect(), c.after) << c.zoomPct;
    }
}

TEST(CircuitView, ScrollingMovesTheViewByThePixelShift)
{
    CircuitView v;
    v.SetClientSize({1000, 800});
    v.SetZoomPercent(200);
    EXPECT_EQ(v.ScrollToView(Rect{1000, 2000, 1500, 2400}), QPoint(2000, 4000));
    EXPECT_EQ(v.LastScrollPos(), QPoint(2000, 4000));
    EXPECT_FALSE(v.ScrolledTo(QPoint(2000, 4000)));
    EXPECT_TRUE(v.ScrolledTo(QPoint(2100, 3900)));
    EXPECT_EQ(v.ViewRect(), (Rect{1050, 1950, 1550, 2350}));
    EXPECT_EQ(v.ViewHalfSize(), QPoint(250, 200));
    EXPECT_EQ(v.ViewCentre(), QPoint(1300, 2150));
    v.CentreOn(QPoint(5000, 5000));
    EXPECT_EQ(v.ViewRect(), (Rect{4750, 4800, 5250, 5200}));
    EXPECT_FALSE(v.SetViewRect(v.ViewRect()));
}

}  // namespace circuit_view_test
