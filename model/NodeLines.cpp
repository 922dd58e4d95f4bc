/*
 * Walks the icon's elements and copies visibility and width from node to connection line; lines
 * whose tag matches no node stay untouched.
 */
#include "model/NodeLines.h"

#include "model/Basics.h"
#include "model/Components.h"
#include "model/Icon.h"

#include <algorithm>
#include <cstdint>

namespace rz {

void FollowNodeLines(const TRorazodComp& comp, TRorazodIcon& icon)
{
    for (int i = 0; i < icon.Elements.Count(); ++i) {
        TIconElement* e = icon.Elements.GetItem(i);
        if (e->type() != TIconElement::Type::Shape || static_cast<TIconShape*>(e)->Kind != 8)
            continue;
        const TNode* node = e->Tag >= 1 && e->Tag <= comp.NodeCount() ? comp.GetNode(e->Tag) : nullptr;
        if (!node)
            continue;
        e->Visible = node->Enabled && !node->Internal;
        // A node with 6 phases gets width 3, one with 0 gets width 1.
        static_cast<TIconShape*>(e)->PenWidth = uint8_t(std::clamp<int>(node->NumPhases, 1, 3));
    }
}

} // namespace rz
