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

} // namespace run_data_fault_codes_test
