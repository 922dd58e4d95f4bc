// Coupled PI sections from drawn components against ngspice's lumped PI
// (the half capacitances at each end as branch capacitors between phases
// and to ground), the section without capacitance against the RL branch,
// and the per-phase cable form.
#include "tests/solver/lines/SolverLinesFixture.h"

#include "solver/elements/lines/SolverLinePI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace solver_lines_pi_test {

using namespace linestest;
using drawn::kLinePI;
using drawn::kLineRL;

namespace {

// One drawn section and the totals it must build. `data` holds values per unit length with the
// length last, while r, l and c are already multiplied by that length: in LINEPI_3 the first
// resistance 1 and the length 2 give r[0][0] = 2.
struct PICase {
    const char* name;
    const char* support;
    std::vector<NodeSpec> nodes;
    std::vector<double> data;
    std::vector<std::vector<double>> r, l, c;
};

// A step small beside the sections' resonance, so that the two
// integrations agree to well within the tolerance.
constexpr double kDt = 2e-6;
// 2500 steps of 2 µs make 5 ms, a quarter of the 50 Hz period, so the sine sources rise from zero
// to their peak within the run.
constexpr int kSteps = 2500;
constexpr double kLoad = 10;

std::vector<PICase> Cases() {
    // Turns zero- and positive-sequence values into a phase entry. For x0 = 0.03 and x1 = 0.01 the
    // diagonal is 0.05/3 and the off-diagonal 0.02/3, so the three entries of a row add up to x0
    // again.
    const auto seq = [](double x0, double x1, bool self) { return self ? (x0 + 2 * x1) / 3 : (x0 - x1) / 3; };
    // LINEPI6S: circuit 1 R0 1, L0 .03, C0 6e-6; circuit 2 R0 1.2, L0 .036,
    // C0 5e-6; R+ equal to R0, L+ .01/.012, C+ 9e-6/8e-6; mutual 0, .002, -1e-6.
    std::vector<std::vector<double>> r6(6, std::vector<double>(6, 0.0)), l6 = r6, c6 = r6;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            // Indices 0 to 2 are circuit 1 and 3 to 5 circuit 2. A pair in neither block couples
            // the circuits and gets the same mutual value whatever its phases.
            const bool c1 = i < 3 && j < 3, c2 = i >= 3 && j >= 3;
            const bool self = i == j;
            r6[i][j] = c1 ? (self ? 1.0 : 0.0) : c2 ? (self ? 1.2 : 0.0) : 0.0;
            l6[i][j] = c1 ? seq(0.03, 0.01, self) : c2 ? seq(0.036, 0.012, self) : 0.002;
            c6[i][j] = c1 ? seq(6e-6, 9e-6, self) : c2 ? seq(5e-6, 8e-6, self) : -1e-6;
        }
    return {
        {"LINEPI_3",
         "LINEPI_3",
         {{"IN", 3, "S"}, {"OUT", 3, "R"}},
         {1, 0, 1.5, 0, 0, 2, 0.01, 0.003, 0.012, 0.002, 0.004, 0.011, 1e-5, -2e-6, 1.1e-5, -1e-6, -2e-6, 1e-5, 2},
         {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}},
         {{0.02, 0.006, 0.004}, {0.006, 0.024, 0.008}, {0.004, 0.008, 0.022}},
         {{2e-5, -4e-6, -2e-6}, {-4e-6, 2.2e-5, -4e-6}, {-2e-6, -4e-6, 2e-5}}},
        {"LINEPI6S",
         "LINEPI6S",
         {{"IN1", 3, "S"}, {"OUT1", 3, "R"}, {"IN2", 3, "T"}, {"OUT2", 3, "Q"}},
         {1, 0.03, 6e-6, 1.2, 0.036, 5e-6, 1, 0.01, 9e-6, 1.2, 0.012, 8e-6, 0, 0.002, -1e-6, 1},
         r6,
         l6,
         c6},
    };
}

// Names follow the node order of the case, so entry k of the sending list and entry k of the
// receiving list are the two ends of conductor k. The match relies on "OUT" not containing "IN".
std::vector<std::string> Letters(const PICase& c, bool sending) {
    std::vector<std::string> out;
    for (const NodeSpec& n : c.nodes)
        if ((std::string(n.terminal).find("IN") != std::string::npos) == sending)
            for (int k = 0; k < n.phases; ++k)
                out.push_back(std::string(n.deck) + static_cast<char>('A' + k));
    return out;
}

// Unequal amplitudes make an exchange of phases visible. With six conductors, numbers 3 and 5 have
// sources of 0 V, so what their loads see comes through the coupling.
double Amp(std::size_t k) {
    const double drive[] = {100, 60, 30, 0, 20, 0};
    return drive[k % 6];
}

} // namespace

class CoupledPI : public ::testing::TestWithParam<PICase> {};

TEST_P(CoupledPI, MatchesNgspicesLumpedSection) {
    const PICase& c = GetParam();
    const std::vector<std::string> send = Letters(c, true), recv = Letters(c, false);
    const std::size_t n = send.size();
    std::ostringstream net;
    net << "dt " << kDt << "\ntmax " << kDt * kSteps << "\nfreq 50\n";
    // A cosine at -90 degrees switched on at time 0 is the same wave as the deck's sin source, and
    // it starts from zero volts, so both programs begin at rest.
    for (std::size_t k = 0; k < n; ++k)
        net << "V " << send[k] << " 0 " << Amp(k) << " -90 50 0\nR " << recv[k] << " 0 " << kLoad << '\n';
    LineRun r;
    r.Start(net.str());
    auto* line = dynamic_cast<TSolverLinePI*>(r.AddDrawn(DrawLine(r.c, c.support, kLinePI, c.data, c.nodes)));
    ASSERT_NE(line, nullptr);
    r.Build();
    // The matrices are checked before the run, so that wrong data handling is told apart from a
    // wrong time step.
    for (int i = 0; i < static_cast<int>(n); ++i)
        for (int j = 0; j < static_cast<int>(n); ++j) {
            EXPECT_NEAR(line->RMatrix(i, j), c.r[i][j], 1e-15);
            EXPECT_NEAR(line->LMatrix(i, j), c.l[i][j], 1e-15);
            EXPECT_NEAR(line->CMatrix(i, j), c.c[i][j], 1e-20);
        }
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();

    std::ostringstream deck;
    deck << "circuit\n";
    // Counts on through both calls of `shunt`, since the capacitors of the two ends need different
    // names in one deck.
    int id = 0;
    // Half of [C] at one group of end nodes.
    const auto shunt = [&](const std::vector<std::string>& ends) {
        for (std::size_t i = 0; i < n; ++i) {
            double sum = 0;
            for (std::size_t j = 0; j < n; ++j)
                sum += c.c[i][j];
            // The row sum goes to ground because the branches between phases add to the diagonal
            // too. Row 0 of LINEPI_3 sums to 1.4e-5, giving 7e-6 to ground; with 2e-6 to B and
            // 1e-6 to C that restores 1e-5, half of c[0][0].
            deck << "C" << ++id << ' ' << ends[i] << " 0 " << sum / 2 << '\n';
            for (std::size_t j = i + 1; j < n; ++j)
                if (c.c[i][j] != 0)
                    deck << "C" << ++id << ' ' << ends[i] << ' ' << ends[j] << ' ' << -c.c[i][j] / 2 << '\n';
        }
    };
    // Resistor and inductor meet at an inner node M. Just the diagonal of [R] enters the deck, so
    // a case added here must have no mutual resistance.
    for (std::size_t k = 0; k < n; ++k) {
        deck << "V" << k << ' ' << send[k] << " 0 sin(0 " << Amp(k) << " 50 0 0 0)\n";
        deck << "RS" << k << ' ' << send[k] << " M" << k << ' ' << c.r[k][k] << '\n';
        deck << "L" << k << " M" << k << ' ' << recv[k] << ' ' << c.l[k][k] << '\n';
        deck << "RL" << k << ' ' << recv[k] << " 0 " << kLoad << '\n';
    }
    // ngspice takes mutual inductance as a coupling factor: 0.006 between 0.02 and 0.024 becomes
    // about 0.274.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (c.l[i][j] != 0)
                deck << "K" << i << '_' << j << " L" << i << " L" << j << ' '
                     << c.l[i][j] / std::sqrt(c.l[i][i] * c.l[j][j]) << '\n';
    shunt(send);
    shunt(recv);
    std::ostringstream analysis;
    // The fourth value caps ngspice's internal step at the run's own step, and "uic" starts from
    // zero state instead of an operating point.
    analysis << "tran " << kDt << ' ' << kDt * kSteps << " 0 " << kDt << " uic";
    const auto rows = solvertest::Ngspice(deck.str(), analysis.str(), recv);
    double peak = 0;
    // Column 0 is the time and must stay out of the peak.
    for (const auto& row : rows)
        for (std::size_t k = 1; k < row.size(); ++k)
            peak = std::max(peak, std::fabs(row[k]));
    ASSERT_GT(peak, 1);
    // The count guards against an empty comparison: more than 1250 rows have to fall on the grid.
    EXPECT_GT(CompareAtGridPoints(r, rows, recv, kDt, kSteps, 1e-3 * peak), kSteps / 2);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CoupledPI, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Without capacitance a section is the RL branch of the same [R], [L], also
// from a steady state.
TEST(PISection, WithoutCapacitanceItIsTheRLBranch) {
    // Lower triangles row by row: 1 / 0.2, 1.5 / 0.1, 0.3, 2.
    const std::vector<double> r = {1, 0.2, 1.5, 0.1, 0.3, 2};
    const std::vector<double> l = {0.01, 0.003, 0.012, 0.002, 0.004, 0.011};
    std::vector<double> rl = r, pi = r;
    rl.insert(rl.end(), l.begin(), l.end());
    pi.insert(pi.end(), l.begin(), l.end());
    rl.push_back(2);
    // Six zeros fill the capacitance triangle between [L] and the length, making 19 items against
    // the 13 of the RL branch.
    pi.insert(pi.end(), 6, 0.0);
    pi.push_back(2);
    const std::string net = "dt 1e-5\ntmax 2e-3\nfreq 50\nV SA 0 100 30 50 -1\nV SB 0 60 -90 50 0\n"
                            "V SC 0 30 150 50 -1\nR RA 0 10\nR RB 0 20\nR RC 0 30\n";
    LineRun a, b;
    a.Start(net);
    b.Start(net);
    a.AddDrawn(DrawLine(a.c, "LINERL_3", kLineRL, rl, {{"IN", 3, "S"}, {"OUT", 3, "R"}}));
    b.AddDrawn(DrawLine(b.c, "LINEPI_3", kLinePI, pi, {{"IN", 3, "S"}, {"OUT", 3, "R"}}));
    a.Build();
    b.Build();
    a.run->Execute();
    b.run->Execute();
    ASSERT_FALSE(a.run->Failed || b.run->Failed) << a.run->Log() << b.run->Log();
    ASSERT_EQ(a.capture->Values.size(), b.capture->Values.size());
    // The comparison is exact, so with [C] zero the section has to go through the same arithmetic
    // as the branch; even a change in the order of operations could fail here.
    for (std::size_t s = 0; s < a.capture->Values.size(); ++s)
        for (const char* node : {"RA", "RB", "RC"})
            ASSERT_EQ(a.V(s, node), b.V(s, node)) << node << " at step " << s;
}

TEST(PISection, CableFormWithoutLengthIsOneUncoupledMetre) {
    LineRun r;
    r.Start("dt 1e-5\ntmax 1e-4\nfreq 60\n");
    auto* line = dynamic_cast<TSolverLinePI*>(
        r.AddDrawn(DrawLine(r.c, "PI_CAB3S", kLinePI, {0.5, 3, 2e-7, 0}, {{"IN", 3, "S"}, {"OUT", 3, "R"}})));
    ASSERT_NE(line, nullptr);
    r.Build();
    // Data items count from 1: the fourth is the length, given as 0 and stored back as 1.
    EXPECT_EQ(line->GetData(4), 1.0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const bool d = i == j;
            EXPECT_EQ(line->RMatrix(i, j), d ? 0.5 : 0.0);
            // The second item is a reactance at the system frequency, so 3 ohms at 60 Hz give
            // about 7.96 mH. The result depends on the netlist's "freq" line.
            EXPECT_NEAR(line->LMatrix(i, j), d ? 3 / (2 * std::numbers::pi * 60) : 0.0, 1e-18);
            EXPECT_EQ(line->CMatrix(i, j), d ? 2e-7 : 0.0);
        }
}

} // namespace solver_lines_pi_test
