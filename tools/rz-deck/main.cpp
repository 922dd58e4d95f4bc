// rz-deck PROJECT [-o FILE] [--nodes] [--library FILE]
// Writes the engine input deck of a project without the program's windows:
// loads the project, evaluates its Variables for the first run, compiles the
// circuit and writes the deck (by default beside the project, its base name
// with ".zod"). Line/cable models are made as the program makes them, with
// the engine and fitter commands of the program's settings; their case and
// model files go beside the deck; so do the data cases of BCTRAN
// transformers, whose models the engine makes as the program makes them. A
// model that cannot be made stops the deck. With --nodes it also prints the deck names
// of every terminal; --library opens the component library (Rorazod.scl)
// the components' own support files come from. Messages go to stderr. A question is answered Abort (else
// Cancel, else No): nothing is written then, and the status is 1; so too for
// an XML project whose components could not all be read as written, a
// value the deck refuses, and a typed value its card field cannot carry. The date
// in the deck header comes from SOURCE_DATE_EPOCH when that is set. A
// circuit with visible protected components makes no deck file, as in the
// window: the file would carry their data in clear.
#include "transformers/bctran/BctranComp.h"
#include "transformers/bctran/BctranRun.h"
#include "transformers/hybrid/XfmrComp.h"
#include "deck/ZodFile.h"
#include "editor/CircuitDocument.h"
#include "linecable/engine/ConsoleModelMaking.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/Traversal.h"
#include "process/EngineCommand.h"
#include "runs/OutputTable.h"
#include "runs/Compile.h"
#include "runs/window/LineCableLinks.h"
#include "runs/window/MachineCircuitLink.h"
#include "settings/Settings.h"
#include "services/BoundedFile.h"
#include "tools/ConsoleUi.h"
#include "tools/FileArgument.h"
#include "tools/LibraryArgument.h"
#include "tools/LoadRefusal.h"
#include "common/AtomicFile.h"
#include "common/StaleTemps.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

using namespace rz;

namespace {

int usage()
{
    std::cerr << "usage: rz-deck PROJECT [-o FILE] [--nodes] [--library FILE]\n";
    return 2;
}

void printNodes(TRorazodObjectList& root)
{
    TCompScan scan(root);
    while (const TRorazodComp* c = scan.Next()) {
        for (int n = 1; n <= c->NodeCount(); ++n) {
            std::cout << c->SupportName.get().toLocal8Bit().constData() << " " << n;
            const int phases = std::max(1, c->GetNodeNumPhases(n));
            for (int p = 1; p <= phases; ++p)
                std::cout << " " << c->GetNodeName(n, p, false).toLocal8Bit().constData();
            std::cout << "\n";
        }
    }
}

int run(int argc, char** argv)
{
    // File names stay the bytes they were given as.
    const char* project = nullptr;
    const char* out = nullptr;
    const char* library = nullptr;
    bool nodes = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-o" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--nodes")
            nodes = true;
        else if (a == "--library" && i + 1 < argc)
            library = argv[++i];
        else if (!project && !a.starts_with('-'))
            project = argv[i];
        else
            return usage();
    }
    if (!project)
        return usage();
    if (const std::string why = library ? OpenLibraryArgument(library) : std::string(); !why.empty()) {
        std::cerr << "Cannot open the component library " << library << ": " << why << "\n";
        return 1;
    }
    const std::filesystem::path projectPath = ArgumentPath(project);
    const std::filesystem::path outPath = std::filesystem::absolute(
        out ? ArgumentPath(out) : projectPath.parent_path() / (projectPath.stem().string() + ".zod"));
    // The deck is written in its folder under a name of the program's own
    // and then renamed to the name given, whatever its bytes.
    const QString outFolder = QFile::decodeName(QByteArray::fromStdString(outPath.parent_path().native()));

    ConsoleUi ui;
    // Without a settings file the program's defaults stay in place.
    TSettings& program = ProgramSettings();
    // A settings file that is there but cannot be read would make this a
    // run with other settings than the user's.
    QString settingsProblem;
    if (!LoadAllSettings(program, &settingsProblem) && !settingsProblem.isEmpty()) {
        std::cerr << "rz-deck: " << settingsProblem.toLocal8Bit().constData() << "; no deck is written\n";
        return 1;
    }
    SetEngineEnvironment(program);
    UseSupportFolders(program);
    TConsoleLccModels lccModels(program, ui);
    DocumentSettings settings;
    settings.ResultDir = outFolder + "/";
    CircuitDocument doc(ui, settings);
    doc.SetLccModelMaker(&lccModels.Maker());
    // As the window's new circuit: what an XML project's header leaves out
    // comes from the settings' project defaults.
    doc.Header = program.DefaultHeader;
    const QString shown = ArgumentText(project);
    const QByteArray data =
        ReadBoundedFile(projectPath, std::max(kMaxProjectFileBytes, kMaxXmlProjectBytes), "project file");
    if (!doc.OpenProjectData(data, shown) || ui.Asked)
        return 1;
    // A circuit that is not the one in the file makes no deck.
    if (const std::string why = XmlLoadRefusal(doc.LastXmlLoad); !why.empty()) {
        std::cerr << "rz-deck: " << project << ": " << why << "; no deck is written\n";
        return 1;
    }
    // A deck file would carry protected components' data in clear: the
    // window's "Save Zod As" refuses it, and so does this door.
    if (const QStringList refusal = ProtectedDeckRefusal(doc.RootList); !refusal.isEmpty()) {
        std::cerr << "rz-deck: " << project << ": " << refusal.join(QStringLiteral("; ")).toLocal8Bit().constData()
                  << "; no deck is written\n";
        return 1;
    }
    // The deck header names the project as the user gave it.
    doc.FileName = shown;
    if (!doc.Vars.Evaluate(1, true, -1, -1) || ui.Asked)
        return 1;
    // The compile every deck and run takes; it says itself why it refuses.
    if (!CompileDocument(doc) || ui.Asked)
        return 1;
    if (nodes)
        printNodes(doc.RootList);

    TZodFile zod(doc);
    zod.Writers.StatisticalTabulation = [](TZodFile& z) { return GetStatisticalTabulation(*z.ObjectList, z.Header); };
    InstallLineCableWriters(zod.Writers);
    InstallMachineCircuitWriter(zod.Writers);
    TConsoleStartHost engineHost;
    TOutsideProgram programs(program, engineHost);
    TBctranRun bctran(&ui);
    bctran.RunEngine = [&](const QString& file, const QString& folder) {
        // The engine makes the transformer's model: without one the deck
        // cannot be written, and the user learns what to set.
        const QString engine = BuildCommandLine(program.Zod_Cmd, QString(), true, QString()).Program;
        const QFileInfo found(engine);
        if (program.Zod_Cmd.trimmed().isEmpty() || (found.isAbsolute() && !found.isExecutable())) {
            std::cerr << "The BCTRAN case " << (folder + file).toLocal8Bit().constData()
                      << " is made into its model by the engine, and "
                      << (program.Zod_Cmd.trimmed().isEmpty()
                              ? std::string("no engine is set up")
                              : "the engine " + engine.toLocal8Bit().toStdString() + " is not there") +
                             ": name it under Tools > Options > Preferences, \"Zod:\" (ZodCommand in the "
                             "settings file)\n";
            return false;
        }
        if (programs.RunEngineProcess(program.Zod_Cmd, file, folder, true, program.Zebhidden, true))
            return true;
        const TEngineEnding& end = programs.LastEnding();
        if (!end.Started) {
            std::cerr << "The engine " << engine.toLocal8Bit().constData() << " did not start on the BCTRAN case "
                      << (folder + file).toLocal8Bit().constData() << "\n";
            return false;
        }
        // It ran and failed: its files are no model, and its words say why.
        std::cerr << "On the BCTRAN case " << (folder + file).toLocal8Bit().constData() << ": "
                  << end.Report(12, folder + ChangeFileExt(file, QStringLiteral(".lis")))
                         .join(QLatin1Char('\n'))
                         .toLocal8Bit()
                         .constData()
                  << "\n";
        return false;
    };
    zod.Writers.RunBCTRAN = [&bctran](TZodFile& z, TRorazodComp& c) {
        auto* b = dynamic_cast<TRorazodBCTRAN*>(&c);
        return b && bctran.RunBCTRAN(*b, z.aResultDir);
    };
    bool epochOk = false;
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&epochOk);
    if (epochOk)
        zod.Today = [epoch] { return QDateTime::fromSecsSinceEpoch(epoch, QTimeZone::utc()).date(); };
    // A target that is a loop of links names no file: no deck takes its place.
    try {
        common::resolveWriteTarget(outPath);
    } catch (const common::FileWriteError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    // Written beside the target first: a question answered during the
    // writing must leave the target as it was. The name carries the process
    // id, so that what a killed run left is known for stale and removed
    // here; the older names carried none.
    common::RemoveStaleTemps(outPath.parent_path(),
                             {".rz-deck-", [](std::string_view rest) { return common::LettersAndDigits(rest, 6); },
                              [](std::string_view rest) { return common::LettersAndDigits(rest, 6); }});
    QTemporaryFile temp(outFolder + "/.rz-deck-" + QString::number(QCoreApplication::applicationPid()) + "-XXXXXX");
    if (!temp.open()) {
        std::cerr << "Cannot write in " << outPath.parent_path().string() << ": " << temp.errorString().toStdString()
                  << "\n";
        return 1;
    }
    temp.close();
    ui.TempName = temp.fileName();
    ui.ShownName = QFile::decodeName(QByteArray::fromStdString(outPath.native()));
    // The window leaves a deck of typed values its fields do not carry to
    // the user it warns; a console deck holding other values is not made.
    zod.RefuseTypedFieldWarnings = true;
    if (!zod.WriteZodFile(temp.fileName(), false, false, 0) || ui.Asked)
        return 1;
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(temp.fileName()).toStdString(), outPath, ec);
    if (ec) {
        std::cerr << "Cannot write " << outPath.string() << ": " << ec.message() << "\n";
        return 1;
    }
    temp.setAutoRemove(false);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    rz::RegisterXfmrClass();
    rz::RegisterBctranClass();
    rz::RegisterRunLineCableClass();
    QCoreApplication app(argc, argv);
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "rz-deck: " << e.what() << "\n";
        return 1;
    }
}
