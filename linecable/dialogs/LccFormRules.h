#pragma once
// The show, hide and enable rules of the line/cable data dialog's Model and
// Data pages as one function of the dialog's state: loading the controls and
// every handler apply the whole result, so no order of clicks can leave a
// control in a state the rules do not give.
#include <QString>

#include <cstdint>

namespace rz {

// The line/cable system types as the system-type box lists them.
enum class TLccSysType : int32_t { OverheadLine = 0, SingleCore = 1, Pipe = 2, MatrixImport = 3 };

// The model types of the " Type " group.
enum class TLccModelType : int32_t { Bergeron = 0, PI = 1, JMarti = 2, Noda = 3, Semlyen = 4, ULM = 5 };

// What the rules read: the choices and check boxes as the user left them.
struct TLccFormState {
    TLccSysType SysType = TLccSysType::OverheadLine; // the section's system type less 1
    bool CableConstants = false;                     // "Cable Constants"
    bool InternalCalc = false;                       // "Internal calculation"
    TLccModelType ModelType = TLccModelType::Bergeron;
    bool Metric = true;          // "Units": "&Metric"
    bool Transposed = false;     // "Tra&nspose"
    bool AddG = false;           // "Add G [&S/m]" checked
    bool AddC = false;           // "Add C [&F/m]" checked
    bool PipeInfinite = false;   // infinitely thick pipe
    bool DefaultFitting = false; // "Use default fitting"
    bool AutoBundling = false;   // "&Auto bundling"
    bool Template = false;
    bool Hide = false;
    bool PiHomogenous = false;
    bool PiNCROS = false;
    bool PiStandAlone = false;
};

// What the controls show. Names follow the form's controls.
struct TLccFormView {
    // The state the rules settle on: internal calculation unchecks "Cable
    // Constants", and without it "Matrix Import" falls back to "Overhead Line".
    TLccSysType SysType = TLccSysType::OverheadLine;
    bool CableConstantsChecked = false;
    int32_t SysTypeEntries = 3; // 4 with internal calculation

    // Model page
    bool gbPipe = false;
    bool SnakingBox = false;
    bool AddGBox = false, AddCBox = false;
    bool LinePanels = false;   // LineDataPanel and LinePanel
    bool CablePanels = false;  // CableDataPanel and CablePanel
    bool ImportPanels = false; // ImportDataPanel and ImportPanel
    bool SRhoEnabled = false;
    QString LengthLabel;
    bool NodaEnabled = false, SemlyenEnabled = false, UlmEnabled = false;
    bool GroundsEnabled = false; // CoreGround, SheathGround, ArmorGround
    bool CableConstantsEnabled = false;
    bool RunBtn = false;
    bool gbMoM = false, cbPollaczek = false, cbGroundCap = false;
    bool ModelDataGrp = false, Bergeron_CP = false, Pi_CCPanel = false, Pi_LinePanel = false, FreqDep_Panel = false;
    QString FreqMatrixLabel; // empty unless a fitted model type
    bool FreqSS = false;     // FreqSSLabel and FreqSSEdit
    int32_t FittingRows = 0; // C_Last: entries of the fitting table shown
    bool FittingGrp = false;
    bool Trans2Box = false;
    bool cbEmbed = false;
    bool eHide = false;
    bool piIRSEP = false, piRSG = false; // piRSG together with piLabel2
    bool PiStandAloneBoxes = false;      // rgIZPR and rgICPR

    // Data page
    QString PosLabel1, PosLabel2; // the cable position labels
    bool cbPipeInf = false;
    bool cbPipeGroundVisible = false, cbPipeGroundEnabled = false;
    bool PipeCondVisible = false, PipeCondEnabled = false; // lPipeCond, ePipeCond
    bool PipeCapVisible = false, PipeCapEnabled = false;   // lPipeCap, ePipeCap
    bool LocGrpEnabled = true;
    bool LocGrpSurfaceForced = false; // LocGrp shows "S&urface"
    bool ePipeR3 = true;
    int32_t LineGridColumns = 8;
};

// The number of entries of the fitting table of a fitted model type (0 for
// Bergeron and PI).
int32_t LccFittingRows(TLccModelType m);

TLccFormView LccFormRules(const TLccFormState& s);

} // namespace rz
