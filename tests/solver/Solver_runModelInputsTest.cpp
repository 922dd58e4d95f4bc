// A model input of its support file's signal kind drawn onto a control
// block's output reads that block's signal and leaves it to every other
// reader; an input that names a signal nothing writes stops the run before
// it starts, naming the model and the input.
#include "Solver_runFixture.h"

#include "model/components/Model.h"
#include "tests/solver/LibraryProject.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace solver_run_model_inputs_test {

namespace fs = std::filesystem;
using namespace rz;
using P = libproject::TLibraryProject;

namespace {

std::string Tool(const char* name) { return (testsupport::binaryDir() / "tools" / name / name).string(); }

// A constant control signal of `amp` from the start, its output at `at`.
TRorazodComp* Constant(P& p, const char* id, double amp, QPoint at)
{
    TRorazodComp* c = p.Add("DC_01", id, {amp, -1, 1000}, at);
    P::Unnamed(c);
    return c;
}

// The model's three-phase input terminal 1 onto `out`'s output terminal,
// both named `name`: phase A is `out`'s signal; phases B and C read
// constants of `b` and `c` named with their phase letters.
void Feed(P& p, TRorazodComp* model, TRorazodComp* out, int outNode, const char* name, double b, double c)
{
    P::Unnamed(model);
    P::Put(model, 1, P::At(out, outNode));
    P::Name(out, outNode, name);
    P::Name(model, 1, name);
    int k = 0;
    for (const double v : {b, c}) {
        const std::string id = std::string(name) + static_cast<char>('B' + k);
        TRorazodComp* dc = Constant(p, id.c_str(), v, {-400, 200 * ++k});
        P::Name(dc, 1, id.c_str());
    }
}

// The column of a recorded variable whose second name is `name`.
int Column(const solvertest::StoreDump& d, const std::string& name)
{
    for (std::size_t i = 0; i < d.bus2.size(); ++i)
        if (d.bus2[i].substr(0, d.bus2[i].find_last_not_of(' ') + 1) == name)
            return static_cast<int>(i);
    return -1;
}

struct TCase {
    const char* name;
    std::function<void(P&)> draw;
    // Given the plot file's rows; null where the run is to be refused.
    std::function<void(const solvertest::StoreDump&)> check;
    const char* refusal; // words the refusal holds
};

} // namespace

TEST(ModelInputs, ASignalInputReadsTheBlockItIsDrawnOnAndOverwritesNothing)
{
    const TCase cases[] = {
        {"CAR2POL on a SUM2 of 3 + 1",
         [](P& p) {
             TRorazodComp* a = Constant(p, "A", 3, {0, 0});
             TRorazodComp* b = Constant(p, "B", 1, {0, 200});
             TRorazodComp* sum = p.Add("SUM2", "SUM", {}, {200, 100});
             P::Unnamed(sum);
             P::Put(a, 1, P::At(sum, 1));
             P::Put(b, 1, P::At(sum, 2));
             TRorazodComp* probe = p.Add("PROBE_T", "PT", {}, {400, 400});
             P::Unnamed(probe);
             P::Put(probe, 1, P::At(sum, 3));
             auto* pol = dynamic_cast<TRorazodModel*>(p.Add("CAR2POL", "POL", {}, {400, 100}));
             ASSERT_NE(pol, nullptr);
             ASSERT_EQ(pol->GetNode(1)->Kind, 8);  // the support file's kind, as drawn
             Feed(p, pol, sum, 3, "S", 5, -2);
             pol->RecordText = QByteArray("MAG[1] AS MAG1\r\nMAG[2] AS MAG2\r\nMAG[3] AS MAG3\r\nRE[1] AS RE1");
         },
         [](const solvertest::StoreDump& d) {
             const int re = Column(d, "RE1"), s = Column(d, "SA");
             ASSERT_TRUE(re >= 0 && s >= 0) << d.text;
             ASSERT_GT(d.y.size(), 2u) << d.text;
             for (std::size_t k = 1; k < d.y.size(); ++k) {
                 EXPECT_DOUBLE_EQ(d.y[k][static_cast<std::size_t>(s)], 4) << "the SUM2's probe at row " << k;
                 EXPECT_DOUBLE_EQ(d.y[k][static_cast<std::size_t>(re)], 4) << "RE[1] at row " << k;
                 int phase = 0;
                 for (const double mag : {4.0, 5.0, 2.0}) {
                     const int m = Column(d, "MAG" + std::to_string(++phase));
                     ASSERT_GE(m, 0) << d.text;
                     EXPECT_DOUBLE_EQ(d.y[k][static_cast<std::size_t>(m)], mag) << "MAG[" << phase << "] at row " << k;
                 }
             }
         },
         nullptr},
        {"W1RELAY51 fed through MULTK",
         [](P& p) {
             p.doc.Header.Tmax = 0.2;
             TRorazodComp* a = Constant(p, "A", 50, {0, 0});
             TRorazodComp* k = p.Add("MULTK", "K3", {3}, {200, 0});
             P::Unnamed(k);
             P::Put(a, 1, P::At(k, 1));
             auto* relay = dynamic_cast<TRorazodModel*>(p.Add("W1RELAY51", "R51", {100, 0.1, 1, 0}, {400, 0}));
             ASSERT_NE(relay, nullptr);
             ASSERT_EQ(relay->GetNode(1)->Kind, 8);
             Feed(p, relay, k, 2, "M", 0, 0);
             relay->RecordText = QByteArray("TRIP AS TRIP");
         },
         [](const solvertest::StoreDump& d) {
             const int trip = Column(d, "TRIP");
             ASSERT_GE(trip, 0) << d.text;
             // TRIP holds 1 until the relay operates.
             double at = -1;
             for (std::size_t k = 0; k < d.y.size() && at < 0; ++k)
                 if (d.y[k][static_cast<std::size_t>(trip)] < 0.5)
                     at = d.t[k];
             // 150 A against a pick-up of 100 A: the definite time of 0.1 s.
             EXPECT_GE(at, 0.1) << d.text;
             EXPECT_LE(at, 0.15) << d.text;
         },
         nullptr},
        {"an input naming a signal nothing writes, its model declaring no default",
         [](P& p) {
             Constant(p, "A", 3, {0, 0});
             auto* m = dynamic_cast<TRorazodModel*>(p.Add("ModelDef", "POL", {}, {400, 100}));
             ASSERT_NE(m, nullptr);
             P::Unnamed(m);
             m->GetNode(1)->Kind = 8;
             P::Name(m, 1, "NOSIG");
         },
         nullptr, "NOSIG, which no control block or model writes; its model declares no default to take."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const fs::path project = dir / "inputs.qcp";
        {
            P p;
            c.draw(p);
            if (testing::Test::HasFatalFailure())
                return;
            p.Write(project);
        }
        std::string out;
        const int status = testsupport::runCommand({Tool("rz-solve"), "--library", libproject::Archive().string(),
                                                    "--out", (dir / "out").string(), project.string()},
                                                   &out, true);
        if (c.refusal) {
            EXPECT_NE(status, 0) << out;
            EXPECT_NE(out.find(c.refusal), std::string::npos) << out;
            EXPECT_NE(out.find("POL"), std::string::npos) << out;
            continue;
        }
        ASSERT_EQ(status, 0) << out;
        c.check(solvertest::DumpPlotFile((dir / "out/inputsI.pl4").string()));
    }
}

} // namespace solver_run_model_inputs_test
