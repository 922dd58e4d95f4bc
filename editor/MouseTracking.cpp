/*
 * Carries out the mouse operations of the editor that run over many input events: moving a
 * selection, dragging a handle or a label, scaling an icon, and selecting by rectangle or polygon.
 * The factory functions near the end decide whether there is anything to do and return a tracker
 * or null. A tracker then gets its events through Feed, which returns true while it wants more and
 * false once it has finished. Repeat runs the last position again, so scrolling goes on while the
 * mouse rests. Positions pass through ToVirtual before they are compared or applied.
 */
#include "editor/MouseTracking.h"

#include "editor/CircuitDocument.h"
#include "editor/Grafix.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/decorations/Shape.h"

#include <climits>
#include <vector>

namespace rz {

namespace {

using T = PointerInput::Type;

bool isEscape(const PointerInput& e) { return e.Kind == T::KeyDown && e.Key == Qt::Key_Escape; }
bool isPointer(const PointerInput& e) { return e.Kind != T::KeyDown && e.Kind != T::KeyUp; }
// Letting go of one of two held buttons does not end a drag; the release must leave no button
// down.
bool allUp(const PointerInput& e) { return e.Kind == T::Release && e.Buttons == Qt::NoButton; }
// Qt reports the second press of a fast pair as a double click, so it has to count as a press too,
// or a quick second polygon vertex would be lost.
bool isPress(const PointerInput& e) { return e.Kind == T::Press || e.Kind == T::DoubleClick; }
// The key-down of Ctrl itself counts even when its Mods do not yet carry the modifier.
bool ctrlIn(const PointerInput& e)
{
    return e.Mods.testFlag(Qt::ControlModifier) || (e.Kind == T::KeyDown && e.Key == Qt::Key_Control);
}

// Frame and objects move by the same distance, so the frame stays right without being computed
// anew.
void moveSelection(TRorazodSelectList& sel, QPoint d)
{
    sel.OffsetFrame(d);
    for (int i = 0; i < sel.Count(); ++i)
        sel.GetItem(i)->MoveBy(d, false);
}

// What keeps a rectangle inside the circuit area 0 .. s - 1.
QPoint insideCorrection(const Rect& f, int s)
{
    // The low side is tested first, so a rectangle too large for the area is aligned at 0. With s
    // = 1000, edges -5 and 40 give 5, and edges 960 and 1010 give 999 - 1010 = -11.
    const auto axis = [s](int lo, int hi) { return lo < 0 ? -lo : hi > s - 1 ? (s - 1) - hi : 0; };
    return {axis(f.Left, f.Right), axis(f.Top, f.Bottom)};
}

// Moves the real objects at each step and sums the steps in total_. Escape can then take the whole
// way back in one opposite move, and the release can record it as a single undo entry.
class DragSelectionTracker : public MouseTracker {
public:
    DragSelectionTracker(MouseEditor& ed, QPoint start) : ed_(ed), last_(start) {}

    bool Feed(const PointerInput& e) override
    {
        TRorazodSelectList& sel = ed_.Document().SelectList;
        if (isEscape(e)) {
            moveSelection(sel, -total_);
            ed_.Host().Repaint();
            return false;
        }
        if (isPointer(e))
            step(e.Pos);
        // The release is a pointer event as well, so step has already applied its position when
        // the drag is closed here.
        if (!allUp(e))
            return true;
        CircuitDocument& doc = ed_.Document();
        const QPoint corr = insideCorrection(sel.FrameRect, ed_.Host().View().VirtualSize());
        if (!corr.isNull()) {
            moveSelection(sel, corr);
            // The correction joins the total before recording, because undo must cover the way the
            // objects really went: a drag of 50 pulled back by 11 is recorded as 39.
            total_ += corr;
        }
        if (!total_.isNull()) {
            doc.UndoRedo->RecordAndCommit(ukMove, &sel, nullptr, total_.x(), total_.y());
            doc.SetModified(true);
        }
        ed_.Host().Repaint();
        return false;
    }
    // pos_ is kept as the event gave it, not converted. After a scroll the same pos_ converts to
    // another circuit point, and the selection follows the view.
    void Repeat() override { step(pos_); }
    bool WantsRepeat() const override { return true; }

private:
    void step(QPoint pos)
    {
        pos_ = pos;
        const QPoint p = ed_.ToVirtual(pos);
        if (p == last_)
            return;
        moveSelection(ed_.Document().SelectList, p - last_);
        total_ += p - last_;
        last_ = p;
        if (!ed_.AutoScroll(p))
            ed_.Host().Repaint();
    }

    MouseEditor& ed_;
    QPoint last_, total_, pos_;
};

// Reshapes obj_ while the mouse moves, passing MoveHandle the new point and the previous one, so
// last_ must be brought up to date after each call.
class DragHandleTracker : public MouseTracker {
public:
    DragHandleTracker(MouseEditor& ed, QPoint start, TRorazodObject* obj, int handle)
        : ed_(ed), obj_(obj), handle_(handle), start_(start), last_(start)
    {
    }

    bool Feed(const PointerInput& e) override
    {
        TRorazodSelectList& sel = ed_.Document().SelectList;
        const bool escape = isEscape(e);
        if (isPointer(e)) {
            QPoint p = ed_.ToVirtual(e.Pos);
            auto* shape = dynamic_cast<TRorazodShape*>(obj_);
            // The squaring comes before the comparison with last_, so the handle moves to p as it
            // stands after SquareCorner, and the mouse pointer is put on that same point.
            if (shape && e.Mods.testFlag(Qt::ShiftModifier)) {
                shape->SquareCorner(handle_, p);
                ed_.Host().MovePointer(ed_.Host().VirtualToViewport(p));
            }
            if (p != last_) {
                obj_->MoveHandle(p, last_, handle_);
                last_ = p;
                sel.UpdateFrame();
                ed_.Host().Repaint();
            }
        }
        if (!escape && !allUp(e))
            return true;
        CircuitDocument& doc = ed_.Document();
        // Only the net way counts: a handle brought back to its start point leaves no undo entry.
        // Escape goes back by one MoveHandle from last_ to start_.
        if (last_ != start_) {
            if (escape) {
                obj_->MoveHandle(start_, last_, handle_);
                sel.UpdateFrame();
            } else {
                const QPoint off = last_ - start_;
                doc.UndoRedo->RecordAndCommit(ukResizeObject, &sel, nullptr, off.x(), off.y(), handle_);
                doc.SetModified(true);
            }
        }
        // This runs after Escape as well as after a release. The undo entry above is given the
        // selection list, so the list may be cleared only now.
        if (obj_->Class() == ObjClass::Conn) {
            obj_->SnapToGrid();
            sel.Clear();
        }
        ed_.Host().Repaint();
        return false;
    }

private:
    MouseEditor& ed_;
    TRorazodObject* obj_;
    int handle_;
    QPoint start_, last_;
};

// Opens its undo entry in the constructor, while the component still has its old scales. Whichever
// way the tracking ends, Feed must close that entry with Commit or Cancel.
class DragIconScaleTracker : public MouseTracker {
public:
    DragIconScaleTracker(MouseEditor& ed, TRorazodComp* comp) : ed_(ed), comp_(comp)
    {
        scaleX_ = comp->Image.ScaleIconX;
        scaleY_ = comp->Image.ScaleIconY;
        ed.Document().UndoRedo->Record(ukResizeComponent, &ed.Document().SelectList, nullptr, scaleX_, scaleY_);
    }

    bool Feed(const PointerInput& e) override
    {
        CircuitDocument& doc = ed_.Document();
        if (isPointer(e)) {
            const QPoint p = ed_.ToVirtual(e.Pos);
            if (p != last_) {
                last_ = p;
                // The component's own rule: twice the distance over the icon's
                // extent, the axes exchanged when the icon stands upright.
                comp_->MoveHandle(p, p, 0);
                doc.SelectList.UpdateFrame();
                ed_.Host().Repaint();
            }
        }
        const bool escape = isEscape(e);
        if (!escape && !allUp(e))
            return true;
        if (escape) {
            comp_->Image.ScaleIconX = 1;
            comp_->Image.ScaleIconY = 1;
            doc.SelectList.UpdateFrame();
            doc.UndoRedo->Cancel();
        } else if (comp_->Image.ScaleIconX == scaleX_ && comp_->Image.ScaleIconY == scaleY_) {
            // The mouse may have moved without changing either scale in the end; the open entry is
            // then withdrawn and the document is not marked as modified.
            doc.UndoRedo->Cancel();
        } else {
            doc.UndoRedo->Commit();
            doc.SetModified(true);
        }
        ed_.Host().Repaint();
        return false;
    }

private:
    MouseEditor& ed_;
    TRorazodComp* comp_;
    uint8_t scaleX_, scaleY_;
    // A position no pointer can have, so the first pointer event counts as a move.
    QPoint last_{INT_MIN, INT_MIN};
};

// Only a frame follows the mouse; the label itself stays where it is until the release. Escape
// therefore has no label to put back, just the frame and the cursor to remove.
class DragLabelTracker : public MouseTracker {
public:
    DragLabelTracker(MouseEditor& ed, QPoint start, TRorazodObject* obj, int index)
        : ed_(ed), obj_(obj), index_(index), start_(start)
    {
        frame_ = obj->GetLabelRect(ed.Host().Measure(), index);
        // The pointer is hidden and held inside the window while the frame
        // stands in for it.
        ed.SetCursor(256);
        showFrame();
    }

    bool Feed(const PointerInput& e) override
    {
        if (isEscape(e)) {
            done();
            return false;
        }
        if (isPointer(e)) {
            // This is the whole way from start_, not a step added to the last one, because frame_
            // keeps the label's first place and is offset afresh each time.
            offset_ = ed_.ToVirtual(ed_.Confine(e.Pos)) - start_;
            showFrame();
        }
        if (!allUp(e))
            return true;
        CircuitDocument& doc = ed_.Document();
        const Rect moved = frame_.Offset(offset_);
        offset_ += insideCorrection(moved, ed_.Host().View().VirtualSize());
        if (!offset_.isNull()) {
            ObjectCanvas& g = ed_.Host().Measure();
            // Measured on both sides of MoveLabel: if an offset of 13 snaps to 10, the step is 10.
            // If snapping leaves the label in place, the step is null and nothing is recorded.
            const Rect before = obj_->GetLabelRect(g, index_);
            obj_->MoveLabel(offset_, index_, true);
            const Rect after = obj_->GetLabelRect(g, index_);
            // The entry takes the step the snapped label really made, so
            // undoing it puts the label back exactly.
            const QPoint step(after.Left - before.Left, after.Top - before.Top);
            if (!step.isNull()) {
                doc.UndoRedo->RecordAndCommit(ukMoveLabel, nullptr, obj_, step.x(), step.y(), index_);
                doc.SetModified(true);
            }
        }
        done();
        return false;
    }

private:
    void showFrame()
    {
        const Rect r = frame_.Offset(offset_);
        // The rectangle is captured by value, so the drawing function holds no reference to this
        // tracker.
        ed_.Host().SetFeedback([r](TGrafix& g) {
            FeedbackPen(g);
            g.FrameRect(r);
        });
    }
    void done()
    {
        ed_.Host().SetFeedback({});
        ed_.SetCursor(0);
        ed_.Host().Repaint();
    }

    MouseEditor& ed_;
    TRorazodObject* obj_;
    int index_;
    QPoint start_, offset_;
    Rect frame_;
};

// Stretches a frame from the press to the pointer and changes the selection only at the release,
// when the final rectangle is known.
class SelectRectTracker : public MouseTracker {
public:
    SelectRectTracker(MouseEditor& ed, QPoint start, bool autoScroll)
        : ed_(ed), start_(start), end_(start), autoScroll_(autoScroll)
    {
        ed.SetCursor(-12);
        show();
    }

    bool Feed(const PointerInput& e) override
    {
        // Ctrl sticks: once seen in any event of the drag it still counts at the release, even if
        // the key is up again by then.
        ctrl_ = ctrl_ || ctrlIn(e);
        if (isEscape(e)) {
            ed_.SetCursor(0);
            return false;
        }
        if (isPointer(e))
            step(e.Pos);
        if (!allUp(e))
            return true;
        ed_.SetCursor(0);
        ed_.Host().SetFeedback({});
        TRorazodSelectList& sel = ed_.Document().SelectList;
        sel.ByCentre = !ctrl_;
        sel.ByEnds = !ctrl_;
        sel.SelectInRect(rect().Normalized());
        if (sel.Count() > 0)
            ed_.Document().Repaint();
        ed_.Host().Repaint();
        return false;
    }
    void Repeat() override { step(pos_); }
    bool WantsRepeat() const override { return autoScroll_; }

private:
    // The end point belongs to the rectangle, hence the 1: from 10 to 30 gives 10 .. 31, and a
    // click without a move gives a rectangle of size 1, not 0. Callers normalize it, since a drag
    // to the left or upwards puts the edges in reverse order.
    Rect rect() const { return {start_.x(), start_.y(), end_.x() + 1, end_.y() + 1}; }
    void step(QPoint pos)
    {
        // With scrolling the position must be free to leave the window, as the unconfined point is
        // what AutoScroll gets; without it the point is held inside.
        pos_ = autoScroll_ ? pos : ed_.Confine(pos);
        end_ = ed_.ToVirtual(pos_);
        if (autoScroll_)
            ed_.AutoScroll(end_);
        show();
    }
    void show()
    {
        const Rect r = rect().Normalized();
        ed_.Host().SetFeedback([r](TGrafix& g) {
            FeedbackPen(g);
            g.FrameRect(r);
        });
    }

    MouseEditor& ed_;
    QPoint start_, end_, pos_;
    bool autoScroll_;
    bool ctrl_ = false;
};

// Runs over several clicks as a small state machine. WaitUp waits for the buttons to be up and
// sets the first vertex, and WaitMove waits until the pointer leaves it. Rubber and VertexUp then
// alternate with each left click until a right click closes the polygon or Escape drops it.
class SelectPolygonTracker : public MouseTracker {
public:
    SelectPolygonTracker(MouseEditor& ed, bool autoScroll) : ed_(ed), autoScroll_(autoScroll)
    {
        ed.SetCursor(101);
    }

    bool Feed(const PointerInput& e) override
    {
        ctrl_ = ctrl_ || ctrlIn(e);
        if (isEscape(e))
            return end(false);
        if (!isPointer(e))
            return true;
        pos_ = e.Pos;
        const QPoint p = ed_.ToVirtual(e.Pos);
        switch (state_) {
        case State::WaitUp:
            if (e.Buttons == Qt::NoButton) {
                points_ = {p};
                state_ = State::WaitMove;
            }
            break;
        case State::WaitMove:
            if (p != points_.front()) {
                state_ = State::Rubber;
                pointer_ = p;
                show();
            }
            break;
        case State::Rubber:
            pointer_ = p;
            if (autoScroll_)
                ed_.AutoScroll(p);
            // pointer_ was set just above, and end adds it as the last vertex, so the right click
            // marks a corner too.
            if (isPress(e) && e.Button == Qt::RightButton)
                return end(true);
            if (isPress(e) && e.Button == Qt::LeftButton) {
                points_.push_back(p);
                ++clicks_;
                state_ = State::VertexUp;
            }
            show();
            break;
        case State::VertexUp:
            pointer_ = p;
            // The vertex was stored at the press. Moving with the button still down only swings
            // the next edge, and no further vertex can be set before the release.
            if (e.Buttons == Qt::NoButton)
                state_ = State::Rubber;
            show();
            break;
        }
        return true;
    }
    void Repeat() override
    {
        // Before the first move there is no edge to draw, and while a vertex button is held the
        // view stays still.
        if (state_ == State::Rubber) {
            pointer_ = ed_.ToVirtual(pos_);
            ed_.AutoScroll(pointer_);
            show();
        }
    }
    bool WantsRepeat() const override { return autoScroll_; }

private:
    enum class State { WaitUp, WaitMove, Rubber, VertexUp };

    void show()
    {
        std::vector<QPoint> pts = points_;
        pts.push_back(pointer_);
        ed_.Host().SetFeedback([pts](TGrafix& g) {
            FeedbackPen(g);
            g.FramePoly(pts, false);
        });
    }
    bool end(bool accept)
    {
        CircuitDocument& doc = ed_.Document();
        ed_.Host().SetFeedback({});
        ed_.SetCursor(0);
        // At least one left click is needed: the first point, one click and the closing position
        // make three vertices, the fewest that enclose an area.
        if (accept && clicks_ > 0) {
            points_.push_back(pointer_);
            TRorazodSelectList& sel = doc.SelectList;
            sel.ByCentre = !ctrl_;
            sel.ByEnds = !ctrl_;
            sel.SelectInPolygon(points_);
            if (sel.Count() > 0)
                doc.Repaint();
        }
        // Escape and acceptance both leave the polygon mode, even when nothing was selected.
        doc.SetEditMode(0);
        ed_.Host().Repaint();
        return false;
    }

    MouseEditor& ed_;
    bool autoScroll_;
    State state_ = State::WaitUp;
    std::vector<QPoint> points_;
    QPoint pointer_, pos_;
    int clicks_ = 0;
    bool ctrl_ = false;
};

// Waits while the menu that the press opened is up. The menu has the mouse
// and keyboard meanwhile, and may take the release as well: a key or a new
// press here means that it has gone.
class WaitButtonsUpTracker : public MouseTracker {
public:
    bool Feed(const PointerInput& e) override
    {
        const bool over = (isPointer(e) && e.Buttons == Qt::NoButton) || isPress(e) || e.Kind == T::KeyDown;
        return !over;
    }
    // Unlike the drags, this tracker must leave the input free, or the menu could not be used.
    bool HoldsInput() const override { return false; }
};

} // namespace

void FeedbackPen(TGrafix& g)
{
    // In not-xor, drawing the same line twice brings the old pixels back. The green shows as green
    // on white and as magenta on black, so the line can be seen on either.
    g.SetPenMode(pmNotXor);
    g.SetPenStyle(PenStyle::Solid);
    g.SetBrushStyle(BrushStyle::Clear);
    g.PenWidth(1);
    g.PenColor(QColor(0, 255, 0));
}

std::unique_ptr<MouseTracker> DragSelection(MouseEditor& ed, QPoint start)
{
    if (ed.Document().SelectList.Count() == 0)
        return {};
    return std::make_unique<DragSelectionTracker>(ed, start);
}

std::unique_ptr<MouseTracker> DragHandle(MouseEditor& ed, QPoint start, TRorazodObject* obj, int handle)
{
    if (!obj)
        return {};
    // Component handles scale the icon instead, except for Line3. That road works on the
    // selection, not on obj, and may still return null.
    if (IsComponentClass(obj->Class()) && obj->Class() != ObjClass::Line3)
        return DragIconScale(ed, start);
    return std::make_unique<DragHandleTracker>(ed, start, obj, handle);
}

std::unique_ptr<MouseTracker> DragIconScale(MouseEditor& ed, QPoint)
{
    TRorazodSelectList& sel = ed.Document().SelectList;
    // The class is tested before the cast, because static_cast checks nothing at run time. Scaling
    // works on exactly one selected component, and only if its icon is a vector drawing.
    auto* comp = sel.Count() == 1 && IsComponentClass(sel.GetItem(0)->Class())
                     ? static_cast<TRorazodComp*>(sel.GetItem(0))
                     : nullptr;
    if (!comp || !comp->Image.Icon().IsVector)
        return {};
    return std::make_unique<DragIconScaleTracker>(ed, comp);
}

std::unique_ptr<MouseTracker> DragLabel(MouseEditor& ed, QPoint start, TRorazodObject* obj, int index)
{
    if (!obj)
        return {};
    return std::make_unique<DragLabelTracker>(ed, start, obj, index);
}

std::unique_ptr<MouseTracker> TrackSelectRect(MouseEditor& ed, QPoint start, bool autoScroll)
{
    return std::make_unique<SelectRectTracker>(ed, start, autoScroll);
}

std::unique_ptr<MouseTracker> TrackSelectPolygon(MouseEditor& ed, bool autoScroll)
{
    return std::make_unique<SelectPolygonTracker>(ed, autoScroll);
}

std::unique_ptr<MouseTracker> WaitButtonsUp() { return std::make_unique<WaitButtonsUpTracker>(); }

} // namespace rz
