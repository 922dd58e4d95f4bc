#pragma once
// Circuits of standard library members made the editor's way (the member's
// support file from the archive, its nodes named, its data typed) and run by
// the built-in solver inside the test: what the user gets is read back as
// the recorded columns by their names.
#include "editor/CircuitDocument.h"
#include "model/Components.h"
#include "services/ScriptedUiServices.h"
#include "solver/SolverThread.h"
#include "tests/library/MemberTable.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace librun {

using namespace rz;

std::filesystem::path ArchivePath();

// Registers the component classes and opens the archive; Close undoes it.
void OpenLibrary();
void CloseLibrary();

// The members of the archive, bare upper-case names, in archive order.
std::vector<std::string> ArchiveMembers();
// The same with the component kind of each (the library must be open).
std::vector<KindOf> ArchiveMemberKinds();

struct RunResult {
    // The run was refused while it was built: the message.
    std::string Refused;
    bool Failed = false;
    std::string Log;
    std::vector<std::string> Messages;
    // What the run says it does not take as drawn (empty items, ...).
    std::vector<std::string> Warnings;
    std::vector<std::string> Names;
    int Rows = 0;
    std::vector<float> Values;
    double Dt = 0;

    // The column of a recorded name; -1 when none.
    int Column(const std::string& name) const;
    std::vector<double> Series(const std::string& name) const;
};

class Circuit {
public:
    Circuit();

    // Member `member` (bare name) with its drawn nodes named by `nodes`, one
    // entry per drawn node: "" is ground, a node of several phases takes the
    // phase letters after the name. `data` sets items by their 1-based
    // number as the data dialog would (a value outside the item's range is
    // stored as a project file brings it, unchecked).
    TRorazodComp* Add(const std::string& member, const std::vector<std::string>& nodes,
                      const std::map<int, double>& data = {}, uint8_t output = 0);
    // A voltage probe recording the node's voltage as "v: NODE".
    void Probe(const std::string& node);
    // The deck names of the phases of drawn node n (1-based).
    static std::vector<std::string> Phases(const TRorazodComp& comp, int node);

    // Built and run by the solver of a circuit window, on this thread.
    RunResult Run(double dt, int steps, rz::solver::TRunSettings settings = {});
    // The deck the program writes of the circuit, empty when it writes
    // none; `said` takes what it told the user. `keep` names a file to
    // keep it in as well.
    std::string Deck(std::string& said, const std::filesystem::path& keep = {});

    ScriptedUiServices ui;
    std::unique_ptr<CircuitDocument> doc;

private:
    int made_ = 0;
};

// The range column of the library's table (library/components.txt) as the
// table writes it, by bare member name (upper case, as the archive's) and
// item name: "any", "0..",
// "(0..100", ...
std::map<std::pair<std::string, std::string>, std::string> TableRanges();

// Every digit of a double, as the reference scripts and the walks' reports
// write numbers.
std::string Fmt(double x);

} // namespace librun
