// Product, function, logic and source blocks, the special signals, and the
// faults a block meets while stepping.
#include "TacsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace solver_tacs_blocks_test {

namespace {

using namespace tacstest;

// The search resumes one character after each hit, so overlapping matches count: "aa" is found
// twice in "aaa". The log checks below use whole lines, which cannot overlap.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

// A switches at 1.03 ms and B at 1.07 ms, both between step 10 (1.0 ms) and step 11 (1.1 ms). Y is
// true once both are on, so it takes B's instant; O is true from the first of them, so it takes
// A's.
TEST(LogicBlocks, AndReportsTheLaterInstantAndOrTheEarlier) {
    TacsNet n;
    n.Block("DC_01", {1, 0.00103, 0}, {"A"});
    n.Block("DC_01", {1, 0.00107, 0}, {"B"});
    n.Block("AND", {}, {"A", "B", "Y"});
    n.Block("OR", {}, {"A", "B", "O"});
    ASSERT_TRUE(n.Run(1e-4, 0.002)) << n.error;
    EXPECT_EQ(n.At("Y", 10), 0);
    EXPECT_EQ(n.At("Y", 11), 1);
    EXPECT_EQ(n.At("O", 11), 1);
    // ChangeAt gives the part of the step left after the change, measured back from the step's
    // end: (1.1 - 1.03) / 0.1 = 0.7 for A and (1.1 - 1.07) / 0.1 = 0.3 for B. A larger value
    // therefore means an earlier instant.
    EXPECT_NEAR(n.ChangeAt("A", 11), 0.7, 1e-9);
    EXPECT_NEAR(n.ChangeAt("B", 11), 0.3, 1e-9);
    EXPECT_NEAR(n.ChangeAt("Y", 11), 0.3, 1e-9);
    EXPECT_NEAR(n.ChangeAt("O", 11), 0.7, 1e-9);
    EXPECT_EQ(n.ChangeAt("Y", 12), 0) << "no change, no instant";
}

TEST(LogicBlocks, GreaterThanPlacesACrossingInTheMiddleAtOneHalf) {
    TacsNet n;
    // TIMEX grows by one step length a step and meets the level 1.05 ms halfway between steps 10
    // and 11, so the crossing has to be interpolated from the two inputs; neither of them switches
    // by itself.
    n.Block("GT", {}, {"TIMEX", "L", "Y"});
    n.Block("TCONST", {0.00105}, {"L"});
    ASSERT_TRUE(n.Run(1e-4, 0.002)) << n.error;
    EXPECT_EQ(n.At("Y", 10), 0);
    EXPECT_EQ(n.At("Y", 11), 1);
    EXPECT_NEAR(n.ChangeAt("Y", 11), 0.5, 1e-9);
}

TEST(Sources, PulseRampStepAndStepCounter) {
    TacsNet n;
    // Amplitude 1, period 10 ms, width 2 ms, first pulse at 5 ms: high from 5 to 7 ms, 15 to 17 ms
    // and 25 to 27 ms. The times sampled below keep at least 1 ms from each edge, so rounding at
    // an edge cannot decide the result.
    n.Block("PULSE_03", {1, 0.01, 0.002, 0.005, 0}, {"P"});
    // With a ramp time of 0 this is a plain step to 3. Its start at 2.05 ms lies between two grid
    // points, hence 0 at 2.0 ms and the full 3 at 2.1 ms.
    n.Block("RAMPSTEP", {3, 0, 0.00205, 0}, {"R", "", ""});
    const double dt = 1e-4;
    ASSERT_TRUE(n.Run(dt, 0.03)) << n.error;
    // Rounds to the nearest step, because a quotient such as 0.0021 / 1e-4 may come out just below
    // 21 and a plain cast would then read step 20.
    const auto at = [&](const char* name, double t) { return n.At(name, static_cast<int>(std::lround(t / dt))); };
    for (double t : {0.004, 0.008, 0.014, 0.018, 0.024})
        EXPECT_EQ(at("P", t), 0) << t;
    for (double t : {0.006, 0.016, 0.026})
        EXPECT_EQ(at("P", t), 1) << t;
    EXPECT_EQ(at("R", 0.002), 0);
    EXPECT_EQ(at("R", 0.0021), 3);
    EXPECT_EQ(n.At("ISTEP", 3), 3);
}

TEST(Sources, SixPulseFiringWithoutReferenceFollowsTheCarrierSign) {
    TacsNet n;
    // The one name F:6 stands for six nodes, read below as FA to FF. The reference inputs stay
    // unconnected, so the 1000 Hz carrier alone decides the firing.
    n.Block("TPWM6", {50, 0, -120, 120, 0, 1000}, {"", "", "", "", "F:6"});
    const double dt = 1e-5;
    ASSERT_TRUE(n.Run(dt, 0.003)) << n.error;
    for (int k = 1; k <= n.Steps(); ++k) {
        const double t = k * dt;
        const double phase = std::fmod(t, 1e-3) / 1e-3;
        // The carrier changes sign at phases 0 and 0.5 of its 1 ms period. About two steps on
        // either side are skipped, since rounding may put the change one step earlier or later
        // there.
        if (std::fabs(phase - 0.5) < 0.02 || phase < 0.02 || phase > 0.98)
            continue; // next to a carrier zero
        // In the second half of the carrier period FA, FB and FC are on, and FD, FE and FF are
        // their complement. At t = 0.7 ms the phase is 0.7, so FA is 1 and FD is 0.
        const double on = phase > 0.5 ? 1 : 0;
        for (const char* leg : {"FA", "FB", "FC"})
            EXPECT_EQ(n.At(leg, k), on) << leg << " " << t;
        for (const char* leg : {"FD", "FE", "FF"})
            EXPECT_EQ(n.At(leg, k), 1 - on) << leg << " " << t;
    }
}

TEST(Sources, StepSourceOpensAControlledSwitchAtItsStopInstant) {
    TacsNet n;
    // The stop instant, 2.55 ms, is placed halfway between steps 25 and 26, so that the switch's
    // logged time can be told apart from a grid time.
    n.Block("DC_01", {1, 0, 0.00255}, {"G"});
    TRorazodComp* sw = n.Other("SW_TACS", drawn::kSwitch, {{"Closed", "GIFU"}, {{"From", 1}, {"To", 1}, {"Control", 1}}});
    sw->SetDataValue(2, 1); // GIFU: the signal alone opens it, current or not
    drawn::DrawnCircuit::Name(sw, 1, "N2");
    drawn::DrawnCircuit::Name(sw, 3, "G");
    ASSERT_TRUE(n.Run(1e-4, 0.004, {}, "freq 50\nV N1 0 100 0 50 -1\nR N1 N2 10\n")) << n.error;
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    // The log must give the source's own instant, 0.00255, and not 0.0026, the first step at which
    // G reads 0.
    EXPECT_NE(n.run->Log().find("change state to 0 at 0.00255 seconds."), std::string::npos) << n.run->Log();
    EXPECT_EQ(n.At("G", 26), 0);
}

TEST(ProductBlocks, ProductOfTwoMatrixRampsWithinTheirStepsProduct) {
    TacsNet n;
    // A and B are ramps of slope 1 and 2, both unknowns solved in the same step as their product,
    // so the product has to be linearised around some pair of values.
    n.Block("INTEGRAL", {1}, {"UNITY", "A"});
    n.Block("INTEGRAL", {2}, {"UNITY", "B"});
    n.Block("MULT2", {}, {"A", "B", "P"});
    TRunSettings once;
    // A single control pass, so no second pass can hide an error in the product's row.
    once.IterateTACS = false;
    ASSERT_TRUE(n.Run(1e-3, 0.02, once)) << n.error;
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    for (int k = 2; k <= n.Steps(); ++k) {
        const double a = n.At("A", k), b = n.At("B", k);
        const double da = a - n.At("A", k - 1), db = b - n.At("B", k - 1);
        // Linearising a * b around the previous step's values misses the true product by exactly
        // da * db. Here da is 1e-3 and db is 2e-3, so the miss may reach 2e-6; the factor and the
        // 1e-15 allow for rounding.
        EXPECT_LE(std::fabs(n.At("P", k) - a * b), std::fabs(da * db) * (1 + 1e-9) + 1e-15) << k;
    }
    // Made again around the solved values, the product is the product of
    // the step's own values.
    EXPECT_NEAR(n.At("P", 10), n.At("A", 10) * n.At("B", 10), 1e-15);
}

// A math block whose input another block of the control matrix gives takes
// that input's solved value of the same step, from the first step on, with
// or without the second control pass; a chain of them too.
TEST(FunctionBlocks, BehindALinearBlockTakeTheSolvedValueOfTheStep) {
    // Each f is the relation expected between X and Y, not between the source and Y. SQRT-LOG is
    // no block name but a key for the chain that the loop below draws; DIV2, MULT2 and POW are
    // drawn there too, as they take two inputs.
    const struct {
        const char* support;
        double x; // the source's value, through a gain of 1 in a linear block
        double (*f)(double);
    } cases[] = {
        {"ABS", -0.7, [](double x) { return std::fabs(x); }},
        {"SQR", 1.3, [](double x) { return x * x; }},
        {"SQRT", 2, [](double x) { return std::sqrt(x); }},
        {"EXP", 0.5, [](double x) { return std::exp(x); }},
        {"LOG", 3, [](double x) { return std::log(x); }},
        {"LOG10", 3, [](double x) { return std::log10(x); }},
        {"SIN", 0.4, [](double x) { return std::sin(x); }},
        {"COS", 0.4, [](double x) { return std::cos(x); }},
        {"TAN", 0.4, [](double x) { return std::tan(x); }},
        {"COTAN", 0.4, [](double x) { return 1 / std::tan(x); }},
        {"ASIN", 0.3, [](double x) { return std::asin(x); }},
        {"ACOS", 0.3, [](double x) { return std::acos(x); }},
        {"ATAN", 2, [](double x) { return std::atan(x); }},
        {"SINH", 0.6, [](double x) { return std::sinh(x); }},
        {"COSH", 0.6, [](double x) { return std::cosh(x); }},
        {"TANH", 0.6, [](double x) { return std::tanh(x); }},
        {"DIV2", 4, [](double x) { return 1 / x; }},
        {"MULT2", 1.5, [](double x) { return x * x; }},
        {"POW", 2, [](double x) { return std::pow(x, 0.5); }},
        {"SQRT-LOG", 5, [](double x) { return std::log(std::sqrt(x)); }},
    };
    for (const bool iterate : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.support) + (iterate ? " with the second pass" : " in one pass"));
            TacsNet n;
            n.Block("DC_01", {c.x, 0, 0}, {"S"});
            // A gain of 1 leaves the value unchanged but makes X an unknown of the control matrix.
            // Fed straight from S, the function block would have a known input and the case would
            // prove nothing.
            n.Block("TRANSFK", {1, 0, 0}, {"X", "S", "", "", "", "", "", ""});
            const std::string support = c.support;
            if (support == "DIV2") {
                n.Block("DIV2", {}, {"UNITY", "X", "Y"});
            } else if (support == "MULT2") {
                n.Block("MULT2", {}, {"X", "X", "Y"});
            } else if (support == "POW") {
                // This exponent is the 0.5 written into the POW entry of the table; the two have
                // to change together.
                n.Block("TCONST", {0.5}, {"E"});
                n.Block("POW", {}, {"X", "E", "Y"});
            } else if (support == "SQRT-LOG") {
                // R is itself the result of a function block, so LOG needs SQRT's corrected value
                // of the same step, not just that of X.
                n.Block("SQRT", {}, {"X", "R"});
                n.Block("LOG", {}, {"R", "Y"});
            } else {
                n.Block(c.support, {}, {"X", "Y"});
            }
            TRunSettings settings;
            settings.IterateTACS = iterate;
            ASSERT_TRUE(n.Run(1e-4, 0.001, settings)) << n.error;
            ASSERT_FALSE(n.run->Failed) << n.run->Log();
            // Without a least number of steps, a run that ended early would pass the loop below
            // with little or nothing checked.
            ASSERT_GE(n.Steps(), 10);
            for (int k = 1; k <= n.Steps(); ++k) {
                const double x = n.At("X", k), want = c.f(x);
                EXPECT_EQ(x, c.x) << k;
                // The tolerance is relative for results above 1 and absolute below: 2.25 from
                // MULT2 may be off by 2.25e-12, while a result near 0.6 may be off by 1e-12.
                EXPECT_NEAR(n.At("Y", k), want, 1e-12 * std::max(1.0, std::fabs(want))) << k;
            }
        }
}

// A quotient whose divisor another matrix block solves to 0 logs the
// division and keeps its row, in one pass, as with a known divisor.
TEST(FunctionBlocks, QuotientByASolvedZeroIsLoggedAndKeepsItsRow) {
    TacsNet n;
    n.Block("DC_01", {0, 0, 0}, {"S"});
    n.Block("TRANSFK", {1, 0, 0}, {"X", "S", "", "", "", "", "", ""});
    n.Block("DIV2", {}, {"UNITY", "X", "Q"});
    TRunSettings once;
    once.IterateTACS = false;
    ASSERT_TRUE(n.Run(1e-3, 0.005, once)) << n.error;
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    for (int k = 1; k <= n.Steps(); ++k)
        EXPECT_EQ(n.At("Q", k), 0) << k;
    // One line a step (and the start's): the row is made again once, around
    // the solved 0, not fifty times.
    const int lines = Count(n.run->Log(), "ERROR/ERROR/ERROR/ERROR Division by zero in TACS\r\n");
    EXPECT_GE(lines, n.Steps());
    EXPECT_LE(lines, n.Steps() + 1);
}

// A function block whose solved input lies outside its domain still ends
// the run at that step, naming the block.
TEST(FunctionBlocks, BehindALinearBlockOutsideTheDomainEndTheRun) {
    TacsNet n;
    n.Block("DC_01", {3, 0, 0}, {"S"});
    // T joins at 0.45 ms and takes X from 3 to 3 - 5 = -2. Step 5, at 0.5 ms, is the first to see
    // it, which is the time expected in the message.
    n.Block("DC_01", {-5, 0.00045, 0}, {"T"});
    n.Block("TRANSFK", {1, 0, 0}, {"X", "S", "T", "", "", "", "", ""});
    n.Block("LOG", {}, {"X", "Y"});
    // Run still returns true here: a fault met while stepping shows in run->Failed, not in the
    // return value, so both are checked.
    ASSERT_TRUE(n.Run(1e-4, 0.001)) << n.error;
    ASSERT_TRUE(n.run->Failed);
    ASSERT_FALSE(n.run->Messages.empty());
    EXPECT_NE(n.run->Messages.back().find("(LOG) at time 0.0005"), std::string::npos) << n.run->Messages.back();
}

TEST(ProductBlocks, DivisionByZeroIsLoggedAndKeepsTheRow) {
    TacsNet n;
    // D is 1 through step 2 and 0 from step 3, as it stops at 2.05 ms. The row kept is the one
    // made with divisor 1, so Q stays at 1 / 1 = 1. Steps 3 to 6, with one pass each, give the
    // four log lines counted at the end.
    n.Block("DC_01", {1, 0, 0.00205}, {"D"});
    n.Block("DIV2", {}, {"UNITY", "D", "Q"});
    TRunSettings once;
    once.IterateTACS = false;
    ASSERT_TRUE(n.Run(1e-3, 0.006, once)) << n.error;
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    for (int k = 1; k <= n.Steps(); ++k)
        EXPECT_EQ(n.At("Q", k), 1) << k;
    // The divisor is 0 from step 3 on: one line a pass.
    EXPECT_EQ(Count(n.run->Log(), "ERROR/ERROR/ERROR/ERROR Division by zero in TACS\r\n"), 4);
}

namespace {

struct FaultCase {
    // Used as the suffix of the test's name, so it must be unique in the table and hold just
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    const char* support;
    double input;
};

class StepFaults : public ::testing::TestWithParam<FaultCase> {};

} // namespace

TEST_P(StepFaults, EndTheRunNamingBlockAndTime) {
    const FaultCase& c = GetParam();
    TacsNet n;
    n.Block("TCONST", {c.input}, {"X"});
    // The conversion to std::string matters: comparing the two char pointers directly would
    // compare addresses, not text.
    if (std::string(c.support) == "POW") {
        n.Block("TCONST", {0.5}, {"E"});
        n.Block("POW", {}, {"X", "E", "Y"});
    } else {
        n.Block(c.support, {}, {"X", "Y"});
    }
    ASSERT_TRUE(n.Run(1e-3, 0.005)) << n.error;
    ASSERT_TRUE(n.run->Failed);
    ASSERT_FALSE(n.run->Messages.empty());
    const std::string& m = n.run->Messages.back();
    // The brackets are part of the search text, so that LOG is not satisfied by a message about
    // LOG10.
    EXPECT_NE(m.find(std::string("(") + c.support + ")"), std::string::npos) << m;
    // The input is a constant outside the domain, so the fault must come at the very first step, 1
    // ms.
    EXPECT_NE(m.find("at time 0.001"), std::string::npos) << m;
}

INSTANTIATE_TEST_SUITE_P(Table, StepFaults,
                         ::testing::Values(FaultCase{"RootOfANegative", "SQRT", -1},
                                           FaultCase{"LogarithmOfANegative", "LOG", -2},
                                           FaultCase{"ArcSineOutsideItsRange", "ASIN", 2},
                                           FaultCase{"PowerOfANegativeBase", "POW", -2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpecialSignals, FollowTheDrawnBlocksAndComeOnlyWithThem) {
    TacsNet n;
    n.Block("DC_01", {1, 0, 0}, {"A"});
    n.Block("TCONST", {2}, {"B"});
    n.Block("LO_PASS", {1, 1e-3}, {"A", "C"});
    // Building is enough, because the lists are complete before the first step.
    ASSERT_TRUE(n.Build(1e-3, 0.002)) << n.error;
    const TSolverCompList& list = n.run->ControlList2;
    // Two drawn sources, A and B, and the eleven special signals. The names are compared by index,
    // so a new or moved signal means changing both the count and the array.
    ASSERT_EQ(list.Count(), 13);
    const char* names[] = {"A",    "B",     "TIMEX", "ISTEP",  "DELTAT", "FREQHZ", "OMEGAR",
                           "ZERO", "MINUS1", "PLUS1", "UNITY", "INFNTY", "PI"};
    for (int i = 0; i < 13; ++i) {
        ASSERT_FALSE(list.Get(i)->NodeRefs.empty()) << i;
        EXPECT_EQ(list.Get(i)->NodeRefs[0]->Name, names[i]) << i;
    }
    // The low-pass is the one drawn block that is kept out of the list above.
    EXPECT_EQ(n.run->ControlList0.Count(), 1);

    // A circuit with no control block must get no special signals at all.
    TacsNet plain;
    ASSERT_TRUE(plain.Build(1e-3, 0.002, {}, "V N1 0 1 0 50 -1\nR N1 0 10\n")) << plain.error;
    EXPECT_EQ(plain.run->ControlList2.Count(), 0);
    EXPECT_EQ(plain.run->SignalCount, 0);
}

TEST(SpecialSignals, TakeTheRunsFrequencyAndStep) {
    TacsNet n;
    n.Block("TCONST", {1}, {"A"});
    TRunSettings s;
    // Set away from 50 Hz so that a fixed frequency would show: OMEGAR must be 2 pi 60, about 377.
    s.SysFreq = 60;
    ASSERT_TRUE(n.Run(2e-4, 0.001, s)) << n.error;
    for (int k = 1; k <= n.Steps(); ++k) {
        EXPECT_DOUBLE_EQ(n.At("OMEGAR", k), 2 * std::numbers::pi * 60);
        EXPECT_EQ(n.At("FREQHZ", k), 60);
        EXPECT_EQ(n.At("DELTAT", k), 2e-4);
        EXPECT_DOUBLE_EQ(n.At("TIMEX", k), k * 2e-4);
        EXPECT_EQ(n.At("ISTEP", k), k);
        // The largest finite double, not an IEEE infinity.
        EXPECT_EQ(n.At("INFNTY", k), 1.7976931348623157e308);
        EXPECT_EQ(n.At("MINUS1", k), -1);
        EXPECT_EQ(n.At("PI", k), std::numbers::pi);
    }
}

TEST(SpecialSignals, InitialValueStartsASignalWithOrWithoutASteadyState) {
    for (const bool network : {true, false}) {
        TacsNet n;
        // The accumulator adds UNITY once a step, so starting from 5 it reads 6 at step 1 and 5 +
        // k at step k. A lost initial value would give k, and one applied a step late would be off
        // by one.
        n.Block("INIT_T", {5}, {"N"});
        n.Block("DEVICE65", {98, 0}, {"N", "UNITY", "", "", "", "", "", ""});
        ASSERT_TRUE(n.Run(1e-3, 0.004, {}, network ? "V N1 0 1 0 50 -1\nR N1 0 10\n" : "")) << n.error;
        ASSERT_FALSE(n.run->Failed) << n.run->Log();
        for (int k = 1; k <= n.Steps(); ++k)
            EXPECT_EQ(n.At("N", k), 5 + k) << network << " " << k;
    }
}

} // namespace solver_tacs_blocks_test
