/*
 * Test helpers that exercise solver elements at two levels. One builds a complete run from netlist
 * text with a capture element attached; the other wires up bare vectors and a matrix so that a
 * single component can be driven by hand. The rest obtain reference numbers from a Python script
 * or from log text.
 */
#include "EventsFixture.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace eventstest {

NetRun MakeEventRun(const std::string& netlist, const std::function<void(TSolverThread&)>& add, TRunSettings base) {
    NetRun r;
    // Overwrites whatever Now the caller set in base; the other settings pass through.
    base.Now = 1797206400;
    r.run = std::make_unique<TSolverThread>(SettingsOf(netlist, base), "/tmp/case", 1);
    AddNetlist(*r.run, netlist);
    if (add)
        add(*r.run);
    auto capture = std::make_unique<TCapture>(r.run->Context());
    // The raw pointer must be taken before the move empties the unique_ptr; the run then owns the
    // element.
    r.capture = capture.get();
    r.run->AddElement(std::move(capture));
    r.run->Build();
    return r;
}

Bench::Bench(int dim, int signalCount, double dt) {
    Run.WorkSpace = &Space;
    Space.Dt = dt;
    Space.SysFreq = 50;
    for (TVector* v : {&X, &XOld, &B})
        v->SetSize(dim, false);
    Signals.SetSize(signalCount, false);
    ControlOut.SetSize(signalCount, false);
    PhasorV.assign(static_cast<std::size_t>(dim), TComplex{});
    Y = std::make_unique<TSparseMatrix>(dim, dim, 20 * dim, nullptr);
    // Space keeps plain addresses, so these vectors must outlive its use.
    Space.X = &X;
    Space.XOld = &XOld;
    Space.B = &B;
    Space.Signals = &Signals;
    Space.ControlOut = &ControlOut;
    Space.PhasorV = &PhasorV;
    Space.Y = Y.get();
}

void Number(TSolverComp& e, const std::vector<int32_t>& rows) {
    // Stops at the shorter list: with two rows and three NodeRefs, the third keeps its Index.
    for (std::size_t i = 0; i < rows.size() && i < e.NodeRefs.size(); ++i)
        e.NodeRefs[i]->Index = rows[i];
}

std::vector<std::vector<double>> ScriptRows(const std::string& script, const std::vector<std::string>& args,
                                            const std::string& input) {
    testsupport::TempDir dir;
    std::vector<std::string> cmd = {testsupport::python(),
                                    (testsupport::sourceDir() / "tests/tools" / script).string()};
    // The input file's path precedes args on the command line.
    if (!input.empty()) {
        testsupport::writeFile(dir / "in.txt", input);
        cmd.push_back((dir / "in.txt").string());
    }
    cmd.insert(cmd.end(), args.begin(), args.end());
    std::string out;
    const int rc = testsupport::runCommand(cmd, &out, false);
    EXPECT_EQ(rc, 0) << out;
    return solvertest::NumberRows(out);
}

double LogValue(const std::string& log, const std::string& key) {
    const auto at = log.find(key);
    if (at == std::string::npos)
        return std::numeric_limits<double>::quiet_NaN();
    // Parses right after the first match: key "t=" in "t=0.5" gives 0.5, while key "t" gives 0
    // because parsing stops at "=".
    return std::strtod(log.c_str() + at + key.size(), nullptr);
}

} // namespace eventstest
