#include "model/ComponentLibrary.h"
#include "services/StreamReader.h"

#include "services/BoundedFile.h"
#include "services/MsgBoxes.h"
#include "common/AtomicFile.h"
#include "common/ComponentName.h"
#include "common/Cp1252.h"
#include "common/FolderLock.h"
#include "model/Components.h"
#include "model/Template.h"
#include "model/Traversal.h"
#include "model/Unshrink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace rz {

namespace {

constexpr quint16 kMethodStore = 0;
constexpr quint16 kMethodShrink = 1;
constexpr quint16 kMethodDeflate = 8;
// zlib's default level; the window and memory settings are the largest zlib
// has. Written archives must stay byte for byte what they have always been,
// so none of the three may change.
constexpr int kDeflateLevel = 6;
constexpr int kDeflateMemLevel = 9;
// An entry packed as it is written is a project's stream, packed at every
// save: on its long runs of like records this level is three times as quick
// as the default for a file an eighth larger.
constexpr int kStreamDeflateLevel = 3;
// Deflate cannot expand its input much more than a thousandfold.
constexpr quint64 kMaxDeflateRatio = 1032;

constexpr quint32 kLocalSignature = 0x04034b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr qsizetype kLocalHeaderSize = 30;
constexpr qsizetype kCentralHeaderSize = 46;
constexpr quint32 kLocator64Signature = 0x07064b50;
constexpr quint32 kEnd64Signature = 0x06064b50;
constexpr quint16 kWideFieldsTag = 0x0001;
constexpr qsizetype kEndRecordSize = 22;
constexpr qsizetype kLocator64Size = 20;
constexpr qsizetype kEnd64Size = 56;
constexpr qsizetype kMaxCommentSize = 0xFFFF;
// General purpose flags: bit 0 traditional encryption, bit 6 strong encryption.
constexpr quint16 kEncryptedFlags = 0x0041;
// "Made by" MS-DOS, format version 6.3; the version needed is that of the method.
constexpr quint16 kVersionMadeBy = 63;
constexpr quint16 kVersionStored = 10;
constexpr quint16 kVersionDeflated = 20;

const QString kNotAnArchive = QStringLiteral("Not a zip archive");
const QString kInconsistent = QStringLiteral("Zip archive inconsistent");

quint16 get16(const char* p)
{
    return quint16(uchar(p[0]) | uchar(p[1]) << 8);
}

quint32 get32(const char* p)
{
    return quint32(get16(p)) | quint32(get16(p + 2)) << 16;
}

quint64 get64(const char* p)
{
    return quint64(get32(p)) | quint64(get32(p + 4)) << 32;
}

// The 64-bit values of a directory record's saturated fields, from its extra
// field. A value beyond 32 bits stays saturated: no entry or offset that large
// fits in an archive the program reads.
template <class Entry>
void readWide(Entry& e, const char* extra, qsizetype length)
{
    for (qsizetype at = 0; at + 4 <= length;) {
        const quint16 tag = get16(extra + at);
        const qsizetype fieldLength = get16(extra + at + 2);
        const char* p = extra + at + 4;
        const char* const fieldEnd = p + std::min(fieldLength, length - at - 4);
        if (tag == kWideFieldsTag) {
            for (quint32* field : {&e.size, &e.packedSize, &e.localHeader}) {
                if (*field != 0xFFFFFFFFu)
                    continue;
                if (p + 8 > fieldEnd)
                    return;
                *field = quint32(std::min<quint64>(get64(p), 0xFFFFFFFFu));
                p += 8;
            }
            return;
        }
        at += 4 + fieldLength;
    }
}

void put16(QByteArray& b, quint32 v)
{
    const char bytes[2] = {char(v & 0xFF), char((v >> 8) & 0xFF)};
    b.append(bytes, 2);
}

void put32(QByteArray& b, quint32 v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

quint32 crcOf(const char* data, qsizetype size)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    // crc32 takes at most 4 GiB at once.
    while (size > 0) {
        const auto n = uInt(std::min<qsizetype>(size, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), n);
        data += n;
        size -= n;
    }
    return quint32(crc);
}

// DOS dates are local times with two-second steps, from 1980 on; an earlier
// time is written as the first the format can hold.
void toDos(time_t when, quint16& dosTime, quint16& dosDate)
{
    struct tm t {};
    if (!localtime_r(&when, &t) || t.tm_year < 80) {
        dosTime = 0;
        dosDate = (1 << 5) | 1;
        return;
    }
    dosTime = quint16(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
    dosDate = quint16((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
}

time_t fromDos(quint16 dosTime, quint16 dosDate)
{
    struct tm t {};
    t.tm_year = (dosDate >> 9) + 80;
    t.tm_mon = ((dosDate >> 5) & 15) - 1;
    t.tm_mday = dosDate & 31;
    t.tm_hour = dosTime >> 11;
    t.tm_min = (dosTime >> 5) & 63;
    t.tm_sec = (dosTime & 31) * 2;
    t.tm_isdst = -1;
    return mktime(&t);
}

// Raw deflate of a whole entry; nothing when zlib fails.
std::optional<QByteArray> deflateRaw(const QByteArray& plain)
{
    z_stream z {};
    if (deflateInit2(&z, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, kDeflateMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    QByteArray out(qsizetype(deflateBound(&z, uLong(plain.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    const auto written = qsizetype(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    out.truncate(written);
    return out;
}

// A raw deflate stream of `size` plain bytes, which this program made.
QByteArray inflateRaw(const QByteArray& packed, quint32 size)
{
    z_stream z {};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        throw LibraryError("Cannot unpack an archive entry: out of memory");
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    const bool whole = rc == Z_STREAM_END && z.total_out == size;
    inflateEnd(&z);
    if (!whole)
        throw LibraryError("Cannot unpack an archive entry");
    return out;
}

QString fromLatin8(const QByteArray& b)
{
    return QString::fromStdString(common::cp1252ToUtf8(std::string_view(b.constData(), size_t(b.size()))));
}

// Mirrors the archive's own case folding: both names upper-cased, then equal.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "256 MiB", "4 GiB" or the bytes, for the messages of a limit.
QString amountText(quint64 bytes)
{
    if (bytes >= (quint64(1) << 30) && bytes % (quint64(1) << 30) == 0)
        return QStringLiteral("%1 GiB").arg(bytes >> 30);
    if (bytes >= (quint64(1) << 20) && bytes % (quint64(1) << 20) == 0)
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// Refuses directory records whose entries share bytes: one packed stream
// under many records reads as many entries, and every save unpacks and
// re-packs each of them, so a few kilobytes of records would cost hours.
// An entry spans its local header, name and extra field and its packed
// bytes; one without a local header where its record says, or running
// past the end, is refused when it is read.
template <class Entry, class Refuse>
void refuseOverlaps(const std::vector<Entry>& entries, const char* img, qsizetype size, Refuse&& refuse)
{
    struct Span {
        quint64 from, to;
        size_t index;
    };
    std::vector<Span> spans;
    spans.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const quint64 from = e.localHeader;
        if (from + quint64(kLocalHeaderSize) > quint64(size) || get32(img + from) != kLocalSignature)
            continue;
        const quint64 to = from + quint64(kLocalHeaderSize) + get16(img + from + 26) + get16(img + from + 28) +
                           e.packedSize;
        if (to <= quint64(size))
            spans.push_back({from, to, i});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
    for (size_t k = 1; k < spans.size(); ++k) {
        const Span& before = spans[k - 1];
        if (spans[k].from < before.to)
            refuse(QStringLiteral("entries %1 and %2 overlap")
                       .arg(fromLatin8(entries[std::min(before.index, spans[k].index)].name),
                            fromLatin8(entries[std::max(before.index, spans[k].index)].name)));
    }
}

// An archive without entries is only its end record.
QByteArray emptyArchiveImage()
{
    QByteArray eocd(22, '\0');
    std::memcpy(eocd.data(), "PK\x05\x06", 4);
    return eocd;
}

} // namespace

std::unique_ptr<ZipArchive> ZipArchive::createEmpty(const QString& fileName, const QString& label)
{
    std::unique_ptr<ZipArchive> a(new ZipArchive);
    a->fileName_ = fileName;
    a->label_ = label;
    return a;
}

std::unique_ptr<ZipArchive> ZipArchive::load(const QString& fileName, const QString& label)
{
    QByteArray image;
    try {
        image = ReadBoundedFile(fileName, kMaxLibraryArchiveBytes, label.toLower().toStdString());
    } catch (const common::FileReadError& e) {
        throw LibraryError(e.what());
    }
    return loadFromImage(std::move(image), fileName, label);
}

std::unique_ptr<ZipArchive> ZipArchive::loadFromImage(QByteArray image, const QString& fileName, const QString& label)
{
    auto refuse = [&](const QString& why) {
        throw LibraryError(
            QStringLiteral("%1 %2 is not a readable ZIP archive: %3").arg(label, fileName, why).toStdString());
    };
    // An empty file would pass for an archive without entries, and so for a
    // library or project that holds nothing.
    if (image.isEmpty())
        refuse(QStringLiteral("the file is empty"));
    std::unique_ptr<ZipArchive> a(new ZipArchive);
    a->fileName_ = fileName;
    a->label_ = label;
    a->image_ = std::move(image);
    const char* const img = a->image_.constData();
    const qsizetype size = a->image_.size();

    // The end record is the last thing in the file but for its comment.
    qsizetype end = -1;
    for (qsizetype at = size - kEndRecordSize; at >= 0 && at >= size - kEndRecordSize - kMaxCommentSize; --at) {
        if (get32(img + at) == kEndSignature && at + kEndRecordSize + get16(img + at + 20) <= size) {
            end = at;
            break;
        }
    }
    if (end < 0)
        refuse(kNotAnArchive);
    const char* rec = img + end;
    quint64 thisDisk = get16(rec + 4);
    quint64 directoryDisk = get16(rec + 6);
    quint64 countHere = get16(rec + 8);
    quint64 count = get16(rec + 10);
    quint64 directorySize = get32(rec + 12);
    quint64 directoryStart = get32(rec + 16);
    // A saturated field sends the reader to the 64-bit end record, which a
    // locator right before the end record points at.
    if ((count == 0xFFFF || directorySize == 0xFFFFFFFFu || directoryStart == 0xFFFFFFFFu) &&
        end >= kLocator64Size && get32(rec - kLocator64Size) == kLocator64Signature) {
        const quint64 at64 = get64(rec - kLocator64Size + 8);
        if (end < kLocator64Size + kEnd64Size || at64 > quint64(end - kLocator64Size - kEnd64Size) ||
            get32(img + at64) != kEnd64Signature)
            refuse(kInconsistent);
        const char* r64 = img + at64;
        thisDisk = get32(r64 + 16);
        directoryDisk = get32(r64 + 20);
        countHere = get64(r64 + 24);
        count = get64(r64 + 32);
        directorySize = get64(r64 + 40);
        directoryStart = get64(r64 + 48);
        end = qsizetype(at64);
    }
    if (thisDisk != 0 || directoryDisk != 0 || countHere != count)
        refuse(QStringLiteral("Multi-disk zip archives not supported"));
    if (directoryStart > quint64(end) || directorySize > quint64(end) - directoryStart ||
        count > directorySize / kCentralHeaderSize)
        refuse(kInconsistent);

    a->entries_.reserve(size_t(count));
    qsizetype at = qsizetype(directoryStart);
    const qsizetype directoryEnd = qsizetype(directoryStart + directorySize);
    for (quint64 i = 0; i < count; ++i) {
        if (at + kCentralHeaderSize > directoryEnd || get32(img + at) != kCentralSignature)
            refuse(kInconsistent);
        const char* c = img + at;
        const qsizetype nameLength = get16(c + 28);
        const qsizetype extraLength = get16(c + 30);
        const qsizetype recordSize = kCentralHeaderSize + nameLength + extraLength + get16(c + 32);
        if (at + recordSize > directoryEnd)
            refuse(kInconsistent);
        Entry e;
        const char* name = c + kCentralHeaderSize;
        e.name = QByteArray(name, qsizetype(qstrnlen(name, uint(nameLength))));
        e.sourceIndex = qint64(i);
        e.flags = get16(c + 8);
        e.method = get16(c + 10);
        e.mtime = fromDos(get16(c + 12), get16(c + 14));
        e.crc = get32(c + 16);
        e.packedSize = get32(c + 20);
        e.size = get32(c + 24);
        e.localHeader = get32(c + 42);
        if (e.size == 0xFFFFFFFFu || e.packedSize == 0xFFFFFFFFu || e.localHeader == 0xFFFFFFFFu)
            readWide(e, name + nameLength, extraLength);
        e.stored = e.method == kMethodStore;
        a->entries_.push_back(std::move(e));
        at += recordSize;
    }
    // Names are looked up without regard to letter case: of two entries of
    // one name only the first could ever be read, and which one a store
    // replaced would be anyone's guess.
    QHash<QString, qsizetype> seen;
    seen.reserve(qsizetype(a->entries_.size()));
    for (const Entry& e : a->entries_) {
        const QString name = fromLatin8(e.name);
        if (seen.contains(name.toCaseFolded()))
            refuse(QStringLiteral("it holds two entries named %1").arg(name));
        seen.insert(name.toCaseFolded(), 0);
    }
    refuseOverlaps(a->entries_, img, size, refuse);
    return a;
}

QString ZipArchive::name(int index) const
{
    return fromLatin8(rawName(index));
}

int ZipArchive::indexOf(const QString& n) const
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (sameName(fromLatin8(entries_[i].name), n))
            return int(i);
    return -1;
}

void ZipArchive::fail(const QString& label, const QString& fileName, const Entry& e, const QString& what)
{
    throw LibraryError(QStringLiteral("%1 %2: entry %3 is damaged (%4).")
                           .arg(label, fileName, fromLatin8(e.name), what)
                           .toStdString());
}

// Unpacks a stored or deflated entry a piece at a time (a shrunk one comes
// out packed, for Unshrink), checking it as it goes. It keeps its own share
// of the archive image, so a device reading through it may outlive the
// archive.
class ZipArchive::EntrySource final : public TPieceSource {
public:
    // Makes the checks that need no unpacking; throws LibraryError.
    EntrySource(const ZipArchive& archive, const Entry& e, qsizetype pieceSize);
    ~EntrySource() override { endInflate(); }
    EntrySource(const EntrySource&) = delete;
    EntrySource& operator=(const EntrySource&) = delete;

    QByteArray Next() override;
    void Recycle(QByteArray piece) override
    {
        if (piece.isDetached() && piece.capacity() >= pieceSize_)
            spare_ = std::move(piece);
    }
    // The bytes the entry is to yield.
    quint64 Expected() const { return expect_; }

private:
    [[noreturn]] void fail(const QString& what)
    {
        endInflate();
        done_ = true;
        ZipArchive::fail(label_, fileName_, entry_, what);
    }
    void endInflate()
    {
        if (inflating_)
            inflateEnd(&z_);
        inflating_ = false;
    }

    QByteArray image_;
    QString label_, fileName_;
    Entry entry_;
    quint64 entryLimit_;
    QByteArray spare_;  // a piece given back, filled again next
    const char* packed_ = nullptr;
    bool checkCrc_ = true;  // a shrunk entry's CRC-32 is that of its unshrunk bytes
    bool inflating_ = false;
    bool done_ = false;
    z_stream z_ {};
    qsizetype pieceSize_ = 0;
    quint64 expect_ = 0, limit_ = 0;
    quint64 got_ = 0;
    quint64 taken_ = 0;  // packed bytes of a stored or shrunk entry copied so far
    quint32 crc_ = 0;
};

ZipArchive::EntrySource::EntrySource(const ZipArchive& archive, const Entry& e, qsizetype pieceSize)
    : image_(archive.image_), label_(archive.label_), fileName_(archive.fileName_), entry_(e),
      entryLimit_(archive.entryLimit_)
{
    if (e.flags & kEncryptedFlags)
        fail(QStringLiteral("encrypted"));
    // A size beyond what this kind of archive holds is a real limit, not
    // damage: it is named as such.
    if (e.size > entryLimit_ || e.packedSize > entryLimit_) {
        endInflate();
        done_ = true;
        throw LibraryError(QStringLiteral("%1 %2: entry %3 is larger than the %4 a %5 entry can hold")
                               .arg(label_, fileName_, fromLatin8(e.name), amountText(entryLimit_), label_.toLower())
                               .toStdString());
    }
    const bool shrunk = e.method == kMethodShrink;
    if (!shrunk && e.method != kMethodStore && e.method != kMethodDeflate)
        fail(QStringLiteral("unsupported compression method %1").arg(e.method));

    // The data follow the local header, whose name and extra field may
    // differ in length from the directory's.
    const char* const img = image_.constData();
    const qint64 imageSize = image_.size();
    const qint64 local = e.localHeader;
    if (local + kLocalHeaderSize > imageSize || get32(img + local) != kLocalSignature)
        fail(QStringLiteral("no local header at offset %1").arg(local));
    const qint64 start = local + kLocalHeaderSize + get16(img + local + 26) + get16(img + local + 28);
    if (start + qint64(e.packedSize) > imageSize)
        fail(QStringLiteral("Premature end of file"));
    packed_ = img + start;

    // One byte more than declared is asked for, to see data beyond the
    // declared size. The declared size is only believed as far as the packed
    // bytes could yield it, so a few damaged bytes cannot claim megabytes;
    // beyond that the entry comes in further pieces.
    checkCrc_ = !shrunk;
    expect_ = shrunk ? e.packedSize : e.size;
    limit_ = expect_ + 1;
    const quint64 plausible = quint64(e.packedSize) * kMaxDeflateRatio + 16384;
    pieceSize_ = pieceSize > 0 ? pieceSize : qsizetype(std::min(limit_, plausible));
    crc_ = quint32(crc32(0L, Z_NULL, 0));
    if (e.method == kMethodDeflate) {
        if (inflateInit2(&z_, -MAX_WBITS) != Z_OK)
            fail(QStringLiteral("out of memory"));
        inflating_ = true;
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed_));
        z_.avail_in = e.packedSize;
    }
}

QByteArray ZipArchive::EntrySource::Next()
{
    if (done_)
        return {};
    const auto want = qsizetype(std::min(quint64(pieceSize_), limit_ - got_));
    QByteArray piece;
    if (spare_.capacity() >= want) {
        piece = std::move(spare_);
        spare_ = QByteArray();
        piece.resize(want);
    } else {
        piece = QByteArray(want, Qt::Uninitialized);
    }
    const quint64 size = quint64(piece.size());
    quint64 fill = 0;
    bool ended = false;
    while (fill < size) {
        const quint64 room = size - fill;
        quint64 r = 0;
        if (inflating_) {
            z_.next_out = reinterpret_cast<Bytef*>(piece.data() + fill);
            z_.avail_out = uInt(room);
            const int rc = inflate(&z_, Z_NO_FLUSH);
            r = room - z_.avail_out;
            fill += r;
            if (rc == Z_STREAM_END) {
                ended = true;
                break;
            }
            if (rc != Z_OK && !(rc == Z_BUF_ERROR && r == 0 && z_.avail_in == 0))
                fail(z_.msg ? QString::fromUtf8(z_.msg) : QStringLiteral("Zlib error"));
            if (r == 0) { // the packed bytes ran out before the stream ended
                ended = true;
                break;
            }
        } else {
            r = std::min(room, quint64(entry_.packedSize) - taken_);
            std::memcpy(piece.data() + fill, packed_ + taken_, size_t(r));
            taken_ += r;
            fill += r;
            if (r == 0) {
                ended = true;
                break;
            }
        }
    }
    got_ += fill;
    piece.truncate(qsizetype(fill));
    if (checkCrc_)
        crc_ = quint32(crc32(crc_, reinterpret_cast<const Bytef*>(piece.constData()), uInt(fill)));
    if (ended || got_ >= limit_) {
        if (got_ != expect_)
            fail(QStringLiteral("holds %1 bytes, declared %2").arg(got_).arg(expect_));
        if (checkCrc_ && crc_ != entry_.crc)
            fail(QStringLiteral("CRC error"));
        endInflate();
        done_ = true;
    }
    return piece;
}

QByteArray ZipArchive::data(int index) const
{
    const Entry& e = entries_.at(size_t(index));
    if (e.prepacked)
        return inflateRaw(e.bytes, e.size);
    if (e.replaced || e.sourceIndex < 0)
        return e.bytes;
    std::vector<QByteArray> pieces = unpack(e, 0);
    if (pieces.empty())
        return QByteArray();
    for (size_t i = 1; i < pieces.size(); ++i)
        pieces.front() += pieces[i];
    return std::move(pieces.front());
}

std::vector<QByteArray> ZipArchive::dataChunks(int index) const
{
    const Entry& e = entries_.at(size_t(index));
    if (e.prepacked)
        return {inflateRaw(e.bytes, e.size)};
    if (e.replaced || e.sourceIndex < 0)
        return {e.bytes};
    return unpack(e, kChunkSize);
}

TStreamReader ZipArchive::dataReader(int index) const
{
    const Entry& e = entries_.at(size_t(index));
    if (e.replaced || e.sourceIndex < 0 || e.method == kMethodShrink)
        return TStreamReader(dataChunks(index));
    auto source = std::make_unique<EntrySource>(*this, e, kChunkSize);
    const auto size = qint64(source->Expected());
    return TStreamReader(size, std::move(source));
}

std::vector<QByteArray> ZipArchive::unpack(const Entry& e, qsizetype pieceSize) const
{
    EntrySource source(*this, e, pieceSize);
    std::vector<QByteArray> pieces;
    for (QByteArray p = source.Next(); !p.isEmpty(); p = source.Next())
        pieces.push_back(std::move(p));
    if (e.method != kMethodShrink)
        return pieces;
    QByteArray whole;
    for (const QByteArray& p : pieces)
        whole += p;
    try {
        pieces.assign(1, Unshrink(whole, qint64(e.size)));
    } catch (const UnshrinkError& ex) {
        fail(label_, fileName_, e, QStringLiteral("shrunk data: %1").arg(QString::fromUtf8(ex.what())));
    }
    if (crcOf(pieces.front().constData(), pieces.front().size()) != e.crc)
        fail(label_, fileName_, e, QStringLiteral("CRC-32 mismatch"));
    return pieces;
}

void ZipArchive::setData(int index, const QByteArray& bytes)
{
    Entry& e = entries_.at(size_t(index));
    e.bytes = bytes;
    e.prepacked = false;
    e.replaced = true;
    e.stored = false;
    e.mtime = time(nullptr);
}

struct ZipArchive::EntryWriter::Deflater {
    z_stream z {};
};

ZipArchive::EntryWriter::EntryWriter()
    : z_(std::make_unique<Deflater>())
    , crc_(quint32(crc32(0L, Z_NULL, 0)))
{
    if (deflateInit2(&z_->z, kStreamDeflateLevel, Z_DEFLATED, -MAX_WBITS, kDeflateMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        z_.reset();
        throw LibraryError("Cannot compress an archive entry: out of memory");
    }
}

ZipArchive::EntryWriter::~EntryWriter()
{
    if (z_)
        deflateEnd(&z_->z);
}

void ZipArchive::EntryWriter::pump(int flush)
{
    if (!z_)
        throw LibraryError("Cannot compress an archive entry: it was finished");
    for (;;) {
        // The packed bytes are a small part of the plain ones; their room
        // grows with them.
        if (packed_.size() - qsizetype(z_->z.total_out) < 16384)
            packed_.resize(std::max<qsizetype>(2 * packed_.size(), 65536));
        z_->z.next_out = reinterpret_cast<Bytef*>(packed_.data() + z_->z.total_out);
        z_->z.avail_out = uInt(packed_.size() - qsizetype(z_->z.total_out));
        const int rc = deflate(&z_->z, flush);
        if (rc == Z_STREAM_END)
            return;
        // No progress with room to spare would never end.
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || (rc == Z_BUF_ERROR && z_->z.avail_out > 0))
            throw LibraryError("Cannot compress an archive entry");
        if (flush == Z_NO_FLUSH && z_->z.avail_in == 0)
            return;
    }
}

void ZipArchive::EntryWriter::Write(const char* data, qint64 n)
{
    while (n > 0) {
        const auto piece = uInt(std::min<qint64>(n, qint64(1) << 30));
        crc_ = quint32(crc32(crc_, reinterpret_cast<const Bytef*>(data), piece));
        size_ += piece;
        z_->z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z_->z.avail_in = piece;
        pump(Z_NO_FLUSH);
        data += piece;
        n -= piece;
    }
}

void ZipArchive::setData(int index, EntryWriter& written)
{
    Entry& e = entries_.at(size_t(index));
    if (written.size_ > 0xFFFFFFFFu)
        throw LibraryError(QStringLiteral("Cannot build %1 %2: the archive would be larger than 4 GiB")
                               .arg(label_.toLower(), fileName_)
                               .toStdString());
    written.z_->z.next_in = nullptr;
    written.z_->z.avail_in = 0;
    written.pump(Z_FINISH);
    written.packed_.truncate(qsizetype(written.z_->z.total_out));
    deflateEnd(&written.z_->z);
    written.z_.reset();
    e.bytes = std::exchange(written.packed_, QByteArray());
    e.crc = written.crc_;
    e.size = quint32(written.size_);
    e.packedSize = quint32(e.bytes.size());
    e.prepacked = true;
    e.replaced = true;
    e.stored = false;
    e.mtime = time(nullptr);
}

int ZipArchive::add(const QByteArray& rawName)
{
    Entry e;
    e.name = rawName;
    e.replaced = true;
    e.mtime = time(nullptr);
    entries_.push_back(std::move(e));
    return int(entries_.size()) - 1;
}

bool ZipArchive::remove(const QString& n)
{
    const int i = indexOf(n);
    if (i < 0)
        return false;
    entries_.erase(entries_.begin() + i);
    return true;
}

QByteArray ZipArchive::buildImage() const
{
    if (entries_.empty())
        return emptyArchiveImage();
    auto abandon = [&](const QString& what) {
        throw LibraryError(
            QStringLiteral("Cannot build %1 %2: %3").arg(label_.toLower(), fileName_, what).toStdString());
    };
    if (entries_.size() >= 0xFFFF)
        abandon(QStringLiteral("too many entries"));

    // Every kept entry is unpacked (and so checked) before anything is
    // written: a damaged entry stops the save instead of being copied on.
    QByteArray image;
    QByteArray directory;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        const QByteArray plain = e.prepacked ? QByteArray() : data(int(i));
        std::optional<QByteArray> deflated;
        if (e.prepacked) {
            deflated = e.bytes;
        } else if (!e.stored) {
            deflated = deflateRaw(plain);
            if (!deflated)
                abandon(QStringLiteral("entry %1: cannot compress").arg(fromLatin8(e.name)));
        }
        const QByteArray& packed = e.stored ? plain : *deflated;
        // Sizes and offsets must fit the format's 32-bit fields.
        const quint64 plainSize = e.prepacked ? e.size : quint64(plain.size());
        if (plainSize > 0xFFFFFFFFu || quint64(image.size()) + kLocalHeaderSize + e.name.size() +
                                                           packed.size() > 0xFFFFFFFFu)
            abandon(QStringLiteral("the archive would be larger than 4 GiB"));
        quint16 dosTime = 0, dosDate = 0;
        toDos(e.mtime, dosTime, dosDate);
        const quint32 offset = quint32(image.size());
        const quint32 crc = e.prepacked ? e.crc : crcOf(plain.constData(), plain.size());
        // Fields from the version needed to the name length, the same in
        // both headers. Names are 8-bit texts stored as they are: no UTF-8
        // flag is set.
        QByteArray common;
        put16(common, e.stored ? kVersionStored : kVersionDeflated);
        put16(common, 0);
        put16(common, e.stored ? kMethodStore : kMethodDeflate);
        put16(common, dosTime);
        put16(common, dosDate);
        put32(common, crc);
        put32(common, quint32(packed.size()));
        put32(common, quint32(plainSize));
        put16(common, quint32(e.name.size()));
        put16(common, 0); // extra field

        put32(image, kLocalSignature);
        image += common;
        image += e.name;
        image += packed;

        put32(directory, kCentralSignature);
        put16(directory, kVersionMadeBy);
        directory += common;
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, offset);
        directory += e.name;
    }
    if (quint64(image.size()) + quint64(directory.size()) > 0xFFFFFFFFu)
        abandon(QStringLiteral("the archive would be larger than 4 GiB"));
    const quint32 directoryStart = quint32(image.size());
    image += directory;
    put32(image, kEndSignature);
    put16(image, 0);
    put16(image, 0);
    put16(image, quint32(entries_.size()));
    put16(image, quint32(entries_.size()));
    put32(image, quint32(directory.size()));
    put32(image, directoryStart);
    put16(image, 0); // comment
    return image;
}

void ZipArchive::saveToFile(const QString& fileName, const common::FileStamp* since) const
{
    saveToFile(std::filesystem::path(QFile::encodeName(fileName).toStdString()), fileName, since);
}

void ZipArchive::saveToFile(const std::filesystem::path& file, const QString& fileName,
                            const common::FileStamp* since) const
{
    const QByteArray image = buildImage();
    // What no reader would take is not written: the old file stays.
    static_assert(kMaxLibraryArchiveBytes == kMaxProjectFileBytes, "one limit for both archive readers");
    if (quint64(image.size()) > kMaxLibraryArchiveBytes)
        throw LibraryError(QStringLiteral("Cannot write %1 %2: it would be larger than the %3 a %4 can hold")
                               .arg(label_.toLower(), fileName, amountText(kMaxLibraryArchiveBytes), label_.toLower())
                               .toStdString());
    try {
        common::AtomicFileWriter w(file);
        if (since)
            w.refuseIfReplaced(*since);
        w.write(image.constData(), size_t(image.size()));
        w.commit();
    } catch (const std::exception& ex) {
        throw LibraryError(QStringLiteral("Cannot write %1 %2: %3")
                               .arg(label_.toLower(), fileName, QString::fromUtf8(ex.what()))
                               .toStdString());
    }
}

// ---------------------------------------------------------------- program-wide library

QString SupportBaseName(const QString& fileName)
{
    const qsizetype cut = std::max(fileName.lastIndexOf(QLatin1Char('\\')), fileName.lastIndexOf(QLatin1Char('/')));
    return cut >= 0 ? fileName.mid(cut + 1) : fileName;
}

TComponentLibrary& ComponentLibrary()
{
    static TComponentLibrary library;
    if (!library.searchSet_) {
        library.searchSet_ = true;
        if (QCoreApplication::instance())
            library.progDir_ = QCoreApplication::applicationDirPath();
    }
    return library;
}

void TComponentLibrary::SetSearchFolders(const QString& progDir, const QStringList& folders)
{
    searchSet_ = true;
    progDir_ = progDir;
    pathFolders_ = folders;
    located_.clear();
}

QString TComponentLibrary::LocateSupport(const QString& fileName)
{
    if (lookupScopes_ == 0)
        return LocateSupportFile(fileName, progDir_, pathFolders_);
    if (const auto at = located_.constFind(fileName); at != located_.constEnd())
        return *at;
    const QString path = LocateSupportFile(fileName, progDir_, pathFolders_);
    located_.insert(fileName, path);
    return path;
}

TSupportLookups::TSupportLookups() { ++ComponentLibrary().lookupScopes_; }

TSupportLookups::~TSupportLookups()
{
    TComponentLibrary& library = ComponentLibrary();
    if (--library.lookupScopes_ == 0) {
        library.located_.clear();
        library.memberData_.clear();
    }
}

std::shared_ptr<const std::vector<SUPData>> TComponentLibrary::MemberData(const QString& bareName)
{
    if (!archive_)
        return nullptr;
    if (const auto at = memberData_.constFind(bareName); at != memberData_.constEnd())
        return *at;
    std::shared_ptr<const std::vector<SUPData>> data;
    if (const int idx = archive_->indexOf(bareName + QStringLiteral(".sup")); idx >= 0) {
        try {
            TTemplate t;
            if (t.ReadFromData(archive_->data(idx)))
                data = std::make_shared<const std::vector<SUPData>>(t.Data);
        } catch (const LibraryError&) {
            // A damaged entry gives no definitions; its loading says why.
        }
    }
    if (lookupScopes_ > 0)
        memberData_.insert(bareName, data);
    return data;
}

void TakeLibraryRangeEnds(TRorazodComp& c)
{
    const int count = c.DataCount();
    bool unknown = false;
    for (int i = 1; i <= count && !unknown; ++i)
        unknown = !(c.GetData(i)->Ends & kEndsKnown);
    // Only a library member has a definition there to take them from.
    if (!unknown || !c.Standard || c.SupportName.isEmpty())
        return;
    const auto defs = ComponentLibrary().MemberData(TRorazodComp::BareSupportName(c.SupportName));
    if (!defs)
        return;
    for (int i = 1; i <= count && i <= int(defs->size()); ++i) {
        TData& item = *c.GetData(i);
        const SUPData& def = (*defs)[size_t(i - 1)];
        if ((item.Ends & kEndsKnown) || item.Name.get().trimmed() != def.Name.text().trimmed())
            continue;
        const bool sameLimits = item.Min == float(def.Min) && item.Max == float(def.Max);
        const bool defRange = def.Min != def.Max;
        // Only where the definition has more to give: an item it would
        // leave as it is is written back as it was read.
        if (!(sameLimits ? def.Ends() != 0 : !item.HasRange() && defRange))
            continue;
        item.Min = float(def.Min);
        item.Max = float(def.Max);
        item.Ends = uint8_t(def.Ends() | kEndsKnown);
    }
}

QStringList TakeMemberDefaults(TRorazodComp& c, const std::vector<SUPData>& member)
{
    const int count = c.DataCount();
    if (int(member.size()) <= count)
        return {};
    for (int i = 1; i <= count; ++i)
        if (c.GetData(i)->Name.get().trimmed() != member[size_t(i - 1)].Name.text().trimmed())
            return {};
    QString who = QString::fromStdString(
        common::ComponentHead(c.Id.toStdString(), TRorazodComp::BareSupportName(c.SupportName).toStdString()));
    if (!c.Caption.isEmpty())
        who += QStringLiteral(" \"%1\"").arg(c.Caption.get());
    who += QStringLiteral(" at (%1, %2)").arg(c.Pos.x()).arg(c.Pos.y());
    QStringList taken;
    for (int i = count + 1; i <= int(member.size()); ++i) {
        c.SetDataFromSupport(i, member[size_t(i - 1)], true);
        taken << QStringLiteral("%1: item %2 %3 = %4").arg(who).arg(i).arg(c.GetData(i)->Name.get().trimmed(),
                                                                          c.GetDataText(i).trimmed());
    }
    return taken;
}

QStringList TakeMemberDefaults(const TRorazodCustomList& list)
{
    const TSupportLookups lookups;
    QStringList taken;
    TCompScan scan(list);
    // A component of no items has no names to be known by: one of a user's
    // own kind is not taken for an older copy of a member.
    while (TRorazodComp* c = scan.Next())
        if (c->DataCount() > 0)
            if (const auto member = ComponentLibrary().MemberData(c->MemberName()))
                taken << TakeMemberDefaults(*c, *member);
    return taken;
}

QString MemberDefaultsNotice(const QStringList& lines)
{
    if (lines.isEmpty())
        return {};
    // A large circuit of an older program may lack an item in thousands
    // of components: the first few tell what happened.
    constexpr qsizetype kShown = 20;
    QStringList shown = lines.mid(0, kShown);
    if (lines.size() > kShown)
        shown << QStringLiteral("and %1 more").arg(lines.size() - kShown);
    return QStringLiteral("These components were saved before their library members had these items; each item "
                          "took its library default:\n") +
           shown.join(QLatin1Char('\n'));
}

bool TComponentLibrary::Open(const QString& fileName)
{
    return Open(std::filesystem::path(QFile::encodeName(fileName).toStdString()), fileName);
}

bool TComponentLibrary::Open(const std::filesystem::path& file, const QString& shown)
{
    Close();
    fileName_ = shown;
    openError_.clear();
    try {
        archive_ = ZipArchive::loadFromImage(
            ReadBoundedFile(file, kMaxLibraryArchiveBytes, "library archive"), shown);
    } catch (const common::FileReadError& e) {
        openError_ = QString::fromUtf8(e.what());
    } catch (const LibraryError& e) {
        openError_ = QString::fromUtf8(e.what());
    }
    return archive_ != nullptr;
}

void TComponentLibrary::Close()
{
    archive_.reset();
    memberData_.clear();
}

QStringList TComponentLibrary::List() const
{
    QStringList out;
    if (!archive_)
        return out;
    for (int i = 0; i < archive_->count(); ++i)
        out << SupportBaseName(archive_->name(i));
    return out;
}

void CheckLibraryWritable(const QString& fileName)
{
    // The permission bits decide, not access(): renaming a new archive over
    // a read-only one would succeed, for the superuser even more so.
    const QFileInfo fi(fileName);
    if (fi.exists() && !(fi.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther)))
        throw LibraryError(QStringLiteral("Library archive %1 is read-only").arg(fileName).toStdString());
}

void UpdateLibraryArchive(const std::filesystem::path& file, const QString& shown, bool create,
                          const std::function<void(ZipArchive&)>& change, const TStoreWait& wait)
{
    // The folder, not the archive, is held: the archive is replaced by a new
    // file on every store, and a lock on the old one would not keep a third
    // writer off the new one. An archive reached through a link is held and
    // written where the link leads.
    const double seconds = std::chrono::duration<double>(wait.Patience).count();
    std::filesystem::path target;
    try {
        target = common::resolveWriteTarget(file);
    } catch (const common::FileWriteError& e) {
        throw LibraryError(e.what());
    }
    const common::FolderLock writers(target.parent_path(), wait.Patience, [&] {
        if (wait.Waiting)
            wait.Waiting(QStringLiteral("Another store holds the library archive %1; waiting for it at most %2 s")
                             .arg(shown)
                             .arg(seconds));
    });
    if (writers.TimedOut())
        throw LibraryError(QStringLiteral("Another store still holds the library archive %1 after %2 s; "
                                          "nothing was stored. Try again once it is done")
                               .arg(shown)
                               .arg(seconds)
                               .toStdString());
    // A writer that holds no lock (an older program) may still replace the
    // archive while this store changes it: this store then loses, and says so.
    const common::FileStamp read = common::fileStamp(target);
    std::error_code ec;
    const bool exists = std::filesystem::exists(file, ec);
    std::unique_ptr<ZipArchive> archive;
    if (exists) {
        // The permission bits decide, as for CheckLibraryWritable.
        using std::filesystem::perms;
        const perms p = std::filesystem::status(file, ec).permissions();
        if (!ec && (p & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none)
            throw LibraryError(QStringLiteral("Library archive %1 is read-only").arg(shown).toStdString());
        try {
            archive = ZipArchive::loadFromImage(ReadBoundedFile(file, kMaxLibraryArchiveBytes, "library archive"),
                                                shown);
        } catch (const common::FileReadError& e) {
            throw LibraryError(e.what());
        }
    } else if (create) {
        archive = ZipArchive::createEmpty(shown);
    } else {
        throw LibraryError(QStringLiteral("Library archive %1 does not exist").arg(shown).toStdString());
    }
    change(*archive);
    archive->saveToFile(file, shown, &read);
}

bool TComponentLibrary::DeleteSupport(UiServices& ui, const QString& name)
{
    if (!archive_ || archive_->indexOf(name) < 0) {
        ShowError(ui, QStringLiteral("Support library file ") + name + QStringLiteral(" not found!"));
        return false;
    }
    // The change is made on a copy first, so a failed write leaves the
    // archive in memory as it is on disk.
    try {
        CheckLibraryWritable(fileName_);
        UpdateLibraryArchive(std::filesystem::path(QFile::encodeName(fileName_).toStdString()), fileName_, false,
                             [&name](ZipArchive& a) { a.remove(name); });
    } catch (const LibraryError& ex) {
        ShowError2(ui, QStringLiteral("Error accessing Rorazod.scl. Support file ") + name + QStringLiteral(" not saved."),
                   QString::fromUtf8(ex.what()));
        return false;
    }
    archive_->remove(name);
    memberData_.clear();
    return true;
}

void TComponentLibrary::StoreSupport(const QString& fileName, const QByteArray& bytes)
{
    if (!archive_)
        throw LibraryError(QStringLiteral("Library archive %1 is not open").arg(fileName_).toStdString());
    CheckLibraryWritable(fileName_);
    const QString member = SupportBaseName(fileName);
    // The changed archive is built from the one on disk, which another
    // program may have changed since it was opened here; a failed write
    // leaves the open archive as it was.
    const std::filesystem::path file(QFile::encodeName(fileName_).toStdString());
    UpdateLibraryArchive(file, fileName_, false, [&](ZipArchive& a) {
        int idx = a.indexOf(member);
        if (idx < 0)
            idx = a.add(QByteArray::fromStdString(common::utf8ToCp1252(member.toStdString())));
        a.setData(idx, bytes);
    });
    archive_ = ZipArchive::load(fileName_);
    memberData_.clear();
}

std::unique_ptr<TTemplate> TComponentLibrary::loadTemplate(UiServices& ui, const QString& name, bool& ok)
{
    ok = false;
    if (name.isEmpty())
        return nullptr;
    return TTemplate::CreateFromFile(ui, name, true, ok);
}

bool TComponentLibrary::LoadIconBitmap(UiServices& ui, IconRecord& buffer, const QString& name)
{
    bool ok = false;
    auto t = loadTemplate(ui, name, ok);
    if (ok)
        buffer = t->Image.Icon().GetBitmap();
    return ok;
}

bool TComponentLibrary::LoadIcon(UiServices& ui, TRorazodIcon& icon, const QString& name)
{
    bool ok = false;
    auto t = loadTemplate(ui, name, ok);
    if (ok)
        icon.Assign(t->Image.Icon());
    return ok;
}

bool TComponentLibrary::LoadImage(UiServices& ui, TRorazodImage& image, const QString& name)
{
    bool ok = false;
    auto t = loadTemplate(ui, name, ok);
    if (ok)
        image.Assign(t->Image);
    return ok;
}

bool TComponentLibrary::StoreIcon(UiServices& ui, const IconRecord& record, const QString& name)
{
    bool ok = false;
    auto t = loadTemplate(ui, name, ok);
    if (!ok)
        return false;
    t->Image.EditIcon().SetBitmap(record);
    return t->SaveToFile(name, t->Standard != 0);
}

bool TComponentLibrary::LoadHelp(UiServices& ui, const QString& name, QByteArray& help)
{
    bool ok = false;
    auto t = loadTemplate(ui, name, ok);
    if (ok)
        help = t->Help;
    return ok;
}

bool TComponentLibrary::StoreHelp(UiServices& ui, const QString& text, const QString& name)
{
    bool ok = false;
    auto t = loadTemplate(ui, name, ok);
    if (!ok)
        return false;
    t->Help = QByteArray::fromStdString(common::utf8ToCp1252(text.toStdString()));
    return t->SaveToFile(name, t->Standard != 0);
}

bool OpenComponentLibrary(const QString& fileName) { return ComponentLibrary().Open(fileName); }
bool OpenComponentLibrary(const std::filesystem::path& file, const QString& shown)
{
    return ComponentLibrary().Open(file, shown);
}
void CloseComponentLibrary() { ComponentLibrary().Close(); }
void ListComponentLibrary(QStringList& strings) { strings = ComponentLibrary().List(); }
bool DeleteLibrarySupport(UiServices& ui, const QString& name) { return ComponentLibrary().DeleteSupport(ui, name); }
bool LoadLibraryIconBitmap(UiServices& ui, IconRecord& buffer, const QString& name)
{
    return ComponentLibrary().LoadIconBitmap(ui, buffer, name);
}
bool LoadLibraryIcon(UiServices& ui, TRorazodIcon& icon, const QString& name)
{
    return ComponentLibrary().LoadIcon(ui, icon, name);
}
bool LoadLibraryImage(UiServices& ui, TRorazodImage& image, const QString& name)
{
    return ComponentLibrary().LoadImage(ui, image, name);
}
bool StoreLibraryIcon(UiServices& ui, const IconRecord& record, const QString& name)
{
    return ComponentLibrary().StoreIcon(ui, record, name);
}
bool LoadLibraryHelp(UiServices& ui, const QString& name, QByteArray& help)
{
    return ComponentLibrary().LoadHelp(ui, name, help);
}
bool StoreLibraryHelp(UiServices& ui, const QString& text, const QString& name)
{
    return ComponentLibrary().StoreHelp(ui, text, name);
}

} // namespace rz
