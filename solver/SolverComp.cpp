#include "SolverComp.h"

#include "common/CardField.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace rz::solver {
namespace {

std::string CutName(std::string s) {
    const auto first = s.find_first_not_of(' ');
    const auto last = s.find_last_not_of(' ');
    s = first == std::string::npos ? std::string{} : s.substr(first, last - first + 1);
    if (s.size() > 6)
        s.resize(6);
    return s;
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

bool Plain(uint8_t kind) { return kind < 2 || kind == 5; }

} // namespace

TNodeRef::TNodeRef(std::string name, uint8_t kind, TSolverComp* comp, std::string name2, int32_t count)
    : Name(CutName(std::move(name))), Name2(CutName(std::move(name2))), Kind(kind), Count(count), Comp(comp) {
    if (Name.empty() && Name2.empty())
        Kind = 14;
}

void TNodeRefList::Reorder(const std::vector<int32_t>& order) {
    std::vector<char> seen(items_.size(), 0);
    if (order.size() != items_.size())
        throw std::invalid_argument("node order is not a permutation");
    for (int32_t i : order) {
        if (i < 0 || static_cast<std::size_t>(i) >= items_.size() || seen[static_cast<std::size_t>(i)])
            throw std::invalid_argument("node order is not a permutation");
        seen[static_cast<std::size_t>(i)] = 1;
    }
    std::vector<std::unique_ptr<TNodeRef>> sorted;
    sorted.reserve(items_.size());
    for (int32_t i : order)
        sorted.push_back(std::move(items_[static_cast<std::size_t>(i)]));
    items_ = std::move(sorted);
}

TSolverComp::TSolverComp(TRunContext& run) : Thread(&run), WorkSpace(run.WorkSpace) {}

TSolverComp::TSolverComp(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options)
    : DrawComp(comp.Comp), Thread(&run), WorkSpace(run.WorkSpace) {
    using enum TCompName;
    Kind = SupportNameToCompName(comp.SupportName);
    Id = comp.Id;
    Output = comp.Output;
    NumPhases = std::max(comp.NumPhases, 1);
    const std::string bare = BareSupportName(comp.SupportName);
    switch (Kind) {
    case cnACSOURCE:
    case cnACSRCMOD:
        if (comp.Data.size() >= 18 && std::trunc(comp.Data[17]) > 0)
            NumPhases = 3;
        break;
    case cnRLC3:
    case cnRLCY3:
    case cnRLCD3:
    case cnSWIT_3XT:
    case cnSWITCH_3:
        NumPhases = 3;
        break;
    case cnSATTRAFO:
        NumPhases = comp.SupportName == "SATTRAFO" ? 3 : 1;
        break;
    default:
        break;
    }
    if (comp.SupportName == "RLC_3")
        NumPhases = 3;
    switch (Kind) {
    case cnLINERL_2: case cnLINEPI_2: case cnLINEZU_2:
        NumPhases = 2;
        break;
    case cnLINERL_3: case cnLINERL3S: case cnLINEPI_3: case cnLINEPI3S: case cnPI_CAB3S: case cnLINEZT_3:
    case cnLINEZU_3:
        NumPhases = 3;
        break;
    case cnLINERL_4: case cnLINEPI_4:
        NumPhases = 4;
        break;
    case cnLINERL_5: case cnLINEPI_5:
        NumPhases = 5;
        break;
    case cnLINERL_6: case cnLINERL6S: case cnLINERL6N: case cnLINEPI_6: case cnLINEPI6S: case cnLINEZT_6:
    case cnLINEZT6N:
        NumPhases = 6;
        break;
    case cnLINEZT_9:
        NumPhases = 9;
        break;
    default:
        break;
    }
    DataString = comp.DataString;
    Phasors.assign(static_cast<std::size_t>(NumPhases), TComplex{});
    const int count = static_cast<int>(comp.Data.size());
    SetDataCount(count * std::max(options.DataFactor, 1));
    for (int i = 1; i <= count; ++i) {
        double x = comp.Data[static_cast<std::size_t>(i - 1)];
        if (options.ConvertUnits) {
            const std::string name = static_cast<std::size_t>(i) <= comp.DataNames.size() ? comp.DataNames[static_cast<std::size_t>(i - 1)] : std::string{};
            const bool beforeLastZero = count >= 2 && std::fabs(comp.Data[static_cast<std::size_t>(count - 2)]) <= 1e-12;
            const auto has = [&](const char* s) { return name.find(s) != std::string::npos; };
            if (has("XOPT") || (has("ZA") && beforeLastZero))
                x = run.Xopt > 0 ? x / (2 * std::numbers::pi * run.Xopt) : x / 1000;
            else if (has("COPT") || (has("ZB") && beforeLastZero))
                x = run.Copt > 0 ? x * 1e-6 / (2 * std::numbers::pi * run.Copt) : x * 1e-6;
        }
        SetData(i, x);
    }
    if ((Kind == cnIND_RP || Kind == cnCAP_RS) && DataCount() == 1)
        SetData(2, 0.0);
    const int nodes = static_cast<int>(comp.Nodes.size());
    if (options.AddNodes && (Kind != cnUnknown || options.NodesForAnyKind)) {
        if (options.LineTerminals) {
            const auto addWhere = [&](const char* a, const char* b) {
                for (int n = 1; n <= nodes; ++n) {
                    std::string t = comp.Nodes[static_cast<std::size_t>(n - 1)].Terminal;
                    for (char& ch : t)
                        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                    if (t.find(a) != std::string::npos || t.find(b) != std::string::npos)
                        AddNodeRefs(comp, n);
                }
            };
            addWhere("IN", "FROM");
            addWhere("OUT", "TO");
            for (TNodeRef* r : NodeRefs)
                r->Count = NodeCount();
        } else {
            for (int n = 1; n <= nodes; ++n)
                if (comp.Nodes[static_cast<std::size_t>(n - 1)].Enabled)
                    AddNodeRefs(comp, n);
        }
    }
    if (comp.HasNonlin && options.WithNonlin) {
        Points = comp.Points;
        NonlinType = comp.NonlinType;
    }
}

TSolverComp::~TSolverComp() = default;

double TSolverComp::GetData(int i) const { return i >= 1 && i <= DataCount() ? Data[static_cast<std::size_t>(i - 1)] : 0.0; }

void TSolverComp::SetData(int i, double x) {
    if (i < 1)
        return;
    if (i > DataCount())
        SetDataCount(i);
    Data[static_cast<std::size_t>(i - 1)] = x;
}

std::string TSolverComp::GetNodeName(int i) const {
    return i >= 1 && i <= NodeCount() ? NodeRefs[static_cast<std::size_t>(i - 1)]->Name : std::string{};
}

double TSolverComp::PointX(int i) const { return i >= 1 && i <= PointCount() ? Points[static_cast<std::size_t>(2 * i - 2)] : 0.0; }
double TSolverComp::PointY(int i) const { return i >= 1 && i <= PointCount() ? Points[static_cast<std::size_t>(2 * i - 1)] : 0.0; }

void TSolverComp::SetPointX(int i, double x) {
    if (i < 1)
        return;
    if (static_cast<int>(Points.size()) < 2 * i - 1)
        Points.resize(static_cast<std::size_t>(2 * i - 1), 0.0);
    Points[static_cast<std::size_t>(2 * i - 2)] = x;
}

void TSolverComp::SetPointY(int i, double y) {
    if (i < 1)
        return;
    if (static_cast<int>(Points.size()) < 2 * i)
        Points.resize(static_cast<std::size_t>(2 * i), 0.0);
    Points[static_cast<std::size_t>(2 * i - 1)] = y;
}

void TSolverComp::SetStateCount(int n) {
    State.resize(static_cast<std::size_t>(n), 0.0);
    OldState.resize(static_cast<std::size_t>(n), 0.0);
}

int32_t TSolverComp::NodeIndex(int i) const {
    return i >= 0 && i < NodeCount() ? NodeRefs[static_cast<std::size_t>(i)]->Index : -1;
}

double TSolverComp::NodeValue(const TVector& v, int i) const {
    const int32_t row = NodeIndex(i);
    return row < 0 ? 0.0 : v.GetValue(row);
}

double TSolverComp::NodeVoltageDiff(const TVector& v, int a, int b) const { return NodeValue(v, a) - NodeValue(v, b); }

TComplex TSolverComp::NodeComplex(const TCVector& v, int i) const {
    const int32_t row = NodeIndex(i);
    return row < 0 || static_cast<std::size_t>(row) >= v.size() ? TComplex{} : v[static_cast<std::size_t>(row)];
}

TComplex TSolverComp::NodeComplexDiff(const TCVector& v, int a, int b) const {
    return NodeComplex(v, a) - NodeComplex(v, b);
}

void TSolverComp::AddNodeRefs(const std::vector<std::string>& phaseNames) {
    for (const std::string& name : phaseNames)
        AddOwnRef(std::make_unique<TNodeRef>(name, 0, this, std::string{}, 1));
}

void TSolverComp::AddNodeRefs(const TDrawnData& comp, int node) {
    if (node >= 1 && node <= static_cast<int>(comp.Nodes.size()))
        AddNodeRefs(comp.Nodes[static_cast<std::size_t>(node - 1)].PhaseNames);
}

void TSolverComp::AddOwnRef(std::unique_ptr<TNodeRef> ref) {
    NodeRefs.push_back(ref.get());
    pending_.push_back(std::move(ref));
}

void TSolverComp::RegisterNodes(TNodeRefList& nodeList) {
    if (Kind == TCompName::cnUnknown)
        return;
    int merges = 0; // voltage-source rows merged so far: the phase in hand
    for (std::size_t pos = 0; pos < NodeRefs.size(); ++pos) {
        TNodeRef* r = NodeRefs[pos];
        const auto own = std::find_if(pending_.begin(), pending_.end(), [&](const auto& p) { return p.get() == r; });
        if (own == pending_.end())
            continue; // already shared
        TNodeRef* into = nullptr;
        for (int q = 0; q < nodeList.Count(); ++q) {
            TNodeRef* other = nodeList.Get(q);
            if (r->Kind == 5 && other->Kind == 3) {
                if (SameName(other->Name, r->Name) || SameName(other->Name2, r->Name)) {
                    into = other;
                    break;
                }
                continue;
            }
            if (r->Kind == 3 && other->Kind == 3) {
                const bool same = (SameName(other->Name, r->Name) && SameName(other->Name2, r->Name2)) ||
                                  (SameName(other->Name, r->Name2) && SameName(other->Name2, r->Name));
                if (same) {
                    LogLine("%%%%%Parallel switches between " + other->Name + " and " + other->Name2 +
                            ". Different state or forward resistance required.");
                    break;
                }
                continue;
            }
            if (r->Kind == 2 && other->Kind == 2) {
                if (SameName(other->Name, r->Name) && SameName(other->Name2, r->Name2)) {
                    other->Count += r->Count;
                    if (PhaseStartsBeforeZero(merges) && IsSinusoidal() && other->Comp && !other->Comp->IsSinusoidal())
                        other->Comp = this;
                    ++merges;
                    into = other;
                    break;
                }
                continue;
            }
            const bool outside = (r->Kind < 2 || r->Kind > 4) && (other->Kind < 2 || other->Kind > 4);
            if (outside && SameName(other->Name, r->Name) && SameName(other->Name2, r->Name2) &&
                Plain(r->Kind) == Plain(other->Kind) && !(r->Kind == 5 && other->Kind != 5)) {
                other->Count += r->Count;
                if (r->Kind < 2 || (r->Kind >= 6 && r->Kind <= 12))
                    other->Kind = std::max(other->Kind, r->Kind);
                into = other;
                break;
            }
        }
        if (into) {
            NodeRefs[pos] = into;
            pending_.erase(own);
        } else {
            if (r->Name.empty() && r->Name2.empty())
                r->Kind = 14;
            nodeList.Append(std::move(*own));
            pending_.erase(own);
        }
    }
}

void TSolverComp::Interpolate(double fraction) {
    const std::size_t n = std::min(State.size(), OldState.size());
    for (std::size_t i = 0; i < n; ++i)
        State[i] = fraction * State[i] + (1 - fraction) * OldState[i];
}

bool TSolverComp::StampPhasor(TCSparseMatrix&, TCVector&, double, bool) { return false; }
void TSolverComp::InitFromPhasors(const TCVector&, double, double) {}
int TSolverComp::TimeStep(bool, int, double, double, double, bool&) { return kNoRowChanged; }
bool TSolverComp::FindStateChange(TVector&, double, double, double) { return false; }
int TSolverComp::ChangeState(int, double, double) { return kNoRowChanged; }
void TSolverComp::RecordOutputs(std::vector<std::string>*, bool, double, double, uint8_t) { RecordBuffer.clear(); }
void TSolverComp::ReportPhasors(const TCVector&, double) {}

double TSolverComp::NodeFrequency(int i) const {
    int use = -1;
    if (i < 0) {
        for (int t = 0; t < NodeCount(); ++t)
            if (NodeIndex(t) >= 0) {
                use = t;
                break;
            }
    } else {
        use = i;
        if (NodeIndex(use) < 0)
            use = i + NumPhases;
        if (NodeIndex(use) < 0)
            use = -1;
    }
    const int subnet = use >= 0 ? NodeRefs[static_cast<std::size_t>(use)]->Subnet : 0;
    return WorkSpace ? WorkSpace->Frequencies.GetValue(subnet) : 0.0;
}

void TSolverComp::RecordBranchOutput(int& n, int terminal, double current, double voltage, double dt,
                                     std::vector<std::string>* names, bool addNames, bool phasor) {
    int k = Output;
    if (phasor && k > 3)
        k = 3;
    const std::string name = GetNodeName(terminal) + "-" + GetNodeName(terminal + NumPhases);
    const auto grow = [&] {
        if (addNames && RecordBuffer.size() < static_cast<std::size_t>(n + 1))
            RecordBuffer.resize(static_cast<std::size_t>(n + 1), 0.0f);
    };
    const auto name2 = [&](const char* p) {
        if (addNames && names)
            names->push_back(p + name);
    };
    const auto at = [&](int j) -> float& { return RecordBuffer.at(static_cast<std::size_t>(j)); };
    switch (k) {
    case 1:
        grow();
        name2("i: ");
        at(n) = static_cast<float>(current);
        break;
    case 2:
        grow();
        name2("v: ");
        at(n) = static_cast<float>(voltage);
        break;
    case 3:
        ++n;
        grow();
        name2("i: ");
        name2("v: ");
        at(n - 1) = static_cast<float>(current);
        at(n) = static_cast<float>(voltage);
        break;
    case 4: {
        ++n;
        grow();
        name2("p: ");
        name2("e: ");
        const double p = current * voltage;
        const int every = Thread ? Thread->PlotEvery : 1;
        at(n) = static_cast<float>(at(n) + p * every * dt);
        at(n - 1) = static_cast<float>(p);
        break;
    }
    default:
        break;
    }
}

void TSolverComp::LogLine(const std::string& text) {
    if (Thread) {
        Thread->Log += text;
        Thread->Log += "\r\n";
    }
}

void TSolverComp::Fail(const std::string& what) const {
    throw ESolverError(what + " in element " + std::string(CompNameText(Kind)) + (Id.empty() ? "" : " " + Id));
}

void TSolverComp::WriteDescription() {
    LogLine(std::string(ClassName()) + "." + std::string(CompNameText(Kind)) + " created.");
    std::string nodes = "  NODES:";
    for (const TNodeRef* r : NodeRefs) {
        std::string name = r->Name.empty() ? std::string("TERRA") : r->Name;
        name.resize(std::max<std::size_t>(name.size(), 6), ' ');
        nodes += name;
    }
    LogLine(nodes);
    std::string data = "  DATA: ";
    for (double x : Data)
        data += cardfield::CardReal(8, false, true, x);
    LogLine(data);
}

void TSolverComp::WriteBranchPhasors(const TCVector& v, TComplex currentK, TComplex currentM, int k, int m) {
    const auto num = [](double x) { return cardfield::CardReal(12, false, false, x); };
    const auto deg = [](TComplex z) { return CArg(z) * 180.0 / std::numbers::pi; };
    const auto busName = [&](int t) {
        const std::string name = t >= 0 && t < NodeCount() ? NodeRefs[static_cast<std::size_t>(t)]->Name : std::string{};
        return name.find_first_not_of(' ') == std::string::npos ? std::string("TERRA ") : name;
    };
    const TComplex vk = NodeComplex(v, k);
    const TComplex vm = NodeComplex(v, m);
    const TComplex sk = vk * TComplex{currentK.Re, -currentK.Im};
    const TComplex sm = vm * TComplex{currentM.Re, -currentM.Im};
    const std::string gap(4, ' ');
    const std::string pad22(22, ' ');
    LogLine(" " + busName(k) + std::string(15, ' ') + num(vk.Re) + gap + num(CAbs(vk)) + gap + num(currentK.Re) + gap +
            num(CAbs(currentK)) + gap + num(sk.Re) + gap + num(sk.Re + sm.Re));
    LogLine(pad22 + num(vk.Im) + gap + num(deg(vk)) + gap + num(currentK.Im) + gap + num(deg(currentK)) + "  " +
            num(sk.Im) + gap + num(sk.Im + sm.Im));
    LogLine("");
    LogLine(std::string(12, ' ') + busName(m) + gap + num(vm.Re) + gap + num(CAbs(vm)) + gap + num(currentM.Re) + gap +
            num(CAbs(currentM)) + gap + num(sm.Re) + gap + num(sk.Re + sm.Re));
    LogLine(pad22 + num(vm.Im) + gap + num(deg(vm)) + gap + num(currentM.Im) + gap + num(deg(currentM)) + gap +
            num(sm.Im) + gap + num(sk.Im + sm.Im));
}

} // namespace rz::solver
