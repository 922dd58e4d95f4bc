#pragma once
// What one run's elements share: the solution vectors and matrices, the
// events found inside a step, and the fixed-length value histories.
#include "numerics/MatrixObjects.h"
#include "numerics/SparseMatrix.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace rz::solver {

class TSolverComp;

// Where run-time notices of the elements go (the run thread shows them).
class TMessageSink {
public:
    virtual ~TMessageSink() = default;
    virtual void Message(std::string_view text) = 0;
    // A line saying that a part of the circuit is not simulated as drawn;
    // the run goes on.
    virtual void Note(std::string_view /*text*/) {}
};

// The vectors and matrices are owned by the run thread; the workspace only
// points at them, except the three lists it makes itself.
class TWorkSpace {
public:
    TWorkSpace() : Frequencies(1, false) {}

    TVector* X = nullptr;
    TVector* B = nullptr;
    TVector* XOld = nullptr;
    TVector* Signals = nullptr;
    TVector* SignalsOld = nullptr;
    TVector* ControlB = nullptr;
    TVector* ControlOut = nullptr;
    TCVector* PhasorI = nullptr;
    TCVector* PhasorV = nullptr;
    TSparseMatrix* Y = nullptr;
    TSparseMatrix* ControlMatrix = nullptr;
    TCSparseMatrix* PhasorY = nullptr;
    // The steady-state frequency of each subnetwork: its power frequency.
    TVector Frequencies;
    // A phasor solution at another frequency than the subnetworks' own (a
    // frequency scan, a source of another frequency superposed on the
    // steady state): every element is evaluated at this one. Negative:
    // each at its subnetwork's.
    double SolveFrequency = -1;
    // The sources a steady-state solution is driven by. Negative: those of
    // their subnetwork's power frequency; 0 or more: the sources of that
    // frequency (0: direct current) whose subnetwork has another one.
    double SourceGroup = -1;
    // The solution of direct current itself (SolveFrequency 0): an element
    // that is a short there takes rows of its own beyond the phasor
    // system's for its currents. Begin starts the rows at `first`; an
    // element takes its `count` rows at its first call and finds them again
    // by DcRowsOf (-1: none); DcRowOwner names the element of a row and the
    // row's place among its own.
    void BeginDcRows(int32_t first);
    int32_t TakeDcRows(const TSolverComp* owner, int count);
    int32_t DcRowsOf(const TSolverComp* owner) const;
    const TSolverComp* DcRowOwner(int32_t row, int& index) const;
    std::vector<std::string> SignalNames;
    double SysFreq = 0;
    double Dt = 0;
    double TMax = 0;

private:
    int32_t dcFirst_ = 0;
    // Per element its first row, in the order taken.
    std::vector<std::pair<const TSolverComp*, int32_t>> dcRows_;
    std::unordered_map<const TSolverComp*, int32_t> dcRowOf_;
    int32_t dcNext_ = 0;
};

struct TSubscriptionObject {
    TSolverComp* Element = nullptr;
    int32_t Index = 0;
    double Time = 0;
};

// The state changes of one step, ascending by time.
class TSubscriptionList {
public:
    // Goes before the first event whose time is not smaller, so among equal
    // times the newest stands first. Returns its position.
    int AddSorted(const TSubscriptionObject& obj);
    const TSubscriptionObject& Get(int i) const { return items_.at(static_cast<std::size_t>(i)); }
    int Count() const { return static_cast<int>(items_.size()); }
    void Clear() { items_.clear(); }

private:
    std::vector<TSubscriptionObject> items_;
};

// The answer of TimeToReach when the signal never reaches the level ahead.
inline constexpr double kNoCrossing = 88888.88888;

class TRingBuffer {
public:
    // Interpolation needs three samples, so a buffer never holds fewer.
    static constexpr int32_t kMinSize = 3;

    // `sink` (may be null) hears of a delay longer than the buffer, once.
    TRingBuffer(int32_t size, double dt, TMessageSink* sink = nullptr);

    std::vector<double> Items;
    int32_t Size = 0;
    int32_t Pos = 0;
    double Dt = 0;
    double Pending = 0;

    void Resize(int32_t n);
    void SetNext(bool doPush, double x);
    void Push();
    double Newest() const { return Pos < 0 ? 0.0 : Items[static_cast<std::size_t>(Pos)]; }
    double Back(int32_t k) const;
    // Mode 0 nearest, 1 linear, 2 quadratic; any other mode gives 0. A delay
    // beyond the samples held is reported once and reads the oldest ones.
    double Delayed(uint8_t mode, double tau);
    double Predicted(uint8_t mode, double tau) const;
    // Seconds after the newest sample until the extrapolated signal reaches
    // `level`; kNoCrossing when it does not.
    double TimeToReach(uint8_t mode, double level) const;

private:
    TMessageSink* sink_;
    bool warned_ = false;
};

class TRingBuffers {
public:
    void Add(TRingBuffer* buffer) { items_.push_back(buffer); }
    TRingBuffer* Items(int i) const { return items_.at(static_cast<std::size_t>(i)); }
    int Count() const { return static_cast<int>(items_.size()); }
    void PushAll();
    // Moves every pending value towards the newest sample: x = 1 keeps it.
    void BlendPending(double x);

private:
    std::vector<TRingBuffer*> items_;
};

} // namespace rz::solver
