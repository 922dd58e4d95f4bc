#pragma once
// The base of every solver element: the terminals as shared node
// references, data in solver units, state vectors, output buffer and the
// operations the run drives each element through.
#include "CompNames.h"
#include "WorkSpace.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace rz {
class TRorazodComp;
struct TSolverHeader;
} // namespace rz

namespace rz::solver {

class TSolverComp;
class TSolverCompList;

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
};

// What an element reaches of its run; the run thread owns and fills it.
struct TRunContext {
    TDrawingWriteBack* WriteBack = nullptr;
    std::string Log;
    TWorkSpace* WorkSpace = nullptr;
    const TSolverHeader* Header = nullptr;
    int InternalNodeCounter = 0;
    TMessageSink* Sink = nullptr;
    double Xopt = 0;
    double Copt = 0;
    // Steps between two recordings.
    int PlotEvery = 1;
};

inline constexpr int kNoRowChanged = INT_MAX;

// What an element takes of its drawn component, read by the factory so that
// the elements themselves never touch the circuit model.
struct TDrawnNode {
    std::string Terminal;                // the node's name in the support file
    std::vector<std::string> PhaseNames; // deck name per phase
    bool Enabled = true;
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

struct TNodeRef {
    TNodeRef(std::string name, uint8_t kind, TSolverComp* comp, std::string name2, int32_t count);

    std::string Name;
    std::string Name2;
    uint8_t Kind = 0;
    int32_t Count = 0;
    int32_t Index = -1;
    int32_t Subnet = 0;
    TSolverComp* Comp = nullptr;
};

// The run's node list: owns every registered reference.
class TNodeRefList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TNodeRef* Get(int i) const { return items_.at(static_cast<std::size_t>(i)).get(); }
    int32_t NodeIndex(int i) const { return i >= 0 && i < Count() ? Get(i)->Index : -1; }
    void Append(std::unique_ptr<TNodeRef> ref) { items_.push_back(std::move(ref)); }
    // Puts the references in the order of `order` (old positions by new).
    void Reorder(const std::vector<int32_t>& order);

private:
    std::vector<std::unique_ptr<TNodeRef>> items_;
};

class TSolverComp {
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
    virtual void RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double dt, uint8_t mode);
    virtual double NodeFrequency(int i) const;
    virtual void StoreResults(int /*runNo*/) {}
    virtual void ReportPhasors(const TCVector& v, double freq);

    // Asked by the node merge of voltage-source rows.
    virtual bool IsSinusoidal() const { return false; }
    virtual bool PhaseStartsBeforeZero(int /*phase*/) const { return false; }

    // --- accessors, data and points 1-based ---
    double GetData(int i) const;
    void SetData(int i, double x);
    int DataCount() const { return static_cast<int>(Data.size()); }
    void SetDataCount(int n) { Data.resize(static_cast<std::size_t>(n < 0 ? 0 : n), 0.0); }
    std::string GetNodeName(int i) const;
    int NodeCount() const { return static_cast<int>(NodeRefs.size()); }
    int PointCount() const { return static_cast<int>(Points.size() / 2); }
    void SetPointCount(int n) { Points.resize(static_cast<std::size_t>(2 * n), 0.0); }
    double PointX(int i) const;
    double PointY(int i) const;
    void SetPointX(int i, double x);
    void SetPointY(int i, double y);
    int StateCount() const { return static_cast<int>(State.size()); }
    void SetStateCount(int n);

    // Terminal positions are 0-based; ground and positions outside read 0.
    int32_t NodeIndex(int i) const;
    double NodeValue(const TVector& v, int i) const;
    double NodeVoltageDiff(const TVector& v, int a, int b) const;
    TComplex NodeComplex(const TCVector& v, int i) const;
    TComplex NodeComplexDiff(const TCVector& v, int a, int b) const;

    // Appends one terminal per phase name (blank: ground).
    void AddNodeRefs(const std::vector<std::string>& phaseNames);
    // The terminals of drawn node `node` (1-based); nothing outside the nodes.
    void AddNodeRefs(const TDrawnData& comp, int node);
    // Takes a reference the element made itself (an extra row).
    void AddOwnRef(std::unique_ptr<TNodeRef> ref);

    void RecordBranchOutput(int& n, int terminal, double current, double voltage, double dt,
                            std::vector<std::string>* names, bool addNames, bool phasor);
    void WriteBranchPhasors(const TCVector& v, TComplex currentK, TComplex currentM, int k, int m);

    std::vector<double> Points;
    uint8_t NonlinType = 0;
    const TRorazodComp* DrawComp = nullptr;
    TRunContext* Thread = nullptr;
    TWorkSpace* WorkSpace = nullptr;
    TCompName Kind = TCompName::cnUnknown;
    std::string Id;
    TSolverComp* Linked = nullptr;
    int32_t ExtraRow = 0;
    uint8_t Output = 0;
    int32_t NumPhases = 1;
    bool Dynamic = false;
    bool HasEvents = false;
    bool Compensated = false;
    bool Recorded = false;
    uint8_t LoadFlowRole = 0;
    std::string DataString;
    std::vector<TNodeRef*> NodeRefs;
    std::vector<double> Data;
    std::vector<double> State;
    std::vector<double> OldState;
    TCVector Phasors;
    std::vector<float> RecordBuffer;

protected:
    // Appends a line to the run log, ended by CR LF.
    void LogLine(const std::string& text);
    double Dt() const { return WorkSpace ? WorkSpace->Dt : 0.0; }
    [[noreturn]] void Fail(const std::string& what) const;

private:
    // References made but not yet merged into the run's node list.
    std::vector<std::unique_ptr<TNodeRef>> pending_;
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
