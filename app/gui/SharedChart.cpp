/*
 * Forwards the chart calls of the data dialogs to a TChartForm, turning each ChartShape into that
 * chart's own shape type. Every call asks Window() anew, so a sequence of Clear, AddShape and
 * ShowModal reaches one window only as long as the callback keeps giving the same answer.
 */
#include "app/gui/SharedChart.h"

#include "runs/gui/MyChart.h"

#include <QColor>

#include <vector>

namespace rz {

namespace {

TShapeType kindOf(ChartShape::Kind k)
{
    // A kind without a return of its own leaves the switch and becomes a polyline; styleOf and
    // penOf fall back to a line and a solid pen the same way.
    switch (k) {
    case ChartShape::Kind::Polygon: return TShapeType::Polygon;
    case ChartShape::Kind::Arrow: return TShapeType::Arrow;
    case ChartShape::Kind::Ellipse: return TShapeType::Ellipse;
    case ChartShape::Kind::Polyline: break;
    }
    return TShapeType::Polyline;
}

TShapeStyle styleOf(ChartShape::Style s)
{
    switch (s) {
    case ChartShape::Style::Dots: return TShapeStyle::ssDots;
    case ChartShape::Style::Both: return TShapeStyle::ssBoth;
    case ChartShape::Style::Line: break;
    }
    return TShapeStyle::ssLine;
}

Qt::PenStyle penOf(ChartShape::Pen p)
{
    switch (p) {
    case ChartShape::Pen::Dash: return Qt::DashLine;
    case ChartShape::Pen::Dot: return Qt::DotLine;
    case ChartShape::Pen::DashDot: return Qt::DashDotLine;
    case ChartShape::Pen::Solid: break;
    }
    return Qt::SolidLine;
}

} // namespace

SharedChartWindow::SharedChartWindow(std::function<TChartForm*()> window, QWidget* parent)
    : window_(std::move(window)), parent_(parent)
{
}

SharedChartWindow::~SharedChartWindow() = default;

TChartForm& SharedChartWindow::Window()
{
    if (TChartForm* shared = window_ ? window_() : nullptr)
        return *shared;
    // Made at the first need and then kept, so shapes added earlier are still there when ShowModal
    // runs.
    if (!own_)
        own_ = std::make_unique<TChartForm>(parent_);
    return *own_;
}

void SharedChartWindow::Clear() { Window().Clear(); }

void SharedChartWindow::AddShape(const ChartShape& shape)
{
    std::vector<PointRec> points;
    points.reserve(shape.Points.size());
    for (const ChartPoint& p : shape.Points)
        points.push_back({p.X, p.Y});
    Window().AddShape(TMyChartShape::Create(kindOf(shape.kind), points, QColor::fromRgb(shape.Colour),
                                            penOf(shape.pen), styleOf(shape.style), shape.Legend));
}

void SharedChartWindow::SetAxisTitles(const QString& bottom, const QString& left)
{
    Window().SetAxisTitles(bottom, left);
}

void SharedChartWindow::ShowModal()
{
    Window().ShowModal();
}

} // namespace rz
