// Known minima reached with fixed seeds: the genetic optimiser on 2-D
// Rastrigin, the annealing simplex on Rastrigin and on Rosenbrock, and the
// bounded quasi-Newton method with central differences on Rosenbrock, the
// optima compared with scipy's (tests/tools/optim_ref.py); paths are not.
#include "numerics/Lbfgsb.h"
#include "runs/studies/AnnealSimplex.h"
#include "runs/studies/Genetic.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <sstream>

using namespace rz;

namespace {

// Rosenbrock's valley, with its minimum 0 at (1, 1). The start (-1.2, 1) used below gives 2.2^2 +
// 100 * (1 - 1.44)^2 = 4.84 + 19.36 = 24.2.
double rosen(std::span<const double> x) { return std::pow(1 - x[0], 2) + 100 * std::pow(x[1] - x[0] * x[0], 2); }

double rastrigin(std::span<const double> x)
{
    // The constant is 10 per coordinate, so the minimum is 0 only for two-element points: at the
    // origin 20 - 10 - 10 = 0.
    double f = 20;
    for (double v : x)
        f += v * v - 10 * std::cos(2 * std::numbers::pi * v);
    return f;
}

struct Ref {
    double x1, x2, f;
};

// Runs the reference script anew on each call and keys its optima by name. EXPECT does not stop
// here on a failed script, so callers assert that the name they need is present.
std::map<std::string, Ref> scipyOptima()
{
    std::string out;
    EXPECT_EQ(testsupport::runCommand({"/usr/bin/python3",
                                       (testsupport::sourceDir() / "tests/tools/optim_ref.py").string()},
                                      &out, false),
              0)
        << out;
    std::map<std::string, Ref> refs;
    std::istringstream in(out);
    std::string name;
    Ref r{};
    // Each record is a name and three numbers split by whitespace. Reading ends at the first
    // incomplete or non-numeric record, and a repeated name keeps its last values.
    while (in >> name >> r.x1 >> r.x2 >> r.f)
        refs[name] = r;
    return refs;
}

TEST(optim_core_Minima, TheGeneticAlgorithmFindsRastriginsOrigin)
{
    TRandomGenerator rng(1);
    TGeneticAlgorithm ga(rng);
    ga.SetGeneCount(2);
    ga.SetGeneDegree(TGeneDegree::Midle_16);
    ga.SetChromosomeCount(60);
    ga.Init();
    ga.SelectionMethod = TSelectionMethod::smTournament;
    ga.TournamentField = 3;
    ga.UseElita = true;
    // Maps a gene fraction linearly onto [-5.12, 5.12]: 0.5 lands on the origin.
    auto decode = [](const TChromosome& c, int i) { return -5.12 + c.GetGeneAsFloat(i) * 10.24; };
    ga.OnGetSutability = [&](TChromosome& c) {
        const double x[2] = {decode(c, 0), decode(c, 1)};
        return rastrigin(x);
    };
    double best = 1e300;
    double bx = 0, by = 0;
    for (int e = 0; e < 150; ++e) {
        ga.OneEpoch();
        // Overwritten every epoch, so the checks below see what the optimiser reports after the
        // last one, not a minimum kept by this loop.
        best = ga.BestChromosome()->Suitability;
        bx = decode(*ga.BestChromosome(), 0);
        by = decode(*ga.BestChromosome(), 1);
    }
    // 16-bit genes put the grid 1.6e-4 apart around 0.
    EXPECT_LT(best, 1e-3);
    EXPECT_NEAR(bx, 0, 2e-3);
    EXPECT_NEAR(by, 0, 2e-3);
}

struct SimplexCase {
    const char* ref;
    double (*f)(std::span<const double>);
    std::vector<double> start, lower, upper;
    int m, maxEval;
    double beta, ratio, pmut;
    int climbs;
    double tol;
};

TEST(optim_core_Minima, TheAnnealingSimplexReachesScipysOptima)
{
    const auto refs = scipyOptima();
    const SimplexCase cases[] = {
        {"nm_rosen", rosen, {-1.2, 1}, {-2, -2}, {2, 2}, 0, 3000, 0, 0, 0, 0, 1e-3},
        {"nm_rosen", rosen, {-1.2, 1}, {-2, -2}, {2, 2}, 6, 4000, 0.5, 0.5, 0.01, 2, 1e-3},
        // Rastrigin's local minima hold a simplex of three; a population of
        // 20 with annealing finds the origin from far off.
        {"nm_rastrigin", rastrigin, {3.3, -2.2}, {-5.12, -5.12}, {5.12, 5.12}, 20, 3000, 0.5, 0.9, 0.05, 2, 1e-4},
    };
    for (const SimplexCase& k : cases) {
        SCOPED_TRACE(std::string(k.ref) + " M=" + std::to_string(k.m));
        // Guards the at() below, which would throw on a missing name; a failure also skips the
        // remaining cases.
        ASSERT_TRUE(refs.count(k.ref));
        const Ref& r = refs.at(k.ref);
        // A fresh generator per case keeps each search independent of the cases before it.
        TRandomGenerator rng(15674256);
        TAnnealSettings s;
        s.M = k.m;
        s.MaxEval = k.maxEval;
        s.Ftol = 1e-12;
        s.Beta = k.beta;
        s.Ratio = k.ratio;
        s.Pmut = k.pmut;
        s.MaxClimbs = k.climbs;
        bool abort = false;
        std::vector<double> x = k.start;
        double f = 0;
        int32_t n = 0;
        AnnealSimplexMinimize(2, k.lower, k.upper, x, [&](std::span<const double> p, int32_t) { return k.f(p); }, f,
                              n, s, abort, rng);
        EXPECT_NEAR(x[0], r.x1, k.tol);
        EXPECT_NEAR(x[1], r.x2, k.tol);
        EXPECT_NEAR(f, r.f, k.tol);
        // Exact on purpose: the returned value must belong to the returned point, not to another
        // evaluation.
        EXPECT_EQ(f, k.f(x));
    }
}

TEST(optim_core_Minima, CentralDifferencesReachScipysBoundedOptimum)
{
    const auto refs = scipyOptima();
    ASSERT_TRUE(refs.count("lbfgsb_rosen"));
    const Ref& r = refs.at("lbfgsb_rosen");
    // The optimisation's gradient: central differences with a relative step.
    const double delta = 1e-6;
    // The minimiser's arrays count from 1 and slot 0 is padding, while rosen takes a zero-based
    // pair; hence the copies and the j - 1 below.
    TLBFGSBFunction fn = [&](const TReal1DArray& x, double& f, TReal1DArray& g, int32_t) {
        const double p[2] = {x[1], x[2]};
        f = rosen(p);
        for (int j = 1; j <= 2; ++j) {
            // The step scales with the coordinate, 1.2e-6 at -1.2. The floor keeps it at 1e-12
            // when the coordinate is 0, so the division by 2h stays defined.
            const double h = std::max(std::abs(x[size_t(j)]), 1e-6) * delta;
            double lo[2] = {x[1], x[2]}, hi[2] = {x[1], x[2]};
            lo[j - 1] -= h;
            hi[j - 1] += h;
            g[size_t(j)] = (rosen(hi) - rosen(lo)) / (2 * h);
        }
    };
    TReal1DArray x{0, -1.2, 1}, l{0, -2, -2}, u{0, 2, 2};
    TInteger1DArray nbd{0, kBothBounds, kBothBounds};
    int32_t info = 0;
    double f = 0;
    MinimizeLBFGSB(2, 2, x, 1e-10, 1e-15, 0, 1000, nbd, l, u, info, f, fn);
    EXPECT_GE(info, 1);
    EXPECT_NEAR(x[1], r.x1, 1e-4);
    EXPECT_NEAR(x[2], r.x2, 1e-4);
    // Tighter than the coordinates because the value is quadratic near the optimum: along the
    // valley y = x^2, an x off by 1e-4 costs only 1e-8.
    EXPECT_NEAR(f, r.f, 1e-8);
}

} // namespace
