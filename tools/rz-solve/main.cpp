// rz-solve PROJECT [--out DIR] [--library FILE]
// Runs every simulation of a project with the built-in solver, all at once,
// as the circuit window's solver command does (Ctrl-C stops them all): the run header from the project and the
// solver options of the settings file (the program's defaults without
// one), the result name from the result folder (DIR, else the project's
// folder), the deck name and the file-name suffix. Writes the .pl4 and .lis
// files and names them on stdout. Nodes are taken by their stored names: a
// node without a name is ground, and each such node is listed on stderr.
// A project or circuit that cannot be read or run ends with status 1 and
// its message on stderr; a run that ended early writes its files and ends
// with status 1 too.
#include "services/ScriptedUiServices.h"
#include "settings/Settings.h"
#include "editor/CircuitDocument.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/ObjectKinds.h"
#include "model/Traversal.h"
#include "solver/CircuitRun.h"
#include "solver/SolverController.h"
#include "common/Cp1252.h"

#include <QTimer>

#include <atomic>
#include <csignal>

#include <QCoreApplication>
#include <QFileInfo>

#include <filesystem>
#include <iostream>

using namespace rz;

namespace {

int usage() {
    std::cerr << "usage: rz-solve PROJECT [--out DIR] [--library FILE]\n";
    return 2;
}

// Prints the messages not printed yet.
void printMessages(const ScriptedUiServices& ui) {
    static qsizetype printed = 0;
    const QStringList all = ui.messages();
    for (; printed < all.size(); ++printed)
        std::cerr << all[printed].toStdString() << "\n";
}

// Nodes that will be ground because nobody named them.
void listUnnamedNodes(const TRorazodCustomList& circuit) {
    TCompScan scan(circuit);
    while (TRorazodComp* c = scan.Next()) {
        if (c->IsHidden() || InheritsFrom(c->Class(), ObjClass::Group) || InheritsFrom(c->Class(), ObjClass::ThreePhase))
            continue;
        for (int n = 1; n <= c->NodeCount(); ++n) {
            const TNode* node = c->GetNode(n);
            if (node && node->Enabled && c->GetNodeNumPhases(n) > 0 && c->GetNodeName(n, 1, false).trimmed().isEmpty())
                std::cerr << "note: node " << n << " of " << (c->Id.isEmpty() ? "(no Id)" : c->Id.toStdString())
                          << " has no name and is taken as ground\n";
        }
    }
}

std::atomic<bool> g_interrupted{false};

extern "C" void onInterrupt(int) { g_interrupted.store(true); }

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString outDir;
    for (const char* option : {"--out", "--library"}) {
        const qsizetype at = args.indexOf(QString::fromLatin1(option));
        if (at < 0)
            continue;
        if (at + 1 >= args.size())
            return usage();
        if (QString::fromLatin1(option) == QStringLiteral("--out")) {
            outDir = args[at + 1];
        } else if (!OpenComponentLibrary(args[at + 1])) {
            std::cerr << "cannot open the component library " << args[at + 1].toStdString() << "\n";
            return 1;
        }
        args.remove(at, 2);
    }
    if (args.size() != 1)
        return usage();

    // Without a settings file the program's defaults stay in place.
    TSettings& settings = ProgramSettings();
    LoadAllSettings(settings);
    const TSolverHeader solverSettings = settings.SolverSettings;
    ScriptedUiServices ui;
    CircuitDocument doc(ui);
    try {
        if (!doc.OpenProjectFile(args[0])) {
            printMessages(ui);
            std::cerr << "cannot read the project " << args[0].toStdString() << "\n";
            return 1;
        }
        printMessages(ui);
        listUnnamedNodes(doc.RootList);
        const QFileInfo project(args[0]);
        const std::filesystem::path resultDir =
            (outDir.isEmpty() ? project.absolutePath() : outDir).toStdString();
        const std::string deck = project.completeBaseName().toStdString() + ".zod";
        TSolverHeader header = MakeSolverHeader(doc.Header, solverSettings);
        header.IterateNonlin = false;
        const std::filesystem::path base = solver::SolverResultName(
            resultDir, deck, common::utf16ToCp1252(header.FilenameSuffix.toStdU16String()));
        bool failed = false;
        solver::TSolverController controller(ui, nullptr, [&](solver::TSolverThread& run) {
            failed = failed || run.Failed;
            if (run.RunNo == 1)
                solver::StoreResults(run);
        });
        // A project whose Variables name no simulation count still has its
        // one simulation.
        TVariables* vars = doc.Vars.NumSim() >= 1 ? &doc.Vars : nullptr;
        if (!controller.Run(base, doc.RootList, vars, header)) {
            printMessages(ui);
            return 1;
        }
        std::signal(SIGINT, onInterrupt);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (g_interrupted.exchange(false))
                controller.StopAll();
            if (controller.Finished >= controller.NumSim)
                app.quit();
        });
        poll.start(20);
        if (controller.Finished < controller.NumSim)
            app.exec();
        for (const std::filesystem::path& f : controller.Written)
            std::cout << f.string() << "\n";
        printMessages(ui);
        return failed ? 1 : 0;
    } catch (const std::exception& e) {
        printMessages(ui);
        std::cerr << e.what() << "\n";
        return 1;
    }
}
