// The banks of three single-phase saturable transformers, wye or delta on
// each side, against a trapezoidal reference of three star circuits wired
// as the deck connects each bank; a delta whose shift is neither +30 nor
// -30 degrees has no connection and stops the set-up.
#include "tests/solver/xfmr/SolverXfmrFixture.h"

#include "solver/elements/transformers/SolverSatTrafoBank.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace solver_xfmr_bank_test {

using namespace xfmrtest;

namespace {

constexpr double kDt = 1e-5;
// 600 steps of 10 µs cover 6 ms, a bit under a third of a 50 Hz period.
constexpr int kSteps = 600;

// Windings 1, 2 (and 3): R, L, V.
const double kWinding[3][3] = {{0.5, 0.01, 100}, {0.2, 0.005, 50}, {0.3, 0.004, 25}};
constexpr double kRmag = 2000;

// One connection to test: the support and nodes go to the drawn bank, the wiring only to the
// reference. Both must describe the same connection, as the comparison rests on it.
struct BankCase {
    const char* name;
    const char* support;
    double shift; // 0: no shift item
    std::vector<XNode> nodes;
    // Per phase, the start and end node of each winding ("0" ground).
    std::vector<std::vector<std::string>> wiring;
};

const BankCase kBanks[] = {
    {"WyeWye", "TRAYY_3", 0, {{3, "P"}, {3, "S"}, {1, ""}, {1, ""}},
     {{"PA", "0", "SA", "0"}, {"PB", "0", "SB", "0"}, {"PC", "0", "SC", "0"}}},
    {"DeltaDelta", "TRADD_3", 0, {{3, "P"}, {3, "S"}},
     {{"PA", "PB", "SA", "SB"}, {"PB", "PC", "SB", "SC"}, {"PC", "PA", "SC", "SA"}}},
    {"WyeDeltaPlus30", "TRAYD_3", 30, {{3, "P"}, {3, "S"}, {1, ""}},
     {{"PA", "0", "SA", "SB"}, {"PB", "0", "SB", "SC"}, {"PC", "0", "SC", "SA"}}},
    {"WyeDeltaMinus30", "TRAYD_3", -30, {{3, "P"}, {3, "S"}, {1, ""}},
     {{"PA", "0", "SA", "SC"}, {"PB", "0", "SB", "SA"}, {"PC", "0", "SC", "SB"}}},
    {"DeltaWyePlus30", "TRADY_3", 30, {{3, "P"}, {3, "S"}, {1, ""}},
     {{"PA", "PC", "SA", "0"}, {"PB", "PA", "SB", "0"}, {"PC", "PB", "SC", "0"}}},
    {"DeltaWyeMinus30", "TRADY_3", -30, {{3, "P"}, {3, "S"}, {1, ""}},
     {{"PA", "PB", "SA", "0"}, {"PB", "PC", "SB", "0"}, {"PC", "PA", "SC", "0"}}},
    {"WyeWyeDelta", "TRAYYD_3", 30, {{3, "P"}, {3, "S"}, {1, ""}, {1, ""}, {3, "T"}},
     {{"PA", "0", "SA", "0", "TA", "TB"}, {"PB", "0", "SB", "0", "TB", "TC"}, {"PC", "0", "SC", "0", "TC", "TA"}}},
};

// The bank's data: I0, F0, Rmag, the windings, the shift, the form.
std::vector<double> BankData(const BankCase& b) {
    // Each winding has two wiring entries, so four strings mean two windings and six mean three.
    const std::size_t windings = b.wiring.front().size() / 2;
    std::vector<double> data = {0, 0, kRmag};
    for (std::size_t k = 0; k < windings; ++k)
        data.insert(data.end(), std::begin(kWinding[k]), std::end(kWinding[k]));
    // The item is left out, not written as zero, for a bank without a shift: WyeWye has 3 + 6 + 1
    // = 10 items and WyeDeltaPlus30 has 11.
    if (b.shift != 0)
        data.push_back(b.shift);
    data.push_back(0);
    return data;
}

// Runs the reference script on the netlist and keeps the numbers of its lines tagged T, one row
// per time step. The first number of a row is no voltage; the outputs follow it in the order of
// the netlist's "out" line. The temporary directory lives until the function returns, so the file
// is there while the script runs.
std::vector<std::vector<double>> StarRef(const std::string& net) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "net.txt", net);
    std::string out;
    // EXPECT, since ASSERT can't be used in a function that returns a value; after a failure the
    // caller's check on the row count ends the test.
    EXPECT_EQ(testsupport::runCommand({testsupport::python(), "-S",
                                       (testsupport::sourceDir() / "tests/tools/star_xfmr_ref.py").string(),
                                       (dir / "net.txt").string()},
                                      &out, false),
              0)
        << out;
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

class Bank : public ::testing::TestWithParam<BankCase> {};

} // namespace

// Writes the same circuit twice, for the solver with the bank as one drawn element and for the
// reference with the bank taken apart into resistors, inductors and ideal transformers, then
// compares the load voltages step by step.
TEST_P(Bank, MatchesThreeStarCircuitsWiredAsTheDeckConnectsThem) {
    const BankCase& b = GetParam();
    // A balanced source on P from rest, a star of resistors on the load nodes.
    std::vector<std::string> loads = {"SA", "SB", "SC"};
    // Six wiring entries mean a third winding, whose terminals need loads of their own.
    if (b.wiring.front().size() == 6)
        loads.insert(loads.end(), {"TA", "TB", "TC"});
    std::ostringstream net, ref;
    // Full precision in both streams, so that rounded input can't use up the tight tolerance at
    // the end.
    net.precision(17);
    ref.precision(17);
    net << "dt " << kDt << "\ntmax " << kDt * kSteps << "\nfreq 50\n";
    ref << "dt " << kDt << "\nsteps " << kSteps << "\nout";
    for (const auto& l : loads)
        ref << ' ' << l;
    ref << '\n';
    const char* phases[] = {"PA", "PB", "PC"};
    for (int p = 0; p < 3; ++p) {
        // The two netlists count the angle from zeros 90 degrees apart: phase B is -210 here and
        // -120 in the reference. The shift puts phase A's voltage at zero at the start, as a start
        // from rest needs.
        net << "V " << phases[p] << " 0 100 " << -90 - 120 * p << " 50 0\n";
        ref << "V " << phases[p] << " 0 100 50 " << -120 * p << '\n';
    }
    for (std::size_t k = 0; k < loads.size(); ++k) {
        // Integer division picks the load: 10 ohms for the first three nodes, 20 for the T nodes.
        net << "R " << loads[k] << " 0 " << 10 * (1 + k / 3) << '\n';
        ref << "R " << loads[k] << " 0 " << 10 * (1 + k / 3) << '\n';
    }
    // Each unit: winding 1 R-L to its star node m, the magnetising
    // resistance from m to winding 1's end, each further winding R-L behind
    // an ideal transformer of its voltage ratio.
    for (int p = 0; p < 3; ++p) {
        const auto& w = b.wiring[static_cast<std::size_t>(p)];
        const std::string u = std::to_string(p);
        // Here x is the point between winding 1's resistance and inductance. The phase number in
        // the node names keeps the three units apart; they meet only at the terminals named in the
        // wiring.
        ref << "R " << w[0] << " x" << u << ' ' << kWinding[0][0] << "\nL x" << u << " m" << u << ' '
            << kWinding[0][1] << "\nR m" << u << ' ' << w[1] << ' ' << kRmag << '\n';
        for (std::size_t k = 1; k < w.size() / 2; ++k) {
            // Winding index and phase together make the inner names unique, such as f10 for
            // winding 2 of phase A and f20 for its winding 3.
            const std::string i = std::to_string(k) + u;
            // The ideal transformer's ratio is the winding's voltage over winding 1's: 50 / 100 =
            // 0.5 for winding 2 and 25 / 100 = 0.25 for winding 3. Its second side ends at winding
            // 1's own end, which in delta is another phase and not ground.
            ref << "R " << w[2 * k] << " f" << i << ' ' << kWinding[k][0] << "\nL f" << i << " g" << i << ' '
                << kWinding[k][1] << "\nX g" << i << ' ' << w[2 * k + 1] << " m" << u << ' ' << w[1] << ' '
                << kWinding[k][2] / kWinding[0][2] << '\n';
        }
    }
    LineRun r;
    r.Start(net.str());
    // The cast shows that the support was made into one bank element and not into some other
    // transformer model.
    auto* e = dynamic_cast<TSolverSatTrafoBank*>(r.AddDrawn(DrawSatTrafo(r.c, b.support, BankData(b), b.nodes, {})));
    ASSERT_NE(e, nullptr);
    r.Build();
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();

    const auto want = StarRef(ref.str());
    // The row at time zero counts too, hence one more than the steps.
    ASSERT_EQ(want.size(), static_cast<std::size_t>(kSteps + 1));
    // The largest load voltage of the whole reference sets the scale of the tolerance, because
    // single values pass through zero.
    double peak = 0;
    for (const auto& row : want)
        for (std::size_t k = 1; k < row.size(); ++k)
            peak = std::max(peak, std::fabs(row[k]));
    // Without this, two circuits that both stay near zero would agree and prove nothing.
    ASSERT_GT(peak, 10);
    ASSERT_EQ(r.capture->Times.size(), static_cast<std::size_t>(kSteps + 1));
    // Both sides use the trapezoidal rule with the same step, so they have to agree to rounding
    // and not just to the step's error. Column k + 1 belongs to loads[k] because the "out" line
    // was written from the same list.
    for (std::size_t s = 0; s < r.capture->Times.size(); ++s)
        for (std::size_t k = 0; k < loads.size(); ++k)
            ASSERT_NEAR(r.V(s, loads[k]), want[s][k + 1], 1e-10 * peak) << loads[k] << " at step " << s;
}

INSTANTIATE_TEST_SUITE_P(Connections, Bank, ::testing::ValuesIn(kBanks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BankShift, NeitherPlusNorMinus30StopsTheSetUp) {
    for (const double shift : {0.0, 45.0}) {
        BankCase b = kBanks[2];
        b.shift = shift;
        // Built from the unchanged case and then overwritten, because BankData would drop a shift
        // of 0 and move the items behind it.
        std::vector<double> data = BankData(kBanks[2]);
        // Three leading items and two windings of three come first, so the shift is at index 9,
        // which is item 10 in the message.
        data[9] = shift;
        drawn::DrawnCircuit c;
        TRorazodComp* comp = DrawSatTrafo(c, b.support, data, b.nodes, {});
        try {
            c.Make(comp);
            // Reached only when the set-up accepts the shift, which is the failure this test looks
            // for.
            ADD_FAILURE() << shift;
        } catch (const ESolverError& e) {
            // The run gate refuses it by the deck's words.
            EXPECT_NE(std::string(e.what()).find("(TRAYD_3): its data item 10 D10 = " + std::to_string(int(shift)) +
                                                 ": the bank's delta winding makes the shifts 30 and -30 degrees"),
                      std::string::npos)
                << e.what();
        }
    }
}

} // namespace solver_xfmr_bank_test
