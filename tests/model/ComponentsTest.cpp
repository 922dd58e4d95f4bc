/*
 * Drives a drawn component through its public calls: geometry, node names, data items, templates,
 * groups, the fix-up after a load and editing. Small support definitions built here feed the
 * component directly or through a TTemplate, and the results are read back as text, numbers or
 * error messages. Tests that need Variables, user dialogs or editors use a TestCircuit, whose
 * scripted answers must be queued before the call that asks for them. The others use a component
 * with no owning list, which shows what works without a circuit. The last test covers the table of
 * nonlinear values a component carries.
 */
#include "CircuitFixture.h"

#include "model/Template.h"

#include <gtest/gtest.h>

#include <tuple>

namespace components_test {

using namespace rz;
using rz::test::TestCircuit;

namespace {

// With min and max both left at 0 the item has no range at all. The param flag says whether the
// item accepts Variables.
SUPData dataDef(const char* name, double def, double min = 0, double max = 0, bool param = true, const char* unit = "")
{
    SUPData d;
    d.Name.setText(QString::fromLatin1(name));
    d.Units.setText(QString::fromLatin1(unit));
    d.Default = def;
    d.Min = min;
    d.Max = max;
    d.Param = param ? 1 : 0;
    return d;
}

// The position is an offset from the component's Pos, before flip, scale and rotation are applied.
SUPNode nodeDef(const char* name, int x, int y, int phases = 1)
{
    SUPNode n;
    n.Name.setText(QString::fromLatin1(name));
    n.PosX = x;
    n.PosY = y;
    n.NumPhases = uint8_t(phases);
    return n;
}

} // namespace

TEST(Components, NodePositionsForEveryAngleFlippedAndScaled)
{
    TRorazodComp c(nullptr);
    c.SetNodeCount(1);
    c.SetNodeFromSupport(1, nodeDef("IN", 20, -10), true);
    // nodeDef gives no label offset, and the node is still expected to have this one.
    EXPECT_EQ(c.GetNode(1)->LabelPos, QPoint(4, -4));
    c.Pos = {100, 200};
    for (bool flip : {false, true})
        for (int sx : {1, 3})
            for (int angle : {0, 90, 180, 270}) {
                c.FlipLR = flip;
                c.Image.ScaleIconX = uint8_t(sx);
                c.Image.ScaleIconY = 2;
                c.Angle = uint16_t(angle);
                // Turned on screen with y downwards: a quarter turn takes
                // (dx, dy) to (dy, -dx).
                const double dx = (flip ? -20 : 20) * sx, dy = -10 * 2;
                // Flip and scale come before the turn. Unflipped with sx 1, the offset (20,-10)
                // becomes (20,-20); at 90 degrees that is (-20,-20) on screen, so the node lies at
                // (80,180).
                const double a = angle * M_PI / 180;
                // Rounding matters because the cosine of 90 degrees is not exactly 0 in floating
                // point, and plain truncation could land one unit off.
                const QPoint expect(100 + int(std::lround(dx * std::cos(a) + dy * std::sin(a))),
                                    200 + int(std::lround(-dx * std::sin(a) + dy * std::cos(a))));
                EXPECT_EQ(c.GetNodePos(1), expect) << flip << " " << sx << " " << angle;
            }
    c.Angle = 45;
    // An angle that is not a quarter turn falls back to the component's own position, and so does
    // a node number beyond the count.
    EXPECT_EQ(c.GetNodePos(1), c.Pos);
    EXPECT_EQ(c.GetNodePos(2), c.Pos);
}

TEST(Components, NodeDeckNamesAndPhaseTexts)
{
    TRorazodComp c(nullptr);
    c.SetNodeCount(4);
    TNode* bus = c.GetNode(1);
    bus->DeckName = QStringLiteral("bus ");
    bus->PhaseIndex = 1;
    bus->NumPhases = 3;
    // The deck name is trimmed and put in upper case before the phase letter is added. The last
    // argument pads the result to six characters.
    EXPECT_EQ(c.GetNodeName(1, 1, false), QStringLiteral("BUSA"));
    EXPECT_EQ(c.GetNodeName(1, 2, false), QStringLiteral("BUSB"));
    EXPECT_EQ(c.GetNodeName(1, 3, true), QStringLiteral("BUSC  "));
    EXPECT_EQ(c.GetNodePhaseText(1), QStringLiteral("A..C"));
    // Phase order: phase 1 = 3, phase 2 = 1, phase 3 = 2.
    bus->PhaseOrder = uint8_t(3 | (1 << 2) | (2 << 4));
    // Each phase takes two bits, phase 1 the lowest, so the byte is 3 + 4 + 32 = 39. The numbers
    // 3, 1, 2 read as C, A, B, and the text lists the letters instead of giving a range.
    EXPECT_EQ(c.GetNodePhaseText(1), QStringLiteral("CAB"));
    EXPECT_EQ(c.GetNodeName(1, 1, false), QStringLiteral("BUSC"));
    EXPECT_EQ(c.GetNodeName(1, 2, false), QStringLiteral("BUSA"));
    // Phases the order byte does not cover take the plain letters.
    EXPECT_EQ(c.GetNodeName(1, 0, false), QStringLiteral("BUS@"));
    // The plain letter is the phase number plus 64 as a character code: 0 gives '@' and 40 gives
    // code 104, 'h'.
    EXPECT_EQ(c.GetNodeName(1, 40, false), QString(QStringLiteral("BUS")) + QChar(1 + 40 + 63));
    bus->PhaseOrder = 0;
    // A short-circuited node joins its phases, so each of them gets the name of phase A.
    bus->ShortCir = true;
    for (int phase : {1, 2, 3})
        EXPECT_EQ(c.GetNodeName(1, phase, false), QStringLiteral("BUSA"));
    EXPECT_EQ(c.GetNodePhaseText(1), QStringLiteral("A"));

    TNode* long6 = c.GetNode(2);
    long6->DeckName = QStringLiteral("BUSBAR");
    long6->PhaseIndex = 1;
    // The name already fills the six characters, so there is no room for a letter and phase 2
    // reads the same as the bare name.
    EXPECT_EQ(c.GetNodeName(2, 2, false), QStringLiteral("BUSBAR"));

    TNode* four = c.GetNode(3);
    four->DeckName = QStringLiteral("N");
    four->PhaseIndex = 1;
    four->NumPhases = 4;
    EXPECT_EQ(c.GetNodePhaseText(3), QStringLiteral("A..D"));
    // A node without a name yields six blanks when padded, whereas a node number that does not
    // exist yields an empty string.
    EXPECT_EQ(c.GetNodeName(4, 1, true), QStringLiteral("      "));
    EXPECT_EQ(c.GetNodeName(9, 1, false), QString());
    // Terminals are the sum of the phases over the nodes; the two nodes whose phase count was not
    // set add one each.
    EXPECT_EQ(c.TerminalCount(), 3 + 1 + 4 + 1);
}

TEST(Components, ApplyTemplateKeepsMatchingDataAndNodes)
{
    TTemplate t;
    t.Kind = 0;
    t.Nonlinear = 1;
    t.SetDataCount(3);
    t.SetData(1, dataDef("R", 1, 0, 0, true, "Ohm"));
    t.SetData(2, dataDef("L", 2, 0, 0, true, "mH"));
    t.SetData(3, dataDef("C", 3));
    t.SetNodeCount(2);
    t.SetNode(1, nodeDef("FROM", -20, 0));
    t.SetNode(2, nodeDef("TO", 20, 0, 3));

    TRorazodComp c(nullptr);
    c.ApplyTemplate(t, true, true, true, false);
    ASSERT_EQ(c.DataCount(), 3);
    EXPECT_EQ(c.GetDataText(2), QStringLiteral("2"));
    EXPECT_EQ(c.CapPos, QPoint(-10, -10));

    // These edits prepare the second template: a value to carry over, a renamed item so that
    // nothing is called C any more, a node name to follow its node, and a unit that must be
    // replaced.
    c.SetDataValue(2, 7.5);  // the user's value of L
    c.GetData(3)->Name = QStringLiteral("X");
    c.GetNode(2)->DeckName = QStringLiteral("LOAD");
    c.GetData(2)->Unit = QStringLiteral("old");

    // A new version of the support file: L moved to the front, C is new.
    TTemplate t2;
    t2.SetDataCount(2);
    t2.SetData(1, dataDef("L", 9, 0, 0, true, "H"));
    t2.SetData(2, dataDef("C", 4));
    t2.SetNodeCount(2);
    t2.SetNode(1, nodeDef("TO", 20, 0, 3));
    t2.SetNode(2, nodeDef("FROM", -20, 0));
    // Matching goes by name, not by slot. L moves from item 2 to item 1 and keeps 7.5 instead of
    // the new default 9, yet takes its unit from the template.
    c.ApplyTemplate(t2, false, false, true, true);
    ASSERT_EQ(c.DataCount(), 2);
    EXPECT_EQ(c.GetDataText(1), QStringLiteral("7.5"));
    EXPECT_EQ(c.GetData(1)->Unit, QStringLiteral("H"));
    // C, which no item of the component matches, starts from its default:
    // not with the value another item left in its slot.
    EXPECT_EQ(c.GetDataText(2), QStringLiteral("4"));
    EXPECT_EQ(c.GetData(2)->Name, QStringLiteral("C"));
    // Node names follow the same rule: LOAD moves with TO from node 2 to node 1. FROM had no deck
    // name, so node 2 must end up empty and not keep the LOAD that stood in that slot.
    EXPECT_EQ(c.GetNode(1)->DeckName, QStringLiteral("LOAD"));
    EXPECT_EQ(c.GetNode(2)->DeckName, QString());
}

TEST(Components, TemplateFromADrawnComponent)
{
    TTemplate t;
    t.Kind = 5;
    t.HighPrecision = 1;
    t.SetDataCount(2);
    t.SetData(1, dataDef("RESISTANCE_LONG", 1, 0, 0, true, "Ohm"));
    t.SetData(2, dataDef("L", 2, 0, 0, true, "mH"));
    t.SetNodeCount(1);
    t.SetNode(1, nodeDef("FROM", -20, 0, 3));
    TRorazodComp c(nullptr);
    c.ApplyTemplate(t, true, false, true, false);
    c.SetDataValue(2, 7.5);
    // The accented letter checks the conversion: the template's help holds one byte per character,
    // so it must become the single byte E9 and not the two bytes of UTF-8.
    c.Help = QStringLiteral("Résistance\r\nline two");

    TTemplate back;
    // The present state of the component becomes the template, so the edited 7.5 turns into a
    // default while Kind, precision and phase counts survive the round trip.
    back.AssignFromComp(&c);
    EXPECT_EQ(back.Kind, 5);
    EXPECT_EQ(back.HighPrecision, 1);
    ASSERT_EQ(back.DataCount(), 2);
    EXPECT_EQ(back.GetData(1).Name.text(), QStringLiteral("RESISTANCE_L"));  // cut to 12
    EXPECT_EQ(back.GetData(2).Default, 7.5);                               // the present value
    EXPECT_EQ(back.GetData(2).Units.text(), QStringLiteral("mH"));
    ASSERT_EQ(back.NodeCount(), 1);
    EXPECT_EQ(back.GetNode(1).Name.text(), QStringLiteral("FROM"));
    EXPECT_EQ(back.GetNode(1).NumPhases, 3);
    EXPECT_EQ(back.Help, QByteArray("R\xE9sistance\r\nline two"));

    // Anything but a component leaves the template alone.
    TRorazodUnknown other(nullptr);
    // The count of 2 checked afterwards shows that neither an object of another class nor a null
    // pointer clears what the template already held.
    back.AssignFromComp(&other);
    back.AssignFromComp(nullptr);
    EXPECT_EQ(back.DataCount(), 2);
}

TEST(Components, RangeErrorsStoreNothing)
{
    TRorazodComp c(nullptr);
    c.SetDataCount(1);
    c.SetDataFromSupport(1, dataDef("R", 0.5, 0, 1), true);
    try {
        // The same failure is worded differently by the two setters: the numeric one gives the
        // bare range, the text one names the item and puts the range in brackets.
        c.SetDataValue(1, 5);
        FAIL();
    } catch (const ERangeError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Value out of range 0..1"));
    }
    try {
        // The sum comes to 5, above the limit of 1, so the check applies to the evaluated result
        // and not to the text. No circuit is needed for this.
        c.SetDataText(1, QStringLiteral("2+3"));
        FAIL();
    } catch (const ERangeError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'R' is out of range [0..1]"));
    }
    EXPECT_EQ(c.GetDataText(1), QStringLiteral("0.5"));

    c.SetDataFromSupport(1, dataDef("R", 0.5, 0.1, 2), false);
    try {
        c.SetDataValue(1, 0.05);
        FAIL();
    } catch (const ERangeError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Value out of range 0.1..2"));
    }
    // The library's limits are singles: each is told as it was typed, not
    // in the digits of its double, and its 1E30 is no limit at all.
    for (const auto& [min, max, text] : {std::tuple{0.0, 1e30, "'R' is out of range [0..]"},
                                         std::tuple{-0.3, 0.7, "'R' is out of range [-0.3..0.7]"},
                                         std::tuple{1.5e-7, 400000.0, "'R' is out of range [1.5E-7..400000]"},
                                         std::tuple{0.0, 299792.458, "'R' is out of range [0..299792.47]"}}) {
        // The last row shows the single's rounding: singles near 299792.458 are 1/32 apart, the
        // nearest is 299792.46875, and eight digits of it read 299792.47.
        c.SetDataFromSupport(1, dataDef("R", 0.5, min, max), false);
        try {
            // The value lies below the minimum of each row, so the text is refused every time and
            // the message can be compared.
            c.SetDataText(1, QStringLiteral("-1E31"));
            FAIL() << text;
        } catch (const ERangeError& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(text));
        }
    }
    c.SetDataFromSupport(1, dataDef("R", 0.5, 0.1, 2), false);
    EXPECT_NO_THROW(c.SetDataValue(1, 2));  // the limit itself is inside

    // Limits of 0 and 0 mean no range, so a million is accepted where the range before it ended at
    // 2.
    c.SetDataFromSupport(1, dataDef("R", 0.5, 0, 0), false);
    c.SetDataValue(1, 1e6);
    EXPECT_DOUBLE_EQ(c.GetDataValue(1), 1e6);

    // Writing past the end extends the list: item 5 of a one-item component makes it five items
    // long.
    c.SetDataValue(5, 2);
    EXPECT_EQ(c.DataCount(), 5);
}

// A word typed where a number stood becomes a Variable that starts with
// that number as it was given (the library's 0.03, not the single-precision
// 0.0299999993294477), and the user is told that number.
TEST(Components, NewVariableStartsWithTheNumberAsGiven)
{
    // Each row pairs a stored single with the text expected in the new Variable. The last literal
    // is 2^24 + 1, which a single cannot hold; it becomes 16777216, and that is the number told.
    const struct {
        float stored;
        const char* typed;  // the item's text before the word; null: a Variable held it
        const char* starts;
    } cases[] = {
        {0.03f, "0.03", "0.03"},
        {0.03f, nullptr, "0.03"},
        {1e-7f, nullptr, "1E-7"},
        {400.0f, "400", "400"},
        {16777217.0f, nullptr, "16777216"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.starts);
        TestCircuit circuit;
        circuit.setVariables(QStringLiteral("A=2\n"));
        TRorazodComp* c = circuit.addComp();
        c->SetDataCount(1);
        c->SetDataFromSupport(1, dataDef("R1", 1, 0, 0, true), true);
        TValue& v = c->GetData(1)->Value;
        // The fields are set directly so that the single and its text can be controlled apart.
        // With a Variable there is no typed number to fall back on, and the starting text must
        // come from the single alone.
        v.Float = k.stored;
        if (k.typed) {
            v.Kind = TValue::vkNumber;
            v.Text = QString::fromLatin1(k.typed);
        } else {
            v.Kind = TValue::vkVariable;
            v.Text = QStringLiteral("GONE");
        }
        // The word is not yet a Variable, so accepting it adds ABC, in upper case, to the
        // circuit's table.
        ASSERT_TRUE(c->TrySetDataText(QStringLiteral("abc"), 1));
        EXPECT_EQ(circuit.vars.GetExpression(circuit.vars.IndexOf(QStringLiteral("ABC"))), QString::fromLatin1(k.starts));
        EXPECT_TRUE(circuit.ui.messages().join(u'|').contains(QStringLiteral("It holds %1 until").arg(QString::fromLatin1(k.starts))))
            << circuit.ui.messages().join(u'|').toStdString();
        // A Variable the Variables no longer define comes back with it, too.
        TValue gone;
        gone.Kind = TValue::vkVariable;
        gone.Text = QStringLiteral("LOST");
        gone.Float = k.stored;
        // Resolving a name the table lacks adds it and leaves its index in VarIndex, so the new
        // entry can be looked up through the value itself.
        ASSERT_TRUE(gone.ResolveVariable(*c));
        if (!k.typed) {
            EXPECT_EQ(circuit.vars.GetExpression(gone.VarIndex), QString::fromLatin1(k.starts));
        }
    }
}

TEST(Components, SetDataTextThroughScriptedAnswers)
{
    TestCircuit circuit;
    circuit.setVariables(QStringLiteral("A=2\n"));
    TRorazodComp* c = circuit.addComp();
    // The three items differ in one respect each: R accepts Variables, G does not, and K accepts
    // them but is limited to 0..1.
    c->SetDataCount(3);
    c->SetDataFromSupport(1, dataDef("R", 1, 0, 0, true), true);
    c->SetDataFromSupport(2, dataDef("G", 1, 0, 0, false), true);
    c->SetDataFromSupport(3, dataDef("K", 0.5, 0, 1, true), true);

    // A new name in an item that accepts Variables adds it with the default.
    EXPECT_TRUE(c->TrySetDataText(QStringLiteral("rmag"), 1));
    EXPECT_EQ(c->GetData(1)->Value.Kind, TValue::vkVariable);
    EXPECT_EQ(c->GetDataText(1), QStringLiteral("RMAG"));
    EXPECT_EQ(circuit.vars.GetExpression(circuit.vars.IndexOf(QStringLiteral("RMAG"))), QStringLiteral("1"));

    // Not accepted while the parser is off: the user says No, then Yes.
    circuit.ui.queueResult(ModalResult::No);
    EXPECT_FALSE(c->TrySetDataText(QStringLiteral("A*2"), 2));
    EXPECT_EQ(circuit.ui.questions().back().text,
              QStringLiteral("Variable \"A*2\" not allowed.\nTurn on internal parser to accept variable?"));
    EXPECT_EQ(c->GetDataText(2), QStringLiteral("1"));
    circuit.ui.queueResult(ModalResult::Yes);
    EXPECT_TRUE(c->TrySetDataText(QStringLiteral("A*2"), 2));
    // Yes switches the parser on for the whole circuit, and the later steps depend on it. With A =
    // 2, the text A*2 gives 4.
    EXPECT_TRUE(circuit.vars.UseParser());
    EXPECT_EQ(c->GetData(2)->Value.Kind, TValue::vkExpression);
    EXPECT_DOUBLE_EQ(c->GetDataValue(2), 4);

    // An invalid text is corrected in the input box.
    circuit.ui.clear();
    // clear drops the earlier questions, so the count of one below belongs to this call alone. The
    // replacement A+1 is then evaluated like typed text and gives 3.
    circuit.ui.queueInput(QStringLiteral("A+1"));
    EXPECT_TRUE(c->TrySetDataText(QStringLiteral("A+*"), 1));
    ASSERT_EQ(circuit.ui.questions().size(), 1);
    EXPECT_EQ(circuit.ui.questions()[0].text, QStringLiteral("Invalid variable name :A+*"));
    EXPECT_EQ(circuit.ui.questions()[0].prompt, QStringLiteral("R="));
    EXPECT_DOUBLE_EQ(c->GetDataValue(1), 3);

    // A correction that fails again is reported; cancelling gives up quietly.
    circuit.ui.clear();
    // The correction is tried once: when it fails too, its text appears both in the reason and in
    // the closing line, and no second input box is offered.
    circuit.ui.queueInput(QStringLiteral("((("));
    EXPECT_FALSE(c->TrySetDataText(QStringLiteral("A+*"), 1));
    EXPECT_EQ(circuit.ui.messages().back(), QStringLiteral("Invalid variable name :(((\nProblem not solved:((("));
    circuit.ui.clear();
    EXPECT_FALSE(c->TrySetDataText(QStringLiteral("A+*"), 1));
    // The value is still the 3 from the correction accepted earlier, so neither of the failed
    // attempts touched it.
    EXPECT_DOUBLE_EQ(c->GetDataValue(1), 3);

    // Out of range: the message reaches the user and nothing is stored.
    circuit.ui.clear();
    // A range error is turned into a message and a false result here, unlike in SetDataText, which
    // throws.
    EXPECT_FALSE(c->TrySetDataText(QStringLiteral("3"), 3));
    EXPECT_EQ(circuit.ui.messages(), QStringList{QStringLiteral("'K' is out of range [0..1]")});
    EXPECT_EQ(c->GetDataText(3), QStringLiteral("0.5"));
}

TEST(Components, NotNamableWithoutEvaluationShowsTwoLines)
{
    TestCircuit circuit;
    TRorazodComp* c = circuit.addComp();
    c->SetDataCount(1);
    c->SetDataFromSupport(1, dataDef("G", 1, 0, 0, false), true);
    // The item refuses Variables and the parser is off, but this text is no valid expression
    // either. So no question about the parser is asked; both reasons are shown in one message and
    // no Variable is added.
    EXPECT_FALSE(c->TrySetDataText(QStringLiteral("2+*"), 1));
    EXPECT_EQ(circuit.ui.messages(),
              QStringList{QStringLiteral("Variable not accepted :2+*, try Internal Parser\nNot legal variable:2+*")});
    EXPECT_EQ(circuit.vars.Count(), 0);
}

TEST(Components, TwoCircuitsEvaluateTheSameTextWithTheirOwnVariables)
{
    TestCircuit one, two;
    one.setVariables(QStringLiteral("RMAG=10\n"));
    two.setVariables(QStringLiteral("RMAG=-3\n"));
    one.vars.SetUseParser(true);
    two.vars.SetUseParser(true);
    TRorazodComp* a = one.addComp();
    TRorazodComp* b = two.addComp();
    for (TRorazodComp* c : {a, b}) {
        // Both components get identical texts; only the table behind them differs. RMAG is 10 in
        // one circuit and -3 in the other, so RMAG*2 gives 20 and -6, and RMAG+1 in the nonlinear
        // table gives 11 and -2.
        c->SetDataCount(2);
        c->SetDataText(1, QStringLiteral("RMAG*2"));
        c->SetDataText(2, QStringLiteral("RMAG"));
        c->Nonlin.SetValueText(1, QStringLiteral("RMAG+1"));
    }
    EXPECT_DOUBLE_EQ(a->GetDataValue(1), 20);
    EXPECT_DOUBLE_EQ(b->GetDataValue(1), -6);
    EXPECT_DOUBLE_EQ(a->GetDataValue(2), 10);
    EXPECT_DOUBLE_EQ(b->GetDataValue(2), -3);
    EXPECT_DOUBLE_EQ(a->Nonlin.GetValue(1).GetFloat(a->Vars()), 11);
    EXPECT_DOUBLE_EQ(b->Nonlin.GetValue(1).GetFloat(b->Vars()), -2);

    // Resolved references index each circuit's own table.
    one.setVariables(QStringLiteral("X=1\nRMAG=10\n"));
    // A resolved reference is an index counted from 1, so it has to be refreshed when the table
    // changes. X now stands first in circuit one and moves RMAG to 2, while circuit two keeps it
    // at 1.
    a->UpdateVarRefs(0);
    b->UpdateVarRefs(0);
    EXPECT_EQ(a->GetData(2)->Value.VarIndex, 2);
    EXPECT_EQ(b->GetData(2)->Value.VarIndex, 1);
    EXPECT_DOUBLE_EQ(a->GetDataValue(2), 10);
    EXPECT_DOUBLE_EQ(b->GetDataValue(2), -3);

    // A copy evaluates in the circuit it was copied in.
    auto copy = a->Clone();
    // The clone still reaches circuit one's Variables, where RMAG is 10, so the copied expression
    // gives 20 again.
    EXPECT_DOUBLE_EQ(static_cast<TRorazodComp&>(*copy).GetDataValue(1), 20);
}

TEST(Components, GroupInheritance)
{
    TestCircuit circuit;
    TRorazodComp* group = circuit.addComp(ObjClass::Group);
    group->SetDataCount(3);
    group->SetDataValue(3, 42);
    group->SetNodeCount(1);
    group->GetNode(1)->DeckName = QStringLiteral("TOP");
    group->GetNode(1)->PhaseIndex = 1;
    group->GetNode(1)->NumPhases = 3;
    group->GetNode(1)->UserNamed = true;

    // The group is handed to the list as its owner, which is how a member finds the items and
    // nodes it inherits.
    TRorazodObjectList members(&circuit.list, true, group, nullptr);
    auto* m = new TRorazodComp(&members);
    members.AddObject(m);
    m->SetDataCount(1);
    // The number names an item of the group, counted from 1, with 0 meaning nothing is inherited.
    // Item 1 of the member therefore reads the group's item 3.
    m->GetData(1)->Inherited = 3;
    m->SetNodeCount(1);
    // GetItem counts from 0, unlike GetNode, so this is the member's first node, tied to the
    // group's node 1.
    m->Nodes.GetItem(0)->Inherited = 1;
    EXPECT_EQ(m->GetDataText(1), QStringLiteral("42"));
    EXPECT_DOUBLE_EQ(m->GetDataValue(1), 42);
    // Writing to an inherited item raises no error but has no visible effect: reads go on giving
    // the group's 42.
    m->SetDataValue(1, 5);
    m->SetDataText(1, QStringLiteral("6"));
    EXPECT_DOUBLE_EQ(m->GetDataValue(1), 42);
    // Name, phase count and the user-named flag come from the group's node, and the phase letter
    // is added as for an ordinary node.
    EXPECT_EQ(m->GetNodeName(1, 2, false), QStringLiteral("TOPB"));
    EXPECT_TRUE(m->IsNodeUserNamed(1));
    EXPECT_EQ(m->GetNodeNumPhases(1), 3);
    EXPECT_TRUE(m->HasInheritance());
    m->ClearInheritance();
    EXPECT_FALSE(m->HasInheritance());
}

TEST(Components, FixupAfterLoadChangesClassAndKind)
{
    TestCircuit circuit;
    // For kind 1 the support file's name decides the line class, ignoring folder and letter case,
    // and the two LINESY files are also renamed. Kinds 3, 6 and 49 change class but keep their
    // number, while 20 and 27 stay plain components and become 19.
    const struct {
        uint8_t kind;
        const char* support;
        ObjClass cls;
        uint8_t newKind;
        const char* newSupport;
    } rows[] = {
        {1, "LINEPI_3.SUP", ObjClass::LinePI, 32, "LINEPI_3.SUP"},
        {1, "c:\\x\\LineZ_1.sup", ObjClass::LineZ, 33, "c:\\x\\LineZ_1.sup"},
        {1, "linesy_3.sup", ObjClass::LineRL, 31, "LineRL3S.sup"},
        {1, "LINESY_6.SUP", ObjClass::LineRL, 31, "LineRL6N.sup"},
        {3, "SAT.SUP", ObjClass::SatTrafo, 3, "SAT.SUP"},
        {6, "IDEAL.SUP", ObjClass::TrfIdeal, 6, "IDEAL.SUP"},
        {49, "LF.SUP", ObjClass::LoadFlow, 49, "LF.SUP"},
        {20, "T.SUP", ObjClass::Comp, 19, "T.SUP"},
        {27, "T.SUP", ObjClass::Comp, 19, "T.SUP"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.support);
        auto* c = new TRorazodComp(&circuit.list);
        c->Kind = r.kind;
        c->SupportName = QString::fromLatin1(r.support);
        c->SetDataCount(1);
        c->SetDataValue(1, 12);
        c->SetNodeCount(1);
        c->GetNode(1)->DeckName = QStringLiteral("AUTO");
        c->Caption = QStringLiteral("cap");
        // The component was built with the list as its owner but not added to it, so the test has
        // to free it.
        std::unique_ptr<TRorazodComp> owned(c);
        // A change of class needs a new object, which is returned. Null means the component was
        // fixed in place, so a caller has to go on with whichever of the two applies.
        std::unique_ptr<TRorazodComp> next = c->FixupAfterLoad(nullptr);
        TRorazodComp* result = next ? next.get() : c;
        EXPECT_EQ(result->Class(), r.cls);
        EXPECT_EQ(result->Kind, r.newKind);
        EXPECT_EQ(result->SupportName, QString::fromLatin1(r.newSupport));
        // Data and caption must come through the change of class unharmed.
        EXPECT_EQ(result->GetDataText(1), QStringLiteral("12"));
        EXPECT_EQ(result->Caption, QStringLiteral("cap"));
        // Without a node-name list every deck name is emptied.
        EXPECT_EQ(result->GetNode(1)->DeckName, QString());
        EXPECT_FALSE(result->GetNode(1)->UserNamed);
    }
}

TEST(Components, FixupKeepsUserNamesForAMerge)
{
    TRorazodComp c(nullptr);
    c.Kind = 1;
    c.SetNodeCount(2);
    c.GetNode(1)->DeckName = QStringLiteral(" bus1 ");
    c.GetNode(1)->UserNamed = true;
    c.GetNode(1)->NumPhases = 3;
    c.GetNode(1)->Error = true;
    c.GetNode(2)->UserNamed = true;  // named by nobody: not user-named after all
    TNodeNameList names;
    // False marks a merge into an existing circuit, where names given by the user are kept instead
    // of emptied.
    names.NewCir = false;
    auto next = c.FixupAfterLoad(&names);
    ASSERT_TRUE(next);
    // The node itself gets the trimmed name in its own letter case, whereas the reference below
    // holds it in upper case with its blanks.
    EXPECT_EQ(next->GetNode(1)->DeckName, QStringLiteral("bus1"));
    EXPECT_FALSE(next->GetNode(1)->Error);
    EXPECT_FALSE(next->GetNode(2)->UserNamed);
    // The reference is taken before an empty name clears UserNamed.
    ASSERT_EQ(names.Refs.size(), 2u);
    // The reference must point at the replacement, because the old component does not stay in use
    // after the fix-up.
    EXPECT_EQ(names.Refs[0].Comp, next.get());
    EXPECT_EQ(names.Refs[0].Name, QStringLiteral(" BUS1 "));
    EXPECT_EQ(names.Refs[0].NumPhases, 3);
}

TEST(Components, EditCompWorksOnACopy)
{
    TestCircuit circuit;
    TRorazodComp* c = circuit.addComp();
    c->Kind = 0;
    c->SetDataCount(1);
    c->SetDataValue(1, 1);
    EXPECT_FALSE(c->EditData());  // no editor registered

    bool confirm = false;
    // The flag is captured by reference, so one registered editor can first cancel and later
    // confirm. Its changes go to the copy, and the return value decides whether they reach the
    // original.
    circuit.editors.RegisterGeneral([&](TRorazodComp& copy) {
        EXPECT_NE(&copy, c);
        copy.SetDataValue(1, 99);
        copy.Caption = QStringLiteral("edited");
        return confirm;
    });
    EXPECT_FALSE(c->EditData());
    // Both the value and the caption are checked, since a cancelled edit must leave no part of the
    // copy behind.
    EXPECT_DOUBLE_EQ(c->GetDataValue(1), 1);
    EXPECT_EQ(c->Caption.get(), QString());
    confirm = true;
    EXPECT_TRUE(c->EditData());
    EXPECT_DOUBLE_EQ(c->GetDataValue(1), 99);
    EXPECT_EQ(c->Caption, QStringLiteral("edited"));

    // A kind with its own dialog uses it.
    int ownCalls = 0;
    // An editor registered for a kind takes precedence over the general one. It returns false, so
    // the call counter is what proves that it ran.
    circuit.editors.Register(5, [&](TRorazodComp&) { ++ownCalls; return false; });
    c->Kind = 5;
    EXPECT_FALSE(c->EditData());
    EXPECT_EQ(ownCalls, 1);

    TRorazodComp loose(nullptr);
    // Editors are reached through the circuit, so a component outside one cannot be edited.
    EXPECT_FALSE(loose.EditData());
}

TEST(Nonlin, PointsGrowthAndKinds)
{
    TRorazodComp c(nullptr);
    c.Nonlin.SetValueCount(5);
    for (int i = 1; i <= 5; ++i)
        c.Nonlin.Values[size_t(i - 1)].SetFloat(i);
    // Values are stored as X, Y pairs, so five of them make two whole points. Y of point 2 is the
    // fourth value; point 3 has only an X, and its Y reads as 0.
    EXPECT_EQ(c.Nonlin.PointCount(), 2);
    EXPECT_DOUBLE_EQ(c.Nonlin.GetY(2), 4);
    EXPECT_DOUBLE_EQ(c.Nonlin.GetY(3), 0);
    c.Nonlin.SetValueCount(4);
    TValue v;
    v.SetFloat(7);
    // Setting value 7 in a table of four extends it to seven.
    c.Nonlin.SetValue(7, v);
    EXPECT_EQ(c.Nonlin.Count(), 7);
    // A blank text is ignored without an error, and the value keeps the 2 it had.
    EXPECT_NO_THROW(c.Nonlin.SetValueText(2, QStringLiteral("  ")));
    EXPECT_EQ(c.Nonlin.GetValueText(2), QStringLiteral("2"));

    c.Nonlin.SetValueCount(6);
    EXPECT_EQ(c.Nonlin.GetPointArray(0, 1).size(), 3u);
    // The array begins at point 2, whose X is 3, and still has three entries. The last lies beyond
    // the stored points and is filled with zeros.
    const auto pts = c.Nonlin.GetPointArray(5, 2);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_DOUBLE_EQ(pts[0].X, 3);
    EXPECT_DOUBLE_EQ(pts[2].X, 0);
    EXPECT_DOUBLE_EQ(pts[2].Y, 0);

    c.Kind = 40;
    // The result depends on the component's kind as well as on the name: the two names containing
    // SAT give 5 under kind 40 and 8 under kind 26.
    c.Nonlin.SetKindFromSupport(QStringLiteral("SATNL"));
    EXPECT_EQ(c.Nonlin.Kind, 5);
    c.Kind = 26;
    c.Nonlin.SetKindFromSupport(QStringLiteral("MYSAT"));
    EXPECT_EQ(c.Nonlin.Kind, 8);
    c.Nonlin.SetKindFromSupport(QStringLiteral("MOV_3"));
    EXPECT_EQ(c.Nonlin.Kind, 4);
    // An empty name decides nothing, so the 4 set by the call before it remains.
    c.Nonlin.SetKindFromSupport(QString());
    EXPECT_EQ(c.Nonlin.Kind, 4);
}

}  // namespace components_test
