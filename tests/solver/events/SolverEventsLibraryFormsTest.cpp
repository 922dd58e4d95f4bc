// Library components that run as the element they are a form of: the
// arresters of older circuits as the exponential arrester with its lowest
// current at 1 mA, against a Newton solution of the resistor and the
// arrester's power law; the phase selector as a measuring switch on its
// chosen phase; the series R-L-C branch whose values change in a frequency
// scan; the statistic and systematic switches acting once at their time.
#include "EventsFixture.h"

#include "tests/solver/DrawnCircuit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace solver_events_library_forms_test {

using namespace eventstest;
constexpr double kPi = std::numbers::pi;

namespace {

// i = 1000 A (v / 100 kV)^20: the points of one exponential segment.
constexpr double kVref = 1e5, kP = 1000, kQ = 20;

// The arrester's current above its lowest current of 1 mA, the straight
// line through the origin below.
double ArresterCurrent(double v) {
    // The voltage at which the power law reaches 1 mA: 1e5 * (1e-6)^(1/20), about 50.1 kV. kQ is a
    // double, so 1 / kQ is 0.05 and not an integer division.
    const double vmin = kVref * std::pow(1e-3 / kP, 1 / kQ);
    const double a = std::fabs(v);
    // Both pieces give 1 mA at vmin, so the curve has no jump. The law is taken of the magnitude
    // and the sign put back afterwards, since an even power would lose it.
    const double i = a < vmin ? 1e-3 * a / vmin : kP * std::pow(a / kVref, kQ);
    return v < 0 ? -i : i;
}

// The arrester's voltage behind a source of `e` and a resistor of `r`.
double Clamped(double e, double r) {
    // The arrester's current has the sign of its voltage, so the solution lies between zero and
    // the source's value, whichever sign that has.
    double lo = std::min(e, 0.0), hi = std::max(e, 0.0);
    // Bisection on v + r i(v) - e, which rises steadily with v and so has one zero. A positive
    // value means v is too high and moves the upper end. From a bracket of 200 kV, 200 halvings go
    // far beyond the resolution of a double, so no tolerance is needed.
    for (int k = 0; k < 200; ++k) {
        const double v = (lo + hi) / 2;
        (v + r * ArresterCurrent(v) - e > 0 ? hi : lo) = v;
    }
    return (lo + hi) / 2;
}

TRorazodComp* Arrester(drawn::DrawnCircuit& c, const std::string& support, int phases) {
    drawn::SupportDef def{{"V_ref", "Gap", "Columns", "I_mult", "V_mult", "Tol"}, {{"From", phases}, {"To", phases}},
                          true, true};
    // Of the supports used here, only MOVN has a seventh datum for the lowest current. The others
    // must come to the same 1 mA without being told.
    if (support == "MOVN")
        def.data.push_back("I_min");
    TRorazodComp* a = c.Load(support + ".sup", drawn::kNLin, def);
    const double data[] = {kVref, 0, 1, 1, 1, 0.02, 1e-3};
    // Runs to the component's own data count, so a support with six data takes the first six
    // values and leaves the 1e-3 unused. Data are numbered from 1, the array from 0.
    for (int i = 1; i <= a->DataCount(); ++i)
        a->SetDataValue(i, data[i - 1]);
    // With several phases the node's name gets a phase letter, giving NA, NB and NC as the netlist
    // of the test spells them; a single phase is plain N.
    drawn::DrawnCircuit::Name(a, 1, "N", phases > 1 ? 1 : 0);
    const double volts[] = {80e3, 90e3, 100e3, 110e3, 120e3};
    a->Nonlin.SetPointCount(5);
    for (int k = 0; k < 5; ++k) {
        // Values are numbered from 1, current before voltage: point k = 2 puts 1000 A in value 5
        // and 100 kV in value 6. Seventeen digits let the text give back the same double.
        a->Nonlin.SetValueText(2 * k + 1, QString::number(kP * std::pow(volts[k] / kVref, kQ), 'g', 17));
        a->Nonlin.SetValueText(2 * k + 2, QString::number(volts[k], 'g', 17));
    }
    return a;
}

double Node(const NetRun& r, std::size_t step, const std::string& name) {
    const int32_t row = r.Row(name);
    // A negative row stands for a node without an unknown of its own and is read as 0 V.
    return row < 0 ? 0.0 : r.capture->Values[step][static_cast<std::size_t>(row)];
}

} // namespace

TEST(LibraryForms, OlderArrestersClampAsTheExponentialArrester) {
    struct Case {
        const char* support;
        int phases;
    };
    for (const Case& k : {Case{"MOVN", 1}, Case{"MOV", 1}, Case{"MOV_3", 3}}) {
        SCOPED_TRACE(k.support);
        drawn::DrawnCircuit c;
        TRorazodComp* a = Arrester(c, k.support, k.phases);
        std::string net = "dt 2e-5\ntmax 0.02\nfreq 50\n";
        const std::string phase[] = {"NA", "NB", "NC"};
        for (int p = 0; p < k.phases; ++p) {
            const std::string n = k.phases > 1 ? phase[p] : "N";
            // An angle of -90 - 120 p degrees turns the source's cosine into sin(wt - 120 p), the
            // same wave the check below computes. Each phase has its own source and 50 ohm, so it
            // can be checked on its own.
            net += "V S" + std::to_string(p) + " 0 200e3 " + std::to_string(-90 - 120 * p) + " 50 0\nR S" +
                   std::to_string(p) + " " + n + " 50\n";
        }
        NetRun r = MakeEventRun(net, [&](TSolverThread& run) { run.AddElement(MakeSolverComp(run.Context(), *a)); });
        r.run->Execute();
        ASSERT_FALSE(r.run->Failed) << r.run->Log();
        // A three-phase arrester must be one compensated element with three phases, not three
        // separate elements.
        ASSERT_EQ(r.run->CompensatedElements.Count(), 1);
        EXPECT_EQ(r.run->CompensatedElements.Get(0)->NumPhases, k.phases);
        // From the first step: the sources start at t = 0.
        double peak = 0;
        for (std::size_t s = 1; s < r.capture->Times.size(); ++s) {
            const double t = r.capture->Times[s];
            for (int p = 0; p < k.phases; ++p) {
                const double e = 200e3 * std::sin(2 * kPi * 50 * t - 2 * kPi / 3 * p);
                const double v = Node(r, s, k.phases > 1 ? phase[p] : "N");
                // The allowed difference is 100 V, on a voltage clamped a little above 100 kV.
                ASSERT_NEAR(v, Clamped(e, 50), 1e-3 * kVref) << "phase " << p << " at " << t;
                peak = std::max(peak, std::fabs(v));
            }
        }
        // Clamped near the reference voltage, far below the source's peak.
        EXPECT_LT(peak, 110e3);
        // At the source's peak of 200 kV the arrester carries about 1.93 kA through the 50 ohm and
        // holds about 103.4 kV, between the two bounds. The lower bound shows that the arrester
        // was really driven into its steep part.
        EXPECT_GT(peak, 100e3);
    }
}

TEST(LibraryForms, PhaseSelectorMeasuresItsChosenPhase) {
    // Phases 1 to 3 exist on the node; 4 is the case that must be refused.
    for (int chosen = 1; chosen <= 4; ++chosen) {
        SCOPED_TRACE(chosen);
        drawn::DrawnCircuit c;
        TRorazodComp* sel = c.Load("SELECTN.sup", drawn::kSwitch, {{"Phases", "Phase"}, {{"ABC", 3}, {"N", 1}}, true});
        sel->SetDataValue(1, 3);
        sel->SetDataValue(2, chosen);
        // Asks for the current to be recorded, which the check of OutputNames at the end relies
        // on.
        sel->Output = 1;
        sel->Id = QStringLiteral("SEL1");
        drawn::DrawnCircuit::Name(sel, 1, "ABC", 1);
        drawn::DrawnCircuit::Name(sel, 2, "N");
        // The three sources are in phase and differ tenfold in amplitude, so the peak alone tells
        // which phase was picked. N is fed through the selector alone; its 1000 ohm load would
        // otherwise hold it at zero.
        const std::string net = "dt 1e-4\ntmax 0.01\nfreq 50\nV ABCA 0 10 -90 50 0\nV ABCB 0 100 -90 50 0\n"
                                "V ABCC 0 1000 -90 50 0\nR N 0 1000\n";
        if (chosen == 4) {
            // Its node has three phases.
            try {
                // The refusal has to come while the run is being made, before anything is
                // executed.
                MakeEventRun(net, [&](TSolverThread& run) { run.AddElement(MakeSolverComp(run.Context(), *sel)); });
                ADD_FAILURE() << "made a run";
            } catch (const ESolverError& e) {
                EXPECT_EQ(std::string(e.what()), "Phase selector SEL1 (SELECTN): the phase it selects, 4, is not one "
                                                 "of the 3 phases of its node ABC.");
            }
            continue;
        }
        NetRun r = MakeEventRun(net, [&](TSolverThread& run) { run.AddElement(MakeSolverComp(run.Context(), *sel)); });
        r.run->Execute();
        ASSERT_FALSE(r.run->Failed) << r.run->Log();
        // Phase 2, for example, gives 'A' + 1 and so node ABCB.
        const std::string source = std::string("ABC") + static_cast<char>('A' + chosen - 1);
        double peak = 0;
        for (std::size_t s = 0; s < r.capture->Times.size(); ++s) {
            ASSERT_NEAR(Node(r, s, "N"), Node(r, s, source), 1e-6 * 1000) << r.capture->Times[s];
            peak = std::max(peak, std::fabs(Node(r, s, "N")));
        }
        // Phases 1, 2 and 3 peak at 10, 100 and 1000 V. The quarter cycle of 5 ms is step 50, so a
        // sample falls on the peak.
        EXPECT_NEAR(peak, std::pow(10.0, chosen), 1e-3 * std::pow(10.0, chosen));
        // It records the current of its one phase.
        EXPECT_EQ(r.run->OutputNames, (std::vector<std::string>{"i: " + source + "-N"}));
    }
}

TEST(LibraryForms, SeriesRlcWhoseValuesChangeInAScan) {
    // R 1 ohm, L 10 mH, C 100 uF; from 275 Hz on 5 ohm, 1 mH, 10 uF.
    const double first[] = {1, 0.01, 100e-6}, next[] = {5, 0.001, 10e-6};
    // Draws the same branch from either support. Only RLC_F has the four further data, the change
    // frequency and the values that hold from there on.
    const auto branch = [](drawn::DrawnCircuit& c, const char* support) {
        const bool f = std::string(support) == "RLC_F";
        drawn::SupportDef def{{"R", "L_XOPT", "C_COPT"}, {{"From", 1}, {"To", 1}}, true};
        if (f)
            for (const char* n : {"F_nxt", "R_nxt", "L_nxt_XOPT", "C_nxt_COPT"})
                def.data.push_back(n);
        TRorazodComp* b = c.Load(std::string(support) + ".sup", drawn::kBranch, def);
        // In the drawing's units, millihenry and microfarad: 10 and 100 here are the 0.01 H and
        // 100e-6 F of `first`. RLC takes the first three values, RLC_F all seven.
        const double data[] = {1, 10, 100, 275, 5, 1, 10};
        for (int i = 1; i <= b->DataCount(); ++i)
            b->SetDataValue(i, data[i - 1]);
        b->Output = 1;
        drawn::DrawnCircuit::Name(b, 1, "N2");
        return b;
    };
    // The time domain knows only the first values.
    const std::string net = "dt 1e-5\ntmax 0.02\nfreq 50\nV N1 0 10 -90 50 0\nR N1 N2 10\n";
    std::vector<std::vector<float>> results;
    for (const char* support : {"RLC", "RLC_F"}) {
        drawn::DrawnCircuit c;
        TRorazodComp* b = branch(c, support);
        NetRun r = MakeEventRun(net, [&](TSolverThread& run) { run.AddElement(MakeSolverComp(run.Context(), *b)); });
        r.run->Execute();
        ASSERT_FALSE(r.run->Failed) << r.run->Log();
        results.push_back(r.run->Results);
    }
    // Two empty results would compare equal, so the run must first be seen to have recorded
    // something.
    ASSERT_GT(results[0].size(), 1000u);
    // Exact equality: in a time run the extra data of RLC_F must not touch the arithmetic at all.
    EXPECT_EQ(results[0], results[1]);

    // A scan of 50 to 500 Hz: the branch's current 10 / (10 + Z) with the
    // values of each frequency.
    drawn::DrawnCircuit c;
    TRorazodComp* b = branch(c, "RLC_F");
    // Here the source is a plain cosine that is already on before t = 0, unlike the one of the
    // time runs, which starts from zero.
    NetRun r = MakeEventRun("dt 1e-5\ntmax 0.02\nfreq 50\nV N1 0 10 0 50 -1\nR N1 N2 10\n",
                            [&](TSolverThread& run) { run.AddElement(MakeSolverComp(run.Context(), *b)); },
                            solvertest::ScanSettings(50, 500, 50, 0, 1));
    r.run->Execute();
    ASSERT_FALSE(r.run->Failed) << r.run->Log();
    ASSERT_EQ(r.run->ResultRows, 10);
    ASSERT_EQ(r.run->OutputNames, (std::vector<std::string>{"i: N2-"}));
    for (int k = 0; k < 10; ++k) {
        const double f = 50.0 * (k + 1);
        // The scan passes over 275 Hz itself: 250 Hz still takes the first values, 300 Hz the next
        // ones.
        const double* v = f >= 275 ? next : first;
        const double w = 2 * kPi * f;
        // At 50 Hz the inductor gives 3.14 ohm and the capacitor -31.83 ohm, so z is 1 - j28.69
        // and the current 10 / |11 - j28.69|, about 0.325 A.
        const std::complex<double> z(v[0], w * v[1] - 1 / (w * v[2]));
        const double want = std::abs(10.0 / (10.0 + z));
        // With one output a row, row k starts at k * OutputCount. The tolerance is relative
        // because the results are stored in single precision and the current varies over the scan.
        EXPECT_NEAR(r.run->Results[static_cast<std::size_t>(k * r.run->OutputCount)], want, 1e-5 * want) << f;
    }
}

TEST(LibraryForms, StatisticAndSystematicSwitchesActOnceAtTheirTime) {
    // `change` is the digit the log prints for the new state, 1 closed and 0 open. `at` is when
    // the switch really acts, which for an opening can be later than its set time. An empty
    // `master` means that no second switch is drawn.
    struct Case {
        const char* name;
        const char* support;
        std::vector<double> data;
        std::vector<double> master; // a master switch's data, between M1 and M2
        const char* change;
        double at;
        const char* message;
    };
    // The times in the messages follow from the data. A sweep ends at its start plus NSTEP - 1
    // increments: 0.007 + 9 * 0.001 = 0.016 s and 0.003 + 9 * 0.001 = 0.012 s. The slave adds its
    // own 0.002 s to its master's 0.005 s and closes at 0.007 s.
    const Case cases[] = {
        {"ClosingStatistic", "SW_STAT", {0, 0.005, 0.001, 0, 0, 1}, {}, "1", 0.005,
         "Statistic switch S1 (N1-N2) closes at 0.005 s, its mean time: the built-in solver runs the case once, "
         "not as a statistic study. For a statistic study in the built-in solver, give the switch's time a random law "
         "in the Variables, such as NORMAL(0.005, 0.001) for its mean time and deviation, and set #Simulations above 1."},
        // The current of the resistive load passes zero at 15 ms.
        {"OpeningStatistic", "SW_STAT", {0, 0.006, 0.001, 0, 0, 0}, {}, "0", 0.015,
         "Statistic switch S1 (N1-N2) opens at 0.006 s, its mean time: the built-in solver runs the case once, "
         "not as a statistic study. For a statistic study in the built-in solver, give the switch's time a random law "
         "in the Variables, such as NORMAL(0.006, 0.001) for its mean time and deviation, and set #Simulations above 1."},
        {"Systematic", "SW_SYST", {0, 0.007, 0.001, 10}, {}, "1", 0.007,
         "Systematic switch S1 (N1-N2) closes at 0.007 s, the first time of its series: the built-in solver runs "
         "the case once, not as a systematic study. For a systematic study in the built-in solver, give the switch's "
         "time a sweep in the Variables, such as @LIN 0.007 0.016 with #Simulations 10."},
        {"SlaveOfAMaster", "SW_STAT", {2, 0.002, 0.001, 0, 0, 1}, {1, 0.005, 0.001, 0, 0, 1}, "1", 0.007,
         "Statistic switch S1 (N1-N2) closes at 0.007 s, its master's time plus its own: the built-in solver runs "
         "the case once, not as a statistic study. For a statistic study in the built-in solver, give the switch's "
         "time a random law in the Variables, such as NORMAL(0.007, 0.001) for its mean time and deviation, and set "
         "#Simulations above 1."},
        // The older single forms keep their times elsewhere and have no master.
        {"OlderStatistic", "STATSWIT", {0, 0.004, 0.001, 5, 0}, {}, "1", 0.004,
         "Statistic switch S1 (N1-N2) closes at 0.004 s, its mean time: the built-in solver runs the case once, "
         "not as a statistic study. For a statistic study in the built-in solver, give the switch's time a random law "
         "in the Variables, such as NORMAL(0.004, 0.001) for its mean time and deviation, and set #Simulations above 1."},
        {"OlderSystematic", "SYSTSWIT", {0.003, 0.001, 10}, {}, "1", 0.003,
         "Systematic switch S1 (N1-N2) closes at 0.003 s, the first time of its series: the built-in solver runs "
         "the case once, not as a systematic study. For a systematic study in the built-in solver, give the switch's "
         "time a sweep in the Variables, such as @LIN 0.003 0.012 with #Simulations 10."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        drawn::DrawnCircuit c;
        const std::string support = k.support;
        // Two independent choices: `stat` picks the statistic or systematic kind, `older` the
        // single forms that have two nodes instead of four.
        const bool stat = support == "SW_STAT" || support == "STATSWIT";
        const bool older = support == "STATSWIT" || support == "SYSTSWIT";
        const auto draw = [&](const std::vector<double>& data, const char* id, const char* from, const char* to) {
            std::vector<const char*> names = stat ? std::vector<const char*>{"Type", "T", "Dev", "Ie", "Distrib", "Closing"}
                                                  : std::vector<const char*>{"Type", "T", "INCT", "NSTEP"};
            // The older forms lay out their data differently. SYSTSWIT has no Type, so its time is
            // datum 1 and not datum 2, and each name list must match the order of the case's data.
            if (support == "STATSWIT")
                names = {"Type", "T", "Dev", "Ie", "Margin"};
            else if (support == "SYSTSWIT")
                names = {"T", "INCT", "NSTEP"};
            TRorazodComp* s = c.Load(support + ".sup", stat ? drawn::kStat : drawn::kSyst,
                                     {names,
                                      older ? std::vector<drawn::NodeDef>{{"From", 1}, {"To", 1}}
                                            : std::vector<drawn::NodeDef>{
                                                  {"From", 1}, {"To", 1}, {"Master_1", 1}, {"Master_2", 1}},
                                      true});
            for (std::size_t i = 0; i < data.size(); ++i)
                s->SetDataValue(static_cast<int>(i) + 1, data[i]);
            s->Id = QString::fromLatin1(id);
            drawn::DrawnCircuit::Name(s, 1, from);
            drawn::DrawnCircuit::Name(s, 2, to);
            // Nodes 3 and 4 name the two ends of the master. In SlaveOfAMaster the switch S2 lies
            // between M1 and M2; in the other cases nothing does, and the switch must go by its
            // own time.
            if (!older) {
                drawn::DrawnCircuit::Name(s, 3, "M1");
                drawn::DrawnCircuit::Name(s, 4, "M2");
            }
            return s;
        };
        // The slave comes first in the list and so joins the run before its master. Its time
        // therefore has to be worked out from a switch that is added after it.
        std::vector<TRorazodComp*> switches = {draw(k.data, "S1", "N1", "N2")};
        if (!k.master.empty())
            switches.push_back(draw(k.master, "S2", "M1", "M2"));
        // The resistors at M1 and M2 tie these nodes to ground also in the cases without a master
        // switch.
        NetRun r = MakeEventRun("dt 1e-5\ntmax 0.02\nfreq 50\nV N1 0 100 0 50 -1\nR N2 0 10\nR M1 0 10\nR M2 0 10\n",
                                [&](TSolverThread& run) {
                                    for (const TRorazodComp* s : switches)
                                        run.AddElement(MakeSolverComp(run.Context(), *s));
                                });
        r.run->Execute();
        ASSERT_FALSE(r.run->Failed) << r.run->Log();
        // The whole text is compared, including the computed times and the advice, so a change of
        // wording has to be made here as well.
        EXPECT_NE(std::find(r.run->Messages.begin(), r.run->Messages.end(), k.message), r.run->Messages.end())
            << (r.run->Messages.empty() ? std::string("no message") : r.run->Messages.front());
        const std::string log = r.run->Log();
        const std::string line = std::string("Switch N1-N2 change state to ") + k.change + " at ";
        const auto found = log.find(line);
        ASSERT_NE(found, std::string::npos) << log;
        // The time follows directly after the matched text, so stod reads it from there. 1e-7 s is
        // a hundredth of a step: the logged instant must be finer than the time grid.
        EXPECT_NEAR(std::stod(log.substr(found + line.size())), k.at, 1e-7);
        // Looks for a second change to the same state. A change back to the other state would show
        // in the voltages checked below.
        EXPECT_EQ(log.find(line, found + 1), std::string::npos) << "acts once";
        // The load sees the source only while the switch is closed.
        for (std::size_t s = 0; s < r.capture->Times.size(); ++s) {
            const double t = r.capture->Times[s];
            // Before the change the switch is in the opposite state. For the opening at 15 ms, t =
            // 10 ms compares false with false and counts as closed, t = 18 ms compares false with
            // true and counts as open.
            const bool closed = (k.change[0] == '1') == (t > k.at + 1e-5);
            // Leaves out two steps on either side of the change, where the captured value may
            // belong to either state.
            if (std::fabs(t - k.at) > 2e-5) {
                ASSERT_NEAR(Node(r, s, "N2"), closed ? Node(r, s, "N1") : 0.0, 1e-3) << t;
            }
        }
    }
}

} // namespace solver_events_library_forms_test
