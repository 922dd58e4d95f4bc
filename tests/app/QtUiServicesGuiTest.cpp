/*
 * Checks the Qt side of the user-interface services on real widgets: the list chooser, message
 * boxes, file dialogs with their filters and remembered size, and the width of a combo box's
 * drop-down. A call that shows a modal dialog returns only when the dialog closes, so a test first
 * hands whenShown() an action and then makes the call. The polling timer fires inside the dialog's
 * event loop, and the action reads what the test needs into local variables and closes the dialog.
 */
#include "services/MsgBoxes.h"
#include "app/gui/ComboWidth.h"
#include "app/gui/QtUiServices.h"
#include "tests/support/TestFiles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

namespace qt_ui_services_gui_test {

using namespace rz;

namespace {

// Runs `act` on the first visible top-level widget of type T once the modal
// loop is running; gives up after a few seconds so a broken test cannot hang.
template <typename T>
void whenShown(std::function<void(T*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act, tries = 0]() mutable {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) {
                // Stopped before act() runs, since act() may process events and a second tick
                // would act again. deleteLater is used because the timer is still inside its own
                // signal.
                timer->stop();
                timer->deleteLater();
                act(t);
                return;
            }
        }
        // 300 ticks of 10 ms make about three seconds. The 300th tick without a match goes on to
        // the clean-up instead of returning.
        if (++tries < 300)
            return;
        timer->stop();
        timer->deleteLater();
        // Rejects the dialogs still open so that the blocked call can return; `act` is not run in
        // this case.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                d->reject();
    });
    timer->start();
}

// Halves go to the even neighbour in the default rounding mode: 58 * 7 / 4 = 101.5 gives 102, but
// 58 * 5 / 4 = 72.5 gives 72. Odd unit widths do reach this case.
int rnd(double x) { return static_cast<int>(std::nearbyint(x)); }

} // namespace

TEST(ChoiceDialog, LayoutFollowsTheDialogUnits)
{
    ChoiceDialog dlg("Template selection", "Template", {"one", "two", "three"});
    int w = 0, h = 0;
    ChoiceDialog::dialogUnits(dlg.font(), w, h);
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);

    const QRect label = dlg.promptLabel()->geometry();
    const QRect combo = dlg.comboBox()->geometry();
    const QRect ok = dlg.okButton()->geometry();
    const QRect cancel = dlg.cancelButton()->geometry();
    // Horizontal positions are quarters of the unit width and vertical ones eighths of the unit
    // height, while button sizes use fifths and tenths. With w = 6 and h = 13 the dialog is 270
    // wide, the label starts at 12, 13, the combo is 246 wide, and the buttons are 72 by 26 at 12
    // and 87, which leaves 3 pixels between them. The gaps of 5, 10 and 13 below are plain pixels
    // that do not scale.
    EXPECT_EQ(dlg.width(), rnd(180.0 * w / 4));
    EXPECT_EQ(label.left(), rnd(8.0 * w / 4));
    EXPECT_EQ(label.top(), rnd(8.0 * h / 8));
    EXPECT_LE(label.width(), rnd(164.0 * w / 4));
    EXPECT_EQ(combo.left(), label.left());
    EXPECT_EQ(combo.top(), label.top() + label.height() + 5);
    EXPECT_EQ(combo.width(), rnd(164.0 * w / 4));
    EXPECT_EQ(ok.top(), combo.top() + combo.height() + 10);
    EXPECT_EQ(cancel.top(), ok.top());
    EXPECT_EQ(ok.left(), rnd(8.0 * w / 4));
    EXPECT_EQ(cancel.left(), rnd(58.0 * w / 4));
    EXPECT_EQ(ok.width(), rnd(60.0 * w / 5));
    EXPECT_EQ(ok.height(), rnd(20.0 * h / 10));
    EXPECT_EQ(cancel.size(), ok.size());
    EXPECT_EQ(dlg.height(), cancel.top() + cancel.height() + 13);
    EXPECT_TRUE(dlg.okButton()->isDefault());
    EXPECT_FALSE(dlg.comboBox()->isEditable());
    EXPECT_EQ(dlg.comboBox()->currentIndex(), 0);
    EXPECT_EQ(dlg.windowTitle(), "Template selection");
}

TEST(ChoiceDialog, CloseBoxGivesCancelAndOkGivesTheChoice)
{
    QtUiServices ui;
    ModalResult r = ModalResult::None;
    whenShown<ChoiceDialog>([](ChoiceDialog* d) { d->close(); });
    EXPECT_EQ(ChooseFromList(ui, "Template selection", "Template", {"a", "b"}, r), -1);
    EXPECT_EQ(r, ModalResult::Cancel);

    whenShown<ChoiceDialog>([](ChoiceDialog* d) {
        d->comboBox()->setCurrentIndex(1);
        d->okButton()->click();
    });
    EXPECT_EQ(ChooseFromList(ui, "Template selection", "Template", {"a", "b"}, r), 1);
    EXPECT_EQ(r, ModalResult::Yes);

    whenShown<ChoiceDialog>([](ChoiceDialog* d) { d->cancelButton()->click(); });
    EXPECT_EQ(ui.chooseFromList("c", "p", {"a"}, r), -1);
    EXPECT_EQ(r, ModalResult::Cancel);

    whenShown<ChoiceDialog>([](ChoiceDialog* d) { d->okButton()->click(); });
    // OK on an empty list reports Yes with index -1, so a caller must test the index and not the
    // result alone.
    EXPECT_EQ(ui.chooseFromList("c", "p", {}, r), -1);  // nothing to choose
    EXPECT_EQ(r, ModalResult::Yes);
}

TEST(QtMessageBox, ShowsTheLinesAndReturnsThePressedButton)
{
    QtUiServices ui;
    QString shown;
    whenShown<QMessageBox>([&](QMessageBox* b) {
        shown = b->text();
        b->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(ShowMessageBox2(ui, "first", "", DlgType::Confirmation, mbYesNoCancel), ModalResult::No);
    EXPECT_EQ(shown, "first\n");

    whenShown<QMessageBox>([&](QMessageBox* b) {
        EXPECT_EQ(b->icon(), QMessageBox::Critical);
        EXPECT_EQ(b->buttons().size(), 1);
        b->buttons().front()->click();
    });
    EXPECT_EQ(ShowError(ui, "bad"), ModalResult::OK);

    whenShown<QMessageBox>([&](QMessageBox* b) {
        for (QAbstractButton* btn : b->buttons())
            if (btn->text() == "All")
                btn->click();
    });
    EXPECT_EQ(ui.messageBox("q", DlgType::Custom, mbYes | mbAll), ModalResult::All);

    // A question whose No is the default: Return, the hasty answer, is No.
    whenShown<QMessageBox>([](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); });
    // The key is the same in both calls; only mbDefaultNo moves the default from Yes to No.
    EXPECT_EQ(ui.messageBox("keep it?", DlgType::Warning, mbYesNo | mbDefaultNo), ModalResult::No);
    whenShown<QMessageBox>([](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); });
    EXPECT_EQ(ui.messageBox("keep it?", DlgType::Warning, mbYesNo), ModalResult::Yes);
}

// A message shown while a window that stays on top of the others is up (the
// optimisation window while it runs) comes above that window, never beneath
// it where no one could answer it.
TEST(QtMessageBox, ComesAboveAWindowThatStaysOnTop)
{
    QWidget main;
    main.show();
    QWidget onTop(&main, Qt::Tool | Qt::WindowStaysOnTopHint);
    onTop.show();
    QtUiServices ui(&main);
    QWidget* parent = nullptr;
    whenShown<QMessageBox>([&](QMessageBox* b) {
        parent = b->parentWidget();
        b->button(QMessageBox::Ok)->click();
    });
    ShowError(ui, QStringLiteral("Select the Object Function"));
    EXPECT_EQ(parent, &onTop);
    // Without one, the main window's.
    onTop.hide();
    whenShown<QMessageBox>([&](QMessageBox* b) {
        parent = b->parentWidget();
        b->button(QMessageBox::Ok)->click();
    });
    ShowError(ui, QStringLiteral("Select the Object Function"));
    // A hidden window no longer counts, though it still exists and keeps its stay-on-top flag.
    EXPECT_EQ(parent, &main);
}

TEST(QtUiServices, FileFiltersInBarFormBecomeQtFilters)
{
    // Label and pattern alternate between the bars. The pattern is added in brackets only where
    // the label does not show it already, semicolons become spaces, and *.* becomes *, which also
    // matches names without a dot.
    EXPECT_EQ(QtUiServices::toQtFilter("Project files (*.qcp)|*.qcp|All files|*.*"),
              "Project files (*.qcp);;All files (*)");
    EXPECT_EQ(QtUiServices::toQtFilter("Decks|*.zod;*.dat"), "Decks (*.zod *.dat)");
    EXPECT_EQ(QtUiServices::toQtFilter("Images (*.png)"), "Images (*.png)");
}

TEST(QtUiServices, FileDialogsShowTheirColumnsAndKeepTheSizeTheUserGave)
{
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    testsupport::writeFile(dir.path() / "net.qcp", "x");
    // Qt's dialog keeps settings of its own in the configuration folder:
    // here, not in the user's.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", (folder + QStringLiteral("/config")).toLocal8Bit());
    const QString state = folder + QStringLiteral("/state/Rorazod.state");

    // The columns of name, size, type and date each show what they hold.
    QtUiServices ui;
    ui.setStateFile(state);
    QSize opened;
    whenShown<QFileDialog>([&](QFileDialog* d) {
        // Taken before the resize below: with no state file yet this is the default size, which
        // the last part of the test compares against.
        opened = d->size();
        auto* tree = d->findChild<QTreeView*>();
        if (tree && tree->isVisible()) {
            const QHeaderView* header = tree->header();
            const QFontMetrics fm(tree->font());
            const QString date =
                QLocale::system().toString(QDateTime(QDate(2024, 12, 28), QTime(23, 58, 59)), QLocale::ShortFormat);
            // Measured in the list's own font, so the limits adapt to it: 30 average characters
            // for a name, sample texts for size and type, and a date with two-digit parts plus two
            // characters of room.
            const int needed[] = {30 * fm.averageCharWidth(),
                                  fm.horizontalAdvance(QStringLiteral("1023.9 KiB")),
                                  fm.horizontalAdvance(QStringLiteral("qcp File")),
                                  fm.horizontalAdvance(date) + 2 * fm.averageCharWidth()};
            for (int i = 0; i < 4; ++i)
                EXPECT_GE(header->sectionSize(i), needed[i]) << "column " << i;
            EXPECT_LE(header->sectionViewportPosition(3) + header->sectionSize(3), tree->viewport()->width());
        } else {
            ADD_FAILURE() << "no list of files shown";
        }
        // The dialog is enlarged and then cancelled: the size must be kept even when no file is
        // chosen.
        d->resize(opened + QSize(90, 60));
        d->reject();
    });
    EXPECT_TRUE(ui.openFileName(QStringLiteral("Open Project"), folder, QStringLiteral("Project file|*.qcp")).isEmpty());
    ASSERT_TRUE(opened.isValid());

    // The next dialog, of another kind, opens as the user left the last one ...
    QSize next;
    whenShown<QFileDialog>([&](QFileDialog* d) {
        next = d->size();
        d->reject();
    });
    ui.saveFileName(QStringLiteral("Save As"), folder + QStringLiteral("/net.qcp"), QStringLiteral("Project file|*.qcp"));
    EXPECT_EQ(next, opened + QSize(90, 60));

    // ... and so does the first of the next run.
    QtUiServices later;
    // The new object is given the same state file as `ui`, its only link to the earlier dialogs'
    // size in this test.
    later.setStateFile(state);
    whenShown<QFileDialog>([&](QFileDialog* d) {
        next = d->size();
        d->reject();
    });
    later.chooseFolder(QStringLiteral("Specify result directory"), folder);
    EXPECT_EQ(next, opened + QSize(90, 60));

    // A damaged state file gives the default size.
    testsupport::writeFile(state.toStdString(), "[FileDialog]\nWidth=-5\nHeight=lots\n");
    QtUiServices damaged;
    damaged.setStateFile(state);
    whenShown<QFileDialog>([&](QFileDialog* d) {
        next = d->size();
        d->reject();
    });
    damaged.openFileName(QStringLiteral("Open Project"), folder, QStringLiteral("Project file|*.qcp"));
    EXPECT_EQ(next, opened);
    // A null value means the variable was not set before, so it is removed; one that was set but
    // empty is put back.
    oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST(ComboWidth, DropDownWidensOnlyForWideItems)
{
    QComboBox combo;
    combo.resize(60, 20);
    combo.addItems({"a", "b"});
    FitComboDropDownWidth(&combo);
    EXPECT_EQ(combo.view()->minimumWidth(), 0);

    const QString wide = QString(40, 'W');
    combo.addItem(wide);
    FitComboDropDownWidth(&combo);
    const int expect = combo.fontMetrics().horizontalAdvance(wide) + 8;
    EXPECT_EQ(combo.view()->minimumWidth(), expect);

    combo.setMaxVisibleItems(2);
    FitComboDropDownWidth(&combo);
    // Three items with room for two need a scroll bar, so the list must be wider than the text
    // alone asks for, while the combo box itself stays 60 wide.
    EXPECT_GT(combo.view()->minimumWidth(), expect);
    EXPECT_EQ(combo.width(), 60);
}

}  // namespace qt_ui_services_gui_test
