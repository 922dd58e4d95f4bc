// The run side of line/cable components: of two equal sections one is
// prepared with its model calculated inside the program and the other
// copies that model; a template section makes no element; a drawn
// component without section data is refused by name.
#include "tests/solver/lcc/LccFixture.h"

#include "solver/CircuitRun.h"
#include "solver/SolverController.h"
#include "tests/model/CircuitFixture.h"

#include <gtest/gtest.h>

namespace solver_lcc_run_list_test {

using namespace lcctest;

namespace {

FakeLcc* AddFake(test::TestCircuit& c, const std::string& name) {
    auto* lcc = new FakeLcc(&c.list);
    lcc->name = name;
    lcc->Id = QString::fromStdString(name);
    lcc->SupportName = QStringLiteral("LCC");
    c.list.AddObject(lcc);
    return lcc;
}

TEST(RunList, AnEqualSectionCopiesTheFirstOnesModel) {
    test::TestCircuit c;
    // Two references of template T1; a third of another length; a fourth
    // of another name and the same numbers (another section of one tower
    // and length); a fifth of another name whose section differs in one
    // setting.
    FakeLcc* first = AddFake(c, "T1");
    FakeLcc* second = AddFake(c, "T1");
    FakeLcc* other = AddFake(c, "T1");
    FakeLcc* named = AddFake(c, "t1");
    FakeLcc* tower = AddFake(c, "t2");
    other->data[0] = 20;
    tower->section.Transposed = 1;
    first->text = "model of the first";
    other->text = "model of the third";
    TLCC_List list;
    PrepareComponents(c.list, "/tmp", 0, list);
    EXPECT_EQ(first->prepared, 1);
    EXPECT_TRUE(first->internalWhilePrepared);
    EXPECT_FALSE(first->internal);
    EXPECT_EQ(second->prepared, 0);
    EXPECT_EQ(second->copiedFrom, "T1");
    EXPECT_EQ(second->text, "model of the first");
    EXPECT_EQ(other->prepared, 1);
    EXPECT_TRUE(other->copiedFrom.empty());
    EXPECT_EQ(named->prepared, 0);
    EXPECT_EQ(named->copiedFrom, "T1");
    EXPECT_EQ(named->text, "model of the first");
    EXPECT_EQ(tower->prepared, 1);
    EXPECT_TRUE(tower->copiedFrom.empty());
    EXPECT_EQ(list, (TLCC_List{first, other, tower}));
    // The next simulation starts a list of its own.
    TLCC_List next;
    PrepareComponents(c.list, "/tmp", 1, next);
    EXPECT_EQ(first->prepared, 2);
    EXPECT_EQ(second->prepared, 0);
}

// A section whose model making failed (and said why) ends the preparation:
// the run is not built from the model it held before, which would add a
// second, misleading reason.
TEST(RunList, AFailedModelMakingEndsThePreparation) {
    test::TestCircuit c;
    FakeLcc* lcc = AddFake(c, "L1");
    lcc->makes = false;
    TLCC_List list;
    try {
        PrepareComponents(c.list, "/tmp", 0, list);
        ADD_FAILURE() << "the preparation went on";
    } catch (const ELineModelNotMade& e) {
        EXPECT_EQ(std::string(e.what()), "the model of line/cable L1 was not made");
    }
    EXPECT_EQ(lcc->prepared, 1);
}

TEST(RunList, ATemplateMakesNoElement) {
    test::TestCircuit c;
    FakeLcc* lcc = AddFake(c, "L1");
    lcc->isTemplate = true;
    UseSection(*lcc, LoadSection("line3"), 1);
    lcc->data[1] = 0; // would be refused if it were built
    TRunSettings s;
    s.Timestep = 1e-5;
    s.Tmax = 1e-4;
    s.SysFreq = 50;
    auto run = MakeSolverRun(c.list, s, "/tmp/case", 1);
    EXPECT_EQ(run->Elements.Count(), 0);
    lcc->isTemplate = false;
    lcc->data[1] = 50;
    FillPi(*lcc);
    run = MakeSolverRun(c.list, s, "/tmp/case", 1);
    ASSERT_EQ(run->Elements.Count(), 1);
    EXPECT_STREQ(run->Elements.Get(0)->ClassName(), "TSolverLineLCC");
}

TEST(RunList, ATaggedComponentWithoutSectionIsRefused) {
    test::TestCircuit c;
    auto* plain = new TRorazodComp(ObjClass::LCC, &c.list);
    plain->Id = QStringLiteral("LX");
    plain->SupportName = QStringLiteral("LCC");
    c.list.AddObject(plain);
    TRunSettings s;
    s.Timestep = 1e-5;
    s.Tmax = 1e-4;
    try {
        MakeSolverRun(c.list, s, "/tmp/case", 1);
        FAIL() << "accepted";
    } catch (const ESolverError& e) {
        EXPECT_NE(std::string(e.what()).find("LX"), std::string::npos) << e.what();
    }
}

} // namespace

} // namespace solver_lcc_run_list_test
