#include "tools/rz-solve/MemoryPolicy.h"

#include "common/LargeHeap.h"

#include <cstdlib>
#include <iostream>

namespace rz {

namespace {

// The figures below are whole rz-solve runs on the RLC ladder of
// bench_solver_process, one step from rest (peak resident memory, page
// faults), each against the same build without the one choice.
//
// Projects from this size on (some ten thousand nodes) are built in a heap
// that grows in large steps backed by huge pages: at 20,000 nodes 1,400
// page faults instead of 8,950, for 0.5 MiB more peak (41.8 against 41.3
// MiB). On a small circuit it saves a fifth of the time but adds some two
// megabytes, near a tenth, to the peak, so smaller projects keep the
// ordinary heap.
constexpr std::uintmax_t kLargeProjectBytes = std::uintmax_t(256) << 10;
// The large heap's step: the whole of a 100,000-node run's heap comes in
// one or two steps.
constexpr std::size_t kLargeHeapStep = std::size_t(256) << 20;
// Drawn components freed one at a time leave holes of a few hundred bytes
// between the elements made into their room, which nothing but small blocks
// fits, and the build's tables and the elements' arenas take fresh pages
// beside them. A batch freed at once leaves its room in large pieces that
// the next batch's elements, their arenas and then the build fill: at
// 20,000 nodes 41.8 to 42.4 MiB of peak against 43.0 to 43.3 one at a time.
constexpr std::size_t kFreeBatch = 256;
// What the freed drawing leaves is given back to the system once the run is
// built, before the time loop (given back before the build, it would come
// again as fresh pages under the tables): at 20,000 nodes 41.8 to 42.4 MiB
// of peak against 42.6 to 43.7 without; a small circuit's drawing leaves
// too little for the time it takes.
constexpr std::size_t kManyElements = 10000;

} // namespace

TSolveMemoryPolicy::TSolveMemoryPolicy(std::uintmax_t projectBytes)
{
    if (projectBytes >= kLargeProjectBytes) {
        PrepareLargeHeap(kLargeHeapStep);
        return;
    }
    // The run's thread takes its blocks from the room the freed drawing
    // leaves, not from fresh pages of a heap of its own.
    ShareOneHeap();
    // Reading and building take fresh heap an object at a time, and each
    // fresh page cost a fault of its own (some 9 us each under a
    // hypervisor, a tenth of a 2,000-node run's time): the heap's new steps
    // are made present in one call as the loops take them. The peak stays
    // the same (14.4 MiB at 2,000 nodes).
    PresentHeapGrowth();
    step_ = &TouchHeapGrowth;
}

solver::TBuildHooks TSolveMemoryPolicy::BuildHooks(bool freeDrawing)
{
    solver::TBuildHooks hooks;
    hooks.ElementMade = step_;
    if (!freeDrawing)
        return hooks;
    batch_.reserve(kFreeBatch);
    hooks.Taken = [this](TRorazodComp& comp) {
        batch_.push_back(&comp);
        if (batch_.size() >= kFreeBatch)
            freeBatch();
    };
    hooks.ScanDone = [this] { freeBatch(); };
    hooks.Built = [](std::size_t elements) {
        if (elements >= kManyElements)
            ReturnFreeMemory();
    };
    return hooks;
}

void TSolveMemoryPolicy::freeBatch()
{
    for (TRorazodComp* comp : batch_)
        taken_.Free(*comp);
    batch_.clear();
}

void TSolveMemoryPolicy::End(int status)
{
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(status);
}

} // namespace rz
