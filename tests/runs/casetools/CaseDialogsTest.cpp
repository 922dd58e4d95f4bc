// The simulation settings filled from and stored into a header, the
// visibility of the settings dialog's parts, and the command editor as a
// table of states.
#include "runs/casetools/CommandsEditor.h"
#include "runs/casetools/ZodSettings.h"

#include "model/ProjectHeader.h"
#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

namespace rz {
namespace {

// The settings tests pass a header through a map from control names to texts: filling builds the
// map, the test edits some texts as a user would, and storing writes them into a header to
// compare. Visibility is worked out from the same map, so no window is needed. The command editor
// works straight on a settings object, and its test is one long sequence in which each step starts
// from the state the step before left.
TEST(case_dialogs, FilledValuesStoreBackUnchanged)
{
    TProjectHeader h;
    h.DeltaT = 2.5e-5;
    h.Nenerg = -20;
    // Set and clear bits alternate, so a shift by one place or a swap of neighbours would change
    // the value.
    h.AutoErrorCode = 0b10101;
    // An IPun of -1 goes with the extra printout grid being shown. A hidden grid is not stored,
    // and KCHG would then not come back.
    h.IPun = -1;
    h.KCHG = {1, 2, 3, 4};
    h.MULT = {5, 6, 7, 8};
    h.SimType = 2;
    h.INITUM = 1;
    TProjectHeader back;
    // The target is a default header, so a field lost on the way keeps its default and fails the
    // comparison.
    StoreSettings(FillSettings(h), back);
    EXPECT_EQ(back, h);
    // Every field of the table is in the values.
    const TSettingsValues v = FillSettings(h);
    for (const TSettingField& f : SettingFields())
        EXPECT_TRUE(v.count(QString::fromLatin1(f.Control))) << f.Control;
}

TEST(case_dialogs, ExpressionsIntegersAndTextsThatDoNotRead)
{
    TProjectHeader h;
    h.Tmax = 0.2;
    h.IOut = 77;
    TSettingsValues v = FillSettings(h);
    // Division goes from left to right: 1/50 is 0.02, and 0.02/200 is 1e-4. Grouped from the right
    // it would give 4.
    v[QStringLiteral("eDeltaT")] = QStringLiteral("1/50/200");
    v[QStringLiteral("eTmax")] = QStringLiteral("abc");
    // An integer field takes no fraction: 1.5 is neither rounded nor cut, and the 77 stays.
    v[QStringLiteral("sIOUT")] = QStringLiteral("1.5");
    StoreSettings(v, h);
    EXPECT_DOUBLE_EQ(h.DeltaT, 1e-4);
    EXPECT_EQ(h.Tmax, 0.2);
    EXPECT_EQ(h.IOut, 77);
}

TEST(case_dialogs, TheStudyBoxesGiveTheSignOfNenerg)
{
    struct Case {
        const char* syst;
        const char* stat;
        const char* num;
        int nenerg;
    };
    // sSyst makes the number negative and sStat positive; with neither the result is 0. The sign
    // typed does not count, so -7 under sStat gives 7, and a text that is no number counts as 0.
    const Case cases[] = {{"1", "0", "20", -20}, {"0", "1", "20", 20}, {"0", "0", "20", 0},
                          {"0", "1", "-7", 7},   {"0", "1", "x", 0},  {"1", "0", "0", 0}};
    for (const Case& c : cases) {
        TProjectHeader h;
        // None of the cases expects 99, so a store that left the field alone would be noticed.
        h.Nenerg = 99;
        TSettingsValues v = FillSettings(h);
        v[QStringLiteral("sSyst")] = QString::fromLatin1(c.syst);
        v[QStringLiteral("sStat")] = QString::fromLatin1(c.stat);
        v[QStringLiteral("sNENERG")] = QString::fromLatin1(c.num);
        StoreSettings(v, h);
        EXPECT_EQ(h.Nenerg, c.nenerg) << c.syst << c.stat << c.num;
    }
    TSettingsValues v;
    v[QStringLiteral("sSyst")] = QStringLiteral("1");
    v[QStringLiteral("sStat")] = QStringLiteral("1");
    // The second argument names the box just changed. That one wins when both are on, and the
    // other is cleared in the map itself.
    StudyBoxChanged(v, QStringLiteral("sStat"));
    EXPECT_EQ(v[QStringLiteral("sSyst")], QStringLiteral("0"));
}

TEST(case_dialogs, TheExtraPrintoutGridIsReadOnlyWhileShown)
{
    TProjectHeader h;
    h.KCHG = {1, 1, 1, 1};
    TSettingsValues v = FillSettings(h);
    // The control names count from 1 and the array from 0, so this text belongs to KCHG[1].
    v[QStringLiteral("sMORE_KCHG2")] = QStringLiteral("9");
    v[QStringLiteral("sIPUN")] = QStringLiteral("0");
    EXPECT_FALSE(SettingsVisibility(v).More);
    // The 9 stays in the map while the grid is hidden; the store passes over it and the header
    // keeps its 1. The same text is taken by the later store, once sIPUN is 1.
    StoreSettings(v, h);
    EXPECT_EQ(h.KCHG[1], 1);
    v[QStringLiteral("sIPUN")] = QStringLiteral("1");
    EXPECT_TRUE(SettingsVisibility(v).More);
    StoreSettings(v, h);
    EXPECT_EQ(h.KCHG[1], 9);
    EXPECT_EQ(h.IPun, -1);
}

TEST(case_dialogs, VisibilityOfTheDialogsParts)
{
    TSettingsValues v = FillSettings(TProjectHeader{});
    v[QStringLiteral("sSimType")] = QStringLiteral("2");
    v[QStringLiteral("sPowFreqOn")] = QStringLiteral("0");
    // This call changes the map: type 2 forces sPowFreqOn from 0 to 1. It has to come before the
    // visibility is read, which should see the forced value.
    SimTypeChanged(v);
    TSettingsVisibility s = SettingsVisibility(v);
    EXPECT_EQ(v[QStringLiteral("sPowFreqOn")], QStringLiteral("1"));
    EXPECT_FALSE(s.PowFreqOnEnabled);
    EXPECT_TRUE(s.PowFreq);
    EXPECT_TRUE(s.OutputGroup);
    EXPECT_FALSE(s.FreqScanGroup);
    v[QStringLiteral("sSimType")] = QStringLiteral("1");
    // Visibility depends on the texts as they stand, so changing sSimType is enough here without
    // another SimTypeChanged.
    s = SettingsVisibility(v);
    EXPECT_TRUE(s.PowFreqOnEnabled);
    EXPECT_TRUE(s.FreqScanGroup);
    v[QStringLiteral("eDeltaT")] = QStringLiteral("200");
    EXPECT_TRUE(SettingsVisibility(v).IntegerDT);
    v[QStringLiteral("eDeltaT")] = QStringLiteral("1E-4");
    EXPECT_FALSE(SettingsVisibility(v).IntegerDT);
    v[QStringLiteral("cbUseParser")] = QStringLiteral("1");
    EXPECT_FALSE(SettingsVisibility(v).ParserOff);
}

TEST(case_dialogs, TheNumbersOfTheVariablesPage)
{
    // The number of simulations has a floor of one, for an empty text as well as for 0. The output
    // limit below may be 0.
    EXPECT_EQ(SimulationsFromText(QString()), 1);
    EXPECT_EQ(SimulationsFromText(QStringLiteral("0")), 1);
    EXPECT_EQ(SimulationsFromText(QStringLiteral("12")), 12);
    EXPECT_EQ(LimitOutputFromText(QStringLiteral("")), 0);
    EXPECT_EQ(LimitOutputFromText(QStringLiteral("3")), 3);
}

// The command editor after each step: list, selection, edits, buttons.
struct CommandState {
    QStringList list;
    // Counts from 0; -1 means that no entry is selected.
    int selected;
    QString name, command;
    int parameter;
    bool newOn, updateOn, deleteOn;
};

// The checks do not stop at the first mismatch, and each prints the step, so one failure shows how
// the whole state differs.
void expectState(const TCommandsEditor& e, const CommandState& s, const char* step)
{
    EXPECT_EQ(e.List, s.list) << step;
    EXPECT_EQ(e.Selected, s.selected) << step;
    EXPECT_EQ(e.Name, s.name) << step;
    EXPECT_EQ(e.Command, s.command) << step;
    EXPECT_EQ(e.Parameter, s.parameter) << step;
    EXPECT_EQ(e.NewEnabled, s.newOn) << step;
    EXPECT_EQ(e.UpdateEnabled, s.updateOn) << step;
    EXPECT_EQ(e.DeleteEnabled, s.deleteOn) << step;
}

TEST(case_dialogs, TheCommandEditorAsATableOfStates)
{
    ScriptedUiServices ui;
    TSettings settings(ui);
    // The count tells how many of the fixed slots are in use, so it has to agree with the entries
    // filled below.
    settings.BatchJobCount = 3;
    settings.BatchJobs[0] = {QStringLiteral("one"), QStringLiteral("a.bat"), 1};
    settings.BatchJobs[1] = {QStringLiteral("two"), QStringLiteral("b.exe"), 2};
    settings.BatchJobs[2] = {QStringLiteral("three"), QStringLiteral("c.bat"), 4};
    TCommandsEditor e(settings);
    e.Init();
    expectState(e, {{"one", "two", "three"}, 0, "one", "a.bat", 1, true, true, true}, "open");
    // Edits without Update change no entry.
    e.Click(1);
    e.Name = QStringLiteral("edited");
    // Clicking another entry drops the edited name.
    e.Click(2);
    EXPECT_EQ(settings.BatchJobs[1].Name, QStringLiteral("two"));
    // Deleting the last of three: two left, empty edits, no selection.
    e.Delete();
    // The selection was at index 2, which no longer exists, so it becomes -1 and the fields are
    // emptied. Update and Delete need a selection and go off with it.
    expectState(e, {{"one", "two"}, -1, "", "", 0, true, false, false}, "delete last");
    EXPECT_EQ(settings.BatchJobCount, 2);
    // The freed slot is reset, so no old command is left behind the count.
    EXPECT_EQ(settings.BatchJobs[2], TBatchJob{});
    // A new command never updated keeps "new", no command, parameter None.
    e.New();
    expectState(e, {{"one", "two", "new"}, 2, "new", "", 0, true, true, true}, "new");
    // New takes its slot in the settings at once, before any Update.
    EXPECT_EQ(settings.BatchJobs[2], (TBatchJob{QStringLiteral("new"), QString(), 0}));
    e.Name = QStringLiteral("renamed");
    e.Command = QStringLiteral("r.bat");
    e.Parameter = 3;
    e.Update();
    EXPECT_EQ(settings.BatchJobs[2], (TBatchJob{QStringLiteral("renamed"), QStringLiteral("r.bat"), 3}));
    EXPECT_EQ(e.List[2], QStringLiteral("renamed"));
    // Ten commands: New is off and does nothing.
    while (settings.BatchJobCount < kBatchJobSlots)
        e.New();
    EXPECT_FALSE(e.NewEnabled);
    // The call is made although the button is off: New itself must keep to the limit, or the count
    // would pass the last slot.
    e.New();
    EXPECT_EQ(settings.BatchJobCount, kBatchJobSlots);
    EXPECT_EQ(e.List.size(), kBatchJobSlots);
    // Deleting the first moves the others up.
    e.Click(0);
    // Unlike the delete at the end of the list, index 0 still has an entry afterwards, so the
    // selection stays and shows the one that moved up. The count drops below the limit, which
    // turns New on again.
    e.Delete();
    EXPECT_EQ(settings.BatchJobs[0].Name, QStringLiteral("two"));
    EXPECT_EQ(e.Name, QStringLiteral("two"));
    EXPECT_TRUE(e.NewEnabled);
}

} // namespace
} // namespace rz
