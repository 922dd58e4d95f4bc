// The recorder in a run: samples at its own rate by interpolation between
// steps, its channel counts, the first sample instant, what it hands to the
// drawn recorder after each run, and a merged series whose runs end out of
// order.
#include "tests/support/SpinUntil.h"
#include "tests/solver/recorder/RecorderFixture.h"

#include "model/Objects.h"
#include "model/Variables.h"
#include "services/ScriptedUiServices.h"
#include "solver/CircuitRun.h"
#include "solver/SolverController.h"
#include "solver/elements/scripts/SolverCOMTRADE.h"
#include "solver/elements/scripts/SolverTracker.h"
#include "tests/solver/SolverRunFixture.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace recorder_element_test {

using namespace recordertest;
namespace fs = std::filesystem;

using Recorder = TDriven<TSolverCOMTRADE>;

// Data: 1 rate, 2 analog, 3 digital, 5 first sample.
TDrawnData RecorderDrawn(const std::string& support, double rate, int analog, int digital, double first = 0)
{
    // A three-phase channel set takes three terminals and a one-phase set takes one, and only the
    // exact name "COMTRADE" counts as three-phase. Two analog sets and one digital set give 3 * (2
    // + 1) = 9 there, and 3 for "COMTRADE1".
    const int f = support == "COMTRADE" ? 3 : 1;
    return ScriptDrawn(support, {rate, double(analog), double(digital), 0, first}, f * (analog + digital),
                       f * (analog + digital));
}

std::vector<std::vector<double>> Lines(std::string text)
{
    // A sample row separates its numbers with commas, and blanks in their place let the shared row
    // reader split it. Each row is then the time, the analog values and the digital values, in
    // that order.
    std::replace(text.begin(), text.end(), ',', ' ');
    return testsupport::numberRows(text);
}

double Wave(int pos, double t) { return pos == 0 ? 100 * std::sin(2 * M_PI * 50 * t) + 3 : (t > 0.0042 ? 1 : 0); }

TEST(RecorderElement, ARateOfOneStepTakesTheInputs)
{
    // With the sampling rate at 1 / dt each sample instant falls on a step, so no interpolation
    // enters and the recorded values must be the inputs themselves.
    const double dt = 1e-4;
    TRunBench b(dt, 0.01);
    Recorder e(b.run, RecorderDrawn("COMTRADE1", 1 / dt, 1, 1));
    e.Input = Wave;
    e.Prepare();
    e.Drive(dt, 0.01);
    const auto rows = Lines(e.Samples);
    // Both ends of the run are sampled: 0.01 s at 10000 samples a second gives 100 intervals and
    // so 101 rows.
    ASSERT_EQ(rows.size(), 101u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        ASSERT_EQ(rows[k].size(), 3u);
        EXPECT_NEAR(rows[k][0], k * dt, 1e-12);
        EXPECT_NEAR(rows[k][1], Wave(0, k * dt), 1e-9) << k;
        EXPECT_EQ(rows[k][2], Wave(1, k * dt)) << k;
    }
}

TEST(RecorderElement, AHigherRateLiesOnStraightLinesBetweenSteps)
{
    // Four samples to a step put three of them between each pair of steps. A run of 0.005 s has 50
    // steps, so 200 intervals and 201 rows.
    const double dt = 1e-4;
    TRunBench b(dt, 0.005);
    Recorder e(b.run, RecorderDrawn("COMTRADE1", 4 / dt, 1, 0));
    e.Input = Wave;
    e.Prepare();
    e.Drive(dt, 0.005);
    const auto rows = Lines(e.Samples);
    ASSERT_EQ(rows.size(), 201u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const double t = k * dt / 4;
        EXPECT_NEAR(rows[k][0], t, 1e-12);
        // The small addition keeps a quotient that lands just under a whole number on its own
        // step. For k = 6 the time is 1.5 steps, so s = 1 and frac = 0.5, and the expected value
        // is the mean of the inputs at steps 1 and 2. The sine itself would differ from that,
        // since it is curved between the steps.
        const double s = std::floor(t / dt + 1e-9), frac = t / dt - s;
        const double expected = Wave(0, s * dt) + frac * (Wave(0, (s + 1) * dt) - Wave(0, s * dt));
        EXPECT_NEAR(rows[k][1], expected, 1e-9) << k;
    }
}

TEST(RecorderElement, FirstSampleRoundsDownAndChannelCounts)
{
    TRunBench b(1e-4, 0.01);
    // The first sample is asked for at 3.75 sampling intervals of 1 ms. It moves down to the
    // third, 0.003 s, and not to the nearest, which would be 0.004 s.
    Recorder e(b.run, RecorderDrawn("COMTRADE1", 1000, 1, 0, 0.00375));
    e.Input = Wave;
    e.Prepare();
    EXPECT_DOUBLE_EQ(e.NextSampleTime, 0.003);
    e.Drive(1e-4, 0.01);
    const auto rows = Lines(e.Samples);
    // The samples run from 3 ms to 10 ms with both ends included, which makes eight.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_NEAR(rows[0][0], 0.003, 1e-12);
    // A ratio a hair below a whole number is that number.
    Recorder whole(b.run, RecorderDrawn("COMTRADE1", 1000, 1, 0, 0.003));
    // Prepare alone sets the first instant, so no run is driven here. Plain rounding down of
    // 2.999... intervals would give 0.002, far outside the tolerance.
    whole.Prepare();
    EXPECT_NEAR(whole.NextSampleTime, 0.003, 1e-15);

    // The data gives sets, not channels: two analog sets and one digital set become 6 and 3
    // channels on the three-phase recorder, but stay 2 and 1 on the one-phase one. The counts are
    // there after construction, without Prepare.
    TSolverCOMTRADE three(b.run, RecorderDrawn("COMTRADE", 1000, 2, 1));
    EXPECT_EQ(three.AnalogCount, 6);
    EXPECT_EQ(three.DigitalCount, 3);
    TSolverCOMTRADE one(b.run, RecorderDrawn("COMTRADE1", 1000, 2, 1));
    EXPECT_EQ(one.AnalogCount, 2);
    EXPECT_EQ(one.DigitalCount, 1);
    EXPECT_TRUE(one.Recorded);
    // The recorder keeps its own samples, so a call to record plot outputs must add nothing to the
    // run's record buffer, even though Recorded is true.
    one.RecordOutputs(nullptr, false, 0, 0, 0);
    EXPECT_TRUE(one.RecordBuffer().empty());
}

// The channels come from the terminals the recorder's support file and
// dialog give them: the three-phase recorder's analog sets from nodes 1-6
// and its digital sets from nodes 7-12, whatever number of analog sets it
// records; the one-phase recorder's digital channel from its second node.
TEST(RecorderElement, DigitalChannelsReadTheirOwnNodes)
{
    struct Case {
        const char* support;
        int nodes, phases, analog, digital;
        // Positions count from 0 through the phases of each node in turn. With three phases, node
        // 7 begins at 6 * 3 = 18, which is why the digital sets start at 18 with one analog set as
        // well as with two. With one phase the second node is position 1.
        std::vector<int> read; // the terminal positions of a line, in order
    };
    const Case cases[] = {
        {"COMTRADE", 12, 3, 1, 1, {0, 1, 2, 18, 19, 20}},
        {"COMTRADE", 12, 3, 2, 2, {0, 1, 2, 3, 4, 5, 18, 19, 20, 21, 22, 23}},
        {"COMTRADE1", 2, 1, 0, 1, {1}},
        {"COMTRADE1", 2, 1, 1, 1, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.support) + " " + std::to_string(c.analog) + "/" + std::to_string(c.digital));
        const double dt = 1e-3;
        TRunBench b(dt, 0.002);
        TDrawnData d = ScriptDrawn(c.support, {1 / dt, double(c.analog), double(c.digital), 0, 0}, c.nodes, c.nodes);
        // Each node gets as many phases as the case asks for, with its first phase name repeated.
        // The positions in the table above depend on this width.
        for (TDrawnNode& n : d.Nodes)
            n.PhaseNames.resize(std::size_t(c.phases), n.PhaseNames.front());
        Recorder e(b.run, d);
        // The value tells which terminal it came from: a recorded 118 was read at position 18. The
        // time plays no part, so a wrong terminal is the one thing that can change a value.
        e.Input = [](int pos, double) { return 100.0 + pos; };
        e.Prepare();
        // An end time of 0 leaves only the instant 0, and so one row to look at.
        e.Drive(dt, 0);
        const auto rows = Lines(e.Samples);
        ASSERT_EQ(rows.size(), 1u) << e.Samples;
        std::vector<int> read;
        // Column 0 holds the time and is passed over.
        for (std::size_t k = 1; k < rows[0].size(); ++k)
            read.push_back(int(rows[0][k]) - 100);
        EXPECT_EQ(read, c.read);
    }
}

TEST(RecorderElement, ARateThatIsNoPositiveNumberStopsTheSetUp)
{
    TRunBench b(1e-4, 0.01);
    // NaN fails every comparison, so a check written as "rate <= 0" would let it through; it is
    // listed next to zero and a negative rate for that reason.
    for (double rate : {0.0, -1.0, std::nan("")}) {
        TSolverCOMTRADE e(b.run, RecorderDrawn("COMTRADE1", rate, 1, 0));
        try {
            // The element is built outside the try block, so the refusal has to come from Prepare.
            // Reaching the next line means that the rate was accepted.
            e.Prepare();
            ADD_FAILURE() << rate;
        } catch (const ESolverError& err) {
            EXPECT_NE(std::string(err.what()).find("M1"), std::string::npos) << err.what();
        }
    }
}

TEST(RecorderElement, StoreResultsWritesTheRunsRecord)
{
    testsupport::TempDir dir;
    auto rec = MakeRecorder(2000, 1, 1, 1);
    // One write-back serves both passes, so its calls add up over them while its text must be that
    // of the latest run.
    TKeptWriteBack w;
    w.Recorder = rec.get();
    // The first pass is a single run, the second is the third run of three. Both are driven alike,
    // so only the run's number and the count of runs can change where the record goes.
    for (int runs : {1, 3}) {
        TRunBench b(1e-4, 0.01, 60);
        b.run.WriteBack = &w;
        b.run.RunCount = runs;
        b.run.ResultFolder = dir.path().string();
        TDrawnData d = RecorderDrawn("COMTRADE1", 2000, 1, 1);
        // This link to the drawn recorder tells the write-back which component the results belong
        // to.
        d.Comp = rec.get();
        Recorder e(b.run, d);
        e.Input = Wave;
        e.Prepare();
        e.Drive(1e-4, 0.01);
        e.StoreResults(runs == 1 ? 1 : 3);
        EXPECT_EQ(w.Text, e.Samples);
    }
    ASSERT_EQ(w.Calls.size(), 2u);
    // A single run passes index 0 and its files keep the plain name. Run 3 of 3 passes its number
    // less one, 2, which gives rec2.cfg. The frequency handed on is the 60 given to the bench.
    EXPECT_EQ(w.Calls[0].index, 0);
    EXPECT_EQ(w.Calls[1].index, 2);
    EXPECT_EQ(w.Calls[1].freq, 60);
    for (const char* cfg : {"rec.cfg", "rec2.cfg"}) {
        const PyRecord r = ReadWithPython(dir / cfg);
        // A run of 0.01 s at 2000 samples a second gives 20 intervals and 21 samples. They are
        // five steps apart, so each falls on a step and can be held against the wave directly.
        ASSERT_EQ(r.samples.size(), 21u) << cfg;
        for (const auto& s : r.samples) {
            const double t = (s.n - 1) / 2000.0;
            EXPECT_NEAR(s.tRate, t, 1e-9);
            // Values pass through 16-bit codes on their way to the file, so they come back
            // rounded. The bound is ten parts in 32767 of the amplitude, about 0.03.
            EXPECT_NEAR(s.values[0], Wave(0, t), 100.0 / 32767 * 10) << s.n;
        }
    }
}

TEST(RecorderElement, ARunEndingBeforeTheFirstSampleGivesNothing)
{
    TKeptWriteBack w;
    // The earlier text shows that an empty result is still handed over: it must be replaced by
    // nothing, while no file is asked for.
    w.Text = "old";
    TRunBench b(1e-4, 0.01);
    b.run.WriteBack = &w;
    auto rec = MakeRecorder(1000, 1, 1, 0);
    // The first sample is due at 0.5 s and the run ends at 0.01 s, so Samples stays empty.
    TDrawnData d = RecorderDrawn("COMTRADE1", 1000, 1, 0, 0.5);
    d.Comp = rec.get();
    Recorder e(b.run, d);
    e.Prepare();
    e.Drive(1e-4, 0.01);
    EXPECT_TRUE(e.Samples.empty());
    e.StoreResults(1);
    EXPECT_TRUE(w.Text.empty());
    EXPECT_TRUE(w.Calls.empty());
}

// ---------------------------------------------------------------- a series

QCoreApplication& App()
{
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // are static like the application itself. The first call creates it and later calls return the
    // same one.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

bool SpinUntil(const std::function<bool()>& done, int ms)
{
    // The application has to exist before events can be processed while waiting. A condition that
    // stays false turns this into a fixed wait of ms milliseconds.
    App();
    return testsupport::SpinUntil(done, ms);
}

// Holds its run at the first step until opened.
class TGate : public TSolverCustomScript {
public:
    TGate(TRunContext& run, std::atomic<bool>& open) : TSolverCustomScript(run), open_(open) {}
    bool RunStep(bool, double, double, double, double) override
    {
        // The wait is bounded at 30000 sleeps of a millisecond, so a test that gives up early
        // doesn't leave the run waiting for good. Once the gate is open, later steps pass straight
        // through.
        for (int i = 0; i < 30000 && !open_.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }

private:
    std::atomic<bool>& open_;
};

std::string SeriesNet(int k)
{
    // The source amplitude is 100 times the simulation number, so a peak found in the results
    // tells which simulation produced it.
    return "dt 1e-4\ntmax 0.002\nfreq 50\nV N1 0 " + std::to_string(100 * k) + " 0 50 -1\nR N1 0 10\n";
}

TEST(RecorderSeries, MergedRunsEndingThreeOneTwoGiveOneRecordInRunOrder)
{
    App();
    testsupport::TempDir dir;
    auto rec = MakeRecorder(10000, 1, 1, 0);
    rec->MergeFiles = true;
    // Both texts start with leftovers, which must be gone from the final results.
    rec->WriteText = "from an earlier series\r\n";
    TRorazodModel maxmin(nullptr);
    maxmin.WriteText = "from an earlier series\r\n";
    ScriptedUiServices ui;
    std::vector<int> stored;
    TSolverController c(ui, nullptr, [&](TSolverThread& run) {
        // The order of hand-back is noted before the results are stored; the checks below rest on
        // this list.
        stored.push_back(run.RunNo);
        StoreResults(run);
    });
    // Simulation 3 may run at once, while 1 and 2 wait for their gates. Simulations count from 1,
    // so simulation k uses open[k - 1].
    std::atomic<bool> open[3] = {false, false, true};
    c.OnPrepare = [](const fs::path&, int) {};
    c.OnBuild = [&](const TRunSettings& s, const std::string& file, int k) {
        auto run = std::make_unique<TSolverThread>(solvertest::SettingsOf(SeriesNet(k), s), file, k);
        solvertest::AddNetlist(*run, SeriesNet(k));
        TDrawnData d = solvertest::Drawn("COMTRADE1", {10000, 1, 0, 0, 0}, {{"N1"}});
        d.Nodes[0].Kind = 2;
        d.Nodes[0].Connected = true;
        d.Comp = rec.get();
        d.MergeFiles = true;
        run->AddElement(std::make_unique<TSolverCOMTRADE>(run->Context(), d));
        // The simulation number goes in as the first data value, so the line the extremes writer
        // adds can be matched to its run.
        TDrawnData m = solvertest::Drawn("WRITEMAXMIN", {double(k), 1, 0}, {{"N1"}});
        m.Nodes[0].Kind = 2;
        m.Nodes[0].Connected = true;
        m.Comp = &maxmin;
        run->AddElement(std::make_unique<TSolverTracker>(run->Context(), m));
        run->AddElement(std::make_unique<TGate>(run->Context(), open[k - 1]));
        run->Build();
        return run;
    };
    TSolverHeader h;
    h.DeltaT = 1e-4;
    h.Tmax = 0.002;
    h.IPlot = 1;
    h.SysFreq = 50;
    h.ShowDebugWindow = false;
    TVariables vars(ui);
    vars.SetNumSim(3);
    TRorazodObjectList none(nullptr, true, nullptr, nullptr);
    ASSERT_TRUE(c.Run(dir / "case.zod", none, &vars, h));
    // Run 3 ends first and waits for the runs before it.
    SpinUntil([] { return false; }, 400);
    EXPECT_TRUE(stored.empty());
    open[0] = true;
    ASSERT_TRUE(SpinUntil([&] { return stored.size() == 1; }, 60000));
    // A further wait gives run 3, long finished, time to come through wrongly. It must stay back,
    // because run 2 is still at its gate.
    SpinUntil([] { return false; }, 200);
    EXPECT_EQ(stored, std::vector<int>{1});
    // Run 2 is now free, and its hand-back releases run 3 as well, so the list grows by two.
    open[1] = true;
    ASSERT_TRUE(SpinUntil([&] { return stored.size() == 3; }, 60000));
    EXPECT_EQ(stored, (std::vector<int>{1, 2, 3}));

    // One record, in the series folder, of every run in order.
    std::vector<std::string> records;
    // The search goes into subfolders and the paths are compared relative to the top, so a second
    // record anywhere below, or one in a folder of its own, fails the test.
    for (const auto& f : fs::recursive_directory_iterator(dir.path()))
        if (f.path().extension() == ".cfg")
            records.push_back(fs::relative(f.path(), dir.path()).string());
    EXPECT_EQ(records, std::vector<std::string>{"rec.cfg"});
    const PyRecord r = ReadWithPython(dir / "rec.cfg");
    // Each run covers 0.002 s at 10000 samples a second, 21 samples with both ends. Run k fills
    // the block from (k - 1) * 21, so run 2 has indices 21 to 41 and a peak near 200.
    ASSERT_EQ(r.samples.size(), 3u * 21u);
    for (int k = 1; k <= 3; ++k) {
        double peak = 0;
        for (int n = 0; n < 21; ++n)
            peak = std::max(peak, std::fabs(r.samples[size_t((k - 1) * 21 + n)].values[0]));
        EXPECT_NEAR(peak, 100.0 * k, 1.0) << k;
    }
    // The extremes' lines, one a run, in run order; the series starts afresh.
    EXPECT_EQ(maxmin.WriteText, "100 1 KNT=1\r\n200 2 KNT=2\r\n300 3 KNT=3\r\n");
}

// Ends its run part-way: a script's false result after 1 ms.
class TEndsAt1ms : public TSolverCustomScript {
public:
    explicit TEndsAt1ms(TRunContext& run) : TSolverCustomScript(run) {}
    // The run is set for 2 ms, so the false result at 1 ms comes after samples have been taken.
    // Those are the samples that must not reach the merged record.
    bool RunStep(bool, double t, double, double, double) override { return t < 1e-3; }
};

// A simulation that fails part-way hands back no result: no writer's line,
// no samples in the merged record. A refused one is not run. The merged
// record is written by the last run of the series whichever simulation it
// is, and holds the runs that reached their end; the writers' texts start
// afresh with the first run that hands back, simulation 1 or not.
TEST(RecorderSeries, FailedAndRefusedSimulationsLeaveNoResultAndTheMergedRecordTheOthers)
{
    App();
    struct Case {
        const char* what;
        // The numbers of the refused and the failing simulation; 0 means none, as simulations
        // count from 1.
        int refused, failing;
        std::vector<int> kept;  // the simulations in the record and the lines
    };
    const Case cases[] = {
        {"the last refused", 3, 0, {1, 2}},
        {"the last refused, the second failing", 3, 2, {1}},
        {"the first refused", 1, 0, {2, 3}},
        {"the last failing", 0, 3, {1, 2}},
        {"the first failing", 0, 1, {2, 3}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        testsupport::TempDir dir;
        auto rec = MakeRecorder(10000, 1, 1, 0);
        rec->MergeFiles = true;
        rec->WriteText = "from an earlier series\r\n";
        TRorazodModel maxmin(nullptr);
        maxmin.WriteText = "from an earlier series\r\n";
        ScriptedUiServices ui;
        TSolverController c(ui, nullptr, [&](TSolverThread& run) { StoreResults(run); });
        c.ThreadLimit = 1;
        c.OnPrepare = [](const fs::path&, int) {};
        c.OnBuild = [&](const TRunSettings& s, const std::string& file, int n) {
            // Throwing from the build step is what refuses a simulation: no run object comes back
            // for it, so nothing of it can be stepped or stored.
            if (n == k.refused)
                throw ESolverError("refused");
            auto run = std::make_unique<TSolverThread>(solvertest::SettingsOf(SeriesNet(n), s), file, n);
            solvertest::AddNetlist(*run, SeriesNet(n));
            TDrawnData d = solvertest::Drawn("COMTRADE1", {10000, 1, 0, 0, 0}, {{"N1"}});
            d.Nodes[0].Kind = 2;
            d.Nodes[0].Connected = true;
            d.Comp = rec.get();
            d.MergeFiles = true;
            run->AddElement(std::make_unique<TSolverCOMTRADE>(run->Context(), d));
            TDrawnData m = solvertest::Drawn("WRITEMAXMIN", {double(n), 1, 0}, {{"N1"}});
            m.Nodes[0].Kind = 2;
            m.Nodes[0].Connected = true;
            m.Comp = &maxmin;
            run->AddElement(std::make_unique<TSolverTracker>(run->Context(), m));
            if (n == k.failing)
                run->AddElement(std::make_unique<TEndsAt1ms>(run->Context()));
            run->Build();
            return run;
        };
        TSolverHeader h;
        h.DeltaT = 1e-4;
        h.Tmax = 0.002;
        h.IPlot = 1;
        h.SysFreq = 50;
        h.ShowDebugWindow = false;
        TVariables vars(ui);
        vars.SetNumSim(3);
        TRorazodObjectList none(nullptr, true, nullptr, nullptr);
        // The series as a whole must start even when one of its simulations, the first included,
        // is refused.
        ASSERT_TRUE(c.Run(dir / "case.zod", none, &vars, h));
        // NumSim > 0 keeps the comparison from holding as 0 == 0 before the series is counted. The
        // record is read only once nothing is running, since it is written by the last run.
        ASSERT_TRUE(SpinUntil([&] { return c.NumSim > 0 && c.Finished == c.NumSim && !c.Running; }, 60000));

        std::vector<std::string> records;
        for (const auto& f : fs::recursive_directory_iterator(dir.path()))
            if (f.path().extension() == ".cfg")
                records.push_back(fs::relative(f.path(), dir.path()).string());
        ASSERT_EQ(records, std::vector<std::string>{"rec.cfg"});
        const PyRecord r = ReadWithPython(dir / "rec.cfg");
        ASSERT_EQ(r.samples.size(), k.kept.size() * 21u);
        std::string lines;
        // Here i is the place in the record and kept[i] the simulation number. With the first
        // refused, the block at 0 to 20 belongs to simulation 2 and peaks near 200, and the
        // expected lines are "200 2 KNT=2" and "300 3 KNT=3".
        for (size_t i = 0; i < k.kept.size(); ++i) {
            double peak = 0;
            for (int n = 0; n < 21; ++n)
                peak = std::max(peak, std::fabs(r.samples[i * 21 + size_t(n)].values[0]));
            EXPECT_NEAR(peak, 100.0 * k.kept[i], 1.0) << k.kept[i];
            const std::string v = std::to_string(100 * k.kept[i]);
            lines += v + " " + std::to_string(k.kept[i]) + " KNT=" + std::to_string(k.kept[i]) + "\r\n";
        }
        EXPECT_EQ(maxmin.WriteText.toStdString(), lines);
    }
}

} // namespace recorder_element_test
