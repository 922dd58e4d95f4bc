#pragma once
// The dialogs' logic run on a copy through a circuit's component editors,
// with a script acting in the open dialog; the forms rendered offscreen.
#include "model/CompEditors.h"
#include "tests/dialogs/compdata/CompDataFixture.h"

#include <QImage>

class QWidget;

namespace machinestest {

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

// Opens `comp`'s dialog `d` with `logic`; `script` acts in the open dialog
// and returns whether it closes with OK.
template <class Logic>
bool EditWith(compdatatest::Circuit& c, rz::TRorazodComp& comp, rz::CompDialog d, Logic& logic,
              const std::function<bool(Logic&)>& script)
{
    rz::CompEditors& ed = c.doc.Editors();
    ed.Clear();
    ed.RegisterDialog(d, [&] { return std::make_unique<detail::ScriptWindow<Logic>>(logic, script); });
    return comp.EditData();
}

// The widget shown and grabbed.
QImage Render(QWidget& w);

inline const char* const kGolden = "tests/dialogs/machines/golden";

} // namespace machinestest
