// Templates of NetworkFixture.h.
#include "model/Components.h"

namespace networktest {

namespace detail {

template <class Logic>
class ScriptWindow : public rz::CompDialogWindow {
public:
    ScriptWindow(Logic& l, const std::function<bool(Logic&)>& s) : l_(l), s_(s) {}
    bool Run(rz::TRorazodComp& comp) override { return l_.EditComp(comp, [this] { return s_(l_); }); }

private:
    Logic& l_;
    const std::function<bool(Logic&)>& s_;
};

} // namespace detail

template <class Logic>
bool EditWith(compdatatest::Circuit& c, rz::TRorazodComp& comp, rz::CompDialog d, Logic& logic,
              const std::function<bool(Logic&)>& script)
{
    rz::CompEditors& ed = c.doc.Editors();
    ed.Clear();
    ed.RegisterDialog(d, [&] { return std::make_unique<detail::ScriptWindow<Logic>>(logic, script); });
    return comp.EditData();
}

} // namespace networktest
