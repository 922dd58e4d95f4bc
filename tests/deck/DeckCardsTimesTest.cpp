// The case's times in seconds, which cards that need a time take instead of
// the header's DeltaT and Tmax: with IntegerDT and a whole DeltaT those count
// samples per period and periods.
#include "deck/ZodFile.h"
#include "tests/model/CircuitFixture.h"

#include <gtest/gtest.h>

namespace deck_cards_times_test {

using namespace rz;

TEST(DeckCardsTimes, SecondsAndStepCountsFromTheHeader)
{
    const struct {
        const char* name;
        bool integerDT;
        double deltaT, tmax, sysFreq;
        bool periods;
        double step, end;
        int64_t steps;
    } cases[] = {
        {"seconds", false, 1e-6, 0.001, 50, false, 1e-6, 0.001, 1000},
        {"whole step without the setting", false, 200, 10, 50, false, 200, 10, 0},
        {"samples per period", true, 200, 10, 50, true, 1e-4, 0.2, 2000},
        {"samples per period at 60 Hz", true, 100, 3, 60, true, 1.0 / 6000, 0.05, 300},
        {"fractional step stays seconds", true, 2e-6, 0.01, 50, false, 2e-6, 0.01, 5000},
        {"halves round to even", false, 0.25, 0.625, 50, false, 0.25, 0.625, 2},
    };
    for (const auto& c : cases) {
        rz::test::TestCircuit circuit;
        TZodFile zod(circuit.vars, TZodOptions{});
        zod.Header.IntegerDT = c.integerDT;
        zod.Header.DeltaT = c.deltaT;
        zod.Header.Tmax = c.tmax;
        zod.Header.SysFreq = c.sysFreq;
        EXPECT_EQ(zod.CountsPeriods(), c.periods) << c.name;
        EXPECT_DOUBLE_EQ(zod.StepSeconds(), c.step) << c.name;
        EXPECT_DOUBLE_EQ(zod.EndSeconds(), c.end) << c.name;
        EXPECT_EQ(zod.StepCount(), c.steps) << c.name;
    }
}

TEST(DeckCardsTimes, UnknowableTimesStopTheDeck)
{
    rz::test::TestCircuit circuit;
    TZodFile zod(circuit.vars, TZodOptions{});
    zod.Header.IntegerDT = false;
    zod.Header.DeltaT = 0;
    EXPECT_THROW(zod.StepCount(), EDeckError);
    // Samples per period without a power frequency have no length in seconds.
    zod.Header.IntegerDT = true;
    zod.Header.DeltaT = 200;
    zod.Header.SysFreq = 0;
    EXPECT_THROW(zod.StepSeconds(), EDeckError);
    EXPECT_THROW(zod.EndSeconds(), EDeckError);
    zod.Header.SysFreq = 50;
    zod.Header.DeltaT = 0;
    EXPECT_THROW(zod.StepSeconds(), EDeckError);
    EXPECT_THROW(zod.StepCount(), EDeckError);
}

}  // namespace deck_cards_times_test
