#pragma once
// The binary object stream: the list framing, the record of every object
// class this module knows, the version gates of the readers, and the
// placeholders that keep the own fields of classes not built yet (and objects
// of newer programs) byte for byte.
//
// Streams we read may be hostile: every count and length is checked against
// what is left before it is used. A damaged stream throws EObjectStreamError;
// the list reader names the object that failed.
#include "services/StreamHelpers.h"
#include "services/StreamReader.h"
#include "model/ReadContext.h"
#include "model/Components.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class QIODevice;

namespace rz {

class TRorazodObjectList;
class TNodeNameList;
class UiServices;

// The layout the writer always writes (7.5).
inline constexpr uint16_t kObjectStreamVersion = 0x0705;
inline bool IsAfter74(uint16_t version) { return version > 0x0704; }
inline bool IsAfter70(uint16_t version) { return version > 0x0700; }

class EObjectStreamError : public EStreamError {
public:
    explicit EObjectStreamError(const QString& message)
        : EStreamError(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

// ---- fields
void WritePoint(QIODevice& s, QPoint p);
QPoint ReadPoint(TStreamReader& s, const char* what);
// A length byte and `width` character positions (8-bit), unused ones zero.
void WriteShortString(QIODevice& s, const QString& text, int width);
QString ReadShortString(TStreamReader& s, int width, const char* what);

void WriteValueRecord(QIODevice& s, const TValue& v);
void ReadValueRecord(TStreamReader& s, TValue& v, uint16_t version);
void WriteNodeRecord(QIODevice& s, const TNode& n);
void ReadNodeRecord(TStreamReader& s, TNode& n);
void WriteDataRecord(QIODevice& s, const TData& d);
void ReadDataRecord(TStreamReader& s, TData& d, uint16_t version);

// ---- records
// The base record with a zero length field; the list writer patches it.
void WriteBaseRecord(QIODevice& s, const TRorazodObject& obj);
void ReadBaseRecord(TStreamReader& s, TRorazodObject& obj, uint16_t version);
// The component record with `help` in place of the component's help text
// (groups store their page texts there).
void WriteCompRecord(QIODevice& s, const TRorazodComp& comp, const QString& help);
// With a list read's context, repeated texts and icons are shared.
void ReadCompRecord(TStreamReader& s, TRorazodComp& comp, uint16_t version, TReadContext* ctx = nullptr);
// The support name as stored: no folder, no last extension, then ".SUP".
QString StreamSupportName(const QString& supportName);
// The 16 spare bytes of a component record that keep a copy's origin: its
// length, then its letters, zeros after them.
std::array<uint8_t, 16> OriginField(const QString& origin);
QString ReadOriginField(const std::array<uint8_t, 16>& field);

// ---- list framing
// Overwrites the 8-byte length at recordStart with endPosition - recordStart
// and returns to endPosition.
void PatchRecordLength(QIODevice& s, qint64 recordStart, qint64 endPosition);
// The 2-byte type code, the record, the patched length.
void SaveObjectRecord(QIODevice& s, const TRorazodObject& obj);
void SaveObjectList(QIODevice& s, const TRorazodCustomList& list);

// The object a type code stands for, ready to read its record: classes whose
// own fields are not built yet get a placeholder that keeps them.
std::unique_ptr<TRorazodObject> CreateStreamObject(uint16_t code, TRorazodObjectList* list);

// Reads `count` objects into `list` (and `extra` when given). Throws
// EObjectStreamError naming the failing object; the objects read before it
// stay in the list, but the load as a whole has failed. The pieces of the
// stream before each object are let go. Without a context, the read has one
// of its own.
void LoadObjectList(TStreamReader& s, TReadContext& ctx, TRorazodObjectList& list, int64_t count,
                    TRorazodCustomList* extra, TNodeNameList* nodeNames, uint16_t version);
void LoadObjectList(TStreamReader& s, TRorazodObjectList& list, int64_t count, TRorazodCustomList* extra,
                    TNodeNameList* nodeNames, uint16_t version);
// Groups inside groups deeper than this are refused: a stream may claim any
// depth, and each level costs the reader stack.
inline constexpr int kMaxGroupNesting = 256;
// The same for callers that hand the circuit on: a failure is shown through
// `ui` and the result is false.
// One object's record read on its own (a record of a clipboard, a test),
// with a context of its own.
void LoadObjectRecord(TStreamReader& s, TRorazodObject& obj, uint16_t version, TNodeNameList* nodeNames = nullptr);
bool LoadObjectListReported(UiServices& ui, TStreamReader& s, TRorazodObjectList& list, int64_t count,
                            TRorazodCustomList* extra, TNodeNameList* nodeNames, uint16_t version);

// ---- placeholders
// A component of a class whose own fields belong to a module not built yet:
// the bytes after the component record are kept and written back unchanged.
class TRorazodKeptComp : public TRorazodComp {
public:
    TRorazodKeptComp(ObjClass cls, TRorazodCustomList* ownerList) : TRorazodComp(cls, ownerList) {}
    QByteArray OwnFields;

    void Assign(const TRorazodObject& source, bool deep = false) override;
    std::unique_ptr<TRorazodObject> Clone() const override;
    void SaveToStream(QIODevice& s) const override;
    void LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames) override;
    // The kept fields count as well.
    bool SameAs(const TRorazodObject& other) const override;
};

// The same for the other object classes (texts, shapes, pictures, files)
// until their modules are built.
class TRorazodKeptObject : public TRorazodPlainObject {
public:
    TRorazodKeptObject(ObjClass cls, TRorazodCustomList* ownerList) : TRorazodPlainObject(cls, ownerList) {}
    QByteArray OwnFields;

    void Assign(const TRorazodObject& source, bool deep = false) override;
    std::unique_ptr<TRorazodObject> Clone() const override;
    void SaveToStream(QIODevice& s) const override;
    void LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames) override;
};

// An object of a type code this program does not know: its whole record
// after the length is kept.
class TRorazodUnknownRecord : public TRorazodUnknown {
public:
    explicit TRorazodUnknownRecord(TRorazodCustomList* ownerList) : TRorazodUnknown(ownerList) {}
    QByteArray Kept;

    void Assign(const TRorazodObject& source, bool deep = false) override;
    std::unique_ptr<TRorazodObject> Clone() const override;
    void SaveToStream(QIODevice& s) const override;
    void LoadFromStream(TStreamReader& s, TReadContext& ctx, uint16_t version, TNodeNameList* nodeNames) override;
};

// True for the classes built as placeholders by CreateStreamObject.
bool IsPlaceholder(const TRorazodObject& obj);

} // namespace rz
