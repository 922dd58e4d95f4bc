#pragma once
// The interpreter of the FORTRAN-like statements of the control blocks:
// the block binds names to cells, sets named constants, compiles its text
// once and evaluates it in every control pass.
//
// Hostile texts are bounded: nesting deeper than kMaxNesting levels is a
// compile message, an index outside the cells bound to a name and a loop
// that would not end are run-time errors.
#include "solver/simple/SimpleNodes.h"
#include "solver/simple/SimpleTokens.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rz::simple {

class TConstants {
public:
    TConstants() { SetCapacity(100); }
    // The first constant of exactly that name; -1 when there is none.
    int Find(const std::string& name) const;
    // Appends; the capacity grows by 100 when it is full.
    int Add(const std::string& name, double value);
    void SetCapacity(int n);

    int Capacity = 0;
    int Count = 0;
    std::vector<double> Values;
    std::vector<std::string> Names;
};

// The 54 functions in their order (WRITE first, IF last).
void RegisterStandardFunctions(TFunctions& functions);

// The error function pair of the interpreter and the inverse of Erf: Erfc
// within 1.2e-7 relative, ErfInv refined by two Newton steps. ErfInv of a
// value outside [-1, 1] raises EMathError.
double Erfc(double x);
// Base to the exponent: an integral exponent by repeated multiplication
// (negative bases allowed, x**0 = 1), a base of 0 gives 0, else exp(r ln l).
double Power(double base, double exponent);
double Erf(double x);
double ErfInv(double y);

class TSimpleParser {
public:
    // Parentheses, brackets, calls, unary signs, OR and AND chains and
    // nested statements together.
    static constexpr int kMaxNesting = 500;
    // Passes of one FOR or WHILE before the run-time error.
    static constexpr int64_t kMaxIterations = 1000000;
    // Steps of one evaluation: every statement run and every loop condition
    // tested, each by its size, loops within loops all together. A text
    // whose loops are each within their passes may nest them past any time
    // a run can wait; beyond this it stops with a run-time error.
    static constexpr int64_t kMaxSteps = 100000000;

    TSimpleParser(TSimpleOwner& owner, std::string text);
    ~TSimpleParser();
    TSimpleParser(const TSimpleParser&) = delete;
    TSimpleParser& operator=(const TSimpleParser&) = delete;

    // Binds a name (letter case ignored) to `extent` cells from `index` of
    // `bank`; the first binding of a name wins.
    void AddVariable(const std::string& name, TCellBank& bank, int32_t index, int32_t extent = 1);
    // Replaces the value of the constant of exactly that name, or adds one
    // under the upper-cased name.
    void SetConstant(const std::string& name, double value);
    // Once per parser: one expression, or statements up to the end. The
    // messages go to Errors; EParserError when compilation stops.
    void Compile(bool expressionOnly);
    // The value of compiled item `index` (0 for an expression); the first
    // call folds its item. A run-time error gives 0, `ok` false and the
    // message in LastError(); EMathError goes through.
    double Evaluate(int index, bool& ok);
    const std::string& LastError() const { return lastError_; }
    // Where in Text the last run-time error arose (the PosToLineCol
    // position), -1 when it names no place.
    int32_t LastErrorPos() const { return lastErrorPos_; }

    // The cell bound to a name (X[3] also reaches X's third cell); null when
    // the name is not bound.
    const TCell* FindVariable(const std::string& name, int64_t& offset) const;
    // A message at a position, unless compilation was abandoned.
    void Error(std::string message, int32_t pos, int32_t len);
    // Counts `node`'s steps into the evaluation under way; EParserError
    // past kMaxSteps.
    void CountSteps(const TParserNode& node);

    TSimpleOwner& Owner;
    std::string Text;
    TFunctions Functions;
    TConstants Constants;
    TParserNodeList Statements;
    TMyStringList Errors;
    TVectorBank LoopCells;
    bool FoldPending = true;

private:
    class TCompiler;
    friend class TCompiler;

    std::map<std::string, TCell> variables_;
    std::string lastError_;
    int32_t lastErrorPos_ = -1;
    int64_t steps_ = 0;
    bool compiled_ = false;
};

} // namespace rz::simple
