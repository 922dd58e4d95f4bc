// Every winding connection and shift of the hybrid transformer, built by the
// model maker from its test report and run in time for 0.2 s as the tests
// were made: fed at the primary at rated voltage with each winding pair's
// second winding shorted, it draws the current of the pair's typed
// impedance and loses the typed load losses; open, its windings give their
// rated voltages at the typed phase shift. The reference is the test report
// itself; the stored matrices pass numpy's own reading of it
// (tests/tools/xfmr_model_ref.py). No run grows: the last period's peak is
// the first's.
#include "tests/solver/xfmr/SolverXfmrFixture.h"

#include "solver/elements/transformers/SolverXFMR.h"
#include "transformers/hybrid/XfmrModel.h"
#include "transformers/hybrid/XfmrRecord.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <sstream>

namespace solver_xfmr_walk_test {

using namespace xfmrtest;
using transformers::tBasedOn;
using transformers::tShortCirRec;
using transformers::tXFMR;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kFreq = 50;
constexpr double kDt = 5e-5;
constexpr double kTmax = 0.2;
// Each terminal's phases; neutrals grounded.
const std::vector<XNode> kNodes = {{3, "H"}, {3, "L"}, {1, ""}, {1, ""}, {3, "T"},
                                   {1, ""},  {3, "M"}, {3, "Y"}, {3, "Q"}, {1, ""}};
const char* const kTerminals[3] = {"H", "L", "T"};

struct Connection {
    std::string name;
    std::vector<double> kv, mva;
    std::vector<uint8_t> coupl;
    std::vector<float> shift;
    std::vector<tShortCirRec> shorts; // pair order P-S, P-T, S-T
    std::vector<uint8_t> positions = {};
};

tXFMR Record(const Connection& c) {
    tXFMR r = transformers::ZeroXfmr();
    r.NumPhases = 3;
    r.NumWindings = uint8_t(c.kv.size());
    r.TypeOfCore = 0;
    r.Freq = kFreq;
    for (std::size_t k = 0; k < c.kv.size(); ++k) {
        r.Ur[k] = c.kv[k];
        r.Sr[k] = c.mva[k];
        r.Coupl[k] = c.coupl[k];
        r.PhaseShift[k] = c.shift[k];
        r.WindingNo[k] = c.positions.empty() ? uint8_t(k + 1) : c.positions[k];
    }
    r.LBasedOn = r.RBasedOn = r.CoreBasedOn = tBasedOn::tbTestReport;
    r.PResPortion = 0.5f;
    for (std::size_t k = 0; k < c.shorts.size(); ++k)
        r.TestReport.ShortPos[k] = c.shorts[k];
    r.TestReport.AverageCurrents = true;
    r.TestReport.nop = 1;
    r.TestReport.OpenPos[0].Voltage = 100;
    // A core of next to no excitation and losses: a test report's load
    // losses and impedances are the windings' alone, while in the model a
    // short circuit leaves the core a part of its voltage, whose
    // magnetising current (0.4 % at rated voltage would move them by 0.3 %)
    // and losses would add to theirs.
    r.TestReport.OpenPos[0].Curr[0] = 0.02;
    r.TestReport.OpenPos[0].Losses = 1e-4 * c.mva[0];
    r.Core.CurvePoints = 7;
    return r;
}

// The connections a user can give: two windings wye or delta at every
// shift the pair can make (a wye and a delta differ by an odd multiple of
// 30 degrees, two alike by a multiple of 60), zigzags, autotransformers
// with and without a tertiary, and three windings.
std::vector<Connection> Connections() {
    std::vector<Connection> out;
    const char letters[2] = {'Y', 'D'};
    for (uint8_t p : {0, 1})
        for (uint8_t s : {0, 1})
            for (int shift = 0; shift < 360; shift += 30)
                if ((shift % 60 == 0) == (p == s))
                    out.push_back({std::string(1, letters[p]) + char(std::tolower(letters[s])) + std::to_string(shift),
                                   {110, 20}, {30, 30}, {p, s}, {0, float(shift)}, {{10, 30, 150}}});
    out.push_back({"Yz30", {110, 20}, {30, 30}, {0, 3}, {0, 30}, {{10, 30, 150}}});
    out.push_back({"Yz-30", {110, 20}, {30, 30}, {0, 3}, {0, -30}, {{10, 30, 150}}});
    out.push_back({"Dz15", {110, 20}, {30, 30}, {1, 3}, {0, 15}, {{10, 30, 150}}});
    out.push_back({"Ya0", {220, 110}, {100, 100}, {2, 2}, {0, 0}, {{12, 100, 300}}});
    out.push_back({"Ya0d1 (winding sequence S, P, T)", {220, 110, 20}, {100, 100, 30}, {2, 2, 1}, {0, 0, 30},
                   {{12, 100, 300}, {20, 30, 100}, {12, 30, 90}}, {2, 1, 3}});
    out.push_back({"Ya0d1 (winding sequence T, S, P)", {220, 110, 20}, {100, 100, 30}, {2, 2, 1}, {0, 0, 30},
                   {{12, 100, 300}, {20, 30, 100}, {12, 30, 90}}, {3, 2, 1}});
    out.push_back({"Yy0d1", {220, 110, 20}, {100, 100, 30}, {0, 0, 1}, {0, 0, 30},
                   {{12, 100, 300}, {20, 30, 110}, {7, 30, 90}}});
    out.push_back({"Yy0d1 (winding sequence S, P, T, the tertiary nearer the secondary)", {220, 110, 20},
                   {100, 100, 30}, {0, 0, 1}, {0, 0, 30}, {{12, 100, 300}, {20, 30, 110}, {7, 30, 90}}, {2, 1, 3}});
    return out;
}

// The phasor (peak, radians) of the last period of a sampled wave.
std::complex<double> Phasor(const std::vector<double>& x) {
    const auto n = static_cast<std::size_t>(std::lround(1 / (kFreq * kDt)));
    std::complex<double> s;
    for (std::size_t k = x.size() - n; k < x.size(); ++k)
        s += x[k] * std::exp(std::complex<double>(0, -2 * kPi * kFreq * double(k) * kDt));
    return 2.0 / double(n) * s;
}

double Peak(const std::vector<double>& x, std::size_t from, std::size_t to) {
    double p = 0;
    for (std::size_t k = from; k < to && k < x.size(); ++k)
        p = std::max(p, std::fabs(x[k]));
    return p;
}

struct Waves {
    std::vector<std::vector<double>> current; // through the source's resistance, per phase
    std::vector<std::vector<double>> feeder;  // at the fed terminal, per phase
    std::vector<std::vector<double>> other[3]; // at each winding's terminal, per phase
    std::string log;
};

constexpr double kFeedR = 1e-3;

// The record fed at winding `from` at rated voltage; `shorted` (a winding
// from 0) shorted by 0.1 micro-ohm, every other terminal loaded by `load`
// ohm.
Waves RunFed(const tXFMR& x, int from, int shorted, double load) {
    const double v = 1000 * x.Ur[std::size_t(from)] * std::sqrt(2.0 / 3.0);
    std::ostringstream net;
    net.precision(17);
    net << "dt " << kDt << "\ntmax " << kTmax << "\nfreq " << kFreq << "\n";
    for (int p = 0; p < 3; ++p) {
        const char ph = char('A' + p);
        net << "V S" << ph << " 0 " << v << " " << -120 * p << " " << kFreq << " -1\n";
        net << "R S" << ph << " " << kTerminals[from] << ph << " " << kFeedR << "\n";
        for (int w = 0; w < x.NumWindings; ++w)
            if (w != from)
                net << "R " << kTerminals[w] << ph << " 0 " << (w == shorted ? 1e-7 : load) << "\n";
    }
    LineRun r;
    r.Start(net.str());
    TestXfmr* comp = DrawXfmr(r.c, kNodes);
    comp->Record = x;
    EXPECT_NE(r.AddDrawn(comp), nullptr);
    r.Build();
    r.run->Execute();
    Waves w;
    w.log = r.run->Log();
    EXPECT_FALSE(r.run->Failed) << w.log;
    const std::size_t steps = r.capture->Values.size();
    w.current.assign(3, {});
    w.feeder.assign(3, {});
    for (auto& o : w.other)
        o.assign(3, {});
    for (std::size_t k = 0; k < steps; ++k)
        for (int p = 0; p < 3; ++p) {
            const std::string ph(1, char('A' + p));
            const double at = r.V(k, kTerminals[from] + ph);
            w.current[std::size_t(p)].push_back((r.V(k, "S" + ph) - at) / kFeedR);
            w.feeder[std::size_t(p)].push_back(at);
            for (int t = 0; t < x.NumWindings; ++t)
                w.other[t][std::size_t(p)].push_back(r.V(k, kTerminals[t] + ph));
        }
    return w;
}

// The first period after the first and the last one: no growth.
void ExpectSteady(const std::vector<double>& x, const char* what) {
    const auto n = static_cast<std::size_t>(std::lround(1 / (kFreq * kDt)));
    const double first = Peak(x, n, 2 * n), last = Peak(x, x.size() - n, x.size());
    EXPECT_NEAR(last, first, 2e-3 * first) << what << ": the last period's peak against the first";
}

} // namespace

class HybridWalk : public ::testing::TestWithParam<Connection> {};

TEST_P(HybridWalk, RunsAsItsTestReport) {
    const Connection& c = GetParam();
    tXFMR x = Record(c);
    int order = 0;
    std::string said;
    ASSERT_TRUE(transformers::BuildModel(x, order, [&](std::string_view t) { said += std::string(t) + "\n"; }))
        << said;
    {
        // numpy's reading of the stored model: every test of its report
        // from the matrices, and inductances of no negative energy.
        testsupport::TempDir dir;
        const auto file = dir.path() / "built.xfr";
        transformers::WriteXfrFile(file, x);
        std::string report;
        EXPECT_EQ(testsupport::runCommand({testsupport::python(),
                                           (testsupport::sourceDir() / "tests/tools/xfmr_model_ref.py").string(),
                                           "check", file.string(), std::to_string(order)},
                                          &report),
                  0)
            << report;
    }
    static const int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (std::size_t k = 0; k < c.shorts.size(); ++k) {
        const int from = kPairs[k][0], to = kPairs[k][1];
        SCOPED_TRACE("shorted pair " + std::string(transformers::kXfmrPairNames[k]));
        // The open winding held by 1 Tohm: a load would take losses of its own.
        const Waves w = RunFed(x, from, to, 1e12);
        const tShortCirRec& t = c.shorts[k];
        const double u = 1000 * c.kv[std::size_t(from)];
        const double rated = 1e6 * t.BasePower / (std::sqrt(3.0) * u); // RMS line current of the test
        double loss = 0, current = 0, voltage = 0;
        for (int p = 0; p < 3; ++p) {
            const std::complex<double> i = Phasor(w.current[std::size_t(p)]);
            const std::complex<double> v = Phasor(w.feeder[std::size_t(p)]);
            loss += (v * std::conj(i)).real() / 2;
            current += std::abs(i) / std::sqrt(2.0) / 3;
            voltage += std::abs(v) / std::sqrt(2.0) / 3;
            ExpectSteady(w.current[std::size_t(p)], "current");
        }
        const double z = voltage / current / (u * u / (1e6 * t.BasePower)) * 100;
        EXPECT_NEAR(z, t.Impedance, 2e-3 * t.Impedance) << w.log.substr(0, 2000);
        EXPECT_NEAR(loss * (rated / current) * (rated / current), 1000 * t.Losses, 2e-3 * 1000 * t.Losses);
    }
    SCOPED_TRACE("open");
    // Loaded by 1 Mohm: a model of negative energy grows through them.
    const Waves w = RunFed(x, 0, -1, 1e6);
    const std::complex<double> vp = Phasor(w.other[0][0]) - Phasor(w.other[0][1]);
    for (int t = 1; t < x.NumWindings; ++t) {
        SCOPED_TRACE("winding " + std::to_string(t + 1));
        const std::complex<double> vs = Phasor(w.other[t][0]) - Phasor(w.other[t][1]);
        // Within the drop of the no-load current over the leakage.
        EXPECT_NEAR(std::abs(vs) / std::abs(vp), c.kv[std::size_t(t)] / c.kv[0], 5e-3 * c.kv[std::size_t(t)] / c.kv[0]);
        // A wye, delta or autotransformer winding lags the primary by its
        // shift; a zigzag's shift is its lead on the primary's winding
        // (behind the line by 30 degrees when it is a delta).
        const double lag = std::remainder(std::arg(vp) - std::arg(vs), 2 * kPi) * 180 / kPi;
        const double shift = c.coupl[std::size_t(t)] == 3 ? (c.coupl[0] == 1 ? 30 : 0) - c.shift[std::size_t(t)]
                                                           : c.shift[std::size_t(t)];
        EXPECT_NEAR(std::remainder(lag - shift, 360), 0, 0.1) << "lag " << lag;
        ExpectSteady(w.other[t][0], "open winding voltage");
    }
}

INSTANTIATE_TEST_SUITE_P(Connections, HybridWalk, ::testing::ValuesIn(Connections()), [](const auto& info) {
    std::string n;
    for (char ch : info.param.name)
        if (std::isalnum(static_cast<unsigned char>(ch)))
            n += ch;
        else if (ch == '-')
            n += "m";
    return n;
});

// The frequency-dependent winding resistance under each of its laws, at
// steps from 10 us down to 1 us, a YNd 110/20 kV 40 MVA transformer fed at
// its primary through 1 micro-ohm, its delta shorted by 0.1 milliohm: the
// ladder's negative compensating inductance lies in series with the
// winding and the run holds, the last period's peak that of the first.
TEST(HybridWalk, EveryResistanceLawHoldsAtEveryStep) {
    for (uint8_t law = 0; law <= 4; ++law) {
        tXFMR x = Record({"YNd", {110, 20}, {40, 40}, {0, 1}, {0, 30}, {{10, 40, 80}}});
        x.RFReqDep = law;
        int order = 0;
        std::string said;
        ASSERT_TRUE(transformers::BuildModel(x, order, [&](std::string_view t) { said += std::string(t) + "\n"; }))
            << said;
        for (const double dt : {1e-5, 5e-6, 1e-6}) {
            SCOPED_TRACE("law " + std::to_string(law) + ", dt " + std::to_string(dt));
            std::ostringstream net;
            net.precision(17);
            net << "dt " << dt << "\ntmax " << kTmax << "\nfreq " << kFreq << "\n";
            for (int p = 0; p < 3; ++p) {
                const char ph = char('A' + p);
                net << "V S" << ph << " 0 " << 110e3 * std::sqrt(2.0 / 3.0) << " " << -120 * p << " " << kFreq
                    << " -1\nR S" << ph << " H" << ph << " 1e-6\nR L" << ph << " 0 1e-4\n";
            }
            LineRun r;
            r.Start(net.str());
            TestXfmr* comp = DrawXfmr(r.c, kNodes);
            comp->Record = x;
            ASSERT_NE(r.AddDrawn(comp), nullptr);
            r.Build();
            r.run->Execute();
            ASSERT_FALSE(r.run->Failed) << r.run->Log().substr(0, 3000);
            const auto n = static_cast<std::size_t>(std::lround(1 / (kFreq * dt)));
            std::vector<double> current;
            for (std::size_t k = 0; k < r.capture->Values.size(); ++k)
                current.push_back((r.V(k, "SA") - r.V(k, "HA")) / 1e-6);
            ASSERT_GE(current.size(), 10 * n);
            const double first = Peak(current, 0, n), last = Peak(current, current.size() - n, current.size());
            EXPECT_NEAR(last, first, 1e-3 * first);
            // The tested impedance at the rated frequency, whatever the law.
            const double z = 0.10 * 110.0 * 110.0 / 40.0;
            EXPECT_NEAR(last, 110e3 * std::sqrt(2.0 / 3.0) / z, 5e-3 * 110e3 * std::sqrt(2.0 / 3.0) / z);
        }
    }
}

} // namespace solver_xfmr_walk_test
