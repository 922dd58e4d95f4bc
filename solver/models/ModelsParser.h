#pragma once
// One compiled MODELS model: its tables, its syntax tree and the compiler
// that builds them from the model text.
#include "solver/models/ModelOwner.h"
#include "solver/models/ModelsLexer.h"
#include "solver/models/ModelsNodes.h"
#include "solver/models/ModelsTables.h"
#include "solver/models/ModelsTokens.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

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
    TLaplacians Laplacians;
    int32_t DataCount = 0;
    int32_t DataOffset = 0;
    std::string ModelName;
    std::ostringstream Write1Stream, Write2Stream;
    TMyStringList Errors;

    // Compiles Text. Messages go to Errors; EParserError for the fatal ones.
    void Compile(double timeStep, double stopTime);
    double GetDataValue(int32_t k) const;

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
};

} // namespace rz::models
