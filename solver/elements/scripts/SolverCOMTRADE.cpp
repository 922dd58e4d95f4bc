#include "solver/elements/scripts/SolverCOMTRADE.h"

#include "common/ComponentName.h"
#include "common/CardField.h"
#include "solver/CompNames.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace rz::solver {

TSolverCOMTRADE::TSolverCOMTRADE(TRunContext& run, const TDrawnData& comp) : TSolverCustomScript(run, comp)
{
    Kind = TCompName::cnComtrade;
    // The recorder's list names its channels, not variables to record.
    DropTerminalRecords();
    Recorded = true;
    MergeFiles = comp.MergeFiles;
    const int f = BareSupportName(comp.SupportName) == "COMTRADE" ? 3 : 1;
    AnalogCount = f * static_cast<int32_t>(std::lround(GetData(2)));
    DigitalCount = f * static_cast<int32_t>(std::lround(GetData(3)));
    AnalogCount = std::max(AnalogCount, 0);
    DigitalCount = std::max(DigitalCount, 0);
    // The terminals as the script base lays them out: each node's phases in
    // node order. The three-phase recorder's digital sets are nodes 7-12
    // whatever number of analog sets it records; the others end their list
    // with their digital channels.
    int terminals = 0;
    for (const TDrawnNode& node : comp.Nodes) {
        if (f == 3 && &node - comp.Nodes.data() == 6)
            DigitalBase = terminals;
        terminals += std::max(static_cast<int>(node.PhaseNames.size()), 1);
    }
    if (f != 3 || comp.Nodes.size() <= 6)
        DigitalBase = std::max(terminals - DigitalCount, AnalogCount);
}

void TSolverCOMTRADE::Prepare()
{
    TSolverCustomScript::Prepare();
    const double rate = GetData(1);
    if (!(rate > 0) || !std::isfinite(rate))
        throw ESolverError("The sampling rate of the COMTRADE recorder " + common::IdOrNoId(Id) +
                           " must be a positive number.");
    const double p = 1 / rate;
    const double dt = Dt() > 0 ? Dt() : SampleDt;
    // A sample never lies more than a step back; a long period needs no
    // more cells than the run has steps.
    double cells = std::ceil(p / dt);
    if (WorkSpace && WorkSpace->TMax > 0)
        cells = std::min(cells, std::ceil(WorkSpace->TMax / dt) + 1);
    const auto size = static_cast<int32_t>(cells) + 3;
    AnalogBuffers = TRingBuffers{};
    DigitalBuffers = TRingBuffers{};
    for (int i = 0; i < AnalogCount; ++i)
        AnalogBuffers.Add(&AddBuffer(size, dt));
    for (int i = 0; i < DigitalCount; ++i)
        DigitalBuffers.Add(&AddBuffer(size, dt));
    // AddBuffer lists them among the element's buffers too; the recorder
    // keeps its own lists only.
    Buffers = TRingBuffers{};
    SamplePeriod = p;
    // Rounded down to the sample instant before it (a ratio a hair below a
    // whole number counts as that number).
    firstSample_ = std::floor(GetData(5) / p + 1e-9);
    sampleIndex_ = 0;
    NextSampleTime = firstSample_ * p;
    Samples.clear();
}

bool TSolverCOMTRADE::RunStep(bool, double t, double, double, double fraction)
{
    Fraction = fraction;
    for (int i = 0; i < AnalogCount; ++i)
        AnalogBuffers.Items(i)->SetNext(true, GetInput(i));
    for (int j = 0; j < DigitalCount; ++j)
        DigitalBuffers.Items(j)->SetNext(true, GetInput(DigitalBase + j));
    const double tolerance = 1e-9 * SamplePeriod;
    Lag = t - NextSampleTime;
    if (Lag < -tolerance)
        return true;
    const long long count = static_cast<long long>(std::floor(std::max(Lag, 0.0) / SamplePeriod + 1e-9)) + 1;
    for (long long k = 0; k < count; ++k) {
        std::string line = cardfield::General(NextSampleTime, 15, 0);
        const double back = std::max(Lag, 0.0);
        for (int i = 0; i < AnalogCount; ++i)
            line += "," + cardfield::General(AnalogBuffers.Items(i)->Delayed(1, back), 15, 0);
        for (int j = 0; j < DigitalCount; ++j)
            line += "," + cardfield::General(DigitalBuffers.Items(j)->Delayed(1, back), 15, 0);
        Samples += line;
        Samples += "\r\n";
        ++sampleIndex_;
        NextSampleTime = (firstSample_ + static_cast<double>(sampleIndex_)) * SamplePeriod;
        Lag = t - NextSampleTime;
    }
    return true;
}

void TSolverCOMTRADE::StoreResults(int runNo)
{
    TDrawingWriteBack* w = Thread ? Thread->WriteBack : nullptr;
    if (!w || !DrawComp)
        return;
    const int runs = std::max(Thread->RunCount, 1);
    std::string folder = Thread->ResultFolder;
    std::string text;
    int index = 0;
    // A run that did not reach its end gives no samples as its result.
    const std::string samples = Thread->NoResult ? std::string() : Samples;
    if (MergeFiles) {
        // The first run to hand back starts the collection afresh; the last
        // of the series writes the one merged record of the runs that ran,
        // beside the first simulation's files, whichever ran last.
        const std::string merged = (Thread->FirstResult ? std::string() : w->ModelWriteText(DrawComp)) + samples;
        w->SetModelWriteText(DrawComp, merged);
        if (!Thread->SeriesEnd)
            return;
        text = merged;
        if (runNo > 1)
            folder = std::filesystem::path(folder).parent_path().string();
    } else {
        w->SetModelWriteText(DrawComp, samples);
        text = samples;
        index = runs == 1 ? 0 : runNo - 1;
    }
    // A run that ended before its first sample leaves no record.
    if (text.empty())
        return;
    const double freq = WorkSpace ? WorkSpace->SysFreq : 50;
    const std::string why = w->WriteRecorderFiles(DrawComp, folder, text, index, freq);
    if (!why.empty() && Thread->Sink)
        Thread->Sink->Message(why);
}

} // namespace rz::solver
