#pragma once
// The records of project streams of version 5.0 and older: the version-5
// object, data, node, connection/shape and text records in memory, the
// readers of their stream forms, and the converters that bring the records
// of older layouts into the version-5 form.
//
// Every reader works on bytes from outside: a record that does not fit what
// is left, or a count beyond its table, throws EStreamError.
#include "model/ComponentKind.h"
#include "model/Components.h"
#include "model/Icon.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>

namespace rz {

// Bounds-checked little-endian reads from a byte image.
class OldCursor {
public:
    explicit OldCursor(const QByteArray& bytes) : data_(bytes) {}
    qint64 Pos = 0;
    qint64 Size() const { return data_.size(); }
    qint64 Left() const { return Pos < Size() ? Size() - Pos : 0; }
    void Seek(qint64 pos, const char* what);
    // The next n bytes; throws when fewer are left.
    const uint8_t* Take(qint64 n, const char* what);
    uint8_t PeekByte(const char* what) const;
    uint32_t U32(const char* what);
    QByteArray Bytes(qint64 n, const char* what);
    // A 4-byte count followed by that many bytes.
    QByteArray AnsiText(const char* what);

private:
    const QByteArray& data_;
};

// 8-bit texts of the stream and back.
QString OldFromCp1252(const QByteArray& bytes);
QByteArray OldToCp1252(const QString& text);

// Field reads at an offset of a record already known to be long enough.
uint8_t OldU8(const uint8_t* b, int off);
uint16_t OldU16(const uint8_t* b, int off);
int16_t OldI16(const uint8_t* b, int off);
int32_t OldI32(const uint8_t* b, int off);
double OldF64(const uint8_t* b, int off);
QPoint OldPoint(const uint8_t* b, int off);
// A length byte and `width` characters (8-bit); a length beyond the width is cut.
QString OldShortString(const uint8_t* b, int off, int width);

// Line/cable sections: the kinds whose records hold conductors, not data.
inline bool IsLineCableKind(int kind) { return kind == ckLcc || kind == ckLccReference; }

inline constexpr int kV50MaxData = 64;
inline constexpr int kV50MaxNodes = 32;

struct ValueRecV50 {
    uint8_t Namable = 0;
    uint8_t HasName = 0;
    double Float = 0;
    QString Name;
};

struct DataRecV50 {
    ValueRecV50 Value;
    uint8_t DigLo = 0, DigHi = 0;
    int32_t RefObj = 0;
    uint16_t RefData = 0;
    double Min = 0, Max = 0, Default = 0;
    QString iName, iUnit;
};

struct NodeRecV50 {
    uint8_t Kind = 0;
    QString Name;
    QPoint NamePos, Pos;
    int8_t RelX = 0, RelY = 0;
    uint8_t UserNamed = 0, PhaseOffs = 0, Tag = 0, Ground = 0, NameOut = 0, NumPhases = 0, Enabled = 0;
    int32_t RefObj = 0;
    uint16_t RefNode = 0;
    uint8_t Internal = 0;
    QString iName;
    uint8_t TranspABC = 0, ShortCir = 0;
};

struct ObjectRecV50 {
    uint8_t Kind = 0, Status = 0;
    QString SupName, ObjectName;
    QPoint Pos;
    int16_t Angle = 0;
    uint8_t Flip = 0;
    int16_t Order = 0;
    QString IdLabel;
    QPoint LabelPos;
    uint8_t UspParams = 0, Usp3ph5 = 0;
    QString Comment, UseAsStr;
    uint8_t HighPrEnable = 0, HighPr = 0, OutputEnable = 0, OutputCode = 0, OutputFlux = 0, NonLinEnable = 0,
            VectorIcon = 0;
    IconRecord Icon{};
    uint8_t ScaleIconX = 1, ScaleIconY = 1, NumSupData = 0, NumData = 0, NumNode = 0, NumPhases = 0,
            NeedRecalc = 0, Type94 = 0;
    uint16_t GrpIndex = 0, Depth = 0;
    int32_t StoreIndex = 0;
    std::array<uint16_t, 4> NonlinIdx{};
    QString Password;
    std::array<TStatTab, 32> StatTab{};
    QPoint PictRelPos;
    uint16_t PictWidth = 0;
    uint8_t PictRotate = 0, PictTransp = 0, PictType = 0, MultiPhase = 0, Template = 0, SinglePhase = 0;
    std::array<DataRecV50, kV50MaxData> Data{};
    std::array<NodeRecV50, kV50MaxNodes> Node{};
    QByteArray HelpStr, DataStr, ModelStr, Picture;
};

// The 55-byte connection and shape record of version 5.
using ConnRecV50 = std::array<uint8_t, 55>;
inline constexpr uint8_t kConnRecordMark = 233;

struct TextRecV50 {
    QPoint Pos;
    uint16_t Depth = 0;
    uint8_t Size = 0, Style = 0, Font = 0, Color = 0, BckCol = 0, Status = 0, FrmCol = 0, Angle = 0;
    QByteArray s;
};

// Stream forms of the object record.
void ReadObjectRecV50(OldCursor& c, ObjectRecV50& r);
void ReadObjectRecV40(OldCursor& c, ObjectRecV50& r);
// Fixed records of versions 258-768 (3828 bytes) and up to 257 (2998 bytes).
inline constexpr int kObjectRecV30Size = 3828;
inline constexpr int kObjectRecV10Size = 2998;
void ObjectRecV30ToV50(const uint8_t* b, ObjectRecV50& r);
void ObjectRecV10ToV50(const uint8_t* b, ObjectRecV50& r);

inline constexpr int kConnRecV10Size = 20;
inline constexpr int kConnRecV30Size = 28;
inline constexpr int kConnRecV40Size = 53;
void ConnRecV10ToV50(const uint8_t* b, ConnRecV50& r);
void ConnRecV30ToV50(const uint8_t* b, ConnRecV50& r);
void ConnRecV40ToV50(const uint8_t* b, ConnRecV50& r);

inline constexpr int kTextRecV30Size = 290;
void TextRecV30ToV50(const uint8_t* b, TextRecV50& r);
void ReadTextRecV40(OldCursor& c, TextRecV50& r);
void ReadTextRecV50(OldCursor& c, TextRecV50& r);

// The standard node position number (1..12) relative to the icon centre;
// other numbers give the centre.
QPoint StandardNodePosition(int number);
// True for an automatic node name of the oldest layout (XX0012 and alike).
bool IsOldAutomaticNodeName(const QString& name);
// A support file's name without its folder and extension.
QString SupportStem(const QString& name);

} // namespace rz
