#pragma once
// The compiled tree of the control-statement interpreter: what a name is
// bound to, the function table and the nodes with their evaluation.
#include "solver/simple/SimpleTokens.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rz::simple {

// What the interpreter asks of the block that owns it.
class TSimpleOwner {
public:
    virtual ~TSimpleOwner() = default;
    // WRITE output, line ends included.
    virtual void Write(const std::string& text) = 0;
    // A fresh uniform number in [0, 1).
    virtual double Uniform() = 0;
};

// Cells of Double that the caller owns, reached by index at every read
// and write: the storage behind them may move between evaluations.
class TCellBank {
public:
    virtual ~TCellBank() = default;
    virtual double Get(int32_t i) const = 0;
    virtual void Set(int32_t i, double x) = 0;
};

// Cells held in a vector: the loop variables, tools and tests.
class TVectorBank : public TCellBank {
public:
    double Get(int32_t i) const override { return Cells.at(static_cast<std::size_t>(i)); }
    void Set(int32_t i, double x) override { Cells.at(static_cast<std::size_t>(i)) = x; }
    int32_t Add(double x) {
        Cells.push_back(x);
        return static_cast<int32_t>(Cells.size()) - 1;
    }
    std::vector<double> Cells;
};

// A bound name: Extent cells from Index on; an index in the text reaches
// only these.
struct TCell {
    TCellBank* Bank = nullptr;
    int32_t Index = 0;
    int32_t Extent = 1;
};

// Receives the argument values and the index of the last one (-1: none).
using TFunctionCallback = double (*)(const double* args, int32_t last, TSimpleOwner& owner);

struct TFunction {
    std::string Name;
    int16_t ArgCount = 0; // nominal
    TFunctionCallback Callback = nullptr;
    // Draws random numbers: its calls never fold.
    bool Random = false;
    // Gives an infinite value by definition (ATANH of ±1).
    bool InfiniteAllowed = false;
    // The arguments a call may have, checked when it is compiled; -1: no
    // upper bound.
    int16_t MinArgs = 0;
    int16_t MaxArgs = 0;
};

// "1 argument", "2 or 3 arguments", "1 to 7 arguments", "no arguments":
// what a function takes, for the message of a call that gives another count.
std::string ArgumentsText(int minArgs, int maxArgs);

class TFunctions {
public:
    void Add(TFunction f) { items_.push_back(std::move(f)); }
    // The first entry of exactly that name; -1 when there is none.
    int Find(const std::string& name) const;
    int Count() const { return static_cast<int>(items_.size()); }
    const TFunction& Items(int i) const { return items_.at(static_cast<std::size_t>(i)); }

private:
    std::vector<TFunction> items_;
};

enum TNodeKind : uint8_t {
    nkAssign = 0, nkUnary = 1, nkConstant = 2, nkText = 3, nkVariable = 4, nkBinary = 5, nkIf = 6, nkFor = 7,
    nkWhile = 8, nkCall = 9
};

class TParserNode;
using TNodePtr = std::unique_ptr<TParserNode>;

// Owns its nodes. Trees are taken apart without recursion, so a long
// operator chain never runs the stack out.
class TParserNodeList {
public:
    explicit TParserNodeList(TParserNode* owner = nullptr) : OwnerNode(owner) {}
    ~TParserNodeList();
    TParserNodeList(const TParserNodeList&) = delete;
    TParserNodeList& operator=(const TParserNodeList&) = delete;

    // Ignores null (-1); otherwise the new position.
    int Add(TNodePtr node);
    int Count() const { return static_cast<int>(items_.size()); }
    TParserNode* Items(int i) const { return items_.at(static_cast<std::size_t>(i)).get(); }
    // Hands every node over (to be taken apart).
    void MoveTo(std::vector<TNodePtr>& out);

    TParserNode* OwnerNode;

private:
    std::vector<TNodePtr> items_;
};

class TSimpleParser;

class TParserNode {
public:
    TParserNode(TSimpleParser& parser, TNodeKind kind, TTokenKind op, int32_t pos, std::string name);
    virtual ~TParserNode() = default;
    TParserNode(const TParserNode&) = delete;
    TParserNode& operator=(const TParserNode&) = delete;

    // The flag goes on to child statements and has no other effect.
    virtual double Evaluate(bool flag);
    // Evaluate without marking where a run-time error arose.
    double EvaluateHere(bool flag);
    // Hands the owned nodes over.
    virtual void MoveChildrenTo(std::vector<TNodePtr>& out) { Children.MoveTo(out); }
    // The nodes one evaluation of this node passes, without the statements
    // of the bodies it runs (they count as they run).
    int32_t Steps() const;

    bool IsConstant = false;
    TSimpleParser* Parser;
    TParserNodeList* OwnerList = nullptr;
    TNodeKind NodeKind;
    TTokenKind Operator;
    double Value = 0;
    // The cell a variable reads and an assignment or FOR writes, and the
    // place written into the name (X[3]: 2).
    TCell Target;
    int64_t Offset = 0;
    bool HasIndex = false;
    int32_t FunctionIndex = -1;
    std::string Name;
    int32_t Pos;
    // A binary node: the binary nodes down its left side, itself included.
    int32_t Spine = 0;
    // The first statement among the children (IF, FOR, WHILE).
    int32_t BodyStart = 0;
    TParserNodeList Children;

protected:
    double RunBody(const TParserNodeList& list, int from, bool flag);

private:
    double Binary();
    double Apply(double l, double r);
    double Call();
    double Write();
    int32_t CellOffset();
    double Read();
    double ForLoop(bool flag);
    double WhileLoop(bool flag);

    mutable int32_t steps_ = 0;
};

class TParserIFNode : public TParserNode {
public:
    TParserIFNode(TSimpleParser& parser, int32_t pos);
    double Evaluate(bool flag) override;
    void MoveChildrenTo(std::vector<TNodePtr>& out) override;
    void SetElsifCount(int n);

    int ElsifCount = 0;
    // Each: its condition, then its statements.
    std::vector<std::unique_ptr<TParserNodeList>> ElsifLists;
    TParserNodeList ElseList;
};

// A number in the general format: up to `precision` significant digits,
// no trailing zeros, fixed from 0.00001 up to `precision` integer digits,
// else mantissa, "E" and the exponent ("-" only when negative): 1E-6.
std::string FormatGeneral(double x, int precision);

} // namespace rz::simple
