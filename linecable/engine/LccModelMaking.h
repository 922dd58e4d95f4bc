#pragma once
// Making the model of a line/cable component: inside the program by model
// type, or through the engine (the constants data case, the engine's punch
// file and, for the Noda model, the Kelsmor fitter on the engine's fitting
// data). The circuits get one model maker from the program; its last error
// goes into the run log of the circuit whose component failed.
#include "linecable/engine/LccEngine.h"
#include "linecable/model/LCCComponent.h"

#include <QString>

namespace rz {

class FitServices;
class TOutsideProgram;
class TProgramStartHost;
class TSettings;
class UiServices;

// The file `name` of `folder` (ending in a delimiter) as the folder spells
// it, its extension in any letter case; folder + name when there is none.
QString FindCaseFile(const QString& folder, const QString& name);

// The model of the section's model type made inside the program into the
// component: Bergeron (model text, modal transformation, losses and travel
// times), PI (model text and matrices), JMarti and Semlyen (the fit's model
// text), ULM (fitted data and its text, as a data text when the engine has
// the ULM foreign model). Each fit's own result; a Noda section fails with
// an error, since only the engine makes that model.
bool MakeInternalModel(TRorazodLCC& lcc, bool show, bool ulmFMAvail, FitServices& services, TLccErrorState& error);

// What the engine and the fitter runs use.
struct TLccRunContext {
    const TSettings& Settings;
    TOutsideProgram& Programs;
    TProgramStartHost& Host;
};

// Runs the engine on the case C + b + ".dat" and takes its punch file into
// the component's model text (a Noda case's fitting data goes through the
// fitter first). The model text is empty after a failure. The "*.bin" and
// "*.tmp" files the run made in C are deleted whatever the result; files
// that were there before stay.
bool RunZodForPunch(TRorazodLCC& lcc, const QString& resultDir, int runNo, const TLccRunContext& run,
                    TLccErrorState& error);

// Runs the Kelsmor fitter, in its own folder, on the fitting data beside the
// punch file pchName and brings its punch file (and its fitting output as
// C + b + ".agf") back. The fitter's copies of its input and output are
// removed afterwards on every path.
bool RunKelsmor(const QString& pchName, const TLccRunContext& run, TLccErrorState& error);

// The model maker of the program's circuits.
class TLccModelMaking : public TLCCModelMaker {
public:
    TLccModelMaking(const TSettings& settings, TOutsideProgram& programs, TProgramStartHost& host, UiServices& ui,
                    FitServices& fit);

    bool MakeInternalModel(TRorazodLCC& lcc, bool verbose) override;
    bool MakeLccDataCase(TRorazodLCC& lcc, const QString& resultDir, int runNo) override;
    bool RunZodForPunch(TRorazodLCC& lcc, const QString& resultDir, int runNo) override;
    TLccError GetLccError() const override;
    QString HeldModelFault(const TRorazodLCC& lcc) override;

    // The pause after writing a data case (ms).
    int PauseMs = 400;

private:
    // Errors go to the run log of the component's circuit.
    void logInto(const TRorazodLCC& lcc);

    const TSettings& settings_;
    TOutsideProgram& programs_;
    TProgramStartHost& host_;
    UiServices& ui_;
    FitServices& fit_;
    TLccErrorState error_;
};

} // namespace rz
