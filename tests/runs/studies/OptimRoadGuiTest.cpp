// Optimisation along the whole road: a circuit whose first branch takes its
// R and L from the Variables X1 and X2 and a WRITEMAXMIN writer component
// is compiled, its decks written and run by the engine stand-in in cost
// mode (Rosenbrock of R and L per simulation), the listings read back into
// the writer, and the optimisation drives it through the circuit's run
// command and running flag: with the engine's parser ("$PARAMETER" SELECT
// lists from "GA.txt") and with the program's (a deck per simulation).
#include "model/components/Branch.h"
#include "model/components/Model.h"
#include "model/components/Source.h"
#include "solver/SolverController.h"
#include "runs/gui/CircuitOptimization.h"
#include "runs/window/CircuitRuns.h"
#include "settings/Settings.h"
#include "tests/runs/CompilerFixture.h"
#include "tests/support/StandinRecord.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using namespace rz;
using namespace testsupport;

class Host : public TRunWindowHost {
public:
    void SetRunState(bool) override {}
    void ShowTextModal(const QString& text) override { Shown.append(text); }
    void TextEdit(const QString&) override {}
    bool CancelRequested() override { return false; }
    QStringList Shown;
};

class optim_road : public ::testing::Test, protected rz::test::CompileCircuit {
protected:
    void SetUp() override
    {
        const QString result = QString::fromStdString(tmp.path().string()) + u'/';
        setStandinEnvironment(settings, result + "record.json", {QStringLiteral("ZOD_STANDIN_COST=ROSENBROCK")});
        settings.Zod_Cmd = standinPath();
        settings.Zebhidden = true;
        settings.ProcessPerCore = 2;
        doc.Settings.ResultDir = result + "res/";
        QDir().mkpath(doc.Settings.ResultDir);
        doc.Vars.SetText(QStringLiteral("X1=0.5\r\nX2=0.5\r\n"));
        doc.Vars.SetNumSim(1);
        doc.Vars.Evaluate(1, false, -1, -1);
        const QPoint a(0, 0), gnd(0, 100);
        TRorazodComp* branch = comp(0, {{a, 1, "A"}, {gnd, 1, nullptr, true}});
        branch->SupportName = QStringLiteral("RLC.sup");
        branch->SetDataCount(3);
        for (int i : {1, 2}) {
            branch->SetDataVarAllowed(i, true, 0);
            branch->SetDataText(i, i == 1 ? QStringLiteral("X1") : QStringLiteral("X2"));
        }
        branch->HighPrecision = true;
        auto* writer = comp<TRorazodModel>(48, {{a}});
        writer->SupportName = QStringLiteral("WRITEMAXMIN.sup");
        writer->DataString = QByteArray("MODEL WRITEMAXMIN\r\nENDMODEL\r\n");
        writer->UseAs.setText(QStringLiteral("COST"));
        writer->SetDataCount(1);
        writer->SetDataValue(1, 1);
        ASSERT_TRUE(compile()) << ui.messages().join(u'|').toStdString();
        ui.clear();
        names = QStringList{QStringLiteral("opt.zod")};
        runs = std::make_unique<TCircuitRuns>(doc, names, settings, ui, host);
        runs->ProcessorCount = [] { return 2; };
        circuit = std::make_unique<TCircuitOptimization>(doc, *runs);
        // The simplex's first members come from the clock in the program;
        // here from one seed, whose short search reaches the valley's end.
        run.ClockSeed = [] { return 5u; };
    }

    void TearDown() override
    {
        if (runs) {
            EXPECT_TRUE(waitUntil([&] { return !runs->Running(); }));
        }
    }

    bool optimise(TSolutionMethod method, const char* maxIter, const char* x1 = "", const char* x2 = "",
                  const char* lo = "-2", const char* hi = "2")
    {
        rows = {{"X1", lo, hi, x1}, {"X2", lo, hi, x2}};
        s.Method = method;
        s.MaxIter = QString::fromLatin1(maxIter);
        return run.Run(*circuit, rows, QStringList{"X1", "X2"}, s);
    }

    double value(const char* name)
    {
        doc.Vars.Evaluate(1, false, -1, -1);
        return doc.Vars.ValueOf(QString::fromLatin1(name));
    }

    TempDir tmp;
    TSettings settings{ui};
    Host host;
    QStringList names;
    std::unique_ptr<TCircuitRuns> runs;
    std::unique_ptr<TCircuitOptimization> circuit;
    TRandomGenerator rng{1};
    TOptimizationRun run{ui, rng};
    std::vector<TOptRow> rows;
    TOptSettings s;
};

TEST_F(optim_road, TheWriterComponentIsTheObjective)
{
    EXPECT_EQ(circuit->ObjectiveNames(), QStringList{"COST"});
    EXPECT_TRUE(circuit->HasObjective());
}

// With the engine's parser ("$PARAMETER" from "GA.txt"): each evaluation is
// an engine start, so short searches in a box around the optimum, from near it.
struct RoadCase {
    TSolutionMethod method;
    const char* maxIter;
    const char *lo, *hi;
    double tol;
};

void PrintTo(const RoadCase& k, std::ostream* os) { *os << "method " << int(k.method) << ", " << k.maxIter; }

class optim_road_engine : public optim_road, public ::testing::WithParamInterface<RoadCase> {};

TEST_P(optim_road_engine, BringsTwoVariablesToRosenbrocksOptimum)
{
    const RoadCase& k = GetParam();
    doc.Vars.SetUseParser(false);
    s.Population = QStringLiteral("30");
    s.GeneDegree = 1;
    s.Selection = int(TSelectionMethod::smTournament);
    s.RivalElite = QStringLiteral("3");
    s.PreserveFittest = true;
    s.SAM = QStringLiteral("3");
    s.SAFtol = QStringLiteral("1e-9");
    s.SAbeta = s.SAratio = s.SAPmut = s.SAMaxClimbs = QStringLiteral("0");
    ASSERT_TRUE(optimise(k.method, k.maxIter, "0.8", "0.7", k.lo, k.hi)) << ui.messages().join(u'|').toStdString();
    EXPECT_TRUE(host.Shown.isEmpty()) << host.Shown.join(u'|').toStdString();
    EXPECT_NEAR(value("X1"), 1.0, k.tol);
    EXPECT_NEAR(value("X2"), 1.0, 2 * k.tol);
    EXPECT_EQ(doc.Vars.NumSim(), 1);
}

INSTANTIATE_TEST_SUITE_P(Methods, optim_road_engine,
                         ::testing::Values(RoadCase{TSolutionMethod::Genetic, "10", "0.5", "1.5", 0.15},
                                           RoadCase{TSolutionMethod::Gradient, "12", "-2", "2", 0.02},
                                           RoadCase{TSolutionMethod::SimplexAnnealing, "40", "0.5", "1.5", 0.1}),
                         [](const ::testing::TestParamInfo<RoadCase>& i) {
                             return std::string(i.param.method == TSolutionMethod::Genetic    ? "Genetic"
                                                : i.param.method == TSolutionMethod::Gradient ? "Gradient"
                                                                                              : "Simplex");
                         });

TEST_F(optim_road, TheProgramsParserRunsADeckPerSimulation)
{
    doc.Vars.SetUseParser(true);
    ASSERT_EQ(TOptimizationRun::BatchLimit(*circuit), 1000);
    s.Population = QStringLiteral("4");
    QString extrema;
    run.ShowExtrema = [&](const QString& t) { extrema = t; };
    ASSERT_TRUE(optimise(TSolutionMethod::Genetic, "1")) << ui.messages().join(u'|').toStdString();
    // One deck per simulation; the lowest cost of the four lines of "GA.txt".
    QFile ga(doc.Settings.ResultDir + "GA.txt");
    ASSERT_TRUE(ga.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(ga.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    double best = 1e300;
    for (const QString& l : lines) {
        const QStringList v = l.split(u' ', Qt::SkipEmptyParts);
        const double x = v[0].toDouble(), y = v[1].toDouble();
        best = std::min(best, (1 - x) * (1 - x) + 100 * (y - x * x) * (y - x * x));
    }
    // The branch card's fields carry about five digits.
    EXPECT_NEAR(extrema.toDouble(), best, 2e-3 * std::max(1.0, best));
    EXPECT_TRUE(QFileInfo::exists(doc.Settings.ResultDir + "3/opt.zod"));
}

TEST_F(optim_road, EscapeRestoresTheExpressionsAndAnUnknownRowIsRefused)
{
    doc.Vars.SetUseParser(false);
    const QString before = doc.Vars.GetText();
    QWidget target;
    QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    s.Population = QStringLiteral("10");
    EXPECT_FALSE(optimise(TSolutionMethod::Genetic, "5"));
    EXPECT_EQ(doc.Vars.GetText(), before);
    EXPECT_TRUE(waitUntil([&] { return !runs->Running(); }));

    rows = {{"X1", "0", "1", ""}, {"Y", "0", "1", ""}};
    EXPECT_FALSE(run.Run(*circuit, rows, QStringList{"X1", "X2"}, s));
    EXPECT_EQ(ui.messages().last(), QStringLiteral("Variable Y does not exist"));
    EXPECT_EQ(doc.Vars.GetText(), before);
}


// The walk of study endings along the engine's road: no engine set up, and
// one run of every batch failing.
TEST_F(optim_road, WithoutAnEngineNoMethodRunsAndTheProjectStaysAsItWas)
{
    settings.Zod_Cmd.clear();
    doc.Vars.SetUseParser(true);
    const QString before = doc.Vars.GetText();
    for (const TSolutionMethod method :
         {TSolutionMethod::Genetic, TSolutionMethod::Gradient, TSolutionMethod::SimplexAnnealing}) {
        SCOPED_TRACE(int(method));
        ui.clear();
        doc.SetModified(false);
        s.Population = QStringLiteral("4");
        // Enough for the simplex's first population of four and its last evaluation.
        EXPECT_FALSE(optimise(method, "5", "", "", "1", "300"));
        const QStringList shown = ui.messages();
        // The engine's own notice once, then the study's: nothing evaluated.
        ASSERT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("No Zod engine is set up")));
        EXPECT_TRUE(shown[1].startsWith(QStringLiteral("No evaluation of the optimisation gave an objective value")));
        EXPECT_TRUE(shown[1].contains(QStringLiteral("its run did not start.")));
        EXPECT_EQ(doc.Vars.GetText(), before);
        EXPECT_EQ(doc.Vars.NumSim(), 1);
        EXPECT_FALSE(doc.IsModified);
    }
}

TEST_F(optim_road, AFailedRunOfABatchIsNamedAndTheOthersKeepTheirOwnCosts)
{
    setStandinEnvironment(settings, QString::fromStdString((tmp.path() / "record.json").string()),
                          {QStringLiteral("ZOD_STANDIN_COST=ROSENBROCK"), QStringLiteral("ZOD_STANDIN_ENDING=fail"),
                           QStringLiteral("ZOD_STANDIN_ENDING_IN=2")});
    doc.Vars.SetUseParser(true);
    doc.SetModified(false);
    s.Population = QStringLiteral("4");
    QString extrema;
    run.ShowExtrema = [&](const QString& t) { extrema = t; };
    ASSERT_TRUE(optimise(TSolutionMethod::Genetic, "1")) << ui.messages().join(u'|').toStdString();
    // Simulation 3 ran in folder 2 and failed; it is named, with why.
    ASSERT_EQ(run.FailedEvaluations().size(), 1u);
    EXPECT_EQ(run.FailedEvaluations()[0].Where, QStringLiteral("generation 1, chromosome 3"));
    EXPECT_TRUE(run.FailedEvaluations()[0].Why.startsWith(QStringLiteral("run 3: "))) << run.FailedEvaluations()[0].Why.toStdString();
    // Line k of the objective is simulation k's: the third holds its place.
    QFile ga(doc.Settings.ResultDir + "GA.txt");
    ASSERT_TRUE(ga.open(QIODevice::ReadOnly));
    const QStringList points = QString::fromLatin1(ga.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(points.size(), 4);
    const QStringList lines = QString::fromLatin1(circuit->ObjectiveText()).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[2].trimmed().isEmpty());
    double best = 1e300;
    for (int k : {0, 1, 3}) {
        const QStringList v = points[k].split(u' ', Qt::SkipEmptyParts);
        const double x = v[0].toDouble(), y = v[1].toDouble();
        const double cost = (1 - x) * (1 - x) + 100 * (y - x * x) * (y - x * x);
        // The branch card's fields carry about five digits.
        EXPECT_NEAR(lines[k].split(u',')[0].toDouble(), cost, 2e-3 * std::max(1.0, cost)) << k;
        best = std::min(best, cost);
    }
    EXPECT_NEAR(extrema.toDouble(), best, 2e-3 * std::max(1.0, best));
    // The optimised Variables are a change of the project.
    EXPECT_TRUE(doc.IsModified);
}

// The built-in solver's road: a source of 1 V through R = X1 into 1 ohm;
// the extract writer takes the largest voltage over it, 1 / (1 + X1). A resistance
// outside the branch's range is refused when its simulation is built: the
// other simulations of the batch run and keep their own lines.
class SolverCase : public TOptimizationCase {
public:
    SolverCase(CircuitDocument& doc, TCircuitRuns& runs, TRorazodModel& writer) : doc_(doc), runs_(runs), writer_(writer) {}
    TVariables& Vars() override { return doc_.Vars; }
    QString ResultDir() const override { return doc_.Settings.ResultDir; }
    void Run() override
    {
        runs_.RunSolver();
        started_ = runs_.SolverController().NumSim > 0;
    }
    bool Started() const override { return started_; }
    bool Running() const override
    {
        const solver::TSolverController& c = runs_.SolverController();
        return c.NumSim > 0 && c.Finished < c.NumSim;
    }
    bool ProcessMessagesEscape() override
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return false;
    }
    bool HasObjective() const override { return true; }
    QByteArray ObjectiveText() const override { return writer_.WriteText; }
    void ClearObjective() override { writer_.WriteText.clear(); }
    QString RunFault(int knt) const override { return runs_.RunFault(knt - 1); }

private:
    CircuitDocument& doc_;
    TCircuitRuns& runs_;
    TRorazodModel& writer_;
    bool started_ = false;
};

TEST(optim_solver_road, ARefusedSimulationIsNamedAndTheOthersKeepTheirOwnValues)
{
    rz::test::CompileCircuit c;
    TempDir tmp;
    TSettings settings{c.ui};
    settings.SolverSettings.ShowDebugWindow = false;
    c.doc.Settings.ResultDir = QString::fromStdString(tmp.path().string()) + u'/';
    c.doc.Header.DeltaT = 1e-5;
    c.doc.Header.Tmax = 0.02;
    c.doc.Header.SysFreq = 50;
    c.doc.Header.IntegerDT = false;
    c.doc.Vars.SetText(QStringLiteral("X1=1\r\n"));
    c.doc.Vars.SetUseParser(true);
    c.doc.Vars.SetNumSim(1);
    c.doc.Vars.Evaluate(1, false, -1, -1);
    const QPoint src(0, 0), mid(100, 0), gnd(100, 100);
    auto* source = c.comp<TRorazodSource>(5, {{src, 1, "S"}});
    source->SupportName = QStringLiteral("AC1PH.sup");
    source->SetDataCount(7);
    const double sourceData[] = {0, 1, 50, 0, 0, -1, 0};
    for (int i = 0; i < 7; ++i)
        source->SetDataValue(i + 1, sourceData[i]);
    auto* r = c.comp<TRorazodBranch>(0, {{src}, {mid, 1, "A"}});
    r->SupportName = QStringLiteral("RESISTOR.sup");
    r->Id = QStringLiteral("RINS");
    r->SetDataCount(1);
    r->SetDataVarAllowed(1, true, 0);
    r->SetDataText(1, QStringLiteral("X1"));
    // Below half an ohm is outside the branch's range.
    r->GetData(1)->Min = 0.5f;
    r->GetData(1)->Max = 1e6f;
    auto* load = c.comp<TRorazodBranch>(0, {{mid}, {gnd, 1, nullptr, true}});
    load->SupportName = QStringLiteral("RESISTOR.sup");
    load->SetDataCount(1);
    load->SetDataValue(1, 1);
    auto* writer = c.comp<TRorazodModel>(48, {{mid}});
    writer->SupportName = QStringLiteral("EXTRACT1.sup");
    writer->SetDataCount(8);
    // Value, Divisor, Mode (the largest), Tstart, Tstop, Run, Digits, IDX.
    const double writerData[] = {0, 1, 1, 0, 1, 1, 4, 1};
    for (int i = 0; i < 8; ++i)
        writer->SetDataValue(i + 1, writerData[i]);
    // Its input is the node's voltage.
    writer->Nodes.GetItem(0)->Kind = 2;
    ASSERT_TRUE(c.compile()) << c.ui.messages().join(u'|').toStdString();
    c.ui.clear();
    QStringList names{QStringLiteral("solved.zod")};
    Host host;
    TCircuitRuns runs(c.doc, names, settings, c.ui, host);
    SolverCase study(c.doc, runs, *writer);
    TRandomGenerator rng{1};
    TOptimizationRun opt{c.ui, rng};
    std::vector<TOptRow> rows{{"X1", "0", "3", ""}};
    TOptSettings s;
    s.Population = QStringLiteral("8");
    s.MaxIter = QStringLiteral("2");
    ASSERT_TRUE(opt.Run(study, rows, QStringList{"X1"}, s)) << c.ui.messages().join(u'|').toStdString();
    // Every refused simulation is named, with the range it left.
    ASSERT_FALSE(opt.FailedEvaluations().empty());
    for (const TFailedEvaluation& f : opt.FailedEvaluations()) {
        EXPECT_LT(f.Point[0], 0.5) << f.Where.toStdString();
        EXPECT_TRUE(f.Why.contains(QStringLiteral("lies outside its range"))) << f.Why.toStdString();
    }
    // The last batch: line k is simulation k's, an empty one for a refused simulation.
    QFile ga(c.doc.Settings.ResultDir + "GA.txt");
    ASSERT_TRUE(ga.open(QIODevice::ReadOnly));
    const QStringList points = QString::fromLatin1(ga.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QStringList lines = QString::fromLatin1(writer->WriteText).split(QStringLiteral("\r\n"));
    ASSERT_EQ(points.size(), 8);
    for (int k = 0; k < 8; ++k) {
        const double x = points[k].trimmed().toDouble();
        const QString line = lines.value(k).trimmed();
        if (x < 0.5) {
            EXPECT_TRUE(line.isEmpty()) << k << ": " << line.toStdString();
            continue;
        }
        EXPECT_NEAR(line.split(u' ')[0].toDouble(), 1 / (1 + x), 1e-4) << k << ": " << line.toStdString();
    }
    // The optimum: the largest resistance of the range.
    c.doc.Vars.Evaluate(1, false, -1, -1);
    EXPECT_GT(c.doc.Vars.ValueOf(QStringLiteral("X1")), 2.5);
}

} // namespace
