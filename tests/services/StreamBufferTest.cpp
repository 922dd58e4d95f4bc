// The device a project stream is written into: records whose lengths are
// patched in behind them, handed on in pieces once they are whole.
#include "services/StreamBuffer.h"
#include "services/StreamHelpers.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace stream_buffer_test {

using namespace rz;

namespace {

// Records as a project stream holds them: a length field patched in after
// the record, records nested in records (a group), and one shared part
// written again and again from the bytes kept of it.
void writeRecords(QIODevice& s, int count, const std::function<void()>& afterEach)
{
    static const QByteArray shared(300, 's');
    for (int i = 0; i < count; ++i) {
        const qint64 start = s.pos();
        WriteInt64(s, 0);
        WriteInt32(s, i);
        WriteAnsiStr(s, QByteArray(i % 97, char('a' + i % 26)).toStdString());
        if (i % 5 == 0) {
            const qint64 inner = s.pos();
            WriteInt64(s, 0);
            WriteWideStr(s, QStringLiteral("inner %1").arg(i));
            const qint64 end = s.pos();
            ASSERT_TRUE(s.seek(inner));
            WriteInt64(s, end - inner);
            ASSERT_TRUE(s.seek(end));
        }
        auto* buffer = dynamic_cast<TStreamBuffer*>(&s);
        if (const QByteArray* kept = buffer ? buffer->Kept(&shared) : nullptr) {
            buffer->Put(kept->constData(), kept->size());
        } else {
            const qint64 from = s.pos();
            WriteBytes(s, shared.constData(), shared.size());
            if (buffer)
                buffer->Keep(&shared, from, s.pos());
        }
        const qint64 end = s.pos();
        ASSERT_TRUE(s.seek(start));
        WriteInt64(s, end - start);
        ASSERT_TRUE(s.seek(end));
        afterEach();
    }
}

QByteArray generalDevice(int count)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    writeRecords(out, count, [] {});
    return bytes;
}

} // namespace

// Whether held whole or handed on in pieces as records end, the bytes are
// those of a general device; a stream of several megabytes is handed on in
// several pieces, none of them larger than a few megabytes.
TEST(StreamBuffer, HandedOnBytesAreTheGeneralDevicesBytes)
{
    const struct {
        const char* what;
        int records;
        int minPieces;
    } cases[] = {
        {"empty", 0, 0},
        {"one record", 1, 1},
        {"a few kilobytes", 20, 1},
        {"megabytes: released as records end", 12000, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray expected = generalDevice(c.records);

        TStreamBuffer whole;
        writeRecords(whole, c.records, [&] { ReleaseWritten(whole); });
        EXPECT_EQ(whole.Take(), expected);

        QByteArray handed;
        int pieces = 0;
        qint64 largest = 0;
        TStreamBuffer sunk([&](const char* data, qint64 n) {
            handed.append(data, n);
            ++pieces;
            largest = std::max(largest, n);
        });
        writeRecords(sunk, c.records, [&] { ReleaseWritten(sunk); });
        sunk.Finish();
        EXPECT_EQ(handed, expected);
        EXPECT_GE(pieces, c.minPieces);
        EXPECT_LE(largest, qint64(4) << 20);
    }
}

// A place handed on cannot be gone back to: a record patched there would be
// a damaged file, so the seek is refused and the writer stops.
TEST(StreamBuffer, NoWayBackBehindWhatWasHandedOn)
{
    QByteArray handed;
    TStreamBuffer s([&](const char* data, qint64 n) { handed.append(data, n); });
    const QByteArray block(3 << 20, 'x');
    WriteBytes(s, block.constData(), block.size());
    s.Release();
    EXPECT_EQ(handed.size(), block.size());
    EXPECT_FALSE(s.seek(10));
    EXPECT_TRUE(s.seek(s.pos()));
    WriteInt32(s, 7);
    EXPECT_TRUE(s.seek(block.size()));
    EXPECT_FALSE(s.seek(block.size() + 5));
}

} // namespace stream_buffer_test
