/*
 * Turns a drawn control block into its part of the control equations. The support name gives a
 * code, and the code selects the terminals, coefficients, time window and step routine. Prepare
 * fills the coefficients before the first TimeStep stamps them into the matrix. For an output that
 * is an unknown of that matrix, TimeStep writes the right-hand side, the solved value is read back
 * as InputValue(0), and UpdateHistory turns it into the State of the next step. FindStateChange
 * and ChangeState share LimitState, NewLimitState and LimitValue to switch such a row between its
 * equation and a held limit.
 */
#include "SolverTACS.h"
#include "common/ComponentName.h"
#include "solver/ElementMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

namespace rz::solver {
namespace {

using namespace tacs;

// Support names in code order from code 1; two names for the sum and the
// hyperbolic cosine, as the menu and the block table call them.
struct TCodeName {
    const char* name;
    uint8_t code;
};

constexpr TCodeName kCodes[] = {
    {"TRANSF", 1},    {"TRANSF1", 2},   {"TRANSFK", 3},   {"INTEGRAL", 4}, {"DERIV", 5},     {"LO_PASS", 6},
    {"HI_PASS", 7},   {"NEG", 8},       {"ADD2", 9},      {"SUM2", 9},     {"DIFF2", 10},    {"MULTK", 11},
    {"RAD", 12},      {"DEG", 13},      {"MULT2", 14},    {"DIV2", 15},    {"POW", 16},      {"ABS", 17},
    {"SQR", 18},      {"SQRT", 19},     {"EXP", 20},      {"LOG", 21},     {"LOG10", 22},    {"SIN", 23},
    {"COS", 24},      {"TAN", 25},      {"COTAN", 26},    {"ASIN", 27},    {"ACOS", 28},     {"ATAN", 29},
    {"SINH", 30},     {"SCOSH", 31},    {"COSH", 31},     {"TANH", 32},    {"DEVICE50", 33}, {"DEVICE51", 34},
    {"DEVICE52", 35}, {"DEVICE53", 36}, {"DEVICE54", 37}, {"DEVICE55", 38}, {"DEVICE56", 39}, {"DEVICE57", 40},
    {"DEVICE58", 41}, {"DEVICE59", 42}, {"DEVICE60", 43}, {"DEVICE61", 44}, {"DEVICE62", 45}, {"DEVICE63", 46},
    {"DEVICE64", 47}, {"DEVICE65", 48}, {"DEVICE66", 49}, {"NOT", 50},      {"OR", 51},       {"AND", 52},
    {"NOR", 53},      {"NAND", 54},     {"EQ", 55},       {"NEQ", 56},     {"GT", 57},       {"GE", 58},
    {"DC_01", 59},    {"AC_02", 60},    {"PULSE_03", 61}, {"RAMP_04", 62}, {"RAMPSTEP", 63}, {"DREL_OUT", 64},
    {"TMODVAR", 65},  {"TCONST", 66},   {"TPWM6", 68},    {"TPWM6E", 69},  {"TFORTRAN", 70}, {"FORTRAN1", 71},
    {"INIT_T", 72},   {"TIMEX", 73},    {"ISTEP", 74},    {"DELTAT", 75},  {"FREQHZ", 76},   {"OMEGAR", 77},
};

constexpr int kDEVICE57 = 40;

// These range tests depend on the codes of a family being adjacent; a new code inserted between
// them would join the family.
bool IsTransfer(uint8_t code) { return code >= kTRANSF && code <= kHI_PASS; }
bool IsDevice(uint8_t code) { return code >= kDEVICE50 && code <= kDEVICE66; }

} // namespace

// The comparison is exact, letter case included. An unknown name gives kNone, for which Prepare
// logs a warning.
uint8_t TSolverTACS::BlockCode(std::string_view supportName) {
    for (const TCodeName& c : kCodes)
        if (supportName == c.name)
            return c.code;
    return kNone;
}

// The group selects the kind of the output reference in MakeTerminals, and group 2 alone gets a
// start and stop time in PrepareSources. The transfer and sum blocks fall through to 0.
uint8_t TSolverTACS::GroupOf(uint8_t code) {
    if (code >= 17 && code <= 32)
        return 1;
    if (code >= 33 && code <= 58)
        return 3;
    if ((code >= 59 && code <= 69) || (code >= 72 && code <= 77))
        return 2;
    if (code == kTFORTRAN || code == kFORTRAN1)
        return 6;
    return 0;
}

// The coefficients of a polynomial of order n in s for the history form of
// UpdateHistory: with them the block realises the trapezoidal rule (the
// bilinear transform s = e·(1 − q)/(1 + q)) of the transfer function.
std::vector<double> TSolverTACS::Discrete(const std::vector<double>& p, int n, double e) {
    std::vector<double> c(static_cast<std::size_t>(n) + 1, 0.0);
    // Coefficients beyond the end of `p` count as 0, so a short list may be used with a higher
    // order.
    const auto term = [&](int k) { return k < static_cast<int>(p.size()) ? std::pow(e, k) * p[static_cast<std::size_t>(k)] : 0.0; };
    for (int k = 0; k <= n; ++k)
        c[0] += term(k);
    for (int i = 1; i <= n; ++i) {
        double sum = 0;
        for (int k = i; k <= n; ++k)
            sum += Binomial(k, i) * term(k);
        // Each coefficient builds on the one before, which pairs with the minus State[j] term in
        // UpdateHistory; neither can change alone. For n = 1 and {D0, D1} the result is {D0 +
        // e·D1, D0 − e·D1}. For n = 2, {1, 0, 1} and e = 10 it is {101, −299, 101}.
        c[static_cast<std::size_t>(i)] = c[static_cast<std::size_t>(i) - 1] + std::pow(-2.0, i) * sum;
    }
    return c;
}

double TSolverTACS::Binomial(int n, int k) {
    if (n < k)
        return 0;
    if (k == 0 || n == k)
        return 1;
    if (k == 1 || n == k + 1)
        return n;
    // The recursion lowers both arguments until one of the simple cases above ends it: C(5,3) =
    // C(4,2)·5/3, with C(4,2) = 3·4/2 = 6, gives 10.
    return Binomial(n - 1, k - 1) * n / k;
}

TSolverTACS::TSolverTACS(TRunContext& run) : TSolverComp(run) {
    UseArena("TSolverTACS");
    Kind = TCompName::cnTACS;
    // A block built without a drawing still has one coefficient on each side, so element 0 can be
    // read.
    DenCoef.assign(1, 0.0);
    NumCoef.assign(1, 0.0);
}

namespace {
// The base class is told to add no nodes because MakeTerminals creates the references itself, in
// the order the step code counts on.
TBuildOptions WithoutNodes(TBuildOptions o) {
    o.AddNodes = false;
    return o;
}
} // namespace

TSolverTACS::TSolverTACS(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options)
    : TSolverComp(run, comp, WithoutNodes(options)) {
    UseArena("TSolverTACS");
    Kind = TCompName::cnTACS;
    SupportName = BareSupportName(comp.SupportName);
    // The order matters from here on: the group follows from the code, the terminals from both,
    // and MakeLimits appends its references behind those of the terminals.
    BlockType = BlockCode(SupportName);
    StepGroup = GroupOf(BlockType);
    MakeTerminals(comp);
    if (BlockType == kTRANSF || BlockType == kTRANSF1 || BlockType == kTRANSFK)
        MakeLimits(comp);
    switch (BlockType) {
    case kTRANSF:
        // Only references 1 to 5 enter the sums. Drawn nodes 7 and 8 also got references in
        // MakeTerminals, but they carry the limits and must stay out.
        NumInputs = 5;
        // The order is the highest power with a coefficient in the numerator (data 3 to 9) or the
        // denominator (data 11 to 17). If data 12 is the last one set, k = 2 and the order is 2.
        for (int k = 1; k <= 7; ++k)
            if (GetData(2 + k) != 0 || GetData(10 + k) != 0)
                Order = static_cast<uint8_t>(k);
        break;
    case kTRANSFK:
        NumInputs = 5;
        break;
    case kTRANSF1:
    case kINTEGRAL:
    case kDERIV:
    case kLO_PASS:
    case kHI_PASS:
        NumInputs = 1;
        Order = 1;
        break;
    case kTPWM6:
    case kTPWM6E:
        Order = 4;
        break;
    default:
        break;
    }
    // A transfer function of order n needs n + 1 coefficients on each side but only n history
    // values.
    DenCoef.assign(static_cast<std::size_t>(Order) + 1, 0.0);
    NumCoef.assign(static_cast<std::size_t>(Order) + 1, 0.0);
    SetStateCount(Order);
    if (BlockType == kDEVICE50)
        SetStateCount(1);
    if (BlockType == kDREL_OUT) {
        readsUniversal_ = comp.OutputEnable;
        universalNumber_ = comp.AuxNumber;
        universalVariable_ = comp.Output;
    }
    Dynamic = true;
    // Limits are the only source of events here, so a block without any is not searched for state
    // changes. MakeLimits must have set NoLimits by now.
    HasEvents = (BlockType == kTRANSF || BlockType == kTRANSF1 || BlockType == kTRANSFK) && !NoLimits;
    // A network-quantity block keeps in its output byte the variable it
    // reads of a universal machine, no output request.
    Recorded = Output != 0 && BlockType != kDREL_OUT;
}

bool TSolverTACS::ReadsMachineVariables() const {
    return BlockType == kDREL_OUT && std::lrint(GetData(1)) == 92;
}

// Phases may be linked in any order: the list grows as far as needed, and linking a phase again
// replaces its entry. A negative phase is ignored.
void TSolverTACS::LinkMachineVariable(int phase, const TMachineVariables* machine, int code) {
    if (phase < 0)
        return;
    if (machineLinks_.size() <= static_cast<std::size_t>(phase))
        machineLinks_.resize(static_cast<std::size_t>(phase) + 1);
    machineLinks_[static_cast<std::size_t>(phase)] = {machine, code};
}

TSolverTACS::~TSolverTACS() = default;

void TSolverTACS::MakeTerminals(const TDrawnData& comp) {
    const int n = static_cast<int>(comp.Nodes.size());
    // Drawn nodes are counted from 1. A number outside the drawing gives null, from which `name`
    // makes an empty name.
    const auto node = [&](int k) -> const TDrawnNode* {
        return k >= 1 && k <= n ? &comp.Nodes[static_cast<std::size_t>(k - 1)] : nullptr;
    };
    const auto name = [&](int k, int phase = 1) {
        const TDrawnNode* d = node(k);
        return d && phase >= 1 && phase <= static_cast<int>(d->PhaseNames.size())
                   ? d->PhaseNames[static_cast<std::size_t>(phase - 1)]
                   : std::string();
    };
    // Signs runs parallel to the references, so the two are only ever extended together; a
    // reference added without a sign would shift the signs of those after it.
    const auto add = [&](const std::string& refName, uint8_t kind, int8_t sign) {
        AddOwnRef(std::make_unique<TNodeRef>(refName, kind, this, std::string(), 1));
        Signs.push_back(sign);
    };
    const uint8_t out = StepGroup == 0 ? 8 : StepGroup == 1 ? 9 : StepGroup == 3 ? 11 : 10;
    // An input the circuit neither references nor the user named reads
    // nothing: its reference has no name, and no signal.
    const auto signedInput = [&](int k) {
        const TDrawnNode* d = node(k);
        if (!d || !d->Connected) {
            // The unconnected input still takes a place, so that the inputs behind it keep their
            // numbers.
            add(std::string(), 14, 0);
            return;
        }
        // A node kind of 1 adds the input and 2 subtracts it. With any other kind the sign is 0
        // and the sums leave the input out.
        add(name(k), 6, static_cast<int8_t>(d->Kind == 1 ? 1 : d->Kind == 2 ? -1 : 0));
    };
    switch (BlockType) {
    case kTRANSF:
    case kTRANSFK:
        add(name(1), out, 0);
        for (int k = 2; k <= n; ++k)
            signedInput(k);
        break;
    case kTRANSF1:
        // The drawing has the input first, but the output must be reference 0, where TimeStep and
        // UpdateHistory look for it.
        add(name(2), out, 1);
        add(name(1), 6, 1);
        break;
    case kRAMPSTEP:
        add(name(1), out, 0);
        break;
    case kDREL_OUT: {
        const long code = std::lrint(GetData(1));
        const uint8_t source = code == 90 ? 0 : (code == 91 || code == 93) ? 5 : 255;
        // With a source, each phase takes two references, the source and then the output, so phase
        // 2 has its output at reference 3. Without one the stride is 1 and the references are
        // outputs only.
        drelStride_ = source == 255 ? 1 : 2;
        const TDrawnNode* d = node(1);
        const int phases = d ? static_cast<int>(d->PhaseNames.size()) : 0;
        for (int p = 1; p <= phases; ++p) {
            if (source != 255)
                add(name(1, p), source, 0);
            add(name(1, p), out, 0);
        }
        break;
    }
    case kTMODVAR: {
        const TDrawnNode* d = node(1);
        for (int p = 1; d && p <= static_cast<int>(d->PhaseNames.size()); ++p)
            add(name(1, p), 12, 0);
        break;
    }
    case kTPWM6:
    case kTPWM6E:
        // The six outputs are references 0 to 5; the three inputs of the second variant follow as
        // 6 to 8.
        for (int p = 1; p <= 6; ++p)
            add(name(5, p), out, 0);
        if (BlockType == kTPWM6E)
            for (int p = 1; p <= 3; ++p)
                add(name(4, p), 6, 0);
        break;
    case kTFORTRAN:
        add(name(1), out, 0);
        // Disabled inputs get no reference, so the inputs of the statement are numbered over the
        // enabled ones only.
        for (int k = 2; k <= n; ++k)
            if (node(k)->Enabled)
                add(name(k), 6, 0);
        break;
    case kFORTRAN1:
        add(name(1), out, 0);
        break;
    case kINIT_T:
        // The block only sets the first value of a signal another block
        // makes: its reference takes that signal's kind.
        add(name(1), 6, 0);
        break;
    default:
        if (IsDevice(BlockType) && BlockType != kDEVICE57) {
            add(name(1), out, 0);
            for (int k = 2; k <= n; ++k)
                signedInput(k);
        } else if (BlockType == kDEVICE57) {
            add(name(2), out, 1);
            add(name(1), 6, 1);
        } else {
            // The last drawn node is the output and moves to the front: three nodes give the
            // references 3, 1, 2. The inputs get sign 0, which SetFirstSign corrects for the
            // transfer blocks with one input.
            add(name(n), out, 0);
            for (int k = 1; k < n; ++k)
                add(name(k), 6, 0);
        }
        break;
    }
}

// Finds for each side whether the limit is a signal, a fixed number or absent. A connected signal
// takes precedence over the number where the block permits it.
void TSolverTACS::MakeLimits(const TDrawnData& comp) {
    struct Side {
        int node;
        int data;
        bool dynamicAllowed;
    };
    Side low{}, high{};
    switch (BlockType) {
    case kTRANSF:
        low = {7, 18, true};
        high = {8, 19, true};
        // Gain and scale compare input with limit without dividing: K·N0·x against limit·D0. With
        // K = 2, N0 = 3, D0 = 4, an input sum of 5 and a limit of 6 this is 30 against 24. With D0
        // = 0 the level is 0 and the sign of the product decides.
        LimitGain = GetData(1) * GetData(2);
        LimitScale = GetData(10);
        break;
    case kTRANSF1:
        low = {4, 7, GetData(9) != 0};
        high = {3, 6, GetData(8) != 0};
        LimitGain = GetData(1) * GetData(2);
        LimitScale = GetData(4);
        break;
    default:
        low = {7, 2, true};
        high = {8, 3, true};
        LimitGain = GetData(1);
        LimitScale = 1;
        break;
    }
    const auto make = [&](const Side& s, uint8_t& kind, uint8_t& ref, uint8_t& data) {
        const bool connected = s.node <= static_cast<int>(comp.Nodes.size()) &&
                               comp.Nodes[static_cast<std::size_t>(s.node - 1)].Connected &&
                               !comp.Nodes[static_cast<std::size_t>(s.node - 1)].PhaseNames.empty();
        if (connected && s.dynamicAllowed) {
            kind = 1;
            // The index is taken before the reference is added, so it is the place the new
            // reference will have.
            ref = static_cast<uint8_t>(NodeCount());
            AddOwnRef(std::make_unique<TNodeRef>(comp.Nodes[static_cast<std::size_t>(s.node - 1)].PhaseNames[0], 6,
                                                 this, std::string(), 1));
            Signs.push_back(0);
        } else if (std::fabs(GetData(s.data)) > 1e-12) {
            kind = 2;
            data = static_cast<uint8_t>(s.data);
        } else {
            kind = 0;
        }
    };
    make(low, LowKind, LowRef, LowData);
    make(high, HighKind, HighRef, HighData);
    NoLimits = LowKind == 0 && HighKind == 0;
}

std::string TSolverTACS::BlockName() const {
    if (SupportName.empty() && Id.empty() && NodeCount() > 0)
        return "Control signal " + NodeRefs.front()->Name;
    return "Control block " + common::ComponentHead(Id, SupportName);
}

void TSolverTACS::DataFault(int item, const std::string& what) const {
    throw ESolverError(BlockName() + ": data " + std::to_string(item) + " " + what + ".");
}

// The time in the message is the one TimeStep last stored, so time_ has to be set before a step
// computes anything.
void TSolverTACS::FloatFault() const {
    throw ESolverError("Floating-point error in " + BlockName() + " at time " + General(time_));
}

int32_t TSolverTACS::ControlDim() const {
    // Without a workspace the dimension is 0, and the range tests in PutRhs and PutEntry then
    // return before they touch it.
    return WorkSpace && WorkSpace->ControlB ? WorkSpace->ControlB->Count : 0;
}

// Index 0 reads the block's own output. A reference without a signal reads 0, so an open input
// adds nothing.
double TSolverTACS::InputValue(int i) const {
    const int32_t at = SignalIndex(i);
    return at >= 0 && WorkSpace && WorkSpace->Signals ? WorkSpace->Signals->GetValue(at) : 0.0;
}

double TSolverTACS::OldInput(int i) const {
    const int32_t at = SignalIndex(i);
    return at >= 0 && WorkSpace && WorkSpace->SignalsOld ? WorkSpace->SignalsOld->GetValue(at) : 0.0;
}

void TSolverTACS::PutSignal(int32_t index, double value) const {
    if (index < 0 || !WorkSpace->Signals || index >= WorkSpace->Signals->Count)
        return;
    // The index is tested first, so a value without a signal to go to raises nothing even when it
    // is not finite.
    if (!std::isfinite(value))
        FloatFault();
    WorkSpace->Signals->SetValue(index, value);
}

void TSolverTACS::PutRhs(int32_t row, double value) const {
    if (row < 0 || row >= ControlDim())
        return;
    if (!std::isfinite(value))
        FloatFault();
    WorkSpace->ControlB->SetValue(row, value);
}

void TSolverTACS::PutEntry(int32_t row, int32_t col, double value) const {
    if (row < 0 || col < 0 || row >= ControlDim() || col >= ControlDim())
        return;
    if (!std::isfinite(value))
        FloatFault();
    WorkSpace->ControlMatrix->SetValue(row, col, value);
}

void TSolverTACS::PutChangeInstant(int32_t index, double value) const {
    TVector* out = WorkSpace->ControlOut;
    // Unlike the other writers, this one drops a value that is not finite instead of ending the
    // run.
    if (out && index >= 0 && index < out->Count && std::isfinite(value))
        out->SetValue(index, value);
}

double TSolverTACS::ChangeInstant(int32_t index) const {
    const TVector* out = WorkSpace->ControlOut;
    return out && index >= 0 && index < out->Count ? out->GetValue(index) : 0.0;
}

// Blocks with one input got sign 0 from MakeTerminals, and a sign of 0 keeps an input out of the
// matrix and the right-hand side. PrepareCoefficients calls this so that their input counts.
void TSolverTACS::SetFirstSign() {
    if (Signs.size() > 1)
        Signs[1] = 1;
}

double TSolverTACS::SignedSum() const {
    double s = 0;
    for (int i = 1; i <= 5 && i < NodeCount(); ++i)
        if (Signs[static_cast<std::size_t>(i)] != 0)
            s += Signs[static_cast<std::size_t>(i)] * InputValue(i);
    return s;
}

void TSolverTACS::Prepare() {
    if (BlockType == kNone && !SupportName.empty())
        LogWarning(BlockName() + " has no model in the built-in solver: its output stays 0.");
    PrepareCoefficients();
    PrepareSources();
    PrepareDevices();
}

void TSolverTACS::PrepareCoefficients() {
    const double dt = Dt();
    // The trapezoidal rule replaces s by 2/dt times a difference over a sum, so this factor goes
    // with each power of s.
    const double e = 2 / dt;
    const double k = GetData(1);
    auto& a = DenCoef;
    auto& b = NumCoef;
    switch (BlockType) {
    case kTRANSF: {
        std::vector<double> num, den;
        for (int i = 0; i <= 7; ++i) {
            num.push_back(GetData(2 + i));
            den.push_back(GetData(10 + i));
        }
        a = Discrete(den, Order, e);
        b = Discrete(num, Order, e);
        // The gain belongs to the numerator only; in the denominator it would cancel out.
        for (double& x : b)
            x *= k;
        // a[0] multiplies the unknown output in the matrix, so at zero the row could not be solved
        // for it.
        if (a[0] == 0 || !std::isfinite(a[0]))
            DataFault(10, "(D0 .. D7): the denominator vanishes at this time step");
        break;
    }
    case kTRANSF1: {
        const double n0 = GetData(2), n1 = GetData(3), d0 = GetData(4), d1 = GetData(5);
        // This is Discrete written out for order 1, with the gain in the numerator.
        a = {d0 + e * d1, d0 - e * d1};
        b = {k * (n0 + e * n1), k * (n0 - e * n1)};
        SetFirstSign();
        if (a[0] == 0)
            DataFault(4, "(D0) and data 5 (D1): D0 + 2·D1/dt is zero");
        break;
    }
    case kTRANSFK:
        a = {1};
        b = {k};
        break;
    case kINTEGRAL:
        a = {1, 0};
        // Half a step of the input goes in directly and half through the history. With K = 10, dt
        // = 0.001 and a constant input of 2, b[0] is 0.005 and each step adds 0.005·2 twice, which
        // is 0.02 = K·x·dt.
        b = {k * dt / 2, 0};
        SetFirstSign();
        break;
    case kDERIV:
        a = {1, 0};
        b = {k * e, 0};
        SetFirstSign();
        break;
    case kLO_PASS:
    case kHI_PASS: {
        const double t = GetData(2);
        a = {1 + e * t, 1 - e * t};
        // Both filters share the denominator 1 + sT. The low pass has the constant K above it, the
        // high pass K·s, hence the factor e and the opposite signs.
        b = BlockType == kLO_PASS ? std::vector<double>{k, k} : std::vector<double>{k * e, -k * e};
        SetFirstSign();
        if (a[0] == 0)
            DataFault(2, "(T): 1 + 2·T/dt is zero");
        break;
    }
    case kMULTK:
        b[0] = k;
        break;
    case kRAD:
        b[0] = std::numbers::pi / 180;
        break;
    case kDEG:
        b[0] = 180 / std::numbers::pi;
        break;
    default:
        break;
    }
    for (double x : a)
        if (!std::isfinite(x))
            DataFault(1, "gives coefficients that are not finite");
    for (double x : b)
        if (!std::isfinite(x))
            DataFault(1, "gives coefficients that are not finite");
}

void TSolverTACS::PrepareSources() {
    const double tMax = WorkSpace ? WorkSpace->TMax : 0;
    const auto notNegative = [](double x) { return x < 0 ? 0.0 : x; };
    switch (BlockType) {
    case kDC_01:
        TStart = GetData(2);
        TStop = GetData(3);
        break;
    // The pulse train, the sawtooth and the ramp step count their wave from
    // the start time as their cards give it, also one before t = 0; the
    // sine runs in the time since t = 0 whatever its start.
    case kAC_02:
        TStart = notNegative(GetData(4));
        TStop = GetData(5);
        break;
    case kPULSE_03:
        TStart = GetData(4);
        TStop = GetData(5);
        break;
    case kRAMP_04:
    case kRAMPSTEP:
        TStart = GetData(3);
        TStop = GetData(4);
        break;
    case kTCONST:
    case kTPWM6:
    case kTPWM6E:
        // A start before zero and a stop beyond the run keep these blocks on throughout.
        TStart = -1;
        TStop = 2 * tMax;
        break;
    case kDELTAT:
        // The value is stored as data 1, from which the first TimeStep puts it on the signal as it
        // does for TCONST.
        SetData(1, Dt());
        break;
    case kFREQHZ:
        SetData(1, WorkSpace ? WorkSpace->SysFreq : 0);
        break;
    case kOMEGAR:
        SetData(1, 2 * std::numbers::pi * (WorkSpace ? WorkSpace->SysFreq : 0));
        break;
    default:
        break;
    }
    if (StepGroup != 2)
        return;
    // A stop time of 0 means the block has none, and twice the run time lies beyond any step. The
    // replacement must come before AlwaysOn is computed from it.
    if (TStop == 0)
        TStop = 2 * tMax;
    AlwaysOn = TStart <= 0 && TStop >= tMax;
    // Written as a negation so that a period that is not a number is refused as well.
    if (BlockType == kPULSE_03 && !(GetData(2) > 0))
        DataFault(2, "(the period) must be positive");
    if (BlockType == kRAMP_04 && GetData(2) == 0)
        DataFault(2, "(the period) must not be zero");
    if ((BlockType == kTPWM6 && GetData(6) == 0) || (BlockType == kTPWM6E && GetData(1) == 0))
        DataFault(BlockType == kTPWM6 ? 6 : 1, "(the carrier frequency) must not be zero");
}

void TSolverTACS::InitFromPhasors(const TCVector&, double, double) {
    // INIT_T sets its signal here, before the time steps; the block that makes the signal takes
    // over from that value.
    if (BlockType == kINIT_T)
        PutSignal(SignalIndex(0), GetData(1));
}

int TSolverTACS::TimeStep(bool first, int, double a, double b, double, bool& needIteration) {
    if (BlockType == kTMODVAR)
        return kNoRowChanged;
    time_ = a;
    if (!State.empty())
        OldState.CopyFrom(State);
    const int32_t r = SignalIndex(0);
    // Constants are put and rows stamped in the first step only. Later steps change just the
    // right-hand side, until a limit makes ChangeState stamp the row again.
    if (first) {
        if (BlockType == kTCONST || BlockType == kDELTAT || BlockType == kFREQHZ || BlockType == kOMEGAR)
            PutSignal(r, GetData(1));
        if (IsMatrixSignal(r))
            StampRow(r);
    }
    if (IsTransfer(BlockType)) {
        LinearStep(r, a);
        return kNoRowChanged;
    }
    switch (BlockType) {
    case kNEG:
    case kADD2:
    case kDIFF2:
    case kMULTK:
    case kRAD:
    case kDEG: {
        // An input that is itself an unknown of the matrix has its entry in the row and counts as
        // 0 here; adding its value too would count it twice.
        const auto known = [&](int i) { return IsMatrixSignal(SignalIndex(i)) ? 0.0 : InputValue(i); };
        double v = 0;
        switch (BlockType) {
        case kNEG: v = -known(1); break;
        case kADD2: v = known(1) + known(2); break;
        case kDIFF2: v = known(1) - known(2); break;
        default: v = NumCoef[0] * known(1); break;
        }
        if (IsMatrixSignal(r))
            PutRhs(r, v);
        return kNoRowChanged;
    }
    default:
        break;
    }
    if (BlockType >= kMULT2 && BlockType <= kTANH)
        return MathStep(needIteration, first, b, a);
    if (IsDevice(BlockType)) {
        DeviceStep(first, b, a);
        return kNoRowChanged;
    }
    if (BlockType >= kNOT && BlockType <= kGE) {
        LogicStep(first, b, a);
        return kNoRowChanged;
    }
    // Whatever code no branch above has taken ends here, so a new block type needs its own branch
    // before this call.
    SourceStep(first, b, a);
    return kNoRowChanged;
}

// The row is written with the output and the unknown inputs on the left: y − x1 − x2 = known part
// for a sum, and a[0]·y − b[0]·Σ(sign·x) = history for a transfer block. Hence the entries have
// the opposite sign of what the block does, and NEG gets +1.
void TSolverTACS::StampRow(int32_t r) {
    TSparseMatrix& m = *WorkSpace->ControlMatrix;
    if (IsTransfer(BlockType)) {
        PutEntry(r, r, DenCoef[0]);
        StampInputs(r, false);
        return;
    }
    m.SetValue(r, r, 1.0);
    const auto entry = [&](int i, double x) {
        if (IsMatrixSignal(SignalIndex(i)))
            PutEntry(r, SignalIndex(i), x);
    };
    switch (BlockType) {
    case kNEG:
        entry(1, 1.0);
        break;
    case kADD2:
    case kDIFF2: {
        // Two inputs of one signal share an entry.
        const double second = BlockType == kADD2 ? -1.0 : 1.0;
        // Writing the two entries one after the other would not give their sum. For one signal on
        // both inputs, ADD2 needs −2 and DIFF2 needs 0.
        if (SignalIndex(1) == SignalIndex(2))
            entry(1, -1.0 + second);
        else {
            entry(1, -1.0);
            entry(2, second);
        }
        break;
    }
    case kMULTK:
    case kRAD:
    case kDEG:
        entry(1, -NumCoef[0]);
        break;
    default:
        break;
    }
}

void TSolverTACS::StampInputs(int32_t r, bool held) {
    // Inputs that name one signal add up in its column.
    std::vector<std::pair<int32_t, double>> cols;
    for (int i = 1; i <= NumInputs && i < NodeCount(); ++i) {
        const int8_t s = Signs[static_cast<std::size_t>(i)];
        const int32_t c = SignalIndex(i);
        if (s == 0 || !IsMatrixSignal(c))
            continue;
        // A held block writes zeros in the same columns rather than leaving them out, so the
        // entries of the free equation are overwritten and can be put back on release. If one
        // signal enters once with plus and once with minus, its entry adds up to 0.
        const double x = held ? 0.0 : -NumCoef[0] * s;
        const auto it = std::find_if(cols.begin(), cols.end(), [&](const auto& p) { return p.first == c; });
        if (it == cols.end())
            cols.emplace_back(c, x);
        else
            it->second += x;
    }
    for (const auto& [c, x] : cols)
        PutEntry(r, c, x);
}

void TSolverTACS::LinearStep(int32_t r, double) {
    if (!IsMatrixSignal(r))
        return;
    // While a limit holds, ChangeState has made the row 1·y, so the right-hand side is the output
    // itself.
    if (LimitState != 0) {
        // A dynamic limit holds the output at its present value.
        const uint8_t kind = LimitState == 1 ? LowKind : HighKind;
        if (kind == 1)
            LimitValue = InputValue(LimitState == 1 ? LowRef : HighRef);
        PutRhs(r, LimitValue);
        return;
    }
    // State[0] carries all that the past contributes. Only inputs with known values are added,
    // since the others stand in the matrix.
    double v = State.empty() ? 0.0 : State[0];
    for (int i = 1; i <= NumInputs && i < NodeCount(); ++i) {
        const int8_t s = Signs[static_cast<std::size_t>(i)];
        if (s != 0 && !IsMatrixSignal(SignalIndex(i)))
            v += NumCoef[0] * s * InputValue(i);
    }
    PutRhs(r, v);
}

// Needs the solved output and inputs of the finished step, so it must run after the solution and
// once per step. Blocks without state, such as TRANSFK, have nothing to keep.
void TSolverTACS::UpdateHistory() {
    if (!IsTransfer(BlockType) || State.empty())
        return;
    const double y = InputValue(0);
    const auto& a = DenCoef;
    const auto& b = NumCoef;
    switch (BlockType) {
    case kTRANSF: {
        double x = 0;
        for (int i = 1; i <= 5 && i < NodeCount(); ++i)
            x += Signs[static_cast<std::size_t>(i)] * InputValue(i);
        const int n = Order;
        // In order of j, each h(j + 1) is still the value before the update.
        for (int j = 0; j + 1 < n; ++j)
            State[static_cast<std::size_t>(j)] = b[static_cast<std::size_t>(j + 1)] * x -
                                                 a[static_cast<std::size_t>(j + 1)] * y -
                                                 State[static_cast<std::size_t>(j)] +
                                                 State[static_cast<std::size_t>(j + 1)];
        // The last value has no successor and takes only the highest coefficients. For order 2, h0
        // = b1·x − a1·y − h0 + h1 comes first, then h1 = b2·x − a2·y. The index is valid because
        // an empty State has already returned.
        State[static_cast<std::size_t>(n - 1)] = b[static_cast<std::size_t>(n)] * x - a[static_cast<std::size_t>(n)] * y;
        break;
    }
    case kTRANSF1:
    case kLO_PASS:
    case kHI_PASS:
        State[0] = b[1] * InputValue(1) - a[1] * y;
        break;
    case kINTEGRAL:
        // The old output and half a step of the old input; LinearStep or the matrix adds the half
        // with the new input.
        State[0] = y + b[0] * InputValue(1);
        break;
    case kDERIV:
        // With the new input this gives y = b[0]·(x − x_old) − y_old, the trapezoidal rule solved
        // for the derivative.
        State[0] = -y - b[0] * InputValue(1);
        break;
    default:
        break;
    }
    for (double h : State)
        if (!std::isfinite(h))
            FloatFault();
}

// Only reports a change: it leaves the new state in NewLimitState and the instant, counted from
// the start of the step, in `times`. LimitState itself stays as it is until ChangeState is called.
bool TSolverTACS::FindStateChange(TVector& times, double stepEnd, double stepStart, double) {
    if (NoLimits)
        return false;
    times.SetSize(1, false);
    const double span = stepEnd - stepStart;
    // The instant inside the step, linear between the two tests; the step's
    // end when the two do not tell it (a flat signal, or a signal already
    // beyond the limit).
    const auto instant = [&](double level, double before, double now) {
        // With a level of 10, a value of 8 before and 12 now, and a step of 0.001, the crossing
        // lies at 0.001·2/4 = 0.0005.
        const double f = now != before ? span * (level - before) / (now - before) : span;
        return std::isfinite(f) && f > 0 && f <= span ? f : span;
    };
    // A held output says nothing about leaving the limit, because it stands still. The inputs are
    // tested instead: the lower limit lets go when their product rises above the level, the upper
    // one when it falls below.
    if (LimitState != 0) {
        LimitTestOld = LimitTest;
        double s = 0;
        for (int i = 1; i <= NumInputs && i < NodeCount(); ++i)
            if (Signs[static_cast<std::size_t>(i)] != 0 && SignalIndex(i) >= 0)
                s += Signs[static_cast<std::size_t>(i)] * InputValue(i);
        LimitTest = LimitGain * s;
        const double level = LimitValue * LimitScale;
        const bool leaves = LimitState == 1 ? LimitTest > level : LimitTest < level;
        if (!leaves)
            return false;
        NewLimitState = 0;
        times.SetValue(0, instant(level, LimitTestOld, LimitTest));
        return true;
    }
    // The last output is kept for the interpolation, so this must run at each test, also when no
    // limit is passed.
    OutOld = OutNow;
    OutNow = InputValue(0);
    // The lower limit is tested first and wins if both are passed. LimitValue keeps the limit that
    // was hit, for LinearStep to hold and for the release test to compare with.
    if (LowKind != 0) {
        LimitValue = LowKind == 1 ? InputValue(LowRef) : GetData(LowData);
        if (LimitValue > OutNow) {
            times.SetValue(0, instant(LimitValue, OutOld, OutNow));
            NewLimitState = 1;
            return true;
        }
    }
    if (HighKind != 0) {
        LimitValue = HighKind == 1 ? InputValue(HighRef) : GetData(HighData);
        if (OutNow > LimitValue) {
            times.SetValue(0, instant(LimitValue, OutOld, OutNow));
            NewLimitState = 2;
            return true;
        }
    }
    return false;
}

int TSolverTACS::ChangeState(int index, double, double t) {
    LimitState = NewLimitState;
    if (EventListed())
        LogLine("Limiter " + GetNodeName(index + 1) + GetNodeName(index + NumPhases + 1) + " change state to " +
                std::to_string(LimitState) + " at " + General(t) + " seconds.");
    if (LimitState != 0) {
        // The test of the held block starts from the present inputs.
        double s = 0;
        for (int i = 1; i <= NumInputs && i < NodeCount(); ++i)
            if (Signs[static_cast<std::size_t>(i)] != 0)
                s += Signs[static_cast<std::size_t>(i)] * InputValue(i);
        LimitTest = LimitGain * s;
    } else {
        // On release the output stands at the limit, so the next test interpolates from there and
        // not from the value that had overshot it.
        OutNow = LimitValue;
    }
    const int32_t r = SignalIndex(0);
    if (!IsMatrixSignal(r))
        return kNoRowChanged;
    const bool held = LimitState != 0;
    // Inputs and diagonal change together: held, the row reads 1·y = limit; free, it is the
    // block's equation again. The place of the row is returned since the matrix has changed, while
    // a block outside the matrix reports no change.
    StampInputs(r, held);
    PutEntry(r, r, held ? 1.0 : DenCoef[0]);
    return WorkSpace->ControlMatrix->FactorPlace(r);
}

} // namespace rz::solver
