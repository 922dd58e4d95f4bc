#pragma once
// What the chart of a plot object does with the mouse, without widgets: the
// cursor line dragged along the plotting rectangle, the values under it, the
// decision to show the chart's pop-up menu, and the rounding of the axes
// after a zoom.
#include <QColor>
#include <QPoint>
#include <QString>

#include <vector>

namespace rz {

class TRorazodPlot;

// The axis limits on multiples of the range's decade (ties to even): 12.3 ..
// 78.9 becomes 10 .. 80. A range that is not above 0 or not finite is kept.
void RoundAxisRange(double& minimum, double& maximum);

// A value as the charts' left axis labels it ("#,##0.#"): thousands
// grouped with ",", at most one decimal, halves away from zero, no "-0".
QString FormatChartValue(double v);

// One line of the cursor's read-out.
struct ChartReadoutLine {
    QString Text;
    QColor Color;
};

// The commands of the chart's pop-up menu, by the items' tags.
enum PlotChartCommandTag : int {
    pcOpen = 1,
    pcChartSettings = 2,
    pcSelect = 3,
    pcHide = 4,
    pcCursor = 5,
    pcCopyWmf = 6,
    pcCopyBmp = 7
};

class PlotChartHandlers {
public:
    // The mouse went down at `pos`; `overCursor` when the pointer shows the
    // east-west sizing shape (over the cursor line). The result is whether
    // the chart may zoom.
    bool MouseDown(QPoint pos, bool overCursor);
    // The pointer is over the cursor line of a plot whose cursor is on.
    static bool NearCursor(const TRorazodPlot& plot, int x);
    // While dragging: the cursor moves to x kept within [left, right] and is
    // stored in the plot; the new position.
    int DragCursor(TRorazodPlot& plot, int x, int left, int right);
    // The mouse came up: true when the pop-up menu is to show (right button,
    // moved at most one pixel each way).
    bool MouseUp(bool rightButton, QPoint pos);
    bool Dragging() const { return ChartCursorDragging; }

    // The read-out at the X value of the cursor: "x-axis:" and the reference
    // series' X in black, then each active series' Y in its colour, all at
    // the first point of the reference series whose X is not below `x`.
    static std::vector<ChartReadoutLine> Readout(const TRorazodPlot& plot, double x);
    // The series whose X the cursor reads: the second when the chart's X
    // comes from subscription 1 and there are two or more, else the first.
    static int ReferenceSeries(const TRorazodPlot& plot);

    int ChartDownX = 0;
    int ChartDownY = 0;
    bool ChartCursorDragging = false;
};

} // namespace rz
