#pragma once
// The small parts a component owns: its terminals, its data values, the
// Variables it uses and its nonlinear characteristic.
#include "model/Objects.h"
#include "model/RangeEnds.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

class QIODevice;

namespace rz {

class TRorazodComp;

class TNode {
public:
    // A circuit holds two or three of these per component: the flags are
    // bits, the small fields share one word and the terminal's name, which
    // its support file gives to every component of the kind, is shared.
    QString DeckName;   // at most 6 characters
    TSharedText Name;   // at most 12 characters
    QPoint LabelPos;
    QPoint Position;
    int32_t CompiledNode = 0;
    uint16_t Inherited = 0;
    uint8_t Kind = 0;
    uint8_t BorderPos = 0;
    uint8_t Ground = 0;  // 1..4: the ground sign points down, up, left, right
    uint8_t PhaseIndex = 0;
    uint8_t PhaseOrder = 0;
    uint8_t NumPhases = 0;
    bool UserNamed : 1 = false;
    bool NameOut : 1 = false;
    bool Error : 1 = false;
    bool ShortCir : 1 = false;
    bool Enabled : 1 = false;
    bool Internal : 1 = false;
    bool Referenced : 1 = false;
    bool Marked : 1 = false;
    std::array<uint8_t, 8> Reserved{};

    void Assign(const TNode& o);
    std::unique_ptr<TNode> Clone() const;
    void SaveToStream(QIODevice& s) const;
    void LoadFromStream(TStreamReader& s, uint16_t version);
};

class TData {
public:
    // The name and unit come from the support file, equal on every
    // component of the kind: they are shared.
    TValue Value;
    TSharedText Name;   // at most 12 characters
    TSharedText Unit;   // at most 12 characters
    float Min = 0;
    float Max = 0;
    int32_t Inherited = 0;
    bool Param = false;
    uint8_t Digits = 0;
    uint8_t DigitsHigh = 0;
    uint8_t Page = 0;
    // The kinds of the range's ends (kLowerEndOpen, kUpperEndOpen,
    // kEndsKnown); a project record keeps them in its first reserved byte.
    uint8_t Ends = 0;
    std::array<uint8_t, 8> Reserved{};

    void Assign(const TData& o);
    std::unique_ptr<TData> Clone() const;
    float GetStoredValue() const { return Value.Float; }
    void SetStoredValue(float v) { Value.Float = v; }
    // Min and Max differ in the single-precision sense the range checks use.
    bool HasRange() const;
    // The value lies in the range, or the item has none.
    bool Admits(double x) const;
    void SaveToStream(QIODevice& s) const;
    void LoadFromStream(TStreamReader& s, uint16_t version);
};

class TVarRef {
public:
    TVarRef(int32_t index, const QString& name) : Index(index), Name(name) {}
    int32_t Index = 0;
    QString Name;
};

// Items side by side in one block that holds exactly as many as there are:
// a circuit holds a few short lists per component, so a list costs one
// pointer and no spare room. Pointers into it last until it next grows or
// shrinks.
template <class T>
class TTightVector {
public:
    TTightVector() = default;
    TTightVector(const TTightVector& o) { copyFrom(o); }
    TTightVector(TTightVector&& o) noexcept : block_(std::exchange(o.block_, nullptr)) {}
    TTightVector& operator=(const TTightVector& o)
    {
        if (this != &o) {
            TTightVector copy(o);
            std::swap(block_, copy.block_);
        }
        return *this;
    }
    TTightVector& operator=(TTightVector&& o) noexcept
    {
        std::swap(block_, o.block_);
        return *this;
    }
    ~TTightVector() { clear(); }

    size_t size() const { return block_ ? block_->count : 0; }
    bool empty() const { return size() == 0; }
    T* data() const { return block_ ? items() : nullptr; }
    T& operator[](size_t i) const { return items()[i]; }
    T* begin() const { return data(); }
    T* end() const { return data() + size(); }
    void clear() noexcept
    {
        if (!block_)
            return;
        std::destroy_n(items(), size());
        ::operator delete(block_);
        block_ = nullptr;
    }
    void push_back(T item)
    {
        const size_t n = size();
        regrow(n + 1, n);
        new (items() + n) T(std::move(item));
        block_->count = uint32_t(n + 1);
    }
    // Frees item i; those behind it move up one place.
    void erase_at(size_t i)
    {
        const size_t n = size();
        if (i >= n)
            return;
        std::move(items() + i + 1, items() + n, items() + i);
        resize(n - 1);
    }
    // Removes from the end or appends value-initialised items.
    void resize(size_t n)
    {
        const size_t old = size();
        if (n == old)
            return;
        if (n == 0) {
            clear();
        } else if (n < old) {
            regrow(n, n);
        } else {
            regrow(n, old);
            std::uninitialized_value_construct_n(items() + old, n - old);
            block_->count = uint32_t(n);
        }
    }
    void assign(size_t n, const T& value)
    {
        clear();
        if (n == 0)
            return;
        Block* fresh = allocate(n);
        std::uninitialized_fill_n(itemsOf(fresh), n, value);
        fresh->count = uint32_t(n);
        block_ = fresh;
    }

private:
    struct Block {
        uint32_t count = 0;
    };
    // The items follow the count, at the first offset their alignment allows.
    static constexpr size_t kItemsAt = (sizeof(Block) + alignof(T) - 1) / alignof(T) * alignof(T);
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

    static T* itemsOf(Block* b) { return std::launder(reinterpret_cast<T*>(reinterpret_cast<std::byte*>(b) + kItemsAt)); }
    T* items() const { return itemsOf(block_); }
    static Block* allocate(size_t n) { return new (::operator new(kItemsAt + sizeof(T) * n)) Block; }
    void copyFrom(const TTightVector& o)
    {
        const size_t n = o.size();
        if (n == 0)
            return;
        Block* fresh = allocate(n);
        try {
            std::uninitialized_copy_n(o.items(), n, itemsOf(fresh));
        } catch (...) {
            ::operator delete(fresh);
            throw;
        }
        fresh->count = uint32_t(n);
        block_ = fresh;
    }
    // Moves the first `keep` items into a block of exactly n, freeing the
    // rest; the count is then `keep`.
    void regrow(size_t n, size_t keep)
    {
        Block* fresh = allocate(n);
        if (block_) {
            std::uninitialized_move_n(items(), keep, itemsOf(fresh));
            clear();
        }
        fresh->count = uint32_t(keep);
        block_ = fresh;
    }

    Block* block_ = nullptr;
};

// An owning list of items numbered from 0, held side by side in one block:
// a pointer from GetItem lasts until the list next grows or shrinks.
template <class T>
class TOwningList {
public:
    int Count() const { return int(items_.size()); }
    T* GetItem(int i) const { return i >= 0 && i < Count() ? &items_[size_t(i)] : nullptr; }
    void Add(std::unique_ptr<T> item) { items_.push_back(std::move(*item)); }
    void Add(T item) { items_.push_back(std::move(item)); }
    void Clear() { items_.clear(); }
    bool IsEmpty() const { return items_.empty(); }
    // Frees item i; those behind it move up one place.
    void RemoveAt(int i)
    {
        if (i >= 0)
            items_.erase_at(size_t(i));
    }
    // Removes from the end or appends new items.
    void Resize(int n) { items_.resize(size_t(n < 0 ? 0 : n)); }
    void AssignFrom(const TOwningList& other) { items_ = other.items_; }

private:
    TTightVector<T> items_;
};

class TNodeList : public TOwningList<TNode> {
public:
    void AssignNodes(const TNodeList& o) { AssignFrom(o); }
};
class TDataList : public TOwningList<TData> {
public:
    void AssignData(const TDataList& o) { AssignFrom(o); }
};
// Most components use no Variable: the list holds nothing until one is added.
class TVarRefList {
public:
    TVarRefList() = default;
    TVarRefList(const TVarRefList& o) { AssignRefs(o); }
    TVarRefList& operator=(const TVarRefList& o)
    {
        AssignRefs(o);
        return *this;
    }
    int Count() const { return items_ ? int(items_->size()) : 0; }
    const TVarRef* GetItem(int i) const { return i >= 0 && i < Count() ? &(*items_)[size_t(i)] : nullptr; }
    void Add(const TVarRef& r)
    {
        if (!items_)
            items_ = std::make_unique<std::vector<TVarRef>>();
        items_->push_back(r);
    }
    void Clear() { items_.reset(); }
    bool IsEmpty() const { return Count() == 0; }
    void AssignRefs(const TVarRefList& o)
    {
        if (this == &o)
            return;
        if (o.IsEmpty())
            items_.reset();
        else
            items_ = std::make_unique<std::vector<TVarRef>>(*o.items_);
    }

private:
    std::unique_ptr<std::vector<TVarRef>> items_;
};

// Node names of components read for a merge into an existing circuit; the
// node-name conflict check goes through them.
struct TNodeNameRef {
    TRorazodComp* Comp = nullptr;
    int NumPhases = 0;
    int NodeNo = 0;
    QString Name;  // upper case
    bool Added = false;  // listed among the added nodes of the conflict dialog
};

// What the user settled in the conflict dialog.
enum class NodeConflictAction { KeepNames, SetBlank, AddIdentifier };
struct NodeConflictAnswer {
    NodeConflictAction Action = NodeConflictAction::KeepNames;
    QString Identifier;
    bool Connect = false;
    // The texts of the added nodes' rows as the user left them, one per row.
    QStringList Imported;
};

// Asks the user about clashing node names: the names of the circuit and of
// the added part as the two grids list them. False: cancelled.
class NodeConflictResolver {
public:
    virtual ~NodeConflictResolver() = default;
    virtual bool ResolveConflicts(const QStringList& original, const QStringList& imported,
                                  NodeConflictAnswer& answer) = 0;
};

class TRorazodCustomList;

class TNodeNameList {
public:
    bool NewCir = false;  // set: the list serves a new circuit, no merge
    std::vector<TNodeNameRef> Refs;
    // References of the existing circuit, at the front of Refs.
    int OriginalCount = 0;

    // Registers every user-named node of the circuit, into groups.
    void AddOriginal(const TRorazodCustomList& list);
    // Whether references i and j (0-based) name one node: the same name and
    // phases, or per-phase deck names that coincide when one name begins
    // with the other.
    bool EqualNames(int i, int j, int& numPhases, int& phaseOffs, QString& coreName) const;
    // The rows the conflict dialog lists: clashes with the circuit, then
    // clashes within the added part. Marks the listed references Added.
    void ConflictRows(std::vector<int>& original, std::vector<int>& imported);
    // Shows the clashes (even when there are none) and applies the answer;
    // connections made join the list of their components and `addList`,
    // and each adds one to objNo. Nothing changes when the user cancels.
    void UpdateNames(NodeConflictResolver& resolver, TRorazodCustomList* addList, int& objNo);
};

struct TPointD {
    double X = 0, Y = 0;
};

// The nonlinear characteristic of a component: X and Y values alternating,
// each a number, a Variable or an expression. The operations marked "follows
// the group" work on the enclosing group's characteristic while Inherited is
// set and the component lies in a group.
class TNonlin {
public:
    TNonlin(TRorazodComp* comp, int count);

    TTightVector<TValue> Values;
    TRorazodComp* Comp = nullptr;
    bool Inherited = false;
    uint8_t Kind = 0;
    uint8_t Flag = 0;
    bool Include = false;

    int Count() const { return int(Values.size()); }
    void SetValueCount(int n);
    int PointCount() const;                         // follows the group
    void SetPointCount(int n);                      // follows the group
    TValue GetValue(int i) const;                   // follows the group
    void SetValue(int i, const TValue& v);          // follows the group
    double GetX(int i) const;                       // follows the group
    double GetY(int i) const;                       // follows the group
    QString GetValueText(int i) const;              // follows the group
    // Throws EInvalidVariable when the component's text entry gives up.
    void SetValueText(int i, const QString& text);  // follows the group
    // Count points from point Start (1-based); Count 0 or above PointCount
    // gives all PointCount points. Points past the end are (0, 0).
    std::vector<TPointD> GetPointArray(int count, int start) const;
    // The owning component's DataString.
    QByteArray GetText() const;
    void SetText(const QByteArray& s);
    void SetKindFromSupport(const QString& name);
    // Copies the value count, Inherited, Kind, both flags and every value.
    void Assign(const TNonlin& o);

private:
    TNonlin* target();
    const TNonlin* target() const;
    double evaluate(int i) const;
};

} // namespace rz
