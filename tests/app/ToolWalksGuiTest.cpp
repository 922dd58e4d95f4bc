// The tools a user reaches from the main window's menus, walked with the
// menu, the keys and the mouse only: the bitmap editor of Tools opens a
// support file by Ctrl+O, refuses a vector drawing, draws cells with the
// pen, saves by Ctrl+S and leaves by its menu; the engine set-up wizard
// (F10) asks about a program that is not there, No being the default, and
// takes one that is.
#include "app/gui/MainWindow.h"
#include "dialogs/icons/BitmapIconLogic.h"
#include "dialogs/icons/gui/IconForm.h"
#include "model/ComponentLibrary.h"
#include "model/Template.h"
#include "settings/Settings.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tool_walks_gui_test {

using namespace rz;
using apptest::q;

namespace {

QAction* menuEntry(QMenuBar* bar, const QString& menu, const QString& entry)
{
    for (QAction* m : bar->actions())
        if (m->menu() && m->text() == menu)
            for (QAction* a : m->menu()->actions())
                if (a->text() == entry)
                    return a;
    return nullptr;
}

// Each step waits until a modal dialog shows, then acts in it.
bool walkModal(const std::vector<std::function<void(QWidget&)>>& steps, const std::function<void()>& open)
{
    size_t next = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg || next >= steps.size())
            return;
        steps[next++](*dlg);
    });
    timer.start();
    open();
    (void)QTest::qWaitFor([&] { return next >= steps.size() && !QApplication::activeModalWidget(); }, 15000);
    timer.stop();
    while (QWidget* dlg = QApplication::activeModalWidget())
        dlg->close();
    return next >= steps.size();
}

QString supportFile(const std::filesystem::path& path, bool vector)
{
    TTemplate t;
    if (vector) {
        t.MakeDefaultIcon(false);
        t.Image.EditIcon().IsVector = true;
    } else {
        IconBitmap cells;
        cells.fill(250);
        t.Image.EditIcon().SetBitmap(cells);
    }
    const QString name = q(path);
    EXPECT_TRUE(t.SaveToFile(name, false));
    return name;
}

} // namespace

TEST(ToolWalks, TheBitmapEditorOfTheToolsMenuOpensDrawsAndSaves)
{
    apptest::MainWindowHarness f;
    f.show(900, 700);
    testsupport::TempDir files;
    // Writing a support file takes a library name, as the program has one.
    ComponentLibrary().Open(q(files / "none.scl"));
    const QString bitmap = supportFile(files / "PLAIN.SUP", false);
    const QString drawing = supportFile(files / "DRAWN.SUP", true);
    QAction* entry = menuEntry(f.main->menuBar(), QStringLiteral("&Tools"), QStringLiteral("&Bitmap Editor"));
    ASSERT_NE(entry, nullptr);

    QString titleAfterDrawing, titleAfterBitmap;
    const bool walked = walkModal(
        {[&](QWidget& form) {
             // The drawing is refused: the editor says what it is and opens nothing.
             f.ui.queueFileName(drawing);
             QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
             titleAfterDrawing = form.windowTitle();
             f.ui.queueFileName(bitmap);
             QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
             titleAfterBitmap = form.windowTitle();
             // Two cells drawn with the pen, then saved and left.
             auto* grid = form.findChild<IconCellGrid*>(QStringLiteral("IconGrid"));
             ASSERT_NE(grid, nullptr);
             for (const QPoint c : {QPoint(4, 4), QPoint(20, 20)})
                 QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellCentre(c));
             QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
             for (QAction* a : form.findChildren<QAction*>())
                 if (a->objectName() == QLatin1String("CancelItem"))
                     a->trigger();
         }},
        [&] { entry->trigger(); });
    EXPECT_TRUE(walked);
    EXPECT_FALSE(titleAfterDrawing.contains(QStringLiteral("DRAWN"))) << titleAfterDrawing.toStdString();
    EXPECT_TRUE(titleAfterBitmap.endsWith(QStringLiteral("PLAIN.SUP"))) << titleAfterBitmap.toStdString();
    EXPECT_FALSE(f.ui.messages().isEmpty());

    TTemplate back;
    ASSERT_TRUE(back.LoadFromFile(f.ui, bitmap, false));
    const IconRecord cells = back.Image.Icon().GetBitmap();
    EXPECT_EQ(cells[41 * 4 + 4], BitmapIconEditor::kBlack) << "the pen's cell";
    EXPECT_EQ(cells[41 * 20 + 20], BitmapIconEditor::kBlack);
    EXPECT_EQ(cells[41 * 5 + 5], 250);
    TTemplate untouched;
    ASSERT_TRUE(untouched.LoadFromFile(f.ui, drawing, false));
    EXPECT_TRUE(untouched.Image.Icon().IsVector);
    CloseComponentLibrary();
}

TEST(ToolWalks, TheEngineWizardAsksAboutAMissingProgramWithNoForDefault)
{
    apptest::MainWindowHarness f;
    f.show(900, 700);
    f.main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.main.get()));
    const QString missing = q(f.dir.path()) + "/nowhere/zod";
    bool openAfterNo = false;
    const auto solverField = [](QWidget& dlg) -> QLineEdit* {
        for (QGroupBox* g : dlg.findChildren<QGroupBox*>())
            if (g->title().startsWith(QStringLiteral("Step 1")))
                return g->findChild<QLineEdit*>();
        return nullptr;
    };
    const auto okButton = [](QWidget& dlg) {
        auto* box = dlg.findChild<QDialogButtonBox*>();
        return box ? box->button(QDialogButtonBox::Ok) : nullptr;
    };
    const bool walked = walkModal(
        {[&](QWidget& dlg) {
             QLineEdit* solver = solverField(dlg);
             ASSERT_NE(solver, nullptr);
             solver->setFocus();
             QTest::keyClick(solver, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(solver, missing);
             // Nothing answered but the default: the question's No.
             QTest::mouseClick(okButton(dlg), Qt::LeftButton);
             openAfterNo = dlg.isVisible();
             QTest::keyClick(solver, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(solver, QStringLiteral("/bin/sh"));
             QTest::mouseClick(okButton(dlg), Qt::LeftButton);
         }},
        [&] { QTest::keyClick(f.main.get(), Qt::Key_F10); });
    EXPECT_TRUE(walked);
    EXPECT_TRUE(openAfterNo);
    ASSERT_EQ(f.ui.questions().size(), 1);
    EXPECT_EQ(f.ui.questions()[0].text, "The program " + missing + " does not exist.\nKeep it as the engine?");
    EXPECT_TRUE(f.ui.questions()[0].buttons & mbDefaultNo);
    EXPECT_EQ(f.settings->Zod_Cmd, QStringLiteral("/bin/sh"));
}

} // namespace tool_walks_gui_test
