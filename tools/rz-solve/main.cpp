// rz-solve PROJECT [--out DIR] [--library FILE]
// Runs every simulation of a project with the built-in solver, all at once,
// as the circuit window's solver command does: the circuit prepared by the
// same steps (line/cable templates, the compile that joins and names the
// nodes as for a deck, the Variables, the line/cable models), the run
// header from the project and the solver options of the settings file (the
// program's defaults without one), the result name from the result folder
// (DIR, else the project's folder), the deck name and the file-name suffix.
// Writes the .pl4 and .lis files and names them on stdout. The runs'
// warnings (what is not simulated as drawn, the matrices' notes) go to
// stderr as well as to the listing.
//
// Exit status 0 only for runs that went through to their end. Status 1,
// with the reason on stderr: a project that cannot be read; an XML project
// with a component that could not be read or placed (an XML project needs
// the component library, --library); a circuit the compile refuses (a
// question the window would ask is answered Abort) or that cannot be run, a
// model that does not compile; files that cannot be written; a run that
// failed or ended early (stopped by Ctrl-C, SIGTERM or SIGHUP, an error in
// its time loop, a model's false result), whose files end at its last
// recorded row and whose line on stderr names what ended it and when.
// Status 2: bad usage.
#include "transformers/bctran/BctranComp.h"
#include "common/ComponentName.h"
#include "transformers/hybrid/XfmrComp.h"
#include "settings/Settings.h"
#include "editor/CircuitDocument.h"
#include "linecable/engine/ConsoleModelMaking.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/components/COMTRADE.h"
#include "model/ObjectKinds.h"
#include "model/ObjectXml.h"
#include "model/Traversal.h"
#include "solver/CircuitRun.h"
#include "solver/ElementFactory.h"
#include "solver/SolverController.h"
#include "solver/elements/scripts/SolverTracker.h"
#include "solver/elements/models/ModelElements.h"
#include "common/Cp1252.h"
#include "runs/window/CaseLock.h"
#include "runs/window/LineCableLinks.h"
#include "runs/window/SolverPreparation.h"
#include "services/BoundedFile.h"
#include "tools/ConsoleUi.h"
#include "tools/FileArgument.h"
#include "tools/LibraryArgument.h"
#include "tools/LoadRefusal.h"
#include "tools/rz-solve/MemoryPolicy.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

using namespace rz;

namespace {

constexpr const char* kUsage = "usage: rz-solve PROJECT [--out DIR] [--library FILE]\n"
                               "  Runs the project with the built-in solver and writes its .pl4 and .lis\n"
                               "  files (named after the project with the file-name suffix, \"I\" unless\n"
                               "  the solver settings say otherwise) into DIR, else beside the project.\n"
                               "  --library FILE  the component library an XML project is read with\n"
                               "  -h, --help      this text\n"
                               "  Ctrl-C (or SIGTERM, SIGHUP) stops the runs; their files end where they\n"
                               "  stopped.\n";

int usage() {
    std::cerr << kUsage;
    return 2;
}

// The signal handler may touch nothing but this flag; the runs poll it after
// every accepted time step. A handler needs it at a fixed place.
std::atomic<bool> g_stopRequest{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onInterrupt(int) { g_stopRequest.store(true); }

// Ctrl-C, and the end a timeout, a kill or a closed terminal asks for, stop
// the runs at their next step: their files are written and named, and no
// temporary is left behind. A second signal ends the program the ordinary
// way, for a run that does not come to its next step.
void catchInterrupt() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

// The recorders write their files through their drawn components once the
// run has ended; nothing else the console keeps needs the drawing then.
bool NeedsDrawingAfterRun(const TRorazodCustomList& circuit) {
    TCompScan scan(circuit);
    while (TRorazodComp* c = scan.Next())
        if (dynamic_cast<const TRorazodCOMTRADE*>(c))
            return true;
    return false;
}

// What the elements hand back once the drawing has gone: nothing is kept,
// and the files the elements write themselves are written all the same.
class TNoDrawing : public solver::TDrawingWriteBack {
public:
    void SetProbeValues(const TRorazodComp*, int, double, double, double, double) override {}
    void UpdateProbeText(const TRorazodComp*) override {}
};

} // namespace

static int run(int argc, char** argv) {
    // File names stay the bytes they were given as.
    const char* outDir = nullptr;
    const char* library = nullptr;
    std::vector<const char*> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--out" || a == "--library") {
            if (i + 1 >= argc)
                return usage();
            (a == "--out" ? outDir : library) = argv[++i];
            continue;
        }
        args.push_back(argv[i]);
    }
    if (args.size() != 1)
        return usage();
    std::error_code sizeError;
    const std::uintmax_t projectBytes = std::filesystem::file_size(ArgumentPath(args[0]), sizeError);
    TSolveMemoryPolicy memory(sizeError ? 0 : projectBytes);
    rz::RegisterXfmrClass();
    rz::RegisterBctranClass();
    rz::RegisterRunLineCableClass();
    catchInterrupt();
    QCoreApplication app(argc, argv);
    solver::InstallModelElements();
    if (const std::string why = library ? OpenLibraryArgument(library) : std::string(); !why.empty()) {
        std::cerr << "cannot open the component library " << library << ": " << why << "\n";
        return 1;
    }

    // Without a settings file the program's defaults stay in place.
    TSettings& settings = ProgramSettings();
    // A settings file that is there but cannot be read would make this a
    // run with other settings than the user's.
    QString settingsProblem;
    if (!LoadAllSettings(settings, &settingsProblem) && !settingsProblem.isEmpty()) {
        std::cerr << "rz-solve: " << settingsProblem.toLocal8Bit().constData() << "; nothing is run\n";
        return 1;
    }
    UseSupportFolders(settings);
    // A support file is looked for once in the whole run.
    const TSupportLookups lookups;
    const TSolverHeader solverSettings = settings.SolverSettings;
    ConsoleUi ui;
    // Line/cable models are made inside the program before the run.
    TConsoleLccModels lccModels(settings, ui);
    // Nothing draws the circuit: its components are read without icons.
    DocumentSettings documentSettings;
    documentSettings.KeepIcons = false;
    documentSettings.ObjectRead = memory.EachObject();
    CircuitDocument doc(ui, documentSettings);
    doc.SetLccModelMaker(&lccModels.Maker());
    // As the window's new circuit: what an XML project's header leaves out
    // comes from the settings' project defaults.
    doc.Header = settings.DefaultHeader;
    try {
        const std::filesystem::path project = ArgumentPath(args[0]);
        bool opened = false;
        {
            // The file's bytes go once the circuit is read from them.
            const QByteArray data =
                ReadBoundedFile(project, std::max(kMaxProjectFileBytes, kMaxXmlProjectBytes), "project file");
            opened = doc.OpenProjectData(data, ArgumentText(args[0]));
        }
        if (!opened) {
            std::cerr << "cannot read the project " << args[0] << "\n";
            return 1;
        }
        if (const std::string why = XmlLoadRefusal(doc.LastXmlLoad); !why.empty()) {
            std::cerr << "rz-solve: " << args[0] << ": " << why << "; nothing run\n";
            return 1;
        }
        const std::filesystem::path resultDir =
            outDir ? ArgumentPath(outDir) : std::filesystem::absolute(project).parent_path();
        // The steps the window's Run Solver takes before its run.
        TSolverPreparation preparation;
        preparation.ResultDir =
            QFile::decodeName(QByteArray::fromStdString(std::filesystem::absolute(resultDir).native())) + u'/';
        ui.Asked = false;
        if (!PrepareSolverCircuit(doc, preparation) || ui.Asked) {
            std::cerr << "rz-solve: " << args[0] << ": the circuit was not run\n";
            return 1;
        }
        for (const QString& w : preparation.Warnings)
            std::cerr << w.toLocal8Bit().constData() << "\n";
        const std::string deck = project.stem().string() + ".zod";
        const TSolverHeader header = SolverRunHeader(doc.Header, solverSettings);
        const std::filesystem::path base = solver::SolverResultName(
            resultDir, deck, common::utf16ToCp1252(header.FilenameSuffix.toStdU16String()));
        // The folder first: runs whose files could go nowhere are not worth
        // their time.
        std::error_code ec;
        std::filesystem::create_directories(base.parent_path(), ec);
        if (ec || !std::filesystem::is_directory(base.parent_path())) {
            std::cerr << "Path " << base.parent_path().string() << "/ not allowed!\n";
            return 1;
        }
        // A run of the same case going on (in the window or another console)
        // writes the same files: this one waits for its end.
        TCaseLock caseLock;
        if (!caseLock.TakeWaiting(
                preparation.ResultDir, QFile::decodeName(QByteArray::fromStdString(base.filename().native())),
                [](const QString& text) { std::cerr << text.toLocal8Bit().constData() << "\n"; },
                [] { return g_stopRequest.load(); })) {
            std::cerr << "rz-solve: " << args[0] << ": stopped before it ran\n";
            return 1;
        }
        bool failed = false;
        std::vector<std::string> notes;
        // What the writer and extractor models found, a line per model and
        // simulation in the order the simulations end (their series order):
        // the window shows it in the models' write texts, the console here.
        std::vector<std::string> writerLines;
        bool drawingFreed = false;
        solver::TSolverController controller(ui, nullptr, [&](solver::TSolverThread& run) {
            const std::string which = controller.Series > 1 ? "simulation " + std::to_string(run.RunNo) + ": " : "";
            // A run that did not reach its end found no writer's result;
            // its note below says why.
            const bool whole = !(run.Failed || run.EndedEarly || run.Stopped);
            for (int i = 0; whole && i < run.Elements.Count(); ++i)
                if (auto* w = dynamic_cast<solver::TSolverTracker*>(run.Elements.Get(i))) {
                    std::string line = w->ResultLine(run.RunNo);
                    for (std::size_t at; (at = line.find("\r\n")) != std::string::npos;)
                        line.replace(at, 2, "; ");
                    writerLines.push_back(w->Model + " " + common::IdOrNoId(w->Id) + ": " + line);
                }
            if (run.Stopped)
                notes.push_back(which + "stopped at " + (run.Settings.SimType == 1 ? "f = " : "t = ") +
                                solver::GeneralFloat(run.StoppedAt) +
                                (run.Settings.SimType == 1 ? " Hz" : " s") + "; its files end at the last recorded row");
            else if (run.EndedEarly)
                notes.push_back(which + run.EndNote + "; its files end at the last recorded row");
            failed = failed || run.Failed || run.EndedEarly;
            if (run.RunNo == 1 && drawingFreed) {
                TNoDrawing nothing;
                solver::StoreResults(run, nothing);
            } else if (run.RunNo == 1) {
                solver::StoreResults(run);
            }
            if (controller.Finished >= controller.NumSim)
                app.quit();
        });
        controller.StopRequest = &g_stopRequest;
        // The runs' messages and what they did not simulate as drawn, each
        // once, as the window's notice lists them.
        controller.OnWarnings = [&notes](const std::vector<std::string>& lines) {
            for (const std::string& line : lines)
                // A failure's own message stands in its run's note.
                if (std::none_of(notes.begin(), notes.end(),
                                 [&](const std::string& n) { return n.find(line) != std::string::npos; }))
                    std::cerr << solver::MessageText(line).toLocal8Bit().constData() << "\n";
        };
        // The process ends once the files are written: the runs go with it.
        controller.KeepFinishedRuns = true;
        // The drawn circuit is done with once the last simulation is built:
        // it goes before that run starts, and the factors and the time loop
        // take its place in memory instead of coming on top of it.
        const bool keepDrawing = NeedsDrawingAfterRun(doc.RootList);
        // While the last simulation is built, the components whose elements
        // have taken all they read of them go, and the elements made after
        // them take their room.
        controller.BuildHooks = [&](int runNo) {
            solver::TBuildHooks hooks = memory.BuildHooks(!keepDrawing && runNo == controller.Series);
            if (hooks.Taken)
                hooks.Taken = [&drawingFreed, taken = std::move(hooks.Taken)](TRorazodComp& comp) {
                    // Should this build fail, what it freed is gone all the same.
                    drawingFreed = true;
                    taken(comp);
                };
            return hooks;
        };
        controller.OnBuilt = [&](int runNo) {
            if (keepDrawing || runNo < controller.Series)
                return;
            doc.RootList.Clear();
            drawingFreed = true;
        };
        // A project whose Variables name no simulation count still has its
        // one simulation.
        TVariables* vars = doc.Vars.NumSim() >= 1 ? &doc.Vars : nullptr;
        controller.ForeignLibraryFolder = settings.ForeignLibraryFolder.toStdString();
        if (!controller.Run(base, doc.RootList, vars, header))
            return 1;
        if (controller.Finished < controller.NumSim)
            app.exec();
        for (const std::filesystem::path& f : controller.Written)
            std::cout << f.string() << "\n";
        if (!writerLines.empty()) {
            std::cout << "Writer results:\n";
            for (const std::string& line : writerLines)
                std::cout << "  " << solver::MessageText(line).toLocal8Bit().constData() << "\n";
        }
        for (const std::string& n : notes)
            std::cerr << solver::MessageText(n).toLocal8Bit().constData() << "\n";
        if (const int first = controller.FirstNotBuilt; first > 0) {
            const int last = controller.Series;
            std::cerr << (first == last ? "simulation " + std::to_string(first) + " was"
                                        : "simulations " + std::to_string(first) + " to " + std::to_string(last) +
                                              " were")
                      << " not run: the run was stopped\n";
            failed = true;
        }
        failed = failed || controller.NotRun > 0;
        // The end below skips the destructors: the case is free again first.
        caseLock.Release();
        // Every file is written and closed and every run has ended.
        TSolveMemoryPolicy::End(failed || !controller.WriteErrors.empty() ? 1 : 0);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}

int main(int argc, char** argv)
{
    // Whatever still escapes ends here with its message rather than as an
    // abort.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "rz-solve: " << e.what() << "\n";
        return 1;
    }
}
