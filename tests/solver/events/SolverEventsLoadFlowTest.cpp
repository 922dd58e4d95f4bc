// The load-flow bus: a load bus behind a line beside a Newton-Raphson power
// flow, its series R-L load in the time loop, a voltage bus with sources of
// its own, and the refusal of the switches without a model.
#include "EventsFixture.h"

#include "solver/CircuitRun.h"
#include "solver/elements/SolverLoadFlow.h"
#include "tests/solver/DrawnCircuit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace solver_events_load_flow_test {

using namespace eventstest;

// The script solves the same two-node power flow on its own, and its answer is held against the
// phasor at N2. The load logged for the time loop is then rebuilt from the run's own phasors, and
// the captured samples must carry the phasor on as a plain cosine, so a wrong load or start shows
// as a transient.
TEST(LoadFlow, LoadBusMatchesThePowerFlowAndRunsOnAsItsLoad) {
    const std::string netlist = "dt 1e-5\ntmax 0.02\nfreq 50\nV N1 0 100000 0 50 -1\nRLC N1 N2 5 0.05 0\n";
    NetRun r = MakeEventRun(netlist, [](TSolverThread& run) {
        run.AddElement(std::make_unique<TSolverLoadFlow>(
            run.Context(), Drawn("LF_PQ", {-10, -5, 1, 0, 90, 110}, {{"N2"}}), TBuildOptions{}));
    });
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    // The arguments repeat the netlist and the drawn data: source amplitude, line R and L,
    // frequency, then the first two data items. A change to one side has to be made on the other
    // as well.
    const auto want = ScriptRows("loadflow_ref.py", {"100000", "5", "0.05", "50", "-10", "-5"});
    ASSERT_EQ(want.size(), 1u);
    const TComplex v2 = r.run->PhasorV[static_cast<std::size_t>(r.Row("N2"))];
    const TComplex v1 = r.run->PhasorV[static_cast<std::size_t>(r.Row("N1"))];
    const double mag = std::hypot(want[0][0], want[0][1]);
    EXPECT_NEAR(v2.Re, want[0][0], 1e-4 * mag);
    EXPECT_NEAR(v2.Im, want[0][1], 1e-4 * mag);
    EXPECT_NE(r.run->Log().find("Load flow started. 1 constraints involved.\r\nIteration 0.\r\n"), std::string::npos);

    // The load is the bus voltage over the current the line brings.
    const TComplex z{5, 2 * std::numbers::pi * 50 * 0.05};
    // The line impedance is 5 + j15.7 ohm. The current is counted from N1 to N2, into the bus, so
    // a bus that draws power gives a positive resistance.
    const TComplex load = v2 / ((v1 - v2) / z);
    const std::string& log = r.run->Log();
    EXPECT_NE(log.find("Loadflow (PQ) impedance during transient at node N2 R="), std::string::npos) << log;
    EXPECT_NEAR(LogValue(log, " R="), load.Re, 1e-6 * CAbs(load));
    EXPECT_NEAR(LogValue(log, " X="), load.Im, 1e-6 * CAbs(load));
    EXPECT_GT(load.Im, 0);

    // No transient: the first cycle follows the steady state.
    const auto n2 = static_cast<std::size_t>(r.Row("N2"));
    const double w = 2 * std::numbers::pi * 50;
    // 0.02 s in steps of 1e-5 s is 2000 steps, and the starting sample makes it 2001. The guard
    // also keeps the loop below from passing on an empty capture.
    ASSERT_GT(r.capture->Values.size(), 2000u);
    for (std::size_t i = 0; i < r.capture->Values.size(); ++i) {
        const double t = r.capture->Times[i];
        const double steady = v2.Re * std::cos(w * t) - v2.Im * std::sin(w * t);
        ASSERT_NEAR(r.capture->Values[i][n2], steady, 1e-3 * CAbs(v2)) << t;
    }
}

// With both power items positive the bus feeds the line, which a passive series R-L could not do.
// The samples show whether the time loop carries on from the phasor without a transient.
TEST(LoadFlow, GeneratorBusInjectsItsCurrentWithoutTheShunt) {
    const std::string netlist = "dt 1e-5\ntmax 0.02\nfreq 50\nV N1 0 100000 0 50 -1\nRLC N1 N2 5 0.05 0\n";
    NetRun r = MakeEventRun(netlist, [](TSolverThread& run) {
        run.AddElement(std::make_unique<TSolverLoadFlow>(
            run.Context(), Drawn("LF_PQ", {8, 2, 1, 0, 90, 110}, {{"N2"}}), TBuildOptions{}));
    });
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    const auto want = ScriptRows("loadflow_ref.py", {"100000", "5", "0.05", "50", "8", "2"});
    const TComplex v2 = r.run->PhasorV[static_cast<std::size_t>(r.Row("N2"))];
    const double mag = std::hypot(want[0][0], want[0][1]);
    EXPECT_NEAR(v2.Re, want[0][0], 1e-4 * mag);
    EXPECT_NEAR(v2.Im, want[0][1], 1e-4 * mag);
    const auto n2 = static_cast<std::size_t>(r.Row("N2"));
    const double w = 2 * std::numbers::pi * 50;
    for (std::size_t i = 0; i < r.capture->Values.size(); ++i) {
        const double t = r.capture->Times[i];
        ASSERT_NEAR(r.capture->Values[i][n2], v2.Re * std::cos(w * t) - v2.Im * std::sin(w * t), 1e-3 * CAbs(v2));
    }
}

TEST(LoadFlow, VoltageBusStartsItsOwnSources) {
    Bench b(6);
    TSolverLoadFlow bus(b.Run, Drawn("LF_UP", {100, 50, 3, 1, 10, 30}, {{"A", "B", "C"}}), TBuildOptions{});
    ASSERT_EQ(bus.NodeCount(), 6);
    EXPECT_EQ(bus.NodeRefs[3]->Kind, 2);
    // Rows 0 to 2 belong to the three phases and rows 3 to 5 to the currents of the bus's own
    // sources. The numbering has to precede the stamp, which writes to these rows.
    Number(bus, {0, 1, 2, 3, 4, 5});
    TCSparseMatrix y(6, 6, 60, nullptr);
    TCVector i(6);
    EXPECT_TRUE(bus.StampPhasor(y, i, 50, false));
    for (int k = 0; k < 3; ++k) {
        // The start angle of 20 degrees is halfway between 10 and 30, the last two data items. The
        // phases follow at 20, -100 and -220 degrees, and the first item, 100, becomes an
        // amplitude of 1e5 V.
        const double a = (20 - 120.0 * k) * std::numbers::pi / 180;
        EXPECT_NEAR(i[static_cast<std::size_t>(3 + k)].Re, 1e5 * std::cos(a), 1e-9) << k;
        EXPECT_NEAR(i[static_cast<std::size_t>(3 + k)].Im, 1e5 * std::sin(a), 1e-9) << k;
        // The pair of ones ties source k to phase k: one puts its current into the node's balance,
        // the other makes row 3 + k read node voltage = right-hand side.
        EXPECT_EQ(y.GetValue(k, 3 + k).Re, 1.0);
        EXPECT_EQ(y.GetValue(3 + k, k).Re, 1.0);
    }
}

TEST(LoadFlow, VoltageBusHoldsItsPowerThroughItsOwnSource) {
    // 100 kV at both ends of a line; the bus at N1 turns its angle until it
    // sends 20 MW.
    const std::string netlist = "dt 1e-5\ntmax 0.02\nfreq 50\nV N2 0 100000 0 50 -1\nRLC N1 N2 5 0.2 0\n";
    NetRun r = MakeEventRun(netlist, [](TSolverThread& run) {
        run.AddElement(std::make_unique<TSolverLoadFlow>(
            run.Context(), Drawn("LF_UP", {100, 20, 1, 1, 0, 0}, {{"N1"}}), TBuildOptions{}));
    });
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    const TComplex v1 = r.run->PhasorV[static_cast<std::size_t>(r.Row("N1"))];
    const TComplex v2 = r.run->PhasorV[static_cast<std::size_t>(r.Row("N2"))];
    EXPECT_NEAR(CAbs(v1), 1e5, 1e-6 * 1e5);
    const TComplex z{5, 2 * std::numbers::pi * 50 * 0.2};
    const TComplex i = (v1 - v2) / z;
    // Phasors are peak values, hence the half in P = Re(V conj(I)) / 2; the braces negate the
    // imaginary part to form the conjugate.
    EXPECT_NEAR((v1 * TComplex{i.Re, -i.Im}).Re / 2, 20e6, 1e-3 * 20e6);
    // The time loop runs the bus's own source with the corrected phasor.
    const auto n1 = static_cast<std::size_t>(r.Row("N1"));
    const double w = 2 * std::numbers::pi * 50;
    for (std::size_t k = 1; k < r.capture->Values.size(); ++k) {
        const double t = r.capture->Times[k];
        ASSERT_NEAR(r.capture->Values[k][n1], v1.Re * std::cos(w * t) - v1.Im * std::sin(w * t), 1e-6 * 1e5) << t;
    }
}

// A voltage or angle bus without its own source acts through a source or
// machine at its node: with none there the set-up stops, naming the bus, its
// node and the item; with one there it is linked.
TEST(LoadFlow, ABusWithoutASourceToActThroughStopsTheSetUp) {
    const std::string netlist = "dt 1e-5\ntmax 0.002\nfreq 50\nV N2 0 100000 0 50 -1\nRLC N1 N2 5 0.2 0\n";
    // N2 carries the source and N1 nothing but the line, so all four combinations have a known
    // outcome: a set-up at N2 goes through, and one at N1 throws.
    for (const char* member : {"LF_TQ", "LF_UP"})
        for (const char* node : {"N1", "N2"}) {
            SCOPED_TRACE(std::string(member) + " at " + node);
            try {
                NetRun r = MakeEventRun(netlist, [&](TSolverThread& run) {
                    run.AddElement(std::make_unique<TSolverLoadFlow>(
                        run.Context(), Drawn(member, {10, 5, 1, 0, 95, 105}, {{node}}), TBuildOptions{}));
                });
                EXPECT_EQ(std::string(node), "N2") << "built without a source to act through";
            } catch (const ESolverError& e) {
                EXPECT_EQ(std::string(node), "N1") << e.what();
                const std::string what = e.what();
                EXPECT_NE(what.find(std::string(member) + " "), std::string::npos) << what;
                EXPECT_NE(what.find(" at node N1: its data item 4 Own = 0 asks for a voltage source or a machine"),
                          std::string::npos)
                    << what;
            }
        }
}

TEST(LoadFlow, SlaveSwitchWithoutItsMasterStopsTheSetUp) {
    drawn::Rlc rlc;
    TRorazodComp* sw = rlc.c.Load("SW_STAT.sup", drawn::kStat,
                                  {{"Type", "T", "Dev", "Ie", "Distrib", "Closing"},
                                   {{"From", 1}, {"To", 1}, {"Master_1", 1}, {"Master_2", 1}}});
    sw->SetDataValue(1, 2);
    drawn::DrawnCircuit::Name(sw, 1, "N2");
    drawn::DrawnCircuit::Name(sw, 3, "M1");
    drawn::DrawnCircuit::Name(sw, 4, "M2");
    sw->Id = QStringLiteral("S1");
    try {
        // The slave's master is looked up by its node pair while the run is being made, so the
        // refusal comes from here and not from Execute.
        auto run = MakeSolverRun(rlc.c.circuit.list, TRunSettings{}, "/tmp/case", 1);
        ADD_FAILURE() << "made a run";
    } catch (const ESolverError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The master switch between M1 and M2 of a slave switch is not in the circuit in element cnSW_STAT S1");
    }
}

} // namespace solver_events_load_flow_test
