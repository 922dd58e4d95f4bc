// Five vector-fitting iterations of an 18-pole function (two real poles and
// eight pairs) sampled at 200 log-spaced frequencies from 1 Hz to 100 kHz,
// starting from the standard starting poles; one and three responses.
#include "linecable/fitting/ModalDecomposition.h"
#include "linecable/fitting/VectorFit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

const rz::TComplex kPoles[] = {{-4500, 0},    {-41000, 0},   {-100, 5000},  {-120, 15000},  {-3000, 35000},
                               {-200, 45000}, {-1500, 45000}, {-500, 70000}, {-1000, 73000}, {-2000, 90000}};
const rz::TComplex kResidues[] = {{-3000, 0}, {-83000, 0},   {-5, 7000},     {-20, 18000},  {6000, 45000},
                                  {40, 60000}, {90, 10000}, {50000, 80000}, {1000, 45000}, {-5000, 92000}};

void BM_VectorFit18(benchmark::State& state) {
    const int nc = static_cast<int>(state.range(0)), ns = 200;
    rz::Vector f, s;
    rz::LogSpace(ns, f, 1.0, 1e5);
    s.SetSize(ns, true);
    rz::Matrix resp, weight;
    resp.SetSize(nc, ns, true);
    weight.SetSize(1, ns, false);
    weight.Fill(1.0);
    for (int k = 0; k < ns; ++k) {
        const rz::TComplex sk{0.0, 2 * std::numbers::pi * f.Get(k)};
        s.PutC(k, sk);
        for (int r = 0; r < nc; ++r) {
            rz::TComplex v = 0.2 * (r + 1);
            for (int m = 0; m < 10; ++m) {
                const rz::TComplex a = kPoles[m], c = kResidues[m] * (1.0 + r);
                v = v + c / (sk - a);
                if (a.Im != 0.0)
                    v = v + rz::TComplex(c.Re, -c.Im) / (sk - rz::TComplex(a.Re, -a.Im));
            }
            resp.PutC(r, k, v);
        }
    }
    rz::RecordingFitServices services;
    for (auto _ : state) {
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

} // namespace

BENCHMARK(BM_VectorFit18)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
