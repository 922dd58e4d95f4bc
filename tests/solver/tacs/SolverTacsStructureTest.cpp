// What a drawn control component becomes: its code and step group, its
// terminals with their kinds and signs, and its limits.
#include "TacsFixture.h"
#include "solver/tacs/SolverTACS.h"

#include <gtest/gtest.h>

namespace solver_tacs_structure_test {

namespace {

using namespace tacstest;

// One row of the table. The data and nodes go in as drawn, while refs has one entry per terminal
// of the made block, so a node of three phases fills three. refKinds must be as long as refs, as
// the test indexes both with the same i; signs left empty are not compared.
struct StructureCase {
    const char* support;
    std::vector<double> data;
    std::vector<std::string> nodes;
    std::vector<int> kinds;
    int code, group;
    std::vector<std::string> refs; // names, blank for a terminal without one
    std::vector<int> refKinds;
    std::vector<int> signs;
};

class Structure : public ::testing::TestWithParam<StructureCase> {};

// The support name becomes the test's name. GoogleTest wants names that are unique in a suite and
// made of letters, digits and underscores, so a second row for the same support would need another
// way of naming.
std::string Name(const ::testing::TestParamInfo<StructureCase>& info) { return info.param.support; }

} // namespace

TEST_P(Structure, FollowsTheBlockTable) {
    const StructureCase& c = GetParam();
    TacsNet n;
    TRorazodComp* comp = n.Block(c.support, c.data, c.nodes, c.kinds);
    // e owns the block and b only borrows it, so e has to live until the last check.
    const auto e = n.c.Make(comp);
    auto* b = dynamic_cast<TSolverTACS*>(e.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Kind, TCompName::cnTACS);
    EXPECT_EQ(b->BlockType, c.code);
    EXPECT_EQ(b->StepGroup, c.group);
    // Stops on a wrong count, because the loop below indexes refs and refKinds up to NodeCount().
    ASSERT_EQ(b->NodeCount(), static_cast<int>(c.refs.size()));
    for (int i = 0; i < b->NodeCount(); ++i) {
        EXPECT_EQ(b->NodeRefs[static_cast<std::size_t>(i)]->Name, c.refs[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(b->NodeRefs[static_cast<std::size_t>(i)]->Kind, c.refKinds[static_cast<std::size_t>(i)]) << i;
    }
    if (!c.signs.empty()) {
        EXPECT_EQ(std::vector<int>(b->Signs.begin(), b->Signs.end()), c.signs);
    }
}

// The output terminal comes first even when drawn last, like S in SUM2. The blank nodes of TPWM6E
// leave no terminal, so F:6 and R:3 give 6 + 3 = 9, and each of the two phases of DREL_OUT's V
// gives two terminals, 2 · 2 = 4.
INSTANTIATE_TEST_SUITE_P(
    Blocks, Structure,
    ::testing::Values(
        // Output node 1, signed inputs, an unconnected one without a name,
        // limit node 8 connected: a dynamic high limit after all others.
        StructureCase{"TRANSFK", {1, 0, 0}, {"Y", "A", "B", "", "", "", "", "H"}, {1, 1, 2, 1, 1, 1, 1, 1}, 3, 0,
                      {"Y", "A", "B", "", "", "", "", "H", "H"}, {8, 6, 6, 14, 14, 14, 14, 6, 6},
                      {0, 1, -1, 0, 0, 0, 0, 1, 0}},
        StructureCase{"TRANSF1", {1, 1, 0, 1, 1, 0, 0, 0, 0}, {"X", "Y", "", ""}, {}, 2, 0, {"Y", "X"}, {8, 6}, {1, 1}},
        StructureCase{"COSH", {}, {"X", "Y"}, {}, 31, 1, {"Y", "X"}, {9, 6}, {0, 0}},
        StructureCase{"SUM2", {}, {"A", "B", "S"}, {}, 9, 0, {"S", "A", "B"}, {8, 6, 6}, {0, 0, 0}},
        StructureCase{"DEVICE57", {9999}, {"X", "Y"}, {}, 40, 3, {"Y", "X"}, {11, 6}, {1, 1}},
        StructureCase{"AND", {}, {"A", "B", "Y"}, {}, 52, 3, {"Y", "A", "B"}, {11, 6, 6}, {}},
        StructureCase{"DC_01", {1, 0, 0}, {"Y"}, {}, 59, 2, {"Y"}, {10}, {}},
        StructureCase{"RAMPSTEP", {1, 0, 0, 0}, {"Y", "R", "S"}, {}, 63, 2, {"Y"}, {10}, {}},
        StructureCase{"TMODVAR", {}, {"M:3"}, {}, 65, 2, {"MA", "MB", "MC"}, {12, 12, 12}, {}},
        StructureCase{"DREL_OUT", {90, 0, 0}, {"V:2"}, {}, 64, 2, {"VA", "VA", "VB", "VB"}, {0, 10, 0, 10}, {}},
        StructureCase{"TPWM6E", {1000}, {"", "", "", "R:3", "F:6"}, {}, 69, 2,
                      {"FA", "FB", "FC", "FD", "FE", "FF", "RA", "RB", "RC"}, {10, 10, 10, 10, 10, 10, 6, 6, 6}, {}},
        StructureCase{"INIT_T", {1}, {"Y"}, {}, 72, 2, {"Y"}, {6}, {}}),
    Name);

TEST(Structure, FixedLimitOfZeroIsNoLimitAndOnlyLimitedBlocksHaveEvents) {
    TacsNet n;
    const auto none = n.c.Make(n.Block("TRANSFK", {1, 0, 0}, {"Y", "A", "", "", "", "", "", ""}));
    const auto high = n.c.Make(n.Block("TRANSFK", {1, 0, 2}, {"Y", "A", "", "", "", "", "", ""}));
    const auto* a = static_cast<const TSolverTACS*>(none.get());
    const auto* b = static_cast<const TSolverTACS*>(high.get());
    EXPECT_TRUE(a->NoLimits);
    EXPECT_FALSE(a->HasEvents);
    EXPECT_FALSE(b->NoLimits);
    EXPECT_TRUE(b->HasEvents);
    EXPECT_EQ(b->LowKind, 0);
    EXPECT_EQ(b->HighKind, 2);
    // The limit is 2 but HighData is 3: the place of that value in the data list, counted from 1.
    // A fixed limit makes the block Dynamic as well.
    EXPECT_EQ(b->HighData, 3);
    EXPECT_TRUE(b->Dynamic);
}

TEST(Structure, BinomialAndTheTwoNamesOfTheTable) {
    EXPECT_EQ(TSolverTACS::Binomial(5, 2), 10);
    EXPECT_EQ(TSolverTACS::Binomial(7, 3), 35);
    // Choosing more than there are gives 0 and no error; the two above are 5·4/2 = 10 and 7·6·5/6
    // = 35.
    EXPECT_EQ(TSolverTACS::Binomial(2, 3), 0);
    EXPECT_EQ(TSolverTACS::BlockCode("ADD2"), TSolverTACS::BlockCode("SUM2"));
    EXPECT_EQ(TSolverTACS::BlockCode("SCOSH"), TSolverTACS::BlockCode("COSH"));
    EXPECT_EQ(TSolverTACS::BlockCode("TABC2RMS"), 0);
    EXPECT_EQ(TSolverTACS::GroupOf(70), 6);
}

} // namespace solver_tacs_structure_test
