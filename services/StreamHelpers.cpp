/*
 * Turns numbers, texts and pictures into bytes and sends them all through WriteBytes, which picks
 * between the direct route into a memory buffer and the device's own write. Variable-length fields
 * go out as a count followed by the data. Nothing is rolled back: when a write throws, the bytes
 * written before it stay in the stream. The length checks run before the count is written, so a
 * text that is too long adds nothing.
 */
#include "services/StreamHelpers.h"

#include "common/Cp1252.h"
#include "services/StreamBuffer.h"

#include <QIODevice>
#include <QtEndian>

#include <cstring>
#include <typeinfo>

namespace rz {

namespace {

template <typename T>
void writeLE(QIODevice& s, T v)
{
    unsigned char buf[sizeof(T)];
    // Fixes the byte order whatever the host: 0x01020304 is stored as 04 03 02 01.
    qToLittleEndian<T>(v, buf);
    WriteBytes(s, buf, sizeof(T));
}

} // namespace

void WriteBytes(QIODevice& s, const void* src, qint64 n)
{
    // Lets empty texts pass a pointer that is never looked at.
    if (n <= 0)
        return;
    // A project stream in memory takes its fields straight: there is one
    // call for every field of every object.
    if (typeid(s) == typeid(TStreamBuffer)) {
        static_cast<TStreamBuffer&>(s).Put(static_cast<const char*>(src), n);
        return;
    }
    // A partial write counts as a failure too, since the fields after it would be out of step.
    if (s.write(static_cast<const char*>(src), n) != n)
        throw EStreamError("Cannot write to the stream: " + s.errorString().toStdString());
}

void WriteUInt8(QIODevice& s, uint8_t v) { WriteBytes(s, &v, 1); }
void WriteInt16(QIODevice& s, int16_t v) { writeLE(s, v); }
void WriteUInt16(QIODevice& s, uint16_t v) { writeLE(s, v); }
void WriteInt32(QIODevice& s, int32_t v) { writeLE(s, v); }
void WriteUInt32(QIODevice& s, uint32_t v) { writeLE(s, v); }
void WriteInt64(QIODevice& s, int64_t v) { writeLE(s, v); }

void WriteSingle(QIODevice& s, float v)
{
    uint32_t bits;
    // Copies the bit pattern without converting the value: 1.0f becomes 0x3F800000, stored as 00
    // 00 80 3F.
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
    // A larger size would wrap in the int32 count, and a negative count reads back as an empty
    // text.
    if (bytes.size() > static_cast<size_t>(INT32_MAX))
        throw EStreamError("8-bit text too long for the stream");
    WriteInt32(s, static_cast<int32_t>(bytes.size()));
    WriteBytes(s, bytes.data(), static_cast<qint64>(bytes.size()));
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

void WriteWideStr(QIODevice& s, const QString& text)
{
    // The size is in UTF-16 code units, so a character outside the basic plane counts as two.
    if (text.size() > INT32_MAX)
        throw EStreamError("Text too long for the stream");
    WriteInt32(s, static_cast<int32_t>(text.size()));
    // On a little-endian host the text already lies in stream order and goes out in one call.
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        WriteBytes(s, text.utf16(), qint64(text.size()) * 2);
    } else {
        for (QChar c : text)
            WriteUInt16(s, c.unicode());
    }
}

void WritePicture(QIODevice& s, const Picture* picture)
{
    // The count 0 keeps the field present, so the next one is found where the reader expects it.
    if (!picture || !picture->hasGraphic()) {
        WriteInt64(s, 0);
        return;
    }
    WriteInt64(s, picture->data.size());
    WriteBytes(s, picture->data.constData(), picture->data.size());
}

} // namespace rz
