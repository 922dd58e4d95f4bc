#include "solver/elements/scripts/SolverCustomScript.h"

#include <algorithm>
#include <climits>

namespace rz::solver {

namespace {

// Trimmed and cut to the six characters of a node name.
std::string NodeName(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, std::min<std::size_t>(e - b + 1, 6));
}

} // namespace

uint8_t ScriptRefKind(TScriptNodeKind kind)
{
    switch (kind) {
    case TScriptNodeKind::nkOutput:
    case TScriptNodeKind::nkMODELS: return 12;
    case TScriptNodeKind::nkCurrent:
    case TScriptNodeKind::nkSwitchStatus:
    case TScriptNodeKind::nkSSI: return 5;
    case TScriptNodeKind::nkVoltage:
    case TScriptNodeKind::nkSSU: return 0;
    case TScriptNodeKind::nkTACS: return 7;
    default: return 15;
    }
}

TSolverCustomScript::TSolverCustomScript(TRunContext& run, const TDrawnData& comp)
    : TSolverComp(run, comp, TBuildOptions{.AddNodes = false})
{
    for (const TDrawnNode& node : comp.Nodes) {
        const bool bound = node.Connected;
        const auto own = node.Kind <= static_cast<uint8_t>(TScriptNodeKind::nkDefault)
                             ? static_cast<TScriptNodeKind>(node.Kind)
                             : TScriptNodeKind::nkDefault;
        const TScriptNodeKind kind = bound ? own : TScriptNodeKind::nkDefault;
        for (const std::string& phase : node.PhaseNames) {
            InputKinds.push_back(kind);
            AddOwnRef(std::make_unique<TNodeRef>(NodeName(phase), ScriptRefKind(kind), this, std::string{}, 1));
            if (own != TScriptNodeKind::nkOutput)
                ++InputCount;
        }
    }
}

void TSolverCustomScript::Prepare()
{
    const double dt = WorkSpace ? WorkSpace->Dt : SampleDt;
    SampleDt = MinStep = MaxStep = dt;
    Decimation = 1;
    SubSteps = 1;
    Buffers = TRingBuffers{};
    ownedBuffers_.clear();
}

TRingBuffer& TSolverCustomScript::AddBuffer(int32_t size, double dt)
{
    ownedBuffers_.push_back(std::make_unique<TRingBuffer>(size, dt, Thread ? Thread->Sink : nullptr));
    Buffers.Add(ownedBuffers_.back().get());
    return *ownedBuffers_.back();
}

int TSolverCustomScript::TimeStep(bool, int, double, double, double, bool&)
{
    return kNoRowChanged;
}

double TSolverCustomScript::GetInput(int pos) const
{
    if (pos < 0 || pos >= static_cast<int>(InputKinds.size()) || !WorkSpace)
        return 0.0;
    const int32_t row = NodeIndex(pos);
    if (row < 0)
        return 0.0;
    switch (InputKinds[static_cast<std::size_t>(pos)]) {
    case TScriptNodeKind::nkCurrent:
    case TScriptNodeKind::nkVoltage: {
        const double now = WorkSpace->X ? WorkSpace->X->GetValue(row) : 0.0;
        if (SubSteps <= 1)
            return now;
        const double old = WorkSpace->XOld ? WorkSpace->XOld->GetValue(row) : 0.0;
        return now * Fraction + old * (1 - Fraction);
    }
    case TScriptNodeKind::nkSwitchStatus:
        return WorkSpace->Y && WorkSpace->Y->GetValue(row, row) < 1 ? 1.0 : 0.0;
    case TScriptNodeKind::nkTACS:
    case TScriptNodeKind::nkMODELS: return WorkSpace->Signals ? WorkSpace->Signals->GetValue(row) : 0.0;
    case TScriptNodeKind::nkSSU:
    case TScriptNodeKind::nkSSI: return WorkSpace->PhasorV ? NodeComplex(*WorkSpace->PhasorV, pos).Im : 0.0;
    default: return 0.0;
    }
}

void TSolverCustomScript::SetOutput(int index, double x)
{
    const int32_t row = NodeIndex(InputCount + index);
    if (row >= 0 && WorkSpace && WorkSpace->Signals)
        WorkSpace->Signals->SetValue(row, x);
}

} // namespace rz::solver
