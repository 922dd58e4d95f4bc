/*
 * Turns short lists of values and names into drawn components, runs them in a solver and hands
 * back the control signals step by step. Block and Other put components into the drawn circuit;
 * Build makes solver elements of them, adds the netlist's and a capture, and Run executes the
 * result. The capture fills one row per step, which At, ChangeAt and Series look up by signal
 * name. Components have to be drawn before Build, which goes through the circuit once, and the
 * lookups need a set-up that succeeded.
 */
#include "TacsFixture.h"

#include "model/Traversal.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tacstest {

bool TSignalCapture::RunStep(bool first, double t, double, double, double) {
    // The first call leaves no row, so row 0 belongs to step 1; At and ChangeAt count on that
    // shift.
    if (first)
        return true;
    Times.push_back(t);
    const TVector& s = *WorkSpace->Signals;
    // A copy of the first Count entries, so the row keeps its values whatever the workspace vector
    // holds later.
    Values.emplace_back(s.Re.begin(), s.Re.begin() + s.Count);
    const TVector& o = *WorkSpace->ControlOut;
    Changes.emplace_back(o.Re.begin(), o.Re.begin() + o.Count);
    return true;
}

// Takes at most 36 data values and 9 nodes: the name tables are indexed without a check. The
// definition given to Load carries just names and phase counts; values, node kinds and deck names
// are set on the loaded component afterwards, numbered from 1.
TRorazodComp* TacsNet::Block(const std::string& support, const std::vector<double>& data,
                             const std::vector<std::string>& nodes, const std::vector<int>& kinds) {
    static const char* kDataNames[] = {"D1",  "D2",  "D3",  "D4",  "D5",  "D6",  "D7",  "D8",  "D9",
                                       "D10", "D11", "D12", "D13", "D14", "D15", "D16", "D17", "D18",
                                       "D19", "D20", "D21", "D22", "D23", "D24", "D25", "D26", "D27",
                                       "D28", "D29", "D30", "D31", "D32", "D33", "D34", "D35", "D36"};
    static const char* kNodeNames[] = {"N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8", "N9"};
    drawn::SupportDef def;
    for (std::size_t i = 0; i < data.size(); ++i)
        def.data.push_back(kDataNames[i]);
    std::vector<std::string> names;
    std::vector<int> phases;
    for (const std::string& entry : nodes) {
        const auto colon = entry.find(':');
        // "M:3" gives the name M and 3 phases; without a colon substr takes the whole entry and
        // the phase count is 1.
        names.push_back(entry.substr(0, colon));
        phases.push_back(colon == std::string::npos ? 1 : std::stoi(entry.substr(colon + 1)));
    }
    for (std::size_t i = 0; i < nodes.size(); ++i)
        def.nodes.push_back({kNodeNames[i], phases[i]});
    TRorazodComp* comp = c.Load(support + ".sup", drawn::kTACS, def);
    for (std::size_t i = 0; i < data.size(); ++i)
        comp->SetDataValue(static_cast<int>(i) + 1, data[i]);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        TNode* n = comp->GetNode(static_cast<int>(i) + 1);
        n->Kind = static_cast<uint8_t>(i < kinds.size() ? kinds[i] : 1);
        if (!names[i].empty()) {
            drawn::DrawnCircuit::Name(comp, static_cast<int>(i) + 1, names[i].c_str(), phases[i] > 1 ? 1 : 0);
            n->UserNamed = true;
        }
    }
    return comp;
}

TRorazodComp* TacsNet::Other(const std::string& support, int kind, const drawn::SupportDef& def) {
    return c.Load(support + ".sup", kind, def);
}

bool TacsNet::Build(double dt, double tmax, TRunSettings s, const std::string& netlist) {
    s.Timestep = dt;
    s.Tmax = tmax;
    s.Now = 1797206400;
    try {
        run = std::make_unique<TSolverThread>(s, "/tmp/tacs", 1);
        TCompScan scan(c.circuit.list);
        while (TRorazodComp* comp = scan.Next())
            run->AddElement(MakeSolverComp(run->Context(), *comp));
        solvertest::AddNetlist(*run, netlist);
        auto cap = std::make_unique<TSignalCapture>(run->Context());
        // The run owns the capture and this pointer only looks at it, so both are dropped together
        // when the set-up fails.
        capture = cap.get();
        run->AddElement(std::move(cap));
        run->Build();
    } catch (const ESolverError& e) {
        error = e.what();
        run.reset();
        capture = nullptr;
        return false;
    }
    return true;
}

// True means that the run was made and executed, not that it went well: callers still have to look
// at run->Failed.
bool TacsNet::Run(double dt, double tmax, TRunSettings s, const std::string& netlist) {
    if (!Build(dt, tmax, s, netlist))
        return false;
    run->Execute();
    return true;
}

int TacsNet::SignalIndex(const std::string& name) const {
    const auto& names = run->WorkSpace.SignalNames;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    // Not fatal: the test goes on with -1, for which At and ChangeAt return 0.0.
    ADD_FAILURE() << "no signal " << name;
    return -1;
}

double TacsNet::At(const std::string& name, int step) const {
    const int i = SignalIndex(name);
    // Step 0 or a step beyond the last throws std::out_of_range from at().
    return i < 0 ? 0.0 : capture->Values.at(static_cast<std::size_t>(step - 1)).at(static_cast<std::size_t>(i));
}

double TacsNet::ChangeAt(const std::string& name, int step) const {
    const int i = SignalIndex(name);
    return i < 0 ? 0.0 : capture->Changes.at(static_cast<std::size_t>(step - 1)).at(static_cast<std::size_t>(i));
}

std::vector<double> TacsNet::Series(const std::string& name) const {
    std::vector<double> out;
    for (int k = 1; k <= Steps(); ++k)
        out.push_back(At(name, k));
    return out;
}

std::vector<std::vector<double>> ToolRows(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> cmd = {testsupport::python(),
                                    (testsupport::sourceDir() / "tests/tools" / script).string()};
    cmd.insert(cmd.end(), args.begin(), args.end());
    std::string out;
    // After a failed script the output is still parsed, so callers should check the size of what
    // they get.
    EXPECT_EQ(testsupport::runCommand(cmd, &out, false), 0) << out;
    return solvertest::NumberRows(out);
}

} // namespace tacstest
