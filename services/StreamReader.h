#pragma once
// The one reader of the program's binary streams: little-endian fields,
// length-prefixed 8-bit and UTF-16 texts and pictures, read from bytes held
// in memory in consecutive pieces. A project stream of many megabytes is
// read without first being joined into one block; the pieces may also come
// from a source as reading gets to them (an archive entry unpacked as it is
// read), and a reader that lets go of what it has passed holds only a few.
//
// A stream holds millions of fields of a few bytes each: a field that lies
// in the piece in hand is taken from it inline; only a field across a
// piece's border, or at the end, takes the slow path, with the same checks
// and messages.
//
// Streams we read may be hostile. Every read checks its count against the
// bytes the stream still holds before it allocates or reads, and throws
// EStreamError (naming what was wrong) instead.
#include "services/StreamHelpers.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rz {

// Where the pieces of a stream come from, in order.
class TPieceSource {
public:
    virtual ~TPieceSource() = default;
    // The next piece; an empty one once the stream is complete and found
    // sound. Throws when the stream is damaged.
    virtual QByteArray Next() = 0;
    // A piece the reader no longer holds, for the source to fill again: a
    // stream of many pieces then takes the same few blocks of memory,
    // where fresh ones would leave holes among what is made of them.
    virtual void Recycle(QByteArray piece) { (void)piece; }
};

class TStreamReader {
public:
    // The bytes of one block (shared, not copied).
    explicit TStreamReader(QByteArray bytes);
    // The bytes of consecutive pieces.
    explicit TStreamReader(std::vector<QByteArray> pieces);
    // A stream of `size` bytes whose pieces the source gives as reading gets
    // to them. A damaged stream reads as one that ends where the damage was
    // found; Finish() tells the two apart.
    TStreamReader(qint64 size, std::unique_ptr<TPieceSource> source);
    ~TStreamReader();
    TStreamReader(TStreamReader&&) noexcept;
    TStreamReader& operator=(TStreamReader&&) noexcept;
    TStreamReader(const TStreamReader&) = delete;
    TStreamReader& operator=(const TStreamReader&) = delete;

    qint64 Size() const { return size_; }
    // The position from the start of the stream, and what is left after it.
    qint64 Pos() const { return handStart_ + (p_ - hand_); }
    qint64 Left() const
    {
        const qint64 left = size_ - Pos();
        return left < 0 ? 0 : left;
    }
    bool AtEnd() const { return Left() == 0; }
    // Moves to `pos`; false, with the position kept, for one beyond the end
    // or in pieces let go.
    bool Seek(qint64 pos);

    uint8_t UInt8(const char* what = "byte") { return number<uint8_t>(what); }
    int16_t Int16(const char* what = "16-bit integer") { return number<int16_t>(what); }
    uint16_t UInt16(const char* what = "16-bit integer") { return number<uint16_t>(what); }
    int32_t Int32(const char* what = "32-bit integer") { return number<int32_t>(what); }
    uint32_t UInt32(const char* what = "32-bit integer") { return number<uint32_t>(what); }
    int64_t Int64(const char* what = "64-bit integer") { return number<int64_t>(what); }
    float Single(const char* what = "single real")
    {
        const uint32_t bits = number<uint32_t>(what);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    double Double(const char* what = "real")
    {
        const uint64_t bits = number<uint64_t>(what);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // Any non-zero byte reads as true, so a stray value never turns into an
    // error.
    bool Bool(const char* what = "Boolean") { return UInt8(what) != 0; }

    // Exactly n bytes into dst; `what` names the field for the error text.
    void Bytes(void* dst, qint64 n, const char* what)
    {
        if (n > 0 && end_ - p_ >= n) {
            std::memcpy(dst, p_, static_cast<std::size_t>(n));
            p_ += n;
            return;
        }
        slowBytes(dst, n, what);
    }
    // Throws when fewer than n bytes are left; for callers that size a
    // buffer from a stored count.
    void Require(qint64 n, const char* what) const;
    void Skip(qint64 n, const char* what);
    // The next n > 0 bytes where they lie, without moving past them, or null
    // when they do not lie in one piece; Advance(n) then moves past them.
    const char* Peek(qint64 n)
    {
        if (n > 0 && end_ - p_ >= n)
            return p_;
        return peekSlow(n);
    }
    void Advance(qint64 n) { p_ += n; }
    // Copies up to n bytes from the position on without moving past them,
    // across pieces; gives the count copied (fewer only at the end).
    qint64 CopyAhead(void* dst, qint64 n);
    // The bytes from the position to the end of the piece in hand: their
    // count (0 when none are left) and where they start.
    qint64 Ahead(const char*& at)
    {
        if (p_ == end_)
            peekSlow(0);
        at = p_;
        return end_ - p_;
    }

    // int32 byte count n, then n bytes of 8-bit text; n <= 0 reads as empty.
    // AnsiBytes views a text in one piece where it lies and copies one
    // across a border into `spill`, which the view then shows.
    std::string_view AnsiBytes(std::string& spill);
    std::string AnsiStr();
    // The same field as Unicode text, through the Windows-1252 table.
    QString AnsiText();
    // int32 count n of UTF-16 code units, then 2n bytes; n <= 0 reads as empty.
    QString WideStr();
    // int64 byte count n, then n bytes; n = 0 when there is no picture. A
    // count above 0 loads the bytes into `picture` (created when null) as a
    // graphic of the given kind (0 bitmap, 1 metafile, 2 icon, 3 PNG); any
    // other kind consumes the bytes and loads nothing, so the stream stays
    // in step.
    void PictureField(int kind, std::unique_ptr<Picture>& picture);

    // Lets go of the pieces that end at or before the position, for a reader
    // that never comes back before it: the memory of the bytes read goes to
    // what is made of them. Seeking there fails from now on.
    void LetGoBehind();
    // Takes what the reader left from the source, so that the whole stream
    // has been checked, and rethrows the damage the source found, if any.
    // A reader calls it before it puts to use what it has read: damage
    // found only at the end must still refuse the whole stream.
    void Finish();
    // The most bytes of the stream held at one time so far.
    qint64 PeakHeld() const { return peakHeld_; }

private:
    // The piece in hand: its bytes from hand_ to end_, read up to p_, and
    // where it starts in the stream.
    const char* hand_ = nullptr;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    qint64 handStart_ = 0;
    std::size_t current_ = 0;

    std::vector<QByteArray> pieces_;
    std::vector<qint64> starts_; // offset of each piece
    qint64 size_ = 0;
    std::size_t kept_ = 0;       // the first piece still held
    std::unique_ptr<TPieceSource> source_; // null once it has given all
    std::exception_ptr damage_;  // what the source threw
    qint64 made_ = 0;            // bytes the pieces hold, let go or not
    qint64 held_ = 0, peakHeld_ = 0;

    template <typename T>
    T number(const char* what)
    {
        if (end_ - p_ >= qint64(sizeof(T))) {
            const T v = qFromLittleEndian<T>(p_);
            p_ += sizeof(T);
            return v;
        }
        unsigned char buf[sizeof(T)];
        slowBytes(buf, sizeof(T), what);
        return qFromLittleEndian<T>(buf);
    }
    void slowBytes(void* dst, qint64 n, const char* what);
    // Moves on to the next piece when the one in hand is used up; gives the
    // position's bytes when n of them lie in one piece, else null.
    const char* peekSlow(qint64 n);
    // Takes piece k in hand at offset `at` of the stream.
    void take(std::size_t k, qint64 at);
    bool nextPiece();
    void addPiece(QByteArray piece);
    qint64 length(std::size_t k) const { return (k + 1 < starts_.size() ? starts_[k + 1] : made_) - starts_[k]; }
};

} // namespace rz
