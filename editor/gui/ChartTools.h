#pragma once
// Pieces every chart window shares: the small "Edit chart" editor (axis titles
// and, per series, whether it shows and its colour) and the clipboard forms
// of a chart view.
#include <QColor>
#include <QDialog>
#include <QString>

#include <vector>

class QChart;
class QChartView;
class QLineEdit;
class QListWidget;
class QMimeData;

namespace rz {

class ChartEditDialog : public QDialog {
public:
    // Without `switches` the series' visibility is not offered (a chart
    // whose owner decides it).
    ChartEditDialog(QChart& chart, QWidget* parent, bool switches = true);
    // Puts the edited titles, visibility and colours into the chart.
    void Apply();

    // What the dialog holds now, for owners that keep the chart's look.
    struct SeriesLook {
        bool Visible = true;
        QColor Colour;
    };
    QString BottomTitle() const;
    QString LeftTitle() const;
    // One per series of the chart, in its order.
    std::vector<SeriesLook> Series() const;

private:
    QChart& chart_;
    QLineEdit* bottom_;
    QLineEdit* left_;
    QListWidget* list_;
};

// The view drawn as an SVG picture (titled `title`) and/or a bitmap image, on
// white without the chart's frame, ready for the clipboard; the caller owns
// the result until it hands it over.
QMimeData* ChartMimeData(QChartView& view, bool svg, bool bitmap, const QString& title);

} // namespace rz
