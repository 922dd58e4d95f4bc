/*
 * Holds a picture by its centre, Position, and its Width; the height is never stored but follows
 * from the proportions of the graphic. GetBounds turns these into the rectangle that drawing, hit
 * testing and resizing work with, and MoveHandle turns a changed rectangle back into centre and
 * width. The object owns its Picture, and copies get one of their own. PictKind goes into the
 * stream ahead of the picture data, because the reader needs it to take in the picture.
 */
#include "model/decorations/Pict.h"
#include "services/StreamReader.h"

#include "model/ObjectStream.h"
#include "model/decorations/Decorations.h"
#include "model/decorations/Shape.h"
#include "model/RoundEven.h"

#include "services/PictureSize.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rz {

QSize TRorazodPict::GraphicSize() const
{
    return Picture ? PictureSize(*Picture) : QSize();
}

void TRorazodPict::SetPicture(rz::Picture picture)
{
    // Kinds other than PNG are kept as bitmaps, and PictKind follows, so the stored kind byte
    // agrees with the picture.
    if (picture.kind != PictureKind::Png)
        picture.kind = PictureKind::Bitmap;
    Picture = std::make_unique<rz::Picture>(std::move(picture));
    PictKind = uint8_t(Picture->kind);
}

bool TRorazodPict::CanTurn() const
{
    return Picture && Picture->hasGraphic() &&
           (Picture->kind == PictureKind::Bitmap || Picture->kind == PictureKind::Png);
}

double TRorazodPict::DrawScale(int pictureWidth) const
{
    // The kept scale holds only as long as Width is what it was when the scale was set. After a
    // resize the scale comes from the widths again: 150 over a picture width of 100 gives 1.5.
    if (drawScaleWidth_ == int(Width) && drawScale_ > 0)
        return drawScale_;
    return pictureWidth > 0 ? double(Width) / pictureWidth : 1.0;
}

void TRorazodPict::KeepDrawScale(double scale, long width)
{
    // Width is stored in 16 bits; without the clamp a larger value would wrap round to a small
    // one.
    Width = uint16_t(std::clamp(width, 0L, 0xFFFFL));
    drawScale_ = scale;
    drawScaleWidth_ = Width;
}

void TRorazodPict::Draw(ObjectCanvas& g, int, int mode)
{
    CircuitContext* ctx = Context();
    if (ctx && !ctx->View().ShowPictures)
        return;
    g.SetPenMode(mode);
    const Rect b = GetBounds();
    const bool lime = mode == pmNotXor || Highlighted;
    if (lime)
        g.PenBackColor(kDecoLime, kDecoLime);
    // The picture is drawn inside this condition: the block below runs when there is nothing to
    // draw or DrawPicture returns false. A highlighted or selected picture is drawn without
    // transparency.
    if (!Picture || !Picture->hasGraphic() || !g.DrawPicture(Position, Width, *Picture, !lime && Transparent)) {
        // A picture this program cannot decode keeps its bytes and shows
        // where it lies.
        if (!lime)
            g.PenColor(kDecoSilver);
        g.FrameRect(b);
        // Right and Bottom lie one past the last pixel, hence the -1 for the diagonals.
        g.LineSeg({b.Left, b.Top}, {b.Right - 1, b.Bottom - 1});
        g.LineSeg({b.Left, b.Bottom - 1}, {b.Right - 1, b.Top});
    }
    if (Highlighted)
        g.FrameRect(b);
    if (mode == pmNotXor)
        DrawSelectionHandles(*this, g);
    DrawCaption(g, Position, 0, kDecoNavy, mode);
}

void TRorazodPict::Assign(const TRorazodObject& source, bool deep)
{
    TRorazodObject::Assign(source, deep);
    const auto* o = dynamic_cast<const TRorazodPict*>(&source);
    if (!o || o == this)
        return;
    // A full copy of the picture, since each object owns its own; a source without one clears the
    // picture here.
    Picture = o->Picture ? std::make_unique<rz::Picture>(*o->Picture) : nullptr;
    Position = o->Position;
    Width = o->Width;
    PictFlag = o->PictFlag;
    Transparent = o->Transparent;
    PictKind = o->PictKind;
}

std::unique_ptr<TRorazodObject> TRorazodPict::Clone() const
{
    // Created by its class value and filled through the virtual Assign, so an attached file is
    // cloned as a file with its content.
    std::unique_ptr<TRorazodObject> copy = CreateObject(Class(), OwnerList);
    copy->Assign(*this);
    return copy;
}

void TRorazodPict::MoveBy(QPoint delta, bool snap)
{
    Position += delta;
    if (snap)
        SnapToGrid();
}

// Handles 1 to 4 are the corners top left, bottom right, top right and bottom left. Pulling handle
// 2 of a picture 100 wide by 20 to the right gives a width of 120 and moves the centre by 10. The
// new height of the rectangle is not kept, so a vertical pull only shifts the centre. A corner
// pulled past the opposite side ends at width 0.
void TRorazodPict::MoveHandle(QPoint newPt, QPoint oldPt, int handle)
{
    const QPoint d = newPt - oldPt;
    Rect r = GetBounds();
    switch (handle) {
    case 1: r.Left += d.x(); r.Top += d.y(); break;
    case 2: r.Right += d.x(); r.Bottom += d.y(); break;
    case 3: r.Right += d.x(); r.Top += d.y(); break;
    case 4: r.Left += d.x(); r.Bottom += d.y(); break;
    default: return;
    }
    Position = QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    Width = uint16_t(std::clamp(r.Width(), 0, 0xFFFF));
}

void TRorazodPict::SnapToGrid()
{
    // The centre goes to the grid, not a corner.
    SnapPointToGrid(Position, 10);
}

Rect TRorazodPict::GetBounds() const
{
    const QSize gs = GraphicSize();
    // Without a known size the placeholder is square.
    const double ratio = gs.width() > 0 && gs.height() > 0 ? double(gs.height()) / gs.width() : 1.0;
    // For a 200 by 100 graphic at Width 100 and Position (100, 100) the ratio is 0.5 and the
    // height 50, which gives the rectangle from (50, 75) to (150, 125).
    const int h = roundEven(ratio * Width);
    const int left = Position.x() - Width / 2;
    const int top = Position.y() - roundEven(ratio * Width / 2);
    return {left, top, left + Width, top + h};
}

QPoint TRorazodPict::GetPosition() const
{
    const Rect b = GetBounds();
    return {(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2};
}

Rect TRorazodPict::GetLabelRect(ObjectCanvas& g, int) const
{
    return CaptionRect(*this, g, Position);
}

int TRorazodPict::HitTest(ObjectCanvas&, QPoint p, int& part, int size)
{
    part = 0;
    const Rect b = GetBounds();
    const int hit = b.Contains(p) ? htObject : htMiss;
    // A handle wins over the body and may be hit up to size pixels outside the bounds. Only the
    // top left and bottom right corners are tested, and part carries the handle number MoveHandle
    // expects.
    if (IsSelected()) {
        auto near = [&](int x, int y) { return std::abs(p.x() - x) <= size && std::abs(p.y() - y) <= size; };
        if (near(b.Left, b.Top))
            part = 1;
        else if (near(b.Right, b.Bottom))
            part = 2;
        if (part != 0)
            return htSpecial;
    }
    return hit;
}

bool TRorazodPict::HitLabel(ObjectCanvas& g, QPoint p, int& index)
{
    return HitCaptionLabel(*this, g, p, index);
}

void TRorazodPict::SaveToStream(QIODevice& s) const
{
    WriteBaseRecord(s, *this);
    WritePoint(s, Position);
    WriteUInt16(s, Width);
    WriteUInt8(s, PictFlag);
    WriteUInt8(s, Transparent ? 1 : 0);
    WriteUInt8(s, PictKind);
    // Gets a null pointer when the object has no picture.
    WritePicture(s, Picture.get());
}

// The record has the same form in every version; only the base record
// before it differs.
void TRorazodPict::LoadFromStream(TStreamReader& s, TReadContext&, uint16_t version, TNodeNameList*)
{
    ReadBaseRecord(s, *this, version);
    Position = ReadPoint(s, "picture position");
    Width = s.UInt16("picture width");
    PictFlag = s.UInt8("picture flag");
    Transparent = s.UInt8("transparency flag") != 0;
    PictKind = s.UInt8("picture kind");
    // The old picture is dropped first, so none is left over from before the load. PictKind has to
    // be read by now, as it tells PictureField what to expect.
    Picture.reset();
    s.PictureField(PictKind, Picture);
}

} // namespace rz
