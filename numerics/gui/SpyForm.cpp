/*
 * Draws a list of points as single black pixels on a white canvas inside a scroll area. The canvas
 * keeps no points of its own but reads the form's list at each repaint, so a caller that edits the
 * list calls PointsChanged afterwards.
 */
#include "numerics/gui/SpyForm.h"

#include <QCloseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace rz {

class TSpyGrid : public QWidget {
public:
    explicit TSpyGrid(TSpyform& form) : QWidget(nullptr), form_(form)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(Qt::black);
        for (const TSpyPoint& pt : form_.points_)
            painter.drawPoint(pt.X, pt.Y);
    }

private:
    TSpyform& form_;
};

TSpyform::TSpyform(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Spyform"));
    scrollBox_ = new QScrollArea(this);
    grid_ = new TSpyGrid(*this);
    grid_->resize(1, 1);
    scrollBox_->setWidget(grid_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollBox_);
    resize(400, 400);
}

QWidget* TSpyform::SpyGrid() const { return grid_; }

void TSpyform::PointsChanged()
{
    int w = 1;
    int h = 1;
    // One past the largest coordinate each way: points (9, 2) and (4, 30) give 10 by 31, an empty
    // list 1 by 1.
    for (const TSpyPoint& pt : points_) {
        w = std::max(w, pt.X + 1);
        h = std::max(h, pt.Y + 1);
    }
    grid_->resize(w, h);
    grid_->update();
}

void TSpyform::closeEvent(QCloseEvent* event)
{
    // Emptied first, so that PointsChanged shrinks the grid back to 1 by 1.
    points_.clear();
    PointsChanged();
    QWidget::closeEvent(event);
}

} // namespace rz
