// The developer commands for support files and library archives, run as a
// user would run them.
#include "model/ComponentLibrary.h"
#include "model/Template.h"
#include "tests/support/TestFiles.h"

#include "common/FolderLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace support_tools_test {

using testsupport::runCommand;
using testsupport::TempDir;

namespace {

// A tool lies in a folder of its own name, so rz-sup is found at tools/rz-sup/rz-sup under the
// build folder.
std::string tool(const char* name)
{
    return (testsupport::binaryDir() / "tools" / name / name).string();
}

// Fills the folder with the generated support files that the tests name. A failed ASSERT returns
// from this helper alone, so the calling test still runs on.
void makeFixtures(const TempDir& dir)
{
    const auto gen = (testsupport::sourceDir() / "tests/tools/gen_sup.py").string();
    std::string out;
    ASSERT_EQ(runCommand({testsupport::python(), gen, dir.path().string()}, &out), 0) << out;
}

} // namespace

TEST(SupportTools, DumpShowsTheTablesAndResaveWritesTheCurrentLayout)
{
    TempDir dir;
    makeFixtures(dir);
    std::string out;
    ASSERT_EQ(runCommand({tool("rz-sup"), "dump", (dir / "v5.sup").string()}, &out, false), 0);
    EXPECT_NE(out.find("layout 5"), std::string::npos) << out;
    EXPECT_NE(out.find("GAIN"), std::string::npos);
    // The literal is split before the last letter because a hex escape takes in as many hex digits
    // as follow, and 'e' is one.
    EXPECT_NE(out.find("pages Seite1|Gr\xC3\xB6\xC3\x9F" "e"), std::string::npos) << out;

    // The file is rewritten in place: the layout 5 file read above must come back as version 7
    // with its two data items.
    ASSERT_EQ(runCommand({tool("rz-sup"), "resave", (dir / "v5.sup").string()}, &out), 0) << out;
    const QByteArray bytes = QByteArray::fromStdString(testsupport::readFile(dir / "v5.sup"));
    EXPECT_EQ(rz::TTemplate::SupportFileVersion(bytes), 7);
    rz::TTemplate t;
    ASSERT_TRUE(t.ReadFromData(bytes));
    EXPECT_EQ(t.DataCount(), 2);

    testsupport::writeFile(dir / "bad.sup", "ZEBS\x01");
    // Status 1 means that the file could not be read, while status 2 below answers a command word
    // the tool does not know.
    EXPECT_EQ(runCommand({tool("rz-sup"), "dump", (dir / "bad.sup").string()}, &out), 1);
    EXPECT_NE(out.find("bad.sup: The file does not begin with a support file's mark"), std::string::npos) << out;
    EXPECT_EQ(runCommand({tool("rz-sup"), "show", (dir / "v5.sup").string()}, &out), 2);
}

TEST(SupportTools, LibraryPutListGetAndMissingEntry)
{
    TempDir dir;
    makeFixtures(dir);
    const std::string archive = (dir / "lib.scl").string();
    std::string out;
    ASSERT_EQ(runCommand({tool("rz-lib"), "put", archive, (dir / "v4.sup").string()}, &out), 0) << out;
    ASSERT_EQ(runCommand({tool("rz-lib"), "put", archive, (dir / "current_vector.sup").string()}, &out), 0) << out;
    ASSERT_EQ(runCommand({tool("rz-lib"), "list", archive}, &out, false), 0);
    EXPECT_NE(out.find("v4.sup"), std::string::npos) << out;
    EXPECT_NE(out.find("current_vector.sup"), std::string::npos) << out;

    // The entry is asked for in capitals though it was stored as v4.sup, so names must match
    // without regard to case. The output must be the file's exact bytes, with nothing added.
    ASSERT_EQ(runCommand({tool("rz-lib"), "get", archive, "V4.SUP"}, &out, false), 0);
    EXPECT_EQ(out, testsupport::readFile(dir / "v4.sup"));
    EXPECT_NE(runCommand({tool("rz-lib"), "get", archive, "none.sup"}, &out), 0);
    EXPECT_EQ(runCommand({tool("rz-lib"), "list"}, &out), 2);

    // The archive the command wrote is a plain ZIP that an outside tool accepts.
    if (runCommand({"unzip", "-v"}, &out) == 0) {
        // This runs just where unzip is installed; elsewhere the check is passed over without
        // failing the test.
        EXPECT_EQ(runCommand({"unzip", "-tq", archive}, &out), 0) << out;
    }
}

// A store that meets another holding the library says so and waits; one
// held too long is given up with a message that names the archive, and the
// archive stays as it was.
TEST(SupportTools, AStoreWaitsForAnotherAWhileAndSaysSo)
{
    TempDir dir;
    makeFixtures(dir);
    const std::string archive = (dir / "lib.scl").string();
    std::string out;
    ASSERT_EQ(runCommand({tool("rz-lib"), "put", archive, (dir / "v4.sup").string()}, &out), 0) << out;
    // Kept to compare after the refused store. The edit tried below would remove v4.sup, so an
    // edit that got through would show as a difference.
    const std::string before = testsupport::readFile(archive);
    {
        // flock locks belong to the open folder: this one keeps the store out.
        const common::FolderLock held(dir.path());
        // Without the lock in hand the store below would succeed, and the rest of this block would
        // test nothing.
        ASSERT_TRUE(held.Held());
        QStringList notices;
        const auto start = std::chrono::steady_clock::now();
        try {
            rz::UpdateLibraryArchive(
                dir / "lib.scl", QString::fromStdString(archive), false,
                [](rz::ZipArchive& a) { a.remove(QStringLiteral("v4.sup")); },
                rz::TStoreWait{std::chrono::milliseconds(300), [&](const QString& n) { notices << n; }});
            // Reached when the call returns instead of throwing, which means that the store did
            // not respect the lock.
            ADD_FAILURE() << "the store went on while another held the library";
        } catch (const rz::LibraryError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Another store still holds the library archive " + archive +
                          " after 0.3 s; nothing was stored. Try again once it is done");
        }
        // The lower bound shows that the full 300 ms were waited. The upper one leaves room for a
        // slow machine, yet stays well below the 30 s that the command allows itself.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        // The whole list is compared, so a notice repeated on a later try for the lock would fail
        // here too.
        EXPECT_EQ(notices, QStringList{"Another store holds the library archive " + QString::fromStdString(archive) +
                                       "; waiting for it at most 0.3 s"});
        EXPECT_EQ(testsupport::readFile(archive), before);
    }
    // The console says it waits, and stores once the other is done.
    std::string log;
    int status = -1;
    {
        // Held through a pointer so that the lock can be released in the middle of the block,
        // while the command is still waiting.
        auto held = std::make_unique<common::FolderLock>(dir.path());
        // The command runs on a second thread because this one has to release the lock meanwhile.
        // The thread writes status and log, so neither may be read before the join.
        std::thread put([&] {
            status = runCommand({tool("rz-lib"), "put", archive, (dir / "current_vector.sup").string()}, &log);
        });
        // Gives the command time to start and meet the lock. If the lock were gone before that,
        // the notice expected below would not be printed.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        // The release must come before the join; the other way round the command would use up its
        // 30 s and give up.
        held.reset();
        put.join();
    }
    EXPECT_EQ(status, 0) << log;
    EXPECT_NE(log.find("rz-lib: Another store holds the library archive " + archive + "; waiting for it at most 30 s"),
              std::string::npos)
        << log;
    ASSERT_EQ(runCommand({tool("rz-lib"), "list", archive}, &out, false), 0);
    EXPECT_NE(out.find("current_vector.sup"), std::string::npos) << out;
}

// A library reached through a link is stored where the link leads, the link
// stays a link, and the archive keeps its permission bits.
TEST(SupportTools, AStoreThroughALinkWritesTheSharedArchiveAndKeepsItsMode)
{
    namespace fs = std::filesystem;
    TempDir dir;
    makeFixtures(dir);
    fs::create_directories(dir / "shared");
    fs::create_directories(dir / "mine");
    const std::string shared = (dir / "shared/lib.scl").string();
    std::string out;
    ASSERT_EQ(runCommand({tool("rz-lib"), "put", shared, (dir / "v4.sup").string()}, &out), 0) << out;
    // Mode 0660 differs from the 0644 a new file gets under the common umask 022, so an archive
    // that was merely created anew would be noticed.
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::group_write;
    fs::permissions(shared, mode);
    // A relative target is resolved from the link's own folder: from mine, ../shared/lib.scl leads
    // to the shared archive.
    fs::create_symlink("../shared/lib.scl", dir / "mine/lib.scl");
    ASSERT_EQ(runCommand({tool("rz-lib"), "put", (dir / "mine/lib.scl").string(),
                          (dir / "current_vector.sup").string()},
                         &out),
              0)
        << out;
    // Renaming a new file onto the path as given would have replaced the link by a plain file and
    // left the shared archive without the new entry.
    EXPECT_TRUE(fs::is_symlink(dir / "mine/lib.scl"));
    ASSERT_EQ(runCommand({tool("rz-lib"), "list", shared}, &out, false), 0);
    EXPECT_NE(out.find("current_vector.sup"), std::string::npos) << out;
    EXPECT_NE(out.find("v4.sup"), std::string::npos) << out;
    EXPECT_EQ(fs::status(shared).permissions() & fs::perms::all, mode);
    // Nothing was left beside the link or the archive.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "mine"), fs::directory_iterator()), 1);
    // The archive is the one entry expected here, so a lock file or a temporary copy left behind
    // would raise the count to 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "shared"), fs::directory_iterator()), 1);
}

}  // namespace support_tools_test
