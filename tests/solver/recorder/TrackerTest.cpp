// The writer and extractor models: their extremes from 0, modes, windows,
// the phasor writer's entry order, captions and the result lines of a
// series.
#include "tests/solver/recorder/RecorderFixture.h"

#include "solver/elements/scripts/SolverTracker.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tracker_test {

using namespace recordertest;

using Tracker = TDriven<TSolverTracker>;

struct Ran {
    TKeptWriteBack w;
    std::string line;
};

// Runs `support` with `data` on `positions` inputs for 0.02 s, then stores
// run `runNo` into `w`.
std::string RunTracker(TKeptWriteBack& w, const std::string& support, std::vector<double> data, int positions,
                       std::function<double(int, double)> input, int runNo = 1)
{
    TRunBench b(1e-4, 0.02);
    b.run.WriteBack = &w;
    // As a series hands its runs back: run 1 first.
    b.run.FirstResult = runNo <= 1;
    TRorazodModel drawn(nullptr);
    TDrawnData d = ScriptDrawn(support, std::move(data), positions, positions);
    d.Comp = &drawn;
    Tracker e(b.run, d);
    e.Input = std::move(input);
    e.Prepare();
    e.Drive(1e-4, 0.02);
    e.StoreResults(runNo);
    return w.Text;
}

double Sine(int pos, double t) { return (pos + 1) * 3 * std::sin(2 * M_PI * 50 * t) - pos; }

TEST(Tracker, AMaximumOfANegativeInputIsZero)
{
    TKeptWriteBack w;
    EXPECT_EQ(RunTracker(w, "WRITEMAXMIN", {7, 1, 0}, 1, [](int, double) { return -3.0; }), "0 7 KNT=1\r\n");
    EXPECT_EQ(RunTracker(w, "writemaxmin.sup", {7, -1, 0}, 1, [](int, double) { return -3.0; }, 2),
              "0 7 KNT=1\r\n-3 7 KNT=2\r\n");
    EXPECT_EQ(w.Captions, 0);
}

TEST(Tracker, ExtractModesCaptionAndWindowAfterTheEnd)
{
    // 1 value, 2 divisor, 3 mode, 4 start, 5 stop, 6 run shown, 7 digits.
    TKeptWriteBack w;
    RunTracker(w, "EXTRACT1", {5, 2, 2, 0, 1, 1, 4}, 2, Sine);
    EXPECT_EQ(w.Text, "3 7 5 KNT=1\r\n");
    EXPECT_EQ(w.Caption, "1.5\r\n3.5");
    TKeptWriteBack m;
    RunTracker(m, "EXTRACT3", {5, 2, 0, 0, 1, 2, 4}, 2, Sine);
    EXPECT_EQ(m.Text, "-3 -7 5 KNT=1\r\n");
    EXPECT_EQ(m.Captions, 0); // run 2 shows the caption, not run 1
    RunTracker(m, "EXTRACT3", {5, 2, 0, 0, 1, 2, 4}, 2, Sine, 2);
    EXPECT_EQ(m.Caption, "-1.5\r\n-3.5");
    TKeptWriteBack late;
    RunTracker(late, "EXTRACT1", {5, 1, 1, 1, 2, 1, 4}, 2, Sine);
    EXPECT_EQ(late.Text, "0 0 5 KNT=1\r\n");
}

TEST(Tracker, PhasorEntriesForTwoAndSixPositions)
{
    const auto input = [](int pos, double t) { return 10.0 * pos + (t >= 0.0049 ? 1 : 0); };
    TKeptWriteBack two;
    RunTracker(two, "WRITEPHASOR", {2, 0.005}, 2, input);
    EXPECT_EQ(two.Text, "11 1\r\n");
    TKeptWriteBack six;
    RunTracker(six, "WRITEPHASOR", {6, 0.005}, 6, input);
    EXPECT_EQ(six.Text, "31 1\r\n41 11\r\n51 21\r\n");
}

TEST(Tracker, ScreenCaptionAfterRunOneOnlyAndMonteCarlo)
{
    TKeptWriteBack w;
    RunTracker(w, "WRITESCREEN", {2, 1, 0, 1}, 2, Sine);
    EXPECT_EQ(w.Caption, "2.5");
    RunTracker(w, "WRITESCREEN", {4, 1, 0, 1}, 2, Sine, 2);
    EXPECT_EQ(w.Captions, 1);
    // The blank after the last value stays before the run number.
    EXPECT_EQ(w.Text, "3 5  KNT=1\r\n3 5  KNT=2\r\n");
    TKeptWriteBack mc;
    RunTracker(mc, "WRITEMONTECARLO", {0, -1, 0}, 2, Sine);
    EXPECT_EQ(mc.Text, "-7 -1\r\n");
    TKeptWriteBack other;
    RunTracker(other, "OTHER", {}, 2, Sine);
    EXPECT_EQ(other.Text, "0 0  KNT=1\r\n");
}

} // namespace tracker_test
