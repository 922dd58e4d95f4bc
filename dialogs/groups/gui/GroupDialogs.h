#pragma once
// What the group, node and select dialogs give one circuit document: its
// EditorServices (the compress dialog, the select dialog, the node-name
// conflicts and the compiler the window passes in) and the node dialog.
#include "editor/CircuitDocument.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>

class QWidget;

namespace rz {

class QtTextInput;
class QtNodeConflictResolver;
class TCompressForm;

class GroupDialogs : public QObject, public EditorServices {
public:
    using Compile = std::function<void(TRorazodObjectList& root)>;

    // `window` owns the object and the compress dialog; `owner` is the
    // window the modal dialogs show over.
    GroupDialogs(CircuitDocument& doc, UiServices& ui, QWidget* window, QWidget* owner, Compile compile);
    ~GroupDialogs() override;

    // --- EditorServices ---
    void CompileCircuit(TRorazodObjectList& root) override;
    bool GroupDialogVisible() const override;
    void PickComponent(TRorazodComp& comp) override;
    void OpenGroup(TRorazodGroup& group, bool recompress) override;
    bool SelectGroup(const QStringList& orders, const QStringList& names, SelectChoice& choice) override;
    NodeConflictResolver* NodeConflicts() override;

    // The node dialog on node nodeNo of comp; true when confirmed.
    bool EditNode(TRorazodComp& comp, int nodeNo);
    TCompressForm& compressForm();
    // Sets itself as the document's services.
    void Attach() { doc_.Services = this; }

private:
    // The members' rectangle on the screen, as far as the view shows it.
    QRect membersOnScreen(const TRorazodGroup& group) const;

    CircuitDocument& doc_;
    UiServices& ui_;
    QWidget* owner_;
    Compile compile_;
    std::unique_ptr<QtTextInput> input_;
    std::unique_ptr<QtNodeConflictResolver> conflicts_;
    QPointer<TCompressForm> compress_;
};

} // namespace rz
