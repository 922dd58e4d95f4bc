/*
 * Reads fields from a chain of byte pieces, with p_ moving through the piece in hand and Pos()
 * derived from it. When p_ meets end_, nextPiece() finds or pulls the piece holding the position,
 * and take() points the three pointers into it. With no piece in hand the pointers are null and
 * handStart_ alone carries the position, which sends the next read down the slow path. An
 * exception from the source is stored, reads then run short, and Finish() rethrows it.
 */
#include "services/StreamReader.h"

#include <algorithm>
#include <utility>

namespace rz {

namespace {

[[noreturn]] void throwShort(const char* what, qint64 need, qint64 left)
{
    throw EStreamError(std::string("Stream ends inside the ") + what + ": " + std::to_string(need) +
                       " bytes needed, " + std::to_string(left < 0 ? 0 : left) + " left");
}

} // namespace

TStreamReader::TStreamReader(QByteArray bytes)
{
    // The stream is complete from the start, so its size is what was added. For an empty one,
    // take(0, 0) leaves the pointers null at position 0.
    addPiece(std::move(bytes));
    size_ = made_;
    take(0, 0);
}

TStreamReader::TStreamReader(std::vector<QByteArray> pieces)
{
    for (QByteArray& p : pieces)
        addPiece(std::move(p));
    size_ = made_;
    take(0, 0);
}

// Pulls nothing yet: the null pointers make the first read fetch the first piece. A negative size
// counts as an empty stream.
TStreamReader::TStreamReader(qint64 size, std::unique_ptr<TPieceSource> source)
    : size_(size < 0 ? 0 : size), source_(std::move(source))
{
}

TStreamReader::~TStreamReader() = default;
// Moving the vector leaves the bytes of the pieces where they are, so the copied raw pointers stay
// valid in the new reader.
TStreamReader::TStreamReader(TStreamReader&&) noexcept = default;
TStreamReader& TStreamReader::operator=(TStreamReader&&) noexcept = default;

void TStreamReader::addPiece(QByteArray piece)
{
    // Empty pieces are left out so that starts_ rises strictly and each offset belongs to one
    // piece.
    if (piece.isEmpty())
        return;
    starts_.push_back(made_);
    made_ += piece.size();
    held_ += piece.size();
    peakHeld_ = std::max(peakHeld_, held_);
    pieces_.push_back(std::move(piece));
}

void TStreamReader::take(std::size_t k, qint64 at)
{
    // Covers pieces let go and positions not made yet: the position is kept without any bytes
    // behind it.
    if (k < kept_ || k >= pieces_.size()) {
        hand_ = p_ = end_ = nullptr;
        handStart_ = at;
        return;
    }
    current_ = k;
    hand_ = pieces_[k].constData();
    handStart_ = starts_[k];
    end_ = hand_ + pieces_[k].size();
    p_ = hand_ + (at - starts_[k]);
}

bool TStreamReader::nextPiece()
{
    // The piece after the one in hand, made when it is not yet.
    const qint64 at = Pos();
    if (at >= size_)
        return false;
    // Loops because a Seek may have gone several pieces ahead; the pieces passed on the way are
    // kept as well.
    while (made_ <= at && source_) {
        QByteArray piece;
        try {
            piece = source_->Next();
        } catch (...) {
            // Not thrown here: piece stays empty, so the source is dropped below and the stream
            // seems to end at this point.
            damage_ = std::current_exception();
        }
        if (piece.isEmpty()) {
            source_.reset();
            break;
        }
        // A source that gives more than it declared has failed its own
        // check; what lies beyond the size is never read.
        if (piece.size() > size_ - made_)
            piece.truncate(size_ - made_);
        addPiece(std::move(piece));
    }
    if (at >= made_)
        return false;
    // Reading straight on takes the neighbouring piece at once; otherwise a binary search finds
    // the last start not after the position. With starts 0, 100, 250 and position 120, upper_bound
    // gives index 2, hence piece 1.
    const std::size_t k =
        hand_ && current_ + 1 < starts_.size() && starts_[current_ + 1] == at
            ? current_ + 1
            : static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), at) - starts_.begin() - 1);
    if (k < kept_)
        return false;
    take(k, at);
    return true;
}

bool TStreamReader::Seek(qint64 pos)
{
    // The oldest offset still held; with every piece let go, it is the end of what was made.
    const qint64 heldFrom = kept_ < starts_.size() ? starts_[kept_] : made_;
    if (pos < 0 || pos > size_ || (kept_ > 0 && pos < heldFrom))
        return false;
    // The end of the piece counts as inside it; the next read then moves on by itself.
    if (hand_ && pos >= handStart_ && pos <= handStart_ + (end_ - hand_)) {
        p_ = hand_ + (pos - handStart_);
        return true;
    }
    if (pos < made_) {
        take(static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), pos) - starts_.begin() - 1),
             pos);
        return true;
    }
    // Nothing is made there yet: the next read makes it.
    take(pieces_.size(), pos);
    return true;
}

void TStreamReader::Require(qint64 n, const char* what) const
{
    if (n < 0)
        throw EStreamError(std::string("Negative length of the ") + what + ": " + std::to_string(n));
    // Left() goes by the declared size, so a source that ends early can pass this check and still
    // fail in the copy loops.
    const qint64 left = Left();
    if (n > left)
        throwShort(what, n, left);
}

void TStreamReader::slowBytes(void* dst, qint64 n, const char* what)
{
    if (n == 0)
        return;
    Require(n, what);
    auto* out = static_cast<char*>(dst);
    // A 4-byte field with 1 byte left in the piece copies 1, moves on, then copies 3. If it throws
    // part-way, the position stays after the bytes already taken.
    for (qint64 got = 0; got < n;) {
        // A damaged source ends the stream early.
        if (p_ == end_ && !nextPiece())
            throwShort(what, n, got);
        const qint64 count = std::min(n - got, qint64(end_ - p_));
        std::memcpy(out + got, p_, static_cast<std::size_t>(count));
        p_ += count;
        got += count;
    }
}

void TStreamReader::Skip(qint64 n, const char* what)
{
    if (n > 0 && end_ - p_ >= n) {
        p_ += n;
        return;
    }
    Require(n, what);
    for (qint64 got = 0; got < n;) {
        if (p_ == end_ && !nextPiece())
            throwShort(what, n, got);
        const qint64 count = std::min(n - got, qint64(end_ - p_));
        p_ += count;
        got += count;
    }
}

const char* TStreamReader::peekSlow(qint64 n)
{
    // Ahead() calls this with n = 0 just for this step and ignores the null result.
    if (p_ == end_)
        nextPiece();
    return n > 0 && end_ - p_ >= n ? p_ : nullptr;
}

qint64 TStreamReader::CopyAhead(void* dst, qint64 n)
{
    const qint64 from = Pos();
    auto* out = static_cast<char*>(dst);
    qint64 got = 0;
    while (got < n) {
        if (p_ == end_ && !nextPiece())
            break;
        const qint64 count = std::min(n - got, qint64(end_ - p_));
        std::memcpy(out + got, p_, static_cast<std::size_t>(count));
        p_ += count;
        got += count;
    }
    // Going back works because pulling pieces never lets any go.
    Seek(from);
    return got;
}

std::string_view TStreamReader::AnsiBytes(std::string& spill)
{
    const int32_t n = Int32("length of an 8-bit text");
    if (n <= 0)
        return {};
    // The view points into the piece itself, so it must not be used after LetGoBehind() has
    // released that piece.
    if (const char* p = Peek(n)) {
        p_ += n;
        return {p, static_cast<std::size_t>(n)};
    }
    // Checked before the resize, so a damaged count cannot ask for up to 2 GB of memory.
    Require(n, "8-bit text");
    spill.resize(static_cast<std::size_t>(n));
    slowBytes(spill.data(), n, "8-bit text");
    return spill;
}

std::string TStreamReader::AnsiStr()
{
    std::string spill;
    const std::string_view bytes = AnsiBytes(spill);
    // Equal pointers mean the text crossed a border and was built in spill, which can be moved
    // out; otherwise the viewed bytes are copied.
    return bytes.data() == spill.data() ? std::move(spill) : std::string(bytes);
}

QString TStreamReader::AnsiText()
{
    std::string spill;
    return AnsiToText(AnsiBytes(spill));
}

QString TStreamReader::WideStr()
{
    const int32_t n = Int32("length of a text");
    if (n <= 0)
        return {};
    // Widened first: 1,500,000,000 units make 3,000,000,000 bytes, more than an int32 holds.
    const qint64 bytes = qint64(n) * 2;
    Require(bytes, "text");
    QString out(n, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    if (const char* p = Peek(bytes)) {
        for (int32_t i = 0; i < n; ++i)
            d[i] = qFromLittleEndian<char16_t>(p + 2 * i);
        p_ += bytes;
        return out;
    }
    slowBytes(d, bytes, "text");
    if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
        for (int32_t i = 0; i < n; ++i)
            d[i] = qFromLittleEndian(d[i]);
    }
    return out;
}

void TStreamReader::PictureField(int kind, std::unique_ptr<Picture>& picture)
{
    const int64_t n = Int64("length of a picture");
    // A picture the caller already has stays as it was.
    if (n <= 0)
        return;
    Require(n, "picture");
    if (kind < 0 || kind > 3) {
        Skip(n, "picture");
        return;
    }
    QByteArray bytes(static_cast<qsizetype>(n), Qt::Uninitialized);
    // Read into a local first, so a read that throws leaves the caller's picture unchanged.
    Bytes(bytes.data(), n, "picture");
    if (!picture)
        picture = std::make_unique<Picture>();
    picture->kind = static_cast<PictureKind>(kind);
    picture->data = std::move(bytes);
}

void TStreamReader::LetGoBehind()
{
    const qint64 at = Pos();
    // A piece ending exactly at the position goes too. Its emptied slot stays in pieces_, so the
    // indices into starts_ remain right.
    for (; kept_ < pieces_.size() && starts_[kept_] + pieces_[kept_].size() <= at; ++kept_) {
        held_ -= pieces_[kept_].size();
        QByteArray gone = std::move(pieces_[kept_]);
        pieces_[kept_] = QByteArray();
        if (source_)
            source_->Recycle(std::move(gone));
    }
    // The piece in hand was released, so the pointers into it are dropped while the position is
    // kept.
    if (hand_ && current_ < kept_)
        take(pieces_.size(), at);
}

void TStreamReader::Finish()
{
    // What is left is checked, not kept: nothing reads it any more.
    while (source_) {
        QByteArray piece;
        try {
            piece = source_->Next();
        } catch (...) {
            damage_ = std::current_exception();
        }
        if (piece.isEmpty())
            source_.reset();
    }
    // This includes damage that nextPiece() stored earlier. It is not cleared, so a second call
    // throws again.
    if (damage_)
        std::rethrow_exception(damage_);
}

} // namespace rz
