#pragma once
// The two walks over a circuit's tree of object lists (the top list and the
// member list of every group): the component scan, and the ordered
// iteration that the deck writer, compiler and solver use, which can filter
// by class, skip hidden objects, sort each list's components by order number
// and X position, and keep the synchronous machines of one bus together.
//
// A walk keeps its state, the visit marks included, in the walker object, so
// no flag is left behind in the components when a walk ends early or an
// exception passes through, and a component is returned at most once.
#include "model/Objects.h"

#include <QStringList>

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace rz {

class TRorazodComp;

// True when class c is `base` or derives from it.
bool InheritsFrom(ObjClass c, ObjClass base);
// The member list of a group component, else null.
TRorazodObjectList* MemberListOf(TRorazodObject* obj);

// Every component of the tree, depth first, a group before its members,
// hidden ones included.
class TCompScan {
public:
    explicit TCompScan(const TRorazodCustomList& top);
    // The next component, or null at the end.
    TRorazodComp* Next();
    TRorazodComp* Current() const { return current_; }

private:
    struct Level {
        const TRorazodCustomList* list;
        int index;
    };
    std::vector<Level> stack_;
    TRorazodComp* current_ = nullptr;
};

// True when `comp` is one of the components of the tree under `top`, groups'
// members included: a pointer kept across edits may have been deleted.
bool InCircuit(const TRorazodCustomList& top, const TRorazodComp* comp);

// The names of Variables the shown components of the tree refer to, in
// scan order, as a run looks them up.
QStringList VariableReferenceNames(const TRorazodCustomList& top);

// The components whose protection keeps their data out of sight: each one
// protected itself, not inside a protected group (the group stands for its
// members), in scan order; hidden ones only with `withHidden`.
std::vector<const TRorazodComp*> ProtectedComponents(const TRorazodCustomList& top, bool withHidden);
// "R1 (RESISTOR), G2 (GROUP)" for a message; "(no Id)" for a component
// without one.
QString ComponentNamesText(const std::vector<const TRorazodComp*>& comps);

class TCircuitIterator {
public:
    // filter: the class whose objects (and those of derived classes) are
    // returned; none returns every object.
    TCircuitIterator(TRorazodObjectList& top, std::optional<ObjClass> filter, bool skipHidden, bool byOrder,
                     bool byX);

    // Moves to the next object; false at the end.
    bool Next();
    TRorazodObject* Current() const;
    TRorazodComp* CurrentComp() const;

    // A synchronous machine whose companions on the same bus are to come
    // next, and the flag that the object just returned ends such a run.
    TRorazodComp* PendingMachine = nullptr;
    bool LastOfMachines = false;

    bool IsVisited(const TRorazodComp* c) const { return visited_.count(c) != 0; }

private:
    // A list's candidates for the sorted choice (visible components the
    // filter takes), best first; `next` skips those visited since.
    struct SortedList {
        std::vector<int> order;
        std::size_t next = 0;
    };

    bool accepted(const TRorazodObject* obj) const;
    bool hidden(const TRorazodObject* obj) const;
    int search(TRorazodObjectList* list, int after) const;
    int sortedChoice(TRorazodObjectList* list);
    int scanChoice(TRorazodObjectList* list, int from) const;
    TRorazodObjectList* parentOf(TRorazodObjectList* list) const;
    int& baseOf(TRorazodObjectList* list) { return base_.try_emplace(list, -1).first->second; }
    bool takeCompanion();
    void markCurrent();

    TRorazodObjectList& top_;
    std::optional<ObjClass> filter_;
    bool skipHidden_;
    bool byOrder_;
    bool byX_;
    int cursor_ = -1;
    TRorazodObjectList* cursorList_;
    std::unordered_map<const TRorazodObjectList*, int> base_;
    std::unordered_set<const TRorazodComp*> visited_;
    // Hidden states, each worked out once per walk: a component's own value
    // is an expression text.
    mutable std::unordered_map<const TRorazodObject*, bool> hidden_;
    std::unordered_map<const TRorazodObjectList*, SortedList> sorted_;
};

struct MachineNumber {
    TRorazodComp* Comp = nullptr;
    int Number = 0;
};

// The engine numbers of universal and synchronous machines, in the order the
// deck writer meets them; an additional-card component of kind 11 (10)
// takes a universal (synchronous) number without being a machine itself.
std::vector<MachineNumber> NumberMachines(TRorazodObjectList& top, bool byOrder, bool byX);

} // namespace rz
