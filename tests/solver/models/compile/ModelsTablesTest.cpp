// The name tables and the syntax tree's own operations.
#include "solver/models/ModelsFunctions.h"
#include "solver/models/ModelsParser.h"

#include <gtest/gtest.h>

namespace models_tables_test {

using namespace rz::models;
using enum TTokenKind;

// Exercises the tables of constants and variables, the list of Laplace blocks and the syntax
// tree's nodes directly, without compiling a model text. Table tests add entries by hand and read
// them back by the index that Add returned or Find reported. Tree tests start from a parser with a
// few names; they build nodes by hand and bind names with Resolve before they fold or evaluate,
// since binding decides whether a name is read from a scope, from the variables or as a fixed
// number. Several expectations name an index outright, so the order in which entries are added
// matters.
TEST(Tables, GrowsByOneHundredKeepingEntries)
{
    TConstants c(100);
    for (int i = 0; i < 100; ++i)
        c.Add("N" + std::to_string(i), i, i + 1, i * 0.5);
    EXPECT_EQ(c.Capacity, 100);
    // One hundred entries fill the table exactly; this one forces the growth, and Add returns its
    // index, 100.
    EXPECT_EQ(c.Add("LAST", 0, 0, 9.0), 100);
    EXPECT_EQ(c.Capacity, 200);
    EXPECT_EQ(c.Count, 101);
    for (int i = 0; i < 100; ++i) {
        // Reset in every round so that a Find which reports success without setting the index
        // would be caught.
        int32_t k = -1;
        ASSERT_TRUE(c.Find("N" + std::to_string(i), k));
        EXPECT_EQ(k, i);
        EXPECT_EQ(c.GetValue(i), i * 0.5);
        EXPECT_EQ(c.GetLow(i), i);
        EXPECT_EQ(c.GetHigh(i), i + 1);
    }
    TVariables v(100);
    for (int i = 0; i < 101; ++i)
        v.Add("V" + std::to_string(i), 0, 0, i);
    EXPECT_EQ(v.Capacity, 200);
    // The integrals are sized by capacity, not by the 101 entries in use, and so must grow
    // together with the names.
    EXPECT_EQ(v.Integrals.size(), 200u);
    EXPECT_EQ(v.GetValue(100), 100);
}

// Add accepts a name twice and Find then gives the first entry. Case counts here; the tokenizer
// delivers names in capitals.
TEST(Tables, FindIsExactAndFirst)
{
    TConstants c(100);
    c.Add("ALPHA", 0, 0, 1);
    c.Add("ALPHA", 0, 0, 2);
    int32_t i = -1;
    EXPECT_FALSE(c.Find("alpha", i));
    ASSERT_TRUE(c.Find("ALPHA", i));
    EXPECT_EQ(i, 0);
    c.SetCount(1);  // trimmed: the second entry is gone
    EXPECT_EQ(c.Count, 1);
    // The trimmed place is used again, so the new entry gets index 1.
    EXPECT_EQ(c.Add("BETA", 0, 0, 3), 1);
    EXPECT_TRUE(c.Find("BETA", i));
}

// With two entries, -1 and 5 are both outside and give 3, the low index of X[3]; index 1 is inside
// and gives its own 0.
TEST(Tables, LowOfAnIndexOutsideIsTheFirstEntrys)
{
    TConstants c(100);
    c.Add("X[3]", 3, 7, 0);
    c.Add("Y", 0, 0, 0);
    EXPECT_EQ(c.GetLow(-1), 3);
    EXPECT_EQ(c.GetLow(5), 3);
    EXPECT_EQ(c.GetLow(1), 0);
}

// With the flag set, names already present are skipped: X keeps 1 and only Y arrives. Without it
// both are appended again, which makes four entries.
TEST(Tables, AddAllUniqueKeepsTheExistingEntry)
{
    TConstants a(100), b(100);
    a.Add("X", 0, 0, 1);
    b.Add("X", 0, 0, 5);
    b.Add("Y", 0, 0, 6);
    TConstants c(100);
    c.AddAll(a, false);
    c.AddAll(b, true);
    EXPECT_EQ(c.Count, 2);
    EXPECT_EQ(c.GetValue(0), 1);
    EXPECT_EQ(c.GetValue(1), 6);
    c.AddAll(b, false);
    EXPECT_EQ(c.Count, 4);
}

struct TIntegrateCase {
    const char* Name;
    // The integral so far, then the present and the previous value of the integrand.
    double Start, Value, Prev;
    bool HasMin;
    double Min;
    bool HasMax;
    double Max;
    double Want;
};

// The step is the trapezoid rule with a time step of 0.1: the plain row gives 1 + (2 + 4) / 2 *
// 0.1 = 1.3. The limits then apply to the new integral, so 0.95 + 0.1 is cut to 1. With a minimum
// of 2 above a maximum of 1, the result is the maximum.
TEST(Tables, IntegrateAndItsLimits)
{
    const TIntegrateCase cases[] = {
        {"plain", 1, 2, 4, false, 0, false, 0, 1 + 3 * 0.1},
        {"atMax", 0.9, 1, 1, false, 0, true, 1.0, 1.0},
        {"aboveMax", 0.95, 1, 1, false, 0, true, 1.0, 1.0},
        {"belowMin", 0, -1, -1, true, -0.05, false, 0, -0.05},
        {"upperWinsWhenCrossed", 0, 1, 1, true, 2.0, true, 1.0, 1.0},
    };
    for (const auto& c : cases) {
        TVariables v(100);
        v.Add("X", 0, 0, c.Value);
        v.TimeStep = 0.1;
        v.PrevValues[0] = c.Prev;
        v.Integrals[0] = c.Start;
        v.HasIntMin[0] = c.HasMin;
        v.IntMin[0] = c.Min;
        v.HasIntMax[0] = c.HasMax;
        v.IntMax[0] = c.Max;
        // Marks the integral as due; Integrate must leave it marked as done.
        v.IntState[0] = TIntegrate::iNow;
        v.Integrate(0);
        EXPECT_DOUBLE_EQ(v.Integrals[0], c.Want) << c.Name;
        EXPECT_EQ(v.IntState[0], TIntegrate::iDone) << c.Name;
    }
}

// The order of the pair matters: (4, 3) finds the second block and not the first, which was made
// with (3, 4).
TEST(Tables, LaplaciansFindByInputAndOutput)
{
    TLaplacians l;
    l.Add(std::make_unique<TLaplace>(3, 4, 2, false));
    l.Add(std::make_unique<TLaplace>(4, 3, 3, true));
    EXPECT_EQ(l.Find(4, 3), 1);
    EXPECT_EQ(l.Find(3, 3), -1);
    EXPECT_EQ(l.Items(0).States.Count, 2);
    EXPECT_TRUE(l.Items(0).Initial);
}

// ---------------------------------------------------------------- tree

struct TTree {
    TPlainModelOwner Owner;
    TModelsParser Parser{Owner, ""};
    TTree()
    {
        RegisterFunctions(Parser.Functions);
        // T has to come first: FoldMarkAndUses asks for variable 0 and means T.
        Parser.Variables.Add("T", 0, 0, 0.0);
        Parser.Variables.Add("X", 0, 0, 4.0);
        Parser.Constants.Add("TIMESTEP", 0, 0, 1e-3);
        Parser.Constants.Add("K", 0, 0, 2.5);
    }
    // The node is not bound yet; a test must call Resolve on it before evaluating.
    std::unique_ptr<TParserNode> Var(const std::string& name)
    {
        return std::make_unique<TParserNode>(&Parser, 1, tkIdentifier, 0, name, 0.0, TNodeKind::nkVariable);
    }
};

// X has index 1 in the scope and in the variable table alike, so the index alone proves nothing.
// IsLocal, Scope and the value, 9 against 4, tell which one was bound.
TEST(Tree, ScopeBindsBeforeTheVariableTable)
{
    TTree t;
    TConstants scope(100);
    scope.Add("Q", 0, 0, 0);
    scope.Add("X", 0, 0, 9.0);
    auto n = t.Var("X");
    n->Resolve(&scope);
    EXPECT_TRUE(n->IsLocal);
    EXPECT_EQ(n->Index, 1);
    EXPECT_EQ(n->Scope, &scope);
    EXPECT_EQ(TParserNode::EvalFirst(n.get()), 9.0);
    auto m = t.Var("X");
    m->Resolve(nullptr);
    EXPECT_FALSE(m->IsLocal);
    EXPECT_EQ(TParserNode::EvalFirst(m.get()), 4.0);
}

// Resolve copies the constant's value into the node, so setting entry 1, which is K, to 100
// afterwards leaves 2.5 in place. An unknown name adds a message and does not throw.
TEST(Tree, ConstantsBecomeNumbersOnce)
{
    TTree t;
    auto n = t.Var("K");
    n->Resolve(nullptr);
    EXPECT_EQ(n->NodeKind, TNodeKind::nkNumber);
    t.Parser.Constants.SetValue(1, 100);
    EXPECT_EQ(TParserNode::EvalFirst(n.get()), 2.5);
    auto u = t.Var("NOPE");
    u->Resolve(nullptr);
    ASSERT_EQ(t.Parser.Errors.Count(), 1);
    EXPECT_EQ(t.Parser.Errors.Strings(0), "Unknown variable \"NOPE\" at pos 1!");
}

TEST(Tree, AddOfNilAndCloneWithoutNilSlots)
{
    TTree t;
    TParserNodeList list;
    EXPECT_EQ(list.Add(nullptr), -1);
    EXPECT_EQ(list.Count(), 0);
    auto op = std::make_unique<TParserNode>(&t.Parser, 3, tkAdd, -1, "+", 0.0, TNodeKind::nkBinary);
    // Leaves slot 1 empty on purpose. The clone closes the gap, so the number moves from slot 2 to
    // child 1.
    op->Children.SetCount(3);
    op->Children.Put(0, t.Var("X"));
    op->Children.Put(2, std::make_unique<TParserNode>(&t.Parser, 5, tkNumberDec, -1, "1", 1.0, TNodeKind::nkNumber));
    EXPECT_EQ(op->Child(0)->OwnerList, &op->Children);
    EXPECT_EQ(op->Children.OwnerNode, op.get());
    const auto copy = op->Clone();
    EXPECT_EQ(copy->Children.Count(), 2);
    EXPECT_EQ(copy->Child(1)->Value[0], 1.0);
    EXPECT_EQ(copy->Pos, 3);
    EXPECT_EQ(copy->TokenKind, tkAdd);
}

TEST(Tree, FoldMarkAndUses)
{
    TTree t;
    auto op = std::make_unique<TParserNode>(&t.Parser, 1, tkMul, -1, "*", 0.0, TNodeKind::nkBinary);
    op->Children.Add(std::make_unique<TParserNode>(&t.Parser, 1, tkNumberDec, -1, "2", 2.0, TNodeKind::nkNumber));
    op->Children.Add(std::make_unique<TParserNode>(&t.Parser, 3, tkNumberDec, -1, "3", 3.0, TNodeKind::nkNumber));
    EXPECT_TRUE(op->FoldConstants());
    EXPECT_TRUE(op->IsConstant);
    EXPECT_EQ(op->Value[0], 6.0);
    EXPECT_TRUE(op->MarkScalar());
    EXPECT_FALSE(op->UsesVariable(0));

    auto withVar = std::make_unique<TParserNode>(&t.Parser, 1, tkAdd, -1, "+", 0.0, TNodeKind::nkBinary);
    withVar->Children.Add(t.Var("T"));
    withVar->Children.Add(std::make_unique<TParserNode>(&t.Parser, 3, tkNumberDec, -1, "1", 1.0, TNodeKind::nkNumber));
    // Needed before the checks below, because UsesVariable compares bound indices and not names.
    withVar->Resolve(nullptr);
    EXPECT_FALSE(withVar->FoldConstants());
    EXPECT_FALSE(withVar->IsConstant);
    EXPECT_TRUE(withVar->UsesVariable(0));
    EXPECT_EQ(TParserNode::EvalFirst(nullptr), 0.0);
}

// ElsifCount and the size of ElsifLists must stay equal when the count falls as well as when it
// rises.
TEST(Tree, ElsifListsGrowAndShrink)
{
    TTree t;
    TParserIFNode n(&t.Parser, 1, tkIF, -1, "IF", 0.0, TNodeKind::nkIF);
    n.SetElsifCount(3);
    EXPECT_EQ(n.ElsifLists.size(), 3u);
    n.SetElsifCount(1);
    EXPECT_EQ(n.ElsifCount, 1);
    EXPECT_EQ(n.ElsifLists.size(), 1u);
}

} // namespace models_tables_test
