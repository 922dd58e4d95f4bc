// A model input of its support file's signal kind drawn onto a control
// block's output reads that block's signal and leaves it to every other
// reader; an input that names a signal nothing writes stops the run before
// it starts, naming the model and the input.
#include "SolverRunFixture.h"

#include "model/components/Model.h"
#include "tests/solver/LibraryProject.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>
#include <functional>
#include <numbers>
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
        {"CAR2POL of an older file, its model text not stored, on a signal nothing writes",
         [](P& p) {
             Constant(p, "A", 3, {0, 0});
             auto* pol = dynamic_cast<TRorazodModel*>(p.Add("CAR2POL", "POL", {}, {400, 100}));
             ASSERT_NE(pol, nullptr);
             P::Unnamed(pol);
             // The run takes the library's model by its name: its inputs'
             // declared defaults are that model's.
             pol->DataString.clear();
             P::Name(pol, 1, "NOSIG");
             pol->RecordText = QByteArray("MAG[1] AS MAG1\r\nANG[1] AS ANG1");
         },
         [](const solvertest::StoreDump& d) {
             const int mag = Column(d, "MAG1"), ang = Column(d, "ANG1");
             ASSERT_TRUE(mag >= 0 && ang >= 0) << d.text;
             ASSERT_GT(d.y.size(), 2u) << d.text;
             for (std::size_t k = 1; k < d.y.size(); ++k) {
                 EXPECT_EQ(d.y[k][static_cast<std::size_t>(mag)], 0) << "MAG[1] of the default 0 at row " << k;
                 EXPECT_EQ(d.y[k][static_cast<std::size_t>(ang)], 0) << "ANG[1] at row " << k;
             }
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

// What a model's input reads of what it is drawn on, for every kind its
// terminal can be drawn with: the signal, or a refusal of the run naming the
// model and the input. The input is CAR2POL's RE (phase A), whose magnitude
// MAG[1] shows what it read.
TEST(ModelInputs, EveryKindOnEverySignalReadsItOrIsRefusedByName)
{
    const double w = 2 * std::numbers::pi * 50;
    enum class On { Control, Model, Network, Switch, Nothing };
    // The drawing's node S carries: a constant 5 of a control block, 5 from
    // another model's output, 5 sin(wt) of a network node (a source of
    // 5 at -90 degrees over 10 ohm), the node beyond a measuring switch that
    // carries sin(wt) into 5 ohm, or nothing at all.
    const auto draw = [](P& p, On on, TRorazodComp* pol) {
        p.doc.Header.DeltaT = 1e-4;
        p.doc.Header.Tmax = 0.004;
        switch (on) {
        case On::Control: {
            TRorazodComp* c = Constant(p, "C5", 5, {0, 0});
            Feed(p, pol, c, 1, "S", 0, 0);
            return;
        }
        case On::Model: {
            TRorazodComp* c = Constant(p, "C5", 5, {0, 0});
            auto* writer = dynamic_cast<TRorazodModel*>(p.Add("CAR2POL", "POL0", {}, {200, 400}));
            Feed(p, writer, c, 1, "K", 0, 0);
            P::Unnamed(pol);
            P::Put(pol, 1, P::At(writer, 3));
            P::Name(writer, 3, "S");
            P::Name(pol, 1, "S");
            return;
        }
        case On::Network:
        case On::Switch: {
            const bool sw = on == On::Switch;
            TRorazodComp* src = p.Add("AC1PH", "SRC", {0, 5, 50, -90, 0, -1, 1000}, {-600, 0});
            P::Unnamed(src);
            TRorazodComp* r = p.Add("RESISTOR", "R", {sw ? 5.0 : 10.0}, {-200, 0});
            P::Unnamed(r);
            P::Ground(r, 2);
            P::Unnamed(pol);
            if (sw) {
                TRorazodComp* m = p.Add("SWMEAS", "SM", {}, {-400, 0});
                P::Unnamed(m);
                P::Put(src, 1, P::At(m, 1));
                P::Put(r, 1, P::At(m, 2));
                P::Name(src, 1, "S0");
                P::Name(m, 1, "S0");
                P::Name(m, 2, "S");
            } else {
                P::Put(r, 1, P::At(src, 1));
                P::Name(src, 1, "S");
            }
            P::Put(pol, 1, P::At(r, 1));
            P::Name(r, 1, "S");
            P::Name(pol, 1, "S");
            for (const char* phase : {"SB", "SC"})
                P::Name(Constant(p, phase, 0, {0, 200 * (phase[1] - 'A') + 400}), 1, phase);
            return;
        }
        case On::Nothing: {
            P::Unnamed(pol);
            P::Name(pol, 1, "FREE");
            for (const char* phase : {"FREEB", "FREEC"})
                P::Name(Constant(p, phase, 0, {0, 200 * (phase[4] - 'A') + 400}), 1, phase);
            return;
        }
        }
    };
    const char* onName[] = {"a control block's output", "another model's output", "a network node",
                            "a measuring switch's node", "nothing"};
    int walked = 0;
    for (const On on : {On::Control, On::Model, On::Network, On::Switch, On::Nothing})
        for (uint8_t kind = 0; kind <= 12; ++kind) {
            ++walked;
            SCOPED_TRACE(std::string("kind ") + std::to_string(kind) + " on " + onName[static_cast<int>(on)]);
            // What MAG[1] reads at t; null where the run is refused, with
            // the words of the refusal.
            std::function<double(double)> reads;
            std::string refusal;
            const bool unread = kind == 4 || kind == 9 || kind == 10 || kind == 11 || kind == 12;
            const bool current = kind == 1 || kind == 3 || kind == 7;
            if (kind == 0)
                refusal = on == On::Control || on == On::Model ? "writes the signal S" : "is drawn with the output kind 0";
            else if (on == On::Control || on == On::Model)
                reads = [](double) { return 5.0; };
            else if (unread)
                refusal = "has the kind " + std::to_string(kind);
            else if (on == On::Nothing)
                reads = [](double) { return 0.0; };
            else if (on == On::Network && current)
                refusal = "and no switch has that node";
            else if (kind == 6) // the steady-state voltage's imaginary part
                reads = [](double) { return 5.0; };
            else if (kind == 7) // the steady-state current's
                reads = [](double) { return 1.0; };
            else if (kind == 3)
                reads = [](double) { return 1.0; };
            else if (kind == 1)
                reads = [w](double t) { return std::fabs(std::sin(w * t)); };
            else
                reads = [w](double t) { return std::fabs(5 * std::sin(w * t)); };
            testsupport::TempDir dir;
            const fs::path project = dir / "inputs.qcp";
            {
                P p;
                auto* pol = dynamic_cast<TRorazodModel*>(p.Add("CAR2POL", "POL", {}, {400, 100}));
                ASSERT_NE(pol, nullptr);
                draw(p, on, pol);
                pol->GetNode(1)->Kind = kind;
                pol->RecordText = QByteArray("MAG[1] AS MAG1");
                p.Write(project);
            }
            std::string out;
            const int status = testsupport::runCommand({Tool("rz-solve"), "--library", libproject::Archive().string(),
                                                        "--out", (dir / "out").string(), project.string()},
                                                       &out, true);
            if (!reads) {
                EXPECT_NE(status, 0) << out;
                EXPECT_NE(out.find("CAR2POL POL: its"), std::string::npos) << out;
                EXPECT_NE(out.find(refusal), std::string::npos) << out;
                continue;
            }
            ASSERT_EQ(status, 0) << out;
            if (on == On::Nothing) {
                EXPECT_NE(out.find("CAR2POL POL: its input RE[1] reads the signal FREEA, which no control block or model "
                                   "writes; it takes its declared default 0."),
                          std::string::npos)
                    << out;
            }
            const solvertest::StoreDump d = solvertest::DumpPlotFile((dir / "out/inputsI.pl4").string());
            const int mag = Column(d, "MAG1");
            ASSERT_GE(mag, 0) << d.text;
            ASSERT_GT(d.y.size(), 10u);
            for (std::size_t k = 1; k < d.y.size(); ++k) {
                // The writer model runs after the reader in a step, and
                // its own input after the control blocks: two steps late.
                if (on == On::Model && k < 3)
                    continue;
                ASSERT_NEAR(d.y[k][static_cast<std::size_t>(mag)], reads(d.t[k]), 1e-5) << "t = " << d.t[k];
            }
        }
    EXPECT_EQ(walked, 65);
}

// The writers and extractors whose input has the voltage kind, drawn on a
// constant control signal of 5: each finds 5, and a writer of three phases
// with one driven says the others take their declared default. CAR2POL with
// only phase A of RE driven runs the same way.
TEST(ModelInputs, WritersOnASignalFindItAndUndrivenPhasesTakeTheirDefault)
{
    const struct {
        const char* member;
        const char* line;    // the writer's line on stdout; empty: none
        const char* default_; // a message of a phase taking its default; empty: none
    } cases[] = {
        {"EXTRACT1", "EXTRACT1 XK: 5 0 KNT=1", ""},
        {"WRITESCREEN", "WRITESCREEN XK: 5  KNT=1", ""},
        {"WRITEMAXMIN", "WRITEMAXMIN XK: 5 0 0 0 KNT=1", "WRITEMAXMIN XK: its input X[2] reads the signal SB"},
        {"CAR2POL", "", "CAR2POL XK: its input RE[3] reads the signal SC, which no control block or model writes; it "
                        "takes its declared default 0."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        testsupport::TempDir dir;
        const fs::path project = dir / "writers.qcp";
        {
            P p;
            TRorazodComp* dc = Constant(p, "C5", 5, {0, 0});
            auto* w = dynamic_cast<TRorazodModel*>(p.Add(c.member, "XK", {}, {400, 100}));
            ASSERT_NE(w, nullptr);
            ASSERT_EQ(w->GetNode(1)->Kind, std::string(c.member) == "CAR2POL" ? 8 : 2);
            P::Unnamed(w);
            P::Put(w, 1, P::At(dc, 1));
            P::Name(dc, 1, "S");
            P::Name(w, 1, "S");
            if (std::string(c.member) == "CAR2POL")
                w->RecordText = QByteArray("MAG[1] AS MAG1\r\nMAG[3] AS MAG3");
            p.Write(project);
        }
        std::string out;
        ASSERT_EQ(testsupport::runCommand({Tool("rz-solve"), "--library", libproject::Archive().string(), "--out",
                                           (dir / "out").string(), project.string()},
                                          &out, true),
                  0)
            << out;
        if (*c.line) {
            EXPECT_NE(out.find(c.line), std::string::npos) << out;
        }
        if (*c.default_) {
            EXPECT_NE(out.find(c.default_), std::string::npos) << out;
        }
        if (std::string(c.member) == "CAR2POL") {
            const solvertest::StoreDump d = solvertest::DumpPlotFile((dir / "out/writersI.pl4").string());
            const int m1 = Column(d, "MAG1"), m3 = Column(d, "MAG3");
            ASSERT_TRUE(m1 >= 0 && m3 >= 0) << d.text;
            for (std::size_t k = 2; k < d.y.size(); ++k) {
                EXPECT_EQ(d.y[k][static_cast<std::size_t>(m1)], 5) << k;
                EXPECT_EQ(d.y[k][static_cast<std::size_t>(m3)], 0) << k;
            }
        }
    }
}

} // namespace solver_run_model_inputs_test
