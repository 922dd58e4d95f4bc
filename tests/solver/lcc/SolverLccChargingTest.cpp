// A cable open at its far end, fed from a stiff three-phase source: in the
// steady state every model the program makes of it draws the charging current
// of the section's own shunt admittance, ω·C·ℓ·V, whatever its losses and
// whatever frequency its fit starts from.
#include "tests/solver/lcc/LccFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace solver_lcc_charging_test {

using namespace lcctest;

namespace {

struct ChargingCase {
    const char* name;
    uint8_t type;
    void (*fill)(FakeLcc&);
    double first = 0.1; // the fitted models' Freq. init (Hz)
};

void FillULMDefault(FakeLcc& lcc) {
    lcc.section.DefFitting = true;
    FillULM(lcc);
}

class OpenCableCharging : public testing::TestWithParam<ChargingCase> {};

TEST_P(OpenCableCharging, DrawsTheSectionsChargingCurrent) {
    constexpr double kPeak = 16348.0, kSeries = 1.0, kDt = 1e-6;
    FakeLcc lcc;
    TSectionData section = LoadSection("bergeron_cable3_trefoil");
    section.FreqMatrix = 5000.0;
    section.FreqSS = 50.0;
    // The fitted models from 0.1 Hz to 100 kHz, or from the section's own
    // 50 Hz, their steady state at 50 Hz.
    TSectionData fitted = section;
    fitted.F = GetParam().first;
    UseSection(lcc, GetParam().type >= 2 ? fitted : section, GetParam().type);
    GetParam().fill(lcc);
    // The section's own Y, as the PI model keeps it.
    FakeLcc pi;
    UseSection(pi, section, 1);
    FillPi(pi);

    std::ostringstream net;
    net << "dt " << kDt << "\ntmax " << kDt * 20 << "\nfreq 50\n"
        << "V GA 0 " << kPeak << " 0 50 -1\nV GB 0 " << kPeak << " -120 50 -1\nV GC 0 " << kPeak
        << " 120 50 -1\n"
        << "R GA SA " << kSeries << "\nR GB SB " << kSeries << "\nR GC SC " << kSeries << "\n";
    LccRun run;
    run.r.Start(net.str());
    run.r.Add(std::make_unique<TSolverLineLCC>(run.r.run->Context(), DrawnLcc(lcc),
                                               BuildOptionsFor(TSolverClass::LineLCC), lcc));
    run.r.Build();
    run.r.run->Execute();
    ASSERT_FALSE(run.r.run->Failed) << run.r.run->Log();
    const TCVector& pv = run.r.run->PhasorV;
    const double w = 2 * std::numbers::pi * 50, lenKm = section.Length / 1000.0;
    const char* source[] = {"GA", "GB", "GC"};
    const char* send[] = {"SA", "SB", "SC"};
    std::vector<TComplex> v(3), current(3);
    for (int k = 0; k < 3; ++k) {
        v[k] = pv[static_cast<std::size_t>(run.r.Row(send[k]))];
        current[k] = (pv[static_cast<std::size_t>(run.r.Row(source[k]))] - v[k]) * (1.0 / kSeries);
    }
    for (int k = 0; k < 3; ++k) {
        // I = j·ω·C·ℓ·V from the section's C (the short line's Ferranti rise
        // is a few parts in ten thousand).
        TComplex want{0.0, 0.0};
        for (int j = 0; j < 3; ++j)
            want = want + TComplex{0.0, pi.y.GetImag(k, j) * lenKm} * v[j];
        SCOPED_TRACE(k);
        // An open short line draws Yc·(1 − H²)/(1 + H²), which amplifies a
        // fit's error in H by 1/|1 − H²| ≈ 1/(2·γ·ℓ) ≈ 16 on these 10 km:
        // the fitted models are made exact at their steady-state frequency.
        const double tolerance = 5e-3;
        EXPECT_NEAR(CAbs(current[k]), CAbs(want), tolerance * CAbs(want));
        EXPECT_NEAR(CAbs(want), w * 0.2381e-6 * lenKm * kPeak, 2e-3 * CAbs(want));
    }
}

const ChargingCase kCases[] = {{"PI", 1, &FillPi},
                               {"Bergeron", 0, &FillBergeron},
                               {"ULM", 5, &FillULMDefault},
                               {"JMarti", 2, &FillJMarti},
                               // At the section's default frequency, the
                               // power frequency itself.
                               {"ULMAtDefaults", 5, &FillULMDefault, 50.0},
                               {"JMartiAtDefaults", 2, &FillJMarti, 50.0}};

INSTANTIATE_TEST_SUITE_P(Models, OpenCableCharging, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace solver_lcc_charging_test
