// Node names kept through a merge: the user-named nodes of the circuit and
// of the added part, their clashes, and what the user decided about them.
#include "model/Basics.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/Traversal.h"

#include <algorithm>

namespace rz {

// Collects every user-named node in the list. OriginalCount then marks the border in Refs: entries
// below it belong to the circuit, and those appended later count as added, so this must run before
// any added node is put in. Names are stored in upper case, so comparisons ignore case.
void TNodeNameList::AddOriginal(const TRorazodCustomList& list)
{
    TCompScan scan(list);
    while (TRorazodComp* c = scan.Next())
        for (int n = 1; n <= c->NodeCount(); ++n)
            if (c->GetNode(n)->UserNamed)
                Refs.push_back({c, c->GetNodeNumPhases(n), n, c->GetNodeRawName(n).toUpper()});
    OriginalCount = int(Refs.size());
}

// Tells whether two entries clash and on how many phases. The same name and phase count match at
// once, with offset 0, even without components. Otherwise one name must begin with the other, and
// the full names are compared phase by phase. If only phase 2 of one node equals phase 1 of the
// other, numPhases is 1 and phaseOffs is 2. An index out of range returns false and leaves the
// outputs alone.
bool TNodeNameList::EqualNames(int i, int j, int& numPhases, int& phaseOffs, QString& coreName) const
{
    if (i < 0 || j < 0 || i >= int(Refs.size()) || j >= int(Refs.size()))
        return false;
    const TNodeNameRef& a = Refs[size_t(i)];
    const TNodeNameRef& b = Refs[size_t(j)];
    if (a.Name == b.Name && a.NumPhases == b.NumPhases) {
        coreName = a.Name.left(6);
        numPhases = a.NumPhases;
        phaseOffs = 0;
        return true;
    }
    if (!a.Name.startsWith(b.Name) && !b.Name.startsWith(a.Name))
        return false;
    if (!a.Comp || !b.Comp)
        return false;
    numPhases = 0;
    phaseOffs = 0;
    for (int pi = 1; pi <= a.NumPhases; ++pi)
        for (int pj = 1; pj <= b.NumPhases; ++pj)
            if (a.Comp->GetNodeName(a.NodeNo, pi, true) == b.Comp->GetNodeName(b.NodeNo, pj, true)) {
                // Only the first matching pair sets the offset; later pairs just raise the count.
                if (numPhases == 0)
                    phaseOffs = std::max(pi, pj);
                ++numPhases;
            }
    coreName = (a.Name.size() < b.Name.size() ? a.Name : b.Name).left(6);
    return numPhases > 0;
}

// Lists original nodes that clash with added ones, then added nodes that clash among themselves.
// The Added flag keeps an added node from being listed twice, and it stays set in Refs after the
// call.
void TNodeNameList::ConflictRows(std::vector<int>& original, std::vector<int>& imported)
{
    const int n = int(Refs.size());
    int phases = 0, offs = 0;
    QString core;
    for (int i = 0; i < OriginalCount; ++i)
        for (int j = OriginalCount; j < n; ++j)
            if (EqualNames(i, j, phases, offs, core)) {
                original.push_back(i);
                if (!Refs[size_t(j)].Added) {
                    imported.push_back(j);
                    Refs[size_t(j)].Added = true;
                }
                break;
            }
    for (int a = OriginalCount; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            if (EqualNames(a, b, phases, offs, core)) {
                for (int k : {a, b})
                    if (!Refs[size_t(k)].Added) {
                        imported.push_back(k);
                        Refs[size_t(k)].Added = true;
                    }
            }
}

// Asks the resolver what to do about the clashes, then optionally wires added nodes together and
// renames them. If the resolver returns false, nothing in the circuit changes.
void TNodeNameList::UpdateNames(NodeConflictResolver& resolver, TRorazodCustomList* addList, int& objNo)
{
    std::vector<int> original, imported;
    ConflictRows(original, imported);
    QStringList originalNames, importedNames;
    for (int i : original)
        originalNames << Refs[size_t(i)].Name;
    for (int j : imported)
        importedNames << Refs[size_t(j)].Name;
    NodeConflictAnswer answer;
    answer.Imported = importedNames;
    if (!resolver.ResolveConflicts(originalNames, importedNames, answer))
        return;

    // Wiring comes before the renaming, while the nodes still have the names that clash. Each
    // matching pair within one list gets a wire, so three nodes of the same name give three wires
    // and raise objNo by 3.
    if (answer.Connect)
        for (size_t r = 0; r < imported.size(); ++r)
            for (size_t s = r + 1; s < imported.size(); ++s) {
                int phases = 0, offs = 0;
                QString core;
                const TNodeNameRef& a = Refs[size_t(imported[r])];
                const TNodeNameRef& b = Refs[size_t(imported[s])];
                if (!a.Comp || !b.Comp || a.Comp->OwnerList != b.Comp->OwnerList || !a.Comp->OwnerList ||
                    !EqualNames(imported[r], imported[s], phases, offs, core))
                    continue;
                auto* wire = new TRorazodConn(a.Comp->OwnerList);
                // Two entries with equal names and no phases also match, so the wire is given at
                // least one phase.
                wire->NumPhases = uint8_t(std::max(1, phases));
                wire->PhaseOffs = uint8_t(offs);
                wire->End1 = a.Comp->GetNodePos(a.NodeNo);
                wire->End2 = b.Comp->GetNodePos(b.NodeNo);
                a.Comp->OwnerList->AddObject(wire);
                if (addList)
                    addList->AddObject(wire);
                ++objNo;
            }

    for (size_t k = 0; k < imported.size(); ++k) {
        const TNodeNameRef& ref = Refs[size_t(imported[k])];
        TNode* node = ref.Comp ? ref.Comp->GetNode(ref.NodeNo) : nullptr;
        if (!node)
            continue;
        // The answer is matched to the nodes by position, and a list that comes back too short
        // falls back on the stored upper-case name.
        const QString text = (int(k) < answer.Imported.size() ? answer.Imported[int(k)] : ref.Name).trimmed();
        switch (answer.Action) {
        case NodeConflictAction::KeepNames: node->DeckName = text.left(6); break;
        // Dropping UserNamed as well keeps AddOriginal from collecting this node again.
        case NodeConflictAction::SetBlank:
            node->DeckName.clear();
            node->UserNamed = false;
            break;
        // The joined name is cut to six characters: "BUS1" with the identifier "XYZ" becomes
        // "BUS1XY".
        case NodeConflictAction::AddIdentifier: node->DeckName = (text.left(6) + answer.Identifier).left(6); break;
        }
    }
}

} // namespace rz
