// Resistances given over time (NLINR_T, NLRES91): the points (time,
// resistance) give R(t), straight between them; the first resistance holds
// in the steady state and before the first time, the last after the last
// time. Behind 1 Ω from a 100 V source the node voltage is e·R/(1 + R) at
// every step, the analytic divider.
#include "EventsFixture.h"

#include "solver/elements/SolverNLinBranch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace solver_events_resistance_over_time_test {

using namespace eventstest;

namespace {

constexpr double kPi = std::numbers::pi;

TDrawnData Resistor(const std::string& support, std::vector<double> points) {
    TDrawnData d = Drawn(support, {}, {{"N2"}, {"0"}});
    d.HasNonlin = true;
    d.Points = std::move(points);
    d.Id = "RT1";
    return d;
}

double ResistanceAt(const std::vector<double>& p, double t) {
    if (t <= p[0])
        return p[1];
    for (std::size_t i = 2; i < p.size(); i += 2)
        if (t <= p[i])
            return p[i - 1] + (t - p[i - 2]) / (p[i] - p[i - 2]) * (p[i + 1] - p[i - 1]);
    return p[p.size() - 1];
}

} // namespace

TEST(ResistanceOverTime, FollowsItsPointsFromTheSteadyStateOn) {
    struct Case {
        const char* name;
        std::vector<double> points;
    };
    const Case cases[] = {
        // Held constant: the steady-state current goes on.
        {"constant", {0, 10, 1, 10}},
        // Rising from 10 Ω to 30 Ω over the first 10 ms, then held; the
        // first point lies after t = 0.
        {"ramp", {2e-3, 10, 12e-3, 30}},
        {"steps", {0, 5, 4e-3, 5, 4.5e-3, 50, 9e-3, 20}},
    };
    for (const char* support : {"NLINR_T", "NLRES91"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(support) + " " + c.name);
            NetRun r = MakeEventRun("dt 1e-4\ntmax 0.02\nfreq 50\nV N1 0 100 0 50 -1\nR N1 N2 1\n",
                                    [&](TSolverThread& run) {
                                        run.AddElement(std::make_unique<TSolverNLinBranch>(
                                            run.Context(), Resistor(support, c.points), TBuildOptions{}));
                                    });
            r.run->Execute();
            ASSERT_FALSE(r.run->Failed) << r.run->Log();
            const int32_t row = r.Row("N2");
            ASSERT_EQ(r.capture->Times.size(), 201u);
            for (std::size_t s = 0; s < r.capture->Times.size(); ++s) {
                const double t = r.capture->Times[s];
                const double e = 100 * std::cos(2 * kPi * 50 * t);
                const double rt = ResistanceAt(c.points, t);
                ASSERT_NEAR(r.capture->Values[s][static_cast<std::size_t>(row)], e * rt / (1 + rt), 1e-9)
                    << "at " << t;
            }
        }
    }
}

TEST(ResistanceOverTime, PointsThatGiveNoResistanceAreRefusedByName) {
    struct Case {
        std::vector<double> points;
        const char* why;
    };
    const Case cases[] = {
        {{}, "Component RT1 (NLINR_T): its characteristic gives no resistance"},
        {{0, 10, 1e-3, 0}, "Component RT1 (NLINR_T): point 2 of its characteristic has the resistance 0"},
        {{0, 10, 1e-3, 20, 1e-3, 30}, "Component RT1 (NLINR_T): the times of its characteristic must rise"},
    };
    for (const Case& c : cases) {
        try {
            MakeEventRun("dt 1e-4\ntmax 0.002\nfreq 50\nV N1 0 100 0 50 -1\nR N1 N2 1\n", [&](TSolverThread& run) {
                run.AddElement(
                    std::make_unique<TSolverNLinBranch>(run.Context(), Resistor("NLINR_T", c.points), TBuildOptions{}));
            });
            ADD_FAILURE() << c.why;
        } catch (const ESolverError& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
}

} // namespace solver_events_resistance_over_time_test
