// The developer commands for support files and library archives, run as a
// user would run them.
#include "model/ComponentLibrary.h"
#include "model/Template.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace support_tools_test {

using testsupport::runCommand;
using testsupport::TempDir;

namespace {

std::string tool(const char* name)
{
    return (testsupport::binaryDir() / "tools" / name / name).string();
}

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
    EXPECT_NE(out.find("pages Seite1|Gr\xC3\xB6\xC3\x9F" "e"), std::string::npos) << out;

    ASSERT_EQ(runCommand({tool("rz-sup"), "resave", (dir / "v5.sup").string()}, &out), 0) << out;
    const QByteArray bytes = QByteArray::fromStdString(testsupport::readFile(dir / "v5.sup"));
    EXPECT_EQ(rz::TTemplate::SupportFileVersion(bytes), 7);
    rz::TTemplate t;
    ASSERT_TRUE(t.ReadFromData(bytes));
    EXPECT_EQ(t.DataCount(), 2);

    testsupport::writeFile(dir / "bad.sup", "ZEBS\x01");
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

    ASSERT_EQ(runCommand({tool("rz-lib"), "get", archive, "V4.SUP"}, &out, false), 0);
    EXPECT_EQ(out, testsupport::readFile(dir / "v4.sup"));
    EXPECT_NE(runCommand({tool("rz-lib"), "get", archive, "none.sup"}, &out), 0);
    EXPECT_EQ(runCommand({tool("rz-lib"), "list"}, &out), 2);

    // The archive the command wrote is a plain ZIP that an outside tool accepts.
    if (runCommand({"unzip", "-v"}, &out) == 0) {
        EXPECT_EQ(runCommand({"unzip", "-tq", archive}, &out), 0) << out;
    }
}

}  // namespace support_tools_test
