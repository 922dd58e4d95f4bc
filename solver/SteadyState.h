#pragma once
// The start of a time-domain run: the connected subnetworks of the phasor
// system and their frequencies, the sinusoidal steady state with its load
// flow, the sources of other frequencies (a harmonic, a direct current)
// superposed on it, and every element and control block started from it.
#include "solver/RunNetwork.h"
#include "solver/SolutionCheck.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace rz::solver {

class TSteadyState {
public:
    TSteadyState(TRunNetwork& net, TRunHost& host) : net_(net), host_(host) {}

    // Finds the start and sets every element, X and XOld (one step before)
    // from it. A start the network cannot have ends the run with
    // ESolutionFault.
    void Solve();

    // The phasor report of the solution v at `freq`, element by element.
    void WritePhasorReport(const TCVector& v, double freq);
    // Bytes the phasor report of `elements` adds to the log, about.
    static std::size_t ReportSize(const TSolverCompList& elements);

private:
    void FindSubnetworks();
    void SubnetFrequencies();
    // The sources on before t = 0 at other frequencies than their
    // network's (0: direct current), named by frequency; sources on before
    // t = 0 whose waveform has no steady state are noted.
    std::map<double, std::vector<std::string>> OtherFrequencies();
    // The steady state driven by the sources of `group` (negative: each
    // network's power frequency), every element at `frequency`, into
    // PhasorV.
    void SolveSteadyPart(double group, double frequency);
    // What the other frequencies add to the start: each element's values
    // (SteadyStateValues) and their sums, and the node values at t = 0 and
    // one step before.
    struct TSuperposedStart {
        std::vector<std::vector<std::span<double>>> parts;
        std::vector<std::vector<double>> sums;
        std::vector<double> x, xOld;
    };
    // Solves them, frequency by frequency, and sums the starts they give;
    // refuses them where an element or a load flow cannot take them.
    void SuperposeOtherFrequencies(const std::map<double, std::vector<std::string>>& others, TSuperposedStart& start);
    // The direct-current state of the sources on before t = 0 (`sources`)
    // at 0 Hz itself: every inductor a short, every capacitor open; the
    // solution with the currents of the shorts beyond the phasor rows. A
    // current that grows without end, or a node the sources charge that
    // has no path for direct current, ends the run.
    TCVector SolveDirectCurrent(const std::vector<std::string>& sources);
    // Load-flow buses the load flow cannot solve: two that set the voltage
    // of one node, or buses in a part of the network without a source.
    TSolutionCheck CheckFlowBuses();
    // A row of that solution as the user finds it: its node, or the element
    // whose current it is.
    std::string DcRowName(int32_t row) const;

    TRunNetwork& net_;
    TRunHost& host_;
    // The frequency of the first subnetwork a machine or a source drives,
    // which its solution is at (the system frequency where none does).
    double firstSolved_ = 0;
};

} // namespace rz::solver
