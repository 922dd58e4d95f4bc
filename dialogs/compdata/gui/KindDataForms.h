/*
 * Declares the dialogs that add panels to the base data dialog for branches, saturable
 * transformers and the nonlinear diode. The base class holds the logic object; each form creates
 * the matching kind in its constructor and reaches it through a typed accessor. The widgets are
 * public and belong to their Qt parents, so the forms do not delete them.
 */
#pragma once
// The data dialogs of branches and switches, saturable transformers and the
// nonlinear diode: the base dialog with their own panels.
#include "dialogs/compdata/BranchDataLogic.h"
#include "dialogs/compdata/DiodeNDataLogic.h"
#include "dialogs/compdata/SatTrafoDataLogic.h"
#include "dialogs/compdata/gui/CompDataForm.h"

#include <array>

class QComboBox;
class QGridLayout;

namespace rz {

class TBranchDataForm : public TCompDataForm {
public:
    TBranchDataForm(UiServices& ui, CompDataServices services, QWidget* parent);

    // The cast is unchecked. It holds because both constructors pass the base a
    // BranchDataFormLogic or a class derived from it.
    BranchDataFormLogic& Branch() { return static_cast<BranchDataFormLogic&>(Logic()); }
    void ReadState() override;
    void ShowState() override;

    QGroupBox* OutputGroup;
    QComboBox* cbOutput;
    QCheckBox* cbOutputFlux;
    QWidget* DHM96Panel;
    std::array<QCheckBox*, 6> cbDHM96;
    QLabel* lDHM96mat;
    QComboBox* cbDHM96mat;
    QLineEdit* leDHM96file;
    QPushButton* btnDHM96file;

protected:
    // For derived forms, whose logic must derive from BranchDataFormLogic.
    TBranchDataForm(std::unique_ptr<BranchDataFormLogic> logic, QWidget* parent);

private:
    void build();
    bool editsSwitch();
    void showRowHelp(int row);
};

// A branch dialog with a transformer panel on top. The per-winding arrays run primary, secondary,
// tertiary.
class TSatTrafoDataForm : public TBranchDataForm {
public:
    TSatTrafoDataForm(UiServices& ui, CompDataServices services, QWidget* parent);

    SatTrafoDataFormLogic& Trafo() { return static_cast<SatTrafoDataFormLogic&>(Logic()); }
    void ReadState() override;
    void ShowState() override;
    void PageChanging() override;

    void CouplingChange(int winding);
    void Leg3Click();
    void Wind3Click();
    void NumWindingsChange();
    void PhaseShiftEditExit(int winding);

    QGroupBox* SatTrafoPanel;
    QLineEdit* leI0_S;
    QLineEdit* leF0_S;
    QLineEdit* leRm_S;
    QLineEdit* leR0_S;
    QLabel* lR0_S;
    QCheckBox* cb3leg_S;
    QCheckBox* cbRMS_S;
    QCheckBox* cb3wind_S;
    QTableWidget* sgSatTrafo;
    QWidget* CouplPhaseShiftPanel;
    std::array<QComboBox*, 3> cbCoup;
    std::array<QLineEdit*, 3> ePhaseShift;
    std::array<QComboBox*, 3> cbPhaseShift;  // the primary's is null
    QWidget* pNumWindings_S;
    QComboBox* cbNumWind_S;

private:
    // Refreshes the transformer panel without touching the widgets of the base forms.
    void showPanel();
};

// Stands directly on the base dialog, not on the branch form, so it has an output list of its own.
class TDiodeNDataForm : public TCompDataForm {
public:
    TDiodeNDataForm(UiServices& ui, CompDataServices services, QWidget* parent);

    DiodeNDataFormLogic& Diode() { return static_cast<DiodeNDataFormLogic&>(Logic()); }
    void ReadState() override;
    void ShowState() override;

    void KindChange();
    void SnubClick();
    void EchoClick();
    void ViewClick();

    QGroupBox* DiodeNBox;
    QComboBox* DiodeNKind;
    QLabel* lDiodeNOutput;
    QComboBox* DiodeNOutput;
    QCheckBox* cbDiodeNSnubOn;
    QCheckBox* cbDiodeNEchoOn;
    QCheckBox* cbDiodeNExpZnO;
    QPushButton* ViewDiodeN;
};

} // namespace rz
