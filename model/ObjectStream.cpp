/*
 * Reads and writes circuit objects as binary records, each a two-byte type code followed by the
 * object's fields, which after version 7.4 begin with a length. Saving lets the object write
 * itself with a provisional length, then goes back to fill it in. Loading makes an object from the
 * code, lets it read itself, checks the length, fixes up components and adds the object to its
 * list. The readers follow older layouts too, while the writers produce the newest, so both sides
 * must change together. Classes without a reader of their own keep their remaining bytes for the
 * next save.
 */
#include "model/ObjectStream.h"
#include "services/StreamReader.h"

#include "services/MsgBoxes.h"
#include "services/ScriptedUiServices.h"
#include "common/Cp1252.h"
#include "model/ComponentLibrary.h"
#include "model/Connections.h"
#include "model/Groups.h"
#include "model/Plot.h"
#include "model/Scrambler.h"
#include "model/Template.h"
#include "model/TextSharing.h"
#include "model/components/ComponentClasses.h"
#include "model/decorations/Decorations.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <memory>
#include <cstring>
#include <typeinfo>

namespace rz {

// Declared ahead because the readers in the unnamed namespace call it; the definition stands with
// the field functions below.
void checkStoredValue(const TValue& v, const QString& field);

namespace {

// Marks a help text stored scrambled. Earlier files keep every help text in
// clear, and no help text of theirs begins with a control character.
const QString& scrambledHelpMark()
{
    static const QString mark = QStringLiteral("\x01SCRAMBLED\x01");
    return mark;
}

// A protected component's help text may hold a copy of its model text (a
// model read from a file takes its text as help): it is stored scrambled as
// the data string is.
QString ScrambledHelp(const QString& help)
{
    // An empty text gets no mark and is stored empty, which UnscrambledHelp returns as it is.
    if (help.isEmpty())
        return help;
    // UTF-8 keeps characters outside Latin-1 before scrambling. The scrambled bytes then become
    // one character each, so that toLatin1 in UnscrambledHelp gives back the same bytes.
    return scrambledHelpMark() + QString::fromLatin1(EncryptText(help.toUtf8(), StreamScramblerKey()));
}

QString UnscrambledHelp(const QString& stored)
{
    // The mark alone decides, not the component's protected flag, so help stored in clear passes
    // through unchanged.
    if (!stored.startsWith(scrambledHelpMark()))
        return stored;
    return QString::fromUtf8(
        DecryptText(stored.mid(scrambledHelpMark().size()).toLatin1(), StreamScramblerKey()));
}

// The fields fill it exactly: kind 1, deck name 7, name 13, four coordinates 16, flags 13,
// inheritance 2, compiled node 4, reserved 8. Both readNode and WriteNodeRecord use these offsets.
constexpr int kNodeRecordSize = 64;
// Smallest records, for checking stored counts against what is left.
constexpr qint64 kMinDataRecord = 9 + 4 + 8 + 13 + 13 + 4 + 8;
// The old layout has three doubles (24 bytes) where the newer one has two singles (8), which makes
// 75 bytes against 59.
constexpr qint64 kMinOldDataRecord = 9 + 4 + 24 + 13 + 13 + 4 + 8;
// Type code and length field.
constexpr qint64 kMinObject = 2 + 8;
// Type code, value record, the length of an empty caption, caption position and caption angle: 25
// bytes, with no record length among them.
constexpr qint64 kMinOldObject = 2 + 9 + 4 + 8 + 2;

void putLE32(uint8_t* p, uint32_t v)
{
    // Shifting puts the low byte first whatever the byte order of the host.
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
uint32_t getLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Fills width + 1 bytes at p: the length, the text and zeros up to the full width, so the fields
// after it keep their offsets. The width must fit the length byte, so it may be 255 at most.
void putShort(uint8_t* p, const QString& text, int width)
{
    const std::string b = TextToAnsi(text.left(width));
    // The first cut counted characters, this one counts converted bytes, and the copy below must
    // stay inside the field.
    const int n = std::min<int>(int(b.size()), width);
    p[0] = uint8_t(n);
    std::memset(p + 1, 0, size_t(width));
    std::memcpy(p + 1, b.data(), size_t(n));
}
std::string_view shortBytes(const uint8_t* p, int width)
{
    // A damaged length byte cannot lead past the field: 200 in a field of width 12 gives 12 bytes.
    // The view points into p and lives no longer than those bytes.
    const int n = std::min<int>(p[0], width);
    return {reinterpret_cast<const char*>(p + 1), size_t(n)};
}
QString getShort(const uint8_t* p, int width)
{
    return AnsiToText(shortBytes(p, width));
}

// A stored count of records that each take at least `minSize` bytes.
void checkCount(qint64 left, int64_t count, qint64 minSize, const char* what)
{
    if (count < 0)
        throw EStreamError(std::string("Negative ") + what + ": " + std::to_string(count));
    // Dividing avoids the overflow that multiplying a huge stored count could cause. With 590
    // bytes left and records of at least 59, a count of 10 passes and 11 is refused, before memory
    // is set aside for it.
    if (count > left / minSize)
        throw EStreamError(std::string("The ") + what + " " + std::to_string(count) +
                           " is larger than the rest of the stream can hold");
}

// The classes whose own fields come after the component record.
bool compHasOwnFields(ObjClass c)
{
    // CreateStreamObject asks this when a class has no maker. A class with extra fields that is
    // missing here would be read as a plain component, and the length check in LoadObjectList
    // would refuse its record.
    switch (c) {
    case ObjClass::USP:
    case ObjClass::Probe:
    case ObjClass::Line3:
    case ObjClass::Bus3:
    case ObjClass::SM:
    case ObjClass::Model:
    case ObjClass::Type94:
    case ObjClass::COMTRADE:
    case ObjClass::LCC:
    case ObjClass::BCTRAN:
    case ObjClass::XFMR:
        return true;
    default:
        return false;
    }
}

// Peeks the 8-byte record length at the stream position and checks it.
int64_t peekRecordLength(TStreamReader& s)
{
    int64_t len = 0;
    // When the eight bytes cannot be had in one piece they are read normally and the position is
    // put back. Either way the caller still stands at the length field.
    if (const char* p = s.Peek(8)) {
        len = qFromLittleEndian<int64_t>(p);
    } else {
        const qint64 at = s.Pos();
        len = s.Int64("record length");
        s.Seek(at);
    }
    // The length counts its own eight bytes, so 8 is the smallest valid value, and Left() is
    // measured from the start of the field as well.
    if (len < 8 || len > s.Left())
        throw EStreamError("Record length " + std::to_string(len) + " does not fit the " +
                           std::to_string(s.Left()) + " bytes left");
    return len;
}

// The bytes of a record after what the known part consumed, up to its end.
QByteArray readRest(TStreamReader& s, qint64 recordStart, int64_t len)
{
    // For a record at 100 with length 50, a reader now at 130 leaves 20 bytes to keep. A negative
    // result means the known fields have already run into the next record.
    const qint64 rest = recordStart + len - s.Pos();
    if (rest < 0)
        throw EStreamError("Record fields run past the record length");
    QByteArray b(rest, Qt::Uninitialized);
    s.Bytes(b.data(), rest, "kept fields");
    return b;
}

// Old records carry no length, so there is no telling where the fields of a class without its own
// reader end. Refusing is the way left to avoid reading the next object from the wrong place.
[[noreturn]] void oldLayoutUnreadable(const TRorazodObject& obj)
{
    throw EStreamError(("Records of " + ObjClassName(obj.Class()) +
                        " in files of version 7.4 or older cannot be read by this program")
                           .toStdString());
}

// Groups and connections are made by CreateObject wherever objects are
// made, not only when a stream is read.
const bool kClassesRegistered = [] {
    // These calls run during static initialisation, so the functions must not count on static
    // objects of other files being ready.
    RegisterGroupClass();
    RegisterConnClass();
    RegisterComponentClasses();
    RegisterPlotClass();
    RegisterDecorationClasses();
    return true;
}();

// ---------------------------------------------------------------- record readers
//
// A list read hands its context to the records: from its table of texts
// the repeated names, units and values are taken as they are read, and from
// its table of icons the repeated icons. A record read on its own has none.

// A short string field: a length byte and `width` character positions.
class ShortField {
public:
    // The text's bytes, where they lie or in this field's own buffer.
    std::string_view Read(TStreamReader& in, int width, const char* what)
    {
        // The view returned may point into the reader's memory or into buf_, so its text has to be
        // taken before the stream is read further or the field is used again.
        const qint64 size = width + 1;
        const auto* p = reinterpret_cast<const uint8_t*>(in.Peek(size));
        if (p) {
            in.Advance(size);
        } else {
            buf_.fill(0);
            in.Bytes(buf_.data(), size, what);
            p = buf_.data();
        }
        return shortBytes(p, width);
    }

private:
    // Room for the longest short string, a length byte and 255 characters. It is filled when the
    // field cannot be peeked in one piece.
    std::array<uint8_t, 256> buf_;
};

// The text of stored bytes, from the read's table when there is one.
QString textOf(TTextSharing* texts, std::string_view raw)
{
    // Empty bytes skip the table lookup.
    return texts && !raw.empty() ? texts->Stored(raw).get() : AnsiToText(raw);
}
TSharedText sharedTextOf(TTextSharing* texts, std::string_view raw)
{
    return texts ? texts->Stored(raw) : TSharedText(AnsiToText(raw));
}

// Values whose text must convert (see checkStoredValue).
bool isCheckedValue(const TValue& v)
{
    return v.Kind == TValue::vkBoolean || v.Kind == TValue::vkInteger;
}

QPoint readPoint(TStreamReader& in, const char* what)
{
    // Separate statements fix the order of the two reads, x before y, as WritePoint stores them.
    const int32_t x = in.Int32(what);
    const int32_t y = in.Int32(what);
    return {x, y};
}

// Reads a value in either layout. After 7.4 it is a kind, a text of free length and a single.
// Before that it is nine bytes, a kind and eight bytes whose meaning depends on it, which are
// turned into the text the newer layout would hold.
void readValue(TStreamReader& in, TTextSharing* texts, TValue& v, uint16_t version)
{
    v.VarIndex = 0;
    if (IsAfter74(version)) {
        v.Kind = in.UInt8("value kind");
        std::string spill;
        v.Text = textOf(texts, in.AnsiBytes(spill));
        v.Float = in.Single("value");
        return;
    }
    // For the integer kind, the bytes 2C 01 00 00 after the kind give the text "300". A kind not
    // listed leaves the text empty, but its nine bytes are still consumed.
    uint8_t b[9];
    in.Bytes(b, 9, "value");
    v.Kind = b[0];
    v.Float = 0;
    v.Text.clear();
    switch (v.Kind) {
    case TValue::vkNumber: {
        double d = 0;
        std::memcpy(&d, b + 1, 8);  // little-endian hosts only, as the whole stream layer
        v.Text = FormatValueNumber(d);
        break;
    }
    case TValue::vkVariable: v.Text = getShort(b + 1, 7); break;
    case TValue::vkBoolean: v.Text = b[1] ? QStringLiteral("-1") : QStringLiteral("0"); break;
    case TValue::vkInteger: v.Text = QString::number(int32_t(getLE32(b + 1))); break;
    default: break;
    }
    // The texts above were built here and not taken from stored bytes, so they have not been
    // through the table yet.
    if (texts)
        texts->Share(v.Text);
}

void readNode(TStreamReader& in, TTextSharing* texts, TNode& n)
{
    std::array<uint8_t, kNodeRecordSize> buf;
    // Decodes straight from the reader's memory when the record lies there in one piece, and from
    // a local copy otherwise.
    const auto* b = reinterpret_cast<const uint8_t*>(in.Peek(kNodeRecordSize));
    if (b) {
        in.Advance(kNodeRecordSize);
    } else {
        in.Bytes(buf.data(), kNodeRecordSize, "node record");
        b = buf.data();
    }
    n.Kind = b[0];
    n.DeckName = textOf(texts, shortBytes(&b[1], 6));
    n.Name = sharedTextOf(texts, shortBytes(&b[8], 12));
    // Coordinates are put together byte by byte because they lie at odd offsets, where a direct
    // 32-bit access would be misaligned.
    n.LabelPos = QPoint(int32_t(getLE32(&b[21])), int32_t(getLE32(&b[25])));
    n.Position = QPoint(int32_t(getLE32(&b[29])), int32_t(getLE32(&b[33])));
    n.BorderPos = b[37];
    n.UserNamed = b[38] != 0;
    n.NameOut = b[39] != 0;
    n.Ground = b[40];
    n.PhaseIndex = b[41];
    n.PhaseOrder = b[42];
    n.NumPhases = b[43];
    n.Error = b[44] != 0;
    n.ShortCir = b[45] != 0;
    n.Enabled = b[46] != 0;
    n.Internal = b[47] != 0;
    n.Referenced = b[48] != 0;
    n.Marked = b[49] != 0;
    n.Inherited = uint16_t(b[50] | b[51] << 8);
    n.CompiledNode = int32_t(getLE32(&b[52]));
    std::memcpy(n.Reserved.data(), &b[56], 8);
}

void readData(TStreamReader& in, TTextSharing* texts, TData& d, uint16_t version)
{
    readValue(in, texts, d.Value, version);
    uint8_t flags[4];
    in.Bytes(flags, 4, "data flags");
    d.Param = flags[0] != 0;
    d.Digits = flags[1];
    d.DigitsHigh = flags[2];
    d.Page = flags[3];
    if (IsAfter74(version)) {
        d.Min = in.Single("data minimum");
        d.Max = in.Single("data maximum");
    } else {
        d.Min = float(in.Double("data minimum"));
        d.Max = float(in.Double("data maximum"));
        // The old value record has no number of its own, so readValue left Float at 0. The default
        // stored after the limits fills it, which is why this must follow the value.
        d.Value.Float = float(in.Double("data default"));
    }
    ShortField field;
    d.Name = sharedTextOf(texts, field.Read(in, 12, "data name"));
    d.Unit = sharedTextOf(texts, field.Read(in, 12, "data unit"));
    d.Inherited = in.Int32("data inheritance");
    in.Bytes(d.Reserved.data(), 8, "data record");
    // The first reserved byte doubles as the range-end flags, but counts as such only with the
    // kEndsKnown bit set. Otherwise Ends is 0 and the byte stays in Reserved, from where
    // WriteDataRecord returns it.
    d.Ends = (d.Reserved[0] & kEndsKnown) ? d.Reserved[0] : 0;
    // Tested here as well, so that the field name for the message is not put together for values
    // that need no check.
    if (isCheckedValue(d.Value))
        checkStoredValue(d.Value, QStringLiteral("Data item ") + d.Name);
}

void readBase(TStreamReader& in, TTextSharing* texts, TRorazodObject& obj, uint16_t version)
{
    // The length is passed over here; the callers that need it have peeked at it before this
    // point.
    if (IsAfter74(version))
        in.Int64("record length");
    TValue hidden;
    // Read into a local value first, so that a flag that does not convert is refused before it
    // reaches the object.
    readValue(in, texts, hidden, version);
    checkStoredValue(hidden, QStringLiteral("Hidden flag"));
    obj.Hidden = hidden;
    obj.Caption = in.WideStr();
    obj.CapPos = readPoint(in, "caption position");
    obj.CapAngl = in.Int16("caption angle");
    // Old records end at the angle, and the object's reserved bytes then stay as they were.
    if (IsAfter74(version)) {
        std::array<uint8_t, 16> kept{};
        in.Bytes(kept.data(), qint64(kept.size()), "object record");
        obj.Reserved.assign(kept.data());
    }
}

// Reads a component record field by field in the order WriteCompRecord writes it. No field can be
// left out, even when its value is not wanted, since the next one starts where it ends. Without a
// read context the texts and icons are not shared with other records.
void readComp(TStreamReader& in, TReadContext* read, TRorazodComp& c, uint16_t version)
{
    TTextSharing* texts = read ? &read->Texts : nullptr;
    readBase(in, texts, c, version);
    uint8_t head[4];
    in.Bytes(head, 4, "component flags");
    c.Kind = head[0];
    c.Standard = head[1] != 0;
    c.Unopened = head[2] != 0;
    c.Protected = head[3] != 0;
    std::string spill;
    const std::string_view sup = in.AnsiBytes(spill);
    // A standard component keeps just the bare support name; others keep the name as it was
    // stored. The view may lie in spill, so it is used up before spill serves the next string.
    if (texts)
        c.SupportName = texts->StoredSupportName(sup, c.Standard);
    else if (c.Standard)
        c.SupportName = TRorazodComp::BareSupportName(AnsiToText(sup));
    else
        c.SupportName = AnsiToText(sup);
    c.Id = in.AnsiText();
    c.Order = in.Int32("order");
    c.AuxNumber = in.Int32("auxiliary number");
    c.Pos = readPoint(in, "position");
    c.Angle = in.UInt16("angle");
    c.FlipLR = in.UInt8("flip") != 0;
    c.Spare = in.UInt8("spare");
    {
        ShortField field;
        const std::string_view comment = field.Read(in, 78, "comment");
        if (comment.empty())
            c.Comment.clear();
        else
            c.Comment = textOf(texts, comment);
    }
    uint8_t flags[5];
    in.Bytes(flags, 5, "component flags");
    c.HighPrecision = flags[0] != 0;
    c.HighRes = flags[1] != 0;
    c.OutputEnable = flags[2] != 0;
    c.Output = flags[3];
    // The two counts stand well ahead of their records. They are checked later, against the bytes
    // left when the records begin.
    const int32_t nData = in.Int32("data count");
    const int32_t nNodes = in.Int32("node count");
    uint8_t phase[4];
    in.Bytes(phase, 4, "phase flags");
    c.NumPhases = phase[0];
    c.MultiPhase = phase[1] != 0;
    c.SinglePhaseIcon = phase[2] != 0;
    c.NeedsUpdate = phase[3] != 0;
    const ScramblerKey& key = StreamScramblerKey();
    // Nearly every component has no password; its empty text is not decoded.
    if (const std::string_view pw = in.AnsiBytes(spill); !pw.empty())
        c.Password = DecryptText(QByteArray(pw.data(), qsizetype(pw.size())), key);
    else
        c.Password.clear();
    // The count takes two bytes here, unlike the four of the data and node counts, which is why
    // WriteCompRecord limits it.
    const uint16_t nStat = in.UInt16("station table count");
    checkCount(in.Left(), nStat, 4, "station table count");
    c.SetStatTabCount(nStat);
    if (nStat > 0)
        for (TStatTab& t : c.StatTab.edit())
            in.Bytes(t.Bytes.data(), 4, "station table");
    {
        std::array<uint8_t, 16> spare{};
        in.Bytes(spare.data(), 16, "component record");
        c.Origin = ReadOriginField(spare);
    }

    checkCount(in.Left(), nData, IsAfter74(version) ? kMinDataRecord : kMinOldDataRecord, "data count");
    c.SetDataCount(nData);
    for (int i = 0; i < nData; ++i)
        readData(in, texts, *c.Data.GetItem(i), version);
    TakeLibraryRangeEnds(c);
    checkCount(in.Left(), nNodes, kNodeRecordSize, "node count");
    c.SetNodeCount(nNodes);
    for (int i = 0; i < nNodes; ++i)
        readNode(in, texts, *c.Nodes.GetItem(i));

    c.Help = UnscrambledHelp(in.WideStr());
    CircuitContext* ctx = c.Context();
    // A component without a context keeps its icon.
    const bool keepIcon = !ctx || ctx->KeepsIcons();
    if (in.UInt8("icon flag") == 1) {
        if (keepIcon) {
            c.Image.LoadFromStream(in, version, read ? &read->Icons : nullptr);
        } else {
            // The picture still has to be consumed, or the data string would be read from the
            // middle of it.
            TRorazodImage::SkipStream(in);
        }
    } else if (keepIcon) {
        // Serves as the user interface when the component has no context to supply one. No picture
        // bytes follow a flag other than 1, so the picture is looked up in the library by support
        // name.
        ScriptedUiServices quiet;
        LoadLibraryImage(ctx ? ctx->Ui() : quiet, c.Image,
                         TRorazodComp::BareSupportName(c.SupportName) + QStringLiteral(".sup"));
    }
    const std::string_view stored = in.AnsiBytes(spill);
    const QByteArray ds(stored.data(), qsizetype(stored.size()));
    // The protected flag read near the start decides whether these bytes are scrambled, matching
    // the test in WriteCompRecord.
    c.DataString = c.IsProtected() ? DecryptText(ds, key) : ds;

    c.Nonlinear = in.UInt8("nonlinear flag") != 0;
    // A component without a characteristic ends here, and its texts are shared before leaving, as
    // at the normal end.
    if (!c.Nonlinear) {
        if (texts)
            texts->ShareUnstored(c);
        return;
    }
    c.Nonlin.Inherited = in.UInt8("characteristic") != 0;
    c.Nonlin.Kind = in.UInt8("characteristic kind");
    c.Nonlin.Flag = in.UInt8("characteristic flag");
    if (IsAfter70(version))
        c.Nonlin.Include = in.UInt8("characteristic include flag") != 0;
    const int32_t nv = in.Int32("characteristic value count");
    // After 7.0 the characteristic is a list of full value records, at least nine bytes each in
    // both value layouts. Before that it is a list of bare doubles, so the count is checked
    // against eight.
    if (IsAfter70(version)) {
        checkCount(in.Left(), nv, 9, "characteristic value count");
        c.Nonlin.Values.assign(size_t(nv), TValue{});
        for (size_t k = 0; k < c.Nonlin.Values.size(); ++k) {
            readValue(in, texts, c.Nonlin.Values[k], version);
            checkStoredValue(c.Nonlin.Values[k],
                             QStringLiteral("Characteristic value ") + QString::number(k + 1));
        }
    } else {
        checkCount(in.Left(), nv, 8, "characteristic value count");
        c.Nonlin.Values.assign(size_t(nv), TValue{});
        for (TValue& v : c.Nonlin.Values) {
            v.SetFloat(in.Double("characteristic value"));
            // Cleared to match what readValue leaves for the old value layout.
            v.Float = 0;
        }
        if (texts)
            for (TValue& v : c.Nonlin.Values)
                texts->Share(v.Text);
    }
    if (texts)
        texts->ShareUnstored(c);
}

} // namespace

// ---------------------------------------------------------------- fields

void WritePoint(QIODevice& s, QPoint p)
{
    WriteInt32(s, p.x());
    WriteInt32(s, p.y());
}

QPoint ReadPoint(TStreamReader& s, const char* what)
{
    return readPoint(s, what);
}

void WriteShortString(QIODevice& s, const QString& text, int width)
{
    std::array<uint8_t, 256> buf{};
    // With width 12, the text "R1" gives the length 2, two characters and ten zeros, 13 bytes in
    // all.
    putShort(buf.data(), text, width);
    WriteBytes(s, buf.data(), width + 1);
}

QString ReadShortString(TStreamReader& s, int width, const char* what)
{
    ShortField field;
    return AnsiToText(field.Read(s, width, what));
}

// Writes the layout that readValue expects for versions after 7.4. No version is passed, since the
// older layouts are read but not written.
void WriteValueRecord(QIODevice& s, const TValue& v)
{
    WriteUInt8(s, v.Kind);
    WriteAnsiStr(s, TextToAnsi(v.Text));
    WriteSingle(s, v.Float);
}

void ReadValueRecord(TStreamReader& s, TValue& v, uint16_t version)
{
    readValue(s, nullptr, v, version);
}

// Boolean and integer values are converted whenever the object is drawn or
// written out; a stored text that does not convert would abort that later
// writer, so it is refused while the file is still being read.
void checkStoredValue(const TValue& v, const QString& field)
{
    if (v.Kind != TValue::vkBoolean && v.Kind != TValue::vkInteger)
        return;
    try {
        // Called for the exception it may throw; the number itself is not needed.
        v.GetFloat(nullptr);
    } catch (const EValueConvertError& e) {
        // Passes the failure on with the field's name in front, as the type that LoadObjectList
        // recognises and takes the message from.
        throw EObjectStreamError(field + QStringLiteral(": ") + e.message());
    }
}

void WriteNodeRecord(QIODevice& s, const TNode& n)
{
    std::array<uint8_t, kNodeRecordSize> b{};
    b[0] = n.Kind;
    putShort(&b[1], n.DeckName, 6);
    putShort(&b[8], n.Name, 12);
    putLE32(&b[21], uint32_t(n.LabelPos.x()));
    putLE32(&b[25], uint32_t(n.LabelPos.y()));
    putLE32(&b[29], uint32_t(n.Position.x()));
    putLE32(&b[33], uint32_t(n.Position.y()));
    // These thirteen bytes go to offsets 37 to 49, so their order here is the stored order
    // readNode relies on. The booleans become 0 or 1.
    const uint8_t flags[13] = {n.BorderPos, n.UserNamed, n.NameOut, n.Ground,  n.PhaseIndex, n.PhaseOrder, n.NumPhases,
                               n.Error,     n.ShortCir,  n.Enabled, n.Internal, n.Referenced, n.Marked};
    std::memcpy(&b[37], flags, 13);
    b[50] = uint8_t(n.Inherited);
    b[51] = uint8_t(n.Inherited >> 8);
    putLE32(&b[52], uint32_t(n.CompiledNode));
    std::memcpy(&b[56], n.Reserved.data(), 8);
    WriteBytes(s, b.data(), kNodeRecordSize);
}

void ReadNodeRecord(TStreamReader& s, TNode& n)
{
    readNode(s, nullptr, n);
}

void WriteDataRecord(QIODevice& s, const TData& d)
{
    WriteValueRecord(s, d.Value);
    const uint8_t flags[4] = {uint8_t(d.Param), d.Digits, d.DigitsHigh, d.Page};
    WriteBytes(s, flags, 4);
    WriteSingle(s, d.Min);
    WriteSingle(s, d.Max);
    WriteShortString(s, d.Name, 12);
    WriteShortString(s, d.Unit, 12);
    WriteInt32(s, d.Inherited);
    // Works on a copy, as the item is const. The first byte is replaced when the range ends are
    // known and otherwise goes out as it came in.
    std::array<uint8_t, 8> reserved = d.Reserved;
    if (d.Ends & kEndsKnown)
        reserved[0] = d.Ends;
    WriteBytes(s, reserved.data(), 8);
}

void ReadDataRecord(TStreamReader& s, TData& d, uint16_t version)
{
    readData(s, nullptr, d, version);
}

// ---------------------------------------------------------------- records

void WriteBaseRecord(QIODevice& s, const TRorazodObject& obj)
{
    // Holds the place of the length, which is not known until the derived class has written its
    // fields. SaveObjectRecord fills it in.
    WriteInt64(s, 0);
    WriteValueRecord(s, obj.Hidden.get());
    WriteWideStr(s, obj.Caption);
    WritePoint(s, obj.CapPos);
    WriteInt16(s, obj.CapAngl);
    WriteBytes(s, obj.Reserved.data(), qint64(obj.Reserved.size()));
}

void ReadBaseRecord(TStreamReader& s, TRorazodObject& obj, uint16_t version)
{
    readBase(s, nullptr, obj, version);
}

// Packs an origin name into the 16 spare bytes of a component record: length, characters, zeros.
// Anything IsMemberOriginName refuses gives a field of zeros, which reads back as no origin. The
// copy relies on that test letting through names of at most 15 one-byte characters.
std::array<uint8_t, 16> OriginField(const QString& origin)
{
    std::array<uint8_t, 16> field{};
    if (!IsMemberOriginName(origin))
        return field;
    field[0] = uint8_t(origin.size());
    for (int i = 0; i < origin.size(); ++i)
        field[size_t(i + 1)] = uint8_t(origin[i].unicode());
    return field;
}

QString ReadOriginField(const std::array<uint8_t, 16>& field)
{
    // Bytes that other writers left there, zeros or anything else, name no
    // origin unless they read as one whole.
    const int n = field[0];
    if (n < 1 || n > kMaxOriginLength)
        return {};
    QString name;
    for (int i = 1; i <= n; ++i)
        name += QChar(field[size_t(i)]);
    // A real field is zero after its name. With length 3, a byte other than zero at position 4 or
    // later means the bytes are something else.
    for (int i = n + 1; i < 16; ++i)
        if (field[size_t(i)] != 0)
            return {};
    return IsMemberOriginName(name) ? name.toUpper() : QString();
}

// Reduces a path to the file name with a fixed extension: "C:\lib\RLC.sup" becomes "RLC.SUP". Only
// the last dot counts, so "a.b.sup" becomes "a.b.SUP". Without a slash the search gives -1 and the
// name is kept from position 0.
QString StreamSupportName(const QString& supportName)
{
    QString s = supportName;
    const int slash = std::max(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\')));
    s = s.mid(slash + 1);
    const int dot = s.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        s.truncate(dot);
    return s + QStringLiteral(".SUP");
}


// Writes the newest component layout, field for field what readComp takes. The help text is a
// parameter, so the caller decides which text is stored in place of c.Help.
void WriteCompRecord(QIODevice& s, const TRorazodComp& c, const QString& help)
{
    WriteBaseRecord(s, c);
    const uint8_t head[4] = {c.Kind, c.Standard, c.Unopened, c.Protected};
    WriteBytes(s, head, 4);
    WriteAnsiText(s, StreamSupportName(c.SupportName));
    WriteAnsiText(s, c.Id);
    WriteInt32(s, c.Order);
    WriteInt32(s, c.AuxNumber);
    WritePoint(s, c.Pos);
    WriteUInt16(s, c.Angle);
    WriteUInt8(s, c.FlipLR);
    WriteUInt8(s, c.Spare);
    WriteShortString(s, c.Comment, 78);
    // The fifth byte is a filler that readComp reads and ignores.
    const uint8_t flags[5] = {c.HighPrecision, c.HighRes, c.OutputEnable, c.Output, 0};
    WriteBytes(s, flags, 5);
    WriteInt32(s, c.DataCount());
    WriteInt32(s, c.NodeCount());
    const uint8_t phase[4] = {c.NumPhases, c.MultiPhase, c.SinglePhaseIcon, c.NeedsUpdate};
    WriteBytes(s, phase, 4);
    const ScramblerKey& key = StreamScramblerKey();
    WriteAnsiStr(s, EncryptText(c.Password, key).toStdString());
    // The count is stored in 16 bits; a larger one would be cut and the reader would then lose its
    // place.
    if (c.StatTabCount() > 0xFFFF)
        throw EStreamError("Too many station table entries for the stream");
    WriteUInt16(s, uint16_t(c.StatTabCount()));
    for (const TStatTab& t : c.StatTab)
        WriteBytes(s, t.Bytes.data(), 4);
    const std::array<uint8_t, 16> reserved = OriginField(c.Origin);
    WriteBytes(s, reserved.data(), 16);
    for (int i = 0; i < c.DataCount(); ++i)
        WriteDataRecord(s, *c.Data.GetItem(i));
    for (int i = 0; i < c.NodeCount(); ++i)
        WriteNodeRecord(s, *c.Nodes.GetItem(i));
    WriteWideStr(s, c.IsProtected() ? ScrambledHelp(help) : help);
    // The picture is written with every component, so reading such a record does not turn to the
    // library for it.
    WriteUInt8(s, 1);
    c.Image.SaveToStream(s);
    const QByteArray ds = c.IsProtected() ? EncryptText(c.DataString, key) : c.DataString.get();
    WriteAnsiStr(s, std::string_view(ds.constData(), size_t(ds.size())));
    WriteUInt8(s, c.Nonlinear);
    if (c.Nonlinear) {
        const uint8_t nl[4] = {c.Nonlin.Inherited, c.Nonlin.Kind, c.Nonlin.Flag, c.Nonlin.Include};
        WriteBytes(s, nl, 4);
        WriteInt32(s, c.Nonlin.Count());
        for (const TValue& v : c.Nonlin.Values)
            WriteValueRecord(s, v);
    }
}

void ReadCompRecord(TStreamReader& s, TRorazodComp& c, uint16_t version, TReadContext* ctx)
{
    readComp(s, ctx, c, version);
}

// ---------------------------------------------------------------- list framing

void PatchRecordLength(QIODevice& s, qint64 recordStart, qint64 endPosition)
{
    // Needs a device that can seek. The length runs from its own field to the end, and the
    // position returns to the end so that the next record follows on.
    if (!s.seek(recordStart))
        throw EStreamError("Cannot go back to a record's length field");
    WriteInt64(s, endPosition - recordStart);
    if (!s.seek(endPosition))
        throw EStreamError("Cannot return to the end of a record");
}

void SaveObjectRecord(QIODevice& s, const TRorazodObject& obj)
{
    WriteUInt16(s, ObjectKindOf(obj));
    // Taken after the type code, which the length does not cover. With the code at 40 and the
    // record ending at 142, the start is 42 and the length 100, the span LoadObjectList checks.
    const qint64 start = s.pos();
    obj.SaveToStream(s);
    PatchRecordLength(s, start, s.pos());
}

void SaveObjectList(QIODevice& s, const TRorazodCustomList& list)
{
    // No count is written here; the caller has to store it, because LoadObjectList needs to be
    // told how many records follow.
    for (int i = 0; i < list.Count(); ++i)
        SaveObjectRecord(s, *list.GetItem(i));
}

std::unique_ptr<TRorazodObject> CreateStreamObject(uint16_t code, TRorazodObjectList* list)
{
    const ObjClass cls = ObjectClassOfKind(code);
    std::unique_ptr<TRorazodObject> obj = CreateObject(cls, list);
    // A class whose module has registered its own maker reads its own
    // fields; the plain stand-ins of the object model would lose them.
    const std::type_info& made = typeid(*obj);
    // Compares the exact type, since a class derived from TRorazodComp by its own module must not
    // be replaced. The type_info outlives the object it came from, so it stays usable after obj is
    // reassigned.
    if (made == typeid(TRorazodComp) && compHasOwnFields(cls))
        obj = std::make_unique<TRorazodKeptComp>(cls, list);
    else if (made == typeid(TRorazodPlainObject))
        obj = std::make_unique<TRorazodKeptObject>(cls, list);
    else if (made == typeid(TRorazodUnknown))
        obj = std::make_unique<TRorazodUnknownRecord>(list);
    // Set after any replacement, so that the final object has it. For an unknown class it is the
    // code ObjectKindOf writes back.
    obj->TypeCode = code;
    return obj;
}

// Reads count records from the current position into list, in stream order. A failure stops the
// read with an exception and leaves the objects already added in the list.
void LoadObjectList(TStreamReader& s, TReadContext& ctx, TRorazodObjectList& list, int64_t count,
                    TRorazodCustomList* extra, TNodeNameList* nodeNames, uint16_t version)
{
    try {
        checkCount(s.Left(), count, IsAfter74(version) ? kMinObject : kMinOldObject, "object count");
        // Counts the lists above this one, so a top-level list has depth 0. The limit keeps a
        // damaged file from nesting groups until the call stack runs out.
        int depth = 0;
        for (const TRorazodObjectList* l = list.Parent; l; l = l->Parent)
            if (++depth > kMaxGroupNesting)
                throw EStreamError("Groups are nested deeper than " + std::to_string(kMaxGroupNesting) + " levels");
    } catch (const EStreamError& e) {
        // Gives failures before the first record the same type as those inside one, so a caller
        // needs a single handler.
        throw EObjectStreamError(QString::fromStdString(e.what()));
    }
    for (int64_t i = 1; i <= count; ++i) {
        std::unique_ptr<TRorazodObject> obj;
        // A stream is read once, forward: the pieces of the records read
        // make room for the objects read from the rest.
        s.LetGoBehind();
        try {
            const uint16_t code = s.UInt16("type code");
            obj = CreateStreamObject(code, &list);
            const qint64 start = s.Pos();
            // Stays -1 for old versions, which have no length to compare with.
            int64_t len = -1;
            if (IsAfter74(version))
                len = peekRecordLength(s);
            obj->LoadFromStream(s, ctx, version, nodeNames);
            // A reader that takes too few or too many bytes is caught at its own record, before
            // the next type code is read from the wrong place.
            if (len >= 0 && s.Pos() != start + len)
                throw EStreamError("The record takes " + std::to_string(s.Pos() - start) +
                                   " bytes, its length field says " + std::to_string(len));
        } catch (const std::exception& e) {
            // The class is named only for a failure: most reads name none.
            const QString className = obj ? ObjClassName(obj->Class()) : QStringLiteral("TRorazodObject");
            // EObjectStreamError carries its text as a QString, which is taken unchanged. An error
            // from a nested list so keeps its own object name and number below the outer one.
            const QString detail = dynamic_cast<const EObjectStreamError*>(&e)
                                       ? static_cast<const EObjectStreamError&>(e).message()
                                       : QString::fromStdString(e.what());
            throw EObjectStreamError(QStringLiteral("Error reading file for object ") + className +
                                     QStringLiteral(" # ") + QString::number(i) + QStringLiteral("\n") + detail);
        }
        if (auto* comp = dynamic_cast<TRorazodComp*>(obj.get())) {
            // The fixup may return another component to take this one's place. The assignment then
            // destroys the old one and comp must not be used again, which is why the line for
            // ClearInheritance goes back to obj.
            if (std::unique_ptr<TRorazodComp> next = comp->FixupAfterLoad(nodeNames))
                obj = std::move(next);
            if (extra)
                static_cast<TRorazodComp*>(obj.get())->ClearInheritance();
        }
        // The list takes the object over from here. The extra list gets the same pointer, not a
        // copy.
        TRorazodObject* raw = obj.release();
        list.AddObject(raw);
        if (extra)
            extra->AddObject(raw);
        // Called once the object is in its list, after each record.
        if (ctx.ObjectRead)
            ctx.ObjectRead();
    }
}

void LoadObjectList(TStreamReader& s, TRorazodObjectList& list, int64_t count, TRorazodCustomList* extra,
                    TNodeNameList* nodeNames, uint16_t version)
{
    // A fresh context, so repeated texts and icons are shared within this one call and not with
    // other reads.
    TReadContext ctx;
    LoadObjectList(s, ctx, list, count, extra, nodeNames, version);
}

// Reads one record into an object the caller has already made, starting after the type code. The
// end is not compared with the length here, and exceptions come through without an object name
// added.
void LoadObjectRecord(TStreamReader& s, TRorazodObject& obj, uint16_t version, TNodeNameList* nodeNames)
{
    TReadContext ctx;
    obj.LoadFromStream(s, ctx, version, nodeNames);
}

// Shows a read failure to the user and returns false in place of throwing. Objects read before the
// failure remain in the list, so the caller decides what becomes of them. Exceptions of other
// types pass through.
bool LoadObjectListReported(UiServices& ui, TStreamReader& s, TRorazodObjectList& list, int64_t count,
                            TRorazodCustomList* extra, TNodeNameList* nodeNames, uint16_t version)
{
    try {
        LoadObjectList(s, list, count, extra, nodeNames, version);
        return true;
    } catch (const EObjectStreamError& e) {
        ShowError(ui, e.message());
        return false;
    }
}

// ---------------------------------------------------------------- placeholders

bool IsPlaceholder(const TRorazodObject& obj)
{
    // These three types hold fields of their class as raw bytes. A plain component made for a
    // class without extra fields does not count.
    return dynamic_cast<const TRorazodKeptComp*>(&obj) || dynamic_cast<const TRorazodKeptObject*>(&obj) ||
           dynamic_cast<const TRorazodUnknownRecord*>(&obj);
}

void TRorazodKeptComp::Assign(const TRorazodObject& source, bool deep)
{
    TRorazodComp::Assign(source, deep);
    // Raw fields exist only in another kept component; a source of another type has none to give.
    if (const auto* k = dynamic_cast<const TRorazodKeptComp*>(&source))
        OwnFields = k->OwnFields;
}

std::unique_ptr<TRorazodObject> TRorazodKeptComp::Clone() const
{
    // The copy knows the same owner list but is not added to it; the caller holds it.
    auto copy = std::make_unique<TRorazodKeptComp>(Class(), OwnerList);
    copy->Assign(*this);
    return copy;
}

bool TRorazodKeptComp::SameAs(const TRorazodObject& other) const
{
    // One C++ type stands in for several object classes here, so the class has to be compared as
    // well as the record.
    return other.Class() == Class() && SameRecordAs(other);
}

void TRorazodKeptComp::SaveToStream(QIODevice& s) const
{
    TRorazodComp::SaveToStream(s);
    // The kept bytes go back directly behind the component record, where they were read, and the
    // length patched in afterwards covers both parts.
    WriteBytes(s, OwnFields.constData(), OwnFields.size());
}

void TRorazodKeptComp::LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames)
{
    if (!IsAfter74(version))
        oldLayoutUnreadable(*this);
    // Start and length are taken before the component part is read, because that read consumes the
    // length field. With a length of 900 and a component part of 860 bytes, 40 bytes go to
    // OwnFields.
    const qint64 start = s.Pos();
    const int64_t len = peekRecordLength(s);
    TRorazodComp::LoadFromStream(s, ctx, version, nodeNames);
    OwnFields = readRest(s, start, len);
}

void TRorazodKeptObject::Assign(const TRorazodObject& source, bool deep)
{
    TRorazodObject::Assign(source, deep);
    if (const auto* k = dynamic_cast<const TRorazodKeptObject*>(&source))
        OwnFields = k->OwnFields;
}

std::unique_ptr<TRorazodObject> TRorazodKeptObject::Clone() const
{
    auto copy = std::make_unique<TRorazodKeptObject>(Class(), OwnerList);
    copy->Assign(*this);
    return copy;
}

// Writes the base record with a zero length, so it has to be called through SaveObjectRecord or be
// followed by PatchRecordLength.
void TRorazodKeptObject::SaveToStream(QIODevice& s) const
{
    WriteBaseRecord(s, *this);
    WriteBytes(s, OwnFields.constData(), OwnFields.size());
}

void TRorazodKeptObject::LoadFromStream(TStreamReader& s, TReadContext&, uint16_t version, TNodeNameList*)
{
    if (!IsAfter74(version))
        oldLayoutUnreadable(*this);
    const qint64 start = s.Pos();
    const int64_t len = peekRecordLength(s);
    // The fields shared by all objects are understood and can be edited; what comes after them is
    // kept as bytes.
    ReadBaseRecord(s, *this, version);
    OwnFields = readRest(s, start, len);
}

void TRorazodUnknownRecord::Assign(const TRorazodObject& source, bool deep)
{
    TRorazodObject::Assign(source, deep);
    if (const auto* k = dynamic_cast<const TRorazodUnknownRecord*>(&source))
        Kept = k->Kept;
}

std::unique_ptr<TRorazodObject> TRorazodUnknownRecord::Clone() const
{
    auto copy = std::make_unique<TRorazodUnknownRecord>(OwnerList);
    copy->Assign(*this);
    return copy;
}

void TRorazodUnknownRecord::SaveToStream(QIODevice& s) const
{
    // Kept holds what follows the length field, and the length counts itself: 24 kept bytes give
    // 32.
    WriteInt64(s, Kept.size() + 8);
    WriteBytes(s, Kept.constData(), Kept.size());
}

void TRorazodUnknownRecord::LoadFromStream(TStreamReader& s, TReadContext&, uint16_t version, TNodeNameList*)
{
    // Without a length the end of an unknown record cannot be found, so an old file with such a
    // code is refused here.
    if (!IsAfter74(version))
        throw EStreamError("Object type code " + std::to_string(TypeCode) +
                           " is not known; files of version 7.4 or older carry no record length to pass it");
    const qint64 start = s.Pos();
    const int64_t len = peekRecordLength(s);
    // Moves past the length field so that it does not end up in Kept; SaveToStream writes it anew
    // and it would otherwise be stored twice.
    s.Int64("record length");
    Kept = readRest(s, start, len);
}

} // namespace rz
