#pragma once
// The tokens of the control-statement interpreter, its compile messages,
// the exceptions it raises and the lexer that cuts a statement text into
// tokens. Plain C++; the statement blocks of the solver are its callers.
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace rz::simple {

// The names are printed in messages ("Token tkSymbolParCl expected ...").
enum class TTokenKind : uint8_t {
    tkUnknown, tkEnd, tkAssign, tkAdd, tkSub, tkMul, tkDiv, tkPow, tkMOD, tkAND, tkOR, tkNOT, tkEQ, tkLT, tkGT,
    tkLTE, tkGTE, tkNEQ, tkSymbolColon, tkSymbolDot, tkSymbolDotDot, tkSymbolComma, tkSymbolParOp, tkSymbolParCl,
    tkSymbolBrackOp, tkSymbolBrackCl, tkSymbolBraceOp, tkSymbolBraceCl, tkNumberDec, tkText, tkIdentifier,
    tkFunction, tkKeyWord, tkComment, tkIF, tkTHEN, tkELSIF, tkELSE, tkENDIF, tkFOR, tkTO, tkBY, tkDO, tkENDFOR,
    tkWHILE, tkENDWHILE
};

const char* TokenKindName(TTokenKind kind);

struct TToken {
    TTokenKind Kind = TTokenKind::tkUnknown;
    // 1-based; of a two-character operator its second character.
    int32_t Pos = 0;
    // Identifiers upper-cased, a text literal without its quotes.
    std::string Text;
    double Value = 0;
};

// A compile stop ("Too many error messages! ...") or a run-time error of
// the interpreter ("Division by zero 0"), which Evaluate catches.
class EParserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // Where in the text a run-time error arose: the innermost node being
    // evaluated sets it on the way out; -1 until one does.
    int32_t Pos = -1;
};

// A failure of the arithmetic itself (the logarithm of 0, MOD by 0, an
// overflow, a result that is no number, ErfInv out of range): Evaluate lets
// it through to its caller, which ends what it is doing. The message names
// the function or operator that failed.
class EMathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // Where in the text it arose, set as EParserError's is; -1 until then.
    int32_t Pos = -1;
};

struct TErrorInfo {
    int32_t Pos = 0;
    int32_t Len = 0;
};

struct TLineCol {
    int32_t Line = 1;
    int32_t Col = 1;
};
// Line and column (both from 1) of a 1-based position; CR LF, CR and LF
// each end a line.
TLineCol PosToLineCol(const std::string& text, int32_t pos);

// The compile messages. Eleven are kept; a twelfth raises the stop.
class TMyStringList {
public:
    static constexpr int kMaxMessages = 11;
    void Add(std::string message, TErrorInfo info);
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& Strings(int i) const { return items_.at(static_cast<std::size_t>(i)).first; }
    const TErrorInfo& Objects(int i) const { return items_.at(static_cast<std::size_t>(i)).second; }

private:
    std::vector<std::pair<std::string, TErrorInfo>> items_;
};

// "%d" and "%s" of a message text filled in order.
std::string FormatMessage(const char* pattern, std::initializer_list<std::string> args);

class TSimpleLexer {
public:
    // A statement is a line or a few; a text of more tokens than this is
    // hostile and is cut with a message.
    static constexpr int32_t kMaxTokens = 100000;

    explicit TSimpleLexer(TMyStringList& errors) : errors_(errors) {}
    // Positions 1-based; `to` is the text length. An end token follows the
    // last token, at position `to`.
    void Tokenize(const std::string& text, int32_t from, int32_t to);

    std::vector<TToken> Tokens;

private:
    void Number(int32_t start);
    void Identifier(int32_t start);
    void Literal(int32_t start);
    bool Has(int32_t p) const { return p >= 1 && p <= end_; }
    char At(int32_t p) const { return Has(p) ? (*source_)[static_cast<std::size_t>(p - 1)] : '\0'; }
    void Error(std::string message, int32_t pos, int32_t len);

    TMyStringList& errors_;
    const std::string* source_ = nullptr;
    int32_t end_ = 0;
    int32_t cursor_ = 1;
};

} // namespace rz::simple
