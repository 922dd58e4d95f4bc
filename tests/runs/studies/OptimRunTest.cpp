// The optimisation run over a circuit whose "engine" evaluates the
// Variables through the program's own parser for every simulation (the
// "@FILE GA.txt k" columns read back) and prints a cost line per
// simulation: batches, the three methods on Rosenbrock, Escape, refusals.
#include "model/Variables.h"
#include "runs/studies/Optimizations.h"
#include "services/CardFields.h"
#include "services/ScriptedUiServices.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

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

// The ways an evaluation can give no value, as each road shows them.
enum class Fault {
    None,
    NoEngine,   // the run does not start (no engine set up, a deck not written)
    FailedRun,  // the engine failed: the run knows why, its line holds only its place
    Refused,    // the built-in solver refused the simulation: no "KNT" line for it
    NaN,        // the writer printed a value that is not a number
    NoOutput,   // the writer printed nothing at all
    MissingKnt  // the "KNT" lines of a batch skip one
};

const char* faultName(Fault f)
{
    switch (f) {
    case Fault::None: return "none";
    case Fault::NoEngine: return "no engine";
    case Fault::FailedRun: return "failed run";
    case Fault::Refused: return "refused simulation";
    case Fault::NaN: return "NaN";
    case Fault::NoOutput: return "no writer output";
    case Fault::MissingKnt: return "missing KNT line";
    }
    return "";
}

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
        started = !(fault == Fault::NoEngine && fails(runs, 1));
        faults.clear();
        if (!started)
            return;
        batches.push_back(vars.NumSim());
        expressionsAtRun.push_back(vars.GetText());
        text.clear();
        points.clear();
        for (int knt = 1; knt <= vars.NumSim(); ++knt) {
            vars.Evaluate(knt, false, 0, -1);
            const double x = vars.ValueOf(QStringLiteral("X1")), y = vars.ValueOf(QStringLiteral("X2"));
            points.push_back({x, y});
            const QByteArray tag = " KNT=" + QByteArray::number(knt);
            const bool fail = fault != Fault::None && fails(runs, knt);
            const QByteArray value = QByteArray::number(cost(x, y), 'g', 17) + ", 0.0";
            if (!fail) {
                evaluatedPoints.push_back({x, y});
                text += (tagged() ? value + tag : value) + "\r\n";
                continue;
            }
            ++failures;
            switch (fault) {
            case Fault::FailedRun:
                faults[knt] = QStringLiteral("run %1: Zod failed (status 1).").arg(knt);
                text += "\r\n";
                break;
            case Fault::NaN: text += "nan, 0.0" + tag + "\r\n"; break;
            case Fault::NoOutput:
                // The road holds the place of a run that printed nothing.
                text += "\r\n";
                break;
            default:  // no line for it
                if (dropKnown)
                    faults[knt] = QStringLiteral("run %1 ended early.").arg(knt);
                break;
            }
        }
        pending = 1;
    }
    bool Started() const override { return started; }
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
    void ClearObjective() override { text.clear(); }
    QString RunFault(int knt) const override { return faults.count(knt) ? faults.at(knt) : QString(); }
    void VariablesOptimised() override { ++optimised; }
    QStringList names() const
    {
        QStringList out;
        for (int i = 1; i <= vars.Count(); ++i)
            out << vars.GetName(i);
        return out;
    }
    double cost(double x, double y) const
    {
        return unreadable ? std::nan("") : sphere ? (x - 0.3) * (x - 0.3) + (y - 0.6) * (y - 0.6) : rosenbrock(x, y);
    }
    // Lines carry their simulation where the built-in solver's would.
    bool tagged() const
    {
        return !untagged && (fault == Fault::Refused || fault == Fault::MissingKnt || fault == Fault::NaN);
    }

    testsupport::TempDir tmp;
    ScriptedUiServices ui;
    Owner owner;
    TVariables vars{ui, &owner, 0};
    QByteArray text;
    int runs = 0, pending = 0, escapeAtRun = 0, failures = 0, optimised = 0;
    bool objective = true, unreadable = false, sphere = false, started = true;
    // Lines without "KNT" whatever the fault; a simulation with no line is
    // known to the run as failed.
    bool untagged = false, dropKnown = false;
    Fault fault = Fault::None;
    // Which simulations fail, by run (from 1) and simulation number.
    std::function<bool(int run, int knt)> fails = [](int, int) { return true; };
    std::map<int, QString> faults;
    std::vector<int> batches;
    QStringList expressionsAtRun;
    std::vector<std::pair<double, double>> points, evaluatedPoints;
};

const QString kTwo = QStringLiteral("X1=0.5\r\nX2=0.25\r\n");

struct Study {
    Circuit c;
    ScriptedUiServices ui;
    TRandomGenerator rng{1};
    TOptimizationRun run{ui, rng};
    std::vector<TOptRow> rows;
    TOptSettings s;
    // The simplex's draws start from one seed, not the clock: each test's search is the same every time.
    explicit Study(const QString& text) : c(text) { run.ClockSeed = [] { return 1u; }; }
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
    r.c.escapeAtRun = 1;  // the first evaluation's points are enough
    // Escape before any value was read: the Variables stay as they were.
    const QString before = r.c.vars.GetText();
    EXPECT_FALSE(r.go());
    EXPECT_EQ(r.c.vars.GetText(), before);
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


// The annealing simplex draws its first random members after a reseed from
// the clock: the genetic optimiser, made with the window, leaves the shared
// generator at a fixed state, from which every start of the program would
// otherwise draw the same points. Two starts draw apart; one seed draws
// the same points again.
TEST(optim_run, TheSimplexDrawsItsFirstMembersAfterAClockReseed)
{
    auto firstMembers = [](const std::function<uint32_t()>& seed) {
        Study r(kTwo);
        r.c.sphere = true;
        r.rows = {{"X1", "0", "1", ""}, {"X2", "0", "1", ""}};
        r.s.Method = TSolutionMethod::SimplexAnnealing;
        r.s.SAM = QStringLiteral("3");
        r.s.MaxIter = QStringLiteral("4");
        r.run.ClockSeed = seed;
        EXPECT_TRUE(r.go());
        // Member 0 is the start point, the middle of the box.
        EXPECT_GE(r.c.evaluatedPoints.size(), 3u);
        return std::vector<std::pair<double, double>>(r.c.evaluatedPoints.begin() + 1, r.c.evaluatedPoints.begin() + 3);
    };
    const auto first = firstMembers({}), second = firstMembers({});
    EXPECT_NE(first, second);
    EXPECT_EQ(firstMembers([] { return 7u; }), firstMembers([] { return 7u; }));
    EXPECT_NE(firstMembers([] { return 7u; }), firstMembers([] { return 8u; }));
}

// The walk of study endings: every way an evaluation can give no value, in
// every method, with every evaluation failing and with some failing. The
// result names each failed evaluation and why; no value a simulation did
// not give reaches the Variables; a study in which nothing was evaluated
// stops after its first run and leaves them as they were.
TEST(optim_run, EveryWayAnEvaluationFailsIsNamedAndNeverWritten)
{
    const Fault faults[] = {Fault::NoEngine, Fault::FailedRun, Fault::Refused,
                            Fault::NaN,      Fault::NoOutput,  Fault::MissingKnt};
    const TSolutionMethod methods[] = {TSolutionMethod::Genetic, TSolutionMethod::Gradient,
                                       TSolutionMethod::SimplexAnnealing};
    // The reason each failure gives, as the report shows it.
    auto reason = [](Fault f) {
        switch (f) {
        case Fault::NoEngine: return QStringLiteral("its run did not start.");
        case Fault::FailedRun: return QStringLiteral("Zod failed (status 1).");
        case Fault::NaN: return QStringLiteral("holds no number.");
        default: return QStringLiteral("the objective component wrote no line for it.");
        }
    };
    for (const Fault fault : faults)
        for (const TSolutionMethod method : methods)
            for (const bool all : {true, false}) {
                SCOPED_TRACE(std::string(faultName(fault)) + ", method " + std::to_string(int(method)) +
                             (all ? ", every evaluation" : ", some evaluations"));
                Study r(kTwo);
                r.c.vars.SetUseParser(true);
                r.c.sphere = true;
                r.c.fault = fault;
                if (!all) {
                    // A run that does not start stops the study; otherwise a
                    // simulation in the middle of every batch, or every third
                    // single-simulation run, gives nothing.
                    if (fault == Fault::NoEngine)
                        r.c.fails = [](int run, int) { return run >= 3; };
                    else if (method == TSolutionMethod::SimplexAnnealing)
                        r.c.fails = [](int run, int) { return run % 3 == 2; };
                    else
                        r.c.fails = [](int, int knt) { return knt % 3 == 2; };
                }
                r.rows = {{"X1", "0", "1", ""}, {"X2", "0", "1", ""}};
                r.s.Method = method;
                r.s.MaxIter = method == TSolutionMethod::SimplexAnnealing ? QStringLiteral("30") : QStringLiteral("4");
                r.s.Population = QStringLiteral("6");
                const QString before = r.c.vars.GetText();
                const bool finished = r.go();
                const QStringList shown = r.ui.messages();
                ASSERT_FALSE(shown.isEmpty());
                EXPECT_TRUE(shown.back().contains(reason(fault))) << shown.back().toStdString();
                ASSERT_FALSE(r.run.FailedEvaluations().empty());
                for (const TFailedEvaluation& f : r.run.FailedEvaluations()) {
                    EXPECT_TRUE(f.Why.contains(reason(fault))) << f.Why.toStdString();
                    EXPECT_FALSE(f.Where.isEmpty());
                    EXPECT_EQ(f.Point.size(), 2u);
                }
                if (fault != Fault::NoEngine) {
                    EXPECT_EQ(int(r.run.FailedEvaluations().size()), r.c.failures);
                    EXPECT_EQ(r.run.Evaluated(), int(r.c.evaluatedPoints.size()));
                }
                // A genetic run that stops on a run that did not start ends as
                // Escape ends it: without the finish step.
                const bool expectFinished = !all && !(fault == Fault::NoEngine && method == TSolutionMethod::Genetic);
                EXPECT_EQ(finished, expectFinished);
                if (all) {
                    EXPECT_TRUE(shown.back().startsWith(QStringLiteral("No evaluation"))) << shown.back().toStdString();
                    // Stopped after its first run.
                    EXPECT_EQ(r.c.runs, 1);
                }
                if (!finished) {
                    EXPECT_EQ(r.c.vars.GetText(), before);
                    EXPECT_EQ(r.c.optimised, 0);
                    continue;
                }
                EXPECT_EQ(r.c.optimised, 1);
                // What the Variables hold is a point a simulation evaluated.
                r.c.vars.Evaluate(1, false, 0, -1);
                const double x = r.c.vars.ValueOf(QStringLiteral("X1")), y = r.c.vars.ValueOf(QStringLiteral("X2"));
                const bool evaluated =
                    std::any_of(r.c.evaluatedPoints.begin(), r.c.evaluatedPoints.end(), [&](const auto& p) {
                        return FormatCardReal(10, false, false, p.first).trimmed().toDouble() == x &&
                               FormatCardReal(10, false, false, p.second).trimmed().toDouble() == y;
                    });
                EXPECT_TRUE(evaluated) << x << ", " << y;
                EXPECT_LT(r.c.cost(x, y), 0.1);
            }
}


// The gradient method whose centre points all give nothing writes the best
// neighbour it evaluated; "Extrema" shows that point's value, never stays
// empty beside a point.
TEST(optim_run, TheBestFitWrittenAlwaysHasItsValueInExtrema)
{
    Study r(kTwo);
    r.c.vars.SetUseParser(true);
    r.c.sphere = true;
    r.c.fault = Fault::Refused;
    r.c.fails = [](int, int knt) { return knt == 1; };
    QString extrema;
    r.run.ShowExtrema = [&](const QString& t) { extrema = t; };
    r.rows = {{"X1", "0", "1", "0.5"}, {"X2", "0", "1", "0.5"}};
    r.s.Method = TSolutionMethod::Gradient;
    r.s.MaxIter = QStringLiteral("3");
    ASSERT_TRUE(r.go()) << r.ui.messages().join(u'|').toStdString();
    ASSERT_FALSE(extrema.isEmpty());
    const double x = r.rows[0].BestFit.toDouble(), y = r.rows[1].BestFit.toDouble();
    // The cells hold 15 digits of the point.
    EXPECT_NEAR(extrema.toDouble(), r.c.cost(x, y), 1e-6 * r.c.cost(x, y));
}

// Lines that name no simulation are told to their simulations by place: a
// missing one would shift every later value onto the wrong simulation and
// the report onto the wrong evaluation. Taken in order over the simulations
// that ran when the run knows which failed; refused all when it does not.
TEST(optim_run, LinesThatNameNoSimulationAreMatchedByRunOrRefused)
{
    for (const bool known : {true, false}) {
        SCOPED_TRACE(known);
        Study r(kTwo);
        r.c.vars.SetUseParser(true);
        r.c.sphere = true;
        r.c.fault = Fault::Refused;
        r.c.untagged = true;
        r.c.dropKnown = known;
        // Of the first gradient step's five simulations, X1 - delta X gives nothing.
        r.c.fails = [](int run, int knt) { return run == 1 && knt == 2; };
        r.rows = {{"X1", "0", "1", "0.5"}, {"X2", "0", "1", "0.5"}};
        r.s.Method = TSolutionMethod::Gradient;
        r.s.MaxIter = QStringLiteral("3");
        r.go();
        const std::vector<TFailedEvaluation>& failed = r.run.FailedEvaluations();
        if (known) {
            ASSERT_EQ(failed.size(), 1u);
            EXPECT_EQ(failed[0].Number, 2);
            EXPECT_TRUE(failed[0].Where.contains(QStringLiteral("X1 - delta X"))) << failed[0].Where.toStdString();
            EXPECT_EQ(failed[0].Why, QStringLiteral("run 2 ended early."));
            EXPECT_EQ(r.run.Evaluated(), int(r.c.evaluatedPoints.size()));
        } else {
            // The whole first step: none of its four lines can be placed.
            ASSERT_GE(failed.size(), 5u);
            for (int k = 0; k < 5; ++k) {
                EXPECT_EQ(failed[size_t(k)].Number, k + 1);
                EXPECT_TRUE(failed[size_t(k)].Why.contains(QStringLiteral("4 lines that name no simulation (KNT) for 5")))
                    << failed[size_t(k)].Why.toStdString();
            }
        }
    }
}

// Every setting a run cannot take is refused by its field before anything
// runs or changes; empty texts take the window's defaults.
TEST(optim_run, BadSettingsAreRefusedByFieldBeforeAnyRun)
{
    using M = TSolutionMethod;
    struct Case {
        M method;
        std::function<void(TOptSettings&, std::vector<TOptRow>&)> set;
        QString message;
    };
    auto pop = [](const char* t) {
        return Case{M::Genetic, [t](TOptSettings& s, auto&) { s.Population = QString::fromLatin1(t); },
                    QStringLiteral("Number of chromosome out of bounds: Population \"%1\" is not a whole number "
                                   "from 1 to 1000.")
                        .arg(QString::fromLatin1(t))};
    };
    std::vector<Case> cases = {
        pop("0"), pop("-5"), pop("1e9"), pop("5000"), pop("many"),
        {M::Gradient, [](TOptSettings& s, auto&) { s.MaxIter = QStringLiteral("0"); },
         "Max iter \"0\" is not a whole number from 1 to 1000000."},
        {M::SimplexAnnealing, [](TOptSettings& s, auto&) { s.MaxIter = QStringLiteral("-3"); },
         "Max iter \"-3\" is not a whole number from 1 to 1000000."},
        {M::Genetic, [](TOptSettings& s, auto&) { s.MaxIter = QStringLiteral("1e9"); },
         "Max iter \"1e9\" is not a whole number from 1 to 1000000."},
        {M::Genetic, [](TOptSettings&, auto& rows) { rows[0].Minimum = QStringLiteral("2"); },
         "Minimum of X1 (2) is above its Maximum (1)."},
        {M::Gradient, [](TOptSettings&, auto& rows) { rows[1].Maximum = QStringLiteral("-1"); },
         "Minimum of X2 (0) is above its Maximum (-1)."},
        {M::SimplexAnnealing, [](TOptSettings&, auto& rows) { rows[0].Minimum = QStringLiteral("3"); },
         "Minimum of X1 (3) is above its Maximum (1)."},
        {M::Genetic, [](TOptSettings&, auto& rows) { rows[0].Minimum = QStringLiteral("nan"); },
         "Minimum of X1 \"nan\" is not a number."},
        {M::Gradient, [](TOptSettings&, auto& rows) { rows[1].Maximum = QStringLiteral("inf"); },
         "Maximum of X2 \"inf\" is not a number."},
        {M::SimplexAnnealing, [](TOptSettings&, auto& rows) { rows[0].Maximum.clear(); },
         "Maximum of X1 \"\" is not a number."},
        {M::Gradient, [](TOptSettings&, auto& rows) { rows[0].BestFit = QStringLiteral("abc"); },
         "Best fit of X1 \"abc\" is not a number."},
        {M::Genetic, [](TOptSettings& s, auto&) { s.Crossover_P = QStringLiteral("1.5"); },
         "Crossover_P \"1.5\" is not a number from 0 to 1."},
        {M::Genetic, [](TOptSettings& s, auto&) { s.Inversion_P = QStringLiteral("nan"); },
         "Inversion_P \"nan\" is not a number from 0 to 1."},
        {M::Genetic, [](TOptSettings& s, auto&) { s.Mutation_P = QStringLiteral("-0.1"); },
         "Mutation_P \"-0.1\" is not a number from 0 to 1."},
        {M::Genetic,
         [](TOptSettings& s, auto&) {
             s.Selection = int(TSelectionMethod::smTournament);
             s.RivalElite = QStringLiteral("0");
         },
         "Rival count \"0\" is not a whole number from 1 to 1000."},
        {M::Genetic,
         [](TOptSettings& s, auto&) {
             s.Selection = int(TSelectionMethod::smElitism);
             s.RivalElite = QStringLiteral("150");
         },
         "Elite % \"150\" is not a number above 0 and at most 100."},
        {M::Gradient, [](TOptSettings& s, auto&) { s.DeltaX = QStringLiteral("0"); },
         "delta X \"0\" is not a number above 0 and at most 1."},
        {M::Gradient, [](TOptSettings& s, auto&) { s.EpsX = QStringLiteral("-1e-4"); },
         "eps_X \"-1e-4\" is not a number of at least 0."},
        {M::SimplexAnnealing, [](TOptSettings& s, auto&) { s.SAM = QStringLiteral("0"); },
         "Population \"0\" is not a whole number from 1 to 10000."},
        {M::SimplexAnnealing, [](TOptSettings& s, auto&) { s.SAFtol = QStringLiteral("-1"); },
         "Ftol \"-1\" is not a number of at least 0."},
        {M::SimplexAnnealing, [](TOptSettings& s, auto&) { s.SAratio = QStringLiteral("2"); },
         "ratio \"2\" is not a number from 0 to 1."},
        {M::SimplexAnnealing, [](TOptSettings& s, auto&) { s.SAbeta = QStringLiteral("-0.5"); },
         "beta \"-0.5\" is not a number of at least 0."},
        {M::SimplexAnnealing, [](TOptSettings& s, auto&) { s.SAPmut = QStringLiteral("inf"); },
         "Mutation_P \"inf\" is not a number from 0 to 1."},
        {M::SimplexAnnealing, [](TOptSettings& s, auto&) { s.SAMaxClimbs = QStringLiteral("-1"); },
         "Max climbs \"-1\" is not a whole number from 0 to 1000."},
        {M::SimplexAnnealing,
         [](TOptSettings& s, auto&) {
             s.SAM = QStringLiteral("4");
             s.MaxIter = QStringLiteral("4");
         },
         "Max iter \"4\" is fewer than the simplex's first population (4 points) and its last evaluation of the "
         "best: at least 5."},
        {M::SimplexAnnealing,
         [](TOptSettings& s, auto&) {
             s.SAM.clear();
             s.MaxIter = QStringLiteral("2");
         },
         "Max iter \"2\" is fewer than the simplex's first population (3 points) and its last evaluation of the "
         "best: at least 4."},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(k);
        Study r(kTwo);
        r.rows = {{"X1", "0", "1", ""}, {"X2", "0", "1", ""}};
        r.s.Method = cases[k].method;
        cases[k].set(r.s, r.rows);
        const QString before = r.c.vars.GetText();
        EXPECT_FALSE(r.go());
        EXPECT_EQ(r.ui.messages(), QStringList{cases[k].message});
        EXPECT_EQ(r.c.runs, 0);
        EXPECT_EQ(r.c.vars.GetText(), before);
    }
    // Empty texts take the defaults; a best fit the genetic algorithm does not read is not looked at.
    Study r(kTwo);
    r.rows = {{"X1", "0", "1", "abc"}, {"X2", "0", "1", ""}};
    r.s.Population = QStringLiteral("4");
    r.s.MaxIter = QString();
    r.s.Crossover_P = r.s.Mutation_P = QString();
    r.c.escapeAtRun = 1;
    EXPECT_FALSE(r.go());
    EXPECT_EQ(r.c.runs, 1);
}

} // namespace
