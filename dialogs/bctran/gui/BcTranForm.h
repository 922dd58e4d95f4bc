#pragma once
// The BCTRAN transformer's data dialog: structure, ratings and factory
// tests of a working copy, the magnetising curves on the chart window or on
// the clipboard, ".bct" import and export, the engine run that makes the
// model, and on OK the question whether a changed model is made now.
#include "dialogs/compdata/CompDataServices.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QWidget;

namespace rz {

class CompEditors;
class TBctranRun;
class TRorazodBCTRAN;
class UiServices;

class TBcTranForm : public QDialog {
public:
    TBcTranForm(UiServices& ui, TBctranRun& run, CompDataServices services, QWidget* parent = nullptr);
    ~TBcTranForm() override;

    // The power frequency new components start with, and the folder of
    // ".bct" files.
    double DefaultFreq = 50;
    QString BctFileDir;
    // Replaces exec() when set (tests drive the shown dialog).
    std::function<bool(TBcTranForm&)> Modal;

    // Edits obj (a working copy) in place; true on OK.
    bool OpenBCTRAN(TRorazodBCTRAN& obj);

    // Handlers.
    void cbNumPhasesChange();
    void cbNumWindingsClick();
    void CouplClicked(int which);
    void cbTypeOfCoreChange();
    bool OKBtnClick();
    bool RunBtnClick();
    void bViewBtnClick();
    void bCopyBtnClick();
    void bImportClick();
    bool bExportClick();
    void CapAngleBtnClick();

    // The working copy, and whether its data differ from those it opened with.
    TRorazodBCTRAN* Op() const { return op_; }
    bool DataChanged() const;
    // The lines Copy put on the clipboard last.
    QStringList PointsMemo;

    QComboBox *cbNumPhases, *cbNumWindings, *cbTypeOfCore;
    QLineEdit *eFreq, *eName;
    QCheckBox *cbOutputAR, *cbAutoAdd;
    QWidget *PanelHV, *PanelLV, *PanelTV;
    QLabel* VoltLabel;
    QLineEdit *eUrH, *eUrL, *eUrT, *ePowH, *ePowL, *ePowT;
    QComboBox *cbCoupH, *cbCoupL, *cbCoupT, *cbPhaseShiftL, *cbPhaseShiftT;
    QLabel* PhaseShiftLabel;
    QCheckBox *cbExtNeutral, *cbAutoTrafoByZod;
    QComboBox *cbExcitationAt, *cbConnectAt;
    QCheckBox* cbOZero;
    QRadioButton* rgCoreInside[3];
    QRadioButton* rgViewCopy[3];
    QWidget *PanelOPos, *PanelOZero, *PanelSZero, *pUseRes;
    QTableWidget *sgOpenPos, *sgOpenZero, *sgShortPos, *sgShortZero;
    QCheckBox *cbSZero, *cbOpenDelta, *cbUseRes;
    QLineEdit *eRP, *eRS, *eRT;
    QLabel* lRT;
    QPushButton *OKBtn, *RunBtn, *CancelBtn, *ViewBtn, *CopyBtn, *bImport, *bExport, *HelpBtn, *EditDefinitionsBtn,
        *CapAngleBtn;
    QCheckBox* cbHide;
    QLineEdit *eHide, *OrderEdit, *LabelEdit, *EditComment;

private:
    void SetDefaults();
    void SetupGrids();
    void FillControls();
    bool ReadControls();
    // The working copy's test data as a model would be made of them; false,
    // after the message naming the field and with the focus on it, when they
    // are refused.
    bool checkData();
    void FillPhaseShifts(QComboBox* box, int primary, int winding);
    bool SaveBctFile(const QString& defaultName);
    int coreInside() const;
    int viewCopy() const;
    QString resultFolder() const;

    UiServices& ui_;
    TBctranRun& run_;
    CompDataServices services_;
    TRorazodBCTRAN* op_ = nullptr;
    std::unique_ptr<TRorazodBCTRAN> old_;
    QString hdrTitle_;
    QLabel* coreLabel_;
};

// Registers the dialog for kind 39 in a circuit's component editors;
// `prepare` sets up each new window (default frequency, file folder).
void RegisterBctranDialog(CompEditors& editors, UiServices& ui, TBctranRun& run, CompDataServices services,
                          std::function<QWidget*()> parent, std::function<void(TBcTranForm&)> prepare = {},
                          std::function<bool(TBcTranForm&)> modal = {});

} // namespace rz
