/*
 * Computes a control signal from an expression given as text. The constructor rewrites the text
 * into the interpreter's own syntax, Prepare binds names and constants and compiles it, and each
 * TimeStep sets the time cells, evaluates the expression and puts the value on the block's output
 * signal. Names are bound to cells rather than to values, so an evaluation reads the signals as
 * they stand at that moment. Prepare must have run before the first TimeStep. Failures in
 * compiling or evaluating leave as ESolverError with the block's name.
 */
#include "SolverFortran.h"

#include "solver/simple/SimpleParser.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace rz::solver {

using namespace tacs;

// The block's own cells (TIMEX, ISTEP) or the run's signals, reached by
// index at every use.
class TSolverFortran::TCells : public simple::TCellBank {
public:
    TCells(TSolverFortran& block, bool own) : block_(block), own_(own) {}
    double Get(int32_t i) const override {
        if (own_)
            return i == 0 ? block_.TimeCell : block_.StepCell;
        // The vector is looked up at each access rather than kept, so the bank can be built in the
        // constructor before the signals exist; until they do, a read gives 0.
        const TVector* s = block_.WorkSpace ? block_.WorkSpace->Signals : nullptr;
        return s ? s->GetValue(i) : 0.0;
    }
    void Set(int32_t i, double x) override {
        if (own_) {
            (i == 0 ? block_.TimeCell : block_.StepCell) = x;
            return;
        }
        TVector* s = block_.WorkSpace ? block_.WorkSpace->Signals : nullptr;
        // A write outside the signal vector is dropped without a message.
        if (s && i >= 0 && i < s->Count)
            s->SetValue(i, x);
    }

private:
    TSolverFortran& block_;
    bool own_;
};

// WRITE output goes to the run log; random numbers come from the run's
// generator.
class TSolverFortran::TOwner : public simple::TSimpleOwner {
public:
    explicit TOwner(TRunContext& run) : run_(run) {}
    void Write(const std::string& text) override { run_.Log += text; }
    double Uniform() override { return run_.Random.Uniform(); }

private:
    TRunContext& run_;
};

namespace {

struct TForm {
    const char* form;
    const char* by;
};

// The word operators get blanks on both sides because operands may touch the points: "A.AND.B"
// must become "A AND B" and not the single name "AANDB". The forms are in capitals since
// SameLetters raises only the letters of the text.
constexpr TForm kForms[] = {{".GT.", ">"},     {".LT.", "<"},       {".GE.", ">="},      {".LE.", "<="},      {".EQ.", "=="},
                            {".NE.", "<>"},    {".AND.", " AND "}, {".OR.", " OR "}, {".NOT.", " NOT "}};

bool SameLetters(const std::string& text, std::size_t at, const char* form) {
    for (std::size_t k = 0; form[k]; ++k) {
        if (at + k >= text.size())
            return false;
        char c = text[at + k];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != form[k])
            return false;
    }
    return true;
}

std::string Trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

} // namespace

// Each form gets its own pass over the result of the one before. This has to happen before the
// lexer sees the text, which would read "3.GT.2" as the number "3." and a name; here it becomes
// "3>2".
std::string TSolverFortran::ReplaceFortranForms(const std::string& text) {
    std::string s = text;
    for (const TForm& f : kForms) {
        const std::size_t n = std::char_traits<char>::length(f.form);
        std::string out;
        out.reserve(s.size());
        for (std::size_t i = 0; i < s.size();) {
            if (s[i] == '.' && SameLetters(s, i, f.form)) {
                out += f.by;
                i += n;
            } else {
                out += s[i++];
            }
        }
        s = std::move(out);
    }
    return s;
}

TSolverFortran::TSolverFortran(TRunContext& run, const TDrawnData& comp, const TBuildOptions& options)
    : TSolverTACS(run, comp, options),
      ownCells_(std::make_unique<TCells>(*this, true)),
      signals_(std::make_unique<TCells>(*this, false)),
      owner_(std::make_unique<TOwner>(run)) {
    std::string text = ReplaceFortranForms(DataString());
    if (BlockType == kTFORTRAN) {
        const double p = std::nearbyint(GetData(2));
        // The count is cut to 1e15 before the conversion, since a double beyond the range of long
        // long has no defined result there. A count of zero or less leaves the $D marks in the
        // text.
        const long long count = p > 0 ? static_cast<long long>(std::min(p, 1e15)) : 0;
        // Descending p in effect: $D10 is the tenth parameter, not $D1 and 0.
        text = ReplaceMarks(text, "$D", count, [&](long long k) {
            // The parameters follow data 2, so $D3 is replaced by data 5. A parameter the block
            // does not hold is written as 0.
            return k + 2 <= DataCount() ? simple::FormatGeneral(GetData(static_cast<int>(k) + 2), 15)
                                        : std::string("0");
        });
        // Reference 0 is the output, so $I1 is the first input. At most six characters of the
        // trimmed name go into the text.
        text = ReplaceMarks(text, "$I", NodeCount() - 1, [&](long long k) {
            return Trimmed(NodeRefs[static_cast<std::size_t>(k)]->Name).substr(0, 6);
        });
    }
    Parser = std::make_unique<simple::TSimpleParser>(*owner_, std::move(text));
}

// The interpreter goes first: its tree names the cells and the owner.
TSolverFortran::~TSolverFortran() { Parser.reset(); }

const std::string& TSolverFortran::Text() const { return Parser->Text; }

void TSolverFortran::Prepare() {
    simple::TSimpleParser& p = *Parser;
    p.AddVariable("TIMEX", *ownCells_, 0);
    p.AddVariable("ISTEP", *ownCells_, 1);
    const double f = WorkSpace ? WorkSpace->SysFreq : 0;
    p.SetConstant("PI", std::numbers::pi);
    p.SetConstant("INFNTY", std::numeric_limits<double>::max());
    p.SetConstant("UNITY", 1);
    p.SetConstant("PLUS1", 1);
    p.SetConstant("MINUS1", -1);
    p.SetConstant("ZERO", 0);
    p.SetConstant("FREQHZ", f);
    p.SetConstant("OMEGAR", 2 * std::numbers::pi * f);
    p.SetConstant("DELTAT", Dt());
    // A signal is bound with the rest of the signal vector behind it, so an
    // index in the text reaches no further.
    const int32_t signals = WorkSpace && WorkSpace->Signals ? WorkSpace->Signals->Count : 0;
    // TFORTRAN knows only its drawn inputs, while the other block may name any signal of the run.
    // An input without a place in the signal vector stays unbound.
    if (BlockType == kTFORTRAN) {
        for (int i = 1; i < NodeCount(); ++i)
            if (const int32_t at = SignalIndex(i); at >= 0 && at < signals)
                p.AddVariable(NodeRefs[static_cast<std::size_t>(i)]->Name, *signals_, at, signals - at);
    } else if (WorkSpace) {
        const auto& names = WorkSpace->SignalNames;
        for (std::size_t i = 0; i < names.size() && static_cast<int32_t>(i) < signals; ++i)
            p.AddVariable(names[i], *signals_, static_cast<int32_t>(i), signals - static_cast<int32_t>(i));
    }
    try {
        // Compile throws only when it gives up. Ordinary messages are collected in Errors, so both
        // the exception and the list have to be looked at.
        p.Compile(true);
    } catch (const simple::EParserError& e) {
        throw ESolverError(BlockName() + ": " + e.what());
    }
    if (p.Errors.Count() == 0)
        return;
    // A text that does not compile stops the run before it starts: the
    // block would otherwise give what the interpreter made of a part of it.
    const std::string shown = p.Text.size() > 200 ? p.Text.substr(0, 200) + "..." : p.Text;
    std::string text = BlockName() + ": the statement \"" + shown + "\" has errors:";
    for (int i = 0; i < p.Errors.Count(); ++i) {
        const simple::TLineCol lc = simple::PosToLineCol(p.Text, p.Errors.Objects(i).Pos);
        text += "\r\nline " + std::to_string(lc.Line) + ", column " + std::to_string(lc.Col) + ": " +
                p.Errors.Strings(i);
    }
    LogWarning(text);
    const simple::TLineCol lc = simple::PosToLineCol(p.Text, p.Errors.Objects(0).Pos);
    throw ESolverError(BlockName() + ": line " + std::to_string(lc.Line) + ", column " + std::to_string(lc.Col) +
                       ": " + p.Errors.Strings(0) + (p.Errors.Count() > 1 ? " (and more in the log)" : ""));
}

std::string TSolverFortran::Where(int32_t pos) const {
    if (pos < 0)
        return {};
    const simple::TLineCol lc = simple::PosToLineCol(Parser->Text, pos);
    return " at line " + std::to_string(lc.Line) + ", column " + std::to_string(lc.Col);
}

int TSolverFortran::TimeStep(bool, int, double a, double b, double, bool&) {
    TimeCell = a;
    // The step number is a plain quotient and is not rounded: time 0.002 with a step of 0.0001
    // gives about 20.
    StepCell = a / b;
    bool ok = true;
    double v = 0;
    // Arithmetic failures arrive as an exception, other run-time errors as `ok` false, and both
    // become an ESolverError with place and time.
    try {
        v = Parser->Evaluate(0, ok);
    } catch (const simple::EMathError& e) {
        throw ESolverError(std::string(e.what()) + Where(e.Pos) + " in " + BlockName() + " at time " +
                           simple::FormatGeneral(a, 15));
    }
    // A run-time error ends the run, as one in a model does: a value of 0
    // in its place would be taken for a result.
    if (!ok)
        throw ESolverError("Run time error! " + Parser->LastError() + Where(Parser->LastErrorPos()) + " in " +
                           BlockName() + " at time " + simple::FormatGeneral(a, 15));
    // PutSignal would also refuse such a value, but the message raised here names the value and
    // the statement.
    if (!std::isfinite(v))
        throw ESolverError("The value " + simple::FormatGeneral(v, 15) + " of the statement is not finite in " +
                           BlockName() + " at time " + simple::FormatGeneral(a, 15));
    PutSignal(SignalIndex(0), v);
    return kNoRowChanged;
}

} // namespace rz::solver
