#pragma once
// The control blocks of the built-in solver: transfer functions with their
// limiters, sums and gains, function, product and logic blocks, the devices
// 50 to 66, signal sources and the converters between network and control
// quantities. One class serves every kind; the block code chosen from the
// support name decides what an element does.
//
// Signals of the linear and function blocks (matrix signals) are solved
// together in the control matrix; all others (known signals) are written
// directly. A block reads a known input through its right-hand side and a
// matrix input through a matrix entry.
#include "solver/SolverComp.h"

#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rz::solver {

class TMachineVariables;

// The block codes that other parts of the solver name.
namespace tacs {
inline constexpr uint8_t kNone = 0;
inline constexpr uint8_t kTRANSF = 1, kTRANSF1 = 2, kTRANSFK = 3, kINTEGRAL = 4, kDERIV = 5, kLO_PASS = 6,
                         kHI_PASS = 7;
inline constexpr uint8_t kNEG = 8, kADD2 = 9, kDIFF2 = 10, kMULTK = 11, kRAD = 12, kDEG = 13;
inline constexpr uint8_t kMULT2 = 14, kDIV2 = 15, kPOW = 16;
inline constexpr uint8_t kABS = 17, kTANH = 32;
inline constexpr uint8_t kDEVICE50 = 33, kDEVICE66 = 49;
inline constexpr uint8_t kNOT = 50, kOR = 51, kAND = 52, kNOR = 53, kNAND = 54, kEQ = 55, kNEQ = 56, kGT = 57,
                         kGE = 58;
inline constexpr uint8_t kDC_01 = 59, kAC_02 = 60, kPULSE_03 = 61, kRAMP_04 = 62, kRAMPSTEP = 63;
inline constexpr uint8_t kDREL_OUT = 64, kTMODVAR = 65, kTCONST = 66, kTPWM6 = 68, kTPWM6E = 69;
inline constexpr uint8_t kTFORTRAN = 70, kFORTRAN1 = 71, kINIT_T = 72;
inline constexpr uint8_t kTIMEX = 73, kISTEP = 74, kDELTAT = 75, kFREQHZ = 76, kOMEGAR = 77;
} // namespace tacs

class TSolverTACS : public TSolverComp {
public:
    // A block without a drawn component (the special sources): code 0 and
    // step group 0 until the maker sets them.
    explicit TSolverTACS(TRunContext& run);
    // A block of a drawn control component; it makes its terminals itself.
    TSolverTACS(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options);
    ~TSolverTACS() override;

    const char* ClassName() const override { return "TSolverTACS"; }
    // Its values come from the control system, not from the network.
    TEnergyRole EnergyRole() const override { return TEnergyRole::kActive; }

    // Coefficients, source times and device set-up from the data and the
    // run's time step. Data that make a block meaningless raise
    // ESolverError naming the block and the data item.
    void Prepare() override;
    void InitFromPhasors(const TCVector& v, double omega, double dt) override;
    // One control pass: `a` is the time t, `b` the time step. Returns the
    // first factor row of the control matrix whose entries changed.
    int TimeStep(bool first, int pass, double a, double b, double c, bool& needIteration) override;
    void AddEventElements(TSolverCompList& list) override { list.Add(this); }
    bool FindStateChange(TVector& times, double stepEnd, double stepStart, double dt) override;
    int ChangeState(int index, double dt, double t) override;
    // The end-of-step update of the linear blocks, after the control
    // solution of an accepted step.
    virtual void UpdateHistory();

    // Starts the blocks from the network's steady state (the phasors v):
    // the signals read from the network, and the linear blocks that read
    // them, take their sinusoidal values at t = 0, and the transfer
    // functions the history terms that continue them. Answers what the run
    // log should say of blocks left to start from zero, empty when none.
    static std::string StartFromSteadyState(const std::vector<TSolverTACS*>& blocks, const TCVector& v);
    // Starts the blocks whose output an initial-value block names from
    // that value, with or without a steady state: the signal, and the
    // state of a dynamic block, which rests there until its input moves it.
    static void StartFromInitialValues(const std::vector<TSolverTACS*>& blocks);

    // The signal at terminal i; 0 when the terminal has no signal.
    double InputValue(int i) const;
    static double Binomial(int n, int k);
    // The discrete coefficients of a polynomial p (ascending powers of s) of
    // order n at e = 2/dt.
    static std::vector<double> Discrete(const std::vector<double>& p, int n, double e);
    // The code of a support name; 0 for a name outside the table.
    static uint8_t BlockCode(std::string_view supportName);
    // The step group of a code: 0, 1, 2, 3 or 6.
    static uint8_t GroupOf(uint8_t code);

    uint8_t BlockType = 0;
    uint8_t StepGroup = 0;
    double DevValue = 0;
    double LimitValue = 0;
    double TStart = 0;
    double TStop = 0;
    double LimitTest = 0;
    double LimitTestOld = 0;
    double OutNow = 0;
    double OutOld = 0;
    double LimitGain = 1;
    double LimitScale = 1;
    std::vector<double> DenCoef;
    std::vector<double> NumCoef;
    // The sign of each terminal as an input (position 0 is the output).
    std::vector<int8_t> Signs;
    // The delay line of devices 53 and 66, made by Prepare.
    std::unique_ptr<TRingBuffer> DelayBuffer;
    uint8_t NumInputs = 0;
    uint8_t Order = 0;
    bool PulseOn = false;
    bool AlwaysOn = false;
    bool NoLimits = true;
    uint8_t NewLimitState = 0;
    uint8_t LimitState = 0;
    uint8_t LowKind = 0, HighKind = 0;
    uint8_t LowRef = 0, HighRef = 0;
    uint8_t LowData = 0, HighData = 0;
    // The drawn component's bare support name (empty without one).
    std::string SupportName;

    // A network-quantity block of code 92 reads internal variables of
    // machines: of the universal machine of its number (the variable by
    // its number, TSolverUM::VariableName), or of the synchronous machine
    // whose output node has the name of the block's node. The run links
    // each phase to its machine before the run starts.
    bool ReadsMachineVariables() const;
    bool ReadsUniversalMachine() const { return readsUniversal_; }
    int UniversalMachineNumber() const { return universalNumber_; }
    int UniversalMachineVariable() const { return universalVariable_; }
    void LinkMachineVariable(int phase, const TMachineVariables* machine, int code);

    // Product, quotient, power and function blocks make their row around
    // their inputs' values. A block behind another matrix block therefore
    // makes it again around the solved values until they stand still.
    bool IsMathBlock() const;
    // Whether the inputs' present (solved) values are those the row was
    // made around, and the row was not put off.
    bool LinearisationHolds() const;
    // Makes the row again around the present values; `mayDefer`: a value
    // that is not finite there puts the row off (output 0) instead of
    // ending the run, as the last try must not. The first matrix row
    // changed, or MaxInt.
    int Relinearise(bool mayDefer);
    bool Deferred() const { return deferred_; }

protected:
    // The signal index of terminal i, -1 without one.
    int32_t SignalIndex(int i) const { return NodeIndex(i); }
    int32_t ControlDim() const;
    bool IsMatrixSignal(int32_t index) const { return index >= 0 && index < ControlDim(); }
    // Writes a signal, the right-hand side of a row, a matrix entry; a value
    // that is not finite ends the run naming the block and the time.
    void PutSignal(int32_t index, double value) const;
    void PutRhs(int32_t row, double value) const;
    void PutEntry(int32_t row, int32_t col, double value) const;
    void PutChangeInstant(int32_t index, double value) const;
    double ChangeInstant(int32_t index) const;
    double OldInput(int i) const;
    // "Control block C0001 (DEVICE50)".
    std::string BlockName() const;
    [[noreturn]] void DataFault(int item, const std::string& what) const;
    // A value that is not finite: ends the run naming the block and the time.
    [[noreturn]] void FloatFault() const;

private:
    // One linear relation of the steady state (TacsSteadyState.cpp).
    struct TSteadyRow;
    // The block's relations at z = e^(jωΔt); false for a block that is not
    // linear (its output reads 0 there).
    bool SteadyRows(std::complex<double> z, std::vector<TSteadyRow>& rows) const;
    std::complex<double> SteadyGain(std::complex<double> z) const;
    std::vector<std::complex<double>> SteadyHistory(std::complex<double> z, std::complex<double> x,
                                                    std::complex<double> y) const;
    // The recursion's coefficients in one form for every transfer function.
    void SteadyCoefficients(std::vector<double>& a, std::vector<double>& b, int& order) const;
    // The steady start of a set of blocks, step by step: the blocks left
    // out, the network's frequencies, the signals' phasors (solved again
    // without a block they would drive into its limit), the signals at
    // t = 0, then each block family's own start.
    struct TSteadyStart;
    static void ExcludeFromSteadyStart(TSteadyStart& st);
    static void FindNetworkFrequencies(TSteadyStart& st);
    static void SolveSteadyPhasors(TSteadyStart& st);
    static void SolveSteadyAt(TSteadyStart& st, double f);
    // Leaves out the blocks whose steady answer reaches a fixed limit; true
    // when it left out any.
    static bool ExcludeLimited(TSteadyStart& st);
    static void StartSignals(TSteadyStart& st);
    // A transfer function: the history terms of its steady answer.
    void StartTransferHistory(const TSteadyStart& st);
    // A device with a memory of its input (the simple derivative, the
    // transport delay, the RMS meter): the input's past samples.
    void StartDeviceMemory(const TSteadyStart& st);
    class TPastInput;
    void StartDerivativeMemory(const TPastInput& past, TVector& values, double dt);
    void StartDelayMemory(const TPastInput& past, TVector& values);
    void StartRmsMemory(const TPastInput& past, TVector& values, double dt);

    void MakeTerminals(const TDrawnData& comp);
    void MakeLimits(const TDrawnData& comp);
    void PrepareCoefficients();
    void PrepareSources();
    void PrepareDevices();
    // The row of codes 1 to 13 in the first step.
    void StampRow(int32_t r);
    // Entries of the transfer-function inputs that are matrix signals:
    // `held` writes 0 for each.
    void StampInputs(int32_t r, bool held);
    void LinearStep(int32_t r, double t);
    int MathStep(bool& needIteration, bool first, double dt, double t);
    double FunctionValue(double x) const;
    double FunctionSlope(double x) const;
    void LogicStep(bool first, double dt, double t);
    void SourceStep(bool first, double dt, double t);
    void PwmStep(bool first, double t);
    void DrelOutStep();
    void DeviceStep(bool first, double dt, double t);
    void Device54(bool first, double t, double s);
    double SignedSum() const;
    void SetFirstSign();

    double time_ = 0; // of the pass in hand, for the messages
    // Math blocks: the input values of the latest row, whether it was put
    // off, and whether the pass in hand may put it off.
    double linearisedAt_[2] = {0, 0};
    bool deferred_ = false;
    bool mayDefer_ = true;
    // DREL_OUT: terminals per phase (2 with a source reference, else 1).
    int drelStride_ = 1;
    // DEVICE51/52: the switch is closed.
    bool closed_ = false;
    // DREL_OUT of code 92: what it reads, and per phase the linked machine.
    bool readsUniversal_ = false;
    int universalNumber_ = 0;
    int universalVariable_ = 0;
    struct TMachineLink {
        const TMachineVariables* Machine = nullptr;
        int Code = 0;
    };
    std::vector<TMachineLink> machineLinks_;
};

} // namespace rz::solver
