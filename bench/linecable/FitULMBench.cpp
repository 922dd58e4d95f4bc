// The universal line model of a 100 km double-circuit line (six phases, each
// circuit transposed on its own, one ground wire) fitted at 61 frequencies
// from 0.1 Hz to 100 kHz with the built-in fitting data: parameter
// calculation, Yc and H, modal groups, the Yc, group and H fits and the
// steady state, as the model making runs it. A second benchmark times the
// fit's 61 matrix square roots beside the whole fit, for their share of it.
#include "linecable/fitting/FitULM.h"
#include "linecable/params/SectionText.h"
#include "numerics/MatrixFunctions.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numbers>
#include <vector>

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

// The products the fit takes square roots of: Y, with the discharge
// conductance on its diagonal, times Z, scaled by (47746/f)² as the fit
// scales them.
std::vector<rz::Matrix> SquareRootInputs(const rz::TSectionData& section) {
    rz::TSectionData s = section;
    rz::RecordingFitServices services;
    rz::Vector f;
    double fmtx = 0.0, fss = 0.0, length = 0.0;
    rz::TMatrixList z, y;
    int32_t n = 0;
    bool balanced = false;
    rz::FitMatrices(s, nullptr, false, f, fmtx, fss, length, z, y, n, balanced, services);
    const double dischargeTime = rz::ULMSettings(section).DischargeTime;
    const double twoPi = 2.0 * std::numbers::pi;
    std::vector<double> g(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k)
        g[k] = y.GetItem(0).GetImag(k, k) / (twoPi * f.Get(0)) / dischargeTime;
    std::vector<rz::Matrix> out;
    for (int32_t m = 0; m < f.Count; ++m) {
        rz::TMatrix& ym = y.GetItem(m);
        ym.MakeComplex();
        for (int32_t k = 0; k < n; ++k)
            ym.SetValue(k, k, ym.GetValue(k, k) + g[k]);
        rz::Matrix p;
        rz::MultiplyTMatrices(ym, z.GetItem(m), p);
        const double up = 47746.0 / f.Get(m);
        p.Scale(up * up);
        out.push_back(std::move(p));
    }
    return out;
}

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

void BM_FitULMSquareRootShare(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const rz::TSectionData section = rz::ReadSectionText(kDoubleCircuit);
    const std::vector<rz::Matrix> inputs = SquareRootInputs(section);
    const rz::TMatrixData none;
    rz::TULMData ulm;
    rz::TULMFitSummary summary;
    std::vector<double> fitTimes, rootTimes;
    for (auto _ : state) {
        rz::TSectionData s = section;
        rz::RecordingFitServices services;
        std::string failure;
        const auto t0 = Clock::now();
        if (!rz::FitULM(s, none, false, services, ulm, summary, failure)) {
            state.SkipWithError(failure.c_str());
            return;
        }
        const auto t1 = Clock::now();
        rz::Matrix root;
        for (const rz::Matrix& p : inputs) {
            rz::MatrixSqrt(p, root);
            benchmark::DoNotOptimize(root.Re.data());
        }
        const auto t2 = Clock::now();
        fitTimes.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        rootTimes.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    const double fit = Median(fitTimes), roots = Median(rootTimes);
    state.counters["fit_ms"] = fit;
    state.counters["sqrt_ms"] = roots;
    state.counters["sqrt_share"] = fit > 0.0 ? roots / fit : 0.0;
}
BENCHMARK(BM_FitULMSquareRootShare)->Unit(benchmark::kMillisecond);

} // namespace
