/*
 * Collects the places where splitters, component terminals and connections meet into a list of
 * nodes, each owning a run of sub-positions in one shared pool. Splitters must be added first,
 * since merging two of them removes a node and resets all circuit numbers, then components, then
 * connections, whose renumbering starts at FNumCompNodes. A hash index leads from a spot to its
 * lowest node, and per-line indexes find the connections through a point. Beside the nodes a
 * union-find holds circuit numbers, so that joining two circuits touches their roots alone.
 * Terminals and connections get their node index back in CompiledNode.
 */
#include "runs/CompileNodes.h"

#include "model/Components.h"
#include "model/Connections.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace rz {

namespace {

// Control and MODELS kinds: their terminals carry signals, not circuits.
bool isControlKind(int kind)
{
    switch (kind) {
    case 19: case 20: case 21: case 22: case 46: case 48: case 56: return true;
    default: return false;
    }
}

// Data value 1 as a phase count: rounded half to even, at least 1.
uint8_t writerPhases(const TRorazodComp& comp)
{
    const double v = std::nearbyint(comp.GetDataValue(1));
    // Written as a negated test so that NaN, which fails every comparison, also ends up as 1
    // phase.
    if (!(v >= 1))
        return 1;
    // Capped before the cast, because the result has eight bits: 300 gives 255 and not a wrapped
    // value.
    return uint8_t(std::min(v, 255.0));
}

// The phases a terminal brings to its spot: none for a short-circuited
// terminal, and always at least one.
int terminalPhases(const TNode& t)
{
    return std::max(t.ShortCir ? 0 : int(t.NumPhases), 1);
}

// The terminals of `comp` after terminal c that belong to the same inner
// circuit as c take `value` as their circuit number for now.
void spreadCircuit(TRorazodComp& comp, int c, int32_t value)
{
    // CompiledNode serves as scratch space here: AddComp reads the number back when it reaches the
    // later terminal, then overwrites it with the node index. Kind, phase count and short-circuit
    // flag together decide what counts as the same inner circuit.
    const TNode& t = *comp.Nodes.GetItem(c - 1);
    for (int d = c + 1; d <= comp.NodeCount(); ++d) {
        TNode& o = *comp.Nodes.GetItem(d - 1);
        if (o.Kind == t.Kind && o.NumPhases == t.NumPhases && o.ShortCir == t.ShortCir)
            o.CompiledNode = value;
    }
}

} // namespace

bool PointOnSegment(QPoint p, QPoint a, QPoint b)
{
    if (p == a || p == b)
        return true;
    // A slanted segment is touched at its two ends alone: (5,5) is not on (0,0)-(10,10), while
    // (4,0) is on (0,0)-(10,0).
    if (a.x() != b.x() && a.y() != b.y())
        return false;
    return std::min(a.x(), b.x()) <= p.x() && p.x() <= std::max(a.x(), b.x()) && std::min(a.y(), b.y()) <= p.y() &&
           p.y() <= std::max(a.y(), b.y());
}

// ---------------------------------------------------------------- TRorazodNodeList

TRorazodNodeList::TRorazodNodeList(int nodes, int subs, int nodeOffs) : FNodeNumberOffset(nodeOffs)
{
    const size_t n = size_t(std::max(nodes, 0));
    nodes_.reserve(n);
    subs_.reserve(size_t(std::max(subs, 0)));
    cirParent_.reserve(n);
    cirSize_.reserve(n);
    cirOfRoot_.reserve(n);
    // -1 marks a circuit number that no root carries; setRootOfCir lengthens the table when a
    // higher number comes.
    rootOfCir_.assign(n, -1);
    firstAt_.Reserve(size_t(std::max(subs, 0)));
}

// Sub-positions count from 1, and null answers a k outside the node's run. The pointer holds only
// until the pool grows, so fetch it after reach().
TNodeSub* TRorazodNodeList::sub(int i, int k)
{
    const TRorazodNode& n = nodes_[size_t(i)];
    return k >= 1 && k <= int(n.numSub_) ? &subs_[n.firstSub_ + size_t(k - 1)] : nullptr;
}

QPoint TRorazodNodeList::GetPos(int i, int k) const
{
    const TRorazodNode& n = nodes_[size_t(i)];
    // The (0,0) for a missing sub-position looks the same as a real spot at the origin, so check k
    // against the node's count where that matters.
    return k >= 1 && k <= int(n.numSub_) ? subs_[n.firstSub_ + size_t(k - 1)].Pos : QPoint(0, 0);
}

int TRorazodNodeList::GetNumPha(int i, int k) const
{
    const TRorazodNode& n = nodes_[size_t(i)];
    return k >= 1 && k <= int(n.numSub_) ? subs_[n.firstSub_ + size_t(k - 1)].NumPha : 0;
}

int TRorazodNodeList::GetPhaIdx(int i, int k) const
{
    const TRorazodNode& n = nodes_[size_t(i)];
    return k >= 1 && k <= int(n.numSub_) ? subs_[n.firstSub_ + size_t(k - 1)].PhaIdx : 0;
}

bool TRorazodNodeList::reach(int i, int k)
{
    if (k < 1)
        return false;
    TRorazodNode& n = nodes_[size_t(i)];
    if (k <= int(n.numSub_))
        return true;
    // Only the node whose sub-positions end the pool grows in place; another
    // moves them to the end first (splitter nodes alone grow, and they come
    // first, so little is left behind).
    if (n.firstSub_ + n.numSub_ != subs_.size()) {
        const size_t from = n.firstSub_;
        // The old copies stay behind in the pool. Point index entries may still name them, which
        // works because they keep their spot and node, and FindNodeAt looks up the sub-position
        // number afresh.
        n.firstSub_ = uint32_t(subs_.size());
        for (size_t s = from; s < from + n.numSub_; ++s) {
            const TNodeSub copy = subs_[s];
            subs_.push_back(copy);
        }
    }
    TNodeSub blank;
    blank.Node = i;
    // The sub-positions added here know their node but have no spot yet and are not in the point
    // index; addSub fills in and indexes its own, a merge rebuilds the index.
    subs_.resize(n.firstSub_ + size_t(k), blank);
    n.numSub_ = uint32_t(k);
    return true;
}

void TRorazodNodeList::SetNumPha(int i, int k, int v)
{
    if (reach(i, k))
        sub(i, k)->NumPha = int16_t(v);
}

void TRorazodNodeList::SetPhaIdx(int i, int k, int v)
{
    if (reach(i, k))
        sub(i, k)->PhaIdx = int16_t(v);
}

// Adds a node with its sub-positions and puts it into circuit cirNo. The span must not point into
// subs_, which may move while it grows.
int TRorazodNodeList::append(TRorazodNode&& node, std::span<const TNodeSub> subs, int32_t cirNo)
{
    const int i = Count();
    nodes_.push_back(std::move(node));
    TRorazodNode& n = nodes_.back();
    n.firstSub_ = uint32_t(subs_.size());
    n.numSub_ = uint32_t(subs.size());
    for (TNodeSub s : subs) {
        s.Node = i;
        subs_.push_back(s);
        firstAt_.Add(int32_t(subs_.size() - 1), subs_);
    }
    if (n.nType == TNodeType::ntConn)
        indexConn(i);
    cirParent_.push_back(i);
    cirSize_.push_back(1);
    cirOfRoot_.push_back(cirNo);
    // The node starts as a circuit of one. If cirNo already has a root the two are joined,
    // otherwise the node becomes that number's root.
    if (const int root = rootOfCir(cirNo); root >= 0)
        cirJoin(i, root, cirNo);
    else
        setRootOfCir(cirNo, i);
    return i;
}

int32_t TRorazodNodeList::rootOfCir(int32_t cirNo) const
{
    return cirNo >= 0 && size_t(cirNo) < rootOfCir_.size() ? rootOfCir_[size_t(cirNo)] : -1;
}

void TRorazodNodeList::setRootOfCir(int32_t cirNo, int root)
{
    // cirNo must not be negative: the cast would turn it into a huge index and resize would ask
    // for that much memory.
    if (size_t(cirNo) >= rootOfCir_.size())
        rootOfCir_.resize(size_t(cirNo) + 1, -1);
    rootOfCir_[size_t(cirNo)] = root;
}

int TRorazodNodeList::cirFind(int i) const
{
    int root = i;
    while (cirParent_[size_t(root)] != root)
        root = cirParent_[size_t(root)];
    // Second pass, shortening the path: with 4 under 3 under root 1, node 4 is hung directly on 1
    // and the walk goes on at 3, which already hangs there. Later lookups then take one step.
    while (cirParent_[size_t(i)] != root)
        i = std::exchange(cirParent_[size_t(i)], root);
    return root;
}

// Joins the circuits of roots a and b under number cirNo.
void TRorazodNodeList::cirJoin(int a, int b, int32_t cirNo)
{
    // The smaller tree goes under the larger one, which keeps lookups short. Both arguments must
    // be different roots; the caller clears the table entry of a number that disappears.
    if (cirSize_[size_t(a)] > cirSize_[size_t(b)])
        std::swap(a, b);
    cirParent_[size_t(a)] = b;
    cirSize_[size_t(b)] += cirSize_[size_t(a)];
    cirOfRoot_[size_t(b)] = cirNo;
    setRootOfCir(cirNo, b);
}

int32_t TRorazodNodeList::CirNo(int i) const
{
    return i >= 0 && i < Count() ? cirOfRoot_[size_t(cirFind(i))] : -1;
}

void TRorazodNodeList::RelabelCircuit(int32_t from, int32_t to)
{
    if (from == to)
        return;
    const int root = rootOfCir(from);
    if (root < 0)
        return;
    // Cleared first, so that the old number leads nowhere afterwards. With circuits 2 and 5,
    // relabelling 5 to 2 empties entry 5 and joins both roots under 2; if 2 were not in use, the
    // root of 5 would just change its number.
    rootOfCir_[size_t(from)] = -1;
    if (const int t = rootOfCir(to); t >= 0)
        cirJoin(root, t, to);
    else {
        cirOfRoot_[size_t(root)] = to;
        setRootOfCir(to, root);
    }
}

// ---------------------------------------------------------------- point index

namespace {

// The spot's bits mixed (the 64-bit finaliser of MurmurHash3), so that
// grid-aligned spots spread over the table.
uint64_t spotHash(QPoint p)
{
    // Both coordinates pass through uint32_t, otherwise the sign bits of a negative y would
    // overwrite the half that holds x.
    uint64_t h = (uint64_t(uint32_t(p.x())) << 32) | uint32_t(p.y());
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

} // namespace

void TRorazodNodeList::PointIndex::Reserve(size_t entries)
{
    // At most three quarters full: linear probing then looks at two or
    // three slots for a spot.
    size_t size = 16;
    // The size stays a power of two, as slot() masks with size - 1. For 100 entries 128 slots are
    // too few (384 < 400), so it becomes 256.
    while (size * 3 < entries * 4)
        size *= 2;
    if (size > slots_.size()) {
        // Enlarging here empties the table without adding the entries again, so reserve before the
        // first Add; grow() is the one that keeps them.
        slots_.assign(size, -1);
        used_ = 0;
    }
}

void TRorazodNodeList::PointIndex::Clear()
{
    std::fill(slots_.begin(), slots_.end(), -1);
    used_ = 0;
}

size_t TRorazodNodeList::PointIndex::slot(QPoint p) const
{
    return size_t(spotHash(p)) & (slots_.size() - 1);
}

int32_t TRorazodNodeList::PointIndex::Find(QPoint p, const std::vector<TNodeSub>& subs) const
{
    if (slots_.empty())
        return -1;
    const size_t mask = slots_.size() - 1;
    // The probe ends at an empty slot, whose -1 doubles as the answer for a spot not found. Add
    // keeps at least a quarter of the slots empty, without which this loop might not end.
    for (size_t s = slot(p);; s = (s + 1) & mask) {
        const int32_t e = slots_[s];
        if (e < 0 || subs[size_t(e)].Pos == p)
            return e;
    }
}

void TRorazodNodeList::PointIndex::Add(int32_t e, const std::vector<TNodeSub>& subs)
{
    // With 16 slots the twelfth entry still fits (48 > 48 fails), and the thirteenth makes the
    // table grow first.
    if (slots_.empty() || (used_ + 1) * 4 > slots_.size() * 3)
        grow(subs);
    const TNodeSub& in = subs[size_t(e)];
    const size_t mask = slots_.size() - 1;
    for (size_t s = slot(in.Pos);; s = (s + 1) & mask) {
        int32_t& at = slots_[s];
        if (at < 0) {
            at = e;
            ++used_;
            return;
        }
        if (subs[size_t(at)].Pos == in.Pos) {
            // One entry per spot: the node lowest in the list wins, whatever the order of adding,
            // and within one node the entry already there stays.
            if (in.Node < subs[size_t(at)].Node)
                at = e;
            return;
        }
    }
}

void TRorazodNodeList::PointIndex::grow(const std::vector<TNodeSub>& subs)
{
    std::vector<int32_t> old(std::max<size_t>(slots_.size() * 2, 16), -1);
    old.swap(slots_);
    // Add counts the entries again, so the counter restarts at zero. The doubled table is well
    // below its limit, so these calls do not grow it again.
    used_ = 0;
    for (const int32_t e : old)
        if (e >= 0)
            Add(e, subs);
}

void TRorazodNodeList::indexConn(int i)
{
    const QPoint a = GetPos(i, 1), b = GetPos(i, 2);
    // A connection whose two ends coincide is filed as vertical, so the slanted index holds only
    // connections with two different ends.
    if (a.x() == b.x())
        vertical_[a.x()].add(a.y(), b.y(), i);
    else if (a.y() == b.y())
        horizontal_[a.y()].add(a.x(), b.x(), i);
    else {
        slantedEnds_[a].push_back(i);
        slantedEnds_[b].push_back(i);
    }
}

void TRorazodNodeList::LineIndex::add(int from, int to, int node)
{
    byStart.emplace(std::min(from, to), node);
    maxLength = std::max(maxLength, std::abs(to - from));
}

void TRorazodNodeList::LineIndex::collect(int lo, int hi, std::vector<int>& out) const
{
    // Nothing longer than maxLength can start further back and still reach lo.
    const int64_t first = int64_t(lo) - maxLength;
    // Takes what starts between lo - maxLength and hi, which can include lines that stop before
    // lo: with maxLength 50 and lo = hi = 100, a line from 60 to 70 comes along. Callers must test
    // each result. The lower bound is worked out in 64 bits and clamped, so it cannot overflow
    // near the smallest int.
    for (auto it = byStart.lower_bound(int(std::max<int64_t>(first, std::numeric_limits<int>::min())));
         it != byStart.end() && it->first <= hi; ++it)
        out.push_back(it->second);
}

void TRorazodNodeList::rebuildPointIndex()
{
    firstAt_.Clear();
    for (int i = 0; i < Count(); ++i) {
        const TRorazodNode& n = nodes_[size_t(i)];
        // Going through the nodes, not the pool, leaves out copies that reach() left behind.
        for (uint32_t s = n.firstSub_; s < n.firstSub_ + n.numSub_; ++s)
            firstAt_.Add(int32_t(s), subs_);
    }
}

bool TRorazodNodeList::HitNode(QPoint p, int i, int& k) const
{
    const TRorazodNode* n = GetItem(i);
    if (!n)
        return false;
    // k doubles as the result: the number of the first sub-position on p, or 0 when the node has
    // none there.
    for (k = 1; k <= int(n->numSub_); ++k)
        if (subs_[n->firstSub_ + size_t(k - 1)].Pos == p)
            return true;
    k = 0;
    return false;
}

bool TRorazodNodeList::HitConn(int i, int j, int& k) const
{
    const TRorazodNode* n = GetItem(i);
    const TRorazodNode* c = GetItem(j);
    if (!n || !c || c->nType != TNodeType::ntConn)
        return false;
    const QPoint a = GetPos(j, 1), b = GetPos(j, 2);
    // Here k numbers the sub-position of node i that lies on connection j, not an end of the
    // connection.
    for (k = 1; k <= int(n->numSub_); ++k)
        if (PointOnSegment(subs_[n->firstSub_ + size_t(k - 1)].Pos, a, b))
            return true;
    k = 0;
    return false;
}

int TRorazodNodeList::FindNodeAt(QPoint p, int& k) const
{
    const int32_t e = firstAt_.Find(p, subs_);
    if (e < 0)
        return -1;
    const int i = subs_[size_t(e)].Node;
    // The index entry supplies the node alone; k is searched again, because an entry may name a
    // copy the node has moved away from.
    return HitNode(p, i, k) ? i : -1;
}

std::vector<int> TRorazodNodeList::ConnsAt(QPoint p) const
{
    std::vector<int> candidates;
    if (const auto v = vertical_.find(p.x()); v != vertical_.end())
        v->second.collect(p.y(), p.y(), candidates);
    if (const auto h = horizontal_.find(p.y()); h != horizontal_.end())
        h->second.collect(p.x(), p.x(), candidates);
    if (const auto s = slantedEnds_.find(p); s != slantedEnds_.end())
        candidates.insert(candidates.end(), s->second.begin(), s->second.end());
    std::vector<int> out;
    // The line indexes give candidates only, so each is checked against its true ends before it
    // counts.
    for (int j : candidates)
        if (PointOnSegment(p, GetPos(j, 1), GetPos(j, 2)))
            out.push_back(j);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

int TRorazodNodeList::GetPhaseOffset(QPoint p, int i) const
{
    int k;
    return HitNode(p, i, k) ? PhaseOffset(i, k) : 0;
}

int TRorazodNodeList::PhaseOffset(int i, int k) const
{
    const TRorazodNode& n = nodes_[size_t(i)];
    const int ph = GetPhaIdx(i, k);
    if (ph == 0)
        return 0;
    // Phase numbers above 3 bypass the sequence: a single-phase position returns its number
    // unchanged, a multi-phase one returns 1.
    if (ph > 3)
        return GetNumPha(i, k) > 1 ? 1 : ph;
    // The two-bit field for the phase gives the letter, and bits 6-7 add whole sets of three. With
    // sequence 121 (fields 1, 2, 3 and 1 in the top bits) a single-phase position of phase 2 gives
    // 2 + 3 = 5, a multi-phase one 1 + 3 = 4.
    const int x = GetNumPha(i, k) > 1 ? 1 : (n.nSeq >> (2 * (ph - 1))) & 3;
    return x + 3 * (n.nSeq >> 6);
}

// ---------------------------------------------------------------- splitters

void TRorazodNodeList::addSub(int i, QPoint p, int numPha, int phaIdx)
{
    const int k = NumSub(i) + 1;
    reach(i, k);
    // Fetched after reach(), which may move the pool. The spot must be set before the index is
    // told, since Add hashes it.
    TNodeSub& s = *sub(i, k);
    s.Pos = p;
    s.NumPha = int16_t(numPha);
    s.PhaIdx = int16_t(phaIdx);
    firstAt_.Add(int32_t(nodes_[size_t(i)].firstSub_ + uint32_t(k - 1)), subs_);
}

void TRorazodNodeList::AddSplit(TRorazodComp& comp, std::vector<TRorazodComp*>& splitters)
{
    if (comp.NodeCount() < 4)
        return;
    QPoint pos[5];
    for (int c = 1; c <= 4; ++c)
        pos[c] = comp.GetNodePos(c);
    // Turned by 90 or 180 degrees the outer single-phase terminals swap phases.
    const bool turned = comp.Angle == 90 || comp.Angle == 180;
    // Indexed by terminal number: terminals 2, 3, 4 carry phases 1, 2, 3, or 3, 2, 1 when turned.
    const int phase[5] = {0, 1, turned ? 3 : 1, 2, turned ? 1 : 3};

    // A negative phase count or phase index means that any value matches.
    const auto hasSub = [this](int i, QPoint p, int numPha, int phaIdx) {
        for (int k = 1; k <= NumSub(i); ++k)
            if (GetPos(i, k) == p && (numPha < 0 || GetNumPha(i, k) == numPha) &&
                (phaIdx < 0 || GetPhaIdx(i, k) == phaIdx))
                return true;
        return false;
    };
    // t is a splitter node that already has a three-phase position at terminal 1, u one that has
    // all three single-phase spots with the same phases. Spots that match with phases swapped do
    // not count as a meeting.
    int t = -1, u = -1;
    for (int i = 0; i < Count(); ++i) {
        if (hasSub(i, pos[1], 3, -1))
            t = i;
        if (hasSub(i, pos[2], -1, phase[2]) && hasSub(i, pos[3], -1, 2) && hasSub(i, pos[4], -1, phase[4]))
            u = i;
    }

    int holder;
    if (t < 0 && u < 0) {
        TRorazodNode n;
        TNodeSub subs[4];
        n.nType = TNodeType::ntSplit;
        for (int c = 1; c <= 4; ++c) {
            subs[c - 1].Pos = pos[c];
            subs[c - 1].NumPha = int16_t(c == 1 ? 3 : 1);
            subs[c - 1].PhaIdx = int16_t(c == 1 ? 1 : phase[c]);
        }
        n.nUsed = true;
        n.nSeq = kIdentitySequence;
        // The first terminal with an inherited or user-given name names the node; ground at
        // terminal 1 then overrides it.
        for (int c = 1; c <= 4; ++c) {
            const TNode& term = *comp.Nodes.GetItem(c - 1);
            if (term.Inherited != 0 || term.UserNamed) {
                n.nName = comp.GetNodeRawName(c);
                n.nRefNode = true;
                break;
            }
        }
        if (comp.Nodes.GetItem(0)->Ground != 0)
            n.nName = GroundName;
        holder = Count();
        n.nNode = holder;
        append(std::move(n), subs, holder);
        ++FNumCompNodes;
    } else if (u < 0 || t == u) {
        // The three-phase side is already in node t, so only the single-phase spots are added.
        for (int c = 2; c <= 4; ++c)
            addSub(t, pos[c], 1, phase[c]);
        holder = t;
    } else if (t < 0) {
        addSub(u, pos[1], comp.Nodes.GetItem(0)->NumPhases, 1);
        holder = u;
    } else {
        // This splitter bridges two existing nodes, whose spots already include all of its own, so
        // they are merged and nothing is added. The lower index survives because removing the
        // higher one does not shift it.
        holder = std::min(t, u);
        mergeSplitNodes(holder, std::max(t, u), splitters);
    }
    for (int c = 1; c <= 4; ++c)
        comp.Nodes.GetItem(c - 1)->CompiledNode = holder;
}

void TRorazodNodeList::mergeSplitNodes(int keep, int drop, std::vector<TRorazodComp*>& splitters)
{
    {
        const TRorazodNode d = nodes_[size_t(drop)];
        for (int k = 1; k <= int(d.numSub_); ++k) {
            // Copied by value, because reach() can reallocate the pool a reference would point
            // into.
            const TNodeSub s = subs_[d.firstSub_ + size_t(k - 1)];
            const int at = NumSub(keep) + 1;
            reach(keep, at);
            TNodeSub& to = *sub(keep, at);
            to.Pos = s.Pos;
            to.NumPha = s.NumPha;
            to.PhaIdx = s.PhaIdx;
        }
        // A name from a named terminal of the removed splitter is kept when
        // the other side has none, so that merging never loses the user's
        // name.
        TRorazodNode& k = nodes_[size_t(keep)];
        if (d.nUserNamed || (k.nName.isEmpty() && !d.nName.isEmpty())) {
            k.nName = d.nName;
            k.nRefNode = k.nRefNode || d.nRefNode;
        }
    }
    // Splitter nodes are numbered by their place in the list: the numbers
    // follow the removal, so no later node can take a number still in use.
    const auto renumber = [&](int32_t v) { return v == drop ? keep : v > drop ? v - 1 : v; };
    // With keep 1 and drop 3, a terminal on 3 goes to 1, one on 4 goes to 3, and 2 or -1 stay as
    // they are. This needs keep to be below drop.
    for (TRorazodComp* s : splitters)
        for (int c = 1; c <= std::min(s->NodeCount(), 4); ++c) {
            TNode& term = *s->Nodes.GetItem(c - 1);
            term.CompiledNode = renumber(term.CompiledNode);
        }
    nodes_.erase(nodes_.begin() + drop);
    for (auto& n : nodes_)
        n.nNode = renumber(n.nNode);
    // The sub-positions follow their nodes, packed again in list order.
    std::vector<TNodeSub> packed;
    packed.reserve(subs_.capacity());
    for (size_t i = 0; i < nodes_.size(); ++i) {
        TRorazodNode& n = nodes_[i];
        const size_t from = n.firstSub_;
        n.firstSub_ = uint32_t(packed.size());
        for (size_t s = from; s < from + n.numSub_; ++s) {
            packed.push_back(subs_[s]);
            packed.back().Node = int32_t(i);
        }
    }
    subs_.swap(packed);
    // Until the components come every splitter node is a circuit of its own,
    // numbered by its place.
    const size_t count = nodes_.size();
    // Any circuits joined earlier would be lost here, which is why merging has to be over before
    // AddComp runs.
    cirParent_.resize(count);
    cirSize_.assign(count, 1);
    cirOfRoot_.resize(count);
    rootOfCir_.assign(count, -1);
    for (size_t i = 0; i < count; ++i) {
        cirParent_[i] = int(i);
        cirOfRoot_[i] = int32_t(i);
        rootOfCir_[i] = int(i);
    }
    --FNumCompNodes;
    // Packing changed the pool positions that the index stores, so every entry has to be made
    // again.
    rebuildPointIndex();
}

// ---------------------------------------------------------------- components

void TRorazodNodeList::AddComp(TRorazodComp& comp)
{
    const int count = comp.NodeCount();
    // -1 tells the loop below that no earlier terminal has handed this one a circuit number.
    for (int c = 1; c <= count; ++c)
        comp.Nodes.GetItem(c - 1)->CompiledNode = -1;
    const bool control = isControlKind(comp.Kind);
    const bool writePhasor = comp.Id == QLatin1String("WRITEPHASOR");
    const bool group = comp.Class() == ObjClass::Group;

    for (int c = 1; c <= count; ++c) {
        TNode& t = *comp.Nodes.GetItem(c - 1);
        if (!t.Enabled || t.Internal)
            continue;
        const QPoint p = comp.GetNodePos(c);
        const bool inherited = t.Inherited != 0;
        // The circuit number left by spreadCircuit, read now because CompiledNode receives the
        // node index at the end of the turn.
        const int32_t scratch = t.CompiledNode;
        int k;
        const int hit = FindNodeAt(p, k);
        if (hit >= 0) {
            TRorazodNode& n = nodes_[size_t(hit)];
            // Two user names that differ by more than case mark the node with an error, and the
            // first name stays. Otherwise the terminal's name is taken, and ground replaces
            // either.
            if (t.UserNamed && n.nUserNamed && t.DeckName.trimmed().compare(n.nName, Qt::CaseInsensitive) != 0)
                n.Error = 1;
            else if (t.UserNamed) {
                n.nName = t.DeckName.trimmed();
                n.nUserNamed = true;
            }
            if (t.Ground != 0)
                n.nName = GroundName;
            if (writePhasor)
                t.NumPhases = writerPhases(comp);
            const int ph = terminalPhases(t);
            // The spot takes the largest phase count of the terminals on it, and a multi-phase
            // terminal raises an unset phase index to 1.
            SetNumPha(hit, k, std::max(GetNumPha(hit, k), ph));
            SetPhaIdx(hit, k, std::max(GetPhaIdx(hit, k), ph > 1 ? 1 : 0));
            // A name inherited from the group comes last and so overrides user name and ground;
            // its phase index replaces the stored one even when lower.
            if (inherited) {
                n.nUsed = true;
                n.nName = comp.GetNodeRawName(c);
                SetPhaIdx(hit, k, comp.GetNodePhaseIndex(c));
                n.nRefNode = true;
            }
            if (!control) {
                const int32_t cir = CirNo(hit);
                // The first terminal of an inner circuit passes its circuit number on, a later one
                // pulls its spot's circuit in. With terminal 1 on circuit 2 and terminal 2 on
                // circuit 5, 2 is spread to terminal 2, whose turn relabels 5 to 2. Control
                // components skip this, so they join no circuits.
                if (scratch < 0 || scratch == cir)
                    spreadCircuit(comp, c, cir);
                else
                    RelabelCircuit(cir, scratch);
            }
            t.CompiledNode = hit;
            ++n.nRefCount;
            continue;
        }

        TRorazodNode n;
        TNodeSub at;
        n.nType = TNodeType::ntComp;
        at.Pos = p;
        if (t.UserNamed)
            n.nName = t.DeckName.trimmed();
        if (t.Ground != 0)
            n.nName = GroundName;
        n.nUserNamed = t.UserNamed || inherited;
        n.nUsed = inherited;
        n.nSeq = kIdentitySequence;
        // Written back into the component, so a terminal without a phase count has 1 from here on.
        if (t.NumPhases == 0)
            t.NumPhases = 1;
        if (writePhasor)
            t.NumPhases = writerPhases(comp);
        const int ph = terminalPhases(t);
        at.NumPha = int16_t(ph);
        if (ph == 1) {
            // Only a group's terminal that is not short-circuited brings its own phase; a nonzero
            // one turns the node into the splitter type, as it stands for one phase of several.
            const int idx = group && !t.ShortCir ? t.PhaseIndex : 0;
            at.PhaIdx = int16_t(idx);
            if (idx != 0)
                n.nType = TNodeType::ntSplit;
        } else
            at.PhaIdx = 1;
        if (inherited) {
            n.nName = comp.GetNodeRawName(c);
            at.PhaIdx = int16_t(comp.GetNodePhaseIndex(c));
            n.nRefNode = true;
        }
        const int i = Count();
        n.nNode = i;
        // A new node's index doubles as a new circuit number. On two free spots with 10 nodes in
        // the list, matching terminals become nodes 10 and 11, both in circuit 10.
        if (scratch < 0 && !control)
            spreadCircuit(comp, c, i);
        append(std::move(n), {&at, 1}, scratch >= 0 ? scratch : i);
        ++FNumCompNodes;
        t.CompiledNode = i;
    }
}

// ---------------------------------------------------------------- connections

std::vector<int> TRorazodNodeList::connEndsOn(QPoint a, QPoint b) const
{
    // Connections with an end on segment a-b. Such an end is a point of a-b,
    // so along an axis-parallel segment the connections through its points
    // are the candidates; a slanted one is touched at its ends alone.
    std::vector<int> candidates;
    if (a.x() == b.x()) {
        const int lo = std::min(a.y(), b.y()), hi = std::max(a.y(), b.y());
        if (const auto v = vertical_.find(a.x()); v != vertical_.end())
            v->second.collect(lo, hi, candidates);
        for (auto it = horizontal_.lower_bound(lo); it != horizontal_.end() && it->first <= hi; ++it)
            it->second.collect(a.x(), a.x(), candidates);
    } else if (a.y() == b.y()) {
        const int lo = std::min(a.x(), b.x()), hi = std::max(a.x(), b.x());
        if (const auto h = horizontal_.find(a.y()); h != horizontal_.end())
            h->second.collect(lo, hi, candidates);
        for (auto it = vertical_.lower_bound(lo); it != vertical_.end() && it->first <= hi; ++it)
            it->second.collect(a.y(), a.y(), candidates);
    } else {
        for (const QPoint e : {a, b}) {
            const std::vector<int> at = ConnsAt(e);
            candidates.insert(candidates.end(), at.begin(), at.end());
        }
    }
    // The slanted ends are not looked up by line, so for an axis-parallel segment all of them are
    // tested.
    if (a.x() == b.x() || a.y() == b.y())
        for (const auto& [p, list] : slantedEnds_)
            if (PointOnSegment(p, a, b))
                candidates.insert(candidates.end(), list.begin(), list.end());
    std::vector<int> out;
    // A connection that merely crosses a-b without an end on it is dropped, so crossing lines do
    // not connect. The result may hold duplicates, which AddConn removes.
    for (int j : candidates)
        if (PointOnSegment(GetPos(j, 1), a, b) || PointOnSegment(GetPos(j, 2), a, b))
            out.push_back(j);
    return out;
}

bool TRorazodNodeList::AddConn(TRorazodObject& obj)
{
    auto* conn = dynamic_cast<TRorazodConn*>(&obj);
    auto* bus = conn ? nullptr : dynamic_cast<TRorazodComp*>(&obj);
    if (!conn && !bus)
        return false;
    TRorazodNode node;
    TNodeSub ends[2];
    node.nType = TNodeType::ntConn;
    int pha, idx;
    if (conn) {
        ends[0].Pos = conn->End1;
        ends[1].Pos = conn->End2;
        pha = conn->NumPhases == 0 ? 1 : conn->NumPhases;
        idx = conn->PhaseOffs;
        if (pha > 1 && idx == 0)
            idx = 1;
    } else {
        // A bus bar runs from terminal 1 to the terminal its data value names, kept within the
        // existing ones: 7.6 on a bar with 6 terminals rounds to 8 and is cut to 6. A value that
        // is not finite gives 1.
        const double v = std::nearbyint(bus->GetDataValue(1));
        const int last = int(std::clamp(std::isfinite(v) ? v : 1.0, 1.0, double(std::max(bus->NodeCount(), 1))));
        ends[0].Pos = bus->GetNodePos(1);
        ends[1].Pos = bus->GetNodePos(last);
        pha = 3;
        idx = 1;
    }
    for (TNodeSub& e : ends) {
        e.NumPha = int16_t(pha);
        e.PhaIdx = int16_t(idx);
    }
    node.nSeq = kIdentitySequence;
    const int i = Count();
    node.nNode = i;
    int32_t cir = i;

    const QPoint a = ends[0].Pos, b = ends[1].Pos;
    std::vector<int> candidates = ConnsAt(a);
    for (int j : ConnsAt(b))
        candidates.push_back(j);
    for (int j : connEndsOn(a, b))
        candidates.push_back(j);
    // Ascending order matters: the lowest connection touched gives the new one its net number and
    // circuit.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    bool merged = false;
    for (int j : candidates) {
        TRorazodNode& kn = nodes_[size_t(j)];
        const QPoint k1 = GetPos(j, 1), k2 = GetPos(j, 2);
        const bool aOn = PointOnSegment(a, k1, k2);
        const bool bOn = PointOnSegment(b, k1, k2);
        if (!aOn && !bOn && !PointOnSegment(k1, a, b) && !PointOnSegment(k2, a, b))
            continue;
        // A connection lying wholly on an existing one adds nothing, so false here means that no
        // node was made, not that something failed.
        if (aOn && bOn) {
            if (conn)
                conn->CompiledNode = -1;
            return false;
        }
        if (!merged) {
            node.nNode = kn.nNode;
            cir = CirNo(j);
            // When the phase counts agree, a side without a phase takes the other side's; two
            // phases already set are left alone even if they differ.
            if (ends[0].NumPha == GetNumPha(j, 1)) {
                if (ends[0].PhaIdx == 0)
                    for (TNodeSub& e : ends)
                        e.PhaIdx = int16_t(GetPhaIdx(j, 1));
                else if (GetPhaIdx(j, 1) == 0)
                    for (int k = 1; k <= 2; ++k)
                        SetPhaIdx(j, k, ends[0].PhaIdx);
            }
            merged = true;
            continue;
        }
        const int32_t old = kn.nNode;
        if (old == node.nNode && ends[0].PhaIdx == 0)
            continue;
        // Connection nodes of one net share one circuit until terminals join.
        RelabelCircuit(CirNo(j), cir);
        // Renames the whole net of j, not just j. If 10 and 11 are separate nets and the new
        // connection touches both, it takes 10 and then every connection numbered 11 becomes 10.
        // Starting at FNumCompNodes relies on all splitter and component nodes standing before the
        // connections.
        for (int m = FNumCompNodes; m < i; ++m) {
            TRorazodNode& o = nodes_[size_t(m)];
            if (o.nType != TNodeType::ntConn || o.nNode != old)
                continue;
            o.nNode = node.nNode;
            if (GetNumPha(m, 1) == ends[0].NumPha && GetPhaIdx(m, 1) == 0)
                for (int k = 1; k <= 2; ++k)
                    SetPhaIdx(m, k, ends[0].PhaIdx);
        }
    }
    // Nothing was appended since i was read from Count(), so the node lands at index i, as the
    // connection records next.
    append(std::move(node), ends, cir);
    if (conn)
        conn->CompiledNode = i;
    return true;
}

} // namespace rz
