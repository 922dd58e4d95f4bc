#pragma once
// Mouse and keyboard editing of a circuit window, without the widget: the hit
// test every handler uses, the mouse-down decision by mode, button, modifier
// keys and kind of click, the tracking operations (move, handle and icon
// scale drags, label drag, rubber rectangle, lasso), auto-scrolling, hover
// cursors and the information box, keys and the wheel.
//
// Tracking runs as state machines fed one event at a time while the window
// holds the mouse, so nothing here waits or polls: the window turns its
// events into PointerInput and calls the handlers below.
#include "editor/CircuitView.h"
#include "model/CircuitContext.h"
#include "model/decorations/Text.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace rz {

class CircuitDocument;
class TGrafix;
class TRorazodObject;
class TRorazodComp;

// One event of the viewport, in viewport pixels.
struct PointerInput {
    enum class Type { Press, DoubleClick, Move, Release, KeyDown, KeyUp };
    Type Kind = Type::Move;
    QPoint Pos;
    Qt::MouseButton Button = Qt::NoButton;
    // The buttons down after the event.
    Qt::MouseButtons Buttons;
    Qt::KeyboardModifiers Mods;
    int Key = 0;
};

// What the mouse-move handler shows over a component with the information
// option on: a hint line and a box of data values.
struct InfoBox {
    QString Hint;
    QStringList Lines;
    QRect Geometry;       // viewport pixels, the box's client area
    bool ScrollBar = false;
    bool Visible = false;
};

// The window the editing runs in.
class MouseEditHost {
public:
    virtual ~MouseEditHost() = default;
    virtual CircuitDocument& Document() = 0;
    virtual CircuitView& View() = 0;
    // A surface for hit tests and text measures, in virtual units.
    virtual ObjectCanvas& Measure() = 0;
    // The viewport's visible client area in its own pixels.
    virtual QRect ClientArea() const = 0;
    // Viewport pixels to virtual units and back.
    virtual QPoint ViewportToVirtual(QPoint pos);
    virtual QPoint VirtualToViewport(QPoint v);
    // "NodeSizePct": the hit tolerance grows with it.
    virtual int NodeSizePct() const { return 100; }
    // Repaints the circuit; the window then shows what the editing changed
    // (modified flag, mode, Undo and Redo).
    virtual void Repaint() = 0;
    // Rubber bands drawn over the circuit, redrawn on every repaint; an
    // empty function removes them.
    virtual void SetFeedback(std::function<void(TGrafix&)> draw) = 0;
    // Scrolls so that the view's top-left is `topLeft` (virtual).
    virtual void ScrollTo(QPoint topLeft) = 0;
    // The mouse and keyboard go to the viewport alone while tracking (unless
    // the operation leaves them to a pop-up menu).
    virtual void Grab(bool on) = 0;
    // Cursor values of the drawing context; 256 hides the pointer.
    virtual void SetCursor(int cursor) = 0;
    // Moves the pointer to a viewport pixel.
    virtual void MovePointer(QPoint /*pos*/) {}
    // A timer that calls ClickTimeout once; 0 stops it.
    virtual void StartClickTimer(int ms) = 0;
    // While on, RepeatTick is called every few milliseconds, so a pointer
    // resting beyond the view keeps scrolling it.
    virtual void SetRepeat(bool on) = 0;
    virtual int DoubleClickInterval() const { return 400; }
    virtual int DragDistance() const { return 10; }
    // Zooms to `percent` with the circuit point under the viewport pixel
    // `pos` kept under it; the main window's zoom box shows the percentage.
    virtual void ZoomAt(int percent, QPoint pos) = 0;
    virtual void ShowInfo(const InfoBox& box) = 0;
    // The keyboard focus goes to the canvas (in-place editors lose it).
    virtual void FocusCanvas() {}
    // Viewport pixels to screen pixels, for menus.
    virtual QPoint ToGlobal(QPoint pos) const { return pos; }
};

// What other parts of the editor carry out; the defaults do nothing.
class EditingCalls {
public:
    virtual ~EditingCalls() = default;
    // Drawing a new object from `start` (virtual): tool 0 a connection with
    // `phases`, 1 to 4 the shapes of modes 1 to 4. The returned tracker gets
    // the events until it reports itself done; null draws nothing.
    virtual std::unique_ptr<class MouseTracker> TrackDrawTool(int /*tool*/, QPoint /*start*/, int /*phases*/) { return {}; }
    virtual void BeginLabelEdit(TRorazodObject* /*obj*/, int /*index*/) {}
    virtual void EndLabelEdit(TRorazodObject* /*obj*/, int /*index*/) {}
    virtual bool LabelEditorShowing() const { return false; }
    // Hides both in-place editors, keeping the text they started with.
    virtual void HideLabelEditors() {}
    virtual void OpenObject(TRorazodObject* /*obj*/, int /*part*/) {}
    virtual void EditSelectionData() {}
    virtual void ComponentHelp(TRorazodComp* /*comp*/) {}
    // The main window's menus at a screen position.
    virtual void SelectionMenu(QPoint /*globalPos*/) {}
    virtual void ObjectMenu(QPoint /*globalPos*/) {}
    // The font new texts start with.
    virtual TTextFont TextFont() const { return {}; }
};

// One tracking operation.
class MouseTracker {
public:
    virtual ~MouseTracker() = default;
    // False once the operation has ended.
    virtual bool Feed(const PointerInput& e) = 0;
    // A repeated pointer position (auto-scroll while the pointer rests).
    virtual void Repeat() {}
    virtual bool WantsRepeat() const { return false; }
    // False when the operation must not take the mouse and keyboard: a
    // pop-up menu that is open meanwhile needs them.
    virtual bool HoldsInput() const { return true; }
};

// The hit test of the editing handlers; result 0 nothing, 1 the selection,
// 2 an unselected object, 5 a label.
int Locate(CircuitDocument& doc, ObjectCanvas& g, int nodeSizePct, int mode, QPoint p, bool ignoreSelection,
           int& part, TRorazodObject*& obj);

// Ctrl+wheel: the new zoom factor for a wheel turn (120 a notch); a notch
// is a step of 12 %, which the eye sees, and turns back exactly.
double WheelZoom(double zoom, int wheelDelta);
// The wheel without Ctrl: the new view top-left.
QPoint WheelScroll(QPoint topLeft, double zoom, int wheelDelta);

class MouseEditor {
public:
    MouseEditor(MouseEditHost& host, EditingCalls& calls);
    ~MouseEditor();
    MouseEditor(const MouseEditor&) = delete;
    MouseEditor& operator=(const MouseEditor&) = delete;

    // The window's copy of "DragInfo".
    bool DragInfo = false;
    // The document's lock, which every mouse edit respects.
    bool Locked();
    // The label a click picked, and whether the text being edited is new.
    TRorazodObject* LabelObject = nullptr;
    int LabelIndex = 0;
    bool NewText = false;
    TRorazodComp* InfoObject = nullptr;
    bool PopupMulti = false;

    void HandleEvent(const PointerInput& e);
    // `pos`: the pointer, in viewport pixels.
    void Wheel(int delta, Qt::KeyboardModifiers mods, QPoint pos);
    void ClickTimeout();
    void RepeatTick();

    bool Tracking() const { return tracker_ != nullptr; }
    bool ClickPending() const { return pending_; }
    int Cursor() const { return cursor_; }
    void SetCursor(int c);
    // The handle under the pointer of the one selected object.
    int ActiveHandle() const;
    // An object left the circuit: forget every reference to it.
    void Forget(const TRorazodObject* obj);

    // --- shared with the tracking operations ---
    MouseEditHost& Host() { return host_; }
    CircuitDocument& Document() { return host_.Document(); }
    Qt::MouseButtons Buttons() const { return buttons_; }
    QPoint ToVirtual(QPoint pos);
    // Scrolls when `p` (virtual) lies beyond the view; true when it did.
    bool AutoScroll(QPoint p);
    // Viewport positions held inside the visible client area.
    QPoint Confine(QPoint pos) const;

private:
    class Busy;
    void handleEvent(const PointerInput& e);
    // Dispatches the pending press as it stands: a click, or a press held.
    void settleClick();
    void mouseDown(const PointerInput& e);
    void dispatch(const PointerInput& press, int kind);
    void leftMode0(QPoint p, bool shift, int kind);
    // A wire started at the terminal under `p` (virtual), the selection
    // emptied; false when no part's terminal lies there.
    bool wireFromTerminal(QPoint p);
    // The cursor and the handle of the one selected object under `p`;
    // false when not one object is selected.
    bool hoverSelection(QPoint p);
    void rightMode0(const PointerInput& press, QPoint p, bool shift);
    void textMode(const PointerInput& press, QPoint p, int kind);
    void mouseMove(const PointerInput& e);
    void keyDown(const PointerInput& e);
    void start(std::unique_ptr<MouseTracker> t);
    void feed(const PointerInput& e);
    void finish();
    void hideInfo();

    MouseEditHost& host_;
    EditingCalls& calls_;
    // A handler is running (and may wait in a modal window's event loop).
    bool busy_ = false;
    std::unique_ptr<MouseTracker> tracker_;
    bool pending_ = false;
    bool pendingReleased_ = false;
    // The double-click time passed with the button still down: the press
    // becomes a drag once the pointer moves past the drag distance, or a
    // single click when the button comes up.
    bool pendingTimedOut_ = false;
    PointerInput press_;
    // As the last event left them.
    Qt::MouseButtons buttons_;
    int cursor_ = 0;
    TRorazodObject* handleObject_ = nullptr;
    int handle_ = 0;
};

} // namespace rz
