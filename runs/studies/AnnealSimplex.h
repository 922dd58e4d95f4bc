#pragma once
// Bounded minimisation by a downhill simplex with simulated annealing: a
// population of M points in a box, a simplex of N+1 members drawn from it
// at random every pass and moved by reflection, expansion, contraction and
// shrink with random step factors, noise of temperature T on the vertex
// costs, a climb along the reflection line after an accepted uphill move,
// and a mutant thrown outside the population's one-sigma band. With M = N+1
// and every annealing parameter 0 it is a Nelder–Mead simplex with random
// step lengths. Only function values are used; each one may be expensive.
#include "runs/studies/Random.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace rz {

// Cost of point x (N values); evalNo counts the evaluations from 1.
using TAnnealCostFunction = std::function<double(std::span<const double> x, int32_t evalNo)>;

struct TAnnealSettings {
    int32_t M = 0;          // population size (at least N+1)
    double Ftol = 1e-3;     // relative spread of the costs that ends the search
    int32_t MaxEval = 100;  // evaluations at most, the end step's among them (at least M + 1)
    double Ratio = 0;       // cooling factor after each contraction
    double Pmut = 0;        // probability of keeping a mutant that is not better
    double Beta = 0;        // temperature relative to the spread of costs
    int32_t MaxClimbs = 0;  // steps of a climb (at least one is made)
    bool UseStart = true;   // x is member 0 of the first population
    bool UseFtol = true;    // the Ftol test is made
};

// Minimises cost over [lower, upper] (N values each). x holds the start
// point on entry (brought into the box) and the best point on return, f its
// cost (evaluated once more, uncounted), nFunc the evaluations counted. The
// search ends on the budget (after the evaluation that reaches MaxEval - 1,
// so that with the end step's there are never more than MaxEval; never
// before the first population is whole), the Ftol spread, abort becoming
// true (tested after most evaluations) or escapeDown() reporting true
// (tested once per pass; it may let the user interface run). Draws come
// from rng.
void AnnealSimplexMinimize(int32_t n, const std::vector<double>& lower, const std::vector<double>& upper,
                           std::vector<double>& x, const TAnnealCostFunction& cost, double& f, int32_t& nFunc,
                           const TAnnealSettings& settings, const bool& abort, TRandomGenerator& rng,
                           const std::function<bool()>& escapeDown = {});

} // namespace rz
