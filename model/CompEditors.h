#pragma once
// The editors of component data: the general data dialog and the dialog of
// each component kind that has its own. The program registers its dialogs,
// tests register fakes. An editor works on a copy; the component takes the
// copy's content only when the editor confirms.
#include <functional>
#include <map>

namespace rz {

class TRorazodComp;

class CompEditors {
public:
    // Edits the copy in place; true when the user confirmed.
    using Editor = std::function<bool(TRorazodComp& copy)>;

    // The dialog of one component kind.
    void Register(int kind, Editor editor) { byKind_[kind] = std::move(editor); }
    // The general component data dialog, for kinds without their own.
    void RegisterGeneral(Editor editor) { general_ = std::move(editor); }
    void Clear();

    // Shows the editor for the component's kind on a copy; on confirmation
    // the copy is assigned back and the result is true; otherwise the
    // component stays as it was. False at once without a component or when
    // no editor is registered.
    bool EditComp(TRorazodComp* comp) const;

private:
    std::map<int, Editor> byKind_;
    Editor general_;
};

} // namespace rz
