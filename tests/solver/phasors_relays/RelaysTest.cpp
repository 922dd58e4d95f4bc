// The relays: inverse-time curves against the published formulas, the
// definite-time overcurrent relay, the common frame's edge cases as one
// table, the directional earth-fault relay and the differential relays.
#include "tests/solver/phasors_relays/PhasorsRelaysFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace relays_test {

using namespace prtest;

std::unique_ptr<TRelays> Relay(TBench& b, const std::string& name, const std::vector<double>& data, int inputs,
                               std::vector<Item> extras = {})
{
    auto e = std::make_unique<TRelays>(b.c.run, b.Drawn(name, Numbered(data, std::move(extras)), Single(inputs + 1, 4)));
    e->Now = -1; // not run yet
    return e;
}

// Steps `e` by `dt` from where it stopped (from t = 0 when Now is below 0)
// until `stop` says so or `tEnd` passes.
void Step(TRelays& e, double dt, double tEnd, const std::function<bool(double)>& stop = {})
{
    for (long k = e.Now < 0 ? 0 : std::lround(e.Now / dt) + 1; k * dt <= tEnd + 1e-12; ++k) {
        e.Now = k * dt;
        e.RunStep(k == 0, e.Now, dt, e.Now, 0);
        if (stop && stop(e.Now))
            return;
    }
}

TEST(Relays, InverseTimeTripsOnThePublishedCurves)
{
    struct Curve {
        const char* name;
        double a, b, p;
    };
    const Curve curves[] = {
        {"IEC standard inverse", 0.14, 0, 0.02},  {"IEC very inverse", 13.5, 0, 1},
        {"IEC extremely inverse", 80, 0, 2},      {"IEC long-time inverse", 120, 0, 1},
        {"IEEE moderately inverse", 0.0515, 0.114, 0.02}, {"IEEE very inverse", 19.61, 0.491, 2},
        {"IEEE extremely inverse", 28.2, 0.1217, 2},
    };
    const double dt = 1e-3, pick = 100, td = 0.1, rise = 0.05;
    for (const Curve& c : curves)
        for (double m : {1.5, 2.0, 5.0, 10.0, 20.0}) {
            const double top = td * (c.a / (std::pow(m, c.p) - 1) + c.b);
            TBench b(dt, top + 1);
            // 1 pick-up, 2 multiplier, 3-5 A, B, p, 6 reset, 7 start.
            auto e = Relay(b, "W1RELAY51I", {pick, td, c.a, c.b, c.p, 1, 0.01}, 3);
            e->Input = [&](int pos, double t) { return pos == 1 && t >= rise ? -m * pick : 0.0; };
            e->Prepare();
            double trip = -1;
            Step(*e, dt, top + 1, [&](double t) {
                if (e->Out[2] == 1 && trip < 0)
                    trip = t;
                return trip >= 0;
            });
            ASSERT_GE(trip, 0) << c.name << " " << m;
            EXPECT_LE(std::fabs(trip - rise - top), dt + 1e-9) << c.name << " M=" << m;
            EXPECT_EQ(e->Out[0], 0);
            EXPECT_EQ(e->Out[1], 0);
        }
}

TEST(Relays, InverseTimeResetsBelowPickUp)
{
    const double dt = 1e-3;
    struct Case {
        double after;     // the multiple of pick-up after 0.1 s
        double reset;     // data 6
        bool resets;
    };
    for (const Case k : {Case{0.5, 1, true}, Case{1.0, 0, true}, Case{0.5, 0, false}}) {
        TBench b(dt, 0.2);
        auto e = Relay(b, "W1RELAY51I", {100, 1, 0.14, 0, 0.02, k.reset, 0}, 3);
        e->Input = [&](int pos, double t) { return pos == 0 ? (t < 0.1 ? 200.0 : 100 * k.after) : 0.0; };
        e->Prepare();
        Step(*e, dt, 0.1 - dt / 2);
        const double before = e->Timers[0];
        EXPECT_NEAR(before, 0.099, 1e-9); // t = 0 is the start time itself
        Step(*e, dt, 0.2, [&](double t) { return t >= 0.1; });
        if (k.resets)
            EXPECT_EQ(e->Timers[0], 0) << k.after;
        else
            EXPECT_NEAR(e->Timers[0], before - dt, 1e-12);
        EXPECT_EQ(e->TripLevels[0], 0);
    }
}

TEST(Relays, DefiniteTimeRestartsAndKeepsItsLevel)
{
    const double dt = 1e-3;
    TBench b(dt, 0.4);
    // 1 pick-up, 2 operating time, 4 start.
    auto e = Relay(b, "W1RELAY51", {100, 0.1, 0, 0}, 3);
    e->Input = [](int pos, double t) {
        const bool on = (t >= 0.01 && t < 0.06) || (t >= 0.08 && t < 0.25);
        return pos == 2 && on ? 150.0 : 0.0;
    };
    e->Prepare();
    double trip = -1;
    bool restarted = false;
    Step(*e, dt, 0.4, [&](double t) {
        if (std::fabs(t - 0.06) < 1e-9)
            restarted = e->Timers[2] == 0;
        if (trip < 0 && e->Out[3] == 1)
            trip = t;
        if (trip >= 0) {
            EXPECT_EQ(e->Out[3], 1) << t;
            EXPECT_EQ(e->Out[0], 0) << t;
        }
        return false;
    });
    EXPECT_TRUE(restarted);
    EXPECT_NEAR(trip, 0.08 + 0.1, dt + 1e-9);
    // After operating the timer ran down by a step a run, then to 0.
    EXPECT_EQ(e->Timers[2], 0);
    EXPECT_EQ(e->TripLevels[2], 1);
}

TEST(Relays, EdgeCasesOfTheFrame)
{
    const double dt = 1.0 / 1024;
    {
        SCOPED_TRACE("no action up to and at the start time, but the outputs show that the relay has not "
                     "tripped; the first active run records row 0");
        TBench b(dt, 20 * dt);
        auto e = Relay(b, "W1RELAY51", {1e6, 1, 0, 5 * dt}, 3);
        e->Input = [](int pos, double t) { return pos == 0 ? 1000 * t : 0.0; };
        e->Prepare();
        Step(*e, dt, 5 * dt);
        EXPECT_EQ(e->RecCount, 0);
        EXPECT_EQ(e->Out, (std::map<int, double>{{0, 1}, {1, 0}, {2, 0}, {3, 0}}));
        Step(*e, dt, 6 * dt, [&](double t) { return t > 5.5 * dt; });
        EXPECT_EQ(e->RecCount, 1);
        EXPECT_EQ(e->RecTable[0][0], static_cast<float>(1000 * 6 * dt));
        EXPECT_EQ(e->RecTable[0][6], 1.0f);
        EXPECT_EQ(e->Out[0], 1);
    }
    {
        SCOPED_TRACE("a record row every third active run; rows never reached are written as zeros");
        TBench b(dt, 9 * dt);
        TKeptWriteBack kept;
        b.c.run.WriteBack = &kept;
        auto e = Relay(b, "W1RELAY27", {11, 10, 5, 1, 1, 3, 3, 1, 1, -1}, 3, {{" downsampl ", 3.4}});
        e->Input = [](int, double t) { return 0.1 + t; };
        e->Prepare();
        EXPECT_EQ(e->DownSample, 3);
        ASSERT_EQ(e->RecTable.size(), 5u);
        Step(*e, dt, 9 * dt);
        e->StoreResults(1);
        const auto rows = testsupport::numberRows(kept.Text);
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(std::count(kept.Text.begin(), kept.Text.end(), '\n'), 5);
        EXPECT_NE(kept.Text.find(" \r\n"), std::string::npos);
        for (int r = 0; r < 4; ++r) {
            ASSERT_EQ(rows[size_t(r)].size(), 8u);
            EXPECT_EQ(rows[size_t(r)][7], static_cast<double>(static_cast<float>(3 * r * dt)));
            // Single precision widened, fifteen digits.
            EXPECT_NEAR(rows[size_t(r)][0], static_cast<double>(static_cast<float>((0.1 + 3 * r * dt) / e->VnomPh)),
                        1e-15);
        }
        EXPECT_EQ(rows[4], std::vector<double>(8, 0.0));
    }
    {
        SCOPED_TRACE("a point on a zone border is outside");
        TBench b(dt, 0.1);
        std::vector<double> quad = {1, 1, 1};
        for (int z = 0; z < 3; ++z)
            quad.insert(quad.end(), {0, 0, 10, 0, 10, 10, 0, 10});
        quad.insert(quad.end(), {0, 0, 0, -1});
        for (auto [r, x, inside] : {std::tuple{5.0, 0.0, false}, std::tuple{10.0, 3.0, false},
                                    std::tuple{5.0, 5.0, true}}) {
            auto e = Relay(b, "W1RELAY21P", quad, 6);
            e->Input = [&](int pos, double) { return pos == 0 ? r : pos == 3 ? x : -1.0; };
            e->Prepare();
            Step(*e, dt, 0);
            EXPECT_EQ(e->ZoneFlags[6], inside) << r << " " << x;
        }
        // Circles centred at (5, 5), radius 5; data 16 the start.
        std::vector<double> circ = {1, 1, 1, 5, 5, 5, 5, 5, 5, 5, 5, 5, 1, 1, 0, -1};
        for (auto [r, inside] : {std::pair{10.0, false}, std::pair{9.99, true}}) {
            auto e = Relay(b, "W1RELAY21C", circ, 6);
            e->Input = [&](int pos, double) { return pos == 0 ? r : pos == 3 ? 5.0 : -100.0; };
            e->Prepare();
            Step(*e, dt, 0);
            EXPECT_EQ(e->ZoneFlags[6], inside) << r;
        }
    }
    {
        SCOPED_TRACE("the level climbs 1, 2, 3 as the zone times run out");
        TBench b(1e-3, 1);
        std::vector<double> quad = {0, 0.3, 0.6};
        for (int z = 0; z < 3; ++z)
            quad.insert(quad.end(), {0, 0, 10, 0, 10, 10, 0, 10});
        quad.insert(quad.end(), {0, 0, 0, -1});
        auto e = Relay(b, "W1RELAY21P", quad, 6);
        e->Input = [](int pos, double) { return pos == 1 || pos == 4 ? 3.0 : 50.0; };
        e->Prepare();
        std::vector<double> when(4, -1);
        Step(*e, 1e-3, 1, [&](double t) {
            const int level = static_cast<int>(e->Out[2]);
            if (level > 0 && when[size_t(level)] < 0)
                when[size_t(level)] = t;
            return false;
        });
        EXPECT_EQ(when[1], 0);
        EXPECT_NEAR(when[2], 0.3, 1.5e-3);
        EXPECT_NEAR(when[3], 0.6, 1.5e-3);
        EXPECT_EQ(e->Out[1], 0);
        EXPECT_EQ(e->Out[3], 0);
    }
    {
        SCOPED_TRACE("under-voltage picks up at the pick-up value, over-voltage does not");
        for (const char* kind : {"W1RELAY27", "W1RELAY59"}) {
            TBench b(1e-3, 0.1);
            auto e = Relay(b, kind, {20, 50, 10, 0.05, 0.05, 3, 3, 1, 1, -1}, 3);
            e->Prepare();
            const double pick = e->Pick1;
            e->Input = [&](int, double) { return pick; };
            Step(*e, 1e-3, 0.01);
            EXPECT_EQ(e->Timers[0] > 0, std::string(kind) == "W1RELAY27") << kind;
        }
    }
    {
        SCOPED_TRACE("curve 1 and curve 2 at u = 0.5, whatever the sign of the voltage");
        for (int curve : {1, 2})
        for (double sign : {1.0, -1.0}) {
            SCOPED_TRACE(sign);
            TBench b(1e-3, 3);
            auto e = Relay(b, "W1RELAY27", {20, 50, 10, 9, 9, double(curve), 3, 1, 1, -1}, 3);
            e->Prepare();
            const double v = sign * 0.5 * e->Pick1;
            e->Input = [&](int, double) { return v; };
            double op = -1;
            Step(*e, 1e-3, 3, [&](double t) {
                if (e->Out[1] == 1)
                    op = t + 1e-3; // the time run at the end of this step
                return op >= 0;
            });
            const double want = curve == 1 ? 2.0 : 480 / (15.5 * 15.5) + 0.055;
            EXPECT_NEAR(op, want, 1e-3 + 1e-9) << curve;
        }
    }
    {
        SCOPED_TRACE("the frequency relay clears its timers; negative levels leave output 0");
        TBench b(1e-3, 0.5);
        // Limits D 49.5, B 48, C 49, A 47; times B 0.1, others 0.05.
        auto e = Relay(b, "W1RELAY81", {49.5, 48, 49, 47, 0.1, 0.05, 0}, 3);
        e->Input = [](int pos, double t) { return pos == 0 ? (t < 0.2 ? 46.0 : 50.0) : 47.5; };
        e->Prepare();
        Step(*e, 1e-3, 0.199);
        EXPECT_EQ(e->Out[1], -2);
        EXPECT_EQ(e->Out[2], -1);
        EXPECT_EQ(e->Out[3], -1);
        EXPECT_EQ(e->Out[0], 1);
        EXPECT_GT(e->Timers[3], 0.19);
        EXPECT_GT(e->Timers[1], 0.19);
        Step(*e, 1e-3, 0.2, [](double t) { return t > 0.1995; });
        EXPECT_EQ(e->Timers[3], 0);
        // Cleared by phase a, then run on by phases b and c.
        EXPECT_NEAR(e->Timers[1], 1e-3, 1e-15);
        EXPECT_NEAR(e->Timers[2], 1e-3, 1e-15);
        EXPECT_EQ(e->Out[1], -2);
        EXPECT_EQ(e->LongestTimer[0], 0);
        EXPECT_EQ(e->Out[0], 1);
    }
    {
        SCOPED_TRACE("a block input whose terminal is numbered blocks; an unnumbered one does not");
        for (bool numbered : {true, false}) {
            TBench b(1e-3, 0.2);
            auto e = Relay(b, "W1RELAY51", {100, 0.01, 0, 0}, 3);
            if (numbered)
                e->NodeRefs[3]->Index = 7;
            e->Input = [](int pos, double t) { return pos == 3 ? (t < 0.05 ? 1.0 : 0.0) : 500.0; };
            e->Prepare();
            EXPECT_EQ(e->BlockUsed, numbered);
            Step(*e, 1e-3, 0.049);
            EXPECT_EQ(e->RecCount, numbered ? 0 : 49); // active after t = 0
            // Blocked, it shows that it has not tripped.
            EXPECT_EQ(e->Out[0], numbered ? 1 : 0);
            Step(*e, 1e-3, 0.1);
            EXPECT_EQ(e->Out[0], 0);
        }
    }
    {
        SCOPED_TRACE("a lower-case support name runs its relay, made by the factory");
        TBench b(1e-3, 0.2);
        const TDrawnData d = b.Drawn("w1relay51", Numbered({100, 0.01, 0, 0}), Single(4, 4));
        auto made = b.c.Make(d.Comp);
        auto* relay = dynamic_cast<TSolverRelays*>(made.get());
        ASSERT_NE(relay, nullptr);
        EXPECT_EQ(relay->ScriptKind, TSolverRelays::k51);
        TRelays e(b.c.run, d);
        e.Now = -1;
        e.Input = [](int pos, double) { return pos == 0 ? 500.0 : 0.0; };
        e.Prepare();
        Step(e, 1e-3, 0.1);
        EXPECT_EQ(e.Out[0], 0);
        EXPECT_EQ(e.Out[1], 1);
    }
}

// 67N data: 1 and 3 the pick-up, 2 f, 4 minimum |V0|, 5-6 the angle window,
// 7 directional time, 8 over-current time, 9 sample rate, 10-11 factors,
// 12 method, 14 start.
std::vector<double> EarthFault(double f, double fs, double lo = -10, double hi = 10, int method = 0)
{
    return {0.01, f, 1, 0.1, lo, hi, 0.03, 0.01, fs, 1, 1, double(method), 0, -1};
}

TEST(Relays, EarthFaultSamplingAndWarning)
{
    {
        TBench b(0.3e-3, 0.1);
        auto e = Relay(b, "W1RELAY67N", EarthFault(50, 1000), 6);
        e->Prepare();
        EXPECT_EQ(e->Decimation, 4);
        EXPECT_NEAR(e->SampleDt, 1.2e-3, 1e-15);
        EXPECT_EQ(b.c.run.Log.find("WARNING"), std::string::npos);
        EXPECT_EQ(e->RecTable.size(), size_t(std::ceil(0.1 / 1.2e-3 - 1e-9)) + 2);
        EXPECT_EQ(e->RecTable[0].size(), 4u);
    }
    {
        TBench b(0.3e-3, 0.1);
        auto e = Relay(b, "W1RELAY67N", EarthFault(60, 1000), 6);
        e->Prepare();
        const std::string line = "%%%WARNING in W1RELAY67N: SAMPLEFREQ/FREQ is not an integer number\r\n";
        const auto at = b.c.run.Log.find(line);
        ASSERT_NE(at, std::string::npos) << b.c.run.Log;
        EXPECT_EQ(b.c.run.Log.find(line, at + 1), std::string::npos);
    }
}

TEST(Relays, EarthFaultZeroSequenceVoltage)
{
    const double dt = 1.0 / 3200, w = 2 * kPi * 50;
    for (double phi : {0.0, 0.8, -2.5}) {
        TBench b(dt, 0.06);
        std::vector<double> data = EarthFault(50, 1600);
        data[9] = 2.5; // the voltage factor
        auto e = Relay(b, "W1RELAY67N", data, 6);
        e->Input = [&](int pos, double t) { return pos < 3 ? std::cos(w * t + phi) : 0.0; };
        e->Prepare();
        EXPECT_EQ(e->Decimation, 2);
        e->Drive(dt, 0.05, e->Decimation);
        EXPECT_NEAR(e->ZeroSeqV[0], 2.5 * std::cos(phi), 1e-9) << phi;
        EXPECT_NEAR(e->ZeroSeqV[1], 2.5 * std::sin(phi), 1e-9) << phi;
        // No current: neither timer ran.
        EXPECT_EQ(e->OverTimer, 0);
        EXPECT_EQ(e->DirTimer, 0);
    }
}

TEST(Relays, EarthFaultTimersWindowAndOutputs)
{
    const double dt = 1.0 / 3200, w = 2 * kPi * 50;
    auto same = [&](int, double t) { return std::cos(w * t + 0.3); };
    {
        SCOPED_TRACE("below pick-up neither timer runs");
        TBench b(dt, 0.1);
        auto e = Relay(b, "W1RELAY67N", EarthFault(50, 1600), 6);
        e->Input = [&](int pos, double t) { return pos < 3 ? 100 * same(pos, t) : 0.001 * same(pos, t); };
        e->Prepare();
        e->Drive(dt, 0.1, e->Decimation, [&](double) {
            EXPECT_EQ(e->OverTimer, 0);
            EXPECT_EQ(e->DirTimer, 0);
        });
        EXPECT_EQ(e->Out[0], 1);
    }
    {
        SCOPED_TRACE("an angle on the lower bound resets the directional timer");
        for (double lo : {0.0, -1e-9}) {
            TBench b(dt, 0.1);
            auto e = Relay(b, "W1RELAY67N", EarthFault(50, 1600, lo, 10), 6);
            e->Input = same; // the same wave: the angle is exactly 0
            e->Prepare();
            e->Drive(dt, 0.025, e->Decimation);
            EXPECT_GT(e->OverTimer, 0);
            EXPECT_EQ(e->DirTimer > 0, lo < 0) << lo;
        }
    }
    {
        SCOPED_TRACE("start, then trip: output 0 falls for good and output 1 returns to 0");
        TBench b(dt, 0.2);
        auto e = Relay(b, "W1RELAY67N", EarthFault(50, 1600), 6);
        e->Input = same;
        e->Prepare();
        double started = -1, tripped = -1;
        e->Drive(dt, 0.2, e->Decimation, [&](double t) {
            if (started < 0 && e->Out[1] == 1)
                started = t;
            if (tripped < 0 && e->Out[0] == 0)
                tripped = t;
            if (tripped >= 0) {
                EXPECT_EQ(e->Out[0], 0) << t;
                EXPECT_EQ(e->Out[1], 0) << t;
            } else if (started >= 0) {
                EXPECT_EQ(e->Out[1], 1) << t;
            }
            EXPECT_EQ(e->Out[2], 0);
            EXPECT_EQ(e->Out[3], 0);
        });
        ASSERT_GE(started, 0);
        ASSERT_GT(tripped, started);
        EXPECT_EQ(e->TripLevels, (std::array<int32_t, 3>{0, 0, 0}));
        // Rows: |V0|·cos δ, |V0|·sin δ, the latch, t.
        EXPECT_NEAR(e->RecTable[100][0], 1, 1e-6);
        EXPECT_NEAR(e->RecTable[100][1], 0, 1e-6);
        EXPECT_EQ(e->RecTable[100][3], static_cast<float>(100 * 2 * dt));
    }
}

// 87L/87T data: slopes 0.3 and 0.6, base 0.2, knee 2, operating time 9,
// 7 the rotation, 9 the harmonic ratio (percent), 11 the start.
std::vector<double> Differential(double opTime = 0, double ratio = 15)
{
    return {0.3, 0.6, 0.2, 2, opTime, 0, 0, 0, ratio, 0, -1};
}

TEST(Relays, DifferentialSlopesMeetAtTheKnee)
{
    struct Case {
        double side1, side2; // fundamental real parts; restraint = |side1| + |side2|
        bool trips;
    };
    // Restraint 1: threshold 0.5; restraint 3: threshold 1.4.
    for (const Case k : {Case{0.7501, -0.2499, true}, Case{0.7499, -0.2501, false}, Case{2.201, -0.799, true},
                         Case{2.199, -0.801, false}}) {
        TBench b(1e-3, 0.01);
        auto e = Relay(b, "W1RELAY87L", Differential(), 24);
        e->Input = [&](int pos, double) { return pos == 0 ? k.side1 : pos == 12 ? k.side2 : 0.0; };
        e->Prepare();
        Step(*e, 1e-3, 0.002);
        EXPECT_NEAR(e->Restraint[0], std::fabs(k.side1) + std::fabs(k.side2), 1e-12);
        EXPECT_EQ(e->Out[1], k.trips ? 1 : 0) << k.side1;
        EXPECT_EQ(e->Out[0], k.trips ? 0 : 1) << k.side1;
    }
}

TEST(Relays, DifferentialHarmonicBlocking)
{
    struct Case {
        double harmonic; // side-1 harmonic real part
        double diff;     // side-1 fundamental, side 2 at 0
        int level;
    };
    // No harmonics never block; no differential neither blocks nor trips; a
    // harmonic of 20 % blocks at 15 %.
    for (const Case k : {Case{0, 1, 1}, Case{0, 0, 0}, Case{0.2, 1, 0}}) {
        TBench b(1e-3, 0.05);
        auto e = Relay(b, "W1RELAY87T", {0.3, 0.6, 0.2, 2, 0.005, 0, 1, 0, 15, 0, -1}, 24);
        e->Input = [&](int pos, double t) {
            if (pos == 0)
                return k.diff;
            if (pos == 6)
                return t < 0.004 ? 0.0 : k.harmonic;
            return 0.0;
        };
        e->Prepare();
        Step(*e, 1e-3, 0.02);
        EXPECT_EQ(e->TripLevels[0], k.level) << k.harmonic << " " << k.diff;
        if (k.harmonic > 0) {
            EXPECT_NEAR(e->Timers[0], 0.004, 1e-12) << "kept while blocked";
        }
    }
}

// 87TT data: 1-5 as 87L, 6-8 base currents, 9-11 shifts, 12-14 zero-sequence
// removal, 15 rate threshold, 16 f, 18 start.
std::vector<double> Winding(double zeroSeq)
{
    return {0.3, 0.6, 0.2, 2, 0.005, 1, 1, 1, 0, 0, 0, zeroSeq, zeroSeq, zeroSeq, 50, 50, 0, -1};
}

TEST(Relays, TransformerDifferentialInrushAndFault)
{
    const double dt = 1e-4, w = 2 * kPi * 50;
    {
        SCOPED_TRACE("a current flat for a quarter period blocks");
        TBench b(dt, 0.1);
        auto e = Relay(b, "W1RELAY87TT", Winding(0), 9);
        e->Input = [](int pos, double t) { return pos == 0 && t > 0.001 ? 5.0 : 0.0; };
        e->Prepare();
        EXPECT_NEAR(e->WindingCoeffs[0], 1, 1e-15);
        EXPECT_NEAR(e->WindingCoeffs[1], 0, 1e-15);
        Step(*e, dt, 0.1, [&](double t) {
            EXPECT_EQ(e->Out[0], 1) << t;
            return false;
        });
        EXPECT_EQ(e->Differential[0], 5);
        EXPECT_EQ(e->Timers[0], 0);
    }
    {
        SCOPED_TRACE("a fault current trips");
        for (double zeroSeq : {0.0, 1.0}) {
            TBench b(dt, 0.1);
            auto e = Relay(b, "W1RELAY87TT", Winding(zeroSeq), 9);
            e->Input = [&](int pos, double t) { return pos < 3 ? 5 * std::sin(w * t - pos * 2 * kPi / 3) : 0.0; };
            e->Prepare();
            Step(*e, dt, 0.1);
            EXPECT_EQ(e->Out[0], 0) << zeroSeq;
            EXPECT_TRUE(e->RecTable.empty() || e->RecTable[0] == std::vector<float>(8, 0.0f));
        }
    }
}

// The directional window is a sector of the circle: the angle between the
// zero-sequence phasors counts on it whatever turn each lies in. Pairs of
// angles spread over the circle: those whose difference lies inside
// (-50, 50) degrees trip, the others do not.
TEST(Relays, EarthFaultComparesAnglesOnTheCircle)
{
    const double dt = 1.0 / 3200, w = 2 * kPi * 50;
    int inside = 0, wrapped = 0;
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) {
            const double a = -175 + 30 * i, b = -160 + 30 * j; // degrees, voltage and current
            double d = std::fmod(a - b + 540, 360) - 180;               // on the circle, in [-180, 180)
            const bool trips = d > -50 && d < 50;
            inside += trips;
            wrapped += trips && std::fabs(a - b) > 180;
            TBench bench(dt, 0.1);
            auto e = Relay(bench, "W1RELAY67N", EarthFault(50, 1600, -50, 50), 6);
            e->Input = [&](int pos, double t) {
                return pos < 3 ? std::cos(w * t + a * kPi / 180) : std::cos(w * t + b * kPi / 180);
            };
            e->Prepare();
            e->Drive(dt, 0.1, e->Decimation);
            EXPECT_EQ(e->Out[0] == 0, trips) << "V at " << a << ", I at " << b;
        }
    EXPECT_GT(inside, 24);
    EXPECT_GE(wrapped, 4);
}

// 87TT at its library defaults trips on an internal fault after its
// operating time: the timer runs on through the half-cycles in which the
// alternating differential current is below the threshold.
TEST(Relays, TransformerDifferentialTripsAtItsDefaults)
{
    const double dt = 1e-4, w = 2 * kPi * 50, fault = 0.0123;
    for (double amplitude : {1.0, 5.0}) {
        TBench b(dt, 0.2);
        // SLOPE1 .3, SLOPE2 .6, IDMIN .2, IKNEE 2, TOP .02, IB 1 1 1, SHIFT 0 0 0,
        // ZSEQ 0 0 0, DIDTMIN 50, FREQ 50, DOWNSAMPL 1, TSTART 0.
        auto e = Relay(b, "W1RELAY87TT", {0.3, 0.6, 0.2, 2, 0.02, 1, 1, 1, 0, 0, 0, 0, 0, 0, 50, 50, 1, 0}, 9);
        e->Input = [&](int pos, double t) {
            return pos < 3 && t >= fault ? amplitude * std::sin(w * (t - fault) - pos * 2 * kPi / 3 + 1) : 0.0;
        };
        e->Prepare();
        // The timer starts once the waveform test lets the phase go (the
        // period before the fault was flat: up to a period).
        double first = -1, trip = -1;
        Step(*e, dt, 0.2, [&](double t) {
            if (first < 0 && e->Timers[0] > 0)
                first = t;
            if (trip < 0 && e->Out[1] == 1)
                trip = t;
            return false;
        });
        ASSERT_GE(first, 0) << amplitude;
        ASSERT_GE(trip, 0) << amplitude;
        EXPECT_LE(first, fault + 1.0 / 50 + 2 * dt) << amplitude;
        EXPECT_NEAR(trip, first + 0.02 - dt / 2, dt) << amplitude;
        EXPECT_EQ(e->Out[0], 0);
    }
    // Without a differential current it never trips.
    TBench b(dt, 0.1);
    auto e = Relay(b, "W1RELAY87TT", {0.3, 0.6, 0.2, 2, 0.02, 1, 1, 1, 0, 0, 0, 0, 0, 0, 50, 50, 1, 0}, 9);
    e->Input = [&](int pos, double t) { return pos == 0 ? std::sin(w * t) : pos == 3 ? -std::sin(w * t) : 0.0; };
    e->Prepare();
    Step(*e, dt, 0.1);
    EXPECT_EQ(e->Out[0], 1);
}

// A phasor is referred to the run's time: the far end's phasor of a steady
// current is the same number however late it arrives. Side 2 is held back
// by TDELAY, so that a through current that sets in (side 1 seeing it TDELAY
// later) stays stable, a steady one is never a differential, and an internal
// fault trips TDELAY plus the operating time after it reaches the relay.
TEST(Relays, LineDifferentialHoldsSideTwoBackByTheDelayOfSideOne)
{
    struct Case {
        const char* name;
        double delay;
        bool internal;
        double sideOneLate; // how much later than side 2 side 1 shows the current
        double trips;       // -1: never
    };
    const Case cases[] = {
        // The steady 5 A through current from 0.1 s, side 1 at 5 + j0 and side
        // 2 at -5 + j0 from the same instant.
        {"steady through current", 0.005, false, 0, -1},
        {"through current arriving late", 0.005, false, 0.005, -1},
        {"through current arriving late, long delay", 0.03, false, 0.03, -1},
        {"no delay", 0, false, 0, -1},
        {"internal fault", 0.005, true, 0.005, 0.1 + 0.005 + 0.02},
        {"internal fault, no delay", 0, true, 0, 0.1 + 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double dt = 1e-3;
        TBench b(dt, 0.3, 50);
        std::vector<double> data = Differential(0.02);
        data[6] = c.delay;
        auto e = Relay(b, "W1RELAY87L", data, 24);
        e->Input = [&](int pos, double t) {
            switch (pos) {
            case 0: return t >= 0.1 + c.sideOneLate - 1e-12 ? 5.0 : 0.0;
            case 12: return t >= 0.1 - 1e-12 ? (c.internal ? 5.0 : -5.0) : 0.0;
            default: return 0.0;
            }
        };
        e->Prepare();
        double tripped = -1;
        Step(*e, dt, 0.3, [&](double t) {
            if (e->Out[0] == 0 && tripped < 0)
                tripped = t;
            return false;
        });
        if (c.trips < 0) {
            EXPECT_EQ(tripped, -1) << "tripped at " << tripped;
            EXPECT_LT(e->Differential[0], 1e-12);
        } else {
            // Within the step the timer counts from its first sample.
            EXPECT_NEAR(tripped, c.trips, dt + 1e-9);
        }
    }
    // A delay that is no time is refused by name.
    TBench b(1e-3, 0.1, 50);
    std::vector<double> data = Differential(0.02);
    data[6] = -0.001;
    auto e = Relay(b, "W1RELAY87L", data, 24);
    try {
        e->Prepare();
        ADD_FAILURE() << "a negative delay was taken";
    } catch (const ESolverError& err) {
        EXPECT_NE(std::string(err.what()).find("must be 0 or more seconds"), std::string::npos) << err.what();
    }
}

// Settings under which a relay could never see what it is set for are
// refused at set-up by name; the library's defaults are not.
TEST(Relays, OddSettingsAreRefusedByName)
{
    std::vector<double> quad = {0, 0.3, 0.6};
    for (int z = 0; z < 3; ++z)
        quad.insert(quad.end(), {0, 0, 10, 0, 10, 10, 0, 10});
    quad.insert(quad.end(), {0, 0, 0, -1});
    std::vector<double> clockwise = quad;
    // Zone 2 given clockwise: (0, 0), (0, 10), (10, 10), (10, 0).
    const std::vector<double> cw = {0, 0, 0, 10, 10, 10, 10, 0};
    std::copy(cw.begin(), cw.end(), clockwise.begin() + 11);
    std::vector<double> flat = quad;
    for (int k = 19; k < 27; ++k)
        flat[static_cast<std::size_t>(k)] = 1; // zone 3 all one point
    const std::vector<double> circ = {1, 1, 1, 5, 5, 5, 5, 5, 0, 5, 5, 5, 1, 1, 0, -1};
    const struct {
        const char* kind;
        std::vector<double> data;
        int inputs;
        const char* says; // "" when accepted
    } cases[] = {
        {"W1RELAY21P", quad, 6, ""},
        {"W1RELAY21P", clockwise, 6, "the vertices of zone 2 (data 12 to 19) must enclose an area"},
        {"W1RELAY21P", flat, 6, "the vertices of zone 3 (data 20 to 27) must enclose an area"},
        {"W1RELAY21C", circ, 6, "its data item D9 must be a positive number"},
        {"W1RELAY67N", EarthFault(50, 1000, 30, 30), 6, "the angle window's upper bound (data 6)"},
        {"W1RELAY67N", EarthFault(50, 1000, -170, 170), 6, ""},
    };
    for (const auto& c : cases) {
        TBench b(1e-3, 0.1);
        auto e = Relay(b, c.kind, c.data, c.inputs);
        std::string what;
        try {
            e->Prepare();
        } catch (const ESolverError& err) {
            what = err.what();
        }
        if (*c.says == 0) {
            EXPECT_EQ(what, "") << c.kind;
        } else {
            EXPECT_NE(what.find(c.says), std::string::npos) << c.kind << ": " << what;
            EXPECT_NE(what.find(e->Id), std::string::npos) << what;
        }
    }
}

TEST(Relays, DataThatWouldDivideByZeroStopTheSetUp)
{
    struct Case {
        const char* kind;
        std::vector<double> data;
        int inputs;
        int item;
    };
    std::vector<double> tt = Winding(0);
    tt[6] = 0;
    std::vector<double> ttf = Winding(0);
    ttf[15] = -50;
    // A harmonic ratio of 0 would block the relay for good.
    const std::vector<Case> cases = {
        {"W1RELAY87L", Differential(0, 0), 24, 9},
        {"W1RELAY87T", Differential(0, -5), 24, 9},
        {"W1RELAY51", {0, 1, 0, 0}, 3, 1},
        {"W1RELAY51I", {0, 1, 1, 0, 1, 1, 0}, 3, 1},
        {"W1RELAY27", {0, 50, 10, 1, 1, 3, 3, 1, 1, 0}, 3, 1},
        {"W1RELAY59", {20, 50, 0, 1, 1, 3, 3, 1, 1, 0}, 3, 3},
        {"W1RELAY67N", EarthFault(0, 1000), 6, 2},
        {"W1RELAY67N", EarthFault(50, -1), 6, 9},
        {"W1RELAY87TT", tt, 9, 7},
        {"W1RELAY87TT", ttf, 9, 16},
    };
    for (const Case& c : cases) {
        TBench b(1e-3, 0.1);
        auto e = Relay(b, c.kind, c.data, c.inputs);
        try {
            e->Prepare();
            ADD_FAILURE() << c.kind;
        } catch (const ESolverError& err) {
            const std::string what = err.what();
            EXPECT_NE(what.find(e->Id), std::string::npos) << what;
            EXPECT_NE(what.find("D" + std::to_string(c.item) + " "), std::string::npos) << what;
        }
    }
}

} // namespace relays_test
