// Data one road took as something else than typed, or took while the other
// refused it: a coupled line's unequal triangles, a transformer winding's
// shift its connection cannot make, windings without impedance, an
// arrester point without current, a reference branch. Each now runs as
// typed on both roads (the deck written and the solver's run) or both
// refuse it by one text naming the component and the items.
#include "tests/library/LibraryRunFixture.h"

#include "model/RunDataCheck.h"
#include "model/Traversal.h"
#include "tests/support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace run_gate_faults_test {

using namespace librun;

namespace {

class RunGate : public ::testing::Test {
protected:
    void SetUp() override { OpenLibrary(); }
    void TearDown() override { CloseLibrary(); }
};

// Both roads refuse the circuit, each naming the component and saying
// `says`.
void ExpectBothRefuse(Circuit& c, const std::string& id, const std::string& says)
{
    std::string said;
    EXPECT_EQ(c.Deck(said), "") << "the deck was written";
    const RunResult r = c.Run(1e-5, 20);
    EXPECT_FALSE(r.Refused.empty()) << "the run was not refused";
    for (const std::string& why : {said, r.Refused}) {
        EXPECT_NE(why.find(id), std::string::npos) << why;
        EXPECT_NE(why.find(says), std::string::npos) << why;
    }
}

// The phasor of one period of samples at 50 Hz, from the first sample on.
std::complex<double> Phasor(const std::vector<double>& v, double dt)
{
    const int n = int(std::lround(0.02 / dt));
    std::complex<double> s;
    for (int k = 0; k < n; ++k)
        s += v[std::size_t(k)] * std::polar(1.0, -2 * std::numbers::pi * 50 * dt * k);
    return s * (2.0 / n);
}

double Degrees(std::complex<double> z) { return std::arg(z) * 180 / std::numbers::pi; }

} // namespace

// The full-matrix coupled line of unequal triangles: the deck carried both,
// the solver ran the lower one mirrored. A coupled line's matrices are
// symmetric; an unsymmetric pair is refused by its items and cell.
TEST_F(RunGate, AnUnsymmetricCoupledLineIsRefusedOnBothRoads)
{
    const auto line = [](bool symmetric) {
        auto c = std::make_unique<Circuit>();
        c->Add("AC3PH", {"E"}, {{2, 1000}, {3, 50}, {6, -1}});
        std::map<int, double> d = {{1, 0.3}, {2, 0.2}, {3, 0.2},  {4, 0.1},  {5, 0.35}, {6, 0.25}, {7, 0.08},
                                   {8, 0.12}, {9, 0.32}, {10, 3}, {11, 2},  {12, 1.8}, {13, 1},   {14, 3.2},
                                   {15, 2.2}, {16, 0.9}, {17, 1.1}, {18, 3.1}, {19, 10}};
        if (symmetric)
            for (int m = 0; m < 2; ++m)
                for (int i = 1; i <= 3; ++i)
                    for (int j = i + 1; j <= 3; ++j)
                        d[9 * m + 3 * (i - 1) + j] = d[9 * m + 3 * (j - 1) + i];
        TRorazodComp* l = c->Add("LINERL3F", {"E", "R"}, d, 1);
        l->Id = QStringLiteral("LINE1");
        for (const std::string& p : Circuit::Phases(*l, 2))
            c->Add("RESISTOR", {p, ""}, {{1, 100}});
        return c;
    };
    auto bad = line(false);
    ExpectBothRefuse(*bad, "LINE1 (LINERL3F)",
                     "data item 2 R12 = 0.2 and data item 4 R21 = 0.1 differ by more than a part in 1E+6: the cell "
                     "(1, 2) of a coupled line's R matrix is its cell (2, 1)");
    auto good = line(true);
    std::string said;
    EXPECT_NE(good->Deck(said), "") << said;
    const RunResult r = good->Run(1e-5, 20);
    EXPECT_TRUE(r.Refused.empty()) << r.Refused;

    // Couplings typed to other digits: a difference in the rounding of
    // their texts is one coupling; a real one is shown by the digits that
    // tell the two apart.
    const struct {
        const char* r21;
        const char* refused;  // empty: runs
    } near[] = {
        {"0.1000000001", ""},
        {"0.100001", "data item 2 R12 = 0.1 and data item 4 R21 = 0.100001 differ by more than a part in 1E+6"},
        {"0.10000001234", ""},
    };
    for (const auto& k : near) {
        SCOPED_TRACE(k.r21);
        auto c = line(true);
        TCompScan scan(c->doc->RootList);
        while (TRorazodComp* l = scan.Next())
            if (l->Id == QStringLiteral("LINE1")) {
                l->SetDataTextQuiet(2, QStringLiteral("0.1"));
                l->SetDataTextQuiet(4, QString::fromLatin1(k.r21));
            }
        if (*k.refused) {
            ExpectBothRefuse(*c, "LINE1 (LINERL3F)", k.refused);
            continue;
        }
        EXPECT_NE(c->Deck(said), "") << said;
        EXPECT_TRUE(c->Run(1e-5, 20).Refused.empty());
    }
}

// A static three-phase branch of sequence values with a negative-sequence
// impedance apart from the positive: the deck was written, the run refused.
TEST_F(RunGate, SequenceValuesOfTwoRotationImpedancesAreRefusedOnBothRoads)
{
    Circuit c;
    c.Add("AC3PH", {"E"}, {{2, 1000}, {3, 50}, {6, -1}});
    TRorazodComp* l = c.Add("LINERL012", {"E", "R"}, {{1, 0.5}, {2, 9}, {3, 1}, {4, 4}, {5, 1}, {6, 5}, {7, 2}});
    l->Id = QStringLiteral("SEQ1");
    c.Add("RESISTOR", {"R", ""}, {{1, 100}});
    ExpectBothRefuse(c, "SEQ1 (LINERL012)",
                     "data item 4 L1_XOPT = 4 and data item 6 L2_XOPT = 5 differ by more than a part in 1E+6");
}

// The three-phase saturable transformer, by the coupling codes of its two
// windings: a pair the connections make runs as typed, one they cannot
// make is refused on both roads naming the item and the shifts its
// connection makes. A wye winding's terminals carry the magnetising
// voltage of a phase, reversed or not: its shift is the code's, a multiple
// of 60. A delta winding lies across a pair of lines, which its shift
// picks (0 and 330 the lines A-C, 30 and 60 A-B, ...): that pair's lines
// lag a wye's by 330, 30, 90, ..., so Dd0 runs in phase and Yd0 as Yd11.
// The reference is that geometry: the secondary's lag behind the primary
// read off the run's first period, and its size by the turns and by the
// line-to-line voltage a delta winding lies across.
TEST_F(RunGate, AWindingPairRunsItsPhysicalShiftOrIsRefusedNamingTheShiftsItMakes)
{
    struct Case {
        double primary, secondary;
        const char* refused;  // empty: runs
    };
    const Case cases[] = {
        {1000, 1000, ""}, {1000, 1060, ""}, {1000, 1120, ""}, {1000, 1180, ""}, {1000, 1240, ""},
        {1000, 1300, ""}, {1000, -1060, ""}, {1000, 2030, ""}, {1000, 2090, ""}, {1000, 2150, ""},
        {1000, 2210, ""}, {1000, 2270, ""}, {1000, 2330, ""}, {1000, -2030, ""}, {1000, 2000, ""},
        {1000, 2060, ""}, {1000, 2180, ""}, {2000, 2000, ""}, {2180, 1000, ""}, {2000, 1000, ""},
        {2030, 2030, ""}, {2090, 2000, ""}, {1000, 2360, ""},
        {1000, 1030, "a wye winding makes the shifts 0, 60, 120, 180, 240 and 300 degrees"},
        {1000, 1090, "a wye winding makes the shifts 0, 60, 120, 180, 240 and 300 degrees"},
        {1000, 1330, "a wye winding makes the shifts 0, 60, 120, 180, 240 and 300 degrees"},
        {1000, 2045, "a delta winding takes a multiple of 30 degrees, which picks the pair of lines it lies across"},
        {1000, 3030, "an autotransformer winding makes no phase shift"},
        {1000, 4060, "a zigzag winding makes the shifts between -60 and 60 degrees"},
        {1000, 5000, "its connection is 1000 wye, 2000 delta, 3000 autotransformer or 4000 zigzag"},
    };
    // The lag of a winding's voltage behind a wye winding of shift 0.
    const auto lag = [](double code) {
        const bool delta = std::lround(std::fabs(code) / 1000) == 2;
        const double shift = std::fmod(std::fmod(code, 1000) + 360, 360);
        if (!delta)
            return shift;
        const long pair = std::lround(shift) % 60 == 30 ? std::lround(shift) : std::lround(shift) - 30;
        return double((pair + 360) % 360);
    };
    const double dt = 2e-5;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(int(k.primary)) + "/" + std::to_string(int(k.secondary)));
        Circuit c;
        c.Add("AC3PH", {"P"}, {{2, 1000}, {3, 50}, {6, -1}});
        // 10 kV to 5 kV, a small leakage, no magnetising branch.
        TRorazodComp* t = c.Add("SATTRAFO", {"P", "S", "X", "", "", "T", ""},
                                {{5, 10}, {6, 0.001}, {7, 0.01}, {8, k.primary}, {9, 5}, {10, 0.001}, {11, 0.01},
                                 {12, k.secondary}});
        t->Id = QStringLiteral("TR1");
        for (const std::string& p : Circuit::Phases(*t, 2)) {
            c.Add("RESISTOR", {p, ""}, {{1, 1e4}});
            c.Probe(p);
        }
        c.Probe("PA");
        if (*k.refused) {
            ExpectBothRefuse(c, "TR1 (SATTRAFO)", std::string("data item 12 Coupl_2 = ") +
                                                      std::to_string(int(k.secondary)) + " of winding 2: " + k.refused);
            continue;
        }
        std::string said;
        EXPECT_NE(c.Deck(said), "") << said;
        const RunResult r = c.Run(dt, 1000);
        ASSERT_TRUE(r.Refused.empty()) << r.Refused;
        const std::complex<double> p = Phasor(r.Series("v: PA"), dt), s = Phasor(r.Series("v: SA"), dt);
        const double want = lag(k.secondary) - lag(k.primary);
        const double shift = std::remainder(Degrees(p) - Degrees(s) - want, 360.0);
        EXPECT_NEAR(shift, 0, 0.5) << "runs " << std::remainder(Degrees(p) - Degrees(s), 360.0) << " degrees";
        // The turns' ratio holds between the windings' voltages: a delta
        // winding's is a line-to-line voltage.
        const auto isDelta = [](double code) { return std::lround(std::fabs(code) / 1000) == 2; };
        const double size = 0.5 * (isDelta(k.primary) ? std::sqrt(3.0) : 1) / (isDelta(k.secondary) ? std::sqrt(3.0) : 1);
        EXPECT_NEAR(std::abs(s) / std::abs(p), size, 5e-3);
    }
}

// At the library's defaults the transformer's windings have no impedance:
// the deck wrote them, the run refused them naming an inner kind.
TEST_F(RunGate, ATransformerOfWindingsWithoutImpedanceIsRefusedNamingTheItems)
{
    Circuit c;
    c.Add("AC3PH", {"P"}, {{2, 1000}, {3, 50}, {6, -1}});
    TRorazodComp* t = c.Add("SATTRAFO", {"P", "S", "X", "", "", "T", ""});
    t->Id = QStringLiteral("TR1");
    c.Add("RESISTOR", {"S", ""}, {{1, 100}});
    ExpectBothRefuse(c, "TR1 (SATTRAFO)",
                     "data item 6 R_1 = 0 and data item 7 L_1_XOPT = 0: winding 1 has no impedance; its branch needs "
                     "a resistance or a leakage inductance");
}

// An arrester whose first point has no current: the deck refused it
// naming a segment, the run stopped at 1.81 ms on a floating-point error.
TEST_F(RunGate, AnArresterPointWithoutCurrentIsRefusedBeforeTheRun)
{
    for (const char* member : {"MOV", "MOVN"}) {
        SCOPED_TRACE(member);
        Circuit c;
        c.Add("AC1PH", {"E"}, {{2, 200e3}, {3, 50}, {6, -1}});
        c.Add("RESISTOR", {"E", "S"}, {{1, 100}});
        TRorazodComp* m = c.Add(member, {"S", ""}, {{1, 136e3}});
        m->Id = QStringLiteral("ARR1");
        m->Nonlin.Include = false;
        m->Nonlin.SetPointCount(3);
        m->Nonlin.SetValue(1, TValue{});  // the X of point 1 left empty
        m->Nonlin.SetValue(2, TValue::Number(120e3));
        m->Nonlin.SetValue(3, TValue::Number(1));
        m->Nonlin.SetValue(4, TValue::Number(140e3));
        m->Nonlin.SetValue(5, TValue::Number(1000));
        m->Nonlin.SetValue(6, TValue::Number(180e3));
        ExpectBothRefuse(c, std::string("ARR1 (") + member + ")",
                         "its characteristic point 1 has no current (its X is empty)");
        m->Nonlin.SetValue(1, TValue::Number(0));
        ExpectBothRefuse(c, std::string("ARR1 (") + member + ")",
                         "characteristic point 1, I = 0 A at V = 120000 V, is not above 0");
    }
}

// A reference branch copies the branch between its RefFrom and RefTo
// nodes: the deck writes the reference card, and the run runs the copy
// between its own nodes, whose current is the original's when both feed
// like loads. One that names no branch is refused by both roads.
TEST_F(RunGate, AReferenceBranchRunsAsTheBranchItCopiesOrIsRefusedOnBothRoads)
{
    testsupport::TempDir dir;
    const auto circuit = [](const std::string& refTo) {
        auto c = std::make_unique<Circuit>();
        c->Add("AC1PH", {"E"}, {{2, 100}, {3, 50}, {6, -1}});
        c->Add("RLC", {"E", "A"}, {{1, 3}, {2, 20}, {3, 0}}, 1);
        c->Add("RESISTOR", {"A", ""}, {{1, 10}});
        TRorazodComp* ref = c->Add("REFOBJ1", {"E", "B", "E", refTo}, {}, 1);
        ref->Id = QStringLiteral("REF1");
        c->Add("RESISTOR", {"B", ""}, {{1, 10}});
        return c;
    };
    auto none = circuit("Q");
    ExpectBothRefuse(*none, "REF1 (REFOBJ1)",
                     "branch to copy, from RefFrom E to RefTo Q, is none the circuit holds");

    auto c = circuit("A");
    std::string said;
    const std::filesystem::path deckFile = dir / "ref.zod";
    ASSERT_NE(c->Deck(said, deckFile), "") << said;
    std::string out;
    ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/card_read.py").string(), "--json",
                                       deckFile.string()},
                                      &out),
              0)
        << out;
    bool card = false;
    for (const QJsonValue v : QJsonDocument::fromJson(QByteArray::fromStdString(out)).array()) {
        const QJsonObject f = v.toObject()["fields"].toObject();
        if (f["n1"].toString() == "E" && f["n2"].toString() == "B") {
            card = true;
            EXPECT_EQ(f["ref1"].toString(), "E");
            EXPECT_EQ(f["ref2"].toString(), "A");
        }
    }
    EXPECT_TRUE(card) << out;
    const RunResult r = c->Run(1e-5, 400);
    ASSERT_TRUE(r.Refused.empty()) << r.Refused;
    ASSERT_FALSE(r.Failed) << r.Log;
    const auto original = r.Series("i: E-A"), copy = r.Series("i: E-B");
    ASSERT_EQ(copy.size(), original.size());
    ASSERT_FALSE(copy.empty());
    // 100 V across 3 + 10 ohm and 20 mH at 50 Hz.
    const double peak = 100 / std::abs(std::complex<double>(13, 2 * std::numbers::pi * 50 * 0.02));
    for (std::size_t s = 0; s < copy.size(); ++s)
        ASSERT_NEAR(copy[s], original[s], 1e-6 * peak) << "step " << s;
    double top = 0;
    for (double x : copy)
        top = std::max(top, std::fabs(x));
    EXPECT_NEAR(top, peak, 2e-3 * peak);
}

// Values one road took as another number than the other, or both as
// another than typed: a choice typed between its two values (the deck
// rounded 0.5 to 0, the solver took it as 1), a number other than 0 too
// small for a value to hold (both ran 0), typed or through a Variable, and
// a load-flow bus at its library defaults (0 kV, a dead short at its bus).
// Each is refused on both roads naming the component and the item.
TEST_F(RunGate, ValuesTheRoadsWouldTakeAsOtherNumbersAreRefusedByTheirItem)
{
    struct Case {
        const char* member;
        int item;
        const char* typed;  // null: the library default
        const char* variables;
        const char* says;
    };
    const Case cases[] = {
        {"STANDLERF", 11, "0.5", "", "data item 11 Fitting = 0.5 is no whole number"},
        {"SWITCHTC", 1, "1e-400", "", "data item 1 T_cl = \"1e-400\" lies below 2.2E-308"},
        {"RESISTOR", 1, "-1E-320", "", "data item 1 R = \"-1E-320\" lies below 2.2E-308"},
        {"RESISTOR", 1, "RX", "RX = 1e-400", "the Variable RX = 1E-400 gives no number"},
        {"RESISTOR", 1, "2*RX", "RX = 1e-400", "1E-400 lies below 2.2E-308"},
        {"LF_UP", 0, nullptr, "", "data item 1 U = 0 kV is no bus voltage"},
        {"LF_TQ", 0, nullptr, "", "kV give the bus no start voltage"},
        {"LF_PQ", 0, nullptr, "", "kV give the bus no start voltage"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.member) + " " + (k.typed ? k.typed : "(defaults)"));
        Circuit c;
        c.Add("AC1PH", {"E"}, {{2, 100}, {3, 50}, {6, -1}});
        c.Add("RESISTOR", {"E", "N1"}, {{1, 10}});
        TRorazodComp* m = c.Add(k.member, {"N1", "N2"});
        m->Id = QStringLiteral("X1");
        c.Add("RESISTOR", {"N2", ""}, {{1, 10}});
        c.doc->Vars.SetText(QString::fromLatin1(k.variables) + QStringLiteral("\r\n"));
        c.doc->Vars.SetUseParser(std::string(k.typed ? k.typed : "").find('*') != std::string::npos);
        c.doc->Vars.Evaluate(1, false, -1, -1);
        if (k.typed)
            m->SetDataTextQuiet(k.item, QString::fromLatin1(k.typed));
        m->UpdateVarRefs(0);
        ExpectBothRefuse(c, std::string("X1 (") + k.member + ")", k.says);
    }
    // An item that takes no Variable but has a unit is a quantity, not a
    // choice: a machine's speed lies between two whole numbers of rpm.
    Circuit c;
    TRorazodComp* m = c.Add("IM56A", {"N1"});
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->GetData(5)->Name.get(), QStringLiteral("Speed"));
    m->SetDataTextQuiet(5, QStringLiteral("1487.5"));
    EXPECT_EQ(DataItemFault(*m).toStdString(), "");
}

} // namespace run_gate_faults_test
