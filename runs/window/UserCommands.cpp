#include "runs/window/UserCommands.h"

#include "editor/CircuitDocument.h"
#include "process/OutsideProgram.h"
#include "runs/window/CircuitRuns.h"
#include "services/MsgBoxes.h"
#include "settings/Settings.h"

#include <QFileInfo>

namespace rz {

namespace {

bool IsBatchFile(const QString& c)
{
    const QString ext = QFileInfo(c).suffix().toLower();
    return ext == QLatin1String("bat") || ext == QLatin1String("sh");
}

} // namespace

QString TUserCommands::deckPath() const { return runs_.Document().ResultDir() + runs_.ZodNames()[0]; }

bool TUserCommands::CommandLineOf(int i, TCommandLine& line)
{
    if (i < 0 || i >= kBatchJobSlots)
        return false;
    const TBatchJob& job = settings_.BatchJobs[size_t(i)];
    const QString c = job.FileName;
    const bool engine = IsBatchFile(c) && c.compare(settings_.Zod_Cmd, Qt::CaseInsensitive) == 0;
    const QString mode = EngineModeWord(EngineModeRule::UserCommand, settings_);
    line = TCommandLine{c, {}, false};
    const auto onFile = [&](const QString& file) {
        if (engine) {
            line.Arguments = EngineArguments(mode, file);
            line.EngineForm = true;
        } else {
            line.Arguments = {file};
        }
    };
    switch (job.Option) {
    case 1: {
        const QString file = ui_.openFileName(QStringLiteral("Select File As Parameter"), settings_.ZodFileDir,
                                              QStringLiteral("Zod files (*.zod)|*.zod|All files|*.*"));
        if (file.isEmpty())
            return false;
        onFile(file);
        break;
    }
    case 2: onFile(deckPath()); break;
    case 3: line.Arguments = {ChangeFileExt(deckPath(), QStringLiteral(".pl4"))}; break;
    case 4:
        if (runs_.HasVisibleProtected()) {
            ShowError(ui_, QStringLiteral("Not allowed command. Protected component in circit!"));
            return false;
        }
        if (runs_.ZodNames()[0] != TCircuitRuns::kUnnamedDeck) {
            if (!runs_.CompileAndWriteDeck(true, false, deckPath())) {
                ShowError(ui_, QStringLiteral("Circuit not compiled or written to file!"));
                return false;
            }
        } else if (!runs_.SaveDeckAs()) {
            ShowError(ui_, QStringLiteral("Zod file not created!"));
            return false;
        }
        line.Arguments = {deckPath()};
        break;
    default: break;
    }
    return true;
}

void TUserCommands::RunCommand(int i)
{
    TCommandLine line;
    if (!CommandLineOf(i, line))
        return;
    if (!programs_.RunEngineProcess(line, QString(), false, false, false))
        ShowError3(ui_, QStringLiteral("An error occurred when attempting to execute program"), line.Program,
                   QStringLiteral("Please verify that the file specified in the <Zod|Edit Commands> menu exists."));
}

TCommandLine TUserCommands::PlotCommandLine() const
{
    return TCommandLine{settings_.Plot_Cmd, {ChangeFileExt(deckPath(), QStringLiteral(".pl4"))}, false};
}

void TUserCommands::RunPlotProgram()
{
    const TCommandLine line = PlotCommandLine();
    if (!programs_.RunEngineProcess(line, QString(), false, false, false))
        ShowError3(ui_, QStringLiteral("An error occurred when attempting to execute program"), settings_.Plot_Cmd,
                   QStringLiteral("Please verify that the file specified in the <Tool|Options/Preferences> exists."));
}

} // namespace rz
