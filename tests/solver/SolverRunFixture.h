#pragma once
// Small networks for run tests, written once as text: the same text builds
// the solver's elements, feeds the reference in tests/tools/trap_network.py
// and becomes an ngspice netlist.
#include "solver/SolverThread.h"
#include "solver/elements/scripts/SolverCustomScript.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace solvertest {

using namespace rz;
using namespace rz::solver;

// Node names per drawn node, one name a phase; blank is ground.
TDrawnData Drawn(const std::string& support, std::vector<double> data, std::vector<std::vector<std::string>> nodes);

// Records the solution after every accepted step, and can end the run.
class TCapture : public TSolverCustomScript {
public:
    explicit TCapture(TRunContext& run) : TSolverCustomScript(run) {}
    bool RunStep(bool first, double t, double, double, double) override {
        if (!first || Times.empty()) {
            Times.push_back(t);
            Values.emplace_back(WorkSpace->X->Re.begin(), WorkSpace->X->Re.begin() + WorkSpace->X->Count);
        }
        return StopAfter < 0 || static_cast<int>(Times.size()) <= StopAfter;
    }
    std::vector<double> Times;
    std::vector<std::vector<double>> Values;
    int StopAfter = -1;
};

// i = k·v³ from its node to ground, solved by the compensation method.
class TCubic : public TSolverComp {
public:
    TCubic(TRunContext& run, const std::string& node, double k) : TSolverComp(run), k_(k) {
        Kind = TCompName::cnNLINRES;
        AddNodeRefs({node, ""});
        Compensated = true;
        Dynamic = true;
    }
    void IterateNonlinear(int, double& deriv, double x, double, double& value, bool) override {
        value = k_ * x * x * x;
        deriv = 3 * k_ * x * x;
    }

private:
    double k_;
};

// The settings of a frequency scan (no debug window).
TRunSettings ScanSettings(double fmin, double fmax, double fdf, int fnpd, uint8_t output);

// dt, tmax and freq lines of a netlist.
TRunSettings SettingsOf(const std::string& netlist, TRunSettings base = {});
// Appends the elements of the netlist's element lines to `run`. "M a b" is a
// measuring switch, which only the solver's side knows.
void AddNetlist(TSolverThread& run, const std::string& netlist);

struct NetRun {
    std::unique_ptr<TSolverThread> run;
    TCapture* capture = nullptr;
    int32_t Row(const std::string& node) const;
};
// Built and not yet executed; `extra` elements go in after the netlist's.
NetRun MakeNetRun(const std::string& netlist, TRunSettings base = {},
                  std::vector<std::unique_ptr<TSolverComp>> (*extra)(TRunContext&) = nullptr);

struct OracleResult {
    std::vector<std::string> nodes;
    std::map<std::string, TComplex> phasors;
    std::vector<double> times;
    std::vector<std::vector<double>> values; // per step, per node in `nodes`
};
OracleResult RunOracle(const std::string& netlist);

// What pp-storedump prints of a plot file: names (BUS1/BUS2 per variable)
// and the points.
struct StoreDump {
    std::vector<std::string> bus1, bus2;
    std::vector<int> types;
    std::vector<double> t;
    std::vector<std::vector<double>> y;
    std::string text;
};
StoreDump DumpPlotFile(const std::string& file);

// A 4-byte little-endian field of a plot file's bytes; 0 past the end.
inline int32_t IntAt(const std::string& b, std::size_t at) {
    int32_t v = 0;
    if (b.size() >= at + 4)
        std::memcpy(&v, b.data() + at, 4);
    return v;
}

inline float FloatAt(const std::string& b, std::size_t at) {
    float v = 0;
    if (b.size() >= at + 4)
        std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The elements of a netlist as ngspice cards; `ac` writes AC sources, else
// sines. `nodes` collects the non-ground nodes in order of appearance.
std::string SpiceCards(const std::string& netlist, bool ac, std::vector<std::string>& nodes);
// Rows of numbers that ngspice's wrdata writes of v(node) for `nodes` after
// `analysis` (".tran ..." or ".ac ..." as a control line) on `deck`.
std::vector<std::vector<double>> Ngspice(const std::string& deck, const std::string& analysis,
                                         const std::vector<std::string>& nodes);

// The rows of numbers of a text, one row per line that holds any.
std::vector<std::vector<double>> NumberRows(const std::string& text);

} // namespace solvertest
