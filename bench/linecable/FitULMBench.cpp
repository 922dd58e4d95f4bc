// The universal line model of a 100 km double-circuit line (six phases, each
// circuit transposed on its own, one ground wire) fitted at 61 frequencies
// from 0.1 Hz to 100 kHz with the built-in fitting data: parameter
// calculation, Yc and H, modal groups, the Yc, group and H fits and the
// steady state, as the model making runs it.
#include "linecable/fitting/FitULM.h"
#include "linecable/params/SectionText.h"

#include <benchmark/benchmark.h>

namespace {

const char* const kDoubleCircuit = "LineCablePipe 1\nNumPhases 6\nLength 100\nF 0.1\nRho 100\nSkinEffect 1\n"
                                   "Transposed 2\nModelType 5\nIDEC 6\nIPNT 10\nFreqMatrix 20000\nFreqSS 50\n"
                                   "DefFitting 1\n"
                                   "line 0 1 0 0.55 1.0 0 0 45 38 0 0\n"
                                   "line 1 1 0 1.4 0.06 0 -6 35 27 0 0\n"
                                   "line 2 1 0 1.4 0.06 0 -7 27 19 0 0\n"
                                   "line 3 1 0 1.4 0.06 0 -6 19 11 0 0\n"
                                   "line 4 1 0 1.4 0.06 0 6 35 27 0 0\n"
                                   "line 5 1 0 1.4 0.06 0 7 27 19 0 0\n"
                                   "line 6 1 0 1.4 0.06 0 6 19 11 0 0\n";

void BM_FitULMSixPhases(benchmark::State& state) {
    const rz::TSectionData section = rz::ReadSectionText(kDoubleCircuit);
    const rz::TMatrixData none;
    rz::TULMData ulm;
    rz::TULMFitSummary summary;
    for (auto _ : state) {
        rz::TSectionData s = section;
        rz::RecordingFitServices services;
        std::string failure;
        if (!rz::FitULM(s, none, false, services, ulm, summary, failure)) {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    state.counters["PolesY"] = ulm.PolesY;
    state.counters["PolesH"] = ulm.PolesH;
    state.counters["ModesH"] = ulm.ModesH;
    state.counters["AccuracyY"] = summary.AccuracyY;
    state.counters["AccuracyH"] = summary.AccuracyH;
}
BENCHMARK(BM_FitULMSixPhases)->Unit(benchmark::kMillisecond);

} // namespace
