#pragma once
// Sparse real and complex square matrices for the nodal equations of a
// solver run: elements kept as sorted linked rows in one flat pool, LU
// factors built with fill-ins in a second pool and then held row after row
// in compact arrays, partial refactorisation from a given factor row, a
// numbers-only refactorisation while pattern and pivots still hold, and
// repair of a zero pivot by a small conductance on the diagonal, reported to
// the run log.
//
// A matrix belongs to one run and is used by one thread; nothing is locked.
#include "numerics/Complex.h"
#include "numerics/MatrixObjects.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rz {

// Receives the warning and error lines of a factorisation (the run log).
class SparseLog {
public:
    virtual ~SparseLog() = default;
    virtual void WriteString(std::string_view text) = 0;
};

// The owner of a real matrix also names the network node of a matrix row,
// so that a zero-pivot warning tells the user where to look.
class SparseOwner : public SparseLog {
public:
    virtual std::string NodeName(int32_t matrixRow) const = 0;
};

// A sorted set of distinct integers.
class TUniqueIdxList {
public:
    explicit TUniqueIdxList(int32_t capacity = 0) { SetCapacity(capacity); }
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return static_cast<int32_t>(items_.size()); }
    void Clear() { count_ = 0; }
    void SetCapacity(int32_t n);
    int32_t Get(int32_t i) const { return i >= 0 && i < count_ ? items_[static_cast<size_t>(i)] : 0; }
    // True when n was not yet present.
    bool Add(int32_t n);
    void AddList(const TUniqueIdxList& list);

private:
    int32_t count_ = 0;
    TIndexList items_;
};

// Shared storage and factorisation of both matrices; T is double or TComplex.
template <typename T>
class SparseCore {
public:
    struct Element {
        T Value{};
        int32_t Col = -1;
        int32_t Next = -1;
    };

    int32_t Dim() const { return dim_; }
    int32_t ActiveDim() const { return activeDim_; }
    int32_t Capacity() const { return capacity_; }
    int32_t LUCapacity() const { return luCapacity_; }
    int32_t Count() const { return count_; }
    int32_t LULast() const { return luLast_; }
    bool Growable() const { return growable_; }
    bool FullFactor() const { return fullFactor_; }
    // Per factor row: the matrix row it holds.
    const TIndexList& RowOrder() const { return rowOrder_; }
    // Per matrix row: the factor row that holds it (the inverse of RowOrder).
    // A refactorisation from factor row s keeps every factor row above s, so
    // the first row to refactor after a change is the smallest place of the
    // matrix rows whose coefficients changed.
    int32_t FactorPlace(int32_t matrixRow) const {
        return matrixRow >= 0 && matrixRow < dim_ ? place_[static_cast<size_t>(matrixRow)] : matrixRow;
    }

    // How the factorisations so far were made.
    struct FactorCounts {
        // Pivot search and fill building.
        int64_t full = 0;
        // Numbers recomputed on the kept pattern and pivot order.
        int64_t numeric = 0;
        // Numbers-only attempts given up for the full path: the pattern grew
        // or a kept pivot no longer passed the threshold.
        int64_t fallbacks = 0;
    };
    const FactorCounts& Counts() const { return counts_; }
    // The matrix rows whose zero pivots the latest Solve repaired (none when
    // it reused the factors).
    const std::vector<int32_t>& LatestRepairs() const { return latestRepairs_; }
    // Entries held by the factors (L and U, diagonal included).
    int64_t FactorEntries() const { return static_cast<int64_t>(facCol_.size()); }

    // Adds x, creating the element in column order when absent; ignored when
    // the magnitude is at most 1e-12 or an index is negative.
    void Add(int32_t row, int32_t col, T x);
    // Stores any value, zero included; ignored for a negative index.
    void SetValue(int32_t row, int32_t col, T x);
    // 0 when absent or outside the matrix.
    T GetValue(int32_t row, int32_t col) const;
    // Adds to `list` every index reachable from `row` through stored elements.
    void CollectConnected(TUniqueIdxList& list, int32_t row) const;

protected:
    SparseCore(int32_t dim, int32_t activeDim, int32_t capacity, SparseLog* log, const SparseOwner* namer);
    ~SparseCore() = default;

    void ensureDim(int32_t n);
    int32_t allocElement();
    int32_t allocFill();
    void freeAllFactors();
    void freeLinkedFactors();
    void identityOrder();
    // Rows before `start` keep their factors and pivots; `resetOrder` starts
    // the pivot search of a full path from the identity order.
    void factor(int32_t start, bool resetOrder);
    bool refactorNumbers(int32_t s);
    // The rows of refactorNumbers, their elements read through the map of
    // slots below; with `Map` set (from row 0 only) the map is made on the
    // way from the linked rows.
    template <bool Map>
    bool refactorRows(int32_t s);
    // Lists, per factor row, the element slots of its matrix row, read by
    // every numbers-only refactorisation on the same pattern instead of the
    // linked row.
    void mapElements();
    // The full path's result when every pivot turns out to be the diagonal
    // one; false (order restored) when a pivot fails the threshold.
    bool diagonalFactor(int32_t s);
    bool symmetricPattern();
    enum class RowResult { Done, Missed, Failed };
    RowResult diagonalRow(int32_t i, int32_t s, bool candidate, bool exhaustive);
    void pivotFactor(int32_t s);
    int32_t choosePivot(int32_t k);
    void compactFrom(int32_t s);
    // Forward and back substitution; leaves the solution in work_.
    template <typename GetB>
    void substitute(GetB&& getB);
    void insertOrSet(int32_t row, int32_t col, T x, bool add);
    void warnZeroPivot(int32_t k);
    int32_t seek(int32_t pos, int32_t col);
    void swapPositions(int32_t a, int32_t b);
    void setDiagonal(int32_t k, T value);
    void eliminate(int32_t r, int32_t er, T pivot, const int32_t* uCol, const T* uVal, int32_t uCount);

    SparseLog* log_ = nullptr;
    const SparseOwner* namer_ = nullptr;
    std::vector<int32_t> latestRepairs_;
    int32_t dim_ = 0;
    int32_t activeDim_ = 0;
    bool growable_ = true;
    bool fullFactor_ = true;
    int32_t capacity_ = 0;
    int32_t luCapacity_ = 0;
    int32_t count_ = 0;
    int32_t luLast_ = -1;
    // Every LU slot at or beyond this index has never been handed out and so
    // is free; freeing the whole pool need not touch those.
    int32_t luTop_ = 0;
    // Factor rows [0, factoredDim_) hold factors of the current dimension.
    int32_t factoredDim_ = 0;
    TIndexList rowHead_;
    TIndexList luRowHead_;
    TIndexList rowOrder_;
    TIndexList place_;
    std::vector<Element> elements_;
    std::vector<Element> lu_;
    std::vector<T> work_;
    FactorCounts counts_;

    // The factors of rows [0, factoredDim_): factor row i occupies
    // [facStart_[i], facStart_[i + 1]) of facCol_/facVal_ in ascending
    // column order, the multipliers of L first; facDiag_[i] is the index of
    // its diagonal element, -1 when it has none.
    TIndexList facStart_;
    TIndexList facDiag_;
    std::vector<int32_t> facCol_;
    std::vector<T> facVal_;

    // Scratch of the factorisation, kept to avoid reallocation.
    std::vector<T> dense_;         // one factor row being computed
    bool denseZero_ = true;        // every entry of dense_ is zero
    TIndexList mark_;              // per column: the factor row it belongs to
    std::vector<int32_t> pivCol_;  // U part of the current pivot row
    std::vector<T> pivVal_;
    std::vector<int32_t> lowerCols_, upperCols_; // pattern of one factor row
    TIndexList savedOrder_;
    TIndexList patStart_, lowEnd_, patCol_; // the matrix pattern, by rows
    TIndexList parent_;                     // elimination tree
    TIndexList rowCount_, colCount_;        // of L, then fill positions
    TIndexList colHead_;
    std::vector<std::pair<int32_t, int32_t>> colLinks_; // (matrix row, next)
    TIndexList cursor_;                                 // per factor row
    TIndexList remaining_;                              // per factor row

    // The element slots of factor row i's matrix row that lie in its
    // pattern are elemSlot_[elemStart_[i] .. elemStart_[i + 1]); those
    // outside it, with their factor rows, are in outside_ (they must stay
    // negligible). Valid while mappedCount_ equals count_: the full path
    // and a reset set it to -1, and new elements change count_.
    TIndexList elemStart_;
    std::vector<int32_t> elemSlot_;
    std::vector<std::pair<int32_t, int32_t>> outside_; // (factor row, slot)
    int32_t mappedCount_ = -1;
};

extern template class SparseCore<double>;
extern template class SparseCore<TComplex>;

// Pool records: Value, Col (-1 marks a free factor slot), Next (-1 ends a row).
using TSparseValue = SparseCore<double>::Element;
using TCSparseValue = SparseCore<TComplex>::Element;
using TFills = std::vector<TSparseValue>;
using TCFills = std::vector<TCSparseValue>;

// The real matrix of the time-step equations.
//
// Pivoting (both matrices): threshold partial pivoting. Among the candidate
// rows of a column whose element is within a factor kPivotThreshold of the
// largest magnitude, the row that holds the matrix row of the column's own
// index wins; otherwise the one with the fewest remaining elements (ties:
// larger magnitude, then lower factor row). Nodal matrices are structurally
// symmetric, so a symmetric fill-reducing numbering of the nodes survives the
// factorisation, and conductances spread over many decades stay accurate.
inline constexpr double kPivotThreshold = 0.1;
// What a zero pivot's repair puts on the diagonal: a conductance to ground.
inline constexpr double kRepairConductance = 1e-8;

class TSparseMatrix : public SparseCore<double> {
public:
    static constexpr double kPivotThreshold = rz::kPivotThreshold;

    // `owner` (may be null) receives the warnings and names the nodes.
    TSparseMatrix(int32_t dim, int32_t activeDim, int32_t capacity, SparseOwner* owner);

    // Solves A·X = B with the real parts of B and X. fromRow is a factor row:
    // 0 factors every row, a row s refactors from s on keeping the rows above
    // it (the caller promises that the matrix rows held there did not
    // change), a value at or beyond Dim reuses the factors. A refactorisation
    // recomputes only the numbers while the previous pattern and pivot order
    // still serve; otherwise it searches the pivots again, from the identity
    // order when fromRow is 0. X grows to Dim elements. Always true: a zero
    // pivot is repaired, never a failure.
    bool Solve(const TVector& b, TVector& x, int32_t fromRow);
    // y := A·x with the real parts (the matrix as stamped, not its factors);
    // y grows to Dim elements.
    void Multiply(const TVector& x, TVector& y) const;
};

// The complex matrix of the steady-state phasor equations. fromRow names a
// matrix row; factoring starts at the factor row that holds it.
class TCSparseMatrix : public SparseCore<TComplex> {
public:
    // `log` (may be null) receives the warnings; `namer` (may be null)
    // names the node of a row in them.
    TCSparseMatrix(int32_t dim, int32_t activeDim, int32_t capacity, SparseLog* log,
                   const SparseOwner* namer = nullptr);

    // Empties the matrix for a new set of equations; the pools keep their size.
    void Reset();
    // B and X should hold Dim elements; missing B entries count 0, X grows.
    bool Solve(const TCVector& b, TCVector& x, int32_t fromRow);
};

} // namespace rz
