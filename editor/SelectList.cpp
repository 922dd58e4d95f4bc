/*
 * Maintains the selection's members and the frame around them. Notify marks an object and
 * refreshes the frame when it is added, and snaps and unmarks it when it leaves. The frame is kept
 * twice, as FrameRect and as FramePoly, and Building suspends its refresh during bulk changes.
 */
#include "editor/SelectList.h"

#include "editor/CircuitDocument.h"

namespace rz {

std::vector<TRorazodObject*> ListItems(const TRorazodCustomList& list)
{
    std::vector<TRorazodObject*> v;
    v.reserve(size_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        v.push_back(list.GetItem(i));
    return v;
}

Rect GetListBounds(const TRorazodCustomList& list)
{
    Rect r;
    for (int i = 0; i < list.Count(); ++i) {
        const Rect b = list.GetItem(i)->GetBounds();
        // The first bounds replace the empty rectangle; a union with it would pull the origin into
        // the result.
        r = i == 0 ? b : r.United(b);
    }
    return r;
}

// About a centre of (10, 10), the point (12, 10) goes to (10, 8).
QPoint QuarterTurn(QPoint p, const Rect& about)
{
    const int cx = (about.Left + about.Right) / 2;
    const int cy = (about.Top + about.Bottom) / 2;
    return {p.y() + cx - cy, cx + cy - p.x()};
}

TRorazodSelectList::TRorazodSelectList(CircuitDocument& owner) : TRorazodCustomList(false), Owner(&owner) {}

TRorazodSelectList::~TRorazodSelectList()
{
    FramePoly.clear();
    Owner = nullptr;
}

void TRorazodSelectList::Notify(TRorazodObject* obj, bool added)
{
    if (added) {
        obj->SetSelected(true);
        UpdateFrame();
    } else {
        obj->SnapToGrid();
        obj->SetSelected(false);
    }
}

void TRorazodSelectList::UpdateFrame()
{
    if (Building)
        return;
    FrameRect = GetListBounds(*this);
    FramePoly = {{FrameRect.Left, FrameRect.Top}, {FrameRect.Right, FrameRect.Top},
                 {FrameRect.Right, FrameRect.Bottom}, {FrameRect.Left, FrameRect.Bottom}};
}

void TRorazodSelectList::OffsetFrame(QPoint d)
{
    for (QPoint& p : FramePoly)
        p += d;
    FrameRect = FrameRect.Offset(d);
}

void TRorazodSelectList::RotateFrame(const Rect& r)
{
    for (QPoint& p : FramePoly)
        p = QuarterTurn(p, r);
}

} // namespace rz
