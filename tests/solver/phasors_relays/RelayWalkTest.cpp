// Every relay of the standard library, at two levels of its operating
// quantity for each curve, zone or band it offers, against the operating
// time that tests/tools/relay_ref.py gives from the published curves and
// the relays' documented rules. A relay the library gains joins the walk or
// the list of relays left out, with the reason.
#include "tests/solver/phasors_relays/PhasorsRelaysFixture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace relay_walk_test {

using namespace prtest;

// A relay's operating quantity: value(pos, t) before the level is taken,
// and after it, at `rise`.
struct WalkCase {
    std::string relay;  // library member
    std::string what;   // curve, zone or band and level, for the messages
    std::vector<double> data;
    int inputs = 0;
    std::function<double(int, double)> before, after;
    std::string question; // for relay_ref.py
    int output = 1;       // the output that shows the operation
    double dt = 1e-3;
    double rise = 0.05;
    // Operation may come later than the rule's time by this much (the
    // phasors of the directional relay need a period of samples).
    double lag = 0;
    // The time is counted from the moment the operating timer starts
    // (the transformer relay's waveform test may hold it off first).
    bool fromTimerStart = false;
};

std::string Num(double x)
{
    std::ostringstream o;
    o.precision(17);
    o << x;
    return o.str();
}

std::string Join(const std::vector<double>& v)
{
    std::string s;
    for (double x : v)
        s += " " + Num(x);
    return s;
}

std::vector<WalkCase> Cases()
{
    std::vector<WalkCase> all;
    const auto add = [&](WalkCase c) { all.push_back(std::move(c)); };
    const auto phaseA = [](double level, double rest) {
        return [=](int pos, double) { return pos == 0 ? level : rest; };
    };

    // Definite-time overcurrent: pick-up 100 A, 0.3 s.
    for (double m : {1.5, 4.0})
        add({"W1RELAY51", "M=" + Num(m), {100, 0.3, 0, 0}, 3, phaseA(0, 0), phaseA(100 * m, 0), "51 0.3"});

    // Inverse-time overcurrent: the IEC and IEEE curves.
    const struct {
        const char* name;
        double a, b, p;
    } curves[] = {{"IEC SI", 0.14, 0, 0.02},   {"IEC VI", 13.5, 0, 1},          {"IEC EI", 80, 0, 2},
                  {"IEC LTI", 120, 0, 1},     {"IEEE MI", 0.0515, 0.114, 0.02}, {"IEEE VI", 19.61, 0.491, 2},
                  {"IEEE EI", 28.2, 0.1217, 2}};
    for (const auto& c : curves)
        for (double m : {2.0, 6.0})
            add({"W1RELAY51I", std::string(c.name) + " M=" + Num(m), {100, 0.1, c.a, c.b, c.p, 1, 0.01}, 3,
                 phaseA(0, 0), phaseA(-100 * m, 0),
                 "51I 0.1 " + Num(c.a) + " " + Num(c.b) + " " + Num(c.p) + " " + Num(m)});

    // Voltage relays on 20 kV: stage 1 picks up at 80 % (under) or 110 %
    // (over), stage 2 is set where it never picks up.
    const double vn = 20e3 / std::sqrt(3.0);
    for (const int curve : {1, 2, 3}) {
        for (double ratio : {0.5, 0.75}) {
            const double v = ratio * 0.8 * vn;
            add({"W1RELAY27", "curve " + std::to_string(curve) + " V/Vp=" + Num(ratio),
                 {20, 80, 1, 0.4, 0.2, double(curve), 3, 0.1, 1, 0}, 3, phaseA(vn, vn), phaseA(v, vn),
                 "27 " + std::to_string(curve) + " 0.1 0.4 " + Num(ratio)});
        }
        for (double ratio : {1.2, 1.5}) {
            const double v = ratio * 1.1 * vn;
            add({"W1RELAY59", "curve " + std::to_string(curve) + " V/Vp=" + Num(ratio),
                 {20, 110, 1000, 0.4, 0.2, double(curve), 3, 0.1, 1, 0}, 3, phaseA(vn, vn), phaseA(v, vn),
                 "59 " + std::to_string(curve) + " 0.1 0.4 " + Num(ratio)});
        }
    }

    // Frequency: D below 49.5 Hz, B below 48.5, C below 49, A below 48; band
    // B operates after 0.2 s, the others after 0.1 s.
    const std::vector<double> bands = {49.5, 48.5, 49, 48, 0.2, 0.1, 0};
    for (double f : {49.4, 49.2, 48.9, 48.6, 48.4, 48.2, 47.9, 47.0})
        // The system's frequency, as all three phases see it.
        add({"W1RELAY81", "f=" + Num(f), bands, 3, phaseA(50, 50), phaseA(f, f),
             "81" + Join({49.5, 48.5, 49, 48, 0.2, 0.1, f})});

    // Quadrilateral distance: three squares about the origin, counter-
    // clockwise; zone times 0.02, 0.3, 0.6 s; start (data 31) at -1.
    std::vector<double> quad = {0.02, 0.3, 0.6};
    for (double h : {5.0, 10.0, 20.0})
        for (double v : {-1.0 * h / 5, -1.0 * h / 5, h, -1.0 * h / 5, h, h, -1.0 * h / 5, h})
            quad.push_back(v);
    quad.resize(31, 0.0);
    quad[30] = -1;
    const std::vector<double> quadZones(quad.begin() + 3, quad.begin() + 27);
    for (const auto& [r, x] : std::vector<std::pair<double, double>>{{2, 2}, {4, 1}, {7, 7}, {9, 2}, {15, 15}, {19, 3}})
        add({"W1RELAY21P", "R=" + Num(r) + " X=" + Num(x), quad, 6,
             [](int pos, double) { return pos < 6 ? 100.0 : 0.0; },
             [r, x](int pos, double) { return pos == 0 ? r : pos == 3 ? x : 100.0; },
             "21P 0.02 0.3 0.6 " + Num(r) + " " + Num(x) + Join(quadZones)});

    // Circular distance: centres given (data 4-5, 7-8, 10-11), radii 3, 7,
    // 12 (data 6, 9, 12), start (data 16) at -1.
    const std::vector<double> circ = {0.02, 0.3, 0.6, 2, 2, 3, 4, 4, 7, 6, 6, 12, 0, 1, 1, -1};
    for (const auto& [r, x] : std::vector<std::pair<double, double>>{{2, 3}, {1.5, 1}, {7, 8}, {9, 5}, {14, 12}, {-4, 6}})
        add({"W1RELAY21C", "R=" + Num(r) + " X=" + Num(x), circ, 6,
             [](int pos, double) { return pos < 6 ? 100.0 : 0.0; },
             [r, x](int pos, double) { return pos == 0 ? r : pos == 3 ? x : 100.0; },
             "21C 0.02 0.3 0.6 " + Num(r) + " " + Num(x) + " 2 2 3 4 4 7 6 6 12"});

    // Directional earth fault: pick-up 10·0.01·1/√3 A, window (-50, 50)
    // degrees, directional time 0.03 s; zero-sequence current of 2 and 5 A
    // at 30 degrees and at -40 degrees from the voltage.
    for (double amp : {2.0, 5.0})
        for (double angle : {30.0, -40.0}) {
            const double w = 2 * kPi * 50;
            WalkCase c{"W1RELAY67N", "I0=" + Num(amp) + " at " + Num(angle) + " deg",
                       {0.01, 50, 1, 0.1, -50, 50, 0.03, 0.01, 1600, 1, 1, 0, 0, -1}, 6,
                       [](int, double) { return 0.0; },
                       [=](int pos, double t) {
                           // Voltage at 170 degrees, current behind it by the angle.
                           const double v = (170 + 0) * kPi / 180, i = (170 - angle) * kPi / 180;
                           return pos < 3 ? 100 * std::cos(w * t + v) : amp * std::cos(w * t + i);
                       },
                       "67N 0.03"};
            c.output = 0;
            c.dt = 1.0 / 3200;
            c.lag = 1.0 / 50 + 2.0 / 1600;
            add(c);
        }

    // Differential relays: slopes 0.3 and 0.6, base 0.2, knee 2, 0.04 s.
    // An internal fault fed from side 1 alone: differential = restraint.
    for (double i1 : {1.0, 5.0}) {
        add({"W1RELAY87L", "I=" + Num(i1), {0.3, 0.6, 0.2, 2, 0.04, 0, 0, 0, 15, 0, -1}, 24,
             [](int, double) { return 0.0; }, phaseA(i1, 0),
             "87" + Join({0.3, 0.6, 0.2, 2, 0.04, i1, i1})});
        // 87T: side 1 taken 2 times at 30 degrees.
        add({"W1RELAY87T", "I=" + Num(i1), {0.3, 0.6, 0.2, 2, 0.04, 0, 2, 30, 15, 0, -1}, 24,
             [](int, double) { return 0.0; }, phaseA(i1, 0),
             "87" + Join({0.3, 0.6, 0.2, 2, 0.04, 2 * i1, 2 * i1})});
    }
    // 87TT at its library settings, a three-phase internal fault on winding 1.
    for (double amp : {1.0, 5.0}) {
        const double w = 2 * kPi * 50;
        WalkCase c{"W1RELAY87TT", "I=" + Num(amp),
                   {0.3, 0.6, 0.2, 2, 0.02, 1, 1, 1, 0, 0, 0, 0, 0, 0, 50, 50, 1, 0}, 9,
                   [](int, double) { return 0.0; },
                   [=](int pos, double t) { return pos < 3 ? amp * std::sin(w * t - pos * 2 * kPi / 3 + 1) : 0.0; },
                   "87TT 0.02"};
        c.dt = 1e-4;
        c.fromTimerStart = true;
        add(c);
    }
    return all;
}

// Relays of the library left out of the walk, with the reason.
const std::map<std::string, std::string> kLeftOut = {};

std::set<std::string> LibraryRelays()
{
    std::ifstream in(testsupport::sourceDir() / "library" / "components.txt");
    std::set<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("sup W1RELAY", 0) == 0)
            names.insert(line.substr(4));
    return names;
}

TEST(RelayWalk, EveryLibraryRelayIsWalkedOrLeftOutWithAReason)
{
    std::map<std::string, int> walked;
    for (const WalkCase& c : Cases())
        ++walked[c.relay];
    const std::set<std::string> library = LibraryRelays();
    ASSERT_GE(library.size(), 11u);
    for (const std::string& name : library) {
        const bool out = kLeftOut.count(name) > 0;
        EXPECT_TRUE(walked.count(name) > 0 || out) << name << " is neither walked nor left out with a reason";
        if (!out) {
            EXPECT_GE(walked[name], 2) << name << ": two levels at least";
        }
    }
    for (const auto& [name, n] : walked)
        EXPECT_TRUE(library.count(name) > 0) << name << " is not in the library";
}

TEST(RelayWalk, EveryRelayOperatesWhenItsCurveSays)
{
    const std::vector<WalkCase> cases = Cases();
    std::string questions;
    for (const WalkCase& c : cases)
        questions += c.question + "\n";
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "cases.txt", questions);
    std::string out;
    ASSERT_EQ(testsupport::runCommand({"/usr/bin/python3", (testsupport::sourceDir() / "tests/tools/relay_ref.py").string(),
                                       (dir / "cases.txt").string()},
                                      &out, false),
              0)
        << out;
    const std::vector<std::vector<double>> answers = testsupport::numberRows(out);
    ASSERT_EQ(answers.size(), cases.size()) << out;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const WalkCase& c = cases[k];
        SCOPED_TRACE(c.relay + " " + c.what);
        const double top = answers[k][0];
        const int level = static_cast<int>(answers[k][1]);
        ASSERT_TRUE(std::isfinite(top));
        const double tEnd = c.rise + top + c.lag + 0.1;
        TBench b(c.dt, tEnd);
        auto e = std::make_unique<TRelays>(b.c.run, b.Drawn(c.relay, Numbered(c.data), Single(c.inputs + 1, 4)));
        e->Input = [&](int pos, double t) { return t >= c.rise - 1e-12 ? c.after(pos, t) : c.before(pos, t); };
        e->Prepare();
        // The 67N relay shows its operation on the latch (output 0 falls);
        // the others by the trip level of phase a.
        const double shows = c.output == 0 ? 0.0 : static_cast<double>(level);
        double operated = -1, timerStart = -1;
        bool early = false;
        const int every = std::max(1, static_cast<int>(e->Decimation));
        e->Drive(c.dt, tEnd, every, [&](double t) {
            if (timerStart < 0 && e->Timers[0] > 0)
                timerStart = t;
            if (operated < 0 && e->Out[c.output] == shows) {
                operated = t;
                early = t < c.rise - 1e-12;
            }
        });
        ASSERT_GE(operated, 0) << "never operated; the rule says after " << top << " s";
        EXPECT_FALSE(early);
        const double from = c.fromTimerStart ? timerStart - c.dt : c.rise;
        const double step = c.dt * every;
        EXPECT_GE(operated - from, top - step - 1e-9) << "operated at " << operated << ", the rule says " << from + top;
        EXPECT_LE(operated - from, top + step + c.lag + 1e-9) << "operated at " << operated << ", the rule says "
                                                              << from + top;
    }
}

} // namespace relay_walk_test
