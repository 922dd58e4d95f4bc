// The object commands as the main window wires them: the actions are live
// with a circuit, Sort orders MODELS components and marks the circuit
// modified, and the side bar's and the object menu's "open" reach the
// component's data dialog under one undo entry; chart edits stay with the plot.
#include "app/gui/MainWindow.h"
#include "app/gui/SideBar.h"
#include "editor/commands/Placing.h"
#include "editor/gui/PlotChartHandlers.h"
#include "editor/gui/PlotChartView.h"
#include "model/Plot.h"
#include "editor/CircuitDocument.h"
#include "model/Components.h"
#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QAbstractAxis>
#include <QApplication>
#include <QChart>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QXYSeries>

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

// What the chart editor changes on a plot's chart stays when the chart is
// drawn again from its plot, and is one step to undo.
TEST(ObjectCommandsWiring, ChartEditsOutliveTheChartsRedraw)
{
    Fixture f;
    CircuitWindow* w = f.main->NewCircuit();
    CircuitDocument& doc = w->document();
    w->placing().AddPlot();
    auto* plot = dynamic_cast<TRorazodPlot*>(doc.ActiveList->GetItem(0));
    ASSERT_NE(plot, nullptr);
    plot->SetSubscriptionCount(2);
    plot->SetSeriesPoints(0, {0, 1}, {0, 1});
    plot->SetSeriesPoints(1, {0, 1}, {1, 0});
    doc.UnselectAll();  // a selected plot draws as a frame
    doc.Repaint();
    QApplication::processEvents();
    auto* peer = dynamic_cast<PlotChartWidgetPeer*>(plot->Peer());
    ASSERT_NE(peer, nullptr);
    const int steps = doc.UndoRedo->UndoCount();

    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg)
            return;
        timer.stop();
        dlg->findChildren<QLineEdit*>().front()->setText("t [ms]");
        dlg->findChild<QListWidget*>()->item(1)->setData(Qt::DecorationRole, QColor(Qt::magenta));
        dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    timer.start();
    f.main->PlotChartCommand(*w, peer, false, pcChartSettings);
    timer.stop();

    // New points redraw the chart from the plot.
    plot->SetSeriesPoints(0, {0, 2}, {0, 2});
    doc.Repaint();
    QApplication::processEvents();
    QChart* chart = peer->View()->chart();
    EXPECT_EQ(chart->axes(Qt::Horizontal).front()->titleText(), "t [ms]");
    EXPECT_EQ(static_cast<QXYSeries*>(chart->series()[1])->color(), QColor(Qt::magenta));
    EXPECT_EQ(plot->ChartSettings().Bottom.Title, "t [ms]");
    EXPECT_EQ(doc.UndoRedo->UndoCount(), steps + 1);
    EXPECT_TRUE(doc.IsModified);
}

} // namespace object_commands_wiring_gui_test
