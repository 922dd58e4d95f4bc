// The case tools' commands in the main window: enabled with a circuit (the
// line tools with a selection), "Edit Commands" rebuilding the command
// actions, the settings dialog storing its values, and the Output Manager
// keeping its edits while a deck is written.
#include "app/gui/CaseTools.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ProgramWindows.h"
#include "app/gui/SideBar.h"
#include "editor/CircuitDocument.h"
#include "editor/gui/CircuitWindow.h"
#include "runs/OutputTable.h"
#include "model/Variables.h"
#include "model/Components.h"
#include "model/decorations/Text.h"
#include "runs/gui/CommandsForm.h"
#include "runs/gui/OutputForm.h"
#include "runs/gui/ZodSettingsForm.h"
#include "tests/app/MainWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <Qsci/qsciscintilla.h>

#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace rz;

// Runs fn on the next modal dialog of type T once it shows.
template <class T>
void whenShown(std::function<void(T&)> fn)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            if (auto* t = dynamic_cast<T*>(d)) {
                timer->stop();
                timer->deleteLater();
                fn(*t);
            }
    });
    timer->start();
}

TEST(case_dialogs, TheFiveActionsEnableWithACircuit)
{
    apptest::MainWindowHarness f;
    f.show(800, 600);
    const char* const names[] = {"aZodSettings", "aOutput", "aLineCheck", "aLinePhasors", "aEditCommands"};
    f.main->UpdateActions();
    for (const char* n : names) {
        EXPECT_FALSE(f.main->missingActions().contains(QString::fromLatin1(n))) << n;
        EXPECT_FALSE(f.action(n)->isEnabled()) << n;
    }
    CircuitWindow* w = f.main->NewCircuit();
    auto* t = new TRorazodText(w->document().ActiveList);
    w->document().ActiveList->AddObject(t);
    w->document().SelectList.Add(t);
    f.main->UpdateActions();
    for (const char* n : names)
        EXPECT_TRUE(f.action(n)->isEnabled()) << n;
}

TEST(case_dialogs, EditCommandsRebuildsTheCommandActions)
{
    apptest::MainWindowHarness f;
    f.show(800, 600);
    f.main->NewCircuit();
    f.main->UpdateActions();
    EXPECT_FALSE(f.action("aCommand0")->isVisible());
    whenShown<TCommandsForm>([](TCommandsForm& d) {
        d.sbNew->click();
        d.CurrentName->setText(QStringLiteral("Listing"));
        d.sbUpdate->click();
        d.spExit->click();
    });
    f.action("aEditCommands")->trigger();
    EXPECT_EQ(f.settings->BatchJobCount, 1);
    EXPECT_TRUE(f.action("aCommand0")->isVisible());
    EXPECT_EQ(f.action("aCommand0")->text(), QStringLiteral("Listing"));
}

TEST(case_dialogs, TheSettingsDialogStoresItsValues)
{
    apptest::MainWindowHarness f;
    f.show(800, 600);
    auto windows = std::make_unique<SingletonWindows>(*f.main);
    CircuitWindow* w = f.main->NewCircuit();
    w->document().Header.Tmax = 0.25;
    f.main->SettingsToSideBar(*w);
    whenShown<TZodSettingsForm>([](TZodSettingsForm& d) {
        static_cast<QLineEdit*>(d.control(QStringLiteral("eDeltaT")))->setText(QStringLiteral("1/50/200"));
        static_cast<QLineEdit*>(d.control(QStringLiteral("eTmax")))->setText(QStringLiteral("abc"));
        d.PSimEdit->clear();
        d.OkBtnClick();
    });
    f.main->mdiArea()->setActiveSubWindow(w);
    ASSERT_EQ(f.main->ActiveCircuit(), w);
    f.main->UpdateActions();
    f.action("aZodSettings")->trigger();
    EXPECT_TRUE(f.ui.messages().isEmpty()) << f.ui.messages().join(u'|').toStdString();
    EXPECT_DOUBLE_EQ(w->document().Header.DeltaT, 1e-4);
    EXPECT_EQ(w->document().Header.Tmax, 0.25);
    EXPECT_EQ(w->document().Vars.NumSim(), 1);
    windows.reset();
}

TEST(case_dialogs, TheOutputManagerKeepsItsEditsWhileADeckIsWritten)
{
    apptest::MainWindowHarness f;
    f.show(800, 600);
    auto windows = std::make_unique<SingletonWindows>(*f.main);
    CircuitWindow* w = f.main->NewCircuit();
    CircuitDocument& doc = w->document();
    doc.Header.Nenerg = 5;
    auto* c = new TRorazodComp(ObjClass::Comp, &doc.RootList);
    doc.RootList.AddObject(c);
    c->Kind = 0;
    c->SupportName = QStringLiteral("RLC");
    c->OutputEnable = true;
    c->Output = 2;
    c->SetNodeCount(2);
    for (int n = 0; n < 2; ++n) {
        TNode& node = *c->Nodes.GetItem(n);
        node.NumPhases = 1;
        node.Enabled = true;
        node.DeckName = n == 0 ? QStringLiteral("NA") : QStringLiteral("NB");
        node.UserNamed = true;
    }
    TOutputForm* out = Singletons().Output;
    ASSERT_NE(out, nullptr);
    out->EditOutput(doc);
    ASSERT_EQ(out->Table().Count(), 1);
    out->OutputGrid->item(0, 3)->setCheckState(Qt::Checked);
    out->OutputGrid->item(0, 5)->setText(QStringLiteral("3"));
    // The deck's table is its own: the window's edits stay, the deck has
    // nothing to tabulate (no request is on yet).
    EXPECT_TRUE(GetStatisticalTabulation(doc.RootList, doc.Header).isEmpty());
    EXPECT_EQ(out->OutputGrid->item(0, 5)->text(), QStringLiteral("3"));
    EXPECT_EQ(out->OutputGrid->item(0, 3)->checkState(), Qt::Checked);
    // Its columns say what they are, also after a circuit of three columns.
    const auto headers = [out] {
        QStringList h;
        for (int i = 0; i < out->OutputGrid->columnCount(); ++i)
            h << out->OutputGrid->horizontalHeaderItem(i)->text();
        return h;
    };
    EXPECT_EQ(headers(), (QStringList{"Type", "From", "To", "On", "Pu scaling", "Group"}));
    // A tool window of the main window, wholly on the screen; not above
    // every window of the program (a dialog opened after it stays seen).
    EXPECT_TRUE(out->windowFlags().testFlag(Qt::Tool));
    EXPECT_FALSE(out->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(out->screen()->availableGeometry().contains(out->frameGeometry()));
    out->OKBtn->click();
    EXPECT_EQ(c->GetStatTab(0).Bytes[0], 1);
    EXPECT_EQ(c->GetStatTab(0).Bytes[2], 3);
    EXPECT_FALSE(GetStatisticalTabulation(doc.RootList, doc.Header).isEmpty());
    doc.Header.Nenerg = 0;
    out->EditOutput(doc);
    EXPECT_EQ(headers(), (QStringList{"Type", "From", "To"}));
    doc.Header.Nenerg = 5;
    out->EditOutput(doc);
    EXPECT_EQ(headers(), (QStringList{"Type", "From", "To", "On", "Pu scaling", "Group"}));
    // Escape closes it as Cancel does: nothing stored.
    out->OutputGrid->item(0, 5)->setText(QStringLiteral("9"));
    QTest::keyClick(out, Qt::Key_Escape);
    EXPECT_FALSE(out->isVisible());
    EXPECT_EQ(c->GetStatTab(0).Bytes[2], 3);
    windows.reset();
}

// Typed into a cell as a user types: the editor opened with a double
// click, the text, Return.
void typeInCell(QTableWidget& grid, int row, int col, const QString& text)
{
    const QPoint p = grid.visualRect(grid.model()->index(row, col)).center();
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, p);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

TEST(case_dialogs, TheOutputManagersPreviewShowsWhatTheDeckWillHold)
{
    // Two power requests put in one group, the first with a per-unit base
    // and the second without: OK keeps the last row's (none), and the
    // Preview shows the cards the deck then holds.
    apptest::MainWindowHarness f;
    f.show(800, 600);
    auto windows = std::make_unique<SingletonWindows>(*f.main);
    f.action("aNew")->trigger();
    CircuitWindow* w = f.main->ActiveCircuit();
    ASSERT_NE(w, nullptr);
    CircuitDocument& doc = w->document();
    doc.Header.Nenerg = 5;
    int x = 0;
    for (const char* names : {"N5N6", "N7N8"}) {
        auto* c = new TRorazodComp(ObjClass::Comp, &doc.RootList);
        doc.RootList.AddObject(c);
        c->Pos = QPoint(x += 200, 0);
        c->SupportName = QStringLiteral("RLC");
        c->OutputEnable = true;
        c->Output = 4;
        c->SetNodeCount(2);
        for (int n = 0; n < 2; ++n) {
            TNode& node = *c->Nodes.GetItem(n);
            node.NumPhases = 1;
            node.Enabled = true;
            node.DeckName = QString::fromLatin1(names).mid(2 * n, 2);
            node.Position = QPoint(n == 0 ? -20 : 20, 0);
            node.UserNamed = true;
        }
    }
    f.main->UpdateActions();
    f.action("aOutput")->trigger();
    TOutputForm* out = Singletons().Output;
    ASSERT_TRUE(out && out->isVisible());
    QTableWidget& grid = *out->OutputGrid;
    ASSERT_EQ(grid.rowCount(), 4);  // power B and energy B of each
    ASSERT_EQ(grid.item(0, 0)->text(), QStringLiteral("power B"));
    ASSERT_EQ(grid.item(1, 0)->text(), QStringLiteral("power B"));
    for (int r : {0, 1})
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(r, 3)).center());
    typeInCell(grid, 0, 5, QStringLiteral("1"));
    typeInCell(grid, 0, 4, QStringLiteral("2.5E5"));
    typeInCell(grid, 1, 5, QStringLiteral("1"));
    EXPECT_EQ(grid.item(1, 4)->text(), QString());

    QString shown;
    whenShown<QDialog>([&shown](QDialog& d) {
        if (auto* memo = d.findChild<QPlainTextEdit*>())
            shown = memo->toPlainText();
        d.reject();
    });
    out->PreviewBtn->click();
    ASSERT_FALSE(shown.isEmpty());
    out->OKBtn->click();
    const QString deck = GetStatisticalTabulation(doc.RootList, doc.Header);
    EXPECT_EQ(shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
              QString(deck).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_TRUE(deck.startsWith(QStringLiteral("-3            N5    N6    N7    N8    \r\n"))) << deck.toStdString();
    doc.SetModified(false);
    windows.reset();
}

TEST(case_dialogs, ExpressionsSetFromOutsideReachTheSideBarsVariablesText)
{
    apptest::MainWindowHarness f;
    f.show(800, 600);
    CircuitWindow* w = f.main->NewCircuit();
    f.main->mdiArea()->setActiveSubWindow(w);
    TVariables& vars = w->document().Vars;
    vars.SetText(QStringLiteral("R1=5\nL1=2"));
    vars.Evaluate(1, false, -1, -1);
    f.main->SettingsToSideBar(*w);
    // As an optimisation sets its variables: the side bar follows, so that
    // its text written back keeps the file form.
    vars.SetExpression(1, QStringLiteral("@FILE GA.txt 1"));
    EXPECT_TRUE(f.main->sideBar()->ScriptMemo()->text().contains(QStringLiteral("@FILE GA.txt 1")));
    f.main->SideBarToSettings(*w);
    EXPECT_TRUE(vars.GetText().contains(QStringLiteral("@FILE GA.txt 1")));
}

} // namespace
