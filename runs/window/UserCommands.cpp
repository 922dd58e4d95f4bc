/*
 * Starts the user's own commands, the plot program and the listing viewer for the current circuit.
 * CommandLineOf turns a command slot into a program with arguments, writing the deck first where
 * the slot asks for it, and RunCommand starts the result. The plot and listing commands work on
 * the files of the last run instead, and tell the user what is lacking before they start anything.
 */
#include "runs/window/UserCommands.h"

#include "editor/CircuitDocument.h"
#include "process/OutsideProgram.h"
#include "process/TerminalStart.h"
#include "runs/window/CircuitRuns.h"
#include "services/MsgBoxes.h"
#include "settings/Settings.h"

#include <QFileInfo>

namespace rz {

namespace {

// Only the last extension counts, in any letter case: "run.old.BAT" is a batch file.
bool IsBatchFile(const QString& c)
{
    const QString ext = QFileInfo(c).suffix().toLower();
    return ext == QLatin1String("bat") || ext == QLatin1String("sh");
}

} // namespace

// Joined without a separator, so the result folder has to end with its own.
QString TUserCommands::deckPath() const { return runs_.Document().ResultDir() + runs_.ZodNames()[0]; }

bool TUserCommands::CommandLineOf(int i, TCommandLine& line)
{
    if (i < 0 || i >= kBatchJobSlots)
        return false;
    const TBatchJob& job = settings_.BatchJobs[size_t(i)];
    const QString c = job.FileName;
    // The whole text is compared, not the file it leads to: the engine's batch file written with
    // another path counts as an ordinary program.
    const bool engine = IsBatchFile(c) && c.compare(settings_.Zod_Cmd, Qt::CaseInsensitive) == 0;
    const QString mode = EngineModeWord(EngineModeRule::UserCommand, settings_);
    // The starting point is the bare program; an option that matches no case runs it without
    // arguments.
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
        // A cancelled file dialog ends the command without a message.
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
        // An unnamed deck has to get its name from the user first; a named one is compiled and
        // written over its own path.
        if (runs_.ZodNames()[0] != TCircuitRuns::kUnnamedDeck) {
            if (!runs_.CompileAndWriteDeck(true, false, deckPath())) {
                ShowError(ui_, QStringLiteral("Circuit not compiled or written to file!"));
                return false;
            }
        } else if (!runs_.SaveDeckAs()) {
            ShowError(ui_, QStringLiteral("Zod file not created!"));
            return false;
        }
        // The path is built again here rather than kept from before, so a name given while saving
        // counts.
        line.Arguments = {deckPath()};
        break;
    default: break;
    }
    return true;
}

void TUserCommands::RunCommand(int i)
{
    TCommandLine line;
    // Nothing is shown here: CommandLineOf has told its errors itself, and a cancelled dialog or a
    // bad slot needs no message.
    if (!CommandLineOf(i, line))
        return;
    if (!programs_.RunEngineProcess(line, QString(), false, false, false))
        ShowError3(ui_, QStringLiteral("An error occurred when attempting to execute program"), line.Program,
                   QStringLiteral("Please verify that the file specified in the <Zod|Edit Commands> menu exists."));
}

TCommandLine TUserCommands::PlotCommandLine() const
{
    const QString file = runs_.LastRunFile(QStringLiteral(".pl4"));
    // An empty command line means that nothing can be started. It has two causes, no plot file
    // here or no terminal below, and RunPlotProgram rules out the first before it calls this.
    if (file.isEmpty())
        return {};
    TCommandLine line{settings_.Plot_Cmd, {file}, false};
    // A console plot program needs a terminal window around it, so its command line is wrapped;
    // other programs are started directly.
    if (IsConsolePlotProgram(line.Program)) {
        const TTerminal terminal = FindTerminal();
        if (!terminal.Found())
            return {};
        line = InTerminal(terminal, line, ScreenRoom, MainFrame);
    }
    return line;
}

void TUserCommands::RunPlotProgram()
{
    if (runs_.LastRunFile(QStringLiteral(".pl4")).isEmpty()) {
        ShowInformation2(ui_,
                         runs_.HasRun() ? QStringLiteral("The last run of this circuit wrote no plot file.")
                                        : QStringLiteral("There is no plot file of this circuit yet."),
                         QStringLiteral("Run it first: Zod > run Zod (F2), or Run Solver (Ctrl+F2)."));
        return;
    }
    // This has to come before the command line is built: a blank setting would otherwise end in
    // the message about a missing terminal.
    if (settings_.Plot_Cmd.trimmed().isEmpty()) {
        ShowInformation2(ui_, QStringLiteral("No plot program is set."),
                         QStringLiteral("Name one under Tools > Options > Preferences, \"Plot program:\"."));
        return;
    }
    const TCommandLine line = PlotCommandLine();
    // With the plot file and the setting checked above, an empty program here is taken to mean
    // that no terminal was found.
    if (line.Program.isEmpty()) {
        ShowMessageBox3(ui_,
                        QStringLiteral("The plot program ") + settings_.Plot_Cmd +
                            QStringLiteral(" runs in a terminal window, and none was found."),
                        QStringLiteral("Looked for: ") + TerminalNames() + QLatin1Char('.'),
                        QStringLiteral("Install one of them, or set $TERMINAL to one."), DlgType::Warning, mbOK);
        return;
    }
    if (!programs_.RunEngineProcess(line, QString(), false, false, false))
        ShowError3(ui_, QStringLiteral("An error occurred when attempting to execute program"), line.Program,
                   QStringLiteral("Please verify that the file specified in the <Tool|Options/Preferences> exists."));
}

void TUserCommands::ViewLisFile()
{
    const QString file = runs_.LastRunFile(QStringLiteral(".lis"));
    // HasRun separates a last run that left no listing from a circuit that has not been run yet,
    // so the user knows which applies.
    if (file.isEmpty()) {
        ShowInformation2(ui_,
                         runs_.HasRun() ? QStringLiteral("The last run of this circuit wrote no listing.")
                                        : QStringLiteral("There is no listing of this circuit yet."),
                         QStringLiteral("Run it first: Zod > run Zod (F2), or Run Solver (Ctrl+F2)."));
        return;
    }
    programs_.EditTextFile(file);
}

} // namespace rz
