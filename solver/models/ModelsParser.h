#pragma once
// One compiled MODELS model: its tables, its syntax tree and the compiler
// that builds them from the model text.
#include "solver/models/ModelOwner.h"
#include "solver/models/ModelsLexer.h"
#include "solver/models/ModelsNodes.h"
#include "solver/models/ModelsTables.h"
#include "solver/models/ModelsTokens.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace rz::models {

// Bounds that keep a hostile model text from exhausting the stack or memory.
struct TModelsLimits {
    // Parentheses, unary signs, operators of one chain and nested statements.
    static constexpr int32_t kMaxNesting = 500;
    // Entries of one table, and elements of one index range.
    static constexpr int64_t kMaxTableEntries = 1'000'000;
    // History cells of all histories of one model.
    static constexpr int64_t kMaxHistoryCells = 50'000'000;
    // Decimation and sub-steps of a TIMESTEP declaration.
    static constexpr int64_t kMaxStepRatio = 1'000'000;
    // Highest power of a polynomial in S, Z or D.
    static constexpr int32_t kMaxPower = 100;
};

class TModelsParser {
public:
    TModelsParser(TModelOwner& model, std::string text);
    ~TModelsParser();
    TModelsParser(const TModelsParser&) = delete;
    TModelsParser& operator=(const TModelsParser&) = delete;

    TModelOwner& Model;
    int32_t Cursor = 0;
    int32_t ExecStart = 0;
    int32_t DefaultCells = 100;
    std::string Text;
    TVariables Variables{100};
    TConstants Constants{100};
    TFunctions Functions;
    std::unique_ptr<TModelsLexer> Lexer;
    TParserNodeList Statements;
    TParserNodeList HistDefs;
    TParserNodeList LocalFunctions;
    // Appends a local function definition; the first of a name is the one
    // calls find.
    void AddLocalFunction(std::unique_ptr<TParserNode> f);
    // Index of the first local function of that name, or -1.
    int32_t FindLocalFunction(const std::string& name) const;
    TLaplacians Laplacians;
    int32_t DataCount = 0;
    // Entries of the INPUT and OUTPUT variables (inputs from entry 3 on,
    // then the outputs).
    int32_t InputCount = 0;
    int32_t OutputCount = 0;
    int32_t DataOffset = 0;
    std::string ModelName;
    std::ostringstream Write1Stream, Write2Stream;
    TMyStringList Errors;

    // Compiles Text. Messages go to Errors; EParserError for the fatal ones.
    void Compile(double timeStep, double stopTime);
    double GetDataValue(int32_t k) const;
    // Whether the element carries the k-th DATA element's value.
    bool HasDataValue(int32_t k) const;

    // Runs one model step; false after a run-time error. First is true for
    // the first execution only (it runs the INIT statements).
    bool Execute(bool first);
    // The message of the last run-time error, with the model and the line
    // and column where it arose.
    std::string RunError;
    // A run-time error's message as the user reads it: the model named, and
    // the place in the text of the innermost node that failed (of the
    // statement `current` when no node marked one).
    std::string RunTimeMessage(const EParserError& e, const TParserNode* current) const;
    // Saves what WRITE1 and WRITE2 wrote as MODELS.<name>.1 and .2 in
    // folder, each file whole or not at all; false when one failed.
    bool SaveWrites(const std::string& folder) const;

    // Loop passes of one execution; beyond the cap the step fails.
    static constexpr int64_t kMaxLoopPasses = 10'000'000;
    int64_t LoopPasses = 0;
    // Statements and expression nodes evaluated in one execution (or while
    // compiling): a loop of few passes may still hold many statements, and
    // a statement a long expression, so beyond either cap the step fails.
    // Twice the passes, so that an endless loop of one statement is named
    // by its passes.
    static constexpr int64_t kMaxStatements = 20'000'000;
    static constexpr int64_t kMaxOperations = 200'000'000;
    int64_t StatementCount = 0;
    int64_t OperationCount = 0;
    void CountStatement()
    {
        if (++StatementCount > kMaxStatements)
            WorkCap(true);
        if ((StatementCount & 0x3FFF) == 0)
            PollStop();
    }
    void CountOperation()
    {
        if (++OperationCount > kMaxOperations)
            WorkCap(false);
        if ((OperationCount & 0xFFFF) == 0)
            PollStop();
    }
    // Bytes that WRITE may add to the run log in one execution, and that
    // WRITE1 and WRITE2 may hold each over the whole run (their files are
    // written when the run ends).
    static constexpr std::size_t kMaxWriteBytesPerStep = std::size_t{16} << 20;
    static constexpr std::size_t kMaxWriteFileBytes = std::size_t{64} << 20;
    std::size_t WriteBytes = 0;
    std::size_t Write1Bytes = 0, Write2Bytes = 0;
    // Throws EModelsStopped when the owner asks the run to stop; only while
    // a step executes.
    void PollStop() const;
    // Set by REDO: the nearest enclosing DO runs its pass again.
    bool RedoFlag = false;
    // Throws when the passes of this execution exceed the cap.
    void CountPass();
    // Local function calls of one execution; a function that calls earlier
    // ones several times each can make their number grow exponentially, so
    // beyond the cap the step fails. So does a chain of calls deeper than
    // the stack can take.
    static constexpr int64_t kMaxLocalCalls = 10'000'000;
    static constexpr int32_t kMaxLocalDepth = TModelsLimits::kMaxNesting;
    int64_t LocalCalls = 0;
    int32_t LocalDepth = 0;
    // Counts a call that enters a local function; throws beyond the caps.
    void EnterCall();
    // Variables whose history expression is being evaluated. An expression
    // that reaches its own variable again, directly or through another
    // history, would call itself without end.
    std::vector<uint8_t> HistoryBusy;
    // Marks variable i busy for the life of the object; throws when its
    // history is already being evaluated.
    class THistoryGuard {
    public:
        THistoryGuard(TModelsParser& p, int32_t i);
        ~THistoryGuard();
        THistoryGuard(const THistoryGuard&) = delete;
        THistoryGuard& operator=(const THistoryGuard&) = delete;

    private:
        TModelsParser& p_;
        std::size_t i_;
    };
    // Throws EModelsFault for a value that is not finite.
    void CheckFinite(double x, const std::string& what) const;

    // Token access while compiling.
    const TToken& Current() const;
    void Advance();
    void Expect(TTokenKind kind);
    void AddError(const std::string& text, int32_t pos, int32_t len);
    void AddError(const std::string& text, const TToken& at)
    {
        AddError(text, at.Pos, static_cast<int32_t>(at.Text.size()));
    }

    // Cells held by all histories of the model.
    int64_t HistoryCells() const;

private:
    class TCompiler;
    [[noreturn]] void WorkCap(bool statements) const;
    bool executing_ = false;
    // The values as the previous execution left them.
    std::vector<double> lastValues_;
    std::unordered_map<std::string, int32_t> localIndex_;
};

} // namespace rz::models
