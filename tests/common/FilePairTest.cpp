#include "common/FilePair.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace file_pair_test {

using namespace common;
using testsupport::TempDir;
namespace fs = std::filesystem;

std::set<std::string> namesIn(const fs::path& dir)
{
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out.insert(e.path().filename().string());
    return out;
}

// What a reader of the pair finds: "old", "new", "none", or "mixed".
std::string pairState(const fs::path& a, const fs::path& b)
{
    const bool hasA = fs::exists(a), hasB = fs::exists(b);
    if (!hasA && !hasB)
        return "none";
    if (!hasA || !hasB)
        return "mixed";
    const std::string x = testsupport::readFile(a), y = testsupport::readFile(b);
    if (x == "old plot" && y == "old listing")
        return "old";
    if (x == "new plot" && y == "new listing")
        return "new";
    return "mixed";
}

// The writer of a new pair over an earlier one, ended without a word (as by
// kill -9) at each of its steps in a child process; then a reader settles
// the pair. Every stop leaves the earlier or the new pair whole, and nothing
// but the pair behind once it is settled.
TEST(FilePair, AWriterStoppedAtAnyStepLeavesOneWholePair)
{
    struct Case {
        const char* stopAt; // the step the writer dies at; "" ends it whole
        const char* found;  // the pair a reader then finds
    };
    const Case cases[] = {
        {"writing", "old"}, {"sealed", "old"}, {"note", "old"},  {"first", "new"},
        {"second", "new"},  {"done", "new"},   {"", "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAt);
        TempDir dir;
        const fs::path plot = dir / "caseI.pl4", listing = dir / "caseI.lis";
        testsupport::writeFile(plot, "old plot");
        testsupport::writeFile(listing, "old listing");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::string stopAt = c.stopAt;
            auto stop = [&](const char* step) {
                if (stopAt == step)
                    ::_exit(0);
            };
            pairStepHook = stop;
            AtomicFileWriter a(plot), b(listing);
            a.write("new plot");
            stop("writing");
            b.write("new listing");
            a.seal();
            b.seal();
            stop("sealed");
            PlacePair(a, b);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        std::string why;
        EXPECT_TRUE(SettlePair(listing, &why)) << why;
        EXPECT_EQ(pairState(plot, listing), c.found);
        // The killed writer's temporary files of an unplaced pair are left
        // for the stale-file clean-up of the next writer; a note never is.
        EXPECT_FALSE(fs::exists(PairNote(plot)));
        if (std::string(c.found) == "new") {
            EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"caseI.lis", "caseI.pl4"}));
        }
    }
}

// A note that is damaged, leads out of its folder, or whose second file is
// gone while the first still waits, is not followed: the reader is told, and
// nothing is renamed.
TEST(FilePair, ANoteThatCannotBeFollowedIsRefusedByName)
{
    struct Case {
        const char* name;
        std::string note;
        bool waitingPlot, waitingListing;
        const char* said;
    };
    const std::string head = "RZPAIR 1\n";
    const std::string plotTemp = ".caseI.pl4.tmp1-1", listTemp = ".caseI.lis.tmp1-2";
    const Case cases[] = {
        {"no note of ours", "garbage\n", true, true, "damaged"},
        {"a name out of the folder", head + "../x\tcaseI.pl4\n" + listTemp + "\tcaseI.lis\n", true, true, "damaged"},
        {"a temporary name of another file", head + ".other.tmp1-1\tcaseI.pl4\n" + listTemp + "\tcaseI.lis\n", true,
         true, "damaged"},
        {"one member only", head + plotTemp + "\tcaseI.pl4\n", true, true, "damaged"},
        {"the second file gone", head + plotTemp + "\tcaseI.pl4\n" + listTemp + "\tcaseI.lis\n", true, false,
         "the new caseI.lis is gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        testsupport::writeFile(dir / "caseI.pl4", "old plot");
        testsupport::writeFile(dir / "caseI.lis", "old listing");
        if (c.waitingPlot)
            testsupport::writeFile(dir / plotTemp, "new plot");
        if (c.waitingListing)
            testsupport::writeFile(dir / listTemp, "new listing");
        testsupport::writeFile(PairNote(dir / "caseI.pl4"), c.note);
        std::string why;
        EXPECT_FALSE(SettlePair(dir / "caseI.pl4", &why));
        EXPECT_NE(why.find(c.said), std::string::npos) << why;
        EXPECT_NE(why.find("caseI.pl4"), std::string::npos) << why;
        EXPECT_EQ(pairState(dir / "caseI.pl4", dir / "caseI.lis"), "old");
        EXPECT_FALSE(fs::exists(dir / "x"));
    }
}

// A pair whose note is not there needs nothing; files of other names are no
// member of it.
TEST(FilePair, OnlyTheNoteOfTheFilesStemCounts)
{
    TempDir dir;
    testsupport::writeFile(dir / "a.pl4", "a");
    testsupport::writeFile(PairNote(dir / "b.pl4"), "garbage\n");
    EXPECT_TRUE(SettlePair(dir / "a.pl4"));
    EXPECT_EQ(PairNote(dir / "b.lis"), dir / ".b.pair");
    EXPECT_FALSE(SettlePair(dir / "b.lis"));
}

} // namespace file_pair_test
