#pragma once
// The model tester's work without widgets: the input and data rows it offers
// for a model, the small data case that wraps the model for the engine, the
// file that case goes to, and the scan of the engine's listing for a syntax
// error in the MODELS section.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace rz {

struct TesterInputRow {
    QString Name, Amplitude, Frequency, Phase;
};
struct TesterDataRow {
    QString Name, Value;
};

struct TesterSetup {
    std::vector<TesterInputRow> Inputs;
    std::vector<TesterDataRow> Data;
    QStringList OutputNames;
    QString TimeStep = QStringLiteral("1.0e-5");
    QString MaxTime = QStringLiteral("0.1");
};

// The rows for a model: amplitudes from the inputs' defaults (else "1"),
// frequency 50, phases spread evenly over the inputs; data values from their
// defaults (else "1").
TesterSetup PrepareTester(const QString& modelText);

// The data case as lines (without line ends).
QStringList WriteDebugCase(const QString& modelText, const TesterSetup& setup);

// The data-case file: folder + name + "_debug.dat", only for a name that is
// one plain path component; else none.
std::optional<QString> DebugCasePath(const QString& folder, const QString& modelName);

struct ListingScan {
    bool SyntaxError = false;  // the listing flagged a syntax error in the MODELS section
    bool ErrorFound = false;   // that, or an ERROR/ERROR block: no plot
    int ErrorLine = -1;        // 0-based line of the model text, -1 when not located
    QStringList Messages;      // what the message box shows
};

// Scans the listing lines for the engine's reports and locates a syntax
// error in the model's lines.
ListingScan ScanListing(const QStringList& listing, const QStringList& modelLines);

// One run of the tester: the data case written into folder, the engine run
// on it (runEngine gets the case's file name without folder and the folder,
// and says whether it started, with why not in reason), and the listing the
// run wrote scanned. A listing older than the run is never scanned.
struct TesterRun {
    bool CaseWritten = false;
    bool EngineRan = false;  // started, and wrote a listing
    QString CaseFile;        // the data case
    QString Problem;         // why no case was written or the engine did not run
    ListingScan Scan;
    bool Ok() const { return EngineRan && !Scan.SyntaxError; }
};
using EngineStarter = std::function<bool(const QString& fileName, const QString& folder, QString& reason)>;
TesterRun RunTester(const QString& folder, const QString& modelText, const TesterSetup& setup,
                    const EngineStarter& runEngine);

// 8-bit text of the model lines split as the tester and the editor count them.
QStringList ModelLines(const QString& modelText);

// The model compiled by the program's own MODELS compiler, with the
// setup's data values, time step and end time: the check a user without an
// engine gets. ErrorLine is the 0-based line of the first message in the
// text, -1 when none can be placed; every message with its line number.
struct BuiltInCheck {
    bool Ok = false;
    int ErrorLine = -1;
    QStringList Messages;
};
BuiltInCheck CheckWithBuiltInCompiler(const QString& modelText, const TesterSetup& setup);

} // namespace rz
