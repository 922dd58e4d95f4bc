// The universal line model of one phase, both ends driven by prescribed
// voltages: end currents against scipy's bilinear filters of every term
// run in blocks of the delay; the steady-state admittances against the
// closed forms; the refusal of a step above the smallest delay.
#include "tests/solver/lcc/LccFixture.h"

#include "linecable/fitting/StepGain.h"
#include "solver/elements/lines/SolverLineULM.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <sstream>

namespace solver_lcc_ulm_test {

using namespace lcctest;
using cplx = std::complex<double>;

namespace {

constexpr double kDt = 5e-6;
constexpr double kTau = 1e-4; // 20 steps
constexpr int kSteps = 200;

struct Term {
    cplx p, r;
};

struct UlmCase {
    const char* name;
    double d;
    std::vector<Term> yc, h; // a complex pole stands for its pair
};

// The fitted data: a complex pole followed by its conjugate, residues
// likewise.
TULMData Data(const UlmCase& c) {
    TULMData u;
    const auto expand = [](const std::vector<Term>& terms) {
        std::vector<Term> out;
        for (const Term& t : terms) {
            out.push_back(t);
            if (t.p.imag() != 0)
                out.push_back({std::conj(t.p), std::conj(t.r)});
        }
        return out;
    };
    const auto yc = expand(c.yc);
    const auto h = expand(c.h);
    u.NumPhases = 1;
    u.PolesY = static_cast<int32_t>(yc.size());
    u.PolesH = static_cast<int32_t>(h.size());
    u.ModesH = 1;
    u.GroupPoles = {u.PolesH};
    u.Tau.SetSize(1, false);
    u.Tau.Put(0, kTau);
    u.YcD.SetSize(1, false);
    u.YcD.Put(0, c.d);
    u.YcPoles.SetSize(u.PolesY, true);
    u.YcResidues.SetSize(1, u.PolesY, true);
    for (int j = 0; j < u.PolesY; ++j) {
        u.YcPoles.PutC(j, {yc[j].p.real(), yc[j].p.imag()});
        u.YcResidues.PutC(0, j, {yc[j].r.real(), yc[j].r.imag()});
    }
    u.HPoles.SetSize(u.PolesH, true);
    u.HResidues.SetSize(1, u.PolesH, true);
    for (int j = 0; j < u.PolesH; ++j) {
        u.HPoles.PutC(j, {h[j].p.real(), h[j].p.imag()});
        u.HResidues.PutC(0, j, {h[j].r.real(), h[j].r.imag()});
    }
    return u;
}

std::string Terms(const std::vector<Term>& terms) {
    std::ostringstream s;
    s.precision(17);
    s << '[';
    for (std::size_t k = 0; k < terms.size(); ++k)
        s << (k ? "," : "") << '[' << terms[k].p.real() << ',' << terms[k].p.imag() << ',' << terms[k].r.real() << ','
          << terms[k].r.imag() << ']';
    return s.str() + ']';
}

std::pair<double, double> UlmCurrents(TSolverLine& inner) {
    auto& u = dynamic_cast<TSolverLineULM&>(inner);
    const TVector& x = *u.WorkSpace->X;
    return {u.GMatrix[0] * x.GetValue(u.NodeIndex(0)) - u.InjSend[0],
            u.GMatrix[0] * x.GetValue(u.NodeIndex(1)) - u.InjRecv[0]};
}

std::string Net(double dt, int steps) {
    std::ostringstream s;
    s << "dt " << dt << "\ntmax " << dt * steps << "\nfreq 50\nE SA 100\nE RA -40\n";
    return s.str();
}

class UlmAgainstScipy : public testing::TestWithParam<UlmCase> {};

TEST_P(UlmAgainstScipy, EndCurrentsOfPrescribedVoltages) {
    const UlmCase& c = GetParam();
    FakeLcc lcc;
    OnePhase(lcc, 5);
    lcc.ulm = Data(c);
    LccRun run;
    run.Start(Net(kDt, kSteps), lcc, UlmCurrents);
    run.r.run->Execute();
    ASSERT_FALSE(run.r.run->Failed) << run.r.run->Log();
    ASSERT_NE(dynamic_cast<TSolverLineULM*>(run.element->Inner()), nullptr);
    const auto& cap = *run.r.capture;
    ASSERT_EQ(cap.Values.size(), run.currents->Send.size());
    std::vector<double> vs, vr;
    for (std::size_t s = 0; s < cap.Values.size(); ++s) {
        vs.push_back(run.r.V(s, "SA"));
        vr.push_back(run.r.V(s, "RA"));
    }
    std::ostringstream q;
    q.precision(17);
    q << "{\"dt\":" << kDt << ",\"form\":\"admittance\",\"y\":{\"d\":" << c.d << ",\"terms\":" << Terms(c.yc)
      << "},\"h\":{\"tau\":" << kTau << ",\"terms\":" << Terms(c.h) << "},\"vs\":" << linestest::Json(vs)
      << ",\"vr\":" << linestest::Json(vr) << "}";
    const auto want = FittedLineRef(q.str());
    ASSERT_EQ(want.size(), vs.size());
    double peak = 0;
    for (const auto& row : want)
        peak = std::max({peak, std::fabs(row[0]), std::fabs(row[1])});
    ASSERT_GT(peak, 0.01);
    // Waves from the far end arrive after the delay and change the currents.
    EXPECT_NE(want[30][0], want[10][0]);
    for (std::size_t s = 0; s < want.size(); ++s) {
        ASSERT_NEAR(run.currents->Send[s], want[s][0], 1e-12 * peak) << "i_s at step " << s;
        ASSERT_NEAR(run.currents->Recv[s], want[s][1], 1e-12 * peak) << "i_r at step " << s;
    }
}

const UlmCase kCases[] = {
    {"RealPoles", 1 / 400.0, {{{-2000, 0}, {0.5, 0}}}, {{{-5e4, 0}, {4.5e4, 0}}}},
    {"ComplexPairs", 1 / 400.0, {{{-3000, 2e4}, {20, 5}}}, {{{-2e4, 3e4}, {1e4, 2e3}}}},
};

INSTANTIATE_TEST_SUITE_P(Terms, UlmAgainstScipy, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UlmSteadyState, SelfAndMutualAdmittancesOfTheClosedForms) {
    const UlmCase& c = kCases[1];
    FakeLcc lcc;
    OnePhase(lcc, 5);
    lcc.ulm = Data(c);
    LccRun run;
    run.Start(Net(kDt, 10) + "V SA 0 100 0 50 -1\n", lcc, UlmCurrents);
    run.r.run->Execute();
    auto& u = dynamic_cast<TSolverLineULM&>(*run.element->Inner());
    const double w = 2 * std::numbers::pi * 50;
    const cplx s{0, w};
    cplx yc = c.d, h;
    for (const Term& t : c.yc)
        yc += t.r / (s - t.p) + std::conj(t.r) / (s - std::conj(t.p));
    for (const Term& t : c.h)
        h += t.r / (s - t.p) + std::conj(t.r) / (s - std::conj(t.p));
    h *= std::exp(-s * kTau);
    const cplx ys = yc * (1.0 + h * h) / (1.0 - h * h);
    const cplx ym = -2.0 * h * yc / (1.0 - h * h);
    const auto at = [](const Matrix& m) { return cplx{m.Get(0, 0), m.GetIm(0, 0)}; };
    EXPECT_NEAR(std::abs(at(u.ULMData.SteadyY) - ys), 0, 1e-12 * std::abs(ys));
    EXPECT_NEAR(std::abs(at(u.ULMData.SteadyInv) - ym), 0, 1e-12 * std::abs(ym));
    EXPECT_NEAR(std::abs(at(u.ULMData.SteadyYc) - yc), 0, 1e-12 * std::abs(yc));
}

// A step above the smallest travel time would read waves not yet launched:
// such a line is refused before the run, naming it; a step up to it runs
// and stays bounded (this model's poles, 3.6e4 rad/s, take their share of
// error at steps of this size: the travel-time walk holds one slow pole
// to the exact waves at the travel time of a step).
TEST(UlmTimeStep, AboveTheSmallestDelayIsRefusedByName) {
    FakeLcc lcc;
    OnePhase(lcc, 5);
    lcc.name = "CABLE7";
    lcc.ulm = Data(kCases[1]);
    const auto net = [](double dt) {
        std::ostringstream s;
        s << "dt " << dt << "\ntmax 0.05\nfreq 50\nV S0 0 100 0 50 0\nR S0 SA 50\nR RA 0 1e6\nPV RA 0\n";
        return s.str();
    };
    double finePeak = 0;
    for (double dt : {2e-5, 8e-5, 1e-4}) {
        LccRun run;
        run.Start(net(dt), lcc, UlmCurrents);
        run.r.run->Execute();
        ASSERT_FALSE(run.r.run->Failed) << run.r.run->Log();
        double peak = 0;
        for (std::size_t k = 0; k < run.r.capture->Values.size(); ++k)
            peak = std::max(peak, std::fabs(run.r.V(k, "RA")));
        if (finePeak == 0)
            finePeak = peak;
        EXPECT_NEAR(peak, finePeak, 0.3 * finePeak) << dt;
    }
    for (double dt : {3e-4, 1e-3}) {
        LccRun run;
        std::string what;
        try {
            run.Start(net(dt), lcc, UlmCurrents);
            ADD_FAILURE() << dt << " built";
        } catch (const ESolverError& e) {
            what = e.what();
        }
        {
            EXPECT_NE(what.find("travel time 0.0001 s of line SA - RA is below the time step"), std::string::npos)
                << what;
            EXPECT_NE(what.find("CABLE7"), std::string::npos) << what;
        }
    }
}

// A line whose H carries, beside its own term, a pair of terms in two delay
// groups that cancel one another: the later group's extra delay Δ is taken
// up in the earlier group by the first-order Padé factor
// E(s) = (1 − sΔ/2)/(1 + sΔ/2), as a phase-domain fit of modes of nearly
// equal delay may do with residues far larger than H. The model attenuates
// at every frequency; a run at a step of a quarter of its travel time takes
// each pole's term at the frequency the trapezoidal rule warps to but the
// delays at the step's own, and the pair stops cancelling.
constexpr double kGhostDelta = 1e-6, kGhostSize = 300.0;
constexpr cplx kGhostP1{-4e4, 0}, kGhostP2{-6e4, 0}, kLineP{-2e3, 0};

TULMData GhostLine(bool withPair) {
    // g(s) = K·p1·p2/((s − p1)(s − p2)); E(s) = −(s + q)/(s − q), q = −2/Δ.
    const cplx q = -2.0 / kGhostDelta, k = kGhostSize * kGhostP1 * kGhostP2;
    const cplx g1 = k / (kGhostP1 - kGhostP2), g2 = k / (kGhostP2 - kGhostP1);
    const auto e = [q](cplx s) { return -(s + q) / (s - q); };
    std::vector<std::vector<Term>> groups = {{}, {{kLineP, -kLineP}}};
    if (withPair) {
        groups[0] = {{kGhostP1, -g1 * e(kGhostP1)},
                     {kGhostP2, -g2 * e(kGhostP2)},
                     {q, 2.0 * q * k / ((q - kGhostP1) * (q - kGhostP2))}};
        groups[1].push_back({kGhostP1, g1});
        groups[1].push_back({kGhostP2, g2});
    } else {
        groups.erase(groups.begin());
    }
    TULMData u = Data({"ghost", 1 / 400.0, {{{-2000, 0}, {0.5, 0}}}, {}});
    u.ModesH = static_cast<int32_t>(groups.size());
    u.GroupPoles.clear();
    u.Tau.SetSize(u.ModesH, false);
    std::vector<Term> all;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        u.GroupPoles.push_back(static_cast<int32_t>(groups[g].size()));
        u.Tau.Put(static_cast<int32_t>(g), kTau + (withPair && g == 1 ? kGhostDelta : 0.0));
        all.insert(all.end(), groups[g].begin(), groups[g].end());
    }
    u.PolesH = static_cast<int32_t>(all.size());
    u.HPoles.SetSize(u.PolesH, true);
    u.HResidues.SetSize(1, u.PolesH, true);
    for (int j = 0; j < u.PolesH; ++j) {
        u.HPoles.PutC(j, {all[j].p.real(), all[j].p.imag()});
        u.HResidues.PutC(0, j, {all[j].r.real(), all[j].r.imag()});
    }
    return u;
}

// The model's own H, per frequency.
double GhostGain(const TULMData& u, double f) {
    const cplx s(0.0, 2 * std::numbers::pi * f);
    cplx h = 0.0;
    for (int g = 0, j = 0; g < u.ModesH; ++g)
        for (int k = 0; k < u.GroupPoles[g]; ++k, ++j) {
            const TComplex r = u.HResidues.GetC(0, j), p = u.HPoles.GetC(j);
            h += cplx(r.Re, r.Im) / (s - cplx(p.Re, p.Im)) * std::exp(-s * u.Tau.Get(g));
        }
    return std::abs(h);
}

// At a step where the run's H amplifies a wave the model attenuates, the
// run would grow: it is refused before it starts, naming the line, the gain
// and a step that holds; at that step it runs and dies down. Without the
// pair the same line runs at the coarse step.
TEST(UlmTimeStep, DelayGroupsThatCancelOnlyAtFinerStepsAreRefusedNamingAStepThatHolds) {
    for (double f = 1; f < 1e8; f *= 1.01)
        ASSERT_LE(GhostGain(GhostLine(true), f), 1.001) << f;
    const auto net = [](double dt) {
        std::ostringstream s;
        s << "dt " << dt << "\ntmax " << 40 * kTau << "\nfreq 50\nE S0 100\nR S0 SA 1\nR RA 0 1e6\n";
        return s.str();
    };
    const auto peaks = [](LccRun& run) {
        double early = 0, late = 0;
        const std::size_t count = run.r.capture->Values.size();
        for (std::size_t k = 0; k < count; ++k) {
            const double v = std::fabs(run.r.V(k, "RA")) / 100.0;
            (3 * k < 2 * count ? early : late) = std::max(3 * k < 2 * count ? early : late, std::isfinite(v) ? v : HUGE_VAL);
        }
        return std::pair{early, late};
    };
    FakeLcc lcc;
    OnePhase(lcc, 5);
    lcc.name = "CABLE7";
    lcc.ulm = GhostLine(true);
    std::string what;
    try {
        LccRun run;
        run.Start(net(kTau / 4), lcc, UlmCurrents);
        ADD_FAILURE() << "built";
    } catch (const ESolverError& e) {
        what = e.what();
    }
    EXPECT_NE(what.find("CABLE7"), std::string::npos) << what;
    EXPECT_NE(what.find("At the time step 2.5E-5 s the fitted model's propagation function H amplifies a travelling wave"),
              std::string::npos)
        << what;
    const std::size_t at = what.find("A time step of ");
    ASSERT_NE(at, std::string::npos) << what;
    const double holds = std::stod(what.substr(at + 15));
    EXPECT_LT(holds, kTau / 4);
    {
        LccRun run;
        run.Start(net(holds), lcc, UlmCurrents);
        run.r.run->Execute();
        ASSERT_FALSE(run.r.run->Failed) << run.r.run->Log();
        const auto [early, late] = peaks(run);
        EXPECT_LE(early, 2.5);
        EXPECT_LE(late, early);
    }
    // One group only attenuates at any step the solver takes.
    for (int k = 0; k <= 16; ++k)
        EXPECT_FALSE(StepAmplifies(ULMStepGain(GhostLine(false), kTau * std::pow(0.5, k / 2.0)))) << k;
    lcc.ulm = GhostLine(false);
    LccRun run;
    run.Start(net(kTau / 4), lcc, UlmCurrents);
    run.r.run->Execute();
    ASSERT_FALSE(run.r.run->Failed) << run.r.run->Log();
    const auto [early, late] = peaks(run);
    EXPECT_LE(early, 2.5);
    EXPECT_LE(late, early);
}

struct Broken {
    const char* name;
    void (*spoil)(TULMData&);
};

class UlmRefusal : public testing::TestWithParam<Broken> {};

TEST_P(UlmRefusal, NamesTheComponent) {
    FakeLcc lcc;
    OnePhase(lcc, 5);
    lcc.name = "CABLE7";
    lcc.ulm = Data(kCases[1]);
    GetParam().spoil(lcc.ulm);
    linestest::LineRun r;
    r.Start(Net(kDt, 5));
    try {
        r.Add(std::make_unique<TSolverLineLCC>(r.run->Context(), DrawnLcc(lcc), BuildOptionsFor(TSolverClass::LineLCC), lcc));
        FAIL() << "accepted";
    } catch (const ESolverError& e) {
        EXPECT_NE(std::string(e.what()).find("CABLE7"), std::string::npos) << e.what();
    }
}

// A fit whose propagation gains 2.7 where the line's waves lose a tenth
// gives each round trip between the held ends seven times the energy: the
// run ends naming the line and when, long before a value passes the
// recorder's limit (or the fit is refused before the run, naming it). The
// fit as made runs the same time to its end.
TEST(UlmGrowth, AFitThatAmplifiesItsWavesEndsTheRunNamingTheLine) {
    for (const bool spoiled : {false, true}) {
        SCOPED_TRACE(spoiled);
        FakeLcc lcc;
        OnePhase(lcc, 5);
        lcc.name = "CABLE7";
        lcc.ulm = Data(kCases[0]);
        if (spoiled)
            for (int j = 0; j < lcc.ulm.PolesH; ++j)
                lcc.ulm.HResidues.PutC(0, j, lcc.ulm.HResidues.GetC(0, j) * TComplex{3, 0});
        LccRun run;
        try {
            run.Start(Net(kDt, 4000), lcc, UlmCurrents);
        } catch (const ESolverError& e) {
            EXPECT_TRUE(spoiled) << e.what();
            EXPECT_NE(std::string(e.what()).find("CABLE7"), std::string::npos) << e.what();
            continue;
        }
        run.r.run->Execute();
        if (!spoiled) {
            EXPECT_FALSE(run.r.run->Failed) << run.r.run->Log();
            continue;
        }
        ASSERT_TRUE(run.r.run->Failed);
        const std::string said = run.r.run->Messages.empty() ? std::string{} : run.r.run->Messages.front();
        EXPECT_NE(said.find("The run grows beyond what its sources can drive"), std::string::npos) << said;
        EXPECT_NE(said.find("CABLE7"), std::string::npos) << said;
        EXPECT_EQ(said.find("1E+20"), std::string::npos) << said;
    }
}

// A Semlyen or Noda line without a fitted universal line model beside it:
// refused by name, saying which models the built-in solver runs.
TEST(UlmRefusal, ASemlyenOrNodaLineSaysWhichModelsRun) {
    for (const uint8_t type : {uint8_t(3), uint8_t(4)}) {
        FakeLcc lcc;
        OnePhase(lcc, type);
        lcc.name = "CABLE7";
        lcc.ulm = TULMData{};
        linestest::LineRun r;
        r.Start(Net(kDt, 5));
        try {
            r.Add(std::make_unique<TSolverLineLCC>(r.run->Context(), DrawnLcc(lcc),
                                                   BuildOptionsFor(TSolverClass::LineLCC), lcc));
            ADD_FAILURE() << "accepted";
        } catch (const ESolverError& e) {
            const std::string said = e.what();
            EXPECT_NE(said.find("CABLE7"), std::string::npos) << said;
            EXPECT_NE(said.find(std::string("The built-in solver has no ") + (type == 3 ? "Noda" : "Semlyen") +
                                " line model; it runs the Bergeron, PI, JMarti and ULM models"),
                      std::string::npos)
                << said;
            EXPECT_EQ(said.find("empty"), std::string::npos) << said;
        }
    }
}

const Broken kBroken[] = {
    {"Empty", [](TULMData& u) { u = TULMData{}; }},
    {"PhaseCount", [](TULMData& u) { u.NumPhases = 2; }},
    {"GroupSum", [](TULMData& u) { u.GroupPoles = {1}; }},
    {"ResidueColumns", [](TULMData& u) { u.HResidues.SetSize(1, 1, true); }},
    {"NegativeDelay", [](TULMData& u) { u.Tau.Put(0, -1e-6); }},
    {"NoConjugate", [](TULMData& u) { u.YcPoles.PutC(1, {-3000, 2e4}); }},
    {"YcCount", [](TULMData& u) { u.PolesY = 3; }},
};

INSTANTIATE_TEST_SUITE_P(Data, UlmRefusal, testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace solver_lcc_ulm_test

