/*
 * Builds the control blocks that supply the predefined signals, one for each table row, and hands
 * their ownership to the caller.
 */
#include "TacsSources.h"

#include <limits>
#include <numbers>

namespace rz::solver {

using namespace tacs;

// The frequency and the angular frequency start as a matching pair, 2π · 50 = 314.159. The named
// constants share one code and differ only in name and value.
const std::array<TTacsSourceRow, 11> kTacsSources = {{
    {"TIMEX", kTIMEX, 0},
    {"ISTEP", kISTEP, 0},
    {"DELTAT", kDELTAT, 1e-6},
    {"FREQHZ", kFREQHZ, 50},
    {"OMEGAR", kOMEGAR, 314.1592653589793},
    {"ZERO", kTCONST, 0},
    {"MINUS1", kTCONST, -1},
    {"PLUS1", kTCONST, 1},
    {"UNITY", kTCONST, 1},
    {"INFNTY", kTCONST, std::numeric_limits<double>::max()},
    {"PI", kTCONST, std::numbers::pi},
}};

std::vector<std::unique_ptr<TSolverTACS>> CreateTacsSources(TRunContext& run) {
    std::vector<std::unique_ptr<TSolverTACS>> out;
    out.reserve(kTacsSources.size());
    for (const TTacsSourceRow& row : kTacsSources) {
        auto e = std::make_unique<TSolverTACS>(run);
        e->BlockType = row.Code;
        e->StepGroup = 2;
        e->SetDataCount(1);
        e->SetData(1, row.Value);
        // The reference keeps a plain pointer to its block, which stays valid when the unique_ptr
        // moves into the list.
        e->AddOwnRef(std::make_unique<TNodeRef>(row.Name, 10, e.get(), std::string(), 0));
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace rz::solver
