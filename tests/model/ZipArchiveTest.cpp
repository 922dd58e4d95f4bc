// The ZIP container itself: what the writer puts out, byte for byte, and how
// the reader refuses a damaged directory.
//
// golden/written_archive.zip was written by the archive code of the time
// (through the outside ZIP library it then used) from the entries that
// writtenArchive() below sets up, with TZ=UTC (RZ_WRITE_GOLDEN_ZIP=<file>
// makes the test write the image it builds there); the writer must keep giving
// exactly these bytes, because project files and library archives are
// compared byte for byte by the tools that ship them.
#include "model/ComponentLibrary.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QByteArrayView>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ctime>
#include <optional>
#include <string>

namespace zip_archive_test {

using namespace rz;

namespace {

void put16(QByteArray& b, quint32 v)
{
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}
void put32(QByteArray& b, quint32 v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
void set32(QByteArray& b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}
void set16(QByteArray& b, qsizetype at, quint32 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

void put64(QByteArray& b, quint64 v)
{
    put32(b, quint32(v));
    put32(b, quint32(v >> 32));
}

// A stored-only archive made by hand, so that the writer has entries it keeps
// uncompressed; `wide` gives it the 64-bit directory that streaming archivers
// write.
QByteArray storedArchive(const std::vector<std::pair<QByteArray, QByteArray>>& entries, bool wide = false)
{
    const quint32 saturated = 0xFFFFFFFFu;
    QByteArray local, central;
    for (const auto& [name, data] : entries) {
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        const quint32 offset = quint32(local.size());
        put32(local, 0x04034b50);
        for (quint32 v : {10u, 0u, 0u, 0x6000u, 0x5821u})
            put16(local, v);
        put32(local, crc);
        put32(local, quint32(data.size()));
        put32(local, quint32(data.size()));
        put16(local, quint32(name.size()));
        put16(local, 0);
        local += name + data;
        put32(central, 0x02014b50);
        for (quint32 v : {20u, 10u, 0u, 0u, 0x6000u, 0x5821u})
            put16(central, v);
        put32(central, crc);
        put32(central, wide ? saturated : quint32(data.size()));
        put32(central, wide ? saturated : quint32(data.size()));
        for (quint32 v : {quint32(name.size()), wide ? 28u : 0u, 0u, 0u, 0u})
            put16(central, v);
        put32(central, 0);
        put32(central, wide ? saturated : offset);
        central += name;
        if (wide) {
            put16(central, 0x0001);
            put16(central, 24);
            put64(central, quint64(data.size()));
            put64(central, quint64(data.size()));
            put64(central, offset);
        }
    }
    QByteArray eocd;
    if (wide) {
        put32(eocd, 0x06064b50);
        put64(eocd, 44);
        put16(eocd, 45);
        put16(eocd, 45);
        put32(eocd, 0);
        put32(eocd, 0);
        put64(eocd, entries.size());
        put64(eocd, entries.size());
        put64(eocd, quint64(central.size()));
        put64(eocd, quint64(local.size()));
        put32(eocd, 0x07064b50);
        put32(eocd, 0);
        put64(eocd, quint64(local.size() + central.size()));
        put32(eocd, 1);
    }
    put32(eocd, 0x06054b50);
    for (quint32 v : {0u, 0u, wide ? 0xFFFFu : quint32(entries.size()), wide ? 0xFFFFu : quint32(entries.size())})
        put16(eocd, v);
    put32(eocd, wide ? saturated : quint32(central.size()));
    put32(eocd, wide ? saturated : quint32(local.size()));
    put16(eocd, 0);
    return local + central + eocd;
}

// DOS dates are local times: the golden image was made in UTC.
class UtcZone {
public:
    UtcZone()
    {
        if (const char* tz = std::getenv("TZ"))
            old_ = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~UtcZone()
    {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> old_;
};

// Stored, deflated, empty (both ways), incompressible, large and 8-bit named
// entries, each with a fixed date (even and odd seconds, winter and summer,
// the earliest DOS date and one before it).
std::unique_ptr<ZipArchive> writtenArchive()
{
    auto a = ZipArchive::loadFromImage(
        storedArchive({{"Stored.txt", "kept as it was stored\r\n"}, {"EmptyStored.txt", ""}}), "golden.zip");
    QByteArray text;
    for (int i = 0; text.size() < 5000; ++i)
        text += "Line " + QByteArray::number(i) + ": " + QByteArray::number(i * 7919 % 100003) + "\r\n";
    a->setData(a->add("Deflated.sup"), text);
    a->add("Empty.txt");
    a->setData(a->add("Gr\xFC\xDF" "e \xE9t\xE9.sup"), "8-bit name");
    QByteArray noise;
    quint32 x = 12345;
    for (int i = 0; i < 300; ++i) {
        x = x * 1103515245u + 12345u;
        noise += char(x >> 24);
    }
    a->setData(a->add("Noise.bin"), noise);
    // Large enough that the compressor's memory settings show in its output.
    QByteArray large;
    const char* words[] = {"node ", "branch ", "switch ", "source ", "0.25 ", "1.0E-6 ", "\r\n", "BUS", "A", "B"};
    while (large.size() < 80000) {
        x = x * 1103515245u + 12345u;
        large += words[(x >> 16) % 10];
        if ((x >> 8) % 7 == 0)
            large += char('0' + (x >> 20) % 10);
    }
    a->setData(a->add("Large.txt"), large);
    const time_t dates[] = {1767225600, 1767225601, 1751371199, 315532800, 1767225600, 1767225600, 0};
    for (int i = 0; i < a->count(); ++i)
        a->setModified(i, dates[i]);
    return a;
}

QByteArray golden()
{
    return QByteArray::fromStdString(
        testsupport::readFile(testsupport::sourceDir() / "tests/model/golden/written_archive.zip"));
}

} // namespace

TEST(ZipArchiveTest, WrittenArchiveEqualsTheGoldenImage)
{
    UtcZone utc;
    const QByteArray image = writtenArchive()->image();
    if (const char* out = std::getenv("RZ_WRITE_GOLDEN_ZIP"))
        testsupport::writeFile(out, image.toStdString());
    const QByteArray want = golden();
    ASSERT_FALSE(want.isEmpty());
    EXPECT_EQ(image.toHex(' ').toStdString(), want.toHex(' ').toStdString());

    // Read back and written again unchanged: the same bytes, stored entries
    // still stored, dates kept.
    auto back = ZipArchive::loadFromImage(want, "golden.zip");
    ASSERT_EQ(back->count(), 7);
    EXPECT_EQ(back->rawName(4), QByteArray("Gr\xFC\xDF" "e \xE9t\xE9.sup"));
    EXPECT_EQ(back->data(4), QByteArray("8-bit name"));
    EXPECT_TRUE(back->data(3).isEmpty());
    EXPECT_EQ(back->image(), want);
}

// An archive with the 64-bit directory fields reads as the same archive with
// the plain ones.
TEST(ZipArchiveTest, WideDirectoryFieldsAreRead)
{
    const std::vector<std::pair<QByteArray, QByteArray>> entries = {{"A.txt", "first"}, {"B.txt", ""}, {"C.sup", "third"}};
    auto wide = ZipArchive::loadFromImage(storedArchive(entries, true), "wide.zip");
    ASSERT_EQ(wide->count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(wide->rawName(i), entries[size_t(i)].first);
        EXPECT_EQ(wide->data(i), entries[size_t(i)].second);
    }
    EXPECT_EQ(wide->image(), ZipArchive::loadFromImage(storedArchive(entries), "plain.zip")->image());

    QByteArray cut = storedArchive(entries, true);  // the 64-bit end record points past itself
    set32(cut, cut.size() - 22 - 20 + 8, quint32(cut.size()));
    EXPECT_THROW(ZipArchive::loadFromImage(cut, "cut.zip"), LibraryError);
}

// Where the central directory's record of an entry starts.
qsizetype centralRecord(const QByteArray& image, int entry)
{
    const auto u16 = [&](qsizetype at) { return qsizetype(uchar(image[at])) | qsizetype(uchar(image[at + 1])) << 8; };
    qsizetype at = u16(image.size() - 22 + 16) | u16(image.size() - 22 + 18) << 16;
    for (int i = 0; i < entry; ++i)
        at += 46 + u16(at + 28) + u16(at + 30) + u16(at + 32);
    return at;
}

// Each damage is refused with its message, either when the archive is
// opened or when the entry concerned is read; no offset, count or size from
// the file is trusted.
TEST(ZipArchiveTest, DamagedImagesAreRefused)
{
    const QByteArray good = golden();
    ASSERT_FALSE(good.isEmpty());
    const qsizetype eocd = good.size() - 22;
    const qsizetype stored = centralRecord(good, 0);
    const qsizetype deflated = centralRecord(good, 2);
    struct Case {
        const char* what;
        std::function<QByteArray(QByteArray)> damage;
        int entry;  // -1: the archive is refused when opened
        const char* message;
    };
    const Case cases[] = {
        {"directory cut short", [&](QByteArray b) { return b.left(eocd - 10) + b.mid(eocd); }, -1, "is not a readable ZIP archive: Zip archive inconsistent"},
        {"directory past the end", [&](QByteArray b) { set32(b, eocd + 16, quint32(b.size())); return b; }, -1, "is not a readable ZIP archive: Zip archive inconsistent"},
        {"more entries than the directory holds",
         [&](QByteArray b) { set16(b, eocd + 8, 8); set16(b, eocd + 10, 8); return b; }, -1, "Zip archive inconsistent"},
        {"saturated start without its 64-bit record", [&](QByteArray b) { set32(b, eocd + 16, 0xFFFFFFFFu); return b; },
         -1, "Zip archive inconsistent"},
        {"no end record", [&](QByteArray b) { return b.left(eocd); }, -1, "is not a readable ZIP archive: Not a zip archive"},
        // One packed stream under two records would be unpacked and packed
        // again for each on every save.
        {"two records over one entry", [&](QByteArray b) { set32(b, centralRecord(b, 1) + 42, 0); return b; }, -1,
         "is not a readable ZIP archive: entries Stored.txt and "},
        {"local header past the end", [&](QByteArray b) { set32(b, deflated + 42, 0x7FFFFFF0u); return b; }, 2, "entry Deflated.sup is damaged (no local header at offset 2147483632)."},
        {"local header not one", [&](QByteArray b) { set32(b, deflated + 42, 1); return b; }, 2, "(no local header at offset 1)"},
        {"bad CRC of a deflated entry", [&](QByteArray b) { b[deflated + 16] = char(b[deflated + 16] ^ 1); return b; }, 2, "entry Deflated.sup is damaged (CRC error)."},
        {"declared size one more", [&](QByteArray b) { b[deflated + 24] = char(b[deflated + 24] + 1); return b; }, 2, "(holds 5004 bytes, declared 5005)"},
        {"packed size ten less", [&](QByteArray b) { b[deflated + 20] = char(b[deflated + 20] - 10); return b; }, 2, "entry Deflated.sup is damaged"},
        {"stored data past the end",
         [&](QByteArray b) { set32(b, stored + 20, 0x00FFFFFFu); set32(b, stored + 24, 0x00FFFFFFu); return b; }, 0, "entry Stored.txt is damaged (Premature end of file)."},
        {"encrypted", [&](QByteArray b) { b[deflated + 8] = char(b[deflated + 8] | 1); return b; }, 2, "(encrypted)"},
        {"unknown method", [&](QByteArray b) { set16(b, deflated + 10, 14); return b; }, 2, "(unsupported compression method 14)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            auto a = ZipArchive::loadFromImage(c.damage(good), "damaged.zip");
            ASSERT_GE(c.entry, 0) << "opened";
            a->data(c.entry);
            ADD_FAILURE() << "read";
        } catch (const LibraryError& ex) {
            EXPECT_NE(std::string(ex.what()).find(c.message), std::string::npos) << ex.what();
        }
        if (c.entry < 0)
            continue;
        // Read through the unpacking reader, the same damage is refused with
        // the same message, early or once the reader is done.
        try {
            auto a = ZipArchive::loadFromImage(c.damage(good), "damaged.zip");
            TStreamReader d = a->dataReader(c.entry);
            QByteArray all(d.Size(), Qt::Uninitialized);
            d.Skip(d.CopyAhead(all.data(), all.size()), "entry");
            d.Finish();
            ADD_FAILURE() << "read through the reader";
        } catch (const LibraryError& ex) {
            EXPECT_NE(std::string(ex.what()).find(c.message), std::string::npos) << ex.what();
        }
    }
}

// A record whose entry lies inside another entry's bytes reads well on its
// own (its header, sizes and CRC are sound), but both would be unpacked and
// packed again on every save: the archive is refused when opened.
TEST(ZipArchiveTest, EntriesSharingBytesAreRefused)
{
    const QByteArray inner = storedArchive({{"inner.txt", "abc"}});
    QByteArray image = storedArchive({{"outer.bin", inner}, {"inner.txt", "abc"}});
    ASSERT_EQ(ZipArchive::loadFromImage(image, "fine.zip")->data(1), QByteArray("abc"));
    // The second record now names the copy inside the first entry's data.
    set32(image, centralRecord(image, 1) + 42, 30 + 9);
    try {
        ZipArchive::loadFromImage(image, "nested.zip");
        ADD_FAILURE() << "opened";
    } catch (const LibraryError& e) {
        EXPECT_STREQ(e.what(), "Library archive nested.zip is not a readable ZIP archive: entries outer.bin and "
                               "inner.txt overlap");
    }
}

// A large entry read through its device in small steps, letting go of what
// was read, is never held whole; damage only its end shows (a wrong CRC-32,
// one byte more than declared) still fails it, and reading only a part
// leaves the rest to be checked by Finish.
TEST(ZipArchiveTest, LargeEntryIsUnpackedAsItIsRead)
{
    QByteArray content;
    for (int i = 0; content.size() < 40 * ZipArchive::kChunkSize; ++i)
        content += QByteArray::number(qint64{i} * 7919 % 100003) + (i % 17 ? ',' : '\n');
    auto w = ZipArchive::createEmpty(QStringLiteral("big.zip"));
    w->setData(w->add("big.$$$"), content);
    const QByteArray good = w->image();
    const qsizetype central = good.indexOf("PK\x01\x02");
    ASSERT_GT(central, 0);
    QByteArray badCrc = good;
    badCrc[central + 16] = char(badCrc[central + 16] ^ 0x40);
    QByteArray shortSize = good;
    set32(shortSize, central + 24, quint32(content.size() - 1));

    const qint64 size = content.size();
    const struct {
        const char* what;
        QByteArray image;
        qint64 readTo;        // the reader stops there
        std::string message;  // empty: sound
    } cases[] = {
        {"sound", good, size, ""},
        {"sound, read in part", good, size / 3, ""},
        {"wrong CRC-32", badCrc, size, "entry big.$$$ is damaged (CRC error)."},
        {"wrong CRC-32, read in part", badCrc, 1000, "entry big.$$$ is damaged (CRC error)."},
        {"declared one byte short", shortSize, size - 1,
         "(holds " + std::to_string(size) + " bytes, declared " + std::to_string(size - 1) + ")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = ZipArchive::loadFromImage(c.image, QStringLiteral("big.zip"));
        TStreamReader d = a->dataReader(0);
        a.reset();  // the reader keeps what it needs of the archive
        EXPECT_EQ(d.Size(), c.image == shortSize ? size - 1 : size);
        // Where the damage is found, the entry reads as if it ended there.
        QByteArray step(1000, Qt::Uninitialized);
        bool same = true;
        qint64 at = 0;
        for (qint64 n = 1; at < c.readTo && n > 0; at = d.Pos()) {
            n = d.CopyAhead(step.data(), std::min<qint64>(step.size(), c.readTo - at));
            same = same && (n <= 0 || QByteArrayView(step.constData(), n) == QByteArrayView(content).sliced(at, n));
            d.Skip(n, "entry");
            d.LetGoBehind();
        }
        EXPECT_TRUE(same);
        EXPECT_LE(d.PeakHeld(), 2 * ZipArchive::kChunkSize);
        if (c.message.empty()) {
            EXPECT_EQ(at, c.readTo);
            EXPECT_NO_THROW(d.Finish());
            continue;
        }
        EXPECT_GT(at, c.readTo / 2);
        try {
            d.Finish();
            ADD_FAILURE() << "no damage found";
        } catch (const LibraryError& ex) {
            EXPECT_NE(std::string(ex.what()).find(c.message), std::string::npos) << ex.what();
        }
    }
}

// An entry packed as its pieces are handed over (a project's stream as it is
// written) is the entry those bytes make: read back before the save and from
// the saved image, its size and CRC-32 checked by the reader, beside an entry
// set whole.
TEST(ZipArchiveTest, EntryPackedAsItIsWrittenReadsBack)
{
    QByteArray large;
    for (int i = 0; large.size() < 3 * 1024 * 1024; ++i)
        large += QByteArray::number(qint64{i} * 104729 % 1000003) + (i % 13 ? ';' : '\n');
    const struct {
        const char* what;
        QByteArray content;
        qsizetype piece;
    } cases[] = {
        {"nothing", QByteArray(), 1},
        {"one byte", QByteArray("x"), 1},
        {"bytes one at a time", QByteArray("a project stream"), 1},
        {"megabytes in uneven pieces", large, 70001},
        {"megabytes at once", large, large.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = ZipArchive::createEmpty(QStringLiteral("packed.zip"));
        w->setData(w->add("whole.txt"), QByteArray("beside it"));
        ZipArchive::EntryWriter packed;
        for (qsizetype at = 0; at < c.content.size(); at += c.piece)
            packed.Write(c.content.constData() + at, std::min(c.piece, c.content.size() - at));
        const int index = w->add("packed.$$$");
        w->setData(index, packed);
        EXPECT_EQ(w->data(index), c.content);
        auto back = ZipArchive::loadFromImage(w->image(), QStringLiteral("packed.zip"));
        ASSERT_EQ(back->count(), 2);
        EXPECT_EQ(back->data(0), QByteArray("beside it"));
        EXPECT_EQ(back->data(1), c.content);
        TStreamReader d = back->dataReader(1);
        EXPECT_EQ(d.Size(), c.content.size());
    }
}

} // namespace zip_archive_test
