// The run actions of the main window on the active circuit: wired, the
// solver's run of an example project writing its result files, the keys that
// show a run's listing and plot, a run without an engine, the warnings of a
// run that goes on, a model's fault that ends its run and not the program,
// and plots after a run.
#include "editor/gui/CircuitWindow.h"
#include "solver/SolverController.h"
#include "solver/gui/SolverForm.h"
#include "app/gui/WindowRuns.h"
#include "tests/app/MainWindowFixture.h"
#include "tests/support/StandinRecord.h"
#include "dialogs/objects/gui/PlotCellEditors.h"
#include "editor/commands/Placing.h"
#include "editor/gui/PlotChartView.h"
#include "model/Plot.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "editor/CircuitDocument.h"
#include "editor/Grafix.h"
#include "transformers/bctran/BctranComp.h"
#include "tests/support/TestFiles.h"
#include "model/ProjectHeader.h"
#include "model/ObjectKinds.h"
#include "model/Template.h"
#include "model/components/Model.h"
#include "model/Traversal.h"
#include "runs/window/LineCableLinks.h"
#include "runs/window/PlotFiles.h"
#include "solver/elements/models/ModelElements.h"
#include "tests/solver/LibraryProject.h"
#include "dialogs/models/gui/ModelDataForm.h"
#include "dialogs/groups/gui/NodeForms.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QPointer>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QXYSeries>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <sstream>

namespace run_actions_window_runs_gui_test {

using namespace rz;
using namespace apptest;

TEST(Run_actions_window_runs, TheRunActionsAreWired)
{
    MainWindowHarness f;
    for (const char* name : {"aRunZod", "aExecuteZod", "aMakeZodFile", "aMakeNodeNames", "aSolver", "aRunPlot",
                             "aCommand0", "aCommand9", "aSaveMetafile", "aPrint", "aPrintSetup"})
        EXPECT_FALSE(f.main->missingActions().contains(QString::fromLatin1(name))) << name;
}

TEST(Run_actions_window_runs, TheSolverActionRunsTheExample)
{
    MainWindowHarness f;
    const QString file = q(f.dir / "rlc.qcp");
    QFile::copy(q(testsupport::sourceDir() / "examples" / "rlc.qcp"), file);
    f.main->OpenInNewWindow(file);
    CircuitWindow* w = f.main->ActiveCircuit();
    ASSERT_NE(w, nullptr);
    w->document().Settings.ResultDir = q(f.dir.path()) + "/res/";
    QDir().mkpath(w->document().Settings.ResultDir);
    // The results window would wait for the user.
    f.settings->SolverSettings.ShowDebugWindow = false;
    f.main->UpdateActions();
    f.action("aSolver")->trigger();
    const solver::TSolverController& c = f.main->runs().of(*w).SolverController();
    ASSERT_TRUE(testsupport::waitUntil([&] { return c.NumSim > 0 && c.Finished >= c.NumSim; }))
        << f.ui.messages().join("|").toStdString();
    EXPECT_FALSE(c.Written.empty()) << f.ui.messages().join("|").toStdString();
    EXPECT_EQ(f.main->statusLabel()->text(), "Finished.");
}

TEST(Run_actions_window_runs, TheResultsWindowsHelpAsksForItsTopic)
{
    MainWindowHarness f;
    const QString file = q(f.dir / "rlc.qcp");
    QFile::copy(q(testsupport::sourceDir() / "examples" / "rlc.qcp"), file);
    f.main->OpenInNewWindow(file);
    CircuitWindow* w = f.main->ActiveCircuit();
    ASSERT_NE(w, nullptr);
    solver::TSolverForm* form = f.main->runs().solverFormOf(*w);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->HelpBtn->text(), "Help");
    f.ui.clear();
    form->HelpBtn->click();
    EXPECT_EQ(f.ui.helpContexts(), QList<int>{2020406});
}

// A main window on a copy of an example, its results in a folder of their
// own, active so that its keys reach their actions.
struct ExampleWindow {
    MainWindowHarness f;
    CircuitWindow* w = nullptr;
    QString results;
    explicit ExampleWindow(const char* example) : ExampleWindow(testsupport::sourceDir() / "examples" / example) {}
    // A copy of the project `project`.
    explicit ExampleWindow(const std::filesystem::path& project)
    {
        f.show(1000, 760);
        const QString file = q(f.dir / project.filename());
        QFile::copy(q(project), file);
        f.main->OpenInNewWindow(file);
        w = f.main->ActiveCircuit();
        EXPECT_NE(w, nullptr);
        results = q(f.dir.path()) + "/res/";
        w->document().Settings.ResultDir = results;
        QDir().mkpath(results);
        // The results window would wait for the user.
        f.settings->SolverSettings.ShowDebugWindow = false;
        f.main->UpdateActions();
        f.main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.main.get()));
    }
    void key(int k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(&w->canvas(), Qt::Key(k), m); }
    // Ctrl+F2, and the wait for the solver's end.
    bool runSolver()
    {
        key(Qt::Key_F2, Qt::ControlModifier);
        const solver::TSolverController& c = f.main->runs().of(*w).SolverController();
        return testsupport::waitUntil([&] { return c.NumSim > 0 && c.Finished >= c.NumSim; });
    }
    // A new plot object, the last item of the active list.
    TRorazodPlot* addPlot()
    {
        w->placing().AddPlot();
        return dynamic_cast<TRorazodPlot*>(w->document().ActiveList->GetItem(w->document().ActiveList->Count() - 1));
    }
    // The plot drawn unselected (a selected plot draws as a frame), and its chart.
    PlotChartWidgetPeer* drawnPeer(TRorazodPlot* plot)
    {
        w->document().UnselectAll();
        w->document().Repaint();
        QApplication::processEvents();
        return dynamic_cast<PlotChartWidgetPeer*>(plot->Peer());
    }
};

// A program that writes its arguments, one a line, to its name + ".args".
QString recorder(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    testsupport::writeFile(path.toStdString(), "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

QStringList argsOf(const QString& path)
{
    if (!testsupport::waitUntil([&] { return QFileInfo(path + ".args").size() > 0; }, 10000))
        return {"(not started)"};
    QString text = QString::fromStdString(testsupport::readFile((path + ".args").toStdString()));
    QFile::remove(path + ".args");
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// F5 and F8 show the files of the run just made, here the built-in
// solver's; a console plot program gets a terminal window.
TEST(Run_actions_window_runs, ListingAndPlotKeysTakeTheLastRunsFiles)
{
    ExampleWindow e("rlc.qcp");
    const QString bin = q(e.f.dir.path()) + "/bin/";
    const QString terminal = recorder(bin + "x-terminal-emulator");
    const QString editor = recorder(q(e.f.dir.path()) + "/editor");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", (bin + ":").toUtf8() + path);
    e.f.settings->EditorProg = editor;
    e.f.settings->Plot_Cmd = q(e.f.dir.path()) + "/murvain";

    // Before any run there is nothing to show, and the user is told so.
    e.key(Qt::Key_F5);
    e.key(Qt::Key_F8);
    ASSERT_EQ(e.f.ui.messages().size(), 2);
    EXPECT_TRUE(e.f.ui.messages()[0].startsWith("There is no listing of this circuit yet."));
    EXPECT_TRUE(e.f.ui.messages()[1].startsWith("There is no plot file of this circuit yet."));
    e.f.ui.clear();

    ASSERT_TRUE(e.runSolver()) << e.f.ui.messages().join("|").toStdString();
    e.key(Qt::Key_F5);
    EXPECT_EQ(argsOf(editor), QStringList{e.results + "rlcI.lis"});
    e.key(Qt::Key_F8);
    EXPECT_EQ(argsOf(terminal), (QStringList{"-e", e.f.settings->Plot_Cmd, e.results + "rlcI.pl4"}));
    EXPECT_TRUE(e.f.ui.messages().isEmpty()) << e.f.ui.messages().join("|").toStdString();

    // Without a terminal window a message says what is missing.
    qputenv("PATH", "/nonexistent");
    const QByteArray terminalVar = qgetenv("TERMINAL");
    qunsetenv("TERMINAL");
    e.key(Qt::Key_F8);
    qputenv("PATH", path);
    if (!terminalVar.isEmpty())
        qputenv("TERMINAL", terminalVar);
    ASSERT_EQ(e.f.ui.messages().size(), 1);
    EXPECT_TRUE(e.f.ui.messages()[0].contains("runs in a terminal window, and none was found"));
}

// F8's terminal window opens over the main window and wholly on its screen,
// however near an edge the main window stands, for each emulator the Debian
// alternative may lead to: the emulator is asked for its place and size.
TEST(Run_actions_window_runs, PlotKeysTerminalOpensOnTheMainWindowsScreen)
{
    ExampleWindow e("rlc.qcp");
    const QString bin = q(e.f.dir.path()) + "/bin/";
    QDir().mkpath(bin);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", (bin + ":").toUtf8() + path);
    e.f.settings->Plot_Cmd = q(e.f.dir.path()) + "/murvain";
    ASSERT_TRUE(e.runSolver()) << e.f.ui.messages().join("|").toStdString();

    const QRect room = e.f.main->screen()->availableGeometry();
    // The largest cell and frame a terminal's window may have.
    const auto fits = [&](int x, int y, int width, int height) {
        return room.contains(QRect(x, y, width, height)) ? "" : "off the screen";
    };
    static const QRegularExpression geometry(QStringLiteral(R"(^(\d+)x(\d+)\+(-?\d+)\+(-?\d+)$)"));
    struct Case {
        const char* emulator;
        const char* option;  // the option's own word, or its prefix
        bool pixels;
    };
    const Case cases[] = {
        {"xterm", "-geometry", false},
        {"lxterm", "-geometry", false},
        {"uxterm", "-geometry", false},
        {"urxvt", "-geometry", false},
        {"rxvt-unicode", "-geometry", false},
        {"gnome-terminal.wrapper", "--geometry=", false},
        {"xfce4-terminal", "--geometry=", false},
        {"mate-terminal", "--geometry=", false},
        {"konsole", "-qwindowgeometry", true},
    };
    // The main window in each corner of the screen, and in its middle.
    const QPoint corners[] = {room.topLeft(), QPoint(room.right() - 200, room.bottom() - 150),
                              QPoint(room.right() - 200, room.top()), room.center()};
    for (const Case& c : cases) {
        const QString emulator = recorder(q(e.f.dir.path()) + "/emulators/" + c.emulator);
        QFile::remove(bin + "x-terminal-emulator");
        ASSERT_TRUE(QFile::link(emulator, bin + "x-terminal-emulator"));
        for (const QPoint& corner : corners) {
            SCOPED_TRACE(std::string(c.emulator) + " at " + std::to_string(corner.x()) + "," + std::to_string(corner.y()));
            e.f.main->move(corner);
            QApplication::processEvents();
            e.key(Qt::Key_F8);
            const QStringList args = argsOf(bin + "x-terminal-emulator");
            ASSERT_GE(args.size(), 4) << args.join(' ').toStdString();
            const bool joined = QByteArray(c.option).endsWith('=');
            ASSERT_TRUE(joined ? args[0].startsWith(c.option) : args[0] == QLatin1String(c.option))
                << args.join(' ').toStdString();
            const QString value = joined ? args[0].mid(qsizetype(strlen(c.option))) : args[1];
            const QRegularExpressionMatch m = geometry.match(value);
            ASSERT_TRUE(m.hasMatch()) << value.toStdString();
            const int w = m.captured(1).toInt(), h = m.captured(2).toInt();
            const int x = m.captured(3).toInt(), y = m.captured(4).toInt();
            // Cells of up to 10 x 20 pixels inside a frame of up to 40 x 80.
            const int width = c.pixels ? w + 40 : 10 * w + 40, height = c.pixels ? h + 80 : 20 * h + 80;
            EXPECT_STREQ(fits(x, y, width, height), "") << value.toStdString();
            EXPECT_GE(c.pixels ? w / 10 : w, 20) << value.toStdString();
            // The command follows, after the emulator's own lead.
            EXPECT_EQ(args.mid(args.size() - 2), (QStringList{e.f.settings->Plot_Cmd, e.results + "rlcI.pl4"}));
        }
    }
    qputenv("PATH", path);
    EXPECT_TRUE(e.f.ui.messages().isEmpty()) << e.f.ui.messages().join("|").toStdString();
}

// F2 without an engine says where to name one, and that the solver needs none.
TEST(Run_actions_window_runs, RunZodWithoutAnEngineSaysWhatToSet)
{
    ExampleWindow e("rlc.qcp");
    EXPECT_TRUE(e.f.settings->Zod_Cmd.isEmpty());
    e.key(Qt::Key_F2);
    ASSERT_EQ(e.f.ui.messages().size(), 1);
    const QString m = e.f.ui.messages()[0];
    EXPECT_TRUE(m.contains("Tools > Options > Preferences")) << m.toStdString();
    EXPECT_TRUE(m.contains("Zod > Setup Zod connection")) << m.toStdString();
    EXPECT_TRUE(m.contains("Run Solver (Ctrl+F2)")) << m.toStdString();
    EXPECT_TRUE(QDir(e.results).isEmpty());
}

// The built-in solver makes its own line models: a line drawn with
// "Internal calculation" off runs without the engine (there is none here)
// being asked or waited for, writes no engine data case, and its run,
// which succeeds, tells of no failure.
TEST(Run_actions_window_runs, ALineRunsWithoutTheEngine)
{
    // As the program does at its start: the line/cable component the solver reads.
    RegisterRunLineCableClass();
    ExampleWindow e("line.qcp");
    ASSERT_TRUE(e.runSolver()) << e.f.ui.messages().join("|").toStdString();
    EXPECT_TRUE(QFileInfo::exists(e.results + "lineI.pl4"));
    EXPECT_TRUE(e.f.ui.messages().isEmpty()) << e.f.ui.messages().join("|").toStdString();
    EXPECT_TRUE(e.f.main->findChildren<QMessageBox*>("RunWarnings").isEmpty());
    EXPECT_TRUE(QDir(e.results).entryList({"*.dat", "*.pch"}, QDir::Files).isEmpty())
        << QDir(e.results).entryList().join(",").toStdString();
    const QString diagnosis = e.f.main->runs().solverFormOf(*e.w)->ErrorLog->toPlainText();
    EXPECT_FALSE(diagnosis.contains("Failed")) << diagnosis.toStdString();
}

// A MODELS component with `text` for its model, drawn apart from the rest
// of the window's circuit, its one terminal an output.
TRorazodModel* AddModel(ExampleWindow& e, const char* text)
{
    TTemplate t;
    t.Kind = 22;
    SUPNode out;
    out.Name.setText(QStringLiteral("OUT"));
    out.NumPhases = 1;
    t.SetNode(1, out);
    const QString file = q(e.f.dir / "MODELX.sup");
    const QByteArray image = t.SaveToData();
    testsupport::writeFile(file.toStdString(), std::string(image.constData(), size_t(image.size())));
    bool ok = false;
    const std::unique_ptr<TTemplate> read = TTemplate::CreateFromFile(e.f.ui, file, false, ok);
    EXPECT_TRUE(ok);
    CircuitDocument& doc = e.w->document();
    std::unique_ptr<TRorazodObject> obj = CreateObject(ClassOfSupportKind(read->Kind), &doc.RootList);
    auto* m = dynamic_cast<TRorazodModel*>(obj.get());
    EXPECT_NE(m, nullptr);
    if (!m)
        return nullptr;
    m->LoadSupport(file, QPoint(600, 600), false, false);
    m->Id = QStringLiteral("M1");
    m->DataString = text;
    m->GetNode(1)->Kind = 0;
    doc.RootList.AddObject(obj.release());
    return m;
}

// No fault of a model ends the program: a constant that is no number
// refuses the run, with its reason in an error box; a model that fails
// in the run's middle ends the run there, and the notice and the results
// window's Diagnosis page say so. The circuit window stays open either way.
TEST(Run_actions_window_runs, AModelsFaultEndsItsRunNotTheProgram)
{
    solver::InstallModelElements();
    {
        ExampleWindow e("rlc.qcp");
        AddModel(e, "MODEL nan\r\nCONST k {VAL: 0/0}\r\nVAR y\r\nEXEC\r\n  y := k\r\nENDEXEC\r\nENDMODEL\r\n");
        e.key(Qt::Key_F2, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(e.f.main->ActiveCircuit(), e.w);
        EXPECT_TRUE(e.f.main->isVisible());
        const QString shown = e.f.ui.messages().join("|");
        EXPECT_TRUE(shown.contains("(component ")) << shown.toStdString();
        EXPECT_TRUE(shown.contains("M1")) << shown.toStdString();
        EXPECT_FALSE(QFileInfo::exists(e.results + "rlcI.pl4"));
        EXPECT_EQ(e.f.main->runs().of(*e.w).SolverController().NumSim, 0);
    }
    {
        ExampleWindow e("rlc.qcp");
        AddModel(e, "MODEL rte\r\nVAR y\r\nEXEC\r\n  IF t > 0.001 THEN y := 1 / (t - t) ENDIF\r\nENDEXEC\r\n"
                    "ENDMODEL\r\n");
        ASSERT_TRUE(e.runSolver()) << e.f.ui.messages().join("|").toStdString();
        EXPECT_EQ(e.f.main->ActiveCircuit(), e.w);
        const QList<QMessageBox*> notices = e.f.main->findChildren<QMessageBox*>("RunWarnings");
        ASSERT_EQ(notices.size(), 1);
        const QString text = notices[0]->text();
        EXPECT_TRUE(text.startsWith("The built-in solver's run did not reach its end:")) << text.toStdString();
        EXPECT_TRUE(text.contains("M1 ended the run at t = 0.0011 s")) << text.toStdString();
        EXPECT_EQ(notices[0]->icon(), QMessageBox::Critical);
        const QString diagnosis = e.f.main->runs().solverFormOf(*e.w)->ErrorLog->toPlainText();
        EXPECT_TRUE(diagnosis.contains("The run did not reach its end:")) << diagnosis.toStdString();
        EXPECT_TRUE(diagnosis.contains("M1 ended the run at t = 0.0011 s")) << diagnosis.toStdString();
        // The plot file ends at the last step the run took: 0 to 1.1 ms.
        QFile pl4(e.results + "rlcI.pl4");
        ASSERT_TRUE(pl4.open(QIODevice::ReadOnly));
        const QStringList names = PlotFileCurveNames(e.results + "rlcI.pl4");
        EXPECT_EQ(pl4.size(), 80 + 16 * names.size() + 4 * (names.size() + 1) * 12);
    }
}

// What no run can take on is refused at once while the window goes on
// answering: a model constant of BINOM with huge arguments, compiled on the
// window's thread, and a simulation count beyond what a run takes on.
TEST(Run_actions_window_runs, WhatNoRunTakesOnIsRefusedAndTheWindowAnswers)
{
    solver::InstallModelElements();
    const auto refusedAtOnce = [](ExampleWindow& e, const char* says) {
        // A click queued behind the run's key is answered as soon as the
        // key's handling is done.
        bool answered = false;
        QTimer::singleShot(0, e.w, [&] {
            QTest::mouseClick(&e.w->canvas(), Qt::LeftButton, {}, QPoint(5, 5));
            answered = true;
        });
        const auto start = std::chrono::steady_clock::now();
        e.key(Qt::Key_F2, Qt::ControlModifier);
        EXPECT_TRUE(testsupport::waitUntil([&] { return answered; }, 10000));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(e.f.main->ActiveCircuit(), e.w);
        EXPECT_TRUE(e.f.main->isVisible());
        const QString shown = e.f.ui.messages().join("|");
        EXPECT_TRUE(shown.contains(QString::fromUtf8(says))) << shown.toStdString();
        EXPECT_EQ(e.f.main->runs().of(*e.w).SolverController().NumSim, 0);
        EXPECT_FALSE(QFileInfo::exists(e.results + "rlcI.pl4"));
    };
    {
        ExampleWindow e("rlc.qcp");
        AddModel(e, "MODEL big\r\nCONST k {VAL: binom(1e15, 5e14)}\r\nVAR y\r\nEXEC\r\n  y := k\r\nENDEXEC\r\n"
                    "ENDMODEL\r\n");
        refusedAtOnce(e, "Invalid result (inf)");
    }
    {
        ExampleWindow e("rlc.qcp");
        e.w->document().Vars.SetUseParser(true);
        e.w->document().Vars.SetNumSim(2147483647);
        refusedAtOnce(e, "The project asks for 2147483647 simulations; a run takes on at most 1000.");
    }
}

// A circuit whose run goes on past what it does not simulate as drawn: a
// member the solver has no model of, and an island of two nodes.
void WriteLeftOutProject(const std::filesystem::path& project)
{
    {
        using P = libproject::TLibraryProject;
        P p;
        TRorazodComp* src = p.Add("AC1PH", "SRC", {0, 100, 50, 0, 0, -1, 1000});
        P::Name(src, 1, "N1");
        TRorazodComp* r = p.Add("RESISTOR", "R1", {10});
        P::Put(r, 1, P::At(src, 1));
        P::Ground(r, 2);
        p.doc.Header.CompileSkip2 = true;
        TRorazodComp* island = p.Add("RESISTOR", "R9", {10}, {600, 600});
        P::Name(island, 1, "ISL1");
        P::Name(island, 2, "ISL2");
        p.Write(project);
    }
}

// What the run does not simulate as drawn reaches the notice and the
// results window's Diagnosis page: a zero pivot, with what is drawn on its
// node. (A member the solver has no model of is refused before the run.)
TEST(Run_actions_window_runs, WhatIsNotSimulatedAsDrawnReachesTheDiagnosisPage)
{
    testsupport::TempDir dir;
    const std::filesystem::path project = dir / "left.qcp";
    WriteLeftOutProject(project);
    ExampleWindow e(project);
    ASSERT_TRUE(e.runSolver()) << e.f.ui.messages().join("|").toStdString();
    const QList<QMessageBox*> notices = e.f.main->findChildren<QMessageBox*>("RunWarnings");
    ASSERT_EQ(notices.size(), 1);
    const QString text = notices[0]->text();
    // A run that goes on after a message shows it as a warning: no error
    // box, one notice, not modal.
    EXPECT_TRUE(e.f.ui.messages().isEmpty()) << e.f.ui.messages().join("|").toStdString();
    EXPECT_TRUE(notices[0]->isVisible());
    EXPECT_FALSE(notices[0]->isModal());
    const QString diagnosis = e.f.main->runs().solverFormOf(*e.w)->ErrorLog->toPlainText();
    for (const QString& line : {QStringLiteral("(on the node: RESISTOR R9)")}) {
        EXPECT_TRUE(text.contains(line)) << text.toStdString();
        EXPECT_TRUE(diagnosis.contains(line)) << diagnosis.toStdString();
    }
    // The island's node is the one node without a path to ground.
    EXPECT_EQ(text.count("Pivot element is zero at node"), 1) << text.toStdString();
    EXPECT_EQ(notices[0]->icon(), QMessageBox::Warning);
}

// The window's Run Solver and rz-solve run one circuit by one path: on
// every example, and on the circuits whose compile decides what runs, their
// plot files are equal byte for byte but for the date.
TEST(Run_actions_window_runs, TheWindowAndRzSolveWriteEqualPlotFiles)
{
    RegisterRunLineCableClass();
    solver::InstallModelElements();
    testsupport::TempDir cases;
    std::vector<std::filesystem::path> projects;
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::sourceDir() / "examples"))
        if (entry.path().extension() == ".qcp")
            projects.push_back(entry.path());
    int k = 0;
    for (const libproject::TCompileCase& c : libproject::CompileCases()) {
        if (c.refused)
            continue;
        libproject::TLibraryProject p;
        c.draw(p);
        projects.push_back(cases / ("case" + std::to_string(++k) + ".qcp"));
        p.Write(projects.back());
    }
    ASSERT_GE(projects.size(), 11u);
    for (const std::filesystem::path& project : projects) {
        SCOPED_TRACE(project.filename().string());
        ExampleWindow e(project);
        ASSERT_TRUE(e.runSolver()) << e.f.ui.messages().join("|").toStdString();
        const std::string stem = project.stem().string();
        const std::string window = testsupport::readFile(e.results.toStdString() + stem + "I.pl4");
        std::vector<std::string> args{(testsupport::binaryDir() / "tools/rz-solve/rz-solve").string(), "--out",
                                      (cases / "console").string(), project.string()};
        if (ComponentLibrary().IsOpen())
            args.insert(args.begin() + 1, {"--library", ComponentLibrary().FileName().toStdString()});
        std::string log;
        ASSERT_EQ(testsupport::runCommand(args, &log, true), 0) << log;
        std::string console = testsupport::readFile(cases / "console" / (stem + "I.pl4"));
        ASSERT_GT(window.size(), 100u);
        ASSERT_EQ(console.size(), window.size());
        // The date and time of the run, 19 characters after the first byte.
        console.replace(1, 19, window.substr(1, 19));
        EXPECT_TRUE(console == window) << "the plot files differ";
    }
}

// A project with every writer model on a 3-phase source whose amplitude is
// 100 times the simulation number, run as a series of `runs` simulations.
std::filesystem::path WriterSeries(const std::filesystem::path& folder, int runs)
{
    using P = libproject::TLibraryProject;
    P p;
    TRorazodComp* src = p.Add("AC3PH", "SRC", {0, 1, 50, 0, 0, -1, 1000});
    P::Unnamed(src);
    P::Name(src, 1, "SA");
    TRorazodComp* load = p.Add("RLCY3", "LOAD", {100, 0, 0, 100, 0, 0, 100, 0, 0});
    P::Unnamed(load);
    P::Put(load, 1, P::At(src, 1));
    P::Ground(load, 2);
    // A single-phase source of the same amplitude for the single-phase writers.
    TRorazodComp* one = p.Add("AC1PH", "SRC1", {0, 1, 50, 0, 0, -1, 1000}, QPoint(0, 600));
    P::Unnamed(one);
    P::Name(one, 1, "SB");
    TRorazodComp* r = p.Add("RESISTOR", "R1", {100}, QPoint(0, 600));
    P::Unnamed(r);
    P::Put(r, 1, P::At(one, 1));
    P::Ground(r, 2);
    const struct {
        const char* member;
        const char* id;
        std::initializer_list<double> data;
        const char* node;
    } writers[] = {
        {"EXTRACT1", "X1", {7, 1, 1, 0, 1, 1, 4}, "SB"},
        {"EXTRACT3", "X3", {7, 1, 1, 0, 1, 1, 4}, "SA"},
        {"WRITESCREEN", "SCR", {1, 1, 0, 1}, "SB"},
        {"WRITEMAXMIN", "WMM", {7, 1, 0}, "SA"},
        {"WRITEMONTECARLO", "WMC", {10, 1, 0}, "SA"},
    };
    // Each writer's terminal drawn onto its source's terminal.
    for (const auto& w : writers) {
        TRorazodComp* c = p.Add(w.member, w.id, w.data);
        P::Unnamed(c);
        P::Put(c, 1, P::At(std::string(w.node) == "SA" ? src : one, 1));
    }
    // Both amplitudes are the Variable AMP, as a user types it into the data.
    p.doc.Vars.SetText(QStringLiteral("AMP=100*KNT\r\n"));
    p.doc.Vars.SetNumSim(runs);
    p.doc.Vars.Evaluate(1, false, -1, -1);
    for (TRorazodComp* c : {src, one}) {
        c->SetDataVarAllowed(2, true, 0);
        c->SetDataText(2, QStringLiteral("AMP"));
    }
    // A whole period: every phase passes its crest.
    p.doc.Header.Tmax = 0.02;
    const std::filesystem::path file = folder / ("writers" + std::to_string(runs) + ".qcp");
    p.Write(file);
    return file;
}

// The extremes at the head of a writer's line (its own data and run tag
// follow them): every phase of run r's sources crests at 100 r.
void ExpectCrests(const std::string& id, const std::string& line, int r)
{
    const int count = id == "X3" || id == "WMM" ? 3 : 1;
    std::istringstream in(line);
    for (int k = 0; k < count; ++k) {
        double x = 0;
        ASSERT_TRUE(in >> x) << id << ": " << line;
        EXPECT_NEAR(x, 100.0 * r, 0.1 * r) << id << " run " << r << ": " << line;
    }
}

// Every writer of a multiple run ends the series with one line per
// simulation, in simulation order and without its run tag, whatever order
// the simulations' threads end in; series after series in one window.
TEST(Run_actions_window_runs, EveryWriterOfASeriesKeepsOneLinePerRunInRunOrder)
{
    solver::InstallModelElements();
    testsupport::TempDir cases;
    for (const int runs : {2, 3}) {
        ExampleWindow e(WriterSeries(cases.path(), runs));
        for (int series = 1; series <= 10; ++series) {
            SCOPED_TRACE(std::to_string(runs) + " simulations, series " + std::to_string(series));
            ASSERT_TRUE(e.runSolver()) << e.f.ui.messages().join("|").toStdString();
            ASSERT_TRUE(testsupport::waitUntil([&] { return !e.f.main->runs().of(*e.w).SolverController().Running; }));
            int writers = 0;
            TCompScan scan(e.w->document().RootList);
            while (TRorazodComp* c = scan.Next()) {
                auto* m = dynamic_cast<TRorazodModel*>(c);
                if (!m || c->Id == "SRC" || c->Id == "LOAD" || c->Id == "SRC1" || c->Id == "R1")
                    continue;
                ++writers;
                const QString text = QString::fromLatin1(m->WriteText);
                const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
                ASSERT_EQ(lines.size(), runs) << c->Id.toStdString() << ": " << text.toStdString();
                EXPECT_FALSE(text.contains("KNT")) << c->Id.toStdString() << ": " << text.toStdString();
                for (int r = 1; r <= runs; ++r)
                    ExpectCrests(c->Id.toStdString(), lines[r - 1].toStdString(), r);
            }
            EXPECT_EQ(writers, 5);
        }
    }
}

// A console run shows what its writers found, a line per writer and
// simulation in simulation order.
TEST(Run_actions_window_runs, RzSolveShowsTheWritersResults)
{
    testsupport::TempDir cases;
    const std::filesystem::path project = WriterSeries(cases.path(), 2);
    std::vector<std::string> args{(testsupport::binaryDir() / "tools/rz-solve/rz-solve").string(), "--library",
                                  libproject::Archive().string(), "--out", (cases / "out").string(),
                                  project.string()};
    std::string out;
    ASSERT_EQ(testsupport::runCommand(args, &out, false), 0) << out;
    const std::size_t at = out.find("Writer results:\n");
    ASSERT_NE(at, std::string::npos) << out;
    std::vector<std::string> lines;
    std::istringstream in(out.substr(at));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 11u) << out;
    for (const char* head : {"EXTRACT1 X1: ", "EXTRACT3 X3: ", "WRITESCREEN SCR: ", "WRITEMAXMIN WMM: ",
                             "WRITEMONTECARLO WMC: "}) {
        std::vector<std::string> mine;
        for (const std::string& line : lines)
            if (line.rfind(std::string("  ") + head, 0) == 0)
                mine.push_back(line.substr(2 + std::strlen(head)));
        ASSERT_EQ(mine.size(), 2u) << head << "\n" << out;
        const std::string id = std::string(head).substr(std::string(head).find(' ') + 1);
        for (int r = 1; r <= 2; ++r) {
            const std::string& line = mine[static_cast<std::size_t>(r - 1)];
            ExpectCrests(id.substr(0, id.size() - 2), line, r);
            if (std::string(head) != "WRITEMONTECARLO WMC: ") {
                EXPECT_NE(line.find(" KNT=" + std::to_string(r)), std::string::npos) << head << line;
            }
        }
    }
}

// A circuit rz-deck and rz-solve refuse, the window's Run Solver refuses
// with the same words, and it writes nothing. (The same name on different
// nodes is a question the window asks; the console answers it Abort.)
TEST(Run_actions_window_runs, TheWindowRefusesWhatTheConsoleRefuses)
{
    testsupport::TempDir cases;
    int refusals = 0;
    for (const libproject::TCompileCase& c : libproject::CompileCases()) {
        if (!c.refused || std::string(c.says).starts_with("Same name"))
            continue;
        SCOPED_TRACE(c.name);
        ++refusals;
        const std::filesystem::path project = cases / ("refused" + std::to_string(refusals) + ".qcp");
        {
            libproject::TLibraryProject p;
            c.draw(p);
            p.Write(project);
        }
        ExampleWindow e(project);
        e.f.ui.clear();
        e.key(Qt::Key_F2, Qt::ControlModifier);
        QApplication::processEvents();
        const QString said = e.f.ui.messages().join("|");
        EXPECT_TRUE(said.contains(QString::fromLatin1(c.says))) << said.toStdString();
        EXPECT_FALSE(QFileInfo::exists(e.results + QString::fromStdString(project.stem().string()) + "I.pl4"));
    }
    EXPECT_GT(refusals, 0);
}

// After a run a plot shows its curve at once and the status says the run
// is done; the plot's dialog offers the run's variables.
TEST(Run_actions_window_runs, PlotsShowTheRunAtOnceAndOfferItsVariables)
{
    ExampleWindow e("rlc.qcp");
    ASSERT_TRUE(e.runSolver()) << e.f.ui.messages().join("|").toStdString();
    const QStringList names = PlotFileCurveNames(e.results + "rlcI.pl4");
    ASSERT_FALSE(names.isEmpty());

    TRorazodPlot* plot = e.addPlot();
    ASSERT_NE(plot, nullptr);
    TPL4Subscription sub;
    sub.CurveName = names.front();
    sub.PlotKey = QString::fromStdString(CurveNameToPlotKey(names.front().toUpper().toStdString())).trimmed();
    plot->SetSubscription(1, sub);
    e.w->document().UnselectAll();  // a selected plot draws as a frame
    e.w->document().Repaint();
    QApplication::processEvents();
    ASSERT_TRUE(e.runSolver());
    QApplication::processEvents();
    ASSERT_EQ(plot->Series().size(), 1u);
    EXPECT_FALSE(plot->Series()[0].Y.isEmpty());
    EXPECT_EQ(e.f.main->statusLabel()->text(), "Finished.");
    auto* peer = dynamic_cast<PlotChartWidgetPeer*>(plot->Peer());
    ASSERT_NE(peer, nullptr);
    const auto lines = peer->View()->chart()->series();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_GT(static_cast<QXYSeries*>(lines[0])->count(), 1);

    // The dialog's list of names, as a double click on the chart opens it.
    QStringList offered;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg)
            return;
        timer.stop();
        for (QComboBox* combo : dlg->findChildren<QComboBox*>())
            if (auto* box = dynamic_cast<PlotOutputBox*>(combo))
                for (int i = 0; i < box->count(); ++i)
                    offered << box->itemText(i);
        dlg->close();
    });
    timer.start();
    QWidget* chart = peer->View();
    QTest::mouseDClick(chart->focusProxy() ? chart->focusProxy() : chart, Qt::LeftButton, {},
                       chart->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !timer.isActive(); }, 6000));
    timer.stop();
    for (const QString& n : names)
        EXPECT_TRUE(offered.contains(n)) << n.toStdString() << " in " << offered.join(",").toStdString();
}


// A run changes nothing the user saved: a BCTRAN transformer whose core lies
// outside its matrix keeps "AR Output" as typed (a run once ticked it), and
// after the first run (which names the nodes it finds unnamed) further runs
// leave every object, and the saved file, as they were.
TEST(Run_actions_window_runs, ARunLeavesEveryDialogItemAsSaved)
{
    RegisterBctranClass();
    ExampleWindow e("rlc3.qcp");
    ASSERT_TRUE(OpenComponentLibrary(
        QString::fromStdString((testsupport::binaryDir() / "library" / "Rorazod.scl").string())));
    CircuitDocument& doc = e.w->document();
    doc.PlacePoint = doc.GetViewCentre() + QPoint(0, 400);
    e.w->placing().AddComponentFromFile(QStringLiteral("BCTRAN3.SUP"), QString(), true);
    auto* t = dynamic_cast<TRorazodBCTRAN*>(doc.ActiveList->GetItem(doc.ActiveList->Count() - 1));
    ASSERT_NE(t, nullptr);
    transformers::TBctranData& d = t->Data;
    d.NumPhases = 1;
    d.NumWindings = 0;
    d.Freq = 50;
    d.Windings[0] = {132, 100, 1, 0};
    d.Windings[1] = {33, 100, 2, 30};
    d.Short1[0] = {12, 100, 250};
    d.Open1[0] = {100, 0.5, 40};
    d.CoreOutside = 1;
    d.OutputAR = false;
    t->Unopened = false;
    doc.UnselectAll();
    e.f.action("aSave")->trigger();
    const QString file = e.w->fileName();
    ASSERT_FALSE(file.isEmpty());

    e.runSolver();
    QApplication::processEvents();
    EXPECT_FALSE(t->Data.OutputAR);
    e.f.action("aSave")->trigger();
    // The project archive stamps each entry with the time of its save: two
    // saves seconds apart differ there alone, so the stamps are left out.
    const auto savedWithoutTimes = [&file] {
        QByteArray b = QByteArray::fromStdString(testsupport::readFile(file.toStdString()));
        for (qsizetype at = b.indexOf("PK\x03\x04"); at >= 0 && at + 14 <= b.size(); at = b.indexOf("PK\x03\x04", at + 4))
            b.replace(at + 10, 4, QByteArray(4, '\0'));
        for (qsizetype at = b.indexOf("PK\x01\x02"); at >= 0 && at + 16 <= b.size(); at = b.indexOf("PK\x01\x02", at + 4))
            b.replace(at + 12, 4, QByteArray(4, '\0'));
        return b;
    };
    const QByteArray saved = savedWithoutTimes();
    std::vector<std::unique_ptr<TRorazodObject>> before;
    for (int i = 0; i < doc.ActiveList->Count(); ++i)
        before.push_back(doc.ActiveList->GetItem(i)->Clone());

    e.runSolver();
    QApplication::processEvents();
    EXPECT_FALSE(t->Data.OutputAR);
    ASSERT_EQ(doc.ActiveList->Count(), int(before.size()));
    for (int i = 0; i < doc.ActiveList->Count(); ++i)
        EXPECT_TRUE(doc.ActiveList->GetItem(i)->SameAs(*before[size_t(i)])) << "object " << i;
    e.f.action("aSave")->trigger();
    EXPECT_EQ(savedWithoutTimes(), saved);
    CloseComponentLibrary();
}

// One name on three different nodes: Run Solver asks about it once, the
// plot dialog and a second run not again; a fourth node of that name is
// asked about once more.
TEST(Run_actions_window_runs, TheSameNameQuestionIsAskedOncePerRun)
{
    ExampleWindow e("rlc.qcp");
    ASSERT_TRUE(OpenComponentLibrary(
        QString::fromStdString((testsupport::binaryDir() / "library" / "Rorazod.scl").string())));
    CircuitDocument& doc = e.w->document();
    const QPoint base = TGrafix::SnapPt(doc.GetViewCentre() + QPoint(-200, 300), 10);
    auto addNamed = [&](int i) {
        doc.PlacePoint = base + QPoint(0, 120 * i);
        e.w->placing().AddComponentFromFile(QStringLiteral("RESISTOR.SUP"), QString(), true);
        auto* r = dynamic_cast<TRorazodComp*>(doc.ActiveList->GetItem(doc.ActiveList->Count() - 1));
        ASSERT_TRUE(r && r->SupportName.get() == QLatin1String("RESISTOR"));
        r->GetNode(1)->DeckName = QStringLiteral("RECV");
        r->GetNode(1)->UserNamed = true;
        // Fed from the source's node: a floating RECV would bring the
        // run's warning window over the circuit.
        r->GetNode(2)->DeckName = QStringLiteral("N1");
        r->GetNode(2)->UserNamed = true;
        r->Unopened = false;
    };
    for (int i = 0; i < 3; ++i)
        addNamed(i);
    doc.UnselectAll();
    const auto asked = [&] {
        int n = 0;
        for (const auto& q : e.f.ui.questions())
            n += q.text.startsWith(QLatin1String("Same name on different nodes: \"RECV\"."));
        return n;
    };
    e.f.ui.clear();
    e.runSolver();
    EXPECT_EQ(asked(), 1);
    // The plot and output dialogs compile to list the node names.
    e.f.main->runs().of(*e.w).MakeNodeNames();
    EXPECT_EQ(asked(), 1);
    e.runSolver();
    EXPECT_EQ(asked(), 1);
    addNamed(3);
    e.runSolver();
    EXPECT_EQ(asked(), 2);
    CloseComponentLibrary();
}


// After a run a new plot's curve is chosen in its dialog, as the user does:
// the list names each variable once, the box's own arrow keeps the cell
// editor open, and OK shows the curve at once, from the run just made.
TEST(Run_actions_window_runs, ACurveChosenAfterTheRunShowsAtOnce)
{
    ExampleWindow e("rlc.qcp");
    ASSERT_TRUE(e.runSolver()) << e.f.ui.messages().join("|").toStdString();
    TRorazodPlot* plot = e.addPlot();
    ASSERT_NE(plot, nullptr);
    auto* peer = e.drawnPeer(plot);
    ASSERT_NE(peer, nullptr);

    QStringList offered;
    bool editorStayed = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg)
            return;
        timer.stop();
        auto* count = dlg->findChild<QSpinBox*>(QStringLiteral("udNumPlot"));
        auto* grid = dlg->findChild<QTableWidget*>();
        PlotOutputBox* box = nullptr;
        for (QComboBox* combo : dlg->findChildren<QComboBox*>())
            if (auto* b = dynamic_cast<PlotOutputBox*>(combo))
                box = b;
        if (!count || !grid || !box) {
            ADD_FAILURE() << "plot dialog parts";
            dlg->close();
            return;
        }
        count->setValue(1);
        QApplication::processEvents();
        const QRect cell = grid->visualRect(grid->model()->index(0, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QApplication::processEvents();
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        // The arrow opens the list; the editor stays.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
        QApplication::processEvents();
        QTest::qWait(50);
        editorStayed = box->isVisible();
        box->hidePopup();
        QApplication::processEvents();
        box->setCurrentIndex(0);
        emit box->activated(0);
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("&OK"))
                b->click();
    });
    timer.start();
    QWidget* chart = peer->View();
    QTest::mouseDClick(chart->focusProxy() ? chart->focusProxy() : chart, Qt::LeftButton, {},
                       chart->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !timer.isActive(); }, 6000));
    timer.stop();
    QApplication::processEvents();
    ASSERT_FALSE(offered.isEmpty());
    QStringList keys;
    for (const QString& n : offered)
        keys << n.toUpper().remove(QLatin1Char(' '));
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), offered.size()) << offered.join(",").toStdString();
    EXPECT_TRUE(editorStayed);
    ASSERT_EQ(plot->SubscriptionCount(), 1);
    ASSERT_EQ(plot->Series().size(), 1u);
    EXPECT_FALSE(plot->Series()[0].Y.isEmpty());
}

// Where a test under a real X server leaves its picture of the screen: the
// folder RZ_SHOTS names, when it is set.
void SaveScreen(const char* name)
{
    const QString folder = qEnvironmentVariable("RZ_SHOTS");
    if (folder.isEmpty() || !QGuiApplication::primaryScreen())
        return;
    // What the windows show once they have painted it.
    QTest::qWait(500);
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + name);
}

// The last row of a plot file: its time and each variable's value.
std::vector<float> LastRow(const QString& file, int variables)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    const qsizetype width = 4 * (variables + 1);
    if (b.size() < 80 + 16 * variables + width)
        return {};
    std::vector<float> row;
    for (int i = 0; i <= variables; ++i)
        row.push_back(qFromLittleEndian<float>(b.constData() + b.size() - width + 4 * i));
    return row;
}

// What the user lists in a model's Record dialog reaches the built-in
// solver's results: the RMS meter on a three-phase node, its three outputs
// moved to the Record list with the dialog's buttons, Ctrl+F2; the plot file
// holds m:RMS1..3 at the phases' RMS values, and what the meter cannot
// record (its working sums) is named in the run's notice with the component.
TEST(Run_actions_window_runs, AModelsRecordReachesTheSolversResults)
{
    testsupport::TempDir dir;
    const std::filesystem::path project = dir / "rms.qcp";
    {
        using P = libproject::TLibraryProject;
        P p;
        p.doc.Header.Tmax = 0.03;
        // 1000 V peak a phase into 10 ohm a phase.
        TRorazodComp* src = p.Add("AC3PH", "SRC", {0, 1000, 50, 0, 0, -1, 1000});
        P::Name(src, 1, "SA");
        TRorazodComp* load = p.Add("RLCY3", "LOAD", {10, 0, 0, 10, 0, 0, 10, 0, 0});
        P::Put(load, 1, P::At(src, 1));
        P::Ground(load, 2);
        TRorazodComp* rms = p.Add("ABC2RMS", "RMS", {}, {400, 300});
        P::Put(rms, 1, P::At(src, 1));
        p.Write(project);
    }
    ExampleWindow e(project);
    TRorazodModel* meter = nullptr;
    for (int i = 0; i < e.w->document().RootList.Count(); ++i)
        if (auto* m = dynamic_cast<TRorazodModel*>(e.w->document().RootList.GetItem(i)))
            meter = m;
    ASSERT_NE(meter, nullptr);
    // Record: RMS[1..3] and W[1] moved over with >>, then OK.
    TModelRecordForm form(e.f.main.get());
    QStringList offered;
    const bool stored = form.EditModelRecord(*meter, [&](TModelRecordForm& d) {
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        for (int i = 0; i < d.sVarList->count(); ++i)
            offered << d.sVarList->item(i)->text();
        for (const char* v : {"RMS[1]", "RMS[2]", "RMS[3]", "W[1]"}) {
            const QList<QListWidgetItem*> items = d.sVarList->findItems(QString::fromLatin1(v), Qt::MatchExactly);
            EXPECT_EQ(items.size(), 1) << v;
            if (items.isEmpty())
                continue;
            QTest::mouseClick(d.sVarList->viewport(), Qt::LeftButton, {},
                              d.sVarList->visualItemRect(items[0]).center());
            QTest::mouseClick(d.AddBtn, Qt::LeftButton);
        }
        SaveScreen("149-1-record.png");
        QTest::mouseClick(d.OkBtn, Qt::LeftButton);
        return d.result() == QDialog::Accepted;
    });
    ASSERT_TRUE(stored) << offered.join(",").toStdString();
    // The keys go to the circuit window again once the dialog is gone.
    e.f.main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.f.main.get()));
    ASSERT_TRUE(e.runSolver()) << e.f.ui.messages().join("|").toStdString();
    const QString pl4 = e.results + "rmsI.pl4";
    const QStringList names = PlotFileCurveNames(pl4);
    for (const char* n : {"m:RMS1", "m:RMS2", "m:RMS3"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(n))) << n << " in " << names.join(",").toStdString();
    const std::vector<float> last = LastRow(pl4, int(names.size()));
    ASSERT_EQ(last.size(), size_t(names.size() + 1));
    for (const char* n : {"m:RMS1", "m:RMS2", "m:RMS3"}) {
        if (const qsizetype at = names.indexOf(QString::fromLatin1(n)); at >= 0) {
            EXPECT_NEAR(last[size_t(at + 1)], 1000 / std::sqrt(2.0), 5) << n;
        }
    }
    const QList<QMessageBox*> notices = e.f.main->findChildren<QMessageBox*>("RunWarnings");
    ASSERT_EQ(notices.size(), 1);
    const QString text = notices[0]->text();
    EXPECT_TRUE(text.contains("W[1]")) << text.toStdString();
    EXPECT_TRUE(text.contains("ABC2RMS RMS")) << text.toStdString();
    SaveScreen("149-1-run.png");

    // For the picture only: the same run again with the results window up,
    // caught while it waits for the user, its curves and legend drawn.
    const QString folder = qEnvironmentVariable("RZ_SHOTS");
    if (folder.isEmpty())
        return;
    notices[0]->close();
    e.f.settings->SolverSettings.ShowDebugWindow = true;
    solver::TSolverForm* results = e.f.main->runs().solverFormOf(*e.w);
    ASSERT_NE(results, nullptr);
    bool seen = false;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (seen || !results->isVisible())
            return;
        seen = true;
        timer.stop();
        for (QMessageBox* n : e.f.main->findChildren<QMessageBox*>("RunWarnings"))
            n->close();
        results->resize(1100, 800);
        QTest::qWait(800);
        results->grab().save(folder + "/149-1-model-record.png");
        SaveScreen("149-1-solver-screen.png");
        results->reject();
    });
    timer.start();
    e.f.main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.f.main.get()));
    e.f.ui.clear();
    e.runSolver();
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen && !results->isVisible(); }, 20000))
        << e.f.ui.messages().join("|").toStdString();
}

// The run's notice stands in front of the results window it belongs to
// under a real window manager, which decides the stacking; with the test
// platform (no manager) there is nothing to see.
TEST(Run_actions_window_runs, TheNoticeStandsInFrontUnderAWindowManager)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs an X server with a window manager";
    testsupport::TempDir dir;
    const std::filesystem::path project = dir / "left.qcp";
    WriteLeftOutProject(project);
    ExampleWindow e(project);
    e.f.settings->SolverSettings.ShowDebugWindow = true;
    solver::TSolverForm* form = e.f.main->runs().solverFormOf(*e.w);
    ASSERT_NE(form, nullptr);
    // The stacking the manager reports, bottom first, while the results
    // window waits for the user.
    QStringList stack;
    QString active;
    QString noticeId, formId, mainId;
    bool seen = false;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const QList<QMessageBox*> notices = e.f.main->findChildren<QMessageBox*>("RunWarnings");
        if (seen || notices.isEmpty() || !form->isVisible() || !notices[0]->isVisible())
            return;
        seen = true;
        timer.stop();
        // The manager maps, stacks and focuses in its own time.
        QTest::qWait(1500);
        QProcess xprop;
        xprop.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING", "_NET_ACTIVE_WINDOW"});
        xprop.waitForFinished(5000);
        const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
        for (const QString& line : out.split('\n')) {
            const QString ids = line.section('#', 1).trimmed();
            if (line.startsWith("_NET_CLIENT_LIST_STACKING"))
                for (const QString& id : ids.split(','))
                    stack << QString::number(id.trimmed().toULongLong(nullptr, 16));
            else if (line.startsWith("_NET_ACTIVE_WINDOW"))
                active = QString::number(ids.toULongLong(nullptr, 16));
        }
        SaveScreen("149-2-notice.png");
        noticeId = QString::number(notices[0]->winId());
        formId = QString::number(form->winId());
        mainId = QString::number(e.f.main->winId());
        notices[0]->close();
        form->reject();
    });
    timer.start();
    ASSERT_TRUE(e.runSolver()) << e.f.ui.messages().join("|").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen && !form->isVisible(); }, 20000));
    ASSERT_FALSE(stack.isEmpty());
    const qsizetype formAt = stack.indexOf(formId);
    const qsizetype mainAt = stack.indexOf(mainId);
    EXPECT_GE(formAt, 0) << stack.join(",").toStdString();
    EXPECT_GE(mainAt, 0) << stack.join(",").toStdString();
    // The top of the stack is the notice, and it has the keyboard.
    EXPECT_EQ(stack.last(), noticeId) << stack.join(",").toStdString();
    EXPECT_EQ(active, noticeId);
}

// A new plot's dialog opened by a double click: one curve, the first one
// offered, OK.
void ChooseFirstOfferedCurve(ExampleWindow& e, TRorazodPlot* plot)
{
    auto* peer = e.drawnPeer(plot);
    ASSERT_NE(peer, nullptr);
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg)
            return;
        timer.stop();
        auto* count = dlg->findChild<QSpinBox*>(QStringLiteral("udNumPlot"));
        auto* grid = dlg->findChild<QTableWidget*>();
        if (!count || !grid) {
            ADD_FAILURE() << "plot dialog parts";
            dlg->close();
            return;
        }
        count->setValue(1);
        QApplication::processEvents();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
        QApplication::processEvents();
        for (QComboBox* combo : dlg->findChildren<QComboBox*>())
            if (auto* box = dynamic_cast<PlotOutputBox*>(combo)) {
                box->setCurrentIndex(0);
                emit box->activated(0);
            }
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("&OK"))
                b->click();
    });
    timer.start();
    QWidget* chart = peer->View();
    QTest::mouseDClick(chart->focusProxy() ? chart->focusProxy() : chart, Qt::LeftButton, {}, chart->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !timer.isActive(); }, 6000));
    timer.stop();
    QApplication::processEvents();
}

// A plot added in a later start, to a project whose last run was made in an
// earlier one, shows its curve from that run's files at once: no new run.
// Each way the last run can have left its files: the built-in solver's, the
// engine's one case, and the engine's own repeated runs (one plot file per
// simulation under its run number, none under the deck's name).
TEST(Run_actions_window_runs, APlotAddedInALaterStartShowsTheLastRun)
{
    enum class Left { Solver, EngineCase, EngineSeries };
    for (const Left left : {Left::Solver, Left::EngineCase, Left::EngineSeries}) {
        SCOPED_TRACE(int(left));
        testsupport::TempDir keep;
        const std::filesystem::path project = keep / "rlc.qcp";
        const QString results = q(keep.path()) + "/res/";
        {
            ExampleWindow first("rlc.qcp");
            first.w->document().Settings.ResultDir = results;
            QDir().mkpath(results);
            ASSERT_TRUE(first.runSolver()) << first.f.ui.messages().join("|").toStdString();
            const QString solved = first.f.main->runs().of(*first.w).LastRunFile(".pl4");
            ASSERT_FALSE(solved.isEmpty());
            // The engine's files are the same curves under the engine's names.
            if (left == Left::EngineCase) {
                ASSERT_TRUE(QFile::rename(solved, results + "rlc.pl4"));
            } else if (left == Left::EngineSeries) {
                ASSERT_TRUE(QFile::copy(solved, results + "rlc.001.pl4"));
                ASSERT_TRUE(QFile::rename(solved, results + "rlc.002.pl4"));
            }
            ASSERT_TRUE(QFile::copy(first.w->document().FileName, q(project)));
        }
        ExampleWindow e(project);
        e.w->document().Settings.ResultDir = results;
        if (left == Left::EngineSeries) {
            e.w->document().Vars.SetUseParser(false);
            e.w->document().Vars.SetNumSim(2);
        }
        TRorazodPlot* plot = e.addPlot();
        ASSERT_NE(plot, nullptr);
        ChooseFirstOfferedCurve(e, plot);
        ASSERT_EQ(plot->SubscriptionCount(), 1);
        ASSERT_EQ(plot->Series().size(), 1u);
        EXPECT_GT(plot->Series()[0].Y.size(), 2);
        EXPECT_EQ(e.f.main->runs().of(*e.w).SolverController().NumSim, 0);
    }
}

// A plot copied carries its curves' names, not their points: pasted or
// duplicated in a later start it shows the last run's curves at once, as a
// plot whose curve is chosen does.
TEST(Run_actions_window_runs, APlotPastedOrDuplicatedInALaterStartShowsTheLastRun)
{
    testsupport::TempDir keep;
    const std::filesystem::path project = keep / "rlc.qcp";
    const QString results = q(keep.path()) + "/res/";
    {
        ExampleWindow first("rlc.qcp");
        first.w->document().Settings.ResultDir = results;
        QDir().mkpath(results);
        ASSERT_TRUE(first.runSolver()) << first.f.ui.messages().join("|").toStdString();
        ASSERT_TRUE(QFile::copy(first.w->document().FileName, q(project)));
    }
    ExampleWindow e(project);
    CircuitDocument& doc = e.w->document();
    doc.Settings.ResultDir = results;
    TRorazodPlot* plot = e.addPlot();
    ASSERT_NE(plot, nullptr);
    ChooseFirstOfferedCurve(e, plot);
    ASSERT_EQ(plot->Series().size(), 1u);
    const qsizetype points = plot->Series()[0].Y.size();
    ASSERT_GT(points, 2);
    for (const char* how : {"aPaste", "aPasteKeepNames", "aDuplicate"}) {
        SCOPED_TRACE(how);
        doc.UnselectAll();
        doc.SelectList.Add(plot);
        if (QByteArray(how) != "aDuplicate") {
            ASSERT_TRUE(doc.CopySelection());
        }
        e.f.main->UpdateActions();
        ASSERT_TRUE(e.f.action(how)->isEnabled());
        const int before = doc.ActiveList->Count();
        // A plot names the nodes of its curves: pasted where they exist,
        // the user is asked, and connects it to them.
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [] {
            if (auto* form = dynamic_cast<TNodeConflictForm*>(QApplication::activeModalWidget())) {
                form->cbConnect->setChecked(true);
                form->OKBtn->click();
            }
        });
        answer.start();
        e.f.action(how)->trigger();
        answer.stop();
        QApplication::processEvents();
        ASSERT_EQ(doc.ActiveList->Count(), before + 1);
        auto* added = dynamic_cast<TRorazodPlot*>(doc.ActiveList->GetItem(doc.ActiveList->Count() - 1));
        ASSERT_NE(added, nullptr);
        ASSERT_NE(added, plot);
        ASSERT_EQ(added->Series().size(), 1u);
        EXPECT_EQ(added->Series()[0].Y.size(), points);
    }
    EXPECT_EQ(e.f.main->runs().of(*e.w).SolverController().NumSim, 0);
}

// F4 before any deck is made says so and opens no empty editor.
TEST(Run_actions_window_runs, EditZodFileWithoutADeckSaysSo)
{
    ExampleWindow e("rlc.qcp");
    e.f.ui.clear();
    e.key(Qt::Key_F4);
    QApplication::processEvents();
    const QString shown = e.f.ui.messages().join("|");
    EXPECT_TRUE(shown.contains("There is no Zod file of this circuit yet.")) << shown.toStdString();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->windowTitle().contains("noname", Qt::CaseInsensitive))
            << w->windowTitle().toStdString();
}

// ---------------------------------------------------------------- a series in the window

// Every writer kind on a source of its own, 100 KNT V, the groups 300
// points apart so that a click picks one writer; `tmax` long enough that a
// simulation takes a while. Simulation `failing` (0: none) ends at 1.1 ms,
// a control block's logarithm of zero.
std::filesystem::path SeriesOfWriters(const std::filesystem::path& folder, int runs, double tmax, int failing = 0)
{
    using P = libproject::TLibraryProject;
    P p;
    p.doc.Header.Tmax = tmax;
    // About 2000 rows a plot file however long the run.
    p.doc.Header.IPlot = uint16_t(std::clamp(tmax / p.doc.Header.DeltaT / 2000, 1.0, 60000.0));
    const struct {
        const char* member;
        const char* id;
        std::initializer_list<double> data;
        bool threePhase;
    } writers[] = {
        {"EXTRACT1", "X1", {7, 1, 1, 0, 1, 1, 4}, false},
        {"EXTRACT3", "X3", {7, 1, 1, 0, 1, 1, 4}, true},
        {"WRITESCREEN", "SCR", {1, 1, 0, 1}, false},
        {"WRITEMAXMIN", "WMM", {7, 1, 0}, true},
        {"WRITEMONTECARLO", "WMC", {10, 1, 0}, true},
    };
    int row = 0;
    auto sourceAt = [&](bool three, const std::string& tag) {
        const QPoint at(200, 200 + 300 * row++);
        TRorazodComp* src = three ? p.Add("AC3PH", ("S" + tag).c_str(), {0, 1, 50, 0, 0, -1, 1000}, at)
                                  : p.Add("AC1PH", ("S" + tag).c_str(), {0, 1, 50, 0, 0, -1, 1000}, at);
        P::Unnamed(src);
        // Turned down, out of the way of the writer drawn to the right.
        TRorazodComp* load = three ? p.Add("RLCY3", ("L" + tag).c_str(), {100, 0, 0, 100, 0, 0, 100, 0, 0}, at, 90)
                                   : p.Add("RESISTOR", ("L" + tag).c_str(), {100}, at, 90);
        P::Unnamed(load);
        P::Put(load, 1, P::At(src, 1));
        P::Ground(load, 2);
        src->SetDataVarAllowed(2, true, 0);
        src->SetDataText(2, QStringLiteral("AMP"));
        return src;
    };
    for (const auto& w : writers) {
        TRorazodComp* src = sourceAt(w.threePhase, w.id);
        TRorazodComp* c = p.Add(w.member, w.id, w.data);
        P::Unnamed(c);
        P::Put(c, 1, P::At(src, 1));
    }
    QString vars = QStringLiteral("AMP=100*KNT\r\n");
    if (failing > 0) {
        // 1 until TOFF, then 0: the logarithm fails at the next step. Past
        // the end time but in simulation `failing`.
        TRorazodComp* dc = p.Add("DC_01", "DC", {1, -1, 0}, QPoint(600, 0));
        dc->SetDataVarAllowed(3, true, 0);
        dc->SetDataText(3, QStringLiteral("TOFF"));
        TRorazodComp* log = p.Add("LOG", "LOG1");
        P::Put(log, 1, P::At(dc, 1));
        P::Name(dc, 1, "IN");
        P::Name(log, 2, "OUT");
        vars += QStringLiteral("TOFF=0.00105+ABS(KNT-%1)*1000\r\n").arg(failing);
    }
    p.doc.Vars.SetText(vars);
    p.doc.Vars.SetUseParser(true);
    p.doc.Vars.SetNumSim(runs);
    p.doc.Vars.Evaluate(1, false, -1, -1);
    const std::filesystem::path file = folder / ("series" + std::to_string(runs) + ".qcp");
    p.Write(file);
    return file;
}

TRorazodModel* Writer(CircuitWindow& w, const QString& id)
{
    TCompScan scan(w.document().RootList);
    while (TRorazodComp* c = scan.Next())
        if (c->Id == id)
            return dynamic_cast<TRorazodModel*>(c);
    return nullptr;
}

QStringList Lines(const TRorazodModel& m)
{
    return QString::fromLatin1(m.WriteText).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Each writer kind deleted in the window while the series runs (a click on
// it, the Delete key) takes no line of the simulations that end after; put
// back by Undo it holds the lines it had, and the writers left every line.
TEST(Run_actions_window_runs, AWriterDeletedWhileTheSeriesRunsTakesNothingMore)
{
    solver::InstallModelElements();
    testsupport::TempDir cases;
    constexpr int kRuns = 8;
    ExampleWindow e(SeriesOfWriters(cases.path(), kRuns, 300));
    // The results window shows simulation 1 as the series goes on.
    e.f.settings->SolverSettings.ShowDebugWindow = true;
    e.f.ui.queueResult(ModalResult::OK);
    solver::TSolverController& c = e.f.main->runs().of(*e.w).SolverController();
    // One at a time: every deletion falls between two simulations.
    c.ThreadLimit = 1;
    solver::TSolverForm* form = e.f.main->runs().solverFormOf(*e.w);
    ASSERT_NE(form, nullptr);
    // The modal results window at the end closes itself.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [form] {
        if (form->isVisible())
            form->reject();
    });
    closer.start(50);
    e.key(Qt::Key_F2, Qt::ControlModifier);
    const QStringList deleting = {"X1", "X3", "SCR", "WMM", "WMC"};
    std::map<QString, int> atDeletion;
    for (int k = 0; k < deleting.size(); ++k) {
        // Once simulation k + 1 has handed back its lines.
        ASSERT_TRUE(testsupport::waitUntil([&] { return c.Finished >= k + 1; }))
            << e.f.ui.messages().join("|").toStdString();
        TRorazodModel* m = Writer(*e.w, deleting[k]);
        ASSERT_NE(m, nullptr);
        e.w->document().UnselectAll();
        // Scrolled to it, as the user does, and clicked on its drawing
        // (its box holds blank room too: the first point that takes it).
        const Rect box = m->GetBounds();
        e.w->canvas().scrollToVirtual(QPoint(box.Left, box.Top) - QPoint(100, 100));
        QTest::qWait(50);
        for (int i = 0; i < 25 && !m->Selected; ++i) {
            const QPoint at(box.Left + (box.Right - box.Left) * (1 + i % 5) / 6,
                            box.Top + (box.Bottom - box.Top) * (1 + i / 5) / 6);
            e.w->document().UnselectAll();
            QTest::mouseClick(e.w->canvas().viewport(), Qt::LeftButton, {}, e.w->canvas().virtualToViewport(at));
            QTest::qWait(QApplication::doubleClickInterval() + 50);
        }
        ASSERT_TRUE(m->Selected) << deleting[k].toStdString();
        ASSERT_EQ(e.w->document().SelectList.Count(), 1) << deleting[k].toStdString();
        ASSERT_LT(c.Finished, kRuns) << "the series ended before " << deleting[k].toStdString() << " was deleted";
        // The main window's actions follow the selection at their next round.
        ASSERT_TRUE(testsupport::waitUntil([&] { return e.f.action("aDelete")->isEnabled(); }))
            << "Delete stays off for " << deleting[k].toStdString();
        // As the click does under a window manager: the window active, the drawing in focus.
        e.f.main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(e.f.main.get()));
        e.w->canvas().setFocus();
        // What it holds as it goes: a simulation that ends while the window
        // is made active hands its lines back before this.
        atDeletion[deleting[k]] = int(Lines(*m).size());
        e.key(Qt::Key_Delete);
        ASSERT_EQ(Writer(*e.w, deleting[k]), nullptr) << deleting[k].toStdString();
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return c.NumSim > 0 && c.Finished >= c.NumSim && !c.Running; }))
        << e.f.ui.messages().join("|").toStdString();
    // The results window comes up at the end and takes the keys until it
    // has closed itself.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !form->isVisible() && !QApplication::activeModalWidget(); }))
        << "in front: "
        << (QApplication::activeModalWidget() ? QApplication::activeModalWidget()->metaObject()->className() : "none")
        << " " << (QApplication::activeModalWidget() ? QApplication::activeModalWidget()->windowTitle().toStdString() : "")
        << "; results window " << (form->isVisible() ? "shown" : "hidden") << "; "
        << e.f.ui.messages().join("|").toStdString();
    e.f.main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.f.main.get()));
    e.w->canvas().setFocus();
    // Edit > Undo puts them back last deleted first. The menu's item, not
    // its key: which window the closing results window leaves active is the
    // platform's choice, and a key sent while another is active is lost.
    for (qsizetype k = deleting.size() - 1; k >= 0; --k) {
        ASSERT_TRUE(testsupport::waitUntil([&] { return e.f.action("aUndo")->isEnabled(); }))
            << "Undo stays off for " << deleting[k].toStdString();
        e.f.action("aUndo")->trigger();
        ASSERT_TRUE(testsupport::waitUntil([&] { return Writer(*e.w, deleting[k]) != nullptr; }))
            << deleting[k].toStdString() << " not back after Undo";
    }
    for (const QString& id : deleting) {
        TRorazodModel* m = Writer(*e.w, id);
        ASSERT_NE(m, nullptr) << id.toStdString();
        EXPECT_EQ(int(Lines(*m).size()), atDeletion[id]) << id.toStdString();
    }
}

// A simulation that fails part-way writes no writer's line: the lines of
// the others, in simulation order, are all the writers hold.
TEST(Run_actions_window_runs, AFailedSimulationLeavesNoWritersLine)
{
    solver::InstallModelElements();
    testsupport::TempDir cases;
    ExampleWindow e(SeriesOfWriters(cases.path(), 3, 0.002, 2));
    ASSERT_TRUE(e.runSolver()) << e.f.ui.messages().join("|").toStdString();
    for (const char* id : {"X1", "X3", "WMM", "WMC"}) {
        TRorazodModel* m = Writer(*e.w, id);
        ASSERT_NE(m, nullptr) << id;
        const QStringList lines = QString::fromLatin1(m->WriteText).split(QStringLiteral("\r\n"));
        // Simulations 1 and 3 crest at 100 and 300 V; 2 has none.
        QStringList values;
        for (const QString& l : lines)
            if (!l.trimmed().isEmpty())
                values << l.trimmed().split(u' ').front();
        ASSERT_EQ(values.size(), 2) << id << ": " << m->WriteText.toStdString();
        EXPECT_NEAR(values[0].toDouble(), 100, 0.5) << id;
        EXPECT_NEAR(values[1].toDouble(), 300, 1.5) << id;
    }
}

// Closing the project while its series runs asks first: No keeps it open
// and running; Yes closes it, the series stops (the simulations not yet run
// are not run) and the status bar no longer says what was solved.
TEST(Run_actions_window_runs, ClosingTheProjectDuringASeriesAsksAndClearsTheStatus)
{
    solver::InstallModelElements();
    testsupport::TempDir cases;
    constexpr int kRuns = 6;
    ExampleWindow e(SeriesOfWriters(cases.path(), kRuns, 0.5));
    solver::TSolverController& c = e.f.main->runs().of(*e.w).SolverController();
    c.ThreadLimit = 1;
    e.key(Qt::Key_F2, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return c.Finished >= 1; })) << e.f.ui.messages().join("|").toStdString();
    EXPECT_TRUE(e.f.main->statusLabel()->text().startsWith("Solved")) << e.f.main->statusLabel()->text().toStdString();

    QPointer<CircuitWindow> w = e.w;
    e.f.ui.clear();
    e.f.ui.queueResult(ModalResult::No);
    e.key(Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_FALSE(e.f.ui.questions().isEmpty());
    EXPECT_TRUE(e.f.ui.questions().front().text.contains("still running this project's series"))
        << e.f.ui.questions().front().text.toStdString();
    ASSERT_TRUE(w);
    EXPECT_TRUE(c.Running > 0 || c.Finished < kRuns);

    const int going = c.Finished;
    e.f.ui.clear();
    e.f.ui.queueResult(ModalResult::Yes);
    e.key(Qt::Key_F4, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return w.isNull(); }));
    EXPECT_EQ(e.f.main->statusLabel()->text(), QString());
    // The simulations not begun when it closed wrote nothing.
    const QString res = e.results;
    int written = 0;
    for (int k = 1; k <= kRuns; ++k)
        written += QFileInfo::exists(res + (k == 1 ? QString() : QString::number(k - 1) + "/") + "series6I.pl4");
    EXPECT_LE(written, going + 1);
    EXPECT_LT(written, kRuns);
}

} // namespace run_actions_window_runs_gui_test
