#pragma once
// How rz-solve uses memory, in one place: how the heap grows for the
// project's size, what reading the project and building its runs do as they
// take fresh heap, when the drawn circuit goes, and how the process ends.
// Each choice was measured on the RLC ladder of bench_solver_process (whole
// processes, 2,000 and 20,000 nodes, one step); its gain stands beside its
// constant in MemoryPolicy.cpp. Nothing else in the program sets these: the
// window and the other tools keep the system's defaults.
#include "solver/CircuitRun.h"
#include "solver/ElementFactory.h"

#include <cstdint>
#include <vector>

namespace rz {

class TRorazodComp;

class TSolveMemoryPolicy {
public:
    // Sets up the heap for a project file of `projectBytes` (0 when its size
    // is not known); first thing in main, before any thread starts.
    explicit TSolveMemoryPolicy(std::uintmax_t projectBytes);
    TSolveMemoryPolicy(const TSolveMemoryPolicy&) = delete;
    TSolveMemoryPolicy& operator=(const TSolveMemoryPolicy&) = delete;

    // The step after each object read and each element made: makes the
    // heap's growth present for a small project, nothing for a large one.
    using Step = void (*)();
    Step EachObject() const { return step_; }
    // The steps of a run's build. With `freeDrawing` (the last simulation,
    // when nothing reads the drawing after it) the components its elements
    // have taken all of go in batches as the elements are made.
    solver::TBuildHooks BuildHooks(bool freeDrawing);
    // Ends the process once every file is written and closed and every run
    // has ended: the streams are flushed, nothing is taken apart.
    [[noreturn]] static void End(int status);

private:
    Step step_ = nullptr;
    solver::TTakenComponents taken_;
    std::vector<TRorazodComp*> batch_;
    void freeBatch();
};

} // namespace rz
