#pragma once
// Line/cable components for the element tests: a drawn component that
// carries a section and the results of the internal model calculation,
// filled from the fitting cases' sections and their fits.
#include "tests/solver/lines/SolverLinesFixture.h"

#include "model/Components.h"
#include "solver/elements/lines/LineCableComp.h"
#include "solver/elements/lines/SolverLineLCC.h"
#include "solver/elements/scripts/SolverCustomScript.h"

#include <functional>
#include <string>
#include <vector>

namespace lcctest {

using namespace rz;
using namespace rz::solver;

class FakeLcc : public TRorazodComp, public TLineCableComp {
public:
    explicit FakeLcc(TRorazodCustomList* owner = nullptr) : TRorazodComp(ObjClass::LCC, owner) {}

    std::string Name() const override { return name; }
    bool Template() const override { return isTemplate; }
    bool InternalLCC() const override { return internal; }
    void SetInternalLCC(bool on) override { internal = on; }
    double Data(int i) const override { return i >= 1 && i <= 3 ? data[i - 1] : 0.0; }
    int Phases() const override { return section.NumPhases; }
    const TSectionData& GetLCCData() const override { return section; }
    const TMatrix& ZMatrix() const override { return z; }
    const TMatrix& YMatrix() const override { return y; }
    const TMatrix& ModalTransform() const override { return ti; }
    const TVector& ModalData() const override { return modal; }
    const TVector& TravelTimes() const override { return tau; }
    const TULMData& ULMModel() const override { return ulm; }
    const std::string& ModelText() const override { return text; }
    std::string GetPhaseNodeName(int i, bool atStart) const override {
        const auto& names = atStart ? sendNames : recvNames;
        return i >= 1 && i <= static_cast<int>(names.size()) ? names[static_cast<std::size_t>(i - 1)] : std::string();
    }
    void CopyModelFrom(const TLineCableComp& other) override {
        const auto& o = dynamic_cast<const FakeLcc&>(other);
        z = o.z;
        y = o.y;
        ti = o.ti;
        modal = o.modal;
        tau = o.tau;
        ulm = o.ulm;
        text = o.text;
        copiedFrom = o.name;
    }
    bool PrepareRun(const QString&, int, bool, bool) override {
        ++prepared;
        internalWhilePrepared = internal;
        return makes;
    }
    bool makes = true; // whether the model making succeeds

    std::string name = "L1";
    bool isTemplate = false;
    bool internal = false;
    double data[3] = {100, 50, 100};
    TSectionData section;
    TMatrix z, y, ti;
    TVector modal, tau;
    TULMData ulm;
    std::string text;
    std::vector<std::string> sendNames{"SA", "SB", "SC"}, recvNames{"RA", "RB", "RC"};
    std::string copiedFrom;
    int prepared = 0;
    bool internalWhilePrepared = false;
};

// A section of tests/linecable/fitting/cases; data values 1 to 3 of the
// component from it.
TSectionData LoadSection(const std::string& name);
void UseSection(FakeLcc& lcc, const TSectionData& section, uint8_t modelType);

// The internal models of the component's section, as the component keeps
// them (a test failure when a fit fails).
void FillPi(FakeLcc& lcc);
void FillBergeron(FakeLcc& lcc);
void FillULM(FakeLcc& lcc);
void FillJMarti(FakeLcc& lcc);

// The element of a component: its drawn nodes "IN" and "OUT" of n phases.
TDrawnData DrawnLcc(const FakeLcc& lcc);

// A one-phase overhead section of model type `type` between SA and RA.
void OnePhase(FakeLcc& lcc, uint8_t type);

// Records the end currents of phase 1 after every accepted step.
class TEndCurrents : public TSolverCustomScript {
public:
    TEndCurrents(TRunContext& run, std::function<std::pair<double, double>()> read)
        : TSolverCustomScript(run), read_(std::move(read)) {}
    bool RunStep(bool first, double t, double, double, double) override {
        if (!first || Times.empty()) {
            Times.push_back(t);
            const auto [s, r] = read_();
            Send.push_back(s);
            Recv.push_back(r);
        }
        return true;
    }
    std::vector<double> Times, Send, Recv;

private:
    std::function<std::pair<double, double>()> read_;
};

// A line/cable element of `lcc` in a run of `netlist`, the end currents
// of its phase 1 read by `read` from the inner model; built, not run.
struct LccRun {
    linestest::LineRun r;
    TSolverLineLCC* element = nullptr;
    TEndCurrents* currents = nullptr;
    void Start(const std::string& netlist, const FakeLcc& lcc,
               std::function<std::pair<double, double>(TSolverLine&)> read);
};

// tests/tools/fitted_line_ref.py on a JSON task: per sample (i_s, i_r).
std::vector<std::vector<double>> FittedLineRef(const std::string& json);

} // namespace lcctest
