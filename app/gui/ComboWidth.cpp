/*
 * Measures the item texts in the box's font and widens the popup view when the box is too narrow.
 */
#include "app/gui/ComboWidth.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QStyle>

namespace rz {

void FitComboDropDownWidth(QComboBox* combo)
{
    if (!combo)
        return;
    const QFontMetrics fm(combo->font());
    int w = 0;
    for (int i = 0; i < combo->count(); ++i)
        w = std::max(w, fm.horizontalAdvance(combo->itemText(i)) + 8);
    // A 200-pixel text gives w = 208: a box of 210 is left alone, one of 150 widens its list.
    if (combo->width() >= w)
        return;
    if (combo->count() > combo->maxVisibleItems())
        w += combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo);
    combo->view()->setMinimumWidth(w);
}

} // namespace rz
