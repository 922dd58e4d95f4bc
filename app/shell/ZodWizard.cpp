/*
 * Copies the engine options out of the settings into a plain value set for the wizard and, on OK,
 * back again. ZodWizardFromSettings and ApplyZodWizard mirror each other, so a field added to one
 * needs its counterpart in the other. EngineProgramProblem stands apart and only looks for the
 * program.
 */
#include "app/shell/ZodWizard.h"

#include "settings/Settings.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace rz {

namespace zodwizard {

// An empty folder stays empty; adding '/' would turn "not set" into the root folder.
QString withDelimiter(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

} // namespace zodwizard

QString FolderPartOf(const QString& path)
{
    // The delimiter stays in the result: "/opt/zod/run" gives "/opt/zod/", "C:run" gives "C:", and
    // a bare name gives an empty string.
    const qsizetype at = std::max({path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')),
                                   path.lastIndexOf(QLatin1Char(':'))});
    return at < 0 ? QString() : path.left(at + 1);
}

ZodWizardValues ZodWizardFromSettings(const TSettings& s, const QString* circuitResultDir)
{
    ZodWizardValues v;
    v.Solver = s.Zod_Cmd;
    v.ULM = s.ULMFMAvail;
    v.Results = circuitResultDir ? *circuitResultDir : zodwizard::withDelimiter(s.ZodFileDir);
    v.Plotter = s.Plot_Cmd;
    // There is no setting of its own for this choice: an empty ZodDir stands for it, and
    // ApplyZodWizard writes it back that way.
    v.SetExternally = s.ZodDir.isEmpty();
    v.SameAsSolver = s.ZodDirSameAsSolver;
    v.SameAsSolverShown = !v.SetExternally;
    v.Folder = v.SameAsSolver ? FolderPartOf(s.Zod_Cmd) : FolderPartOf(s.ZodDir);
    v.SetVariables = s.EnvVarZod;
    for (const QString& line : s.EnvVarList) {
        // Only the first '=' splits, so "A=b=c" becomes "A" and "b=c". A line without '=' gets an
        // empty value and is written back with '=' at its end.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        v.Variables.emplace_back(eq < 0 ? line : line.left(eq), eq < 0 ? QString() : line.mid(eq + 1));
    }
    v.Lis2Screen = s.Lis2Screen;
    v.ProgressZod = s.ProgressZod;
    v.CaptureOutput = s.CaptureOutput;
    v.Hidden = s.Zebhidden;
    v.DeleteTemp = s.DelTempDumFile;
    v.PerCore = s.ProcessPerCore;
    v.AutoDetect = s.DefaultHeader.AutoError;
    // Keeps the five detection bits, 0 to 4; the way back applies the same mask.
    v.Detect = s.DefaultHeader.AutoErrorCode & 0x1Fu;
    return v;
}

void ApplyZodWizard(const ZodWizardValues& v, TSettings& s, QString* circuitResultDir)
{
    s.Zod_Cmd = v.Solver;
    s.ULMFMAvail = v.ULM;
    if (circuitResultDir)
        *circuitResultDir = v.Results;
    s.ZodFileDir = v.Results;
    s.Plot_Cmd = v.Plotter;
    s.ZodDir = v.SetExternally ? QString() : v.Folder;
    s.ZodDirSameAsSolver = v.SameAsSolver;
    // This overrides the assignment to ZodDir above, so it has to come after it: while the box is
    // shown, SetExternally has no say.
    if (v.SameAsSolverShown)
        s.ZodDir = v.SameAsSolver ? FolderPartOf(v.Solver) : zodwizard::withDelimiter(v.Folder);
    s.EnvVarZod = v.SetVariables;
    s.Lis2Screen = v.Lis2Screen;
    s.ProgressZod = v.ProgressZod;
    s.CaptureOutput = v.CaptureOutput;
    s.Zebhidden = v.Hidden;
    s.DelTempDumFile = v.DeleteTemp;
    s.EnvVarList.clear();
    for (const auto& [name, value] : v.Variables)
        s.EnvVarList << name + QLatin1Char('=') + value;
    s.ProcessPerCore = v.PerCore;
    s.DefaultHeader.AutoError = v.AutoDetect;
    s.DefaultHeader.AutoErrorCode = uint8_t(v.Detect & 0x1Fu);
}

QString EngineProgramProblem(const QString& command)
{
    const QString program = command.trimmed();
    if (program.isEmpty())
        return QStringLiteral("No engine is set: runs of the engine and model tests cannot start.");
    // A bare name is looked up on the search path, while anything with a delimiter must be an
    // existing file; a folder does not count.
    const bool bare = !program.contains(QLatin1Char('/')) && !program.contains(QLatin1Char('\\'));
    if (bare ? !QStandardPaths::findExecutable(program).isEmpty() : QFileInfo(program).isFile())
        return {};
    return QStringLiteral("The program %1 does not exist.").arg(program);
}

} // namespace rz
