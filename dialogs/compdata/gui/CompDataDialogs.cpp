/*
 * Registers functions that build the data dialogs on demand. The general form is built anew for
 * each call and lives only for that run, while the three special kinds get makers whose FormWindow
 * holds its form as a member and can run it repeatedly. Services, parent lookup and modal function
 * are copied into the registered functions, but ui is held by reference and must outlive them.
 */
#include "dialogs/compdata/gui/CompDataDialogs.h"

#include "dialogs/compdata/gui/KindDataForms.h"
#include "model/CompEditors.h"

namespace rz {

namespace {

template <class Form>
class FormWindow : public CompDialogWindow {
public:
    FormWindow(UiServices& ui, CompDataServices services, QWidget* parent,
               std::function<bool(TCompDataForm&)> modal)
        : form_(ui, std::move(services), parent), modal_(std::move(modal))
    {
    }
    bool Run(TRorazodComp& comp) override { return form_.Run(comp, modal_); }

private:
    Form form_;
    std::function<bool(TCompDataForm&)> modal_;
};

} // namespace

void RegisterCompDataDialogs(CompEditors& editors, UiServices& ui, CompDataServices services,
                             std::function<QWidget*()> parent, std::function<bool(TCompDataForm&)> modal)
{
    // The parent is looked up when a dialog is made, not at registration; an empty function gives
    // a dialog without a parent.
    auto parentNow = [parent] { return parent ? parent() : nullptr; };
    editors.RegisterGeneral([&ui, services, parentNow, modal](TRorazodComp& copy) {
        TCompDataForm form(std::make_unique<CompDataFormLogic>(ui, services), parentNow());
        return form.Run(copy, modal);
    });
    // The form type is the lambda's only template parameter and cannot be deduced from an
    // argument, hence the explicit operator() calls below.
    auto maker = [&ui, services, parentNow, modal]<class Form>() {
        return CompEditors::DialogMaker([&ui, services, parentNow, modal] {
            return std::unique_ptr<CompDialogWindow>(
                std::make_unique<FormWindow<Form>>(ui, services, parentNow(), modal));
        });
    };
    editors.RegisterDialog(CompDialog::BranchData, maker.template operator()<TBranchDataForm>());
    editors.RegisterDialog(CompDialog::SatTrafoData, maker.template operator()<TSatTrafoDataForm>());
    editors.RegisterDialog(CompDialog::DiodeNData, maker.template operator()<TDiodeNDataForm>());
}

} // namespace rz
