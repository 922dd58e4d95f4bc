#pragma once
// "TYPE94": the data dialog of the type-94 MODELS component without its
// widgets. Beside the common attributes: the element variant (each has a
// support file of its own in the library), the output request, the model
// text with its editor, the record list and the "Protect" box.
#include "dialogs/compdata/CompDataLogic.h"
#include "dialogs/compdata/PasswordLogic.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace rz {

class TRorazodModel;
class TTemplate;

// The windows the dialog hands work to; a missing one disables its button.
struct Type94Services {
    // Edits an 8-bit model text: true on Done with the edited text.
    std::function<bool(QByteArray& text)> EditModelText;
    // Rebuilds a template's definitions from a model text (data only, nodes
    // left alone): false when the user cancelled.
    std::function<bool(const QString& modelText, TTemplate& t)> ModStrToSup;
    // The record dialog on the edited component.
    std::function<void(TRorazodComp& comp)> EditRecord;
    // Asks for a password (confirm: twice); empty when cancelled.
    std::function<QByteArray(bool confirm)> AskPassword;
    std::function<TMasterPassword()> Master;
};

class Type94DataFormLogic : public CompDataFormLogic {
public:
    Type94DataFormLogic(UiServices& ui, CompDataServices services, Type94Services type94);

    static const QStringList& VariantItems();
    static const QStringList& OutputItems();
    // The support file and support name of variant 0..3.
    static QString VariantFile(int variant);
    static QString VariantSupportName(int variant);

    void LoadForm(bool withData, bool withNodes) override;
    bool StoreForm() override;

    void ProtectBoxMouseDown();
    void EditModfile94Click();
    void RecordBtn2Click();
    // The user chose variant `index`. A variant whose support file cannot be
    // read leaves component and choice as they were.
    void Type94TypeClick(int index);

    bool EditEnabled() const { return ProtectedEditEnabled(ProtectChecked, ProtectVisible); }
    bool RecordEnabled() const { return static_cast<bool>(type94_.EditRecord); }

    // --- what the controls show ---
    int VariantIndex = 0;
    int OutputIndex = 0;
    QString ModelName;
    bool ProtectChecked = false;
    bool ProtectVisible = true;

private:
    TRorazodModel& Model() const;
    // Replaces the text of every other component of the circuit that uses
    // the same model name, after asking; false when the user said No.
    bool replaceOthers();

    Type94Services type94_;
};

// The text of `target` with its part between the lines "-- Start header" and
// "-- End header" replaced by that part of `source`; `target` unchanged
// unless both texts hold both markers in order.
QByteArray ExchangeModelHeader(const QByteArray& target, const QByteArray& source);

} // namespace rz
