#pragma once
// What the phasor and relay tests share: model components drawn the
// editor's way and made into driven script elements, and a numpy oracle.
#include "solver/elements/scripts/SolverPhasors.h"
#include "solver/elements/scripts/SolverRelays.h"
#include "tests/solver/DrawnCircuit.h"
#include "tests/solver/recorder/RecorderFixture.h"

#include <complex>
#include <string>
#include <vector>

namespace prtest {

using namespace recordertest;
using Cx = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;

struct Item {
    const char* name;
    double value;
};
struct Term {
    const char* name;
    int phases;
    bool input;
};

// A drawn model component of the given support name, items and terminals
// (inputs read MODELS signals), with a workspace of step `dt`.
class TBench {
public:
    TBench(double dt, double tmax, double freq = 50);
    TDrawnData Drawn(const std::string& support, const std::vector<Item>& items, const std::vector<Term>& terms);

    drawn::DrawnCircuit c;
    TWorkSpace ws;
};

// Items named D1, D2, ... with the values given, then the named extras.
std::vector<Item> Numbered(const std::vector<double>& values, std::vector<Item> extras = {});
// `count` single-phase input terminals, then `outputs` output terminals.
std::vector<Term> Single(int count, int outputs);

// A phasor model whose steady state is given instead of read from a network.
class TPhasors : public TDriven<TSolverPhasors> {
public:
    using TDriven<TSolverPhasors>::TDriven;
    std::vector<Cx> Steady;
    TComplex InputPhasor(const TCVector&, int pos) const override
    {
        return pos < static_cast<int>(Steady.size()) ? TComplex{Steady[pos].real(), Steady[pos].imag()} : TComplex{};
    }
    // Initialises from `Steady` with the element's own frequency.
    void Init() { InitFromPhasors({}, Omega, SampleDt); }
};

using TRelays = TDriven<TSolverRelays>;

// Runs `script` under python3 with numpy, the path of a file holding
// `input` as its argument; its rows of numbers.
std::vector<std::vector<double>> Numpy(const std::string& script, const std::string& input);

} // namespace prtest
