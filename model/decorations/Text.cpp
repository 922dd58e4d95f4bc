/*
 * Draws, measures, moves and stores a free text of one or more lines. Everything hangs on Position
 * and TextFont: GetBounds turns them into a rectangle, and the hit tests, the label rectangle and
 * the centre point all follow from it. The text is its own label, so moving the label moves the
 * object. There are two stored forms, a binary record whose field order must match between writing
 * and reading, and an XML element whose attributes are found by name.
 */
#include "model/decorations/Text.h"
#include "services/StreamReader.h"

#include "model/ObjectStream.h"
#include "model/ObjectXml.h"
#include "model/decorations/Decorations.h"

#include <QIODevice>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace rz {

namespace {

// Where nothing measures texts (a console's circuit), a character is taken
// as 0.6 em wide and a line as 1.2 em high.
QSize EstimatedLineSize(const FontSpec& f, const QString& line)
{
    // The size in pixels: a pixel size is used as it is, points are converted at 96 per inch, and
    // 10 points stand in when neither is set. Ten points give 13.33 pixels, so a line of 5
    // characters is 40 wide and 16 high. An empty line has no width but keeps its height.
    const double em = f.PixelSize > 0 ? f.PixelSize : (f.PointSize > 0 ? f.PointSize : 10) * 96.0 / 72.0;
    return {int(std::lround(0.6 * em * double(line.size()))), int(std::lround(1.2 * em))};
}

} // namespace

// Colour and orientation are not carried over; Draw passes the colour separately.
FontSpec TTextFont::ToFontSpec() const
{
    FontSpec f(Name);
    // Negated in 64 bits because the lowest int32 has no positive counterpart. A size of -24 gives
    // 24 pixels and -5000 is held at 4096; a size of 0 takes the other branch and becomes 1 point.
    if (Size < 0)
        f.SetPixelSize(std::max(1, int(std::min<int64_t>(-int64_t(Size), 4096))));
    else
        f.SetPointSize(std::clamp(Size, 1, 4096));
    f.Bold = (Style & 1) != 0;
    f.Italic = (Style & 2) != 0;
    f.Underline = (Style & 4) != 0;
    f.StrikeOut = (Style & 8) != 0;
    return f;
}

void TRorazodText::Draw(ObjectCanvas& g, int, int mode)
{
    CircuitContext* ctx = Context();
    if (ctx && !ctx->View().ShowTexts)
        return;
    g.SetFont(TextFont.ToFontSpec());
    const bool hidden = IsHidden();
    Rgba colour = ColorFromRef(TextFont.Color);
    // In pmNotXor the text is drawn in lime without its box or frame.
    if (mode == pmNotXor) {
        g.SetPenMode(pmNotXor);
        g.PenBackColor(kDecoLime, kDecoLime);
        colour = kDecoLime;
    } else {
        const Rgba back = g.Background();
        g.SetPenMode(pmCopy);
        g.PenBackColor(back, back);
        g.SetBrushStyle(BrushStyle::Solid);
        const Rect r = g.TextRect(Position, Text, 100);
        if (BckCol != kNoColor && !hidden) {
            // Only pmCopy uses the stored colours; in other modes box and frame are drawn in the
            // canvas background colour. Pen and brush get the same colour, so the box shows no
            // edge of its own.
            if (mode == pmCopy)
                g.PenBackColor(ColorFromRef(BckCol), ColorFromRef(BckCol));
            g.DrawRect(r);
        }
        if (FrmCol != kNoColor && !hidden) {
            if (mode == pmCopy)
                g.PenColor(ColorFromRef(FrmCol));
            g.FrameRect(r);
        }
        g.SetPenMode(pmCopy);
        g.PenBackColor(back, back);
        g.SetBrushStyle(BrushStyle::Clear);
        colour = hidden ? kDecoSilver : ColorFromRef(TextFont.Color);
    }
    // Bottom alignment makes Position the foot of the first line, which is what GetBounds assumes.
    g.TextAlign(HAlign::Left, VAlign::Bottom);
    if (!Text.isEmpty())
        DrawMultilineText(Text, Position, g, mode, colour);
    // Leaves the canvas with a solid brush and the object's general font instead of the text's
    // own.
    g.SetBrushStyle(BrushStyle::Solid);
    g.SetFont(Font());
}

// PL4Comment travels through here, so a clone keeps it although neither stored form writes it. The
// fields of this class are copied only from another text.
void TRorazodText::Assign(const TRorazodObject& source, bool deep)
{
    TRorazodObject::Assign(source, deep);
    const auto* t = dynamic_cast<const TRorazodText*>(&source);
    if (!t || t == this)
        return;
    Position = t->Position;
    TextFont = t->TextFont;
    BckCol = t->BckCol;
    FrmCol = t->FrmCol;
    Text = t->Text;
    PL4Comment = t->PL4Comment;
}

std::unique_ptr<TRorazodObject> TRorazodText::Clone() const
{
    auto copy = std::make_unique<TRorazodText>(OwnerList);
    copy->Assign(*this);
    return copy;
}

void TRorazodText::MoveBy(QPoint delta, bool snap)
{
    Position += delta;
    if (snap)
        SnapToGrid();
}

void TRorazodText::SnapToGrid()
{
    SnapPointToGrid(Position, 5);
}

Rect TRorazodText::GetBounds() const
{
    const FontSpec stored = TextFont.ToFontSpec();
    QString t = Text;
    // Line ends may be stored as CR LF; a CR left in would be measured as a character.
    t.remove(QLatin1Char('\r'));
    const QStringList lines = t.split(QLatin1Char('\n'));
    const CircuitContext* ctx = Context();
    const TextMeasurer* measurer = ctx ? ctx->Measurer() : nullptr;
    int w = 0;
    int h = 0;
    for (const QString& line : lines) {
        const QSize s = measurer ? measurer->LineSize(stored, line) : EstimatedLineSize(stored, line);
        w = std::max(w, s.width());
        h = s.height();
    }
    return Rect{0, 0, w, h * int(lines.size())}.Offset(Position.x(), Position.y() - h);
}

QPoint TRorazodText::GetPosition() const
{
    const Rect b = GetBounds();
    return {(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2};
}

void TRorazodText::MoveLabel(QPoint delta, int, bool snap)
{
    Position += delta;
    if (snap)
        SnapPointToGrid(Position, 5);
}

int TRorazodText::HitTest(ObjectCanvas&, QPoint p, int& part, int)
{
    part = 0;
    return GetBounds().Contains(p) ? htObject : htMiss;
}

bool TRorazodText::HitLabel(ObjectCanvas&, QPoint p, int& index)
{
    if (!GetBounds().Contains(p))
        return false;
    index = 0;
    return true;
}

// Style is written whole here, while the XML form keeps just its four low bits.
void TRorazodText::SaveToStream(QIODevice& s) const
{
    WriteBaseRecord(s, *this);
    WritePoint(s, Position);
    WriteAnsiText(s, TextFont.Name);
    WriteInt32(s, TextFont.Size);
    WriteUInt8(s, TextFont.Style);
    WriteUInt32(s, TextFont.Color);
    WriteInt32(s, TextFont.Orientation);
    WriteUInt32(s, BckCol);
    WriteUInt32(s, FrmCol);
    WriteWideStr(s, Text);
}

// The record has the same form in every version; only the base record
// before it differs.
void TRorazodText::LoadFromStream(TStreamReader& s, TReadContext&, uint16_t version, TNodeNameList*)
{
    ReadBaseRecord(s, *this, version);
    Position = ReadPoint(s, "text position");
    TextFont.Name = s.AnsiText();
    TextFont.Size = s.Int32("font size");
    TextFont.Style = s.UInt8("font style");
    TextFont.Color = s.UInt32("font colour");
    TextFont.Orientation = s.Int32("font orientation");
    BckCol = s.UInt32("background colour");
    FrmCol = s.UInt32("frame colour");
    Text = s.WideStr();
}

void TRorazodText::WriteXML(QXmlStreamWriter& w) const
{
    WriteBaseXmlAttributes(*this, w);
    w.writeStartElement(QStringLiteral("text_content"));
    w.writeAttribute(QStringLiteral("PosX"), QString::number(Position.x()));
    w.writeAttribute(QStringLiteral("PosY"), QString::number(Position.y()));
    w.writeAttribute(QStringLiteral("FontName"), TextFont.Name);
    w.writeAttribute(QStringLiteral("FontSize"), QString::number(TextFont.Size));
    w.writeAttribute(QStringLiteral("FontStyle"), QString::number(GetFontStyleBits()));
    // Colours are written as signed 32-bit numbers, so 0xFFFFFFFF becomes -1. ReadXML reads an int
    // and casts it back, which keeps all the bits.
    w.writeAttribute(QStringLiteral("Color"), QString::number(int32_t(TextFont.Color)));
    w.writeAttribute(QStringLiteral("Orientation"), QString::number(TextFont.Orientation));
    w.writeAttribute(QStringLiteral("BckCol"), QString::number(int32_t(BckCol)));
    w.writeAttribute(QStringLiteral("FrmCol"), QString::number(int32_t(FrmCol)));
    w.writeCharacters(Text);
    w.writeEndElement();
}

void TRorazodText::ReadXML(QXmlStreamReader& r, uint16_t, XmlLoadReport& report)
{
    // The attributes belong to the element the reader stands on, so they must be taken before the
    // loop moves it on.
    ReadBaseXmlAttributes(*this, r.attributes(), report);
    while (r.readNextStartElement()) {
        if (r.name() != QLatin1String("text_content")) {
            // Skips the whole unknown element with its children; otherwise the loop would go down
            // into it.
            r.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes a = r.attributes();
        const XmlIntReader in(a, QStringLiteral("text"), report);
        Position = QPoint(in.get<int>("PosX", 2500), in.get<int>("PosY", 2500));
        TextFont.Name = a.value(QLatin1String("FontName")).toString();
        TextFont.Size = in.get<int>("FontSize", 6);
        SetFontStyleBits(in.get<uint8_t>("FontStyle", 0));
        TextFont.Color = uint32_t(in.get<int>("Color", 0));
        TextFont.Orientation = in.get<int>("Orientation", 0);
        // The fallback 16777215 is 0xFFFFFF, the same as kNoColor, so it means no background and
        // no frame.
        BckCol = uint32_t(in.get<int>("BckCol", 16777215));
        FrmCol = uint32_t(in.get<int>("FrmCol", 16777215));
        // This moves the reader to the end tag, so it comes after the attributes and lets the loop
        // go on with the next sibling. Text inside nested elements is included rather than raising
        // an error.
        Text = r.readElementText(QXmlStreamReader::IncludeChildElements);
    }
}

} // namespace rz
