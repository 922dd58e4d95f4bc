/*
 * Registers two dialog makers with the component editors, one for the MODELS component and one for
 * the recorder. Each call of a maker builds a ModelDataWindow that owns the password prompt and
 * the form. The shared hooks are gathered once in `m` and copied into both makers, which run after
 * registration has returned; `ui` is held by reference and has to outlive them.
 */
#include "dialogs/models/gui/ModelDataDialogs.h"

#include "dialogs/models/gui/ComtradeDataForm.h"
#include "dialogs/models/gui/ModelDataForm.h"
#include "model/CompEditors.h"
#include "model/components/Model.h"

#include <QApplication>
#include <QClipboard>

namespace rz {

namespace modeldialogs_detail {

// Without a function to ask, the answer is an empty password, the same as a cancelled question.
class ModelPrompt : public PasswordPrompt {
public:
    explicit ModelPrompt(std::function<QByteArray(bool)> ask) : ask_(std::move(ask)) {}
    QByteArray AskPassword(bool confirm) override { return ask_ ? ask_(confirm) : QByteArray(); }

private:
    std::function<QByteArray(bool)> ask_;
};

// prompt_ has to stay declared before form_: the form is built with a reference to it and is
// destroyed before it.
class ModelDataWindow : public CompDialogWindow {
public:
    ModelDataWindow(std::function<QByteArray(bool)> ask,
                    const std::function<std::unique_ptr<TCompDataForm>(PasswordPrompt&)>& make,
                    std::function<bool(TCompDataForm&)> modal)
        : prompt_(std::move(ask)), form_(make(prompt_)), modal_(std::move(modal))
    {
    }
    bool Run(TRorazodComp& comp) override { return form_->Run(comp, modal_); }

private:
    ModelPrompt prompt_;
    std::unique_ptr<TCompDataForm> form_;
    std::function<bool(TCompDataForm&)> modal_;
};

} // namespace modeldialogs_detail

void RegisterModelDataDialogs(CompEditors& editors, UiServices& ui, CompDataServices services,
                              std::function<QWidget*()> parent, std::function<QByteArray(bool)> askPassword,
                              std::function<TMasterPassword()> master, ModelDialogServices models,
                              ModelDialogModals modals)
{
    using namespace modeldialogs_detail;
    // The parent window is asked for when a dialog opens, not at registration; without a function
    // there is none.
    auto parentNow = [parent] { return parent ? parent() : nullptr; };
    ModelDataServices m;
    m.EditModelStr = models.EditModelStr;
    m.EditDefinitions = models.EditDefinitions;
    m.ProgramDir = models.ProgramDir;
    m.CopyText = [](const QString& text) { QApplication::clipboard()->setText(text); };
    // The form lives on the stack for one run. Its Help is replaced by the lent hook, and an empty
    // hook disables the Help button.
    m.EditRecord = [parentNow, help = models.Help, modal = modals.Record](TRorazodModel& model) {
        TModelRecordForm form(parentNow());
        form.Help = help;
        form.EditModelRecord(model, modal);
    };
    m.EditZones = [&ui, chart = services.Chart, parentNow, models, modal = modals.Zones](TRorazodComp& comp) {
        TRelayZonesForm form(ui, chart, parentNow());
        form.ShowDiagram = models.ShowDiagram;
        form.HideDiagram = models.HideDiagram;
        form.EditRelay21PZones(comp, modal);
    };
    // The maker keeps copies, since it outlives this call. The inner function may refer to them,
    // as the window's constructor calls it at once and does not store it. The master password is
    // fetched anew for each form.
    editors.RegisterDialog(CompDialog::ModelData, [&ui, services, m, parentNow, askPassword, master,
                                                   modal = modals.Data] {
        return std::unique_ptr<CompDialogWindow>(std::make_unique<ModelDataWindow>(
            askPassword,
            [&](PasswordPrompt& p) {
                return std::make_unique<TModelDataForm>(ui, services, m, p, master ? master() : TMasterPassword{},
                                                        parentNow());
            },
            modal));
    });
    // The recorder's dialog is the MODELS dialog with its channel tables.
    editors.RegisterDialog(CompDialog::ComtradeData, [&ui, services, m, parentNow, askPassword, master,
                                                      modal = modals.Data] {
        return std::unique_ptr<CompDialogWindow>(std::make_unique<ModelDataWindow>(
            askPassword,
            [&](PasswordPrompt& p) {
                return std::make_unique<TComtradeDataForm>(ui, services, m, p,
                                                           master ? master() : TMasterPassword{}, parentNow());
            },
            modal));
    });
}

} // namespace rz
