/*
 * Draws the collected shapes as line series in a modal chart window. ShowModal has outline turn
 * each shape into a run of points, appends them to a series and tracks the smallest and largest X
 * and Y on the way, so that the axes can be fitted once the last shape is in. The shape list is
 * emptied when the window closes, so a caller must add its shapes again before the next showing.
 */
#include "dialogs/compdata/gui/ChartDialog.h"
#include "editor/gui/RoundTicks.h"

#include <QChart>
#include <QChartView>
#include <QDialog>
#include <QLineSeries>
#include <QValueAxis>
#include <QVBoxLayout>

#include <cmath>

namespace rz {

namespace chartdialog_detail {

// The points drawn for a shape: a polygon closes on its first corner, an
// ellipse is traced round the box its two points span.
std::vector<ChartPoint> outline(const ChartShape& s)
{
    // Two points or fewer stay an open line. The corners (0,0), (4,0), (4,3) give four points, the
    // last being (0,0) again.
    if (s.kind == ChartShape::Kind::Polygon && s.Points.size() > 2) {
        std::vector<ChartPoint> p = s.Points;
        p.push_back(p.front());
        return p;
    }
    // The two points may be any pair of opposite corners, since the radii are absolute: (4,2) and
    // (0,0) give the centre (2,1) and the radii 2 and 1.
    if (s.kind == ChartShape::Kind::Ellipse && s.Points.size() == 2) {
        const double cx = (s.Points[0].X + s.Points[1].X) / 2, cy = (s.Points[0].Y + s.Points[1].Y) / 2;
        const double rx = std::abs(s.Points[1].X - s.Points[0].X) / 2, ry = std::abs(s.Points[1].Y - s.Points[0].Y) / 2;
        std::vector<ChartPoint> p;
        constexpr int kSteps = 72;
        // The loop includes kSteps itself, so 73 points are made and the last one meets the first.
        for (int i = 0; i <= kSteps; ++i) {
            const double a = 2 * 3.14159265358979323846 * i / kSteps;
            p.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
        }
        return p;
    }
    return s.Points;
}

} // namespace chartdialog_detail

using chartdialog_detail::outline;

void ChartDialog::ShowModal()
{
    QDialog dlg(parent_);
    dlg.setWindowTitle(QStringLiteral("View Charts"));
    auto* chart = new QChart;
    QValueAxis* ax = NewRoundTickAxis();
    QValueAxis* ay = NewRoundTickAxis();
    ax->setTitleText(bottom_);
    ay->setTitleText(left_);
    chart->addAxis(ax, Qt::AlignBottom);
    chart->addAxis(ay, Qt::AlignLeft);
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    // The first point replaces the starting range of 0 to 1, which would otherwise always be part
    // of the axes; it stays only when there are no points at all.
    bool first = true;
    for (const ChartShape& s : shapes_) {
        auto* series = new QLineSeries;
        series->setName(s.Legend);
        QPen pen(QColor::fromRgb(s.Colour));
        pen.setStyle(s.pen == ChartShape::Pen::Dash ? Qt::DashLine
                     : s.pen == ChartShape::Pen::Dot     ? Qt::DotLine
                     : s.pen == ChartShape::Pen::DashDot ? Qt::DashDotLine
                                                         : Qt::SolidLine);
        series->setPen(pen);
        for (const ChartPoint& p : outline(s)) {
            series->append(p.X, p.Y);
            if (first) {
                x0 = x1 = p.X;
                y0 = y1 = p.Y;
                first = false;
            }
            x0 = std::min(x0, p.X);
            x1 = std::max(x1, p.X);
            y0 = std::min(y0, p.Y);
            y1 = std::max(y1, p.Y);
        }
        chart->addSeries(series);
        // A series can be attached to an axis only once both belong to the chart.
        series->attachAxis(ax);
        series->attachAxis(ay);
    }
    // A range without width is opened by one unit: a single point at X = 5 gives an axis from 5 to
    // 6.
    ax->setRange(x0, x1 > x0 ? x1 : x0 + 1);
    ay->setRange(y0, y1 > y0 ? y1 : y0 + 1);
    // The view takes over the chart and is itself a child of dlg, so both go when dlg leaves
    // scope.
    auto* view = new QChartView(chart, &dlg);
    view->setMinimumSize(560, 400);
    auto* l = new QVBoxLayout(&dlg);
    l->addWidget(view);
    dlg.exec();
    shapes_.clear();
}

} // namespace rz
