// The run's guard against a run that grows beyond what its sources can
// drive, on members drawn and typed as a user can: elements whose data make
// energy (a negative resistance, a coupled inductance that is not positive,
// a load of negative power) end the run, naming the component and the time,
// whether the run grows or not; a circuit driven at its own resonance grows
// without any of them and runs to its end as the closed form has it. Every
// member of the library says how the guard takes it.
#include "tests/library/LibraryRunFixture.h"

#include "solver/CircuitRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace growth_guard_walk_test {

using namespace librun;
using rz::solver::TSolverComp;

namespace {

class GrowthGuardWalk : public ::testing::Test {
protected:
    void SetUp() override { OpenLibrary(); }
    void TearDown() override { CloseLibrary(); }
};

struct Part {
    std::string member;
    std::vector<std::string> nodes;
    std::map<int, double> data;
};

// AC1PH of `volts` peak at 50 Hz as a sine, on before t = 0 or from 0.
Part Sine(const std::string& at, double volts, double start = -1) {
    return {"AC1PH", {at}, {{1, 0}, {2, volts}, {3, 50}, {4, -90}, {5, 0}, {6, start}, {7, 1000}}};
}

struct GrowthCase {
    const char* name;
    std::vector<Part> parts;
    // The component the run ends naming.
    const char* named;
    // By the energy it gave back (J) or by its power's growth (W).
    const char* rule = " J by t = ";
};

} // namespace

TEST_F(GrowthGuardWalk, ElementsThatMakeEnergyEndTheRunNamingThemAndWhen) {
    const std::vector<GrowthCase> cases = {
        // A coupled branch of -2 ohm and 10 mH across a source: its current
        // grows as e^(200 t).
        {"negative resistance that grows",
         {Sine("N1", 100), {"LINERL_1", {"N1", ""}, {{1, -2}, {2, 10}}}},
         "LINERL_1 C2"},
        // Behind 10 ohm the circuit is stable, but the branch still gives
        // the network energy it never held: not a passive branch's result.
        {"negative resistance that does not grow",
         {Sine("N1", 100), {"RESISTOR", {"N1", "N2"}, {{1, 10}}}, {"LINERL_1", {"N2", ""}, {{1, -2}, {2, 10}}}},
         "LINERL_1 C3"},
        // Self inductances of 10 mH coupled by 30 mH: one mode of -20 mH,
        // which the resistances around cannot hold.
        {"indefinite coupled inductance",
         {Sine("N1", 100), {"RESISTOR", {"N1", "N2"}, {{1, 1}}},
          {"LINERL_2", {"N2", "M2", "N3", "M3"}, {{1, 1}, {2, 0}, {3, 1}, {4, 10}, {5, 30}, {6, 10}}},
          {"RESISTOR", {"N3", ""}, {{1, 5}}}, {"RESISTOR", {"M3", ""}, {{1, 5}}}, {"RESISTOR", {"M2", ""}, {{1, 5}}}},
         "LINERL_2 C3", " W by t = "},
        // -10 mH with 5 ohm, switched on at t = 0: i grows as e^(500 t).
        {"negative inductance that grows",
         {Sine("N1", 100, 0), {"LINERL_1", {"N1", ""}, {{1, 5}, {2, -10}}}},
         "LINERL_1 C2", " W by t = "},
        // A load of negative power (negative-resistance legs) is refused by
        // its field before a run, so it never reaches the guard.
    };
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(c.name);
        Circuit circuit;
        for (const Part& p : c.parts)
            ASSERT_NE(circuit.Add(p.member, p.nodes, p.data), nullptr) << p.member;
        circuit.Probe("N1");
        const RunResult r = circuit.Run(1e-5, 20000);
        ASSERT_TRUE(r.Refused.empty()) << r.Refused;
        ASSERT_TRUE(r.Failed) << "ran to its end";
        std::string said;
        for (const std::string& m : r.Messages)
            said += m + "\n";
        EXPECT_EQ(said.find("The run grows beyond what its sources can drive: "), 0u) << said;
        EXPECT_NE(said.find(std::string(c.named) + (c.rule[1] == 'J' ? " has given back" : " grew from")),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find(c.rule), std::string::npos) << said;
        // It ends long before a value could pass the recorder's limit.
        EXPECT_LT(r.Rows, 20001);
        EXPECT_EQ(said.find("1E+20"), std::string::npos) << said;
    }
}

// A lossless series L-C driven at its resonance from rest grows without
// bound, every joule of it from the source: the run goes on, and the
// capacitor's voltage is the closed form's (V/2)(sin wt - wt cos wt).
TEST_F(GrowthGuardWalk, ACircuitDrivenAtItsResonanceGrowsAndRunsToItsEnd) {
    const double l = 0.01, w = 2 * std::numbers::pi * 50, c = 1 / (w * w * l);
    Circuit circuit;
    ASSERT_NE(circuit.Add("AC1PH", {"N1"}, {{1, 0}, {2, 100}, {3, 50}, {4, -90}, {5, 0}, {6, 0}, {7, 1000}}), nullptr);
    ASSERT_NE(circuit.Add("INDUCTOR", {"N1", "N2"}, {{1, l * 1e3}}), nullptr);
    ASSERT_NE(circuit.Add("CAPACITO", {"N2", ""}, {{1, c * 1e6}}), nullptr);
    circuit.Probe("N2");
    const double dt = 1e-5;
    const int steps = 10000;
    const RunResult r = circuit.Run(dt, steps);
    ASSERT_TRUE(r.Refused.empty()) << r.Refused;
    ASSERT_FALSE(r.Failed) << (r.Messages.empty() ? r.Log : r.Messages.front());
    const std::vector<double> v = r.Series("v: N2");
    ASSERT_EQ(static_cast<int>(v.size()), steps + 1);
    const double peak = 50 * w * dt * steps;
    EXPECT_GT(std::fabs(v.back()), 0.5 * peak);
    double worst = 0;
    for (int k = 0; k <= steps; ++k) {
        const double t = k * dt;
        worst = std::max(worst, std::fabs(v[static_cast<std::size_t>(k)] - 50 * (std::sin(w * t) - w * t * std::cos(w * t))));
    }
    EXPECT_LT(worst, 1e-3 * peak);
}

// A three-winding transformer's star equivalent has a branch of negative
// inductance, passive with the branch it lies in series with: -5 mH after
// 20 mH, into 10 ohm. Its own energy falls below zero every half period,
// and the run goes on to the phasor solution of the whole.
TEST_F(GrowthGuardWalk, AStarEquivalentsNegativeBranchRunsToItsEnd) {
    Circuit circuit;
    ASSERT_NE(circuit.Add(Sine("N1", 100).member, {"N1"}, Sine("N1", 100).data), nullptr);
    ASSERT_NE(circuit.Add("LINERL_1", {"N1", "N2"}, {{1, 1}, {2, 20}}), nullptr);
    ASSERT_NE(circuit.Add("LINERL_1", {"N2", "N3"}, {{1, 0.1}, {2, -5}}), nullptr);
    ASSERT_NE(circuit.Add("RESISTOR", {"N3", ""}, {{1, 10}}), nullptr);
    circuit.Probe("N3");
    const double dt = 1e-5;
    const int steps = 20000;
    const RunResult r = circuit.Run(dt, steps);
    ASSERT_TRUE(r.Refused.empty()) << r.Refused;
    ASSERT_FALSE(r.Failed) << (r.Messages.empty() ? r.Log : r.Messages.front());
    const std::vector<double> v = r.Series("v: N3");
    ASSERT_EQ(static_cast<int>(v.size()), steps + 1);
    const double w = 2 * std::numbers::pi * 50;
    // 100 V peak as sin(wt), through 11.1 ohm and 15 mH into 10 ohm.
    const std::complex<double> v3 = 100.0 * 10.0 / std::complex<double>(11.1, w * 0.015);
    double worst = 0;
    for (int k = 0; k <= steps; ++k) {
        const double t = k * dt;
        worst = std::max(worst, std::fabs(v[static_cast<std::size_t>(k)] -
                                          (v3 * std::polar(1.0, w * t - std::numbers::pi / 2)).real()));
    }
    EXPECT_LT(worst, 1e-3 * std::abs(v3));
}

// A lightning current rises as t^10 from its start, and the network's
// power with its square: a growth its source drives, which the guard allows.
// 10 kA of Heidler's form into 400 ohm beside a star equivalent's two
// branches (0.2 mH after -0.05 mH) runs to its end as the same network of
// their sum, 0.15 mH.
TEST_F(GrowthGuardWalk, ALightningCurrentIntoANegativeBranchRunsToItsEnd) {
    const auto run = [](bool split) {
        Circuit circuit;
        EXPECT_NE(circuit.Add("HEIDLER", {"N1"}, {{1, -1}, {2, 10000}, {3, 1.9e-6}, {4, 485e-6}, {5, 10}}), nullptr);
        EXPECT_NE(circuit.Add("RESISTOR", {"N1", ""}, {{1, 400}}), nullptr);
        if (split) {
            EXPECT_NE(circuit.Add("LINERL_1", {"N1", "N2"}, {{1, 10}, {2, 0.2}}), nullptr);
            EXPECT_NE(circuit.Add("LINERL_1", {"N2", ""}, {{1, 0.1}, {2, -0.05}}), nullptr);
        } else {
            EXPECT_NE(circuit.Add("LINERL_1", {"N1", ""}, {{1, 10.1}, {2, 0.15}}), nullptr);
        }
        circuit.Probe("N1");
        return circuit.Run(1e-8, 20000);
    };
    const RunResult split = run(true), whole = run(false);
    for (const RunResult* r : {&split, &whole}) {
        ASSERT_TRUE(r->Refused.empty()) << r->Refused;
        ASSERT_FALSE(r->Failed) << (r->Messages.empty() ? r->Log : r->Messages.front());
    }
    const std::vector<double> a = split.Series("v: N1"), b = whole.Series("v: N1");
    ASSERT_EQ(a.size(), b.size());
    double peak = 0, worst = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        peak = std::max(peak, std::fabs(b[k]));
        worst = std::max(worst, std::fabs(a[k] - b[k]));
    }
    EXPECT_GT(peak, 1e4);
    EXPECT_LT(worst, 1e-6 * peak);
}

// Every member of the library says how the guard takes its elements: a
// member whose element leaves its role undeclared would run unwatched.
TEST_F(GrowthGuardWalk, EveryMemberDeclaresHowTheGuardTakesIt) {
    int built = 0;
    for (const std::string& member : ArchiveMembers()) {
        Circuit circuit;
        std::vector<std::string> nodes;
        for (int n = 1; n <= 12; ++n)
            nodes.push_back("N" + std::to_string(n));
        if (!circuit.Add(member, nodes))
            continue;
        std::unique_ptr<rz::solver::TSolverThread> run;
        rz::solver::TRunSettings s;
        s.Timestep = 1e-5;
        s.Tmax = 1e-4;
        s.ShowDebugWindow = false;
        try {
            run = rz::solver::MakeSolverRun(circuit.doc->RootList, s, "/tmp/librun", 1);
        } catch (const std::exception&) {
            // Refused by name alone: nothing runs.
            continue;
        }
        ++built;
        for (int e = 0; e < run->Elements.Count(); ++e) {
            const TSolverComp* element = run->Elements.Get(e);
            EXPECT_NE(element->EnergyRole(), TSolverComp::TEnergyRole::kUndeclared)
                << member << ": " << element->ClassName() << " says nothing of its energy";
        }
    }
    EXPECT_GT(built, 100);
}

} // namespace growth_guard_walk_test
