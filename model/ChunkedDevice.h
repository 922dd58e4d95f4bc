#pragma once
// A read-only, seekable device over bytes held in consecutive pieces: a
// project stream of many megabytes is read through it without first being
// joined into one block. Open it Unbuffered: the bytes are in memory
// already.
#include <QByteArray>
#include <QIODevice>

#include <vector>

namespace rz {

class TChunkedDevice : public QIODevice {
public:
    explicit TChunkedDevice(std::vector<QByteArray> pieces);

    bool isSequential() const override { return false; }
    qint64 size() const override { return size_; }
    // Positions beyond the end, and those in pieces let go, are refused.
    bool seek(qint64 pos) override;
    // Lets go of the pieces that end at or before `pos`, for a reader that
    // never comes back before it: the memory of the bytes read goes to what
    // is made of them. Reading there fails from now on.
    void LetGoBefore(qint64 pos);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    std::vector<QByteArray> pieces_;
    std::vector<qint64> starts_; // offset of each piece
    qint64 size_ = 0;
    std::size_t current_ = 0; // the piece the last read ended in
    std::size_t kept_ = 0;    // the first piece still held
    qint64 length(std::size_t k) const { return (k + 1 < starts_.size() ? starts_[k + 1] : size_) - starts_[k]; }
};

} // namespace rz
