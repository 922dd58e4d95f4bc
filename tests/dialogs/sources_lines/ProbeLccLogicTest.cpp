// The probe dialog's logic on library probes, and the line/cable reference
// dialog's logic with a stand-in for the line/cable component.
#include "dialogs/network/LccRefLogic.h"
#include "dialogs/network/ProbeLogic.h"
#include "model/Components.h"
#include "model/Groups.h"
#include "model/Variables.h"
#include "model/components/Probe.h"
#include "tests/dialogs/sources_lines/NetworkFixture.h"

#include <gtest/gtest.h>

namespace probe_lcc_logic_test {

using namespace rz;
using namespace compdatatest;
using networktest::FakeLcc;

// Plays the user of two dialogs without opening a window. A test builds a component, registers an
// editor with the document, calls EditData, and hands over a script that changes form fields and
// returns the OK handler's result to accept or false to cancel. Checks inside the script read the
// form's state, and checks after it read what reached the component. The probe tests go through
// editProbe; the reference tests go through LccCircuit, which also has to carry the line/cable
// state that FakeLcc holds apart from the component.
class ProbeWindow : public CompDialogWindow {
public:
    ProbeWindow(ProbeFormLogic& l, const std::function<bool(ProbeFormLogic&)>& s) : l_(l), s_(s) {}
    bool Run(TRorazodComp& comp) override
    {
        // The cast is to a reference, so a component that is not a probe throws std::bad_cast
        // instead of passing on a null. The script goes in as the callback, in the place where a
        // real window would be shown.
        return l_.InputProbe(dynamic_cast<TRorazodProbe&>(comp), [this] { return s_(l_); });
    }

private:
    // Both members are references: the logic and the script must outlive the window. In editProbe
    // they do, since EditData returns before either goes out of scope.
    ProbeFormLogic& l_;
    const std::function<bool(ProbeFormLogic&)>& s_;
};

bool editProbe(Circuit& c, TRorazodComp& probe, const std::function<bool(ProbeFormLogic&)>& script)
{
    ProbeFormLogic logic(c.ui);
    // One circuit may be opened several times in a test. The factory registered below captures
    // this call's local logic by reference, so it is usable during this call alone, and clearing
    // first drops the one left by the call before.
    c.doc.Editors().Clear();
    c.doc.Editors().RegisterDialog(CompDialog::Probe,
                                   [&] { return std::make_unique<ProbeWindow>(logic, script); });
    return probe.EditData();
}

TRorazodProbe* addProbe(Circuit& c, const char* sup, int phases)
{
    auto* p = dynamic_cast<TRorazodProbe*>(c.AddLibrary(QLatin1String(sup)));
    EXPECT_NE(p, nullptr);
    p->SetPhaseCount(phases);
    return p;
}

// Without lag each phase is paired with the one before it, wrapping at the start (three phases:
// A-C, B-A, C-B). With lag it is paired with the one after it, wrapping at the end (A-B, B-C,
// C-A). For one or two phases both rules give the same list.
TEST(Probe, SetPhaseSelectNamesThePhasePairsAndKeepsTheMarksByPosition)
{
    struct Case {
        int n;
        bool lag;
        QStringList items;
    };
    const std::vector<Case> cases = {
        {1, false, {"A-A"}},
        {1, true, {"A-A"}},
        {2, false, {"A-B", "B-A"}},
        {2, true, {"A-B", "B-A"}},
        {3, false, {"A-C", "B-A", "C-B"}},
        {3, true, {"A-B", "B-C", "C-A"}},
        {4, false, {"A-D", "B-A", "C-B", "D-C"}},
        {4, true, {"A-B", "B-C", "C-D", "D-A"}},
    };
    for (const Case& k : cases) {
        Circuit c;
        TRorazodProbe* p = addProbe(c, "PROBE_D", k.n);
        // Monitors count from 1 and the form's check marks from 0, so the odd monitors set here
        // are the even items checked below. With three phases, monitors 1 and 3 are on and items 0
        // and 2 must stay checked even though their names change with the lag.
        for (int i = 1; i <= k.n; ++i)
            p->SetMonitor(i, i % 2 == 1);
        editProbe(c, *p, [&](ProbeFormLogic& l) {
            EXPECT_TRUE(l.LagVisible);
            l.LagChecked = k.lag;
            l.NumPhasesChange();
            EXPECT_EQ(l.PhaseItems, k.items) << k.n << " lag " << k.lag;
            for (int i = 0; i < k.n; ++i)
                EXPECT_EQ(l.PhaseChecked[size_t(i)], i % 2 == 0) << k.n << " item " << i;
            // Cancels: this test is about the form's lists, not about what is stored.
            return false;
        });
    }
}

TEST(Probe, LoweringThePhaseCountUnchecksAndDisablesTheOtherPhases)
{
    Circuit c;
    TRorazodProbe* p = addProbe(c, "PROBE_V", 3);
    for (int i = 1; i <= 3; ++i)
        p->SetMonitor(i, true);
    ASSERT_TRUE(editProbe(c, *p, [](ProbeFormLogic& l) {
        // Three phases offer the sequence values after the phases; with one phase they must vanish
        // together with phases B and C.
        EXPECT_EQ(l.VoltShowItems,
                  (QStringList{"Phase A", "Phase B", "Phase C", "Pos. seq.", "Neg. seq.", "Zero seq."}));
        // No widget fires a change event here, so the script sets the text and then calls the
        // handler itself.
        l.NumPhasesText = QStringLiteral("1");
        l.NumPhasesChange();
        EXPECT_FALSE(l.PhaseChecked[1]);
        EXPECT_FALSE(l.PhaseEnabled[2]);
        EXPECT_TRUE(l.PhaseEnabled[0]);
        EXPECT_EQ(l.VoltShowItems, QStringList{"Phase A"});
        return l.OkButtonClick();
    }));
    EXPECT_EQ(p->PhaseCount(), 1);
    EXPECT_TRUE(p->GetMonitor(1));
}

// The first three list entries are stored as their index. From index 3 on, the stored value is 128
// plus the distance from 3: index 3 gives 128, index 5 gives 130, while index 2 stays 2.
TEST(Probe, SequencesAndTheThreePhasePowerAreStoredAbove128)
{
    struct Case {
        const char* sup;
        // Used for the current probe alone; the voltage branch of the script does not read it.
        int onScreen;  // current probe: 1 current, 2 power
        int show;
        int stored;
    };
    for (const Case& k : {Case{"PROBE_V", 1, 3, 128}, Case{"PROBE_V", 1, 4, 129}, Case{"PROBE_V", 1, 5, 130},
                          Case{"PROBE_V", 1, 2, 2}, Case{"PROBE_I", 2, 3, 128}, Case{"PROBE_I", 1, 5, 130}}) {
        Circuit c;
        TRorazodProbe* p = addProbe(c, k.sup, 3);
        ASSERT_TRUE(editProbe(c, *p, [&](ProbeFormLogic& l) {
            // The visible steady-state group tells which kind of probe was opened, and so which of
            // the three show lists takes the index.
            if (l.SSVVisible) {
                l.SSVClick(true);
                l.VoltOnScreenClick(true);
                l.VoltShow = k.show;
            } else {
                l.SSIClick(true);
                l.CurrOnScreenClick(k.onScreen);
                (k.onScreen == 2 ? l.PowShow : l.CurrShow) = k.show;
            }
            return l.OkButtonClick();
        }));
        EXPECT_EQ(p->ScreenShow, k.stored) << k.sup << " " << k.show;
        // Opening again shows the same choice.
        editProbe(c, *p, [&](ProbeFormLogic& l) {
            // Checks the way back: a stored 130 has to select index 5 again.
            EXPECT_EQ(l.SSVVisible ? l.VoltShow : (k.onScreen == 2 ? l.PowShow : l.CurrShow), k.show);
            return false;
        });
    }
}

TEST(Probe, CopyRowOfThePowerPageDividesByTheScale)
{
    Circuit c;
    TRorazodProbe* p = addProbe(c, "PROBE_I", 3);
    // Data 1 is the scale. Powers and magnitudes are divided by 1000, so 1000 and -500 read 1 and
    // -0.5, and 2000 reads 2. The angle is not scaled and stays 30.
    p->SetDataValue(1, 1000);
    p->SetActivePower(2, 1000);
    p->SetReactivePower(2, -500);
    p->SetMagnitude(1, 2000);
    p->SetAngle(1, 30);
    editProbe(c, *p, [](ProbeFormLogic& l) {
        // The arguments are page and row, with rows counted from 0, so phase 2's power is row 1.
        EXPECT_EQ(l.CopyText(2, 1), "1 -0.5");
        EXPECT_EQ(l.CopyText(1, 0), "2 30");
        // Row -1 copies all rows, each ended by a line break, while a single row is copied without
        // one.
        EXPECT_EQ(l.CopyText(1, -1), "2 30\r\n0 0\r\n0 0\r\n");
        EXPECT_TRUE(l.Grids[2][1].contains("-j")) << l.Grids[2][1].toStdString();
        return false;
    });
}

TEST(Probe, APhasorTimeChecksAndDisablesAddCurrentNode)
{
    Circuit c;
    TRorazodProbe* p = addProbe(c, "PROBE_I", 1);
    ASSERT_TRUE(editProbe(c, *p, [](ProbeFormLogic& l) {
        EXPECT_TRUE(l.CurrentNodeEnabled);
        EXPECT_FALSE(l.CurrentNodeChecked);
        // A time other than 0 forces the current node on and locks its box.
        l.TimeIChange(QStringLiteral("0.02"));
        EXPECT_FALSE(l.CurrentNodeEnabled);
        EXPECT_TRUE(l.CurrentNodeChecked);
        // Back at 0 the box is unlocked; its mark is not checked at this point.
        l.TimeIChange(QStringLiteral("0"));
        EXPECT_TRUE(l.CurrentNodeEnabled);
        l.SSIClick(true);
        l.TimeIChange(QStringLiteral("0.02"));
        return l.OkButtonClick();
    }));
    // The forced mark must reach the probe as well, along with the time itself in data 3.
    EXPECT_TRUE(p->CurrNode);
    EXPECT_EQ(p->GetDataValue(3), 0.02);
}

TEST(Probe, CancelLeavesTheProjectByteIdentical)
{
    for (int variant : {0, 1}) {
        Circuit c;
        TRorazodProbe* p = addProbe(c, "PROBE_I", 3);
        if (variant == 1) {
            // Scale 0 and no phase: opening raises both, on the copy only.
            p->SetDataValue(1, 0);
            p->SetPhaseCount(0);
        }
        p->CaptureSteadyState = true;
        p->OnScreen = 1;
        // Taken after the set-up, so any difference found later comes from opening, editing and
        // cancelling the dialog.
        const QByteArray before = c.Stream();
        EXPECT_FALSE(editProbe(c, *p, [](ProbeFormLogic& l) {
            l.ScaleText = QStringLiteral("5");
            l.ScaleExit(true);
            l.FontSize = 17;
            return false;
        }));
        EXPECT_EQ(c.Stream(), before) << "variant " << variant;
    }
}

TEST(Probe, DisablingSteadyStateEmptiesTheOnScreenText)
{
    Circuit c;
    TRorazodProbe* p = addProbe(c, "PROBE_V", 1);
    p->CaptureSteadyState = true;
    p->OnScreen = 1;
    p->SetMagnitude(1, 10);
    p->UpdateScreenText();
    // Without text to begin with, the empty caption expected at the end would prove nothing.
    ASSERT_FALSE(p->Caption.isEmpty());
    ASSERT_TRUE(editProbe(c, *p, [](ProbeFormLogic& l) {
        EXPECT_EQ(l.Title, "Open voltage probe");
        l.SSVClick(false);
        return l.OkButtonClick();
    }));
    EXPECT_TRUE(p->Caption.isEmpty());
    EXPECT_FALSE(p->CaptureSteadyState);
}

// ---------------------------------------------------------------- line/cable reference

struct LccCircuit : Circuit {
    // Holds the line/cable state per component, outside the component itself, so copying a
    // component does not by itself carry this state along.
    FakeLcc lcc;

    // Kind 37 makes a line/cable component and kind 53 a reference to one. Both get one length
    // item and two three-phase nodes.
    TRorazodComp* add(int kind, const QString& id, TRorazodObjectList* into = nullptr)
    {
        auto t = MakeTemplate(kind, {{"Length", 1, 0, 0, "m"}}, {{"IN", 3}, {"OUT", 3}});
        TRorazodComp* comp = AddTemplate(*t, kind == 53 ? QStringLiteral("LCC_") : QStringLiteral("LCC"));
        comp->Id = id;
        if (into) {
            // AddTemplate has put the component in the active list. It is taken out before it
            // joins the other list, so that it never sits in two lists, and its owner is changed
            // to match.
            doc.ActiveList->ExtractObject(comp);
            comp->OwnerList = into;
            into->AddObject(comp);
        }
        return comp;
    }
    TRorazodComp* addTemplate(const QString& id, const QString& data, TRorazodObjectList* into = nullptr)
    {
        TRorazodComp* t = add(37, id, into);
        // This flag, not the kind, makes the component a template; plain add(37, ...) leaves it
        // unset.
        lcc.State(t).Template = true;
        lcc.State(t).LineData = data;
        lcc.State(t).Unit = QStringLiteral("mile");
        lcc.State(t).Internal = true;
        return t;
    }

    bool edit(TRorazodComp& ref, const std::function<bool(LccRefDataFormLogic&)>& script)
    {
        LccRefDataFormLogic logic(ui, {}, &lcc);
        CompEditors& ed = doc.Editors();
        ed.Clear();
        ed.Register(53, [&](TRorazodComp& copy) {
            // The editor works on a copy, and Opened gives the component behind it. The fake's
            // state is copied to the copy before the dialog runs and back after OK alone, so a
            // cancelled edit leaves the original's state as it was.
            const TRorazodComp* opened = ed.Opened();
            lcc.CopyState(opened, &copy);
            const bool ok = logic.EditComp(copy, [&] { return script(logic); });
            if (ok)
                lcc.CopyState(&copy, opened);
            return ok;
        });
        return ref.EditData();
    }
};

TEST(LccRef, TemplatesOfTheCircuitAndItsGroupsAreListedHiddenOnesNot)
{
    LccCircuit c;
    c.addTemplate(QStringLiteral("L1"), QStringLiteral("one"));
    auto* g = new TRorazodGroup(c.doc.ActiveList);
    c.doc.ActiveList->AddObject(g);
    c.addTemplate(QStringLiteral("L2"), QStringLiteral("two"), &g->Members);
    TRorazodComp* hidden = c.addTemplate(QStringLiteral("L3"), QStringLiteral("three"));
    hidden->SetHidden(true);
    // Same kind as a template but without the flag, so it must be missing from the list just like
    // the hidden L3.
    c.add(37, QStringLiteral("NOTATEMPLATE"));
    TRorazodComp* ref = c.add(53, QStringLiteral("L2"));
    c.edit(*ref, [](LccRefDataFormLogic& l) {
        QStringList names;
        for (const auto& t : l.Templates)
            names << t.Name;
        EXPECT_EQ(names, (QStringList{"L1", "L2"}));
        // The reference is named L2, the second entry, and the index counts from 0.
        EXPECT_EQ(l.TemplateIndex, 1);
        EXPECT_EQ(l.Caption, "Reference to LCC template: LCC_");
        return false;
    });
}

TEST(LccRef, AnotherTemplateCopiesItsDataAndAsksForANewModel)
{
    LccCircuit c;
    c.addTemplate(QStringLiteral("L1"), QStringLiteral("one"));
    c.addTemplate(QStringLiteral("L2"), QStringLiteral("two"));
    TRorazodComp* ref = c.add(53, QStringLiteral("L1"));
    // Stands for a model made earlier. Finding it emptied later shows that the dialog has
    // discarded it.
    ref->DataString = "model text";
    // Cancel leaves everything.
    EXPECT_FALSE(c.edit(*ref, [](LccRefDataFormLogic& l) {
        l.TemplateChange(1);
        return false;
    }));
    EXPECT_EQ(ref->Id, "L1");
    EXPECT_EQ(ref->DataString, "model text");
    EXPECT_FALSE(c.lcc.State(ref).Regenerate);
    ASSERT_TRUE(c.edit(*ref, [](LccRefDataFormLogic& l) {
        l.TemplateChange(1);
        // The unit column must show the chosen template's unit, which addTemplate set to mile.
        EXPECT_EQ(l.DataRows[0].c1, "mile");
        return l.OkClick();
    }));
    EXPECT_EQ(ref->Id, "L2");
    EXPECT_EQ(c.lcc.State(ref).LineData, "two");
    EXPECT_TRUE(c.lcc.State(ref).Internal);
    EXPECT_TRUE(c.lcc.State(ref).Regenerate);
    EXPECT_TRUE(ref->DataString.isEmpty());
}

TEST(LccRef, OnlyAnUnchangedReferenceWithoutVariablesKeepsItsModel)
{
    for (bool variable : {false, true}) {
        LccCircuit c;
        c.addTemplate(QStringLiteral("L1"), QStringLiteral("one"));
        TRorazodComp* ref = c.add(53, QStringLiteral("L1"));
        if (variable) {
            // Puts a variable name in the length item. OK then has to drop the model and ask for a
            // new one although nothing was changed in the dialog; a plain number in the same place
            // keeps the model.
            ASSERT_TRUE(ref->TrySetDataText(QStringLiteral("LEN"), 1));
        }
        ref->DataString = "model text";
        ASSERT_TRUE(c.edit(*ref, [](LccRefDataFormLogic& l) { return l.OkClick(); }));
        EXPECT_EQ(ref->DataString.isEmpty(), variable);
        EXPECT_EQ(c.lcc.State(ref).Regenerate, variable);
    }
}

TEST(LccRef, EmbedHidesUseAsAndNoTemplateIsNamed)
{
    LccCircuit c;
    // No template of this name exists in the circuit, so the error text takes the place of the
    // template name and is also what OK stores as the Id.
    TRorazodComp* ref = c.add(53, QStringLiteral("GONE"));
    ASSERT_TRUE(c.edit(*ref, [](LccRefDataFormLogic& l) {
        EXPECT_EQ(l.TemplateText, "ERROR: No Template");
        EXPECT_TRUE(l.UseAsVisible);
        l.EmbedClick(true);
        EXPECT_FALSE(l.UseAsVisible);
        // Sixteen characters, of which the first twelve are stored: A_VERY_LONG_.
        l.UseAs = QStringLiteral("A_VERY_LONG_NAME");
        return l.OkClick();
    }));
    EXPECT_EQ(ref->Id, "ERROR: No Template");
    EXPECT_TRUE(c.lcc.State(ref).Embed);
    EXPECT_EQ(c.lcc.State(ref).UseAs, "A_VERY_LONG_");
}

} // namespace probe_lcc_logic_test
