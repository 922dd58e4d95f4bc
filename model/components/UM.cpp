/*
 * Brings a 36-value data list to 42 values. The tail moves up to make room at items 30 to 33, 37
 * and 38, which take copies of items 9 to 14 when item 6 rounds to 0; the item definitions are
 * then set from the machine's own template, if it loads.
 */
#include "model/components/UM.h"

#include "model/Template.h"

#include <cmath>

namespace rz {

namespace {

void copyItem(TRorazodComp& c, int from, int to)
{
    c.Data.GetItem(to - 1)->Assign(*c.Data.GetItem(from - 1));
}

} // namespace

void TRorazodUM::UpgradeData()
{
    // A list already brought to 42 values returns here, so a second call changes nothing.
    if (DataCount() != 36)
        return;
    SetDataCount(42);
    // From the top down, so no item is overwritten before it is copied.
    for (int i = 36; i >= 33; --i)
        copyItem(*this, i, i + 6);
    for (int i = 32; i >= 30; --i)
        copyItem(*this, i, i + 4);
    if (std::nearbyint(GetDataValue(6)) == 0) {
        for (int i = 9; i <= 12; ++i)
            copyItem(*this, i, i + 21);
        copyItem(*this, 13, 37);
        copyItem(*this, 14, 38);
    }
    const std::unique_ptr<TTemplate> t = LoadOwnTemplate();
    if (!t)
        return;
    for (int d = 1; d <= t->DataCount(); ++d)
        SetDataDefinition(false, d, t->GetData(d));
}

} // namespace rz
