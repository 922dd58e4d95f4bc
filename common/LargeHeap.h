#pragma once
// The means of a program's memory policy (rz-solve's is in
// tools/rz-solve/MemoryPolicy.cpp, with the gains measured): on Linux with
// glibc they change how the heap grows and gives back; elsewhere they do
// nothing.
//
// A process that builds a large model in many small blocks spends much of its
// start-up on first touches of fresh memory pages. PrepareLargeHeap lets the
// heap grow in large steps backed by huge pages where the system offers them
// (transparent huge pages on request), and keeps every thread on the one
// heap. Call it first thing in main, before any threads start.
#include <cstddef>

namespace rz {

void PrepareLargeHeap(std::size_t step);

// Keeps every thread on the one heap: memory one thread frees is what the
// next blocks of another are taken from, instead of each new thread growing
// a heap of its own beside it. Call it before any threads start.
void ShareOneHeap();

// Gives the free pages inside the heap back to the system: the room a large
// structure left behind in small pieces, which blocks of other sizes would
// leave unused, so that the process's memory is what it holds.
void ReturnFreeMemory();

// Makes the pages the heap grows by present a step at a time, as it takes
// them, instead of one page fault per page at first touch: where faults are
// dear (under a hypervisor some 9 us each), a small circuit's run spends a
// tenth of its time on them. The heap's steps are small (128 KB), so at most
// one step is made present ahead of need. Not with PrepareLargeHeap, whose
// steps of hundreds of megabytes would all become present at once. Call it
// first thing in main; TouchHeapGrowth then does the work.
void PresentHeapGrowth();

// Makes present what the heap has grown by since the last call, once
// PresentHeapGrowth was called; otherwise, and where the system cannot,
// does nothing. Cheap enough to call once for every object a loop makes.
void TouchHeapGrowth();

} // namespace rz
