/*
 * Holds an icon either as a grid of byte cells or as a list of shapes and texts, and converts it
 * to and from a byte stream, XML and a fixed-size packed record. Stream reading first measures the
 * icon with TStoredIcon, then takes it apart from the same bytes, and only then moves the reader
 * on. Image holders may share one icon: changes go through EditIcon, which makes a private copy
 * when others hold it too. TIconSharing finds equal icons, by stored bytes or by content, so that
 * holders can share them.
 */
#include "model/Icon.h"
#include "model/FieldBlock.h"
#include "services/StreamReader.h"

#include "services/IconPalette.h"
#include "common/Cp1252.h"

#include <QIODevice>
#include <QHashFunctions>
#include <QtEndian>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <span>
#include <string>
#include <cstring>
#include <vector>

namespace rz {

// Indexed by FontIdx, 0 to 8. The first two names are equal, so a search by name finds index 0 and
// not 1.
const char* const IconFontNames[9] = {"Arial", "Arial", "System", "MS Sans Serif", "Arial Narrow",
                                      "Comic Sans MS", "Courier", "Times New Roman", "Symbol"};
const char* const OutputMarkerTexts[5] = {"S", "I", "U", "UI", "PE"};
const char* const OldRequestLabels[13] = {"REQ", "TAC", "MOD", "BRH", "SWT", "STA", "SOU",
                                          "INI", "OUT", "LFW", "M59", "UM", "FRQ"};

// ---------------------------------------------------------------- stored form

namespace {

// One byte each for version and form, four 4-byte rectangle sides and two 4-byte point
// coordinates: 1 + 1 + 16 + 8 = 26.
constexpr qint64 kIconHeaderSize = 26;  // version, form, rectangle and marker point
constexpr qint64 kShapeFieldsSize = 18;
// Ends before the text's length field, which is checked separately: 1 + 1 + 4 + 4 + 1 + 1 + 4 + 1
// = 17.
constexpr qint64 kTextFieldsSize = 17;

// The stored form of an icon, as TRorazodIcon::SaveToStream writes it, read
// over a span of bytes: the one reader of its layout, which measures it and
// takes it apart, every field checked against the span.
class TStoredIcon {
public:
    // Keeps a view and no copy: the bytes must outlive this object and whatever Bytes() returns.
    explicit TStoredIcon(std::span<const uint8_t> bytes) : b_(bytes) {}

    // The stored icon at the reader's position, measured, without moving
    // the reader: its bytes where they lie in the piece in hand, or, across
    // a piece's border, copied into `spill`. An icon that runs past the
    // stream throws EStreamError naming the field.
    static TStoredIcon Gather(TStreamReader& in, std::vector<uint8_t>& spill);

    std::span<const uint8_t> Bytes() const { return b_; }
    // Walks the icon from the start, or an element list from `at`, taking
    // it apart into `into` when given: its end, or -1 when a field runs past
    // the bytes (the elements taken until then stay in `into`).
    qint64 Icon(TRorazodIcon* into);
    qint64 Elements(qint64 at, TIconElementList* into);
    // The failure of a walk that ran past the bytes, as a stream that ends
    // where they end.
    [[noreturn]] void ThrowShort() const
    {
        throw EStreamError(std::string("Stream ends inside the ") + what_ + ": " + std::to_string(need_) +
                           " bytes needed, " + std::to_string(qint64(b_.size()) - at_) + " left");
    }

private:
    std::span<const uint8_t> b_;
    // Where a walk ran past the bytes: the field, where it starts, its size.
    const char* what_ = "icon";
    qint64 at_ = 0, need_ = 0;

    // Compares against the bytes left instead of adding `at` and `n`, so a large size cannot
    // overflow. A failure is remembered for ThrowShort, and for Gather, which works out from it
    // how many bytes to fetch next.
    bool fits(qint64 at, qint64 n, const char* what)
    {
        if (n <= qint64(b_.size()) - at)
            return true;
        what_ = what;
        at_ = at;
        need_ = n;
        return false;
    }
    int32_t i32(qint64 at) const { return qFromLittleEndian<int32_t>(b_.data() + at); }
};

TStoredIcon TStoredIcon::Gather(TStreamReader& in, std::vector<uint8_t>& spill)
{
    const char* at = nullptr;
    qint64 have = in.Ahead(at);
    // The first try walks the bytes where they lie, so an icon within one piece is measured
    // without a copy.
    TStoredIcon probe(std::span(reinterpret_cast<const uint8_t*>(at), size_t(have)));
    if (const qint64 n = probe.Icon(nullptr); n >= 0)
        return TStoredIcon(probe.b_.first(size_t(n)));
    // Across a border: the bytes ahead, copied in growing steps until the
    // icon fits or the stream ends.
    const qint64 left = in.Left();
    while (have < left) {
        // At least up to the end of the field that failed, and at least double, so that few rounds
        // are needed. With 3000 bytes in hand and a field at 2990 needing 8000, the candidates are
        // 10990, 6000 and 4096, and 10990 is taken if the stream has that many left.
        const qint64 want = std::min(left, std::max({probe.at_ + probe.need_, 2 * have, qint64(4096)}));
        spill.resize(size_t(want));
        const qint64 got = in.CopyAhead(spill.data(), want);
        spill.resize(size_t(got));
        // Built anew each round, because resizing `spill` may have moved its bytes.
        probe = TStoredIcon(spill);
        if (const qint64 n = probe.Icon(nullptr); n >= 0)
            return TStoredIcon(probe.b_.first(size_t(n)));
        if (got < want)
            break;  // a damaged source ends the stream early
        have = got;
    }
    // The last walk failed with all obtainable bytes in hand, so its recorded field is where the
    // stream really ends.
    probe.ThrowShort();
}

qint64 TStoredIcon::Icon(TRorazodIcon* into)
{
    // Checked before the form byte and the fixed offsets below are read. With `into` null the walk
    // does the same checks but stores nothing, which is how an icon is measured.
    if (!fits(0, kIconHeaderSize, "icon header"))
        return -1;
    const bool vec = b_[1] != 0;
    if (into) {
        // The stored version is not kept.
        into->BRect = IconRect{i32(2), i32(6), i32(10), i32(14)};
        into->ExtPX = i32(18);
        into->ExtPY = i32(22);
        // For a bitmap this provides the Pixels that the copy below writes to, and puts BRect back
        // to its default.
        into->SetVectorMode(vec);
    }
    if (!vec) {
        if (!fits(kIconHeaderSize, kIconCells, "icon bitmap"))
            return -1;
        if (into)
            std::memcpy(into->Pixels->data(), b_.data() + kIconHeaderSize, kIconCells);
        return kIconHeaderSize + kIconCells;
    }
    // Switching to vector mode leaves old elements in place, and Elements() appends, so the list
    // is emptied here.
    if (into)
        into->Elements.Clear();
    return Elements(kIconHeaderSize, into ? &into->Elements : nullptr);
}

qint64 TStoredIcon::Elements(qint64 at, TIconElementList* into)
{
    if (!fits(at, 4, "icon element count"))
        return -1;
    // A negative count gives an empty list. Nothing is reserved from a large one: the walk fails
    // at the first element the bytes do not hold.
    const int32_t count = i32(at);
    at += 4;
    for (int32_t i = 0; i < count; ++i) {
        if (!fits(at, 1, "icon element kind"))
            return -1;
        // 1 means a shape; every other value is read as a text. The writer uses 2 for texts.
        const bool shape = b_[size_t(at)] == 1;
        at += 1;
        // Stays at the first fixed field while `at` moves on to the points or the text. It is read
        // through only after the fixed fields have been checked.
        const uint8_t* f = b_.data() + at;
        if (shape) {
            // Visible, Tag, Kind, Color, PenStyle, PenWidth, BrushColor,
            // BrushStyle and the point count.
            if (!fits(at, kShapeFieldsSize, "icon shape"))
                return -1;
            const int32_t pc = i32(at + 14);
            at += kShapeFieldsSize;
            // Widened before multiplying, so a large count cannot wrap; 3 points take 24 bytes,
            // zero or fewer take none. The check that follows comes before the resize, so the
            // memory asked for is bounded by the bytes present.
            const qint64 points = pc > 0 ? qint64(pc) * 8 : 0;
            if (points > 0 && !fits(at, points, "icon shape points"))
                return -1;
            if (into) {
                auto sh = std::make_unique<TIconShape>();
                sh->Visible = f[0] != 0;
                sh->Tag = f[1];
                sh->Kind = f[2];
                sh->Color = qFromLittleEndian<int32_t>(f + 3);
                sh->PenStyle = f[7];
                sh->PenWidth = f[8];
                sh->BrushColor = qFromLittleEndian<int32_t>(f + 9);
                sh->BrushStyle = f[13];
                sh->Points.resize(size_t(points / 8));
                const uint8_t* p = b_.data() + at;
                for (QPoint& pt : sh->Points) {
                    pt = QPoint(qFromLittleEndian<int32_t>(p), qFromLittleEndian<int32_t>(p + 4));
                    p += 8;
                }
                into->Add(std::move(sh));
            }
            at += points;
        } else {
            // Visible, Tag, PosX, PosY, FontIdx, FontSize, Color and Flags,
            // then the text.
            if (!fits(at, kTextFieldsSize, "icon text"))
                return -1;
            at += kTextFieldsSize;
            if (!fits(at, 4, "length of a text"))
                return -1;
            const int32_t len = i32(at);
            at += 4;
            // The length counts UTF-16 units of two bytes, so "AB" is stored as length 2 and 4
            // bytes. A negative length is an empty text.
            const qint64 bytes = len > 0 ? qint64(len) * 2 : 0;
            if (bytes > 0 && !fits(at, bytes, "text"))
                return -1;
            if (into) {
                auto tx = std::make_unique<TIconText>();
                tx->Visible = f[0] != 0;
                tx->Tag = f[1];
                tx->PosX = qFromLittleEndian<int32_t>(f + 2);
                tx->PosY = qFromLittleEndian<int32_t>(f + 6);
                tx->FontIdx = f[10];
                tx->FontSize = f[11];
                tx->Color = qFromLittleEndian<int32_t>(f + 12);
                tx->Flags = f[16];
                if (bytes > 0) {
                    tx->Text.resize(len);
                    char16_t* c = reinterpret_cast<char16_t*>(tx->Text.data());
                    const uint8_t* p = b_.data() + at;
                    for (int32_t k = 0; k < len; ++k, p += 2)
                        c[k] = qFromLittleEndian<char16_t>(p);
                }
                into->Add(std::move(tx));
            }
            at += bytes;
        }
    }
    // An offset from the start of the bytes, not from the `at` passed in, so Icon() can return it
    // as the size of the whole icon.
    return at;
}

} // namespace

// ---------------------------------------------------------------- elements

void TIconShape::SetPointCount(int n)
{
    // A negative count is ignored. Growing adds points at (0, 0), shrinking drops the last ones.
    if (n < 0 || n == PointCount())
        return;
    Points.resize(size_t(n));
}

// Points are numbered from 1 here; a number outside the list gives (0, 0).
QPoint PointAt(const std::vector<QPoint>& pts, int i)
{
    return i >= 1 && size_t(i) <= pts.size() ? pts[size_t(i - 1)] : QPoint();
}

void SetPointAt(std::vector<QPoint>& pts, int i, QPoint p)
{
    if (i < 1)
        return;
    // Grows the list up to the number asked for: setting point 5 of a list of 2 leaves points 3
    // and 4 at (0, 0).
    if (size_t(i) > pts.size())
        pts.resize(size_t(i));
    pts[size_t(i - 1)] = p;
}

QPoint TIconShape::GetPoint(int i) const
{
    return PointAt(Points, i);
}

void TIconShape::SetPoint(int i, QPoint p)
{
    SetPointAt(Points, i, p);
}

// Unlike FontName(), this writes the limit back: an index above 8 is changed to 8 in the element
// itself.
QString TIconText::GetFontName()
{
    if (FontIdx > 8)
        FontIdx = 8;
    return QString::fromLatin1(IconFontNames[FontIdx]);
}

QString TIconText::FontName() const
{
    return QString::fromLatin1(IconFontNames[std::min<int>(FontIdx, 8)]);
}

void TIconText::SetFontName(const QString& name)
{
    // A name that is not in the table leaves index 0. The comparison is exact, including case.
    FontIdx = 0;
    for (uint8_t i = 0; i < 9; ++i)
        if (name == QLatin1String(IconFontNames[i])) {
            FontIdx = i;
            return;
        }
}

// ---------------------------------------------------------------- element list

void TIconElementList::Assign(const TIconElementList& source)
{
    // Without this test the clear below would empty the source as well.
    if (&source == this)
        return;
    items_.clear();
    items_.reserve(source.items_.size());
    // Elements are cloned, so the two lists own separate objects and can be changed independently.
    for (const auto& e : source.items_)
        items_.push_back(e->clone());
}

// The order and width of these fields are the offsets TStoredIcon::Elements reads by, and its size
// constants count them; a change here needs the same change there.
void TIconElementList::SaveToStream(QIODevice& s) const
{
    WriteInt32(s, int32_t(items_.size()));
    for (const auto& e : items_) {
        if (e->type() == TIconElement::Type::Shape) {
            const auto& sh = static_cast<const TIconShape&>(*e);
            WriteUInt8(s, 1);
            WriteBool(s, sh.Visible);
            WriteUInt8(s, sh.Tag);
            WriteUInt8(s, sh.Kind);
            WriteInt32(s, sh.Color);
            WriteUInt8(s, sh.PenStyle);
            WriteUInt8(s, sh.PenWidth);
            WriteInt32(s, sh.BrushColor);
            WriteUInt8(s, sh.BrushStyle);
            WriteInt32(s, sh.PointCount());
            for (const QPoint& p : sh.Points) {
                WriteInt32(s, p.x());
                WriteInt32(s, p.y());
            }
        } else {
            const auto& tx = static_cast<const TIconText&>(*e);
            WriteUInt8(s, 2);
            WriteBool(s, tx.Visible);
            WriteUInt8(s, tx.Tag);
            WriteInt32(s, tx.PosX);
            WriteInt32(s, tx.PosY);
            WriteUInt8(s, tx.FontIdx);
            WriteUInt8(s, tx.FontSize);
            WriteInt32(s, tx.Color);
            WriteUInt8(s, tx.Flags);
            WriteWideStr(s, tx.Text);
        }
    }
}

void TIconElementList::LoadFromStream(TStreamReader& s, uint16_t /*version: same layout in every version*/, bool append)
{
    if (!append)
        items_.clear();
    // The lists read here are small: the rest of the stream is taken whole.
    std::vector<uint8_t> rest(size_t(s.Left()));
    // Fewer bytes than asked for may arrive; the buffer is cut to them so that the walk does not
    // take the zero filling for data.
    rest.resize(size_t(s.CopyAhead(rest.data(), qint64(rest.size()))));
    TStoredIcon stored(rest);
    // Appends to this list. When the bytes run out, the elements read until then stay in it and
    // the reader is not moved.
    const qint64 end = stored.Elements(0, this);
    if (end < 0)
        stored.ThrowShort();
    // The copy left the reader where it was, so it moves past just the bytes the elements used;
    // whatever follows them is still to be read.
    s.Skip(end, "icon elements");
}

namespace {

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Accepts "true" and "false" in any case. A missing attribute or another text, "1" for example,
// gives the default and is not reported.
bool boolAttr(const QXmlStreamAttributes& a, const char* name, bool def)
{
    const auto v = a.value(QLatin1String(name));
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return def;
}

} // namespace

void TIconElementList::WriteXML(QXmlStreamWriter& w) const
{
    for (const auto& e : items_) {
        if (e->type() == TIconElement::Type::Shape) {
            const auto& sh = static_cast<const TIconShape&>(*e);
            w.writeStartElement(QStringLiteral("icon_shape"));
            w.writeAttribute(QStringLiteral("Kind"), QString::number(sh.Kind));
            w.writeAttribute(QStringLiteral("Visible"), boolText(sh.Visible));
            w.writeAttribute(QStringLiteral("Tag"), QString::number(sh.Tag));
            w.writeAttribute(QStringLiteral("PenColor"), QString::number(sh.Color));
            w.writeAttribute(QStringLiteral("PenStyle"), QString::number(sh.PenStyle));
            w.writeAttribute(QStringLiteral("PenWidth"), QString::number(sh.PenWidth));
            w.writeAttribute(QStringLiteral("BrushColor"), QString::number(sh.BrushColor));
            w.writeAttribute(QStringLiteral("BrushStyle"), QString::number(sh.BrushStyle));
            for (const QPoint& p : sh.Points) {
                w.writeStartElement(QStringLiteral("point"));
                w.writeAttribute(QStringLiteral("X"), QString::number(p.x()));
                w.writeAttribute(QStringLiteral("Y"), QString::number(p.y()));
                w.writeEndElement();
            }
            w.writeEndElement();
        } else {
            const auto& tx = static_cast<const TIconText&>(*e);
            w.writeStartElement(QStringLiteral("icon_text"));
            w.writeAttribute(QStringLiteral("Visible"), boolText(tx.Visible));
            w.writeAttribute(QStringLiteral("Tag"), QString::number(tx.Tag));
            w.writeAttribute(QStringLiteral("PosX"), QString::number(tx.PosX));
            w.writeAttribute(QStringLiteral("PosY"), QString::number(tx.PosY));
            w.writeAttribute(QStringLiteral("FontIdx"), QString::number(tx.FontIdx));
            w.writeAttribute(QStringLiteral("FontSize"), QString::number(tx.FontSize));
            w.writeAttribute(QStringLiteral("FontColor"), QString::number(tx.Color));
            // The Flags byte is not written as such: the file gets the attribute, angle and
            // rotation values, which ReadXML hands to the matching setters.
            w.writeAttribute(QStringLiteral("FontAttrib"), QString::number(tx.GetFontAttrib()));
            w.writeAttribute(QStringLiteral("Angle"), QString::number(tx.GetAngle()));
            w.writeAttribute(QStringLiteral("Rotate"), boolText(tx.GetRotate()));
            w.writeCharacters(tx.Text);
            w.writeEndElement();
        }
    }
}

// Replaces the whole list. Either report list may be null; the defaults are then used without a
// word.
void TIconElementList::ReadXML(QXmlStreamReader& r, QStringList* outOfRange, QStringList* unconvertible)
{
    items_.clear();
    int element = 0;
    while (r.readNextStartElement()) {
        // Upper case for the comparison only, so element names match in any case; reports show the
        // name as the file has it.
        const QString name = r.name().toString().toUpper();
        const QXmlStreamAttributes a = r.attributes();
        // Counts unknown elements too, so the number in a report is the element's place in the
        // file.
        ++element;
        const auto note = [&](QStringList* list, const QXmlStreamAttributes& at, const char* attr, QString tail) {
            // The name is that of the element the reader stands on. A bad X inside the second
            // element reads: point 2: X="a" (0 used), where 2 is the number of the shape, not of
            // the point.
            if (list)
                *list << r.name().toString() + QLatin1Char(' ') + QString::number(element) + QStringLiteral(": ") +
                             QLatin1String(attr) + QStringLiteral("=\"") + at.value(QLatin1String(attr)).toString() +
                             QLatin1Char('"') + tail;
        };
        // A text that is no number takes the default, and is named.
        const auto num = [&](const QXmlStreamAttributes& at, const char* attr, int def) {
            // A missing attribute is normal and goes unreported.
            if (!at.hasAttribute(QLatin1String(attr)))
                return def;
            bool ok = false;
            const int v = at.value(QLatin1String(attr)).trimmed().toInt(&ok);
            if (ok)
                return v;
            note(unconvertible, at, attr, QStringLiteral(" (%1 used)").arg(def));
            return def;
        };
        // One byte fields: a number beyond a byte takes the default.
        auto byteAttr = [&](const char* attr, int def) {
            // A text that is no number has already been reported by num() and comes back as the
            // default, which fits a byte, so it is not reported twice. PenWidth="300" is a number
            // and is caught by the range test.
            const int v = num(a, attr, def);
            if (v >= 0 && v <= 255)
                return uint8_t(v);
            note(outOfRange, a, attr, QString());
            return uint8_t(def);
        };
        if (name == QLatin1String("ICON_SHAPE")) {
            auto sh = std::make_unique<TIconShape>();
            sh->Kind = byteAttr("Kind", 0);
            sh->Visible = boolAttr(a, "Visible", true);
            sh->Tag = byteAttr("Tag", 0);
            sh->Color = num(a, "PenColor", 0);
            sh->PenStyle = byteAttr("PenStyle", 0);
            sh->PenWidth = byteAttr("PenWidth", 1);
            sh->BrushColor = num(a, "BrushColor", 0);
            sh->BrushStyle = byteAttr("BrushStyle", 0);
            // Every child counts as a point, whatever its name.
            while (r.readNextStartElement()) {
                const QXmlStreamAttributes pa = r.attributes();
                sh->Points.emplace_back(num(pa, "X", 0), num(pa, "Y", 0));
                // Moves to the end of the point; otherwise elements nested in it would be read as
                // further points.
                r.skipCurrentElement();
            }
            items_.push_back(std::move(sh));
        } else if (name == QLatin1String("ICON_TEXT")) {
            auto tx = std::make_unique<TIconText>();
            tx->Visible = boolAttr(a, "Visible", true);
            tx->Tag = byteAttr("Tag", 0);
            tx->PosX = num(a, "PosX", 0);
            tx->PosY = num(a, "PosY", 0);
            tx->FontIdx = byteAttr("FontIdx", 0);
            tx->FontSize = byteAttr("FontSize", 0);
            tx->Color = num(a, "FontColor", 0);
            tx->SetFontAttrib(byteAttr("FontAttrib", 0));
            tx->SetAngle(num(a, "Angle", 0));
            tx->SetRotate(boolAttr(a, "Rotate", true));
            // This leaves the reader at the element's end tag, so no skip follows as it does for
            // other elements. Nested elements are passed over.
            tx->Text = r.readElementText(QXmlStreamReader::SkipChildElements);
            items_.push_back(std::move(tx));
        } else {
            r.skipCurrentElement();
        }
    }
}

// ---------------------------------------------------------------- icon

TRorazodIcon::TRorazodIcon(bool asVector)
{
    // A vector icon has no Pixels, a bitmap icon has them; code that dereferences Pixels relies on
    // this.
    if (!asVector)
        Pixels = std::make_unique<IconBitmap>(IconBitmap{});
}

void TRorazodIcon::SetVectorMode(bool v)
{
    // Going to vector frees the cells and keeps elements already there. Going to bitmap keeps
    // existing cells, or starts with all zero, and drops the rectangle and elements. The marker
    // point is left alone either way.
    if (v) {
        Pixels = nullptr;
    } else {
        if (!Pixels)
            Pixels = std::make_unique<IconBitmap>(IconBitmap{});
        BRect = IconRect{};
        Elements.Clear();
    }
    IsVector = v;
}

IconBitmap TRorazodIcon::GetBitmap() const
{
    return Pixels ? *Pixels : IconBitmap{};
}

void TRorazodIcon::SetBitmap(const IconBitmap& cells)
{
    // Must come first, since it creates the cells when the icon was a vector one.
    SetVectorMode(false);
    *Pixels = cells;
}

QString TRorazodIcon::BitmapToHex() const
{
    static const char digits[] = "0123456789ABCDEF";
    const IconBitmap cells = GetBitmap();
    QString out;
    out.reserve(2 * kIconCells);
    // High half first, two digits for a cell: 165 becomes "A5".
    for (uint8_t c : cells) {
        out.append(QLatin1Char(digits[c >> 4]));
        out.append(QLatin1Char(digits[c & 15]));
    }
    return out;
}

void TRorazodIcon::HexToBitmap(const QString& hex)
{
    if (!Pixels)
        Pixels = std::make_unique<IconBitmap>(IconBitmap{});
    auto nibble = [](QChar ch) -> int {
        const char16_t c = ch.unicode();
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    // Stops at the end of a short text and ignores an odd last digit: "0FA" sets the first cell to
    // 15 and leaves the second. A character that is no hex digit ends the reading, with the
    // earlier cells already changed.
    for (int i = 0; i < kIconCells && 2 * i + 1 < hex.size(); ++i) {
        const int hi = nibble(hex[2 * i]);
        const int lo = nibble(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return;
        (*Pixels)[size_t(i)] = uint8_t(hi * 16 + lo);
    }
}

// `i` counts from 1 over all elements, shapes included, not over texts alone. A shape, a bitmap
// icon or a number out of range gives an empty string.
QString TRorazodIcon::GetTextElement(int i) const
{
    if (!IsVector || i < 1 || i > Elements.Count())
        return {};
    const TIconElement* e = Elements.GetItem(i - 1);
    return e->type() == TIconElement::Type::Text ? static_cast<const TIconText*>(e)->Text : QString();
}

void TRorazodIcon::SetTextElement(int i, const QString& s)
{
    if (!IsVector || i < 1 || i > Elements.Count())
        return;
    TIconElement* e = Elements.GetItem(i - 1);
    if (e->type() == TIconElement::Type::Text)
        static_cast<TIconText*>(e)->Text = s;
}

void TRorazodIcon::ShowHideTags(const std::bitset<256>& showSet, const std::bitset<256>& hideSet)
{
    if (!IsVector)
        return;
    for (int i = 0; i < Elements.Count(); ++i) {
        TIconElement* e = Elements.GetItem(i);
        if (showSet.test(e->Tag))
            e->Visible = true;
        // Tested second, so a tag in both sets ends up hidden. TRorazodImage::ShowHideTags
        // predicts the result by the same rule.
        if (hideSet.test(e->Tag))
            e->Visible = false;
    }
}

void TRorazodIcon::SetTagColor(uint8_t tag, int32_t color)
{
    if (!IsVector)
        return;
    // For a shape this is the pen colour; BrushColor stays as it was.
    for (int i = 0; i < Elements.Count(); ++i)
        if (Elements.GetItem(i)->Tag == tag)
            Elements.GetItem(i)->Color = color;
}

void TRorazodIcon::Assign(const TRorazodIcon& source)
{
    if (&source == this)
        return;
    // Before the rectangle is copied, because the switch to bitmap clears it; it also provides the
    // cells written below.
    SetVectorMode(source.IsVector);
    BRect = source.BRect;
    ExtPX = source.ExtPX;
    ExtPY = source.ExtPY;
    if (source.IsVector) {
        // A vector copy takes form 7 whatever the source has, while a bitmap copy keeps the
        // version it had. The image holder's SetIcon and Assign depend on this difference.
        IconVersion = 7;
        Elements.Assign(source.Elements);
    } else {
        *Pixels = source.GetBitmap();
    }
}

void TRorazodIcon::SaveToStream(QIODevice& s) const
{
    // Eight fields in the order TStoredIcon::Icon expects, 26 bytes together, followed by either
    // the elements or the cells.
    WriteUInt8(s, IconVersion);
    WriteBool(s, IsVector);
    WriteInt32(s, BRect.Left);
    WriteInt32(s, BRect.Top);
    WriteInt32(s, BRect.Right);
    WriteInt32(s, BRect.Bottom);
    WriteInt32(s, ExtPX);
    WriteInt32(s, ExtPY);
    if (IsVector) {
        Elements.SaveToStream(s);
    } else {
        const IconBitmap cells = GetBitmap();
        WriteBytes(s, cells.data(), kIconCells);
    }
}

void TRorazodIcon::LoadFromStream(TStreamReader& s, uint16_t /*version: same layout in every version*/)
{
    std::vector<uint8_t> spill;
    // Throws on a short stream before this icon is touched, so a failed load leaves the old
    // content in place.
    const TStoredIcon stored = TStoredIcon::Gather(s, spill);
    LoadFromStored(stored.Bytes());
    // Only after the bytes have been used, as they may lie in the reader's own buffer.
    s.Skip(qint64(stored.Bytes().size()), "icon");
}

void TRorazodIcon::LoadFromStored(std::span<const uint8_t> bytes)
{
    TStoredIcon taking(bytes);
    // Fields are stored as they are read, so bytes that end too early throw with the icon partly
    // filled.
    if (taking.Icon(this) < 0)
        taking.ThrowShort();
}

bool TRorazodIcon::SameContent(const TRorazodIcon& o) const
{
    // The version counts as content: two icons that look alike but differ in it are not shared.
    if (IsVector != o.IsVector || IconVersion != o.IconVersion || !(BRect == o.BRect) || ExtPX != o.ExtPX ||
        ExtPY != o.ExtPY)
        return false;
    if (!IsVector)
        return GetBitmap() == o.GetBitmap();
    if (Elements.Count() != o.Elements.Count())
        return false;
    // Compared by position; the same elements in another order make a different icon.
    for (int i = 0; i < Elements.Count(); ++i) {
        const TIconElement& a = *Elements.GetItem(i);
        const TIconElement& b = *o.Elements.GetItem(i);
        if (a.type() != b.type() || a.Visible != b.Visible || a.Tag != b.Tag || a.Color != b.Color)
            return false;
        if (a.type() == TIconElement::Type::Shape) {
            const auto& x = static_cast<const TIconShape&>(a);
            const auto& y = static_cast<const TIconShape&>(b);
            if (x.Kind != y.Kind || x.PenStyle != y.PenStyle || x.PenWidth != y.PenWidth ||
                x.BrushStyle != y.BrushStyle || x.BrushColor != y.BrushColor || x.Points != y.Points)
                return false;
        } else {
            const auto& x = static_cast<const TIconText&>(a);
            const auto& y = static_cast<const TIconText&>(b);
            if (x.PosX != y.PosX || x.PosY != y.PosY || x.FontIdx != y.FontIdx || x.FontSize != y.FontSize ||
                x.Flags != y.Flags || x.Text != y.Text)
                return false;
        }
    }
    return true;
}

// Must use nothing SameContent ignores, or equal icons could get different keys and never be
// found. Bitmap cells are left out, so bitmaps with equal header fields share one key and are told
// apart by comparison.
size_t TRorazodIcon::ContentHash() const
{
    // The fields most icons differ in; SameContent settles the rest.
    size_t h = qHashMulti(0, IsVector, IconVersion, BRect.Left, BRect.Top, BRect.Right, BRect.Bottom, ExtPX, ExtPY,
                          Elements.Count());
    for (int i = 0; i < Elements.Count(); ++i) {
        const TIconElement& e = *Elements.GetItem(i);
        h = qHashMulti(h, int(e.type()), e.Visible, e.Tag, e.Color);
        if (e.type() == TIconElement::Type::Text)
            h = qHashMulti(h, static_cast<const TIconText&>(e).Text);
        else
            h = qHashMulti(h, static_cast<const TIconShape&>(e).Points.size());
    }
    return h;
}

std::shared_ptr<TRorazodIcon> TRorazodIcon::Clone() const
{
    auto copy = std::make_shared<TRorazodIcon>(*this);
    // Set outright, so the copy has this icon's version whatever the copy constructor does with
    // it.
    copy->IconVersion = IconVersion;
    return copy;
}

// ---------------------------------------------------------------- packed record

namespace {

// The record has the size of the bitmap: 7 + 93 * 18 = 1681 = 41 * 41 bytes, so one array type
// serves both forms.
constexpr int kHeaderSize = 7;

// Slots are numbered from 1: slot 1 starts at byte 7, slot 93 at byte 1663.
uint8_t* slotAt(IconRecord& rec, int k) { return rec.data() + kHeaderSize + kIconRecordSlotSize * (k - 1); }
const uint8_t* slotAt(const IconRecord& rec, int k) { return rec.data() + kHeaderSize + kIconRecordSlotSize * (k - 1); }

// Keeps the low 8 bits, so coordinates from -128 to 127 come back unchanged; 200 would come back
// as -56.
uint8_t sbyte(int32_t v) { return uint8_t(int8_t(v)); }
int32_t fromSbyte(uint8_t b) { return int8_t(b); }

uint8_t packChar(QChar ch)
{
    unsigned char b = '?';
    // Set again on failure, since the conversion may have written to `b`. A character outside code
    // page 1252 becomes a question mark.
    if (!common::unicodeToCp1252(ch.unicode(), b))
        b = '?';
    return b;
}

QChar unpackChar(uint8_t b) { return QChar(char16_t(common::cp1252ToUnicode(b))); }

} // namespace

// False means that not everything fitted: the record then holds the beginning of the icon, and
// `elementsWritten` tells how many elements are in it completely.
bool TRorazodIcon::ToIconRecord(IconRecord& rec, int* elementsWritten) const
{
    rec.fill(0);
    if (elementsWritten)
        *elementsWritten = 0;
    // The cells fill the whole record and leave no room for a mark of the form, so the caller has
    // to remember it for FromIconRecord. The element count stays 0.
    if (!IsVector) {
        rec = GetBitmap();
        return true;
    }
    rec[0] = IconVersion;
    // The record has top before left and bottom before right, unlike the stream.
    rec[1] = sbyte(BRect.Top);
    rec[2] = sbyte(BRect.Left);
    rec[3] = sbyte(BRect.Bottom);
    rec[4] = sbyte(BRect.Right);
    rec[5] = sbyte(ExtPX);
    rec[6] = sbyte(ExtPY);

    int k = 1;
    for (int i = 0; i < Elements.Count(); ++i) {
        if (k > kIconRecordSlots)
            return false;
        const TIconElement* e = Elements.GetItem(i);
        uint8_t* slot = slotAt(rec, k);
        slot[0] = e->Visible ? 1 : 0;
        slot[1] = e->Tag;
        bool complete = true;
        if (e->type() == TIconElement::Type::Shape) {
            const auto& sh = static_cast<const TIconShape&>(*e);
            // The record's one-byte count cannot say more than 255 points.
            if (sh.PointCount() > 255)
                return false;
            slot[2] = uint8_t(sh.PointCount());
            slot[3] = 1;
            slot[4] = sh.Kind;
            // Bytes 5 to 12 hold the first four points, a signed byte for each coordinate.
            for (int p = 0; p < std::min(4, sh.PointCount()); ++p) {
                slot[5 + 2 * p] = sbyte(sh.Points[size_t(p)].x());
                slot[6 + 2 * p] = sbyte(sh.Points[size_t(p)].y());
            }
            // The record has one byte for a colour, so it stores an index into the icon palette
            // and not the colour itself.
            slot[13] = ColorToIconIndex(IconColor(sh.Color));
            slot[14] = ColorToIconIndex(IconColor(sh.BrushColor));
            slot[15] = sh.PenStyle;
            slot[16] = sh.BrushStyle;
            slot[17] = sh.PenWidth;
            uint8_t* cont = nullptr;
            // Further points go into following slots, nine to a slot, which have no header of
            // their own. 14 points take three slots: 4, 9 and 1.
            for (int n = 0; n + 4 < sh.PointCount(); ++n) {
                if (n % 9 == 0) {
                    if (++k > kIconRecordSlots) {
                        // The element's first slot is already marked as a shape with its full
                        // count, so the reader can still get the points that fitted; it is not
                        // counted as written.
                        complete = false;
                        break;
                    }
                    cont = slotAt(rec, k);
                }
                cont[2 * (n % 9)] = sbyte(sh.Points[size_t(n + 4)].x());
                cont[2 * (n % 9) + 1] = sbyte(sh.Points[size_t(n + 4)].y());
            }
        } else {
            const auto& tx = static_cast<const TIconText&>(*e);
            const int len = int(tx.Text.size());
            if (len > 255)
                return false;
            slot[2] = uint8_t(len);
            slot[3] = 2;
            slot[4] = sbyte(tx.PosX);
            slot[5] = sbyte(tx.PosY);
            slot[6] = tx.FontIdx;
            slot[7] = tx.FontSize;
            slot[8] = ColorToIconIndex(IconColor(tx.Color));
            slot[9] = tx.Flags;
            // Bytes 10 to 17 hold the first eight characters.
            for (int c = 0; c < std::min(8, len); ++c)
                slot[10 + c] = packChar(tx.Text[c]);
            uint8_t* cont = nullptr;
            // Continuation slots are text throughout, 18 characters each: a text of 30 takes three
            // slots with 8, 18 and 4.
            for (int n = 0; n + 8 < len; ++n) {
                if (n % 18 == 0) {
                    if (++k > kIconRecordSlots) {
                        complete = false;
                        break;
                    }
                    cont = slotAt(rec, k);
                }
                cont[n % 18] = packChar(tx.Text[n + 8]);
            }
        }
        if (!complete)
            return false;
        // `k` stands on the last slot this element used, continuation slots included, so one step
        // reaches the next free one.
        ++k;
        if (elementsWritten)
            ++*elementsWritten;
    }
    return true;
}

void TRorazodIcon::FromIconRecord(const IconRecord& rec, bool isVector)
{
    // Gives a bitmap the cells that the record is copied into, and frees them for a vector icon.
    SetVectorMode(isVector);
    if (!isVector) {
        *Pixels = rec;
        return;
    }
    // Fixed at 7; the version byte in rec[0] is not looked at.
    IconVersion = 7;
    BRect.Left = fromSbyte(rec[2]);
    BRect.Top = fromSbyte(rec[1]);
    BRect.Right = fromSbyte(rec[4]);
    BRect.Bottom = fromSbyte(rec[3]);
    ExtPX = fromSbyte(rec[5]);
    ExtPY = fromSbyte(rec[6]);

    // Every one of the 93 slots may start an element: the writer fills the
    // last one too.
    int k = 1;
    while (k <= kIconRecordSlots) {
        const uint8_t* slot = slotAt(rec, k);
        // Slots nobody wrote are zero, so a kind of 0 marks the end of the elements.
        if (slot[3] == 0)
            break;
        if (slot[3] == 1) {
            auto sh = std::make_unique<TIconShape>();
            sh->Visible = slot[0] != 0;
            sh->Tag = slot[1];
            sh->Kind = slot[4];
            int count = slot[2];
            // A record without a point count: kinds 0 to 2 get two points, the others four, all
            // found in the first slot.
            if (count == 0)
                count = sh->Kind <= 2 ? 2 : 4;
            sh->Points.reserve(size_t(count));
            for (int p = 0; p < std::min(4, count); ++p)
                sh->Points.emplace_back(fromSbyte(slot[5 + 2 * p]), fromSbyte(slot[6 + 2 * p]));
            sh->Color = int32_t(IconIndexToColor(slot[13]));
            sh->BrushColor = int32_t(IconIndexToColor(slot[14]));
            sh->PenStyle = slot[15];
            sh->BrushStyle = slot[16];
            sh->PenWidth = slot[17];
            const uint8_t* cont = nullptr;
            // Steps through the continuation slots just as ToIconRecord does; `k` must move
            // equally, or point data would be taken for the next element.
            for (int n = 0; n + 4 < count; ++n) {
                if (n % 9 == 0) {
                    // A count that reaches past the last slot keeps the points read so far, and
                    // the outer loop ends as well.
                    if (++k > kIconRecordSlots)
                        break;
                    cont = slotAt(rec, k);
                }
                sh->Points.emplace_back(fromSbyte(cont[2 * (n % 9)]), fromSbyte(cont[2 * (n % 9) + 1]));
            }
            Elements.Add(std::move(sh));
        } else if (slot[3] == 2) {
            auto tx = std::make_unique<TIconText>();
            tx->Visible = slot[0] != 0;
            tx->Tag = slot[1];
            tx->PosX = fromSbyte(slot[4]);
            tx->PosY = fromSbyte(slot[5]);
            tx->FontIdx = slot[6];
            tx->FontSize = slot[7];
            tx->Color = int32_t(IconIndexToColor(slot[8]));
            tx->Flags = slot[9];
            int len = slot[2];
            // Without a stored length the text runs to the first zero byte, at most eight
            // characters: the bytes "R1" and then zero give 2.
            if (len == 0)
                while (len < 8 && slot[10 + len] != 0)
                    ++len;
            QString text;
            text.reserve(len);
            for (int c = 0; c < std::min(8, len); ++c)
                text.append(unpackChar(slot[10 + c]));
            const uint8_t* cont = nullptr;
            for (int n = 0; n + 8 < len; ++n) {
                if (n % 18 == 0) {
                    if (++k > kIconRecordSlots)
                        break;
                    cont = slotAt(rec, k);
                }
                text.append(unpackChar(cont[n % 18]));
            }
            tx->Text = text;
            // A blank text is dropped, but its slots have been passed, so the elements after it
            // are still found.
            if (!text.trimmed().isEmpty())
                Elements.Add(std::move(tx));
        }
        // A slot of an unknown kind is passed over alone, as nothing tells how many slots would
        // belong to it.
        ++k;
    }
}

// ---------------------------------------------------------------- icon holder

// ---------------------------------------------------------------- sharing

std::shared_ptr<TRorazodIcon> TIconSharing::Stored(std::span<const uint8_t> bytes)
{
    // The hash only narrows the search; the bytes are compared as well, so two icons with the same
    // key are not mixed up.
    const size_t key = qHashBits(bytes.data(), bytes.size());
    const auto [first, last] = stored_.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (std::ranges::equal(it->second.bytes, bytes))
            return it->second.icon;
    auto icon = std::make_shared<TRorazodIcon>(true);
    icon->LoadFromStored(bytes);
    // The bytes are copied because the span may point into the reader's buffer or the reused
    // spill. Loading comes first, so an icon that fails to load is not entered.
    stored_.emplace(key, StoredEntry{std::vector<uint8_t>(bytes.begin(), bytes.end()), icon});
    return icon;
}

// The first icon with a given content stays, and later equal ones are replaced by it in the
// caller's pointer, which must not be null. An icon held here must not change, as its key comes
// from its content; the reference kept here makes EditIcon copy it first.
void TIconSharing::Share(std::shared_ptr<TRorazodIcon>& icon)
{
    const size_t key = icon->ContentHash();
    const auto [first, last] = held_.equal_range(key);
    for (auto it = first; it != last; ++it) {
        if (it->second->SameContent(*icon)) {
            icon = it->second;
            return;
        }
    }
    held_.emplace(key, icon);
}

// ---------------------------------------------------------------- icon holder

TRorazodImage::TRorazodImage(void* owner) : Owner(owner) {}

const TRorazodIcon& TRorazodImage::EmptyIcon()
{
    static const TRorazodIcon empty(true);
    return empty;
}

// Ask for it just before changing something. A reference from an earlier Icon() call may mean the
// old, shared icon afterwards, and one kept from here would write into an icon that has since
// become shared.
TRorazodIcon& TRorazodImage::EditIcon()
{
    if (!icon_)
        icon_ = std::make_shared<TRorazodIcon>(true);
    else if (icon_.use_count() > 1)
        icon_ = icon_->Clone();
    return *icon_;
}

void TRorazodImage::SetIcon(const TRorazodIcon& icon)
{
    if (&icon == icon_.get())
        return;
    // The sole holder can be overwritten in place. Otherwise a new icon is made, so the other
    // holders keep theirs.
    if (icon_ && icon_.use_count() == 1) {
        icon_->Assign(icon);
        return;
    }
    // A fresh icon would not keep the form byte the assignment keeps.
    const uint8_t version = Icon().IconVersion;
    icon_ = std::make_shared<TRorazodIcon>(true);
    icon_->IconVersion = version;
    icon_->Assign(icon);
}

void TRorazodImage::ShowHideTags(const std::bitset<256>& showSet, const std::bitset<256>& hideSet)
{
    const TRorazodIcon& icon = Icon();
    if (!icon.IsVector)
        return;
    for (int i = 0; i < icon.Elements.Count(); ++i) {
        const TIconElement* e = icon.Elements.GetItem(i);
        // Works out the outcome without changing anything, so a shared icon is copied only if some
        // element really changes. The hide set wins here too.
        const bool visible = hideSet.test(e->Tag) ? false : showSet.test(e->Tag) ? true : e->Visible;
        if (visible != e->Visible) {
            EditIcon().ShowHideTags(showSet, hideSet);
            // Leaves at once: the edit has covered all elements, and `icon` may no longer be the
            // icon held.
            return;
        }
    }
}

void TRorazodImage::SetTagColor(uint8_t tag, int32_t color)
{
    const TRorazodIcon& icon = Icon();
    if (!icon.IsVector)
        return;
    for (int i = 0; i < icon.Elements.Count(); ++i) {
        const TIconElement* e = icon.Elements.GetItem(i);
        // Setting a colour the elements already have must not cost the sharing, so the copy waits
        // for a real difference.
        if (e->Tag == tag && e->Color != color) {
            EditIcon().SetTagColor(tag, color);
            return;
        }
    }
}

void TRorazodImage::SetTextElement(int i, const QString& s)
{
    const TRorazodIcon& icon = Icon();
    if (!icon.IsVector || i < 1 || i > icon.Elements.Count())
        return;
    const TIconElement* e = icon.Elements.GetItem(i - 1);
    // Equal texts may still differ in their buffers; those are not worth a copy.
    if (e->type() == TIconElement::Type::Text && static_cast<const TIconText*>(e)->Text != s)
        EditIcon().SetTextElement(i, s);
}

void TRorazodImage::Assign(const TRorazodImage& source)
{
    if (&source == this)
        return;
    // Sharing gives what TRorazodIcon::Assign would: a vector icon takes
    // form 7, a bitmap keeps this holder's.
    const TRorazodIcon& from = source.Icon();
    // The pointer is shared only where a copy would carry the same version. A vector icon of
    // version 5 goes through SetIcon instead and becomes 7 here, while the source keeps its 5.
    if (from.IconVersion == (from.IsVector ? 7 : Icon().IconVersion))
        icon_ = source.icon_;
    else
        SetIcon(from);
    ScaleIconX = source.ScaleIconX;
    ScaleIconY = source.ScaleIconY;
    PictureOffset = source.PictureOffset;
    PictureWidth = source.PictureWidth;
    PictureRotate = source.PictureRotate;
    PictureTransparent = source.PictureTransparent;
    PictureKind = source.PictureKind;
    // Pictures are not shared as icons are: each holder has its own copy.
    if (source.Picture) {
        if (!Picture)
            Picture = std::make_unique<rz::Picture>();
        *Picture = *source.Picture;
    } else {
        Picture.reset();
    }
}

void TRorazodImage::SaveToStream(QIODevice& s) const
{
    Icon().SaveToStream(s);
    // The fields up to the kind take 1 + 1 + 4 + 4 + 2 + 1 + 1 + 1 = 15 bytes, the number
    // LoadFromStream and SkipStream use.
    WriteUInt8(s, ScaleIconX);
    WriteUInt8(s, ScaleIconY);
    WriteInt32(s, PictureOffset.x());
    WriteInt32(s, PictureOffset.y());
    WriteUInt16(s, PictureWidth);
    WriteBool(s, PictureRotate);
    WriteBool(s, PictureTransparent);
    WriteUInt8(s, PictureKind);
    WritePicture(s, Picture.get());
}

void TRorazodImage::LoadFromStream(TStreamReader& s, uint16_t /*version: same layout in every version*/,
                                   TIconSharing* sharing)
{
    std::vector<uint8_t> own;
    const TStoredIcon stored = TStoredIcon::Gather(s, sharing ? sharing->Spill() : own);
    // With sharing, images whose stored bytes are equal get one icon. Without it the bytes go into
    // a private icon, so other holders of the old one are not affected.
    if (sharing)
        icon_ = sharing->Stored(stored.Bytes());
    else
        EditIcon().LoadFromStored(stored.Bytes());
    s.Skip(qint64(stored.Bytes().size()), "icon");
    // Icon scale, picture offset, width, flags and kind.
    TFieldBlock<15> f(s, 15, "picture fields");
    ScaleIconX = f.UInt8();
    ScaleIconY = f.UInt8();
    // Read in a statement of its own, because the order in which two arguments are evaluated is
    // not fixed and x and y could change places.
    const int32_t x = f.Int32();
    PictureOffset = QPoint(x, f.Int32());
    PictureWidth = f.UInt16();
    PictureRotate = f.Bool();
    PictureTransparent = f.Bool();
    PictureKind = f.UInt8();
    s.PictureField(PictureKind, Picture);
}

void TRorazodImage::ShareIcon(TIconSharing& sharing)
{
    // As an icon read back from its stored form would be: a vector icon
    // takes form 7.
    if (!icon_ || (icon_->IsVector && icon_->IconVersion != 7))
        EditIcon().IconVersion = 7;
    sharing.Share(icon_);
}

// Has to pass exactly the bytes LoadFromStream reads, or whatever follows in the stream is read
// from the wrong place.
void TRorazodImage::SkipStream(TStreamReader& s)
{
    std::vector<uint8_t> spill;
    const TStoredIcon stored = TStoredIcon::Gather(s, spill);
    s.Skip(qint64(stored.Bytes().size()), "icon");
    s.Skip(15, "picture fields");
    const int64_t n = s.Int64("length of a picture");
    // A length of zero or less means that no picture bytes follow.
    if (n > 0)
        s.Skip(n, "picture");
}

void TRorazodImage::FlipBitmap()
{
    if (Icon().IsVector || !Icon().Pixels)
        return;
    IconBitmap& px = *EditIcon().Pixels;
    // Swaps whole runs of 41 cells around the middle: run 1 with run 41, down to run 20 with run
    // 22. Run 21 stays.
    for (int c = 1; c <= 20; ++c)
        std::swap_ranges(px.begin() + (c - 1) * 41, px.begin() + c * 41, px.begin() + (41 - c) * 41);
}

void TRorazodImage::PutPixelsInto(const uint8_t* table, int last, IconBitmap& buffer)
{
    // `last` is the index of the last entry and not a count, so the table needs 3 * (last + 1)
    // bytes; -1 writes nothing.
    for (int i = 0; i <= last; ++i) {
        const int c = table[3 * i], r = table[3 * i + 1];
        // Both numbers count from 1, and an entry outside 1 to 41 is skipped. The entry 2, 3 sets
        // cell 1 * 41 + 2 = 43.
        if (c >= 1 && c <= 41 && r >= 1 && r <= 41)
            buffer[size_t((c - 1) * 41 + (r - 1))] = table[3 * i + 2];
    }
}

void TRorazodImage::PutPixels(const uint8_t* table, int last)
{
    // Tested through Icon(), so a shared vector icon is not copied for nothing.
    if (!Icon().Pixels)
        return;  // a vector icon has no cells
    PutPixelsInto(table, last, *EditIcon().Pixels);
}

} // namespace rz
