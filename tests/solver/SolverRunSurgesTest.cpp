// Surges given by their front time and time to half value run as typed: a
// TWOEXPF, HEIDLERF or STANDLERF source whose component leaves the fit to
// the run (Fitting 0) peaks at its T_f and halves at its T_h, measured on
// the waveform the run injects, read by the front-time definition its
// T_fit chooses; a CIGRE source has its typed front, peak, time to half
// value and steepness, or the median wave of its peak when only the peak
// is typed.
#include "SolverRunFixture.h"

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

// The top of a parabola through the largest sample, at `t`, and its
// neighbours `h` either side.
double ParabolaTop(const TSolverSource& s, double t, double peak, double h) {
    const double a = s.Value(0, t - h), c = s.Value(0, t + h);
    return t + h * (a - c) / (2 * (a - 2 * peak + c));
}

// The time after `from` at which the tail falls to half of `peak`, by bisection.
double HalfValueTime(const TSolverSource& s, double from, double span, double peak) {
    double lo = from, hi = span;
    for (int k = 0; k < 200; ++k) {
        const double mid = (lo + hi) / 2;
        (std::fabs(s.Value(0, mid)) > std::fabs(peak) / 2 ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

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
    m.front = ParabolaTop(s, m.front, m.peak, span / n);
    m.half = HalfValueTime(s, m.front, span, m.peak);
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

namespace {

// The defining quantities of an impulse read off the wave the run injects:
// the peak, the instants where the front passes a fraction of it and the
// tail falls to half of it, and the steepest rise.
struct Impulse {
    double peak = 0, tPeak = 0, half = 0, steepest = 0;
    const TSolverSource* s = nullptr;
    double At(double level) const {
        double lo = 0, hi = tPeak;
        for (int k = 0; k < 200; ++k) {
            const double mid = (lo + hi) / 2;
            (std::fabs(s->Value(0, mid)) < level * std::fabs(peak) ? lo : hi) = mid;
        }
        return (lo + hi) / 2;
    }
    // The front and the time to half value of front-time definition `code`,
    // as the impulse standards read them from the virtual origin.
    std::pair<double, double> Times(int code) const {
        switch (code) {
        case 10: return {(At(0.9) - At(0.1)) / 0.8, half - 1.125 * At(0.1) + 0.125 * At(0.9)};
        case 30: return {(At(0.9) - At(0.3)) / 0.6, half - 1.5 * At(0.3) + 0.5 * At(0.9)};
        case 50: return {At(0.9) - At(0.1), half};
        default: return {tPeak, half};
        }
    }
};

Impulse Read(const TSolverSource& s, double span) {
    Impulse m;
    m.s = &s;
    const int n = 400000;
    double last = 0;
    for (int k = 1; k <= n; ++k) {
        const double t = span * k / n;
        const double v = s.Value(0, t);
        m.steepest = std::max(m.steepest, std::fabs(v - last) / (span / n));
        last = v;
        if (std::fabs(v) > std::fabs(m.peak)) {
            m.peak = v;
            m.tPeak = t;
        }
    }
    m.tPeak = ParabolaTop(s, m.tPeak, m.peak, span / n);
    m.peak = s.Value(0, m.tPeak);
    m.half = HalfValueTime(s, m.tPeak, span, m.peak);
    return m;
}

} // namespace

// A typed CIGRE wave has the typed front (t90 - t30)/0.6, peak, time to half
// value and steepest rise, read off the wave the run injects.
TEST(RunSurges, CigreFollowsItsTypedFrontTailAndSteepness) {
    Rig rig;
    struct Typed {
        double peak, tf, th, sm;
    };
    for (const Typed& k : {Typed{30e3, 1.2e-6, 50e-6, 40e9}, Typed{-30e3, 8e-6, 100e-6, 10e9},
                           Typed{31.1e3, 3.83e-6, 77.5e-6, 24.3e9}, Typed{31.1e3, 8e-6, 77.5e-6, 24.3e9},
                           Typed{31.1e3, 1.5e-6, 77.5e-6, 24.3e9}}) {
        SCOPED_TRACE(k.tf);
        auto s = rig.Make("CIGRE", {-1, k.peak, k.tf, k.th, k.sm, 0, 1});
        const Impulse m = Read(*s, 3 * k.th);
        EXPECT_NEAR(m.peak, k.peak, 1e-6 * std::fabs(k.peak));
        EXPECT_NEAR(m.Times(30).first, k.tf, 1e-4 * k.tf);
        EXPECT_NEAR(m.half, k.th, 1e-4 * k.th);
        EXPECT_NEAR(m.steepest, k.sm, 2e-3 * k.sm);
        EXPECT_EQ(s->Value(0, -1e-9), 0.0);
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

// Each surge source fitted in the run meets the front-time definition its
// T_fit chooses, for two typed pairs; a T_fit that is no definition (a
// span in seconds) is refused by name.
TEST(RunSurges, FittedSurgesMeetTheChosenFrontTimeDefinition) {
    Rig rig;
    for (const auto& [tf, th] : {std::pair{1.2e-6, 50e-6}, std::pair{10e-6, 350e-6}}) {
        for (const int code : {0, 10, 30, 50}) {
            const double c = code;
            const std::vector<double> twoExp = {-1, 1000, tf, th, c, 0, 1, -14000, -5e6, 1, 0};
            const std::vector<double> heidler = {-1, 1000, tf, th, 2, c, 0, 1, 1e-6, 5e-5, 0};
            const std::vector<double> standler = {-1, 1000, tf, th, c, 0, 1, 2, 5e-5, 1, 0};
            for (const auto& [support, data] :
                 {std::pair{"TWOEXPF", twoExp}, std::pair{"HEIDLERF", heidler}, std::pair{"STANDLERF", standler}}) {
                SCOPED_TRACE(std::string(support) + " " + std::to_string(tf) + "/" + std::to_string(th) + " code " +
                             std::to_string(code));
                std::unique_ptr<TSolverSource> s;
                try {
                    s = rig.Make(support, data);
                } catch (const ESolverError& e) {
                    ADD_FAILURE() << e.what();
                    continue;
                }
                const Impulse m = Read(*s, 8 * th);
                const auto [front, half] = m.Times(code);
                EXPECT_NEAR(std::fabs(m.peak), 1000, 1e-6 * 1000);
                EXPECT_NEAR(front, tf, 2e-3 * tf);
                EXPECT_NEAR(half, th, 2e-3 * th);
            }
        }
    }
    for (const double span : {1.2e-6, 20.0}) {
        try {
            rig.Make("TWOEXPF", {-1, 1000, 1.2e-6, 50e-6, span, 0, 1, -14000, -5e6, 1, 0});
            ADD_FAILURE() << span;
        } catch (const ESolverError& e) {
            EXPECT_NE(std::string(e.what()).find("Component S1 (TWOEXPF): the front-time definition T_fit (data 5)"),
                      std::string::npos)
                << e.what();
        }
    }
}

} // namespace solver_run_surges_test
