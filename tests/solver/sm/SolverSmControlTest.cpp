// A synchronous machine's quantities as control signals: a network-quantity
// block of code 92 whose node is an output node of the machine reads the
// quantity of that node's kind, of the machine's latest update (the step
// before); a block whose node no machine has stops the set-up. And the
// machine moves in every step: state changes elsewhere in the circuit,
// with their averaged half-steps, leave its rotor angle where it was.
#include "tests/solver/sm/SmFixture.h"
#include "tests/solver/NamedSignals.h"

#include "solver/elements/SolverDiodeN.h"
#include "solver/tacs/SolverTACS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace solver_sm_control_test {

using namespace smtest;
constexpr double kPi = std::numbers::pi;

namespace {

using TSignals = solvertest::TNamedSignals;

// The machine at GEN with output nodes 4 to 8 of these names and kinds.
std::unique_ptr<TSolverSM> Machine(TRunContext& run, const MachineData& m,
                                   const std::vector<std::pair<const char*, uint8_t>>& outputs) {
    std::vector<std::vector<std::string>> nodes = {{"GENA", "GENB", "GENC"}, {"M"}, {"FLD"}};
    for (const auto& o : outputs)
        nodes.push_back({o.first});
    TDrawnData d = solvertest::Drawn("SM", m.Data(), nodes);
    d.NumPhases = 3;
    for (std::size_t k = 0; k < outputs.size(); ++k)
        d.Nodes[3 + k].Kind = outputs[k].second;
    d.Id = "G1";
    TDrawnMachine dm;
    dm.MachineNo = 1;
    dm.FirstNodeRawName = "GEN";
    for (const MassSpec& s : m.masses)
        dm.MassOutputs.push_back({s.angleOut, s.speedOut, s.torqueOut});
    return std::make_unique<TSolverSM>(run, d, dm, TBuildOptions{});
}

std::unique_ptr<TSolverTACS> Reader(TRunContext& run, const char* node) {
    TDrawnData d = solvertest::Drawn("DREL_OUT", {92, 0, 0}, {{node}});
    d.Id = std::string("R") + node;
    return std::make_unique<TSolverTACS>(run, d, TBuildOptions{});
}

// Its load, and from 20 ms a current drawn from each phase.
std::string Loaded() {
    std::string net = "dt 5e-5\ntmax 0.04\nfreq 50\n";
    const char* phases[] = {"A", "B", "C"};
    for (int p = 0; p < 3; ++p) {
        net += std::string("RLC GEN") + phases[p] + " 0 1.9 0.0031830988618379067 0\n";
        net += std::string("I GEN") + phases[p] + " 0 2000 " + std::to_string(-120 * p) + " 50 0.02\n";
    }
    return net;
}

} // namespace

TEST(MachineVariables, EachOutputNodeGivesItsQuantityOfTheStepBefore) {
    struct Read {
        const char* node;
        uint8_t kind;
        const char* recorded;
        double scale, offset; // recorded value to the quantity
    };
    const double sync = 2 * kPi * 50;
    const Read reads[] = {{"IDC", 1, "S1:ID", 1, 0},
                          {"IFC", 4, "S1:If", 1, 0},
                          {"TEC", 14, "S1:TGEN", 1e6, 0},
                          {"WC", 19, "S1:VEL 1", 1, sync}};
    MachineData m;
    m.outputs = 1 | (1 << 3) | (1 << 13);
    // A light rotor: its speed follows the load step.
    m.masses[0].inertia = 0.005;
    m.masses[0].speedOut = true;
    SmRun s;
    s.Start(Loaded());
    std::vector<std::pair<const char*, uint8_t>> outputs;
    std::vector<std::string> names;
    for (const Read& r : reads) {
        outputs.emplace_back(r.node, r.kind);
        names.emplace_back(r.node);
    }
    s.Add(Machine(s.run->Context(), m, outputs));
    for (const Read& r : reads)
        s.Add(Reader(s.run->Context(), r.node));
    auto capture = std::make_unique<TSignals>(s.run->Context(), names);
    TSignals* got = capture.get();
    s.Add(std::move(capture));
    s.Build();
    s.run->Execute();
    ASSERT_FALSE(s.run->Failed) << s.run->Log();
    ASSERT_EQ(got->Values.size(), 800u);
    for (std::size_t k = 0; k < std::size(reads); ++k) {
        const auto want = s.Column(reads[k].recorded);
        ASSERT_EQ(want.size(), 801u) << reads[k].recorded;
        double peak = 0, low = INFINITY, high = -INFINITY;
        for (double x : want) {
            const double q = x * reads[k].scale + reads[k].offset;
            peak = std::max(peak, std::fabs(q));
            low = std::min(low, q);
            high = std::max(high, q);
        }
        ASSERT_GT(high - low, 1e-6 * peak) << reads[k].recorded << " moves after the load step";
        for (std::size_t n = 1; n < want.size(); ++n)
            ASSERT_NEAR(got->Values[n - 1][k], want[n - 1] * reads[k].scale + reads[k].offset, 1e-6 * peak)
                << reads[k].recorded << " step " << n;
    }
}

TEST(MachineVariables, ANodeNoMachineHasStopsTheSetUp) {
    SmRun s;
    s.Start(Loaded());
    s.Add(Machine(s.run->Context(), MachineData{}, {{"IDC", 1}}));
    s.Add(Reader(s.run->Context(), "XYZ"));
    try {
        s.Build();
        ADD_FAILURE() << "built";
    } catch (const ESolverError& e) {
        EXPECT_EQ(std::string(e.what()), "Control block RXYZ (DREL_OUT) reads the internal variable at node XYZ, which "
                                         "no output node of a synchronous machine of the circuit has.");
    }
}

TEST(MachineUpdate, ChangesElsewhereLeaveTheRotorAngleWhereItWas) {
    // An unloaded machine in its steady state beside a rectifier whose
    // diode changes twice a period, each change followed by scatter removal.
    MachineData m;
    m.masses[0].angleOut = true;
    SmRun s;
    TRunSettings set;
    set.Tmax = 0.1;
    s.Start("dt 5e-5\nfreq 50\nRLC GENA 0 1000 0 0\nRLC GENB 0 1000 0 0\nRLC GENC 0 1000 0 0\n"
            "V N1 0 100 -90 50 -1\nR N2 0 10\n",
            set);
    s.Add(Machine(s.run->Context(), m, {}));
    s.Add(std::make_unique<TSolverDiodeN>(
        s.run->Context(), solvertest::Drawn("DIODEN", {1, 0.7, 0, 0.01, 0, 0, 1e6, 0, 0, 0, 100, 0.1, 0, 0}, {{"N1"}, {"N2"}}),
        TBuildOptions{}));
    s.Build();
    ASSERT_TRUE(s.run->Settings.ScatterRemoval);
    s.run->Execute();
    ASSERT_FALSE(s.run->Failed) << s.run->Log();
    const auto angle = s.Column("S1:ANG 1");
    ASSERT_EQ(angle.size(), 2001u);
    for (std::size_t n = 0; n < angle.size(); ++n)
        ASSERT_NEAR(angle[n], angle[0], 1e-3) << "degrees at step " << n;
}

} // namespace solver_sm_control_test
