/*
 * Declares three dialog classes built on TCompDataForm, which holds the logic object they share
 * with it through Logic(). Each class adds an accessor that casts that object to its own logic
 * type, and overrides ReadState and ShowState as its pair of transfer hooks. The widgets are
 * public raw pointers, so code outside a class can reach them directly. Pointers declared without
 * braces hold no usable value until a constructor assigns them, while the braced arrays start out
 * as nulls.
 */
#pragma once
// The forms of the synchronous, universal and rated-data machine dialogs.
// Each shows its logic object's state and forwards the user's actions.
#include "dialogs/compdata/gui/CompDataForm.h"
#include "dialogs/compdata/gui/FormKit.h"
#include "dialogs/machines/MachineDataLogic.h"
#include "dialogs/machines/TorvaneIDataLogic.h"

#include <array>
#include <vector>

// Forward declarations are enough here because these classes appear below only as pointers.
class QComboBox;
class QLabel;
class QSpinBox;

namespace rz {

class TSMDataForm : public TCompDataForm {
public:
    TSMDataForm(UiServices& ui, CompDataServices services, QWidget* parent);
    // The cast is unchecked, so it holds only while the base was given an SMDataFormLogic; any
    // other logic type would make each access through it undefined.
    SMDataFormLogic& SM() { return static_cast<SMDataFormLogic&>(Logic()); }
    void ReadState() override;
    void ShowState() override;

    QTabWidget* pcSM;
    QWidget *GeneralSheet, *SaturationSheet, *MassesSheet, *OutputSheet;
    QLineEdit *eVolt, *eAngl, *ePShare, *eQShare, *eMachine, *eIf;
    formkit::ChoiceGroup rgTimeConst;
    QCheckBox *cbDelta, *cbType58, *cbParallel, *cbSaturation, *cbQKnown;
    QSpinBox* udTacsOut;
    QGroupBox *gbDSat, *gbQSat;
    std::array<QLineEdit*, 4> eDSat{}, eQSat{};
    QSpinBox *udNumMasses, *udRotor, *udExciter;
    QComboBox* cbUnits;
    QTableWidget *sgMasses, *sgMassOutput;
    std::array<QCheckBox*, 15> cbOutputs{};

protected:
    // Qt calls this only for objects on which the form has been installed as event filter.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showMasses();
    void readMasses();
};

class TUMDataForm : public TCompDataForm {
public:
    TUMDataForm(UiServices& ui, CompDataServices services, QWidget* parent);
    // Same unchecked downcast as SM(), here relying on a UMDataFormLogic in the base.
    UMDataFormLogic& UM() { return static_cast<UMDataFormLogic&>(Logic()); }
    void ReadState() override;
    void ShowState() override;
    void PasteCoilDataBtnClick();

    QTabWidget* pcUM;
    QWidget *GeneralSheet, *MagnetSheet, *StatorSheet, *RotorSheet, *InitSheet;
    QGroupBox* gbRotorCoils;
    QLineEdit *eQ, *eD, *ePolePairs, *eFreq, *eTol, *eMachine;
    formkit::ChoiceGroup rgCoupling;
    // One picture per coupling; only the chosen one is shown.
    std::array<QWidget*, 4> imCoupling{};
    formkit::ChoiceGroup rgSaturation;
    std::array<QLineEdit*, 8> eMagnet{};
    QWidget *pDSat, *pQSat;
    QPushButton* PasteCoilDataBtn;
    QTableWidget *sgStator, *sgRotor, *sgStatorI, *sgRotorI;
    QCheckBox *cbAutomatic, *cbPrediction;
    QGroupBox *gbAutomatic, *gbManual;
    QLineEdit *eOmegm, *eThetam, *eAmplum, *eAnglum;
    QLabel *lAmplum, *lAnglum;
    QComboBox *cbTqout, *cbOmout;
    QCheckBox *cbCurr, *cbThout;

private:
    void showGrids();
    void readGrids();
};

class TTorvaneIDataForm : public TCompDataForm {
public:
    TTorvaneIDataForm(UiServices& ui, CompDataServices services, MachineServices machines, QWidget* parent);
    TorvaneIDataFormLogic& Torvane() { return static_cast<TorvaneIDataFormLogic&>(Logic()); }
    void ReadState() override;
    void ShowState() override;
    // Of the three forms, only this one hooks into the base's page change.
    void PageChanging() override;
    void CopyCoilBtnClick();

    QTabWidget* pcFit;
    QWidget *ModelSheet, *StartSheet, *OutputSheet, *ExciterSheet, *GovernorSheet;
    QComboBox *cbIMFitRotor, *cbSMFitRotor, *cbInertiaUnit;
    QPushButton *IMFitBtn, *CopyCoilBtn, *bUMFitInitF, *bViewExciter, *bViewGovernor;
    QLineEdit *eInertia, *eFBreaker, *eMachine;
    QCheckBox *cbShortTimes, *cbStartRated;
    std::array<QLineEdit*, 5> eStart{};
    QLineEdit *eSlip, *eTorque, *eVoltage, *eAngle, *eField, *eBrkwy;
    formkit::ChoiceGroup rgExciter;
    formkit::ChoiceGroup rgGovernor;
    QComboBox *cbExciterRef, *cbGovernorRef;
    std::array<QLineEdit*, 15> eExciter{};
    QWidget* pDC1;
    QWidget *pG, *pH;
    // Each array needs its own braces; with one pair, the other array would start with
    // indeterminate pointers.
    std::array<QLineEdit*, 14> eG{}, eH{};
    std::array<QCheckBox*, 8> cbOutputs{};

private:
    // Pairs of plain pointers: the vector neither owns the widgets nor deletes them.
    std::vector<std::pair<QWidget*, QWidget*>> rows_;
};

} // namespace rz
