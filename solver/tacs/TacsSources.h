#pragma once
// The special control signals every run with control blocks has: the time,
// the step number, the time step, the system frequency and a few constants,
// which any block uses by naming a node after them.
#include "solver/tacs/SolverTACS.h"

#include <array>
#include <memory>
#include <vector>

namespace rz::solver {

struct TTacsSourceRow {
    const char* Name;
    uint8_t Code;
    double Value; // data 1 at creation
};

// The special sources in the order they are made.
extern const std::array<TTacsSourceRow, 11> kTacsSources;

// One block per row of kTacsSources: step group 2, one datum, one output
// reference named like the source. The run puts them at the end of its
// group-2 list.
std::vector<std::unique_ptr<TSolverTACS>> CreateTacsSources(TRunContext& run);

} // namespace rz::solver
