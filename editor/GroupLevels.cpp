// Group levels of the circuit window: making and taking apart groups, and
// entering and leaving the member list of a group. Each level entered gets
// a history of its own; the outer ones wait on the stack.
#include "services/MsgBoxes.h"
#include "editor/CircuitDocument.h"
#include "editor/Grafix.h"
#include "model/Groups.h"

namespace rz {

namespace {

TRorazodGroup* SingleGroup(const TRorazodCustomList& sel)
{
    return sel.Count() == 1 ? dynamic_cast<TRorazodGroup*>(sel.FirstObject()) : nullptr;
}

QPoint membersCentre(const std::vector<TRorazodObject*>& members)
{
    if (members.empty())
        return {};
    Rect around = members.front()->GetExtent();
    for (const TRorazodObject* o : members)
        around = around.United(o->GetExtent());
    return TGrafix::SnapPt(QPoint((around.Left + around.Right) / 2, (around.Top + around.Bottom) / 2), 10);
}

} // namespace

QPoint GroupMembersCentre(const TRorazodObjectList& members) { return membersCentre(ListItems(members)); }

void CircuitDocument::popHistory()
{
    if (UndoStack.Empty())
        return;
    UndoRedo = UndoStack.Pop();
    UndoRedo->UpdateActions();
}

void CircuitDocument::enterLevel(TRorazodObjectList& level)
{
    ActiveList = &level;
    UndoStack.Push(std::move(UndoRedo));
    UndoRedo = newHistory();
    UndoRedo->UpdateActions();
}

void CircuitDocument::EditGroup()
{
    TRorazodGroup* g = SingleGroup(SelectList);
    if (!g)
        return;
    ActiveList->SavedTopLeft = ViewTopLeft;
    enterLevel(g->Members);
    SelectList.Clear();
    if (g->Members.SavedTopLeft.isNull())
        centreViewOn(g->Members.GetCenter(true));
    else
        ScrollToView(g->Members.SavedTopLeft);
    Repaint();
}

void CircuitDocument::EditCircuit()
{
    if (!ActiveList->Parent || !UnselectAll())
        return;
    ActiveList->SavedTopLeft = ViewTopLeft;
    ActiveList = ActiveList->Parent;
    ScrollToView(ActiveList->SavedTopLeft);
    popHistory();
    Repaint();
}

void CircuitDocument::CompressSelection()
{
    if (EditRefused())
        return;
    services().CompileCircuit(RootList);
    TRorazodGroup* g = SingleGroup(SelectList);
    const bool recompress = g != nullptr;
    if (SelectList.Count() <= 1 && !recompress)
        return;
    if (recompress) {
        UndoRedo->RecordAndCommit(ukRecompress, nullptr, g);
    } else {
        const std::vector<TRorazodObject*> members = ListItems(SelectList);
        // The group stands where its members stood, so the drawing keeps
        // its layout whatever part of it the view shows.
        PlacePoint = QPoint(0, 0);
        pendingGroup_ = std::make_unique<TRorazodGroup>(ActiveList);
        g = pendingGroup_.get();
        g->LoadSupport(QStringLiteral("GroupDef.sup"), membersCentre(members), false, true);
        g->Standard = false;
        SelectList.Clear();
        for (TRorazodObject* o : members)
            if (ActiveList->ExtractObject(o))
                AdoptObject(g->Members, o);
        SelectList.Add(g);
        UndoRedo->RecordAndCommit(ukCompress, nullptr, g);
    }
    ActiveList->SavedTopLeft = ViewTopLeft;
    enterLevel(g->Members);
    if (g->Members.SavedTopLeft.isNull())
        centreViewOn(g->Members.GetCenter(true));
    else
        ScrollToView(g->Members.SavedTopLeft);
    SelectList.Clear();
    Repaint();
    services().OpenGroup(*g, recompress);
    SetEditMode(0);
}

void CircuitDocument::leaveGroupLevel(TRorazodGroup& group)
{
    group.Members.SavedTopLeft = ViewTopLeft;
    ActiveList = group.Members.Parent ? group.Members.Parent : &RootList;
    ScrollToView(ActiveList->SavedTopLeft);
    popHistory();
    SelectList.Clear();
}

void CircuitDocument::CompressAccepted(TRorazodGroup& group, bool recompress)
{
    leaveGroupLevel(group);
    if (!recompress && pendingGroup_.get() == &group) {
        AdoptObject(*ActiveList, pendingGroup_.release());
        SetModified(true);
    }
    SelectList.Add(&group);
    SetEditMode(0);
    Repaint();
}

void CircuitDocument::CompressCancelled(TRorazodGroup& group, bool recompress)
{
    leaveGroupLevel(group);
    // The Compress or Recompress entry points to the group; it goes first.
    UndoRedo->DropLastUndo();
    if (!recompress && pendingGroup_.get() == &group) {
        while (group.MemberCount() > 0) {
            TRorazodObject* o = group.Members.ExtractObject(group.GetMember(0));
            AdoptObject(*ActiveList, o);
            SelectList.Add(o);
        }
        pendingGroup_.reset();
    }
    SetEditMode(0);
    Repaint();
}

void CircuitDocument::ExtractGroup()
{
    if (EditRefused())
        return;
    TRorazodGroup* g = SingleGroup(SelectList);
    if (!g)
        return;
    // The members go back where they stood when the group was made (the
    // group was placed at their centre), or follow the group where it was
    // moved since: wires drawn to them from outside reach them again.
    const QPoint d = g->Pos - membersCentre(ListItems(g->Members));
    UndoRedo->Record(ukExtract, nullptr, g, d.x(), d.y());
    SelectList.Clear();
    for (int i = 0; i < g->MemberCount(); ++i) {
        std::unique_ptr<TRorazodObject> copy = g->GetMember(i)->Clone();
        copy->MoveBy(d, false);
        if (auto* c = dynamic_cast<TRorazodComp*>(copy.get()))
            c->ClearInheritance();
        TRorazodObject* placed = copy.release();
        AdoptObject(*ActiveList, placed);
        SelectList.Add(placed);
        UndoRedo->AddObject(placed, false);
    }
    UndoRedo->Commit();
    Repaint();
    SetModified(true);
}

void CircuitDocument::ShowObject(TRorazodComp* comp)
{
    if (!comp)
        return;
    auto* level = dynamic_cast<TRorazodObjectList*>(comp->OwnerList);
    if (comp->IsProtected() && level != &RootList) {
        ShowInformation(ui_, QStringLiteral("Can't visualize protected component"));
        return;
    }
    centreViewOn(comp->GetPosition());
    if (level && level != ActiveList && UnselectAll()) {
        // Every level between the root and the object's gets a history of
        // its own, so leaving a level always takes back its parent's.
        while (ActiveList->Parent) {
            ActiveList->SavedTopLeft = ViewTopLeft;
            ActiveList = ActiveList->Parent;
            popHistory();
        }
        std::vector<TRorazodObjectList*> path;
        for (TRorazodObjectList* l = level; l && l != &RootList; l = l->Parent)
            path.push_back(l);
        for (auto it = path.rbegin(); it != path.rend(); ++it)
            enterLevel(**it);
        centreViewOn(comp->GetPosition());
    }
    Repaint();
}

} // namespace rz
