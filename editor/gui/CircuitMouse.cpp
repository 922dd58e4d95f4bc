/*
 * Stands between Qt and MouseEditor: it turns events of the canvas and its viewport into
 * PointerInput for the editor, and carries out what the editor asks for in return, such as
 * scrolling, grabbing, cursors, timers and the info box. Events come in through eventFilter,
 * mostly by way of showingMode, which tells the window when the edit mode has changed. The state
 * kept here is small, and grabbed_ matters most: it decides whether keys stay with the editing and
 * whether hiding the viewport must end an operation.
 */
#include "editor/gui/CircuitMouse.h"

#include "editor/CircuitDocument.h"
#include "editor/CircuitView.h"
#include "editor/Grafix.h"
#include "editor/gui/CircuitCanvas.h"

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

// The modifier keys as the keyboard has them now, whatever the event said.
Qt::KeyboardModifiers modifiersNow(Qt::KeyboardModifiers fromEvent)
{
    // A union, so a modifier counts when either source reports it.
    return fromEvent | QGuiApplication::keyboardModifiers();
}

} // namespace

// The canvas is the QObject parent and deletes this object with its other children. The editor
// receives this object before the constructor body has run, when the filters and the info box are
// not set up yet.
CircuitMouse::CircuitMouse(CircuitCanvas& canvas, EditingCalls& calls)
    : QObject(&canvas), canvas_(canvas), viewport_(canvas.viewport()),
      editor_(std::make_unique<MouseEditor>(*this, calls))
{
    viewport_->installEventFilter(this);
    viewport_->setMouseTracking(true);
    // Mouse and wheel come through the viewport, but the keyboard focus is on the canvas, so keys
    // need a filter there too.
    canvas.installEventFilter(this);
    clickTimer_.setSingleShot(true);
    // A click settled by the timeout can change the mode just as one settled by an event, so it
    // takes the same way.
    connect(&clickTimer_, &QTimer::timeout, this, [this] { showingMode([this] { editor_->ClickTimeout(); }); });
    // In milliseconds, which makes about 40 ticks a second while repeating is on.
    repeatTimer_.setInterval(25);
    connect(&repeatTimer_, &QTimer::timeout, this, [this] { editor_->RepeatTick(); });
    // A child of the viewport, which frees it and to whose pixels its geometry refers.
    info_ = new QPlainTextEdit(viewport_);
    info_->setReadOnly(true);
    // The box must not draw the focus from the canvas, or keys would stop reaching the editing.
    info_->setFocusPolicy(Qt::NoFocus);
    info_->setVisible(false);
}

// Qt removes the filters when this object goes; the viewport may be gone
// already when the canvas frees its children.
CircuitMouse::~CircuitMouse() = default;

CircuitDocument& CircuitMouse::Document() { return canvas_.document(); }
CircuitView& CircuitMouse::View() { return canvas_.view(); }
ObjectCanvas& CircuitMouse::Measure() { return canvas_.measureGrafix(); }
QRect CircuitMouse::ClientArea() const { return viewport_->rect(); }
QPoint CircuitMouse::ViewportToVirtual(QPoint pos) { return canvas_.viewportToVirtual(pos); }
QPoint CircuitMouse::VirtualToViewport(QPoint v) { return canvas_.virtualToViewport(v); }
int CircuitMouse::NodeSizePct() const { return canvas_.nodeSize(); }
// Does more than repaint: documentEdited also emits documentChanged, by which the window learns of
// changes made directly in the document.
void CircuitMouse::Repaint() { canvas_.documentEdited(); }
void CircuitMouse::SetFeedback(std::function<void(TGrafix&)> draw) { canvas_.setOverlay(std::move(draw)); }
// The corner comes in virtual units, while the canvas scrolls in drawing-area pixels at the
// present zoom.
void CircuitMouse::ScrollTo(QPoint topLeft) { canvas_.scrollTo(canvas_.view().ToPixels(topLeft)); }

void CircuitMouse::Grab(bool on)
{
    // Repeated calls with the same value do nothing, so grabs do not nest and one release ends
    // them.
    if (on == grabbed_)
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
    // Cursor 0 means no cursor of its own; the viewport then shows the one it inherits.
    if (cursor == 0)
        viewport_->unsetCursor();
    else
        viewport_->setCursor(CursorShapeOf(cursor));
}

void CircuitMouse::MovePointer(QPoint pos)
{
    QCursor::setPos(viewport_->mapToGlobal(pos));
}

void CircuitMouse::StartClickTimer(int ms)
{
    // Zero or less cancels a waiting click. Starting while the timer runs begins the interval
    // anew, so one timeout follows the last start.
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
    // A negative value asks for the system's interval; 0 counts as a set value.
    return dblClickMs_ >= 0 ? dblClickMs_ : QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

int CircuitMouse::DragDistance() const { return QGuiApplication::styleHints()->startDragDistance(); }

void CircuitMouse::ZoomAt(int percent, QPoint pos)
{
    canvas_.zoomAt(percent, pos);
    // The canvas sends no signal for a zoom, so the display is told here, with the percentage read
    // back from the view and not the one asked for.
    if (OnZoomPercent)
        OnZoomPercent(canvas_.view().RoundedZoomPercent());
}

void CircuitMouse::ShowInfo(const InfoBox& box)
{
    // Set ahead of the test below, so the hint changes even when the box itself stays hidden.
    viewport_->setToolTip(box.Hint);
    info_->setPlainText(box.Lines.join(QLatin1Char('\n')));
    if (box.Lines.isEmpty() || !box.Visible) {
        info_->setVisible(false);
        return;
    }
    info_->setFont(canvas_.measureGrafix().QtFont());
    info_->setVerticalScrollBarPolicy(box.ScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The geometry is the client area; the frame goes around it.
    const int f = info_->frameWidth();
    // With a frame 1 pixel wide, a box at (10, 10) of 100 by 40 becomes one at (9, 9) of 102 by
    // 42, leaving the text area its full size.
    info_->setGeometry(box.Geometry.adjusted(-f, -f, f, f));
    info_->setVisible(true);
    info_->raise();
}

void CircuitMouse::showingMode(const std::function<void()>& handle)
{
    // A click may end a mode without anything to repaint (the click that
    // closes a text in the text mode): the window's mode label and tool
    // buttons learn of it here.
    const int before = canvas_.document().EditMode;
    // The mode is compared afterwards, so a handler that changes it and sets it back reports
    // nothing. One that has called Repaint and changed the mode causes documentChanged twice,
    // which listeners must bear.
    handle();
    if (canvas_.document().EditMode != before)
        canvas_.documentEdited();
}

void CircuitMouse::FocusCanvas() { canvas_.setFocus(Qt::MouseFocusReason); }

QPoint CircuitMouse::ToGlobal(QPoint pos) const { return viewport_->mapToGlobal(pos); }

bool CircuitMouse::eventFilter(QObject* watched, QEvent* event)
{
    using T = PointerInput::Type;
    PointerInput in;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        // The filter also sits on the canvas; positions are in viewport pixels, so mouse events
        // addressed to the canvas itself are passed on.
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
        showingMode([this, &in] { editor_->HandleEvent(in); });
        // Mouse events end here, and the canvas's own handlers do not see them.
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(event);
        in.Kind = event->type() == QEvent::KeyPress ? T::KeyDown : T::KeyUp;
        in.Key = ke->key();
        in.Mods = ke->modifiers();
        in.Buttons = QGuiApplication::mouseButtons();
        // Key events carry no position, so the pointer's present place is used.
        in.Pos = viewport_->mapFromGlobal(QCursor::pos());
        // Read before the event is handled: Escape may release the grab inside HandleEvent, and
        // the key that ended the operation would then pass on to the window as well.
        const bool held = grabbed_;
        showingMode([this, &in] { editor_->HandleEvent(in); });
        // Keys the editing uses are its own; the rest go on.
        return held || (in.Kind == T::KeyDown && (in.Key == Qt::Key_Escape || in.Key == Qt::Key_F1));
    }
    case QEvent::Wheel: {
        if (watched != viewport_)
            return false;
        auto* we = static_cast<QWheelEvent*>(event);
        // Goes to the editor directly, without the mode check of showingMode.
        editor_->Wheel(we->angleDelta().y(), modifiersNow(we->modifiers()), we->position().toPoint());
        return true;
    }
    case QEvent::Hide:
        // A hidden viewport loses the mouse and would never see the buttons
        // go up: the operation ends as Escape ends it.
        if (watched == viewport_ && grabbed_) {
            // A made-up Escape, so the operation ends on the editor's usual path. Without a grab
            // nothing is sent, and the hide event itself goes on to Qt either way.
            in.Kind = T::KeyDown;
            in.Key = Qt::Key_Escape;
            editor_->HandleEvent(in);
        }
        return false;
    default: return false;
    }
}

} // namespace rz
