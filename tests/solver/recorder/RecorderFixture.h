#pragma once
// What the recorder tests share: a recorder component made by hand, the
// Python COMTRADE reader's view of a record, and script elements driven by
// functions of time instead of a network.
#include "model/components/COMTRADE.h"
#include "solver/SolverComp.h"
#include "solver/WorkSpace.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace recordertest {

using namespace rz;
using namespace rz::solver;

// Data 1 the sampling rate, 4 the trigger time.
std::unique_ptr<TRorazodCOMTRADE> MakeRecorder(double rate, int format, int analog, int digital,
                                               const QString& fileName = QStringLiteral("rec.cfg"));

struct PyRecord {
    std::map<std::string, std::string> head; // first field of a line -> the rest
    std::vector<std::vector<std::string>> analog; // the "A" lines' fields
    struct Sample {
        long n = 0;
        double stamp = 0, tStamp = 0, tRate = 0;
        std::vector<double> values;
    };
    std::vector<Sample> samples;
};
// comtrade_read.py's output for `cfg`; fails the test when it fails.
PyRecord ReadWithPython(const std::filesystem::path& cfg);

// A run context with a workspace of step `dt`.
struct TRunBench {
    TRunContext run;
    TWorkSpace ws;
    TRunBench(double dt, double tmax, double freq = 50)
    {
        ws.Dt = dt;
        ws.TMax = tmax;
        ws.SysFreq = freq;
        run.WorkSpace = &ws;
    }
};

// Drawn data of a model with `positions` single-phase terminals, the first
// `inputs` of them inputs and the rest outputs.
TDrawnData ScriptDrawn(const std::string& support, std::vector<double> data, int positions, int inputs);

// A script element whose inputs are a function of position and time and
// whose outputs are kept.
template <class E>
class TDriven : public E {
public:
    using E::E;
    std::function<double(int, double)> Input;
    double Now = 0;
    std::map<int, double> Out;
    double GetInput(int pos) const override { return Input ? Input(pos, Now) : 0.0; }
    void SetOutput(int index, double x) override { Out[index] = x; }
    // Runs the element at every `every`-th step of `dt` up to `tEnd`, as the
    // run drives a script; `onStep` sees it after each run.
    void Drive(double dt, double tEnd, int every = 1, const std::function<void(double)>& onStep = {})
    {
        const long steps = std::lround(tEnd / dt);
        for (long k = 0; k <= steps; ++k) {
            if (k % every != 0)
                continue;
            Now = k * dt;
            this->RunStep(k == 0, Now, dt, Now, 0);
            if (onStep)
                onStep(Now);
        }
    }
};

// Keeps what StoreResults hands back; the recorder files are written by the
// drawn recorder given.
class TKeptWriteBack : public TDrawingWriteBack {
public:
    void SetProbeValues(const TRorazodComp*, int, double, double, double, double) override {}
    void UpdateProbeText(const TRorazodComp*) override {}
    std::string ModelWriteText(const TRorazodComp*) const override { return Text; }
    void SetModelWriteText(const TRorazodComp*, const std::string& text) override { Text = text; }
    void SetCaption(const TRorazodComp*, const std::string& text) override
    {
        Caption = text;
        ++Captions;
    }
    std::string WriteRecorderFiles(const TRorazodComp*, const std::string& folder, const std::string& text,
                                   int runIndex, double frequency) override;
    std::string Text, Caption;
    int Captions = 0;
    TRorazodCOMTRADE* Recorder = nullptr;
    struct Call {
        std::string folder, text;
        int index;
        double freq;
    };
    std::vector<Call> Calls;
};

} // namespace recordertest
