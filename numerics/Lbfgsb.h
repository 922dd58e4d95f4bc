#pragma once
// Bounded limited-memory quasi-Newton minimisation (L-BFGS-B): generalized
// Cauchy point along the projected gradient path, subspace minimisation over
// the free variables with the compact limited-memory matrix, and the
// Moré–Thuente line search.
//
// Every array is 1-based: a vector of N values has N + 1 elements and element
// 0 is unused. The minimiser works in the caller's X and F, so on return they
// hold the last point evaluated or restored and its value.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace rz {

using TReal1DArray = std::vector<double>;
using TReal2DArray = std::vector<std::vector<double>>;
using TInteger1DArray = std::vector<int32_t>;
using TBoolean1DArray = std::vector<bool>;

// Objective: writes F and G[1..N] for the point X[1..N]; Iter is the number
// of accepted iterations so far (0 for the starting point).
using TLBFGSBFunction = std::function<void(const TReal1DArray& x, double& f, TReal1DArray& g, int32_t iter)>;

// Called after each line-search evaluation (not after the starting one);
// returning true ends the minimisation with Info 0 at that trial point. A
// caller whose hook lets its user interface run keeps the calling window
// disabled meanwhile: closing it mid-run would free the objective's owner.
using TLBFGSBStopHook = std::function<bool()>;

// Bound kinds of NBD.
enum : int32_t { kUnbounded = 0, kLowerOnly = 1, kBothBounds = 2, kUpperOnly = 3 };

// Info: −2 line search failed without corrections, −1 invalid arguments (no
// evaluation), 0 stopped by the hook, 1 EpsF, 2 EpsX, 4 EpsG, 5 MaxIts.
void MinimizeLBFGSB(int32_t n, int32_t m, TReal1DArray& x, double epsG, double epsF, double epsX, int32_t maxIts,
                    const TInteger1DArray& nbd, const TReal1DArray& l, const TReal1DArray& u, int32_t& info,
                    double& f, const TLBFGSBFunction& callback, const TLBFGSBStopHook& stop = {});

// The text the model-fitting callers show for a result code ("" for others).
std::string LBFGSBInfoText(int32_t info);

} // namespace rz
