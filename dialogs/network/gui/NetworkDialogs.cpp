/*
 * Registers a factory for each network dialog with the component editors, so that a form is built
 * only when its dialog is asked for. The data dialogs share one wrapper, the probe has a window
 * class of its own, and the line/cable reference is registered by kind and not by dialog. The
 * factories keep a reference to the UI services, which must therefore outlive them.
 */
#include "dialogs/network/gui/NetworkDialogs.h"

#include "dialogs/network/gui/NetworkForms.h"
#include "dialogs/compdata/gui/CompDataDialogs.h"
#include "model/CompEditors.h"
#include "model/ComponentKind.h"
#include "model/components/Probe.h"

namespace rz {

namespace {

class ProbeWindow : public CompDialogWindow {
public:
    ProbeWindow(UiServices& ui, QWidget* parent, std::function<bool(TProbeForm&)> modal)
        : form_(ui, parent), modal_(std::move(modal))
    {
    }
    bool Run(TRorazodComp& comp) override
    {
        auto* probe = dynamic_cast<TRorazodProbe*>(&comp);
        // A component that is not a probe gives false and no dialog is shown.
        return probe && form_.InputProbe(*probe, modal_);
    }

private:
    TProbeForm form_;
    std::function<bool(TProbeForm&)> modal_;
};

} // namespace

void RegisterNetworkDialogs(CompEditors& editors, UiServices& ui, CompDataServices services, NetworkServices network,
                            std::function<QWidget*()> parent, NetworkModals modals)
{
    // The parent is asked for each time a form is built, so a dialog belongs to the window that is
    // current then. An empty function gives no parent.
    auto parentNow = [parent] { return parent ? parent() : nullptr; };
    using Make = std::function<std::unique_ptr<TCompDataForm>(QWidget*)>;
    // The editors are captured by reference because this helper is used only within this call; the
    // inner factory outlives it and so holds copies.
    const auto data = [&editors, parentNow, modal = modals.Data](CompDialog d, Make make) {
        editors.RegisterDialog(d, [parentNow, modal, make] {
            return std::unique_ptr<CompDialogWindow>(std::make_unique<TCompDataWindow>(make(parentNow()), modal));
        });
    };
    data(CompDialog::SourceData, [&ui, services, network](QWidget* p) {
        return std::make_unique<TSourceDataForm>(ui, services, network.Surge, p);
    });
    data(CompDialog::HFSSourceData,
         [&ui, services](QWidget* p) { return std::make_unique<THFS_SourceDataForm>(ui, services, p); });
    data(CompDialog::LineData, [&ui, services](QWidget* p) { return std::make_unique<TLineDataForm>(ui, services, p); });
    data(CompDialog::StatSystData,
         [&ui, services](QWidget* p) { return std::make_unique<TStatSystDataForm>(ui, services, p); });
    data(CompDialog::Line3Data, [&ui, services](QWidget* p) { return std::make_unique<TLine3DataForm>(ui, services, p); });
    data(CompDialog::Bus3Data, [&ui, services](QWidget* p) { return std::make_unique<TBus3DataForm>(ui, services, p); });
    editors.RegisterDialog(CompDialog::Probe, [&ui, parentNow, modal = modals.Probe] {
        return std::unique_ptr<CompDialogWindow>(std::make_unique<ProbeWindow>(ui, parentNow(), modal));
    });
    // The reference kind of the line/cable component is edited through the
    // kind's editor.
    editors.Register(ckLccReference, [&ui, services, network, parentNow, modal = modals.Data](TRorazodComp& copy) {
        // The form lives on the stack for this one run, and its result is handed back to the
        // editors.
        TLCCrefDataForm form(ui, services, network.Lcc, parentNow());
        return form.Run(copy, modal);
    });
}

} // namespace rz
