#pragma once
// The check of a line/cable model against the engine: the settings the user
// gives in the verify data dialog and their checks, the two small engine
// cases (a power-frequency case "xVerifyf.dat" and a line-model frequency
// scan "xVerify.dat" with its include files), the engine run on them, and
// the operation that ties dialog, writers and run together. Every card is a
// CR LF line; a case is written whole or not at all.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace rz {

class TOutsideProgram;
class TRorazodLCC;
class TSettings;
class TVerify;
class UiServices;

// The dialog's edits and grid as the user left them.
struct TVerifyDataInput {
    // 0 line-model frequency scan, 1 power-frequency calculation.
    int Kind = 0;
    bool ViewOldLMFS = false;
    bool ViewOldPFC = false;
    QString MinFreq, MaxFreq, PtsDec, PowFreq, Voltage;
    // The circuit cell of phase i at index i - 1.
    QStringList Circuits;
};

// Where a refusal points the user to.
enum class TVerifyField { None, MinFreq, MaxFreq, PtsDec, PowFreq, Voltage, Circuit };

struct TVerifyCheck {
    bool Ok = true;
    QString Message;
    TVerifyField Field = TVerifyField::None;
    // The grid row (phase, from 1) of a circuit refusal.
    int Row = 0;
};

// The checks of the dialog's OK button. Values go into the settings as they
// are read; the first failure is returned and the dialog stays open.
class TVerifyDataChecks {
public:
    // The visible panel's "View old case" is checked: OK closes at once.
    static bool ViewOld(const TVerifyDataInput& in);
    static TVerifyCheck Check(const TVerifyDataInput& in, TVerify& v);
    // The circuit cell text as a circuit number, or -1 when it is no whole
    // number from 0 to 99.
    static int CircuitOfCell(const QString& cell);
};

// Adds Text to a continued argument list whose current line holds Col
// characters: written on that line while it stays short of column 77, else
// the line ends in " $$" and Text goes on the next one after two blanks.
void AddTextToFile(QByteArray& f, const QString& text, int& col);

// Runs the engine on a case: (case file, its folder) → true when the engine
// ran and ended well. A run whose engine command names no program that can
// be started throws EEngineNotStarted; one that ended in another way than
// status 0 by itself throws EEngineFailed, which says how; a run the user
// stopped gives false.
using TVerifyEngineRun = std::function<bool(const QString& fileName, const QString& folder)>;
class EEngineNotStarted : public std::runtime_error {
public:
    explicit EEngineNotStarted(const QString& command)
        : std::runtime_error("the engine command names no program"), Command(command) {}
    QString Command;
};
class EEngineFailed : public std::runtime_error {
public:
    // What happened and the engine's last lines (TEngineEnding::Report).
    explicit EEngineFailed(const QStringList& report)
        : std::runtime_error("the engine did not end well"), Report(report) {}
    QStringList Report;
};
// The engine command of the settings through the program's starter: waited
// for, as an engine run, hidden as the settings say.
TVerifyEngineRun EngineRunOf(TOutsideProgram& programs, const TSettings& settings);

// The writers and the run of the two cases for one component.
class TVerifyCases {
public:
    TVerifyCases(TRorazodLCC& lcc, TVerify& verify, UiServices& ui);
    // Copies of the model are written into the case (else as files of
    // their own that the case inserts).
    bool Embed = false;
    // The project's EPSILN; taken from the component's circuit when it has one.
    double Epsiln = 0;
    // The files of the model's copies the power-frequency case inserts
    // ("xVerifyf0.pch", "xVerifyf1.pch", ... beside it), as last written.
    QStringList CopyFiles;

    // The case of the verification kind, for the model of library file libName.
    bool WriteVerify(const QString& libName);
    bool WriteVerifyPFC(const QString& libName);
    bool WriteVerifyLMFS(const QString& libName);
    // The engine on case fileName; true when it ran and left a listing with
    // data. Otherwise why, when given: empty for a run the user stopped.
    static bool RunVerify(const QString& fileName, const TVerifyEngineRun& run, QString* why = nullptr);

private:
    TRorazodLCC& lcc_;
    TVerify& v_;
    UiServices& ui_;
};

// The verify data dialog as the verification drives it.
class TVerifyDataView {
public:
    virtual ~TVerifyDataView() = default;
    // Shows the dialog modally, filled from the settings; true for OK (after
    // the checks passed and stored the values).
    virtual bool Execute() = 0;
    virtual TVerifyDataInput Input() const = 0;
    virtual bool Embed() const = 0;
};

// Lets the user set up the check, writes the case into the library file's
// folder and runs the engine on it: true when result windows are to be shown
// (also for "View old case", which writes and runs nothing).
bool VerifyLccModel(TVerifyDataView& dialog, TRorazodLCC& lcc, TVerify& verify, const QString& libName,
                    UiServices& ui, const TVerifyEngineRun& run);

} // namespace rz
