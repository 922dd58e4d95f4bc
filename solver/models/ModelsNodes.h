#pragma once
// The syntax tree of a compiled model: one node per operand, operator,
// call and statement, each holding an array of Doubles as its value.
#include "solver/models/ModelsTables.h"
#include "solver/models/ModelsTokens.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rz::models {

class TModelsParser;
class TParserNode;

enum class TNodeKind : uint8_t {
    nkAssign, nkHistDef, nkUnary, nkNumber, nkText, nkVariable, nkBinary, nkIF, nkFOR, nkWHILE, nkDO, nkREDO,
    nkCOMBINE, nkFunction, nkLocalCall, nkLocalDef, nkPointList, nkIntegral, nkForeign, nkLaplace, nkSum,
    nkDerivpol, nkPolynomial, nkArray, nkChain
};
std::string_view NodeKindName(TNodeKind k);

// Owns its nodes; a slot may hold nil.
class TParserNodeList {
public:
    explicit TParserNodeList(TParserNode* ownerNode = nullptr) : OwnerNode(ownerNode) {}
    ~TParserNodeList();
    TParserNodeList(const TParserNodeList&) = delete;
    TParserNodeList& operator=(const TParserNodeList&) = delete;

    TParserNode* OwnerNode = nullptr;

    // Appends a node and returns its index; nil is not appended (-1).
    int32_t Add(std::unique_ptr<TParserNode> node);
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    TParserNode* Items(int32_t i) const
    {
        return i >= 0 && i < Count() ? items_[static_cast<std::size_t>(i)].get() : nullptr;
    }
    // Puts a node into slot i, growing the list with nil slots as needed.
    void Put(int32_t i, std::unique_ptr<TParserNode> node);
    void SetCount(int32_t n);
    void Clear();

private:
    std::vector<std::unique_ptr<TParserNode>> items_;
};

class TParserNode {
public:
    TParserNode(TModelsParser* parser, int32_t pos, TTokenKind tokenKind, int32_t index, std::string name,
                double initialValue, TNodeKind nodeKind);
    virtual ~TParserNode() = default;
    TParserNode(const TParserNode&) = delete;
    TParserNode& operator=(const TParserNode&) = delete;

    TConstants* Scope = nullptr;
    bool IsLocal = false;
    bool IsConstant = false;
    bool IsScalar = false;
    TModelsParser* Parser = nullptr;
    TParserNodeList* OwnerList = nullptr;
    TNodeKind NodeKind = TNodeKind::nkNumber;
    std::string Name;
    std::vector<double> Value;
    int32_t Index = -1;
    int32_t EvalIndex = 0;
    int32_t Pos = 0;
    TTokenKind TokenKind = TTokenKind::tkUnknown;
    TParserNodeList Children{this};
    // A chain of one precedence level (a + b - c, a OR b OR c): the
    // operands are the children, Ops[k] stands between children k and
    // k + 1. OR and AND group to the right, the others to the left; either
    // way the chain is evaluated in one loop, however long it is.
    std::vector<TTokenKind> Ops;
    bool RightToLeft = false;

    TParserNode* Child(int32_t i) const { return Children.Items(i); }

    // Expressions are evaluated here; statements are executed by the
    // evaluator of a running model.
    virtual void Evaluate(bool flag = false);
    // Evaluate without marking where a run-time error arose.
    void EvaluateHere(bool flag);

    void Resolve(TConstants* scope);
    std::unique_ptr<TParserNode> Clone() const;
    bool MarkScalar();
    bool FoldConstants();
    bool UsesVariable(int32_t i) const;
    static double EvalFirst(TParserNode* node);
    int32_t ValueCount() const { return static_cast<int32_t>(Value.size()); }
    void SetValueCount(int32_t n) { Value.resize(static_cast<std::size_t>(n < 1 ? 1 : n), 0.0); }
    // The table index a variable node reads (0 for any other node).
    int32_t GetIndex();
    // The node and its subtree, one line per node, indented (for listings).
    void Dump(std::string& out, int depth) const;
    // Fills the histories of a history definition's target elements.
    void DefineHistory(int32_t cells, double dt);
    // Table index of an indexed target element, checked against its bounds.
    int32_t TargetElement(TParserNode* index) const;

protected:
    void EvaluateVariable();
    void EvaluateBinary();
    void EvaluateChain();
    // Value := Value op right, element by element (or on the first elements
    // for the truth and comparison operators); the names are for messages.
    // Answers whether the operation was on single elements.
    bool Combine(TTokenKind op, const TParserNode& right, const std::string& leftName, const std::string& opName);
    void EvaluateCall();
    // Statements and the calls the running model evaluates.
    void EvaluateFor();
    void EvaluateWhile();
    void EvaluateDo();
    void EvaluateHistoryCall();
    void EvaluateWrite();
    // Runs the statements of a list from `from` on, in order.
    static void RunList(TParserNodeList& list, int32_t from);
};

class TParserAssignNode : public TParserNode {
public:
    using TParserNode::TParserNode;
    bool HasMin = false, HasMax = false, HasIndex = false, HasRange = false;
    void Evaluate(bool flag = false) override;
    int32_t FirstTarget();
    int32_t LastTarget();

private:
    // The value of the right-hand side, in Value.
    void EvaluateSource();
};

class TParserIFNode : public TParserNode {
public:
    using TParserNode::TParserNode;
    int32_t ElsifCount = 0;
    std::vector<std::unique_ptr<TParserNodeList>> ElsifLists;
    TParserNodeList ElseList{this};
    void SetElsifCount(int32_t n);
    void Evaluate(bool flag = false) override;
};

class TParserLaplaceNode : public TParserNode {
public:
    using TParserNode::TParserNode;
    int32_t Size = 0;
    double Num0 = 0, Den0 = 0;
    uint8_t Func = 0;
    TParserNodeList Polynomials{this};
    void Evaluate(bool flag = false) override;

private:
    void Coefficients(TLaplace& block);
};

class TParserLclFuncNode : public TParserNode {
public:
    using TParserNode::TParserNode;
    TConstants Params{100};
    // The value of a call of this function.
    double Call(TParserNode& callNode);
};

class TForeignLibrary;
class TParserForeignNode : public TParserNode {
public:
    TParserForeignNode(TModelsParser* parser, int32_t pos, std::string name);
    ~TParserForeignNode() override;
    using TForeignProc = void (*)(double*, int32_t, double*, int32_t);
    TForeignProc Proc = nullptr;
    std::unique_ptr<TForeignLibrary> Library;
    void Evaluate(bool flag = false) override;
};

class TParserCombineNode : public TParserNode {
public:
    using TParserNode::TParserNode;
    int32_t Iterations = 0;
    bool NoIterate = true;
};

} // namespace rz::models
