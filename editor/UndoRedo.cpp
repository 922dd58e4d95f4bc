/*
 * Keeps a circuit's undo and redo steps and carries them out. Record gathers what a step needs
 * into current_, Commit moves that entry to the front of undo_, and Undo and Redo hand a front
 * entry to perform. That builds the inverse entry, lets carryOut change the circuit and puts the
 * inverse on the other list. Objects in an entry are mere pointers, while Clones owns its content:
 * copies of an earlier state, or objects taken out of the circuit. Dropping a single entry
 * therefore goes through release, which also drops entries pointing to what is freed.
 */
#include "editor/UndoRedo.h"

#include "editor/CircuitDocument.h"
#include "model/Components.h"
#include "model/Groups.h"
#include "model/Traversal.h"
#include "model/decorations/Text.h"

#include <algorithm>
#include <cstdlib>

namespace rz {

namespace {

// Indexed by the kind, so the order must follow the kind constants. The leading space joins a
// caption to the word before it, as in "Undo" + " Rotate".
const char* const kCaptions[kUndoKindCount] = {
    " New Component", " New Connection", " New Shape", " New Picture", " New Information file", " New Plot",
    " Rotate", " Overlap", " Unselect", " Move", " Move Label", " Resize Component", " Resize Object",
    " Open Component", " Open Group", " Hide object(s)", " Insert", " Delete", " Compress", " Extract",
    " Open Connection", " Open Shape", " Open Text", " Open Picture", " Open File", " Open Plot",
    " Edit Label", " Flip", " Recompress"};

bool IsNewKind(int kind) { return (kind >= ukNewComponent && kind <= ukNewPlot) || kind == ukInsert; }

// The kinds whose entry keeps a clone of every object as it was.
bool IsOpenKind(int kind)
{
    // The range in the default branch relies on the constants from ukOpenConnection to ukOpenPlot
    // all being open kinds; a new constant placed between them becomes one too.
    switch (kind) {
    case ukOpenComponent: case ukOpenGroup: case ukHide: case ukRecompress:
        return true;
    default:
        return kind >= ukOpenConnection && kind <= ukOpenPlot;
    }
}

std::vector<const TRorazodObject*> Pointers(const TRorazodCustomList& list)
{
    std::vector<const TRorazodObject*> v;
    v.reserve(size_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        v.push_back(list.GetItem(i));
    return v;
}

void ClearSelection(TRorazodCustomList& sel)
{
    for (int i = 0; i < sel.Count(); ++i)
        sel.GetItem(i)->SetSelected(false);
    sel.Clear();
}

void Select(TRorazodCustomList& sel, TRorazodObject* obj)
{
    obj->SetSelected(true);
    sel.AddObject(obj);
}

// Pairs every object of a clone's tree with the one it was made from, the
// members of groups included.
void PairTrees(TRorazodObject* original, TRorazodObject* copy, std::vector<TRorazodObject*>& from,
               std::vector<TRorazodObject*>& to)
{
    from.push_back(original);
    to.push_back(copy);
    const TRorazodObjectList* a = MemberListOf(original);
    const TRorazodObjectList* b = MemberListOf(copy);
    // Objects without a member list end the recursion. Pairing goes by position, so from[k] and
    // to[k] belong together for every k, which retarget depends on.
    if (a && b)
        for (int i = 0; i < a->Count() && i < b->Count(); ++i)
            PairTrees(a->GetItem(i), b->GetItem(i), from, to);
}

// Puts `list` back into the order it had, fetching from `spare` what the
// failed step had moved there.
void RestoreOrder(TRorazodObjectList& list, const std::vector<TRorazodObject*>& order, TRorazodObjectList& spare)
{
    // Each object is taken from where it is and appended again, so one pass rebuilds the sequence.
    // For the order A, B, C with A, C in the list and B in spare, the list goes C, A, then C, A,
    // B, then A, B, C. An object found in neither list is passed over.
    for (TRorazodObject* o : order) {
        if (list.ExtractObject(o) || spare.ExtractObject(o))
            CircuitDocument::AdoptObject(list, o);
    }
}

} // namespace

TUndoRedoBuffer::TUndoRedoBuffer() : Clones(nullptr, true, nullptr, nullptr), Objects(false) {}

bool TUndoRedoBuffer::RefersTo(const std::vector<const TRorazodObject*>& objs) const
{
    for (int i = 0; i < Objects.Count(); ++i)
        if (std::find(objs.begin(), objs.end(), Objects.GetItem(i)) != objs.end())
            return true;
    return false;
}

TUndoRedo::TUndoRedo(UndoCircuit& circuit, BeforePerform before, AfterPerform after, int depth)
    : circuit_(circuit), before_(std::move(before)), after_(std::move(after))
{
    SetDepth(depth);
}

TUndoRedo::~TUndoRedo() = default;

// A depth of 0 becomes 1 and one of 250 becomes 100. Entries beyond a lowered depth stay until the
// next Commit trims them.
void TUndoRedo::SetDepth(int depth) { depth_ = std::clamp(depth, 1, 100); }

// A kind not named here is its own inverse: the same operation runs again with other values.
uint8_t TUndoRedo::InverseKindOf(int kind)
{
    if (IsNewKind(kind))
        return ukDelete;
    switch (kind) {
    case ukDelete: return ukInsert;
    case ukCompress: return ukExtract;
    case ukExtract: return ukCompress;
    default: return uint8_t(kind);
    }
}

// Moves an object from the active level into the entry, which then owns it. An object that is not
// in the level is left alone and gets no place.
void TUndoRedo::takeOut(TRorazodObject* obj, TUndoRedoBuffer& into)
{
    TRorazodObjectList& active = circuit_.UndoActiveList();
    // The place has to be read before the extraction, and it is pushed along with the clone so
    // that Places[i] belongs to Clones[i].
    const int place = active.IndexOf(obj);
    if (!active.ExtractObject(obj))
        return;
    CircuitDocument::AdoptObject(into.Clones, obj);
    into.Places.push_back(place);
}

void TUndoRedo::Record(int kind, TRorazodCustomList* list, TRorazodObject* obj, int32_t value1, int32_t value2,
                       int32_t value3)
{
    // An entry that was recorded but never committed gives way to the new one.
    if (current_)
        release(std::move(current_));
    auto e = std::make_unique<TUndoRedoBuffer>();
    e->Zoom = circuit_.UndoZoom();
    // The flag as it was before the step; undoing the step brings it back.
    e->Modified = circuit_.UndoModified();
    e->Value1 = value1;
    e->Value2 = value2;
    e->Value3 = value3;
    if (list) {
        for (int i = 0; i < list->Count(); ++i)
            e->Objects.AddObject(list->GetItem(i));
    } else if (obj) {
        e->Objects.AddObject(obj);
    }
    e->Kind = uint8_t(kind);
    e->InverseKind = InverseKindOf(kind);
    if (kind == ukRotate) {
        // Stores the turn that completes the circle: 90 becomes 270, which carryOut performs as
        // three quarter turns.
        e->Value1 = 360 - (std::abs(value1) % 360);
    } else if (kind == ukMove || kind == ukMoveLabel || kind == ukResizeObject) {
        e->Offset = QPoint(value1, value2);
    } else if (IsOpenKind(kind)) {
        for (int i = 0; i < e->Objects.Count(); ++i)
            e->Clones.AddObject(e->Objects.GetItem(i)->Clone());
    } else if (kind == ukDelete) {
        if (list) {
            // Recording a deletion also carries it out. The loop runs over a copy of the list
            // because each turn removes an object from the list itself.
            for (TRorazodObject* o : ListItems(*list)) {
                takeOut(o, *e);
                list->ExtractObject(o);
            }
            circuit_.SetUndoModified(true);
        } else if (obj) {
            takeOut(obj, *e);
            circuit_.SetUndoModified(true);
        }
    } else if (kind == ukCompress) {
        if (obj)
            e->Clones.AddObject(obj->Clone());
    } else if (kind == ukExtract) {
        // The shift that centred the copies, so that redoing the extraction
        // puts them where it did.
        e->Offset = QPoint(value1, value2);
        if (obj)
            takeOut(obj, *e);
        // The Objects of an extraction name the copies it placed, not the group, since perform
        // takes those out again on undo. The list starts empty and is filled afterwards.
        e->Objects.Clear();
    } else if (kind == ukEditLabel && e->Objects.Count() > 0) {
        TRorazodObject* o = e->Objects.GetItem(0);
        // Value1 chooses the label: 0 is the component's caption, another number is the node whose
        // name was edited. Text keeps the wording from before the edit.
        if (auto* c = dynamic_cast<TRorazodComp*>(o))
            e->Text = value1 != 0 ? c->GetNodeRawName(value1) : c->Caption.get();
        else if (o->Class() == ObjClass::Conn)
            e->Text = o->Caption;
        else if (auto* t = dynamic_cast<TRorazodText*>(o))
            e->Text = t->Text;
    }
    current_ = std::move(e);
}

void TUndoRedo::RecordAndCommit(int kind, TRorazodCustomList* list, TRorazodObject* obj, int32_t value1,
                                int32_t value2, int32_t value3)
{
    Record(kind, list, obj, value1, value2, value3);
    Commit();
}

void TUndoRedo::AddObject(TRorazodObject* obj, bool withClone)
{
    if (!current_ || !obj)
        return;
    // For the open kinds Revert and carryOut match Objects and Clones by index, so there an object
    // must come with its clone.
    current_->Objects.AddObject(obj);
    if (withClone)
        current_->Clones.AddObject(obj->Clone());
}

bool TUndoRedo::FirstCloneDiffers(const TRorazodObject& obj) const
{
    if (!current_ || current_->Clones.Count() == 0)
        return false;
    return !current_->Clones.GetItem(0)->SameAs(obj);
}

void TUndoRedo::Commit()
{
    // While perform is running nothing may be pushed, as it holds a reference to a front entry and
    // is about to move entries between the lists.
    if (busy_) {
        Cancel();
        return;
    }
    if (!current_)
        return;
    const bool edit = current_->Kind != ukUnselect;
    undo_.insert(undo_.begin(), std::move(current_));
    // An edit ends what Redo could bring back; a change of the selection
    // does not.
    if (edit)
        while (!redo_.empty()) {
            // The entry leaves the list before it is released, because release walks both lists
            // and would otherwise meet an emptied pointer. It may also erase further entries, so
            // the loop tests the list afresh each time.
            Entry dropped = std::move(redo_.back());
            redo_.pop_back();
            release(std::move(dropped));
        }
    // The depth counts edits: selection steps between them never push an
    // edit out. Past the oldest edit kept, nothing stays.
    int edits = 0;
    size_t keep = undo_.size();
    for (size_t i = 0; i < undo_.size(); ++i) {
        if (undo_[i]->Kind == ukUnselect)
            continue;
        if (++edits > depth_)
            break;
        // The cut falls right behind the oldest edit kept. With depth 2 and the entries edit,
        // unselect, edit, unselect, edit, newest first, keep ends at 3 and the last two go.
        keep = i + 1;
    }
    if (edits > depth_)
        while (undo_.size() > keep) {
            Entry dropped = std::move(undo_.back());
            undo_.pop_back();
            release(std::move(dropped));
        }
    UpdateActions();
}

void TUndoRedo::Cancel()
{
    if (current_)
        release(std::move(current_));
}

void TUndoRedo::Revert()
{
    if (!current_)
        return;
    // The clones hold the state from before the edit. Assigning it back keeps the object itself in
    // place, so other entries that point to it stay valid.
    if (IsOpenKind(current_->Kind))
        for (int i = 0; i < current_->Objects.Count() && i < current_->Clones.Count(); ++i)
            current_->Objects.GetItem(i)->Assign(*current_->Clones.GetItem(i), true);
    Cancel();
}

void TUndoRedo::Clear()
{
    // Refused during a step, since perform still refers to an entry that would be freed here.
    if (busy_)
        return;
    current_.reset();
    undo_.clear();
    redo_.clear();
    UpdateActions();
}

// After a save, going back or forth by any step leads away from the saved state. An entry that
// remembered an unmodified circuit would otherwise report it as unmodified again, though the file
// now differs.
void TUndoRedo::MarkSaved()
{
    for (auto* list : {&undo_, &redo_})
        for (Entry& e : *list)
            e->Modified = true;
}

void TUndoRedo::release(Entry entry)
{
    std::vector<Entry> doomed;
    doomed.push_back(std::move(entry));
    // Just the entry's Clones matter here, because they are what dies with it.
    std::vector<const TRorazodObject*> freed = Pointers(doomed.front()->Clones);
    // Freeing an entry may free objects that older entries point to; follow
    // the chain before anything is freed, so pointers are compared while valid.
    bool changed = !freed.empty();
    // Passes repeat until one finds nothing. If the entry owns X, an entry pointing to X goes too;
    // if that one owns Y, an entry pointing to Y follows, even one that an earlier pass had
    // already gone by.
    while (changed) {
        changed = false;
        for (auto* list : {&undo_, &redo_}) {
            for (auto it = list->begin(); it != list->end();) {
                if ((*it)->RefersTo(freed)) {
                    const auto more = Pointers((*it)->Clones);
                    freed.insert(freed.end(), more.begin(), more.end());
                    doomed.push_back(std::move(*it));
                    it = list->erase(it);
                    changed = true;
                } else {
                    ++it;
                }
            }
        }
    }
    // Entries that own an object go before the ones that only point to it.
    doomed.clear();
}

// Replaces pointers in the recorded entries, from[k] by to[k]. It looks in the two lists and not
// in current_.
void TUndoRedo::retarget(const std::vector<TRorazodObject*>& from, const std::vector<TRorazodObject*>& to)
{
    for (auto* list : {&undo_, &redo_})
        for (Entry& e : *list)
            for (int i = 0; i < e->Objects.Count(); ++i) {
                const auto it = std::find(from.begin(), from.end(), e->Objects.GetItem(i));
                if (it != from.end())
                    e->Objects.PutItem(i, to[size_t(it - from.begin())]);
            }
}

void TUndoRedo::Undo()
{
    if (!undo_.empty())
        perform(undo_, redo_);
}

void TUndoRedo::Redo()
{
    if (!redo_.empty())
        perform(redo_, undo_);
}

void TUndoRedo::DropLastUndo()
{
    if (undo_.empty())
        return;
    // The step is forgotten without being carried out.
    Entry head = std::move(undo_.front());
    undo_.erase(undo_.begin());
    release(std::move(head));
    UpdateActions();
}

// Carries out the front entry of one list and puts its inverse at the front of the other. The
// entry stays in its list until the step has succeeded, so after an exception the circuit is put
// back and the same step is still on offer.
void TUndoRedo::perform(std::vector<Entry>& from, std::vector<Entry>& to)
{
    TUndoRedoBuffer& h = *from.front();
    busy_ = true;
    auto n = std::make_unique<TUndoRedoBuffer>();
    // The kinds change places, so the inverse of the inverse has the original kind again, and
    // RedoCaption can find it in InverseKind.
    n->Kind = h.InverseKind;
    n->InverseKind = h.Kind;
    n->Zoom = h.Zoom;
    n->Value3 = h.Value3;
    // A move recorded as (10, 0) is undone by (-10, 0), and the entry for its redo negates that to
    // (10, 0) again. carryOut thus moves by the inverse entry's offset.
    n->Offset = -h.Offset;
    // An Unselect taken back selects its objects; carried out again it
    // clears them. The two directions take turns through Value1.
    if (h.Kind == ukUnselect)
        n->Value1 = h.Value1 == 0 ? 1 : 0;
    n->Modified = circuit_.UndoModified();
    for (int i = 0; i < h.Objects.Count(); ++i)
        n->Objects.AddObject(h.Objects.GetItem(i));
    if (current_)
        release(std::move(current_));
    current_ = std::move(n);
    if (before_) {
        // The callback can call the step off by clearing busy_; the front entry then stays where
        // it is.
        before_(*this, h.Kind, busy_);
        if (!busy_)
            return;
    }
    TUndoRedoBuffer& nn = *current_;
    TRorazodObjectList& active = circuit_.UndoActiveList();
    // Taken before anything moves: the failure branch needs the level's order and the entry's own
    // objects as they were.
    const std::vector<TRorazodObject*> order = ListItems(active);
    const std::vector<TRorazodObject*> hClones = ListItems(h.Clones);
    std::vector<std::unique_ptr<TRorazodObject>> placedCopies;
    try {
        carryOut(h, nn);
        // The copies an extraction placed go only once the step has succeeded.
        if (h.Kind == ukExtract) {
            for (int i = 0; i < h.Objects.Count(); ++i) {
                TRorazodObject* o = h.Objects.GetItem(i);
                if (active.ExtractObject(o)) {
                    circuit_.UndoSelectList().ExtractObject(o);
                    placedCopies.emplace_back(o);
                }
            }
        }
    } catch (...) {
        // Put back what the step had moved, then forget the inverse entry.
        RestoreOrder(active, order, nn.Clones);
        // What the step had already moved from h into the circuit returns to h. Going through
        // hClones in order also restores the sequence that Places relies on.
        if (h.Kind == ukDelete || h.Kind == ukExtract) {
            for (TRorazodObject* o : hClones)
                if (active.ExtractObject(o) || h.Clones.ExtractObject(o))
                    CircuitDocument::AdoptObject(h.Clones, o);
        }
        if (IsOpenKind(h.Kind))
            for (int i = 0; i < nn.Clones.Count() && i < nn.Objects.Count(); ++i)
                nn.Objects.GetItem(i)->Assign(*nn.Clones.GetItem(i));
        // Removes what the step added, such as copies of group members. This must follow the
        // return of h's objects above, which would otherwise count as added. Going backwards keeps
        // the remaining indexes right.
        for (int i = active.Count() - 1; i >= 0; --i)
            if (std::find(order.begin(), order.end(), active.GetItem(i)) == order.end())
                active.RemoveObject(active.GetItem(i));
        // The inverse entry owns nothing the circuit still holds any more.
        current_.reset();
        busy_ = false;
        UpdateActions();
        return;
    }
    if (after_) {
        // UndoAfterPerform selects the objects it is handed, so an empty list is what makes a
        // redone Unselect clear the selection.
        const TRorazodCustomList none(false);
        const bool unselects = h.Kind == ukUnselect && h.Value1 != 0;
        after_(*this, h.Kind, unselects ? none : nn.Objects, h.Zoom, 0, h.Modified);
    }
    // Both lists are brought up to date before the release, so that its search covers the inverse
    // entry too. Objects put back into the circuit have left the head's Clones by now and are not
    // freed with it.
    Entry head = std::move(from.front());
    from.erase(from.begin());
    to.insert(to.begin(), std::move(current_));
    release(std::move(head));
    if (!placedCopies.empty()) {
        // Entries that name a copy mean the group member it was made from
        // until a redo places copies again.
        if (auto* g = dynamic_cast<TRorazodGroup*>(to.front()->Objects.FirstObject());
            g && g->MemberCount() == int(placedCopies.size())) {
            std::vector<TRorazodObject*> copies, members;
            for (int i = 0; i < g->MemberCount(); ++i)
                PairTrees(placedCopies[size_t(i)].get(), g->GetMember(i), copies, members);
            retarget(copies, members);
        }
        // A temporary entry takes over the copies, so that release also drops any entry that still
        // points to one of them.
        auto placed = std::make_unique<TUndoRedoBuffer>();
        for (auto& o : placedCopies)
            CircuitDocument::AdoptObject(placed->Clones, o.release());
        release(std::move(placed));
    }
    busy_ = false;
    UpdateActions();
}

// Applies h to the circuit and completes n with what the way back needs. On entry n already has
// h's objects and the negated offset; branches that exchange other objects refill its list.
void TUndoRedo::carryOut(TUndoRedoBuffer& h, TUndoRedoBuffer& n)
{
    TRorazodObjectList& active = circuit_.UndoActiveList();
    TRorazodCustomList& sel = circuit_.UndoSelectList();
    TRorazodObject* first = h.Objects.FirstObject();
    const int kind = h.Kind;
    if (IsNewKind(kind)) {
        for (TRorazodObject* o : ListItems(h.Objects))
            takeOut(o, n);
        ClearSelection(sel);
    } else if (kind == ukRotate) {
        n.Value1 = (h.Value1 + 180) % 360;
        n.Value2 = h.Value2;
        // Redoing an Unselect selects its objects again, so the selection
        // need not be what was turned: the entry's objects are.
        if (Pointers(sel) != Pointers(h.Objects)) {
            ClearSelection(sel);
            circuit_.UndoSelectionBatch(true);
            for (TRorazodObject* o : ListItems(h.Objects))
                Select(sel, o);
            circuit_.UndoSelectionBatch(false);
        }
        // The turn is made in quarter steps, so 270 gives 3, about the point held in Value2 and
        // Value3.
        circuit_.UndoRotateSelection(h.Value1 / 90, QPoint(h.Value2, h.Value3));
    } else if (kind == ukOverlap || kind == ukUnselect || kind == ukMove) {
        for (TRorazodObject* o : ListItems(h.Objects))
            o->MoveBy(n.Offset, false);
    } else if (kind == ukMoveLabel) {
        if (first)
            first->MoveLabel(n.Offset, h.Value3, false);
    } else if (kind == ukResizeComponent) {
        if (auto* c = dynamic_cast<TRorazodComp*>(first)) {
            // The present scale goes into the inverse before the recorded one overwrites it, so
            // undo and redo swap the two.
            n.Value1 = c->Image.ScaleIconX;
            n.Value2 = c->Image.ScaleIconY;
            c->Image.ScaleIconX = uint8_t(h.Value1 & 0xFF);
            c->Image.ScaleIconY = uint8_t(h.Value2 & 0xFF);
        }
    } else if (kind == ukResizeObject) {
        if (first)
            first->MoveHandle(n.Offset, QPoint(0, 0), h.Value3);
    } else if (kind == ukHide) {
        for (int i = 0; i < h.Objects.Count() && i < h.Clones.Count(); ++i) {
            TRorazodObject* o = h.Objects.GetItem(i);
            n.Clones.AddObject(o->Clone());
            // Only the hidden flag is taken from the clone; the object's other properties stay as
            // they are now.
            o->SetHidden(h.Clones.GetItem(i)->IsHidden());
        }
    } else if (IsOpenKind(kind)) {
        for (int i = 0; i < h.Objects.Count() && i < h.Clones.Count(); ++i) {
            TRorazodObject* o = h.Objects.GetItem(i);
            // The present state has to be cloned before Assign replaces it, as redo has no other
            // source for it.
            n.Clones.AddObject(o->Clone());
            o->Assign(*h.Clones.GetItem(i), true);
        }
    } else if (kind == ukDelete) {
        // Taken out one after another, the objects go back the other way
        // round, each to its place: the level's order, which is the drawing
        // order and the order of the deck's cards, comes back whole.
        const std::vector<TRorazodObject*> back = ListItems(h.Clones);
        // Deleting B and C from A, B, C, D records the places 1 and 1, since C had moved up.
        // Backwards, C goes in at 1 and then B at 1, which gives A, B, C, D. An object without a
        // recorded place goes to the end.
        for (size_t i = back.size(); i-- > 0;) {
            h.Clones.ExtractObject(back[i]);
            CircuitDocument::AdoptObjectAt(active, i < h.Places.size() ? h.Places[i] : active.Count(), back[i]);
        }
    } else if (kind == ukCompress) {
        auto* g = dynamic_cast<TRorazodGroup*>(first);
        if (!g)
            return;
        // The group itself moves into the inverse entry, and clones of its members take its place.
        // Redo can therefore bring back the very same group, and pointers to it hold.
        takeOut(g, n);
        sel.ExtractObject(g);
        n.Objects.Clear();
        std::vector<TRorazodObject*> members, copies;
        for (int i = 0; i < g->MemberCount(); ++i) {
            std::unique_ptr<TRorazodObject> copy = g->GetMember(i)->Clone();
            // A recorded compression has no offset, so its members stay put. For a redone
            // extraction the shift has been negated twice: (5, 5) became (-5, -5) on undo and is
            // (5, 5) again here.
            copy->MoveBy(n.Offset, false);
            if (auto* c = dynamic_cast<TRorazodComp*>(copy.get()))
                c->ClearInheritance();
            TRorazodObject* raw = copy.release();
            CircuitDocument::AdoptObject(active, raw);
            n.Objects.AddObject(raw);
            PairTrees(g->GetMember(i), raw, members, copies);
        }
        // Older entries that name a member now mean the copy in its place.
        retarget(members, copies);
    } else if (kind == ukExtract) {
        TRorazodObject* g = h.Clones.FirstObject();
        if (!g)
            return;
        // The inverse is a compression, whose branch looks for the group as the first object. The
        // copies stay in h.Objects, from where perform removes them afterwards.
        n.Objects.Clear();
        n.Objects.AddObject(g);
        ClearSelection(sel);
        h.Clones.ExtractObject(g);
        CircuitDocument::AdoptObject(active, g);
        Select(sel, g);
    } else if (kind == ukEditLabel) {
        n.Value1 = h.Value1;
        if (auto* c = dynamic_cast<TRorazodComp*>(first)) {
            TNode* node = h.Value1 != 0 ? c->GetNode(h.Value1) : nullptr;
            if (node) {
                n.Text = c->GetNodeRawName(h.Value1);
                // A node name is cut to six characters when it is put back. The old name must be
                // read into n first.
                node->DeckName = h.Text.left(6);
            } else if (h.Value1 == 0) {
                n.Text = c->Caption;
                c->Caption = h.Text;
            }
        } else if (first && first->Class() == ObjClass::Conn) {
            n.Text = first->Caption;
            first->Caption = h.Text;
        } else if (auto* t = dynamic_cast<TRorazodText*>(first)) {
            n.Text = t->Text;
            t->Text = h.Text;
        }
    } else if (kind == ukFlip) {
        // Flipping is its own inverse: the command is repeated.
        n.Value1 = h.Value1 == 1 ? 0 : 1;
        if (auto* c = dynamic_cast<TRorazodComp*>(first))
            circuit_.UndoFlipComponent(*c);
    }
}

void TUndoRedo::ActionCaption(int kind, QString& s)
{
    if (kind >= 0 && kind < kUndoKindCount)
        s += QLatin1String(kCaptions[kind]);
}

QString TUndoRedo::UndoCaption() const
{
    QString s = QStringLiteral("Undo");
    if (!undo_.empty())
        ActionCaption(undo_.front()->Kind, s);
    return s;
}

QString TUndoRedo::RedoCaption() const
{
    QString s = QStringLiteral("Redo");
    // A redo entry's Kind is the inverse operation. For an undone New Component it is ukInsert's
    // counterpart ukDelete, so the name of the original command is in InverseKind.
    if (!redo_.empty())
        ActionCaption(redo_.front()->InverseKind, s);
    return s;
}

void TUndoRedo::UpdateActions()
{
    if (OnActionsChanged)
        OnActionsChanged(UndoState(), RedoState());
}

std::unique_ptr<TUndoRedo> TUndoRedoStack::Pop()
{
    if (items_.empty())
        return nullptr;
    std::unique_ptr<TUndoRedo> top = std::move(items_.back());
    items_.pop_back();
    return top;
}

void UndoAfterPerform(UndoCircuit& circuit, UndoWindowState& window, int kind, const TRorazodCustomList& objects,
                      double zoom, int mode, bool modified)
{
    circuit.SetUndoModified(modified);
    // For these kinds the selection becomes the objects handed in. Other kinds keep the selection
    // carryOut left.
    if (kind == ukOverlap || kind == ukUnselect || kind == ukMove || kind == ukCompress) {
        TRorazodCustomList& sel = circuit.UndoSelectList();
        ClearSelection(sel);
        circuit.UndoSelectionBatch(true);
        for (int i = 0; i < objects.Count(); ++i)
            Select(sel, objects.GetItem(i));
        circuit.UndoSelectionBatch(false);
    }
    // ZoomChanged is called only when the value really changes; a window that supplies no Zoom
    // pointer is skipped.
    if (window.Zoom && *window.Zoom != zoom) {
        *window.Zoom = zoom;
        if (window.ZoomChanged)
            window.ZoomChanged();
    }
    if (window.EditMode)
        *window.EditMode = mode;
    if (window.Repaint)
        window.Repaint();
}

} // namespace rz
