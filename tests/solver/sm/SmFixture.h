#pragma once
// Drawn synchronous machines and their runs: the machine's data by name,
// the drawn component made the editor's way, and a run of the machine
// beside netlist elements and drawn components.
#include "tests/solver/DrawnCircuit.h"
#include "tests/solver/SolverRunFixture.h"
#include "model/components/SM.h"
#include "solver/elements/machines/SolverSM.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace smtest {

using namespace rz;
using namespace rz::solver;

struct MassSpec {
    double share = 1, inertia = 1000, dsr = 0, dsd = 0, dsm = 0, hsp = 0;
    bool angleOut = false, speedOut = false, torqueOut = false;
};

// A 100 MVA, 13.8 kV, 50 Hz two-pole machine with short-circuit time
// constants, a solidly grounded neutral and one heavy mass.
struct MachineData {
    double f = 50, mva = 100, kv = 13.8, poles = 2, ra = 0.002;
    double xd = 1.8, xq = 1.7, xl = 0.15, xdp = 0.3, xqp = 0.55, xdpp = 0.25, xqpp = 0.25;
    double tdp = 1.0, tqp = 0.4, tdpp = 0.03, tqpp = 0.05;
    double x0 = 0.1, rn = 0, xn = 0, xc = 0.15;
    double vpeak = 13800 * 0.816496580927726, angle = 0;
    double tcKind = 0, flags = 0, parallel = 0, pshare = 1, qshare = 1, ifield = 1000;
    double outputs = 0, units = 1;
    int rotor = 1, exciter = 0;
    std::vector<MassSpec> masses{MassSpec{}};

    std::vector<double> Data() const;
    double Zb() const { return kv * kv / mva; }
};

// The drawn machine at three-phase node `node` (phases node + A, B, C).
TRorazodSM* DrawMachine(drawn::DrawnCircuit& c, const MachineData& m, const char* node, int number = 1);

// The element straight from the data (no drawn component).
std::unique_ptr<TSolverSM> MakeMachine(TRunContext& run, const MachineData& m, const std::string& node = "GEN");

struct SmRun {
    drawn::DrawnCircuit c;
    std::unique_ptr<TSolverThread> run;
    solvertest::TCapture* capture = nullptr;
    std::vector<TSolverComp*> elements;

    // The netlist's elements first.
    void Start(const std::string& netlist, TRunSettings base = {});
    TSolverComp* Add(std::unique_ptr<TSolverComp> e);
    TSolverComp* AddDrawn(const TRorazodComp* comp);
    void Build();
    int32_t Row(const std::string& node) const;
    // A recorded column by output name; empty when absent.
    std::vector<double> Column(const std::string& name) const;
};

// The numbers a script of tests/tools prints, one line a row.
std::vector<std::vector<double>> ScriptRows(const std::string& script, const std::vector<std::string>& args);

} // namespace smtest
