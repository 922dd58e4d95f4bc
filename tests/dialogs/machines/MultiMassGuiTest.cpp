// The multimass dialog: its logic on the copy the component editors hand
// over, the check cells, and the form offscreen.
#include "dialogs/machines/MultiMassLogic.h"
#include "dialogs/machines/gui/MachineDialogs.h"
#include "dialogs/machines/gui/MultiMassForm.h"
#include "model/Components.h"
#include "model/components/MultiMass.h"
#include "tests/dialogs/machines/MachinesFixture.h"
#include "tests/support/GoldenFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace multimass_test {

using namespace rz;
using namespace compdatatest;
using machinestest::EditWith;
using G = MultiMassFormLogic::Grid;

// Tests the logic and the form of the multimass dialog on a circuit that holds one MULTIMASS
// component. The fixture fills the component with values that show where they came from. Its
// edit() registers a small dialog window, so that EditData() runs a script where the user would
// work, and the script's return value decides between OK and cancel. The tests then read the
// component's numbered data items: with two masses, items 7 to 11 and 12 to 16 belong to the
// masses and 17 to 19 to the section between them.
struct Shaft : Circuit {
    TRorazodMultiMass* mm = nullptr;
    explicit Shaft(int masses)
    {
        mm = static_cast<TRorazodMultiMass*>(AddLibrary(QStringLiteral("MULTIMASS")));
        mm->SetMassCount(masses);
        // Mass k gets 10*k as its first value and section k-1 gets 100*k, so mass 2 reads 20 and
        // section 1 reads 200. Only mass 2 starts with its output flag, at offset 4, set.
        for (int k = 1; k <= masses; ++k) {
            const int m = TRorazodMultiMass::MassDataIndex(k);
            mm->SetDataValue(m, 10 * k);
            mm->SetDataValue(m + 4, k == 2 ? 1 : 0);
            if (k >= 2)
                mm->SetDataValue(TRorazodMultiMass::SectionDataIndex(k - 1), 100 * k);
        }
    }
    bool edit(const std::function<bool(MultiMassFormLogic&)>& script)
    {
        MultiMassFormLogic l(ui);
        CompEditors& ed = doc.Editors();
        // The factory below refers to l and script, which live only for this call, so earlier
        // registrations are cleared first and EditData() has to run before returning.
        ed.Clear();
        struct W : CompDialogWindow {
            MultiMassFormLogic& l;
            const std::function<bool(MultiMassFormLogic&)>& s;
            W(MultiMassFormLogic& l, const std::function<bool(MultiMassFormLogic&)>& s) : l(l), s(s) {}
            bool Run(TRorazodComp& c) override { return l.OpenObject(c, [this] { return s(l); }); }
        };
        ed.RegisterDialog(CompDialog::MultiMass, [&] { return std::make_unique<W>(l, script); });
        return mm->EditData();
    }
};

TEST(MultiMass, OneMassHasElevenValuesAndNoSectionTable)
{
    Shaft c(2);
    ASSERT_TRUE(c.edit([](MultiMassFormLogic& l) {
        EXPECT_EQ(l.Caption, "Component: MULTIMASS");
        EXPECT_TRUE(l.MutualVisible);
        EXPECT_EQ(l.SelfRows[1][0], "20");
        EXPECT_EQ(l.MutualRows[0][0], "200");
        EXPECT_TRUE(l.cbSelf[1]);
        // Counts 0 and 26 are refused; 1 is taken and hides the section table, as a single mass
        // has no neighbour to share a section with.
        EXPECT_FALSE(l.NumMassesChanging(0));
        EXPECT_FALSE(l.NumMassesChanging(26));
        EXPECT_TRUE(l.NumMassesChanging(1));
        EXPECT_FALSE(l.MutualVisible);
        return l.OkClick();
    }));
    // The count follows 8 * masses + 3: 11 for one mass, 19 for two, 27 for three.
    EXPECT_EQ(c.mm->DataCount(), 11);
    EXPECT_EQ(c.mm->MassCount(), 1);
    EXPECT_EQ(c.mm->GetNode(3)->NumPhases, 1);
}

TEST(MultiMass, ThreeMassesToTwoDropTheLastMassAndSection)
{
    Shaft c(3);
    ASSERT_EQ(c.mm->DataCount(), 27);
    ASSERT_TRUE(c.edit([](MultiMassFormLogic& l) {
        EXPECT_EQ(l.MutualRows.size(), 2u);
        // Rows and columns count from 0 here, so these edits land in items 8, 18 and 19. The text
        // 2*3 is stored evaluated, as 6.
        l.SelfRows[0][1] = QStringLiteral("0.5");
        l.MutualRows[0][1] = QStringLiteral("2*3");
        l.cbMutual[0] = true;
        l.NumMassesChanging(2);
        return l.OkClick();
    }));
    EXPECT_EQ(c.mm->DataCount(), 19);
    // Mass 2 keeps its 20 and its flag and section 1 keeps its 200, while the 30 of mass 3 and the
    // 300 of section 2 are gone.
    EXPECT_EQ(c.mm->GetDataValue(1), 2);
    EXPECT_EQ(c.mm->GetDataValue(8), 0.5);
    EXPECT_EQ(c.mm->GetDataValue(12), 20);
    EXPECT_EQ(c.mm->GetDataValue(16), 1);
    EXPECT_EQ(c.mm->GetDataValue(17), 200);
    EXPECT_EQ(c.mm->GetDataValue(18), 6);
    EXPECT_EQ(c.mm->GetDataValue(19), 1);
    EXPECT_EQ(c.mm->GetNode(3)->NumPhases, 2);
}

TEST(MultiMass, AnOutCellTogglesOnlyOnPressAndReleaseOverIt)
{
    struct Case {
        G grid;
        int downCol, downRow, upCol, upRow;
        bool toggles;
    };
    // Mouse rows count from 1 below the header row 0, and the output column is 5 for masses and 3
    // for sections. Row 2 of the section grid does not exist here, because two masses have one
    // section.
    for (const Case& k : {Case{G::Self, 5, 1, 5, 1, true}, Case{G::Self, 5, 1, 5, 2, false},
                          Case{G::Self, 4, 1, 5, 1, false}, Case{G::Self, 1, 1, 1, 1, false},
                          Case{G::Self, 5, 0, 5, 0, false}, Case{G::Mutual, 3, 1, 3, 1, true},
                          Case{G::Mutual, 3, 1, 2, 1, false}, Case{G::Mutual, 3, 2, 3, 2, false}}) {
        Shaft c(2);
        c.edit([&](MultiMassFormLogic& l) {
            const bool before = l.Flag(k.grid, 1);
            l.MouseDown(k.grid, k.downCol, k.downRow);
            EXPECT_EQ(l.MouseUp(k.grid, k.upCol, k.upRow), k.toggles);
            EXPECT_EQ(l.Flag(k.grid, 1), k.toggles ? !before : before);
            return false;
        });
    }
    EXPECT_FALSE(MultiMassFormLogic::CellEditable(G::Self, 0));
    EXPECT_FALSE(MultiMassFormLogic::CellEditable(G::Self, 5));
    EXPECT_TRUE(MultiMassFormLogic::CellEditable(G::Self, 4));
    EXPECT_FALSE(MultiMassFormLogic::CellEditable(G::Mutual, 3));
}

TEST(MultiMass, ARefusedValueKeepsTheDialogOpenAndCancelChangesNothing)
{
    for (const char* which : {"power", "speed", "mass"}) {
        Shaft c(3);
        const QByteArray before = c.Stream();
        int okClicks = 0;
        ASSERT_FALSE(c.edit([&](MultiMassFormLogic& l) {
            // The mass count and one value are changed before the bad text goes in, so that a
            // partial write to the component would show up in the stream.
            l.NumMassesChanging(2);
            l.SelfRows[0][0] = QStringLiteral("77");
            if (std::string(which) == "power")
                l.PowerText = QStringLiteral("abc");
            else if (std::string(which) == "speed")
                l.SpeedText = QStringLiteral("1e");
            else
                l.SelfRows[1][0] = QStringLiteral("1+");
            // The input box of the refused text is cancelled.
            EXPECT_FALSE(l.OkClick()) << which;
            ++okClicks;
            return false;
        }));
        EXPECT_EQ(okClicks, 1);
        EXPECT_FALSE(c.ui.questions().isEmpty()) << which;
        if (std::string(which) == "power") {
            EXPECT_EQ(c.ui.messages().value(0), "'abc' is not a valid floating point value");
        }
        EXPECT_EQ(c.Stream(), before) << which;
        EXPECT_EQ(c.mm->DataCount(), 27);
    }
}

// ---------------------------------------------------------------- the form

TEST(MultiMassForm, ClicksOnOutCellsAndTheReviewedPicture)
{
    Shaft c(3);
    c.mm->Caption = QStringLiteral("SHAFT");
    MachineModals modals;
    // The callback runs in place of the modal loop, and its result decides whether the edits reach
    // the component.
    modals.MultiMass = [](TMultiMassForm& f) {
        EXPECT_TRUE(f.MutualGrid->isVisible() || !f.isVisible());
        compareWithGolden(machinestest::Render(f), "multimass.png", machinestest::kGolden);
        f.show();
        // Cell rectangles are only right once the layout has settled, and they are in viewport
        // coordinates, so the mouse events go to the viewport. The model has no header row: its
        // row 0 is mass 1.
        QApplication::processEvents();
        QWidget* vp = f.SelfGrid->viewport();
        const QRect out1 = f.SelfGrid->visualRect(f.SelfGrid->model()->index(0, 5));
        const QRect out2 = f.SelfGrid->visualRect(f.SelfGrid->model()->index(1, 5));
        // A drag from one cell to another changes nothing.
        QTest::mousePress(vp, Qt::LeftButton, {}, out1.center());
        QTest::mouseRelease(vp, Qt::LeftButton, {}, out2.center());
        EXPECT_FALSE(f.Logic().Flag(G::Self, 1));
        EXPECT_TRUE(f.Logic().Flag(G::Self, 2));
        QTest::mouseClick(vp, Qt::LeftButton, {}, out1.center());
        EXPECT_TRUE(f.Logic().Flag(G::Self, 1));
        f.udNumMasses->setValue(2);
        EXPECT_EQ(f.SelfGrid->rowCount(), 2);
        EXPECT_EQ(f.MutualGrid->rowCount(), 1);
        f.cbUnits->setCurrentIndex(1);
        EXPECT_TRUE(f.pUnits->isHidden());
        f.cbUnits->setCurrentIndex(2);
        EXPECT_FALSE(f.pUnits->isHidden());
        f.lePower->setText(QStringLiteral("500"));
        f.OkClick();
        return f.result() == QDialog::Accepted;
    };
    RegisterMachineDialogs(c.doc.Editors(), c.ui, {}, {}, modals);
    ASSERT_TRUE(c.mm->EditData());
    EXPECT_EQ(c.mm->DataCount(), 19);
    // Items 11 and 16 are the output flags of masses 1 and 2, one set by the click and the other
    // kept from the start. Item 5 takes the power text and item 4 the units index.
    EXPECT_EQ(c.mm->GetDataValue(11), 1);
    EXPECT_EQ(c.mm->GetDataValue(16), 1);
    EXPECT_EQ(c.mm->GetDataValue(5), 500);
    EXPECT_EQ(c.mm->GetDataValue(4), 2);
}

} // namespace multimass_test
