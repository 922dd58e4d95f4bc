// Inputs the deck writes that the built-in solver took otherwise: the
// modulating input of the modulated AC source, the forward resistance of
// the n-diode, the inductors with an initial flux, the KNT selectors of the
// Variables. Each run is held against the physics of the circuit its cards
// describe, computed here from the typed numbers, not against the other
// road.
#include "tests/library/LibraryRunFixture.h"

#include "model/Traversal.h"
#include "model/Variables.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace card_circuit_physics_test {

using namespace librun;

namespace {

class CardCircuit : public ::testing::Test {
protected:
    void SetUp() override { OpenLibrary(); }
    void TearDown() override { CloseLibrary(); }
};

// The deck's cards read back by their columns (card_read.py).
QJsonArray ReadCards(const std::filesystem::path& deck)
{
    std::string out;
    EXPECT_EQ(testsupport::runCommand({testsupport::python(),
                                       (testsupport::sourceDir() / "tests/tools/card_read.py").string(), "--json",
                                       deck.string()},
                                      &out),
              0)
        << out;
    return QJsonDocument::fromJson(QByteArray::fromStdString(out)).array();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        out.push_back(l);
    }
    return out;
}

} // namespace

// The modulated source of the report: 1000 V at 50 Hz and 10 degrees, its
// Mod node on the control signal G1, a step of 2 from 5.003 ms, across
// 100 Ohm. The deck's modulation card names G1; the run is the source's
// wave times the signal: 0 before the step, 2000 V peak after it (the
// signal is read one step late). Before, the run took the negative
// terminal for the input and ran 1000 V throughout.
TEST_F(CardCircuit, TheModulatedSourceRunsItsWaveTimesItsModNodesSignal)
{
    const double dt = 1e-5, step = 5.003e-3, w = 2 * std::numbers::pi * 50, phase = 10 * std::numbers::pi / 180;
    Circuit c;
    c.Add("DC_01", {"G1"}, {{1, 2}, {2, step}});
    TRorazodComp* s = c.Add("ACSRCMOD", {"E", "", "", "G1"}, {{2, 1000}, {5, 50}, {6, 10}});
    s->Id = QStringLiteral("MOD1");
    c.Add("RESISTOR", {"E", ""}, {{1, 100}});
    c.Probe("E");
    std::string said;
    const std::string deck = c.Deck(said);
    ASSERT_FALSE(deck.empty()) << said;
    const std::vector<std::string> lines = Lines(deck);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "17G1    "), lines.end()) << deck;

    const RunResult r = c.Run(dt, 1000);
    ASSERT_TRUE(r.Refused.empty()) << r.Refused;
    const std::vector<double> v = r.Series("v: E");
    ASSERT_EQ(v.size(), 1001u);
    int checked = 0, bad = 0;
    for (std::size_t k = 0; k < v.size(); ++k) {
        const double t = double(k) * dt;
        if (std::fabs(t - step) < 3 * dt)
            continue;
        // The steady state is the source's own phasor (the control system
        // starts from it); the signal scales the wave from the first step.
        const double want = (k == 0 ? 1.0 : t < step ? 0.0 : 2.0) * 1000 * std::cos(w * t + phase);
        EXPECT_NEAR(v[k], want, 1e-6 * 2000) << "t = " << t;
        if (std::fabs(v[k] - want) > 1e-6 * 2000 && ++bad > 5)
            break;
        ++checked;
    }
    EXPECT_GT(checked, 990);
}

// The AC source's choices by the one table the library, the deck writer and
// the built-in solver share: item 19 the amplitude's kind, item 20 the
// grounding. The run holds the typed amplitude as the choice reads it: an
// RMS value to ground times sqrt 2, an RMS line-to-line value times
// sqrt 2 / sqrt 3; a floating source drives the difference of its two
// nodes (each on 100 Ohm to ground, so each carries half of it).
TEST_F(CardCircuit, TheAcSourcesAmplitudeKindAndGroundingAreItems19And20)
{
    const double dt = 1e-5;
    struct Case {
        double kind, grounding, phases;
        double peak;  // of the source's voltage, phase A
    };
    const Case cases[] = {
        {0, 0, 0, 100}, {1, 0, 0, 100 * std::sqrt(2.0)}, {2, 0, 1, 100 * std::sqrt(2.0 / 3.0)},
        {1, 1, 0, 100 * std::sqrt(2.0)}, {0, 1, 1, 100},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.kind) + " " + std::to_string(k.grounding) + " " + std::to_string(k.phases));
        Circuit c;
        TRorazodComp* s = c.Add("ACSOURCE", {"E", "F"}, {{2, 100}, {5, 50}, {11, -1}, {18, k.phases}, {19, k.kind},
                                                       {20, k.grounding}});
        ASSERT_EQ(s->GetData(19)->Name.get().trimmed(), QStringLiteral("Amp_kind"));
        ASSERT_EQ(s->GetData(20)->Name.get().trimmed(), QStringLiteral("Grounding"));
        for (int n = 1; n <= 2; ++n)
            for (const std::string& p : Circuit::Phases(*s, n)) {
                c.Add("RESISTOR", {p, ""}, {{1, 100}});
                c.Probe(p);
            }
        std::string said;
        EXPECT_NE(c.Deck(said), "") << said;
        const RunResult r = c.Run(dt, 2000);
        ASSERT_TRUE(r.Refused.empty()) << r.Refused;
        const std::string a = Circuit::Phases(*s, 1).front(), b = Circuit::Phases(*s, 2).front();
        const std::vector<double> va = r.Series("v: " + a), vb = r.Series("v: " + b);
        ASSERT_FALSE(va.empty());
        ASSERT_EQ(va.size(), vb.size());
        double across = 0, ground = 0;
        for (std::size_t i = 0; i < va.size(); ++i) {
            across = std::max(across, std::fabs(va[i] - vb[i]));
            ground = std::max(ground, std::fabs(vb[i]));
        }
        EXPECT_NEAR(across, k.peak, 1e-4 * k.peak);
        // A grounded source leaves its negative terminal out.
        if (k.grounding == 0) {
            EXPECT_LT(ground, 1e-9 * k.peak);
        } else {
            EXPECT_NEAR(ground, k.peak / 2, 1e-4 * k.peak);
        }
    }
}

// The n-diode with a forward resistance R_f of 5 Ohm between 1000 V DC
// through 10 Ohm and 90 Ohm to ground. Its cards put a resistor in series
// with the diode: R_f / 2 with the switch of model 0, R_f with the
// piecewise-linear characteristic of model 1 (whose slope above the knee
// is R_f itself). The run's current is that circuit's. Before, model 0
// ran R_f (2.4 % off) and model 1 left the series resistor out.
TEST_F(CardCircuit, TheDiodeRunsTheSeriesResistorOfItsCards)
{
    testsupport::TempDir dir;
    const double rf = 5, vf = 50, rr = 1e6;
    struct Case {
        int model;
        double series;  // the card's series resistor
        double current;
    };
    const Case cases[] = {
        {0, rf / 2, 1000 / (100 + rf / 2)},
        {1, rf, (1000 - vf + rf * vf / rr) / (100 + 2 * rf)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.model);
        Circuit c;
        c.Add("DC1PH", {"E"}, {{2, 1000}, {3, -1}});
        c.Add("RESISTOR", {"E", "A"}, {{1, 10}});
        TRorazodComp* d = c.Add("DIODEN", {"A", "K", "I1"}, {{1, k.model}, {2, vf}, {4, rf}, {7, rr}});
        d->Id = QStringLiteral("D1");
        c.Add("RESISTOR", {"K", ""}, {{1, 90}}, 1);
        std::string said;
        const std::filesystem::path deck = dir / ("diode" + std::to_string(k.model) + ".zod");
        ASSERT_NE(c.Deck(said, deck), "") << said;
        // The series resistor as the deck carries it, from the inner node
        // to the cathode.
        bool card = false;
        for (const QJsonValue v : ReadCards(deck)) {
            const QJsonObject f = v.toObject()["fields"].toObject();
            const QString a = f["n1"].toString().trimmed(), b = f["n2"].toString().trimmed();
            const bool between = (a == "K" && b == "I1") || (a == "I1" && b == "K");
            if (between && f.contains("R")) {
                card = true;
                EXPECT_NEAR(f["R"].toDouble(), k.series, 1e-9);
            }
        }
        EXPECT_TRUE(card) << testsupport::readFile(deck);
        const RunResult r = c.Run(1e-5, 200);
        ASSERT_TRUE(r.Refused.empty()) << r.Refused;
        const std::vector<double> i = r.Series("i: K-");
        ASSERT_FALSE(i.empty());
        EXPECT_NEAR(i.back(), k.current, 1e-6 * k.current) << "the card's circuit carries " << k.current << " A";
    }
}

// The inductors with an initial flux have no model in the built-in solver:
// the run is refused naming the component, where it ran with every current
// 0. The deck, which the engine reads, is written.
TEST_F(CardCircuit, AnInductorWithAnInitialFluxIsRefusedByTheSolverByName)
{
    for (const char* member : {"NLIN98_I", "NLIN96_I", "NLIN93_I"}) {
        SCOPED_TRACE(member);
        Circuit c;
        c.Add("AC1PH", {"E"}, {{2, 100}, {3, 50}, {6, -1}});
        TRorazodComp* l = c.Add(member, {"E", "", "F1"}, {{1, 1}, {2, 1}});
        l->Id = QStringLiteral("L1");
        std::string said;
        EXPECT_NE(c.Deck(said), "") << said;
        const RunResult r = c.Run(1e-5, 20);
        EXPECT_NE(r.Refused.find("The built-in solver has no model for component L1 (" + std::string(member) + ")"),
                  std::string::npos)
            << r.Refused;
    }
}

// A study whose switch closes at a time its Variables sweep: the selector
// written as the random laws are, or short of an argument, ran every
// simulation at 0 without a word. Each form is now refused by both roads
// naming the Variable's line; "@LIN 0.004 0.006" closes at 4 to 6 ms.
TEST_F(CardCircuit, AKntSelectorOfTheWrongFormIsRefusedNamingItsLine)
{
    const auto study = [](const QString& line) {
        auto c = std::make_unique<Circuit>();
        c->Add("AC1PH", {"E"}, {{2, 100}, {3, 50}, {6, -1}});
        TRorazodComp* s = c->Add("SWITCHTC", {"E", "L"});
        s->Id = QStringLiteral("S1");
        s->SetDataTextQuiet(1, QStringLiteral("TCL"));
        c->Add("RESISTOR", {"L", ""}, {{1, 10}});
        c->doc->Vars.SetNumSim(5);
        c->doc->Vars.SetText(line + QStringLiteral("\r\n"));
        return c;
    };
    const char* const wrong[] = {"TCL = @LIN(0.004, 0.006)", "TCL = @LIN 0.004", "TCL = @LIN 0.004 0.006 7",
                                 "TCL = @LOG 0.004", "TCL = @POW 0 1", "TCL = @EXP 0 1",
                                 "TCL = 2*@LIN 0.004 0.006", "TCL = @LIN A B"};
    for (const char* line : wrong) {
        SCOPED_TRACE(line);
        for (int knt = 1; knt <= 5; knt += 4) {
            auto c = study(QString::fromLatin1(line));
            c->doc->Vars.Evaluate(knt, false, -1, -1);
            TCompScan scan(c->doc->RootList);
            while (TRorazodComp* k = scan.Next())
                k->UpdateVarRefs(0);
            std::string said;
            EXPECT_EQ(c->Deck(said), "");
            const RunResult r = c->Run(1e-5, 20);
            const std::string expression = std::string(line).substr(6);
            for (const std::string& why : {said, r.Refused}) {
                EXPECT_NE(why.find("S1 (SWITCHTC)"), std::string::npos) << why;
                EXPECT_NE(why.find("the Variable TCL = " + expression + " gives no number"), std::string::npos)
                    << why;
            }
        }
    }
    for (int knt = 1; knt <= 5; ++knt) {
        auto c = study(QStringLiteral("TCL = @LIN 0.004 0.006"));
        c->doc->Vars.Evaluate(knt, false, -1, -1);
        const int at = c->doc->Vars.IndexOf(QStringLiteral("TCL"));
        ASSERT_GT(at, 0);
        EXPECT_TRUE(c->doc->Vars.GetFault(at).isEmpty());
        EXPECT_NEAR(c->doc->Vars.GetValue(at), 0.004 + 0.0005 * (knt - 1), 1e-15);
    }
}

} // namespace card_circuit_physics_test
