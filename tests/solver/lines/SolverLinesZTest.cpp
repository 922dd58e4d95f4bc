// Constant-parameter distributed lines from drawn components against
// tests/tools/bergeron_ref.py (exact lossless half-lines at the time grid)
// and ngspice's lossless line; the modal form through the analytic
// transformation; the phase-domain matrices against numpy; the lossless
// steady-state equivalent at the frequencies of a scan; a change inside a
// step.
#include "tests/solver/lines/SolverLinesFixture.h"

#include "solver/elements/lines/SolverLineZ.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace solver_lines_z_test {

using namespace linestest;
using drawn::kLineZ;

namespace {

// The step divides the travel times compared with the reference, halves included: 20 µs is 20
// steps, its half is 10, and half of the 30 µs ground mode is 15. Arrivals then fall on grid
// points, where the reference is exact; a step that did not divide them would bring interpolation
// into tolerances of 1e-12.
constexpr double kDt = 1e-6;
// In 150 steps the wave crosses the 20-step line seven times, so reflections from both ends enter
// the comparison.
constexpr int kSteps = 150;
constexpr double kZc = 400;
constexpr double kTau = 20e-6;

std::string Head() {
    std::ostringstream s;
    s << "dt " << kDt << "\ntmax " << kDt * kSteps << "\nfreq 50\n";
    return s.str();
}

// A 100 V step behind 50 ohm into A, the line from A to B, 1000 ohm at B.
struct StepRun {
    LineRun r;
    TSolverLineZ* line = nullptr;
    // Runs the whole case at once, so a test has to look at run->Failed before it reads voltages.
    // The line has length 1, which makes rPerLength its total resistance. The 2 goes with
    // impedance and travel time as the given values, and ipunch chooses the loss model: 0 for
    // lumped resistors, 1 for an exponential factor.
    explicit StepRun(double rPerLength, double ipunch) {
        r.Start(Head() + "E E1 100\nR E1 A 50\nR B 0 1000\n");
        line = dynamic_cast<TSolverLineZ*>(r.AddDrawn(DrawLine(
            r.c, "LINEZT_1", kLineZ, {rPerLength, kZc, kTau, 1, 2, ipunch}, {{"IN", 1, "A"}, {"OUT", 1, "B"}})));
        r.Build();
        r.run->Execute();
    }
};

// Column 0 of a reference row is not a node voltage, so nodes[k] is compared with column k + 1 and
// the list must follow the order of the probe line in ref. The tolerance is relative to the
// largest probed voltage.
void ExpectRef(const LineRun& r, const std::string& ref, const std::vector<std::string>& nodes, double tol) {
    const auto want = BergeronRef(ref);
    // The row counts must agree first, because the loop below indexes the capture by the
    // reference's rows.
    ASSERT_EQ(want.size(), r.capture->Values.size());
    double peak = 0;
    for (const auto& row : want)
        for (std::size_t k = 1; k < row.size(); ++k)
            peak = std::max(peak, std::fabs(row[k]));
    // Two runs that stayed at zero would otherwise agree perfectly.
    ASSERT_GT(peak, 1);
    for (std::size_t s = 0; s < want.size(); ++s)
        for (std::size_t k = 0; k < nodes.size(); ++k)
            ASSERT_NEAR(r.V(s, nodes[k]), want[s][k + 1], tol * peak) << nodes[k] << " at step " << s;
}

std::string RefHead() {
    std::ostringstream s;
    s.precision(17);
    // The source and its 50 ohm are one element at A here, so E1 has no counterpart in the
    // reference. The probe order A, B is the one ExpectRef is given.
    s << "dt " << kDt << "\nsteps " << kSteps << "\nE A 100 50\nR B 0 1000\nprobe A B\n";
    return s.str();
}

} // namespace

TEST(LosslessStep, ArrivesAfterTheTravelTimeAndReflects) {
    StepRun s(0, 0);
    ASSERT_FALSE(s.r.run->Failed) << s.r.run->Log();
    // Nothing at B before the wave arrives; the first arrival after τ.
    EXPECT_EQ(s.r.V(20, "B"), 0.0);
    // The source first acts at step 1, so 20 steps of travel end at step 21. The divider 400/450
    // launches 88.9 V, and twice that drives 1000 ohm through 400 ohm: 177.8 * 1000/1400 = 126.98
    // V.
    EXPECT_NEAR(s.r.V(21, "B"), 2 * 100 * 400.0 / 450 * 1000 / 1400, 1e-9);
    std::ostringstream ref;
    ref.precision(17);
    // The figures are the number of phases, the end nodes, the transformation, the impedance, the
    // travel time and the factor put on each arrival, 1 for no loss.
    ref << RefHead() << "T 1 A B 1 " << kZc << ' ' << kTau << " 1\n";
    ExpectRef(s.r, ref.str(), {"A", "B"}, 1e-12);
}

TEST(LossyStep, LumpedLossesAreQuarterHalfQuarterResistors) {
    const double rl = 60;
    StepRun s(rl, 0);
    ASSERT_FALSE(s.r.run->Failed) << s.r.run->Log();
    std::ostringstream ref;
    ref.precision(17);
    // With 60 ohm the chain is 15 ohm, a half line, 30 ohm, a half line, 15 ohm. The nodes m1 to
    // m4 belong to the reference alone; only A and B are compared.
    ref << RefHead() << "R A m1 " << rl / 4 << "\nT 1 m1 m2 1 " << kZc << ' ' << kTau / 2 << " 1\nR m2 m3 " << rl / 2
        << "\nT 1 m3 m4 1 " << kZc << ' ' << kTau / 2 << " 1\nR m4 B " << rl / 4 << '\n';
    ExpectRef(s.r, ref.str(), {"A", "B"}, 1e-12);
}

TEST(LossyStep, ExponentialLossScalesEachArrival) {
    const double rl = 60;
    StepRun s(rl, 1);
    ASSERT_FALSE(s.r.run->Failed) << s.r.run->Log();
    // A quarter of the resistance joins the impedance, 400 + 15 = 415 ohm, and each crossing is
    // scaled by exp(-60/830) = 0.930. The reference gets no resistors for the line, since the loss
    // sits wholly in these two figures.
    const double z = kZc + rl / 4;
    std::ostringstream ref;
    ref.precision(17);
    ref << RefHead() << "T 1 A B 1 " << z << ' ' << kTau << ' ' << std::exp(-rl / (2 * z)) << '\n';
    ExpectRef(s.r, ref.str(), {"A", "B"}, 1e-12);
}

TEST(LosslessLine, MatchesNgspicesLosslessLine) {
    // A 10 kHz sine from rest: the line between resistors is exact at the
    // grid points, whatever the source does between them.
    LineRun r;
    // A phase of -90 degrees turns the cosine source into a sine that begins at zero, like the sin
    // source of the deck below, so neither run starts with a jump.
    r.Start(Head() + "V E1 0 100 -90 10000 0\nR E1 A 50\nR B 0 1000\n");
    r.AddDrawn(DrawLine(r.c, "LINEZT_1", kLineZ, {0, kZc, kTau, 1, 2, 0}, {{"IN", 1, "A"}, {"OUT", 1, "B"}}));
    r.Build();
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    std::ostringstream deck;
    deck << "circuit\nV1 E1 0 sin(0 100 10000 0 0 0)\nR1 E1 A 50\nT1 A 0 B 0 Z0=" << kZc << " TD=" << kTau
         << "\nR2 B 0 1000\n";
    std::ostringstream analysis;
    // The last figure caps ngspice's internal step at dt/100, here 10 ns, because it interpolates
    // the delayed waves between its own time points.
    analysis << "tran " << kDt / 100 << ' ' << kDt * kSteps << " 0 " << kDt / 100;
    const auto rows = solvertest::Ngspice(deck.str(), analysis.str(), {"A", "B"});
    double peak = 0;
    for (const auto& row : rows)
        peak = std::max({peak, std::fabs(row[1]), std::fabs(row[2])});
    ASSERT_GT(peak, 50);
    // The bound is a thousandth of the peak. The returned count has to pass 75, so that a
    // comparison which met few grid points does not succeed by default.
    EXPECT_GT(CompareAtGridPoints(r, rows, {"A", "B"}, kDt, kSteps, 1e-3 * peak), kSteps / 2);
}

namespace {

// Changes nothing, but asks the run to interpolate to 0.4 of step `step`.
class ChangeInsideStep : public TSolverComp {
public:
    // HasEvents and the entry made in AddEventElements bring this element into the search for
    // changes inside a step.
    ChangeInsideStep(TRunContext& run, int step) : TSolverComp(run), step_(step) { HasEvents = true; }
    void AddEventElements(TSolverCompList& list) override { list.Add(this); }
    // Reports a single change, in the step whose rounded end equals step_, and puts its place
    // within the step into times. Without done_ a second search of the same step would report the
    // change again.
    bool FindStateChange(TVector& times, double stepEnd, double, double) override {
        if (done_ || std::lround(stepEnd) != step_)
            return false;
        done_ = true;
        times.SetValue(0, 0.4);
        return true;
    }
    int ChangeState(int, double, double) override { return 0; }

private:
    int step_;
    bool done_ = false;
};

// Counts the history updates it is given.
class CountingLine : public TSolverLineZ {
public:
    using TSolverLineZ::TSolverLineZ;
    // Hands on to the base class after counting, since the line under test must still store its
    // waves.
    void UpdateHistory(const TVector& v) override {
        ++Updates;
        TSolverLineZ::UpdateHistory(v);
    }
    int Updates = 0;
};

} // namespace

// Runs the same line without and with a change in step 30. Both runs must make 150 history
// updates: one more for the interpolated point would make 151 and put later arrivals out of place
// on the time grid.
TEST(ChangeInsideAStep, BuffersAdvanceOncePerAcceptedStep) {
    std::vector<std::vector<double>> results;
    for (bool change : {false, true}) {
        LineRun r;
        r.Start(Head() + "E E1 100\nR E1 A 50\nR B 0 1000\n");
        const TRorazodComp* comp = DrawLine(r.c, "LINEZT_1", kLineZ, {0, kZc, kTau, 1, 2, 0},
                                            {{"IN", 1, "A"}, {"OUT", 1, "B"}});
        // The element is built by hand because AddDrawn would not create the counting class.
        auto line = std::make_unique<CountingLine>(r.run->Context(), ReadDrawnComp(*comp),
                                                   BuildOptionsFor(TSolverClass::LineZ));
        // Taken before the move, which leaves line empty. It is good only while r lives, that is,
        // within this pass of the loop.
        CountingLine* l = line.get();
        r.Add(std::move(line));
        if (change)
            r.Add(std::make_unique<ChangeInsideStep>(r.run->Context(), 30));
        r.Build();
        r.run->Execute();
        ASSERT_FALSE(r.run->Failed) << r.run->Log();
        EXPECT_EQ(l->Updates, kSteps);
        // One row for t = 0 and one for each step; the interpolated point adds none.
        ASSERT_EQ(r.capture->Values.size(), static_cast<std::size_t>(kSteps + 1));
        // The voltages are copied out because r and its capture end with this pass.
        std::vector<double> b;
        for (std::size_t s = 0; s < r.capture->Values.size(); ++s)
            b.push_back(r.V(s, "B"));
        results.push_back(b);
    }
    // The same waves on the same grid: the change moved nothing.
    for (std::size_t s = 0; s < results[0].size(); ++s)
        EXPECT_NEAR(results[1][s], results[0][s], 1e-9) << s;
}

namespace {

// The analytic orthonormal transformation of n phases.
std::vector<std::vector<double>> AnalyticTi(int n) {
    std::vector<std::vector<double>> ti(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n), 0.0));
    for (int i = 0; i < n; ++i)
        ti[i][0] = 1 / std::sqrt(static_cast<double>(n));
    // Column j has j - 1 equal entries and one that cancels their sum, which makes it orthogonal
    // to the columns before it. For j = 3 and n = 3 it holds 0.408, 0.408 and -0.816, with a
    // square sum of 1. Column 1, filled above, is the ground mode with an equal share in each
    // phase.
    for (int j = 2; j <= n; ++j) {
        for (int i = 0; i < j - 1; ++i)
            ti[i][j - 1] = 1 / std::sqrt((j - 1.0) * j);
        ti[j - 1][j - 1] = -std::sqrt((j - 1.0) / j);
    }
    return ti;
}

// Writes the matrix row by row with a space before each number, so the text can follow a node list
// directly.
std::string Row(const std::vector<std::vector<double>>& m) {
    std::ostringstream s;
    s.precision(17);
    for (const auto& r : m)
        for (double x : r)
            s << ' ' << x;
    return s.str();
}

} // namespace

TEST(Modal, ThreePhaseLineEnergisedOnOnePhase) {
    // Aerial modes Zc 300, τ 20 µs, R 40; ground mode Zc 500, τ 30 µs, R 100.
    const double ra = 40, rg = 100;
    LineRun r;
    // The unequal loads at B couple the modes at each reflection, so a wrong mode order or
    // transformation shows in the voltages.
    r.Start(Head() + "E E1 100\nR E1 AA 50\nR AB 0 50\nR AC 0 50\nR BA 0 1000\nR BB 0 800\nR BC 0 600\n");
    // The data give the aerial value before the ground value, while the transformation has the
    // ground mode in its first column. The reference below therefore lists 500 before 300 300.
    auto* line = dynamic_cast<TSolverLineZ*>(r.AddDrawn(DrawLine(
        r.c, "LINEZT_3", kLineZ, {ra, rg, 300, 500, 20e-6, 30e-6, 1, 2, 0}, {{"IN", 3, "A"}, {"OUT", 3, "B"}})));
    ASSERT_NE(line, nullptr);
    r.Build();
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    const auto ti = AnalyticTi(3);
    // Per mode R/4, a half line, R/2, a half line, R/4; the resistances
    // through [Ti] as coupled matrices.
    const double rm[3] = {rg, ra, ra};
    // Forms Ti diag(rm * part) Ti transposed, with rm in column order. Modal resistances of 100,
    // 40 and 40 ohm give 60 on the diagonal and 20 beside it, so a quarter is 15 and 5.
    const auto resistors = [&](double part) {
        std::vector<std::vector<double>> m(3, std::vector<double>(3, 0.0));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    m[i][j] += ti[i][k] * ti[j][k] * rm[k] * part;
        return Row(m);
    };
    std::ostringstream ref;
    ref.precision(17);
    ref << "dt " << kDt << "\nsteps " << kSteps << "\nE AA 100 50\nR AB 0 50\nR AC 0 50\nR BA 0 1000\nR BB 0 800\n"
        << "R BC 0 600\nprobe AA AB AC BA BB BC\n"
        << "RM 3 AA AB AC m1a m1b m1c" << resistors(0.25) << '\n'
        << "T 3 m1a m1b m1c m2a m2b m2c" << Row(ti) << " 500 300 300 15e-6 10e-6 10e-6 1 1 1\n"
        << "RM 3 m2a m2b m2c m3a m3b m3c" << resistors(0.5) << '\n'
        << "T 3 m3a m3b m3c m4a m4b m4c" << Row(ti) << " 500 300 300 15e-6 10e-6 10e-6 1 1 1\n"
        << "RM 3 m4a m4b m4c BA BB BC" << resistors(0.25) << '\n';
    ExpectRef(r, ref.str(), {"AA", "AB", "AC", "BA", "BB", "BC"}, 1e-10);
}

namespace {

// One kind of line with the transformation its matrices are expected to come from. ti has a row
// for each phase and a column for each mode, in the order of the line's ModeZ.
struct PhaseCase {
    const char* name;
    const char* support;
    std::vector<NodeSpec> nodes;
    std::vector<double> data;
    std::vector<std::vector<double>> ti;
};

std::vector<PhaseCase> PhaseCases() {
    const double r3 = std::sqrt(3.0), s6 = std::sqrt(6.0);
    // Each row is one mode before scaling: all six phases together, circuit against circuit, then
    // two aerial modes for each circuit. Each has a square sum of 6, such as 3 + 3 or 1 + 1 + 4,
    // hence the common division by s6. The loop below turns these rows into columns.
    const double cols[6][6] = {{1, 1, 1, 1, 1, 1},  {1, 1, 1, -1, -1, -1}, {r3, -r3, 0, 0, 0, 0},
                               {1, 1, -2, 0, 0, 0}, {0, 0, 0, r3, -r3, 0}, {0, 0, 0, 1, 1, -2}};
    std::vector<std::vector<double>> t6(6, std::vector<double>(6, 0.0));
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            t6[i][j] = cols[j][i] / s6;
    // The last eight figures of the second case are its own transformation, row by row as pairs of
    // real and imaginary part. It is orthonormal, as 0.64 + 0.36 = 1.
    return {
        {"LINEZT_6",
         "LINEZT_6",
         {{"IN1", 3, "A"}, {"OUT1", 3, "B"}, {"IN2", 3, "C"}, {"OUT2", 3, "D"}},
         {0.02, 0.2, 0.1, 1e-6, 3e-6, 2e-6, 1.1e-8, 0.9e-8, 1e-8, 1e5, 0, 0},
         t6},
        {"LINEZU_2",
         "LINEZU_2",
         {{"IN", 2, "A"}, {"OUT", 2, "B"}},
         {0.03, 0.25, 1.2e-6, 2.5e-6, 1e-8, 0.8e-8, 5e4, 0, 0, 0.8, 0, 0.6, 0, 0.6, 0, -0.8, 0},
         {{0.8, 0.6}, {0.6, -0.8}}},
    };
}

} // namespace

class PhaseMatrices : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(PhaseMatrices, AreTiDiagTiTransposed) {
    const PhaseCase& c = GetParam();
    LineRun r;
    r.Start("dt 1e-6\ntmax 1e-5\nfreq 50\n");
    auto* line = dynamic_cast<TSolverLineZ*>(r.AddDrawn(DrawLine(r.c, c.support, kLineZ, c.data, c.nodes)));
    ASSERT_NE(line, nullptr);
    // The run is built but not executed: the matrices can be read after this call.
    r.Build();
    const int n = line->NumPhases;
    ASSERT_EQ(static_cast<std::size_t>(n), c.ti.size());
    std::string tiJson = "[";
    for (int i = 0; i < n; ++i)
        tiJson += (i ? "," : "") + Json(c.ti[static_cast<std::size_t>(i)]);
    tiJson += "]";
    // Lets the reference form Ti diag(d) Ti transposed and compares it with got(i, j). A reference
    // row holds real and imaginary parts in turn, so column j sits at 2j and 2j + 1. The tolerance
    // follows the largest modal value, because small entries off the diagonal come from
    // differences of such values.
    const auto check = [&](const std::vector<TComplex>& d, const auto& got, const char* what) {
        std::ostringstream task;
        task.precision(17);
        task << R"({"task":"tdiag","ti":)" << tiJson << R"(,"d":[)";
        for (int k = 0; k < n; ++k)
            task << (k ? "," : "") << '[' << d[static_cast<std::size_t>(k)].Re << ',' << d[static_cast<std::size_t>(k)].Im
                 << ']';
        task << "]}";
        const auto want = MatrixRef(task.str());
        ASSERT_EQ(want.size(), static_cast<std::size_t>(n));
        double scale = 0;
        for (const TComplex& z : d)
            scale = std::max(scale, CAbs(z));
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const TComplex z = got(i, j);
                EXPECT_NEAR(z.Re, want[static_cast<std::size_t>(i)][static_cast<std::size_t>(2 * j)], 1e-12 * scale)
                    << what << ' ' << i << ',' << j;
                EXPECT_NEAR(z.Im, want[static_cast<std::size_t>(i)][static_cast<std::size_t>(2 * j + 1)],
                            1e-12 * scale)
                    << what << ' ' << i << ',' << j;
            }
    };
    std::vector<TComplex> g;
    for (int k = 0; k < n; ++k)
        g.push_back(TComplex{1 / line->ModeZ[static_cast<std::size_t>(k)]});
    // GMatrix is stored flat, row after row with n entries each, unlike the two matrices below
    // that are read through (i, j).
    check(g, [&](int i, int j) { return TComplex{line->GMatrix[static_cast<std::size_t>(i * n + j)]}; }, "G");
    check(line->ModeSeriesY, [&](int i, int j) { return line->SeriesYMatrix(i, j); }, "Y1");
    check(line->ModeShuntY, [&](int i, int j) { return line->ShuntYMatrix(i, j); }, "Y2");
    if (c.support == std::string("LINEZT_6")) {
        // Ground and inter-circuit modes differ: so do the couplings
        // within and between the circuits.
        EXPECT_GT(std::fabs(line->GMatrix[1] - line->GMatrix[3]), 1e-9);
    }
}

// The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, PhaseMatrices, ::testing::ValuesIn(PhaseCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LosslessEquivalent, FollowsTheFrequencyOfEveryScanPoint) {
    LineRun r;
    const TRunSettings scan = solvertest::ScanSettings(10, 2000, 0, 20, 3);
    r.Start("dt 1e-6\ntmax 1e-5\nfreq 50\nV A 0 100 0 50 -1\nR B 0 1000\n", scan);
    auto* line = dynamic_cast<TSolverLineZ*>(r.AddDrawn(
        DrawLine(r.c, "LINEZT_1", kLineZ, {0, kZc, 2.5e-4, 1, 2, 0}, {{"IN", 1, "A"}, {"OUT", 1, "B"}})));
    ASSERT_NE(line, nullptr);
    r.Build();
    const std::vector<double> freqs = ScanFrequencies(r.run->Settings);
    // A scan of few points would leave the loop below checking little.
    ASSERT_GT(freqs.size(), 30u);
    TCSparseMatrix y(r.run->PhasorDim, r.run->PhasorDim, 64, nullptr);
    TCVector i(static_cast<std::size_t>(r.run->PhasorDim));
    for (double f : freqs) {
        r.run->WorkSpace.Frequencies.SetValue(0, f);
        y.Reset();
        // Stamping works out the modal admittances for f, and the checks read those from the line
        // instead of taking the stamped matrix apart.
        line->StampPhasor(y, i, f, true);
        // The exact pi circuit of a lossless line has 1/(j Zc sin θ) in series and j tan(θ/2)/Zc
        // at each end. At 1000 Hz θ is π/2, which gives -j0.0025 S and j0.0025 S.
        const double theta = 2 * std::numbers::pi * f * 2.5e-4;
        const TComplex y1 = TComplex{1.0} / TComplex{0, kZc * std::sin(theta)};
        const TComplex y2{0, std::tan(theta / 2) / kZc};
        const TComplex g1 = line->ModeSeriesY[0], g2 = line->ModeShuntY[0];
        EXPECT_NEAR(g1.Re, y1.Re, 1e-9 * CAbs(y1)) << f;
        EXPECT_NEAR(g1.Im, y1.Im, 1e-9 * CAbs(y1)) << f;
        EXPECT_NEAR(g2.Re, y2.Re, 1e-9 * CAbs(y2)) << f;
        EXPECT_NEAR(g2.Im, y2.Im, 1e-9 * CAbs(y2)) << f;
    }
    // The scan itself runs through the same equivalent.
    r.run->Execute();
    EXPECT_FALSE(r.run->Failed) << r.run->Log();
}

} // namespace solver_lines_z_test

namespace solver_lines_z_test {

// Inductance and capacitance items named for conversion are converted only
// with the parameter form 0, which an untransposed line keeps before its
// matrix.
TEST(UnitConversion, FollowsTheParameterFormOfAnUntransposedLine) {
    for (int form : {0, 2}) {
        drawn::DrawnCircuit c;
        drawn::SupportDef def;
        def.data = {"Rl_a", "Rl_g", "A_a_ZA", "A_g_ZA", "B_a_ZB", "B_g_ZB", "Length", "ILINE", "IPUNCH",
                    "T11_re", "T11_im", "T12_re", "T12_im", "T21_re", "T21_im", "T22_re", "T22_im"};
        def.nodes = {{"IN1", 1}, {"IN2", 1}, {"OUT1", 1}, {"OUT2", 1}};
        TRorazodComp* comp = c.Load("LINEZU_2.sup", kLineZ, def);
        // The values follow def.data: 1 and 3 are the first inductance and capacitance items, the
        // form is item 8, and the last eight make a unit matrix. Counted back from the end, the
        // last item but one would be T22_re, which is 1 in both passes, so the form has to be
        // found ahead of the matrix.
        const double data[] = {0, 0, 1, 2, 3, 4, 100, static_cast<double>(form), 0, 1, 0, 0, 0, 0, 0, 1, 0};
        for (int i = 0; i < 17; ++i)
            comp->SetDataValue(i + 1, data[i]);
        TRunContext run;
        const std::unique_ptr<TSolverComp> e = MakeSolverComp(run, *comp);
        // mH and µF per unit length with form 0, plain values otherwise.
        EXPECT_DOUBLE_EQ(e->GetData(3), form == 0 ? 1e-3 : 1.0) << form;
        EXPECT_DOUBLE_EQ(e->GetData(5), form == 0 ? 3e-6 : 3.0) << form;
        EXPECT_EQ(e->GetData(1), 0.0);
    }
}

} // namespace solver_lines_z_test

namespace solver_lines_z_test {

// The recorded current is the present one at the sending end, from the
// steady state of t = 0 on: the current of the source's series resistor.
TEST(Recording, TheCurrentIsThePresentEndCurrent) {
    LineRun r;
    // A phase of 30 degrees gives 86.6 V at t = 0, so the first record already has a current to
    // check.
    r.Start(Head() + "V E1 0 100 30 50 -1\nR E1 A 50\nR B 0 1000\n");
    r.AddDrawn(DrawLine(r.c, "LINEZT_1", kLineZ, {0, kZc, kTau, 1, 2, 0}, {{"IN", 1, "A"}, {"OUT", 1, "B"}}, 3));
    r.Build();
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    ASSERT_EQ(r.run->OutputCount, 2);
    // Results holds the pairs one after another: step s has its current at 2s and its voltage from
    // A to B at 2s + 1.
    for (int s = 0; s <= kSteps; ++s) {
        const auto ss = static_cast<std::size_t>(s);
        const double i = (r.V(ss, "E1") - r.V(ss, "A")) / 50;
        // Near 30 degrees a current of 0.095 A peak moves by about 1.5e-5 A a step, so a bound of
        // 1e-5 tells the present value from one that is a step old.
        EXPECT_NEAR(r.run->Results[2 * ss], i, 1e-5) << s;
        EXPECT_NEAR(r.run->Results[2 * ss + 1], r.V(ss, "A") - r.V(ss, "B"), 1e-4) << s;
    }
}

} // namespace solver_lines_z_test
