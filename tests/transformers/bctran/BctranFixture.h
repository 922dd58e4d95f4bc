#pragma once
// BCTRAN transformers for the data-case and run tests: a circuit holding one
// component with named nodes, and the test data of the cases.
#include "tests/model/CircuitFixture.h"
#include "transformers/bctran/BctranComp.h"

#include <memory>

namespace rz::test {

struct BctranCircuit {
    TestCircuit circuit;
    TRorazodBCTRAN* comp = nullptr;

    BctranCircuit()
    {
        auto owned = std::make_unique<TRorazodBCTRAN>(&circuit.list);
        comp = owned.get();
        circuit.list.AddObject(owned.release());
        comp->Id = QStringLiteral("T1");
        comp->SetNodeCount(6);
        const char* names[6] = {"HV", "LV", "HN", "LN", "TV", "TN"};
        for (int n = 1; n <= 6; ++n) {
            comp->GetNode(n)->DeckName = QString::fromLatin1(names[n - 1]);
            comp->GetNode(n)->PhaseIndex = 1;
        }
    }
};

// A three-phase Y-d transformer of 110/20 kV, 40 MVA, with its open-circuit
// table (100 % in the second row) and its short-circuit test.
inline void TwoWindingYd(transformers::TBctranData& d)
{
    d.NumPhases = 1;
    d.NumWindings = 0;
    d.Freq = 50;
    d.Windings[0] = {110, 40, 1, 0};
    d.Windings[1] = {20, 40, 2, 330};
    d.Open1[0] = {50, 0.3, 20};
    d.Open1[1] = {100, 0.5, 30};
    d.Open1[2] = {110, 1.2, 45};
    d.Short1[0] = {10.5, 40, 150};
}

// Three windings 220/110/20 kV (Y, Y, d) with zero-sequence tests.
inline void ThreeWinding(transformers::TBctranData& d)
{
    d.NumPhases = 1;
    d.NumWindings = 1;
    d.Freq = 60;
    d.Windings[0] = {220, 100, 1, 0};
    d.Windings[1] = {110, 100, 1, 0};
    d.Windings[2] = {20, 30, 2, 30};
    d.Open1[0] = {100, 0.25, 60};
    d.Open0[0] = {100, 40, 90};
    d.HasZeroOpen = true;
    d.Short1[0] = {12, 100, 300};
    d.Short1[1] = {18, 30, 110};
    d.Short1[2] = {6, 30, 95};
    d.Short0[0] = {11, 100, 0};
    d.Short0[1] = {16, 30, 0};
    d.Short0[2] = {5, 30, 0};
    d.HasZeroShort = true;
}

} // namespace rz::test
