// Data each of which its item's range holds but which together make no
// member of the kind (a load-flow bus without a voltage as the library
// places it, a machine whose reactances do not fall from Xd to Xl or from
// Xq to Xq_st, a
// resistance over time through 0 Ohm, a hysteresis loop of negative loss,
// a relay curve that never ends, a frequency window of no width): the deck
// writer and the built-in solver both refuse them before the run, naming
// the component and the items, with the same words.
#include "LibraryRunFixture.h"

#include "deck/ZodFile.h"
#include "dialogs/compdata/CompDataLogic.h"
#include "model/ComponentLibrary.h"
#include "model/RunDataCheck.h"
#include "model/Traversal.h"
#include "tests/support/TestFiles.h"

#include <QDate>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace member_data_faults_test {

using namespace librun;

namespace {

class MemberData : public ::testing::Test {
protected:
    static void SetUpTestSuite() { OpenLibrary(); }
    static void TearDownTestSuite() { CloseLibrary(); }
};

struct Case {
    const char* what;
    const char* member;
    std::vector<std::string> nodes;
    std::map<int, double> data;
    // Points (t, R) of a characteristic; none leaves the library's.
    std::vector<std::pair<double, double>> points;
    // Parts of the message; empty: the data are a member and the gate
    // lets them through.
    std::vector<const char*> says;
};

// The deck of the circuit; the message it was refused with, empty when it
// was written.
std::string DeckRefusal(Circuit& c)
{
    testsupport::TempDir dir;
    rz::TZodFile zod(*c.doc);
    zod.Today = [] { return QDate(2026, 12, 14); };
    c.ui.clear();
    if (zod.WriteZodFile(QString::fromStdString((dir / "case.zod").string()), false, false, 1))
        return {};
    return c.ui.messages().join(QStringLiteral(" | ")).toStdString();
}

} // namespace

TEST_F(MemberData, SetsNoMemberCanBeAreRefusedByItemOnBothRoads)
{
    const std::vector<Case> cases = {
        {"PQ bus at the library's defaults", "LF_PQ", {"A"}, {}, {},
         {"C2 (LF_PQ)", "data item 5 U_min = 0", "data item 6 U_max = 0", "no start voltage"}},
        {"UP bus at the library's defaults", "LF_UP", {"A"}, {}, {}, {"C2 (LF_UP)", "data item 1 U = 0", "no bus voltage"}},
        {"TQ bus at the library's defaults", "LF_TQ", {"A"}, {}, {},
         {"C2 (LF_TQ)", "data item 5 U_min = 0", "data item 6 U_max = 0", "no start voltage"}},
        {"PQ bus with its voltage", "LF_PQ", {"A"}, {{5, 8}, {6, 8.4}}, {}, {}},
        {"UP bus with its voltage", "LF_UP", {"A"}, {{1, 8.2}}, {}, {}},
        {"TQ bus with its voltage", "LF_TQ", {"A"}, {{5, 8}, {6, 8.4}}, {}, {}},
        {"Xd'' above Xd'", "SM", {"G"}, {{9, 0.3}, {11, 0.35}}, {},
         {"C2 (SM)", "data item 9 Xd_t = 0.3 is not above data item 11 Xd_st = 0.35", "Xd > Xd_t > Xd_st > Xl"}},
        {"Xd below Xd'", "SM", {"G"}, {{6, 0.2}, {9, 0.3}}, {},
         {"C2 (SM)", "data item 6 Xd = 0.2 is not above data item 9 Xd_t = 0.3"}},
        {"Xl above Xd''", "SM", {"G"}, {{8, 0.3}}, {},
         {"C2 (SM)", "data item 11 Xd_st = 0.25 is not above data item 8 Xl = 0.3"}},
        {"the same order in another machine", "SM59_NC", {"G"}, {{14, 0.3}, {16, 0.35}}, {},
         {"C2 (SM59_NC)", "data item 14 Xd_t = 0.3 is not above data item 16 Xd_st = 0.35"}},
        {"the same order in the field-circuit machine", "SM59_FC", {"G"}, {{14, 0.3}, {16, 0.35}}, {},
         {"C2 (SM59_FC)", "data item 14 Xd_t = 0.3 is not above data item 16 Xd_st = 0.35"}},
        {"the same order in the saturated machine", "SM59_SAT", {"G"}, {{14, 0.3}, {16, 0.35}}, {},
         {"C2 (SM59_SAT)", "data item 14 Xd_t = 0.3 is not above data item 16 Xd_st = 0.35"}},
        {"the same order in the universal synchronous machine", "UMSYN", {"G"}, {{10, 0.3}, {12, 0.35}}, {},
         {"C2 (UMSYN)", "data item 10 Xd_t = 0.3 is not above data item 12 Xd_st = 0.35"}},
        {"Xq'' above Xq'", "SM", {"G"}, {{10, 0.55}, {12, 0.6}}, {},
         {"C2 (SM)", "data item 10 Xq_t = 0.55 is not above data item 12 Xq_st = 0.6", "Xq >= Xq_t > Xq_st"}},
        {"Xq' above Xq", "SM", {"G"}, {{10, 1.9}}, {}, {"C2 (SM)", "data item 7 Xq = 1.7 is below data item 10 Xq_t = 1.9"}},
        {"a salient-pole machine, Xq' = Xq", "SM", {"G"}, {{10, 1.7}}, {}, {}},
        {"the library's machine", "SM", {"G"}, {}, {}, {}},
        {"R(t) through a negative resistance", "NLINR_T", {"A", ""}, {}, {{0, 100}, {0.001, -5}},
         {"C2 (NLINR_T)", "point 2 of its characteristic, R = -5 Ohm"}},
        {"R(t) down to 0 Ohm", "NLRES91", {"A", ""}, {}, {{0, 100}, {0.001, 0}},
         {"C2 (NLRES91)", "point 2 of its characteristic, R = 0 Ohm"}},
        {"R(t) above 0", "NLINR_T", {"A", ""}, {}, {{0, 100}, {0.001, 5}}, {}},
        // Branches of no impedance, each member that draws one.
        {"a resistor of 0 Ohm", "RESISTOR", {"A", "B"}, {{1, 0}}, {},
         {"C2 (RESISTOR)", "data item 1 R = 0 is not above 0"}},
        {"a resistance to ground of 0 Ohm", "RINF", {"A"}, {{1, 0}}, {}, {"C2 (RINF)", "data item 1 R = 0 is not above 0"}},
        {"an inductor of 0 mH", "INDUCTOR", {"A", "B"}, {{1, 0}}, {},
         {"C2 (INDUCTOR)", "data item 1 L_XOPT = 0 is not above 0"}},
        {"a damped inductor of 0 mH", "IND_RP", {"A", "B"}, {{1, 0}}, {},
         {"C2 (IND_RP)", "data item 1 L_XOPT = 0 is not above 0"}},
        {"an inductor with a start current of 0 mH", "IND_I0", {"A", "B"}, {{1, 0}}, {},
         {"C2 (IND_I0)", "data item 1 L_XOPT = 0 is not above 0"}},
        // A load of negative P: legs of negative resistance.
        {"a load of negative P", "PQU", {"A", ""}, {{1, -5}}, {}, {"C2 (PQU)", "data item 1 P = -5 W is below 0"}},
        {"a steady-state load of negative P", "PQU_PHASOR", {"A", ""}, {{1, -5}}, {},
         {"C2 (PQU_PHASOR)", "data item 1 P = -5 W is below 0"}},
        {"a load of no P, only Q", "PQU", {"A", ""}, {{1, 0}, {2, -3}}, {}, {}},
        {"a loop of negative loss", "TARSK98", {"A", ""}, {{1, -5}}, {},
         {"C2 (TARSK98)", "data item 1 P_loss = -5 is below 0"}},
        {"an inverse-time curve of exponent 0", "W1RELAY51I", {"A"}, {{5, 0}}, {},
         {"C2 (W1RELAY51I)", "data item 5 P = 0 is not above 0"}},
        {"a frequency window of 0 %", "DEVICE50", {"F"}, {{3, 0}}, {},
         {"C2 (DEVICE50)", "data item 3 Tol = 0 is not above 0"}},
        // Relay settings that set the relay for nothing.
        {"a circular zone on an angle of no direction", "W1RELAY21C", {"R", "X", "", "", ""}, {{13, 0}, {14, 0}}, {},
         {"C2 (W1RELAY21C)", "data item 13 RANG = 0 and data item 14 XANG = 0", "data item 4 Z1RC = -1"}},
        {"circular zones with their centres given", "W1RELAY21C", {"R", "X", "", "", ""},
         {{4, 1}, {7, 1}, {10, 1}, {13, 0}, {14, 0}}, {}, {}},
        // Distance zones that hold no point: the relay would never see a
        // fault in them.
        {"a quadrilateral zone whose second corner repeats its first", "W1RELAY21P", {"R", "X", "", "", ""},
         {{6, 5}, {7, -1}}, {},
         {"C2 (W1RELAY21P)", "data item 6 Z1R2 = 5, data item 7 Z1X2 = -1 repeat the corner before (data item 4 "
                             "Z1R1 = 5, data item 5 Z1X1 = -1)",
          "zone 1 has an edge of no length"}},
        {"a quadrilateral zone whose last corner repeats its first", "W1RELAY21P", {"R", "X", "", "", ""},
         {{26, 15}, {27, -3}}, {},
         {"C2 (W1RELAY21P)", "data item 20 Z3R1 = 15, data item 21 Z3X1 = -3 repeat the corner before (data item "
                             "26 Z3R4 = 15, data item 27 Z3X4 = -3)"}},
        {"a quadrilateral zone on one line", "W1RELAY21P", {"R", "X", "", "", ""},
         {{12, 0}, {13, 0}, {14, 2}, {15, 0}, {16, 4}, {17, 0}, {18, 6}, {19, 0}}, {},
         {"C2 (W1RELAY21P)", "the corners of zone 2 (data item 12 Z2R1 to Z2X4) lie on one line"}},
        {"a quadrilateral zone given clockwise", "W1RELAY21P", {"R", "X", "", "", ""},
         {{22, -3}, {23, -3}, {24, -3}, {25, 15}, {26, 15}, {27, 15}}, {},
         {"C2 (W1RELAY21P)", "the corners of zone 3 (data item 20 Z3R1 to Z3X4) go clockwise or cross",
          "give its corners counter-clockwise"}},
        {"a triangular zone (three corners on one edge's line)", "W1RELAY21P", {"R", "X", "", "", ""},
         {{4, 0}, {5, 0}, {6, 2}, {7, 0}, {8, 4}, {9, 0}, {10, 2}, {11, 3}}, {}, {}},
        {"the library's quadrilateral zones", "W1RELAY21P", {"R", "X", "", "", ""}, {}, {}, {}},
        {"a circular zone of no radius", "W1RELAY21C", {"R", "X", "", "", ""}, {{9, 0}}, {},
         {"C2 (W1RELAY21C)", "data item 9 Z2RAD = 0: a circle of no radius holds no point"}},
        {"a negative earth-fault pick-up", "W1RELAY67N", {"V", "I", "", "", ""}, {{1, -0.1}}, {},
         {"C2 (W1RELAY67N)", "data item 1 IPICK = -0.1 is not above 0"}},
        {"an earth-fault base current of 0", "W1RELAY67N", {"V", "I", "", "", ""}, {{3, 0}}, {},
         {"C2 (W1RELAY67N)", "data item 3 IBASE = 0 is not above 0"}},
        // Source and control data that leave a wave no meaning.
        {"a slope-ramp whose second slope ends where the first does", "SLOPE_RA", {"A"}, {{3, 1e-3}, {5, 1e-3}}, {},
         {"C2 (SLOPE_RA)", "data item 5 T1 = 0.001 s is not after data item 3 T0 = 0.001 s", "from T0 to T1"}},
        {"a slope-ramp whose second slope ends before the first", "SLOPE_RA", {"A"}, {{3, 2e-3}, {5, 1e-3}}, {},
         {"C2 (SLOPE_RA)", "data item 5 T1 = 0.001 s is not after data item 3 T0 = 0.002 s"}},
        {"a CIGRE wave with its tail time alone 0", "CIGRE", {"A"}, {{4, 0}}, {},
         {"C2 (CIGRE)", "data item 4 T_h = 0 s", "all three 0"}},
        {"the CIGRE wave of its peak alone", "CIGRE", {"A"}, {{3, 0}, {4, 0}, {5, 0}}, {}, {}},
        {"a CIGRE wave of no peak", "CIGRE", {"A"}, {{2, 0}}, {},
         {"C2 (CIGRE)", "data item 2 Amp = 0 A: a lightning current of no peak"}},
        {"a transport delay beyond its line", "DEVICE53", {"Y", "X"}, {{2, 0.02}, {3, 0.01}}, {},
         {"C2 (DEVICE53)", "data item 3 Max = 0.01 s is below data item 2 Delay = 0.02 s", "cut to it"}},
        {"a transport delay of its line's length", "DEVICE53", {"Y", "X"}, {{2, 0.01}, {3, 0.01}}, {}, {}},
        {"a line differential whose far end arrives before it is measured", "W1RELAY87L",
         {"", "", "", "", "", "", "", "", "", "", ""}, {{7, -0.005}}, {},
         {"C2 (W1RELAY87L)", "data item 7 TDELAY = -0.005 lies outside its range 0.."}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Circuit c;
        c.Add("RESISTOR", {"A", ""}, {{1, 10}});
        TRorazodComp* comp = c.Add(k.member, k.nodes, k.data);
        ASSERT_NE(comp, nullptr);
        if (!k.points.empty()) {
            comp->Nonlinear = true;
            comp->Nonlin.SetPointCount(int(k.points.size()));
            for (std::size_t p = 0; p < k.points.size(); ++p) {
                comp->Nonlin.SetValue(int(2 * p + 1), TValue::Number(k.points[p].first));
                comp->Nonlin.SetValue(int(2 * p + 2), TValue::Number(k.points[p].second));
            }
        }
        if (k.says.empty()) {
            EXPECT_EQ(RunDataFault(*comp).toStdString(), "");
            continue;
        }
        // Every refusal lies at an item or control a data dialog can put
        // the user on.
        const TDataFault fault = CheckRunData(*comp).Fault;
        EXPECT_TRUE(fault.Item > 0 || !fault.Control.empty()) << fault.Message;
        const RunResult r = c.Run(1e-5, 10);
        ASSERT_FALSE(r.Refused.empty()) << "ran: " << r.Log.substr(0, 2000);
        const std::string deck = DeckRefusal(c);
        ASSERT_FALSE(deck.empty()) << "the deck was written";
        EXPECT_NE(deck.find("no deck is written"), std::string::npos) << deck;
        for (const char* part : k.says) {
            EXPECT_NE(r.Refused.find(part), std::string::npos) << r.Refused;
            EXPECT_NE(deck.find(part), std::string::npos) << deck;
        }
    }
}


namespace {

// What the data dialog says when `text` is typed for item n and OK is
// pressed: empty when it takes it.
std::string DialogRefusal(Circuit& c, TRorazodComp& comp, int n, const std::string& text)
{
    c.ui.clear();
    rz::CompDataFormLogic logic(c.ui);
    bool stored = false;
    logic.EditComp(comp, [&] {
        for (std::size_t r = 1; r < logic.DataIndex.size(); ++r)
            if (logic.DataIndex[r] == n && r - 1 < logic.DataRows.size())
                logic.DataRows[r - 1].c2 = QString::fromStdString(text);
        stored = logic.StoreData();
        return stored;
    });
    return stored ? std::string() : c.ui.messages().join(QStringLiteral(" | ")).toStdString();
}

int ItemNumber(const TRorazodComp& c, const char* name)
{
    for (int n = 1; n <= c.DataCount(); ++n)
        if (c.GetData(n)->Name.get().trimmed() == QLatin1String(name))
            return n;
    return 0;
}

} // namespace

// Each range of the library with an open end, and each lower end a member
// tells the reason for, on the roads a typed value takes: typed into the
// data dialog, run by the solver and written into the deck. At an open end
// (and beyond a closed one) the dialog refuses with the words the run and
// the deck refuse with; just inside, every road takes the value. A range
// of the table that gets an open end joins this walk or fails it.
TEST_F(MemberData, EveryOpenEndOfTheLibraryIsRefusedAtTypingAndAtTheRunWithOneText)
{
    const struct {
        const char* member;
        const char* item;
        std::vector<std::string> nodes;
        const char* range;  // as the library's table writes it
        const char* refused;
        const char* inside;
        const char* says;
    } ends[] = {
        {"RESISTOR", "R", {"A", "B"}, "(0..", "0", "1e-3", "R = 0 is not above 0: a resistor of 0 Ohm joins its nodes"},
        {"RINF", "R", {"A"}, "(0..", "0", "1e-3", "R = 0 is not above 0: a resistor of 0 Ohm joins its nodes"},
        {"INDUCTOR", "L_XOPT", {"A", "B"}, "(0..", "0", "1e-3", "L_XOPT = 0 is not above 0: an inductance of 0 joins"},
        {"IND_RP", "L_XOPT", {"A", "B"}, "(0..", "0", "1e-3", "L_XOPT = 0 is not above 0: an inductance of 0 joins"},
        {"IND_I0", "L_XOPT", {"A", "B"}, "(0..", "0", "1e-3", "L_XOPT = 0 is not above 0: an inductance of 0 joins"},
        {"TARSK98", "P_loss", {"A", ""}, "0..", "-1e-3", "0",
         "P_loss = -0.001 is below 0: a hysteresis loop with a negative loss would deliver energy"},
        {"W1RELAY51I", "P", {"A"}, "(0..", "0", "1e-3",
         "P = 0 is not above 0: the operating time TD*(A/(M^P - 1) + B) would never end"},
        {"DEVICE50", "Tol", {"F"}, "(0..100", "0", "1e-3",
         "Tol = 0 is not above 0: a window of 0 % around f0 holds no frequency"},
        {"W1RELAY67N", "IPICK", {"V", "I", "", "", ""}, "(0..", "0", "1e-3",
         "IPICK = 0 is not above 0: the pick-up current 10*IPICK*IBASE/sqrt(3) would be no current"},
        {"W1RELAY67N", "IBASE", {"V", "I", "", "", ""}, "(0..", "0", "1e-3",
         "IBASE = 0 is not above 0: the pick-up current 10*IPICK*IBASE/sqrt(3) would be no current"},
        {"RAMP", "T0", {"A"}, "(0..", "0", "1e-3", "T0 = 0 is not above 0: a ramp of no rise time divides by it"},
        {"SLOPE_RA", "T0", {"A"}, "(0..", "0", "1e-3",
         "T0 = 0 is not above 0: the first slope A/T0 of no rise time divides by it"},
        {"SAW10", "T", {"A"}, "(0..", "0", "1e-3", "T = 0 is not above 0: a sawtooth of no period divides by it"},
        {"PULSE10", "T", {"A"}, "(0..", "0", "1e-3", "T = 0 is not above 0: a pulse train of no period divides by it"},
        {"PULSE10", "Width", {"A"}, "(0..1", "0", "1e-3", "Width = 0 is not above 0: a pulse of no width is on at no time"},
        {"AC1PH", "f", {"A"}, "(0..", "0", "1e-3", "f = 0 is not above 0: a sine of 0 Hz is a direct value"},
        {"AC1PHUG", "f", {"A", "B"}, "(0..", "0", "1e-3", "f = 0 is not above 0: a sine of 0 Hz is a direct value"},
        {"AC3PH", "f", {"A"}, "(0..", "0", "1e-3", "f = 0 is not above 0: a sine of 0 Hz is a direct value"},
        {"HEIDLER", "T_f", {"A"}, "(0..", "0", "1e-9", "T_f = 0 is not above 0: a front of no time divides by it"},
        {"HEIDLER", "tau", {"A"}, "(0..", "0", "1e-5", "tau = 0 is not above 0: a tail of no time divides by it"},
        {"STANDLER", "tau", {"A"}, "(0..", "0", "1e-5",
         "tau = 0 is not above 0: a wave of no time constant divides by it"},
        {"PULSE_03", "Period", {"Y"}, "(0..", "0", "1e-3",
         "Period = 0 is not above 0: a pulse train of no period divides by it"},
        {"PULSE_03", "Width", {"Y"}, "(0..", "0", "1e-3", "Width = 0 is not above 0: a pulse of no width is on at no time"},
        {"RAMP_04", "Period", {"Y"}, "(0..", "0", "1e-3",
         "Period = 0 is not above 0: a sawtooth of no period divides by it"},
        {"DEVICE66", "f", {"Y", "X"}, "(0..", "0", "1e-3",
         "f = 0 is not above 0: an RMS value over the period of 0 Hz has no window"},
    };
    const auto table = librun::TableRanges();
    std::set<std::pair<std::string, std::string>> walked;
    for (const auto& e : ends) {
        SCOPED_TRACE(std::string(e.member) + " " + e.item);
        walked.insert({e.member, e.item});
        const auto row = table.find({e.member, e.item});
        ASSERT_NE(row, table.end());
        EXPECT_EQ(row->second, e.range);
        Circuit c;
        c.Add("RESISTOR", {"A", ""}, {{1, 10}});
        TRorazodComp* comp = c.Add(e.member, e.nodes);
        ASSERT_NE(comp, nullptr);
        const int n = ItemNumber(*comp, e.item);
        ASSERT_GT(n, 0);
        const std::string said = "data item " + std::to_string(n) + " " + e.says;
        // Ctrl+F1 tells the range as the library writes it.
        {
            rz::CompDataFormLogic logic(c.ui);
            std::string shown;
            logic.EditComp(*comp, [&] {
                shown = logic.RangeText(n).toStdString();
                return false;
            });
            const std::string range = e.range;
            EXPECT_EQ(shown, range == "(0.."      ? "Legal range is (0..1E30; a round bracket leaves its end out."
                             : range == "(0..100" ? "Legal range is (0..100; a round bracket leaves its end out."
                             : range == "(0..1"   ? "Legal range is (0..1; a round bracket leaves its end out."
                                                  : "Legal range is 0 to 1E30.");
        }

        // Typed at the end: the dialog refuses with the run's words and
        // keeps the value it had.
        const double before = comp->GetDataValue(n);
        const std::string dialog = DialogRefusal(c, *comp, n, e.refused);
        EXPECT_NE(dialog.find(said), std::string::npos) << dialog;
        EXPECT_EQ(comp->GetDataValue(n), before);
        // Stored there as a project brings it: the run and the deck refuse.
        comp->GetData(n)->Value = TValue::Number(std::stod(e.refused));
        const RunResult r = c.Run(1e-5, 10);
        EXPECT_NE(r.Refused.find("C2 (" + std::string(e.member) + "): its " + said), std::string::npos) << r.Refused;
        const std::string deck = DeckRefusal(c);
        EXPECT_NE(deck.find(said), std::string::npos) << deck;
        // The dialog's words are the run's and the deck's.
        EXPECT_NE(r.Refused.find(dialog), std::string::npos) << dialog << " | " << r.Refused;
        EXPECT_NE(deck.find(dialog), std::string::npos) << dialog << " | " << deck;

        // Just inside: every road takes it.
        EXPECT_EQ(DialogRefusal(c, *comp, n, e.inside), "");
        EXPECT_EQ(comp->GetDataValue(n), std::stod(e.inside));
        EXPECT_EQ(DataItemFault(*comp).toStdString(), "");
    }
    for (const auto& [key, range] : table)
        if (range.front() == '(' || range.back() == ')') {
            EXPECT_TRUE(walked.count(key)) << key.first << " " << key.second << " " << range << " is not walked";
        }
}

// A project written before range ends had kinds (its data items keep their
// own closed limits) is held to the library's open ends: a resistor of
// 0 Ohm in it is refused by rz-solve and by rz-deck as before, and every
// item whose end the library has opened since refuses its end once the
// project is read. Saved again, the project keeps the ends it took.
TEST_F(MemberData, ProjectsWrittenBeforeRangeEndsHadKindsKeepTheirRefusals)
{
    const auto fixtures = testsupport::sourceDir() / "tests" / "library" / "fixtures";
    testsupport::TempDir dir;
    std::string log;
    const std::string solve = (testsupport::binaryDir() / "tools" / "rz-solve" / "rz-solve").string();
    const std::string deck = (testsupport::binaryDir() / "tools" / "rz-deck" / "rz-deck").string();
    const std::string old = (fixtures / "old-resistor-of-0-ohm.qcp").string();
    const char* says = "RESI2 (RESISTOR): its data item 1 R = 0 is not above 0: a resistor of 0 Ohm joins its nodes";
    EXPECT_NE(testsupport::runCommand({solve, "--library", ArchivePath().string(), "--out", (dir / "out").string(), old},
                                      &log, true),
              0);
    EXPECT_NE(log.find(says), std::string::npos) << log;
    EXPECT_NE(testsupport::runCommand({deck, old, "--library", ArchivePath().string(), "-o", (dir / "a.zod").string()},
                                      &log, true),
              0);
    EXPECT_NE(log.find(says), std::string::npos) << log;

    const std::map<std::string, std::string> refusals = {
        {"C1", "data item 1 R = 0 is not above 0: a resistor of 0 Ohm"},
        {"C2", "data item 1 R = 0 is not above 0: a resistor of 0 Ohm"},
        {"C3", "data item 1 L_XOPT = 0 is not above 0: an inductance of 0"},
        {"C4", "data item 1 L_XOPT = 0 is not above 0: an inductance of 0"},
        {"C5", "data item 1 L_XOPT = 0 is not above 0: an inductance of 0"},
        {"C6", "data item 1 P_loss = -5 is below 0: a hysteresis loop"},
        {"C8", "data item 3 Tol = 0 is not above 0: a window of 0 %"},
    };
    QByteArray saved;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "the project as written before" : "the same saved again, read without the library");
        Circuit c;
        if (pass == 0) {
            ASSERT_TRUE(c.doc->OpenProjectFile(QString::fromStdString((fixtures / "old-open-ends.qcp").string())));
        } else {
            // Its items carry their ends now: no library is asked.
            rz::ComponentLibrary().Close();
            const bool read = c.doc->OpenProjectData(saved, QStringLiteral("again.qcp"));
            ASSERT_TRUE(rz::OpenComponentLibrary(QString::fromStdString(ArchivePath().string())));
            ASSERT_TRUE(read);
        }
        int seen = 0;
        TCompScan scan(c.doc->RootList);
        while (TRorazodComp* comp = scan.Next()) {
            const auto want = refusals.find(comp->Id.toStdString());
            ASSERT_NE(want, refusals.end()) << comp->Id.toStdString();
            ++seen;
            EXPECT_NE(RunDataFault(*comp).toStdString().find(want->second), std::string::npos)
                << comp->Id.toStdString() << ": " << RunDataFault(*comp).toStdString();
        }
        EXPECT_EQ(seen, int(refusals.size()));
        if (pass == 0) {
            const auto file = dir / "again.qcp";
            ASSERT_TRUE(c.doc->WriteProjectFile(QString::fromStdString(file.string()), false));
            saved = QByteArray::fromStdString(testsupport::readFile(file));
        }
    }
}

} // namespace member_data_faults_test
