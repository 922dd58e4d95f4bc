#pragma once
// A built-in solver run of a drawn circuit: the run settings from the
// solver header, the elements of every visible component in the order of
// the component scan, the result file names of each simulation, the plot
// and listing files, and the write-back of results into the drawing.
#include "solver/SolverThread.h"

#include <filesystem>
#include <memory>
#include <string>

namespace rz {
class TRorazodCustomList;
struct TSolverHeader;
} // namespace rz

namespace rz::solver {

TRunSettings SettingsFromHeader(const TSolverHeader& header);

// The run of simulation `runNo` built from `circuit`. Components the solver
// skips: hidden ones, groups (their members count), three-phase splitters
// and transpositions. A component no element exists for raises
// ESolverError naming it, and nothing of the run is left.
std::unique_ptr<TSolverThread> MakeSolverRun(const TRorazodCustomList& circuit, const TRunSettings& settings,
                                             const std::string& fileName, int runNo);

// Simulation 1 writes beside `base`, simulation k > 1 in the folder named
// k - 1 beside it.
std::filesystem::path SimulationFileName(const std::filesystem::path& base, int runNo);

// The binary plot file of a finished run (time domain), as one block
// written atomically.
std::string Pl4Bytes(const TSolverThread& run);
void WritePl4File(const TSolverThread& run, const std::filesystem::path& file);
// The run log as the listing file.
void WriteLisFile(const TSolverThread& run, const std::filesystem::path& file);

// Applies what the elements hand back to the drawing; call on the thread
// that owns the circuit once the run has ended.
void StoreResults(TSolverThread& run);

} // namespace rz::solver
