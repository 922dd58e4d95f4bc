// The device over a stream held in pieces: reads, peeks and seeks across the
// pieces' borders give the bytes of the joined stream, and the stream's field
// readers, which take fields straight from a piece, read from it what they
// read from one buffer.
#include "services/ChunkedDevice.h"
#include "services/FieldCursor.h"
#include "services/StreamHelpers.h"

#include <QBuffer>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace chunked_device_test {

using namespace rz;

namespace {

std::vector<QByteArray> cut(const QByteArray& whole, qsizetype pieceSize)
{
    std::vector<QByteArray> pieces;
    for (qsizetype at = 0; at < whole.size(); at += pieceSize)
        pieces.push_back(whole.mid(at, pieceSize));
    return pieces;
}

// Every field kind once, bytes to skip, texts with bytes of the code page's upper half,
// empty texts, and a picture.
QByteArray fieldStream()
{
    QByteArray bytes;
    QBuffer w(&bytes);
    w.open(QIODevice::WriteOnly);
    WriteUInt8(w, 0xA5);
    WriteInt16(w, -2);
    WriteUInt16(w, 0xBEEF);
    WriteInt32(w, -123456789);
    WriteUInt32(w, 0xDEADBEEF);
    WriteInt64(w, -1234567890123LL);
    WriteSingle(w, -2.5f);
    WriteDouble(w, 1.0 / 3.0);
    WriteBool(w, true);
    WriteAnsiStr(w, "ab\xE9");
    WriteAnsiText(w, QString::fromUtf8("\xE2\x82\xAC uro \xC3\xA9t\xC3\xA9"));  // 0x80 and 0xE9
    WriteAnsiText(w, QString());
    WriteWideStr(w, QString::fromUtf8("x\xE2\x82\xAC"));
    WriteWideStr(w, QString());
    const Picture png{PictureKind::Png, QByteArray("\x89PNG-not-really", 15)};
    WritePicture(w, &png);
    WriteBytes(w, "abc", 3);
    WriteAnsiText(w, QStringLiteral("last"));
    return bytes;
}

// Reads the fields of fieldStream() and logs each value with the position
// and the bytes left after it, or the error and the position where reading
// stopped.
std::string readFields(QIODevice& d)
{
    std::string log;
    const std::vector<std::function<std::string()>> fields = {
        [&] { return std::to_string(ReadUInt8(d)); },
        [&] { return std::to_string(ReadInt16(d)); },
        [&] { return std::to_string(ReadUInt16(d)); },
        [&] { return std::to_string(ReadInt32(d)); },
        [&] { return std::to_string(ReadUInt32(d)); },
        [&] { return std::to_string(ReadInt64(d)); },
        [&] { return std::to_string(ReadSingle(d)); },
        [&] { return std::to_string(ReadDouble(d)); },
        [&] { return std::to_string(ReadBool(d)); },
        [&] { return ReadAnsiStr(d); },
        [&] { return ReadAnsiText(d).toStdString(); },
        [&] {
            const QString t = ReadAnsiText(d);
            return std::string(t.isNull() ? "null" : "empty") + std::to_string(t.size());
        },
        [&] { return ReadWideStr(d).toStdString(); },
        [&] { return std::to_string(ReadWideStr(d).size()); },
        [&] {
            std::unique_ptr<Picture> p;
            ReadPicture(d, 3, p);
            return p ? p->data.toStdString() : std::string("none");
        },
        [&] {
            SkipBytes(d, 3, "skipped bytes");
            return std::string("skipped");
        },
        [&] { return ReadAnsiText(d).toStdString(); },
    };
    try {
        for (const auto& read : fields) {
            log += read();
            log += " @" + std::to_string(d.pos()) + " left " + std::to_string(BytesLeft(d)) + "\n";
        }
    } catch (const EStreamError& e) {
        log += std::string("error: ") + e.what() + " @" + std::to_string(d.pos()) + "\n";
    }
    return log;
}

// The same fields through a cursor, logged the same way. The cursor's
// position is the stream's size less what is left, so that logging it does
// not bring the device up to date after every field.
std::string readCursorFields(QIODevice& d)
{
    std::string log;
    TFieldCursor in(d);
    const std::vector<std::function<std::string()>> fields = {
        [&] { return std::to_string(in.UInt8()); },
        [&] { return std::to_string(in.Int16()); },
        [&] { return std::to_string(in.UInt16()); },
        [&] { return std::to_string(in.Int32()); },
        [&] { return std::to_string(in.UInt32()); },
        [&] { return std::to_string(in.Int64()); },
        [&] { return std::to_string(in.Single()); },
        [&] { return std::to_string(in.Double()); },
        [&] { return std::to_string(in.Bool()); },
        [&] { return in.AnsiStr(); },
        [&] { return in.AnsiText().toStdString(); },
        [&] {
            const QString t = in.AnsiText();
            return std::string(t.isNull() ? "null" : "empty") + std::to_string(t.size());
        },
        [&] { return in.WideStr().toStdString(); },
        [&] { return std::to_string(in.WideStr().size()); },
        [&] {
            std::unique_ptr<Picture> p;
            ReadPicture(in.Device(), 3, p);
            return p ? p->data.toStdString() : std::string("none");
        },
        [&] {
            in.Skip(3, "skipped bytes");
            return std::string("skipped");
        },
        [&] { return in.AnsiText().toStdString(); },
    };
    try {
        for (const auto& read : fields) {
            log += read();
            const qint64 left = in.Left();
            log += " @" + std::to_string(d.size() - left) + " left " + std::to_string(left) + "\n";
        }
    } catch (const EStreamError& e) {
        log += std::string("error: ") + e.what() + " @" + std::to_string(in.Pos()) + "\n";
    }
    in.Sync();
    if (d.pos() != d.size() - in.Left())
        log += "device left behind at " + std::to_string(d.pos()) + "\n";
    return log;
}

// Gives the pieces one by one, as an archive entry unpacked while it is
// read does, and throws `damage` once they are all given, when set.
class ListSource final : public TPieceSource {
public:
    ListSource(std::vector<QByteArray> pieces, std::string damage = {})
        : pieces_(std::move(pieces)), damage_(std::move(damage))
    {
    }
    QByteArray Next() override
    {
        if (next_ < pieces_.size())
            return pieces_[next_++];
        if (!damage_.empty())
            throw std::runtime_error(damage_);
        return {};
    }
    std::size_t given() const { return next_; }

private:
    std::vector<QByteArray> pieces_;
    std::string damage_;
    std::size_t next_ = 0;
};

} // namespace

// The fields read from pieces of every size, and from every truncation of
// the stream, give the values, positions and errors one buffer gives.
TEST(ChunkedDevice, FieldsReadAsFromOneBuffer)
{
    const QByteArray whole = fieldStream();
    for (qsizetype length = 0; length <= whole.size(); ++length) {
        QByteArray stream = whole.left(length);
        QBuffer one(&stream);
        one.open(QIODevice::ReadOnly);
        const std::string expected = readFields(one);
        if (length == whole.size()) {
            ASSERT_EQ(expected.find("error"), std::string::npos) << expected;
        }
        QBuffer again(&stream);
        again.open(QIODevice::ReadOnly);
        ASSERT_EQ(readCursorFields(again), expected) << "cursor over a buffer; length " << length;
        for (qsizetype pieceSize = 1; pieceSize <= length + 1; ++pieceSize) {
            for (const auto mode : {QIODevice::ReadOnly | QIODevice::Unbuffered,
                                    QIODevice::OpenMode(QIODevice::ReadOnly)}) {
                TChunkedDevice pieces(cut(stream, pieceSize));
                ASSERT_TRUE(pieces.open(mode));
                ASSERT_EQ(readFields(pieces), expected)
                    << "length " << length << ", pieces of " << pieceSize << ", mode " << mode.toInt();
                TChunkedDevice made(length, std::make_unique<ListSource>(cut(stream, pieceSize)));
                ASSERT_TRUE(made.open(mode));
                ASSERT_EQ(readFields(made), expected)
                    << "made as read; length " << length << ", pieces of " << pieceSize << ", mode " << mode.toInt();
                TChunkedDevice viaCursor(length, std::make_unique<ListSource>(cut(stream, pieceSize)));
                ASSERT_TRUE(viaCursor.open(mode));
                ASSERT_EQ(readCursorFields(viaCursor), expected)
                    << "cursor; length " << length << ", pieces of " << pieceSize << ", mode " << mode.toInt();
            }
        }
    }
    // Not open or closed again, the device gives nothing, as a buffer does.
    TChunkedDevice closed(cut(whole, 8));
    EXPECT_THROW(ReadInt32(closed), EStreamError);
    ASSERT_TRUE(closed.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    EXPECT_EQ(ReadUInt8(closed), 0xA5);
    closed.close();
    EXPECT_THROW(ReadInt16(closed), EStreamError);
    EXPECT_THROW(ReadAnsiText(closed), EStreamError);
}

TEST(ChunkedDevice, ReadsAndSeeksAcrossChunks)
{
    const QByteArray whole = "0123456789abcdefghij";
    for (const auto mode : {QIODevice::ReadOnly | QIODevice::Unbuffered, QIODevice::OpenMode(QIODevice::ReadOnly)}) {
        SCOPED_TRACE(mode.toInt());
        TChunkedDevice d({whole.left(3), QByteArray(), whole.mid(3, 1), whole.mid(4, 10), whole.mid(14)});
        ASSERT_TRUE(d.open(mode));
        EXPECT_EQ(d.size(), whole.size());
        EXPECT_EQ(d.read(2), whole.left(2));
        EXPECT_EQ(d.peek(5), whole.mid(2, 5));
        EXPECT_EQ(d.read(14), whole.mid(2, 14));
        ASSERT_TRUE(d.seek(1));  // back into a piece read before
        EXPECT_EQ(d.read(3), whole.mid(1, 3));
        ASSERT_TRUE(d.seek(15));
        EXPECT_EQ(d.read(2), whole.mid(15, 2));
        ASSERT_TRUE(d.seek(3));
        EXPECT_EQ(d.read(100), whole.mid(3));  // up to the end, no further
        EXPECT_TRUE(d.atEnd());
        EXPECT_TRUE(d.read(1).isEmpty());
        EXPECT_FALSE(d.seek(whole.size() + 1));
        EXPECT_TRUE(d.seek(whole.size()));
        EXPECT_EQ(d.write("x", 1), -1);
    }
}

// A reader that will not come back lets go of the pieces behind it: what
// lies there cannot be read again, the rest reads as before.
TEST(ChunkedDevice, PiecesLetGoAreGone)
{
    const QByteArray whole = "0123456789abcdefghij";
    TChunkedDevice d({whole.left(3), whole.mid(3, 5), whole.mid(8, 4), whole.mid(12)});
    ASSERT_TRUE(d.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    EXPECT_EQ(d.read(9), whole.left(9));
    d.LetGoBefore(9);  // the first two pieces; the third holds the position
    EXPECT_FALSE(d.seek(7));
    EXPECT_EQ(d.pos(), 9);
    ASSERT_TRUE(d.seek(8));  // the third piece is still held
    EXPECT_EQ(d.read(6), whole.mid(8, 6));
    d.LetGoBefore(14);
    EXPECT_EQ(d.read(100), whole.mid(14));
    d.LetGoBefore(d.size());
    EXPECT_FALSE(d.seek(19));
    EXPECT_TRUE(d.seek(d.size()));
    EXPECT_TRUE(d.read(1).isEmpty());
}

// Pieces made as the reader gets to them, and let go behind it, are held a
// few at a time however long the stream. A source that fails makes the
// stream end there for the reader; Finish, which also takes what the reader
// left, reports the failure.
TEST(ChunkedDevice, PiecesMadeAsReadAreHeldAFewAtATime)
{
    const QByteArray record = fieldStream();
    constexpr int kRecords = 500;
    constexpr qsizetype kPiece = 97;
    QByteArray whole;
    for (int i = 0; i < kRecords; ++i)
        whole += record;
    for (const std::string damage : {"", "damaged at the end"}) {
        SCOPED_TRACE(damage);
        auto source = std::make_unique<ListSource>(cut(whole, kPiece), damage);
        const ListSource& given = *source;
        TChunkedDevice d(whole.size(), std::move(source));
        ASSERT_TRUE(d.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        QBuffer one(&whole);
        one.open(QIODevice::ReadOnly);
        for (int i = 0; i < kRecords / 2; ++i) {
            d.LetGoBefore(d.pos());
            ASSERT_EQ(readFields(d), readFields(one)) << "record " << i;
        }
        EXPECT_LE(d.PeakHeld(), 3 * kPiece);
        EXPECT_LT(given.given(), std::size_t(whole.size() / kPiece / 2 + 3));
        // A reader that seeks back within what it holds reads it again.
        const qint64 at = d.pos();
        EXPECT_EQ(ReadUInt8(d), 0xA5);
        ASSERT_TRUE(d.seek(at));
        EXPECT_EQ(ReadUInt8(d), 0xA5);
        // The rest is checked, not read.
        if (damage.empty()) {
            EXPECT_NO_THROW(d.Finish());
        } else {
            EXPECT_THROW(d.Finish(), std::runtime_error);
        }
        EXPECT_LE(d.PeakHeld(), 3 * kPiece);
    }

    // Failing halfway, the source ends the stream for the reader there.
    const std::vector<QByteArray> firstHalf = cut(whole.left(whole.size() / 2), kPiece);
    TChunkedDevice d(whole.size(), std::make_unique<ListSource>(firstHalf, "damaged halfway"));
    ASSERT_TRUE(d.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    EXPECT_EQ(d.readAll(), whole.left(whole.size() / 2));
    EXPECT_THROW(ReadUInt8(d), EStreamError);
    try {
        d.Finish();
        ADD_FAILURE() << "the failure was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "damaged halfway");
    }
}

TEST(ChunkedDevice, NoChunksIsAnEmptyStream)
{
    TChunkedDevice d({});
    ASSERT_TRUE(d.open(QIODevice::ReadOnly));
    EXPECT_EQ(d.size(), 0);
    EXPECT_TRUE(d.read(4).isEmpty());
}

} // namespace chunked_device_test
