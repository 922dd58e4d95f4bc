// The circuit window's commands on the selection: selecting, turning,
// flipping, deleting, hiding, the clipboard commands, and finding nodes and
// Variables.
#include "services/MsgBoxes.h"
#include "editor/CircuitDocument.h"
#include "editor/Clipboard.h"
#include "editor/Grafix.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/Groups.h"
#include "model/Traversal.h"
#include "model/components/Line3.h"
#include "model/decorations/Pict.h"

#include <algorithm>
#include <cmath>

namespace rz {

namespace {

TRorazodComp* AsComp(TRorazodObject* o)
{
    return o && IsComponentClass(o->Class()) ? static_cast<TRorazodComp*>(o) : nullptr;
}

// Adds a wire to the selection with the ends that joined it.
template <class Wire>
void AddWithEnds(TRorazodSelectList& sel, Wire* w, bool end1, bool end2)
{
    // The end flags are set after Add, so they hold whatever Add does to them, and the frame is
    // measured again once they are final.
    sel.Add(w);
    w->End1Selected = end1;
    w->End2Selected = end2;
    sel.UpdateFrame();
}

} // namespace

QPoint CircuitDocument::GetViewCentre() const
{
    return ViewTopLeft + QPoint(ViewSize.width() / 2, ViewSize.height() / 2);
}

// A null PlacePoint, which is (0, 0), counts as none set, and the view's centre stands in for it.
// Either point is snapped to the grid of 10.
QPoint CircuitDocument::GetPlacePoint() const
{
    return TGrafix::SnapPt(PlacePoint.isNull() ? GetViewCentre() : PlacePoint, 10);
}

void CircuitDocument::centreViewOn(QPoint centre)
{
    ScrollToView(centre - QPoint(ViewSize.width() / 2, ViewSize.height() / 2));
}

// --- selecting ---

void CircuitDocument::SelectAll(bool repaint)
{
    // The user can refuse to let go of an overlapping selection; then the old selection stays as
    // it is.
    if (!UnselectAll())
        return;
    // One frame for the whole level, not one per object.
    SelectList.Building = true;
    for (TRorazodObject* o : ListItems(*ActiveList))
        SelectList.Add(o);
    SelectList.Building = false;
    SelectList.UpdateFrame();
    if (repaint)
        Repaint();
}

// Selects one object, or with toDialog hands a component to the dialog service and leaves the
// selection alone. With RubberBands on, the wires and 3-phase lines that end on the component's
// nodes join by those ends, so that they can follow it. Null and already selected objects are
// ignored.
void CircuitDocument::SelectComponent(TRorazodObject* obj, bool toDialog)
{
    if (!obj || obj->IsSelected())
        return;
    TRorazodComp* comp = AsComp(obj);
    if (toDialog && comp) {
        services().PickComponent(*comp);
        return;
    }
    SelectList.Add(obj);
    if (comp && RubberBands) {
        std::vector<QPoint> nodes;
        for (int n = 1; n <= comp->NodeCount(); ++n)
            nodes.push_back(comp->GetNodePos(n));
        // An end touches only when it has exactly the coordinates of a node; one unit off and the
        // wire stays out.
        const auto touches = [&](QPoint p) { return std::find(nodes.begin(), nodes.end(), p) != nodes.end(); };
        for (TRorazodObject* o : ListItems(*ActiveList))
            if (auto* w = dynamic_cast<TRorazodConn*>(o); w && !w->Selected) {
                const bool e1 = touches(w->End1), e2 = touches(w->End2);
                if (e1 || e2)
                    AddWithEnds(SelectList, w, e1, e2);
            }
        // A 3-phase line that is itself being selected draws in wires but no other 3-phase lines.
        if (comp->Class() != ObjClass::Line3)
            for (TRorazodObject* o : ListItems(*ActiveList))
                if (auto* l = dynamic_cast<TRorazodLine3*>(o); l && !l->Selected) {
                    const bool e1 = touches(l->GetEndPoint(1)), e2 = touches(l->GetEndPoint(2));
                    if (e1 || e2)
                        AddWithEnds(SelectList, l, e1, e2);
                }
    }
    Repaint();
}

void CircuitDocument::SelectOverlapped()
{
    for (TRorazodObject* o : ListItems(*ActiveList))
        if (TRorazodComp* c = AsComp(o); c && c->Highlighted)
            SelectComponent(c, false);
}

// Offers the distinct orders and support names found in the active level and selects the
// components that match the choice. False means that there were no components or that the dialog
// was cancelled, and then the selection is untouched.
bool CircuitDocument::SelectByProperties()
{
    QStringList orders, names;
    std::vector<TRorazodComp*> comps;
    for (TRorazodObject* o : ListItems(*ActiveList))
        if (TRorazodComp* c = AsComp(o)) {
            comps.push_back(c);
            if (!names.contains(c->SupportName))
                names << c->SupportName;
            if (!orders.contains(QString::number(c->Order)))
                orders << QString::number(c->Order);
        }
    // With nothing to offer the dialog could show no first entry.
    if (comps.empty())
        return false;
    SelectChoice choice;
    if (!services().SelectGroup(orders, names, choice))
        return false;
    SelectList.Clear();
    for (TRorazodComp* c : comps) {
        const bool order = c->Order == choice.Order, name = c->SupportName == choice.Name;
        // With both criteria ticked a component must meet both; with one, that one decides; with
        // neither, nothing is taken. For a choice of order 2 and name A, a component of order 2
        // named B is taken by order alone but not when both are ticked.
        const bool take = choice.ByOrder && choice.ByName ? order && name
                                                          : (choice.ByOrder && order) || (choice.ByName && name);
        if (take)
            SelectList.Add(c);
    }
    if (SelectList.Count() > 0)
        Repaint();
    return true;
}

bool CircuitDocument::CanCompress() const
{
    if (SelectList.Count() > 1)
        return true;
    // An empty selection is covered too: AsComp passes a null object on as null, and the count
    // test then fails.
    const TRorazodComp* g = AsComp(SelectList.FirstObject());
    return SelectList.Count() == 1 && g && g->Class() == ObjClass::Group && !g->IsProtected();
}

// Stricter than CanCompress: exactly one object, which must be a group that is neither protected
// nor hidden.
bool CircuitDocument::CanEditGroup() const
{
    const TRorazodComp* g = AsComp(SelectList.FirstObject());
    return SelectList.Count() == 1 && g && g->Class() == ObjClass::Group && !g->IsProtected() && !g->IsHidden();
}

// --- turning and flipping ---

void CircuitDocument::RotateSelection(int angle)
{
    if (EditRefused())
        return;
    // Whole quarter turns only: 270 gives 3, 100 gives 1, and 45 gives 0, which turns and records
    // nothing.
    const int quarters = std::abs(angle) / 90;
    if (SelectList.Count() == 0 || quarters == 0)
        return;
    // The turn is about the frame of what the user selected; wires that
    // end on a turned part's nodes join the selection by those ends and
    // follow the nodes, without moving that centre.
    const Rect turnedAbout = SelectList.FrameRect;
    // Adding wires to the selection may measure the frame again, so rectangle and polygon are both
    // kept here and put back after followingWires.
    const std::vector<QPoint> framePoly = SelectList.FramePoly;
    followingWires();
    SelectList.FrameRect = turnedAbout;
    SelectList.FramePoly = framePoly;
    // A reference to the rectangle that RotateObjects rewrites, so the centre has to be worked out
    // before that call. A frame of 0, 0, 400, 200 has its centre at (200, 100) and becomes 100,
    // -100, 300, 300 after one quarter.
    const Rect& f = SelectList.FrameRect;
    // The entry keeps the centre, which the frame may not have by the time
    // the turn is undone.
    const QPoint centre((f.Left + f.Right) / 2, (f.Top + f.Bottom) / 2);
    RotateObjects(quarters, SelectList, SelectList.FrameRect);
    // Filed after the turn, when the selection also holds the wires that followingWires added.
    UndoRedo->RecordAndCommit(ukRotate, &SelectList, nullptr, angle, centre.x(), centre.y());
    SetModified(true);
    Repaint();
}

// Extends the selection to the wires of the active level that end on a node of a selected
// component. It must run before the turn, while wire ends and nodes still share their positions.
// The selection's frame is the caller's to restore.
void CircuitDocument::followingWires()
{
    std::vector<QPoint> nodes;
    for (TRorazodObject* o : ListItems(SelectList)) {
        const TRorazodComp* c = AsComp(o);
        // A 3-phase line turns by its selected end points and not as a body, so its nodes do not
        // pull wires along.
        if (!c || c->Class() == ObjClass::Line3)
            continue;
        for (int i = 1; i <= c->NodeCount(); ++i)
            nodes.push_back(c->GetNodePos(i));
    }
    if (nodes.empty())
        return;
    const auto onNode = [&](QPoint p) { return std::find(nodes.begin(), nodes.end(), p) != nodes.end(); };
    for (TRorazodObject* o : ListItems(*ActiveList)) {
        auto* w = dynamic_cast<TRorazodConn*>(o);
        if (!w)
            continue;
        const bool e1 = onNode(w->End1), e2 = onNode(w->End2);
        if (w->Selected) {
            // Already selected by one end: the other follows too when it is
            // on a turned node.
            w->End1Selected = w->End1Selected || e1;
            // Flags are only ever added here: an end the user selected stays selected even when it
            // lies on no turned node.
            w->End2Selected = w->End2Selected || e2;
            continue;
        }
        if (!e1 && !e2)
            continue;
        SelectList.Add(w);
        w->End1Selected = e1;
        w->End2Selected = e2;
    }
}

void CircuitDocument::FlipComponent()
{
    if (EditRefused())
        return;
    TRorazodComp* comp = AsComp(SelectList.FirstObject());
    if (SelectList.Count() != 1 || !comp)
        return;
    // Filed before the flip, while the component is still in its old state.
    UndoRedo->RecordAndCommit(ukFlip, nullptr, comp, 1, 0, comp->Angle);
    // The flip keeps the left edge in place: if mirroring moves it from 100 to 120, the component
    // is shifted back by 20.
    flip(*comp);
    SelectList.UpdateFrame();
    SetModified(true);
    Repaint();
}

// --- deleting and hiding ---

void CircuitDocument::DeleteSelection()
{
    if (EditRefused())
        return;
    if (SelectList.Count() == 0)
        return;
    // Components that depend on a compressed group are asked about one by one. Yes leaves the
    // component in the selection, No takes it out so that it survives, and Cancel ends the command
    // before anything is deleted or recorded.
    for (TRorazodObject* o : ListItems(SelectList)) {
        TRorazodComp* c = AsComp(o);
        if (!c || !c->HasInheritance())
            continue;
        const ModalResult r = ShowMessageBox(
            ui_, QStringLiteral("Selected object subscribes to compressed group's data or node, delete it?"),
            DlgType::Confirmation, mbYesNoCancel);
        if (r == ModalResult::Cancel)
            return;
        if (r == ModalResult::No)
            SelectList.ExtractObject(c);
    }
    // Every component kept: nothing is left to delete or to record.
    if (SelectList.Count() == 0)
        return;
    // This method takes nothing out of ActiveList itself; the deletion rests on what this commit
    // does with the entry.
    UndoRedo->RecordAndCommit(ukDelete, &SelectList, nullptr);
    Repaint();
    SetEditMode(0);
}

bool CircuitDocument::IsPopupObjectHidden() const
{
    return PopupObject && PopupObject->IsHidden();
}

void CircuitDocument::ToggleHideSelection()
{
    if (EditRefused())
        return;
    if (SelectList.Count() == 0)
        return;
    // The popup object decides for the whole selection: when it is hidden everything selected is
    // shown, otherwise everything is hidden. A mixed selection therefore ends up uniform, and
    // without a popup object the command hides.
    const bool hidden = IsPopupObjectHidden();
    // Filed before the loop below changes the hidden states.
    UndoRedo->RecordAndCommit(ukHide, &SelectList, nullptr);
    bool changed = false;
    for (TRorazodObject* o : ListItems(SelectList)) {
        // Read before SetHidden overwrites it. An own value equal to the old state is about to
        // change: with hidden false, an object whose value is false becomes hidden and marks the
        // circuit as modified, while one already true does not.
        changed = changed || o->HiddenOwnValue() == hidden;
        o->SetHidden(!hidden);
    }
    if (changed)
        SetModified(true);
    Repaint();
}

// --- clipboard ---

bool CircuitDocument::CutSelection()
{
    if (EditRefused())
        return false;
    // The copy comes first, so a selection that could not be put on the clipboard is not deleted.
    if (!PutSelectionOnClipboard(*this))
        return false;
    DeleteSelection();
    return true;
}

// Has no lock test, because copying leaves the drawing as it is. The result tells whether the
// clipboard was filled, even when the user then refuses to unselect.
bool CircuitDocument::CopySelection()
{
    if (!PutSelectionOnClipboard(*this))
        return false;
    if (UnselectAll())
        SetEditMode(0);
    return true;
}

bool CircuitDocument::DuplicateSelection()
{
    if (EditRefused())
        return false;
    // The duplicate travels through the clipboard and replaces what it held. The lock is tested
    // first so that a refused command leaves the clipboard alone.
    return PutSelectionOnClipboard(*this) && PasteClipboard(false);
}

bool CircuitDocument::PasteClipboard(bool keepNames)
{
    if (EditRefused())
        return false;
    return PasteFromClipboard(*this, *UndoRedo, keepNames);
}

void CircuitDocument::SendConnectionsBack()
{
    if (EditRefused())
        return;
    for (TRorazodObject* o : ListItems(*ActiveList))
        if (o->Class() == ObjClass::Conn) {
            ActiveList->ExtractObject(o);
            ActiveList->AddObject(o);
        }
    Repaint();
}

// --- finding ---

namespace {

// Gives the search text trimmed, in upper case and cut to 6 characters: " pump12a " becomes
// "PUMP12". The asked flag tells a cancelled dialog from an empty answer.
QString AskFindText(UiServices& ui, const QString& caption, const QString& prompt, bool& asked)
{
    QString answer;
    asked = ui.inputQuery(caption, prompt, answer);
    return answer.trimmed().toUpper().left(6);
}

} // namespace

void CircuitDocument::FindNode()
{
    bool asked = false;
    const QString text = AskFindText(ui_, QStringLiteral("Find node"), QStringLiteral("Type node name"), asked);
    if (!asked)
        return;
    FindText = text;
    // A new walk starts from the beginning of the circuit. It must exist before FindNextNode is
    // called, which would otherwise come back here and ask again.
    nodeWalk_ = std::make_unique<TCircuitIterator>(RootList, ObjClass::Comp, true, false, false);
    // The mark of an earlier search would otherwise stay on its node.
    if (FoundComp && InCircuit(RootList, FoundComp))
        if (TNode* n = FoundComp->GetNode(PopupIndex))
            n->Marked = false;
    FoundComp = nullptr;
    if (!FindText.isEmpty())
        FindNextNode();
}

// Goes on from where the last find stopped: the iterator still stands on that component, so Next
// moves to the one after it. The found node stays marked until the next hit or until the walk runs
// out.
void CircuitDocument::FindNextNode()
{
    // Before any search there is nothing to go on with: it asks what to find.
    if (!nodeWalk_) {
        FindNode();
        return;
    }
    // What was found may have been deleted since.
    if (FoundComp && !InCircuit(RootList, FoundComp))
        FoundComp = nullptr;
    // Relies on FoundComp and PopupIndex still naming the old hit, so it has to run before either
    // is overwritten.
    const auto clearMark = [this] {
        if (FoundComp)
            if (TNode* n = FoundComp->GetNode(PopupIndex))
                n->Marked = false;
    };
    while (nodeWalk_ && nodeWalk_->Next()) {
        TRorazodComp* c = nodeWalk_->CurrentComp();
        if (!c)
            continue;
        for (int n = 1; n <= c->NodeCount(); ++n) {
            if (c->GetNodeRawName(n).trimmed().toUpper() != FindText)
                continue;
            clearMark();
            FoundComp = c;
            PopupIndex = n;
            c->GetNode(n)->Marked = true;
            ShowObject(c);
            return;
        }
    }
    // What was looked for, and whether the search found it before.
    if (FoundComp)
        ShowInformation(ui_, QStringLiteral("No further node named %1 in the circuit: the search has passed its "
                                            "last component.")
                                 .arg(FindText));
    else
        ShowInformation(ui_, QStringLiteral("No node named %1 in the circuit.").arg(FindText));
    // Runs after the message, so the last hit stays marked while the user reads it.
    clearMark();
}

void CircuitDocument::FindVariable()
{
    bool asked = false;
    const QString text =
        AskFindText(ui_, QStringLiteral("Find variable"), QStringLiteral("Type variable name"), asked);
    if (!asked)
        return;
    FindText = text;
    // Set before FindNextVariable is called, which would otherwise take this for a first search
    // and ask again.
    variableSearched_ = true;
    variableWalk_ = 0;
    if (FoundComp && InCircuit(RootList, FoundComp))
        FoundComp->Highlighted = false;
    FoundComp = nullptr;
    if (!FindText.isEmpty())
        FindNextVariable();
}

// Searches the data texts of the visible components in RootList only. Unlike the node search it
// keeps a plain index: 0 starts over, and -1 means the list has been gone through.
void CircuitDocument::FindNextVariable()
{
    if (!variableSearched_) {
        FindVariable();
        return;
    }
    if (FoundComp && !InCircuit(RootList, FoundComp))
        FoundComp = nullptr;
    while (variableWalk_ >= 0 && variableWalk_ < RootList.Count()) {
        // The index moves on before the component is examined, so after a hit the next call begins
        // with the following component.
        TRorazodComp* c = AsComp(RootList.GetItem(variableWalk_++));
        if (!c || c->IsHidden())
            continue;
        for (int d = 1; d <= c->DataCount(); ++d) {
            if (c->GetDataText(d).toUpper() != FindText)
                continue;
            // The old highlight goes before FoundComp is replaced, since nothing else remembers
            // which component carries it.
            if (FoundComp)
                FoundComp->Highlighted = false;
            FoundComp = c;
            c->Highlighted = true;
            ShowObject(c);
            return;
        }
    }
    // From here a repeated call skips the loop and goes straight to the message, until
    // FindVariable sets the index back to 0.
    variableWalk_ = -1;
    const QString where = QStringLiteral("the data of the circuit's top level");
    QString line1 = FoundComp ? QStringLiteral("No further component data name %1: the search has passed %2.")
                                    .arg(FindText, where)
                              : QStringLiteral("No component data name %1 in %2.").arg(FindText, where);
    // Whether the name is one of the project's Variables tells as much.
    const QString line2 = Vars.Count() == 0 ? QStringLiteral("The project has no Variables.")
                          : Vars.Exists(FindText)
                              ? QString()
                              : QStringLiteral("%1 is not one of the project's Variables.").arg(FindText);
    if (line2.isEmpty())
        ShowInformation(ui_, line1);
    else
        ShowInformation2(ui_, line1, line2);
    // FoundComp itself is kept, so that a repeated call still says "No further" instead of
    // claiming that the name was not found.
    if (FoundComp)
        FoundComp->Highlighted = false;
}

} // namespace rz
