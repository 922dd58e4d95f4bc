// Running a compiled model: one execution per model step, the statements,
// histories, integrals and transfer functions.
#include "common/AtomicFile.h"
#include "numerics/NumberText.h"
#include "solver/models/ForeignLibrary.h"
#include "solver/models/ModelsFunctions.h"
#include "solver/models/ModelsNodes.h"
#include "solver/models/ModelsParser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <new>

namespace rz::models {

using enum TTokenKind;

namespace {

// Rounded; INT32_MIN for what is no number in range.
int32_t Round32(double x)
{
    // In the default rounding mode a half goes to the even neighbour, so 2.5 gives 2. The negated
    // range test also catches NaN, and INT32_MIN itself lies outside the range so that it can
    // serve as the failure mark.
    const double r = std::nearbyint(x);
    if (!(r >= -2147483647.0 && r <= 2147483647.0))
        return INT32_MIN;
    return static_cast<int32_t>(r);
}

uint8_t Mode(TParserNode* node)
{
    // An omitted mode means 1, the straight line. Anything that does not round to 0, 1 or 2
    // becomes 255, for which DelayedNow and PredictedNow give 0 and TimeToReachNow gives
    // kNoCrossing.
    if (!node)
        return 1;
    const int32_t m = Round32(TParserNode::EvalFirst(node));
    return m >= 0 && m <= 2 ? static_cast<uint8_t>(m) : uint8_t{255};
}

std::string Shortest(double x)
{
    // A NaN carries no sign worth showing.
    if (std::isnan(x))
        return "nan";
    return numtext::Number(x, {15});
}

std::string General10(double x)
{
    return numtext::Number(x, {10});
}

// The array's name without the index its element's name carries; the
// index as computed, rounded (1e+30 stays 1e+30).
std::string OutOfRange(double i, const std::string& name, const std::string& model)
{
    return "Index " + IndexText(i) + " out of range for array " + name.substr(0, name.find('[')) + " in Model " +
           model;
}

// The element number a literal index in a name gives (A[3] gives 3), 1
// without one.
int64_t ElementOf(const std::string& name)
{
    const auto open = name.find('[');
    int64_t e = 0;
    if (open == std::string::npos)
        return 1;
    // Stopping once the value reaches INT32_MAX keeps a long run of digits from overflowing the
    // 64-bit sum.
    for (std::size_t k = open + 1; k < name.size() && name[k] >= '0' && name[k] <= '9' && e < INT32_MAX; ++k)
        e = e * 10 + (name[k] - '0');
    return e;
}

// Where a delay falls among the samples of a variable: sample 0 is its
// present value, sample j its history's cell j - 1 (the newest cell holds the
// previous execution's value). The delay lies f of the way from sample k to
// sample k + 1, and the mode's formula reads samples k up to Last.
struct TDelaySpan {
    int64_t K = 0;
    double F = 0;
    int64_t Last = 0;
    // History cells a delay this long needs, in every mode: those that reach
    // back to the delay itself, tau / dt rounded up. A parabola that would
    // read a sample beyond them goes through the three newest samples
    // around the delay instead.
    int64_t Cells = 0;
};

// Splits a delay into whole steps and a rest. For a delay of 3.5 steps K is 3, F is 0.5 and Cells
// is 4 in every mode, while Last is 3 in mode 0, 4 in mode 1 and 5 in mode 2.
TDelaySpan DelaySpan(double tau, double dt, uint8_t mode)
{
    TDelaySpan d;
    double r = tau / dt;
    if (!(r > 0))
        return d;
    // A delay written as a whole number of steps (3*timestep) lands on it.
    const double whole = std::nearbyint(r);
    // Division seldom gives the exact whole number: 0.3 / 0.1 comes out just below 3 and would
    // otherwise give K = 2 with F almost 1. The tolerance grows with the number of steps.
    if (std::fabs(r - whole) <= 1e-9 * std::max(1.0, whole))
        r = whole;
    // A quotient this large, or infinite, does not fit the cast below. The huge cell count makes
    // CheckDelayCells refuse the delay.
    if (!(r < 4e18)) {
        d.K = d.Last = d.Cells = INT64_MAX / 2;
        return d;
    }
    d.K = static_cast<int64_t>(r);
    d.F = r - static_cast<double>(d.K);
    // Samples read beyond K: none for an exact hit, two for the parabola, one for the line. Mode 0
    // takes the nearer sample, and a rest of exactly 0.5 stays with the newer one.
    const int64_t span = d.F == 0 ? 0 : mode == 2 ? 2 : (mode == 1 || d.F > 0.5 ? 1 : 0);
    d.Last = d.K + span;
    d.Cells = d.K + (d.F > 0 ? 1 : 0);
    return d;
}

// The value of variable i tau seconds ago by the mode's formula over the
// samples around it; the caller has checked that the history holds them.
double DelayedNow(const TVariables& v, const TRingBuffer& h, int32_t i, uint8_t mode, double tau)
{
    if (mode > 2)
        return 0.0;
    const TDelaySpan d = DelaySpan(tau, h.Dt, mode);
    if (d.Cells == 0)
        return v.GetValue(i);
    auto sample = [&](int64_t j) { return j == 0 ? v.GetValue(i) : h.Back(static_cast<int32_t>(j - 1)); };
    const double f = d.F;
    const double yA = sample(d.K);
    if (f == 0)
        return yA;
    switch (mode) {
    case 0: return f <= 0.5 ? yA : sample(d.K + 1);
    case 1: return yA + f * (sample(d.K + 1) - yA);
    default: {
        // The parabola through samples b, b + 1 and b + 2 at u steps from b.
        const int64_t b = d.Last > h.Size ? d.K - 1 : d.K;
        const double u = static_cast<double>(d.K - b) + f;
        return (1 - u * (3 - u) / 2) * sample(b) + u * (2 - u) * sample(b + 1) - u * (1 - u) / 2 * sample(b + 2);
    }
    }
}

// EParserError unless the history of x holds the samples of the delay.
void CheckDelayCells(const TRingBuffer& h, uint8_t mode, double tau, const std::string& name,
                     const std::string& model)
{
    // The cell count does not depend on the mode, so an unusable mode can be checked as mode 1.
    const TDelaySpan d = DelaySpan(tau, h.Dt, mode > 2 ? 1 : mode);
    if (d.Cells <= h.Size)
        return;
    throw EParserError("Insufficient number of delay cells for " + name + " in Model " + model +
                       ". Cells declared " + std::to_string(h.Size) + ", cells needed " +
                       (d.Cells < 2'000'000'000 ? std::to_string(d.Cells) : std::string("more than 2000000000")));
}

// The present value extrapolated tau seconds ahead through the samples
// behind it: mode 0 holds it, 1 is the line through the newest sample, 2 the
// parabola through the two newest.
double PredictedNow(double y0, const TRingBuffer& h, uint8_t mode, double tau)
{
    // Looking ahead is a negative delay in steps, put into the same formulas that DelayedNow uses.
    // With y0 = 10, y1 = 8 and tau two steps, g is -2 and mode 1 gives 10 + (-2) * (8 - 10) = 14.
    const double g = -tau / h.Dt;
    const double y1 = h.Newest();
    switch (mode) {
    case 0: return y0;
    case 1: return y0 + g * (y1 - y0);
    case 2: return (1 - g * (3 - g) / 2) * y0 + g * (2 - g) * y1 - g * (1 - g) / 2 * h.Back(1);
    default: return 0.0;
    }
}

// Seconds from now until the present value, extrapolated as PredictedNow
// does, reaches level; kNoCrossing when it does not ahead of now.
double TimeToReachNow(double y0, const TRingBuffer& h, uint8_t mode, double level)
{
    const double y1 = h.Newest();
    // Stays negative when no crossing is found, which includes mode 0, whose held value does not
    // move, and unusable modes.
    double s = -1;  // in steps ahead
    if (mode == 1) {
        if (y0 != y1)
            s = (level - y0) / (y0 - y1);
    } else if (mode == 2) {
        // y0 + b·s + a·s² through y1 at s = -1 and y2 at s = -2.
        const double y2 = h.Back(1);
        // For y0 = 9, y1 = 4 and y2 = 1 this gives a = 1 and b = 6. A level of 16 makes c = -7 and
        // the roots -7 and 1, so the level is reached one step ahead.
        const double a = y0 / 2 - y1 + y2 / 2;
        const double b = (3 * y0 - 4 * y1 + y2) / 2;
        const double c = y0 - level;
        if (a == 0) {
            if (b != 0)
                s = -c / b;
        } else if (const double disc = b * b - 4 * a * c; disc >= 0) {
            const double q = std::sqrt(disc);
            const double lo = std::min((-b - q) / (2 * a), (-b + q) / (2 * a));
            const double hi = std::max((-b - q) / (2 * a), (-b + q) / (2 * a));
            // The earlier crossing that is not in the past. If both roots are negative, hi is
            // negative as well and the return below reports no crossing.
            s = lo >= 0 ? lo : hi;
        }
    }
    // A level met right now gives 0 seconds. A NaN fails the comparison and counts as no crossing.
    return s >= 0 ? s * h.Dt : rz::solver::kNoCrossing;
}

} // namespace

// ------------------------------------------------------------------ parser

void TModelsParser::CountPass()
{
    // The count is shared by the FOR, WHILE and DO loops of a step, nested ones included, and
    // Execute resets it. The mask lets the stop request be polled once in 16384 passes.
    if (++LoopPasses > kMaxLoopPasses)
        throw EParserError("More than " + std::to_string(kMaxLoopPasses) + " loop passes in one step in Model " +
                           ModelName);
    // A loop of no statements over a constant condition counts nothing
    // else.
    if ((LoopPasses & 0x3FFF) == 0)
        PollStop();
}

TModelsParser::THistoryGuard::THistoryGuard(TModelsParser& p, int32_t i) : p_(p), i_(static_cast<std::size_t>(i))
{
    if (p_.HistoryBusy.size() <= i_)
        p_.HistoryBusy.resize(std::max<std::size_t>(i_ + 1, static_cast<std::size_t>(p_.Variables.Count)), 0);
    // Throwing from the constructor means that this guard's destructor does not run, so the mark
    // set by the outer guard on the same variable stays in place until that one ends.
    if (p_.HistoryBusy[i_])
        throw EParserError("History of " + p_.Variables.Names[i_] + " reads itself in Model " + p_.ModelName);
    p_.HistoryBusy[i_] = 1;
}

TModelsParser::THistoryGuard::~THistoryGuard()
{
    p_.HistoryBusy[i_] = 0;
}

void TModelsParser::CheckFinite(double x, const std::string& what) const
{
    if (!std::isfinite(x)) {
        // The detail leaves out the time so that Execute can put the line and column between it
        // and the time.
        const std::string detail = "Invalid result (" + Shortest(x) + ") of " + what + " in Model " + ModelName;
        throw EModelsFault(detail + " at time " + Shortest(Variables.GetValue(0)), detail);
    }
}

void TModelsParser::WorkCap(bool statements) const
{
    // The caller has already found the cap exceeded; this only words the message and throws. The
    // executing_ flag tells a step from work done during compilation.
    throw EModelsLimit("More than " + std::to_string(statements ? kMaxStatements : kMaxOperations) +
                       (statements ? " statements" : " operations") +
                       (executing_ ? " in one step in Model " : " while compiling Model ") + ModelName);
}

void TModelsParser::PollStop() const
{
    if (executing_ && Model.StopRequested())
        throw EModelsStopped("Run stopped in Model " + ModelName);
}

void TModelsParser::EnterCall()
{
    // The calls are totalled over the step, while the depth is only compared here, not raised.
    if (++LocalCalls > kMaxLocalCalls)
        throw EParserError("More than " + std::to_string(kMaxLocalCalls) + " local function calls in one step in Model " +
                           ModelName);
    if (LocalDepth >= kMaxLocalDepth)
        throw EParserError("Local function calls nested deeper than " + std::to_string(kMaxLocalDepth) +
                           " levels in Model " + ModelName);
}

std::string TModelsParser::RunTimeMessage(const EParserError& e, const TParserNode* current) const
{
    std::string text = e.what();
    // The model is added only when the message does not name it yet.
    if (text.find("Model " + ModelName) == std::string::npos)
        text += " in Model " + ModelName;
    // The error's own position is the most exact; without it the statement being run stands in,
    // and without either the text goes out with no place.
    const int32_t pos = e.Pos >= 0 ? e.Pos : current ? current->Pos : -1;
    if (pos < 0)
        return text;
    TErrorInfo at;
    at.Pos = pos;
    const TErrorInfo::TLineCol lc = at.PosToLineCol(Text);
    return text + " at line " + std::to_string(lc.Line) + ", column " + std::to_string(lc.Col);
}

// One step of the model: prepare the previous values, run the statements, then advance histories,
// integrals and transfer functions. The first execution starts at statement 0 and later ones at
// ExecStart, so what lies before ExecStart runs once.
bool TModelsParser::Execute(bool first)
{
    const int32_t start = first ? 0 : ExecStart;
    LoopPasses = 0;
    LocalCalls = 0;
    LocalDepth = 0;
    StatementCount = 0;
    OperationCount = 0;
    WriteBytes = 0;
    RedoFlag = false;
    TVariables& v = Variables;
    // Integrals finished in the previous execution become due again. One that a statement reads is
    // integrated at that read; those still due after the statements are integrated in the closing
    // loop.
    if (!first)
        for (int32_t i = 0; i < v.Count; ++i)
            if (v.IntState[static_cast<std::size_t>(i)] == TIntegrate::iDone)
                v.IntState[static_cast<std::size_t>(i)] = TIntegrate::iNow;
    // The owner has written the time and the inputs already: their previous
    // values are what the previous execution left, as for every variable.
    const auto count = static_cast<std::size_t>(v.Count);
    // With nothing remembered yet, or a changed number of variables, the present values also serve
    // as the previous ones, so BACKVAL and BACKTIME see no change.
    if (first || lastValues_.size() != count)
        std::copy(v.Values.begin(), v.Values.begin() + v.Count, v.PrevValues.begin());
    else
        std::copy(lastValues_.begin(), lastValues_.end(), v.PrevValues.begin());
    bool ok = true;
    // A scope object, so that the flag also falls when a fault leaves this function.
    struct TExecuting {
        bool& flag;
        explicit TExecuting(bool& f) : flag(f) { flag = true; }
        ~TExecuting() { flag = false; }
        TExecuting(const TExecuting&) = delete;
        TExecuting& operator=(const TExecuting&) = delete;
    } executing(executing_);
    const TParserNode* current = nullptr;
    try {
        // The local functions are prepared ahead of the statements, since those may call them.
        if (first)
            for (int32_t i = 0; i < LocalFunctions.Count(); ++i)
                if (TParserNode* f = LocalFunctions.Items(i)) {
                    f->MarkScalar();
                    f->FoldConstants();
                }
        for (int32_t i = start; i < Statements.Count(); ++i) {
            TParserNode* s = Statements.Items(i);
            if (!s)
                continue;
            if (first) {
                s->MarkScalar();
                s->FoldConstants();
            }
            CountStatement();
            current = s;
            s->Evaluate(false);
        }
    } catch (const EParserError& e) {
        // The remaining statements are dropped, but the histories, integrals and transfer-function
        // states below still advance, and the caller gets false.
        ok = false;
        RunError = RunTimeMessage(e, current);
        Model.Log(RunError);
        Model.RunTimeError(RunError);
    } catch (const EModelsFault& e) {
        // The failure names where in the text it arose; the run ends on it.
        const int32_t pos = e.Pos >= 0 ? e.Pos : current ? current->Pos : -1;
        // With no place to add, the fault goes on as it was raised.
        if (pos < 0)
            throw;
        TErrorInfo at;
        at.Pos = pos;
        const TErrorInfo::TLineCol lc = at.PosToLineCol(Text);
        const std::string where = " at line " + std::to_string(lc.Line) + ", column " + std::to_string(lc.Col);
        // The message is rebuilt from the detail, because the original text already ends with the
        // time. Leaving by this throw skips the updates below.
        EModelsFault placed(e.Detail + where + " at time " + Shortest(v.GetValue(0)), e.Detail + where);
        placed.Pos = pos;
        throw placed;
    } catch (const EModelsStopped&) {
        // The run ends at the owner's request: nothing went wrong.
    } catch (const std::bad_alloc&) {
        ok = false;
        RunError = "Not enough memory for Model " + ModelName + " at time " + Shortest(v.GetValue(0));
        Model.Log(RunError);
        Model.RunTimeError(RunError);
    }
    lastValues_.assign(v.Values.begin(), v.Values.begin() + v.Count);
    // The present values enter the histories only after the statements have run. Until then the
    // newest cell holds the previous execution's value, which DERIV, PREVVAL and the delays count
    // on.
    for (int32_t i = 0; i < v.Count; ++i) {
        if (TRingBuffer* h = v.GetHistory(i))
            h->SetNext(true, v.GetValue(i));
        if (v.IntState[static_cast<std::size_t>(i)] == TIntegrate::iNow)
            v.Integrate(i);
    }
    for (int32_t b = 0; b < Laplacians.Count(); ++b) {
        TLaplace& l = Laplacians.Items(b);
        if (l.ZDomain)
            continue;
        const double x = v.GetValue(l.Input), y = v.GetValue(l.Output);
        // The states must be updated in ascending order: state a needs the old value of state a +
        // 1 as well as its own. They use the final input and output of the step, and so follow an
        // output that was held at a limit.
        for (int32_t a = 1; a <= l.Size - 2; ++a)
            l.States.SetValue(a, l.Num.GetValue(a) * x - l.Den.GetValue(a) * y - l.States.GetValue(a) +
                                     l.States.GetValue(a + 1));
        // The last state has no successor to take over. A block of size 1 has no states and is a
        // plain gain.
        if (l.Size > 1)
            l.States.SetValue(l.Size - 1, l.Num.GetValue(l.Size - 1) * x - l.Den.GetValue(l.Size - 1) * y);
        l.Initial = false;
    }
    return ok;
}

bool TModelsParser::SaveWrites(const std::string& folder) const
{
    const std::string texts[2] = {Write1Stream.str(), Write2Stream.str()};
    // Nothing written, nothing to fail: a model whose text had no usable
    // name never ran.
    if (texts[0].empty() && texts[1].empty())
        return true;
    // The model's name becomes part of a file name, so it has to pass the same test as a library
    // name.
    if (!TForeignLibrary::IsBareName(ModelName))
        return false;
    bool ok = true;
    for (int k = 0; k < 2; ++k) {
        if (texts[k].empty())
            continue;
        // A failure is caught per file, so the second text is still written when the first could
        // not be. A model named FLASH gives MODELS.FLASH.1 and MODELS.FLASH.2.
        try {
            common::writeFileAtomically(std::filesystem::path(folder) / ("MODELS." + ModelName + "." + std::to_string(k + 1)),
                                texts[k]);
        } catch (const std::exception&) {
            ok = false;
        }
    }
    return ok;
}

// ------------------------------------------------------------------ statements

void TParserNode::RunList(TParserNodeList& list, int32_t from)
{
    // The first entries of a list may be conditions or bounds, so the caller says where its
    // statements begin: 4 for FOR, 1 for WHILE and IF, 0 for DO and ELSE.
    for (int32_t i = from; i < list.Count(); ++i)
        if (TParserNode* s = list.Items(i)) {
            s->Parser->CountStatement();
            s->Evaluate(false);
        }
}

int32_t TParserNode::TargetElement(TParserNode* index) const
{
    const TVariables& v = Parser->Variables;
    const double x = EvalFirst(index);
    CheckWholeIndex(x, Name, Parser->ModelName);
    const int32_t i = Round32(x);
    // The failure mark is tested first, before i - 1 could overflow. Elements count from 1
    // whatever the lower bound is: with Index 10, element 3 is slot 12.
    if (i == INT32_MIN || Index < 0 || Index >= v.Count || i < v.GetLow(Index) || i > v.GetHigh(Index) ||
        Index + i - 1 < 0 || Index + i - 1 >= v.Count)
        throw EParserError(OutOfRange(std::nearbyint(x), Name, Parser->ModelName));
    return Index + i - 1;
}

void TParserNode::EvaluateFor()
{
    // Child 0 is the loop variable, 1 the start, 2 the end, 3 the optional step, and the body
    // follows from 4.
    TParserNode* var = Child(0);
    if (!var || var->Index < 0)
        return;
    TModelsParser& p = *Parser;
    const int32_t loopIndex = var->IsLocal ? -1 : var->GetIndex();
    if (loopIndex < 0 || loopIndex >= p.Variables.Count)
        return;
    const double stepValue = Child(3) ? EvalFirst(Child(3)) : 1.0;
    const double step = std::nearbyint(stepValue);
    // The step is rounded before the test, so 0.4 is refused just like 0; such a loop would not
    // move.
    if (!(step != 0) || !std::isfinite(step))
        throw EParserError("FOR step " + Shortest(stepValue) + " in Model " + p.ModelName);
    p.Variables.SetValue(loopIndex, std::nearbyint(EvalFirst(Child(1))));
    // Multiplying by the sign lets one comparison serve both directions. From 3 to 1 by -1 the
    // body runs for 3, 2 and 1, and the loop ends when -1 < 0, leaving the variable at 0.
    const double s = step > 0 ? 1.0 : -1.0;
    for (;;) {
        // The end is evaluated before each pass, so the body can move it.
        const double e = std::nearbyint(EvalFirst(Child(2)));
        if (s * e < s * std::nearbyint(p.Variables.GetValue(loopIndex)))
            break;
        p.CountPass();
        RunList(Children, 4);
        // The variable is read back rather than counted apart, so an assignment to it in the body
        // changes the course of the loop.
        p.Variables.SetValue(loopIndex, p.Variables.GetValue(loopIndex) + step);
    }
}

void TParserNode::EvaluateWhile()
{
    while (IsTrue(EvalFirst(Child(0)))) {
        Parser->CountPass();
        RunList(Children, 1);
    }
}

void TParserNode::EvaluateDo()
{
    // A pass runs again when REDO ran in it.
    const bool outer = Parser->RedoFlag;
    for (;;) {
        Parser->CountPass();
        Parser->RedoFlag = false;
        RunList(Children, 0);
        if (!Parser->RedoFlag)
            break;
    }
    // Gives back a REDO that the enclosing DO had already met in its pass, which the resets above
    // would have lost.
    Parser->RedoFlag = outer;
}

void TParserNode::DefineHistory(int32_t cells, double dt)
{
    TModelsParser& p = *Parser;
    TVariables& v = p.Variables;
    TParserNode* expr = Child(0);
    if (!expr || Index < 0 || Index >= v.Count)
        return;
    // A literal range (a[1..3]) is one token standing for its elements.
    int32_t first = Index, last = Index + ValueCount() - 1;
    // An explicit index, or a pair of them, replaces the range that the name itself stands for.
    if (Child(1)) {
        first = TargetElement(Child(1));
        last = Child(2) ? TargetElement(Child(2)) : first;
    }
    if (last >= v.Count)
        throw EParserError(OutOfRange(static_cast<double>(ElementOf(Name) + (last - Index)), Name, p.ModelName));
    const double t = v.GetValue(0);
    // An expression that does not use the time has one value for the whole history, so it is
    // evaluated once instead of per cell.
    const bool usesT = expr->UsesVariable(0);
    const double once = usesT ? 0.0 : EvalFirst(expr);
    for (int32_t i = first; i <= last; ++i) {
        // The definition is evaluated below while its own history is half filled; the guard turns
        // a read of it by DELAY-like evaluation of the definition into an error where HISTVAL
        // meets the same variable.
        TModelsParser::THistoryGuard busy(p, i);
        TRingBuffer* h = v.GetHistory(i);
        if (!h) {
            if (p.HistoryCells() + cells > TModelsLimits::kMaxHistoryCells)
                throw EParserError("Too many history cells in Model " + p.ModelName);
            v.SetHistory(i, std::make_unique<TRingBuffer>(std::max(cells, TRingBuffer::kMinSize), dt));
            h = v.GetHistory(i);
        }
        // A repeated definition replaces the stored expression and refills the existing cells,
        // whose number and step stay as they were. For a new one HistDef receives the count after
        // the addition.
        if (v.HasHistDef(i)) {
            p.HistDefs.Put(v.HistDefIndex(i), expr->Clone());
        } else {
            p.HistDefs.Add(expr->Clone());
            v.HistDef[static_cast<std::size_t>(i)] = p.HistDefs.Count();
        }
        // The cells stand for the executions before this one: the newest
        // holds the value one step back.
        for (int32_t n = h->Size; n >= 1; --n) {
            double x = once;
            if (usesT) {
                v.SetValue(0, -n * dt);
                x = EvalFirst(expr);
            }
            h->SetNext(true, x);
        }
    }
    v.SetValue(0, t);
}

void TParserNode::EvaluateHistoryCall()
{
    TModelsParser& p = *Parser;
    TVariables& v = p.Variables;
    TParserNode* x = Child(0);
    if (!x || x->NodeKind != TNodeKind::nkVariable)
        return;
    // Local variables and constants have no place in the variable table, and so no history to ask.
    const bool tableVariable = !x->IsLocal && x->TokenKind != tkConstVar;
    const int32_t i = x->GetIndex();
    if (!tableVariable || i < 0 || i >= v.Count)
        return;
    TRingBuffer* h = v.GetHistory(i);
    const double dt = p.Constants.GetValue(0);
    auto one = [&](double r) { Value.assign(1, r); };
    switch (Index) {
    case fnDELAY: {
        if (!h)
            throw EParserError("History not defined for function " + x->Name + " in Model " + p.ModelName);
        double tau = EvalFirst(Child(1));
        // The history holds the past only: a negative delay would read the
        // present value and pass for a delayed one. One that is 0 to the
        // tolerance of = (a time computed as a difference) is 0.
        if (!(tau >= 0)) {
            if (!Equal(tau, 0))
                throw EParserError("Negative delay " + Shortest(tau) + " for DELAY of " + x->Name + " in Model " +
                                   p.ModelName);
            tau = 0;
        }
        const uint8_t mode = Mode(Child(2));
        // DelayedNow reads the cells without checking, so this has to come first.
        CheckDelayCells(*h, mode, tau, x->Name, p.ModelName);
        one(DelayedNow(v, *h, i, mode, tau));
        return;
    }
    case fnDERIV:
        if (h)
            one((v.GetValue(i) - h->Newest()) / dt);
        return;
    case fnDERIV2:
        // The second difference over three samples: 9 now, 4 and 1 before, with dt = 1, give 9 - 8
        // + 1 = 2.
        if (h)
            one((v.GetValue(i) - 2 * h->Newest() + h->Back(1)) / (dt * dt));
        return;
    case fnPREVVAL:
        if (h)
            one(h->Newest());
        return;
    case fnPREDVAL:
        if (h)
            one(PredictedNow(v.GetValue(i), *h, Mode(Child(2)), EvalFirst(Child(1))));
        return;
    case fnPREDTIME:
        if (h)
            one(TimeToReachNow(v.GetValue(i), *h, Mode(Child(2)), EvalFirst(Child(1))));
        return;
    case fnBACKVAL: {
        // How many steps back the asked time lies; the answer is limited to the last step. With dt
        // = 0.1, now 1.0 and 0.975 asked, u is 0.25 and the result is three quarters of the
        // present value plus a quarter of the previous one.
        const double u = (v.GetValue(0) - EvalFirst(Child(1))) / dt;
        if (u >= 0 && u <= 1)
            one((1 - u) * v.GetValue(i) + u * v.PrevValues[static_cast<std::size_t>(i)]);
        return;
    }
    case fnBACKTIME: {
        const double level = EvalFirst(Child(1));
        const double d = v.GetValue(i) - v.PrevValues[static_cast<std::size_t>(i)];
        // The part of the last step since the level was crossed: previous 2, now 6 and level 5
        // give u = 0.25. An unchanged value gets a u outside the step, so it too reports
        // 88888.88888, the result for no crossing.
        const double u = d == 0 ? 4294967295.0 : (v.GetValue(i) - level) / d;
        one(u < 0 || u > 1 ? 88888.88888 : v.GetValue(0) - u * dt);
        return;
    }
    case fnHISTVAL: {
        const double t = v.GetValue(0);
        const double at = Child(1) ? EvalFirst(Child(1)) : t;
        // The defining expression is evaluated at the asked time; the recorded cells are not read.
        TParserNode* e = v.HasHistDef(i) ? p.HistDefs.Items(v.HistDefIndex(i)) : nullptr;
        if (!e)
            return;
        TModelsParser::THistoryGuard busy(p, i);
        v.SetValue(0, at);
        // The time must be back in place before the exception goes on, because Execute puts it in
        // its messages and keeps it among the last values.
        try {
            one(EvalFirst(e));
        } catch (...) {
            v.SetValue(0, t);
            throw;
        }
        v.SetValue(0, t);
        return;
    }
    default: return;
    }
}

void TParserNode::EvaluateWrite()
{
    TModelsParser& p = *Parser;
    std::string line;
    for (int32_t k = 0; k < Children.Count(); ++k) {
        TParserNode* a = Child(k);
        if (!a)
            continue;
        if (a->NodeKind == TNodeKind::nkText)
            line += a->Name;
        else if (Index == fnWRITE)
            line += " " + General10(EvalFirst(a));
        else
            line += Shortest(EvalFirst(a));
    }
    // The texts are held until the step (WRITE) or the run (WRITE1, WRITE2)
    // ends: a loop must not make them grow without end.
    const std::size_t bytes = line.size() + 2;
    if (Index == fnWRITE) {
        // Subtracting from the cap, with the used amount limited to it, cannot wrap around as
        // adding two unsigned sizes could.
        if (bytes > TModelsParser::kMaxWriteBytesPerStep - std::min(p.WriteBytes, TModelsParser::kMaxWriteBytesPerStep))
            throw EModelsLimit("WRITE of Model " + p.ModelName + " writes more than " +
                               std::to_string(TModelsParser::kMaxWriteBytesPerStep) + " bytes in one step");
        p.WriteBytes += bytes;
        p.Model.Log(line);
        return;
    }
    // WRITE1 and WRITE2 have separate totals, which Execute does not reset, unlike that of WRITE.
    std::size_t& held = Index == fnWRITE1 ? p.Write1Bytes : p.Write2Bytes;
    if (bytes > TModelsParser::kMaxWriteFileBytes - std::min(held, TModelsParser::kMaxWriteFileBytes))
        throw EModelsLimit(std::string(Index == fnWRITE1 ? "WRITE1" : "WRITE2") + " of Model " + p.ModelName +
                           " writes more than " + std::to_string(TModelsParser::kMaxWriteFileBytes) +
                           " bytes in the run");
    held += bytes;
    (Index == fnWRITE1 ? p.Write1Stream : p.Write2Stream) << line << "\r\n";
}

// ------------------------------------------------------------------ assignment

int32_t TParserAssignNode::FirstTarget()
{
    return Child(1) ? TargetElement(Child(1)) : Index;
}

int32_t TParserAssignNode::LastTarget()
{
    // Three forms of target: a range takes its second index, a single element ends where it
    // starts, and a plain name covers its elements. For a single element the index expression is
    // evaluated again here.
    if (Child(2))
        return TargetElement(Child(2));
    if (Child(1))
        return FirstTarget();
    return Index + ValueCount() - 1;
}

void TParserAssignNode::EvaluateSource()
{
    TModelsParser& p = *Parser;
    TVariables& v = p.Variables;
    TParserNode* src = Child(0);
    if (!src)
        return;
    switch (src->NodeKind) {
    case TNodeKind::nkIntegral: {
        int32_t i = src->Index;
        // Child 0 is the element index, child 1 the lower and child 2 the upper limit; each may be
        // absent.
        if (src->Child(0)) {
            const double x = EvalFirst(src->Child(0));
            const int32_t k = Round32(x);
            if (k == INT32_MIN || i < 0 || i >= v.Count || k < v.GetLow(i) || k > v.GetHigh(i) || i + k - 1 < 0 ||
                i + k - 1 >= v.Count)
                throw EParserError(OutOfRange(std::nearbyint(x), src->Name, p.ModelName));
            i += k - 1;
        }
        if (i < 0 || i >= v.Count)
            return;
        const auto u = static_cast<std::size_t>(i);
        if (v.IntState[u] == TIntegrate::iNo) {
            p.AddError("%%%%%%Warning!Integral of " + src->Name + " in Model " + p.ModelName +
                           " not initialized! Now set to zero at time " + Shortest(v.GetValue(0)),
                       src->Pos, static_cast<int32_t>(src->Name.size()));
            // The starting zero is moved inside limits that are already known: with a lower limit
            // of 2 the integral starts at 2.
            double x = 0;
            if (v.HasIntMin[u] && x < v.IntMin[u])
                x = v.IntMin[u];
            if (v.HasIntMax[u] && x > v.IntMax[u])
                x = v.IntMax[u];
            v.Integrals[u] = x;
            v.IntState[u] = TIntegrate::iDone;
        } else if (v.IntState[u] == TIntegrate::iNow) {
            v.Integrate(i);
        }
        src->Value.assign(1, v.Integrals[u]);
        // The limits are stored after the value was taken, so they do not alter the result of this
        // read.
        if (src->Child(1)) {
            v.IntMin[u] = EvalFirst(src->Child(1));
            v.HasIntMin[u] = 1;
        }
        if (src->Child(2)) {
            v.IntMax[u] = EvalFirst(src->Child(2));
            v.HasIntMax[u] = 1;
        }
        return;
    }
    case TNodeKind::nkSum: {
        double s = 0;
        // The children come in pairs of coefficient and factor, and a coefficient without a factor
        // counts alone: 2, x, 5 with x = 3 gives 11.
        for (int32_t k = 0; k + 1 <= src->Children.Count(); k += 2) {
            const double c = EvalFirst(src->Child(k));
            s += src->Child(k + 1) ? c * EvalFirst(src->Child(k + 1)) : c;
        }
        src->Value.assign(1, s);
        return;
    }
    case TNodeKind::nkDerivpol: src->Value.assign(1, 0.0); return;
    default: src->Evaluate(false); return;
    }
}

void TParserAssignNode::Evaluate(bool)
{
    TModelsParser& p = *Parser;
    TVariables& v = p.Variables;
    const int32_t first = FirstTarget();
    const int32_t last = LastTarget();
    const int32_t n = std::max(last - first + 1, 1);
    if (first < 0 || first + n > v.Count)
        return;
    EvaluateSource();
    TParserNode* src = Child(0);
    if (!src)
        return;
    // One value fills every element; more must match them one by one.
    if (const int32_t values = src->ValueCount(); values > 1 && values != n)
        throw EParserError("Assignment of " + std::to_string(values) + " values to " + std::to_string(n) +
                           (n == 1 ? " element" : " elements") + " of " + Name.substr(0, Name.find('[')) +
                           " in Model " + p.ModelName);
    TParserNode* lo = HasMin ? Child(3) : nullptr;
    TParserNode* hi = HasMax ? Child(4) : nullptr;
    if (lo)
        lo->Evaluate(false);
    if (hi)
        hi->Evaluate(false);
    // A list of limits shorter than the target repeats its last value, so a single limit holds for
    // every element.
    auto at = [](const TParserNode* node, int32_t k) {
        return node->Value[static_cast<std::size_t>(std::min(k, node->ValueCount() - 1))];
    };
    // An assignment to an integral sets its accumulated value; the variable of the same index is
    // left alone.
    std::vector<double>& target = TokenKind == tkIntegral ? v.Integrals : v.Values;
    for (int32_t k = 0; k < n; ++k) {
        double x = at(src, k);
        // A NaN takes the upper limit when there is one, else the lower.
        if (lo) {
            const double l = at(lo, k);
            if (x < l || (std::isnan(x) && !hi))
                x = l;
        }
        // The upper limit is applied last and wins when the two cross: with limits 5 and 3, a
        // value of 4 becomes 5 and then 3.
        if (hi) {
            const double h = at(hi, k);
            x = x <= h ? x : h;
        }
        target[static_cast<std::size_t>(first + k)] = x;
    }
}

// ------------------------------------------------------------------ IF

void TParserIFNode::Evaluate(bool)
{
    if (IsTrue(EvalFirst(Child(0)))) {
        RunList(Children, 1);
        return;
    }
    // The first true ELSIF runs and ends the statement: texts written for the
    // engine rely on it.
    for (auto& list : ElsifLists) {
        if (IsTrue(EvalFirst(list->Items(0)))) {
            RunList(*list, 1);
            return;
        }
    }
    RunList(ElseList, 0);
}

// ------------------------------------------------------------------ FOREIGN

void TParserForeignNode::Evaluate(bool)
{
    if (!Proc)
        return;
    TModelsParser& p = *Parser;
    TVariables& v = p.Variables;
    TParserNode* xs = Child(0);
    TParserNode* ys = Child(2);
    const int32_t x = xs ? xs->GetIndex() : 0;
    const int32_t y = ys ? ys->GetIndex() : 0;
    const double nxValue = EvalFirst(Child(1));
    const double nyValue = EvalFirst(Child(3));
    const int32_t nx = Round32(nxValue);
    const int32_t ny = Round32(nyValue);
    auto check = [&](TParserNode* node, int32_t at, int32_t count, double value) {
        // Comparing with v.Count - count avoids the overflow that at + count could have. A local
        // is refused because the procedure is given addresses inside the variable table.
        if (count < 0 || count == INT32_MIN || at < 0 || at > v.Count - count || (node && node->IsLocal))
            throw EParserError(OutOfRange(std::nearbyint(value), node ? node->Name : std::string(), p.ModelName));
    };
    check(xs, x, nx, nxValue);
    check(ys, y, ny, nyValue);
    // The procedure works on the table itself, so what it writes takes effect with no copying
    // back.
    Proc(v.Values.data() + x, nx, v.Values.data() + y, ny);
}

// ------------------------------------------------------------------ transfer functions

void TParserLaplaceNode::Coefficients(TLaplace& block)
{
    auto coefficient = [&](int32_t poly, int32_t power) {
        const TParserNode* pn = Polynomials.Items(poly);
        return pn ? EvalFirst(pn->Child(power)) : 0.0;
    };
    const int32_t size = block.Size;
    std::vector<double> a(static_cast<std::size_t>(size)), b(static_cast<std::size_t>(size));
    for (int32_t k = 0; k < size; ++k) {
        a[static_cast<std::size_t>(k)] = coefficient(0, k);
        b[static_cast<std::size_t>(k)] = coefficient(1, k);
    }
    // The constant terms are kept untransformed for the limit tests in Evaluate.
    Num0 = a.empty() ? 0.0 : a[0];
    Den0 = b.empty() ? 0.0 : b[0];
    if (block.ZDomain) {
        for (int32_t k = 0; k < size; ++k) {
            block.Num.SetValue(k, a[static_cast<std::size_t>(k)]);
            block.Den.SetValue(k, b[static_cast<std::size_t>(k)]);
        }
        return;
    }
    // The bilinear rule replaces s by K * (1 - 1/z) / (1 + 1/z), which integrates by trapezoids.
    const double K = 2 / Parser->Model.Step().SampleDt;
    auto transform = [&](const std::vector<double>& c, rz::TVector& out) {
        std::vector<double> kPow(static_cast<std::size_t>(size), 1.0);
        for (int32_t e = 1; e < size; ++e)
            kPow[static_cast<std::size_t>(e)] = kPow[static_cast<std::size_t>(e - 1)] * K;
        // Holds the running sum, so coefficient k contains those before it; the update of the
        // states in Execute is built on this form. For 1 + 0.5s and a step of 0.1, K is 20, and
        // the results are 1 + 10 = 11 and 11 - 2 * 20 * 0.5 = -9.
        double prev = 0;
        for (int32_t d = 0; d < size; ++d)
            prev += c[static_cast<std::size_t>(d)] * kPow[static_cast<std::size_t>(d)];
        out.SetValue(0, prev);
        double m2 = 1;
        for (int32_t k = 1; k < size; ++k) {
            m2 *= -2;
            double s = 0;
            double binom = 1;  // C(e, k), from e = k upwards
            for (int32_t e = k; e < size; ++e) {
                if (e > k)
                    binom = binom * e / (e - k);
                s += binom * m2 * kPow[static_cast<std::size_t>(e)] * c[static_cast<std::size_t>(e)];
            }
            prev += s;
            out.SetValue(k, prev);
        }
    };
    transform(a, block.Num);
    transform(b, block.Den);
}

void TParserLaplaceNode::Evaluate(bool)
{
    TModelsParser& p = *Parser;
    TVariables& v = p.Variables;
    if (Index < 0 || !Child(1))
        return;
    const int32_t y = Child(0) ? TargetElement(Child(0)) : Index;
    TParserNode* in = Child(1);
    const int32_t x = Child(2) ? in->TargetElement(Child(2)) : in->Index;
    if (x < 0 || x >= v.Count || y < 0 || y >= v.Count)
        return;
    const bool z = Func == fnZFUN || Func == fnCZFUN;
    // The block is found by its pair of input and output, which is how its states last from one
    // execution to the next.
    int32_t b = p.Laplacians.Find(x, y);
    if (b < 0)
        b = p.Laplacians.Add(std::make_unique<TLaplace>(x, y, std::max(Size, 1), z));
    TLaplace& block = p.Laplacians.Items(b);
    // LAPLACE and ZFUN evaluate their coefficients at every execution, the other kinds only while
    // the block is initial.
    if (block.Initial || Func == fnLAPLACE || Func == fnZFUN)
        Coefficients(block);
    TRingBuffer* hy = v.GetHistory(y);
    if (!hy)
        throw EParserError("No history defined for variable " + Name + " in Model " + p.ModelName);
    double u = v.GetValue(x);
    double out = 0;
    if (!z) {
        const double num0 = block.Num.GetValue(0);
        // At the start the input is replaced by the one that would hold the output at its history
        // value. With Den 11, Num 1 and a history value of 2, u is 22 and the output is 22 / 11 =
        // 2 while the state is 0.
        if (block.Initial && num0 != 0)
            u = block.Den.GetValue(0) * hy->Newest() / num0;
        out = (num0 * u + (block.Size > 1 ? block.States.GetValue(1) : 0.0)) / block.Den.GetValue(0);
    } else {
        TRingBuffer* hx = v.GetHistory(x);
        if (!hx)
            throw EParserError("No history defined for variable " + in->Name + " in Model " + p.ModelName);
        const double dt = p.Constants.GetValue(0);
        // The oldest sample read lies Size - 1 steps back, for input and output alike; both
        // histories are checked before any is read.
        const double reach = (block.Size - 1) * dt;
        CheckDelayCells(*hx, 1, reach, in->Name, p.ModelName);
        CheckDelayCells(*hy, 1, reach, Name, p.ModelName);
        double s = 0;
        for (int32_t e = 0; e < block.Size; ++e)
            s += block.Num.GetValue(e) * DelayedNow(v, *hx, x, 1, e * dt);
        // Starts at 1, because the term for the present output is what is being solved for.
        for (int32_t f = 1; f < block.Size; ++f)
            s -= block.Den.GetValue(f) * DelayedNow(v, *hy, y, 1, f * dt);
        out = s / block.Den.GetValue(0);
    }
    // The limit takes hold only when the output is below it and not heading back, judged by the
    // constant terms. With both terms 1, a lower limit of 0 and an output of -1, an input of -5
    // gives 0, while an input of 3 leaves -1 to rise by itself. The negated comparisons also send
    // a NaN to the limit.
    if (TParserNode* lo = Child(3)) {
        const double l = EvalFirst(lo);
        if (!(l <= out) && !(out * Den0 <= u * Num0))
            out = l;
    }
    // The mirror case: with a limit of 10 and an output of 12, an input of 20 gives 10 and an
    // input of 5 leaves 12.
    if (TParserNode* hi = Child(4)) {
        const double h = EvalFirst(hi);
        if (!(out <= h) && !(out * Den0 >= u * Num0))
            out = h;
    }
    // Checked before storing, so a result that is not finite does not reach the variable or its
    // history.
    p.CheckFinite(out, p.Functions.Items(Func).Name + "(" + Name + "/" + in->Name + ")");
    v.SetValue(y, out);
}

} // namespace rz::models
