/*
 * Draws, edits, hit-tests and stores the figures spanned by two points: lines, relations,
 * rectangles, ellipses and arrows. ShapeKind picks the branch in drawing and hit testing, while
 * the geometry is read through GetPoint(1) and GetPoint(2), which still answer when fewer points
 * are stored. Dragging may put the two points in any order, so code that needs a rectangle
 * normalizes it first. The free functions for handles and captions take any TRorazodObject, not
 * just a shape. SaveToStream and LoadFromStream have to agree on the order and width of the
 * fields.
 */
#include "model/decorations/Shape.h"
#include "services/StreamReader.h"

#include "model/Connections.h"
#include "model/Icon.h"
#include "model/ObjectStream.h"
#include "model/decorations/Decorations.h"

#include <QIODevice>

#include <array>

namespace rz {

namespace {

// Brush styles above 6 are gradient fills, drawn as a solid brush and a
// gradient; 1 is the clear brush. Hatched brushes are drawn solid.
BrushStyle brushStyleOf(uint8_t b)
{
    return b == 1 ? BrushStyle::Clear : BrushStyle::Solid;
}

// Points are stored as 8 bytes each.
constexpr qint64 kPointSize = 8;

} // namespace

// Starts with two points at (0, 0), since drawing, bounds and handles work on points 1 and 2.
TRorazodShape::TRorazodShape(TRorazodCustomList* ownerList) : TRorazodObject(ObjClass::Shape, ownerList)
{
    Points.resize(2);
}

// Negative counts become 0. Points added by growing start at (0, 0), and shrinking drops the last
// ones.
void TRorazodShape::SetPointCount(int n)
{
    Points.resize(size_t(std::max(n, 0)));
}

void TRorazodShape::SetPoint(int i, QPoint p)
{
    SetPointAt(Points, i, p);
}

QPoint TRorazodShape::GetPoint(int i) const
{
    return PointAt(Points, i);
}

// The height sets the side: x is put as far from the other corner as y is. With the other corner
// at (100, 100) and this one stored as (170, 130), p becomes (130, 130). Only p changes, not the
// stored point, and the value p comes in with is not read.
void TRorazodShape::SquareCorner(int corner, QPoint& p) const
{
    if (corner != 1 && corner != 2) {
        p = GetPoint(corner);
        return;
    }
    const QPoint o = GetPoint(corner == 1 ? 2 : 1);
    QPoint c = GetPoint(corner);
    c.setX(o.x() + (c.y() - o.y()));
    p = c;
}

void DrawSelectionHandles(const TRorazodObject& obj, ObjectCanvas& g)
{
    // Without a context there is no selection count to ask, so the object's own Selected flag
    // decides alone.
    CircuitContext* ctx = obj.Context();
    if (!obj.Selected || (ctx && ctx->SelectedCount() != 1))
        return;
    for (int i = 1; i <= obj.HandleCount(); ++i)
        g.FrameRect(obj.GetHandleRect(i));
}

Rect CaptionRect(const TRorazodObject& obj, ObjectCanvas& g, QPoint anchor)
{
    // The text is measured in the object's font, so that font is set just for the call and the
    // caller's font is put back.
    const FontSpec saved = g.Font();
    g.SetFont(obj.Font());
    const Rect r = g.TextRect(anchor + obj.CapPos, obj.Caption, 100);
    g.SetFont(saved);
    return RotateRectSize(r, obj.CapAngl);
}

void TRorazodShape::Draw(ObjectCanvas& g, int, int mode)
{
    CircuitContext* ctx = Context();
    if (ctx && !ctx->View().ShowShapes)
        return;
    g.SetPenMode(mode);
    g.SetPenStyle(PenStyleOfByte(PenStyle));
    g.PenWidth(1);
    Rgba pen = ColorFromRef(PenColor);
    if (ShapeKind == skArrow) {
        g.BackColor(pen);
        g.SetBrushStyle(BrushStyle::Solid);
    } else {
        g.BackColor(ColorFromRef(FillColor));
        g.SetBrushStyle(brushStyleOf(BrushStyle));
    }
    // The order of these tests is the order of precedence: silver for hidden replaces relation
    // blue, which replaces lime. An arrow's brush took the stored pen colour above and keeps it.
    if (mode == pmNotXor || Highlighted)
        pen = kDecoLime;
    // The circuit font has no colour of its own here: it counts as black.
    if (mode == pmCopy && ShapeKind == skRelation) {
        pen = kDecoBlue;
        g.BackColor(kDecoBlue);
    }
    if (IsHidden())
        pen = kDecoSilver;
    g.PenColor(pen);

    const QPoint p1 = GetPoint(1), p2 = GetPoint(2);
    const Rect r = Rect{p1.x(), p1.y(), p2.x(), p2.y()}.Normalized();
    switch (ShapeKind) {
    case skLine:
    case skRelation:
        g.LineSeg(p1, p2);
        break;
    case skRectangle:
    case skEllipse: {
        // In pmNotXor the plain figure is drawn, without gradient or transparency.
        if (mode == pmNotXor) {
            if (ShapeKind == skRectangle)
                g.DrawRect(r);
            else
                g.DrawEllipse(r, 0);
            break;
        }
        // Gradients are counted from style 7, so style 9 is passed as 2; styles up to 6 pass 0.
        const int gradient = BrushStyle > 6 ? BrushStyle - 7 : 0;
        if (ShapeKind == skRectangle)
            g.DrawRectEx(r, gradient, ColorFromRef(FillColor2), Transparency);
        else
            g.DrawEllipseEx(r, gradient, ColorFromRef(FillColor2), Transparency);
        break;
    }
    case skArrow: {
        const std::array<QPoint, 2> pts{p1, p2};
        const std::array<uint8_t, 2> styles{ArrowStyle1, ArrowStyle2};
        const std::array<int, 2> sizes{ArrowSize1, ArrowSize2};
        g.DrawArrow(pts, styles, sizes);
        break;
    }
    default:
        break;
    }
    // DrawSelectionHandles sets no pen or brush itself, so width and styles must be plain again
    // before it runs.
    g.PenWidth(1);
    g.SetPenStyle(PenStyle::Solid);
    g.SetBrushStyle(BrushStyle::Solid);
    if (mode == pmNotXor)
        DrawSelectionHandles(*this, g);
    DrawCaption(g, p1, 0, kDecoNavy, mode);
}

// A source of another class gives just the base fields. A new field of this class has to be added
// here too, because Clone copies through this method.
void TRorazodShape::Assign(const TRorazodObject& source, bool deep)
{
    TRorazodObject::Assign(source, deep);
    const auto* o = dynamic_cast<const TRorazodShape*>(&source);
    if (!o || o == this)
        return;
    ShapeKind = o->ShapeKind;
    Hidden = o->Hidden;
    Points = o->Points;
    PenColor = o->PenColor;
    FillColor = o->FillColor;
    FillColor2 = o->FillColor2;
    PenStyle = o->PenStyle;
    BrushStyle = o->BrushStyle;
    Transparency = o->Transparency;
    ArrowStyle1 = o->ArrowStyle1;
    ArrowStyle2 = o->ArrowStyle2;
    ArrowSize1 = o->ArrowSize1;
    ArrowSize2 = o->ArrowSize2;
}

std::unique_ptr<TRorazodObject> TRorazodShape::Clone() const
{
    auto copy = std::make_unique<TRorazodShape>(OwnerList);
    copy->Assign(*this);
    return copy;
}

void TRorazodShape::MoveBy(QPoint delta, bool snap)
{
    for (QPoint& p : Points)
        p += delta;
    if (snap)
        SnapToGrid();
}

// Handles 1 and 2 move their own point; 3 and 4 are the remaining corners and change one
// coordinate of each point. With points (0, 0) and (100, 50), moving handle 3 by (10, -5) gives
// (0, -5) and (110, 50). Other handle numbers leave the shape as it was.
void TRorazodShape::MoveHandle(QPoint newPt, QPoint oldPt, int handle)
{
    const QPoint d = newPt - oldPt;
    QPoint p1 = GetPoint(1), p2 = GetPoint(2);
    switch (handle) {
    case 1: p1 += d; break;
    case 2: p2 += d; break;
    case 3:
        p1.ry() += d.y();
        p2.rx() += d.x();
        break;
    case 4:
        p1.rx() += d.x();
        p2.ry() += d.y();
        break;
    default: return;
    }
    SetPoint(1, p1);
    SetPoint(2, p2);
}

// Each point is snapped by itself, so the size can change along with the place.
void TRorazodShape::SnapToGrid()
{
    for (QPoint& p : Points)
        SnapPointToGrid(p, 10);
}

// Only the first two points count, even when a stream stored more.
Rect TRorazodShape::GetBounds() const
{
    const QPoint p1 = GetPoint(1), p2 = GetPoint(2);
    return Rect{p1.x(), p1.y(), p2.x(), p2.y()}.Normalized();
}

Rect TRorazodShape::GetHandleRect(int index) const
{
    if (!IsLineLike())
        return TRorazodObject::GetHandleRect(index);
    if (index != 1 && index != 2)
        return {};
    const QPoint p = GetPoint(index);
    return {p.x() - 4, p.y() - 4, p.x() + 4, p.y() + 4};
}

QPoint TRorazodShape::GetPosition() const
{
    const Rect b = GetBounds();
    return {(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2};
}

Rect TRorazodShape::GetLabelRect(ObjectCanvas& g, int) const
{
    return CaptionRect(*this, g, GetPoint(1));
}

int TRorazodShape::HitTest(ObjectCanvas& g, QPoint p, int& part, int size)
{
    part = 0;
    int hit = htMiss;
    const QPoint p1 = GetPoint(1), p2 = GetPoint(2);
    if (IsLineLike()) {
        if (PointOnSegment(p, p1, p2, 5))
            hit = htObject;
    } else if (ShapeKind == skRectangle || ShapeKind == skEllipse) {
        const Rect r = GetBounds();
        const int code = ShapeKind == skRectangle ? g.HitRectOutline(p, r, 5, 5) : g.HitEllipseOutline(p, r, 0, 5);
        // Code 1 counts with any brush, code 2 only when the brush is not clear.
        if (code == 1 || (code == 2 && BrushStyle != 1))
            hit = htObject;
    }
    // An end of a selected shape wins over its body and is reported in part as 1 or 2. The test is
    // a circle: with size 5, an offset of (3, 4) gives 25 <= 25 and hits. Squaring in double keeps
    // distant points from overflowing int.
    if (IsSelected()) {
        auto near = [&](QPoint e) {
            const double dx = p.x() - e.x(), dy = p.y() - e.y();
            return dx * dx + dy * dy <= double(size) * size;
        };
        for (int i = 1; i <= 2; ++i)
            if (near(GetPoint(i))) {
                part = i;
                return htSpecial;
            }
    }
    return hit;
}

bool HitCaptionLabel(TRorazodObject& obj, ObjectCanvas& g, QPoint p, int& index)
{
    // The blank test comes first, so an empty caption is never measured. On a miss index keeps its
    // value.
    if (obj.Caption.get().trimmed().isEmpty() || !obj.GetLabelRect(g, 0).Contains(p))
        return false;
    index = 0;
    return true;
}

bool TRorazodShape::HitLabel(ObjectCanvas& g, QPoint p, int& index)
{
    return HitCaptionLabel(*this, g, p, index);
}

void TRorazodShape::SaveToStream(QIODevice& s) const
{
    WriteBaseRecord(s, *this);
    WriteUInt8(s, ShapeKind);
    WriteInt32(s, PointCount());
    for (QPoint p : Points)
        WritePoint(s, p);
    WriteUInt32(s, PenColor);
    WriteUInt32(s, FillColor);
    WriteUInt32(s, FillColor2);
    // One byte each, in the order in which LoadFromStream unpacks its own array.
    const uint8_t styles[7] = {PenStyle, BrushStyle, Transparency, ArrowStyle1, ArrowStyle2, ArrowSize1, ArrowSize2};
    WriteBytes(s, styles, 7);
}

// The record has the same form in every version; only the base record
// before it differs.
void TRorazodShape::LoadFromStream(TStreamReader& s, TReadContext&, uint16_t version, TNodeNameList*)
{
    ReadBaseRecord(s, *this, version);
    ShapeKind = s.UInt8("shape kind");
    const int32_t n = s.Int32("point count");
    // Checked before the points are allocated, so a damaged count cannot ask for huge memory: with
    // 20 bytes left at most 2 points fit, and a count of 3 throws. Dividing the bytes left, rather
    // than multiplying n, also avoids overflow.
    if (n < 0 || n > s.Left() / kPointSize)
        throw EStreamError("The point count " + std::to_string(n) + " does not fit the rest of the stream");
    Points.assign(size_t(n), QPoint());
    for (QPoint& p : Points)
        p = ReadPoint(s, "shape point");
    PenColor = s.UInt32("pen colour");
    FillColor = s.UInt32("fill colour");
    FillColor2 = s.UInt32("second fill colour");
    uint8_t styles[7];
    s.Bytes(styles, 7, "shape styles");
    PenStyle = styles[0];
    BrushStyle = styles[1];
    Transparency = styles[2];
    ArrowStyle1 = styles[3];
    ArrowStyle2 = styles[4];
    ArrowSize1 = styles[5];
    ArrowSize2 = styles[6];
}

} // namespace rz
