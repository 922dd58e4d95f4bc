#pragma once
// The dialog of a line/cable component that refers to a template of the
// same circuit (kind 53): the template chosen from the circuit's templates,
// whose line/cable data the component takes, and the reference's own flags.
#include "dialogs/compdata/CompDataLogic.h"
#include "dialogs/network/NetworkServices.h"
#include "model/Objects.h"

namespace rz {

class LccRefDataFormLogic : public CompDataFormLogic {
public:
    LccRefDataFormLogic(UiServices& ui, CompDataServices services, const LccLink* link)
        : CompDataFormLogic(ui, std::move(services)), link_(link)
    {
    }

    void LoadForm(bool withData, bool withNodes) override;
    bool StoreForm() override;
    void TemplateChange(int index);
    void EmbedClick(bool checked);

    struct Item {
        QString Name;
        TRorazodComp* Comp = nullptr;
    };

    bool TemplateLoading = false;
    std::vector<Item> Templates;
    int TemplateIndex = -1;
    QString TemplateText;  // what the list shows
    bool SinglePhase = false;
    bool LengthInIcon = false;
    bool Embed = false;
    QString UseAs;
    bool UseAsVisible = true;
    bool InheritFreq = false;
    bool InheritRho = false;

    static constexpr int kUseAsLength = 12;

private:
    const LccLink* link_;
    // The copy as loading left it: loading settles the phase letters of
    // multi-phase nodes, which is no change of the user's.
    std::unique_ptr<TRorazodObject> loaded_;
};

} // namespace rz
