// The synchronous, universal and rated-data machine dialogs' logic on copies
// through the circuit's component editors.
#include "dialogs/machines/MachineDataLogic.h"
#include "dialogs/machines/TorvaneIDataLogic.h"
#include "model/Components.h"
#include "model/ProjectHeader.h"
#include "model/Variables.h"
#include "model/components/SM.h"
#include "tests/dialogs/machines/MachinesFixture.h"
#include "tests/support/TestFiles.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace machines_test {

using namespace rz;
using namespace compdatatest;
using machinestest::EditWith;

// ---------------------------------------------------------------- synchronous machine

struct SMCircuit : Circuit {
    TRorazodSM* sm = nullptr;
    // Gives a circuit with one SM of `masses` masses. The count also sets the length of the
    // machine's data, so tests that address mass items must ask for enough masses.
    explicit SMCircuit(int masses = 1)
    {
        sm = static_cast<TRorazodSM*>(AddLibrary(QStringLiteral("SM")));
        sm->SetMassCount(masses);
    }
    // Each call builds a new logic object, so whatever a second edit shows was read from the
    // machine and not left over from the first.
    bool edit(const std::function<bool(SMDataFormLogic&)>& script)
    {
        SMDataFormLogic l(ui);
        return EditWith<SMDataFormLogic>(*this, *sm, CompDialog::SMData, l, script);
    }
    // The icon's eighth element: a text, or a shape.
    void eighth(bool text)
    {
        TIconElementList& e = sm->Image.EditIcon().Elements;
        // Pads the icon with shapes until index 7 exists. The insertion then pushes the former
        // eighth element to ninth place instead of replacing it.
        while (e.Count() < 8)
            e.Add(std::make_unique<TIconShape>());
        std::unique_ptr<TIconElement> made;
        if (text) {
            auto t = std::make_unique<TIconText>();
            // Starts from "59" so that the test can tell whether OK rewrote the text to the chosen
            // type.
            t->Text = QStringLiteral("59");
            made = std::move(t);
        } else {
            made = std::make_unique<TIconShape>();
        }
        e.Insert(7, std::move(made));
    }
};

TEST(SMData, ThreeMassesShowTheirRowsWithoutTheLastSection)
{
    SMCircuit c(3);
    // 42 fixed items and six for each mass: 42 + 3 * 6 = 60.
    EXPECT_EQ(c.sm->DataCount(), 60);
    // The items of mass m start after 42 + 6(m - 1), so this is item 51, which the dialog shows as
    // row 1, column 2.
    c.sm->SetDataValue(42 + 6 + 3, 7.5);  // DSR of mass 2
    ASSERT_TRUE(c.edit([](SMDataFormLogic& l) {
        EXPECT_TRUE(l.PagesVisible);
        EXPECT_EQ(l.DataRows.size(), 20u);
        EXPECT_EQ(l.MassRows.size(), 3u);
        EXPECT_EQ(l.MassRows[1][2], "7.5");
        // Columns 4 and 5 describe the section to the next mass, which the last mass does not
        // have. Mass 2 still has one, so its cell is not a dash.
        EXPECT_EQ(l.MassRows[2][4], "-");
        EXPECT_EQ(l.MassRows[2][5], "-");
        EXPECT_NE(l.MassRows[1][4], "-");
        EXPECT_EQ(l.MassMax, 3);
        EXPECT_EQ(l.MachineNumberText, "1");
        l.MassRows[0][4] = QStringLiteral("12");
        // With two masses the dashes move up to mass 2, while the 12 typed for mass 1 must survive
        // the change.
        l.SM_NUMAS_UpDownClick(2);
        EXPECT_EQ(l.MassMax, 2);
        EXPECT_EQ(l.MassRows[0][4], "12");
        EXPECT_EQ(l.MassRows[1][4], "-");
        l.SM_NUMAS_UpDownClick(3);
        // Going back to three masses gives mass 2 a section again, and the dashes return to the
        // third row.
        EXPECT_NE(l.MassRows[1][4], "-");
        EXPECT_EQ(l.MassRows[2][5], "-");
        // The arguments are the output kind and then the mass, both counted from 1. Kind 2 is the
        // speed, so the stored machine has Speed set for mass 3.
        l.sgMassOutputClick(2, 3);
        EXPECT_TRUE(l.MassOutputFlag(2, 3));
        return l.OkClick();
    }));
    EXPECT_EQ(c.sm->DataCount(), 60);
    // Row 0, column 4 is item 42 + 4 + 1 = 47, so the value typed before the mass count changed
    // twice reaches the machine.
    EXPECT_EQ(c.sm->GetDataValue(47), 12);
    EXPECT_TRUE(c.sm->GetMassOutput(3).Speed);
}

TEST(SMData, DeltaAndType58ShowAndTheIconTellsTheTypeWhenItsEighthElementIsAText)
{
    // Runs once with a text and once with a shape as the eighth element, because OK may rewrite
    // only a text and must leave a shape as it is.
    for (bool text : {true, false}) {
        SMCircuit c;
        // The value 3 stands for both ticks, delta and type 58, and has to come back unchanged
        // after OK.
        c.sm->SetDataValue(24, 3);
        c.sm->SetDataValue(36, 0.25);
        c.sm->SetDataValue(37, 0.75);
        c.eighth(text);
        ASSERT_TRUE(c.edit([](SMDataFormLogic& l) {
            EXPECT_TRUE(l.DeltaChecked);
            EXPECT_TRUE(l.Type58Checked);
            // The q saturation texts start at item 34, so indexes 2 and 3 show items 36 and 37.
            EXPECT_EQ(l.QSat[2], "0.25");
            EXPECT_EQ(l.QSat[3], "0.75");
            return l.OkClick();
        })) << text;
        const TIconElement* e = c.sm->Image.Icon().Elements.GetItem(7);
        if (text)
            EXPECT_EQ(static_cast<const TIconText*>(e)->Text, "58");
        else
            EXPECT_EQ(e->type(), TIconElement::Type::Shape);
        EXPECT_EQ(c.sm->GetDataValue(24), 3);
        EXPECT_EQ(c.sm->GetDataValue(36), 0.25);
        EXPECT_EQ(c.sm->GetDataValue(37), 0.75);
    }
}

TEST(SMData, TacsOutputsEnableTheirNodesAndTags)
{
    SMCircuit c;
    // Adds one element for each of the five output tags, so that both shown and hidden ones occur
    // when two outputs are chosen.
    for (int tag = 1; tag <= 5; ++tag) {
        auto e = std::make_unique<TIconShape>();
        e->Tag = uint8_t(tag);
        c.sm->Image.EditIcon().Elements.Add(std::move(e));
    }
    ASSERT_TRUE(c.edit([](SMDataFormLogic& l) {
        EXPECT_EQ(l.TacsOut, 0);
        l.TacsOut = 2;
        return l.OkClick();
    }));
    EXPECT_EQ(c.sm->Output, 2);
    // Output k belongs to node k + 3 and to the icon elements with tag k. Two outputs enable nodes
    // 4 and 5, leave 6 to 8 disabled and show tags 1 and 2.
    for (int n = 4; n <= 8; ++n)
        EXPECT_EQ(c.sm->GetNode(n)->Enabled, n <= 5) << n;
    const TIconElementList& e = c.sm->Image.Icon().Elements;
    // The icon may hold other elements as well, so only those with an output tag are checked.
    for (int i = 0; i < e.Count(); ++i)
        if (e.GetItem(i)->Tag >= 1 && e.GetItem(i)->Tag <= 5) {
            EXPECT_EQ(e.GetItem(i)->Visible, e.GetItem(i)->Tag <= 2) << int(e.GetItem(i)->Tag);
        }
}

TEST(SMData, ARefusedPageValueKeepsTheDialogOpenAndCancelChangesNothing)
{
    for (const char* which : {"share", "mass", "rotor"}) {
        SMCircuit c(2);
        // The whole circuit is compared as bytes, so a change to any stored part of it would be
        // noticed and not just one in the refused item.
        const QByteArray before = c.Stream();
        // The edit also returns false if the dialog never opens. Counting the clicks proves that
        // the script ran.
        int clicks = 0;
        EXPECT_FALSE(c.edit([&](SMDataFormLogic& l) {
            // This edit precedes the refused one in all three cases. It would show up in the
            // stream if OK stored the fields before checking all of them or if Cancel kept them.
            l.VoltText = QStringLiteral("9999");
            if (std::string(which) == "share")
                l.PShareText = QStringLiteral("2");
            else if (std::string(which) == "mass")
                l.MassRows[0][1] = QStringLiteral("-4");  // HICO: 0..
            else
                l.SM_NUMAS_UpDownClick(3);
            // Here the mass count is raised from 2 to 3 before the refusal, so the test also
            // covers a changed data length that must not reach the machine.
            if (std::string(which) == "rotor")
                l.PShareText = QStringLiteral("1.5");
            EXPECT_FALSE(l.OkClick()) << which;
            ++clicks;
            return false;
        }));
        EXPECT_EQ(clicks, 1);
        ASSERT_EQ(c.ui.messages().size(), 1) << which;
        EXPECT_TRUE(c.ui.messages()[0].contains(QLatin1String("range"))) << c.ui.messages()[0].toStdString();
        EXPECT_EQ(c.Stream(), before) << which;
    }
}

// ---------------------------------------------------------------- universal machine

struct UMCircuit : Circuit {
    TRorazodComp* um = nullptr;
    // Uses the library type `sup`; the data items to be tested are set by each test before it
    // opens the dialog.
    explicit UMCircuit(const char* sup = "UM_1") { um = AddLibrary(QString::fromLatin1(sup)); }
    bool edit(const std::function<bool(UMDataFormLogic&)>& script)
    {
        UMDataFormLogic l(ui);
        return EditWith<UMDataFormLogic>(*this, *um, CompDialog::UMData, l, script);
    }
};

TEST(UMData, RotorCoilsFromItemOneAndTheirItemsInBothLayouts)
{
    UMCircuit c;
    c.um->SetDataValue(1, 21);
    ASSERT_TRUE(c.edit([](UMDataFormLogic& l) {
        EXPECT_FALSE(l.DataGridVisible);
        EXPECT_TRUE(l.Layout42);
        EXPECT_EQ(l.QText, "2");
        EXPECT_EQ(l.DText, "1");
        EXPECT_EQ(l.RotorCoils(), 3);
        EXPECT_EQ(l.Caption, "Universal machine: UM_1");
        EXPECT_EQ(l.AmplumLabel, "AMPLUM [V]:");
        EXPECT_TRUE(l.AnglumVisible);
        l.DText = QStringLiteral("2");
        // The argument tells which count was edited: false for the d field, true for the q field.
        // The logic reads the text itself, so DText is set first.
        EXPECT_TRUE(l.umRotorCoilsChange(false));
        EXPECT_EQ(l.RotorCoils(), 4);
        // Row 3 is the fourth coil. Its two values go to items 37 and 38 and its current to item
        // 41, not to the items after the third coil.
        l.RotorRows[3] = {QStringLiteral("0.4"), QStringLiteral("0.04")};
        l.RotorCurrents[3] = QStringLiteral("4.5");
        l.Tqout = 1;
        l.Omout = 2;
        l.Curr = true;
        l.Thout = true;
        return l.OkClick();
    }));
    EXPECT_EQ(c.um->GetDataValue(1), 22);
    EXPECT_EQ(c.um->GetDataValue(37), 0.4);
    EXPECT_EQ(c.um->GetDataValue(38), 0.04);
    EXPECT_EQ(c.um->GetDataValue(41), 4.5);
    // The four output choices made above are packed into a single number, and 89 is the result for
    // exactly this combination.
    EXPECT_EQ(c.um->Output, 89);
    // The old layout keeps coils 4 and 5 in the saturation slots.
    UMDataFormLogic l(c.ui);
    // The item functions depend only on this flag here, so no machine has to be loaded for them.
    l.Layout42 = false;
    // RotorItem counts the coil values from 1, two to a coil, so 7 is the first value of coil 4
    // and 10 the second of coil 5. They map to items 9 to 12, and the current of coil 4 follows at
    // 13. The current of coil 2 keeps its usual place at 31.
    EXPECT_EQ(l.RotorItem(7), 9);
    EXPECT_EQ(l.RotorItem(10), 12);
    EXPECT_EQ(l.RotorCurrentItem(4), 13);
    EXPECT_EQ(l.RotorCurrentItem(2), 31);
}

TEST(UMData, AnOldMachineWithSaturationRefusesFourCoilsUntilUpgraded)
{
    for (ModalResult answer : {ModalResult::No, ModalResult::Yes}) {
        UMCircuit c;
        // Cutting the data to 36 items makes it the old layout, and item 6 set to 1 turns
        // saturation on. A fourth coil would then need items that the saturation already occupies.
        c.um->SetDataCount(36);
        c.um->SetDataValue(1, 21);
        c.um->SetDataValue(6, 1);
        // The answer is queued before the dialog opens, since the question comes up in the middle
        // of the script.
        c.ui.queueResult(answer);
        ASSERT_TRUE(c.edit([&](UMDataFormLogic& l) {
            EXPECT_FALSE(l.Layout42);
            EXPECT_TRUE(l.DPanelVisible);
            l.DText = QStringLiteral("2");
            EXPECT_EQ(l.umRotorCoilsChange(false), answer == ModalResult::Yes);
            EXPECT_EQ(l.Layout42, answer == ModalResult::Yes);
            EXPECT_EQ(l.RotorCoils(), answer == ModalResult::Yes ? 4 : 3);
            // After No the d text still asks for four coils. Setting it back to 1 lets OK pass
            // without a second question, and the test allows one message only.
            if (answer == ModalResult::No)
                l.DText = QStringLiteral("1");
            return l.OkClick();
        }));
        ASSERT_EQ(c.ui.messages().size(), 1);
        EXPECT_EQ(c.ui.messages()[0], "Too many rotor coils. Maximum 3!\nUpgrade to new format?");
        // Yes lengthens the data from 36 to 42 items and gives item 37 the name R4; No must leave
        // the length alone.
        EXPECT_EQ(c.um->DataCount(), answer == ModalResult::Yes ? 42 : 36);
        if (answer == ModalResult::Yes) {
            EXPECT_EQ(c.um->GetData(37)->Name.get(), "R4");
            EXPECT_EQ(c.um->GetDataValue(1), 22);
        }
    }
    UMCircuit c;
    ASSERT_TRUE(c.edit([&](UMDataFormLogic& l) {
        l.QText = QStringLiteral("x+");
        // A text that is not a number is refused with a message. The script then cancels, so the
        // edit as a whole has to return false.
        EXPECT_FALSE(l.umRotorCoilsChange(true));
        return false;
    }) == false);
    EXPECT_EQ(c.ui.messages().value(0), "Illegal data format!");
}

TEST(UMData, CouplingMovesTheLastNodeAndPastedCoilDataFillTheGrids)
{
    UMCircuit c;
    // 11 means one q and one d coil, so a paste needs 1 + 3 + 2 = 6 lines.
    c.um->SetDataValue(1, 11);
    ASSERT_TRUE(c.edit([&](UMDataFormLogic& l) {
        const size_t nodes = l.NodeRows.size();
        l.umCouplingChange(1);
        // Coupling 1 takes one row off the node list and coupling 3 brings it back, so the count
        // has to follow the choice in both directions.
        EXPECT_EQ(l.NodeRows.size(), nodes - 1);
        l.umCouplingChange(3);
        EXPECT_EQ(l.NodeRows.size(), nodes);
        const auto before = l.StatorRows;
        // Five lines are one too few. The stator grid must stay as it was, although the lines
        // before the gap are well formed.
        EXPECT_FALSE(l.PasteCoilDataBtnClick(QStringLiteral("1;2\r\n3;4\r\n5;6\r\n7;8\r\n9;10\r\n")));
        EXPECT_EQ(l.StatorRows, before);
        EXPECT_EQ(c.ui.messages().value(0), "Coil data: line 6 is missing.");
        EXPECT_FALSE(l.PasteCoilDataBtnClick(QStringLiteral("1;2\n3\n5;6\n7;8\n9;10\n11;12\n")));
        EXPECT_EQ(c.ui.messages().value(1), "Coil data: line 2 needs two fields: 3");
        EXPECT_EQ(l.StatorRows, before);
        EXPECT_TRUE(l.PasteCoilDataBtnClick(QStringLiteral("1; 2\r\n3;4\r\n5 ;6\r\n7;8\r\n9;10\r\n11;12\r\n")));
        EXPECT_EQ(l.MagnetTexts[0], "1");
        EXPECT_EQ(l.MagnetTexts[1], "2");
        EXPECT_EQ(l.StatorRows[1][0], "5");
        EXPECT_EQ(l.RotorRows[1][1], "12");
        return l.OkClick();
    }));
    EXPECT_EQ(c.um->GetDataValue(2), 3);
    EXPECT_EQ(c.um->GetNode(c.um->NodeCount())->NumPhases, 3);
    EXPECT_EQ(c.um->GetDataValue(7), 1);
    // The second value of rotor coil 2 is item 21 + 2 + 1 = 24.
    EXPECT_EQ(c.um->GetDataValue(24), 12);
}

// ---------------------------------------------------------------- rated-data machine

struct TorvaneCircuit : Circuit {
    TRorazodComp* m = nullptr;
    // Sets INITUM in the project header before adding the machine. It decides which start values
    // the dialog offers: voltage and angle for 0, torque and field for 1.
    explicit TorvaneCircuit(const char* sup, int initum = 0)
    {
        doc.ProjectHeader().INITUM = uint8_t(initum);
        m = AddLibrary(QString::fromLatin1(sup));
    }
    bool edit(const std::function<bool(TorvaneIDataFormLogic&)>& script)
    {
        TorvaneIDataFormLogic l(ui);
        return EditWith<TorvaneIDataFormLogic>(*this, *m, CompDialog::TorvaneIData, l, script);
    }
};

TEST(TorvaneI, GovernorAndExciterCodesBothWays)
{
    struct Case {
        int code, index, reference;
    };
    // Code 0 is no control; otherwise the code is 2 * index - 1 + reference. Index 2 with
    // reference 1 gives 4 - 1 + 1 = 4.
    for (const Case& k : {Case{0, 0, 0}, Case{1, 1, 0}, Case{2, 1, 1}, Case{3, 2, 0}, Case{4, 2, 1}}) {
        // Starting from -1, which no case expects, exposes a conversion that leaves one of its
        // results unset.
        int index = -1, reference = -1;
        TorvaneIDataFormLogic::ControlFromCode(k.code, index, reference);
        EXPECT_EQ(index, k.index) << k.code;
        EXPECT_EQ(reference, k.reference) << k.code;
        EXPECT_EQ(TorvaneIDataFormLogic::ControlCode(k.index, k.reference), k.code);
        // Stored through the pages, as governor and as exciter.
        TorvaneCircuit c("UMSYN");
        ASSERT_TRUE(c.edit([&](TorvaneIDataFormLogic& l) {
            l.Governor = k.index;
            l.GovernorRef = k.reference;
            l.Exciter = k.index;
            l.ExciterRef = k.reference;
            // Setting the fields does not update the tabs by itself, so the click handler runs
            // before the visibility is checked.
            l.rgExciterGovernorClick();
            EXPECT_EQ(l.ExciterTabVisible, k.index != 0);
            EXPECT_EQ(l.DC1PanelVisible, k.index == 2);
            return l.OkClick();
        }));
        EXPECT_EQ(c.m->GetDataValue(34), k.code);
        EXPECT_EQ(c.m->GetDataValue(49), k.code);
        // The second edit loads the codes just stored, which tests the way back from code to index
        // through the machine.
        ASSERT_TRUE(c.edit([&](TorvaneIDataFormLogic& l) {
            EXPECT_EQ(l.Governor, k.index);
            EXPECT_EQ(l.GovernorRef, k.reference);
            EXPECT_EQ(l.Exciter, k.index);
            EXPECT_EQ(l.GovernorTabVisible, k.index != 0);
            // A hidden exciter page stores no exciter.
            l.ExciterTabVisible = false;
            return l.OkClick();
        }));
        EXPECT_EQ(c.m->GetDataValue(49), 0);
    }
}

TEST(TorvaneI, TheFieldBreakerDecidesNodeNineAndTheTerminal)
{
    for (int breaker : {-1, 0}) {
        TorvaneCircuit c("UMSYN");
        for (int tag : {0, 1}) {
            auto e = std::make_unique<TIconShape>();
            e->Tag = uint8_t(tag);
            // Both elements start with the opposite of the visibility expected after OK, so a
            // dialog that leaves the icon alone fails for either breaker value.
            e->Visible = tag == 0 ? false : breaker == 0;
            c.m->Image.EditIcon().Elements.Add(std::move(e));
        }
        // The two new elements are the last ones, so count - 2 has tag 0 and count - 1 has tag 1.
        const int count = c.m->Image.Icon().Elements.Count();
        ASSERT_TRUE(c.edit([&](TorvaneIDataFormLogic& l) {
            EXPECT_TRUE(l.FBreakerVisible);
            l.FBreakerText = QString::number(breaker);
            return l.OkClick();
        }));
        // Breaker 0 makes node 9 internal and hides its terminal, while -1 does the opposite. The
        // other nodes listed below stay internal in both cases.
        EXPECT_EQ(c.m->GetNode(9)->Internal, breaker == 0);
        EXPECT_TRUE(c.m->Image.Icon().Elements.GetItem(count - 2)->Visible);
        EXPECT_EQ(c.m->Image.Icon().Elements.GetItem(count - 1)->Visible, breaker < 0);
        for (int n : {5, 6, 7, 8, 10})
            EXPECT_TRUE(c.m->GetNode(n)->Internal) << n;
    }
}

TEST(TorvaneI, PagesFollowTheInitialisationAndCalcEstimatesTheField)
{
    {
        TorvaneCircuit c("UMSYN", 0);
        c.edit([](TorvaneIDataFormLogic& l) {
            EXPECT_TRUE(l.VoltageVisible);
            EXPECT_TRUE(l.AngleVisible);
            EXPECT_FALSE(l.FieldVisible);
            EXPECT_FALSE(l.TorqueVisible);
            EXPECT_EQ(l.VoltageText, "100");
            return false;
        });
    }
    // With INITUM 1 the field is a start value that can be estimated from the power factor in item
    // 5 and the torque. The voltage page gives way to it.
    TorvaneCircuit c("UMSYN", 1);
    c.m->SetDataValue(5, 0.8);
    c.m->SetDataValue(7, 1);
    ASSERT_TRUE(c.edit([&](TorvaneIDataFormLogic& l) {
        EXPECT_TRUE(l.TorqueVisible);
        EXPECT_TRUE(l.FieldVisible);
        EXPECT_TRUE(l.CalcVisible);
        EXPECT_FALSE(l.VoltageVisible);
        l.TorqueText = QStringLiteral("1");
        EXPECT_TRUE(l.bUMFitInitFClick());
        EXPECT_TRUE(l.FieldText.startsWith(QLatin1String("0.894"))) << l.FieldText.toStdString();
        return l.OkClick();
    }));
    EXPECT_NEAR(c.m->GetDataValue(28), 0.894, 1e-3);
    // A power factor outside -1..1 leaves the field as it was.
    c.m->GetData(5)->Min = c.m->GetData(5)->Max = 0;
    c.m->SetDataValue(5, 1.5);
    // Drops earlier messages, so the single one expected below belongs to the refused calculation.
    c.ui.clear();
    c.edit([&](TorvaneIDataFormLogic& l) {
        l.FieldText = QStringLiteral("0.7");
        EXPECT_FALSE(l.bUMFitInitFClick());
        EXPECT_EQ(l.FieldText, "0.7");
        return false;
    });
    ASSERT_EQ(c.ui.messages().size(), 1);
}

TEST(TorvaneI, DeepBarsAndTheSynchronousRotorSubsets)
{
    TorvaneCircuit c("UMIND");
    c.edit([](TorvaneIDataFormLogic& l) {
        EXPECT_EQ(l.DataRows.size(), 12u);
        EXPECT_TRUE(l.FitVisible);
        l.cbIMFitRotorChange(3);
        // The last row shows a value that depends on the rotor type: 0.6 for type 3 and 1.0 for
        // type 2. Switching both ways proves that the rows are rebuilt.
        EXPECT_EQ(l.DataRows[11].c2, "0.6");
        l.cbIMFitRotorChange(2);
        EXPECT_EQ(l.DataRows[11].c2, "1.0");
        return false;
    });
    TorvaneCircuit s("UMSYN");
    s.edit([](TorvaneIDataFormLogic& l) {
        EXPECT_EQ(l.DataRows.size(), 19u);  // rotor 2: 1-17, 21, 22
        // The rotor choice selects which data rows are listed: 15 for choice 0 and 20 for choice
        // 3, and only the latter of these shows the short times.
        l.cbSMFitRotorChange(0);
        EXPECT_EQ(l.DataRows.size(), 15u);
        EXPECT_FALSE(l.ShortTimesVisible);
        l.cbSMFitRotorChange(3);
        EXPECT_EQ(l.DataRows.size(), 20u);
        EXPECT_TRUE(l.ShortTimesVisible);
        return false;
    });
}

// Reads in binary mode, because the coil texts end their lines with CR LF and a translation would
// break the comparison. A file that cannot be opened gives an empty string, which then fails the
// comparison.
std::string golden(const char* name)
{
    std::ifstream f(testsupport::sourceDir() / "tests/dialogs/machines/golden" / name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Coils of data that give no circuit are not copied: the message names the
// item that breaks the order.
TEST(TorvaneI, CoilsOfInconsistentDataAreNotCopied)
{
    TorvaneCircuit c("UMSYN");
    c.m->SetDataValue(11, 1.8); // Xq' above Xq = 1.7
    // The preset text proves that the empty result came from the copy itself and not from a script
    // that never ran.
    QString text = QStringLiteral("unchanged");
    c.edit([&](TorvaneIDataFormLogic& l) {
        text = l.CopyCoilBtnClick();
        return false;
    });
    EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    ASSERT_EQ(c.ui.messages().size(), 1);
    EXPECT_EQ(c.ui.messages()[0], "Inconsistent data in synchronous machine!\nXq' (item 11) = 1.8 is not below Xq "
                                  "(item 8) = 1.7.");
}

TEST(TorvaneI, CoilTextsMatchTheirReviewedCopiesAndPasteIntoAUniversalMachine)
{
    struct Case {
        const char* sup;
        int rotor;
        const char* file;
        int coils;
    };
    for (const Case& k : {Case{"UMIND", 1, "coils_umind_single.txt", 2}, Case{"UMIND", 3, "coils_umind_deep.txt", 4},
                          Case{"UMSYN", 2, "coils_umsyn_round.txt", 3}}) {
        TorvaneCircuit c(k.sup);
        // The rotor type is item 21 in UMIND and item 32 in UMSYN. Comparing with a std::string
        // compares the letters and not the pointers.
        c.m->SetDataValue(k.sup == std::string("UMIND") ? 21 : 32, k.rotor);
        // Only UMIND gets these values; UMSYN is copied with its library data. For the single
        // cage, item 26 ends up in items 7 and 8, items 24 and 25 in the two stator pairs, and
        // items 29 and 28, in that order, in the two rotor pairs.
        for (auto [item, v] : std::vector<std::pair<int, double>>{
                 {24, 0.01}, {25, 0.0002}, {26, 0.009}, {28, 0.0003}, {29, 0.012}, {31, 0.05}, {32, 0.0001}})
            if (k.sup == std::string("UMIND"))
                c.m->SetDataValue(item, v);
        QString text;
        c.edit([&](TorvaneIDataFormLogic& l) {
            text = l.CopyCoilBtnClick();
            return false;
        });
        const std::string expected = golden(k.file);
        // With the variable set, the file is written and not compared, so the check takes place
        // only in a later run without it.
        if (std::getenv("RZ_UPDATE_GOLDEN")) {
            testsupport::writeFile(testsupport::sourceDir() / "tests/dialogs/machines/golden" / k.file,
                                   text.toStdString());
        } else {
            EXPECT_EQ(text.toStdString(), expected) << k.file;
        }
        // The universal machine of as many coils takes it as it is.
        UMCircuit u;
        // A single digit leaves the q count at 0 and puts all coils on d. That is enough here, as
        // the paste needs only the right total: four coils take 1 + 3 + 4 = 8 lines.
        u.um->SetDataValue(1, k.coils);
        ASSERT_TRUE(u.edit([&](UMDataFormLogic& l) {
            EXPECT_TRUE(l.PasteCoilDataBtnClick(text)) << k.file;
            return l.OkClick();
        }));
        // The fields are separated by a semicolon and a blank, hence the trimming before the
        // conversion.
        const QStringList first = text.split(QStringLiteral("\r\n"))[0].split(u';');
        EXPECT_NEAR(u.um->GetDataValue(7), first[0].trimmed().toDouble(), 1e-12) << k.file;
        EXPECT_NEAR(u.um->GetDataValue(8), first[1].trimmed().toDouble(), 1e-12) << k.file;
        if (k.sup != std::string("UMIND") || k.rotor != 1)
            continue;
        // The single-cage machine pasted is the equivalent circuit typed:
        // its one magnetising inductance on both axes, the stator's Rs, Ls
        // on d and q, the cage's Rr, Lr on d and q.
        const std::vector<std::pair<int, double>> pasted = {{7, 0.009},   {8, 0.009},  {17, 0.01},  {18, 0.0002},
                                                            {19, 0.01},   {20, 0.0002}, {21, 0.012}, {22, 0.0003},
                                                            {23, 0.012}, {24, 0.0003}};
        // The tolerance scales with the value, so 0.0002 is checked as strictly as 0.012.
        for (const auto& [item, v] : pasted)
            EXPECT_NEAR(u.um->GetDataValue(item), v, 1e-12 * v) << "item " << item;
    }
}

} // namespace machines_test
