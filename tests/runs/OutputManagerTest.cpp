// The table of output requests: the rows each component kind gives, the
// statistical tabulation cards (checked by an independent reader), the curve
// names of plot objects, and the statistics table written back.
#include "runs/OutputTable.h"

#include "editor/CircuitDocument.h"
#include "model/Components.h"
#include "model/components/Probe.h"
#include "services/CardFields.h"
#include "services/ScriptedUiServices.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace rz {
namespace {

// One node to place on a component: the name it has in the deck and its number of phases. A bare
// {"X1"} gives a single-phase node.
struct NodeSpec {
    const char* name;
    int phases = 1;
};

// A document with hand-placed components and the table built from it. Tests place components first
// and then build the table, since the rows come from what RootList holds at the time of Build.
class OutputBench {
public:
    // Must stay above doc: members are built in declaration order and doc is constructed with ui.
    ScriptedUiServices ui;
    CircuitDocument doc{ui};
    int x = 0;

    // Puts a component with the given nodes into the document and returns it so that the test can
    // set its output options. The fields are written directly, with no user interface in between,
    // so whatever a test relies on has to be set here or by the test itself.
    template <class T = TRorazodComp>
    T* add(int kind, const char* support, std::initializer_list<NodeSpec> nodes)
    {
        T* c;
        // The plain component takes its object class as a constructor argument; derived types such
        // as the probe are built from the owning list alone.
        if constexpr (std::is_same_v<T, TRorazodComp>)
            c = new T(ObjClass::Comp, &doc.RootList);
        else
            c = new T(&doc.RootList);
        doc.RootList.AddObject(c);
        c->Kind = uint8_t(kind);
        c->SupportName = QString::fromLatin1(support);
        // Each component moves 100 further right, so that nodes of two components never share a
        // position: the first sits at x = 100, the second at 200.
        c->Pos = QPoint(x += 100, 0);
        c->SetNodeCount(int(nodes.size()));
        int n = 0;
        for (const NodeSpec& s : nodes) {
            // The index is raised in this line, so n is already one-based when the position is
            // set: the first node lies at y = 10, the second at 20.
            TNode& node = *c->Nodes.GetItem(n++);
            node.Position = QPoint(x, 10 * n);
            node.NumPhases = uint8_t(s.phases);
            node.DeckName = QString::fromLatin1(s.name);
            // A node with several phases starts at phase index 1, a single-phase node has 0. This
            // goes with the expected names: three-phase BUSA gives BUSAA, BUSAB and BUSAC, while
            // single-phase NODE stays NODE.
            node.PhaseIndex = s.phases > 1 ? 1 : 0;
            node.Enabled = true;
        }
        return c;
    }

    // A kind 0 branch from BUSA to BUSB with its output enabled. The output value combines
    // requests: in these tests 2 gives the voltages, 3 voltages and currents, and 4 power and
    // energy.
    TRorazodComp* branch(int output, const char* support = "RLC_3", int phases = 3)
    {
        TRorazodComp* c = add(0, support, {{"BUSA", phases}, {"BUSB", phases}});
        c->OutputEnable = true;
        c->Output = uint8_t(output);
        c->NumPhases = uint8_t(phases);
        return c;
    }

    // Builds the table anew and reduces each row to type, conductor number and the two names, so
    // that a whole table can be compared in one expectation. On, Group and PuScaling are left out;
    // tests of those read table.Rows() directly.
    std::vector<std::tuple<std::string, int, std::string, std::string>> rows()
    {
        table.Build(doc.RootList, doc.Header);
        std::vector<std::tuple<std::string, int, std::string, std::string>> out;
        for (const TOutputObject& r : table.Rows())
            out.emplace_back(r.Type.toStdString(), r.CondNo, r.From.toStdString(), r.To.toStdString());
        return out;
    }

    TOutputTable table;
};

using Rows = std::vector<std::tuple<std::string, int, std::string, std::string>>;

// The conductor number restarts at 1 for each type, and the rows are grouped by type, not by
// conductor. The names are the node's deck name with the phase letter appended, so BUSA gives
// BUSAA for phase A.
TEST(output_manager, AThreePhaseBranchWithOutput3ListsVoltagesThenCurrentsOfOneConductorEach)
{
    OutputBench b;
    b.branch(3);
    EXPECT_EQ(b.rows(), (Rows{{"volt B", 1, "BUSAA", "BUSBA"},
                              {"volt B", 2, "BUSAB", "BUSBB"},
                              {"volt B", 3, "BUSAC", "BUSBC"},
                              {"curr B", 1, "BUSAA", "BUSBA"},
                              {"curr B", 2, "BUSAB", "BUSBB"},
                              {"curr B", 3, "BUSAC", "BUSBC"}}));
}

// In a delta both names of a row come from the same node. The phases pair cyclically, A-B, B-C,
// C-A, and the last conductor closes the ring.
TEST(output_manager, DeltaBranchesAndLineToLineProbesPairTheirPhases)
{
    OutputBench b;
    b.branch(2, "RLCD3");
    EXPECT_EQ(b.rows(), (Rows{{"volt B", 1, "BUSAA", "BUSAB"}, {"volt B", 2, "BUSAB", "BUSAC"},
                              {"volt B", 3, "BUSAC", "BUSAA"}}));
    // The probe's CaptureSteadyState flag picks the direction of the pairing: set, phase A is
    // measured against B; not set, against C. Each pass uses a bench of its own so that the table
    // holds one probe's rows.
    for (bool lag : {true, false}) {
        OutputBench p;
        auto* probe = p.add<TRorazodProbe>(52, "PROBE_D", {{"BUS", 3}});
        probe->SetPhaseCount(3);
        // Monitors are numbered from 1. Each phase is switched on here, which gives the three rows
        // expected below.
        for (int k = 1; k <= 3; ++k)
            probe->SetMonitor(k, true);
        probe->CaptureSteadyState = lag;
        const Rows want = lag ? Rows{{"volt B", 1, "BUSA", "BUSB"}, {"volt B", 2, "BUSB", "BUSC"},
                                     {"volt B", 3, "BUSC", "BUSA"}}
                              : Rows{{"volt B", 1, "BUSA", "BUSC"}, {"volt B", 2, "BUSB", "BUSA"},
                                     {"volt B", 3, "BUSC", "BUSB"}};
        EXPECT_EQ(p.rows(), want) << "Lag " << lag;
    }
}

// Three separate reasons for no rows: a hidden component that does have requests, an enabled
// output of value 0, and an output value of 3 whose enable flag was not set. With no rows the card
// text and the result of GetOutputs must be empty too.
TEST(output_manager, HiddenComponentsAndComponentsWithoutRequestsGiveNothing)
{
    OutputBench b;
    b.branch(3)->SetHidden(true);
    b.branch(0);
    b.add(0, "RLC", {{"X1"}, {"X2"}})->Output = 3;  // output not enabled
    EXPECT_TRUE(b.rows().empty());
    EXPECT_TRUE(b.table.StatisticalTabulation().isEmpty());
    EXPECT_TRUE(GetOutputs(b.doc.RootList, b.doc.Header).isEmpty());
}

// Card texts: (kind, data value 1, text, rows).
struct CardTextCase {
    int kind;
    // Goes into data value 1. The kind 44 cases use it to choose the section the text starts in;
    // the kind 23 cases leave it 0 and open a section with a line of the text.
    double section;
    std::string text;
    Rows rows;
};

// Two blanks and two six-character names make 14 characters, and 65 blanks bring the output digit
// to column 80. The 3 there asks for voltage and current, the 4 on the switch card for power and
// energy.
const std::string kBranchCard = std::string("  NODEA NODEB ") + std::string(65, ' ') + "3";
const std::string kSwitchCard = std::string("  SWA   SWB   ") + std::string(65, ' ') + "4";

class output_manager_cards : public ::testing::TestWithParam<CardTextCase> {};

TEST_P(output_manager_cards, RequestsInTheCardTextBecomeRows)
{
    const CardTextCase& c = GetParam();
    OutputBench b;
    // The component has no nodes, so no row can stem from its connections and what is found must
    // come from the text.
    TRorazodComp* comp = b.add(c.kind, c.kind == 23 ? "USP" : "ADD", {});
    // The count comes first so that data value 1, numbered from 1, has a place to go.
    comp->SetDataCount(1);
    comp->SetDataValue(1, c.section);
    comp->DataString = QByteArray::fromStdString(c.text);
    EXPECT_EQ(b.rows(), c.rows);
}


// Names keep the blanks of their six-character field: "N1    " is padded, but "N2" ends with its
// line and is not. The numbers count the requests of the text in reading order, while the rows are
// sorted by type, so the BR1 pair is read third and has number 3 but is listed before N1 and N2.
// BLANK closes the section, hence no N3. In a MODELS record the name after AS is taken, and a line
// after ENDMODELS gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Sections, output_manager_cards,
    ::testing::Values(
        // Kind 23 starts outside any section; "$ERASE" opens the branches.
        CardTextCase{23, 0, "$ERASE\n" + kBranchCard + "\n",
                     {{"volt B", 1, "NODEA ", "NODEB "}, {"curr B", 1, "NODEA ", "NODEB "}}},
        CardTextCase{23, 0, "/SWITCH\n" + kSwitchCard + "\n",
                     {{"power S", 1, "SWA   ", "SWB   "}, {"energy S", 1, "SWA   ", "SWB   "}}},
        // A comment, a cut "--" tail and "$EOF" that ends the reading.
        CardTextCase{23, 0, "/TACS\nC 33COMMEN\n33SIGA  SIGB  -- 33LATER\n$EOF\n33NEVER\n",
                     {{"TACS", 1, "SIGA  ", ""}, {"TACS", 2, "SIGB  ", ""}}},
        // Kind 44 starts in the section of its position; 8 reads as 5.
        CardTextCase{44, 8, "  N1    N2\n-5BR1   BR2   \nBLANK\n  N3\n",
                     {{"volt B", 3, "BR1   ", "BR2   "}, {"volt N", 1, "N1    ", ""}, {"volt N", 2, "N2", ""}}},
        CardTextCase{44, 1, "33T1\n", {{"TACS", 1, "T1", ""}}},
        CardTextCase{44, 7, "33T1\n", {}},  // above 5: outside any section
        CardTextCase{44, 2, "MODELS\nRECORD\n  M1.X AS XOUT\n  M1.Y AS YOUT \nENDMODELS\n  M1.Z AS ZOUT\n",
                     {{"MODELS", 1, "XOUT", ""}, {"MODELS", 2, "YOUT", ""}}},
        // An empty line ends the reading.
        CardTextCase{44, 1, "33T1\n\n33T2\n", {{"TACS", 1, "T1", ""}}}));

// The tabulation of a table whose rows the test sets.
class TabBench {
public:
    // Holds one branch with n conductors and the table already built, so a test can edit the rows
    // at once and then read the cards.
    OutputBench b;
    TRorazodComp* branch = nullptr;

    // n conductors of one three-phase... one n-phase branch with Output 2 (volt B).
    explicit TabBench(int n)
    {
        branch = b.add(0, "RLC_N", {{"P", n}, {"Q", n}});
        branch->OutputEnable = true;
        // Voltage alone gives one row per conductor, so n is also the number of entries to
        // tabulate.
        branch->Output = 2;
        b.table.Build(b.doc.RootList, b.doc.Header);
    }
    // Each card ends with CR LF; skipping empty parts drops the piece after the last one, so the
    // list size is the number of cards.
    QStringList cards() const { return b.table.StatisticalTabulation().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); }
};

// An entry takes 12 columns, two names of six. After the 14 columns of code and base a card holds
// five entries, 14 + 60 = 74, and the last six columns carry the continuation mark. Seven entries
// therefore split into five and two.
TEST(output_manager, SevenEntriesOfOneGroupContinueOnASecondCard)
{
    TabBench t(7);
    for (TOutputObject& r : t.b.table.Rows()) {
        r.On = true;
        // All rows share one group, so they must carry the same base, which is printed once per
        // card and not per entry.
        r.PuScaling = QStringLiteral("2.5");
    }
    const QStringList cards = t.cards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0].size(), 80);
    EXPECT_EQ(cards[0].mid(74), QStringLiteral(" CONT."));
    // The code takes the first two columns and the base is right-justified in the next twelve.
    EXPECT_EQ(cards[0].left(14), QStringLiteral("-1") + QStringLiteral("2.5").rightJustified(12));
    EXPECT_EQ(cards[0].mid(14, 12), QStringLiteral("PA    QA    "));
    // A continuation card repeats code and base in full, so it can be read without the card before
    // it.
    EXPECT_EQ(cards[1].left(14), cards[0].left(14));
    // The two remaining entries, 2 x 12 = 24 columns, with no padding up to column 80.
    EXPECT_EQ(cards[1].size(), 14 + 24);
}

// Cards are ordered first by code and then by group. The node voltage has a blank code and leads
// in spite of its group 7; among the branch voltages group 1 comes before group 3, although the
// group 3 row stands first in the table.
TEST(output_manager, GroupsInOrderBlankCodeFirstAndAZeroBaseIsBlank)
{
    OutputBench b;
    TRorazodComp* br = b.branch(2, "RLC_3");
    // A single-phase node voltage has one name, so its entry takes six columns and not twelve.
    auto* probe = b.add<TRorazodProbe>(9, "PROBE_V", {{"NODE", 1}});
    probe->SetPhaseCount(1);
    probe->SetMonitor(1, true);
    (void)br;
    b.table.Build(b.doc.RootList, b.doc.Header);
    // A reference into the table: the changes below act on the rows that StatisticalTabulation
    // reads.
    auto& rows = b.table.Rows();
    ASSERT_EQ(rows.size(), 4u);
    // volt B rows first (kind 1), the node voltage last (kind 5).
    rows[0].Group = QStringLiteral("3");
    // Rows 1 and 2 share type and group, so they must end up together on one card.
    rows[1].Group = QStringLiteral("1");
    rows[2].Group = QStringLiteral("1");
    rows[3].Group = QStringLiteral("7");
    for (auto& r : rows)
        r.On = true;
    const QStringList cards = b.table.StatisticalTabulation().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0], QStringLiteral("  ") + QString(12, u' ') + QStringLiteral("NODE  "));
    EXPECT_EQ(cards[1], QStringLiteral("-1") + QString(12, u' ') + QStringLiteral("BUSAB BUSBB BUSAC BUSBC "));
    EXPECT_EQ(cards[2], QStringLiteral("-1") + QString(12, u' ') + QStringLiteral("BUSAA BUSBA "));
}

// Builds the expected entries from the rows, has a separate Python script read the card text, and
// compares the two as multisets. An entry that is lost, doubled or put under a wrong code or base
// makes them differ. The order of the cards does not matter here.
TEST(output_manager, AnIndependentReaderFindsEveryOnRowOnceInItsGroupsCardUnderItsCode)
{
    OutputBench b;
    b.branch(4, "RLC_3");                                          // power B and energy B
    TRorazodComp* sw = b.add(4, "SWITCH_3", {{"S1", 3}, {"S2", 3}});  // volt S and curr S
    sw->OutputEnable = true;
    sw->Output = 3;
    auto* probe = b.add<TRorazodProbe>(9, "PROBE_V", {{"NODE", 3}});
    probe->SetPhaseCount(3);
    for (int k = 1; k <= 3; ++k)
        probe->SetMonitor(k, true);
    b.table.Build(b.doc.RootList, b.doc.Header);
    std::multiset<std::string> want;
    int k = 0;
    for (TOutputObject& r : b.table.Rows()) {
        // Every fourth row is off. The 15 rows, 6 from the branch, 6 from the switch and 3 from
        // the probe, leave 12 that must be found.
        r.On = k % 4 != 3;
        // The group cycles through 1, 2 and 3 with a period other than that of the off rows, so
        // each group loses some entries. Row 4, for example, is on, in group 2 with base 200.
        r.Group = QString::number(k % 3 + 1);
        // The base follows from the group number, so all rows of a group agree and it does not
        // matter which one supplies the base of the card.
        r.PuScaling = QString::number(k % 3 + 1) + QStringLiteral("00.");
        if (r.On) {
            const QString code = TabulationCode(r.KindNo);
            // A blank code marks an entry with a single name; the others are written as a pair
            // joined by a minus.
            QString names = r.From.trimmed();
            if (code != QLatin1String("  "))
                names += QLatin1Char('-') + r.To.trimmed();
            // The expected base goes through the same 12-column number format as a card, so that
            // both sides compare as the same text.
            const QString base = FormatCardReal(12, true, false, r.PuScaling.toDouble()).trimmed();
            want.insert((code + QLatin1Char('|') + base + QLatin1Char('|') + names).toStdString());
        }
        ++k;
    }
    // A group's base follows the row of that group last read.
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "tab.txt", b.table.StatisticalTabulation().toStdString());
    std::string out;
    // The script has to return 0 before its output is worth comparing; on failure that output is
    // shown as the message.
    ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests" / "tools" / "stat_tab_read.py").string(),
                                       (dir / "tab.txt").string()},
                                      &out),
              0)
        << out;
    std::multiset<std::string> got;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // code|base|card|names: the card number is dropped, each entry once.
        const auto a = line.find('|'), bpos = line.find('|', a + 1), c = line.find('|', bpos + 1);
        // Joins the text before the second bar to the text from the third bar on: code|100.|2|X-Y
        // becomes code|100.|X-Y, the form used in want.
        got.insert(line.substr(0, bpos) + line.substr(c));
    }
    EXPECT_EQ(got, want);
}

// Names come out in upper case behind a letter for the type. The number after SM59 or UM is part
// of the prefix (s3, u1), the one after TACS is dropped. For a pair the first name is padded to
// six characters before the minus, even when the second is empty. Switch power and energy have no
// curve name, so the result is empty.
TEST(output_manager, PlotCurveNamesByType)
{
    struct Case {
        const char* type;
        const char* from;
        const char* to;
        const char* name;
    };
    const Case cases[] = {
        {"SM59-3", "id", "", "s3:ID"},         {"TACS-2", "puvt2", "", "t:PUVT2"},
        {"TACS", "sig", "", "t:SIG"},          {"MODELS", "xout", "", "m:XOUT"},
        {"volt N", "node", "", "v:NODE"},      {"UM-1", "omegm", "", "u1:OMEGM"},
        {"power B", "a", "b", "p:A     -B"},   {"energy B", "a", "b", "e:A     -B"},
        {"volt B", "a", "b", "v:A     -B"},    {"volt S", "a", "", "v:A     -"},
        {"curr S", "abcdef", "gh", "i:ABCDEF-GH"}, {"power S", "a", "b", ""},
        {"energy S", "a", "b", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlotCurveName(QString::fromLatin1(c.type), QString::fromLatin1(c.from), QString::fromLatin1(c.to)),
                  QString::fromLatin1(c.name))
            << c.type;
}

// Stores edited rows into the component and the header, then builds the table again from them.
// Rows i and i + 3 are the voltage and current of one conductor and share entry i. Its four bytes
// are on and on, then group and group, the voltage first in each pair.
TEST(output_manager, StoredSettingsReadBackAndBothChannelsShareAConductorsEntry)
{
    OutputBench b;
    TRorazodComp* br = b.branch(3);
    b.table.Build(b.doc.RootList, b.doc.Header);
    auto& rows = b.table.Rows();
    ASSERT_EQ(rows.size(), 6u);
    const char* groups[6] = {"4", "5", "6", "7", "8", "x"};
    for (int i = 0; i < 6; ++i) {
        // Rows 0, 2 and 4 are on, so in each entry exactly one of the two channels is on and
        // swapped bytes would show.
        rows[size_t(i)].On = i % 2 == 0;
        rows[size_t(i)].Group = QString::fromLatin1(groups[i]);
    }
    rows[0].PuScaling = QStringLiteral("1e3");
    rows[1].PuScaling = QStringLiteral("abc");  // keeps group 5's value
    // Set after Build and before StoreOutputs, so the 42 can survive only if the unreadable base
    // of row 1 is not written to group 5.
    b.doc.Header.Scaling[5] = 42;
    b.table.StoreOutputs(b.doc.Header);
    ASSERT_EQ(br->StatTabCount(), 3);
    // Conductor 1: volt B (first channel) group 4 on, curr B (second) group 7 off.
    EXPECT_EQ(br->GetStatTab(0).Bytes, (std::array<uint8_t, 4>{1, 0, 4, 7}));
    EXPECT_EQ(br->GetStatTab(1).Bytes, (std::array<uint8_t, 4>{0, 1, 5, 8}));
    // "x" is no group number: the stored group (0) stays.
    EXPECT_EQ(br->GetStatTab(2).Bytes, (std::array<uint8_t, 4>{1, 0, 6, 0}));
    // The base is kept per group in the header, not per component: row 0 is in group 4, so its
    // "1e3" lands in Scaling[4] as 1000.
    EXPECT_EQ(b.doc.Header.Scaling[4], 1000);
    EXPECT_EQ(b.doc.Header.Scaling[5], 42);
    EXPECT_EQ(b.doc.Header.Scaling[6], 0);

    OutputBench* same = &b;
    // Building again replaces the edited rows with what was stored, so the checks below cover the
    // way back as well.
    same->table.Build(b.doc.RootList, b.doc.Header);
    const auto& again = same->table.Rows();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(again[size_t(i)].On, i % 2 == 0) << i;
        // Row 5 held "x", which was not stored, so it returns as the stored group 0.
        EXPECT_EQ(again[size_t(i)].Group, i == 5 ? QStringLiteral("0") : QString::fromLatin1(groups[i])) << i;
    }
    // The text is made from the stored number, so "1e3" does not come back as it was typed.
    EXPECT_EQ(again[0].PuScaling, QStringLiteral("1000"));
    EXPECT_EQ(again[1].PuScaling, QStringLiteral("42"));
}

// The group is stored in one byte, which sets the range 0 to 255. A number outside it, a fraction
// or an empty text must leave the byte alone; 256 cut to a byte would be 0.
TEST(output_manager, AGroupOutside0To255KeepsTheStoredGroup)
{
    OutputBench b;
    TRorazodComp* br = b.branch(2, "RLC", 1);
    br->SetStatTabCount(1);
    // Byte 2 is the group of the first channel, here the voltage of the only conductor.
    br->SetStatTab(0, TStatTab{{1, 0, 9, 0}});
    for (const char* text : {"256", "-1", "1.5", ""}) {
        // Each pass starts from rows built out of the stored 9, so no text of an earlier pass is
        // left over.
        b.table.Build(b.doc.RootList, b.doc.Header);
        ASSERT_EQ(b.table.Count(), 1);
        b.table.Rows()[0].Group = QString::fromLatin1(text);
        b.table.StoreOutputs(b.doc.Header);
        EXPECT_EQ(br->GetStatTab(0).Bytes[2], 9) << text;
    }
}

} // namespace
} // namespace rz
