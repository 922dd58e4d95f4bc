// Where a run ends other than at its end time, and what it may hold: a stop
// request cuts the results and the plot file at the last recorded row (the
// header says so, and the plot-file reader agrees), a run whose results
// would not fit the memory budget is refused while it is built, a run that
// streams its rows to the plot file keeps none and writes the same file,
// a run whose log goes to the listing as it grows holds a chunk of it and
// writes the same listing, and a run without a single time step says so.
#include "SolverRunFixture.h"

#include "common/AtomicFile.h"
#include "solver/CircuitRun.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace solver_run_limits_test {

using namespace solvertest;

namespace {

const char* const kRc = "dt 1e-4\ntmax 0.01\nfreq 50\nV N1 0 10 0 50 -1\nR N1 N2 10\nC N2 0 1e-4\nPV N1 0\nPV N2 0\n";

// The run stops at its first progress report, as a console's Ctrl-C stops it:
// through the caller's flag, seen after an accepted step.
void StopAtFirstReport(NetRun& r, std::atomic<bool>& flag) {
    r.run->StopRequest = &flag;
    r.run->OnProgress = [&flag](const TSolverThread&) { flag.store(true); };
    r.run->Execute();
}

// The plot file's row count as the header gives it, checked against its size.
int HeaderRows(const std::string& b) {
    const int c = IntAt(b, 48) / 2;
    const int rows = (IntAt(b, 56) - IntAt(b, 52)) / (4 * (c + 1));
    EXPECT_EQ(b.size(), static_cast<std::size_t>(IntAt(b, 56) - 1));
    return rows;
}

} // namespace

TEST(RunLimits, StoppedTimeRunEndsAtItsLastRecordedRow) {
    std::atomic<bool> stop{false};
    NetRun r = MakeNetRun(kRc);
    StopAtFirstReport(r, stop);
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    // The first report comes with the step that makes a tenth of the run
    // (step 6 of 100); that step is accepted but not recorded.
    ASSERT_TRUE(r.run->Stopped);
    EXPECT_DOUBLE_EQ(r.run->StoppedAt, 6e-4);
    EXPECT_EQ(r.run->ResultRows, 6);
    EXPECT_EQ(r.run->Results.size(), 6u * static_cast<std::size_t>(r.run->OutputCount));
    const std::string& log = r.run->Log();
    EXPECT_NE(log.find("Run stopped at t = 0.0006.\r\nNumber of seconds used: "), std::string::npos) << log;

    const std::string b = Pl4Bytes(*r.run);
    EXPECT_EQ(HeaderRows(b), 6);
    EXPECT_FLOAT_EQ(FloatAt(b, 36), 5e-4f);
    testsupport::TempDir dir;
    WritePl4File(*r.run, dir / "case.pl4");
    EXPECT_EQ(testsupport::readFile(dir / "case.pl4"), b);
    const StoreDump d = DumpPlotFile((dir / "case.pl4").string());
    ASSERT_EQ(d.t.size(), 6u) << d.text;
    EXPECT_NEAR(d.t.back(), 5e-4, 1e-9);
    for (std::size_t row = 0; row < d.y.size(); ++row)
        for (std::size_t col = 0; col < d.y[row].size(); ++col)
            EXPECT_EQ(d.y[row][col], r.run->Results[row * d.y[row].size() + col]) << row << " " << col;
}

TEST(RunLimits, StoppedScanEndsAtItsLastFrequency) {
    std::atomic<bool> stop{false};
    NetRun r = MakeNetRun(kRc, ScanSettings(50, 500, 50, 0, 0));
    StopAtFirstReport(r, stop);
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    ASSERT_TRUE(r.run->Stopped);
    EXPECT_EQ(r.run->ResultRows, 1);
    EXPECT_NE(r.run->Log().find("Run stopped at f = 50 Hz."), std::string::npos) << r.run->Log();
    const std::string b = Pl4Bytes(*r.run);
    EXPECT_EQ(HeaderRows(b), 1);
    EXPECT_FLOAT_EQ(FloatAt(b, 36), 50.0f);
}

TEST(RunLimits, ARunThatEndsOnItsOwnKeepsEveryRow) {
    std::atomic<bool> stop{false};
    NetRun r = MakeNetRun(kRc);
    r.run->StopRequest = &stop;
    r.run->Execute();
    EXPECT_FALSE(r.run->Stopped);
    EXPECT_EQ(r.run->ResultRows, 101);
    EXPECT_EQ(HeaderRows(Pl4Bytes(*r.run)), 101);
    EXPECT_EQ(r.run->Log().find("Run stopped"), std::string::npos);
}

// Two probes give two values a row; 101 rows and, with the results window,
// 102 step timings take 2 x 101 x 4 + 102 x 8 = 1624 bytes.
TEST(RunLimits, ResultsBeyondTheMemoryBudgetAreRefusedWhileBuilt) {
    const struct {
        const char* what;
        uint64_t budget;
        bool stepTimings;
        int iplot;
        bool refused;
    } cases[] = {
        {"fits exactly", 1624, true, 1, false},
        {"a byte short", 1623, true, 1, true},
        {"without step timings", 808 + 16, false, 1, false},
        {"every tenth step", 11 * 8 + 102 * 8, true, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TRunSettings s;
        s.MemoryBudget = c.budget;
        s.StepTimings = c.stepTimings;
        s.IPLOT = c.iplot;
        if (!c.refused) {
            NetRun r = MakeNetRun(kRc, s);
            r.run->Execute();
            EXPECT_FALSE(r.run->Failed) << r.run->Log();
            continue;
        }
        try {
            MakeNetRun(kRc, s);
            ADD_FAILURE() << "built";
        } catch (const ESolverError& e) {
            EXPECT_STREQ(e.what(), "The results of this run would take 1624 bytes of memory (101 recorded rows of "
                                   "2 values and 102 step timings), more than the 1623 bytes free. Shorten Tmax, "
                                   "record fewer points (a larger IPLOT) or fewer outputs.");
        }
    }
}

// A run whose rows go to the plot file as they are recorded keeps none of
// them, so a memory budget far below its results does not refuse it, and
// its file is byte for byte the one a run that kept its rows writes.
TEST(RunLimits, StreamedRunsKeepNoRowsAndWriteTheSameFile) {
    const struct {
        const char* what;
        TRunSettings settings;
        bool stop;
    } cases[] = {
        {"time run", TRunSettings{}, false},
        {"every third step", [] { TRunSettings s; s.IPLOT = 3; return s; }(), false},
        {"stopped time run", TRunSettings{}, true},
        {"linear scan", ScanSettings(50, 500, 50, 0, 3), false},
        {"stopped logarithmic scan", ScanSettings(10, 1e4, 0, 5, 1), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TRunSettings s = c.settings;
        s.Now = 1700000000;
        s.StepTimings = false;
        std::atomic<bool> stopKept{false}, stopStreamed{false};
        NetRun kept = MakeNetRun(kRc, s);
        if (c.stop)
            StopAtFirstReport(kept, stopKept);
        else
            kept.run->Execute();
        ASSERT_FALSE(kept.run->Failed) << kept.run->Log();

        s.KeepResults = false;
        s.MemoryBudget = 200;
        NetRun streamed = MakeNetRun(kRc, s);
        testsupport::TempDir dir;
        streamed.run->ResultSink = std::make_unique<TPl4Stream>(dir / "case.pl4");
        if (c.stop)
            StopAtFirstReport(streamed, stopStreamed);
        else
            streamed.run->Execute();
        ASSERT_FALSE(streamed.run->Failed) << streamed.run->Log();
        EXPECT_TRUE(streamed.run->Results.empty());
        EXPECT_EQ(streamed.run->Stopped, c.stop);
        // Nothing stands at the file's name before the run has ended.
        EXPECT_FALSE(std::filesystem::exists(dir / "case.pl4"));
        auto& stream = static_cast<TPl4Stream&>(*streamed.run->ResultSink);
        stream.Finish(*streamed.run);
        stream.Writer().place();
        const std::string b = testsupport::readFile(dir / "case.pl4");
        EXPECT_EQ(b, Pl4Bytes(*kept.run));
        EXPECT_EQ(HeaderRows(b), kept.run->ResultRows);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    }
}

TEST(RunLimits, StreamedLogsKeepAChunkAndWriteTheSameListing) {
    // A ladder whose descriptions and phasor report make many chunks.
    std::string net = "dt 1e-4\ntmax 0.01\nfreq 50\nV N0 0 10 0 50 -1\n";
    for (int k = 1; k <= 150; ++k)
        net += "R N" + std::to_string(k - 1) + " N" + std::to_string(k) + " 10\nC N" + std::to_string(k) + " 0 1e-6\n";
    net += "PV N150 0\n";
    TRunSettings s;
    s.Now = 1700000000;
    s.StepTimings = false;
    s.KSSOUT = 1;
    NetRun kept = MakeNetRun(net, s);
    kept.run->Execute();
    ASSERT_FALSE(kept.run->Failed) << kept.run->Log();
    constexpr std::size_t kChunk = 4096;
    ASSERT_GT(kept.run->Log().size(), 8 * kChunk);

    NetRun streamed = MakeNetRun(net, s);
    testsupport::TempDir dir;
    streamed.run->LogChunk = kChunk;
    streamed.run->LogSink = std::make_unique<TLisStream>(dir / "case.lis");
    std::size_t most = 0;
    streamed.run->OnProgress = [&most](const TSolverThread& r) { most = std::max(most, r.Log().size()); };
    streamed.run->Execute();
    ASSERT_FALSE(streamed.run->Failed) << streamed.run->Log();
    // A step adds a line or two to what is left of the last chunk.
    EXPECT_LT(most, kChunk + 512);
    EXPECT_LT(streamed.run->Log().size(), kChunk + 512);
    EXPECT_FALSE(std::filesystem::exists(dir / "case.lis"));
    WriteLisFile(*streamed.run, dir / "case.lis");
    const auto untimed = [](const std::string& text) { return text.substr(0, text.rfind("Number of seconds used: ")); };
    EXPECT_EQ(untimed(testsupport::readFile(dir / "case.lis")), untimed(kept.run->Log()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// The plot file's positions are 32-bit numbers: a run whose file would
// pass them is refused while it is built, however its rows are kept.
TEST(RunLimits, PlotFilesBeyondTheirFormatAreRefused) {
    // 81 + 16 x 2 + 12 x rows: 178,956,961 rows end at 2,147,483,645.
    EXPECT_EQ(PlotFileSizeProblem(178'956'961, 2), "");
    EXPECT_EQ(PlotFileSizeProblem(178'956'962, 2),
              "The plot file of this run would take 2.1474837 GB (178956962 recorded rows of 2 values), more than "
              "the 2.1474836 GB its format can hold. Shorten Tmax, record fewer points (a larger IPLOT) or fewer "
              "outputs.");
    // The sizes shown tell the file from the format's most (2,147,483,646
    // bytes: the end position is at most 2^31 - 1): to the byte when the
    // file passes it by two, with one decimal when far beyond.
    struct Case {
        uint64_t rows, values;
        const char* sizes;
    };
    for (const Case& tc : {Case{268'435'444, 1, "take 2.147483648 GB (268435444 recorded rows of 1 values), more "
                                                "than the 2.147483646 GB its"},
                           Case{360'000'001, 20, "take 30.2 GB (360000001 recorded rows of 20 values), more than "
                                                 "the 2.1 GB its"}}) {
        SCOPED_TRACE(tc.rows);
        EXPECT_NE(PlotFileSizeProblem(tc.rows, tc.values).find(tc.sizes), std::string::npos)
            << PlotFileSizeProblem(tc.rows, tc.values);
    }
    EXPECT_EQ(PlotFileSizeProblem(268'435'443, 1), "");
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "streamed");
        TRunSettings s;
        s.KeepResults = keep;
        s.MemoryBudget = uint64_t{1} << 62;
        s.StepTimings = false;
        // 1.8e8 steps of 1e-4 s with two probes.
        s.Tmax = 18000;
        EXPECT_THROW(MakeNetRun("dt 1e-4\nfreq 50\nV N1 0 10 0 50 -1\nR N1 N2 10\nC N2 0 1e-4\nPV N1 0\nPV N2 0\n", s),
                     ESolverError);
    }
}

TEST(RunLimits, MemoryProblemOfLongRuns) {
    // 1e9 steps of one output: 4 GB of results, 8 GB more with step timings.
    EXPECT_EQ(ResultMemoryProblem(1'000'000'001, 1, 1'000'000'002, 8'000'000'000),
              "The results of this run would take 12.0 GB of memory (1000000001 recorded rows of 1 values and "
              "1000000002 step timings), more than the 8.0 GB free. Shorten Tmax, record fewer points (a larger "
              "IPLOT) or fewer outputs.");
    EXPECT_EQ(ResultMemoryProblem(1'000'000'001, 1, 2, 8'000'000'000), "");
    // Just beyond the memory free, the sizes differ in the digits shown.
    EXPECT_EQ(ResultMemoryProblem(2'000'000'001, 1, 2, 8'000'000'000).substr(0, 114),
              "The results of this run would take 8.00000002 GB of memory (2000000001 recorded rows of 1 values), "
              "more than the 8");
    EXPECT_EQ(ResultMemoryProblem(2'000'000'001, 4, 2, 16'000'000'000).substr(0, 47),
              "The results of this run would take 32.0 GB of m");
    EXPECT_GT(AvailableMemory(), 0u);
}

TEST(RunLimits, ARunWithoutATimeStepWarns) {
    NetRun r = MakeNetRun("dt 1e-4\ntmax 4e-5\nfreq 50\nV N1 0 10 0 50 -1\nR N1 0 10\nPV N1 0\n");
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    const std::string warning =
        "###WARNING. The end time 4E-05 s is less than half the time step 0.0001 s: the run takes no time step.";
    EXPECT_NE(r.run->Log().find("Number of timesteps: 0\r\nPlot frequency: 1\r\n" + warning + "\r\n"),
              std::string::npos)
        << r.run->Log();
    EXPECT_EQ(r.run->Warnings, std::vector<std::string>{warning});
}

TEST(RunLimits, ZeroPivotsReachTheWarningsOnce) {
    // N3 and N4 hang on one resistor and nothing else: a singular block.
    NetRun r = MakeNetRun("dt 1e-4\ntmax 1e-3\nfreq 50\nV N1 0 10 0 50 -1\nR N1 0 10\nR N3 N4 10\nPV N1 0\n");
    r.run->Execute();
    ASSERT_FALSE(r.run->Warnings.empty()) << r.run->Log();
    for (const std::string& w : r.run->Warnings) {
        EXPECT_EQ(w.rfind("###WARNING. Pivot element is zero ", 0), 0u) << w;
        // The listing's line, and beside it what is drawn on the node.
        const std::string line = w.substr(0, w.find(" (on the node: "));
        EXPECT_NE(r.run->Log().find(line + "\r\n"), std::string::npos);
        // The steady state's matrix as well as the time loop's names them.
        EXPECT_NE(line.find(" at node N"), std::string::npos) << w;
        EXPECT_NE(w.find(" (on the node: RESISTOR "), std::string::npos) << w;
    }
    std::vector<std::string> distinct = r.run->Warnings;
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end());
}

}  // namespace solver_run_limits_test

namespace solver_run_limits_test {

// A recorded value at the solver's limit is a run that blew up or a value
// typed far beyond any network: the run ends naming the value and its
// element, rather than the plot file showing it cut at the limit.
TEST(RunLimits, RecordedValuesAtTheLimitEndTheRunNamingThem) {
    struct Case {
        const char* name;
        const char* netlist;
        bool atStart;
    } cases[] = {
        {"SourceOf1e30", "dt 1e-4\ntmax 0.01\nfreq 50\nV N1 0 1e30 0 50 -1\nR N1 0 10\nPV N1 0\n", true},
    };
    for (const Case& c : cases) {
        NetRun r = MakeNetRun(c.netlist);
        r.run->Execute();
        ASSERT_TRUE(r.run->Failed) << c.name;
        const std::string log = r.run->Log();
        const std::size_t at = log.find("beyond the solver's limit of 1E+20");
        ASSERT_NE(at, std::string::npos) << c.name << log.substr(log.size() > 1500 ? log.size() - 1500 : 0);
        const std::string line = log.substr(log.rfind('\n', at) + 1, log.find('\n', at) - log.rfind('\n', at));
        EXPECT_NE(line.find("N1"), std::string::npos) << line;
        EXPECT_NE(line.find("PROBE"), std::string::npos) << line;
        EXPECT_EQ(line.find("at time 0,") != std::string::npos, c.atStart) << line;
    }
    // A negative resistance beside a capacitor, whose voltage would grow by
    // e every 11 us: the run's own guard ends it naming the resistance long
    // before a value nears the limit.
    {
        NetRun r = MakeNetRun("dt 1e-5\ntmax 0.01\nfreq 50\nV N0 0 1 0 50 -1\nR N0 N1 100\nR N1 0 -10\nC N1 0 1e-6\n"
                              "PV N1 0\n");
        r.run->Execute();
        ASSERT_TRUE(r.run->Failed);
        const std::string said = r.run->Messages.empty() ? std::string{} : r.run->Messages.front();
        EXPECT_NE(said.find("The run grows beyond what its sources can drive: RESISTOR"), std::string::npos) << said;
        EXPECT_EQ(said.find("1E+20"), std::string::npos) << said;
    }
    // Below the limit a large value is a result like any other.
    NetRun large = MakeNetRun("dt 1e-4\ntmax 0.001\nfreq 50\nV N1 0 1e19 0 50 -1\nR N1 0 10\nPV N1 0\n");
    large.run->Execute();
    EXPECT_FALSE(large.run->Failed) << large.run->Log();
}

} // namespace solver_run_limits_test
