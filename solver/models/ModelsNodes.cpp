#include "solver/models/ModelsNodes.h"

#include "numerics/NumberText.h"
#include "solver/models/ForeignLibrary.h"
#include "solver/models/ModelsFunctions.h"
#include "solver/models/ModelsParser.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace rz::models {

using enum TTokenKind;

namespace {

constexpr std::array<std::string_view, 25> kNodeKindNames = {
    "assign", "histdef", "unary", "number", "text", "variable", "binary", "if", "for", "while", "do", "redo",
    "combine", "call", "localcall", "localdef", "pointlist", "integral", "foreign", "laplace", "sum", "derivpol",
    "polynomial", "array", "chain"};

// The operator as it is written (for listings and messages).
std::string_view OpText(TTokenKind k)
{
    switch (k) {
    case tkAdd: return "+";
    case tkSub: return "-";
    case tkMul: return "*";
    case tkDiv: return "/";
    case tkPow: return "**";
    case tkMOD: return "MOD";
    case tkAND: return "AND";
    case tkOR: return "OR";
    default: return "?";
    }
}

// The operators whose result is a truth value of the first elements.
bool IsTruthOp(TTokenKind k)
{
    switch (k) {
    case tkAND:
    case tkOR:
    case tkEQ:
    case tkNEQ:
    case tkLT:
    case tkGT:
    case tkLTE:
    case tkGTE: return true;
    default: return false;
    }
}

double Truth(TTokenKind op, double a, double b)
{
    switch (op) {
    case tkAND: return IsTrue(a * b) ? 1.0 : 0.0;
    case tkOR: return IsTrue(a + b) ? 1.0 : 0.0;
    case tkEQ: return Equal(a, b) ? 1.0 : 0.0;
    case tkNEQ: return Equal(a, b) ? 0.0 : 1.0;
    case tkLT: return b <= a ? 0.0 : 1.0;
    case tkGT: return b >= a ? 0.0 : 1.0;
    case tkLTE: return b < a ? 0.0 : 1.0;
    case tkGTE: return b > a ? 0.0 : 1.0;
    default: return 0.0;
    }
}

int32_t RoundIndex(double x)
{
    const double r = std::nearbyint(x);
    if (!(r >= -2147483647.0 && r <= 2147483647.0))
        return INT32_MIN;
    return static_cast<int32_t>(r);
}

} // namespace

std::string_view NodeKindName(TNodeKind k)
{
    const auto i = static_cast<std::size_t>(k);
    return i < kNodeKindNames.size() ? kNodeKindNames[i] : std::string_view("?");
}

// ------------------------------------------------------------------ list

TParserNodeList::~TParserNodeList()
{
    Clear();
}

int32_t TParserNodeList::Add(std::unique_ptr<TParserNode> node)
{
    if (!node)
        return -1;
    node->OwnerList = this;
    items_.push_back(std::move(node));
    return Count() - 1;
}

void TParserNodeList::Put(int32_t i, std::unique_ptr<TParserNode> node)
{
    if (i < 0)
        return;
    if (i >= Count())
        SetCount(i + 1);
    if (node)
        node->OwnerList = this;
    items_[static_cast<std::size_t>(i)] = std::move(node);
}

void TParserNodeList::SetCount(int32_t n)
{
    items_.resize(static_cast<std::size_t>(n < 0 ? 0 : n));
}

void TParserNodeList::Clear()
{
    // Last first, so that a long list of statements frees without recursion.
    while (!items_.empty())
        items_.pop_back();
}

// ------------------------------------------------------------------ node

TParserNode::TParserNode(TModelsParser* parser, int32_t pos, TTokenKind tokenKind, int32_t index, std::string name,
                         double initialValue, TNodeKind nodeKind)
    : Parser(parser), NodeKind(nodeKind), Name(std::move(name)), Value(1, initialValue), Index(index), Pos(pos),
      TokenKind(tokenKind)
{
}

void TParserNode::Resolve(TConstants* scope)
{
    if (NodeKind == TNodeKind::nkVariable && TokenKind != tkConstVar) {
        // An indexed name stands for its element 1, the array's base.
        const std::string key = Child(0) && Name.find('[') == std::string::npos ? Name + "[1]" : Name;
        int32_t i = 0;
        if (scope && scope->Find(Name, i)) {
            Index = i;
            IsLocal = true;
            Scope = scope;
        } else if (Parser->Variables.Find(key, i)) {
            Index = i;
        } else if (Parser->Constants.Find(key, i)) {
            if (Child(0)) {
                TokenKind = tkConstVar;
                Index = i;
            } else {
                NodeKind = TNodeKind::nkNumber;
                TokenKind = tkNumberDec;
                Value.assign(1, Parser->Constants.GetValue(i));
                Children.Clear();
                return;
            }
        } else {
            Parser->AddError("Unknown variable \"" + Name + "\" at pos " + std::to_string(Pos) + "!", Pos,
                             static_cast<int32_t>(Name.size()));
        }
    } else if (NodeKind == TNodeKind::nkFunction) {
        const int32_t f = Parser->Functions.Find(Name);
        if (f >= 0)
            Index = f;
        else
            Parser->AddError("Unknown function \"" + Name + "\" at pos " + std::to_string(Pos) + "!", Pos,
                             static_cast<int32_t>(Name.size()));
    } else if (NodeKind == TNodeKind::nkLocalCall) {
        const int32_t found = Parser->FindLocalFunction(Name);
        if (found >= 0) {
            Index = found;
            IsLocal = true;
            Scope = scope;
        } else {
            Parser->AddError("Unknown function \"" + Name + "\" at pos " + std::to_string(Pos) + "!", Pos,
                             static_cast<int32_t>(Name.size()));
        }
    }
    for (int32_t i = 0; i < Children.Count(); ++i)
        if (TParserNode* c = Child(i))
            c->Resolve(scope);
}

std::unique_ptr<TParserNode> TParserNode::Clone() const
{
    auto n = std::make_unique<TParserNode>(Parser, Pos, TokenKind, Index, Name, Value.empty() ? 0.0 : Value[0],
                                           NodeKind);
    n->Scope = Scope;
    n->IsLocal = IsLocal;
    n->Ops = Ops;
    n->RightToLeft = RightToLeft;
    for (int32_t i = 0; i < Children.Count(); ++i)
        if (const TParserNode* c = Child(i))
            n->Children.Add(c->Clone());
    return n;
}

bool TParserNode::MarkScalar()
{
    bool scalar = ValueCount() == 1;
    for (int32_t i = 0; i < Children.Count(); ++i)
        if (TParserNode* c = Child(i))
            scalar = c->MarkScalar() && scalar;
    IsScalar = scalar;
    return scalar;
}

bool TParserNode::FoldConstants()
{
    bool result = true;
    for (int32_t i = 0; i < Children.Count(); ++i) {
        TParserNode* c = Child(i);
        if (!c)
            continue;
        result = false;
        if (c->NodeKind != TNodeKind::nkNumber)
            break;
        result = c->FoldConstants();
    }
    if (result) {
        Evaluate(false);
        IsConstant = true;
    }
    return result;
}

bool TParserNode::UsesVariable(int32_t i) const
{
    if (NodeKind == TNodeKind::nkVariable && !IsLocal && TokenKind != tkConstVar && Index == i)
        return true;
    for (int32_t k = 0; k < Children.Count(); ++k)
        if (const TParserNode* c = Child(k); c && c->UsesVariable(i))
            return true;
    return false;
}

double TParserNode::EvalFirst(TParserNode* node)
{
    if (!node)
        return 0;
    node->Evaluate(false);
    return node->Value.empty() ? 0.0 : node->Value[0];
}

int32_t TParserNode::GetIndex()
{
    if (NodeKind != TNodeKind::nkVariable)
        return 0;
    if (!Child(0))
        return Index;
    const TConstants& table = TokenKind == tkConstVar ? Parser->Constants
                              : IsLocal && Scope    ? *Scope
                                                    : static_cast<const TConstants&>(Parser->Variables);
    const double x = EvalFirst(Child(0));
    CheckWholeIndex(x, Name, Parser->ModelName);
    const int32_t i = RoundIndex(x);
    EvalIndex = i;
    const int32_t low = table.GetLow(Index), high = table.GetHigh(Index);
    auto check = [&](int32_t k, double value) {
        if (k == INT32_MIN || k < low || k > high || Index + k - 1 < 0 || Index + k - 1 >= table.Count)
            throw EParserError("Index " + IndexText(std::nearbyint(value)) + " out of range for array " +
                               Name.substr(0, Name.find('[')) + " in Model " + Parser->ModelName);
    };
    check(i, x);
    if (Child(1)) {
        const double y = EvalFirst(Child(1));
        CheckWholeIndex(y, Name, Parser->ModelName);
        const int32_t j = RoundIndex(y);
        if (j > i || j == INT32_MIN)
            check(j, y);
        SetValueCount(std::max(j - i, 0) + 1);
    } else {
        SetValueCount(1);
    }
    return Index + i - 1;
}

void TParserNode::EvaluateVariable()
{
    const int32_t i = GetIndex();
    const TConstants& table = TokenKind == tkConstVar ? Parser->Constants
                              : IsLocal && Scope    ? *Scope
                                                    : static_cast<const TConstants&>(Parser->Variables);
    for (int32_t k = 0; k < ValueCount(); ++k) {
        const int32_t at = i + k;
        Value[static_cast<std::size_t>(k)] = at >= 0 && at < table.Count ? table.GetValue(at) : 0.0;
    }
}

void TParserNode::EvaluateBinary()
{
    TParserNode* l = Child(0);
    TParserNode* r = Child(1);
    if (!l || !r)
        return;
    l->Evaluate(false);
    r->Evaluate(false);
    Value.assign(l->Value.begin(), l->Value.end());
    if (Combine(TokenKind, *r, l->Name, Name))
        IsScalar = true;
}

void TParserNode::EvaluateChain()
{
    const int32_t n = Children.Count();
    if (n < 2 || static_cast<int32_t>(Ops.size()) != n - 1)
        return;
    if (RightToLeft) {
        // a OR (b OR (c ...)): every operand in order, then folded from the
        // right end.
        for (int32_t k = 0; k < n; ++k)
            Child(k)->Evaluate(false);
        double acc = Child(n - 1)->Value[0];
        for (int32_t k = n - 2; k >= 0; --k)
            acc = Truth(Ops[static_cast<std::size_t>(k)], Child(k)->Value[0], acc);
        Value.assign(1, acc);
        return;
    }
    TParserNode* first = Child(0);
    first->Evaluate(false);
    Value.assign(first->Value.begin(), first->Value.end());
    bool scalar = true;
    for (int32_t k = 1; k < n; ++k) {
        TParserNode* r = Child(k);
        r->Evaluate(false);
        const TTokenKind op = Ops[static_cast<std::size_t>(k - 1)];
        scalar = Combine(op, *r, Child(k - 1)->Name, std::string(OpText(op))) && scalar;
    }
    if (scalar)
        IsScalar = true;
}

bool TParserNode::Combine(TTokenKind op, const TParserNode& right, const std::string& leftName,
                          const std::string& opName)
{
    const double a = Value[0], b = right.Value[0];
    if (IsTruthOp(op)) {
        Value.assign(1, Truth(op, a, b));
        return false;
    }
    const int32_t na = ValueCount(), nb = right.ValueCount();
    const bool scalar = IsScalar || (na == 1 && nb == 1);
    if ((op == tkDiv || op == tkMOD) && IsScalar && b == 0)
        throw EParserError("Division by zero " + right.Name + " in Model " + Parser->ModelName);
    if (op == tkPow && na > 1 && nb > 1)
        Parser->AddError("Warning: Both base and Exponent cannot be multi-dimentional. Exponent " + right.Name +
                             " in Model " + Parser->ModelName,
                         Pos, 1);
    auto apply = [op](double x, double y) -> double {
        switch (op) {
        case tkAdd: return x + y;
        case tkSub: return x - y;
        case tkMul: return x * y;
        case tkDiv: return x / y;
        case tkMOD: return x - y * std::trunc(x / y);
        case tkPow: {
            if (y == 0)
                return 1;
            if (y == std::trunc(y) && std::fabs(y) <= 1024) {
                double p = 1;
                for (int k = 0; k < static_cast<int>(std::fabs(y)); ++k)
                    p *= x;
                return y < 0 ? 1 / p : p;
            }
            if (y == std::trunc(y))
                return std::pow(x, y);
            return x == 0 ? 0.0 : std::exp(y * std::log(x));
        }
        default: return 0;
        }
    };
    // A result that is no number while both operands are is a fault of the
    // arithmetic; the run cannot go on from it.
    auto checked = [&](double x, double y) {
        const double z = apply(x, y);
        if (!std::isfinite(z) && std::isfinite(x) && std::isfinite(y))
            Parser->CheckFinite(z, leftName + " " + opName + " " + right.Name);
        return z;
    };
    if (scalar && op != tkPow) {
        Value.assign(1, checked(a, b));
        return true;
    }
    // In place, from the last element down: element k reads element
    // min(k, na - 1) of the left operand before it is written.
    const int32_t n = std::max(na, nb);
    SetValueCount(n);
    for (int32_t k = n - 1; k >= 0; --k)
        Value[static_cast<std::size_t>(k)] = checked(Value[static_cast<std::size_t>(std::min(k, na - 1))],
                                                     right.Value[static_cast<std::size_t>(std::min(k, nb - 1))]);
    return false;
}

void TParserNode::EvaluateCall()
{
    if (Index < 0 || Index >= Parser->Functions.Count())
        return;
    if (Index >= fnDELAY && Index <= fnHISTVAL) {
        EvaluateHistoryCall();
        return;
    }
    if (Index == fnWRITE || Index == fnWRITE1 || Index == fnWRITE2) {
        EvaluateWrite();
        return;
    }
    const TFunction& f = Parser->Functions.Items(Index);
    if (!f.Callback)
        return;
    std::array<double, 6> args{};
    const int32_t n = Children.Count();
    if (n > 6)
        return;
    for (int32_t i = 0; i < n; ++i)
        args[static_cast<std::size_t>(i)] = EvalFirst(Child(i));
    double r = 0;
    try {
        r = f.Callback(args.data(), n - 1, Parser->Model);
    } catch (const EParserError& e) {
        // The message names the variables the refused arguments came from:
        // "Root of negative number" alone leaves the user to find which
        // input or item of the model was out of its range.
        std::string named;
        for (int32_t i = 0; i < n; ++i) {
            const TParserNode* c = Child(i);
            if (!c || c->NodeKind != TNodeKind::nkVariable || c->Name.empty() || c->Children.Count() > 0)
                continue;
            named += (named.empty() ? "" : ", ") + c->Name + " = " +
                     numtext::Number(args[static_cast<std::size_t>(i)], {15});
        }
        if (named.empty())
            throw;
        EParserError placed(std::string(e.what()) + " (" + named + ")");
        placed.Pos = e.Pos;
        throw placed;
    }
    if (!std::isfinite(r) && std::all_of(args.begin(), args.begin() + n, [](double x) { return std::isfinite(x); }))
        Parser->CheckFinite(r, Name);
    Value.assign(1, r);
}

void TParserNode::Evaluate(bool flag)
{
    try {
        EvaluateHere(flag);
    } catch (EParserError& e) {
        if (e.Pos < 0)
            e.Pos = Pos;
        throw;
    } catch (EModelsFault& e) {
        if (e.Pos < 0)
            e.Pos = Pos;
        throw;
    }
}

void TParserNode::EvaluateHere(bool)
{
    if (IsConstant)
        return;
    Parser->CountOperation();
    switch (NodeKind) {
    case TNodeKind::nkVariable: EvaluateVariable(); return;
    case TNodeKind::nkUnary: {
        TParserNode* c = Child(0);
        if (!c)
            return;
        c->Evaluate(false);
        if (TokenKind == tkNOT) {
            Value.assign(1, c->Value[0] <= 0 ? 1.0 : 0.0);
        } else {
            Value = c->Value;
            for (double& v : Value)
                v = -v;
        }
        return;
    }
    case TNodeKind::nkBinary: EvaluateBinary(); return;
    case TNodeKind::nkChain: EvaluateChain(); return;
    case TNodeKind::nkArray:
        SetValueCount(Children.Count());
        for (int32_t k = 0; k < Children.Count(); ++k)
            Value[static_cast<std::size_t>(k)] = EvalFirst(Child(k));
        return;
    case TNodeKind::nkFunction: EvaluateCall(); return;
    case TNodeKind::nkFOR: EvaluateFor(); return;
    case TNodeKind::nkWHILE: EvaluateWhile(); return;
    case TNodeKind::nkDO: EvaluateDo(); return;
    case TNodeKind::nkREDO: Parser->RedoFlag = true; return;
    case TNodeKind::nkCOMBINE: RunList(Children, 0); return;
    case TNodeKind::nkHistDef: DefineHistory(Parser->DefaultCells, Parser->Model.Step().SampleDt); return;
    case TNodeKind::nkLocalCall: {
        auto* def = dynamic_cast<TParserLclFuncNode*>(Parser->LocalFunctions.Items(Index));
        if (def)
            Value.assign(1, def->Call(*this));
        return;
    }
    default: return;
    }
}

void TParserNode::Dump(std::string& out, int depth) const
{
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += NodeKindName(NodeKind);
    if (NodeKind == TNodeKind::nkBinary || NodeKind == TNodeKind::nkUnary)
        out += std::string(" ") + std::string(TokenKindName(TokenKind));
    if (NodeKind == TNodeKind::nkChain)
        for (TTokenKind op : Ops)
            out += std::string(" ") + std::string(OpText(op));
    if (!Name.empty())
        out += " " + Name;
    if (Index >= 0 && NodeKind != TNodeKind::nkNumber && NodeKind != TNodeKind::nkText)
        out += " #" + std::to_string(Index);
    if (NodeKind == TNodeKind::nkNumber)
        out += " = " + Num(Value.empty() ? 0.0 : Value[0]);
    if (ValueCount() > 1)
        out += " [" + std::to_string(ValueCount()) + "]";
    out += "\n";
    for (int32_t i = 0; i < Children.Count(); ++i) {
        if (const TParserNode* c = Child(i)) {
            c->Dump(out, depth + 1);
        } else {
            out.append(static_cast<std::size_t>(depth + 1) * 2, ' ');
            out += "nil\n";
        }
    }
    if (const auto* f = dynamic_cast<const TParserIFNode*>(this)) {
        for (const auto& list : f->ElsifLists) {
            out.append(static_cast<std::size_t>(depth) * 2, ' ');
            out += "elsif\n";
            for (int32_t i = 0; i < list->Count(); ++i)
                if (const TParserNode* c = list->Items(i))
                    c->Dump(out, depth + 1);
        }
        if (f->ElseList.Count() > 0) {
            out.append(static_cast<std::size_t>(depth) * 2, ' ');
            out += "else\n";
            for (int32_t i = 0; i < f->ElseList.Count(); ++i)
                if (const TParserNode* c = f->ElseList.Items(i))
                    c->Dump(out, depth + 1);
        }
    }
    if (const auto* lp = dynamic_cast<const TParserLaplaceNode*>(this)) {
        for (int32_t p = 0; p < lp->Polynomials.Count(); ++p) {
            out.append(static_cast<std::size_t>(depth) * 2, ' ');
            out += p == 0 ? "numerator\n" : "denominator\n";
            if (const TParserNode* c = lp->Polynomials.Items(p))
                c->Dump(out, depth + 1);
        }
    }
}

void TParserIFNode::SetElsifCount(int32_t n)
{
    n = std::max(n, 0);
    while (static_cast<int32_t>(ElsifLists.size()) < n)
        ElsifLists.push_back(std::make_unique<TParserNodeList>(this));
    ElsifLists.resize(static_cast<std::size_t>(n));
    ElsifCount = n;
}

double TParserLclFuncNode::Call(TParserNode& callNode)
{
    Parser->EnterCall();
    struct TDepth {
        int32_t& depth;
        explicit TDepth(int32_t& d) : depth(++d) {}
        ~TDepth() { --depth; }
        TDepth(const TDepth&) = delete;
        TDepth& operator=(const TDepth&) = delete;
    } depth(Parser->LocalDepth);
    if (NodeKind == TNodeKind::nkPointList) {
        const int32_t points = Children.Count() / 2;
        auto x = [&](int32_t p) { return EvalFirst(Child(2 * p)); };
        auto y = [&](int32_t p) { return EvalFirst(Child(2 * p + 1)); };
        // One point makes a flat characteristic: its value everywhere.
        if (points < 2)
            return points == 1 ? y(0) : 0.0;
        const double d = EvalFirst(callNode.Child(0));
        int32_t hi = points - 1;
        for (int32_t p = 0; p < points; ++p) {
            const double xp = x(p);
            if (Equal(xp, d))
                return y(p);
            if (!(xp <= d)) {
                hi = p;
                break;
            }
        }
        const int32_t lo = hi == 0 ? 0 : hi - 1;
        if (hi == 0)
            hi = 1;
        const double x0 = x(lo), x1 = x(hi);
        if (x0 == x1)
            return 1e18;
        const double y0 = y(lo), y1 = y(hi);
        return y0 + (y1 - y0) * (d - x0) / (x1 - x0);
    }
    // Every argument first: one may call this function itself and so
    // overwrite the parameters.
    const int32_t n = std::min(callNode.Children.Count(), Params.Count);
    std::array<double, 8> few{};
    std::vector<double> many(n > static_cast<int32_t>(few.size()) ? static_cast<std::size_t>(n) : 0);
    double* args = many.empty() ? few.data() : many.data();
    for (int32_t i = 0; i < n; ++i)
        args[i] = EvalFirst(callNode.Child(i));
    for (int32_t i = 0; i < n; ++i)
        Params.SetValue(i, args[i]);
    return EvalFirst(Child(0));
}

TParserForeignNode::TParserForeignNode(TModelsParser* parser, int32_t pos, std::string name)
    : TParserNode(parser, pos, tkForeign, fnFOREIGN, std::move(name), 0.0, TNodeKind::nkForeign)
{
}

TParserForeignNode::~TParserForeignNode() = default;

} // namespace rz::models
