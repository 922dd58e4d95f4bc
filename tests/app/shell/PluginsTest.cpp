// The plug-in folder as a menu tree: project files and folders only, each
// folder sorted by name with case ignored, empty folders hidden, tags that
// index the paths.
#include "app/shell/Plugins.h"

#include "tests/support/TestFiles.h"

#include <QFileInfo>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

namespace plugins_test {

using namespace rz;
using namespace testsupport;

namespace {

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// Takes one level only, in stored order and with hidden entries included, so comparing the list
// checks sorting and filtering at once.
QStringList captions(const PluginEntry& e)
{
    QStringList out;
    for (const PluginEntry& c : e.Children)
        out << c.Caption;
    return out;
}

} // namespace

TEST(Plugins, MissingOrEmptyFolderGivesNoVisibleSubmenu)
{
    TempDir dir;
    // The path is never created. Present is what tells this case from a folder that exists but
    // holds no projects, since Root is hidden in both.
    const PluginTree missing = LoadPlugins(q(dir / "absent"));
    EXPECT_FALSE(missing.Present);
    EXPECT_FALSE(missing.Root.Visible);

    std::filesystem::create_directory(dir / "empty");
    // A file of another type, so the folder is empty only as far as projects go.
    writeFile(dir / "empty" / "notes.txt", "x");
    const PluginTree empty = LoadPlugins(q(dir / "empty"));
    EXPECT_TRUE(empty.Present);
    EXPECT_FALSE(empty.Root.Visible);
    EXPECT_TRUE(empty.Root.Children.empty());
    EXPECT_TRUE(empty.Paths.isEmpty());
}

TEST(Plugins, SubFolderWithoutProjectsIsAHiddenSubmenu)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "Plugins" / "Sub");
    writeFile(dir / "Plugins" / "Sub" / "readme.txt", "x");
    const PluginTree t = LoadPlugins(q(dir / "Plugins"));
    // The root counts as visible because it has an entry, even though that entry is itself hidden.
    EXPECT_TRUE(t.Root.Visible);
    ASSERT_EQ(t.Root.Children.size(), 1u);
    const PluginEntry& sub = t.Root.Children[0];
    EXPECT_EQ(sub.Caption, QStringLiteral("Sub"));
    EXPECT_TRUE(sub.Folder);
    EXPECT_FALSE(sub.Visible);
    EXPECT_EQ(sub.Tag, 0);
    // A hidden folder still takes a tag and a path. The root takes neither, so the first entry
    // gets tag 0.
    EXPECT_EQ(t.Paths, QStringList{q(dir / "Plugins" / "Sub")});
}

TEST(Plugins, ProjectFilesAndFoldersSortedWithCaseIgnored)
{
    TempDir dir;
    const auto p = dir / "Plugins";
    std::filesystem::create_directories(p / "filters");
    // The mix covers an upper-case extension, a name with an inner dot, a file to leave out, and
    // capitals that a case-sensitive sort would put before "b".
    for (const char* f : {"b.QCP", "A.qcp", "my.circuit.qcp", "c.txt", "Z.qcp"})
        writeFile(p / f, "x");
    writeFile(p / "filters" / "low.qcp", "x");
    writeFile(p / "filters" / "High.qcp", "x");
    // A link back up must not walk forever.
    std::error_code ec;
    // The error_code overload does not throw when the link is refused, but the captions expected
    // below include "loop".
    std::filesystem::create_directory_symlink(p, p / "filters" / "loop", ec);

    const PluginTree t = LoadPlugins(q(p));
    EXPECT_EQ(captions(t.Root), (QStringList{"A", "b", "filters", "my.circuit", "Z"}));
    const PluginEntry& filters = t.Root.Children[2];
    EXPECT_TRUE(filters.Visible);
    // Tags run in walk order, a folder's entries right after it.
    EXPECT_EQ(t.Root.Children[0].Tag, 0);
    EXPECT_EQ(t.Root.Children[1].Tag, 1);
    EXPECT_EQ(filters.Tag, 2);
    EXPECT_EQ(captions(filters), (QStringList{"High", "loop", "low"}));
    EXPECT_EQ(filters.Children[0].Tag, 3);
    // The link is listed but not entered, so it has no children and is hidden like any folder
    // without projects.
    EXPECT_FALSE(filters.Children[1].Visible);
    EXPECT_TRUE(filters.Children[1].Children.empty());
    // The entries of "filters" took 3, 4 and 5, so "my.circuit" gets 6 and "Z" 7, which makes the
    // eight paths checked below.
    EXPECT_EQ(t.Root.Children[3].Tag, 6);
    // Every tag indexes the path of its own entry.
    std::function<void(const PluginEntry&)> check = [&](const PluginEntry& e) {
        for (const PluginEntry& c : e.Children) {
            // The bounds are checked before at() uses the tag; a failed ASSERT leaves only this
            // call of the lambda.
            ASSERT_GE(c.Tag, 0);
            ASSERT_LT(c.Tag, t.Paths.size());
            // completeBaseName() cuts only the last suffix, so "my.circuit.qcp" matches the
            // caption "my.circuit".
            EXPECT_EQ(QFileInfo(t.Paths.at(c.Tag)).completeBaseName(), c.Caption);
            check(c);
        }
    };
    check(t.Root);
    EXPECT_EQ(t.Paths.size(), 8);
    EXPECT_EQ(t.Paths.at(3), q(p / "filters" / "High.qcp"));
}

}  // namespace plugins_test
