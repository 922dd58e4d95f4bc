// The hybrid transformer's model matrices: the capacitance and typical-value
// formulas, the design leakage against the textbook concentric-winding
// formula, the build's faults, and `rz-xfmr build` checked by numpy
// (tests/tools/xfmr_model_ref.py) on records of many shapes.
#include "transformers/hybrid/XfmrCore.h"
#include "transformers/hybrid/XfmrModel.h"
#include "transformers/hybrid/XfmrRecord.h"
#include "transformers/TransformerChecks.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using namespace rz::transformers;
using rz::EDataFault;
using namespace testsupport;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kMu0 = 4e-7 * kPi;

// Collects the message boxes of a build so that a test can count them. The sink holds a pointer to
// this object, so the object must stay where it is, neither moved nor destroyed, for as long as
// the sink may be called.
struct Messages {
    std::vector<std::string> lines;
    TErrorSink sink() {
        // The text arrives as a view, so it is copied into a string here; the test reads the lines
        // after the call that owned the characters has returned.
        return [this](std::string_view t) { lines.emplace_back(t); };
    }
    // Compares whole messages, so a count of 1 pins the full wording and also shows that the box
    // was not repeated.
    int count(const std::string& s) const { return int(std::count(lines.begin(), lines.end(), s)); }
    // Counts messages by their beginning. rfind with position 0 tries the start of the line alone,
    // so the same words further inside a message do not count.
    int starting(const std::string& s) const {
        return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(s, 0) == 0; }));
    }
};

// Windings given as (kV, MVA, connection letter, position).
struct W {
    // Rated line voltage in kV and power in MVA, stored in the record's Ur and Sr.
    double kv, mva;
    char conn;
    int pos;
};

// Builds a record from ZeroXfmr and fills one slot per given winding; the remaining slots stay as
// ZeroXfmr left them. Leakage, core and capacitance sources are not chosen here, so a test sets
// those it needs.
tXFMR Record(int phases, const std::vector<W>& ws) {
    tXFMR r = ZeroXfmr();
    r.NumPhases = uint8_t(phases);
    r.NumWindings = uint8_t(ws.size());
    r.Freq = 50;
    r.PResPortion = 0.5f; // the dialog's share
    for (std::size_t k = 0; k < ws.size(); ++k) {
        r.Ur[k] = ws[k].kv;
        r.Sr[k] = ws[k].mva;
        // The letter's place in "YDAZ" is the stored code: Y 0, D 1, A 2 and Z 3. Another letter
        // would give npos, cut to 255, so the tables must keep to these four.
        r.Coupl[k] = uint8_t(std::string("YDAZ").find(ws[k].conn));
        // Positions count from the core outwards, 1 being next to it. They are independent of the
        // winding's own number, which is its index plus 1.
        r.WindingNo[k] = uint8_t(ws[k].pos);
    }
    return r;
}

// Test-report leakage: pair k gets (z %, MVA, kW).
void ShortTests(tXFMR& r, const std::vector<tShortCirRec>& tests) {
    r.LBasedOn = tBasedOn::tbTestReport;
    for (std::size_t k = 0; k < tests.size(); ++k)
        r.TestReport.ShortPos[k] = tests[k];
}

// A sound core from the design: the "Manual" steel on a leg of 0.12 m² by
// 2.1 m, 200 turns next to the core.
void DesignCore(tXFMR& r) {
    r.CoreBasedOn = tBasedOn::tbDesign;
    r.DesignData.LegDim = {0.12, 2.1};
    r.DesignData.nIturns = 200;
    r.Core.a = 6;
    r.Core.b = 0.5;
    r.Core.d = 0.35;
    r.Core.Density = 7650;
}

// Looks at the inverse inductance matrix A and the capacitance matrix C over their full storage,
// not just up to the model's order. The resistances are not part of it.
bool AllFinite(const tXFMR& r) {
    for (const auto* m : {&r.A, &r.C})
        for (const auto& row : *m)
            for (double v : row)
                if (!std::isfinite(v))
                    return false;
    return true;
}

} // namespace

TEST(XfmrModelFormulas, CapacitanceHelpers) {
    // ε0 follows from μ0 and the speed of light as 1/(μ0·c²), so the expected values do not lean
    // on the constant used by the code under test.
    const double eps0 = 1 / (kMu0 * 299792458.0 * 299792458.0);
    // 2π·ε0 per metre of cylinder, scaled by 1e6 from farad to microfarad: about 5.563e-5.
    const double k0 = 2 * kPi * eps0 * 1e6;
    // The program's constant carries eight figures of ε0.
    const double cyl = k0 * 3.5 * 1.2 / std::log(0.35 / 0.3);
    EXPECT_NEAR(CylinderCapacitance(0.3, 0.35, 1.2, 3.5), cyl, 1e-7 * cyl);
    // The logarithm sees the ratio alone, and 0.7/0.6 equals 0.35/0.3. Radii and diameters
    // therefore give the same capacitance, provided both arguments are of the same kind.
    EXPECT_NEAR(CylinderCapacitance(0.6, 0.7, 1.2, 3.5), CylinderCapacitance(0.3, 0.35, 1.2, 3.5), 1e-15);
    // Two equal cylinders side by side: π·ε·length / acosh(distance/diameter). Here that is
    // 1.5/0.5 = 3 with length 2 and relative permittivity 1. At a ratio of 1 the acosh is 0, and
    // below 1 it has no real value, which the cases further down use.
    EXPECT_NEAR(ParallelCylinderCapacitance(0.5, 1.5, 2, 1), k0 / 2 * 2 / std::acosh(3.0), 1e-7 * cyl);
    // A ring between radii 0.2 and 0.4 treated as a plate capacitor: area π·(0.16 - 0.04), gap
    // 0.01, relative permittivity 2. Half of k0 supplies the π·ε0.
    EXPECT_NEAR(AnnulusCapacitance(0.2, 0.4, 0.01, 2), (0.16 - 0.04) * k0 / 2 * 2 / 0.01, 1e-7 * cyl);
    // Undefined logarithms and roots, zero gaps: 0, never a fault.
    struct Case {
        double v;
        const char* what;
    } faults[] = {
        {CylinderCapacitance(0.3, 0.3, 1, 1), "equal radii"},
        {CylinderCapacitance(0, 0.3, 1, 1), "zero radius"},
        {CylinderCapacitance(-0.2, 0.3, 1, 1), "negative ratio"},
        {ParallelCylinderCapacitance(1, 1, 1, 1), "touching"},
        {ParallelCylinderCapacitance(1, 0.5, 1, 1), "root of a negative"},
        {ParallelCylinderCapacitance(0, 0.5, 1, 1), "zero radius"},
        {AnnulusCapacitance(0.2, 0.4, 0, 1), "zero gap"},
    };
    // The comparison with 0 is exact: an infinity or a NaN coming out of the division or the
    // logarithm would fail it.
    for (const Case& c : faults)
        EXPECT_EQ(c.v, 0) << c.what;
}

// Fixed points of the rule-of-thumb formulas, picked on different voltages and kinds so that a
// change to one branch shows up in its own line.
TEST(XfmrModelFormulas, TypicalValues) {
    EXPECT_DOUBLE_EQ(TypicalReactance(0, 0), 5);
    EXPECT_DOUBLE_EQ(TypicalReactance(1, 230), 7);
    EXPECT_DOUBLE_EQ(TypicalReactance(2, 230), 12);
    // A negative voltage is accepted and still gives a positive reactance, 8, which lies between
    // the 5 at zero and the 10.5 at 600.
    EXPECT_DOUBLE_EQ(TypicalReactance(0, -345), 8);
    EXPECT_DOUBLE_EQ(TypicalReactance(0, 600), 10.5);
    // Kind 2 lies 7 above kind 0 at the same voltage: 17.5 against 10.5.
    EXPECT_DOUBLE_EQ(TypicalReactance(2, 600), 17.5);
    EXPECT_NEAR(TypicalResistance(15, 1), 0.7537, 1e-12);
    EXPECT_NEAR(TypicalExcitationCurrent(true, 20, 350), 0.73, 1e-12);
    EXPECT_NEAR(TypicalExcitationCurrent(false, 20, 150), 0.855, 1e-12);
    EXPECT_NEAR(EmpiricalFrequency(1, 10), 31.6 + 45.9 * std::pow(10, 1 / 1.552), 1e-9);
    // The second argument is the rated current per phase measure used by the capacitance formula,
    // 40 / (3·110·0.1) = 1.212; it must be formed the same way here as in the function, or the
    // next line compares two different resonances.
    const double m = EmpiricalFrequency(110, 40 / (3 * 110 * 0.1));
    // The capacitance is the one that resonates with the leakage at m. The reactance is
    // 110²·0.1/40 = 30.25 ohm, so L = 30.25/(2π·50), and 1/((2π·m)²·L) shortens to the expected
    // expression.
    EXPECT_NEAR(TypicalWindingCapacitance(110, 40, 0.1, 50), (50 / (2 * kPi)) / (m * m * 110 * 110 * 0.1 / 40), 1e-15);
}

// Position lookup takes and returns numbers counted from 1, which leaves 0 free to mean that no
// winding lies there.
TEST(XfmrModelFormulas, WindingAtPositionAndPhaseVoltages) {
    // The stored positions are {2, 3, 1}, so the winding next to the core is number 3 and position
    // 4 is empty.
    tXFMR r = Record(3, {{110, 40, 'Y', 2}, {20, 40, 'D', 3}, {10, 10, 'Y', 1}});
    EXPECT_EQ(WindingAtPosition(r, 1), 3);
    EXPECT_EQ(WindingAtPosition(r, 2), 1);
    EXPECT_EQ(WindingAtPosition(r, 4), 0);
    r.WindingNo[1] = 2;
    EXPECT_EQ(WindingAtPosition(r, 2), 2); // the highest winding of a position
    // Phase voltages are in winding order and depend on the connection: star gives 110/√3 = 63.5
    // kV, delta keeps its 20 kV. The doubled position set above plays no part in them.
    const std::vector<double> u = Uph(r);
    ASSERT_EQ(u.size(), 3u);
    EXPECT_DOUBLE_EQ(u[0], 110 / std::sqrt(3.0));
    EXPECT_DOUBLE_EQ(u[1], 20);
}

// Concentric cylindrical windings of equal height h: the textbook leakage
// L = μ0·N²·π/h·(Dg·g + (D1·b1 + D2·b2)/3), D the mean diameters.
TEST(XfmrModelDesign, PairReactancesFollowTheConcentricWindingFormula) {
    // The windings start with their number equal to their position; the second half of the test
    // shuffles them to separate the two.
    tXFMR r = Record(3, {{20, 40, 'D', 1}, {110, 40, 'Y', 2}, {220, 40, 'Y', 3}});
    r.LBasedOn = tBasedOn::tbDesign;
    auto& d = r.DesignData;
    d.CoreDiam = 0.5;
    d.nIturns = 120;
    // Channel widths a, winding thicknesses b and the common height h, all in metres and indexed
    // by position. Channel k lies directly inside winding k.
    const double a[] = {0.02, 0.04, 0.05}, b[] = {0.05, 0.07, 0.06}, h = 1.3;
    for (int k = 0; k < 3; ++k) {
        d.LeakChan[std::size_t(k)].a = a[k];
        d.Winding[std::size_t(k)].b = b[k];
        d.Winding[std::size_t(k)].h = h;
    }
    auto inner = [&](int k) { // inner diameter of position k (0-based)
        double r0 = d.CoreDiam / 2;
        // Adds up the channels to position k inclusive but the thicknesses of the windings before
        // it only. With the values above the inner diameters are 0.54, 0.72 and 0.96 m.
        for (int m = 0; m <= k; ++m)
            r0 += a[m] + (m < k ? b[m] : 0);
        return 2 * r0;
    };
    // Leakage inductance per square turn of positions i and j. It needs i < j, with i the inner
    // one, because the gap is measured outwards from winding i.
    auto textbook = [&](int i, int j) {
        // Distance from the outside of i to the inside of j. For neighbours it is the channel,
        // (0.72 - 0.54)/2 - 0.05 = 0.04; for positions 0 and 2 it is 0.16, as the whole winding
        // between them counts as gap.
        const double g = (inner(j) - inner(i)) / 2 - b[i];
        // Mean diameter of the gap: for positions 0 and 1 it is 0.54 + 0.10 + 0.04 = 0.68, halfway
        // between 0.64 and 0.72.
        const double dg = inner(i) + 2 * b[i] + g;
        const double di = inner(i) + b[i], dj = inner(j) + b[j];
        return kMu0 * kPi / h * (dg * g + (di * b[i] + dj * b[j]) / 3);
    };
    const std::array<double, 6> x = PairReactances(r);
    // Turns the inductance per square turn into a per-unit reactance: (turns per rated kV)² · ω ·
    // MVA = 36 · 314.16 · 40, about 452389. For the first pair this gives roughly 0.076.
    const double base = std::pow(120 / 20.0, 2) * 2 * kPi * 50 * 40;
    EXPECT_NEAR(x[0], textbook(0, 1) * base, 1e-12 * x[0]);
    EXPECT_NEAR(x[1], textbook(0, 2) * base, 1e-12 * x[1]);
    EXPECT_NEAR(x[2], textbook(1, 2) * base, 1e-12 * x[2]);
    // Winding pair (i, j) takes the position pair of its windings.
    tXFMR s = r;
    // Winding 1 now lies at position 3, winding 2 at 1 and winding 3 at 2. The geometry stays with
    // the positions, so the same three textbook values return in another order.
    s.WindingNo = {3, 1, 2};
    const std::array<double, 6> y = PairReactances(s);
    // The turns belong to the winding next to the core, now winding 2 with 110 kV, so the base
    // changes together with the arrangement and not just the pairing.
    const double base2 = std::pow(120 / 110.0, 2) * 2 * kPi * 50 * 40; // winding 2 lies at the core
    EXPECT_NEAR(y[0], textbook(0, 2) * base2, 1e-12 * y[0]); // P-S at positions 3-1
    EXPECT_NEAR(y[1], textbook(1, 2) * base2, 1e-12 * y[1]); // P-T at positions 3-2
    EXPECT_NEAR(y[2], textbook(0, 1) * base2, 1e-12 * y[2]); // S-T at positions 1-2
    int order = 0;
    EXPECT_TRUE(BuildModel(s, order));
    // The three-phase orders in these tests are 3·(branches + 1): 9 for two windings, 12 for
    // three, and 12 where a zigzag winding counts as two branches.
    EXPECT_EQ(order, 12);
    EXPECT_TRUE(AllFinite(s));
}

TEST(XfmrModelLeakage, InconsistentPairsGetTheirFloorAndOneBoxEach) {
    tXFMR r = Record(3, {{110, 40, 'Y', 1}, {20, 40, 'D', 2}, {10, 20, 'D', 3}});
    // The losses of the last two pairs are resistances above their impedance: 4000 kW on 40 MVA is
    // 10 % and 3000 kW on 20 MVA is 15 %, both against 1 %. The reactance would be the root of a
    // negative number.
    ShortTests(r, {{10, 40, 80}, {1, 40, 4000}, {1, 20, 3000}});
    Messages m;
    const std::array<double, 6> x = PairReactances(r, m.sink());
    // The sound pair: 80 kW on 40 MVA is a resistance of 0.002, taken out of the impedance 0.1 at
    // right angles.
    EXPECT_NEAR(x[0], std::sqrt(0.01 - 0.002 * 0.002), 1e-15);
    EXPECT_EQ(x[1], 0.001);
    // The floor is the same 0.001 for both pairs, although this one was tested on 20 MVA and the
    // other on 40.
    EXPECT_EQ(x[2], 0.001);
    // Each box names its pair and the numbers.
    EXPECT_EQ(m.count("Inconsistent data.\nResistance larger than impedance: Short circuit, positive sequence, P-T: "
                      "Losses 4000 kW on 40 MVA exceed Impedance 1 %."),
              1);
    EXPECT_EQ(m.count("Inconsistent data.\nResistance larger than impedance: Short circuit, positive sequence, S-T: "
                      "Losses 3000 kW on 20 MVA exceed Impedance 1 %."),
              1);
}

// Faults the build does not turn into values end it with one box, and leave
// the record's matrices finite.
TEST(XfmrModelLeakage, FaultsEndTheBuild) {
    struct Case {
        const char* what;
        tXFMR rec;
        // The exact text of the box, or nullptr where the heading alone is checked.
        const char* extra;
    };
    tXFMR good = Record(3, {{110, 40, 'Y', 1}, {20, 40, 'D', 2}});
    ShortTests(good, {{10, 40, 80}});
    tXFMR autoLast = good;
    // Code 2 is the autotransformer connection; placed on winding 2 of 2 it has no winding after
    // it to share with.
    autoLast.Coupl[1] = 2;
    tXFMR singular = good;
    singular.TestReport.ShortPos[0] = {0, 40, 0};
    tXFMR noPower = good;
    noPower.Sr[0] = 0;
    tXFMR badPositions = good;
    // The list leaves the positions after the second at 0; both windings in use claim the place
    // next to the core.
    badPositions.WindingNo = {1, 1};
    tXFMR zeroFreq = good;
    zeroFreq.Freq = 0;
    // Three windings with two measured pairs: S-T keeps its zeros and has to be reported as that
    // pair, not as a general failure.
    tXFMR untested = Record(3, {{110, 40, 'Y', 1}, {20, 40, 'D', 2}, {10, 10, 'D', 3}});
    ShortTests(untested, {{10, 40, 80}, {12, 10, 30}});
    // Pair reactances whose square roots form no triangle on one base.
    tXFMR negativeLeakage = Record(3, {{110, 100, 'Y', 1}, {20, 30, 'D', 2}, {10, 30, 'D', 3}});
    ShortTests(negativeLeakage, {{12, 100, 0}, {20, 30, 0}, {5, 30, 0}});
    std::vector<Case> cases{
        {"a leakage of negative energy", negativeLeakage,
         "Error building the matrices\nShort circuit, positive sequence: Impedance P-S 12 % (on 100 MVA), P-T 20 % "
         "(on 30 MVA) and S-T 5 % (on 30 MVA) give the windings a leakage of negative energy: no windings on one "
         "core have them, and the model would make energy. The square roots of the reactances on one base must "
         "form triangles."},
        {"an autotransformer last winding", autoLast,
         "Error building the matrices\nAn autotransformer winding needs a winding after it."},
        {"a zero short-circuit impedance", singular,
         "Error building the matrices\nShort circuit, positive sequence, P-S: Imp. (%) 0: a short-circuit impedance "
         "must lie above 0."},
        {"no power base", noPower, nullptr},
        {"two windings at one position", badPositions, nullptr},
        {"zero frequency", zeroFreq, nullptr},
        {"a record never edited", ZeroXfmr(), nullptr},
        {"a pair never tested", untested,
         "Error building the matrices\nShort circuit, positive sequence, S-T: Imp. (%) 0: a short-circuit impedance "
         "must lie above 0."}};
    for (Case& c : cases) {
        Messages m;
        int order = -1;
        EXPECT_FALSE(BuildModel(c.rec, order, m.sink())) << c.what;
        // Counts the boxes with the build's heading, so a fault reported once where it arises and
        // again further up would fail.
        EXPECT_EQ(m.starting("Error building the matrices"), 1) << c.what;
        if (c.extra) {
            EXPECT_EQ(m.count(c.extra), 1) << c.what;
        }
        // The failed build may not leave infinities or NaN behind, since the record can still be
        // stored or shown afterwards.
        EXPECT_TRUE(AllFinite(c.rec)) << c.what;
    }
    // The record that the broken copies were taken from does build, so each failure above comes
    // from its one change.
    int order = 0;
    EXPECT_TRUE(BuildModel(good, order));
    EXPECT_EQ(order, 9);
}

TEST(XfmrModelLeakage, ZigzagSplitsIntoTwoBranches) {
    tXFMR r = Record(3, {{110, 40, 'Y', 1}, {20, 40, 'Z', 2}});
    // The zigzag winding takes its angle from PhaseShift, in degrees; the record with -20 below
    // shows that the sign may go either way.
    r.PhaseShift[1] = 30;
    ShortTests(r, {{10, 40, 80}});
    int order = 0;
    Messages m;
    ASSERT_TRUE(BuildModel(r, order, m.sink()));
    // Two windings, but the zigzag one counts as two branches: 3 branches and 1 more, times 3
    // phases.
    EXPECT_EQ(order, 12);
    EXPECT_TRUE(m.lines.empty());
    // Three windings with a negative zigzag star branch: its two halves
    // would be coupled by a negative leakage, which makes energy; refused,
    // and the record keeps no model.
    tXFMR n3 = Record(1, {{110, 40, 'Y', 1}, {20, 40, 'Z', 2}, {10, 40, 'D', 3}});
    n3.PhaseShift[1] = -20;
    // The star share of S is half of P-S plus S-T minus P-T: (10 + 12 - 30)/2 = -4 %. The message
    // has to quote this number.
    ShortTests(n3, {{10, 40, 0}, {30, 40, 0}, {12, 40, 0}});
    EXPECT_FALSE(BuildModel(n3, order, m.sink()));
    EXPECT_EQ(m.starting("Error building the matrices\nThe zigzag winding S gets the negative share -4 % of the "
                         "star equivalent of the pair reactances"),
              1)
        << (m.lines.empty() ? std::string() : m.lines.back());
    // The refusal must leave no half-built matrix that later code could take for a finished model.
    EXPECT_FALSE(XfmrHasModel(n3));
}

TEST(XfmrModelCapacitance, DesignPlacesThePhaseMatrixAtTheOuterWinding) {
    // Winding numbers and positions are crossed on purpose: winding 1 lies outside. An index by
    // winding where one by position is needed would then show up.
    tXFMR r = Record(3, {{110, 40, 'Y', 2}, {20, 40, 'D', 1}});
    r.CBasedOn = tBasedOn::tbDesign;
    auto& d = r.DesignData;
    d.CoreDiam = 0.5;
    d.TankDiameter = 2.5;
    d.PhaseDistance = 1.4;
    d.er_ext = 2.2;
    for (int k = 0; k < 2; ++k) {
        d.LeakChan[std::size_t(k)] = {0.03, 3.5};
        d.Winding[std::size_t(k)].b = 0.05;
        d.Winding[std::size_t(k)].h = 1.2;
    }
    // w is filled by position, counted from the core; p holds the outer surfaces of the phases, to
    // ground on the diagonal and to each other off it.
    std::array<std::array<double, 3>, 3> w, p;
    DesignCapacitances(r, w, p);
    EXPECT_GT(w[0][0], 0);
    // Position 1 ends at radius 0.25 + 0.03 + 0.05 = 0.33 and position 2 begins 0.03 further out
    // at 0.36. The length is the height plus one channel width. Off-diagonal entries are negative,
    // as in a nodal matrix.
    EXPECT_NEAR(w[0][1], -CylinderCapacitance(0.33, 0.36, 0.03 + 1.2, 3.5), 1e-15);
    // Rows of C run through the windings of one phase before the next phase, so with two windings
    // row 0 is winding 1 of phase A, row 1 is winding 2 of phase A and row 2 is winding 1 of phase
    // B.
    BuildCapacitance(r);
    // Winding 1 lies outside (position 2): it carries the phase matrix.
    EXPECT_DOUBLE_EQ(r.C[0][0], w[1][1] + p[0][0] + p[0][1] + p[0][2]);
    EXPECT_DOUBLE_EQ(r.C[1][1], w[0][0]);
    EXPECT_DOUBLE_EQ(r.C[0][2], -p[0][1]);
    // The inner windings of two phases have no capacitance to each other; the outer winding lies
    // between them.
    EXPECT_DOUBLE_EQ(r.C[1][3], 0);
    EXPECT_TRUE(AllFinite(r));
}

// rz-xfmr build on records of many shapes, each checked by numpy.
TEST(XfmrModelTool, BuiltRecordsPassTheNumpyChecks) {
    // The test runs the built command-line tool, not the library, and skips itself where that
    // target is not part of the build.
    const std::filesystem::path exe = binaryDir() / "tools" / "rz-xfmr" / "rz-xfmr";
    if (!std::filesystem::exists(exe))
        GTEST_SKIP() << "rz-xfmr not built";
    struct Case {
        const char* what;
        tXFMR rec;
    };
    // The cases differ in phases, connections, order of the windings from the core and source of
    // the capacitances. A name such as "T-P-S" lists the windings from the core outwards.
    std::vector<Case> cases;
    {
        tXFMR r = Record(3, {{110, 40, 'Y', 1}, {20, 40, 'Y', 2}});
        ShortTests(r, {{10.5, 40, 120}});
        cases.push_back({"two windings Y-Y", r});
        // The case above holds its own copy, so the same record can be changed and added again.
        r.NumPhases = 1;
        r.CBasedOn = tBasedOn::tbTypical;
        r.Typical.CW = {0.004, 0.006, 0.002};
        r.Typical.CP = {0.001, 0.0015, 0.0005};
        cases.push_back({"two windings, one phase", r});
    }
    {
        tXFMR r = Record(1, {{110, 40, 'Y', 2}, {20, 30, 'D', 1}});
        ShortTests(r, {{8, 30, 90}});
        cases.push_back({"two windings S-P", r});
    }
    {
        tXFMR r = Record(3, {{220, 100, 'Y', 2}, {110, 100, 'D', 3}, {20, 30, 'Y', 1}});
        ShortTests(r, {{12, 100, 300}, {20, 30, 150}, {7, 30, 90}});
        r.CBasedOn = tBasedOn::tbTestReport;
        r.TestReport.CW = {0.004, 0.005, 0.003, 0.006, 0.002, 0.001};
        r.TestReport.CP = {0.0011, 0.0012, 0.0013};
        r.TestReport.PhaseCapAt = 1;
        cases.push_back({"three windings T-P-S", r});
    }
    {
        tXFMR r = Record(1, {{400, 300, 'Y', 3}, {220, 300, 'Y', 1}, {33, 60, 'D', 4}, {11, 20, 'Y', 2}});
        // Four windings have 4·3/2 = 6 pairs, and all of them must be given.
        ShortTests(r, {{14, 300, 500}, {30, 60, 200}, {18, 60, 180}, {25, 20, 60}, {20, 20, 70}, {9, 20, 40}});
        r.CBasedOn = tBasedOn::tbTestReport;
        r.TestReport.CW = {0.004, 0.005, 0.003, 0.006, 0.002, 0.001};
        cases.push_back({"four windings S-Q-P-T", r});
    }
    {
        tXFMR r = Record(3, {{400, 250, 'A', 1}, {220, 250, 'Y', 2}});
        ShortTests(r, {{12, 250, 400}});
        cases.push_back({"autotransformer", r});
        tXFMR t = Record(3, {{400, 250, 'A', 2}, {220, 250, 'Y', 1}, {33, 60, 'D', 3}});
        ShortTests(t, {{12, 250, 400}, {40, 60, 150}, {25, 60, 120}});
        cases.push_back({"autotransformer with tertiary", t});
        // Referred to its series and common windings, the pair reactances do
        // not follow the sequence common, series, tertiary from the core:
        // the core is joined behind the innermost winding.
        tXFMR s = Record(3, {{220, 100, 'A', 2}, {110, 100, 'Y', 1}, {20, 30, 'D', 3}});
        ShortTests(s, {{12, 100, 300}, {20, 30, 100}, {12, 30, 90}});
        cases.push_back({"autotransformer with tertiary, sequence S, P, T", s});
    }
    {
        tXFMR r = Record(3, {{110, 40, 'Y', 1}, {20, 40, 'Z', 2}});
        r.PhaseShift[1] = 30;
        ShortTests(r, {{10, 40, 80}});
        cases.push_back({"zigzag", r});
        // A zigzag winding next to the core, between two others by number.
        tXFMR t = Record(1, {{110, 40, 'Y', 2}, {20, 40, 'Z', 1}, {10, 20, 'D', 3}});
        t.PhaseShift[1] = -20;
        ShortTests(t, {{10, 40, 80}, {16, 20, 60}, {12, 20, 40}});
        cases.push_back({"zigzag inside, three windings", t});
    }
    TempDir dir;
    int index = 0;
    // One call of the script checks all records: after the word "check" come pairs of an output
    // file and the order the tool printed for it.
    std::vector<std::string> check{python(), (sourceDir() / "tests/tools/xfmr_model_ref.py").string(), "check"};
    for (Case& c : cases) {
        const std::filesystem::path in = dir / ("in" + std::to_string(index) + ".xfr");
        // The increment stands in the second name, so both files of a case share one number.
        const std::filesystem::path out = dir / ("out" + std::to_string(index++) + ".xfr");
        WriteXfrFile(in, c.rec);
        std::string text;
        ASSERT_EQ(runCommand({exe.string(), "build", in.string(), out.string()}, &text, false), 0) << c.what;
        // The order is cut out of this text at a fixed offset, so the prefix must match before the
        // next lines can be trusted to read a number.
        ASSERT_EQ(text.rfind("order ", 0), 0u) << c.what << text;
        check.push_back(out.string());
        // Skips the six characters of "order " and stops before the line end: "order 9" and a
        // newline leaves "9". The script needs the order because the file's matrices have a fixed
        // size.
        check.push_back(text.substr(6, text.find('\n') - 6));
    }
    std::string report;
    EXPECT_EQ(runCommand(check, &report), 0) << report;
    // The script writes one line per record; counting them catches a run that ends with code 0
    // without having looked at every case.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), std::ptrdiff_t(cases.size())) << report;
}

TEST(XfmrModelTool, FailedBuildWritesNothing) {
    const std::filesystem::path exe = binaryDir() / "tools" / "rz-xfmr" / "rz-xfmr";
    if (!std::filesystem::exists(exe))
        GTEST_SKIP() << "rz-xfmr not built";
    TempDir dir;
    // The autotransformer connection on the last winding passes as a file but fails in the build,
    // which is the stage this test is after.
    tXFMR r = Record(3, {{110, 40, 'Y', 1}, {20, 40, 'A', 2}});
    ShortTests(r, {{10, 40, 80}});
    WriteXfrFile(dir / "in.xfr", r);
    std::string err;
    // Exit code 1 together with the build's message: the tool passes on the reason and does not
    // just stop.
    EXPECT_EQ(runCommand({exe.string(), "build", (dir / "in.xfr").string(), (dir / "out.xfr").string()}, &err), 1);
    EXPECT_NE(err.find("Error building the matrices"), std::string::npos) << err;
    // The output must not exist at all, so a script that goes by the file's presence cannot pick
    // up an unfinished record.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.xfr"));
    // An input that does not exist ends with the same exit code.
    EXPECT_EQ(runCommand({exe.string(), "build", (dir / "none.xfr").string(), (dir / "out.xfr").string()}, &err), 1);
}

namespace {

// Common base of the core tests: winding 2, delta and 20 kV, lies next to the core, so core
// quantities refer to it and not to winding 1.
tXFMR CoreRecord(int typeOfCore) {
    tXFMR r = Record(3, {{110, 40, 'Y', 2}, {20, 40, 'D', 1}});
    r.TypeOfCore = uint8_t(typeOfCore);
    // Area and length of the yoke, the outer leg and a further limb, relative to the main leg with
    // area 1 and length 1.
    r.Core.CoreRelDim = {tCoreDim{0.9, 1.4}, tCoreDim{0.6, 1.8}, tCoreDim{0.5, 0.7}};
    return r;
}

// The forward Frolich curve of a limb with length l and area A: a saturating part plus a final
// slope La. The current must not be negative because of the square root, and a must not be 0 if i
// may be 0. With l = A = 1, b = 0.9, a = 0.05 and no other terms, a current of 3 gives 3/2.75 =
// 1.09.
double Flux(double l, double A, double i, double La, double c, double b, double a) {
    const double x = i / l;
    return A * (x / (c * std::sqrt(x) + b * x + a) + La * x);
}

} // namespace

TEST(XfmrModelCore, FrolichCurrentInvertsTheCurve) {
    struct Case {
        double l, A, La, c, b, a;
    } cases[] = {
        {1, 1, 0, 0, 0, 2},         // linear
        {1, 1, 0, 0, 0.9, 0.05},    // plain Frolich
        {1, 1, 1e-3, 0, 0.9, 0.05}, // with a final slope
        {1.4, 0.9, 1e-4, 0, 0.7, 0.02},
        {1, 1, 1e-4, 0.3, 0.8, 0.04}, // with the square-root term
        {0.7, 0.5, 1e-6, 1.2, 0.6, 0.1},
    };
    for (const Case& c : cases)
        for (double i : {0.0, 0.01, 0.5, 3.0, 40.0, -7.0}) {
            // The curve is odd, so the flux of a negative current is formed from its magnitude and
            // then given the sign.
            const double phi = (i < 0 ? -1 : 1) * Flux(c.l, c.A, std::fabs(i), c.La, c.c, c.b, c.a);
            const double got = FrolichCurrent(c.l, c.A, phi, c.La, c.c, c.b, c.a);
            // The square-root term gets a wider tolerance, 2e-4 times the path length, against
            // 1e-9 without it. Both grow with the current, so the check at 40 is relative and the
            // one at 0 still has a width.
            EXPECT_NEAR(got, i, (c.c != 0 ? 2e-4 * c.l : 1e-9) * (1 + std::fabs(i))) << c.a << " " << c.b << " " << c.c
                                                                                   << " i=" << i;
        }
}

TEST(XfmrModelCore, OuterFluxBalancesTheLoopAndFollowsTheHalfWaveTable) {
    TFrolich f;
    f.a = 0.05;
    f.b = 0.9;
    f.La = 1e-3;
    f.Lz = 0.2;
    // 30 steps cover half a period, 6 degrees each; n is the number of excitation levels, with
    // peaks 0.8 and 1.1.
    const int nt = 30, n = 2;
    tWaves fla(n, std::vector<double>(nt)), flc = fla;
    for (int k = 0; k < n; ++k)
        for (int s = 0; s < nt; ++s) {
            const double th = s * kPi / nt, peak = 0.8 + 0.3 * k;
            fla[std::size_t(k)][std::size_t(s)] = peak * std::sin(th);
            // Phase C leads phase A by 120 degrees, which is 20 steps.
            flc[std::size_t(k)][std::size_t(s)] = peak * std::sin(th + 2 * kPi / 3);
        }
    for (int type : {1, 2}) {
        const tXFMR r = CoreRecord(type);
        // One row per excitation level comes back, with the outer flux at each of the 30 steps.
        const tWaves y = SolveOuterFlux(r, fla, flc, n, nt, true, f);
        auto yoke = [&](double phi) { return FrolichCurrent(1.4, 0.9, phi, f.La, f.c, f.b, f.a); };
        auto outer = [&](double phi) { return FrolichCurrent(1.8, 0.6, phi, f.La, f.c, f.b, f.a); };
        for (int k = 0; k < n; ++k) {
            const auto& row = y[std::size_t(k)];
            // The steps 5 to 20 must satisfy the loop equation by themselves; the others are tied
            // to them by symmetry and checked further down.
            for (int s = 5; s <= 20; ++s) {
                const double pa = fla[std::size_t(k)][std::size_t(s)], pc = flc[std::size_t(k)][std::size_t(s)];
                const double yy = row[std::size_t(s)];
                // Magnetomotive forces around the loop: the two yokes carry the leg fluxes less
                // the outer flux. Type 2 closes through two saturating outer legs, type 1 through
                // a linear path with the inductance Lz.
                const double res = yoke(-pa - yy) + yoke(pc - yy) - (type == 2 ? 2 * outer(yy) : 2 * yy / f.Lz);
                EXPECT_NEAR(res, 0, 1e-6) << type << " " << k << " " << s;
            }
            // Odd symmetry about step 5: step 0 is the negative of step 10 and step 4 of step 6.
            // The comparison is exact because these values are copied, not solved again.
            for (int s = 0; s <= 4; ++s)
                EXPECT_EQ(row[std::size_t(s)], -row[std::size_t(10 - s)]);
            // Even symmetry about step 20: step 21 equals step 19 and step 29 equals step 11.
            for (int s = 21; s <= 29; ++s)
                EXPECT_EQ(row[std::size_t(s)], row[std::size_t(40 - s)]);
        }
    }
    // A three-leg core without zero-sequence inductance has no outer flux.
    f.Lz = 0;
    for (const auto& row : SolveOuterFlux(CoreRecord(1), fla, flc, n, nt, false, f))
        for (double v : row)
            EXPECT_EQ(v, 0);
}

TEST(XfmrModelCore, LossCurvesConserveTheLoss) {
    TFrolich f;
    f.a = 0.05;
    f.b = 0.9;
    f.La = 1e-3;
    f.Lz = 0.1;
    const double p = 30, u = 20; // kW, kV
    for (int type = 0; type <= 4; ++type) {
        const tXFMR r = CoreRecord(type);
        tCore core = r.Core;
        BuildLossCurves(core, r, p, u, f);
        // A loss curve with one point is a resistance: voltage times current at that point is the
        // loss of one limb in watts.
        auto w = [&](int k) { return core.Losses[std::size_t(k)].X[0] * core.Losses[std::size_t(k)].Y[0]; };
        // How many limbs share each curve: three legs, two yokes or three in the shell types, and
        // two of each further kind. A change in the number of limbs of a type must be made here
        // too.
        const int limbs[] = {3, type >= 3 ? 3 : 2, 2, 2};
        double total = 0;
        // Type 0 has the leg curve alone, type 1 adds the yokes, and types 3 and 4 both use all
        // four curves.
        for (int k = 0; k <= std::min(type, 3); ++k) {
            EXPECT_EQ(core.Losses[std::size_t(k)].Count, 1) << type;
            total += limbs[k] * w(k);
        }
        // 30 kW must come back as 30000 W once each limb is counted as often as it occurs, however
        // the loss is divided among them.
        EXPECT_NEAR(total, p * 1000, 1e-9 * p * 1000) << type;
        EXPECT_DOUBLE_EQ(core.Losses[0].X[0], u * 1000) << type;
    }
    // The two shell types differ in the voltage on the fourth curve: √3·20 kV, about 34641 V, for
    // type 3 and the phase voltage 20000 V for type 4.
    tXFMR shellA = CoreRecord(3), shellB = CoreRecord(4);
    tCore a = shellA.Core, b = shellB.Core;
    BuildLossCurves(a, shellA, p, u, f);
    BuildLossCurves(b, shellB, p, u, f);
    EXPECT_DOUBLE_EQ(a.Losses[3].X[0], std::sqrt(3.0) * u * 1000);
    EXPECT_DOUBLE_EQ(b.Losses[3].X[0], u * 1000);
}

TEST(XfmrModelCore, SaturationCurvesFollowTheFrolichCurve) {
    TFrolich f;
    f.a = 0.05;
    f.b = 0.9;
    f.La = 1e-3;
    f.Lz = 0.1;
    // The stored number of points is a request: 0 asks for the default of 7, and 10 is cut to 9.
    for (int stored : {0, 2, 5, 9, 10}) {
        tXFMR r = CoreRecord(1);
        r.Core.Saturation[0].Count = uint8_t(stored);
        tCore core = r.Core;
        BuildSaturationCurves(core, r, f, 20 / std::sqrt(3.0));
        // The rated flux's current and the table's multiples of it from the
        // first on: 9 points at most, as the core settings offer.
        const int want = stored == 0 ? 7 : std::min(stored, 9);
        const tCurve& leg = core.Saturation[0];
        ASSERT_EQ(leg.Count, want) << stored;
        if (stored == 2) { // the knee and deep saturation
            // With two points the curve goes straight from the rated current to 32 times it.
            EXPECT_DOUBLE_EQ(leg.Y[1], 32 * leg.Y[0]);
        }
        for (int k = 0; k < want; ++k) {
            if (k > 0) {
                // Currents must rise strictly, since a doubled or falling point leaves the segment
                // between two points without a usable slope.
                EXPECT_LT(leg.Y[std::size_t(k - 1)], leg.Y[std::size_t(k)]);
            }
            // X is the flux and Y the current, so the point is checked by feeding Y into the
            // forward curve. The leg has relative length and area 1.
            EXPECT_NEAR(leg.X[std::size_t(k)], Flux(1, 1, leg.Y[std::size_t(k)], f.La, 0, f.b, f.a), 1e-12);
        }
        const tCurve& yoke = core.Saturation[1];
        // The yoke's points use its own relative length 1.4 and area 0.9 with the same steel
        // constants.
        EXPECT_NEAR(yoke.X[0], Flux(1.4, 0.9, yoke.Y[0], f.La, 0, f.b, f.a), 1e-12);
        EXPECT_EQ(core.Saturation[2].Count, 1); // the zero-sequence path
        EXPECT_EQ(core.Saturation[2].X[0], f.Lz);
    }
    // A linear curve is one point.
    tXFMR r = CoreRecord(0);
    // Without b the steel no longer saturates, and the line is given by the current a at flux 1.
    f.b = 0;
    tCore core = r.Core;
    BuildSaturationCurves(core, r, f, 10);
    EXPECT_EQ(core.Saturation[0].Count, 1);
    EXPECT_EQ(core.Saturation[0].X[0], 1);
    EXPECT_EQ(core.Saturation[0].Y[0], f.a);
}

TEST(XfmrModelCore, BuildCoreByBasis) {
    tXFMR r = CoreRecord(2);
    r.CoreBasedOn = tBasedOn::tbDesign;
    r.DesignData.nIturns = 200;
    r.DesignData.LegDim = {0.12, 2.1};
    r.Core.a = 10;
    r.Core.b = 0.5;
    r.Core.d = 1;
    r.Core.e = 0.01;
    r.Core.Density = 7650;
    r.Core.FinalSlopeInductance = 0; // raised to 1e-6 H
    double a = 0, b = 0, c = 0;
    tXFMR stored = r;
    ASSERT_TRUE(BuildCore(stored, true, a, b, c));
    // From field constants to winding quantities: flux linkage is turns·area·B and current is
    // H·length/turns. So a scales by length/(area·turns²), here 21/4800 = 0.004375, and b by
    // 1/(area·turns), here 0.5/24 = 0.0208.
    EXPECT_DOUBLE_EQ(a, 10 * 2.1 / (0.12 * 200 * 200));
    EXPECT_DOUBLE_EQ(b, 0.5 / (0.12 * 200));
    // The inductance of the winding in air, μ0·turns²·area/length = 2.87 mH. The record stores it
    // in mH, the curves use henry, hence the factor 1000.
    EXPECT_FLOAT_EQ(stored.Core.FinalSlopeInductance, float(kMu0 * 1000 * 200 * 200 * 0.12 / 2.1));
    // The design's final slope is its air-core inductance in the curves as
    // well, whatever was stored: a second build gives the same record.
    const double la = kMu0 * 200 * 200 * 0.12 / 2.1;
    const tCurve& leg = stored.Core.Saturation[0];
    // The last point lies deepest in saturation, where the final slope weighs most, so a wrong La
    // or a mix-up of mH and H shows there first.
    EXPECT_NEAR(leg.X[leg.Count - 1], Flux(1, 1, leg.Y[leg.Count - 1], la, 0, b, a), 1e-12);
    tXFMR again = stored;
    again.Core.FinalSlopeInductance = 0.5f; // a user's value in mH
    ASSERT_TRUE(BuildCore(again, true, a, b, c));
    EXPECT_TRUE(SameXfmr(again, stored));
    // The design loss refers to the delta winding next to the core: 20 kV.
    double u = 0, p = 0;
    DesignCoreLosses(r, u, p);
    EXPECT_DOUBLE_EQ(u, 20);
    // The curve's voltage is in volts, the 20 from DesignCoreLosses in kV.
    EXPECT_DOUBLE_EQ(stored.Core.Losses[0].X[0], 20000);

    // A final slope given in per unit is stored in mH.
    tXFMR pu = CoreRecord(0);
    pu.CoreBasedOn = tBasedOn::tbTypical;
    pu.LBasedOn = tBasedOn::tbTypical;
    pu.Typical.X[0] = 10;
    pu.Typical.OpenPos[0] = {100, 20, {0.5}};
    pu.Core.b = 0.5;
    pu.Core.Bmax = 1.7;
    pu.Core.LaUnits = true;
    pu.Core.FinalSlopeInductance = 2;
    ASSERT_TRUE(BuildCore(pu, true, a, b, c));
    // The flag is cleared together with the conversion; otherwise a second build would read the
    // stored mH as per unit and convert it again.
    EXPECT_FALSE(pu.Core.LaUnits);
    // The per-unit value counts in leakage inductances: 2 · 10 % of 20²/40 = 10 ohm is 2 ohm,
    // divided by 2π·50 and times 1000 gives 6.37 mH.
    EXPECT_FLOAT_EQ(pu.Core.FinalSlopeInductance, float(2 * 0.1 * 20 * 20 / 40.0 / (2 * kPi * 50) * 1000));
    // Typical loss at the lowest-voltage winding, which lies next to the core: kept as computed.
    EXPECT_DOUBLE_EQ(pu.Core.Losses[0].X[0], 20000);
    // The 20 kW are split over three legs: 6667 W at 20000 V is a current of 0.333 A.
    EXPECT_DOUBLE_EQ(pu.Core.Losses[0].Y[0], 20000.0 / 3 / 20000);

    // A test report without open-circuit points is a fault of the build.
    tXFMR empty = r;
    empty.CoreBasedOn = tBasedOn::tbTestReport;
    // Here the fault comes as an exception, while the next cases return false because there is
    // nothing to build; callers have to tell the two apart.
    EXPECT_THROW(BuildCore(empty, true, a, b, c), EXfmrModelError);
    // Per-limb data and omitted cores leave the core as it is.
    for (auto change : std::vector<std::function<void(tXFMR&)>>{
             [](tXFMR& x) { x.Core.Individual = true; }, [](tXFMR& x) { x.CoreBasedOn = tBasedOn::tbOmit; }}) {
        tXFMR x = r;
        change(x);
        // Taken after the change, so the comparison sees what BuildCore itself did to the record.
        const tXFMR before = x;
        EXPECT_FALSE(BuildCore(x, true, a, b, c));
        EXPECT_TRUE(SameXfmr(x, before));
    }
}

// Open-circuit points numpy makes from known Frolich parameters are fitted
// back: a and b within 3 % (the fit samples 30 steps a half period).
TEST(XfmrModelCore, TriplexTestPointsAreFittedBack) {
    const double a = 0.000636, b = 0.00286;
    std::string out;
    // std::to_string writes six decimals, enough for 0.000636 and 0.00286 to arrive unchanged.
    // Constants with more digits would reach the script rounded and shift the target of the fit.
    ASSERT_EQ(runCommand({python(), (sourceDir() / "tests/tools/xfmr_model_ref.py").string(), "triplex",
                          std::to_string(a), std::to_string(b), "1e-6", "110", "40", "50", "20", "80", "90", "100",
                          "105", "110"},
                         &out, false),
              0)
        << out;
    tXFMR r = CoreRecord(0);
    r.Ur[0] = 110;
    r.Coupl[0] = 0;
    r.CoreBasedOn = tBasedOn::tbTestReport;
    r.Core.FrolichOrder = 0;
    // Equal to the 1e-6 H that the script used for the points, once converted from mH.
    r.Core.FinalSlopeInductance = 1e-3f; // mH
    // One current per point is enough: Curr[0] stands for all three phases, and the loop below
    // fills no other.
    r.TestReport.AverageCurrents = true;
    std::istringstream in(out);
    double v, i, kw;
    // Reads voltage, current and loss per point until the text ends. The count checked afterwards
    // confirms that the five voltages given to the script all came back.
    while (in >> v >> i >> kw) {
        tOpenCirRec& pt = r.TestReport.OpenPos[r.TestReport.nop++];
        pt.Voltage = v;
        pt.Curr[0] = i;
        pt.Losses = kw;
    }
    ASSERT_EQ(r.TestReport.nop, 5);
    Messages m;
    double fa = 0, fb = 0, fc = 0, lz = 0;
    int evaluations = 0;
    // The last callback gets the running number of the evaluation; it must start at 1 and grow by
    // one, as the message reports the final number as its iterations.
    ASSERT_TRUE(FitCoreFromTestReport(r, fa, fb, 1e-6, lz, fc, {m.sink(), {}, [&](int c) {
                                          EXPECT_EQ(c, evaluations + 1);
                                          evaluations = c;
                                      }}));
    EXPECT_NEAR(fa, a, 0.03 * a);
    EXPECT_NEAR(fb, b, 0.03 * b);
    EXPECT_EQ(fc, 0);
    ASSERT_EQ(m.lines.size(), 1u);
    EXPECT_EQ(m.lines[0].rfind("a= ", 0), 0u) << m.lines[0];
    EXPECT_NE(m.lines[0].find("\nRelative average MSE: "), std::string::npos);
    // The report counts the evaluations of the objective.
    const std::string tail = " after " + std::to_string(evaluations) + " iterations";
    EXPECT_GT(evaluations, 1);
    // Compares the end of the message with the count gathered by the callback, so the report and
    // the progress cannot drift apart.
    EXPECT_EQ(m.lines[0].substr(m.lines[0].size() - tail.size()), tail) << m.lines[0];

    // The whole build refers curves and loss to the winding next to the core
    // (winding 2, delta, 20 kV): q = 20 / 110 · sqrt(3).
    tXFMR built = r;
    ASSERT_TRUE(BuildCore(built, true, fa, fb, fc));
    const double q = 20 / 110.0 * std::sqrt(3.0);
    // 110 kV / √3 times q is 20000 V, the phase voltage of the delta winding.
    EXPECT_NEAR(built.Core.Losses[0].X[0], 110000 / std::sqrt(3.0) * q, 1e-6);
    // Changing the side must not change the power: a third of 20 kW per leg, as before the
    // transfer.
    EXPECT_NEAR(built.Core.Losses[0].X[0] * built.Core.Losses[0].Y[0], 20000.0 / 3, 1e-6);

    // One point fits a alone; the record's order stays.
    tXFMR one = r;
    // A single point fixes one unknown, so b is set to 0 and the point at 105 % determines a.
    one.TestReport.nop = 1;
    one.TestReport.OpenPos[0] = r.TestReport.OpenPos[3];
    ASSERT_TRUE(FitCoreFromTestReport(one, fa, fb, 1e-6, lz, fc));
    EXPECT_EQ(fb, 0);
    EXPECT_EQ(one.Core.FrolichOrder, 0);

    // Losses above the current of phase B at point 1.
    tXFMR bad = r;
    // Phase currents are now looked at one by one, so the tiny current of phase B cannot hide in
    // an average.
    bad.TestReport.AverageCurrents = false;
    for (int k = 0; k < bad.TestReport.nop; ++k)
        bad.TestReport.OpenPos[std::size_t(k)].Curr = {1, 1, 1};
    bad.TestReport.OpenPos[0].Curr[1] = 1e-6;
    Messages mb;
    // Inconsistent measurements return false with a message, without the exception that an empty
    // report causes in BuildCore.
    EXPECT_FALSE(FitCoreFromTestReport(bad, fa, fb, 1e-6, lz, fc, {mb.sink(), {}, {}}));
    EXPECT_EQ(mb.starting("Inconsistent data.\nCheck core excitation 1, current 2: Open circuit, positive sequence, "
                          "row 1: Loss [kW] "),
              1);
    ASSERT_EQ(mb.lines.size(), 1u);
    EXPECT_NE(mb.lines[0].find("is above what IB [%] 1e-06 draws"), std::string::npos) << mb.lines[0];
}

TEST(XfmrModelResistance, SeriesResistancesInOhm) {
    // Two windings, half of the pair's loss resistance each, at their own voltages.
    tXFMR r = Record(3, {{110, 40, 'Y', 1}, {20, 40, 'D', 2}});
    r.RBasedOn = tBasedOn::tbTestReport;
    r.TestReport.ShortPos[0] = {10, 40, 80};
    r.PResPortion = 0.5f;
    FitWindingResistance(r);
    // 80 kW on 40 MVA is 0.002 per unit, and 40/3 MVA is the power of one phase. Half of it gives
    // 0.3025 ohm on the star winding at 110/√3 kV and 0.03 ohm on the delta winding at 20 kV.
    const double pu = 80 / (1000.0 * 40) * 40 / 40, sb = 40 / 3.0;
    EXPECT_NEAR(r.R[0][0], 0.5 * pu * (110 * 110 / 3.0) / sb, 1e-12);
    EXPECT_NEAR(r.R[1][0], 0.5 * pu * 20 * 20 / sb, 1e-12);
    for (int w = 0; w < 2; ++w)
        for (int k = 1; k < 6; ++k)
            EXPECT_EQ(r.R[std::size_t(w)][std::size_t(k)], 0);
    // Three windings: the star branches; pairs that would leave one of
    // them negative (a winding making energy) are refused, naming it, and
    // the record keeps its resistances.
    tXFMR t = Record(1, {{110, 40, 'Y', 1}, {20, 40, 'D', 2}, {10, 40, 'D', 3}});
    t.RBasedOn = tBasedOn::tbTypical;
    t.Typical.RUSP = true;
    t.Typical.R = {0.5, 0.9, 0.6};
    FitWindingResistance(t);
    // Star branches of the pair values 0.5, 0.9 and 0.6 %: P is (0.5 + 0.9 - 0.6)/2 = 0.4, S is
    // 0.1 and T is 0.5.
    const double star[] = {0.4 / 100, 0.1 / 100, 0.5 / 100};
    // The star winding counts with its voltage divided by √3 on the one-phase record too.
    const double u[] = {110 / std::sqrt(3.0), 20, 10};
    for (int w = 0; w < 3; ++w)
        EXPECT_NEAR(t.R[std::size_t(w)][0], star[w] * u[w] * u[w] / 40, 1e-12) << w;
    const auto kept = t.R;
    // S becomes (0.2 + 0.3 - 0.9)/2 = -0.2 %, while all three pair values are positive and pass a
    // check taken one at a time.
    t.Typical.R = {0.2, 0.9, 0.3};
    try {
        FitWindingResistance(t);
        ADD_FAILURE() << "a negative star resistance was taken";
    } catch (const EXfmrModelError& e) {
        EXPECT_NE(std::string(e.what()).find("the typical resistances give winding S a negative resistance"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(t.R, kept);
    // Typical per-winding values, and design data the formula cannot take.
    tXFMR d = Record(1, {{110, 40, 'Y', 1}, {20, 40, 'D', 2}});
    d.RBasedOn = tBasedOn::tbDesign;
    d.DesignData.nIturns = 300;
    d.DesignData.Winding[0] = {0.05, 1.2, 5.8e7, 12, 3, 2.1, 0, 2, 4};
    FitWindingResistance(d); // winding 2 has no conductor data
    const double turns = 300, k = WindingACFactor(4, 12, 5.8e7, 50);
    EXPECT_GT(k, 1);
    // Conductor length, 300 turns of 2.1 m, over conductivity and section; the section is 12 by 3
    // mm in 2 parallel conductors, and 1e6 turns mm² into m². That is 0.151 ohm before the factor
    // k for alternating current.
    EXPECT_NEAR(d.R[0][0], k / 5.8e7 * turns * 2.1 / (12 * 3 * 2) * 1e6, 1e-9);
    EXPECT_EQ(d.R[1][0], 0);
    EXPECT_EQ(WindingACFactor(2, 0, 5.8e7, 50), 1); // 0/0
}

// Design and resistance data no transformer has are refused by field before
// anything is built, and the record keeps its earlier model.
TEST(XfmrModelDesign, DataNoTransformerHasAreRefusedByField) {
    tXFMR good = Record(3, {{20, 40, 'D', 1}, {110, 40, 'Y', 2}, {220, 40, 'Y', 3}});
    good.LBasedOn = tBasedOn::tbDesign;
    good.DesignData.CoreDiam = 0.5;
    good.DesignData.nIturns = 120;
    for (int k = 0; k < 3; ++k) {
        good.DesignData.LeakChan[std::size_t(k)].a = 0.03;
        good.DesignData.Winding[std::size_t(k)].b = 0.06;
        good.DesignData.Winding[std::size_t(k)].h = 1.3;
    }
    int order = 0;
    // Builds both bases first, so their matrices hold values and the later comparison of A means
    // that an earlier model survived.
    ASSERT_TRUE(BuildModel(good, order));
    tXFMR twoWindings = Record(3, {{110, 40, 'Y', 1}, {20, 40, 'D', 2}});
    ShortTests(twoWindings, {{10, 40, 80}});
    ASSERT_TRUE(BuildModel(twoWindings, order));
    tXFMR threeTested = Record(3, {{110, 40, 'Y', 1}, {20, 40, 'D', 2}, {10, 40, 'D', 3}});
    // The losses are 0.05 %, 1 % and 0.05 % on 40 MVA, which leaves S with (0.05 + 0.05 - 1)/2 =
    // -0.45 %. No earlier model is built for this record, so its A has to stay as it came.
    ShortTests(threeTested, {{10, 40, 20}, {14, 40, 400}, {6, 40, 20}});
    threeTested.RBasedOn = tBasedOn::tbTestReport;
    const struct {
        const char* what;
        // Refers to one of the records above, which live until the end of the test; each run works
        // on its own copy.
        const tXFMR& base;
        std::function<void(tXFMR&)> set;
        const char* message;
    } cases[] = {
        {"core diameter 0", good, [](tXFMR& r) { r.DesignData.CoreDiam = 0; },
         "Core diameter (c) 0 m: the core's diameter must lie above 0"},
        {"negative channel width", good, [](tXFMR& r) { r.DesignData.LeakChan[1].a = -0.01; },
         "Design, Winding 2: a [m] -0.01: a channel's width cannot be negative"},
        {"winding of no height", good, [](tXFMR& r) { r.DesignData.Winding[2].h = 0; },
         "Design, Winding 3: h or w [m] 0: a winding's height must lie above 0."},
        {"core density 0",
         good,
         [](tXFMR& r) {
             // Makes the core complete first, so the density set next is the one thing that can be
             // refused.
             DesignCore(r);
             r.Core.Density = 0;
         },
         "Dens= 0: the core steel's density must lie above 0"},
        // A core whose size or turns are not above 0 gives a negative
        // core-loss resistance and a falling saturation curve: refused by
        // the field before any curve is made.
        {"leg length -1.6 m", twoWindings,
         [](tXFMR& r) {
             DesignCore(r);
             r.DesignData.LegDim.Length = -1.6;
         },
         "Core dim., Leg: Length [m] -1.6: the leg's size must lie above 0"},
        {"leg length -1e-3 m", twoWindings,
         [](tXFMR& r) {
             DesignCore(r);
             r.DesignData.LegDim.Length = -1e-3;
         },
         "Core dim., Leg: Length [m] -0.001"},
        {"leg area 0", twoWindings,
         [](tXFMR& r) {
             DesignCore(r);
             r.DesignData.LegDim.Area = 0;
         },
         "Core dim., Leg: Area [m^2] 0"},
        {"-600 turns", twoWindings,
         [](tXFMR& r) {
             DesignCore(r);
             r.DesignData.nIturns = -600;
         },
         "#Wind. 1 turns -600: the winding next to the core has turns above 0"},
        {"negative steel constant b", twoWindings,
         [](tXFMR& r) {
             DesignCore(r);
             r.Core.b = -0.5;
         },
         "b= -0.5: it cannot be negative"},
        {"no load losses for the resistances", twoWindings,
         [](tXFMR& r) {
             r.RBasedOn = tBasedOn::tbTestReport;
             r.TestReport.ShortPos[0].Losses = 0;
         },
         "Short circuit, positive sequence, P-S: Loss (kW) 0: the windings' resistances come from the load losses"},
        {"all the resistance on the primary", twoWindings,
         [](tXFMR& r) {
             r.RBasedOn = tBasedOn::tbTestReport;
             // The end of the range is refused as well, since it would leave the secondary without
             // any resistance.
             r.PResPortion = 1;
         },
         "Portion on primary 1: it must lie between 0 and 1"},
        {"no leakage basis", twoWindings, [](tXFMR& r) { r.LBasedOn = tBasedOn::tbOmit; },
         "Ind. (the inductance source): none is chosen"},
        // Test powers and impedances no transformer of its ratings has, by
        // the rule of the BCTRAN tests.
        {"test power 1e300 MVA", twoWindings, [](tXFMR& r) { r.TestReport.ShortPos[0].BasePower = 1e300; },
         "Short circuit, positive sequence, P-S: Pow. (MVA) 1e+300 lies beyond 1000 times the pair's ratings"},
        {"impedance 1e300 %", twoWindings, [](tXFMR& r) { r.TestReport.ShortPos[0].Impedance = 1e300; },
         "Short circuit, positive sequence, P-S: Imp. (%) 1e+300 on 40 MVA is 1e+300 % on the pair's smaller rating"},
        {"losses equal to the impedance", twoWindings, [](tXFMR& r) { r.TestReport.ShortPos[0].Losses = 4000; },
         "Short circuit, positive sequence, P-S: Loss (kW) 4000 is a resistance of 10 % on 40 MVA, equal to the "
         "impedance Imp. (%) 10"},
        {"negative conductivity",
         good,
         [](tXFMR& r) {
             r.RBasedOn = tBasedOn::tbDesign;
             // Gives all windings sound conductor data, so the refusal can come from none but the
             // conductivity of winding 2 set below.
             for (auto& w : r.DesignData.Winding)
                 w = {0.06, 1.3, 5.8e7, 12, 3, 2.1, 0, 1, 4};
             r.DesignData.Winding[1].Cond = -5.8e7;
         },
         "Design resistances, Winding 2: Cond. [S/m] -58000000: it must lie above 0"},
        {"negative typical resistance",
         twoWindings,
         [](tXFMR& r) {
             r.RBasedOn = tBasedOn::tbTypical;
             r.Typical.RUSP = true;
             r.Typical.R[0] = -0.3;
         },
         "Typical resistances, P-S: R[%] -0.3: a resistance cannot be negative"},
        {"primary's share of the resistance above 1 (the record's check)",
         twoWindings,
         [](tXFMR& r) {
             r.RBasedOn = tBasedOn::tbTestReport;
             // Beyond 1 the share is caught by the check of the record, earlier than the value 1
             // above, hence the other wording.
             r.PResPortion = 1.5f;
         },
         "Error building the matrices\nPortion on primary 1.5"},
        {"pair losses that leave a winding negative", threeTested, [](tXFMR&) {},
         "Error building the matrices\nThe short-circuit losses give winding S a negative resistance"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tXFMR r = c.base;
        c.set(r);
        const auto before = r.A;
        Messages m;
        EXPECT_FALSE(BuildModel(r, order, m.sink()));
        // One box per refusal: the first fault ends the build, and no later step adds its own.
        ASSERT_EQ(m.lines.size(), 1u);
        EXPECT_NE(m.lines[0].find(c.message), std::string::npos) << m.lines[0];
        EXPECT_EQ(r.A, before);
    }
}

// The record's refusals before a build by kind and place: the dialog's
// control and the grid's cell, the headings counted as row and column 0.
TEST(XfmrModelGate, RecordRefusalsNameTheirKindControlAndCell) {
    // A lambda, so each case starts from a fresh record and no change leaks into the next.
    const auto base = [] {
        tXFMR r = Record(3, {{110, 40, 'Y', 1}, {20, 40, 'D', 2}});
        ShortTests(r, {{10, 40, 80}});
        r.RBasedOn = tBasedOn::tbTestReport;
        return r;
    };
    const struct {
        const char* what;
        std::function<void(tXFMR&)> set;
        EDataFault code;
        const char* control;
        // Column and row count the headings as 0, so the first data cell is 1, 1. In the ratings
        // grid the column is the winding's number; in the test grid power is column 2 and losses
        // column 3. A fault in a plain control has 0, 0.
        int col, row;
        double value;
    } cases[] = {
        {"no frequency", [](tXFMR& r) { r.Freq = 0; }, EDataFault::NotAbove, "eFreq", 0, 0, 0},
        {"no secondary voltage", [](tXFMR& r) { r.Ur[1] = 0; }, EDataFault::NotAbove, "sgRatingsConnections", 2, 1, 0},
        {"an autotransformer's secondary above its primary",
         [](tXFMR& r) {
             r.Coupl[0] = 2;
             // 220 kV lies above the 110 kV primary; the same voltage on an ordinary two-winding
             // connection is no fault of order.
             r.Ur[1] = 220;
         },
         EDataFault::Order, "sgRatingsConnections", 2, 1, 220},
        {"no test power", [](tXFMR& r) { r.TestReport.ShortPos[0].BasePower = 0; }, EDataFault::NotAbove,
         "sgShortPos", 2, 1, 0},
        {"negative losses", [](tXFMR& r) { r.TestReport.ShortPos[0].Losses = -80; }, EDataFault::Below,
         "sgShortPos", 3, 1, -80},
        {"losses above the impedance", [](tXFMR& r) { r.TestReport.ShortPos[0].Losses = 5000; },
         EDataFault::Exceeds, "sgShortPos", 3, 1, 5000},
        {"the primary's share beyond 1", [](tXFMR& r) { r.PResPortion = 1.5f; }, EDataFault::OutOfRange,
         "lePResPortion", 0, 0, 1.5},
        {"no inductance source", [](tXFMR& r) { r.LBasedOn = tBasedOn::tbOmit; }, EDataFault::NoModel,
         "cbLBasedOn", 0, 0, 0},
    };
    // The result converts to true when it holds a fault, so false here means that the unchanged
    // record passes.
    EXPECT_FALSE(CheckXfmrRecord(base()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tXFMR r = base();
        c.set(r);
        const auto fault = CheckXfmrRecord(r);
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault.Code, c.code) << fault.Message;
        EXPECT_EQ(fault.Control, c.control);
        EXPECT_EQ(fault.Col, c.col);
        EXPECT_EQ(fault.Row, c.row);
        EXPECT_DOUBLE_EQ(fault.Value, c.value);
    }
}

// The gate of a built model: entries that are no number, a matrix that is
// not symmetric or stores negative energy, and a negative resistance are
// each named.
TEST(XfmrModelGate, BuiltModelsThatMakeEnergyAreRefused) {
    tXFMR good = Record(3, {{110, 40, 'Y', 1}, {20, 40, 'D', 2}});
    ShortTests(good, {{10, 40, 80}});
    // Takes the resistances from the losses, so the built record has values in R above 0 and the
    // cases that spoil R change something that was sound.
    good.RBasedOn = tBasedOn::tbTestReport;
    int order = 0;
    ASSERT_TRUE(BuildModel(good, order));
    EXPECT_FALSE(CheckXfmrModel(good, order));
    // With the kind of fault, the record's field and its entry.
    const struct {
        const char* what;
        std::function<void(tXFMR&)> set;
        const char* message;
        EDataFault code;
        const char* field;
        // Counted from 1 like the message's indices, so A[1][2] is reported as row 2, column 3. A
        // fault of the whole matrix, such as a negative eigenvalue, has 0, 0.
        int row, col;
    } cases[] = {
        {"not a number", [](tXFMR& r) { r.A[1][2] = std::nan(""); },
         "A[2][3] of the inverse inductance matrix is not a number", EDataFault::NotANumber, "A", 2, 3},
        // Whatever the windings connect to.
        {"inductances of negative energy", [](tXFMR& r) { r.A[1][1] = -std::fabs(r.A[1][1]); },
         "the inverse inductance matrix has the negative eigenvalue", EDataFault::MakesEnergy, "A", 0, 0},
        {"not symmetric", [](tXFMR& r) { r.C[0][1] += 1e-3 * (std::fabs(r.C[0][1]) + 1e-9); },
         "the capacitance matrix is not symmetric at row 1, column 2", EDataFault::NotSymmetric, "C", 1, 2},
        {"negative energy", [](tXFMR& r) { r.C[0][0] = -std::fabs(r.C[0][0]) - 1e-9; },
         "the capacitance matrix has the negative eigenvalue", EDataFault::MakesEnergy, "C", 0, 0},
        {"negative resistance", [](tXFMR& r) { r.R[1][0] = -0.01; },
         "R[2] of winding 2, its series resistance r1 [ohm] -0.01: it must lie above 0", EDataFault::NotAbove, "R", 2,
         1},
        {"no resistance", [](tXFMR& r) { r.R[0][0] = 0; }, "R[1] of winding 1, its series resistance r1 [ohm] 0",
         EDataFault::NotAbove, "R", 1, 1},
        {"no model", [](tXFMR& r) { r.A = {}; }, "the inverse inductance matrix A is empty", EDataFault::NoModel,
         "A", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tXFMR r = good;
        c.set(r);
        // Checks the spoiled copy directly with the order of the good build; building again would
        // overwrite the entry that was changed.
        const auto fault = CheckXfmrModel(r, order);
        ASSERT_TRUE(fault);
        EXPECT_NE(fault.Message.find(c.message), std::string::npos) << fault.Message;
        EXPECT_EQ(fault.Code, c.code);
        EXPECT_EQ(fault.Control, c.field);
        EXPECT_EQ(fault.Row, c.row);
        EXPECT_EQ(fault.Col, c.col);
    }
}
