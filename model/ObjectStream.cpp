#include "model/ObjectStream.h"

#include "services/MsgBoxes.h"
#include "services/ScriptedUiServices.h"
#include "common/Cp1252.h"
#include "services/ChunkedDevice.h"
#include "model/ComponentLibrary.h"
#include "model/Connections.h"
#include "model/Groups.h"
#include "model/Plot.h"
#include "model/Scrambler.h"
#include "model/TextSharing.h"
#include "model/components/ComponentClasses.h"
#include "model/decorations/Decorations.h"

#include <QIODevice>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <array>
#include <memory>
#include <cstring>
#include <typeinfo>

namespace rz {

namespace {

constexpr int kNodeRecordSize = 64;
// Smallest records, for checking stored counts against what is left.
constexpr qint64 kMinDataRecord = 9 + 4 + 8 + 13 + 13 + 4 + 8;
constexpr qint64 kMinOldDataRecord = 9 + 4 + 24 + 13 + 13 + 4 + 8;
constexpr qint64 kMinObject = 2 + 8;
constexpr qint64 kMinOldObject = 2 + 9 + 4 + 8 + 2;

QByteArray toBytes(const std::string& s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

void putLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
uint32_t getLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putShort(uint8_t* p, const QString& text, int width)
{
    const std::string b = TextToAnsi(text.left(width));
    const int n = std::min<int>(int(b.size()), width);
    p[0] = uint8_t(n);
    std::memset(p + 1, 0, size_t(width));
    std::memcpy(p + 1, b.data(), size_t(n));
}
QString getShort(const uint8_t* p, int width)
{
    const int n = std::min<int>(p[0], width);
    return AnsiToText(std::string_view(reinterpret_cast<const char*>(p + 1), size_t(n)));
}

// A stored count of records that each take at least `minSize` bytes.
void checkCount(QIODevice& s, int64_t count, qint64 minSize, const char* what)
{
    if (count < 0)
        throw EStreamError(std::string("Negative ") + what + ": " + std::to_string(count));
    if (count > BytesLeft(s) / minSize)
        throw EStreamError(std::string("The ") + what + " " + std::to_string(count) +
                           " is larger than the rest of the stream can hold");
}

// The classes whose own fields come after the component record.
bool compHasOwnFields(ObjClass c)
{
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
int64_t peekRecordLength(QIODevice& s)
{
    const qint64 at = s.pos();
    const int64_t len = ReadInt64(s, "record length");
    s.seek(at);
    if (len < 8 || len > BytesLeft(s))
        throw EStreamError("Record length " + std::to_string(len) + " does not fit the " +
                           std::to_string(BytesLeft(s)) + " bytes left");
    return len;
}

// The bytes of a record after what the known part consumed, up to its end.
QByteArray readRest(QIODevice& s, qint64 recordStart, int64_t len)
{
    const qint64 rest = recordStart + len - s.pos();
    if (rest < 0)
        throw EStreamError("Record fields run past the record length");
    QByteArray b(rest, Qt::Uninitialized);
    ReadExact(s, b.data(), rest, "kept fields");
    return b;
}

// A large circuit repeats the same support names, data names, units, values
// and node names on every component: while one stream is read, equal texts
// are handed out as one shared buffer instead of a copy each. The table
// rides on the device, so the records read by nested lists find it, and it
// goes when the outermost list is read.
constexpr const char* kSharedTextsProperty = "rzSharedTexts";

TTextSharing* sharedTextsOf(const QIODevice& s)
{
    return static_cast<TTextSharing*>(s.property(kSharedTextsProperty).value<void*>());
}

// Puts a table on the device for the read unless an outer read has one.
class SharedTextsScope {
public:
    explicit SharedTextsScope(QIODevice& s) : device_(s)
    {
        if (!sharedTextsOf(s)) {
            owned_ = std::make_unique<TTextSharing>();
            device_.setProperty(kSharedTextsProperty, QVariant::fromValue(static_cast<void*>(owned_.get())));
        }
    }
    ~SharedTextsScope()
    {
        if (owned_)
            device_.setProperty(kSharedTextsProperty, QVariant());
    }
    SharedTextsScope(const SharedTextsScope&) = delete;
    SharedTextsScope& operator=(const SharedTextsScope&) = delete;

private:
    QIODevice& device_;
    std::unique_ptr<TTextSharing> owned_;
};

[[noreturn]] void oldLayoutUnreadable(const TRorazodObject& obj)
{
    throw EStreamError(("Records of " + ObjClassName(obj.Class()) +
                        " in files of version 7.4 or older cannot be read by this program")
                           .toStdString());
}

// Groups and connections are made by CreateObject wherever objects are
// made, not only when a stream is read.
const bool kClassesRegistered = [] {
    RegisterGroupClass();
    RegisterConnClass();
    RegisterComponentClasses();
    RegisterPlotClass();
    RegisterDecorationClasses();
    return true;
}();

} // namespace

// ---------------------------------------------------------------- fields

void WritePoint(QIODevice& s, QPoint p)
{
    WriteInt32(s, p.x());
    WriteInt32(s, p.y());
}

QPoint ReadPoint(QIODevice& s, const char* what)
{
    const int32_t x = ReadInt32(s, what);
    const int32_t y = ReadInt32(s, what);
    return {x, y};
}

void WriteShortString(QIODevice& s, const QString& text, int width)
{
    std::array<uint8_t, 256> buf{};
    putShort(buf.data(), text, width);
    WriteBytes(s, buf.data(), width + 1);
}

QString ReadShortString(QIODevice& s, int width, const char* what)
{
    std::array<uint8_t, 256> buf{};
    ReadExact(s, buf.data(), width + 1, what);
    return getShort(buf.data(), width);
}

void WriteValueRecord(QIODevice& s, const TValue& v)
{
    WriteUInt8(s, v.Kind);
    WriteAnsiStr(s, TextToAnsi(v.Text));
    WriteSingle(s, v.Float);
}

void ReadValueRecord(QIODevice& s, TValue& v, uint16_t version)
{
    v.VarIndex = 0;
    if (IsAfter74(version)) {
        v.Kind = ReadUInt8(s, "value kind");
        v.Text = AnsiToText(ReadAnsiStr(s));
        v.Float = ReadSingle(s, "value");
        return;
    }
    uint8_t b[9];
    ReadExact(s, b, 9, "value");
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
}

// Boolean and integer values are converted whenever the object is drawn or
// written out; a stored text that does not convert would abort that later
// writer, so it is refused while the file is still being read.
void checkStoredValue(const TValue& v, const QString& field)
{
    if (v.Kind != TValue::vkBoolean && v.Kind != TValue::vkInteger)
        return;
    try {
        v.GetFloat(nullptr);
    } catch (const EValueConvertError& e) {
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
    const uint8_t flags[13] = {n.BorderPos, n.UserNamed, n.NameOut, n.Ground,  n.PhaseIndex, n.PhaseOrder, n.NumPhases,
                               n.Error,     n.ShortCir,  n.Enabled, n.Internal, n.Referenced, n.Marked};
    std::memcpy(&b[37], flags, 13);
    b[50] = uint8_t(n.Inherited);
    b[51] = uint8_t(n.Inherited >> 8);
    putLE32(&b[52], uint32_t(n.CompiledNode));
    std::memcpy(&b[56], n.Reserved.data(), 8);
    WriteBytes(s, b.data(), kNodeRecordSize);
}

void ReadNodeRecord(QIODevice& s, TNode& n)
{
    std::array<uint8_t, kNodeRecordSize> b{};
    ReadExact(s, b.data(), kNodeRecordSize, "node record");
    n.Kind = b[0];
    n.DeckName = getShort(&b[1], 6);
    n.Name = getShort(&b[8], 12);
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
    WriteBytes(s, d.Reserved.data(), 8);
}

void ReadDataRecord(QIODevice& s, TData& d, uint16_t version)
{
    ReadValueRecord(s, d.Value, version);
    uint8_t flags[4];
    ReadExact(s, flags, 4, "data flags");
    d.Param = flags[0] != 0;
    d.Digits = flags[1];
    d.DigitsHigh = flags[2];
    d.Page = flags[3];
    if (IsAfter74(version)) {
        d.Min = ReadSingle(s, "data minimum");
        d.Max = ReadSingle(s, "data maximum");
    } else {
        d.Min = float(ReadDouble(s, "data minimum"));
        d.Max = float(ReadDouble(s, "data maximum"));
        d.Value.Float = float(ReadDouble(s, "data default"));
    }
    d.Name = ReadShortString(s, 12, "data name");
    d.Unit = ReadShortString(s, 12, "data unit");
    d.Inherited = ReadInt32(s, "data inheritance");
    ReadExact(s, d.Reserved.data(), 8, "data record");
    checkStoredValue(d.Value, QStringLiteral("Data item ") + d.Name);
}

// ---------------------------------------------------------------- records

void WriteBaseRecord(QIODevice& s, const TRorazodObject& obj)
{
    WriteInt64(s, 0);
    WriteValueRecord(s, obj.Hidden.get());
    WriteWideStr(s, obj.Caption);
    WritePoint(s, obj.CapPos);
    WriteInt16(s, obj.CapAngl);
    WriteBytes(s, obj.Reserved.data(), qint64(obj.Reserved.size()));
}

void ReadBaseRecord(QIODevice& s, TRorazodObject& obj, uint16_t version)
{
    if (IsAfter74(version))
        ReadInt64(s, "record length");
    TValue hidden;
    ReadValueRecord(s, hidden, version);
    checkStoredValue(hidden, QStringLiteral("Hidden flag"));
    obj.Hidden = hidden;
    obj.Caption = ReadWideStr(s);
    obj.CapPos = ReadPoint(s, "caption position");
    obj.CapAngl = ReadInt16(s, "caption angle");
    if (IsAfter74(version)) {
        std::array<uint8_t, 16> kept{};
        ReadExact(s, kept.data(), qint64(kept.size()), "object record");
        obj.Reserved.assign(kept.data());
    }
}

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
    const uint8_t flags[5] = {c.HighPrecision, c.HighRes, c.OutputEnable, c.Output, 0};
    WriteBytes(s, flags, 5);
    WriteInt32(s, c.DataCount());
    WriteInt32(s, c.NodeCount());
    const uint8_t phase[4] = {c.NumPhases, c.MultiPhase, c.SinglePhaseIcon, c.NeedsUpdate};
    WriteBytes(s, phase, 4);
    const ScramblerKey& key = StreamScramblerKey();
    WriteAnsiStr(s, EncryptText(c.Password, key).toStdString());
    if (c.StatTabCount() > 0xFFFF)
        throw EStreamError("Too many station table entries for the stream");
    WriteUInt16(s, uint16_t(c.StatTabCount()));
    for (const TStatTab& t : c.StatTab)
        WriteBytes(s, t.Bytes.data(), 4);
    const std::array<uint8_t, 16> reserved{};
    WriteBytes(s, reserved.data(), 16);
    for (int i = 0; i < c.DataCount(); ++i)
        WriteDataRecord(s, *c.Data.GetItem(i));
    for (int i = 0; i < c.NodeCount(); ++i)
        WriteNodeRecord(s, *c.Nodes.GetItem(i));
    WriteWideStr(s, help);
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

void ReadCompRecord(QIODevice& s, TRorazodComp& c, uint16_t version)
{
    ReadBaseRecord(s, c, version);
    uint8_t head[4];
    ReadExact(s, head, 4, "component flags");
    c.Kind = head[0];
    c.Standard = head[1] != 0;
    c.Unopened = head[2] != 0;
    c.Protected = head[3] != 0;
    const QString sup = ReadAnsiText(s);
    c.SupportName = c.Standard ? TRorazodComp::BareSupportName(sup) : sup;
    c.Id = ReadAnsiText(s);
    c.Order = ReadInt32(s, "order");
    c.AuxNumber = ReadInt32(s, "auxiliary number");
    c.Pos = ReadPoint(s, "position");
    c.Angle = ReadUInt16(s, "angle");
    c.FlipLR = ReadUInt8(s, "flip") != 0;
    c.Spare = ReadUInt8(s, "spare");
    c.Comment = ReadShortString(s, 78, "comment");
    uint8_t flags[5];
    ReadExact(s, flags, 5, "component flags");
    c.HighPrecision = flags[0] != 0;
    c.HighRes = flags[1] != 0;
    c.OutputEnable = flags[2] != 0;
    c.Output = flags[3];
    const int32_t nData = ReadInt32(s, "data count");
    const int32_t nNodes = ReadInt32(s, "node count");
    uint8_t phase[4];
    ReadExact(s, phase, 4, "phase flags");
    c.NumPhases = phase[0];
    c.MultiPhase = phase[1] != 0;
    c.SinglePhaseIcon = phase[2] != 0;
    c.NeedsUpdate = phase[3] != 0;
    const ScramblerKey& key = StreamScramblerKey();
    // Nearly every component has no password; its empty text is not decoded.
    if (const std::string pw = ReadAnsiStr(s); !pw.empty())
        c.Password = DecryptText(toBytes(pw), key);
    else
        c.Password.clear();
    const uint16_t nStat = ReadUInt16(s, "station table count");
    checkCount(s, nStat, 4, "station table count");
    c.SetStatTabCount(nStat);
    if (nStat > 0)
        for (TStatTab& t : c.StatTab.edit())
            ReadExact(s, t.Bytes.data(), 4, "station table");
    SkipBytes(s, 16, "component record");

    checkCount(s, nData, IsAfter74(version) ? kMinDataRecord : kMinOldDataRecord, "data count");
    c.SetDataCount(nData);
    for (int i = 0; i < nData; ++i)
        ReadDataRecord(s, *c.Data.GetItem(i), version);
    checkCount(s, nNodes, kNodeRecordSize, "node count");
    c.SetNodeCount(nNodes);
    for (int i = 0; i < nNodes; ++i)
        ReadNodeRecord(s, *c.Nodes.GetItem(i));

    c.Help = ReadWideStr(s);
    CircuitContext* ctx = c.Context();
    const bool keepIcon = !ctx || ctx->KeepsIcons();
    if (ReadUInt8(s, "icon flag") == 1) {
        if (keepIcon) {
            c.Image.LoadFromStream(s, version);
        } else {
            TRorazodImage::SkipStream(s);
        }
    } else if (keepIcon) {
        ScriptedUiServices quiet;
        LoadLibraryImage(ctx ? ctx->Ui() : quiet, c.Image,
                         TRorazodComp::BareSupportName(c.SupportName) + QStringLiteral(".sup"));
    }
    const QByteArray ds = toBytes(ReadAnsiStr(s));
    c.DataString = c.IsProtected() ? DecryptText(ds, key) : ds;

    c.Nonlinear = ReadUInt8(s, "nonlinear flag") != 0;
    TTextSharing* shared = sharedTextsOf(s);
    if (!c.Nonlinear) {
        if (shared)
            shared->ShareComp(c);
        return;
    }
    c.Nonlin.Inherited = ReadUInt8(s, "characteristic") != 0;
    c.Nonlin.Kind = ReadUInt8(s, "characteristic kind");
    c.Nonlin.Flag = ReadUInt8(s, "characteristic flag");
    if (IsAfter70(version))
        c.Nonlin.Include = ReadUInt8(s, "characteristic include flag") != 0;
    const int32_t nv = ReadInt32(s, "characteristic value count");
    if (IsAfter70(version)) {
        checkCount(s, nv, 9, "characteristic value count");
        c.Nonlin.Values.assign(size_t(nv), TValue{});
        for (size_t k = 0; k < c.Nonlin.Values.size(); ++k) {
            ReadValueRecord(s, c.Nonlin.Values[k], version);
            checkStoredValue(c.Nonlin.Values[k],
                             QStringLiteral("Characteristic value ") + QString::number(k + 1));
        }
    } else {
        checkCount(s, nv, 8, "characteristic value count");
        c.Nonlin.Values.assign(size_t(nv), TValue{});
        for (TValue& v : c.Nonlin.Values) {
            v.SetFloat(ReadDouble(s, "characteristic value"));
            v.Float = 0;
        }
    }
    if (shared)
        shared->ShareComp(c);
}

// ---------------------------------------------------------------- list framing

void PatchRecordLength(QIODevice& s, qint64 recordStart, qint64 endPosition)
{
    if (!s.seek(recordStart))
        throw EStreamError("Cannot go back to a record's length field");
    WriteInt64(s, endPosition - recordStart);
    if (!s.seek(endPosition))
        throw EStreamError("Cannot return to the end of a record");
}

void SaveObjectRecord(QIODevice& s, const TRorazodObject& obj)
{
    WriteUInt16(s, ObjectKindOf(obj));
    const qint64 start = s.pos();
    obj.SaveToStream(s);
    PatchRecordLength(s, start, s.pos());
}

void SaveObjectList(QIODevice& s, const TRorazodCustomList& list)
{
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
    if (made == typeid(TRorazodComp) && compHasOwnFields(cls))
        obj = std::make_unique<TRorazodKeptComp>(cls, list);
    else if (made == typeid(TRorazodPlainObject))
        obj = std::make_unique<TRorazodKeptObject>(cls, list);
    else if (made == typeid(TRorazodUnknown))
        obj = std::make_unique<TRorazodUnknownRecord>(list);
    obj->TypeCode = code;
    return obj;
}

void LoadObjectList(QIODevice& s, TRorazodObjectList& list, int64_t count, TRorazodCustomList* extra,
                    TNodeNameList* nodeNames, uint16_t version)
{
    try {
        checkCount(s, count, IsAfter74(version) ? kMinObject : kMinOldObject, "object count");
        int depth = 0;
        for (const TRorazodObjectList* l = list.Parent; l; l = l->Parent)
            if (++depth > kMaxGroupNesting)
                throw EStreamError("Groups are nested deeper than " + std::to_string(kMaxGroupNesting) + " levels");
    } catch (const EStreamError& e) {
        throw EObjectStreamError(QString::fromStdString(e.what()));
    }
    const SharedTextsScope sharing(s);
    const IconSharingScope icons(s);
    // A project stream held in pieces is read once, forward: the pieces of
    // the records read make room for the objects read from the rest.
    auto* pieces = dynamic_cast<TChunkedDevice*>(&s);
    for (int64_t i = 1; i <= count; ++i) {
        std::unique_ptr<TRorazodObject> obj;
        QString className = QStringLiteral("TRorazodObject");
        if (pieces)
            pieces->LetGoBefore(s.pos());
        try {
            const uint16_t code = ReadUInt16(s, "type code");
            obj = CreateStreamObject(code, &list);
            className = ObjClassName(obj->Class());
            const qint64 start = s.pos();
            int64_t len = -1;
            if (IsAfter74(version))
                len = peekRecordLength(s);
            obj->LoadFromStream(s, version, nodeNames);
            if (len >= 0 && s.pos() != start + len)
                throw EStreamError("The record takes " + std::to_string(s.pos() - start) +
                                   " bytes, its length field says " + std::to_string(len));
        } catch (const std::exception& e) {
            const QString detail = dynamic_cast<const EObjectStreamError*>(&e)
                                       ? static_cast<const EObjectStreamError&>(e).message()
                                       : QString::fromStdString(e.what());
            throw EObjectStreamError(QStringLiteral("Error reading file for object ") + className +
                                     QStringLiteral(" # ") + QString::number(i) + QStringLiteral("\n") + detail);
        }
        if (auto* comp = dynamic_cast<TRorazodComp*>(obj.get())) {
            if (std::unique_ptr<TRorazodComp> next = comp->FixupAfterLoad(nodeNames))
                obj = std::move(next);
            if (extra)
                static_cast<TRorazodComp*>(obj.get())->ClearInheritance();
        }
        TRorazodObject* raw = obj.release();
        list.AddObject(raw);
        if (extra)
            extra->AddObject(raw);
    }
}

bool LoadObjectListReported(UiServices& ui, QIODevice& s, TRorazodObjectList& list, int64_t count,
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
    return dynamic_cast<const TRorazodKeptComp*>(&obj) || dynamic_cast<const TRorazodKeptObject*>(&obj) ||
           dynamic_cast<const TRorazodUnknownRecord*>(&obj);
}

void TRorazodKeptComp::Assign(const TRorazodObject& source, bool deep)
{
    TRorazodComp::Assign(source, deep);
    if (const auto* k = dynamic_cast<const TRorazodKeptComp*>(&source))
        OwnFields = k->OwnFields;
}

std::unique_ptr<TRorazodObject> TRorazodKeptComp::Clone() const
{
    auto copy = std::make_unique<TRorazodKeptComp>(Class(), OwnerList);
    copy->Assign(*this);
    return copy;
}

bool TRorazodKeptComp::SameAs(const TRorazodObject& other) const
{
    return other.Class() == Class() && SameRecordAs(other);
}

void TRorazodKeptComp::SaveToStream(QIODevice& s) const
{
    TRorazodComp::SaveToStream(s);
    WriteBytes(s, OwnFields.constData(), OwnFields.size());
}

void TRorazodKeptComp::LoadFromStream(QIODevice& s, uint16_t version, TNodeNameList* nodeNames)
{
    if (!IsAfter74(version))
        oldLayoutUnreadable(*this);
    const qint64 start = s.pos();
    const int64_t len = peekRecordLength(s);
    TRorazodComp::LoadFromStream(s, version, nodeNames);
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

void TRorazodKeptObject::SaveToStream(QIODevice& s) const
{
    WriteBaseRecord(s, *this);
    WriteBytes(s, OwnFields.constData(), OwnFields.size());
}

void TRorazodKeptObject::LoadFromStream(QIODevice& s, uint16_t version, TNodeNameList*)
{
    if (!IsAfter74(version))
        oldLayoutUnreadable(*this);
    const qint64 start = s.pos();
    const int64_t len = peekRecordLength(s);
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
    WriteInt64(s, Kept.size() + 8);
    WriteBytes(s, Kept.constData(), Kept.size());
}

void TRorazodUnknownRecord::LoadFromStream(QIODevice& s, uint16_t version, TNodeNameList*)
{
    if (!IsAfter74(version))
        throw EStreamError("Object type code " + std::to_string(TypeCode) +
                           " is not known; files of version 7.4 or older carry no record length to pass it");
    const qint64 start = s.pos();
    const int64_t len = peekRecordLength(s);
    ReadInt64(s, "record length");
    Kept = readRest(s, start, len);
}

} // namespace rz
