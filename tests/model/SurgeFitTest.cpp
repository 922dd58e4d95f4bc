// The surge source fit beside a scipy reference made from the waveform
// formulas: times at levels against brentq, fitted parameters re-measured on
// a dense grid, and the final objective against scipy's L-BFGS-B.
#include "CircuitFixture.h"

#include "model/components/Source.h"
#include "numerics/SurgeFit.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace {

using namespace rz;

// Runs the reference script and returns its output as rows of numbers. A failed run is recorded
// but does not stop the test, so callers check the row count before they index.
std::vector<std::vector<double>> reference(std::vector<std::string> args)
{
    args.insert(args.begin(), (testsupport::sourceDir() / "tests/tools/surge_fit_ref.py").string());
    // Both inserts go to the front, so the interpreter, added last, comes first: python, script,
    // then the caller's arguments.
    args.insert(args.begin(), testsupport::python());
    std::string out;
    EXPECT_EQ(testsupport::runCommand(args, &out, false), 0) << out;
    return testsupport::numberRows(out);
}

std::string text(double x)
{
    std::ostringstream s;
    // 17 significant digits bring a double back unchanged, so the script computes with the same
    // values as the code under test.
    s.precision(17);
    s << x;
    return s.str();
}

const char* supportName(int w)
{
    return w == swHeidler ? "HEIDLERF" : w == swTwoExp ? "TWOEXPF" : "STANDLERF";
}

// A surge source of the waveform with the data layout of its support file.
TRorazodSource* addSource(test::TestCircuit& c, int w, double tf, double th, int definition, double n = 10)
{
    auto* s = new TRorazodSource(&c.list);
    c.list.AddObject(s);
    s->SupportName = QString::fromLatin1(supportName(w));
    s->Kind = 5;
    // HEIDLERF has one item more than the other two, the exponent n at place 5, which moves the
    // items behind it.
    const int count = w == swHeidler ? 12 : 11;
    s->SetDataCount(count);
    for (int i = 1; i <= count; ++i)
        s->SetDataValue(i, 0);
    s->SetDataValue(3, tf);
    s->SetDataValue(4, th);
    if (w == swHeidler)
        s->SetDataValue(5, n);
    // Counted from the end to allow for that extra item: place 6 of 12 for HEIDLERF, place 5 of 11
    // for the others.
    s->SetDataValue(count - 6, definition);
    // Marks in the result items: a fit has to overwrite them, and a refused fit must leave them
    // standing, which later tests check by -8 and -9.
    s->SetDataValue(8, -7);
    s->SetDataValue(9, -8);
    s->SetDataValue(10, -9);
    return s;
}

// One waveform with its two time parameters and its exponent; the cases below give n as 0 where
// the waveform is not Heidler's.
struct TimesCase {
    int w;
    double x1, x2, n;
};

TEST(SurgeFit, TimeAtLevelMatchesBrentq)
{
    const std::vector<TimesCase> cases = {{swHeidler, 2.4, 497.6, 10}, {swHeidler, 8, 60, 4},
                                          {swTwoExp, 0.6, 50, 0},      {swTwoExp, 4, 20, 0},
                                          {swStandler, 1.5, 10, 0},      {swStandler, 0.5, 40, 0},
                                          {swStandler, 0.12, 46, 0},   {swStandler, 3, 5, 0}};
    std::vector<std::string> args = {"times"};
    for (const auto& c : cases)
        for (double v : {double(c.w), c.x1, c.x2, c.n})
            args.push_back(text(v));
    const auto rows = reference(args);
    ASSERT_EQ(rows.size(), cases.size());
    // The order must match the columns of the script's rows, since level k is compared with column
    // k.
    const double levels[] = {0.1, 0.3, 0.5, 0.9, 1.0};
    for (size_t i = 0; i < cases.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 5u);
        for (int k = 0; k < 5; ++k) {
            const double got = SurgeTimeAtLevel(cases[i].w, levels[k], cases[i].x1, cases[i].x2, cases[i].n);
            // The tolerance is relative: a reference time of 20 allows a difference of 0.002.
            EXPECT_NEAR(got, rows[i][k], 1e-4 * rows[i][k]) << "case " << i << " level " << levels[k];
        }
    }
}

TEST(SurgeFit, TimeAtLevelFailuresTakeTheLargeTime)
{
    // Equal time constants: the peak of the double exponential divides 0 by 0.
    EXPECT_DOUBLE_EQ(SurgeTimeAtLevel(swTwoExp, 0.5, 3, 3, 0), 0.5 * 9999);
    // For this waveform the large time is also scaled by the second parameter: 0.1 * 9999 * 7 =
    // 6999.3.
    EXPECT_DOUBLE_EQ(SurgeTimeAtLevel(swStandler, 0.1, 0, 7, 0), 0.1 * 9999 * 7);
    EXPECT_DOUBLE_EQ(SurgeTimeAtLevel(swHeidler, 0.9, 1, 0, 2), 0.9 * 9999);
    // No waveform at all is not a failure of this kind and answers 0 instead of the large time.
    EXPECT_EQ(SurgeTimeAtLevel(swNone, 0.5, 1, 2, 3), 0);
}

// Fits three waveforms with four front-time definitions and two pairs of times, 24 fits in all,
// and then has one run of the script judge them together.
TEST(SurgeFit, FittedParametersMeetTheTimes)
{
    struct Fit {
        int w, def;
        double tf, th, n, v8, v9, v10, objective;
    };
    std::vector<Fit> fits;
    for (int w : {swHeidler, swTwoExp, swStandler})
        for (int def : {0, 10, 30, 50})
            for (auto [tf, th] : {std::pair{1.2e-6, 50e-6}, std::pair{8e-6, 20e-6}}) {
                test::TestCircuit c;
                TRorazodSource* s = addSource(c, w, tf, th, def);
                // With messages off a poor fit also answers true, so this line says little about
                // quality; the comparison with the reference does that.
                EXPECT_TRUE(s->FitSurgeParameters(false));
                fits.push_back({w, def, tf, th, w == swHeidler ? 10.0 : 0.0, s->GetDataValue(8), s->GetDataValue(9),
                                s->GetDataValue(10), s->LastFitObjective});
            }
    std::vector<std::string> args = {"check"};
    for (const Fit& f : fits)
        for (double v : {double(f.w), double(f.def), f.tf, f.th, f.n, f.v8, f.v9, f.v10})
            args.push_back(text(v));
    const auto rows = reference(args);
    ASSERT_EQ(rows.size(), fits.size());
    for (size_t i = 0; i < fits.size(); ++i) {
        const Fit& f = fits[i];
        SCOPED_TRACE(::testing::Message() << supportName(f.w) << " definition " << f.def << " " << f.tf << "/"
                                          << f.th << " objective " << f.objective << " scipy " << rows[i][0] << " stored " << f.v8 << " " << f.v9 << " " << f.v10);
        // The re-measured error may exceed the root of the objective by 1e-3 at most: an objective
        // of 0.0001 allows 0.011.
        EXPECT_LE(rows[i][1], std::sqrt(f.objective) + 1e-3);
        // A small objective is demanded just where scipy reaches one, so times that the waveform
        // cannot meet do not fail the test.
        if (rows[i][0] < 0.001) {
            EXPECT_LT(f.objective, 0.001);
        }
    }
}

TEST(SurgeFit, HeidlerStandardImpulse)
{
    test::TestCircuit c;
    TRorazodSource* s = addSource(c, swHeidler, 1.2e-6, 50e-6, 0);
    s->SetDataValue(12, 1);
    EXPECT_TRUE(s->PrepareRun("/tmp/", 1, true, true));
    EXPECT_NEAR(s->GetDataValue(9), 1.2e-6, 1e-9);
    // Item 10 holds (x1 + x2) / 10 in seconds, so x2 has to be worked back: 7e-6 with x1 = 1.2
    // gives 70 - 1.2 = 68.8 microseconds.
    const double x1 = s->GetDataValue(9) * 1e6, x2 = s->GetDataValue(10) * 1e6 * 10 - x1;
    EXPECT_NEAR(SurgeTimeAtLevel(swHeidler, 0.5, x1, x2, 10), 50, 0.05);
    EXPECT_TRUE(c.ui.messages().isEmpty());
}

TEST(SurgeFit, PrepareRunNeedsTheFittingSwitch)
{
    test::TestCircuit c;
    TRorazodSource* s = addSource(c, swHeidler, 1.2e-6, 50e-6, 0);
    s->SetDataValue(12, 0);
    EXPECT_FALSE(s->PrepareRun("/tmp/", 1, true, true));
    // The mark from addSource is still there, so no fit was written while the switch was 0.
    EXPECT_EQ(s->GetDataValue(9), -8);
    // Not forced and no Variables used: fitted all the same, since what the
    // component holds may be the fit of other times.
    s->SetDataValue(12, 1);
    EXPECT_TRUE(s->PrepareRun("/tmp/", 1, false, true));
    EXPECT_NEAR(s->GetDataValue(9), 1.2e-6, 1e-9);
}

TEST(SurgeFit, TwoExpDefinition10SlowRateIsSmaller)
{
    test::TestCircuit c;
    TRorazodSource* s = addSource(c, swTwoExp, 1.2e-6, 50e-6, 10);
    s->FitSurgeParameters(false);
    // Compared by size, so the signs with which the two rates are stored do not matter.
    EXPECT_LT(std::abs(s->GetDataValue(8)), std::abs(s->GetDataValue(9)));
}

TEST(SurgeFit, UnknownDefinitionGivesConstantObjective)
{
    test::TestCircuit c;
    TRorazodSource* s = addSource(c, swStandler, 1.2e-6, 50e-6, 20);
    // Definition 20 is not among those the fit knows, so the error is 2 whatever the parameters
    // are. The minimiser has no slope to follow and ends at that same 2.
    EXPECT_EQ(s->ShapeError(1, 2), 2);
    EXPECT_EQ(s->ShapeError(0.3, 70), 2);
    // Without messages the failed fit still answers true and shows nothing.
    EXPECT_TRUE(s->FitSurgeParameters(false));
    EXPECT_TRUE(c.ui.messages().isEmpty());
    // With messages the user is told.
    EXPECT_FALSE(s->FitSurgeParameters(true));
    ASSERT_EQ(c.ui.messages().size(), 1);
    EXPECT_TRUE(c.ui.messages()[0].startsWith("Not able to fit accurately to given parameters.\n"));
    EXPECT_TRUE(c.ui.messages()[0].contains("Minimum of object function: 2"));
}

TEST(SurgeFit, NonPositiveTimesAreWrongParameters)
{
    for (auto [tf, th] : {std::pair{0.0, 50e-6}, std::pair{1.2e-6, -1.0}}) {
        test::TestCircuit c;
        TRorazodSource* s = addSource(c, swHeidler, tf, th, 0);
        EXPECT_FALSE(s->FitSurgeParameters(true));
        EXPECT_EQ(s->LastFitCode, -1);
        // The marks stay, so wrong times are refused before anything is written to the result
        // items.
        EXPECT_EQ(s->GetDataValue(9), -8);
        EXPECT_EQ(s->GetDataValue(10), -9);
        ASSERT_EQ(c.ui.messages().size(), 1);
        EXPECT_TRUE(c.ui.messages()[0].contains("\nWrong parameters were specified\n"));
    }
}

TEST(SurgeFit, EscapeStopsTheMinimiser)
{
    test::TestCircuit c;
    TRorazodSource* s = addSource(c, swTwoExp, 1.2e-6, 50e-6, 0);
    int asked = 0;
    // The callback answers true at the first question. A count of 1 shows that the minimiser
    // stopped there and did not ask again.
    s->FitSurgeParameters(false, [&] { return ++asked >= 1; });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(s->LastFitCode, 0);
}

} // namespace

// The names of rz still resolve out here, because the using directive inside the unnamed namespace
// also reaches the code that follows it.
TEST(SurgeFit, HeidlerOfTheLibraryLayoutTakesItsDefinitionFromTheItemBeforeItsStart)
{
    // The library's HEIDLERF: Type, Amp, T_f, T_h, n, T_fit, Tsta, Tsto,
    // tau1, tau2, Fitting; its exponent 2 is no front-time definition.
    test::TestCircuit c;
    auto* s = new TRorazodSource(&c.list);
    c.list.AddObject(s);
    s->SupportName = QStringLiteral("HEIDLERF");
    s->Kind = 5;
    s->SetDataCount(11);
    // Item 5 is the exponent 2 and item 6 the definition 0. Counting six back from the end, as
    // addSource does, would land on item 5 in this layout of 11 items and take 2 for the
    // definition.
    const double data[] = {-1, 10e3, 1.2e-6, 50e-6, 2, 0, 0, 1, 0, 0, 1};
    for (int i = 1; i <= 11; ++i)
        s->SetDataValue(i, data[i - 1]);
    EXPECT_EQ(s->DefinitionCode(), 0);
    EXPECT_TRUE(s->FitSurgeParameters(true));
    EXPECT_TRUE(c.ui.messages().isEmpty());
    EXPECT_NEAR(s->GetDataValue(9), 1.2e-6, 1e-9);
}
