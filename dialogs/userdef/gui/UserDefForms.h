/*
 * Three Qt dialogs build on TCompDataForm, each adding its own widgets and a typed accessor to the
 * logic object that the base returns from Logic(). All three override ReadState and ShowState, and
 * also eventFilter, through which a form can see events meant for its child widgets. The single
 * widgets are public raw pointers without an initialiser, so none may be used before it has been
 * assigned.
 */
#pragma once
// The forms of the user-specified, additional-cards and control-system
// dialogs. Each shows its logic object's state and forwards the user's
// actions.
#include "dialogs/compdata/gui/CompDataForm.h"
#include "dialogs/compdata/gui/FormKit.h"
#include "dialogs/userdef/UserDefLogic.h"

#include <array>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;

namespace rz {

class TUSPDataForm : public TCompDataForm {
public:
    TUSPDataForm(UiServices& ui, CompDataServices services, PasswordPrompt& prompt, TMasterPassword master,
                 QWidget* parent);
    // The cast is unchecked, so the logic object behind this form must be a USPDataFormLogic; with
    // any other type the behaviour is undefined.
    USPDataFormLogic& Usp() { return static_cast<USPDataFormLogic&>(Logic()); }
    void ReadState() override;
    void ShowState() override;
    void ProtectBoxMouseDown();
    void USPEditBtnClick();

    QGroupBox* UserSpecGroup;
    QLineEdit* NameEdit;
    QPushButton* EditBtn;
    QCheckBox* EmptyBox;
    QCheckBox* UspParamsBox;
    QCheckBox* Usp3ph5Box;
    formkit::ChoiceGroup rgMethod;
    QCheckBox* ProtectBox;

protected:
    // Qt calls this for objects on which the form was installed as event filter; returning true
    // stops the event from reaching the watched object.
    bool eventFilter(QObject* watched, QEvent* e) override;
};

class TAdditionalDataForm : public TCompDataForm {
public:
    TAdditionalDataForm(UiServices& ui, CompDataServices services, QWidget* parent);
    AdditionalDataFormLogic& Cards() { return static_cast<AdditionalDataFormLogic&>(Logic()); }
    void ReadState() override;
    void ShowState() override;
    void CaretMoved();
    void AdditionalEditClick();

    QPlainTextEdit* mMemo;
    QComboBox* cbCard;
    QLabel* pPosition;
    QPushButton* AdditionalEdit;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

class TTACSDataForm : public TCompDataForm {
public:
    TTACSDataForm(UiServices& ui, CompDataServices services, QWidget* parent);
    TACSDataFormLogic& Tacs() { return static_cast<TACSDataFormLogic&>(Logic()); }
    void ReadState() override;
    void ShowState() override;
    void ShowTransferFunction();

    QGroupBox* FortranGroup;
    QPlainTextEdit* mFortran;
    QGroupBox* CouplingGroup;
    QComboBox* cbDREL_OutKind;
    formkit::ChoiceGroup rgDREL_OUT92;
    QWidget* UMPanel;
    QComboBox* cbVariable;
    QSpinBox* udMachine;
    QLabel* SMNote;
    QTabWidget* pcInput;
    QWidget* InputSheet;
    QWidget* TransferSheet;
    // The braces start all five entries as null, unlike the plain pointers around them, which
    // start indeterminate.
    std::array<QComboBox*, 5> cbSign{};
    QLabel* lFixedLo;
    QLabel* lFixedHi;
    QLabel* lNumerator;
    QLabel* lBar;
    QLabel* lDenominator;
    // The preview drawn offscreen (for a look at it without the dialog).
    QWidget* TransferView() const { return TransferSheet; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showCoupling();
};

} // namespace rz
