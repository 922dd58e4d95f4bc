#pragma once
// The saturable transformer as a star circuit per phase: winding 1 a series
// R-L branch to an internal star node, the magnetising branch and resistance
// from there to winding 1's end, every further winding a series R-L branch
// behind an ideal transformer driven by the magnetising voltage. Three-phase
// windings are connected by their coupling codes; a zero-sequence flux path
// is a delta winding of pure inductance. Also the naming of winding
// terminals that the hybrid transformer shares.
#include "solver/SolverComp.h"

#include <memory>
#include <string>
#include <vector>

namespace rz::solver {

class TSolverNLinBranch;
class TSolverTrfIdeal;

// "T" + the counter as four digits + the suffix.
std::string InternalNodeName(int counter, const std::string& suffix);

// The deck name of drawn node `node` (1-based) for phase 1..3; a node of
// fewer phases that carries phase letters gives the letter of the phase.
std::string DrawnNodeName(const TDrawnData& comp, int node, int phase);

// Whether a wye winding can take the phase shift (degrees) by its ends.
bool YShiftHeld(int shift);

// The names of the start and the end of phase `phase` (1..3) of winding
// `winding` (1-based; negative: the second half of a zigzag winding).
// `coupling` 0 wye, 1 delta, 2 autotransformer, 3 zigzag; `shift` in whole
// degrees; `nodes` the drawn start and end node of each winding in winding
// order; `letters` other than "ABC": three phase letters for the node at
// the winding's own terminal (the first of its two drawn nodes), at
// whichever end it lies, once (a delta at its start), so that what is in
// series with the winding lies between that letter and the drawn terminal.
// Internal ends take the next value of `counter`.
void WindingTerminalNames(const TDrawnData& comp, int& counter, std::string& startName, std::string& endName,
                          int phase, int winding, int coupling, int shift, const std::vector<int>& nodes,
                          const std::string& letters);

// A name whose last character is a phase letter A..F with that letter
// replaced by one of `letters` (A and D the first, B and E the second, C and
// F the third); other names unchanged.
std::string ReplacePhaseLetter(const std::string& name, const std::string& letters);

class TSolverSatTrafo : public TSolverComp {
public:
    TSolverSatTrafo(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options);
    ~TSolverSatTrafo() override;

    const char* ClassName() const override { return "TSolverSatTrafo"; }

    void RegisterNodes(TNodeRefList& nodeList) override;
    void BindRows() override;
    void Interpolate(double fraction) override;
    void Prepare() override;
    bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) override;
    void InitFromPhasors(const TCVector& v, double omega, double dt) override;
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;
    void AddEventElements(TSolverCompList& list) override;
    void RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double dt, uint8_t mode) override;

    // Per branch: n = V/Vref, G = 1/(R + 2L/dt), H = 2L/dt - R, Y = 1/(R + jwL).
    std::vector<double> Ratios;
    std::vector<double> CompanionG;
    std::vector<double> HistoryFactor;
    std::vector<TComplex> Admittances;
    // The currents belonging to the state values, of the latest step.
    std::vector<double> BranchCurrents;
    // Branches per phase: windings, zigzag halves, the zero-sequence path.
    int WindingCount = 0;
    std::unique_ptr<TSolverNLinBranch> MagBranch;
    // The windings of a single-phase unit typed without resistance and
    // inductance: ideal, each held by an ideal transformer of its own
    // (winding 1 as a link of ratio 1 from its start to the star point).
    std::vector<std::unique_ptr<TSolverTrfIdeal>> IdealWindings;

    int StartOf(int phase, int branch) const { return 2 * WindingCount * phase + 2 * branch; }
    int EndOf(int phase, int branch) const { return StartOf(phase, branch) + 1; }
    int StarOf(int phase) const { return 2 * WindingCount * NumPhases + phase; }

private:
    struct TWinding {
        int Coupling = 1; // 1 wye .. 4 zigzag
        int Shift = 0;
    };
    void CreateSinglePhase(const TDrawnData& comp);
    void CreateThreePhase(const TDrawnData& comp);
    void MakeMagBranch(TDrawnData copy, int form, std::vector<std::string> star, std::vector<std::string> end);
    void MakeIdealWindings(const TDrawnData& comp);
    double MagResistance() const;
    // Fills branch k of the per-branch vectors from R, L in H and its ratio.
    void PrepareBranch(std::size_t k, double r, double l, double ratio, double omega, double dt);

    bool threePhase_ = false;
    std::vector<TWinding> windings_;
    int windingsDrawn_ = 0;
    bool zeroSequence_ = false;
    // Per branch: the winding is ideal.
    std::vector<bool> ideal_;
};

} // namespace rz::solver
