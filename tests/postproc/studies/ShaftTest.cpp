// The shaft study: rainflow counting and the extremes of its edge cases,
// the S-N curve's corners, the loss of life against a script written from
// the study's steps, METRIC and ENGLISH reports against goldens, and the
// program going on after a study that counts no cycle or breaks the shaft.
#include "postproc/studies/Shaft.h"
#include "tests/postproc/studies/FittingSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>

namespace shaft_test {

namespace fs = std::filesystem;

namespace {

using Cycles = std::vector<std::pair<double, double>>;

Cycles rainflow(std::vector<double> e)
{
    std::vector<double> s, r;
    pp::RAINFLOW(e, s, r);
    Cycles c;
    for (std::size_t k = 0; k < s.size(); ++k)
        c.push_back({s[k], r[k]});
    return c;
}

std::vector<double> extremes(std::vector<double> t)
{
    std::vector<double> e;
    if (!pp::shaftExtremes(t, 1.0, e))
        return {};
    return e;
}

const char* const kMetric = "GEN-LP\nMETRIC \n  689.4757\n      0.30\n      0.05\n       2.0\n       1.2\n       1.1\n";
const char* const kEnglish = "GEN-LP\nENGLISH\n     100.0\n      12.0\n       2.0\n       2.0\n       1.2\n       1.1\n";

} // namespace

TEST(ShaftStudy, RainflowAndExtremes)
{
    EXPECT_EQ(rainflow({0, 10, 5, 8, 2}), (Cycles{{6.5, 1.5}, {6, 4}}));
    EXPECT_EQ(rainflow({0, 10, 2}), Cycles{});   // three extremes from the start: nothing counted
    EXPECT_EQ(rainflow({0, 10, 2, 9}), Cycles{}); // no qualifying triple: the residue stays uncounted

    // Points 2 to 20 inside the band round 100: the search starts at point 20, set to 100.
    std::vector<double> t{100};
    for (int i = 2; i <= 20; ++i)
        t.push_back(i % 2 ? 100.9 : 99.1);
    for (double v : {110.0, 90.0, 105.0, 95.0})
        t.push_back(v);
    std::vector<double> e;
    ASSERT_TRUE(pp::shaftExtremes(t, 2.0, e));
    EXPECT_EQ(t[19], 100.0);
    EXPECT_EQ(e, (std::vector<double>{220, 180, 210, 190}));

    const struct {
        std::vector<double> t, e;
    } last[] = {
        {{0, 10, 5, 8, 8}, {10, 5, 8}},     // a last point that goes on past the peak replaces it
        {{0, 10, 5, 8, 3}, {10, 5, 8, 3}},  // one that turns back is a new extreme
        {{0, 10, 10, 10}, {10, 10}},         // no earlier extreme: the last point is appended
        {{5, 5.01, 5.02}, {}},                // never leaves the band
        {{1, 2, 3, 4}, {}},                   // no turning point
    };
    for (const auto& c : last)
        EXPECT_EQ(extremes(c.t), c.e);
}

TEST(ShaftStudy, CornersOfTheSnCurve)
{
    const double Se = 20, Su = 80, K = 2;
    const double B = std::log10(Se) + 0.4761126 * std::log10(Su / Se);
    const double s1000 = std::pow(10.0, B);
    EXPECT_NEAR(pp::cyclesToFailure(s1000, Se, Su, K), 1000, 1000 * 1e-6);
    EXPECT_NEAR(pp::cyclesToFailure(Se / K, Se, Su, K), 1e6, 1e6 * 1e-12);
    EXPECT_EQ(pp::cyclesToFailure(Su, Se, Su, K), 0.5);
    EXPECT_EQ(pp::cyclesToFailure(Su * 2, Se, Su, K), 0.5);
    EXPECT_EQ(pp::cyclesToFailure(Se / K * 0.999, Se, Su, K), 0);
    // SA 100 kpsi: SU 150, SE 42.5; a cycle of mean 0 below 42.5/sqrt(3)/K adds nothing.
    const double limit = 42.5 / std::sqrt(3.0) / K;
    const pp::Damage d = pp::fatigueDamage(100, K, {0, 0}, {limit * 0.99, limit * 1.01});
    EXPECT_EQ(d.noFatigue, 1);
    EXPECT_GT(d.D, 0);
    EXPECT_EQ(pp::fatigueDamage(100, K, {1000}, {1}).breaking, 1);
}

TEST(ShaftStudy, LossOfLifeOfADecayingTorqueAgainstTheStepsScript)
{
    testsupport::TempDir dir;
    std::vector<double> torque;
    std::string text;
    for (int q = 0; q < 3000; ++q) {
        const double v = 2.0 + 1.7 * std::exp(-q / 700.0) * std::sin(q / 4.3) + 0.3 * std::sin(q / 1.7);
        torque.push_back(v);
        char b[40];
        std::snprintf(b, sizeof b, "%.17g\n", v);
        text += b;
    }
    testsupport::writeFile(dir / "torque.txt", text);
    const double SA = 100, DE = 0.5, DI = 0.1, K = 2.2;
    std::string out;
    ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/shaft_ref.py").string(), "100", "0.5",
                                       "0.1", "2.2", (dir / "torque.txt").string()},
                                      &out),
              0)
        << out;
    const double want = std::stod(out);
    std::vector<double> e, s, r;
    ASSERT_TRUE(pp::shaftExtremes(torque, pp::stressFactor(DE, DI), e));
    pp::RAINFLOW(e, s, r);
    ASSERT_GT(s.size(), 100u);
    const pp::Damage d = pp::fatigueDamage(SA, K, s, r);
    ASSERT_EQ(d.breaking, 0);
    ASSERT_GT(want, 0);
    EXPECT_LE(std::fabs(100 * d.D - want), 1e-12 * want) << 100 * d.D << " against " << want;
}

// The program over the generated torque with shaft data files; the
// commands come from run.txt.
struct ShaftRun {
    testsupport::TempDir dir;
    std::optional<fittest::ProgramRun> run;

    ShaftRun(const std::string& commands, const std::vector<std::pair<std::string, std::string>>& files)
    {
        fittest::generate("gen_pl4.py", {"shaft_torque", dir.path().string()});
        for (const auto& [name, body] : files)
            testsupport::writeFile(dir / name, body);
        run.emplace(dir.path(), "shaft_torque.pl4", commands);
    }
    std::string screen() const { return run->h.out.str(); }
    const pp::Session& session() const { return run->s; }
};

TEST(ShaftStudy, MetricAndEnglishReports)
{
    for (const auto& [units, data] : {std::pair{"metric", kMetric}, std::pair{"english", kEnglish}}) {
        ShaftRun r("SHAFT\n#1\nGO\nnope.dat\nshaft." + std::string(units) + ".dat\n",
                   {{"shaft." + std::string(units) + ".dat", data}});
        ASSERT_TRUE(fs::exists(r.dir / ("shaft." + std::string(units) + ".out"))) << r.screen();
        fittest::golden(std::string("shaft/") + units + ".out",
                        testsupport::readFile(r.dir / ("shaft." + std::string(units) + ".out")));
        EXPECT_NE(r.screen().find("THE FILE nope.dat"), std::string::npos) << r.screen();
        EXPECT_NE(r.screen().find(std::string(units) == "metric" ? "murvain.log and in shaft.metric.out"
                                                                  : "murvain.logand in shaft.english.out"),
                  std::string::npos)
            << r.screen();
    }
}

TEST(ShaftStudy, NoCycleOrABreakingCycleEndOnlyTheStudy)
{
    // A tiny shaft breaks at its first cycle; the first 3 ms hold three extremes and no cycle.
    const char* const thin = "THIN\nMETRIC \n  689.4757\n     0.010\n     0.000\n       2.0\n       1.0\n       1.0\n";
    ShaftRun r("SHAFT\n#1\nGO\nthin.dat\nTIME 0 0.003\nnoname\nthin2.dat\nSET NOGNU = 0\n",
               {{"thin.dat", thin}, {"thin2.dat", thin}});
    const std::string screen = r.screen();
    EXPECT_NE(screen.find(" causes the break of the shaft."), std::string::npos) << screen;
    EXPECT_EQ(r.session().set.NOGNU, 0) << screen; // the command after the studies ran
    const std::string report = testsupport::readFile(r.dir / "thin.out");
    EXPECT_NE(report.find(" Cycle parameters:"), std::string::npos) << report;
    EXPECT_NE(screen.find("THE FILE noname"), std::string::npos) << screen;
    EXPECT_NE(testsupport::readFile(r.dir / "thin2.out").find(" Not cycles identified by rainbow"), std::string::npos);
    // A data file that leaves no section: a message and no file.
    ShaftRun bad("SHAFT\n#1\nGO\nflat.dat\nSET NOGNU = 0\n",
                 {{"flat.dat", "FLAT\nMETRIC \n 100\n 0.1\n 0.2\n 1\n 1\n 1\n"}});
    EXPECT_NE(bad.screen().find("does not read"), std::string::npos) << bad.screen();
    EXPECT_FALSE(fs::exists(bad.dir / "flat.out"));
    EXPECT_EQ(bad.session().set.NOGNU, 0);
    EXPECT_EQ(pp::shaftOutputName("a.b.dat"), "a.b.out");
    EXPECT_EQ(pp::shaftOutputName("shaftdata"), "shaftdata.out");
}

}  // namespace shaft_test
