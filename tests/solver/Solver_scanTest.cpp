// Frequency scans and the plot files of finished runs: the frequency lists,
// a network without a source, the matrix print of the first frequency, and
// the header fields, names and rows of time and scan plot files read back
// byte by byte and by the plot-file reader.
#include "Solver_runFixture.h"

#include "solver/CircuitRun.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace solver_scan_test {

using namespace solvertest;

namespace {

// Source of 10 at 50 Hz behind 10 Ω into 1e-4 F, so ωRC = 0.314 at 50 Hz. The two PV probes fix
// the output counts the tests below expect: two columns in a time run, and two times the columns
// per probe in a scan.
const char* const kRc = "dt 1e-4\ntmax 0.01\nfreq 50\nV N1 0 10 0 50 -1\nR N1 N2 10\nC N2 0 1e-4\nPV N1 0\nPV N2 0\n";

} // namespace

TEST(Solver_scan, FrequencyListsAndRefusedSettings) {
    // The arguments are first frequency, last frequency, linear step, points per decade and output
    // choice. Both ends belong to the list: 50 to 500 by 50 gives ten values.
    const auto lin = ScanFrequencies(ScanSettings(50, 500, 50, 0, 0));
    ASSERT_EQ(lin.size(), 10u);
    for (std::size_t i = 0; i < lin.size(); ++i)
        EXPECT_DOUBLE_EQ(lin[i], 50.0 * static_cast<double>(i + 1));
    // Without a linear step the list is geometric: 10 to 1000 spans two decades, so 2 · 10 + 1 =
    // 21 values, each 10^0.1 = 1.259 times the one before.
    const auto dec = ScanFrequencies(ScanSettings(10, 1000, 0, 10, 0));
    ASSERT_EQ(dec.size(), 21u);
    EXPECT_DOUBLE_EQ(dec.front(), 10);
    EXPECT_NEAR(dec.back(), 1000, 1e-9);
    for (std::size_t i = 1; i < dec.size(); ++i)
        EXPECT_NEAR(dec[i] / dec[i - 1], std::pow(10.0, 0.1), 1e-12);
    // In turn: neither a step nor points per decade, a linear range running backwards, a
    // logarithmic scan starting at 0, and a logarithmic range running backwards.
    for (const TRunSettings& bad : {ScanSettings(50, 500, 0, 0, 0), ScanSettings(500, 50, 50, 0, 0), ScanSettings(0, 1000, 0, 10, 0),
                                    ScanSettings(100, 10, 0, 10, 0)})
        EXPECT_THROW(ScanFrequencies(bad), ESolverError);
}

TEST(Solver_scan, NoSourceGivesZerosAndBadSettingsEndTheRun) {
    // Output 3 records four columns per probe, so the single probe gives OutputCount 4, with one
    // row for each of the ten frequencies.
    NetRun r = MakeNetRun("dt 1e-4\ntmax 0.01\nR N1 0 10\nPV N1 0\n", ScanSettings(50, 500, 50, 0, 3));
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    ASSERT_EQ(r.run->OutputCount, 4);
    ASSERT_EQ(r.run->ResultRows, 10);
    // The comparison is exact, so a NaN from the angle of a zero voltage would fail here too.
    for (float v : r.run->Results)
        EXPECT_EQ(v, 0.0f);
    NetRun bad = MakeNetRun(kRc, ScanSettings(50, 500, 0, 0, 0));
    // Settings that make ScanFrequencies throw must not escape Execute: the run reports them
    // through Failed and has no outputs.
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
    // Each printed matrix row is counted by its "| |" mark. A print at all ten frequencies would
    // give ten times NetDim.
    for (std::size_t at = log.find("| |"); at != std::string::npos; at = log.find("| |", at + 1))
        ++lines;
    EXPECT_EQ(lines, static_cast<std::size_t>(r.run->NetDim)) << log;
    EXPECT_NE(log.find("N1      |"), std::string::npos) << log;
    EXPECT_NE(log.find("Volt0   |"), std::string::npos) << log;
    // Ten timings show that the scan still went through the whole frequency list, although only
    // one matrix was printed.
    EXPECT_EQ(r.run->TimingCount, 10);
    // Output 1: magnitude and angle of V(N2) = 10 / (1 + jωRC) at 50 Hz.
    const double w = 2 * M_PI * 50 * 10 * 1e-4;
    const float* row0 = &r.run->Results[0];
    // Columns 0 and 1 belong to N1, 2 and 3 to N2. With w = 0.314 the magnitude is 9.540 and the
    // angle -17.44 degrees.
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
    // 0.01 / 1e-4 gives 100 steps, or 101 points with t = 0; IPLOT 2 keeps every second one, which
    // leaves 51 rows.
    const int n = 51;
    EXPECT_EQ(static_cast<unsigned char>(b[0]), 0x84);
    EXPECT_EQ(IntAt(b, 20), 15);
    EXPECT_EQ(IntAt(b, 48), 4);
    // Positions stored in the header count from 1: 80 bytes of header and two 16-byte names put
    // the first row at byte offset 112, stored as 113. A row is 12 bytes, the time and two values
    // as floats.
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
    // type is the integer expected at offset 60 (2 for a linear scan, 3 for a logarithmic one,
    // where a time file has 0); a is the number of columns per probe.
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
    // Position of the first row, counted from 1, hence the p - 1 in the byte offsets below. For
    // LogAll, c = 8 and n = 21: p = 209, the end is stored as 209 + 36 · 21 = 965 and the file has
    // 964 bytes.
    const int p = 81 + 16 * c;
    EXPECT_EQ(IntAt(b, 20), 15);
    EXPECT_EQ(IntAt(b, 48), 2 * c);
    EXPECT_EQ(IntAt(b, 52), p);
    EXPECT_EQ(IntAt(b, 56), p + 4 * (c + 1) * n);
    EXPECT_EQ(IntAt(b, 60), f.type);
    EXPECT_EQ(IntAt(b, 64), f.settings.Output);
    EXPECT_EQ(IntAt(b, 68), f.a);
    EXPECT_FLOAT_EQ(FloatAt(b, 36), static_cast<float>(f.settings.Fmax));
    // The sign tells the two scans apart: a linear one stores its step, a logarithmic one the
    // negated ratio of neighbouring frequencies, -1.259 for ten points per decade.
    EXPECT_FLOAT_EQ(FloatAt(b, 40), f.type == 2 ? static_cast<float>(f.settings.Fdf)
                                                : static_cast<float>(-std::pow(10.0, 1.0 / f.settings.Fnpd)));
    ASSERT_EQ(b.size(), static_cast<std::size_t>(p - 1 + 4 * (c + 1) * n));
    // Each output's name on every one of its columns.
    for (int j = 0; j < c; ++j)
        EXPECT_EQ(b.substr(80 + 16 * static_cast<std::size_t>(j), 16), j < f.a ? "   4N1          " : "   4N2          ")
            << j;
    for (int row = 0; row < n; ++row) {
        const std::size_t at = static_cast<std::size_t>(p - 1 + 4 * (c + 1) * row);
        // Logarithmic scans store the exponent rather than the frequency, so 10 to 1000 Hz runs
        // from 1 to 3.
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
    // The last column of the last row is compared because a wrong row length or column count in
    // the reader would shift it the most.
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
        // The thread is built but not executed, so it has no outputs, and Pl4Bytes can take the
        // row count only from the settings: 101 time points or 10 frequencies.
        TSolverThread run(s, "x", 1);
        const std::string b = Pl4Bytes(run);
        const int n = s.SimType == 1 ? 10 : 101;
        EXPECT_EQ(IntAt(b, 52), 81);
        EXPECT_EQ(IntAt(b, 56), 81 + 4 * n);
        // With no names the data follow the 80 header bytes directly, one float a row: 484 bytes
        // for the time run, 120 for the scan.
        EXPECT_EQ(b.size(), static_cast<std::size_t>(80 + 4 * n));
    }
}

}  // namespace solver_scan_test
