/*
 * Turns the text of a model into tables of constants and variables, filled histories and a tree of
 * statements for the running model. Compile starts a TCompiler, whose Run tokenizes the
 * declarations, evaluates them straight into the tables, and then tokenizes the rest and reads it
 * by recursive descent. The compiler keeps only nesting counters and declaration records of its
 * own; tokens, cursor, tables, trees and messages live in the parser. Ordinary mistakes are
 * collected as messages and reading goes on, while the end of the tokens and the caps are thrown.
 * Declarations must be finished first, because statement trees take table indices and the final
 * time step from them.
 */
#include "solver/models/ModelsParser.h"

#include "solver/models/ForeignLibrary.h"
#include "solver/models/ModelsFunctions.h"
#include "solver/simple/SimpleNodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace rz::models {

using enum TTokenKind;

namespace {

// Raised by Advance at the end of the tokens.
class EEndOfScript : public EParserError {
public:
    using EParserError::EParserError;
};

std::string Pos(int32_t p) { return std::to_string(p); }

// Functions that Statement reads through readers of their own; Call refuses them inside an
// expression. The test takes everything between fnLAPLACE and fnCZFUN, so a code inserted between
// those two counts as a transfer function as well.
bool IsStatementOnly(int32_t f)
{
    return f == fnHISTDEF || (f >= fnLAPLACE && f <= fnCZFUN) || f == fnDIFFEQ || f == fnCDIFFEQ;
}
// For these functions Arguments demands a variable name as the first argument instead of an
// expression. Like the test above, it rests on the codes from fnDELAY to fnHISTVAL being adjacent.
bool IsHistoryFunction(int32_t f) { return f >= fnDELAY && f <= fnHISTVAL; }

// Rounded to the nearest integer, halves to even; nullopt when it is no
// finite number in the 64-bit range.
std::optional<int64_t> RoundToInt(double x)
{
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double r = std::nearbyint(x);
    // Written as a negated range test so that a NaN, which fails both comparisons, ends in nullopt
    // too. The bound 9.0e18 lies below 2^63 (about 9.22e18), which keeps the cast below defined.
    if (!(r >= -9.0e18 && r <= 9.0e18))
        return std::nullopt;
    return static_cast<int64_t>(r);
}

} // namespace

using Node = std::unique_ptr<TParserNode>;

// ---------------------------------------------------------------- compiler

class TModelsParser::TCompiler {
public:
    explicit TCompiler(TModelsParser& parser) : p(parser) {}

    void Run(double timeStep, double stopTime);

private:
    TModelsParser& p;
    // Levels open at this moment, counted by TGuard over statements, brackets, argument lists and
    // signs together.
    int32_t depth_ = 0;
    // DO blocks around the statement being read.
    int32_t doDepth_ = 0;

    // Holds one nesting level for as long as it is in scope, so every way out of a reading method
    // gives the level back. The reader is recursive, and this count is what bounds its use of the
    // stack on deeply nested text.
    struct TGuard {
        TCompiler& c;
        TGuard(TCompiler& compiler, int32_t pos) : c(compiler)
        {
            if (++c.depth_ > TModelsLimits::kMaxNesting)
                c.TooDeep(pos);
        }
        ~TGuard() { --c.depth_; }
        TGuard(const TGuard&) = delete;
        TGuard& operator=(const TGuard&) = delete;
    };

    // Records the message and then throws, which ends the compilation: the handler in Level takes
    // only EEndOfScript, and the ones in Value surround evaluation, not reading.
    [[noreturn]] void TooDeep(int32_t pos)
    {
        const std::string msg = "Nesting deeper than " + std::to_string(TModelsLimits::kMaxNesting) +
                                " levels at pos " + Pos(pos) + "!";
        p.AddError(msg, pos, 1);
        throw EParserError(msg);
    }

    // Advance moves the cursor and leaves the tokens alone, so a reference taken before it goes on
    // naming the earlier token. Methods that compare or report later rely on that or take a copy.
    const TToken& Cur() const { return p.Current(); }
    TTokenKind Kind() const { return p.Current().Kind; }
    bool At(TTokenKind k) const { return Kind() == k; }
    void Advance() { p.Advance(); }
    void Expect(TTokenKind k) { p.Expect(k); }
    // Silent at the end of a text that lacks its last keyword: the lexer
    // has said so once.
    void Unexpected()
    {
        if (!At(tkEnd))
            p.AddError("Unexpected token \"" + Cur().Text + "\" at pos " + Pos(Cur().Pos) + "!", Cur());
    }

    Node MakeNode(const TToken& t, TNodeKind kind, double value = 0.0)
    {
        // Only these kinds refer to an entry of a table or to a function, so only they keep the
        // token's index; the others get -1 and cannot be mistaken for a reference.
        const bool indexed = kind == TNodeKind::nkVariable || kind == TNodeKind::nkFunction ||
                             kind == TNodeKind::nkLocalCall || kind == TNodeKind::nkHistDef ||
                             kind == TNodeKind::nkIntegral || kind == TNodeKind::nkSum ||
                             kind == TNodeKind::nkDerivpol;
        return std::make_unique<TParserNode>(&p, t.Pos, t.Kind, indexed ? t.Index : -1, t.Text, value, kind);
    }

    // A value computed while compiling; a run-time error, and a value that
    // is no finite number, becomes a message at pos and the value 0. A cap
    // reached stops the compilation.
    double Eval(TParserNode* node, int32_t pos) { return Value(node, pos).value_or(0.0); }
    // The same, nullopt where a message was given (here, or for a name
    // that could not be resolved before), so that nothing built on a value
    // that was never there adds a message of its own.
    std::optional<double> Value(TParserNode* node, int32_t pos, int before = -1)
    {
        try {
            // Only the first element of the value counts here, since bounds, defaults and sizes
            // are single numbers.
            const double x = TParserNode::EvalFirst(node);
            if (!std::isfinite(x)) {
                p.AddError("Value " + Num(x) + " is no finite number at pos " + Pos(pos) + "!", pos, 1);
                return std::nullopt;
            }
            // An unresolved name leaves a message but still evaluates to some number. Comparing
            // with the count of messages taken before the expression was read discards that
            // number.
            if (before >= 0 && p.Errors.Count() > before)
                return std::nullopt;
            return x;
        } catch (const EEndOfScript&) {
            // EEndOfScript derives from EParserError, so its handler has to stand before the
            // general one, or running out of tokens would be turned into an ordinary message.
            throw;
        } catch (const EModelsLimit&) {
            throw;
        } catch (const EParserError& e) {
            // The cap on messages is told from other parser errors by its text alone. It is passed
            // on, because a full list cannot take the message that would be added below.
            if (std::string_view(e.what()) == TMyStringList::kTooMany)
                throw;
            p.AddError(e.what(), pos, 1);
        } catch (const EModelsFault& e) {
            p.AddError(e.Detail + " at pos " + Pos(pos) + "!", pos, 1);
        }
        return std::nullopt;
    }

    // ------------------------------------------------------------ declarations
    struct TItem {
        std::string Name;
        int32_t Pos = 0;
        int32_t Len = 0;
        // One table key per element: X[2..4] gives X[2], X[3] and X[4], a plain name gives itself.
        // An empty list marks an item that was refused, and the loops over it then do nothing.
        std::vector<std::string> Names;
        int32_t Low = 0, High = 0;
        // The expressions between the braces. There may be fewer than there are elements; the last
        // one then serves the remaining elements.
        std::vector<Node> Defaults;
    };

    void Declarations();
    bool ItemHead(TItem& item);
    void ItemDefault(TItem& item, TTokenKind word, bool required);
    // `used`: the entries the item's table (with the ones it will join) holds
    // already; no item makes it grow beyond the cap.
    void EnterItem(TItem& item, TConstants& table, bool mustExist, int64_t used);
    void Section(TTokenKind section, TConstants& outputs, TConstants& vars);
    // A name declared both as a constant (DATA, CONST) and as a variable.
    void CheckClash(const TItem& item, TTokenKind section);
    // By name: the first declaration as written and its section, for
    // variables [0] and constants [1].
    std::unordered_map<std::string, std::string> declared_[2];
    // Variables by where they come from: [0] VAR and OUTPUT, [1] INPUT.
    std::unordered_map<std::string, std::string> assigned_[2];
    void HistoryDeclaration();
    void HistoryItem();
    void FillHistory(int32_t var, const std::shared_ptr<TParserNode>& expr, int32_t pos);
    // Gives a history another size: filled again from its declaration, or
    // keeping its newest samples.
    void ResizeHistory(int32_t var, int32_t cells, double dt);
    void UseModelStep();
    // The expression each declared history was filled from, by variable.
    struct TFill {
        // Shared, because one expression can fill several elements, and refilling a history needs
        // it long after its item has been read.
        std::shared_ptr<TParserNode> Expr;  // one per declared item
        int32_t Pos = 0;
    };
    std::unordered_map<int32_t, TFill> fills_;
    bool CheckCells(int64_t cells, int64_t extra, const TToken& at);
    void CellsMessage(const std::string& cells, const TToken& at);
    void TimestepDeclaration();
    void DelayCells();
    void FunctionDeclaration();

    // ------------------------------------------------------------ statements
    void Statements(TParserNodeList& list, const TTokenKinds& stop);
    Node Statement();
    Node Assignment();
    Node IntegralTarget();
    Node HistDefStatement();
    Node TransferFunction();
    Node DiffEq();
    Node IfStatement();
    Node ForStatement();
    Node WhileStatement();
    Node DoStatement();
    Node CombineStatement();
    void InitHistory();
    // History expressions that read their own history through HISTVAL,
    // directly or around a ring of histories: their evaluation would never
    // end.
    void HistoryCycles();
    void TargetIndex(TParserNode& node, int32_t first);
    void Limits(TParserNode& node, bool dynamic);
    Node Polynomial(char letter);

    // ------------------------------------------------------------ expressions
    Node Expression() { return Level(1); }
    Node Level(int level);
    Node Compare();
    Node Unary();
    Node Operand();
    Node Variable();
    Node Call();
    // The message for a call of `f` (or of the local function `t` names)
    // with a count of arguments it does not take.
    void ArgumentCount(const TToken& t, TNodeKind kind, int32_t f, int32_t given);
    Node Foreign();
    Node IntegralOperand();
    Node SumOperand();
    Node DerivpolOperand();
    // Texts are taken as arguments only with `texts` (the WRITE calls).
    void Arguments(TParserNode& node, bool historyFunction, bool texts);
};

// Expects a newly made parser: the function table and the lexer are cleared here, the variables,
// constants and statements are not. On tables that already hold entries the fixed positions used
// below would be wrong.
void TModelsParser::TCompiler::Run(double timeStep, double stopTime)
{
    p.Functions.Clear();
    RegisterFunctions(p.Functions);
    // These three take the positions 0, 1 and 2 of the variables. FillHistory sets T through index
    // 0, Assignment protects 0 to 2, and Declarations subtracts 3 to count the inputs.
    for (const char* n : {"T", "ENDTIME", "PREVTIME"})
        p.Variables.Add(n, 0, 0, 0.0);
    // TIMESTEP has to stay first: it is read and rewritten as constant 0, by Operand and
    // UseModelStep among others.
    const std::pair<const char*, double> constants[] = {
        {"TIMESTEP", timeStep}, {"STOPTIME", stopTime}, {"STARTTIME", 0.0}, {"STARTSTEP", timeStep},
        {"PI", 3.141592653589793}, {"INF", 1e18}, {"TRUE", 1}, {"FALSE", 0}, {"ON", 1}, {"OFF", 0},
        {"CLOSE", 1}, {"OPEN", 0}, {"YES", 1}, {"NO", 0}};
    for (const auto& [n, v] : constants)
        p.Constants.Add(n, 0, 0, v);

    p.Lexer->Clear();
    p.Lexer->InHeader = false;
    // The first pass stops at INIT or EXEC, whichever comes first, and the kind of its last token
    // tells whether the model has an INIT part.
    p.Lexer->Tokenize(p.Text, 1, {tkINIT, tkEXEC});
    const bool hasInit = p.Lexer->LastKind() == tkINIT;
    p.Cursor = 0;
    // A text that ends before EXEC has its message from the lexer; an empty
    // one has nothing more to report.
    if (p.Lexer->Count() == 1 && p.Lexer->LastKind() == tkEnd)
        return;
    Declarations();
    p.Lexer->InHeader = false;
    if (p.Lexer->LastKind() == tkEnd)
        return;

    p.Variables.SetCount(p.Variables.Count);
    p.Constants.SetCount(p.Constants.Count);
    // Read back from the table and not taken from the timeStep parameter, since a TIMESTEP
    // declaration may have changed constant 0 in the meantime.
    p.Variables.TimeStep = p.Constants.GetValue(0);

    // Taken before the tokens are cleared; the second pass goes on from here, now with the
    // declared names in the tables.
    const int32_t resume = p.Lexer->Position;
    p.Lexer->Clear();
    p.Lexer->Tokenize(p.Text, resume, {tkENDEXEC});
    p.Cursor = 0;
    // With INIT the first pass ended there, so EXEC still has to be read below. Without it EXEC
    // was the last token of the first pass, and the second pass begins with the first statement
    // behind it.
    if (hasInit) {
        Statements(p.Statements, {tkENDINIT, tkENDEXEC});
        if (At(tkEnd))
            return;
        Expect(tkENDINIT);
        // The word HISTORY before the items is optional, before the first
        // as before every other.
        if (!At(tkEXEC))
            InitHistory();
        if (At(tkEnd))
            return;
        Expect(tkEXEC);
    }
    // INIT statements and the history items behind them share one list with the EXEC statements,
    // and this index divides them. Two INIT statements and one history item give 3, so execution
    // of the EXEC part begins at element 3.
    p.ExecStart = p.Statements.Count();
    // ENDEXEC is left unread on purpose: it is the last token, and stepping past it would throw
    // EEndOfScript.
    Statements(p.Statements, {tkENDEXEC});
    // Run last, because history definitions can stand in INIT and EXEC statements as well as in
    // the declarations, and a ring may need several of them to close.
    HistoryCycles();
}

namespace {

// The whole variables a HISTVAL call anywhere below n reads (an element
// picked by an index expression is not known before the run).
void HistvalReads(const TParserNode* n, const TVariables& v, std::vector<int32_t>& out)
{
    if (!n)
        return;
    // Only HISTVAL makes an edge of the graph that HistoryCycles searches; other uses of a
    // variable do not evaluate its history expression.
    if (n->NodeKind == TNodeKind::nkFunction && n->Index == fnHISTVAL) {
        const TParserNode* x = n->Child(0);
        if (x && x->NodeKind == TNodeKind::nkVariable && !x->IsLocal && x->TokenKind != tkConstVar &&
            x->Children.Count() == 0 && x->Index >= 0 && x->Index < v.Count)
            out.push_back(x->Index);
    }
    for (int32_t k = 0; k < n->Children.Count(); ++k)
        HistvalReads(n->Child(k), v, out);
    // An IF node keeps its ELSIF and ELSE statements outside Children, so the loop above does not
    // reach them.
    if (const auto* f = dynamic_cast<const TParserIFNode*>(n)) {
        for (const auto& list : f->ElsifLists)
            for (int32_t k = 0; list && k < list->Count(); ++k)
                HistvalReads(list->Items(k), v, out);
        for (int32_t k = 0; k < f->ElseList.Count(); ++k)
            HistvalReads(f->ElseList.Items(k), v, out);
    }
}

// Calls visit for every history-definition statement at or below n.
template <class F> void HistDefStatements(const TParserNode* n, const F& visit)
{
    if (!n)
        return;
    // The node itself is tested before its children are walked, so definitions nested in loops and
    // conditions are found at any depth.
    if (n->NodeKind == TNodeKind::nkHistDef)
        visit(*n);
    for (int32_t k = 0; k < n->Children.Count(); ++k)
        HistDefStatements(n->Child(k), visit);
    if (const auto* f = dynamic_cast<const TParserIFNode*>(n)) {
        for (const auto& list : f->ElsifLists)
            for (int32_t k = 0; list && k < list->Count(); ++k)
                HistDefStatements(list->Items(k), visit);
        for (int32_t k = 0; k < f->ElseList.Count(); ++k)
            HistDefStatements(f->ElseList.Items(k), visit);
    }
}

} // namespace

// Builds a graph with an edge from each history to those its expression reads through HISTVAL,
// then searches from every history for a way back to itself. If A reads B and B reads A, the
// search from A goes to B and returns to A, and the one from B likewise, so both are reported. A
// history that merely leads into a ring is not.
void TModelsParser::TCompiler::HistoryCycles()
{
    const TVariables& v = p.Variables;
    std::unordered_map<int32_t, std::vector<int32_t>> reads;
    std::unordered_map<int32_t, int32_t> where;
    for (int32_t i = 0; i < v.Count; ++i)
        if (v.HasHistDef(i))
            if (const TParserNode* e = p.HistDefs.Items(v.HistDefIndex(i))) {
                // A variable can have a declared expression and INIT or EXEC definitions too;
                // their reads are joined in one list. The position is that of the first one found,
                // because emplace does not replace an entry.
                HistvalReads(e, v, reads[i]);
                where.emplace(i, e->Pos);
            }
    for (int32_t k = 0; k < p.Statements.Count(); ++k)
        HistDefStatements(p.Statements.Items(k), [&](const TParserNode& h) {
            // Only a whole variable is known to be the target before the run.
            if (h.Child(1) || h.ValueCount() != 1 || h.Index < 0 || h.Index >= v.Count)
                return;
            HistvalReads(h.Child(0), v, reads[h.Index]);
            where.emplace(h.Index, h.Pos);
        });
    std::vector<int32_t> order;
    for (const auto& [i, _] : reads)
        order.push_back(i);
    // The map has no useful order, so the starts are sorted to give the messages in the order of
    // the variable table.
    std::sort(order.begin(), order.end());
    for (const int32_t start : order) {
        // Depth-first from start's own reads: does any path come back?
        std::vector<int32_t> stack(reads[start].begin(), reads[start].end());
        std::unordered_map<int32_t, bool> seen;
        bool cycle = false;
        while (!stack.empty() && !cycle) {
            const int32_t i = stack.back();
            stack.pop_back();
            if (i == start) {
                cycle = true;
                break;
            }
            // Without this mark a ring that does not contain start would keep the search going for
            // ever. The lookup itself creates the entry as false.
            if (seen[i])
                continue;
            seen[i] = true;
            const auto it = reads.find(i);
            if (it != reads.end())
                stack.insert(stack.end(), it->second.begin(), it->second.end());
        }
        if (cycle) {
            const int32_t pos = where[start];
            p.AddError("History expression of " + v.Names[static_cast<std::size_t>(start)] +
                           " reads its own history at pos " + Pos(pos) + " in Model " + p.ModelName + "!",
                       pos, 1);
        }
    }
}

// ---------------------------------------------------------------- declarations

void TModelsParser::TCompiler::Declarations()
{
    // Reads two groups in a fixed order: first the sections that declare names, then HISTORY,
    // TIMESTEP, DELAY and FUNCTION, which may refer to those names. A DATA or VAR section behind
    // the second group has begun is therefore reported as unexpected.
    Expect(tkMODEL);
    p.ModelName = Cur().Text;
    Expect(tkIdentifier);
    // Outputs and variables are collected apart and joined afterwards, so the final table runs T,
    // ENDTIME, PREVTIME, inputs, outputs, variables, in whatever order the sections were written.
    TConstants outputs(100), vars(100);
    while (At(tkDATA) || At(tkCONST) || At(tkINPUT) || At(tkOUTPUT) || At(tkVAR)) {
        const TTokenKind section = Kind();
        Advance();
        Section(section, outputs, vars);
    }
    // Must be taken before the outputs are joined. With two inputs the table holds 5 entries here,
    // and 5 - 3 = 2.
    p.InputCount = p.Variables.Count - 3;
    p.OutputCount = outputs.Count;
    for (int32_t i = 0; i < outputs.Count; ++i)
        p.Variables.Add(outputs.Names[static_cast<std::size_t>(i)], outputs.Low[static_cast<std::size_t>(i)],
                        outputs.High[static_cast<std::size_t>(i)], outputs.Values[static_cast<std::size_t>(i)]);
    // A name may stand in both OUTPUT and VAR, which CheckClash lets pass, hence AddUnique here
    // where the outputs used Add.
    for (int32_t i = 0; i < vars.Count; ++i)
        p.Variables.AddUnique(vars.Names[static_cast<std::size_t>(i)], vars.Low[static_cast<std::size_t>(i)],
                              vars.High[static_cast<std::size_t>(i)], vars.Values[static_cast<std::size_t>(i)]);
    if (p.Variables.Count > TModelsLimits::kMaxTableEntries) {
        p.AddError("Too many variables in Model " + p.ModelName + "!", Cur());
        p.Variables.SetCount(static_cast<int32_t>(TModelsLimits::kMaxTableEntries));
    }
    while (!At(tkINIT) && !At(tkEXEC) && !At(tkEnd)) {
        switch (Kind()) {
        case tkHISTORY: HistoryDeclaration(); break;
        case tkTIMESTEP: TimestepDeclaration(); break;
        case tkDELAY: DelayCells(); break;
        case tkFUNCTION: FunctionDeclaration(); break;
        default:
            // Nothing here starts a declaration: go on at INIT or EXEC.
            Unexpected();
            // The last token is INIT, EXEC or the end, and the loop condition stops on each of
            // them. Staying on the unexpected token would repeat the message without end.
            p.Cursor = p.Lexer->Count() - 1;
            break;
        }
    }
}

// Reads a name with an optional index or range and works out the element names. A false result
// means that a message was given; the cursor is then behind the head all the same, so the caller
// can still read the braces that follow.
bool TModelsParser::TCompiler::ItemHead(TItem& item)
{
    const TToken& t = Cur();
    item.Name = t.Text;
    item.Pos = t.Pos;
    item.Len = static_cast<int32_t>(t.Text.size());
    Expect(tkIdentifier);
    if (!At(tkSymbolBrackOp)) {
        item.Names.push_back(item.Name);
        return true;
    }
    Advance();
    // Taken before either bound is read, so a message from the first bound also voids the second,
    // and the item does not get a further message about its range.
    const int before = p.Errors.Count();
    Node first = Expression();
    if (first)
        first->Resolve(&p.Constants);
    const std::optional<double> a = Value(first.get(), item.Pos, before);
    // A single index is a range of one: X[3] gives Low = High = 3 and the one name X[3], which
    // differs from the plain name X.
    std::optional<double> b = a;
    if (At(tkSymbolDotDot)) {
        Advance();
        Node last = Expression();
        if (last)
            last->Resolve(nullptr);
        b = Value(last.get(), item.Pos, before);
    }
    Expect(tkSymbolBrackCl);
    // A bound that could not be computed has its message already.
    if (!a || !b)
        return false;
    const auto lo = RoundToInt(*a), hi = RoundToInt(*b);
    // Compared in 64 bits before narrowing. The two extreme 32-bit values are refused along with
    // everything beyond them.
    if (!lo || !hi || *lo < INT32_MIN + 1 || *hi > INT32_MAX - 1) {
        p.AddError("Invalid index range of " + item.Name + " at pos " + Pos(item.Pos) + "!", item.Pos, item.Len);
        return false;
    }
    if (*hi < *lo) {
        p.AddError("Index range " + item.Name + "[" + std::to_string(*lo) + ".." + std::to_string(*hi) +
                       "] holds no element at pos " + Pos(item.Pos) + "!",
                   item.Pos, item.Len);
        return false;
    }
    // Both ends count, so -1..2 has 2 - (-1) + 1 = 4 elements. The cap is checked before the names
    // are built, as a huge range would otherwise fill the memory with strings.
    const int64_t count = *hi - *lo + 1;
    if (count > TModelsLimits::kMaxTableEntries) {
        p.AddError("Array " + item.Name + " has more than " + std::to_string(TModelsLimits::kMaxTableEntries) +
                       " elements at pos " + Pos(item.Pos) + "!",
                   item.Pos, item.Len);
        return false;
    }
    item.Low = static_cast<int32_t>(*lo);
    item.High = static_cast<int32_t>(*hi);
    for (int64_t i = *lo; i <= *hi; ++i)
        item.Names.push_back(item.Name + "[" + std::to_string(i) + "]");
    return true;
}

// Reads { word: expression } or { word: [expression, expression] } into Defaults without
// evaluating anything. Commas in the list are optional. An item with no braces keeps an empty
// list, and that is a mistake only where `required` is set.
void TModelsParser::TCompiler::ItemDefault(TItem& item, TTokenKind word, bool required)
{
    if (!At(tkSymbolBraceOp)) {
        if (required)
            p.AddError("Token { expected, but " + Cur().Text + " found!", Cur());
        return;
    }
    Advance();
    Expect(word);
    Expect(tkSymbolColon);
    if (At(tkSymbolBrackOp)) {
        Advance();
        // Beside its own bracket the list also ends at a closing brace, INIT or EXEC, so a
        // forgotten bracket does not swallow the rest of the declarations.
        while (!At(tkSymbolBrackCl) && !At(tkSymbolBraceCl) && !At(tkINIT) && !At(tkEXEC)) {
            Node e = Expression();
            if (!e)
                break;
            item.Defaults.push_back(std::move(e));
            if (At(tkSymbolComma))
                Advance();
        }
        Expect(tkSymbolBrackCl);
    } else if (Node e = Expression()) {
        item.Defaults.push_back(std::move(e));
    }
    Expect(tkSymbolBraceCl);
}

void TModelsParser::TCompiler::EnterItem(TItem& item, TConstants& table, bool mustExist, int64_t used)
{
    // Clamped at zero, since the table may already be at the cap.
    const int64_t left = std::max<int64_t>(TModelsLimits::kMaxTableEntries - used, 0);
    // An item is entered whole or not at all: with 2 entries left, X[1..3] is refused and its
    // names are cleared. The caller then finds nothing added but still reads the braces.
    if (!mustExist && static_cast<int64_t>(item.Names.size()) > left) {
        const bool constants = &table == &p.Constants;
        const std::string shown = item.Names.size() > 1 || item.Low != item.High
                                      ? item.Name + "[" + std::to_string(item.Low) + ".." +
                                            std::to_string(item.High) + "]"
                                      : item.Name;
        p.AddError("No room for " + shown + " at pos " + Pos(item.Pos) + ": " + std::to_string(left) + " of the " +
                       std::to_string(TModelsLimits::kMaxTableEntries) + " entries for " +
                       (constants ? "constants" : "variables") + " are left!",
                   item.Pos, item.Len);
        item.Names.clear();
        return;
    }
    for (const std::string& n : item.Names) {
        int32_t i = 0;
        // A name that is already there gets a message and no new entry, so the table can grow by
        // fewer entries than the item has names. Section takes this into account through its count
        // of added entries.
        const bool found = table.Find(n, i);
        if (mustExist && !found)
            p.AddError("Identifier " + n + " undeclared!", item.Pos, item.Len);
        else if (!mustExist && found)
            p.AddError("Identifier " + n + " redeclared!", item.Pos, item.Len);
        else if (!mustExist)
            table.Add(n, item.Names.size() > 1 || item.Low != item.High ? item.Low : 0,
                      item.Names.size() > 1 || item.Low != item.High ? item.High : 0, 0.0);
    }
}

// Reads the items of one section until something other than a name follows. Each item goes through
// the same steps: head, clash check, entry into its table, then the default, whose values are
// written to the new entries at the end of that table.
void TModelsParser::TCompiler::Section(TTokenKind section, TConstants& outputs, TConstants& vars)
{
    while (At(tkIdentifier)) {
        TItem item;
        // The names are dropped but reading goes on, so the braces of a faulty item are still
        // consumed and do not cause messages about the items behind it.
        if (!ItemHead(item))
            item.Names.clear();
        TConstants& table = section == tkDATA || section == tkCONST ? p.Constants
                            : section == tkINPUT                     ? static_cast<TConstants&>(p.Variables)
                            : section == tkOUTPUT                    ? outputs
                                                                     : vars;
        // New entries are appended, so first to first + added - 1 are exactly those of this item.
        const int32_t first = table.Count;
        // DATA elements count in declaration order, a redeclared one too;
        // those the element does not carry take their default.
        std::vector<std::optional<double>> data;
        if (section == tkDATA)
            for (std::size_t k = 0; k < item.Names.size(); ++k) {
                // Counts from 1 and goes on across items and DATA sections. It runs before
                // EnterItem, so that refused or redeclared elements keep their place and the later
                // ones still match their values.
                const int32_t n = ++p.DataCount;
                data.push_back(p.HasDataValue(n) ? std::optional<double>(p.GetDataValue(n)) : std::nullopt);
            }
        if (!item.Names.empty())
            CheckClash(item, section);
        // Inputs, outputs and variables end up in one table, behind T,
        // ENDTIME and PREVTIME.
        const int64_t used = section == tkDATA || section == tkCONST
                                 ? p.Constants.Count
                                 : int64_t{p.Variables.Count} + outputs.Count + vars.Count;
        EnterItem(item, table, false, used);
        const int32_t added = table.Count - first;
        if (section == tkDATA) {
            ItemDefault(item, tkDFLT, false);
            const int32_t n = static_cast<int32_t>(item.Defaults.size());
            for (int32_t k = 0; k < n; ++k)
                item.Defaults[static_cast<std::size_t>(k)]->Resolve(nullptr);
            // k runs over the entries really added, d over the item's names, skipping those that
            // were not. If X[2] exists already and X[1..3] is declared, two entries are added: k =
            // 0 pairs with d = 0, k = 1 moves d from 1 to 2, and X[3] takes the third data value
            // or default. A value given for the element wins over its default.
            for (int32_t k = 0, d = 0; k < added; ++k, ++d) {
                while (static_cast<std::size_t>(d) < item.Names.size() &&
                       item.Names[static_cast<std::size_t>(d)] != table.Names[static_cast<std::size_t>(first + k)])
                    ++d;
                if (static_cast<std::size_t>(d) >= data.size())
                    continue;
                const std::optional<double>& given = data[static_cast<std::size_t>(d)];
                if (given)
                    table.SetValue(first + k, *given);
                else if (n > 0)
                    table.SetValue(first + k, Eval(item.Defaults[static_cast<std::size_t>(std::min(d, n - 1))].get(),
                                                   item.Pos));
            }
        } else {
            // A constant is useless without a value, so CONST insists on its VAL braces; for the
            // other sections the DFLT braces may be left out and the entries stay 0.
            ItemDefault(item, section == tkCONST ? tkVAL : tkDFLT, section == tkCONST);
            const int32_t n = static_cast<int32_t>(item.Defaults.size());
            for (int32_t k = 0; k < n; ++k)
                item.Defaults[static_cast<std::size_t>(k)]->Resolve(nullptr);
            // The last default is repeated for the remaining elements: three elements with [5, 7]
            // become 5, 7 and 7.
            for (int32_t k = 0; k < added && n > 0; ++k) {
                TParserNode* e = item.Defaults[static_cast<std::size_t>(std::min(k, n - 1))].get();
                table.SetValue(first + k, Eval(e, item.Pos));
            }
        }
        if (At(tkSymbolComma))
            Advance();
    }
}

void TModelsParser::TCompiler::CheckClash(const TItem& item, TTokenKind section)
{
    // DATA and CONST names are constants, the others variables: one name in
    // both would leave the constant unreachable, whatever the letter case.
    const bool constant = section == tkDATA || section == tkCONST;
    // Cut from the source text to show the name as it was typed. Token positions count from 1, so
    // position 5 with length 3 takes the characters at offsets 4 to 6.
    const std::string spelt = p.Text.substr(static_cast<std::size_t>(std::max(item.Pos - 1, 0)),
                                            static_cast<std::size_t>(std::max(item.Len, 0)));
    // Drops the two letters in front of the kind's name, so that tkDATA is shown as DATA.
    const std::string word(TokenKindName(section).substr(2));
    const auto clashWith = [&](const auto& names) {
        const auto other = names.find(item.Name);
        if (other != names.end())
            p.AddError("Identifier " + spelt + " of " + word + " clashes with " + other->second + " at pos " +
                           Pos(item.Pos) + "!",
                       item.Pos, item.Len);
    };
    // The truth value picks the opposite table: a constant is looked up among the variables in
    // slot 0 and then entered in slot 1. As emplace keeps the first entry, messages quote the
    // first declaration.
    clashWith(declared_[!constant]);
    declared_[constant].emplace(item.Name, spelt + " of " + word);
    if (constant)
        return;
    // An input named again as a variable or an output would be written over
    // by the model, or give an output that is never set.
    const bool input = section == tkINPUT;
    // The same scheme with inputs against assigned names. VAR and OUTPUT share slot 0, so
    // declaring one name in both is not a clash.
    clashWith(assigned_[!input]);
    assigned_[input].emplace(item.Name, spelt + " of " + word);
}

// `cells` is the size wanted for one history, `extra` the growth this causes in the sum of all of
// them. Enlarging a history from 10 to 50 cells passes 50 and 40; an extra of 0 adds nothing to
// the present sum.
bool TModelsParser::TCompiler::CheckCells(int64_t cells, int64_t extra, const TToken& at)
{
    const bool inRange = cells >= 1 && cells <= TModelsLimits::kMaxHistoryCells;
    const int64_t total = p.HistoryCells() + extra;
    if (inRange && total <= TModelsLimits::kMaxHistoryCells)
        return true;
    if (!inRange) {
        CellsMessage(std::to_string(cells), at);
        return false;
    }
    // Each history may be within the range while all of them are not.
    p.AddError("Number of history cells " + std::to_string(cells) + " makes " + std::to_string(total) +
                   " cells in all histories of the model, above " +
                   std::to_string(TModelsLimits::kMaxHistoryCells) + " at pos " + Pos(at.Pos) + "!",
               at);
    return false;
}

// Takes the count as text, because the value in question may be too large for an integer or could
// not be converted at all.
void TModelsParser::TCompiler::CellsMessage(const std::string& cells, const TToken& at)
{
    p.AddError("Number of history cells " + cells + " out of range 1.." +
                   std::to_string(TModelsLimits::kMaxHistoryCells) + " at pos " + Pos(at.Pos) + "!",
               at);
}

void TModelsParser::TCompiler::HistoryDeclaration()
{
    Advance();
    const TTokenKinds stop{tkINIT, tkENDINIT, tkEXEC, tkENDEXEC, tkDATA, tkINPUT, tkOUTPUT, tkVAR,
                           tkCONST, tkHISTORY, tkTIMESTEP, tkDELAY, tkFUNCTION};
    while (!stop.Contains(Kind())) {
        // Another token is left where it is; the loop in Declarations reports it.
        if (!At(tkIdentifier) && !At(tkIntegral))
            return;
        HistoryItem();
    }
}

// Gives the variable a history if it has none, and fills it with the values the expression has at
// the times before the start. A null expression leaves the buffer as it was made.
void TModelsParser::TCompiler::FillHistory(int32_t var, const std::shared_ptr<TParserNode>& expr, int32_t pos)
{
    TVariables& v = p.Variables;
    const double dt = p.Model.Step().SampleDt;
    TRingBuffer* h = v.GetHistory(var);
    if (!h) {
        // Only a new buffer adds cells, hence the check here and not for a history that exists
        // already.
        if (!CheckCells(p.DefaultCells, p.DefaultCells, p.Current()))
            return;
        v.SetHistory(var, std::make_unique<TRingBuffer>(p.DefaultCells, dt));
        h = v.GetHistory(var);
    }
    if (!expr)
        return;
    // Kept so that a later change of size or time step can fill the history again from the same
    // expression.
    fills_[var] = {expr, pos};
    const double t = v.GetValue(0);
    // Variable 0 is T. An expression that does not use it is evaluated once for all cells, which
    // also gives one message instead of one per cell when it fails.
    const bool usesT = expr->UsesVariable(0);
    const double once = usesT ? 0.0 : Eval(expr.get(), pos);
    // The cells stand for the executions before the first: the newest holds
    // the value one step before t = 0.
    for (int32_t n = h->Size; n >= 1; --n) {
        double x = once;
        if (usesT) {
            // T is borrowed for the evaluation, from the oldest cell to the newest. With 3 cells
            // and a step of 0.1 it takes -0.3, -0.2 and -0.1.
            v.SetValue(0, -n * dt);
            x = Eval(expr.get(), pos);
        }
        h->SetNext(true, x);
    }
    // T gets back the value it had, since later declarations may read it.
    v.SetValue(0, t);
}

void TModelsParser::TCompiler::ResizeHistory(int32_t var, int32_t cells, double dt)
{
    TVariables& v = p.Variables;
    TRingBuffer* h = v.GetHistory(var);
    if (!h)
        return;
    const auto fill = fills_.find(var);
    if (fill != fills_.end()) {
        // Filled again from its declaration, as if the size had come first.
        const TFill again = fill->second;
        // The new buffer has to be in place first: FillHistory keeps an existing one and would
        // otherwise make one of the default size. The copy of the entry keeps the expression alive
        // while FillHistory overwrites that entry.
        v.SetHistory(var, std::make_unique<TRingBuffer>(cells, dt));
        FillHistory(var, again.Expr, again.Pos);
        return;
    }
    // The newest samples stay, in time order, the newest last.
    const int32_t size = std::max(cells, TRingBuffer::kMinSize);
    // Cells without an old sample stay 0 at the front. Samples a, b, c with c the newest become 0,
    // 0, a, b, c in five cells and b, c in two.
    std::vector<double> items(static_cast<std::size_t>(size), 0.0);
    for (int32_t k = 0; k < std::min(size, h->Size); ++k)
        items[static_cast<std::size_t>(size - 1 - k)] = h->Back(k);
    h->Items = std::move(items);
    h->Size = size;
    // The position stands on the newest sample, which the loop above placed in the last cell.
    h->Pos = size - 1;
    h->Dt = dt;
}

// Reads one of two forms: INTEGRAL(x) with braces sets the starting value of an integral, a bare
// name with braces fills and defines a history. In both the variables must be declared already,
// and names that are not found get a message and are left out.
void TModelsParser::TCompiler::HistoryItem()
{
    TVariables& v = p.Variables;
    TItem item;
    if (At(tkIntegral)) {
        Advance();
        Expect(tkSymbolParOp);
        const bool ok = ItemHead(item);
        std::vector<int32_t> targets;
        for (const std::string& n : ok ? item.Names : std::vector<std::string>{}) {
            int32_t i = 0;
            if (v.Find(n, i))
                targets.push_back(i);
            else
                p.AddError("Integrand " + n + " not found among the variables!", item.Pos, item.Len);
        }
        Expect(tkSymbolParCl);
        ItemDefault(item, tkDFLT, true);
        const int32_t n = static_cast<int32_t>(item.Defaults.size());
        for (int32_t k = 0; k < n; ++k)
            item.Defaults[static_cast<std::size_t>(k)]->Resolve(nullptr);
        for (std::size_t k = 0; k < targets.size(); ++k) {
            const auto i = static_cast<std::size_t>(targets[k]);
            double x = n > 0 ? Eval(item.Defaults[std::min(k, static_cast<std::size_t>(n - 1))].get(), item.Pos)
                             : 0.0;
            // The starting value is brought within the limits the variable has, so the integral
            // does not begin outside them.
            if (v.HasIntMin[i] && x < v.IntMin[i])
                x = v.IntMin[i];
            if (v.HasIntMax[i] && x > v.IntMax[i])
                x = v.IntMax[i];
            v.Integrals[i] = x;
            v.IntState[i] = TIntegrate::iDone;
        }
        return;
    }
    const bool ok = ItemHead(item);
    std::vector<int32_t> targets;
    for (const std::string& n : ok ? item.Names : std::vector<std::string>{}) {
        int32_t i = 0;
        if (v.Find(n, i))
            targets.push_back(i);
        else
            p.AddError("Identifier " + n + " undeclared!", item.Pos, item.Len);
    }
    ItemDefault(item, tkDFLT, true);
    const int32_t n = static_cast<int32_t>(item.Defaults.size());
    std::vector<std::shared_ptr<TParserNode>> defaults;
    for (int32_t k = 0; k < n; ++k) {
        item.Defaults[static_cast<std::size_t>(k)]->Resolve(nullptr);
        // Moved into shared ownership, since one default may fill several elements and each of
        // them keeps it for a later refill.
        defaults.push_back(std::move(item.Defaults[static_cast<std::size_t>(k)]));
    }
    for (std::size_t k = 0; k < targets.size(); ++k) {
        const int32_t i = targets[k];
        // The last default serves the elements beyond the list; without any default the pointer is
        // null and FillHistory merely makes the buffer.
        const std::shared_ptr<TParserNode>& shared =
            n > 0 ? defaults[std::min(k, static_cast<std::size_t>(n - 1))] : std::shared_ptr<TParserNode>();
        TParserNode* e = shared.get();
        FillHistory(i, shared, item.Pos);
        // The expression an element was filled from defines its history,
        // also where one serves a whole range, as in the INIT part: HISTVAL
        // of any element reads it.
        if (e) {
            // HistDefs owns its nodes one by one, so each element needs a copy of its own even
            // where one expression served a whole range.
            Node copy = e->Clone();
            if (v.HasHistDef(i)) {
                p.HistDefs.Put(v.HistDefIndex(i), std::move(copy));
            } else {
                p.HistDefs.Add(std::move(copy));
                // Stores the count after adding, so the first definition is recorded as 1 although
                // it sits in slot 0 of the list.
                v.HistDef[static_cast<std::size_t>(i)] = p.HistDefs.Count();
            }
        }
    }
    if (At(tkSymbolComma))
        Advance();
}

// Adapts the model's step to the bounds given. A step of 0.001 with MIN 0.003 gets Decimation 3
// and a SampleDt of 0.003; with MAX 0.00025 it gets SubSteps 4 and a SampleDt of 0.00025. MIN is
// read first, so MAX compares with the step that MIN may have changed.
void TModelsParser::TCompiler::TimestepDeclaration()
{
    Advance();
    TModelStep& step = p.Model.Step();
    const double before = step.SampleDt;
    // The bound, nullopt where it could not be computed (with its message).
    auto value = [&]() {
        const int before = p.Errors.Count();
        Advance();
        Expect(tkSymbolColon);
        const int32_t pos = Cur().Pos;
        Node e = Expression();
        if (e)
            e->Resolve(nullptr);
        return Value(e.get(), pos, before);
    };
    auto ratio = [&](double r, const TToken& at) -> int32_t {
        // The step changes by a whole factor, so the quotient is rounded to the nearest integer. A
        // factor out of range is reported and replaced by 1, which leaves the step as it is.
        const auto k = RoundToInt(r);
        if (!k || *k < 1 || *k > TModelsLimits::kMaxStepRatio) {
            p.AddError("TIMESTEP ratio " + Num(r) + " out of range 1.." + std::to_string(TModelsLimits::kMaxStepRatio) +
                           " at pos " + Pos(at.Pos) + "!",
                       at);
            return 1;
        }
        return static_cast<int32_t>(*k);
    };
    if (At(tkMIN)) {
        const TToken at = Cur();
        const std::optional<double> given = value();
        // A bound that could not be computed keeps the present setting, and the tests on `given`
        // below then leave the step alone.
        const double e = given.value_or(step.MinStep);
        step.MinStep = e;
        if (given && step.SampleDt < e) {
            const int32_t k = ratio(e / step.SampleDt, at);
            step.Decimation = k;
            step.SampleDt = k * step.SampleDt;
        }
    }
    if (At(tkMAx)) {
        const TToken at = Cur();
        const std::optional<double> given = value();
        const double e = given.value_or(step.MaxStep);
        step.MaxStep = e;
        if (given && step.SampleDt > e) {
            const int32_t d = ratio(step.SampleDt / e, at);
            step.SubSteps = d;
            step.SampleDt = step.SampleDt / d;
        }
    }
    // Entered after both bounds are settled, also where only one of them was written, so that the
    // text behind this declaration can use both names.
    p.Constants.Add("MAXSTEP", 0, 0, step.MaxStep);
    p.Constants.Add("MINSTEP", 0, 0, step.MinStep);
    if (step.SampleDt != before)
        UseModelStep();
}

void TModelsParser::TCompiler::UseModelStep()
{
    // From here on one step of the model is SampleDt, not the network's: the
    // integrals, derivatives and the word TIMESTEP of the statements take it,
    // and the histories declared so far are spaced by it.
    const double dt = p.Model.Step().SampleDt;
    // Constant 0 is TIMESTEP; Operand copies it into the tree as a number, so it must be right
    // before the statements are read.
    p.Constants.SetValue(0, dt);
    TVariables& v = p.Variables;
    for (int32_t i = 0; i < v.Count; ++i) {
        TRingBuffer* h = v.GetHistory(i);
        if (!h)
            continue;
        // Values filled from an expression may depend on T, and the times of the cells move with
        // the step, so they are computed again. Other histories keep their samples and just get
        // the new spacing.
        if (fills_.count(i))
            ResizeHistory(i, h->Size, dt);
        else
            h->Dt = dt;
    }
}

// Reads any number of CELLS entries. With DFLT the count applies to all histories so far and to
// those made later; with a list of names in parentheses it applies to these variables alone, and
// creates a history where one is lacking.
void TModelsParser::TCompiler::DelayCells()
{
    Advance();
    TVariables& v = p.Variables;
    while (At(tkCELLS)) {
        Advance();
        if (At(tkDFLT)) {
            const TToken at = Cur();
            const int before = p.Errors.Count();
            Advance();
            Expect(tkSymbolColon);
            const int32_t from = Cur().Pos;
            Node e = Expression();
            if (e)
                e->Resolve(&p.Constants);
            const std::optional<double> x = Value(e.get(), from, before);
            // The expression has been read already, so going on with the next CELLS entry loses no
            // tokens.
            if (!x)
                continue;
            const auto n = RoundToInt(*x);
            // All present histories are about to get the same size, so the new total is simply
            // this number times the cells: 4 histories of 500 cells make 2000. The old sizes do
            // not matter here.
            int64_t histories = 0;
            for (int32_t i = 0; i < v.Count; ++i)
                histories += v.GetHistory(i) ? 1 : 0;
            // A count that does not fit an integer becomes -1, which the range test refuses along
            // with the other bad values.
            const int64_t cells = n.value_or(-1);
            if (cells < 1 || cells > TModelsLimits::kMaxHistoryCells) {
                CellsMessage(n ? std::to_string(*n) : std::string("?"), at);
                continue;
            }
            if (cells * histories > TModelsLimits::kMaxHistoryCells) {
                p.AddError("Number of history cells " + std::to_string(cells) + " makes " +
                               std::to_string(cells * histories) + " cells in all " + std::to_string(histories) +
                               " histories of the model, above " + std::to_string(TModelsLimits::kMaxHistoryCells) +
                               " at pos " + Pos(at.Pos) + "!",
                           at);
                continue;
            }
            // FillHistory also takes this size for histories it creates from here on.
            p.DefaultCells = static_cast<int32_t>(cells);
            for (int32_t i = 0; i < v.Count; ++i)
                if (TRingBuffer* h = v.GetHistory(i))
                    ResizeHistory(i, p.DefaultCells, h->Dt);
        } else if (At(tkSymbolParOp)) {
            Advance();
            // The count stands behind the list, so the items are collected first. The flag marks
            // those whose head failed; they have their message and are passed over below.
            std::vector<std::pair<TItem, bool>> items;
            while (At(tkIdentifier)) {
                TItem item;
                const bool ok = ItemHead(item);
                items.emplace_back(std::move(item), ok);
                if (At(tkSymbolComma))
                    Advance();
            }
            Expect(tkSymbolParCl);
            const TToken at = Cur();
            const int before = p.Errors.Count();
            Expect(tkSymbolColon);
            const int32_t from = Cur().Pos;
            Node e = Expression();
            if (e)
                e->Resolve(nullptr);
            const std::optional<double> given = Value(e.get(), from, before);
            if (!given)
                continue;
            const double x = *given;
            // Rounded up, so that a fraction of a cell gets a whole one: 10.2 becomes 11.
            const auto n = RoundToInt(std::ceil(x));
            const int64_t cells = n.value_or(-1);
            if (!n) {
                CellsMessage(Num(x), at);
                continue;
            }
            // Checks the range of the count once for the whole list; what each variable adds to
            // the total is checked one by one below.
            if (!CheckCells(cells, 0, at))
                continue;
            const double dt = p.Model.Step().SampleDt;
            for (auto& [item, ok] : items) {
                if (!ok)
                    continue;
                const bool plain = item.Names.size() == 1 && item.Names[0] == item.Name;
                for (const std::string& name : item.Names) {
                    int32_t i = 0;
                    if (!v.Find(name, i)) {
                        p.AddError(std::string("Variable \"") + name + "\" " + (plain ? "not found" : "undeclared") +
                                       ", pos " + Pos(item.Pos) + "!",
                                   item.Pos, item.Len);
                        continue;
                    }
                    TRingBuffer* h = v.GetHistory(i);
                    // Only the difference counts, and it is negative when a history shrinks: from
                    // 50 to 20 cells gives -30. The total is summed anew at each check and so
                    // includes the histories resized before this one.
                    const int64_t extra = cells - (h ? h->Size : 0);
                    if (!CheckCells(cells, extra, at))
                        return;
                    if (h) {
                        ResizeHistory(i, static_cast<int32_t>(cells), dt);
                    } else {
                        v.SetHistory(i, std::make_unique<TRingBuffer>(static_cast<int32_t>(cells), dt));
                    }
                }
            }
        } else {
            Expect(tkSymbolParOp);
            return;
        }
    }
}

// Reads either a point list or a function with parameters and an expression. Both end up in
// LocalFunctions, and an expression further down the declarations can call them by name.
void TModelsParser::TCompiler::FunctionDeclaration()
{
    Advance();
    const TToken name = Cur();
    if (!At(tkIdentifier) && !At(tkStdFunc)) {
        Expect(tkIdentifier);
        return;
    }
    Advance();
    if (At(tkPOINTLIST)) {
        Advance();
        auto f = std::make_unique<TParserLclFuncNode>(&p, name.Pos, tkLclFunc, -1, name.Text, 0.0,
                                                      TNodeKind::nkPointList);
        while (At(tkSymbolParOp)) {
            Advance();
            Node x = Expression();
            Expect(tkSymbolComma);
            Node y = Expression();
            Expect(tkSymbolParCl);
            // A point is added whole or not at all. The list drops null nodes, so a half point
            // would shift all later children, in which x stands at even and y at odd places: (0,
            // 1) (2, 5) is stored as 0, 1, 2, 5.
            if (!x || !y)
                break;
            f->Children.Add(std::move(x));
            f->Children.Add(std::move(y));
        }
        if (f->Children.Count() == 0)
            p.AddError("Point list " + name.Text + " has no points at pos " + Pos(name.Pos) + "!", name);
        f->Resolve(nullptr);
        p.AddLocalFunction(std::move(f));
        return;
    }
    auto f = std::make_unique<TParserLclFuncNode>(&p, name.Pos, tkLclFunc, -1, name.Text, 0.0,
                                                  TNodeKind::nkLocalDef);
    Expect(tkSymbolParOp);
    // Parameters go into a table owned by the function, and Resolve below binds the body against
    // that table. Their number is what ArgumentCount compares calls with.
    while (At(tkIdentifier)) {
        f->Params.Add(Cur().Text, 0, 0, 0.0);
        Advance();
        if (At(tkSymbolComma))
            Advance();
    }
    Expect(tkSymbolParCl);
    Expect(tkAssign);
    f->Children.Add(Expression());
    // Bound before it is listed, so that a body cannot call itself.
    f->Resolve(&f->Params);
    p.AddLocalFunction(std::move(f));
}

// ---------------------------------------------------------------- statements

void TModelsParser::TCompiler::Statements(TParserNodeList& list, const TTokenKinds& stop)
{
    // ENDEXEC and the end of the text stop every list, whatever closing word was asked for, so a
    // block that is not closed cannot run past the last token.
    while (!stop.Contains(Kind()) && !At(tkENDEXEC) && !At(tkEnd)) {
        const int32_t before = p.Cursor;
        // A statement that could not be read is null and is not appended, so the indices of the
        // others have no gaps.
        list.Add(Statement());
        if (p.Cursor == before && !stop.Contains(Kind()) && !At(tkENDEXEC) && !At(tkEnd)) {
            // A statement that read nothing: step over its first token.
            Advance();
        }
    }
}

// Chooses the reader by the first token alone. The guard counts blocks nested in blocks, because
// each inner statement comes through here again.
Node TModelsParser::TCompiler::Statement()
{
    TGuard guard(*this, Cur().Pos);
    const TToken& t = Cur();
    switch (t.Kind) {
    case tkIdentifier: return Assignment();
    case tkIntegral: return IntegralTarget();
    case tkIF: return IfStatement();
    case tkFOR: return ForStatement();
    case tkWHILE: return WhileStatement();
    case tkDO: return DoStatement();
    case tkREDO: {
        Node n = MakeNode(t, TNodeKind::nkREDO);
        // The message does not stop the reading; the node is made as usual.
        if (doDepth_ == 0)
            p.AddError("REDO outside DO at pos " + Pos(t.Pos) + "!", t);
        Advance();
        return n;
    }
    case tkCOMBINE: return CombineStatement();
    case tkStdFunc:
        // The statement-only functions have to be picked out before Call, which would report them
        // as unknown.
        if (t.Index == fnHISTDEF)
            return HistDefStatement();
        if (t.Index >= fnLAPLACE && t.Index <= fnCZFUN)
            return TransferFunction();
        if (t.Index == fnDIFFEQ || t.Index == fnCDIFFEQ)
            return DiffEq();
        return Call();
    case tkLclFunc: return Call();
    case tkForeign: return Foreign();
    default:
        p.AddError("Unknown statement \"" + t.Text + "\" at pos " + Pos(t.Pos) + "!", t);
        Advance();
        return nullptr;
    }
}

// Reads an optional index or range behind a target into the slots first and first + 1. Both slots
// exist afterwards and stay null for what was not written, so X fills none, X[2] the first and
// X[2..4] both. Callers derive HasIndex and HasRange from that.
void TModelsParser::TCompiler::TargetIndex(TParserNode& node, int32_t first)
{
    node.Children.SetCount(std::max(node.Children.Count(), first + 2));
    if (!At(tkSymbolBrackOp))
        return;
    Advance();
    node.Children.Put(first, Expression());
    if (At(tkSymbolDotDot)) {
        Advance();
        node.Children.Put(first + 1, Expression());
    }
    Expect(tkSymbolBrackCl);
}

Node TModelsParser::TCompiler::Assignment()
{
    const TToken t = Cur();
    // The model's time is the run's: T, ENDTIME and PREVTIME are read only.
    if (t.Index >= 0 && t.Index <= 2 && (t.Text == "T" || t.Text == "ENDTIME" || t.Text == "PREVTIME"))
        p.AddError("Variable " + t.Text + " cannot be assigned at pos " + Pos(t.Pos) + "!", t);
    // The children have fixed places: 0 the source, 1 the index, 2 the end of the range, 3 the
    // minimum and 4 the maximum.
    auto a = std::make_unique<TParserAssignNode>(&p, t.Pos, t.Kind, t.Index, t.Text, 0.0, TNodeKind::nkAssign);
    a->SetValueCount(t.Count);
    Advance();
    a->Children.SetCount(1);
    TargetIndex(*a, 1);
    a->HasIndex = a->Child(1) != nullptr;
    a->HasRange = a->Child(2) != nullptr;
    Expect(tkAssign);
    // INTEGRAL, SUM and DERIVPOL are recognised only directly behind the assignment sign, as
    // Operand does not know them. They return at once and so take no static limits.
    switch (Kind()) {
    case tkIntegral: a->Children.Put(0, IntegralOperand()); return a;
    case tkSum: a->Children.Put(0, SumOperand()); return a;
    case tkDerivpol: a->Children.Put(0, DerivpolOperand()); return a;
    default: a->Children.Put(0, Expression()); break;
    }
    // An array of values written into a count of elements it does not
    // fill: the rest would be dropped, or the last repeated, unseen.
    if (const TParserNode* src = a->Child(0); src && src->NodeKind == TNodeKind::nkArray && !a->HasRange) {
        // With X declared as 1..3, X := [1, 2] compares 2 values with 3 elements and is reported.
        // One value in brackets may go to any number of elements. Targets with a range are left
        // out, because their bounds are expressions.
        const int32_t values = src->Children.Count(), elements = a->HasIndex ? 1 : std::max(t.Count, 1);
        if (values > 1 && values != elements)
            p.AddError("Assignment of " + std::to_string(values) + " values to " + std::to_string(elements) +
                           (elements == 1 ? " element" : " elements") + " of " + t.Text.substr(0, t.Text.find('[')) +
                           " at pos " + Pos(t.Pos) + "!",
                       t);
    }
    if (At(tkSymbolBraceOp)) {
        Limits(*a, false);
        // TargetIndex left three children, so Limits put its pair into the slots 3 and 4.
        a->HasMin = a->Child(3) != nullptr;
        a->HasMax = a->Child(4) != nullptr;
    }
    return a;
}

Node TModelsParser::TCompiler::IntegralTarget()
{
    const TToken head = Cur();
    Advance();
    Expect(tkSymbolParOp);
    const TToken t = Cur();
    Expect(tkIdentifier);
    // An assignment to an integral is an ordinary assign node told apart by the token kind
    // tkIntegral, not by its node kind.
    auto a = std::make_unique<TParserAssignNode>(&p, t.Pos, tkIntegral, t.Index, t.Text, 0.0, TNodeKind::nkAssign);
    a->SetValueCount(t.Count);
    a->Children.SetCount(1);
    TargetIndex(*a, 1);
    a->HasIndex = a->Child(1) != nullptr;
    a->HasRange = a->Child(2) != nullptr;
    Expect(tkSymbolParCl);
    // Marks every element of the variable, even if one is picked by an index, since the index is
    // an expression not evaluated here. The test on the range passes over a name without a valid
    // table index.
    for (int32_t k = 0; k < t.Count; ++k)
        if (t.Index + k >= 0 && t.Index + k < p.Variables.Count)
            p.Variables.SetIntegrated(t.Index + k, true);
    Expect(tkAssign);
    a->Children.Put(0, Expression());
    if (At(tkSymbolBraceOp)) {
        Limits(*a, false);
        a->HasMin = a->Child(3) != nullptr;
        a->HasMax = a->Child(4) != nullptr;
    }
    (void)head;
    return a;
}

Node TModelsParser::TCompiler::HistDefStatement()
{
    Advance();
    Expect(tkSymbolParOp);
    const TToken t = Cur();
    Expect(tkIdentifier);
    // Child 0 is the expression, 1 and 2 the index and the end of the range; HistoryCycles depends
    // on these places.
    Node h = MakeNode(t, TNodeKind::nkHistDef);
    h->SetValueCount(t.Count);
    h->Children.SetCount(1);
    TargetIndex(*h, 1);
    Expect(tkSymbolParCl);
    Expect(tkAssign);
    h->Children.Put(0, Expression());
    return h;
}

// Turns the history items behind ENDINIT into statements in front of ExecStart instead of
// evaluating them here, unlike HistoryItem in the declarations. They can therefore use what the
// INIT statements computed.
void TModelsParser::TCompiler::InitHistory()
{
    while (!At(tkEXEC) && !At(tkENDEXEC) && !At(tkEnd)) {
        TGuard guard(*this, Cur().Pos);
        const int32_t before = p.Cursor;
        if (At(tkHISTORY))
            Advance();
        if (At(tkIntegral)) {
            Advance();
            Expect(tkSymbolParOp);
            const TToken t = Cur();
            Expect(tkIdentifier);
            // The DFLT expression of an INTEGRAL item becomes the source of an assign node with
            // token kind tkIntegral.
            auto a = std::make_unique<TParserAssignNode>(&p, t.Pos, tkIntegral, t.Index, t.Text, 0.0,
                                                         TNodeKind::nkAssign);
            a->SetValueCount(t.Count);
            a->Children.SetCount(1);
            TargetIndex(*a, 1);
            Expect(tkSymbolParCl);
            for (int32_t k = 0; k < t.Count; ++k)
                if (t.Index + k >= 0 && t.Index + k < p.Variables.Count)
                    p.Variables.SetIntegrated(t.Index + k, true);
            Expect(tkSymbolBraceOp);
            Expect(tkDFLT);
            Expect(tkSymbolColon);
            a->Children.Put(0, Expression());
            Expect(tkSymbolBraceCl);
            p.Statements.Add(std::move(a));
        } else if (At(tkIdentifier)) {
            const TToken t = Cur();
            Advance();
            Node h = MakeNode(t, TNodeKind::nkHistDef);
            h->SetValueCount(t.Count);
            h->Children.SetCount(1);
            TargetIndex(*h, 1);
            Expect(tkSymbolBraceOp);
            Expect(tkDFLT);
            Expect(tkSymbolColon);
            h->Children.Put(0, Expression());
            Expect(tkSymbolBraceCl);
            p.Statements.Add(std::move(h));
        } else {
            Unexpected();
            // If HISTORY was just read, the cursor has moved and the token behind it is looked at
            // again; otherwise the token is stepped over, so that each round makes progress.
            if (p.Cursor == before)
                Advance();
        }
    }
}

// Reads { min: a max: b }, or dmin and dmax when dynamic, and appends two children for them. A
// limit that was not written stays null. The two words may come in either order, and a word given
// twice keeps its second expression.
void TModelsParser::TCompiler::Limits(TParserNode& node, bool dynamic)
{
    const TTokenKind lowWord = dynamic ? tkDMIN : tkMIN;
    const TTokenKind highWord = dynamic ? tkDMAX : tkMAx;
    Advance();
    // The place of the pair depends on how many children the caller has set up: 3 and 4 for
    // assignments and transfer functions, 1 and 2 for an integral operand.
    const int32_t base = node.Children.Count();
    node.Children.SetCount(base + 2);
    bool any = false;
    for (int k = 0; k < 2; ++k) {
        const TTokenKind w = Kind();
        if (w != lowWord && w != highWord)
            break;
        Advance();
        Expect(tkSymbolColon);
        node.Children.Put(w == lowWord ? base : base + 1, Expression());
        any = true;
    }
    if (!any)
        p.AddError(dynamic ? "Dynamic limits expected dmin: and/or dmax: " : "Static limits expected min: and/or max: ",
                   Cur());
    // After a message everything up to the closing brace is skipped, so that the remains of a
    // faulty limit are not read as statements.
    if (!At(tkSymbolBraceCl)) {
        Expect(tkSymbolBraceCl);
        // Go on behind the braces.
        while (!At(tkSymbolBraceCl) && !At(tkENDEXEC) && !At(tkENDINIT))
            Advance();
    }
    if (At(tkSymbolBraceCl))
        Advance();
}

// Reads terms such as 3|S0 + 2|S2, where the number behind the letter is the power, and stores
// each coefficient in the slot of its power. This example gives the children 3, null, 2. A power
// written twice keeps the later coefficient.
Node TModelsParser::TCompiler::Polynomial(char letter)
{
    const TToken head = Cur();
    Node poly = MakeNode(head, TNodeKind::nkPolynomial);
    // The head token belongs to the first coefficient or the parenthesis, so its text and index
    // say nothing about the polynomial.
    poly->Name.clear();
    poly->Index = -1;
    const bool paren = At(tkSymbolParOp);
    if (paren)
        Advance();
    for (;;) {
        // Unary takes the sign of a term along with it: in 1|S0 - 2|S1 the second coefficient is
        // read as -2. It also stops before a division sign, which TransferFunction needs between
        // its two polynomials.
        Node coef = Unary();
        Expect(tkSymbolPipe);
        const TToken term = Cur();
        if (At(tkIdentifier))
            Advance();
        const bool ok = term.Kind == tkIdentifier && !term.Text.empty() && term.Text[0] == letter;
        if (!ok) {
            p.AddError(std::string("Operator character \"") + letter + "\" expected but \"" + term.Text +
                           "\" found at pos " + Pos(term.Pos) + "!",
                       term);
        } else {
            const std::string digits = term.Text.substr(1);
            bool number = !digits.empty();
            for (char c : digits)
                number = number && c >= '0' && c <= '9';
            // More than four digits count as too high without being converted, because std::stoi
            // throws when the number does not fit an int.
            const int32_t power =
                number ? (digits.size() > 4 ? TModelsLimits::kMaxPower + 1 : std::stoi(digits)) : -1;
            if (!number) {
                p.AddError("Invalid character \"" + term.Text + "\" at pos " + Pos(term.Pos) + "!", term);
            } else if (power > TModelsLimits::kMaxPower) {
                p.AddError("Power " + term.Text + " above " + std::to_string(TModelsLimits::kMaxPower) + " at pos " +
                               Pos(term.Pos) + "!",
                           term);
            } else {
                poly->Children.Put(power, std::move(coef));
            }
        }
        // The sign is looked at but not consumed; the next round reads it as part of the
        // coefficient.
        if (!At(tkAdd) && !At(tkSub))
            break;
    }
    if (paren)
        Expect(tkSymbolParCl);
    return poly;
}

// Reads output / input in parentheses, optional dynamic limits, and numerator / denominator. The
// children are 0 the output's index, 1 the input variable, 2 its index, 3 and 4 the limits; the
// polynomials are kept apart, numerator first.
Node TModelsParser::TCompiler::TransferFunction()
{
    const TToken head = Cur();
    const bool z = head.Index == fnZFUN || head.Index == fnCZFUN;
    Advance();
    Expect(tkSymbolParOp);
    const TToken out = Cur();
    Expect(tkIdentifier);
    auto lp = std::make_unique<TParserLaplaceNode>(&p, head.Pos, head.Kind, out.Index, out.Text, 0.0,
                                                   TNodeKind::nkLaplace);
    lp->Func = static_cast<uint8_t>(head.Index);
    lp->Children.SetCount(3);
    if (At(tkSymbolBrackOp)) {
        Advance();
        lp->Children.Put(0, Expression());
        Expect(tkSymbolBrackCl);
    }
    Expect(tkDiv);
    if (At(tkIdentifier)) {
        lp->Children.Put(1, MakeNode(Cur(), TNodeKind::nkVariable));
        Advance();
        if (At(tkSymbolBrackOp)) {
            Advance();
            lp->Children.Put(2, Expression());
            Expect(tkSymbolBrackCl);
        }
    } else {
        Expect(tkIdentifier);
    }
    Expect(tkSymbolParCl);
    // Either branch leaves five children, so the limits can be looked up at fixed places.
    if (At(tkSymbolBraceOp))
        Limits(*lp, true);
    else
        lp->Children.SetCount(5);
    Expect(tkAssign);
    const char letter = z ? 'Z' : 'S';
    lp->Polynomials.Add(Polynomial(letter));
    Expect(tkDiv);
    lp->Polynomials.Add(Polynomial(letter));
    if (At(tkSymbolBraceOp))
        p.AddError("Static limits not allowed for laplace, but { found as pos. " + Pos(Cur().Pos) + "!", Cur());
    lp->Size = 0;
    // The longer coefficient list decides, which is the highest power plus one: a numerator in S0
    // and a denominator up to S2 have 1 and 3 slots and give 3.
    for (int32_t i = 0; i < lp->Polynomials.Count(); ++i)
        if (const TParserNode* poly = lp->Polynomials.Items(i))
            lp->Size = std::max(lp->Size, poly->Children.Count());
    return lp;
}

Node TModelsParser::TCompiler::DiffEq()
{
    const TToken head = Cur();
    Advance();
    // The denominator stands in front of the output in the text, so it is held here until the node
    // exists and the numerator has been added before it.
    Node den = Polynomial('D');
    Expect(tkSymbolPipe);
    const TToken out = Cur();
    Expect(tkIdentifier);
    auto lp = std::make_unique<TParserLaplaceNode>(&p, head.Pos, head.Kind, out.Index, out.Text, 0.0,
                                                   TNodeKind::nkLaplace);
    // a(D)·y = x: a transfer function with numerator 1.
    lp->Func = static_cast<uint8_t>(head.Index == fnDIFFEQ ? fnLAPLACE : fnCLAPLACE);
    lp->Children.SetCount(3);
    if (At(tkSymbolBrackOp)) {
        Advance();
        lp->Children.Put(0, Expression());
        Expect(tkSymbolBrackCl);
    }
    if (At(tkSymbolBraceOp))
        Limits(*lp, true);
    else
        lp->Children.SetCount(5);
    Expect(tkAssign);
    if (At(tkIdentifier)) {
        lp->Children.Put(1, MakeNode(Cur(), TNodeKind::nkVariable));
        Advance();
        if (At(tkSymbolBrackOp)) {
            Advance();
            lp->Children.Put(2, Expression());
            Expect(tkSymbolBrackCl);
        }
    } else {
        Expect(tkIdentifier);
    }
    TToken one = head;
    one.Text = "1";
    one.Kind = tkNumberDec;
    // The numerator is a polynomial with the single coefficient 1 at power 0, made up from the
    // head token so that its nodes have a position.
    Node num = MakeNode(head, TNodeKind::nkPolynomial);
    num->Name.clear();
    num->Children.Add(MakeNode(one, TNodeKind::nkNumber, 1.0));
    lp->Polynomials.Add(std::move(num));
    // Has to be read before the denominator is moved into the list.
    lp->Size = std::max(1, den->Children.Count());
    lp->Polynomials.Add(std::move(den));
    return lp;
}

Node TModelsParser::TCompiler::IfStatement()
{
    const TToken t = Cur();
    auto n = std::make_unique<TParserIFNode>(&p, t.Pos, t.Kind, -1, t.Text, 0.0, TNodeKind::nkIF);
    Advance();
    // Put keeps slot 0 for the condition even if it could not be read. Add would drop the null,
    // and the first statement would then take the place of the condition. The ELSIF lists follow
    // the same layout.
    n->Children.Put(0, Expression());
    Expect(tkTHEN);
    const TTokenKinds stop{tkELSIF, tkELSE, tkENDIF};
    Statements(n->Children, stop);
    while (At(tkELSIF)) {
        Advance();
        n->SetElsifCount(n->ElsifCount + 1);
        // The list just made is the last one; its slot 0 is the condition and the statements
        // follow from 1.
        TParserNodeList& list = *n->ElsifLists.back();
        list.Put(0, Expression());
        Expect(tkTHEN);
        Statements(list, stop);
    }
    if (At(tkELSE)) {
        Advance();
        Statements(n->ElseList, stop);
    }
    Expect(tkENDIF);
    return n;
}

// The children are 0 the loop variable, 1 the start, 2 the end, 3 the step, and from 4 on the
// statements.
Node TModelsParser::TCompiler::ForStatement()
{
    const TToken t = Cur();
    Node n = MakeNode(t, TNodeKind::nkFOR);
    n->Index = -1;
    Advance();
    if (!At(tkIdentifier)) {
        p.AddError("Variable expected but \"" + Cur().Text + "\" found at pos " + Pos(Cur().Pos) + "!", Cur());
        return n;
    }
    n->Children.Add(MakeNode(Cur(), TNodeKind::nkVariable));
    Advance();
    Expect(tkAssign);
    n->Children.Put(1, Expression());
    Expect(tkTO);
    n->Children.Put(2, Expression());
    // Reserves the slot of the step before any statement is appended; it stays null without BY.
    n->Children.SetCount(4);
    if (At(tkBY)) {
        Advance();
        n->Children.Put(3, Expression());
    }
    Expect(tkDO);
    Statements(n->Children, {tkENDFOR});
    Expect(tkENDFOR);
    return n;
}

Node TModelsParser::TCompiler::WhileStatement()
{
    const TToken t = Cur();
    Node n = MakeNode(t, TNodeKind::nkWHILE);
    n->Index = -1;
    Advance();
    // Slot 0 stays reserved for the condition, as in an IF, and the statements follow from 1.
    n->Children.Put(0, Expression());
    Expect(tkDO);
    Statements(n->Children, {tkENDWHILE});
    Expect(tkENDWHILE);
    return n;
}

Node TModelsParser::TCompiler::DoStatement()
{
    const TToken t = Cur();
    Node n = MakeNode(t, TNodeKind::nkDO);
    n->Index = -1;
    Advance();
    // Counts open DO blocks for the check on REDO. FOR and WHILE do not count, but a REDO in a
    // loop inside a DO block passes. The statements of DO begin at child 0, as there is no
    // condition.
    ++doDepth_;
    Statements(n->Children, {tkENDDO});
    --doDepth_;
    Expect(tkENDDO);
    return n;
}

Node TModelsParser::TCompiler::CombineStatement()
{
    const TToken t = Cur();
    auto n = std::make_unique<TParserCombineNode>(&p, t.Pos, t.Kind, -1, std::string(), 0.0, TNodeKind::nkCOMBINE);
    Advance();
    if (At(tkITERATE)) {
        Advance();
        n->NoIterate = false;
        if (At(tkSymbolBraceOp)) {
            Advance();
            if (At(tkNumberDec)) {
                const auto k = RoundToInt(Cur().Value);
                // A number that does not fit gives 0, the same as no number at all; NoIterate
                // tells whether ITERATE was written.
                n->Iterations = k && *k >= 0 && *k <= INT32_MAX ? static_cast<int32_t>(*k) : 0;
                Advance();
            }
            Expect(tkSymbolBraceCl);
        }
    }
    Expect(tkAS);
    n->Name = Cur().Text;
    Expect(tkIdentifier);
    Statements(n->Children, {tkENDCOMBINE});
    Expect(tkENDCOMBINE);
    return n;
}

// ---------------------------------------------------------------- expressions

// The operands of one precedence level joined by its operators, read in a
// loop: one operator makes a binary node, more make one chain node, so a
// long generated sum, product or condition nests nothing. Levels 1 (OR) and
// 2 (AND) group to the right, 4 (+ -), 5 (* /) and 6 (** MOD) to the left.
Node TModelsParser::TCompiler::Level(int level)
{
    // Level 3 is missing here because comparisons do not chain: level 2 takes its operands from
    // Compare, which goes on at level 4. The default stands for level 6.
    auto isOp = [level](TTokenKind k) {
        switch (level) {
        case 1: return k == tkOR;
        case 2: return k == tkAND;
        case 4: return k == tkAdd || k == tkSub;
        case 5: return k == tkMul || k == tkDiv;
        default: return k == tkPow || k == tkMOD;
        }
    };
    auto next = [&]() {
        switch (level) {
        case 1: return Level(2);
        case 2: return Compare();
        case 6: return Unary();
        default: return Level(level + 1);
        }
    };
    Node first = next();
    if (!first || !isOp(Kind()))
        return first;
    std::vector<Node> operands;
    std::vector<TToken> ops;
    operands.push_back(std::move(first));
    while (isOp(Kind())) {
        const TToken op = Cur();
        Node right;
        try {
            Advance();
            right = next();
        } catch (const EEndOfScript&) {
            Unexpected();
            break;
        }
        // The operator is dropped with its missing operand, so there is one operator fewer than
        // operands, as Ops requires.
        if (!right)
            break;
        ops.push_back(op);
        operands.push_back(std::move(right));
    }
    if (operands.size() == 1)
        return std::move(operands.front());
    // a + b becomes a binary node whose token is the operator; a + b - c becomes one chain with
    // three children and Ops holding + and -.
    Node node = MakeNode(ops.front(), operands.size() == 2 ? TNodeKind::nkBinary : TNodeKind::nkChain);
    if (operands.size() > 2) {
        node->RightToLeft = level <= 2;
        node->Ops.reserve(ops.size());
        for (const TToken& op : ops)
            node->Ops.push_back(op.Kind);
    }
    for (Node& operand : operands)
        node->Children.Add(std::move(operand));
    return node;
}

// Takes at most one comparison: in a < b < c the second sign is left to the caller, which has no
// use for it and reports it. If the right side is missing, the left one is returned alone.
Node TModelsParser::TCompiler::Compare()
{
    Node left = Level(4);
    if (!left)
        return left;
    switch (Kind()) {
    case tkEQ:
    case tkLT:
    case tkGT:
    case tkLTE:
    case tkGTE:
    case tkNEQ: break;
    default: return left;
    }
    Node op = MakeNode(Cur(), TNodeKind::nkBinary);
    Advance();
    Node right = Level(4);
    if (!right)
        return left;
    op->Children.Add(std::move(left));
    op->Children.Add(std::move(right));
    return op;
}

// Signs and NOT bind tighter than every binary operator, because level 6 takes its operands from
// here: -a ** 2 is (-a) ** 2, and NOT a = b compares NOT a with b. A plus leaves no node. The
// guard is needed since a row of signs calls this method once for each.
Node TModelsParser::TCompiler::Unary()
{
    if (!At(tkAdd) && !At(tkSub) && !At(tkNOT))
        return Operand();
    TGuard guard(*this, Cur().Pos);
    if (At(tkAdd)) {
        Advance();
        return Unary();
    }
    if (At(tkSub) || At(tkNOT)) {
        Node op = MakeNode(Cur(), TNodeKind::nkUnary);
        Advance();
        Node operand = Unary();
        if (!operand)
            return nullptr;
        op->Children.Add(std::move(operand));
        return op;
    }
    return Operand();
}

// Child 0 is the index and child 1 the end of a range; a variable without brackets has no
// children, which HistvalReads takes as the whole variable.
Node TModelsParser::TCompiler::Variable()
{
    const TToken& t = Cur();
    Node v = MakeNode(t, TNodeKind::nkVariable);
    v->SetValueCount(t.Count);
    Advance();
    if (At(tkSymbolBrackOp)) {
        TGuard guard(*this, Cur().Pos);
        Advance();
        v->Children.Add(Expression());
        if (At(tkSymbolDotDot)) {
            Advance();
            v->Children.SetCount(1);
            v->Children.Put(1, Expression());
        }
        Expect(tkSymbolBrackCl);
    }
    return v;
}

Node TModelsParser::TCompiler::Operand()
{
    const TToken& t = Cur();
    switch (t.Kind) {
    case tkNumberDec: {
        Node n = MakeNode(t, TNodeKind::nkNumber, t.Value);
        n->Index = -1;
        Advance();
        return n;
    }
    case tkTIMESTEP: {
        // TIMESTEP becomes a plain number at this moment, so a change of constant 0 afterwards
        // would not reach the trees already read.
        Node n = MakeNode(t, TNodeKind::nkNumber, p.Constants.GetValue(0));
        n->Index = -1;
        Advance();
        return n;
    }
    case tkIdentifier:
    case tkConstVar: return Variable();
    case tkSymbolParOp: {
        TGuard guard(*this, t.Pos);
        Advance();
        Node e = Expression();
        Expect(tkSymbolParCl);
        return e;
    }
    case tkSymbolBrackOp: {
        TGuard guard(*this, t.Pos);
        Node a = MakeNode(t, TNodeKind::nkArray);
        a->Index = -1;
        Advance();
        while (!At(tkSymbolBrackCl)) {
            Node e = Expression();
            if (!e)
                break;
            a->Children.Add(std::move(e));
            if (At(tkSymbolComma))
                Advance();
        }
        Expect(tkSymbolBrackCl);
        // An empty pair of brackets still gets one element, as a node's value must not be empty.
        a->SetValueCount(std::max(1, a->Children.Count()));
        return a;
    }
    case tkText: {
        // Texts are arguments of WRITE, WRITE1 and WRITE2 (read there) and
        // names in FOREIGN; anywhere else a number is wanted.
        p.AddError("Text \"" + t.Text + "\" where a number is expected at pos " + Pos(t.Pos) + "!", t);
        // A zero takes the place of the text, so that the expression around it stays complete and
        // gives no second message.
        Node n = MakeNode(t, TNodeKind::nkNumber, 0.0);
        n->Index = -1;
        Advance();
        return n;
    }
    case tkStdFunc:
    case tkLclFunc: return Call();
    case tkForeign: return Foreign();
    // The token is not consumed. Callers have to treat null as the end of what they read, and
    // Statements steps on if nothing was read at all.
    default: Unexpected(); return nullptr;
    }
}

void TModelsParser::TCompiler::Arguments(TParserNode& node, bool historyFunction, bool texts)
{
    TGuard guard(*this, Cur().Pos);
    Expect(tkSymbolParOp);
    bool first = true;
    while (!At(tkSymbolParCl)) {
        Node e;
        if (texts && At(tkText)) {
            e = MakeNode(Cur(), TNodeKind::nkText);
            e->Index = -1;
            Advance();
        } else if (first && historyFunction) {
            // History functions work on the stored samples of a variable, so an expression has
            // nothing they could look up.
            if (!At(tkIdentifier)) {
                p.AddError("Identifier required, " + Cur().Text + " found!", Cur());
                break;
            }
            e = Variable();
        } else {
            e = Expression();
        }
        first = false;
        if (!e)
            break;
        // Only arguments that were read are added, so the number of children is the number given,
        // which Call passes to ArgumentCount. Commas between them are optional.
        node.Children.Add(std::move(e));
        if (At(tkSymbolComma))
            Advance();
    }
    Expect(tkSymbolParCl);
}

Node TModelsParser::TCompiler::Call()
{
    const TToken t = Cur();
    TNodeKind kind = t.Kind == tkLclFunc ? TNodeKind::nkLocalCall : TNodeKind::nkFunction;
    if (t.Kind == tkStdFunc && t.Index < 0) {
        // In the declaration part: a built-in or an earlier local function.
        if (p.Functions.Find(t.Text) < 0)
            kind = TNodeKind::nkLocalCall;
    }
    Node n = MakeNode(t, kind);
    Advance();
    // RANDOM may stand without parentheses; it then has no arguments and skips the check of their
    // number.
    if (t.Text == "RANDOM" && kind == TNodeKind::nkFunction && !At(tkSymbolParOp))
        return n;
    // Local calls get -1, which makes the tests for history functions and texts below fail for
    // them.
    const int32_t f = kind == TNodeKind::nkFunction ? (t.Index >= 0 ? t.Index : p.Functions.Find(t.Text)) : -1;
    const int32_t before = p.Errors.Count();
    Arguments(*n, IsHistoryFunction(f), f == fnWRITE || f == fnWRITE1 || f == fnWRITE2);
    // Refused only after the arguments are read, so that the cursor is behind the call and the
    // rest of the expression can be read.
    if (kind == TNodeKind::nkFunction && IsStatementOnly(f)) {
        p.AddError("Unknown function \"" + t.Text + "\" at pos " + Pos(t.Pos) + "!", t);
        return nullptr;
    }
    // A call with another count of arguments than its function takes is
    // refused: a missing one would read 0, and a surplus would make no call
    // at all or be dropped unseen.
    if (p.Errors.Count() == before)
        ArgumentCount(t, kind, f, n->Children.Count());
    return n;
}

void TModelsParser::TCompiler::ArgumentCount(const TToken& t, TNodeKind kind, int32_t f, int32_t given)
{
    // A maximum of -1 means no upper limit. A function that cannot be found returns below without
    // a message about its arguments.
    int32_t least = 0, most = -1;
    if (kind == TNodeKind::nkFunction) {
        if (f < 0 || f >= p.Functions.Count())
            return;
        least = p.Functions.Items(f).MinArgs;
        most = p.Functions.Items(f).MaxArgs;
    } else {
        const int32_t local = t.Kind == tkLclFunc && t.Index >= 0 ? t.Index : p.FindLocalFunction(t.Text);
        const auto* def = local >= 0 && local < p.LocalFunctions.Count()
                              ? dynamic_cast<const TParserLclFuncNode*>(p.LocalFunctions.Items(local))
                              : nullptr;
        if (!def)
            return;
        // A point list is a function of one argument.
        least = most = def->NodeKind == TNodeKind::nkPointList ? 1 : def->Params.Count;
    }
    // A local function with two parameters has least = most = 2, so a call with one argument is
    // reported and a call with two passes.
    if (given >= least && (most < 0 || given <= most))
        return;
    p.AddError("Function " + t.Text + " takes " + rz::simple::ArgumentsText(least, most) + ", " +
                   std::to_string(given) + " given at pos " + Pos(t.Pos) + "!",
               t);
}

Node TModelsParser::TCompiler::Foreign()
{
    const TToken t = Cur();
    auto n = std::make_unique<TParserForeignNode>(&p, t.Pos, t.Text);
    Advance();
    Expect(tkSymbolParOp);
    std::string library, procedure;
    if (At(tkText)) {
        library = Cur().Text;
        Advance();
    } else {
        Expect(tkText);
    }
    if (At(tkSymbolComma))
        Advance();
    if (At(tkText)) {
        procedure = Cur().Text;
        Advance();
    } else {
        Expect(tkText);
    }
    // Four slots in two pairs, in the order Proc takes its parameters: data, count, data, count. A
    // name at an even place is read as a variable, not as the start of a longer expression.
    n->Children.SetCount(4);
    for (int32_t k = 0; k < 4; ++k) {
        if (At(tkSymbolComma))
            Advance();
        if (At(tkSymbolParCl))
            break;
        n->Children.Put(k, (k % 2 == 0 && At(tkIdentifier)) ? Variable() : Expression());
    }
    Expect(tkSymbolParCl);
    // The library is loaded while compiling, so a missing file or procedure is a message of the
    // compilation. The node is returned even then, with Proc left null.
    n->Library = TForeignLibrary::Load(p.Model.ForeignLibraryFolder(), library);
    if (!n->Library) {
        p.AddError("DLL \"" + library + "\" not found!", t);
    } else {
        // The address points into the loaded library, which the node therefore holds for as long
        // as it holds Proc.
        n->Proc = n->Library->Find(procedure);
        if (!n->Proc)
            p.AddError("DLL procedure \"" + procedure + "\" not found!", t);
    }
    return n;
}

// Reads the integral of a variable as the source of an assignment. Child 0 is the index; the
// limits are children 1 and 2 and exist only if braces follow, but Child answers null for a
// missing slot as well.
Node TModelsParser::TCompiler::IntegralOperand()
{
    Advance();
    Expect(tkSymbolParOp);
    const TToken t = Cur();
    Expect(tkIdentifier);
    Node n = MakeNode(t, TNodeKind::nkIntegral);
    n->TokenKind = tkIntegral;
    n->Children.SetCount(1);
    if (At(tkSymbolBrackOp)) {
        Advance();
        n->Children.Put(0, Expression());
        Expect(tkSymbolBrackCl);
    }
    Expect(tkSymbolParCl);
    if (At(tkSymbolBraceOp))
        Limits(*n, true);
    return n;
}

Node TModelsParser::TCompiler::SumOperand()
{
    const TToken t = Cur();
    Node n = MakeNode(t, TNodeKind::nkSum);
    Advance();
    Expect(tkSymbolParOp);
    while (!At(tkSymbolParCl) && !At(tkENDEXEC)) {
        const int32_t before = p.Cursor;
        Node coef = Unary();
        if (!coef)
            break;
        Expect(tkSymbolPipe);
        Node var = At(tkIdentifier) ? Variable() : nullptr;
        // Coefficient and variable are put at fixed places, k and k + 1, so a variable that is
        // missing leaves a null and not a shifted list. SUM(2|X - 3|Y) gives 2, X, -3, Y, the sign
        // being part of the coefficient.
        const int32_t k = n->Children.Count();
        n->Children.Put(k, std::move(coef));
        n->Children.Put(k + 1, std::move(var));
        if (p.Cursor == before)
            break;
    }
    Expect(tkSymbolParCl);
    return n;
}

Node TModelsParser::TCompiler::DerivpolOperand()
{
    const TToken t = Cur();
    Node n = MakeNode(t, TNodeKind::nkDerivpol);
    Advance();
    // Child 0 is the polynomial in D, child 1 the expression it is applied to.
    n->Children.SetCount(2);
    n->Children.Put(0, Polynomial('D'));
    Expect(tkSymbolPipe);
    n->Children.Put(1, Expression());
    return n;
}

// ---------------------------------------------------------------- parser

TModelsParser::TModelsParser(TModelOwner& model, std::string text)
    : Model(model), Text(std::move(text)), Lexer(std::make_unique<TModelsLexer>(*this))
{
    // A type 94 model has two data values in front that are computed from the number of phases;
    // the values stored in the model are numbered behind them.
    DataOffset = model.IsType94() ? 2 : 0;
}

TModelsParser::~TModelsParser()
{
    // Statements first: they may point into the local functions.
    Statements.Clear();
    HistDefs.Clear();
    LocalFunctions.Clear();
}

// The compiler exists for this one call, so its counters and declaration records start empty,
// while the results stay in the parser. EEndOfScript and the errors for reached caps pass through
// to the caller.
void TModelsParser::Compile(double timeStep, double stopTime)
{
    StatementCount = 0;
    OperationCount = 0;
    TCompiler(*this).Run(timeStep, stopTime);
}

// Data values count from 1. Without an offset every one comes from the model; with an offset of 2,
// k = 3 reads the model's value 1, and 1 and 2 are computed here. For 3 phases the first is 9, the
// second 6 for the kinds 2 and 3 and 9 for the others.
double TModelsParser::GetDataValue(int32_t k) const
{
    if (k > DataOffset)
        return Model.GetData(k - DataOffset);
    const double n = Model.NumPhases();
    if (k == 1)
        return n * n;
    const int32_t kind = Model.Type94Kind();
    return kind == 2 || kind == 3 ? n * (n + 1) / 2 : n * n;
}

bool TModelsParser::HasDataValue(int32_t k) const
{
    // The computed values in front exist in any case; the others only up to the number the model
    // carries.
    return k <= DataOffset || k - DataOffset <= Model.DataValueCount();
}

void TModelsParser::AddLocalFunction(std::unique_ptr<TParserNode> f)
{
    if (!f)
        return;
    // The index is the count before adding. With two functions of one name, emplace keeps the
    // first, so a lookup by name goes on finding that one.
    localIndex_.emplace(f->Name, LocalFunctions.Count());
    LocalFunctions.Add(std::move(f));
}

int32_t TModelsParser::FindLocalFunction(const std::string& name) const
{
    const auto it = localIndex_.find(name);
    return it == localIndex_.end() ? -1 : it->second;
}

const TToken& TModelsParser::Current() const
{
    // Stands in when there is no token at the cursor, so callers can look at the kind without
    // testing first. It is static because a reference to it is returned.
    static const TToken kNone{tkEnd, 0, std::string(), 0, -1, 1};
    return Cursor >= 0 && Cursor < Lexer->Count() ? Lexer->Token(Cursor) : kNone;
}

void TModelsParser::Advance()
{
    const int32_t left = Current().Pos;
    ++Cursor;
    if (Cursor >= Lexer->Count()) {
        // The cursor goes back to the last token before the throw, so a handler such as the one in
        // Level can still look at the current token. The last token can thus be seen but not
        // passed.
        Cursor = Lexer->Count() - 1;
        throw EEndOfScript("Unexpected end of script at " + std::to_string(left) + " in Model " + ModelName);
    }
}

void TModelsParser::Expect(TTokenKind kind)
{
    // Only a matching token is consumed. On a mismatch the cursor stays, so the caller goes on as
    // if the missing token had been there, and one omission need not spoil the rest.
    if (Current().Kind == kind) {
        Advance();
        return;
    }
    // A text that ends early has its one message from the lexer.
    if (Current().Kind == tkEnd)
        return;
    AddError("Token " + std::string(TokenKindName(kind)) + " expected, but " + Current().Text + " found as pos. " +
                 std::to_string(Current().Pos) + "!",
             Current());
}

void TModelsParser::AddError(const std::string& text, int32_t pos, int32_t len)
{
    Errors.AddObject(text, TErrorInfo{pos, len});
}

int64_t TModelsParser::HistoryCells() const
{
    // Summed in 64 bits, as CheckCells adds further cells to it before comparing with the cap.
    int64_t n = 0;
    for (int32_t i = 0; i < Variables.Count; ++i)
        if (const TRingBuffer* h = Variables.GetHistory(i))
            n += h->Size;
    return n;
}

} // namespace rz::models
