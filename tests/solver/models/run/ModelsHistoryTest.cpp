// What a model reads of the past: previous values of inputs and variables,
// declared histories in the first steps, histories resized after they were
// declared, and extrapolation from the present value. A time step of 1 keeps
// every value exact; the wanted series are worked out by hand.
#include "solver/models/ModelStepper.h"
#include "tests/solver/models/compile/ModelTexts.h"

#include <gtest/gtest.h>

#include <functional>

namespace models_history_test {

using namespace rz::models;
using rz::models::modeltests::TCompiled;

constexpr double N = 88888.88888;  // no crossing

struct THistoryCase {
    const char* Name;
    std::string Text;
    std::function<double(double)> Input;  // u as a function of t
    std::vector<std::vector<double>> Want;  // per output, one value a step
    double Every = 1;                        // time between two executions
    double Dt = 1;                           // the network's (and model's) step
};

void PrintTo(const THistoryCase& c, std::ostream* os)
{
    *os << c.Name;
}

class HistoryTable : public ::testing::TestWithParam<THistoryCase> {};

TEST_P(HistoryTable, SeriesOfOutputs)
{
    const THistoryCase& c = GetParam();
    TPlainModelOwner owner;
    owner.StepFields.SampleDt = c.Dt;
    TCompiled m(c.Text, owner, c.Dt, 100);
    ASSERT_EQ(m.Messages() + m.Fatal, "") << c.Text;
    TModelStepper stepper(*m.Parser);
    const std::size_t steps = c.Want.at(0).size();
    std::vector<std::vector<double>> got(c.Want.size());
    for (std::size_t k = 0; k < steps; ++k) {
        const double t = static_cast<double>(k) * c.Every;
        ASSERT_TRUE(stepper.Step(t, {c.Input(t)})) << stepper.LastError;
        const std::vector<double> out = stepper.Outputs();
        ASSERT_EQ(out.size(), c.Want.size());
        for (std::size_t j = 0; j < out.size(); ++j)
            got[j].push_back(out[j]);
    }
    EXPECT_EQ(got, c.Want) << c.Text;
}

const auto kRamp = [](double t) { return t; };
const auto kZero = [](double) { return 0.0; };
const auto kLine = [](double t) { return 2 * t + 1; };
const auto kSquare = [](double t) { return t * t; };

// Every form of a history over a literal or computed range fills, and
// defines, every element of it: with a step of 0.5 and 10 - t, the newest
// cell is 10.5, the one before 11, and HISTVAL at -1 gives 11.
std::string RangeModel(const std::string& declarations, const std::string& init)
{
    return "MODEL m INPUT u OUTPUT p1, p2, p3, h3, d3 VAR a[1..3], i, j " + declarations + " " + init +
           " EXEC p1 := PREVVAL(a[1]) p2 := PREVVAL(a[2]) p3 := PREVVAL(a[3]) h3 := HISTVAL(a[3], -1) "
           "d3 := DELAY(a[3], 2*timestep) ENDEXEC";
}
const std::vector<std::vector<double>> kRangeWant = {{10.5, 0}, {10.5, 0}, {10.5, 0}, {11, 11}, {11, 10.5}};

// A history of 2t + 1 in ten cells of 0.25, read by each mode up to the
// last cell: the line is exact in modes 1 and 2, the nearest sample in 0.
const char* kDelayModel =
    "MODEL m INPUT u OUTPUT n9, n10, l95, q85, q10, q05 HISTORY u {DFLT: 2*t + 1} DELAY CELLS (u): 10 "
    "EXEC n9 := DELAY(u, 9.5*timestep, 0) n10 := DELAY(u, 9.6*timestep, 0) l95 := DELAY(u, 9.5*timestep, 1) "
    "q85 := DELAY(u, 8.5*timestep, 2) q10 := DELAY(u, 10*timestep, 2) q05 := DELAY(u, 0.5*timestep, 2) ENDEXEC";

const THistoryCase kCases[] = {
    // The previous value of an input is the previous execution's, as for a
    // variable that copies it.
    {"integralOfInput", "MODEL m INPUT u OUTPUT y HISTORY INTEGRAL(u) {DFLT: 0} EXEC y := INTEGRAL(u) ENDEXEC",
     kRamp, {{0, 0.5, 2, 4.5, 8, 12.5}}},
    {"integralOfVariableCopy",
     "MODEL m INPUT u OUTPUT y VAR x HISTORY INTEGRAL(x) {DFLT: 0} EXEC x := u y := INTEGRAL(x) ENDEXEC", kRamp,
     {{0, 0.5, 2, 4.5, 8, 12.5}}},
    {"backvalOfInput", "MODEL m INPUT u OUTPUT y EXEC y := BACKVAL(u, t - 0.5) ENDEXEC", kSquare,
     {{0, 0.5, 2.5, 6.5, 12.5, 20.5}}},
    {"backtimeOfInput", "MODEL m INPUT u OUTPUT y EXEC y := BACKTIME(u, 2.5) ENDEXEC", kRamp,
     {{N, N, N, 2.5, N, N}}},
    // Cells declared after the history: as if they had come first.
    {"cellsAfterConstantHistory",
     "MODEL m INPUT u OUTPUT y HISTORY u {DFLT: 1} DELAY CELLS (u): 200 EXEC y := DELAY(u, 5*timestep) ENDEXEC",
     kZero, {{1, 1, 1, 1, 1, 0}}},
    {"cellsBeforeConstantHistory",
     "MODEL m INPUT u OUTPUT y DELAY CELLS (u): 200 HISTORY u {DFLT: 1} EXEC y := DELAY(u, 5*timestep) ENDEXEC",
     kZero, {{1, 1, 1, 1, 1, 0}}},
    {"fewerCellsAfterLine",
     "MODEL m INPUT u OUTPUT y HISTORY u {DFLT: 2*t + 1} DELAY CELLS (u): 10 EXEC y := DELAY(u, 5*timestep) "
     "ENDEXEC",
     kLine, {{-9, -7, -5, -3, -1, 1}}},
    {"moreDefaultCellsAfterLine",
     "MODEL m INPUT u OUTPUT y HISTORY u {DFLT: 2*t + 1} DELAY CELLS DFLT: 300 EXEC y := DELAY(u, 250*timestep) "
     "ENDEXEC",
     kLine, {{-499, -497, -495, -493, -491, -489}}},
    // A history of t holds the values before t = 0: the first steps read it
    // as declared.
    {"firstStepsOfSquare",
     "MODEL m INPUT u OUTPUT p, d, d2, y HISTORY u {DFLT: t*t} EXEC p := PREVVAL(u) d := DERIV(u) "
     "d2 := DERIV2(u) y := DELAY(u, 1.5*timestep) ENDEXEC",
     kSquare,
     {{1, 0, 1, 4, 9, 16}, {-1, 1, 3, 5, 7, 9}, {2, 2, 2, 2, 2, 2}, {2.5, 0.5, 0.5, 2.5, 6.5, 12.5}}},
    {"historyDefinedInInit",
     "MODEL m INPUT u OUTPUT p, d2 INIT HISTDEF(u) := t*t ENDINIT EXEC p := PREVVAL(u) d2 := DERIV2(u) ENDEXEC",
     kSquare, {{1, 0, 1, 4, 9, 16}, {2, 2, 2, 2, 2, 2}}},
    // Extrapolation starts from the present value, as DELAY and PREVVAL do.
    {"predictLine",
     "MODEL m INPUT u OUTPUT p, q HISTORY u {DFLT: 2*t + 1} EXEC p := PREDVAL(u, 2*timestep) q := PREDTIME(u, 10) "
     "ENDEXEC",
     kLine, {{5, 7, 9, 11, 13, 15}, {4.5, 3.5, 2.5, 1.5, 0.5, N}}},
    {"predictParabola",
     "MODEL m INPUT u OUTPUT p, q HISTORY u {DFLT: t*t} EXEC p := PREDVAL(u, timestep, 2) q := PREDTIME(u, 16, 2) "
     "ENDEXEC",
     kSquare, {{1, 4, 9, 16, 25, 36}, {4, 3, 2, 1, 0, N}}},
    {"predictHeld", "MODEL m INPUT u OUTPUT p HISTORY u {DFLT: 0} EXEC p := PREDVAL(u, 3*timestep, 0) ENDEXEC",
     kSquare, {{0, 1, 4, 9, 16, 25}}},
    // A model with a step of its own integrates, differentiates and delays
    // over that step, whatever came before its TIMESTEP declaration.
    {"everyThirdStep",
     "MODEL m INPUT u OUTPUT y, d, v, w HISTORY INTEGRAL(u) {DFLT: 0} HISTORY u {DFLT: t} DELAY CELLS (u): 10 "
     "TIMESTEP MIN: 3*timestep EXEC y := INTEGRAL(u) d := DERIV(u) v := DELAY(u, 6) w := timestep ENDEXEC",
     kRamp, {{0, 4.5, 18, 40.5, 72}, {1, 1, 1, 1, 1}, {-6, -3, 0, 3, 6}, {3, 3, 3, 3, 3}}, 3},
    {"everyThirdStepUnfilledHistory",
     "MODEL m INPUT u OUTPUT v HISTORY u {DFLT: 0} DELAY CELLS (u): 10 TIMESTEP MIN: 3*timestep "
     "EXEC v := DELAY(u, 6) ENDEXEC",
     kRamp, {{0, 0, 0, 3, 6}}, 3},
    {"histdefOfLiteralRange", RangeModel("", "INIT HISTDEF(a[1..3]) := 10 - t ENDINIT"), kZero, kRangeWant, 0.5, 0.5},
    {"initHistoryOfLiteralRange", RangeModel("", "INIT ENDINIT HISTORY a[1..3] {DFLT: 10 - t}"), kZero, kRangeWant,
     0.5, 0.5},
    {"histdefOfComputedRange", RangeModel("", "INIT i := 1 j := 3 HISTDEF(a[i..j]) := 10 - t ENDINIT"), kZero,
     kRangeWant, 0.5, 0.5},
    {"declaredHistoryOfRange", RangeModel("HISTORY a[1..3] {DFLT: 10 - t}", ""), kZero, kRangeWant, 0.5, 0.5},
    {"delayModesToTheLastCell", kDelayModel, kLine,
     {{-3.5, -3, -2.5}, {-4, -3.5, -3}, {-3.75, -3.25, -2.75}, {-3.25, -2.75, -2.25}, {-4, -3.5, -3},
      {0.75, 1.25, 1.75}},
     0.25, 0.25},
    {"quadraticDelayWithTheCellItNeeds",
     "MODEL m INPUT u OUTPUT q HISTORY u {DFLT: 2*t + 1} DELAY CELLS (u): 11 EXEC q := DELAY(u, 9.5*timestep, 2) "
     "ENDEXEC",
     kLine, {{-3.75, -3.25, -2.75}}, 0.25, 0.25},
    {"twiceAStep",
     "MODEL m INPUT u OUTPUT y, w HISTORY INTEGRAL(u) {DFLT: 0} TIMESTEP MAX: timestep/2 "
     "EXEC y := INTEGRAL(u) w := timestep ENDEXEC",
     kRamp, {{0, 0.125, 0.5, 1.125, 2}, {0.5, 0.5, 0.5, 0.5, 0.5}}, 0.5},
};

INSTANTIATE_TEST_SUITE_P(Texts, HistoryTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace models_history_test
