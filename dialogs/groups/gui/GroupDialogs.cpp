/*
 * Connects a circuit document to its group and node dialogs. One compress dialog is made with the
 * object and reused; it reports acceptance, cancelling and repaints to the document through
 * callbacks, which are removed on destruction. The select and node dialogs are built for a single
 * question and then dropped.
 */
#include "dialogs/groups/gui/GroupDialogs.h"

#include "dialogs/groups/gui/CompressForm.h"
#include "dialogs/groups/gui/NodeForms.h"
#include "dialogs/groups/gui/SmallForms.h"
#include "editor/gui/CircuitCanvas.h"
#include "editor/gui/CircuitWindow.h"
#include "model/Groups.h"

#include <QRect>
#include <QWidget>

namespace rz {


// The compress dialog receives *input_, so input_ must be declared before compress_ in the class,
// as members are initialised in declaration order. The window becomes the dialog's Qt parent and
// deletes it.
GroupDialogs::GroupDialogs(CircuitDocument& doc, UiServices& ui, QWidget* window, QWidget* owner, Compile compile)
    : QObject(window), doc_(doc), ui_(ui), owner_(owner), compile_(std::move(compile)),
      input_(std::make_unique<QtTextInput>(owner)), conflicts_(std::make_unique<QtNodeConflictResolver>(owner)),
      compress_(new TCompressForm(ui, *input_, window))
{
    CompressFormLogic& l = compress_->Logic();
    l.OnAccept = [this](TRorazodGroup& g, bool recompress) { doc_.CompressAccepted(g, recompress); };
    l.OnCancel = [this](TRorazodGroup& g, bool recompress) { doc_.CompressCancelled(g, recompress); };
    l.OnRepaint = [this] { doc_.Repaint(); };
}

GroupDialogs::~GroupDialogs()
{
    // The dialog goes with the window; it must not call back into a
    // document that is being taken down.
    if (!compress_)
        return;
    CompressFormLogic& l = compress_->Logic();
    l.OnAccept = nullptr;
    l.OnCancel = nullptr;
    l.OnRepaint = nullptr;
}

TCompressForm& GroupDialogs::compressForm() { return *compress_; }

void GroupDialogs::CompileCircuit(TRorazodObjectList& root)
{
    // Without a compile callback the request does nothing.
    if (compile_)
        compile_(root);
}

bool GroupDialogs::GroupDialogVisible() const { return compress_ && compress_->Logic().Visible; }

void GroupDialogs::PickComponent(TRorazodComp& comp)
{
    if (compress_)
        compress_->PickComponent(comp);
}

// Unites the members' extents, converts them to viewport pixels and cuts them to the visible part:
// x from -50 to 200 in a view 150 wide becomes 0 to 149. An empty result makes the dialog open
// centred over its window.
QRect GroupDialogs::membersOnScreen(const TRorazodGroup& group) const
{
    auto* window = dynamic_cast<CircuitWindow*>(parent());
    if (!window || group.Members.Count() == 0)
        return {};
    Rect u = group.Members.GetItem(0)->GetExtent();
    for (int i = 1; i < group.Members.Count(); ++i)
        u = u.United(group.Members.GetItem(i)->GetExtent());
    CircuitCanvas& canvas = window->canvas();
    const QPoint a = canvas.virtualToViewport(QPoint(u.Left, u.Top));
    const QPoint b = canvas.virtualToViewport(QPoint(u.Right, u.Bottom));
    QWidget* view = canvas.viewport();
    // Only what shows of them matters.
    const QRect shown = QRect(a, b).normalized().intersected(view->rect());
    if (shown.isEmpty())
        return {};
    return QRect(view->mapToGlobal(shown.topLeft()), shown.size());
}

void GroupDialogs::OpenGroup(TRorazodGroup& group, bool recompress)
{
    // The members are measured before the dialog opens, as it is placed by their rectangle.
    if (compress_)
        compress_->OpenGroup(group, recompress, membersOnScreen(group));
    // The window shows the compress mode.
    doc_.Repaint();
}

bool GroupDialogs::SelectGroup(const QStringList& orders, const QStringList& names, SelectChoice& choice)
{
    TSelectForm form(ui_, owner_);
    return form.SelectGroup(orders, names, choice);
}

// Ownership stays here; the pointer is valid as long as this object lives.
NodeConflictResolver* GroupDialogs::NodeConflicts() { return conflicts_.get(); }

bool GroupDialogs::EditNode(TRorazodComp& comp, int nodeNo)
{
    TNodeDataForm form(ui_, owner_);
    return form.InputNode(comp, nodeNo);
}

} // namespace rz
