#include "SolverSatTrafoBank.h"

#include "solver/elements/transformers/SolverSatTrafo.h"

#include <algorithm>
#include <vector>

namespace rz::solver {
namespace {

// Where one winding of phase p lies: it starts at phase p of a three-phase
// node; it ends at a one-phase node (a star point), or, in a delta, at the
// next or the previous phase of its start node.
enum class TEnd { StarPoint, NextPhase, PreviousPhase };

struct TWinding {
    int StartNode;
    TEnd End;
    int EndNode; // the star point's node
};

struct TLayout {
    std::vector<TWinding> Windings;
    int ShiftItem; // 0: no delta with a shift
};

// The connection of each bank as its deck cards make it; a delta winding
// of a shifted bank ends on the next phase for +30 degrees.
TLayout LayoutOf(const std::string& name) {
    using enum TEnd;
    if (name == "TRAYY_3")
        return {{{1, StarPoint, 3}, {2, StarPoint, 4}}, 0};
    if (name == "TRADD_3")
        return {{{1, NextPhase, 0}, {2, NextPhase, 0}}, 0};
    if (name == "TRAYD_3")
        return {{{1, StarPoint, 3}, {2, NextPhase, 0}}, 10};
    if (name == "TRADY_3")
        return {{{1, PreviousPhase, 0}, {2, StarPoint, 3}}, 10};
    if (name == "TRAYYD_3")
        return {{{1, StarPoint, 3}, {2, StarPoint, 4}, {5, NextPhase, 0}}, 13};
    return {};
}

} // namespace

bool TSolverSatTrafoBank::IsBank(const std::string& bareSupportName) {
    return !LayoutOf(bareSupportName).Windings.empty();
}

TSolverSatTrafoBank::TSolverSatTrafoBank(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options)
    : TSolverComp(run, comp, TBuildOptions{false, 1, false, options.ConvertUnits, false, false}) {
    NumPhases = 3;
    const TLayout layout = LayoutOf(BareSupportName(comp.SupportName));
    const int windings = static_cast<int>(layout.Windings.size());
    // Head (I0, F0, Rmag), R, L and V per winding, the shift of a delta,
    // then the form of the characteristic.
    const int items = 3 + 3 * windings;
    if (windings == 0 || static_cast<int>(comp.Data.size()) < items + 1)
        Fail("The bank's data do not hold its " + std::to_string(windings) + " windings");
    bool flip = false;
    if (layout.ShiftItem > 0) {
        const double shift = comp.Item(layout.ShiftItem);
        if (shift != 30 && shift != -30)
            Fail("The delta winding's shift (data " + std::to_string(layout.ShiftItem) +
                 ") is neither 30 nor -30 degrees");
        flip = shift < 0;
    }
    const auto take = [&](std::vector<double>& data, std::vector<std::string>& names, int from, int to) {
        for (int i = from; i <= to; ++i) {
            data.push_back(comp.Item(i));
            names.push_back(static_cast<std::size_t>(i) <= comp.DataNames.size()
                                ? comp.DataNames[static_cast<std::size_t>(i - 1)]
                                : std::string());
        }
    };
    for (int p = 1; p <= 3; ++p) {
        // One unit in the form of the single-phase transformer of up to six
        // windings: the winding count in data 22, the form last.
        TDrawnData unit;
        unit.Comp = comp.Comp;
        unit.SupportName = "SATTRAFO1";
        unit.Id = comp.Id;
        unit.Output = comp.Output;
        unit.NumPhases = 1;
        unit.HasNonlin = comp.HasNonlin;
        unit.NonlinType = comp.NonlinType;
        unit.Points = comp.Points;
        take(unit.Data, unit.DataNames, 1, items);
        unit.Data.resize(21, 0.0);
        unit.DataNames.resize(21);
        unit.Data.push_back(windings);
        unit.DataNames.emplace_back("Windings");
        unit.Data.push_back(comp.Data.back());
        unit.DataNames.emplace_back("RMS");
        for (const TWinding& w : layout.Windings) {
            const int step = w.End == TEnd::NextPhase ? 1 : 2;
            const int end = w.End == TEnd::StarPoint ? 0 : (p - 1 + (flip ? 3 - step : step)) % 3 + 1;
            for (const std::string& name :
                 {DrawnNodeName(comp, w.StartNode, p),
                  w.End == TEnd::StarPoint ? DrawnNodeName(comp, w.EndNode, 1) : DrawnNodeName(comp, w.StartNode, end)}) {
                TDrawnNode node;
                node.PhaseNames = {name};
                unit.Nodes.push_back(std::move(node));
            }
        }
        Units[static_cast<std::size_t>(p - 1)] = std::make_unique<TSolverSatTrafo>(run, unit, options);
    }
    Dynamic = true;
    HasEvents = true;
    Recorded = Output != 0;
}

TSolverSatTrafoBank::~TSolverSatTrafoBank() = default;

void TSolverSatTrafoBank::RegisterNodes(TNodeRefList& nodeList) {
    // The bank's terminals are its units': the descriptions and the node
    // helpers see the shared references.
    NodeRefs.clear();
    for (auto& u : Units) {
        u->RegisterNodes(nodeList);
        for (TNodeRef* r : u->NodeRefs)
            AddSharedRef(r);
    }
}

void TSolverSatTrafoBank::BindRows() {
    TSolverComp::BindRows();
    for (auto& u : Units)
        u->BindRows();
}

void TSolverSatTrafoBank::Interpolate(double fraction) {
    for (auto& u : Units)
        u->Interpolate(fraction);
}

void TSolverSatTrafoBank::Prepare() {
    for (auto& u : Units)
        u->Prepare();
}

bool TSolverSatTrafoBank::StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag) {
    bool source = false;
    for (auto& u : Units)
        source = u->StampPhasor(y, i, freq, flag) || source;
    return source;
}

void TSolverSatTrafoBank::InitFromPhasors(const TCVector& v, double omega, double dt) {
    for (auto& u : Units)
        u->InitFromPhasors(v, omega, dt);
}

int TSolverSatTrafoBank::TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) {
    int row = kNoRowChanged;
    for (auto& u : Units)
        row = std::min(row, u->TimeStep(first, pass, a, b, c, needIteration));
    return row;
}

void TSolverSatTrafoBank::AddEventElements(TSolverCompList& list) {
    for (auto& u : Units)
        u->AddEventElements(list);
}

void TSolverSatTrafoBank::RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double dt,
                                        uint8_t mode) {
    ClearRecord();
    if (Output == 0)
        return;
    for (auto& u : Units) {
        u->RecordOutputs(names, addNames, t, dt, mode);
        RecordBuffer().insert(RecordBuffer().end(), u->RecordBuffer().begin(), u->RecordBuffer().end());
    }
}

} // namespace rz::solver
