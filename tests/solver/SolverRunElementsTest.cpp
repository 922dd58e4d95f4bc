// Source waveforms against their closed forms, source parameters, and the
// probes: names, monitored phases, steady-state values from the steady
// state and from a captured cycle, and their write-back after the run.
#include "SolverRunFixture.h"

#include "solver/elements/SolverProbe.h"
#include "solver/elements/SolverSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace solver_run_elements_test {

using namespace solvertest;

namespace {

constexpr double kPi = std::numbers::pi;

struct SourceRig {
    TWorkSpace ws;
    TRunContext run;
    SourceRig() {
        ws.TMax = 0.05;
        run.WorkSpace = &ws;
    }
    std::unique_ptr<TSolverSource> Make(const std::string& support, std::vector<double> data, int phases = 1) {
        std::vector<std::string> names;
        for (int k = 0; k < phases; ++k)
            names.push_back(std::string("N") + static_cast<char>('A' + k));
        auto s = std::make_unique<TSolverSource>(run, Drawn(support, std::move(data), {names}), TBuildOptions{});
        s->Prepare();
        return s;
    }
};

} // namespace

TEST(RunSources, WaveformsMatchTheirClosedForms) {
    SourceRig rig;
    struct Row {
        const char* support;
        std::vector<double> data;
        double t;
        double want;
    };
    const double tau1 = 1.2e-6, tau2 = 50e-6, n = 10;
    const Row rows[] = {
        // Heidler reaches its peak value I at τ1 after its start.
        {"HEIDLER", {-1, 10e3, tau1, tau2, n, 1e-6, 0}, 1e-6 + tau1, 10e3},
        {"HEIDLERF", {-1, 5e3, 0, 0, n, 0, 0, 0, tau1, tau2}, tau1, 5e3},
        {"DC1PH", {0, 7, 1e-3, 2e-3}, 1.5e-3, 7},
        {"DC1PH", {0, 7, 1e-3, 2e-3}, 0.5e-3, 0},
        {"DC1PH", {0, 7, 1e-3, 2e-3}, 2e-3, 0},
        // A stop time of 0 means the run's end time twice over.
        {"DC1PH", {0, 7, 0, 0}, 0.09, 7},
        {"RAMP", {0, 10, 2e-3, 1e-3, 0}, 2e-3, 5},
        {"RAMP", {0, 10, 2e-3, 1e-3, 0}, 4e-3, 10},
        {"PULSE10", {0, 5, 1e-3, 0.5, 0, 0}, 0.2e-3, 5},
        {"PULSE10", {0, 5, 1e-3, 0.5, 0, 0}, 0.7e-3, 0},
        {"PULSE10", {0, 5, 1e-3, 0.5, 0, 0}, 3.2e-3, 5},
        {"SAW10", {0, 4, 1e-3, 0, 0}, 2.25e-3, 1},
        {"SLOPE_RA", {0, 10, 1e-3, 30, 3e-3, 0, 0}, 1e-3, 10},
        {"SLOPE_RA", {0, 10, 1e-3, 30, 3e-3, 0, 0}, 3e-3, 30},
        {"SURGE", {-1, 100, -1e4, -1e6, 0, 0}, 1e-4, 100 * (std::exp(-1.0) - std::exp(-100.0))},
        {"TWOEXPF", {-1, 100, 0, 0, 0, 0, 0, -1e4, -1e6, 2}, 1e-4, 50 * (std::exp(-1.0) - std::exp(-100.0))},
        {"STANDLER", {-1, 3, 1e-5, 2, 0, 0}, 1e-5, 3 * std::exp(-1.0)},
        {"AC1PH", {0, 10, 50, 30, 0, -1, 0}, 1e-3, 10 * std::cos(2 * kPi * 50 * 1e-3 + kPi / 6)},
        // A later start switches the cosine on; its argument runs from t = 0.
        {"AC1PH", {0, 10, 50, 30, 0, 4e-3, 0}, 5e-3, 10 * std::cos(2 * kPi * 50 * 5e-3 + kPi / 6)},
        // So do the sawtooth's and the pulse train's, the engine's TIMEX.
        {"SAW10", {0, 4, 1e-3, 0.4e-3, 0}, 2.25e-3, 1},
        {"PULSE10", {0, 5, 1e-3, 0.5, 0.3e-3, 0}, 1.6e-3, 0},
        {"AC1PH", {0, 10, 50, 30, 0, 4e-3, 0}, 3e-3, 0},
        // Angle in seconds.
        {"AC1PH", {0, 10, 50, 1e-3, 1, -1, 0}, 0, 10 * std::cos(2 * kPi * 50 * 1e-3)},
    };
    for (const Row& row : rows) {
        auto s = rig.Make(row.support, row.data);
        EXPECT_NEAR(s->Value(0, row.t), row.want, 1e-12 * std::max(1.0, std::fabs(row.want)))
            << row.support << " at " << row.t;
    }
}

TEST(RunSources, CigreFrontReachesNinetyPercentAtTf) {
    SourceRig rig;
    for (double peak : {10e3, 30e3, -30e3}) {
        auto s = rig.Make("CIGRE", {-1, peak, 0, 0, 0, 0, 0});
        const double tf = s->CigreParams[7];
        EXPECT_NEAR(s->Value(0, tf), 0.9 * peak, 1e-6 * std::fabs(peak)) << peak;
        // The tail continues from the front.
        EXPECT_NEAR(s->Value(0, tf * (1 + 1e-9)), 0.9 * peak, 1e-4 * std::fabs(peak)) << peak;
        EXPECT_GT(std::fabs(s->Value(0, 3 * tf)), 0.0);
    }
    // The negative peak is the positive waveform negated.
    auto a = rig.Make("CIGRE", {-1, 30e3, 0, 0, 0, 0, 0});
    auto b = rig.Make("CIGRE", {-1, -30e3, 0, 0, 0, 0, 0});
    for (double t : {1e-7, 1e-6, 2e-5})
        EXPECT_EQ(a->Value(0, t), -b->Value(0, t));
    auto late = rig.Make("CIGRE", {-1, 30e3, 0, 0, 0, 1e-3, 0});
    EXPECT_EQ(late->Value(0, 0.5e-3), 0.0);
}

TEST(RunSources, ThreePhaseAmplitudesAndAngles) {
    SourceRig rig;
    // ACSOURCE: type, amplitudes 2-4, f, angles 6-8, 9-10, start 11-13,
    // stop 14-16, unit, phases, amplitude form, grounding.
    const auto acsource = [](double form, double phases) {
        std::vector<double> d(20, 0.0);
        d[1] = 1;
        d[4] = 50;
        d[5] = 10;
        d[10] = -1;
        d[17] = phases;
        d[18] = form;
        return d;
    };
    auto balanced = rig.Make("ACSOURCE", acsource(2, 1), 3);
    ASSERT_EQ(balanced->NumPhases, 3);
    for (int u = 0; u < 3; ++u) {
        EXPECT_NEAR(balanced->Amplitude[static_cast<std::size_t>(u)], std::sqrt(2.0) / std::sqrt(3.0), 1e-15);
        EXPECT_NEAR(balanced->Angle[static_cast<std::size_t>(u)], (10.0 - 120.0 * u) * kPi / 180, 1e-14);
    }
    auto rms = rig.Make("ACSOURCE", acsource(1, 0));
    EXPECT_NEAR(rms->Amplitude[0], std::sqrt(2.0), 1e-15);
    auto ac3 = rig.Make("AC3PH", {0, 5, 60, 20, 0, -1, 0}, 3);
    for (int u = 0; u < 3; ++u)
        EXPECT_NEAR(ac3->Angle[static_cast<std::size_t>(u)], (20.0 - 120.0 * u) * kPi / 180, 1e-14);
    EXPECT_EQ(ac3->SteadyStateFrequency(), 60.0);
    EXPECT_TRUE(ac3->IsVoltageSource());
    auto current = rig.Make("AC1PH", {-1, 5, 60, 20, 0, 1e-3, 0});
    EXPECT_FALSE(current->IsVoltageSource());
    EXPECT_EQ(current->SteadyStateFrequency(), 0.0);
}

TEST(RunSources, SharedRowIsOffOnlyWhenNeitherSourceIsOn) {
    // A late DC source shares the row of an early one that stops: the row
    // holds the sum while both are on and the late one alone afterwards.
    NetRun r = MakeNetRun("dt 1e-4\ntmax 1e-3\nfreq 50\nR N1 0 10\n", {}, [](TRunContext& run) {
        std::vector<std::unique_ptr<TSolverComp>> v;
        v.push_back(std::make_unique<TSolverSource>(run, Drawn("DC1PH", {0, 10, -1, 6.5e-4}, {{"N1"}}), TBuildOptions{}));
        v.push_back(std::make_unique<TSolverSource>(run, Drawn("DC1PH", {0, 3, 3.5e-4, 0}, {{"N1"}}), TBuildOptions{}));
        return v;
    });
    EXPECT_EQ(r.run->SourceRows, 1);
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    const int32_t n1 = r.Row("N1");
    for (std::size_t k = 1; k < r.capture->Times.size(); ++k) {
        const double t = r.capture->Times[k];
        const double want = (t < 6.5e-4 ? 10 : 0) + (t >= 3.5e-4 ? 3 : 0);
        EXPECT_NEAR(r.capture->Values[k][static_cast<std::size_t>(n1)], want, 1e-12) << t;
    }
}

namespace {

TDrawnData ProbeData(const std::string& support, std::vector<std::vector<std::string>> nodes, std::vector<bool> monitor,
                     bool option, std::vector<double> data = {}) {
    TDrawnData d = Drawn(support, std::move(data), std::move(nodes));
    d.IsProbe = true;
    d.CaptureSteadyState = option;
    d.Monitor = std::move(monitor);
    return d;
}

class TRecordingWriteBack : public TDrawingWriteBack {
public:
    void SetProbeValues(const TRorazodComp*, int phase, double m, double a, double p, double q) override {
        Lines.push_back(std::to_string(phase) + ":" + std::to_string(m) + "," + std::to_string(a) + "," +
                        std::to_string(p) + "," + std::to_string(q));
    }
    void UpdateProbeText(const TRorazodComp*) override { Lines.push_back("text"); }
    std::vector<std::string> Lines;
};

} // namespace

TEST(RunProbes, NamesFollowKindPhasesAndOption) {
    TWorkSpace ws;
    TVector x(8, false);
    ws.X = &x;
    TRunContext run;
    run.WorkSpace = &ws;
    struct Row {
        TDrawnData data;
        std::vector<std::string> names;
    };
    const std::vector<std::string> abc{"A", "B", "C"};
    const Row rows[] = {
        {ProbeData("PROBE_D", {abc}, {true, true, true}, true), {"v: A-B", "v: B-C", "v: C-A"}},
        {ProbeData("PROBE_D", {abc}, {true, true, true}, false), {"v: A-C", "v: B-A", "v: C-B"}},
        {ProbeData("PROBE_V", {abc}, {true, false, true}, false), {"v: A", "v: C"}},
        {ProbeData("PROBE_B", {{"X"}, {"Y"}}, {true}, false), {"v: X-Y"}},
        {ProbeData("PROBE_I", {{"X"}, {"Y"}, {"CUR"}}, {true}, false), {"i: X-Y"}},
        {ProbeData("PROBE_T", {{"SIG"}}, {true}, false), {"t: SIG"}},
        {ProbeData("PROBE_M", {{"MSIG"}}, {true}, false), {"m: MSIG"}},
    };
    for (const Row& row : rows) {
        TSolverProbe p(run, row.data, TBuildOptions{});
        for (int t = 0; t < p.NodeCount(); ++t)
            p.NodeRefs[static_cast<std::size_t>(t)]->Index = t;
        std::vector<std::string> names;
        p.RecordOutputs(&names, true, 0, 1e-6, 0);
        EXPECT_EQ(names, row.names) << row.data.SupportName;
        EXPECT_EQ(p.RecordBuffer().size(), row.names.size());
    }
    // The current probe's third node names its row, not a terminal.
    TSolverProbe i(run, rows[4].data, TBuildOptions{});
    ASSERT_EQ(i.NodeCount(), 3);
    EXPECT_EQ(i.NodeRefs[2]->Kind, 3);
    EXPECT_EQ(i.NodeRefs[2]->Name, "CUR");
    // A ground terminal records nothing.
    TSolverProbe g(run, ProbeData("PROBE_V", {{"A"}}, {true}, false), TBuildOptions{});
    std::vector<std::string> names;
    g.RecordOutputs(&names, true, 0, 1e-6, 0);
    EXPECT_TRUE(names.empty());
}

TEST(RunProbes, SteadyStateValuesFromThePhasorsAndFromACapturedCycle) {
    // 100 V peak at 30° through 10 Ω + probe + 10 Ω: 5 A, 50 V at the probe.
    struct Row {
        double t3;
        double tmax;
    };
    for (const Row& row : {Row{0, 1e-3}, Row{0.1, 0.1}}) {
        static double s_t3;
        s_t3 = row.t3;
        TRunSettings s;
        s.Tmax = row.tmax;
        NetRun r = MakeNetRun("dt 1e-4\nfreq 50\nV N1 0 100 30 50 -1\nR N1 N2 10\nR N3 0 10\n", s,
                              [](TRunContext& run) {
                                  std::vector<std::unique_ptr<TSolverComp>> v;
                                  v.push_back(std::make_unique<TSolverProbe>(
                                      run, ProbeData("PROBE_I", {{"N2"}, {"N3"}}, {true}, true, {0, 50, s_t3}),
                                      TBuildOptions{}));
                                  v.push_back(std::make_unique<TSolverProbe>(
                                      run, ProbeData("PROBE_V", {{"N2"}}, {true}, true, {0, 0, s_t3}),
                                      TBuildOptions{}));
                                  return v;
                              });
        r.run->Execute();
        ASSERT_FALSE(r.run->Failed) << r.run->Log();
        TSolverProbe* current = nullptr;
        TSolverProbe* voltage = nullptr;
        for (int e = 0; e < r.run->Elements.Count(); ++e)
            if (auto* p = dynamic_cast<TSolverProbe*>(r.run->Elements.Get(e)))
                (p->Kind == TCompName::cnProbe_I ? current : voltage) = p;
        ASSERT_TRUE(current && voltage);
        const double tol = 1e-9;
        EXPECT_NEAR(current->GetMagnitude(1), 5, tol) << row.t3;
        EXPECT_NEAR(current->GetAngle(1), 30, 1e-7) << row.t3;
        EXPECT_NEAR(current->GetActivePower(1), 125, 1e-7) << row.t3;
        EXPECT_NEAR(current->GetReactivePower(1), 0, 1e-7) << row.t3;
        EXPECT_NEAR(voltage->GetMagnitude(1), 50, tol) << row.t3;
        EXPECT_NEAR(voltage->GetAngle(1), 30, 1e-7) << row.t3;
        if (row.t3 > 0) {
            EXPECT_EQ(current->SampleCount, 8);
        }
        TRecordingWriteBack wb;
        r.run->Context().WriteBack = &wb;
        current->StoreResults(1);
        EXPECT_EQ(wb.Lines.size(), 2u);
        EXPECT_EQ(wb.Lines.back(), "text");
    }
}

}  // namespace solver_run_elements_test
