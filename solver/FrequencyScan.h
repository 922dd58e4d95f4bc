#pragma once
// The frequency scan: in place of the steady state and the time loop, the
// run's phasor system solved at every frequency of its settings, each
// recorded output's magnitude, angle, real and imaginary part as the
// settings ask, one row per frequency.
#include "solver/RunNetwork.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rz::solver {

class TRowRecorder;
class TScriptPass;
struct TRunResults;

// The most frequencies a scan visits: more would take a long run and a
// plot file of hundreds of megabytes for a curve no plot can show.
inline constexpr int kMostScanFrequencies = 1000000;
// Why the scan settings give no scan (an output code, a frequency that is
// none, a step or range that gives no frequency or too many), naming the
// setting; empty when they give one.
std::string ScanSettingsProblem(const TRunSettings& settings);
// The frequencies a scan visits; settings that give none raise ESolverError.
std::vector<double> ScanFrequencies(const TRunSettings& settings);
// Values each recorded output gives a scan row by the Output setting.
int ScanValuesPerOutput(uint8_t output);

class TFrequencyScan {
public:
    TFrequencyScan(TRunNetwork& net, TRunHost& host, TRunResults& results, TRowRecorder& recorder,
                   TScriptPass& scripts)
        : net_(net), host_(host), results_(results), recorder_(recorder), scripts_(scripts) {}

    // Every frequency of the settings, each a row of the results the
    // recorder fills; a stop asked for ends the scan at the last frequency
    // solved.
    void Run();

private:
    // The phasor system of the first frequency, into the log.
    void PrintPhasorSystem(TCSparseMatrix& y, const TCVector& i);

    TRunNetwork& net_;
    TRunHost& host_;
    TRunResults& results_;
    TRowRecorder& recorder_;
    TScriptPass& scripts_;
};

} // namespace rz::solver
