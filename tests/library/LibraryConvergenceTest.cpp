// A member of each family, and every source wave, run at a step and at half
// of it against the continuous solution of its circuit
// (tests/tools/continuous_ref.py: the circuit's differential equations, a
// line's travelling waves, a switch at its own instant). The reference
// shares nothing with the solver's stepping, so the run's difference from
// it is the run's discretisation error, and halving the step must cut it
// as the trapezoidal rule's order says: four times, or twice where a wave
// jumps (a jump sampled at a step weighs half a step of it once), or twice
// where the network reads a control signal a step late. Lines
// travel in times that are no whole number of steps; a switch closes inside
// a step. A source's own node is the wave itself at either step, within the
// recording's single precision.
#include "tests/library/LibraryRunFixture.h"
#include "tests/library/ReferenceScript.h"

#include "model/components/Probe.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace library_convergence_test {

using namespace librun;

namespace {

struct OrderCase {
    const char* name;
    // The circuit drawn with the solver's members; `ref` gets the lines
    // the reference reads after "kind", "dt" and "steps".
    std::function<void(Circuit&, std::ostringstream& ref)> build;
    const char* kind;
    double dt;
    int steps;
    // The order the step's halving must show in every column.
    double order = 2;
    // Columns the wave itself is recorded in (a source's node): within the
    // recording's single precision at either step, whatever the order.
    std::vector<std::string> exact = {};
    double exactTolerance = 2e-6;
    // Off where the changes come twice a half cycle: the half-step average
    // after a change is the trapezoid's remedy for oscillations, and across
    // a mere corner of the solution it is off by a share of the step.
    bool scatterRemoval = true;
    // The first row compared.
    std::size_t firstRow = 0;
    // Columns of another order than `order`.
    std::map<std::string, double> orderOf = {};
};

// A sine from rest at t = 0: 100 sin(2 pi f t) on E1 behind RS into N1.
void SineFromRest(Circuit& c, std::ostringstream& ref, double hz, double rs) {
    c.Add("AC1PH", {"E1"}, {{2, 100}, {3, hz}, {4, -90}, {6, 0}});
    c.Add("RESISTOR", {"E1", "N1"}, {{1, rs}});
    ref << "set E 100\nset F " << Fmt(hz) << "\nset RS " << Fmt(rs) << '\n';
}

// An R-C low pass of the sine at N1, the node's voltage taken into the
// control system and integrated there (K/s, K = 1000/s) as the signal Y.
void IntegratedNode(Circuit& c, std::ostringstream& ref) {
    SineFromRest(c, ref, 50, 10);
    c.Add("CAPACITO", {"N1", ""}, {{1, 100}});
    c.Add("DREL_OUT", {"N1"}, {{1, 90}});
    c.Add("INTEGRAL", {"N1", "Y"}, {{1, 1000}});
    if (auto* probe = dynamic_cast<TRorazodProbe*>(c.Add("PROBE_T", {"Y"})))
        probe->SetMonitor(1, true);
    ref << "set C 100\nset K 1000\nycol t: Y\n";
}

// A source member on N1, 10 ohm to N2, C to ground.
OrderCase Wave(const char* name, std::map<int, double> data, double dt, int steps, double uf, double order = 2,
               double exactTolerance = 2e-6) {
    OrderCase k{name,
                [name, data, uf](Circuit& c, std::ostringstream& ref) {
                    TRorazodComp* m = c.Add(name, {"N1"}, data);
                    c.Add("RESISTOR", {"N1", "N2"}, {{1, 10}});
                    c.Add("CAPACITO", {"N2", ""}, {{1, uf}});
                    ref << "member " << name << "\ndata";
                    for (int i = 1; m && i <= m->DataCount(); ++i)
                        ref << ' ' << Fmt(m->GetDataValue(i));
                    ref << "\nset R 10\nset C " << Fmt(uf) << '\n';
                },
                "rc",
                dt,
                steps,
                order,
                {"v: N1"},
                exactTolerance};
    return k;
}

const std::vector<OrderCase>& Cases() {
    static const std::vector<OrderCase> cases = {
        // R-L-C branch: series R 2 ohm, L 5 mH, C 20 uF.
        {"RLC",
         [](Circuit& c, std::ostringstream& ref) {
             SineFromRest(c, ref, 50, 20);
             c.Add("RLC", {"N1", ""}, {{1, 2}, {2, 5}, {3, 20}});
             ref << "set R 2\nset L 5\nset C 20\n";
         },
         "rlc", 4e-5, 250},
        // Transformer: winding R-L, magnetising resistance, ratio 10:4.
        {"TRAFO_S",
         [](Circuit& c, std::ostringstream& ref) {
             SineFromRest(c, ref, 50, 5);
             c.Add("TRAFO_S", {"N1", "", "N2", ""}, {{3, 500}, {4, 0.5}, {5, 10}, {6, 10}, {7, 0.2}, {8, 5}, {9, 4}});
             c.Add("RESISTOR", {"N2", ""}, {{1, 50}});
             ref << "set RMAG 500\nset R1 0.5\nset L1 10\nset U1 10\nset R2 0.2\nset L2 5\nset U2 4\nset RL 50\n";
         },
         "xfmr", 4e-5, 250},
        // Lossless line of 400 ohm and 123.4 us (12.34 and 24.68 steps)
        // between 100 ohm and 1000 ohm, fed by a wave that starts smoothly
        // (a kink of the wave stays a kink at every arrival, and a step's
        // straight line across it is off by a share of the step).
        {"LINEZT_1",
         [](Circuit& c, std::ostringstream& ref) {
             TRorazodComp* m = c.Add("STANDLER", {"E1"}, {{1, 0}, {2, 20}, {3, 20e-6}, {4, 4}, {5, 0}});
             c.Add("RESISTOR", {"E1", "N1"}, {{1, 100}});
             ref << "member STANDLER\ndata";
             for (int i = 1; m && i <= m->DataCount(); ++i)
                 ref << ' ' << Fmt(m->GetDataValue(i));
             ref << "\nset RS 100\n";
             c.Add("LINEZT_1", {"N1", "N2"}, {{1, 0}, {2, 400}, {3, 1.234e-4}, {4, 1}, {5, 2}});
             c.Add("RESISTOR", {"N2", ""}, {{1, 1000}});
             ref << "set ZC 400\nset TAU 1.234e-4\nset RL 1000\n";
         },
         "line", 1e-5, 300},
        // A switch closing a third into a step (two thirds into the half
        // step: the same share of the trapezoid's error at both) onto
        // 10 ohm and 20 mH behind a source on since before t = 0.
        {"TSWITCH",
         [](Circuit& c, std::ostringstream& ref) {
             c.Add("AC1PH", {"E1"}, {{2, 100}, {3, 50}, {4, 10}, {6, -1}});
             c.Add("RESISTOR", {"E1", "N1"}, {{1, 5}});
             c.Add("TSWITCH", {"N1", "N2"}, {{1, 91 * 4e-5 / 3}, {2, 1}, {3, 0}});
             c.Add("RLC", {"N2", ""}, {{1, 10}, {2, 20}, {3, 0}});
             ref << "set E 100\nset F 50\nset DEG 10\nset RS 5\nset R 10\nset L 20\nset TC " << Fmt(91 * 4e-5 / 3) << '\n';
         },
         "switch", 4e-5, 250},
        // Piecewise-linear resistor across 20 uF, driven into its upper
        // segments: a change of segment at every crossing of 50 and 80 V,
        // each at its instant inside the step.
        {"NLINRES",
         [](Circuit& c, std::ostringstream& ref) {
             SineFromRest(c, ref, 50, 5);
             TRorazodComp* m = c.Add("NLINRES", {"N1", ""});
             const std::vector<double> points = {0.5, 50, 2, 80, 10, 100};
             if (m) {
                 m->Nonlin.SetPointCount(static_cast<int>(points.size() / 2));
                 for (std::size_t i = 0; i < points.size(); ++i) {
                     TValue v;
                     v.SetFloat(points[i]);
                     m->Nonlin.SetValue(static_cast<int>(i) + 1, v);
                 }
             }
             c.Add("CAPACITO", {"N1", ""}, {{1, 20}});
             ref << "set C 20\npoints";
             for (double p : points)
                 ref << ' ' << Fmt(p);
             ref << '\n';
         },
         "nonlin", 1e-5, 1000, 2, {}, 2e-6, false},
        // A diode of the exponential law (thermal voltage 1 V, 10 mA
        // saturation current, sampled at 0, 2, 4 and 6 V; 1 Mohm reverse)
        // across 100 uF behind the sine: it enters and leaves each sampled
        // segment, and blocks, at instants inside a step, over a whole cycle.
        // The largest error follows the entry into the steepest segment
        // (4 V, at 1.46149 ms): the step puts it a third into the step (two
        // thirds into the half step), where the one-time error of a change
        // inside a step is the same share at both. Scatter removal off, as
        // for NLINRES (its half-step average across a mere change of slope
        // is off by a share of the step).
        {"DIODEN",
         [](Circuit& c, std::ostringstream& ref) {
             SineFromRest(c, ref, 50, 50);
             TRorazodComp* m =
                 c.Add("DIODEN", {"N1", ""}, {{1, 2}, {2, 1}, {7, 1e6}, {8, 0.01}, {9, 6}, {10, 3}, {14, 0}});
             c.Add("CAPACITO", {"N1", ""}, {{1, 100}});
             ref << "set C 100\ndata";
             for (int i = 1; m && i <= m->DataCount(); ++i)
                 ref << ' ' << Fmt(m->GetDataValue(i));
             ref << '\n';
         },
         "diode", 1.4614946631569523e-3 / (146 + 1.0 / 3), 2000, 2, {}, 2e-6, false},
        // Control timing: the voltage of N1 (an R-C low pass of the sine)
        // taken into the control system as the signal of the node's name
        // and integrated there, K/s with K = 1000/s. The control system is
        // solved after the network within the step, so the integrator reads
        // the network of its own step: no lag on this road, second order
        // (the road back, a control signal into the network, reads the
        // step before).
        {"INTEGRAL",
         [](Circuit& c, std::ostringstream& ref) {
             IntegratedNode(c, ref);
         },
         "control", 4e-5, 250},
        // The road back: the integrator's output drives the network as a
        // voltage source (of the signal of its node's name) behind 10 ohm
        // onto 100 uF at N2. The network reads the control signal of the
        // step before (the control system is solved after it): a lag of one
        // step, first order at N2; N1 and the integrator stay second order.
        {"CTRL_VOLT",
         [](Circuit& c, std::ostringstream& ref) {
             IntegratedNode(c, ref);
             c.Add("CTRL_VOLT", {"Y", ""}, {{1, -1}, {2, 1000}});
             c.Add("RESISTOR", {"Y", "N2"}, {{1, 10}});
             c.Add("CAPACITO", {"N2", ""}, {{1, 100}});
             ref << "set RB 10\nset CB 100\n";
         },
         "controlback", 4e-5, 250, 2, {}, 2e-6, true, 0, {{"v: N2", 1}}},
        // Initial states a member imposes: a capacitor of 30 V and an
        // inductor of 2 A, each discharging into 10 ohm. The capacitor's
        // state is the network's own (the typed current the one the
        // resistor takes), compared from t = 0 on. The inductor starts as
        // its cards state it, its node at the steady state's 0 V: the
        // trapezoidal rule taken on from there errs at the first order of
        // the step, from the first step on.
        {"CAP_U0",
         [](Circuit& c, std::ostringstream& ref) {
             c.Add("CAP_U0", {"N1", ""}, {{1, 20}, {2, 30}, {3, 0}, {4, -3}});
             c.Add("RESISTOR", {"N1", ""}, {{1, 10}});
             ref << "set U 30\nset R 10\nset C 20\n";
         },
         "discharge", 4e-5, 250},
        {"IND_I0",
         [](Circuit& c, std::ostringstream& ref) {
             c.Add("IND_I0", {"N1", ""}, {{1, 10}, {2, 2}});
             c.Add("RESISTOR", {"N1", ""}, {{1, 10}});
             ref << "set U -20\nset R 10\nset L 10\n";
         },
         "discharge", 4e-5, 250, 1, {}, 2e-6, true, 1},
        // Every source wave, into 10 ohm and a capacitor; a corner a third
        // into a step. A fitted Standler wave of a tail twice its front:
        // (t/tau)^2.26 starts smoothly (one of a tail ten times its front
        // starts as t^0.1, which no step follows at second order).
        Wave("AC1PH", {{2, 100}, {3, 50}, {4, -90}, {6, 0}}, 4e-5, 250, 100),
        Wave("DC1PH", {{2, 12}, {3, 1e-3}, {4, 6e-3}}, 4e-5, 250, 20, 1),
        Wave("RAMP", {{2, 50}, {3, 100 * 4e-5 / 3 - 2e-4}, {4, 2e-4}, {5, 0}}, 4e-5, 250, 20),
        Wave("SLOPE_RA", {{2, 10}, {3, 85 * 4e-5 / 3 - 1e-4}, {4, 4}, {5, 2e-3}, {6, 1e-4}, {7, 0}}, 4e-5, 250, 20),
        Wave("SAW10", {{2, 5}, {3, 2e-3}, {4, 2e-4}}, 4e-5, 250, 20, 1),
        Wave("PULSE10", {{2, 5}, {3, 2e-3}, {4, 0.3}, {5, 2e-4}}, 4e-5, 250, 20, 1),
        Wave("SURGE", {{2, 1000}, {3, -1.4e4}, {4, -4.9e6}, {5, 0}}, 2e-7, 250, 0.05),
        Wave("HEIDLER", {{1, 0}, {2, 1000}, {3, 2e-6}, {4, 50e-6}, {5, 10}, {6, 0}}, 2e-7, 250, 0.05),
        Wave("STANDLER", {{1, 0}, {2, 1000}, {3, 1e-6}, {4, 5}, {5, 0}}, 2e-7, 250, 0.05),
        Wave("TWOEXPF", {{1, 0}, {2, 1000}, {3, 1.2e-6}, {4, 50e-6}}, 2e-7, 250, 0.05, 2, 2e-5),
        Wave("HEIDLERF", {{1, 0}, {2, 1000}, {3, 8e-6}, {4, 20e-6}, {5, 10}}, 4e-7, 250, 0.1, 2, 2e-5),
        Wave("STANDLERF", {{1, 0}, {2, 1000}, {3, 250e-6}, {4, 500e-6}}, 1e-5, 250, 5, 2, 2e-5),
        Wave("CIGRE", {{1, 0}, {2, -31100}, {3, 3.83e-6}, {4, 77.5e-6}, {5, 2.43e10}}, 2e-7, 250, 0.05, 2, 2e-5),
    };
    return cases;
}

struct StepRun {
    RunResult result;
    std::string id;
};

class LibraryConvergence : public ::testing::Test {
protected:
    void SetUp() override { OpenLibrary(); }
    void TearDown() override { CloseLibrary(); }
};

} // namespace

TEST_F(LibraryConvergence, HalvingTheStepCutsTheErrorAsTheRuleSays) {
    std::vector<std::vector<StepRun>> runs;
    std::string text;
    for (const OrderCase& k : Cases()) {
        runs.emplace_back();
        for (int half = 0; half < 2; ++half) {
            const double dt = k.dt / (half ? 2 : 1);
            const int steps = k.steps * (half ? 2 : 1);
            Circuit c;
            std::ostringstream ref;
            ref.precision(17);
            StepRun r;
            r.id = std::string(k.name) + "_" + std::to_string(runs.size()) + "_" + std::to_string(half);
            ref << "case " << r.id << "\nkind " << k.kind << "\ndt " << Fmt(dt) << "\nsteps " << steps << '\n';
            k.build(c, ref);
            ref << "end\n";
            c.Probe("N1");
            if (std::string(k.kind) != "rlc" && std::string(k.kind) != "nonlin" && std::string(k.kind) != "diode" &&
                std::string(k.kind) != "control")
                c.Probe("N2");
            rz::solver::TRunSettings settings;
            settings.ScatterRemoval = k.scatterRemoval;
            r.result = c.Run(dt, steps, settings);
            text += ref.str();
            runs.back().push_back(std::move(r));
        }
    }
    const auto refs = RunReference("tests/tools/continuous_ref.py", text);
    for (std::size_t n = 0; n < runs.size(); ++n) {
        const OrderCase& k = Cases()[n];
        SCOPED_TRACE(k.name);
        double errors[2][8] = {};
        const Reference* ref0 = nullptr;
        for (int half = 0; half < 2; ++half) {
            const StepRun& r = runs[n][static_cast<std::size_t>(half)];
            ASSERT_TRUE(r.result.Refused.empty()) << r.result.Refused;
            ASSERT_FALSE(r.result.Failed) << r.result.Log.substr(0, 2000);
            const auto at = refs.find(r.id);
            ASSERT_NE(at, refs.end()) << "no reference for " << r.id;
            const Reference& ref = at->second;
            ref0 = &ref;
            ASSERT_EQ(ref.rows.size(), static_cast<std::size_t>(r.result.Rows));
            for (std::size_t c = 0; c < ref.names.size() && c < 8; ++c) {
                const std::vector<double> got = r.result.Series(ref.names[c]);
                ASSERT_EQ(got.size(), ref.rows.size()) << ref.names[c];
                double scale = 0, err = 0;
                for (std::size_t s = k.firstRow; s < got.size(); ++s) {
                    scale = std::max(scale, std::fabs(ref.rows[s][c + 1]));
                    err = std::max(err, std::fabs(got[s] - ref.rows[s][c + 1]));
                }
                errors[half][c] = err / scale;
            }
        }
        for (std::size_t c = 0; c < ref0->names.size() && c < 8; ++c) {
            const std::string& col = ref0->names[c];
            const bool exact = std::find(k.exact.begin(), k.exact.end(), col) != k.exact.end();
            const double e1 = errors[0][c], e2 = errors[1][c];
            const double order = std::log2(e1 / e2);
            std::cout << "[ order    ] " << k.name << " \"" << col << "\": " << e1 << " at dt, " << e2 << " at dt/2, ";
            if (exact)
                std::cout << "the wave itself\n";
            else
                std::cout << "order " << order << "\n";
            if (exact) {
                EXPECT_LE(e1, k.exactTolerance) << col << " is the wave itself";
                EXPECT_LE(e2, k.exactTolerance) << col << " is the wave itself";
                continue;
            }
            const auto own = k.orderOf.find(col);
            const double p = own == k.orderOf.end() ? k.order : own->second;
            EXPECT_GE(order, p - 0.3) << col << ": " << e1 << " at dt, " << e2 << " at dt/2";
            EXPECT_LE(order, p + 0.5) << col << ": " << e1 << " at dt, " << e2 << " at dt/2";
            EXPECT_LT(e2, 0.1) << col;
        }
    }
}

// The row at t = 0 is the state an inductor's cards give: the node at the
// steady state's 0 V beside the inductor's own 2 A; the first step takes
// the 2 A through the 10 ohm beside it, -20 V less the step's share.
TEST_F(LibraryConvergence, TheRowAtTimeZeroIsTheStateAnInductorsCardsGive) {
    Circuit c;
    c.Add("IND_I0", {"N1", ""}, {{1, 10}, {2, 2}});
    c.Add("RESISTOR", {"N1", ""}, {{1, 10}});
    c.Probe("N1");
    const RunResult r = c.Run(4e-5, 10);
    ASSERT_TRUE(r.Refused.empty()) << r.Refused;
    const std::vector<double> v = r.Series("v: N1");
    ASSERT_GT(v.size(), 1u);
    EXPECT_EQ(v[0], 0);
    // i = G v + h, h = 2 A from the cards, v/R + i = 0, G = dt/2L.
    const double g = 4e-5 / (2 * 0.01);
    EXPECT_NEAR(v[1], -2 / (0.1 + g), 1e-4);
}

// A gapped arrester on a DC source through 150 ohm: the gap flashes over at
// 1.2 V_ref inside a step, and the arrester then clamps where the
// resistor's current meets its characteristic (the power law through the
// points). The row at the end of the step of the flashover holds the
// conducting arrester: never above the clamp of the full source, never
// below the clamp at the source's value at the flashover (the flash
// level); a blend with the open gap's voltage would read above it. The
// first step follows the rule of any later one: the same circuit with the
// source on from the tenth step (t = 0 is the steady state, the source off
// in it: on from t = 0 it jumps in the first step) records the same row at
// its event.
TEST_F(LibraryConvergence, AFlashoverInsideTheFirstStepIsRecordedAsInAnyOther) {
    const double e = 200e3, r = 150, vref = 100e3, gap = 1.2, dt = 1e-7;
    const std::vector<double> points = {10, 90e3, 1000, 100e3};
    const double q = std::log(points[2] / points[0]) / std::log(points[3] / points[1]);
    const auto clamp = [&](double source) {
        double lo = points[1], hi = points[3];
        for (int k = 0; k < 200; ++k) {
            const double v = (lo + hi) / 2;
            ((source - v) / r > points[0] * std::pow(v / points[1], q) ? lo : hi) = v;
        }
        return (lo + hi) / 2;
    };
    const double full = clamp(e);
    const double atFlash = clamp(gap * vref);
    ASSERT_LT(atFlash, full);
    std::vector<double> eventRows;
    // The source's start (in steps) and the step it jumps in.
    for (const auto& [onAt, eventRow] : std::vector<std::pair<int, int>>{{0, 1}, {10, 10}}) {
        SCOPED_TRACE("source on at step " + std::to_string(onAt));
        Circuit c;
        c.Add("DC1PH", {"E"}, {{2, e}, {3, onAt * dt}, {4, 1}});
        c.Add("RESISTOR", {"E", "S"}, {{1, r}});
        TRorazodComp* m = c.Add("MOV", {"S", ""}, {{1, vref}, {2, gap}});
        ASSERT_NE(m, nullptr);
        m->Nonlin.SetPointCount(static_cast<int>(points.size() / 2));
        for (std::size_t i = 0; i < points.size(); ++i) {
            TValue v;
            v.SetFloat(points[i]);
            m->Nonlin.SetValue(static_cast<int>(i) + 1, v);
        }
        c.Probe("S");
        const RunResult res = c.Run(dt, eventRow + 20);
        ASSERT_TRUE(res.Refused.empty()) << res.Refused;
        ASSERT_FALSE(res.Failed) << res.Log;
        const std::vector<double> v = res.Series("v: S");
        ASSERT_EQ(v.size(), static_cast<std::size_t>(eventRow + 21));
        ASSERT_NE(res.Log.find("gap flashes over"), std::string::npos) << res.Log;
        for (int k = 0; k < eventRow; ++k)
            EXPECT_EQ(v[static_cast<std::size_t>(k)], 0) << "row " << k;
        const double atEvent = v[static_cast<std::size_t>(eventRow)];
        EXPECT_LE(atEvent, full * (1 + 1e-6));
        EXPECT_GE(atEvent, atFlash * (1 - 1e-6));
        for (std::size_t k = static_cast<std::size_t>(eventRow) + 1; k < v.size(); ++k)
            EXPECT_NEAR(v[k], full, 1e-5 * full) << "row " << k;
        eventRows.push_back(atEvent);
    }
    ASSERT_EQ(eventRows.size(), 2U);
    EXPECT_NEAR(eventRows[0], eventRows[1], 1e-6 * full);
}

} // namespace library_convergence_test
