// The run-data gate's fault read by its kind and where it lies: a data
// item's fault names the item (its number and name) and the value the run
// would take; a rule of the member names its kind.
#include "LibraryRunFixture.h"

#include "model/RunDataCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace run_data_fault_codes_test {

using namespace librun;

namespace {

class RunDataCodes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { OpenLibrary(); }
    static void TearDownTestSuite() { CloseLibrary(); }
};

} // namespace

TEST_F(RunDataCodes, TheFaultNamesItsKindItemAndValue)
{
    const struct {
        const char* what;
        const char* member;
        std::vector<std::string> nodes;
        std::map<int, double> data;
        std::function<void(TRorazodComp&)> type; // what the user typed beyond the numbers
        EDataFault code;
        int item;
        const char* control;
        double value;
    } cases[] = {
        {"a resistor that runs", "RESISTOR", {"A", "B"}, {{1, 10}}, {}, EDataFault::None, 0, "", 0},
        {"a text that is no number", "RESISTOR", {"A", "B"}, {},
         [](TRorazodComp& c) { c.GetData(1)->Value.Text = QStringLiteral("1,5"); }, EDataFault::NotANumber, 1, "R", 0},
        {"below the range", "RESISTOR", {"A", "B"}, {{1, -4}}, {}, EDataFault::OutOfRange, 1, "R", -4},
        {"beyond what a card carries", "RESISTOR", {"A", "B"}, {{1, 1e200}}, {}, EDataFault::OutOfRange, 1, "R",
         1e200},
        {"values that together make no member", "SM", {"G"}, {{9, 0.3}, {11, 0.35}}, {}, EDataFault::Inconsistent, 0,
         "", 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Circuit c;
        TRorazodComp* comp = c.Add(k.member, k.nodes, k.data);
        ASSERT_NE(comp, nullptr);
        if (k.type)
            k.type(*comp);
        const TRunDataCheck check = CheckRunData(*comp);
        EXPECT_EQ(check.Fault.Code, k.code) << check.Fault.Message;
        EXPECT_EQ(check.Fault.Item, k.item);
        EXPECT_EQ(check.Fault.Control, k.control);
        if (k.code == EDataFault::OutOfRange) {
            EXPECT_EQ(check.Fault.Value, k.value);
        }
        // The words are those the roads give.
        EXPECT_EQ(QString::fromStdString(check.Fault.Message), RunDataFault(*comp));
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
        std::map<int, double> data;
        EDataFault code;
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
        {"an arrester without characteristic", "BUS3", {{2, 132}, {6, 150}}, EDataFault::Inconsistent, 6, "V_arr",
         150},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Circuit c;
        const bool line = std::string(k.member) == "LINE3";
        TRorazodComp* comp = c.Add(k.member, line ? std::vector<std::string>{"A", "B"} : std::vector<std::string>{"A"},
                                   k.data);
        ASSERT_NE(comp, nullptr);
        const TDataFault fault = OneLineViewFault(*comp);
        EXPECT_EQ(fault.Code, k.code) << fault.Message;
        EXPECT_EQ(fault.Item, k.item);
        EXPECT_EQ(fault.Control, k.control);
        EXPECT_EQ(fault.Value, k.value);
        EXPECT_EQ(QString::fromStdString(fault.Message), MemberDataFault(*comp));
        // The run takes the same fault, where it lies included.
        const TRunDataCheck check = CheckRunData(*comp);
        EXPECT_EQ(check.Fault.Code, k.code);
        EXPECT_EQ(check.Fault.Item, k.item);
        EXPECT_EQ(check.Fault.Message, fault.Message);
    }
}

} // namespace run_data_fault_codes_test
