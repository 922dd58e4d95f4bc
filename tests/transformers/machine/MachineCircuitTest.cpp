// The d/q-axis circuits of a synchronous machine: the exact conversion's
// circuits reproduce the operational inductance of each axis; the
// approximate formulas by the number of rotor circuits; failures.
#include "transformers/machine/SyncCircuit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace rz::machines;

namespace {

TSyncMachineData machine(int n, bool shortCircuit)
{
    TSyncMachineData d;
    d.Freq = 50;
    d.Voltage = 13.8;
    d.Power = 100000;
    d.Eff = 0.995;
    d.Xd = 1.8;
    d.Xq = 1.7;
    d.Xl = 0.15;
    d.Xd1 = 0.3;
    d.Xq1 = 0.55;
    d.Xd2 = 0.22;
    d.Xq2 = 0.25;
    d.Td1 = shortCircuit ? 1.0 : 6.0;
    d.Tq1 = shortCircuit ? 0.5 : 1.5;
    d.Td2 = shortCircuit ? 0.03 : 0.04;
    d.Tq2 = shortCircuit ? 0.05 : 0.07;
    d.RotorCircuits = n;
    d.ShortCircuitConstants = shortCircuit;
    return d;
}

// Ll + Lm ∥ (L1 + R1/s) ∥ (L2 + R2/s).
double circuitInductance(double ll, double lm, double r1, double l1, double r2, double l2, double s)
{
    // Parallel branches add as reciprocals. For small s the terms R/s grow and the rotor branches
    // drop out, leaving ll + lm; for large s they vanish and the rotor inductances stand directly
    // beside lm. The sum is symmetric in the two rotor branches, so swapped circuits give the same
    // result.
    return ll + 1 / (1 / lm + 1 / (l1 + r1 / s) + 1 / (l2 + r2 / s));
}

TEST(machine_circuit, ExactCircuitsGiveTheOperationalInductanceOfEachAxis)
{
    for (bool shortCircuit : {true, false}) {
        SCOPED_TRACE(shortCircuit ? "short-circuit constants" : "open-circuit constants");
        const TSyncMachineData d = machine(3, shortCircuit);
        TSyncCircuitParams p;
        ASSERT_TRUE(CalcMachineCircuitParams(d, p));
        // The voltage is in kV and the power in kVA, hence the factor 1000: 13.8² / 100000 * 1000
        // = 1.9044 ohm. Dividing a per-unit reactance times zb by w gives henries.
        const double w = 2 * std::numbers::pi * d.Freq, zb = d.Voltage * d.Voltage / d.Power * 1000;
        EXPECT_DOUBLE_EQ(p.Ra, (1 - d.Eff) * zb);
        EXPECT_DOUBLE_EQ(p.Ll, zb * d.Xl / w);
        struct Axis {
            double x, x1, x2, t1, t2, lm, r1, l1, r2, l2;
        };
        // Each row pairs the reactances and time constants of one axis with its computed circuit,
        // so one loop body serves both axes. As the inductance cannot tell the two rotor circuits
        // apart, the comparison after the loop is what fixes which d-axis circuit is the field.
        const Axis axes[] = {
            {d.Xd, d.Xd1, d.Xd2, d.Td1, d.Td2, p.Lad, p.Rf, p.Lf, p.R1d, p.L1d},
            {d.Xq, d.Xq1, d.Xq2, d.Tq1, d.Tq2, p.Laq, p.R1q, p.L1q, p.R2q, p.L2q},
        };
        for (const Axis& a : axes) {
            TAxisTimes t;
            // The conversion is given time constants multiplied by w, and its four results are
            // divided by w again before use, because s below is in 1/s.
            ASSERT_TRUE(ConvertTimeConstants(a.x, a.x1, a.x2, a.t1 * w, a.t2 * w, shortCircuit, t));
            // The given pair comes back unchanged; the other one keeps X'' = X·T'T''/(T'0T''0).
            EXPECT_DOUBLE_EQ(shortCircuit ? t.T1 : t.T10, a.t1 * w);
            EXPECT_NEAR(a.x * t.T1 * t.T2 / (t.T10 * t.T20), a.x2, 1e-12);
            const double t1 = t.T1 / w, t2 = t.T2 / w, t10 = t.T10 / w, t20 = t.T20 / w;
            for (double s : {0.01, 0.1, 1.0, 10.0, 100.0, 1e3, 1e4, 1e5}) {
                // The expected inductance starts at X for small s and tends to X'' for large s,
                // which follows from the ratio of time constants checked above. The values of s
                // span seven decades, so both ends and the transitions between them are compared.
                const double want = a.x * (1 + s * t1) * (1 + s * t2) / ((1 + s * t10) * (1 + s * t20)) * zb / w;
                const double got = circuitInductance(p.Ll, a.lm, a.r1, a.l1, a.r2, a.l2, s);
                EXPECT_NEAR(got, want, 1e-9 * want) << "s = " << s;
            }
        }
        // The field is the d-axis circuit of the longer time constant.
        EXPECT_GT((p.Lad + p.Lf) / p.Rf, (p.Lad + p.L1d) / p.R1d);
    }
}

TEST(machine_circuit, ApproximateFormulasByTheNumberOfRotorCircuits)
{
    const double w = 2 * std::numbers::pi * 50, zb = 13.8 * 13.8 / 100000 * 1000;
    // The number of rotor circuits changes only the q-axis expectations below; the field and the
    // d-axis damper are expected for 0, 1 and 2 alike.
    for (int n : {0, 1, 2}) {
        SCOPED_TRACE(n);
        TSyncMachineData d = machine(n, true);
        d.Td2 = 0.0004; // below 1 ms: 1 ms is used
        TSyncCircuitParams p;
        ASSERT_TRUE(CalcMachineCircuitParams(d, p));
        const double lad = zb * (d.Xd - d.Xl) / w, laq = zb * (d.Xq - d.Xl) / w;
        // The field leakage is chosen so that, in parallel with the magnetizing branch, it gives
        // Xd' - Xl. In per unit: 1.65 * 0.15 / 1.5 = 0.165, and 1.65 in parallel with 0.165 is
        // 0.15. The damper repeats the step one level down: 0.15 * 0.07 / 0.08 = 0.13125, which
        // beside 0.15 gives 0.07.
        const double lf = zb * (d.Xd - d.Xl) * (d.Xd1 - d.Xl) / (d.Xd - d.Xd1) / w;
        const double l1d = zb * (d.Xd1 - d.Xl) * (d.Xd2 - d.Xl) / (d.Xd1 - d.Xd2) / w;
        EXPECT_NEAR(p.Lad, lad, 1e-15);
        EXPECT_NEAR(p.Laq, laq, 1e-15);
        EXPECT_NEAR(p.Lf, lf, 1e-15);
        EXPECT_NEAR(p.L1d, l1d, 1e-15);
        EXPECT_NEAR(p.Rf, (lf + lad) / d.Td1, 1e-13);
        // The damper's time constant is taken with the magnetizing and field branches in parallel,
        // so Xd' - Xl is added to its own leakage. The divisor is the 1 ms floor and not the 0.4
        // ms of the data, which would make the resistance 2.5 times as large.
        EXPECT_NEAR(p.R1d, (l1d + zb * (d.Xd1 - d.Xl) / w) / 0.001, 1e-10);
        const double l1q = zb * (d.Xq - d.Xl) * (d.Xq1 - d.Xl) / (d.Xq - d.Xq1) / w;
        const double l2q = zb * (d.Xq1 - d.Xl) * (d.Xq2 - d.Xl) / (d.Xq1 - d.Xq2) / w;
        // A single q-axis circuit is stored as the second one, L2q and R2q, and the first joins
        // only from two circuits on. Circuits that do not exist are zero in both resistance and
        // inductance.
        EXPECT_NEAR(p.L1q, n > 1 ? l1q : 0, 1e-15);
        EXPECT_NEAR(p.R1q, n > 1 ? (l1q + laq) / d.Tq1 : 0, 1e-13);
        EXPECT_NEAR(p.L2q, n > 0 ? l2q : 0, 1e-15);
        EXPECT_NEAR(p.R2q, n > 0 ? (l2q + zb * (d.Xq1 - d.Xl) / w) / d.Tq2 : 0, 1e-13);
    }
    // A field resistance given is taken as it is.
    TSyncMachineData d = machine(2, true);
    // The calculated resistance would be about 0.011 ohm here, so 0.25 cannot come from the
    // formula by chance.
    d.FieldR = 0.25;
    TSyncCircuitParams p;
    ASSERT_TRUE(CalcMachineCircuitParams(d, p));
    EXPECT_EQ(p.Rf, 0.25);
}

TEST(machine_circuit, FailuresGiveFalseAndZeros)
{
    // Each failure is named by the item that breaks the order, as the
    // deck's refusal and the dialog's message show it.
    struct Case {
        const char* what;
        void (*change)(TSyncMachineData&);
        const char* fault;
    } cases[] = {
        {"no rated power", [](TSyncMachineData& d) { d.Power = 0; }, "S (item 3) = 0 is not a positive number: the per-unit base needs it"},
        {"no frequency", [](TSyncMachineData& d) { d.Freq = 0; }, "f (item 1) = 0 is not a positive number: the per-unit base needs it"},
        {"Xd = Xd'", [](TSyncMachineData& d) { d.Xd1 = d.Xd; }, "Xd' (item 10) = 1.8 is not below Xd (item 7) = 1.8"},
        {"Xq' = Xq'' with a second q circuit", [](TSyncMachineData& d) { d.Xq2 = d.Xq1; },
         "Xq\" (item 13) = 0.55 is not below Xq' (item 11) = 0.55"},
        // Finite circuits of negative elements would make energy in the run.
        {"Xd' above Xd", [](TSyncMachineData& d) { d.Xd1 = 2.0; }, "Xd' (item 10) = 2 is not below Xd (item 7) = 1.8"},
        {"Xd'' above Xd'", [](TSyncMachineData& d) { d.Xd2 = 0.4; },
         "Xd\" (item 12) = 0.4 is not below Xd' (item 10) = 0.3"},
        {"leakage above Xq", [](TSyncMachineData& d) { d.Xl = 1.75; },
         "Xl (item 9) = 1.75 is above Xd\" (item 12) = 0.22"},
        {"leakage above Xq''", [](TSyncMachineData& d) { d.Xq2 = 0.1; }, "Xl (item 9) = 0.15 is above Xq\" (item 13) = 0.1"},
        {"efficiency above 1", [](TSyncMachineData& d) { d.Eff = 1.2; },
         "eff (item 6) = 1.2 is above 1: the stator resistance (1 - eff) Zb would be negative"},
    };
    // Every case starts from a fresh valid machine, so changes do not add up. One change can still
    // break several limits: Xl = 1.75 lies above all the subtransient and q-axis values, and the
    // message names Xd'', the first limit reported.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSyncMachineData d = machine(2, true);
        c.change(d);
        TSyncCircuitParams p;
        // Nonzero starting values show that a failure clears the result and does not merely leave
        // it untouched.
        p.Lad = p.Rf = p.Ra = 5;
        EXPECT_FALSE(CalcMachineCircuitParams(d, p));
        EXPECT_EQ(p.Lad, 0.0);
        EXPECT_EQ(p.Rf, 0.0);
        EXPECT_EQ(p.Ra, 0.0);
        EXPECT_EQ(p.L2q, 0.0);
        EXPECT_EQ(SyncCircuitFault(d), c.fault);
    }
    EXPECT_EQ(SyncCircuitFault(machine(2, true)), "");
    // Three circuits whose exact conversion fails fall back to the formulas.
    TSyncMachineData d = machine(3, false);
    // A zero Td2 defeats the exact conversion but not the formulas, which replace it by 1 ms; the
    // divisor 0.001 in the last check shows that.
    d.Td2 = 0;
    TSyncCircuitParams p;
    ASSERT_TRUE(CalcMachineCircuitParams(d, p));
    EXPECT_NEAR(p.Rf, (p.Lf + p.Lad) / d.Td1, 1e-12);
    EXPECT_NEAR(p.R1d, (p.L1d + p.Lad * (d.Xd1 - d.Xl) / (d.Xd - d.Xl)) / 0.001, 1e-9);
}

TEST(machine_circuit, TheComponentsDataItems)
{
    // Each item returns its own number plus 100, so a field filled from the wrong item shows which
    // one it took. Item 32 returns 2.6 and must give 3 circuits: cutting off the fraction would
    // give 2.
    const TSyncMachineData d = SyncMachineData([](int n) { return n == 32 ? 2.6 : 100.0 + n; }, true);
    const double got[] = {d.Freq, d.Voltage, d.Power, d.Eff, d.Xd, d.Xq, d.Xl, d.Xd1, d.Xq1, d.Xd2, d.Xq2,
                          d.Td1, d.Tq1, d.Td2, d.Tq2, d.FieldR};
    const int items[] = {1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 22};
    for (size_t i = 0; i < std::size(items); ++i)
        EXPECT_EQ(got[i], 100.0 + items[i]) << items[i];
    EXPECT_EQ(d.RotorCircuits, 3);
    EXPECT_TRUE(d.ShortCircuitConstants);
}

} // namespace
