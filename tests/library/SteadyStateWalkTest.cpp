// Steady states of more than one frequency, run by the built-in solver as a
// circuit window runs them: library members drawn with typed data (and
// every source member at its defaults), sources of two and three
// frequencies, direct currents and voltages, sources that switch on and off,
// networks of their own frequency, loads and lines. The recorded node
// voltages from t = 0 until the first switching are compared with the
// superposition of the network's phasor solutions, one per frequency, that
// tests/tools/superposition_ref.py computes from the branch laws; a steady
// state that cannot be had is refused with the sources or elements named.
#include "tests/library/LibraryRunFixture.h"

#include "model/ComponentLibrary.h"
#include "model/Template.h"
#include "services/ScriptedUiServices.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <cstdio>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace steady_state_walk_test {

using namespace librun;

namespace {

// A member as drawn, and what the reference reads of it (its branch laws
// and sources in the reference's terms, SI units).
struct Part {
    std::string member;
    std::vector<std::string> nodes;
    std::map<int, double> data;
    std::vector<std::string> reference;
    // The reference lines read off the drawn component (defaults and typed
    // data alike), in place of `reference`.
    std::function<std::vector<std::string>(const TRorazodComp&)> drawn = nullptr;
};

std::string Ground(const std::string& n) { return n.empty() ? "0" : n; }

Part Res(const std::string& a, const std::string& b, double ohm) {
    return {"RESISTOR", {a, b}, {{1, ohm}}, {"R " + Ground(a) + " " + Ground(b) + " " + Fmt(ohm)}};
}
Part Ind(const std::string& a, const std::string& b, double mh) {
    return {"INDUCTOR", {a, b}, {{1, mh}}, {"L " + Ground(a) + " " + Ground(b) + " " + Fmt(mh * 1e-3)}};
}
Part Cap(const std::string& a, const std::string& b, double uf) {
    return {"CAPACITO", {a, b}, {{1, uf}}, {"C " + Ground(a) + " " + Ground(b) + " " + Fmt(uf * 1e-6)}};
}
Part Rlc(const std::string& a, const std::string& b, double ohm, double mh, double uf) {
    return {"RLC", {a, b}, {{1, ohm}, {2, mh}, {3, uf}},
            {"RLC " + Ground(a) + " " + Ground(b) + " " + Fmt(ohm) + " " + Fmt(mh * 1e-3) + " " + Fmt(uf * 1e-6)}};
}
Part Pqu(const std::string& a, const std::string& b, double p, double q, double u) {
    return {"PQU", {a, b}, {{1, p}, {2, q}, {3, u}},
            {"PQU " + Ground(a) + " " + Ground(b) + " " + Fmt(p) + " " + Fmt(q) + " " + Fmt(u)}};
}
std::string Src(bool voltage, const std::string& a, const std::string& b, double amp, double hz, double deg,
                double start, double stop) {
    return std::string(voltage ? "V " : "I ") + Ground(a) + " " + Ground(b) + " " + Fmt(amp) + " " + Fmt(hz) + " " +
           Fmt(deg) + " " + Fmt(start) + " " + Fmt(stop);
}
// AC1PH: 1 type (-1 current), 2 amplitude, 3 frequency, 4 angle, 5 A1 (0:
// degrees), 6 start, 7 stop.
Part Ac(const std::string& a, double amp, double hz, double deg, double start = -1, double stop = 1000,
        bool current = false) {
    return {"AC1PH", {a}, {{1, current ? -1 : 0}, {2, amp}, {3, hz}, {4, deg}, {5, 0}, {6, start}, {7, stop}},
            {Src(!current, a, "", amp, hz, deg, start, stop)}};
}
// AC1PHUG: 1 amplitude, 2 frequency, 3 angle, 4 A1, 5 start, 6 stop; the
// first node positive.
Part AcUg(const std::string& a, const std::string& b, double amp, double hz, double deg, double start = -1,
          double stop = 1000) {
    return {"AC1PHUG", {a, b}, {{1, amp}, {2, hz}, {3, deg}, {4, 0}, {5, start}, {6, stop}},
            {Src(true, a, b, amp, hz, deg, start, stop)}};
}
// DC1PH: 1 type, 2 value, 3 start, 4 stop.
Part Dc(const std::string& a, double value, double start = -1, double stop = 1000, bool current = false) {
    return {"DC1PH", {a}, {{1, current ? -1 : 0}, {2, value}, {3, start}, {4, stop}},
            {Src(!current, a, "", value, 0, 0, start, stop)}};
}
// DC1PHUG: 1 value, 2 start, 3 stop.
Part DcUg(const std::string& a, const std::string& b, double value, double start = -1, double stop = 1000) {
    return {"DC1PHUG", {a, b}, {{1, value}, {2, start}, {3, stop}}, {Src(true, a, b, value, 0, 0, start, stop)}};
}

struct Case {
    const char* name;
    std::vector<Part> parts;
    std::vector<std::string> nodes;
    // Compared from t = 0 up to this time (the first switching after 0).
    double until = 0.04;
    // The run is refused, its message holding these words.
    const char* refused = nullptr;
    // A warning holds these words.
    const char* warned = nullptr;
};

struct Phasor {
    double hz;
    std::complex<double> v;
};

struct Expected {
    std::map<std::string, std::vector<Phasor>> phasors;
    std::string nosteady;
    double At(const std::string& node, double t) const {
        double x = 0;
        const auto it = phasors.find(node);
        if (it != phasors.end())
            for (const Phasor& p : it->second)
                x += (p.v * std::polar(1.0, 2 * std::numbers::pi * p.hz * t)).real();
        return x;
    }
};

// The reference of every case: its lines (a drawn part's read off its
// component) as the cases give them.
std::map<std::string, Expected> Reference(const std::vector<Case>& cases,
                                          const std::vector<std::vector<const TRorazodComp*>>& drawn) {
    std::string text;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        text += std::string("case ") + c.name + "\nfreq 50\n";
        for (std::size_t k = 0; k < c.parts.size(); ++k) {
            const Part& p = c.parts[k];
            for (const std::string& line : p.drawn ? p.drawn(*drawn[i][k]) : p.reference)
                text += line + "\n";
        }
        for (const std::string& n : c.nodes)
            text += "node " + n + "\n";
        text += "end\n";
    }
    testsupport::TempDir dir;
    // Case names hold blanks: the reference takes the first word.
    std::string numbered;
    {
        std::istringstream in(text);
        int k = 0;
        for (std::string line; std::getline(in, line);)
            numbered += (line.rfind("case ", 0) == 0 ? "case " + std::to_string(k++) : line) + "\n";
    }
    testsupport::writeFile(dir / "cases.txt", numbered);
    std::string out;
    EXPECT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/superposition_ref.py").string(),
                                       (dir / "cases.txt").string()},
                                      &out, false),
              0)
        << out;
    std::map<std::string, Expected> refs;
    Expected* cur = nullptr;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string key;
        f >> key;
        if (key == "case") {
            int k = 0;
            f >> k;
            cur = &refs[cases[static_cast<std::size_t>(k)].name];
        } else if (cur && key == "phasor") {
            std::string node;
            double hz = 0, re = 0, im = 0;
            f >> node >> hz >> re >> im;
            cur->phasors[node].push_back({hz, {re, im}});
        } else if (cur && key == "nosteady") {
            cur->nosteady = line.substr(9);
        }
    }
    return refs;
}

class SteadyStateWalk : public ::testing::Test {
protected:
    void SetUp() override { OpenLibrary(); }
    void TearDown() override { CloseLibrary(); }
};

// Runs every case and holds it to its reference.
void Walk(const std::vector<Case>& cases) {
    std::vector<std::unique_ptr<Circuit>> circuits;
    std::vector<std::vector<const TRorazodComp*>> drawn;
    for (const Case& c : cases) {
        circuits.push_back(std::make_unique<Circuit>());
        drawn.emplace_back();
        for (const Part& p : c.parts) {
            const TRorazodComp* comp = circuits.back()->Add(p.member, p.nodes, p.data);
            ASSERT_NE(comp, nullptr) << c.name << ": " << p.member;
            drawn.back().push_back(comp);
        }
        for (const std::string& n : c.nodes)
            circuits.back()->Probe(n);
    }
    const std::map<std::string, Expected> refs = Reference(cases, drawn);
    constexpr double dt = 1e-5;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Circuit& circuit = *circuits[i];
        const int steps = std::max(1, static_cast<int>(std::lround(c.until / dt)));
        const RunResult r = circuit.Run(dt, steps);
        std::string said = r.Refused;
        for (const std::string& m : r.Messages)
            said += "\n" + m;
        if (c.refused) {
            EXPECT_TRUE(!r.Refused.empty() || r.Failed) << "not refused";
            EXPECT_NE(said.find(c.refused), std::string::npos) << said;
            EXPECT_EQ(r.Rows, 0);
            continue;
        }
        ASSERT_TRUE(r.Refused.empty()) << r.Refused;
        ASSERT_FALSE(r.Failed) << said << "\n" << r.Log.substr(0, 3000);
        EXPECT_EQ(r.Log.find("Different subcircuit frequencies"), std::string::npos);
        if (c.warned) {
            std::string all;
            for (const std::string& w : r.Warnings)
                all += w + "\n";
            EXPECT_NE(all.find(c.warned), std::string::npos) << all;
        }
        const auto ref = refs.find(c.name);
        ASSERT_NE(ref, refs.end());
        ASSERT_TRUE(ref->second.nosteady.empty()) << ref->second.nosteady;
        double scale = 0;
        for (const std::string& n : c.nodes)
            for (int k = 0; k <= steps; ++k)
                scale = std::max(scale, std::fabs(ref->second.At(n, k * dt)));
        ASSERT_GT(scale, 0);
        for (const std::string& n : c.nodes) {
            const std::vector<double> v = r.Series("v: " + n);
            ASSERT_EQ(static_cast<int>(v.size()), steps + 1) << n;
            // The start is the steady state itself; the cycles after it
            // differ from the continuous waves by the trapezoidal rule's
            // error alone.
            EXPECT_NEAR(v[0], ref->second.At(n, 0), 2e-6 * scale) << n << " at t = 0";
            double worst = 0, at = 0;
            // The last row is at the first switching.
            for (int k = 1; k < steps; ++k) {
                const double e = std::fabs(v[static_cast<std::size_t>(k)] - ref->second.At(n, k * dt));
                if (e > worst)
                    worst = e, at = k * dt;
            }
            EXPECT_LT(worst, 2e-3 * scale) << n << " worst at t = " << at;
        }
    }
}

} // namespace

TEST_F(SteadyStateWalk, SourcesOfSeveralFrequenciesAndDirectCurrentStartInTheirSteadyState) {
    // Two voltage sources on one node add their values: the reference has
    // them in series through a node of its own.
    Part harmonicOnN1 = Ac("N1", 10, 250, 40);
    harmonicOnN1.reference = {Src(true, "N1", "X1", 10, 250, 40, -1, 1000)};
    Part mainOnX1 = Ac("N1", 100, 50, 0);
    mainOnX1.reference = {Src(true, "X1", "", 100, 50, 0, -1, 1000)};
    Part ramp{"RAMP", {"N3"}, {{1, 0}, {2, 20}, {3, 1e-3}, {4, -1}, {5, 1000}}, {Src(true, "N3", "", 20, 0, 0, -1, 1000)}};
    const std::vector<Case> cases = {
        // 10 A at 250 Hz into a filter tuned to it: 2000 V of it at N2.
        {"harmonic current into a tuned filter",
         {Ac("N1", 100, 50, 0), Ind("N1", "N2", 4), Cap("N2", "", 101.3), Res("N2", "", 200),
          Ac("N2", 10, 250, 0, -1, 1000, true)},
         {"N1", "N2"}},
        {"harmonic current at 150 Hz",
         {Ac("N1", 100, 50, 0), Ind("N1", "N2", 4), Cap("N2", "", 101.3), Res("N2", "", 200),
          Ac("N2", 10, 150, 30, -1, 1000, true)},
         {"N2"}},
        {"three frequencies",
         {Ac("N1", 100, 50, 30), Res("N1", "N2", 1), Ind("N2", "N3", 5), Rlc("N3", "", 10, 20, 100),
          Ac("N3", 5, 250, -40, -1, 1000, true), Ac("N2", 3, 350, 75, -1, 1000, true)},
         {"N2", "N3"}},
        {"floating 250 Hz source in series",
         {Ac("N1", 100, 50, 0), AcUg("N2", "N1", 10, 250, 20), Res("N2", "N3", 3), Ind("N3", "", 20)},
         {"N2", "N3"}},
        {"two voltage sources on one node", {mainOnX1, harmonicOnN1, Res("N1", "N2", 5), Ind("N2", "", 10)}, {"N1", "N2"}},
        {"direct current into the middle node",
         {Ac("N1", 100, 50, 0), Res("N1", "N2", 2), Ind("N2", "N3", 10), Res("N3", "", 10),
          Dc("N2", 3, -1, 1000, true)},
         {"N2", "N3"}},
        {"direct voltage behind a capacitor",
         {Ac("N1", 100, 50, 0), Res("N1", "N2", 5), DcUg("N3", "N2", 30), Cap("N3", "N4", 20), Res("N4", "", 50)},
         {"N2", "N3", "N4"}},
        {"direct voltage into an inductor behind a resistor",
         {Ac("N1", 100, 50, 0), Res("N1", "N2", 5), Ind("N2", "", 30), Dc("N3", 20), Res("N3", "N2", 4)},
         {"N2", "N3"}},
        {"ramp risen before t = 0",
         {Ac("N1", 100, 50, 0), Res("N1", "N2", 5), Ind("N2", "", 30), ramp, Res("N3", "N2", 4)},
         {"N2", "N3"}},
        // On before 0 and off at 15 ms; off before 0; on from 12 ms: the
        // steady state holds the first alone, up to the first switching.
        {"sources switched on and off",
         {Ac("N1", 100, 50, 0, -1, 0.015), Res("N1", "N2", 2), Rlc("N2", "", 10, 20, 0),
          Ac("N2", 5, 250, 0, -1, -0.5, true), Ac("N2", 7, 150, 0, 0.012, 1000, true)},
         {"N1", "N2"},
         0.012},
        {"a network of its own at 60 Hz with a 180 Hz injection",
         {Ac("N1", 100, 50, 0), Res("N1", "N2", 10), Ind("N2", "", 10), Ac("M1", 50, 60, 0), Res("M1", "M2", 5),
          Cap("M2", "", 50), Ac("M2", 2, 180, 0, -1, 1000, true)},
         {"N2", "M2"},
         0.05},
        // The load's L is sized at 50 Hz and taken at 250 Hz by the harmonic.
        {"load of given powers under a harmonic",
         {Ac("N1", 100, 50, 0), Res("N1", "N2", 1), Pqu("N2", "", 400, 300, 100), Ac("N2", 2, 250, 0, -1, 1000, true)},
         {"N2"}},
        {"capacitive load under a harmonic",
         {Ac("N1", 100, 50, 0), Res("N1", "N2", 1), Pqu("N2", "", 400, -300, 100), Ac("N2", 2, 250, 0, -1, 1000, true)},
         {"N2"}},
        {"PI section and lossless line under a harmonic",
         {Ac("N1", 100, 50, 0), Res("N1", "N2", 2),
          {"LINEPI_1", {"N2", "N3"}, {{1, 1.5}, {2, 12}, {3, 2}, {4, 1}}, {"PI N2 N3 1.5 0.012 2e-6"}},
          {"LINEZT_1", {"N3", "N4"}, {{1, 0}, {2, 300}, {3, 1.234e-4}, {4, 1}, {5, 2}, {6, 0}}, {"LINE N3 N4 300 1.234e-4"}},
          Res("N4", "", 100), Ac("N4", 1, 250, 0, -1, 1000, true), Dc("N4", 0.5, -1, 1000, true)},
         {"N2", "N3", "N4"}},
    };
    Walk(cases);
}

namespace {

// Degrees of a phase item, given in degrees or (unit item above 0) seconds.
double Degrees(double phase, double unit, double hz) { return unit > 0 ? phase * 360 * hz : phase; }

// What a source member drives the network with, read off its data as the
// members' tables give them: the reference's lines, or none when the
// member's waveform has no steady state (then it is off for the reference,
// which holds for t = 0 alone).
using Reading = std::function<std::vector<std::string>(const TRorazodComp&, const std::vector<std::string>& at)>;

struct SourceMember {
    const char* member;
    // Its nodes: one grounded terminal on N2, or a floating pair N4-N2.
    bool floating;
    std::map<int, double> typed;
    Reading read;
    // The typed waveform has no steady state: the run says so.
    bool transient = false;
    // Why the member has no case.
    const char* skipped = nullptr;
    // At its defaults it is on before t = 0 (else it starts at 0 or later).
    bool onByDefault = false;
    // Its typed waveform is 0 at t = 0 (a sawtooth's tooth begins there):
    // the network at rest is its state, and nothing is said.
    bool zeroAtStart = false;
};

} // namespace

// Every source member of the library, at its defaults and at typed data,
// beside a 50 Hz network it is not of: on before t = 0 it is superposed
// (sinusoidal of another frequency, a direct value, a ramp that has risen),
// otherwise the network starts without it and, where it was on before t = 0
// with a waveform that has none, the run notes that it has no steady state.
TEST_F(SteadyStateWalk, EverySourceMemberAtItsDefaultsAndTypedData) {
    const auto d = [](const TRorazodComp& c, int i) { return c.GetDataValue(i); };
    const auto line = [](bool voltage, const std::vector<std::string>& at, double amp, double hz, double deg,
                         double start, double stop) {
        return Src(voltage, at[0], at.size() > 1 ? at[1] : "", amp, hz, deg, start, stop);
    };
    const Reading ac1ph = [&](const TRorazodComp& c, const std::vector<std::string>& at) {
        return std::vector<std::string>{
            line(d(c, 1) >= 0, at, d(c, 2), d(c, 3), Degrees(d(c, 4), d(c, 5), d(c, 3)), d(c, 6), d(c, 7))};
    };
    const Reading ac1phug = [&](const TRorazodComp& c, const std::vector<std::string>& at) {
        return std::vector<std::string>{
            line(true, at, d(c, 1), d(c, 2), Degrees(d(c, 3), d(c, 4), d(c, 2)), d(c, 5), d(c, 6))};
    };
    // Grounded: 2 amplitude (19: 0 peak, 1 RMS, 2 RMS line to line), 5
    // frequency, 6 angle (17 its unit), 11 start, 14 stop; one phase on the
    // terminal, or (18 = 1) a balanced set on its phases A, B and C, B
    // lagging by 120 degrees.
    const Reading acsource = [&](const TRorazodComp& c, const std::vector<std::string>& at) {
        const double unit = std::nearbyint(d(c, 19));
        const double amp = d(c, 2) * (unit > 0 ? std::sqrt(2.0) : 1.0) / (unit == 2 ? std::sqrt(3.0) : 1.0);
        const double deg = Degrees(d(c, 6), d(c, 17), d(c, 5));
        if (std::nearbyint(d(c, 18)) == 0)
            return std::vector<std::string>{line(d(c, 1) >= 0, at, amp, d(c, 5), deg, d(c, 11), d(c, 14))};
        std::vector<std::string> out;
        for (int j = 0; j < 3; ++j)
            out.push_back(Src(d(c, 1) >= 0, std::string("P") + "ABC"[j], "", amp, d(c, 5), deg - 120.0 * j, d(c, 11),
                              d(c, 14)));
        return out;
    };
    const Reading ac3ph = [&](const TRorazodComp& c, const std::vector<std::string>&) {
        std::vector<std::string> out;
        for (int j = 0; j < 3; ++j)
            out.push_back(Src(d(c, 1) >= 0, std::string("P") + "ABC"[j], "", d(c, 2), d(c, 3),
                              Degrees(d(c, 4), d(c, 5), d(c, 3)) - 120.0 * j, d(c, 6), d(c, 7)));
        return out;
    };
    const Reading dc1ph = [&](const TRorazodComp& c, const std::vector<std::string>& at) {
        return std::vector<std::string>{line(d(c, 1) >= 0, at, d(c, 2), 0, 0, d(c, 3), d(c, 4))};
    };
    const Reading dc1phug = [&](const TRorazodComp& c, const std::vector<std::string>& at) {
        return std::vector<std::string>{line(true, at, d(c, 1), 0, 0, d(c, 2), d(c, 3))};
    };
    // Risen before t = 0 it holds its amplitude.
    const Reading ramp = [&](const TRorazodComp& c, const std::vector<std::string>& at) {
        const bool risen = d(c, 4) + d(c, 3) <= 0;
        return std::vector<std::string>{line(d(c, 1) >= 0, at, d(c, 2), 0, 0, risen ? d(c, 4) : 0, d(c, 5))};
    };
    // No steady state: off for the reference.
    const Reading none = [](const TRorazodComp&, const std::vector<std::string>&) { return std::vector<std::string>{}; };
    const std::vector<SourceMember> members = {
        {"AC1PH", false, {{1, -1}, {2, 4}, {3, 250}, {4, 30}}, ac1ph, false, nullptr, true},
        {"AC1PHUG", true, {{1, 6}, {2, 150}, {3, 1e-3}, {4, 1}}, ac1phug, false, nullptr, true},
        {"AC3PH", false, {{2, 20}, {3, 250}, {4, 15}}, ac3ph, false, nullptr, true},
        {"ACSOURCE", false, {{1, -1}, {2, 3}, {5, 350}, {6, -60}, {19, 1}}, acsource, false, nullptr, true},
        {"ACSRCMOD", false, {{1, -1}, {2, 3}, {5, 250}, {6, 45}}, acsource, false, nullptr, true},
        {"DC1PH", false, {{1, -1}, {2, 3}, {3, -1}}, dc1ph},
        {"DC1PHUG", true, {{1, 7}, {2, -0.5}}, dc1phug},
        {"RAMP", false, {{2, 9}, {3, 2e-3}, {4, -0.1}}, ramp},
        {"SLOPE_RA", false, {{6, -1e-3}}, none, true},
        {"SAW10", false, {{4, -5e-3}}, none, true, nullptr, false, true},
        {"PULSE10", false, {{5, -5e-3}}, none, true},
        {"SURGE", false, {{5, -1e-5}}, none, true},
        {"HEIDLER", false, {{6, -1e-5}}, none, true},
        {"HEIDLERF", false, {{7, -1e-5}}, none, true},
        {"STANDLER", false, {{5, -1e-5}}, none, true},
        {"STANDLERF", false, {{6, -1e-5}}, none, true},
        {"TWOEXPF", false, {{6, -1e-5}}, none, true},
        {"CIGRE", false, {{6, -1e-5}}, none, true},
        {"TACSSOUR", false, {}, none, false, "its value is a control signal, which starts from the control system's own start"},
        {"CTRL_VOLT", true, {}, none, false, "its value is a control signal, which starts from the control system's own start"},
        {"SOUR_1", false, {}, none, false, "refused by the built-in solver: its waveform is the engine's"},
        {"TRAPCHRG", false, {}, none, false, "refused by the built-in solver: the trapped-charge source is the engine's"},
    };
    // Every source member of the archive is in the table.
    std::set<std::string> listed;
    for (const SourceMember& m : members)
        listed.insert(m.member);
    for (const std::string& name : ArchiveMembers()) {
        bool ok = false;
        ScriptedUiServices ui;
        const std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(ui, QString::fromStdString(name + ".sup"), true, ok);
        if (ok && t->Kind == 5) {
            EXPECT_TRUE(listed.count(name)) << name << " is a source member the walk does not hold";
        }
    }
    std::vector<Case> cases;
    std::vector<std::string> names;
    names.reserve(2 * members.size());
    for (const SourceMember& m : members) {
        if (m.skipped)
            continue;
        for (const bool typed : {false, true}) {
            names.push_back(std::string(m.member) + (typed ? " typed" : " at its defaults"));
            const std::vector<std::string> at = m.floating ? std::vector<std::string>{"N4", "N2"}
                                                           : std::vector<std::string>{"N2"};
            std::vector<std::string> nodes = m.floating ? at : std::vector<std::string>{"N2"};
            // The three-phase members are placed with their phases.
            const bool threePhase = std::string(m.member) == "AC3PH" || std::string(m.member) == "ACSOURCE";
            if (threePhase)
                nodes = {"P"};
            Case c{names.back().c_str(),
                   {Ac("N1", 100, 50, 0), Res("N1", "N2", 2), Ind("N2", "N3", 10), Res("N3", "", 10), Cap("N3", "", 50)},
                   {"N2", "N3"}};
            Part p{m.member, nodes, typed ? m.typed : std::map<int, double>{}, {}};
            const Reading read = m.read;
            p.drawn = [read, at](const TRorazodComp& comp) { return read(comp, at); };
            c.parts.push_back(p);
            if (m.floating)
                c.parts.push_back(Res("N4", "", 20));
            if (threePhase) {
                c.parts.push_back(Res("PA", "N3", 5));
                c.parts.push_back(Res("PB", "", 10));
                c.parts.push_back(Res("PC", "", 10));
                c.nodes = {"N2", "PA", "PB"};
            }
            // A waveform without a steady state, or one that starts at 0 or
            // later, makes the network's own transient after t = 0: the
            // start alone is compared.
            c.until = (typed ? !m.transient : m.onByDefault) ? 0.04 : 0;
            if (typed && m.transient && !m.zeroAtStart)
                c.warned = "its waveform has no steady state";
            cases.push_back(std::move(c));
        }
    }
    Walk(cases);
}

TEST_F(SteadyStateWalk, SteadyStatesThatCannotBeHadAreRefusedOrLeftOutByName) {
    const std::vector<Case> cases = {
        // A direct voltage across an inductor alone drives a current that
        // grows without end.
        {"direct voltage across an inductor",
         {Ac("N1", 100, 50, 0), Res("N1", "N2", 5), Dc("N3", 20), Ind("N3", "", 30)},
         {"N2"},
         0.01,
         "DC1PH C3, on before t = 0, has no steady state"},
        {"direct current into a capacitor",
         {Ac("N1", 100, 50, 0), Res("N1", "N2", 5), Dc("N3", 2, -1, 1000, true), Cap("N3", "", 30)},
         {"N2"},
         0.01,
         "DC1PH C3, on before t = 0, has no steady state"},
        // Its start is no sum of starts at each frequency.
        {"nonlinear inductor under a harmonic",
         {Ac("N1", 100, 50, 0), Res("N1", "N2", 5),
          {"NLININD", {"N2", ""}, {{1, 1}, {2, 0.5}}, {}}, Ac("N2", 1, 250, 0, -1, 1000, true)},
         {"N2"},
         0.01,
         "but NLININD C3, whose start is not the sum"},
        {"inductor with its own start under a harmonic",
         {Ac("N1", 100, 50, 0), Res("N1", "N2", 5), {"IND_I0", {"N2", ""}, {{1, 10}, {2, 1}}, {}},
          Ac("N2", 1, 250, 0, -1, 1000, true)},
         {"N2"},
         0.01,
         "but IND_I0 C3, whose start is not the sum"},
        // A direct value that cannot be superposed starts at t = 0, and the
        // run says so.
        // The gap of the nonlinear resistor is open in the steady state.
        {"direct current beside a nonlinear resistor",
         {Ac("N1", 100, 50, 0), Res("N1", "N2", 5), Ind("N2", "", 500), {"NLINRES", {"N2", ""}, {{1, 1e6}}, {}},
          {"DC1PH", {"N2"}, {{1, -1}, {2, 2}, {3, -1}, {4, 1000}}, {Src(false, "N2", "", 2, 0, 0, 0, 1000)}}},
         {"N2"},
         0,
         nullptr,
         "The direct current of DC1PH C5, on before t = 0, is left out of the steady state: NLINRES C4"},
        {"load flow beside a harmonic",
         {Ac("N1", 10000, 50, 0), Res("N1", "N2", 5), {"LF_PQ", {"N2"}, {{1, -0.1}, {2, 0}, {3, 1}, {5, 9}, {6, 11}}, {}},
          Ac("N2", 1, 250, 0, -1, 1000, true)},
         {"N2"},
         0.01,
         "250 Hz: AC1PH C4"},
    };
    Walk(cases);
}

namespace {

// A load flow: its members as drawn, and the power-flow reference's lines.
struct FlowCase {
    const char* name;
    std::vector<Part> parts;
    // Buses whose voltages, and lines (recorded currents "i: A-B") whose
    // power at A, are held to the reference.
    std::vector<std::string> buses;
    std::vector<std::pair<std::string, std::string>> flows;
    // The run is refused, its message holding these words.
    const char* refused = nullptr;
    // No power flow exists.
    bool none = false;
};

// A line of R and L (mH) between two buses, its current recorded.
Part Line(const std::string& a, const std::string& b, double ohm, double mh) {
    return {"RLC", {a, b}, {{1, ohm}, {2, mh}, {3, 0}}, {"line " + a + " " + b + " " + Fmt(ohm) + " " + Fmt(mh * 1e-3)}};
}
Part Slack(const std::string& at, double volts, double deg) {
    return {"AC1PH", {at}, {{1, 0}, {2, volts}, {3, 50}, {4, deg}, {6, -1}}, {"slack " + at + " " + Fmt(volts) + " " + Fmt(deg)}};
}
// LF_PQ: P and Q in MW and MVAr, the voltage range in kV; LF_UP: U in kV,
// P; LF_TQ: the angle, Q. One phase; the voltage buses with sources of
// their own.
Part BusPQ(const std::string& at, double mw, double mvar, double umin = 9, double umax = 11) {
    return {"LF_PQ", {at}, {{1, mw}, {2, mvar}, {3, 1}, {4, 0}, {5, umin}, {6, umax}},
            {"pq " + at + " " + Fmt(mw * 1e6) + " " + Fmt(mvar * 1e6)}};
}
Part BusUP(const std::string& at, double kv, double mw, double phimin = 0, double phimax = 0) {
    return {"LF_UP", {at}, {{1, kv}, {2, mw}, {3, 1}, {4, 1}, {5, phimin}, {6, phimax}},
            {"pv " + at + " " + Fmt(kv * 1e3) + " " + Fmt(mw * 1e6)}};
}
Part BusTQ(const std::string& at, double deg, double mvar, double umin = 9, double umax = 11) {
    return {"LF_TQ", {at}, {{1, deg}, {2, mvar}, {3, 1}, {4, 1}, {5, umin}, {6, umax}},
            {"tq " + at + " " + Fmt(deg) + " " + Fmt(mvar * 1e6)}};
}

// The phasor (peak, x(t) = Re(X e^(jwt))) of the first period of 50 Hz.
std::complex<double> FirstPeriod(const std::vector<double>& x, double dt) {
    const int n = static_cast<int>(std::lround(0.02 / dt));
    std::complex<double> sum;
    for (int k = 0; k < n && k < static_cast<int>(x.size()); ++k)
        sum += x[static_cast<std::size_t>(k)] * std::polar(1.0, -2 * std::numbers::pi * 50 * k * dt);
    return 2.0 / n * sum;
}

} // namespace

// Load flows of two to five buses with a slack source and load (PQ),
// voltage (PV, LF_UP) and angle (TQ) buses, one of them a load the network
// cannot carry: the bus voltages and line flows of the run's first period
// against Newton-Raphson's power flow of tests/tools/powerflow_ref.py, or
// the run ended at the load flow naming the buses and what is left of them.
TEST_F(SteadyStateWalk, LoadFlowsMeetTheirBusesOrEndNamingThem) {
    const std::vector<FlowCase> cases = {
        {"voltage bus behind a line",
         {Slack("S", 10000, 0), Line("S", "B", 1.5, 15), BusUP("B", 9.9, 0.5)},
         {"B"},
         {{"S", "B"}}},
        {"load bus behind a line",
         {Slack("S", 10000, 0), Line("S", "B", 1.5, 15), BusPQ("B", -0.8, -0.3)},
         {"B"},
         {{"S", "B"}}},
        // At its defaults a load bus has no start voltage.
        {"load bus at its defaults",
         {Slack("S", 10000, 0), Line("S", "B", 1.5, 15), {"LF_PQ", {"B"}, {}, {"pq B 0 0"}}, Line("B", "C", 2, 20),
          BusPQ("C", -0.5, -0.2)},
         {"B", "C"},
         {},
         "its data item 5 U_min = 0 and data item 6 U_max = 0 kV give the bus no start voltage"},
        {"generation of given power",
         {Slack("S", 10000, 0), Line("S", "B", 1.5, 15), BusPQ("B", 0.4, 0.1)},
         {"B"},
         {{"S", "B"}}},
        {"load and voltage bus",
         {Slack("S", 10000, 0), Line("S", "B", 1, 10), Line("B", "C", 2, 20), BusUP("B", 9.9, 0.3, -10, 10),
          BusPQ("C", -0.5, -0.2)},
         {"B", "C"},
         {{"S", "B"}, {"B", "C"}}},
        {"angle bus and load",
         {Slack("S", 10000, 0), Line("S", "B", 1, 10), Line("B", "C", 2, 20), BusTQ("B", -2, 0.1),
          BusPQ("C", -0.5, -0.2)},
         {"B", "C"},
         {{"S", "B"}, {"B", "C"}}},
        {"five buses in a mesh",
         {Slack("S", 10000, 10), Line("S", "B", 0.8, 8), Line("B", "C", 1.2, 12), Line("C", "D", 1, 9),
          Line("D", "E", 1.5, 14), Line("B", "E", 2, 18), BusPQ("B", -0.3, -0.1), BusUP("C", 9.95, 0.6),
          BusTQ("D", 5, 0.05), BusPQ("E", -0.7, -0.25)},
         {"B", "C", "D", "E"},
         {{"S", "B"}, {"B", "C"}, {"C", "D"}, {"D", "E"}, {"B", "E"}}},
        // 50 MW at 10 kV behind 2 ohm and 20 mH: some 3 MW is all the line
        // can deliver.
        {"load beyond what the network carries",
         {Slack("S", 10000, 0), Line("S", "B", 2, 20), BusPQ("B", -50, -10)},
         {"B"},
         {},
         "The load flow did not converge in 50 iterations: the mismatches left are LF_PQ C3 at node B P ",
         true},
    };
    std::string text;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        text += "case " + std::to_string(i) + "\nfreq 50\n";
        for (const Part& p : cases[i].parts)
            for (const std::string& line : p.reference)
                text += line + "\n";
        for (const auto& [a, b] : cases[i].flows)
            text += "flow " + a + " " + b + "\n";
        text += "end\n";
    }
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "cases.txt", text);
    std::string out;
    ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/powerflow_ref.py").string(),
                                       (dir / "cases.txt").string()},
                                      &out, false),
              0)
        << out;
    std::map<int, std::map<std::string, std::complex<double>>> volts;
    std::map<int, std::map<std::string, std::complex<double>>> flows;
    std::set<int> none;
    {
        std::istringstream in(out);
        int at = -1;
        for (std::string line; std::getline(in, line);) {
            std::istringstream f(line);
            std::string key, a, b;
            f >> key;
            double re = 0, im = 0;
            if (key == "case")
                f >> at;
            else if (key == "v" && f >> a >> re >> im)
                volts[at][a] = {re, im};
            else if (key == "flow" && f >> a >> b >> re >> im)
                flows[at][a + "-" + b] = {re, im};
            else if (key == "nosolution")
                none.insert(at);
        }
    }
    constexpr double dt = 1e-5;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const FlowCase& c = cases[i];
        SCOPED_TRACE(c.name);
        Circuit circuit;
        for (const Part& p : c.parts)
            ASSERT_NE(circuit.Add(p.member, p.nodes, p.data, p.member == "RLC" ? 1 : 0), nullptr) << p.member;
        for (const std::string& n : c.buses)
            circuit.Probe(n);
        const RunResult r = circuit.Run(dt, 2000);
        const int k = static_cast<int>(i);
        EXPECT_EQ(none.count(k) > 0, c.none) << "the reference finds a power flow, or none";
        if (c.refused) {
            EXPECT_TRUE(r.Failed || !r.Refused.empty());
            std::string said = r.Refused + "\n";
            for (const std::string& m : r.Messages)
                said += m + "\n";
            EXPECT_NE(said.find(c.refused), std::string::npos) << said;
            EXPECT_EQ(r.Rows, 0);
            continue;
        }
        ASSERT_TRUE(r.Refused.empty()) << r.Refused;
        ASSERT_FALSE(r.Failed) << r.Log.substr(0, 4000);
        for (const std::string& n : c.buses) {
            const std::complex<double> got = FirstPeriod(r.Series("v: " + n), dt);
            const std::complex<double> want = volts[k][n];
            EXPECT_LT(std::abs(got - want), 2e-5 * 10000) << n << ": " << got << " against " << want;
        }
        double largest = 0;
        for (const Part& p : c.parts)
            if (p.member.rfind("LF_", 0) == 0 && !p.data.empty())
                largest = std::max({largest, std::fabs(p.data.at(2)), p.member == "LF_PQ" ? std::fabs(p.data.at(1)) : 0.0});
        largest = std::max(largest, 0.1);
        for (const auto& [a, b] : c.flows) {
            const std::complex<double> v = FirstPeriod(r.Series("v: " + a), dt);
            const std::vector<double> current = r.Series("i: " + a + "-" + b);
            ASSERT_FALSE(current.empty()) << a << "-" << b;
            // The slack's node is not probed: its source holds it.
            const std::complex<double> va = a == "S" ? volts[k]["S"] : v;
            const std::complex<double> s = va * std::conj(FirstPeriod(current, dt)) / 2.0;
            const std::complex<double> want = flows[k][a + "-" + b];
            EXPECT_LT(std::abs(s - want), 2e-4 * largest * 1e6) << a << "-" << b << ": " << s << " against " << want;
        }
    }
}

} // namespace steady_state_walk_test
