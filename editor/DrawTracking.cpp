/*
 * Follows the pointer while a new object is drawn and hands its two end points to a callback that
 * makes it. Moves reshape the rubber figure, and a new press or Escape ends the tracking. Feed
 * returns true while it wants more events and false once it is done; by then it has removed the
 * figure and reset the cursor, and it has set the edit mode unless the callback returned true.
 */
#include "editor/DrawTracking.h"

#include "editor/CircuitDocument.h"
#include "editor/Grafix.h"

#include <algorithm>
#include <array>

namespace rz {

namespace {

using T = PointerInput::Type;

class DrawToolTracker : public MouseTracker {
public:
    // The end begins one unit off the start, so the first figure already has some extent.
    DrawToolTracker(MouseEditor& ed, int tool, QPoint start, int width, DrawToolAction make)
        : ed_(ed), tool_(tool), start_(start), end_(start + QPoint(1, 1)), width_(width), make_(std::move(make))
    {
        ed.SetCursor(101);
        show();
    }

    bool Feed(const PointerInput& e) override
    {
        const bool escape = e.Kind == T::KeyDown && e.Key == Qt::Key_Escape;
        const bool press = e.Kind == T::Press || e.Kind == T::DoubleClick;
        if (e.Kind != T::KeyDown && e.Kind != T::KeyUp) {
            // The press that started the drawing is over only when its
            // button is up; until then it ends nothing.
            if (waitUp_) {
                // The event that reports the button up ends the wait but still only moves the
                // figure, so the earliest press that can finish the drawing is the one after it.
                waitUp_ = e.Buttons.testFlag(Qt::LeftButton);
                return move(e.Pos);
            }
            if (!press)
                return move(e.Pos);
        } else if (!escape) {
            // Keys other than Escape are swallowed and the tracking goes on. Escape gets past this
            // point even while the first button is still down.
            return true;
        }
        CircuitDocument& doc = ed_.Document();
        // The figure goes before the callback runs, since that may open a dialog.
        ed_.Host().SetFeedback({});
        ed_.SetCursor(0);
        const QPoint end = TGrafix::SnapPt(press ? ed_.ToVirtual(ed_.Confine(e.Pos)) : end_, 10);
        // An end that snaps onto the start would give an object without extent, so such a click
        // cancels as the right button does.
        if (!escape && e.Button != Qt::RightButton && end != start_) {
            if (make_(tool_, start_, end, width_)) {
                ed_.Host().Repaint();
                return false;
            }
            doc.SetEditMode(7);
        } else {
            doc.SetEditMode(0);
        }
        ed_.Host().Repaint();
        return false;
    }

private:
    bool move(QPoint pos)
    {
        const QPoint p = ed_.ToVirtual(ed_.Confine(pos));
        if (p != end_) {
            end_ = p;
            show();
        }
        return true;
    }
    void show()
    {
        const int tool = tool_;
        const QPoint a = start_, b = end_;
        // With the lower bound applied below, the pen stays within 1 to 3: a width of 0 draws as
        // 1, 2 as 2 and 5 as 3.
        const int w = width_ < 4 ? width_ : 3;
        // The values are captured as copies, so the stored function does not depend on the tracker
        // still being alive when it paints.
        ed_.Host().SetFeedback([tool, a, b, w](TGrafix& g) {
            g.SetPenMode(pmNotXor);
            g.SetPenStyle(PenStyle::Solid);
            g.SetBrushStyle(BrushStyle::Clear);
            g.PenWidth(std::max(1, w));
            g.PenColor(Qt::black);
            // Frame and ellipse get sorted corners: a drag from (50, 80) to (20, 30) gives the
            // rectangle 20, 30, 50, 80. Arrow and line use a and b as they are, which keeps the
            // direction of the drag.
            const Rect r = Rect{a.x(), a.y(), b.x(), b.y()}.Normalized();
            switch (tool) {
            case 2: g.FrameRect(r); break;
            case 3: g.DrawEllipse(r, 0); break;
            case 4: {
                const std::array<QPoint, 2> pts{a, b};
                const std::array<uint8_t, 2> styles{0, 3};
                const std::array<int, 2> sizes{0, 6};
                g.DrawArrow(pts, styles, sizes);
                break;
            }
            default:
                g.MoveToP(a);
                g.LineToP(b);
                break;
            }
        });
    }

    MouseEditor& ed_;
    int tool_;
    QPoint start_, end_;
    int width_;
    DrawToolAction make_;
    bool waitUp_ = true;
};

} // namespace

std::unique_ptr<MouseTracker> TrackDrawTool(MouseEditor& ed, int tool, QPoint start, int width, DrawToolAction make)
{
    if (!make)
        return {};
    return std::make_unique<DrawToolTracker>(ed, tool, start, width, std::move(make));
}

} // namespace rz
