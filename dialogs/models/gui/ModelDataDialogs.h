#pragma once
// Puts the MODELS component dialog and the recorder's dialog built on it into
// a circuit's component editors, with the model record and relay zone
// dialogs they open.
#include "dialogs/compdata/CompDataServices.h"
#include "dialogs/models/ModelReader.h"
#include "services/MasterPassword.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

namespace rz {

class CompEditors;
class TCompDataForm;
class TModelRecordForm;
class TRelayZonesForm;
class UiServices;

// What the program lends the MODELS dialogs; a missing hook leaves its
// button without effect.
struct ModelDialogServices {
    // The MODELS editor on a model text (TModelEditorForm::EditModelStr).
    std::function<bool(QByteArray& text, int& topLine)> EditModelStr;
    // The definitions editor offered when a changed header is read.
    TModelReader::EditDefinitionsHook EditDefinitions;
    // The diagram window: a picture by tag under a caption, and hiding it.
    std::function<void(const QString& caption, int tag)> ShowDiagram;
    std::function<void()> HideDiagram;
    // Help by context number.
    std::function<void(int context)> Help;
    // Where the source choice starts without a source.
    QString ProgramDir;
};

// Replace exec() of each dialog when given (tests drive the open dialogs).
struct ModelDialogModals {
    // The MODELS dialog and the recorder's.
    std::function<bool(TCompDataForm&)> Data;
    std::function<bool(TModelRecordForm&)> Record;
    std::function<bool(TRelayZonesForm&)> Zones;
};

// `askPassword` asks for a password (confirm: twice); `master` gives the
// value that unprotects any component.
void RegisterModelDataDialogs(CompEditors& editors, UiServices& ui, CompDataServices services,
                              std::function<QWidget*()> parent, std::function<QByteArray(bool)> askPassword,
                              std::function<TMasterPassword()> master, ModelDialogServices models = {},
                              ModelDialogModals modals = {});

} // namespace rz
