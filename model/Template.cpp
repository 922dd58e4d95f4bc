/*
 * Reads, writes and builds component templates: data and node tables, help text and icon. Loading
 * takes bytes from the open component library or from disk, picks a reader by the layout byte, and
 * then checks the kind and flags whichever reader ran. The readers for layouts 2 to 5 copy from
 * fixed offsets, while layout 7 is read as a stream in the order in which saving writes it. They
 * report trouble by throwing, which the common entry point turns into a false result and a reason.
 * A template can also be filled from a placed component, and a default icon can be drawn from its
 * node table.
 */
#include "model/Template.h"
#include "services/StreamReader.h"

#include "services/BoundedFile.h"
#include "services/MsgBoxes.h"
#include "model/ComponentKind.h"
#include "model/ProjectHeader.h"
#include "services/StreamHelpers.h"
#include "common/AtomicFile.h"
#include "common/Cp1252.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/ObjectKinds.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rz {

namespace {

// Names are held in code page 1252 with one byte per character, so the length n counts characters
// as well as bytes.
QString from8(const char* p, size_t n)
{
    return QString::fromStdString(common::cp1252ToUtf8(std::string_view(p, n)));
}

std::string to8(const QString& s)
{
    return common::utf8ToCp1252(s.toStdString());
}

// Assembles the value low byte first, whatever the host's byte order. Each byte is widened to
// unsigned before the shift, because a top byte of 128 or more shifted by 24 would not fit a
// signed int.
int32_t readI32(const uint8_t* b)
{
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

void writeI32(uint8_t* b, int32_t v)
{
    // Shifting the unsigned form keeps the two's complement bits: -2 is written as FE FF FF FF.
    const auto u = uint32_t(v);
    for (int i = 0; i < 4; ++i)
        b[i] = uint8_t(u >> (8 * i));
}

double readF64(const uint8_t* b)
{
    uint64_t u = 0;
    // Runs from the highest byte down, so b[0] ends in the lowest eight bits. The memcpy below
    // then carries the bit pattern over unchanged, where a cast would convert the number.
    for (int i = 7; i >= 0; --i)
        u = (u << 8) | b[i];
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

// Exact inverse of readF64: the bits are taken as an integer and stored low byte first, so a value
// survives a load and save bit for bit.
void writeF64(uint8_t* b, double d)
{
    uint64_t u;
    std::memcpy(&u, &d, 8);
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(u >> (8 * i));
}

// Low byte first: 34 12 (hex) gives 0x1234.
uint16_t readU16(const uint8_t* b) { return uint16_t(b[0] | b[1] << 8); }

// A 7-byte name (length byte and up to 6 characters) into the 12-character field.
ShortName12 fromName7(const uint8_t* b)
{
    ShortName12 n;
    // The length byte comes from the file and may exceed the room in the 7-byte field; the limit
    // of 6 keeps the copy from running into the next field of the record.
    const int len = std::min<int>(b[0], 6);
    n.raw[0] = uint8_t(len);
    std::memcpy(n.raw.data() + 1, b + 1, size_t(len));
    return n;
}

// Help texts of the older layouts: a run of length-prefixed 8-bit strings,
// each becoming one line ended by CR LF.
QByteArray shortStringsToText(const uint8_t* b, qsizetype n)
{
    // The bytes 02 'A' 'B' 00 give "AB", CR LF, then an empty line: a zero length still produces a
    // line.
    QByteArray out;
    qsizetype i = 0;
    while (i < n) {
        // A length that runs past the block is cut to the bytes that remain. The index moves by at
        // least one on each pass, so the loop ends even on a run of zeros.
        const qsizetype len = std::min<qsizetype>(b[i], n - i - 1);
        out.append(reinterpret_cast<const char*>(b + i + 1), len);
        out.append("\r\n");
        i += 1 + len;
    }
    return out;
}

// The 10-byte node records of versions 2 and 3: name, kind, position and
// phases. A position outside the table places the node at the icon centre.
std::vector<SUPNode> oldNodes(const uint8_t* b, int count)
{
    std::vector<SUPNode> nodes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const uint8_t* r = b + 10 * i;
        SUPNode& n = nodes[size_t(i)];
        n.Name = fromName7(r);
        n.Kind = r[7];
        n.Pos = r[8];
        n.NumPhases = r[9];
        // Pos counts from 1, hence the subtraction when indexing. The range test must come first,
        // since the byte is taken from the file as it stands.
        if (n.Pos >= 1 && n.Pos <= 12) {
            n.PosX = NodePositions[n.Pos - 1].x;
            n.PosY = NodePositions[n.Pos - 1].y;
        }
    }
    return nodes;
}

const uint8_t* u8(const QByteArray& a) { return reinterpret_cast<const uint8_t*>(a.constData()); }

// Gives the text that the default icon shows in its middle. The switch takes the kinds with a
// label of their own; the ranges below it rely on the numeric order of the ck constants, so
// reordering or inserting constants can change labels here.
QString kindLabel(int kind)
{
    switch (kind) {
    case ckModel:
    case ckModelWrite:
        return QStringLiteral("MODEL");
    case ckLcc:
        return QStringLiteral("LCC");
    case ckBctran:
        return QStringLiteral("BCT");
    case ckUserSpec:
        return QStringLiteral("USP");
    case ckTacs:
    case ckTacsTrans:
    case ckTacsFortran:
        return QStringLiteral("TACS");
    default:
        break;
    }
    if ((kind >= 0 && kind <= ckRefDEF) || kind == ckSatTrafo || (kind >= ckSystSwitch && kind <= ckUnivMach) || (kind >= ckNonlinInit && kind <= ckDiodeN) ||
        kind == ckLoadFlow || kind == ckTorvaneI || kind == ckLccReference || kind == ckBus3 || kind == ckLine3)
        return QStringLiteral("Comp");
    return QStringLiteral("GROUP");
}

} // namespace

// Decodes a 6-byte real: the exponent in the first byte with a bias of 129, then a 39-bit fraction
// with an implied leading 1, and the sign in the top bit of the last byte. For 84 00 00 00 00 20
// (hex) the exponent is 132 - 129 = 3 and the fraction 0.25, so the result is 1.25 * 8 = 10.
double Real48ToDouble(const uint8_t* b)
{
    // A zero exponent byte means the number zero whatever the other bytes hold; without this test
    // the formula would give a tiny nonzero value.
    if (b[0] == 0)
        return 0.0;
    uint64_t frac = 0;
    for (int i = 5; i >= 1; --i)
        frac = (frac << 8) | b[i];
    // After five bytes are gathered the sign is bit 39. It is taken out before the mask so that it
    // does not count as part of the fraction.
    const bool negative = (frac >> 39) & 1;
    frac &= (uint64_t(1) << 39) - 1;
    const double v = std::ldexp(1.0 + std::ldexp(double(frac), -39), int(b[0]) - 129);
    return negative ? -v : v;
}

// ---------------------------------------------------------------- records

QString ShortName12::text() const
{
    // The stored length is limited to the 12 character bytes that follow it, because the raw bytes
    // can come straight from a file.
    return from8(reinterpret_cast<const char*>(raw.data() + 1), std::min<size_t>(raw[0], 12));
}

void ShortName12::setText(const QString& s)
{
    std::string b = to8(s);
    // The cut is made after conversion, when one character is one byte, so it cannot split a
    // character.
    if (b.size() > 12)
        b.resize(12);
    // Clearing the field first keeps the tail of a longer earlier name out of the saved record.
    raw.fill(0);
    raw[0] = uint8_t(b.size());
    std::memcpy(raw.data() + 1, b.data(), b.size());
}

// Unpacks a 61-byte record. Both text fields take 13 bytes, a length and 12 characters, and the
// numbers lie unaligned between them, which is why they are read byte by byte. The offsets must
// stay in step with ToBytes.
SUPData SUPData::FromBytes(const uint8_t* b)
{
    SUPData d;
    std::memcpy(d.Name.raw.data(), b, 13);
    d.Param = b[13];
    d.Default = readF64(b + 14);
    d.Min = readF64(b + 22);
    d.Max = readF64(b + 30);
    std::memcpy(d.Units.raw.data(), b + 38, 13);
    d.Digits = b[51];
    d.DigitsHigh = b[52];
    d.Page = int8_t(b[53]);
    // The reserved bytes are kept as read and written back by ToBytes, so saving a loaded record
    // does not lose them.
    std::memcpy(d.Reserved.data(), b + 54, 7);
    return d;
}

void SUPData::ToBytes(uint8_t* b) const
{
    std::memcpy(b, Name.raw.data(), 13);
    b[13] = Param;
    writeF64(b + 14, Default);
    writeF64(b + 22, Min);
    writeF64(b + 30, Max);
    std::memcpy(b + 38, Units.raw.data(), 13);
    b[51] = Digits;
    b[52] = DigitsHigh;
    b[53] = uint8_t(Page);
    std::memcpy(b + 54, Reserved.data(), 7);
}

// Unpacks the 32-byte node record of the current layout, where positions are full 32-bit numbers.
// The older layouts have shorter node records and are unpacked by their own readers.
SUPNode SUPNode::FromBytes(const uint8_t* b)
{
    SUPNode n;
    std::memcpy(n.Name.raw.data(), b, 13);
    n.Kind = b[13];
    n.Pos = b[14];
    n.NumPhases = b[15];
    n.PosX = readI32(b + 16);
    n.PosY = readI32(b + 20);
    n.Internal = b[24];
    std::memcpy(n.Reserved.data(), b + 25, 7);
    return n;
}

void SUPNode::ToBytes(uint8_t* b) const
{
    std::memcpy(b, Name.raw.data(), 13);
    b[13] = Kind;
    b[14] = Pos;
    b[15] = NumPhases;
    writeI32(b + 16, PosX);
    writeI32(b + 20, PosY);
    b[24] = Internal;
    std::memcpy(b + 25, Reserved.data(), 7);
}

// ---------------------------------------------------------------- template

TTemplate::TTemplate() : Image(this) {}

// Returns an object even when loading fails, so the caller must look at success and not at the
// pointer.
std::unique_ptr<TTemplate> TTemplate::CreateFromFile(UiServices& ui, const QString& fileName, bool fromLibrary,
                                                     bool& success)
{
    auto t = std::make_unique<TTemplate>();
    success = t->LoadFromFile(ui, fileName, fromLibrary);
    return t;
}

// A negative count is treated as zero; converted to size_t unchanged it would become a huge size.
// Shrinking drops the entries at the end.
void TTemplate::SetDataCount(int n) { Data.resize(size_t(std::max(n, 0))); }
void TTemplate::SetNodeCount(int n) { Nodes.resize(size_t(std::max(n, 0))); }

// Numbers count from 1, as in the other table accessors. A number outside the table yields a
// default record, so callers may ask without checking the count.
SUPData TTemplate::GetData(int i) const
{
    return (i >= 1 && i <= DataCount()) ? Data[size_t(i - 1)] : SUPData{};
}

SUPNode TTemplate::GetNode(int i) const
{
    return (i >= 1 && i <= NodeCount()) ? Nodes[size_t(i - 1)] : SUPNode{};
}

void TTemplate::SetData(int i, const SUPData& d)
{
    if (i < 1)
        return;
    // Writing past the end grows the table up to i; with 2 entries, setting number 5 leaves 3 and
    // 4 at their defaults. Numbers below 1 are ignored.
    if (i > DataCount())
        SetDataCount(i);
    Data[size_t(i - 1)] = d;
}

void TTemplate::SetNode(int i, const SUPNode& n)
{
    if (i < 1)
        return;
    if (i > NodeCount())
        SetNodeCount(i);
    Nodes[size_t(i - 1)] = n;
}

// Copies the contents but not Magic and Version, which stay those of the target. The icon and
// picture are copied only when asked for.
void TTemplate::Assign(const TTemplate& source, bool withImage)
{
    if (&source == this)
        return;
    Kind = source.Kind;
    OutputEnable = source.OutputEnable;
    HighPrecision = source.HighPrecision;
    Nonlinear = source.Nonlinear;
    MultiPhase = source.MultiPhase;
    Standard = source.Standard;
    Data = source.Data;
    Nodes = source.Nodes;
    Help = source.Help;
    PageTexts = source.PageTexts;
    Origin = source.Origin;
    if (withImage)
        Image.Assign(source.Image);
}

// Gives the layout byte that ReadFromData dispatches on, or 0 when the data is too short to hold
// it or lacks the mark.
int TTemplate::SupportFileVersion(const QByteArray& bytes)
{
    if (bytes.size() < 6 || !bytes.startsWith("ZEBS"))
        return 0;
    return u8(bytes)[5];
}

namespace {

// Ends a read from any depth. ReadFromData catches this type and passes the text on as its reason,
// so the readers need no error results of their own.
[[noreturn]] void refuse(const std::string& why)
{
    throw EStreamError(why);
}

// Must run before a reader touches its offsets: those below the fixed size are then known to lie
// within the data.
void requireSize(const QByteArray& bytes, qsizetype fixed, int layout)
{
    if (bytes.size() < fixed)
        refuse("Layout " + std::to_string(layout) + " needs " + std::to_string(fixed) + " bytes, the file has " +
               std::to_string(bytes.size()));
}

void requireTableSizes(int dataCount, int nodeCount, int maxData, int maxNodes)
{
    // A fixed layout reserves this many slots. A larger count would make the loop read the fields
    // behind the table as if they were records.
    if (dataCount > maxData)
        refuse("Data count " + std::to_string(dataCount) + " is above this layout's " + std::to_string(maxData));
    if (nodeCount > maxNodes)
        refuse("Node count " + std::to_string(nodeCount) + " is above this layout's " + std::to_string(maxNodes));
}

// The fixed layouts end with the help text whose length the header gives.
void requireHelpEnd(const QByteArray& bytes, qsizetype fixed, qsizetype helpLen)
{
    // Equality is required, so both a cut-off help text and extra bytes after it are refused.
    if (bytes.size() != fixed + helpLen)
        refuse("The help text is " + std::to_string(helpLen) + " bytes long, the file holds " +
               std::to_string(bytes.size() - fixed) + " after the fixed part");
}

void requireFlag(uint8_t value, const char* name)
{
    if (value > 1)
        refuse(std::string("The ") + name + " flag is " + std::to_string(value) + ", not 0 or 1");
}

} // namespace

// Accepts ASCII letters, digits and underscore only. The ranges are spelled out because the
// general Unicode letter tests would also let accented letters through.
bool IsMemberOriginName(const QString& name)
{
    if (name.isEmpty() || name.size() > kMaxOriginLength)
        return false;
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_';
    });
}

// Remembers the first name only. With bare names, renaming FOO to BAR sets the origin to FOO, and
// a later change from BAR to BAZ leaves it there. A NONAME template and a name that could not be a
// library member's record nothing.
void TTemplate::KeepOriginBeforeRename(const QString& oldName, const QString& newName)
{
    if (!Origin.isEmpty())
        return;
    const QString from = TRorazodComp::BareSupportName(oldName), to = TRorazodComp::BareSupportName(newName);
    if (from != to && from != QLatin1String("NONAME") && IsMemberOriginName(from))
        Origin = from;
}

// Runs the reader for the layout and then the checks that hold for all layouts. On false the
// fields already read keep their new values, so the contents should not be used; why is optional.
bool TTemplate::ReadFromData(const QByteArray& bytes, QString* why)
{
    try {
        const int layout = SupportFileVersion(bytes);
        switch (layout) {
        case 2: readV2(bytes); break;
        case 3: readV3(bytes); break;
        case 4: readV4(bytes); break;
        case 5: readV5(bytes); break;
        case 7: readCurrent(bytes); break;
        default:
            // SupportFileVersion gives 0 both for a missing mark and for a real layout byte of 0;
            // the repeated test tells the two apart for the message.
            if (bytes.size() < 6 || !bytes.startsWith("ZEBS"))
                refuse("The file does not begin with a support file's mark");
            refuse("Layout " + std::to_string(layout) + " is not a support file layout this program reads");
        }
        // Every later use indexes tables by the kind and treats the flags
        // as booleans: a stray value would change the component silently.
        if (Kind > kLastComponentKind)
            refuse("Component kind " + std::to_string(Kind) + " is outside 0.." + std::to_string(kLastComponentKind));
        requireFlag(Standard, "standard");
        requireFlag(OutputEnable, "output");
        requireFlag(HighPrecision, "high precision");
        requireFlag(Nonlinear, "nonlinear");
        requireFlag(MultiPhase, "multi-phase");
    } catch (const EStreamError& e) {
        if (why)
            *why = QString::fromStdString(e.what());
        return false;
    }
    return true;
}

// Reads fields in the exact order in which SaveToData writes them; a change to one needs the same
// change in the other.
void TTemplate::readCurrent(const QByteArray& bytes)
{
    TStreamReader buf(bytes);
    buf.Bytes(Magic.data(), 4, "magic");
    Version = buf.UInt16("version");
    Kind = buf.UInt8();
    Standard = buf.UInt8();
    OutputEnable = buf.UInt8();
    HighPrecision = buf.UInt8();
    Nonlinear = buf.UInt8();
    MultiPhase = buf.UInt8();

    int32_t n = buf.Int32("data count");
    // A negative count is read as an empty table.
    n = std::max(n, 0);
    // The bytes must be there before the table is sized, so a damaged count cannot cause a huge
    // allocation. The product is taken in 64 bits: 100,000,000 records of 61 bytes would overflow
    // 32.
    buf.Require(qint64(n) * SUPData::kSize, "data definitions");
    Data.resize(size_t(n));
    uint8_t rec[SUPData::kSize];
    for (SUPData& d : Data) {
        buf.Bytes(rec, SUPData::kSize, "data definition");
        d = SUPData::FromBytes(rec);
    }

    n = std::max(buf.Int32("node count"), 0);
    buf.Require(qint64(n) * SUPNode::kSize, "node definitions");
    Nodes.resize(size_t(n));
    uint8_t nrec[SUPNode::kSize];
    for (SUPNode& nd : Nodes) {
        buf.Bytes(nrec, SUPNode::kSize, "node definition");
        nd = SUPNode::FromBytes(nrec);
    }

    const std::string help = buf.AnsiStr();
    Help = QByteArray(help.data(), qsizetype(help.size()));
    PageTexts = buf.WideStr();
    // The image reader is given the version, so Version must have been read by this point.
    Image.LoadFromStream(buf, Version);
    // A copy's origin follows the icon under its own mark; a file without
    // it ends with the icon (bytes after it that bear no mark are left as
    // they always were).
    Origin.clear();
    char mark[sizeof kOriginMark];
    // The mark is only looked at ahead, without moving the read position, and is skipped once it
    // matches. At least one byte must follow it, since the name comes next.
    if (buf.Left() > qint64(sizeof mark) && buf.CopyAhead(mark, qint64(sizeof mark)) == qint64(sizeof mark) &&
        std::memcmp(mark, kOriginMark, sizeof mark) == 0) {
        buf.Skip(qint64(sizeof mark), "origin mark");
        const std::string origin = buf.AnsiStr();
        const QString name = QString::fromLatin1(origin.data(), qsizetype(origin.size()));
        // Once the mark is present the name must be valid: a bad one refuses the whole file
        // instead of being dropped.
        if (!IsMemberOriginName(name))
            refuse("The origin \"" + origin + "\" is no library member's name");
        Origin = name.toUpper();
    }
}

void TTemplate::readV2(const QByteArray& bytes)
{
    // The offsets below follow from the reserved slots: 36 data records of 26 bytes from 10 end at
    // 946, and 12 node records of 10 bytes end at 1066, where the icon cells begin.
    constexpr qsizetype kFixed = 2750;
    requireSize(bytes, kFixed, 2);
    const uint8_t* b = u8(bytes);
    const int dataCount = b[7], nodeCount = b[8];
    requireTableSizes(dataCount, nodeCount, 36, 12);
    Kind = b[6];
    OutputEnable = b[9];
    Data.assign(size_t(dataCount), SUPData{});
    for (int i = 0; i < dataCount; ++i) {
        const uint8_t* r = b + 10 + 26 * i;
        SUPData& d = Data[size_t(i)];
        d.Name = fromName7(r);
        // This layout has one digits byte, which serves both digit fields.
        d.Digits = d.DigitsHigh = r[7];
        d.Default = Real48ToDouble(r + 8);
        d.Min = Real48ToDouble(r + 14);
        d.Max = Real48ToDouble(r + 20);
    }
    Nodes = oldNodes(b + 946, nodeCount);
    IconBitmap cells;
    std::memcpy(cells.data(), b + 1066, kIconCells);
    Image.EditIcon().SetBitmap(cells);
    HighPrecision = b[2747];
    const qsizetype helpLen = readU16(b + 2748);
    // The help length is checked last, so the run is limited here to the bytes that exist;
    // requireHelpEnd then refuses a mismatch.
    Help = shortStringsToText(b + kFixed, std::min(helpLen, bytes.size() - kFixed));
    Nonlinear = 0;
    // No standard flag is read from this layout, so it is derived from the kind: models, user
    // specified components and groups are not standard.
    Standard = (Kind == ckModel || Kind == ckUserSpec || Kind == ckGroup) ? 0 : 1;
    requireHelpEnd(bytes, kFixed, helpLen);
}

void TTemplate::readV3(const QByteArray& bytes)
{
    // Data records take 32 bytes here because the limits are 8-byte doubles: 36 of them from 10
    // end at 1162, and the 12 nodes end at 1282.
    constexpr qsizetype kFixed = 4010;
    requireSize(bytes, kFixed, 3);
    const uint8_t* b = u8(bytes);
    const int dataCount = b[8], nodeCount = b[9];
    requireTableSizes(dataCount, nodeCount, 36, 12);
    Kind = b[6];
    OutputEnable = b[7];
    Data.assign(size_t(dataCount), SUPData{});
    for (int i = 0; i < dataCount; ++i) {
        const uint8_t* r = b + 10 + 32 * i;
        SUPData& d = Data[size_t(i)];
        d.Name = fromName7(r);
        d.Param = r[7];
        d.Default = readF64(r + 8);
        d.Min = readF64(r + 16);
        d.Max = readF64(r + 24);
        // The digits are not in the data record but in a separate table with 8 bytes per entry, of
        // which the first two are used.
        d.Digits = b[2974 + 8 * i];
        d.DigitsHigh = b[2974 + 8 * i + 1];
    }
    Nodes = oldNodes(b + 1162, nodeCount);
    IconBitmap cells;
    std::memcpy(cells.data(), b + 1282, kIconCells);
    Image.EditIcon().SetBitmap(cells);
    HighPrecision = b[2963];
    const qsizetype helpLen = readU16(b + 2964);
    Standard = b[2966];
    Nonlinear = b[4002];
    Help = shortStringsToText(b + kFixed, std::min(helpLen, bytes.size() - kFixed));
    requireHelpEnd(bytes, kFixed, helpLen);
}

namespace {

// The part that versions 4 and 5 share: flags, tables and the packed icon.
void readV4Common(TTemplate& t, const uint8_t* b, bool keepPage)
{
    const int dataCount = b[10], nodeCount = b[11];
    requireTableSizes(dataCount, nodeCount, 64, 32);
    t.Kind = b[6];
    t.OutputEnable = b[7];
    t.HighPrecision = b[8];
    t.Nonlinear = b[9];
    t.Data.resize(size_t(dataCount));
    for (int i = 0; i < dataCount; ++i) {
        t.Data[size_t(i)] = SUPData::FromBytes(b + 12 + SUPData::kSize * i);
        // Layout 4 is read with keepPage false, so what its records hold in the page byte is
        // dropped and the entries land on page 0.
        if (!keepPage)
            t.Data[size_t(i)].Page = 0;
    }
    t.Nodes.assign(size_t(nodeCount), SUPNode{});
    for (int i = 0; i < nodeCount; ++i) {
        const uint8_t* r = b + 3916 + 26 * i;
        SUPNode& n = t.Nodes[size_t(i)];
        std::memcpy(n.Name.raw.data(), r, 13);
        n.Kind = r[13];
        n.Pos = r[14];
        n.NumPhases = r[15];
        // Positions are single signed bytes here, so the byte EC (hex) is -20; without the cast it
        // would become 236.
        n.PosX = int8_t(r[16]);
        n.PosY = int8_t(r[17]);
        n.Internal = r[18];
    }
    IconRecord rec;
    std::memcpy(rec.data(), b + 4749, kIconCells);
    t.Image.EditIcon().FromIconRecord(rec, b[4748] != 0);
}

} // namespace

void TTemplate::readV4(const QByteArray& bytes)
{
    constexpr qsizetype kFixed = 8369;
    requireSize(bytes, kFixed, 4);
    const uint8_t* b = u8(bytes);
    readV4Common(*this, b, false);
    const qsizetype helpLen = readU16(b + 6430);
    Standard = b[8352];
    Help = shortStringsToText(b + kFixed, std::min(helpLen, bytes.size() - kFixed));
    requireHelpEnd(bytes, kFixed, helpLen);
}

// Shares its tables and icon with layout 4 but differs after them: fields with fixed offsets up to
// 6459, then texts and a picture that are read as a stream.
void TTemplate::readV5(const QByteArray& bytes)
{
    constexpr qsizetype kFixed = 6459;
    requireSize(bytes, kFixed, 5);
    const uint8_t* b = u8(bytes);
    readV4Common(*this, b, true);
    Standard = b[6430];
    Image.PictureOffset = QPoint(readI32(b + 6431), readI32(b + 6435));
    Image.PictureWidth = readU16(b + 6439);
    Image.PictureRotate = b[6441] != 0;
    Image.PictureTransparent = b[6442] != 0;
    Image.PictureKind = b[6443];
    MultiPhase = b[6444];
    TStreamReader buf(bytes);
    // The stream starts at the beginning of the data, so it is moved past the fixed part that was
    // read by offset.
    buf.Seek(kFixed);
    const std::string help = buf.AnsiStr();
    Help = QByteArray(help.data(), qsizetype(help.size()));
    PageTexts = buf.AnsiText();
    // Needs PictureKind, which was taken from the fixed part above, and must follow the two texts
    // because the stream has no offsets.
    buf.PictureField(Image.PictureKind, Image.Picture);
}

// Writes the current layout whichever layout was loaded. The readers for layouts 2 to 5 do not set
// Magic and Version, so the values the object already held are written.
QByteArray TTemplate::SaveToData() const
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    WriteBytes(buf, Magic.data(), 4);
    WriteUInt16(buf, Version);
    for (uint8_t f : {Kind, Standard, OutputEnable, HighPrecision, Nonlinear, MultiPhase})
        WriteUInt8(buf, f);
    WriteInt32(buf, DataCount());
    uint8_t rec[SUPData::kSize];
    for (const SUPData& d : Data) {
        d.ToBytes(rec);
        WriteBytes(buf, rec, SUPData::kSize);
    }
    WriteInt32(buf, NodeCount());
    uint8_t nrec[SUPNode::kSize];
    for (const SUPNode& n : Nodes) {
        n.ToBytes(nrec);
        WriteBytes(buf, nrec, SUPNode::kSize);
    }
    WriteAnsiStr(buf, std::string_view(Help.constData(), size_t(Help.size())));
    WriteWideStr(buf, PageTexts);
    Image.SaveToStream(buf);
    // The origin block is left out when there is none, so such a file ends with the image, as
    // readCurrent allows.
    if (!Origin.isEmpty()) {
        WriteBytes(buf, kOriginMark, qint64(sizeof kOriginMark));
        WriteAnsiStr(buf, Origin.toLatin1().toStdString());
    }
    return out;
}

// Looks in the open library first when asked to, and goes on to the disk search if the library has
// no such member. A member that is found but cannot be read ends the load with a message; no disk
// file is tried in its place.
bool TTemplate::LoadFromFile(UiServices& ui, const QString& fileName, bool fromLibrary)
{
    if (fileName.trimmed().isEmpty())
        return false;
    TComponentLibrary& lib = ComponentLibrary();
    if (fromLibrary && lib.IsOpen()) {
        ZipArchive* za = lib.Archive();
        const int idx = za->indexOf(SupportBaseName(fileName));
        if (idx >= 0) {
            QByteArray bytes;
            try {
                bytes = za->data(idx);
            } catch (const LibraryError& ex) {
                ShowError(ui, QString::fromUtf8(ex.what()));
                return false;
            }
            const bool ok = ReadFromData(bytes);
            // Where the template came from decides this flag, 1 for the library and 0 for disk. It
            // has to be set after ReadFromData, which stores the file's own value.
            Standard = 1;
            if (!ok)
                ShowError(ui, QStringLiteral("Error in file format"));
            return ok;
        }
    }
    const QString path = lib.LocateSupport(fileName);
    if (path.isEmpty()) {
        ShowError(ui, QStringLiteral("Support file ") + fileName + QStringLiteral(" not found."));
        return false;
    }
    QByteArray bytes;
    try {
        // The size limit applies to disk files before parsing. Too large a file gets its own
        // message, while other read errors are reported as a format error.
        bytes = ReadBoundedFile(path, kMaxSupportFileBytes, "support file");
    } catch (const common::InputTooLarge& e) {
        Standard = 0;
        ShowError(ui, QString::fromStdString(e.what()));
        return false;
    } catch (const common::FileReadError&) {
        Standard = 0;
        ShowError(ui, QStringLiteral("Error in file format"));
        return false;
    }
    const bool ok = ReadFromData(bytes);
    Standard = 0;
    if (!ok)
        ShowError(ui, QStringLiteral("Error in file format"));
    return ok;
}

bool TTemplate::SaveToFile(const QString& fileName, bool toLibrary, QString* why) const
{
    TComponentLibrary& lib = ComponentLibrary();
    if (lib.FileName().isEmpty()) {
        if (why)
            *why = QStringLiteral("no component library is open");
        return false;
    }
    try {
        // The whole image is built in memory before the target is touched, so a failure while
        // building it leaves the old file or member as it was.
        const QByteArray image = SaveToData();
        if (toLibrary)
            lib.StoreSupport(fileName, image);
        else
            common::writeFileAtomically(std::filesystem::path(fileName.toStdString()),
                                        std::string_view(image.constData(), size_t(image.size())));
    } catch (const std::exception& e) {
        if (why)
            *why = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

// Splits the nodes into a left and a right column. In models the nodes with a nonzero Kind go
// left; otherwise the first half does, rounded up, so 5 nodes give 3 left and 2 right.
void TTemplate::PlaceNodes()
{
    const int n = NodeCount();
    const bool models = Kind == ckModel || Kind == ckModelWrite;
    std::vector<bool> left(static_cast<size_t>(n), false);
    int leftCount = 0;
    for (int i = 0; i < n; ++i) {
        left[size_t(i)] = models ? Nodes[size_t(i)].Kind != 0 : i < (n + 1) / 2;
        leftCount += left[size_t(i)] ? 1 : 0;
    }
    const int sizes[2] = {n - leftCount, leftCount};
    int rank[2] = {0, 0};
    for (int i = 0; i < n; ++i) {
        const int g = left[size_t(i)] ? 1 : 0;
        const int s = sizes[g];
        const int r = rank[g]++;
        SUPNode& nd = Nodes[size_t(i)];
        nd.PosX = g ? -20 : 20;
        // A lone node sits at 0 and a pair at -10 and 10. Three or more run downward from 0 in
        // steps of 10, so three stand at 0, 10 and 20.
        nd.PosY = s == 1 ? 0 : s == 2 ? (r == 0 ? -10 : 10) : 10 * r;
    }
}

// Replaces the icon's elements with one lead per node, a body rectangle and two texts. With
// placeNodes the nodes are moved first and the body fits them; otherwise positions stay and the
// body has a fixed size.
void TTemplate::MakeDefaultIcon(bool placeNodes)
{
    int xmin = -20, xmax = 20, ymin = -10, ymax = 10, xmid = 0, ymid = 0;
    if (placeNodes) {
        PlaceNodes();
        // The limits start crossed over so that the first node sets them. Five nodes of a
        // non-model kind give y from -10 to 20 and x from -20 to 20, hence a middle of (0, 5) and
        // a body from (-15, -15) to (15, 25).
        xmin = ymin = 130;
        xmax = ymax = -130;
        for (const SUPNode& n : Nodes) {
            ymin = std::min<int>(ymin, n.PosY);
            ymax = std::max<int>(ymax, n.PosY);
            xmin = std::min<int>(xmin, n.PosX);
            xmax = std::max<int>(xmax, n.PosX);
        }
        ymid = (ymin + ymax) / 2;
        if (ymax - ymin <= 19) {
            ymin = ymid - 10;
            ymax = ymid + 10;
        }
        // With nodes on one side only, the box is extended to a width of 40 toward the other side:
        // a single node at x = -20 gives -20 to 20.
        if (xmax - xmin < 40) {
            if (xmax < 1)
                xmax = xmin + 40;
            else
                xmin = xmax - 40;
        }
        xmid = (xmin + xmax) / 2;
    }

    TRorazodIcon& icon = Image.EditIcon();
    icon.Elements.Clear();
    for (int i = 0; i < NodeCount(); ++i) {
        const SUPNode& n = Nodes[size_t(i)];
        auto sh = std::make_unique<TIconShape>();
        // Ties the lead to its node by number, counted from 1 as in GetNode.
        sh->Tag = uint8_t(i + 1);
        sh->Kind = 0;
        sh->PenWidth = uint8_t(std::min<int>(n.NumPhases, 3));
        const QPoint p1(n.PosX, n.PosY);
        QPoint p2 = p1;
        if (placeNodes) {
            // The sign of x turns the lead toward the centre: from x = -20 it runs to -14, just
            // inside the body's edge at -15.
            p2.rx() -= 6 * ((p1.x() > 0) - (p1.x() < 0));
        } else {
            // Nodes that were not moved may lie on any side, so each axis is tested by itself and
            // a corner node gets a slanted lead. Within 15 units on both axes the two points
            // coincide.
            if (p1.x() < -15) p2.rx() += 6;
            if (p1.x() > 15) p2.rx() -= 6;
            if (p1.y() < -15) p2.ry() += 6;
            if (p1.y() > 15) p2.ry() -= 6;
        }
        sh->Points = {p1, p2};
        if (Kind == ckModel && n.Kind == 0) {
            sh->Kind = 9;
            sh->Points.push_back(QPoint(0, 7));
            sh->Points.push_back(QPoint(0, 4));
        }
        icon.Elements.Add(std::move(sh));
    }

    auto rect = std::make_unique<TIconShape>();
    rect->Kind = 1;
    rect->Points = {QPoint(xmin + 5, ymin - 5), QPoint(xmax - 5, ymax + 5)};
    rect->BrushColor = 0xFFFFFF;
    rect->BrushStyle = 0;
    rect->PenWidth = 1;
    icon.Elements.Add(std::move(rect));

    auto label = std::make_unique<TIconText>();
    label->PosX = xmid;
    label->PosY = ymid;
    label->FontSize = 6;
    label->Color = 128;
    label->SetRotate(true);
    label->Text = kindLabel(Kind);
    icon.Elements.Add(std::move(label));

    auto id = std::make_unique<TIconText>();
    id->PosX = xmid;
    id->PosY = ymid + 10;
    id->FontSize = 6;
    id->SetRotate(true);
    id->Text = QStringLiteral("#@0");
    icon.Elements.Add(std::move(id));

    // The bounds take in the node points at the left and right, which lie 5 units outside the
    // body; above and below they end with the body.
    icon.BRect = IconRect{xmin, ymin - 5, xmax, ymax + 5};
    icon.IconVersion = 7;
}

// Tries the name as given, then its bare name in the folder part of the name, the current folder,
// the program folder and the path folders, in that order. Returns an absolute path, or an empty
// string when nothing fits.
QString LocateSupportFile(const QString& fileName, const QString& progDir, const QStringList& pathFolders)
{
    if (fileName.isEmpty())
        return {};
    QFileInfo direct(fileName);
    if (direct.isFile())
        return direct.absoluteFilePath();

    QString unixName = fileName;
    // Backslashes are turned round so that the folder part of a Windows-style name is found on
    // other systems too: for sub\abc the first folder searched is sub.
    unixName.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString bare = SupportBaseName(fileName);
    if (bare.isEmpty())
        return {};

    QStringList folders;
    const int slash = unixName.lastIndexOf(QLatin1Char('/'));
    // A slash in first place means the root; the text to its left would be empty and the folder
    // would be passed over.
    if (slash >= 0)
        folders << (slash == 0 ? QStringLiteral("/") : unixName.left(slash));
    folders << QDir::currentPath();
    if (!progDir.isEmpty())
        folders << progDir;
    folders << pathFolders;

    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        QDir dir(folder);
        if (!dir.exists())
            continue;
        QFileInfo exact(dir.filePath(bare));
        if (exact.isFile())
            return exact.absoluteFilePath();
        // On a case-sensitive file system the exact test misses ABC for abc, so the folder is
        // listed and compared without case. This happens before the next folder is tried, so an
        // earlier folder wins even with different case.
        const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& e : entries)
            if (e.compare(bare, Qt::CaseInsensitive) == 0)
                return QFileInfo(dir.filePath(e)).absoluteFilePath();
    }
    return {};
}

} // namespace rz

namespace rz {

void TTemplate::AssignFromComp(const TRorazodObject* object)
{
    // A null pointer or an object that is no TRorazodComp leaves the template untouched.
    const auto* c = dynamic_cast<const TRorazodComp*>(object);
    if (!c)
        return;
    Kind = c->Kind;
    OutputEnable = c->OutputEnable;
    HighPrecision = c->HighPrecision;
    Nonlinear = c->Nonlinear;
    MultiPhase = c->MultiPhase;
    Image.Assign(c->Image);
    Standard = c->Standard;
    Origin = c->Origin;
    // Sizing the tables first also drops surplus entries from earlier contents, which the loops
    // below would not reach.
    SetDataCount(c->DataCount());
    SetNodeCount(c->NodeCount());
    for (int i = 1; i <= c->DataCount(); ++i) {
        const TData* d = c->GetData(i);
        SUPData s;
        // The component's own value becomes the template's default, so a component made from this
        // template can start with the same data.
        s.Default = c->GetDataValue(i);
        s.Name.setText(d->Name);
        s.Min = d->Min;
        s.Max = d->Max;
        s.SetEnds(d->Ends);
        s.Units.setText(d->Unit);
        s.Param = d->Param;
        s.Page = int8_t(d->Page);
        s.Digits = d->Digits;
        s.DigitsHigh = d->DigitsHigh;
        SetData(i, s);
    }
    for (int i = 1; i <= c->NodeCount(); ++i) {
        // This list counts from 0 while SetNode counts from 1, hence the shift by one.
        const TNode* n = c->Nodes.GetItem(i - 1);
        SUPNode s;
        s.Name.setText(n->Name);
        s.Kind = n->Kind;
        s.Pos = n->BorderPos;
        s.NumPhases = n->NumPhases;
        s.PosX = n->Position.x();
        s.PosY = n->Position.y();
        s.Internal = n->Internal;
        SetNode(i, s);
    }
    const std::u16string help = c->Help.toStdU16String();
    // Help is kept as code page 1252 bytes, the form in which SaveToData writes it, so the
    // component's Unicode text is converted here.
    const std::string bytes = common::utf16ToCp1252(help);
    Help = QByteArray(bytes.data(), qsizetype(bytes.size()));
}

} // namespace rz
