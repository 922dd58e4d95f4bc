// Machines that start from the phasor solution: star and delta machines
// feeding a balanced R-L load stay in their steady state; a machine behind
// a load-flow bus takes its currents or its corrected source; two machines
// in parallel share one source.
#include "tests/solver/sm/SmFixture.h"

#include "solver/elements/SolverLoadFlow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <numbers>

namespace solver_sm_steady_test {

using namespace smtest;
// Checks the state a machine takes from the phasor solution, and that a long run from it stays
// flat. Most tests set the end time to zero, so that the machine's currents and torque can be
// compared at once with the phasor voltages of the same run. The expected values come from the
// load's impedance or from the power a load-flow bus asks for. Circuits are given partly as text
// and partly as elements added between Start and Build, and the machine is then found again among
// the run's elements.
constexpr double kPi = std::numbers::pi;

// Seventeen significant digits bring back the same double when the text is read, so the circuit
// and the expected values computed here use the same R and L.
std::string Num(double x) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", x);
    return buf;
}

// A balanced star R-L load at the machine's terminals.
std::string Load(double r, double l, const char* node = "GEN") {
    std::string s;
    for (const char* p : {"A", "B", "C"})
        s += std::string("RLC ") + node + p + " 0 " + Num(r) + " " + Num(l) + " 0\n";
    return s;
}

// Returns the first machine in the order of the elements, or null when there is none, so callers
// check before use. The run keeps ownership. With two machines, the test indexes the elements
// itself.
TSolverSM* Machine(SmRun& r) {
    for (TSolverComp* e : r.elements)
        if (auto* sm = dynamic_cast<TSolverSM*>(e))
            return sm;
    return nullptr;
}

// Bit 0 of flags selects delta. rn and xn are the neutral's resistance and reactance; with both
// zero a star machine gets no neutral branch.
struct ConnectionCase {
    const char* name;
    double flags;
    double rn, xn;
};

class SteadyState : public ::testing::TestWithParam<ConnectionCase> {};

// The first run stops at t = 0 and compares the starting currents with the load's; the second
// lasts one second and looks for drift in torque, speed and current.
TEST_P(SteadyState, StartsFromThePhasorSolutionAndStaysFlat) {
    const ConnectionCase& k = GetParam();
    MachineData m;
    m.flags = k.flags;
    m.rn = k.rn;
    m.xn = k.xn;
    m.outputs = (1 << 7) | (1 << 8) | (1 << 9) | (1 << 13); // IA IB IC TGEN
    // Without this flag there would be no "S1:VEL 1" column to read below.
    m.masses[0].speedOut = true;
    const bool delta = (static_cast<int>(k.flags) & 1) != 0;
    const double r = 1.9, l = 1.0 / (2 * kPi * 50);
    // With l = 1/(2 pi 50) the reactance is 1 ohm, so z is 1.9 + j1.
    const TComplex z{r, 2 * kPi * 50 * l};

    // At t = 0: the machine's currents are the load's phasor currents.
    {
        SmRun s;
        TRunSettings set;
        set.Tmax = 0;
        s.Start("dt 2e-5\nfreq 50\n" + Load(r, l), set);
        s.AddDrawn(DrawMachine(s.c, m, "GEN"));
        s.Build();
        // The machine's internal source currents are unknowns in the phasor solution alone, one
        // row for each phase.
        EXPECT_EQ(s.run->PhasorOnlyRows, 3);
        s.run->Execute();
        ASSERT_FALSE(s.run->Failed) << s.run->Log();
        TSolverSM* sm = Machine(s);
        ASSERT_NE(sm, nullptr);
        EXPECT_EQ(sm->NeutralBranch != nullptr, !delta && (k.rn != 0 || k.xn != 0));
        double vmax = 0;
        for (int p = 0; p < 3; ++p) {
            const std::string node = std::string("GEN") + "ABC"[p];
            const TComplex v = s.run->PhasorV[static_cast<std::size_t>(s.Row(node))];
            const TComplex i = v / z;
            vmax = std::max(vmax, CAbs(v));
            // A delta machine's windings lie between its terminals: a
            // terminal's current is the difference of two windings'.
            const auto w = [&](int q) { return sm->PhaseCurrent[static_cast<std::size_t>(q)]; };
            // Adding 2 instead of subtracting 1 keeps the index from going negative: terminal A
            // takes w(0) - w(2), terminal B w(1) - w(0).
            const double line = delta ? w(p) - w((p + 2) % 3) : w(p);
            // At t = 0 a phasor's instantaneous value is its real part. The tolerance uses the
            // magnitude because the real part of one phase can be close to zero.
            EXPECT_NEAR(line, i.Re, 1e-9 * CAbs(i)) << node;
        }
        // The terminals' peak voltage to ground is data 21.
        EXPECT_GT(vmax, 0.99 * m.vpeak);
        EXPECT_LT(vmax, 1.01 * m.vpeak);
    }

    // A second of running: nothing moves.
    SmRun s;
    s.Start("dt 2e-5\ntmax 1\nfreq 50\n" + Load(r, l));
    s.AddDrawn(DrawMachine(s.c, m, "GEN"));
    s.Build();
    s.run->Execute();
    ASSERT_FALSE(s.run->Failed) << s.run->Log();
    // These checks ask for the absence of exact wording, so they must be kept in step with the
    // solver's messages.
    EXPECT_EQ(s.run->Log().find("did not converge"), std::string::npos);
    EXPECT_EQ(s.run->Log().find("is zero"), std::string::npos);
    EXPECT_EQ(s.run->Log().find("Pivot"), std::string::npos);
    const auto torque = s.Column("S1:TGEN");
    const auto speed = s.Column("S1:VEL 1");
    // One second in steps of 2e-5 is 50000 steps, plus the row at t = 0.
    ASSERT_EQ(torque.size(), 50001u);
    ASSERT_EQ(speed.size(), torque.size());
    for (std::size_t i = 0; i < torque.size(); ++i) {
        // Compared with the first row rather than the previous one, so a slow drift adds up and
        // fails.
        ASSERT_NEAR(torque[i], torque[0], 1e-4 * std::fabs(torque[0])) << i;
        ASSERT_NEAR(speed[i], 0, 1e-4 * 100 * kPi) << i;
    }
    EXPECT_EQ(s.run->Log().find("The speed"), std::string::npos) << s.run->Log().substr(0, 4000);
    for (const char* phase : {"S1:IA", "S1:IB", "S1:IC"}) {
        const auto ia = s.Column(phase);
        ASSERT_EQ(ia.size(), torque.size());
        // Each cycle's peak stays the first cycle's.
        double first = 0;
        // A 50 Hz cycle is 0.02 s, or exactly 1000 rows, so each cycle is sampled at the same
        // points of the wave and the peaks can be compared. Cycle 49 ends at row 49999; the final
        // row is left out.
        for (int c = 0; c < 50; ++c) {
            double peak = 0;
            for (int i = c * 1000; i < (c + 1) * 1000; ++i)
                peak = std::max(peak, std::fabs(ia[static_cast<std::size_t>(i)]));
            if (c == 0)
                first = peak;
            ASSERT_NEAR(peak, first, 1e-4 * first) << phase << " cycle " << c;
        }
    }
}

// The names become part of the test names, where the framework allows no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Connections, SteadyState,
                         ::testing::Values(ConnectionCase{"StarGrounded", 0, 0, 0},
                                           ConnectionCase{"StarNeutralBranch", 0, 0.01, 0.05},
                                           ConnectionCase{"Delta", 1, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SteadyStateLoadFlow, LoadBusGivesTheCurrentsAndNoRows) {
    // A 13.8 kV infinite bus behind a reactance to the machine's bus, where
    // a load-flow bus asks for 60 MW and 20 MVAr from the machine.
    SmRun s;
    TRunSettings set;
    set.Tmax = 0;
    // From line-to-line RMS to peak phase-to-ground: 13800 V becomes about 11268 V.
    const double vp = 13800 * std::sqrt(2.0 / 3.0);
    std::string net = "dt 2e-5\nfreq 50\n";
    for (int p = 0; p < 3; ++p)
        net += std::string("V INF") + "ABC"[p] + " 0 " + Num(vp) + " " + std::to_string(-120.0 * p) +
               " 50 -1\nRLC INF" + "ABC"[p] + " GEN" + "ABC"[p] + " 0.05 0.002 0\n";
    s.Start(net, set);
    MachineData m;
    s.AddDrawn(DrawMachine(s.c, m, "GEN"));
    s.Add(std::make_unique<TSolverLoadFlow>(s.run->Context(),
                                            solvertest::Drawn("LF_PQ", {60, 20, 3, 0, 13.0, 14.6}, {{"GENA", "GENB", "GENC"}}),
                                            TBuildOptions{}));
    s.Build();
    TSolverSM* sm = Machine(s);
    ASSERT_NE(sm, nullptr);
    // In role 1 the bus's power and voltage fix the machine's currents, so they are injected as
    // known values and need no extra rows.
    EXPECT_EQ(sm->LoadFlowRole, 1);
    EXPECT_EQ(s.run->PhasorOnlyRows, 0);
    EXPECT_FALSE(sm->HasExtraRows());
    s.run->Execute();
    ASSERT_FALSE(s.run->Failed) << s.run->Log();
    for (int p = 0; p < 3; ++p) {
        const TComplex i = sm->Phasors()[static_cast<std::size_t>(p)];
        EXPECT_NEAR(sm->PhaseCurrent[static_cast<std::size_t>(p)], i.Re, 1e-6 * CAbs(i)) << p;
    }
    // The power the machine gives is the bus's.
    const TComplex v = s.run->PhasorV[static_cast<std::size_t>(s.Row("GENA"))];
    // Voltage times the conjugate of the current. Both are peak values, so one phase carries half
    // of this and three balanced phases 1.5 times it.
    const TComplex sa = v * TComplex{sm->Phasors()[0].Re, -sm->Phasors()[0].Im};
    EXPECT_NEAR(1.5 * sa.Re, 60e6, 1e-6 * 60e6);
    // The tolerance is taken from the 60 MW, as for the active power.
    EXPECT_NEAR(1.5 * sa.Im, 20e6, 1e-6 * 60e6);
}

// Receives what the machine writes back to its drawing and keeps it for the test; the probe calls
// do nothing.
class MachineWriteBack : public TDrawingWriteBack {
public:
    void SetProbeValues(const TRorazodComp*, int, double, double, double, double) override {}
    void UpdateProbeText(const TRorazodComp*) override {}
    // Item 21 is the voltage amplitude and any other item number lands in Angle. A later call
    // overwrites an earlier one, Comp included.
    bool SetMachineData(const TRorazodComp* comp, int item, double value) override {
        Comp = comp;
        (item == 21 ? Amplitude : Angle) = value;
        return true;
    }
    const TRorazodComp* Comp = nullptr;
    double Amplitude = 0, Angle = 0;
};

TEST(SteadyStateLoadFlow, VoltageBusCorrectsTheMachinesSourceAndStoresIt) {
    SmRun s;
    TRunSettings set;
    set.Tmax = 0;
    const double vp = 13800 * std::sqrt(2.0 / 3.0);
    std::string net = "dt 2e-5\nfreq 50\n";
    for (int p = 0; p < 3; ++p)
        net += std::string("V INF") + "ABC"[p] + " 0 " + Num(vp) + " " + std::to_string(-120.0 * p) +
               " 50 -1\nRLC INF" + "ABC"[p] + " GEN" + "ABC"[p] + " 0.05 0.002 0\n";
    s.Start(net, set);
    MachineData m;
    // Kept to check later that the write-back names this very component.
    TRorazodSM* drawnMachine = DrawMachine(s.c, m, "GEN");
    s.AddDrawn(drawnMachine);
    // 11.5 kV peak to ground, 50 MW.
    s.Add(std::make_unique<TSolverLoadFlow>(s.run->Context(),
                                            solvertest::Drawn("LF_UP", {11.5, 50, 3, 0, 0, 20}, {{"GENA", "GENB", "GENC"}}),
                                            TBuildOptions{}));
    s.Build();
    TSolverSM* sm = Machine(s);
    ASSERT_NE(sm, nullptr);
    EXPECT_EQ(sm->LoadFlowRole, 2);
    // In role 2 the source stays in the phasor solution with its three current rows, and its
    // voltage is corrected until the bus's values are met.
    EXPECT_EQ(s.run->PhasorOnlyRows, 3);
    s.run->Execute();
    ASSERT_FALSE(s.run->Failed) << s.run->Log();
    // The machine delivers the bus's power from the corrected source.
    const TComplex v = s.run->PhasorV[static_cast<std::size_t>(s.Row("GENA"))];
    EXPECT_NEAR(CAbs(v), 11500, 1e-9 * 11500);
    const TComplex i{sm->PhaseCurrent[0], 0};
    (void)i;
    double p = 0;
    for (int k = 0; k < 3; ++k) {
        const TComplex vk = s.run->PhasorV[static_cast<std::size_t>(s.Row(std::string("GEN") + "ABC"[k]))];
        // The machine's last three node places are the rows of its source currents, so PhasorV
        // holds currents there. The sign is turned to count current out of the machine as
        // positive.
        const TComplex ik = TComplex{} - s.run->PhasorV[static_cast<std::size_t>(sm->NodeIndex(sm->NodeCount() - 3 + k))];
        p += (vk * TComplex{ik.Re, -ik.Im}).Re / 2;
    }
    EXPECT_NEAR(p, 50e6, 1e-3 * 50e6);
    // Electrical torque times synchronous speed: that power and the
    // armature losses.
    const double ws = 100 * kPi;
    // At 314.16 rad/s, 50 MW corresponds to about 159155 N·m. The bounds leave 1% above for the
    // losses.
    EXPECT_GT(sm->Shaft->ElecTorque * ws, 0.999 * p);
    EXPECT_LT(sm->Shaft->ElecTorque * ws, 1.01 * p);
    MachineWriteBack wb;
    // Set after Execute, so the values checked below come from the StoreResults calls.
    s.run->Context().WriteBack = &wb;
    for (int e = 0; e < s.run->Elements.Count(); ++e)
        s.run->Elements.Get(e)->StoreResults(1);
    EXPECT_EQ(wb.Comp, drawnMachine);
    EXPECT_NEAR(wb.Amplitude, 11500, 1e-6 * 11500);
    EXPECT_NEAR(wb.Angle, CArg(v) * 180 / kPi, 1e-6);
}

TEST(SteadyStateParallel, TwoMachinesShareThreeRowsAndTheirPower) {
    SmRun s;
    TRunSettings set;
    set.Tmax = 0;
    const double r = 1.9, l = 1.0 / (2 * kPi * 50);
    s.Start("dt 2e-5\nfreq 50\n" + Load(r, l), set);
    MachineData m;
    m.parallel = 1;
    m.pshare = 0.5;
    m.qshare = 0.5;
    s.AddDrawn(DrawMachine(s.c, m, "GEN", 1));
    s.AddDrawn(DrawMachine(s.c, m, "GEN", 2));
    s.Build();
    // The elements keep the order in which they were added, and that order decides which machine
    // is linked to which.
    auto* first = dynamic_cast<TSolverSM*>(s.elements[0]);
    auto* second = dynamic_cast<TSolverSM*>(s.elements[1]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->Linked, first);
    EXPECT_EQ(first->Linked, nullptr);
    // Three rows and not six: the second machine uses the first one's rows, as the equal ExtraRow
    // confirms.
    EXPECT_EQ(s.run->PhasorOnlyRows, 3);
    EXPECT_EQ(second->ExtraRow, first->ExtraRow);
    EXPECT_EQ(first->PShare, 0.5);
    EXPECT_EQ(second->QShare, 0.5);
    s.run->Execute();
    ASSERT_FALSE(s.run->Failed) << s.run->Log();
    const TComplex z{r, 2 * kPi * 50 * l};
    for (int p = 0; p < 3; ++p) {
        const TComplex i = s.run->PhasorV[static_cast<std::size_t>(s.Row(std::string("GEN") + "ABC"[p]))] / z;
        // With shares of 0.5 each machine carries half of the load's current in each phase.
        EXPECT_NEAR(first->PhaseCurrent[static_cast<std::size_t>(p)], i.Re / 2, 1e-9 * CAbs(i));
        EXPECT_NEAR(second->PhaseCurrent[static_cast<std::size_t>(p)], i.Re / 2, 1e-9 * CAbs(i));
    }
}

TEST(SteadyStateFrequency, TheMachineGivesItsSubnetworkItsFrequency) {
    SmRun s;
    TRunSettings set;
    set.Tmax = 0;
    // Different from the machine's 50 Hz, and the circuit text has no freq line, so 50 can only
    // come from the machine.
    set.SysFreq = 60;
    s.Start("dt 2e-5\n" + Load(1.9, 0.003), set);
    MachineData m;
    s.AddDrawn(DrawMachine(s.c, m, "GEN"));
    s.Build();
    s.run->Execute();
    ASSERT_FALSE(s.run->Failed) << s.run->Log();
    EXPECT_EQ(s.run->WorkSpace.Frequencies.GetValue(0), 50);
}

} // namespace
