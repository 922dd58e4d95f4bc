#include "app/shell/ObjectOrder.h"

#include "model/Objects.h"

#include <algorithm>
#include <vector>

namespace rz {

bool ApplyOrderCommand(TRorazodObjectList& level, const TRorazodCustomList& selection, OrderCommand cmd)
{
    std::vector<TRorazodObject*> order;
    order.reserve(size_t(level.Count()));
    for (int i = 0; i < level.Count(); ++i)
        order.push_back(level.GetItem(i));
    const std::vector<TRorazodObject*> before = order;

    auto selected = [&selection](const TRorazodObject* obj) { return selection.IndexOf(obj) >= 0; };
    const size_t count = order.size();
    switch (cmd) {
    case OrderCommand::BringForward:
        // From the end, so that a block of selected objects moves as one and
        // no selected object passes another.
        for (size_t i = count; i-- > 0;)
            if (selected(order[i]) && i + 1 < count && !selected(order[i + 1]))
                std::swap(order[i], order[i + 1]);
        break;
    case OrderCommand::SendBackward:
        for (size_t i = 0; i < count; ++i)
            if (selected(order[i]) && i > 0 && !selected(order[i - 1]))
                std::swap(order[i], order[i - 1]);
        break;
    case OrderCommand::BringToFront:
    case OrderCommand::SendToBack: {
        const int n = selection.Count();
        const bool toBack = cmd == OrderCommand::SendToBack;
        for (int k = 0; k < n; ++k) {
            TRorazodObject* obj = selection.GetItem(toBack ? n - 1 - k : k);
            const auto it = std::find(order.begin(), order.end(), obj);
            if (it == order.end())
                continue;
            order.erase(it);
            if (toBack)
                order.insert(order.begin(), obj);
            else
                order.push_back(obj);
        }
        break;
    }
    }
    if (order == before)
        return false;
    // The list owns its objects: take them out without freeing and put them
    // back in the new order.
    for (TRorazodObject* obj : before)
        level.ExtractObject(obj);
    for (TRorazodObject* obj : order)
        level.AddObject(obj);
    return true;
}

} // namespace rz
