#include "common/AtomicFile.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>

namespace atomic_file_test {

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

// A link leads the write to its file; a loop of links leads to none and
// is refused, the links left as they were.
TEST(AtomicFile, ALoopOfLinksIsRefusedAndStays)
{
    TempDir dir;
    namespace fs = std::filesystem;
    fs::create_symlink("self.txt", dir / "self.txt");
    fs::create_symlink("b.txt", dir / "a.txt");
    fs::create_symlink("a.txt", dir / "b.txt");
    testsupport::writeFile(dir / "real.txt", "old");
    fs::create_symlink("real.txt", dir / "link.txt");
    for (const char* name : {"self.txt", "a.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(writeFileAtomically(dir / name, "new"), FileWriteError);
        EXPECT_THROW(AtomicFileWriter w(dir / name), FileWriteError);
        EXPECT_THROW(resolveWriteTarget(dir / name), FileWriteError);
    }
    EXPECT_TRUE(fs::is_symlink(dir / "self.txt"));
    EXPECT_TRUE(fs::is_symlink(dir / "a.txt"));
    EXPECT_TRUE(fs::is_symlink(dir / "b.txt"));
    writeFileAtomically(dir / "link.txt", "new");
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(testsupport::readFile(dir / "real.txt"), "new");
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

// A writer killed half way leaves its temporary file; the next write of the
// same target removes it. Temporary files of a writer still alive, and names
// not of the writer's making, stay.
TEST(AtomicFile, TemporaryFilesOfKilledWritersAreRemoved)
{
    TempDir dir;
    const auto target = dir / "a.qcp";
    testsupport::writeFile(target, "old");
    const pid_t child = ::fork();
    if (child == 0) {
        AtomicFileWriter w(target);
        w.write(std::string(100000, 'x'));
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto names = [&dir] {
        std::set<std::string> all;
        for (auto& e : std::filesystem::directory_iterator(dir.path()))
            all.insert(e.path().filename().string());
        return all;
    };
    ASSERT_EQ(names().size(), 2u) << "the killed writer left its temporary file";
    // The older form carried no process id: stale once untouched for an
    // hour, kept while a writer may still be at it.
    const std::set<std::string> kept = {".a.qcp.tmp1-42", ".a.qcp.tmpnotes", ".b.qcp.tmp" + std::to_string(child) + "-1",
                                        ".a.qcp.tmp123456", ".a.qcp.tmp1234567", ".b.qcp.tmp4321"};
    for (const std::string& n : kept)
        testsupport::writeFile(dir / n, "keep");
    const auto dayAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    for (const std::string n : {".a.qcp.tmp4321", ".a.qcp.tmp1234567", ".b.qcp.tmp4321"}) {
        testsupport::writeFile(dir / n, "stale");
        std::filesystem::last_write_time(dir / n, dayAgo);
    }
    writeFileAtomically(target, "new");
    EXPECT_EQ(testsupport::readFile(target), "new");
    std::set<std::string> expected = kept;
    expected.insert("a.qcp");
    EXPECT_EQ(names(), expected);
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

// A streamed file spans several of the ranges sent ahead to disk and dropped
// from the cache, in pieces that do not line up with them: the bytes must
// come back whole, and an abandoned stream must leave the old content.
TEST(AtomicFile, StreamedLargeFileKeepsEveryByte)
{
    TempDir dir;
    auto target = dir / "big.dat";
    std::string bytes(std::size_t(40) << 20, '\0');
    std::uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    {
        AtomicFileWriter w(target);
        w.streamToDisk();
        for (std::size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 7 % 3000017 + 1)
            w.write(std::string_view(bytes).substr(at, piece));
        w.commit();
    }
    EXPECT_TRUE(testsupport::readFile(target) == bytes);

    {
        AtomicFileWriter w(target);
        w.streamToDisk();
        w.write(std::string(std::size_t(20) << 20, 'x'));
    }
    EXPECT_TRUE(testsupport::readFile(target) == bytes);
}

// Two saves of one file at the same moment: the one that would replace the
// other's file is told and leaves it, whichever comes second, for a file
// that was there and for one both create; a writer that does not ask keeps
// replacing as before.
TEST(AtomicFile, AWriterWhoseTargetWasReplacedMeanwhileIsToldAndLeavesIt)
{
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "an existing file" : "a new file");
        TempDir dir;
        const auto target = dir / "case.qcp";
        if (existed)
            testsupport::writeFile(target, "old");
        AtomicFileWriter first(target), second(target);
        first.refuseIfReplaced();
        second.refuseIfReplaced();
        first.write("first");
        second.write("second");
        second.commit();
        try {
            first.commit();
            ADD_FAILURE() << "the save that lost was not told";
        } catch (const FileWriteError& e) {
            EXPECT_NE(std::string(e.what()).find("another program wrote it"), std::string::npos) << e.what();
        }
        EXPECT_EQ(testsupport::readFile(target), "second");
        int files = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path()))
            ++files;
        EXPECT_EQ(files, 1);
    }
    TempDir dir;
    const auto target = dir / "plain.txt";
    AtomicFileWriter first(target), second(target);
    first.write("first");
    second.write("second");
    second.commit();
    first.commit();
    EXPECT_EQ(testsupport::readFile(target), "first");
}

}  // namespace atomic_file_test
