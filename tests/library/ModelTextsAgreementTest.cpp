// The model texts of the phasor and relay blocks, which the deck gives the
// engine, run through the program's own MODELS interpreter beside the
// built-in solver's native elements, on the same input waveforms and from
// the same empty histories: at every step their outputs agree to 1e-9 of
// their size, trips and levels exactly. (A relay's record table is the
// built-in solver's alone: the engine road has only the outputs.)
#include "deck/ZodFile.h"
#include "editor/CircuitDocument.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/ObjectKinds.h"
#include "model/Template.h"
#include "model/components/ComponentClasses.h"
#include "services/ScriptedUiServices.h"
#include "solver/ElementFactory.h"
#include "solver/WorkSpace.h"
#include "solver/elements/scripts/SolverPhasors.h"
#include "solver/elements/scripts/SolverRelays.h"
#include "solver/models/ModelOwner.h"
#include "solver/models/ModelStepper.h"
#include "solver/models/ModelsParser.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace model_texts_agreement_test {

using namespace rz;
using namespace rz::solver;
namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

using Wave = std::function<double(int input, double t)>;

// A script element whose inputs are functions of time and whose outputs are
// kept, as the run would drive it.
template <class E>
class TDrivenScript : public E {
public:
    using E::E;
    Wave Input;
    double Now = 0;
    std::map<int, double> Out;
    double GetInput(int pos) const override { return Input ? Input(pos, Now) : 0.0; }
    void SetOutput(int index, double x) override { Out[index] = x; }
};

// Outputs of every step, one row a step.
using Rows = std::vector<std::vector<double>>;

struct Case {
    std::string name;
    const char* member;
    std::vector<std::pair<const char*, double>> data; // by item name
    double dt, tEnd;
    Wave input;
};

class ModelTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterComponentClasses();
        const fs::path archive = testsupport::binaryDir() / "library" / "Rorazod.scl";
        ASSERT_TRUE(OpenComponentLibrary(QString::fromStdString(archive.string())));
    }
    void TearDown() override
    {
        CloseComponentLibrary();
        ComponentLibrary().ClearFileName();
    }

    // Both roads on one case; fails the test at the first step where an
    // output differs.
    void Compare(const Case& k)
    {
        ScriptedUiServices ui;
        CircuitDocument doc(ui);
        const QString name = QString::fromLatin1(k.member) + ".sup";
        bool ok = false;
        const std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(ui, name, true, ok);
        ASSERT_TRUE(ok) << k.name;
        std::unique_ptr<TRorazodObject> obj = CreateObject(ClassOfSupportKind(t->Kind), &doc.RootList);
        auto* c = dynamic_cast<TRorazodComp*>(obj.get());
        ASSERT_NE(c, nullptr) << k.name;
        c->LoadSupport(name, QPoint(100, 100), false, true);
        c->Id = QStringLiteral("C1");
        for (const auto& [item, value] : k.data) {
            int at = 0;
            for (int i = 1; i <= c->DataCount(); ++i)
                if (c->GetData(i)->Name.get().compare(QLatin1String(item), Qt::CaseInsensitive) == 0)
                    at = i;
            ASSERT_GT(at, 0) << k.name << ": no item " << item;
            c->SetDataValue(at, value);
        }
        for (int n = 1; n <= c->NodeCount(); ++n) {
            c->GetNode(n)->DeckName = QStringLiteral("N%1").arg(n);
            c->GetNode(n)->UserNamed = true;
        }
        const std::string text = c->DataString.isEmpty() ? std::string(t->Help.constData(), size_t(t->Help.size()))
                                                         : c->DataString.toStdString();
        const long steps = std::lround(k.tEnd / k.dt);

        Rows native;
        {
            TRunContext run;
            TWorkSpace ws;
            ws.Dt = k.dt;
            ws.TMax = k.tEnd;
            ws.SysFreq = 50;
            run.WorkSpace = &ws;
            const TDrawnData drawn = ReadDrawnComp(*c);
            std::unique_ptr<TSolverCustomScript> e;
            std::function<void(double)> now;
            std::function<const std::map<int, double>&()> out;
            if (CreateSolverComp(c) == TSolverClass::Phasors) {
                auto p = std::make_unique<TDrivenScript<TSolverPhasors>>(run, drawn);
                p->Input = k.input;
                now = [q = p.get()](double x) { q->Now = x; };
                out = [q = p.get()]() -> const std::map<int, double>& { return q->Out; };
                e = std::move(p);
            } else {
                auto r = std::make_unique<TDrivenScript<TSolverRelays>>(run, drawn);
                r->Input = k.input;
                // The block input is a signal of the run.
                r->NodeRefs[static_cast<std::size_t>(r->BlockPos)]->Index = 0;
                now = [q = r.get()](double x) { q->Now = x; };
                out = [q = r.get()]() -> const std::map<int, double>& { return q->Out; };
                e = std::move(r);
            }
            e->Prepare();
            const int outputs = e->NodeCount() - e->InputCount;
            std::vector<double> row(static_cast<std::size_t>(outputs), 0.0);
            for (long s = 0; s <= steps; ++s) {
                const double time = s * k.dt;
                if (s % e->Decimation == 0) {
                    now(time);
                    e->RunStep(s == 0, time, k.dt, time, 0);
                    for (const auto& [j, x] : out())
                        if (j >= 0 && j < outputs)
                            row[static_cast<std::size_t>(j)] = x;
                }
                native.push_back(row);
            }
        }

        Rows interpreted;
        {
            models::TPlainModelOwner owner;
            for (int i = 1; i <= c->DataCount(); ++i)
                owner.Data.push_back(c->GetDataValue(i));
            owner.Phases = 3;
            owner.StepFields.SampleDt = k.dt;
            models::TModelsParser parser(owner, text);
            parser.Compile(k.dt, k.tEnd);
            ASSERT_EQ(parser.Errors.Count(), 0) << k.name << ": " << parser.Errors.Strings(0);
            models::TModelStepper stepper(parser);
            // A model with a step of its own runs every so many steps, as its
            // element runs it.
            const int every = std::max(1, owner.Step().Decimation);
            std::vector<double> in(static_cast<std::size_t>(parser.InputCount));
            std::vector<double> row(static_cast<std::size_t>(parser.OutputCount), 0.0);
            for (long s = 0; s <= steps; ++s) {
                const double time = s * k.dt;
                if (s % every == 0) {
                    for (int i = 0; i < parser.InputCount; ++i)
                        in[static_cast<std::size_t>(i)] = k.input(i, time);
                    ASSERT_TRUE(stepper.Step(time, in)) << k.name << " at " << time << ": " << stepper.LastError;
                    row = stepper.Outputs();
                }
                interpreted.push_back(row);
            }
        }

        ASSERT_EQ(native.front().size(), interpreted.front().size()) << k.name << ": outputs";
        // The waveforms make every block act: some output moves.
        bool moves = false;
        for (const auto& r : native)
            moves = moves || r != native.front();
        EXPECT_TRUE(moves) << k.name << ": no output moves";
        for (std::size_t j = 0; j < native.front().size(); ++j) {
            double scale = 0;
            for (const auto& r : interpreted)
                scale = std::max(scale, std::fabs(r[j]));
            for (std::size_t s = 0; s < native.size(); ++s)
                if (std::fabs(native[s][j] - interpreted[s][j]) > 1e-9 * scale + 1e-9) {
                    ADD_FAILURE() << k.name << ": output " << j << " at t = " << s * k.dt << ": native "
                                  << native[s][j] << ", model text " << interpreted[s][j];
                    break;
                }
        }
    }
};

// Three phases of a fundamental of the given peaks and angles (degrees)
// plus a third and a fifth harmonic, and a step in amplitude and angle at
// `at` that the transforms must follow.
struct Sines {
    double f = 50;
    std::vector<double> peak, angle;
    double h3 = 0.07, h5 = 0.03;
    double at = 1e9, gain = 1, turn = 0;
    double operator()(int i, double t) const
    {
        const auto k = static_cast<std::size_t>(i % 3);
        const double w = 2 * kPi * f;
        const double a = peak[k] * (t >= at ? gain : 1);
        const double phi = (angle[k] + (t >= at ? turn : 0)) * kPi / 180;
        return a * (std::cos(w * t + phi) + h3 * std::cos(3 * (w * t + phi) + 0.4) + h5 * std::cos(5 * (w * t + phi) - 1.1));
    }
};

// Voltages (inputs 0-2) and currents (3-5) of a loaded feeder that a fault
// at 43.7 ms makes unbalanced.
Wave Feeder()
{
    const Sines v{50, {100, 97, 103}, {0, -121, 118}, 0.05, 0.02, 0.0437, 0.6, -8};
    const Sines i{50, {10, 11, 9}, {-25, -148, 93}, 0.1, 0.04, 0.0437, 3.5, -50};
    return [=](int k, double t) { return k < 3 ? v(k, t) : i(k, t); };
}

Wave Phases(double f = 50)
{
    const Sines x{f, {100, 80, 120}, {10, -100, 135}, 0.08, 0.05, 0.0437, 0.5, 30};
    return [=](int k, double t) { return k < 3 ? x(k, t) : f; };
}

// A value per phase: before `at`, then after it.
Wave Levels(std::vector<double> before, std::vector<double> after, double at, double blockFrom = 1e9,
            double blockTo = 1e9)
{
    return [=](int k, double t) {
        if (k >= static_cast<int>(before.size()))
            return t >= blockFrom && t < blockTo ? 1.0 : 0.0;
        return t < at ? before[static_cast<std::size_t>(k)] : after[static_cast<std::size_t>(k)];
    };
}

std::vector<Case> PhasorCases()
{
    const double dt = 1.25e-4, end = 0.1;
    std::vector<Case> cases;
    for (const char* m : {"UI2PQ", "UI2PQ3", "UI2RX", "UI2RXE", "UI2RXEN", "UI2RXL"})
        for (double method : {0.0, 1.0})
            cases.push_back({std::string(m) + " method " + std::to_string(int(method)), m,
                             {{"METHOD", method}, {"KU", 1.5}, {"KI", 0.8}}, dt, end, Feeder()});
    cases.push_back({"UI2PQ3 method 2", "UI2PQ3", {{"METHOD", 2}, {"KU", 1.5}, {"KI", 0.8}}, dt, end, Feeder()});
    cases.push_back({"UI2RXE with k0", "UI2RXE", {{"K0", 0.6}}, dt, end, Feeder()});
    cases.push_back({"UI2RXEN with k0", "UI2RXEN", {{"K0RE", 0.6}, {"K0IM", -0.2}, {"METHOD", 1}}, dt, end, Feeder()});
    for (const char* m : {"ABC2SEQ", "ABC2PHR", "ABC2PHRI"})
        for (double method : {0.0, 1.0})
            cases.push_back({std::string(m) + " method " + std::to_string(int(method)), m, {{"METHOD", method}}, dt,
                             end, Phases()});
    for (double method : {0.0, 1.0})
        cases.push_back({"ABC2PHRF at 49 Hz, method " + std::to_string(int(method)), "ABC2PHRF",
                         {{"METHOD", method}}, dt, end, Phases(49)});
    for (double h : {2.0, 3.0, 5.0})
        cases.push_back({"ABC2PHRH harmonic " + std::to_string(int(h)), "ABC2PHRH", {{"H", h}, {"GAIN", 1.25}}, dt,
                         end, Phases()});
    for (double n : {1.0, 2.0, 3.0})
        cases.push_back({"HARMONICS of " + std::to_string(int(n)), "HARMONICS", {{"NHARM", n}, {"GAIN", 2}}, dt, end,
                         [x = Phases()](int, double t) { return 12.5 + x(0, t); }});
    return cases;
}

std::vector<Case> RelayCases()
{
    std::vector<Case> cases;
    const double dt = 1e-3;
    cases.push_back({"W1RELAY51", "W1RELAY51", {}, dt, 0.5, [](int k, double t) {
                         if (k == 0)
                             return t >= 0.1 ? 150.0 : 50.0;
                         if (k == 1)
                             return t >= 0.1 && t < 0.15 ? -150.0 : 50.0;
                         return k == 2 ? 80.0 : 0.0;
                     }});
    cases.push_back({"W1RELAY51 blocked", "W1RELAY51", {{"TSTART", 0.05}}, dt, 0.5,
                     Levels({150, 50, 80}, {150, 50, 80}, 0, 0.1, 0.3)});
    cases.push_back({"W1RELAY51I", "W1RELAY51I", {{"TD", 0.02}, {"TR", 0.5}}, dt, 0.6, [](int k, double t) {
                         if (k == 0)
                             return t >= 0.1 ? 200.0 : 50.0;
                         if (k == 1)
                             return t >= 0.1 && t < 0.2 ? 150.0 : 50.0;
                         return k == 2 ? 100.0 : 0.0;
                     }});
    // Phase a falls into zone 1 by 0.2 s, b stays in zone 3, c outside.
    const Wave path = [](int k, double t) {
        const double s = std::min(t / 0.2, 1.0);
        switch (k) {
        case 0: return 20 - 18 * s;
        case 3: return 20 - 18.5 * s;
        case 1: return 12.0;
        case 4: return 0.5;
        case 2:
        case 5: return 30.0;
        default: return 0.0;
        }
    };
    for (const char* m : {"W1RELAY21P", "W1RELAY21C"})
        cases.push_back({m, m, {}, dt, 1.0, path});
    const double vnom = 400e3 / std::sqrt(3.0);
    cases.push_back({"W1RELAY27 definite", "W1RELAY27", {}, dt, 1.5,
                     Levels({vnom, vnom, vnom}, {0.45 * vnom, 0.7 * vnom, 0.95 * vnom}, 0.1)});
    cases.push_back({"W1RELAY27 curves", "W1RELAY27", {{"CURVE1", 1}, {"CURVE2", 2}, {"TMS1", 0.2}, {"TMS2", 0.05}},
                     dt, 1.5, Levels({vnom, vnom, vnom}, {0.45 * vnom, 0.7 * vnom, 0.95 * vnom}, 0.1)});
    cases.push_back({"W1RELAY59", "W1RELAY59", {}, dt, 1.5,
                     Levels({vnom, vnom, vnom}, {1.35 * vnom, 1.2 * vnom, 1.05 * vnom}, 0.1)});
    cases.push_back({"W1RELAY81", "W1RELAY81", {}, dt, 1.5, [](int k, double t) {
                         // Phase a falls through every band and stays in the
                         // lowest; a phase above them all would clear every
                         // timer.
                         if (k == 0)
                             return 50 - 4 * std::min(t, 0.8);
                         if (k == 1)
                             return 48.5;
                         return k == 2 ? 49.2 : 0.0;
                     }});
    // An earth fault on phase a at 40 ms: a zero-sequence voltage and a
    // current lagging it. The relay samples at SAMPLEFREQ, here the step.
    cases.push_back({"W1RELAY67N", "W1RELAY67N", {}, 1e-3, 0.3, [](int k, double t) {
                         const double w = 2 * kPi * 50;
                         const bool fault = t >= 0.04;
                         if (k >= 6)
                             return 0.0;
                         if (k < 3) {
                             const double v = 100 * std::cos(w * t - 2 * kPi * k / 3);
                             return fault && k == 0 ? 0.3 * v : v;
                         }
                         const double i = 5 * std::cos(w * t - 2 * kPi * (k - 3) / 3 - 0.5);
                         return fault && k == 3 ? i + 40 * std::cos(w * t - 1.2) : i;
                     }});
    // Side 1 feeds what side 2 takes until a fault on phase a at 0.2 s;
    // phase b's fault current carries a strong second harmonic.
    const Wave sides = [](int k, double t) {
        const int p = k % 3, part = k / 3;
        const bool fault = t >= 0.2;
        const std::complex<double> i1 = std::polar(1.0 + 0.2 * p, -0.3 - 2 * kPi * p / 3);
        std::complex<double> i2 = -i1, h1 = 0, h2 = 0;
        if (fault && p == 0)
            i2 = -0.2 * i1;
        if (fault && p == 1) {
            i2 = 0.5 * i1;
            h2 = 0.6 * i1;
        }
        switch (part) {
        case 0: return i1.real();
        case 1: return i1.imag();
        case 2: return h1.real();
        case 3: return h1.imag();
        case 4: return i2.real();
        case 5: return i2.imag();
        case 6: return h2.real();
        case 7: return h2.imag();
        default: return 0.0;
        }
    };
    cases.push_back({"W1RELAY87L", "W1RELAY87L", {}, dt, 0.4, sides});
    // Side 1 arriving 7.5 ms late (between steps): side 2 is held back as
    // long on both roads, from a past that is its first sample.
    cases.push_back({"W1RELAY87L delayed", "W1RELAY87L", {{"TDELAY", 0.0075}}, dt, 0.4, [sides](int k, double t) {
                         return k / 3 < 4 ? sides(k, std::max(t - 0.0075, 0.0)) : sides(k, t);
                     }});
    cases.push_back({"W1RELAY87T", "W1RELAY87T", {{"KMAG", 1.1}, {"SHIFT", 5}}, dt, 0.4, sides});
    // Its differential is instantaneous: a short operating time lets a half
    // cycle trip it.
    cases.push_back({"W1RELAY87TT", "W1RELAY87TT", {{"SHIFT2", 30}, {"ZSEQ2", 1}, {"TOP", 0.004}}, 1.25e-4, 0.15,
                     [](int k, double t) {
                         const double w = 2 * kPi * 50;
                         const int p = k % 3, winding = k / 3;
                         const double phase = -2 * kPi * p / 3;
                         if (winding == 0)
                             return std::cos(w * t + phase);
                         if (winding == 1)
                             return -std::cos(w * t + phase + kPi / 6) * (t >= 0.05 && p == 0 ? 0.1 : 1.0);
                         return 0.0;
                     }});
    return cases;
}

} // namespace

TEST_F(ModelTexts, PhasorTextsGiveWhatTheNativeElementsGive)
{
    for (const Case& k : PhasorCases())
        Compare(k);
}

TEST_F(ModelTexts, RelayTextsTripWhenTheNativeElementsTrip)
{
    for (const Case& k : RelayCases())
        Compare(k);
}

// The sliding series shows three harmonics: asked for more, neither road
// drops them unseen.
TEST_F(ModelTexts, MoreHarmonicsThanTheOutputsShowAreRefusedOnBothRoads)
{
    testsupport::TempDir tmp;
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    doc.Settings.ResultDir = QString::fromStdString(tmp.path().string()) + "/";
    doc.FileName = QString::fromStdString((tmp / "harmonics.qcp").string());
    bool ok = false;
    const std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(ui, QStringLiteral("HARMONICS.sup"), true, ok);
    ASSERT_TRUE(ok);
    std::unique_ptr<TRorazodObject> obj = CreateObject(ClassOfSupportKind(t->Kind), &doc.RootList);
    auto* c = dynamic_cast<TRorazodComp*>(obj.get());
    ASSERT_NE(c, nullptr);
    c->LoadSupport(QStringLiteral("HARMONICS.sup"), QPoint(100, 100), false, true);
    c->Id = QStringLiteral("H1");
    // As a circuit stored before the item had its range keeps it.
    c->GetData(1)->Min = c->GetData(1)->Max = 0;
    c->SetDataValue(1, 5);
    for (int n = 1; n <= c->NodeCount(); ++n) {
        c->GetNode(n)->DeckName = QStringLiteral("N%1").arg(n);
        c->GetNode(n)->UserNamed = true;
    }
    TRorazodComp& comp = *c;
    doc.RootList.AddObject(obj.release());

    TRunContext run;
    TWorkSpace ws;
    ws.Dt = 1e-4;
    ws.TMax = 0.1;
    ws.SysFreq = 50;
    run.WorkSpace = &ws;
    const std::unique_ptr<TSolverComp> e = MakeSolverComp(run, comp);
    try {
        e->Prepare();
        ADD_FAILURE() << "the built-in solver ran five harmonics on three outputs";
    } catch (const ESolverError& err) {
        EXPECT_NE(std::string(err.what()).find("NHARM"), std::string::npos) << err.what();
    }

    TZodFile zod(doc);
    EXPECT_FALSE(zod.WriteZodFile(QString::fromStdString((tmp / "harmonics.zod").string()), false, false, 0));
    EXPECT_NE(ui.messages().join(QStringLiteral(" | ")).indexOf(QStringLiteral("NHARM")), -1)
        << ui.messages().join(QStringLiteral(" | ")).toStdString();
}

} // namespace model_texts_agreement_test
