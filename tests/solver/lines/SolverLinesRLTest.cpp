// Coupled R-L branches from drawn line components: the time loop against a
// numpy trapezoidal recurrence of the same [R], [L] and against ngspice's
// coupled inductors; the sequence forms' eigenvalues; the [A] form; and
// the recording and stepping rules of the branch.
#include "tests/solver/lines/SolverLinesFixture.h"

#include "solver/elements/lines/SolverLineAR.h"
#include "solver/elements/lines/SolverLinePI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace solver_lines_rl_test {

using namespace linestest;
using drawn::kLineRL;
using drawn::kLinePI;

namespace {

struct RLCase {
    // Becomes the test's name and must be unique, which `support` is not: LINERL_3 appears in two
    // cases.
    const char* name;
    const char* support;
    std::vector<NodeSpec> nodes;
    std::vector<double> data;
    std::vector<std::vector<double>> r, l; // the matrices the data stand for
    bool spice;                            // diagonal [R]: ngspice can take it
};

// The totals for a length of 2, such as 2 * 0.01 = 0.02. The inner-branch tests below take the
// same matrix directly as their [L], without any length.
const std::vector<std::vector<double>> kL3 = {{0.02, 0.006, 0.004}, {0.006, 0.024, 0.008}, {0.004, 0.008, 0.022}};

std::vector<RLCase> Cases() {
    // Self and mutual inductance of each circuit from its sequence values: 0.05/3 and 0.02/3 for
    // the first, 0.02 and 0.008 for the second.
    const double l6a = (0.03 + 2 * 0.01) / 3, m6a = (0.03 - 0.01) / 3;
    const double l6b = (0.036 + 2 * 0.012) / 3, m6b = (0.036 - 0.012) / 3;
    const double x = 0.002;
    return {
        {"LINERL_3",
         "LINERL_3",
         {{"IN", 3, "S"}, {"OUT", 3, "R"}},
         {1, 0, 1.5, 0, 0, 2, 0.01, 0.003, 0.012, 0.002, 0.004, 0.011, 2},
         {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}},
         kL3,
         true},
        {"LINERL6S",
         "LINERL6S",
         {{"IN1", 3, "S"}, {"OUT1", 3, "R"}, {"IN2", 3, "T"}, {"OUT2", 3, "Q"}},
         {1, 0.03, 1.2, 0.036, 1, 0.01, 1.2, 0.012, 0, x, 1},
         {{1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0},
          {0, 0, 0, 1.2, 0, 0}, {0, 0, 0, 0, 1.2, 0}, {0, 0, 0, 0, 0, 1.2}},
         {{l6a, m6a, m6a, x, x, x}, {m6a, l6a, m6a, x, x, x}, {m6a, m6a, l6a, x, x, x},
          {x, x, x, l6b, m6b, m6b}, {x, x, x, m6b, l6b, m6b}, {x, x, x, m6b, m6b, l6b}},
         true},
        {"LINERL3F",
         "LINERL3F",
         {{"IN", 3, "S"}, {"OUT", 3, "R"}},
         // Full matrices, the upper triangles the lower ones (the run
         // gate refuses others).
         {1, 0, 0, 0, 1.5, 0, 0, 0, 2, 0.01, 0.003, 0.002, 0.003, 0.012, 0.004, 0.002, 0.004, 0.011, 2},
         {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}},
         kL3,
         true},
        {"LINERL_3FullR",
         "LINERL_3",
         {{"IN", 3, "S"}, {"OUT", 3, "R"}},
         {1, 0.2, 1.5, 0.1, 0.3, 2, 0.01, 0.003, 0.012, 0.002, 0.004, 0.011, 2},
         {{2, 0.4, 0.2}, {0.4, 3, 0.6}, {0.2, 0.6, 4}},
         kL3,
         false},
    };
}

constexpr double kDt = 1e-5;
// 1000 steps of 10 µs make 10 ms, half a period at 50 Hz.
constexpr int kSteps = 1000;
constexpr double kLoad = 10;

// The node names of a case: sending ends, receiving ends.
void Ends(const RLCase& c, std::vector<std::string>& send, std::vector<std::string>& recv) {
    const auto letters = [](const char* deck, int phases, std::vector<std::string>& out) {
        for (int k = 0; k < phases; ++k)
            out.push_back(std::string(deck) + static_cast<char>('A' + k));
    };
    // Appends without clearing, so the caller passes empty lists. Node order pairs the ends: for
    // LINERL6S, SA to SC and TA to TC stand opposite RA to RC and QA to QC.
    for (const NodeSpec& n : c.nodes) {
        const std::string t = n.terminal;
        letters(n.deck, n.phases, t.find("IN") != std::string::npos ? send : recv);
    }
}

std::vector<double> Amplitudes(std::size_t n) {
    std::vector<double> a(n, 0.0);
    // Conductors 3 and 5 of a double circuit are driven with 0 V, so their loads show the coupling
    // alone. The same list feeds the netlist, the recurrence and the ngspice deck, which keeps the
    // three comparable.
    const double drive[] = {100, 60, 30, 0, 20, 0};
    for (std::size_t k = 0; k < n; ++k)
        a[k] = drive[k % 6];
    return a;
}

std::string Netlist(const std::vector<std::string>& send, const std::vector<std::string>& recv) {
    std::ostringstream s;
    s << "dt " << kDt << "\ntmax " << kDt * kSteps << "\nfreq 50\n";
    const std::vector<double> amp = Amplitudes(send.size());
    // The phase of -90 degrees makes the cosine source a sine that starts from zero at time 0, as
    // the reference programs need for a start at rest.
    for (std::size_t k = 0; k < send.size(); ++k)
        s << "V " << send[k] << " 0 " << amp[k] << " -90 50 0\nR " << recv[k] << " 0 " << kLoad << '\n';
    return s.str();
}

std::string JsonRows(const std::vector<std::vector<double>>& m) {
    std::string s = "[";
    for (std::size_t i = 0; i < m.size(); ++i)
        s += (i ? "," : "") + Json(m[i]);
    return s + "]";
}

} // namespace

class CoupledRL : public ::testing::TestWithParam<RLCase> {};

// Two references of different strength. The recurrence uses the same integration rule and step, so
// it must agree to rounding at each step; ngspice chooses its own steps and is held to a
// thousandth of the peak.
TEST_P(CoupledRL, MatchesTheTrapezoidalRecurrenceAndNgspice) {
    const RLCase& c = GetParam();
    std::vector<std::string> send, recv;
    Ends(c, send, recv);
    const std::size_t n = send.size();
    LineRun r;
    r.Start(Netlist(send, recv));
    auto* line = dynamic_cast<TSolverLineRL*>(r.AddDrawn(DrawLine(r.c, c.support, kLineRL, c.data, c.nodes)));
    ASSERT_NE(line, nullptr);
    r.Build();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            EXPECT_NEAR(line->RMatrix(static_cast<int>(i), static_cast<int>(j)), c.r[i][j], 1e-15) << i << ',' << j;
            EXPECT_NEAR(line->LMatrix(static_cast<int>(i), static_cast<int>(j)), c.l[i][j], 1e-15) << i << ',' << j;
        }
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    // One value more than there are steps, because time 0 is captured too.
    ASSERT_EQ(r.capture->Values.size(), static_cast<std::size_t>(kSteps + 1));

    std::ostringstream task;
    // Seventeen digits carry a double through text unchanged. The default six would turn 0.05/3
    // into 0.0166667, an error far above the 1e-10 tolerance used below.
    task.precision(17);
    task << R"({"task":"trap","r":)" << JsonRows(c.r) << R"(,"l":)" << JsonRows(c.l) << R"(,"rload":)" << kLoad
         << R"(,"dt":)" << kDt << R"(,"steps":)" << kSteps << R"(,"amp":)" << Json(Amplitudes(n))
         << R"(,"freq":50})";
    const auto want = MatrixRef(task.str());
    ASSERT_EQ(want.size(), static_cast<std::size_t>(kSteps + 1));
    // The tolerances scale with the largest reference voltage; the check that it exceeds 1 keeps a
    // reference that is all zero from passing as agreement.
    double peak = 0;
    for (const auto& row : want)
        for (double v : row)
            peak = std::max(peak, std::fabs(v));
    ASSERT_GT(peak, 1);
    for (std::size_t s = 0; s <= static_cast<std::size_t>(kSteps); ++s)
        for (std::size_t k = 0; k < n; ++k)
            ASSERT_NEAR(r.V(s, recv[k]), want[s][k], 1e-10 * peak) << recv[k] << " at step " << s;

    // Mutual resistance cannot be written as one series resistor per phase, so LINERL_3FullR ends
    // here with the recurrence as its sole reference.
    if (!c.spice)
        return;
    std::ostringstream deck;
    deck << "circuit\n";
    const std::vector<double> amp = Amplitudes(n);
    for (std::size_t k = 0; k < n; ++k) {
        deck << "V" << k << ' ' << send[k] << " 0 sin(0 " << amp[k] << " 50 0 0 0)\n";
        deck << "RS" << k << ' ' << send[k] << " M" << k << ' ' << c.r[k][k] << '\n';
        deck << "L" << k << " M" << k << ' ' << recv[k] << ' ' << c.l[k][k] << '\n';
        deck << "RL" << k << ' ' << recv[k] << " 0 " << kLoad << '\n';
    }
    // The upper triangle suffices, as one K element couples both ways. Zero entries get no
    // element.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (c.l[i][j] != 0)
                deck << "K" << i << '_' << j << " L" << i << " L" << j << ' '
                     << c.l[i][j] / std::sqrt(c.l[i][i] * c.l[j][j]) << '\n';
    std::ostringstream analysis;
    analysis << "tran " << kDt << ' ' << kDt * kSteps << " 0 " << kDt << " uic";
    const auto rows = solvertest::Ngspice(deck.str(), analysis.str(), recv);
    // Requires more than 500 rows on the run's grid, so the test cannot pass by comparing next to
    // nothing.
    EXPECT_GT(CompareAtGridPoints(r, rows, recv, kDt, kSteps, 1e-3 * peak), kSteps / 2);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CoupledRL, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The sequence forms: the built matrices have the eigenvalues l·X0 once and
// l·X+ twice.
TEST(SequenceForms, EigenvaluesAreTheScaledSequenceValues) {
    LineRun r;
    r.Start("dt 1e-5\ntmax 1e-4\nfreq 50\n");
    auto* rl = dynamic_cast<TSolverLineRL*>(r.AddDrawn(
        DrawLine(r.c, "LINERL3S", kLineRL, {3, 0.03, 1, 0.01, 2}, {{"IN", 3, "S"}, {"OUT", 3, "R"}})));
    // Drawn between P and Q, apart from the first line's S and R, so that both elements fit in one
    // run without sharing nodes.
    auto* pi = dynamic_cast<TSolverLinePI*>(r.AddDrawn(DrawLine(
        r.c, "LINEPI3S", kLinePI, {3, 0.03, 3e-6, 1, 0.01, 1e-6, 2}, {{"IN", 3, "P"}, {"OUT", 3, "Q"}})));
    ASSERT_TRUE(rl && pi);
    r.Build();
    struct Check {
        // Points into an element of the run `r`, which must outlive the checks.
        const TLineMatrix* m;
        double x0, x1;
    };
    // With self value s and mutual value m the eigenvalues are s + 2m and twice s - m. For [R],
    // the data 3 and 1 at length 2 become 6 and 2, so s = 10/3 and m = 4/3, giving back 6, 2 and
    // 2.
    for (const Check& k : {Check{&rl->RMatrix, 6, 2}, Check{&rl->LMatrix, 0.06, 0.02}, Check{&pi->RMatrix, 6, 2},
                           Check{&pi->LMatrix, 0.06, 0.02}, Check{&pi->CMatrix, 6e-6, 2e-6}}) {
        const auto eig = MatrixRef(R"({"task":"eig","m":)" + Json(*k.m) + "}");
        ASSERT_EQ(eig.size(), 3u);
        std::vector<double> want = {k.x1, k.x1, k.x0};
        // Sorted because the eigenvalues are compared by position.
        std::sort(want.begin(), want.end());
        // The tolerance is relative to the larger value, so the same test serves ohms and
        // microfarads.
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(eig[i][0], want[i], 1e-12 * k.x0);
    }
}

namespace {

// A three-phase inner branch (the transformers' use) between S and R with
// loads, driven on phase A; kind of a transformer, no data.
template <class Line>
std::vector<std::vector<double>> RunInner(const TLineMatrix& rm, const TLineMatrix& lm) {
    LineRun r;
    r.Start("dt 1e-5\ntmax 5e-3\nfreq 50\nV SA 0 100 -90 50 0\nV SB 0 50 -90 50 0\nV SC 0 0 -90 50 0\n"
            "R RA 0 10\nR RB 0 10\nR RC 0 10\n");
    // Built directly instead of from a drawn component, so the matrices are set by hand, with no
    // length or data items involved.
    auto line = std::make_unique<Line>(r.run->Context(), TCompName::cnSATTRAFO, 3);
    line->RMatrix = rm;
    // For TSolverLineAR the caller passes the inverse inductance in this same member.
    line->LMatrix = lm;
    // The three sending ends come first, then the three receiving ends in the same phase order.
    line->AddNodeRefs({"SA", "SB", "SC", "RA", "RB", "RC"});
    // Gives up ownership; `line` is null afterwards, so the matrices and nodes have to be set
    // before this.
    r.Add(std::move(line));
    r.Build();
    r.run->Execute();
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_FALSE(r.run->Failed) << r.run->Log();
    std::vector<std::vector<double>> out;
    for (std::size_t s = 0; s < r.capture->Values.size(); ++s)
        out.push_back({r.V(s, "RA"), r.V(s, "RB"), r.V(s, "RC")});
    return out;
}

} // namespace

TEST(InnerBranch, TheInverseInductanceFormEqualsTheRLForm) {
    TLineMatrix rm(3), lm(3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Diagonal 1, 2, 3 with 0.1 elsewhere, so mutual resistance takes part in the
            // comparison as well.
            rm(i, j) = i == j ? 1.0 + i : 0.1;
            lm(i, j) = kL3[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
        }
    // InvertMatrix works in place, and the RL form still needs the original `lm`.
    TLineMatrix am = lm;
    ASSERT_TRUE(InvertMatrix(am));
    const auto a = RunInner<TSolverLineRL>(rm, lm);
    const auto b = RunInner<TSolverLineAR>(rm, am);
    // 5 ms in steps of 10 µs are 500 steps plus time 0.
    ASSERT_EQ(a.size(), 501u);
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t s = 0; s < a.size(); ++s)
        for (std::size_t k = 0; k < 3; ++k)
            ASSERT_NEAR(b[s][k], a[s][k], 1e-10 * 100) << s;
}

// A LINERL_3 from a source on before zero into loads, recording current and
// voltage.
struct Recorded : ::testing::Test {
    LineRun r;
    TSolverLineRL* line = nullptr;

    void Make(std::vector<double> data, const char* recvDeck = "R") {
        // The start time -1 puts the sources on before zero, so recording begins in the steady
        // state. The unequal loads of 10, 20 and 30 ohms make a mix-up of phases visible.
        r.Start("dt 1e-4\ntmax 2e-3\nfreq 50\nV SA 0 100 30 50 -1\nV SB 0 80 -90 50 -1\nV SC 0 60 150 50 -1\n"
                "R RA 0 10\nR RB 0 20\nR RC 0 30\n");
        // The last argument, 3, asks for both current and voltage, which gives two output columns
        // per phase.
        line = dynamic_cast<TSolverLineRL*>(
            r.AddDrawn(DrawLine(r.c, "LINERL_3", kLineRL, data, {{"IN", 3, "S"}, {"OUT", 3, recvDeck}}, 3)));
        ASSERT_NE(line, nullptr);
        r.Build();
    }
};

// The last item, the length, is 0 here.
const std::vector<double> kData3 = {1, 0.2, 1.5, 0.1, 0.3, 2, 0.01, 0.003, 0.012, 0.002, 0.004, 0.011, 0};

TEST_F(Recorded, ZeroLengthCountsAsOneAndIsStoredBack) {
    Make(kData3);
    // Item 13 is the length. With 1 in its place the matrix entries equal the data: 0.003 is the
    // second inductance and 0.3 the fifth resistance.
    EXPECT_EQ(line->GetData(13), 1.0);
    EXPECT_DOUBLE_EQ(line->LMatrix(1, 0), 0.003);
    EXPECT_DOUBLE_EQ(line->RMatrix(2, 1), 0.3);
}

TEST_F(Recorded, CurrentAndVoltageAreOfTheRecordedTime) {
    Make(kData3);
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    ASSERT_EQ(r.run->OutputCount, 6);
    // Results are stored row after row with six columns, current before voltage for each phase:
    // the voltage of phase B at step 2 is entry 2 * 6 + 3 = 15.
    const auto rec = [&](int row, int col) {
        return static_cast<double>(r.run->Results[static_cast<std::size_t>(row * r.run->OutputCount + col)]);
    };
    const double loads[] = {10, 20, 30};
    const char* recv[] = {"RA", "RB", "RC"};
    const char* send[] = {"SA", "SB", "SC"};
    for (int k = 0; k < 3; ++k) {
        // From row 0, the steady state, on: the load's current is the
        // line's at every recorded point.
        for (int s = 0; s <= 20; ++s) {
            const auto at = static_cast<std::size_t>(s);
            // Nothing but the load hangs on a receiving node, so its current V/R has to equal the
            // line's current at the same instant. A value recorded one step late would miss, as
            // the sources keep changing.
            EXPECT_NEAR(rec(s, 2 * k), r.V(at, recv[k]) / loads[k], 1e-5) << s;
            EXPECT_NEAR(rec(s, 2 * k + 1), r.V(at, send[k]) - r.V(at, recv[k]), 1e-4) << s;
        }
    }
    // The scan's modes record nothing of these branches.
    for (uint8_t mode : {1, 2}) {
        // Called after a full run, so the buffer must come out as zeros even though normal
        // recording went before.
        line->RecordOutputs(nullptr, false, 0, 0, mode);
        for (float x : line->RecordBuffer())
            EXPECT_EQ(x, 0.0f);
    }
}

TEST_F(Recorded, ASecondPassLeavesTheHistory) {
    Make(kData3);
    // A nonzero solution value gives the first pass something to take into its history.
    r.run->X.SetValue(0, 3.0);
    bool again = false;
    line->TimeStep(true, 0, 1, 1e-4, 1, again);
    // Copies, because the second pass works on the same arrays and a reference would compare them
    // with themselves.
    const std::vector<double> state(line->State.begin(), line->State.end());
    const std::vector<double> b(r.run->B.Re.begin(), r.run->B.Re.begin() + r.run->B.Count);
    // A different solution before the second pass: if that pass took in the new value, the state
    // or the right-hand side would differ from the copies.
    r.run->X.SetValue(0, 7.0);
    EXPECT_EQ(line->TimeStep(false, 1, 1, 1e-4, 1, again), kNoRowChanged);
    EXPECT_EQ(std::vector<double>(line->State.begin(), line->State.end()), state);
    EXPECT_EQ(std::vector<double>(r.run->B.Re.begin(), r.run->B.Re.begin() + r.run->B.Count), b);
}

TEST(GroundedPhase, APhaseGroundedAtBothEndsAddsNothing) {
    // Phase C of both ends is ground: the nodes of A and B only.
    LineRun r;
    r.Start("dt 1e-5\ntmax 1e-3\nfreq 50\nV SA 0 100 -90 50 0\nV SB 0 50 -90 50 0\nR RA 0 10\nR RB 0 10\n");
    auto line = std::make_unique<TSolverLineRL>(r.run->Context(), TCompName::cnSATTRAFO, 3);
    for (int i = 0; i < 3; ++i) {
        line->RMatrix(i, i) = 1;
        for (int j = 0; j < 3; ++j)
            line->LMatrix(i, j) = kL3[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    }
    // An empty name stands for ground, at position 3 of the sending and of the receiving ends.
    line->AddNodeRefs({"SA", "SB", "", "RA", "RB", ""});
    // Kept for the checks after the run, since ownership moves to the run on the next line.
    TSolverLineRL* l = line.get();
    r.Add(std::move(line));
    r.Build();
    // SA, SB, RA and RB; the two grounded ends take no row.
    EXPECT_EQ(r.run->BranchNodeCount, 4);
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    // Both ends are ground, so the difference is exactly zero. Its current still flows, driven by
    // the mutual inductance with phases A and B.
    EXPECT_EQ(l->BranchVoltage[2], 0.0);
    EXPECT_NE(l->BranchCurrent[2], 0.0); // coupled, but it reaches no node
    // Step 50 is 0.5 ms, where the source of phase A stands at about 15.6 V, so the ungrounded
    // phases are shown to carry on normally.
    EXPECT_GT(std::fabs(r.V(50, "RA")), 1.0);
}

} // namespace solver_lines_rl_test
