#pragma once
// The values of the engine set-up wizard and how they come from and go back
// into the settings: the engine, its environment variables, listing and
// output options, execution mode and error detection, the result folder and
// the plot program.
#include <QString>

#include <utility>
#include <vector>

namespace rz {

class TSettings;

struct ZodWizardValues {
    QString Solver;
    bool ULM = false;
    bool SetExternally = false;
    bool SameAsSolver = true;
    // Whether the "Same as Solver" box is shown; only then does it decide
    // the folder.
    bool SameAsSolverShown = true;
    QString Folder;  // ZEBDIR / GNUDIR
    bool SetVariables = false;
    std::vector<std::pair<QString, QString>> Variables;
    bool Lis2Screen = false, ProgressZod = false, CaptureOutput = false;
    bool Hidden = false, DeleteTemp = false;
    bool AutoDetect = false;
    unsigned Detect = 0;  // bits 0 "ERROR" .. 4 "%%%"
    int PerCore = 1;
    QString Results;
    QString Plotter;
};

// The folder part of a path: up to and with the last '/', '\' or ':'.
QString FolderPartOf(const QString& path);

// What is wrong with the engine program `command` names: "" when it is a
// file there (or a program found on the search path by its bare name),
// else why the runs could not start it.
QString EngineProgramProblem(const QString& command);

// The values the wizard starts with; `circuitResultDir` is the active
// circuit's result folder (null without a circuit window).
ZodWizardValues ZodWizardFromSettings(const TSettings& s, const QString* circuitResultDir);
// OK: the values into the settings and, with a circuit window open, its
// result folder. "Same as Solver" decides the folder while it is shown.
void ApplyZodWizard(const ZodWizardValues& v, TSettings& s, QString* circuitResultDir);

} // namespace rz
