/*
 * Runs a genetic search over bit strings that are read as Gray-coded genes. Two generations of
 * equal size exist side by side: OneEpoch rates the current one through OnGetSutability, prepares
 * the data its selection method needs, and fills the other with children by selection, crossover,
 * mutation or inversion. The size setters shape both generations, and Init then gives them random
 * bits. Selection relies on the ratings, weights and ranking left by the evaluation in the same
 * epoch.
 */
#include "runs/studies/Genetic.h"

#include <stdexcept>

namespace rz {

namespace {

// Four bits of reflected Gray code to their number.
constexpr uint32_t kGray4[16] = {0, 1, 3, 2, 7, 6, 4, 5, 15, 14, 12, 13, 8, 9, 11, 10};
constexpr uint32_t kInitSeed = 15674256u;

} // namespace

// ---------------------------------------------------------------- chromosome

TChromosome::TChromosome()
{
    fGene.resize(2);
    layOut();
}

void TChromosome::SetGeneCount(int32_t value)
{
    if (value < 1 || value > 1024)
        throw std::out_of_range("Gene count out of bounds");
    fGene.resize(size_t(value), TGene{0, 32});
    layOut();
}

void TChromosome::SetGeneSize(int32_t value)
{
    fDegree = value;
    layOut();
}

// Genes lie end to end with equal width: two genes of degree 8 start at 0 and 8 and need 16 bits.
// Resizing keeps the leading bits and adds new ones as false, so a change of size does not
// randomise anything.
void TChromosome::layOut()
{
    int32_t pos = 0;
    for (TGene& g : fGene) {
        g.Degree = fDegree;
        g.BegPos = pos;
        pos += fDegree;
    }
    bits_.resize(size_t(std::max(pos, 0)), false);
}

// Each group of four bits is decoded on its own, first bit highest. The bits 0011 0110 give 2 and
// 4, hence 2 · 16 + 4 = 36. Bits left over when the degree is no multiple of 4 are not read.
uint32_t TChromosome::GetGene(int32_t index) const
{
    const TGene& g = Gene(index);
    uint64_t value = 0;
    for (int32_t group = 0; group < g.Degree / 4; ++group) {
        const int32_t at = g.BegPos + 4 * group;
        const uint32_t nibble = (Bit(at) ? 8u : 0u) | (Bit(at + 1) ? 4u : 0u) | (Bit(at + 2) ? 2u : 0u) |
                                (Bit(at + 3) ? 1u : 0u);
        value = value * 16 + kGray4[nibble];
    }
    return uint32_t(value);
}

// Dividing by the largest value of the width maps a gene to 0..1, both ends included; 36 in 8 bits
// gives about 0.141. Other widths return the plain integer.
double TChromosome::GetGeneAsFloat(int32_t index) const
{
    const double v = GetGene(index);
    switch (fDegree) {
    case 8: return v / 255.0;
    case 16: return v / 65535.0;
    case 32: return v / 4294967295.0;
    default: return v;
    }
}

// ---------------------------------------------------------------- optimiser

TGeneticAlgorithm::TGeneticAlgorithm(TRandomGenerator& rng) : rng_(rng)
{
    SetChromosomeCount(1);
    SetGeneSize(8);
    SetGeneCount(1);
    // Last, because Init draws as many bits as the chromosomes have by then.
    Init();
}

void TGeneticAlgorithm::SetGeneCount(int32_t value)
{
    if (value < 1 || value > 1024)
        throw std::out_of_range("Gene count out of bounds");
    fGeneCount = value;
    for (auto& gen : fPopulation)
        for (auto& c : gen)
            c->SetGeneCount(value);
}

void TGeneticAlgorithm::SetGeneSize(int32_t value)
{
    fGeneSize = value;
    for (auto& gen : fPopulation)
        for (auto& c : gen)
            c->SetGeneSize(value);
}

void TGeneticAlgorithm::SetGeneDegree(TGeneDegree value)
{
    fGeneDegree = value;
    SetGeneSize(value == TGeneDegree::Short_8 ? 8 : value == TGeneDegree::Midle_16 ? 16 : 32);
}

void TGeneticAlgorithm::SetChromosomeCount(int32_t value)
{
    if (value < 1 || value > 10000)
        throw std::out_of_range("Number of chromosome out of bounds");
    // Cleared first, since the chromosome it points to is destroyed by the loop below.
    fBestChromosome = nullptr;
    for (auto& gen : fPopulation) {
        gen.clear();
        for (int32_t i = 0; i < value; ++i) {
            auto c = std::make_unique<TChromosome>();
            // New chromosomes take over the gene layout already set, so count and layout can be
            // set in either order. Their bits stay false until Init.
            if (fGeneCount > 0)
                c->SetGeneCount(fGeneCount);
            if (fGeneSize > 0)
                c->SetGeneSize(fGeneSize);
            gen.push_back(std::move(c));
        }
    }
    fChromosomeCount = value;
    fRouletteIndex = 0;
}

void TGeneticAlgorithm::Init()
{
    // Reseeds the caller's generator, which is held by reference, so each Init restarts the same
    // sequence and the same starting bits for the same sizes.
    rng_.Seed(kInitSeed);
    fEpoch = 0;
    fRouletteIndex = 0;
    fBestChromosome = nullptr;
    const int32_t bits = fPopulation[0].empty() ? 0 : fPopulation[0][0]->Size();
    for (int32_t i = 0; i < fChromosomeCount; ++i) {
        TChromosome& a = *current()[size_t(i)];
        TChromosome& b = *other()[size_t(i)];
        for (int32_t k = 0; k < bits; ++k) {
            // Both generations are filled in step, and the draw comes before the size test, so the
            // number of draws depends on the bit count alone.
            const bool first = rng_.Below(2) == 1;
            if (k < a.Size())
                a.SetBit(k, first);
            const bool second = rng_.Below(2) == 1;
            if (k < b.Size())
                b.SetBit(k, second);
        }
    }
}

TChromosome& TGeneticAlgorithm::Chromosome(int32_t index)
{
    if (index < 0 || index >= fChromosomeCount)
        throw std::out_of_range("Chromosome index out of bounds");
    return *current()[size_t(index)];
}

void TGeneticAlgorithm::OneEpoch()
{
    if (!OnGetSutability)
        throw std::logic_error("OnGetSutability must be assigned");
    auto& gen = current();
    const int32_t count = fChromosomeCount;
    const bool minimise = OptimizeMethod == TOptimizeMethod::omMinimize;

    // Evaluation; ties go to the later chromosome.
    fSuitability = 0;
    for (int32_t i = 0; i < count; ++i) {
        TChromosome& c = *gen[size_t(i)];
        const double s = OnGetSutability(c);
        c.Suitability = s;
        // The first chromosome sets both extremes, so nothing carries over from the epoch before.
        if (i == 0)
            fMinSuitability = fMaxSuitability = s;
        // With ratings 3, 1, 1 and minimising, the third chromosome becomes the best.
        if (s <= fMinSuitability) {
            fMinSuitability = s;
            if (minimise)
                fBestChromosome = &c;
        }
        if (s >= fMaxSuitability) {
            fMaxSuitability = s;
            if (!minimise)
                fBestChromosome = &c;
        }
        fSuitability += s;
    }

    // Roulette weights: the raw suitabilities whatever the direction.
    if (SelectionMethod == TSelectionMethod::smRoulette ||
        SelectionMethod == TSelectionMethod::smStochasticTournament) {
        // Running sums of each share: ratings 1, 3 and 4 become 0.125, 0.5 and 1. A total of 0
        // leaves zeros, avoiding the division.
        fCumNormFitnesses.assign(size_t(count), 0.0);
        if (fSuitability != 0) {
            double sum = 0;
            for (int32_t i = 0; i < count; ++i) {
                sum += gen[size_t(i)]->Suitability / fSuitability;
                fCumNormFitnesses[size_t(i)] = sum;
            }
        }
    }
    // Elitism: the generation best first, by adjacent exchanges (stable).
    if (SelectionMethod == TSelectionMethod::smElitism) {
        fPriorityQueue.resize(size_t(count));
        for (int32_t i = 0; i < count; ++i)
            fPriorityQueue[size_t(i)] = i;
        // Strict comparison, so that equal ratings are never exchanged and keep their order.
        auto worse = [&](int32_t a, int32_t b) {
            const double sa = gen[size_t(a)]->Suitability, sb = gen[size_t(b)]->Suitability;
            return minimise ? sa > sb : sa < sb;
        };
        for (int32_t pass = 0; pass + 1 < count; ++pass)
            for (int32_t j = 0; j + 1 < count; ++j)
                if (worse(fPriorityQueue[size_t(j)], fPriorityQueue[size_t(j + 1)]))
                    std::swap(fPriorityQueue[size_t(j)], fPriorityQueue[size_t(j + 1)]);
        fRouletteIndex = 0;
    }

    auto& children = other();
    int32_t start = 0;
    if (UseElita && fBestChromosome) {
        // The best is copied unchanged into the first place, which the loop then skips, so that
        // crossover and mutation cannot spoil it.
        children[0]->AssignBits(*fBestChromosome);
        start = 1;
    }
    for (int32_t i = start; i < count; ++i) {
        TChromosome& child = *children[size_t(i)];
        TChromosome* p1 = select();
        // The child starts as a copy of parent 1, so it is complete even when no operator is
        // applied.
        child.AssignBits(*p1);
        if (rng_.Real() < Crossover_P) {
            // A second parent other than the first, drawn at most count times;
            // none found keeps the child as parent 1.
            TChromosome* p2 = p1;
            for (int32_t tries = 0; tries < count && p2 == p1; ++tries)
                p2 = select();
            if (p2 != p1)
                crossover(*p1, *p2, child);
        }
        // A child is mutated or inverted, not both. Inversion gets its draw only after mutation
        // has been refused: with probabilities 0.2 and 0.5 it happens to 0.8 · 0.5 = 40 % of the
        // children.
        if (rng_.Real() < Mutation_P)
            mutate(child);
        else if (rng_.Real() < Inversion_P)
            invert(child);
    }
    ++fEpoch;
}

TChromosome* TGeneticAlgorithm::uniformPick() { return current()[size_t(rng_.Below(fChromosomeCount))].get(); }

TChromosome* TGeneticAlgorithm::roulettePick()
{
    // With equal ratings the weights would prefer nobody, so the pick is uniform.
    if (fMinSuitability == fMaxSuitability || fCumNormFitnesses.empty())
        return uniformPick();
    const double r = rng_.Real();
    int32_t lo = 0, hi = fChromosomeCount - 1;
    // Finds the first entry above the draw. For entries 0.125, 0.5, 1 and r = 0.3 the search ends
    // at index 1. It needs rising entries, which ratings of one sign give.
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        if (r >= fCumNormFitnesses[size_t(mid)])
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // A draw past the last entry takes the last.
    return current()[size_t(std::min(lo, fChromosomeCount - 1))].get();
}

// Ties go to b, the later challenger in a tournament.
TChromosome* TGeneticAlgorithm::better(TChromosome* a, TChromosome* b) const
{
    if (OptimizeMethod == TOptimizeMethod::omMinimize)
        return b->Suitability <= a->Suitability ? b : a;
    return b->Suitability >= a->Suitability ? b : a;
}

TChromosome* TGeneticAlgorithm::select()
{
    switch (SelectionMethod) {
    case TSelectionMethod::smRandom: return uniformPick();
    case TSelectionMethod::smRoulette: return roulettePick();
    case TSelectionMethod::smTournament: {
        TChromosome* winner = uniformPick();
        // The first pick counts as one entrant, so a TournamentField of 1 or less is a plain
        // uniform choice.
        for (int32_t k = 1; k < TournamentField; ++k)
            winner = better(winner, uniformPick());
        return winner;
    }
    case TSelectionMethod::smStochasticTournament: {
        TChromosome* winner = uniformPick();
        // Unlike the plain tournament, the challengers come from the roulette; only the first
        // entrant is uniform.
        for (int32_t k = 1; k < TournamentField; ++k)
            winner = better(winner, roulettePick());
        return winner;
    }
    case TSelectionMethod::smElitism: {
        if (fMinSuitability == fMaxSuitability || fPriorityQueue.size() != size_t(fChromosomeCount))
            return uniformPick();
        // Cycles through the best trunc(count · ElitePct / 100), at least one.
        const int32_t limit =
            std::clamp(int32_t(double(fChromosomeCount) * ElitePct / 100.0), int32_t(1), fChromosomeCount);
        if (fRouletteIndex >= limit)
            fRouletteIndex = 0;
        TChromosome* c = current()[size_t(fPriorityQueue[size_t(fRouletteIndex)])].get();
        ++fRouletteIndex;
        return c;
    }
    }
    return uniformPick();
}

void TGeneticAlgorithm::crossover(const TChromosome& p1, const TChromosome& p2, TChromosome& child)
{
    const int32_t size = child.Size();
    // One cut point: a draw of 3 gives cut 5, so bits 0 to 4 come from p1 and the rest from p2.
    // The cut ignores gene borders and may split a gene.
    const int32_t cut = std::min(rng_.Below(size - 2) + 2, size);
    for (int32_t k = 0; k < size; ++k)
        child.SetBit(k, k < cut ? p1.Bit(k) : p2.Bit(k));
}

// Mutation_P has already decided that this child mutates; here each bit flips with the fixed
// chance 0.1, so a child may also come out unchanged.
void TGeneticAlgorithm::mutate(TChromosome& child)
{
    for (int32_t k = 0; k < child.Size(); ++k)
        if (rng_.Real() < 0.1)
            child.SetBit(k, !child.Bit(k));
}

// A rotation towards the start: with 8 bits and cut 3, bit 0 receives old bit 3 and bit 5 receives
// old bit 0. No bit is negated and the order is not reversed.
void TGeneticAlgorithm::invert(TChromosome& child)
{
    const int32_t size = child.Size();
    const int32_t cut = rng_.Below(size - 2) + 2;
    if (size == 0)
        return;
    // A copy is needed because the loop overwrites bits that later positions still have to read.
    const std::vector<bool> old = child.Bits();
    for (int32_t k = 0; k < size; ++k)
        child.SetBit(k, old[size_t((k + cut) % size)]);
}

} // namespace rz
