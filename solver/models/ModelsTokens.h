#pragma once
// Tokens of the MODELS language, the error record of a message and the
// message list of one model.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rz::models {

// The order is the numbering; the names are shown to the user.
enum class TTokenKind : uint8_t {
    tkUnknown, tkEnd, tkAssign, tkAdd, tkSub, tkMul, tkDiv, tkPow, tkMOD, tkAND, tkOR, tkNOT, tkEQ, tkLT, tkGT,
    tkLTE, tkGTE, tkNEQ, tkSymbolColon, tkSymbolDot, tkSymbolDotDot, tkSymbolComma, tkSymbolPipe, tkSymbolParOp,
    tkSymbolParCl, tkSymbolBrackOp, tkSymbolBrackCl, tkSymbolBraceOp, tkSymbolBraceCl, tkNumberDec, tkConstVar,
    tkText, tkIdentifier, tkIntegral, tkSum, tkDerivpol, tkStdFunc, tkLclFunc, tkForeign, tkKeyWord, tkComment,
    tkMODEL, tkENDMODEL, tkINIT, tkENDINIT, tkEXEC, tkENDEXEC, tkDATA, tkINPUT, tkOUTPUT, tkVAR, tkCONST,
    tkHISTORY, tkTIMESTEP, tkDELAY, tkCELLS, tkFUNCTION, tkPOINTLIST, tkINTERPOLATION, tkIF, tkTHEN, tkELSIF,
    tkELSE, tkENDIF, tkFOR, tkTO, tkBY, tkDO, tkENDFOR, tkWHILE, tkENDWHILE, tkREDO, tkENDDO, tkCOMBINE,
    tkENDCOMBINE, tkITERATE, tkAS, tkMIN, tkMAx, tkDMIN, tkDMAX, tkVAL, tkDFLT
};
inline constexpr int kTokenKindCount = 83;

// "tkENDINIT" for tkENDINIT.
std::string_view TokenKindName(TTokenKind k);

// A small set of kinds, used as stop sets.
class TTokenKinds {
public:
    TTokenKinds() = default;
    TTokenKinds(std::initializer_list<TTokenKind> kinds)
    {
        for (TTokenKind k : kinds)
            Include(k);
    }
    void Include(TTokenKind k) { bits_[Word(k)] |= Bit(k); }
    bool Contains(TTokenKind k) const { return (bits_[Word(k)] & Bit(k)) != 0; }

private:
    static int Word(TTokenKind k) { return static_cast<int>(k) / 64; }
    static uint64_t Bit(TTokenKind k) { return uint64_t{1} << (static_cast<int>(k) % 64); }
    uint64_t bits_[2] = {0, 0};
};

struct TToken {
    TTokenKind Kind = TTokenKind::tkUnknown;
    int32_t Pos = 0;
    std::string Text;
    double Value = 0;
    int32_t Index = 0;
    int32_t Count = 1;
};

struct TErrorInfo {
    int32_t Pos = 0;
    int32_t Len = 0;
    struct TLineCol {
        int32_t Line = 1;
        int32_t Col = 0;
        int32_t Len = 0;
    };
    // Line and column (both from 1) of Pos in text. A line break is CR LF, a
    // lone CR or a lone LF.
    TLineCol PosToLineCol(std::string_view text) const;
};

class EParserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // Where in the model's text a run-time error arose: the innermost node
    // being evaluated sets it on the way out; -1 until one does.
    int32_t Pos = -1;
};

// A cap on the work or the output of one model reached: the step fails as
// on any run-time error, and so does a compilation that reaches it.
class EModelsLimit : public EParserError {
public:
    using EParserError::EParserError;
};

// A failure of the arithmetic a model cannot go on from (an overflow, a
// logarithm of a negative number): it ends the run. Detail says what failed
// without the time, for the compiler's message at a position.
class EModelsFault : public std::runtime_error {
public:
    explicit EModelsFault(const std::string& what, std::string detail = {})
        : std::runtime_error(what), Detail(detail.empty() ? what : std::move(detail))
    {
    }
    std::string Detail;
    // Where in the model's text it arose, set as EParserError's is; -1
    // until a node sets it.
    int32_t Pos = -1;
};

// The run was asked to stop while a step of the model was under way: the
// step ends where it is, without a message.
class EModelsStopped : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The messages of one model, each with its error record. It holds at most
// eleven: the twelfth raises EParserError.
class TMyStringList {
public:
    static constexpr int kMaxMessages = 11;
    static constexpr const char* kTooMany = "Too many error messages! Compilation of Model now stops.";

    void AddObject(std::string text, TErrorInfo info);
    int Count() const { return static_cast<int>(texts_.size()); }
    const std::string& Strings(int i) const { return texts_.at(static_cast<std::size_t>(i)); }
    const TErrorInfo& Objects(int i) const { return infos_.at(static_cast<std::size_t>(i)); }
    void Clear()
    {
        texts_.clear();
        infos_.clear();
    }

private:
    std::vector<std::string> texts_;
    std::vector<TErrorInfo> infos_;
};

// printf-like formatting of the compiler's messages (%s and %d only).
std::string FormatMessage(std::string_view pattern, std::initializer_list<std::string> args);

} // namespace rz::models
