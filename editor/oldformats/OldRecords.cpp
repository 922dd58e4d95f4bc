// Record layouts of the version-5 stream and of the three layouts before it.
#include "editor/oldformats/OldRecords.h"

#include "common/Cp1252.h"
#include "model/ComponentKind.h"
#include "model/Template.h"
#include "services/StreamHelpers.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace rz {

namespace {

[[noreturn]] void Short(const char* what)
{
    throw EStreamError(std::string("The stream ends inside the ") + what);
}

} // namespace

void OldCursor::Seek(qint64 pos, const char* what)
{
    if (pos < 0 || pos > Size())
        throw EStreamError(std::string("The position of the ") + what + " lies outside the stream");
    Pos = pos;
}

const uint8_t* OldCursor::Take(qint64 n, const char* what)
{
    if (n < 0 || n > Left())
        Short(what);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(data_.constData()) + Pos;
    Pos += n;
    return p;
}

uint8_t OldCursor::PeekByte(const char* what) const
{
    if (Left() < 1)
        Short(what);
    return uint8_t(data_[Pos]);
}

uint32_t OldCursor::U32(const char* what)
{
    const uint8_t* b = Take(4, what);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

QByteArray OldCursor::Bytes(qint64 n, const char* what)
{
    const uint8_t* b = Take(n, what);
    return QByteArray(reinterpret_cast<const char*>(b), n);
}

QByteArray OldCursor::AnsiText(const char* what)
{
    const uint32_t n = U32(what);
    // The count is checked against what is left before anything is allocated.
    if (qint64(n) > Left())
        Short(what);
    return Bytes(qint64(n), what);
}

QString OldFromCp1252(const QByteArray& bytes)
{
    const std::u16string u = common::cp1252ToUtf16(std::string_view(bytes.constData(), size_t(bytes.size())));
    return QString::fromUtf16(u.data(), qsizetype(u.size()));
}

QByteArray OldToCp1252(const QString& text)
{
    const std::string b = common::utf16ToCp1252(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())));
    return QByteArray(b.data(), qsizetype(b.size()));
}

uint8_t OldU8(const uint8_t* b, int off) { return b[off]; }
uint16_t OldU16(const uint8_t* b, int off) { return uint16_t(b[off] | (b[off + 1] << 8)); }
int16_t OldI16(const uint8_t* b, int off) { return int16_t(OldU16(b, off)); }
int32_t OldI32(const uint8_t* b, int off)
{
    return int32_t(uint32_t(b[off]) | uint32_t(b[off + 1]) << 8 | uint32_t(b[off + 2]) << 16 |
                   uint32_t(b[off + 3]) << 24);
}
double OldF64(const uint8_t* b, int off)
{
    double x;
    std::memcpy(&x, b + off, 8);
    return x;
}
QPoint OldPoint(const uint8_t* b, int off) { return QPoint(OldI32(b, off), OldI32(b, off + 4)); }
QString OldShortString(const uint8_t* b, int off, int width)
{
    const int n = b[off] < width ? b[off] : width;
    return OldFromCp1252(QByteArray(reinterpret_cast<const char*>(b + off + 1), n));
}

namespace {

QString Cut12(const QString& s) { return s.trimmed().left(12); }

void ParseDataRec(const uint8_t* b, DataRecV50& d)
{
    d.Value.Namable = b[0];
    d.Value.HasName = b[1];
    if (d.Value.HasName == 1)
        d.Value.Name = OldShortString(b, 2, 6);
    else
        d.Value.Float = OldF64(b, 2);
    d.DigLo = b[10];
    d.DigHi = b[11];
    d.RefObj = OldI32(b, 12);
    d.RefData = OldU16(b, 16);
    d.Min = OldF64(b, 18);
    d.Max = OldF64(b, 26);
    d.Default = OldF64(b, 34);
    d.iName = OldShortString(b, 42, 12);
    d.iUnit = OldShortString(b, 55, 12);
}

// The version-5 node record; `v40` reads the version-4 form of it.
void ParseNodeRec(const uint8_t* b, NodeRecV50& n, bool v40)
{
    n.Kind = b[0];
    n.Name = OldShortString(b, 1, 6);
    n.NamePos = OldPoint(b, 8);
    n.Pos = OldPoint(b, 16);
    n.RelX = int8_t(b[24]);
    n.RelY = int8_t(b[25]);
    n.UserNamed = b[26];
    n.PhaseOffs = b[27];
    n.Tag = b[28];
    n.Ground = b[29];
    n.NameOut = b[30];
    n.NumPhases = b[31];
    n.Enabled = b[33];
    n.RefObj = OldI32(b, 34);
    n.RefNode = OldU16(b, 38);
    n.Internal = b[40];
    n.iName = OldShortString(b, 42, 12);
    if (v40) {
        n.Name = n.Name.trimmed().left(6);
        n.PhaseOffs = n.PhaseOffs <= 1 ? n.PhaseOffs : 1;
    } else {
        n.TranspABC = b[55];
        n.ShortCir = b[56];
    }
}

// Fields the version-4 and version-5 heads share (offsets 0..2353).
void ParseCommonHead(const uint8_t* b, ObjectRecV50& r)
{
    r.Kind = b[0];
    r.Status = b[1];
    r.SupName = OldShortString(b, 2, 255);
    r.ObjectName = OldShortString(b, 258, 255);
    r.Pos = OldPoint(b, 514);
    r.Angle = OldI16(b, 522);
    r.Flip = b[524];
    r.Order = OldI16(b, 525);
    r.IdLabel = OldShortString(b, 527, 12);
    r.LabelPos = OldPoint(b, 540);
    r.UspParams = b[548];
    r.Usp3ph5 = b[549];
    r.Comment = OldShortString(b, 550, 78);
    r.UseAsStr = OldShortString(b, 629, 12);
    r.HighPrEnable = b[642];
    r.HighPr = b[643];
    r.OutputEnable = b[644];
    r.OutputCode = b[645];
    r.OutputFlux = b[646];
    r.NonLinEnable = b[647];
    r.VectorIcon = b[648];
    std::memcpy(r.Icon.data(), b + 649, kIconCells);
    r.ScaleIconX = b[2330];
    r.ScaleIconY = b[2331];
    r.NumSupData = b[2332];
    r.NumData = b[2333];
    r.NumNode = b[2334];
    r.NumPhases = b[2335];
    r.NeedRecalc = b[2336];
    r.Type94 = b[2337];
    r.GrpIndex = OldU16(b, 2338);
    r.Depth = OldU16(b, 2340);
    r.StoreIndex = OldI32(b, 2342);
    for (int i = 0; i < 4; ++i)
        r.NonlinIdx[size_t(i)] = OldU16(b, 2346 + 2 * i);
}

void CheckCounts(int numData, int numNode, int maxData, int maxNode)
{
    if (numData > maxData)
        throw EStreamError("An object record holds " + std::to_string(numData) + " data values, more than " +
                           std::to_string(maxData));
    if (numNode > maxNode)
        throw EStreamError("An object record holds " + std::to_string(numNode) + " nodes, more than " +
                           std::to_string(maxNode));
}

void ReadDataAndNodes(OldCursor& c, ObjectRecV50& r, bool v40)
{
    CheckCounts(r.NumData, r.NumNode, kV50MaxData, kV50MaxNodes);
    const qint64 need = qint64(r.NumData) * 76 + qint64(r.NumNode) * 63;
    const uint8_t* b = c.Take(need, "data and node records");
    for (int i = 0; i < r.NumData; ++i)
        ParseDataRec(b + i * 76, r.Data[size_t(i)]);
    b += r.NumData * 76;
    for (int i = 0; i < r.NumNode; ++i)
        ParseNodeRec(b + i * 63, r.Node[size_t(i)], v40);
}

// Version-4 vector icons number their element bytes differently.
void AdjustV40VectorIcon(IconRecord& icon)
{
    for (size_t at = 7; at + kIconRecordSlotSize <= icon.size(); at += kIconRecordSlotSize) {
        uint8_t* e = icon.data() + at;
        if (e[3] == 0)
            break;
        if (e[1] >= 128)
            e[1] = uint8_t(e[1] - 127);
        if (e[3] == 1 && e[4] == 6)
            e[16] = 1;
    }
}

// The 44-byte node record of versions up to 768.
void ParseOldNode(const uint8_t* b, NodeRecV50& n, bool withInternal)
{
    n = NodeRecV50{};
    n.Kind = b[0];
    n.Name = OldShortString(b, 1, 6).trimmed().left(6);
    n.NamePos = OldPoint(b, 8);
    n.UserNamed = b[24];
    n.PhaseOffs = b[25] <= 1 ? b[25] : 1;
    n.Tag = b[26];
    const QPoint rel = StandardNodePosition(b[26]);
    n.RelX = int8_t(rel.x());
    n.RelY = int8_t(rel.y());
    n.Ground = b[27];
    n.NameOut = b[28];
    n.NumPhases = b[29];
    n.Enabled = b[31];
    n.RefObj = OldI32(b, 32);
    n.RefNode = OldU16(b, 36);
    n.Internal = withInternal ? b[38] : 0;
}

QString NoFolder(const QString& name)
{
    const int cut = std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
    return cut >= 0 ? name.mid(cut + 1) : name;
}

// Head fields common to the two fixed layouts (offsets 0..711).
void ParseFixedHead(const uint8_t* b, ObjectRecV50& r)
{
    r = ObjectRecV50{};
    r.Kind = b[0];
    r.Status = b[1];
    r.SupName = OldShortString(b, 2, 255);
    if (r.Kind != ckModel && r.Kind != ckUserSpec && r.Kind != ckGroup)
        r.SupName = NoFolder(r.SupName);
    r.ObjectName = OldShortString(b, 258, 255);
    r.Pos = OldPoint(b, 514);
    r.Angle = OldI16(b, 522);
    r.Order = OldI16(b, 524);
    r.IdLabel = Cut12(OldShortString(b, 526, 12));
    r.UspParams = b[535];
    r.LabelPos = OldPoint(b, 536);
    r.Comment = OldShortString(b, 544, 78);
    r.UseAsStr = Cut12(OldShortString(b, 623, 12));
    r.HighPrEnable = b[636];
    r.HighPr = b[637];
    if (r.Kind == ckTacsFortran)
        r.DataStr = OldToCp1252(OldShortString(b, 638, 69).trimmed());
    r.OutputEnable = b[708];
    r.OutputCode = r.OutputEnable ? b[709] : 0;
    r.NumData = b[710];
    r.NumNode = b[711];
    r.VectorIcon = 0;
    r.ScaleIconX = 1;
    r.ScaleIconY = 1;
}

} // namespace

void ReadObjectRecV50(OldCursor& c, ObjectRecV50& r)
{
    r = ObjectRecV50{};
    const uint8_t* b = c.Take(2519, "object record");
    ParseCommonHead(b, r);
    r.Password = OldShortString(b, 2354, 8);
    for (int i = 0; i < 32; ++i)
        std::memcpy(r.StatTab[size_t(i)].Bytes.data(), b + 2363 + 4 * i, 4);
    r.PictRelPos = OldPoint(b, 2491);
    r.PictWidth = OldU16(b, 2499);
    r.PictRotate = b[2501];
    r.PictTransp = b[2502];
    r.PictType = b[2503];
    r.MultiPhase = b[2504];
    r.Template = b[2505];
    r.SinglePhase = b[2506];
    ReadDataAndNodes(c, r, false);
    r.HelpStr = c.AnsiText("help text");
    r.DataStr = c.AnsiText("data text");
    r.ModelStr = c.AnsiText("model text");
    const uint8_t* sz = c.Take(8, "picture size");
    const qint64 pictureSize = qint64(uint32_t(OldI32(sz, 0))) | (qint64(OldI32(sz, 4)) << 32);
    if (pictureSize < 0 || pictureSize > c.Left())
        throw EStreamError("The picture of an object record does not fit the rest of the stream");
    r.Picture = c.Bytes(pictureSize, "picture");
    c.AnsiText("reserved text");
    c.AnsiText("reserved text");
}

void ReadObjectRecV40(OldCursor& c, ObjectRecV50& r)
{
    r = ObjectRecV50{};
    const uint8_t* b = c.Take(2370, "object record");
    ParseCommonHead(b, r);
    r.IdLabel = Cut12(r.IdLabel);
    r.UseAsStr = Cut12(r.UseAsStr);
    ReadDataAndNodes(c, r, true);
    const uint32_t helpLen = c.U32("help length");
    const uint32_t dataLen = c.U32("data length");
    if (qint64(helpLen) + qint64(dataLen) > c.Left())
        throw EStreamError("The texts of an object record do not fit the rest of the stream");
    r.HelpStr = c.Bytes(helpLen, "help text");
    r.DataStr = c.Bytes(dataLen, "data text");
    // Probes of this layout store fewer records than they use.
    if (r.Kind == ckProbeI)
        r.NumData = 34;
    else if (r.Kind == ckProbeV)
        r.NumData = 31;
    else if (r.Kind == ckProbeTacs || r.Kind == ckProbeBranch)
        r.NumData = 26;
    if (r.Kind == ckProbeV)
        for (auto& e : r.StatTab)
            e.Bytes[0] = 1;
    if (r.Kind == ckXfmr)
        r.NeedRecalc = 1;
    if (r.VectorIcon)
        AdjustV40VectorIcon(r.Icon);
}

void ObjectRecV30ToV50(const uint8_t* b, ObjectRecV50& r)
{
    ParseFixedHead(b, r);
    CheckCounts(r.NumData, r.NumNode, (1576 - 712) / 18, (2104 - 1576) / 44);
    for (int i = 0; i < r.NumData; ++i) {
        const uint8_t* d = b + 712 + 18 * i;
        DataRecV50& x = r.Data[size_t(i)];
        x.Value.Namable = d[0];
        x.Value.HasName = d[1];
        if (x.Value.HasName == 1)
            x.Value.Name = OldShortString(d, 2, 6);
        else
            x.Value.Float = OldF64(d, 2);
        x.DigLo = d[10];
        x.DigHi = d[11];
        x.RefObj = OldI32(d, 12);
        x.RefData = OldU16(d, 16);
    }
    for (int i = 0; i < r.NumNode; ++i)
        ParseOldNode(b + 1576 + 44 * i, r.Node[size_t(i)], true);
    std::memcpy(r.Icon.data(), b + 2104, kIconCells);
    r.Usp3ph5 = b[3785];
    r.NumPhases = b[3786];
    r.Type94 = b[3787];
    r.GrpIndex = OldU16(b, 3788);
    r.Depth = OldU16(b, 3790);
    r.StoreIndex = OldI32(b, 3792);
    for (int i = 0; i < 4; ++i)
        r.NonlinIdx[size_t(i)] = OldU16(b, 3796 + 2 * i);
    r.OutputFlux = b[3804];
    r.Flip = b[3805];
}

void ObjectRecV10ToV50(const uint8_t* b, ObjectRecV50& r)
{
    ParseFixedHead(b, r);
    CheckCounts(r.NumData, r.NumNode, (928 - 712) / 6, (1312 - 928) / 44);
    for (int i = 0; i < r.NumData; ++i)
        r.Data[size_t(i)].Value.Float = Real48ToDouble(b + 712 + 6 * i);
    for (int i = 0; i < r.NumNode; ++i) {
        NodeRecV50& n = r.Node[size_t(i)];
        ParseOldNode(b + 928 + 44 * i, n, false);
        if (n.UserNamed && IsOldAutomaticNodeName(n.Name))
            n.UserNamed = 0;
    }
    std::memcpy(r.Icon.data(), b + 1312, kIconCells);
    r.Usp3ph5 = b[2993];
    r.NumPhases = b[2994];
    r.Type94 = b[2995];
}

void ConnRecV10ToV50(const uint8_t* b, ConnRecV50& r)
{
    r.fill(0);
    r[0] = b[0];
    r[1] = b[2];
    r[2] = b[1];
    std::memcpy(r.data() + 4, b + 4, 16);
}

void ConnRecV30ToV50(const uint8_t* b, ConnRecV50& r)
{
    r.fill(0);
    r[0] = b[0];
    r[1] = b[1];
    r[2] = b[2];
    std::memcpy(r.data() + 4, b + 4, 18);
}

void ConnRecV40ToV50(const uint8_t* b, ConnRecV50& r)
{
    r.fill(0);
    std::memcpy(r.data(), b, 23);
    std::memcpy(r.data() + 44, b + 44, 3);
}

void TextRecV30ToV50(const uint8_t* b, TextRecV50& r)
{
    r = TextRecV50{};
    r.s = OldToCp1252(OldShortString(b, 0, 255));
    r.Pos = OldPoint(b, 256);
    r.Depth = OldU16(b, 264);
    r.Size = b[266];
    r.Style = b[267];
    r.Font = b[268];
    r.Color = b[269];
    r.BckCol = b[270];
    r.Status = b[271];
    r.FrmCol = b[272];
}

void ReadTextRecV40(OldCursor& c, TextRecV50& r)
{
    r = TextRecV50{};
    const uint8_t* b = c.Take(38, "text record");
    const uint32_t n = uint32_t(OldI32(b, 0));
    r.Pos = OldPoint(b, 4);
    r.Depth = OldU16(b, 12);
    r.Size = b[14];
    r.Style = b[15];
    r.Font = b[16];
    r.Color = b[17];
    r.BckCol = b[18];
    r.Status = b[19];
    r.FrmCol = b[20];
    r.Angle = b[21];
    if (qint64(n) > c.Left())
        throw EStreamError("A text does not fit the rest of the stream");
    r.s = c.Bytes(n, "text");
}

void ReadTextRecV50(OldCursor& c, TextRecV50& r)
{
    r = TextRecV50{};
    const uint8_t* b = c.Take(34, "text record");
    r.Pos = OldPoint(b, 0);
    r.Depth = OldU16(b, 8);
    r.Size = b[10];
    r.Style = b[11];
    r.Font = b[12];
    r.Color = b[13];
    r.BckCol = b[14];
    r.Status = b[15];
    r.FrmCol = b[16];
    r.Angle = b[17];
    r.s = c.AnsiText("text");
}

QPoint StandardNodePosition(int number)
{
    static constexpr int xy[12][2] = {{-20, -10}, {-20, 0}, {-20, 10}, {-10, 20}, {0, 20},  {10, 20},
                                      {20, 10},   {20, 0},  {20, -10}, {10, -20}, {0, -20}, {-10, -20}};
    if (number < 1 || number > 12)
        return QPoint(0, 0);
    return QPoint(xy[number - 1][0], xy[number - 1][1]);
}

bool IsOldAutomaticNodeName(const QString& name)
{
    const int n = int(name.size());
    if (n != 5 && n != 6)
        return false;
    if (name[0].toUpper() != QLatin1Char('X'))
        return false;
    if (n == 6 && name[1].toUpper() != QLatin1Char('X'))
        return false;
    bool ok = false;
    const int v = name.right(4).toInt(&ok);
    return ok && v > 0 && name.right(4).at(0).isDigit();
}

QString SupportStem(const QString& name)
{
    QString s = name;
    const int cut = std::max(s.lastIndexOf(QLatin1Char('\\')), s.lastIndexOf(QLatin1Char('/')));
    if (cut >= 0)
        s = s.mid(cut + 1);
    const int dot = s.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? s.left(dot) : s;
}

} // namespace rz
