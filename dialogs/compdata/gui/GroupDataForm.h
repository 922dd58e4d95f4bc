#pragma once
// The data dialog of a group: the component data dialog with the group's
// name, a "Protect" box and, when its data use pages, a tab per page.
#include "dialogs/compdata/gui/CompDataForm.h"
#include "dialogs/compdata/GroupDataLogic.h"

class QTabBar;

#include <functional>

namespace rz {

class TGroupDataForm : public TCompDataForm {
public:
    TGroupDataForm(UiServices& ui, CompDataServices services, PasswordPrompt& prompt, TMasterPassword master,
                   QWidget* parent);

    GroupDataFormLogic& Group() { return static_cast<GroupDataFormLogic&>(Logic()); }
    void ReadState() override;
    void ShowState() override;
    // A mouse press on "Protect".
    void ProtectBoxMouseDown();
    // The user picks another tab; false when a value could not be stored
    // (the tab stays).
    bool ChangeTab(int tab);
    // The page grid's menu items.
    void PageCopyClick();
    void PagePasteSequenceClick();
    void PagePasteByNameClick();

    QTabBar* tcPageControl;
    QTableWidget* sgPageData;
    QGroupBox* GroupBox;
    QLineEdit* leGroupName;
    QLineEdit* leGroupUseAs;
    QCheckBox* ProtectBox;
    QMenu* PageMenu;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showPage();
    void readPage();
};

class CompEditors;

// Registers the group data dialog (kind 38) with a circuit's component
// editors: `askPassword` is the password prompt, `master` the configured
// master value at the time the dialog opens. `modal` replaces exec() when
// given (tests drive the open dialog).
void RegisterGroupDataDialog(CompEditors& editors, UiServices& ui, CompDataServices services,
                             std::function<QWidget*()> parent, std::function<QByteArray(bool)> askPassword,
                             std::function<TMasterPassword()> master,
                             std::function<bool(TGroupDataForm&)> modal = {});

} // namespace rz
