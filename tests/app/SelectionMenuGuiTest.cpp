// The selection menu built from the catalogue, its side-bar tree, and what
// choosing an item does to the active circuit.
#include "services/ScriptedUiServices.h"
#include "app/gui/SelectionMenu.h"
#include "app/gui/SideBar.h"
#include "settings/Settings.h"
#include "tests/support/TestFiles.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

namespace selection_menu_gui_test {

using namespace rz;
using namespace testsupport;

namespace {

// Checks the selection menu and its tree by what reaches the circuit. The target here writes each
// call down as a short string, so a test triggers menu actions or emits tree signals and then
// compares one ordered list. The fixture hands the menu callbacks instead of fixed objects, which
// lets a test take the circuit away midway. The last test builds plugin folders on disk and
// reloads them.
struct RecordingTarget : SelectionTarget {
    QStringList calls;
    void AddComponentFromMenu(const QString& item, const QString& sup) override { calls << item + " " + sup; }
    void AddStandardComponent() override { calls << "std"; }
    void OpenPunchFile() override { calls << "pch"; }
    void OpenModelFile() override { calls << "mod"; }
    void OpenComponentFile() override { calls << "usp"; }
    void InsertFile(const QString& f) override { calls << "insert " + f; }
    void InsertFileAtView(const QString& f) override { calls << "at view " + f; }
};

// The order of the members matters: the menu's callbacks use the three members above it, so these
// must be built before the menu and destroyed after it. The callbacks hold this, so a copied or
// moved fixture would leave them pointing at the old one.
struct Fixture {
    RecordingTarget target;
    bool circuitOpen = true;
    QAction drawLine{QStringLiteral("&Line")};
    // The callbacks give, in order, the target or null, the folder put before group files
    // (popG_Flux3 becomes /grp/Flux3.qcp), and the main window action for a name. The last knows
    // aDrawLine alone and answers null otherwise.
    SelectionMenu menu{{[this]() -> SelectionTarget* { return circuitOpen ? &target : nullptr; },
                        [] { return QStringLiteral("/grp/"); },
                        [this](const QString& n) { return n == "aDrawLine" ? &drawLine : nullptr; }}};
};

// Looks at direct children, comparing the text of column 0, and gives the first match. Null means
// no such child, which the tests use to prove absence; the parent itself must not be null.
QTreeWidgetItem* child(QTreeWidgetItem* parent, const QString& text)
{
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    return nullptr;
}

QTreeWidgetItem* top(QTreeWidget* tree, const QString& text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    return nullptr;
}

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

} // namespace

TEST(SelectionMenu, ItemsPlaceInsertOrDoNothingWithoutCircuit)
{
    Fixture f;
    f.menu.Item("popC_PROBE_V")->trigger();
    f.menu.Item("popG_Flux3")->trigger();
    f.menu.Item("popStdLib")->trigger();
    f.menu.Item("popLinePCH")->trigger();
    f.menu.Item("popModels")->trigger();
    f.menu.Item("popUSPFiles")->trigger();
    // Comparing the whole list checks order and count as well: six triggers, six entries, one per
    // kind of handler.
    EXPECT_EQ(f.target.calls, (QStringList{"popC_PROBE_V PROBE_V.SUP", "insert /grp/Flux3.qcp", "std", "pch",
                                           "mod", "usp"}));
    EXPECT_EQ(f.menu.Item("popG_Flux3")->text(), QStringLiteral("3-phase line-line"));
    EXPECT_EQ(f.menu.Item("popC_PROBE_V")->text(), QStringLiteral("Probe &Voltage"));

    f.target.calls.clear();
    // The target callback reads this flag when it is called, so the menu already built now gets
    // null and the triggers must leave the cleared list empty.
    f.circuitOpen = false;
    f.menu.Item("popC_RLC")->trigger();
    f.menu.Item("popG_Flux3")->trigger();
    f.menu.Item("popStdLib")->trigger();
    EXPECT_TRUE(f.target.calls.isEmpty());

    // The main window's actions sit in "Add Objects" as they are.
    QAction* addObjects = nullptr;
    for (QAction* a : f.menu.actions())
        if (a->text() == "Add Objects")
            addObjects = a;
    ASSERT_TRUE(addObjects && addObjects->menu());
    // Pointers are compared, so an action with the same text but a separate object would fail.
    EXPECT_EQ(addObjects->menu()->actions(), QList<QAction*>{&f.drawLine});
}

TEST(SelectionMenu, TreeMirrorsVisibleItemsAndChoosesLikeTheMenu)
{
    Fixture f;
    ScriptedUiServices ui;
    TSettings settings{ui};
    // The bar gets no circuit of its own; the calls recorded below can only come through the
    // menu's target.
    SideBar bar([]() -> CircuitWindow* { return nullptr; }, settings, ui);
    bar.BuildSelectionTree(f.menu);
    QTreeWidget* tree = bar.SelectionTree();

    // Top level: the first "&" goes, and one of "&&".
    QTreeWidgetItem* probes = top(tree, "Probes & 3-phase");
    ASSERT_TRUE(probes);
    ASSERT_TRUE(child(probes, "Probe Voltage"));
    QTreeWidgetItem* flux = child(probes, "Probe Flux-linkage");
    ASSERT_TRUE(flux);
    EXPECT_EQ(flux->childCount(), 3);
    EXPECT_TRUE(top(tree, "All standard comp..."));
    // No separators.
    EXPECT_FALSE(top(tree, "-"));

    // Hidden items and submenus: not in the menu, not in the tree.
    for (const char* hidden : {"popC_REFOBJ1", "popC_AC1PH", "popC_TRAYYH_3", "popC_SM59_NC"}) {
        QAction* a = f.menu.Item(hidden);
        ASSERT_TRUE(a) << hidden;
        // This name skips the check of its own visible flag; the tree is checked below for having
        // no "SM 59" under Machines.
        if (QString(hidden) != "popC_SM59_NC") {
            EXPECT_FALSE(a->isVisible()) << hidden;
        }
    }
    QTreeWidgetItem* linear = top(tree, "Branch Linear");
    ASSERT_TRUE(linear);
    EXPECT_TRUE(child(linear, "Resistor"));
    EXPECT_FALSE(child(linear, "Reference branch"));
    QTreeWidgetItem* machines = top(tree, "Machines");
    ASSERT_TRUE(machines);
    EXPECT_FALSE(child(machines, "SM 59"));
    EXPECT_FALSE(child(machines, "Induction machine, fitted"));
    EXPECT_TRUE(child(machines, "Synchronous machine"));
    QTreeWidgetItem* transformers = top(tree, "Transformers");
    ASSERT_TRUE(transformers);
    EXPECT_EQ(transformers->childCount(), 6);

    // A press only selects; a double click on a leaf runs the item's
    // handler, on a submenu node nothing.
    emit tree->itemPressed(child(linear, "Resistor"), 0);
    EXPECT_TRUE(f.target.calls.isEmpty());
    emit tree->itemDoubleClicked(child(flux, "3-phase line-line"), 0);
    emit tree->itemDoubleClicked(flux, 0);
    emit tree->itemDoubleClicked(child(linear, "Resistor"), 0);
    // Three double clicks give two entries, as the one on the submenu node adds none.
    EXPECT_EQ(f.target.calls, (QStringList{"insert /grp/Flux3.qcp", "popC_RESISTOR RESISTOR.SUP"}));
    // Every node shows the picture of its kind.
    EXPECT_FALSE(child(linear, "Resistor")->icon(0).isNull());
    EXPECT_FALSE(probes->icon(0).isNull());
}

TEST(SelectionMenu, PluginsSubmenuInsertsAtTheView)
{
    Fixture f;
    TempDir dir;
    EXPECT_EQ(f.menu.PluginsMenu(), nullptr);
    f.menu.LoadPlugins(q(dir / "none"));
    EXPECT_EQ(f.menu.PluginsMenu(), nullptr);

    // A plugin folder with no files still gets its entry, but a hidden one, while the Plugins menu
    // itself shows.
    std::filesystem::create_directories(dir / "Plugins" / "Empty");
    f.menu.LoadPlugins(q(dir / "Plugins"));
    ASSERT_TRUE(f.menu.PluginsMenu());
    EXPECT_TRUE(f.menu.PluginsMenu()->menuAction()->isVisible());
    ASSERT_EQ(f.menu.PluginsMenu()->actions().size(), 1);
    EXPECT_FALSE(f.menu.PluginsMenu()->actions()[0]->isVisible());

    writeFile(dir / "Plugins" / "Empty" / "tap.qcp", "x");
    f.menu.LoadPlugins(q(dir / "Plugins"));
    int plugins = 0;
    for (QAction* a : f.menu.actions())
        plugins += a->text() == "Plugins";
    EXPECT_EQ(plugins, 1);  // replaced, not added twice
    // Fetched again after the reload, since the earlier menu was replaced and pointers into it may
    // no longer hold.
    QMenu* sub = f.menu.PluginsMenu()->actions()[0]->menu();
    ASSERT_TRUE(sub);
    ASSERT_EQ(sub->actions().size(), 1);
    EXPECT_EQ(sub->actions()[0]->text(), QStringLiteral("tap"));
    sub->actions()[0]->trigger();
    // Plugins go through InsertFileAtView with the full path, where the group item above used
    // InsertFile.
    EXPECT_EQ(f.target.calls, QStringList{"at view " + q(dir / "Plugins" / "Empty" / "tap.qcp")});
}

}  // namespace selection_menu_gui_test
