#pragma once
// Puts the user-specified, additional-cards and control-system dialogs into
// a circuit's component editors.
#include "dialogs/compdata/CompDataServices.h"
#include "services/MasterPassword.h"

#include <QByteArray>

#include <functional>

class QWidget;

namespace rz {

class CompEditors;
class TCompDataForm;
class UiServices;

// `askPassword` asks for a password (confirm: twice); `master` gives the
// value that unprotects any component. `modal` replaces exec() when given.
void RegisterUserDefDialogs(CompEditors& editors, UiServices& ui, CompDataServices services,
                            std::function<QWidget*()> parent, std::function<QByteArray(bool)> askPassword,
                            std::function<TMasterPassword()> master, std::function<bool(TCompDataForm&)> modal = {});

} // namespace rz
