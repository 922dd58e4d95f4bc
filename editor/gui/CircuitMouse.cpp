#include "editor/gui/CircuitMouse.h"

#include "editor/CircuitDocument.h"
#include "editor/CircuitView.h"
#include "editor/Grafix.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QWheelEvent>
#include <QWidget>

namespace rz {

namespace {

Qt::CursorShape shapeOf(int c)
{
    switch (c) {
    case -3: return Qt::CrossCursor;
    case -4: return Qt::IBeamCursor;
    case -6: return Qt::SizeBDiagCursor;
    case -7: return Qt::SizeVerCursor;
    case -8: return Qt::SizeFDiagCursor;
    case -9: return Qt::SizeHorCursor;
    case -11: return Qt::WaitCursor;
    case -12: return Qt::DragMoveCursor;
    case -21: return Qt::PointingHandCursor;
    case -22: return Qt::SizeAllCursor;
    case 256: return Qt::BlankCursor;
    default: return Qt::ArrowCursor;
    }
}

// The modifier keys as the keyboard has them now, whatever the event said.
Qt::KeyboardModifiers modifiersNow(Qt::KeyboardModifiers fromEvent)
{
    return fromEvent | QGuiApplication::keyboardModifiers();
}

} // namespace

CircuitMouse::CircuitMouse(QWidget* viewport, QWidget* keySource, CircuitDocument& doc, CircuitView& view,
                           EditingCalls& calls, Hooks hooks)
    : QObject(viewport), viewport_(viewport), keySource_(keySource), doc_(doc), view_(view), hooks_(std::move(hooks)),
      editor_(std::make_unique<MouseEditor>(*this, calls)), measureImage_(1, 1, QImage::Format_ARGB32_Premultiplied)
{
    viewport->installEventFilter(this);
    viewport->setMouseTracking(true);
    if (keySource && keySource != viewport)
        keySource->installEventFilter(this);
    clickTimer_.setSingleShot(true);
    connect(&clickTimer_, &QTimer::timeout, this, [this] { editor_->ClickTimeout(); });
    repeatTimer_.setInterval(25);
    connect(&repeatTimer_, &QTimer::timeout, this, [this] { editor_->RepeatTick(); });
    info_ = new QPlainTextEdit(viewport);
    info_->setReadOnly(true);
    info_->setFocusPolicy(Qt::NoFocus);
    info_->setVisible(false);
    measurePainter_ = std::make_unique<QPainter>(&measureImage_);
    measure_ = std::make_unique<TGrafix>(measurePainter_.get(), 1, 1);
}

CircuitMouse::~CircuitMouse()
{
    measure_.reset();
    measurePainter_.reset();
}

ObjectCanvas& CircuitMouse::Measure()
{
    measure_->SetVirtualRect(Rect{0, 0, 1, 1});
    return *measure_;
}

QRect CircuitMouse::ClientArea() const
{
    return viewport_ ? viewport_->rect() : QRect();
}

void CircuitMouse::Repaint()
{
    if (hooks_.Repaint)
        hooks_.Repaint();
    else if (viewport_)
        viewport_->update();
}

void CircuitMouse::SetFeedback(std::function<void(TGrafix&)> draw)
{
    if (hooks_.SetOverlay)
        hooks_.SetOverlay(std::move(draw));
    Repaint();
}

void CircuitMouse::ScrollTo(QPoint topLeft)
{
    if (hooks_.ScrollTo) {
        hooks_.ScrollTo(topLeft);
        return;
    }
    const Rect v = view_.ViewRect();
    view_.ScrollToView(Rect{topLeft.x(), topLeft.y(), topLeft.x() + v.Width(), topLeft.y() + v.Height()});
    Repaint();
}

void CircuitMouse::Grab(bool on)
{
    if (!viewport_ || on == grabbed_)
        return;
    grabbed_ = on;
    if (on) {
        viewport_->grabMouse();
        viewport_->grabKeyboard();
    } else {
        viewport_->releaseMouse();
        viewport_->releaseKeyboard();
    }
}

void CircuitMouse::SetCursor(int cursor)
{
    if (!viewport_)
        return;
    if (cursor == 0)
        viewport_->unsetCursor();
    else
        viewport_->setCursor(shapeOf(cursor));
}

void CircuitMouse::MovePointer(QPoint pos)
{
    if (viewport_)
        QCursor::setPos(viewport_->mapToGlobal(pos));
}

void CircuitMouse::StartClickTimer(int ms)
{
    if (ms <= 0)
        clickTimer_.stop();
    else
        clickTimer_.start(ms);
}

void CircuitMouse::SetRepeat(bool on)
{
    if (on)
        repeatTimer_.start();
    else
        repeatTimer_.stop();
}

int CircuitMouse::DoubleClickInterval() const
{
    return dblClickMs_ >= 0 ? dblClickMs_ : QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

int CircuitMouse::DragDistance() const { return QGuiApplication::styleHints()->startDragDistance(); }

void CircuitMouse::ShowZoomPercent(int percent)
{
    if (hooks_.ShowZoomPercent) {
        hooks_.ShowZoomPercent(percent);
        return;
    }
    view_.SetZoomPercent(percent);
    doc_.ZoomFactor = view_.ZoomFactor();
    Repaint();
}

void CircuitMouse::ShowInfo(const InfoBox& box)
{
    if (!viewport_)
        return;
    viewport_->setToolTip(box.Hint);
    info_->setPlainText(box.Lines.join(QLatin1Char('\n')));
    if (box.Lines.isEmpty() || !box.Visible) {
        info_->setVisible(false);
        return;
    }
    info_->setFont(measure_->Font());
    info_->setVerticalScrollBarPolicy(box.ScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The geometry is the client area; the frame goes around it.
    const int f = info_->frameWidth();
    info_->setGeometry(box.Geometry.adjusted(-f, -f, f, f));
    info_->setVisible(true);
    info_->raise();
}

void CircuitMouse::FocusCanvas()
{
    if (keySource_)
        keySource_->setFocus(Qt::MouseFocusReason);
    else if (viewport_)
        viewport_->setFocus(Qt::MouseFocusReason);
}

QPoint CircuitMouse::ToGlobal(QPoint pos) const
{
    return viewport_ ? viewport_->mapToGlobal(pos) : pos;
}

bool CircuitMouse::eventFilter(QObject* watched, QEvent* event)
{
    using T = PointerInput::Type;
    PointerInput in;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        if (watched != viewport_)
            return false;
        auto* me = static_cast<QMouseEvent*>(event);
        in.Kind = event->type() == QEvent::MouseButtonPress      ? T::Press
                  : event->type() == QEvent::MouseButtonDblClick ? T::DoubleClick
                  : event->type() == QEvent::MouseMove           ? T::Move
                                                                 : T::Release;
        in.Pos = me->position().toPoint();
        in.Button = me->button();
        in.Buttons = me->buttons();
        in.Mods = modifiersNow(me->modifiers());
        editor_->HandleEvent(in);
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(event);
        in.Kind = event->type() == QEvent::KeyPress ? T::KeyDown : T::KeyUp;
        in.Key = ke->key();
        in.Mods = ke->modifiers();
        in.Buttons = QGuiApplication::mouseButtons();
        if (viewport_)
            in.Pos = viewport_->mapFromGlobal(QCursor::pos());
        const bool tracking = editor_->Tracking();
        editor_->HandleEvent(in);
        // Keys the editing uses are its own; the rest go on.
        return tracking || (in.Kind == T::KeyDown && (in.Key == Qt::Key_Escape || in.Key == Qt::Key_F1));
    }
    case QEvent::Wheel: {
        if (watched != viewport_)
            return false;
        auto* we = static_cast<QWheelEvent*>(event);
        editor_->Wheel(we->angleDelta().y(), modifiersNow(we->modifiers()));
        return true;
    }
    default: return false;
    }
}

} // namespace rz
