// Surges given by their front time and time to half value run as typed: a
// TWOEXPF, HEIDLERF or STANDLERF source whose component leaves the fit to
// the run (Fitting 0) peaks at its T_f and halves at its T_h, measured on
// the waveform the run injects; a CIGRE source follows the published
// relations of its four typed values (tests/tools/cigre_ref.py), or the
// median wave of its peak when only the peak is typed.
#include "Solver_runFixture.h"

#include "solver/elements/SolverSource.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace solver_run_surges_test {

using namespace solvertest;

namespace {

struct Rig {
    TWorkSpace ws;
    TRunContext run;
    Rig() {
        ws.TMax = 0.05;
        run.WorkSpace = &ws;
    }
    std::unique_ptr<TSolverSource> Make(const std::string& support, std::vector<double> data) {
        TDrawnData d = Drawn(support, std::move(data), {{"N"}});
        d.Id = "S1";
        auto s = std::make_unique<TSolverSource>(run, d, TBuildOptions{});
        s->Prepare();
        return s;
    }
};

// The time of the peak and the time to half value, measured on the wave.
struct Shape {
    double peak = 0, front = 0, half = 0;
};

Shape Measure(const TSolverSource& s, double span) {
    Shape m;
    const int n = 400000;
    for (int k = 1; k <= n; ++k) {
        const double t = span * k / n;
        const double v = s.Value(0, t);
        if (std::fabs(v) > std::fabs(m.peak)) {
            m.peak = v;
            m.front = t;
        }
    }
    // The front to the top of a parabola through the largest sample and its
    // neighbours; the tail's half value by bisection.
    const double h = span / n;
    const double a = s.Value(0, m.front - h), b = m.peak, c = s.Value(0, m.front + h);
    m.front += h * (a - c) / (2 * (a - 2 * b + c));
    double lo = m.front, hi = span;
    for (int k = 0; k < 200; ++k) {
        const double mid = (lo + hi) / 2;
        (std::fabs(s.Value(0, mid)) > std::fabs(m.peak) / 2 ? lo : hi) = mid;
    }
    m.half = (lo + hi) / 2;
    return m;
}

} // namespace

TEST(RunSurges, FittedInTheRunPeakAtTheirFrontAndHalveAtTheirTail) {
    Rig rig;
    for (const auto& [tf, th] : {std::pair{1.2e-6, 50e-6}, std::pair{250e-6, 2500e-6}}) {
        // Type, Amp, T_f, T_h, (n,) T_fit, Tsta, Tsto, the three stored
        // parameters (here wrong on purpose), Fitting 0.
        const std::vector<double> twoExp = {-1, 1000, tf, th, 0, 0, 1, -14000, -5e6, 1, 0};
        const std::vector<double> heidler = {-1, 1000, tf, th, 2, 0, 0, 1, 1e-6, 5e-5, 0};
        const std::vector<double> standler = {-1, 1000, tf, th, 0, 0, 1, 2, 5e-5, 1, 0};
        for (const auto& [support, data] :
             {std::pair{"TWOEXPF", twoExp}, std::pair{"HEIDLERF", heidler}, std::pair{"STANDLERF", standler}}) {
            SCOPED_TRACE(std::string(support) + " " + std::to_string(tf) + "/" + std::to_string(th));
            auto s = rig.Make(support, data);
            const Shape m = Measure(*s, 6 * th);
            EXPECT_NEAR(m.peak, 1000, 1e-6 * 1000);
            EXPECT_NEAR(m.front, tf, 2e-3 * tf);
            EXPECT_NEAR(m.half, th, 2e-3 * th);
        }
    }
    // Fitting 1: the parameters the program fitted and stored.
    auto stored = rig.Make("TWOEXPF", {-1, 100, 1.2e-6, 50e-6, 0, 0, 1, -1e4, -1e6, 2, 1});
    EXPECT_NEAR(stored->Value(0, 1e-4), 50 * (std::exp(-1.0) - std::exp(-100.0)), 1e-12);
}

TEST(RunSurges, TimesNoWaveCanMeetAreRefusedByName) {
    Rig rig;
    for (const auto& [tf, th] : {std::pair{0.0, 50e-6}, std::pair{50e-6, 20e-6}}) {
        try {
            rig.Make("TWOEXPF", {-1, 1000, tf, th, 0, 0, 1, -14000, -5e6, 1, 0});
            ADD_FAILURE() << tf << " " << th;
        } catch (const ESolverError& e) {
            EXPECT_NE(std::string(e.what()).find("Component S1 (TWOEXPF): the front time T_f (data 3)"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(RunSurges, CigreFollowsItsTypedFrontTailAndSteepness) {
    Rig rig;
    struct Typed {
        double peak, tf, th, sm;
    };
    for (const Typed& k : {Typed{30e3, 1.2e-6, 50e-6, 40e9}, Typed{-30e3, 8e-6, 100e-6, 10e9}}) {
        SCOPED_TRACE(k.tf);
        auto s = rig.Make("CIGRE", {-1, k.peak, k.tf, k.th, k.sm, 0, 1});
        std::vector<std::string> args = {testsupport::python(),
                                         (testsupport::sourceDir() / "tests/tools/cigre_ref.py").string()};
        std::vector<double> times;
        for (double f = 0.05; f < 4; f += 0.05)
            times.push_back(f * k.tf);
        for (double f = 0.1; f < 3; f += 0.1)
            times.push_back(f * k.th);
        std::vector<double> values = {k.peak, k.tf, k.th, k.sm};
        values.insert(values.end(), times.begin(), times.end());
        for (double x : values) {
            std::ostringstream v;
            v.precision(17);
            v << x;
            args.push_back(v.str());
        }
        std::string out;
        ASSERT_EQ(testsupport::runCommand(args, &out, false), 0) << out;
        const auto rows = NumberRows(out);
        ASSERT_EQ(rows.size(), times.size());
        for (const auto& row : rows)
            ASSERT_NEAR(s->Value(0, row[0]), row[1], 1e-9 * std::fabs(k.peak)) << "at " << row[0];
        // 0.9 of the peak at 0.6·T_f with the steepness S_m, half the peak
        // near T_h.
        const double tn = 0.6 * k.tf, h = 1e-6 * tn;
        EXPECT_NEAR(s->Value(0, tn), 0.9 * k.peak, 1e-9 * std::fabs(k.peak));
        EXPECT_NEAR((s->Value(0, tn) - s->Value(0, tn - h)) / h, std::copysign(k.sm, k.peak), 1e-3 * k.sm);
        EXPECT_NEAR(s->Value(0, k.th), k.peak / 2, 0.03 * std::fabs(k.peak));
    }
    // Two typed waves differ: the front time is not the peak's alone.
    auto fast = rig.Make("CIGRE", {-1, 30e3, 1.2e-6, 50e-6, 40e9, 0, 1});
    auto slow = rig.Make("CIGRE", {-1, 30e3, 8e-6, 100e-6, 10e9, 0, 1});
    EXPECT_GT(std::fabs(fast->Value(0, 1e-6) - slow->Value(0, 1e-6)), 1e3);
    // Front and tail that no concave front can join are refused.
    try {
        rig.Make("CIGRE", {-1, 30e3, 1.2e-6, 50e-6, 1e9, 0, 1});
        ADD_FAILURE() << "a convex front";
    } catch (const ESolverError& e) {
        EXPECT_NE(std::string(e.what()).find("Component S1 (CIGRE): the steepness S_m"), std::string::npos) << e.what();
    }
}

} // namespace solver_run_surges_test
