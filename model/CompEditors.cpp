#include "model/CompEditors.h"

#include "model/Components.h"

namespace rz {

namespace {

// Runs `edit` on a clone and assigns it back on confirmation.
template <class F>
bool editCopy(TRorazodComp& comp, F&& edit)
{
    std::unique_ptr<TRorazodObject> copy = comp.Clone();
    auto* clone = dynamic_cast<TRorazodComp*>(copy.get());
    if (!clone || !edit(*clone))
        return false;
    comp.Assign(*clone);
    return true;
}

} // namespace

bool EditsInPlace(CompDialog d)
{
    return d == CompDialog::ThreePhase || d == CompDialog::MultiMass || d == CompDialog::Probe;
}

void CompEditors::Clear()
{
    byKind_.clear();
    general_ = nullptr;
    dialogs_.clear();
}

bool CompEditors::EditComp(TRorazodComp* comp) const
{
    if (!comp)
        return false;
    const auto it = byKind_.find(comp->Kind);
    const Editor& editor = it != byKind_.end() ? it->second : general_;
    if (!editor)
        return false;
    return editCopy(*comp, editor);
}

bool CompEditors::RunDialog(CompDialog d, TRorazodComp& comp) const
{
    const auto it = dialogs_.find(d);
    if (it == dialogs_.end() || !it->second)
        return false;
    const std::unique_ptr<CompDialogWindow> window = it->second();
    if (!window)
        return false;
    if (EditsInPlace(d))
        return window->Run(comp);
    return editCopy(comp, [&window](TRorazodComp& copy) { return window->Run(copy); });
}

} // namespace rz
