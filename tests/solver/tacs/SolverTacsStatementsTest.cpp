// The statement blocks TFORTRAN and FORTRAN1 drawn and run: the FORTRAN
// forms, parameters and inputs, what a statement reads in a pass, the
// special constants, and the block's messages.
#include "TacsFixture.h"

#include "solver/tacs/SolverFortran.h"
#include "solver/tacs/TacsSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

namespace solver_tacs_statements_test {

namespace {

using namespace tacstest;

// A statement block with its text; every node enabled but those listed.
TRorazodComp* Statement(TacsNet& n, const std::string& support, const std::string& text,
                        const std::vector<double>& data, const std::vector<std::string>& nodes,
                        const std::vector<int>& disabled = {}) {
    // The block is placed with its nodes first, and the text and node flags are set on it
    // afterwards, so this must be called before the net is built or run.
    TRorazodComp* c = n.Block(support, data, nodes);
    c->DataString = QByteArray::fromStdString(text);
    // Nodes count from 1, with the output first and the inputs after it. Each flag is written both
    // ways, so whatever Block left there is replaced and a node not in the list ends up enabled.
    for (int k = 1; k <= c->NodeCount(); ++k)
        c->GetNode(k)->Enabled = std::find(disabled.begin(), disabled.end(), k) == disabled.end();
    return c;
}

} // namespace

TEST(StatementBlocks, FortranFormsCompareAndCombineInAnyLetterCase) {
    TacsNet n;
    // A rises by 0.1 a step from 0; B is 1.
    Statement(n, "FORTRAN1", "TIMEX*1000 - 0.5", {98}, {"A"});
    n.Block("TCONST", {1}, {"B"});
    // The data begin with the number of inputs and the number of parameters, here 2 and 0. $I1 and
    // $I2 are then the names after the output, A and B.
    Statement(n, "TFORTRAN", "$I1.GT.$I2", {2, 0}, {"GT", "A", "B"});
    Statement(n, "TFORTRAN", "$I1.EQ.$I2", {2, 0}, {"EQ", "A", "B"});
    // B comes first here and is constantly 1, so $I1.GT.0 holds throughout and the result depends
    // on A alone. It also needs .AND. to bind more weakly than the two comparisons around it.
    Statement(n, "TFORTRAN", "$I1.GT.0.AND.$I2.GT.0", {2, 0}, {"AND", "B", "A"});
    Statement(n, "TFORTRAN", "$i1.gt.$i2", {2, 0}, {"LOW", "A", "B"});
    // The negation of "A >= 1 or A <= 0" leaves the open interval 0 < A < 1, so both ends must
    // give 0.
    Statement(n, "TFORTRAN", ".NOT.($I1.GE.$I2.OR.$I1.LE.0)", {2, 0}, {"NOT", "A", "B"});
    ASSERT_TRUE(n.Run(1e-4, 0.003)) << n.error;
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    for (int k = 1; k <= n.Steps(); ++k) {
        const double a = n.At("A", k);
        EXPECT_NEAR(a, 0.1 * k - 0.5, 1e-9);
        // The expectation is computed from the recorded A and not from k, so a rounding error in A
        // at step 15, where it meets B, enters both sides alike.
        EXPECT_EQ(n.At("GT", k), a > 1 ? 1 : 0) << k;
        EXPECT_EQ(n.At("EQ", k), std::fabs(a - 1) < 1e-9 ? 1 : 0) << k;
        EXPECT_EQ(n.At("AND", k), a > 0 ? 1 : 0) << k;
        EXPECT_EQ(n.At("LOW", k), n.At("GT", k)) << "lower-case forms compare too";
        EXPECT_EQ(n.At("NOT", k), a > 0 && a < 1 ? 1 : 0) << k;
    }
    // A reaches B at step 15, as 0.1 * 15 - 0.5 = 1. This pins the step at which the equality is
    // true, so the loop cannot pass on zeros alone.
    EXPECT_EQ(n.At("EQ", 15), 1);
}

TEST(StatementBlocks, ParametersAndInputsAreFilledIn) {
    TacsNet n;
    n.Block("TCONST", {5}, {"A"});
    n.Block("TCONST", {7}, {"B"});
    // One input and two parameters: the text becomes 0.5 * 2 * TIMEX, which is the time itself,
    // and the lower-case $d1 has to be filled in like $D2. The input A is connected but not used
    // by the text.
    Statement(n, "TFORTRAN", "$d1*$D2*TIMEX", {1, 2, 0.5, 2}, {"T", "A"});
    // A disabled node 2 makes node 3 the first input.
    Statement(n, "TFORTRAN", "$I1", {2, 0}, {"SHIFT", "A", "B"}, {2});
    // Eleven parameters: $D10 is the tenth, not $D1 followed by 0.
    std::vector<double> eleven = {0, 11};
    for (int k = 1; k <= 11; ++k)
        eleven.push_back(k + 0.5);
    // Parameters are put in as text, so $D1E-6 with a first parameter of 1.5 turns into the single
    // number 1.5E-6. The sum is 10.5 + 11.5 * 1000 + 1.5E-6.
    Statement(n, "TFORTRAN", "$D10 + $D11 * 1000 + $D1E-6", eleven, {"TEN"});
    // A parameter beyond the data reads 0; a small one is written 1E-6.
    Statement(n, "TFORTRAN", "$D1 * 1E6 + $D3", {0, 3, 1e-6}, {"SMALL"});
    ASSERT_TRUE(n.Run(1e-4, 0.001)) << n.error;
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    for (int k = 1; k <= n.Steps(); ++k)
        EXPECT_NEAR(n.At("T", k), k * 1e-4, 1e-15);
    // The value 7 is that of B on node 3; a 5 would mean that $I1 still read A on the disabled
    // node.
    EXPECT_EQ(n.At("SHIFT", 3), 7);
    EXPECT_DOUBLE_EQ(n.At("TEN", 1), 10.5 + 11500 + 1.5e-6);
    // The data announce three parameters but hold one: 1e-6 * 1e6 gives 1 and the absent $D3 adds
    // 0.
    EXPECT_DOUBLE_EQ(n.At("SMALL", 1), 1);
    // The list counts from 0 in drawing order: A, B, T, SHIFT, then TEN at index 4. The cast gives
    // null for a block of another type, hence the fatal check before the text is read.
    const auto* ten = dynamic_cast<const TSolverFortran*>(n.run->ControlList2.Get(4));
    ASSERT_NE(ten, nullptr);
    EXPECT_EQ(ten->Text(), "10.5 + 11.5 * 1000 + 1.5E-6");
}

TEST(StatementBlocks, OwnOutputAddsOnePerPassAndTwoWithIteration) {
    for (bool iterate : {false, true}) {
        TacsNet n;
        // The statement reads its own output as the pass before left it, so Y counts evaluations.
        // After step 3 it is 3 with one pass a step and 6 with two.
        Statement(n, "FORTRAN1", "Y+1", {98}, {"Y"});
        // A block of the control matrix makes the second pass happen.
        n.Block("INTEGRAL", {1}, {"UNITY", "Q"});
        TRunSettings s;
        s.IterateTACS = iterate;
        ASSERT_TRUE(n.Run(1e-4, 0.001, s)) << n.error;
        ASSERT_FALSE(n.run->Failed) << n.run->Log();
        for (int k = 1; k <= n.Steps(); ++k)
            EXPECT_EQ(n.At("Y", k), iterate ? 2 * k : k) << k;
    }
}

TEST(StatementBlocks, IstepIsFractionalAtAnInterpolatedInstant) {
    TacsNet n;
    // G falls to 0 at 2.55 ms, halfway between steps 25 and 26 of 0.1 ms, so the switch it
    // controls has to open between two samples.
    n.Block("DC_01", {1, 0, 0.00255}, {"G"});
    TRorazodComp* sw = n.Other("SW_TACS", drawn::kSwitch, {{"Closed", "GIFU"}, {{"From", 1}, {"To", 1}, {"Control", 1}}});
    sw->SetDataValue(2, 1); // GIFU: the signal alone opens it, current or not
    drawn::DrawnCircuit::Name(sw, 1, "N2");
    drawn::DrawnCircuit::Name(sw, 3, "G");
    // WRITE puts the step number it sees into the log at each evaluation. The log is what shows
    // the fraction, since the recorded ISTEP signal is rounded.
    Statement(n, "FORTRAN1", "WRITE('istep', ISTEP) + ISTEP", {98}, {"S"});
    ASSERT_TRUE(n.Run(1e-4, 0.004, {}, "freq 50\nV N1 0 100 0 50 -1\nR N1 N2 10\n")) << n.error;
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    std::istringstream log(n.run->Log());
    bool fractional = false;
    for (std::string line; std::getline(log, line);)
        if (line.rfind("istep ", 0) == 0) {
            // Six characters are skipped, the length of "istep " with its blank, and the rest of
            // the line is the number.
            const double v = std::stod(line.substr(6));
            // A number more than 0.1 from the nearest integer counts as fractional, which keeps
            // print rounding from passing as an interpolated instant. One such line is enough.
            fractional = fractional || std::fabs(v - std::nearbyint(v)) > 0.1;
        }
    EXPECT_TRUE(fractional) << n.run->Log();
    for (int k = 1; k <= n.Steps(); ++k)
        EXPECT_EQ(n.At("ISTEP", k), std::nearbyint(n.At("ISTEP", k))) << "the signal is rounded";
}

TEST(StatementBlocks, SystemFrequencyAndStepReachStatementsAndSignals) {
    TacsNet n;
    Statement(n, "FORTRAN1", "OMEGAR", {98}, {"W"});
    // INFNTY*ZERO has to give 0, so INFNTY must be a finite number: an IEEE infinity times 0 would
    // make the sum NaN. PLUS1 and MINUS1 cancel, which leaves the step, the frequency, pi and the
    // 1 of UNITY.
    Statement(n, "FORTRAN1", "DELTAT + FREQHZ + PI + INFNTY*ZERO + UNITY + PLUS1 + MINUS1", {98}, {"K"});
    TRunSettings s;
    s.SysFreq = 60;
    ASSERT_TRUE(n.Run(2e-5, 2e-4, s)) << n.error;
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    EXPECT_DOUBLE_EQ(n.At("W", 3), 2 * std::numbers::pi * 60);
    // The frequency from the settings must arrive by both routes: W is a statement that reads
    // OMEGAR, while this is the OMEGAR signal itself.
    EXPECT_DOUBLE_EQ(n.At("OMEGAR", 3), 2 * std::numbers::pi * 60);
    EXPECT_NEAR(n.At("OMEGAR", 3), 376.9911, 1e-4);
    EXPECT_DOUBLE_EQ(n.At("K", 3), 2e-5 + 60 + std::numbers::pi + 1);
    EXPECT_DOUBLE_EQ(n.At("DELTAT", 3), 2e-5);
}

TEST(StatementBlocks, OneBlockGetsTheElevenSourcesAfterIt) {
    TacsNet n;
    Statement(n, "TFORTRAN", "TIMEX", {0, 0}, {"Y"});
    // Build alone is enough here, because the list is complete before the first step is run.
    ASSERT_TRUE(n.Build(1e-4, 1e-3)) << n.error;
    const TSolverCompList& list = n.run->ControlList2;
    ASSERT_EQ(list.Count(), 12);
    EXPECT_NE(dynamic_cast<const TSolverFortran*>(list.Get(0)), nullptr);
    // The drawn block holds index 0, so source i of the table sits at i + 1. The order of the
    // table is checked along with its names.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(list.Get(i + 1)->GetNodeName(1), kTacsSources[static_cast<std::size_t>(i)].Name);
}

TEST(StatementBlocks, AGroupTwoBlockReadingTheTimeSignalLagsOneStep) {
    TacsNet n;
    TRorazodComp* pwm = n.Block("TPWM6E", {1050}, {"", "", "", "R:3", "F:6"});
    // Node 4 is renamed after the block is placed, so that the block reads TIMEX directly as its
    // input.
    drawn::DrawnCircuit::Name(pwm, 4, "TIMEX", 0);
    pwm->GetNode(4)->UserNamed = true;
    Statement(n, "FORTRAN1", "TIMEX", {98}, {"NOW"});
    const double dt = 1e-4;
    ASSERT_TRUE(n.Run(dt, 0.001)) << n.error;
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    const auto* block = dynamic_cast<const TSolverTACS*>(n.run->ControlList2.Get(0));
    ASSERT_NE(block, nullptr);
    // The run ends at step 10. State[1] holds the time the block read there, still 9 * dt, while
    // the statement below has 10 * dt in the same step.
    EXPECT_NEAR(block->State[1], 9 * dt, 1e-12) << "the time signal of the step before";
    EXPECT_NEAR(n.At("NOW", 10), 10 * dt, 1e-12) << "a statement reads its own time";
}

// A statement block that fails fails the run, as a model does: a text that
// does not compile stops it before it starts, naming the block, line and
// column; a run-time error ends it at its step, naming the block and the
// time. Neither leaves a signal of 0 standing for a result.
TEST(StatementBlocks, FailuresStopOrEndTheRun) {
    const struct {
        const char* name;
        const char* support;
        const char* text;
        const char* setUpError; // "" when the run starts
        const char* runError;   // the last message of a run that ends early
        int rows;               // steps recorded before the run ended
    } cases[] = {
        {"unknownName", "FORTRAN1", "2 +\r\n FOO", "Control block C0002 (FORTRAN1): line 2, column 2: Unknown identifier FOO at position 7", "", 0},
        {"unknownNameInAProduct", "FORTRAN1", "TIMEX*QQQ", "Control block C0002 (FORTRAN1): line 1, column 7: Unknown identifier QQQ at position 7", "", 0},
        {"badToken", "TFORTRAN", "1 + #", "Control block C0002 (TFORTRAN): line 1, column 5: Invalid character # at pos.5 (and more in the log)", "", 0},
        {"numberBeyondDouble", "FORTRAN1", "2*1E999", "Control block C0002 (FORTRAN1): line 1, column 3: Number 1E999 beyond the range of a Double at pos 3!", "", 0},
        {"divisionByZero", "FORTRAN1", "TIMEX/ZERO", "", "Run time error! Division by zero ZERO at line 1, column 6 in Control block C0002 (FORTRAN1) at time 0.0001", 0},
        {"divisionByZeroLater", "FORTRAN1", "1/(TIMEX-0.0005)", "", "Run time error! Division by zero - at line 1, column 2 in Control block C0002 (FORTRAN1) at time 0.0005", 4},
        {"indexOutside", "FORTRAN1", "TIMEX + C[100000]", "", "Run time error! Index 100000 out of range for C at line 1, column 9 in Control block C0002 (FORTRAN1) at time 0.0001", 0},
        // A call with another count of arguments than its function takes:
        // the surplus made no call, a missing one counted as 0.
        {"maxOfEight", "FORTRAN1", "MAX(9*C,2,3,4,5,6,7,8)", "Control block C0002 (FORTRAN1): line 1, column 1: Function MAX takes 1 to 7 arguments, 8 given at pos 1!", "", 0},
        {"minOfEight", "FORTRAN1", "1 + MIN(5,4,3,2,1,6,7,8)", "Control block C0002 (FORTRAN1): line 1, column 5: Function MIN takes 1 to 7 arguments, 8 given at pos 5!", "", 0},
        {"ifOfTwo", "FORTRAN1", "IF(C, 5)", "Control block C0002 (FORTRAN1): line 1, column 1: Function IF takes 3 arguments, 2 given at pos 1!", "", 0},
        {"atan2OfOne", "TFORTRAN", "ATAN2(TIMEX)", "Control block C0002 (TFORTRAN): line 1, column 1: Function ATAN2 takes 2 arguments, 1 given at pos 1!", "", 0},
        // A result that is no number ends the run, naming the function.
        {"acosBeyondOne", "FORTRAN1", "2 *\r\n ACOS(TIMEX*10000 - 0.5)", "", "Invalid floating-point operation in ACOS at line 2, column 2 in Control block C0002 (FORTRAN1) at time 0.0002", 1},
        {"atanhBeyondOne", "FORTRAN1", "ATANH(TIMEX*6000)", "", "Invalid floating-point operation in ATANH at line 1, column 1 in Control block C0002 (FORTRAN1) at time 0.0002", 1},
        // ATANH(1) is infinite by definition; no block writes it.
        {"atanhOfOne", "FORTRAN1", "ATANH(TIMEX*5000)", "", "The value INF of the statement is not finite in Control block C0002 (FORTRAN1) at time 0.0002", 1},
        {"overflowingPower", "FORTRAN1", "C**(TIMEX*1E7)", "", "Floating-point overflow in ** at line 1, column 3 in Control block C0002 (FORTRAN1) at time 0.0001", 0},
        {"rootOfNegativeOnTheSecondLine", "FORTRAN1", "2 +\r\n SQRT(TIMEX - 0.0003)", "", "Run time error! Root of negative number at line 2, column 2 in Control block C0002 (FORTRAN1) at time 0.0001", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TacsNet n;
        // This constant is drawn first and takes the name C0001, which is why the messages above
        // name the statement C0002. It also supplies the signal C that several of the texts read.
        n.Block("TCONST", {4}, {"C"});
        Statement(n, c.support, c.text, {98, 0}, {"Y"});
        if (*c.setUpError) {
            EXPECT_FALSE(n.Build(1e-4, 0.001));
            EXPECT_EQ(n.error, c.setUpError);
            continue;
        }
        // Run returns true for a run that starts and then ends early; the failure shows in Failed
        // and in the last message.
        ASSERT_TRUE(n.Run(1e-4, 0.001)) << n.error;
        EXPECT_TRUE(n.run->Failed);
        // This check must be fatal, as back() on an empty container is undefined.
        ASSERT_FALSE(n.run->Messages.empty());
        EXPECT_EQ(n.run->Messages.back(), c.runError);
        EXPECT_EQ(n.Steps(), c.rows);
    }
}

TEST(StatementBlocks, PlatformFailuresEndTheRunAndCompileStopsTheSetUp) {
    TacsNet bad;
    // The first step already fails: 0.0001 - 0.0005 gives the -0.0004 quoted in the message. The
    // block is the first one drawn here, hence C0001.
    Statement(bad, "FORTRAN1", "LOG(TIMEX - 0.0005)", {98}, {"Y"});
    ASSERT_TRUE(bad.Run(1e-4, 0.001)) << bad.error;
    EXPECT_TRUE(bad.run->Failed);
    ASSERT_FALSE(bad.run->Messages.empty());
    EXPECT_EQ(bad.run->Messages.back(), "Invalid floating-point operation (logarithm of -0.0004) in LOG at line 1, column 1 "
                                        "in Control block C0001 (FORTRAN1) at time 0.0001");
    TacsNet stop;
    // Twelve stray signs produce more errors than the compiler collects, so it gives up, and the
    // message carries the block but no line or column.
    Statement(stop, "FORTRAN1", "$$$$$$$$$$$$", {98}, {"Y"});
    EXPECT_FALSE(stop.Build(1e-4, 0.001));
    EXPECT_EQ(stop.error, "Control block C0001 (FORTRAN1): Too many error messages! Compilation of Model now stops.");
}

TEST(StatementBlocks, SignalsAreReachedByIndexWithinTheSignalVector) {
    TacsNet n;
    n.Block("TCONST", {4}, {"C"});
    // Index 1 on C reaches C itself, so indexing counts from 1, and the lower-case c is the same
    // signal: 4 + 4 = 8.
    Statement(n, "FORTRAN1", "C[1] + c", {98}, {"Y"});
    ASSERT_TRUE(n.Run(1e-4, 0.0005)) << n.error;
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    EXPECT_EQ(n.At("Y", 2), 8);
}

TEST(StatementBlocks, ARunGivenASeedDrawsTheSameNumbers) {
    const auto draws = [](uint64_t seed) {
        TacsNet n;
        Statement(n, "FORTRAN1", "RANDOM + GAUSS(0)", {98}, {"R"});
        // Build and Execute are called separately so that the seed is set after the set-up and
        // before the first draw. The check is not a fatal one because gtest's ASSERT macros cannot
        // be used in a function that returns a value.
        EXPECT_TRUE(n.Build(1e-4, 0.001)) << n.error;
        n.run->Context().Random.Seed(seed);
        n.run->Execute();
        return n.Series("R");
    };
    const std::vector<double> a = draws(11);
    EXPECT_EQ(a, draws(11));
    EXPECT_NE(a, draws(12));
    // Two successive steps must differ as well; a generator seeded afresh at each step would pass
    // the comparisons above with a constant series.
    EXPECT_NE(a.at(0), a.at(1));
}

} // namespace solver_tacs_statements_test
