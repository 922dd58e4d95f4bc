#pragma once
// The data dialog of a group without its widgets: the component data dialog
// with the group's name, a "Protect" box and, when the group's data use
// pages, one tab of data per page text line.
#include "dialogs/compdata/CompDataLogic.h"
#include "dialogs/compdata/PasswordLogic.h"

#include <QStringList>

#include <vector>

namespace rz {

class GroupDataFormLogic : public CompDataFormLogic {
public:
    GroupDataFormLogic(UiServices& ui, CompDataServices services, PasswordPrompt& prompt, TMasterPassword master);

    void LoadForm(bool withData, bool withNodes) override;
    bool StoreForm() override;

    // Before the tab changes: every row of the page grid is stored; false
    // (the tab stays) at the first that fails.
    bool TabChanging();
    // After the change: the grid shows the items of page `tab`.
    void FillPage(int tab);
    // A mouse press on "Protect".
    void ProtectBoxMouseDown();
    // "&Edit definitions" is enabled only while the box is hidden or unchecked.
    bool DefinitionsEnabled() const { return ProtectedEditEnabled(ProtectChecked, ProtectVisible); }
    // A row of the page grid whose item follows the enclosing group cannot
    // be chosen (1-based rows); such a value shows in lime.
    bool PageRowInherited(int row) const;
    // The page grid's menu holds back like the data grid's: it opens only
    // after the first mouse release in the grid.
    void PageGridMouseUp() { DataGridMouseUp(); }
    bool PageMenuAllowed() const { return DataMenuAllowed(); }
    // "Copy all", "Paste sequence" and "Paste by name" on the rows of the
    // current tab; rows that follow the enclosing group keep their value.
    QString PageCopyClick() const;
    void PagePasteSequenceClick(const QString& clipboard);
    void PagePasteByNameClick(const QString& clipboard);

    bool Paged = false;
    QStringList Tabs;
    int Tab = 0;
    std::vector<GridRow> PageRows;  // DATA, UNIT, VALUE
    std::vector<int> PageItems;     // the data item of each row
    bool ProtectChecked = false;
    bool ProtectVisible = true;
    QString GroupName;

private:
    bool storePage();
    void keepInherited(const std::vector<GridRow>& before);

    PasswordPrompt& prompt_;
    TMasterPassword master_;
};

} // namespace rz
