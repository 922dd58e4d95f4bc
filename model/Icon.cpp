#include "model/Icon.h"
#include "model/FieldBlock.h"

#include "services/FieldCursor.h"
#include "services/IconPalette.h"
#include "common/Cp1252.h"

#include <QIODevice>
#include <QHashFunctions>
#include <QVariant>
#include <QtEndian>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cstring>
#include <vector>

namespace rz {

const char* const IconFontNames[9] = {"Arial", "Arial", "System", "MS Sans Serif", "Arial Narrow",
                                      "Comic Sans MS", "Courier", "Times New Roman", "Symbol"};
const char* const OutputMarkerTexts[5] = {"S", "I", "U", "UI", "PE"};
const char* const OldRequestLabels[13] = {"REQ", "TAC", "MOD", "BRH", "SWT", "STA", "SOU",
                                          "INI", "OUT", "LFW", "M59", "UM", "FRQ"};

// ---------------------------------------------------------------- elements

void TIconShape::SetPointCount(int n)
{
    if (n < 0 || n == PointCount())
        return;
    Points.resize(size_t(n));
}

QPoint PointAt(const std::vector<QPoint>& pts, int i)
{
    return i >= 1 && size_t(i) <= pts.size() ? pts[size_t(i - 1)] : QPoint();
}

void SetPointAt(std::vector<QPoint>& pts, int i, QPoint p)
{
    if (i < 1)
        return;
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
    if (&source == this)
        return;
    items_.clear();
    items_.reserve(source.items_.size());
    for (const auto& e : source.items_)
        items_.push_back(e->clone());
}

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

void TIconElementList::LoadFromStream(QIODevice& s, uint16_t /*version: same layout in every version*/, bool append)
{
    if (!append)
        items_.clear();
    const int32_t n = ReadInt32(s, "icon element count");
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t kind = ReadUInt8(s, "icon element kind");
        if (kind == 1) {
            auto sh = std::make_unique<TIconShape>();
            // Visible, Tag, Kind, Color, PenStyle, PenWidth, BrushColor,
            // BrushStyle and the point count.
            TFieldBlock<18> f(s, 18, "icon shape");
            sh->Visible = f.Bool();
            sh->Tag = f.UInt8();
            sh->Kind = f.UInt8();
            sh->Color = f.Int32();
            sh->PenStyle = f.UInt8();
            sh->PenWidth = f.UInt8();
            sh->BrushColor = f.Int32();
            sh->BrushStyle = f.UInt8();
            const int32_t pc = f.Int32();
            if (pc > 0) {
                RequireBytes(s, qint64(pc) * 8, "icon shape points");
                std::vector<uint8_t> raw(size_t(pc) * 8);
                ReadExact(s, raw.data(), qint64(raw.size()), "icon shape points");
                sh->Points.resize(size_t(pc));
                const uint8_t* p = raw.data();
                for (QPoint& pt : sh->Points) {
                    pt = QPoint(qFromLittleEndian<int32_t>(p), qFromLittleEndian<int32_t>(p + 4));
                    p += 8;
                }
            }
            items_.push_back(std::move(sh));
        } else {
            auto tx = std::make_unique<TIconText>();
            // Visible, Tag, PosX, PosY, FontIdx, FontSize, Color and Flags.
            TFieldBlock<17> f(s, 17, "icon text");
            tx->Visible = f.Bool();
            tx->Tag = f.UInt8();
            tx->PosX = f.Int32();
            tx->PosY = f.Int32();
            tx->FontIdx = f.UInt8();
            tx->FontSize = f.UInt8();
            tx->Color = f.Int32();
            tx->Flags = f.UInt8();
            tx->Text = ReadWideStr(s);
            items_.push_back(std::move(tx));
        }
    }
}

namespace {

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

int intAttr(const QXmlStreamAttributes& a, const char* name, int def)
{
    bool ok = false;
    const int v = a.value(QLatin1String(name)).toInt(&ok);
    return ok ? v : def;
}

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
            w.writeAttribute(QStringLiteral("FontAttrib"), QString::number(tx.GetFontAttrib()));
            w.writeAttribute(QStringLiteral("Angle"), QString::number(tx.GetAngle()));
            w.writeAttribute(QStringLiteral("Rotate"), boolText(tx.GetRotate()));
            w.writeCharacters(tx.Text);
            w.writeEndElement();
        }
    }
}

void TIconElementList::ReadXML(QXmlStreamReader& r, QStringList* outOfRange)
{
    items_.clear();
    int element = 0;
    while (r.readNextStartElement()) {
        const QString name = r.name().toString().toUpper();
        const QXmlStreamAttributes a = r.attributes();
        ++element;
        // One byte fields: a number beyond a byte takes the default.
        auto byteAttr = [&](const char* attr, int def) {
            const int v = intAttr(a, attr, def);
            if (v >= 0 && v <= 255)
                return uint8_t(v);
            if (outOfRange)
                *outOfRange << r.name().toString() + QLatin1Char(' ') + QString::number(element) +
                                   QStringLiteral(": ") + QLatin1String(attr) + QStringLiteral("=\"") +
                                   a.value(QLatin1String(attr)).toString() + QLatin1Char('"');
            return uint8_t(def);
        };
        if (name == QLatin1String("ICON_SHAPE")) {
            auto sh = std::make_unique<TIconShape>();
            sh->Kind = byteAttr("Kind", 0);
            sh->Visible = boolAttr(a, "Visible", true);
            sh->Tag = byteAttr("Tag", 0);
            sh->Color = intAttr(a, "PenColor", 0);
            sh->PenStyle = byteAttr("PenStyle", 0);
            sh->PenWidth = byteAttr("PenWidth", 1);
            sh->BrushColor = intAttr(a, "BrushColor", 0);
            sh->BrushStyle = byteAttr("BrushStyle", 0);
            // Every child counts as a point, whatever its name.
            while (r.readNextStartElement()) {
                const QXmlStreamAttributes pa = r.attributes();
                sh->Points.emplace_back(intAttr(pa, "X", 0), intAttr(pa, "Y", 0));
                r.skipCurrentElement();
            }
            items_.push_back(std::move(sh));
        } else if (name == QLatin1String("ICON_TEXT")) {
            auto tx = std::make_unique<TIconText>();
            tx->Visible = boolAttr(a, "Visible", true);
            tx->Tag = byteAttr("Tag", 0);
            tx->PosX = intAttr(a, "PosX", 0);
            tx->PosY = intAttr(a, "PosY", 0);
            tx->FontIdx = byteAttr("FontIdx", 0);
            tx->FontSize = byteAttr("FontSize", 0);
            tx->Color = intAttr(a, "FontColor", 0);
            tx->SetFontAttrib(byteAttr("FontAttrib", 0));
            tx->SetAngle(intAttr(a, "Angle", 0));
            tx->SetRotate(boolAttr(a, "Rotate", true));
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
    if (!asVector)
        Pixels = std::make_unique<IconBitmap>(IconBitmap{});
}

void TRorazodIcon::SetVectorMode(bool v)
{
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
    SetVectorMode(false);
    *Pixels = cells;
}

QString TRorazodIcon::BitmapToHex() const
{
    static const char digits[] = "0123456789ABCDEF";
    const IconBitmap cells = GetBitmap();
    QString out;
    out.reserve(2 * kIconCells);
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
    for (int i = 0; i < kIconCells && 2 * i + 1 < hex.size(); ++i) {
        const int hi = nibble(hex[2 * i]);
        const int lo = nibble(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return;
        (*Pixels)[size_t(i)] = uint8_t(hi * 16 + lo);
    }
}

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
        if (hideSet.test(e->Tag))
            e->Visible = false;
    }
}

void TRorazodIcon::SetTagColor(uint8_t tag, int32_t color)
{
    if (!IsVector)
        return;
    for (int i = 0; i < Elements.Count(); ++i)
        if (Elements.GetItem(i)->Tag == tag)
            Elements.GetItem(i)->Color = color;
}

void TRorazodIcon::Assign(const TRorazodIcon& source)
{
    if (&source == this)
        return;
    SetVectorMode(source.IsVector);
    BRect = source.BRect;
    ExtPX = source.ExtPX;
    ExtPY = source.ExtPY;
    if (source.IsVector) {
        IconVersion = 7;
        Elements.Assign(source.Elements);
    } else {
        *Pixels = source.GetBitmap();
    }
}

void TRorazodIcon::SaveToStream(QIODevice& s) const
{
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

void TRorazodIcon::LoadFromStream(QIODevice& s, uint16_t /*version: same layout in every version*/)
{
    std::vector<uint8_t> bytes;
    ReadStoredBytes(s, bytes);
    LoadFromStoredBytes(bytes);
}

namespace {

constexpr size_t kIconHeaderSize = 26;  // version, form, rectangle and marker point
constexpr size_t kShapeFieldsSize = 18;
constexpr size_t kTextFieldsSize = 17;

int32_t int32At(const uint8_t* p) { return qFromLittleEndian<int32_t>(p); }

// The length of the stored icon at p when all of it lies in the n bytes
// there; -1 when it runs past them.
qint64 storedIconLength(const char* at, qint64 n)
{
    const auto* p = reinterpret_cast<const uint8_t*>(at);
    qint64 len = qint64(kIconHeaderSize);
    if (n < len)
        return -1;
    if (p[1] == 0)
        return len + qint64(kIconCells) <= n ? len + qint64(kIconCells) : -1;
    // Each step checks that what it looks at lies in the bytes.
    auto fits = [&](qint64 more) { return more <= n - len; };
    if (!fits(4))
        return -1;
    const int32_t count = int32At(p + len);
    len += 4;
    for (int32_t i = 0; i < count; ++i) {
        if (!fits(1))
            return -1;
        const bool shape = p[len] == 1;
        len += 1;
        if (shape) {
            if (!fits(qint64(kShapeFieldsSize)))
                return -1;
            const int32_t pc = int32At(p + len + 14);
            len += qint64(kShapeFieldsSize);
            if (pc > 0) {
                if (!fits(qint64(pc) * 8))
                    return -1;
                len += qint64(pc) * 8;
            }
        } else {
            if (!fits(qint64(kTextFieldsSize) + 4))
                return -1;
            const int32_t chars = int32At(p + len + qint64(kTextFieldsSize));
            len += qint64(kTextFieldsSize) + 4;
            if (chars > 0) {
                if (!fits(qint64(chars) * 2))
                    return -1;
                len += qint64(chars) * 2;
            }
        }
    }
    return len;
}

// The length of the stored icon at the cursor when all of it lies in the
// piece in hand (where `at` then shows it); -1 otherwise.
qint64 iconInHand(TFieldCursor& in, const char*& at)
{
    const qint64 ahead = in.Ahead(at);
    return ahead > 0 ? storedIconLength(at, ahead) : -1;
}

} // namespace

void TRorazodIcon::ReadStoredBytes(QIODevice& s, std::vector<uint8_t>& bytes)
{
    TFieldCursor in(s);
    ReadStoredBytes(in, bytes);
}

void TRorazodIcon::ReadStoredBytes(TFieldCursor& in, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    // An icon in the piece in hand is measured there and copied whole.
    const char* ahead = nullptr;
    if (const qint64 len = iconInHand(in, ahead); len >= 0) {
        bytes.assign(ahead, ahead + len);
        in.Advance(len);
        return;
    }
    // Appends n bytes from the stream; returns where they start.
    auto take = [&](qint64 n, const char* what) {
        const size_t at = bytes.size();
        bytes.resize(at + size_t(n));
        in.Bytes(bytes.data() + at, n, what);
        return at;
    };
    // A stored count is checked against what is left before it sizes the bytes.
    auto require = [&](qint64 n, const char* what) {
        if (n > in.Left())
            RequireBytes(in.Device(), n, what);
    };
    take(kIconHeaderSize, "icon header");
    if (bytes[1] == 0) {
        take(kIconCells, "icon bitmap");
        return;
    }
    // Each take may move the bytes: the position is taken before the address.
    size_t at = take(4, "icon element count");
    const int32_t n = int32At(bytes.data() + at);
    for (int32_t i = 0; i < n; ++i) {
        at = take(1, "icon element kind");
        if (bytes[at] == 1) {
            at = take(kShapeFieldsSize, "icon shape");
            const int32_t pc = int32At(bytes.data() + at + 14);  // after the fields before the point count
            if (pc > 0) {
                require(qint64(pc) * 8, "icon shape points");
                take(qint64(pc) * 8, "icon shape points");
            }
        } else {
            take(kTextFieldsSize, "icon text");
            at = take(4, "length of a text");
            const int32_t len = int32At(bytes.data() + at);
            if (len > 0) {
                require(qint64(len) * 2, "text");
                take(qint64(len) * 2, "text");
            }
        }
    }
}

void TRorazodIcon::LoadFromStoredBytes(const std::vector<uint8_t>& bytes)
{
    const uint8_t* p = bytes.data();
    auto u8 = [&p] { return *p++; };
    auto i32 = [&p] {
        const int32_t v = int32At(p);
        p += 4;
        return v;
    };
    u8();  // the stored version is not kept
    const bool vec = u8() != 0;
    IconRect r;
    r.Left = i32();
    r.Top = i32();
    r.Right = i32();
    r.Bottom = i32();
    BRect = r;
    ExtPX = i32();
    ExtPY = i32();
    SetVectorMode(vec);
    if (!vec) {
        std::memcpy(Pixels->data(), p, kIconCells);
        return;
    }
    Elements.Clear();
    const int32_t n = i32();
    for (int32_t i = 0; i < n; ++i) {
        if (u8() == 1) {
            auto sh = std::make_unique<TIconShape>();
            sh->Visible = u8() != 0;
            sh->Tag = u8();
            sh->Kind = u8();
            sh->Color = i32();
            sh->PenStyle = u8();
            sh->PenWidth = u8();
            sh->BrushColor = i32();
            sh->BrushStyle = u8();
            const int32_t pc = i32();
            if (pc > 0) {
                sh->Points.resize(size_t(pc));
                for (QPoint& pt : sh->Points) {
                    const int32_t x = i32();
                    pt = QPoint(x, i32());
                }
            }
            Elements.Add(std::move(sh));
        } else {
            auto tx = std::make_unique<TIconText>();
            tx->Visible = u8() != 0;
            tx->Tag = u8();
            tx->PosX = i32();
            tx->PosY = i32();
            tx->FontIdx = u8();
            tx->FontSize = u8();
            tx->Color = i32();
            tx->Flags = u8();
            const int32_t len = i32();
            if (len > 0) {
                tx->Text.resize(len);
                char16_t* c = reinterpret_cast<char16_t*>(tx->Text.data());
                for (int32_t k = 0; k < len; ++k, p += 2)
                    c[k] = qFromLittleEndian<char16_t>(p);
            }
            Elements.Add(std::move(tx));
        }
    }
}

std::shared_ptr<TRorazodIcon> TRorazodIcon::Clone() const
{
    auto copy = std::make_shared<TRorazodIcon>(*this);
    copy->IconVersion = IconVersion;
    return copy;
}

// ---------------------------------------------------------------- packed record

namespace {

constexpr int kHeaderSize = 7;

uint8_t* slotAt(IconRecord& rec, int k) { return rec.data() + kHeaderSize + kIconRecordSlotSize * (k - 1); }
const uint8_t* slotAt(const IconRecord& rec, int k) { return rec.data() + kHeaderSize + kIconRecordSlotSize * (k - 1); }

uint8_t sbyte(int32_t v) { return uint8_t(int8_t(v)); }
int32_t fromSbyte(uint8_t b) { return int8_t(b); }

uint8_t packChar(QChar ch)
{
    unsigned char b = '?';
    if (!common::unicodeToCp1252(ch.unicode(), b))
        b = '?';
    return b;
}

QChar unpackChar(uint8_t b) { return QChar(char16_t(common::cp1252ToUnicode(b))); }

} // namespace

bool TRorazodIcon::ToIconRecord(IconRecord& rec, int* elementsWritten) const
{
    rec.fill(0);
    if (elementsWritten)
        *elementsWritten = 0;
    if (!IsVector) {
        rec = GetBitmap();
        return true;
    }
    rec[0] = IconVersion;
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
            for (int p = 0; p < std::min(4, sh.PointCount()); ++p) {
                slot[5 + 2 * p] = sbyte(sh.Points[size_t(p)].x());
                slot[6 + 2 * p] = sbyte(sh.Points[size_t(p)].y());
            }
            slot[13] = ColorToIconIndex(IconColor(sh.Color));
            slot[14] = ColorToIconIndex(IconColor(sh.BrushColor));
            slot[15] = sh.PenStyle;
            slot[16] = sh.BrushStyle;
            slot[17] = sh.PenWidth;
            uint8_t* cont = nullptr;
            for (int n = 0; n + 4 < sh.PointCount(); ++n) {
                if (n % 9 == 0) {
                    if (++k > kIconRecordSlots) {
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
            for (int c = 0; c < std::min(8, len); ++c)
                slot[10 + c] = packChar(tx.Text[c]);
            uint8_t* cont = nullptr;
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
        ++k;
        if (elementsWritten)
            ++*elementsWritten;
    }
    return true;
}

void TRorazodIcon::FromIconRecord(const IconRecord& rec, bool isVector)
{
    SetVectorMode(isVector);
    if (!isVector) {
        *Pixels = rec;
        return;
    }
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
        if (slot[3] == 0)
            break;
        if (slot[3] == 1) {
            auto sh = std::make_unique<TIconShape>();
            sh->Visible = slot[0] != 0;
            sh->Tag = slot[1];
            sh->Kind = slot[4];
            int count = slot[2];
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
            for (int n = 0; n + 4 < count; ++n) {
                if (n % 9 == 0) {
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
            if (!text.trimmed().isEmpty())
                Elements.Add(std::move(tx));
        }
        ++k;
    }
}

// ---------------------------------------------------------------- icon holder

// ---------------------------------------------------------------- sharing

std::shared_ptr<TRorazodIcon> TIconSharing::Share(const std::vector<uint8_t>& bytes)
{
    const size_t key = qHashBits(bytes.data(), bytes.size());
    const auto [first, last] = icons_.equal_range(key);
    for (auto it = first; it != last; ++it)
        if (it->second.bytes == bytes)
            return it->second.icon;
    auto icon = std::make_shared<TRorazodIcon>(true);
    icon->LoadFromStoredBytes(bytes);
    icons_.emplace(key, Entry{bytes, icon});
    return icon;
}

namespace {

constexpr const char* kIconSharingProperty = "rzIconSharing";

} // namespace

IconSharingScope::IconSharingScope(QIODevice& s) : device_(s)
{
    if (!Of(s)) {
        owned_ = std::make_unique<TIconSharing>();
        device_.setProperty(kIconSharingProperty, QVariant::fromValue(static_cast<void*>(owned_.get())));
    }
}

IconSharingScope::~IconSharingScope()
{
    if (owned_)
        device_.setProperty(kIconSharingProperty, QVariant());
}

TIconSharing* IconSharingScope::Of(const QIODevice& s)
{
    return static_cast<TIconSharing*>(s.property(kIconSharingProperty).value<void*>());
}

// ---------------------------------------------------------------- icon holder

TRorazodImage::TRorazodImage(void* owner) : Owner(owner) {}

const TRorazodIcon& TRorazodImage::EmptyIcon()
{
    static const TRorazodIcon empty(true);
    return empty;
}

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
        const bool visible = hideSet.test(e->Tag) ? false : showSet.test(e->Tag) ? true : e->Visible;
        if (visible != e->Visible) {
            EditIcon().ShowHideTags(showSet, hideSet);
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

void TRorazodImage::LoadFromStream(QIODevice& s, uint16_t /*version: same layout in every version*/)
{
    if (TIconSharing* sharing = IconSharingScope::Of(s)) {
        TRorazodIcon::ReadStoredBytes(s, sharing->Buffer());
        icon_ = sharing->Share(sharing->Buffer());
    } else {
        std::vector<uint8_t> bytes;
        TRorazodIcon::ReadStoredBytes(s, bytes);
        EditIcon().LoadFromStoredBytes(bytes);
    }
    // Icon scale, picture offset, width, flags and kind.
    TFieldBlock<15> f(s, 15, "picture fields");
    ScaleIconX = f.UInt8();
    ScaleIconY = f.UInt8();
    const int32_t x = f.Int32();
    PictureOffset = QPoint(x, f.Int32());
    PictureWidth = f.UInt16();
    PictureRotate = f.Bool();
    PictureTransparent = f.Bool();
    PictureKind = f.UInt8();
    ReadPicture(s, PictureKind, Picture);
}

void TRorazodImage::SkipStream(QIODevice& s)
{
    TFieldCursor in(s);
    SkipStream(in);
}

void TRorazodImage::SkipStream(TFieldCursor& in)
{
    // An icon in the piece in hand is passed by its measured length; one
    // across a border is gathered as a load would.
    const char* at = nullptr;
    if (const qint64 len = iconInHand(in, at); len >= 0) {
        in.Advance(len);
    } else {
        std::vector<uint8_t> own;
        TIconSharing* sharing = IconSharingScope::Of(in.Device());
        TRorazodIcon::ReadStoredBytes(in, sharing ? sharing->Buffer() : own);
    }
    in.Skip(15, "picture fields");
    const int64_t n = in.Int64("length of a picture");
    if (n > 0)
        in.Skip(n, "picture");
}

void TRorazodImage::FlipBitmap()
{
    if (Icon().IsVector || !Icon().Pixels)
        return;
    IconBitmap& px = *EditIcon().Pixels;
    for (int c = 1; c <= 20; ++c)
        std::swap_ranges(px.begin() + (c - 1) * 41, px.begin() + c * 41, px.begin() + (41 - c) * 41);
}

void TRorazodImage::PutPixelsInto(const uint8_t* table, int last, IconBitmap& buffer)
{
    for (int i = 0; i <= last; ++i) {
        const int c = table[3 * i], r = table[3 * i + 1];
        if (c >= 1 && c <= 41 && r >= 1 && r <= 41)
            buffer[size_t((c - 1) * 41 + (r - 1))] = table[3 * i + 2];
    }
}

void TRorazodImage::PutPixels(const uint8_t* table, int last)
{
    if (!Icon().Pixels)
        return;  // a vector icon has no cells
    PutPixelsInto(table, last, *EditIcon().Pixels);
}

} // namespace rz
