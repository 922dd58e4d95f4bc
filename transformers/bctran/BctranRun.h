#pragma once
// A BCTRAN transformer's model made by the engine: the data case written
// from the component's test data, the engine run in the result folder and
// the punch file read back as the component's model text. The deck writer
// calls RunBCTRAN for each BCTRAN component before its cards are written; a
// model stays current until a node of the component is renamed or changes
// its first phase.
//
//   TBctranRun run(&ui);
//   run.RunEngine = [&](const QString& file, const QString& folder) {
//       return programs.RunEngineProcess(settings.Zod_Cmd, file, folder, true, settings.Zebhidden, true);
//   };
//   if (!run.RunBCTRAN(comp, resultFolder)) ...
#include <QString>
#include <QStringList>

#include <functional>

namespace rz {

class TRorazodBCTRAN;
class UiServices;

namespace transformers {
class TBctranComponent;
}

class TBctranRun {
public:
    explicit TBctranRun(UiServices* ui) : ui_(ui) {}

    // Starts the engine on the data case `fileName` (no folder) in `folder`
    // and waits for its end; true when it started and was not cancelled.
    std::function<bool(const QString& fileName, const QString& folder)> RunEngine;
    // Whether an engine is named at all; none means no run is tried and a
    // verbose model generation says where to name one.
    std::function<bool()> EngineSet;
    // False when no engine is named; verbose says where to name one and
    // that the built-in solver needs no punch file.
    bool EngineReady(bool verbose) const;

    // The lines of the data case of a transformer, without line ends.
    // Throws ECardFieldError when a value cannot be written (a division by
    // a zero voltage or power).
    static QStringList DataCaseLines(const transformers::TBctranComponent& t);
    // Writes the data case (Windows-1252, CR LF); false after a message,
    // with no file left, when it cannot be written.
    bool WriteDataCase(const transformers::TBctranComponent& t, const QString& datFile);
    // Deletes the engine's outputs of this data case: the files with its
    // folder and base name and the extensions ".dbg", ".lis", ".pch", ".lib".
    static void DeleteRunFiles(const QString& datFile);
    // Writes the data case of `source`, runs the engine in the data case's
    // folder and, when a punch file with data appeared, makes it the model
    // text of `target`. With verbose the outcome is reported. Test data that
    // CheckBctranData refuses make nothing (with verbose, after its message).
    bool GenerateModel(const transformers::TBctranComponent& source, TRorazodBCTRAN& target, const QString& datFile,
                       bool verbose);
    // Brings the model text of obj up to date for its present node names:
    // an engine run in resultFolder (with a trailing separator) when a node
    // was renamed or changed its phase, or when there is no model text yet.
    // The stored node names change only with a new model. False when a run
    // was needed and failed, or the component's name gives no file name.
    bool RunBCTRAN(TRorazodBCTRAN& obj, const QString& resultFolder);

    // The file name a component's name gives its data case: the name
    // without folder and extension; empty when that is no usable name.
    static QString CaseBaseName(const QString& componentName);

private:
    UiServices* ui_;
};

} // namespace rz
