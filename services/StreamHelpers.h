#pragma once
// Little-endian fields of the program's binary streams as they are written:
// fixed-size numbers, length-prefixed 8-bit and UTF-16 texts, and pictures
// as their own file image. TStreamReader (StreamReader.h) reads them.
//
// Streams we read may be hostile: a damaged one throws EStreamError naming
// what was wrong; callers turn that into a failed load with the state from
// before the load untouched.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

class QIODevice;

namespace rz {

class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void WriteBytes(QIODevice& s, const void* src, qint64 n);

// Fixed-size little-endian numbers.
void WriteUInt8(QIODevice& s, uint8_t v);
void WriteInt16(QIODevice& s, int16_t v);
void WriteUInt16(QIODevice& s, uint16_t v);
void WriteInt32(QIODevice& s, int32_t v);
void WriteUInt32(QIODevice& s, uint32_t v);
void WriteInt64(QIODevice& s, int64_t v);
void WriteSingle(QIODevice& s, float v);
void WriteDouble(QIODevice& s, double v);
void WriteBool(QIODevice& s, bool v);

// int32 byte count n, then n bytes of 8-bit text; n <= 0 reads as empty.
// The bytes are kept as stored (Windows-1252).
void WriteAnsiStr(QIODevice& s, std::string_view bytes);
// The same field as Unicode text, converted through the Windows-1252 table;
// characters the code page lacks are written as '?'.
void WriteAnsiText(QIODevice& s, const QString& text);
// The conversions those two make: Windows-1252 bytes to text and back.
QString AnsiToText(std::string_view bytes);
std::string TextToAnsi(const QString& text);

// int32 count n of UTF-16 code units, then 2n bytes; n <= 0 reads as empty.
void WriteWideStr(QIODevice& s, const QString& text);

// The kinds of graphic a stored picture may hold; the caller knows the kind
// from its own record.
enum class PictureKind : int { Bitmap = 0, Metafile = 1, Icon = 2, Png = 3 };

// A picture in its own stream form (a BMP, metafile, ICO or PNG file image).
// The bytes are kept exactly, so pictures the drawing side cannot decode
// (metafiles) are still written back unchanged.
struct Picture {
    PictureKind kind = PictureKind::Bitmap;
    QByteArray data;

    bool hasGraphic() const { return !data.isEmpty(); }
};

// int64 byte count n, then n bytes; a missing picture, or one without a
// graphic, writes the count 0 alone.
void WritePicture(QIODevice& s, const Picture* picture);

} // namespace rz
