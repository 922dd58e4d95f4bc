/*
 * Keeps the sorted member list, the search text and the selected index of a library chooser in
 * step. Typing and clicking both end in setSearchText, which works out the selection afresh each
 * time, while accept looks only at the search text and never at the selection.
 */
#include "dialogs/library/StdSupportLogic.h"

#include <algorithm>

namespace rz {

StdSupportChooser::StdSupportChooser(QStringList names) : items_(std::move(names))
{
    std::sort(items_.begin(), items_.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
}

void StdSupportChooser::setSearchText(const QString& text)
{
    search_ = text;
    const QString prefix = text.left(128);
    selected_ = -1;
    const int n = int(items_.size());
    // With three items the order tried is 1, 2, 0; a lone item is reached because 1 % 1 is 0.
    for (int k = 1; k <= n; ++k) {
        const int i = k % n;
        if (items_[i].startsWith(prefix, Qt::CaseInsensitive)) {
            selected_ = i;
            return;
        }
    }
}

void StdSupportChooser::clickItem(int index)
{
    if (index < 0 || index >= int(items_.size()))
        return;
    setSearchText(items_[index]);
}

bool StdSupportChooser::accept(QString& name) const
{
    name = search_;
    if (name.isEmpty())
        return false;
    const QString typed = name.trimmed();
    for (const QString& item : items_)
        if (item.compare(typed, Qt::CaseInsensitive) == 0) {
            name = item;
            return true;
        }
    // The exact name was tried first, so a member listed without an extension wins over its ".SUP"
    // namesake.
    const QString withExtension = typed + QStringLiteral(".SUP");
    for (const QString& item : items_)
        if (item.compare(withExtension, Qt::CaseInsensitive) == 0) {
            name = item;
            break;
        }
    return true;
}

} // namespace rz
