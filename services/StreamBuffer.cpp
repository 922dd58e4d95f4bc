/*
 * Collects a written stream in memory and passes finished stretches to an optional sink. Put and
 * seek work in whole-stream positions, and base_ marks how much has already left, so a byte at
 * position p lies at p - base_ in bytes_.
 */
#include "services/StreamBuffer.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

namespace rz {

namespace {

// Enough that handing over costs nothing against writing, little enough
// that the room stays in the processor's caches.
constexpr qint64 kReleaseSize = qint64(1) << 20;

} // namespace

TStreamBuffer::TStreamBuffer()
{
    open(QIODevice::WriteOnly);
}

TStreamBuffer::TStreamBuffer(Sink sink)
    : sink_(std::move(sink))
{
    open(QIODevice::WriteOnly);
}

QByteArray TStreamBuffer::Take()
{
    // Cuts off the spare room that grow added beyond the bytes written.
    bytes_.truncate(size_ - base_);
    size_ = pos_ = base_ = 0;
    kept_.clear();
    return std::exchange(bytes_, QByteArray());
}

void TStreamBuffer::Release()
{
    // A position short of the end means a patch is under way, so nothing is handed over then.
    if (sink_ && pos_ == size_ && size_ - base_ >= kReleaseSize)
        Finish();
}

void TStreamBuffer::Finish()
{
    if (!sink_ || size_ == base_)
        return;
    sink_(bytes_.constData(), size_ - base_);
    // The array keeps its size: the next Put writes at offset 0 while positions run on.
    base_ = pos_ = size_;
}

bool TStreamBuffer::seek(qint64 pos)
{
    // Bytes before base_ are already with the sink and cannot be patched.
    if (pos < base_ || pos > size_)
        return false;
    pos_ = pos;
    return true;
}

qint64 TStreamBuffer::readData(char*, qint64) { return -1; }

qint64 TStreamBuffer::writeData(const char* data, qint64 len)
{
    Put(data, len);
    return len;
}

const QByteArray* TStreamBuffer::Kept(const void* key) const
{
    const auto it = kept_.find(key);
    return it == kept_.end() ? nullptr : &it->second;
}

void TStreamBuffer::Keep(const void* key, qint64 from, qint64 to)
{
    // Copies the bytes, so the part outlives a later Release. A range no longer held is skipped,
    // and Kept then gives null unless the key was stored before.
    if (from >= base_ && from <= to && to <= size_)
        kept_[key] = QByteArray(bytes_.constData() + (from - base_), to - from);
}

void TStreamBuffer::grow(qint64 needed)
{
    // A project of some size writes megabytes.
    bytes_.resize(std::max({needed, 2 * bytes_.size(), qint64(1) << 16}));
}

void ReleaseWritten(QIODevice& s)
{
    // Compares the exact type, so a class derived from TStreamBuffer is not released either.
    if (typeid(s) == typeid(TStreamBuffer))
        static_cast<TStreamBuffer&>(s).Release();
}

} // namespace rz
