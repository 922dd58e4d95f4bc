// The BCTRAN transformer from its factory tests: short-circuit tests
// simulated on the built element give back every pair's impedance and
// losses, an open-circuit test gives back the excitation current, the [L]
// form runs like ngspice's coupled inductors, and the description.
#include "tests/solver/xfmr/SolverXfmrFixture.h"

#include "solver/elements/SolverNLinBranch.h"
#include "solver/elements/lines/SolverLineAR.h"
#include "solver/elements/lines/SolverLineRL.h"
#include "solver/elements/transformers/SolverBCTRAN.h"
#include "transformers/TransformerChecks.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include <cmath>
#include <sstream>

namespace solver_xfmr_bctran_test {

using namespace xfmrtest;
using transformers::TBctranData;

namespace {

struct Pair {
    int i, j; // 1-based windings
};

struct ShortCase {
    const char* name;
    TBctranData data;
    bool zero; // also the zero-sequence tests
};

TBctranData Base(int phases, int windings, uint8_t coreType) {
    TBctranData d;
    d.NumPhases = phases == 3 ? 1 : 0;
    d.NumWindings = windings == 3 ? 1 : 0;
    d.Freq = 50;
    d.CoreType = coreType;
    d.CoreOutside = 2; // no core part without AutoAdd
    d.Windings = {{{100, 30, 1, 0}, {20, 30, 1, 0}, {10, 30, 1, 0}}};
    d.Short1 = {{{10, 30, 150}, {15, 20, 80}, {6, 10, 30}}};
    return d;
}

// Autotransformers: the tests at their terminals H, L and T.
TBctranData AutoTwo() {
    TBctranData d = Base(3, 2, 0);
    d.Windings[0] = {345, 300, 0, 0};
    d.Windings[1] = {138, 300, 0, 0};
    d.Short1[0] = {12, 300, 600};
    return d;
}

TBctranData AutoThree() {
    TBctranData d = Base(1, 3, 1);
    d.Windings = {{{400, 500, 0, 0}, {230, 500, 0, 0}, {33, 100, 1, 0}}};
    d.Short1 = {{{12, 500, 900}, {25, 100, 220}, {15, 100, 260}}};
    return d;
}

std::vector<ShortCase> ShortCases() {
    std::vector<ShortCase> out;
    out.push_back({"SinglePhaseTwoWindings", Base(1, 2, 1), false});
    out.push_back({"SinglePhaseThreeWindings", Base(1, 3, 1), false});
    out.push_back({"TriplexThreeWindings", Base(3, 3, 0), false});
    TBctranData other = Base(3, 3, 1);
    other.HasZeroShort = true;
    other.Short0 = {{{8, 30, 150}, {12, 20, 80}, {5, 10, 30}}};
    out.push_back({"OtherCoreWithZeroSequence", other, true});
    out.push_back({"OtherCoreTwoWindings", Base(3, 2, 1), false});
    out.push_back({"AutotransformerTwoWindings", AutoTwo(), false});
    out.push_back({"AutotransformerThreeWindings", AutoThree(), false});
    return out;
}

// Node names: the driven winding's terminal H, the shorted one on ground,
// the open one T; neutrals on ground.
std::vector<XNode> Nodes(int phases, int driven, int open) {
    const auto terminal = [&](int w) -> const char* { return w == driven ? "H" : (w == open ? "T" : ""); };
    return {{phases, terminal(1)}, {phases, terminal(2)}, {1, ""}, {1, ""}, {phases, terminal(3)}, {1, ""}};
}

// Steady state of the element with 1 A peak driven into the phases of H
// (balanced, or all in phase for the zero sequence): the voltage of phase A.
TComplex Drive(const TBctranData& d, int driven, int open, bool zero) {
    LineRun r;
    const int p = d.Phases();
    std::ostringstream net;
    net << "dt 1e-5\ntmax 1e-5\nfreq 50\n";
    for (int k = 0; k < p; ++k)
        net << "I H" << (p == 1 ? "" : std::string(1, static_cast<char>('A' + k))) << " 0 1 " << (zero ? 0 : -120 * k)
            << " 50 -1\n";
    r.Start(net.str());
    TestBctran* comp = DrawBctran(r.c, Nodes(p, driven, open));
    comp->Data = d;
    auto* e = dynamic_cast<TSolverBCTRAN*>(r.AddDrawn(comp));
    EXPECT_NE(e, nullptr);
    r.Build();
    r.run->Execute();
    EXPECT_FALSE(r.run->Failed) << r.run->Log();
    const int32_t row = r.Row(p == 1 ? "H" : "HA");
    EXPECT_GE(row, 0);
    return row < 0 ? TComplex{} : r.run->PhasorV.at(static_cast<std::size_t>(row));
}

} // namespace

class ShortCircuit : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortCircuit, TestsGiveBackEveryPairsImpedanceAndLosses) {
    const ShortCase& c = GetParam();
    const int n = c.data.WindingCount();
    std::vector<Pair> pairs = {{1, 2}};
    if (n == 3)
        pairs = {{1, 2}, {1, 3}, {2, 3}};
    for (bool zero : {false, true}) {
        if (zero && !c.zero)
            continue;
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            const int open = 6 - pairs[k].i - pairs[k].j;
            const TComplex z = Drive(c.data, pairs[k].i, n == 3 ? open : 0, zero);
            const auto& row = (zero ? c.data.Short0 : c.data.Short1)[k];
            const double kv = c.data.Windings[static_cast<std::size_t>(pairs[k].i - 1)].kV;
            const double zpc = CAbs(z) * row.MVA / (kv * kv) * 100;
            EXPECT_NEAR(zpc, row.Zpc, 1e-6 * row.Zpc) << "pair " << pairs[k].i << pairs[k].j << (zero ? " zero" : "");
            if (!zero) {
                EXPECT_NEAR(z.Re * row.MVA * row.MVA / (kv * kv) * 1000, row.kW, 1e-6 * row.kW)
                    << "pair " << pairs[k].i << pairs[k].j;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShortCircuit, ::testing::ValuesIn(ShortCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Bctran, AnExternalCoreKeepsTheAFormAndLeavesTheComponentAsSaved) {
    LineRun r;
    r.Start("dt 1e-5\ntmax 1e-5\nfreq 50\n");
    TestBctran* comp = DrawBctran(r.c, Nodes(3, 1, 0));
    comp->Data = Base(3, 2, 1);
    ASSERT_FALSE(comp->Data.OutputAR);
    auto* e = dynamic_cast<TSolverBCTRAN*>(r.AddDrawn(comp));
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(comp->Data.OutputAR);
    EXPECT_TRUE(e->SetsOutputAR);
    EXPECT_NE(dynamic_cast<TSolverLineAR*>(e->Leakage.get()), nullptr);
    EXPECT_EQ(e->CoreLoss, nullptr);
    EXPECT_EQ(e->Magnetizing, nullptr);
    EXPECT_FALSE(e->HasEvents);
    // Conductor p·N + i: the starts of every phase's windings, then the ends.
    EXPECT_EQ(Names(*e->Leakage), (std::vector<std::string>{"HA", "", "HB", "", "HC", "", "", "", "", "", "", ""}));
}

// With the magnetising susceptance in the matrix, a current driven into
// the excited winding with the other open meets the excitation admittance
// only: the tested current and losses, on the excited winding's power, come
// back. Also at a winding of another power than winding 1's, and for a core
// of type other tested without zero-sequence excitation, whose matrix has no
// inverse in the zero sequence.
TEST(Bctran, OpenCircuitTestGivesBackTheExcitationCurrent) {
    struct Case {
        const char* what;
        int phases;
        uint8_t coreType;
        int excited; // 1-based
        double mva2;
    } cases[] = {
        {"one phase", 1, 0, 1, 30},
        {"triplex", 3, 0, 1, 30},
        {"one phase, secondary of half the power", 1, 0, 2, 15},
        {"triplex, secondary of half the power", 3, 0, 2, 15},
        {"other core without zero-sequence tests", 3, 1, 2, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBctranData d = Base(c.phases, 2, c.coreType);
        d.CoreOutside = 0;
        d.Windings[0] = {110, 30, 1, 0};
        d.Windings[1] = {20, c.mva2, 1, 0};
        d.ExcitationAt = d.ConnectAt = uint8_t(c.excited - 1);
        d.Short1[0] = {10, 15, 0};
        d.Open1[0] = {90, 0.6, 16};
        d.Open1[1] = {110, 1.0, 24};
        double ipc = 0, kw = 0;
        d.GetRatedExcitation(true, ipc, kw);
        EXPECT_DOUBLE_EQ(ipc, 0.8);
        EXPECT_DOUBLE_EQ(kw, 20);
        const TComplex v = Drive(d, c.excited, 3 - c.excited, false);
        const double kv = d.Windings[size_t(c.excited - 1)].kV, mva = d.Windings[size_t(c.excited - 1)].MVA;
        EXPECT_NEAR(100 * kv * kv / mva / CAbs(v), ipc, 1e-9 * ipc);
        // The losses: the real part of the admittance.
        const TComplex y = CInv(v);
        EXPECT_NEAR(y.Re * kv * kv * 1000, kw, 1e-9 * kw);
    }
}

// A core of type other tested without zero-sequence excitation keeps the
// [A] form, as an external core does, without changing the component.
TEST(Bctran, AMatrixWithoutInverseKeepsTheAForm) {
    LineRun r;
    r.Start("dt 1e-5\ntmax 1e-5\nfreq 50\n");
    TestBctran* comp = DrawBctran(r.c, Nodes(3, 1, 0));
    comp->Data = Base(3, 2, 1);
    comp->Data.CoreOutside = 0;
    comp->Data.Open1[0] = {100, 0.8, 20};
    auto* e = dynamic_cast<TSolverBCTRAN*>(r.AddDrawn(comp));
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(comp->Data.OutputAR);
    EXPECT_TRUE(e->SetsOutputAR);
    EXPECT_NE(dynamic_cast<TSolverLineAR*>(e->Leakage.get()), nullptr);
    EXPECT_NE(e->CoreLoss, nullptr);
}

TEST(Bctran, RatedExcitationFromTheTable) {
    TBctranData d;
    double i = 0, p = 0;
    d.GetRatedExcitation(true, i, p);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(p, 0);
    d.Open1[0] = {100, 0.5, 20};
    d.GetRatedExcitation(true, i, p);
    EXPECT_EQ(i, 0.5);
    d.Open1 = {};
    d.Open1[0] = {125, 1.0, 50};
    d.GetRatedExcitation(true, i, p);
    EXPECT_DOUBLE_EQ(i, 0.8);
    EXPECT_DOUBLE_EQ(p, 40);
    d.Open1[0] = {50, 0.2, 10};
    d.Open1[1] = {80, 0.4, 16};
    d.GetRatedExcitation(true, i, p);
    EXPECT_DOUBLE_EQ(i, 0.5);
    EXPECT_DOUBLE_EQ(p, 20);
    d.Open0[0] = {100, 3, 9};
    d.GetRatedExcitation(false, i, p);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(p, 9);
}

// The [L] form (the magnetising susceptance in the matrix) against ngspice's
// coupled inductors with series resistances and the core-loss resistor.
TEST(Bctran, LFormRunsLikeCoupledInductors) {
    TBctranData d = Base(1, 2, 0);
    d.CoreOutside = 0;
    d.Open1[0] = {100, 1.0, 30};
    LineRun r;
    r.Start("dt 1e-5\ntmax 0.02\nfreq 50\nV H 0 100 -90 50 0\nR T 0 13\n");
    TestBctran* comp = DrawBctran(r.c, Nodes(1, 1, 2));
    comp->Data = d;
    auto* e = dynamic_cast<TSolverBCTRAN*>(r.AddDrawn(comp));
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(comp->Data.OutputAR);
    ASSERT_EQ(dynamic_cast<TSolverLineAR*>(e->Leakage.get()), nullptr);
    auto* loss = dynamic_cast<TSolverLineRL*>(e->CoreLoss.get());
    ASSERT_NE(loss, nullptr);
    r.Build();
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    const TLineMatrix& l = e->Leakage->LMatrix;
    const TLineMatrix& rr = e->Leakage->RMatrix;
    std::ostringstream deck;
    deck.precision(17);
    deck << "circuit\nV1 H 0 sin(0 100 50 0 0 0)\nR1 H m1 " << rr(0, 0) << "\nL1 m1 0 " << l(0, 0) << "\nR2 T m2 "
         << rr(1, 1) << "\nL2 m2 0 " << l(1, 1) << "\nK12 L1 L2 " << l(0, 1) / std::sqrt(l(0, 0) * l(1, 1))
         << "\nRC H 0 " << loss->RMatrix(0, 0) << "\nRL T 0 13\n";
    const auto rows = solvertest::Ngspice(deck.str(), "tran 1e-5 0.02 0 1e-5 uic", {"T"});
    double peak = 0;
    for (const auto& row : rows)
        peak = std::max(peak, std::fabs(row[1]));
    ASSERT_GT(peak, 5);
    EXPECT_GT(linestest::CompareAtGridPoints(r, rows, {"T"}, 1e-5, 2000, 1e-3 * peak), 1000);
}

// Every number of the test data pushed to 1e308, one at a time: the model is
// refused (by field or as numbers that are none) or its matrices are all
// finite; never NaN into the solver.
TEST(Bctran, EveryFieldAtTheLargestNumberIsRefusedOrFinite) {
    std::vector<std::pair<std::string, std::function<void(TBctranData&, double)>>> fields;
    for (int w = 0; w < 3; ++w) {
        const auto ww = static_cast<std::size_t>(w);
        fields.push_back({"kV " + std::to_string(w), [ww](TBctranData& d, double x) { d.Windings[ww].kV = x; }});
        fields.push_back({"MVA " + std::to_string(w), [ww](TBctranData& d, double x) { d.Windings[ww].MVA = x; }});
        fields.push_back({"Zpc " + std::to_string(w), [ww](TBctranData& d, double x) { d.Short1[ww].Zpc = x; }});
        fields.push_back({"short MVA " + std::to_string(w), [ww](TBctranData& d, double x) { d.Short1[ww].MVA = x; }});
        fields.push_back({"short kW " + std::to_string(w), [ww](TBctranData& d, double x) { d.Short1[ww].kW = x; }});
        fields.push_back({"zero Zpc " + std::to_string(w), [ww](TBctranData& d, double x) { d.Short0[ww].Zpc = x; }});
    }
    fields.push_back({"Hz", [](TBctranData& d, double x) { d.Freq = x; }});
    fields.push_back({"open I", [](TBctranData& d, double x) { d.Open1[0].Ipc = x; }});
    fields.push_back({"open kW", [](TBctranData& d, double x) { d.Open1[0].kW = x; }});
    for (const int windings : {2, 3})
        for (const auto& [name, set] : fields)
            for (const double x : {1e308, 1e-308}) {
                SCOPED_TRACE(name + ", " + std::to_string(windings) + " windings, " + (x > 1 ? "1e308" : "1e-308"));
                TBctranData d = Base(3, windings, 1);
                set(d, x);
                bool failed = false;
                TBctranMatrices m;
                try {
                    m = BuildMatrices(d, [](const std::string&) {}, [&](const std::string& w) {
                        failed = true;
                        throw std::runtime_error(w);
                    });
                } catch (const std::exception&) {
                    EXPECT_TRUE(failed);
                    continue;
                }
                for (const TLineMatrix* a : {&m.A, &m.R, &m.CoreLossR})
                    for (double v : a->V)
                        ASSERT_TRUE(std::isfinite(v));
            }
}

// Load losses above what the test's impedance holds leave no reactance: the
// row is refused by its field, pair and values before anything is built,
// instead of running with a stand-in reactance after "Inconsistent data.".
TEST(Bctran, LossesAboveTheImpedanceAreRefusedByTheirRow) {
    LineRun r;
    r.Start("dt 1e-5\ntmax 1e-5\nfreq 50\n");
    TestBctran* comp = DrawBctran(r.c, Nodes(1, 1, 0));
    comp->Data = Base(1, 3, 1);
    comp->Data.Short1[1] = {15, 20, 3100}; // r = 15.5 % above z = 15 %
    std::string refused;
    try {
        r.AddDrawn(comp);
    } catch (const ESolverError& e) {
        refused = e.what();
    }
    for (const char* part : {"Short circuit, positive sequence, Prim-Tert", "Loss (kW) 3100", "15.5 %", "Imp. (%) 15"})
        EXPECT_NE(refused.find(part), std::string::npos) << refused;
    std::string why;
    try {
        BuildMatrices(comp->Data, [](const std::string&) {}, [&](const std::string& w) {
            why = w;
            throw ESolverError(w);
        });
    } catch (const ESolverError&) {
    }
    EXPECT_EQ(why, transformers::CheckBctranData(comp->Data).Message);
    // Losses inside the impedance still make a model (a reactance of 9 %, whose
    // pairs with the other two still give a leakage of positive energy).
    comp->Data.Short1[1] = {15, 20, 2400};
    EXPECT_FALSE(transformers::CheckBctranData(comp->Data));
}

TEST(Bctran, DescriptionOfAllThreeParts) {
    LineRun r;
    r.Start("dt 1e-5\ntmax 1e-5\nfreq 50\n");
    TestBctran* comp = DrawBctran(r.c, Nodes(1, 1, 2));
    TBctranData d = Base(1, 2, 1);
    d.CoreOutside = 2;
    d.AutoAdd = true;
    d.CurvePointCount = 2;
    d.Magnetizing = {{0.5, 300}, {2, 330}};
    d.CoreLoss = {{0.1, 100}, {0.3, 120}};
    comp->Data = d;
    auto* e = dynamic_cast<TSolverBCTRAN*>(r.AddDrawn(comp));
    ASSERT_NE(e, nullptr);
    ASSERT_NE(dynamic_cast<TSolverNLinBranch*>(e->CoreLoss.get()), nullptr);
    ASSERT_NE(e->Magnetizing, nullptr);
    EXPECT_TRUE(e->HasEvents);
    const std::size_t from = r.run->Log().size();
    e->WriteDescription();
    const std::string text = r.run->Log().substr(from);
    // The magnetising part's nodes stand one blank further right.
    EXPECT_EQ(text, "TSolverBCTRAN.cnBCTRAN created.\r\n"
                    "------Leakage (2x2) ------\r\n"
                    "  NODES:\r\n"
                    "H-\r\n"
                    "T-\r\n"
                    "  A-matrix:\r\n"
                    "  9.43658107 \r\n"
                    "  -47.182905 235.914527 \r\n"
                    "------Core loss (x1) ------\r\n"
                    "  NODES:  H-\r\n"
                    "  DATA:         0.1       100.\r\n"
                    "         0.3       120.\r\n"
                    "------Core nonlinear magnetization (x1) ------\r\n"
                    "  NODES:   H-\r\n"
                    "  DATA:         0.5       300.\r\n"
                    "         0.5       300.\r\n"
                    "          2.       330.\r\n"
                    "------End of BCTRAN component------\r\n");
}

} // namespace solver_xfmr_bctran_test
