// The component data forms, offscreen: what their slots do to the component
// through the registered editors, the keys of the grids, the password
// prompt's edits, and the forms against their reviewed pictures.
#include "dialogs/compdata/gui/CompDataDialogs.h"
#include "dialogs/compdata/gui/KindDataForms.h"
#include "dialogs/compdata/gui/PasswordForm.h"
#include "model/Components.h"
#include "tests/dialogs/compdata/CompDataFixture.h"
#include "tests/support/GoldenFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace comp_data_forms_gui_test {

using namespace rz;
using namespace compdatatest;

namespace {

const char* const kGolden = "tests/dialogs/compdata/golden";

// Sizes and shows the form and lets pending events run, so that layout is done before the grab.
// RGB32 gives the comparison one fixed pixel format.
QImage render(QDialog& form)
{
    form.adjustSize();
    form.show();
    QApplication::processEvents();
    QImage image = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    form.hide();
    return image;
}

// Registers the program's forms, each run through `modal` instead of exec().
void useForms(Circuit& c, const std::function<bool(TCompDataForm&)>& modal, CompDataServices services = {})
{
    // Earlier registrations go first, so one circuit can run several forms in turn, each with its
    // own `modal`. What the callback returns decides whether EditData reports true.
    c.doc.Editors().Clear();
    RegisterCompDataDialogs(c.doc.Editors(), c.ui, services, {}, modal);
}

// Hands the key press straight to the widget, whether or not it has the focus, and returns once it
// is handled. No release event follows.
void key(QWidget* w, int k, Qt::KeyboardModifiers m = {})
{
    QKeyEvent e(QEvent::KeyPress, k, m);
    QApplication::sendEvent(w, &e);
}

// Presses OK and tells whether the form took it. A refused value leaves the result short of
// Accepted, so this returns false.
bool okAndResult(TCompDataForm& f)
{
    f.OkClick();
    return f.result() == QDialog::Accepted;
}

// Counts shapes without drawing them. Clear does not reset the count, so it is the total over the
// chart's life.
struct NullChart : ChartWindow {
    int shapes = 0;
    void Clear() override {}
    void AddShape(const ChartShape&) override { ++shapes; }
    void SetAxisTitles(const QString&, const QString&) override {}
    void ShowModal() override {}
};

} // namespace

// Grid rows count from 0, items and nodes from 1: data row 0 is read back as GetDataValue(1) and
// node row 1 as GetNode(2).
TEST(CompDataForms, GridSlotsAndKeysReachTheComponent)
{
    Circuit c;
    TRorazodComp* rlc = c.AddLibrary(QStringLiteral("RLC"));
    rlc->GetNode(1)->DeckName = QStringLiteral("BUS");
    useForms(c, [&](TCompDataForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Component: RLC"));
        EXPECT_NE(dynamic_cast<TBranchDataForm*>(&f), nullptr);
        EXPECT_FALSE(f.HelpBtn->isEnabled());
        EXPECT_FALSE(f.SupBtn->isEnabled());
        EXPECT_EQ(f.DataGrid->rowCount(), 3);
        // Enter on the last row goes to the first; Up there to the last.
        f.DataGrid->setCurrentCell(2, 2);
        key(f.DataGrid, Qt::Key_Return);
        EXPECT_EQ(f.DataGrid->currentRow(), 0);
        key(f.DataGrid, Qt::Key_Up);
        EXPECT_EQ(f.DataGrid->currentRow(), 2);
        // Ctrl+F1 in the VALUE column names the range.
        f.DataGrid->setCurrentCell(0, 2);
        // The message raised here is read with first() at the end of the test, so nothing that
        // raises a message may come before it.
        key(f.DataGrid, Qt::Key_F1, Qt::ControlModifier);
        // A seventh character is refused.
        f.NodeGrid->setCurrentCell(1, 2);
        f.NodeGrid->item(1, 2)->setText(QStringLiteral("ABCDEFG"));
        // The cell returns to its former text, here empty; the entry is not cut to six characters.
        EXPECT_EQ(f.NodeGrid->item(1, 2)->text(), QString());
        f.NodeGrid->item(1, 2)->setText(QStringLiteral("LOAD"));
        f.DataGrid->item(0, 2)->setText(QStringLiteral("47"));
        // The blanks around the label are dropped when it is stored: Caption comes out as "R1".
        f.LabelEdit->setText(QStringLiteral("  R1 "));
        QTest::mouseClick(f.CapAngleBtn, Qt::LeftButton);
        EXPECT_EQ(f.CapAngleBtn->text(), LabelArrow(90));
        f.cbHide->click();
        // isHidden tells whether the widget itself was hidden; isVisible would also be false for a
        // child of a form that is not on screen.
        EXPECT_TRUE(f.eHide->isHidden());
        return okAndResult(f);
    });
    ASSERT_TRUE(rlc->EditData());
    EXPECT_EQ(rlc->GetDataValue(1), 47);
    EXPECT_EQ(rlc->GetNode(2)->DeckName, QStringLiteral("LOAD"));
    EXPECT_EQ(rlc->Caption, QStringLiteral("R1"));
    EXPECT_EQ(rlc->CapAngl, 90);
    EXPECT_TRUE(rlc->IsHidden());
    EXPECT_TRUE(c.ui.messages().first().startsWith(QStringLiteral("Legal range is 0 to ")));
}

TEST(CompDataForms, TypingGoesIntoTheHighlightedValueAndEnterKeepsIt)
{
    // The dialog opens with its value cell highlighted: what the user types
    // goes into it, and Enter does not close the dialog over the value.
    Circuit c;
    TRorazodComp* r = c.AddLibrary(QStringLiteral("RESISTOR"));
    useForms(c, [&](TCompDataForm& f) {
        f.show();
        // Keyboard focus needs an active window; without the wait, focusWidget could still be
        // null.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        EXPECT_EQ(QApplication::focusWidget(), f.DataGrid);
        EXPECT_EQ(f.DataGrid->currentColumn(), 2);
        // Each key to where the keyboard is, as a user's keys go.
        for (char ch : {'4', '7'})
            QTest::keyClick(QApplication::focusWidget(), ch);
        // Return goes to the widget that has the focus at that moment. If it reached a default
        // button instead, the form would close and the next check would catch it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(f.isVisible()) << "Enter closed the dialog";
        EXPECT_EQ(f.DataGrid->item(0, 2)->text(), QStringLiteral("47"));
        return okAndResult(f);
    });
    ASSERT_TRUE(r->EditData());
    EXPECT_EQ(r->GetDataValue(1), 47);
}

TEST(CompDataForms, ThePointsTableShowsWithNoPointsToo)
{
    // A switch without reclosing points: the table is there to type into,
    // before Add and after the only row went.
    Circuit c;
    TRorazodComp* sw = c.AddLibrary(QStringLiteral("TSWITCH"));
    ASSERT_EQ(sw->Nonlin.PointCount(), 0);
    useForms(c, [&](TCompDataForm& f) {
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        const int page = f.pcComponent->indexOf(f.CharacteristicSheet);
        EXPECT_TRUE(f.pcComponent->isTabVisible(page));
        // isVisible needs the parents to be visible too, so the page must be the current one
        // before the table is asked.
        f.pcComponent->setCurrentIndex(page);
        QApplication::processEvents();
        EXPECT_TRUE(f.PointsGrid->isVisible());
        EXPECT_EQ(f.PointsGrid->rowCount(), 0);
        QTest::mouseClick(f.AddBtn, Qt::LeftButton);
        EXPECT_EQ(f.PointsGrid->rowCount(), 1);
        QTest::mouseClick(f.RemoveBtn, Qt::LeftButton);
        EXPECT_EQ(f.PointsGrid->rowCount(), 0);
        EXPECT_TRUE(f.PointsGrid->isVisible());
        // The callback showed the form itself, so it hides it again. Returning false makes
        // EditData return false as well.
        f.hide();
        return false;
    });
    EXPECT_FALSE(sw->EditData());
}

TEST(CompDataForms, InheritedTextIsLimeOffTheHighlightedRow)
{
    Circuit c;
    auto t = MakeTemplate(0, {{"A", 1}, {"B", 2}}, {{"N"}});
    TRorazodComp* comp = c.AddTemplate(*t, QStringLiteral("PLAIN"));
    // GetData counts from 1, so the inherited item A is grid row 0. The form therefore opens with
    // row 1 highlighted, as row 0 cannot be selected.
    comp->GetData(1)->Inherited = 1;
    useForms(c, [&](TCompDataForm& f) {
        const auto colour = [&](int row) { return f.DataGrid->item(row, 2)->foreground().color(); };
        EXPECT_EQ(f.DataGrid->currentRow(), 1);
        EXPECT_EQ(colour(0), QColor(0, 255, 0));
        // The brush style is checked because a cell with no brush of its own would still report a
        // colour.
        EXPECT_EQ(f.DataGrid->item(1, 2)->foreground().style(), Qt::NoBrush);
        // Clicking the inherited row is refused: the highlight stays where it
        // was, and so does the lime text.
        f.DataGrid->setCurrentCell(0, 2);
        EXPECT_EQ(f.DataGrid->currentRow(), 1);
        EXPECT_EQ(colour(0), QColor(0, 255, 0));
        return false;
    });
    comp->EditData();
}

TEST(CompDataForms, RefusedValueKeepsTheFormOpenAndCancelChangesNothing)
{
    Circuit c;
    TRorazodComp* rlc = c.AddLibrary(QStringLiteral("RLC"));
    const QByteArray before = c.Stream();
    useForms(c, [&](TCompDataForm& f) {
        f.DataGrid->item(1, 2)->setText(QStringLiteral("-1"));
        EXPECT_FALSE(okAndResult(f));
        // The refused text stays in the cell, so the user can correct it.
        EXPECT_EQ(f.DataGrid->item(1, 2)->text(), QStringLiteral("-1"));
        return false;
    });
    EXPECT_FALSE(rlc->EditData());
    // Comparing the project streams shows that neither the refused OK nor the cancel changed
    // anything that is saved.
    EXPECT_EQ(c.Stream(), before);
}

// The winding voltages of every saturable transformer of the library are
// asked for in the unit their items carry, the one the help names.
TEST(CompDataForms, SaturableTransformersAskTheWindingVoltageInItsUnit)
{
    for (const char* member : {"SATTRAFO", "SATTRAFO1", "TRAFO_S"}) {
        SCOPED_TRACE(member);
        Circuit c;
        TRorazodComp* trafo = c.AddLibrary(QString::fromLatin1(member));
        ASSERT_NE(trafo, nullptr);
        QString unit;
        // Takes the unit from an item whose name begins with U_; with several such items the last
        // one counts.
        for (int i = 1; i <= trafo->DataCount(); ++i)
            if (static_cast<const QString&>(trafo->GetData(i)->Name).startsWith(QStringLiteral("U_")))
                unit = trafo->GetData(i)->Unit;
        EXPECT_EQ(unit, QStringLiteral("kV"));
        QStringList headers;
        useForms(c, [&](TCompDataForm& form) {
            // A cast to a reference throws when another form was opened, so the test fails here
            // instead of going on with a null pointer.
            auto& f = dynamic_cast<TSatTrafoDataForm&>(form);
            for (int k = 0; k < f.sgSatTrafo->columnCount(); ++k)
                headers << f.sgSatTrafo->horizontalHeaderItem(k)->text();
            // Row and column headers go into one list, so the check does not depend on which side
            // of the grid names the voltage.
            for (int k = 0; k < f.sgSatTrafo->rowCount(); ++k)
                headers << f.sgSatTrafo->verticalHeaderItem(k)->text();
            return false;
        });
        trafo->EditData();
        // With the unit kV this looks for "U [kV]"; the check after it makes sure that no label in
        // plain volts is there as well.
        EXPECT_TRUE(headers.contains("U [" + unit + "]")) << headers.join("|").toStdString();
        EXPECT_FALSE(headers.contains("U [V]")) << headers.join("|").toStdString();
    }
}

TEST(CompDataForms, KindPanelsFollowTheirChoices)
{
    Circuit c;
    TRorazodComp* trafo = c.AddTemplate(*SatTrafoTemplate(QStringLiteral("SATTRAFO")), QStringLiteral("SATTRAFO"));
    useForms(c, [&](TCompDataForm& form) {
        auto& f = dynamic_cast<TSatTrafoDataForm&>(form);
        EXPECT_TRUE(f.DataGrid->isHidden());
        EXPECT_FALSE(f.SatTrafoPanel->isHidden());
        // With cpD for the first winding, the second one's phase shift box offers six entries, and
        // index 2 is stored as 1150 in item 12. The coupling therefore has to be set before the
        // index.
        f.cbCoup[0]->setCurrentIndex(cpD);
        EXPECT_EQ(f.cbPhaseShift[1]->count(), 6);
        f.cbPhaseShift[1]->setCurrentIndex(2);
        // Clicking this box brings up leR0_S, and the 5 typed there is stored in item 3.
        f.cb3leg_S->click();
        EXPECT_FALSE(f.leR0_S->isHidden());
        f.leR0_S->setText(QStringLiteral("5"));
        f.pcComponent->setCurrentIndex(1);
        EXPECT_EQ(f.PointsGrid->horizontalHeaderItem(1)->text(), QStringLiteral("Fluxlinked [Wb-T]"));
        return okAndResult(f);
    });
    ASSERT_TRUE(trafo->EditData());
    EXPECT_EQ(trafo->GetDataValue(12), 1150);
    EXPECT_EQ(trafo->GetDataValue(3), 5);

    NullChart chart;
    CompDataServices services;
    // The services hold a plain pointer, so the chart must live until the EditData call below has
    // returned.
    services.Chart = &chart;
    TRorazodComp* diode = c.AddTemplate(*DiodeTemplate(), QStringLiteral("DIODEN"));
    useForms(
        c,
        [&](TCompDataForm& form) {
            auto& f = dynamic_cast<TDiodeNDataForm&>(form);
            f.DiodeNKind->setCurrentIndex(DiodeNDataFormLogic::dkShockley);
            // The template has 15 items, of which this kind shows 7 in the grid. The kind itself
            // is stored as 2 in item 1, and the echo box as 1 in item 15.
            EXPECT_EQ(f.DataGrid->rowCount(), 7);
            EXPECT_FALSE(f.cbDiodeNExpZnO->isHidden());
            f.ViewDiodeN->click();
            f.cbDiodeNEchoOn->click();
            return okAndResult(f);
        },
        services);
    ASSERT_TRUE(diode->EditData());
    EXPECT_EQ(chart.shapes, 1);
    EXPECT_EQ(diode->GetDataValue(1), 2);
    EXPECT_EQ(diode->GetDataValue(15), 1);
}

TEST(CompDataForms, PasswordEditsTakeEightCharactersAndMismatchesEmpty)
{
    TPasswordForm single(nullptr, false);
    EXPECT_TRUE(single.meConfirm->isHidden());
    // Typed keys obey the edit's length limit: of nine characters the ninth is dropped.
    QTest::keyClicks(single.mePassword, QStringLiteral("123456789"));
    EXPECT_EQ(single.mePassword->text(), QStringLiteral("12345678"));
    EXPECT_EQ(single.mePassword->echoMode(), QLineEdit::Password);

    TPasswordForm twice(nullptr, true);
    twice.mePassword->setText(QStringLiteral("abc"));
    twice.meConfirm->setText(QStringLiteral("xyz"));
    // setText does not move the focus, so the exit slots are called by hand. Leaving the password
    // while the confirmation is "xyz" empties the confirmation; leaving the confirmation with
    // "abd" against "abc" empties both.
    twice.PasswordExit();
    EXPECT_EQ(twice.meConfirm->text(), QString());
    twice.meConfirm->setText(QStringLiteral("abd"));
    twice.ConfirmExit();
    EXPECT_EQ(twice.mePassword->text(), QString());
    EXPECT_EQ(twice.meConfirm->text(), QString());
    // Two empty edits agree, so OK is accepted and the result is empty.
    twice.OKBtn->click();
    EXPECT_EQ(twice.result(), QDialog::Accepted);
    EXPECT_TRUE(twice.Logic().Result().isEmpty());
}

// Renders the forms with fixed contents and compares them with stored pictures. The callbacks
// return false, so no edit is kept, and each useForms call replaces the one before it on the same
// circuit.
TEST(CompDataForms, FormsMatchTheirReviewedPictures)
{
    Circuit c;
    TRorazodComp* rlc = c.AddLibrary(QStringLiteral("RLC"));
    rlc->Caption = QStringLiteral("R1");
    rlc->Comment = QStringLiteral("Series branch");
    useForms(c, [&](TCompDataForm& f) {
        compareWithGolden(render(f), "base.png", kGolden);
        return false;
    });
    rlc->EditData();

    auto t = MakeTemplate(2, {{"VREF", 1}}, {{"From"}, {"To"}}, true);
    TRorazodComp* nl = c.AddTemplate(*t, QStringLiteral("NLRES"));
    nl->Nonlin.Kind = 2;
    nl->Nonlin.SetPointCount(3);
    // Pairs of x and y in the order SetValue numbers them: (0, 0), (10, 1000) and (100, 1500) go
    // to values 1 to 6.
    const double pts[6] = {0, 0, 10, 1000, 100, 1500};
    for (int i = 0; i < 6; ++i) {
        TValue v;
        v.SetFloat(pts[i]);
        nl->Nonlin.SetValue(i + 1, v);
    }
    useForms(c, [&](TCompDataForm& f) {
        // The characteristic page must be current before render, because the picture shows the
        // current page alone.
        f.pcComponent->setCurrentIndex(1);
        compareWithGolden(render(f), "characteristic.png", kGolden);
        return false;
    });
    nl->EditData();

    TRorazodComp* trafo = c.AddTemplate(*SatTrafoTemplate(QStringLiteral("SATTRAFO")), QStringLiteral("SATTRAFO"));
    // These items make the panel differ from the zeros of the template, with a negative value in
    // item 16 among them.
    trafo->SetDataValue(17, 1);
    trafo->SetDataValue(8, 2000);
    trafo->SetDataValue(12, 1030);
    trafo->SetDataValue(16, -4030);
    useForms(c, [&](TCompDataForm& f) {
        compareWithGolden(render(f), "sattrafo.png", kGolden);
        return false;
    });
    trafo->EditData();

    TRorazodComp* diode = c.AddTemplate(*DiodeTemplate(), QStringLiteral("DIODEN"));
    // The value 2 is what the Shockley choice stores, as the test of the kind panels shows.
    diode->SetDataValue(1, 2);
    useForms(c, [&](TCompDataForm& f) {
        compareWithGolden(render(f), "diode.png", kGolden);
        return false;
    });
    diode->EditData();

    // The password form needs no component, so it is built and rendered directly, here with its
    // confirmation edit.
    TPasswordForm password(nullptr, true);
    compareWithGolden(render(password), "password.png", kGolden);
}

} // namespace comp_data_forms_gui_test
