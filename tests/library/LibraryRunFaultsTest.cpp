// Small circuits of library members, run by the built-in solver as a circuit
// window runs them, for what a user found wrong: currents recorded a step
// behind beside the lines, averages across a change, data run as something
// else than typed, older card forms refused, phasor-only branches kept in
// the time loop, three-phase branches' currents named as going to ground.
#include "tests/library/LibraryRunFixture.h"

#include "deck/ZodFile.h"
#include "model/Traversal.h"
#include "model/components/Source.h"
#include "runs/window/LineCableLinks.h"
#include "runs/window/MachineCircuitLink.h"
#include "tests/support/TestFiles.h"

#include <QDate>

#include <gtest/gtest.h>

#include <complex>
#include <numbers>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace library_run_faults_test {

using namespace librun;

namespace {

class LibraryRun : public ::testing::Test {
protected:
    void SetUp() override { OpenLibrary(); }
    void TearDown() override { CloseLibrary(); }
};

double Peak(const std::vector<double>& v) {
    double p = 0;
    for (double x : v)
        p = std::max(p, std::fabs(x));
    return p;
}

// A 100 V, 50 Hz source on before t = 0 at E, 5 ohm from E to S (its current
// recorded); the line from S to R; 50 ohm from R to ground and, from 1 ms
// on, 20 ohm more through a switch (both currents recorded).
struct LineCase {
    const char* member;
    int phases;
    std::map<int, double> data;
    // Half of the line's capacitance per phase at each end, a diagonal
    // matrix (F), for the shunt current at the sending end.
    double halfC = 0;
    // The recorded current is the current into the line at the sending end
    // only (a travelling-wave line): the receiving side is not checked.
    bool sendingOnly = false;
};

} // namespace

// Kirchhoff's current law beside every kind of line element, at every
// recorded point: the steady state at t = 0, the steps before and after a
// closing at the receiving end.
TEST_F(LibraryRun, CurrentsBesideLinesKeepKirchhoffsLawAtEveryPoint) {
    const std::vector<LineCase> cases = {
        {"LINERL_1", 1, {{1, 2}, {2, 5}, {3, 1.5}}},
        {"LINERL_3", 3, {{1, 2}, {2, 0.5}, {3, 3}, {4, 0.2}, {5, 0.4}, {6, 1}, {7, 5}, {8, 1}, {9, 6}, {10, 0.5},
                         {11, 2}, {12, 7}, {13, 1.5}}},
        {"LINERL3S", 3, {{1, 3}, {2, 9}, {3, 1}, {4, 4}, {5, 2}}},
        {"LINERL6N", 6, {{1, 3}, {2, 9}, {3, 1}, {4, 4}, {5, 2}}},
        {"LINESY_6", 6, {{1, 3}, {2, 9}, {3, 1}, {4, 4}, {5, 2}}},
        // C 4 uF x 1.5: 3 uF at each end.
        {"LINEPI_1", 1, {{1, 2}, {2, 5}, {3, 4}, {4, 1.5}}, 3e-6},
        {"PI_CAB3S", 3, {{1, 0.5}, {2, 2}, {3, 4}, {4, 1.5}}, 3e-6},
        {"LINEZT_1", 1, {{1, 1e-4}, {2, 400}, {3, 2e-4}, {4, 50000}, {5, 2}}, 0, true},
    };
    const double dt = 1e-5;
    const int steps = 300;
    for (const LineCase& lc : cases) {
        SCOPED_TRACE(lc.member);
        Circuit c;
        const bool six = lc.phases == 6;
        // Six-phase members have two nodes a side, three phases each.
        std::vector<std::string> nodes = six ? std::vector<std::string>{"SA", "RA", "SB", "RB"}
                                             : std::vector<std::string>{"S", "R"};
        TRorazodComp* line = c.Add(lc.member, nodes, lc.data, 1);
        ASSERT_NE(line, nullptr);
        std::vector<std::string> send, recv;
        for (int n = 1; n <= line->NodeCount(); ++n) {
            const std::string t = line->GetNode(n)->Name.operator const QString&().toUpper().toStdString();
            for (const std::string& p : Circuit::Phases(*line, n))
                (t.find("IN") != std::string::npos ? send : recv).push_back(p);
        }
        ASSERT_EQ(send.size(), static_cast<std::size_t>(lc.phases));
        for (std::size_t k = 0; k < send.size(); ++k) {
            const std::string e = "E" + send[k];
            c.Add("AC1PH", {e}, {{2, 100}, {3, 50}, {4, -120.0 * static_cast<double>(k % 3) + 7.0 * static_cast<double>(k / 3)},
                                 {6, -1}});
            c.Add("RESISTOR", {e, send[k]}, {{1, 5}}, 1);
            c.Probe(send[k]);
            c.Add("RESISTOR", {recv[k], ""}, {{1, 50}}, 1);
            // The shunt's trapezoidal relation joins points a whole step
            // apart, which the averages after a change are not: the PI
            // sections run without the closing.
            c.Add("TSWITCH", {recv[k], "W" + recv[k]}, {{1, lc.halfC > 0 ? 1.0 : 1e-3}, {2, 2}}, 0);
            c.Add("RESISTOR", {"W" + recv[k], ""}, {{1, 20}}, 1);
        }
        const RunResult r = c.Run(dt, steps);
        ASSERT_TRUE(r.Refused.empty()) << r.Refused;
        ASSERT_FALSE(r.Failed) << r.Log;
        for (std::size_t k = 0; k < send.size(); ++k) {
            const auto fed = r.Series("i: E" + send[k] + "-" + send[k]);
            const auto into = r.Series("i: " + send[k] + "-" + recv[k]);
            const auto load = r.Series("i: " + recv[k] + "-");
            const auto added = r.Series("i: W" + recv[k] + "-");
            const auto v = r.Series("v: " + send[k]);
            ASSERT_EQ(fed.size(), static_cast<std::size_t>(steps + 1));
            ASSERT_EQ(into.size(), fed.size());
            const double peak = Peak(fed);
            ASSERT_GT(peak, 0.5);
            for (std::size_t s = 0; s < fed.size(); ++s) {
                if (lc.halfC > 0) {
                    // The rest flows into the shunt half at the sending end,
                    // whose currents of two points follow the trapezoidal
                    // rule from the voltages.
                    if (s > 0) {
                        const double shunt = fed[s] - into[s] + fed[s - 1] - into[s - 1];
                        ASSERT_NEAR(shunt, 2 * lc.halfC / dt * (v[s] - v[s - 1]), 2e-5 * peak) << "step " << s;
                    }
                    continue;
                }
                ASSERT_NEAR(fed[s], into[s], 2e-5 * peak) << "sending end, step " << s;
                if (!lc.sendingOnly) {
                    const double out = load[s] + (added.empty() ? 0.0 : added[s]);
                    ASSERT_NEAR(into[s], out, 2e-5 * peak) << "receiving end, step " << s;
                }
            }
        }
    }
}

// Scatter removal averages only solutions of the state after a change: a
// resistive divider closed at a whole step, or a branch in series with a
// diode that went out, gives its own values at every point after it.
TEST_F(LibraryRun, ScatterRemovalDoesNotAverageAcrossAChange) {
    const double dt = 2e-5;
    {
        // 100 V across 5 ohm and 50 ohm; at 3 ms (step 150) 20 ohm more
        // from the midpoint through a systematic switch.
        Circuit c;
        c.Add("AC1PH", {"E"}, {{2, 100}, {3, 50}, {6, -1}});
        c.Add("RESISTOR", {"E", "M"}, {{1, 5}});
        c.Add("RESISTOR", {"M", ""}, {{1, 50}});
        c.Add("SYSTSWIT", {"M", "W"}, {{1, 0.003}, {2, 0.001}, {3, 10}});
        c.Add("RESISTOR", {"W", ""}, {{1, 20}});
        c.Probe("M");
        const RunResult r = c.Run(dt, 300);
        ASSERT_FALSE(r.Failed) << r.Log;
        const auto v = r.Series("v: M");
        ASSERT_EQ(v.size(), 301u);
        for (std::size_t s = 0; s < v.size(); ++s) {
            const double e = 100 * std::cos(2 * 3.141592653589793 * 50 * dt * static_cast<double>(s));
            // The point of the change itself shows the state before it.
            const double g = s <= 150 ? 1 / 50.0 : 1 / 50.0 + 1 / 20.0;
            ASSERT_NEAR(v[s], e / (1 + 5 * g), 1e-4 * 100) << "step " << s;
        }
    }
    {
        // A diode conducting in the steady state of a 50 Hz source goes
        // out at its current zero; the 10 ohm resistor in series carries
        // nothing from then on. The averages after it join the solutions
        // after it alone; the point the run interpolates back to inside the
        // step is the restart's, which the network solution at the change
        // gives it.
        Circuit c;
        c.Add("AC1PH", {"E"}, {{2, 100}, {3, 50}, {4, -60}, {6, -1}});
        c.Add("RESISTOR", {"E", "A"}, {{1, 10}}, 1);
        c.Add("DIODEN", {"A", "K"}, {{1, 0}, {4, 0.01}, {6, 1}});
        c.Add("RESISTOR", {"K", ""}, {{1, 100}}, 1);
        const RunResult r = c.Run(dt, 600);
        ASSERT_FALSE(r.Failed) << r.Log;
        const auto i = r.Series("i: E-A");
        ASSERT_EQ(i.size(), 601u);
        const double peak = Peak(i);
        ASSERT_GT(peak, 0.5);
        std::size_t out = 0;
        for (std::size_t s = 1; s < i.size() && !out; ++s)
            if (i[s - 1] > 0.01 * peak && std::fabs(i[s]) < 0.01 * peak)
                out = s;
        ASSERT_GT(out, 0u) << "the diode never went out";
        for (std::size_t s = out + 1; s < i.size() && s < out + 200; ++s)
            ASSERT_NEAR(i[s], 0.0, 1e-6 * peak) << "step " << s << ", the diode went out at step " << out;
    }
}

namespace {

struct Refusal {
    const char* member;
    std::vector<std::string> nodes;
    std::map<int, double> data;
    // Parts of the message.
    std::vector<const char*> says;
};

} // namespace

// Data the library's ranges do not hold are refused before the run, naming
// the component, the item and its range; a machine of an odd number of
// poles likewise.
TEST_F(LibraryRun, DataOutsideTheLibrarysRangesAreRefusedBeforeTheRun) {
    const std::vector<Refusal> refusals = {
        {"RLC", {"A", ""}, {{1, -5}}, {"C2 (RLC)", "data item 1 R = -5", "range 0.."}},
        {"TRAFO_S", {"A", "", "B", ""}, {{4, -0.5}, {5, 1}, {7, 1}}, {"(TRAFO_S)", "R_1 = -0.5", "range 0.."}},
        {"PULSE10", {"A"}, {{4, 1.5}}, {"(PULSE10)", "Width = 1.5", "range (0..1"}},
        {"DIODEN", {"A", ""}, {{1, 4}}, {"(DIODEN)", "Model = 4", "range 0..3"}},
        {"AC1PH", {"A"}, {{5, -1}}, {"(AC1PH)", "A1 = -1", "range 0..1"}},
        {"SM", {"A"}, {{4, 3}, {41, 1}}, {"C2", "number of poles (data 4), 3, is not an even whole number"}},
    };
    for (const Refusal& f : refusals) {
        SCOPED_TRACE(f.member);
        Circuit c;
        c.Add("RESISTOR", {"A", ""}, {{1, 10}});
        ASSERT_NE(c.Add(f.member, f.nodes, f.data), nullptr);
        const RunResult r = c.Run(1e-5, 10);
        ASSERT_FALSE(r.Refused.empty()) << "ran: " << r.Log.substr(0, 2000);
        for (const char* part : f.says)
            EXPECT_NE(r.Refused.find(part), std::string::npos) << r.Refused;
        EXPECT_TRUE(r.Names.empty());
    }
    // A probe's capture time below zero means no capture: it runs.
    Circuit c;
    c.Add("AC1PH", {"A"}, {{2, 10}, {6, -1}});
    c.Add("RESISTOR", {"A", ""}, {{1, 10}});
    c.Add("PROBE_V", {"A"}, {{3, -1}});
    EXPECT_TRUE(c.Run(1e-5, 10).Refused.empty());
}

// A1 of AC1PH is read as the engine's card reads it, as AC3PH's is: above 0
// the phase is a time in seconds (0.4 no longer rounds to degrees).
TEST_F(LibraryRun, BothAcSourcesReadA1AsTheEngineCardDoes) {
    Circuit c;
    c.Add("AC1PH", {"A"}, {{2, 100}, {3, 50}, {4, 0.001}, {5, 0.4}, {6, -1}});
    c.Add("RESISTOR", {"A", ""}, {{1, 10}});
    c.Add("AC3PH", {"B"}, {{2, 100}, {3, 50}, {4, 0.001}, {5, 0.4}, {6, -1}});
    for (const char* p : {"BA", "BB", "BC"})
        c.Add("RESISTOR", {p, ""}, {{1, 10}});
    c.Probe("A");
    c.Probe("BA");
    const RunResult r = c.Run(1e-4, 20);
    ASSERT_FALSE(r.Failed) << r.Log;
    const auto a = r.Series("v: A");
    const auto b = r.Series("v: BA");
    ASSERT_EQ(a.size(), 21u);
    for (std::size_t s = 0; s < a.size(); ++s) {
        const double t = 1e-4 * static_cast<double>(s);
        const double want = 100 * std::cos(2 * 3.141592653589793 * 50 * (t + 0.001));
        EXPECT_NEAR(a[s], want, 1e-4) << s;
        EXPECT_NEAR(b[s], want, 1e-4) << s;
    }
}

// The older card forms run as the members whose physics they are: RLC_D3 as
// RLCD3 with three equal legs, RLC_3X3 as RLC3; a bank's winding without
// resistance and inductance is ideal.
TEST_F(LibraryRun, OlderCardFormsAndIdealWindingsRun) {
    const auto run = [](const char* member, std::vector<std::string> nodes, std::map<int, double> data) {
        Circuit c;
        for (const char* p : {"SA", "SB", "SC"}) {
            const int k = p[1] - 'A';
            c.Add("AC1PH", {std::string("E") + p}, {{2, 100}, {3, 50}, {4, -120.0 * k}, {6, -1}});
            c.Add("RESISTOR", {std::string("E") + p, p}, {{1, 5}});
            c.Probe(p);
        }
        for (const char* p : {"RA", "RB", "RC"})
            c.Add("RESISTOR", {p, ""}, {{1, 50}});
        c.Add(member, std::move(nodes), data, 1);
        return c.Run(1e-5, 100);
    };
    const std::map<int, double> leg = {{1, 2}, {2, 5}, {3, 20}};
    std::map<int, double> legs;
    for (int k = 0; k < 3; ++k)
        for (const auto& [i, v] : leg)
            legs[3 * k + i] = v;
    const RunResult d3 = run("RLC_D3", {"S"}, leg);
    const RunResult delta = run("RLCD3", {"S"}, legs);
    ASSERT_TRUE(d3.Refused.empty()) << d3.Refused;
    ASSERT_FALSE(d3.Failed) << d3.Log;
    EXPECT_EQ(d3.Names, delta.Names);
    EXPECT_EQ(d3.Values, delta.Values);
    const RunResult x3 = run("RLC_3X3", {"S", "R"}, legs);
    const RunResult rlc3 = run("RLC3", {"S", "R"}, legs);
    ASSERT_TRUE(x3.Refused.empty()) << x3.Refused;
    EXPECT_EQ(x3.Names, rlc3.Names);
    EXPECT_EQ(x3.Values, rlc3.Values);
    // Both windings ideal, 10 kV to 4 kV, nothing across winding 1: the
    // open secondary is 0.4 times the primary.
    Circuit c;
    c.Add("AC3PH", {"P"}, {{2, 100}, {3, 50}, {6, -1}});
    c.Add("TRAYY_3", {"P", "S", "", ""}, {{6, 10}, {9, 4}});
    for (const char* p : {"SA", "SB", "SC"})
        c.Add("RESISTOR", {p, ""}, {{1, 1e6}});
    c.Probe("PA");
    c.Probe("SA");
    const RunResult r = c.Run(1e-5, 50);
    ASSERT_TRUE(r.Refused.empty()) << r.Refused;
    ASSERT_FALSE(r.Failed) << r.Log;
    const auto p = r.Series("v: PA");
    const auto s = r.Series("v: SA");
    ASSERT_EQ(p.size(), 51u);
    for (std::size_t k = 0; k < p.size(); ++k)
        EXPECT_NEAR(s[k], 0.4 * p[k], 1e-5) << k;
}

// RLC_PHASOR and PQU_PHASOR are part of the steady state alone; the
// currents of RLCY3 and RLCD3 are named by both ends of each leg.
TEST_F(LibraryRun, PhasorBranchesLeaveTheTimeLoopAndLegsAreNamedByTheirEnds) {
    for (const char* member : {"RLC_PHASOR", "PQU_PHASOR"}) {
        SCOPED_TRACE(member);
        Circuit c;
        c.Add("AC1PH", {"E"}, {{2, 100}, {3, 50}, {6, -1}});
        c.Add("RESISTOR", {"E", "A"}, {{1, 10}});
        // 10 mH; a load of 400 W and 300 var at 100 V.
        c.Add(member, {"A", ""}, std::string(member) == "RLC_PHASOR"
                                     ? std::map<int, double>{{1, 0}, {2, 10}, {3, 0}}
                                     : std::map<int, double>{{1, 400}, {2, 300}, {3, 100}},
              1);
        c.Probe("A");
        const RunResult r = c.Run(1e-4, 20);
        ASSERT_FALSE(r.Failed) << r.Log;
        const auto i = r.Series("i: A-");
        const auto v = r.Series("v: A");
        ASSERT_EQ(i.size(), 21u);
        // At t = 0 the steady state with the branch: a current, a voltage
        // below the source's; then no current, the source's voltage.
        EXPECT_GT(std::fabs(i[0]), 1.0);
        EXPECT_LT(std::fabs(v[0]), 99.0);
        for (std::size_t s = 1; s < i.size(); ++s) {
            EXPECT_EQ(i[s], 0.0) << s;
            EXPECT_NEAR(v[s], 100 * std::cos(2 * 3.141592653589793 * 50 * 1e-4 * static_cast<double>(s)), 1e-3) << s;
        }
    }
    Circuit c;
    c.Add("AC3PH", {"P"}, {{2, 100}, {3, 50}, {6, -1}});
    c.Add("RLCY3", {"P", "N"}, {{1, 10}, {4, 10}, {7, 10}}, 1);
    c.Add("RLCD3", {"P"}, {{1, 10}, {4, 10}, {7, 10}}, 1);
    c.Add("RESISTOR", {"N", ""}, {{1, 1}});
    const RunResult r = c.Run(1e-4, 2);
    ASSERT_FALSE(r.Failed) << r.Log;
    for (const char* name : {"i: PA-N", "i: PB-N", "i: PC-N", "i: PA-PB", "i: PB-PC", "i: PC-PA"})
        EXPECT_GE(r.Column(name), 0) << name << " among the recorded names";
}

namespace {

// The circuit's deck, as the window writes it; empty, with what the writer
// said in `said`, when it writes none.
std::string Deck(Circuit& c, std::string& said) { return c.Deck(said); }

// What the solver said when it refused or failed; empty when it ran.
std::string SolverRefusal(const RunResult& r)
{
    if (!r.Refused.empty())
        return r.Refused;
    return r.Failed ? r.Log : std::string();
}

using Cx = std::complex<double>;

// x = A^-1 b for a small complex system, by Gaussian elimination with
// partial pivoting.
std::vector<Cx> Solve(std::vector<std::vector<Cx>> a, std::vector<Cx> b)
{
    const std::size_t n = b.size();
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t p = k;
        for (std::size_t i = k + 1; i < n; ++i)
            if (std::abs(a[i][k]) > std::abs(a[p][k]))
                p = i;
        std::swap(a[k], a[p]);
        std::swap(b[k], b[p]);
        for (std::size_t i = k + 1; i < n; ++i) {
            const Cx f = a[i][k] / a[k][k];
            for (std::size_t j = k; j < n; ++j)
                a[i][j] -= f * a[k][j];
            b[i] -= f * b[k];
        }
    }
    std::vector<Cx> x(n);
    for (std::size_t k = n; k-- > 0;) {
        Cx s = b[k];
        for (std::size_t j = k + 1; j < n; ++j)
            s -= a[k][j] * x[j];
        x[k] = s / a[k][k];
    }
    return x;
}

} // namespace

// LINERL012's data are zero-, positive- and negative-sequence values: its
// phase impedance is F diag(Z0, Z1, Z2) F^-1 (F Fortescue's matrix), here
// fed on phase a alone so that every sequence flows. Its phase count left
// at 1, as an XML project leaves it, it still runs three phases. A zero-
// sequence resistance below the positive one makes the mutual resistances
// negative.
TEST_F(LibraryRun, SequenceValuesOfAThreePhaseRLBranchRunAsTyped) {
    const double r0 = 0.5, l0 = 9e-3, r1 = 1, l1 = 4e-3, length = 2;
    const double w = 2 * std::numbers::pi * 50;
    Circuit c;
    c.Add("AC1PH", {"E"}, {{2, 100}, {3, 50}, {6, -1}});
    c.Add("RESISTOR", {"E", "SA"}, {{1, 5}});
    c.Add("RESISTOR", {"SB", ""}, {{1, 5}});
    c.Add("RESISTOR", {"SC", ""}, {{1, 5}});
    TRorazodComp* line = c.Add("LINERL012", {"S", "R"}, {{1, r0}, {2, 1e3 * l0}, {3, r1}, {4, 1e3 * l1}, {5, r1},
                                                         {6, 1e3 * l1}, {7, length}});
    ASSERT_NE(line, nullptr);
    line->NumPhases = 1;
    for (const char* p : {"RA", "RB", "RC"})
        c.Add("RESISTOR", {p, ""}, {{1, 50}}, 1);
    const RunResult r = c.Run(1e-5, 2000);
    ASSERT_EQ(SolverRefusal(r), "");
    const Cx a = std::polar(1.0, 2 * std::numbers::pi / 3);
    const Cx f[3][3] = {{1, 1, 1}, {1, a * a, a}, {1, a, a * a}};
    const Cx z[3] = {length * Cx(r0, w * l0), length * Cx(r1, w * l1), length * Cx(r1, w * l1)};
    // F^-1 is conj(F)^T / 3.
    std::vector<std::vector<Cx>> loop(3, std::vector<Cx>(3));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k)
                loop[i][j] += f[i][k] * z[k] * std::conj(f[j][k]) / 3.0;
            if (i == j)
                loop[i][j] += 55.0;
        }
    const std::vector<Cx> current = Solve(loop, {100, 0, 0});
    const char* names[3] = {"i: RA-", "i: RB-", "i: RC-"};
    for (int p = 0; p < 3; ++p) {
        const auto i = r.Series(names[p]);
        ASSERT_EQ(i.size(), 2001u) << names[p];
        // The last period, with the steady state running on.
        for (std::size_t s = 0; s < i.size(); s += 37) {
            const double t = 1e-5 * static_cast<double>(s);
            EXPECT_NEAR(i[s], std::real(current[static_cast<std::size_t>(p)] * std::polar(1.0, w * t)), 2e-4)
                << names[p] << " at step " << s;
        }
    }
}

namespace {

struct BothRoads {
    const char* name;
    const char* member;
    std::vector<std::string> nodes;
    std::map<int, double> data;
    // What both roads say; empty when both take the data.
    const char* deckSays;
    const char* solverSays;
};

} // namespace

// Data that one road cannot hold as typed are refused by both, each naming
// the component and the items, or the difference is a ruling named in the
// table; data both hold run.
TEST_F(LibraryRun, BothRoadsRefuseWhatEitherCannotHold) {
    const std::vector<BothRoads> cases = {
        // A static branch has one impedance for both rotations: no R-L
        // matrix holds Z2 != Z1, and both roads refuse it by one text.
        {"negative-sequence R apart from the positive", "LINERL012", {"S", "R"}, {{5, 1.2}},
         "data item 3 R1 = 1 and data item 5 R2 = 1.2 differ", "data item 3 R1 = 1 and data item 5 R2 = 1.2 differ"},
        {"negative-sequence L apart from the positive", "LINERL012", {"S", "R"}, {{6, 1.5}},
         "data item 4 L1_XOPT = 1 and data item 6 L2_XOPT = 1.5 differ",
         "data item 4 L1_XOPT = 1 and data item 6 L2_XOPT = 1.5 differ"},
        {"sequence values alike", "LINERL012", {"S", "R"}, {{1, 0.5}, {3, 2}, {5, 2}}, "", ""},
        {"columns times a current multiplier not whole", "MOV", {"S", ""}, {{1, 136e3}, {3, 2}, {4, 1.4}},
         "Columns (data 3) times I_mult (data 4) is 2.8", "Columns times I_mult is 2.8"},
        {"columns times a current multiplier above the card's five columns", "MOV", {"S", ""},
         {{1, 136e3}, {3, 400}, {4, 300}}, "is 120000", "is 120000"},
        {"columns times a whole current multiplier", "MOV", {"S", ""}, {{1, 136e3}, {3, 2}, {4, 1.5}}, "", ""},
    };
    for (const BothRoads& k : cases) {
        SCOPED_TRACE(k.name);
        Circuit c;
        c.Add("AC1PH", {"E"}, {{2, 1000}, {3, 50}, {6, -1}});
        c.Add("RESISTOR", {"E", "S"}, {{1, 100}});
        c.Add("RESISTOR", {"R", ""}, {{1, 100}});
        TRorazodComp* comp = c.Add(k.member, k.nodes, k.data);
        ASSERT_NE(comp, nullptr);
        comp->Id = QStringLiteral("X1");
        std::string said;
        const std::string deck = Deck(c, said);
        const std::string solver = SolverRefusal(c.Run(1e-5, 20));
        if (*k.deckSays == 0) {
            EXPECT_FALSE(deck.empty()) << said;
        } else {
            EXPECT_TRUE(deck.empty());
            EXPECT_NE(said.find(k.deckSays), std::string::npos) << said;
            EXPECT_NE(said.find(k.member), std::string::npos) << said;
        }
        if (*k.solverSays == 0) {
            EXPECT_EQ(solver, "");
        } else {
            EXPECT_NE(solver.find(k.solverSays), std::string::npos) << solver;
            EXPECT_NE(solver.find("X1"), std::string::npos) << solver;
        }
    }
}

// An arrester of several columns: the engine's current multiplier (columns
// 76-80 of the card after the "5555." head) is Columns times I_mult, the
// multiplier the built-in solver runs: doubling the columns is doubling
// I_mult on both roads.
TEST_F(LibraryRun, AnArrestersColumnsReachTheCardsMultiplier) {
    const auto multiplier = [](std::map<int, double> data, std::vector<float>* current) {
        Circuit c;
        c.Add("AC1PH", {"E"}, {{2, 200e3}, {3, 50}, {6, -1}});
        c.Add("RESISTOR", {"E", "S"}, {{1, 100}}, 1);
        data[1] = 136e3;
        c.Add("MOV", {"S", ""}, data);
        std::string said;
        const std::string deck = Deck(c, said);
        const RunResult r = c.Run(1e-5, 2000);
        EXPECT_EQ(SolverRefusal(r), "");
        *current = r.Values;
        const auto head = deck.find(" 5555.");
        EXPECT_NE(head, std::string::npos) << said;
        if (head == std::string::npos)
            return std::string();
        const auto next = deck.find('\n', head) + 1;
        const std::string card = deck.substr(next, deck.find('\n', next) - next);
        return card.size() >= 80 ? card.substr(75, 5) : card;
    };
    std::vector<float> two, doubled;
    EXPECT_EQ(multiplier({{3, 2}, {4, 1}}, &two), "    2");
    EXPECT_EQ(multiplier({{3, 1}, {4, 2}}, &doubled), "    2");
    EXPECT_EQ(multiplier({{3, 3}, {4, 2}}, &doubled), "    6");
    multiplier({{3, 1}, {4, 2}}, &doubled);
    EXPECT_EQ(two, doubled);
}

namespace {

// The first component of `member` in the circuit.
TRorazodComp* FindMember(Circuit& c, const char* member)
{
    TCompScan scan(c.doc->RootList);
    while (TRorazodComp* comp = scan.Next())
        if (TRorazodComp::BareSupportName(comp->SupportName) == QLatin1String(member))
            return comp;
    return nullptr;
}

// The circuit written as an XML project and read back into another.
void ThroughXml(Circuit& from, Circuit& to)
{
    const QByteArray xml = from.doc->XmlProjectText(false);
    ASSERT_TRUE(to.doc->ReadXmlProjectText(xml, QStringLiteral("case.xml"), true))
        << to.ui.messages().join("|").toStdString();
}

} // namespace

// An XML project holds what the user typed, not what the program made of
// it: a surge the program fits (Fitting 1) is fitted to its typed times
// again, whatever parameters the file holds, as the dialog's OK fits it.
TEST_F(LibraryRun, AnXmlProjectsFittedSurgeFitsItsTypedTimes) {
    for (const char* member : {"HEIDLERF", "TWOEXPF"}) {
        SCOPED_TRACE(member);
        Circuit c;
        TRorazodComp* s = c.Add(member, {"A"});
        ASSERT_NE(s, nullptr);
        s->SetDataValue(s->DataCount(), 1);
        auto* source = dynamic_cast<TRorazodSource*>(s);
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(source->FitSurgeParameters(false));
        const double first = s->GetDataValue(9), second = s->GetDataValue(10);
        // What an older fit, or a hand-written file, left behind.
        s->SetDataValue(9, 3 * first);
        s->SetDataValue(10, 3 * second);
        c.Add("RESISTOR", {"A", ""}, {{1, 10}});
        Circuit back;
        ThroughXml(c, back);
        TRorazodComp* read = FindMember(back, member);
        ASSERT_NE(read, nullptr);
        EXPECT_NEAR(read->GetDataValue(9), first, 1e-6 * std::fabs(first));
        EXPECT_NEAR(read->GetDataValue(10), second, 1e-6 * std::fabs(second));
    }
}

// A hybrid transformer read from an XML project (which holds its test data
// and no model) runs as the one it was written from.
TEST_F(LibraryRun, AnXmlProjectsHybridTransformerRunsAsWritten) {
    const auto draw = [](Circuit& c) {
        c.Add("AC3PH", {"P"}, {{2, 326e3}, {3, 50}, {6, -1}});
        c.Add("XFMR", {"P", "S", "", "", "", "", "CORE", "YK"});
        for (const char* p : {"SA", "SB", "SC"})
            c.Add("RESISTOR", {p, ""}, {{1, 1e4}}, 1);
    };
    Circuit c;
    draw(c);
    const RunResult direct = c.Run(1e-5, 200);
    ASSERT_EQ(SolverRefusal(direct), "");
    Circuit written;
    draw(written);
    Circuit back;
    ThroughXml(written, back);
    const RunResult read = back.Run(1e-5, 200);
    ASSERT_EQ(SolverRefusal(read), "");
    ASSERT_EQ(read.Names, direct.Names);
    ASSERT_EQ(read.Values.size(), direct.Values.size());
    double peak = 0;
    for (float x : direct.Values)
        peak = std::max(peak, std::fabs(static_cast<double>(x)));
    ASSERT_GT(peak, 1.0);
    for (std::size_t k = 0; k < read.Values.size(); ++k)
        ASSERT_NEAR(read.Values[k], direct.Values[k], 1e-5 * peak) << k;
}

} // namespace library_run_faults_test
