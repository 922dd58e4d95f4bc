#include "SolverThread.h"

#include "common/ComponentName.h"
#include "common/CardField.h"
#include "numerics/FillReducingOrder.h"
#include "numerics/NumberText.h"
#include "solver/elements/SolverBranch.h"
#include "solver/elements/SolverSource.h"
#include "solver/elements/SolverSwitch.h"
#include "solver/elements/scripts/SolverCustomScript.h"
#include "solver/tacs/TacsSources.h"
#include "solver/elements/machines/SolverSM.h"
#include "solver/elements/machines/SolverMultiMass.h"
#include "solver/elements/machines/SolverUM.h"
#include "solver/ElementMath.h"
#include "solver/Stamps.h"
#include "solver/SteadyState.h"
#include "solver/TopologyCheck.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <typeinfo>
#include <stdexcept>
#include <utility>

namespace rz::solver {
namespace {

constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

bool IsNetworkKind(uint8_t kind) { return kind <= 4; }
bool IsControlKind(uint8_t kind) { return kind >= 8 && kind <= 12; }

std::tm LocalDate(std::time_t now) {
    if (now == 0)
        now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm;
}

// The first two terminal names of two machines (the first alone for a
// machine of one terminal) are equal as written.
bool SameMachineTerminals(const TSolverComp& other, const TSolverComp& own) {
    const int n = std::min(own.NodeCount(), 2);
    if (n == 0 || other.NodeCount() < n)
        return false;
    for (int i = 1; i <= n; ++i)
        if (other.GetNodeName(i) != own.GetNodeName(i))
            return false;
    return true;
}

} // namespace

uint16_t TElementClasses::Of(const TSolverComp& e) {
    const std::type_info* type = &typeid(e);
    for (const auto& [known, bits] : known_)
        if (known == type)
            return bits;
    auto* c = const_cast<TSolverComp*>(&e);
    uint16_t bits = 0;
    bits |= dynamic_cast<TSolverLoadFlowBus*>(c) ? TElementClasses::kLoadFlowBus : 0;
    bits |= dynamic_cast<TSolverCustomScript*>(c) ? TElementClasses::kScript : 0;
    bits |= dynamic_cast<TSolverTACS*>(c) ? TElementClasses::kControl : 0;
    bits |= dynamic_cast<TSolverMultiMass*>(c) ? TElementClasses::kShaft : 0;
    bits |= dynamic_cast<TSolverSM*>(c) ? TElementClasses::kSM : 0;
    bits |= dynamic_cast<TSolverUM*>(c) ? TElementClasses::kUM : 0;
    bits |= dynamic_cast<TSolverSwitch*>(c) ? TElementClasses::kSwitch : 0;
    bits |= dynamic_cast<TSolverSource*>(c) ? TElementClasses::kSource : 0;
    bits |= dynamic_cast<TLineHistory*>(c) ? TElementClasses::kLineHistory : 0;
    known_.emplace_back(type, bits);
    return bits;
}

std::string GeneralFloat(double x) {
    return numtext::Number(x, {15, true});
}

TSolverThread::TSolverThread(const TRunSettings& settings, std::string fileName, int runNo)
    : TRunNetwork(settings), FileName(std::move(fileName)), RunNo(runNo),
      started_(std::chrono::steady_clock::now()) {
    run_.Sink = this;
    run_.StopRequested = [this] { return Terminated(); };
    if (Settings.IPLOT < 1)
        Settings.IPLOT = 1;
    // A step that is not a positive number would give a non-finite matrix.
    if (!(Settings.Timestep > 0) || !std::isfinite(Settings.Timestep))
        throw ESolverError("The time step " + GeneralFloat(Settings.Timestep) + " is not a positive number.");
    if (!(Settings.Tmax >= 0) || !std::isfinite(Settings.Tmax) || Settings.Tmax / Settings.Timestep > 2e9)
        throw ESolverError("The end time " + GeneralFloat(Settings.Tmax) + " does not fit the time step " +
                           GeneralFloat(Settings.Timestep) + ".");
    Dt = Settings.Timestep;
    TMax = Settings.Tmax;
    Omega = Settings.SysFreq * 2 * std::numbers::pi;
    WorkSpace.Frequencies.SetValue(0, Settings.SysFreq);
    WorkSpace.SysFreq = Settings.SysFreq;
    WorkSpace.Dt = Dt;
    WorkSpace.TMax = TMax;
    run_.WorkSpace = &WorkSpace;
    run_.InternalNodeCounter = 0;
    run_.Xopt = Settings.Xopt;
    run_.Copt = Settings.Copt;
    run_.PlotEvery = Settings.IPLOT;
    run_.RunCount = std::max(Settings.RunCount, 1);
    run_.SwitchRes = Settings.SwitchRes;
    run_.Interpolate = Settings.Interpolate;
    run_.PrintSwitchTimes = Settings.PrintSwitchTimes;
    run_.PrintNonlinTimes = Settings.PrintNonlinTimes;
    run_.ResultFolder = std::filesystem::path(FileName).parent_path().string();
    run_.ForeignLibraryFolder = Settings.ForeignLibraryFolder;
}

TSolverThread::~TSolverThread() {
    Terminate();
    if (worker_.joinable())
        worker_.join();
}

void TSolverThread::AddElement(std::unique_ptr<TSolverComp> element) {
    TSolverComp* e = element.get();
    owned_.push_back(std::move(element));
    const uint16_t bits = Classes.Of(*e);
    if (bits & TElementClasses::kLoadFlowBus) {
        loadFlow_.push_back(e);
        LoadFlowElements.Add(e);
    } else if (bits & TElementClasses::kScript) {
        ScriptElements.Add(e);
        // A script that stamps the network (a Norton type-94 model) also
        // takes part in the network step.
        if (e->Dynamic)
            dynamic_.push_back(e);
    } else if (auto* block = bits & TElementClasses::kControl ? dynamic_cast<TSolverTACS*>(e) : nullptr) {
        switch (block->StepGroup) {
        case 0: ControlList0.Add(e); break;
        case 1: ControlList1.Add(e); break;
        case 3: ControlList3.Add(e); break;
        default: ControlList2.Add(e); break;
        }
    } else if (bits & TElementClasses::kShaft) {
        shafts_.push_back(e);
    } else if (e->Dynamic) {
        // A machine in parallel operation stands behind the source of the
        // first earlier machine on the same terminals.
        if (auto* sm = bits & TElementClasses::kSM ? dynamic_cast<TSolverSM*>(e) : nullptr; sm && sm->ParallelOperation())
            for (TSolverComp* other : dynamic_)
                if ((Classes.Of(*other) & TElementClasses::kSM) && SameMachineTerminals(*other, *e)) {
                    e->Linked = other;
                    break;
                }
        dynamic_.push_back(e);
    } else {
        Elements.Add(e);
    }
    if (e->HasEvents)
        e->AddEventElements(EventElements);
    if (e->Compensated)
        CompensatedElements.Add(e);
    // A synchronous machine's source stands on a predicted current.
    if (bits & TElementClasses::kSM)
        ports_.Add(e);
    if (e->Recorded)
        RecordedElements.Add(e);
    if (e->Kind == TCompName::cnIND_I0 || e->Kind == TCompName::cnCAP_U0)
        InitialValueElements.Add(e);
}

void TSolverThread::LinkLoadFlowBuses() {
    for (TSolverComp* l : loadFlow_) {
        const auto* bus = static_cast<TSolverLoadFlowBus*>(l);
        if (bus->OwnSource || bus->NodeRefs.empty())
            continue;
        for (TSolverComp* e : dynamic_) {
            const uint16_t bits = Classes.Of(*e);
            if (!(bits & (TElementClasses::kSource | TElementClasses::kUM | TElementClasses::kSM)))
                continue;
            const auto* source = dynamic_cast<const TSolverSource*>(e);
            const auto* um = dynamic_cast<const TSolverUM*>(e);
            const bool machine = (bits & TElementClasses::kSM) || (um && um->MachineType == 1);
            if (!(machine || (source && source->IsVoltageSource())) || e->NodeRefs.empty())
                continue;
            if (e->NodeRefs.front()->Name == l->NodeRefs.front()->Name) {
                l->Linked = e;
                e->LoadFlowRole = l->NonlinType == 0 ? 1 : 2;
            }
        }
        // A voltage or angle bus acts through a source: without its own and
        // without one to link it would hold nothing at its node.
        if (l->NonlinType != 0 && !l->Linked)
            throw ESolverError(l->Named() + " at node " + l->NodeRefs.front()->Name +
                               ": its data item 4 Own = 0 asks for a voltage source or a machine at its node to "
                               "link, and none stands there; set Own to 1 or draw one there.");
    }
}

void TSolverThread::LinkShafts() {
    for (TSolverComp* s : shafts_) {
        auto* shaft = static_cast<TSolverMultiMass*>(s);
        for (TSolverComp* e : dynamic_)
            if (auto* um = Classes.Of(*e) & TElementClasses::kUM ? dynamic_cast<TSolverUM*>(e) : nullptr;
                um && !um->ShaftNode().empty() && um->ShaftNode() == shaft->ShaftNode()) {
                shaft->Link(um);
                um->MultiMass = shaft;
            }
    }
    // A machine off every shaft, or several on one, would keep its speed
    // and angle for the whole run: the set-up stops instead.
    const auto id = [](const TSolverComp& c) { return common::IdOrNoId(c.Id); };
    for (TSolverComp* e : dynamic_)
        if (auto* um = Classes.Of(*e) & TElementClasses::kUM ? dynamic_cast<TSolverUM*>(e) : nullptr; um && !um->MultiMass)
            throw ESolverError("Universal machine " + id(*um) + " at node " + um->GetNodeName(1) + ": " +
                               (um->ShaftNode().empty() ? std::string("its shaft node has no name")
                                                        : "no multi-mass shaft has its shaft node " + um->ShaftNode()) +
                               ".");
    for (TSolverComp* s : shafts_) {
        const auto* shaft = static_cast<TSolverMultiMass*>(s);
        if (shaft->LinkedMachines.size() < 2)
            continue;
        std::string machines;
        for (const TSolverUM* m : shaft->LinkedMachines)
            machines += (machines.empty() ? "" : ", ") + id(*m);
        throw ESolverError("Multi-mass shaft " + id(*shaft) + " at node " + shaft->ShaftNode() +
                           " carries the universal machines " + machines +
                           "; the built-in solver runs one machine on a shaft.");
    }
}

void TSolverThread::LinkStudySwitches() {
    for (TSolverComp* e : dynamic_) {
        auto* slave = Classes.Of(*e) & TElementClasses::kSwitch ? dynamic_cast<TSolverSwitch*>(e) : nullptr;
        if (!slave || !slave->IsSlave())
            continue;
        for (TSolverComp* m : dynamic_) {
            const auto* master = Classes.Of(*m) & TElementClasses::kSwitch ? dynamic_cast<const TSolverSwitch*>(m) : nullptr;
            if (master && master != slave && master->StudySwitch() &&
                FoldNodeName(master->GetNodeName(1)) == slave->MasterFrom() &&
                FoldNodeName(master->GetNodeName(2)) == slave->MasterTo()) {
                slave->Linked = m;
                break;
            }
        }
    }
}

void TSolverThread::LinkMachineVariables() {
    const auto id = [](const TSolverComp& c) { return common::IdOrNoId(c.Id); };
    for (int i = 0; i < ControlList2.Count(); ++i) {
        auto* block = dynamic_cast<TSolverTACS*>(ControlList2.Get(i));
        if (!block || !block->ReadsMachineVariables())
            continue;
        const std::string name = "Control block " + id(*block) + " (DREL_OUT)";
        for (int p = 0; p < block->NodeCount(); ++p) {
            const std::string node = block->GetNodeName(p + 1);
            if (node.empty())
                continue;
            if (block->ReadsUniversalMachine()) {
                const int number = block->UniversalMachineNumber();
                const int variable = block->UniversalMachineVariable();
                if (variable < 0 || variable >= TSolverUM::kVariableCount)
                    throw ESolverError(name + " reads variable " + std::to_string(variable) +
                                       " of a universal machine, which has no such variable.");
                const TSolverUM* machine = nullptr;
                for (TSolverComp* e : dynamic_)
                    if (auto* um = dynamic_cast<TSolverUM*>(e); um && um->MachineNo == number)
                        machine = um;
                if (!machine)
                    throw ESolverError(name + " reads " + TSolverUM::VariableName(variable) +
                                       " of universal machine " + std::to_string(number) +
                                       ", which the circuit does not hold.");
                block->LinkMachineVariable(p, machine, variable);
                continue;
            }
            const TSolverSM* machine = nullptr;
            int code = 0;
            for (TSolverComp* e : dynamic_)
                if (auto* sm = dynamic_cast<TSolverSM*>(e); sm && !machine)
                    for (const auto& [output, kind] : sm->ControlOutputs())
                        if (output == FoldNodeName(node)) {
                            machine = sm;
                            code = kind;
                            break;
                        }
            if (!machine)
                throw ESolverError(name + " reads the internal variable at node " + node +
                                   ", which no output node of a synchronous machine of the circuit has.");
            block->LinkMachineVariable(p, machine, code);
        }
    }
}

void TSolverThread::AddMachineRows() {
    for (TSolverComp* e : dynamic_) {
        const uint16_t bits = Classes.Of(*e);
        if (auto* sm = bits & TElementClasses::kSM ? dynamic_cast<TSolverSM*>(e) : nullptr)
            sm->AddExtraNodeRefs();
        else if (auto* um = bits & TElementClasses::kUM ? dynamic_cast<TSolverUM*>(e) : nullptr)
            um->AddExtraNodeRefs();
    }
    // Machines in parallel operation that share one source take their
    // shares of its power, the partner as well as the linked machine.
    for (TSolverComp* e : dynamic_) {
        auto* sm = Classes.Of(*e) & TElementClasses::kSM ? dynamic_cast<TSolverSM*>(e) : nullptr;
        auto* partner = sm ? dynamic_cast<TSolverSM*>(sm->Linked) : nullptr;
        if (!partner || !sm->HasExtraRows() || !partner->HasExtraRows() ||
            sm->NodeRefs.back() != partner->NodeRefs.back())
            continue;
        for (TSolverSM* m : {sm, partner})
            if (m->ParallelOperation())
                m->UseParallelShares();
    }
}

void TSolverThread::NumberMachineRows() {
    // The machines' extra rows were numbered with the other rows of kind 4;
    // a machine that shares its partner's takes the partner's first row.
    for (int i = 0; i < NetworkElements.Count(); ++i) {
        TSolverComp* e = NetworkElements.Get(i);
        auto* sm = Classes.Of(*e) & TElementClasses::kSM ? dynamic_cast<TSolverSM*>(e) : nullptr;
        if (!sm || sm->LoadFlowRole == 1 || !sm->HasExtraRows())
            continue;
        sm->ExtraRow = sm->NodeIndex(sm->NodeCount() - 3);
    }
}

void TSolverThread::Build() {
    // Control blocks name the special signals as nodes; a run without
    // blocks has none.
    if (ControlList0.Count() + ControlList1.Count() + ControlList2.Count() + ControlList3.Count() > 0)
        for (auto& source : CreateTacsSources(run_))
            AddElement(std::move(source));
    LinkShafts();
    LinkLoadFlowBuses();
    LinkStudySwitches();
    LinkMachineVariables();
    AddMachineRows();
    // Step order: static elements first, they take part in the first step
    // only; the shafts after their machines, which initialise them.
    StaticCount = Elements.Count();
    for (TSolverComp* e : dynamic_)
        Elements.Add(e);
    for (TSolverComp* e : shafts_)
        Elements.Add(e);
    for (TSolverComp* e : loadFlow_)
        Elements.Add(e);
    // The step order holds them from here on; a large circuit's list of its
    // dynamic elements would only stand beside it.
    dynamic_ = {};
    for (int i = 0; i < Elements.Count(); ++i)
        NetworkElements.Add(Elements.Get(i));
    for (int i = StaticCount; i < NetworkElements.Count(); ++i) {
        TSolverComp* e = NetworkElements.Get(i);
        if (Classes.Of(*e) & TElementClasses::kLineHistory)
            histories_.push_back(dynamic_cast<TLineHistory*>(e));
    }
    for (const TSolverCompList* list : {&ControlList2, &ControlList0, &ControlList1, &ControlList3, &ScriptElements})
        for (int i = 0; i < list->Count(); ++i)
            if (list != &ScriptElements || !list->Get(i)->Dynamic) // those stand among the network's
                Elements.Add(list->Get(i));

    TSolverCustomScript::BindToSignals(Elements);
    for (int i = 0; i < Elements.Count(); ++i)
        Elements.Get(i)->RegisterNodes(NodeList);
    // The numbering's tables take the room of the name index and of the
    // references merged away.
    NodeList.ForgetNames();
    run_.Refs.DropMerged();
    SortAndNumberNodes();
    for (int i = 0; i < Elements.Count(); ++i)
        Elements.Get(i)->BindRows();

    BranchNodeCount = Kind0Count + Kind1Count;
    ExtraRows = SourceRows + SwitchRows;
    NetDim = BranchNodeCount + SourceRows + SwitchRows;
    PhasorDim = NetDim + PhasorOnlyRows;

    // The network matrices hold the entries the elements' stamps make: a
    // diagonal per row and the couplings among each element's terminals.
    // The matrices take room in proportion to what they are given, so they
    // are given what they will hold; they grow should an element stamp more.
    const auto capacity = [](int32_t n) { return std::max<int32_t>(20 * n, 20); };
    const auto entries = [&](int32_t n) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{n} + 2 * couplings_, 20, int64_t{20} * std::max(n, 1)));
    };
    PhasorY = std::make_unique<TCSparseMatrix>(PhasorDim, PhasorDim, entries(PhasorDim), this, this);
    PhasorI.assign(static_cast<std::size_t>(PhasorDim), TComplex{});
    PhasorV.assign(static_cast<std::size_t>(PhasorDim), TComplex{});
    Y = std::make_unique<TSparseMatrix>(NetDim, NetDim, entries(NetDim), this);
    B.SetSize(NetDim, false);
    X.SetSize(NetDim, false);
    XOld.SetSize(NetDim, false);
    Signals.SetSize(SignalCount, false);
    SignalsOld.SetSize(SignalCount, false);
    ControlOut.SetSize(SignalCount - Kind12Count, false);
    control_ = std::make_unique<TControlSolve>(TControlGroups{ControlList0, ControlList1, ControlList2, ControlList3},
                                               WorkSpace, ControlDim, *this);
    ControlMatrix = std::make_unique<TSparseMatrix>(ControlDim, ControlDim, capacity(ControlDim), &control_->RowNames());
    ControlB.SetSize(ControlDim, false);
    WorkSpace.X = &X;
    WorkSpace.B = &B;
    WorkSpace.XOld = &XOld;
    WorkSpace.Signals = &Signals;
    WorkSpace.SignalsOld = &SignalsOld;
    WorkSpace.ControlB = &ControlB;
    WorkSpace.ControlOut = &ControlOut;
    WorkSpace.PhasorI = &PhasorI;
    WorkSpace.PhasorV = &PhasorV;
    WorkSpace.Y = Y.get();
    WorkSpace.ControlMatrix = ControlMatrix.get();
    WorkSpace.PhasorY = PhasorY.get();

    const std::tm date = LocalDate(Settings.Now);
    Line("Rorazod Solver " + std::string(kMonths[date.tm_mon]) + ", " + std::to_string(date.tm_mday) + ", " +
            std::to_string(date.tm_year + 1900) + ". Solving " + FileName);
    Line("Number of branch nodes:" + std::to_string(BranchNodeCount) + ". Number of voltage soures: " +
            std::to_string(SourceRows) + ". Number of Switches: " + std::to_string(SwitchRows));
    Line("Total dimension:" + std::to_string(NetDim));
    // The descriptions of a large circuit make megabytes of log, and the
    // phasor report as many again; room for both at once spares the copies
    // of a growing text, which would stand beside it in memory for a while.
    std::size_t descriptions = 0;
    for (int i = 0; i < Elements.Count(); ++i) {
        const TSolverComp* e = Elements.Get(i);
        descriptions +=
            64 + 8 * static_cast<std::size_t>(e->DataCount()) + 6 * static_cast<std::size_t>(e->NodeCount());
    }
    if (Settings.SimType == 0 && Settings.KSSOUT == 1)
        descriptions += TSteadyState::ReportSize(NetworkElements) + 4096;
    // A log handed on as it grows holds about a chunk at a time.
    run_.Log.reserve(run_.Log.size() + (LogSink ? std::min(descriptions, LogChunk + 4096) : descriptions));
    for (int i = 0; i < Elements.Count(); ++i) {
        Elements.Get(i)->WriteDescription();
        Elements.Get(i)->Prepare();
        FlushLog();
    }
    // A load flow's settings are refused before the run, by name.
    if (LoadFlowElements.Count() > 0)
        if (const std::string why = LoadFlowSettingsProblem(Settings); !why.empty())
            throw ESolverError(why);
    guard_ = std::make_unique<TEnergyGuard>(NetworkElements);
    topology_ = std::make_unique<TTopologyCheck>(NetworkElements, EventElements, BranchNodeCount);
    topology_->CheckStart();
    CheckResultMemory();
}

std::string LoadFlowSettingsProblem(const TRunSettings& s) {
    if (s.FlowIterations < 1)
        return "The load-flow setting NITERA is " + std::to_string(s.FlowIterations) +
               ": the load flow would make no iteration. Give the most iterations it may make (Simulation settings, "
               "Load flow; 500 is usual).";
    for (const auto& [name, value] :
         {std::pair{"RALCHK", s.FlowRalchk}, std::pair{"CFITEV", s.FlowCfitev}, std::pair{"CFITEA", s.FlowCfitea}})
        if (!(value > 0) || !std::isfinite(value))
            return std::string("The load-flow setting ") + name + " is " + GeneralFloat(value) +
                   ": a load flow's tolerance is a number above 0 (Simulation settings, Load flow).";
    return {};
}

void TSolverThread::CheckResultMemory() {
    // The run's first recording starts every element's buffer afresh, so a
    // recording made now only to count the values leaves nothing behind.
    std::vector<std::string> names;
    uint64_t values = 0;
    for (int e = 0; e < RecordedElements.Count(); ++e) {
        TSolverComp* c = RecordedElements.Get(e);
        c->RecordOutputs(&names, true, 0, Dt, 0);
        values += c->RecordBuffer().size();
        c->ClearRecord();
    }
    uint64_t rows = 0;
    uint64_t timings = 0;
    if (Settings.SimType == 1) {
        // Settings that give no frequency fail the scan itself, with its own message.
        try {
            rows = ScanFrequencies(Settings).size();
        } catch (const ESolverError&) {
            return;
        }
        values *= static_cast<uint64_t>(ScanValuesPerOutput(Settings.Output));
        timings = rows;
    } else {
        const auto steps = static_cast<uint64_t>(std::max(RoundHalfEven(TMax / Dt), 0));
        rows = static_cast<uint64_t>(std::max(RoundHalfEven(TMax / Dt / Settings.IPLOT), 0)) + 1;
        timings = Settings.ShowDebugWindow && Settings.StepTimings ? steps + 2 : 2;
    }
    if (const std::string why = PlotFileSizeProblem(rows, values); !why.empty())
        throw ESolverError(why);
    // Rows that go only to a sink take one row's memory.
    if (!Settings.KeepResults)
        rows = 0;
    const uint64_t budget = Settings.MemoryBudget ? Settings.MemoryBudget : AvailableMemory();
    if (const std::string why = ResultMemoryProblem(rows, values, timings, budget); !why.empty())
        throw ESolverError(why);
}

namespace {

// A size beside the limit it passes, with as many decimals as it takes to
// tell them apart (to the byte at most): one decimal alone shows a size
// just past a limit as the limit itself.
std::pair<std::string, std::string> ByteSizes(double size, double limit) {
    for (int decimals = 1;; ++decimals) {
        std::string a = ByteSize(size, decimals), b = ByteSize(limit, decimals);
        if (a != b || decimals >= 9)
            return {a, b};
    }
}

// A number from a one-value file of the kernel's; false when there is none
// ("max" and a missing file alike).
bool ReadNumberFile(const char* path, uint64_t& value) {
    std::ifstream f(path);
    return static_cast<bool>(f >> value);
}

} // namespace

uint64_t AvailableMemory() {
    uint64_t free = std::numeric_limits<uint64_t>::max();
    std::ifstream meminfo("/proc/meminfo");
    bool found = false;
    for (std::string key; meminfo >> key;) {
        uint64_t kb = 0;
        if (!(meminfo >> kb))
            break;
        if (key == "MemAvailable:") {
            free = kb * 1024;
            found = true;
            break;
        }
        meminfo.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    if (!found) {
        const long pages = ::sysconf(_SC_AVPHYS_PAGES);
        const long size = ::sysconf(_SC_PAGESIZE);
        if (pages > 0 && size > 0)
            free = static_cast<uint64_t>(pages) * static_cast<uint64_t>(size);
    }
    // A container's own limit is met long before the machine's.
    uint64_t limit = 0;
    uint64_t used = 0;
    if (ReadNumberFile("/sys/fs/cgroup/memory.max", limit) && ReadNumberFile("/sys/fs/cgroup/memory.current", used))
        free = std::min(free, limit > used ? limit - used : 0);
    return free;
}

std::string ResultMemoryProblem(uint64_t rows, uint64_t values, uint64_t timings, uint64_t budget) {
    const double bytes = 4.0 * static_cast<double>(rows) * static_cast<double>(values) + 8.0 * static_cast<double>(timings);
    if (bytes <= static_cast<double>(budget))
        return {};
    std::string what = std::to_string(rows) + " recorded rows of " + std::to_string(values) + " values";
    if (timings > 2)
        what += " and " + std::to_string(timings) + " step timings";
    const auto [need, free] = ByteSizes(bytes, static_cast<double>(budget));
    return "The results of this run would take " + need + " of memory (" + what + "), more than the " + free +
           " free. Shorten Tmax, record fewer points (a larger IPLOT) or fewer outputs.";
}

std::string PlotFileSizeProblem(uint64_t rows, uint64_t values) {
    // The header gives the position behind the data as a 32-bit number, and
    // one name record stands before the data for every value.
    const double end = 81.0 + 16.0 * static_cast<double>(values) +
                       4.0 * (static_cast<double>(values) + 1) * static_cast<double>(rows);
    constexpr double kMost = 2147483647.0;
    if (end <= kMost)
        return {};
    // The file ends on the byte before that position.
    const auto [size, most] = ByteSizes(end - 1, kMost - 1);
    return "The plot file of this run would take " + size + " (" + std::to_string(rows) + " recorded rows of " +
           std::to_string(values) + " values), more than the " + most +
           " its format can hold. Shorten Tmax, record fewer points (a larger IPLOT) or fewer outputs.";
}

void TSolverThread::WriteString(std::string_view text) {
    run_.Log += text;
    NoteWarning(text);
}

void TSolverThread::NoteWarning(std::string_view text) {
    // A zero pivot comes back at every refactoring; the listing keeps each
    // one, a console wants each text once, and a bounded number of them.
    constexpr std::size_t kMostWarnings = 100;
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.empty() || Warnings.size() >= kMostWarnings || !noted_.insert(line).second)
        return;
    // A zero pivot's line names its node: what the user drew there is
    // named beside it.
    constexpr std::string_view kPivot = "###WARNING. Pivot element is zero at node ";
    if (line.starts_with(kPivot)) {
        const std::size_t end = line.find('.', kPivot.size());
        if (end != std::string::npos) {
            const std::string at = ComponentsAtNode(std::string_view(line).substr(kPivot.size(), end - kPivot.size()));
            if (!at.empty())
                line += " (on the node: " + at + ")";
        }
    }
    Warnings.push_back(std::move(line));
}

std::string TSolverThread::ComponentsAtNode(std::string_view name) const {
    constexpr int kNamed = 4;
    const std::string key = FoldNodeName(name);
    std::vector<std::string> named;
    int more = 0;
    for (int e = 0; e < Elements.Count(); ++e) {
        const TSolverComp* c = Elements.Get(e);
        // The inner parts of a larger element are named by that element.
        if (c->Kind == TCompName::cnUnknown && c->Id.empty())
            continue;
        const bool on = std::any_of(c->NodeRefs.begin(), c->NodeRefs.end(), [&](const TNodeRef* r) {
            return !r->Name.empty() && FoldNodeName(r->Name) == key;
        });
        if (!on)
            continue;
        std::string n = c->Named();
        if (std::find(named.begin(), named.end(), n) != named.end())
            continue;
        if (static_cast<int>(named.size()) < kNamed)
            named.push_back(std::move(n));
        else
            ++more;
    }
    std::string out;
    for (const std::string& n : named)
        out += (out.empty() ? "" : ", ") + n;
    if (more > 0)
        out += " and " + std::to_string(more) + " more";
    return out;
}

void TSolverThread::SortAndNumberNodes() {
    const int n = NodeList.Count();
    // Until the rows are numbered below, a reference's index is its place
    // in the list: no table of a large circuit's references is needed.
    std::vector<int32_t> groups(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        NodeList.Get(i)->Index = i;
        groups[static_cast<std::size_t>(i)] = NodeList.Get(i)->Kind;
    }
    const auto position = [&](const TNodeRef* r) {
        const int32_t i = r->Index;
        return i >= 0 && i < n && NodeList.Get(i) == r ? i : -1;
    };
    // The nodes an element touches are coupled in its stamps: that is the
    // pattern the fill-reducing order works on.
    std::vector<std::pair<int32_t, int32_t>> links;
    std::vector<int32_t> mine;
    for (int e = 0; e < Elements.Count(); ++e) {
        mine.clear();
        for (const TNodeRef* r : Elements.Get(e)->NodeRefs) {
            const int32_t at = position(r);
            if (at >= 0 && IsNetworkKind(r->Kind))
                mine.push_back(at);
        }
        std::sort(mine.begin(), mine.end());
        mine.erase(std::unique(mine.begin(), mine.end()), mine.end());
        for (std::size_t a = 0; a < mine.size(); ++a)
            for (std::size_t b = a + 1; b < mine.size(); ++b)
                links.emplace_back(mine[a], mine[b]);
    }
    {
        std::vector<std::pair<int32_t, int32_t>> distinct(links);
        std::sort(distinct.begin(), distinct.end());
        couplings_ = std::unique(distinct.begin(), distinct.end()) - distinct.begin();
    }
    // Network rows in the fill-reducing order inside each kind; the other
    // kinds after them in registration order, so runs are reproducible.
    std::vector<int32_t> order;
    order.reserve(static_cast<std::size_t>(n));
    for (int32_t i : FillReducingOrder(n, links, groups))
        if (IsNetworkKind(NodeList.Get(i)->Kind))
            order.push_back(i);
    std::vector<int32_t> rest;
    for (int32_t i = 0; i < n; ++i)
        if (!IsNetworkKind(NodeList.Get(i)->Kind))
            rest.push_back(i);
    std::stable_sort(rest.begin(), rest.end(),
                     [&](int32_t a, int32_t b) { return NodeList.Get(a)->Kind < NodeList.Get(b)->Kind; });
    order.insert(order.end(), rest.begin(), rest.end());
    NodeList.Reorder(order);

    int32_t before8 = 0;
    for (int j = 0; j < n; ++j)
        if (NodeList.Get(j)->Kind < 8)
            ++before8;
    WorkSpace.SignalNames.clear();
    RowRefs.clear();
    RowRefs.reserve(order.size() - rest.size());
    for (int j = 0; j < n; ++j) {
        TNodeRef* r = NodeList.Get(j);
        r->Index = -1;
        switch (r->Kind) {
        case 0: ++Kind0Count; break;
        case 1: ++Kind1Count; break;
        case 2: ++SourceRows; break;
        case 3: ++SwitchRows; break;
        case 4: ++PhasorOnlyRows; break;
        case 5: ++Kind5Count; break;
        case 7: ++Kind7Count; break;
        case 12: ++Kind12Count; break;
        default: break;
        }
        if (IsNetworkKind(r->Kind)) {
            r->Index = j;
            RowRefs.push_back(r);
        } else if (IsControlKind(r->Kind)) {
            r->Index = j - before8;
            WorkSpace.SignalNames.push_back(r->Name);
            ++SignalCount;
            if (r->Kind <= 9)
                ++ControlDim;
        }
    }
    NumberMachineRows();
}

int64_t TSolverThread::ElapsedTicks() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started_).count() /
           100;
}

void TSolverThread::BeginTimings(std::size_t count, bool restart) {
    if (restart)
        started_ = std::chrono::steady_clock::now();
    Timings.assign(count, 0);
    TimingCount = 0;
}

void TSolverThread::RecordTiming() {
    if (static_cast<std::size_t>(TimingCount) < Timings.size())
        Timings[static_cast<std::size_t>(TimingCount)] = ElapsedTicks();
    ++TimingCount;
}

void TSolverThread::ReserveLog(std::size_t bytes) {
    if (!LogSink)
        run_.Log.reserve(run_.Log.size() + bytes);
}

void TSolverThread::Progress(int tenth) {
    if (tenth > ProgressTenth.load()) {
        ProgressTenth.store(tenth);
        if (OnProgress)
            OnProgress(*this);
    }
}

void TSolverThread::Reached(int rows, double at) {
    loopRows_ = rows;
    loopAccepted_ = at;
}

void TSolverThread::CutAtStop(int rows, double at, const std::string& where) {
    Stopped = true;
    StoppedAt = at;
    EndEarly(rows, at, "stopped at " + where);
    Line("Run stopped at " + where + ".");
}

void TSolverThread::EndEarly(int rows, double at, const std::string& note) {
    EndedEarly = true;
    EndedAt = at;
    EndNote = note;
    ResultRows = std::clamp(rows, 0, ResultRows);
    if (Settings.KeepResults) {
        Results.resize(static_cast<std::size_t>(ResultRows) * static_cast<std::size_t>(OutputCount));
        Results.shrink_to_fit();
    }
}

void TSolverThread::Start() {
    worker_ = std::jthread([this] { Execute(); });
}

void TSolverThread::Join() {
    if (worker_.joinable())
        worker_.join();
}

void TSolverThread::Terminate() { terminate_.store(true); }

void TSolverThread::HandleException(const std::string& what) {
    Failed = true;
    Messages.push_back(what);
    WriteFoldedLines();
    Line(what);
    if (EndedEarly)
        return;
    // A run that failed in its time loop ends its files at the last row it
    // recorded, one that failed before holds no row.
    if (loopRows_ < 0)
        EndEarly(0, 0, what);
    else if (Settings.SimType == 1)
        EndEarly(loopRows_, loopAccepted_,
                 what + " (the scan ended at f = " + GeneralFloat(loopAccepted_) + " Hz, before its last frequency)");
    else
        EndEarly(loopRows_, loopAccepted_,
                 what + " (the run ended at t = " + GeneralFloat(loopAccepted_) + " s, before its end time " +
                     GeneralFloat(TMax) + " s)");
}

void TSolverThread::Execute() {
    TimingCount = 0;
    results_.Keep = Settings.KeepResults;
    TRunHost& host = *this;
    try {
        if (Settings.SimType == 0) {
            TSteadyState(*this, host).Solve();
            // Scripts that answer false at t = 0 leave the run without a
            // time step.
            firstScriptPass_ = scripts_.Step(true, 0, Dt);
            // The phasor matrix and its factors are done with; the time
            // loop's own factors take their place in memory instead of
            // beside them.
            WorkSpace.PhasorY = nullptr;
            PhasorY.reset();
        }
        if (Settings.SimType == 1) {
            TFrequencyScan(*this, host, results_, recorder_, scripts_).Run();
            return;
        }
        TTimeLoop(*this, host, {recorder_, *control_, compensation_, *topology_, scripts_, histories_, *guard_, ports_})
            .Run(firstScriptPass_, StepBranchBlocks, SystemPrinted);
        const int64_t last = TimingCount > 0 && static_cast<std::size_t>(TimingCount - 1) < Timings.size()
                                 ? Timings[static_cast<std::size_t>(TimingCount - 1)]
                                 : ElapsedTicks();
        run_.Log += "Number of seconds used: " + GeneralFloat(static_cast<double>(last) / 1e7);
    } catch (const std::exception& e) {
        HandleException(e.what());
    } catch (...) {
        HandleException("The run failed on an error of no known kind.");
    }
}

} // namespace rz::solver
