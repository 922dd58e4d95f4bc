/*
 * Turns token kinds into display names and byte positions into line and column, collects a model's
 * messages and fills their patterns. The pieces share no state: a caller formats a text, stores it
 * with its error record in the list, and later resolves that record against the same source text.
 */
#include "solver/models/ModelsTokens.h"

#include <array>

namespace rz::models {

namespace {

// Indexed by the enum's numeric value, so a name must stand at the same place here as its kind
// does in TTokenKind.
constexpr std::array<std::string_view, kTokenKindCount> kNames = {
    "tkUnknown", "tkEnd", "tkAssign", "tkAdd", "tkSub", "tkMul", "tkDiv", "tkPow", "tkMOD", "tkAND", "tkOR",
    "tkNOT", "tkEQ", "tkLT", "tkGT", "tkLTE", "tkGTE", "tkNEQ", "tkSymbolColon", "tkSymbolDot", "tkSymbolDotDot",
    "tkSymbolComma", "tkSymbolPipe", "tkSymbolParOp", "tkSymbolParCl", "tkSymbolBrackOp", "tkSymbolBrackCl",
    "tkSymbolBraceOp", "tkSymbolBraceCl", "tkNumberDec", "tkConstVar", "tkText", "tkIdentifier", "tkIntegral",
    "tkSum", "tkDerivpol", "tkStdFunc", "tkLclFunc", "tkForeign", "tkKeyWord", "tkComment", "tkMODEL",
    "tkENDMODEL", "tkINIT", "tkENDINIT", "tkEXEC", "tkENDEXEC", "tkDATA", "tkINPUT", "tkOUTPUT", "tkVAR",
    "tkCONST", "tkHISTORY", "tkTIMESTEP", "tkDELAY", "tkCELLS", "tkFUNCTION", "tkPOINTLIST", "tkINTERPOLATION",
    "tkIF", "tkTHEN", "tkELSIF", "tkELSE", "tkENDIF", "tkFOR", "tkTO", "tkBY", "tkDO", "tkENDFOR", "tkWHILE",
    "tkENDWHILE", "tkREDO", "tkENDDO", "tkCOMBINE", "tkENDCOMBINE", "tkITERATE", "tkAS", "tkMIN", "tkMAx",
    "tkDMIN", "tkDMAX", "tkVAL", "tkDFLT"};

// Ties the count to the last enumerator, so a kind added after tkDFLT stops the build until the
// count is raised.
static_assert(static_cast<int>(TTokenKind::tkDFLT) + 1 == kTokenKindCount);

} // namespace

std::string_view TokenKindName(TTokenKind k)
{
    const auto i = static_cast<std::size_t>(k);
    return i < kNames.size() ? kNames[i] : std::string_view("tkUnknown");
}

TErrorInfo::TLineCol TErrorInfo::PosToLineCol(std::string_view text) const
{
    TLineCol r;
    r.Len = Len;
    const std::size_t end = std::min<std::size_t>(Pos > 0 ? static_cast<std::size_t>(Pos) : 0, text.size());
    // A leading byte-order mark takes no column.
    const std::size_t from = text.substr(0, 3) == "\xEF\xBB\xBF" ? std::min<std::size_t>(3, end) : 0;
    for (std::size_t i = from; i < end; ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // CR LF is one break; LF LF is two.
            if (c == '\r' && i + 1 < end && text[i + 1] == '\n')
                ++i;
            ++r.Line;
            r.Col = 0;
        } else {
            ++r.Col;
        }
    }
    return r;
}

void TMyStringList::AddObject(std::string text, TErrorInfo info)
{
    // Checked before storing, so a refused message leaves both vectors unchanged and index i still
    // pairs a text with its record.
    if (Count() >= kMaxMessages)
        throw EParserError(kTooMany);
    texts_.push_back(std::move(text));
    infos_.push_back(info);
}

std::string FormatMessage(std::string_view pattern, std::initializer_list<std::string> args)
{
    std::string out;
    auto next = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Both %s and %d take the next ready-made string. A placeholder without an argument
        // vanishes, and surplus arguments are ignored.
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == 'd')) {
            if (next != args.end())
                out += *next++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

} // namespace rz::models
