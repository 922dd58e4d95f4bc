#pragma once
// The COMTRADE recorder in a run: samples its analog and digital inputs at
// its own rate, by linear interpolation between time steps, into text
// lines; after the run the drawn recorder writes them as its record.
#include "solver/elements/scripts/SolverCustomScript.h"

#include <string>

namespace rz::solver {

class TSolverCOMTRADE : public TSolverCustomScript {
public:
    TSolverCOMTRADE(TRunContext& run, const TDrawnData& comp);
    const char* ClassName() const override { return "TSolverCOMTRADE"; }

    std::string Samples;
    double SamplePeriod = 0;
    double NextSampleTime = 0;
    double Lag = 0;
    int32_t AnalogCount = 0;
    int32_t DigitalCount = 0;
    // The terminal position of the first digital channel: the first phase of
    // node 7 for the three-phase recorder, whose analog inputs are nodes 1-6
    // and digital ones nodes 7-12; the terminals that end the list for the
    // others.
    int32_t DigitalBase = 0;
    TRingBuffers AnalogBuffers;
    TRingBuffers DigitalBuffers;
    bool MergeFiles = false;

    // A sampling rate that is not a positive number stops the run's set-up.
    void Prepare() override;
    bool RunStep(bool first, double t, double dt, double stepEnd, double fraction) override;
    void StoreResults(int runNo) override;

private:
    // The sample instants are counted, not summed, so that they stay on
    // their grid however long the run.
    double firstSample_ = 0;
    long long sampleIndex_ = 0;
};

} // namespace rz::solver
