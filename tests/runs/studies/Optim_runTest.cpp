// The optimisation run over a circuit whose "engine" evaluates the
// Variables through the program's own parser for every simulation (the
// "@FILE GA.txt k" columns read back) and prints a cost line per
// simulation: batches, the three methods on Rosenbrock, Escape, refusals.
#include "model/Variables.h"
#include "runs/studies/Optimizations.h"
#include "services/ScriptedUiServices.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rz;

namespace {

class Owner : public VariablesOwner {
public:
    void addRunMessage(const QString&) override {}
    QString ResultDir() const override { return dir; }
    bool attachedFileContent(const QString&, QString&) const override { return false; }
    QStringList variableReferenceNames() const override { return {}; }
    QString dir;
};

double rosenbrock(double x, double y) { return (1 - x) * (1 - x) + 100 * (y - x * x) * (y - x * x); }

class Circuit : public TOptimizationCase {
public:
    explicit Circuit(const QString& text)
    {
        owner.dir = QString::fromStdString(tmp.path().string()) + u'/';
        vars.SetText(text);
        vars.SetNumSim(1);
        vars.ParseText();
    }
    TVariables& Vars() override { return vars; }
    QString ResultDir() const override { return owner.dir; }
    void Run() override
    {
        ++runs;
        batches.push_back(vars.NumSim());
        expressionsAtRun.push_back(vars.GetText());
        text.clear();
        points.clear();
        for (int knt = 1; knt <= vars.NumSim(); ++knt) {
            vars.Evaluate(knt, false, 0, -1);
            const double x = vars.ValueOf(QStringLiteral("X1")), y = vars.ValueOf(QStringLiteral("X2"));
            points.push_back({x, y});
            text += unreadable ? QByteArray("no number\r\n")
                               : QByteArray::number(rosenbrock(x, y), 'g', 17) + ", 0.0\r\n";
        }
        pending = 1;
    }
    // Running for one look after each start.
    bool Running() const override { return pending > 0; }
    bool ProcessMessagesEscape() override
    {
        if (pending > 0)
            --pending;
        return escapeAtRun > 0 && runs >= escapeAtRun;
    }
    bool HasObjective() const override { return objective; }
    QByteArray ObjectiveText() const override { return text; }
    QStringList names() const
    {
        QStringList out;
        for (int i = 1; i <= vars.Count(); ++i)
            out << vars.GetName(i);
        return out;
    }

    testsupport::TempDir tmp;
    ScriptedUiServices ui;
    Owner owner;
    TVariables vars{ui, &owner, 0};
    QByteArray text;
    int runs = 0, pending = 0, escapeAtRun = 0;
    bool objective = true, unreadable = false;
    std::vector<int> batches;
    QStringList expressionsAtRun;
    std::vector<std::pair<double, double>> points;
};

const QString kTwo = QStringLiteral("X1=0.5\r\nX2=0.25\r\n");

struct Study {
    Circuit c;
    ScriptedUiServices ui;
    TRandomGenerator rng{1};
    TOptimizationRun run{ui, rng};
    std::vector<TOptRow> rows;
    TOptSettings s;
    explicit Study(const QString& text) : c(text) {}
    bool go() { return run.Run(c, rows, c.names(), s); }
};

TEST(optim_run, AGenerationIsSplitIntoBatchesOfTheLimit)
{
    for (auto [population, want] : {std::pair{100, std::vector<int>{12, 12, 12, 12, 12, 12, 12, 12, 4}},
                                    std::pair{13, std::vector<int>{12, 1}}}) {
        Study r(QStringLiteral("X1=1\r\nX2=1\r\nX3=1\r\nX4=1\r\n"));
        r.c.vars.SetUseParser(false);
        r.rows = {{"X1", "0", "1", ""}, {"X2", "0", "1", ""}, {"X3", "0", "1", ""}, {"X4", "0", "1", ""}};
        r.s.Population = QString::number(population);
        r.s.MaxIter = QStringLiteral("1");
        ASSERT_EQ(TOptimizationRun::BatchLimit(r.c), 50);
        EXPECT_TRUE(r.go());
        EXPECT_EQ(r.c.batches, want);
        EXPECT_EQ(r.c.vars.NumSim(), 1);
    }
}

TEST(optim_run, GaTxtReadsBackExactlyThroughTheVariables)
{
    Study r(kTwo);
    r.c.vars.SetUseParser(true);
    r.rows = {{"X1", "-2", "2", "0.123456789012345678"}, {"X2", "-2", "2", "-1.9999999999999998"}};
    r.s.Method = TSolutionMethod::Gradient;
    r.s.MaxIter = QStringLiteral("1");
    r.c.escapeAtRun = 1;  // the first evaluation is enough
    EXPECT_TRUE(r.go());
    ASSERT_EQ(r.c.points.size(), 5u);
    const double x = 0.123456789012345678, y = -1.9999999999999998, d = 0.001;
    const std::pair<double, double> want[] = {
        {x, y}, {x - std::abs(x) * d, y}, {x + std::abs(x) * d, y}, {x, y - std::abs(y) * d}, {x, y + std::abs(y) * d}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(r.c.points[i].first, want[i].first) << i;
        EXPECT_EQ(r.c.points[i].second, want[i].second) << i;
    }
    EXPECT_EQ(TOptimizationRun::FileNumber(-1.5).size(), 24);
}

TEST(optim_run, EveryMethodBringsTwoVariablesToRosenbrocksOptimum)
{
    struct Case {
        TSolutionMethod method;
        const char* maxIter;
        double tol;
    };
    for (const Case& k : {Case{TSolutionMethod::Genetic, "60", 0.15}, Case{TSolutionMethod::Gradient, "200", 1e-3},
                          Case{TSolutionMethod::SimplexAnnealing, "600", 0.05}}) {
        SCOPED_TRACE(int(k.method));
        Study r(kTwo);
        r.c.vars.SetUseParser(true);
        r.rows = {{"X1", "-2", "2", ""}, {"None", "", "", ""}, {" ", "", "", ""}, {"X2", "-2", "2", ""}};
        r.s.Method = k.method;
        r.s.MaxIter = QString::fromLatin1(k.maxIter);
        r.s.GeneDegree = 1;
        r.s.Population = QStringLiteral("80");
        r.s.Selection = int(TSelectionMethod::smTournament);
        r.s.RivalElite = QStringLiteral("3");
        r.s.PreserveFittest = true;
        r.s.SAFtol = QStringLiteral("1e-12");
        ASSERT_TRUE(r.go()) << r.ui.messages().join(u'|').toStdString();
        // The finish step: the best values as numbers, one simulation.
        r.c.vars.Evaluate(1, false, 0, -1);
        EXPECT_NEAR(r.c.vars.ValueOf(QStringLiteral("X1")), 1.0, k.tol);
        EXPECT_NEAR(r.c.vars.ValueOf(QStringLiteral("X2")), 1.0, 2 * k.tol);
        EXPECT_FALSE(r.c.vars.GetExpression(1).contains(QLatin1String("@FILE")));
        EXPECT_EQ(r.c.vars.NumSim(), 1);
        EXPECT_EQ(r.rows[1].BestFit, QString());
    }
}

TEST(optim_run, EscapeEndsTheGeneticRunWithTheExpressionsRestored)
{
    Study r(kTwo);
    r.c.vars.SetNumSim(3);
    const QString before = r.c.vars.GetText();
    r.rows = {{"X1", "0", "1", ""}, {"X2", "0", "1", ""}};
    r.s.Population = QStringLiteral("10");
    r.c.escapeAtRun = 2;
    bool continueShown = false, busy = false, progress = true;
    r.run.ShowContinue = [&] { continueShown = true; };
    r.run.SetBusy = [&](bool b) { busy = b; };
    r.run.StartProgress = [&](int) { progress = true; };
    r.run.EndProgress = [&] { progress = false; };
    EXPECT_FALSE(r.go());
    EXPECT_EQ(r.c.runs, 2);
    EXPECT_TRUE(r.c.expressionsAtRun[1].contains(QLatin1String("@FILE GA.TXT 1"), Qt::CaseInsensitive));
    EXPECT_EQ(r.c.vars.GetText(), before);
    EXPECT_EQ(r.c.vars.NumSim(), 3);
    EXPECT_FALSE(busy);
    EXPECT_FALSE(progress);
    EXPECT_TRUE(continueShown);
}

TEST(optim_run, EscapeStopsTheMinimisersWhichThenFinish)
{
    for (auto method : {TSolutionMethod::Gradient, TSolutionMethod::SimplexAnnealing}) {
        SCOPED_TRACE(int(method));
        Study r(kTwo);
        r.rows = {{"X1", "0", "1", "0.75"}, {"X2", "0", "1", ""}};
        r.s.Method = method;
        r.c.escapeAtRun = 2;
        EXPECT_TRUE(r.go());
        EXPECT_LE(r.c.runs, 5);  // the simplex first evaluates its population of 4, then its best once more
        EXPECT_FALSE(r.c.vars.GetText().contains(QLatin1String("@FILE"), Qt::CaseInsensitive));
        EXPECT_EQ(r.c.vars.NumSim(), 1);
        r.c.vars.Evaluate(1, false, 0, -1);
        EXPECT_EQ(r.c.vars.ValueOf(QStringLiteral("X1")), r.rows[0].BestFit.toDouble());
    }
}

TEST(optim_run, RowsNamingNoVariableOrTooManyVariablesAreRefused)
{
    {
        Study r(kTwo);
        r.rows = {{"X1", "0", "1", ""}, {"X9", "0", "1", ""}};
        const QString before = r.c.vars.GetText();
        EXPECT_FALSE(r.go());
        EXPECT_EQ(r.ui.messages(), QStringList{"Variable X9 does not exist"});
        EXPECT_EQ(r.c.vars.GetText(), before);
        EXPECT_EQ(r.c.runs, 0);
    }
    {
        QString text;
        std::vector<TOptRow> rows;
        for (int i = 1; i <= 51; ++i) {
            text += QStringLiteral("V%1=1\r\n").arg(i);
            rows.push_back({QStringLiteral("V%1").arg(i), "0", "1", ""});
        }
        Study r(text);
        r.c.vars.SetUseParser(false);
        r.rows = rows;
        EXPECT_FALSE(r.go());
        EXPECT_EQ(r.ui.messages(), QStringList{"At most 50 variables can be optimised in one run"});
        EXPECT_EQ(r.c.runs, 0);
    }
    {
        Study r(kTwo);
        r.c.objective = false;
        r.rows = {{"X1", "0", "1", ""}};
        EXPECT_FALSE(r.go());
        EXPECT_EQ(r.ui.messages(), QStringList{"Select the Object Function"});
    }
    {
        Study r(kTwo);
        r.rows = {{"None", "0", "1", ""}};
        EXPECT_FALSE(r.go());
        EXPECT_EQ(r.ui.messages(), QStringList{"Gene count out of bounds"});
    }
}

TEST(optim_run, TwoRowsOfOneVariableBothTakeAColumnAndTheLaterWins)
{
    Study r(kTwo);
    r.rows = {{"X1", "0", "1", ""}, {"X1", "0", "1", ""}};
    r.s.Population = QStringLiteral("4");
    r.s.MaxIter = QStringLiteral("1");
    r.c.escapeAtRun = 1;
    EXPECT_FALSE(r.go());
    ASSERT_EQ(r.c.expressionsAtRun.size(), 1);
    EXPECT_TRUE(r.c.expressionsAtRun[0].contains(QLatin1String("X1=@FILE GA.txt 2"))) << r.c.expressionsAtRun[0].toStdString();
    const QString ga = QString::fromStdString(testsupport::readFile(r.c.tmp.path() / "GA.txt"));
    const QStringList lines = ga.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].split(u' ', Qt::SkipEmptyParts).size(), 2);
    EXPECT_TRUE(lines[0].endsWith(u' '));
}

TEST(optim_run, UnreadableLinesCountAsTheWorstForTheDirection)
{
    for (bool maximize : {false, true}) {
        Study r(kTwo);
        r.c.unreadable = true;
        r.rows = {{"X1", "0", "1", ""}, {"X2", "0", "1", ""}};
        r.s.Maximize = maximize;
        r.s.Population = QStringLiteral("5");
        r.s.MaxIter = QStringLiteral("1");
        QString extrema;
        r.run.ShowExtrema = [&](const QString& t) { extrema = t; };
        EXPECT_TRUE(r.go());
        EXPECT_EQ(extrema, maximize ? QStringLiteral("-9e+99") : QStringLiteral("9e+99"));
    }
}

} // namespace
