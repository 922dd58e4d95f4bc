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
    if (!(v >= 1))
        return 1;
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
    if (a.x() != b.x() && a.y() != b.y())
        return false;
    return std::min(a.x(), b.x()) <= p.x() && p.x() <= std::max(a.x(), b.x()) && std::min(a.y(), b.y()) <= p.y() &&
           p.y() <= std::max(a.y(), b.y());
}

// ---------------------------------------------------------------- TRorazodNode

void TRorazodNode::SetNumSub(int n)
{
    n = std::max(n, 0);
    pos_.resize(size_t(n));
    numPha_.resize(size_t(n));
    phaIdx_.resize(size_t(n));
}

bool TRorazodNode::reach(int i)
{
    if (i < 1)
        return false;
    if (i > NumSub())
        SetNumSub(i);
    return true;
}

void TRorazodNode::SetPos(int i, QPoint p)
{
    if (reach(i))
        pos_[size_t(i - 1)] = p;
}

void TRorazodNode::SetNumPha(int i, int n)
{
    if (reach(i))
        numPha_[size_t(i - 1)] = n;
}

void TRorazodNode::SetPhaIdx(int i, int k)
{
    if (reach(i))
        phaIdx_[size_t(i - 1)] = k;
}

QPoint TRorazodNode::GetPos(int i) const
{
    return inRange(i) ? pos_[size_t(i - 1)] : QPoint(0, 0);
}

int TRorazodNode::GetNumPha(int i) const
{
    return inRange(i) ? numPha_[size_t(i - 1)] : 0;
}

int TRorazodNode::GetPhaIdx(int i) const
{
    return inRange(i) ? phaIdx_[size_t(i - 1)] : 0;
}

void TRorazodNode::AppendSubs(const TRorazodNode& o)
{
    pos_.insert(pos_.end(), o.pos_.begin(), o.pos_.end());
    numPha_.insert(numPha_.end(), o.numPha_.begin(), o.numPha_.end());
    phaIdx_.insert(phaIdx_.end(), o.phaIdx_.begin(), o.phaIdx_.end());
}

// ---------------------------------------------------------------- TRorazodNodeList

TRorazodNodeList::TRorazodNodeList(int capacity, int nodeOffs) : FNodeNumberOffset(nodeOffs)
{
    nodes_.reserve(size_t(std::max(capacity, 0)));
    firstAt_.reserve(size_t(std::max(capacity, 0)));
}

int TRorazodNodeList::append(std::unique_ptr<TRorazodNode> node, int32_t cirNo)
{
    const int i = Count();
    nodes_.push_back(std::move(node));
    const TRorazodNode& n = *nodes_.back();
    for (int k = 1; k <= n.NumSub(); ++k)
        indexPoint(n.GetPos(k), i);
    if (n.nType == TNodeType::ntConn)
        indexConn(i);
    cirParent_.push_back(i);
    cirSize_.push_back(1);
    cirOfRoot_.push_back(cirNo);
    if (const auto it = rootOfCir_.find(cirNo); it != rootOfCir_.end())
        cirJoin(i, it->second, cirNo);
    else
        rootOfCir_.emplace(cirNo, i);
    return i;
}

int TRorazodNodeList::cirFind(int i) const
{
    int root = i;
    while (cirParent_[size_t(root)] != root)
        root = cirParent_[size_t(root)];
    while (cirParent_[size_t(i)] != root)
        i = std::exchange(cirParent_[size_t(i)], root);
    return root;
}

// Joins the circuits of roots a and b under number cirNo.
void TRorazodNodeList::cirJoin(int a, int b, int32_t cirNo)
{
    if (cirSize_[size_t(a)] > cirSize_[size_t(b)])
        std::swap(a, b);
    cirParent_[size_t(a)] = b;
    cirSize_[size_t(b)] += cirSize_[size_t(a)];
    cirOfRoot_[size_t(b)] = cirNo;
    rootOfCir_[cirNo] = b;
}

int32_t TRorazodNodeList::CirNo(int i) const
{
    return i >= 0 && i < Count() ? cirOfRoot_[size_t(cirFind(i))] : -1;
}

void TRorazodNodeList::RelabelCircuit(int32_t from, int32_t to)
{
    if (from == to)
        return;
    const auto f = rootOfCir_.find(from);
    if (f == rootOfCir_.end())
        return;
    const int root = f->second;
    rootOfCir_.erase(f);
    if (const auto t = rootOfCir_.find(to); t != rootOfCir_.end())
        cirJoin(root, t->second, to);
    else {
        cirOfRoot_[size_t(root)] = to;
        rootOfCir_.emplace(to, root);
    }
}

void TRorazodNodeList::indexPoint(QPoint p, int i)
{
    auto [it, added] = firstAt_.try_emplace(p, i);
    if (!added && i < it->second)
        it->second = i;
}

void TRorazodNodeList::indexConn(int i)
{
    const TRorazodNode& n = *nodes_[size_t(i)];
    const QPoint a = n.GetPos(1), b = n.GetPos(2);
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
    for (auto it = byStart.lower_bound(int(std::max<int64_t>(first, std::numeric_limits<int>::min())));
         it != byStart.end() && it->first <= hi; ++it)
        out.push_back(it->second);
}

void TRorazodNodeList::rebuildPointIndex()
{
    firstAt_.clear();
    for (int i = 0; i < Count(); ++i)
        for (int k = 1; k <= nodes_[size_t(i)]->NumSub(); ++k)
            indexPoint(nodes_[size_t(i)]->GetPos(k), i);
}

bool TRorazodNodeList::HitNode(QPoint p, int i, int& k) const
{
    const TRorazodNode* n = GetItem(i);
    if (!n)
        return false;
    for (k = 1; k <= n->NumSub(); ++k)
        if (n->GetPos(k) == p)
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
    for (k = 1; k <= n->NumSub(); ++k)
        if (PointOnSegment(n->GetPos(k), c->GetPos(1), c->GetPos(2)))
            return true;
    k = 0;
    return false;
}

int TRorazodNodeList::FindNodeAt(QPoint p, int& k) const
{
    const auto it = firstAt_.find(p);
    if (it == firstAt_.end() || !HitNode(p, it->second, k))
        return -1;
    return it->second;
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
    for (int j : candidates) {
        const TRorazodNode& c = *nodes_[size_t(j)];
        if (PointOnSegment(p, c.GetPos(1), c.GetPos(2)))
            out.push_back(j);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

int TRorazodNodeList::GetPhaseOffset(QPoint p, int i) const
{
    int k;
    if (!HitNode(p, i, k))
        return 0;
    const TRorazodNode& n = *GetItem(i);
    const int ph = n.GetPhaIdx(k);
    if (ph == 0)
        return 0;
    if (ph > 3)
        return n.GetNumPha(k) > 1 ? 1 : ph;
    const int x = n.GetNumPha(k) > 1 ? 1 : (n.nSeq >> (2 * (ph - 1))) & 3;
    return x + 3 * (n.nSeq >> 6);
}

// ---------------------------------------------------------------- splitters

void TRorazodNodeList::AddSplit(TRorazodComp& comp, std::vector<TRorazodComp*>& splitters)
{
    if (comp.NodeCount() < 4)
        return;
    QPoint pos[5];
    for (int c = 1; c <= 4; ++c)
        pos[c] = comp.GetNodePos(c);
    // Turned by 90 or 180 degrees the outer single-phase terminals swap phases.
    const bool turned = comp.Angle == 90 || comp.Angle == 180;
    const int phase[5] = {0, 1, turned ? 3 : 1, 2, turned ? 1 : 3};

    const auto hasSub = [](const TRorazodNode& n, QPoint p, int numPha, int phaIdx) {
        for (int k = 1; k <= n.NumSub(); ++k)
            if (n.GetPos(k) == p && (numPha < 0 || n.GetNumPha(k) == numPha) && (phaIdx < 0 || n.GetPhaIdx(k) == phaIdx))
                return true;
        return false;
    };
    int t = -1, u = -1;
    for (int i = 0; i < Count(); ++i) {
        const TRorazodNode& n = *nodes_[size_t(i)];
        if (hasSub(n, pos[1], 3, -1))
            t = i;
        if (hasSub(n, pos[2], -1, phase[2]) && hasSub(n, pos[3], -1, 2) && hasSub(n, pos[4], -1, phase[4]))
            u = i;
    }

    int holder;
    if (t < 0 && u < 0) {
        auto n = std::make_unique<TRorazodNode>(4);
        n->nType = TNodeType::ntSplit;
        for (int c = 1; c <= 4; ++c) {
            n->SetPos(c, pos[c]);
            n->SetNumPha(c, c == 1 ? 3 : 1);
            n->SetPhaIdx(c, c == 1 ? 1 : phase[c]);
        }
        n->nUsed = true;
        n->nSeq = kIdentitySequence;
        for (int c = 1; c <= 4; ++c) {
            const TNode& term = *comp.Nodes.GetItem(c - 1);
            if (term.Inherited != 0 || term.UserNamed) {
                n->nName = comp.GetNodeRawName(c);
                n->nRefNode = true;
                break;
            }
        }
        if (comp.Nodes.GetItem(0)->Ground != 0)
            n->nName = GroundName;
        holder = Count();
        n->nNode = holder;
        append(std::move(n), holder);
        ++FNumCompNodes;
    } else if (u < 0 || t == u) {
        TRorazodNode& n = *nodes_[size_t(t)];
        for (int c = 2; c <= 4; ++c) {
            const int k = n.NumSub() + 1;
            n.SetPos(k, pos[c]);
            n.SetNumPha(k, 1);
            n.SetPhaIdx(k, phase[c]);
            indexPoint(pos[c], t);
        }
        holder = t;
    } else if (t < 0) {
        TRorazodNode& n = *nodes_[size_t(u)];
        const int k = n.NumSub() + 1;
        n.SetPos(k, pos[1]);
        n.SetNumPha(k, comp.Nodes.GetItem(0)->NumPhases);
        n.SetPhaIdx(k, 1);
        indexPoint(pos[1], u);
        holder = u;
    } else {
        holder = std::min(t, u);
        mergeSplitNodes(holder, std::max(t, u), splitters);
    }
    for (int c = 1; c <= 4; ++c)
        comp.Nodes.GetItem(c - 1)->CompiledNode = holder;
}

void TRorazodNodeList::mergeSplitNodes(int keep, int drop, std::vector<TRorazodComp*>& splitters)
{
    TRorazodNode& k = *nodes_[size_t(keep)];
    const TRorazodNode& d = *nodes_[size_t(drop)];
    k.AppendSubs(d);
    // A name from a named terminal of the removed splitter is kept when the
    // other side has none, so that merging never loses the user's name.
    if (d.nUserNamed || (k.nName.isEmpty() && !d.nName.isEmpty())) {
        k.nName = d.nName;
        k.nRefNode = k.nRefNode || d.nRefNode;
    }
    // Splitter nodes are numbered by their place in the list: the numbers
    // follow the removal, so no later node can take a number still in use.
    const auto renumber = [&](int32_t v) { return v == drop ? keep : v > drop ? v - 1 : v; };
    for (TRorazodComp* s : splitters)
        for (int c = 1; c <= std::min(s->NodeCount(), 4); ++c) {
            TNode& term = *s->Nodes.GetItem(c - 1);
            term.CompiledNode = renumber(term.CompiledNode);
        }
    nodes_.erase(nodes_.begin() + drop);
    for (auto& n : nodes_)
        n->nNode = renumber(n->nNode);
    // Until the components come every splitter node is a circuit of its own,
    // numbered by its place.
    const size_t count = nodes_.size();
    cirParent_.resize(count);
    cirSize_.assign(count, 1);
    cirOfRoot_.resize(count);
    rootOfCir_.clear();
    for (size_t i = 0; i < count; ++i) {
        cirParent_[i] = int(i);
        cirOfRoot_[i] = int32_t(i);
        rootOfCir_.emplace(int32_t(i), int(i));
    }
    --FNumCompNodes;
    rebuildPointIndex();
}

// ---------------------------------------------------------------- components

void TRorazodNodeList::AddComp(TRorazodComp& comp)
{
    const int count = comp.NodeCount();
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
        const int32_t scratch = t.CompiledNode;
        int k;
        const int hit = FindNodeAt(p, k);
        if (hit >= 0) {
            TRorazodNode& n = *nodes_[size_t(hit)];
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
            n.SetNumPha(k, std::max(n.GetNumPha(k), ph));
            n.SetPhaIdx(k, std::max(n.GetPhaIdx(k), ph > 1 ? 1 : 0));
            if (inherited) {
                n.nUsed = true;
                n.nName = comp.GetNodeRawName(c);
                n.SetPhaIdx(k, comp.GetNodePhaseIndex(c));
                n.nRefNode = true;
            }
            if (!control) {
                const int32_t cir = CirNo(hit);
                if (scratch < 0 || scratch == cir)
                    spreadCircuit(comp, c, cir);
                else
                    RelabelCircuit(cir, scratch);
            }
            t.CompiledNode = hit;
            ++n.nRefCount;
            continue;
        }

        auto n = std::make_unique<TRorazodNode>(1);
        n->nType = TNodeType::ntComp;
        n->SetPos(1, p);
        if (t.UserNamed)
            n->nName = t.DeckName.trimmed();
        if (t.Ground != 0)
            n->nName = GroundName;
        n->nUserNamed = t.UserNamed || inherited;
        n->nUsed = inherited;
        n->nSeq = kIdentitySequence;
        if (t.NumPhases == 0)
            t.NumPhases = 1;
        if (writePhasor)
            t.NumPhases = writerPhases(comp);
        const int ph = terminalPhases(t);
        n->SetNumPha(1, ph);
        if (ph == 1) {
            const int idx = group && !t.ShortCir ? t.PhaseIndex : 0;
            n->SetPhaIdx(1, idx);
            if (idx != 0)
                n->nType = TNodeType::ntSplit;
        } else
            n->SetPhaIdx(1, 1);
        if (inherited) {
            n->nName = comp.GetNodeRawName(c);
            n->SetPhaIdx(1, comp.GetNodePhaseIndex(c));
            n->nRefNode = true;
        }
        const int i = Count();
        n->nNode = i;
        if (scratch < 0 && !control)
            spreadCircuit(comp, c, i);
        append(std::move(n), scratch >= 0 ? scratch : i);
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
    if (a.x() == b.x() || a.y() == b.y())
        for (const auto& [p, list] : slantedEnds_)
            if (PointOnSegment(p, a, b))
                candidates.insert(candidates.end(), list.begin(), list.end());
    std::vector<int> out;
    for (int j : candidates) {
        const TRorazodNode& c = *nodes_[size_t(j)];
        if (PointOnSegment(c.GetPos(1), a, b) || PointOnSegment(c.GetPos(2), a, b))
            out.push_back(j);
    }
    return out;
}

bool TRorazodNodeList::AddConn(TRorazodObject& obj)
{
    auto* conn = dynamic_cast<TRorazodConn*>(&obj);
    auto* bus = conn ? nullptr : dynamic_cast<TRorazodComp*>(&obj);
    if (!conn && !bus)
        return false;
    auto node = std::make_unique<TRorazodNode>(2);
    node->nType = TNodeType::ntConn;
    int pha, idx;
    if (conn) {
        node->SetPos(1, conn->End1);
        node->SetPos(2, conn->End2);
        pha = conn->NumPhases == 0 ? 1 : conn->NumPhases;
        idx = conn->PhaseOffs;
        if (pha > 1 && idx == 0)
            idx = 1;
    } else {
        const double v = std::nearbyint(bus->GetDataValue(1));
        const int last = int(std::clamp(std::isfinite(v) ? v : 1.0, 1.0, double(std::max(bus->NodeCount(), 1))));
        node->SetPos(1, bus->GetNodePos(1));
        node->SetPos(2, bus->GetNodePos(last));
        pha = 3;
        idx = 1;
    }
    for (int k = 1; k <= 2; ++k) {
        node->SetNumPha(k, pha);
        node->SetPhaIdx(k, idx);
    }
    node->nSeq = kIdentitySequence;
    const int i = Count();
    node->nNode = i;
    int32_t cir = i;

    const QPoint a = node->GetPos(1), b = node->GetPos(2);
    std::vector<int> candidates = ConnsAt(a);
    for (int j : ConnsAt(b))
        candidates.push_back(j);
    for (int j : connEndsOn(a, b))
        candidates.push_back(j);
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    bool merged = false;
    for (int j : candidates) {
        TRorazodNode& kn = *nodes_[size_t(j)];
        const bool aOn = PointOnSegment(a, kn.GetPos(1), kn.GetPos(2));
        const bool bOn = PointOnSegment(b, kn.GetPos(1), kn.GetPos(2));
        if (!aOn && !bOn && !PointOnSegment(kn.GetPos(1), a, b) && !PointOnSegment(kn.GetPos(2), a, b))
            continue;
        if (aOn && bOn) {
            if (conn)
                conn->CompiledNode = -1;
            return false;
        }
        if (!merged) {
            node->nNode = kn.nNode;
            cir = CirNo(j);
            if (node->GetNumPha(1) == kn.GetNumPha(1)) {
                if (node->GetPhaIdx(1) == 0)
                    for (int k = 1; k <= 2; ++k)
                        node->SetPhaIdx(k, kn.GetPhaIdx(1));
                else if (kn.GetPhaIdx(1) == 0)
                    for (int k = 1; k <= 2; ++k)
                        kn.SetPhaIdx(k, node->GetPhaIdx(1));
            }
            merged = true;
            continue;
        }
        const int32_t old = kn.nNode;
        if (old == node->nNode && node->GetPhaIdx(1) == 0)
            continue;
        // Connection nodes of one net share one circuit until terminals join.
        RelabelCircuit(CirNo(j), cir);
        for (int m = FNumCompNodes; m < i; ++m) {
            TRorazodNode& o = *nodes_[size_t(m)];
            if (o.nType != TNodeType::ntConn || o.nNode != old)
                continue;
            o.nNode = node->nNode;
            if (o.GetNumPha(1) == node->GetNumPha(1) && o.GetPhaIdx(1) == 0)
                for (int k = 1; k <= 2; ++k)
                    o.SetPhaIdx(k, node->GetPhaIdx(1));
        }
    }
    append(std::move(node), cir);
    if (conn)
        conn->CompiledNode = i;
    return true;
}

} // namespace rz
