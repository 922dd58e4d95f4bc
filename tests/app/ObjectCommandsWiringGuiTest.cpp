// The object commands as the main window wires them: the actions are live
// with a circuit, Sort orders MODELS components and marks the circuit
// modified, and the side bar's and the object menu's "open" reach the
// component's data dialog under one undo entry.
#include "app/gui/MainWindow.h"
#include "app/gui/SideBar.h"
#include "editor/CircuitDocument.h"
#include "model/Components.h"
#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QApplication>

#include <gtest/gtest.h>

namespace object_commands_wiring_gui_test {

using namespace rz;
using namespace testsupport;

namespace {

struct Fixture : apptest::MainWindowHarness {
    Fixture() { show(900, 700); }
};

TRorazodComp* addModel(CircuitDocument& doc, const QString& id, uint8_t nodeKind)
{
    auto* c = new TRorazodComp(&doc.RootList);
    c->Kind = 22;
    c->Id = id;
    c->SetNodeCount(1);
    c->GetNode(1)->Kind = nodeKind;
    c->GetNode(1)->DeckName = "SIG";
    doc.RootList.AddObject(c);
    return c;
}

} // namespace

TEST(ObjectCommandsWiring, ActionsEnableWithACircuitAndSortMarksItModified)
{
    Fixture f;
    const char* const wired[] = {"aSortModels", "aReloadIcons", "aReloadDataProperties", "aPop2open"};
    for (const char* name : wired)
        EXPECT_FALSE(f.main->missingActions().contains(name)) << name;
    f.main->UpdateActions();
    EXPECT_FALSE(f.action("aReloadIcons")->isEnabled());
    EXPECT_FALSE(f.action("aSortModels")->isEnabled());

    CircuitWindow* w = f.main->NewCircuit();
    CircuitDocument& doc = w->document();
    TRorazodComp* a = addModel(doc, "A", 8);
    TRorazodComp* b = addModel(doc, "B", 0);
    f.main->UpdateActions();
    for (const char* name : wired)
        EXPECT_TRUE(f.action(name)->isEnabled()) << name;

    f.action("aSortModels")->trigger();
    EXPECT_EQ(doc.RootList.GetItem(0), b);
    EXPECT_EQ(doc.RootList.GetItem(1), a);
    EXPECT_TRUE(doc.IsModified);
}

TEST(ObjectCommandsWiring, SideBarAndObjectMenuOpenTheDataDialog)
{
    Fixture f;
    CircuitWindow* w = f.main->NewCircuit();
    CircuitDocument& doc = w->document();
    auto* comp = new TRorazodComp(&doc.RootList);
    comp->SetDataCount(1);
    comp->GetData(1)->Name = "R";
    comp->SetDataValue(1, 1);
    doc.RootList.AddObject(comp);
    int opened = 0;
    doc.Editors().RegisterGeneral([&opened](TRorazodComp& copy) {
        ++opened;
        copy.SetDataValue(1, copy.GetDataValue(1) + 1);
        return true;
    });

    emit f.main->sideBar()->objectOpenRequested(w, comp);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(comp->GetDataValue(1), 2);
    EXPECT_EQ(doc.UndoRedo->UndoCount(), 1);

    doc.PopupObject = comp;
    doc.PopupIndex = 0;
    f.action("aPop2open")->trigger();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(doc.UndoRedo->UndoCount(), 2);
    EXPECT_TRUE(doc.IsModified);
}

} // namespace object_commands_wiring_gui_test
