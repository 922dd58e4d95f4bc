#pragma once
// The support-file editor in the program: the windows it hands work to, the
// library menu's six commands and the "Edit definitions" buttons of the data
// dialogs.
#include "dialogs/compdata/CompDataServices.h"
#include "dialogs/library/SupFileFormLogic.h"

namespace rz {

class MainWindow;
class TSettings;
class UiServices;

class SupFileLink : public DefinitionsEditor {
public:
    SupFileLink(MainWindow& main, UiServices& ui, TSettings& settings);

    // The windows of the program the editor uses.
    SupFileEditors Editors();
    SupFileFolders Folders() const;

    // One library command; "Edit Standard" first asks for the member.
    void Run(const SupFileAction& action);
    // A component's own definitions (the data dialogs' button).
    bool EditDefinitions(TRorazodComp& comp) override;
    // A template's definitions; true on OK.
    bool EditLocal(TTemplate& t, const QString& name);
    // Support definitions from a model text, with the editor offered.
    bool ModelTemplate(const QString& text, TTemplate& t);

private:
    MainWindow& main_;
    UiServices& ui_;
    TSettings& settings_;
};

} // namespace rz
