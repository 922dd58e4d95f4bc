// The compiler: one table of small model texts with the tables, tree and
// messages each gives.
#include "solver/models/ModelsFunctions.h"
#include "solver/models/ModelsParser.h"
#include "tests/solver/models/compile/ModelTexts.h"

#include <gtest/gtest.h>

#include <functional>

namespace models_compile_test {

using namespace rz::models;
using rz::models::modeltests::TCompiled;

// One row of the table. A null Check leaves only the messages to compare, and a null Owner leaves
// the plain owner as the test sets it up.
struct TCompileCase {
    const char* Name;
    std::string Text;
    // Compared as a whole, so an empty string demands a compilation without any message.
    std::string Messages;  // with line and column
    std::function<void(TCompiled&)> Check;
    // Runs before the compilation, to give the owner its data or its Type94 settings.
    std::function<void(TPlainModelOwner&)> Owner = nullptr;
};

// GoogleTest finds this by argument lookup and prints the case's name in its reports, in place of
// the raw bytes of the struct.
void PrintTo(const TCompileCase& c, std::ostream* os)
{
    *os << c.Name;
}

class CompileTable : public ::testing::TestWithParam<TCompileCase> {};

TEST_P(CompileTable, TablesTreeAndMessages)
{
    const TCompileCase& c = GetParam();
    TPlainModelOwner owner;
    // Set before the case's own hook, which may therefore replace it.
    owner.StepFields.SampleDt = 1e-3;
    if (c.Owner)
        c.Owner(owner);
    // The owner is copied into m, so what the compilation changes is found in m.Owner and not in
    // the local one.
    TCompiled m(c.Text, owner, 1e-3, 0.1);
    // An expectation and not an assertion: the case's Check still runs after a difference, and
    // both results are reported.
    EXPECT_EQ(m.Messages(), c.Messages) << c.Text;
    if (c.Check)
        c.Check(m);
}

// Gives nullptr for an unknown name. The buffer belongs to the parser in m, so the pointer must
// not be kept beyond it.
TRingBuffer* History(TCompiled& m, const std::string& name)
{
    int32_t i = 0;
    return m.Parser->Variables.Find(name, i) ? m.Parser->Variables.GetHistory(i) : nullptr;
}

const TCompileCase kCases[] = {
    {"layout", "MODEL m INPUT u1, u2 OUTPUT y, w VAR z, y EXEC y := u1 ENDEXEC", "",
     [](TCompiled& m) {
         // Three built-in variables take indices 0 to 2, so the first declared name gets 3. Y is
         // named under both OUTPUT and VAR but has one entry, at the place of its first
         // declaration.
         EXPECT_EQ(m.VariableNames(), "T ENDTIME PREVTIME U1 U2 Y W Z");
         EXPECT_EQ(m.Parser->ExecStart, 0);
         EXPECT_EQ(m.Parser->ModelName, "M");
         // U1 is #3 and Y is #5, after both inputs. The two nil lines are empty children that an
         // assignment without limits still has.
         EXPECT_EQ(m.Tree(), "assign Y #5\n  variable U1 #3\n  nil\n  nil\n");
     }},
    {"initAndExec", "MODEL m VAR x\nINIT x := 1 ENDINIT\nEXEC x := x + 1 ENDEXEC", "",
     [](TCompiled& m) {
         // The statements of INIT and EXEC share one list, INIT first, and ExecStart is the index
         // where EXEC begins.
         EXPECT_EQ(m.Parser->ExecStart, 1);
         EXPECT_EQ(m.Parser->Statements.Count(), 2);
     }},
    {"redeclaredInput", "MODEL m\nINPUT u\nINPUT u\nEXEC ENDEXEC", "3:7 Identifier U redeclared!\n",
     [](TCompiled& m) { EXPECT_EQ(m.VariableNames(), "T ENDTIME PREVTIME U"); }},
    {"defaults", "MODEL m INPUT u[1..3] {DFLT: [1, 2, 3]}, v[1..3] {DFLT: 5} EXEC ENDEXEC", "",
     [](TCompiled& m) {
         EXPECT_EQ(m.Var("U[1]"), 1);
         EXPECT_EQ(m.Var("U[2]"), 2);
         EXPECT_EQ(m.Var("U[3]"), 3);
         // A single default value is spread over all elements of the range.
         for (const char* n : {"V[1]", "V[2]", "V[3]"})
             EXPECT_EQ(m.Var(n), 5);
         // Each element has an index of its own, so 4 is U[2]; it still reports the bounds 1 and 3
         // of its whole array.
         EXPECT_EQ(m.Parser->Variables.GetLow(4), 1);
         EXPECT_EQ(m.Parser->Variables.GetHigh(4), 3);
     }},
    {"constExpression", "MODEL m CONST k {VAL: 2*PI} EXEC ENDEXEC", "",
     [](TCompiled& m) { EXPECT_EQ(m.Const("K"), 6.283185307179586); }},
    {"constWithoutBraces", "MODEL m CONST k\nEXEC ENDEXEC", "2:1 Token { expected, but EXEC found!\n", nullptr},
    {"data", "MODEL m DATA a {DFLT: 9}, b, c EXEC ENDEXEC", "",
     [](TCompiled& m) {
         // A value from the component wins over the default, 10 over 9.
         EXPECT_EQ(m.Const("A"), 10);
         EXPECT_EQ(m.Const("B"), 20);
         EXPECT_EQ(m.Const("C"), 0);  // the element has two values only
     },
     [](TPlainModelOwner& o) { o.Data = {10, 20}; }},
    // Elements the component does not carry take their defaults.
    {"dataDefaults", "MODEL m DATA a {DFLT: 7}, b {DFLT: 8}, c[1..3] {DFLT: [4, 5, 2*a]}, d EXEC ENDEXEC", "",
     [](TCompiled& m) {
         EXPECT_EQ(m.Const("A"), 10);
         EXPECT_EQ(m.Const("B"), 20);
         // The third and last data value goes to C[1]. The other elements take their own places in
         // the default list, not its beginning: 5, then 2*a = 20, which uses the 10 that a was
         // given and not its default 7.
         EXPECT_EQ(m.Const("C[1]"), 30);
         EXPECT_EQ(m.Const("C[2]"), 5);
         EXPECT_EQ(m.Const("C[3]"), 20);
         EXPECT_EQ(m.Const("D"), 0);
     },
     [](TPlainModelOwner& o) { o.Data = {10, 20, 30}; }},
    {"dataDefaultsWithoutData", "MODEL m DATA a {DFLT: 7}, c[1..3] {DFLT: 4}, b {DFLT: a + 1} EXEC ENDEXEC", "",
     [](TCompiled& m) {
         EXPECT_EQ(m.Const("A"), 7);
         EXPECT_EQ(m.Const("C[3]"), 4);
         // A default may use constants declared before it: a is 7, so b is 8.
         EXPECT_EQ(m.Const("B"), 8);
     }},
    {"type94DataDefault", "MODEL m DATA n, ng, c {DFLT: 5} EXEC ENDEXEC", "",
     [](TCompiled& m) {
         // For a Type94 owner the count n comes from the phases and not from the data: 4 with two
         // phases here, 9 with three in the cases below.
         EXPECT_EQ(m.Const("N"), 4);
         // Without data the third name falls back on its default.
         EXPECT_EQ(m.Const("C"), 5);
     },
     [](TPlainModelOwner& o) {
         o.Type94 = true;
         o.Phases = 2;
     }},
    // Names ignore letter case: a constant and a variable of one name clash.
    {"dataAndVarClash", "MODEL m DATA gain {DFLT: 2}\nVAR Gain EXEC Gain := 1 ENDEXEC",
     "2:5 Identifier Gain of VAR clashes with gain of DATA at pos 33!\n", nullptr},
    {"varAndConstClash", "MODEL m INPUT u VAR k, x[1..2]\nCONST K {VAL: 1}, X {VAL: 2} EXEC ENDEXEC",
     "2:7 Identifier K of CONST clashes with k of VAR at pos 38!\n"
     "2:19 Identifier X of CONST clashes with x of VAR at pos 50!\n",
     nullptr},
    {"inputAndDataClash", "MODEL m INPUT U DATA u EXEC ENDEXEC",
     "1:22 Identifier u of DATA clashes with U of INPUT at pos 22!\n", nullptr},
    // An input is never written by the model: named again as a variable or
    // an output it would be.
    {"inputAndVarClash", "MODEL m INPUT F VAR f, y EXEC f := F + 1 ENDEXEC",
     "1:21 Identifier f of VAR clashes with F of INPUT at pos 21!\n", nullptr},
    {"outputAndInputClash", "MODEL m OUTPUT y INPUT Y EXEC ENDEXEC",
     "1:24 Identifier Y of INPUT clashes with y of OUTPUT at pos 24!\n", nullptr},
    {"outputDeclaredAsVar", "MODEL m OUTPUT y VAR Y EXEC y := 1 ENDEXEC", "", nullptr},
    {"type94Norton", "MODEL m DATA n, ng, c EXEC ENDEXEC", "",
     [](TCompiled& m) {
         EXPECT_EQ(m.Const("N"), 9);
         EXPECT_EQ(m.Const("NG"), 6);
         // The first two names are filled from the owner, so DataOffset is 2 and c, the third
         // name, reads the first data value.
         EXPECT_EQ(m.Const("C"), 10);
         EXPECT_EQ(m.Parser->DataOffset, 2);
     },
     [](TPlainModelOwner& o) {
         o.Data = {10, 20};
         o.Type94 = true;
         o.Phases = 3;
         // This kind gives NG = 6 with three phases, where kind 1 below gives 9.
         o.Kind94 = 2;
     }},
    {"dataRedeclared", "MODEL m DATA a, a, b EXEC ENDEXEC", "1:17 Identifier A redeclared!\n",
     [](TCompiled& m) {
         EXPECT_EQ(m.Const("A"), 10);
         // The repeated name still uses up a data value: b takes the third, 30, and the 20 goes to
         // nobody.
         EXPECT_EQ(m.Const("B"), 30);
     },
     [](TPlainModelOwner& o) { o.Data = {10, 20, 30}; }},
    {"type94Thevenin", "MODEL m DATA n, ng EXEC ENDEXEC", "",
     [](TCompiled& m) { EXPECT_EQ(m.Const("NG"), 9); },
     [](TPlainModelOwner& o) {
         o.Type94 = true;
         o.Phases = 3;
         o.Kind94 = 1;
     }},
    {"historyOfTime", "MODEL m VAR y HISTORY y {DFLT: t} EXEC ENDEXEC", "",
     [](TCompiled& m) {
         TRingBuffer* h = History(m, "Y");
         ASSERT_NE(h, nullptr);
         // Without a DELAY declaration the buffer spans the whole run: 0.1 s at 1 ms makes 100
         // cells.
         EXPECT_EQ(h->Size, 100);
         // The newest cell is one step before t = 0.
         EXPECT_DOUBLE_EQ(h->Back(0), -1e-3);
         EXPECT_DOUBLE_EQ(h->Back(1), -2e-3);
         EXPECT_DOUBLE_EQ(h->Back(99), -100e-3);
         EXPECT_EQ(h->Dt, 1e-3);
         EXPECT_EQ(m.Parser->HistDefs.Count(), 1);
         // Filling the cells evaluates t at times before zero, and T must be back at 0 afterwards.
         EXPECT_EQ(m.Var("T"), 0);
     }},
    {"historyOfOne", "MODEL m VAR y[1..2] HISTORY y[1..2] {DFLT: 1}\nDELAY CELLS DFLT: 10 EXEC ENDEXEC", "",
     [](TCompiled& m) {
         for (const char* n : {"Y[1]", "Y[2]"}) {
             TRingBuffer* h = History(m, n);
             ASSERT_NE(h, nullptr) << n;
             // DELAY CELLS comes after HISTORY in the text and still sets the size of the buffers.
             EXPECT_EQ(h->Size, 10);
             for (int k = 0; k < 10; ++k)
                 EXPECT_EQ(h->Back(k), 1.0);
         }
         EXPECT_EQ(m.Parser->DefaultCells, 10);
         // One expression for the range defines each element's history.
         EXPECT_EQ(m.Parser->HistDefs.Count(), 2);
     }},
    {"delayCellsList", "MODEL m VAR y, z[1..2] DELAY CELLS (y, z[1..2]): 2.5 CELLS (q): 3 EXEC ENDEXEC",
     "1:61 Variable \"Q\" not found, pos 61!\n",
     [](TCompiled& m) {
         // 2.5 cells become 3. The unknown q gives its message without costing y and z their
         // buffers.
         EXPECT_EQ(History(m, "Y")->Size, 3);
         EXPECT_EQ(History(m, "Z[2]")->Size, 3);
     }},
    {"timestepMin", "MODEL m TIMESTEP MIN: 3*timestep EXEC ENDEXEC", "",
     [](TCompiled& m) {
         // A smallest step of three time steps makes the model run on every third one: 3 * 1 ms =
         // 3 ms.
         EXPECT_EQ(m.Owner.StepFields.Decimation, 3);
         EXPECT_DOUBLE_EQ(m.Owner.StepFields.SampleDt, 3e-3);
         EXPECT_DOUBLE_EQ(m.Const("MINSTEP"), 3e-3);
         // A limit that the text does not give reads as 0.
         EXPECT_EQ(m.Const("MAXSTEP"), 0);
     }},
    {"timestepMax", "MODEL m VAR x TIMESTEP MAX: timestep/4 EXEC x := maxstep ENDEXEC", "",
     [](TCompiled& m) {
         // A largest step of a quarter of the time step works the other way, with four substeps of
         // 0.25 ms in each step.
         EXPECT_EQ(m.Owner.StepFields.SubSteps, 4);
         EXPECT_DOUBLE_EQ(m.Owner.StepFields.SampleDt, 2.5e-4);
         EXPECT_DOUBLE_EQ(m.Const("MAXSTEP"), 2.5e-4);
         // maxstep is already known when EXEC is compiled, so the tree holds it as a number and
         // not as a variable.
         EXPECT_EQ(m.Tree(), "assign X #3\n  number MAXSTEP = 0.00025\n  nil\n  nil\n");
     }},
    {"limitsEitherOrder", "MODEL m VAR x EXEC x := 2 {MAX: 1 MIN: 0} ENDEXEC", "",
     [](TCompiled& m) {
         // The text gives MAX first, but the tree keeps the lower limit before the upper one. Both
         // follow the two nil children.
         EXPECT_EQ(m.Tree(), "assign X #3\n  number 2 = 2\n  nil\n  nil\n  number 0 = 0\n  number 1 = 1\n");
         auto* a = dynamic_cast<TParserAssignNode*>(m.Parser->Statements.Items(0));
         ASSERT_NE(a, nullptr);
         EXPECT_TRUE(a->HasMin);
         EXPECT_TRUE(a->HasMax);
     }},
    {"limitsComma", "MODEL m VAR x, y EXEC x := 2 {MIN: 0, MAX: 1} y := 1 ENDEXEC",
     "1:37 Token tkSymbolBraceCl expected, but , found as pos. 37!\n",
     [](TCompiled& m) { EXPECT_EQ(m.Parser->Statements.Count(), 2); }},
    {"limitsWords", "MODEL m VAR x EXEC x := 2 {DMIN: 0} ENDEXEC",
     "1:28 Static limits expected min: and/or max: \n"
     "1:28 Token tkSymbolBraceCl expected, but DMIN found as pos. 28!\n",
     nullptr},
    {"laplace", "MODEL m INPUT x VAR y EXEC laplace(y/x) := (1|s0)/(1|s0 + 0.1|s1) ENDEXEC", "",
     [](TCompiled& m) {
         auto* l = dynamic_cast<TParserLaplaceNode*>(m.Parser->Statements.Items(0));
         ASSERT_NE(l, nullptr);
         // Size counts the powers from s0 to the highest one used, here s1, even though the
         // numerator has a single term.
         EXPECT_EQ(l->Size, 2);
         EXPECT_EQ(l->Func, fnLAPLACE);
         // The node itself carries the index of the output y, and its second child that of the
         // input x.
         EXPECT_EQ(l->Index, 4);
         EXPECT_EQ(l->Child(1)->Index, 3);
         EXPECT_EQ(l->Polynomials.Items(0)->Children.Count(), 1);
         EXPECT_EQ(l->Polynomials.Items(1)->Children.Count(), 2);
         // Polynomial 0 is the numerator and 1 the denominator; a term's coefficient is the first
         // value of its node.
         EXPECT_DOUBLE_EQ(l->Polynomials.Items(1)->Child(1)->Value[0], 0.1);
     }},
    {"laplaceStaticLimits", "MODEL m INPUT x VAR y EXEC laplace(y/x) := (1|s0)/(1|s0) {MIN: 0} ENDEXEC",
     "1:58 Static limits not allowed for laplace, but { found as pos. 58!\n"
     "1:58 Unknown statement \"{\" at pos 58!\n1:59 Unknown statement \"MIN\" at pos 59!\n"
     "1:62 Unknown statement \":\" at pos 62!\n1:64 Unknown statement \"0\" at pos 64!\n"
     "1:65 Unknown statement \"}\" at pos 65!\n",
     nullptr},
    {"polynomialLetter", "MODEL m INPUT x VAR y EXEC laplace(y/x) := (1|s0)/(1|q1) ENDEXEC",
     "1:54 Operator character \"S\" expected but \"Q1\" found at pos 54!\n", nullptr},
    {"diffeqHasNumeratorOne", "MODEL m INPUT x VAR y EXEC cdiffeq(2|d0 + 0.5|d1)|y := x ENDEXEC", "",
     [](TCompiled& m) {
         auto* l = dynamic_cast<TParserLaplaceNode*>(m.Parser->Statements.Items(0));
         ASSERT_NE(l, nullptr);
         EXPECT_EQ(l->Func, fnCLAPLACE);
         EXPECT_EQ(l->Size, 2);
         // A differential equation is held as a transfer function, here y/x = 1/(2 + 0.5 s). The
         // text has no numerator, so the compiler supplies the 1.
         EXPECT_EQ(l->Polynomials.Items(0)->Child(0)->Value[0], 1.0);
         EXPECT_EQ(l->Polynomials.Items(1)->Child(0)->Value[0], 2.0);
         EXPECT_EQ(l->Child(1)->Name, "X");
     }},
    {"textAfterEndexec", "MODEL m VAR x EXEC x := 1 ENDEXEC ENDMODEL ### nothing ( here", "",
     [](TCompiled& m) { EXPECT_EQ(m.Parser->Statements.Count(), 1); }},
    {"forWithoutDo", "MODEL m VAR i, x EXEC FOR i := 1 TO 3 x := i ENDFOR ENDEXEC",
     "1:39 Token tkDO expected, but X found as pos. 39!\n",
     [](TCompiled& m) { EXPECT_EQ(m.Parser->Statements.Items(0)->Children.Count(), 5); }},
    {"forWithoutVariable", "MODEL m VAR x EXEC FOR 1 ENDEXEC",
     "1:24 Variable expected but \"1\" found at pos 24!\n1:24 Unknown statement \"1\" at pos 24!\n", nullptr},
    {"declarationStray", "MODEL m VAR x HISTORY x {DFLT: 0}\nVAR y EXEC x := 1 ENDEXEC",
     "2:1 Unexpected token \"VAR\" at pos 35!\n",
     [](TCompiled& m) { EXPECT_EQ(m.Parser->Statements.Count(), 1); }},
    {"statementOnlyNameInExpression", "MODEL m VAR x EXEC x := laplace(1) ENDEXEC",
     "1:25 Unknown function \"LAPLACE\" at pos 25!\n", nullptr},
    {"failedOperandDropsItsOperator", "MODEL m VAR x EXEC x := 1 + ) ENDEXEC",
     "1:29 Unexpected token \")\" at pos 29!\n1:29 Unknown statement \")\" at pos 29!\n",
     [](TCompiled& m) { EXPECT_EQ(m.Tree(), "assign X #3\n  number 1 = 1\n  nil\n  nil\n"); }},
    {"numberWithoutExponentDigits", "MODEL m VAR x EXEC x := 2e ENDEXEC",
     "1:25 Invalid number format \"2e\" at pos 25!\n",
     [](TCompiled& m) { EXPECT_EQ(m.Tree(), "assign X #3\n  number 2e  = 2\n  nil\n  nil\n"); }},
    {"unknownStatement", "MODEL m EXEC 5 ENDEXEC", "1:14 Unknown statement \"5\" at pos 14!\n", nullptr},
    {"statements",
     "MODEL m INPUT u VAR x, i, v[1..3] FUNCTION f(a, b) := a*b + u\n"
     "EXEC\n"
     "  IF u > 0 THEN x := f(1, 2) ELSIF u < -1 THEN x := 2 ELSE x := -2**2 ENDIF\n"
     "  FOR i := 1 TO 3 BY 1 DO v[i] := i ENDFOR\n"
     "  WHILE x > 10 DO x := x - 1 ENDWHILE\n"
     "  DO REDO ENDDO\n"
     "  COMBINE ITERATE {5} AS grp x := sum(1|u + 2|x - 3|) ENDCOMBINE\n"
     "  x := integral(u) {dmax: 5}\n"
     "  integral(x) := 0\n"
     "  histdef(x) := t * 2\n"
     "  v[1..2] := [1 2]\n"
     "  write('x is ', x)\n"
     "ENDEXEC",
     "",
     [](TCompiled& m) {
         // Only the outer statements count; those inside IF, the loops and COMBINE are children of
         // their node.
         EXPECT_EQ(m.Parser->Statements.Count(), 10);
         EXPECT_EQ(m.Parser->LocalFunctions.Count(), 1);
         const std::string tree = m.Tree();
         // Fragments are searched for and not the whole tree, so each line below checks one
         // construct on its own.
         EXPECT_NE(tree.find("if IF\n  binary tkGT >\n    variable U #3\n    number 0 = 0\n"), std::string::npos) << tree;
         EXPECT_NE(tree.find("localcall F #0"), std::string::npos) << tree;
         // The minus sign belongs to the operand and binds tighter than the power: -2**2 is read
         // as (-2)**2 = 4, not -4.
         EXPECT_NE(tree.find("binary tkPow **\n      unary tkSub -\n        number 2 = 2\n      number 2 = 2\n"), std::string::npos) << tree;
         EXPECT_NE(tree.find("combine GRP"), std::string::npos) << tree;
         EXPECT_NE(tree.find("sum SUM"), std::string::npos) << tree;
         EXPECT_NE(tree.find("integral U"), std::string::npos) << tree;
         EXPECT_NE(tree.find("histdef X"), std::string::npos) << tree;
         // u, x and i take 3 to 5, so v[1] is #6, and the 2 in brackets is the number of elements
         // assigned.
         EXPECT_NE(tree.find("assign V[1] #6 [2]"), std::string::npos) << tree;
         EXPECT_NE(tree.find("call WRITE #15\n  text x is \n"), std::string::npos) << tree;
         // COMBINE is the fifth outer statement, after IF, FOR, WHILE and DO.
         auto* c = dynamic_cast<TParserCombineNode*>(m.Parser->Statements.Items(4));
         ASSERT_NE(c, nullptr);
         EXPECT_EQ(c->Iterations, 5);
         EXPECT_FALSE(c->NoIterate);
         int32_t x = 0;
         ASSERT_TRUE(m.Parser->Variables.Find("X", x));
         // The statement integral(x) := 0 is enough to mark x as integrated; the only integral in
         // an expression is that of u.
         EXPECT_TRUE(m.Parser->Variables.IsIntegrated(x));
     }},
    {"historyIntegral", "MODEL m VAR x HISTORY integral(x) {DFLT: 2.5} EXEC ENDEXEC", "",
     [](TCompiled& m) {
         // Index 3 is x, the first declared variable. Its integral starts at 2.5 and counts as
         // already computed, so the given value stands.
         EXPECT_EQ(m.Parser->Variables.Integrals[3], 2.5);
         EXPECT_EQ(m.Parser->Variables.IntState[3], TIntegrate::iDone);
     }},
    {"historyIntegrand", "MODEL m VAR x HISTORY integral(q) {DFLT: 2.5} EXEC ENDEXEC",
     "1:32 Integrand Q not found among the variables!\n", nullptr},
    {"initHistory", "MODEL m VAR x, y INIT x := 1 ENDINIT HISTORY y {DFLT: 2} integral(x) {dflt: 3} EXEC ENDEXEC",
     "",
     [](TCompiled& m) {
         // HISTORY entries become statements after those of INIT: x := 1, then the histdef of y,
         // then the integral of x. EXEC therefore begins at 3.
         EXPECT_EQ(m.Parser->ExecStart, 3);
         EXPECT_EQ(m.Parser->Statements.Items(1)->NodeKind, TNodeKind::nkHistDef);
         EXPECT_EQ(m.Parser->Statements.Items(2)->TokenKind, TTokenKind::tkIntegral);
     }},
    {"pointList", "MODEL m VAR x FUNCTION g POINTLIST (0, 0) (1, 10) (2, 30)\n"
                  "CONST a {VAL: 1} EXEC x := g(1.5) ENDEXEC",
     "2:1 Unexpected token \"CONST\" at pos 59!\n",
     [](TCompiled& m) {
         auto* g = dynamic_cast<TParserLclFuncNode*>(m.Parser->LocalFunctions.Items(0));
         ASSERT_NE(g, nullptr);
         // Three points are kept as six children, two numbers for each.
         EXPECT_EQ(g->Children.Count(), 6);
         // 1.5 lies halfway between the points (1, 10) and (2, 30), so linear interpolation gives
         // 10 + 0.5 * 20 = 20. The misplaced CONST gives a message but does not keep EXEC from
         // being compiled.
         EXPECT_DOUBLE_EQ(TParserNode::EvalFirst(m.Parser->Statements.Items(0)->Child(0)), 20.0);
     }},
    {"pointListWithoutPoints", "MODEL m VAR x FUNCTION g POINTLIST EXEC x := g(1) ENDEXEC",
     "1:24 Point list G has no points at pos 24!\n", nullptr},
    // An array constructor that does not fill its target, or more than it.
    {"scalarGivenAnArray", "MODEL m\nINPUT u\nVAR y\nEXEC\n  y := [u, 2*u, 3*u]\nENDEXEC",
     "5:3 Assignment of 3 values to 1 element of Y at pos 30!\n", nullptr},
    {"rangeGivenTooFewValues", "MODEL m\nINPUT u\nVAR a[1..3]\nEXEC\n  a[1..3] := [u, u]\nENDEXEC",
     "5:3 Assignment of 2 values to 3 elements of A at pos 36!\n", nullptr},
    {"elementGivenTwoValues", "MODEL m\nINPUT u\nVAR a[1..3]\nEXEC\n  a[2] := [u, u]\nENDEXEC",
     "5:3 Assignment of 2 values to 1 element of A at pos 36!\n", nullptr},
    {"functionCannotCallItself", "MODEL m VAR x FUNCTION f(a) := f(a) EXEC ENDEXEC",
     "1:32 Unknown function \"F\" at pos 32!\n", nullptr},
};

// The names label the tests, so each has to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Models, CompileTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace models_compile_test
