#pragma once
// The base of the script elements: terminals bound by their kind, inputs
// read from the network, the steady state and the signals, outputs written
// into the signals, and how often the element runs.
#include "solver/SolverComp.h"
#include "solver/WorkSpace.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <memory>
#include <optional>
#include <vector>

namespace rz::solver {

// The kind of one terminal of a model component, as its kind byte stores it.
enum class TScriptNodeKind : uint8_t {
    nkOutput, nkCurrent, nkVoltage, nkSwitchStatus, nkMachineVar, nkTACS, nkSSU, nkSSI, nkMODELS, nkZod, nkPL4,
    nkDefault
};

// The node reference kind a terminal of that kind is bound as.
uint8_t ScriptRefKind(TScriptNodeKind kind);

// A script element: run once per step (or in sub-steps) after the network
// and the control system; false from RunStep ends the run after the step.
class TSolverCustomScript : public TSolverComp {
public:
    // An element without drawn terminals (tests, built-in helpers).
    explicit TSolverCustomScript(TRunContext& run) : TSolverComp(run) {}
    // Binds every phase of every drawn node by its kind byte.
    TSolverCustomScript(TRunContext& run, const TDrawnData& comp);

    const char* ClassName() const override { return "TSolverCustomScript"; }
    // A model computes what it gives the network.
    TEnergyRole EnergyRole() const override { return TEnergyRole::kActive; }

    uint8_t ScriptKind = 0;
    TRingBuffers Buffers;
    double SampleDt = 0;
    double MinStep = 0;
    double MaxStep = 0;
    int Decimation = 1;
    int SubSteps = 1;
    double Fraction = 0;
    std::vector<TScriptNodeKind> InputKinds;
    int32_t InputCount = 0;

    // The time step of the run, as the run's header gives it; the buffers
    // of an earlier preparation are dropped.
    void Prepare() override;
    // Binds the rows. An input that reads a signal no control block or
    // model writes takes the default its model declares, said in the run's
    // messages; without one it stops the set-up, naming the element and the
    // input.
    void BindRows() override;
    // Before the run's terminals are registered: every script input drawn
    // on a control signal (its node is one that a control block or another
    // model writes, and no network element touches) reads that signal,
    // whatever the kind it was drawn with. The set-up stops, naming the
    // element and the terminal, at an output drawn on a signal another
    // block or model writes, a terminal drawn with the kind of the other
    // direction than its model declares, and a connected input of a kind
    // that reads nothing the built-in solver knows.
    static void BindToSignals(const TSolverCompList& elements);
    // Whether the drawn kinds of the terminals say what they read (a
    // type-94 model's kinds are its own).
    virtual bool DrawnKinds() const { return true; }
    // A new sample or delay buffer, owned by the element and listed in Buffers.
    TRingBuffer& AddBuffer(int32_t size, double dt);
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;

    // The present value at terminal position pos; an input that reads
    // nothing gives the default its model declares, 0 without one.
    virtual double GetInput(int pos) const;
    // Writes output index (0-based) into the signal vector.
    virtual void SetOutput(int index, double x);
    virtual bool RunStep(bool first, double t, double dt, double stepEnd, double fraction) = 0;
    // After a false result of RunStep: the error the element stopped on,
    // empty when the false result is its model's own end of the run.
    virtual std::string RunError() const { return {}; }

    // The drawn model's record list, for an element that runs its model
    // natively: a variable named as one of the model's terminals (NAME, or
    // NAME[k] for its k-th phase) is recorded as "m: " and the name behind
    // " AS "; the others are named in one message of the run.
    void RecordOutputs(std::vector<std::string>* names, bool addNames, double t, double dt, uint8_t mode) override;

    // The compensation method's equivalent of the rest of the network at a
    // compensated script's terminal pairs: its block of `z` starts at row and
    // column `first`, its open-circuit voltages at `v`[first].
    virtual void TakeThevenin(const Matrix& z, const Vector& v, int first)
    {
        (void)z;
        (void)v;
        (void)first;
    }

protected:
    // For an element that records its model's own variables.
    void DropTerminalRecords();

private:
    // A recorded terminal: its position, and the name it is recorded under.
    struct TTerminalRecord {
        std::string Name;
        int32_t Position = 0;
        bool Output = false;
    };
    // A drawn node: its name, upper case, and its first terminal position.
    struct TNodeSpan {
        std::string Name;
        int32_t First = 0;
        int32_t Count = 0;
        bool Output = false;
    };
    void resolveTerminalRecords();
    // The drawn terminal of position pos, as the messages name it: NAME, or
    // NAME[k] for its k-th phase.
    std::string terminalName(int pos) const;
    // The fault of a terminal drawn against its model's declaration or with
    // a kind that reads nothing known; empty when there is none.
    std::string drawnKindFault(int pos, bool onSignal) const;

    std::vector<std::unique_ptr<TRingBuffer>> ownedBuffers_;
    std::string recordList_;
    std::vector<TNodeSpan> nodeSpans_;
    std::vector<TTerminalRecord> terminalRecords_;
    // What each output was last given, connected or not.
    std::vector<double> outputValues_;
    // Per position: the drawn kind byte, whether the circuit connects it,
    // what its model declares it (-1 nothing known, 0 an input, 1 an
    // output), whether it declares a default and the default's value where
    // it is a number.
    std::vector<uint8_t> drawnKinds_;
    std::vector<char> connected_;
    std::vector<int8_t> declared_;
    std::vector<char> hasDefault_;
    std::vector<std::optional<double>> defaults_;
};

// cos 45°, to the digits the engine's model texts of the phasor and relay
// models carry, so that both give the same numbers.
inline constexpr double kRoot2Half = 0.707106781187;

// The drawn data of a model that always reads three phases.
inline TDrawnData ThreePhases(TDrawnData d)
{
    d.NumPhases = 3;
    return d;
}

// A data item's name without surrounding blanks, upper-cased: names of
// items compare so.
inline std::string TrimmedUpper(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t");
    std::string out = s.substr(b, e - b + 1);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace rz::solver
