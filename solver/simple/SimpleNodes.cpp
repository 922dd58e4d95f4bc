/*
 * Evaluates the parsed statement tree. Evaluate dispatches on the node kind; operands and
 * arguments come from child nodes, while variables are read and written through the node's target
 * bank with a range check. Statement bodies go through RunBody, which reports steps to the parser
 * before running them, and loops also limit their passes. Errors travel up as exceptions and pick
 * up a text position on the way. Destruction, step counting and long operator chains use explicit
 * stacks, so the length of a chain does not deepen the call stack.
 */
#include "SimpleNodes.h"

#include "SimpleParser.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace rz::simple {

namespace {

using enum TTokenKind;

// Left chains shorter than this are evaluated by plain recursion.
constexpr int32_t kRecursiveSpine = 64;

// A result that is no number, or an infinite one of finite operands, is
// the platform's failure of the operator `op`.
double Checked(double v, double l, double r, const char* op) {
    if (std::isnan(v) || (std::isinf(v) && std::isfinite(l) && std::isfinite(r)))
        throw EMathError(std::string(std::isnan(v) ? "Invalid floating-point operation" : "Floating-point overflow") +
                         " in " + op);
    return v;
}

std::string IndexText(double i) {
    // The bound keeps the cast within long long, whose largest value is about 9.22e18.
    if (!std::isfinite(i) || std::fabs(i) > 9e18)
        return FormatGeneral(i, 15);
    return std::to_string(static_cast<long long>(i));
}

} // namespace

// The first match wins, so of two entries with one name the later is not reachable by name.
int TFunctions::Find(const std::string& name) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Name == name)
            return static_cast<int>(i);
    return -1;
}

// Takes the tree apart on a heap stack: a node hands over its children before it dies, so
// destructors do not nest as deep as the tree.
TParserNodeList::~TParserNodeList() {
    std::vector<TNodePtr> stack;
    MoveTo(stack);
    while (!stack.empty()) {
        TNodePtr n = std::move(stack.back());
        stack.pop_back();
        n->MoveChildrenTo(stack);
    }
}

// A null node is refused with -1 and leaves the list unchanged; otherwise the list takes ownership
// and returns the node's index.
int TParserNodeList::Add(TNodePtr node) {
    if (!node)
        return -1;
    node->OwnerList = this;
    items_.push_back(std::move(node));
    return Count() - 1;
}

void TParserNodeList::MoveTo(std::vector<TNodePtr>& out) {
    for (TNodePtr& n : items_)
        out.push_back(std::move(n));
    items_.clear();
}

TParserNode::TParserNode(TSimpleParser& parser, TNodeKind kind, TTokenKind op, int32_t pos, std::string name)
    : Parser(&parser), NodeKind(kind), Operator(op), Name(std::move(name)), Pos(pos), Children(this) {}

double TParserNode::Evaluate(bool flag) {
    try {
        return EvaluateHere(flag);
    } catch (EParserError& e) {
        // The innermost node sees -1 and sets its own position; outer nodes find it set and leave
        // it. The bare throw passes on the same exception object, with its type and the new
        // position.
        if (e.Pos < 0)
            e.Pos = Pos;
        throw;
    } catch (EMathError& e) {
        if (e.Pos < 0)
            e.Pos = Pos;
        throw;
    }
}

double TParserNode::EvaluateHere(bool flag) {
    // A node marked constant answers from Value whatever its kind, without evaluating its
    // children.
    if (IsConstant)
        return Value;
    switch (NodeKind) {
    case nkConstant: return Value;
    case nkText: return 0;
    case nkVariable: return Read();
    case nkUnary: {
        const double x = Children.Items(0)->Evaluate(false);
        // An operator other than minus is treated as NOT, which is 1 for zero and negative values.
        return Operator == tkSub ? -x : (x <= 0 ? 1.0 : 0.0);
    }
    case nkBinary: return Binary();
    case nkCall: return Call();
    case nkAssign: {
        // The value is computed before the index, and the cell is written last, so a failure in
        // either leaves the variable unchanged.
        const double v = Children.Items(0)->Evaluate(false);
        Target.Bank->Set(Target.Index + CellOffset(), v);
        return v;
    }
    case nkFor: return ForLoop(flag);
    case nkWhile: return WhileLoop(flag);
    default: return 0;
    }
}

int32_t TParserNode::CellOffset() {
    // Kept in floating point until the range is checked, so a huge index cannot overflow an
    // integer.
    double at = static_cast<double>(Offset);
    if (HasIndex) {
        // An assignment holds its value in child 0 and its index in child 1; a variable being read
        // holds its index in child 0.
        const TParserNode* index = NodeKind == nkAssign ? Children.Items(1) : Children.Items(0);
        // Indices count from 1 and are rounded: with Offset 0, an index of 2.6 becomes 3 and
        // selects offset 2.
        at += std::nearbyint(const_cast<TParserNode*>(index)->Evaluate(false)) - 1;
    }
    // The negated test also catches NaN before the cast. The message counts from 1 again: with
    // Extent 3, index 4 gives offset 3 and is reported as 4.
    if (!(at >= 0 && at < Target.Extent))
        throw EParserError(FormatMessage("Index %d out of range for %s", {IndexText(at + 1), Name}));
    return static_cast<int32_t>(at);
}

double TParserNode::Read() { return Target.Bank->Get(Target.Index + CellOffset()); }

double TParserNode::Binary() {
    if (Spine < kRecursiveSpine) {
        // Held in a variable so that the left side is evaluated first; C++ does not fix the order
        // of two function arguments, and random draws depend on it.
        const double l = Children.Items(0)->Evaluate(false);
        return Apply(l, Children.Items(1)->Evaluate(false));
    }
    // A long left chain (1+1+...+1) evaluated along its spine.
    std::vector<TParserNode*> spine;
    TParserNode* p = this;
    // Walks down the left operands to the first one that is not an operator or is already
    // constant; that one supplies the starting value.
    while (p->NodeKind == nkBinary && !p->IsConstant) {
        spine.push_back(p);
        p = p->Children.Items(0);
    }
    double acc = p->Evaluate(false);
    // Runs from the deepest operator outwards, which keeps the left-to-right order of the
    // recursive form.
    for (auto it = spine.rbegin(); it != spine.rend(); ++it)
        acc = (*it)->Apply(acc, (*it)->Children.Items(1)->Evaluate(false));
    return acc;
}

double TParserNode::Apply(double l, double r) {
    switch (Operator) {
    case tkAdd: return Checked(l + r, l, r, "+");
    case tkSub: return Checked(l - r, l, r, "-");
    case tkMul: return Checked(l * r, l, r, "*");
    case tkDiv:
        // Tested ahead of Checked so that the message can name the divisor.
        if (r == 0)
            throw EParserError("Division by zero " + Children.Items(1)->Name);
        return Checked(l / r, l, r, "/");
    case tkPow: return Checked(Power(l, r), l, r, "**");
    case tkMOD:
        if (r == 0)
            throw EMathError("Floating-point division by zero in MOD");
        // The remainder takes the sign of the left operand: -7 MOD 3 is -7 - 3 * (-2) = -1.
        return Checked(l - r * std::trunc(l / r), l, r, "MOD");
    // AND tests the product and OR the sum, which is plain logic for operands of 0 and 1. Both
    // sides have been evaluated by now, so there is no short circuit.
    case tkAND: return l * r > 0 ? 1.0 : 0.0;
    case tkOR: return l + r > 0 ? 1.0 : 0.0;
    case tkEQ:
    case tkNEQ: {
        // The tolerance is 1e-12 of the smaller magnitude, but at least 1e-12: 1000000 and
        // 1000000.0000001 count as equal, and so do 0 and 1e-13. The ordering comparisons below
        // have no tolerance.
        const bool eq = std::fabs(l - r) <= std::max(std::min(std::fabs(l), std::fabs(r)) * 1e-12, 1e-12);
        // One comparison serves both operators: the result is 1 when "is this EQ" and "are they
        // equal" agree.
        return (Operator == tkEQ) == eq ? 1.0 : 0.0;
    }
    case tkLT: return l < r ? 1.0 : 0.0;
    case tkLTE: return l <= r ? 1.0 : 0.0;
    case tkGT: return l > r ? 1.0 : 0.0;
    case tkGTE: return l >= r ? 1.0 : 0.0;
    default: return 0;
    }
}

double TParserNode::Call() {
    // Index 0 is WRITE, which needs the nodes themselves for its texts and has no upper limit on
    // arguments.
    if (FunctionIndex == 0)
        return Write();
    const TFunction& f = Parser->Functions.Items(FunctionIndex);
    const int n = Children.Count();
    // The compiler lets no call through with more arguments than its
    // function takes; this guards the array all the same.
    double args[7] = {};
    if (n > 7)
        throw EParserError(FormatMessage("Function %s takes %s, %d given", {f.Name, ArgumentsText(f.MinArgs, f.MaxArgs),
                                                                             std::to_string(n)}));
    // Remembers whether the inputs were finite, so that an infinity passed in is not later blamed
    // on the function.
    bool finite = true;
    for (int i = 0; i < n; ++i) {
        args[i] = Children.Items(i)->Evaluate(false);
        finite = finite && std::isfinite(args[i]);
    }
    double v = 0;
    try {
        v = f.Callback(args, n - 1, Parser->Owner);
    } catch (EMathError& e) {
        // Rethrown as a new error to add the function's name, placed at this call.
        EMathError named(std::string(e.what()) + " in " + f.Name);
        named.Pos = Pos;
        throw named;
    }
    // A result that is no number is a failure whatever the arguments; an
    // infinite one only of finite arguments, unless the function gives it
    // by definition.
    if (std::isnan(v) || (std::isinf(v) && finite && !f.InfiniteAllowed))
        throw EMathError((std::isnan(v) ? "Invalid floating-point operation in " : "Floating-point overflow in ") +
                         f.Name);
    return v;
}

// Builds the whole line before sending it, so an argument that fails writes nothing. Texts are
// joined as they stand and numbers get a leading space: the text "I=" and 2.5 give "I= 2.5".
double TParserNode::Write() {
    std::string line;
    for (int i = 0; i < Children.Count(); ++i) {
        TParserNode* a = Children.Items(i);
        if (a->NodeKind == nkText)
            line += a->Name;
        else
            line += " " + FormatGeneral(a->Evaluate(false), 10);
    }
    line += "\r\n";
    Parser->Owner.Write(line);
    return 0;
}

// Counts the nodes one evaluation visits, for the parser's step count. The result is cached, with
// 0 meaning not yet counted, so the tree must be complete before the first call. An assignment of
// a + b to a variable counts 4: the assignment, the sum and its two operands.
int32_t TParserNode::Steps() const {
    if (steps_ > 0)
        return steps_;
    // Without recursion: an operator chain may be as long as the text.
    int64_t n = 0;
    std::vector<const TParserNode*> open{this};
    while (!open.empty()) {
        const TParserNode* node = open.back();
        open.pop_back();
        ++n;
        // Statements with a body count just their head here; RunBody counts the body's statements
        // as they run.
        const bool statements = node->NodeKind == nkIf || node->NodeKind == nkFor || node->NodeKind == nkWhile;
        const int upTo = statements ? std::min(node->BodyStart, node->Children.Count()) : node->Children.Count();
        for (int i = 0; i < upTo; ++i)
            open.push_back(node->Children.Items(i));
    }
    steps_ = static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));
    return steps_;
}

double TParserNode::RunBody(const TParserNodeList& list, int from, bool flag) {
    for (int i = from; i < list.Count(); ++i) {
        Parser->CountSteps(*list.Items(i));
        list.Items(i)->Evaluate(flag);
    }
    return 0;
}

double TParserNode::ForLoop(bool flag) {
    // The offset is worked out anew at each use, because the body may change what an index depends
    // on.
    const auto cell = [&] { return Target.Index + CellOffset(); };
    Target.Bank->Set(cell(), std::nearbyint(Children.Items(0)->Evaluate(false)));
    // The step is read once, before the first pass, whereas the limit is evaluated again before
    // each pass.
    const double step = std::nearbyint(Children.Items(2)->Evaluate(false));
    // Rounding comes first, so a step of 0.4 is refused as 0; it would leave the variable standing
    // still.
    if (step == 0 || !std::isfinite(step))
        throw EParserError(FormatMessage("FOR step rounds to 0 at pos %d", {std::to_string(Pos)}));
    // Multiplying both sides by the sign lets one comparison serve both directions. From 5 to 1
    // with step -2 the passes run at 5, 3 and 1, and the variable ends at -1.
    const double s = step > 0 ? 1.0 : -1.0;
    int64_t passes = 0;
    while (s * std::nearbyint(Children.Items(1)->Evaluate(false)) >= s * std::nearbyint(Target.Bank->Get(cell()))) {
        Parser->CountSteps(*Children.Items(1));
        if (++passes > TSimpleParser::kMaxIterations)
            throw EParserError(FormatMessage("Loop exceeds %d passes at pos %d",
                                             {std::to_string(TSimpleParser::kMaxIterations), std::to_string(Pos)}));
        RunBody(Children, BodyStart, flag);
        // Evaluated once for both the read and the write, so they are sure to use the same cell.
        const int32_t at = cell();
        Target.Bank->Set(at, Target.Bank->Get(at) + step);
    }
    return 0;
}

double TParserNode::WhileLoop(bool flag) {
    int64_t passes = 0;
    // A pass runs while the condition is greater than zero; zero or a negative value ends the
    // loop.
    while (Children.Items(0)->Evaluate(false) > 0) {
        Parser->CountSteps(*Children.Items(0));
        // Bounds a loop whose condition stays true: kMaxIterations passes may run, and the next
        // one raises the error.
        if (++passes > TSimpleParser::kMaxIterations)
            throw EParserError(FormatMessage("Loop exceeds %d passes at pos %d",
                                             {std::to_string(TSimpleParser::kMaxIterations), std::to_string(Pos)}));
        RunBody(Children, BodyStart, flag);
    }
    return 0;
}

TParserIFNode::TParserIFNode(TSimpleParser& parser, int32_t pos) : TParserNode(parser, nkIf, tkIF, pos, "IF") {
    // Child 0 is the condition, and the THEN statements start at child 1.
    BodyStart = 1;
}

// Grows or shrinks at the end, so the lists that remain keep their contents.
void TParserIFNode::SetElsifCount(int n) {
    while (static_cast<int>(ElsifLists.size()) < n)
        ElsifLists.push_back(std::make_unique<TParserNodeList>(this));
    while (static_cast<int>(ElsifLists.size()) > n)
        ElsifLists.pop_back();
    ElsifCount = n;
}

// Replaces the base Evaluate, so positions are added by the condition and the statements
// themselves. In the main and ELSIF lists entry 0 is the condition; the ELSE list has none and
// runs from entry 0.
double TParserIFNode::Evaluate(bool flag) {
    if (Children.Items(0)->Evaluate(false) > 0)
        return RunBody(Children, 1, flag);
    // The first true ELSIF runs and ends the statement, as in every language
    // the users' texts come from.
    for (const auto& list : ElsifLists)
        if (list->Count() > 0 && list->Items(0)->Evaluate(false) > 0)
            return RunBody(*list, 1, flag);
    RunBody(ElseList, 0, flag);
    return 0;
}

// Hands over the ELSIF and ELSE lists too; a branch left behind would be destroyed by nested
// destructors.
void TParserIFNode::MoveChildrenTo(std::vector<TNodePtr>& out) {
    Children.MoveTo(out);
    for (auto& list : ElsifLists)
        list->MoveTo(out);
    ElseList.MoveTo(out);
}

// Writes up to `precision` significant digits without trailing zeros, in plain notation for
// moderate sizes and with an exponent otherwise.
std::string FormatGeneral(double x, int precision) {
    if (std::isnan(x))
        return "NAN";
    if (std::isinf(x))
        return x > 0 ? "INF" : "-INF";
    if (x == 0)
        return "0";
    char buf[64];
    // One digit before the point plus precision - 1 after it. Rounding happens here, so the
    // exponent read below already includes a carry: 999.96 at precision 4 becomes 1.000E+03 and
    // prints as 1000.
    std::snprintf(buf, sizeof buf, "%.*E", precision - 1, x);
    // d.dddE±xx: the digits and the exponent.
    std::string s(buf);
    const auto e = s.find('E');
    const int exponent = std::atoi(s.c_str() + e + 1);
    const bool negative = s[0] == '-';
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i)
        if (s[i] != '.')
            digits += s[i];
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out = negative ? "-" : "";
    if (exponent >= -5 && exponent < precision) {
        if (exponent < 0) {
            // Exponent -2 with digit 5 needs one zero after the point: 0.05.
            out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        } else if (static_cast<int>(digits.size()) <= exponent + 1) {
            // Zeros fill up to the units place: digits 15 with exponent 3 give 1500.
            out += digits + std::string(static_cast<std::size_t>(exponent + 1) - digits.size(), '0');
        } else {
            // The point goes after exponent + 1 digits: 12345 with exponent 2 gives 123.45.
            out += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                   digits.substr(static_cast<std::size_t>(exponent + 1));
        }
        return out;
    }
    // The exponent is written without a plus sign or padding: 1.5E20, 1E-6.
    out += digits.substr(0, 1);
    if (digits.size() > 1)
        out += "." + digits.substr(1);
    return out + "E" + std::to_string(exponent);
}

} // namespace rz::simple
