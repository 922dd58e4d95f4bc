// The options dialog, the view options dialog, the about box and the engine
// set-up wizard, driven through their slots.
#include "tests/app/MainWindowFixture.h"

#include "app/gui/ProgramWindows.h"
#include "app/gui/options/OptionsForms.h"
#include "app/gui/options/ZodWizardForm.h"
#include "editor/gui/CircuitCanvas.h"
#include "editor/gui/CircuitWindow.h"
#include "editor/gui/MapForm.h"
#include "settings/Settings.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace rz;

// Adds the program-wide windows to the harness, for tests that reach them through Singletons().
// They are built from *main, so they are made after show() and dropped before the harness part
// holding main is destroyed.
struct WithWindows : apptest::MainWindowHarness {
    std::unique_ptr<SingletonWindows> windows;
    WithWindows()
    {
        show(900, 700);
        windows = std::make_unique<SingletonWindows>(*main);
    }
    ~WithWindows() { windows.reset(); }
};

TEST(ToolsOptions, NewBackgroundRecoloursCircuitsAndMapAndRestartsTheTimer)
{
    // Two circuits are opened so that the loops further down prove the change reaches each open
    // window and not just the active one.
    WithWindows f;
    f.main->NewCircuit();
    f.main->NewCircuit();
    f.settings->AutoSave = true;
    f.settings->AutoSaveTime = 7;
    // The main window's hooks link the form to the open circuits, the map and the autosave timer.
    // The tests that pass {} instead look just at the form and the settings.
    TToolsOptionsForm form(f.ui, *f.settings, f.main->optionsHooks(), f.main.get());
    form.Prepare();
    EXPECT_FALSE(form.ApplyButton->isEnabled());
    form.SetBackground(0x0000FFu);  // red in the settings' byte order
    // The default circuit font as the default view options leave it.
    f.settings->CircuitFont.Name = "Courier";
    f.settings->CircuitFont.Size = 14;
    f.settings->CircuitFont.Style = 2;
    // The font went straight into the settings, where no control of the form reports it, so the
    // button is enabled by hand to stand for a pending change.
    form.ApplyButton->setEnabled(true);
    form.Finish(true);
    EXPECT_EQ(f.settings->Back, 0x0000FFu);
    for (CircuitWindow* w : f.main->circuitWindows()) {
        // The settings keep red in the low byte. Read as Qt's 0xRRGGBB, 0x0000FF would be blue, so
        // a missing byte swap shows up here.
        EXPECT_EQ(w->canvas().background(), QColor(255, 0, 0));
        EXPECT_EQ(w->textFont().Name, "Courier");
        EXPECT_EQ(w->textFont().Size, 14);
        EXPECT_EQ(w->textFont().Style, 2);
    }
    EXPECT_EQ(Singletons().Map->Background(), QColor(255, 0, 0));
    EXPECT_TRUE(f.main->autoSaveTimer()->isActive());
    // The setting is in minutes and the timer in milliseconds: 7 gives 420000.
    EXPECT_EQ(f.main->autoSaveTimer()->interval(), 7 * 60000);
}

TEST(ToolsOptions, NumberBoxesAreClampedAndUlmIsStored)
{
    apptest::MainWindowHarness f;
    TToolsOptionsForm form(f.ui, *f.settings, {}, f.main.get());
    form.Prepare();
    // Qt emits textEdited for typing but not for setText(), so the signal is sent by hand. The
    // handler works from the text it carries: "0" is raised to 1 and "75" lowered to 60, and the
    // result is written back into the edit.
    emit form.AutoSaveTime->textEdited("0");
    EXPECT_EQ(form.AutoSaveTime->text(), "1");
    emit form.AutoSaveTime->textEdited("75");
    EXPECT_EQ(form.AutoSaveTime->text(), "60");
    // Text that is no number falls back to the value held by the arrows' spin box, so edit and
    // arrows stay in step.
    emit form.AutoSaveTime->textEdited("x");
    EXPECT_EQ(form.AutoSaveTime->text(), QString::number(form.AutoSaveUpDown->value()));
    emit form.Buffers->textEdited("250");
    EXPECT_EQ(form.Buffers->text(), "100");
    // Read first, because click() toggles: the stored value must be the opposite of whatever the
    // settings started with.
    const bool ulm = f.settings->ULMFMAvail;
    form.ULMFMAvail->click();
    EXPECT_TRUE(form.ApplyButton->isEnabled());
    form.Finish(true);
    EXPECT_EQ(f.settings->ULMFMAvail, !ulm);
    // The clamped 100 is stored, not the 250 that was typed.
    EXPECT_EQ(f.settings->UndoRedoSize, 100);
}

TEST(ToolsOptions, LabelsShowTheirKeyLettersAndNumberBoxesAreOneBox)
{
    apptest::MainWindowHarness f;
    TToolsOptionsForm form(f.ui, *f.settings, {}, f.main.get());
    form.Prepare();
    form.show();
    // Positions and isVisible() mean something only once the dialog is on screen and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // A label without a buddy draws its "&" as it stands.
    for (int page = 0; page < form.Pages->count(); ++page)
        for (QLabel* l : form.Pages->widget(page)->findChildren<QLabel*>()) {
            // A doubled "&&" is Qt's way to write a literal ampersand, so those are taken out
            // first. "A && B" then has none left and passes, while "&Name" keeps one and needs a
            // buddy.
            const QString t = QString(l->text()).replace(QStringLiteral("&&"), QString());
            EXPECT_TRUE(!t.contains(QLatin1Char('&')) || l->buddy()) << l->text().toStdString();
        }
    // Each number box: the edit with its arrows at its right edge, no
    // second text field beside it; the arrows step the edit's number.
    const struct {
        QLineEdit* edit;
        QSpinBox* arrows;
        int page;
    } boxes[] = {{form.AutoSaveTime, form.AutoSaveUpDown, 0}, {form.Buffers, form.BuffersUpDown, 1}};
    for (const auto& b : boxes) {
        // Widgets on a tab that is not in front count as invisible, which would let the check for
        // a hidden inner field pass without proving anything. The events processed next let the
        // page finish its layout.
        form.Pages->setCurrentIndex(b.page);
        QApplication::processEvents();
        // Both rectangles are mapped to the form, so they can be compared whatever parents the two
        // widgets have.
        const QRect e(b.edit->mapTo(&form, QPoint(0, 0)), b.edit->size());
        const QRect a(b.arrows->mapTo(&form, QPoint(0, 0)), b.arrows->size());
        // QRect::right() is the last column inside the rectangle: an edit at x 10 with width 50
        // ends at 59, so arrows that touch it start at 60.
        EXPECT_EQ(a.left(), e.right() + 1) << b.edit->text().toStdString();
        EXPECT_LT(a.width(), 30);
        // A QSpinBox carries a line edit of its own. It must stay hidden, or the number would
        // appear twice.
        const QList<QLineEdit*> fields = b.arrows->findChildren<QLineEdit*>();
        for (QLineEdit* own : fields)
            EXPECT_FALSE(own->isVisible());
        // (Down, then up: a box may start at its top, as the undo buffers do.)
        const int before = b.edit->text().toInt();
        b.arrows->stepDown();
        EXPECT_EQ(b.edit->text().toInt(), before - 1);
        b.arrows->stepUp();
        EXPECT_EQ(b.edit->text().toInt(), before);
    }
    form.grab().save(QString::fromStdString((testsupport::binaryDir() / "options_general.png").string()));
}

TEST(ToolsOptions, LoadThenCloseBoxRestoresOnlyTheSnapshotList)
{
    apptest::MainWindowHarness f;
    TSettings& s = *f.settings;
    s.AutoSave = true;
    s.Plot_Cmd = "plot-from-file";
    s.LccFileDir = "/lcc-from-file/";
    s.ProFileDir = "/projects-from-file/";
    // The file gets the first set of values and memory then gets a different one, so each later
    // check shows which of the two a setting came from.
    ASSERT_TRUE(SaveAllSettings(s, f.ui));
    s.AutoSave = false;
    s.Plot_Cmd = "plot-in-memory";
    s.LccFileDir = "/lcc-in-memory/";
    s.ProFileDir = "/projects-in-memory/";
    TToolsOptionsForm form(f.ui, s, {}, f.main.get());
    form.Prepare();
    form.Load();
    EXPECT_TRUE(s.AutoSave);
    EXPECT_EQ(form.PlotCmd->text(), "plot-from-file");
    EXPECT_TRUE(form.ApplyButton->isEnabled());
    form.Finish(false);  // the close box
    // Closing puts back AutoSave and the project folder from before Load(), while the plot command
    // and the Lcc folder keep what was read from the file.
    EXPECT_FALSE(s.AutoSave);
    EXPECT_EQ(s.ProFileDir, "/projects-in-memory/");
    EXPECT_EQ(s.Plot_Cmd, "plot-from-file");
    EXPECT_EQ(s.LccFileDir, "/lcc-from-file/");
}

TEST(ViewOptions, BandsAndModes)
{
    apptest::MainWindowHarness f;
    TViewOptionsForm form(*f.settings, f.main.get());
    // Bands has one row per colour entry, with Vmin in column 0 and Vmax in column 1, so entry 2
    // shows its Vmax at (2, 1).
    form.Fields.pPSColors[2].Vmax = 33;
    form.FieldsToControls();
    EXPECT_EQ(form.Bands->item(2, 1)->text(), "33");
    // Cells are evaluated as expressions: "abc" cannot be read and gives 0 instead of keeping 33,
    // while "2*5" gives 10.
    form.Bands->item(2, 1)->setText("abc");
    form.Bands->item(3, 0)->setText("2*5");
    form.ControlsToFields();
    EXPECT_EQ(form.Fields.pPSColors[2].Vmax, 0);
    EXPECT_EQ(form.Fields.pPSColors[3].Vmin, 10);
    // No circuit window: nothing shows.
    form.EditViewOptions(nullptr, {});
    EXPECT_FALSE(form.isVisible());
    // Defaults mode: no apply buttons; OK with a change writes the defaults.
    bool applyShown = true;
    // GlobalViewOptions() returns only after the dialog closes, so the steps are queued beforehand
    // and run in the dialog's own event loop. The buttons' visibility has to be read there, since
    // after closing they are hidden in any case.
    QTimer::singleShot(0, [&] {
        applyShown = form.ApplyButton->isVisible() || form.ApplyAllButton->isVisible();
        form.NameOn->click();
        form.OkButton->click();
    });
    const bool before = f.settings->NameOn;
    EXPECT_TRUE(form.GlobalViewOptions());
    EXPECT_FALSE(applyShown);
    EXPECT_EQ(f.settings->NameOn, !before);
}

TEST(ViewOptions, ApplyGivesTheActiveCircuitTheFont)
{
    WithWindows f;
    f.main->NewCircuit();
    f.main->NewCircuit();
    CircuitWindow* active = f.main->ActiveCircuit();
    ASSERT_NE(active, nullptr);
    const TTextFont before = active->textFont();
    // The main window hands out no pointer to its dialog, so the queued step looks for the visible
    // form among the top-level widgets.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<TViewOptionsForm*>(w); form && form->isVisible()) {
                QFont chosen(QStringLiteral("Courier"), 15);
                chosen.setBold(true);
                form->Fields.pFont = chosen;
                // Setting the field directly bypasses the controls, so the change has to be
                // flagged by hand before Apply().
                form->Changed = true;
                form->Apply();
                form->OkButton->click();
            }
    });
    f.main->EditViewOptions();
    EXPECT_EQ(active->textFont().Name, "Courier");
    EXPECT_EQ(active->textFont().Size, 15);
    // Bold alone is stored as Style 1. A QFont carries no colour, so the circuit's text colour
    // must stay as it was.
    EXPECT_EQ(active->textFont().Style, 1);
    EXPECT_EQ(active->textFont().Color, before.Color);
    for (CircuitWindow* w : f.main->circuitWindows()) {
        if (w != active) {
            EXPECT_EQ(w->textFont(), before);
        }
    }
}

TEST(OptionsDialogs, HelpContexts)
{
    apptest::MainWindowHarness f;
    std::vector<int> asked;
    auto record = [&asked](int context) { asked.push_back(context); };
    TToolsOptionsForm tools(f.ui, *f.settings, {}, f.main.get());
    tools.ShowHelp = record;
    QPushButton* help = nullptr;
    for (QPushButton* b : tools.findChildren<QPushButton*>())
        if (b->text() == "&Help")
            help = b;
    ASSERT_NE(help, nullptr);
    for (int page = 0; page < tools.Pages->count(); ++page) {
        tools.Pages->setCurrentIndex(page);
        help->click();
    }
    // One context per tab, in tab order: page 0 asks for 21001 and page 3 for 21004.
    EXPECT_EQ(asked, std::vector<int>({21001, 21002, 21003, 21004}));
    // F1 opens the section of the tab in front, not the top of the page.
    tools.show();
    QApplication::setActiveWindow(&tools);
    for (int page = 0; page < tools.Pages->count(); ++page) {
        tools.Pages->setCurrentIndex(page);
        QTest::keyClick(tools.Pages->tabBar(), Qt::Key_F1);
        // Looking at the last entry is enough: the clicks above ended on 21004 and each page
        // expects a number other than the one before it, so an F1 that does nothing fails at once.
        EXPECT_EQ(asked.back(), 21001 + page);
    }
    tools.close();

    // Emptied so that the final comparison sees just the view options, the about box and the
    // wizard, in that order.
    asked.clear();
    TViewOptionsForm view(*f.settings, f.main.get());
    view.ShowHelp = record;
    for (QPushButton* b : view.findChildren<QPushButton*>())
        if (b->text() == "&Help")
            b->click();
    TAboutBox about;
    about.ShowHelp = record;
    about.show();
    QApplication::setActiveWindow(&about);
    QTest::keyClick(&about, Qt::Key_F1);
    TZodWizardForm wizard(f.ui, *f.settings, f.main.get());
    wizard.ShowHelp = record;
    for (QPushButton* b : wizard.findChildren<QPushButton*>())
        if (b->text().contains("Help"))
            b->click();
    EXPECT_EQ(asked, std::vector<int>({20305, 101, 20214}));
    EXPECT_TRUE(f.ui.messages().isEmpty());
}

TEST(AboutBox, VersionTextSetWhenShown)
{
    TAboutBox about;
    EXPECT_EQ(about.windowTitle(), "About Rorazod");
    about.show();
    EXPECT_EQ(about.VersionText(), "Linux version 7.7p4");
}

TEST(ZodWizard, EdgeCasesDetectBitsAndSave)
{
    apptest::MainWindowHarness f;
    TSettings& s = *f.settings;
    s.EnvVarList = QStringList{"A=1"};
    s.DefaultHeader.AutoError = true;
    // Bit i belongs to Detect[i]: 0b10101 sets bits 0, 2 and 4, so boxes 0 and 4 are ticked and
    // box 1 is not.
    s.DefaultHeader.AutoErrorCode = 0b10101;
    s.ZodFileDir = "/results";
    s.Zod_Cmd = "/opt/zod/bin/zod.sh";
    // An empty folder is what the wizard shows as "set externally".
    s.ZodDir.clear();
    TZodWizardForm form(f.ui, s, f.main.get());
    form.SetValues(ZodWizardFromSettings(s, nullptr));
    EXPECT_EQ(form.Results->text(), "/results/");
    EXPECT_TRUE(form.SetExternally->isChecked());
    EXPECT_TRUE(form.Detect[0]->isChecked());
    EXPECT_FALSE(form.Detect[1]->isChecked());
    EXPECT_TRUE(form.Detect[4]->isChecked());
    EXPECT_EQ(form.Grid->rowCount(), 1);
    // Delete the only variable: the grid hides; OK gives an empty list.
    form.Grid->setCurrentCell(0, 0);
    form.DeleteVariable();
    EXPECT_TRUE(form.Grid->isHidden());
    ApplyZodWizard(form.Values(), s, nullptr);
    EXPECT_TRUE(s.EnvVarList.isEmpty());
    // New then Cancel: an empty row, written as "=".
    form.NewVariable();
    ApplyZodWizard(form.Values(), s, nullptr);
    // A row is written as name, "=", value, so two empty cells leave a bare "=".
    EXPECT_EQ(s.EnvVarList, QStringList({"="}));
    // New with both texts.
    f.ui.queueInput("ZEBDIR2");
    f.ui.queueInput("/x");
    form.NewVariable();
    form.Detect[1]->setChecked(true);
    form.Detect[4]->setChecked(false);
    form.SetExternally->setChecked(false);
    form.SameAsSolver->setChecked(true);
    ApplyZodWizard(form.Values(), s, nullptr);
    EXPECT_EQ(s.EnvVarList, QStringList({"=", "ZEBDIR2=/x"}));
    // From 0b10101, ticking box 1 adds bit 1 and clearing box 4 removes bit 4. Bit 2 was not
    // touched, which leaves 0b00111.
    EXPECT_EQ(s.DefaultHeader.AutoErrorCode, 0b00111);
    // The folder is the engine's path up to and including its last slash, so "/opt/zod/bin/zod.sh"
    // gives "/opt/zod/bin/".
    EXPECT_EQ(s.ZodDir, "/opt/zod/bin/");
    // The box shown and not ticked: the folder edit with a delimiter.
    form.SameAsSolver->setChecked(false);
    form.Folder->setText("/gnu");
    ApplyZodWizard(form.Values(), s, nullptr);
    EXPECT_EQ(s.ZodDir, "/gnu/");
    EXPECT_FALSE(s.ZodDirSameAsSolver);
    // Set externally hides the box: it decides nothing, its state is kept.
    form.SameAsSolver->setChecked(true);
    form.SetExternally->setChecked(true);
    EXPECT_TRUE(form.SameAsSolver->isHidden());
    ApplyZodWizard(form.Values(), s, nullptr);
    EXPECT_TRUE(s.ZodDir.isEmpty());
    EXPECT_TRUE(s.ZodDirSameAsSolver);
    // Undone so that the steps after this one no longer run with the folder set externally.
    form.SetExternally->setChecked(false);
    // With no circuit window only the defaults change; with one its folder too.
    QString circuitDir = "/old/";
    form.Results->setText("/new/");
    ApplyZodWizard(form.Values(), s, &circuitDir);
    EXPECT_EQ(circuitDir, "/new/");
    EXPECT_EQ(s.ZodFileDir, "/new/");
    // Save writes the settings file and names it (the engine named is kept
    // although it is not there).
    f.ui.queueResult(ModalResult::Yes);
    form.Save();
    ASSERT_FALSE(f.ui.messages().isEmpty());
    EXPECT_EQ(f.ui.messages().last(), "Saved to " + SettingsFileForWriting());
    EXPECT_TRUE(QFileInfo::exists(SettingsFileForWriting()));
}

TEST(ZodWizard, SaysWhenNoEngineIsSetAndAsksAboutOneThatIsNotThere)
{
    apptest::MainWindowHarness f;
    TSettings& s = *f.settings;
    s.Zod_Cmd.clear();
    TZodWizardForm form(f.ui, s, f.main.get());
    form.SetValues(ZodWizardFromSettings(s, nullptr));
    form.show();
    EXPECT_TRUE(form.SolverNote->isVisible());
    EXPECT_TRUE(form.SolverNote->text().startsWith("No engine is set")) << form.SolverNote->text().toStdString();
    // Leaving it empty is the user's choice: OK asks nothing.
    form.accept();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(f.ui.messages().isEmpty());

    const QString missing = apptest::q(f.dir.path()) + "/nowhere/zod";
    // The accept() above closed the dialog, so it is shown again before the next case.
    form.show();
    form.Solver->setText(missing);
    EXPECT_EQ(form.SolverNote->text(), "The program " + missing + " does not exist.");
    f.ui.queueResult(ModalResult::No);
    // The earlier accept() left Accepted as the result. Without this reset the check after the
    // refused OK could not tell a new acceptance from the old one.
    form.setResult(QDialog::Rejected);
    form.accept();
    ASSERT_EQ(f.ui.messages().size(), 1);
    EXPECT_EQ(f.ui.messages().first(), "The program " + missing + " does not exist.\nKeep it as the engine?");
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(form.result(), QDialog::Accepted);
    // Saving asks the same.
    f.ui.queueResult(ModalResult::No);
    form.Save();
    // Messages add up until clear(), so this second one is the question asked by Save(). The
    // answer No must stop it before the settings file is written.
    EXPECT_EQ(f.ui.messages().size(), 2);
    EXPECT_FALSE(QFileInfo::exists(SettingsFileForWriting()));
    f.ui.queueResult(ModalResult::Yes);
    form.accept();
    EXPECT_EQ(form.result(), QDialog::Accepted);

    // A program that is there: no note, no question.
    f.ui.clear();
    form.show();
    // /bin/sh stands for a program that exists. No answer is queued, and the empty message list at
    // the end shows that none was needed.
    form.Solver->setText("/bin/sh");
    EXPECT_TRUE(form.SolverNote->isHidden());
    form.accept();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(f.ui.messages().isEmpty());
}

} // namespace
