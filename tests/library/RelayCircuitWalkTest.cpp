// Every relay of the standard library drawn in a small circuit and driven
// through the measuring members a user draws before it (the RMS meter, the
// zero-crossing frequency meter, the impedance meter, the fundamental and
// harmonic phasor meter, or the currents and voltages themselves), at the
// library's defaults (TSTART 0) and at typed data, at 1.1, 2, 5, 10 and 20
// times its pick-up (the zone grid of the distance relays, the angle grid
// of the directional relay, the slope grid of the differential relays, the
// bands of the frequency relay). Every circuit starts healthy in its steady
// state and the fault (or the change of frequency) comes at a time, so that
// the meters' settling after it is walked: no operation before it, and the
// level phase a first shows, and when, counted from the fault, against
// tests/tools/relay_walk_ref.py, which takes the circuit's continuous
// solution and the published curves and rules. A relay the library gains
// joins the walk, or the test fails.
#include "LibraryRunFixture.h"

#include "model/components/Model.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace relay_circuit_walk_test {

using namespace librun;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kW = 2 * kPi * 50;

class RelayCircuits : public ::testing::Test {
protected:
    static void SetUpTestSuite() { OpenLibrary(); }
    static void TearDownTestSuite() { CloseLibrary(); }
};

// A multiphase member drawn with three phases.
TRorazodComp* Three(Circuit& c, const char* member, const std::vector<std::string>& nodes,
                    const std::map<int, double>& data = {})
{
    TRorazodComp* x = c.Add(member, nodes, data);
    x->NumPhases = 3;
    for (int n = 1; n <= x->NodeCount(); ++n) {
        x->GetNode(n)->NumPhases = 3;
        x->GetNode(n)->PhaseIndex = x->GetNode(n)->DeckName.isEmpty() ? 0 : 1;
    }
    return x;
}

// A star of three resistors from node to ground.
void Star(Circuit& c, const std::string& node, double ra, double rb, double rc)
{
    c.Add("RLCY3", {node, ""}, {{1, ra}, {4, rb}, {7, rc}});
}

// The relay with its measured input(s) on `inputs` and its level of phase a
// and trip recorded.
TRorazodModel* Relay(Circuit& c, const char* member, std::vector<std::string> inputs, const std::map<int, double>& data)
{
    inputs.push_back(""); // BLOCK
    inputs.push_back("TRIP");
    inputs.push_back("LV");
    auto* r = dynamic_cast<TRorazodModel*>(c.Add(member, inputs, data));
    EXPECT_NE(r, nullptr) << member;
    if (r)
        r->RecordText = QByteArray("LEVEL[1] AS LA\r\nTRIP AS TRIP");
    return r;
}

// A measuring member; its first node drawn with `kind` where that is given.
TRorazodComp* Meter(Circuit& c, const char* member, const std::vector<std::string>& nodes,
                    const std::map<int, double>& data = {}, int kind = -1)
{
    TRorazodComp* m = c.Add(member, nodes, data);
    if (m && kind >= 0)
        m->GetNode(1)->Kind = static_cast<uint8_t>(kind);
    return m;
}

struct WalkCase {
    std::string relay; // library member
    std::string what;
    std::function<void(Circuit&)> draw;
    std::string question; // for relay_walk_ref.py
    double dt = 1e-4;
    double tEnd = 0.5;
    // What shows the operation: phase a's level, or the trip latch falling
    // (the directional relay sets no level).
    bool latch = false;
};

// Settings of a relay: the library's (empty) or typed over them, by item.
using Settings = std::map<int, double>;

std::string Keys(const std::vector<std::pair<const char*, double>>& keys)
{
    std::string s;
    for (const auto& [k, v] : keys)
        s += std::string(" ") + k + "=" + Fmt(v);
    return s;
}

const double kMultiples[] = {1.1, 2, 5, 10, 20};

// ------------------------------------------------------------ overcurrent
// A source of 10 kV (peak, a phase) feeds 0.5 times the pick-up into a load
// star; at 0.1 s a switch adds a fault star so that the current is M times
// the pick-up. The RMS meter reads the current of the measuring switch at
// the source.
void Overcurrent(std::vector<WalkCase>& all)
{
    struct Set {
        const char* name;
        const char* relay;
        Settings data;
        double pick;
        std::string rule; // the curve's keys
        double dt;
    };
    const Set sets[] = {
        {"defaults", "W1RELAY51", {}, 100, Keys({{"top", 0.1}}), 1e-4},
        {"typed", "W1RELAY51", {{1, 400}, {2, 0.25}}, 400, Keys({{"top", 0.25}}), 1e-4},
        {"defaults (IEC standard inverse)", "W1RELAY51I", {}, 100, Keys({{"td", 1}, {"a", 0.14}, {"b", 0}, {"p", 0.02}}),
         1e-3},
        {"typed (IEC very inverse)", "W1RELAY51I", {{1, 250}, {2, 0.2}, {3, 13.5}, {4, 0}, {5, 1}}, 250,
         Keys({{"td", 0.2}, {"a", 13.5}, {"b", 0}, {"p", 1}}), 1e-3},
    };
    const double e = 10e3, tf = 0.1;
    for (const Set& s : sets)
        for (const double m : kMultiples) {
            WalkCase c;
            c.relay = s.relay;
            c.what = std::string(s.name) + " at " + Fmt(m) + " times pick-up";
            const double i0 = 0.5 * s.pick * std::sqrt(2.0), i1 = m * s.pick * std::sqrt(2.0);
            const double rl = e / i0, rf = e / (i1 - i0);
            c.dt = s.dt;
            // The inverse curve near pick-up runs for more than a minute.
            const auto item = [&](int n, double dflt) { return s.data.count(n) ? s.data.at(n) : dflt; };
            const double top = std::string(s.relay) == "W1RELAY51"
                                   ? item(2, 0.1)
                                   : item(2, 1.0) * item(3, 0.14) / (std::pow(m, item(5, 0.02)) - 1);
            c.tEnd = tf + 0.05 + 1.2 * top;
            const Settings data = s.data;
            const char* relay = s.relay;
            c.draw = [=](Circuit& k) {
                k.Add("AC3PH", {"SRC"}, {{2, e}, {3, 50}, {4, 0}, {6, -1}, {7, 1000}});
                Three(k, "SWMEAS", {"SRC", "BUS"});
                Star(k, "BUS", rl, rl, rl);
                Three(k, "SWITCH_3", {"BUS", "FLT"}, {{1, tf}, {2, 1000}});
                Star(k, "FLT", rf, rf, rf);
                Meter(k, "ABC2RMS", {"SRC", "RMS"}, {}, 1);
                Relay(k, relay, {"RMS"}, data);
            };
            const double ts = c.dt * std::ceil((1 / 5000.0) / c.dt - 1e-9);
            c.question = std::string("rms relay=") + (std::string(s.relay) == "W1RELAY51" ? "51" : "51I") +
                         Keys({{"f", 50}, {"a0", i0}, {"a1", i1}, {"phi", 0}, {"tf", tf}, {"tend", c.tEnd}, {"ts", ts},
                               {"dt", c.dt}, {"pick", s.pick}}) +
                         s.rule;
            all.push_back(std::move(c));
        }
}

// --------------------------------------------------------------- voltage
// Under-voltage: a source at the rated phase voltage behind 1 ohm; at 0.1 s a
// switch adds a fault star that pulls the bus down to the stage-1 pick-up
// over M. Over-voltage: a source of M times the stage-1 pick-up behind 1 ohm
// into a load that holds the bus at the rated voltage; at 0.1 s a switch
// bypasses the 1 ohm.
void Voltage(std::vector<WalkCase>& all)
{
    struct Set {
        const char* name;
        const char* relay;
        Settings data;
        // vnom pick1 pick2 t1 t2 c1 c2 m1 m2
        std::vector<double> v;
    };
    const Set sets[] = {
        {"defaults", "W1RELAY27", {}, {400, 80, 50, 1, 0.1, 0, 0, 1, 1}},
        {"typed (curves 1 and 2)",
         "W1RELAY27",
         {{1, 20}, {2, 80}, {3, 10}, {4, 1}, {5, 0.2}, {6, 1}, {7, 2}, {8, 0.5}, {9, 0.1}},
         {20, 80, 10, 1, 0.2, 1, 2, 0.5, 0.1}},
        // A stage time under one period: the meter must show the healthy
        // bus from the first step, or the stage runs out before the fault.
        {"typed (stage 2 of 10 ms)", "W1RELAY27", {{5, 0.01}}, {400, 80, 50, 1, 0.01, 0, 0, 1, 1}},
        {"defaults", "W1RELAY59", {}, {400, 110, 130, 1, 0.1, 0, 0, 1, 1}},
        {"typed (curve 1)",
         "W1RELAY59",
         {{1, 20}, {2, 110}, {3, 150}, {4, 2}, {5, 0.3}, {6, 1}, {7, 0}, {8, 0.2}, {9, 1}},
         {20, 110, 150, 2, 0.3, 1, 0, 0.2, 1}},
    };
    const double tf = 0.1;
    for (const Set& s : sets)
        for (const double m : kMultiples) {
            const bool under = std::string(s.relay) == "W1RELAY27";
            const double vn = s.v[0] * 1000 / std::sqrt(3.0) * std::sqrt(2.0); // peak
            const double pick1 = s.v[1] / 100 * vn;
            WalkCase c;
            c.relay = s.relay;
            c.what = std::string(s.name) + " at " + Fmt(m) + " times pick-up";
            double a0 = vn, a1 = 0;
            std::function<void(Circuit&)> net;
            if (under) {
                a1 = pick1 / m;
                const double rf = a1 / (vn - a1); // with 1 ohm in series
                net = [=](Circuit& k) {
                    k.Add("AC3PH", {"SRC"}, {{2, vn}, {3, 50}, {6, -1}, {7, 1000}});
                    Three(k, "RESISTOR", {"SRC", "BUS"}, {{1, 1}});
                    Three(k, "SWITCH_3", {"BUS", "FLT"}, {{1, tf}, {2, 1000}});
                    Star(k, "FLT", rf, rf, rf);
                };
            } else {
                a1 = m * pick1;
                const double rl = vn / (a1 - vn);
                net = [=](Circuit& k) {
                    k.Add("AC3PH", {"SRC"}, {{2, a1}, {3, 50}, {6, -1}, {7, 1000}});
                    Three(k, "RESISTOR", {"SRC", "BUS"}, {{1, 1}});
                    Star(k, "BUS", rl, rl, rl);
                    Three(k, "SWITCH_3", {"SRC", "BUS"}, {{1, tf}, {2, 1000}});
                };
            }
            const Settings data = s.data;
            const char* relay = s.relay;
            c.draw = [=](Circuit& k) {
                net(k);
                Meter(k, "ABC2RMS", {"BUS", "RMS"});
                Relay(k, relay, {"RMS"}, data);
            };
            c.tEnd = tf + 3;
            c.question = std::string("rms relay=") + (under ? "27" : "59") +
                         Keys({{"f", 50}, {"a0", a0}, {"a1", a1}, {"phi", 0}, {"tf", tf}, {"tend", c.tEnd},
                               {"ts", 2e-4}, {"dt", c.dt}, {"vnom", s.v[0]}, {"pick1", s.v[1]}, {"pick2", s.v[2]},
                               {"t1", s.v[3]}, {"t2", s.v[4]}, {"c1", s.v[5]}, {"c2", s.v[6]}, {"m1", s.v[7]},
                               {"m2", s.v[8]}});
            all.push_back(std::move(c));
        }
}

// ------------------------------------------------------------- frequency
// A network at 50 Hz from before t = 0 (two current sources into a star:
// the first at 50 Hz stops at tf, the second at f starts there, its angle
// making the wave continuous), measured by the zero-crossing meter; f in
// every band and above them. tf is a whole number of periods of f, so that
// the second source's wave is the same whether its angle counts from t = 0
// or from its start.
void Frequency(std::vector<WalkCase>& all)
{
    struct Set {
        const char* name;
        Settings data;
        std::vector<double> v; // f1 f2 f3 f4 t2 t1
        std::vector<double> f;
    };
    const Set sets[] = {
        {"defaults", {}, {49.5, 48, 49, 47, 0.5, 0.2}, {49.8, 49.25, 48.5, 47.5, 46}},
        {"typed", {{1, 49.8}, {2, 48.5}, {3, 49.2}, {4, 47.5}, {5, 0.3}, {6, 0.1}}, {49.8, 48.5, 49.2, 47.5, 0.3, 0.1},
         {50.5, 49.5, 48.8, 48, 47}},
    };
    for (const Set& s : sets)
        for (const double f : s.f) {
            WalkCase c;
            c.relay = "W1RELAY81";
            c.what = std::string(s.name) + " at " + Fmt(f) + " Hz from the fault on";
            c.dt = 2e-5;
            const double tf = std::round(0.1 * f) / f;
            c.tEnd = tf + 0.65;
            // Continuous at tf: 2 pi 50 tf + 0 = 2 pi f tf + angle (mod 2 pi).
            const double angle = std::remainder((2 * kPi * 50 - 2 * kPi * f) * tf, 2 * kPi) * 180 / kPi;
            const Settings data = s.data;
            c.draw = [=](Circuit& k) {
                k.Add("AC3PH", {"SRC"}, {{1, -1}, {2, 10}, {3, 50}, {4, 0}, {6, -1}, {7, tf}});
                k.Add("AC3PH", {"SRC"}, {{1, -1}, {2, 10}, {3, f}, {4, angle}, {6, tf}, {7, 0}});
                Star(k, "SRC", 100, 100, 100);
                Meter(k, "ABC2FRQ", {"SRC", "FRQ"});
                Relay(k, "W1RELAY81", {"FRQ"}, data);
            };
            c.question = "freq relay=81" + Keys({{"f1", 50}, {"f", f}, {"tf", tf}, {"phi", 0}, {"dt", c.dt},
                                                 {"tend", c.tEnd}, {"f0", 50}, {"dev", 10}, {"fr1", s.v[0]},
                                                 {"f2b", s.v[1]}, {"f3", s.v[2]}, {"f4", s.v[3]}, {"tb", s.v[4]},
                                                 {"tx", s.v[5]}});
            all.push_back(std::move(c));
        }
}

// -------------------------------------------------------------- distance
// A source of 1 kV (peak) feeds through a measuring switch a load of 1 kohm
// a phase, far outside every zone; at 0.1 s a switch joins a fault star
// whose phase a is R + jX (R with L, or with C for a negative X) and whose
// phases b and c are 1 Mohm. The source's angle starts the fault branch at
// its own steady state (its current, or its capacitor's voltage, passing
// 0), so that the impedance meter's settling over the period after the
// fault is what the zones see.
void Distance(std::vector<WalkCase>& all)
{
    const auto branch = [](double x) -> std::map<int, double> {
        if (x > 0)
            return {{2, x / kW * 1000}};               // mH
        if (x < 0)
            return {{3, 1e6 / (kW * -x)}};             // µF
        return {};
    };
    struct Set {
        const char* name;
        const char* relay;
        Settings data;
        std::vector<double> times;
        std::string shapes;
        std::vector<std::pair<double, double>> points;
    };
    const std::string quadDefaults = "5,-1,5,5,-1,5,-1,-1,10,-2,10,10,-2,10,-2,-2,15,-3,15,15,-3,15,-3,-3";
    Settings quadTyped = {{1, 0.05}, {2, 0.25}, {3, 0.5}};
    const double tq[] = {4, -1, 4, 3, 0, 3, 0, -1, 8, -2, 8, 6, 0, 6, 0, -2, 12, -3, 12, 10, -2, 10, -2, -3};
    std::string quadTypedShapes;
    for (int k = 0; k < 24; ++k) {
        quadTyped[4 + k] = tq[k];
        quadTypedShapes += (k ? "," : "") + Fmt(tq[k]);
    }
    // The library's circles: centres on the angle of (1, 5), radii 5, 10, 15.
    const double phi = std::atan2(5.0, 1.0);
    std::string circDefaults;
    for (const double r : {5.0, 10.0, 15.0})
        circDefaults += (circDefaults.empty() ? "" : ",") + Fmt(std::cos(phi) * r) + "," + Fmt(std::sin(phi) * r) + "," + Fmt(r);
    const Settings circTyped = {{1, 0.02}, {2, 0.2}, {3, 0.4}, {4, 1},  {5, 2},  {6, 2},  {7, 2},
                                {8, 4},    {9, 4},   {10, 3},  {11, 6}, {12, 7}, {13, 1}, {14, 5}};
    const std::string circTypedShapes = "1,2,2,2,4,4,3,6,7";
    const Set sets[] = {
        {"defaults", "W1RELAY21P", {}, {0, 0.3, 0.6}, quadDefaults,
         {{2, 2}, {4.5, 4.5}, {7, 7}, {9, 1}, {12, 12}, {14, 2}, {20, 5}, {3, -2.5}, {0.5, 3}}},
        {"typed", "W1RELAY21P", quadTyped, {0.05, 0.25, 0.5}, quadTypedShapes,
         {{2, 1}, {3.5, 2.5}, {5, 5}, {7, 1}, {10, 8}, {11, 1}, {13, 4}, {2, 11}}},
        {"defaults", "W1RELAY21C", {}, {0, 0.3, 0.6}, circDefaults,
         {{0.8, 3}, {1.5, 7.5}, {0.5, 1}, {2, 12}, {3, 20}, {0.5, 8}, {6, 2}, {1, -1}}},
        {"typed", "W1RELAY21C", circTyped, {0.02, 0.2, 0.4}, circTypedShapes,
         {{1, 2}, {2, 4}, {4, 4}, {3, 8}, {5, 9}, {3, 12}, {9, 3}}},
    };
    const double tf = 0.1;
    for (const Set& s : sets)
        for (const auto& [r, x] : s.points) {
            WalkCase c;
            c.relay = s.relay;
            c.what = std::string(s.name) + " at R = " + Fmt(r) + ", X = " + Fmt(x) + " from the fault on";
            c.dt = 1e-4;
            c.tEnd = tf + 0.75;
            const Settings data = s.data;
            const char* relay = s.relay;
            std::map<int, double> star = {{1, r}, {4, 1e6}, {7, 1e6}};
            for (const auto& [item, value] : branch(x))
                star[item] = value;
            // 2 pi 50 tf is a whole turn: the angle alone places the zero.
            const double angle = (x < 0 ? 180 : 90) + std::atan2(x, r) * 180 / kPi;
            c.draw = [=](Circuit& k) {
                k.Add("AC3PH", {"SRC"}, {{2, 1000}, {3, 50}, {4, angle}, {6, -1}, {7, 1000}});
                Three(k, "SWMEAS", {"SRC", "BUS"});
                Star(k, "BUS", 1000, 1000, 1000);
                Three(k, "SWITCH_3", {"BUS", "FLT"}, {{1, tf}, {2, 1000}});
                k.Add("RLCY3", {"FLT", ""}, star);
                Meter(k, "UI2RX", {"BUS", "SRC", "ZR", "ZX"});
                Relay(k, relay, {"ZR", "ZX"}, data);
            };
            const bool quad = std::string(s.relay) == "W1RELAY21P";
            c.question = std::string("zone relay=") + (quad ? "21P" : "21C") +
                         Keys({{"e", 1000}, {"phis", angle}, {"zl", 1000}, {"r", r}, {"x", x}, {"tf", tf},
                               {"dt", c.dt}, {"tend", c.tEnd}, {"f", 50}, {"fs", 1000}, {"t1", s.times[0]},
                               {"t2", s.times[1]}, {"t3", s.times[2]}}) +
                         (quad ? " z=" : " c=") + s.shapes;
            all.push_back(std::move(c));
        }
}

// ------------------------------------------------------ directional earth
// A source of 1 kV (peak, a phase) behind a series impedance Zs in each
// phase feeds a load of 1 Mohm a phase; at 0.1 s a switch faults phase a
// to ground through Rf (the other phases through 1 Mohm). The relay reads
// the bus voltages and the currents of the measuring switch, oriented
// towards the fault (dir = +1) or back to the bus. The zero-sequence
// voltage is -Zs If / 3 and the current dir If / 3: the angle between them
// is that of -Zs, or of Zs with the switch turned. The source's angle
// starts the fault loop near its own steady state.
void EarthFault(std::vector<WalkCase>& all)
{
    struct Point {
        double angle; // of Zs, degrees
        double dir;
        double times; // |I0| over the pick-up
    };
    struct Set {
        const char* name;
        Settings data;
        // ipick ibase vmin amin amax tdir ku ki, sampling (Hz), method
        std::vector<double> v;
        std::vector<Point> points;
    };
    std::vector<Point> grid;
    // No angle on a window's border, where the sign of a rounding decides.
    for (const double angle : {-60.0, -30.0, 10.0, 30.0, 60.0, 85.0})
        for (const double dir : {1.0, -1.0})
            grid.push_back({angle, dir, 5});
    for (const double m : kMultiples)
        grid.push_back({60, -1, m});
    grid.push_back({60, -1, 0.8});
    const Set sets[] = {
        {"defaults", {}, {0.1, 1, 1, -90, 90, 0.1, 1, 1, 1000, 0}, grid},
        {"typed (window 0 to 110 degrees, recursive transform)",
         {{1, 0.05}, {3, 2}, {4, 2}, {5, 0}, {6, 110}, {7, 0.2}, {12, 1}},
         {0.05, 2, 2, 0, 110, 0.2, 1, 1, 1000, 1},
         grid},
    };
    const double e = 1000, tf = 0.1;
    for (const Set& s : sets)
        for (const Point& p : s.points) {
            const double pick = 10 * s.v[0] * s.v[1] / std::sqrt(3.0);
            // |If| = 3 |I0|; with |Zs| = 5 ohm, Rf makes the magnitude.
            const double zs = 5, th = p.angle * kPi / 180;
            const double zr = zs * std::cos(th), zx = zs * std::sin(th);
            const double target = 3 * p.times * pick;
            // |e / (Rf + Zs)| = target: Rf from the quadratic.
            const double rf = -zr + std::sqrt(std::max(e * e / (target * target) - zx * zx, 0.0));
            WalkCase c;
            c.relay = "W1RELAY67N";
            c.what = std::string(s.name) + ": Zs at " + Fmt(p.angle) + " degrees, " + (p.dir > 0 ? "towards" : "away from") +
                     " the fault, " + Fmt(p.times) + " times pick-up";
            c.dt = 1e-4;
            c.tEnd = tf + 0.45;
            c.latch = true;
            const Settings data = s.data;
            std::map<int, double> series;
            for (const int ph : {0, 1, 2}) {
                series[1 + 3 * ph] = std::max(zr, 0.0);
                if (zx > 0)
                    series[2 + 3 * ph] = zx / kW * 1000;
                else if (zx < 0)
                    series[3 + 3 * ph] = 1e6 / (kW * -zx);
            }
            const double dir = p.dir;
            // The loop's current (or its capacitor's voltage) passes 0 at tf.
            const double loop = std::atan2(zx, std::max(zr, 0.0) + rf) * 180 / kPi;
            const double angle = (zx < 0 ? 180 : 90) + loop;
            c.draw = [=](Circuit& k) {
                k.Add("AC3PH", {"SRC"}, {{2, e}, {3, 50}, {4, angle}, {6, -1}, {7, 1000}});
                Three(k, "RLC3", {"SRC", "BUS"}, series);
                Three(k, "SWMEAS", dir > 0 ? std::vector<std::string>{"BUS", "FLT"} : std::vector<std::string>{"FLT", "BUS"});
                Star(k, "FLT", 1e6, 1e6, 1e6);
                Three(k, "SWITCH_3", {"FLT", "GF"}, {{1, tf}, {2, 1000}});
                Star(k, "GF", rf, 1e6, 1e6);
                // The current of the measuring switch, the one switch at BUS.
                TRorazodModel* r = Relay(k, "W1RELAY67N", {"BUS", "BUS"}, data);
                if (r)
                    r->RecordText = QByteArray("TRIP AS TRIP");
            };
            c.question = "ef relay=67N" + Keys({{"e", e}, {"phis", angle}, {"zr", std::max(zr, 0.0)}, {"zx", zx},
                                               {"rf", rf}, {"rl", 1e6}, {"rg", 1e6}, {"dir", p.dir}, {"tf", tf},
                                               {"dt", c.dt}, {"tend", c.tEnd}, {"ipick", s.v[0]}, {"ibase", s.v[1]},
                                               {"vmin", s.v[2]}, {"amin", s.v[3]}, {"amax", s.v[4]},
                                               {"tdir", s.v[5]}, {"ku", s.v[6]}, {"ki", s.v[7]}, {"method", s.v[9]},
                                               {"f", 50}, {"ts", 1 / s.v[8]}});
            all.push_back(std::move(c));
        }
}

// ---------------------------------------------------------- differential
// Phasor differential: a source of 10 V (peak, a phase) feeds through the
// side-1 measuring switch, 1 ohm, the middle, 1 ohm and the side-2
// measuring switch (turned into the protected line) a load star: a through
// current from before t = 0; at 0.05 s a switch joins a fault star at the
// middle. Phasor meters of the fundamental and a harmonic read the two
// currents. The grid sets the load and the fault so that the (restraint,
// differential) point lies below and above the slopes on either side of
// the knee. The typed line relay gets side 1's phasors 5 ms late, through
// a transport delay each, as from the far end, and holds side 2 back by its
// TDELAY. The typed transformer relay sees side 1 through one of two equal
// parallel paths (half the current: KMAG 2) with its switch turned (SHIFT
// 180 degrees).
void Differential(std::vector<WalkCase>& all)
{
    struct Set {
        const char* name;
        const char* relay;
        Settings data;
        // s1 s2 base knee top kmag shift, the delay of side 1
        std::vector<double> v;
        bool split;
    };
    const Set sets[] = {
        {"defaults", "W1RELAY87L", {}, {0.3, 0.6, 0.2, 2, 0.02, 1, 0, 0}, false},
        {"typed (and side 1 arriving 5 ms late)", "W1RELAY87L",
         {{1, 0.2}, {2, 0.5}, {3, 0.5}, {4, 5}, {5, 0.04}, {7, 0.005}}, {0.2, 0.5, 0.5, 5, 0.04, 1, 0, 0.005}, false},
        {"defaults", "W1RELAY87T", {}, {0.3, 0.6, 0.2, 2, 0.02, 1, 0, 0}, false},
        {"typed (side 1 halved and turned)", "W1RELAY87T", {{5, 0.03}, {7, 2}, {8, 180}},
         {0.3, 0.6, 0.2, 2, 0.03, 2, 180, 0}, true},
    };
    // (load ohm, fault ohm): through currents and faults of several sizes.
    const std::vector<std::pair<double, double>> grid = {
        {10, 1e6}, {2, 1e6},  {40, 12}, {40, 6},  {40, 2},   {10, 10}, {10, 4},
        {10, 1},   {3, 20},   {3, 8},   {3, 2.3}, {3, 1.8},  {1e6, 4},  {1e6, 20}, {1e6, 100}};
    const double e = 10, tf = 0.05;
    for (const Set& s : sets)
        for (const auto& [rload, rf] : grid) {
            WalkCase c;
            c.relay = s.relay;
            c.what = std::string(s.name) + ": load " + Fmt(rload) + " ohm, fault " + Fmt(rf) + " ohm from 50 ms on";
            c.dt = 1e-4;
            c.tEnd = tf + 0.1;
            const Settings data = s.data;
            const char* relay = s.relay;
            const bool split = s.split;
            const double delay = s.v[7];
            c.draw = [=](Circuit& k) {
                k.Add("AC3PH", {"SRC"}, {{2, e}, {3, 50}, {6, -1}, {7, 1000}});
                if (split) {
                    // Two paths of 2 ohm each; side 1 measured on the first,
                    // its switch turned towards the source.
                    Three(k, "SWMEAS", {"S1", "SRC"});
                    Three(k, "RESISTOR", {"S1", "A"}, {{1, 2}});
                    Three(k, "RESISTOR", {"SRC", "A"}, {{1, 2}});
                } else {
                    Three(k, "SWMEAS", {"SRC", "S1"});
                    Three(k, "RESISTOR", {"S1", "A"}, {{1, 1}});
                }
                Three(k, "RESISTOR", {"A", "M"}, {{1, 1}});
                Three(k, "SWITCH_3", {"M", "MF"}, {{1, tf}, {2, 1000}});
                Star(k, "MF", rf, rf, rf);
                Three(k, "RESISTOR", {"M", "B"}, {{1, 1}});
                Three(k, "SWMEAS", {"C", "B"});
                Star(k, "C", rload, rload, rload);
                Meter(k, "ABC2PHRH", {split ? "S1" : "SRC", "F1R", "F1I", "H1R", "H1I"}, {}, 1);
                Meter(k, "ABC2PHRH", {"C", "F2R", "F2I", "H2R", "H2I"}, {}, 1);
                std::vector<std::string> one = {"F1R", "F1I", "H1R", "H1I"};
                if (delay > 0)
                    for (std::string& name : one) {
                        // Each phase of each signal through its own delay.
                        const std::string late = "D" + name;
                        for (const char phase : {'A', 'B', 'C'})
                            k.Add("DEVICE53", {late + phase, name + phase}, {{2, delay}, {3, delay}});
                        name = late;
                    }
                Relay(k, relay, {one[0], one[1], one[2], one[3], "F2R", "F2I", "H2R", "H2I"}, data);
            };
            const bool line = std::string(s.relay) == "W1RELAY87L";
            c.question = std::string("diff relay=") + (line ? "87L" : "87T") +
                         Keys({{"e", e}, {"rload", rload}, {"rf", rf}, {"split", split ? 1.0 : 0.0}, {"tf", tf},
                               {"dt", c.dt}, {"tend", c.tEnd}, {"f", 50}, {"fs", 1000}, {"h", 3}, {"delay", delay},
                               {"tdelay", line ? delay : 0.0}, {"kmag", s.v[5]}, {"shift", s.v[6]}, {"s1", s.v[0]},
                               {"s2", s.v[1]}, {"base", s.v[2]}, {"knee", s.v[3]}, {"top", s.v[4]}, {"ratio", 15}});
            all.push_back(std::move(c));
        }
}

// Instantaneous transformer differential: winding 1 fed from a source
// through its measuring switch; a through current to a load star leaves by
// winding 2's switch (turned into the protected object); at 0.05 s a
// switch adds a fault star whose current starts from 0 and reaches M times
// the pick-up of a fault fed from one side, IDMIN over 1 - SLOPE1 (a
// quarter below it the relay's inrush test holds it).
void InstantaneousDifferential(std::vector<WalkCase>& all)
{
    struct Set {
        const char* name;
        Settings data;
        // s1 s2 base knee top ib1 ib2 didt
        std::vector<double> v;
        double through; // peak A
    };
    const Set sets[] = {
        {"defaults", {}, {0.3, 0.6, 0.2, 2, 0.02, 1, 1, 50}, 0},
        {"typed (base currents 2 A, a through current)", {{5, 0.03}, {6, 2}, {7, 2}, {15, 20}},
         {0.3, 0.6, 0.2, 2, 0.03, 2, 2, 20}, 1},
    };
    const double tf = 0.05, e = 100;
    for (const Set& s : sets)
        for (const double m : {1.1, 2.0, 5.0, 10.0, 20.0, 0.8}) {
            const double pick = s.v[2] / (1 - s.v[0]) * s.v[5];
            const double a = m * pick;
            WalkCase c;
            c.relay = "W1RELAY87TT";
            c.what = std::string(s.name) + " at " + Fmt(m) + " times pick-up";
            c.dt = 1e-4;
            c.tEnd = 0.3;
            const Settings data = s.data;
            const double rf = e / a, rth = s.through > 0 ? e / s.through : 0;
            // The source's angle puts the fault's first current zero at tf.
            const double phase = -90 - kW * tf * 180 / kPi;
            c.draw = [=](Circuit& k) {
                k.Add("AC3PH", {"SRC"}, {{2, e}, {3, 50}, {4, phase}, {6, -1}, {7, 1000}});
                Three(k, "SWMEAS", {"SRC", "F"});
                Three(k, "SWITCH_3", {"F", "G"}, {{1, tf}, {2, 1000}});
                Star(k, "G", rf, rf, rf);
                if (rth > 0) {
                    Three(k, "SWMEAS", {"LD", "F"});
                    Star(k, "LD", rth, rth, rth);
                }
                Relay(k, "W1RELAY87TT", {"SRC", rth > 0 ? "LD" : "", ""}, data);
            };
            c.question = "difftt relay=87TT" + Keys({{"freq", 50}, {"a", a}, {"ith", s.through}, {"ib1", s.v[5]},
                                                     {"ib2", s.v[6]}, {"tf", tf}, {"dt", c.dt}, {"tend", c.tEnd},
                                                     {"s1", s.v[0]}, {"s2", s.v[1]}, {"base", s.v[2]},
                                                     {"knee", s.v[3]}, {"top", s.v[4]}, {"didt", s.v[7]}});
            all.push_back(std::move(c));
        }
}

std::vector<WalkCase> Cases()
{
    std::vector<WalkCase> all;
    Overcurrent(all);
    Voltage(all);
    Frequency(all);
    Distance(all);
    EarthFault(all);
    Differential(all);
    InstantaneousDifferential(all);
    return all;
}

// The first row at which phase a's level (or the latch) shows an
// operation: its time and level; -1 when none does.
std::pair<double, double> FirstOperation(const RunResult& r, bool latch)
{
    const std::vector<double> v = r.Series(latch ? "m: TRIP" : "m: LA");
    for (std::size_t k = 0; k < v.size(); ++k) {
        if (latch ? v[k] < 0.5 : v[k] != 0)
            return {static_cast<double>(k) * r.Dt, latch ? 1.0 : v[k]};
    }
    return {-1, 0};
}

} // namespace

// The meters in front of the relays on a healthy network in its steady
// state: they have read it since long before t = 0, so they show its
// steady values from the first step (the RMS of each phase, the mean power,
// the frequency), not 0 or the nominal frequency for their first window.
// The network: 1 kV (peak) at 20 degrees into 10 + j5 ohm a phase.
TEST_F(RelayCircuits, MetersOfAHealthyNetworkShowItsSteadyValuesFromTheFirstStep)
{
    Circuit k;
    k.Add("AC3PH", {"SRC"}, {{2, 1000}, {3, 50}, {4, 20}, {6, -1}, {7, 1000}});
    Three(k, "SWMEAS", {"SRC", "BUS"});
    Three(k, "RLC3", {"BUS", ""}, {{1, 10}, {2, 5 / kW * 1000}, {4, 10}, {5, 5 / kW * 1000}, {7, 10}, {8, 5 / kW * 1000}});
    const auto record = [](TRorazodComp* m, const char* lines) {
        if (auto* model = dynamic_cast<TRorazodModel*>(m))
            model->RecordText = QByteArray(lines);
    };
    record(Meter(k, "ABC2RMS", {"BUS", "VR"}), "RMS[1] AS VRMS\r\nRMS[3] AS VRMSC");
    record(Meter(k, "ABC2RMS", {"SRC", "IR"}, {}, 1), "RMS[2] AS IRMS");
    record(Meter(k, "WMETER", {"BUS", "SRC", "PW", "PS"}), "P[1] AS P1\r\nPSUM AS PSUM");
    // A nominal frequency of 49 Hz: the 50 Hz it measured before t = 0 shows.
    record(Meter(k, "ABC2FRQ", {"BUS", "FQ"}, {{1, 49}}), "F[1] AS F1\r\nF[2] AS F2");
    const RunResult r = k.Run(1e-4, 300);
    ASSERT_EQ(r.Refused, "");
    ASSERT_FALSE(r.Failed) << r.Log.substr(0, 3000);
    const std::complex<double> v = std::polar(1000.0, 20 * kPi / 180), i = v / std::complex<double>(10, 5);
    const double p = (v * std::conj(i)).real() / 2;
    const struct {
        const char* name;
        double value;
    } shown[] = {{"m: VRMS", 1000 / std::sqrt(2.0)}, {"m: VRMSC", 1000 / std::sqrt(2.0)},
                 {"m: IRMS", std::abs(i) / std::sqrt(2.0)}, {"m: P1", p}, {"m: PSUM", 3 * p}, {"m: F1", 50},
                 {"m: F2", 50}};
    for (const auto& s : shown) {
        SCOPED_TRACE(s.name);
        const std::vector<double> y = r.Series(s.name);
        ASSERT_EQ(y.size(), 301u);
        for (std::size_t n = 0; n < y.size(); ++n)
            ASSERT_NEAR(y[n], s.value, 2e-3 * std::fabs(s.value)) << "at step " << n;
    }
}

TEST_F(RelayCircuits, EveryLibraryRelayIsWalked)
{
    std::set<std::string> walked;
    for (const WalkCase& c : Cases())
        walked.insert(c.relay);
    for (const std::string& name : ArchiveMembers()) {
        if (name.rfind("W1RELAY", 0) == 0) {
            EXPECT_TRUE(walked.count(name)) << name << " is not walked in a circuit";
        }
    }
    EXPECT_EQ(walked.size(), 11u);
}

TEST_F(RelayCircuits, EveryRelayOperatesWhenItsCurveSaysCountedFromTheFault)
{
    const std::vector<WalkCase> cases = Cases();
    std::string questions;
    for (const WalkCase& c : cases)
        questions += c.question + "\n";
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "cases.txt", questions);
    std::string out;
    ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/relay_walk_ref.py").string(),
                                       (dir / "cases.txt").string()},
                                      &out, false),
              0)
        << out;
    const std::vector<std::vector<double>> answers = testsupport::numberRows(out);
    ASSERT_EQ(answers.size(), cases.size()) << out;
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const WalkCase& c = cases[n];
        SCOPED_TRACE(c.relay + " " + c.what);
        const int level = static_cast<int>(answers[n][0]);
        Circuit k;
        c.draw(k);
        const RunResult r = k.Run(c.dt, static_cast<int>(std::lround(c.tEnd / c.dt)));
        ASSERT_EQ(r.Refused, "");
        ASSERT_FALSE(r.Failed) << r.Log.substr(0, 3000);
        const auto [when, shown] = FirstOperation(r, c.latch);
        // The fault's moment: where the case's question puts it. Every case
        // starts from a healthy network.
        const std::size_t at = c.question.find(" tf=");
        ASSERT_NE(at, std::string::npos) << c.question;
        const double tf = std::stod(c.question.substr(at + 4));
        EXPECT_TRUE(when < 0 || when >= tf - 1e-9) << "operated at " << when << " (level " << shown
                                                   << "), before the fault at " << tf;
        if (level == 0) {
            EXPECT_LT(when, 0) << "operated at " << when << " (level " << shown << "); the rule says never";
            continue;
        }
        // A case that never operates has no times on its line.
        ASSERT_EQ(answers[n].size(), 4u) << out;
        const double lo = answers[n][2], hi = answers[n][3];
        ASSERT_GE(when, 0) << "never operated; the rule says level " << level << " after " << answers[n][1] << " s";
        EXPECT_EQ(shown, level);
        EXPECT_GE(when - tf, lo - 1e-9) << "operated " << when - tf << " s after the fault; the rule says "
                                        << answers[n][1];
        EXPECT_LE(when - tf, hi + 1e-9) << "operated " << when - tf << " s after the fault; the rule says "
                                        << answers[n][1];
    }
}

} // namespace relay_circuit_walk_test
