// The run-data gate's fault read by its kind and where it lies: a data
// item's fault names the item (its number and name) and the value the run
// would take; a rule of the member names its kind.
#include "LibraryRunFixture.h"

#include "model/RunDataCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace run_data_fault_codes_test {

using namespace librun;

namespace {

// The library is opened once for the whole suite and shared by its tests, so a change to it in one
// test would still be there in the next. What a case types goes into a Circuit of its own instead.
class RunDataCodes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { OpenLibrary(); }
    static void TearDownTestSuite() { CloseLibrary(); }
};

} // namespace

// Runs a table of cases, each a lone member in a new circuit, through CheckRunData and compares
// the parts of the fault one by one. The first row is the counter-case: a typed 10 in item 1 must
// give EDataFault::None, item 0 and an empty control.
TEST_F(RunDataCodes, TheFaultNamesItsKindItemAndValue)
{
    const struct {
        const char* what;
        const char* member;
        std::vector<std::string> nodes;
        std::map<int, double> data;
        // The data map holds doubles, so a text such as "1,5" cannot pass through it. This
        // function writes the text straight into the item after the member is added; rows that
        // need no text leave it empty.
        std::function<void(TRorazodComp&)> type; // what the user typed beyond the numbers
        EDataFault code;
        int item;
        const char* control;
        // Compared for OutOfRange alone. The SM row types Xd_t as 0.3 yet has 0 here, and that 0
        // is never checked.
        double value;
    } cases[] = {
        {"a resistor that runs", "RESISTOR", {"A", "B"}, {{1, 10}}, {}, EDataFault::None, 0, "", 0},
        {"a text that is no number", "RESISTOR", {"A", "B"}, {},
         [](TRorazodComp& c) { c.GetData(1)->Value.Text = QStringLiteral("1,5"); }, EDataFault::NotANumber, 1, "R", 0},
        {"below the range", "RESISTOR", {"A", "B"}, {{1, -4}}, {}, EDataFault::OutOfRange, 1, "R", -4},
        {"beyond what a card carries", "RESISTOR", {"A", "B"}, {{1, 1e200}}, {}, EDataFault::OutOfRange, 1, "R",
         1e200},
        {"values that together make no member", "SM", {"G"}, {{9, 0.3}, {11, 0.35}}, {}, EDataFault::Order, 9,
         "Xd_t", 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Circuit c;
        TRorazodComp* comp = c.Add(k.member, k.nodes, k.data);
        // The member is dereferenced from here on, so a null one ends the test, the remaining rows
        // included, instead of crashing it.
        ASSERT_NE(comp, nullptr);
        // Calling an empty std::function throws, hence the test for one. The text must be in place
        // before the check below reads the item.
        if (k.type)
            k.type(*comp);
        const TRunDataCheck check = CheckRunData(*comp);
        EXPECT_EQ(check.Fault.Code, k.code) << check.Fault.Message;
        EXPECT_EQ(check.Fault.Item, k.item);
        EXPECT_EQ(check.Fault.Control, k.control);
        if (k.code == EDataFault::OutOfRange) {
            // An exact comparison: -4 and 1e200 must arrive in the fault as typed, neither rounded
            // nor clamped to the range.
            EXPECT_EQ(check.Fault.Value, k.value);
        }
        // The words are those the roads give.
        EXPECT_EQ(QString::fromStdString(check.Fault.Message), RunDataFault(*comp));
    }
}

// Each rule of values that belong together, broken by typed data: the
// fault lies where the user mends it (the item its words begin with, or
// the point of a characteristic in the data dialog's grid of points, X in
// column 0 and Y in 1), with the value held there, and the run and the
// deck refuse with the same words.
TEST_F(RunDataCodes, EachMemberRuleNamesTheItemToMend)
{
    using Points = std::vector<std::pair<double, double>>;
    const struct {
        const char* what;
        const char* member;
        std::vector<std::string> nodes;
        // Typed over what the member holds by itself, and several rows lean on those library
        // values. "Xl above Xd''" types item 8 = 0.3 and expects the fault at item 11 with 0.25, a
        // number the row never types. A changed library default can therefore break a row or its
        // expected value.
        std::map<int, double> data;
        Points points;    // none: the library's characteristic
        EDataFault code;
        int item;         // 0: a point of the characteristic
        const char* control;
        // Rows count from 1, and both fields stay 0 when the fault lies at a data item. For the
        // arrester of one point the fault is at row 2, column 0: the place of the second point it
        // lacks, with value 0.
        int row, col;     // of the point
        // The value at the place reported, which need not be the one typed. The static branch
        // types item 4 = 2, but its fault lies at item 6, which holds 1.
        double value;
    } cases[] = {
        {"a PQ bus without start voltage", "LF_PQ", {"A"}, {}, {}, EDataFault::Inconsistent, 5, "U_min", 0, 0, 0},
        {"a UP bus without voltage", "LF_UP", {"A"}, {}, {}, EDataFault::NotAbove, 1, "U", 0, 0, 0},
        {"a load of negative P", "PQU", {"A", ""}, {{1, -5}}, {}, EDataFault::Below, 1, "P", 0, 0, -5},
        {"Xd below Xd'", "SM", {"G"}, {{6, 0.2}, {9, 0.3}}, {}, EDataFault::Order, 6, "Xd", 0, 0, 0.2},
        {"Xl above Xd''", "SM", {"G"}, {{8, 0.3}}, {}, EDataFault::Order, 11, "Xd_st", 0, 0, 0.25},
        {"Xq' above Xq", "SM", {"G"}, {{10, 1.9}}, {}, EDataFault::Order, 7, "Xq", 0, 0, 1.7},
        {"Xq'' above Xq'", "UMSYN", {"G"}, {{11, 0.55}, {13, 0.6}}, {}, EDataFault::Order, 11, "Xq_t", 0, 0, 0.55},
        {"a surge of no front time", "HEIDLERF", {"A"}, {{3, 0}}, {}, EDataFault::NotAbove, 3, "T_f", 0, 0, 0},
        {"a surge's tail before its front", "TWOEXPF", {"A"}, {{3, 5e-5}, {4, 2e-5}}, {}, EDataFault::Order, 4, "T_h",
         0, 0, 2e-5},
        {"no front-time definition", "HEIDLERF", {"A"}, {{6, 20}}, {}, EDataFault::OutOfRange, 6, "T_fit", 0, 0, 20},
        {"an asymmetric coupled line", "LINERL3F", {"A", "B"}, {{11, 2}}, {}, EDataFault::NotSymmetric, 11,
         "L12_XOPT", 0, 0, 2},
        {"two sequence impedances of a static branch", "LINERL012", {"A", "B"}, {{4, 2}}, {},
         EDataFault::Inconsistent, 6, "L2_XOPT", 0, 0, 1},
        {"a winding of no impedance", "SATTRAFO", {"P", "S", ""}, {}, {}, EDataFault::Inconsistent, 6, "R_1", 0, 0,
         0},
        {"a wye winding shifted by 30 degrees", "SATTRAFO", {"P", "S", ""}, {{6, 0.1}, {10, 0.1}, {8, 1030}}, {},
         EDataFault::Inconsistent, 8, "Coupl_1", 0, 0, 1030},
        {"a bank's delta winding of no shift", "TRAYD_3", {"P", "S", ""}, {{10, 0}}, {}, EDataFault::Inconsistent, 10,
         "Shift", 0, 0, 0},
        {"an arrester of one point", "MOV", {"A", ""}, {}, {{100, 1e5}}, EDataFault::Inconsistent, 0, "PointsGrid", 2,
         0, 0},
        {"an arrester point of no current", "MOVN", {"A", ""}, {}, {{100, 1e5}, {0, 2e5}}, EDataFault::NotAbove, 0,
         "PointsGrid", 2, 0, 0},
        {"an arrester point of negative voltage", "MOV_3", {"A", ""}, {}, {{100, 1e5}, {1e3, -2e5}},
         EDataFault::NotAbove, 0, "PointsGrid", 2, 1, -2e5},
        {"R(t) through 0 Ohm", "NLRES91", {"A", ""}, {}, {{0, 100}, {1e-3, 50}, {2e-3, 0}}, EDataFault::NotAbove, 0,
         "PointsGrid", 3, 1, 0},
        {"a circular zone on an angle of no direction", "W1RELAY21C", {"R", "X", "", "", ""}, {{13, 0}, {14, 0}}, {},
         EDataFault::Inconsistent, 13, "RANG", 0, 0, 0},
        {"a circular zone of no radius", "W1RELAY21C", {"R", "X", "", "", ""}, {{9, 0}}, {}, EDataFault::NotAbove, 9,
         "Z2RAD", 0, 0, 0},
        {"a quadrilateral zone's corner repeated", "W1RELAY21P", {"R", "X", "", "", ""}, {{6, 5}, {7, -1}}, {},
         EDataFault::Inconsistent, 6, "Z1R2", 0, 0, 5},
        {"a quadrilateral zone given clockwise", "W1RELAY21P", {"R", "X", "", "", ""},
         {{22, -3}, {23, -3}, {24, -3}, {25, 15}, {26, 15}, {27, 15}}, {}, EDataFault::Inconsistent, 20, "Z3R1", 0, 0,
         15},
        {"a slope-ramp's second slope ending before the first", "SLOPE_RA", {"A"}, {{3, 2e-3}, {5, 1e-3}}, {},
         EDataFault::Order, 5, "T1", 0, 0, 1e-3},
        {"a CIGRE wave of no peak", "CIGRE", {"A"}, {{2, 0}}, {}, EDataFault::Inconsistent, 2, "Amp", 0, 0, 0},
        {"a CIGRE wave with its tail time alone 0", "CIGRE", {"A"}, {{4, 0}}, {}, EDataFault::Inconsistent, 4, "T_h",
         0, 0, 0},
        {"a CIGRE wave with its steepness alone typed", "CIGRE", {"A"}, {{3, 0}, {4, 0}, {5, 2e10}}, {},
         EDataFault::Inconsistent, 5, "S_m", 0, 0, 2e10},
        {"a transport delay beyond its line", "DEVICE53", {"Y", "X"}, {{2, 0.02}, {3, 0.01}}, {}, EDataFault::Exceeds,
         3, "Max", 0, 0, 0.01},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Circuit c;
        TRorazodComp* comp = c.Add(k.member, k.nodes, k.data);
        ASSERT_NE(comp, nullptr);
        // A row without points leaves the member's characteristic as Add made it. The rows with a
        // typed curve replace it whole before the check.
        if (!k.points.empty()) {
            comp->Nonlinear = true;
            comp->Nonlin.SetPointCount(int(k.points.size()));
            // The cells are numbered from 1 in one run, X and Y by turns: point p, from 0, has its
            // X in 2p + 1 and its Y in 2p + 2. The third point of the R(t) row, p = 2, puts 2e-3
            // in cell 5 and 0 in cell 6, and the fault reports that 0 as row 3, column 1.
            for (std::size_t p = 0; p < k.points.size(); ++p) {
                comp->Nonlin.SetValue(int(2 * p + 1), TValue::Number(k.points[p].first));
                comp->Nonlin.SetValue(int(2 * p + 2), TValue::Number(k.points[p].second));
            }
        }
        const TRunDataCheck check = CheckRunData(*comp);
        EXPECT_EQ(check.Fault.Code, k.code) << check.Fault.Message;
        EXPECT_EQ(check.Fault.Item, k.item) << check.Fault.Message;
        EXPECT_EQ(check.Fault.Control, k.control);
        EXPECT_EQ(check.Fault.Row, k.row);
        EXPECT_EQ(check.Fault.Col, k.col);
        // Checked for each row here, whatever its code, and with the few units in the last place
        // that EXPECT_DOUBLE_EQ allows.
        EXPECT_DOUBLE_EQ(check.Fault.Value, k.value);
        // The item is one the words name, so the user is put where the
        // message points.
        if (k.item > 0) {
            // The number and the name are sought together, as in "data item 6 Xd". Faults at a
            // point of a characteristic have item 0 and skip this.
            EXPECT_NE(check.Fault.Message.find("data item " + std::to_string(k.item) + " " + k.control),
                      std::string::npos)
                << check.Fault.Message;
        }
        // Compared with the member rule's own text, so the gate must pass that rule's words on
        // unchanged. This holds for the T_fit = 20 row too, though its code is OutOfRange.
        EXPECT_EQ(QString::fromStdString(check.Fault.Message), MemberDataFault(*comp));
    }
}

// The one-line view's line and bus bar: each value that with others draws
// no network is told by its kind, the item the user mends and its value,
// on its own and as the run-data gate's fault, with the gate's words.
TEST_F(RunDataCodes, EachOneLineViewFaultNamesItsKindAndItem)
{
    const struct {
        const char* what;
        const char* member;
        // Some items switch a part in or out. With item 24 = 0 the right CT's zero ratio is a
        // fault; with 24 = 1 the same zero passes. Likewise item 30 = 0 lets Rf = 0 and a clearing
        // time of 0.02 before an onset of 0.05 pass. The None rows guard against checking the data
        // of a part that is left out.
        std::map<int, double> data;
        EDataFault code;
        // The item to mend, not always one typed wrong: a bus bar with V = 0 and P = 40 is told at
        // item 2, V. Where two times are out of order it is the later one, so closing at 0.05 and
        // opening at 0.02 is told at the opening, item 12.
        int item;
        const char* control;
        double value;
    } cases[] = {
        {"a line as the library gives it", "LINE3", {}, EDataFault::None, 0, "", 0},
        {"a line of no length", "LINE3", {{7, 0}}, EDataFault::NotAbove, 7, "Length", 0},
        {"no positive-sequence impedance", "LINE3", {{1, 0}, {2, 0}}, EDataFault::Inconsistent, 1, "R1", 0},
        {"no zero-sequence impedance", "LINE3", {{4, 0}, {5, 0}}, EDataFault::Inconsistent, 4, "R0", 0},
        {"the left breaker opening before it closes", "LINE3", {{10, 0}, {11, 0.05}, {12, 0.02}}, EDataFault::Order,
         12, "Top_L", 0.02},
        {"the right breaker opening before it closes", "LINE3", {{14, 0}, {15, 0.05}, {16, -1}}, EDataFault::Order,
         16, "Top_R", -1},
        {"the left CT without ratio", "LINE3", {{18, 0}, {19, 0}}, EDataFault::NotAbove, 19, "Ratio_L", 0},
        {"the left CT without magnetising inductance", "LINE3", {{18, 0}, {21, 0}}, EDataFault::NotAbove, 21, "Lm_L",
         0},
        {"the left CT without saturation flux", "LINE3", {{18, 0}, {22, 0}}, EDataFault::NotAbove, 22, "Fm_L", 0},
        {"the left CT without saturated inductance", "LINE3", {{18, 0}, {23, 0}}, EDataFault::NotAbove, 23, "Linf_L",
         0},
        {"the right CT without ratio", "LINE3", {{24, 0}, {25, 0}}, EDataFault::NotAbove, 25, "Ratio_R", 0},
        {"the right CT without magnetising inductance", "LINE3", {{24, 0}, {27, 0}}, EDataFault::NotAbove, 27,
         "Lm_R", 0},
        {"the right CT without saturation flux", "LINE3", {{24, 0}, {28, 0}}, EDataFault::NotAbove, 28, "Fm_R", 0},
        {"the right CT without saturated inductance", "LINE3", {{24, 0}, {29, 0}}, EDataFault::NotAbove, 29,
         "Linf_R", 0},
        {"a CT left out needs none of its data", "LINE3", {{24, 1}, {25, 0}, {27, 0}}, EDataFault::None, 0, "", 0},
        {"a fault through no resistance", "LINE3", {{30, 1}, {32, 0}}, EDataFault::NotAbove, 32, "Rf", 0},
        {"a fault clearing before its onset", "LINE3", {{30, 9}, {33, 0.05}, {34, 0.02}}, EDataFault::Order, 34,
         "Tfoff", 0.02},
        {"no fault needs none of its data", "LINE3", {{30, 0}, {32, 0}, {33, 0.05}, {34, 0.02}}, EDataFault::None, 0,
         "", 0},
        {"a bus bar as the library gives it", "BUS3", {}, EDataFault::None, 0, "", 0},
        {"a load at no voltage", "BUS3", {{2, 0}, {3, 40}, {4, 15}}, EDataFault::Inconsistent, 2, "V", 0},
        {"a reactive load at no voltage", "BUS3", {{2, 0}, {4, -5}}, EDataFault::Inconsistent, 2, "V", 0},
        {"a load of negative P", "BUS3", {{2, 132}, {3, -40}}, EDataFault::Below, 3, "P", -40},
        {"an arrester without characteristic", "BUS3", {{2, 132}, {6, 150}}, EDataFault::Inconsistent, 6, "V_arr",
         150},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Circuit c;
        // Compared as a std::string, since == on two char pointers would compare addresses. LINE3
        // gets two nodes and any other member one, so a new member with more nodes needs its own
        // choice here.
        const bool line = std::string(k.member) == "LINE3";
        TRorazodComp* comp = c.Add(k.member, line ? std::vector<std::string>{"A", "B"} : std::vector<std::string>{"A"},
                                   k.data);
        ASSERT_NE(comp, nullptr);
        // The view's check is called directly first, so a failure here lies in the rule itself,
        // while one further down lies in how the gate passes it on.
        const TDataFault fault = OneLineViewFault(*comp);
        EXPECT_EQ(fault.Code, k.code) << fault.Message;
        EXPECT_EQ(fault.Item, k.item);
        EXPECT_EQ(fault.Control, k.control);
        EXPECT_EQ(fault.Value, k.value);
        // For the None rows this also demands that both give the same text.
        EXPECT_EQ(QString::fromStdString(fault.Message), MemberDataFault(*comp));
        // The run takes the same fault, where it lies included.
        const TRunDataCheck check = CheckRunData(*comp);
        EXPECT_EQ(check.Fault.Code, k.code);
        EXPECT_EQ(check.Fault.Item, k.item);
        // Code, item and words are compared on the gate's side; the control and value were
        // compared on the direct fault above.
        EXPECT_EQ(check.Fault.Message, fault.Message);
    }
}

} // namespace run_data_fault_codes_test
