// The forms of the group dialogs, offscreen: what their controls do, and
// the forms against their reviewed pictures.
#include "dialogs/compdata/gui/GroupDataForm.h"
#include "dialogs/groups/gui/CompressForm.h"
#include "dialogs/groups/gui/NodeForms.h"
#include "dialogs/groups/gui/SmallForms.h"
#include "model/CompEditors.h"
#include "model/Components.h"
#include "model/Groups.h"
#include "model/ObjectKinds.h"
#include "tests/dialogs/groups/GroupsFixture.h"
#include "tests/support/GoldenFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace group_forms_gui_test {

using namespace rz;
using namespace groupstest;

namespace {

// Drives the real forms offscreen, by clicks and field changes, and checks the model behind them
// as well as their pictures. The compress form is opened by the document through FormServices and
// handed back through its accept and cancel callbacks. The other forms take a function that plays
// the user while the form is open and returns the outcome, so no test waits for a person. Pictures
// are made by render and compared with the files in this directory.
const char* const kGolden = "tests/dialogs/groups/golden";

// Shows the form at its natural size and lets pending events run, so that the layout is done
// before the picture is taken. The form is hidden again at the end; a test that goes on to check
// its visibility must show it first.
QImage render(QWidget& form)
{
    form.adjustSize();
    form.show();
    QApplication::processEvents();
    // One fixed pixel format without alpha, so the comparison doesn't depend on the format the
    // platform grabs in.
    QImage image = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    form.hide();
    return image;
}

// The compress form as the document's services.
struct FormServices : EditorServices {
    // Held by reference, so the form must outlive these services.
    TCompressForm& form;
    explicit FormServices(TCompressForm& f) : form(f) {}
    bool GroupDialogVisible() const override { return form.Logic().Visible; }
    void PickComponent(TRorazodComp& comp) override { form.PickComponent(comp); }
    // The document calls this for new and existing groups alike; the flag tells them apart.
    void OpenGroup(TRorazodGroup& group, bool recompress) override { form.OpenGroup(group, recompress); }
};

} // namespace

TEST(GroupForms, CompressFormDrivesItsLogicAndMatchesItsPicture)
{
    GroupCircuit c;
    TRorazodComp* r1 = c.Add(0, {{"R", 10, 0, 0, "Ohm"}, {"L", 0.5, 0, 0, "mH"}}, {{"From"}, {"To"}}, {100, 100},
                             "R1.sup");
    TRorazodComp* r2 = c.Add(0, {{"R", 20, 0, 0, "Ohm"}}, {{"From"}, {"To"}}, {200, 100}, "R2.sup");
    QtTextInput input(nullptr);
    TCompressForm form(c.ui, input, nullptr);
    // These callbacks carry OK and Cancel to the document. They are set before Compress opens the
    // form, because it is the document that puts the finished group into the root list.
    form.Logic().OnAccept = [&](TRorazodGroup& g, bool r) { c.doc.CompressAccepted(g, r); };
    form.Logic().OnCancel = [&](TRorazodGroup& g, bool r) { c.doc.CompressCancelled(g, r); };
    FormServices services(form);
    // Must be set before Compress, which opens the form through the document's services.
    c.doc.Services = &services;
    c.Compress({r1, r2});
    ASSERT_TRUE(form.isVisible());
    form.PickComponent(*r1);
    EXPECT_EQ(form.CmpDataBox->count(), 2);
    form.DataAddBtn->click();
    EXPECT_EQ(form.GrpDataBox->count(), 1);
    EXPECT_EQ(form.CmpDataBox->currentRow(), 1) << "the list moves to the next item";
    // The first click moved the list on to L, so this one adds L. Nothing is left after it and the
    // button goes off.
    form.DataAddBtn->click();
    EXPECT_FALSE(form.DataAddBtn->isEnabled());
    form.NodeAddBtn->click();
    // Entry 0 is the free place, which opens the coordinate fields for typing.
    form.PosBox->setCurrentIndex(0);
    EXPECT_TRUE(form.lePosX->isEnabled());
    form.lePosX->setText(QStringLiteral("30"));
    // setText doesn't emit textEdited, which Qt keeps for the user's typing, so the signal is sent
    // by hand to reach the form's handler.
    emit form.lePosX->textEdited(QStringLiteral("30"));
    EXPECT_EQ(form.Logic().Working()->GetNode(1)->Position, QPoint(30, 0));
    form.leName->setText(QStringLiteral("FILTER"));
    form.mPageTexts->setPlainText(QStringLiteral("Main"));
    compareWithGolden(render(form), "compress.png", kGolden);
    form.Pages->setCurrentIndex(1);
    compareWithGolden(render(form), "compress_nodes.png", kGolden);
    // render hid the form. Without showing it again, the check after OK would pass even if OK
    // didn't close it.
    form.show();
    // Vector first, because automatic places are not offered with a bitmap icon.
    form.rbVector->click();
    form.cbAutoPos->click();
    // isVisibleTo asks whether the control would show if the form did, so the answer doesn't hang
    // on the form's own state.
    EXPECT_FALSE(form.PosBox->isVisibleTo(&form)) << "Auto pos hides the places";
    form.OkBtn->click();
    EXPECT_FALSE(form.isVisible());
    // One object is left at the root, because both components are now inside the group.
    ASSERT_EQ(c.doc.RootList.Count(), 1);
    auto* g = dynamic_cast<TRorazodGroup*>(c.doc.RootList.GetItem(0));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Id, QStringLiteral("FILTER"));
    EXPECT_EQ(g->DataCount(), 2);
    EXPECT_EQ(g->PageText, QStringLiteral("Main"));
}

TEST(GroupForms, EnterInTheCompressFormIsOk)
{
    // The dialog's default is OK, wherever the keyboard is when Enter comes.
    GroupCircuit c;
    TRorazodComp* r1 = c.Add(0, {{"R", 10, 0, 0, "Ohm"}}, {{"From"}, {"To"}}, {100, 100}, "R1.sup");
    TRorazodComp* r2 = c.Add(0, {{"R", 20, 0, 0, "Ohm"}}, {{"From"}, {"To"}}, {200, 100}, "R2.sup");
    QtTextInput input(nullptr);
    TCompressForm form(c.ui, input, nullptr);
    form.Logic().OnAccept = [&](TRorazodGroup& g, bool r) { c.doc.CompressAccepted(g, r); };
    form.Logic().OnCancel = [&](TRorazodGroup& g, bool r) { c.doc.CompressCancelled(g, r); };
    FormServices services(form);
    c.doc.Services = &services;
    c.Compress({r1, r2});
    ASSERT_TRUE(form.isVisible());
    // A widget gets the keyboard focus only in an active window, so the focus checks below have to
    // wait for that.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    // It has the keyboard, on its first list.
    EXPECT_EQ(QApplication::focusWidget(), form.CmpDataBox);
    EXPECT_TRUE(form.OkBtn->isDefault());
    // In a Qt dialog a focused button with autoDefault takes Enter for itself, so Cancel would be
    // pressed instead of OK.
    for (QPushButton* b : {form.CancelBtn, form.HelpBtn})
        EXPECT_FALSE(b->autoDefault()) << b->text().toStdString();
    // Enter from Cancel, where Tab took the keyboard, is still OK.
    form.CancelBtn->setFocus();
    // The key goes to the focused Cancel button, which passes it on to the dialog, and the dialog
    // clicks its default button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());
    // The closed form alone doesn't tell OK from Cancel. This does: cancelling would have left the
    // two components here, not one group.
    ASSERT_EQ(c.doc.RootList.Count(), 1);
    EXPECT_NE(dynamic_cast<TRorazodGroup*>(c.doc.RootList.GetItem(0)), nullptr);
}

TEST(GroupForms, NodeFormStoresAndMatchesItsPicture)
{
    GroupCircuit c;
    TRorazodComp* r = c.Add(0, {{"R", 1}}, {{"From"}, {"To"}}, {100, 100}, "R.sup");
    r->GetNode(1)->DeckName = QStringLiteral("IN");
    TNodeDataForm form(c.ui, nullptr);
    // The function plays the user while the form is open, and the result it returns decides
    // whether the node is stored.
    const bool ok = form.InputNode(*r, 1, [&](TNodeDataForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Node data"));
        EXPECT_EQ(f.NameEdit->maxLength(), 6);
        compareWithGolden(render(f), "node.png", kGolden);
        f.NameEdit->setText(QStringLiteral("X0012"));
        // This name makes OK ask a question, so the answer has to be queued before OkClick.
        c.ui.queueResult(ModalResult::Yes);
        f.OkClick();
        // Yes sends the user back to the name, so the form must not be accepted yet.
        EXPECT_NE(f.result(), QDialog::Accepted) << "Yes: change the name now";
        f.NameEdit->setText(QStringLiteral("LOAD"));
        f.GroundBtn->click();
        EXPECT_TRUE(f.spGround->isVisibleTo(&f));
        // Choosing this ground symbol sets the node's Ground to 2.
        f.spGround->click();
        f.OkClick();
        return f.result();
    });
    ASSERT_TRUE(ok);
    EXPECT_EQ(r->GetNode(1)->Ground, 2);
    // The ground wins over the name: "LOAD" was typed as well, yet the grounded node ends up
    // without a deck name, and its former "IN" is gone too.
    EXPECT_TRUE(r->GetNode(1)->DeckName.isEmpty());
}

TEST(GroupForms, ConflictFormAnswersAndMatchesItsPicture)
{
    QtNodeConflictResolver resolver(nullptr, [](TNodeConflictForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Node Conflicts"));
        // Each grid has one row more than it has names: two rows for one name here, three for two
        // below. The spare row comes last, since row 1 of the imported grid is the second name.
        EXPECT_EQ(f.sgOriginal->rowCount(), 2);
        EXPECT_EQ(f.sgImported->rowCount(), 3);
        EXPECT_TRUE(f.rbKeep->isChecked());
        EXPECT_EQ(f.leIdentifier->maxLength(), 1);
        compareWithGolden(render(f), "conflicts.png", kGolden);
        // Changes "LOAD" to "LOADX". The answer must return the edited names in their order,
        // without the spare row.
        f.sgImported->item(1, 0)->setText(QStringLiteral("LOADX"));
        f.rbBlank->setChecked(true);
        f.cbConnect->setChecked(true);
        return int(QDialog::Accepted);
    });
    NodeConflictAnswer a;
    ASSERT_TRUE(resolver.ResolveConflicts({QStringLiteral("BUS")}, {QStringLiteral("BUS"), QStringLiteral("LOAD")}, a));
    EXPECT_EQ(a.Action, NodeConflictAction::SetBlank);
    EXPECT_TRUE(a.Connect);
    EXPECT_EQ(a.Imported, (QStringList{QStringLiteral("BUS"), QStringLiteral("LOADX")}));
    // A rejected form makes the call return false, which the caller must read as no answer.
    QtNodeConflictResolver cancel(nullptr, [](TNodeConflictForm&) { return int(QDialog::Rejected); });
    EXPECT_FALSE(cancel.ResolveConflicts({}, {}, a));
}

TEST(GroupForms, GroupDataFormShowsTabsAndProtects)
{
    GroupCircuit c;
    auto made = CreateObject(ObjClass::Group, c.doc.ActiveList);
    auto* g = static_cast<TRorazodGroup*>(made.release());
    c.doc.ActiveList->AddObject(g);
    g->Id = QStringLiteral("MOTOR");
    g->PageText = QStringLiteral("Electrical\r\nMechanical");
    // RS and XS go to the first tab and J to the second, which gives the row counts of 2 and 1
    // below.
    for (auto [name, page] : {std::pair{"RS", 0}, std::pair{"XS", 0}, std::pair{"J", 1}}) {
        auto d = std::make_unique<TData>();
        d->Name = QLatin1String(name);
        d->Page = uint8_t(page);
        g->Data.Add(std::move(d));
    }
    std::vector<bool> asked;
    RegisterGroupDataDialog(
        c.doc.Editors(), c.ui, {}, {},
        [&](bool confirm) {
            // The record shows how often a password was asked for and in which way. One press that
            // sets the protection leaves a single true.
            asked.push_back(confirm);
            return QByteArray("pw");
        },
        {}, [&](TGroupDataForm& f) {
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Group: MOTOR"));
            // The form is not on screen at this point, so visibility is asked relative to it.
            EXPECT_FALSE(f.DataGrid->isVisibleTo(&f));
            EXPECT_EQ(f.tcPageControl->count(), 2);
            EXPECT_EQ(f.tcPageControl->tabText(1), QStringLiteral("Mechanical"));
            EXPECT_EQ(f.sgPageData->rowCount(), 2);
            compareWithGolden(render(f), "groupdata.png", kGolden);
            EXPECT_TRUE(f.tcPageControl->isVisibleTo(&f));
            EXPECT_GT(f.tcPageControl->minimumHeight(), 10);
            // Row 0 is the group's first item, so this value comes back from GetDataValue(1).
            f.sgPageData->item(0, 2)->setText(QStringLiteral("0.25"));
            // The 0.25 is still in the grid when the tab changes. It must be taken over here,
            // because the same grid is refilled with the other page.
            EXPECT_TRUE(f.ChangeTab(1));
            EXPECT_EQ(f.sgPageData->rowCount(), 1);
            // A real mouse click rather than click(): the logic toggles the box on the mouse
            // press, which click() doesn't send.
            QTest::mouseClick(f.ProtectBox, Qt::LeftButton);
            EXPECT_TRUE(f.ProtectBox->isChecked());
            f.OkClick();
            return f.result() == QDialog::Accepted;
        });
    ASSERT_TRUE(g->EditData());
    EXPECT_DOUBLE_EQ(g->GetDataValue(1), 0.25);
    EXPECT_TRUE(g->Protected);
    EXPECT_EQ(g->Password, QByteArray("pw"));
    EXPECT_EQ(asked, std::vector<bool>{true});
}

TEST(GroupForms, GroupDataPageMenuWaitsForTheFirstReleaseThenCopiesAndPastes)
{
    GroupCircuit c;
    auto made = CreateObject(ObjClass::Group, c.doc.ActiveList);
    auto* g = static_cast<TRorazodGroup*>(made.release());
    c.doc.ActiveList->AddObject(g);
    g->PageText = QStringLiteral("Electrical\r\nMechanical");
    // RS and XS are on page 1, so the grid shows J at first and the tab must be changed before
    // copying and pasting.
    for (auto [name, page] : {std::pair{"RS", 1}, std::pair{"XS", 1}, std::pair{"J", 0}}) {
        auto d = std::make_unique<TData>();
        d->Name = QLatin1String(name);
        d->Page = uint8_t(page);
        g->Data.Add(std::move(d));
    }
    RegisterGroupDataDialog(c.doc.Editors(), c.ui, {}, {}, {}, {}, [&](TGroupDataForm& f) {
        f.show();
        // Mouse and context menu events of a table arrive at its viewport, so the test sends them
        // there.
        QWidget* grid = f.sgPageData->viewport();
        const QPoint at(20, 10);
        // sendEvent delivers at once, so the menu's state can be read right after it. The menu is
        // hidden again so that each call starts from the same state.
        auto askMenu = [&] {
            QContextMenuEvent ev(QContextMenuEvent::Mouse, at, grid->mapToGlobal(at));
            QApplication::sendEvent(grid, &ev);
            const bool shown = f.PageMenu->isVisible();
            f.PageMenu->hide();
            return shown;
        };
        EXPECT_FALSE(askMenu()) << "held back until a button is released in the grid";
        // A release alone is enough, with no press before it; from then on the menu opens.
        QTest::mouseRelease(grid, Qt::RightButton, {}, at);
        EXPECT_TRUE(askMenu());
        EXPECT_TRUE(f.ChangeTab(1));
        f.sgPageData->item(1, 2)->setText(QStringLiteral("3"));
        f.PageCopyClick();
        // RS was not touched and shows no text, so it is copied as an empty pair of quotes.
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("\"RS\"=\"\"\r\n\"XS\"=\"3\""));
        // Lower case, out of order and partly quoted, to show that pasting by name matches the
        // names and ignores the order.
        QApplication::clipboard()->setText(QStringLiteral("xs=5\r\nrs=\"2,5\""));
        f.PagePasteByNameClick();
        EXPECT_EQ(f.sgPageData->item(1, 2)->text(), QStringLiteral("5"));
        // A single value goes to the first row, its decimal comma becoming a point. XS keeps the 5
        // pasted by name, as the value read after OK shows.
        QApplication::clipboard()->setText(QStringLiteral("1,5\r\n"));
        f.PagePasteSequenceClick();
        EXPECT_EQ(f.sgPageData->item(0, 2)->text(), QStringLiteral("1.5"));
        f.OkClick();
        f.hide();
        return f.result() == QDialog::Accepted;
    });
    ASSERT_TRUE(g->EditData());
    EXPECT_DOUBLE_EQ(g->GetDataValue(1), 1.5);
    EXPECT_DOUBLE_EQ(g->GetDataValue(2), 5);
}

TEST(GroupForms, SelectFormAndInputBox)
{
    ScriptedUiServices ui;
    TSelectForm select(ui, nullptr);
    EXPECT_EQ(select.windowTitle(), QStringLiteral("Select "));
    SelectChoice choice;
    // With no group numbers the call returns false at once, which is why no function to play the
    // user is passed.
    EXPECT_FALSE(select.SelectGroup({}, {QStringLiteral("A")}, choice)) << "nothing to offer";
    const bool ok = select.SelectGroup({QStringLiteral("0"), QStringLiteral("2")}, {QStringLiteral("RLC.sup")}, choice,
                                       [&](TSelectForm& f) {
                                           EXPECT_FALSE(f.coGroupNo->isVisibleTo(&f));
                                           f.cbSupport->click();
                                           EXPECT_TRUE(f.coSupport->isVisibleTo(&f));
                                           // The number field is checked at OK even while it is
                                           // hidden, so "x" keeps the form open.
                                           f.coGroupNo->setEditText(QStringLiteral("x"));
                                           f.OkClick();
                                           EXPECT_NE(f.result(), QDialog::Accepted);
                                           // Entry 1 is the text "2", and Order receives that
                                           // number, not the entry's index.
                                           f.coGroupNo->setCurrentIndex(1);
                                           f.OkClick();
                                           return f.result();
                                       });
    ASSERT_TRUE(ok);
    EXPECT_EQ(ui.messages(), QStringList{QStringLiteral("'x' is not a valid integer value")});
    EXPECT_TRUE(choice.ByName);
    EXPECT_FALSE(choice.ByOrder);
    EXPECT_EQ(choice.Order, 2);
    EXPECT_EQ(choice.Name, QStringLiteral("RLC.sup"));

    TMyInputBox box(nullptr);
    QString name = QStringLiteral("R");
    // OK with the text left as it was returns false, so a caller can take true to mean a new name.
    EXPECT_FALSE(box.GetInput(QStringLiteral("Data name"), 12, name, [](TMyInputBox& b) {
        EXPECT_EQ(b.windowTitle(), QStringLiteral("Data name"));
        return int(QDialog::Accepted);
    })) << "unchanged";
    EXPECT_TRUE(box.GetInput(QStringLiteral("Data name"), 4, name, [](TMyInputBox& b) {
        // Typed key by key after the "R" already there, so the field's limit applies: of "RLONGER"
        // the first 4 characters stay, "RLON".
        QTest::keyClicks(b.EditBox, QStringLiteral("LONGER"));
        return int(QDialog::Accepted);
    }));
    EXPECT_EQ(name, QStringLiteral("RLONG").left(4)) << "at most MaxLen characters";
    QString kept = QStringLiteral("K");
    EXPECT_FALSE(box.GetInput(QStringLiteral("Node name"), 12, kept, [](TMyInputBox& b) {
        b.EditBox->setText(QStringLiteral("NEW"));
        return int(QDialog::Rejected);
    }));
    // Cancelling leaves the caller's string alone, although the edit field already held "NEW".
    EXPECT_EQ(kept, QStringLiteral("K"));
}

} // namespace group_forms_gui_test
