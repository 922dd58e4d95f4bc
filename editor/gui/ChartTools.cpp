/*
 * Provides a dialog for a chart's axis titles and series look, and a clipboard copy of a chart.
 * The dialog edits copies held in its fields and list; the chart changes when Apply runs, and OK
 * by itself merely closes the window. List row i stands for series i, an order that filling the
 * list, Apply and Series share.
 */
#include "editor/gui/ChartTools.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <QXYSeries>

namespace rz {

ChartEditDialog::ChartEditDialog(QChart& chart, QWidget* parent, bool switches) : QDialog(parent), chart_(chart) {
    setWindowTitle(QStringLiteral("Edit chart"));
    auto* layout = new QVBoxLayout(this);
    auto* titles = new QFormLayout;
    const auto h = chart.axes(Qt::Horizontal);
    const auto v = chart.axes(Qt::Vertical);
    // The first axis of each direction supplies the title; a chart without one shows an empty
    // field.
    bottom_ = new QLineEdit(h.isEmpty() ? QString() : h.front()->titleText());
    left_ = new QLineEdit(v.isEmpty() ? QString() : v.front()->titleText());
    titles->addRow(QStringLiteral("Bottom axis title"), bottom_);
    titles->addRow(QStringLiteral("Left axis title"), left_);
    layout->addLayout(titles);
    list_ = new QListWidget;
    for (QAbstractSeries* s : chart.series()) {
        auto* item = new QListWidgetItem(s->name(), list_);
        if (switches)
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(s->isVisible() ? Qt::Checked : Qt::Unchecked);
        // Other kinds of series get no colour here, so Series reports an invalid one for them
        // unless the user picks one.
        if (auto* line = qobject_cast<QXYSeries*>(s))
            item->setData(Qt::DecorationRole, line->color());
    }
    layout->addWidget(list_);
    auto* colour = new QPushButton(QStringLiteral("Colour..."));
    connect(colour, &QPushButton::clicked, this, [this] {
        QListWidgetItem* item = list_->currentItem();
        if (!item)
            return;
        // Cancelling the colour dialog returns an invalid colour, which leaves the item as it was.
        const QColor c = QColorDialog::getColor(item->data(Qt::DecorationRole).value<QColor>(), this);
        if (c.isValid())
            item->setData(Qt::DecorationRole, c);
    });
    layout->addWidget(colour);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void ChartEditDialog::Apply() {
    const auto h = chart_.axes(Qt::Horizontal);
    const auto v = chart_.axes(Qt::Vertical);
    if (!h.isEmpty())
        h.front()->setTitleText(bottom_->text());
    if (!v.isEmpty())
        v.front()->setTitleText(left_->text());
    const auto series = chart_.series();
    // Both bounds are tested because the chart may have gained or lost series since the list was
    // filled.
    for (int i = 0; i < series.size() && i < list_->count(); ++i) {
        series[i]->setVisible(list_->item(i)->checkState() == Qt::Checked);
        if (auto* line = qobject_cast<QXYSeries*>(series[i]))
            line->setColor(list_->item(i)->data(Qt::DecorationRole).value<QColor>());
    }
}

QString ChartEditDialog::BottomTitle() const { return bottom_->text(); }

QString ChartEditDialog::LeftTitle() const { return left_->text(); }

std::vector<ChartEditDialog::SeriesLook> ChartEditDialog::Series() const {
    std::vector<SeriesLook> looks;
    for (int i = 0; i < list_->count(); ++i)
        looks.push_back({list_->item(i)->checkState() == Qt::Checked,
                         list_->item(i)->data(Qt::DecorationRole).value<QColor>()});
    return looks;
}

// The result has no parent, so the caller takes ownership; with both formats off it is empty. The
// look is swapped on the live chart itself, so no return may come between the change and the
// restoring lines at the end.
QMimeData* ChartMimeData(QChartView& view, bool svg, bool bitmap, const QString& title) {
    // A white, frameless chart on paper; the window keeps its own look.
    QChart* chart = view.chart();
    const QBrush brush = chart->backgroundBrush();
    const QPen pen = chart->backgroundPen();
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundPen(Qt::NoPen);
    auto* mime = new QMimeData;
    if (svg) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(view.size());
        generator.setViewBox(QRect(QPoint(0, 0), view.size()));
        generator.setTitle(title);
        {
            // The SVG is completed when the painter ends, so the painter has to be destroyed with
            // this block, before the buffer is read.
            QPainter p(&generator);
            view.render(&p);
        }
        mime->setData(QStringLiteral("image/svg+xml"), buffer.data());
    }
    // grab paints the view at once, while the white background is still in place.
    if (bitmap)
        mime->setImageData(view.grab().toImage());
    chart->setBackgroundBrush(brush);
    chart->setBackgroundPen(pen);
    return mime;
}

} // namespace rz
