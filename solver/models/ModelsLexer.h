#pragma once
// The tokenizer of model texts.
#include "solver/models/ModelsTables.h"
#include "solver/models/ModelsTokens.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rz::models {

class TModelsParser;

class TModelsLexer {
public:
    explicit TModelsLexer(TModelsParser& parser);

    TModelsParser& Parser;
    std::string Text;
    int32_t TextLen = 0;
    TVariables& Variables;
    TConstants& Constants;
    TFunctions& Functions;
    int32_t Position = 1;
    bool InHeader = false;

    // Appends tokens from start (1 when start <= 0) until one whose kind is
    // in stopKinds has been appended. A text that ends before that gets one
    // message and a closing token of kind tkEnd.
    void Tokenize(const std::string& text, int32_t start, const TTokenKinds& stopKinds);
    const TToken& Token(int32_t i) const { return tokens_.at(static_cast<std::size_t>(i)); }
    int32_t Count() const { return static_cast<int32_t>(tokens_.size()); }
    TTokenKind LastKind() const { return tokens_.empty() ? TTokenKind::tkUnknown : tokens_.back().Kind; }
    void Clear() { tokens_.clear(); }
    // Makes the next token; Position ends behind it.
    TToken NextToken();

private:
    char At(int32_t pos) const { return pos >= 1 && pos <= TextLen ? Text[static_cast<std::size_t>(pos - 1)] : '\0'; }
    void SkipBlanks();
    void EndOfText(const TTokenKinds& stopKinds);
    TTokenKind CharKind();
    void ReadToken(TToken& t);
    void ReadNumber(TToken& t);
    void ReadText(TToken& t);
    int32_t ReadInteger();
    void ReadIdentifier(TToken& t);
    void Report(const std::string& text, int32_t pos, int32_t len);

    std::vector<TToken> tokens_;
    std::string upper_;
};

} // namespace rz::models
