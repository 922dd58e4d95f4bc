#pragma once
// Drawn universal machines on drawn multi-mass shafts and their runs: the
// machine's data by name, the components made the editor's way, and a run
// of them beside netlist elements.
#include "tests/solver/DrawnCircuit.h"
#include "tests/solver/SolverRunFixture.h"
#include "model/components/MultiMass.h"
#include "model/components/UM.h"
#include "solver/elements/machines/SolverMultiMass.h"
#include "solver/elements/machines/SolverUM.h"

#include <memory>
#include <string>
#include <vector>

namespace umtest {

using namespace rz;
using namespace rz::solver;

struct CoilSpec {
    double r = 0, l = 0;
};

// A four-pole 50 Hz machine of 400 V class with one d- and one q-coil.
struct UmSpec {
    std::string support = "UM_3";
    int coupling = 0;
    double coils = 11; // units: d-coils, tens: q-coils
    double polePairs = 2, freq = 50;
    double lmud = 0.05, lmuq = 0.05;
    double r0 = 0.1, l0 = 0.001, rd = 0.1, ld = 0.002, rq = 0.1, lq = 0.002;
    std::vector<CoilSpec> rotor{{0.08, 0.002}, {0.08, 0.002}};
    double amplum = 3; // slip in percent for types 3 and 4
    double anglum = 0;
    uint8_t output = 0;

    std::vector<double> Data() const;
};

struct MassSpec {
    double inertia = 5, dampingAbs = 0, dampingDev = 0, share = 1;
    bool speedOut = false;
    double spring = 0, sectionDamping = 0; // to the next mass
    bool torqueOut = false;
};

struct ShaftSpec {
    int rotor = 1, exciter = 0;
    double rpm = 1500;
    bool constantPower = false;
    std::vector<MassSpec> masses{MassSpec{}};
};

// The machine with its stator at node + A, B, C, its shaft node `shaft`
// and its neutral (star) or external terminals (`outer` + A, B, C).
TRorazodUM* DrawUM(drawn::DrawnCircuit& c, const UmSpec& m, const char* node, const char* shaft,
                   const char* outer = "0", int number = 1);
TRorazodMultiMass* DrawShaft(drawn::DrawnCircuit& c, const ShaftSpec& s, const char* shaft);

struct UmRun {
    drawn::DrawnCircuit c;
    std::unique_ptr<TSolverThread> run;
    std::vector<TSolverComp*> elements;

    // The netlist's elements first.
    void Start(const std::string& netlist, TRunSettings base = {});
    TSolverComp* Add(std::unique_ptr<TSolverComp> e);
    TSolverComp* AddDrawn(const TRorazodComp* comp);
    void Build();
    int32_t Row(const std::string& node) const;
    std::vector<double> Column(const std::string& name) const;
    TSolverUM* Machine() const;
    TSolverMultiMass* Shaft() const;
};

std::string Num(double x);
// A balanced three-phase source of peak `amp` at node + A, B, C.
std::string Supply(const char* node, double amp, double freq = 50);
// A balanced star R-L load at node + A, B, C.
std::string Load(const char* node, double r, double l);

} // namespace umtest
