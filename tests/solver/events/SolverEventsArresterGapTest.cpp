// The exponential arrester as its data describe it: a series gap that
// flashes over at its level and conducts until the current passes zero,
// parallel columns and a current multiplier that scale the current, against
// tests/tools/gap_arrester_ref.py (the arrester behind a resistor fed by a
// sinusoid, solved from the physics of the gap).
#include "EventsFixture.h"

#include "solver/elements/SolverNLinBranch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace solver_events_arrester_gap_test {

using namespace eventstest;

namespace {

// One power law i = 1000 A (v / 100 kV)^20 through five points.
constexpr double kVref = 1e5, kP = 1000, kQ = 20, kImin = 1e-3;
constexpr double kDt = 1e-5;
constexpr int kSteps = 4000;

TDrawnData Arrester(double gap, double columns, double imult) {
    std::vector<double> points;
    for (double v : {80e3, 90e3, 100e3, 110e3, 120e3})
        points.insert(points.end(), {kP * std::pow(v / kVref, kQ), v});
    TDrawnData d = Drawn("MOVN", {kVref, gap, columns, imult, 1, 0.02, kImin}, {{"N2"}, {"0"}});
    d.HasNonlin = true;
    d.Points = points;
    d.Id = "MOV1";
    return d;
}

struct Reference {
    std::vector<std::pair<double, double>> intervals; // flash, clear
    std::vector<double> v;                            // per grid point
};

Reference Expected(double gap, double p) {
    const double args[] = {200e3, 80, 50, 100, kVref, p, kQ, kImin, gap, kDt, kSteps};
    std::vector<std::string> list;
    for (double x : args) {
        std::ostringstream s;
        s.precision(17);
        s << x;
        list.push_back(s.str());
    }
    Reference r;
    for (const auto& row : ScriptRows("gap_arrester_ref.py", list)) {
        if (row.size() == 2)
            r.intervals.emplace_back(row[0], row[1]);
        else if (row.size() == 3)
            r.v.push_back(row[1]);
    }
    return r;
}

NetRun RunArrester(const TDrawnData& arrester) {
    std::ostringstream net;
    net << "dt " << kDt << "\ntmax " << kDt * kSteps << "\nfreq 50\nV N1 0 200e3 80 50 -1\nR N1 N2 100\n";
    NetRun r = MakeEventRun(net.str(), [&](TSolverThread& run) {
        run.AddElement(std::make_unique<TSolverNLinBranch>(run.Context(), arrester, TBuildOptions{}));
    });
    r.run->Execute();
    return r;
}

// The times after `key` in the log's lines, in order.
std::vector<double> Times(const std::string& log, const std::string& key) {
    std::vector<double> out;
    for (auto at = log.find(key); at != std::string::npos; at = log.find(key, at + 1))
        out.push_back(std::stod(log.substr(at + key.size())));
    return out;
}

} // namespace

TEST(ArresterGap, FlashesOverAtItsLevelAndClearsAtTheCurrentZero) {
    const Reference want = Expected(1.3, kP);
    ASSERT_EQ(want.v.size(), static_cast<std::size_t>(kSteps + 1));
    ASSERT_EQ(want.intervals.size(), 4u);
    NetRun r = RunArrester(Arrester(1.3, 1, 1));
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    // Every flashover and every clearing at its instant.
    const std::string& log = r.run->Log();
    const auto flashes = Times(log, "gap flashes over @ time=");
    const auto clears = Times(log, "gap clears at a current zero @ time=");
    ASSERT_EQ(flashes.size(), want.intervals.size()) << log;
    ASSERT_EQ(clears.size(), want.intervals.size() - 1) << log;
    for (std::size_t k = 0; k < flashes.size(); ++k) {
        EXPECT_NEAR(flashes[k], want.intervals[k].first, 1e-3 * kDt) << k;
        if (k < clears.size()) {
            EXPECT_NEAR(clears[k], want.intervals[k].second, 1e-3 * kDt) << k;
        }
    }
    // The arrester's voltage at every grid point: the source's while the gap
    // is open, the clamped one while it conducts.
    const int32_t row = r.Row("N2");
    ASSERT_EQ(r.capture->Values.size(), want.v.size());
    double clampPeak = 0;
    for (std::size_t s = 0; s < want.v.size(); ++s) {
        const double v = r.capture->Values[s][static_cast<std::size_t>(row)];
        ASSERT_NEAR(v, want.v[s], 1e-4 * kVref) << "at " << r.capture->Times[s];
        bool on = false;
        for (const auto& [tf, tc] : want.intervals)
            on = on || (tf <= s * kDt && s * kDt < tc);
        if (on)
            clampPeak = std::max(clampPeak, std::fabs(v));
    }
    EXPECT_LT(clampPeak, 1.02 * kVref);
}

TEST(ArresterGap, ColumnsAndCurrentMultiplierScaleTheCurrent) {
    // Two columns of a multiplier 1.5 carry 3 times the current of one (the
    // product is the card's whole multiplier; a product of 2.8 is refused).
    const Reference want = Expected(0, 2 * 1.5 * kP);
    NetRun r = RunArrester(Arrester(0, 2, 1.5));
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    const int32_t row = r.Row("N2");
    ASSERT_EQ(r.capture->Values.size(), want.v.size());
    for (std::size_t s = 0; s < want.v.size(); ++s)
        ASSERT_NEAR(r.capture->Values[s][static_cast<std::size_t>(row)], want.v[s], 1e-4 * kVref)
            << "at " << r.capture->Times[s];
}

namespace {

// A compensated element whose iteration gives no number.
class TNotANumber : public TSolverComp {
public:
    explicit TNotANumber(TRunContext& run) : TSolverComp(run) {
        Kind = TCompName::cnMOVN;
        Id = "X9";
        AddNodeRefs({"N2", ""});
        Compensated = true;
        Dynamic = true;
    }
    void IterateNonlinear(int, double& deriv, double, double, double& value, bool) override {
        value = std::nan("");
        deriv = 1;
    }
};

} // namespace

TEST(ArresterGap, AFloatingPointErrorOfTheCompensationNamesTheComponent) {
    NetRun r = MakeEventRun("dt 1e-5\ntmax 1e-4\nfreq 50\nV N1 0 100 0 50 -1\nR N1 N2 100\n",
                            [](TSolverThread& run) { run.AddElement(std::make_unique<TNotANumber>(run.Context())); });
    r.run->Execute();
    ASSERT_TRUE(r.run->Failed);
    ASSERT_FALSE(r.run->Messages.empty());
    EXPECT_NE(r.run->Messages.back().find("Floating-point error in the compensation method at time 1E-05 in component "
                                          "X9 (MOVN)"),
              std::string::npos)
        << r.run->Messages.back();
}

} // namespace solver_events_arrester_gap_test
