// A capacitor given its initial voltages and current (CAP_U0) discharging
// into a resistor: the current at t = 0 is the network's, -U0/R. A typed
// current the network cannot take is named at the start, with the
// network's and the one the run takes (the typed, as the engine takes it);
// the network's own current gives no note and a discharge that follows its
// closed form in the second order of the step.
#include "SolverRunFixture.h"

#include "solver/elements/SolverBranch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace solver_run_capacitor_start_test {

using namespace solvertest;

namespace {

constexpr double kC = 1e-6, kR = 10, kU0 = 100; // RC = 10 us

struct Result {
    double error = 0; // largest deviation from the closed form, of U0
    std::vector<std::string> warnings;
    std::string log;
};

Result Discharge(double dt, double typed) {
    TRunSettings base;
    base.Now = 1797206400;
    char step[40];
    std::snprintf(step, sizeof step, "%.17g", dt);
    const std::string net = "dt " + std::string(step) + "\ntmax 5e-5\nfreq 50\nR N1 0 10\n";
    auto run = std::make_unique<TSolverThread>(SettingsOf(net, base), "/tmp/case", 1);
    AddNetlist(*run, net);
    TDrawnData d = Drawn("CAP_U0", {kC, kU0, 0, typed}, {{"N1"}, {"0"}});
    d.Id = "C1";
    run->AddElement(std::make_unique<TSolverBranch>(run->Context(), d, TBuildOptions{}));
    auto cap = std::make_unique<TCapture>(run->Context());
    TCapture* capture = cap.get();
    run->AddElement(std::move(cap));
    run->Build();
    run->Execute();
    EXPECT_FALSE(run->Failed) << run->Log();
    Result r;
    int32_t row = -1;
    for (int i = 0; i < run->NodeList.Count(); ++i)
        if (run->NodeList.Get(i)->Name == "N1")
            row = run->NodeList.Get(i)->Index;
    for (std::size_t s = 0; s < capture->Values.size(); ++s) {
        const double want = kU0 * std::exp(-capture->Times[s] / (kR * kC));
        r.error = std::max(r.error, std::fabs(capture->Values[s][static_cast<std::size_t>(row)] - want) / kU0);
    }
    r.warnings = run->Warnings;
    r.log = run->Log();
    return r;
}

} // namespace

TEST(CapacitorStart, ATypedCurrentTheNetworkCannotTakeIsNamedAtTheStart) {
    for (double dt : {2e-6, 1e-6, 5e-7}) {
        const Result r = Discharge(dt, 0);
        std::printf("typed 0 A, dt %g s: error %.3e of U0\n", dt, r.error);
        const std::string line = "CAP_U0 C1: its initial current, 0 A, is not the current the network takes at t = 0 "
                                 "with its initial voltages, about -10 A: the run starts with the typed current";
        bool named = false;
        for (const std::string& w : r.warnings)
            named = named || w.rfind(line, 0) == 0;
        EXPECT_TRUE(named) << r.log;
        EXPECT_NE(r.log.find(line), std::string::npos);
    }
    // The network's own current: no note, and a start in the second order.
    double last = 0;
    for (double dt : {2e-6, 1e-6, 5e-7}) {
        const Result r = Discharge(dt, -kU0 / kR);
        std::printf("typed -10 A, dt %g s: error %.3e of U0\n", dt, r.error);
        EXPECT_TRUE(r.warnings.empty()) << r.log;
        if (last > 0) {
            EXPECT_GT(last / r.error, 3.0) << dt;
        }
        last = r.error;
    }
    EXPECT_LT(last, 1e-3);
}

} // namespace solver_run_capacitor_start_test
