/*
 * Turns the text of a control program into a tree of nodes and evaluates its top-level statements
 * on request. Compile tokenizes the text once and hands the tokens to a recursive-descent
 * compiler, which resolves names to cells and function indices as it goes and adds finished nodes
 * to Statements. Names are therefore bound before Compile runs; a binding added later does not
 * reach nodes already built. Syntax errors collect in the shared Errors list while parsing goes
 * on, whereas run-time errors travel as EParserError and are turned into a flag and a stored
 * message by Evaluate. The first Evaluate after folding is requested also collapses constant
 * subexpressions.
 */
#include "SimpleParser.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

namespace rz::simple {

namespace {

using enum TTokenKind;

// Changes only a to z, so the result does not depend on the locale and bytes of other alphabets
// pass through unchanged.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Tokens at which a nested statement list stops without consuming them, so that the construct that
// opened the block can check for its own closing word.
bool EndsBlock(TTokenKind k) {
    return k == tkELSIF || k == tkELSE || k == tkENDIF || k == tkENDFOR || k == tkENDWHILE;
}

} // namespace

// Looks only at the first Count slots, since the arrays are longer than what is in use. The
// comparison is exact, and with duplicates the earliest entry wins.
int TConstants::Find(const std::string& name) const {
    for (int i = 0; i < Count; ++i)
        if (Names[static_cast<std::size_t>(i)] == name)
            return i;
    return -1;
}

// Appends without looking for an existing entry. Storage grows by 100 slots at a time: with Count
// and Capacity both 100, the next call makes room for 200 and returns index 100.
int TConstants::Add(const std::string& name, double value) {
    if (Count >= Capacity)
        SetCapacity(Capacity + 100);
    Names[static_cast<std::size_t>(Count)] = name;
    Values[static_cast<std::size_t>(Count)] = value;
    return Count++;
}

// Keeps Names and Values at the same length. Shrinking below Count drops the last entries, and a
// negative size counts as 0.
void TConstants::SetCapacity(int n) {
    Capacity = std::max(n, 0);
    Names.resize(static_cast<std::size_t>(Capacity));
    Values.resize(static_cast<std::size_t>(Capacity), 0.0);
    Count = std::min(Count, Capacity);
}

// One compilation: the tokens, the cursor and the nesting depth.
class TSimpleParser::TCompiler {
public:
    TCompiler(TSimpleParser& p, std::vector<TToken> tokens) : p_(p), tokens_(std::move(tokens)) {}

    void Expression() { p_.Statements.Add(Or()); }
    void Statements() { StatementList(p_.Statements, true); }

private:
    // Counts one level of nesting while it lives; beyond the limit the
    // compilation is abandoned with one message.
    class TNest {
    public:
        // `at`: the token that opens the level.
        TNest(TCompiler& c, const TToken& at) : c_(c) {
            // The level is counted even when it goes over the limit, because the destructor takes
            // one off in every case.
            if (++c_.depth_ > kMaxNesting && !c_.abandoned_) {
                // The message has to be reported before abandoned_ is set, as Error stays silent
                // from then on. That is what keeps the many callers that unwind afterwards from
                // adding messages of their own.
                c_.Error(FormatMessage("Nesting deeper than %d levels at pos %d",
                                       {std::to_string(kMaxNesting), std::to_string(at.Pos)}),
                         at);
                c_.abandoned_ = true;
                // Jumping to the last token leaves the pending loops and Expect calls nothing more
                // to consume, so the recursion unwinds quickly.
                c_.cursor_ = c_.tokens_.size() - 1;
            }
        }
        ~TNest() { --c_.depth_; }
        // Must be asked right after construction: a caller that went on parsing would recurse past
        // the limit.
        bool Ok() const { return !c_.abandoned_; }

    private:
        TCompiler& c_;
    };

    const TToken& Cur() const { return tokens_[cursor_]; }
    TTokenKind Kind() const { return Cur().Kind; }
    // The token list has to end with tkEnd, since this check is the only bound on the cursor.
    void Next() {
        if (Kind() == tkEnd)
            throw EParserError(FormatMessage("Unexpected end of script at %d", {std::to_string(Cur().Pos)}));
        ++cursor_;
    }
    void Error(std::string message, const TToken& at) {
        if (!abandoned_)
            p_.Error(std::move(message), at.Pos, static_cast<int32_t>(at.Text.size()));
    }
    void Unexpected() {
        Error(FormatMessage("Unexpected token \"%s\" at pos %d!", {Cur().Text, std::to_string(Cur().Pos)}), Cur());
    }
    // On a mismatch the cursor stays where it is and parsing goes on as if the token had been
    // there. A missing THEN thus gives one message and the body is still compiled.
    void Expect(TTokenKind kind) {
        if (Kind() == kind) {
            Next();
            return;
        }
        Error(FormatMessage("Token %s expected, but %s found as pos. %d!",
                            {TokenKindName(kind), Cur().Text, std::to_string(Cur().Pos)}),
              Cur());
    }

    TNodePtr Node(TNodeKind kind, const TToken& t) {
        return std::make_unique<TParserNode>(p_, kind, t.Kind, t.Pos, t.Text);
    }
    TNodePtr Constant(double v, const TToken& t) {
        TNodePtr n = std::make_unique<TParserNode>(p_, nkConstant, t.Kind, t.Pos, t.Text);
        n->Value = v;
        return n;
    }
    // An operator keeps both operands or is dropped.
    TNodePtr Binary(const TToken& op, TNodePtr l, TNodePtr r) {
        // A missing operand was already reported where it was parsed, so the surviving one stands
        // for the whole operation; the result is null only when both are missing.
        if (!l || !r)
            return l ? std::move(l) : std::move(r);
        TNodePtr n = Node(nkBinary, op);
        // Counts the left chain as it grows: in a + b + c the node for a + b gets 1 and the one
        // adding c gets 2. A right operand does not contribute.
        n->Spine = l->NodeKind == nkBinary ? l->Spine + 1 : 1;
        n->Children.Add(std::move(l));
        n->Children.Add(std::move(r));
        return n;
    }

    // Lowest precedence and the entry point for every full expression. The right side recurses, so
    // a OR b OR c groups as a OR (b OR c), and each further OR takes one level of nesting. When
    // the limit is hit, the left operand alone is returned.
    TNodePtr Or() {
        TNodePtr l = And();
        if (Kind() != tkOR)
            return l;
        const TToken op = Cur();
        Next();
        TNest nest(*this, op);
        if (!nest.Ok())
            return l;
        return Binary(op, std::move(l), Or());
    }

    // Built like Or, one precedence level higher: right-grouping, with one nesting level for each
    // AND.
    TNodePtr And() {
        TNodePtr l = Relation();
        if (Kind() != tkAND)
            return l;
        const TToken op = Cur();
        Next();
        TNest nest(*this, op);
        if (!nest.Ok())
            return l;
        return Binary(op, std::move(l), And());
    }

    // Takes at most one comparison. In a < b < c the second < stays at the cursor, and the
    // caller's Expect or statement loop deals with it.
    TNodePtr Relation() {
        TNodePtr l = Sum();
        const TTokenKind k = Kind();
        if (k != tkEQ && k != tkLT && k != tkGT && k != tkLTE && k != tkGTE && k != tkNEQ)
            return l;
        const TToken op = Cur();
        Next();
        return Binary(op, std::move(l), Sum());
    }

    // A chain of left-associative operators; an exception inside abandons
    // the chain with a message at the token in hand.
    template <class Operand, class IsOp>
    TNodePtr Chain(Operand operand, IsOp isOp) {
        TNodePtr l = (this->*operand)();
        try {
            while (isOp(Kind())) {
                const TToken op = Cur();
                Next();
                l = Binary(op, std::move(l), (this->*operand)());
            }
        } catch (const EParserError&) {
            if (abandoned_)
                throw;
            Unexpected();
        }
        return l;
    }
    TNodePtr Sum() {
        return Chain(&TCompiler::Product, [](TTokenKind k) { return k == tkAdd || k == tkSub; });
    }
    TNodePtr Product() {
        return Chain(&TCompiler::Power, [](TTokenKind k) { return k == tkMul || k == tkDiv; });
    }
    // tkPow and tkMOD share one level and group from the left, so a tkPow b tkPow c is (a tkPow b)
    // tkPow c. Signs and NOT are taken by Factor and bind tighter than both.
    TNodePtr Power() {
        return Chain(&TCompiler::Factor, [](TTokenKind k) { return k == tkPow || k == tkMOD; });
    }

    // Parses a single operand with its prefixes. Returns null when there is none, and callers must
    // cope with that: Binary drops the operator, statements put a constant in its place.
    TNodePtr Factor() {
        const TToken& t = Cur();
        switch (t.Kind) {
        case tkAdd:
        case tkSub:
        case tkNOT: {
            const TToken op = t;
            Next();
            // Prefixes recurse, so a long run of signs or NOTs has to count as nesting too.
            TNest nest(*this, op);
            if (!nest.Ok())
                return nullptr;
            TNodePtr x = Factor();
            // A leading plus leaves no node behind; its operand is returned as it is.
            if (op.Kind == tkAdd || !x)
                return x;
            TNodePtr n = Node(nkUnary, op);
            n->Children.Add(std::move(x));
            return n;
        }
        case tkSymbolParOp: {
            const TToken open = t;
            Next();
            TNest nest(*this, open);
            if (!nest.Ok())
                return nullptr;
            // Parentheses only steer the grouping and get no node of their own.
            TNodePtr x = Or();
            Expect(tkSymbolParCl);
            return x;
        }
        case tkNumberDec: {
            TNodePtr n = Constant(t.Value, t);
            Next();
            return n;
        }
        case tkText: {
            TNodePtr n = Node(nkText, t);
            Next();
            return n;
        }
        case tkIdentifier: return Name();
        case tkFunction: return Call();
        // Does not move the cursor. Loops around operands and statements therefore compare the
        // cursor before and after to be sure they make progress.
        default: Unexpected(); return nullptr;
        }
    }

    // The index in brackets after a name, when there is one.
    TNodePtr Index() {
        if (Kind() != tkSymbolBrackOp)
            return nullptr;
        const TToken open = Cur();
        Next();
        TNest nest(*this, open);
        if (!nest.Ok())
            return nullptr;
        TNodePtr x = Or();
        Expect(tkSymbolBrackCl);
        return x;
    }

    // X[3] gives X. Without a bracket, find returns npos and substr keeps the whole name.
    std::string BaseName(const std::string& name) const { return name.substr(0, name.find('[')); }

    TNodePtr Name() {
        const TToken t = Cur();
        // Constants are looked up before variables, so a constant hides a variable of the same
        // name. Its value is copied into the node, and later changes to the constant do not reach
        // it.
        if (const int c = p_.Constants.Find(t.Text); c >= 0) {
            Next();
            return Constant(p_.Constants.Values[static_cast<std::size_t>(c)], t);
        }
        int64_t offset = 0;
        const TCell* cell = p_.FindVariable(t.Text, offset);
        if (!cell) {
            // The name stays: the expression ends here.
            Error(FormatMessage("Unknown identifier %s at position %d", {t.Text, std::to_string(t.Pos)}), t);
            return Constant(0, t);
        }
        Next();
        TNodePtr n = std::make_unique<TParserNode>(p_, nkVariable, t.Kind, t.Pos, BaseName(t.Text));
        // The cell is copied, so the node does not depend on the entry in variables_, but the bank
        // it points to has to outlive the tree.
        n->Target = *cell;
        n->Offset = offset;
        // For a variable the index expression is the only child; for an assignment it comes
        // second, after the value.
        if (TNodePtr index = Index()) {
            n->HasIndex = true;
            n->Children.Add(std::move(index));
        }
        return n;
    }

    TNodePtr Call() {
        const TToken t = Cur();
        Next();
        // An unknown name is reported only after the arguments are parsed, so that the cursor is
        // already past the call when parsing resumes.
        const int index = p_.Functions.Find(t.Text);
        std::vector<TNodePtr> args;
        // Parentheses may be left out, which counts as a call with no arguments.
        if (Kind() == tkSymbolParOp) {
            Next();
            TNest nest(*this, t);
            if (!nest.Ok())
                return nullptr;
            for (;;) {
                const std::size_t before = cursor_;
                // An argument that could not be parsed is not stored, so it is also missing from
                // the count checked below.
                if (TNodePtr a = Or())
                    args.push_back(std::move(a));
                if (Kind() == tkSymbolComma) {
                    Next();
                    continue;
                }
                // Without the test for an unmoved cursor, a token that no expression can start
                // with would keep this loop running forever.
                if (Kind() == tkSymbolParCl || cursor_ == before || Kind() == tkEnd)
                    break;
            }
            Expect(tkSymbolParCl);
        }
        if (index < 0) {
            Error(FormatMessage("Unknown function %s at position %d", {t.Text, std::to_string(t.Pos)}), t);
            return Constant(0, t);
        }
        // A call with another count of arguments than its function takes is
        // refused here: the missing ones would count as 0 and the surplus
        // would make no call at all.
        const TFunction& f = p_.Functions.Items(index);
        const int given = static_cast<int>(args.size());
        if (given < f.MinArgs || (f.MaxArgs >= 0 && given > f.MaxArgs)) {
            Error(FormatMessage("Function %s takes %s, %d given at pos %d!",
                                {t.Text, ArgumentsText(f.MinArgs, f.MaxArgs), std::to_string(given), std::to_string(t.Pos)}),
                  t);
            return Constant(0, t);
        }
        TNodePtr n = Node(nkCall, t);
        n->FunctionIndex = index;
        for (TNodePtr& a : args)
            n->Children.Add(std::move(a));
        return n;
    }

    // Collects statements until the end of the tokens or, in a nested list, until a closing word.
    // At the top level no block is open, so a stray ENDIF goes to Statement, which reports it, and
    // is then skipped.
    void StatementList(TParserNodeList& into, bool top) {
        while (Kind() != tkEnd && !abandoned_) {
            if (!top && EndsBlock(Kind()))
                return;
            const std::size_t before = cursor_;
            // The message count shows whether the statement has already complained about the
            // token; only a silent failure gets the general message, so one token is not reported
            // twice.
            const int messages = p_.Errors.Count();
            into.Add(Statement());
            if (cursor_ == before && Kind() != tkEnd) {
                // Whatever the statement could not use is passed over.
                if (p_.Errors.Count() == messages)
                    Unexpected();
                Next();
            }
        }
    }

    TNodePtr Statement() {
        switch (Kind()) {
        case tkIdentifier: return Assignment();
        case tkFunction: return Call();
        case tkIF: return If();
        case tkFOR: return For();
        case tkWHILE: return While();
        default: Unexpected(); return nullptr;
        }
    }

    TNodePtr Assignment() {
        const TToken t = Cur();
        int64_t offset = 0;
        const TCell* cell = p_.FindVariable(t.Text, offset);
        if (!cell)
            Error(FormatMessage("Unknown identifier %s at position %d", {t.Text, std::to_string(t.Pos)}), t);
        // With an unknown target the index and value are still parsed, which brings the cursor to
        // the end of the statement and reports errors inside them. The constant returned then
        // holds the statement's place.
        Next();
        TNodePtr index = Index();
        Expect(tkAssign);
        TNodePtr value = Or();
        if (!cell)
            return Constant(0, t);
        TNodePtr n = std::make_unique<TParserNode>(p_, nkAssign, tkAssign, t.Pos, BaseName(t.Text));
        n->Target = *cell;
        n->Offset = offset;
        // The value is always child 0, with a constant 0 standing in for a missing one, so an
        // index is always child 1.
        n->Children.Add(value ? std::move(value) : Constant(0, t));
        if (index) {
            n->HasIndex = true;
            n->Children.Add(std::move(index));
        }
        return n;
    }

    TNodePtr If() {
        const TToken t = Cur();
        Next();
        TNest nest(*this, t);
        if (!nest.Ok())
            return nullptr;
        auto n = std::make_unique<TParserIFNode>(p_, t.Pos);
        TNodePtr cond = Or();
        // Child 0 has to be the condition. If a missing one were left out, the first statement of
        // the body would move into its place; the ELSIF lists follow the same rule.
        n->Children.Add(cond ? std::move(cond) : Constant(0, t));
        Expect(tkTHEN);
        StatementList(n->Children, false);
        while (Kind() == tkELSIF) {
            const TToken e = Cur();
            Next();
            n->SetElsifCount(n->ElsifCount + 1);
            // SetElsifCount has just made room for this branch, so the last list belongs to it.
            TParserNodeList& list = *n->ElsifLists.back();
            TNodePtr c = Or();
            list.Add(c ? std::move(c) : Constant(0, e));
            Expect(tkTHEN);
            StatementList(list, false);
        }
        if (Kind() == tkELSE) {
            Next();
            StatementList(n->ElseList, false);
        }
        Expect(tkENDIF);
        return n;
    }

    TNodePtr For() {
        const TToken t = Cur();
        Next();
        TNest nest(*this, t);
        if (!nest.Ok())
            return nullptr;
        if (Kind() != tkIdentifier) {
            Error(FormatMessage("Variable expected but \"%s\" found at pos %d!", {Cur().Text, std::to_string(Cur().Pos)}),
                  Cur());
            return nullptr;
        }
        const TToken v = Cur();
        int64_t offset = 0;
        const TCell* cell = p_.FindVariable(v.Text, offset);
        if (!cell) {
            // An unknown loop variable is declared on the spot with a cell in LoopCells starting
            // at 0. It stays declared, so statements after the loop can read it.
            p_.AddVariable(v.Text, p_.LoopCells, p_.LoopCells.Add(0));
            // Looked up again because AddVariable returns nothing; the exact name was just
            // inserted, so this finds it.
            cell = p_.FindVariable(v.Text, offset);
        }
        Next();
        auto n = std::make_unique<TParserNode>(p_, nkFor, tkFOR, t.Pos, BaseName(v.Text));
        n->Target = *cell;
        n->Offset = offset;
        Expect(tkAssign);
        TNodePtr start = Or();
        Expect(tkTO);
        TNodePtr end = Or();
        TNodePtr step;
        if (Kind() == tkBY) {
            Next();
            step = Or();
        }
        // Start, end and step always fill children 0 to 2, whatever was missing in the text, which
        // is why the body can start at the fixed position 3. The step is 1 both without BY and
        // when its expression gave nothing.
        n->Children.Add(start ? std::move(start) : Constant(0, t));
        n->Children.Add(end ? std::move(end) : Constant(0, t));
        n->Children.Add(step ? std::move(step) : Constant(1, t));
        n->BodyStart = 3;
        // DO is optional, and ENDFOR is expected only after it. Without DO the body still reaches
        // to the next closing word, which is left for the enclosing block.
        const bool withDo = Kind() == tkDO;
        if (withDo)
            Next();
        StatementList(n->Children, false);
        if (withDo)
            Expect(tkENDFOR);
        return n;
    }

    TNodePtr While() {
        const TToken t = Cur();
        Next();
        TNest nest(*this, t);
        if (!nest.Ok())
            return nullptr;
        auto n = std::make_unique<TParserNode>(p_, nkWhile, tkWHILE, t.Pos, t.Text);
        TNodePtr cond = Or();
        // The condition is child 0 even when missing, so the body starts at 1; a constant 0 fills
        // the gap.
        n->Children.Add(cond ? std::move(cond) : Constant(0, t));
        n->BodyStart = 1;
        Expect(tkDO);
        StatementList(n->Children, false);
        Expect(tkENDWHILE);
        return n;
    }

    TSimpleParser& p_;
    std::vector<TToken> tokens_;
    std::size_t cursor_ = 0;
    int depth_ = 0;
    bool abandoned_ = false;
};

TSimpleParser::TSimpleParser(TSimpleOwner& owner, std::string text) : Owner(owner), Text(std::move(text)) {}

TSimpleParser::~TSimpleParser() = default;

// The first binding of a name wins, because try_emplace leaves an existing entry alone. Names are
// stored in upper case, and an extent below 1 is raised to 1.
void TSimpleParser::AddVariable(const std::string& name, TCellBank& bank, int32_t index, int32_t extent) {
    variables_.try_emplace(Upper(name), TCell{&bank, index, std::max(extent, 1)});
}

void TSimpleParser::SetConstant(const std::string& name, double value) {
    if (const int i = Constants.Find(name); i >= 0)
        Constants.Values[static_cast<std::size_t>(i)] = value;
    else
        Constants.Add(Upper(name), value);
}

// Tries the exact name first, with offset 0, then reads it as an indexed name. For x[3] the key is
// X[3], the base X and the digits 3, so the cell of X[1] or else X is returned with offset 2. The
// offset is not compared with the extent here; that is left to the user of the cell.
const TCell* TSimpleParser::FindVariable(const std::string& name, int64_t& offset) const {
    offset = 0;
    const std::string key = Upper(name);
    if (const auto it = variables_.find(key); it != variables_.end())
        return &it->second;
    // NAME[k]: the k-th cell from the one bound to NAME.
    const auto open = key.find('[');
    if (open == std::string::npos || key.back() != ']')
        return nullptr;
    const std::string base = key.substr(0, open);
    const std::string digits = key.substr(open + 1, key.size() - open - 2);
    // A block bound under its first element, X[1], takes precedence over one bound under the plain
    // name.
    auto it = variables_.find(base + "[1]");
    if (it == variables_.end())
        it = variables_.find(base);
    if (it == variables_.end())
        return nullptr;
    // A place beyond every extent when the digits do not fit.
    offset = digits.empty() || digits.size() > 12 ? INT64_MAX / 2 : std::stoll(digits) - 1;
    return &it->second;
}

void TSimpleParser::Error(std::string message, int32_t pos, int32_t len) { Errors.Add(std::move(message), {pos, len}); }

void TSimpleParser::Compile(bool expressionOnly) {
    if (compiled_)
        return;
    // Set before the work starts, so a compilation that ends in an exception is not repeated
    // either.
    compiled_ = true;
    // Has to come before parsing, since calls are resolved to function indices while the tokens
    // are read.
    RegisterStandardFunctions(Functions);
    TSimpleLexer lexer(Errors);
    // Positions are 32-bit, so the length passed on is capped at INT32_MAX.
    lexer.Tokenize(Text, 1, static_cast<int32_t>(std::min<std::size_t>(Text.size(), INT32_MAX)));
    TCompiler c(*this, std::move(lexer.Tokens));
    if (expressionOnly)
        c.Expression();
    else
        c.Statements();
}

namespace {

// Folds a tree of expression nodes from its leaves up, without recursion:
// a node folds when it has children and all of them are constants.
// Variables, random calls, WRITE and statements never fold.
void Fold(TParserNode* top) {
    const auto foldable = [](const TParserNode* n) {
        // Function 0 is kept out by its position alone, so the order in which functions are
        // registered matters here.
        if (n->NodeKind == nkCall)
            return n->FunctionIndex != 0 && !n->Parser->Functions.Items(n->FunctionIndex).Random;
        return n->NodeKind == nkUnary || n->NodeKind == nkBinary;
    };
    if (!foldable(top))
        return;
    struct TFrame {
        TParserNode* node;
        int next;
    };
    std::vector<TFrame> stack{{top, 0}};
    while (!stack.empty()) {
        // This reference is good only until the next push_back or pop_back. Hence next is advanced
        // before the push, and the node pointer is copied before the pop.
        TFrame& f = stack.back();
        if (f.next < f.node->Children.Count()) {
            TParserNode* child = f.node->Children.Items(f.next++);
            // Other children are not entered, so an index expression below a variable and the
            // arguments of a random call stay unfolded.
            if (foldable(child))
                stack.push_back({child, 0});
            continue;
        }
        TParserNode* n = f.node;
        stack.pop_back();
        // Starting from the child count keeps calls without arguments from folding.
        bool all = n->Children.Count() > 0;
        for (int i = 0; i < n->Children.Count() && all; ++i)
            all = n->Children.Items(i)->NodeKind == nkConstant || n->Children.Items(i)->IsConstant;
        if (all) {
            // In 2 * 3 + A the product becomes constant with Value 6, while the sum stays open
            // because A is a variable. A folded node keeps its kind and children, which is why the
            // test above also looks at IsConstant.
            n->Value = n->Evaluate(false);
            n->IsConstant = true;
        }
    }
}

} // namespace

// Adds the node's cost before it is evaluated, so work that would exceed the budget stops before
// it starts. A total of exactly kMaxSteps is still allowed.
void TSimpleParser::CountSteps(const TParserNode& node) {
    steps_ += node.Steps();
    if (steps_ > kMaxSteps)
        throw EParserError(FormatMessage("Evaluation exceeds %d steps at pos %d",
                                         {std::to_string(kMaxSteps), std::to_string(node.Pos)}));
}

double TSimpleParser::Evaluate(int index, bool& ok) {
    ok = true;
    TParserNode* n = nullptr;
    try {
        // An index outside the list is no error: the result is 0 and ok stays true.
        if (index < 0 || index >= Statements.Count()) {
            FoldPending = false;
            return 0;
        }
        n = Statements.Items(index);
        if (FoldPending) {
            // Cleared before folding, which evaluates nodes and may throw; the next call then goes
            // straight to evaluation.
            FoldPending = false;
            Fold(n);
        }
        // The budget applies to one call, so it starts afresh here, after any folding.
        steps_ = 0;
        CountSteps(*n);
        return n->Evaluate(false);
    } catch (const EParserError& e) {
        ok = false;
        lastError_ = e.what();
        // Prefers the position carried by the error, then that of the statement, and gives -1 when
        // neither is known.
        lastErrorPos_ = e.Pos >= 0 ? e.Pos : n ? n->Pos : -1;
        return 0;
    }
}

} // namespace rz::simple
