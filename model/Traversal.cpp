/*
 * Walks the tree of nested object lists and answers questions about its components. TCompScan goes
 * depth first with a stack of list positions, and the searches for names, protection and
 * membership are built on it. TCircuitIterator instead keeps a cursor, a base index per list
 * before which nothing is left to search, and a set of visited components, so that it can return
 * objects out of list order without repeating a component. NumberMachines drives that iterator and
 * steers it between calls through PendingMachine and LastOfMachines. Both walkers hold list
 * indexes, so the lists must not change during a walk.
 */
#include "model/Traversal.h"

#include "common/ComponentName.h"
#include "model/Components.h"
#include "model/Groups.h"
#include "model/components/SM.h"
#include "model/components/UM.h"

#include <algorithm>
#include <cmath>

namespace rz {

bool InheritsFrom(ObjClass c, ObjClass base)
{
    if (c == base)
        return true;
    // Only bases with derived classes are listed; another base matches itself alone. The test runs
    // one way: TorvaneI counts as UM, but UM does not count as TorvaneI.
    switch (base) {
    case ObjClass::Comp: return IsComponentClass(c);
    case ObjClass::Line: return c == ObjClass::LineRL || c == ObjClass::LinePI || c == ObjClass::LineZ;
    case ObjClass::UM: return c == ObjClass::TorvaneI;
    case ObjClass::Model: return c == ObjClass::Type94 || c == ObjClass::COMTRADE;
    case ObjClass::Pict: return c == ObjClass::File;
    default: return false;
    }
}

TRorazodObjectList* MemberListOf(TRorazodObject* obj)
{
    // Null and objects that are no group both give null, so callers may pass whatever their cursor
    // holds.
    TRorazodGroup* g = obj ? obj->AsGroup() : nullptr;
    return g ? &g->Members : nullptr;
}

// ---------------------------------------------------------------- component scan

TCompScan::TCompScan(const TRorazodCustomList& top)
{
    // Index -1 stands before the first object, as Next() steps forward before it looks.
    stack_.push_back({&top, -1});
}

TRorazodComp* TCompScan::Next()
{
    // A group is returned before its members: it is entered on the call
    // after the one that returned it.
    if (TRorazodObjectList* m = MemberListOf(current_))
        stack_.push_back({m, -1});
    // From here on the top level of the stack is resumed after its last index. A list of A, G
    // holding B, and C thus gives A, G, B, C: once G's list is used up and popped, the level below
    // still stands at G.
    current_ = nullptr;
    while (!stack_.empty()) {
        Level& cur = stack_.back();
        for (++cur.index; cur.index < cur.list->Count(); ++cur.index)
            if (TRorazodObject* o = cur.list->GetItem(cur.index); TRorazodComp* c = o ? o->AsComp() : nullptr) {
                current_ = c;
                return c;
            }
        stack_.pop_back();
    }
    return nullptr;
}

bool InCircuit(const TRorazodCustomList& top, const TRorazodComp* comp)
{
    TCompScan scan(top);
    // Only addresses are compared and `comp` is never dereferenced, so a pointer to a deleted
    // component may be asked about.
    while (TRorazodComp* c = scan.Next())
        if (c == comp)
            return true;
    return false;
}

QStringList VariableReferenceNames(const TRorazodCustomList& top)
{
    QStringList names;
    TCompScan scan(top);
    // The scan enters hidden groups too; each member is judged by its own IsHidden().
    while (const TRorazodComp* c = scan.Next())
        if (!c->IsHidden())
            c->AddVarRefNames(names);
    return names;
}

std::vector<const TRorazodComp*> ProtectedComponents(const TRorazodCustomList& top, bool withHidden)
{
    std::vector<const TRorazodComp*> found;
    TCompScan scan(top);
    while (const TRorazodComp* c = scan.Next()) {
        const TRorazodComp* group = c->ParentGroup();
        // A component inside a protected group is dropped even when it is protected itself, as the
        // group is reported in its place.
        if (c->Protected && !(group && group->IsProtected()) && (withHidden || !c->IsHidden()))
            found.push_back(c);
    }
    return found;
}

QString ComponentNamesText(const std::vector<const TRorazodComp*>& comps)
{
    QStringList names;
    for (const TRorazodComp* c : comps)
        names << QString::fromStdString(
            common::ComponentHead(c->Id.toStdString(), TRorazodComp::BareSupportName(c->SupportName).toStdString()));
    return names.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------- ordered iteration

TCircuitIterator::TCircuitIterator(TRorazodObjectList& top, std::optional<ObjClass> filter, bool skipHidden,
                                   bool byOrder, bool byX)
    : top_(top), filter_(filter), skipHidden_(skipHidden), byOrder_(byOrder), byX_(byX), cursorList_(&top)
{
    base_[&top] = -1;
}

bool TCircuitIterator::hidden(const TRorazodObject* obj) const
{
    // The placeholder is inserted first so that one look-up serves both cases. The state is fixed
    // at the first question: a change later in the walk is not noticed.
    const auto [it, added] = hidden_.try_emplace(obj, false);
    if (added)
        it->second = obj->IsHidden();
    return it->second;
}

bool TCircuitIterator::accepted(const TRorazodObject* obj) const
{
    if (filter_ && !InheritsFrom(obj->Class(), *filter_))
        return false;
    const TRorazodComp* c = obj ? obj->AsComp() : nullptr;
    // Visit marks exist for components only; other objects are kept from coming twice by the base
    // index of their list.
    if (c && IsVisited(c))
        return false;
    return !skipHidden_ || !hidden(obj);
}

int TCircuitIterator::search(TRorazodObjectList* list, int after) const
{
    for (int i = after + 1; i < list->Count(); ++i)
        if (accepted(list->GetItem(i)))
            return i;
    return -1;
}

TRorazodObjectList* TCircuitIterator::parentOf(TRorazodObjectList* list) const
{
    // Null stops the climb in Next(): at the top list, at a list without a group, and where the
    // owner is another type of list.
    if (list == &top_ || !list->Group)
        return nullptr;
    return dynamic_cast<TRorazodObjectList*>(list->Group->OwnerList);
}

TRorazodObject* TCircuitIterator::Current() const
{
    // The cursor is -1 before the first Next() and after the end.
    if (cursor_ < 0)
        return nullptr;
    TRorazodObject* obj = cursorList_->GetItem(cursor_);
    if (!obj || (filter_ && !InheritsFrom(obj->Class(), *filter_)))
        return nullptr;
    return obj;
}

TRorazodComp* TCircuitIterator::CurrentComp() const
{
    return dynamic_cast<TRorazodComp*>(Current());
}

void TCircuitIterator::markCurrent()
{
    if (TRorazodComp* c = CurrentComp())
        visited_.insert(c);
}

bool TCircuitIterator::takeCompanion()
{
    // Needs PendingMachine set. The scan covers the whole tree, not just the current list, and
    // counts the unvisited shown machines whose first node has the same DeckName. Each match
    // overwrites the cursor, so the last one found is taken. With B and C left, the first call
    // takes C and the second takes B, with LastOfMachines set because the count was 1.
    const TRorazodComp* pending = PendingMachine;
    const TNode* bus = pending->Nodes.GetItem(0);
    int count = 0;
    TCompScan scan(top_);
    while (TRorazodComp* c = scan.Next()) {
        if (c->Class() != pending->Class() || IsVisited(c) || c->IsHidden())
            continue;
        if (c->MemberName() != QLatin1String("SM"))
            continue;
        const TNode* n1 = c->Nodes.GetItem(0);
        if (!n1 || !bus || n1->DeckName != bus->DeckName)
            continue;
        auto* list = dynamic_cast<TRorazodObjectList*>(c->OwnerList);
        if (!list)
            continue;
        cursorList_ = list;
        cursor_ = list->IndexOf(c);
        ++count;
    }
    LastOfMachines = count == 1;
    return count > 0;
}

bool TCircuitIterator::Next()
{
    // A group just returned is entered, with its own list started afresh.
    if (cursor_ >= 0)
        if (TRorazodObjectList* m = MemberListOf(cursorList_->GetItem(cursor_))) {
            cursorList_ = m;
            base_[m] = -1;
        }

    int i = search(cursorList_, baseOf(cursorList_));
    // An exhausted list hands over to the one that owns its group, which goes on from its own
    // base; a base still before the group does no harm, as the group is marked visited.
    while (i < 0 && cursorList_ != &top_) {
        TRorazodObjectList* parent = parentOf(cursorList_);
        if (!parent)
            break;
        cursorList_ = parent;
        i = search(cursorList_, baseOf(cursorList_));
    }
    cursor_ = i;
    // The flag speaks of the object being returned now, so it is cleared before every choice.
    LastOfMachines = false;

    const bool sorted = byOrder_ || byX_;
    if (i < 0 || (!sorted && !PendingMachine)) {
        // At the end i is -1, and the list's base with it: a further call would search from the
        // front again, so a walk is over at the first false.
        baseOf(cursorList_) = i;
        markCurrent();
        return i >= 0;
    }

    // A companion is returned without moving any base, so the object at i is found again by a
    // later search.
    if (PendingMachine) {
        if (takeCompanion()) {
            markCurrent();
            return true;
        }
        // No companion is left: the run has ended and the normal order
        // goes on, so the next object is not taken out of its sorted place.
        PendingMachine = nullptr;
        if (!sorted) {
            baseOf(cursorList_) = i;
            markCurrent();
            return true;
        }
    }

    // Nothing before i is to come in this list any more: later searches
    // start there.
    int& base = baseOf(cursorList_);
    base = std::max(base, i - 1);
    const int best = sortedChoice(cursorList_);
    cursor_ = best >= 0 ? best : scanChoice(cursorList_, i);
    // The base moves on only when the choice is the first open object; otherwise that object is
    // still to come. With order numbers 3, 1, 2 the walk returns indexes 1, 2, 0, and the base
    // leaves -1 only at the last.
    if (cursor_ == base + 1)
        base = cursor_;
    markCurrent();
    return cursor_ >= 0;
}

// The choice by order number, then by X position (the last of equal X),
// over the list's components from `from` on, in one pass each; a list
// whose best candidate lies outside the limits comes here.
int TCircuitIterator::scanChoice(TRorazodObjectList* list, int from) const
{
    // Order numbers must lie below this limit, X positions may equal it. If no component
    // qualifies, `from` itself is returned, which is how objects that are no components, and
    // hidden ones, get their turn after the sorted ones.
    int minOrder = 100000;
    int minX = 100000;
    int choice = from;
    auto candidate = [&](const TRorazodObject* obj) -> const TRorazodComp* {
        const TRorazodComp* c = obj ? obj->AsComp() : nullptr;
        return c && !hidden(c) && accepted(c) ? c : nullptr;
    };
    if (byOrder_)
        for (int j = choice; j < list->Count(); ++j)
            if (const TRorazodComp* c = candidate(list->GetItem(j)); c && c->Order < minOrder) {
                minOrder = c->Order;
                choice = j;
            }
    // Starting at the first pass's choice loses nothing, since it is the first with the lowest
    // order number. The <= lets the last of equal X win.
    if (byX_)
        for (int j = choice; j < list->Count(); ++j)
            if (const TRorazodComp* c = candidate(list->GetItem(j));
                c && c->Pos.x() <= minX && (!byOrder_ || c->Order == minOrder)) {
                minX = c->Pos.x();
                choice = j;
            }
    return choice;
}

// The same choice from the list's candidates sorted once per walk: the
// first not yet visited is the one the scan would find, as long as its
// order number and X lie within the scan's limits (else -1: the scan
// decides).
int TCircuitIterator::sortedChoice(TRorazodObjectList* list)
{
    auto [it, added] = sorted_.try_emplace(list);
    SortedList& s = it->second;
    if (added) {
        for (int j = 0; j < list->Count(); ++j) {
            const TRorazodObject* o = list->GetItem(j);
            const TRorazodComp* c = o ? o->AsComp() : nullptr;
            // Visit marks are not tested here because they change while the sorted list is kept;
            // the skip below handles them.
            if (c && !hidden(c) && (!filter_ || InheritsFrom(c->Class(), *filter_)))
                s.order.push_back(j);
        }
        auto comp = [list](int j) { return static_cast<const TRorazodComp*>(list->GetItem(j)); };
        const bool byOrder = byOrder_, byX = byX_;
        std::stable_sort(s.order.begin(), s.order.end(), [&](int a, int b) {
            const TRorazodComp* ca = comp(a);
            const TRorazodComp* cb = comp(b);
            if (byOrder && ca->Order != cb->Order)
                return ca->Order < cb->Order;
            if (byX && ca->Pos.x() != cb->Pos.x())
                return ca->Pos.x() < cb->Pos.x();
            // Equal keys: by order alone the first wins, by X the last.
            return byX ? a > b : a < b;
        });
    }
    // Marks are never taken back, so `next` only moves forward. Companions taken out of turn are
    // passed over here too.
    while (s.next < s.order.size() && IsVisited(static_cast<const TRorazodComp*>(list->GetItem(s.order[s.next]))))
        ++s.next;
    if (s.next == s.order.size())
        return -1;
    const auto* c = static_cast<const TRorazodComp*>(list->GetItem(s.order[s.next]));
    // These are the values the scan's < and <= would refuse: order 100000 is out, X 100000 is
    // still in.
    if ((byOrder_ && c->Order >= 100000) || (byX_ && c->Pos.x() > 100000))
        return -1;
    return s.order[s.next];
}

// ---------------------------------------------------------------- machine numbering

std::vector<MachineNumber> NumberMachines(TRorazodObjectList& top, bool byOrder, bool byX)
{
    std::vector<MachineNumber> numbers;
    TCircuitIterator it(top, ObjClass::Comp, true, byOrder, byX);
    int u = 0, s = 0;
    while (it.Next()) {
        TRorazodComp* c = it.CurrentComp();
        if (!c)
            continue;
        // Data value 1 is rounded to tell the kind of an ADD component; -1 keeps other classes
        // from matching 10 or 11.
        const int k = c->Class() == ObjClass::ADD ? int(std::nearbyint(c->GetDataValue(1))) : -1;
        // An ADD of kind 11 uses up a number but gets no entry: a UM, such an ADD and another UM
        // yield entries 1 and 3.
        if (InheritsFrom(c->Class(), ObjClass::UM) || k == 11) {
            ++u;
            if (InheritsFrom(c->Class(), ObjClass::UM))
                numbers.push_back({c, u});
            if (auto* um = dynamic_cast<TRorazodUM*>(c))
                um->MachineNumber = u;
        }
        if (c->Class() == ObjClass::SM || k == 10) {
            ++s;
            if (c->Class() == ObjClass::SM)
                numbers.push_back({c, s});
            if (auto* sm = dynamic_cast<TRorazodSM*>(c))
                sm->MachineNumber = s;
            // A positive data value 25 opens a run, and the following Next() calls look for
            // companions. A run under way keeps its first machine.
            if (c->GetDataValue(25) > 0 && !it.PendingMachine)
                it.PendingMachine = c;
        }
        // This must follow the test above: were PendingMachine cleared earlier, the last companion
        // could open a run of its own.
        if (it.LastOfMachines) {
            it.PendingMachine = nullptr;
            it.LastOfMachines = false;
        }
    }
    return numbers;
}

} // namespace rz
