// Where the elements keep what they step with: slices of a class arena that
// never move, values that survive growing, and the branches of a run laid
// out one after the other in the order they step.
#include "solver/SolverComp.h"
#include "solver/StateArena.h"
#include "solver/elements/SolverBranch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace solver_core_state_arena_test {

using namespace rz;
using namespace rz::solver;
using enum TCompName;

TEST(SolverStateArena, SlicesAreZeroedAndNeverMove) {
    TStateArena arena;
    std::vector<double*> slices;
    // Far more than one block, and one slice larger than a block.
    for (int i = 0; i < 5000; ++i) {
        double* p = arena.Allocate<double>(i == 2500 ? 20000 : 7);
        for (int k = 0; k < (i == 2500 ? 20000 : 7); ++k)
            ASSERT_EQ(p[k], 0.0);
        p[0] = i;
        slices.push_back(p);
    }
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(slices[static_cast<std::size_t>(i)][0], i);
    auto* rows = arena.Allocate<int32_t>(3);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(rows) % alignof(int32_t), 0u);
    TStateArenas arenas;
    EXPECT_EQ(&arenas.Of("TSolverBranch"), &arenas.Of("TSolverBranch"));
    EXPECT_NE(&arenas.Of("TSolverBranch"), &arenas.Of("TSolverSource"));
}

TEST(SolverStateArena, ValuesSurviveGrowingPlacingAndMoving) {
    TStateArena first, second;
    TStateValues v;
    EXPECT_THROW(v.resize(1), std::logic_error); // no arena named yet
    v.UseArena(first);
    v.assign(3, 1.5);
    v[2] = 7;
    v.resize(40, -1); // beyond the room: new room, values kept
    ASSERT_EQ(v.size(), 40u);
    EXPECT_EQ(v[0], 1.5);
    EXPECT_EQ(v[2], 7.0);
    EXPECT_EQ(v[39], -1.0);
    v.resize(2);
    v.resize(5); // within the room: the new values are 0
    EXPECT_EQ(v[1], 1.5);
    EXPECT_EQ(v[4], 0.0);
    v.UseArena(second);
    EXPECT_EQ(v.size(), 5u);
    EXPECT_EQ(v[1], 1.5);
    double* block = second.Allocate<double>(8);
    v.Place(block, 3); // as many as fit
    EXPECT_EQ(v.data(), block);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(block[1], 1.5);
    TStateValues w;
    w.UseArena(first);
    w.CopyFrom(v);
    EXPECT_EQ(w[1], 1.5);
    EXPECT_NE(w.data(), v.data());
}

TEST(SolverStateArena, BranchesOfARunLieSideBySide) {
    // Inductors made one after the other step through memory in one
    // direction at one stride: state, old state and coefficients of a branch
    // inside its block, the blocks in the order made.
    TVector x{4, false}, b{4, false};
    TSparseMatrix y{4, 4, 16, nullptr};
    TWorkSpace ws;
    ws.X = &x;
    ws.B = &b;
    ws.Y = &y;
    ws.Dt = 1e-4;
    ws.Frequencies.SetValue(0, 50);
    TRunContext run;
    run.WorkSpace = &ws;
    std::vector<std::unique_ptr<TSolverBranch>> branches;
    for (int i = 0; i < 200; ++i) {
        branches.push_back(std::make_unique<TSolverBranch>(run, cnIND_RP, 1, std::vector<double>{0.01, 0}));
        // Other classes in between take their room elsewhere.
        TSolverComp other(run);
        other.SetStateCount(3);
    }
    std::vector<std::ptrdiff_t> strides;
    for (std::size_t i = 0; i < branches.size(); ++i) {
        TSolverBranch& e = *branches[i];
        e.AddNodeRefs({"A"});
        e.AddNodeRefs({""});
        e.Prepare();
        EXPECT_EQ(e.OldState.data(), e.State.data() + e.State.size());
        EXPECT_EQ(e.Conductances.data(), e.OldState.data() + e.OldState.size());
        if (i > 0)
            strides.push_back(e.State.data() - branches[i - 1]->State.data());
    }
    // A new block of the arena, a page, may break the stride: once a page
    // of the values at most.
    int steady = 0;
    for (std::ptrdiff_t s : strides)
        steady += s == strides.front() ? 1 : 0;
    ASSERT_GT(strides.front(), 0);
    const auto bytes = static_cast<std::size_t>(strides.front()) * sizeof(double) * branches.size();
    EXPECT_GE(steady, static_cast<int>(strides.size()) - static_cast<int>(bytes / 4096 + 1));
}

TEST(SolverStateArena, ListsKeepTheirValuesAsTheyGrow) {
    TStateArena arena;
    TArenaList<int32_t> list;
    EXPECT_TRUE(list.empty());
    // Growing one at a time moves the values to new room again and again.
    for (int32_t i = 0; i < 1000; ++i)
        list.push_back(arena, i);
    ASSERT_EQ(list.size(), 1000u);
    for (int32_t i = 0; i < 1000; ++i)
        ASSERT_EQ(list[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(list.back(), 999);
    const int32_t* room = list.data();
    list.resize(arena, 3);
    list.resize(arena, 6, -1); // within the room: kept where it is, new values filled
    EXPECT_EQ(list.data(), room);
    EXPECT_EQ(std::vector<int32_t>(list.begin(), list.end()), (std::vector<int32_t>{0, 1, 2, -1, -1, -1}));
    list.assign(arena, 2, 7);
    EXPECT_EQ(std::vector<int32_t>(list.begin(), list.end()), (std::vector<int32_t>{7, 7}));
    list.clear();
    EXPECT_TRUE(list.empty());
}

TEST(SolverNodeName, KeepsSixCharactersOfTheTrimmedName) {
    struct Case {
        const char* given;
        const char* kept;
    };
    for (const Case& c : {Case{"BUS1", "BUS1"}, Case{"  BUS1  ", "BUS1"}, Case{"ABCDEFGH", "ABCDEF"},
                          Case{" ABCDEFGH", "ABCDEF"}, Case{"      ", ""}, Case{"", ""}}) {
        const TNodeRef r(c.given, 0, nullptr, c.given, 1);
        EXPECT_EQ(r.Name, c.kept) << c.given;
        EXPECT_EQ(r.Name2, c.kept) << c.given;
        EXPECT_EQ(std::string(r.Name).size(), std::string(c.kept).size());
        // A reference without names is ground.
        EXPECT_EQ(r.Kind, *c.kept ? 0 : 14) << c.given;
    }
    const TNodeRef r("AB", 0, nullptr, "C", 1);
    EXPECT_EQ("v:" + r.Name + "-" + r.Name2, "v:AB-C");
    EXPECT_NE(NodeKey(r.Name, r.Name2), NodeKey("A", "BC"));
    EXPECT_EQ(NodeKey(r.Name, r.Name2), NodeKey("ab", "c"));
}

} // namespace solver_core_state_arena_test
