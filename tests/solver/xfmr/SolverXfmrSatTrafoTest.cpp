// The saturable transformer's star circuit in the time loop: single-phase
// two- and three-winding transformers with a linear core against ngspice
// (an ideal transformer of E and F sources) and against a trapezoidal
// reference of the same circuit, a Y-d bank's phase shift in the steady
// state, and the energisation of a saturating core against ngspice's flux
// integrator.
#include "tests/solver/xfmr/SolverXfmrFixture.h"

#include "solver/elements/transformers/SolverSatTrafo.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>
#include <numbers>
#include <sstream>

namespace solver_xfmr_sat_trafo_test {

using namespace xfmrtest;

namespace {

constexpr double kDt = 1e-5;
constexpr int kSteps = 2000;

struct Winding {
    double r, l, v;
    const char* node;
    double load;
};

// SATTRAFO1: I0 F0 Rmag, (R L V) per winding, the count in item 22, the
// form in item 23; winding w from node 2w-1 to ground.
TRorazodComp* DrawSingle(drawn::DrawnCircuit& c, const std::vector<Winding>& w, double rmag,
                         const std::vector<double>& points) {
    std::vector<double> data(23, 0.0);
    data[0] = points[0];
    data[1] = points[1];
    data[2] = rmag;
    std::vector<XNode> nodes(12, XNode{1, ""});
    for (std::size_t k = 0; k < w.size(); ++k) {
        data[3 * k + 3] = w[k].r;
        data[3 * k + 4] = w[k].l;
        data[3 * k + 5] = w[k].v;
        nodes[2 * k].deck = w[k].node;
    }
    data[21] = static_cast<double>(w.size());
    return DrawSatTrafo(c, "SATTRAFO1", data, nodes, points);
}

std::vector<std::vector<double>> StarRef(const std::string& net) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "net.txt", net);
    std::string out;
    const int rc = testsupport::runCommand(
        {testsupport::python(), "-S", (testsupport::sourceDir() / "tests/tools/star_xfmr_ref.py").string(),
         (dir / "net.txt").string()},
        &out, false);
    EXPECT_EQ(rc, 0) << out;
    std::vector<std::vector<double>> rows;
    std::istringstream s(out);
    for (std::string line; std::getline(s, line);) {
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        std::vector<double> row;
        for (double x; ls >> x;)
            row.push_back(x);
        if (tag == "T")
            rows.push_back(row);
    }
    return rows;
}

// The star circuit as elements: the source at P (with `source`), the
// primary R-L to the star node X, Lm and Rm from X to ground, each further
// winding R-L behind an ideal transformer, loaded by a resistor; `spice`
// writes named ngspice cards with E and F sources for the transformer.
std::string StarCircuit(const std::vector<Winding>& w, double lm, double rmag, bool spice, bool source = true) {
    std::ostringstream s;
    s.precision(17);
    const auto card = [&](const std::string& name) { return spice ? name + " " : name.substr(0, 1) + " "; };
    if (source)
        s << (spice ? "V1 P 0 sin(0 100 50 0 0 0)\n" : "V P 0 100 50\n");
    s << card("R1") << "P a " << w[0].r << '\n' << card("L1") << "a X " << w[0].l << '\n'
      << card("Rm") << "X 0 " << rmag << '\n';
    if (lm > 0)
        s << card("Lm") << "X 0 " << lm << '\n';
    for (std::size_t k = 1; k < w.size(); ++k) {
        const std::string i = std::to_string(k + 1);
        const double n = w[k].v / w[0].v;
        s << card("R" + i) << w[k].node << " f" << i << ' ' << w[k].r << '\n'
          << card("L" + i) << 'f' << i << " g" << i << ' ' << w[k].l << '\n';
        if (spice)
            s << "VS" << i << " g" << i << " e" << i << " 0\nE" << i << " e" << i << " 0 X 0 " << n << "\nF" << i
              << " X 0 VS" << i << ' ' << -n << '\n';
        else
            s << "X g" << i << " 0 X 0 " << n << '\n';
        s << card("RL" + i) << w[k].node << " 0 " << w[k].load << '\n';
    }
    return s.str();
}

struct SingleCase {
    const char* name;
    std::vector<Winding> windings;
};

const SingleCase kSingle[] = {
    {"TwoWindings", {{0.5, 0.01, 100, "P", 0}, {0.2, 0.005, 50, "S", 10}}},
    {"ThreeWindings", {{0.5, 0.01, 100, "P", 0}, {0.2, 0.005, 50, "S", 10}, {0.3, 0.004, 25, "U", 20}}},
};

} // namespace

class LinearCore : public ::testing::TestWithParam<SingleCase> {};

TEST_P(LinearCore, MatchesTheStarCircuitAndNgspice) {
    const SingleCase& c = GetParam();
    const double rmag = 2000;
    std::ostringstream net;
    net << "dt " << kDt << "\ntmax " << kDt * kSteps << "\nfreq 50\nV P 0 100 -90 50 0\n";
    for (std::size_t k = 1; k < c.windings.size(); ++k)
        net << "R " << c.windings[k].node << " 0 " << c.windings[k].load << '\n';
    LineRun r;
    r.Start(net.str());
    // Two points on one line through the origin: Lm = 10 H while |i| < 2 A.
    auto* e = dynamic_cast<TSolverSatTrafo*>(r.AddDrawn(DrawSingle(r.c, c.windings, rmag, {1, 10, 2, 20})));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->WindingCount, static_cast<int>(c.windings.size()));
    r.Build();
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();

    std::vector<std::string> nodes = {"X"};
    std::vector<std::string> solverNodes = {"TX0001"};
    for (std::size_t k = 1; k < c.windings.size(); ++k) {
        nodes.push_back(c.windings[k].node);
        solverNodes.push_back(c.windings[k].node);
    }
    std::ostringstream ref;
    ref << "dt " << kDt << "\nsteps " << kSteps << "\nout";
    for (const auto& n : nodes)
        ref << ' ' << n;
    ref << '\n' << StarCircuit(c.windings, 10, rmag, false);
    const auto want = StarRef(ref.str());
    ASSERT_EQ(want.size(), static_cast<std::size_t>(kSteps + 1));
    double peak = 0;
    for (const auto& row : want)
        for (std::size_t k = 1; k < row.size(); ++k)
            peak = std::max(peak, std::fabs(row[k]));
    ASSERT_GT(peak, 10);
    int compared = 0;
    for (std::size_t s = 0; s < r.capture->Times.size(); ++s) {
        const double t = r.capture->Times[s];
        const long step = std::lround(t / kDt);
        if (std::fabs(t - static_cast<double>(step) * kDt) > 1e-9 * kDt || step > kSteps)
            continue;
        for (std::size_t k = 0; k < nodes.size(); ++k)
            ASSERT_NEAR(r.V(s, solverNodes[k]), want[static_cast<std::size_t>(step)][k + 1], 1e-10 * peak)
                << nodes[k] << " at " << t;
        ++compared;
    }
    EXPECT_EQ(compared, kSteps + 1);

    std::ostringstream analysis;
    analysis << "tran " << kDt << ' ' << kDt * kSteps << " 0 " << kDt << " uic";
    const auto rows = solvertest::Ngspice("circuit\n" + StarCircuit(c.windings, 10, rmag, true), analysis.str(), nodes);
    int matched = 0;
    for (const auto& row : rows) {
        const long step = std::lround(row[0] / kDt);
        if (std::fabs(row[0] - static_cast<double>(step) * kDt) > 1e-3 * kDt || step > kSteps)
            continue;
        for (std::size_t k = 0; k < nodes.size(); ++k)
            ASSERT_NEAR(want[static_cast<std::size_t>(step)][k + 1], row[k + 1], 1e-3 * peak) << nodes[k] << " at " << row[0];
        ++matched;
    }
    EXPECT_GT(matched, kSteps / 2);
}

INSTANTIATE_TEST_SUITE_P(SinglePhase, LinearCore, ::testing::ValuesIn(kSingle),
                         [](const auto& info) { return std::string(info.param.name); });

// A Y-d bank (coupling codes 1000 and 2030): the delta side's voltages lag
// the magnetising voltages by 30° while each winding's own voltages stay in
// phase with them.
TEST(ThreePhase, YdShiftsTheTerminalVoltagesBy30Degrees) {
    LineRun r;
    r.Start("dt 1e-5\ntmax 1e-4\nfreq 50\nV HA 0 100 0 50 -1\nV HB 0 100 -120 50 -1\nV HC 0 100 120 50 -1\n"
            "R LA 0 1e6\nR LB 0 1e6\nR LC 0 1e6\n");
    const std::vector<double> data = {1, 10, 0, 2000, 100, 0.5, 0.01, 1000, 50, 0.2, 0.005, 2030, 0, 0, 0, 0, 0, 0};
    auto* e = dynamic_cast<TSolverSatTrafo*>(r.AddDrawn(DrawSatTrafo(
        r.c, "SATTRAFO", data, {{3, "H"}, {3, "L"}, {3, "X"}, {1, ""}, {1, ""}, {3, "T"}, {1, ""}}, {1, 10, 2, 20})));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Names(*e), (std::vector<std::string>{"HA", "", "LA", "LB", "HB", "", "LB", "LC", "HC", "", "LC", "LA",
                                                   "XA", "XB", "XC"}));
    r.Build();
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    const auto phasor = [&](const char* n) { return r.run->PhasorV.at(static_cast<std::size_t>(r.Row(n))); };
    const auto deg = [](TComplex z) { return std::atan2(z.Im, z.Re) * 180 / std::numbers::pi; };
    const auto diff = [](double a, double b) { return std::remainder(a - b, 360.0); };
    // The magnetising voltage of a phase is its star node's voltage (winding
    // 1 ends on ground); the primary drop turns it from the source slightly.
    for (const auto& [x, l, l2] : {std::tuple{"XA", "LA", "LB"}, {"XB", "LB", "LC"}, {"XC", "LC", "LA"}}) {
        EXPECT_NEAR(diff(deg(phasor(l)), deg(phasor(x))), -30, 1e-3) << l;
        EXPECT_NEAR(diff(deg(phasor(l) - phasor(l2)), deg(phasor(x))), 0, 1e-3) << l;
        EXPECT_NEAR(CAbs(phasor(l) - phasor(l2)) / CAbs(phasor(x)), 0.5, 1e-4);
    }
    EXPECT_NEAR(diff(deg(phasor("XA")), deg(phasor("HA"))), 0, 0.2);
}

// A Y-y bank takes every multiple of 60 degrees its secondary is typed
// with: a third of a turn by the phases its ends take, a half turn by lying
// reversed; the voltage of each secondary terminal lags the magnetising
// voltage by the shift. A shift no Y winding can take is refused, naming
// the winding.
TEST(ThreePhase, YyTakesEveryShiftOfSixtyDegrees) {
    const auto deg = [](TComplex z) { return std::atan2(z.Im, z.Re) * 180 / std::numbers::pi; };
    const auto diff = [](double a, double b) { return std::remainder(a - b, 360.0); };
    // -60 is 300.
    for (const int shift : {0, 60, 120, 180, 240, 300, -60, -180}) {
        SCOPED_TRACE(shift);
        LineRun r;
        r.Start("dt 1e-5\ntmax 1e-4\nfreq 50\nV HA 0 100 0 50 -1\nV HB 0 100 -120 50 -1\nV HC 0 100 120 50 -1\n"
                "R LA 0 1e6\nR LB 0 1e6\nR LC 0 1e6\n");
        // A negative shift is a negative code.
        const double code = shift >= 0 ? 1000.0 + shift : -1000.0 + shift;
        const std::vector<double> data = {1, 10, 0, 2000, 100, 0.5, 0.01, 1000, 50, 0.2, 0.005, code,
                                          0, 0, 0, 0, 0, 0};
        const std::vector<XNode> nodes = {{3, "H"}, {3, "L"}, {3, "X"}, {1, ""}, {1, ""}, {3, "T"}, {1, ""}};
        auto* e = dynamic_cast<TSolverSatTrafo*>(r.AddDrawn(DrawSatTrafo(r.c, "SATTRAFO", data, nodes, {1, 10, 2, 20})));
        ASSERT_NE(e, nullptr);
        r.Build();
        r.run->Execute();
        ASSERT_FALSE(r.run->Failed) << r.run->Log();
        const auto phasor = [&](const char* n) { return r.run->PhasorV.at(static_cast<std::size_t>(r.Row(n))); };
        const int turn = (shift + 360) % 360;
        for (const auto& [x, l] : {std::pair{"XA", "LA"}, {"XB", "LB"}, {"XC", "LC"}}) {
            EXPECT_NEAR(diff(deg(phasor(l)), deg(phasor(x)) - turn), 0, 1e-3) << l;
            EXPECT_NEAR(CAbs(phasor(l)) / CAbs(phasor(x)), 0.5, 1e-4) << l;
        }
    }
    // An odd multiple of 30 degrees is a delta winding's shift.
    for (const double code : {1030.0, 1045.0, 1090.0, 1100.0, 1330.0}) {
        const std::vector<double> data = {1, 10, 0, 2000, 100, 0.5, 0.01, 1000, 50, 0.2, 0.005, code, 0, 0, 0, 0, 0, 0};
        LineRun r;
        r.Start("dt 1e-5\ntmax 1e-4\nfreq 50\n");
        try {
            const std::vector<XNode> nodes = {{3, "H"}, {3, "L"}, {3, "X"}, {1, ""}, {1, ""}, {3, "T"}, {1, ""}};
            r.AddDrawn(DrawSatTrafo(r.c, "SATTRAFO", data, nodes, {1, 10, 2, 20}));
            r.Build();
            ADD_FAILURE() << code << " was taken";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("of winding 2: a wye winding makes the shifts 0, 60, 120, 180, 240 "
                                                 "and 300 degrees"),
                      std::string::npos)
                << e.what();
        }
    }
}

// The star point X is the transformer's own node: left without a name it is
// no ground, and the secondary's voltages are those with X named.
TEST(ThreePhase, AStarPointWithoutANameIsNoGround) {
    std::vector<TComplex> secondary[2];
    for (const char* star : {"X", ""}) {
        LineRun r;
        r.Start("dt 1e-5\ntmax 1e-4\nfreq 50\nV HA 0 100 0 50 -1\nV HB 0 100 -120 50 -1\nV HC 0 100 120 50 -1\n"
                "R LA 0 1000\nR LB 0 1000\nR LC 0 1000\n");
        const std::vector<double> data = {1, 10, 0, 2000, 100, 0.5, 0.01, 1000, 50, 0.2, 0.005, 1000, 0, 0, 0, 0, 0, 0};
        ASSERT_NE(r.AddDrawn(DrawSatTrafo(r.c, "SATTRAFO", data,
                                          {{3, "H"}, {3, "L"}, {3, star}, {1, ""}, {1, ""}, {3, "T"}, {1, ""}},
                                          {1, 10, 2, 20})),
                  nullptr);
        r.Build();
        r.run->Execute();
        ASSERT_FALSE(r.run->Failed) << r.run->Log();
        for (const char* l : {"LA", "LB", "LC"})
            secondary[*star ? 0 : 1].push_back(r.run->PhasorV.at(static_cast<std::size_t>(r.Row(l))));
    }
    ASSERT_EQ(secondary[1].size(), 3u);
    for (std::size_t p = 0; p < 3; ++p) {
        EXPECT_GT(CAbs(secondary[0][p]), 40.0);
        EXPECT_NEAR(CAbs(secondary[1][p] - secondary[0][p]), 0.0, 1e-9 * CAbs(secondary[0][p])) << p;
    }
}

// Switched on at a voltage zero, the core's flux reaches twice its steady
// peak and saturates; ngspice integrates the voltage across the branch on a
// capacitor and drives the same two-segment curve.
TEST(Energisation, FollowsTheFluxIntegrator) {
    const double i1 = 0.01, f1 = 0.3, i2 = 1.0, f2 = 0.4;
    LineRun r;
    r.Start("dt 1e-5\ntmax 0.04\nfreq 50\nV G 0 100 -90 50 0\nR G P 1\nR S 0 1000\n");
    const std::vector<Winding> w = {{0.5, 0.01, 100, "P", 0}, {0.2, 0.005, 50, "S", 1000}};
    r.AddDrawn(DrawSingle(r.c, w, 2000, {i1, f1, i2, f2}));
    r.Build();
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();

    const double slope = (i2 - i1) / (f2 - f1);
    const double far = 2.0;
    std::ostringstream deck;
    deck.precision(17);
    deck << "circuit\nVG G 0 sin(0 100 50 0 0 0)\nRG G P 1\n"
         << StarCircuit(w, 0, 2000, true, false)
         << "Gint 0 fl X 0 1\nCint fl 0 1\nBm X 0 I = pwl(v(fl), " << -far << ',' << -(i2 + slope * (far - f2)) << ", "
         << -f2 << ',' << -i2 << ", " << -f1 << ',' << -i1 << ", " << f1 << ',' << i1 << ", " << f2 << ',' << i2
         << ", " << far << ',' << i2 + slope * (far - f2) << ")\n";
    const auto rows = solvertest::Ngspice(deck.str(), "tran 1e-6 0.04 0 1e-6 uic", {"G", "P"});
    double peak = 0;
    for (const auto& row : rows)
        peak = std::max(peak, std::fabs(row[1] - row[2]));
    ASSERT_GT(peak, 2) << "the core saturates";
    std::map<long, std::size_t> byStep;
    for (std::size_t k = 0; k < rows.size(); ++k)
        if (const long n = std::lround(rows[k][0] / 1e-6); std::fabs(rows[k][0] - static_cast<double>(n) * 1e-6) < 1e-12)
            byStep[n] = k;
    int compared = 0;
    for (std::size_t s = 0; s < r.capture->Times.size(); ++s) {
        const double t = r.capture->Times[s];
        const auto it = byStep.find(std::lround(t / 1e-6));
        if (it == byStep.end() || std::fabs(static_cast<double>(it->first) * 1e-6 - t) > 1e-12)
            continue;
        const auto& row = rows[it->second];
        const double mine = r.V(s, "G") - r.V(s, "P");
        ASSERT_NEAR(mine, row[1] - row[2], 1e-3 * peak) << "at " << t;
        ++compared;
    }
    EXPECT_GT(compared, 3000);
}

} // namespace solver_xfmr_sat_trafo_test
