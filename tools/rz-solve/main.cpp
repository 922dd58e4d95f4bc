// rz-solve PROJECT [--out DIR] [--library FILE]
// Runs simulation 1 of a project with the built-in solver, as the circuit
// window's solver command does: the run header from the project and the
// solver options of the settings file (the program's defaults without
// one), the result name from the result folder (DIR, else the project's
// folder), the deck name and the file-name suffix. Writes the .pl4 and .lis
// files and names them on stdout. Nodes are taken by their stored names: a
// node without a name is ground, and each such node is listed on stderr.
// A project or circuit that cannot be read or run ends with status 1 and
// its message on stderr; a run that ended early writes its files and ends
// with status 1 too.
#include "app/ScriptedUiServices.h"
#include "app/settings/Settings.h"
#include "editor/CircuitDocument.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/ObjectKinds.h"
#include "model/Traversal.h"
#include "solver/CircuitRun.h"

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

void printMessages(const ScriptedUiServices& ui) {
    for (const QString& m : ui.messages())
        std::cerr << m.toStdString() << "\n";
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
        const auto result = solver::RunSolverCommand(doc.RootList, doc.Header, solverSettings, resultDir, deck);
        std::cout << result.Pl4.string() << "\n" << result.Lis.string() << "\n";
        for (const std::string& m : result.Messages)
            std::cerr << m << "\n";
        return result.Failed ? 1 : 0;
    } catch (const std::exception& e) {
        printMessages(ui);
        std::cerr << e.what() << "\n";
        return 1;
    }
}
