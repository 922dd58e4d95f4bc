#pragma once
// The dialogs of components whose substance is text or control structure:
// the user-specified component (a library text the deck includes), the
// additional cards (free card text put into a chosen section) and the
// control-system devices (input signs, a transfer-function preview, the
// FORTRAN expression and the coupling of control variables to the circuit).
#include "dialogs/compdata/CompDataLogic.h"
#include "dialogs/compdata/PasswordLogic.h"

#include <QStringList>
#include <functional>

namespace rz {

// True when `comp` is a user-specified component (kind 23 or 24) whose
// include name equals the trimmed `name`, letters compared without case.
bool SameUserSpecName(const TRorazodComp* comp, const QString& name);
// The include name of a typed text: the last path component ("/" and "\"
// both separate) without its last extension.
QString IncludeBaseName(const QString& text);

class USPDataFormLogic : public CompDataFormLogic {
public:
    USPDataFormLogic(UiServices& ui, CompDataServices services, PasswordPrompt& prompt, TMasterPassword master);

    void LoadForm(bool withData, bool withNodes) override;
    bool StoreForm() override;

    void UspParamsBoxClick(bool checked);
    void ProtectBoxMouseDown();
    void USPEditBtnClick();
    // "&Edit..." and "&Edit definitions" while "Protect" is unchecked.
    bool EditEnabled() const { return !ProtectChecked; }

    static constexpr int kNameLength = 79;
    static const QStringList& MethodItems();

    bool ProtectChecked = false;
    QString NameText;
    bool EmptyChecked = false;
    bool SendParams = false;
    bool InternalSeq = false;
    bool MethodVisible = true;
    int MethodIndex = 0;
    QByteArray Text;  // the library text being edited

private:
    bool replaceOthers();
    PasswordPrompt& prompt_;
    TMasterPassword master_;
};

class AdditionalDataFormLogic : public CompDataFormLogic {
public:
    using CompDataFormLogic::CompDataFormLogic;

    void LoadForm(bool withData, bool withNodes) override;
    bool StoreForm() override;

    // The caret end moved (click or key release) to character `pos` of the box.
    void MemoCaretMoved(int pos);
    void AdditionalEditClick();

    static const QStringList& SectionItems();
    static QString Ruler();
    // "line:column" of character position `pos` in `text`.
    static QString CaretText(const QString& text, int pos);

    QString CardText;
    int SectionIndex = 0;
    QString PositionText;
};

class TACSDataFormLogic : public CompDataFormLogic {
public:
    using CompDataFormLogic::CompDataFormLogic;

    void LoadForm(bool withData, bool withNodes) override;
    bool StoreForm() override;

    // Texts measured for the fraction bar; the form passes its font's width.
    using TextWidth = std::function<int(const QString&)>;
    void ShowTransferFunction(const TextWidth& width = {});
    // A key released in the data grid.
    void DataGridKeyUp(QChar key, const TextWidth& width = {});
    void cbDREL_OutKindChange(int index);
    void rgDREL_OUT92Click(int index);

    static const QStringList& CouplingItems();
    static const QStringList& VariableItems();
    static const QStringList& SignItems();
    static bool SignedInputs(const QString& kindKey);

    bool FortranVisible = false;
    QString FortranText;
    bool CouplingVisible = false;
    int CouplingIndex = 0;
    bool InternalVisible = false;
    int InternalIndex = 0;  // 0 synchronous, 1 universal machines
    bool UMPanelVisible = false;
    bool SMNoteVisible = false;
    int MachineNumber = 1;
    int VariableIndex = 0;
    bool InputPagesVisible = false;
    bool InputTabVisible = false;
    bool TransferTabVisible = false;
    int ShownTab = 0;  // 0 input control, 1 transfer function
    std::array<int, 5> Signs{};
    int HelpContext = 20404;

    // The preview.
    QString FixedLoText, FixedHiText, Numerator, Denominator, Bar;

private:
    QString cell(int row) const;
};

} // namespace rz
