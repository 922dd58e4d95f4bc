// The machines' gate says what kind of fault it found and in which winding
// or axis, with the value: the first fault stays the one reported.
#include "solver/elements/machines/MachineGate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace solver_sm_gate_test {

using namespace rz;
using rz::solver::TMachineGate;

// Feeds windings to a gate and checks the fault record it keeps. Each table row holds a function
// that makes the calls and the record expected afterwards, so a new case needs only a new row.
// Resistances are judged as single values and inductances as a whole matrix, which decides whether
// row and column mean anything.
TEST(sm_gate, TheFirstFaultIsNamedByKindWindingAndValue)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        std::function<void(TMachineGate&)> feed;
        EDataFault code;
        const char* control;
        // Counted from 1 and naming a matrix entry; 0, 0 means that the fault belongs to no single
        // entry.
        int row, col;
        double value;
    } cases[] = {
        {"windings that store and dissipate",
         [](TMachineGate& g) {
             g.Resistance("field", 0.1, "Rf");
             // This symmetric matrix has the eigenvalues 3 and 1, both positive, so no fault is
             // expected.
             g.Inductance("d-axis", {2, 1, 1, 2}, 2, "Xd");
         },
         EDataFault::None, "", 0, 0, 0},
        {"a negative resistance", [](TMachineGate& g) { g.Resistance("armature", -0.2, "Ra"); }, EDataFault::Below,
         "armature", 0, 0, -0.2},
        {"a resistance of none", [nan](TMachineGate& g) { g.Resistance("field", nan, "Rf"); },
         EDataFault::NotANumber, "field", 0, 0, nan},
        {"an inductance of none",
         [nan](TMachineGate& g) { g.Inductance("q-axis", {2, 1, 1, nan}, 2, "Xq"); }, EDataFault::NotANumber,
         "q-axis", 2, 2, nan},
        {"coils that make energy",
         [](TMachineGate& g) { g.Inductance("d-axis", {1, 2, 2, 1}, 2, "Xd"); }, EDataFault::MakesEnergy, "d-axis",
         0, 0, -1},
        {"the first of two",
         [](TMachineGate& g) {
             g.Resistance("armature", -0.2, "Ra");
             // Alone this would give MakesEnergy with -1, the lower of the eigenvalues 3 and -1;
             // here the armature's record must survive it.
             g.Inductance("d-axis", {1, 2, 2, 1}, 2, "Xd");
         },
         EDataFault::Below, "armature", 0, 0, -0.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A gate keeps its fault between calls, so every case needs a fresh one.
        TMachineGate gate;
        c.feed(gate);
        const TDataFault& f = gate.Fault();
        EXPECT_EQ(f.Code, c.code) << f.Message;
        EXPECT_EQ(f.Control, c.control);
        EXPECT_EQ(f.Row, c.row);
        EXPECT_EQ(f.Col, c.col);
        // NaN compares unequal to everything, itself included, so EXPECT_NEAR could not pass for
        // it.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(f.Value));
        } else {
            EXPECT_NEAR(f.Value, c.value, 1e-12);
        }
        EXPECT_EQ(f.Message.empty(), c.code == EDataFault::None);
    }
}

} // namespace solver_sm_gate_test
