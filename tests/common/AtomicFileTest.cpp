#include "common/AtomicFile.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace common;
using testsupport::TempDir;

TEST(AtomicFile, ReplacesContentAndLeavesNoTemporaryFile)
{
    TempDir dir;
    auto target = dir / "a.txt";
    testsupport::writeFile(target, "old");
    writeFileAtomically(target, "new content");
    EXPECT_EQ(testsupport::readFile(target), "new content");
    int files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST(AtomicFile, AbandonedWriterKeepsTheOldContent)
{
    TempDir dir;
    auto target = dir / "a.txt";
    testsupport::writeFile(target, "old");
    {
        AtomicFileWriter w(target);
        w.write("half");
    }
    EXPECT_EQ(testsupport::readFile(target), "old");
    int files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST(AtomicFile, UnwritableFolderIsReported)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes everywhere";
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_THROW(writeFileAtomically(dir / "x", "y"), FileWriteError);
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
}

TEST(AtomicFile, MissingFolderIsReported)
{
    TempDir dir;
    EXPECT_THROW(writeFileAtomically(dir / "no" / "x", "y"), FileWriteError);
}
