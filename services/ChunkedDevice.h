#pragma once
// A read-only, seekable device over bytes held in consecutive pieces: a
// project stream of many megabytes is read through it without first being
// joined into one block. Open it Unbuffered: the bytes are in memory
// already. The pieces may also come from a source as the reader gets to
// them (an archive entry unpacked as it is read): with a reader that lets
// go of what it has passed, only a few pieces are ever held.
//
// A stream's fields are a few bytes each, and a read() through QIODevice
// costs far more than the copy: the field readers take a field that lies in
// one piece straight from it (Take, or InPiece and Advance) and leave read()
// to fields across a border.
#include <QByteArray>
#include <QIODevice>

#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

namespace rz {

// Where the pieces of a stream come from, in order.
class TPieceSource {
public:
    virtual ~TPieceSource() = default;
    // The next piece; an empty one once the stream is complete and found
    // sound. Throws when the stream is damaged.
    virtual QByteArray Next() = 0;
    // A piece the device no longer holds, for the source to fill again: a
    // stream of many pieces then takes the same few blocks of memory,
    // where fresh ones would leave holes among what is made of them.
    virtual void Recycle(QByteArray piece) { (void)piece; }
};

class TChunkedDevice final : public QIODevice {
public:
    explicit TChunkedDevice(std::vector<QByteArray> pieces);
    // A stream of `size` bytes whose pieces the source gives as reading
    // gets to them. A damaged stream reads as one that ends where the damage
    // was found; Finish() tells the two apart.
    TChunkedDevice(qint64 size, std::unique_ptr<TPieceSource> source);
    ~TChunkedDevice() override;

    bool isSequential() const override { return false; }
    qint64 size() const override { return size_; }
    // Positions beyond the end, and those in pieces let go, are refused.
    bool seek(qint64 pos) override;
    // Lets go of the pieces that end at or before `pos`, for a reader that
    // never comes back before it: the memory of the bytes read goes to what
    // is made of them. Reading there fails from now on.
    void LetGoBefore(qint64 pos);
    // Takes what the reader left from the source, so that the whole stream
    // has been checked, and rethrows the damage the source found, if any.
    // A reader calls it before it puts to use what it has read: damage
    // found only at the end must still refuse the whole stream.
    void Finish();
    // The most bytes of the stream held at one time so far.
    qint64 PeakHeld() const { return peakHeld_; }

    // What is left from the position to the end.
    qint64 Left() const
    {
        const qint64 left = size_ - QIODevice::pos();
        return left < 0 ? 0 : left;
    }
    // Copies the next n bytes (n > 0) and moves past them when they lie in
    // the piece in hand and the device is open for reading; false, with
    // nothing read, otherwise.
    bool Take(void* dst, qint64 n)
    {
        const qint64 at = QIODevice::pos();
        if (!readable_ || n <= 0 || at < handStart_ || n > handEnd_ - at)
            return false;
        std::memcpy(dst, hand_ + (at - handStart_), static_cast<std::size_t>(n));
        QIODevice::seek(at + n);
        return true;
    }
    // The same for a caller that works on the bytes where they lie: the
    // next n bytes, or null; Advance(n) then moves past them.
    const char* InPiece(qint64 n) const
    {
        const qint64 at = QIODevice::pos();
        if (!readable_ || n <= 0 || at < handStart_ || n > handEnd_ - at)
            return nullptr;
        return hand_ + (at - handStart_);
    }
    void Advance(qint64 n) { QIODevice::seek(QIODevice::pos() + n); }
    // The bytes from the position to the end of the piece in hand: their
    // count, and where they start (null, with 0, when the position lies
    // outside the piece in hand or the device is not open for reading).
    qint64 Window(const char*& at) const
    {
        const qint64 pos = QIODevice::pos();
        if (!readable_ || pos < handStart_ || pos >= handEnd_) {
            at = nullptr;
            return 0;
        }
        at = hand_ + (pos - handStart_);
        return handEnd_ - pos;
    }

    bool open(OpenMode mode) override;
    void close() override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    std::vector<QByteArray> pieces_;
    std::vector<qint64> starts_; // offset of each piece
    qint64 size_ = 0;
    std::size_t kept_ = 0;       // the first piece still held
    std::unique_ptr<TPieceSource> source_; // null once it has given all
    std::exception_ptr damage_;  // what the source threw
    qint64 made_ = 0;            // bytes the pieces hold, let go or not
    qint64 held_ = 0, peakHeld_ = 0;
    bool readable_ = false;
    // The piece in hand: the one the last read ended in.
    std::size_t current_ = 0;
    const char* hand_ = nullptr; // null when none is held
    qint64 handStart_ = 0, handEnd_ = 0;

    qint64 length(std::size_t k) const { return (k + 1 < starts_.size() ? starts_[k + 1] : made_) - starts_[k]; }
    void take(std::size_t k);
    // The source's next piece; empty once it has given all or failed, and
    // then the source is let go (a failure kept for Finish).
    QByteArray nextPiece();
    // Asks the source for pieces until they reach `end` (or it stops).
    bool makeUpTo(qint64 end);
    void addPiece(QByteArray piece);
};

} // namespace rz
