#include "dialogs/compdata/gui/ChartDialog.h"

#include <QChart>
#include <QChartView>
#include <QDialog>
#include <QLineSeries>
#include <QValueAxis>
#include <QVBoxLayout>

namespace rz {

void ChartDialog::ShowModal()
{
    QDialog dlg(parent_);
    dlg.setWindowTitle(QStringLiteral("View Charts"));
    auto* chart = new QChart;
    auto* ax = new QValueAxis;
    auto* ay = new QValueAxis;
    ax->setTitleText(bottom_);
    ay->setTitleText(left_);
    chart->addAxis(ax, Qt::AlignBottom);
    chart->addAxis(ay, Qt::AlignLeft);
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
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
        for (const ChartPoint& p : s.Points) {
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
        series->attachAxis(ax);
        series->attachAxis(ay);
    }
    ax->setRange(x0, x1 > x0 ? x1 : x0 + 1);
    ay->setRange(y0, y1 > y0 ? y1 : y0 + 1);
    auto* view = new QChartView(chart, &dlg);
    view->setMinimumSize(560, 400);
    auto* l = new QVBoxLayout(&dlg);
    l->addWidget(view);
    dlg.exec();
    shapes_.clear();
}

} // namespace rz
