// The diode's conduction models and snubber, a half-wave rectifier, and the
// ideal transformer's ratio of voltages and currents.
#include "EventsFixture.h"

#include "solver/elements/SolverBranch.h"
#include "solver/elements/SolverDiodeN.h"
#include "solver/elements/SolverNLinBranch.h"
#include "solver/elements/SolverSwitch.h"
#include "solver/elements/SolverTrfIdeal.h"

#include <gtest/gtest.h>

#include <cmath>

namespace solver_events_diode_trafo_test {

using namespace eventstest;

namespace {

// Drawn diode data 1..14.
std::vector<double> DiodeData(double model, double d2, double d4, double d7, double d8 = 0, double d9 = 0,
                              double d10 = 0, double snubber = 0) {
    // Entry k of this list is drawn datum k. Entries 11 and 12 stay at 100 and 0.1, which
    // SnubberOnlyWhenAsked finds again as data 1 and 3 of the snubber branch; entry 14 decides
    // whether that branch is made.
    return {model, d2, 0, d4, 0, 0, d7, d8, d9, d10, 100, 0.1, 0, snubber};
}

// Holds for models 1 and 2, whose diode part is a nonlinear branch. Model 0 makes a switch
// instead, and the cast to a reference would then throw std::bad_cast. The result refers into `d`
// and must not outlive it.
const TSolverNLinBranch& Curve(const TSolverDiodeN& d) {
    return dynamic_cast<const TSolverNLinBranch&>(*d.DiodePart);
}

} // namespace

TEST(Diode, PiecewiseLinearModelPoints) {
    Bench b(3);
    TSolverDiodeN d(b.Run, Drawn("DIODEN", DiodeData(1, 0.7, 0.01, 1e6), {{"A"}, {"K"}}), TBuildOptions{});
    ASSERT_NE(dynamic_cast<const TSolverNLinBranch*>(d.DiodePart.get()), nullptr);
    // Points are stored flat as current, voltage, current, voltage, so even indices are amperes
    // and odd ones volts.
    const auto& p = Curve(d).Points();
    ASSERT_EQ(p.size(), 6u);
    // The characteristic's points, each voltage raised by the drop on the
    // series resistor R_f = 0.01 the cards put beside it.
    EXPECT_DOUBLE_EQ(p[0], -1e-6);
    EXPECT_DOUBLE_EQ(p[1], -1 + 0.01 * -1e-6);
    // At the 0.7 V knee the blocking resistance of 1e6 still sets the current: 0.7 / 1e6 = 7e-7 A.
    EXPECT_DOUBLE_EQ(p[2], 7e-7);
    EXPECT_DOUBLE_EQ(p[3], 0.7 + 0.01 * 7e-7);
    // The last point lies at 2 V before the drop is added: (2 - 0.7) / 0.01 = 130 A on top of the
    // 7e-7 A at the knee.
    EXPECT_NEAR(p[4], 130.0000007, 1e-9);
    EXPECT_NEAR(p[5], 2 + 0.01 * 130.0000007, 1e-12);
    EXPECT_EQ(d.Snubber, nullptr);
}

TEST(Diode, ExponentialModelPoints) {
    Bench b(3);
    TSolverDiodeN d(b.Run, Drawn("DIODEN", DiodeData(2, 0, 0, 1e6, 1e-12, 0.8, 4), {{"A"}, {"K"}}),
                    TBuildOptions{});
    const auto& p = Curve(d).Points();
    // Six points: one on the blocking side, then five from 0 V up to 0.8 V, the ends of the four
    // equal segments asked for.
    ASSERT_EQ(p.size(), 12u);
    EXPECT_EQ(p[2], 0.0);
    EXPECT_EQ(p[3], 0.0);
    for (int h = 1; h <= 5; ++h) {
        // The voltages are 0, 0.2, 0.4, 0.6 and 0.8 V. With a forward resistance of 0 no drop is
        // added to them. The current at 0.8 V comes to about 27.5 A.
        const double v = 0.8 * (h - 1) / 4;
        EXPECT_DOUBLE_EQ(p[static_cast<std::size_t>(2 * h + 1)], v);
        EXPECT_DOUBLE_EQ(p[static_cast<std::size_t>(2 * h)], 1e-12 * (std::exp(v / 0.025852) - 1));
    }
}

TEST(Diode, DataThatWouldDivideByZeroStopTheSetUp) {
    Bench b(3);
    // In turn: model 1 without a blocking resistance, model 1 without a forward resistance, model
    // 2 without a blocking resistance, and model 2 with a segment count of 0.4, which is not zero
    // itself but has to be refused too.
    const std::vector<std::vector<double>> refused = {
        DiodeData(1, 0.7, 0.01, 0), DiodeData(1, 0.7, 0, 1e6), DiodeData(2, 0, 0, 0, 1e-12, 0.8, 4),
        DiodeData(2, 0, 0, 1e6, 1e-12, 0.8, 0.4)};
    for (const auto& data : refused) {
        TDrawnData drawn = Drawn("DIODEN", data, {{"A"}, {"K"}});
        drawn.Id = "D7";
        try {
            TSolverDiodeN d(b.Run, drawn, TBuildOptions{});
            // Reached when the constructor accepts the data. It records a failure without leaving
            // the loop, so the remaining data sets are still tried.
            ADD_FAILURE() << data[0];
        } catch (const ESolverError& e) {
            // The message has to carry the component's Id, so that a user can find the diode in
            // the drawing.
            EXPECT_NE(std::string(e.what()).find("D7"), std::string::npos) << e.what();
        }
    }
}

TEST(Diode, SnubberOnlyWhenAsked) {
    Bench b(3);
    TSolverDiodeN d(b.Run, Drawn("DIODEN", DiodeData(0, 0, 0.01, 0, 0, 0, 0, 1), {{"A"}, {"K"}}), TBuildOptions{});
    ASSERT_NE(d.Snubber, nullptr);
    EXPECT_EQ(d.Snubber->Kind, TCompName::cnRLC);
    EXPECT_EQ(d.Snubber->GetData(1), 100);
    EXPECT_EQ(d.Snubber->GetData(3), 0.1);
    ASSERT_NE(dynamic_cast<const TSolverSwitch*>(d.DiodePart.get()), nullptr);
    EXPECT_EQ(d.DiodePart->Kind, TCompName::cnDIODE);
    // The switch of model 0 carries half the forward resistance, as its
    // card does.
    EXPECT_EQ(d.DiodePart->GetData(5), 0.005);
}

namespace {

// The angle of -90 degrees makes the source a sine that starts at zero. Two cycles at 10 us give
// 4000 steps, about 2000 of each polarity. N2 has only its 10 ohm load until `add` puts a diode
// between N1 and N2.
const char* kRectifier = "dt 1e-5\ntmax 0.04\nfreq 50\nV N1 0 100 -90 50 0\nR N2 0 10\n";

NetRun Rectifier(std::function<void(TSolverThread&)> add) {
    NetRun r = MakeEventRun(kRectifier, add);
    r.run->Execute();
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and do not
    // compile in a function that returns a NetRun.
    EXPECT_FALSE(r.run->Failed) << r.run->Log();
    return r;
}

} // namespace

TEST(Diode, IdealModelIsTheDiodeSwitch) {
    NetRun model0 = Rectifier([](TSolverThread& run) {
        run.AddElement(std::make_unique<TSolverDiodeN>(run.Context(),
                                                       Drawn("DIODEN", DiodeData(0, 0, 0.01, 0), {{"N1"}, {"N2"}}),
                                                       TBuildOptions{}));
    });
    NetRun sw = Rectifier([](TSolverThread& run) {
        // Model 0's card: the diode switch with half of R_f.
        run.AddElement(std::make_unique<TSolverSwitch>(run.Context(), Drawn("DIODE", {0, 0, 0, 0, 0.005}, {{"N1"}, {"N2"}}),
                                                       TBuildOptions{}));
    });
    ASSERT_EQ(model0.capture->Values.size(), sw.capture->Values.size());
    // The row is looked up in each run separately, so the comparison does not rely on both runs
    // numbering their nodes alike. The values themselves must be equal to the last bit.
    const int32_t n2 = model0.Row("N2");
    for (std::size_t i = 0; i < sw.capture->Values.size(); ++i)
        ASSERT_EQ(model0.capture->Values[i][static_cast<std::size_t>(n2)],
                  sw.capture->Values[i][static_cast<std::size_t>(sw.Row("N2"))])
            << i;
}

TEST(Diode, HalfWaveRectifierDividesTheVoltageWhileConducting) {
    NetRun r = Rectifier([](TSolverThread& run) {
        run.AddElement(std::make_unique<TSolverDiodeN>(run.Context(),
                                                       Drawn("DIODEN", DiodeData(0, 0, 0.01, 0), {{"N1"}, {"N2"}}),
                                                       TBuildOptions{}));
    });
    const std::size_t n1 = static_cast<std::size_t>(r.Row("N1")), n2 = static_cast<std::size_t>(r.Row("N2"));
    // 10 / 10.005 is about 0.9995, so the source's peak of 100 V leaves about 99.95 V on the load.
    const double ratio = 10 / (10 + 0.01 / 2);  // model 0 runs half of R_f
    int conducting = 0, blocking = 0;
    const auto& v = r.capture->Values;
    // The first and the last step are left out because the test for a nearby zero reads both
    // neighbours.
    for (std::size_t i = 1; i + 1 < v.size(); ++i) {
        // Steps next to a zero of the source hold the interpolated change.
        if (v[i - 1][n1] * v[i + 1][n1] <= 0 || v[i][n1] * v[i - 1][n1] <= 0)
            continue;
        if (v[i][n1] > 0) {
            ASSERT_NEAR(v[i][n2], ratio * v[i][n1], 1e-9 * 100) << r.capture->Times[i];
            ++conducting;
        } else {
            ASSERT_NEAR(v[i][n2], 0.0, 1e-9 * 100) << r.capture->Times[i];
            ++blocking;
        }
    }
    // Without these counts the test would pass even if the loop had skipped nearly every step.
    // Each polarity has about 2000 steps, less the few next to the zeros.
    EXPECT_GT(conducting, 1500);
    EXPECT_GT(blocking, 1500);
    EXPECT_NE(r.run->Log().find("Diode N1-N2 change state to 0 at "), std::string::npos);
}

TEST(IdealTransformer, HalfTheVoltageTwiceTheCurrent) {
    // Ratio 2, 10 V on the first winding; the second winding open, then loaded.
    for (const bool loaded : {false, true}) {
        const std::string netlist = std::string("dt 1e-4\ntmax 0.002\nfreq 50\nV N1 0 10 0 50 -1\n") +
                                    (loaded ? "R N2 0 5\n" : "");
        NetRun r = MakeEventRun(netlist, [](TSolverThread& run) {
            run.AddElement(std::make_unique<TSolverTrfIdeal>(
                run.Context(), Drawn("TRAFO_I", {2}, {{"N1"}, {"0"}, {"N2"}, {"0"}}), TBuildOptions{}));
        });
        r.run->Execute();
        ASSERT_FALSE(r.run->Failed) << r.run->Log();
        const auto row = [&](const std::string& name) { return static_cast<std::size_t>(r.Row(name)); };
        EXPECT_NEAR(r.run->PhasorV[row("N2")].Re, 5, 1e-12);
        // The transformer's row: the current into the first winding.
        int32_t winding = -1;
        // The winding's current is an extra unknown with a row of its own, found by its node kind
        // and name. If none matches, the index stays -1 and the check below stops the test before
        // it is used as a subscript.
        for (int i = 0; i < r.run->NodeList.Count(); ++i)
            if (r.run->NodeList.Get(i)->Kind == 2 && r.run->NodeList.Get(i)->Name2 == "T0001A")
                winding = r.run->NodeList.Get(i)->Index;
        ASSERT_GE(winding, 0);
        const double i1 = r.run->PhasorV[static_cast<std::size_t>(winding)].Re;
        // Loaded, 5 V across 5 ohm draw 1 A from the second winding, which the ratio of 2 turns
        // into 0.5 A in the first.
        EXPECT_NEAR(i1, loaded ? 0.5 : 0.0, 1e-12);
        for (std::size_t s = 0; s < r.capture->Values.size(); ++s) {
            const auto& x = r.capture->Values[s];
            ASSERT_NEAR(x[row("N2")], x[row("N1")] / 2, 1e-9) << s;
            // Twice the first winding's current leaves the second winding.
            if (loaded) {
                ASSERT_NEAR(x[row("N2")] / 5, 2 * x[static_cast<std::size_t>(winding)], 1e-9) << s;
            }
        }
    }
}

TEST(IdealTransformer, RowsOfTheirOwnBesideAGroundedSource) {
    // A grounded source at the first winding's node keeps its own row.
    NetRun r = MakeEventRun("dt 1e-4\ntmax 0.001\nfreq 50\nV N1 0 10 0 50 -1\n", [](TSolverThread& run) {
        run.AddElement(std::make_unique<TSolverTrfIdeal>(
            run.Context(), Drawn("TRAFO_I3", {1}, {{"N1", "B", "C"}, {"0"}, {"X", "Y", "Z"}, {"0"}}),
            TBuildOptions{}));
    });
    // One row for the source and one for each of the transformer's three phases. The run is not
    // executed; the count is read as MakeEventRun leaves it.
    EXPECT_EQ(r.run->SourceRows, 4);
}

} // namespace solver_events_diode_trafo_test
