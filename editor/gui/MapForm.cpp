/*
 * Shows the active level of a canvas in miniature, with a frame for the visible part that can be
 * dragged to scroll. RefreshMap draws the objects into picture_ and sets world_, on which both
 * coordinate conversions rest; paintEvent copies the picture and lays the frame over it, so moving
 * the frame needs no redraw of the objects. DrawRect takes the frame from the view, except during
 * a drag, when the mouse handlers move it and scroll the canvas to match.
 */
#include "editor/gui/MapForm.h"
#include "services/gui/QtDrawTypes.h"

#include "model/Connections.h"
#include "model/Components.h"
#include "model/ObjectKinds.h"
#include "model/DrawColors.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace rz {

// Moves the frame without resizing it, so one no larger than size ends up inside: 900 to 1100
// within 1000 becomes 800 to 1000.
Rect ClampFrame(Rect frame, int size)
{
    if (frame.Left < 0)
        frame = frame.Offset(-frame.Left, 0);
    if (frame.Top < 0)
        frame = frame.Offset(0, -frame.Top);
    if (frame.Right > size)
        frame = frame.Offset(size - frame.Right, 0);
    if (frame.Bottom > size)
        frame = frame.Offset(0, size - frame.Bottom);
    return frame;
}

TMapForm::TMapForm(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("MapForm"));
    setWindowTitle(QStringLiteral("Map"));
    setFocusPolicy(Qt::StrongFocus);
    resize(160, 120);
}

void TMapForm::SetBackground(QColor c)
{
    back_ = c;
    // RefreshMap takes the canvas's own background when there is a canvas, so c lasts just while
    // there is none.
    RefreshMap();
}

void TMapForm::PlaceBeside(QWidget* main, int toolBarHeight)
{
    QScreen* screen = main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    if (screen)
        resize(screen->geometry().width() / 8, screen->geometry().height() / 6);
    if (!main)
        return;
    const QRect client = main->geometry();
    move(client.left() + client.width() - frameGeometry().width(), client.top() + toolBarHeight);
}

// True also promises a canvas, and some callers use canvas() unchecked on the strength of it.
bool TMapForm::InUse() const
{
    CircuitCanvas* c = canvas();
    return isVisible() && c && c->isVisible();
}

QPoint TMapForm::ToVirtual(QPoint p) const
{
    const int w = std::max(1, width()), h = std::max(1, height());
    // The product is taken in 64 bits so that large worlds do not overflow; at width 200 and a
    // world of 4000, x 50 gives 1000.
    return {int(qint64(p.x()) * world_.Width() / w), int(qint64(p.y()) * world_.Height() / h)};
}

QPoint TMapForm::ToMap(QPoint v) const
{
    const int sw = std::max(1, world_.Width()), sh = std::max(1, world_.Height());
    return {int(qint64(v.x()) * width() / sw), int(qint64(v.y()) * height() / sh)};
}

bool TMapForm::EraseMap()
{
    // At least 1 by 1, because a painter cannot open on a null image.
    picture_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    picture_.fill(back_);
    update();
    return InUse();
}

void TMapForm::RefreshMap()
{
    if (CircuitCanvas* c = canvas())
        back_ = c->background();
    if (!EraseMap())
        return;
    CircuitCanvas* c = canvas();
    const int s = c->view().VirtualSize();
    world_ = Rect{0, 0, s, s};
    QPainter p(&picture_);
    p.setPen(Qt::black);
    TRorazodObjectList& level = *c->document().ActiveList;
    for (int i = 0; i < level.Count(); ++i)
        if (const auto* comp = dynamic_cast<const TRorazodComp*>(level.GetItem(i)))
            p.drawPoint(ToMap(comp->GetPosition()));
    p.setBrush(Qt::black);
    for (int i = 0; i < level.Count(); ++i) {
        const TRorazodObject* o = level.GetItem(i);
        if (o->Class() != ObjClass::Plot)
            continue;
        const Rect b = o->GetBounds();
        p.drawRect(QRect(ToMap(QPoint(b.Left, b.Top)), ToMap(QPoint(b.Right, b.Bottom))));
    }
    for (int i = 0; i < level.Count(); ++i)
        if (const auto* w = dynamic_cast<const TRorazodConn*>(level.GetItem(i)))
            p.drawLine(ToMap(w->End1), ToMap(w->End2));
    DrawRect();
}

void TMapForm::DrawRect()
{
    if (!InUse())
        return;
    if (!dragOn_)
        frame_ = canvas()->view().ViewRect();
    update();
}

void TMapForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (picture_.size() != size())
        p.fillRect(rect(), back_);
    else
        p.drawImage(0, 0, picture_);
    if (!InUse() || frame_.IsEmpty())
        return;
    p.setPen(ToQColor(kLime));
    p.setBrush(Qt::NoBrush);
    const QPoint a = ToMap(QPoint(frame_.Left, frame_.Top));
    const QPoint b = ToMap(QPoint(frame_.Right, frame_.Bottom));
    // QRect counts its bottom right corner in, so taking 1 off makes the size exactly b minus a.
    p.drawRect(QRect(a, b - QPoint(1, 1)));
}

void TMapForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    RefreshMap();
}

void TMapForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (visibility_)
        visibility_(true);
    RefreshMap();
}

void TMapForm::closeEvent(QCloseEvent* e)
{
    endDrag();
    // Closing just hides the window, so it can be shown again; a drag is ended first to give the
    // mouse back.
    e->ignore();
    hide();
    if (visibility_)
        visibility_(false);
}

void TMapForm::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !InUse())
        return;
    const QPoint v = ToVirtual(e->position().toPoint());
    if (!frame_.Contains(v))
        return;
    dragOn_ = true;
    grabMouse(Qt::BlankCursor);
    lp_ = v;
}

void TMapForm::mouseMoveEvent(QMouseEvent* e)
{
    if (!dragOn_ || !InUse())
        return;
    // The pointer stays on the map: a point beyond its edges counts as on them.
    const QPoint at(std::clamp(int(e->position().x()), 0, width() - 1),
                    std::clamp(int(e->position().y()), 0, height() - 1));
    const QPoint v = ToVirtual(at);
    frame_ = ClampFrame(frame_.Offset(v - lp_), world_.Width());
    canvas()->scrollToVirtual(QPoint(frame_.Left, frame_.Top));
    // lp_ follows the pointer even where ClampFrame held the frame back, so the frame moves again
    // as soon as the pointer turns round.
    lp_ = v;
    update();
}

void TMapForm::mouseReleaseEvent(QMouseEvent* e)
{
    if (!dragOn_ || e->button() != Qt::LeftButton)
        return;
    releaseMouse();
    if (CircuitCanvas* c = canvas(); c && InUse())
        c->scrollToVirtual(QPoint(frame_.Left, frame_.Top));
    // Still true during the scroll above, so a DrawRect in the meantime keeps the dragged frame;
    // after it the view decides.
    dragOn_ = false;
    DrawRect();
}

void TMapForm::endDrag()
{
    if (!dragOn_)
        return;
    releaseMouse();
    dragOn_ = false;
}

void TMapForm::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && dragOn_) {
        // The view stays where the drag took it; DrawRect then reads the frame from there.
        endDrag();
        DrawRect();
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace rz
