// Interpreted models and type-94 components in circuit runs: compile
// messages that refuse the run, recorded variables, the Norton stamps, the
// Thevenin layout and the iterated kind, and models that end the run early.
#include "solver/CircuitRun.h"
#include "solver/elements/SolverSource.h"
#include "solver/elements/SolverSwitch.h"
#include "solver/elements/models/ModelElements.h"
#include "solver/elements/models/SolverType94.h"
#include "model/Traversal.h"
#include "model/components/Model.h"
#include "tests/solver/DrawnCircuit.h"
#include "tests/solver/SolverRunFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace solver_model_elements_test {

using namespace rz;
using namespace rz::solver;
using namespace solvertest;

constexpr double kDt = 1e-4;

struct TTerminal {
    const char* name; // deck name; empty: ground or open
    uint8_t kind;     // the terminal's kind byte
    bool named = true;
};

// Drawn models in a small network, run with a capture of the solution.
struct TModelNet {
    drawn::DrawnCircuit c;
    std::unique_ptr<TSolverThread> run;
    TCapture* capture = nullptr;

    TModelNet() { InstallModelElements(); }

    TRorazodModel* Model(const std::string& text, const std::vector<TTerminal>& terminals, const std::string& record = {},
                         int phases = 1, int kind = drawn::kModel, uint8_t variant = 0)
    {
        drawn::SupportDef def;
        std::vector<std::string> names;
        for (std::size_t i = 0; i < terminals.size(); ++i)
            names.push_back("T" + std::to_string(i + 1));
        for (const std::string& n : names)
            def.nodes.push_back({n.c_str(), phases});
        auto* m = dynamic_cast<TRorazodModel*>(c.Load(kind == drawn::kType94 ? "TYPE94X.sup" : "MODELX.sup", kind, def));
        EXPECT_NE(m, nullptr);
        if (!m)
            return nullptr;
        m->NumPhases = static_cast<uint8_t>(phases);
        m->DataString = QByteArray::fromStdString(text);
        m->RecordText = QByteArray::fromStdString(record);
        m->ModelVariant = variant;
        for (std::size_t i = 0; i < terminals.size(); ++i) {
            TNode* n = m->GetNode(static_cast<int>(i) + 1);
            n->Kind = terminals[i].kind;
            if (*terminals[i].name)
                drawn::DrawnCircuit::Name(m, static_cast<int>(i) + 1, terminals[i].name, phases > 1 ? 1 : 0);
            n->UserNamed = terminals[i].named && *terminals[i].name;
        }
        return m;
    }

    // The drawn components, then the netlist's elements and `extra`.
    void Run(const std::string& netlist, std::vector<std::unique_ptr<TSolverComp>> (*extra)(TRunContext&) = nullptr,
             TRunSettings base = {})
    {
        TRunSettings s = SettingsOf(netlist, base);
        s.Now = 1797206400;
        run = std::make_unique<TSolverThread>(s, (c.dir / "case.zod").string(), 1);
        TCompScan scan(c.circuit.list);
        while (TRorazodComp* comp = scan.Next())
            run->AddElement(MakeSolverComp(run->Context(), *comp));
        AddNetlist(*run, netlist);
        if (extra)
            for (auto& e : extra(run->Context()))
                run->AddElement(std::move(e));
        auto cap = std::make_unique<TCapture>(run->Context());
        capture = cap.get();
        run->AddElement(std::move(cap));
        run->Build();
        run->StopRequest = stop;
        run->Execute();
    }
    // The caller's stop request, when set.
    const std::atomic<bool>* stop = nullptr;

    // What building the run raises; empty when it is built and runs.
    std::string Refusal(const std::string& netlist, TRunSettings base = {})
    {
        try {
            Run(netlist, nullptr, base);
        } catch (const ESolverError& e) {
            return e.what();
        }
        return {};
    }

    int32_t Row(const std::string& node) const
    {
        for (int i = 0; i < run->NodeList.Count(); ++i)
            if (run->NodeList.Get(i)->Name == node)
                return run->NodeList.Get(i)->Index;
        return -1;
    }
    // Node `node` after every accepted step.
    std::vector<double> Series(const std::string& node) const
    {
        const int32_t r = Row(node);
        std::vector<double> out;
        for (const auto& v : capture->Values)
            out.push_back(r >= 0 ? v[static_cast<std::size_t>(r)] : 0.0);
        return out;
    }
    template <class T>
    T* Element() const
    {
        for (int i = 0; i < run->ScriptElements.Count(); ++i)
            if (auto* e = dynamic_cast<T*>(run->ScriptElements.Get(i)))
                return e;
        return nullptr;
    }
};

const char* kDivider = "dt 1e-4\ntmax 0.002\nfreq 50\nV N1 0 100 0 50 -1\nR N1 N2 10\n";

// ------------------------------------------------------------------ models

// A model that does not compile stops the run before it starts: a run of
// the circuit without it would not be the circuit drawn.
TEST(Model, CompileErrorRefusesTheRunNamingTheComponentLineAndColumn)
{
    TModelNet n;
    n.Model("MODEL bad\r\nINPUT u\r\nOUTPUT y\r\nEXEC\r\n  y := u + * 2\r\nENDEXEC\r\nENDMODEL\r\n",
            {{"N2", 2}, {"OUT1", 0}});
    const std::string m = n.Refusal(kDivider);
    EXPECT_EQ(m.rfind("Syntax errors found in compilation of the Model BAD (component MODELX C0001)\n"
                      "First error message: ",
                      0),
              0u)
        << m;
    EXPECT_NE(m.find("\nLine number: 5. Column number: 12"), std::string::npos) << m;
    EXPECT_TRUE(n.capture->Times.empty());
}

// A constant that is no finite number is a compile message at its line and
// column, as any other fault of the text, and a model that does not compile
// refuses the run, naming the component.
TEST(Model, NonFiniteConstantIsACompileMessageThatRefusesTheRun)
{
    TModelNet n;
    n.Model("MODEL nan\r\nINPUT u\r\nCONST k {VAL: 0/0}\r\nEXEC\r\nENDEXEC\r\nENDMODEL\r\n", {{"N2", 2}});
    const std::string m = n.Refusal(kDivider);
    EXPECT_EQ(m, "Syntax errors found in compilation of the Model NAN (component MODELX C0001)\nFirst error message: "
                 "Invalid result (nan) of 0 / 0 in Model NAN at pos 27!\nLine number: 3. Column number: 7");
    EXPECT_TRUE(n.capture->Times.empty());
}

TEST(Model, RecordsVariablesUnderTheirNamesAndAMissingOneAsZero)
{
    TModelNet n;
    n.Model("MODEL rec\r\nINPUT u\r\nOUTPUT y\r\nVAR k\r\nEXEC\r\n  k := 2\r\n  y := k*u\r\nENDEXEC\r\nENDMODEL\r\n",
            {{"N1", 2}, {"OUT1", 0}}, "y as twice\r\n nothere AS ghost\r\nk AS kay\r\n");
    n.Run(kDivider);
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    EXPECT_EQ(n.run->OutputNames, (std::vector<std::string>{"m: TWICE", "m: ", "m: KAY"}));
    WritePl4File(*n.run, n.c.dir / "case.pl4");
    const StoreDump d = DumpPlotFile((n.c.dir / "case.pl4").string());
    ASSERT_EQ(d.y.size(), 21u) << d.text;
    const std::vector<double> v1 = n.Series("N1");
    for (std::size_t k = 1; k < d.y.size(); ++k) {
        ASSERT_EQ(d.y[k].size(), 3u);
        EXPECT_NEAR(d.y[k][0], 2 * v1[k], 1e-3 * std::max(1.0, std::fabs(v1[k]))) << k;
        EXPECT_EQ(d.y[k][1], 0);
        EXPECT_EQ(d.y[k][2], 2);
    }
}

// random() draws from the run's generator, seeded from the clock: two
// simulations of a series draw different numbers.
TEST(Model, RandomDrawsDifferInEverySimulation)
{
    std::vector<std::vector<double>> runs;
    for (int r = 0; r < 2; ++r) {
        TModelNet n;
        n.Model("MODEL rnd\r\nINPUT u\r\nVAR z\r\nEXEC\r\n  z := random()\r\nENDEXEC\r\nENDMODEL\r\n", {{"N1", 2}},
                "z AS z");
        n.Run(kDivider);
        ASSERT_FALSE(n.run->Failed) << n.run->Log();
        runs.emplace_back(n.run->Results.begin(), n.run->Results.end());
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    ASSERT_GT(runs[0].size(), 10u);
    int same = 0;
    for (std::size_t k = 0; k < runs[0].size(); ++k) {
        EXPECT_GE(runs[0][k], 0);
        EXPECT_LT(runs[0][k], 1);
        same += runs[0][k] == runs[1][k];
    }
    EXPECT_EQ(same, 0);
}

TEST(Model, OutputFeedsAnotherModelsInput)
{
    TModelNet n;
    n.Model("MODEL one\r\nINPUT u\r\nOUTPUT y\r\nEXEC\r\n  y := u + 1\r\nENDEXEC\r\nENDMODEL\r\n",
            {{"N2", 2}, {"SIG", 0}});
    n.Model("MODEL two\r\nINPUT s\r\nVAR z\r\nEXEC\r\n  z := 3*s\r\nENDEXEC\r\nENDMODEL\r\n", {{"SIG", 8}}, "z AS z");
    n.Run(kDivider);
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    const std::vector<double> v2 = n.Series("N2");
    const int rows = n.run->ResultRows;
    ASSERT_EQ(rows, 21);
    for (int k = 1; k < rows; ++k)
        EXPECT_NEAR(n.run->Results[static_cast<std::size_t>(k)], 3 * (v2[static_cast<std::size_t>(k)] + 1),
                    1e-4 * std::max(1.0, std::fabs(v2[static_cast<std::size_t>(k)])))
            << k;
}

// The terminals by their kind: an unconnected input keeps what the model
// gave it, whatever its kind, and the positions behind them their own
// quantities. Connected, the kinds the built-in solver reads nothing of (a
// machine's variable, the engine's, a plot file's curve, a kind beyond the
// known ones) stop the set-up, naming the model and the input.
TEST(Model, EachTerminalKindReadsItsQuantity)
{
    const std::string text = "MODEL kinds\r\nINPUT a, b, c, d, e, f\r\nINIT\r\n  a := 7  b := 7  c := 7  d := 7  e := 7  "
                             "f := 7\r\nENDINIT\r\nEXEC\r\nENDEXEC\r\nENDMODEL\r\n";
    {
        TModelNet n;
        n.Model(text, {{"N2", 2}, {"N9", 2, false}, {"N1", 4, false}, {"N1", 9, false}, {"N1", 10, false}, {"N1", 2}},
                "a AS a\r\nb AS b\r\nc AS c\r\nd AS d\r\ne AS e\r\nf AS f\r\n");
        n.Run(kDivider + std::string("R N2 0 10\n"));
        ASSERT_FALSE(n.run->Failed) << n.run->Log();
        ASSERT_EQ(n.run->OutputCount, 6);
        const std::vector<double> v1 = n.Series("N1"), v2 = n.Series("N2");
        // At t = 0 the INIT part runs after the inputs are read.
        for (int row = 1; row < n.run->ResultRows; ++row) {
            const float* r = &n.run->Results[static_cast<std::size_t>(row) * 6];
            const auto k = static_cast<std::size_t>(row);
            EXPECT_NEAR(r[0], v2[k], 1e-4 * std::max(1.0, std::fabs(v2[k]))) << row;
            for (int i : {1, 2, 3, 4})
                EXPECT_EQ(r[i], 7) << i << " at " << row;
            EXPECT_NEAR(r[5], v1[k], 1e-4 * std::max(1.0, std::fabs(v1[k]))) << row;
        }
    }
    for (const uint8_t kind : {4, 9, 10, 12}) {
        SCOPED_TRACE(int(kind));
        TModelNet n;
        n.Model(text, {{"N2", 2}, {"N9", 2, false}, {"N1", kind}, {"N1", 2, false}, {"N1", 2, false}, {"N1", 2}});
        try {
            n.Run(kDivider + std::string("R N2 0 10\n"));
            ADD_FAILURE() << "the run was made";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(": its input T3 at node N1 has the kind " + std::to_string(kind)), std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find("which the built-in solver does not read"), std::string::npos)
                << e.what();
        }
    }
}

// TIMESTEP MIN of three steps: the model runs at steps 0, 3, 6, ... and the
// steps between neither run it nor stop the run.
TEST(Model, TimestepMinRunsEveryThirdStep)
{
    TModelNet n;
    n.Model("MODEL dec\r\nINPUT u\r\nVAR last, runs\r\nTIMESTEP MIN: 3e-4\r\nEXEC\r\n  last := t\r\n"
            "  runs := runs + 1\r\nENDEXEC\r\nENDMODEL\r\n",
            {{"N2", 2}}, "last AS last\r\nruns AS runs\r\n");
    n.Run(kDivider);
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    auto* e = n.Element<TSolverModel>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Decimation, 3);
    EXPECT_NEAR(e->SampleDt, 3 * kDt, 1e-18);
    ASSERT_EQ(n.run->ResultRows, 21);
    for (int row = 0; row < 21; ++row) {
        const float* r = &n.run->Results[static_cast<std::size_t>(row) * 2];
        EXPECT_NEAR(r[0], (row / 3) * 3 * kDt, 1e-9) << row;
        EXPECT_EQ(r[1], row / 3 + 1) << row;
    }
}

// TIMESTEP MAX of a quarter step: four runs a step, each reading the input
// at its quarter of the step.
TEST(Model, TimestepMaxReadsTheInputAtTheQuarterPoints)
{
    TModelNet n;
    n.Model("MODEL sub\r\nINPUT u\r\nVAR k, r[1..4], ts[1..4]\r\nTIMESTEP MAX: 2.5e-5\r\nEXEC\r\n  k := k + 1\r\n"
            "  IF k > 4 THEN k := 1 ENDIF\r\n  r[k] := u\r\n  ts[k] := t\r\nENDEXEC\r\nENDMODEL\r\n",
            {{"N1", 2}}, "r[1] AS r1\r\nr[2] AS r2\r\nr[3] AS r3\r\nr[4] AS r4\r\nts[1] AS t1\r\nts[4] AS t4\r\n");
    n.Run(kDivider);
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    auto* e = n.Element<TSolverModel>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->SubSteps, 4);
    const std::vector<double> v1 = n.Series("N1");
    for (int row = 2; row < n.run->ResultRows; ++row) {
        const float* r = &n.run->Results[static_cast<std::size_t>(row) * 6];
        const auto k = static_cast<std::size_t>(row);
        for (int q = 1; q <= 4; ++q)
            EXPECT_NEAR(r[q - 1], v1[k - 1] + q / 4.0 * (v1[k] - v1[k - 1]), 1e-3) << row << " quarter " << q;
        EXPECT_NEAR(r[4], (row - 0.75) * kDt, 1e-9) << row;
        EXPECT_NEAR(r[5], row * kDt, 1e-9) << row;
    }
}

// The circuit was in its steady state before t = 0: the sub-runs of the
// first pass read the input between that state one step back and the
// state at 0, not between zero and it, and the integral of the input keeps
// no offset from them.
TEST(Model, TimestepMaxFirstSubRunsReadTheSteadyState)
{
    TModelNet n;
    n.Model("MODEL sub\r\nINPUT u\r\nVAR k, r[1..4], y\r\nHISTORY INTEGRAL(u) {DFLT: 0}\r\n"
            "TIMESTEP MAX: 2.5e-5\r\nEXEC\r\n  IF t <= 0 THEN\r\n    k := k + 1\r\n    r[k] := u\r\n  ENDIF\r\n"
            "  y := INTEGRAL(u)\r\n"
            "ENDEXEC\r\nENDMODEL\r\n",
            {{"N1", 2}}, "r[1] AS r1\r\nr[2] AS r2\r\nr[3] AS r3\r\nr[4] AS r4\r\ny AS y\r\n");
    n.Run("dt 1e-4\ntmax 0.02\nfreq 50\nV N1 0 100 0 50 -1\nR N1 0 10\n");
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    ASSERT_EQ(n.run->OutputCount, 5);
    const double w = 2 * 3.141592653589793 * 50;
    // u(0) = 100 and u(-dt) = 100 cos(w dt), the quarter q between them.
    for (int q = 1; q <= 4; ++q)
        EXPECT_NEAR(n.run->Results[static_cast<std::size_t>(q - 1)],
                    100 * (q / 4.0 + (1 - q / 4.0) * std::cos(w * kDt)), 1e-4)
            << "quarter " << q;
    // From t = -3 dt/4 on the integral follows 100 sin(wt)/w, within the
    // trapezoidal rule's error; first reads rising from zero (25, 50, 75,
    // 100) left an offset of 112.5 dt/4 = 2.8e-3, 0.9 % of the peak, for
    // the whole run.
    const double peak = 100 / w;
    for (int row = 0; row < n.run->ResultRows; ++row) {
        const double t = row * kDt;
        EXPECT_NEAR(n.run->Results[static_cast<std::size_t>(row) * 5 + 4],
                    peak * (std::sin(w * t) - std::sin(-w * 0.75 * kDt)), 1e-4 * peak)
            << row;
    }
}

// The integral of an input integrates from the previous step's input, as
// that of a variable copying it does: both follow 100 sin(wt)/w, the
// integral of the 100 V cosine, within the trapezoidal rule's error.
TEST(Model, IntegralOfAnInputFollowsTheSine)
{
    TModelNet n;
    n.Model("MODEL integ\r\nINPUT u\r\nVAR x, y, z\r\nHISTORY INTEGRAL(u) {DFLT: 0}\r\n  INTEGRAL(x) {DFLT: 0}\r\n"
            "EXEC\r\n  x := u\r\n  y := INTEGRAL(u)\r\n  z := INTEGRAL(x)\r\nENDEXEC\r\nENDMODEL\r\n",
            {{"N1", 2}}, "y AS y\r\nz AS z\r\n");
    n.Run("dt 1e-4\ntmax 0.02\nfreq 50\nV N1 0 100 0 50 -1\nR N1 0 10\n");
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    ASSERT_EQ(n.run->OutputCount, 2);
    ASSERT_EQ(n.run->ResultRows, 201);
    const double w = 2 * 3.141592653589793 * 50, peak = 100 / w;
    for (int row = 0; row < n.run->ResultRows; ++row) {
        const float* r = &n.run->Results[static_cast<std::size_t>(row) * 2];
        EXPECT_EQ(r[0], r[1]) << row;
        EXPECT_NEAR(r[0], peak * std::sin(w * row * kDt), 2e-4 * peak) << row;
    }
}

// A text that ends before its last keyword refuses the run with the one
// message that names what is missing.
TEST(Model, TextEndingEarlyGivesOneMessageAtItsLastLine)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "Syntax errors found in compilation of the Model (component MODELX C0001)\nFirst error message: Empty "
             "model text: MODEL, EXEC and ENDEXEC missing!\nLine number: 1. Column number: 0"},
        {"MODEL cut\r\nINPUT u\r\nVAR y\r\nEXEC\r\n  y := u\r\n\r\n",
         "Syntax errors found in compilation of the Model CUT (component MODELX C0001)\nFirst error message: ENDEXEC "
         "missing: the model text ends at pos 41!\nLine number: 5. Column number: 8"},
    };
    for (const auto& c : cases) {
        TModelNet n;
        n.Model(c.text, {{"N2", 2}});
        EXPECT_EQ(n.Refusal(kDivider), c.message) << c.text;
    }
}

// A model that lacks the variables its terminals stand for: each missing
// entry is reported once, nothing is written or read, the run goes on.
TEST(Model, MissingVariablesAreReportedOnceAndLeftAlone)
{
    TModelNet n;
    n.Model("MODEL few\r\nEXEC\r\nENDEXEC\r\nENDMODEL\r\n", {{"N1", 2}, {"OUT1", 0}});
    n.Run(kDivider);
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    EXPECT_EQ(n.capture->Times.size(), 21u);
    EXPECT_EQ(n.run->Messages, (std::vector<std::string>{"Model FEW has no variable number 3 for its element to write.",
                                                         "Model FEW has no variable number 4 for its element to read."}));
    auto* e = n.Element<TSolverModel>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(n.run->WorkSpace.Signals->GetValue(e->NodeIndex(1)), 0);
}

// FOREIGN libraries load from the run's folder for them; where it names
// none, the missing library is a compile message that refuses the run.
TEST(Model, ForeignLibrariesComeFromTheRunsFolder)
{
    for (const bool folder : {true, false}) {
        TModelNet n;
        n.Model("MODEL m\r\nVAR x[1..3], y[1..2]\r\nINIT\r\n  x[1..3] := [1, 2, 4]\r\nENDINIT\r\nEXEC\r\n"
                "  foreign('modelsum', 'modelsum', x[1], 3, y[1], 2)\r\nENDEXEC\r\nENDMODEL\r\n",
                {{"OUT1", 0}}, "y[1] AS y1\r\n");
        TRunSettings s;
        if (folder)
            s.ForeignLibraryFolder = RZ_MODELS_FOREIGN_DIR;
        const std::string refusal = n.Refusal(kDivider, s);
        if (folder) {
            ASSERT_EQ(refusal, "");
            ASSERT_FALSE(n.run->Failed) << n.run->Log();
            ASSERT_EQ(n.run->OutputNames, (std::vector<std::string>{"m: Y1"}));
            EXPECT_EQ(n.run->Results.back(), 7);
            EXPECT_TRUE(n.run->Messages.empty());
        } else {
            EXPECT_EQ(refusal.rfind("Syntax errors found in compilation of the Model M (component MODELX C0001)\n"
                                    "First error message: DLL \"modelsum\" not found!\nLine number: 7. Column number: 3",
                                    0),
                      0u)
                << refusal;
        }
    }
}

// WRITE1 and WRITE2 texts go into the run's result folder once it ends.
TEST(Model, WritesGoIntoTheRunsFolder)
{
    TModelNet n;
    n.Model("MODEL wr\r\nVAR x\r\nEXEC\r\n  x := t\r\n  WRITE1('a', x)\r\n  WRITE2(x)\r\nENDEXEC\r\nENDMODEL\r\n",
            {{"N1", 2}});
    n.Run("dt 1e-4\ntmax 0.0002\nfreq 50\nV N1 0 100 0 50 -1\nR N1 0 10\n");
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    EXPECT_FALSE(std::filesystem::exists(n.c.dir / "MODELS.WR.1"));
    StoreResults(*n.run);
    EXPECT_EQ(testsupport::readFile(n.c.dir / "MODELS.WR.1"), "a0\r\na0.0001\r\na0.0002\r\n");
    EXPECT_EQ(testsupport::readFile(n.c.dir / "MODELS.WR.2"), "0\r\n0.0001\r\n0.0002\r\n");
}

// A time-controlled switch N2–N3 that opens at 0.55 ms, inside step 6.
std::vector<std::unique_ptr<TSolverComp>> OpeningSwitch(TRunContext& run)
{
    std::vector<std::unique_ptr<TSolverComp>> v;
    v.push_back(std::make_unique<TSolverSwitch>(run, Drawn("TSWITCH", {-1, 0.00055, 1e6, 0, 0}, {{"N2"}, {"N3"}}),
                                                TBuildOptions{}));
    return v;
}

TEST(Model, SwitchStatusReadsZeroFromTheStepInWhichItOpened)
{
    TModelNet n;
    n.Model("MODEL st\r\nINPUT s\r\nEXEC\r\nENDEXEC\r\nENDMODEL\r\n", {{"N2", 3}}, "s AS status");
    n.Run(std::string(kDivider) + "R N3 0 10\n", &OpeningSwitch);
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    ASSERT_EQ(n.run->OutputCount, 1);
    ASSERT_EQ(n.run->ResultRows, 21);
    for (int row = 0; row < n.run->ResultRows; ++row)
        EXPECT_EQ(n.run->Results[static_cast<std::size_t>(row)], row < 6 ? 1.0f : 0.0f) << row;
}

// A stop asked for while a model's step is under way ends that step where
// it is: the run stops at its last whole step, with no run-time error.
TEST(Model, StopEndsALongStepWhereItIs)
{
    TModelNet n;
    n.Model("MODEL long\r\nINPUT u\r\nVAR i, x\r\nEXEC\r\n  FOR i := 1 TO 9000000 DO\r\n    x := x + 1\r\n"
            "  ENDFOR\r\nENDEXEC\r\nENDMODEL\r\n",
            {{"N2", 2}}, "x AS x\r\n");
    const std::atomic<bool> stop{true};
    n.stop = &stop;
    n.Run(kDivider);
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    EXPECT_TRUE(n.run->Stopped);
    EXPECT_TRUE(n.run->Messages.empty()) << n.run->Messages[0];
    EXPECT_EQ(n.run->ResultRows, 1);
    // A few polls' worth of passes, not the nine million of the loop.
    EXPECT_LT(n.run->Results.at(0), 1e5f);
}

struct THostile {
    const char* name;
    std::string exec;
    bool fails;        // the run ends through its error path
    const char* start; // of the message
};

class Hostile : public ::testing::TestWithParam<THostile> {};

TEST_P(Hostile, EndsTheRunCleanlyWithOneMessage)
{
    const THostile& h = GetParam();
    TModelNet n;
    n.Model(std::string("MODEL m\r\nINPUT u\r\nVAR i, x, y[1..2]\r\nEXEC\r\n") + h.exec + "\r\nENDEXEC\r\nENDMODEL\r\n",
            {{"N2", 2}});
    n.Run(kDivider);
    EXPECT_EQ(n.run->Failed, h.fails);
    ASSERT_EQ(n.run->Messages.size(), 1u) << n.run->Log();
    EXPECT_EQ(n.run->Messages[0].rfind(h.start, 0), 0u) << n.run->Messages[0];
    EXPECT_NE(n.run->Log().find(n.run->Messages[0].substr(h.fails ? 0 : 16)), std::string::npos);
    // The first run is at t = 0: no time step follows it; a fault ends the
    // run before the capture behind the model has run.
    EXPECT_EQ(n.capture->Times.size(), h.fails ? 0u : 1u);
    // Either way the run ended before its end time, naming the component.
    EXPECT_TRUE(n.run->EndedEarly);
    EXPECT_NE(n.run->EndNote.find(h.fails ? "" : "MODELX C0001 ended the run at t = 0 s: "), std::string::npos)
        << n.run->EndNote;
}

INSTANTIATE_TEST_SUITE_P(
    Model, Hostile,
    ::testing::Values(THostile{"forStepZero", "FOR i := 1 TO 3 BY 0.2 DO ENDFOR", false,
                               "Run time error!\nFOR step 0.2 in Model M"},
                      THostile{"whileForever", "WHILE 1 DO x := x + 1 ENDWHILE", false,
                               "Run time error!\nMore than 10000000 loop passes in one step in Model M"},
                      THostile{"overflow", "x := EXP(1000 + u)", false, "Run time error!\nInvalid result (inf) of"},
                      // Answered at once, with the message of every infinite result.
                      THostile{"binomHuge", "x := BINOM(1e15 + 0*u, 5e14)", false,
                               "Run time error!\nInvalid result (inf) of"},
                      THostile{"manyStatementsAPass",
                               "FOR i := 1 TO 9000000 DO " + [] {
                                   std::string s;
                                   for (int k = 0; k < 40; ++k)
                                       s += "x := x + " + std::to_string(k) + "*u ";
                                   return s;
                               }() + "ENDFOR",
                               false, "Run time error!\nMore than 20000000 statements in one step in Model M"},
                      THostile{"write1InALoop",
                               "FOR i := 1 TO 9000000 DO WRITE1('" + std::string(200, 'a') + "', i) ENDFOR", false,
                               "Run time error!\nWRITE1 of Model M writes more than 67108864 bytes in the run"}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ factory

TEST(Factory, ModelComponentsBecomeTheirElementsWithWhatTheyCarry)
{
    TModelNet n;
    TRorazodModel* m = n.Model("MODEL a\r\nENDMODEL\r\n", {{"N1", 2}}, "  x as y\r\n");
    const TDrawnData d = ReadDrawnComp(*m);
    EXPECT_EQ(d.DataString, "MODEL a\r\nENDMODEL\r\n");
    EXPECT_EQ(d.RecordList, "  x as y\r\n");
    const auto e = n.c.Make(m);
    ASSERT_NE(dynamic_cast<TSolverModel*>(e.get()), nullptr);
    EXPECT_STREQ(e->ClassName(), "TSolverModel");
    EXPECT_EQ(static_cast<TSolverModel&>(*e).RecordList, "X AS Y");
    EXPECT_EQ(e->Kind, TCompName::cnModelScript);
    EXPECT_TRUE(e->Recorded);

    // The kind byte as the dialog sets it; a new Norton-transmission
    // component, whose support name gives "any other", is the transmission kind.
    drawn::SupportDef six;
    for (const char* t : {"K", "M", "SK", "SM", "IK", "IM"})
        six.nodes.push_back({t, 1});
    auto* nt = dynamic_cast<TRorazodModel*>(n.c.Load("NTYPE94NT.sup", drawn::kType94, six));
    ASSERT_NE(nt, nullptr);
    EXPECT_EQ(nt->ModelVariant, 2);
    EXPECT_EQ(ReadDrawnComp(*nt).Type94Kind, 3);
    for (uint8_t variant : {0, 1, 2, 3}) {
        TRorazodModel* t = n.Model("MODEL b\r\nENDMODEL\r\n", {{"N1", 2}, {"", 2}, {"", 2}}, {}, 1, drawn::kType94,
                                   variant);
        EXPECT_EQ(ReadDrawnComp(*t).Type94Kind, variant);
        const auto e94 = n.c.Make(t);
        auto* t94 = dynamic_cast<TSolverType94*>(e94.get());
        ASSERT_NE(t94, nullptr);
        EXPECT_EQ(t94->Type94Kind, variant);
        EXPECT_EQ(t94->Dynamic, variant >= 2) << int(variant);
        EXPECT_EQ(t94->Compensated, variant < 2) << int(variant);
        EXPECT_EQ(t94->InputCount, 3);
        EXPECT_EQ(t94->StateCount(), variant == 3 ? 2 : 1);
    }
}

// ------------------------------------------------------------------ type 94

// The resistor R = 20 from N2 to ground, written as a model of each kind.
const char* kNortonR = "MODEL nortr\r\nINPUT v, vs, iss\r\nOUTPUT i, ih, g, flag\r\nEXEC\r\n  g := 0.05\r\n"
                       "  i := g*v\r\n  ih := 0\r\n  flag := 0\r\nENDEXEC\r\nENDMODEL\r\n";
const char* kTheveninR = "MODEL thevr\r\nINPUT vth, z, y, vs, iss\r\nOUTPUT i\r\nEXEC\r\n  i := vth/(z + 20)\r\nENDEXEC\r\n"
                         "ENDMODEL\r\n";
const char* kIteratedR = "MODEL iterr\r\nINPUT v, vs, iss\r\nOUTPUT i, di\r\nEXEC\r\n  i := v/20\r\n  di := 1/20\r\n"
                         "ENDEXEC\r\nENDMODEL\r\n";

struct TKindCase {
    const char* name;
    const char* text;
    uint8_t variant;
    int terminals;
};

class Type94AsResistor : public ::testing::TestWithParam<TKindCase> {};

TEST_P(Type94AsResistor, MatchesTheResistor)
{
    const TKindCase& k = GetParam();
    TModelNet plain;
    plain.Run(std::string(kDivider) + "R N2 0 20\n");
    ASSERT_FALSE(plain.run->Failed);
    TModelNet n;
    std::vector<TTerminal> t{{"N2", 2}};
    for (int i = 1; i < k.terminals; ++i)
        t.push_back({"", 2});
    n.Model(k.text, t, {}, 1, drawn::kType94, k.variant);
    n.Run(kDivider);
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    EXPECT_TRUE(n.run->Messages.empty()) << n.run->Messages[0];
    const std::vector<double> want = plain.Series("N2"), got = n.Series("N2");
    ASSERT_EQ(got.size(), want.size());
    // The step at t = 0 is the steady state, where the model takes no part.
    for (std::size_t s = 1; s < got.size(); ++s)
        EXPECT_NEAR(got[s], want[s], 1e-12 * std::max(1.0, std::fabs(want[s]))) << s;
}

INSTANTIATE_TEST_SUITE_P(Type94, Type94AsResistor,
                         ::testing::Values(TKindCase{"norton", kNortonR, 2, 3}, TKindCase{"thevenin", kTheveninR, 0, 5},
                                           TKindCase{"iterated", kIteratedR, 1, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// NORTON-transmission: g to ground at each side, K and M, against the two
// resistors.
TEST(Type94, NortonTransmissionStampsBothSides)
{
    const char* net = "dt 1e-4\ntmax 0.002\nfreq 50\nV N1 0 100 0 50 -1\nR N1 N2 10\nR N1 N3 10\n";
    TModelNet plain;
    plain.Run(std::string(net) + "R N2 0 20\nR N3 0 40\n");
    TModelNet n;
    n.Model("MODEL nt\r\nINPUT vk, vm, vsk, vsm, isk, ism\r\nOUTPUT ik, im, ihk, ihm, gk, gm, flag\r\nEXEC\r\n"
            "  gk := 0.05\r\n  gm := 0.025\r\n  ik := gk*vk\r\n  im := gm*vm\r\n  ihk := 0\r\n  ihm := 0\r\n"
            "  flag := 0\r\nENDEXEC\r\nENDMODEL\r\n",
            {{"N2", 2}, {"N3", 2}, {"", 2}, {"", 2}, {"", 2}, {"", 2}}, {}, 1, drawn::kType94, 3);
    n.Run(net);
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    auto* e = n.Element<TSolverType94>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->StateCount(), 2);
    for (const char* node : {"N2", "N3"}) {
        const std::vector<double> want = plain.Series(node), got = n.Series(node);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t s = 1; s < got.size(); ++s)
            EXPECT_NEAR(got[s], want[s], 1e-12 * std::max(1.0, std::fabs(want[s]))) << node << " " << s;
    }
    // The model reads the voltages before the network of its step is solved.
    const std::vector<double> v3 = n.Series("N3");
    EXPECT_NEAR(e->State[1], 0.025 * v3[v3.size() - 2], 1e-9);
}

// g grows every step; the flag says whether the network takes it.
TEST(Type94, NortonStampsAfterTheFirstStepOnlyWithTheFlag)
{
    for (const int flag : {0, 1}) {
        TModelNet n;
        n.Model("MODEL nortg\r\nINPUT v, vs, iss\r\nOUTPUT i, ih, g, flag\r\nEXEC\r\n  g := 0.05 + 100*t\r\n"
                "  i := g*v\r\n  ih := 0\r\n  flag := " +
                    std::to_string(flag) + "\r\nENDEXEC\r\nENDMODEL\r\n",
                {{"N2", 2}, {"", 2}, {"", 2}}, {}, 1, drawn::kType94, 2);
        n.Run(kDivider);
        ASSERT_FALSE(n.run->Failed) << n.run->Log();
        const int32_t r = n.Row("N2");
        const double g = flag ? 0.05 + 100 * 0.002 : 0.05 + 100 * kDt;
        EXPECT_NEAR(n.run->Y->GetValue(r, r), 0.1 + g, 1e-12) << flag;
        auto* e = n.Element<TSolverType94>();
        ASSERT_NE(e, nullptr);
        EXPECT_NEAR(e->StampedG.Get(0, 0), g, 1e-12);
        EXPECT_NEAR(e->State[0], (0.05 + 100 * 0.002) * n.Series("N2")[19], 1e-9) << "the state holds the model's i";
    }
}

// Two phases, the second terminal grounded: only the first one's entry and
// injection reach the network.
std::vector<std::unique_ptr<TSolverComp>> GroundedNorton(TRunContext& run)
{
    TDrawnData d = Drawn("NTYPE94N", {}, {{"N2", "0"}, {"0", "0"}, {"0", "0"}});
    d.NumPhases = 2;
    d.Type94Kind = 2;
    d.Nodes[0].Kind = 2;
    d.Nodes[0].Connected = true;
    d.DataString = "MODEL nort2\r\nINPUT v[1..2], vs[1..2], iss[1..2]\r\n"
                   "OUTPUT i[1..2], ih[1..2], g[1..3], flag\r\nEXEC\r\n  g[1..3] := [0.05, -0.01, 0.05]\r\n"
                   "  ih[1..2] := [1, 1]\r\n  flag := 1\r\nENDEXEC\r\nENDMODEL\r\n";
    std::vector<std::unique_ptr<TSolverComp>> v;
    v.push_back(std::make_unique<TSolverType94>(run, d));
    return v;
}

TEST(Type94, NortonWithAGroundedTerminalStampsTheOtherOnly)
{
    TModelNet plain;
    plain.Run(std::string(kDivider) + "R N2 0 20\n");
    TModelNet n;
    n.Run(kDivider, &GroundedNorton);
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    EXPECT_TRUE(n.run->Messages.empty()) << n.run->Messages[0];
    auto* e = n.Element<TSolverType94>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->PhaseCount, 2);
    EXPECT_EQ(e->TriangleCount, 3);
    const int32_t r = n.Row("N2");
    ASSERT_GE(r, 0);
    EXPECT_EQ(e->NodeIndex(0), r);
    EXPECT_LT(e->NodeIndex(1), 0);
    EXPECT_NEAR(n.run->Y->GetValue(r, r), 0.1 + 0.05, 1e-12);
    // The same entries as a resistor from N2 to ground.
    EXPECT_EQ(n.run->Y->Count(), plain.run->Y->Count());
    const std::vector<double> v2 = n.Series("N2");
    // 10 Ω from the source, 20 Ω and 1 A into N2.
    for (std::size_t s = 1; s < v2.size(); ++s) {
        const double v1 = 100 * std::cos(2 * M_PI * 50 * static_cast<double>(s) * kDt);
        EXPECT_NEAR(v2[s], (v1 / 10 + 1) / 0.15, 1e-9) << s;
    }
}

// Two pairs to ground at A and B: the rest of the network is 10 Ω from A to
// the source, 20 Ω from B to ground and 30 Ω between them.
TEST(Type94, TheveninOfTwoPairsReceivesItsBlocksInConsecutiveVariables)
{
    TModelNet n;
    n.Model("MODEL thev2\r\nDATA nn, ng\r\nINPUT vth[1..2], z[1..4], y[1..4], vs[1..2], iss[1..2]\r\n"
            "OUTPUT i[1..2]\r\nEXEC\r\n  i[1..2] := [0, 0]\r\nENDEXEC\r\nENDMODEL\r\n",
            {{"P", 2}, {"", 2}, {"", 2}, {"", 2}, {"", 2}}, {}, 2, drawn::kType94, 0);
    n.Run("dt 1e-4\ntmax 0.001\nfreq 50\nV N1 0 100 0 50 -1\nR N1 PA 10\nR PB 0 20\nR PA PB 30\n");
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    auto* e = n.Element<TSolverType94>();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->PhaseCount, 2);
    const double g[2][2] = {{1.0 / 10 + 1.0 / 30, -1.0 / 30}, {-1.0 / 30, 1.0 / 20 + 1.0 / 30}};
    const double det = g[0][0] * g[1][1] - g[0][1] * g[1][0];
    const double z[2][2] = {{g[1][1] / det, -g[0][1] / det}, {-g[1][0] / det, g[0][0] / det}};
    const auto var = [&](const std::string& name) {
        int32_t i = -1;
        EXPECT_TRUE(e->Parser->Variables.Find(name, i)) << name;
        return i < 0 ? -999.0 : e->Parser->Variables.GetValue(i);
    };
    const auto index = [&](const std::string& name) {
        int32_t i = -1;
        e->Parser->Variables.Find(name, i);
        return i;
    };
    // Layout: V at 3, Z row by row, Y row by row, the steady-state voltages and currents.
    EXPECT_EQ(index("VTH[1]"), 3);
    EXPECT_EQ(index("Z[1]"), 5);
    EXPECT_EQ(index("Y[1]"), 9);
    EXPECT_EQ(index("VS[1]"), 13);
    EXPECT_EQ(index("ISS[1]"), 15);
    EXPECT_EQ(index("I[1]"), 17);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            const std::string k = std::to_string(2 * i + j + 1);
            EXPECT_NEAR(var("Z[" + k + "]"), z[i][j], 1e-9) << k;
            EXPECT_NEAR(var("Y[" + k + "]"), g[i][j], 1e-9) << k;
        }
    const double t = 0.001;
    const double v1 = 100 * std::cos(2 * M_PI * 50 * t);
    const double va = (v1 / 10 * z[0][0]), vb = (v1 / 10 * z[1][0]);
    EXPECT_NEAR(var("VTH[1]"), va, 1e-9);
    EXPECT_NEAR(var("VTH[2]"), vb, 1e-9);
    EXPECT_NEAR(var("T"), t, 1e-15);
}

// i = v³ at N2 behind 1 Ω from 10 V: the iterated model as the compensated
// element of the loop tests.
TEST(Type94, IteratedCubicMatchesTheCompensatedCubic)
{
    const auto source = [](TRunContext& run) {
        std::vector<std::unique_ptr<TSolverComp>> v;
        v.push_back(std::make_unique<TSolverSource>(run, Drawn("DC1PH", {0, 10, -1, 0}, {{"N1"}}), TBuildOptions{}));
        return v;
    };
    const char* net = "dt 1e-4\ntmax 0.001\nfreq 50\nR N1 N2 1\n";
    TModelNet cubic;
    cubic.Run(net, [](TRunContext& run) {
        std::vector<std::unique_ptr<TSolverComp>> v;
        v.push_back(std::make_unique<TSolverSource>(run, Drawn("DC1PH", {0, 10, -1, 0}, {{"N1"}}), TBuildOptions{}));
        v.push_back(std::make_unique<TCubic>(run, "N2", 1.0));
        return v;
    });
    ASSERT_FALSE(cubic.run->Failed) << cubic.run->Log();
    TModelNet n;
    n.Model("MODEL cube\r\nINPUT v, vs, iss\r\nOUTPUT i, di\r\nEXEC\r\n  i := v*v*v\r\n  di := 3*v*v\r\nENDEXEC\r\n"
            "ENDMODEL\r\n",
            {{"N2", 2}, {"", 2}, {"", 2}, {"", 2}, {"", 2}}, {}, 1, drawn::kType94, 1);
    n.Run(net, +source);
    ASSERT_FALSE(n.run->Failed) << n.run->Log();
    const std::vector<double> want = cubic.Series("N2"), got = n.Series("N2");
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t s = 1; s < got.size(); ++s) {
        EXPECT_NEAR(got[s], want[s], 1e-12) << s;
        EXPECT_NEAR(got[s], 2.0, 1e-5) << s;
    }
}

} // namespace solver_model_elements_test
