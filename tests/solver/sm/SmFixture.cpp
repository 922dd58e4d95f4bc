/*
 * Builds synchronous machine cases for the solver tests and reads their results. One MachineData
 * becomes a flat list of numbers, which feeds either a drawn component or a solver element made
 * directly. SmRun then takes a case through its stages: Start creates the run from a netlist, Add
 * and AddDrawn put elements into it, and Build closes it with a capture element. Row and Column
 * look up nodes and outputs by name, and ScriptRows gets reference numbers from a Python script.
 */
#include "tests/solver/sm/SmFixture.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sstream>

namespace smtest {

// The order is fixed, since values are addressed by position. The 28 values named first are padded
// with zeros to 37; outputs, units, the mass count, rotor and exciter take places 38 to 42,
// counted from 1. Six values for each mass follow, so two masses give 54 in all.
std::vector<double> MachineData::Data() const {
    std::vector<double> d = {f,   mva,  kv,   poles, ra,     xd,     xq,     xl,      xdp,      xqp,    xdpp,
                             xqpp, tdp, tqp,  tdpp,  tqpp,   x0,     rn,     xn,      xc,       vpeak,  angle,
                             tcKind, flags, parallel, pshare, qshare, ifield};
    d.resize(37, 0.0);
    d.push_back(outputs);
    d.push_back(units);
    d.push_back(static_cast<double>(masses.size()));
    d.push_back(rotor);
    d.push_back(exciter);
    for (const MassSpec& s : masses)
        for (double x : {s.share, s.inertia, s.dsr, s.dsd, s.dsm, s.hsp})
            d.push_back(x);
    return d;
}

TRorazodSM* DrawMachine(drawn::DrawnCircuit& c, const MachineData& m, const char* node, int number) {
    const std::vector<double> data = m.Data();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < data.size(); ++i)
        names.push_back("D" + std::to_string(i + 1));
    // The names are complete before c_str() is taken from them: growing the vector afterwards
    // could move the strings and leave the pointers dangling.
    drawn::SupportDef def;
    for (const std::string& n : names)
        def.data.push_back(n.c_str());
    def.nodes = {{"SM", 3}, {"MASS", 1}};
    auto* sm = dynamic_cast<TRorazodSM*>(c.Load("SM.sup", drawn::kMachine, def));
    EXPECT_NE(sm, nullptr);
    sm->SetMassCount(static_cast<int>(m.masses.size()));
    // Data numbers and mass numbers count from 1, the vectors from 0.
    for (std::size_t i = 0; i < data.size(); ++i)
        sm->SetDataValue(static_cast<int>(i) + 1, data[i]);
    for (std::size_t k = 0; k < m.masses.size(); ++k)
        sm->SetMassOutput(static_cast<int>(k) + 1,
                          {m.masses[k].angleOut, m.masses[k].speedOut, m.masses[k].torqueOut});
    drawn::DrawnCircuit::Name(sm, 1, node, 1);
    sm->MachineNumber = number;
    return sm;
}

std::unique_ptr<TSolverSM> MakeMachine(TRunContext& run, const MachineData& m, const std::string& node) {
    TDrawnMachine dm;
    // The lowest bit of flags selects the delta connection; flags is held as a number among the
    // data, hence the cast.
    dm.IsDelta = (static_cast<int>(m.flags) & 1) != 0;
    dm.MachineNo = 1;
    dm.FirstNodeRawName = node;
    for (const MassSpec& s : m.masses)
        dm.MassOutputs.push_back({s.angleOut, s.speedOut, s.torqueOut});
    // The node name is extended by phase: "GEN" gives GENA, GENB and GENC, with M as the single
    // node of the second group.
    TDrawnData d = solvertest::Drawn("SM", m.Data(), {{node + "A", node + "B", node + "C"}, {"M"}});
    d.Id = "C0001";
    return std::make_unique<TSolverSM>(run, d, dm, TBuildOptions{});
}

void SmRun::Start(const std::string& netlist, TRunSettings base) {
    // A fixed time keeps runs from depending on the clock; base is a copy, so the caller's
    // settings do not change.
    base.Now = 1797206400;
    run = std::make_unique<TSolverThread>(solvertest::SettingsOf(netlist, base), "/tmp/case", 1);
    solvertest::AddNetlist(*run, netlist);
}

TSolverComp* SmRun::Add(std::unique_ptr<TSolverComp> e) {
    // The plain pointer is taken before the move empties e; elements does not own what it points
    // to.
    TSolverComp* p = e.get();
    elements.push_back(p);
    run->AddElement(std::move(e));
    return p;
}

TSolverComp* SmRun::AddDrawn(const TRorazodComp* comp) { return Add(MakeSolverComp(run->Context(), *comp)); }

void SmRun::Build() {
    // The capture goes in after the elements added so far and before the run is built.
    auto cap = std::make_unique<solvertest::TCapture>(run->Context());
    capture = cap.get();
    run->AddElement(std::move(cap));
    run->Build();
}

int32_t SmRun::Row(const std::string& node) const {
    for (int i = 0; i < run->NodeList.Count(); ++i)
        if (run->NodeList.Get(i)->Name == node && run->NodeList.Get(i)->Kind < 2)
            return run->NodeList.Get(i)->Index;
    // -1 means that no node of that name has a Kind below 2.
    return -1;
}

std::vector<double> SmRun::Column(const std::string& name) const {
    std::vector<double> out;
    for (std::size_t c = 0; c < run->OutputNames.size(); ++c)
        if (run->OutputNames[c] == name)
            for (int r = 0; r < run->ResultRows; ++r)
                out.push_back(run->Results[static_cast<std::size_t>(r) * static_cast<std::size_t>(run->OutputCount) + c]);
    // Results are stored row by row: with 3 outputs, row 2 of column 1 is at 2 * 3 + 1 = 7. An
    // unknown name gives an empty vector, and columns sharing a name follow one another.
    return out;
}

std::vector<std::vector<double>> ScriptRows(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> cmd = {testsupport::python(), (testsupport::sourceDir() / "tests/tools" / script).string()};
    cmd.insert(cmd.end(), args.begin(), args.end());
    std::string out;
    const int rc = testsupport::runCommand(cmd, &out, false);
    // A failing script is reported with its output, and whatever it printed is still parsed.
    EXPECT_EQ(rc, 0) << out;
    return solvertest::NumberRows(out);
}

} // namespace smtest
