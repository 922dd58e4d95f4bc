// Every line model against the travel time: below the time step, at it,
// and above it by whole and broken numbers of steps. A travel time below
// the step is refused by name with what to do; every other one runs and
// its end voltages follow the exact travelling-wave solution of
// tests/tools/line_tw_ref.py. The constant-parameter lines run between a
// source and a load that reflect (a capacitor at the far end); the fitted
// ones (JMarti and the universal line model, one pole of propagation)
// between matched ends. Multi-phase lines carry the same surge impedance
// and travel time in every mode, so each phase is the one-mode line, fed
// on phase 1 only.
#include "tests/solver/lcc/LccFixture.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>

namespace solver_lcc_travel_time_walk_test {

using namespace lcctest;
using linestest::LineRun;

namespace {

constexpr double kDt = 1e-6;
constexpr int kSteps = 200;
constexpr double kZc = 400;
constexpr double kE = 100;
constexpr double kF = 1e4;     // the source's sine, from rest
constexpr double kRs = 20;     // source resistance: reflects
constexpr double kRl = 1000;   // load resistance ...
constexpr double kCl = 5e-8;   // ... with a capacitor
constexpr double kPole = 1e5;  // propagation a/(s + a) of the fitted models

std::string Num(double x) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", x);
    return b;
}

// A line as the user draws it, or a line/cable component's model.
struct Model {
    const char* name;
    bool fitted; // matched ends and one pole of propagation
    // Sending and receiving node names, phase 1 first.
    std::vector<std::string> send, recv;
    // Adds the line's element to the run.
    std::function<void(LineRun&, double tau)> add;
};

std::vector<std::string> Lettered(const std::vector<std::string>& decks, int phases) {
    std::vector<std::string> out;
    for (const std::string& d : decks)
        for (int k = 0; k < phases; ++k)
            out.push_back(phases > 1 ? d + static_cast<char>('A' + k) : d);
    return out;
}

// A drawn constant-parameter line: data from (Zc, tau) with ILINE 2 (A the
// surge impedance, B the travel time), nodes IN.. then OUT.. of `phases`.
Model Drawn(const char* support, std::vector<std::string> in, std::vector<std::string> out, int phases,
            std::function<std::vector<double>(double)> data) {
    Model m{support, false, Lettered(in, phases), Lettered(out, phases), {}};
    m.add = [=](LineRun& r, double tau) {
        std::vector<linestest::NodeSpec> nodes;
        std::vector<std::string> keep; // the specs point into these
        for (std::size_t k = 0; k < in.size(); ++k) {
            keep.push_back(in.size() > 1 ? "IN" + std::to_string(k + 1) : std::string("IN"));
            keep.push_back(out.size() > 1 ? "OUT" + std::to_string(k + 1) : std::string("OUT"));
        }
        std::vector<std::string> decks;
        for (std::size_t k = 0; k < in.size(); ++k) {
            decks.push_back(in[k]);
            decks.push_back(out[k]);
        }
        for (std::size_t k = 0; k < keep.size(); ++k)
            nodes.push_back({keep[k].c_str(), phases, decks[k].c_str()});
        TRorazodComp* c = linestest::DrawLine(r.c, support, drawn::kLineZ, data(tau), nodes);
        c->Id = "WALK1";
        r.AddDrawn(c);
    };
    return m;
}

// Two parameter sets (aerial, ground) alike.
std::vector<double> TwoSets(double tau) { return {0, 0, kZc, kZc, tau, tau, 1, 2, 0}; }
std::vector<double> ThreeSets(double tau) { return {0, 0, 0, kZc, kZc, kZc, tau, tau, tau, 1, 2, 0}; }
std::vector<double> WithIdentity(std::vector<double> d, int n) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            d.push_back(i == j ? 1.0 : 0.0);
            d.push_back(0.0);
        }
    return d;
}

void AddLcc(LineRun& r, FakeLcc& lcc) {
    lcc.name = "WALK1";
    r.Add(std::make_unique<TSolverLineLCC>(r.run->Context(), DrawnLcc(lcc), BuildOptionsFor(TSolverClass::LineLCC), lcc));
}

// The JMarti text of one mode: Zc a constant, A one pole a/(s + a).
std::string JMartiText(double tau) {
    char line[128];
    std::string t = "-1 IN___001OUT__001          2.  -2 1\r\n";
    std::snprintf(line, sizeof line, "%8d%32s\r\n", 0, Num(kZc).c_str());
    t += line;
    t += "\r\n\r\n";
    std::snprintf(line, sizeof line, "%8d%32s\r\n", 1, Num(tau).c_str());
    t += line;
    std::snprintf(line, sizeof line, "%26s\r\n", Num(kPole).c_str());
    t += line; // the residue
    t += line; // the pole, as the file has it: its sign changed
    t += "         1.0\r\n         0.0\r\n";
    return t;
}

TULMData UlmData(double tau) {
    TULMData u;
    u.NumPhases = 1;
    u.PolesY = 0;
    u.PolesH = 1;
    u.ModesH = 1;
    u.GroupPoles = {1};
    u.Tau.SetSize(1, false);
    u.Tau.Put(0, tau);
    u.YcD.SetSize(1, false);
    u.YcD.Put(0, 1 / kZc);
    u.YcPoles.SetSize(0, true);
    u.HPoles.SetSize(1, true);
    u.HPoles.PutC(0, {-kPole, 0});
    u.HResidues.SetSize(1, 1, true);
    u.HResidues.PutC(0, 0, {kPole, 0});
    return u;
}

// Every kind the constant-parameter element draws, the line/cable
// component's Bergeron model, and the two fitted models. A new line kind
// joins here.
std::vector<Model> Models() {
    std::vector<Model> m = {
        Drawn("LINEZT_1", {"SA"}, {"RA"}, 1, [](double tau) { return std::vector<double>{0, kZc, tau, 1, 2, 0}; }),
        Drawn("LINEZT_2", {"SA", "SB"}, {"RA", "RB"}, 1, TwoSets),
        Drawn("LINEZT_3", {"S"}, {"R"}, 3, TwoSets),
        Drawn("LINEZT6N", {"S", "T"}, {"R", "U"}, 3, TwoSets),
        Drawn("LINEZT_9", {"S", "T", "V"}, {"R", "U", "W"}, 3, TwoSets),
        Drawn("LINEZT_6", {"S", "T"}, {"R", "U"}, 3, ThreeSets),
        Drawn("LINEZU_2", {"SA", "SB"}, {"RA", "RB"}, 1, [](double tau) { return WithIdentity(TwoSets(tau), 2); }),
        Drawn("LINEZU_3", {"S"}, {"R"}, 3, [](double tau) { return WithIdentity(ThreeSets(tau), 3); }),
    };
    m.push_back({"LCC Bergeron", false, {"SA"}, {"RA"}, [](LineRun& r, double tau) {
                     static FakeLcc lcc;
                     OnePhase(lcc, 0);
                     lcc.ti = TMatrix(1, true);
                     lcc.ti.SetComplex(0, 0, {1, 0});
                     lcc.modal = TVector(1, true);
                     lcc.modal.SetComplex(0, {0, kZc});
                     lcc.tau = TVector(1, false);
                     lcc.tau.SetValue(0, tau);
                     AddLcc(r, lcc);
                 }});
    m.push_back({"LCC JMarti", true, {"SA"}, {"RA"}, [](LineRun& r, double tau) {
                     static FakeLcc lcc;
                     OnePhase(lcc, 2);
                     lcc.text = JMartiText(tau);
                     AddLcc(r, lcc);
                 }});
    m.push_back({"LCC ULM", true, {"SA"}, {"RA"}, [](LineRun& r, double tau) {
                     static FakeLcc lcc;
                     OnePhase(lcc, 5);
                     lcc.ulm = UlmData(tau);
                     AddLcc(r, lcc);
                 }});
    return m;
}

// The network around a model: the source behind its resistance on the
// first sending node, the other sending nodes to ground through the same
// resistance, every receiving node loaded alike.
std::string Network(const Model& m) {
    const double rs = m.fitted ? kZc : kRs;
    const double rl = m.fitted ? kZc : kRl;
    std::ostringstream s;
    s.precision(17);
    s << "dt " << kDt << "\ntmax " << kDt * kSteps << "\nfreq 50\nV E1 0 " << kE << " -90 " << kF << " 0\n";
    for (std::size_t k = 0; k < m.send.size(); ++k)
        s << "R " << (k == 0 ? "E1" : m.send[k]) << ' ' << (k == 0 ? m.send[k] : "0") << ' ' << rs << '\n';
    for (const std::string& n : m.recv) {
        s << "R " << n << " 0 " << rl << '\n';
        if (!m.fitted)
            s << "C " << n << " 0 " << kCl << '\n';
    }
    return s.str();
}

std::vector<std::vector<double>> Reference(bool fitted, double tau) {
    std::ostringstream task;
    task.precision(17);
    task << R"({"dt":)" << kDt << R"(,"T":)" << kDt * kSteps << R"(,"zc":)" << kZc << R"(,"tau":)" << tau
         << R"(,"E":)" << kE << R"(,"f":)" << kF << R"(,"rs":)" << (fitted ? kZc : kRs) << R"(,"rl":)"
         << (fitted ? kZc : kRl) << R"(,"cl":)" << (fitted ? 0.0 : kCl);
    if (fitted)
        task << R"(,"a":)" << kPole;
    task << "}";
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "task.json", task.str());
    std::string out;
    EXPECT_EQ(testsupport::runCommand({testsupport::python(), (testsupport::sourceDir() / "tests/tools/line_tw_ref.py").string(),
                                       (dir / "task.json").string()},
                                      &out, false),
              0)
        << out;
    return solvertest::NumberRows(out);
}

// Travel times in steps: below, at, and above by broken and whole numbers.
constexpr double kTravel[] = {0.1, 1.0, 1.5, 2.5, 4.0, 7.3};

} // namespace

TEST(TravelTimeWalk, EveryLineModelRefusesBelowTheStepAndFollowsTheExactWavesFromIt) {
    std::map<std::pair<bool, double>, std::vector<std::vector<double>>> refs;
    for (const Model& m : Models())
        for (double steps : kTravel) {
            SCOPED_TRACE(std::string(m.name) + ", travel time " + Num(steps) + " steps");
            const double tau = steps * kDt;
            LineRun r;
            r.Start(Network(m));
            m.add(r, tau);
            if (steps < 1) {
                try {
                    r.Build();
                    ADD_FAILURE() << "not refused";
                } catch (const ESolverError& e) {
                    const std::string what = e.what();
                    EXPECT_NE(what.find("is below the time step"), std::string::npos) << what;
                    EXPECT_NE(what.find("PI section"), std::string::npos) << what;
                    EXPECT_NE(what.find("WALK1"), std::string::npos) << what;
                    EXPECT_NE(what.find(m.send[0] + " - " + m.recv[0]), std::string::npos) << what;
                }
                EXPECT_TRUE(r.run->Results.empty());
                continue;
            }
            r.Build();
            r.run->Execute();
            ASSERT_FALSE(r.run->Failed) << r.run->Log();
            auto& ref = refs[{m.fitted, steps}];
            if (ref.empty())
                ref = Reference(m.fitted, tau);
            ASSERT_EQ(ref.size(), static_cast<std::size_t>(kSteps + 1));
            double err = 0, peak = 0, others = 0;
            for (std::size_t s = 0; s < ref.size(); ++s) {
                peak = std::max(peak, std::fabs(ref[s][2]));
                err = std::max({err, std::fabs(r.V(s, m.send[0]) - ref[s][1]), std::fabs(r.V(s, m.recv[0]) - ref[s][2])});
                for (std::size_t k = 1; k < m.send.size(); ++k)
                    others = std::max({others, std::fabs(r.V(s, m.send[k])), std::fabs(r.V(s, m.recv[k]))});
            }
            std::printf("%-13s tau %4.1f dt: error %.3e of peak %.2f\n", m.name, steps, err / peak, peak);
            ASSERT_GT(peak, 10);
            // Linear interpolation of the waves between the samples (over
            // some seventy round trips of a short line between a source
            // and a capacitor that both reflect) and the trapezoidal rule
            // of the capacitor or of the pole; a line run a step long is
            // tens of per cent off.
            EXPECT_LT(err, 1e-2 * peak);
            EXPECT_LT(others, 1e-9 * peak);
        }
}

// One mode below the step is enough, and the refusal names it.
TEST(TravelTimeWalk, AGroundModeBelowTheStepIsNamed) {
    Model m = Drawn("LINEZT_3", {"S"}, {"R"}, 3, [](double) {
        return std::vector<double>{0, 0, kZc, kZc, 3 * kDt, 0.5 * kDt, 1, 2, 0};
    });
    LineRun r;
    r.Start(Network(m));
    m.add(r, 0);
    try {
        r.Build();
        FAIL() << "not refused";
    } catch (const ESolverError& e) {
        EXPECT_NE(std::string(e.what()).find("travel time 5E-7 s of mode 1 of line SA - RA"), std::string::npos)
            << e.what();
    }
}

} // namespace solver_lcc_travel_time_walk_test
