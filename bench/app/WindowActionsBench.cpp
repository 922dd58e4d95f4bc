// The main window's everyday actions on a large project, offscreen, as a user
// meets them: open, select all, drag, undo, redo, select none, change one
// value, save, close and reopen. The project is rows of three-phase feeders
// (a source, series RLC branches with a switch every tenth, a shunt load at
// every junction) joined by the terminals' positions, of about 2,000, 20,000
// and 100,000 components.
//
// It runs with the side bar's Selection page in front (tree:0) and with its
// Project page, whose tree lists every object (tree:1).
//
// Each action is timed from the call until the window is idle again: its
// events and the timers it starts (the side bar's project tree follows an
// edit after a short pause) are run out, and the process's CPU time over that
// span is the figure (the pause itself costs none). Each size reports one
// counter per action, in seconds; `growth_*` is the exponent of the time
// against the previous size's (1 = linear).
//
// `console_read` is the CPU time of `rz-proj dump` on the same file, and
// `open_over_console_read` the window's open against it; `console_run` and
// `console_run_peak_mib` are rz-solve's run of it (`run_solver` and
// `peak_rss_mib` the window's; the peak is the process's since the
// project was written).
//
// The 100,000 size runs only when asked for: RZ_BENCH_LARGE=1.
// RZ_BENCH_KEEP=DIR keeps the generated projects there.
#include "app/gui/MainWindow.h"
#include "app/gui/SideBar.h"
#include "editor/CircuitDocument.h"
#include "editor/UndoRedo.h"
#include "editor/gui/CircuitCanvas.h"
#include "editor/gui/CircuitWindow.h"
#include "common/LargeHeap.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/ObjectKinds.h"
#include "model/Template.h"
#include "model/components/ComponentClasses.h"
#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <malloc.h>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

using namespace rz;

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "bench_window_actions";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the main window's singletons and plug-ins outlive
    // the benchmark, and an application torn down under them at exit fails.
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

// Runs the event loop until nothing is left to do: pending events, and the
// timers an action started (up to `quiet` ms of sleep with nothing
// happening).
void settle(int quiet = 400)
{
    QElapsedTimer idle;
    idle.start();
    double cpu = cpuSeconds();
    while (idle.elapsed() < quiet) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // What the event loop deletes later (a closed window) it deletes at
        // its own level, which processEvents never reaches.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(10);
        const double now = cpuSeconds();
        if (now - cpu > 0.005)
            idle.restart();
        cpu = now;
    }
}

class FeederWriter {
public:
    explicit FeederWriter(CircuitDocument& doc) : doc_(doc) {}

    TRorazodComp* place(const char* support, QPoint pos)
    {
        const QString name = QString::fromLatin1(support) + QStringLiteral(".sup");
        bool ok = false;
        const std::unique_ptr<TTemplate> t = TTemplate::CreateFromFile(ui_, name, true, ok);
        if (!ok)
            throw std::runtime_error(std::string("the library has no ") + support);
        std::unique_ptr<TRorazodObject> obj = CreateObject(ClassOfSupportKind(t->Kind), &doc_.RootList);
        auto* c = dynamic_cast<TRorazodComp*>(obj.get());
        if (!c)
            throw std::runtime_error(std::string(support) + " makes no component");
        c->LoadSupport(name, pos, false, true);
        doc_.RootList.AddObject(obj.release());
        return c;
    }

private:
    CircuitDocument& doc_;
    ScriptedUiServices ui_;
};

int span(const TRorazodComp& c) { return c.GetNode(2)->Position.x() - c.GetNode(1)->Position.x(); }

// A three-phase node's name: a letter and the number in base 36, five
// characters at most (the phase letter is the sixth).
QString nodeName(int k)
{
    QString digits;
    do {
        digits.prepend(QLatin1Char("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[k % 36]));
        k /= 36;
    } while (k > 0);
    return QStringLiteral("J") + digits;
}

void name(TRorazodComp& c, int node, const QString& deckName)
{
    c.GetNode(node)->DeckName = deckName;
    c.GetNode(node)->UserNamed = true;
}

// Rows of feeders until `components` are placed; written as `file`. The
// series parts meet at their terminals; each load is joined to its junction
// by the junction's name.
void writeFeeders(int components, const QString& file)
{
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    doc.Header.CompileSkip2 = true;
    FeederWriter w(doc);
    constexpr int kSections = 100, kRowPitch = 120;
    int placed = 0, junctions = 0;
    for (int row = 0; placed < components; ++row) {
        const int y = 200 + row * kRowPitch;
        TRorazodComp* source = w.place("AC3PH", QPoint(200, y));
        ++placed;
        // The source's terminal, where the first section begins.
        QPoint at = source->Pos + source->GetNode(1)->Position;
        for (int k = 1; k <= kSections && placed < components; ++k) {
            const char* series = k % 10 == 0 ? "SWIT_3XT" : "RLC3";
            TRorazodComp* s = w.place(series, QPoint(0, 0));
            s->MoveBy(at - (s->Pos + s->GetNode(1)->Position), false);
            if (junctions > 0 && k > 1)
                name(*s, 1, nodeName(junctions));
            at += QPoint(span(*s), 0);
            ++placed;
            if (placed >= components)
                break;
            // The load stands below the junction, joined to it by name (as
            // the deck joins nodes), its star point grounded; every other one
            // lower, so that no star point meets the next load's terminal.
            const QString junction = nodeName(++junctions);
            name(*s, 2, junction);
            TRorazodComp* shunt = w.place("RLCY3", QPoint(0, 0));
            shunt->MoveBy(at + QPoint(0, k % 2 == 0 ? 60 : 100) - (shunt->Pos + shunt->GetNode(1)->Position), false);
            name(*shunt, 1, junction);
            shunt->GetNode(2)->Ground = 1;
            ++placed;
        }
    }
    doc.FileName = file;
    if (!doc.WriteProjectFile(file, false))
        throw std::runtime_error("cannot write " + file.toStdString());
}

struct Window {
    QTemporaryDir dir;
    ScriptedUiServices ui;
    std::unique_ptr<TSettings> settings;
    std::unique_ptr<MainWindow> main;
    QTimer closer;

    Window()
    {
        qputenv("APPDATA", dir.path().toUtf8());
        QDir().mkpath(dir.path() + "/prog");
        QDir().mkpath(dir.path() + "/user");
        QFile::copy(QStringLiteral(RZ_LIBRARY_ARCHIVE), dir.path() + "/prog/Rorazod.scl");
        settings = std::make_unique<TSettings>(ui);
        main = std::make_unique<MainWindow>(ui, *settings,
                                            MainWindow::Places{dir.path() + "/prog/", dir.path() + "/user/"});
        main->resize(1400, 900);
        main->show();
        // A window that waits for the user (the run's warnings) is closed
        // as a user would close it.
        closer.setInterval(200);
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        closer.start();
        settle();
    }
    ~Window()
    {
        main.reset();
        settle(50);
    }
    void trigger(const char* action)
    {
        QAction* a = main->action(QString::fromLatin1(action));
        if (!a)
            throw std::runtime_error(std::string("no action ") + action);
        a->trigger();
    }
};

const QString& projectOf(int components)
{
    static std::map<int, QString> files;
    static QTemporaryDir dir;
    auto it = files.find(components);
    if (it == files.end()) {
        RegisterComponentClasses();
        if (!OpenComponentLibrary(QStringLiteral(RZ_LIBRARY_ARCHIVE)))
            throw std::runtime_error("cannot open the component library");
        const QString file = dir.path() + QStringLiteral("/feeders%1.qcp").arg(components);
        writeFeeders(components, file);
        // RZ_BENCH_KEEP=DIR keeps a copy, to open it by hand.
        if (const QString keep = qEnvironmentVariable("RZ_BENCH_KEEP"); !keep.isEmpty())
            QFile::copy(file, keep + QStringLiteral("/feeders%1.qcp").arg(components));
        CloseComponentLibrary();
        // What writing the project took is handed back, and the peak is
        // counted from here: the window's figures are its own.
        ReturnFreeMemory();
        QFile peak(QStringLiteral("/proc/self/clear_refs"));
        if (peak.open(QIODevice::WriteOnly))
            peak.write("5");
        it = files.emplace(components, file).first;
    }
    return it->second;
}

// A press, a few moves and a release on a selected component's centre.
void drag(CircuitWindow& w, const TRorazodComp& comp)
{
    CircuitCanvas& canvas = w.canvas();
    canvas.centreOn(comp.Pos);
    QWidget* target = canvas.viewport();
    const QPoint start = canvas.virtualToViewport(comp.Pos);
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(p), target->mapToGlobal(QPointF(p)), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int k = 1; k <= 4; ++k)
        send(QEvent::MouseMove, start + QPoint(10 * k, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPoint(40, 0), Qt::NoButton);
}

// The resident and peak resident memory of the process, MiB.
double memoryMiB(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// A console program's CPU seconds and peak memory: `rz-proj dump` is the
// console's read of the project, which opening it in the window is measured
// against, and `rz-solve` its run.
struct ConsoleRun {
    double seconds = 0;  // CPU
    double peakMiB = 0;  // the largest child's peak resident memory so far
};

// Started through a small Python parent: a child forked from this large
// process would count this process's pages as its own until it execs.
ConsoleRun console(const char* program, const QStringList& args)
{
    static const char* const kMeasure =
        "import resource, subprocess, sys\n"
        "r = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)\n"
        "u = resource.getrusage(resource.RUSAGE_CHILDREN)\n"
        "print(r.returncode, u.ru_utime + u.ru_stime, u.ru_maxrss)\n";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral("-c"), QString::fromLatin1(kMeasure), QString::fromLatin1(program)} + args);
    if (!p.waitForFinished(600000))
        throw std::runtime_error(std::string(program) + " did not end");
    const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
    if (f.size() != 3 || f[0] != "0")
        throw std::runtime_error(std::string(program) + " failed");
    return {f[1].toDouble(), f[2].toDouble() / 1024.0};
}

void WindowActions(benchmark::State& state)
{
    app();
    const int components = int(state.range(0));
    const bool treeShown = state.range(1) != 0;
    const QString file = projectOf(components);
    // The figures of the smaller size of the same page: the growth exponent.
    static std::map<std::string, double> previousOf[2];
    static int previousSizeOf[2] = {0, 0};
    std::map<std::string, double>& previous = previousOf[treeShown ? 1 : 0];
    int& previousSize = previousSizeOf[treeShown ? 1 : 0];
    for (auto _ : state) {
        Window win;
        std::map<std::string, double> t;
        auto timed = [&](const char* name, const std::function<void()>& action) {
            const double c0 = cpuSeconds();
            action();
            settle();
            t[name] = cpuSeconds() - c0;
        };
        // The side bar's Project page in front, or its Selection page.
        win.main->sideBar()->Pages()->setCurrentIndex(treeShown ? 2 : 0);
        settle();
        state.counters["rss_before_mib"] = memoryMiB("VmRSS:");
        state.counters["inuse_before_mib"] = mallinfo2().uordblks / 1048576.0;
        timed("open", [&] { win.main->OpenInNewWindow(file); });
        state.counters["rss_open_mib"] = memoryMiB("VmRSS:");
        CircuitWindow* w = win.main->ActiveCircuit();
        if (!w)
            throw std::runtime_error("the project did not open");
        CircuitDocument& doc = w->document();

        TRorazodComp* first = nullptr;
        for (int i = 0; i < doc.RootList.Count() && !first; ++i)
            first = dynamic_cast<TRorazodComp*>(doc.RootList.GetItem(i));
        timed("select_all", [&] { win.trigger("aSelectAll"); });
        timed("drag", [&] { drag(*w, *first); });
        timed("undo", [&] { win.trigger("aUndo"); });
        timed("redo", [&] { win.trigger("aRedo"); });
        timed("select_none", [&] { win.trigger("aSelectNone"); });
        timed("change_value", [&] {
            doc.UndoRedo->Record(ukOpenComponent, nullptr, first);
            first->SetDataValue(2, 2.5);
            doc.UndoRedo->Commit();
            doc.SetModified(true);
            doc.Repaint();
        });
        // The built-in solver's run of the circuit (1,000 steps): the window
        // holds its results.
        timed("run_solver", [&] { win.trigger("aSolver"); });
        state.counters["rss_run_mib"] = memoryMiB("VmRSS:");
        timed("save", [&] { win.trigger("aSave"); });
        timed("close", [&] { win.trigger("aClose"); });
        state.counters["rss_closed_mib"] = memoryMiB("VmRSS:");
        state.counters["inuse_closed_mib"] = mallinfo2().uordblks / 1048576.0;
        if (win.main->ActiveCircuit())
            throw std::runtime_error("the circuit did not close");
        timed("reopen", [&] { win.main->OpenInNewWindow(file); });
        timed("close_again", [&] { win.trigger("aClose"); });
        for (const auto& [name, seconds] : t) {
            state.counters[name] = seconds;
            const auto before = previous.find(name);
            if (before != previous.end() && before->second > 0 && seconds > 0 && previousSize > 0 &&
                previousSize != components)
                state.counters["growth_" + name] =
                    std::log(seconds / before->second) / std::log(double(components) / double(previousSize));
        }
        state.counters["peak_rss_mib"] = memoryMiB("VmHWM:");
        const double dump = console(RZ_PROJ_PATH, {QStringLiteral("dump"), file, QStringLiteral("--library"),
                                                   QStringLiteral(RZ_LIBRARY_ARCHIVE)})
                                .seconds;
        state.counters["console_read"] = dump;
        // The same run by rz-solve.
        QTemporaryDir out;
        const ConsoleRun solve = console(RZ_SOLVE_PATH, {file, QStringLiteral("--out"), out.path()});
        state.counters["console_run"] = solve.seconds;
        state.counters["console_run_peak_mib"] = solve.peakMiB;
        if (dump > 0)
            state.counters["open_over_console_read"] = t["open"] / dump;
        previous = t;
        previousSize = components;
    }
}

} // namespace

// 100,000 components only when RZ_BENCH_LARGE is set: before the window's
// actions were made linear, one such run took most of an hour.
const bool registered = [] {
    auto* b = benchmark::RegisterBenchmark("WindowActions", WindowActions)->ArgNames({"components", "tree"});
    for (int tree : {0, 1}) {
        b->Args({2000, tree})->Args({20000, tree});
        if (qEnvironmentVariableIsSet("RZ_BENCH_LARGE"))
            b->Args({100000, tree});
    }
    b->Iterations(1)->Unit(benchmark::kSecond);
    return true;
}();
