/*
 * Makes the model text of a line/cable component, either with the built-in fitters or by running
 * the engine on a data case. Both routes store the text in lcc.DataString and report failures
 * through a TLccErrorState. On the engine route the case must already have been written for the
 * same folder and run number, and the punch is checked before it is kept. A Noda model needs one
 * step more: the engine writes the fitter's input, and RunKelsmor has the fitter make the punch
 * from it. TLccModelMaking ties these steps to the settings, the program runner and one error
 * state.
 */
#include "linecable/engine/LccModelMaking.h"

#include "linecable/engine/HeldModelGate.h"
#include "linecable/engine/PunchGate.h"
#include "linecable/fitting/FitModal.h"
#include "linecable/fitting/FitULM.h"
#include "linecable/fitting/InternalModels.h"
#include "linecable/fitting/ModalText.h"
#include "linecable/fitting/ModelText.h"
#include "model/CircuitContext.h"
#include "process/EngineCommand.h"
#include "process/OutsideProgram.h"
#include "services/BoundedFile.h"
#include "services/TextFileHelpers.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <set>

namespace rz {

namespace {

QString WithDelimiter(const QString& folder)
{
    // An empty folder must stay empty: a lone "/" would move the files to the root.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

bool HasData(const QString& path)
{
    return FileHasData(std::filesystem::path(path.toStdString()));
}

// Replaces `to` by a copy of `from`; false when that cannot be done.
bool CopyReplacing(const QString& from, const QString& to)
{
    // When both names mean one file, the removal below would delete the source before it is
    // copied.
    if (QFileInfo(from) == QFileInfo(to))
        return true;
    // QFile::copy refuses to overwrite, so the old target has to go first.
    QFile::remove(to);
    return QFile::copy(from, to);
}

// The "*.bin" and "*.tmp" files of a folder.
std::set<QString> ScratchFiles(const QString& folder)
{
    std::set<QString> out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const std::string n = name.toStdString();
        if (MatchesMask(n, "*.bin") || MatchesMask(n, "*.tmp"))
            out.insert(name);
    }
    return out;
}

} // namespace

// Finds a file whose extension may have been written in another letter case. An exact match wins.
// When nothing matches, the plain path comes back all the same, so callers must still test that
// the file exists.
QString FindCaseFile(const QString& folder, const QString& name)
{
    const QString f = WithDelimiter(folder);
    if (QFileInfo::exists(f + name))
        return f + name;
    // The name part as given, the extension in any letter case.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The base keeps its dot and is compared exactly: for "L1.pch" the file "L1.PCH" matches, but
    // "l1.pch" does not.
    const QString base = dot < 0 ? name : name.left(dot + 1);
    for (const QString& present : QDir(f).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (present.size() == name.size() && present.startsWith(base) &&
            present.compare(name, Qt::CaseInsensitive) == 0)
            return f + present;
    return f + name;
}

// Dispatches on the model type and fits from a record of the section. DataString is assigned only
// after the maker and, for modal models, the text writer have succeeded, so a failed attempt
// leaves the previous text in place. RunZodForPunch differs here: it clears the text first.
bool MakeInternalModel(TRorazodLCC& lcc, bool show, bool ulmFMAvail, FitServices& services, TLccErrorState& error)
{
    error.Clear();
    TSectionData section = lcc.LCCData.ToSectionRecord();
    // Only section kind 4 passes its stored matrices to the Bergeron and PI makers; the other
    // kinds pass a null pointer.
    const TMatrixData* imported = section.LineCablePipe == 4 ? &lcc.MatrixData : nullptr;
    std::string failure;
    bool ok = false;
    switch (lcc.LCCData.ModelType) {
    case 0: {
        TBergeronModel m;
        ok = MakeBergeronModel(section, imported, services, m, failure);
        if (ok) {
            lcc.DataString = QByteArray::fromStdString(m.Text);
            lcc.ModalTransform = m.ModalTransform;
            lcc.ModalLosses.Assign(m.ModalLosses);
            lcc.ModalTravelTimes.Assign(m.ModalTravelTimes);
        }
        break;
    }
    case 1: {
        TPiModel m;
        ok = MakePiModel(section, imported, services, m, failure);
        if (ok) {
            lcc.DataString = QByteArray::fromStdString(m.Text);
            lcc.PiSeries = m.PiSeries;
            lcc.PiShunt = m.PiShunt;
        }
        break;
    }
    case 2:
    case 4: {
        TModalModel m;
        // Types 2 and 4 differ only in the fitter, as both fill a TModalModel that the same writer
        // turns into text.
        ok = lcc.LCCData.ModelType == 2 ? FitJMarti(section, lcc.MatrixData, show, services, m, failure)
                                        : FitSemlyen(section, show, services, m, failure);
        std::string text;
        // The writer is skipped after a failed fit, which keeps the fitter's own failure text for
        // the error below.
        ok = ok && MakeModalText(section, m, text, failure);
        if (ok)
            lcc.DataString = QByteArray::fromStdString(text);
        break;
    }
    case 3:
        error.Set(QStringLiteral("The Noda model can only be made by the engine."), QString(), QString());
        // Returning here keeps the message just set; the common exit would replace it with the
        // still empty failure text.
        return false;
    case 5: {
        TULMData ulm;
        TULMFitSummary summary;
        ok = FitULM(section, lcc.MatrixData, show, services, ulm, summary, failure);
        if (ok) {
            // The text has to be written before the move, which leaves ulm without dependable
            // contents.
            lcc.DataString = QByteArray::fromStdString(WriteULMText(ulm, ulmFMAvail));
            lcc.ULMData = std::move(ulm);
        }
        break;
    }
    default:
        failure = "Unknown model type " + std::to_string(lcc.LCCData.ModelType) + ".";
        break;
    }
    if (!ok)
        error.Set(QString::fromStdString(failure), QString(), QString());
    return ok;
}

// Runs the fitter on a copy of the model's ".aft" file placed in the folder of the fitter command,
// then brings the punch back to pchName. In the code, c is the model's folder and k the fitter's.
bool RunKelsmor(const QString& pchName, const TLccRunContext& run, TLccErrorState& error)
{
    const QFileInfo n(pchName);
    // Only the last extension is cut, so "L1.v2.pch" gives "L1.v2", the same base the other files
    // of the model carry.
    const QString b = n.completeBaseName();
    const QString c = WithDelimiter(n.path());
    const QString a = b + QStringLiteral(".aft");
    const QString command = run.Settings.Kelsmor_Cmd;
    const QString k = ExtractFilePath(command);
    const QString aft = FindCaseFile(c, a);
    // This exit sets no error text. RunZodForPunch has already made sure that the file has data
    // and reports its absence itself.
    if (!QFileInfo::exists(aft))
        return false;
    // Without a fitter its input would land in whatever folder is current.
    if (command.trimmed().isEmpty()) {
        error.Set(QStringLiteral("Error occurred during Kelsmor execution."),
                  QStringLiteral("No Kelsmor fitter is set: name it under Tools > Options > Preferences."), QString());
        return false;
    }

    const QString kPch = k + b + QStringLiteral(".pch");
    // With an earlier result removed, the data test after the run can only see what this run
    // wrote.
    QFile::remove(kPch);
    bool result = false;
    if (!CopyReplacing(aft, k + a)) {
        error.Set(QStringLiteral("Error occurred during Kelsmor execution."),
                  k + a + QStringLiteral(" could not be written."), QString());
    } else {
        // Each argument reaches the fitter whole, whatever the model name holds.
        const QStringList arguments =
            command.contains(QLatin1String(".exe"))
                ? QStringList{a, QStringLiteral("-p") + b + QStringLiteral(".pch"), QStringLiteral("-s100e-6")}
                : QStringList{b, QStringLiteral("100e-6")};
        // A command containing ".exe" gets the input file and options, for L1 "L1.aft", "-pL1.pch"
        // and "-s100e-6"; other commands get "L1" and "100e-6".
        const bool ran = run.Programs.RunProgramWait(command, arguments);
        // The order matters: pchName is replaced only after the fitter has run and left a punch
        // with data in it.
        if (ran && HasData(kPch) && CopyReplacing(kPch, pchName)) {
            const QString agf = c + b + QStringLiteral(".agf");
            // The old file goes even when the fitter left no "temp.agf", so one from an earlier
            // fit cannot pass for this one's. A missing file does not fail the run.
            QFile::remove(agf);
            if (QFileInfo::exists(k + QStringLiteral("temp.agf")))
                QFile::copy(k + QStringLiteral("temp.agf"), agf);
            QByteArray text;
            result = true;
            try {
                text = ReadBoundedFile(pchName, kMaxPunchFileBytes, "punch file");
            } catch (const common::FileReadError& e) {
                error.Set(QStringLiteral("Error occurred during Kelsmor execution."), QString::fromStdString(e.what()),
                          QString());
                result = false;
            }
            for (QByteArray line : text.split('\n')) {
                if (line.endsWith('\r'))
                    line.chop(1);
                // The whole line must be the word, in any letter case. The punch file stays on
                // disk, as the message says, although the result is false.
                if (line.compare("FAILED", Qt::CaseInsensitive) == 0) {
                    run.Host.ShowTextModal(QString::fromLatin1(text));
                    error.Set(QStringLiteral("Kelsmor was not able to fit the response correctly."),
                              pchName + QStringLiteral(" was created."), QString());
                    result = false;
                    break;
                }
            }
        } else {
            error.Set(QStringLiteral("Error occurred during Kelsmor execution."),
                      pchName + QStringLiteral(" was not created."), QString());
        }
    }
    // The branches above set result instead of returning, so this clean-up is also reached after a
    // failed copy, run or fit.
    QFile::remove(k + a);
    QFile::remove(k + b + QStringLiteral(".agf"));
    return result;
}

bool RunZodForPunch(TRorazodLCC& lcc, const QString& resultDir, int runNo, const TLccRunContext& run,
                    TLccErrorState& error)
{
    // Clearing comes first, so every failure below leaves the component without model text rather
    // than with that of an earlier run.
    lcc.DataString.clear();
    error.Clear();
    const QString b = LccModelBaseName(lcc.Id);
    if (b.isEmpty()) {
        error.Set(QStringLiteral("The model name \"") + lcc.Id + QStringLiteral("\" names no file."), QString(),
                  QStringLiteral(" Please give the line/cable a model name."));
        return false;
    }
    const QString c = LccCaseFolder(resultDir, runNo);
    const QString n = c + b + QStringLiteral(".pch");
    const QString dat = FindCaseFile(c, b + QStringLiteral(".dat"));
    if (!QFileInfo::exists(dat)) {
        error.Set(QStringLiteral("DAT file is missing."), QString(), QString());
        return false;
    }
    // An old punch left here would pass the data test below if the engine ended without writing a
    // new one.
    QFile::remove(FindCaseFile(c, b + QStringLiteral(".pch")));

    // This snapshot has to be taken before the engine starts; the clean-up at the end spares every
    // name in it.
    const std::set<QString> before = ScratchFiles(c);
    const QString command = run.Settings.Zod_Cmd;
    QString folder = c;
    // The runner gets the folder without its closing delimiter: "/res/3/" becomes "/res/3". The
    // size test keeps a bare "/" whole.
    if (folder.size() > 1)
        folder.chop(1);
    bool result = false;
    // Testing for the program first allows a message that names the setting, and for types 0 and 1
    // a hint at the internal calculation.
    if (!EngineCommandFound(command)) {
        const int type = lcc.LCCData.ModelType;
        error.Set(EngineNotFoundMessage(command), EngineSettingHint(),
                  type == 0 || type == 1
                      ? QStringLiteral("With \"Internal calculation\" checked, Bergeron and PI models are made "
                                       "without Zod.")
                      : QString());
    } else if (!run.Programs.RunEngineProcess(command, ExtractFileName(dat), folder, true, run.Settings.Zebhidden,
                                              true)) {
        // The ending tells a run that started and failed, reported with material from its listing,
        // from the other cases, which are reported as a problem with the command.
        const TEngineEnding& end = run.Programs.LastEnding();
        if (end.Started && end.Failed())
            // It ran and failed: what it left is no model.
            error.Set(QStringLiteral("Zod failed on the data case of this model: ") + end.What(),
                      QStringLiteral("(") + dat + QStringLiteral(")"),
                      end.Report(12, FindCaseFile(c, b + QStringLiteral(".lis"))).mid(1).join(QLatin1Char('\n')));
        else
            error.Set(
                QStringLiteral("An error occurred while executing Zod to generate an include file for this model."),
                QStringLiteral("(") + command + QStringLiteral(")"),
                QStringLiteral("Please verify that the Zod command you have specified in Tools/Options exists."));
    } else if (lcc.LCCData.ModelType == 3) {
        // For type 3 the engine's product is the fitter's input, so the punch n exists only after
        // RunKelsmor has succeeded.
        const QString aft = FindCaseFile(c, b + QStringLiteral(".aft"));
        if (HasData(aft))
            result = RunKelsmor(n, run, error);
        else
            error.Set(QStringLiteral("Error occurred during Zod simulation."),
                      c + b + QStringLiteral(".aft") + QStringLiteral(" was not created."), QString());
    } else if (HasData(FindCaseFile(c, b + QStringLiteral(".pch")))) {
        result = true;
    } else {
        error.Set(QStringLiteral("Error occurred during Zod simulation."), n + QStringLiteral(" was not created."),
                  QString());
    }
    if (result) {
        try {
            // The punch is looked up again because its extension may be in other letters than
            // those of n.
            const QString path = FindCaseFile(c, b + QStringLiteral(".pch"));
            const QByteArray punch = ReadBoundedFile(path, kMaxPunchFileBytes, "punch file");
            // The engine's model passes the gate a model made here passes.
            const TDataFault fault = CheckEnginePunch(lcc.LCCData.ToSectionRecord(), punch);
            if (fault) {
                // A fault row above 0 is reported as a line of the punch file; otherwise only the
                // path is given.
                error.Set(QStringLiteral("The model Zod made of section ") + lcc.Id + QStringLiteral(" is refused: ") +
                              QString::fromStdString(fault.Message) +
                              (fault.Row > 0 ? QStringLiteral(" (line %1 of %2).").arg(fault.Row).arg(path)
                                              : QStringLiteral(" (%1).").arg(path)),
                          QString(), QString());
                result = false;
            } else {
                lcc.DataString = PunchTextForModel(lcc, punch);
            }
        } catch (const common::InputTooLarge& e) {
            // A punch over the size limit is reported with the exception's own text, other read
            // failures with a general sentence.
            error.Set(QStringLiteral("Error occurred during Zod simulation."), QString::fromStdString(e.what()),
                      QString());
            result = false;
        } catch (const common::FileReadError&) {
            error.Set(QStringLiteral("Error occurred during Zod simulation."),
                      n + QStringLiteral(" could not be read."), QString());
            result = false;
        }
    }
    // Only what this run made is scratch.
    for (const QString& name : ScratchFiles(c))
        if (!before.count(name))
            QFile::remove(c + name);
    // After a failure the ".dbg" file is left in the case folder.
    if (result)
        QFile::remove(FindCaseFile(c, b + QStringLiteral(".dbg")));
    return result;
}

TLccModelMaking::TLccModelMaking(const TSettings& settings, TOutsideProgram& programs, TProgramStartHost& host,
                                 UiServices& ui, FitServices& fit)
    : settings_(settings), programs_(programs), host_(host), ui_(ui), fit_(fit)
{
}

// Points the shared error state at the run log of this component's circuit, or at none when it has
// no context. Each making method calls it first, since the previous call may have served a
// component of another circuit.
void TLccModelMaking::logInto(const TRorazodLCC& lcc)
{
    CircuitContext* ctx = lcc.Context();
    error_.SetRunLog(ctx ? ctx->RunLog() : nullptr);
}

bool TLccModelMaking::MakeInternalModel(TRorazodLCC& lcc, bool verbose)
{
    logInto(lcc);
    // The rz:: prefix is needed: inside the class the plain name finds this method and hides the
    // free function.
    return rz::MakeInternalModel(lcc, verbose, settings_.ULMFMAvail, fit_, error_);
}

bool TLccModelMaking::MakeLccDataCase(TRorazodLCC& lcc, const QString& resultDir, int runNo)
{
    logInto(lcc);
    // The free MakeLccDataCase does not clear the error, so an old one would otherwise still be
    // readable after a success. The other two functions clear it themselves.
    error_.Clear();
    return rz::MakeLccDataCase(lcc, resultDir, runNo, ui_, error_, PauseMs);
}

bool TLccModelMaking::RunZodForPunch(TRorazodLCC& lcc, const QString& resultDir, int runNo)
{
    logInto(lcc);
    return rz::RunZodForPunch(lcc, resultDir, runNo, TLccRunContext{settings_, programs_, host_}, error_);
}

TLccError TLccModelMaking::GetLccError() const
{
    return TLccError{error_.Message(), error_.Detail(), error_.Hint()};
}

QString TLccModelMaking::HeldModelFault(const TRorazodLCC& lcc)
{
    return rz::HeldModelFault(lcc);
}

} // namespace rz
