// The deck's conversion of a controlled synchronous machine's rated data
// into its equivalent circuit reads the time constants as the dialog's
// "Time const. short cir." box (kept in HighRes) says they were given.
#include "runs/window/MachineCircuitLink.h"

#include "deck/ZodFile.h"
#include "deck/machines/MachineCircuit.h"
#include "model/Components.h"
#include "transformers/machine/SyncCircuit.h"

#include <gtest/gtest.h>

#include <map>

namespace machine_circuit_link_test {

using namespace rz;

TEST(Machine_circuit_link, TheShortCircuitBoxChoosesTheTimeConstants)
{
    // Items 1-17, 22 and 32 of a 100 MVA machine with three rotor circuits.
    const std::map<int, double> items = {{1, 50},    {2, 13.8},  {3, 100000}, {6, 0.995}, {7, 1.8},  {8, 1.7},
                                         {9, 0.15},  {10, 0.3},  {11, 0.55},  {12, 0.22}, {13, 0.25}, {14, 1.0},
                                         {15, 0.5},  {16, 0.03}, {17, 0.05},  {32, 3}};
    TRorazodComp c(ObjClass::Comp, nullptr);
    c.SetDataCount(32);
    for (const auto& [n, v] : items)
        c.SetDataValue(n, v);
    TCardWriters w;
    InstallMachineCircuitWriter(w);
    ASSERT_TRUE(w.CalcMachineCircuitParams);
    for (const bool shortCircuit : {false, true}) {
        SCOPED_TRACE(shortCircuit);
        c.HighRes = shortCircuit;
        TMachineCircuit got;
        ASSERT_TRUE(w.CalcMachineCircuitParams(c, got));
        machines::TSyncCircuitParams want;
        ASSERT_TRUE(machines::CalcMachineCircuitParams(
            machines::SyncMachineData([&c](int n) { return c.GetDataValue(n); }, shortCircuit), want));
        EXPECT_DOUBLE_EQ(got.Rf, want.Rf);
        EXPECT_DOUBLE_EQ(got.Rkd, want.R1d);
        EXPECT_DOUBLE_EQ(got.Rkq1, want.R1q);
        EXPECT_DOUBLE_EQ(got.Lkq2, want.L2q);
    }
}

} // namespace machine_circuit_link_test
