#include "services/ChunkedDevice.h"

#include <algorithm>
#include <cstring>

namespace rz {

TChunkedDevice::TChunkedDevice(std::vector<QByteArray> pieces)
{
    for (QByteArray& p : pieces) {
        if (p.isEmpty())
            continue;
        starts_.push_back(size_);
        size_ += p.size();
        pieces_.push_back(std::move(p));
    }
    take(0);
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
    const qint64 heldFrom = kept_ < starts_.size() ? starts_[kept_] : size_;
    if (pos < 0 || pos > size_ || (kept_ > 0 && pos < heldFrom))
        return false;
    return QIODevice::seek(pos);
}

void TChunkedDevice::LetGoBefore(qint64 pos)
{
    for (; kept_ < pieces_.size() && starts_[kept_] + length(kept_) <= pos; ++kept_)
        pieces_[kept_] = QByteArray();
    if (current_ < kept_)
        take(kept_);
}

qint64 TChunkedDevice::readData(char* data, qint64 maxSize)
{
    qint64 at = pos();
    const qint64 n = std::min(maxSize, size_ - at);
    if (n <= 0)
        return 0;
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
    // next field starts.
    take(at == starts_[k] + length(k) && k + 1 < pieces_.size() ? k + 1 : k);
    return n;
}

qint64 TChunkedDevice::writeData(const char*, qint64)
{
    return -1;
}

} // namespace rz
