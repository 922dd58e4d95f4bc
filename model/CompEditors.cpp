#include "model/CompEditors.h"

#include "model/Components.h"

namespace rz {

void CompEditors::Clear()
{
    byKind_.clear();
    general_ = nullptr;
}

bool CompEditors::EditComp(TRorazodComp* comp) const
{
    if (!comp)
        return false;
    const auto it = byKind_.find(comp->Kind);
    const Editor& editor = it != byKind_.end() ? it->second : general_;
    if (!editor)
        return false;
    std::unique_ptr<TRorazodObject> copy = comp->Clone();
    auto* clone = dynamic_cast<TRorazodComp*>(copy.get());
    if (!clone || !editor(*clone))
        return false;
    comp->Assign(*clone);
    return true;
}

} // namespace rz
