/*
 * Reads little-endian numbers, texts and raw bytes in sequence from a QIODevice. On a
 * TChunkedDevice the fields come out of a window of its memory and only a pointer moves; what the
 * window cannot serve goes through the device, which is first brought to the cursor's position. On
 * any other device the window stays empty, so each field takes that second way.
 */
#include "services/FieldCursor.h"

#include "services/ChunkedDevice.h"
#include "services/StreamHelpers.h"

#include <QIODevice>

#include <typeinfo>

namespace rz {

TFieldCursor::TFieldCursor(QIODevice& s) : s_(s)
{
    // Only the pieces device hands out its bytes; the exact type is asked,
    // as the field readers do.
    if (typeid(s) == typeid(TChunkedDevice))
        pieces_ = static_cast<TChunkedDevice*>(&s);
}

// Needs no test of pieces_: without the pieces device all three pointers stay null and the
// difference is zero.
void TFieldCursor::Sync()
{
    if (p_ != base_) {
        pieces_->Advance(p_ - base_);
        base_ = p_;
    }
}

const char* TFieldCursor::refill(qint64 n)
{
    // Must come first, since Window counts from the device's own position and would otherwise hand
    // out bytes already read.
    Sync();
    if (!pieces_) {
        p_ = end_ = base_ = nullptr;
        return nullptr;
    }
    const char* at = nullptr;
    const qint64 avail = pieces_->Window(at);
    p_ = base_ = at;
    end_ = at + avail;
    // A window shorter than n is still kept, so smaller fields can use it; n = 0, from Ahead, only
    // renews the window.
    return n > 0 && avail >= n ? at : nullptr;
}

void TFieldCursor::slowBytes(void* dst, qint64 n, const char* what)
{
    if (const char* p = refill(n)) {
        std::memcpy(dst, p, static_cast<std::size_t>(n));
        p_ += n;
        return;
    }
    ReadExact(Device(), dst, n, what);
}

qint64 TFieldCursor::Left()
{
    // The device lags by what the window has given: with 900 bytes left there and 12 read here,
    // 888 remain.
    return pieces_ ? pieces_->Left() - (p_ - base_) : BytesLeft(s_);
}

qint64 TFieldCursor::Pos()
{
    return Device().pos();
}

float TFieldCursor::Single(const char* what)
{
    const uint32_t bits = UInt32(what);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

double TFieldCursor::Double(const char* what)
{
    const uint64_t bits = number<uint64_t>(what);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void TFieldCursor::Skip(qint64 n, const char* what)
{
    if (n > 0 && Peek(n)) {
        p_ += n;
        return;
    }
    SkipBytes(Device(), n, what);
}

std::string_view TFieldCursor::AnsiBytes(std::string& spill)
{
    const int32_t n = Int32("length of an 8-bit text");
    if (n <= 0)
        return {};
    // The view points into the piece itself, so it holds only as long as the device keeps that
    // piece.
    if (const char* p = Peek(n)) {
        p_ += n;
        return {p, static_cast<std::size_t>(n)};
    }
    QIODevice& s = Device();
    // Comes before the resize, so a length refused here never sizes the buffer.
    RequireBytes(s, n, "8-bit text");
    spill.resize(static_cast<std::size_t>(n));
    ReadExact(s, spill.data(), n, "8-bit text");
    return spill;
}

std::string TFieldCursor::AnsiStr()
{
    std::string spill;
    const std::string_view bytes = AnsiBytes(spill);
    // Equal pointers mean the text was copied into spill, which can then be moved out; otherwise
    // the viewed bytes are copied.
    return bytes.data() == spill.data() ? std::move(spill) : std::string(bytes);
}

QString TFieldCursor::AnsiText()
{
    std::string spill;
    return AnsiToText(AnsiBytes(spill));
}

QString TFieldCursor::WideStr()
{
    const int32_t n = Int32("length of a text");
    if (n <= 0)
        return {};
    // Widened before doubling: 1,500,000,000 characters make 3,000,000,000 bytes, too many for 32
    // bits.
    const qint64 bytes = qint64(n) * 2;
    if (const char* p = Peek(bytes)) {
        QString out(n, Qt::Uninitialized);
        char16_t* d = reinterpret_cast<char16_t*>(out.data());
        for (int32_t i = 0; i < n; ++i)
            d[i] = qFromLittleEndian<char16_t>(p + 2 * i);
        p_ += bytes;
        return out;
    }
    QIODevice& s = Device();
    RequireBytes(s, bytes, "text");
    QString out(n, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    ReadExact(s, d, bytes, "text");
    if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
        for (int32_t i = 0; i < n; ++i)
            d[i] = qFromLittleEndian(d[i]);
    }
    return out;
}

} // namespace rz
