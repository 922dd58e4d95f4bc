/*
 * Checks what was typed in the select dialog before it becomes a choice: Ok parses the order text,
 * reports one that does not parse, and otherwise fills the caller's SelectChoice.
 */
#include "dialogs/groups/SelectLogic.h"

#include "services/MsgBoxes.h"

namespace rz {

QString NotAnIntegerMessage(const QString& text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

bool ReadInteger(const QString& text, int& value)
{
    // A text such as "12a", an empty text or a number beyond the int range fails, and value then
    // keeps what it held.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        value = v;
    return ok;
}

void SelectFormLogic::Load(const QStringList& orders, const QStringList& names)
{
    Orders = orders;
    Names = names;
    OrderText = orders.isEmpty() ? QString() : orders.first();
    NameText = names.isEmpty() ? QString() : names.first();
}

bool SelectFormLogic::Ok(UiServices& ui, SelectChoice& choice) const
{
    int order = 0;
    if (!ReadInteger(OrderText, order)) {
        ShowError(ui, NotAnIntegerMessage(OrderText));
        return false;
    }
    choice.Order = order;
    choice.Name = NameText;
    choice.ByName = ByName;
    choice.ByOrder = ByOrder;
    return true;
}

} // namespace rz
