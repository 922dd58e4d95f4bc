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
// Cancel, else No): nothing is written then, and the status is 1. The date
// in the deck header comes from SOURCE_DATE_EPOCH when that is set.
#include "transformers/bctran/BctranComp.h"
#include "transformers/bctran/BctranRun.h"
#include "transformers/hybrid/XfmrComp.h"
#include "deck/ZodFile.h"
#include "editor/CircuitDocument.h"
#include "linecable/engine/ConsoleModelMaking.h"
#include "model/ComponentLibrary.h"
#include "model/Components.h"
#include "model/Traversal.h"
#include "runs/OutputTable.h"
#include "runs/Compile.h"
#include "runs/window/LineCableLinks.h"
#include "runs/window/MachineCircuitLink.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTimeZone>

#include <cstdio>
#include <filesystem>
#include <iostream>

using namespace rz;

namespace {

class ConsoleUi : public UiServices {
public:
    bool Asked = false;

    ModalResult messageBox(const QString& msg, DlgType, Buttons buttons) override
    {
        std::cerr << msg.toLocal8Bit().constData() << "\n";
        for (const auto& [button, result] : {std::pair{mbAbort, ModalResult::Abort}, {mbCancel, ModalResult::Cancel},
                                             {mbNo, ModalResult::No}}) {
            if (buttons & button) {
                Asked = true;
                return result;
            }
        }
        if (buttons & ~(mbOK | mbClose))
            Asked = true;
        return buttons & mbClose ? ModalResult::Close : ModalResult::OK;
    }
    int chooseFromList(const QString& caption, const QString&, const QStringList&, ModalResult& r) override
    {
        std::cerr << caption.toLocal8Bit().constData() << "\n";
        Asked = true;
        r = ModalResult::Cancel;
        return -1;
    }
    bool inputQuery(const QString& caption, const QString&, QString&) override
    {
        std::cerr << caption.toLocal8Bit().constData() << "\n";
        Asked = true;
        return false;
    }
    QString openFileName(const QString& caption, const QString&, const QString&) override
    {
        std::cerr << caption.toLocal8Bit().constData() << "\n";
        Asked = true;
        return {};
    }
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter) override
    {
        return openFileName(caption, folder, filter);
    }
};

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
            std::cout << c->SupportName.toLocal8Bit().constData() << " " << n;
            const int phases = std::max(1, c->GetNodeNumPhases(n));
            for (int p = 1; p <= phases; ++p)
                std::cout << " " << c->GetNodeName(n, p, false).toLocal8Bit().constData();
            std::cout << "\n";
        }
    }
}

int run(const QStringList& args)
{
    QString project, out, library;
    bool nodes = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("-o") && i + 1 < args.size())
            out = args[++i];
        else if (args[i] == QStringLiteral("--nodes"))
            nodes = true;
        else if (args[i] == QStringLiteral("--library") && i + 1 < args.size())
            library = args[++i];
        else if (project.isEmpty() && !args[i].startsWith(u'-'))
            project = args[i];
        else
            return usage();
    }
    if (project.isEmpty())
        return usage();
    if (!library.isEmpty() && !OpenComponentLibrary(library)) {
        std::cerr << "Cannot open the component library " << library.toLocal8Bit().constData() << "\n";
        return 1;
    }
    const QFileInfo projectInfo(project);
    if (out.isEmpty())
        out = projectInfo.absolutePath() + "/" + projectInfo.completeBaseName() + ".zod";
    const QFileInfo outInfo(out);

    ConsoleUi ui;
    // Without a settings file the program's defaults stay in place.
    TSettings& program = ProgramSettings();
    LoadAllSettings(program);
    SetEngineEnvironment(program);
    TConsoleLccModels lccModels(program, ui);
    DocumentSettings settings;
    settings.ResultDir = outInfo.absolutePath() + "/";
    CircuitDocument doc(ui, settings);
    doc.SetLccModelMaker(&lccModels.Maker());
    if (!doc.OpenProjectFile(project) || ui.Asked)
        return 1;
    // The deck header names the project as the user gave it.
    doc.FileName = project;
    if (!doc.Vars.Evaluate(1, true, -1, -1) || ui.Asked)
        return 1;
    TCompiler compiler(doc);
    int counter = 0;
    if (!compiler.CompileCircuit(doc.RootList, counter, true, counter) || ui.Asked) {
        std::cerr << "Unable to compile circuit\n";
        return 1;
    }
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
        return programs.RunEngineProcess(program.Zod_Cmd, file, folder, true, program.Zebhidden, true);
    };
    zod.Writers.RunBCTRAN = [&bctran](TZodFile& z, TRorazodComp& c) {
        auto* b = dynamic_cast<TRorazodBCTRAN*>(&c);
        return b && bctran.RunBCTRAN(*b, z.aResultDir);
    };
    bool epochOk = false;
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&epochOk);
    if (epochOk)
        zod.Today = [epoch] { return QDateTime::fromSecsSinceEpoch(epoch, QTimeZone::utc()).date(); };
    // Written beside the target first: a question answered during the
    // writing must leave the target as it was.
    QTemporaryFile temp(outInfo.absolutePath() + "/.rz-deck-XXXXXX");
    if (!temp.open()) {
        std::cerr << "Cannot write in " << outInfo.absolutePath().toLocal8Bit().constData() << "\n";
        return 1;
    }
    temp.close();
    if (!zod.WriteZodFile(temp.fileName(), false, false, 0) || ui.Asked)
        return 1;
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(temp.fileName()).toStdString(), QFile::encodeName(out).toStdString(), ec);
    if (ec) {
        std::cerr << "Cannot write " << out.toLocal8Bit().constData() << ": " << ec.message() << "\n";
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
        return run(app.arguments().mid(1));
    } catch (const std::exception& e) {
        std::cerr << "rz-deck: " << e.what() << "\n";
        return 1;
    }
}
