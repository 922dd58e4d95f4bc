#pragma once
// What the hybrid transformer's data dialog does, kept apart from its
// widgets: the state of every control by its name (texts, checks, choices,
// visibility, grids), the transfer of the working copy's record into the
// controls and back with its checks, the rules of the ratings grid and the
// effect of every handler. The window mirrors this state and calls the
// handlers; tests drive it without a screen.
#include "common/DataFault.h"
#include "transformers/hybrid/XfmrComp.h"
#include "transformers/hybrid/XfmrCore.h"
#include "transformers/hybrid/XfmrResistance.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace rz {

class UiServices;

// One grid: cells by column and row, row 0 and column 0 the headings. Cells
// outside the row and column counts are neither written nor read.
struct TXfmrGrid {
    static constexpr int kMax = 12;
    int RowCount = 2;
    int ColCount = 2;
    int Col = 1, Row = 1; // the current cell
    bool Visible = true;
    bool Editable = true;
    int Height = 0; // 0: as laid out
    std::array<int, kMax> Widths{}; // 0: the default width
    std::array<std::array<QString, kMax>, kMax> Cells; // [column][row]

    QString Cell(int c, int r) const;
    void SetCell(int c, int r, const QString& text);
    bool Inside(int c, int r) const { return c >= 0 && r >= 0 && c < ColCount && r < RowCount; }
    // Empties columns c1..c2 of rows r1..r2.
    void Clear(int r1, int r2, int c1, int c2);
};

// The advanced core settings window's controls and rules.
class TXfmrCoreSettings {
public:
    int rgFrolich = 0;
    int rgTypeL = 0;
    QString eNumPoints = QStringLiteral("1");
    QString leLinf = QStringLiteral("0.1");
    bool leLinfEnabled = true;
    bool rbLaUnitsmH = true;
    bool cbLaEstimate = false;
    bool cbFinalSeg = false;
    bool cbOmitZeroSeq = true;
    QString eZeroValue = QStringLiteral("10");
    bool eZeroValueVisible = false;
    bool cbRDampFinalSlope = true;
    QString eDampingValue = QStringLiteral("1e-6");
    bool eDampingValueVisible = false;
    QString leCoreLossHyst = QStringLiteral("0");
    bool leCoreLossHystEnabled = false;
    int cbCoreCurrent = 0;
    int cbCoreFlux = 0;
    bool LaPanelVisible = true;
    bool DesignLaPanelVisible = false;

    static constexpr int kMinPoints = 1;
    static constexpr int kMaxPoints = transformers::kMaxSaturationPoints;

    // Shows the settings of `core` (through `modal`, true on OK) and writes
    // them back on OK. allowSetLa: the leakage is not from the design data.
    bool CoreSettings(transformers::tCore& core, bool allowSetLa, const std::function<bool(TXfmrCoreSettings&)>& modal);

    void rgTypeLClick();
    void cbLaEstimateClick();
    void cbOmitZeroSeqClick();
    void cbRDampFinalSlopeClick();
};

// The dialog's logic on one working copy.
class TXfmrDialogLogic {
public:
    explicit TXfmrDialogLogic(UiServices& ui);
    ~TXfmrDialogLogic();

    // ---- control state, by the controls' names
    std::map<QString, QString> Text;   // edits, labels, button captions
    std::map<QString, bool> Checked;   // check boxes and radio buttons
    std::map<QString, int> Index;      // choice boxes and radio groups (-1: none)
    std::map<QString, bool> Visible;   // controls whose visibility the rules switch
    std::map<QString, bool> Enabled;
    std::map<QString, TXfmrGrid> Grids;
    // Throw std::out_of_range for a name the dialog does not have.
    QString& T(const QString& name) { return Text.at(name); }
    bool& C(const QString& name) { return Checked.at(name); }
    int& I(const QString& name) { return Index.at(name); }
    bool& V(const QString& name) { return Visible.at(name); }
    bool& E(const QString& name) { return Enabled.at(name); }
    TXfmrGrid& G(const QString& name) { return Grids.at(name); }

    // The choice lists of the ratings grid.
    QStringList ConnItems;       // cbConn
    QStringList PhaseShiftItems; // cbPhaseShift, as FillPhaseShifts left it
    // Where a choice box was placed: the cell it covers.
    struct TBoxPlace {
        bool shown = false;
        int col = 0, row = 0;
        int item = -1; // the item selected
    } ConnBox, PhaseShiftBox;

    // ---- form state
    int Page = 0; // 0 inductance, 1 resistance, 2 capacitance, 3 core
    int vt = 0;   // picture kind: 1 winding, 2 tank, 3 core
    bool Modified = false;
    bool FUpdating = false;
    bool FPreventContext = false;
    QString FocusedGrid; // "sgOpenPos", "sgOpenZero" or empty
    // The value the last model build refused, none otherwise; FocusControl
    // is its control (its grid's current cell set to it).
    TDataFault Refused;
    QString FocusControl;
    std::array<double, 5> Uph{}; // 1..4
    std::array<double, 5> Upw{}; // 0..4
    QString HdrTitle = QStringLiteral("Hybrid transformer ");
    QString Caption;
    int16_t CapAngle() const;

    // ---- settings and services
    double SysFreq = 50;
    QString BctFileDir;
    // Shows the modal dialog on the working copy; true on OK. Unset: the
    // dialog closes with Cancel.
    std::function<bool(TXfmrDialogLogic&)> Modal;
    // The advanced core settings window (modal, true on OK).
    std::function<bool(TXfmrCoreSettings&)> CoreSettingsModal;
    TXfmrCoreSettings CoreSettingsState;
    // The chart window: curves, bottom and left axis titles.
    std::function<void(const std::vector<transformers::TXfmrCurve>&, const QString&, const QString&)> ShowChart;
    // The picture and typical-values windows (shown without blocking).
    std::function<void()> ShowViewForm, ShowTypicalForm;
    // Component help and the support-definition editor (unset: disabled).
    std::function<void(TRorazodComp&)> CompHelp, EditDefinitions;
    // Long fits: the user's stop and the evaluation count.
    transformers::TFitHooks FitHooks;

    // ---- the working copy
    TRorazodXFMR* Op() const { return op_.get(); }
    const TRorazodXFMR* Old() const { return old_; }

    // Edits `obj` through a clone; true on OK (obj then holds the clone's content).
    bool OpenXFMR(TRorazodXFMR& obj);
    // Takes a working copy of `obj` without showing anything (OpenXFMR's
    // steps before the window is shown); Close frees it.
    void Begin(TRorazodXFMR& obj);
    // OK: the new mark cleared, the rebuild mark set when the model data
    // changed, obj takes the copy. Then or on Cancel the copy is freed.
    void Finish(bool ok);

    void SetDefaults();
    void SetupGrids();
    void FillControls();
    void ShowViewPictures();
    void ShowTypicalGroup();
    bool ReadAndCheck();
    bool CheckConnections();
    bool CheckZigzagShift(const QString& text);
    // The phase shifts offered by the primary's and the winding's letters.
    static QStringList PhaseShiftChoices(const QString& primary, const QString& winding);
    void FillPhaseShifts(const QString& primary, const QString& winding);
    void pcXFMRChanging();
    // Changes the data page (the page-change synchronisation first).
    void SetPage(int page);

    // ---- handlers
    void cbNumPhasesChange();
    void cbNumWindingsChange();
    void cbTypeOfCoreChange();
    void cbLBasedOnChange();
    void cbRBasedOnChange();
    void cbCBasedOnChange();
    void cbCoreBasedOnChange();
    // A right click on "Res." (1), "Cap." (2) or "Core" (3).
    void BasedOnContextPopup(int group);
    // sender: "cbLTypeOfWinding" or "cbCTypeOfWinding".
    void cbTypeOfWindingChange(const QString& sender);
    void ViewClick(int tag);
    void TypicalClick();
    void cbLZeroAvailClick();
    void cbRZeroAvailClick();
    void cbCoreZeroAvailClick();
    void cbAverageCurrClick();
    void cbRFreqDepClick();
    void cbCoreMaterialChange();
    void cbLTypicalVisibleClick();
    void cbRTypicalVisibleClick();
    void cbCTypicalVisibleClick();
    void cbCoreTypicalVisibleClick();
    // byUser: the user ticked the box (FillControls only shows or hides).
    void cbBILavailClick(bool byUser = true);
    void cbCouplingRatioAvailClick(bool byUser = true);
    void cbInitializeCoreClick();
    void cbIndividualCoreClick();
    void cbHideClick();
    void sgClick(const QString& grid);
    void bCoreTestReportInsertClick();
    void bCoreTestReportDeleteClick();
    // button 1..4; left: the left mouse button.
    void SeqBtnMouseDown(int button, bool left);
    void bRDefLengthClick();
    // which 1: "View R(f)", 2: "View -L(f)". False when nothing was shown.
    bool bViewRfClick(int which);
    bool bViewFiClick();
    void cbCoreSettingsClick();
    void CapAngleBtnClick();
    void eSrPExit();
    void HelpBtnClick();
    void bEditDefinitionsClick();
    // True when the dialog may close with OK.
    bool OKBtnClick();
    bool BuildModel(bool build);
    // Ratings grid: true when the move to (c, r) is allowed.
    bool sgRatingsConnectionsSelectCell(int c, int r);
    void cbConnChange(const QString& letter);
    void cbPhaseShiftChange(const QString& item);
    void bImportClick();
    void bExportClick();
    // Writes the working copy's record; asks for the file when fileName is
    // empty. True when the whole record was written.
    bool SaveXfrFile(QString& fileName, const QString& name);

private:
    void declare();
    void basedOnPanels(const char* group, const char* design, const char* test, const char* typical);
    void readOpenPoints(const QString& grid, std::array<transformers::tOpenCirRec, 9>& pts, uint8_t& count,
                        bool check, bool average);
    void fillOpenPoints(const QString& grid, const std::array<transformers::tOpenCirRec, 9>& pts, int count,
                        bool average);
    void setRatingsEditable();
    // The pair reactances the typical capacitances derive from; false when
    // they cannot be formed and the capacitances are not typical.
    bool typicalPairReactances(const transformers::tXFMR& x, std::array<double, 6>& X);
    // "lRfFitError": the resistance fit's errors against its law.
    void showRfFitErrors(const transformers::TRfFitReport& report);
    int windings() const;
    int pairs() const { return windings() * (windings() - 1) / 2; }

    UiServices& ui_;
    std::unique_ptr<TRorazodXFMR> op_;
    TRorazodXFMR* old_ = nullptr;
};

} // namespace rz
