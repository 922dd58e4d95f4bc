// The catalogue table of the selection menu: what an item name does, and the
// table's own shape (every level opened by a submenu, names unique).
#include "app/shell/SelectionCatalogue.h"

#include <QSet>

#include <gtest/gtest.h>

namespace selection_catalogue_test {

using namespace rz;

TEST(SelectionCatalogue, ItemNamesToCommands)
{
    const QString grp = QStringLiteral("/lib/Grp/");
    const struct {
        const char* name;
        SelectionCommand::Kind what;
        const char* file;
    } cases[] = {
        {"popC_RLC", SelectionCommand::Component, "RLC.SUP"},
        {"popC_PROBE_V", SelectionCommand::Component, "PROBE_V.SUP"},
        {"popM_ABC2PHR", SelectionCommand::Component, "ABC2PHR.SUP"},
        {"popT_SIN", SelectionCommand::Component, "SIN.SUP"},
        {"popU_X", SelectionCommand::Component, "X.SUP"},
        {"popG_Flux3", SelectionCommand::Group, "/lib/Grp/Flux3.qcp"},
        {"popLinePCH", SelectionCommand::PunchFile, ""},
        {"popModels", SelectionCommand::ModelFile, ""},
        {"popUSPFiles", SelectionCommand::ComponentFile, ""},
        {"popStdLib", SelectionCommand::StandardLibrary, ""},
        // Five characters or fewer, another kind letter, another prefix: nothing.
        {"pop", SelectionCommand::None, ""},
        {"popC_", SelectionCommand::None, ""},
        {"popX_RLC", SelectionCommand::None, ""},
        {"mnuC_RLC", SelectionCommand::None, ""},
        {"Synch", SelectionCommand::None, ""},
    };
    for (const auto& c : cases) {
        const SelectionCommand cmd = SelectionItemCommand(QString::fromLatin1(c.name), grp);
        EXPECT_EQ(cmd.What, c.what) << c.name;
        EXPECT_EQ(cmd.File, QString::fromLatin1(c.file)) << c.name;
    }
    EXPECT_EQ(CatalogueSupportName(QStringLiteral("popC_RLC")), QStringLiteral("RLC"));
    EXPECT_EQ(CatalogueSupportName(QStringLiteral("popG_Flux3")), QString());
}

TEST(SelectionCatalogue, TableIsWellFormed)
{
    QSet<QString> names;
    int depth = 0;
    bool opened = false;  // the row above is a submenu
    int items = 0;
    for (const CatalogueEntry& e : SelectionCatalogue()) {
        // A row goes one level deeper only right after a submenu.
        EXPECT_LE(e.Depth, depth + (opened ? 1 : 0)) << e.Caption;
        EXPECT_GE(e.Depth, 0);
        depth = e.Depth;
        opened = e.Row == CatalogueRow::Submenu;
        if (e.Row == CatalogueRow::Item) {
            const QString name = QString::fromLatin1(e.Name);
            EXPECT_FALSE(names.contains(name)) << e.Name;
            names.insert(name);
            EXPECT_NE(SelectionItemCommand(name, QString()).What, SelectionCommand::None) << e.Name;
            EXPECT_STRNE(e.Caption, "") << e.Name;
            ++items;
        }
    }
    EXPECT_GT(items, 250);
    for (const char* n : {"popC_PROBE_V", "popC_RESISTOR", "popC_BCTRAN3", "popC_XFMR", "popG_Flux3", "popStdLib",
                          "popT_DEVICE50", "popT_DEVICE66", "popM_W1RELAY81"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(n))) << n;
}

}  // namespace selection_catalogue_test
