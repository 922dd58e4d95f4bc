/*
 * Registers a factory for each machine dialog, so that a form and its window are built only when
 * the editors ask for one. The three data forms go through one shared helper and one modal hook,
 * while the multimass form has its own small window class. The UiServices object is kept by
 * reference and must outlive the registered factories.
 */
#include "dialogs/machines/gui/MachineDialogs.h"

#include "dialogs/machines/gui/MachineForms.h"
#include "dialogs/machines/gui/MultiMassForm.h"
#include "dialogs/compdata/gui/CompDataDialogs.h"
#include "model/CompEditors.h"
#include "dialogs/machinefit/gui/TorvaneFitter.h"

namespace rz {

namespace {

class MultiMassWindow : public CompDialogWindow {
public:
    MultiMassWindow(UiServices& ui, HelpViewer* help, QWidget* parent, std::function<bool(TMultiMassForm&)> modal)
        : form_(ui, help, parent), modal_(std::move(modal))
    {
    }
    bool Run(TRorazodComp& comp) override { return form_.OpenObject(comp, modal_); }

private:
    TMultiMassForm form_;
    std::function<bool(TMultiMassForm&)> modal_;
};

} // namespace

bool WindowInductionFitter::OptInductionMachine(TRorazodComp& comp)
{
    TTorvaneIMForm form(ui_, parent_ ? parent_() : nullptr);
    form.Chart = chart_;
    return form.OptInductionMachine(comp);
}

void RegisterMachineDialogs(CompEditors& editors, UiServices& ui, CompDataServices services,
                            std::function<QWidget*()> parent, MachineModals modals, MachineServices machines)
{
    // The parent is looked up when a dialog is made, not at registration. An empty function gives
    // dialogs without a parent.
    auto parentNow = [parent] { return parent ? parent() : nullptr; };
    using Make = std::function<std::unique_ptr<TCompDataForm>(QWidget*)>;
    // The reference to editors is used only during this call; the stored inner factory holds its
    // own copies of make, modal and parentNow.
    const auto data = [&editors, parentNow, modal = modals.Data](CompDialog d, Make make) {
        editors.RegisterDialog(d, [parentNow, modal, make] {
            return std::unique_ptr<CompDialogWindow>(std::make_unique<TCompDataWindow>(make(parentNow()), modal));
        });
    };
    data(CompDialog::SMData, [&ui, services](QWidget* p) { return std::make_unique<TSMDataForm>(ui, services, p); });
    data(CompDialog::UMData, [&ui, services](QWidget* p) { return std::make_unique<TUMDataForm>(ui, services, p); });
    data(CompDialog::TorvaneIData, [&ui, services, machines](QWidget* p) {
        return std::make_unique<TTorvaneIDataForm>(ui, services, machines, p);
    });
    editors.RegisterDialog(CompDialog::MultiMass, [&ui, services, parentNow, modal = modals.MultiMass] {
        return std::unique_ptr<CompDialogWindow>(
            std::make_unique<MultiMassWindow>(ui, services.Help, parentNow(), modal));
    });
}

} // namespace rz
