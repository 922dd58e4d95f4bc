#pragma once
// The bytes of a project stream being written, held in memory. A stream is
// written as many small fields, each record's length patched in after it:
// this device appends and patches and does nothing else, where a general
// buffer keeps a position and resizes its array for every field.
#include <QByteArray>
#include <QIODevice>

#include <cstring>
#include <functional>
#include <unordered_map>

namespace rz {

class TStreamBuffer : public QIODevice {
public:
    // Where the bytes go once no record will be patched in them.
    using Sink = std::function<void(const char* data, qint64 n)>;

    TStreamBuffer();
    // Hands the bytes to `sink` as they become final (see Release), so a
    // large stream is never held whole.
    explicit TStreamBuffer(Sink sink);
    // The bytes written; the buffer is empty afterwards. Without a sink only.
    QByteArray Take();

    // Writes at the position, overwriting what lies there and growing the
    // bytes past their end.
    void Put(const char* data, qint64 n)
    {
        const qint64 at = pos_ - base_;
        if (at + n > bytes_.size())
            grow(at + n);
        std::memcpy(bytes_.data() + at, data, size_t(n));
        pos_ += n;
        if (pos_ > size_)
            size_ = pos_;
    }

    // Nothing before the position will be patched any more: with a sink, the
    // bytes held go to it once there are enough of them, and their room is
    // used again. Positions stay those of the whole stream.
    void Release();
    // Hands what is still held to the sink.
    void Finish();

    // Bytes written once and written again as they are: many objects of a
    // stream hold one shared part (an icon). A key names the part for the
    // buffer's life, in which the part does not change.
    const QByteArray* Kept(const void* key) const;
    void Keep(const void* key, qint64 from, qint64 to);

    // Only this device's own position counts: writing never goes through the
    // base class's bookkeeping of one.
    bool isSequential() const override { return true; }
    qint64 pos() const override { return pos_; }
    qint64 size() const override { return size_; }
    // Back to a place already written and still held (a record's length), or
    // to the end.
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 len) override;

private:
    // Room for at least `needed` bytes, doubling.
    void grow(qint64 needed);

    // Its room; the bytes held are the first size_ - base_ of them, and the
    // first of them is the stream's byte base_.
    QByteArray bytes_;
    std::unordered_map<const void*, QByteArray> kept_;
    Sink sink_;
    qint64 base_ = 0;
    qint64 size_ = 0;
    qint64 pos_ = 0;
};

// Tells a stream being written into a TStreamBuffer that nothing before its
// position will be patched; other devices are left alone.
void ReleaseWritten(QIODevice& s);

} // namespace rz
