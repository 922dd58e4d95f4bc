#pragma once
// Puts the component data dialogs into a circuit's component editors: the
// general dialog for every kind without its own, and the branch,
// saturable-transformer and diode dialogs that those classes open.
#include "dialogs/compdata/CompDataServices.h"
#include "dialogs/compdata/gui/CompDataForm.h"
#include "model/CompEditors.h"

#include <functional>
#include <memory>

class QWidget;

namespace rz {

class CompEditors;
class TCompDataForm;
class UiServices;

// A data dialog window of its own (kept for the circuit's life), run through
// `modal` when given.
class TCompDataWindow : public CompDialogWindow {
public:
    TCompDataWindow(std::unique_ptr<TCompDataForm> form, std::function<bool(TCompDataForm&)> modal)
        : form_(std::move(form)), modal_(std::move(modal))
    {
    }
    bool Run(TRorazodComp& comp) override { return form_->Run(comp, modal_); }

private:
    std::unique_ptr<TCompDataForm> form_;
    std::function<bool(TCompDataForm&)> modal_;
};

// `parent` is asked for when a dialog opens (the main window may be gone by
// then). `modal` replaces exec() when given (tests drive the open dialog).
void RegisterCompDataDialogs(CompEditors& editors, UiServices& ui, CompDataServices services,
                             std::function<QWidget*()> parent,
                             std::function<bool(TCompDataForm&)> modal = {});

} // namespace rz
