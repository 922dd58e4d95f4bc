#pragma once
// The line/cable data dialog: the Model page (system and model type, the
// standard data, the fitting table, the matrix import panel and the object
// tree), the Data page (conductors and cables, or the imported matrices) and
// the Nodes page. It edits the copy of the component that the circuit's
// component editors hand it; the editors assign that copy back on OK.
#include "linecable/dialogs/LccDialogActions.h"
#include "linecable/dialogs/LccFormRules.h"
#include "linecable/engine/VerifyCases.h"
#include "linecable/model/LCCData.h"

#include <QDialog>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class ILccDataPage;

namespace rz {

class CompEditors;
class TComplexTextFormat;
class TRorazodComp;
class TRorazodLCC;
class TRorazodObject;
class UiServices;

// What the program gives the dialog beyond the circuit: the help window, the
// support-definitions editor and the engine for the verification. A missing
// one leaves its button disabled.
struct TLccDialogServices {
    std::function<void(TRorazodComp& comp)> CompHelp;
    std::function<void(TRorazodComp& comp)> EditDefinitions;
    TVerifyEngineRun EngineRun;
};

class TLCC_DataForm : public QDialog {
public:
    enum Page { ModelPage = 0, DataPage = 1, NodesPage = 2 };

    TLCC_DataForm(UiServices& ui, TComplexTextFormat& complexText, QWidget* parent = nullptr);
    ~TLCC_DataForm() override;

    // Edits `copy` (the working copy) in place; true when the user confirmed
    // with OK, every page then stored into it. `original` is the component
    // in the circuit the copy was made of (the actions compare with it and
    // find its circuit); without one, a snapshot of the copy as opened
    // stands for it.
    bool OpenLCC(TRorazodLCC& copy, TRorazodLCC* original = nullptr);

    // Runs the shown dialog instead of exec() when set (tests); its result
    // is OpenLCC's.
    std::function<bool(TLCC_DataForm&)> Modal;
    // The folder the matrix import's and the ".qlc" files' choices open in.
    QString LineCablesDir;
    // Set before OpenLCC; decides which buttons are enabled.
    TLccDialogServices Services;
    // The engine's power frequency: the verification settings take it.
    double SysFreq = 50;
    // The result folder of the component's own circuit, taken at opening:
    // the dialog's runs write their files there.
    const QString& Path() const { return path_; }
    // The verification settings, reset each time the dialog opens.
    const TVerify& VerifyData() const { return verifyData_; }

    // --- what the buttons and handlers do (public for the tests) ---
    // Stores the active page, then the node names, asks about the model and
    // the name; accepts the dialog when all was correct.
    bool OkBtnClick();
    void RunBtnClick();
    void VerifyBtnClick();
    void ViewBtnClick();
    void ImportBtnClick();
    void ExportBtnClick();
    void DefinitionBtnClick();
    void HelpBtnClick();
    // The button actions while the dialog is open (null otherwise); tests
    // may replace their hooks.
    TLccDialogActions* Actions() const { return actions_.get(); }
    // Changes the page as the user does: refused when the page left fails.
    bool ChangePage(int page);
    bool ValidateCurrentPage();
    bool StoreModelPage();
    bool StoreNodePage();
    void StoreNodeNames();
    void sbMatrixImportClick();
    void ShowMatrixValues(int a);
    TRorazodLCC* WorkingCopy() const { return op_; }
    QTabWidget* Pages() const { return pages_; }
    ILccDataPage* DataPageWidget() const { return dataPage_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void build();
    QWidget* buildModelPage();
    QWidget* buildDataPage();
    QWidget* buildNodesPage();
    void connectHandlers();

    void LCC_DataFormShow();
    void LoadAllControls();
    void FillObjectTree();
    void FillConductorGrid();
    void FillNodeGrid();
    bool LCC_PageChanging(int leaving);
    void LCC_PageChange();
    void eNumPhasesChange();
    void eNumCablesChange();
    void cbInternalCalcClick();
    void ModelTypeClick();
    void SysTypeBoxSelect();
    void CapAngleBtnClick();
    void udMatrixFreqChangingEx(int v);
    // Z or Y chosen: the first frequency's matrix, the frequency box with it.
    void cbMatrixSelectChange();
    // The rules applied to the controls from the state they show now.
    void applyRules();
    TLccFormState readState() const;
    int sysType() const;
    int modelType() const;
    void setSysTypeEntries(int count);
    void fittingTextsFromSection();
    // The actions' view of the controls, and back after an action.
    void fillFields();
    void readBackFields();
    void setActionHooks();
    void enableActionButtons();
    void updateCaption(const QString& name);

    UiServices& ui_;
    TComplexTextFormat& complexText_;
    TRorazodLCC* op_ = nullptr;
    // The component edited (or the snapshot standing for it) and the
    // actions on it, while the dialog is open.
    std::unique_ptr<TRorazodObject> snapshot_;
    std::unique_ptr<TLccDialogActions> actions_;
    QString path_;
    TVerify verifyData_{0};
    bool init_ = false;
    bool checking_ = false;
    bool applying_ = false;
    int lastPage_ = ModelPage;
    int lastMatrixFreq_ = 0;
    const QString hdrTitle_ = QStringLiteral("Line/Cable Data");
    // The texts of the four fitting tables (JMarti, Noda, Semlyen, ULM).
    std::array<QStringList, 4> fitTexts_;
    int cLast_ = 0;

    QTabWidget* pages_ = nullptr;
    ILccDataPage* dataPage_ = nullptr;
    // Model page
    QComboBox* SysTypeBox = nullptr;
    QLineEdit* eNumPhases = nullptr;
    QSpinBox* udPhases = nullptr;
    QLineEdit* eObjectName = nullptr;
    QCheckBox *cbTemplate = nullptr, *AutoBox = nullptr, *SkinBox = nullptr, *SegBox = nullptr, *RealBox = nullptr;
    QButtonGroup* UnitsGrp = nullptr;
    QCheckBox *TransBox = nullptr, *Trans2Box = nullptr;
    QLineEdit* eNumCables = nullptr;
    QSpinBox* UpDown2 = nullptr;
    QButtonGroup* LocGrp = nullptr;
    QGroupBox* LocGrpBox = nullptr;
    QCheckBox *AddGBox = nullptr, *AddCBox = nullptr, *OutputBox = nullptr, *SnakingBox = nullptr;
    QCheckBox *cbCableConstants = nullptr, *cbPollaczek = nullptr, *cbGroundCap = nullptr;
    QLabel *SRhoLabel = nullptr, *FreqLabel = nullptr, *LengthLabel = nullptr;
    QLineEdit *SRhoEdit = nullptr, *FreqEdit = nullptr, *LengthEdit = nullptr;
    QCheckBox *cbLengthInIcon = nullptr, *cbSinglePhase = nullptr, *cbEmbed = nullptr, *cbInternalCalculation = nullptr;
    QGroupBox* ModelTypeBox = nullptr;
    QButtonGroup* ModelTypeGrp = nullptr;
    QGroupBox* ModelDataGrp = nullptr;
    QGroupBox* Bergeron_CP = nullptr;
    QButtonGroup* BergeronChoice = nullptr;
    QWidget *Pi_CCPanel = nullptr, *Pi_LinePanel = nullptr, *FreqDep_Panel = nullptr;
    QLabel *FreqMatrixLabel = nullptr, *FreqSSLabel = nullptr;
    QLineEdit *FreqMatrixEdit = nullptr, *FreqSSEdit = nullptr, *DecadesEdit = nullptr, *PtsDecEdit = nullptr;
    QCheckBox* DefFittingBox = nullptr;
    QGroupBox* FittingGrp = nullptr;
    QTableWidget* FittingGrid = nullptr;
    QCheckBox *cbStandAlone = nullptr, *cbICAP = nullptr;
    QGroupBox *rgIZPR = nullptr, *rgICPR = nullptr;
    std::array<QCheckBox*, 6> izpr_{}, icpr_{};
    QCheckBox *piHomogenous = nullptr, *piNCROS = nullptr, *piIRSEP = nullptr;
    QLineEdit* ePiNPAIS = nullptr;
    QSpinBox* UpDown3 = nullptr;
    QLabel* piLabel2 = nullptr;
    QLineEdit* piRSG = nullptr;
    QCheckBox* cbHide = nullptr;
    QLineEdit* eHide = nullptr;
    QLineEdit *CommentEdit = nullptr, *LabelEdit = nullptr, *OrderEdit = nullptr;
    QPushButton* CapAngleBtn = nullptr;
    QGroupBox* gbMoM = nullptr;
    QWidget* ImportPanel = nullptr;
    QPushButton* sbMatrixImport = nullptr;
    QComboBox* cbMatrixData = nullptr;
    QPlainTextEdit* mMatrixZY = nullptr;
    QTreeWidget* LCCTreeView = nullptr;
    // Data page
    QWidget* ImportDataPanel = nullptr;
    QLineEdit* eMatrixFreq = nullptr;
    QSpinBox* udMatrixFreq = nullptr;
    QComboBox* cbMatrixSelect = nullptr;
    QTableWidget* sgMatrixValues = nullptr;
    // Nodes page
    QTableWidget* NodeGrid = nullptr;
    QTableWidget* ConductorGrid = nullptr;
    // Buttons
    QPushButton *OkBtn = nullptr, *CancelBtn = nullptr, *RunBtn = nullptr, *VerifyBtn = nullptr, *ViewBtn = nullptr,
                *ImportBtn = nullptr, *ExportBtn = nullptr, *DefinitionBtn = nullptr, *HelpBtn = nullptr;
};

// Registers the dialog for kind 37 in a circuit's component editors; one
// window serves every edit. `prepare` sets it up before each use.
void RegisterLccDataDialog(CompEditors& editors, UiServices& ui, TComplexTextFormat& complexText,
                           std::function<QWidget*()> parent, std::function<void(TLCC_DataForm&)> prepare = {},
                           std::function<bool(TLCC_DataForm&)> modal = {});

} // namespace rz
