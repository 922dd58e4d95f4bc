// The machine forms offscreen: their slots through the registered editors,
// and the "Masses", "Rotor" and "Governor" pages against reviewed pictures.
#include "dialogs/machines/gui/MachineDialogs.h"
#include "dialogs/machines/gui/MachineForms.h"
#include "model/Components.h"
#include "model/components/SM.h"
#include "tests/dialogs/machines/MachinesFixture.h"
#include "tests/support/GoldenFixture.h"

#include <QApplication>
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

class FakeFitter : public InductionFitter {
public:
    int calls = 0;
    bool OptInductionMachine(TRorazodComp& comp) override
    {
        ++calls;
        comp.SetDataValue(26, 0.02);
        return true;
    }
};

class FakeDiagrams : public DiagramViewer {
public:
    QStringList shown;
    int hidden = 0;
    void ShowDiagram(const QString& caption, int tag) override { shown << caption + u':' + QString::number(tag); }
    void Hide() override { ++hidden; }
};

void useForms(Circuit& c, const std::function<bool(TCompDataForm&)>& modal, MachineServices machines = {})
{
    c.doc.Editors().Clear();
    MachineModals modals;
    modals.Data = modal;
    RegisterMachineDialogs(c.doc.Editors(), c.ui, {}, {}, modals, machines);
}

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
    sm->SetMassCount(3);
    useForms(c, [](TCompDataForm& f) {
        auto& form = static_cast<TSMDataForm&>(f);
        EXPECT_EQ(form.sgMasses->rowCount(), 3);
        EXPECT_EQ(form.sgMasses->item(2, 4)->text(), "-");
        EXPECT_EQ(form.udRotor->maximum(), 3);
        form.sgMassOutput->setCurrentCell(0, 0);
        QTest::keyClick(form.sgMassOutput, Qt::Key_Space);
        EXPECT_TRUE(form.SM().MassOutputFlag(1, 1));
        compareWithGolden(page(f, form.pcSM, form.MassesSheet), "sm_masses.png", machinestest::kGolden);
        form.udTacsOut->setValue(1);
        form.cbType58->setChecked(true);
        f.OkClick();
        return f.result() == QDialog::Accepted;
    });
    ASSERT_TRUE(sm->EditData());
    EXPECT_EQ(sm->Output, 1);
    EXPECT_EQ(sm->GetDataValue(24), 2);
    EXPECT_TRUE(sm->GetMassOutput(1).Angle);
}

TEST(MachineForms, UniversalMachineRotorPageAndPaste)
{
    Circuit c;
    TRorazodComp* um = c.AddLibrary(QStringLiteral("UM_1"));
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
        emit form.eD->editingFinished();
        EXPECT_EQ(form.sgRotor->rowCount(), 4);
        f.OkClick();
        return f.result() == QDialog::Accepted;
    });
    ASSERT_TRUE(um->EditData());
    EXPECT_EQ(um->GetDataValue(1), 22);
    EXPECT_EQ(um->GetDataValue(7), 0.1);
    EXPECT_EQ(um->GetDataValue(26), 12);
}

TEST(MachineForms, RatedDataMachineGovernorPageFitAndDiagrams)
{
    Circuit c;
    TRorazodComp* syn = c.AddLibrary(QStringLiteral("UMSYN"));
    syn->SetDataValue(34, 3);
    FakeFitter fitter;
    FakeDiagrams diagrams;
    useForms(
        c,
        [&](TCompDataForm& f) {
            auto& form = static_cast<TTorvaneIDataForm&>(f);
            EXPECT_FALSE(form.IMFitBtn->isVisibleTo(&form));
            EXPECT_FALSE(form.pH->isHidden());
            EXPECT_TRUE(form.pG->isHidden());
            EXPECT_EQ(form.cbGovernorRef->currentIndex(), 0);
            compareWithGolden(page(f, form.pcFit, form.GovernorSheet), "umsyn_governor.png",
                              machinestest::kGolden);
            form.bViewGovernor->click();
            EXPECT_EQ(diagrams.shown, QStringList{"Governor control:4"});
            form.pcFit->setCurrentWidget(form.ModelSheet);
            EXPECT_GE(diagrams.hidden, 1);
            f.OkClick();
            return f.result() == QDialog::Accepted;
        },
        {&fitter, &diagrams});
    ASSERT_TRUE(syn->EditData());
    EXPECT_EQ(syn->GetDataValue(34), 3);

    TRorazodComp* ind = c.AddLibrary(QStringLiteral("UMIND"));
    useForms(
        c,
        [&](TCompDataForm& f) {
            auto& form = static_cast<TTorvaneIDataForm&>(f);
            EXPECT_TRUE(form.IMFitBtn->isEnabled());
            form.IMFitBtn->click();
            EXPECT_EQ(fitter.calls, 1);
            form.CopyCoilBtn->click();
            EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("0.02; 0.04\r\n")));
            f.OkClick();
            return f.result() == QDialog::Accepted;
        },
        {&fitter, &diagrams});
    ASSERT_TRUE(ind->EditData());
    EXPECT_EQ(ind->GetDataValue(26), 0.02);
}

} // namespace machine_forms_test
