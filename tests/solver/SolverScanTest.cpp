// Frequency scans and the plot files of finished runs: the frequency lists,
// a network without a source, the matrix print of the first frequency, and
// the header fields, names and rows of time and scan plot files read back
// byte by byte and by the plot-file reader.
#include "SolverRunFixture.h"

#include "solver/CircuitRun.h"
#include "solver/SolverController.h"
#include "solver/elements/SolverLoadFlow.h"
#include "solver/elements/lines/SolverLineZ.h"
#include "model/ProjectHeader.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>

namespace solver_scan_test {

using namespace solvertest;

namespace {

double g_loadPower = 0;

std::unique_ptr<TSolverComp> MakeLineZ(TRunContext& run, std::vector<double> data, const std::string& a,
                                       const std::string& b) {
    return std::make_unique<TSolverLineZ>(run, Drawn("LINEZT_1", std::move(data), {{a}, {b}}), TBuildOptions{});
}

std::unique_ptr<TSolverComp> MakeLoadFlowBus(TRunContext& run, const char* kind, std::vector<double> data,
                                             const std::string& at) {
    return std::make_unique<TSolverLoadFlow>(run, Drawn(kind, std::move(data), {{at}}), TBuildOptions{});
}

const char* const kRc = "dt 1e-4\ntmax 0.01\nfreq 50\nV N1 0 10 0 50 -1\nR N1 N2 10\nC N2 0 1e-4\nPV N1 0\nPV N2 0\n";

} // namespace

TEST(Solver_scan, FrequencyListsAndRefusedSettings) {
    const auto lin = ScanFrequencies(ScanSettings(50, 500, 50, 0, 0));
    ASSERT_EQ(lin.size(), 10u);
    for (std::size_t i = 0; i < lin.size(); ++i)
        EXPECT_DOUBLE_EQ(lin[i], 50.0 * static_cast<double>(i + 1));
    const auto dec = ScanFrequencies(ScanSettings(10, 1000, 0, 10, 0));
    ASSERT_EQ(dec.size(), 21u);
    EXPECT_DOUBLE_EQ(dec.front(), 10);
    EXPECT_NEAR(dec.back(), 1000, 1e-9);
    for (std::size_t i = 1; i < dec.size(); ++i)
        EXPECT_NEAR(dec[i] / dec[i - 1], std::pow(10.0, 0.1), 1e-12);
    for (const TRunSettings& bad : {ScanSettings(50, 500, 0, 0, 0), ScanSettings(500, 50, 50, 0, 0), ScanSettings(0, 1000, 0, 10, 0),
                                    ScanSettings(100, 10, 0, 10, 0)})
        EXPECT_THROW(ScanFrequencies(bad), ESolverError);
}

TEST(Solver_scan, NoSourceGivesZerosAndBadSettingsEndTheRun) {
    NetRun r = MakeNetRun("dt 1e-4\ntmax 0.01\nR N1 0 10\nPV N1 0\n", ScanSettings(50, 500, 50, 0, 3));
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    ASSERT_EQ(r.run->OutputCount, 4);
    ASSERT_EQ(r.run->ResultRows, 10);
    for (float v : r.run->Results)
        EXPECT_EQ(v, 0.0f);
    NetRun bad = MakeNetRun(kRc, ScanSettings(50, 500, 0, 0, 0));
    bad.run->Execute();
    EXPECT_TRUE(bad.run->Failed);
    EXPECT_EQ(bad.run->OutputCount, 0);
}

TEST(Solver_scan, MatrixPrintOfTheFirstFrequencyOnly) {
    TRunSettings s = ScanSettings(50, 500, 50, 0, 1);
    s.ShowDebugWindow = true;
    NetRun r = MakeNetRun(kRc, s);
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    const std::string& log = r.run->Log();
    // One line per network row: N1, N2 and the source row.
    std::size_t lines = 0;
    for (std::size_t at = log.find("| |"); at != std::string::npos; at = log.find("| |", at + 1))
        ++lines;
    EXPECT_EQ(lines, static_cast<std::size_t>(r.run->NetDim)) << log;
    EXPECT_NE(log.find("N1      |"), std::string::npos) << log;
    EXPECT_NE(log.find("Volt0   |"), std::string::npos) << log;
    EXPECT_EQ(r.run->TimingCount, 10);
    // Output 1: magnitude and angle of V(N2) = 10 / (1 + jωRC) at 50 Hz.
    const double w = 2 * M_PI * 50 * 10 * 1e-4;
    const float* row0 = &r.run->Results[0];
    EXPECT_NEAR(row0[2], 10 / std::sqrt(1 + w * w), 1e-5);
    EXPECT_NEAR(row0[3], -std::atan(w) * 180 / M_PI, 1e-4);
}

TEST(Solver_scan, TimeDomainPlotFileHeaderAndRows) {
    TRunSettings s;
    s.IPLOT = 2;
    NetRun r = MakeNetRun(kRc, s);
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    ASSERT_EQ(r.run->OutputCount, 2);
    const std::string b = Pl4Bytes(*r.run);
    const int n = 51;
    EXPECT_EQ(static_cast<unsigned char>(b[0]), 0x84);
    EXPECT_EQ(IntAt(b, 20), 15);
    EXPECT_EQ(IntAt(b, 48), 4);
    EXPECT_EQ(IntAt(b, 52), 113);
    EXPECT_EQ(IntAt(b, 56), 113 + 12 * n);
    EXPECT_EQ(IntAt(b, 60), 0);
    EXPECT_EQ(b.size(), static_cast<std::size_t>(112 + 12 * n));
    EXPECT_FLOAT_EQ(FloatAt(b, 112 + 12 * 50), 0.01f);
    testsupport::TempDir dir;
    WritePl4File(*r.run, dir / "case.pl4");
    const StoreDump d = DumpPlotFile((dir / "case.pl4").string());
    ASSERT_EQ(d.t.size(), static_cast<std::size_t>(n)) << d.text;
    ASSERT_EQ(d.bus1.size(), 2u);
    EXPECT_EQ(d.bus1[1], "N2    ");
    EXPECT_NEAR(d.y[50][1], r.run->Results[50 * 2 + 1], 1e-6);
}

struct ScanFile {
    const char* name;
    TRunSettings settings;
    int type, a;
};

class ScanPlotFile : public ::testing::TestWithParam<ScanFile> {};

TEST_P(ScanPlotFile, HeaderNamesAbscissaeAndValues) {
    const ScanFile& f = GetParam();
    NetRun r = MakeNetRun(kRc, f.settings);
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    const int c = r.run->OutputCount;
    ASSERT_EQ(c, 2 * f.a);
    const auto freqs = ScanFrequencies(f.settings);
    const int n = static_cast<int>(freqs.size());
    const std::string b = Pl4Bytes(*r.run);
    const int p = 81 + 16 * c;
    EXPECT_EQ(IntAt(b, 20), 15);
    EXPECT_EQ(IntAt(b, 48), 2 * c);
    EXPECT_EQ(IntAt(b, 52), p);
    EXPECT_EQ(IntAt(b, 56), p + 4 * (c + 1) * n);
    EXPECT_EQ(IntAt(b, 60), f.type);
    EXPECT_EQ(IntAt(b, 64), f.settings.Output);
    EXPECT_EQ(IntAt(b, 68), f.a);
    EXPECT_FLOAT_EQ(FloatAt(b, 36), static_cast<float>(f.settings.Fmax));
    EXPECT_FLOAT_EQ(FloatAt(b, 40), f.type == 2 ? static_cast<float>(f.settings.Fdf)
                                                : static_cast<float>(-std::pow(10.0, 1.0 / f.settings.Fnpd)));
    ASSERT_EQ(b.size(), static_cast<std::size_t>(p - 1 + 4 * (c + 1) * n));
    // Each output's name on every one of its columns.
    for (int j = 0; j < c; ++j)
        EXPECT_EQ(b.substr(80 + 16 * static_cast<std::size_t>(j), 16), j < f.a ? "   4N1          " : "   4N2          ")
            << j;
    for (int row = 0; row < n; ++row) {
        const std::size_t at = static_cast<std::size_t>(p - 1 + 4 * (c + 1) * row);
        const double x = f.type == 2 ? freqs[static_cast<std::size_t>(row)] : std::log10(freqs[static_cast<std::size_t>(row)]);
        EXPECT_NEAR(FloatAt(b, at), x, 1e-5 * std::max(1.0, std::fabs(x))) << row;
        for (int j = 0; j < c; ++j)
            EXPECT_EQ(FloatAt(b, at + 4 + 4 * static_cast<std::size_t>(j)),
                      r.run->Results[static_cast<std::size_t>(row * c + j)]);
    }
    testsupport::TempDir dir;
    WritePl4File(*r.run, dir / "scan.pl4");
    const StoreDump d = DumpPlotFile((dir / "scan.pl4").string());
    ASSERT_EQ(d.bus1.size(), static_cast<std::size_t>(c)) << d.text;
    ASSERT_EQ(d.t.size(), static_cast<std::size_t>(n)) << d.text;
    EXPECT_NEAR(d.y[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(c - 1)],
                r.run->Results[static_cast<std::size_t>(n * c - 1)], 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Outputs, ScanPlotFile,
                         ::testing::Values(ScanFile{"LinearAbs", ScanSettings(50, 500, 50, 0, 0), 2, 1},
                                           ScanFile{"LinearAbsAng", ScanSettings(50, 500, 50, 0, 1), 2, 2},
                                           ScanFile{"LogReIm", ScanSettings(10, 1000, 0, 10, 2), 3, 2},
                                           ScanFile{"LogAll", ScanSettings(10, 1000, 0, 10, 3), 3, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Solver_scan, RunWithoutOutputsWritesTheAbscissaOnly) {
    // A run that ended before recording: no names, n rows of the abscissa.
    for (TRunSettings s : {TRunSettings{}, ScanSettings(50, 500, 50, 0, 3)}) {
        s.Timestep = 1e-4;
        s.Tmax = 0.01;
        TSolverThread run(s, "x", 1);
        const std::string b = Pl4Bytes(run);
        const int n = s.SimType == 1 ? 10 : 101;
        EXPECT_EQ(IntAt(b, 52), 81);
        EXPECT_EQ(IntAt(b, 56), 81 + 4 * n);
        EXPECT_EQ(b.size(), static_cast<std::size_t>(80 + 4 * n));
    }
}

// Every row's abscissa is the frequency that row was solved at (its
// logarithm in a logarithmic scan) to the file's precision, at the end of a
// fine scan too: the last of 159,201 rows of 0.01 Hz is 1592 Hz, not a
// single-precision sum of steps.
TEST(Solver_scan, EachRowsAbscissaIsTheFrequencySolved) {
    for (TRunSettings s : {ScanSettings(0, 1592, 0.01, 0, 0), ScanSettings(0.01, 1e6, 0, 200, 0)}) {
        TSolverThread run(s, "x", 1);
        const std::string b = Pl4Bytes(run);
        const std::vector<double> freqs = ScanFrequencies(s);
        ASSERT_EQ(b.size(), 80 + 4 * freqs.size());
        for (std::size_t r = 0; r < freqs.size(); ++r) {
            const double x = s.Fnpd < 1 ? freqs[r] : std::log10(freqs[r]);
            ASSERT_EQ(FloatAt(b, 80 + 4 * r), static_cast<float>(x)) << "row " << r << " of " << freqs.size();
        }
        EXPECT_FLOAT_EQ(FloatAt(b, b.size() - 4), static_cast<float>(s.Fnpd < 1 ? 1592.0 : 6.0));
    }
}

// Settings a scan cannot run with are refused before the run, each naming
// the setting; a negative NPD is a linear scan.
TEST(Solver_scan, ImpossibleSettingsAreRefusedByName) {
    struct Row {
        TRunSettings settings;
        const char* says;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Row> rows = {
        {ScanSettings(50, 500, 50, 0, 7), "The frequency scan's output (Output 7) must be 0 (Abs), 1 (Abs/Ang), 2 (Re/Im) or 3 (All)."},
        {ScanSettings(10, inf, 0, 10, 0), "The frequency scan's Fmax (INF) is not a frequency."},
        {ScanSettings(std::nan(""), 500, 50, 0, 0), "The frequency scan's Fmin (NAN) is not a frequency."},
        {ScanSettings(50, 500, 0, 0, 0), "The linear frequency scan (NPD 0, below 1) needs a step Fdf above 0; it is 0."},
        {ScanSettings(-50, 500, 50, 0, 0), "The linear frequency scan starts at Fmin = -50 Hz; it must be 0 or more."},
        {ScanSettings(500, 50, 50, -10, 0), "The linear frequency scan ends at Fmax = 50 Hz, below Fmin = 500 Hz."},
        {ScanSettings(0, 1000, 0, 10, 0), "The logarithmic frequency scan (NPD 10) starts at Fmin = 0 Hz; it must be above 0"},
        {ScanSettings(100, 10, 0, 10, 0), "The logarithmic frequency scan ends at Fmax = 10 Hz, below Fmin = 100 Hz."},
        {ScanSettings(0, 1e7, 1, 0, 0), "The frequency scan from 0 to 10000000 Hz in steps of 1 Hz has 10000001 frequencies, "
                                        "more than the 1000000 a scan takes: a larger Fdf or a narrower range."},
        {ScanSettings(1, 1e40, 0, 32000, 0), "The frequency scan from 1 to 1E+40 Hz 32000 points a decade has 1280001 "
                                             "frequencies, more than the 1000000 a scan takes: fewer points a decade"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.says);
        const std::string why = CheckRunHeader(row.settings);
        EXPECT_NE(why.find(row.says), std::string::npos) << why;
        EXPECT_THROW(ScanFrequencies(row.settings), ESolverError);
    }
    // 320001 points are not too many.
    EXPECT_EQ(CheckRunHeader(ScanSettings(1, 1e10, 0, 32000, 0)), "");
    // NPD -10 stored in a project is below 1: the linear scan of its step.
    TProjectHeader project;
    project.SimType = 1;
    project.Fmin = 50;
    project.Fmax = 500;
    project.Fdf = 50;
    project.Fnpd = -10;
    const TRunSettings s = SettingsFromHeader(MakeSolverHeader(project, TSolverHeader{}));
    EXPECT_EQ(s.Fnpd, -10);
    EXPECT_EQ(CheckRunHeader(s), "");
    EXPECT_EQ(ScanFrequencies(s).size(), 10u);
}

// A scan from 0 Hz takes the network's limit towards direct current on its
// first row, where an inductor is a short; a lossless line a whole number
// of half wave lengths long ties its ends (or their opposites) together.
TEST(Solver_scan, ZeroHertzAndHalfWaveLinesHaveTheirLimits) {
    // 1 A into 3 ohm in series with 20 mH: 3 + j 0.02 w ohm.
    NetRun r = MakeNetRun("dt 1e-4\ntmax 0.01\nfreq 50\nI N1 0 1 0 50 -1\nR N1 N2 3\nL N2 0 0.02\nPV N1 0\n",
                          ScanSettings(0, 100, 25, 0, 2));
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    ASSERT_EQ(r.run->ResultRows, 5);
    for (int row = 0; row < 5; ++row) {
        const double w = 2 * M_PI * 25 * row;
        EXPECT_NEAR(r.run->Results[static_cast<std::size_t>(2 * row)], 3, 1e-6) << row;
        // The row at 0 Hz is solved at 1e-5 Hz.
        EXPECT_NEAR(r.run->Results[static_cast<std::size_t>(2 * row + 1)], 0.02 * w, 2e-6) << row;
    }
    EXPECT_NE(r.run->Log().find("The scan's row at 0 Hz is the network's limit towards direct current"),
              std::string::npos);
    // A lossless line of 300 ohm and 1 ms from N2 to N3, 50 ohm at N3, fed
    // through 10 ohm: at 500 Hz (w tau = pi) V3 = -V2, at 1 kHz (2 pi)
    // V3 = V2, and N2 sees the 50 ohm itself: V2 = 100 * 50 / 60.
    NetRun line = MakeNetRun("dt 1e-5\ntmax 0.01\nfreq 50\nV N1 0 100 0 50 -1\nR N1 N2 10\nR N3 0 50\nPV N2 0\nPV N3 0\n",
                             ScanSettings(500, 1000, 500, 0, 2), [](TRunContext& run) {
                                 std::vector<std::unique_ptr<TSolverComp>> v;
                                 v.push_back(MakeLineZ(run, {0, 300, 1e-3, 1, 2, 0}, "N2", "N3"));
                                 return v;
                             });
    line.run->Execute();
    ASSERT_FALSE(line.run->Failed) << line.run->Log();
    ASSERT_EQ(line.run->ResultRows, 2);
    const double v2 = 100.0 * 50 / 60;
    const float* rows = line.run->Results.data();
    EXPECT_NEAR(rows[0], v2, 1e-5 * v2);
    EXPECT_NEAR(rows[2], -v2, 1e-5 * v2);
    EXPECT_NEAR(rows[4], v2, 1e-5 * v2);
    EXPECT_NEAR(rows[6], v2, 1e-5 * v2);
    for (int k : {1, 3, 5, 7})
        EXPECT_NEAR(rows[k], 0, 1e-5 * v2) << k;
}

// A load-flow bus in a scan: a load is its R with its L (or C) sized at
// the power frequency, taken at the scan's; generation injects a current
// and is open at every frequency.
TEST(Solver_scan, LoadFlowBusesAreTheirLoadsAtEveryFrequency) {
    for (const double p : {-3.0, 2.0}) {
        SCOPED_TRACE(p);
        g_loadPower = p;
        NetRun r = MakeNetRun("dt 1e-4\ntmax 0.01\nfreq 50\nI N1 0 1 0 50 -1\nR N1 0 1e6\nPV N1 0\n",
                              ScanSettings(25, 250, 225, 0, 2), [](TRunContext& run) {
                                  std::vector<std::unique_ptr<TSolverComp>> v;
                                  v.push_back(MakeLoadFlowBus(run, "LF_PQ", {g_loadPower, -1, 1, 0, 9, 11}, "N1"));
                                  return v;
                              });
        r.run->Execute();
        ASSERT_FALSE(r.run->Failed) << r.run->Log();
        ASSERT_EQ(r.run->ResultRows, 2);
        // At 10 kV the load takes 3 MW and 1 MVAr: Z = -U^2/2 / (P - jQ)
        // = 15 + j5 ohm at 50 Hz, an R in series with an L.
        const std::complex<double> z50 = -(1e4 * 1e4 / 2) / std::complex<double>(-3e6, 1e6);
        ASSERT_GT(z50.imag(), 0);
        for (int row = 0; row < 2; ++row) {
            const double f = row == 0 ? 25 : 250;
            const std::complex<double> z{z50.real(), z50.imag() * f / 50};
            const std::complex<double> want = p < 0 ? 1.0 / (1.0 / z + 1e-6) : std::complex<double>(1e6);
            const std::complex<double> got{r.run->Results[static_cast<std::size_t>(2 * row)],
                                           r.run->Results[static_cast<std::size_t>(2 * row + 1)]};
            EXPECT_LT(std::abs(got - want), 1e-5 * std::abs(want)) << f << " Hz: " << got << " against " << want;
        }
    }
}

}  // namespace solver_scan_test
