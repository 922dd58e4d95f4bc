#pragma once
// Little-endian fields of the program's binary streams: fixed-size numbers,
// length-prefixed 8-bit and UTF-16 texts, and pictures as their own file image.
//
// Streams we read may be hostile. Every reader checks each count against the
// bytes the device still holds before it allocates or reads, and throws
// EStreamError (naming what was wrong) instead; callers turn that into a failed
// load with the state from before the load untouched.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

class QIODevice;

namespace rz {

class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bytes the device can still deliver (size - pos for files and buffers).
qint64 BytesLeft(QIODevice& s);

// Reads exactly n bytes into dst; `what` names the field for the error text.
void ReadExact(QIODevice& s, void* dst, qint64 n, const char* what);
// Throws when fewer than n bytes are left; for callers that size a buffer from
// a stored count.
void RequireBytes(QIODevice& s, qint64 n, const char* what);
// Skips n bytes (n checked against what is left).
void SkipBytes(QIODevice& s, qint64 n, const char* what);
// For a stream unpacked as it is read: unpacks and checks what the reader
// left, and throws the damage found there or before, so that a stream found
// damaged only at its end still refuses what was read from it. Nothing for
// other devices.
void FinishStream(QIODevice& s);

void WriteBytes(QIODevice& s, const void* src, qint64 n);

// Fixed-size little-endian numbers.
uint8_t ReadUInt8(QIODevice& s, const char* what = "byte");
int16_t ReadInt16(QIODevice& s, const char* what = "16-bit integer");
uint16_t ReadUInt16(QIODevice& s, const char* what = "16-bit integer");
int32_t ReadInt32(QIODevice& s, const char* what = "32-bit integer");
uint32_t ReadUInt32(QIODevice& s, const char* what = "32-bit integer");
int64_t ReadInt64(QIODevice& s, const char* what = "64-bit integer");
float ReadSingle(QIODevice& s, const char* what = "single real");
double ReadDouble(QIODevice& s, const char* what = "real");
bool ReadBool(QIODevice& s, const char* what = "Boolean");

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
std::string ReadAnsiStr(QIODevice& s);
// The same field as Unicode text, converted through the Windows-1252 table;
// characters the code page lacks are written as '?'.
void WriteAnsiText(QIODevice& s, const QString& text);
QString ReadAnsiText(QIODevice& s);
// The conversions those two make: Windows-1252 bytes to text and back.
QString AnsiToText(std::string_view bytes);
std::string TextToAnsi(const QString& text);

// int32 count n of UTF-16 code units, then 2n bytes; n <= 0 reads as empty.
void WriteWideStr(QIODevice& s, const QString& text);
QString ReadWideStr(QIODevice& s);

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

// int64 byte count n, then n bytes; n = 0 when there is no picture. A count
// above 0 loads the bytes into `picture` (created when null) as a graphic of
// the given kind (0 bitmap, 1 metafile, 2 icon, 3 PNG); any other kind
// consumes the bytes and loads nothing, so the stream stays in step.
void ReadPicture(QIODevice& s, int kind, std::unique_ptr<Picture>& picture);
// A missing picture, or one without a graphic, writes the count 0 alone.
void WritePicture(QIODevice& s, const Picture* picture);

} // namespace rz
