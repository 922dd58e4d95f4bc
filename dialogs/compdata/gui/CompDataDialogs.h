#pragma once
// Puts the component data dialogs into a circuit's component editors: the
// general dialog for every kind without its own, and the branch,
// saturable-transformer and diode dialogs that those classes open.
#include "dialogs/compdata/CompDataServices.h"

#include <functional>

class QWidget;

namespace rz {

class CompEditors;
class TCompDataForm;
class UiServices;

// `parent` is asked for when a dialog opens (the main window may be gone by
// then). `modal` replaces exec() when given (tests drive the open dialog).
void RegisterCompDataDialogs(CompEditors& editors, UiServices& ui, CompDataServices services,
                             std::function<QWidget*()> parent,
                             std::function<bool(TCompDataForm&)> modal = {});

} // namespace rz
