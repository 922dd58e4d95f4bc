/*
 * Connects the support-file editor to the program's windows. Editors() returns a bundle of
 * callbacks that open the icon, vector, help, model and background dialogs; Run, EditDefinitions
 * and EditLocal each pass a fresh bundle, with the folders from the settings, to the editing
 * functions. ModelTemplate turns a model text into a template and hands the reader a callback into
 * EditLocal. wireSupportEditor creates the link and ties the library actions to Run.
 */
#include "app/gui/SupFileWiring.h"
#include "model/ComponentKind.h"
#include "services/UiServices.h"

#include "app/gui/MainWindow.h"
#include "app/gui/ProgramWindows.h"
#include "dialogs/help/gui/HelpForm.h"
#include "dialogs/icons/gui/IconForm.h"
#include "dialogs/icons/gui/VectorForm.h"
#include "dialogs/library/gui/StdSupportForm.h"
#include "dialogs/library/gui/SupFileForm.h"
#include "dialogs/models/ModelReader.h"
#include "dialogs/models/gui/ModelEditorForm.h"
#include "dialogs/objects/gui/PictDataForm.h"
#include "settings/Settings.h"

namespace rz {

SupFileLink::SupFileLink(MainWindow& main, UiServices& ui, TSettings& settings)
    : main_(main), ui_(ui), settings_(settings)
{
}

SupFileFolders SupFileLink::Folders() const { return {settings_.UspFileDir, settings_.ModFileDir}; }

SupFileEditors SupFileLink::Editors()
{
    SupFileEditors e;
    // The callbacks leave this function inside e, so they capture these pointers by value; a
    // captured reference to a local would dangle after the return.
    MainWindow* main = &main_;
    UiServices* ui = &ui_;
    TSettings* settings = &settings_;
    // One vector editor is reused: first the registered one, then a direct child of the main
    // window with that object name, and only then a new one, which the main window owns as its
    // parent.
    auto vectorForm = [main, ui] {
        TVectorForm* form = Singletons().VectorEditor;
        if (!form)
            form = main->findChild<TVectorForm*>(QStringLiteral("VectorForm"), Qt::FindDirectChildrenOnly);
        if (!form) {
            form = new TVectorForm(main, *ui);
            WireVectorEditor(*form, *main);
        }
        return form;
    };
    e.EditBitmapIcon = [main, ui, settings](TRorazodIcon& icon) {
        TIconForm form(main, *ui, settings->UspFileDir);
        return form.CompIcon(icon);
    };
    e.EditVectorIcon = [vectorForm](TTemplate& t) { return vectorForm()->SupIcon(t); };
    e.RenderVectorIcon = [vectorForm](TTemplate& t) {
        return vectorForm()->CreateExternalBitmap(t, Rect{-20, -20, 21, 21});
    };
    e.EditRichHelp = [main](QByteArray& text) {
        THelpForm* help = main->helpForm();
        return help && help->EditHelp(text);
    };
    e.EditModelText = [](QByteArray& text, int& top) {
        TModelEditorForm* editor = Singletons().ModelEditor;
        return editor && editor->EditModelStr(text, top);
    };
    e.EditBackground = [main, ui](TTemplate& t) {
        TPictDataForm form(*ui, main);
        form.LoadBitmap(&t, true);
    };
    e.ShowHelp = [main](int c) { main->ui().showHelp(c); };
    return e;
}

void SupFileLink::Run(const SupFileAction& action)
{
    QString name;
    // The member is asked for only when the action wants one; cancelling ends the command before
    // an editor opens. Otherwise name stays empty.
    if (action.ChooseMember && !SelectStandardSupport(&main_, name))
        return;
    EditSupportFile(&main_, ui_, Editors(), Folders(), action.New, action.Kind, name);
}

bool SupFileLink::EditDefinitions(TRorazodComp& comp)
{
    return EditCompDefinitions(&main_, ui_, Editors(), Folders(), comp);
}

bool SupFileLink::EditLocal(TTemplate& t, const QString& name)
{
    return EditLocalDefinitions(&main_, ui_, Editors(), Folders(), t, name);
}

bool SupFileLink::ModelTemplate(const QString& text, TTemplate& t)
{
    // Kind 0 counts as not yet set; a kind the caller has chosen is kept.
    if (t.Kind == 0)
        t.Kind = ckModel;  // a MODELS component
    return TModelReader().ModStrToSup(ui_, text, t, true, false,
                                      [this](TTemplate& edited, const QString& name) { EditLocal(edited, name); });
}

void MainWindow::wireSupportEditor()
{
    supLink_ = std::make_unique<SupFileLink>(*this, ui_, settings_);
    for (const SupFileAction& a : SupFileActions()) {
        missing_.remove(QString::fromLatin1(a.Action));
        // The action is copied into the handler, because the reference a ends with its pass of the
        // loop.
        handle(a.Action, [this, a] { supLink_->Run(a); });
    }
}

} // namespace rz
