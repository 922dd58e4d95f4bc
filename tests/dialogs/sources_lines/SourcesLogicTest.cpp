// The source and harmonic-source dialogs' logic on library components:
// the shown items by support name, units by source type, the AC groups,
// the surge fit after OK, and the harmonic table.
#include "dialogs/network/SourceDataLogic.h"
#include "model/Components.h"
#include "tests/dialogs/sources_lines/NetworkFixture.h"

#include <gtest/gtest.h>

namespace sources_logic_test {

using namespace rz;
using namespace compdatatest;
using networktest::EditWith;

// Runs the source dialogs' logic on components through EditWith, with a script in the user's place
// that returns the OK handler's result or false to cancel. The source tests take components from
// the library and compare the data numbers behind the grid rows, read by shown, with lists built
// by seq and cat. The fitter here merely records that it was called, so a test can tell whether OK
// asked for a fit. The harmonic tests build their own template, because the table they edit
// changes the component's number of data items: one type item plus three for each stored row.
struct RecordingFitter : SurgeFitter {
    std::vector<QString> fitted;
    void FitSurgeParameters(TRorazodComp& source, bool report) override
    {
        EXPECT_TRUE(report);
        fitted.push_back(TRorazodComp::BareSupportName(source.SupportName));
    }
};

// Lists the data numbers of the filled grid rows. DataIndex has an unused slot 0, row r is at
// index r, and a 0 ends the list: slots 1 to 4 holding 2, 5, 6, 0 give {2, 5, 6}.
std::vector<int> shown(const CompDataFormLogic& l)
{
    std::vector<int> out;
    for (size_t r = 1; r < l.DataIndex.size() && l.DataIndex[r] != 0; ++r)
        out.push_back(l.DataIndex[r]);
    return out;
}

// Both ends are included: seq(2, 4) is {2, 3, 4}. A first above last gives an empty list.
std::vector<int> seq(int first, int last)
{
    std::vector<int> v;
    for (int i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}

// Takes its first list by value, so it can extend and return it without touching the caller's.
std::vector<int> cat(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Source, SelectSourceDataShowsTheItemsOfEachSupportName)
{
    struct Case {
        const char* sup;
        // 0 means that the library's own value is left in place.
        int phases;  // data 18 of the AC sources
        std::vector<int> items;
    };
    const std::vector<Case> cases = {
        {"ACSOURCE", 0, {2, 5, 6, 11, 14}},
        {"ACSOURCE", 1, {2, 5, 6, 11, 14}},
        {"ACSRCMOD", 2, cat(seq(2, 8), seq(11, 16))},
        {"HEIDLERF", 0, seq(2, 8)},
        {"TWOEXPF", 0, seq(2, 7)},
        {"STANDLERF", 0, seq(2, 7)},
        {"AC1PHUG", 0, seq(1, 7)},
        {"CTRL_VOLT", 0, seq(1, 2)},
        {"SOUR_1", 0, seq(2, 4)},
        {"TACSSOUR", 0, seq(2, 3)},
    };
    for (const Case& k : cases) {
        Circuit c;
        TRorazodComp* s = c.AddLibrary(QString::fromLatin1(k.sup));
        if (k.phases)
            s->SetDataValue(18, k.phases);
        SourceDataFormLogic l(c.ui, {}, nullptr);
        // Copied out of the script because the form is cancelled there and the comparison, which
        // also needs the component, follows afterwards.
        std::vector<int> got;
        EditWith<SourceDataFormLogic>(c, *s, CompDialog::SourceData, l, [&](SourceDataFormLogic& d) {
            got = shown(d);
            return false;
        });
        // This source shows its whole data list, item 1 included, so the expected list is built
        // from the component's own item count.
        if (QLatin1String(k.sup) == QLatin1String("AC1PHUG"))
            EXPECT_EQ(got, seq(1, s->DataCount())) << k.sup;
        else
            EXPECT_EQ(got, k.items) << k.sup << " phases " << k.phases;
    }
}

TEST(Source, VoltageToCurrentTurnsVoltIntoAmpereAndStoresMinusOne)
{
    Circuit c;
    TRorazodComp* s = c.AddLibrary(QStringLiteral("ACSOURCE"));
    SourceDataFormLogic l(c.ui, {}, nullptr);
    ASSERT_TRUE(EditWith<SourceDataFormLogic>(c, *s, CompDialog::SourceData, l, [](SourceDataFormLogic& d) {
        // Type index 1 is voltage and 0 is current. The type is stored in data 1, which has no
        // grid row for this source: the rows start at item 2, so row 0 is where the unit changes.
        EXPECT_EQ(d.TypeIndex, 1);
        EXPECT_EQ(d.DataRows[0].c1, "Volt");
        d.SourceTypeClick(0);
        EXPECT_EQ(d.DataRows[0].c1, "Ampere");
        return d.OkClick();
    }));
    // Index 0 is not stored as it stands: current is written as -1.
    EXPECT_EQ(s->GetDataValue(1), -1);
}

TEST(Source, ThreeTimesSinglePhaseShowsItsItemsAndGivesEveryNodeThreePhases)
{
    Circuit c;
    TRorazodComp* s = c.AddLibrary(QStringLiteral("ACSOURCE"));
    SourceDataFormLogic l(c.ui, {}, nullptr);
    ASSERT_TRUE(EditWith<SourceDataFormLogic>(c, *s, CompDialog::SourceData, l, [](SourceDataFormLogic& d) {
        // The unit is chosen before the phase angles have rows of their own, so the rows that
        // PhasesClick adds must pick up the seconds too.
        d.AngleUnitClick(1);
        d.PhasesClick(2);
        // The same items that ACSRCMOD shows with data 18 at 2. In the loop below, RowOf counts
        // rows from 1 while DataRows counts from 0, hence the -1.
        EXPECT_EQ(shown(d), cat(seq(2, 8), seq(11, 16)));
        // Angles in seconds: the three angle rows say so.
        for (const char* name : {"Pha_A", "Pha_B", "Pha_C"})
            EXPECT_EQ(d.DataRows[size_t(RowOf(d, QLatin1String(name)) - 1)].c1, "sec") << name;
        return d.OkClick();
    }));
    // Unlike the source type, both choices are stored as their index: phases in data 18, angle
    // unit in data 17.
    EXPECT_EQ(s->GetDataValue(18), 2);
    EXPECT_EQ(s->GetDataValue(17), 1);
    // Runs over all nodes, not just those the dialog lists.
    for (int n = 1; n <= s->NodeCount(); ++n)
        EXPECT_EQ(s->GetNode(n)->NumPhases, 3) << n;
}

TEST(Source, FloatingShowsNodeTwoAndNeverNodeThree)
{
    Circuit c;
    TRorazodComp* s = c.AddLibrary(QStringLiteral("ACSOURCE"));
    SourceDataFormLogic l(c.ui, {}, nullptr);
    // Collects the first column of the node grid, the node names.
    const auto nodes = [](const CompDataFormLogic& d) {
        QStringList out;
        for (const GridRow& r : d.NodeRows)
            out << r.c0;
        return out;
    };
    ASSERT_TRUE(EditWith<SourceDataFormLogic>(c, *s, CompDialog::SourceData, l, [&](SourceDataFormLogic& d) {
        EXPECT_EQ(nodes(d), QStringList{"Pos"});
        d.GroundingClick(1);
        EXPECT_EQ(nodes(d), (QStringList{"Pos", "Neg"}));
        // Going back to grounded must hide the second node again; the click after it leaves the
        // source floating for OK.
        d.GroundingClick(0);
        EXPECT_EQ(nodes(d), QStringList{"Pos"});
        d.GroundingClick(1);
        return d.OkClick();
    }));
    EXPECT_EQ(s->GetDataValue(20), 1);
    // The choice must reach the component's nodes too: node 2 is switched on and node 3 stays off.
    EXPECT_TRUE(s->GetNode(2)->Enabled);
    EXPECT_FALSE(s->GetNode(3)->Enabled);
}

TEST(Source, SurgeParametersAreFittedOnOkOnlyWithTheProgramsOptimization)
{
    for (int fitting : {0, 1}) {
        Circuit c;
        TRorazodComp* s = c.AddLibrary(QStringLiteral("HEIDLERF"));
        // Declared before the logic, which keeps working with it through a pointer, so it is
        // destroyed after the logic.
        RecordingFitter fitter;
        SourceDataFormLogic l(c.ui, {}, &fitter);
        ASSERT_TRUE(EditWith<SourceDataFormLogic>(c, *s, CompDialog::SourceData, l, [&](SourceDataFormLogic& d) {
            EXPECT_TRUE(d.FittingVisible);
            d.FittingIndex = fitting;
            return d.OkClick();
        }));
        // The choice is kept in the last data item. Index 0 must give no call to the fitter and
        // index 1 exactly one, so the index doubles as the expected count.
        EXPECT_EQ(s->GetDataValue(s->DataCount()), fitting);
        EXPECT_EQ(fitter.fitted.size(), size_t(fitting));
    }
}

TEST(Source, EmpiricalSourceTitlesFollowTheFirstValue)
{
    struct Case {
        const char* first;
        const char* title;
        const char* x;
    };
    for (const Case& k : {Case{"0", " Empirical source (each time step)", "amplitude [V] (odd)"},
                          Case{"2", " Empirical source (interpolation)", "time [s]"},
                          Case{"NOPE+", " Empirical source (each time step)", "amplitude [V] (odd)"}}) {
        Circuit c;
        TRorazodComp* s = c.AddLibrary(QStringLiteral("SOUR_1"));
        SourceDataFormLogic l(c.ui, {}, nullptr);
        EditWith<SourceDataFormLogic>(c, *s, CompDialog::SourceData, l, [&](SourceDataFormLogic& d) {
            // Writes the value column as typed text. NOPE+ cannot be evaluated and must give the
            // same titles as 0.
            d.DataRows[0].c2 = QLatin1String(k.first);
            // The titles are read after this call, which stands for the user leaving the data
            // page.
            d.PageChanging();
            EXPECT_EQ(d.Characteristic.Title, QLatin1String(k.title)) << k.first;
            EXPECT_EQ(d.Characteristic.XHeader, QLatin1String(k.x)) << k.first;
            return false;
        });
    }
}

// ---------------------------------------------------------------- harmonic

std::unique_ptr<TTemplate> harmonicTemplate()
{
    // After the name come the default, the lowest and the highest value. Later tests rely on the
    // amplitude's default of 1 and its limit of 100.
    return MakeTemplate(34, {{"Type", -1, -1, 0}, {"F_1", 50, 0, 10000}, {"Amp_1", 1, 0, 100}, {"Ang_1", 0}},
                        {{"N"}});
}

using Table = std::vector<std::array<QString, 3>>;

TEST(HarmonicSource, ThreeRowsAndAnEmptyRowStoreTenItemsAndAZeroFrequencyEndsTheTable)
{
    struct Case {
        Table rows;
        int count;
        double lastAngle;
    };
    // Three stored rows make 1 + 3 * 3 = 10 items, and the last one is the third angle, with -2*15
    // evaluated to -30. A frequency of 0, or one that cannot be evaluated, ends the table there: 1
    // + 3 = 4 items, and the valid row after it is dropped.
    const std::vector<Case> cases = {
        {{{"50", "1", "0"}, {"250", "0.2", "30"}, {"350", "0.1", "-2*15"}, {"", "", ""}}, 10, -30},
        {{{"50", "1", "0"}, {"0", "5", "5"}, {"350", "0.1", "45"}, {"", "", ""}}, 4, 0},
        {{{"50", "1", "0"}, {"x+", "5", "5"}, {"350", "0.1", "45"}}, 4, 0},
    };
    for (const Case& k : cases) {
        Circuit c;
        TRorazodComp* s = c.AddTemplate(*harmonicTemplate(), QStringLiteral("HFS_SOUR"));
        HFSSourceDataFormLogic l(c.ui);
        ASSERT_TRUE(EditWith<HFSSourceDataFormLogic>(c, *s, CompDialog::HFSSourceData, l, [&](HFSSourceDataFormLogic& d) {
            EXPECT_EQ(d.Triples.size(), 2u);  // one triple, one empty row
            d.Triples = k.rows;
            return d.OkClick();
        }));
        EXPECT_EQ(s->DataCount(), k.count);
        EXPECT_EQ(s->GetDataValue(k.count), k.lastAngle);
    }
}

TEST(HarmonicSource, CopyThenPasteReproducesTheTable)
{
    Circuit c;
    TRorazodComp* a = c.AddTemplate(*harmonicTemplate(), QStringLiteral("HFS_SOUR"));
    TRorazodComp* b = c.AddTemplate(*harmonicTemplate(), QStringLiteral("HFS_SOUR"));
    QString clip;
    HFSSourceDataFormLogic la(c.ui);
    ASSERT_TRUE(EditWith<HFSSourceDataFormLogic>(c, *a, CompDialog::HFSSourceData, la, [&](HFSSourceDataFormLogic& d) {
        d.Triples = {{"50", "1", "0"}, {"150", "0.3", "12.5"}, {"250", "0.2", "-7"}, {"", "", ""}};
        // OK comes first and LoadData after it, so the text copied is that of the table after a
        // round through the component.
        if (!d.OkClick())
            return false;
        d.LoadData();
        clip = d.DataCopyClick();
        return true;
    }));
    // Cells are joined by semicolons and rows by line breaks. The empty last row gives the closing
    // ;; and has no line break after it.
    EXPECT_EQ(clip, "50;1;0\r\n150;0.3;12.5\r\n250;0.2;-7\r\n;;");
    HFSSourceDataFormLogic lb(c.ui);
    ASSERT_TRUE(EditWith<HFSSourceDataFormLogic>(c, *b, CompDialog::HFSSourceData, lb, [&](HFSSourceDataFormLogic& d) {
        d.DataPasteSequenceClick(clip);
        // Three rows of values and one empty row; the ;; line must not add a second empty one.
        EXPECT_EQ(d.Triples.size(), 4u);
        return d.OkClick();
    }));
    // The second component started with 4 items and must have grown to 10 before the values can be
    // compared one by one.
    ASSERT_EQ(b->DataCount(), a->DataCount());
    for (int i = 1; i <= a->DataCount(); ++i)
        EXPECT_EQ(b->GetDataValue(i), a->GetDataValue(i)) << i;
}

TEST(HarmonicSource, PastedLinesWithMissingPartsLeaveEmptyCellsAndAnEmptyLineEndsTheTable)
{
    Circuit c;
    TRorazodComp* s = c.AddTemplate(*harmonicTemplate(), QStringLiteral("HFS_SOUR"));
    HFSSourceDataFormLogic l(c.ui);
    EditWith<HFSSourceDataFormLogic>(c, *s, CompDialog::HFSSourceData, l, [&](HFSSourceDataFormLogic& d) {
        // The first line lacks its third part and the second lacks two, and these cells stay
        // empty. The blank third line ends the table, so the 250 row is not taken over. The lines
        // end in a plain line feed, unlike the copied text.
        d.DataPasteSequenceClick(QStringLiteral("50;2\n150\n\n250;1;1\n"));
        const Table want = {{"50", "2", ""}, {"150", "", ""}, {"", "", ""}};
        EXPECT_EQ(d.Triples, want);
        return false;
    });
}

TEST(HarmonicSource, ARangeErrorKeepsTheDialogOpen)
{
    Circuit c;
    TRorazodComp* s = c.AddTemplate(*harmonicTemplate(), QStringLiteral("HFS_SOUR"));
    HFSSourceDataFormLogic l(c.ui);
    EXPECT_FALSE(EditWith<HFSSourceDataFormLogic>(c, *s, CompDialog::HFSSourceData, l, [&](HFSSourceDataFormLogic& d) {
        // The amplitude of 500 is above the template's limit of 100.
        d.Triples = {{"50", "500", "0"}, {"", "", ""}};
        EXPECT_FALSE(d.OkClick());
        return false;
    }));
    ASSERT_FALSE(c.ui.messages().isEmpty());
    EXPECT_TRUE(c.ui.messages().last().contains("out of range")) << c.ui.messages().last().toStdString();
    // Data 3 is the amplitude, still at its default of 1.
    EXPECT_EQ(s->GetDataValue(3), 1);
}

TEST(HarmonicSource, TypingInTheLastRowLeavesAnEmptyRowBelow)
{
    Circuit c;
    TRorazodComp* s = c.AddTemplate(*harmonicTemplate(), QStringLiteral("HFS_SOUR"));
    HFSSourceDataFormLogic l(c.ui);
    EditWith<HFSSourceDataFormLogic>(c, *s, CompDialog::HFSSourceData, l, [&](HFSSourceDataFormLogic& d) {
        bool replaced = false;
        // Rows count from 1 here. The table opens with one filled and one empty row, so row 2 is
        // the empty last one.
        d.DataRow = 2;
        d.GridKeyDown(false, GridKey::Other, false, false, false, replaced);
        EXPECT_EQ(d.Triples.size(), 3u);
        // One more than the three rows, for the unused slot 0.
        EXPECT_EQ(d.DataIndex.size(), 4u);
        return false;
    });
}

} // namespace sources_logic_test
