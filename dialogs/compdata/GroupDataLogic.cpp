/*
 * Holds the state of a group's data dialog, which shows the data either in the base class's single
 * grid or in one grid per page. Loading decides between the two from the items' page numbers and
 * the group's page text. In paged mode a single page's rows exist at a time, so they must be
 * stored before another page is filled. Pastes change only these rows; the component gets them
 * when the tab changes or the form is stored.
 */
#include "dialogs/compdata/GroupDataLogic.h"

#include "model/Groups.h"
#include "services/MsgBoxes.h"

#include <QRegularExpression>

namespace rz {

namespace {

constexpr int kNameLength = 12;

} // namespace

GroupDataFormLogic::GroupDataFormLogic(UiServices& ui, CompDataServices services, PasswordPrompt& prompt,
                                       TMasterPassword master)
    : CompDataFormLogic(ui, std::move(services)), prompt_(prompt), master_(std::move(master))
{
}

void GroupDataFormLogic::LoadForm(bool withData, bool withNodes)
{
    TRorazodComp& c = *EditedComp;
    ProtectChecked = c.IsProtected();
    GroupName = c.Id;

    // DataIndex is 1-based with entry 0 unused. Items whose names agree in the first 12 characters
    // share the row of the first one: names A, B, A give 0, 1, 2, 0.
    DataIndex.assign(size_t(c.DataCount()) + 1, 0);
    QStringList seen;
    size_t next = 1;
    bool anyPage = false;
    for (int i = 1; i <= c.DataCount(); ++i) {
        const TData* d = c.GetData(i);
        anyPage = anyPage || d->Page > 0;
        const QString name = d->Name.get().left(kNameLength);
        if (seen.contains(name))
            continue;
        seen << name;
        DataIndex[next++] = i;
    }
    const auto* g = dynamic_cast<const TRorazodGroup*>(&c);
    const QString pageText = g ? g->PageText : QString();
    Paged = anyPage && !pageText.trimmed().isEmpty();
    Tabs.clear();
    if (Paged) {
        Tabs = pageText.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        // Only trailing empty lines are dropped; an empty line in between keeps its tab, so the
        // later tabs still match their page numbers.
        while (!Tabs.isEmpty() && Tabs.last().isEmpty())
            Tabs.removeLast();
        Tab = 0;
        FillPage(0);
    }
    const bool plain = !Paged && c.DataCount() > 0;
    CompDataFormLogic::LoadForm(withData && plain, withNodes);
    if (!plain) {
        DataRows.clear();
        DataGridVisible = false;
    }
    Caption = QStringLiteral("Group: ") + c.Id;
}

// PageRows and PageItems grow together, so the same index leads from a row to its data item.
// Loading is put back to its former value rather than to false, so a call made during a load does
// not end that load's state.
void GroupDataFormLogic::FillPage(int tab)
{
    const bool was = Loading;
    Loading = true;
    TRorazodComp& c = *EditedComp;
    Tab = tab;
    PageRows.clear();
    PageItems.clear();
    for (int i = 1; i <= c.DataCount(); ++i) {
        const TData* d = c.GetData(i);
        if (d->Page != tab)
            continue;
        PageRows.push_back({d->Name, UnitText(*d), c.GetDataText(i)});
        PageItems.push_back(i);
    }
    Loading = was;
}

bool GroupDataFormLogic::PageRowInherited(int row) const
{
    if (row < 1 || row > int(PageItems.size()) || !EditedComp)
        return false;
    const TData* d = EditedComp->GetData(PageItems[size_t(row - 1)]);
    return d && d->Inherited > 0;
}

QString GroupDataFormLogic::PageCopyClick() const { return Paged ? CopyRowsText(PageRows) : QString(); }

void GroupDataFormLogic::PagePasteSequenceClick(const QString& clipboard)
{
    if (!Paged)
        return;
    const std::vector<GridRow> before = PageRows;
    PasteRowsInSequence(PageRows, clipboard);
    keepInherited(before);
}

void GroupDataFormLogic::PagePasteByNameClick(const QString& clipboard)
{
    if (!Paged)
        return;
    const std::vector<GridRow> before = PageRows;
    PasteRowsByName(PageRows, clipboard);
    keepInherited(before);
}

// Runs after a paste has changed the rows and puts back the old value wherever the item is
// inherited.
void GroupDataFormLogic::keepInherited(const std::vector<GridRow>& before)
{
    for (size_t r = 0; r < PageRows.size() && r < before.size(); ++r)
        if (PageRowInherited(int(r) + 1))
            PageRows[r].c2 = before[r].c2;
}

// Stops at the first row that fails; the rows before it stay stored.
bool GroupDataFormLogic::storePage()
{
    TRorazodComp& c = *EditedComp;
    for (size_t r = 0; r < PageRows.size() && r < PageItems.size(); ++r) {
        try {
            if (!c.TrySetDataText(PageRows[r].c2, PageItems[r]))
                return false;
        } catch (const std::exception& e) {
            ShowError(Ui(), QString::fromUtf8(e.what()));
            return false;
        }
    }
    return true;
}

bool GroupDataFormLogic::TabChanging() { return !Paged || storePage(); }

bool GroupDataFormLogic::StoreForm()
{
    bool result = CompDataFormLogic::StoreForm();
    if (Paged && result)
        result = storePage();
    TRorazodComp& c = *EditedComp;
    // Protection and name are written even when storing the data failed. A hidden box stores the
    // group as unprotected.
    c.Protected = ProtectVisible ? ProtectChecked : false;
    c.Id = GroupName;
    return result;
}

// The answer may change the component's password at once, while its Protected flag waits for
// StoreForm.
void GroupDataFormLogic::ProtectBoxMouseDown()
{
    if (!EditedComp)
        return;
    ProtectChecked = ProtectBoxClick(prompt_, *EditedComp, ProtectChecked, master_);
}

} // namespace rz
