// Selection by an area the pointer drew, a rectangle or a polygon: what lies
// inside is decided by the drawing context's hit tests, so this belongs with
// the drawing side of the editor and not with the document.
#include "editor/SelectList.h"

#include "editor/CircuitDocument.h"
#include "editor/Grafix.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/components/Line3.h"

#include <algorithm>
#include <span>

namespace rz {

void TRorazodSelectList::SelectInRect(const Rect& r)
{
    const QPoint corners[4] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}};
    SelectInPolygon(corners);
}

void TRorazodSelectList::SelectInPolygon(std::span<const QPoint> points)
{
    Building = true;
    Clear();
    FrameRect = {20000, 20000, -20000, -20000};
    for (QPoint p : points) {
        FrameRect.Left = std::min(FrameRect.Left, p.x());
        FrameRect.Top = std::min(FrameRect.Top, p.y());
        FrameRect.Right = std::max(FrameRect.Right, p.x());
        FrameRect.Bottom = std::max(FrameRect.Bottom, p.y());
    }
    FramePoly.assign(points.begin(), points.end());
    const bool rubber = Owner->RubberBands;
    // A wire joins by one end with rubber bands, else by both; the ends
    // inside are the ones a later move drags.
    const auto byEnds = [&](QPoint a, QPoint b, bool& endA, bool& endB) {
        endA = TGrafix::PtInPoly(a, points);
        endB = TGrafix::PtInPoly(b, points);
        return rubber ? (endA || endB) : (endA && endB);
    };
    TRorazodObjectList& active = *Owner->ActiveList;
    for (int i = 0; i < active.Count(); ++i) {
        TRorazodObject* o = active.GetItem(i);
        bool endA = false, endB = false;
        if (ByCentre && IsComponentClass(o->Class())) {
            auto* c = static_cast<TRorazodComp*>(o);
            if (auto* line = dynamic_cast<TRorazodLine3*>(c)) {
                if (byEnds(c->GetNodePos(1), c->GetNodePos(2), endA, endB)) {
                    Add(line);
                    line->End1Selected = endA;
                    line->End2Selected = endB;
                }
                continue;
            }
            QPoint centre = c->Pos;
            if (c->Image.Icon().IsVector) {
                const IconRect& b = c->Image.Icon().BRect;
                centre += QPoint((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2);
            }
            if (TGrafix::PtInPoly(centre, points))
                Add(c);
        } else if (ByEnds && o->Class() == ObjClass::Conn) {
            auto* w = static_cast<TRorazodConn*>(o);
            if (byEnds(w->End1, w->End2, endA, endB)) {
                Add(w);
                w->End1Selected = endA;
                w->End2Selected = endB;
            }
        } else if (TGrafix::RectWithinPoly(o->GetBounds(), points)) {
            // Selection by bounds takes only what lies wholly inside.
            Add(o);
        }
    }
    Building = false;
}

} // namespace rz
