// Running compiled models step by step: one table of small model texts with
// what each gives, and the hostile ones that must end cleanly.
#include "solver/models/ModelStepper.h"
#include "tests/solver/models/compile/ModelTexts.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>

namespace models_run_test {

using namespace rz::models;
using rz::models::modeltests::TCompiled;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDt = 1e-3;

// n operands joined by the operators in turn: Chain("u", {"+"}, 3) is
// "u + u + u".
std::string Chain(const std::string& operand, const std::vector<std::string>& ops, int n)
{
    std::string s = operand;
    for (int k = 1; k < n; ++k)
        s += " " + ops[static_cast<std::size_t>(k - 1) % ops.size()] + " " + operand;
    return s;
}

// A compiled model and its stepper; every step's inputs from a function of
// the step number.
struct TRun {
    TCompiled M;
    TModelStepper Stepper;
    int32_t Steps = 0;
    bool Ok = true;
    std::string Fault;

    explicit TRun(const std::string& text, TPlainModelOwner owner = {}) : M(text, std::move(owner), kDt, 1.0),
                                                                          Stepper(*M.Parser)
    {
    }
    void Run(int32_t n, const std::function<std::vector<double>(int32_t)>& inputs = nullptr)
    {
        for (int32_t k = 0; k < n && Ok; ++k, ++Steps) {
            try {
                Ok = Stepper.Step(Steps * kDt, inputs ? inputs(Steps) : std::vector<double>{});
            } catch (const EModelsFault& e) {
                Fault = e.what();
                Ok = false;
            }
        }
    }
    std::string Log() const
    {
        std::string out;
        for (const std::string& l : M.Owner.LogLines)
            out += l + "\n";
        return out;
    }
};

struct TRunCase {
    const char* Name;
    std::string Text;
    int32_t Steps;
    std::function<std::vector<double>(int32_t)> Inputs;
    std::function<void(TRun&)> Check;
};

void PrintTo(const TRunCase& c, std::ostream* os)
{
    *os << c.Name;
}

class RunTable : public ::testing::TestWithParam<TRunCase> {};

TEST_P(RunTable, ValuesAndMessages)
{
    const TRunCase& c = GetParam();
    TPlainModelOwner owner;
    owner.ForeignFolder = RZ_MODELS_FOREIGN_DIR;
    TRun r(c.Text, owner);
    ASSERT_EQ(r.M.Fatal, "") << c.Text;
    r.Run(c.Steps, c.Inputs);
    c.Check(r);
}

// " at line L, column C" with numbers L and C.
bool IsPlace(const std::string& s)
{
    const std::string line = " at line ", column = ", column ";
    if (s.rfind(line, 0) != 0)
        return false;
    const std::size_t comma = s.find(column);
    const auto digits = [](const std::string& d) {
        return !d.empty() && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return comma != std::string::npos && digits(s.substr(line.size(), comma - line.size())) &&
           digits(s.substr(comma + column.size()));
}

// The message, then the place in the text where it arose (checked to the
// column by RunErrors below).
auto Fails(const std::string& message)
{
    return [message](TRun& r) {
        EXPECT_FALSE(r.Ok);
        const std::string& got = r.Stepper.LastError;
        EXPECT_TRUE(got.rfind(message, 0) == 0 && IsPlace(got.substr(std::min(message.size(), got.size())))) << got;
        EXPECT_EQ(r.Steps, 1);
        ASSERT_EQ(r.M.Owner.RunTimeErrors.size(), 1u);
        EXPECT_EQ(r.M.Owner.RunTimeErrors[0], got);
    };
}

auto Faults(const std::string& start)
{
    return [start](TRun& r) {
        EXPECT_FALSE(r.Ok);
        EXPECT_EQ(r.Fault.rfind(start, 0), 0u) << r.Fault;
    };
}

const TRunCase kCases[] = {
    {"divisionByZero", "MODEL m VAR y EXEC y := 1/0 ENDEXEC", 3, nullptr,
     Fails("Division by zero 0 in Model M")},
    {"elementwiseDivisionByZeroEndsTheRun",
     "MODEL m VAR a[1..2], b[1..2], c[1..2] EXEC a[1..2] := [1, 2] c[1..2] := a[1..2] / b[1..2] ENDEXEC", 2,
     nullptr, Faults("Invalid result (inf) of A[1] / B[1] in Model M at line 1, column 81 at time 0")},
    {"indexOutOfRange", "MODEL m VAR x[1..3], i EXEC i := 4 x[i] := 5 ENDEXEC", 2, nullptr,
     Fails("Index 4 out of range for array X in Model M")},
    {"indexFromZero", "MODEL m VAR x[0..3] EXEC x[0] := 5 ENDEXEC", 1, nullptr,
     [](TRun& r) {
         EXPECT_TRUE(r.Ok);
         EXPECT_EQ(r.M.Var("X[0]"), 5);
         for (const char* n : {"X[1]", "X[2]", "X[3]"})
             EXPECT_EQ(r.M.Var(n), 0) << n;
     }},
    {"staticLimits", "MODEL m INPUT u OUTPUT y EXEC y := u {MIN: 0 MAX: 1} ENDEXEC", 1,
     [](int32_t) { return std::vector<double>{1.5}; }, [](TRun& r) { EXPECT_EQ(r.Stepper.Outputs()[0], 1); }},
    {"staticLimitsOfNaN", "MODEL m INPUT u OUTPUT y EXEC y := u {MIN: 0 MAX: 1} ENDEXEC", 1,
     [](int32_t) { return std::vector<double>{kNaN}; }, [](TRun& r) { EXPECT_EQ(r.Stepper.Outputs()[0], 1); }},
    {"andOrAreProductAndSumTests",
     "MODEL m VAR a, b, c, d EXEC a := 2 AND 3 b := -1 AND -1 c := 0 AND 5 d := 1 OR -1 ENDEXEC", 1, nullptr,
     [](TRun& r) {
         EXPECT_EQ(r.M.Var("A"), 1);
         EXPECT_EQ(r.M.Var("B"), 1);
         EXPECT_EQ(r.M.Var("C"), 0);
         EXPECT_EQ(r.M.Var("D"), 0);
     }},
    {"equalityTolerance", "MODEL m VAR a, b, c EXEC a := 0.1+0.2 = 0.3 b := 1 <> 1.0000000000001 c := 1 <> 1.1 ENDEXEC",
     1, nullptr,
     [](TRun& r) {
         EXPECT_EQ(r.M.Var("A"), 1);
         EXPECT_EQ(r.M.Var("B"), 0);
         EXPECT_EQ(r.M.Var("C"), 1);
     }},
    {"firstTrueElsifRuns",
     "MODEL m VAR x, y, z EXEC x := 0 IF 0 THEN x := x + 100 ELSIF 1 THEN x := x + 1 ELSIF 0 THEN x := x + 5 "
     "ELSIF 2 THEN x := x + 10 ELSE x := x + 1000 ENDIF "
     "IF 0 THEN y := 1 ELSIF 1 THEN y := 2 ELSIF 1 THEN y := 3 ENDIF "
     "IF 0 THEN z := 1 ELSIF 0 THEN z := 2 ELSE z := 4 ENDIF ENDEXEC",
     1, nullptr,
     [](TRun& r) {
         EXPECT_EQ(r.M.Var("X"), 1);
         EXPECT_EQ(r.M.Var("Y"), 2);
         EXPECT_EQ(r.M.Var("Z"), 4);
     }},
    {"forLoops",
     "MODEL m VAR i, n, s, d EXEC n := 0 FOR i := 3 TO 1 DO n := n + 1 ENDFOR s := 0 FOR i := 1 TO 3 BY 2 DO "
     "s := s + i ENDFOR d := 0 FOR i := 3 TO 1 BY -1 DO d := 10*d + i ENDFOR ENDEXEC",
     1, nullptr,
     [](TRun& r) {
         EXPECT_EQ(r.M.Var("N"), 0);
         EXPECT_EQ(r.M.Var("S"), 4);
         EXPECT_EQ(r.M.Var("D"), 321);
     }},
    {"redoRepeatsThePass", "MODEL m VAR n EXEC n := 0 DO n := n + 1 IF n < 5 THEN REDO ENDIF ENDDO ENDEXEC", 1,
     nullptr, [](TRun& r) { EXPECT_EQ(r.M.Var("N"), 5); }},
    {"delayInterpolates", "MODEL m VAR x, y HISTORY x {DFLT: 0} EXEC x := t*t y := DELAY(x, 2.5*timestep) ENDEXEC",
     6, nullptr,
     [](TRun& r) {
         EXPECT_TRUE(r.Ok);
         // x at t = 5 ms and 2.5 ms back, between 2 and 3 ms: linear.
         EXPECT_NEAR(r.M.Var("Y"), (4e-6 + 9e-6) / 2, 1e-15);
     }},
    {"delayCells", "MODEL m VAR x, y HISTORY x {DFLT: 0} EXEC x := t y := DELAY(x, 200*timestep) ENDEXEC", 2,
     nullptr,
     Fails("Insufficient number of delay cells for X in Model M. Cells declared 100, cells needed 200")},
    // A delay needs the cells that reach back to it, tau / dt rounded up,
    // whatever its mode: a parabola half a step short of the last cell goes
    // through the three samples around the delay that the cells hold, and
    // the nearest sample of a delay a quarter step beyond the last cell is
    // still beyond the cells.
    {"quadraticDelayInsideTheCells",
     "MODEL m VAR x, y HISTORY x {DFLT: t} DELAY CELLS (x): 10 EXEC x := t y := DELAY(x, 9.5*timestep, 2) ENDEXEC", 2,
     nullptr,
     [](TRun& r) {
         EXPECT_TRUE(r.Ok) << r.Stepper.LastError;
         EXPECT_NEAR(r.M.Var("Y"), (1 - 9.5) * kDt, 1e-15);
     }},
    {"quadraticDelayBeyondTheCells",
     "MODEL m VAR x, y HISTORY x {DFLT: 0} DELAY CELLS (x): 10 EXEC y := DELAY(x, 10.25*timestep, 2) ENDEXEC", 2,
     nullptr, Fails("Insufficient number of delay cells for X in Model M. Cells declared 10, cells needed 11")},
    {"nearestDelayBeyondTheCells",
     "MODEL m VAR x, y HISTORY x {DFLT: 0} DELAY CELLS (x): 10 EXEC y := DELAY(x, 10.25*timestep, 0) ENDEXEC", 2,
     nullptr, Fails("Insufficient number of delay cells for X in Model M. Cells declared 10, cells needed 11")},
    {"nearestDelayInTheCellsItAskedFor",
     "MODEL m VAR x, y HISTORY x {DFLT: t} DELAY CELLS (x): 11 EXEC x := t y := DELAY(x, 10.25*timestep, 0) ENDEXEC", 2,
     nullptr,
     [](TRun& r) {
         EXPECT_TRUE(r.Ok) << r.Stepper.LastError;
         EXPECT_NEAR(r.M.Var("Y"), (1 - 10) * kDt, 1e-15);
     }},
    {"linearDelayBeyondTheCells",
     "MODEL m VAR x, y HISTORY x {DFLT: 0} DELAY CELLS (x): 10 EXEC y := DELAY(x, 10.5*timestep) ENDEXEC", 2,
     nullptr, Fails("Insufficient number of delay cells for X in Model M. Cells declared 10, cells needed 11")},
    {"indexBeyondAnyInteger", "MODEL m VAR a[1..3], y EXEC y := a[1e30] ENDEXEC", 2, nullptr,
     Fails("Index 1e+30 out of range for array A in Model M")},
    {"delayWithoutHistory", "MODEL m VAR x, y EXEC y := DELAY(x, timestep) ENDEXEC", 1, nullptr,
     Fails("History not defined for function X in Model M")},
    {"histories",
     "MODEL m VAR x, p, d, d2 HISTORY x {DFLT: t*t} EXEC x := t*t p := PREVVAL(x) d := DERIV(x) d2 := DERIV2(x) "
     "ENDEXEC",
     4, nullptr,
     [](TRun& r) {
         const double t = 3e-3;
         EXPECT_NEAR(r.M.Var("P"), (t - kDt) * (t - kDt), 1e-18);
         EXPECT_NEAR(r.M.Var("D"), 2 * t - kDt, 1e-12);
         EXPECT_NEAR(r.M.Var("D2"), 2, 1e-6);
     }},
    {"histval", "MODEL m VAR x, h HISTORY x {DFLT: 3*t + 1} EXEC h := HISTVAL(x, -2) ENDEXEC", 1, nullptr,
     [](TRun& r) { EXPECT_EQ(r.M.Var("H"), -5); }},
    {"backtimeWithoutCrossing", "MODEL m INPUT u VAR b EXEC b := BACKTIME(u, 5) ENDEXEC", 2,
     [](int32_t k) { return std::vector<double>{1.0 + k}; }, [](TRun& r) { EXPECT_EQ(r.M.Var("B"), 88888.88888); }},
    {"backtimeCrossing", "MODEL m INPUT u VAR x, b EXEC x := u b := BACKTIME(x, 2) ENDEXEC", 2,
     [](int32_t k) { return std::vector<double>{1.0 + 2 * k}; },
     [](TRun& r) { EXPECT_NEAR(r.M.Var("B"), kDt / 2, 1e-15); }},
    {"integralWarnsOnce", "MODEL m VAR x, y EXEC x := 1 y := INTEGRAL(x) ENDEXEC", 5, nullptr,
     [](TRun& r) {
         EXPECT_EQ(r.Log(), "%%%%%%Warning!Integral of X in Model M not initialized! Now set to zero at time 0\n");
         EXPECT_NEAR(r.M.Var("Y"), 4 * kDt, 1e-15);
     }},
    {"integralLimits",
     "MODEL m VAR x, y, z HISTORY integral(x) {DFLT: 0} EXEC x := 1 y := INTEGRAL(x) {DMAX: 0.0025} "
     "z := INTEGRAL(x) ENDEXEC",
     6, nullptr,
     [](TRun& r) {
         EXPECT_EQ(r.Log(), "");
         EXPECT_EQ(r.M.Var("Y"), 0.0025);
     }},
    {"pointList", "MODEL m VAR a, b, c, d FUNCTION g POINTLIST (0, 0) (1, 10) (2, 20)\n"
                  "EXEC a := g(1.5) b := g(-1) c := g(3) d := g(1) ENDEXEC",
     1, nullptr,
     [](TRun& r) {
         EXPECT_EQ(r.M.Var("A"), 15);
         EXPECT_EQ(r.M.Var("B"), -10);
         EXPECT_EQ(r.M.Var("C"), 30);
         EXPECT_EQ(r.M.Var("D"), 10);
     }},
    // One point is a flat characteristic: its value for every argument.
    {"pointListOfOnePoint", "MODEL m VAR a, b FUNCTION g POINTLIST (2, 7)\nEXEC a := g(-5) b := g(100) ENDEXEC", 1,
     nullptr,
     [](TRun& r) {
         EXPECT_EQ(r.M.Var("A"), 7);
         EXPECT_EQ(r.M.Var("B"), 7);
     }},
    // Texts whose meaning the run would otherwise make up.
    {"negativeDelay", "MODEL m VAR u, y HISTORY u {DFLT: 0} EXEC u := t + 1 y := DELAY(u, -1) ENDEXEC", 2, nullptr,
     Fails("Negative delay -1 for DELAY of U in Model M")},
    {"indexNotWholeWritten", "MODEL m VAR u, a[1..3] EXEC u := 5 a[1.5] := u ENDEXEC", 2, nullptr,
     Fails("Index 1.5 of array A is not a whole number in Model M")},
    {"indexNotWholeRead", "MODEL m VAR y, a[1..3] EXEC y := a[4/3] ENDEXEC", 2, nullptr,
     Fails("Index 1.33333333333333 of array A is not a whole number in Model M")},
    {"rangeOfThreeGivenTwoAtRunTime", "MODEL m VAR k, u, a[1..3], b[1..2] EXEC k := 3 a[1..k] := b[1..2] ENDEXEC", 2,
     nullptr, Fails("Assignment of 2 values to 3 elements of A in Model M")},
    {"scalarGivenARange", "MODEL m VAR y, a[1..3] EXEC y := a[1..3] * 2 ENDEXEC", 2, nullptr,
     Fails("Assignment of 3 values to 1 element of Y in Model M")},
    {"missingForeignLibrary", "MODEL m VAR x[1..3], y[1..2] EXEC foreign('nolib', 'f', x[1], 3, y[1], 2) ENDEXEC",
     2, nullptr,
     [](TRun& r) {
         EXPECT_TRUE(r.Ok);
         EXPECT_EQ(r.M.Messages(), "");  // the stepper logged and cleared them
         EXPECT_EQ(r.Log(), "DLL \"nolib\" not found!\n");
     }},
    {"foreignCall", "MODEL m VAR x[1..3], y[1..2] INIT x[1..3] := [1, 2, 4] ENDINIT "
                    "EXEC foreign('modelsum', 'modelsum', x[1], 3, y[1], 2) ENDEXEC",
     1, nullptr,
     [](TRun& r) {
         EXPECT_TRUE(r.Ok);
         EXPECT_EQ(r.M.Var("Y[1]"), 7);
         EXPECT_EQ(r.M.Var("Y[2]"), 3);
     }},
    {"writes", "MODEL m VAR x EXEC x := 2.5 WRITE('x=', x) WRITE1('v', x, 3) ENDEXEC", 2, nullptr,
     [](TRun& r) {
         EXPECT_EQ(r.Log(), "x= 2.5\nx= 2.5\n");
         EXPECT_EQ(r.M.Parser->Write1Stream.str(), "v2.53\r\nv2.53\r\n");
     }},
    {"localCallAsArgumentOfItself", "MODEL m VAR y FUNCTION f(a, b) := 10*a + b EXEC y := f(2, f(3, 4)) ENDEXEC",
     1, nullptr, [](TRun& r) { EXPECT_EQ(r.M.Var("Y"), 54); }},
    {"sum", "MODEL m VAR x, y EXEC x := 2 y := SUM(3|x + 4|) ENDEXEC", 1, nullptr,
     [](TRun& r) { EXPECT_EQ(r.M.Var("Y"), 10); }},
    // Long chains of one operator, as generated texts write them, nest
    // nothing: OR and AND group to the right, the others to the left.
    {"sumOf501", "MODEL m INPUT u OUTPUT y EXEC y := " + Chain("u", {"+"}, 501) + " ENDEXEC", 1,
     [](int32_t) { return std::vector<double>{2}; }, [](TRun& r) { EXPECT_EQ(r.M.Var("Y"), 1002); }},
    {"productOf600", "MODEL m VAR y EXEC y := " + Chain("2", {"*", "*"}, 300) + " * " + Chain("0.5", {"*"}, 300) +
                         " ENDEXEC",
     1, nullptr, [](TRun& r) { EXPECT_EQ(r.M.Var("Y"), 1); }},
    {"andOf600", "MODEL m VAR y, z EXEC y := " + Chain("1", {"AND"}, 600) + " z := " + Chain("1", {"AND"}, 599) +
                     " AND 0 ENDEXEC",
     1, nullptr,
     [](TRun& r) {
         EXPECT_EQ(r.M.Var("Y"), 1);
         EXPECT_EQ(r.M.Var("Z"), 0);
     }},
    {"chainsGroupAsTheirLevel",
     "MODEL m VAR a, b, c, d, e, f EXEC a := 10 - 3 + 2 b := 2**3**2 c := 100/10/5 d := 7 MOD 4 MOD 2 "
     "e := -1 OR 1 OR 1 f := (-1 OR 1) OR 1 ENDEXEC",
     1, nullptr,
     [](TRun& r) {
         EXPECT_EQ(r.M.Var("A"), 9);
         EXPECT_EQ(r.M.Var("B"), 64);
         EXPECT_EQ(r.M.Var("C"), 2);
         EXPECT_EQ(r.M.Var("D"), 1);
         EXPECT_EQ(r.M.Var("E"), 0);  // -1 OR (1 OR 1)
         EXPECT_EQ(r.M.Var("F"), 1);
     }},
    {"elementwiseChain", "MODEL m VAR x[1..3], y[1..3] EXEC x[1..3] := [1, 2, 3] y[1..3] := x[1..3] + x[1..3] * 2 - 1 "
                         "ENDEXEC",
     1, nullptr,
     [](TRun& r) {
         EXPECT_EQ(r.M.Var("Y[1]"), 2);
         EXPECT_EQ(r.M.Var("Y[2]"), 5);
         EXPECT_EQ(r.M.Var("Y[3]"), 8);
     }},
    {"divisionByZeroInAChain", "MODEL m VAR y EXEC y := 8/2/0 ENDEXEC", 2, nullptr,
     Fails("Division by zero 0 in Model M")},
    {"sumOf200000", "MODEL m VAR y EXEC y := " + Chain("1", {"+"}, 200000) + " ENDEXEC", 1, nullptr,
     [](TRun& r) { EXPECT_EQ(r.M.Var("Y"), 200000); }},
    // The work of one step is bounded however the loops are written: many
    // statements a pass, a long expression a pass, texts written in a loop.
    {"manyStatementsAPass",
     [] {
         std::string s = "MODEL m INPUT u VAR i";
         for (int k = 0; k < 40; ++k)
             s += ", x" + std::to_string(k);
         s += " EXEC FOR i := 1 TO 9000000 DO ";
         for (int k = 0; k < 40; ++k)
             s += "x" + std::to_string(k) + " := x" + std::to_string(k) + " + " + std::to_string(k) + "*u ";
         return s + "ENDFOR ENDEXEC";
     }(),
     2, nullptr, Fails("More than 20000000 statements in one step in Model M")},
    {"longExpressionAPass",
     "MODEL m INPUT u VAR i, x EXEC FOR i := 1 TO 9000000 DO x := " + Chain("u", {"+"}, 1000) + " ENDFOR ENDEXEC", 2,
     nullptr, Fails("More than 200000000 operations in one step in Model M")},
    {"write1InALoop",
     "MODEL m VAR i EXEC FOR i := 1 TO 9000000 DO WRITE1('" + std::string(200, 'a') + "', i) ENDFOR ENDEXEC", 2,
     nullptr, Fails("WRITE1 of Model M writes more than 67108864 bytes in the run")},
    {"writeInALoop",
     "MODEL m VAR i EXEC FOR i := 1 TO 9000000 DO WRITE('" + std::string(200, 'a') + "', i) ENDFOR ENDEXEC", 2,
     nullptr,
     [](TRun& r) {
         EXPECT_FALSE(r.Ok);
         const std::string message = "WRITE of Model M writes more than 16777216 bytes in one step";
         EXPECT_EQ(r.Stepper.LastError.rfind(message, 0), 0u) << r.Stepper.LastError;
         EXPECT_TRUE(IsPlace(r.Stepper.LastError.substr(message.size()))) << r.Stepper.LastError;
     }},
    // Hostile texts end with an error, never hang or crash.
    {"forStepZero", "MODEL m VAR i EXEC FOR i := 1 TO 3 BY 0.2 DO ENDFOR ENDEXEC", 2, nullptr,
     Fails("FOR step 0.2 in Model M")},
    {"whileForever", "MODEL m VAR x EXEC WHILE 1 DO x := x + 1 ENDWHILE ENDEXEC", 2, nullptr,
     Fails("More than 10000000 loop passes in one step in Model M")},
    {"redoForever", "MODEL m VAR x EXEC DO REDO ENDDO ENDEXEC", 2, nullptr,
     Fails("More than 10000000 loop passes in one step in Model M")},
    // Each function calls the one before twice: 2^41 calls unbounded.
    {"exponentialLocalCalls",
     [] {
         std::string s = "MODEL m VAR y FUNCTION f0(x) := x + 1\n";
         for (int k = 1; k <= 40; ++k)
             s += "FUNCTION f" + std::to_string(k) + "(x) := f" + std::to_string(k - 1) + "(x) + f" +
                  std::to_string(k - 1) + "(x)\n";
         return s + "EXEC y := f40(1) ENDEXEC";
     }(),
     2, nullptr, Fails("More than 10000000 local function calls in one step in Model M")},
    // A chain of calls deeper than the stack should be asked to take.
    {"deepLocalCalls",
     [] {
         std::string s = "MODEL m VAR y FUNCTION f0(x) := x + 1\n";
         for (int k = 1; k <= 600; ++k)
             s += "FUNCTION f" + std::to_string(k) + "(x) := f" + std::to_string(k - 1) + "(x)\n";
         return s + "EXEC y := f600(1) ENDEXEC";
     }(),
     2, nullptr, Fails("Local function calls nested deeper than 500 levels in Model M")},
    {"foreignCountTooLarge", "MODEL m VAR x[1..3], y[1..2] EXEC foreign('modelsum', 'modelsum', x[1], 50, y[1], 2) "
                             "ENDEXEC",
     2, nullptr, Fails("Index 50 out of range for array X in Model M")},
    {"lnOfZero", "MODEL m VAR x EXEC x := LN(0) ENDEXEC", 2, nullptr, Faults("Invalid result (-inf) of LN")},
    {"asinOutside", "MODEL m VAR x EXEC x := ASIN(2) ENDEXEC", 2, nullptr, Faults("Invalid result (nan) of ASIN")},
    {"overflow", "MODEL m VAR x EXEC x := 1e300 * 1e300 ENDEXEC", 2, nullptr, Faults("Invalid result (inf)")},
};

INSTANTIATE_TEST_SUITE_P(Texts, RunTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A history expression that reads its own history, directly or around a
// ring of histories, would evaluate without end: the compiler names it
// where the text shows the ring, and the run ends with an error naming the
// variable wherever it is reached (also through an index the compiler cannot
// know).
// A run-time error names the model and the line and column of the
// operation that failed, inside expressions, statements and calls.
TEST(RunErrors, NameTheModelLineAndColumn)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"MODEL m VAR y EXEC y := 1/0 ENDEXEC", "Division by zero 0 in Model M at line 1, column 26"},
        {"MODEL m\nVAR y, z\nEXEC\n  z := 2\n  y := SQRT(-z)\nENDEXEC",
         "Root of negative number in Model M at line 5, column 8"},
        {"MODEL m\nVAR y, z\nEXEC\n  z := 2\n  IF z > 1 THEN\n    y := 1 + z/(z-2)\n  ENDIF\nENDEXEC",
         "Division by zero - in Model M at line 6, column 15"},
        // The variable a refused argument came from is named with its value.
        {"MODEL m\nVAR y, z\nEXEC\n  z := -1\n  y := 2*EXP(SQRT(z))\nENDEXEC",
         "Root of negative number (Z = -1) in Model M at line 5, column 14"},
        {"MODEL m\nVAR y, z\nEXEC\n  z := 2.5\n  y := FACTORIAL(z)\nENDEXEC",
         "Factorial of negative number (Z = 2.5) in Model M at line 5, column 8"},
    };
    for (const auto& c : cases) {
        TRun r(c.text);
        ASSERT_EQ(r.M.Fatal, "") << c.text;
        r.Run(2, nullptr);
        EXPECT_FALSE(r.Ok) << c.text;
        EXPECT_EQ(r.Stepper.LastError, c.message) << c.text;
    }
}

// A result that is no number ends the run with the function or operation
// that gave it, and the line and column where the text asks for it.
TEST(RunErrors, InvalidResultsNameTheFunctionLineAndColumn)
{
    const struct {
        const char* text;
        const char* fault;
    } cases[] = {
        {"MODEL m\nVAR y, z\nEXEC\n  z := 2\n  y := 1 + ACOS(z)\nENDEXEC",
         "Invalid result (nan) of ACOS in Model M at line 5, column 12 at time 0"},
        {"MODEL m\nVAR y, z\nEXEC\n  z := 2\n  y := z ** 5000\nENDEXEC",
         "Invalid result (inf) of Z ** 5000 in Model M at line 5, column 11 at time 0"},
        {"MODEL m\nVAR y, z\nEXEC\n  z := 200\n  y := FACTORIAL(z)\nENDEXEC",
         "Invalid result (inf) of FACTORIAL in Model M at line 5, column 8 at time 0"},
        {"MODEL m\nVAR y, z\nEXEC\n  z := 1e15\n  y := BINOM(z, z/2)\nENDEXEC",
         "Invalid result (inf) of BINOM in Model M at line 5, column 8 at time 0"},
        {"MODEL m\nVAR y, z\nEXEC\n  z := 200\n  y := PERMUT(z, 1)\nENDEXEC",
         "Invalid result (nan) of PERMUT in Model M at line 5, column 8 at time 0"},
        {"MODEL m\nVAR x, y, d\nHISTORY y {dflt: 0}\nEXEC\n  x := 1\n  d := 0\n"
         "  LAPLACE(y/x) := (1|s0)/(d|s0)\nENDEXEC",
         "Invalid result (nan) of LAPLACE(Y/X) in Model M at line 7, column 3 at time 0"},
    };
    for (const auto& c : cases) {
        TRun r(c.text);
        ASSERT_EQ(r.M.Fatal, "") << c.text;
        ASSERT_EQ(r.M.Messages(), "") << c.text;
        r.Run(2, nullptr);
        EXPECT_FALSE(r.Ok) << c.text;
        EXPECT_EQ(r.Fault, c.fault) << c.text;
    }
}

TEST(RunHistory, ExpressionReadingItsOwnHistoryEndsTheRun)
{
    const struct {
        const char* name;
        const char* text;
        const char* compileMessage;  // "" where the ring shows only at run time
        const char* runMessage;
    } cases[] = {
        {"initSelf", "MODEL m VAR y INIT HISTDEF(y) := HISTVAL(y, t-1) ENDINIT EXEC y := 1 ENDEXEC",
         "1:28 History expression of Y reads its own history at pos 28 in Model M!\n", "History of Y reads itself in Model M"},
        {"execSelf", "MODEL m VAR y EXEC HISTDEF(y) := 2*HISTVAL(y, t) ENDEXEC",
         "1:28 History expression of Y reads its own history at pos 28 in Model M!\n", "History of Y reads itself in Model M"},
        {"ringOfTwo",
         "MODEL m VAR y, z, w INIT HISTDEF(y) := HISTVAL(z, t) HISTDEF(z) := 1 + HISTVAL(y, t) ENDINIT "
         "EXEC w := HISTVAL(y, t) ENDEXEC",
         "1:34 History expression of Y reads its own history at pos 34 in Model M!\n"
         "1:62 History expression of Z reads its own history at pos 62 in Model M!\n",
         "History of Z reads itself in Model M"},
        {"declaredRing",
         "MODEL m VAR y, z, w HISTORY y {DFLT: HISTVAL(z, t)} z {DFLT: HISTVAL(y, t)} "
         "EXEC w := HISTVAL(y, 0) ENDEXEC",
         "1:38 History expression of Y reads its own history at pos 38 in Model M!\n"
         "1:62 History expression of Z reads its own history at pos 62 in Model M!\n",
         "History of Y reads itself in Model M"},
        {"throughAnIndex", "MODEL m VAR y[1..2], i, w INIT i := 1 HISTDEF(y[1]) := HISTVAL(y[i], t) ENDINIT "
                           "EXEC w := HISTVAL(y[1], t) ENDEXEC",
         "", "History of Y[1] reads itself in Model M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRun r(c.text);
        ASSERT_EQ(r.M.Fatal, "");
        EXPECT_EQ(r.M.Messages(), c.compileMessage);
        // The run itself must end cleanly too, whatever the compiler said.
        r.Run(3);
        EXPECT_FALSE(r.Ok);
        const std::string& got = r.Stepper.LastError;
        EXPECT_TRUE(got.rfind(c.runMessage, 0) == 0 && IsPlace(got.substr(std::min(got.size(), std::strlen(c.runMessage)))))
            << got;
        EXPECT_EQ(r.Steps, 1);
    }
    // Histories that read each other without a ring evaluate as before.
    TRun fine("MODEL m VAR y, z, w INIT HISTDEF(z) := 2*t HISTDEF(y) := 1 + HISTVAL(z, t) ENDINIT "
              "EXEC w := HISTVAL(y, 3) ENDEXEC");
    EXPECT_EQ(fine.M.Messages(), "");
    fine.Run(2);
    EXPECT_TRUE(fine.Ok) << fine.Stepper.LastError;
    EXPECT_EQ(fine.M.Var("W"), 7);
}

// An INIT-part history item needs no HISTORY word before it.
TEST(RunHistory, InitPartItemsWithoutTheWord)
{
    TRun r("MODEL m VAR y, w INIT ENDINIT y {DFLT: 4} HISTORY INTEGRAL(w) {DFLT: 2} EXEC w := PREVVAL(y) ENDEXEC");
    EXPECT_EQ(r.M.Messages(), "");
    r.Run(1);
    EXPECT_TRUE(r.Ok) << r.Stepper.LastError;
    EXPECT_EQ(r.M.Var("W"), 4);
}

// A stop request is honoured inside a long step: the step ends where it
// is, as a step that went well, without a message.
TEST(RunStop, EndsALongStepAtTheRequest)
{
    TPlainModelOwner owner;
    int polls = 0;
    owner.Stop = [&polls] { return ++polls > 3; };
    TRun r("MODEL m VAR i, x EXEC FOR i := 1 TO 9000000 DO x := x + 1 ENDFOR ENDEXEC", owner);
    r.Run(1);
    EXPECT_TRUE(r.Ok) << r.Stepper.LastError;
    EXPECT_TRUE(r.M.Owner.RunTimeErrors.empty());
    EXPECT_GT(r.M.Var("X"), 0);
    EXPECT_LT(r.M.Var("X"), 100000);
}

TEST(RunCompile, RedoOutsideDoIsAMessage)
{
    TCompiled m("MODEL m VAR x EXEC REDO ENDEXEC");
    EXPECT_EQ(m.Messages(), "1:20 REDO outside DO at pos 20!\n");
}

// A unit step into 1/(1 + tau s) follows 1 - exp(-t/tau) within the
// trapezoidal rule's error.
TEST(RunTransfer, StepResponseOfALag)
{
    TRun r("MODEL m INPUT u OUTPUT y HISTORY y {DFLT: 0} EXEC LAPLACE(y/u) := (1|s0)/(1|s0 + 0.01|s1) ENDEXEC");
    double worst = 0;
    for (int32_t k = 0; k < 100; ++k) {
        r.Run(1, [](int32_t) { return std::vector<double>{1.0}; });
        const double t = k * kDt;
        worst = std::max(worst, std::fabs(r.Stepper.Outputs()[0] - (1 - std::exp(-t / 0.01))));
    }
    EXPECT_LT(worst, 5e-4);  // (dt/tau)^2 / 12 of the trapezoidal rule, and a little
}

// DIFFEQ a(D) y = x is the transfer function 1/a(s).
TEST(RunTransfer, DiffeqEqualsLaplace)
{
    TRun a("MODEL m INPUT u OUTPUT y HISTORY y {DFLT: 0} EXEC LAPLACE(y/u) := (1|s0)/(2|s0 + 0.03|s1 + 1e-4|s2) "
           "ENDEXEC");
    TRun b("MODEL m INPUT u OUTPUT y HISTORY y {DFLT: 0} EXEC DIFFEQ(2|d0 + 0.03|d1 + 1e-4|d2)|y := u ENDEXEC");
    ASSERT_EQ(b.M.Messages(), "");
    auto in = [](int32_t k) { return std::vector<double>{std::sin(0.3 * k)}; };
    for (int32_t k = 0; k < 50; ++k) {
        a.Run(1, in);
        b.Run(1, in);
        EXPECT_EQ(a.Stepper.Outputs()[0], b.Stepper.Outputs()[0]) << k;
    }
}

// WRITE1 and WRITE2 texts go whole into the folder they are saved in, not
// into the current one.
TEST(RunWrites, SavedIntoTheGivenFolder)
{
    TRun r("MODEL wr VAR x EXEC x := t WRITE1('a', x) WRITE2(x) ENDEXEC");
    r.Run(2);
    testsupport::TempDir dir;
    EXPECT_TRUE(r.M.Parser->SaveWrites(dir.path().string()));
    EXPECT_EQ(testsupport::readFile(dir / "MODELS.WR.1"), "a0\r\na0.001\r\n");
    EXPECT_EQ(testsupport::readFile(dir / "MODELS.WR.2"), "0\r\n0.001\r\n");
    EXPECT_FALSE(r.M.Parser->SaveWrites((dir / "missing" / "deeper").string()));
    // A model without a name never ran: nothing to write, nothing failed.
    TCompiled unnamed("");
    EXPECT_EQ(unnamed.Parser->ModelName, "");
    EXPECT_TRUE(unnamed.Parser->SaveWrites((dir / "missing" / "deeper").string()));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// The input table of a run: rows of finite numbers, or the line and item
// that are not.
TEST(RunInputs, RowsOfNumbersOrTheLineAndItemThatIsNot)
{
    EXPECT_EQ(ReadInputRows("0,1\r\n\r\n0.5,-2e-3\n3"),
              (std::vector<std::vector<double>>{{0, 1}, {0.5, -2e-3}, {3}}));
    EXPECT_TRUE(ReadInputRows("").empty());
    const struct {
        const char* text;
        int32_t line;
        const char* item;
    } bad[] = {{"1,2\n1,x\n", 2, "x"}, {"1,,2", 1, ""}, {"1,\n", 1, ""}, {"\n\nnan", 3, "nan"},
               {"1e999", 1, "1e999"}, {" 1", 1, " 1"}};
    for (const auto& b : bad) {
        try {
            ReadInputRows(b.text);
            ADD_FAILURE() << b.text;
        } catch (const EInputRowsError& e) {
            EXPECT_EQ(e.Line, b.line) << b.text;
            EXPECT_EQ(e.Item, b.item) << b.text;
        }
    }
}

} // namespace models_run_test
