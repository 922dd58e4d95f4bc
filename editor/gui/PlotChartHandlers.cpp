/*
 * Keeps the mouse state and the arithmetic of a plot's chart apart from the widgets that show it.
 * A press stores its position and may start a cursor drag, moves then write the cursor's pixel
 * into the plot, and the release ends the drag and compares positions to decide on the menu. The
 * read-out and the two number helpers hold no state.
 */
#include "editor/gui/PlotChartHandlers.h"
#include "services/gui/QtDrawTypes.h"

#include "model/Plot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace rz {

void RoundAxisRange(double& minimum, double& maximum)
{
    const double range = maximum - minimum;
    if (!std::isfinite(range) || !(range > 0))
        return;
    // The power of ten at or below the range: 0.13 .. 0.87 spans 0.74, so d is 0.1 and the limits
    // become 0.1 .. 0.9.
    const double d = std::pow(10.0, std::floor(std::log10(range)));
    // nearbyint rounds halves to the even neighbour.
    maximum = d * std::nearbyint(maximum / d);
    minimum = d * std::nearbyint(minimum / d);
}

QString FormatChartValue(double v)
{
    if (!std::isfinite(v))
        return QString::number(v);
    // Rounding once, in tenths, lets a carry reach the whole part: -1234.96 gives 12350 tenths,
    // hence "-1,235" with no decimal.
    const double tenths = std::round(std::abs(v) * 10);
    if (tenths == 0)
        return QStringLiteral("0");
    QString whole = QString::number(std::floor(tenths / 10), 'f', 0);
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, QLatin1Char(','));
    const int decimal = int(std::fmod(tenths, 10));
    QString out = v < 0 ? QStringLiteral("-") + whole : whole;
    if (decimal != 0)
        out += QLatin1Char('.') + QString::number(decimal);
    return out;
}

bool PlotChartHandlers::MouseDown(QPoint pos, bool overCursor)
{
    ChartDownX = pos.x();
    ChartDownY = pos.y();
    if (overCursor)
        ChartCursorDragging = true;
    return !ChartCursorDragging;
}

bool PlotChartHandlers::NearCursor(const TRorazodPlot& plot, int x)
{
    return plot.CursorOn && std::abs(x - plot.CursorX) < 5;
}

int PlotChartHandlers::DragCursor(TRorazodPlot& plot, int x, int left, int right)
{
    // std::clamp needs its lower bound not above the upper one; an empty rectangle has right one
    // below left, and the cursor then stays at left.
    plot.CursorX = std::clamp(x, left, std::max(left, right));
    return plot.CursorX;
}

bool PlotChartHandlers::MouseUp(bool rightButton, QPoint pos)
{
    ChartCursorDragging = false;
    return rightButton && std::abs(pos.x() - ChartDownX) <= 1 && std::abs(pos.y() - ChartDownY) <= 1;
}

int PlotChartHandlers::ReferenceSeries(const TRorazodPlot& plot)
{
    return plot.GetXSeries() == 1 && plot.Series().size() > 1 ? 1 : 0;
}

std::vector<ChartReadoutLine> PlotChartHandlers::Readout(const TRorazodPlot& plot, double x)
{
    std::vector<ChartReadoutLine> out;
    const auto& series = plot.Series();
    if (series.empty())
        return out;
    const TPlotSeries& ref = series[size_t(ReferenceSeries(plot))];
    qsizetype at = 0;
    if (ref.Active)
        for (qsizetype i = 0; i < ref.X.size(); ++i)
            if (ref.X[i] >= x) {
                at = i;
                break;
            }
    auto number = [](double v) { return QString::number(v, 'g', 6); };
    out.push_back({QStringLiteral("x-axis:") + (at < ref.X.size() ? number(ref.X[at]) : QString()), Qt::black});
    for (const TPlotSeries& s : series)
        if (s.Active && !s.Y.isEmpty())
            out.push_back({at < s.Y.size() ? number(s.Y[at]) : QString(), ToQColor(s.Color)});
    return out;
}

} // namespace rz
