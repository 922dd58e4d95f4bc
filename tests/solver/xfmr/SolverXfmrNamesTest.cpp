// The names of winding terminals: the wye and delta tables by phase shift,
// the autotransformer chain and both zigzag halves, the phase-letter
// replacement, and the internal nodes of saturable transformers in a run.
#include "tests/solver/xfmr/SolverXfmrFixture.h"

#include "solver/elements/SolverNLinBranch.h"
#include "solver/elements/transformers/SolverSatTrafo.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <set>

namespace solver_xfmr_names_test {

using namespace xfmrtest;

namespace {

// Nodes 1 H, 2 L, 3 X (three phases with letters), 4 HN, 5 LN, 6 T (letters), 7 TN.
TDrawnData Drawn() {
    TDrawnData d;
    const auto node = [&](const std::string& name, bool letters) {
        TDrawnNode n;
        n.PhaseLetters = letters;
        if (letters)
            for (char p : {'A', 'B', 'C'})
                n.PhaseNames.push_back(name + p);
        else
            n.PhaseNames.push_back(name);
        d.Nodes.push_back(n);
    };
    node("H", true);
    node("L", true);
    node("X", true);
    node("HN", false);
    node("LN", false);
    node("T", true);
    node("TN", false);
    return d;
}

const std::vector<int> kTable = {1, 4, 2, 5, 6, 7};

struct NameCase {
    int coupling;
    int shift;
    int phase;
    int winding;
    const char* start;
    const char* end;
};

// Winding 2 lies from L to LN; a Y winding's shifts pair as 0 and 30, 60
// and 90 ... (60, 180 and 300 lie reversed as 90, 210 and 330 do).
const NameCase kCases[] = {
    {0, 0, 1, 2, "LA", "LN"},   {0, 30, 1, 2, "LA", "LN"},  {0, 60, 1, 2, "LN", "LB"},
    {0, 90, 1, 2, "LN", "LB"},  {0, 120, 1, 2, "LC", "LN"}, {0, 150, 1, 2, "LC", "LN"},
    {0, 180, 1, 2, "LN", "LA"}, {0, 210, 1, 2, "LN", "LA"}, {0, 240, 1, 2, "LB", "LN"},
    {0, 270, 1, 2, "LB", "LN"}, {0, 300, 1, 2, "LN", "LC"}, {0, 330, 1, 2, "LN", "LC"},
    {0, -60, 1, 2, "LN", "LC"}, {0, -180, 1, 2, "LN", "LA"},
    {0, 90, 3, 2, "LN", "LA"},  {0, 120, 2, 2, "LA", "LN"},
    {1, 0, 1, 2, "LA", "LC"},   {1, 30, 1, 2, "LA", "LB"},  {1, 60, 1, 2, "LA", "LB"},
    {1, 90, 1, 2, "LC", "LB"},  {1, 120, 1, 2, "LC", "LB"}, {1, 150, 1, 2, "LC", "LA"},
    {1, 180, 1, 2, "LC", "LA"}, {1, 210, 1, 2, "LB", "LA"}, {1, 240, 1, 2, "LB", "LA"},
    {1, 270, 1, 2, "LB", "LC"}, {1, 300, 1, 2, "LB", "LC"}, {1, 330, 1, 2, "LA", "LC"},
    {1, 30, 3, 2, "LC", "LA"},  {1, 45, 2, 2, "LB", "LA"},
    // The autotransformer chain H - L - HN.
    {2, 0, 1, 1, "HA", "LA"},   {2, 0, 2, 2, "LB", "HN"},
    // Wye winding 1 from H to HN.
    {0, 0, 2, 1, "HB", "HN"},
};

} // namespace

class WindingNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(WindingNames, FollowTheCouplingTables) {
    const NameCase& c = GetParam();
    int counter = 7;
    std::string a, b;
    WindingTerminalNames(Drawn(), counter, a, b, c.phase, c.winding, c.coupling, c.shift, kTable, "ABC");
    EXPECT_EQ(a, c.start);
    EXPECT_EQ(b, c.end);
    EXPECT_EQ(counter, 7) << "no internal node";
}

std::string CaseName(const ::testing::TestParamInfo<NameCase>& info) {
    const NameCase& c = info.param;
    static const char* const kKinds[] = {"Wye", "Delta", "Auto"};
    return std::string(kKinds[c.coupling]) + (c.shift < 0 ? "Minus" : "") + std::to_string(std::abs(c.shift)) +
           "Phase" + std::to_string(c.phase) + "Winding" +
           std::to_string(c.winding);
}

INSTANTIATE_TEST_SUITE_P(Tables, WindingNames, ::testing::ValuesIn(kCases), CaseName);

TEST(WindingNames, ZigzagHalvesMeetOnInternalNodesOfOneNumber) {
    const TDrawnData d = Drawn();
    for (const int shift : {30, -30}) {
        for (int phase = 1; phase <= 3; ++phase) {
            int counter = 4;
            std::string a1, b1, a2, b2;
            counter += 1;
            WindingTerminalNames(d, counter, a1, b1, phase, 2, 3, shift, kTable, "ABC");
            counter -= 1;
            WindingTerminalNames(d, counter, a2, b2, phase, -2, 3, shift, kTable, "ABC");
            const char own = static_cast<char>('A' + phase - 1);
            const int next = shift > 0 ? phase % 3 : (phase + 1) % 3;
            EXPECT_EQ(a1, std::string("L") + own);
            EXPECT_EQ(b1, std::string("T0006") + static_cast<char>('A' + next)) << shift << ' ' << phase;
            EXPECT_EQ(a2, "LN");
            EXPECT_EQ(b2, std::string("T0006") + own);
            EXPECT_EQ(counter, 6);
        }
    }
}

// Other letters name the winding's own terminal, where its resistance lies
// in series with it, at whichever end the shift puts it: a wye reversed by
// its shift ends on it; a delta takes it at its start only.
TEST(WindingNames, OtherLettersNameTheWindingsOwnTerminalAtEitherEnd) {
    const TDrawnData d = Drawn();
    int counter = 0;
    std::string a, b;
    WindingTerminalNames(d, counter, a, b, 2, 2, 0, 0, kTable, "XYZ");
    EXPECT_EQ(a, "LY");
    EXPECT_EQ(b, "LN");
    for (const int shift : {60, 180, 210, 300, 330}) {
        WindingTerminalNames(d, counter, a, b, 1, 2, 0, shift, kTable, "XYZ");
        EXPECT_EQ(a, "LN") << shift;
        EXPECT_EQ(b.substr(0, 1), "L") << shift;
        EXPECT_TRUE(b == "LX" || b == "LY" || b == "LZ") << shift << ": " << b;
    }
    WindingTerminalNames(d, counter, a, b, 1, 2, 1, 30, kTable, "XYZ");
    EXPECT_EQ(a, "LX");
    EXPECT_EQ(b, "LB");
}

TEST(ReplacePhaseLetter, LettersAToFTakeTheirPlaceInTheSet) {
    const struct {
        const char* name;
        const char* letters;
        const char* want;
    } cases[] = {
        {"BUSD", "ABC", "BUSA"}, {"BUSE", "ABC", "BUSB"}, {"BUSF", "XYZ", "BUSZ"}, {"BUSA", "OPQ", "BUSO"},
        {"BUS1", "XYZ", "BUS1"}, {"BUSG", "XYZ", "BUSG"}, {"", "XYZ", ""},          {"   ", "XYZ", "   "},
        {"BUSC  ", "RST", "BUST"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplacePhaseLetter(c.name, c.letters), c.want) << '"' << c.name << '"';
}

namespace {

// A three-phase Y-z saturable transformer with a zero-sequence path.
TRorazodComp* DrawYz(drawn::DrawnCircuit& c, const char* h, const char* l) {
    // I0 F0 R0 Rmag | V R L code (w1) | (w2) | (w3) | 3 windings | form
    return DrawSatTrafo(c, "SATTRAFO",
                        {0.1, 1, 50, 1000, 100, 0.5, 0.01, 1000, 50, 0.2, 0.005, 4030, 0, 0, 0, 0, 0, 0},
                        {{3, h}, {3, l}, {3, "X"}, {1, ""}, {1, "LN"}, {3, "T"}, {1, ""}}, {1, 10, 2, 20});
}

std::set<std::string> Internal(const TSolverComp& e) {
    std::set<std::string> out;
    for (const std::string& n : Names(e))
        if (n.size() == 6 && n[0] == 'T' && std::isdigit(static_cast<unsigned char>(n[1])))
            out.insert(n);
    return out;
}

} // namespace

TEST(InternalNodes, EqualAcrossPhasesAndNeverSharedByTwoTransformers) {
    drawn::DrawnCircuit c;
    auto first = c.Make(DrawYz(c, "H", "L"));
    auto second = c.Make(DrawYz(c, "P", "Q"));
    auto* a = dynamic_cast<TSolverSatTrafo*>(first.get());
    ASSERT_NE(a, nullptr);
    // Per phase: winding 1, the two zigzag halves, the zero-sequence path.
    EXPECT_EQ(a->WindingCount, 4);
    EXPECT_EQ(Names(*a), (std::vector<std::string>{"HA", "",  "LA", "T0002B", "LN", "T0002A", "",     "T0003B",
                                                   "HB", "",  "LB", "T0002C", "LN", "T0002B", "T0003B", "T0003C",
                                                   "HC", "",  "LC", "T0002A", "LN", "T0002C", "T0003C", "",
                                                   "XA", "XB", "XC"}));
    const std::set<std::string> one = Internal(*first);
    const std::set<std::string> two = Internal(*second);
    EXPECT_EQ(one.size(), 5u);
    EXPECT_EQ(two.size(), 5u);
    for (const std::string& n : two)
        EXPECT_FALSE(one.count(n)) << n;
    // The magnetising branch lies from the star nodes to winding 1's ends.
    EXPECT_EQ(Names(*a->MagBranch), (std::vector<std::string>{"XA", "XB", "XC", "", "", ""}));

    // Single-phase star nodes take the next numbers.
    auto s1 = c.Make(DrawSatTrafo(c, "TRAFO_S", {0.1, 1, 1000, 0.5, 0.01, 100, 0.2, 0.005, 50, 0},
                                  {{1, "P"}, {1, ""}, {1, "S"}, {1, ""}}, {1, 10, 2, 20}));
    EXPECT_EQ(Names(*s1).back(), "TX0007");
}

} // namespace solver_xfmr_names_test
