#pragma once
// The files of a line/cable model made through the engine: the base name
// taken from the model name, the case folder of a run, the clean-up of an
// earlier case, the constants data case written there, and the punch text
// as the component keeps it. Failures are kept as the last error (message,
// detail, hint) and added to the circuit's run log.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace rz {

class TRorazodLCC;
class UiServices;

// The last model-making error and where it is logged.
class TLccErrorState {
public:
    explicit TLccErrorState(QStringList* runLog = nullptr) : runLog_(runLog) {}
    void SetRunLog(QStringList* runLog) { runLog_ = runLog; }
    // Stores the three texts and adds them, joined, as one run-log line.
    void Set(const QString& message, const QString& detail, const QString& hint);
    void Clear() { message_.clear(), detail_.clear(), hint_.clear(); }
    QString Message() const { return message_; }
    QString Detail() const { return detail_; }
    QString Hint() const { return hint_; }

private:
    QStringList* runLog_;
    QString message_, detail_, hint_;
};

// The base name of every file of a model: the model name without folder
// ('/' and '\' both separate) and without its last extension. Empty for a
// name that leaves none, or only "." or "..".
QString LccModelBaseName(const QString& modelName);
// The folder of a run's case: the result folder (ending in a delimiter) for
// run numbers up to 0, else its sub-folder named by the number.
QString LccCaseFolder(const QString& resultDir, int runNo);

// Deletes base + ".dbg", ".lis", ".pch", ".lib" and "temp.aft", "temp.agf"
// of base's folder; withVerify also the verification files there. Missing
// files are no error.
void DeleteCaseFiles(const QString& base, bool withVerify = false);
// Deletes the files the verification cases name in folder: the cases
// "xVerify.dat" and "xVerifyf.dat", the include files "xVerifyZ.dat",
// "xVerifyP.dat" and "xVerifyM.dat", the engine's outputs of both cases
// (".lis", ".pl4", ".dbg", ".pch"; the two listings only with `all`), the
// model's copies "xVerifyf0.pch", "xVerifyf1.pch", ... and "dum.dat"; names
// in any letter case. Other files stay, also a user's
// "xVerify notes.txt".
void DeleteVerifyFiles(const QString& folder, bool all);

// Writes the section's constants data case as C + b + ".dat" after deleting
// the earlier case's files there. A model name that gives no base name fails
// with an error naming it, nothing written or deleted.
bool MakeLccDataCase(TRorazodLCC& lcc, const QString& resultDir, int runNo, UiServices& ui, TLccErrorState& error,
                     int pauseMs = 400);

// Whether the program of the engine command can be started: an existing
// executable file for a path, else a program on the search path.
bool EngineCommandFound(const QString& command);
// What the user is told when it cannot: the message naming the command, and
// where the setting is.
QString EngineNotFoundMessage(const QString& command);
QString EngineSettingHint();

// The engine's punch text as the component keeps it: a single-phase cable
// Bergeron model gets "0" in column 79 of its first "-1" card when that card
// is longer than 78 characters; a transposed overhead PI model has its
// matrices averaged.
QByteArray PunchTextForModel(const TRorazodLCC& lcc, const QByteArray& punch);

} // namespace rz
