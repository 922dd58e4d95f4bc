#include "common/BoundedRead.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace bounded_read_test {

using namespace common;

// A file up to the limit reads whole; one byte more, or a device without
// end, is refused with the file's name, the limit and what the file is.
TEST(BoundedRead, ReadsUpToTheLimitAndRefusesMore)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "ten", "0123456789");
    const struct {
        const char* what;
        std::string path;
        std::uint64_t limit;
        const char* message;  // null: read whole
    } cases[] = {
        {"below", (dir / "ten").string(), 11, nullptr},
        {"at", (dir / "ten").string(), 10, nullptr},
        {"above", (dir / "ten").string(), 9, "ten: larger than the 9 bytes a test file can hold"},
        {"endless", "/dev/zero", 3u << 20, "/dev/zero: larger than the 3 MiB a test file can hold"},
        {"missing", (dir / "none").string(), 10, "Cannot open "},
        {"folder", dir.path().string(), 10, "it is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.message) {
            EXPECT_EQ(ReadBoundedFile(c.path, c.limit, "test file"), "0123456789");
            continue;
        }
        try {
            ReadBoundedFile(c.path, c.limit, "test file");
            ADD_FAILURE() << "read";
        } catch (const FileReadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

} // namespace bounded_read_test
