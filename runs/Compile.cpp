/*
 * Joins the terminals of a drawn circuit into electrical nodes, settles the names, phase indexes
 * and phase sequences of these nodes, and writes the results back into the terminals. Each level,
 * the root or a group's members, builds its own FNodeList and takes it through joining,
 * transpositions, name checks, automatic names, references and write-back, in that order, as later
 * steps read what earlier ones settled. The number counters and the set of user names run on
 * across levels, which keeps generated names apart. CompileDocument starts at the root and reports
 * a failure to the user.
 */
#include "runs/Compile.h"

#include "services/CardFields.h"
#include "services/MsgBoxes.h"
#include "editor/CircuitDocument.h"
#include "model/Components.h"
#include "model/Connections.h"
#include "model/Groups.h"
#include "model/Traversal.h"

#include <algorithm>
#include <exception>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace rz {

namespace {

// Kinds 12 to 18 form one block that compileLevel keeps out of AddComp as a range, so a kind moved
// into or out of the block changes which pass takes it.
constexpr int kSplitter = 12;
constexpr int kFirstTransposition = 13;
constexpr int kLastTransposition = 16;
constexpr int kRefABC = 17;
constexpr int kRefDEF = 18;
constexpr int kBus3 = 54;

// Automatic names run from X0001 to Z9999; internal names to 9999.
constexpr int kAutomaticNameLimit = 30000;
// The second series, of the built-in solver's runs alone.
constexpr int kSolverNameCount = 36 * 36 * 36 * 36;
constexpr int kInternalNameLimit = 10000;

bool isTransposition(int kind)
{
    return kind >= kFirstTransposition && kind <= kLastTransposition;
}

// Names that several unconnected nodes may carry without a question.
bool isReservedName(const QString& name)
{
    static const QStringList reserved = {QStringLiteral("ZERO"), QStringLiteral("UNITY"), QStringLiteral("TRUE"),
                                         QStringLiteral("FALSE")};
    // The ground name must match exactly; the other four match trimmed and in any letter case.
    return name == GroundName || reserved.contains(name.trimmed(), Qt::CaseInsensitive);
}

// The engine reads node names in upper case: names that differ only in
// letter case are one node in the deck.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString quoted(const QString& s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// A sequence byte packs three 2-bit fields, phase 1 lowest. The order 1, 2, 3 is 1 + 8 + 48 = 57,
// and its second field is (57 >> 2) & 3 = 2. A phase of 0 would shift by a negative count.
int phaseField(uint8_t seq, int phase)
{
    return (seq >> (2 * (phase - 1))) & 3;
}

// Fills bits 0 to 5 alone, so a sequence rebuilt here loses the 64 that applyReferences adds. A
// field above 3 would spill into its neighbour.
uint8_t makeSequence(int f1, int f2, int f3)
{
    return uint8_t(f1 | (f2 << 2) | (f3 << 4));
}

} // namespace

// What the compile of a level knows of each of its objects, found once: the
// passes over the level would otherwise cast every object and evaluate its
// Hidden value (a number read from text) once each, some 15 % of the
// compile of a generated ladder.
enum TCompiler::LevelFlag : uint8_t {
    kIsComp = 1,
    kIsConn = 2,      // a connection object
    kConnClass = 4,   // of the connection class
    kIsGroup = 8,
    kHidden = 16,
    // kHidden means something only once this bit is set: for components by the first pass, for
    // other objects by the first call of isHidden.
    kHiddenKnown = 32,
    // A splitter or transposition whose terminals this level joined.
    kJoined = 64,
};

// ---------------------------------------------------------------- sequences

uint8_t TCompiler::PermuteSequence(int code, uint8_t seq)
{
    const int f1 = phaseField(seq, 1), f2 = phaseField(seq, 2), f3 = phaseField(seq, 3);
    switch (code) {
    // Codes 1 and 2 are rotations that undo each other: code 1 turns 57 (1, 2, 3) into 30 (2, 3,
    // 1), and code 2 turns 30 back into 57. Codes 3 to 5 each exchange two phases and undo
    // themselves.
    case 1: return makeSequence(f2, f3, f1);
    case 2: return makeSequence(f3, f1, f2);
    case 3: return makeSequence(f3, f2, f1);
    case 4: return makeSequence(f1, f3, f2);
    case 5: return makeSequence(f2, f1, f3);
    default: return makeSequence(f1, f2, f3);
    }
}

// Direction 1 crosses from the first terminal to the second, 2 the other way. Crossing back has to
// undo crossing over, so kinds 13 and 14 change their rotation with the direction, while the
// exchanges of kinds 15 and 16 are their own inverse and need not.
uint8_t TCompiler::TranspositionPermutation(const TRorazodComp& t, int direction, uint8_t seq)
{
    const bool turned = t.Angle == 90 || t.Angle == 180;
    // Kind 13 at 90 degrees with direction 1 is taken as direction 2 and so ends with code 2.
    if (turned)
        direction = direction == 1 ? 2 : direction == 2 ? 1 : direction;
    int code;
    switch (t.Kind) {
    case 13: code = direction == 2 ? 2 : 1; break;
    case 14: code = direction == 2 ? 1 : 2; break;
    case 15: code = 3; break;
    default: code = turned ? 5 : 4; break;
    }
    return PermuteSequence(code, seq);
}

// Replaces each phase of seq by its place in ref. With ref 30 (2, 3, 1), a seq of 30 becomes 57
// (1, 2, 3) and a seq of 57 becomes 39 (3, 1, 2). A ref of 0 leaves seq alone; a phase that ref
// lacks becomes 0.
void TCompiler::RelativeSequence(uint8_t ref, uint8_t& seq)
{
    if (ref == 0)
        return;
    int f[3];
    for (int i = 0; i < 3; ++i) {
        const int v = phaseField(seq, i + 1);
        f[i] = 0;
        for (int j = 1; j <= 3; ++j)
            if (phaseField(ref, j) == v) {
                f[i] = j;
                break;
            }
    }
    seq = makeSequence(f[0], f[1], f[2]);
}

// Carries the sequence of the source end over to the target's whole circuit, then makes both ends
// one electrical node. An end already transposed is the source, as its sequence is settled; when
// neither is, the first terminal is the target and the second keeps its sequence. When both are,
// sequences and circuits stay and only the nodes merge.
void TCompiler::ApplyTransposition(TRorazodComp& t, int a, int b)
{
    TRorazodNodeList& list = *FNodeList;
    TRorazodNode& na = *list.GetItem(a);
    TRorazodNode& nb = *list.GetItem(b);
    const bool bothTransposed = na.nTransp && nb.nTransp;
    int target = a, source = b, direction = 2;
    if (na.nTransp) {
        target = b;
        source = a;
        direction = 1;
        // With both ends transposed this object closes a loop, which is consistent only if
        // crossing from a yields exactly the sequence b already has.
        if (nb.nTransp && TranspositionPermutation(t, 1, na.nSeq) != nb.nSeq &&
            ShowMessageBox2(owner_.Ui(), QStringLiteral("Circular transposition found!"),
                            QStringLiteral("Hide transposition object?"), DlgType::Warning,
                            mbYes | mbNo) == ModalResult::Yes)
            t.SetHidden(true);
    }
    const TRorazodNode& tn = *list.GetItem(target);
    const TRorazodNode& sn = *list.GetItem(source);
    // The target's user name goes before the source's. With neither, the entries keep the names
    // they have, and the later name steps settle them.
    bool named = true;
    QString name;
    if (tn.nUserNamed)
        name = tn.nName;
    else if (sn.nUserNamed)
        name = sn.nName;
    else
        named = false;

    // Circuit numbers, node numbers and the new sequence are copied before the loops, because tn
    // and sn refer to entries that the loops rewrite.
    const int32_t targetCir = list.CirNo(target), sourceCir = list.CirNo(source);
    const int32_t targetNode = tn.nNode, sourceNode = sn.nNode;
    const uint8_t seq = TranspositionPermutation(t, direction, sn.nSeq);
    if (!bothTransposed) {
        // The target's entries take seq while targetCir still tells them apart. After the relabel
        // both circuits go by sourceCir, so the second loop marks them together.
        for (int i = 0; i < list.Count(); ++i)
            if (list.CirNo(i) == targetCir)
                list.GetItem(i)->nSeq = seq;
        list.RelabelCircuit(targetCir, sourceCir);
        for (int i = 0; i < list.Count(); ++i)
            if (list.CirNo(i) == sourceCir)
                list.GetItem(i)->nTransp = true;
    }
    for (int i = 0; i < list.Count(); ++i) {
        TRorazodNode& n = *list.GetItem(i);
        if (n.nNode != targetNode && n.nNode != sourceNode)
            continue;
        n.nNode = sourceNode;
        if (named)
            n.nName = name;
        n.nTransp = true;
    }
}

// ---------------------------------------------------------------- compile

bool TCompiler::CompileCircuit(TRorazodObjectList& list, int& nodeNumOffs, bool recurse, int& internalCount)
{
    // A failed step returns with FNodeList still standing, as does an exception, so both ways out
    // drop it here.
    try {
        userNames_.clear();
        root_ = &list;
        userNamesTaken_ = false;
        const bool ok = compileLevel(list, nodeNumOffs, recurse, internalCount);
        FNodeList.reset();
        return ok;
    } catch (const std::exception&) {
        FNodeList.reset();
        return false;
    }
}

namespace {

// A node of several phases takes a phase letter as the sixth character of
// its deck names: a name of six leaves every phase the same node, in the
// deck and in the built-in solver alike, so no run goes with it. Empty when
// every such node has room.
QString phaseLetterProblem(const TRorazodObjectList& root)
{
    TCompScan scan(root);
    while (TRorazodComp* c = scan.Next()) {
        if (c->IsHidden() || c->AsGroup())
            continue;
        for (int n = 1; n <= c->NodeCount(); ++n) {
            const TNode* node = c->GetNode(n);
            if (!node || node->ShortCir || node->PhaseIndex == 0 || c->GetNodeNumPhases(n) < 2)
                continue;
            // Phases 1 and 2 stand for the rest: if their names come out equal, the letter did not
            // fit.
            const QString first = c->GetNodeName(n, 1, false);
            if (first.isEmpty() || first != c->GetNodeName(n, 2, false))
                continue;
            return QStringLiteral("component ") + c->SupportName + QStringLiteral(" at node ") +
                   c->GetNodeName(1, 1, false).trimmed() + QStringLiteral(": node ") + QString::number(n) +
                   QStringLiteral(" (") + node->Name.get().trimmed() + QStringLiteral(") of ") +
                   QString::number(c->GetNodeNumPhases(n)) + QStringLiteral(" phases is named \"") + first +
                   QStringLiteral("\", which leaves no room for the phase letter: every phase would be the same "
                                  "node. Give it a name of at most 5 characters.");
        }
    }
    return {};
}

} // namespace

QStringList ProtectedDeckRefusal(const TRorazodCustomList& circuit)
{
    const auto prot = ProtectedComponents(circuit, false);
    if (prot.empty())
        return {};
    return {QStringLiteral("Can't make Zod-file since circuit contains protected elements: ") + ComponentNamesText(prot),
            QStringLiteral("Simulate the circuit via the run Zod command")};
}

bool CompileDocument(CircuitDocument& doc, bool beyondDeckNames)
{
    TCompiler compiler(doc);
    compiler.BeyondDeckNames = beyondDeckNames;
    int counter = 0;
    // One variable serves as both counters, so automatic and internal names draw on one series.
    // Two unnamed nodes take numbers 1 and 2, the closing step of giveAutomaticNames makes it 3,
    // and the next internal terminal gets 4, as IX0004 if it has one phase.
    if (!compiler.CompileCircuit(doc.RootList, counter, true, counter)) {
        ShowError(doc.Ui(), QStringLiteral("Unable to compile circuit"));
        return false;
    }
    // Reads the names the compile has just written, so it has to follow it. They stay in the
    // document even when this check refuses.
    if (const QString why = phaseLetterProblem(doc.RootList); !why.isEmpty()) {
        ShowError(doc.Ui(), why);
        return false;
    }
    return true;
}

// Gathered on first need, from the whole root and not the level in hand, so that a name typed
// inside a group blocks generated ones elsewhere. Code that overwrites the DeckName of a
// user-named terminal must call this first, or the set would miss the name as typed.
const QSet<QString>& TCompiler::userNames()
{
    if (!userNamesTaken_) {
        collectUserNames(*root_);
        userNamesTaken_ = true;
    }
    return userNames_;
}

void TCompiler::collectUserNames(const TRorazodObjectList& list)
{
    for (int i = 0; i < list.Count(); ++i) {
        auto* comp = dynamic_cast<TRorazodComp*>(list.GetItem(i));
        if (!comp)
            continue;
        for (int n = 0; n < comp->Nodes.Count(); ++n) {
            const TNode& t = *comp->Nodes.GetItem(n);
            // Stored trimmed and in upper case. nameTaken looks names up exactly, which works
            // because the generated ones are upper case too.
            if (t.UserNamed && !t.DeckName.trimmed().isEmpty())
                userNames_.insert(t.DeckName.trimmed().toUpper());
        }
        if (auto* g = dynamic_cast<TRorazodGroup*>(comp))
            collectUserNames(g->Members);
    }
}

bool TCompiler::compileLevel(TRorazodObjectList& list, int& nodeNumOffs, bool recurse, int& internalCount)
{
    // One byte of LevelFlag bits for each object, found by list index, so the list must not change
    // its order or length while the level compiles.
    std::vector<uint8_t> what(size_t(list.Count()), 0);
    // The first pass sees what each object is and how many nodes the level
    // can make at most, so that the node list takes its room once.
    int transpositions = 0;
    int mostNodes = 0, mostSubs = 0;
    for (int i = 0; i < list.Count(); ++i) {
        TRorazodObject* obj = list.GetItem(i);
        uint8_t& w = what[size_t(i)];
        if (obj->Class() == ObjClass::Conn)
            w |= kConnClass;
        if (TRorazodComp* comp = obj->AsComp()) {
            w |= kIsComp;
            if (comp->AsGroup())
                w |= kIsGroup;
            w |= kHiddenKnown | (comp->IsHidden() ? kHidden : 0);
            // A kBus3 is counted here as a connection with two ends and again below as a
            // component, because the later passes add it both ways.
            if (comp->Kind == kBus3) {
                ++mostNodes;
                mostSubs += 2;
            }
            if (comp->Kind == kSplitter) {
                ++mostNodes;
                mostSubs += 4;
            } else if (comp->Kind < kSplitter || comp->Kind > kRefDEF) {
                mostNodes += comp->NodeCount();
                mostSubs += comp->NodeCount();
            }
        } else {
            // Set by the actual type, not by Class(), since writeBack relies on this bit for its
            // static_cast.
            if (dynamic_cast<TRorazodConn*>(obj))
                w |= kIsConn;
            if (w & (kConnClass | kIsConn)) {
                ++mostNodes;
                mostSubs += 2;
            }
        }
    }
    FNodeList = std::make_unique<TRorazodNodeList>(mostNodes, mostSubs, nodeNumOffs);
    TRorazodNodeList& nodes = *FNodeList;

    std::vector<TRorazodComp*> splitters;
    // Splitters go in first because joinTerminals recognises them by an index below splitterCount.
    // AddSplit is given only the splitters added before this one. A splitter with fewer than four
    // terminals is left out and, without kJoined, writeBack passes it over.
    for (int i = 0; i < list.Count(); ++i) {
        TRorazodComp* comp = visibleComp(list, what, i);
        if (!comp)
            continue;
        if (isTransposition(comp->Kind))
            ++transpositions;
        comp->Highlighted = false;
        if (comp->Kind == kSplitter && comp->NodeCount() >= 4) {
            nodes.AddSplit(*comp, splitters);
            splitters.push_back(comp);
            what[size_t(i)] |= kJoined;
        }
    }
    const int splitterCount = nodes.Count();

    for (int i = 0; i < list.Count(); ++i) {
        TRorazodComp* comp = visibleComp(list, what, i);
        if (!comp || (comp->Kind >= kSplitter && comp->Kind <= kRefDEF))
            continue;
        nodes.AddComp(*comp);
    }

    for (int i = 0; i < list.Count(); ++i) {
        // Asking here for each object also completes the kHidden bits, which writeBack reads
        // directly.
        if (isHidden(list, what, i))
            continue;
        TRorazodObject* obj = list.GetItem(i);
        if (what[size_t(i)] & kConnClass)
            nodes.AddConn(*obj);
        else if ((what[size_t(i)] & kIsComp) && static_cast<TRorazodComp*>(obj)->Kind == kBus3)
            nodes.AddConn(*obj);
    }

    // Transpositions need the joined nodes, and checkNames has to see the nodes they merge.
    // Automatic names follow because checkNames spreads names to unnamed terminals, which then
    // need no number.
    joinTerminals(splitterCount);
    processTranspositions(list, what, transpositions);
    if (!checkNames())
        return false;
    if (!giveAutomaticNames(nodeNumOffs))
        return false;
    applyReferences(list, what);
    if (!writeBack(list, what, internalCount))
        return false;
    // Released before the groups are entered, as each of them builds its own list in the same
    // member.
    FNodeList.reset();

    if (!recurse)
        return true;
    // Hidden groups are compiled too, since only kIsGroup is tested. A failed group makes the
    // result false but does not stop the groups after it.
    bool ok = true;
    for (int i = 0; i < list.Count(); ++i)
        if (what[size_t(i)] & kIsGroup)
            if (!compileLevel(static_cast<TRorazodGroup*>(list.GetItem(i))->Members, nodeNumOffs, true, internalCount))
                ok = false;
    return ok;
}

TRorazodComp* TCompiler::visibleComp(TRorazodObjectList& list, const std::vector<uint8_t>& what, int i)
{
    return (what[size_t(i)] & (kIsComp | kHidden)) == kIsComp ? static_cast<TRorazodComp*>(list.GetItem(i)) : nullptr;
}

bool TCompiler::isHidden(TRorazodObjectList& list, std::vector<uint8_t>& what, int i)
{
    uint8_t& w = what[size_t(i)];
    // Objects other than components are first asked here, in list order.
    if (!(w & kHiddenKnown))
        w |= kHiddenKnown | (list.GetItem(i)->IsHidden() ? kHidden : 0);
    return (w & kHidden) != 0;
}

void TCompiler::joinTerminals(int splitterCount)
{
    TRorazodNodeList& list = *FNodeList;
    // Without connection nodes (they follow the component nodes) there is
    // nothing to join.
    if (list.Count() == list.FNumCompNodes)
        return;
    for (int c = 0; c < list.FNumCompNodes; ++c) {
        TRorazodNode& cn = *list.GetItem(c);
        std::vector<int> conns;
        for (int k = 1; k <= list.NumSub(c); ++k)
            for (int j : list.ConnsAt(list.GetPos(c, k)))
                conns.push_back(j);
        // A node with several positions can meet one connection at more than one of them. Without
        // duplicates each connection is joined and counted once, in list order.
        std::sort(conns.begin(), conns.end());
        conns.erase(std::unique(conns.begin(), conns.end()), conns.end());

        for (int j : conns) {
            int s;
            if (!list.HitConn(c, j, s))
                continue;
            TRorazodNode& kn = *list.GetItem(j);
            // writeBack reports a count above zero as the terminal's Referenced.
            ++cn.nRefCount;
            list.RelabelCircuit(list.CirNo(c), list.CirNo(j));
            if (cn.nUsed) {
                // Copied because kn is itself among the entries renumbered; a comparison with
                // kn.nNode would miss the rest once kn had moved.
                const int32_t old = kn.nNode;
                for (int i = 0; i < list.Count(); ++i) {
                    TRorazodNode& n = *list.GetItem(i);
                    if (n.nNode != old)
                        continue;
                    n.nNode = cn.nNode;
                    n.nUsed = true;
                    if (n.nName.isEmpty())
                        n.nName = cn.nName;
                    // Entries that already have a phase index keep it. Splitters are passed over
                    // because this loop looks at the first position alone.
                    if (i < splitterCount || list.GetPhaIdx(i, 1) != 0)
                        continue;
                    // An index passes only between positions with equal phase counts. Where one of
                    // the two indexes given to max is 0, the other is taken.
                    if (cn.nType == TNodeType::ntSplit && list.GetNumPha(i, 1) == list.GetNumPha(c, s))
                        list.SetPhaIdx(i, 1, list.GetPhaIdx(c, s));
                    else if ((n.nType == TNodeType::ntComp && list.GetNumPha(i, 1) == list.GetNumPha(j, 1)) ||
                             (n.nType == TNodeType::ntConn && list.GetNumPha(i, 1) == list.GetNumPha(c, s)))
                        list.SetPhaIdx(i, 1, std::max(list.GetPhaIdx(j, 1), list.GetPhaIdx(c, s)));
                }
                continue;
            }
            cn.nNode = kn.nNode;
            if (!cn.nName.isEmpty())
                kn.nName = cn.nName;
            else
                cn.nName = kn.nName;
            // The phase index usually comes from the connection. A splitter that meets a
            // connection without one gives its own instead, to both ends, so that whatever joins
            // at the far end finds it too.
            if (cn.nType != TNodeType::ntSplit || list.GetPhaIdx(j, 1) != 0) {
                if (list.GetNumPha(c, s) == list.GetNumPha(j, 1))
                    list.SetPhaIdx(c, s, list.GetPhaIdx(j, 1));
            } else {
                list.SetPhaIdx(j, 1, list.GetPhaIdx(c, s));
                list.SetPhaIdx(j, 2, list.GetPhaIdx(c, s));
            }
        }
    }
}

// Gives an index into FNodeList, with a component node going before a connection at the same
// point. The -1 for neither is what processTranspositions treats as a dead end.
int TCompiler::transpositionEnd(QPoint p) const
{
    int k;
    const int hit = FNodeList->FindNodeAt(p, k);
    if (hit >= 0 && hit < FNodeList->FNumCompNodes)
        return hit;
    const std::vector<int> conns = FNodeList->ConnsAt(p);
    return conns.empty() ? -1 : conns.front();
}

// Spreads sequences outward from circuits already settled. A transposition with a transposed end
// is applied at once; failing that, the last one scanned with both ends found starts a new chain.
// With T1, T2 and T3 in a row and in that list order, round 1 starts from T3, round 2 finds T2
// touching its circuit, and round 3 takes T1.
void TCompiler::processTranspositions(TRorazodObjectList& list, std::vector<uint8_t>& what, int count)
{
    std::unordered_set<const TRorazodComp*> handled;
    // A transposition the user hides on the way is hidden for what follows.
    const auto seeHidden = [&](const TRorazodComp& t, int i) {
        what[size_t(i)] = uint8_t((what[size_t(i)] & ~kHidden) | (t.IsHidden() ? kHidden : 0));
    };
    while (int(handled.size()) < count) {
        TRorazodComp* candidate = nullptr;
        int candA = -1, candB = -1, candAt = -1;
        bool scanned = false;
        for (int i = 0; i < list.Count(); ++i) {
            TRorazodComp* t = visibleComp(list, what, i);
            if (!t || !isTransposition(t->Kind) || handled.count(t) != 0)
                continue;
            scanned = true;
            const int a = t->NodeCount() >= 2 ? transpositionEnd(t->GetNodePos(1)) : -1;
            const int b = t->NodeCount() >= 2 ? transpositionEnd(t->GetNodePos(2)) : -1;
            if (a < 0 || b < 0) {
                if (ShowMessageBox2(owner_.Ui(), QStringLiteral("Serial transpositions or dead end!"),
                                    QStringLiteral("Hide transposition object?"), DlgType::Warning,
                                    mbYes | mbNo) == ModalResult::Yes) {
                    t->SetHidden(true);
                    seeHidden(*t, i);
                }
                // Marked as handled whatever the answer, or the next round would meet it and ask
                // again.
                handled.insert(t);
                break;
            }
            // writeBack finds the nodes through these two indexes, and kJoined tells it that they
            // were set.
            t->Nodes.GetItem(0)->CompiledNode = a;
            t->Nodes.GetItem(1)->CompiledNode = b;
            what[size_t(i)] |= kJoined;
            if (FNodeList->GetItem(a)->nTransp || FNodeList->GetItem(b)->nTransp) {
                ApplyTransposition(*t, a, b);
                seeHidden(*t, i);
                handled.insert(t);
                // A candidate met earlier in this scan may touch the circuit just transposed, so
                // it is dropped and looked at afresh in the next round.
                candidate = nullptr;
                break;
            }
            candidate = t;
            candA = a;
            candB = b;
            candAt = i;
        }
        if (candidate) {
            ApplyTransposition(*candidate, candA, candB);
            seeHidden(*candidate, candAt);
            handled.insert(candidate);
        }
        if (!scanned)
            break;  // the rest were hidden on the way
    }
}

// Returns false when the user aborts or when two inherited names meet on one node. CompileSkip1
// silences the question about two names on one node, though one name is still chosen; CompileSkip2
// silences the one about a name on several nodes.
bool TCompiler::checkNames()
{
    // Each named node P is held against every node Q in list order: Q on
    // P's electrical node takes P's name (a different one asks first), Q on
    // another node with P's name asks. Comparing every pair takes minutes
    // on a generated circuit of some ten thousand nodes; only the Q on P's
    // node and those named as P can matter, so they are found through two
    // indexes and visited in list order, as the pairs would be.
    TRorazodNodeList& list = *FNodeList;
    const TProjectHeader& header = owner_.Header;
    const int count = list.FNumCompNodes;
    // The entries of each electrical node, in list order: those of node n
    // are onNode[from[n] .. from[n + 1]).
    const int nodes = std::max(list.Count(), 1);
    // A counting sort. With entries 0, 1, 2 on nodes 0, 2, 0 and three nodes, the counts 0, 2, 0,
    // 1 add up to from = 0, 2, 2, 3, and onNode becomes 0, 2, 1: node 0 holds entries 0 and 2,
    // node 1 none, node 2 entry 1. Counting, filling and looking up must clamp alike, or they
    // would disagree on the slot.
    std::vector<int> from(static_cast<std::size_t>(nodes) + 1, 0), onNode(static_cast<std::size_t>(count));
    for (int q = 0; q < count; ++q)
        ++from[static_cast<std::size_t>(std::clamp(list.GetItem(q)->nNode, 0, nodes - 1)) + 1];
    for (std::size_t n = 1; n < from.size(); ++n)
        from[n] += from[n - 1];
    {
        std::vector<int> next(from.begin(), from.end() - 1);
        for (int q = 0; q < count; ++q)
            onNode[static_cast<std::size_t>(next[static_cast<std::size_t>(
                std::clamp(list.GetItem(q)->nNode, 0, nodes - 1))]++)] = q;
    }
    // The entries by the names they had, in list order; an entry renamed
    // since stays under its old name too, and is passed over there. Only
    // the same name on different nodes asks, so without that question no
    // names are looked up.
    const bool anySame = !header.CompileSkip2;
    std::unordered_map<QString, std::vector<int>> named;
    if (anySame)
        for (int q = 0; q < count; ++q)
            if (const QString& n = list.GetItem(q)->nName; !n.isEmpty())
                named[n.toCaseFolded()].push_back(q);
    // The same-name question is asked once per name: its answer holds for
    // every node of that name, in this compile and in later ones (a run
    // compiles, so do the dialogs that list node names) until the name
    // comes to more nodes. "All" accepts every name this compile meets.
    std::unordered_map<QString, int> nodesOfName;
    for (const auto& [name, entries] : named) {
        std::vector<int> of;
        of.reserve(entries.size());
        for (const int q : entries)
            of.push_back(list.GetItem(q)->nNode);
        // Counts distinct nodes, not entries: a name found on nodes 4, 7 and 4 counts as 2.
        std::sort(of.begin(), of.end());
        nodesOfName[name] = int(std::unique(of.begin(), of.end()) - of.begin());
    }
    // Keyed in upper case, while named and nodesOfName are keyed case-folded, so a name must be
    // converted for the map it is looked up in.
    std::map<QString, int>& accepted = owner_.AcceptedSameNames;
    const auto nodeCount = [&](const QString& name) {
        const auto it = nodesOfName.find(name.toCaseFolded());
        return it == nodesOfName.end() ? 0 : it->second;
    };
    // An answer given for a name on 2 nodes holds while it is on 2 or fewer and lapses at 3. The
    // counts are those from before the renames of this pass.
    const auto isAccepted = [&](const QString& name) {
        const auto it = accepted.find(name.toUpper());
        return it != accepted.end() && it->second >= nodeCount(name);
    };
    bool acceptAllSame = false;
    // Name changes in this pass go through here to keep the index usable: q is inserted at its
    // sorted place under the new name, which the upper_bound search of nextNamed depends on.
    const auto rename = [&](int q, const QString& name) {
        TRorazodNode& qn = *list.GetItem(q);
        if (qn.nName == name)
            return;
        qn.nName = name;
        if (!anySame || name.isEmpty())
            return;
        std::vector<int>& under = named[name.toCaseFolded()];
        const auto at = std::lower_bound(under.begin(), under.end(), q);
        if (at == under.end() || *at != q)
            under.insert(at, q);
    };
    for (int p = 0; p < count; ++p) {
        TRorazodNode& pn = *list.GetItem(p);
        if (pn.nName.isEmpty())
            continue;
        const bool skipDuplicate = header.CompileSkip1;
        const bool skipSame = header.CompileSkip2;
        bool allDuplicate = false, allSame = false;
        const auto node = static_cast<std::size_t>(std::clamp(pn.nNode, 0, nodes - 1));
        int s = from[node];
        const int sameEnd = from[node + 1];
        // The next Q after `after` on another node named as P now, -1 when
        // there is none (or none can ask).
        const auto nextNamed = [&](int after) {
            if (skipSame || allSame || acceptAllSame || isReservedName(pn.nName) || isAccepted(pn.nName))
                return -1;
            const auto it = named.find(pn.nName.toCaseFolded());
            if (it == named.end())
                return -1;
            for (auto q = std::upper_bound(it->second.begin(), it->second.end(), after); q != it->second.end(); ++q) {
                const TRorazodNode& qn = *list.GetItem(*q);
                if (qn.nNode != pn.nNode && sameName(qn.nName, pn.nName))
                    return *q;
            }
            return -1;
        };
        int last = p;
        // Merges two ascending streams: the entries on P's node from s on, and the next entry
        // after last that has P's name on another node. The smaller index goes first. Since last
        // starts at p, the same-name question concerns entries after P alone and is not put from
        // both sides of a pair.
        for (;;) {
            const int other = nextNamed(last);
            const int onP = s < sameEnd ? onNode[static_cast<std::size_t>(s)] : -1;
            if (other < 0 && onP < 0)
                break;
            if (onP >= 0 && (other < 0 || onP < other)) {
                ++s;
                // P held against itself changes nothing.
                if (onP == p)
                    continue;
                TRorazodNode& qn = *list.GetItem(onP);
                // A copy, because rename overwrites pn.nName while chosen is still needed for Q.
                // P's name prevails unless Q is ground, and an unnamed Q takes it without a
                // question.
                QString chosen = pn.nName;
                if (!qn.nName.isEmpty() && !sameName(qn.nName, pn.nName)) {
                    if (pn.nRefNode && qn.nRefNode) {
                        ShowError3(owner_.Ui(), QStringLiteral("Illegal duplicate node name situation in group!"),
                                   qn.nName + QStringLiteral(" and ") + pn.nName,
                                   QStringLiteral("Nodes inheriting external names are connected."));
                        pn.Error = qn.Error = 1;
                        return false;
                    }
                    if (qn.nName == GroundName)
                        chosen = GroundName;
                    // Asked only from the earlier entry of a pair, so that the later one does not
                    // ask again.
                    if (p < onP && !skipDuplicate && !allDuplicate) {
                        const ModalResult r = ShowMessageBox3(
                            owner_.Ui(),
                            QStringLiteral("Duplicate node name ") + quoted(pn.nName) + QStringLiteral(" and ") +
                                quoted(qn.nName),
                            quoted(chosen) + QStringLiteral(" will be chosen."), QStringLiteral("Accept?"),
                            DlgType::Confirmation, mbOK | mbAbort | mbAll);
                        if (r == ModalResult::Abort) {
                            pn.Error = qn.Error = 1;
                            return false;
                        }
                        if (r == ModalResult::All)
                            allDuplicate = true;
                    }
                }
                // Unnamed terminals of a named node take its name too, so
                // no node ends with two names.
                if (!sameName(pn.nName, chosen))
                    pn.nUserNamed = false;
                if (!sameName(qn.nName, chosen))
                    qn.nUserNamed = false;
                rename(p, chosen);
                rename(onP, chosen);
                // P may have just taken another name; moving last forward keeps the search for
                // that name from returning to entries already passed.
                last = std::max(last, onP);
                continue;
            }
            last = other;
            TRorazodNode& qn = *list.GetItem(other);
            if (pn.nRefNode && qn.nRefNode)
                continue;
            // Entries with different phase indexes may share a name without a question.
            if (list.GetPhaIdx(p, 1) != list.GetPhaIdx(other, 1))
                continue;
            const ModalResult r = ShowMessageBox2(
                owner_.Ui(), QStringLiteral("Same name on different nodes: ") + quoted(pn.nName) + QLatin1Char('.'),
                QStringLiteral("Accept?"), DlgType::Confirmation, mbOK | mbAbort | mbAll);
            if (r == ModalResult::Abort) {
                pn.Error = qn.Error = 2;
                return false;
            }
            accepted[pn.nName.toUpper()] = nodeCount(pn.nName);
            if (r == ModalResult::All) {
                allSame = acceptAllSame = true;
                for (const auto& [name, many] : nodesOfName)
                    if (many > 1)
                        accepted[name.toUpper()] = many;
            }
        }
    }
    return true;
}

// Expects upper case, as the set holds it. A user's X0001B makes X0001 taken as well, because a
// phase letter could turn X0001 into that very name.
bool TCompiler::nameTaken(const QString& name)
{
    const QSet<QString>& taken = userNames();
    if (taken.contains(name))
        return true;
    // A five-character name gets a phase letter in the deck.
    if (name.size() == 5)
        for (char c = 'A'; c <= 'Z'; ++c)
            if (taken.contains(name + QLatin1Char(c)))
                return true;
    return false;
}

bool TCompiler::giveAutomaticNames(int& nodeNumOffs)
{
    TRorazodNodeList& list = *FNodeList;
    std::vector<std::pair<int32_t, int>> unnamed;
    for (int i = 0; i < list.FNumCompNodes; ++i)
        if (list.GetItem(i)->nName.isEmpty())
            unnamed.emplace_back(list.GetItem(i)->nNode, i);
    // Puts the entries of one electrical node side by side, so that each run from first to last
    // shares a single number.
    std::sort(unnamed.begin(), unnamed.end());

    // Decides between the two forms of a number. Five characters leave the sixth place for a phase
    // letter; an entry of one phase with index 0 takes six. Number 12345 gives Y2345 and XY2345.
    const auto multiPhase = [&list](int i) {
        for (int k = 1; k <= list.NumSub(i); ++k)
            if (list.GetNumPha(i, k) > 1 || list.GetPhaIdx(i, k) != 0)
                return true;
        return false;
    };
    for (size_t first = 0; first < unnamed.size();) {
        size_t last = first;
        while (last < unnamed.size() && unnamed[last].first == unnamed[first].first)
            ++last;
        QString shortName, longName;
        for (;;) {
            ++nodeNumOffs;
            // The last usable number is 29999, or 30000 + 1679616 - 1 = 1709615 with
            // BeyondDeckNames.
            if (nodeNumOffs >= kAutomaticNameLimit + kSolverNameCount ||
                (nodeNumOffs >= kAutomaticNameLimit && !BeyondDeckNames)) {
                ShowError2(owner_.Ui(), QStringLiteral("Too many nodes for automatic node names."),
                           BeyondDeckNames ? QStringLiteral("Automatic node names end at ZZZZ.")
                                           : QStringLiteral("Automatic node names end at Z9999 (the built-in "
                                                            "solver runs the circuit: its names go on past it)."));
                return false;
            }
            if (nodeNumOffs < kAutomaticNameLimit) {
                shortName = QChar(88 + nodeNumOffs / 10000) + IntToZeroPadded(nodeNumOffs % 10000, 4);
                longName = QLatin1Char('X') + shortName;
            } else {
                // "#" and four places of 0-9 and A-Z: a first character no
                // deck name takes.
                int k = nodeNumOffs - kAutomaticNameLimit;
                // Number 30047 gives k = 47: 47 % 36 = 11 puts B in the last place and 47 / 36 = 1
                // goes before it, so the names are #001B and ##001B.
                shortName = QStringLiteral("#0000");
                for (int place = 4; place >= 1; --place, k /= 36)
                    shortName[place] = QChar(k % 36 < 10 ? '0' + k % 36 : 'A' + k % 36 - 10);
                longName = QLatin1Char('#') + shortName;
            }
            // Entries of one node may differ in form, so a number is used only if each form needed
            // is free. A number passed over stays unused.
            bool taken = false;
            for (size_t u = first; u < last && !taken; ++u)
                taken = nameTaken(multiPhase(unnamed[u].second) ? shortName : longName);
            if (!taken)
                break;
        }
        for (size_t u = first; u < last; ++u) {
            list.GetItem(unnamed[u].second)->nName = multiPhase(unnamed[u].second) ? shortName : longName;
        }
        first = last;
    }
    ++nodeNumOffs;  // the pass that finds no unnamed node counts as well
    return true;
}

// Expresses the sequences of a circuit relative to the node under its reference object. A 30 at
// that node becomes 57, and a 57 elsewhere in the circuit becomes 39.
void TCompiler::applyReferences(TRorazodObjectList& list, const std::vector<uint8_t>& what)
{
    TRorazodNodeList& nodes = *FNodeList;
    for (int i = 0; i < list.Count(); ++i) {
        TRorazodComp* ref = visibleComp(list, what, i);
        if (!ref || (ref->Kind != kRefABC && ref->Kind != kRefDEF) || ref->NodeCount() < 1)
            continue;
        int s;
        const int hit = nodes.FindNodeAt(ref->GetNodePos(1), s);
        if (hit < 0)
            continue;
        TRorazodNode& rn = *nodes.GetItem(hit);
        // Copied because the loop rewrites rn as well, and the entries after it still need the old
        // value.
        const uint8_t r = rn.nSeq;
        const int32_t cir = nodes.CirNo(hit);
        for (int j = 0; j < nodes.Count(); ++j) {
            TRorazodNode& n = *nodes.GetItem(j);
            if (nodes.CirNo(j) != cir)
                continue;
            RelativeSequence(r, n.nSeq);
            // The low six bits keep the phases and bit 6 marks this kind of reference: (57 & 63) |
            // 64 = 121.
            if (ref->Kind == kRefDEF)
                n.nSeq = uint8_t((n.nSeq & 63) | 64);
        }
        // The reference's own terminal is filled here, as joinedHere keeps writeBack away from it.
        TNode& t = *ref->Nodes.GetItem(0);
        if (t.UserNamed)
            userNames();  // taken before a user's name may change
        t.DeckName = rn.nName;
        t.PhaseOrder = rn.nSeq;
        t.PhaseIndex = uint8_t(s);
    }
}

// Tells whether terminal c, counted from 1, was given its CompiledNode by this level. Where the
// answer is false, that index must not be used.
bool TCompiler::joinedHere(const TRorazodComp& comp, uint8_t what, int c)
{
    // Splitters and transpositions are joined by their first four and two
    // terminals when the level took them; reference objects never; every
    // other visible component by each terminal that is enabled and not
    // internal.
    if (comp.Kind == kSplitter)
        return (what & kJoined) && c <= 4;
    if (isTransposition(comp.Kind))
        return (what & kJoined) && c <= 2;
    return comp.Kind != kRefABC && comp.Kind != kRefDEF;
}

bool TCompiler::writeBack(TRorazodObjectList& list, const std::vector<uint8_t>& what, int& internalCount)
{
    TRorazodNodeList& nodes = *FNodeList;
    // Internal names first: running out of them must leave every terminal
    // of the level as it was.
    std::vector<std::pair<TNode*, QString>> internalNames;
    for (int i = 0; i < list.Count(); ++i) {
        TRorazodComp* comp = visibleComp(list, what, i);
        if (!comp)
            continue;
        for (int c = 0; c < comp->Nodes.Count(); ++c) {
            TNode* t = comp->Nodes.GetItem(c);
            if (!t->Enabled || !t->Internal)
                continue;
            // Counted before the test for a user's name, so such a terminal uses up a number
            // though it keeps its name. Its entry with an empty name is there for the phase index
            // set below.
            ++internalCount;
            if (t->UserNamed) {
                internalNames.emplace_back(t, QString());
                continue;
            }
            const QString prefix = t->NumPhases < 2 ? QStringLiteral("IX") : QStringLiteral("I");
            QString name;
            for (;;) {
                if (internalCount >= kInternalNameLimit) {
                    ShowError2(owner_.Ui(), QStringLiteral("Too many internal nodes."),
                               QStringLiteral("Internal node names end at 9999."));
                    return false;
                }
                name = prefix + IntToZeroPadded(internalCount, 4);
                if (!nameTaken(name))
                    break;
                ++internalCount;
            }
            internalNames.emplace_back(t, name);
        }
    }
    for (auto& [t, name] : internalNames) {
        if (!t->UserNamed)
            t->DeckName = name;
        t->PhaseIndex = t->NumPhases != 1 ? 1 : 0;
    }

    for (int i = 0; i < list.Count(); ++i) {
        const uint8_t w = what[size_t(i)];
        if (w & kHidden)
            continue;
        TRorazodObject* obj = list.GetItem(i);
        if (w & kIsConn) {
            auto* conn = static_cast<TRorazodConn*>(obj);
            if (const TRorazodNode* n = nodes.GetItem(conn->CompiledNode))
                conn->NodeName = n->nName;
            continue;
        }
        if (!(w & kIsComp))
            continue;
        auto* comp = static_cast<TRorazodComp*>(obj);
        for (int c = 1; c <= comp->NodeCount(); ++c) {
            TNode& t = *comp->Nodes.GetItem(c - 1);
            if (!t.Enabled || t.Internal || !joinedHere(*comp, w, c))
                continue;
            const TRorazodNode* n = nodes.GetItem(t.CompiledNode);
            if (!n)
                continue;
            const QPoint p = comp->GetNodePos(c);
            t.Referenced = n->nRefCount > 0;
            // A user's name stays as typed when the node's name is the same
            // but for letter case.
            if (!(t.UserNamed && QStringView(t.DeckName).trimmed().compare(n->nName, Qt::CaseInsensitive) == 0)) {
                if (t.UserNamed)
                    userNames();  // taken before a user's name changes
                t.DeckName = n->nName;
            }
            int k;
            // Finds which position k of the node lies at this terminal's point. Without one, phase
            // index and order fall back to 0, and only a three-phase position takes over the
            // node's sequence.
            const bool at = nodes.HitNode(p, t.CompiledNode, k);
            t.PhaseIndex = uint8_t(at ? nodes.PhaseOffset(t.CompiledNode, k) : 0);
            t.Error = n->Error != 0;
            t.PhaseOrder = at && nodes.GetNumPha(t.CompiledNode, k) == 3 ? n->nSeq : 0;
        }
    }
    return true;
}

} // namespace rz
