#pragma once
// The element of a drawn line/cable component: one inner line model by the
// section's model type (Bergeron, PI, JMarti, or the universal line model
// for Noda, Semlyen and ULM), wired through the component's conductor-to-
// phase assignment; the network operations go to the inner model, and the
// section is listed in the run log.
#include "linecable/params/SectionData.h"
#include "solver/elements/lines/SolverLine.h"

#include <memory>

namespace rz::solver {

class TLineCableComp;

class TSolverLineLCC : public TSolverLine, public TLineHistory {
public:
    // ESolverError naming the component for a model type outside 0 to 5 or
    // a model the inner element refuses.
    TSolverLineLCC(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options, const TLineCableComp& lcc);

    const char* ClassName() const override { return "TSolverLineLCC"; }

    void RegisterNodes(TNodeRefList& nodeList) override;
    void BindRows() override;
    void WriteDescription() override;
    void Interpolate(double fraction) override;
    void Prepare() override;
    bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) override;
    void InitFromPhasors(const TCVector& v, double omega, double dt) override;
    bool SteadyStateValues(std::vector<std::span<double>>& values) override;
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;
    // The inner model's end quantities under the component's node names.
    void RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double dt, uint8_t mode) override;
    void ReportPhasors(const TCVector& v, double freq) override;
    // The inner model's history update; nothing for a PI model.
    void UpdateHistory(const TVector& v) override;
    // The inner model's.
    TEnergyRole EnergyRole() const override { return InnerLine ? InnerLine->EnergyRole() : TEnergyRole::kPassive; }
    double AbsorbedPower() const override { return InnerLine ? InnerLine->AbsorbedPower() : 0.0; }
    double HeldEnergy() const override { return InnerLine ? InnerLine->HeldEnergy() : 0.0; }

    TSolverLine* Inner() const { return InnerLine.get(); }

    const TSectionData* LCCData = nullptr;
    std::unique_ptr<TSolverLine> InnerLine;

private:
    TLineHistory* history_ = nullptr;
};

// The section listing of the run log ("\r\n" lines, numbers as %g).
std::string SectionListing(const TSectionData& section);

} // namespace rz::solver
