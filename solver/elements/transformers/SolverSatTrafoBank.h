#pragma once
// A three-phase bank of three single-phase saturable transformers, wye or
// delta on each side: each phase is a unit of the single-phase element with
// the bank's windings and magnetising data, its winding ends taken from the
// bank's nodes by the bank's connection. The bank forwards the run's calls
// to its units and has no equations of its own.
#include "solver/SolverComp.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace rz::solver {

class TSolverSatTrafo;

class TSolverSatTrafoBank : public TSolverComp {
public:
    TSolverSatTrafoBank(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options);
    ~TSolverSatTrafoBank() override;

    // The banks by their bare support names: TRAYY_3, TRADD_3, TRAYD_3,
    // TRADY_3 (two windings) and TRAYYD_3 (three).
    static bool IsBank(const std::string& bareSupportName);

    const char* ClassName() const override { return "TSolverSatTrafoBank"; }
    TEnergyRole EnergyRole() const override { return TEnergyRole::kPassive; }

    void RegisterNodes(TNodeRefList& nodeList) override;
    void BindRows() override;
    void Interpolate(double fraction) override;
    void Prepare() override;
    bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) override;
    void InitFromPhasors(const TCVector& v, double omega, double dt) override;
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;
    void AddEventElements(TSolverCompList& list) override;
    void RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double dt, uint8_t mode) override;

    // Phases A, B and C.
    std::array<std::unique_ptr<TSolverSatTrafo>, 3> Units;
};

} // namespace rz::solver
