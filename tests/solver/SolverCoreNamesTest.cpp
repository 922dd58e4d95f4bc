// Support names to kinds and log names, and the workspace's event list and
// ring buffers against values the test computes itself.
#include "solver/CompNames.h"
#include "solver/WorkSpace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace solver_core_names_test {

using namespace rz::solver;
using enum TCompName;

TEST(SolverNames, EverySupportNameGivesItsKind) {
    struct Case {
        const char* name;
        TCompName kind;
        const char* text;
    };
    // Folder, extension and case do not matter; names with their own kind.
    const Case cases[] = {
        {"inductor.sup", cnIND_RP, "cnIND_RP"},   {"IND_RP", cnIND_RP, "cnIND_RP"},
        {"C:\\lib\\Capacito.SUP", cnCAP_RS, "cnCAP_RS"}, {"RLC_3", cnRLC, "cnRLC"},
        {"/usr/share/lib/AC3PH.SUP", cnAC3PH, "cnAC3PH"}, {"probe_v", cnProbe_V, "cnProbe_V"},
        {"MultiMass.sup", cnMultiMass, "cnMultiMass"}, {"BCTRAN3", cnBCTRAN, "cnBCTRAN"},
        {"TRAFO_S", cnSATTRAFO, "cnSATTRAFO"},     {"SATTRAFO1", cnSATTRAFO, "cnSATTRAFO"},
        {"TRAFO_I", cnTRFIDEAL1, "cnTRFIDEAL1"},   {"TRAFO_I3", cnTRFIDEAL3, "cnTRFIDEAL3"},
        {"SWITCHTC", cnTSWITCH, "cnTSWITCH"},      {"VALVE", cnSW_VALVE, "cnSW_VALVE"},
        {"TACSSWIT", cnSW_TACS, "cnSW_TACS"},      {"UM_8", cnUM, "cnUM"},
        {"LF_TQ", cnLF, "cnLF"},                   {"WRITEMONTECARLO", cnExtract, "cnExtract"},
        {"packer", cnSimpleScript, "cnSimpleScript"}, {"HARMONICS", cnPhasor, "cnPhasor"},
        {"W1RELAY87TT", cnRelay, "cnRelay"},       {"LCC_", cnLCC_, "cnLCC_"},
        {"LINERL012", cnLINERL012, "cnLINERL012"}, {"STANDLERF", cnSTANDLERF, "cnSTANDLERF"},
        {"rlc_phasor.sup", cnRLC_PHASOR, "cnRLC_PHASOR"}, {"a.b/RLCD3.x.sup", cnUnknown, "cnUnknown"},
        {"dir.x/RLCD3.sup", cnRLCD3, "cnRLCD3"},   {"LINEPI_6", cnLINEPI_6, "cnLINEPI_6"},
        {"IM", cnUnknown, "cnUnknown"},            {"", cnUnknown, "cnUnknown"},
        {"RESISTOR.", cnRESISTOR, "cnRESISTOR"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SupportNameToCompName(c.name), c.kind) << c.name;
        EXPECT_EQ(CompNameText(SupportNameToCompName(c.name)), c.text) << c.name;
    }
}

TEST(SolverNames, EnumerationNamesAndCount) {
    EXPECT_EQ(CompNameText(static_cast<TCompName>(91)), "scSW_Extra1");
    EXPECT_EQ(CompNameText(cnTACS), "cnTACS");
    EXPECT_EQ(static_cast<int>(cnTACS), 135);
    EXPECT_EQ(static_cast<int>(cnLF), 128);
    // Every kind named "cn" + a support name maps back to itself.
    int roundTrips = 0;
    for (int i = 0; i < kCompNameCount; ++i) {
        const auto kind = static_cast<TCompName>(i);
        std::string text(CompNameText(kind));
        ASSERT_FALSE(text.empty());
        const TCompName back = SupportNameToCompName(text.substr(2));
        if (back == kind)
            ++roundTrips;
        else
            EXPECT_EQ(back, cnUnknown) << text; // reserves and constructor-set kinds
    }
    EXPECT_EQ(roundTrips, 108);
}

TEST(SolverEvents, EqualTimesPutTheNewestFirst) {
    TSubscriptionList list;
    EXPECT_EQ(list.AddSorted({nullptr, 1, 0.5}), 0);
    EXPECT_EQ(list.AddSorted({nullptr, 2, 0.25}), 0);
    EXPECT_EQ(list.AddSorted({nullptr, 3, 0.5}), 1);
    EXPECT_EQ(list.AddSorted({nullptr, 4, 1.0}), 3);
    std::vector<int> order;
    for (int i = 0; i < list.Count(); ++i)
        order.push_back(list.Get(i).Index);
    EXPECT_EQ(order, (std::vector<int>{2, 3, 1, 4}));
}

namespace {

struct Sink : TMessageSink {
    std::vector<std::string> lines;
    void Message(std::string_view t) override { lines.emplace_back(t); }
};

// A buffer of 7 samples of y(n) = f(n) for n = 0..count-1, so the newest is
// f(count - 1) and the positions have wrapped.
TRingBuffer Filled(double (*f)(double), int count, Sink* sink = nullptr) {
    TRingBuffer b(7, 0.125, sink);
    for (int n = 0; n < count; ++n)
        b.SetNext(true, f(n));
    return b;
}

double Constant(double) { return 4.5; }
double Line(double n) { return 2.0 - 0.75 * n; }
double Parabola(double n) { return 0.5 * n * n - 3 * n + 1; }

} // namespace

TEST(SolverRingBuffer, DelayedIsExactOnPolynomialsAcrossTheWrap) {
    const int count = 17; // newest at n = 16, Pos wrapped twice
    const double dt = 0.125;
    struct Case {
        double (*f)(double);
        uint8_t mode;
    };
    const Case cases[] = {{Constant, 0}, {Constant, 1}, {Constant, 2}, {Line, 1}, {Line, 2}, {Parabola, 2}};
    for (const Case& c : cases) {
        TRingBuffer b = Filled(c.f, count);
        for (double steps : {0.0, 0.3, 1.0, 2.6, 4.0}) {
            const double want = c.f(count - 1 - steps);
            EXPECT_NEAR(b.Delayed(c.mode, steps * dt), want, 1e-12) << int(c.mode) << " " << steps;
        }
    }
    TRingBuffer line = Filled(Line, count);
    // Nearest sample: the newer one up to half a step, the older beyond.
    EXPECT_DOUBLE_EQ(line.Delayed(0, 1.5 * dt), Line(count - 2));
    EXPECT_DOUBLE_EQ(line.Delayed(0, 1.51 * dt), Line(count - 3));
    EXPECT_DOUBLE_EQ(line.Delayed(1, 0.5 * dt), (Line(count - 1) + Line(count - 2)) / 2);
    EXPECT_EQ(line.Delayed(3, 0.0), 0.0);
    // k = Pos + 1 reads the last slot of the array.
    EXPECT_DOUBLE_EQ(line.Delayed(0, (line.Pos + 1) * dt), line.Items[6]);
}

TEST(SolverRingBuffer, TooLongDelayIsReportedOnceAndReadsTheOldest) {
    Sink sink;
    TRingBuffer b = Filled(Line, 20, &sink);
    // Mode 2 needs two samples behind the one 5.5 steps back: too long for 7.
    EXPECT_DOUBLE_EQ(b.Delayed(2, 5.5 * 0.125), Line(19 - 6));
    EXPECT_DOUBLE_EQ(b.Delayed(0, 9 * 0.125), Line(19 - 6));
    EXPECT_DOUBLE_EQ(b.Delayed(1, 6.5 * 0.125), Line(19 - 6));
    // Within reach: no further notice, exact values.
    EXPECT_DOUBLE_EQ(b.Delayed(2, 4.5 * 0.125), Line(19 - 4.5));
    EXPECT_DOUBLE_EQ(b.Delayed(0, 6 * 0.125), Line(19 - 6));
    EXPECT_EQ(sink.lines, std::vector<std::string>{"Too long time delay"});
    TRingBuffer tiny(1, 0.1);
    EXPECT_EQ(tiny.Size, 3);
}

TEST(SolverRingBuffer, PredictedAndTimeToReach) {
    const double dt = 0.125;
    TRingBuffer line = Filled(Line, 12); // newest Line(11) = -6.25, falling 0.75 a step
    TRingBuffer para = Filled(Parabola, 12);
    for (double steps : {0.0, 0.4, 2.0, -1.5}) {
        EXPECT_NEAR(line.Predicted(1, steps * dt), Line(11 + steps), 1e-12);
        EXPECT_NEAR(line.Predicted(2, steps * dt), Line(11 + steps), 1e-12);
        EXPECT_NEAR(para.Predicted(2, steps * dt), Parabola(11 + steps), 1e-12);
        EXPECT_DOUBLE_EQ(para.Predicted(0, steps * dt), Parabola(11));
        EXPECT_EQ(para.Predicted(5, steps * dt), 0.0);
    }
    // Line reaches -7 after one step; mode 2 agrees with mode 1 on a line.
    EXPECT_NEAR(line.TimeToReach(1, -7.0), 1.0 * dt, 1e-12);
    EXPECT_NEAR(line.TimeToReach(2, -7.0), 1.0 * dt, 1e-12);
    EXPECT_EQ(line.TimeToReach(1, 0.0), kNoCrossing); // crossing lies behind
    EXPECT_EQ(line.TimeToReach(0, -7.0), kNoCrossing);
    EXPECT_EQ(Filled(Constant, 9).TimeToReach(1, 5.0), kNoCrossing);
    // Parabola 0.5n²-3n+1 at n = 11 is 28.5 rising; it reaches 46.5 at n = 13.
    EXPECT_NEAR(para.TimeToReach(2, 46.5), 2 * dt, 1e-12);
    EXPECT_EQ(para.TimeToReach(2, -10.0), kNoCrossing); // its minimum is -3.5
}

TEST(SolverRingBuffer, BlendPendingAndPushAll) {
    TRingBuffer a(4, 1.0);
    TRingBuffer b(5, 1.0);
    TRingBuffers list;
    list.Add(&a);
    list.Add(&b);
    a.SetNext(true, 2.0);
    b.SetNext(true, -1.0);
    a.SetNext(false, 10.0);
    b.SetNext(false, 3.0);
    list.BlendPending(1.0);
    EXPECT_EQ(a.Pending, 10.0);
    EXPECT_EQ(b.Pending, 3.0);
    list.BlendPending(0.0);
    EXPECT_EQ(a.Pending, 2.0);
    EXPECT_EQ(b.Pending, -1.0);
    a.Pending = 7.0;
    list.PushAll();
    EXPECT_EQ(a.Newest(), 7.0);
    EXPECT_EQ(a.Back(1), 2.0);
    EXPECT_EQ(b.Newest(), -1.0);
    EXPECT_EQ(b.Pos, 2);
}

}  // namespace solver_core_names_test
