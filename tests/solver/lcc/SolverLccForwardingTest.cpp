// The line/cable element's inner models against the drawn lines they stand
// for: the PI model from the component's Z', Y' as a drawn LINEPI_3 with
// the scaled matrices, the Bergeron model as a LINEZU_3 given the same
// transformation; the inner model's nodes, interpolation and recordings.
#include "tests/solver/lcc/LccFixture.h"

#include "solver/elements/lines/SolverLinePI.h"
#include "solver/elements/lines/SolverLineZ.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace solver_lcc_forwarding_test {

using namespace lcctest;
using namespace linestest;

namespace {

// Simulates one small network twice, with TSolverLineLCC fed from a FakeLcc and with a drawn line
// whose data are worked out here from the same matrices, and requires equal voltages at the six
// line ends. A cast on Inner() first proves that the expected inner class was picked. The last two
// tests leave the comparison and examine the element itself: its wiring, records and blending, and
// the set-ups it refuses. The FakeLcc has to be complete before AddLcc, because errors in it
// already surface in that call.
constexpr double kDt = 5e-6;
constexpr int kSteps = 800;

// Sines of three phases from before 0 into the sending ends, resistive
// loads at the receiving ends, and a step at SA.
std::string Net() {
    std::ostringstream s;
    // The loads differ, 300, 400 and 500 ohm, so a model that swapped two phases would not pass.
    // E1 drives the step through 50 ohm.
    s << "dt " << kDt << "\ntmax " << kDt * kSteps << "\nfreq 50\n"
      << "V GA 0 1000 0 50 -1\nV GB 0 1000 -120 50 -1\nV GC 0 1000 120 50 -1\n"
      << "R GA SA 5\nR GB SB 5\nR GC SC 5\nR RA 0 300\nR RB 0 400\nR RC 0 500\nE E1 300\nR E1 SA 50\n";
    return s.str();
}

TSolverLineLCC* AddLcc(LineRun& r, const FakeLcc& lcc) {
    return static_cast<TSolverLineLCC*>(
        r.Add(std::make_unique<TSolverLineLCC>(r.run->Context(), DrawnLcc(lcc), BuildOptionsFor(TSolverClass::LineLCC), lcc)));
}

void ExpectSameVoltages(const LineRun& a, const LineRun& b) {
    ASSERT_EQ(a.capture->Values.size(), b.capture->Values.size());
    // Two empty captures would also be equal in size, so more than 400 of the 800 steps must have
    // been kept.
    ASSERT_GT(a.capture->Values.size(), static_cast<std::size_t>(kSteps / 2));
    double peak = 0;
    for (std::size_t s = 0; s < a.capture->Values.size(); ++s)
        peak = std::max(peak, std::fabs(a.V(s, "RA")));
    // On a dead network peak would be 0, and equal zeros would prove nothing about the models.
    ASSERT_GT(peak, 1);
    for (const char* node : {"SA", "SB", "SC", "RA", "RB", "RC"})
        for (std::size_t s = 0; s < a.capture->Values.size(); ++s)
            ASSERT_NEAR(a.V(s, node), b.V(s, node), 1e-12 * peak) << node << " at step " << s;
}

struct PiRow {
    const char* section;
    double k; // length unit of Z', Y' per km
};

class PiForwarding : public testing::TestWithParam<PiRow> {};

TEST_P(PiForwarding, EqualsTheDrawnPIWithScaledMatrices) {
    FakeLcc lcc;
    UseSection(lcc, LoadSection(GetParam().section), 1);
    FillPi(lcc);
    // Length in the unit the matrices are per: a cable of 10000 m gives 10000 / 1000 = 10, an
    // overhead length in km stays as it is.
    const double scale = lcc.data[0] / GetParam().k;
    const double w = 2 * std::numbers::pi * lcc.data[1];
    std::vector<double> data;
    // Three blocks, R, L and C totals, each the lower triangle row by row, (0,0), (1,0), (1,1) and
    // so on: 18 values. The matrices hold ωL and ωC, hence the division by w: 0.4 ohm/km over 10
    // km at 50 Hz is 4 / 314.16 = 0.0127 H.
    for (int m = 0; m < 3; ++m)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j <= i; ++j) {
                const TComplex z = lcc.z.GetComplex(i, j);
                data.push_back(m == 0 ? z.Re * scale : m == 1 ? z.Im * scale / w : lcc.y.GetImag(i, j) * scale / w);
            }
    data.push_back(1);
    LineRun a, b;
    a.Start(Net());
    TSolverLineLCC* e = AddLcc(a, lcc);
    a.Build();
    a.run->Execute();
    ASSERT_FALSE(a.run->Failed) << a.run->Log();
    ASSERT_NE(dynamic_cast<TSolverLinePI*>(e->Inner()), nullptr);
    b.Start(Net());
    b.AddDrawn(DrawLine(b.c, "LINEPI_3", drawn::kLinePI, data, {{"IN", 3, "S"}, {"OUT", 3, "R"}}));
    b.Build();
    b.run->Execute();
    ASSERT_FALSE(b.run->Failed) << b.run->Log();
    ExpectSameVoltages(a, b);
}

INSTANTIATE_TEST_SUITE_P(Sections, PiForwarding,
                         testing::Values(PiRow{"line3", 1.0}, PiRow{"cable3", 1000.0}),
                         [](const auto& info) { return std::string(info.param.section); });

TEST(BergeronForwarding, EqualsLINEZU3WithTheSameTransformation) {
    FakeLcc lcc;
    UseSection(lcc, LoadSection("line3"), 0);
    FillBergeron(lcc);
    ASSERT_EQ(lcc.modal.Count, 3);
    // Sets: aerial (mode 3), ground (mode 1), inter (mode 2); length 1.
    const auto r = [&](int k) { return lcc.modal.GetValue(k); };
    const auto zc = [&](int k) { return lcc.modal.GetImag(k); };
    const auto tau = [&](int k) { return lcc.tau.GetValue(k); };
    // Groups of three, resistance, surge impedance and travel time, each in set order, so the
    // indices run 2, 0, 1. ILINE 2 makes the second and third groups impedances and times.
    std::vector<double> data = {r(2), r(0), r(1), zc(2), zc(0), zc(1), tau(2), tau(0), tau(1), 1, 2, 0};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Only the parameter sets are reordered; the columns of ti keep their own mode order,
            // real part before imaginary.
            data.push_back(lcc.ti.GetValue(i, j));
            data.push_back(lcc.ti.GetImag(i, j));
        }
    LineRun a, b;
    a.Start(Net());
    TSolverLineLCC* e = AddLcc(a, lcc);
    a.Build();
    a.run->Execute();
    ASSERT_FALSE(a.run->Failed) << a.run->Log();
    ASSERT_NE(dynamic_cast<TSolverLineZ*>(e->Inner()), nullptr);
    b.Start(Net());
    b.AddDrawn(DrawLine(b.c, "LINEZU_3", drawn::kLineZ, data, {{"IN", 3, "S"}, {"OUT", 3, "R"}}));
    b.Build();
    b.run->Execute();
    ASSERT_FALSE(b.run->Failed) << b.run->Log();
    ExpectSameVoltages(a, b);
}

TEST(LccElement, InnerNodesInterpolationAndRecordsUnderTheComponentsNames) {
    FakeLcc lcc;
    UseSection(lcc, LoadSection("line3"), 1);
    FillPi(lcc);
    lcc.Output = 1;
    // Conductor 2 has no name at the receiving end: grounded there.
    lcc.recvNames = {"RA", "", "RC"};
    LineRun a;
    a.Start(Net());
    TSolverLineLCC* e = AddLcc(a, lcc);
    auto* pi = dynamic_cast<TSolverLinePI*>(e->Inner());
    ASSERT_NE(pi, nullptr);
    ASSERT_EQ(pi->NodeRefs.size(), 6u);
    // References 0 to 2 are the sending end and 3 to 5 the receiving one, so 4 is the unnamed
    // conductor, whose index becomes -1 for ground.
    EXPECT_EQ(pi->NodeRefs[0]->Comp, e);
    EXPECT_EQ(pi->NodeRefs[4]->Name, "");
    a.Build();
    std::vector<std::string> names;
    EXPECT_EQ(pi->NodeIndex(4), -1);
    EXPECT_EQ(pi->NodeIndex(0), a.Row("SA"));
    a.run->Execute();
    ASSERT_FALSE(a.run->Failed) << a.run->Log();
    e->RecordOutputs(&names, true, 0, kDt, 0);
    EXPECT_EQ(names, (std::vector<std::string>{"i: SA-RA", "i: SB-", "i: SC-RC"}));
    ASSERT_EQ(e->RecordBuffer().size(), 3u);
    // The series current of the latest solution: [G] v + h.
    double present = pi->State[0];
    for (int j = 0; j < 3; ++j)
        present += pi->GMatrix[static_cast<std::size_t>(j)] *
                   (a.run->X.GetValue(pi->NodeIndex(j)) - a.run->X.GetValue(pi->NodeIndex(j + 3)));
    EXPECT_FLOAT_EQ(e->RecordBuffer()[0], static_cast<float>(present));
    EXPECT_NE(e->RecordBuffer()[0], 0.0f);
    // A blend inside a step reaches the inner model's shunt histories.
    pi->OldShuntHistFrom[0] = 1;
    pi->ShuntHistFrom[0] = 3;
    // Linear from the old value to the present one: 1 + 0.25 · (3 − 1) = 1.5.
    e->Interpolate(0.25);
    EXPECT_DOUBLE_EQ(pi->ShuntHistFrom[0], 1.5);
}

TEST(LccElement, ModelTypeOutsideTheTableAndAZeroFrequencyStopTheSetUp) {
    FakeLcc lcc;
    UseSection(lcc, LoadSection("line3"), 1);
    FillPi(lcc);
    LineRun a;
    a.Start(Net());
    lcc.section.ModelType = 6;
    try {
        AddLcc(a, lcc);
        FAIL() << "model type 6 accepted";
    } catch (const ESolverError& e) {
        EXPECT_NE(std::string(e.what()).find("L1"), std::string::npos) << e.what();
    }
    // The type is made valid again, so that the zero frequency is the only reason left to refuse.
    lcc.section.ModelType = 1;
    lcc.data[1] = 0;
    EXPECT_THROW(AddLcc(a, lcc), ESolverError);
}

} // namespace

} // namespace solver_lcc_forwarding_test
