#pragma once
// The base of every solver element: the terminals as shared node
// references, data in solver units, state vectors, output buffer and the
// operations the run drives each element through.
#include "CardTextCache.h"
#include "CompNames.h"
#include "StateArena.h"
#include "WorkSpace.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rz {
class TRorazodComp;
struct TSolverHeader;
} // namespace rz

namespace rz::solver {

class TSolverComp;
class TSolverCompList;
struct TPortMismatch;

// Raised by an element whose data make the model meaningless (a zero
// impedance); it ends the run through the run's error path.
class ESolverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What goes back to the drawn components after a run. It is applied on the
// thread that owns the drawing, never by the run thread.
class TDrawingWriteBack {
public:
    virtual ~TDrawingWriteBack() = default;
    // Phases 1-based; angle in degrees.
    virtual void SetProbeValues(const TRorazodComp* comp, int phase, double magnitude, double angle, double active,
                                double reactive) = 0;
    virtual void UpdateProbeText(const TRorazodComp* comp) = 0;
    // Data item `item` (1-based) of a drawn machine; false when the item
    // refuses the value.
    virtual bool SetMachineData(const TRorazodComp* /*comp*/, int /*item*/, double /*value*/) { return true; }
    // The model-write text of a drawn MODELS component, 8-bit.
    virtual std::string ModelWriteText(const TRorazodComp* /*comp*/) const { return {}; }
    virtual void SetModelWriteText(const TRorazodComp* /*comp*/, const std::string& /*text*/) {}
    // The caption shown on a drawn component.
    virtual void SetCaption(const TRorazodComp* /*comp*/, const std::string& /*text*/) {}
    // A drawn recorder writes `text` (one sample a line) as its record in
    // `folder`, the run index in its file names unless 0. Empty on success,
    // else why nothing was written.
    virtual std::string WriteRecorderFiles(const TRorazodComp* /*comp*/, const std::string& /*folder*/,
                                           const std::string& /*text*/, int /*runIndex*/, double /*frequency*/)
    {
        return {};
    }
};

// The run's uniform random numbers in [0, 1), for the statement blocks and
// the models. Each run owns its generator, so runs on parallel threads never
// share one. Seeded from the clock unless the run is given a seed (tests).
class TRunRandom {
public:
    TRunRandom();
    void Seed(uint64_t seed);
    double Uniform();

private:
    uint64_t s_[4] = {};
};

// A node name as the cards hold it, at most six characters, kept inside
// the reference: a run has a reference for every terminal of every element.
class TNodeName {
public:
    static constexpr std::size_t kMaxLength = 6;

    TNodeName() = default;
    // The first six characters of `text`.
    explicit TNodeName(std::string_view text);

    std::string_view view() const { return {chars_, size_}; }
    operator std::string_view() const { return view(); }
    operator std::string() const { return std::string(view()); }
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    void clear() { size_ = 0; }

    friend bool operator==(const TNodeName& a, const TNodeName& b) { return a.view() == b.view(); }
    friend bool operator==(const TNodeName& a, std::string_view b) { return a.view() == b; }
    friend std::string operator+(std::string_view a, const TNodeName& b) {
        std::string s(a);
        s += b.view();
        return s;
    }
    friend std::string operator+(const TNodeName& a, std::string_view b) {
        std::string s(a.view());
        s += b;
        return s;
    }
    friend std::ostream& operator<<(std::ostream& os, const TNodeName& name);

private:
    char chars_[kMaxLength] = {};
    uint8_t size_ = 0;
};

struct TNodeRef {
    TNodeRef(std::string_view name, uint8_t kind, TSolverComp* comp, std::string_view name2, int32_t count);

    // Made (waiting for its element to register it), in the node list, or
    // merged into another reference of the list.
    enum : uint8_t { kMade, kListed, kMerged };

    TNodeName Name;
    TNodeName Name2;
    uint8_t Kind = 0;
    uint8_t Place = kMade;
    int32_t Count = 0;
    int32_t Index = -1;
    int32_t Subnet = 0;
    TSolverComp* Comp = nullptr;
};

// Owns every node reference of a run. Merging leaves a reference behind,
// which goes once registration is over.
class TNodeRefPool {
public:
    TNodeRef* Take(std::unique_ptr<TNodeRef> ref) {
        refs_.push_back(std::move(ref));
        return refs_.back().get();
    }
    void DropMerged();
    std::size_t Count() const { return refs_.size(); }

private:
    std::vector<std::unique_ptr<TNodeRef>> refs_;
};


// What an element reaches of its run; the run thread owns and fills it.
struct TRunContext {
    TDrawingWriteBack* WriteBack = nullptr;
    std::string Log;
    TWorkSpace* WorkSpace = nullptr;
    const TSolverHeader* Header = nullptr;
    int InternalNodeCounter = 0;
    TMessageSink* Sink = nullptr;
    // Whether the run has been asked to stop; an element whose own work in
    // one step may be long (an interpreted model) asks it as it goes.
    std::function<bool()> StopRequested;
    // Run settings the elements read: the closed resistance of a switch and
    // the state-change lines of the log.
    double SwitchRes = 1e-6;
    bool PrintSwitchTimes = true;
    bool PrintNonlinTimes = true;
    double Xopt = 0;
    double Copt = 0;
    // Steps between two recordings.
    int PlotEvery = 1;
    // The simulations of the series this run belongs to.
    int RunCount = 1;
    // How the run's results go back to the drawing (set when they do): it
    // did not reach its end (failed, ended early, stopped), so its writers
    // hand back no result; it is the first of its series to hand back, so a
    // writer's text starts afresh; it is the last, so what a series
    // collects (a merged record) is written.
    bool NoResult = false;
    bool FirstResult = true;
    bool SeriesEnd = true;
    // The folder of the run's result files (its plot file's), and the one
    // folder models load FOREIGN libraries from.
    std::string ResultFolder;
    std::string ForeignLibraryFolder;
    // The elements' per-step values, one arena per element class.
    TStateArenas Arenas;
    // The elements' terminals, data and other short lists, apart from the
    // per-step values.
    TStateArena Lists;
    // The node references its elements make.
    TNodeRefPool Refs;
    // The numbers of the phasor report as card texts, found again.
    TCardTextCache ReportTexts;
    TRunRandom Random;
    // Each element writes this many of its event lines into the log (a
    // switch's changes of state, a nonlinear branch's segments); the rest
    // are counted, and the elements that had more are listed here for the
    // count the run writes at its end.
    uint64_t EventLinesListed = 1000;
    std::vector<TSolverComp*> FoldedEvents;
};

inline constexpr int kNoRowChanged = INT_MAX;

// What an element takes of its drawn component, read by the factory so that
// the elements themselves never touch the circuit model.
struct TDrawnNode {
    std::string Terminal;                // the node's name in the support file
    std::vector<std::string> PhaseNames; // deck name per phase
    bool Enabled = true;
    bool PhaseLetters = false; // the deck names end in phase letters
    // The drawn node's kind byte (a control input: 1 positive, 2 negative,
    // 3 disconnected; a model terminal: what it reads) and whether the
    // circuit references it or the user named it.
    uint8_t Kind = 0;
    bool Connected = false;
};

struct TDrawnData {
    const TRorazodComp* Comp = nullptr;
    std::string SupportName; // as stored
    std::string Id;
    uint8_t Output = 0;
    int NumPhases = 1;
    std::string DataString;
    std::vector<double> Data;             // evaluated values
    std::vector<std::string> DataNames;   // drawn item names
    std::vector<TDrawnNode> Nodes;
    bool HasNonlin = false;
    uint8_t NonlinType = 0;
    std::vector<double> Points;
    // Of a drawn probe: its first option and the phases it records.
    bool IsProbe = false;
    bool CaptureSteadyState = false;
    std::vector<bool> Monitor;
    // Of a drawn model (its model text is DataString): the record list, one
    // "variable AS name" a line, and the type-94 kind (0 THEVENIN,
    // 1 ITERATED, 2 NORTON, 3 NORTON-transmission).
    std::string RecordList;
    uint8_t Type94Kind = 0;
    // Of a drawn recorder: its runs are merged into one record.
    bool MergeFiles = false;
    // The component's auxiliary number and its output-enable byte; a block
    // that reads a machine's internal variable keeps there the universal
    // machine's number and whether it reads a universal machine.
    int32_t AuxNumber = 0;
    bool OutputEnable = false;

    // Data item i (from 1) as evaluated, 0 where the component has fewer.
    double Item(int i) const
    {
        return i >= 1 && static_cast<std::size_t>(i) <= Data.size() ? Data[static_cast<std::size_t>(i - 1)] : 0.0;
    }
};

// How the base constructor treats a drawn component.
struct TBuildOptions {
    bool AddNodes = true;
    int DataFactor = 1;
    bool WithNonlin = true;
    bool ConvertUnits = false; // XOPT/COPT/ZA/ZB names: branches, lines, saturable transformers
    bool LineTerminals = false; // sending end first, every terminal coupled
    bool NodesForAnyKind = false; // control blocks: terminals also for cnUnknown
};

// The two names of a reference as registration compares them: names equal
// without regard to case give equal keys. Names are at most six characters.
std::string NodeKey(std::string_view name, std::string_view name2);
// One name folded the same way.
std::string FoldNodeName(std::string_view name);

// The run's node list: every registered reference. While the elements
// register, it finds entries by their names through an index, each name
// folded once, so that registration takes time in proportion to the
// terminals and not to terminals times nodes.
class TNodeRefList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TNodeRef* Get(int i) const { return items_.at(static_cast<std::size_t>(i)); }
    int32_t NodeIndex(int i) const { return i >= 0 && i < Count() ? Get(i)->Index : -1; }
    void Append(TNodeRef* ref) {
        ref->Place = TNodeRef::kListed;
        items_.push_back(ref);
    }
    // Puts the references in the order of `order` (old positions by new);
    // the name index goes with the old order.
    void Reorder(const std::vector<int32_t>& order);
    // Lets the name index go once every element has registered; a later
    // search builds it anew.
    void ForgetNames();

    // The position of the first entry, in list order, whose names give
    // `key` and that `fits` accepts; -1 when there is none.
    template <class Fits>
    int FirstNamed(const std::string& key, Fits&& fits) {
        IndexNewEntries();
        const auto it = byNames_.find(key);
        for (int32_t p = it == byNames_.end() ? -1 : it->second.first; p >= 0;
             p = nextSameNames_[static_cast<std::size_t>(p)])
            if (fits(*items_[static_cast<std::size_t>(p)]))
                return p;
        return -1;
    }
    // The same among the switch rows (kind 3) with the folded name at
    // either end.
    template <class Fits>
    int FirstSwitchRowAt(const std::string& foldedName, Fits&& fits) {
        IndexNewEntries();
        const auto it = switchRowsAt_.find(foldedName);
        if (it != switchRowsAt_.end())
            for (int32_t p : it->second)
                if (fits(*items_[static_cast<std::size_t>(p)]))
                    return p;
        return -1;
    }

private:
    void IndexNewEntries();

    struct Chain {
        int32_t first = -1;
        int32_t last = -1;
    };
    std::vector<TNodeRef*> items_;
    // Entries [0, indexed_) are in the index.
    int32_t indexed_ = 0;
    std::unordered_map<std::string, Chain> byNames_;
    // Per entry: the next entry of the same names, -1 at the end.
    std::vector<int32_t> nextSameNames_;
    // Switch rows by each end's folded name, in list order; a switch row
    // never changes its kind.
    std::unordered_map<std::string, std::vector<int32_t>> switchRowsAt_;
};

// What few elements carry, made the first time it is asked for: a large
// circuit's many branches do without these.
struct TElementExtras {
    std::vector<double> Points;
    std::string DataString;
    TCVector Phasors;
    std::vector<float> RecordBuffer;
    // The drawn component's library name where its kind's own name is not it.
    std::string LibraryName;
    // The element's event lines of the log so far (see LogEvent).
    uint64_t EventLines = 0;
};

// The head of what a descendant's time step reads, kept in its class's
// arena; each descendant that has one defines its own.
struct TStepRecord {};

class TSolverComp {
protected:
    // A time step of a large circuit should touch one cache line of the
    // element object: a descendant keeps what its step reads in a record in
    // its class's arena, and the pointer to it stands first, beside the
    // vtable pointer. Null for elements without one.
    TStepRecord* stepRecord_ = nullptr;

public:
    // An element without a drawn component: kind cnUnknown, one phase.
    explicit TSolverComp(TRunContext& run);
    TSolverComp(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options);
    virtual ~TSolverComp();
    TSolverComp(const TSolverComp&) = delete;
    TSolverComp& operator=(const TSolverComp&) = delete;

    virtual const char* ClassName() const { return "TSolverComp"; }

    // --- the operations the run drives ---
    virtual void RegisterNodes(TNodeRefList& nodeList);
    virtual void WriteDescription();
    virtual void Interpolate(double fraction);
    virtual void Prepare() {}
    virtual bool StampPhasor(TCSparseMatrix& y, TCVector& i, double freq, bool flag);
    virtual void InitFromPhasors(const TCVector& v, double omega, double dt);
    virtual int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration);
    virtual void AddEventElements(TSolverCompList& /*list*/) {}
    virtual bool FindStateChange(TVector& times, double stepEnd, double stepStart, double dt);
    virtual int ChangeState(int index, double dt, double t);
    virtual void IterateNonlinear(int /*index*/, double& /*deriv*/, double /*x*/, double /*t*/, double& /*value*/,
                                  bool /*first*/) {}
    // An element whose source stands on a prediction (TPortCorrection; the
    // run's synchronous machines): after the step's
    // solution `x`, its ports and what its own equations send through them
    // less what the solution took, with the slope of that difference; false
    // when it has nothing to say this step. Then the currents the run added
    // at its ports, `count` of them.
    virtual bool PortMismatch(const TVector& /*x*/, TPortMismatch& /*m*/) { return false; }
    virtual void TakePortCorrection(const double* /*added*/, std::size_t /*count*/) {}
    virtual void RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double dt, uint8_t mode);
    // The frequency the element is evaluated at in the phasor solution of
    // the moment: its subnetwork's, or the one the whole solution is at.
    virtual double NodeFrequency(int i) const;
    // Its subnetwork's power frequency, whatever the solution's (what a
    // load given by its powers is sized at).
    double PowerFrequency(int i) const;
    virtual void StoreResults(int /*runNo*/) {}
    virtual void ReportPhasors(const TCVector& v, double freq);

    // --- the restart after a change of the network ---
    // When a switch or a segment changes the network at an instant, the
    // run solves the network at that instant with the new connections, so
    // that the next step starts from values that belong together: an
    // inductor keeps its current and a capacitor its voltage while the
    // voltages and currents around them jump. An element with such a state
    // takes part through these operations; `slots` is room of its own
    // that the run keeps for it (RestartSlots values).
    //
    // The values the element needs; 0: it takes no part. `start`: the
    // restart at t = 0 from initial values the steady state does not give.
    virtual int RestartSlots(bool /*start*/) const { return 0; }
    // Notes what stays continuous, from the solution x before the change.
    virtual void RestartBegin(const TVector& /*x*/, double* /*slots*/, bool /*start*/) {}
    // From the latest restart solution x, the change of its history that
    // keeps its state, added into d; the largest change (in amperes).
    virtual double RestartCorrect(const TVector& /*x*/, double* /*slots*/, TVector& /*d*/) { return 0; }
    // Takes the change of the last RestartCorrect, or gives back the one
    // taken before it.
    virtual void RestartAccept(double* /*slots*/) {}
    virtual void RestartRevert(double* /*slots*/) {}
    // Leaves the state so that its next time step goes on from x. `formed`:
    // the step's history is already formed and injected into b, and is
    // formed again from x (the change goes into b).
    virtual void RestartEnd(const TVector& /*x*/, double* /*slots*/, TVector& /*b*/, bool /*formed*/) {}
    // A compensated element whose iteration keeps nothing but its current:
    // the current of phase k it injected for the latest solution. False for
    // every other element.
    virtual bool InjectedCurrent(int /*k*/, double& /*current*/) const { return false; }

    // --- a steady state of several frequencies ---
    // Sources of other frequencies than their network's (a harmonic
    // injection, a direct current) on before t = 0 are solved one phasor
    // network per frequency; the element's start is then the sum of the
    // starts InitFromPhasors gives it at each frequency. The values that
    // start sets, in `values`; false when its start is no such sum (a
    // nonlinear or rotating element, an initial value given as data), and
    // the run refuses such a steady state naming it.
    virtual bool SteadyStateValues(std::vector<std::span<double>>& /*values*/) { return false; }

    // The element has no model in the built-in solver: the run goes on
    // without it, and it takes no node of the network.
    virtual bool LeftOut() const { return false; }
    // The drawn component's name in the component library ("RLC", "DHM96").
    std::string LibraryName() const;
    // The component as messages name it: its library name and its Id.
    std::string Named() const;
    // The line that counts the event lines the element did not write, as
    // the run writes it at its end; empty when it wrote them all.
    std::string FoldedEventsLine() const;

    // Asked by the node merge of voltage-source rows.
    virtual bool IsSinusoidal() const { return false; }
    virtual bool PhaseStartsBeforeZero(int /*phase*/) const { return false; }

    // --- accessors, data and points 1-based ---
    double GetData(int i) const;
    void SetData(int i, double x);
    int DataCount() const { return static_cast<int>(Data.size()); }
    void SetDataCount(int n) { Data.resize(Thread->Lists, static_cast<std::size_t>(n < 0 ? 0 : n), 0.0); }
    std::string GetNodeName(int i) const;
    int NodeCount() const { return static_cast<int>(NodeRefs.size()); }
    int PointCount() const { return static_cast<int>(Points().size() / 2); }
    void SetPointCount(int n) { Points().resize(static_cast<std::size_t>(2 * n), 0.0); }
    double PointX(int i) const;
    double PointY(int i) const;
    void SetPointX(int i, double x);
    void SetPointY(int i, double y);
    int StateCount() const { return static_cast<int>(State.size()); }
    void SetStateCount(int n);

    // Terminal positions are 0-based; ground and positions outside read 0.
    // Once the rows are bound they come from the element's own copy, not
    // from the shared references.
    int32_t NodeIndex(int i) const {
        if (static_cast<unsigned>(i) < static_cast<unsigned>(boundRows_))
            return rows_[i];
        return UnboundNodeIndex(i);
    }
    double NodeValue(const TVector& v, int i) const { return v.GetValue(NodeIndex(i)); }
    double NodeVoltageDiff(const TVector& v, int a, int b) const { return NodeValue(v, a) - NodeValue(v, b); }
    // Copies every terminal's row into the element's arena; the run calls
    // it once the nodes are numbered, and the rows must not change after.
    virtual void BindRows();
    TComplex NodeComplex(const TCVector& v, int i) const;
    TComplex NodeComplexDiff(const TCVector& v, int a, int b) const;

    // Appends one terminal per phase name (blank: ground).
    void AddNodeRefs(const std::vector<std::string>& phaseNames);
    // The terminals of drawn node `node` (1-based); nothing outside the nodes.
    void AddNodeRefs(const TDrawnData& comp, int node);
    // Takes a reference the element made itself (an extra row).
    void AddOwnRef(std::unique_ptr<TNodeRef> ref);
    // Appends a reference another element owns or the node list holds.
    void AddSharedRef(TNodeRef* ref) { NodeRefs.push_back(Thread->Lists, ref); }

    // The nonlinear characteristic, x and y by turns.
    std::vector<double>& Points() { return Extras().Points; }
    const std::vector<double>& Points() const { return extras_ ? extras_->Points : NoExtras().Points; }
    // The model or statement text of the drawn component.
    std::string& DataString() { return Extras().DataString; }
    const std::string& DataString() const { return extras_ ? extras_->DataString : NoExtras().DataString; }
    // A machine's steady-state currents, per phase.
    TCVector& Phasors() { return Extras().Phasors; }
    const TCVector& Phasors() const { return extras_ ? extras_->Phasors : NoExtras().Phasors; }
    // The values of the latest recording.
    std::vector<float>& RecordBuffer() { return Extras().RecordBuffer; }
    const std::vector<float>& RecordBuffer() const {
        return extras_ ? extras_->RecordBuffer : NoExtras().RecordBuffer;
    }
    void ClearRecord() {
        if (extras_)
            extras_->RecordBuffer.clear();
    }

    // Records the quantities the output kind asks for, named by the branch's
    // two terminals (1-based): `terminal` and `farEnd`, which is terminal +
    // NumPhases when 0.
    void RecordBranchOutput(int& n, int terminal, double current, double voltage, double dt,
                            std::vector<std::string>* names, bool addNames, bool phasor, int farEnd = 0);
    void WriteBranchPhasors(const TCVector& v, TComplex currentK, TComplex currentM, int k, int m);

    // A large circuit has an element for every component: the small
    // fields stand together, where they fill one word between the larger.
    const TRorazodComp* DrawComp = nullptr;
    TRunContext* Thread = nullptr;
    TWorkSpace* WorkSpace = nullptr;
    std::string Id;
    TSolverComp* Linked = nullptr;
    int32_t ExtraRow = 0;
    int32_t NumPhases = 1;
    TCompName Kind = TCompName::cnUnknown;
    uint8_t NonlinType = 0;
    uint8_t Output = 0;
    bool Dynamic = false;
    bool HasEvents = false;
    bool Compensated = false;
    bool Recorded = false;
    uint8_t LoadFlowRole = 0;
    // In the run's list arena.
    TArenaList<TNodeRef*> NodeRefs;
    TArenaList<double> Data;
    TStateValues State;
    TStateValues OldState;

protected:
    // The arena of the element's class: State, OldState and the bound rows
    // come from it. Descendants name theirs before they size anything.
    void UseArena(const char* elementClass);
    TStateArena& Arena() const { return *arena_; }

    // Appends a line to the run log, ended by CR LF.
    void LogLine(const std::string& text);
    // Counts a line of the element's events; true while the element has
    // written fewer than the run lists, when the caller writes it.
    bool EventListed();
    // A warning of the element's model: the text between two lines of
    // "ERROR/" marks; the run goes on. Such a text says that the element is
    // not simulated as drawn: it also goes to the run's notes, which a
    // console and the results window show, naming the component, unless
    // `noted` is false (the element reports it otherwise).
    void LogWarning(const std::string& text, bool noted = true);
    // A line of the log that says the element is not simulated as drawn
    // goes to the run's notes as well, naming the component.
    void NoteNotAsDrawn(const std::string& text);
    double Dt() const { return WorkSpace ? WorkSpace->Dt : 0.0; }
    [[noreturn]] void Fail(const std::string& what) const;

private:
    int32_t UnboundNodeIndex(int i) const;
    TElementExtras& Extras();
    static const TElementExtras& NoExtras();

    std::unique_ptr<TElementExtras> extras_;
    TStateArena* arena_ = nullptr;
    int32_t* rows_ = nullptr;
    int boundRows_ = 0;
};

// An element that keeps travelling-wave histories: the run hands it the
// solution of every accepted step, once, after the step.
class TLineHistory {
public:
    virtual void UpdateHistory(const TVector& v) = 0;

protected:
    ~TLineHistory() = default;
};

// A list of elements. The run's list of all elements owns them (Adopt); its
// other lists only point at them (Add).
class TSolverCompList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    // An index outside the list throws std::out_of_range.
    TSolverComp* Get(int i) const { return items_.at(static_cast<std::size_t>(i)); }
    void Add(TSolverComp* element) { items_.push_back(element); }
    TSolverComp* Adopt(std::unique_ptr<TSolverComp> element) {
        items_.push_back(element.get());
        owned_.push_back(std::move(element));
        return items_.back();
    }

private:
    std::vector<TSolverComp*> items_;
    std::vector<std::unique_ptr<TSolverComp>> owned_;
};

} // namespace rz::solver
