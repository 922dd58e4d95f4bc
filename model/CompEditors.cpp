/*
 * Finds the editor or dialog window registered for a component and decides whether it works on the
 * component itself or on a clone. EditComp and the copying dialogs both go through editCopy, which
 * also keeps opened_ up to date.
 */
#include "model/CompEditors.h"

#include "model/Components.h"

namespace rz {

bool EditsInPlace(CompDialog d)
{
    return d == CompDialog::ThreePhase;
}

// Runs `edit` on a clone and assigns it back on confirmation.
bool CompEditors::editCopy(TRorazodComp& comp, const Editor& edit) const
{
    std::unique_ptr<TRorazodObject> copy = comp.Clone();
    auto* clone = dynamic_cast<TRorazodComp*>(copy.get());
    if (!clone)
        return false;
    // The previous value is put back on return and on a throw, so an edit started inside another
    // leaves the outer component in opened_.
    TRorazodComp* const outer = opened_;
    opened_ = &comp;
    bool ok = false;
    try {
        ok = edit(*clone);
    } catch (...) {
        opened_ = outer;
        throw;
    }
    opened_ = outer;
    if (!ok)
        return false;
    comp.Assign(*clone);
    return true;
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
    // A kind registered with an empty function does not fall back to general_; the call returns
    // false.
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
    // On this path opened_ stays unchanged, and nothing here undoes the window's changes when Run
    // returns false.
    if (EditsInPlace(d))
        return window->Run(comp);
    return editCopy(comp, [&window](TRorazodComp& copy) { return window->Run(copy); });
}

} // namespace rz
