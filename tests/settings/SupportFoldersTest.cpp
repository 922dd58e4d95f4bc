// Where a support file that is not found under its own name is looked for:
// the program folder and the folders the settings name for the user's own
// components and models, never every folder of the shell's search path.
#include "model/ComponentLibrary.h"
#include "model/Template.h"
#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace support_folders_test {

using namespace rz;
using namespace testsupport;

namespace {

void writeSupport(const std::filesystem::path& file)
{
    std::filesystem::create_directories(file.parent_path());
    TTemplate t;
    t.Kind = 5;
    const QByteArray image = t.SaveToData();
    writeFile(file, std::string(image.constData(), std::size_t(image.size())));
}

QString folder(const std::filesystem::path& p) { return QString::fromStdString(p.string()) + u'/'; }

} // namespace

TEST(SupportFolders, TheSettingsFoldersAreSearchedAndNotThePath)
{
    TempDir d;
    writeSupport(d / "usp" / "Mine.sup");
    writeSupport(d / "mod" / "Model1.sup");
    writeSupport(d / "path" / "Onpath.sup");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString((d / "path").string()) + ':' + path);
    ScriptedUiServices ui;
    TSettings s(ui, folder(d / "prog"));
    s.UspFileDir = folder(d / "usp");
    s.ModFileDir = folder(d / "mod");
    ComponentLibrary().Close();
    UseSupportFolders(s);
    TTemplate t;
    EXPECT_TRUE(t.LoadFromFile(ui, QStringLiteral("Mine.sup"), true));
    EXPECT_TRUE(t.LoadFromFile(ui, QStringLiteral("C:\\Lib\\MODEL1.SUP"), true));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(u'|').toStdString();
    EXPECT_FALSE(t.LoadFromFile(ui, QStringLiteral("Onpath.sup"), true));
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("Support file Onpath.sup not found.")});
    qputenv("PATH", path);
    ComponentLibrary().SetSearchFolders(QString(), {});
}

} // namespace support_folders_test
