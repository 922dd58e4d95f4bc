// The machine forms offscreen: their slots through the registered editors,
// and the "Masses", "Rotor" and "Governor" pages against reviewed pictures.
#include "dialogs/machines/gui/MachineDialogs.h"
#include "dialogs/machines/gui/MachineForms.h"
#include "model/Components.h"
#include "model/components/SM.h"
#include "tests/dialogs/machines/MachinesFixture.h"
#include "tests/support/GoldenFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QPainter>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace machine_forms_test {

using namespace rz;
using namespace compdatatest;

// Replaces the real fit by a fixed result, so the test can follow one known value from the button
// click through the copied coils into the stored machine.
class FakeFitter : public InductionFitter {
public:
    int calls = 0;
    bool OptInductionMachine(TRorazodComp& comp) override
    {
        ++calls;
        // With 0.02 in item 26 the coil text begins "0.02; 0.02", because that one value serves
        // both axes, and the machine holds 0.02 after OK.
        comp.SetDataValue(26, 0.02);
        return true;
    }
};

// Records each diagram as "caption:tag", for example "Governor control:4", so that one string
// comparison checks both arguments.
class FakeDiagrams : public DiagramViewer {
public:
    QStringList shown;
    int hidden = 0;
    void ShowDiagram(const QString& caption, int tag) override { shown << caption + u':' + QString::number(tag); }
    void Hide() override { ++hidden; }
};

// Replaces whatever dialogs the circuit had with the machine forms, and `modal` runs where the
// form would wait for the user. Clearing first lets one test call this several times on the same
// circuit, each time with another script.
void useForms(Circuit& c, const std::function<bool(TCompDataForm&)>& modal, MachineServices machines = {})
{
    c.doc.Editors().Clear();
    MachineModals modals;
    modals.Data = modal;
    RegisterMachineDialogs(c.doc.Editors(), c.ui, {}, {}, modals, machines);
}

// Shows the form, turns to `sheet` and lets the pending layout and paint events run before
// grabbing, since otherwise the picture could miss them. The fixed pixel format keeps alpha out of
// the comparison. The form stays shown afterwards.
QImage page(TCompDataForm& f, QTabWidget* tabs, QWidget* sheet)
{
    f.adjustSize();
    f.show();
    tabs->setCurrentWidget(sheet);
    QApplication::processEvents();
    QImage img = sheet->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return img;
}

TEST(MachineForms, SynchronousMachineMassesPage)
{
    Circuit c;
    auto* sm = static_cast<TRorazodSM*>(c.AddLibrary(QStringLiteral("SM")));
    // Three masses give three grid rows, and the last one has no shaft section to a following
    // mass, hence the "-" in its column 4.
    sm->SetMassCount(3);
    useForms(c, [](TCompDataForm& f) {
        auto& form = static_cast<TSMDataForm&>(f);
        EXPECT_EQ(form.sgMasses->rowCount(), 3);
        EXPECT_EQ(form.sgMasses->item(2, 4)->text(), "-");
        EXPECT_EQ(form.udRotor->maximum(), 3);
        form.sgMassOutput->setCurrentCell(0, 0);
        // Space toggles the output of the current cell, so the cell has to be chosen first. Cell
        // (0, 0) is output kind 1, the angle, of mass 1, and the flag functions count both from 1.
        QTest::keyClick(form.sgMassOutput, Qt::Key_Space);
        EXPECT_TRUE(form.SM().MassOutputFlag(1, 1));
        // The picture is taken after the key press, so it includes the output just set. Moving
        // this line changes what the reviewed picture must show.
        compareWithGolden(page(f, form.pcSM, form.MassesSheet), "sm_masses.png", machinestest::kGolden);
        form.udTacsOut->setValue(1);
        form.cbType58->setChecked(true);
        f.OkClick();
        // OkClick may refuse the data and leave the form open, so the result is asked for instead
        // of assuming that OK went through.
        return f.result() == QDialog::Accepted;
    });
    ASSERT_TRUE(sm->EditData());
    EXPECT_EQ(sm->Output, 1);
    // Item 24 carries the delta and type 58 ticks together: type 58 as ticked here gives 2, and a
    // stored 3 shows both ticks.
    EXPECT_EQ(sm->GetDataValue(24), 2);
    EXPECT_TRUE(sm->GetMassOutput(1).Angle);
}

TEST(MachineForms, UniversalMachineRotorPageAndPaste)
{
    Circuit c;
    TRorazodComp* um = c.AddLibrary(QStringLiteral("UM_1"));
    // Item 1 holds the q coils in its tens and the d coils in its ones, so 21 means 2 + 1 = 3
    // rotor rows.
    um->SetDataValue(1, 21);
    useForms(c, [](TCompDataForm& f) {
        auto& form = static_cast<TUMDataForm&>(f);
        EXPECT_EQ(form.sgRotor->rowCount(), 3);
        EXPECT_FALSE(form.DataGrid->isVisibleTo(&form));
        compareWithGolden(page(f, form.pcUM, form.RotorSheet), "um_rotor.png", machinestest::kGolden);
        QApplication::clipboard()->setText(
            QStringLiteral("0.1;0.2\r\n1;2\r\n3;4\r\n5;6\r\n7;8\r\n9;10\r\n11;12\r\n"));
        form.PasteCoilDataBtn->click();
        EXPECT_EQ(form.sgRotor->item(2, 1)->text(), "12");
        form.eD->setText(QStringLiteral("2"));
        // setText() does not emit editingFinished, so the signal is raised by hand to make the
        // form take the new d count.
        emit form.eD->editingFinished();
        EXPECT_EQ(form.sgRotor->rowCount(), 4);
        f.OkClick();
        return f.result() == QDialog::Accepted;
    });
    ASSERT_TRUE(um->EditData());
    EXPECT_EQ(um->GetDataValue(1), 22);
    EXPECT_EQ(um->GetDataValue(7), 0.1);
    // The fourth coil added after the paste leaves the third coil's value in place, as its own
    // items start at 37.
    EXPECT_EQ(um->GetDataValue(26), 12);
}

TEST(MachineForms, RatedDataMachineGovernorPageFitAndDiagrams)
{
    Circuit c;
    TRorazodComp* syn = c.AddLibrary(QStringLiteral("UMSYN"));
    // Governor code 3 is the second governor type with reference 0, which is why the form below
    // shows panel pH, hides pG and has reference index 0.
    syn->SetDataValue(34, 3);
    FakeFitter fitter;
    FakeDiagrams diagrams;
    useForms(
        c,
        [&](TCompDataForm& f) {
            auto& form = static_cast<TTorvaneIDataForm&>(f);
            EXPECT_FALSE(form.IMFitBtn->isVisibleTo(&form));
            // isHidden() reads the widget's own flag, so these two checks do not depend on which
            // tab is current.
            EXPECT_FALSE(form.pH->isHidden());
            EXPECT_TRUE(form.pG->isHidden());
            EXPECT_EQ(form.cbGovernorRef->currentIndex(), 0);
            compareWithGolden(page(f, form.pcFit, form.GovernorSheet), "umsyn_governor.png",
                              machinestest::kGolden);
            form.bViewGovernor->click();
            EXPECT_EQ(diagrams.shown, QStringList{"Governor control:4"});
            form.pcFit->setCurrentWidget(form.ModelSheet);
            // Leaving the page has to hide the diagram. The check sets only a lower bound, as
            // further hides do no harm.
            EXPECT_GE(diagrams.hidden, 1);
            f.OkClick();
            return f.result() == QDialog::Accepted;
        },
        {&fitter, &diagrams});
    ASSERT_TRUE(syn->EditData());
    // An OK without any edit to the governor must give back the same code, so loading and storing
    // are inverse here.
    EXPECT_EQ(syn->GetDataValue(34), 3);

    TRorazodComp* ind = c.AddLibrary(QStringLiteral("UMIND"));
    useForms(
        c,
        [&](TCompDataForm& f) {
            auto& form = static_cast<TTorvaneIDataForm&>(f);
            EXPECT_TRUE(form.IMFitBtn->isEnabled());
            form.IMFitBtn->click();
            // The same fitter served the synchronous machine above, where its button was not
            // visible. The count is therefore still 0 before this click.
            EXPECT_EQ(fitter.calls, 1);
            form.CopyCoilBtn->click();
            EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("0.02; 0.02\r\n")));
            f.OkClick();
            return f.result() == QDialog::Accepted;
        },
        {&fitter, &diagrams});
    ASSERT_TRUE(ind->EditData());
    EXPECT_EQ(ind->GetDataValue(26), 0.02);
}

// Gives every data item k the range k to k + 1000, so that a range message
// names the item behind the control that showed it.
void markRanges(TRorazodComp& comp)
{
    for (int k = 1; k <= comp.Data.Count(); ++k) {
        // Items are numbered from 1 but the list counts from 0, hence k - 1. Item 21, for example,
        // gets the range 21 to 1021.
        comp.Data.GetItem(k - 1)->Min = float(k);
        comp.Data.GetItem(k - 1)->Max = float(k + 1000);
    }
}

// Returns the messages that Ctrl+F1 on `w` brings up, or an empty string if there are none. Older
// messages are cleared first, and a second message would show as a "|" in the text and fail the
// comparison.
QString rangeOf(Circuit& c, QWidget* w)
{
    c.ui.clear();
    QTest::keyClick(w, Qt::Key_F1, Qt::ControlModifier);
    return c.ui.messages().join(u'|');
}

// The grid answers for its current cell, so the cell is set before the key is sent.
QString rangeOf(Circuit& c, QTableWidget* g, int row, int col)
{
    g->setCurrentCell(row, col);
    return rangeOf(c, static_cast<QWidget*>(g));
}

QString range(int k) { return QStringLiteral("Legal range is %1 to %2.").arg(k).arg(k + 1000); }

TEST(MachineForms, CtrlF1OnPageEditsAndCellsShowsTheirItemsRange)
{
    Circuit c;
    auto* sm = static_cast<TRorazodSM*>(c.AddLibrary(QStringLiteral("SM")));
    sm->SetMassCount(3);
    markRanges(*sm);
    useForms(c, [&](TCompDataForm& f) {
        auto& form = static_cast<TSMDataForm&>(f);
        const std::vector<std::pair<QWidget*, int>> cases = {
            {form.eVolt, 21},    {form.eAngl, 22},    {form.ePShare, 26},  {form.eQShare, 27}, {form.eIf, 28},
            {form.eDSat[0], 29}, {form.eDSat[3], 32}, {form.eQSat[0], 34}, {form.eQSat[3], 37}};
        for (const auto& [w, item] : cases)
            EXPECT_EQ(rangeOf(c, w), range(item)) << w->objectName().toStdString();
        EXPECT_EQ(rangeOf(c, form.sgMasses, 0, 0), range(43));
        // Mass cells follow 42 fixed items, six to a mass: row r, column c is item 43 + 6r + c.
        // Row 1, column 5 gives 43 + 6 + 5 = 54.
        EXPECT_EQ(rangeOf(c, form.sgMasses, 1, 5), range(54));
        EXPECT_EQ(rangeOf(c, form.sgMasses, 2, 4), QString()); // "-": no item
        // Any other key still reaches the edit.
        QTest::keyClick(form.eVolt, Qt::Key_7);
        EXPECT_TRUE(form.eVolt->text().endsWith(u'7'));
        return false;
    });
    EXPECT_FALSE(sm->EditData());

    TRorazodComp* um = c.AddLibrary(QStringLiteral("UM_1"));
    um->SetDataValue(1, 22); // q 2, d 2: four rotor coils
    markRanges(*um);
    // Items 37 and up, where the fourth coil lives, exist only in the longer layout, so the test
    // stops here if the machine has the short one.
    ASSERT_GT(um->Data.Count(), 36);
    useForms(c, [&](TCompDataForm& f) {
        auto& form = static_cast<TUMDataForm&>(f);
        const std::vector<std::pair<QWidget*, int>> cases = {
            {form.ePolePairs, 3}, {form.eFreq, 4},   {form.eTol, 5},     {form.eMagnet[0], 7},
            {form.eMagnet[7], 14}, {form.eOmegm, 33}, {form.eThetam, 34}, {form.eAmplum, 35},
            {form.eAnglum, 36}};
        for (const auto& [w, item] : cases)
            EXPECT_EQ(rangeOf(c, w), range(item)) << w->objectName().toStdString();
        // Stator cells count from item 15 in pairs, 15 + 2 * 2 + 1 = 20, and rotor cells from item
        // 21 in the same way, 21 + 2 * 2 + 0 = 25, but only up to the third coil.
        EXPECT_EQ(rangeOf(c, form.sgStator, 2, 1), range(20));
        EXPECT_EQ(rangeOf(c, form.sgStatorI, 1, 0), range(28));
        EXPECT_EQ(rangeOf(c, form.sgRotor, 2, 0), range(25));
        EXPECT_EQ(rangeOf(c, form.sgRotor, 3, 1), range(38)); // coil 4 of the 42-item layout
        EXPECT_EQ(rangeOf(c, form.sgRotorI, 3, 0), range(41));
        return false;
    });
    EXPECT_FALSE(um->EditData());

    TRorazodComp* syn = c.AddLibrary(QStringLiteral("UMSYN"));
    markRanges(*syn);
    TRorazodComp* ind = c.AddLibrary(QStringLiteral("UMIND"));
    markRanges(*ind);
    // One form class serves both rated-data machines, yet the same edit stands for different
    // items: the inertia is item 18 in UMSYN and item 10 in UMIND. Both machines are therefore
    // tried.
    useForms(c, [&](TCompDataForm& f) {
        auto& form = static_cast<TTorvaneIDataForm&>(f);
        const std::vector<std::pair<QWidget*, int>> cases = {
            {form.eStart[0], 23}, {form.eInertia, 18}, {form.eFBreaker, 20}, {form.eExciter[0], 50},
            {form.eH[9], 44},     {form.eG[8], 43},    {form.eVoltage, 30}};
        for (const auto& [w, item] : cases)
            EXPECT_EQ(rangeOf(c, w), range(item)) << w->objectName().toStdString();
        return false;
    });
    EXPECT_FALSE(syn->EditData());
    useForms(c, [&](TCompDataForm& f) {
        auto& form = static_cast<TTorvaneIDataForm&>(f);
        EXPECT_EQ(rangeOf(c, form.eStart[0]), range(14));
        EXPECT_EQ(rangeOf(c, form.eInertia), range(10));
        EXPECT_EQ(rangeOf(c, form.eSlip), range(19));
        return false;
    });
    EXPECT_FALSE(ind->EditData());
}

TEST(MachineForms, UniversalMachineShowsThePictureOfTheChosenCoupling)
{
    Circuit c;
    TRorazodComp* um = c.AddLibrary(QStringLiteral("UM_1"));
    um->SetDataValue(2, 2);
    useForms(c, [&](TCompDataForm& f) {
        auto& form = static_cast<TUMDataForm&>(f);
        // Gives one character per picture, "X" for shown, so a comparison also catches two
        // pictures shown at once or none.
        auto shown = [&] {
            QString s;
            for (QWidget* w : form.imCoupling)
                s += w->isHidden() ? u'-' : u'X';
            return s;
        };
        EXPECT_EQ(shown(), "--X-"); // loaded: "Dlag"
        const QStringList expected = {"X---", "-X--", "--X-", "---X"};
        for (int i = 0; i < 4; ++i) {
            // The button ids run from 0 to 3 and equal both the picture's index and the value
            // stored in item 2.
            form.rgCoupling.Group->button(i)->click();
            EXPECT_EQ(shown(), expected[i]) << i;
        }
        // The four pictures side by side, for review.
        QImage all(4 * 90, 84, QImage::Format_RGB32);
        all.fill(Qt::white);
        {
            // The inner block ends the painter before the image is compared. Only the fourth
            // picture is visible by now, but grab() paints hidden widgets too.
            QPainter p(&all);
            for (int i = 0; i < 4; ++i) {
                const QImage one = form.imCoupling[size_t(i)]->grab().toImage();
                EXPECT_EQ(one.size(), QSize(90, 84));
                p.drawImage(90 * i, 0, one);
            }
        }
        compareWithGolden(all, "um_coupling.png", machinestest::kGolden);
        form.rgCoupling.Group->button(3)->click();
        f.OkClick();
        return f.result() == QDialog::Accepted;
    });
    ASSERT_TRUE(um->EditData());
    EXPECT_EQ(um->GetDataValue(2), 3);

    TRorazodComp* um6 = c.AddLibrary(QStringLiteral("UM_6"));
    useForms(c, [&](TCompDataForm& f) {
        auto& form = static_cast<TUMDataForm&>(f);
        EXPECT_FALSE(form.rgCoupling.Box->isVisibleTo(&form));
        return false;
    });
    EXPECT_FALSE(um6->EditData());
}

} // namespace machine_forms_test
