// The reader of the binary streams: fields read from pieces, across their
// borders, give what they give read from one block; pieces made as they are
// read are let go behind the reader.
#include "services/StreamHelpers.h"
#include "services/StreamReader.h"

#include <QBuffer>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace stream_reader_test {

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
std::string readFields(TStreamReader& d)
{
    std::string log;
    const std::vector<std::function<std::string()>> fields = {
        [&] { return std::to_string(d.UInt8()); },
        [&] { return std::to_string(d.Int16()); },
        [&] { return std::to_string(d.UInt16()); },
        [&] { return std::to_string(d.Int32()); },
        [&] { return std::to_string(d.UInt32()); },
        [&] { return std::to_string(d.Int64()); },
        [&] { return std::to_string(d.Single()); },
        [&] { return std::to_string(d.Double()); },
        [&] { return std::to_string(d.Bool()); },
        [&] { return d.AnsiStr(); },
        [&] { return d.AnsiText().toStdString(); },
        [&] {
            const QString t = d.AnsiText();
            return std::string(t.isNull() ? "null" : "empty") + std::to_string(t.size());
        },
        [&] { return d.WideStr().toStdString(); },
        [&] { return std::to_string(d.WideStr().size()); },
        [&] {
            std::unique_ptr<Picture> p;
            d.PictureField(3, p);
            return p ? p->data.toStdString() : std::string("none");
        },
        [&] {
            d.Skip(3, "skipped bytes");
            return std::string("skipped");
        },
        [&] { return d.AnsiText().toStdString(); },
    };
    try {
        for (const auto& read : fields) {
            log += read();
            log += " @" + std::to_string(d.Pos()) + " left " + std::to_string(d.Left()) + "\n";
        }
    } catch (const EStreamError& e) {
        log += std::string("error: ") + e.what() + " @" + std::to_string(d.Pos()) + "\n";
    }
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

// The fields read from one block give the values written; read from
// pieces of every size, made at once or as the reader gets to them, and
// from every truncation of the stream, they give the values, positions and
// errors one block gives.
TEST(StreamReader, FieldsReadAsFromOneBlock)
{
    const QByteArray whole = fieldStream();
    TStreamReader block(whole);
    EXPECT_EQ(readFields(block), "165 @1 left 103\n"
                                 "-2 @3 left 101\n"
                                 "48879 @5 left 99\n"
                                 "-123456789 @9 left 95\n"
                                 "3735928559 @13 left 91\n"
                                 "-1234567890123 @21 left 83\n"
                                 "-2.500000 @25 left 79\n"
                                 "0.333333 @33 left 71\n"
                                 "1 @34 left 70\n"
                                 "ab\xE9 @41 left 63\n"
                                 "\xE2\x82\xAC uro \xC3\xA9t\xC3\xA9 @54 left 50\n"
                                 "empty0 @58 left 46\n"
                                 "x\xE2\x82\xAC @66 left 38\n"
                                 "0 @70 left 34\n"
                                 "\x89PNG-not-really @93 left 11\n"
                                 "skipped @96 left 8\n"
                                 "last @104 left 0\n");
    for (qsizetype length = 0; length <= whole.size(); ++length) {
        const QByteArray stream = whole.left(length);
        TStreamReader one(stream);
        const std::string expected = readFields(one);
        for (qsizetype pieceSize = 1; pieceSize <= length + 1; ++pieceSize) {
            TStreamReader pieces(cut(stream, pieceSize));
            ASSERT_EQ(readFields(pieces), expected) << "length " << length << ", pieces of " << pieceSize;
            TStreamReader made(length, std::make_unique<ListSource>(cut(stream, pieceSize)));
            ASSERT_EQ(readFields(made), expected) << "made as read; length " << length << ", pieces of " << pieceSize;
        }
    }
}

TEST(StreamReader, SeeksAndCopiesAcrossPieces)
{
    const QByteArray whole = "0123456789abcdefghij";
    TStreamReader d({whole.left(3), QByteArray(), whole.mid(3, 1), whole.mid(4, 10), whole.mid(14)});
    EXPECT_EQ(d.Size(), whole.size());
    char got[32] = {};
    d.Bytes(got, 2, "start");
    EXPECT_EQ(QByteArray(got, 2), whole.left(2));
    EXPECT_EQ(d.CopyAhead(got, 5), 5);  // without moving
    EXPECT_EQ(QByteArray(got, 5), whole.mid(2, 5));
    d.Bytes(got, 14, "middle");
    EXPECT_EQ(QByteArray(got, 14), whole.mid(2, 14));
    ASSERT_TRUE(d.Seek(1));  // back into a piece read before
    d.Bytes(got, 3, "again");
    EXPECT_EQ(QByteArray(got, 3), whole.mid(1, 3));
    ASSERT_TRUE(d.Seek(3));
    EXPECT_EQ(d.CopyAhead(got, 100), 17);  // up to the end, no further
    EXPECT_EQ(QByteArray(got, 17), whole.mid(3));
    EXPECT_FALSE(d.Seek(whole.size() + 1));
    EXPECT_EQ(d.Pos(), 3);
    ASSERT_TRUE(d.Seek(whole.size()));
    EXPECT_TRUE(d.AtEnd());
    EXPECT_THROW(d.UInt8("past the end"), EStreamError);
}

// A reader that will not come back lets go of the pieces behind it: what
// lies there cannot be read again, the rest reads as before.
TEST(StreamReader, PiecesLetGoAreGone)
{
    const QByteArray whole = "0123456789abcdefghij";
    TStreamReader d({whole.left(3), whole.mid(3, 5), whole.mid(8, 4), whole.mid(12)});
    char got[32] = {};
    d.Bytes(got, 9, "start");
    d.LetGoBehind();  // the first two pieces; the third holds the position
    EXPECT_FALSE(d.Seek(7));
    EXPECT_EQ(d.Pos(), 9);
    ASSERT_TRUE(d.Seek(8));  // the third piece is still held
    d.Bytes(got, 4, "third piece");
    EXPECT_EQ(QByteArray(got, 4), whole.mid(8, 4));
    d.LetGoBehind();  // the position ends the third piece: it goes too
    EXPECT_FALSE(d.Seek(11));
    d.Bytes(got, 8, "rest");
    EXPECT_EQ(QByteArray(got, 8), whole.mid(12));
    d.LetGoBehind();
    EXPECT_FALSE(d.Seek(19));
    EXPECT_TRUE(d.Seek(d.Size()));
    EXPECT_EQ(d.CopyAhead(got, 1), 0);
}

// Pieces made as the reader gets to them, and let go behind it, are held a
// few at a time however long the stream. A source that fails makes the
// stream end there for the reader; Finish, which also takes what the reader
// left, reports the failure.
TEST(StreamReader, PiecesMadeAsReadAreHeldAFewAtATime)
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
        TStreamReader d(whole.size(), std::move(source));
        TStreamReader one(whole);
        for (int i = 0; i < kRecords / 2; ++i) {
            d.LetGoBehind();
            ASSERT_EQ(readFields(d), readFields(one)) << "record " << i;
        }
        EXPECT_LE(d.PeakHeld(), 3 * kPiece);
        EXPECT_LT(given.given(), std::size_t(whole.size() / kPiece / 2 + 3));
        // A reader that seeks back within what it holds reads it again.
        const qint64 at = d.Pos();
        EXPECT_EQ(d.UInt8(), 0xA5);
        ASSERT_TRUE(d.Seek(at));
        EXPECT_EQ(d.UInt8(), 0xA5);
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
    TStreamReader d(whole.size(), std::make_unique<ListSource>(firstHalf, "damaged halfway"));
    QByteArray got(whole.size(), '\0');
    EXPECT_EQ(d.CopyAhead(got.data(), got.size()), whole.size() / 2);
    EXPECT_EQ(got.left(whole.size() / 2), whole.left(whole.size() / 2));
    d.Skip(whole.size() / 2, "first half");
    try {
        d.UInt8("byte after the damage");
        ADD_FAILURE() << "read past the damage";
    } catch (const EStreamError& e) {
        EXPECT_STREQ(e.what(), "Stream ends inside the byte after the damage: 1 bytes needed, 0 left");
    }
    try {
        d.Finish();
        ADD_FAILURE() << "the failure was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "damaged halfway");
    }
}

TEST(StreamReader, NoPiecesIsAnEmptyStream)
{
    TStreamReader d(std::vector<QByteArray>{});
    EXPECT_EQ(d.Size(), 0);
    EXPECT_TRUE(d.AtEnd());
    EXPECT_THROW(d.Int32("count"), EStreamError);
}

} // namespace stream_reader_test
