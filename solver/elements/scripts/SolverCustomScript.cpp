#include "solver/elements/scripts/SolverCustomScript.h"

#include "solver/SolverThread.h"

#include <algorithm>
#include <climits>
#include <sstream>
#include <utility>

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

std::string RecordTrimmed(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// "NAME" or "NAME[k]": the name and k (1 without brackets, 0 where the
// index is no whole number).
std::pair<std::string, int> RecordVariableOf(const std::string& text)
{
    const auto open = text.find('[');
    if (open == std::string::npos)
        return {RecordTrimmed(text), 1};
    const auto close = text.find(']', open);
    const std::string index = close == std::string::npos ? std::string() : RecordTrimmed(text.substr(open + 1, close - open - 1));
    int k = 0;
    if (!index.empty() && index.size() < 6 &&
        std::all_of(index.begin(), index.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        k = std::stoi(index);
    if (close == std::string::npos || !RecordTrimmed(text.substr(close + 1)).empty())
        k = 0;
    return {RecordTrimmed(text.substr(0, open)), k};
}

} // namespace

uint8_t ScriptRefKind(TScriptNodeKind kind)
{
    switch (kind) {
    // Only an output writes a signal: an input of either signal kind reads
    // the one of its name, whichever block or model writes it.
    case TScriptNodeKind::nkOutput: return 12;
    case TScriptNodeKind::nkTACS:
    case TScriptNodeKind::nkMODELS: return 7;
    case TScriptNodeKind::nkCurrent:
    case TScriptNodeKind::nkSwitchStatus:
    case TScriptNodeKind::nkSSI: return 5;
    case TScriptNodeKind::nkVoltage:
    case TScriptNodeKind::nkSSU: return 0;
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
        nodeSpans_.push_back({TrimmedUpper(node.Terminal), static_cast<int32_t>(InputKinds.size()),
                              static_cast<int32_t>(node.PhaseNames.size()), own == TScriptNodeKind::nkOutput});
        for (const std::string& phase : node.PhaseNames) {
            InputKinds.push_back(kind);
            AddOwnRef(std::make_unique<TNodeRef>(NodeName(phase), ScriptRefKind(kind), this, std::string{}, 1));
            if (own != TScriptNodeKind::nkOutput)
                ++InputCount;
        }
    }
    recordList_ = TrimmedUpper(RecordTrimmed(comp.RecordList));
    Recorded = !recordList_.empty();
}

void TSolverCustomScript::BindRows()
{
    TSolverComp::BindRows();
    for (const TNodeSpan& span : nodeSpans_) {
        for (int k = 0; k < span.Count; ++k) {
            const int pos = span.First + k;
            const TScriptNodeKind kind = InputKinds[static_cast<std::size_t>(pos)];
            if ((kind != TScriptNodeKind::nkTACS && kind != TScriptNodeKind::nkMODELS) || NodeIndex(pos) >= 0)
                continue;
            const std::string& signal = NodeRefs[static_cast<std::size_t>(pos)]->Name;
            throw ESolverError(Named() + ": its input " + span.Name + (span.Count > 1 ? "[" + std::to_string(k + 1) + "]" : "") +
                               " reads the signal " + (signal.empty() ? std::string("of no name") : signal) +
                               ", which no control block or model writes.");
        }
    }
}

void TSolverCustomScript::DropTerminalRecords()
{
    recordList_.clear();
    terminalRecords_.clear();
}

void TSolverCustomScript::resolveTerminalRecords()
{
    terminalRecords_.clear();
    if (recordList_.empty())
        return;
    std::string missing;
    std::istringstream in(recordList_);
    for (std::string line; std::getline(in, line);) {
        line = RecordTrimmed(line);
        if (line.empty())
            continue;
        const auto as = line.find(" AS ");
        const std::string variable = RecordTrimmed(line.substr(0, as));
        const std::string name = as == std::string::npos ? variable : RecordTrimmed(line.substr(as + 4));
        const auto record = RecordVariableOf(variable);
        const auto& node = record.first;
        const auto k = record.second;
        const auto span = std::find_if(nodeSpans_.begin(), nodeSpans_.end(), [&](const TNodeSpan& s) {
            return !s.Name.empty() && s.Name == node && k >= 1 && k <= s.Count;
        });
        if (span == nodeSpans_.end() || name.empty()) {
            missing += (missing.empty() ? "" : ", ") + variable;
            continue;
        }
        terminalRecords_.push_back({name, span->First + k - 1, span->Output});
    }
    if (missing.empty())
        return;
    // The model runs built in, not through its text: only what passes its
    // terminals is there to record.
    const std::string text = "The built-in solver runs the model of " + Named() +
                             " natively and records only its inputs and outputs; not recorded: " + missing + ".";
    LogLine(text);
    if (Thread && Thread->Sink)
        Thread->Sink->Message(text);
}

void TSolverCustomScript::RecordOutputs(std::vector<std::string>* names, bool addNames, double, double, uint8_t mode)
{
    if (terminalRecords_.empty()) {
        ClearRecord();
        return;
    }
    RecordBuffer().assign(terminalRecords_.size(), 0.0f);
    for (std::size_t i = 0; i < terminalRecords_.size(); ++i) {
        const TTerminalRecord& r = terminalRecords_[i];
        if (addNames && names)
            names->push_back("m: " + r.Name);
        if (mode > 1)
            continue;
        double x = 0;
        if (!r.Output) {
            x = GetInput(r.Position);
        } else if (const auto j = static_cast<std::size_t>(r.Position - InputCount); j < outputValues_.size()) {
            x = outputValues_[j];
        }
        RecordBuffer()[i] = static_cast<float>(x);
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
    outputValues_.assign(static_cast<std::size_t>(std::max(NodeCount() - InputCount, 0)), 0.0);
    resolveTerminalRecords();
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
    if (index >= 0 && static_cast<std::size_t>(index) < outputValues_.size())
        outputValues_[static_cast<std::size_t>(index)] = x;
    const int32_t row = NodeIndex(InputCount + index);
    if (row >= 0 && WorkSpace && WorkSpace->Signals)
        WorkSpace->Signals->SetValue(row, x);
}

} // namespace rz::solver
