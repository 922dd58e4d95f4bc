// Transformer data the models cannot take stop the set-up with a message
// naming the component; nothing of the run is left.
#include "tests/solver/xfmr/Solver_xfmrFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace solver_xfmr_refusal_test {

using namespace xfmrtest;

namespace {

// One case of the table: draw places a component in the given circuit and returns it, and the test
// adds it to the run afterwards. The name becomes part of the test's name, so it has to be unique
// and made of letters, digits or underscores.
struct Refusal {
    const char* name;
    std::function<TRorazodComp*(drawn::DrawnCircuit&)> draw;
    const char* message; // a part of the message
};

// Of the three open values only v1 differs between the callers: 0 is what the zero-reference case
// is refused for, 1 is passed where the magnetising curve has to be the reason.
std::vector<double> Single(double v1, double r2, double l2) {
    return {1, 10, 1000, 0.5, 0.01, v1, r2, l2, 50, 0};
}

const std::vector<XNode> kSingleNodes = {{1, "P"}, {1, ""}, {1, "S"}, {1, ""}};
const std::vector<XNode> kBctranNodes = {{1, "H"}, {1, "L"}, {1, ""}, {1, ""}, {1, "T"}, {1, ""}};
const std::vector<XNode> kXfmrNodes = {{3, "H"}, {3, "L"}, {1, ""}, {1, ""}, {3, "T"},
                                       {1, ""},  {3, "M"}, {3, "Y"}, {3, "Q"}, {1, ""}};

// Base data returned by value, so a case can spoil one entry of its own copy without changing what
// the next case starts from.
transformers::TBctranData Bctran() {
    transformers::TBctranData d;
    d.NumWindings = 1;
    d.CoreOutside = 2;
    d.Windings = {{{100, 30, 1, 0}, {20, 30, 1, 0}, {10, 30, 1, 0}}};
    d.Short1 = {{{10, 30, 0}, {15, 30, 0}, {6, 30, 0}}};
    return d;
}

// The lambdas run only inside their test, so building this list draws nothing. The two
// WithoutRecord cases call Load directly instead of DrawBctran or DrawXfmr, and expect the message
// that the solver type is not available.
std::vector<Refusal> Refusals() {
    return {
        {"CouplingCode",
         [](drawn::DrawnCircuit& c) {
             // This row and the one of ThreePhaseBranchWithoutImpedance differ in three values:
             // 0.5, 0.01 and 5000 here are 0, 0 and 2030 there.
             return DrawSatTrafo(c, "SATTRAFO",
                                 {1, 10, 0, 1000, 100, 0.5, 0.01, 1000, 50, 0.2, 0.005, 5000, 0, 0, 0, 0, 0, 0},
                                 {{3, "H"}, {3, "L"}, {3, "X"}, {1, ""}, {1, ""}, {3, "T"}, {1, ""}}, {1, 10, 2, 20});
         },
         "coupling code"},
        {"ZeroReferenceVoltage",
         [](drawn::DrawnCircuit& c) { return DrawSatTrafo(c, "TRAFO_S", Single(0, 0.2, 0.005), kSingleNodes, {1, 10, 2, 20}); },
         "reference voltage is zero"},
        // A magnetising flux that falls between two points has no segment
        // to stand on: the branch would flip between them without end.
        {"FallingMagnetisingCurve",
         [](drawn::DrawnCircuit& c) {
             // The curve is a flat list of pairs: (1, 45), (20, 40), (2000, 72). The flux drops
             // from 45 to 40 at point 2 and rises again after it, so the message has to name point
             // 2.
             return DrawSatTrafo(c, "TRAFO_S", Single(1, 0.2, 0.005), kSingleNodes, {1, 45, 20, 40, 2000, 72});
         },
         "The characteristic falls: the flux of point 2 (20, 40) after point 1 (1, 45)"},
        // A single-phase unit's winding without impedance is ideal; the
        // three-phase transformer's windings have no ideal form.
        {"ThreePhaseBranchWithoutImpedance",
         [](drawn::DrawnCircuit& c) {
             return DrawSatTrafo(c, "SATTRAFO",
                                 {1, 10, 0, 1000, 100, 0, 0, 1000, 50, 0.2, 0.005, 2030, 0, 0, 0, 0, 0, 0},
                                 {{3, "H"}, {3, "L"}, {3, "X"}, {1, ""}, {1, ""}, {3, "T"}, {1, ""}}, {1, 10, 2, 20});
         },
         "neither resistance nor inductance"},
        {"ZeroShortCircuitImpedance",
         [](drawn::DrawnCircuit& c) {
             TestBctran* b = DrawBctran(c, kBctranNodes);
             b->Data = Bctran();
             // Only the first of the three pairs gets impedance 0, so the message must name
             // Prim-Sec; the other two stay at 10.
             b->Data.Short1 = {{{0, 30, 0}, {10, 30, 0}, {10, 30, 0}}};
             return b;
         },
         "Short circuit, positive sequence, Prim-Sec: Imp. (%) 0: a short-circuit impedance must lie above 0"},
        {"ExcitationLossesAboveCurrent",
         [](drawn::DrawnCircuit& c) {
             TestBctran* b = DrawBctran(c, kBctranNodes);
             b->Data = Bctran();
             b->Data.CoreOutside = 0;
             // A current of 0.1 % on a 30 MVA rating is 30 kVA, and losses of 100 kW cannot exceed
             // the apparent power they are part of.
             b->Data.Open1[0] = {100, 0.1, 100};
             return b;
         },
         "Open circuit, positive sequence, row 1: Loss (kW) 100 is above the 30 kVA"},
        {"BctranWithoutRecord",
         [](drawn::DrawnCircuit& c) { return c.Load("BCTRAN3.sup", drawn::kBCTRAN, {{}, {{"H", 1}}}); },
         "TSolverBCTRAN is not available"},
        {"SinglePhaseHybrid",
         [](drawn::DrawnCircuit& c) {
             TestXfmr* x = DrawXfmr(c, kXfmrNodes);
             x->Record.NumPhases = 1;
             return x;
         },
         "needs three"},
        {"HybridAboveTheRecordsOrder",
         [](drawn::DrawnCircuit& c) {
             TestXfmr* x = DrawXfmr(c, kXfmrNodes);
             x->Record.NumWindings = 4;
             x->Record.Coupl = {3, 3, 3, 0, 0, 0};
             return x;
         },
         "above the record's 21"},
        {"HybridWithoutRecord",
         [](drawn::DrawnCircuit& c) { return c.Load("XFMR.sup", drawn::kXFMR, {{}, {{"H", 3}}}); },
         "TSolverXFMR is not available"},
    };
}

} // namespace

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, SetUpStopsWithAMessageNamingTheComponent) {
    const Refusal& c = GetParam();
    LineRun r;
    r.Start("dt 1e-5\ntmax 1e-4\nfreq 50\nV P 0 1 0 50 -1\n");
    // Drawn outside the try, so an exception thrown while drawing fails the test instead of
    // passing for a refusal.
    TRorazodComp* comp = c.draw(r.c);
    try {
        r.AddDrawn(comp);
        r.Build();
        // FAIL returns from the test body, so the check of the results below runs only after a
        // refusal. Exceptions other than ESolverError are not caught here and fail the test too.
        FAIL() << "no refusal";
    } catch (const ESolverError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(c.message), std::string::npos) << what;
        // The Id is read from the drawn component, not written in the table, so the check holds
        // whatever Id the circuit gave it.
        EXPECT_NE(what.find(comp->Id.toStdString()), std::string::npos) << what;
    }
    EXPECT_TRUE(r.run->Results.empty());
}

INSTANTIATE_TEST_SUITE_P(Transformers, Refused, ::testing::ValuesIn(Refusals()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace solver_xfmr_refusal_test
