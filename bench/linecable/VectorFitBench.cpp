// Five vector-fitting iterations of an 18-pole function (two real poles and
// eight pairs) sampled at 200 log-spaced frequencies from 1 Hz to 100 kHz,
// starting from the standard starting poles; one and three responses. Beside
// it, tests/tools/vf_ref.py (numpy) doing the same iterations on the same data
// in the same run.
#include "linecable/fitting/ModalDecomposition.h"
#include "linecable/fitting/VectorFit.h"

#include "bench/support/PythonTiming.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

// One member of each conjugate pair is listed, so ten entries stand for 2 + 2·8 = 18 poles, the
// order asked of the fit. The loop over m has its bound of 10 written out, and the Python script
// repeats these values in P; a change here must be made in both.
const rz::TComplex kPoles[] = {{-4500, 0},    {-41000, 0},   {-100, 5000},  {-120, 15000},  {-3000, 35000},
                               {-200, 45000}, {-1500, 45000}, {-500, 70000}, {-1000, 73000}, {-2000, 90000}};
// Matched to kPoles by index: entry m is the residue of pole m, real where the pole is real. The
// script's R holds the same list.
const rz::TComplex kResidues[] = {{-3000, 0}, {-83000, 0},   {-5, 7000},     {-20, 18000},  {6000, 45000},
                                  {40, 60000}, {90, 10000}, {50000, 80000}, {1000, 45000}, {-5000, 92000}};

void BM_VectorFit18(benchmark::State& state) {
    const int nc = static_cast<int>(state.range(0)), ns = 200;
    rz::Vector f, s;
    rz::LogSpace(ns, f, 1.0, 1e5);
    s.SetSize(ns, true);
    rz::Matrix resp, weight;
    resp.SetSize(nc, ns, true);
    // A single row of ones, so every frequency counts equally.
    weight.SetSize(1, ns, false);
    weight.Fill(1.0);
    for (int k = 0; k < ns; ++k) {
        const rz::TComplex sk{0.0, 2 * std::numbers::pi * f.Get(k)};
        s.PutC(k, sk);
        for (int r = 0; r < nc; ++r) {
            // Response r is r + 1 times the first: the constant term is 0.2, 0.4, 0.6 and the
            // residues are scaled by the same factor.
            rz::TComplex v = 0.2 * (r + 1);
            for (int m = 0; m < 10; ++m) {
                const rz::TComplex a = kPoles[m], c = kResidues[m] * (1.0 + r);
                v = v + c / (sk - a);
                // A complex pole also adds its conjugate term, while a real one must not, or it
                // would be counted twice.
                if (a.Im != 0.0)
                    v = v + rz::TComplex(c.Re, -c.Im) / (sk - rz::TComplex(a.Re, -a.Im));
            }
            resp.PutC(r, k, v);
        }
    }
    rz::RecordingFitServices services;
    for (auto _ : state) {
        // Declared outside the inner loop so that the five calls share one set of poles, and
        // rebuilt in each timed pass so that every pass begins from the same start.
        rz::Vector poles;
        rz::StartingPoles(18, poles, 1.0, 1e5);
        rz::Matrix fit;
        rz::TSER ser;
        double rms = 0.0;
        for (int it = 0; it < 5; ++it)
            rz::VectorFitPlain(resp, weight, fit, s, poles, rms, ser, {}, services);
        benchmark::DoNotOptimize(rms);
    }
}

// Mean seconds of five numpy iterations over a few repetitions, the data built
// as above.
void BM_VfRef18(benchmark::State& state) {
    // Imports and sample data come before the clock starts; the starting poles are made inside it,
    // as in the C++ loop.
    const std::string code =
        "import sys, time\n"
        "sys.path.insert(0, sys.argv[1])\n"
        "import numpy as np, vf_ref\n"
        "nc = int(sys.argv[2])\n"
        "P = [-4500, -41000, -100+5000j, -120+15000j, -3000+35000j, -200+45000j, -1500+45000j,\n"
        "     -500+70000j, -1000+73000j, -2000+90000j]\n"
        "R = [-3000, -83000, -5+7000j, -20+18000j, 6000+45000j, 40+60000j, 90+10000j,\n"
        "     50000+80000j, 1000+45000j, -5000+92000j]\n"
        "s = 2j * np.pi * np.logspace(0, 5, 200)\n"
        "f = np.array([0.2 * (r + 1) + sum(c * (1 + r) / (s - a) + (np.conj(c) * (1 + r) / (s - np.conj(a))\n"
        "              if a.imag else 0) for a, c in zip(P, R)) for r in range(nc)])\n"
        "opt = dict(Asymp=1, SkipPole=0, SkipRes=0, Relax=1, Stable=1, RealPoles=0)\n"
        "reps = 5\n"
        "t = time.perf_counter()\n"
        "for _ in range(reps):\n"
        "    vf_ref.iterate(f, np.ones((1, 200)), s, vf_ref.starting_poles(18, 1.0, 1e5), opt, 5)\n"
        "open(sys.argv[3], 'w').write(repr((time.perf_counter() - t) / reps))\n";
    const double t =
        benchsupport::pythonSeconds(code, {RZ_SOURCE_DIR "/tests/tools", std::to_string(state.range(0))});
    if (t <= 0) {
        state.SkipWithError("python3 with numpy is not available");
        return;
    }
    // The measurement is already done, so the loop only hands over its seconds.
    for (auto _ : state)
        state.SetIterationTime(t);
}

} // namespace

BENCHMARK(BM_VectorFit18)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
// SetIterationTime counts only with UseManualTime, and one iteration suffices because t is already
// a mean over five repetitions.
BENCHMARK(BM_VfRef18)->Arg(1)->Arg(3)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
