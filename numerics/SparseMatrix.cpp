// Sparse matrices: pools, insertion, factorisation with fill-ins, partial
// refactorisation and substitution.
//
// Two ways to factor. The full path searches the pivots and builds the fill
// in the linked factor pool: it keeps, per column, a list of the refactored
// rows that hold an element there (fill-ins are appended as they arise), and
// per factor row a cursor at its first element not yet eliminated, so the
// pivot search and the elimination of column k visit only the rows that have
// an element in column k. Its result is then copied row after row into
// compact arrays, which the substitution streams through.
//
// The numbers-only path reuses the compact pattern and the pivot order: each
// factor row is recomputed from its matrix row in a dense scratch row
// against the factor rows above it. It gives up, and the full path runs, as
// soon as an entry falls outside the kept pattern or a kept pivot would no
// longer be chosen by the threshold rule. A multiplier of magnitude m in
// column k means the pivot is 1/m of that row's element, so the threshold
// holds exactly while every multiplier of a candidate row stays within
// 1/kPivotThreshold.
//
// Before searching pivots, the full path tries the diagonal ones. For a
// structurally symmetric pattern, as nodal equations have, the factors'
// pattern comes from the elimination tree in one pass and the numbers-only
// kernel fills it in; any other pattern is found row by row while
// eliminating.
#include "numerics/SparseMatrix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace rz {
namespace {

constexpr double kDropTolerance = 1e-12;

double magnitude(double v) { return std::fabs(v); }
double magnitude(TComplex v) { return TComplex::Abs(v); }
bool negligible(double v) { return std::fabs(v) <= kDropTolerance; }
bool negligible(TComplex v) { return CIsSmall(v, kDropTolerance); }

// w[c] -= mult · v over one pivot row's U part. The columns are distinct,
// so the updates are independent; unrolled they overlap in the pipeline.
template <typename T>
inline void scatterUpdate(T* w, T mult, const int32_t* col, const T* val, int32_t count) {
    int32_t q = 0;
    for (; q + 4 <= count; q += 4) {
        const int32_t c0 = col[q], c1 = col[q + 1], c2 = col[q + 2], c3 = col[q + 3];
        const T w0 = w[c0] - mult * val[q];
        const T w1 = w[c1] - mult * val[q + 1];
        const T w2 = w[c2] - mult * val[q + 2];
        const T w3 = w[c3] - mult * val[q + 3];
        w[c0] = w0;
        w[c1] = w1;
        w[c2] = w2;
        w[c3] = w3;
    }
    for (; q < count; ++q)
        w[col[q]] = w[col[q]] - mult * val[q];
}

// The complex product of the operators, written out so that it inlines; the
// operators' own form is kept while products are being defuzzed.
template <>
void scatterUpdate(TComplex* w, TComplex mult, const int32_t* col, const TComplex* val, int32_t count) {
    if (DefuzzAtZero()) {
        for (int32_t q = 0; q < count; ++q)
            w[col[q]] = w[col[q]] - mult * val[q];
        return;
    }
    for (int32_t q = 0; q < count; ++q) {
        TComplex& t = w[col[q]];
        const TComplex v = val[q];
        t.Re = t.Re - (mult.Re * v.Re - mult.Im * v.Im);
        t.Im = t.Im - (mult.Re * v.Im + mult.Im * v.Re);
    }
}

// A multiplier beyond this means its pivot failed the threshold.
constexpr double kMaxMultiplier = 1.0 / kPivotThreshold;
bool beyondThreshold(double m) { return std::fabs(m) > kMaxMultiplier; }
bool beyondThreshold(TComplex m) { return TComplex::AbsSqr(m) > kMaxMultiplier * kMaxMultiplier; }

// Pools grow in chunks; a minimum keeps growth going for a matrix created
// with no dimension or whose pools could not be allocated.
constexpr int32_t kMinGrowth = 16;

int32_t clampToInt(int64_t v) {
    return static_cast<int32_t>(std::min<int64_t>(v, std::numeric_limits<int32_t>::max()));
}

} // namespace

// ---------------------------------------------------------- TUniqueIdxList

void TUniqueIdxList::SetCapacity(int32_t n) {
    n = std::max(n, 0);
    items_.resize(static_cast<size_t>(n));
    count_ = std::min(count_, n);
}

bool TUniqueIdxList::Add(int32_t n) {
    const auto end = items_.begin() + count_;
    const auto it = std::lower_bound(items_.begin(), end, n);
    if (it != end && *it == n)
        return false;
    const auto pos = it - items_.begin();
    if (count_ + 1 > Capacity())
        SetCapacity(Capacity() + 10);
    std::copy_backward(items_.begin() + pos, items_.begin() + count_, items_.begin() + count_ + 1);
    items_[static_cast<size_t>(pos)] = n;
    ++count_;
    return true;
}

void TUniqueIdxList::AddList(const TUniqueIdxList& list) {
    for (int32_t i = 0; i < list.Count(); ++i)
        Add(list.Get(i));
}

// -------------------------------------------------------------- SparseCore

template <typename T>
SparseCore<T>::SparseCore(int32_t dim, int32_t activeDim, int32_t capacity, SparseLog* log, const SparseOwner* namer)
    : log_(log), namer_(namer), activeDim_(activeDim) {
    ensureDim(std::max(dim, 0));
    try {
        capacity_ = std::max(capacity, 0);
        // The element pool is only planned here and filled a block at a
        // time, since first touching memory nobody uses costs more than the
        // rest of the set-up. The factor pool is planned by the first
        // factorisation that links fills, from the fill the numbering gives.
        luCapacity_ = 0;
        elements_.reserve(static_cast<size_t>(capacity_));
    } catch (const std::bad_alloc&) {
        capacity_ = 0;
        luCapacity_ = 0;
        elements_.clear();
        lu_.clear();
        if (log_)
            log_->WriteString("Can't create memory buffer\r\n");
    } catch (const std::length_error&) {
        capacity_ = 0;
        luCapacity_ = 0;
        elements_.clear();
        lu_.clear();
        if (log_)
            log_->WriteString("Can't create memory buffer\r\n");
    }
}

template <typename T>
void SparseCore<T>::ensureDim(int32_t n) {
    if (n <= dim_ && !rowHead_.empty())
        return;
    if (n < dim_)
        return;
    const auto sz = static_cast<size_t>(n);
    rowHead_.resize(sz, -1);
    luRowHead_.resize(sz, -1);
    const int32_t old = static_cast<int32_t>(rowOrder_.size());
    rowOrder_.resize(sz);
    place_.resize(sz);
    for (int32_t i = old; i < n; ++i) {
        rowOrder_[i] = i;
        place_[i] = i;
    }
    facStart_.resize(sz + 1, 0);
    facDiag_.resize(sz, -1);
    mark_.resize(sz, -1);
    dense_.resize(sz, T{});
    work_.resize(sz, T{});
    dim_ = n;
}

namespace {

// Slots made per growth of a pool.
constexpr std::size_t kPoolBlock = 4096;

// Makes slot `index` of a pool exist. The pool's planned capacity is
// reserved whole, so slots never move while it lasts, but slots are made,
// and their memory touched, a block at a time.
template <typename E>
void growPool(std::vector<E>& pool, int32_t index, int32_t capacity) {
    const auto need = static_cast<std::size_t>(index) + 1;
    if (need <= pool.size())
        return;
    const auto planned = std::max(static_cast<std::size_t>(capacity), need);
    if (pool.capacity() < planned)
        pool.reserve(planned);
    pool.resize(std::min(planned, std::max(need, pool.size() + kPoolBlock)));
}


// The slots factor rows [s, n) take when every pivot stays on the diagonal,
// fill-ins included, for the pattern in the present row order (factor row i
// holds matrix row rowOrder[i]). When the pattern is not symmetric that fill
// lies within the fill of the pattern made symmetric, whose elimination tree
// gives each factor row's L columns as the tree paths from its own lower
// columns up to the row; the U entries of row j are the rows whose L has
// column j. The index lists are scratch.
template <typename E>
int64_t symbolicEntries(int32_t n, int32_t s, const TIndexList& rowHead, const TIndexList& rowOrder,
                        const std::vector<E>& elements, TIndexList& start, TIndexList& next, TIndexList& low,
                        TIndexList& parent, TIndexList& rowCount, TIndexList& colCount, TIndexList& mark) {
    auto eachLink = [&](auto&& visit) {
        for (int32_t i = 0; i < n; ++i)
            for (int32_t e = rowHead[rowOrder[i]]; e != -1; e = elements[e].Next) {
                const int32_t c = elements[e].Col;
                if (c < 0 || c >= n || c == i || negligible(elements[e].Value))
                    continue;
                if (c < i)
                    visit(i, c);
                else
                    visit(c, i);
            }
    };
    // Lower neighbours of each factor row, row after row.
    start.assign(static_cast<size_t>(n) + 1, 0);
    eachLink([&](int32_t k, int32_t) { ++start[k + 1]; });
    for (int32_t k = 0; k < n; ++k)
        start[k + 1] += start[k];
    low.resize(static_cast<size_t>(start[n]));
    next.assign(start.begin(), start.end() - 1);
    eachLink([&](int32_t k, int32_t j) { low[next[k]++] = j; });

    // Elimination tree, with path compression through `ancestor`.
    parent.resize(static_cast<size_t>(n));
    TIndexList& ancestor = rowCount;
    ancestor.assign(static_cast<size_t>(n), -1);
    for (int32_t k = 0; k < n; ++k) {
        parent[k] = -1;
        for (int32_t p = start[k]; p < start[k + 1]; ++p)
            for (int32_t r = low[p]; r != -1 && r < k;) {
                const int32_t up = ancestor[r];
                ancestor[r] = k;
                if (up == -1)
                    parent[r] = k;
                r = up;
            }
    }

    mark.assign(static_cast<size_t>(n), -1);
    rowCount.assign(static_cast<size_t>(n), 0);
    colCount.assign(static_cast<size_t>(n), 0);
    for (int32_t i = 0; i < n; ++i) {
        mark[i] = i;
        for (int32_t p = start[i]; p < start[i + 1]; ++p)
            for (int32_t r = low[p]; mark[r] != i; r = parent[r]) {
                mark[r] = i;
                ++rowCount[i];
                ++colCount[r];
            }
    }
    int64_t total = 0;
    for (int32_t i = std::max(s, 0); i < n; ++i)
        total += int64_t(rowCount[i]) + 1 + colCount[i];
    return total;
}

} // namespace

template <typename T>
int32_t SparseCore<T>::allocElement() {
    if (count_ >= capacity_) {
        const int32_t step = std::is_same_v<T, double> ? clampToInt(int64_t(dim_) * 5) : dim_;
        capacity_ = clampToInt(int64_t(capacity_) + std::max(step, kMinGrowth));
    }
    growPool(elements_, count_, capacity_);
    return count_++;
}

template <typename T>
int32_t SparseCore<T>::allocFill() {
    for (;;) {
        ++luLast_;
        if (luLast_ >= luCapacity_) {
            // Pivots off the diagonal brought more fill than planned: grow
            // by half, so that repeated growth costs linear time.
            luCapacity_ = clampToInt(int64_t(luCapacity_) + std::max(luCapacity_ / 2, kMinGrowth));
        }
        growPool(lu_, luLast_, luCapacity_); // new slots are free
        if (lu_[luLast_].Col == -1) {
            luTop_ = std::max(luTop_, luLast_ + 1);
            return luLast_;
        }
    }
}

template <typename T>
void SparseCore<T>::freeLinkedFactors() {
    for (int32_t i = 0; i < luTop_; ++i)
        lu_[i].Col = -1;
    luTop_ = 0;
    luLast_ = -1;
    std::fill(luRowHead_.begin(), luRowHead_.end(), -1);
}

template <typename T>
void SparseCore<T>::freeAllFactors() {
    freeLinkedFactors();
    facCol_.clear();
    facVal_.clear();
    factoredDim_ = 0;
}

template <typename T>
void SparseCore<T>::identityOrder() {
    for (int32_t i = 0; i < dim_; ++i) {
        rowOrder_[i] = i;
        place_[i] = i;
    }
}

template <typename T>
void SparseCore<T>::insertOrSet(int32_t row, int32_t col, T x, bool add) {
    if (row < 0 || col < 0)
        return;
    if (add && negligible(x))
        return;
    const int32_t need = std::max(row, col) + 1;
    if (need > dim_) {
        if (!growable_)
            return;
        ensureDim(need);
    }
    int32_t prev = -1;
    int32_t cur = rowHead_[row];
    while (cur != -1 && elements_[cur].Col < col) {
        prev = cur;
        cur = elements_[cur].Next;
    }
    if (cur != -1 && elements_[cur].Col == col) {
        if (add)
            elements_[cur].Value = elements_[cur].Value + x;
        else
            elements_[cur].Value = x;
        return;
    }
    const int32_t slot = allocElement();
    elements_[slot] = Element{x, col, cur};
    if (prev == -1)
        rowHead_[row] = slot;
    else
        elements_[prev].Next = slot;
}

template <typename T>
void SparseCore<T>::Add(int32_t row, int32_t col, T x) {
    insertOrSet(row, col, x, true);
}

template <typename T>
void SparseCore<T>::SetValue(int32_t row, int32_t col, T x) {
    insertOrSet(row, col, x, false);
}

template <typename T>
T SparseCore<T>::GetValue(int32_t row, int32_t col) const {
    if (row < 0 || col < 0 || row >= dim_ || col >= dim_)
        return T{};
    for (int32_t e = rowHead_[row]; e != -1; e = elements_[e].Next) {
        if (elements_[e].Col == col)
            return elements_[e].Value;
        if (elements_[e].Col > col)
            break;
    }
    return T{};
}

template <typename T>
void SparseCore<T>::CollectConnected(TUniqueIdxList& list, int32_t row) const {
    if (row < 0 || row >= dim_)
        return;
    // An explicit stack: a ladder network of many thousand nodes would nest
    // a recursion that deep.
    std::vector<int32_t> stack{row};
    while (!stack.empty()) {
        const int32_t r = stack.back();
        stack.pop_back();
        if constexpr (std::is_same_v<T, double>) {
            if (rowHead_[r] != -1)
                list.Add(r);
        }
        for (int32_t e = rowHead_[r]; e != -1; e = elements_[e].Next) {
            const int32_t c = elements_[e].Col;
            if (list.Add(c) && c < dim_)
                stack.push_back(c);
        }
    }
}

template <typename T>
void SparseCore<T>::warnZeroPivot(int32_t k) {
    latestRepairs_.push_back(rowOrder_[k]);
    if (!log_)
        return;
    std::string name = namer_ ? namer_->NodeName(rowOrder_[k]) : std::string();
    if (name.size() > 6)
        name.resize(6);
    // A complex matrix without names keeps to the column.
    if (std::is_same_v<T, double> || !name.empty())
        log_->WriteString("###WARNING. Pivot element is zero at node " + name + ". Add conductance 1e-8 S to ground\r\n");
    else
        log_->WriteString("###WARNING. Pivot element is zero in column " + std::to_string(k)
                          + ". Add conductance 1e-8 S to ground\r\n");
}

// The element of factor row `pos` in column `col`, advancing the row's
// cursor (columns are visited in increasing order); -1 when absent.
template <typename T>
int32_t SparseCore<T>::seek(int32_t pos, int32_t col) {
    int32_t e = cursor_[pos];
    while (e != -1 && lu_[e].Col < col)
        e = lu_[e].Next;
    cursor_[pos] = e;
    return e != -1 && lu_[e].Col == col ? e : -1;
}

template <typename T>
void SparseCore<T>::swapPositions(int32_t a, int32_t b) {
    std::swap(luRowHead_[a], luRowHead_[b]);
    std::swap(rowOrder_[a], rowOrder_[b]);
    place_[rowOrder_[a]] = a;
    place_[rowOrder_[b]] = b;
    std::swap(cursor_[a], cursor_[b]);
    std::swap(remaining_[a], remaining_[b]);
}

template <typename T>
void SparseCore<T>::setDiagonal(int32_t k, T value) {
    int32_t prev = -1;
    int32_t cur = luRowHead_[k];
    while (cur != -1 && lu_[cur].Col < k) {
        prev = cur;
        cur = lu_[cur].Next;
    }
    if (cur != -1 && lu_[cur].Col == k) {
        lu_[cur].Value = value;
    } else {
        const int32_t slot = allocFill();
        lu_[slot] = Element{value, k, cur};
        if (prev == -1)
            luRowHead_[k] = slot;
        else
            lu_[prev].Next = slot;
        cur = slot;
    }
    cursor_[k] = cur;
}

template <typename T>
void SparseCore<T>::eliminate(int32_t r, int32_t er, T pivot, const int32_t* uCol, const T* uVal, int32_t uCount) {
    // For complex values this is the guarded quotient: a vanishing pivot
    // gives the large sentinel, never a trap.
    const T mult = lu_[er].Value / pivot;
    lu_[er].Value = mult;
    int32_t prev = er;
    int32_t cur = lu_[er].Next;
    for (int32_t q = 0; q < uCount; ++q) {
        const int32_t j = uCol[q];
        while (cur != -1 && lu_[cur].Col < j) {
            prev = cur;
            cur = lu_[cur].Next;
        }
        if (cur != -1 && lu_[cur].Col == j) {
            lu_[cur].Value = lu_[cur].Value - mult * uVal[q];
            prev = cur;
            cur = lu_[cur].Next;
            continue;
        }
        // Every fill-in is kept, however small its first value: the pattern
        // then depends on the structure alone, and a numbers-only refactor
        // with other values finds every position it needs.
        const int32_t slot = allocFill();
        lu_[slot] = Element{-(mult * uVal[q]), j, cur};
        lu_[prev].Next = slot;
        prev = slot;
        ++remaining_[r];
        colLinks_.emplace_back(rowOrder_[r], colHead_[j]);
        colHead_[j] = static_cast<int32_t>(colLinks_.size()) - 1;
    }
    --remaining_[r];
}

template <typename T>
void SparseCore<T>::factor(int32_t start, bool resetOrder) {
    const int32_t n = dim_;
    int32_t s = fullFactor_ || resetOrder ? 0 : std::clamp(start, 0, n);
    s = std::min(s, factoredDim_);
    if (!fullFactor_ && factoredDim_ == n && s < n) {
        if (refactorNumbers(s)) {
            ++counts_.numeric;
            return;
        }
        ++counts_.fallbacks;
    }
    mappedCount_ = -1;
    if (resetOrder)
        identityOrder();
    if (!diagonalFactor(s))
        pivotFactor(s);
    ++counts_.full;
}

// Factor row i with the diagonal pivots of the rows above, into dense_ over
// lowerCols_ (ascending) and upperCols_ (ascending, diagonal first).
//
// With a structurally symmetric pattern the lower columns of row i are the
// paths from its own lower columns up the elimination tree (the parent of
// row j is the first column of its U part), found without reading whole
// pivot rows; the upper columns then arise during the elimination. When the
// pattern is not symmetric an update meets a lower column off those paths:
// the row is `Missed` and is done again with `exhaustive` set, which first
// collects every column the pivot rows bring.
template <typename T>
typename SparseCore<T>::RowResult SparseCore<T>::diagonalRow(int32_t i, int32_t s, bool candidate, bool exhaustive) {
    denseZero_ = false;
    T* w = dense_.data();
    int32_t* mark = mark_.data();
    const int32_t* col = facCol_.data();
    const T* val = facVal_.data();
    lowerCols_.clear();
    upperCols_.clear();
    for (int32_t e = rowHead_[i]; e != -1; e = elements_[e].Next) {
        const T v = elements_[e].Value;
        if (negligible(v))
            continue;
        const int32_t c = elements_[e].Col;
        mark[c] = i;
        w[c] = v;
        (c < i ? lowerCols_ : upperCols_).push_back(c);
    }
    const size_t roots = lowerCols_.size();
    for (size_t l = 0; l < (exhaustive ? lowerCols_.size() : roots); ++l) {
        const int32_t j = lowerCols_[l];
        const int32_t end = exhaustive ? facStart_[j + 1] : std::min(facDiag_[j] + 2, facStart_[j + 1]);
        for (int32_t q = facDiag_[j] + 1; q < end; ++q) {
            for (int32_t c = col[q];;) {
                if (mark[c] == i)
                    break;
                mark[c] = i;
                w[c] = T{};
                if (c >= i) {
                    upperCols_.push_back(c);
                    break;
                }
                lowerCols_.push_back(c);
                if (exhaustive || facDiag_[c] + 1 >= facStart_[c + 1])
                    break;
                c = col[facDiag_[c] + 1];
            }
        }
    }
    std::sort(lowerCols_.begin(), lowerCols_.end());
    for (const int32_t j : lowerCols_) {
        const int32_t dj = facDiag_[j];
        if (dj < 0)
            return RowResult::Failed;
        const T mult = w[j] / val[dj];
        w[j] = mult;
        if (j >= s && candidate && beyondThreshold(mult))
            return RowResult::Failed;
        for (int32_t q = dj + 1, end = facStart_[j + 1]; q < end; ++q) {
            const int32_t c = col[q];
            if (mark[c] == i) {
                w[c] = w[c] - mult * val[q];
            } else if (c >= i) {
                mark[c] = i;
                w[c] = -(mult * val[q]);
                upperCols_.push_back(c);
            } else {
                return RowResult::Missed;
            }
        }
    }
    if (mark[i] != i || negligible(w[i]))
        return RowResult::Failed;
    std::sort(upperCols_.begin(), upperCols_.end());
    return RowResult::Done;
}

template <typename T>
bool SparseCore<T>::diagonalFactor(int32_t s) {
    const int32_t n = dim_;
    for (int32_t i = s; i < n; ++i)
        if (rowOrder_[i] < s)
            return false;
    savedOrder_.assign(rowOrder_.begin() + s, rowOrder_.end());
    auto giveUp = [&] {
        for (int32_t i = s; i < n; ++i) {
            rowOrder_[i] = savedOrder_[i - s];
            place_[rowOrder_[i]] = i;
        }
        return false;
    };
    for (int32_t i = s; i < n; ++i) {
        rowOrder_[i] = i;
        place_[i] = i;
    }
    if (s == 0 && symmetricPattern()) {
        if (!refactorNumbers(0))
            return giveUp();
        factoredDim_ = n;
        return true;
    }
    const int32_t candidates = std::min(activeDim_, n);
    std::fill(mark_.begin(), mark_.end(), -1);
    const T* w = dense_.data();
    int32_t* mark = mark_.data();
    const auto top = static_cast<size_t>(s == 0 ? 0 : facStart_[s]);
    facCol_.resize(top);
    facVal_.resize(top);
    // A first guess at the fill saves most regrowth of a new matrix.
    const size_t guess = top + 4 * static_cast<size_t>(std::max(count_, 0));
    facCol_.reserve(guess);
    facVal_.reserve(guess);
    for (int32_t i = s; i < n; ++i) {
        facStart_[i] = static_cast<int32_t>(facCol_.size());
        RowResult result = diagonalRow(i, s, i < candidates, false);
        if (result == RowResult::Missed) {
            for (const int32_t c : lowerCols_)
                mark[c] = -1;
            for (const int32_t c : upperCols_)
                mark[c] = -1;
            result = diagonalRow(i, s, i < candidates, true);
        }
        if (result != RowResult::Done)
            return giveUp();
        for (const int32_t c : lowerCols_) {
            facCol_.push_back(c);
            facVal_.push_back(w[c]);
        }
        facDiag_[i] = static_cast<int32_t>(facCol_.size());
        for (const int32_t c : upperCols_) {
            facCol_.push_back(c);
            facVal_.push_back(w[c]);
        }
    }
    facStart_[n] = static_cast<int32_t>(facCol_.size());
    factoredDim_ = n;
    return true;
}

// The pattern of the factors with every pivot on the diagonal, laid out in
// facCol_ (facVal_ sized to match), when the stored non-negligible elements
// form a structurally symmetric pattern; false otherwise, the factors
// untouched.
//
// With a symmetric pattern the columns of L in row i are the nodes met on
// the paths from the row's own lower columns up the elimination tree to i,
// and U in row j holds j and the rows whose L has column j. So the sizes
// are counted first and the rows written once into arrays of the final
// size, U rows sorted by construction and L rows by transposing U; the
// numbers then come from the refactorisation kernel, which needs no check
// of the pattern in its inner loop.
template <typename T>
bool SparseCore<T>::symmetricPattern() {
    const int32_t n = dim_;
    // The matrix pattern, row after row; lowEnd_ ends each row's lower part.
    patStart_.resize(static_cast<size_t>(n) + 1);
    lowEnd_.resize(static_cast<size_t>(n));
    patCol_.clear();
    patCol_.reserve(static_cast<size_t>(std::max(count_, 0)));
    for (int32_t i = 0; i < n; ++i) {
        patStart_[i] = static_cast<int32_t>(patCol_.size());
        lowEnd_[i] = -1;
        for (int32_t e = rowHead_[i]; e != -1; e = elements_[e].Next) {
            if (negligible(elements_[e].Value))
                continue;
            const int32_t c = elements_[e].Col;
            if (c >= i && lowEnd_[i] == -1)
                lowEnd_[i] = static_cast<int32_t>(patCol_.size());
            patCol_.push_back(c);
        }
        if (lowEnd_[i] == -1)
            lowEnd_[i] = static_cast<int32_t>(patCol_.size());
    }
    patStart_[n] = static_cast<int32_t>(patCol_.size());
    const int32_t* pc = patCol_.data();

    // Symmetry: rows visited in ascending order meet the lower elements of
    // each later row in that row's ascending order.
    TIndexList& cursor = parent_;
    cursor.assign(patStart_.begin(), patStart_.end() - 1);
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t p = lowEnd_[i], end = patStart_[i + 1]; p < end; ++p) {
            const int32_t c = pc[p];
            if (c == i)
                continue;
            if (cursor[c] >= lowEnd_[c] || pc[cursor[c]] != i)
                return false;
            ++cursor[c];
        }
    }
    for (int32_t i = 0; i < n; ++i)
        if (cursor[i] != lowEnd_[i])
            return false;

    // Elimination tree, with path compression through `ancestor`.
    int32_t* parent = parent_.data();
    TIndexList& ancestor = rowCount_;
    ancestor.assign(static_cast<size_t>(n), -1);
    for (int32_t k = 0; k < n; ++k) {
        parent[k] = -1;
        for (int32_t p = patStart_[k]; p < lowEnd_[k]; ++p) {
            for (int32_t r = pc[p]; r != -1 && r < k;) {
                const int32_t next = ancestor[r];
                ancestor[r] = k;
                if (next == -1)
                    parent[r] = k;
                r = next;
            }
        }
    }

    // Row i of L: the tree paths from its lower columns up to i.
    int32_t* mark = mark_.data();
    auto reach = [&](int32_t i, auto&& visit) {
        mark[i] = i;
        for (int32_t p = patStart_[i]; p < lowEnd_[i]; ++p)
            for (int32_t r = pc[p]; mark[r] != i; r = parent[r]) {
                mark[r] = i;
                visit(r);
            }
    };
    std::fill(mark_.begin(), mark_.end(), -1);
    rowCount_.assign(static_cast<size_t>(n), 0);
    colCount_.assign(static_cast<size_t>(n), 0);
    for (int32_t i = 0; i < n; ++i)
        reach(i, [&](int32_t r) {
            ++rowCount_[i];
            ++colCount_[r];
        });
    int64_t total = 0;
    for (int32_t i = 0; i < n; ++i)
        total += int64_t(rowCount_[i]) + 1 + colCount_[i];
    if (total > std::numeric_limits<int32_t>::max())
        return false;
    int32_t start = 0;
    for (int32_t i = 0; i < n; ++i) {
        facStart_[i] = start;
        facDiag_[i] = start + rowCount_[i];
        start += rowCount_[i] + 1 + colCount_[i];
    }
    facStart_[n] = start;
    facCol_.resize(static_cast<size_t>(total));
    facVal_.resize(static_cast<size_t>(total));
    int32_t* col = facCol_.data();

    // U rows, ascending since rows are visited in order; then L rows.
    int32_t* fill = colCount_.data();
    std::fill(mark_.begin(), mark_.end(), -1);
    for (int32_t i = 0; i < n; ++i) {
        col[facDiag_[i]] = i;
        fill[i] = facDiag_[i] + 1;
    }
    for (int32_t i = 0; i < n; ++i)
        reach(i, [&](int32_t r) { col[fill[r]++] = i; });
    int32_t* lowerFill = rowCount_.data();
    for (int32_t i = 0; i < n; ++i)
        lowerFill[i] = facStart_[i];
    for (int32_t j = 0; j < n; ++j)
        for (int32_t q = facDiag_[j] + 1, end = facStart_[j + 1]; q < end; ++q)
            col[lowerFill[col[q]]++] = j;
    return true;
}

template <typename T>
void SparseCore<T>::mapElements() {
    const int32_t n = dim_;
    std::fill(mark_.begin(), mark_.end(), -1);
    int32_t* mark = mark_.data();
    const int32_t* col = facCol_.data();
    elemStart_.resize(static_cast<size_t>(n) + 1);
    elemSlot_.clear();
    elemSlot_.reserve(static_cast<size_t>(std::max(count_, 0)));
    outside_.clear();
    for (int32_t i = 0; i < n; ++i) {
        elemStart_[i] = static_cast<int32_t>(elemSlot_.size());
        for (int32_t p = facStart_[i], last = facStart_[i + 1]; p < last; ++p)
            mark[col[p]] = i;
        for (int32_t e = rowHead_[rowOrder_[i]]; e != -1; e = elements_[e].Next) {
            if (mark[elements_[e].Col] == i)
                elemSlot_.push_back(e);
            else
                outside_.emplace_back(i, e);
        }
    }
    elemStart_[n] = static_cast<int32_t>(elemSlot_.size());
    mappedCount_ = count_;
}

template <typename T>
bool SparseCore<T>::refactorNumbers(int32_t s) {
    if (mappedCount_ == count_)
        return refactorRows<false>(s);
    if (s == 0)
        return refactorRows<true>(0);
    mapElements();
    return refactorRows<false>(s);
}

template <typename T>
template <bool Map>
bool SparseCore<T>::refactorRows(int32_t s) {
    const int32_t n = dim_;
    const int32_t candidates = std::min(activeDim_, n);
    T* w = dense_.data();
    const int32_t* col = facCol_.data();
    T* val = facVal_.data();
    const Element* elements = elements_.data();
    int32_t* mark = mark_.data();
    // Each row leaves the scratch row zero as it takes its numbers out, so
    // the next one starts from zeros without clearing its pattern first. A
    // row given up leaves it as it is.
    if (!denseZero_)
        std::fill(dense_.begin(), dense_.end(), T{});
    denseZero_ = false;
    // The map is written in place: it holds at most every element.
    int32_t* mapped = nullptr;
    int32_t used = 0;
    if constexpr (Map) {
        // Complete only if every row is done.
        mappedCount_ = -1;
        std::fill(mark_.begin(), mark_.end(), -1);
        elemStart_.resize(static_cast<size_t>(n) + 1);
        elemSlot_.resize(static_cast<size_t>(std::max(count_, 0)));
        mapped = elemSlot_.data();
        outside_.clear();
    } else {
        for (const auto& [row, slot] : outside_)
            if (row >= s && !negligible(elements[slot].Value))
                return false;
    }
    for (int32_t i = s; i < n; ++i) {
        const int32_t first = facStart_[i];
        const int32_t diag = facDiag_[i];
        const int32_t last = facStart_[i + 1];
        if (diag < 0)
            return false;
        if constexpr (Map) {
            for (int32_t p = first; p < last; ++p)
                mark[col[p]] = i;
            elemStart_[i] = used;
            for (int32_t e = rowHead_[rowOrder_[i]]; e != -1; e = elements[e].Next) {
                const T v = elements[e].Value;
                const int32_t c = elements[e].Col;
                if (mark[c] == i) {
                    mapped[used++] = e;
                    if (!negligible(v))
                        w[c] = v;
                } else {
                    if (!negligible(v))
                        return false;
                    outside_.emplace_back(i, e);
                }
            }
        } else {
            // The slots are independent loads, where the linked row is a
            // chain of them.
            const int32_t* slots = elemSlot_.data();
            for (int32_t q = elemStart_[i], end = elemStart_[i + 1]; q < end; ++q) {
                const Element& el = elements[slots[q]];
                if (!negligible(el.Value))
                    w[el.Col] = el.Value;
            }
        }
        // Ascending columns: every update of w[j] comes from a pivot row
        // above j, so w[j] is final when its turn comes.
        for (int32_t p = first; p < diag; ++p) {
            const int32_t j = col[p];
            const int32_t dj = facDiag_[j];
            if (dj < 0)
                continue;
            const T mult = w[j] / val[dj];
            w[j] = mult;
            // The rare case first: one test per multiplier.
            if (beyondThreshold(mult) && j >= s && i < candidates)
                return false;
            // Every fill-in was kept, so row i's pattern holds every column
            // of the U part of each of its pivot rows: no check needed here.
            scatterUpdate(w, mult, col + dj + 1, val + dj + 1, facStart_[j + 1] - dj - 1);
        }
        for (int32_t p = first; p < last; ++p) {
            val[p] = w[col[p]];
            w[col[p]] = T{};
        }
        if (negligible(val[diag]))
            return false;
    }
    if constexpr (Map) {
        elemStart_[n] = used;
        elemSlot_.resize(static_cast<size_t>(used));
        mappedCount_ = count_;
    }
    denseZero_ = true;
    return true;
}

template <typename T>
int32_t SparseCore<T>::choosePivot(int32_t k) {
    // Rows at or beyond the active dimension are never swapped into place; a
    // row already in place k may still serve as its own pivot.
    const int32_t limit = std::max(std::min(activeDim_, dim_), k + 1);
    double maxMag = 0.0;
    for (int32_t l = colHead_[k]; l != -1; l = colLinks_[l].second) {
        const int32_t p = place_[colLinks_[l].first];
        if (p < k || p >= limit)
            continue;
        const int32_t e = seek(p, k);
        if (e != -1)
            maxMag = std::max(maxMag, magnitude(lu_[e].Value));
    }
    int32_t best = -1;
    double bestMag = 0.0;
    if (maxMag > kDropTolerance) {
        const double floor = kPivotThreshold * maxMag;
        const int32_t own = place_[k];
        if (own >= k && own < limit) {
            const int32_t e = seek(own, k);
            if (e != -1 && magnitude(lu_[e].Value) >= floor) {
                best = own;
                bestMag = magnitude(lu_[e].Value);
            }
        }
        for (int32_t l = colHead_[k]; best != own && l != -1; l = colLinks_[l].second) {
            const int32_t p = place_[colLinks_[l].first];
            if (p < k || p >= limit)
                continue;
            const int32_t e = seek(p, k);
            if (e == -1)
                continue;
            const double a = magnitude(lu_[e].Value);
            if (a < floor)
                continue;
            const bool better = best == -1 || remaining_[p] < remaining_[best]
                                || (remaining_[p] == remaining_[best] && (a > bestMag || (a == bestMag && p < best)));
            if (better) {
                best = p;
                bestMag = a;
            }
        }
    }
    if (best == -1 || bestMag <= kDropTolerance) {
        warnZeroPivot(k);
        setDiagonal(k, T(kRepairConductance));
    } else if (best != k) {
        swapPositions(k, best);
    }
    return seek(k, k);
}

template <typename T>
void SparseCore<T>::pivotFactor(int32_t s) {
    const int32_t n = dim_;
    freeLinkedFactors();
    // The slots rows s.. take with diagonal pivots; a little more for the
    // rows that pivoting moves.
    const int64_t planned = symbolicEntries(dim_, s, rowHead_, rowOrder_, elements_, patStart_, lowEnd_, patCol_,
                                            parent_, rowCount_, colCount_, mark_);
    luCapacity_ = clampToInt(planned + planned / 8 + kMinGrowth);
    colHead_.assign(static_cast<size_t>(n), -1);
    colLinks_.clear();
    // A link for every slot the factors take: the planned ones in one
    // block, where doubling would leave each smaller block's room unused.
    colLinks_.reserve(static_cast<size_t>(luCapacity_));
    cursor_.assign(static_cast<size_t>(n), -1);
    remaining_.assign(static_cast<size_t>(n), 0);
    for (int32_t i = s; i < n; ++i) {
        const int32_t m = rowOrder_[i];
        int32_t tail = -1;
        for (int32_t e = rowHead_[m]; e != -1; e = elements_[e].Next) {
            const T v = elements_[e].Value;
            const int32_t c = elements_[e].Col;
            if (negligible(v))
                continue;
            const int32_t slot = allocFill();
            lu_[slot] = Element{v, c, -1};
            if (tail == -1)
                luRowHead_[i] = slot;
            else
                lu_[tail].Next = slot;
            tail = slot;
            ++remaining_[i];
            colLinks_.emplace_back(m, colHead_[c]);
            colHead_[c] = static_cast<int32_t>(colLinks_.size()) - 1;
        }
        cursor_[i] = luRowHead_[i];
    }

    for (int32_t k = 0; k < n; ++k) {
        // The pivot row's U part, read by every row eliminated against it.
        T pivot{};
        const int32_t* uCol = nullptr;
        const T* uVal = nullptr;
        int32_t uCount = 0;
        if (k >= s) {
            const int32_t diag = choosePivot(k);
            if (diag == -1)
                continue;
            pivot = lu_[diag].Value;
            pivCol_.clear();
            pivVal_.clear();
            for (int32_t e = lu_[diag].Next; e != -1; e = lu_[e].Next) {
                pivCol_.push_back(lu_[e].Col);
                pivVal_.push_back(lu_[e].Value);
            }
            uCol = pivCol_.data();
            uVal = pivVal_.data();
            uCount = static_cast<int32_t>(pivCol_.size());
        } else {
            const int32_t diag = facDiag_[k];
            if (diag == -1)
                continue;
            pivot = facVal_[diag];
            uCol = facCol_.data() + diag + 1;
            uVal = facVal_.data() + diag + 1;
            uCount = facStart_[k + 1] - diag - 1;
        }
        for (int32_t l = colHead_[k]; l != -1; l = colLinks_[l].second) {
            const int32_t r = place_[colLinks_[l].first];
            if (r <= k || r < s)
                continue;
            const int32_t er = seek(r, k);
            if (er == -1)
                continue;
            if constexpr (std::is_same_v<T, TComplex>) {
                if (k < s) {
                    try {
                        eliminate(r, er, pivot, uCol, uVal, uCount);
                    } catch (const std::exception&) {
                        if (log_)
                            log_->WriteString("Error in row " + std::to_string(r) + " and col " + std::to_string(k)
                                              + "\r\n");
                    }
                    continue;
                }
            }
            eliminate(r, er, pivot, uCol, uVal, uCount);
        }
    }
    compactFrom(s);
    factoredDim_ = n;
}

template <typename T>
void SparseCore<T>::compactFrom(int32_t s) {
    const int32_t n = dim_;
    const auto top = static_cast<size_t>(s == 0 ? 0 : facStart_[s]);
    facCol_.resize(top);
    facVal_.resize(top);
    size_t entries = top;
    for (int32_t i = s; i < n; ++i)
        for (int32_t e = luRowHead_[i]; e != -1; e = lu_[e].Next)
            ++entries;
    facCol_.reserve(entries);
    facVal_.reserve(entries);
    for (int32_t i = s; i < n; ++i) {
        facStart_[i] = static_cast<int32_t>(facCol_.size());
        facDiag_[i] = -1;
        for (int32_t e = luRowHead_[i]; e != -1; e = lu_[e].Next) {
            if (lu_[e].Col == i)
                facDiag_[i] = static_cast<int32_t>(facCol_.size());
            facCol_.push_back(lu_[e].Col);
            facVal_.push_back(lu_[e].Value);
        }
    }
    facStart_[n] = static_cast<int32_t>(facCol_.size());
}

template <typename T>
template <typename GetB>
void SparseCore<T>::substitute(GetB&& getB) {
    const int32_t n = dim_;
    const int32_t* col = facCol_.data();
    const T* val = facVal_.data();
    T* work = work_.data();
    for (int32_t i = 0; i < n; ++i) {
        T h = getB(rowOrder_[i]);
        const int32_t d = facDiag_[i];
        if (d >= 0) {
            for (int32_t p = facStart_[i]; p < d; ++p)
                h = h - work[col[p]] * val[p];
        } else {
            for (int32_t p = facStart_[i], end = facStart_[i + 1]; p < end && col[p] < i; ++p)
                h = h - work[col[p]] * val[p];
        }
        work[i] = h;
    }
    for (int32_t j = n - 1; j >= 0; --j) {
        const int32_t d = facDiag_[j];
        if (d < 0) {
            work[j] = T{};
            continue;
        }
        T h = work[j];
        for (int32_t p = d + 1, end = facStart_[j + 1]; p < end; ++p)
            h = h - work[col[p]] * val[p];
        work[j] = h / val[d];
    }
}

template class SparseCore<double>;
template class SparseCore<TComplex>;

// ------------------------------------------------------------ TSparseMatrix

TSparseMatrix::TSparseMatrix(int32_t dim, int32_t activeDim, int32_t capacity, SparseOwner* owner)
    : SparseCore<double>(dim, activeDim, capacity, owner, owner) {}

void TSparseMatrix::Multiply(const TVector& x, TVector& y) const {
    if (y.Count < dim_)
        y.SetSize(dim_, false);
    for (int32_t r = 0; r < dim_; ++r) {
        double sum = 0;
        for (int32_t e = rowHead_[r]; e != -1; e = elements_[e].Next)
            if (elements_[e].Col < x.Count)
                sum += elements_[e].Value * x.GetValue(elements_[e].Col);
        y.SetValue(r, sum);
    }
}

bool TSparseMatrix::Solve(const TVector& b, TVector& x, int32_t fromRow) {
    latestRepairs_.clear();
    growable_ = false;
    fromRow = std::max(fromRow, 0);
    // Factors are needed whatever the caller asks when none exist yet for
    // every row (first solution, or the matrix grew since).
    if (fromRow < dim_ || fullFactor_ || factoredDim_ < dim_)
        factor(fromRow, fromRow == 0);
    substitute([&](int32_t m) { return b.GetValue(m); });
    x.SetSize(std::max(x.Count, dim_), x.IsComplex);
    std::copy_n(work_.begin(), dim_, x.Re.begin());
    fullFactor_ = false;
    growable_ = true;
    return true;
}

// ----------------------------------------------------------- TCSparseMatrix

TCSparseMatrix::TCSparseMatrix(int32_t dim, int32_t activeDim, int32_t capacity, SparseLog* log,
                               const SparseOwner* namer)
    : SparseCore<TComplex>(dim, activeDim, capacity, log, namer) {}

void TCSparseMatrix::Reset() {
    count_ = 0;
    std::fill(rowHead_.begin(), rowHead_.end(), -1);
    // Freeing the factor slots too keeps the pool from filling with orphans.
    freeAllFactors();
    mappedCount_ = -1;
    growable_ = true;
}

bool TCSparseMatrix::Solve(const TCVector& b, TCVector& x, int32_t fromRow) {
    latestRepairs_.clear();
    growable_ = false;
    fromRow = std::max(fromRow, 0);
    if (fromRow < dim_ || fullFactor_ || factoredDim_ < dim_)
        factor(fromRow < dim_ ? place_[fromRow] : factoredDim_, fromRow == 0);
    substitute([&](int32_t m) { return m < static_cast<int32_t>(b.size()) ? b[m] : TComplex(); });
    if (static_cast<int32_t>(x.size()) < dim_)
        x.resize(static_cast<size_t>(dim_));
    std::copy_n(work_.begin(), dim_, x.begin());
    fullFactor_ = false;
    growable_ = true;
    return true;
}

} // namespace rz
