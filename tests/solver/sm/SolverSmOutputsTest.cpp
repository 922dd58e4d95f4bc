// What a machine records: the requested electrical outputs in their order,
// the exciter torque only with an exciter mass, the masses' angles, speeds
// and section torques (none on the last mass), the section torque as the
// spring's torque over the twist whatever the recording interval.
#include "tests/solver/sm/SmFixture.h"

#include "solver/CircuitRun.h"
#include "solver/elements/SolverSwitch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace solver_sm_outputs_test {

using namespace smtest;
// Runs small circuits through the whole solver and reads the recorded columns back by name. One
// helper builds a machine with three masses; another puts it on an R-L load with a switch between
// two phases, executes the run and hands it to the test. The tests compare column names and order,
// the arithmetic between angle and torque columns, and one circuit recorded at two intervals. The
// last test builds its run straight from a drawn circuit with two machines.
constexpr double kPi = std::numbers::pi;

std::string Num(double x) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", x);
    return buf;
}

// Turbine, generator rotor (mass 2) and exciter on one shaft.
MachineData ThreeMassMachine(int exciter) {
    MachineData m;
    // All four bits are set whatever the exciter argument, so without an exciter mass TEXC is
    // requested and must still be absent.
    m.outputs = 1 | (1 << 7) | (1 << 13) | (1 << 14); // ID IA TGEN TEXC
    m.rotor = 2;
    m.exciter = exciter;
    MassSpec turbine{1, 0.02, 0, 0, 0, 50, true, true, true};
    MassSpec rotor{0, 0.03, 0, 0, 0, 2, true, true, true};
    MassSpec exc{0, 0.001, 0, 0, 0, 0, true, true, true};
    m.masses = {turbine, rotor, exc};
    return m;
}

// Elements go in between Start and Build. A failed run is reported but still returned. The
// inductance of 1/(100 pi) H makes 1 ohm at 50 Hz.
std::unique_ptr<SmRun> RunWithFault(const MachineData& m, int iplot) {
    auto s = std::make_unique<SmRun>();
    TRunSettings set;
    set.IPLOT = iplot;
    std::string net = "dt 5e-5\ntmax 0.2\nfreq 50\n";
    for (const char* p : {"A", "B", "C"})
        net += std::string("RLC GEN") + p + " 0 1.9 " + Num(1 / (100 * kPi)) + " 0\n";
    s->Start(net, set);
    s->AddDrawn(DrawMachine(s->c, m, "GEN"));
    s->Add(std::make_unique<TSolverSwitch>(s->run->Context(),
                                           solvertest::Drawn("TSWITCH", {0.02, 0.1, 0, 0, 0}, {{"GENA"}, {"GENB"}}),
                                           TBuildOptions{}));
    s->Build();
    s->run->Execute();
    EXPECT_FALSE(s->run->Failed) << s->run->Log();
    return s;
}

TEST(Outputs, JustTheRequestedOnesInTheTablesOrder) {
    for (int exciter : {3, 0}) {
        auto s = RunWithFault(ThreeMassMachine(exciter), 1);
        std::vector<std::string> want = {"S1:ID", "S1:IA", "S1:TGEN"};
        if (exciter)
            want.push_back("S1:TEXC");
        for (const char* mass : {"1", "2", "3"}) {
            want.push_back(std::string("S1:ANG ") + mass);
            want.push_back(std::string("S1:VEL ") + mass);
            if (std::string(mass) != "3")
                want.push_back(std::string("S1:TRQ ") + mass);
        }
        EXPECT_EQ(s->run->OutputNames, want) << exciter;
        EXPECT_EQ(s->run->OutputCount, static_cast<int>(want.size()));
        const auto vel = s->Column("S1:VEL 2");
        ASSERT_FALSE(vel.empty());
        // The speed column holds the deviation from synchronous speed, so a steady start reads
        // zero.
        EXPECT_NEAR(vel[0], 0, 1e-9);
        if (exciter) {
            EXPECT_GT(s->Column("S1:TEXC")[0], 0);
        }
    }
}

TEST(Outputs, SectionTorqueIsTheSpringOverTheTwistAtAnyRecordingInterval) {
    const MachineData m = ThreeMassMachine(3);
    auto every = RunWithFault(m, 1);
    auto fifth = RunWithFault(m, 5);
    const double hsp[] = {50e6, 2e6};
    for (auto* s : {every.get(), fifth.get()}) {
        for (int k = 1; k <= 2; ++k) {
            const auto a = s->Column("S1:ANG " + std::to_string(k));
            const auto b = s->Column("S1:ANG " + std::to_string(k + 1));
            const auto trq = s->Column("S1:TRQ " + std::to_string(k));
            ASSERT_EQ(a.size(), trq.size());
            double peak = 0;
            for (double x : trq)
                peak = std::max(peak, std::fabs(x));
            // The tolerance below scales with this peak, and a shaft that never twisted would pass
            // with zeros on both sides.
            ASSERT_GT(peak, 0);
            for (std::size_t i = 0; i < trq.size(); ++i) {
                // Angles are recorded in degrees and torques in 1e6 N·m. A twist of 0.1 degree is
                // 1.745e-3 rad, so the first section's 50e6 spring gives 0.0873.
                const double twist = (b[i] - a[i]) * kPi / 180;
                ASSERT_NEAR(trq[i], hsp[k - 1] * twist * 1e-6, 1e-3 * peak) << "section " << k << " row " << i;
            }
        }
    }
    // The same torques at the same instants.
    const auto t1 = every->Column("S1:TRQ 1");
    const auto t5 = fifth->Column("S1:TRQ 1");
    // Row 0 is recorded too: 0.2 s in steps of 5e-5 gives 4001 rows, and one in five of them is
    // 4000 / 5 + 1 = 801.
    ASSERT_EQ(t5.size(), (t1.size() - 1) / 5 + 1);
    // The added 1e-9 keeps the tolerance above zero where the torque passes through zero.
    for (std::size_t i = 0; i < t5.size(); ++i)
        ASSERT_NEAR(t5[i], t1[5 * i], 1e-5 * std::fabs(t1[5 * i]) + 1e-9) << i;
}

TEST(Outputs, ADrawnCircuitsMachinesAreNumberedForTheirNamesAndNeutrals) {
    drawn::DrawnCircuit c;
    MachineData m;
    m.outputs = 1;
    // A nonzero neutral resistance gives each star machine the neutral node whose name is checked
    // below.
    m.rn = 0.01;
    TRorazodSM* a = DrawMachine(c, m, "GA", 0);
    TRorazodSM* b = DrawMachine(c, m, "GB", 0);
    TRunSettings set;
    set.Timestep = 5e-5;
    set.Tmax = 1e-3;
    auto run = MakeSolverRun(c.circuit.list, set, "/tmp/none", 1);
    EXPECT_EQ(a->MachineNumber, 1);
    EXPECT_EQ(b->MachineNumber, 2);
    std::vector<std::string> neutrals;
    for (int i = 0; i < run->NodeList.Count(); ++i)
        if (run->NodeList.Get(i)->Name.view().starts_with("NEUT"))
            neutrals.push_back(run->NodeList.Get(i)->Name);
    // Sorted so that the check does not depend on the order of the node list.
    std::sort(neutrals.begin(), neutrals.end());
    EXPECT_EQ(neutrals, (std::vector<std::string>{"NEUT1", "NEUT2"}));
    run->Execute();
    ASSERT_FALSE(run->Failed) << run->Log();
    EXPECT_EQ(run->OutputNames, (std::vector<std::string>{"S1:ID", "S2:ID"}));
}

} // namespace solver_sm_outputs_test
