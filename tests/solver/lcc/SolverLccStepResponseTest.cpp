// A line and a cable through each fitted model the built-in solver runs
// (JMarti and the universal line model), against the exact section: a
// 1000 V step held on phase 1 of the sending end, 400 ohm from phase 1 of
// the receiving end to ground, every other phase open. The reference is
// tests/tools/line_step_ref.py: the section's two-port from the textbook
// per-unit-length matrices (overhead_ref.py, cable_ref.py), inverted by the
// numerical Laplace transform; nothing of the program's fit or matrices.
#include "tests/solver/lcc/LccFixture.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>

namespace solver_lcc_step_response_test {

using namespace lcctest;

namespace {

constexpr double kDt = 1e-6;
constexpr double kE = 1000;
constexpr double kRl = 400;

std::vector<double> Reference(const std::string& name, const TSectionData& s, double T) {
    testsupport::TempDir dir;
    std::ostringstream task;
    task.precision(17);
    task << "{\"case\": \""
         << (testsupport::sourceDir() / "tests/linecable/fitting/cases" / (name + ".case")).string()
         << "\", \"kind\": \"" << (s.LineCablePipe == 1 ? "overhead" : "cable") << "\", \"length\": "
         << (s.LineCablePipe == 1 ? s.Length : s.Length / 1000.0) << ", \"E\": " << kE << ", \"rl\": " << kRl
         << ", \"dt\": " << kDt << ", \"T\": " << T << "}";
    testsupport::writeFile(dir / "task.json", task.str());
    std::string out;
    EXPECT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/line_step_ref.py").string(),
                                       (dir / "task.json").string()},
                                      &out, false),
              0)
        << out;
    std::vector<double> v;
    std::istringstream in(out);
    for (double t, x; in >> t >> x;)
        v.push_back(x);
    return v;
}

} // namespace

// The far end's voltage over six travel times of the line (and as many of
// the cable's), sample by sample: within 2.5 % of the step in root mean
// square over the whole record, within 1 % away from the wave fronts
// (which the transform's window and the run's step both round over a few
// microseconds), and within 3 % at the worst sample there.
TEST(StepResponse, FittedLineAndCableFollowTheExactSection) {
    const struct {
        const char* name;
        double T;
    } sections[] = {{"line3", 2e-3}, {"cable3", 1e-3}};
    for (const auto& sec : sections) {
        const TSectionData section = LoadSection(sec.name);
        const std::vector<double> ref = Reference(sec.name, section, sec.T);
        const long steps = std::lround(sec.T / kDt);
        ASSERT_EQ(ref.size(), static_cast<std::size_t>(steps + 1)) << sec.name;
        for (const uint8_t type : {uint8_t(2), uint8_t(5)}) {
            SCOPED_TRACE(std::string(sec.name) + (type == 2 ? ", JMarti" : ", universal line model"));
            FakeLcc lcc;
            UseSection(lcc, section, type);
            if (type == 2)
                FillJMarti(lcc);
            else
                FillULM(lcc);
            std::ostringstream net;
            net << "dt " << kDt << "\ntmax " << sec.T << "\nfreq 50\nE SA " << kE << "\nR RA 0 " << kRl << "\n";
            LccRun run;
            run.r.Start(net.str());
            run.r.Add(std::make_unique<TSolverLineLCC>(run.r.run->Context(), DrawnLcc(lcc),
                                                       BuildOptionsFor(TSolverClass::LineLCC), lcc));
            run.r.Build();
            run.r.run->Execute();
            ASSERT_FALSE(run.r.run->Failed) << run.r.run->Log();
            const std::vector<double>& times = run.r.capture->Times;
            // A front: the reference moves by more than 2 % of the step
            // over two samples, within three samples of this one.
            std::vector<bool> front(static_cast<std::size_t>(steps + 1), false);
            for (long n = 1; n < steps; ++n)
                if (std::fabs(ref[static_cast<std::size_t>(n + 1)] - ref[static_cast<std::size_t>(n - 1)]) > 0.02 * kE)
                    for (long m = std::max(0L, n - 3); m <= std::min(steps, n + 3); ++m)
                        front[static_cast<std::size_t>(m)] = true;
            double sum = 0, sumAway = 0, worst = 0, worstAt = 0;
            long count = 0, away = 0;
            for (std::size_t k = 0; k < times.size(); ++k) {
                const long n = std::lround(times[k] / kDt);
                if (n < 0 || n > steps)
                    continue;
                const double d = run.r.V(k, "RA") - ref[static_cast<std::size_t>(n)];
                sum += d * d;
                ++count;
                if (front[static_cast<std::size_t>(n)])
                    continue;
                sumAway += d * d;
                ++away;
                if (std::fabs(d) > worst)
                    worst = std::fabs(d), worstAt = times[k];
            }
            ASSERT_GT(count, steps / 2);
            ASSERT_GT(away, count / 2);
            const double rms = std::sqrt(sum / double(count)), rmsAway = std::sqrt(sumAway / double(away));
            EXPECT_LT(rms, 0.025 * kE) << "rms " << rms;
            EXPECT_LT(rmsAway, 0.01 * kE) << "rms away from the fronts " << rmsAway;
            EXPECT_LT(worst, 0.03 * kE) << "worst " << worst << " V at " << worstAt << " s";
            std::cout << sec.name << (type == 2 ? " JMarti" : " ULM") << ": rms " << rms / kE * 100
                      << " %, away from the fronts " << rmsAway / kE * 100 << " %, worst " << worst / kE * 100
                      << " % at " << worstAt << " s\n";
        }
    }
}

} // namespace solver_lcc_step_response_test
