// The runs of a circuit window with the engine stand-in: decks of a
// multiple run in their sub-folders, started as capacity frees up (the
// timer's slot called directly), Stop, protected circuits under a random
// deck name, listings with errors, a deck that cannot be written, scratch
// files, and the solver's header and result name.
#include "model/Plot.h"
#include "runs/window/CircuitRuns.h"
#include "model/RunDataCheck.h"
#include "settings/Settings.h"
#include "solver/SolverController.h"
#include "tests/runs/CompilerFixture.h"
#include "tests/support/StandinRecord.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <cmath>
#include <sstream>

namespace {

using namespace rz;
using namespace testsupport;

class Host : public TRunWindowHost {
public:
    // As the main window does.
    void SetRunState(bool running) override
    {
        Running = running;
        States.append(running);
        Status = running ? "Zod running" : "Zod finished";
    }
    void ShowTextModal(const QString& text) override { Shown.append(text); }
    void TextEdit(const QString&) override {}
    bool CancelRequested() override { return Cancel; }
    void ShowStatus(const QString& text) override
    {
        if (!text.isEmpty())
            Status = text;
    }
    void SetProgress(int p) override { progress_ = p; }
    int Progress() const override { return progress_; }
    void RecordWrittenFile(const QString& path) override { Written.append(path); }

    bool Running = false;
    bool Cancel = false;
    QList<bool> States;
    QStringList Shown, Written;
    QString Status;

private:
    int progress_ = 0;
};

class Circuit_window_runs : public ::testing::Test, protected rz::test::CompileCircuit {
protected:
    void SetUp() override
    {
        result = QString::fromStdString(tmp.path().string()) + u'/';
        record = result + "record.json";
        setStandinEnvironment(settings, record, {});
        settings.Zod_Cmd = standinPath();
        settings.Zebhidden = true;
        settings.ProcessPerCore = 2;
        settings.DelTempDumFile = true;
        doc.Settings.ResultDir = result + "res/";
        QDir().mkpath(doc.Settings.ResultDir);
        const QPoint src(0, 0), mid(100, 0), gnd(100, 100);
        branch = comp(0, {{src, 1, "SRC"}, {mid, 1, "MID"}});
        branch->SupportName = "RLC.sup";
        branch->SetDataCount(3);
        branch->SetDataValue(1, 10);
        // No item left empty: the deck would say so.
        branch->SetDataValue(2, 0);
        branch->SetDataValue(3, 0);
        load = comp(0, {{mid}, {gnd, 1, nullptr, true}});
        load->SupportName = "RLC.sup";
        load->SetDataCount(3);
        load->SetDataValue(1, 5);
        load->SetDataValue(2, 0);
        load->SetDataValue(3, 0);
        doc.Header.DeltaT = 1e-5;
        doc.Header.Tmax = 1e-4;
        doc.Header.IntegerDT = false;
        names = QStringList{"case.zod"};
        runs = std::make_unique<TCircuitRuns>(doc, names, settings, ui, host);
        runs->ProcessorCount = [] { return 1; };
        runs->RandomDeckNumber = [] { return 12345678; };
    }

    void study(int n)
    {
        doc.Vars.SetNumSim(n);
        doc.Vars.SetUseParser(true);
    }
    QString res(const QString& name) const { return doc.Settings.ResultDir + name; }
    std::vector<StandinStart> starts() const { return readStandinRecord(record); }
    bool waitEnded() { return waitUntil([&] { return !runs->Running(); }); }
    // Starts further runs as the timer would, until all have started.
    void tickUntilStarted(int n)
    {
        runs->ZodTimer().stop();
        ASSERT_TRUE(waitUntil([&] {
            if (runs->ZodController().LastStarted() + 1 >= n || !runs->Running())
                return true;
            runs->ZodTimerTick();
            runs->ZodTimer().stop();
            return false;
        }));
    }
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempDir tmp;
    TSettings settings{ui};
    Host host;
    QString result, record;
    QStringList names;
    TRorazodComp* branch = nullptr;
    TRorazodComp* load = nullptr;
    std::unique_ptr<TCircuitRuns> runs;
};

TEST_F(Circuit_window_runs, AStudyStartsTwoRunsFirstAndKeepsRunKsDeckInFolderK)
{
    study(5);
    runs->RunZod();
    ASSERT_TRUE(host.Running);
    EXPECT_EQ(host.Status, "Multiple run 5");
    runs->ZodTimer().stop();
    runs->ZodTimerTick();
    // Capacity 2 x 1 processor: runs 0 and 1, then the timer waits.
    EXPECT_EQ(runs->ZodController().LastStarted(), 1);
    EXPECT_EQ(runs->ZodController().Running(), 2);
    EXPECT_TRUE(runs->ZodTimer().isActive());
    tickUntilStarted(5);
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(host.Status, "Finished.");
    std::vector<QString> decks;
    for (const StandinStart& s : starts())
        decks.push_back(s.argv.value(1));
    std::sort(decks.begin(), decks.end());
    ASSERT_EQ(decks.size(), 5u);
    EXPECT_EQ(decks[0], res("1/case.zod"));
    EXPECT_EQ(decks[3], res("4/case.zod"));
    EXPECT_EQ(decks[4], res("case.zod"));
    EXPECT_TRUE(QFileInfo::exists(res("case.log")));
    EXPECT_EQ(names.size(), 5);
}

TEST_F(Circuit_window_runs, StopLeavesTheListingsUnread)
{
    study(3);
    doc.Header.AutoError = true;
    doc.Header.AutoErrorCode = 31;
    setStandinEnvironment(settings, record, {"ZOD_STANDIN_DELAY=3", "ZOD_STANDIN_EXTRA=ERROR/ IN THE CASE"});
    runs->RunZod();
    runs->ZodTimer().stop();
    runs->ZodTimerTick();
    ASSERT_TRUE(waitUntil([&] { return starts().size() == 2; }));
    runs->StopZod();
    ASSERT_TRUE(waitEnded());
    EXPECT_TRUE(runs->RunStopped());
    // A stop is no end: said as a stop.
    EXPECT_EQ(host.Status, TCircuitRuns::kStoppedStatus);
    EXPECT_TRUE(runs->RunMessages().isEmpty());
    EXPECT_EQ(runs->ZodController().LastStarted(), 1);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(" | ").toStdString();
}

TEST_F(Circuit_window_runs, AProtectedCircuitRunsUnderARandomNameAndEndsUnderTheChosenOne)
{
    branch->Protected = true;
    runs->RunZod();
    ASSERT_TRUE(waitEnded());
    const auto s = starts();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].argv.value(1), res("12345678.zod"));
    EXPECT_EQ(names[0], "case.zod");
    const QByteArray deck = contents(res("case.zod"));
    EXPECT_TRUE(deck.contains("C PROTECTED ELEMENT REMOVED")) << deck.toStdString();
    EXPECT_FALSE(deck.contains("$LISTOFF"));
    EXPECT_TRUE(QFileInfo::exists(res("case.lis")));
    EXPECT_TRUE(QFileInfo::exists(res("case.pl4")));
    for (const QString& name : QDir(doc.Settings.ResultDir).entryList(QDir::Files))
        EXPECT_FALSE(name.startsWith("12345678")) << name.toStdString();
}

TEST_F(Circuit_window_runs, AnUnnamedProtectedCircuitTakesTheChosenNameAndRuns)
{
    branch->Protected = true;
    names[0] = TCircuitRuns::kUnnamedDeck;
    // "Save Zod As" alone writes nothing for it.
    ui.queueFileName(res("first.zod"));
    EXPECT_FALSE(runs->SaveDeckAs());
    EXPECT_FALSE(QFileInfo::exists(res("first.zod")));
    // The words rz-deck refuses the same circuit with, the component named.
    EXPECT_TRUE(ui.messages().join(u'|').contains(
        QStringLiteral("Can't make Zod-file since circuit contains protected elements: (no Id) (RLC)")))
        << ui.messages().join(u'|').toStdString();
    names[0] = TCircuitRuns::kUnnamedDeck;
    ui.queueFileName(res("chosen.zod"));
    runs->RunZod();
    ASSERT_TRUE(waitEnded());
    ASSERT_EQ(starts().size(), 1u);
    EXPECT_EQ(starts()[0].argv.value(1), res("12345678.zod"));
    EXPECT_EQ(names[0], "chosen.zod");
    EXPECT_TRUE(contents(res("chosen.zod")).contains("C PROTECTED ELEMENT REMOVED"));
}

// A library member saved under a name of the user's own that the deck has
// no card for is refused on Run and on Write deck as a value the deck cannot
// carry is: one error box naming the component, no deck, no run.
TEST_F(Circuit_window_runs, AMemberOfAUsersOwnNameIsRefusedAsEveryDeckRefusal)
{
    const QString umlaut = QStringLiteral("M\u00dcHLE");
    const struct {
        const char* what;
        std::function<void(TRorazodComp&)> arm;
        QString refusal;
    } cases[] = {
        {"a value beyond what a card carries", [](TRorazodComp& c) { c.SetDataValue(1, 1e200); },
         QStringLiteral("Component \u00dc1 (RLC): its ")},
        {"a branch saved under the user's own name", [&](TRorazodComp& c) { c.SupportName = umlaut; },
         "Component \u00dc1 (" + umlaut + "): no member of the standard library has this name"},
    };
    load->Id = QStringLiteral("\u00dc1");
    // What follows the refusal's box on each road, as the first refusal
    // shows it.
    std::map<bool, QStringList> after;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        load->SupportName = QStringLiteral("RLC.sup");
        load->SetDataValue(1, 5);
        k.arm(*load);
        for (const bool run : {true, false}) {
            ui.clear();
            QFile::remove(res("case.zod"));
            if (run) {
                runs->RunZod();
                ASSERT_TRUE(waitEnded());
            } else {
                ui.queueFileName(res("case.zod"));
                EXPECT_FALSE(runs->SaveDeckAs());
            }
            ASSERT_FALSE(ui.messages().isEmpty());
            const QString shown = ui.messages().front();
            if (!after.count(run))
                after[run] = ui.messages().mid(1);
            EXPECT_EQ(ui.messages().mid(1), after[run]) << ui.messages().join(" | ").toStdString();
            EXPECT_TRUE(shown.startsWith(QStringLiteral("Error generating Zod file.\nThe deck ")) &&
                        shown.contains(QStringLiteral(" was not written: ") + k.refusal))
                << shown.toStdString();
            EXPECT_FALSE(QFileInfo::exists(res("case.zod")));
        }
    }
    EXPECT_TRUE(starts().empty());
}

// A user's copy of a library member that keeps the member it came from is
// that member on the window's Write deck and Run Solver: the same cards and
// the same run; a copy that names no origin is refused on both with one
// text.
TEST_F(Circuit_window_runs, AUsersCopyIsTheMemberItCameFromOnWriteDeckAndRunSolver)
{
    settings.SolverSettings.FilenameSuffix = "I";
    settings.SolverSettings.ShowDebugWindow = false;
    const auto cards = [](const QByteArray& deck) {
        QList<QByteArray> out;
        for (const QByteArray& l : deck.split('\n'))
            if (!l.startsWith("C "))
                out << l;
        return out;
    };
    // The run's recorded rows, without the date the plot file is made.
    const auto rows = [&] {
        QString pl4 = QString::fromLatin1(contents(res("caseI.pl4")));
        pl4.replace(QRegularExpression(QStringLiteral("[0-9]{2}-[A-Z][a-z]{2}-[0-9]{2}  [0-9.]{8}")), QString());
        return pl4.toLatin1();
    };
    const auto both = [&](QByteArray& deck, QByteArray& run, QString& said) {
        ui.clear();
        QFile::remove(res("case.zod"));
        ui.queueFileName(res("case.zod"));
        runs->SaveDeckAs();
        deck = contents(res("case.zod"));
        QFile::remove(res("caseI.pl4"));
        runs->RunSolver();
        const solver::TSolverController& c = runs->SolverController();
        waitUntil([&] { return c.NumSim > 0 && c.Finished >= c.NumSim; });
        run = rows();
        said = ui.messages().join(QStringLiteral(" | "));
    };
    QByteArray memberDeck, memberRun, copyDeck, copyRun, olderDeck, olderRun;
    QString memberSaid, copySaid, olderSaid;
    both(memberDeck, memberRun, memberSaid);
    ASSERT_FALSE(memberDeck.isEmpty()) << memberSaid.toStdString();
    ASSERT_FALSE(memberRun.isEmpty()) << memberSaid.toStdString();
    load->SupportName = QStringLiteral("MYLOAD");
    load->Origin = QStringLiteral("RLC");
    both(copyDeck, copyRun, copySaid);
    EXPECT_EQ(cards(copyDeck), cards(memberDeck)) << copySaid.toStdString();
    EXPECT_EQ(copyRun, memberRun) << copySaid.toStdString();
    load->Origin.clear();
    both(olderDeck, olderRun, olderSaid);
    EXPECT_TRUE(olderDeck.isEmpty());
    EXPECT_TRUE(olderRun.isEmpty());
    const QString text = UnknownMemberRefusal(*load);
    EXPECT_EQ(olderSaid.count(text), 2) << olderSaid.toStdString();
}

TEST_F(Circuit_window_runs, AListOffBlockBecomesOneCommentLine)
{
    const struct {
        const char* what;
        QByteArray in, out;
    } cases[] = {
        {"three lines between", "A\r\n$LISTOFF\r\n1\r\n2\r\n3\r\n$LISTON\r\nB\r\n", "A\r\nC PROTECTED ELEMENT REMOVED\r\nB\r\n"},
        {"no $LISTON: to the end", "A\r\nX $LISTOFF\r\n1\r\n", "A\r\n"},
        {"case matters", "A\r\n$listoff\r\n", "A\r\n$listoff\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString f = res("p.zod");
        writeFile(f.toStdString(), c.in.toStdString());
        EXPECT_TRUE(runs->ScrubProtectedDeck(f));
        EXPECT_EQ(contents(f), c.out);
    }
    EXPECT_FALSE(runs->ScrubProtectedDeck(res("missing.zod")));
    EXPECT_EQ(ui.messages().value(0), "Can't open " + res("missing.zod"));
}

TEST_F(Circuit_window_runs, AListingWithErrorsIsNotLoaded)
{
    auto* plot = new TRorazodPlot(&doc.RootList);
    doc.RootList.AddObject(plot);
    TPL4Subscription s;
    s.PlotKey = "4MID";
    plot->SetSubscription(1, s);
    doc.Header.AutoError = true;
    doc.Header.AutoErrorCode = 31;
    for (const bool errors : {true, false}) {
        SCOPED_TRACE(errors);
        ui.clear();
        setStandinEnvironment(settings, record, {errors ? "ZOD_STANDIN_EXTRA=ERROR/ IN THE CASE" : "ZOD_STANDIN_EXTRA="});
        runs->RunZod();
        ASSERT_TRUE(waitEnded());
        EXPECT_EQ(runs->ErrorFlags().at(0), errors);
        // The engine's binary plot file reaches the plot object only from a
        // run without errors: the stand-in's curve of node MID, one point
        // per time step of the 0.1 ms case, its times in microseconds.
        EXPECT_FALSE(ui.messages().join("|").contains("Error in PL4-file")) << ui.messages().join("|").toStdString();
        const TPlotSeries& series = plot->Series().at(0);
        if (errors) {
            EXPECT_TRUE(series.Y.isEmpty());
            continue;
        }
        ASSERT_EQ(series.Y.size(), 11);
        for (qsizetype k = 0; k < series.Y.size(); ++k) {
            const double t = 1e-5 * double(k);
            EXPECT_NEAR(series.X[k], t * 1e6, 1e-4) << k;
            EXPECT_NEAR(series.Y[k], std::sin(2 * 3.141592653589793 * 50 * t), 1e-6) << k;
        }
    }
}

// One run of a study that fails is named with its own last lines; the
// others show their curves, the failed one none (not the stale points it
// held), and the status line counts the runs without results.
TEST_F(Circuit_window_runs, AStudysFailedRunIsNamedAndShowsNoCurve)
{
    study(3);
    auto* plot = new TRorazodPlot(&doc.RootList);
    doc.RootList.AddObject(plot);
    for (int r = 1; r <= 3; ++r) {
        TPL4Subscription s;
        s.PlotKey = "4MID";
        s.Run = r;
        plot->SetSubscription(r, s);
        plot->SetSeriesPoints(r - 1, {1, 2}, {5, 6});
    }
    setStandinEnvironment(settings, record, {"ZOD_STANDIN_ENDING=fail", "ZOD_STANDIN_ENDING_IN=1"});
    runs->RunZod();
    tickUntilStarted(3);
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(host.Status, "Finished; 1 of 3 runs have no results.");
    ASSERT_EQ(ui.messages().size(), 1) << ui.messages().join(" | ").toStdString();
    EXPECT_TRUE(ui.messages()[0].startsWith("Zod failed in 1 of 3 runs; they have no results:\n"
                                            "Run 2: Zod ended with status 1.\n"
                                            "The last lines of run 2:\n"
                                            "  zod-standin: reading case.zod\n"))
        << ui.messages()[0].toStdString();
    EXPECT_TRUE(runs->RunMessages().contains("Run 2: Zod ended with status 1."));
    EXPECT_EQ(runs->ErrorFlags(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(plot->Series()[0].Y.size(), 11);
    EXPECT_TRUE(plot->Series()[1].Y.isEmpty());
    EXPECT_EQ(plot->Series()[2].Y.size(), 11);
}

// The listing and plot file of the last run are those the last run of this
// window wrote, whichever road it took; a run that wrote none has none, and
// the earlier run's file is no stand-in for it.
TEST_F(Circuit_window_runs, TheLastRunsFilesAreThoseItWrote)
{
    settings.SolverSettings.FilenameSuffix = "I";
    settings.SolverSettings.ShowDebugWindow = false;
    runs->RunSolver();
    const solver::TSolverController& c = runs->SolverController();
    ASSERT_TRUE(waitUntil([&] { return c.NumSim > 0 && c.Finished >= c.NumSim; }));
    EXPECT_EQ(runs->LastRunFile(".lis"), res("caseI.lis"));
    EXPECT_EQ(runs->LastRunFile(".pl4"), res("caseI.pl4"));
    runs->RunZod();
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(runs->LastRunFile(".lis"), res("case.lis"));
    setStandinEnvironment(settings, record, {"ZOD_STANDIN_ENDING=fail"});
    runs->RunZod();
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(runs->LastRunFile(".lis"), QString());
    EXPECT_EQ(runs->LastRunFile(".pl4"), QString());
    // The earlier run's files stand aside, under names nothing reads.
    EXPECT_TRUE(QFileInfo::exists(res("case.lis~")));
    EXPECT_TRUE(QFileInfo::exists(res("case.pl4~")));
    // A good run again: its own files, and nothing left aside.
    setStandinEnvironment(settings, record, {});
    runs->RunZod();
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(runs->LastRunFile(".lis"), res("case.lis"));
    EXPECT_TRUE(QFileInfo::exists(res("case.lis~")));
    runs->RunZod();
    ASSERT_TRUE(waitEnded());
    EXPECT_FALSE(QFileInfo::exists(res("case.lis~")));
    EXPECT_FALSE(QFileInfo::exists(res("case.pl4~")));
}

// A second run of the same case (another window or program on the same
// project and result folder) does not write over the first: it asks, and
// starts only once the first has ended and the user retries.
TEST_F(Circuit_window_runs, ASecondRunOfTheCaseAsksAndWaitsForTheFirst)
{
    Host otherHost;
    QStringList otherNames{"case.zod"};
    TCircuitRuns other(doc, otherNames, settings, ui, otherHost);
    setStandinEnvironment(settings, record, {"ZOD_STANDIN_DELAY=2"});
    runs->RunZod();
    ASSERT_TRUE(runs->Running());
    // Cancel: nothing of the case is touched.
    ui.queueResult(ModalResult::Cancel);
    other.RunZod();
    EXPECT_FALSE(other.Running());
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages()[0].contains("is running the case case.zod in")) << ui.messages()[0].toStdString();
    EXPECT_EQ(ui.questions().back().buttons, mbRetry | mbCancel);
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(starts().size(), 1u);
    // Once the first has ended the case is free again.
    ui.clear();
    other.RunZod();
    EXPECT_TRUE(other.Running());
    ASSERT_TRUE(waitUntil([&] { return !other.Running(); }));
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(" | ").toStdString();
    EXPECT_EQ(starts().size(), 2u);
    // The solver's runs of the case are held the same way, apart from the
    // engine's (they write other files).
    settings.SolverSettings.ShowDebugWindow = false;
    runs->RunZod();
    ui.clear();
    other.RunSolver();
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(" | ").toStdString();
    ASSERT_TRUE(waitEnded());
    const solver::TSolverController& c = other.SolverController();
    ASSERT_TRUE(waitUntil([&] { return c.NumSim > 0 && c.Finished >= c.NumSim; }));
    EXPECT_FALSE(QFileInfo::exists(TCaseLock::LockFileOf(res(""), "case.zod")));
}

TEST_F(Circuit_window_runs, RunThreesDeckUnwritableEndsTheStudy)
{
    study(5);
    settings.ProcessPerCore = 8;
    QDir().mkpath(res("3/case.zod"));  // a folder where the deck should go
    runs->RunZod();
    runs->ZodTimer().stop();
    runs->ZodTimerTick();
    EXPECT_EQ(runs->ZodController().LastStarted(), 2);
    EXPECT_FALSE(runs->ZodTimer().isActive());
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(starts().size(), 3u);
    EXPECT_EQ(runs->ErrorFlags(), (std::vector<bool>{false, false, false, true, false}));
    EXPECT_TRUE(runs->RunMessages().contains("Unable to create Zod file, run 4"));
    EXPECT_EQ(host.States.back(), false);
    EXPECT_FALSE(QFileInfo::exists(res("4")));
}

TEST_F(Circuit_window_runs, OnlyScratchFilesOfTheRunAreDeleted)
{
    writeFile(res("x.tmp").toStdString(), "older");
    writeFile(res("dumold.bin").toStdString(), "older");
    setStandinEnvironment(settings, record, {"ZOD_STANDIN_DELAY=1"});
    runs->RunZod();
    writeFile(res("y.tmp").toStdString(), "the run's");
    writeFile(res("dum1.bin").toStdString(), "the run's");
    ASSERT_TRUE(waitEnded());
    EXPECT_TRUE(QFileInfo::exists(res("x.tmp")));
    EXPECT_TRUE(QFileInfo::exists(res("dumold.bin")));
    EXPECT_FALSE(QFileInfo::exists(res("y.tmp")));
    EXPECT_FALSE(QFileInfo::exists(res("dum1.bin")));
    EXPECT_TRUE(host.Written.contains(res("case.lis")));
}

TEST_F(Circuit_window_runs, TheSolverGetsItsHeaderAndResultName)
{
    settings.SolverSettings.FilenameSuffix = "I";
    doc.Header.IntegerDT = true;
    doc.Header.SysFreq = 50;
    doc.Header.DeltaT = 200;
    doc.Header.Tmax = 10;
    runs->RunSolver();
    const solver::TSolverController& c = runs->SolverController();
    EXPECT_EQ(QString::fromStdString(c.FileName.string()), res("caseI.zod"));
    EXPECT_DOUBLE_EQ(c.Header.DeltaT, 1e-4);
    EXPECT_DOUBLE_EQ(c.Header.Tmax, 0.2);
    EXPECT_FALSE(c.Header.IterateNonlin);
    ASSERT_TRUE(waitUntil([&] { return c.NumSim > 0 && c.Finished >= c.NumSim; }));
    EXPECT_EQ(host.Status, "Finished.");
}

// A simulation count no run takes on is refused at once by both kinds of
// run, before a folder is looked at or a file removed: the window goes on
// answering, and the results of the last run stay.
TEST_F(Circuit_window_runs, ASimulationCountNoRunTakesOnIsRefusedAtOnce)
{
    QFile::remove(res("case.pl4"));
    QFile f(res("case.pl4"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("last run") == 8);
    f.close();
    for (const bool solver : {true, false}) {
        SCOPED_TRACE(solver);
        ui.clear();
        study(2147483647);
        const auto start = std::chrono::steady_clock::now();
        if (solver)
            runs->RunSolver();
        else
            runs->RunZod();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(ui.messages(),
                  QStringList{"The project asks for 2147483647 simulations; a run takes on at most 1000."});
        EXPECT_FALSE(runs->Running());
        EXPECT_EQ(runs->SolverController().NumSim, 0);
        EXPECT_EQ(contents(res("case.pl4")), "last run");
        EXPECT_TRUE(starts().empty());
    }
}

} // namespace

namespace {

class SolverHost : public TRunWindowHost {
public:
    void SetRunState(bool) override {}
    void ShowTextModal(const QString&) override {}
    void TextEdit(const QString&) override {}
    bool CancelRequested() override { return false; }
};

// The solver's plot file of an example read into a plot object: the points
// are those the post-processor's reader finds in the file.
TEST(Circuit_window_runs_solver, APlotObjectShowsThePointsOfThePlotFile)
{
    TempDir tmp;
    ScriptedUiServices ui;
    TSettings settings{ui};
    settings.SolverSettings.ShowDebugWindow = false;
    CircuitDocument doc(ui);
    ASSERT_TRUE(doc.OpenProjectFile(QString::fromStdString((sourceDir() / "examples" / "rlc.qcp").string())));
    doc.Settings.ResultDir = QString::fromStdString(tmp.path().string()) + u'/';
    auto* plot = new TRorazodPlot(&doc.RootList);
    doc.RootList.AddObject(plot);
    TPL4Subscription s;
    s.CurveName = "V:N2";
    s.PlotKey = "4N2";
    plot->SetSubscription(1, s);
    QStringList names{"rlc.zod"};
    SolverHost host;
    TCircuitRuns runs(doc, names, settings, ui, host);
    runs.RunSolver();
    const solver::TSolverController& c = runs.SolverController();
    ASSERT_TRUE(waitUntil([&] { return c.NumSim > 0 && c.Finished >= c.NumSim; })) << ui.messages().join("|").toStdString();

    std::string dump;
    ASSERT_EQ(runCommand({(binaryDir() / "tools" / "pp-storedump" / "pp-storedump").string(), "--nolog",
                          (tmp.path() / "rlcI.pl4").string()},
                         &dump, false),
              0);
    std::vector<std::pair<double, double>> points;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) {
        int k = 0;
        double t = 0, y = 0;
        if (std::sscanf(line.c_str(), "POINT %d T=%lf Y=%lf", &k, &t, &y) == 3)
            points.emplace_back(t, y);
    }
    const TPlotSeries& series = plot->Series()[0];
    ASSERT_FALSE(points.empty());
    ASSERT_EQ(size_t(series.Y.size()), points.size());
    EXPECT_EQ(plot->ChartSettings().Bottom.Title, "Time [ms]");
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(series.Y[qsizetype(i)], points[i].second) << i;
        EXPECT_FLOAT_EQ(float(series.X[qsizetype(i)]), float(points[i].first * 1000)) << i;
    }
}

// A series the user stops leaves the simulations it had not built unrun:
// their curves are emptied without a word about files they never wrote,
// and the run that was going shows what it recorded.
TEST(Circuit_window_runs_solver, AStoppedSeriesEmptiesTheCurvesOfWhatItDidNotBuild)
{
    TempDir tmp;
    ScriptedUiServices ui;
    TSettings settings{ui};
    settings.SolverSettings.ShowDebugWindow = false;
    CircuitDocument doc(ui);
    ASSERT_TRUE(doc.OpenProjectFile(QString::fromStdString((sourceDir() / "examples" / "rlc.qcp").string())));
    doc.Settings.ResultDir = QString::fromStdString(tmp.path().string()) + u'/';
    doc.Header.Tmax = 1e3; // far longer than any test waits
    doc.Vars.SetNumSim(4);
    doc.Vars.SetUseParser(true);
    auto* plot = new TRorazodPlot(&doc.RootList);
    doc.RootList.AddObject(plot);
    for (int r = 1; r <= 4; ++r) {
        TPL4Subscription s;
        s.CurveName = "V:N2";
        s.PlotKey = "4N2";
        s.Run = r;
        plot->SetSubscription(r, s);
        plot->SetSeriesPoints(r - 1, {1, 2}, {5, 6});
    }
    QStringList names{"rlc.zod"};
    SolverHost host;
    TCircuitRuns runs(doc, names, settings, ui, host);
    solver::TSolverController& c = runs.SolverController();
    c.ThreadLimit = 1;
    runs.RunSolver();
    ASSERT_EQ(c.Running, 1);
    c.StopAll();
    ASSERT_TRUE(waitUntil([&] { return c.Running == 0 && c.Finished >= c.NumSim; }))
        << ui.messages().join("|").toStdString();
    EXPECT_EQ(c.NumSim, 1);
    EXPECT_EQ(c.FirstNotBuilt, 2);
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join("|").toStdString();
    EXPECT_TRUE(std::filesystem::exists(tmp.path() / "rlcI.pl4"));
    ASSERT_EQ(plot->Series().size(), 4);
    EXPECT_FALSE(plot->Series()[0].Y.isEmpty());
    for (int r = 1; r < 4; ++r)
        EXPECT_TRUE(plot->Series()[r].Y.isEmpty()) << r;
}

} // namespace
