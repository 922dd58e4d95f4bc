// The component data dialog's rules without widgets: the VALUE column's
// stores, Cancel and OK on the component copy, the grid menu, node names,
// keys and the index lists.
#include "dialogs/compdata/CompDataLogic.h"
#include "model/Components.h"
#include "model/Variables.h"
#include "tests/dialogs/compdata/CompDataFixture.h"

#include <gtest/gtest.h>

namespace comp_data_logic_test {

using namespace rz;
using namespace compdatatest;

namespace {

// One row of the table drives one run of StoresOrKeepsTheDialogOpen: typed goes into the VALUE
// cell of R, parser switches the Variables parser, and stored, text and message are what must come
// out. A refused row such as "-5" expects stored false and text "1", the value R had before the
// dialog opened.
struct ValueCase {
    const char* name;
    const char* typed;
    bool parser;
    const char* answer;  // input box answer; nullptr: none queued
    bool stored;
    const char* text;    // the item's text afterwards
    const char* message; // part of the last message; "" for none
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// ValueCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class ValueTable : public ::testing::TestWithParam<ValueCase> {};

} // namespace

TEST_P(ValueTable, StoresOrKeepsTheDialogOpen)
{
    const ValueCase& vc = GetParam();
    Circuit c;
    TRorazodComp* rlc = c.AddLibrary(QStringLiteral("RLC"));
    ASSERT_TRUE(rlc);
    c.doc.Vars.SetUseParser(vc.parser);
    if (vc.answer)
        c.ui.queueInput(QString::fromUtf8(vc.answer));
    CompDataFormLogic l(c.ui);
    bool okResult = false;
    // The callback stands in for the user while the dialog is open. Its result becomes the result
    // of Edit: true closes with OK, false cancels. Returning okResult therefore makes ok false
    // exactly when OkClick refused the value.
    const bool ok = c.Edit(*rlc, l, [&](CompDataFormLogic& d) {
        // RowOf counts grid rows from 1 while DataRows is indexed from 0, hence the minus one. The
        // cell is written as text, just as typed; parsing and range checks wait for OkClick.
        d.DataRows[size_t(RowOf(d, QStringLiteral("R"))) - 1].c2 = QString::fromUtf8(vc.typed);
        okResult = d.OkClick();
        // Still open after a refused store: the user cancels.
        return okResult;
    });
    EXPECT_EQ(ok, vc.stored);
    // This reads the component itself, not the copy the dialog worked on, so it proves both that
    // an accepted value was written back and that a refused one was not.
    EXPECT_EQ(rlc->GetDataText(1), QString::fromUtf8(vc.text));
    const QStringList msgs = c.ui.messages();
    // Rows with an empty message make no claim about messages. For the others the list is asserted
    // to be non-empty first, because last() must not be called on an empty QStringList.
    if (*vc.message) {
        ASSERT_FALSE(msgs.isEmpty());
        EXPECT_TRUE(msgs.last().contains(QString::fromUtf8(vc.message))) << msgs.last().toStdString();
    }
}

// With the parser off, "2*3" is worked out and stored as "6". With it on, "RNEW" is a valid name
// and stays as text, while "R$1" is not a name, so the input box asks and its queued answer "7" is
// stored instead. The generator at the end turns the name field into the test's suffix, so names
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    CompData, ValueTable,
    ::testing::Values(ValueCase{"number", "12.5", false, nullptr, true, "12.5", ""},
                      ValueCase{"expression", "2*3", false, nullptr, true, "6", ""},
                      ValueCase{"newVariable", "RNEW", true, nullptr, true, "RNEW", ""},
                      ValueCase{"invalidNameAnswered", "R$1", true, "7", true, "7", ""},
                      // An emptied cell is 0, as an empty value reads in a project file.
                      ValueCase{"empty", "  ", false, nullptr, true, "0", ""},
                      ValueCase{"outOfRange", "-5", false, nullptr, false, "1", "out of range"}),
    [](const auto& info) { return std::string(info.param.name); });

// An unknown name typed with the parser on creates a Variable. The name is typed in lower case but
// both the Variable and the item end up with "RNEW", and the Variable's expression is "1", the
// default of R, so the circuit keeps its numeric value.
TEST(CompData, NewVariableTakesTheItemsDefault)
{
    Circuit c;
    TRorazodComp* rlc = c.AddLibrary(QStringLiteral("RLC"));
    c.doc.Vars.SetUseParser(true);
    CompDataFormLogic l(c.ui);
    ASSERT_TRUE(c.Edit(*rlc, l, [](CompDataFormLogic& d) {
        d.DataRows[0].c2 = QStringLiteral("rnew");
        return d.OkClick();
    }));
    EXPECT_TRUE(c.doc.Vars.Exists(QStringLiteral("RNEW")));
    EXPECT_EQ(c.doc.Vars.GetExpression(c.doc.Vars.IndexOf(QStringLiteral("RNEW"))), QStringLiteral("1"));
    EXPECT_EQ(rlc->GetDataText(1), QStringLiteral("RNEW"));
}

// The nodes are set to three phases with phase index 0 because loading the dialog changes
// precisely that on the copy. If loading or editing touched the original instead, the stream taken
// before and the one taken after would differ.
TEST(CompData, CancelAfterEditsLeavesComponentAndCircuitByteIdentical)
{
    Circuit c;
    TRorazodComp* rlc = c.AddLibrary(QStringLiteral("RLC"));
    rlc->NumPhases = 3;
    for (int i = 1; i <= rlc->NodeCount(); ++i) {
        rlc->GetNode(i)->NumPhases = 3;
        rlc->GetNode(i)->PhaseIndex = 0;
    }
    c.doc.Vars.SetUseParser(true);
    const QByteArray before = c.Stream();
    CompDataFormLogic l(c.ui);
    const bool ok = c.Edit(*rlc, l, [](CompDataFormLogic& d) {
        // Loading gave the copy's three-phase nodes phase A.
        EXPECT_EQ(d.EditedComp->GetNode(1)->PhaseIndex, 1);
        // The first row names a Variable that does not exist yet and the second row makes OK fail.
        // Together they check that a refused OK followed by Cancel leaves no RFRESH behind in the
        // circuit's Variables.
        d.DataRows[0].c2 = QStringLiteral("RFRESH");  // a new Variable
        d.DataRows[1].c2 = QStringLiteral("-1");      // out of range: stays open
        d.LabelText = QStringLiteral("changed");
        d.CapAngleBtnClick();
        EXPECT_FALSE(d.OkClick());
        return false;
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(c.Stream(), before);
    EXPECT_FALSE(c.doc.Vars.Exists(QStringLiteral("RFRESH")));
}

// Unopened is part of the stream, so clearing it must alter the bytes. Setting it back by hand and
// getting the first stream again shows that an OK without edits changed nothing else that is
// written to the file.
TEST(CompData, OkWithoutChangeOnlyClearsTheUneditedMark)
{
    Circuit c;
    TRorazodComp* rlc = c.AddLibrary(QStringLiteral("RLC"));
    rlc->Unopened = true;
    const QByteArray before = c.Stream();
    CompDataFormLogic l(c.ui);
    ASSERT_TRUE(c.Edit(*rlc, l, [](CompDataFormLogic& d) { return d.OkClick(); }));
    EXPECT_FALSE(rlc->Unopened);
    EXPECT_NE(c.Stream(), before);
    rlc->Unopened = true;
    EXPECT_EQ(c.Stream(), before);
}

// The copy is taken from a dialog that is then cancelled, so the text must be complete once
// DataCopyClick returns. It has one line per item in the form "name"="value", separated by CR LF.
TEST(CompData, CopyAllThenPasteByNameOnAnotherComponentWhateverTheOrder)
{
    Circuit c;
    TRorazodComp* a = c.AddLibrary(QStringLiteral("RLC"));
    TRorazodComp* b = c.AddLibrary(QStringLiteral("RLC"));
    a->SetDataValue(1, 5);
    a->SetDataValue(2, 6);
    a->SetDataValue(3, 7);
    QString clip;
    CompDataFormLogic la(c.ui);
    c.Edit(*a, la, [&](CompDataFormLogic& d) {
        clip = d.DataCopyClick();
        return false;
    });
    EXPECT_EQ(clip.split(QStringLiteral("\r\n")).first(), QStringLiteral("\"R\"=\"5\""));
    // The lines are turned round so that pasting by position would give the wrong values; matching
    // on the name is the one way to get 5, 6 and 7 into items 1, 2 and 3. The line without a value
    // comes after the good ones and must not wipe what they set.
    QStringList lines = clip.split(QStringLiteral("\r\n"));
    std::reverse(lines.begin(), lines.end());
    lines.insert(1, QString());                     // an empty line
    lines.append(QStringLiteral("\"L_XOPT\""));     // a name without value
    CompDataFormLogic lb(c.ui);
    ASSERT_TRUE(c.Edit(*b, lb, [&](CompDataFormLogic& d) {
        // Joined with a bare line feed although the copy used CR LF, so the paste has to accept
        // both line ends.
        d.DataPasteByNameClick(lines.join(u'\n'));
        return d.OkClick();
    }));
    EXPECT_EQ(b->GetDataValue(1), 5);
    EXPECT_EQ(b->GetDataValue(2), 6);
    EXPECT_EQ(b->GetDataValue(3), 7);
}

// Here the position decides and a name is ignored: line n goes to row n, and "3,5" without any
// name still lands in the first row. With two parts the second is the value, so "x=" empties the
// cell, and a decimal comma becomes a point.
TEST(CompData, PasteSequenceSplitsLinesAndTakesCommaDecimals)
{
    struct Case {
        const char* line;
        const char* value;
    } cases[] = {
        {"\"R\"=\"1,5\"", "1.5"}, {"R = 2,25", "2.25"}, {"3,5", "3.5"}, {"\"a b\"", "a b"}, {"x=", ""},
    };
    for (const Case& k : cases) {
        Circuit c;
        TRorazodComp* rlc = c.AddLibrary(QStringLiteral("RLC"));
        CompDataFormLogic l(c.ui);
        c.Edit(*rlc, l, [&](CompDataFormLogic& d) {
            // The tested line is followed by an empty one and then by a line for C. The empty line
            // has to use up row 2 without changing it; if it were skipped, the 4 would land in row
            // 2 instead of row 3.
            d.DataPasteSequenceClick(QString::fromUtf8(k.line) + QStringLiteral("\r\n\r\n\"C\"=\"4\"\r\n"));
            EXPECT_EQ(d.DataRows[0].c2, QString::fromUtf8(k.value)) << k.line;
            EXPECT_EQ(d.DataRows[1].c2, QStringLiteral("0")) << "an empty line leaves its row";
            EXPECT_EQ(d.DataRows[2].c2, QStringLiteral("4"));
            return false;
        });
    }
}

// A name like x0012 could clash with generated node names, so OkClick asks. Yes means the user
// wants to change it now: OkClick returns false and the dialog stays open. No goes on and closes,
// but node 1 keeps BUS1 and just the other node's new name is stored.
TEST(CompData, AutomaticLookingNodeNameAsksAndKeepsTheOldName)
{
    for (const ModalResult answer : {ModalResult::Yes, ModalResult::No}) {
        Circuit c;
        TRorazodComp* rlc = c.AddLibrary(QStringLiteral("RLC"));
        rlc->GetNode(1)->DeckName = QStringLiteral("BUS1");
        c.ui.queueResult(answer);
        CompDataFormLogic l(c.ui);
        // Starts as true so that the Yes case fails if the callback never runs, since that case
        // expects false.
        bool stored = true;
        const bool ok = c.Edit(*rlc, l, [&](CompDataFormLogic& d) {
            d.NodeRows[0].c2 = QStringLiteral("x0012");
            d.NodeRows[1].c2 = QStringLiteral("LOAD");
            stored = d.OkClick();
            return stored;
        });
        EXPECT_EQ(stored, answer == ModalResult::No);
        EXPECT_EQ(ok, answer == ModalResult::No);
        EXPECT_EQ(rlc->GetNode(1)->DeckName, QStringLiteral("BUS1"));
        ASSERT_FALSE(c.ui.messages().isEmpty());
        EXPECT_EQ(c.ui.messages().first(),
                  QStringLiteral("Possible conflict with auto-generated node names: x0012\n"
                                 "Please consider selecting another name for this node.\n"
                                 "Do you want to change node name now?"));
        if (answer == ModalResult::No) {
            EXPECT_EQ(rlc->GetNode(2)->DeckName, QStringLiteral("LOAD"));
            EXPECT_TRUE(rlc->GetNode(2)->UserNamed);
        }
    }
}

// The limit depends on the phases of the node in that row. The single-phase node 1 takes six
// characters and refuses seven; node 2, set to three phases before the dialog loads, takes five
// and refuses six.
TEST(CompData, NodeNamesLongerThanTheDeckAllowsAreRefused)
{
    Circuit c;
    TRorazodComp* rlc = c.AddLibrary(QStringLiteral("RLC"));
    rlc->GetNode(2)->NumPhases = 3;
    CompDataFormLogic l(c.ui);
    c.Edit(*rlc, l, [](CompDataFormLogic& d) {
        EXPECT_TRUE(d.NodeTextAccepted(1, QStringLiteral("ABCDEF")));
        EXPECT_FALSE(d.NodeTextAccepted(1, QStringLiteral("ABCDEFG")));
        EXPECT_TRUE(d.NodeTextAccepted(2, QStringLiteral("ABCDE")));
        EXPECT_FALSE(d.NodeTextAccepted(2, QStringLiteral("ABCDEF")));
        return false;
    });
}

TEST(CompData, EnterUpAndDownWrapRound)
{
    Circuit c;
    TRorazodComp* rlc = c.AddLibrary(QStringLiteral("RLC"));
    CompDataFormLogic l(c.ui);
    c.Edit(*rlc, l, [](CompDataFormLogic& d) {
        // GridKeyDown starts from DataRow and returns the row to go to, with RLC giving rows 1 to
        // 3. Enter wraps from 3 to 1 without setting replaced; Up from 1 to 3 and Down from 3 to 1
        // do set it. Down with Shift held stays on row 3, and Tab leaves the row as it was.
        struct Step {
            GridKey key;
            bool shift;
            int from, to;
            bool replaced;
        } steps[] = {
            {GridKey::Enter, false, 1, 2, false}, {GridKey::Enter, false, 3, 1, false},
            {GridKey::Up, false, 1, 3, true},     {GridKey::Up, false, 2, 1, false},
            {GridKey::Down, false, 3, 1, true},   {GridKey::Down, true, 3, 3, false},
            {GridKey::Tab, false, 2, 2, false},
        };
        for (const Step& s : steps) {
            d.DataRow = s.from;
            bool replaced = false;
            EXPECT_EQ(d.GridKeyDown(false, s.key, s.shift, false, false, replaced), s.to) << s.from;
            EXPECT_EQ(replaced, s.replaced) << s.from;
        }
        // Another key in the node grid saves the cell's text.
        d.NodeRow = 2;
        d.NodeRows[1].c2 = QStringLiteral("TYPED");
        bool replaced = false;
        d.GridKeyDown(true, GridKey::Other, false, false, false, replaced);
        EXPECT_EQ(d.SavedNodeText, QStringLiteral("TYPED"));
        return false;
    });
}

// HighRes starts true and the box is ticked as well, yet the component ends with false, because a
// box that is not visible for this component counts as off. In the same way the text "x" for the
// order leaves Order at 0.
TEST(CompData, HiddenBoxesStoreNothingAndRangeKeyNamesTheLimits)
{
    Circuit c;
    auto t = MakeTemplate(0, {{"A", 1, 0, 10}, {"B", 2}, {"C", 1, 0, 1e30}}, {{"N"}});
    TRorazodComp* comp = c.AddTemplate(*t, QStringLiteral("PLAIN"));
    comp->HighRes = true;
    CompDataFormLogic l(c.ui);
    ASSERT_TRUE(c.Edit(*comp, l, [](CompDataFormLogic& d) {
        EXPECT_FALSE(d.HighVisible);
        EXPECT_FALSE(d.PhasesVisible);
        EXPECT_FALSE(d.CharacteristicVisible);
        EXPECT_EQ(d.Caption, QStringLiteral("Component: PLAIN"));
        d.HighChecked = true;
        // The arguments are row and column. Row 1 reports 0 to 10, row 2 has no limits in its
        // template and reports that none are specified, and the call for column 1 adds no message.
        d.GridRangeKey(1, 2);
        d.GridRangeKey(2, 2);
        d.GridRangeKey(1, 1);  // not the VALUE column
        // A single-precision limit in the digits it holds, not 1.000000015E30.
        EXPECT_EQ(d.RangeText(3), QStringLiteral("Legal range is 0 to 1E30."));
        // Of these two calls just one reports the range of row 1, which makes the third and last
        // message in the list below.
        d.EditKeyDown(1, false);
        d.EditKeyDown(1, true);
        d.OrderText = QStringLiteral("x");
        return d.OkClick();
    }));
    EXPECT_FALSE(comp->HighRes);
    EXPECT_EQ(comp->Order, 0);
    EXPECT_EQ(c.ui.messages(), QStringList({QStringLiteral("Legal range is 0 to 10."),
                                            QStringLiteral("No range specified."),
                                            QStringLiteral("Legal range is 0 to 10.")}));
}

// A non-zero Inherited locks a row. The dialog opens with row 2 selected, the first one that may
// be, and the "9" forced into the locked row is dropped on OK while the "8" next to it is stored.
TEST(CompData, InheritedRowsCannotBeSelectedOrStored)
{
    Circuit c;
    auto t = MakeTemplate(0, {{"A", 1}, {"B", 2}}, {{"N"}});
    TRorazodComp* comp = c.AddTemplate(*t, QStringLiteral("PLAIN"));
    comp->GetData(1)->Inherited = 1;
    const TValue inheritedBefore = comp->Data.GetItem(0)->Value;
    CompDataFormLogic l(c.ui);
    ASSERT_TRUE(c.Edit(*comp, l, [](CompDataFormLogic& d) {
        EXPECT_TRUE(d.DataGridEnabled);
        EXPECT_EQ(d.DataRow, 2);
        EXPECT_FALSE(d.CanSelectDataRow(1));
        EXPECT_TRUE(d.CanSelectDataRow(2));
        d.DataRows[0].c2 = QStringLiteral("9");
        d.DataRows[1].c2 = QStringLiteral("8");
        return d.OkClick();
    }));
    EXPECT_EQ(comp->Data.GetItem(0)->Value, inheritedBefore);
    EXPECT_EQ(comp->GetDataValue(2), 8);

    // Every row inherited: shown, but the grid is disabled.
    comp->GetData(2)->Inherited = 2;
    CompDataFormLogic l2(c.ui);
    c.Edit(*comp, l2, [](CompDataFormLogic& d) {
        EXPECT_TRUE(d.DataGridVisible);
        EXPECT_FALSE(d.DataGridEnabled);
        return false;
    });
}

// Two items share the name K, and the shown list holds items 1 and 3, so K appears once. Storing 5
// in that row must reach items 1 and 2, and M keeps its 3.
TEST(CompData, GroupStoresARowIntoEveryItemOfItsName)
{
    Circuit c;
    auto t = MakeTemplate(38, {{"K", 1}, {"K", 1}, {"M", 3}}, {});
    TRorazodComp* group = c.AddTemplate(*t, QStringLiteral("GROUP"));
    group->Kind = 38;
    CompDataFormLogic l(c.ui);
    ASSERT_TRUE(c.Edit(*group, l, [](CompDataFormLogic& d) {
        d.SetShownData({1, 3});
        // SetShownData alone does not fill the rows the test reads; LoadData builds them from the
        // new list, so it has to come second.
        d.LoadData();
        EXPECT_EQ(d.DataRows.size(), 2u);
        EXPECT_FALSE(d.NodeGridVisible);
        d.DataRows[0].c2 = QStringLiteral("5");
        return d.OkClick();
    }));
    EXPECT_EQ(group->GetDataValue(1), 5);
    EXPECT_EQ(group->GetDataValue(2), 5);
    EXPECT_EQ(group->GetDataValue(3), 3);
}

TEST(CompData, ThreeHundredItemsAreAllShownAndStoredInPlace)
{
    Circuit c;
    // DataDef keeps plain char pointers into these strings. All names are therefore added before
    // the first c_str() is taken, as a growing vector moves its strings and would leave earlier
    // pointers dangling. The clear() lets the test run repeatedly in one process.
    static std::vector<std::string> names;
    names.clear();
    std::vector<DataDef> defs;
    for (int i = 1; i <= 300; ++i)
        names.push_back("I" + std::to_string(i));
    for (int i = 0; i < 300; ++i)
        defs.push_back({names[size_t(i)].c_str(), double(i + 1)});
    auto t = MakeTemplate(0, defs, {{"N"}});
    TRorazodComp* comp = c.AddTemplate(*t, QStringLiteral("MANY"));
    CompDataFormLogic l(c.ui);
    ASSERT_TRUE(c.Edit(*comp, l, [](CompDataFormLogic& d) {
        EXPECT_EQ(d.DataRows.size(), 300u);
        EXPECT_EQ(d.DataRows[299].c0, QStringLiteral("I300"));
        d.DataRows[299].c2 = QStringLiteral("-300");
        // Item 44 is 300 - 256, the place where item 300 would land if an index were cut to eight
        // bits. Giving both rows their own value shows that neither overwrote the other.
        d.DataRows[43].c2 = QStringLiteral("-44");
        return d.OkClick();
    }));
    EXPECT_EQ(comp->GetDataValue(300), -300);
    EXPECT_EQ(comp->GetDataValue(44), -44);
    EXPECT_EQ(comp->GetDataValue(300 - 256), -44);
}

// Reset changes the cell from 42 to 1 at once, but the component gets the default through OkClick,
// as with any typed value.
TEST(CompData, ResetTakesTheDefaultsAndHideFollowsItsBox)
{
    Circuit c;
    TRorazodComp* rlc = c.AddLibrary(QStringLiteral("RLC"));
    rlc->SetDataValue(1, 42);
    CompDataFormLogic l(c.ui);
    ASSERT_TRUE(c.Edit(*rlc, l, [](CompDataFormLogic& d) {
        EXPECT_EQ(d.DataRows[0].c2, QStringLiteral("42"));
        d.DataResetClick();
        EXPECT_EQ(d.DataRows[0].c2, QStringLiteral("1"));
        d.HideClick(true);
        return d.OkClick();
    }));
    EXPECT_EQ(rlc->GetDataValue(1), 1);
    EXPECT_TRUE(rlc->IsHidden());
}

TEST(CompData, EditDefinitionsStoresFirstThenRebuildsBothLists)
{
    // Stands in for the definitions editor and makes one change of each sort: a fourth data item
    // and a disabled first node. Returning true reports that something was edited, and calls shows
    // whether the dialog got this far.
    struct AddItem : DefinitionsEditor {
        int calls = 0;
        bool EditDefinitions(TRorazodComp& comp) override
        {
            ++calls;
            comp.SetDataCount(4);
            comp.GetData(4)->Name = QStringLiteral("EXTRA");
            comp.GetNode(1)->Enabled = false;
            return true;
        }
    } editor;
    struct Help : HelpViewer {
        QString shown;
        void CompHelp(const TRorazodComp& comp) override { shown = comp.SupportName; }
    } help;
    Circuit c;
    TRorazodComp* rlc = c.AddLibrary(QStringLiteral("RLC"));
    CompDataServices services;
    services.Definitions = &editor;
    services.Help = &help;
    CompDataFormLogic l(c.ui, services);
    ASSERT_TRUE(c.Edit(*rlc, l, [&](CompDataFormLogic& d) {
        EXPECT_TRUE(d.SupEnabled());
        d.HelpBtnClick();
        // The current cells must be stored before the definitions are opened. With "-1" the store
        // is refused and the editor is not called; with "2" it is called once, and the rebuilt
        // first row still shows 2 because it was stored beforehand.
        d.DataRows[0].c2 = QStringLiteral("-1");  // refused: nothing is edited
        d.SupBtnClick();
        EXPECT_EQ(editor.calls, 0);
        d.DataRows[0].c2 = QStringLiteral("2");
        d.SupBtnClick();
        EXPECT_EQ(editor.calls, 1);
        // The list has a leading 0, so that row n can be looked up directly as entry n: four items
        // give five entries.
        EXPECT_EQ(d.DataIndex, std::vector<int>({0, 1, 2, 3, 4}));
        EXPECT_EQ(d.DataRows.size(), 4u);
        EXPECT_EQ(d.DataRows[3].c0, QStringLiteral("EXTRA"));
        EXPECT_EQ(d.NodeRows.size(), 1u);
        EXPECT_EQ(d.DataRows[0].c2, QStringLiteral("2"));
        return d.OkClick();
    }));
    EXPECT_EQ(help.shown, QStringLiteral("RLC"));
    EXPECT_EQ(rlc->DataCount(), 4);
    EXPECT_EQ(rlc->GetDataValue(1), 2);
}

// The unit column follows the project's XOPT and COPT: the library marks an
// inductance and a capacitance by their names, an older support file by
// the unit; a resistance is Ohm at any.
TEST(CompData, UnitsFollowXoptAndCoptByTheItemsNameOrUnit)
{
    // The two settings act independently: a non-zero XOPT turns mH into Ohm and a non-zero COPT
    // turns µF into µS. The last column is for a template whose item is named L and carries XOPT
    // as its unit.
    const struct {
        double xopt, copt;
        const char *l, *c, *oldL;
    } cases[] = {
        {0, 0, "mH", "µF", "mH"},
        {50, 0, "Ohm", "µF", "Ohm"},
        {0, 60, "mH", "µS", "mH"},
        {50, 50, "Ohm", "µS", "Ohm"},
    };
    for (const auto& k : cases) {
        Circuit c;
        c.doc.Header.Xopt = k.xopt;
        c.doc.Header.Copt = k.copt;
        TRorazodComp* rlc = c.AddLibrary(QStringLiteral("RLC"));
        auto t = MakeTemplate(0, {{"L", 1, 0, 0, "XOPT"}}, {{"N"}});
        TRorazodComp* old = c.AddTemplate(*t, QStringLiteral("OLDL.sup"));
        // Opens a fresh dialog for each component and cancels it, so reading the unit column
        // leaves the component unchanged for the next call.
        const auto units = [&](TRorazodComp& comp) {
            QStringList out;
            CompDataFormLogic l(c.ui);
            c.Edit(comp, l, [&](CompDataFormLogic& d) {
                for (const auto& row : d.DataRows)
                    out << row.c1;
                return false;
            });
            return out;
        };
        const QString where = QStringLiteral("XOPT %1, COPT %2").arg(k.xopt).arg(k.copt);
        EXPECT_EQ(units(*rlc), QStringList({"Ohm", QString::fromUtf8(k.l), QString::fromUtf8(k.c)})) << where.toStdString();
        EXPECT_EQ(units(*old), QStringList({QString::fromUtf8(k.oldL)})) << where.toStdString();
    }
}

// A component without an owning circuit must be turned away before the dialog is shown. The
// callback would answer OK, so a false result together with ran still false shows that it was not
// called.
TEST(CompData, NoCircuitNoDialog)
{
    ScriptedUiServices ui;
    TRorazodComp loose(nullptr);
    CompDataFormLogic l(ui);
    bool ran = false;
    EXPECT_FALSE(l.EditComp(loose, [&] { return ran = true; }));
    EXPECT_FALSE(ran);
}

TEST(CompData, SplitPasteLineFollowsTheDelimitedListRules)
{
    // Outside quotes both blanks and "=" separate, so a b=c has three parts, while blanks around
    // "=" add no empty ones. A trailing "=" does give an empty last part, which is how a cell can
    // be cleared. Inside quotes a doubled quote stands for one.
    struct Case {
        const char* line;
        QStringList parts;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"a=b", {"a", "b"}},
        {" \"a b\" = \"c\" ", {"a b", "c"}},
        {"a b=c", {"a", "b", "c"}},
        {"a=", {"a", ""}},
        {"\"say \"\"x\"\"\"=1", {"say \"x\"", "1"}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(SplitPasteLine(QString::fromUtf8(k.line)), k.parts) << k.line;
}

} // namespace comp_data_logic_test
