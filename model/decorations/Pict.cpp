#include "model/decorations/Pict.h"

#include "model/ObjectStream.h"
#include "model/decorations/Decorations.h"
#include "model/decorations/Shape.h"
#include "model/RoundEven.h"

#include <QBuffer>
#include <QIODevice>

#include <cmath>
#include <cstring>

namespace rz {

namespace {

int32_t le32(const QByteArray& d, int at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(d[at + i]);
    return int32_t(v);
}

int16_t le16(const QByteArray& d, int at)
{
    return int16_t(uint16_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8));
}

} // namespace

QImage WithTransparentKey(const QImage& img)
{
    if (img.isNull() || img.hasAlphaChannel())
        return img;
    QImage out = img.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = out.pixel(0, out.height() - 1);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (line[x] == key)
                line[x] = 0;
    }
    return out;
}

QSize MetafileHeaderSize(const QByteArray& d)
{
    // Placeable metafile: key, handle, then the bounding box.
    if (d.size() >= 14 && uint32_t(le32(d, 0)) == 0x9AC6CDD7u) {
        const int w = le16(d, 10) - le16(d, 6);
        const int h = le16(d, 12) - le16(d, 8);
        if (w > 0 && h > 0)
            return {w, h};
    }
    // Enhanced metafile: the header record, its bounds, then its frame.
    if (d.size() >= 40 && le32(d, 0) == 1 && std::memcmp(d.constData() + 40, " EMF", 4) == 0) {
        const int64_t w = int64_t(le32(d, 32)) - le32(d, 24);
        const int64_t h = int64_t(le32(d, 36)) - le32(d, 28);
        if (w > 0 && h > 0 && w <= INT32_MAX && h <= INT32_MAX)
            return {int(w), int(h)};
    }
    return {};
}

QImage TRorazodPict::Image() const
{
    if (!Picture || !Picture->hasGraphic())
        return {};
    if (!decodedValid_ || decodedFrom_.constData() != Picture->data.constData() ||
        decodedFrom_.size() != Picture->data.size()) {
        decodedFrom_ = Picture->data;
        decoded_ = Picture->toImage();
        decodedValid_ = true;
    }
    return decoded_;
}

QSize TRorazodPict::GraphicSize() const
{
    const QImage img = Image();
    if (!img.isNull() && img.width() > 0 && img.height() > 0)
        return img.size();
    if (Picture && Picture->kind == PictureKind::Metafile)
        return MetafileHeaderSize(Picture->data);
    return {};
}

void TRorazodPict::SetImage(const QImage& image, PictureKind kind)
{
    if (!Picture)
        Picture = std::make_unique<rz::Picture>();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, kind == PictureKind::Png ? "PNG" : "BMP");
    Picture->kind = kind == PictureKind::Png ? PictureKind::Png : PictureKind::Bitmap;
    Picture->data = bytes;
    PictKind = uint8_t(Picture->kind);
    decodedValid_ = false;
}

void TRorazodPict::Draw(ObjectCanvas& g, int, int mode)
{
    CircuitContext* ctx = Context();
    if (ctx && !ctx->View().ShowPictures)
        return;
    g.SetPenMode(mode);
    const QImage img = Image();
    const Rect b = GetBounds();
    const bool lime = mode == pmNotXor || Highlighted;
    if (lime)
        g.PenBackColor(kDecoLime, kDecoLime);
    if (img.isNull()) {
        // A picture this program cannot decode keeps its bytes and shows
        // where it lies.
        if (!lime)
            g.PenColor(kDecoSilver);
        g.FrameRect(b);
        g.LineSeg({b.Left, b.Top}, {b.Right - 1, b.Bottom - 1});
        g.LineSeg({b.Left, b.Bottom - 1}, {b.Right - 1, b.Top});
    } else {
        g.DrawPicture(Position, Width, lime || !Transparent ? img : WithTransparentKey(img));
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
    Picture = o->Picture ? std::make_unique<rz::Picture>(*o->Picture) : nullptr;
    decodedValid_ = false;
    Position = o->Position;
    Width = o->Width;
    PictFlag = o->PictFlag;
    Transparent = o->Transparent;
    PictKind = o->PictKind;
}

std::unique_ptr<TRorazodObject> TRorazodPict::Clone() const
{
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
    SnapPointToGrid(Position, 10);
}

Rect TRorazodPict::GetBounds() const
{
    const QSize gs = GraphicSize();
    // Without a known size the placeholder is square.
    const double ratio = gs.width() > 0 && gs.height() > 0 ? double(gs.height()) / gs.width() : 1.0;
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
    WritePicture(s, Picture.get());
}

// The record has the same form in every version; only the base record
// before it differs.
void TRorazodPict::LoadFromStream(QIODevice& s, uint16_t version, TNodeNameList*)
{
    ReadBaseRecord(s, *this, version);
    Position = ReadPoint(s, "picture position");
    Width = ReadUInt16(s, "picture width");
    PictFlag = ReadUInt8(s, "picture flag");
    Transparent = ReadUInt8(s, "transparency flag") != 0;
    PictKind = ReadUInt8(s, "picture kind");
    Picture.reset();
    ReadPicture(s, PictKind, Picture);
    decodedValid_ = false;
}

} // namespace rz
