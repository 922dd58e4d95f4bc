// The engine road as the window's user meets it, with the engine stand-in:
// every way an engine run can end (well; with a status other than 0; killed;
// without a listing; with a listing cut short; without a plot file; with a
// plot file cut; with an error text in its listing), each after a good run
// whose values are on screen: the status line and the messages name what
// happened, and no earlier run's value stays on a probe or a plot.
#include "app/gui/CaseTools.h"
#include "app/gui/EngineConsole.h"
#include "app/gui/MainWindow.h"
#include "app/gui/WindowRuns.h"
#include "editor/CircuitDocument.h"
#include "editor/gui/CircuitWindow.h"
#include "editor/gui/PlotChartView.h"
#include "linecable/model/LCCComponent.h"
#include "model/Traversal.h"
#include "runs/gui/LinePhasorsForm.h"
#include "solver/SolverController.h"
#include "model/Plot.h"
#include "model/components/Probe.h"
#include "process/EngineEnding.h"
#include "runs/window/CircuitRuns.h"
#include "runs/window/LineCableLinks.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/runs/CompilerFixture.h"
#include "tests/support/StandinRecord.h"

#include <QAction>
#include <QChart>
#include <QColor>
#include <QJsonArray>
#include <QXYSeries>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <complex>
#include <functional>
#include <numbers>

namespace engine_endings_window_runs_gui_test {

using namespace rz;
using namespace apptest;
using cplx = std::complex<double>;

namespace {

constexpr double kR = 1.0, kLmH = 10.0, kCuF = 100.0, kAmp = 100.0, kAngle = -30.0, kFreq = 50.0;

// The closed form of the circuit below: the peak phasor over C (the voltage
// probe's node) and the current through it.
cplx VoltageOverC()
{
    const double w = 2 * std::numbers::pi * kFreq;
    const cplx v = std::polar(kAmp, kAngle * std::numbers::pi / 180);
    const cplx zc = 1.0 / cplx(0, w * kCuF * 1e-6);
    return v / (kR + cplx(0, w * kLmH * 1e-3) + zc) * zc;
}

// Modal text windows (the listing's error lines, captured output) closed as
// they show, their texts kept.
struct TextWindows {
    QStringList texts;
    QTimer timer;
    // Called as each window shows, before it is closed.
    std::function<void()> onShown;
    TextWindows()
    {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (onShown)
                onShown();
            if (auto* memo = modal->findChild<QPlainTextEdit*>())
                texts << memo->toPlainText();
            modal->close();
        });
        timer.start();
    }
};

// A main window with the stand-in as its engine and one circuit: a 50 Hz
// source, a series R-L, a current probe and a shunt C, a voltage probe over
// C and a plot of that voltage.
struct EngineWindow {
    MainWindowHarness f;
    CircuitWindow* w = nullptr;
    QString results, record;
    TRorazodProbe* volts = nullptr;
    TRorazodProbe* amps = nullptr;
    TRorazodPlot* plot = nullptr;
    rz::test::CompileCircuit maker;

    EngineWindow()
    {
        f.show(1000, 760);
        f.main->OpenInNewWindow(f.project("case.qcp"));
        w = f.main->ActiveCircuit();
        results = q(f.dir.path()) + "/res/";
        QDir().mkpath(results);
        w->document().Settings.ResultDir = results;
        record = q(f.dir.path()) + "/record.json";
        f.settings->Zod_Cmd = testsupport::standinPath();
        f.settings->CaptureOutput = false;
        f.settings->DelTempDumFile = true;
        ends({});

        CircuitDocument& doc = w->document();
        TRorazodObjectList* root = &doc.RootList;
        const QPoint src(0, 0), mid(100, 0), out(200, 0), gnd(200, 100);
        add<TRorazodComp>(root, 5, "AC1PH", {{src, 1, "SRC"}}, {0, kAmp, kFreq, kAngle, 0, -1, 100});
        add<TRorazodComp>(root, 0, "RLC", {{src}, {mid, 1, "MID"}}, {kR, kLmH, 0});
        amps = probe(root, 8, {{mid}, {out, 1, "OUT"}});
        add<TRorazodComp>(root, 0, "RLC", {{out}, {gnd, 1, nullptr, true}}, {0, 0, kCuF});
        volts = probe(root, 9, {{out}});
        plot = new TRorazodPlot(root);
        root->AddObject(plot);
        TPL4Subscription s;
        s.PlotKey = "4OUT";
        plot->SetSubscription(1, s);
        doc.Header.DeltaT = 1e-5;
        doc.Header.Tmax = 0.02;
        doc.Header.Xopt = 0;
        doc.Header.Copt = 0;
        doc.Header.SysFreq = kFreq;
        doc.Header.IntegerDT = false;
        f.main->UpdateActions();
    }

    template <class T>
    T* add(TRorazodObjectList* root, int kind, const char* support, std::initializer_list<rz::test::Term> terms,
           std::vector<double> data)
    {
        T* c = maker.comp<T>(kind, terms, root);
        c->SupportName = QString::fromLatin1(support) + QStringLiteral(".sup");
        c->SetDataCount(int(data.size()));
        for (size_t i = 0; i < data.size(); ++i)
            c->SetDataValue(int(i) + 1, data[i]);
        return c;
    }
    TRorazodProbe* probe(TRorazodObjectList* root, int kind, std::initializer_list<rz::test::Term> terms)
    {
        auto* p = add<TRorazodProbe>(root, kind, kind == 8 ? "PROBE_I" : "PROBE_V", terms, {0, kFreq, 0});
        p->SetPhaseCount(1);
        p->CaptureSteadyState = true;
        p->OnScreen = TRorazodProbe::osPhasor;
        p->ScreenFormat = TRorazodProbe::sfMagnitude;
        return p;
    }

    // How the stand-in ends its next runs.
    void ends(const QStringList& controls) { testsupport::setStandinEnvironment(*f.settings, record, controls); }
    TCircuitRuns& runs() { return f.main->runs().of(*w); }
    // F2's action, and the wait for the runs' end.
    bool run()
    {
        f.ui.clear();
        f.action("aRunZod")->trigger();
        return testsupport::waitUntil([&] { return !runs().Running(); });
    }
    QString status() const { return f.main->statusLabel()->text(); }
    QString messages() const { return f.ui.messages().join(" | "); }
};

struct Ending {
    const char* what;
    QStringList controls;
    const char* status;
    // What the messages (or the listing's error window) say; empty: nothing.
    QStringList says;
    // The probes show this run's values (its listing was read).
    bool probesRead;
    // The plot shows this run's curve.
    bool curveKept = false;
};

// What the chart of a plot in the window shows: its title and the colour of
// its first curve (none without curves).
struct Drawn {
    QString title;
    QColor colour;
};
Drawn drawnOf(const TRorazodPlot& plot)
{
    auto* peer = dynamic_cast<PlotChartWidgetPeer*>(plot.Peer());
    if (!peer)
        return {QStringLiteral("(no chart)"), {}};
    peer->View()->Sync(plot);
    const auto lines = peer->View()->chart()->series();
    return {peer->View()->chart()->title(),
            lines.isEmpty() ? QColor() : static_cast<QXYSeries*>(lines[0])->pen().color()};
}

TEST(Engine_endings_window_runs, EveryEndingSaysWhatHappenedAndLeavesNoEarlierValue)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ngspice")).isEmpty())
        GTEST_SKIP() << "ngspice is not installed: the stand-in cannot solve the steady state";
    EngineWindow e;
    TextWindows texts;
    const double want = std::abs(VoltageOverC());
    e.w->document().Header.AutoError = true;
    e.w->document().Header.AutoErrorCode = 31;

    const Ending endings[] = {
        {"status 0 with all files", {}, "Finished.", {}, true, true},
        {"warnings and notes only",
         {"ZOD_STANDIN_EXTRA= +++ Warning: the time step is coarse.\n %%% Note: 3 switches closed at zero."},
         "Finished; Zod's listing holds warnings.",
         {"the run's results are kept", "+++ Warning: the time step is coarse.", "%%% Note: 3 switches closed"},
         true,
         true},
        {"status 1 before any file",
         {"ZOD_STANDIN_ENDING=fail"},
         "Zod ended with status 1.",
         {"Zod ended with status 1.", "The run has no results.", "Its last lines:", "KILL CODE 23, the case ends here"},
         false},
        {"killed", {"ZOD_STANDIN_ENDING=killed"}, "Zod was killed by signal 9 (SIGKILL) before it ended.",
         {"Zod was killed by signal 9 (SIGKILL) before it ended.", "zod-standin: time step loop at"}, false},
        {"crashed", {"ZOD_STANDIN_ENDING=crash"}, "Zod crashed: signal 11 (SIGSEGV, segmentation fault).",
         {"Zod crashed: signal 11 (SIGSEGV, segmentation fault).", "zod-standin: step"}, false},
        {"status 3 with all files", {"ZOD_STANDIN_STATUS=3"}, "Zod ended with status 3.",
         {"Zod ended with status 3.", "The last lines of its listing:", "Actual List Sizes"}, false},
        {"no listing", {"ZOD_STANDIN_ENDING=nolis"}, "Zod wrote no listing.",
         {"Zod wrote no listing " + QDir::toNativeSeparators(e.results) + "case.lis."}, false},
        {"a listing cut short", {"ZOD_STANDIN_ENDING=cutlis"}, "Error in LIS-file.",
         {"Error in LIS-file.", "Unexpected end of file"}, false},
        {"no plot file", {"ZOD_STANDIN_ENDING=nopl4"}, "Error in PL4-file.",
         {"Error in PL4-file, simulation 1", "Cannot open file", "case.pl4"}, true},
        {"a plot file cut", {"ZOD_STANDIN_ENDING=cutpl4"}, "Error in PL4-file.",
         {"Error in PL4-file, simulation 1", "The data do not end inside the file"}, true},
        {"an error text in the listing", {"ZOD_STANDIN_EXTRA=KILL CODE NUMBER 1 IN THE CASE"},
         "Zod reported errors in its listing.", {"KILL CODE NUMBER 1 IN THE CASE", "the run has no results"}, true},
        {"a warning, then an error text", {"ZOD_STANDIN_EXTRA= +++ Warning: first.\n ERROR/ then this."},
         "Zod reported errors in its listing.", {"+++ Warning: first.", "ERROR/ then this."}, true},
        {"a listing over the cap", {"ZOD_STANDIN_ENDING=hugelis"}, "Error in LIS-file.",
         {"Error in LIS-file.", "larger than the 1024 MiB a listing file can hold"}, false},
    };
    // What the window showed while each message waited for its answer.
    QStringList shownWhileAsked;
    const auto whileAsked = [&] {
        const Drawn d = drawnOf(*e.plot);
        shownWhileAsked << QStringLiteral("previous %1, title \"%2\"").arg(e.plot->PreviousRun()).arg(d.title);
    };
    e.f.ui.OnMessage = [&](const ScriptedUiServices::Question&) { whileAsked(); };
    texts.onShown = whileAsked;
    // Without an earlier result the failure shows no value either.
    {
        SCOPED_TRACE("first run fails");
        e.ends({"ZOD_STANDIN_ENDING=fail"});
        ASSERT_TRUE(e.run());
        EXPECT_EQ(e.status(), "Zod ended with status 1.");
        EXPECT_EQ(e.volts->GetMagnitude(1), 0.0);
        EXPECT_TRUE(QString(e.volts->Caption).isEmpty()) << QString(e.volts->Caption).toStdString();
        EXPECT_TRUE(e.plot->Series()[0].Y.isEmpty());
    }
    for (const Ending& end : endings) {
        SCOPED_TRACE(end.what);
        // A good run first: its values are on screen.
        e.ends({});
        ASSERT_TRUE(e.run());
        ASSERT_EQ(e.status(), "Finished.") << e.messages().toStdString();
        ASSERT_NEAR(e.volts->GetMagnitude(1), want, 1e-4 * want);
        const QString goodCaption = e.volts->Caption;
        ASSERT_FALSE(goodCaption.isEmpty());
        ASSERT_EQ(e.plot->Series()[0].Y.size(), 21);
        texts.texts.clear();
        shownWhileAsked.clear();

        e.ends(end.controls);
        ASSERT_TRUE(e.run());
        EXPECT_EQ(e.status(), QString::fromLatin1(end.status)) << e.messages().toStdString();
        const QString told = e.messages() + " | " + texts.texts.join(" | ");
        if (end.says.isEmpty()) {
            EXPECT_EQ(told, " | ") << told.toStdString();
        }
        for (const QString& part : end.says)
            EXPECT_TRUE(told.contains(part)) << "missing \"" << part.toStdString() << "\" in " << told.toStdString();
        // This run's steady state (the same circuit's), or nothing.
        if (end.probesRead) {
            EXPECT_NEAR(e.volts->GetMagnitude(1), want, 1e-4 * want);
            EXPECT_EQ(QString(e.volts->Caption), goodCaption);
        } else {
            EXPECT_EQ(e.volts->GetMagnitude(1), 0.0);
            EXPECT_EQ(e.amps->GetMagnitude(1), 0.0);
            EXPECT_TRUE(QString(e.volts->Caption).isEmpty()) << QString(e.volts->Caption).toStdString();
            EXPECT_TRUE(QString(e.amps->Caption).isEmpty()) << QString(e.amps->Caption).toStdString();
        }
        // A run that ended well shows its own curve; any other shows none.
        if (end.curveKept)
            EXPECT_EQ(e.plot->Series()[0].Y.size(), 21);
        else
            EXPECT_TRUE(e.plot->Series()[0].Y.isEmpty()) << e.plot->Series()[0].Y.size();
        // While a message about the run waited, the earlier run's curve
        // stood marked as such; now the chart is this run's own.
        if (!end.says.isEmpty()) {
            EXPECT_FALSE(shownWhileAsked.isEmpty());
        }
        for (const QString& s : shownWhileAsked)
            EXPECT_EQ(s, "previous 1, title \"(previous run)\"");
        shownWhileAsked.clear();
        EXPECT_FALSE(e.plot->PreviousRun());
        EXPECT_FALSE(e.volts->PreviousRun);
        EXPECT_FALSE(drawnOf(*e.plot).title.contains("previous")) << drawnOf(*e.plot).title.toStdString();
        // The status is shown whole, and held whole by its tool tip.
        const QLabel* label = e.f.main->statusLabel();
        EXPECT_EQ(label->toolTip(), label->text());
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
            << label->text().toStdString();
        // The last run's files were moved aside before the engine started:
        // nothing under the case's name is the earlier run's.
        for (const char* ext : {".lis", ".pl4"}) {
            const QString old = e.results + "case" + ext + "~";
            const bool written = QFileInfo::exists(e.results + "case" + ext);
            EXPECT_EQ(QFileInfo::exists(old), !written) << ext;
        }
    }
}

// A run the user stops with Escape: while it goes, the earlier run's values
// and curve stand marked as the previous run's (grey, under a caption); the
// stop is told as a stop, not as an end, and leaves no earlier value.
TEST(Engine_endings_window_runs, AStopWithEscapeIsToldAsAStop)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ngspice")).isEmpty())
        GTEST_SKIP() << "ngspice is not installed: the stand-in cannot solve the steady state";
    EngineWindow e;
    ASSERT_TRUE(e.run());
    ASSERT_EQ(e.status(), "Finished.") << e.messages().toStdString();
    ASSERT_EQ(e.plot->Series()[0].Y.size(), 21);
    const Drawn before = drawnOf(*e.plot);
    EXPECT_FALSE(before.title.contains("previous"));

    e.ends({"ZOD_STANDIN_DELAY=120"});
    QFile::remove(e.record);
    e.f.ui.clear();
    e.f.action("aRunZod")->trigger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !testsupport::readStandinRecord(e.record).empty(); }));
    ASSERT_TRUE(e.runs().Running());
    const Drawn going = drawnOf(*e.plot);
    EXPECT_EQ(going.title, "(previous run)");
    EXPECT_NE(going.colour, before.colour);
    EXPECT_EQ(going.colour, QColor(160, 160, 160));
    EXPECT_EQ(e.plot->Series()[0].Y.size(), 21);
    EXPECT_TRUE(e.volts->PreviousRun);
    EXPECT_FALSE(QString(e.volts->Caption).isEmpty());

    QTest::keyClick(e.w, Qt::Key_Escape);
    // "Interrupted" at once; the stop's own word once the engine is gone.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !e.runs().Running(); }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return e.status() == TCircuitRuns::kStoppedStatus; }, 30000))
        << e.status().toStdString();
    EXPECT_FALSE(e.status().contains("finished", Qt::CaseInsensitive));
    EXPECT_TRUE(e.f.ui.messages().isEmpty()) << e.messages().toStdString();
    EXPECT_TRUE(e.plot->Series()[0].Y.isEmpty());
    EXPECT_FALSE(e.plot->PreviousRun());
    EXPECT_FALSE(drawnOf(*e.plot).title.contains("previous"));
    EXPECT_EQ(e.volts->GetMagnitude(1), 0.0);
    EXPECT_TRUE(QString(e.volts->Caption).isEmpty());
    EXPECT_FALSE(e.volts->PreviousRun);
}

// The peak memory of the process so far.
long peakMemoryKiB()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_maxrss;
}

// An engine that floods its console: with its output captured, the window of
// the engine's output shows it as it comes, holding a bounded number of
// lines, and ends with the head and tail of the whole; without capture
// nothing of it is held. Either way the run's results are right and the
// memory does not grow with the flood.
TEST(Engine_endings_window_runs, AFloodOfConsoleOutputIsShownBounded)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ngspice")).isEmpty())
        GTEST_SKIP() << "ngspice is not installed: the stand-in cannot solve the steady state";
    EngineWindow e;
    TextWindows texts;
    constexpr qint64 kFlood = qint64(128) << 20;
    for (const bool capture : {true, false}) {
        SCOPED_TRACE(capture ? "captured" : "not captured");
        e.f.settings->CaptureOutput = capture;
        // The listing goes to the console too, after the flood.
        e.f.settings->Lis2Screen = true;
        e.ends({QStringLiteral("ZOD_STANDIN_FLOOD=%1").arg(kFlood)});
        const long before = peakMemoryKiB();
        int mostLines = 0;
        QTimer watch;
        watch.setInterval(50);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (EngineConsole* console = e.f.main->runs().consoleOf(*e.w))
                mostLines = std::max(mostLines, console->Text()->blockCount());
        });
        watch.start();
        ASSERT_TRUE(e.run());
        watch.stop();
        const long grown = peakMemoryKiB() - before;
        EXPECT_EQ(e.status(), "Finished.") << e.messages().toStdString();
        EXPECT_EQ(e.plot->Series()[0].Y.size(), 21);
        EXPECT_LT(grown, 256 * 1024) << "the peak grew by " << grown / 1024 << " MiB";
        // No text window of it either way: the output window shows it.
        EXPECT_TRUE(texts.texts.isEmpty()) << texts.texts.size();
        EngineConsole* console = e.f.main->runs().consoleOf(*e.w);
        if (!capture)
            continue;
        ASSERT_NE(console, nullptr);
        EXPECT_TRUE(console->isVisible());
        EXPECT_GT(mostLines, 1);
        EXPECT_LE(mostLines, EngineConsole::kMostLines + 1);
        const QString shown = console->Text()->toPlainText();
        EXPECT_LT(shown.size(), TCapturedOutput::kHeadCap + TCapturedOutput::kTailCap + 1000);
        EXPECT_TRUE(shown.startsWith("00000000 Flood")) << shown.left(80).toStdString();
        EXPECT_TRUE(shown.contains("bytes of output left out here"));
        EXPECT_TRUE(shown.contains("Actual List Sizes for the case follow.")) << shown.right(300).toStdString();
        EXPECT_EQ(console->Caption()->text(), "Zod has ended on case.zod.");
    }
}

// One project, one result folder, whichever door opened it: the command
// line (absolute, or relative to the folder the program was started in),
// the file menu and the recent-files list, with the results in the
// project's folder or in the settings' result folder.
TEST(Engine_endings_window_runs, EveryDoorGivesAProjectTheSameResultFolder)
{
    MainWindowHarness f;
    f.show(1000, 760);
    const QString project = f.project("doors.qcp");
    const QString folder = QFileInfo(project).absolutePath();
    const QString before = QDir::currentPath();
    for (const bool inProject : {true, false}) {
        SCOPED_TRACE(inProject ? "results in the project's folder" : "results in the settings' folder");
        f.settings->ResInPrj = inProject;
        QStringList dirs;
        const auto opened = [&] {
            CircuitWindow* w = f.main->ActiveCircuit();
            dirs << (w ? w->document().ResultDir() : QStringLiteral("(none)"));
            if (w)
                w->close();
            QApplication::processEvents();
        };
        f.main->OpenCommandLineFiles({project});
        opened();
        QDir::setCurrent(folder);
        f.main->OpenCommandLineFiles({QStringLiteral("doors.qcp")});
        QDir::setCurrent(before);
        opened();
        f.ui.queueFileName(project);
        f.action("aOpen")->trigger();
        opened();
        f.action("aReload0")->trigger();
        opened();
        const QString want = inProject ? folder + u'/' : f.settings->ZodFileDir;
        EXPECT_EQ(dirs, QStringList(4, want)) << dirs.join(" | ").toStdString();
    }
}

// What the line phasors read of a line/cable component, as the program's
// start-up installs it.
class LccSection : public TPhasorLineSection {
public:
    explicit LccSection(const TRorazodLCC& lcc) : lcc_(lcc) {}
    bool Template() const override { return lcc_.Template; }
    int PhaseCount() const override { return lcc_.GetLCCData().NumPhases; }
    int SystemType() const override { return lcc_.GetLCCData().LineCablePipe; }
    QString PhaseNodeName(int i, bool atStart) const override
    {
        QString name;
        lcc_.GetPhaseNodeName(i, atStart, name);
        return name.leftJustified(6);
    }

private:
    const TRorazodLCC& lcc_;
};

// After Run Solver, Line Phasors reads the listing that run wrote (the
// solver's, named with its suffix), not the engine's deck name's.
TEST(Engine_endings_window_runs, LinePhasorsReadTheListingTheLastRunWrote)
{
    // As the program's start-up does: the line/cable component the solver runs.
    RegisterRunLineCableClass();
    MainWindowHarness f;
    f.show(1000, 760);
    f.main->caseTools().LineSections = [](TRorazodComp& c) -> std::unique_ptr<TPhasorLineSection> {
        if (const auto* lcc = dynamic_cast<const TRorazodLCC*>(&c))
            return std::make_unique<LccSection>(*lcc);
        return nullptr;
    };
    const QString file = q(f.dir / "line.qcp");
    QFile::copy(q(testsupport::sourceDir() / "examples" / "line.qcp"), file);
    f.main->OpenInNewWindow(file);
    CircuitWindow* w = f.main->ActiveCircuit();
    ASSERT_NE(w, nullptr);
    const QString results = q(f.dir.path()) + "/res/";
    QDir().mkpath(results);
    w->document().Settings.ResultDir = results;
    f.settings->SolverSettings.ShowDebugWindow = false;
    f.main->UpdateActions();
    f.action("aSolver")->trigger();
    const solver::TSolverController& c = f.main->runs().of(*w).SolverController();
    ASSERT_TRUE(testsupport::waitUntil([&] { return c.NumSim > 0 && c.Finished >= c.NumSim; }, 20000))
        << f.ui.messages().join(" | ").toStdString();
    ASSERT_TRUE(QFileInfo::exists(results + "lineI.lis"));
    EXPECT_EQ(f.main->runs().of(*w).LastRunFile(".lis"), results + "lineI.lis");
    TCompScan scan(w->document().RootList);
    while (TRorazodComp* comp = scan.Next())
        if (dynamic_cast<TRorazodLCC*>(comp))
            w->document().SelectList.Add(comp);
    ASSERT_GT(w->document().SelectList.Count(), 0);
    f.ui.clear();
    QStringList firstColumn;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* form = dynamic_cast<TLinePhasorsForm*>(QApplication::activeModalWidget());
        if (!form)
            return;
        closer.stop();
        for (int r = 1; r < form->sgValues->rowCount(); ++r)
            firstColumn << (form->sgValues->item(r, 0) ? form->sgValues->item(r, 0)->text() : QString());
        form->close();
    });
    closer.start();
    f.main->UpdateActions();
    f.action("aLinePhasors")->trigger();
    closer.stop();
    EXPECT_TRUE(f.ui.messages().isEmpty()) << f.ui.messages().join(" | ").toStdString();
    ASSERT_EQ(firstColumn.size(), 1);
    EXPECT_TRUE(firstColumn[0].startsWith("0:SNDA-RCVA [")) << firstColumn[0].toStdString();
}

} // namespace

} // namespace engine_endings_window_runs_gui_test
