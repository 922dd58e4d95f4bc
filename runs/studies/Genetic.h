#pragma once
// A genetic optimiser over bit-string chromosomes: two generations, one
// evaluation callback per chromosome, breeding by selection, one-point
// crossover, bit mutation and rotation, with the best chromosome optionally
// carried over unchanged. Genes of 8, 16 or 32 bits decode group by group
// (four bits each) through the reflected Gray code.
#include "runs/studies/Random.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace rz {

enum class TGeneDegree : uint8_t { Short_8, Midle_16, Long_32 };
enum class TOptimizeMethod : uint8_t { omMinimize, omMaximize };
enum class TSelectionMethod : uint8_t { smRandom, smRoulette, smTournament, smStochasticTournament, smElitism };

struct TGene {
    int32_t BegPos = 0;
    int32_t Degree = 0;
};

class TChromosome {
public:
    // Gene count 2 laid out with gene size 0: no bits.
    TChromosome();

    int32_t GeneCount() const { return int32_t(fGene.size()); }
    // 1 … 1024, else "Gene count out of bounds".
    void SetGeneCount(int32_t value);
    int32_t GeneSize() const { return fDegree; }
    void SetGeneSize(int32_t value);
    const TGene& Gene(int32_t index) const { return fGene.at(size_t(index)); }

    // Decoded unsigned value of gene index.
    uint32_t GetGene(int32_t index) const;
    // The gene as a fraction of its largest value (the raw value for sizes
    // other than 8, 16 and 32).
    double GetGeneAsFloat(int32_t index) const;

    int32_t Size() const { return int32_t(bits_.size()); }
    bool Bit(int32_t i) const { return bits_[size_t(i)]; }
    void SetBit(int32_t i, bool on) { bits_[size_t(i)] = on; }
    const std::vector<bool>& Bits() const { return bits_; }
    void AssignBits(const TChromosome& other) { bits_ = other.bits_; }

    double Suitability = 0;

private:
    void layOut();

    int32_t fDegree = 0;
    std::vector<TGene> fGene;
    std::vector<bool> bits_;
};

using TGetSuitability = std::function<double(TChromosome&)>;

class TGeneticAlgorithm {
public:
    // Draws from rng, which Init reseeds.
    explicit TGeneticAlgorithm(TRandomGenerator& rng);

    bool UseElita = false;
    TGetSuitability OnGetSutability;

    int32_t GeneCount() const { return fGeneCount; }
    void SetGeneCount(int32_t value);
    int32_t ChromosomeCount() const { return fChromosomeCount; }
    // 1 … 10000, else "Number of chromosome out of bounds"; the new
    // chromosomes hold no set bit until Init.
    void SetChromosomeCount(int32_t value);
    TGeneDegree GeneDegree() const { return fGeneDegree; }
    void SetGeneDegree(TGeneDegree value);
    int32_t GeneSize() const { return fGeneSize; }
    void SetGeneSize(int32_t value);

    TOptimizeMethod OptimizeMethod = TOptimizeMethod::omMinimize;
    TSelectionMethod SelectionMethod = TSelectionMethod::smRandom;
    double Mutation_P = 0.1;
    double Inversion_P = 0.1;
    double Crossover_P = 0.98;
    int32_t TournamentField = 0;
    double ElitePct = 0;

    // Reseeds the generator with 15674256, epoch 0, random bits everywhere.
    void Init();
    // Evaluates the current generation and breeds the next one.
    void OneEpoch();

    // Chromosome index of the current generation ("Chromosome index out of bounds").
    TChromosome& Chromosome(int32_t index);
    // Best of the last evaluation (in the generation the next epoch overwrites); null before one.
    const TChromosome* BestChromosome() const { return fBestChromosome; }
    int32_t Epoch() const { return fEpoch; }
    double Suitability() const { return fSuitability; }
    double MinSuitability() const { return fMinSuitability; }
    double MaxSuitability() const { return fMaxSuitability; }

private:
    std::vector<std::unique_ptr<TChromosome>>& current() { return fPopulation[fEpoch % 2]; }
    std::vector<std::unique_ptr<TChromosome>>& other() { return fPopulation[(fEpoch + 1) % 2]; }
    TChromosome* select();
    TChromosome* uniformPick();
    TChromosome* roulettePick();
    TChromosome* better(TChromosome* a, TChromosome* b) const;
    void crossover(const TChromosome& p1, const TChromosome& p2, TChromosome& child);
    void mutate(TChromosome& child);
    void invert(TChromosome& child);

    TRandomGenerator& rng_;
    std::vector<std::unique_ptr<TChromosome>> fPopulation[2];
    int32_t fEpoch = 0;
    double fSuitability = 0;
    int32_t fChromosomeCount = 0;
    int32_t fGeneCount = 0;
    double fMinSuitability = 0, fMaxSuitability = 0;
    const TChromosome* fBestChromosome = nullptr;
    TGeneDegree fGeneDegree = TGeneDegree::Short_8;
    int32_t fGeneSize = 0;
    int32_t fRouletteIndex = 0;
    std::vector<double> fCumNormFitnesses;
    // Chromosome indices of the current generation, best first (elitism).
    std::vector<int32_t> fPriorityQueue;
};

} // namespace rz
