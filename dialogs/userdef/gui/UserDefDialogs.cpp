/*
 * Registers a factory for each of the three dialogs with the component editors. When a factory is
 * called it builds a new DataWindow, which takes its own password prompt and has the form made
 * with it; Run then passes the component and `modal` to that form. The callbacks are copied into
 * the factories, but `ui` is held by reference and must outlive them.
 */
#include "dialogs/userdef/gui/UserDefDialogs.h"

#include "dialogs/userdef/gui/UserDefForms.h"
#include "model/CompEditors.h"

namespace rz {

namespace {

class FunctionPrompt : public PasswordPrompt {
public:
    explicit FunctionPrompt(std::function<QByteArray(bool)> ask) : ask_(std::move(ask)) {}
    // Calling an empty std::function would throw, so a missing callback yields an empty array.
    QByteArray AskPassword(bool confirm) override { return ask_ ? ask_(confirm) : QByteArray(); }

private:
    std::function<QByteArray(bool)> ask_;
};

class DataWindow : public CompDialogWindow {
public:
    DataWindow(std::unique_ptr<FunctionPrompt> prompt, std::function<std::unique_ptr<TCompDataForm>(PasswordPrompt&)> make,
               std::function<bool(TCompDataForm&)> modal)
        : prompt_(std::move(prompt)), form_(make(*prompt_)), modal_(std::move(modal))
    {
    }
    bool Run(TRorazodComp& comp) override { return form_->Run(comp, modal_); }

private:
    // Must stay declared before form_: members are built in this order and destroyed in reverse,
    // and the form is made with a reference to the prompt.
    std::unique_ptr<FunctionPrompt> prompt_;
    std::unique_ptr<TCompDataForm> form_;
    std::function<bool(TCompDataForm&)> modal_;
};

} // namespace

void RegisterUserDefDialogs(CompEditors& editors, UiServices& ui, CompDataServices services,
                            std::function<QWidget*()> parent, std::function<QByteArray(bool)> askPassword,
                            std::function<TMasterPassword()> master, std::function<bool(TCompDataForm&)> modal)
{
    auto parentNow = [parent] { return parent ? parent() : nullptr; };
    using Make = std::function<std::unique_ptr<TCompDataForm>(PasswordPrompt&)>;
    auto reg = [&editors, askPassword, modal](CompDialog d, Make make) {
        editors.RegisterDialog(d, [askPassword, modal, make] {
            return std::unique_ptr<CompDialogWindow>(
                std::make_unique<DataWindow>(std::make_unique<FunctionPrompt>(askPassword), make, modal));
        });
    };
    reg(CompDialog::USPData, [&ui, services, parentNow, master](PasswordPrompt& p) {
        // Parent and master value are fetched when the form is made, so a later change needs no
        // new registration.
        return std::make_unique<TUSPDataForm>(ui, services, p, master ? master() : TMasterPassword{}, parentNow());
    });
    reg(CompDialog::AdditionalData, [&ui, services, parentNow](PasswordPrompt&) {
        return std::make_unique<TAdditionalDataForm>(ui, services, parentNow());
    });
    reg(CompDialog::TACSData, [&ui, services, parentNow](PasswordPrompt&) {
        return std::make_unique<TTACSDataForm>(ui, services, parentNow());
    });
}

} // namespace rz
