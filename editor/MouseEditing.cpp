/*
 * Turns pointer, key, wheel and timer events from the window into selections, drags, wires and
 * text edits of the circuit document. An event goes first to the running tracker, then to a press
 * still waiting to be told apart as click, double click or drag, and only then to the plain
 * handlers. Once the kind of click is known, `dispatch` picks a handler by edit mode and button;
 * most handlers ask `Locate` what lies under the point and may hand a tracker to `start`. `feed`
 * passes events to that tracker until it reports its end, and `finish` then gives the input back.
 */
#include "editor/MouseEditing.h"

#include "editor/CircuitDocument.h"
#include "editor/Grafix.h"
#include "editor/MouseTracking.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/components/Model.h"
#include "model/RoundEven.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace rz {

namespace {

// Click kinds as the mouse-down handler tells them apart.
enum Click { kHeld = 0, kSingle = 1, kDouble = 2 };

TRorazodComp* asComp(TRorazodObject* o)
{
    // The class test comes before the static cast, so null and objects that are not components
    // both come back as null and callers need one check.
    return o && IsComponentClass(o->Class()) ? static_cast<TRorazodComp*>(o) : nullptr;
}

// The terminal of `c` that a click at `p` hits, with the reach a hit test
// gives an unselected part; 0 for none.
int terminalAt(const TRorazodComp& c, QPoint p, int nodeSizePct)
{
    const int size = 5 * std::max(1, roundEven(nodeSizePct / 100.0));
    // The probe is taller than it is wide: at 100 % `size` is 5, which gives 2 units to each side
    // and 5 up and down; at 300 % it is 15, giving 7 and 15.
    const Rect probe{p.x() - size / 2, p.y() - size, p.x() + size / 2, p.y() + size};
    for (int i = 1; i <= c.NodeCount(); ++i) {
        // Nodes count from 1, which leaves 0 free to mean that no terminal was hit. Disabled and
        // internal nodes are passed over.
        const TNode* node = c.GetNode(i);
        if (node->Enabled && !node->Internal && probe.Contains(c.GetNodePos(i)))
            return i;
    }
    return 0;
}

} // namespace

// Searches in a fixed order: the frame of the selection, then labels, then the objects themselves.
// The first group that answers decides, so a label wins over a body under the same point.
int Locate(CircuitDocument& doc, ObjectCanvas& g, int nodeSizePct, int mode, QPoint p, bool ignoreSelection,
           int& part, TRorazodObject*& obj)
{
    const int tolerance = 5 * std::max(1, roundEven(nodeSizePct / 100.0));
    obj = nullptr;
    part = 0;
    TRorazodSelectList& sel = doc.SelectList;
    if (!ignoreSelection && sel.Count() > 0 && TGrafix::PtInPoly(p, sel.FramePoly)) {
        obj = sel.GetItem(0);
        // Inside the frame, only a single selected Conn or Line3 reports a part; for anything else
        // `part` stays 0. That is why `wireFromTerminal` looks for the terminals of a selected
        // component itself.
        if (sel.Count() == 1 && (obj->Class() == ObjClass::Conn || obj->Class() == ObjClass::Line3)) {
            int found = 0;
            obj->HitTest(g, p, found, tolerance);
            part = found;
        }
        return 1;
    }
    TRorazodObjectList& list = *doc.ActiveList;
    // The first label in list order wins, whereas among bodies a later hit can win.
    if (mode == 0 || mode == 2)
        for (int i = 0; i < list.Count(); ++i) {
            TRorazodObject* o = list.GetItem(i);
            int index = 0;
            if (o->HitLabel(g, p, index)) {
                obj = o;
                part = index;
                return 5;
            }
        }
    int result = 0;
    for (int i = 0; i < list.Count(); ++i) {
        TRorazodObject* o = list.GetItem(i);
        int found = 0;
        // A result of 2 or more ends the search at once. With results of 1, a body (part 0) gives
        // way to the next object hit, but an object hit at part 3, say, keeps its place.
        const int b = o->HitTest(g, p, found, tolerance);
        // A later body hit replaces an earlier one, never a grab point.
        if (b > 0 && (result == 0 || part == 0 || b >= 2)) {
            obj = o;
            part = found;
            // A selected object can still turn up here, when the caller ignores the selection or
            // the point lies outside its frame. It then answers 1 with the part its own hit test
            // found.
            result = o->IsSelected() ? 1 : 2;
        }
        if (b >= 2)
            break;
    }
    return result;
}

double WheelZoom(double zoom, int wheelDelta)
{
    constexpr double kNotch = 1.12;
    // Raising the step to a power makes turns multiply: one notch takes 1.0 to 1.12, half a notch
    // (60) to about 1.058, and a notch back divides again. This holds only within the limits 0.2
    // and 6.0, where the result is cut off.
    return std::clamp(zoom * std::pow(kNotch, wheelDelta / 120.0), 0.2, 6.0);
}

QPoint WheelScroll(QPoint topLeft, double zoom, int wheelDelta)
{
    // The divisor grows with the zoom, so a notch covers less of the circuit when it is enlarged:
    // 120 / 8 = 15 units at zoom 1, 120 / 16 = 7 at zoom 2. The lower bound of 1 rules out a
    // division by zero.
    const int64_t step = std::max<int64_t>(1, roundEven(8 * zoom));
    return topLeft - QPoint(0, int(int64_t(wheelDelta) / step));
}

MouseEditor::MouseEditor(MouseEditHost& host, EditingCalls& calls) : host_(host), calls_(calls) {}

MouseEditor::~MouseEditor() = default;

QPoint MouseEditHost::ViewportToVirtual(QPoint pos)
{
    // The scroll position is in pixels, so it is added before the conversion; `VirtualToViewport`
    // takes it off after converting.
    return View().ToVirtual(pos + View().LastScrollPos());
}

bool MouseEditor::Locked() { return Document().CircuitLocked; }

QPoint MouseEditHost::VirtualToViewport(QPoint v)
{
    return View().ToPixels(v) - View().LastScrollPos();
}

QPoint MouseEditor::ToVirtual(QPoint pos) { return host_.ViewportToVirtual(pos); }

QPoint MouseEditor::Confine(QPoint pos) const
{
    const QRect r = host_.ClientArea();
    // `QRect::right` and `bottom` name the last pixel inside, so in an area 800 wide starting at 0
    // a position of 900 becomes 799. The area must not be empty, since `std::clamp` needs its
    // lower bound to be no greater than the upper.
    return {std::clamp(pos.x(), r.left(), r.right()), std::clamp(pos.y(), r.top(), r.bottom())};
}

// The result says that `p` lay beyond the view, even if the edge of the circuit area left nothing
// to scroll; the repaint happens in that case too.
bool MouseEditor::AutoScroll(QPoint p)
{
    CircuitView& view = host_.View();
    const Rect v = view.ViewRect();
    if (v.Contains(p))
        return false;
    const auto overshoot = [](int c, int lo, int hi) { return c < lo ? c - lo : c >= hi ? c - hi : 0; };
    // Each call moves by a quarter of the overshoot, so scrolling gets faster the further out the
    // pointer is: 40 units beyond the right edge scroll by 10.
    const QPoint d(overshoot(p.x(), v.Left, v.Right) / 4, overshoot(p.y(), v.Top, v.Bottom) / 4);
    // No scroll position shows the view beyond the circuit area.
    const int s = view.VirtualSize();
    // The inner `std::max` keeps the upper bound from going negative when the view is larger than
    // the circuit area; the view then stays at 0.
    const QPoint topLeft(std::clamp(v.Left + d.x(), 0, std::max(0, s - v.Width())),
                         std::clamp(v.Top + d.y(), 0, std::max(0, s - v.Height())));
    if (topLeft != QPoint(v.Left, v.Top))
        host_.ScrollTo(topLeft);
    host_.Repaint();
    return true;
}

void MouseEditor::SetCursor(int c)
{
    if (c == cursor_)
        return;
    // The value is also state: `leftMode0` reads -12 as the pointer being over the body of the
    // selected object, and any nonzero value as the click belonging to the selection.
    cursor_ = c;
    host_.SetCursor(c);
}

int MouseEditor::ActiveHandle() const
{
    const TRorazodSelectList& sel = host_.Document().SelectList;
    // `handle_` counts only while the object it was measured on still comes first in the
    // selection. The stored pointer is compared, not followed, so a changed selection simply
    // yields 0.
    return sel.Count() > 0 && sel.GetItem(0) == handleObject_ ? handle_ : 0;
}

void MouseEditor::Forget(const TRorazodObject* obj)
{
    if (LabelObject == obj)
        LabelObject = nullptr;
    if (InfoObject == obj)
        InfoObject = nullptr;
    if (handleObject_ == obj)
        handleObject_ = nullptr;
}

void MouseEditor::start(std::unique_ptr<MouseTracker> t)
{
    if (!t)
        return;
    tracker_ = std::move(t);
    host_.Grab(tracker_->HoldsInput());
    host_.SetRepeat(tracker_->WantsRepeat());
    // A click already over (a single click) ends the operation at once;
    // another button held meanwhile does not make it one still going.
    if (!buttons_.testFlag(press_.Button)) {
        // The event made up here keeps `Buttons` empty, so the tracker sees no button down. A
        // tracker that goes on after a release, as `Feed` reports, stays in charge.
        PointerInput up;
        up.Kind = PointerInput::Type::Release;
        up.Pos = press_.Pos;
        up.Mods = press_.Mods;
        feed(up);
    }
}

void MouseEditor::feed(const PointerInput& e)
{
    if (!tracker_ || tracker_->Feed(e))
        return;
    // Asked before `finish`, which destroys the tracker.
    const bool held = tracker_->HoldsInput();
    finish();
    // The click that ended a drawing is a mouse-down as well; mode 7, which
    // the drawing leaves, swallows it.
    const bool press = e.Kind == PointerInput::Type::Press || e.Kind == PointerInput::Type::DoubleClick;
    if (press && host_.Document().EditMode == 7)
        mouseDown(e);
    else if (!held)
        // An operation that only waited (behind a pop-up menu) takes nothing
        // from what ended it: a new click or key is handled as such.
        handleEvent(e);
}

void MouseEditor::finish()
{
    // Takes back everything `start` switched on, and clears the rubber band whether or not the
    // tracker did so.
    tracker_.reset();
    host_.SetRepeat(false);
    host_.SetFeedback({});
    host_.Grab(false);
}

// A step that opens a modal window runs an event loop of its own inside
// the handler: what reaches the canvas meanwhile is no editing of it, and
// would run an operation (or end it) under the one in hand.
class MouseEditor::Busy {
public:
    explicit Busy(bool& flag) : flag_(flag), was_(std::exchange(flag, true)) {}
    // Puts back the earlier value instead of false, so a nested handler that ends does not clear
    // the mark of the outer one still running.
    ~Busy() { flag_ = was_; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    bool wasBusy() const { return was_; }

private:
    bool& flag_;
    bool was_;
};

void MouseEditor::RepeatTick()
{
    const Busy busy(busy_);
    if (tracker_ && !busy.wasBusy())
        tracker_->Repeat();
}

void MouseEditor::HandleEvent(const PointerInput& e)
{
    const Busy busy(busy_);
    // An event that arrives while another handler runs is dropped, not queued, and `buttons_`
    // keeps its earlier state.
    if (!busy.wasBusy())
        handleEvent(e);
}

void MouseEditor::handleEvent(const PointerInput& e)
{
    // Must be set before any dispatch, because `start` compares it with the button of the press to
    // see whether the click is already over.
    buttons_ = e.Buttons;
    if (tracker_) {
        feed(e);
        return;
    }
    using T = PointerInput::Type;
    if (pending_) {
        switch (e.Kind) {
        case T::DoubleClick:
            if (e.Button == press_.Button) {
                pending_ = false;
                host_.StartClickTimer(0);
                dispatch(press_, kDouble);
                return;
            }
            break;
        case T::Press:
            // The second press of a double click comes before its event.
            if (e.Button == press_.Button)
                return;
            break;
        case T::Move:
            // The distance must be exceeded: with the default of 10, a move by (6, 4) still counts
            // as a click, and one by (6, 5) starts a drag.
            if (!pendingReleased_ && e.Buttons.testFlag(press_.Button) &&
                (e.Pos - press_.Pos).manhattanLength() > host_.DragDistance()) {
                pending_ = false;
                host_.StartClickTimer(0);
                dispatch(press_, kHeld);
                // The drag was started at the point of the press; this hands the new tracker the
                // move that set it off. Without a tracker it does nothing.
                feed(e);
                return;
            }
            return;
        case T::Release:
            if (!e.Buttons.testFlag(press_.Button)) {
                // A release within the double-click time waits, as a second press may follow. Once
                // that time has passed, the click is settled here without further delay.
                pendingReleased_ = true;
                if (pendingTimedOut_)
                    settleClick();
            }
            return;
        case T::KeyDown:
        case T::KeyUp: break;
        }
        // Another button or a key settles the click as it stands.
        settleClick();
        // Settling may have started an operation, which then gets this event; otherwise the event
        // is handled below like any other.
        if (tracker_) {
            feed(e);
            return;
        }
    }
    switch (e.Kind) {
    case T::Press:
    case T::DoubleClick: mouseDown(e); break;
    case T::Move: mouseMove(e); break;
    case T::Release: break;
    case T::KeyDown: keyDown(e); break;
    case T::KeyUp: break;
    }
}

void MouseEditor::settleClick()
{
    if (!pending_)
        return;
    // Cleared before dispatching, since `start` can lead back into `handleEvent`, which would
    // otherwise find the same press pending and settle it twice.
    pending_ = false;
    host_.StartClickTimer(0);
    dispatch(press_, pendingReleased_ ? kSingle : kHeld);
}

void MouseEditor::ClickTimeout()
{
    const Busy busy(busy_);
    if (!pending_ || busy.wasBusy())
        return;
    host_.StartClickTimer(0);
    // A button held still is no drag yet.
    if (!pendingReleased_) {
        // Only noted: from here a move past the drag distance or the release decides what the
        // press was.
        pendingTimedOut_ = true;
        return;
    }
    settleClick();
}

void MouseEditor::mouseDown(const PointerInput& e)
{
    CircuitDocument& doc = host_.Document();
    // In mode 7 a press does nothing but return to mode 0; it selects and draws nothing.
    if (doc.EditMode == 7) {
        doc.SetEditMode(0);
        return;
    }
    if (e.Mods.testFlag(Qt::AltModifier))
        doc.SetEditMode(5);
    host_.FocusCanvas();
    if (e.Kind == PointerInput::Type::DoubleClick) {
        dispatch(e, kDouble);
        return;
    }
    // Waiting costs the double-click time, so it is done only where the kinds of click differ. The
    // right button and the drawing modes are dispatched at once as a held press.
    const bool awaitDouble = e.Button != Qt::RightButton && (doc.EditMode == 0 || doc.EditMode == 5);
    if (!awaitDouble) {
        dispatch(e, kHeld);
        return;
    }
    press_ = e;
    pending_ = true;
    pendingReleased_ = false;
    pendingTimedOut_ = false;
    host_.StartClickTimer(host_.DoubleClickInterval());
}

void MouseEditor::dispatch(const PointerInput& press, int kind)
{
    // `start` reads this press to detect a click already over. All positions below come from it
    // too, so a drag begins where the button went down, not where the pointer is now.
    press_ = press;
    CircuitDocument& doc = host_.Document();
    const QPoint p = ToVirtual(press.Pos);
    doc.PlacePoint = p;
    const bool shift = press.Mods.testFlag(Qt::ShiftModifier);
    const int mode = doc.EditMode;
    if (mode == 0) {
        if (press.Button == Qt::LeftButton)
            leftMode0(p, shift, kind);
        else if (press.Button == Qt::RightButton)
            rightMode0(press, p, shift);
    } else if (mode >= 1 && mode <= 4) {
        if (press.Button == Qt::RightButton) {
            doc.SetEditMode(0);
            SetCursor(0);
        } else if (!doc.EditRefused()) {
            start(calls_.TrackDrawTool(mode, TGrafix::SnapPt(p, 10), 1));
        }
    } else if (mode == 5) {
        if (Locked()) {
            // Texts and labels are drawing too.
            doc.SetEditMode(0);
            // Called for its effect alone; `Locked` has already decided.
            doc.EditRefused();
            return;
        }
        textMode(press, p, kind);
    }
}

// Tries the meanings of a left click in order: a wire from a terminal, a drag of the selection by
// handle or body, then whatever `Locate` finds. Each step returns once it has claimed the click.
void MouseEditor::leftMode0(QPoint p, bool shift, int kind)
{
    CircuitDocument& doc = host_.Document();
    TRorazodSelectList& sel = doc.SelectList;
    // What the pointer showed may be stale (a dialog stood between the last
    // move and this click): it is taken afresh where the click fell.
    hoverSelection(p);
    // A single click on a part's terminal draws a wire from it, the part
    // selected or not.
    if (kind == kSingle && sel.Count() > 0 && !Locked() && wireFromTerminal(p))
        return;
    if (sel.Count() > 0) {
        // Only a held button drags; a double click goes on to open what lies
        // under it, selected or not (a part is selected once it is placed).
        if (kind == kHeld) {
            const int h = ActiveHandle();
            // Refusal is asked for only when something would really be dragged, so a held press
            // elsewhere goes on to the cases below.
            if ((h > 0 || cursor_ == -12) && doc.EditRefused())
                return;
            if (h > 0)
                start(DragHandle(*this, p, sel.GetItem(0), h));
            else if (cursor_ == -12)
                start(DragSelection(*this, p));
        }
        if (cursor_ != 0 && kind != kDouble)
            return;
    } else {
        SetCursor(0);
    }
    int part = 0;
    TRorazodObject* obj = nullptr;
    // Shift doubles as "ignore the selection", so a Shift click reaches objects that lie under the
    // selection's frame.
    const int r = Locate(doc, host_.Measure(), host_.NodeSizePct(), 0, p, shift, part, obj);
    switch (r) {
    case 0:
        // On empty ground a double click starts the lasso only if nothing is selected; with a
        // selection it just clears it. A held press clears it and then draws the rectangle.
        if (kind == kDouble && sel.Count() == 0 && !Locked()) {
            start(TrackSelectPolygon(*this, true));
        } else if (!shift) {
            if (doc.UnselectAll() && kind == kHeld && !Locked())
                start(TrackSelectRect(*this, p, true));
        }
        break;
    case 1:
        if (kind == kHeld && doc.EditRefused())
            break;
        if (kind == kHeld && part != 0)
            start(DragHandle(*this, p, obj, part));
        else if (kind == kHeld)
            start(DragSelection(*this, p));
        else if (kind == kDouble && sel.Count() > 0) {
            if (sel.Count() > 1)
                calls_.EditSelectionData();
            else
                calls_.OpenObject(obj, part);
        }
        break;
    case 5:
        LabelObject = obj;
        LabelIndex = part;
        if (kind == kHeld) {
            if (!doc.EditRefused())
                start(DragLabel(*this, p, obj, part));
        } else if (kind == kSingle) {
            NewText = false;
            // A label with a negative index can be dragged or opened, but a single click does not
            // edit it in place.
            if (part >= 0 && !doc.EditRefused()) {
                calls_.BeginLabelEdit(obj, part);
                doc.SetEditMode(5);
            }
        } else {
            calls_.OpenObject(obj, part);
        }
        break;
    case 2:
        // Stands before the lock test, so objects of a locked circuit can still be opened.
        if (kind == kDouble) {
            calls_.OpenObject(obj, part);
            break;
        }
        if (Locked()) {
            // Selecting by a click goes on; what would draw or move is
            // refused.
            if (shift || doc.UnselectAll())
                doc.SelectComponent(obj, doc.Services && doc.Services->GroupDialogVisible());
            if (kind == kHeld)
                doc.EditRefused();
            break;
        }
        if (kind == kSingle) {
            auto* wire = dynamic_cast<TRorazodConn*>(obj);
            // Reached when nothing was selected, as the attempt further up needs a selection.
            if (asComp(obj) && part != 0) {
                wireFromTerminal(p);
            } else if (wire && part != 0) {
                // The new wire takes over the number of phases of the wire it starts from, both at
                // an end and along its length.
                start(calls_.TrackDrawTool(0, part == 1 ? wire->End1 : wire->End2, wire->NumPhases));
            } else if (wire) {
                // Only a straight wire can take a branch anywhere along it.
                if (wire->End1.x() == wire->End2.x() || wire->End1.y() == wire->End2.y())
                    start(calls_.TrackDrawTool(0, TGrafix::SnapPt(p, 10), wire->NumPhases));
            } else if (shift || doc.UnselectAll()) {
                doc.SelectComponent(obj, doc.Services && doc.Services->GroupDialogVisible());
            }
        } else if (part != 0) {
            // A drag by a grab point concerns one object, so it replaces the selection even with
            // Shift; a drag by the body lets Shift add to it.
            doc.UnselectAll();
            doc.SelectComponent(obj, false);
            start(DragHandle(*this, p, obj, part));
        } else {
            if (shift || doc.UnselectAll())
                doc.SelectComponent(obj, false);
            start(DragSelection(*this, p));
        }
        break;
    default: break;
    }
}

// True means a terminal was found and the click is used up, even if the drawing tool returned no
// tracker.
bool MouseEditor::wireFromTerminal(QPoint p)
{
    CircuitDocument& doc = host_.Document();
    int part = 0;
    TRorazodObject* obj = nullptr;
    const int r = Locate(doc, host_.Measure(), host_.NodeSizePct(), 0, p, true, part, obj);
    TRorazodComp* c = r == 1 || r == 2 ? asComp(obj) : nullptr;
    // A selected part answers for its body alone: its terminals are sought
    // as an unselected part's are.
    if (c && r == 1 && part == 0)
        part = terminalAt(*c, p, host_.NodeSizePct());
    if (!c || part == 0)
        return false;
    if (r == 1)
        doc.UnselectAll();
    SetCursor(0);
    // A node whose phases are joined takes one wire.
    const TNode* node = c->GetNode(part);
    const int phases = node && node->ShortCir ? 1 : std::max(1, c->GetNodeNumPhases(part));
    start(calls_.TrackDrawTool(0, c->GetNodePos(part), phases));
    return true;
}

bool MouseEditor::hoverSelection(QPoint p)
{
    TRorazodSelectList& sel = host_.Document().SelectList;
    if (sel.Count() != 1)
        return false;
    TRorazodObject* o = sel.GetItem(0);
    handleObject_ = o;
    // Reset first, so a pointer that meets no handle leaves none active from an earlier move.
    // Handles count from 1, and the lowest number wins where they overlap.
    handle_ = 0;
    for (int h = 1; h <= o->HandleCount(); ++h)
        if (o->GetHandleRect(h).Contains(p)) {
            handle_ = h;
            SetCursor(h <= 2 ? -8 : -6);
            return true;
        }
    SetCursor(o->GetExtent().Contains(p) ? -12 : 0);
    // True even when the pointer is off the object: with exactly one object selected, `mouseMove`
    // stops here and shows no information.
    return true;
}

void MouseEditor::rightMode0(const PointerInput& press, QPoint p, bool shift)
{
    CircuitDocument& doc = host_.Document();
    int part = 0;
    TRorazodObject* obj = nullptr;
    const int r = Locate(doc, host_.Measure(), host_.NodeSizePct(), 0, p, false, part, obj);
    const QPoint global = host_.ToGlobal(press.Pos);
    if (r == 0) {
        calls_.SelectionMenu(global);
        start(WaitButtonsUp());
    } else if (shift) {
        // Turns the selection as a whole, even if the click fell on an object outside it.
        doc.RotateSelection(270);
    } else if (r == 1) {
        PopupMulti = doc.SelectList.Count() > 1;
        // Set before the menu opens, so its commands can find the object and part that were
        // clicked.
        doc.PopupObject = obj;
        doc.PopupIndex = part;
        calls_.ObjectMenu(global);
    } else {
        calls_.OpenObject(obj, part);
    }
}

void MouseEditor::textMode(const PointerInput& press, QPoint p, int kind)
{
    CircuitDocument& doc = host_.Document();
    SetCursor(0);
    int part = 0;
    TRorazodObject* obj = nullptr;
    const int r = Locate(doc, host_.Measure(), host_.NodeSizePct(), 2, p, false, part, obj);
    if (r == 0) {
        // With an editor open, a click on empty ground only closes it and leaves text mode; no new
        // text is made.
        if (calls_.LabelEditorShowing()) {
            calls_.EndLabelEdit(LabelObject, LabelIndex);
            doc.SetEditMode(0);
            return;
        }
        LabelIndex = 0;
        auto* text = new TRorazodText(doc.ActiveList);
        doc.ActiveList->AddObject(text);
        LabelObject = text;
        text->Position = TGrafix::SnapPt(p, 5);
        text->Text = QStringLiteral(" ");
        text->TextFont = calls_.TextFont();
        NewText = true;
        calls_.BeginLabelEdit(text, 0);
    } else if (r == 5) {
        // The running edit is ended first, while `LabelObject` and `LabelIndex` still name its
        // label; the lines below overwrite them.
        if (calls_.LabelEditorShowing())
            calls_.EndLabelEdit(LabelObject, LabelIndex);
        if (press.Button == Qt::LeftButton && kind == kHeld) {
            doc.SetEditMode(0);
            start(DragLabel(*this, p, obj, part));
        } else {
            LabelObject = obj;
            LabelIndex = part;
            NewText = false;
            calls_.BeginLabelEdit(obj, part);
        }
    }
}

void MouseEditor::hideInfo()
{
    InfoObject = nullptr;
    host_.ShowInfo(InfoBox{});
}

void MouseEditor::mouseMove(const PointerInput& e)
{
    CircuitDocument& doc = host_.Document();
    const QPoint p = ToVirtual(e.Pos);
    if (hoverSelection(p))
        return;
    if (!DragInfo)
        return;
    const bool ctrl = e.Mods.testFlag(Qt::ControlModifier);
    int part = 0;
    TRorazodObject* obj = nullptr;
    ObjectCanvas& g = host_.Measure();
    const int r = Locate(doc, g, host_.NodeSizePct(), 0, p, false, part, obj);
    if (r != 2 && InfoObject) {
        hideInfo();
        return;
    }
    TRorazodComp* comp = r == 2 ? asComp(obj) : nullptr;
    // The box is built once on entering a component. Moving on within it, from body to terminal or
    // with Ctrl pressed later, does not rebuild it.
    if (!comp || comp == InfoObject)
        return;
    InfoObject = comp;
    InfoBox box;
    if (part != 0) {
        box.Hint = QStringLiteral("Node name:'") + comp->GetNodeRawName(part).left(6) + QStringLiteral("', ") +
                   QStringLiteral("NumPhases:") + QString::number(comp->GetNodeNumPhases(part)) +
                   QStringLiteral(", ") + QStringLiteral("PhaseSeq:") + comp->GetNodePhaseText(part);
    } else {
        if (comp->Class() == ObjClass::Group)
            box.Hint = QStringLiteral("Group name:'") + comp->SupportName + QStringLiteral("', ");
        else if (auto* model = dynamic_cast<TRorazodModel*>(comp))
            box.Hint = QStringLiteral("Model name:'") + model->GetModelName() + QStringLiteral("', ");
        else
            box.Hint = QStringLiteral("Component name:'") + comp->SupportName + QStringLiteral("', ");
        box.Hint += QStringLiteral("Num nodes:") + QString::number(comp->NodeCount()) + QStringLiteral(", ") +
                    QStringLiteral("Num data:") + QString::number(comp->DataCount());
    }
    for (int i = 1; i <= comp->DataCount(); ++i)
        box.Lines << comp->GetData(i)->Name.get().left(12) + QLatin1Char('=') + comp->GetDataText(i);
    if (!box.Lines.isEmpty()) {
        Rect r100 = g.TextRect(p, box.Lines.join(QLatin1Char('\n')), 100);
        const QPoint a = host_.VirtualToViewport(QPoint(r100.Left, r100.Top));
        const QPoint b = host_.VirtualToViewport(QPoint(r100.Right, r100.Bottom));
        // The box gets 8 pixels added to the text height and is cut at 120: text 60 high gives 68
        // without a scroll bar, text 150 high gives 158, shown as 120 with one.
        const int h = b.y() - a.y() + 8;
        box.Geometry = QRect(a.x(), a.y() + 8, b.x() - a.x() + 12, std::min(h, 120));
        box.ScrollBar = h > 120;
        box.Visible = ctrl;
    }
    host_.ShowInfo(box);
}

void MouseEditor::keyDown(const PointerInput& e)
{
    CircuitDocument& doc = host_.Document();
    TRorazodSelectList& sel = doc.SelectList;
    TRorazodComp* one = sel.Count() == 1 ? asComp(sel.GetItem(0)) : nullptr;
    // Other modifier bits, such as the one for the keypad, are masked out so that they do not
    // spoil the exact comparisons below.
    const Qt::KeyboardModifiers mods = e.Mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mods == Qt::ControlModifier && e.Key == Qt::Key_F1) {
        if (one)
            calls_.ComponentHelp(one);
        return;
    }
    if (mods != Qt::NoModifier || e.Key != Qt::Key_Escape)
        return;
    // Escape first leaves a drawing or text mode. Only in mode 0 does it set the icon scale of the
    // one selected component back to 1, and the frame is updated because `Locate` tests clicks
    // against it.
    if (doc.EditMode >= 1 && doc.EditMode <= 5) {
        doc.SetEditMode(0);
        SetCursor(0);
        calls_.HideLabelEditors();
        hideInfo();
        host_.Repaint();
    } else if (doc.EditMode == 0 && one && one->Image.Icon().IsVector && !Locked()) {
        one->Image.ScaleIconX = 1;
        one->Image.ScaleIconY = 1;
        sel.UpdateFrame();
        host_.Repaint();
    }
}

void MouseEditor::Wheel(int delta, Qt::KeyboardModifiers mods, QPoint pos)
{
    if (busy_)
        return;
    CircuitView& view = host_.View();
    if (mods.testFlag(Qt::ControlModifier)) {
        // `WheelZoom` works with factors and the host with percent: a notch up from 1.0 passes
        // 112.
        host_.ZoomAt(roundEven(WheelZoom(view.ZoomFactor(), delta) * 100), pos);
        return;
    }
    const Rect v = view.ViewRect();
    host_.ScrollTo(WheelScroll(QPoint(v.Left, v.Top), view.ZoomFactor(), delta));
}

} // namespace rz
