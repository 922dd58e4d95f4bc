// The side bar over the defaults of new circuits and over a circuit window:
// typed expressions and integers, the integer box, the revision grid, the
// project tree with its filter and drags, and the Variables find.
#include "services/ScriptedUiServices.h"
#include "app/gui/MainWindow.h"
#include "app/gui/SideBar.h"
#include "editor/CircuitDocument.h"
#include "editor/UndoRedo.h"
#include "editor/gui/CircuitCanvas.h"
#include "tests/app/MainWindowFixture.h"
#include "app/gui/VariablesLexer.h"
#include "settings/Settings.h"
#include "editor/gui/CircuitWindow.h"
#include "model/Groups.h"
#include "model/decorations/Text.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTabWidget>
#include <QTableWidget>
#include <QIcon>
#include <QImage>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace side_bar_gui_test {

using namespace rz;

namespace {

// Stands in for the main window: the active circuit and the dialogs asked for.
struct Host {
    CircuitWindow* active = nullptr;
    QList<TRorazodObject*> opened;
};

struct Fixture {
    ScriptedUiServices ui;
    TSettings settings{ui};
    Host host;
    CircuitWindowHost windowHost;
    SideBar bar{[this] { return host.active; }, settings, ui};
    QPointer<CircuitWindow> w;

    Fixture()
    {
        QObject::connect(&bar, &SideBar::objectOpenRequested, [this](CircuitWindow*, TRorazodObject* obj) { host.opened << obj; });
        bar.show();
    }
    ~Fixture() { delete w.data(); }

    CircuitDocument& open()
    {
        w = new CircuitWindow(windowHost, ui, settings);
        host.active = w;
        return w->document();
    }
    QLineEdit* edit(const char* name) { return bar.findChild<QLineEdit*>(name); }
    QCheckBox* box(const char* name) { return bar.findChild<QCheckBox*>(name); }
};

TRorazodComp* addComp(TRorazodCustomList& list, const QString& sup, const QString& var = {})
{
    auto* c = new TRorazodComp(&list);
    c->SupportName = sup;
    c->SetDataCount(1);
    c->GetData(1)->Name = QStringLiteral("R");
    c->GetData(1)->Value.Text = var.isEmpty() ? QStringLiteral("10") : var;
    c->SetNodeCount(2);
    c->GetNode(1)->Name = QStringLiteral("From");
    c->GetNode(1)->DeckName = QStringLiteral("BUS1");
    c->GetNode(2)->Name = QStringLiteral("To");
    c->GetNode(2)->DeckName = QStringLiteral("BUS2");
    if (!var.isEmpty())
        c->VarRefs.Add(TVarRef(1, var));
    list.AddObject(c);
    return c;
}

TRorazodGroup* addGroup(TRorazodCustomList& list)
{
    auto* g = new TRorazodGroup(&list);
    g->SupportName = QStringLiteral("FILTER");
    g->SetDataCount(1);
    g->GetData(1)->Name = QStringLiteral("Rg");
    g->GetData(1)->Value.Text = QStringLiteral("5");
    g->SetNodeCount(1);
    g->GetNode(1)->Name = QStringLiteral("IN");
    list.AddObject(g);
    return g;
}

// The lines under a node, as the user sees them: a component's lines are
// made when its node is opened.
QStringList childTexts(QTreeWidgetItem* item)
{
    item->setExpanded(true);
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

// A node's line i, its node opened first as the user opens it.
QTreeWidgetItem* lineOf(QTreeWidgetItem* item, int i)
{
    item->setExpanded(true);
    return item->child(i);
}

} // namespace

TEST(SideBar, DefaultsTakeExpressionsAndTheIntegerBoxFollowsTheTimeStep)
{
    Fixture f;
    f.bar.SettingsToSideBar(true);
    TProjectHeader& h = f.settings.DefaultHeader;
    EXPECT_EQ(f.edit("lesTstep")->text(), QStringLiteral("1E-6"));

    f.edit("lesTstep")->setText("1E-6*2");
    EXPECT_DOUBLE_EQ(h.DeltaT, 2e-6);
    f.edit("lesTstep")->setText("nonsense");  // no such variable: kept
    EXPECT_DOUBLE_EQ(h.DeltaT, 2e-6);

    QCheckBox* integer = f.box("cbsIntegerDT");
    f.edit("lesTstep")->setText("200");
    EXPECT_FALSE(integer->isHidden());
    integer->setChecked(true);
    EXPECT_TRUE(h.IntegerDT);
    f.edit("lesTstep")->setText("2E-6");
    EXPECT_TRUE(integer->isHidden());
    EXPECT_FALSE(h.IntegerDT);

    // Integer fields keep their value when the text is none; #Simulations
    // changes nothing without a circuit.
    f.edit("lesFNPD")->setText("12");
    EXPECT_EQ(h.Fnpd, 12);
    f.edit("lesFNPD")->setText("1.5");
    EXPECT_EQ(h.Fnpd, 12);
    f.edit("lesTmax")->setText("0.05");
    EXPECT_DOUBLE_EQ(h.Tmax, 0.05);
    const int numSim = f.settings.Variables.NumSim();
    f.edit("lesNumSim")->setText("7");
    EXPECT_EQ(f.settings.Variables.NumSim(), numSim);

    // Unchecking the error box leaves bit 0 of the code; checking shows it again.
    h.AutoErrorCode = 0;
    f.box("sAutoError")->setChecked(true);
    f.box("sAutoError")->setChecked(false);
    EXPECT_FALSE(h.AutoError);
    EXPECT_EQ(h.AutoErrorCode & 1, 1);
    f.bar.SettingsToSideBar(true);
    EXPECT_FALSE(f.box("sAutoError")->isChecked());

    // Hidden or filling: edits are not the user's.
    f.bar.hide();
    f.edit("lesTstep")->setText("5");
    EXPECT_DOUBLE_EQ(h.DeltaT, 2e-6);
}

TEST(SideBar, CircuitSettingsRevisionGridAndDocumentation)
{
    Fixture f;
    CircuitDocument& doc = f.open();
    doc.Header.DeltaT = 50;
    doc.Header.IntegerDT = true;
    doc.Header.SimType = 2;
    doc.Vars.SetText(QStringLiteral("A=1\r\n"));
    doc.Vars.SetNumSim(3);
    doc.Docs.RevisionText = {"d1", "r1", "d2", "r2", "d3", "r3", "d4", "r4", "d5", "r5", "odd"};
    f.bar.SettingsToSideBar();
    EXPECT_EQ(f.bar.findChild<QTabWidget*>("sSimPages")->currentIndex(), 1);
    EXPECT_TRUE(f.box("cbsHFS")->isChecked());
    EXPECT_FALSE(f.box("cbsIntegerDT")->isHidden());
    EXPECT_TRUE(f.box("cbsIntegerDT")->isChecked());
    EXPECT_EQ(f.edit("lesNumSim")->text(), QStringLiteral("3"));
    EXPECT_EQ(f.bar.ScriptMemo()->text(), QStringLiteral("A=1\n"));
    // Five pairs do not fit four rows: the grid grows rather than lose one;
    // the odd last line is left out.
    QTableWidget* grid = f.bar.RevisionGrid();
    EXPECT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(grid->item(4, 1)->text(), QStringLiteral("r5"));
    EXPECT_FALSE(doc.IsModified);

    f.edit("lesTstep")->setText("1E-6*2");
    EXPECT_DOUBLE_EQ(doc.Header.DeltaT, 2e-6);
    EXPECT_FALSE(doc.Header.IntegerDT);
    EXPECT_TRUE(doc.IsModified);
    EXPECT_EQ(doc.Header.SimType, 2);
    f.edit("lesNumSim")->setText("x");
    EXPECT_EQ(doc.Vars.NumSim(), 1);
    f.bar.ScriptMemo()->setText("B=2\nC=B*2");
    EXPECT_EQ(doc.Vars.GetText(), QStringLiteral("B=2\r\nC=B*2\r\n"));

    // Rows 1 and 2 filled, row 3 empty: the text ends with that empty date.
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < 2; ++c)
            grid->item(r, c)->setText(QString());
    grid->item(0, 0)->setText("2026-01-05");
    grid->item(0, 1)->setText("first");
    grid->item(1, 0)->setText("2026-02-01");
    grid->item(1, 1)->setText("second");
    grid->item(3, 0)->setText("2026-03-01");  // after the gap: not reached
    f.edit("sProjectTitle")->setText("Substation");
    EXPECT_TRUE(doc.Docs.Title.isEmpty());  // reaches the circuit at the next write-back
    f.bar.SideBarToSettings();
    EXPECT_EQ(doc.Docs.RevisionText, (QStringList{"2026-01-05", "first", "2026-02-01", "second", ""}));
    EXPECT_EQ(doc.Docs.Title, QStringLiteral("Substation"));

    // Without a circuit the grid empties to four rows and the page shows the defaults.
    f.host.active = nullptr;
    f.bar.SettingsToSideBar();
    EXPECT_EQ(grid->rowCount(), 4);
    EXPECT_TRUE(grid->item(0, 0)->text().isEmpty());
    EXPECT_EQ(f.edit("lesNumSim")->text(), QStringLiteral("1"));
}

TEST(SideBar, ProjectTreeOfAGroupOfTwoResistorsAndItsFilter)
{
    Fixture f;
    CircuitDocument& doc = f.open();
    TRorazodGroup* g = addGroup(doc.RootList);
    addComp(g->Members, QStringLiteral("RESISTOR.SUP"));
    TRorazodComp* second = addComp(g->Members, QStringLiteral("RESISTOR.SUP"));
    f.bar.BuildProjectTree();
    QTreeWidget* tree = f.bar.ProjectTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("ObjectList (1)"));
    ASSERT_EQ(root->childCount(), 1);
    QTreeWidgetItem* group = root->child(0);
    EXPECT_EQ(group->text(0), QStringLiteral("FILTER"));
    EXPECT_EQ(childTexts(group), (QStringList{"Data (1)", "Nodes (1)", "Children (2)"}));
    EXPECT_EQ(childTexts(group->child(0)), QStringList{"Rg: 5"});
    QTreeWidgetItem* children = group->child(2);
    EXPECT_EQ(childTexts(children), (QStringList{"RESISTOR", "RESISTOR"}));
    QTreeWidgetItem* r1 = children->child(0);
    EXPECT_EQ(childTexts(r1), (QStringList{"Data (1)", "Nodes (2)"}));
    EXPECT_EQ(childTexts(r1->child(1)), (QStringList{"From: BUS1", "To: BUS2"}));
    // Every node with an image index shows a picture; the data and node
    // entries have none.
    int pictures = 0;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        item->setExpanded(true);
        const int image = item->data(0, Qt::UserRole + 1).toInt();
        if (item->data(0, Qt::UserRole + 1).isValid() && image >= 0) {
            EXPECT_FALSE(item->icon(0).isNull()) << item->text(0).toStdString();
            ++pictures;
        }
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    walk(root);
    EXPECT_EQ(pictures, 11);  // the list, the group, its three lines, two resistors with two lines each
    EXPECT_NE(root->icon(0).pixmap(16).toImage(), group->icon(0).pixmap(16).toImage());
    second->GetData(1)->Inherited = 1;
    second->GetNode(2)->Inherited = 1;

    // Hidden objects and the members of hidden groups go with "Hidden" unchecked.
    second->SetHidden(true);
    f.bar.FilterList()->item(7)->setCheckState(Qt::Unchecked);
    f.bar.BuildProjectTree();
    EXPECT_EQ(childTexts(lineOf(tree->topLevelItem(0)->child(0), 2)).size(), 1);
    f.bar.FilterList()->item(7)->setCheckState(Qt::Checked);
    f.bar.BuildProjectTree();
    QTreeWidgetItem* shown = lineOf(lineOf(tree->topLevelItem(0)->child(0), 2), 1);
    EXPECT_EQ(childTexts(lineOf(shown, 0)), QStringList{"R: Inherit 1"});
    EXPECT_EQ(childTexts(lineOf(shown, 1)), (QStringList{"From: BUS1", "To: Inherit 1"}));
    g->SetHidden(true);
    f.bar.FilterList()->item(7)->setCheckState(Qt::Unchecked);
    f.bar.BuildProjectTree();
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("ObjectList (1)"));
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0);
    // "Components" unchecked leaves them out too.
    g->SetHidden(false);
    f.bar.FilterList()->item(0)->setCheckState(Qt::Unchecked);
    f.bar.BuildProjectTree();
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0);
    // A text shows its first twelve characters.
    auto* text = new TRorazodText(&doc.RootList);
    text->Text = QStringLiteral("Breaker opens at 20 ms");
    doc.RootList.AddObject(text);
    f.bar.BuildProjectTree();
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("ObjectList (2)"));
    EXPECT_EQ(childTexts(tree->topLevelItem(0)), QStringList{"Breaker open..."});
    f.bar.FilterList()->item(2)->setCheckState(Qt::Unchecked);
    f.bar.BuildProjectTree();
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0);
}

TEST(SideBar, TheProjectTreeFollowsEditsWithoutUpdate)
{
    apptest::MainWindowHarness h;
    h.show(1000, 700);
    CircuitWindow* w = h.main->NewCircuit();
    h.main->UpdateActions();
    // The tree is kept up to date while its page is in front.
    h.main->sideBar()->Pages()->setCurrentIndex(2);
    ASSERT_TRUE(h.main->sideBar()->ProjectTreeVisible());
    QTreeWidget* tree = h.main->sideBar()->ProjectTree();
    const auto root = [tree] {
        return tree->topLevelItemCount() > 0 ? tree->topLevelItem(0)->text(0) : QString();
    };
    const struct {
        const char* action;
        const char* root;
    } steps[] = {{"aDrawPlot", "ObjectList (1)"}, {"aDrawFile", "ObjectList (2)"},
                 {"aDrawPlot", "ObjectList (3)"}, {"aUndo", "ObjectList (2)"},
                 {"aRedo", "ObjectList (3)"}};
    for (const auto& s : steps) {
        h.main->UpdateActions();
        ASSERT_TRUE(h.action(s.action)->isEnabled()) << s.action;
        h.action(s.action)->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return root() == QLatin1String(s.root); }, 3000))
            << s.action << ": " << root().toStdString();
    }
    // A text typed in place is no undo step; the tree shows it all the same.
    auto* note = new TRorazodText(w->document().ActiveList);
    note->Text = QStringLiteral(" ");
    w->document().ActiveList->AddObject(note);
    w->canvas().documentEdited();
    note->Text = QStringLiteral("Feeder A");
    w->canvas().documentEdited();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return root() == QLatin1String("ObjectList (4)") && tree->topLevelItem(0)->child(3) &&
                     tree->topLevelItem(0)->child(3)->text(0).startsWith(QLatin1String("Feeder A")); },
        3000))
        << root().toStdString();
    // Each kind shows its own picture, no lettered plate.
    QTreeWidgetItem* plot = tree->topLevelItem(0)->child(0);
    ASSERT_NE(plot, nullptr);
    const auto picture = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    EXPECT_EQ(picture(plot->icon(0)), picture(QIcon(QStringLiteral(":/actions/tree-plot.svg"))));
    EXPECT_EQ(picture(tree->topLevelItem(0)->child(1)->icon(0)), picture(QIcon(QStringLiteral(":/actions/tree-file.svg"))));
    EXPECT_EQ(picture(tree->topLevelItem(0)->icon(0)), picture(QIcon(QStringLiteral(":/actions/tree-list.svg"))));
    // What the user opened stays open through the next rebuild.
    tree->topLevelItem(0)->setExpanded(true);
    h.action("aDrawPlot")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return root() == QLatin1String("ObjectList (5)"); }, 3000));
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
}

// A large circuit's tree costs what the user looks at: nothing while its page
// is behind, one node an object when it shows (a component's lines when it is
// opened), and an edit that leaves the objects where they were rewrites their
// nodes in place rather than building the tree again. Every node of a kind
// shares one picture, read once.
TEST(SideBar, AnEditUpdatesTheTreeInPlaceAndAHiddenTreeIsNotBuilt)
{
    apptest::MainWindowHarness h;
    h.show(1000, 700);
    CircuitWindow* w = h.main->NewCircuit();
    SideBar& bar = *h.main->sideBar();
    QTreeWidget* tree = bar.ProjectTree();
    bar.Pages()->setCurrentIndex(0);
    CircuitDocument& doc = w->document();
    for (int i = 0; i < 200; ++i)
        addComp(doc.RootList, QStringLiteral("RESISTOR.SUP"));
    auto* first = dynamic_cast<TRorazodComp*>(doc.RootList.GetItem(0));
    ASSERT_NE(first, nullptr);
    doc.UndoRedo->Record(ukOpenComponent, nullptr, first);
    first->GetData(1)->Value.Text = QStringLiteral("11");
    doc.UndoRedo->Commit();
    doc.SetModified(true);
    doc.Repaint();
    QTest::qWait(400);
    EXPECT_EQ(tree->topLevelItemCount(), 0);  // behind its page: not built

    bar.Pages()->setCurrentIndex(2);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 200);
    int items = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++items;
    EXPECT_EQ(items, 201);  // the list and its objects; no lines yet
    EXPECT_EQ(root->child(0)->icon(0).cacheKey(), root->child(199)->icon(0).cacheKey());
    EXPECT_EQ(childTexts(lineOf(root->child(0), 0)), QStringList{"R: 11"});

    // A value changed: the same nodes, the opened line shows the new value.
    std::vector<QTreeWidgetItem*> before;
    for (int i = 0; i < root->childCount(); ++i)
        before.push_back(root->child(i));
    doc.UndoRedo->Record(ukOpenComponent, nullptr, first);
    first->GetData(1)->Value.Text = QStringLiteral("12");
    doc.UndoRedo->Commit();
    doc.SetModified(true);
    doc.Repaint();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return root->child(0)->childCount() > 0 && childTexts(root->child(0)->child(0)) == QStringList{"R: 12"}; },
        3000));
    ASSERT_EQ(tree->topLevelItem(0), root);
    for (int i = 0; i < root->childCount(); ++i)
        EXPECT_EQ(root->child(i), before[size_t(i)]) << i;
    EXPECT_TRUE(root->child(0)->isExpanded());
    EXPECT_TRUE(root->child(0)->child(0)->isExpanded());
}

TEST(SideBar, DraggingMovesObjectsWithinOneListOnly)
{
    Fixture f;
    CircuitDocument& doc = f.open();
    TRorazodComp* a = addComp(doc.RootList, "A.SUP");
    TRorazodComp* b = addComp(doc.RootList, "B.SUP");
    TRorazodGroup* g = addGroup(doc.RootList);
    TRorazodComp* m = addComp(g->Members, "M.SUP");
    f.bar.BuildProjectTree();
    QTreeWidgetItem* root = f.bar.ProjectTree()->topLevelItem(0);
    QTreeWidgetItem* nodeA = root->child(0);
    QTreeWidgetItem* nodeG = root->child(2);
    QTreeWidgetItem* nodeM = lineOf(lineOf(nodeG, 2), 0);

    // Another parent, or a line of a component: refused.
    EXPECT_FALSE(f.bar.AcceptsTreeDrop(nodeM, nodeA));
    EXPECT_FALSE(f.bar.MoveTreeNode(nodeM, nodeA));
    EXPECT_FALSE(f.bar.MoveTreeNode(nodeG->child(0), nodeG->child(1)));
    EXPECT_EQ(g->Members.GetItem(0), m);

    // The group goes in front of A, in the tree and in the drawing order.
    ASSERT_TRUE(f.bar.MoveTreeNode(nodeG, nodeA));
    EXPECT_EQ(doc.RootList.GetItem(0), g);
    EXPECT_EQ(doc.RootList.GetItem(1), a);
    EXPECT_EQ(doc.RootList.GetItem(2), b);
    EXPECT_EQ(root->child(0), nodeG);
    // A forward move lands in front of the target too.
    ASSERT_TRUE(f.bar.MoveTreeNode(root->child(0), root->child(2)));
    EXPECT_EQ(doc.RootList.GetItem(0), a);
    EXPECT_EQ(doc.RootList.GetItem(1), g);
    EXPECT_EQ(doc.RootList.GetItem(2), b);
    EXPECT_EQ(doc.RootList.Count(), 3);
}

TEST(SideBar, FindTheVariableOfTheCaretLine)
{
    Fixture f;
    CircuitDocument& doc = f.open();
    TRorazodComp* first = addComp(doc.RootList, "A.SUP", "R1");
    addComp(doc.RootList, "B.SUP", "X");
    TRorazodGroup* g = addGroup(doc.RootList);
    addComp(g->Members, "C.SUP", "r1");
    addComp(doc.RootList, "D.SUP", "R1");
    f.bar.SettingsToSideBar();
    f.bar.ScriptMemo()->setText("X=3\nr1 = 5*X\n");

    f.bar.ScriptMemo()->setCursorPosition(1, 2);
    f.ui.queueResult(ModalResult::No);
    f.bar.FindVariable();
    EXPECT_EQ(f.ui.messages().last(),
              QStringLiteral("The variable R1 is found in 3 components.\nOpen the first component's dialog?"));
    QAction* next = f.bar.FindNextAction();
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(next->text(), QStringLiteral("Find next (2)"));
    EXPECT_TRUE(f.host.opened.isEmpty());
    EXPECT_FALSE(first->Highlighted);
    f.bar.FindNextVariable();
    EXPECT_EQ(next->text(), QStringLiteral("Find next (1)"));
    f.bar.FindNextVariable();
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(f.bar.FoundCount(), 0);

    // Yes opens the dialogs of the found components as they are shown.
    f.bar.ScriptMemo()->setCursorPosition(0, 0);
    f.ui.queueResult(ModalResult::Yes);
    f.bar.FindVariable();
    EXPECT_EQ(f.host.opened.size(), 1);
    EXPECT_FALSE(next->isEnabled());

    f.bar.ScriptMemo()->setText("Y=1\n");
    f.bar.ScriptMemo()->setCursorPosition(0, 1);
    f.bar.FindVariable();
    EXPECT_EQ(f.ui.messages().last(), QStringLiteral("The variable Y is not found in any component."));
}

TEST(VariablesLexer, StylesNamesNumbersSpecialFormsAndComments)
{
    bool inBlock = false;
    const auto runs = VariablesLineStyles("AB=2.5E-3*@LIN %c\n", inBlock);
    const std::vector<VariablesStyleRun> expected{{2, vsName}, {1, vsOperator}, {6, vsNumber}, {1, vsOperator},
                                                  {4, vsSpecial}, {1, vsDefault}, {2, vsLineComment},
                                                  {1, vsDefault}};
    EXPECT_EQ(runs, expected);
    EXPECT_FALSE(inBlock);
    // A block comment runs across lines; the text after it belongs to its line.
    VariablesLineStyles("A=1 /* open\n", inBlock);
    EXPECT_TRUE(inBlock);
    const auto closing = VariablesLineStyles("still */B=2\n", inBlock);
    EXPECT_FALSE(inBlock);
    const std::vector<VariablesStyleRun> closed{{8, vsBlockComment}, {1, vsName}, {1, vsOperator}, {1, vsNumber},
                                                {1, vsDefault}};
    EXPECT_EQ(closing, closed);
}

TEST(SideBar, RevisionColumnFollowsEveryOtherSplitterMove)
{
    Fixture f;
    QTableWidget* grid = f.bar.RevisionGrid();
    grid->setColumnWidth(1, 100);
    f.bar.SplitterMoved(200);  // the first move only sets where the splitter stood
    EXPECT_EQ(grid->columnWidth(1), 100);
    f.bar.SplitterMoved(260);
    EXPECT_EQ(grid->columnWidth(1), 100);
    f.bar.SplitterMoved(300);
    EXPECT_EQ(grid->columnWidth(1), 140);
    f.bar.SplitterMoved(150);  // never below the minimum width
    EXPECT_EQ(grid->columnWidth(1), 140);
    f.bar.SplitterMoved(250);
    EXPECT_EQ(grid->columnWidth(1), 190);
}

}  // namespace side_bar_gui_test
