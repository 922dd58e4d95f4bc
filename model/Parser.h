#pragma once
// The expression parser of the Variables and of every number typed as an
// expression: arithmetic, comparison and logical operators, a function table
// with random draws and statistical laws, parser variables held in cells that
// parse trees point at, and names resolved on demand by the owner.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

namespace rz {

// A parse or table error: the message, the expression being parsed at the
// level where the error was found, the part found invalid and its 1-based
// position in the whole expression (0 when it is not known).
class EbcParserError : public std::runtime_error {
public:
    EbcParserError(const QString& message, const QString& subExpression = {}, const QString& invalidPortion = {},
                   int position = 0);
    QString message() const { return message_; }
    QString GetSubExpression() const { return subExpression_; }
    QString GetInvalidPortionOfExpression() const { return invalidPortion_; }
    int position() const { return position_; }

private:
    QString message_;
    QString subExpression_;
    QString invalidPortion_;
    int position_;
};

// A run-time arithmetic failure (division by zero, overflow, an argument out
// of a function's domain): evaluation never hands out an infinity or NaN.
class EbcMathError : public std::runtime_error {
public:
    explicit EbcMathError(const QString& message);
    QString message() const { return message_; }

private:
    QString message_;
};

using ParserValue = long double;
using OneParamFunc = ParserValue (*)(ParserValue);
using TwoParamFunc = ParserValue (*)(ParserValue, ParserValue);
using NParamFunc = ParserValue (*)(const ParserValue* args, int count);

struct ParseNode;

class TbcParser {
public:
    // Sender, the name as written (upper case), and the value to return (preset to 0).
    using VariableFoundHandler = std::function<void(TbcParser& sender, const QString& name, ParserValue& value)>;

    TbcParser();
    ~TbcParser();
    TbcParser(const TbcParser&) = delete;
    TbcParser& operator=(const TbcParser&) = delete;

    QString Expression() const { return expression_; }
    void SetExpression(const QString& text);
    bool OptimizationOn() const { return optimizationOn_; }
    void SetOptimizationOn(bool on) { optimizationOn_ = on; }
    void SetOnVariableFound(VariableFoundHandler handler);
    bool HasOnVariableFound() const { return static_cast<bool>(onVariableFound_); }

    ParserValue X() const { return GetVar(QStringLiteral("X")); }
    void SetX(ParserValue v) { AssignVar(QStringLiteral("X"), v); }
    ParserValue Y() const { return GetVar(QStringLiteral("Y")); }
    void SetY(ParserValue v) { AssignVar(QStringLiteral("Y"), v); }

    void Parse();
    ParserValue Evaluate();

    void CreateVar(const QString& name, ParserValue value);
    void AssignVar(const QString& name, ParserValue value);
    ParserValue GetVar(const QString& name) const;
    void DeleteVar(const QString& name);

    void CreateOneParamFunc(const QString& name, OneParamFunc proc);
    void CreateTwoParamFunc(const QString& name, TwoParamFunc proc);
    void CreateNParamFunc(const QString& name, NParamFunc proc, int nParam);
    void DeleteFunc(const QString& name);
    void DeleteAllVars();
    void DeleteAllFuncs();

    QStringList GetFunctions() const;
    QStringList GetVariables() const;
    bool IsVariableUsed(const QString& varName);
    bool IsFunctionUsed(const QString& funcName);
    QStringList GetVariablesUsed();
    void FreeParseTree();

    // The program-wide uniform generator: Randomize reseeds it from the clock,
    // SetRandSeed makes a sequence of draws repeatable.
    static void Randomize();
    static void SetRandSeed(uint64_t seed);
    // A fresh uniform number in the open interval (0, 1).
    static double Uniform();
    // The number Uniform gives for one 64-bit output of the generator.
    static double UniformFromBits(uint64_t bits);

    // Deeper bracket or operator nesting is refused rather than recursed into.
    static constexpr int MaxNesting = 500;

private:
    friend struct ParseNode;
    friend class TreeBuilder;
    struct VarCell {
        QString name;
        std::unique_ptr<ParserValue> cell;
    };
    struct NFunc {
        NParamFunc proc;
        int nParam;
    };

    void CreateDefaultFuncs();
    void CreateDefaultVars();
    void checkName(const QString& name, const char* what) const;
    void callVariableFound(const QString& name, ParserValue& value);

    QString expression_;
    std::unique_ptr<ParseNode> node_;
    bool dirty_ = true;
    bool optimizationOn_ = true;
    std::map<QString, VarCell> variables_;      // keyed by upper-case name
    std::map<QString, OneParamFunc> oneParam_;  // keyed by upper-case name
    std::map<QString, TwoParamFunc> twoParam_;
    std::map<QString, NFunc> nParam_;
    VariableFoundHandler onVariableFound_;
};

// The error functions of the parser's statistical laws (double precision).
double ParserErfc(double x);
double ParserErf(double x);
double ParserErfInv(double y);  // throws EbcMathError outside -1 .. 1

// Whether t is written as a plain decimal number, as expressions and value
// lists take them: a sign, digits with an optional point (at least one digit
// in all), and an optional exponent of E, a sign and digits. ASCII digits
// only; no blanks.
bool IsDecimalNumberText(const QString& t);

} // namespace rz
