/*
 * Pins the byte layout of the stream writers and checks that the reader takes the same bytes back.
 * Most tests write into a QByteArray through a QBuffer, or build the bytes by hand, and then read
 * them in the same order. Fields carry no tags, so a read that takes too many or too few bytes
 * shifts everything after it. That is why several tests end on a known value or on the count of
 * bytes left.
 */
#include "services/StreamHelpers.h"
#include "services/StreamReader.h"

#include <QBuffer>
#include <functional>
#include <gtest/gtest.h>

namespace stream_helpers_test {

using namespace rz;

namespace {

// Takes ints so that values such as 0xE9 can stand in a braced list, where narrowing them to a
// signed char would not compile.
QByteArray bytesOf(std::initializer_list<int> v)
{
    QByteArray b;
    for (int x : v)
        b.append(static_cast<char>(x));
    return b;
}

struct Reader {
    TStreamReader buf;
    explicit Reader(QByteArray d) : buf(std::move(d)) {}
};

} // namespace

TEST(StreamHelpers, TextsHaveLittleEndianCountsAndRoundTrip)
{
    QByteArray out;
    QBuffer w(&out);
    w.open(QIODevice::WriteOnly);
    WriteAnsiStr(w, "ab\xE9");
    WriteWideStr(w, QString::fromUtf8("x\xE2\x82\xAC"));  // "x€"
    WriteAnsiText(w, QString::fromUtf8("\xE2\x82\xAC"));   // € is byte 0x80
    WriteWideStr(w, QString());
    // The counts are 32-bit and count characters, not bytes: the wide text has count 2 followed by
    // four bytes, with the euro sign 0x20AC stored as AC 20. The empty text is a bare zero count.
    EXPECT_EQ(out, bytesOf({3, 0, 0, 0, 'a', 'b', 0xE9, 2, 0, 0, 0, 'x', 0, 0xAC, 0x20, 1, 0, 0, 0, 0x80, 0, 0, 0, 0}));

    Reader r(out);
    EXPECT_EQ(r.buf.AnsiStr(), "ab\xE9");
    EXPECT_EQ(r.buf.WideStr(), QString::fromUtf8("x\xE2\x82\xAC"));
    EXPECT_EQ(r.buf.AnsiText(), QString::fromUtf8("\xE2\x82\xAC"));
    EXPECT_EQ(r.buf.WideStr(), QString());
    EXPECT_EQ(r.buf.Left(), 0);
}

TEST(StreamHelpers, CountOfZeroOrBelowReadsEmptyAndNothingMore)
{
    // The counts are 0, -1 and -2; the 'z' behind them is reached only if each read takes exactly
    // its four count bytes.
    Reader r(bytesOf({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 'z'}));
    EXPECT_EQ(r.buf.WideStr(), QString());
    EXPECT_EQ(r.buf.WideStr(), QString());
    EXPECT_EQ(r.buf.AnsiStr(), std::string());
    EXPECT_EQ(r.buf.UInt8(), 'z');
}

TEST(StreamHelpers, CountsBeyondTheStreamThrowInsteadOfAllocating)
{
    // A count claiming about 2 GB (or 2^62 bytes for a picture) over a stream
    // of a few bytes must fail before any buffer of that size is made.
    struct Case {
        const char* name;
        QByteArray data;
        std::function<void(TStreamReader&)> read;
    };
    // Shared by both picture cases, so it must still be null after the loop: a failed read may not
    // leave a half-made picture.
    std::unique_ptr<Picture> pic;
    // In "wide odd" the count 2 needs four bytes and three are there. The unknown kind 9 still
    // throws, since its five bytes have to be passed over and only one is left.
    const Case cases[] = {
        {"ansi", bytesOf({0xFF, 0xFF, 0xFF, 0x7F, 'a'}), [](TStreamReader& d) { d.AnsiStr(); }},
        {"wide", bytesOf({0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}), [](TStreamReader& d) { d.WideStr(); }},
        {"wide odd", bytesOf({2, 0, 0, 0, 'a', 0, 'b'}), [](TStreamReader& d) { d.WideStr(); }},
        {"picture", bytesOf({0, 0, 0, 0, 0, 0, 0, 0x40, 1, 2}), [&](TStreamReader& d) { d.PictureField(3, pic); }},
        {"picture bad kind", bytesOf({5, 0, 0, 0, 0, 0, 0, 0, 1}), [&](TStreamReader& d) { d.PictureField(9, pic); }},
        {"short count", bytesOf({1, 0}), [](TStreamReader& d) { d.Int32(); }},
        {"double", bytesOf({1, 2, 3}), [](TStreamReader& d) { d.Double(); }},
    };
    for (const auto& c : cases) {
        Reader r(c.data);
        EXPECT_THROW(c.read(r.buf), EStreamError) << c.name;
    }
    EXPECT_EQ(pic, nullptr);
}

TEST(StreamHelpers, ErrorMessageNamesTheField)
{
    Reader r(bytesOf({10, 0, 0, 0, 'a'}));
    try {
        r.buf.AnsiStr();
        FAIL();
    } catch (const EStreamError& e) {
        EXPECT_NE(std::string(e.what()).find("8-bit text"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("10 bytes needed, 1 left"), std::string::npos) << e.what();
    }
}

TEST(StreamHelpers, PicturesKeepTheirBytesAndUnknownKindsStayInStep)
{
    Picture png{PictureKind::Png, QByteArray("\x89PNG-not-really", 15)};
    QByteArray out;
    QBuffer w(&out);
    w.open(QIODevice::WriteOnly);
    WritePicture(w, &png);
    WritePicture(w, nullptr);
    Picture empty;
    WritePicture(w, &empty);
    WritePicture(w, &png);
    WriteUInt16(w, 0xBEEF);
    // A null picture and one without data each write just the 8-byte length, zero; the two real
    // ones add their 15 bytes.
    ASSERT_EQ(out.size(), 8 + 15 + 8 + 8 + 8 + 15 + 2);
    EXPECT_EQ(out.left(8), bytesOf({15, 0, 0, 0, 0, 0, 0, 0}));

    Reader r(out);
    std::unique_ptr<Picture> p;
    r.buf.PictureField(3, p);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->kind, PictureKind::Png);
    EXPECT_EQ(p->data, png.data);
    std::unique_ptr<Picture> none;
    r.buf.PictureField(0, none);
    r.buf.PictureField(0, none);
    EXPECT_EQ(none, nullptr);
    r.buf.PictureField(7, none);  // unknown kind: bytes consumed, nothing loaded
    EXPECT_EQ(none, nullptr);
    // The marker reads correctly only if the picture of unknown kind was skipped by its full
    // length.
    EXPECT_EQ(r.buf.UInt16(), 0xBEEF);
}

TEST(StreamHelpers, NumbersAreLittleEndian)
{
    QByteArray out;
    QBuffer w(&out);
    w.open(QIODevice::WriteOnly);
    WriteInt16(w, -2);
    WriteUInt32(w, 0x01020304);
    WriteDouble(w, 1.0);
    WriteSingle(w, -2.5f);
    // 1.0 is 0x3FF0000000000000 and -2.5f is 0xC0200000, both stored lowest byte first.
    EXPECT_EQ(out, bytesOf({0xFE, 0xFF, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0x20, 0xC0}));
    Reader r(out);
    EXPECT_EQ(r.buf.Int16(), -2);
    EXPECT_EQ(r.buf.UInt32(), 0x01020304u);
    EXPECT_EQ(r.buf.Double(), 1.0);
    EXPECT_EQ(r.buf.Single(), -2.5f);
}

}  // namespace stream_helpers_test
