#include "services/ChunkedDevice.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace rz {

TChunkedDevice::TChunkedDevice(std::vector<QByteArray> pieces)
{
    for (QByteArray& p : pieces)
        addPiece(std::move(p));
    size_ = made_;
    take(0);
}

TChunkedDevice::TChunkedDevice(qint64 size, std::unique_ptr<TPieceSource> source)
    : size_(size < 0 ? 0 : size), source_(std::move(source))
{
    take(0);
}

TChunkedDevice::~TChunkedDevice() = default;

void TChunkedDevice::addPiece(QByteArray piece)
{
    if (piece.isEmpty())
        return;
    starts_.push_back(made_);
    made_ += piece.size();
    held_ += piece.size();
    peakHeld_ = std::max(peakHeld_, held_);
    pieces_.push_back(std::move(piece));
}

QByteArray TChunkedDevice::nextPiece()
{
    QByteArray piece;
    try {
        piece = source_->Next();
    } catch (...) {
        damage_ = std::current_exception();
    }
    if (piece.isEmpty())
        source_.reset();
    return piece;
}

bool TChunkedDevice::makeUpTo(qint64 end)
{
    end = std::min(end, size_);
    while (made_ < end && source_) {
        QByteArray piece = nextPiece();
        if (piece.isEmpty())
            break;
        // A source that gives more than it declared has failed its own
        // check; what lies beyond the size is never read.
        if (piece.size() > size_ - made_)
            piece.truncate(size_ - made_);
        addPiece(std::move(piece));
    }
    return made_ >= end;
}

void TChunkedDevice::Finish()
{
    // What is left is checked, not kept: nothing reads it any more.
    while (source_)
        nextPiece();
    if (damage_)
        std::rethrow_exception(damage_);
}

void TChunkedDevice::take(std::size_t k)
{
    current_ = k;
    if (k < kept_ || k >= pieces_.size()) {
        hand_ = nullptr;
        handStart_ = handEnd_ = 0;
        return;
    }
    hand_ = pieces_[k].constData();
    handStart_ = starts_[k];
    handEnd_ = starts_[k] + length(k);
}

bool TChunkedDevice::open(OpenMode mode)
{
    const bool opened = QIODevice::open(mode);
    readable_ = isReadable();
    return opened;
}

void TChunkedDevice::close()
{
    QIODevice::close();
    readable_ = false;
}

bool TChunkedDevice::seek(qint64 pos)
{
    const qint64 heldFrom = kept_ < starts_.size() ? starts_[kept_] : made_;
    if (pos < 0 || pos > size_ || (kept_ > 0 && pos < heldFrom))
        return false;
    return QIODevice::seek(pos);
}

void TChunkedDevice::LetGoBefore(qint64 pos)
{
    for (; kept_ < pieces_.size() && starts_[kept_] + length(kept_) <= pos; ++kept_) {
        held_ -= pieces_[kept_].size();
        QByteArray gone = std::move(pieces_[kept_]);
        pieces_[kept_] = QByteArray();
        if (source_)
            source_->Recycle(std::move(gone));
    }
    if (current_ < kept_)
        take(kept_);
}

qint64 TChunkedDevice::readData(char* data, qint64 maxSize)
{
    qint64 at = pos();
    qint64 n = std::min(maxSize, size_ - at);
    if (n <= 0)
        return 0;
    if (!makeUpTo(at + n)) {
        // The stream ends early: a damaged source.
        n = std::min(n, made_ - at);
        if (n <= 0)
            return -1;
    }
    // The piece holding `at`: mostly the one in hand, else the last one
    // starting at or before it.
    std::size_t k = current_;
    if (k >= starts_.size() || at < starts_[k] || at >= starts_[k] + length(k))
        k = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), at) - starts_.begin() - 1);
    if (k < kept_)
        return -1;
    for (qint64 left = n;; ++k) {
        const qint64 from = at - starts_[k];
        const qint64 count = std::min(left, length(k) - from);
        std::memcpy(data, pieces_[k].constData() + from, static_cast<std::size_t>(count));
        data += count;
        at += count;
        left -= count;
        if (left == 0)
            break;
    }
    // A read that ends on a border hands over the next piece, where the
    // next field starts; one not made yet is made now, for the fields
    // taken straight from it.
    if (at == starts_[k] + length(k) && at < size_) {
        makeUpTo(at + 1);
        if (k + 1 < pieces_.size())
            ++k;
    }
    take(k);
    return n;
}

qint64 TChunkedDevice::writeData(const char*, qint64)
{
    return -1;
}

} // namespace rz
