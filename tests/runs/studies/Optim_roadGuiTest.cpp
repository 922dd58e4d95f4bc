// Optimisation along the whole road: a circuit whose first branch takes its
// R and L from the Variables X1 and X2 and a WRITEMAXMIN writer component
// is compiled, its decks written and run by the engine stand-in in cost
// mode (Rosenbrock of R and L per simulation), the listings read back into
// the writer, and the optimisation drives it through the circuit's run
// command and running flag: with the engine's parser ("$PARAMETER" SELECT
// lists from "GA.txt") and with the program's (a deck per simulation).
#include "model/components/Model.h"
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

} // namespace
