#include "services/StreamHelpers.h"

#include "services/ChunkedDevice.h"
#include "common/Cp1252.h"

#include <QIODevice>
#include <QtEndian>

#include <cstring>
#include <typeinfo>

namespace rz {

namespace {

[[noreturn]] void throwShort(const char* what, qint64 need, qint64 left)
{
    throw EStreamError(std::string("Stream ends inside the ") + what + ": " + std::to_string(need) +
                       " bytes needed, " + std::to_string(left < 0 ? 0 : left) + " left");
}

// A project stream is read through the pieces device: its fields are taken
// straight from the piece they lie in. The exact type is asked, which costs
// a comparison where a dynamic_cast would cost a walk of the class tree.
inline TChunkedDevice* piecesOf(QIODevice& s)
{
    return typeid(s) == typeid(TChunkedDevice) ? static_cast<TChunkedDevice*>(&s) : nullptr;
}

template <typename T>
T readLE(QIODevice& s, const char* what)
{
    // Numbers are most of a project stream's fields: one lying in the piece
    // in hand is copied here, at its fixed size.
    unsigned char buf[sizeof(T)];
    TChunkedDevice* pieces = piecesOf(s);
    if (!pieces || !pieces->Take(buf, sizeof(T)))
        ReadExact(s, buf, sizeof(T), what);
    return qFromLittleEndian<T>(buf);
}

// The n > 0 bytes of an 8-bit text after its count.
std::string ansiBytes(QIODevice& s, int32_t n)
{
    RequireBytes(s, n, "8-bit text");
    std::string out(static_cast<size_t>(n), '\0');
    ReadExact(s, out.data(), n, "8-bit text");
    return out;
}

template <typename T>
void writeLE(QIODevice& s, T v)
{
    unsigned char buf[sizeof(T)];
    qToLittleEndian<T>(v, buf);
    WriteBytes(s, buf, sizeof(T));
}

} // namespace

qint64 BytesLeft(QIODevice& s)
{
    if (const TChunkedDevice* pieces = piecesOf(s))
        return pieces->Left();
    if (s.isSequential())
        return s.bytesAvailable();
    qint64 left = s.size() - s.pos();
    return left < 0 ? 0 : left;
}

void RequireBytes(QIODevice& s, qint64 n, const char* what)
{
    if (n < 0)
        throw EStreamError(std::string("Negative length of the ") + what + ": " + std::to_string(n));
    qint64 left = BytesLeft(s);
    if (n > left)
        throwShort(what, n, left);
}

void ReadExact(QIODevice& s, void* dst, qint64 n, const char* what)
{
    if (n == 0)
        return;
    if (TChunkedDevice* pieces = piecesOf(s); pieces && pieces->Take(dst, n))
        return;
    RequireBytes(s, n, what);
    qint64 got = s.read(static_cast<char*>(dst), n);
    if (got != n)
        throwShort(what, n, got);
}

void SkipBytes(QIODevice& s, qint64 n, const char* what)
{
    if (TChunkedDevice* pieces = piecesOf(s); pieces && pieces->InPiece(n)) {
        pieces->Advance(n);
        return;
    }
    RequireBytes(s, n, what);
    if (n == 0)
        return;
    qint64 got = s.skip(n);
    if (got != n)
        throwShort(what, n, got);
}

void FinishStream(QIODevice& s)
{
    if (TChunkedDevice* pieces = piecesOf(s))
        pieces->Finish();
}

void WriteBytes(QIODevice& s, const void* src, qint64 n)
{
    if (n <= 0)
        return;
    if (s.write(static_cast<const char*>(src), n) != n)
        throw EStreamError("Cannot write to the stream: " + s.errorString().toStdString());
}

uint8_t ReadUInt8(QIODevice& s, const char* what) { return readLE<uint8_t>(s, what); }
int16_t ReadInt16(QIODevice& s, const char* what) { return readLE<int16_t>(s, what); }
uint16_t ReadUInt16(QIODevice& s, const char* what) { return readLE<uint16_t>(s, what); }
int32_t ReadInt32(QIODevice& s, const char* what) { return readLE<int32_t>(s, what); }
uint32_t ReadUInt32(QIODevice& s, const char* what) { return readLE<uint32_t>(s, what); }
int64_t ReadInt64(QIODevice& s, const char* what) { return readLE<int64_t>(s, what); }

float ReadSingle(QIODevice& s, const char* what)
{
    uint32_t bits = readLE<uint32_t>(s, what);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

double ReadDouble(QIODevice& s, const char* what)
{
    uint64_t bits = readLE<uint64_t>(s, what);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Any non-zero byte reads as true, so a stray value never turns into an error.
bool ReadBool(QIODevice& s, const char* what) { return ReadUInt8(s, what) != 0; }

void WriteUInt8(QIODevice& s, uint8_t v) { WriteBytes(s, &v, 1); }
void WriteInt16(QIODevice& s, int16_t v) { writeLE(s, v); }
void WriteUInt16(QIODevice& s, uint16_t v) { writeLE(s, v); }
void WriteInt32(QIODevice& s, int32_t v) { writeLE(s, v); }
void WriteUInt32(QIODevice& s, uint32_t v) { writeLE(s, v); }
void WriteInt64(QIODevice& s, int64_t v) { writeLE(s, v); }

void WriteSingle(QIODevice& s, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    writeLE(s, bits);
}

void WriteDouble(QIODevice& s, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    writeLE(s, bits);
}

void WriteBool(QIODevice& s, bool v) { WriteUInt8(s, v ? 1 : 0); }

void WriteAnsiStr(QIODevice& s, std::string_view bytes)
{
    if (bytes.size() > static_cast<size_t>(INT32_MAX))
        throw EStreamError("8-bit text too long for the stream");
    WriteInt32(s, static_cast<int32_t>(bytes.size()));
    WriteBytes(s, bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string ReadAnsiStr(QIODevice& s)
{
    int32_t n = ReadInt32(s, "length of an 8-bit text");
    if (n <= 0)
        return {};
    return ansiBytes(s, n);
}

QString AnsiToText(std::string_view bytes)
{
    // Straight into the text's own buffer: a stream holds some texts for
    // every component. Only 0x80..0x9F differ from their code points.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    if (bytes.empty())
        return text;
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = b < 0x80 || b > 0x9F ? char16_t(b) : static_cast<char16_t>(common::cp1252ToUnicode(b));
    }
    return text;
}

std::string TextToAnsi(const QString& text)
{
    return common::utf16ToCp1252(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}

void WriteAnsiText(QIODevice& s, const QString& text) { WriteAnsiStr(s, TextToAnsi(text)); }

QString ReadAnsiText(QIODevice& s)
{
    const int32_t n = ReadInt32(s, "length of an 8-bit text");
    if (n <= 0)
        return AnsiToText({});
    // A text in one piece is turned into the result where it lies.
    if (TChunkedDevice* pieces = piecesOf(s)) {
        if (const char* p = pieces->InPiece(n)) {
            QString text = AnsiToText(std::string_view(p, static_cast<size_t>(n)));
            pieces->Advance(n);
            return text;
        }
    }
    return AnsiToText(ansiBytes(s, n));
}

void WriteWideStr(QIODevice& s, const QString& text)
{
    if (text.size() > INT32_MAX)
        throw EStreamError("Text too long for the stream");
    WriteInt32(s, static_cast<int32_t>(text.size()));
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        WriteBytes(s, text.utf16(), qint64(text.size()) * 2);
    } else {
        for (QChar c : text)
            WriteUInt16(s, c.unicode());
    }
}

QString ReadWideStr(QIODevice& s)
{
    int32_t n = ReadInt32(s, "length of a text");
    if (n <= 0)
        return {};
    RequireBytes(s, qint64(n) * 2, "text");
    QString out(n, Qt::Uninitialized);
    char16_t* p = reinterpret_cast<char16_t*>(out.data());
    ReadExact(s, p, qint64(n) * 2, "text");
    if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
        for (int32_t i = 0; i < n; ++i)
            p[i] = qFromLittleEndian(p[i]);
    }
    return out;
}

void ReadPicture(QIODevice& s, int kind, std::unique_ptr<Picture>& picture)
{
    int64_t n = ReadInt64(s, "length of a picture");
    if (n <= 0)
        return;
    RequireBytes(s, n, "picture");
    if (kind < 0 || kind > 3) {
        SkipBytes(s, n, "picture");
        return;
    }
    QByteArray bytes(static_cast<qsizetype>(n), Qt::Uninitialized);
    ReadExact(s, bytes.data(), n, "picture");
    if (!picture)
        picture = std::make_unique<Picture>();
    picture->kind = static_cast<PictureKind>(kind);
    picture->data = std::move(bytes);
}

void WritePicture(QIODevice& s, const Picture* picture)
{
    if (!picture || !picture->hasGraphic()) {
        WriteInt64(s, 0);
        return;
    }
    WriteInt64(s, picture->data.size());
    WriteBytes(s, picture->data.constData(), picture->data.size());
}

} // namespace rz
