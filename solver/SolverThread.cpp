#include "SolverThread.h"

#include "common/ComponentName.h"
#include "common/CardField.h"
#include "numerics/FillReducingOrder.h"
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
#include "solver/TopologyCheck.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// The frequency the direct-current part of a steady state is solved at: an
// inductor there is a short (its reactance 6e-5 ohm a henry) and a
// capacitor open, and a second solution at half of it both tells a direct
// current that has no steady state (it grows as the frequency falls) and
// takes the rest of the error out (it falls with the frequency squared).
constexpr double kDcFrequency = 1e-5;

// The load flow ends when no bus is off its set values by more than a
// millionth of the largest power specified (or a milliwatt), or fails after
// this many Newton iterations.
constexpr double kFlowTolerance = 1e-6;
constexpr double kFlowFloor = 1e-3;
constexpr int kMostFlowIterations = 50;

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

// The element classes the set-up looks for among all elements.
enum TElementClass : uint16_t {
    kLoadFlowBus = 1 << 0,
    kScript = 1 << 1,
    kControl = 1 << 2,
    kShaft = 1 << 3,
    kSM = 1 << 4,
    kUM = 1 << 5,
    kSwitch = 1 << 6,
    kSource = 1 << 7,
    kLineHistory = 1 << 8,
};

} // namespace

uint16_t TSolverThread::ClassBits(const TSolverComp& e) {
    const std::type_info* type = &typeid(e);
    for (const auto& [known, bits] : classBits_)
        if (known == type)
            return bits;
    auto* c = const_cast<TSolverComp*>(&e);
    uint16_t bits = 0;
    bits |= dynamic_cast<TSolverLoadFlowBus*>(c) ? kLoadFlowBus : 0;
    bits |= dynamic_cast<TSolverCustomScript*>(c) ? kScript : 0;
    bits |= dynamic_cast<TSolverTACS*>(c) ? kControl : 0;
    bits |= dynamic_cast<TSolverMultiMass*>(c) ? kShaft : 0;
    bits |= dynamic_cast<TSolverSM*>(c) ? kSM : 0;
    bits |= dynamic_cast<TSolverUM*>(c) ? kUM : 0;
    bits |= dynamic_cast<TSolverSwitch*>(c) ? kSwitch : 0;
    bits |= dynamic_cast<TSolverSource*>(c) ? kSource : 0;
    bits |= dynamic_cast<TLineHistory*>(c) ? kLineHistory : 0;
    classBits_.emplace_back(type, bits);
    return bits;
}

namespace {

// Four significant digits, for a value the run only estimates.
std::string FormatShort(double x) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.4G", x);
    return buf;
}

} // namespace

std::string GeneralFloat(double x) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15G", x);
    return buf;
}

namespace {

// An element as the user finds it: its component's Id and its kind without
// the prefix of the kind names.
std::string ElementName(const TSolverComp& e) {
    std::string kind(CompNameText(e.Kind));
    if (kind.rfind("cn", 0) == 0)
        kind.erase(0, 2);
    return common::IdOrNoId(e.Id) + (kind.empty() || kind == "Unknown" ? "" : " (" + kind + ")");
}

} // namespace

TSolverThread::TSolverThread(const TRunSettings& settings, std::string fileName, int runNo)
    : Settings(settings), FileName(std::move(fileName)), RunNo(runNo), started_(std::chrono::steady_clock::now()) {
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
    const uint16_t bits = ClassBits(*e);
    if (bits & kLoadFlowBus) {
        loadFlow_.push_back(e);
        LoadFlowElements.Add(e);
    } else if (bits & kScript) {
        ScriptElements.Add(e);
        // A script that stamps the network (a Norton type-94 model) also
        // takes part in the network step.
        if (e->Dynamic)
            dynamic_.push_back(e);
    } else if (auto* block = bits & kControl ? dynamic_cast<TSolverTACS*>(e) : nullptr) {
        switch (block->StepGroup) {
        case 0: ControlList0.Add(e); break;
        case 1: ControlList1.Add(e); break;
        case 3: ControlList3.Add(e); break;
        default: ControlList2.Add(e); break;
        }
    } else if (bits & kShaft) {
        shafts_.push_back(e);
    } else if (e->Dynamic) {
        // A machine in parallel operation stands behind the source of the
        // first earlier machine on the same terminals.
        if (auto* sm = bits & kSM ? dynamic_cast<TSolverSM*>(e) : nullptr; sm && sm->ParallelOperation())
            for (TSolverComp* other : dynamic_)
                if ((ClassBits(*other) & kSM) && SameMachineTerminals(*other, *e)) {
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
    if (ClassBits(*e) & kSM)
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
            const uint16_t bits = ClassBits(*e);
            if (!(bits & (kSource | kUM | kSM)))
                continue;
            const auto* source = dynamic_cast<const TSolverSource*>(e);
            const auto* um = dynamic_cast<const TSolverUM*>(e);
            const bool machine = (bits & kSM) || (um && um->MachineType == 1);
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
            if (auto* um = ClassBits(*e) & kUM ? dynamic_cast<TSolverUM*>(e) : nullptr;
                um && !um->ShaftNode().empty() && um->ShaftNode() == shaft->ShaftNode()) {
                shaft->Link(um);
                um->MultiMass = shaft;
            }
    }
    // A machine off every shaft, or several on one, would keep its speed
    // and angle for the whole run: the set-up stops instead.
    const auto id = [](const TSolverComp& c) { return common::IdOrNoId(c.Id); };
    for (TSolverComp* e : dynamic_)
        if (auto* um = ClassBits(*e) & kUM ? dynamic_cast<TSolverUM*>(e) : nullptr; um && !um->MultiMass)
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
        auto* slave = ClassBits(*e) & kSwitch ? dynamic_cast<TSolverSwitch*>(e) : nullptr;
        if (!slave || !slave->IsSlave())
            continue;
        for (TSolverComp* m : dynamic_) {
            const auto* master = ClassBits(*m) & kSwitch ? dynamic_cast<const TSolverSwitch*>(m) : nullptr;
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
        const uint16_t bits = ClassBits(*e);
        if (auto* sm = bits & kSM ? dynamic_cast<TSolverSM*>(e) : nullptr)
            sm->AddExtraNodeRefs();
        else if (auto* um = bits & kUM ? dynamic_cast<TSolverUM*>(e) : nullptr)
            um->AddExtraNodeRefs();
    }
    // Machines in parallel operation that share one source take their
    // shares of its power, the partner as well as the linked machine.
    for (TSolverComp* e : dynamic_) {
        auto* sm = ClassBits(*e) & kSM ? dynamic_cast<TSolverSM*>(e) : nullptr;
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
        auto* sm = ClassBits(*e) & kSM ? dynamic_cast<TSolverSM*>(e) : nullptr;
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
        if (ClassBits(*e) & kLineHistory)
            histories_.push_back(dynamic_cast<TLineHistory*>(e));
    }
    for (const TSolverCompList* list : {&ControlList2, &ControlList0, &ControlList1, &ControlList3, &ScriptElements})
        for (int i = 0; i < list->Count(); ++i)
            if (list != &ScriptElements || !list->Get(i)->Dynamic) // those stand among the network's
                Elements.Add(list->Get(i));

    int q = 0;
    for (int i = 0; i < CompensatedElements.Count(); ++i)
        q += CompensatedElements.Get(i)->NumPhases;
    if (q > 0) {
        CompMatrix.SetSize(q, q, false);
        CompVector.SetSize(q, false);
    }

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
    ControlMatrix = std::make_unique<TSparseMatrix>(ControlDim, ControlDim, capacity(ControlDim), &control_.RowNames());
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
    LogLine("Rorazod Solver " + std::string(kMonths[date.tm_mon]) + ", " + std::to_string(date.tm_mday) + ", " +
            std::to_string(date.tm_year + 1900) + ". Solving " + FileName);
    LogLine("Number of branch nodes:" + std::to_string(BranchNodeCount) + ". Number of voltage soures: " +
            std::to_string(SourceRows) + ". Number of Switches: " + std::to_string(SwitchRows));
    LogLine("Total dimension:" + std::to_string(NetDim));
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
        descriptions += PhasorReportSize() + 4096;
    // A log handed on as it grows holds about a chunk at a time.
    run_.Log.reserve(run_.Log.size() + (LogSink ? std::min(descriptions, LogChunk + 4096) : descriptions));
    for (int i = 0; i < Elements.Count(); ++i) {
        Elements.Get(i)->WriteDescription();
        Elements.Get(i)->Prepare();
        FlushLog();
    }
    topology_ = std::make_unique<TTopologyCheck>(NetworkElements, EventElements, BranchNodeCount);
    topology_->CheckStart();
    CheckResultMemory();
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

void TSolverThread::CutAtStop(int rows, double at, const std::string& where) {
    Stopped = true;
    StoppedAt = at;
    EndEarly(rows, at, "stopped at " + where);
    LogLine("Run stopped at " + where + ".");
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

std::string TSolverThread::ScriptEndNote(double t) const {
    const std::string who = stoppedBy_ ? stoppedBy_->Named() : std::string("a model");
    const std::string when = "t = " + GeneralFloat(t) + " s";
    if (!stopError_.empty())
        return who + " ended the run at " + when + ": " + stopError_;
    // The script's own false result ends a run normally; the run still did
    // not reach its end time.
    return who + " ended the run at " + when + " with its false result, a normal end of its model";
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
    rowRefs_.clear();
    rowRefs_.reserve(order.size() - rest.size());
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
            rowRefs_.push_back(r);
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

std::string TSolverThread::NodeName(int32_t matrixRow) const {
    return matrixRow >= 0 && static_cast<std::size_t>(matrixRow) < rowRefs_.size()
               ? rowRefs_[static_cast<std::size_t>(matrixRow)]->Name
               : std::string{};
}

int64_t TSolverThread::ElapsedTicks() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started_).count() /
           100;
}

void TSolverThread::RecordTiming() {
    if (static_cast<std::size_t>(TimingCount) < Timings.size())
        Timings[static_cast<std::size_t>(TimingCount)] = ElapsedTicks();
    ++TimingCount;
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
    LogLine(what);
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
    try {
        if (Settings.SimType == 0)
            SteadyState();
        if (Settings.SimType == 1) {
            FrequencyScan(*PhasorY, PhasorI, PhasorV);
            return;
        }
        TimeLoop();
    } catch (const std::exception& e) {
        HandleException(e.what());
    } catch (...) {
        HandleException("The run failed on an error of no known kind.");
    }
}

std::string ScanSettingsProblem(const TRunSettings& s) {
    if (s.Output > 3)
        return "The frequency scan's output (Output " + std::to_string(s.Output) +
               ") must be 0 (Abs), 1 (Abs/Ang), 2 (Re/Im) or 3 (All).";
    for (const auto& [name, value] : {std::pair{"Fmin", s.Fmin}, std::pair{"Fmax", s.Fmax}})
        if (!std::isfinite(value))
            return std::string("The frequency scan's ") + name + " (" + GeneralFloat(value) + ") is not a frequency.";
    double count = 0;
    if (s.Fnpd < 1) {
        if (!(s.Fdf > 0) || !std::isfinite(s.Fdf))
            return "The linear frequency scan (NPD " + std::to_string(s.Fnpd) + ", below 1) needs a step Fdf above 0; it is " +
                   GeneralFloat(s.Fdf) + ".";
        if (!(s.Fmin >= 0))
            return "The linear frequency scan starts at Fmin = " + GeneralFloat(s.Fmin) + " Hz; it must be 0 or more.";
        if (!(s.Fmax >= s.Fmin))
            return "The linear frequency scan ends at Fmax = " + GeneralFloat(s.Fmax) + " Hz, below Fmin = " +
                   GeneralFloat(s.Fmin) + " Hz.";
        count = std::nearbyint((s.Fmax - s.Fmin) / s.Fdf) + 1;
    } else {
        if (!(s.Fmin > 0))
            return "The logarithmic frequency scan (NPD " + std::to_string(s.Fnpd) + ") starts at Fmin = " +
                   GeneralFloat(s.Fmin) + " Hz; it must be above 0 (a linear scan, NPD 0, can start at 0).";
        if (!(s.Fmax >= s.Fmin))
            return "The logarithmic frequency scan ends at Fmax = " + GeneralFloat(s.Fmax) + " Hz, below Fmin = " +
                   GeneralFloat(s.Fmin) + " Hz.";
        count = std::nearbyint(std::log10(s.Fmax / s.Fmin) * s.Fnpd) + 1;
    }
    if (!(count <= kMostScanFrequencies))
        return "The frequency scan from " + GeneralFloat(s.Fmin) + " to " + GeneralFloat(s.Fmax) + " Hz " +
               (s.Fnpd < 1 ? "in steps of " + GeneralFloat(s.Fdf) + " Hz" : std::to_string(s.Fnpd) + " points a decade") +
               " has " + GeneralFloat(count) + " frequencies, more than the " + std::to_string(kMostScanFrequencies) +
               " a scan takes: " + (s.Fnpd < 1 ? "a larger Fdf" : "fewer points a decade") + " or a narrower range.";
    return {};
}

std::vector<double> ScanFrequencies(const TRunSettings& s) {
    if (const std::string why = ScanSettingsProblem(s); !why.empty())
        throw ESolverError(why);
    std::vector<double> f;
    if (s.Fnpd < 1) {
        const int c = RoundHalfEven((s.Fmax - s.Fmin) / s.Fdf) + 1;
        f.resize(static_cast<std::size_t>(c));
        f[0] = s.Fmin;
        for (std::size_t i = 1; i < f.size(); ++i)
            f[i] = f[i - 1] + s.Fdf;
    } else {
        const double q = std::pow(10.0, 1.0 / s.Fnpd);
        const int c = RoundHalfEven(std::log10(s.Fmax / s.Fmin) * s.Fnpd) + 1;
        f.resize(static_cast<std::size_t>(c));
        f[0] = s.Fmin;
        for (std::size_t i = 1; i < f.size(); ++i)
            f[i] = f[i - 1] * q;
    }
    return f;
}

int ScanValuesPerOutput(uint8_t output) {
    switch (output) {
    case 0: return 1;
    case 3: return 4;
    default: return 2;
    }
}

void TSolverThread::FrequencyScan(TCSparseMatrix& y, TCVector& i, TCVector& v) {
    if (Settings.ShowDebugWindow)
        started_ = std::chrono::steady_clock::now();
    bool anySource = false;
    const std::vector<double> freqs = ScanFrequencies(Settings);
    const int c = static_cast<int>(freqs.size());
    Timings.assign(static_cast<std::size_t>(c), 0);
    TimingCount = 0;
    OutputNames.clear();
    Results.clear();
    ResultRows = 0;
    OutputCount = 0;
    bool first = true;
    std::vector<float> re, im;
    int row = 0;
    for (; row < c && !Terminated(); ++row) {
        const double f = freqs[static_cast<std::size_t>(row)];
        // Every element at the scan's frequency, a load's L and C sized at
        // its power frequency. At 0 Hz an inductor or a line is a short and
        // has no admittance: that row is the network's limit towards direct
        // current, solved at a frequency that low.
        const double at = f == 0 ? kDcFrequency : f;
        if (f == 0)
            LogLine("The scan's row at 0 Hz is the network's limit towards direct current, solved at " +
                    GeneralFloat(at) + " Hz.");
        WorkSpace.SolveFrequency = at;
        std::fill(i.begin(), i.end(), TComplex{});
        y.Reset();
        try {
            for (int e = 0; e < NetworkElements.Count(); ++e)
                anySource = NetworkElements.Get(e)->StampPhasor(y, i, at, true) || anySource;
            if (anySource) {
                y.Solve(i, v, 0);
                for (const TComplex& z : v)
                    if (!std::isfinite(z.Re) || !std::isfinite(z.Im))
                        throw ESolverError("Floating-point error: the phasor solution is not finite");
            }
        } catch (const ESolverError& e) {
            throw ESolverError(std::string(e.what()) + " (the scan's row at " + GeneralFloat(f) + " Hz)");
        }
        for (int32_t k = 0; k < NetDim && static_cast<std::size_t>(k) < v.size(); ++k)
            X.SetValue(k, v[static_cast<std::size_t>(k)].Re);
        ScriptStep(true, f, f);
        if (first && Settings.ShowDebugWindow)
            PrintPhasorSystem(y, i);
        std::vector<float> values;
        for (int e = 0; e < RecordedElements.Count(); ++e) {
            TSolverComp* el = RecordedElements.Get(e);
            el->RecordOutputs(&OutputNames, first, 0, 0, 1);
            re = el->RecordBuffer();
            el->RecordOutputs(&OutputNames, false, 0, 0, 2);
            im = el->RecordBuffer();
            for (std::size_t k = 0; k < re.size() && k < im.size(); ++k) {
                const double x = re[k], z = im[k];
                if (Settings.Output != 2)
                    values.push_back(static_cast<float>(std::hypot(x, z)));
                if (Settings.Output == 1 || Settings.Output == 3)
                    values.push_back(static_cast<float>(std::atan2(z, x) * 180 / std::numbers::pi));
                if (Settings.Output >= 2) {
                    values.push_back(static_cast<float>(x));
                    values.push_back(static_cast<float>(z));
                }
            }
        }
        if (first) {
            OutputCount = static_cast<int>(values.size());
            recorder_.Begin(c);
        }
        values.resize(static_cast<std::size_t>(OutputCount), 0.0f);
        recorder_.Store(row, values.data());
        loopRows_ = row + 1;
        loopAccepted_ = f;
        first = false;
        if (Settings.ShowDebugWindow)
            RecordTiming();
        const int tenth = (row + 1) * 10 / c;
        if (tenth != ProgressTenth.load()) {
            ProgressTenth.store(tenth);
            if (OnProgress)
                OnProgress(*this);
        }
    }
    WorkSpace.SolveFrequency = -1;
    if (row < c) {
        const double f = freqs[static_cast<std::size_t>(std::max(row - 1, 0))];
        CutAtStop(row, f, "f = " + GeneralFloat(f) + " Hz");
    }
}

void TSolverThread::PrintPhasorSystem(TCSparseMatrix& y, const TCVector& i) {
    for (int32_t r = 0; r < NetDim; ++r) {
        // Source and switch rows are numbered among their own kind; rows are
        // ordered by kind, so the first row of a kind gives the offset.
        std::string label = NodeName(r);
        const TNodeRef* ref = static_cast<std::size_t>(r) < rowRefs_.size() ? rowRefs_[static_cast<std::size_t>(r)] : nullptr;
        if (ref && (ref->Kind == 2 || ref->Kind == 3)) {
            int32_t first = r;
            while (first > 0 && rowRefs_[static_cast<std::size_t>(first - 1)]->Kind == ref->Kind)
                --first;
            label = (ref->Kind == 2 ? "Volt" : "Swit") + std::to_string(r - first);
        }
        if (label.size() < 8)
            label.resize(8, ' ');
        std::string line = label + "|";
        for (int32_t col = 0; col < NetDim; ++col)
            line += y.GetValue(r, col).ToString();
        line += "| |" + (static_cast<std::size_t>(r) < i.size() ? i[static_cast<std::size_t>(r)] : TComplex{}).ToString() +
                "|";
        LogLine(line);
    }
}

void TSolverThread::FindSubnetworks() {
    const int32_t n = PhasorDim;
    TUniqueIdxList all(n);
    TUniqueIdxList current(n);
    int32_t i = 0;
    int k = 0;
    while (i < n) {
        PhasorY->CollectConnected(current, i);
        if (current.Count() == 0) {
            Messages.push_back("Empty starting row in matrix.");
            LogLine("Empty starting row in matrix.");
            break;
        }
        // The starting row belongs to its subnetwork even when no column of
        // the subnetwork leads back to it.
        current.Add(i);
        if (current.Count() < n) {
            for (int32_t c = 0; c < current.Count(); ++c) {
                const int32_t row = current.Get(c);
                if (row >= 0 && static_cast<std::size_t>(row) < rowRefs_.size())
                    rowRefs_[static_cast<std::size_t>(row)]->Subnet = k;
            }
            all.AddList(current);
            // The first row not yet in any subnetwork.
            i = 0;
            for (int32_t c = 0; c < all.Count() && all.Get(c) == i; ++c)
                ++i;
            current.Clear();
        } else {
            i = n;
        }
        ++k;
    }
    WorkSpace.Frequencies.SetSize(0, false);
    WorkSpace.Frequencies.SetSize(std::max(k, 1), false);
}

void TSolverThread::SubnetFrequencies() {
    WorkSpace.Frequencies.Clear();
    const int count = WorkSpace.Frequencies.Count;
    const auto subnetOf = [&](const TNodeRef* ref) -> int {
        const int s = ref ? ref->Subnet : 0;
        if (s < 0 || s >= count) {
            Messages.push_back("Subcircuit identification error");
            LogLine("Subcircuit identification error");
            return -1;
        }
        return s;
    };
    // A machine turns at its network's frequency: the machines decide
    // first, and two of them that differ cannot both.
    for (int e = 0; e < NetworkElements.Count(); ++e) {
        const TSolverComp* element = NetworkElements.Get(e);
        const uint16_t bits = ClassBits(*element);
        if (!(bits & (kSM | kUM)) || element->NodeRefs.empty())
            continue;
        const double f = (bits & kSM) ? element->GetData(1) : element->GetData(4);
        const TNodeRef* first = element->NodeRefs.front();
        const int s = subnetOf(first);
        if (f == 0 || s < 0)
            continue;
        const double have = WorkSpace.Frequencies.GetValue(s);
        if (have == 0)
            WorkSpace.Frequencies.SetValue(s, f);
        else if (have != f)
            LogLine("ERROR/ERROR/ERROR Different subcircuit frequencies " + GeneralFloat(f) + " and " +
                    GeneralFloat(have) + " related to node " + first->Name);
    }
    // Otherwise the sources on before t = 0: the system frequency where
    // one has it, else the first one's. Sources of other frequencies are
    // superposed on that steady state.
    std::vector<double> found(static_cast<std::size_t>(count), 0.0);
    std::vector<bool> system(static_cast<std::size_t>(count), false);
    for (int e = 0; e < NetworkElements.Count(); ++e) {
        const TSolverComp* element = NetworkElements.Get(e);
        const auto* source = ClassBits(*element) & kSource ? dynamic_cast<const TSolverSource*>(element) : nullptr;
        if (!source)
            continue;
        for (int k = 0; k < source->NumPhases; ++k) {
            double f = 0;
            TComplex phasor;
            if (!source->SteadyPart(k, f, phasor) || f == 0 || k >= source->NodeCount())
                continue;
            const int s = subnetOf(source->NodeRefs[static_cast<std::size_t>(k)]);
            if (s < 0)
                continue;
            const auto u = static_cast<std::size_t>(s);
            if (found[u] == 0)
                found[u] = f;
            if (f == Settings.SysFreq)
                system[u] = true;
        }
    }
    for (int s = 0; s < count; ++s) {
        if (WorkSpace.Frequencies.GetValue(s) != 0)
            continue;
        const auto u = static_cast<std::size_t>(s);
        WorkSpace.Frequencies.SetValue(s, system[u] || found[u] == 0 ? Settings.SysFreq : found[u]);
    }
}

namespace {

std::string Hertz(double f) { return f == 0 ? std::string("direct current") : GeneralFloat(f) + " Hz"; }

} // namespace

std::map<double, std::vector<std::string>> TSolverThread::OtherFrequencies() {
    std::map<double, std::vector<std::string>> others;
    for (int e = 0; e < NetworkElements.Count(); ++e) {
        const TSolverComp* element = NetworkElements.Get(e);
        const auto* source = ClassBits(*element) & kSource ? dynamic_cast<const TSolverSource*>(element) : nullptr;
        if (!source)
            continue;
        for (int k = 0; k < source->NumPhases; ++k) {
            const auto kk = static_cast<std::size_t>(k);
            double f = 0;
            TComplex phasor;
            if (source->SteadyPart(k, f, phasor)) {
                if (f == source->PowerFrequency(k))
                    continue;
                std::vector<std::string>& names = others[f];
                if (std::find(names.begin(), names.end(), source->Named()) == names.end())
                    names.push_back(source->Named());
                continue;
            }
            // On before t = 0 with a waveform that has no steady state: the
            // network cannot be in the state the source's past would give.
            const bool control = source->Kind == TCompName::cnTACSSOUR || source->Kind == TCompName::cnCTRL_VOLT;
            if (!control && kk < source->StartTime.size() && source->StartTime[kk] < 0 &&
                source->StopTime[kk] >= 0 && source->Value(k, 0) != 0)
                NoteWarning("Source " + source->Named() + " is on from t = " + GeneralFloat(source->StartTime[kk]) +
                            " s, but its waveform has no steady state: the network starts at rest at t = 0 and the "
                            "source with its value there.");
        }
    }
    return others;
}

void TSolverThread::SolveSteadyPart(double group, double frequency) {
    WorkSpace.SourceGroup = group;
    WorkSpace.SolveFrequency = frequency;
    std::fill(PhasorI.begin(), PhasorI.end(), TComplex{});
    PhasorY->Reset();
    for (int e = 0; e < NetworkElements.Count(); ++e)
        NetworkElements.Get(e)->StampPhasor(*PhasorY, PhasorI, frequency, false);
    PhasorY->Solve(PhasorI, PhasorV, 0);
    for (std::size_t r = 0; r < PhasorV.size(); ++r)
        if (!std::isfinite(PhasorV[r].Re) || !std::isfinite(PhasorV[r].Im))
            throw ESolverError("The steady state at " + Hertz(group) + " has no finite solution (node " +
                               NodeName(static_cast<int32_t>(r)) + "): the network resonates there or is cut off.");
}

void TSolverThread::SuperposeOtherFrequencies(const std::map<double, std::vector<std::string>>& others,
                                              TSuperposedStart& start) {
    std::string sources;
    for (const auto& [f, names] : others) {
        std::string list;
        for (const std::string& n : names)
            list += (list.empty() ? "" : ", ") + n;
        sources += (sources.empty() ? "" : "; ") + Hertz(f) + ": " + list;
    }
    // What cannot take a steady state of several parts: the load flow
    // (which solves the power frequency alone) or an element whose start is
    // no sum of starts.
    std::string blocker;
    start.parts.assign(static_cast<std::size_t>(NetworkElements.Count()), {});
    if (LoadFlowElements.Count() > 0)
        blocker = "the load flow of " + LoadFlowElements.Get(0)->Named() +
                  (LoadFlowElements.Count() > 1 ? " and the other buses" : "") + ", which solves the power frequency alone";
    for (int e = 0; e < NetworkElements.Count() && blocker.empty(); ++e) {
        TSolverComp* element = NetworkElements.Get(e);
        if (!element->SteadyStateValues(start.parts[static_cast<std::size_t>(e)]))
            blocker = element->Named() + ", whose start is not the sum of its starts at each frequency (a nonlinear or "
                                         "rotating element, or one started from a typed value)";
    }
    if (!blocker.empty()) {
        start = {};
        if (others.rbegin()->first > 0)
            throw ESolverError("The steady state holds sources on before t = 0 at other frequencies than their "
                               "network's (" + sources + "), which would be superposed on it, but " + blocker +
                               " cannot be. Start the sources of other frequencies at t = 0 or later, where the run "
                               "takes them as it steps.");
        // A direct value alone starts where the time loop takes it, as the
        // listing and the warnings say.
        std::string dc;
        for (const std::string& n : others.begin()->second)
            dc += (dc.empty() ? "" : ", ") + n;
        NoteWarning("The direct current of " + dc + ", on before t = 0, is left out of the steady state: " + blocker +
                    " cannot take it. It starts at t = 0 from the network's state without it.");
        return;
    }
    start.sums.assign(start.parts.size(), {});
    for (std::size_t e = 0; e < start.parts.size(); ++e) {
        std::size_t n = 0;
        for (const std::span<double>& part : start.parts[e])
            n += part.size();
        start.sums[e].assign(n, 0.0);
    }
    start.x.assign(static_cast<std::size_t>(NetDim), 0.0);
    start.xOld.assign(static_cast<std::size_t>(NetDim), 0.0);
    // Each solution's start, weighted, into the sums.
    const auto take = [&](double frequency, double weight) {
        const double w = 2 * std::numbers::pi * frequency;
        for (int e = 0; e < NetworkElements.Count(); ++e) {
            NetworkElements.Get(e)->InitFromPhasors(PhasorV, w, Dt);
            std::vector<double>& sum = start.sums[static_cast<std::size_t>(e)];
            std::size_t at = 0;
            for (const std::span<double>& part : start.parts[static_cast<std::size_t>(e)])
                for (double v : part)
                    sum[at++] += weight * v;
        }
        for (int32_t j = 0; j < NetDim; ++j) {
            const TComplex v = PhasorV[static_cast<std::size_t>(j)];
            start.x[static_cast<std::size_t>(j)] += weight * v.Re;
            start.xOld[static_cast<std::size_t>(j)] += weight * (v.Re * std::cos(w * Dt) + v.Im * std::sin(w * Dt));
        }
    };
    for (const auto& [f, names] : others) {
        std::string list;
        for (const std::string& n : names)
            list += (list.empty() ? "" : ", ") + n;
        if (f != 0) {
            SolveSteadyPart(f, f);
            LogLine("Steady-state solution at " + GeneralFloat(f) + " Hz superposed (" + list + ").");
            if (Settings.KSSOUT == 1)
                WritePhasorReport(*PhasorY, PhasorV, f);
            take(f, 1);
            continue;
        }
        SolveSteadyPart(0, kDcFrequency);
        const TCVector atDc = PhasorV;
        take(kDcFrequency, -1.0 / 3);
        SolveSteadyPart(0, kDcFrequency / 2);
        // A value that doubles as the frequency halves grows without end
        // towards direct current.
        double largest = 0;
        for (const TComplex& v : atDc)
            largest = std::max(largest, CAbs(v));
        for (std::size_t r = 0; r < PhasorV.size() && r < atDc.size(); ++r) {
            const double half = CAbs(PhasorV[r]);
            if (half > 1.5 * CAbs(atDc[r]) && half > 1e-9 * largest)
                throw ESolverError("The direct current of " + list + ", on before t = 0, has no steady state: it "
                                   "flows in a path without resistance (at " + NodeName(static_cast<int32_t>(r)) +
                                   ") and grows without end. Start it at t = 0 or later, or give the path a "
                                   "resistance.");
        }
        LogLine("Steady-state solution of direct current superposed (" + list + ").");
        if (Settings.KSSOUT == 1)
            WritePhasorReport(*PhasorY, PhasorV, 0);
        take(kDcFrequency / 2, 4.0 / 3);
    }
    WorkSpace.SourceGroup = -1;
    WorkSpace.SolveFrequency = -1;
}

void TSolverThread::SteadyState() {
    bool anySource = false;
    for (int e = 0; e < NetworkElements.Count(); ++e)
        anySource = NetworkElements.Get(e)->StampPhasor(*PhasorY, PhasorI, Settings.SysFreq, false) || anySource;
    FindSubnetworks();
    SubnetFrequencies();
    // Sources of other frequencies than their network's, direct current
    // among them, are solved one phasor network per frequency and their
    // starts added to the power frequency's.
    const std::map<double, std::vector<std::string>> others = OtherFrequencies();
    TSuperposedStart superposed;
    if (!others.empty())
        SuperposeOtherFrequencies(others, superposed);
    std::fill(PhasorI.begin(), PhasorI.end(), TComplex{});
    std::fill(PhasorV.begin(), PhasorV.end(), TComplex{});
    PhasorY->Reset();
    anySource = false;
    for (int e = 0; e < NetworkElements.Count(); ++e)
        anySource = NetworkElements.Get(e)->StampPhasor(*PhasorY, PhasorI, Settings.SysFreq, false) || anySource;
    if (anySource) {
        PhasorY->Solve(PhasorI, PhasorV, 0);
        for (const TComplex& v : PhasorV)
            if (!std::isfinite(v.Re) || !std::isfinite(v.Im))
                throw ESolverError("Non-finite steady-state solution");
        if (LoadFlowElements.Count() > 0)
            LoadFlow();
        LogLine("Steady-state solution.");
        if (Settings.KSSOUT == 1)
            WritePhasorReport(*PhasorY, PhasorV, Settings.SysFreq);
    }
    // Rows an initial value sets hold a constant, not a phasor.
    std::vector<bool> constantRows;
    for (int e = 0; e < InitialValueElements.Count(); ++e) {
        TSolverComp* c = InitialValueElements.Get(e);
        if (c->Kind != TCompName::cnCAP_U0)
            continue;
        for (int t = 0; t < 2; ++t) {
            const int32_t row = c->NodeIndex(t);
            if (row >= 0 && row < PhasorDim) {
                PhasorV[static_cast<std::size_t>(row)] = TComplex{c->GetData(2 + t), 0};
                constantRows.resize(static_cast<std::size_t>(PhasorDim), false);
                constantRows[static_cast<std::size_t>(row)] = true;
            }
        }
    }
    const bool started = anySource || !others.empty();
    if (started || InitialValueElements.Count() > 0) {
        for (int e = 0; e < Elements.Count(); ++e)
            Elements.Get(e)->InitFromPhasors(PhasorV, Omega, Dt);
        for (int32_t j = 0; j < NetDim; ++j)
            X.SetValue(j, PhasorV[static_cast<std::size_t>(j)].Re);
        // The network was in this state before t = 0 too: what the scripts
        // read between the previous step and this one (sub-steps of a model)
        // is that state one step back, not zero.
        for (int32_t j = 0; j < NetDim; ++j) {
            const auto u = static_cast<std::size_t>(j);
            const TComplex v = PhasorV[u];
            if (u < constantRows.size() && constantRows[u]) {
                XOld.SetValue(j, v.Re);
                continue;
            }
            const TNodeRef* r = u < rowRefs_.size() ? rowRefs_[u] : nullptr;
            const int subnet = r ? r->Subnet : 0;
            const double f = subnet >= 0 && subnet < WorkSpace.Frequencies.Count
                                 ? WorkSpace.Frequencies.GetValue(subnet)
                                 : Settings.SysFreq;
            const double w = 2 * std::numbers::pi * f * Dt;
            XOld.SetValue(j, v.Re * std::cos(w) + v.Im * std::sin(w));
        }
        // The other frequencies' starts on top of the power frequency's.
        for (std::size_t e = 0; e < superposed.parts.size(); ++e) {
            std::size_t at = 0;
            for (const std::span<double>& part : superposed.parts[e])
                for (double& v : part)
                    v += superposed.sums[e][at++];
        }
        for (std::size_t j = 0; j < superposed.x.size(); ++j) {
            X.SetValue(static_cast<int32_t>(j), X.GetValue(static_cast<int32_t>(j)) + superposed.x[j]);
            XOld.SetValue(static_cast<int32_t>(j), XOld.GetValue(static_cast<int32_t>(j)) + superposed.xOld[j]);
        }
    }
    std::vector<TSolverTACS*> blocks;
    for (const TSolverCompList* list : {&ControlList0, &ControlList1, &ControlList2, &ControlList3})
        for (int e = 0; e < list->Count(); ++e)
            blocks.push_back(static_cast<TSolverTACS*>(list->Get(e)));
    if (anySource) {
        const std::string said = TSolverTACS::StartFromSteadyState(blocks, PhasorV);
        if (!said.empty())
            run_.Log += said;
    }
    // An initial value holds with or without a steady state, and after it:
    // the blocks it names start from it, their inputs at their first values.
    TSolverTACS::StartFromInitialValues(blocks);
    // Scripts that answer false at t = 0 leave the run without a time step.
    firstScriptPass_ = ScriptStep(true, 0, Dt);
    // The phasor matrix and its factors are done with; the time loop's own
    // factors take their place in memory instead of beside them.
    WorkSpace.PhasorY = nullptr;
    PhasorY.reset();
}

void TSolverThread::LoadFlow() {
    // Newton's method over the unknowns of all buses together: a fixed
    // gain on each bus alone overshoots where the buses act on each other
    // or a line is short, and a run that goes on from what it reached
    // starts from a state the network cannot have.
    const int n = LoadFlowElements.Count();
    LogLine("Load flow started. " + std::to_string(n) + " constraints involved.");
    std::vector<TSolverLoadFlowBus*> buses;
    std::vector<int> first;
    int m = 0;
    double power = 0;
    for (int b = 0; b < n; ++b) {
        auto* bus = static_cast<TSolverLoadFlowBus*>(LoadFlowElements.Get(b));
        buses.push_back(bus);
        first.push_back(m);
        m += bus->FlowUnknowns();
        power = std::max(power, bus->FlowPower());
    }
    const auto u = [](int k) { return static_cast<std::size_t>(k); };
    std::vector<double> x(u(m)), r(u(m)), xt(u(m)), rt(u(m)), h(u(m));
    for (int b = 0; b < n; ++b)
        buses[u(b)]->FlowStart(PhasorV, PhasorI, x.data() + first[u(b)]);
    // The largest mismatch the unknowns leave; the solution stays in
    // PhasorV.
    const auto evaluate = [&](const std::vector<double>& at, std::vector<double>& res) {
        for (int b = 0; b < n; ++b)
            buses[u(b)]->FlowApply(at.data() + first[u(b)], PhasorI);
        PhasorY->Solve(PhasorI, PhasorV, kNoRowChanged);
        double worst = 0;
        for (int b = 0; b < n; ++b)
            buses[u(b)]->FlowMismatch(PhasorV, PhasorI, res.data() + first[u(b)]);
        for (double v : res)
            worst = std::isfinite(v) ? std::max(worst, std::fabs(v)) : std::numeric_limits<double>::infinity();
        return worst;
    };
    const double tolerance = std::max(kFlowTolerance * power, kFlowFloor);
    double worst = evaluate(x, r);
    Matrix jacobian;
    Vector rhs, step;
    std::string failure;
    for (int k = 0;; ++k) {
        LogLine("Iteration " + std::to_string(k) + ".");
        LogLine("Largest mismatch " + GeneralFloat(worst) + " W");
        if (worst <= tolerance)
            break;
        if (k >= kMostFlowIterations || !std::isfinite(worst)) {
            failure = k >= kMostFlowIterations ? "in " + std::to_string(kMostFlowIterations) + " iterations"
                                               : "(its iteration left every finite value)";
            break;
        }
        for (int b = 0; b < n; ++b)
            buses[u(b)]->FlowSteps(x.data() + first[u(b)], h.data() + first[u(b)]);
        jacobian.SetSize(m, m, false);
        for (int j = 0; j < m; ++j) {
            xt = x;
            xt[u(j)] += h[u(j)];
            evaluate(xt, rt);
            for (int i = 0; i < m; ++i)
                jacobian.Put(i, j, (rt[u(i)] - r[u(i)]) / h[u(j)]);
        }
        rhs.SetSize(m, false);
        step.SetSize(m, false);
        for (int i = 0; i < m; ++i)
            rhs.Put(i, -r[u(i)] / tolerance);
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < m; ++j)
                jacobian.Put(i, j, jacobian.Get(i, j) / tolerance);
        if (!LUDecompose(jacobian)) {
            failure = "(a bus's unknown no longer changes its mismatch)";
            break;
        }
        LUSolve(jacobian, rhs, false, step);
        // A full Newton step, or the first of its halves that lessens the
        // mismatch: far from a solution, or where none exists, the full
        // step can throw the unknowns past it.
        double along = 1;
        double reached = worst;
        for (int half = 0; half <= 20; ++half, along /= 2) {
            for (int i = 0; i < m; ++i)
                xt[u(i)] = x[u(i)] + along * step.Get(i);
            reached = evaluate(xt, rt);
            if (reached < worst)
                break;
        }
        x = xt;
        r = rt;
        worst = reached;
    }
    if (!failure.empty()) {
        std::string left;
        for (int b = 0; b < n; ++b)
            if (buses[u(b)]->FlowUnknowns() > 0)
                left += (left.empty() ? "" : "; ") + buses[u(b)]->FlowReport(r.data() + first[u(b)]);
        throw ESolverError("The load flow did not converge " + failure + ": the mismatches left are " + left +
                           ". The network cannot carry what the buses ask of it, or their start values are far from "
                           "a solution.");
    }
    for (TSolverLoadFlowBus* bus : buses)
        bus->FlowFinish(PhasorV, PhasorI);
}

std::size_t TSolverThread::PhasorReportSize() const {
    // A branch phase takes five lines, some 470 characters.
    std::size_t report = 0;
    for (int e = 0; e < NetworkElements.Count(); ++e)
        report += 470 * static_cast<std::size_t>(std::max(NetworkElements.Get(e)->NumPhases, 1));
    return report;
}

void TSolverThread::WritePhasorReport(TCSparseMatrix&, const TCVector& v, double freq) {
    LogLine("Sinusoidal steady-state phasor solution, branch by branch.   All flows are away from a bus,  and the "
            "real part,  magnitude,  or  \"P\"");
    LogLine("is printed above the imaginary part,  the angle,  or  \"Q\".   The first solution frequency  =  " +
            cardfield::CardReal(14, false, false, freq) + "  Hertz.");
    LogLine("Bus K                        Phasor  node  voltage              Phasor  branch  current               "
            "Power flow       Power loss");
    LogLine("           Bus M         Rectangular            Polar          Rectangular            Polar            "
            "P  and  Q        P  and  Q");
    LogLine("");
    if (!LogSink)
        run_.Log.reserve(run_.Log.size() + PhasorReportSize());
    for (int e = 0; e < NetworkElements.Count(); ++e) {
        NetworkElements.Get(e)->ReportPhasors(v, freq);
        FlushLog();
    }
    LogLine("     Total network loss  P-loss  by summing injections");
}

void TSolverThread::CheckFinite(const TVector& v, double t) const {
    for (int32_t i = 0; i < v.Count; ++i)
        if (!std::isfinite(v.Re[static_cast<std::size_t>(i)]))
            throw ESolverError("Floating-point error: the solution is not finite at time " + GeneralFloat(t) +
                               " (node " + NodeName(i) + ")");
}

void TSolverThread::BlendBack(double fraction) {
    X.Blend(XOld, fraction);
    B.Blend(bOld_, fraction);
    // Injections moved back need both ends of the step.
    injectionsKnown_ = injectionsKnown_ && oldInjectionsKnown_;
    if (ControlDim > 0)
        BlendRange(Signals, SignalsOld, 0, ControlDim, fraction);
    for (int e = 0; e < Elements.Count(); ++e)
        Elements.Get(e)->Interpolate(fraction);
}

void TSolverThread::Restart(bool start, double t) {
    // The elements that take part, found once for the changes of the run.
    std::vector<std::pair<TSolverComp*, std::size_t>> startParts;
    auto& parts = start ? startParts : restartParts_;
    if (start || !restartPartsFound_) {
        std::size_t room = 0;
        for (int e = 0; e < NetworkElements.Count(); ++e) {
            TSolverComp* c = NetworkElements.Get(e);
            if (const int n = c->RestartSlots(start); n > 0) {
                parts.emplace_back(c, room);
                room += static_cast<std::size_t>(n);
            }
        }
        restartPartsFound_ = !start;
        restartSlots_.assign(room, 0.0);
    }
    for (const auto& [c, at] : parts)
        c->RestartBegin(X, restartSlots_.data() + at, start);
    if (!start) {
        // The solution at the instant with the new connections, every
        // history as it was; then the compensated elements' currents of the
        // new state.
        TVector before;
        if (CompensatedElements.Count() > 0)
            before.Assign(X);
        Y->Solve(B, X, NetworkRow);
        CheckRepairs(t, false, NetworkRow < kNoRowChanged);
        CheckFinite(X, t);
        if (CompensatedElements.Count() > 0)
            RestartCompensation(t, before);
    }
    if (parts.empty())
        return;
    // Each element corrects its history so that it keeps its state; the
    // corrections are solved on the same factors and added, while they
    // shrink, until they no longer change the solution's digits (each
    // shrinks the last by about the step's conductance times the
    // resistance the element sees). At the start the step's injections are
    // formed already: the elements change them themselves at the end.
    restartD_.SetSize(NetDim, false);
    restartLastD_.SetSize(NetDim, false);
    double last = std::numeric_limits<double>::infinity();
    double firstLargest = 0;
    bool factored = !start;
    for (int k = 0; k < 20; ++k) {
        restartD_.Clear();
        double largest = 0;
        for (const auto& [c, at] : parts)
            largest = std::max(largest, c->RestartCorrect(X, restartSlots_.data() + at, restartD_));
        if (k == 0)
            firstLargest = largest;
        if (!(largest > 1e-14 * firstLargest))
            break;
        if (largest >= last) {
            // Growing corrections would leave a worse solution: the last
            // one is taken back.
            X.AddScaled(restartE_, -1);
            if (!start)
                B.AddScaled(restartLastD_, -1);
            for (const auto& [c, at] : parts)
                c->RestartRevert(restartSlots_.data() + at);
            break;
        }
        Y->Solve(restartD_, restartE_, factored ? kNoRowChanged : 0);
        factored = true;
        X.AddScaled(restartE_, 1);
        if (!start)
            B.AddScaled(restartD_, 1);
        std::swap(restartD_, restartLastD_);
        for (const auto& [c, at] : parts)
            c->RestartAccept(restartSlots_.data() + at);
        last = largest;
    }
    CheckFinite(X, t);
    for (const auto& [c, at] : parts)
        c->RestartEnd(X, restartSlots_.data() + at, B, start);
}

void TSolverThread::NoteInitialCurrents() {
    // A capacitor's current at t = 0 is the network's around its initial
    // voltage: the first step's network holding the capacitor at that
    // voltage tells it, to the first order of the step. A typed current far
    // from it starts the run with an error of the first order of the step;
    // the user hears of it.
    TVector unit, z;
    for (int e = 0; e < InitialValueElements.Count(); ++e) {
        const auto* c = dynamic_cast<const TSolverBranch*>(InitialValueElements.Get(e));
        if (!c || c->Kind != TCompName::cnCAP_U0)
            continue;
        for (int k = 0; k < c->NumPhases; ++k) {
            const int32_t a = c->NodeIndex(k), b = c->NodeIndex(c->SecondTerminal(k));
            unit.SetSize(NetDim, false);
            InjectCurrent(unit, b, a, 1.0);
            Y->Solve(unit, z, kNoRowChanged);
            const double zab = (a >= 0 ? z.GetValue(a) : 0.0) - (b >= 0 ? z.GetValue(b) : 0.0);
            const double v0 = c->GetData(2) - c->GetData(3);
            const double v1 = (a >= 0 ? X.GetValue(a) : 0.0) - (b >= 0 ? X.GetValue(b) : 0.0);
            if (!(std::fabs(zab) > 0) || !std::isfinite(zab))
                continue;
            // The current that holds the capacitor at its voltage, fed from
            // between its terminals, and what the network gives it then.
            const double j = (v0 - v1) / zab;
            const double network = c->PhaseCurrent(k) + c->Conductance(k) * (v0 - v1) - j;
            const double typed = c->GetData(4);
            if (!(std::fabs(network - typed) > 0.01 * std::max(std::fabs(network), std::fabs(typed)) + 1e-9))
                continue;
            const std::string line = c->Named() + ": its initial current, " + GeneralFloat(typed) +
                                     " A, is not the current the network takes at t = 0 with its initial voltages, "
                                     "about " + FormatShort(network) +
                                     " A: the run starts with the typed current, and its results carry an error "
                                     "of the first order of the step; the network's current starts it in the "
                                     "second order.";
            LogLine(line);
            NoteWarning(line);
        }
    }
}

void TSolverThread::CheckRepairs(double t, bool firstStep, bool refactored) {
    topology_->NoteRepairs(Y->LatestRepairs());
    if (refactored)
        topology_->CheckCurrentSources(*Y, t, firstStep);
}

bool TSolverThread::RestartCompensation(double t, const TVector& before) {
    // Only elements whose iteration keeps nothing but their current are
    // solved again; with another one, every current stays as it was.
    std::vector<double> currents;
    for (int e = 0; e < CompensatedElements.Count(); ++e) {
        const TSolverComp* c = CompensatedElements.Get(e);
        for (int k = 0; k < c->NumPhases; ++k) {
            double i = 0;
            if (!c->InjectedCurrent(k, i))
                return false;
            currents.push_back(i);
        }
    }
    // The solution without their currents, then the compensation method
    // at the instant.
    restartD_.SetSize(NetDim, false);
    restartD_.Clear();
    std::size_t r = 0;
    for (int e = 0; e < CompensatedElements.Count(); ++e) {
        const TSolverComp* c = CompensatedElements.Get(e);
        for (int k = 0; k < c->NumPhases; ++k)
            InjectCurrent(restartD_, c->NodeIndex(k), c->NodeIndex(k + c->NumPhases), -currents[r++]);
    }
    Y->Solve(restartD_, restartE_, kNoRowChanged);
    X.AddScaled(restartE_, 1);
    B.AddScaled(restartD_, 1);
    SolveCompensation(*Y, before, X, B, t, true);
    CheckFinite(X, t);
    return true;
}

void TSolverThread::AdvanceEventElements(double stepPos, double rest) {
    // The second half-step of scatter removal takes no state change, yet
    // every element moves its own values (branch currents, flux, machine)
    // to this solution: the averaging that follows then gives the values
    // that belong to the averaged solution, not those of half a step before.
    for (int e = 0; e < EventElements.Count(); ++e) {
        Times.SetSize(0, false);
        EventElements.Get(e)->FindStateChange(Times, RoundHalfEven(stepPos - 1 + rest), stepPos - 1, Dt);
    }
}

bool TSolverThread::FindEvents(double& fraction, double stepPos, double rest) {
    fraction = 1;
    Events.Clear();
    NetworkRow = kNoRowChanged;
    ControlRow = kNoRowChanged;
    for (int e = 0; e < EventElements.Count(); ++e) {
        TSolverComp* element = EventElements.Get(e);
        Times.SetSize(0, false);
        if (!element->FindStateChange(Times, RoundHalfEven(stepPos - 1 + rest), stepPos - 1, Dt))
            continue;
        for (int i = 0; i < Times.Count; ++i) {
            const double f = Times.GetValue(i);
            if (!((f < rest || std::fabs(f - rest) <= 1e-8) && f > 0))
                continue;
            if (Settings.Interpolate && Events.Count() > 0) {
                const double f0 = Events.Get(0).Time;
                const double w = Settings.InterpolTol;
                if (f > f0 + w)
                    continue;
                if (f < f0 - w)
                    Events.Clear();
            }
            Events.AddSorted(TSubscriptionObject{element, i, f});
        }
    }
    eventsRestart_ = Events.Count() > 0;
    if (Events.Count() > 0) {
        fraction = Events.Get(Events.Count() - 1).Time;
        for (int k = 0; k < Events.Count(); ++k) {
            const TSubscriptionObject& ev = Events.Get(k);
            // A switch changes the connections only, a gap an arrester's
            // current only; a segment of a characteristic changes its
            // element's injection too, which the restart would not see.
            eventsRestart_ = eventsRestart_ && ((ClassBits(*ev.Element) & kSwitch) || ev.Element->Compensated);
            CountChange(*ev.Element, ev.Index, (stepPos - 1 + ev.Time) * Dt);
            const int row = ev.Element->ChangeState(ev.Index, Dt, (stepPos - 1 + ev.Time) * Dt);
            if (dynamic_cast<TSolverTACS*>(ev.Element))
                ControlRow = std::min(ControlRow, row);
            else
                NetworkRow = std::min(NetworkRow, row);
            if (ClassBits(*ev.Element) & kSwitch)
                if (const auto* sw = static_cast<const TSolverSwitch*>(ev.Element); sw->Closed(ev.Index))
                    topology_->CheckClosing(*sw, ev.Index, (stepPos - 1 + ev.Time) * Dt);
        }
    }
    return NetworkRow < kNoRowChanged || ControlRow < kNoRowChanged;
}

void TSolverThread::CountChange(const TSolverComp& element, int index, double t) {
    if (t >= changeWindowEnd_) {
        changesInStep_.clear();
        changeWindowEnd_ = t + Dt;
    }
    auto it = std::find_if(changesInStep_.begin(), changesInStep_.end(), [&](const TChangeCount& c) {
        return c.element == &element && c.index == index;
    });
    if (it == changesInStep_.end()) {
        changesInStep_.push_back({&element, index, 0});
        it = changesInStep_.end() - 1;
    }
    if (++it->count <= kMostChangesPerStep)
        return;
    throw ESolverError("The state of " + element.Named() + " (phase " + std::to_string(index + 1) + ") changed " +
                       std::to_string(kMostChangesPerStep) + " times within one time step at time " +
                       GeneralFloat(t) +
                       " and finds no state to stay in: check its characteristic or its data, or take another time "
                       "step");
}

void TSolverThread::SolveCompensation(TSparseMatrix& y, const TVector& xOld, TVector& x, TVector& b, double t,
                                      bool refresh) {
    struct Phase {
        TSolverComp* element;
        int k;
        int32_t a, b;
    };
    std::vector<Phase> phases;
    for (int e = 0; e < CompensatedElements.Count(); ++e) {
        TSolverComp* c = CompensatedElements.Get(e);
        for (int k = 0; k < c->NumPhases; ++k)
            phases.push_back({c, k, c->NodeIndex(k), c->NodeIndex(k + c->NumPhases)});
    }
    const int q = static_cast<int>(phases.size());
    const auto inject = [](TVector& v, int32_t a, int32_t bRow, double value) {
        if (a >= 0)
            v.SetValue(a, v.GetValue(a) - value);
        if (bRow >= 0)
            v.SetValue(bRow, v.GetValue(bRow) + value);
    };
    const auto across = [](const TVector& v, const Phase& p) { return v.GetValue(p.a) - v.GetValue(p.b); };
    Vector vv;
    vv.SetSize(q, false);
    TVector d, e;
    for (int r = 0; r < q; ++r) {
        const Phase& p = phases[static_cast<std::size_t>(r)];
        if (refresh) {
            d.SetSize(0, false);
            d.SetSize(NetDim, false);
            inject(d, p.a, p.b, -1);
            y.Solve(d, e, kNoRowChanged);
            for (int c = 0; c < q; ++c)
                CompMatrix.Put(c, r, across(e, phases[static_cast<std::size_t>(c)]));
        }
        CompVector.Put(r, across(x, p));
        vv.Put(r, across(xOld, p));
    }
    // A compensated script (a type-94 model) is handed its own block.
    for (int r = 0; r < q; r += phases[static_cast<std::size_t>(r)].element->NumPhases)
        if (auto* s = dynamic_cast<TSolverCustomScript*>(phases[static_cast<std::size_t>(r)].element))
            s->TakeThevenin(CompMatrix, CompVector, r);
    std::vector<double> current(static_cast<std::size_t>(q)), slope(static_cast<std::size_t>(q));
    Vector f, qv, corr;
    f.SetSize(q, false);
    qv.SetSize(q, false);
    Matrix z;
    bool settled = false;
    for (int iter = 0; iter <= 100; ++iter) {
        z.Assign(CompMatrix);
        for (int r = 0; r < q; ++r) {
            const Phase& p = phases[static_cast<std::size_t>(r)];
            double deriv = 0, value = 0;
            p.element->IterateNonlinear(p.k, deriv, vv.Get(r), t, value, iter == 0);
            current[static_cast<std::size_t>(r)] = value;
            slope[static_cast<std::size_t>(r)] = deriv;
            if (std::fabs(deriv) <= 1e-12) {
                qv.Put(r, 0);
            } else {
                z.Put(r, r, z.Get(r, r) + 1 / deriv);
                qv.Put(r, 1 / deriv);
            }
        }
        for (int r = 0; r < q; ++r) {
            double s = 0;
            for (int c = 0; c < q; ++c)
                s += CompMatrix.Get(r, c) * current[static_cast<std::size_t>(c)];
            f.Put(r, CompVector.Get(r) - vv.Get(r) - s);
        }
        double change = 0;
        double qNorm = 0;
        for (int r = 0; r < q; ++r)
            qNorm += qv.Get(r) * qv.Get(r);
        if (std::sqrt(qNorm) <= 1e-24) {
            for (int r = 0; r < q; ++r) {
                vv.Put(r, vv.Get(r) + f.Get(r));
                change += f.Get(r) * f.Get(r);
            }
        } else {
            corr.SetSize(q, false);
            z.Solve(f, corr, true);
            for (int r = 0; r < q; ++r) {
                const double dv = qv.Get(r) * corr.Get(r);
                vv.Put(r, vv.Get(r) + dv);
                change += dv * dv;
            }
        }
        double norm = 0;
        for (int r = 0; r < q; ++r)
            norm += vv.Get(r) * vv.Get(r);
        const double ratio = norm == 0 ? 0 : std::sqrt(change) / std::sqrt(norm);
        if (!std::isfinite(ratio)) {
            // The first phase whose voltage or current is no number is the
            // element the user has to look at; without one, the first.
            int bad = 0;
            for (int r = q - 1; r >= 0; --r)
                if (!std::isfinite(vv.Get(r)) || !std::isfinite(current[static_cast<std::size_t>(r)]) ||
                    !std::isfinite(slope[static_cast<std::size_t>(r)]))
                    bad = r;
            const TSolverComp& e = *phases[static_cast<std::size_t>(bad)].element;
            throw ESolverError("Floating-point error in the compensation method at time " + GeneralFloat(t) +
                               " in component " + ElementName(e));
        }
        // A change below the tolerance may still have crossed a kink of a
        // characteristic, landing off the new segment by as much as the
        // change itself: one further pass from there settles it.
        if (ratio < 0.001) {
            if (settled)
                break;
            settled = true;
        }
    }
    for (int r = 0; r < q; ++r) {
        const Phase& p = phases[static_cast<std::size_t>(r)];
        double deriv = 0, value = 0;
        p.element->IterateNonlinear(p.k, deriv, vv.Get(r), t, value, false);
        inject(b, p.a, p.b, value);
    }
    y.Solve(b, x, kNoRowChanged);
}

bool TSolverThread::ScriptStep(bool first, double t, double dt) {
    bool result = true;
    for (int i = 0; i < ScriptElements.Count(); ++i) {
        auto* s = static_cast<TSolverCustomScript*>(ScriptElements.Get(i));
        bool ok = true;
        if (s->SubSteps <= 1) {
            if (RoundHalfEven(t / dt) % std::max(s->Decimation, 1) == 0) {
                s->Fraction = 0;
                ok = s->RunStep(first, t, dt, t, 0);
            }
        } else {
            const int m = s->SubSteps;
            for (int k = 1; k <= m; ++k) {
                s->Fraction = static_cast<double>(k) / m;
                ok = s->RunStep(first && k == 1, t - dt * (1 - static_cast<double>(k) / m), dt, t,
                                static_cast<double>(k) / m);
            }
        }
        if (!ok && result) {
            stoppedBy_ = s;
            stopError_ = s->RunError();
        }
        result = result && ok;
    }
    return result;
}

void TSolverThread::PrintSystem(double t) {
    LogLine("System description and solution at time: " + GeneralFloat(t));
    const auto field = [](double x) { return cardfield::CardReal(8, false, true, x); };
    for (int32_t row = 0; row < NetDim; ++row) {
        const TNodeRef* r = static_cast<std::size_t>(row) < rowRefs_.size() ? rowRefs_[static_cast<std::size_t>(row)]
                                                                              : nullptr;
        std::string label;
        if (r) {
            if (r->Kind <= 1)
                label = "b:" + r->Name + "-";
            else if (r->Kind == 2)
                label = "v:" + r->Name + "-" + r->Name2;
            else if (r->Kind == 3)
                label = "s:" + r->Name + "-" + r->Name2;
        }
        label.resize(std::max<std::size_t>(label.size(), 15), ' ');
        std::string line = label + "|";
        for (int32_t c = 0; c < NetDim; ++c)
            line += field(Y->GetValue(row, c));
        line += "| |" + field(B.GetValue(row)) + "|";
        LogLine(line);
    }
    for (std::size_t i = 0; i < rowRefs_.size(); ++i)
        LogLine(rowRefs_[i]->Name + "=" + GeneralFloat(X.GetValue(static_cast<int32_t>(i))));
    for (std::size_t i = 0; i < WorkSpace.SignalNames.size(); ++i)
        LogLine(WorkSpace.SignalNames[i] + "=" + GeneralFloat(Signals.GetValue(static_cast<int32_t>(i))));
}

} // namespace rz::solver
