#pragma once
// The nodes of one compile in progress: every spot where component
// terminals meet, every connection line and bus bar, and every splitter,
// with the electrical node, circuit, phase sequence and name they carry
// while the compiler joins them.
#include <QPoint>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <unordered_map>
#include <vector>

namespace rz {

class TRorazodComp;
class TRorazodObject;

enum class TNodeType : uint8_t { ntComp, ntConn, ntSplit, ntTransp };

// The name of ground: six blanks. It wins every name conflict.
inline const QString GroundName = QStringLiteral("      ");

// The sequence byte of the identity order A, B, C.
inline constexpr uint8_t kIdentitySequence = 57;

// True when P is A or B, or lies on the axis-parallel segment A-B. A
// slanted segment is touched only at its ends. No tolerance.
bool PointOnSegment(QPoint p, QPoint a, QPoint b);

// One sub-position of a node: a spot of a terminal or an end of a wire, the
// phases met there and the phase index. Phase counts and indexes come from
// the 8-bit fields of terminals and wires.
struct TNodeSub {
    QPoint Pos;
    int16_t NumPha = 0;
    int16_t PhaIdx = 0;
    int32_t Node = 0; // the node it belongs to
};

// A node's own fields. Its sub-positions are kept by the node list.
//
// A generated circuit makes one node for nearly every terminal, and the
// compile runs before every deck and every solver run: the nodes are kept
// by value and their sub-positions in one pool, so that a node takes no
// block of its own. With a heap object and three vectors per node the
// compile of the 100,000-node ladder of bench_solver_process took some
// 95 MiB beside the circuit (330 bytes a node); now 88 bytes a node.
class TRorazodNode {
public:
    QString nName;          // empty: not named yet
    int32_t nNode = 0;
    int32_t nRefCount = 0;
    TNodeType nType = TNodeType::ntComp;
    uint8_t nSeq = 0;       // 2-bit letter index per phase, letter offset in bits 6-7
    uint8_t Error = 0;      // 1 conflicting names, 2 same name on different nodes
    bool nUserNamed = false;
    bool nUsed = false;     // bound to an enclosing group's node, or a splitter
    bool nTransp = false;
    bool nRefNode = false;  // the name came from an inherited or splitter terminal

private:
    friend class TRorazodNodeList;
    uint32_t firstSub_ = 0;
    uint32_t numSub_ = 0;
};

// Splitter nodes first, then component nodes (FNumCompNodes counts both),
// then connection nodes. The list also keeps each node's circuit number
// (shared by every node of one galvanically connected phase system; it
// starts as the index of the system's first node): circuits are sets whose
// root carries the number, so moving a whole circuit to another number
// never walks the list.
class TRorazodNodeList {
public:
    // Room is made for `nodes` nodes with `subs` sub-positions, what the
    // level being compiled can make at most; more still fits.
    TRorazodNodeList(int nodes, int subs, int nodeOffs);

    int32_t FNodeNumberOffset = 0;
    int32_t FNumCompNodes = 0;

    int Count() const { return int(nodes_.size()); }
    TRorazodNode* GetItem(int i) { return i >= 0 && i < Count() ? &nodes_[size_t(i)] : nullptr; }
    const TRorazodNode* GetItem(int i) const { return i >= 0 && i < Count() ? &nodes_[size_t(i)] : nullptr; }

    // The sub-positions of node i are numbered from 1; the setters grow
    // the node and ignore numbers below 1, the getters give 0 outside.
    int NumSub(int i) const { return int(nodes_[size_t(i)].numSub_); }
    QPoint GetPos(int i, int k) const;
    int GetNumPha(int i, int k) const;
    int GetPhaIdx(int i, int k) const;
    void SetNumPha(int i, int k, int n);
    void SetPhaIdx(int i, int k, int idx);

    // A splitter (kind 12); `splitters` are the splitters added before it,
    // whose terminals follow when two splitter nodes merge.
    void AddSplit(TRorazodComp& comp, std::vector<TRorazodComp*>& splitters);
    void AddComp(TRorazodComp& comp);
    // A connection or a three-phase bus bar; false when the connection lies
    // inside an earlier one and was dropped.
    bool AddConn(TRorazodObject& obj);

    // The first sub-position k of node i at P.
    bool HitNode(QPoint p, int i, int& k) const;
    // The first sub-position k of node i on the segment of connection node j.
    bool HitConn(int i, int j, int& k) const;
    // The first node (list order) with a sub-position at P, -1 when none.
    int FindNodeAt(QPoint p, int& k) const;
    // The phase offset a terminal at P of node i is written with.
    int GetPhaseOffset(QPoint p, int i) const;
    // The same for sub-position k of node i, where the terminal lies.
    int PhaseOffset(int i, int k) const;

    // The connection nodes whose segment holds P, in list order.
    std::vector<int> ConnsAt(QPoint p) const;
    // The circuit number of node i.
    int32_t CirNo(int i) const;
    // Every node of circuit `from` moves to circuit `to`.
    void RelabelCircuit(int32_t from, int32_t to);

private:
    struct PointHash {
        size_t operator()(QPoint p) const noexcept
        {
            return std::hash<uint64_t>()((uint64_t(uint32_t(p.x())) << 32) | uint32_t(p.y()));
        }
    };
    // The first node holding each spot, as indexes of sub-positions in an
    // open-addressed table (-1: empty). It reads only the spot and the node
    // of a sub-position, which stay as they are while the table stands (a
    // node that grows leaves a copy of its sub-positions behind). List order
    // stays the order of every hit, so the index only saves the scan.
    class PointIndex {
    public:
        void Reserve(size_t entries);
        void Clear();
        // The entry at P, -1 when none.
        int32_t Find(QPoint p, const std::vector<TNodeSub>& subs) const;
        // Sub-position s holds P: it becomes P's entry unless an earlier
        // node holds P.
        void Add(int32_t s, const std::vector<TNodeSub>& subs);

    private:
        size_t slot(QPoint p) const;
        void grow(const std::vector<TNodeSub>& subs);
        std::vector<int32_t> slots_;
        size_t used_ = 0;
    };

    TNodeSub* sub(int i, int k);
    // Grows node i to sub-position k; false for k below 1.
    bool reach(int i, int k);
    // A sub-position more for node i, indexed.
    void addSub(int i, QPoint p, int numPha, int phaIdx);
    int append(TRorazodNode&& node, std::span<const TNodeSub> subs, int32_t cirNo);
    int cirFind(int i) const;
    void cirJoin(int a, int b, int32_t cirNo);
    int32_t rootOfCir(int32_t cirNo) const;
    void setRootOfCir(int32_t cirNo, int root);
    void indexConn(int i);
    void mergeSplitNodes(int keep, int drop, std::vector<TRorazodComp*>& splitters);
    void rebuildPointIndex();
    std::vector<int> connEndsOn(QPoint a, QPoint b) const;

    std::vector<TRorazodNode> nodes_;
    std::vector<TNodeSub> subs_;
    mutable std::vector<int> cirParent_;
    std::vector<int> cirSize_;
    std::vector<int32_t> cirOfRoot_;
    // The root of each circuit number, -1 for none. Circuit numbers are
    // indexes of nodes (each circuit starts as its first node's), so a
    // vector holds them.
    std::vector<int> rootOfCir_;
    PointIndex firstAt_;
    // The axis-parallel connections along one grid line, by where they start.
    struct LineIndex {
        std::multimap<int, int> byStart;
        int maxLength = 0;
        void add(int from, int to, int node);
        // The connections that may overlap [lo, hi].
        void collect(int lo, int hi, std::vector<int>& out) const;
    };
    // Connection nodes by the line they lie on: vertical ones by X, the
    // horizontal ones by Y, and slanted ones by their two ends.
    std::map<int, LineIndex> vertical_, horizontal_;
    std::unordered_map<QPoint, std::vector<int>, PointHash> slantedEnds_;
};

} // namespace rz
