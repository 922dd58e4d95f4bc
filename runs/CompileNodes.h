#pragma once
// The nodes of one compile in progress: every spot where component
// terminals meet, every connection line and bus bar, and every splitter,
// with the electrical node, circuit, phase sequence and name they carry
// while the compiler joins them.
#include <QPoint>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace rz {

class TRorazodComp;
class TRorazodObject;
class TRorazodCustomList;

enum class TNodeType { ntComp, ntConn, ntSplit, ntTransp };

// The name of ground: six blanks. It wins every name conflict.
inline const QString GroundName = QStringLiteral("      ");

// The sequence byte of the identity order A, B, C.
inline constexpr uint8_t kIdentitySequence = 57;

// True when P is A or B, or lies on the axis-parallel segment A-B. A
// slanted segment is touched only at its ends. No tolerance.
bool PointOnSegment(QPoint p, QPoint a, QPoint b);

class TRorazodNode {
public:
    explicit TRorazodNode(int numSub = 0) { SetNumSub(numSub); }

    TNodeType nType = TNodeType::ntComp;
    int32_t nNode = 0;
    QString nName;          // empty: not named yet
    uint8_t nSeq = 0;       // 2-bit letter index per phase, letter offset in bits 6-7
    bool nUserNamed = false;
    int32_t nRefCount = 0;
    bool nUsed = false;     // bound to an enclosing group's node, or a splitter
    bool nTransp = false;
    bool nRefNode = false;  // the name came from an inherited or splitter terminal
    uint8_t Error = 0;      // 1 conflicting names, 2 same name on different nodes

    // Sub-positions are numbered from 1; the setters grow the node and
    // ignore numbers below 1, the getters give 0 outside.
    int NumSub() const { return int(pos_.size()); }
    void SetNumSub(int n);
    void SetPos(int i, QPoint p);
    void SetNumPha(int i, int n);
    void SetPhaIdx(int i, int k);
    QPoint GetPos(int i) const;
    int GetNumPha(int i) const;
    int GetPhaIdx(int i) const;
    // Appends the sub-positions of another node.
    void AppendSubs(const TRorazodNode& o);

private:
    bool inRange(int i) const { return i >= 1 && i <= NumSub(); }
    // Grows the node to sub-position i; false for i below 1.
    bool reach(int i);
    std::vector<QPoint> pos_;
    std::vector<int> numPha_;
    std::vector<int> phaIdx_;
};

// Splitter nodes first, then component nodes (FNumCompNodes counts both),
// then connection nodes. The list also keeps each node's circuit number
// (shared by every node of one galvanically connected phase system; it
// starts as the index of the system's first node): circuits are sets whose
// root carries the number, so moving a whole circuit to another number
// never walks the list.
class TRorazodNodeList {
public:
    TRorazodNodeList(int capacity, int nodeOffs);

    int32_t FNodeNumberOffset = 0;
    int32_t FNumCompNodes = 0;

    int Count() const { return int(nodes_.size()); }
    TRorazodNode* GetItem(int i) const { return i >= 0 && i < Count() ? nodes_[size_t(i)].get() : nullptr; }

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
    int append(std::unique_ptr<TRorazodNode> node, int32_t cirNo);
    int cirFind(int i) const;
    void cirJoin(int a, int b, int32_t cirNo);
    void indexPoint(QPoint p, int i);
    void indexConn(int i);
    void mergeSplitNodes(int keep, int drop, std::vector<TRorazodComp*>& splitters);
    void rebuildPointIndex();
    std::vector<int> connEndsOn(QPoint a, QPoint b) const;

    std::vector<std::unique_ptr<TRorazodNode>> nodes_;
    mutable std::vector<int> cirParent_;
    std::vector<int> cirSize_;
    std::vector<int32_t> cirOfRoot_;
    std::unordered_map<int32_t, int> rootOfCir_;
    // The first node holding each sub-position: list order stays the order
    // of every hit, so the index only saves the scan.
    std::unordered_map<QPoint, int, PointHash> firstAt_;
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
