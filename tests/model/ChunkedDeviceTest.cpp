// The device over a stream held in pieces: reads, peeks and seeks across the
// pieces' borders give the bytes of the joined stream.
#include "model/ChunkedDevice.h"

#include <gtest/gtest.h>

namespace chunked_device_test {

using rz::TChunkedDevice;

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

TEST(ChunkedDevice, NoChunksIsAnEmptyStream)
{
    TChunkedDevice d({});
    ASSERT_TRUE(d.open(QIODevice::ReadOnly));
    EXPECT_EQ(d.size(), 0);
    EXPECT_TRUE(d.read(4).isEmpty());
}

} // namespace chunked_device_test
