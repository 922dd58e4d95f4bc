// The generator, the genetic optimiser and the annealing simplex on their
// own: draws against a plain Python generator, gene decoding, breeding,
// and the simplex's stopping rules.
#include "runs/studies/AnnealSimplex.h"
#include "runs/studies/Genetic.h"
#include "runs/studies/Random.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <stdexcept>

using namespace rz;

namespace {

// ---------------------------------------------------------------- generator

TEST(optim_core_Random, TwentyDrawsFromTheGeneticSeedMatchThePythonGenerator)
{
    for (int n : {2, 1000, 2147483647}) {
        SCOPED_TRACE(n);
        std::string out;
        ASSERT_EQ(testsupport::runCommand({testsupport::python(),
                                           (testsupport::sourceDir() / "tests/tools/lcg_ref.py").string(),
                                           "15674256", "20", std::to_string(n)},
                                          &out, false),
                  0);
        std::istringstream in(out);
        // Two generators start from the same seed because Next and Below each advance the one they
        // are called on; sharing one would put the draws out of step with the script's rows.
        TRandomGenerator states(15674256), draws(15674256);
        int lines = 0;
        uint64_t state = 0;
        int64_t below = 0;
        while (in >> state >> below) {
            ++lines;
            EXPECT_EQ(states.Next(), state);
            EXPECT_EQ(draws.Below(n), below);
        }
        // Guards against empty or cut-off output, which would end the loop early and let the
        // comparisons pass unmade.
        EXPECT_EQ(lines, 20);
    }
}

TEST(optim_core_Random, RealDrawsAreTheStateOver2To32)
{
    TRandomGenerator g(0xFFFFFFFFu), h(0xFFFFFFFFu);
    for (int i = 0; i < 5; ++i) {
        const double r = g.Real();
        // The divisor is 2 to the 32nd, so the largest state, 4294967295, still gives a value
        // below 1, and a 32-bit state fits a double exactly.
        EXPECT_EQ(r, double(h.Next()) / 4294967296.0);
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 1.0);
    }
    EXPECT_EQ(g.Below(0), 0);
}

// ---------------------------------------------------------------- chromosomes

void setBits(TChromosome& c, const char* bits)
{
    // Writes from bit 0 up to the end of the string and leaves later bits as they were. The string
    // must not be longer than the chromosome.
    for (int i = 0; bits[i]; ++i)
        c.SetBit(i, bits[i] == '1');
}

TEST(optim_core_Genetic, TheGrayTableDecodesEveryNibble)
{
    const uint32_t table[16] = {0, 1, 3, 2, 7, 6, 4, 5, 15, 14, 12, 13, 8, 9, 11, 10};
    TChromosome c;
    c.SetGeneCount(1);
    c.SetGeneSize(8);
    for (uint32_t g = 0; g < 16; ++g) {
        // The nibble in the low group: the high group stays 0000.
        for (int b = 0; b < 4; ++b)
            c.SetBit(4 + b, (g >> (3 - b)) & 1u);
        // For g = 4 the loop sets bit 5 alone, giving 0000 0100, and the gene must read 7. In Gray
        // code 4 stands for 7, because 7 xor (7 >> 1) is 4.
        EXPECT_EQ(c.GetGene(0), table[g]) << g;
    }
}

// Each group of four bits is decoded on its own and then placed by weight: 10000000 has groups
// 1000 and 0000, which give 15 and 0, so 15 * 16 = 240. Decoding all eight bits as one Gray number
// would give 255 instead. The fraction divides by the largest value the gene size can hold.
TEST(optim_core_Genetic, GenesDecodeGroupByGroupFirstBitMostSignificant)
{
    struct Case {
        int size;
        const char* bits;
        uint32_t value;
        double fraction;
    };
    const Case cases[] = {
        {8, "00000010", 3, 3.0 / 255},
        {8, "10000000", 240, 240.0 / 255},
        {8, "10001000", 255, 1.0},
        {16, "0000000000000001", 1, 1.0 / 65535},
        {32, "10000000000000000000000000000000", 0xF0000000u, double(0xF0000000u) / 4294967295.0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bits);
        TChromosome c;
        c.SetGeneCount(2);
        c.SetGeneSize(k.size);
        ASSERT_EQ(c.Size(), 2 * k.size);
        EXPECT_EQ(c.Gene(1).BegPos, k.size);
        setBits(c, k.bits);
        EXPECT_EQ(c.GetGene(0), k.value);
        EXPECT_DOUBLE_EQ(c.GetGeneAsFloat(0), k.fraction);
        EXPECT_EQ(c.GetGene(1), 0u);
    }
    TChromosome empty;
    EXPECT_EQ(empty.GeneCount(), 2);
    EXPECT_EQ(empty.Size(), 0);
}

TEST(optim_core_Genetic, BoundsAreRefusedWithTheirMessages)
{
    TRandomGenerator rng;
    TGeneticAlgorithm ga(rng);
    // Returns the text of the exception, or an empty string when none was thrown, so a call that
    // is wrongly accepted fails its comparison.
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(message([&] { ga.SetGeneCount(0); }), "Gene count out of bounds");
    EXPECT_EQ(message([&] { ga.SetGeneCount(1025); }), "Gene count out of bounds");
    EXPECT_EQ(message([&] { ga.SetChromosomeCount(10001); }), "Number of chromosome out of bounds");
    EXPECT_EQ(message([&] { ga.Chromosome(1); }), "Chromosome index out of bounds");
    EXPECT_EQ(message([&] { ga.OneEpoch(); }), "OnGetSutability must be assigned");
    // The refused calls must leave the counts as they were, which is also why Chromosome(1) above
    // was out of range: with one chromosome, 0 is the sole index.
    EXPECT_EQ(ga.GeneCount(), 1);
    EXPECT_EQ(ga.ChromosomeCount(), 1);
    EXPECT_EQ(ga.Crossover_P, 0.98);
}

// Sets up a run as the optimisation window does.
void setUp(TGeneticAlgorithm& ga, int genes, int count, TSelectionMethod sel)
{
    ga.SetGeneCount(genes);
    ga.SetGeneDegree(TGeneDegree::Short_8);
    ga.SetChromosomeCount(count);
    ga.Init();
    ga.SelectionMethod = sel;
    ga.TournamentField = 3;
    ga.ElitePct = 20;
}

std::vector<std::vector<bool>> generation(TGeneticAlgorithm& ga)
{
    std::vector<std::vector<bool>> out;
    for (int i = 0; i < ga.ChromosomeCount(); ++i)
        out.push_back(ga.Chromosome(i).Bits());
    return out;
}

TEST(optim_core_Genetic, InitAndEqualCostsGiveEqualRunsForEverySelection)
{
    for (auto sel : {TSelectionMethod::smRandom, TSelectionMethod::smRoulette, TSelectionMethod::smTournament,
                     TSelectionMethod::smStochasticTournament, TSelectionMethod::smElitism}) {
        SCOPED_TRACE(int(sel));
        // The generators start with different seeds, yet their states must agree after setUp;
        // otherwise the two populations could drift apart from the first epoch.
        TRandomGenerator r1(1), r2(99);
        TGeneticAlgorithm a(r1), b(r2);
        auto cost = [](TChromosome& c) { return double(c.GetGene(0)) + 0.5 * c.GetGene(1); };
        a.OnGetSutability = cost;
        b.OnGetSutability = cost;
        setUp(a, 2, 12, sel);
        setUp(b, 2, 12, sel);
        EXPECT_EQ(r1.State(), r2.State());
        for (int e = 0; e < 5; ++e) {
            ASSERT_EQ(generation(a), generation(b)) << e;
            a.OneEpoch();
            b.OneEpoch();
        }
        EXPECT_EQ(a.Epoch(), 5);
        EXPECT_EQ(generation(a), generation(b));
    }
}

TEST(optim_core_Genetic, TheEliteChildIsTheOldBestBitForBit)
{
    for (auto method : {TOptimizeMethod::omMinimize, TOptimizeMethod::omMaximize}) {
        TRandomGenerator rng;
        TGeneticAlgorithm ga(rng);
        setUp(ga, 3, 10, TSelectionMethod::smRandom);
        ga.OptimizeMethod = method;
        ga.UseElita = true;
        // With mutation at its highest probability, a first child that still equals the old best
        // shows that it skips mutation.
        ga.Mutation_P = 1;
        ga.OnGetSutability = [](TChromosome& c) { return double(c.GetGene(0)); };
        for (int e = 0; e < 4; ++e) {
            ga.OneEpoch();
            const TChromosome* best = ga.BestChromosome();
            ASSERT_NE(best, nullptr);
            const double extreme = method == TOptimizeMethod::omMinimize ? ga.MinSuitability() : ga.MaxSuitability();
            EXPECT_EQ(best->Suitability, extreme);
            EXPECT_EQ(ga.Chromosome(0).Bits(), best->Bits());
        }
    }
}

TEST(optim_core_Genetic, CrossoverCutsFallOnTwoToSevenOfEightBits)
{
    TRandomGenerator rng;
    TGeneticAlgorithm ga(rng);
    setUp(ga, 1, 2, TSelectionMethod::smRandom);
    ga.Crossover_P = 1;
    ga.Mutation_P = 0;
    ga.Inversion_P = 0;
    ga.OnGetSutability = [](TChromosome&) { return 1.0; };
    std::set<int> cuts;
    for (int e = 0; e < 200; ++e) {
        // Parents are reset to all zeros and all ones before each epoch, so a child shows its own
        // cut: 00011111 changes at k = 3, meaning bits 0 to 2 came from one parent and the rest
        // from the other.
        setBits(ga.Chromosome(0), "00000000");
        setBits(ga.Chromosome(1), "11111111");
        ga.OneEpoch();
        for (int i = 0; i < 2; ++i) {
            const TChromosome& c = ga.Chromosome(i);
            // Parent 1's head, parent 2's tail: one change, at the cut.
            int cut = 0;
            for (int k = 1; k < 8; ++k)
                if (c.Bit(k) != c.Bit(k - 1)) {
                    EXPECT_EQ(cut, 0);
                    cut = k;
                }
            if (cut == 0)
                continue;  // no second parent in two draws: the child is parent 1
            ASSERT_GE(cut, 2);
            ASSERT_LE(cut, 7);
            cuts.insert(cut);
        }
    }
    EXPECT_EQ(cuts, (std::set<int>{2, 3, 4, 5, 6, 7}));
}

TEST(optim_core_Genetic, OneChromosomeBreedsWithoutASecondParent)
{
    TRandomGenerator rng;
    TGeneticAlgorithm ga(rng);
    ga.Mutation_P = 0;
    ga.Inversion_P = 0;
    ga.OnGetSutability = [](TChromosome&) { return 0.0; };
    // Crossover_P is left at its default 0.98, so crossover is nearly always due though there is
    // no partner; with mutation and inversion off the child must be a plain copy.
    const auto before = ga.Chromosome(0).Bits();
    ga.OneEpoch();
    EXPECT_EQ(ga.Chromosome(0).Bits(), before);
}

TEST(optim_core_Genetic, ElitismWithOneEliteCopiesTheBestEverywhere)
{
    TRandomGenerator rng;
    TGeneticAlgorithm ga(rng);
    setUp(ga, 2, 10, TSelectionMethod::smElitism);
    // 10 % of ten chromosomes is one elite, so both parents are the same one, and with crossover,
    // mutation and inversion switched off each child equals it.
    ga.ElitePct = 10;
    ga.Crossover_P = 0;
    ga.Mutation_P = 0;
    ga.Inversion_P = 0;
    ga.OnGetSutability = [](TChromosome& c) { return double(c.GetGene(0)); };
    ga.OneEpoch();
    const auto best = ga.BestChromosome()->Bits();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ga.Chromosome(i).Bits(), best) << i;
    // At 100 % and beyond every chromosome is used, none twice before the last.
    ga.Init();
    ga.ElitePct = 250;
    ga.OneEpoch();
}

TEST(optim_core_Genetic, RouletteFavoursLargerSuitabilitiesEvenWhenMinimising)
{
    TRandomGenerator rng;
    TGeneticAlgorithm ga(rng);
    setUp(ga, 1, 2, TSelectionMethod::smRoulette);
    ga.Crossover_P = 0;
    ga.Mutation_P = 0;
    ga.Inversion_P = 0;
    int heavy = 0, total = 0;
    for (int e = 0; e < 100; ++e) {
        // Both are reset for each epoch, or one kind could soon fill the population and the counts
        // would say nothing about the selection odds.
        setBits(ga.Chromosome(0), "00000001");
        setBits(ga.Chromosome(1), "00000000");
        ga.OnGetSutability = [](TChromosome& c) { return c.GetGene(0) == 1 ? 9.0 : 1.0; };
        ga.OneEpoch();
        for (int i = 0; i < 2; ++i, ++total)
            heavy += ga.Chromosome(i).GetGene(0) == 1;
    }
    // The suitabilities 9 and 1 give the first chromosome a share of 9 / (9 + 1), about 180 of the
    // 200 children; the limit of 160 leaves room for chance.
    EXPECT_GT(heavy, total * 8 / 10);
}

// ---------------------------------------------------------------- annealing simplex

struct Counted {
    int calls = 0;
    std::vector<std::vector<double>> points;
    std::function<double(std::span<const double>)> f;
    // The returned function holds a pointer to this object, so the Counted must stay in place
    // until the search is over. The call is recorded before f runs, and the point is copied
    // because the span does not own its data.
    TAnnealCostFunction fn()
    {
        return [this](std::span<const double> x, int32_t) {
            ++calls;
            points.emplace_back(x.begin(), x.end());
            return f(x);
        };
    }
};

TEST(optim_core_Simplex, AllZeroCostsStopAfterOnePass)
{
    // M = N+1, every annealing parameter 0: a pass is a reflection as costly
    // as the worst (an uphill move), a one-step climb and a mutant.
    Counted c{0, {}, [](std::span<const double>) { return 0.0; }};
    TRandomGenerator rng(7);
    TAnnealSettings s;
    s.M = 0;
    s.MaxEval = 1000;
    bool abort = false;
    std::vector<double> x{0.5, 0.5}, lo{0, 0}, hi{1, 1};
    double f = -1;
    int32_t n = 0;
    AnnealSimplexMinimize(2, lo, hi, x, c.fn(), f, n, s, abort, rng);
    // Three starting members plus three evaluations in the pass make 6; n leaves out the closing
    // evaluation of the best member, so the function is called 7 times.
    EXPECT_EQ(n, 3 + 3);
    EXPECT_EQ(c.calls, n + 1);
    EXPECT_EQ(f, 0.0);
}

// Every evaluation is a simulation: Max iter bounds them all, the end
// step's evaluation of the best member among them, whatever move a pass is
// in when the budget runs out (expansions, a shrink, a climb, a mutant).
TEST(optim_core_Simplex, TheBudgetBoundsEveryEvaluation)
{
    for (int m : {0, 8}) {
        // With M = 8 a budget of 9 covers the eight starting members and the closing evaluation,
        // with nothing left for a pass.
        for (int budget : {9, 60, 61, 400}) {
            for (uint32_t seed : {11u, 12u, 13u}) {
                SCOPED_TRACE(m);
                SCOPED_TRACE(budget);
                SCOPED_TRACE(seed);
                Counted c{0, {}, [](std::span<const double> x) { return x[0] * x[0] + 3 * x[1] * x[1] + x[2]; }};
                TRandomGenerator rng(seed);
                TAnnealSettings s;
                s.M = m;
                s.MaxEval = budget;
                s.UseFtol = false;
                s.Beta = 0.5;
                s.Ratio = 0.5;
                s.MaxClimbs = 2;
                s.Pmut = 0.01;
                bool abort = false;
                std::vector<double> x{1, 1, 1}, lo{-2, -2, -2}, hi{2, 2, 2};
                double f = 0;
                int32_t n = 0;
                AnnealSimplexMinimize(3, lo, hi, x, c.fn(), f, n, s, abort, rng);
                EXPECT_EQ(c.calls, budget);
                EXPECT_EQ(n, budget - 1);
                // The last point evaluated must be the one returned, so whatever the final
                // simulation left behind belongs to the answer.
                EXPECT_EQ(c.points.back(), x);
            }
        }
    }
}

// The user's bounds hold for every evaluation: a start point outside the
// box (a "Best fit" left from a wider search) is brought to its edge.
TEST(optim_core_Simplex, EveryEvaluationIsInsideTheBoxTheStartToo)
{
    // The free minimum (3, 0) lies outside the box, so the search is pulled to the edge: the best
    // point inside is (1, 0) with cost 4.
    Counted c{0, {}, [](std::span<const double> x) { return (x[0] - 3) * (x[0] - 3) + x[1] * x[1]; }};
    TRandomGenerator rng(3);
    TAnnealSettings s;
    s.M = 5;
    s.MaxEval = 40;
    s.Beta = 0.5;
    s.MaxClimbs = 1;
    bool abort = false;
    std::vector<double> x{5, -7}, lo{-1, -1}, hi{1, 1};
    double f = 0;
    int32_t n = 0;
    AnnealSimplexMinimize(2, lo, hi, x, c.fn(), f, n, s, abort, rng);
    ASSERT_FALSE(c.points.empty());
    EXPECT_EQ(c.points[0], (std::vector<double>{1, -1}));
    for (size_t i = 0; i < c.points.size(); ++i)
        for (int j = 0; j < 2; ++j) {
            EXPECT_GE(c.points[i][size_t(j)], -1.0);
            EXPECT_LE(c.points[i][size_t(j)], 1.0);
        }
    EXPECT_NEAR(x[0], 1.0, 0.05);
}

TEST(optim_core_Simplex, EscapeAndAbortEndTheSearchWithOneMoreEvaluation)
{
    for (bool viaAbort : {false, true}) {
        Counted c{0, {}, [](std::span<const double> x) { return x[0]; }};
        TRandomGenerator rng(5);
        TAnnealSettings s;
        s.M = 4;
        bool abort = viaAbort;
        std::vector<double> x{0.2}, lo{0}, hi{1};
        double f = 0;
        int32_t n = 0;
        AnnealSimplexMinimize(1, lo, hi, x, c.fn(), f, n, s, abort, rng, [] { return true; });
        // The four starting members are evaluated before the stop takes effect, and the closing
        // evaluation makes the fifth call.
        EXPECT_EQ(n, 4);
        EXPECT_EQ(c.calls, 5);
        EXPECT_EQ(f, x[0]);
        // No pass took place, so the start 0.2, which is evaluated first and already lies inside
        // the box, comes back as the answer.
        EXPECT_EQ(x, c.points[0]) << "member 0 is the best before a pass";
    }
}

} // namespace
