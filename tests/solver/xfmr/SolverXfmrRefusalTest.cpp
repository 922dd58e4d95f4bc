// Transformer data the models cannot take stop the set-up with a message
// naming the component; nothing of the run is left.
#include "tests/solver/xfmr/SolverXfmrFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace solver_xfmr_refusal_test {

using namespace xfmrtest;

namespace {

// One row of the refusal table. The drawing is held as a function rather than a finished component
// because the circuit it draws into exists only once the test body runs. The name becomes part of
// the test's own name, so it must be unique and hold only letters, digits or underscores.
struct Refusal {
    const char* name;
    // The returned component must belong to the circuit passed in; the test adds it to the run and
    // later reads its Id.
    std::function<TRorazodComp*(drawn::DrawnCircuit&)> draw;
    const char* message; // a part of the message
};

// Data of a single-phase transformer with only the sixth to eighth values open: winding 1's
// voltage, then winding 2's resistance and inductance. A v1 of 0 gives the zero reference voltage
// case, while 1 keeps the record sound so that the curve alone is refused.
std::vector<double> Single(double v1, double r2, double l2) {
    return {1, 10, 1000, 0.5, 0.01, v1, r2, l2, 50, 0};
}

const std::vector<XNode> kSingleNodes = {{1, "P"}, {1, ""}, {1, "S"}, {1, ""}};
const std::vector<XNode> kBctranNodes = {{1, "H"}, {1, "L"}, {1, ""}, {1, ""}, {1, "T"}, {1, ""}};
const std::vector<XNode> kXfmrNodes = {{3, "H"}, {3, "L"}, {1, ""}, {1, ""}, {3, "T"},
                                       {1, ""},  {3, "M"}, {3, "Y"}, {3, "Q"}, {1, ""}};

// A record that each BCTRAN case copies and then spoils in one place. The 30 in the winding rows
// is the rating that the excitation check measures against, and the first column of Short1 is the
// impedance in percent.
transformers::TBctranData Bctran() {
    transformers::TBctranData d;
    d.NumWindings = 1;
    d.CoreOutside = 2;
    d.Windings = {{{100, 30, 1, 0}, {20, 30, 1, 0}, {10, 30, 1, 0}}};
    d.Short1 = {{{10, 30, 0}, {15, 30, 0}, {6, 30, 0}}};
    return d;
}

// A sound three-leg Y-d record, every curve three points; `edit` spoils
// one item.
TRorazodComp* Hybrid(drawn::DrawnCircuit& c, const std::function<void(transformers::tXFMR&)>& edit) {
    TestXfmr* t = DrawXfmr(c, kXfmrNodes);
    transformers::tXFMR& x = t->Record;
    x.NumPhases = 3;
    x.NumWindings = 2;
    x.TypeOfCore = 1;
    x.Coupl = {0, 1, 0, 0, 0, 0};
    x.PhaseShift = {0, 30, 0, 0, 0, 0};
    x.Freq = 50;
    x.CoreBasedOn = transformers::tBasedOn::tbDesign;
    // X holds the flux and Y the current. Both rise from point to point and start above 0, as the
    // curve checks demand, so an edit of a single value is enough to break one rule.
    for (auto& s : x.Core.Saturation)
        s = {3, {1, 1.2, 1.3}, {0.1, 1, 3}};
    // One point, voltage 1000 at current 0.01, gives a positive resistance of 100000.
    for (auto& l : x.Core.Losses)
        l = {1, {1000}, {0.01}};
    for (int i = 0; i < 9; ++i)
        x.A[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)] = 10;
    // The edit runs last, so that it overrides the sound values instead of being overwritten by
    // them.
    edit(x);
    return t;
}

// Wraps an edit of the sound record into a table row. The edit is captured by value because the
// row outlives this call, and Hybrid fills a new record at each draw, so one case cannot spoil
// another. Name and message are kept as bare pointers and must be string literals or live as long.
Refusal HybridItem(const char* name, std::function<void(transformers::tXFMR&)> edit, const char* message) {
    return {name, [edit](drawn::DrawnCircuit& c) { return Hybrid(c, edit); }, message};
}

std::vector<Refusal> Refusals() {
    using transformers::tBasedOn;
    using transformers::tXFMR;
    // The lambdas below take this by value, since they run after this function has returned.
    const double nan = std::nan("");
    return {
        // The hybrid transformer's record, item by item: each fault is
        // named by its field, not by the inner branch it would stop.
        HybridItem("HybridInverseInductance", [nan](tXFMR& x) { x.A[1][1] = nan; },
                   "A[2][2] of the inverse inductance matrix is not a number"),
        HybridItem("HybridCapacitance",
                   [nan](tXFMR& x) {
                       // Indices here count from 0 and those in the message from 1, so C[3][0] is
                       // reported as C[4][1].
                       x.CBasedOn = tBasedOn::tbTypical;
                       x.C[3][0] = nan;
                   },
                   "C[4][1] of the capacitance matrix is not a number"),
        HybridItem("HybridSeriesResistance",
                   [](tXFMR& x) {
                       // Only winding 1 gets a resistance. Winding 2 stays at 0, which is why the
                       // message names the second winding.
                       x.RBasedOn = tBasedOn::tbDesign;
                       x.R[0][0] = 0.5;
                   },
                   "R[2] of winding 2, its series resistance r1 [ohm] 0: it must lie above 0"),
        HybridItem("HybridLadder",
                   [](tXFMR& x) {
                       // With the frequency-dependent form each winding has six ladder values.
                       // Winding 1 is sound, and the fifth value of winding 2, index 4, is the
                       // negative one reported as r5.
                       x.RBasedOn = tBasedOn::tbDesign;
                       x.RFReqDep = 1;
                       x.R[0] = {1, 2, 3, 4, 5, 6};
                       x.R[1] = {1, 2, 3, 4, -5, 6};
                   },
                   "R[2] of winding 2, its ladder inductance r5 [mH] -5"),
        HybridItem("HybridFrequency", [](tXFMR& x) { x.Freq = 0; }, "Freq, the test frequency [Hz] 0"),
        HybridItem("HybridYokeCurveFalls", [](tXFMR& x) { x.Core.Saturation[1].X[2] = 1.1; },
                   "Core.Saturation[2] (fl-yoke), point 3 (flux 1.1, current 3): both values must rise from point 2 "
                   "to point 3"),
        HybridItem("HybridLegCurveAtZero", [](tXFMR& x) { x.Core.Saturation[0].Y[0] = 0; },
                   "Core.Saturation[1] (fl-leg), point 1 (flux 1, current 0): the first point must lie above 0"),
        HybridItem("HybridLossCurrentFalls",
                   [](tXFMR& x) {
                       // The voltage rises from 1000 to 1200 but the current falls from 0.01 to
                       // 0.005; one falling value is enough for the refusal.
                       x.Core.Losses[0] = {2, {1000, 1200}, {0.01, 0.005}};
                   },
                   "Core.Losses[1] (fl-leg), point 2 (voltage 1200, current 0.005): both values must rise"),
        HybridItem("HybridNegativeLossResistance", [](tXFMR& x) { x.Core.Losses[1].Y[0] = -0.01; },
                   "Core.Losses[2] (fl-yoke), point 1 (voltage 1000, current -0.01): its resistance must lie above 0"),
        HybridItem("HybridNegativeInductance", [](tXFMR& x) { x.Core.Saturation[1] = {1, {-1}, {0.1}}; },
                   "Core.Saturation[2] (fl-yoke), point 1 (flux -1, current 0.1): its inductance must lie above 0"),
        HybridItem("HybridHysteresisTooWide",
                   [](tXFMR& x) {
                       // The loss point is raised to voltage 1e5 and current 10, so the loop
                       // becomes too wide for the curve, whose first two points lie at currents
                       // 0.1 and 1.
                       x.Core.TypeInductance = 2;
                       x.Core.HystLoss = 100;
                       x.Core.Losses[0] = {1, {1e5}, {10}};
                   },
                   "moves point 1 of Core.Saturation[1] (fl-leg) beyond point 2"),
        HybridItem("HybridFinalSlope",
                   [](tXFMR& x) {
                       // The final segment has to be switched on along with its slope, as the
                       // sound record does not set it.
                       x.Core.FinalSeg = true;
                       x.Core.FinalSlopeInductance = -2;
                   },
                   "Core.FinalSlopeInductance -2 mH"),
        HybridItem("HybridZeroInductance", [nan](tXFMR& x) { x.Core.ZeroInductance = static_cast<float>(nan); },
                   "Core.ZeroInductance nan mH"),
        HybridItem("HybridDamping", [](tXFMR& x) { x.Core.DampingResistance = -1; },
                   "Core.DampingResistance -1 ohm"),
        HybridItem("HybridCoreType", [](tXFMR& x) { x.TypeOfCore = 5; }, "TypeOfCore 5 is none of the five"),
        {"CouplingCode",
         [](drawn::DrawnCircuit& c) {
             // The twelfth value is winding 2's connection code, thousands for the coupling and
             // the rest for the shift. 5000 gives coupling 5, beyond the four known ones, whereas
             // 2030 further down is a delta at 30 degrees.
             return DrawSatTrafo(c, "SATTRAFO",
                                 {1, 10, 0, 1000, 100, 0.5, 0.01, 1000, 50, 0.2, 0.005, 5000, 0, 0, 0, 0, 0, 0},
                                 {{3, "H"}, {3, "L"}, {3, "X"}, {1, ""}, {1, ""}, {3, "T"}, {1, ""}}, {1, 10, 2, 20});
         },
         "its connection is 1000 wye, 2000 delta, 3000 autotransformer or 4000 zigzag"},
        {"ZeroReferenceVoltage",
         [](drawn::DrawnCircuit& c) { return DrawSatTrafo(c, "TRAFO_S", Single(0, 0.2, 0.005), kSingleNodes, {1, 10, 2, 20}); },
         "reference voltage is zero"},
        // A magnetising flux that falls between two points has no segment
        // to stand on: the branch would flip between them without end.
        {"FallingMagnetisingCurve",
         [](drawn::DrawnCircuit& c) {
             // The curve is given as current and flux pairs: (1, 45), (20, 40), (2000, 72). Only
             // the second flux falls, so point 2 is the one named.
             return DrawSatTrafo(c, "TRAFO_S", Single(1, 0.2, 0.005), kSingleNodes, {1, 45, 20, 40, 2000, 72});
         },
         "The characteristic falls: the flux of point 2 (20, 40) after point 1 (1, 45)"},
        // A single-phase unit's winding without impedance is ideal; the
        // three-phase transformer's windings have no ideal form.
        {"ThreePhaseBranchWithoutImpedance",
         [](drawn::DrawnCircuit& c) {
             // The sixth and seventh values, winding 1's resistance and inductance, are both 0.
             // Winding 2 keeps 0.2 and 0.005, so the message can only concern winding 1.
             return DrawSatTrafo(c, "SATTRAFO",
                                 {1, 10, 0, 1000, 100, 0, 0, 1000, 50, 0.2, 0.005, 2030, 0, 0, 0, 0, 0, 0},
                                 {{3, "H"}, {3, "L"}, {3, "X"}, {1, ""}, {1, ""}, {3, "T"}, {1, ""}}, {1, 10, 2, 20});
         },
         "winding 1 has no impedance; its branch needs a resistance or a leakage inductance"},
        {"ZeroShortCircuitImpedance",
         [](drawn::DrawnCircuit& c) {
             TestBctran* b = DrawBctran(c, kBctranNodes);
             b->Data = Bctran();
             // Only the first row, Prim-Sec, has zero impedance; the other two keep 10 percent.
             b->Data.Short1 = {{{0, 30, 0}, {10, 30, 0}, {10, 30, 0}}};
             return b;
         },
         "Short circuit, positive sequence, Prim-Sec: Imp. (%) 0: a short-circuit impedance must lie above 0"},
        {"ExcitationLossesAboveCurrent",
         [](drawn::DrawnCircuit& c) {
             TestBctran* b = DrawBctran(c, kBctranNodes);
             b->Data = Bctran();
             b->Data.CoreOutside = 0;
             // An excitation current of 0.1 percent on 30 MVA is 30 kVA, and losses of 100 kW
             // cannot exceed that apparent power.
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
             // Coupling 3 is the zigzag, whose two halves are separate windings, so these four
             // windings need more rows than their number suggests.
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

// Drawing happens outside the try block, so only adding the component and building the run may
// refuse. Any exception other than ESolverError escapes and fails the test.
TEST_P(Refused, SetUpStopsWithAMessageNamingTheComponent) {
    const Refusal& c = GetParam();
    LineRun r;
    r.Start("dt 1e-5\ntmax 1e-4\nfreq 50\nV P 0 1 0 50 -1\n");
    TRorazodComp* comp = c.draw(r.c);
    try {
        r.AddDrawn(comp);
        r.Build();
        // FAIL returns from the test at once, so the check of the results below is reached only
        // after a refusal.
        FAIL() << "no refusal";
    } catch (const ESolverError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(c.message), std::string::npos) << what;
        // The component is read after the throw, so it must outlive the failed build.
        EXPECT_NE(what.find(comp->Id.toStdString()), std::string::npos) << what;
    }
    EXPECT_TRUE(r.run->Results.empty());
}

// ValuesIn copies the rows, so the temporary vector may go once the suite is registered.
INSTANTIATE_TEST_SUITE_P(Transformers, Refused, ::testing::ValuesIn(Refusals()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace solver_xfmr_refusal_test
