#pragma once
// "TYPE94: ...": the type-94 component's data dialog, the component data
// dialog with the group "Type 94" (variant, output request, model name,
// model editor, record list) and the "Protect" box.
#include "dialogs/compdata/gui/CompDataForm.h"
#include "dialogs/compdata/gui/FormKit.h"
#include "dialogs/models/Type94DataLogic.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace rz {

class TType94DataForm : public TCompDataForm {
public:
    TType94DataForm(UiServices& ui, CompDataServices services, Type94Services type94, QWidget* parent);

    Type94DataFormLogic& Type94() { return static_cast<Type94DataFormLogic&>(Logic()); }
    void ReadState() override;
    void ShowState() override;

    // --- handlers ---
    void ProtectBoxMouseDown();
    void EditModfile94Click();
    void RecordBtn2Click();
    void Type94TypeClick(int index);

    QGroupBox* Type94Group;
    formkit::ChoiceGroup Type94Type;
    QComboBox* cbOutput94;
    QLineEdit* Type94Modfile;
    QPushButton* EditModfile94;
    QPushButton* RecordBtn2;
    QCheckBox* ProtectBox;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

} // namespace rz
