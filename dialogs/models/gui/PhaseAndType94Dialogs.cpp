/*
 * Registers two factories with the component editors, one for each dialog kind. Each call of a
 * factory builds a new window with its form, so no state passes from one window to the next. The
 * optional modal functions travel with the factories into the windows.
 */
#include "dialogs/models/gui/PhaseAndType94Dialogs.h"

#include "dialogs/compdata/gui/CompDataDialogs.h"
#include "dialogs/models/gui/ThreePhaseForm.h"
#include "dialogs/models/gui/Type94DataForm.h"
#include "model/CompEditors.h"

namespace rz {

namespace {

// Runs on the component itself: the form clones it and hands the clone back.
class ThreePhaseWindow : public CompDialogWindow {
public:
    ThreePhaseWindow(UiServices& ui, HelpViewer* help, QWidget* parent, std::function<bool(TThreePhaseForm&)> modal)
        : form_(ui, help, parent), modal_(std::move(modal))
    {
    }
    bool Run(TRorazodComp& comp) override { return form_.OpenObject(comp, modal_); }

private:
    TThreePhaseForm form_;
    std::function<bool(TThreePhaseForm&)> modal_;
};

} // namespace

void RegisterPhaseAndType94Dialogs(CompEditors& editors, UiServices& ui, CompDataServices services,
                                   std::function<QWidget*()> parent, Type94Services type94,
                                   PhaseAndType94Modals modals)
{
    // The parent is asked for when a factory runs, not at registration, so a window gets the
    // parent that is current then. An empty function gives no parent.
    auto parentNow = [parent] { return parent ? parent() : nullptr; };
    // ui is held by reference and must outlive the registered factories, while the other captures
    // are copies.
    editors.RegisterDialog(CompDialog::Type94Data, [&ui, services, type94, parentNow, modal = modals.Data] {
        return std::unique_ptr<CompDialogWindow>(std::make_unique<TCompDataWindow>(
            std::make_unique<TType94DataForm>(ui, services, type94, parentNow()), modal));
    });
    editors.RegisterDialog(CompDialog::ThreePhase, [&ui, help = services.Help, parentNow, modal = modals.ThreePhase] {
        return std::unique_ptr<CompDialogWindow>(std::make_unique<ThreePhaseWindow>(ui, help, parentNow(), modal));
    });
}

} // namespace rz
