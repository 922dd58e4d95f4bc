#pragma once
// A built-in solver run of a drawn circuit: the run settings from the
// solver header, the elements of every visible component in the order of
// the component scan, the result file names of each simulation, the plot
// and listing files, and the write-back of results into the drawing.
#include "solver/SolverThread.h"

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace common {
class AtomicFileWriter;
}

namespace rz {
class TRorazodComp;
class TRorazodCustomList;
struct TProjectHeader;
struct TSolverHeader;
} // namespace rz

namespace rz::solver {

// What the owner of a run does while it is made from a drawn circuit: a
// console run that draws nothing frees the drawing as the elements take it
// and keeps its heap's growth present (its memory policy). All optional.
struct TBuildHooks {
    // After each element is made.
    void (*ElementMade)() = nullptr;
    // Each component whose element has taken all it reads of it
    // (ElementTakesAll), once the components' scan has left it.
    std::function<void(TRorazodComp&)> Taken;
    // Every element is made; the run's build comes next.
    std::function<void()> ScanDone;
    // The run is built, its time loop comes next; `elements` were made.
    std::function<void(std::size_t elements)> Built;
};

TRunSettings SettingsFromHeader(const TSolverHeader& header);

// The run of simulation `runNo` built from `circuit`. Components the solver
// skips: hidden ones, groups (their members count), three-phase splitters
// and transpositions. A component no element exists for raises
// ESolverError naming it, and nothing of the run is left.
// `logSink`, when given, takes the log from the start of the build.
// `hooks` are the owner's steps while the run is made (see TBuildHooks).
std::unique_ptr<TSolverThread> MakeSolverRun(const TRorazodCustomList& circuit, const TRunSettings& settings,
                                             const std::string& fileName, int runNo,
                                             std::unique_ptr<TLogSink> logSink = nullptr,
                                             const TBuildHooks& hooks = {});

// Simulation 1 writes beside `base`, simulation k > 1 in the folder named
// k - 1 beside it.
std::filesystem::path SimulationFileName(const std::filesystem::path& base, int runNo);

// The binary plot file of a finished run that kept its rows; written
// atomically, a block of rows at a time. A stopped run's file ends at its
// last recorded row.
std::string Pl4Bytes(const TSolverThread& run);
void WritePl4File(const TSolverThread& run, const std::filesystem::path& file);

// The same, sealed under its temporary name (AtomicFileWriter::seal) for
// WriteResultPair to place.
std::unique_ptr<common::AtomicFileWriter> SealedPl4File(const TSolverThread& run, const std::filesystem::path& file);

// The plot file written as the run records its rows: the rows go to a
// temporary file beside `file` a block at a time, so the run holds one
// block whatever its length. Finish, once the run has ended, gives the file
// its last rows and the header its final counts and seals it: the same bytes
// WritePl4File gives a run that kept its rows, for a run that ended, stopped
// or failed alike, waiting under its temporary name to be placed
// (WriteResultPair). A sink never placed leaves no file.
class TPl4Stream : public TResultSink {
public:
    // Opens the temporary file; throws common::FileWriteError.
    explicit TPl4Stream(const std::filesystem::path& file);
    ~TPl4Stream() override;
    TPl4Stream(const TPl4Stream&) = delete;
    TPl4Stream& operator=(const TPl4Stream&) = delete;

    void Begin(const TSolverThread& run) override;
    void Row(int index, const float* values) override;
    // Throws on a file that could not be written (and leaves none).
    void Finish(const TSolverThread& run);
    const std::filesystem::path& File() const;
    common::AtomicFileWriter& Writer() { return *writer_; }

    // The header and abscissae of a run's file.
    class Layout;

private:
    void Append(int row, const float* values);
    void Flush();

    std::unique_ptr<common::AtomicFileWriter> writer_;
    std::unique_ptr<Layout> layout_;
    std::string block_;
    std::vector<float> pending_; // the latest row, which may come again
    int pendingRow_ = -1;
    int rows_ = 0;               // rows appended to the file
    int values_ = 0;
    std::string error_;          // why the file could not be written
};
// The listing file written as the run's log grows: the text goes to a
// temporary file beside `file`, and Finish, once the run has ended, adds
// what the run still holds and seals it, the same bytes WriteLisFile gives a
// run that kept its whole log, waiting to be placed. A sink never placed
// leaves no file.
class TLisStream : public TLogSink {
public:
    // Opens the temporary file; throws common::FileWriteError.
    explicit TLisStream(const std::filesystem::path& file);
    ~TLisStream() override;
    TLisStream(const TLisStream&) = delete;
    TLisStream& operator=(const TLisStream&) = delete;

    void Write(std::string_view text) override;
    // Throws on a file that could not be written (and leaves none).
    void Finish(const TSolverThread& run);
    const std::filesystem::path& File() const;
    common::AtomicFileWriter& Writer() { return *writer_; }

private:
    std::unique_ptr<common::AtomicFileWriter> writer_;
    std::string error_; // why the file could not be written
};

// The run log as the listing file; a run whose log went to a TLisStream of
// that name has it finished.
void WriteLisFile(const TSolverThread& run, const std::filesystem::path& file);

// Writes the run's plot file and listing as one pair (common::PlacePair):
// from the run's streams where they were opened for these names, else
// from what the run kept. Call under the folder's lock. Gives an empty text
// when the new pair is in place; else the message of what was not written
// and why, and which files of the name are there: the earlier pair stays as
// it was until the new pair is complete.
std::string WriteResultPair(TSolverThread& run, const std::filesystem::path& pl4, const std::filesystem::path& lis);

// Applies what the elements hand back to the drawing; call on the thread
// that owns the circuit once the run has ended.
void StoreResults(TSolverThread& run);
// The same through `writeBack`: the files the elements write themselves
// are written all the same.
void StoreResults(TSolverThread& run, TDrawingWriteBack& writeBack);
// The same for a drawing the user may have edited while the run went: what
// belongs to a component no longer under `drawing` is dropped, as the
// component may be gone for good once the undo history lets it go.
void StoreResults(TSolverThread& run, const TRorazodCustomList& drawing);

// The base name of a run's result files as the circuit window's solver
// command forms it: the result folder, the deck's name without its
// extension, the suffix, then the deck's extension. A suffix that holds a
// path separator would put the files into another folder: it raises
// ESolverError.
std::filesystem::path SolverResultName(const std::filesystem::path& resultDir, const std::string& deckName,
                                       const std::string& suffix);

struct TSolverCommandResult {
    std::filesystem::path Pl4, Lis;
    // Errors of the run (it may still have written its files), and why it
    // ended early where it did.
    std::vector<std::string> Messages;
    // The run failed or ended before its end time.
    bool Failed = false;
};

// Simulation 1 of `circuit` as the circuit window's solver command runs it:
// the header from the project and the solver settings (never iterating the
// nonlinear elements), the run, its plot and listing files, then the
// write-back into the drawing. A circuit that cannot be built, or a folder
// that cannot be made, raises ESolverError and writes nothing.
TSolverCommandResult RunSolverCommand(const TRorazodCustomList& circuit, const TProjectHeader& project,
                                      const TSolverHeader& solverSettings, const std::filesystem::path& resultDir,
                                      const std::string& deckName, std::time_t now = 0);

} // namespace rz::solver
