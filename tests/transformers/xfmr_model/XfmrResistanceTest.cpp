// The hybrid transformer's frequency-dependent winding resistance: the
// two-cell fit on samples made from known cells, the resistance laws, the
// ladder stored per winding and the values faults turn into.
#include "transformers/hybrid/XfmrCore.h"
#include "transformers/hybrid/XfmrModel.h"
#include "transformers/hybrid/XfmrRecord.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <numbers>
#include <string>
#include <vector>

using namespace rz::transformers;

namespace {

constexpr double kResPi = std::numbers::pi;

// Samples of the cells x = (Ra, La, Rb, Lb) at the fit's frequencies.
TFosterSamples SamplesOf(const std::array<double, 4>& x, bool withL) {
    TFosterSamples s;
    const std::vector<double> f = ResistanceFitFrequencies();
    for (int k = 0; k < kRfSamples; ++k) {
        const double w = 2 * kResPi * f[std::size_t(20 + 5 * k)] / 1000;
        const double qa = x[0] / (w * x[1]), qb = x[2] / (w * x[3]);
        s.x[std::size_t(k)] = w;
        s.y[std::size_t(k)] = x[0] / (1 + qa * qa) + x[2] / (1 + qb * qb);
        s.z[std::size_t(k)] = withL ? -(x[1] / (1 + qa * qa) + x[3] / (1 + qb * qb)) : 0;
    }
    return s;
}

tXFMR TwoWindings(uint8_t law) {
    tXFMR r = ZeroXfmr();
    r.NumPhases = 3;
    r.NumWindings = 2;
    r.Freq = 50;
    r.Ur = {110, 20};
    r.Sr = {40, 40};
    r.Coupl = {0, 1};
    r.WindingNo = {1, 2};
    r.LBasedOn = r.RBasedOn = tBasedOn::tbTestReport;
    r.TestReport.ShortPos[0] = {10, 40, 80};
    r.PResPortion = 0.5f;
    r.RFReqDep = law;
    return r;
}

} // namespace

TEST(XfmrModelResistance, KnownCellsAreFittedBack) {
    const std::array<double, 4> cases[] = {
        {1, 1, 10, 0.5},   // corners near 160 Hz and 3 kHz
        {20, 0.2, 0.5, 2}, // the larger cell first
        {3, 30, 40, 0.4},
    };
    for (const auto& want : cases) {
        const TFosterSamples s = SamplesOf(want, true);
        std::array<double, 4> got{};
        const double e = FitFosterCells(s, 100, got, {});
        EXPECT_LT(e, 1e-8) << want[0];
        // Either cell may come out first.
        const bool swapped = std::fabs(got[0] - want[0]) > std::fabs(got[0] - want[2]);
        const std::array<double, 4> w = swapped ? std::array<double, 4>{want[2], want[3], want[0], want[1]} : want;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[std::size_t(k)], w[std::size_t(k)], 1e-3 * w[std::size_t(k)]) << want[0] << " " << k;
    }
}

// rz-xfmr build with every law on each basis; numpy samples the laws itself
// and finds each fit's residual again from the stored ladder.
TEST(XfmrModelResistance, StoredLaddersReproduceTheSampledRise) {
    const std::filesystem::path exe = testsupport::binaryDir() / "tools" / "rz-xfmr" / "rz-xfmr";
    if (!std::filesystem::exists(exe))
        GTEST_SKIP() << "rz-xfmr not built";
    struct Case {
        std::string what;
        tXFMR rec;
    };
    std::vector<Case> cases;
    for (uint8_t law = 1; law <= 4; ++law)
        cases.push_back({"test report, law " + std::to_string(law), TwoWindings(law)});
    // (All of the resistance on the primary leaves winding 2 none: refused,
    // XfmrModelDesign.DataNoTransformerHasAreRefusedByField.)
    {
        // Three windings, typical pair values: the star branch of winding 2 is negative.
        tXFMR r = TwoWindings(4);
        r.NumPhases = 1;
        r.NumWindings = 3;
        r.Ur = {110, 20, 10};
        r.Sr = {40, 40, 40};
        r.Coupl = {0, 1, 1};
        r.WindingNo = {1, 2, 3};
        r.TestReport.ShortPos[1] = {18, 40, 60};
        r.TestReport.ShortPos[2] = {8, 40, 40};
        r.RBasedOn = tBasedOn::tbTypical;
        r.Typical.RUSP = true;
        // Pair resistances whose star branches are all positive (a negative
        // one is refused: XfmrModelDesign.DataNoTransformerHasAreRefusedByField).
        r.Typical.R = {0.5, 0.9, 0.6};
        cases.push_back({"three windings", r});
    }
    {
        tXFMR r = TwoWindings(3);
        r.RBasedOn = tBasedOn::tbDesign;
        r.WindingNo = {2, 1};
        r.DesignData.nIturns = 120;
        r.DesignData.Winding[0] = {0.05, 1.2, 5.8e7, 12, 3, 2.1, 0, 2, 8};
        r.DesignData.Winding[1] = {0.06, 1.2, 3.5e7, 6, 2.5, 2.6, 0, 1, 14};
        cases.push_back({"design, winding 1 outside", r});
    }
    {
        tXFMR r = TwoWindings(2);
        r.Coupl = {0, 3};
        r.PhaseShift[1] = 30;
        cases.push_back({"zigzag", r});
    }
    testsupport::TempDir dir;
    std::vector<std::string> check{testsupport::python(),
                                   (testsupport::sourceDir() / "tests/tools/xfmr_model_ref.py").string(), "check"};
    int index = 0;
    for (Case& c : cases) {
        const std::filesystem::path in = dir / ("r" + std::to_string(index) + ".xfr");
        const std::filesystem::path out = dir / ("o" + std::to_string(index++) + ".xfr");
        WriteXfrFile(in, c.rec);
        std::string text;
        ASSERT_EQ(testsupport::runCommand({exe.string(), "build", in.string(), out.string()}, &text, false), 0)
            << c.what << text;
        std::istringstream lines(text);
        std::string word, arg;
        int value = 0;
        lines >> word >> value;
        ASSERT_EQ(word, "order") << c.what;
        arg = std::to_string(value);
        int w = 0;
        std::string e;
        while (lines >> word >> w >> e)
            arg += "," + e;
        ASSERT_EQ(std::count(arg.begin(), arg.end(), ','), c.rec.NumWindings) << c.what << text;
        check.push_back(out.string());
        check.push_back(arg);
    }
    std::string report;
    EXPECT_EQ(testsupport::runCommand(check, &report), 0) << report;
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), std::ptrdiff_t(cases.size())) << report;
    // The three-winding case's windings each have a resistance of their own
    // above 0 (a negative one would make energy at no load, where the core's
    // current flows through the excited winding alone).
    const tXFMR three = ReadXfrFile(dir / "o4.xfr");
    for (std::size_t w = 0; w < 3; ++w)
        EXPECT_GT(three.R[w][0], 0) << w;
}

// The load losses of the test report come back from the resistances the
// model keeps, at the rated frequency (xfmr_losses_ref.py works them out
// from the record): an autotransformer's series and common windings carry
// its terminal tests together, and a frequency-dependent ladder has the
// winding's resistance at the rated frequency under every law.
TEST(XfmrModelResistance, TestReportLossesComeBackAtTheRatedFrequency) {
    struct Case {
        std::string what;
        tXFMR rec;
    };
    std::vector<Case> cases;
    {
        tXFMR r = TwoWindings(0);
        r.Ur = {345, 138};
        r.Sr = {300, 300};
        r.Coupl = {2, 2};
        r.TestReport.ShortPos[0] = {12, 300, 600};
        cases.push_back({"autotransformer, two windings", r});
    }
    {
        tXFMR r = TwoWindings(0);
        r.NumWindings = 3;
        r.Ur = {400, 230, 33};
        r.Sr = {500, 500, 100};
        r.Coupl = {2, 2, 1};
        r.WindingNo = {1, 2, 3};
        r.TestReport.ShortPos[0] = {12, 500, 900};
        r.TestReport.ShortPos[1] = {25, 100, 220};
        r.TestReport.ShortPos[2] = {15, 100, 260};
        cases.push_back({"autotransformer, three windings", r});
    }
    for (uint8_t law = 1; law <= 4; ++law) {
        tXFMR r = TwoWindings(law);
        r.Ur = {110, 20};
        r.Sr = {30, 30};
        r.TestReport.ShortPos[0] = {10.5, 30, 120};
        cases.push_back({"110/20 kV, law " + std::to_string(law), r});
    }
    testsupport::TempDir dir;
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        int order = 0;
        ASSERT_TRUE(BuildModel(c.rec, order));
        const std::filesystem::path file = dir / "losses.xfr";
        WriteXfrFile(file, c.rec);
        std::string out;
        EXPECT_EQ(testsupport::runCommand({testsupport::python(),
                                           (testsupport::sourceDir() / "tests/tools/xfmr_losses_ref.py").string(),
                                           "hybrid", file.string()},
                                          &out, false),
                  0)
            << out;
    }
}

TEST(XfmrModelResistance, LawsOnTheGrid) {
    const std::vector<double> f = ResistanceFitFrequencies();
    ASSERT_EQ(f.size(), std::size_t(kRfGridLast + 1));
    EXPECT_DOUBLE_EQ(f[0], 1e-3);
    EXPECT_NEAR(f[50], 100, 1e-9);
    EXPECT_NEAR(f[90], 1e6, 1e-6);
    std::vector<double> r;
    TabulatedResistanceRatio(f, kRfGridLast, r, 1, 1500, 0.81875);
    EXPECT_EQ(r[0], 0.81875); // below the table: its first ratio
    EXPECT_NEAR(r[50], 1.73576, 1e-12);
    EXPECT_NEAR(r[60], 29.69009, 1e-12);
    for (int i = 1; i <= kRfGridLast; ++i)
        EXPECT_GE(r[std::size_t(i)], r[std::size_t(i - 1)]) << i; // the table rises, so does its curve
}

// The view curves come as data; the fits count evaluations of the objective
// and stop at the user's word, keeping the point reached.
TEST(XfmrModelResistance, ViewCurvesProgressAndStop) {
    tXFMR r = TwoWindings(2);
    int order = 0;
    ASSERT_TRUE(BuildModel(r, order));
    for (int view : {1, 2}) {
        tXFMR v = r;
        TRfFitReport report;
        std::vector<int> counts;
        FitWindingResistance(v, view, &report, {{}, {}, [&](int c) { counts.push_back(c); }});
        ASSERT_EQ(report.curves.size(), 4u) << view;
        EXPECT_EQ(report.curves[0].name, "W1 fitted");
        EXPECT_TRUE(report.curves[0].line);
        EXPECT_EQ(report.curves[1].name, "W1 sampled");
        EXPECT_FALSE(report.curves[1].line);
        EXPECT_EQ(report.curves[3].name, "W2 sampled");
        EXPECT_EQ(report.curves[3].winding, 2);
        for (const TXfmrCurve& c : report.curves) {
            ASSERT_EQ(c.x.size(), std::size_t(kRfSamples));
            EXPECT_NEAR(c.x[0], 1e-4, 1e-12); // kHz
            EXPECT_NEAR(c.x[10], 10, 1e-9);
        }
        const TXfmrCurve& sampled = report.curves[1];
        if (view == 1) {
            // The law in units of the rated resistance (half the pair's
            // 0.002 per unit, 0.3025 Ω): at 100 Hz the table's 1.73576.
            EXPECT_NEAR(sampled.y[6], 0.3025 * 1.73576, 1e-12);
            EXPECT_GT(sampled.y[10], 100 * sampled.y[0]);
            // The ladder has the rated resistance at the rated frequency.
            const std::array<double, 6>& row = v.R[0];
            auto cell = [](double r, double l) {
                const double q = r / (2 * kResPi * 50 * l * 1e-3);
                return r / (1 + q * q);
            };
            EXPECT_NEAR(row[0] + cell(row[1], row[3]) + cell(row[2], row[4]), 0.3025, 1e-12);
        } else {
            for (double y : sampled.y) // "L~const": no inductance change sampled
                EXPECT_EQ(y, 0);
        }
        // Two fits, each counting its evaluations from 1.
        ASSERT_FALSE(counts.empty());
        EXPECT_EQ(counts[0], 1);
        int restarts = 0;
        for (std::size_t k = 1; k < counts.size(); ++k) {
            if (counts[k] == 1)
                ++restarts;
            else
                EXPECT_EQ(counts[k], counts[k - 1] + 1);
        }
        EXPECT_EQ(restarts, 1);
    }
    // A stop after the third evaluation still stores the cells reached.
    tXFMR s = r;
    int evaluations = 0;
    FitWindingResistance(s, 0, nullptr, {{}, [&] { return evaluations >= 3; }, [&](int) { ++evaluations; }});
    EXPECT_LE(evaluations, 6);
    EXPECT_GT(s.R[0][1], 0);
    // The compensation takes back the cells' inductance at the rated
    // frequency: less than their own inductances.
    const double wr = 2 * kResPi * s.Freq / 1000;
    const auto atRated = [&](double rr, double l) { return rr * rr * l / (rr * rr + wr * l * wr * l); };
    EXPECT_DOUBLE_EQ(s.R[0][5], -(atRated(s.R[0][1], s.R[0][3]) + atRated(s.R[0][2], s.R[0][4])));
    EXPECT_GT(s.R[0][5], -(s.R[0][3] + s.R[0][4]));
}

// Faults the model turns into values, each with the value it gives.
TEST(XfmrModelFallbacks, FaultsGiveTheirValues) {
    const double nan = std::nan("");
    TFosterSamples samples;
    for (int k = 0; k < kRfSamples; ++k)
        samples.x[std::size_t(k)] = 1 + k;
    TFosterSamples broken = samples;
    broken.y[3] = nan;
    // Design R1: a winding without conductor data has no resistance.
    tXFMR design = TwoWindings(0);
    design.RBasedOn = tBasedOn::tbDesign;
    design.DesignData.nIturns = 100;
    design.DesignData.Winding[0] = {0.05, 1.2, 5.8e7, 12, 3, 2.1, 0, 2, 4};
    FitWindingResistance(design);
    // The outer flux of a five-leg core whose limbs saturate without a final
    // slope: no Newton step can be taken, the start value stays.
    tXFMR five = ZeroXfmr();
    five.TypeOfCore = 2;
    five.Core.CoreRelDim = {tCoreDim{1, 1}, tCoreDim{1, 1}, tCoreDim{1, 1}};
    TFrolich sat;
    sat.a = 0.05;
    sat.b = 2;
    const tWaves wave{{5.0}}, waveC{{-5.0}};
    const double outer = SolveOuterFlux(five, wave, waveC, 1, 1, false, sat)[0][0];
    struct Row {
        const char* what;
        double got, want;
    } rows[] = {
        {"coaxial cylinders of equal radii", CylinderCapacitance(0.3, 0.3, 1, 1), 0},
        {"parallel cylinders closer than touching", ParallelCylinderCapacitance(1, 0.5, 1, 1), 0},
        {"an annulus without gap", AnnulusCapacitance(0.2, 0.4, 0, 1), 0},
        {"cells without inductance", FosterError(samples, {1, 0, 1, 1}), 100000},
        {"a sample that is not a number", FosterError(broken, {1, 1, 1, 1}), 100000},
        {"a conductor without width", WindingACFactor(2, 0, 5.8e7, 50), 1},
        {"a frequency that is not a number", WindingACFactor(2, 10, 5.8e7, nan), 1},
        {"design data the resistance cannot take", design.R[1][0], 0},
        {"outer flux where no step can be taken", outer, 0},
        {"a Frolich curve whose Newton step fails", FrolichCurrent(1, 1, 0.5, 0, 1, 0, 0), 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.got, r.want) << r.what;
    EXPECT_GT(design.R[0][0], 0);
}

// The cell inductances are bounded by the winding's own leakage branch,
// shared among the windings' cells (together they stay within it): behind
// a zigzag winding one branch up, the zigzag winding at its first half.
TEST(XfmrModelResistance, CellBoundReadsTheWindingsBranch) {
    tXFMR r = TwoWindings(0);
    r.NumWindings = 3;
    r.Ur = {110, 20, 10};
    r.Sr = {40, 40, 40};
    r.Coupl = {3, 0, 1};
    r.PhaseShift[0] = 30;
    r.WindingNo = {1, 2, 3};
    r.TestReport.ShortPos[1] = {18, 40, 60};
    r.TestReport.ShortPos[2] = {8, 40, 40};
    int order = 0;
    ASSERT_TRUE(BuildModel(r, order));
    ASSERT_EQ(order, 15);
    for (int w = 1; w <= 3; ++w) {
        const std::size_t b = std::size_t(w == 1 ? 0 : w);
        if (!(r.A[b][b] > 0)) {
            // The zigzag's split branch: no inductance to bound the cells by.
            EXPECT_THROW(CellInductanceBound(r, w, 2), EXfmrModelError) << w;
            continue;
        }
        EXPECT_DOUBLE_EQ(CellInductanceBound(r, w, 2), 1000 / (r.A[b][b] * 2 * 2 * 3)) << w;
    }
}
