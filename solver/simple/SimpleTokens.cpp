/*
 * Cuts a statement text into tokens in one pass from left to right and collects whatever is wrong
 * with it as messages with a position. Tokenize skips blanks and comments, then lets one character
 * decide whether it emits an operator itself or hands over to Literal, Number or Identifier. Each
 * of these pushes one token and moves cursor_ behind what it read, which keeps the loop advancing.
 * Positions are 1-based throughout, so a substring starts at the position minus one. A message
 * does not stop the cutting until the list is full, when Add throws EParserError.
 */
#include "SimpleTokens.h"

#include <array>
#include <charconv>
#include <cmath>

namespace rz::simple {

const char* TokenKindName(TTokenKind kind) {
    // The kind itself is the index, so the names must stand in the order of TTokenKind. A kind
    // inserted in the enum needs its name at the same place here, or messages print the name of a
    // neighbour.
    static constexpr std::array<const char*, 46> kNames = {
        "tkUnknown",       "tkEnd",           "tkAssign",        "tkAdd",           "tkSub",
        "tkMul",           "tkDiv",           "tkPow",           "tkMOD",           "tkAND",
        "tkOR",            "tkNOT",           "tkEQ",            "tkLT",            "tkGT",
        "tkLTE",           "tkGTE",           "tkNEQ",           "tkSymbolColon",   "tkSymbolDot",
        "tkSymbolDotDot",  "tkSymbolComma",   "tkSymbolParOp",   "tkSymbolParCl",   "tkSymbolBrackOp",
        "tkSymbolBrackCl", "tkSymbolBraceOp", "tkSymbolBraceCl", "tkNumberDec",     "tkText",
        "tkIdentifier",    "tkFunction",      "tkKeyWord",       "tkComment",       "tkIF",
        "tkTHEN",          "tkELSIF",         "tkELSE",          "tkENDIF",         "tkFOR",
        "tkTO",            "tkBY",            "tkDO",            "tkENDFOR",        "tkWHILE",
        "tkENDWHILE"};
    const auto i = static_cast<std::size_t>(kind);
    return i < kNames.size() ? kNames[i] : "tkUnknown";
}

TLineCol PosToLineCol(const std::string& text, int32_t pos) {
    TLineCol lc;
    const std::size_t stop = pos < 1 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(pos - 1), text.size());
    for (std::size_t i = 0; i < stop; ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < stop && text[i + 1] == '\n')
            continue;
        if (c == '\r' || c == '\n') {
            ++lc.Line;
            lc.Col = 1;
        } else {
            ++lc.Col;
        }
    }
    return lc;
}

std::string FormatMessage(const char* pattern, std::initializer_list<std::string> args) {
    std::string out;
    auto next = args.begin();
    for (const char* p = pattern; *p; ++p) {
        // Both placeholders take the next argument as it is, so numbers must arrive as text. A
        // placeholder without an argument left disappears from the message, and surplus arguments
        // are ignored. Reading p[1] stays within the pattern because the closing zero follows its
        // last character.
        if (p[0] == '%' && (p[1] == 'd' || p[1] == 's')) {
            if (next != args.end())
                out += *next++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

void TMyStringList::Add(std::string message, TErrorInfo info) {
    // The test comes before the message is stored, so the list still holds its eleven messages
    // when the exception leaves and the caller can print them.
    if (Count() >= kMaxMessages)
        throw EParserError("Too many error messages! Compilation of Model now stops.");
    items_.emplace_back(std::move(message), info);
}

void TSimpleLexer::Error(std::string message, int32_t pos, int32_t len) { errors_.Add(std::move(message), {pos, len}); }

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
// Line ends and semicolons are blanks like any other, so no token marks the end of a statement or
// of a line.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';'; }

// The value of a number text; beyond the range of a double, infinity or 0.
double ToDouble(const std::string& s) {
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars leaves `v` untouched when the number is out of range, so the sign of the exponent
    // tells which way it went: "1e-400" gives 0, "1e400" gives infinity, which Number then turns
    // into a message.
    if (r.ec == std::errc::result_out_of_range) {
        const auto e = s.find_first_of("eE");
        return e != std::string::npos && e + 1 < s.size() && s[e + 1] == '-' ? 0.0 : HUGE_VAL;
    }
    return r.ec == std::errc() ? v : 0.0;
}

struct TWord {
    const char* text;
    TTokenKind kind;
};

// The words are in capitals because Identifier has already upper-cased the name it compares with
// them.
constexpr TWord kWords[] = {
    {"OR", TTokenKind::tkOR},         {"AND", TTokenKind::tkAND},       {"MOD", TTokenKind::tkMOD},
    {"NOT", TTokenKind::tkNOT},       {"IF", TTokenKind::tkIF},         {"THEN", TTokenKind::tkTHEN},
    {"ELSIF", TTokenKind::tkELSIF},   {"ELSE", TTokenKind::tkELSE},     {"ENDIF", TTokenKind::tkENDIF},
    {"FOR", TTokenKind::tkFOR},       {"TO", TTokenKind::tkTO},         {"BY", TTokenKind::tkBY},
    {"DO", TTokenKind::tkDO},         {"ENDFOR", TTokenKind::tkENDFOR}, {"WHILE", TTokenKind::tkWHILE},
    {"ENDWHILE", TTokenKind::tkENDWHILE},
};

} // namespace

void TSimpleLexer::Tokenize(const std::string& text, int32_t from, int32_t to) {
    using enum TTokenKind;
    source_ = &text;
    // end_ is the last position that may be read. It is cut to the text size, so a larger `to`
    // cannot make Has and At reach past the string.
    end_ = std::min<int64_t>(to, static_cast<int64_t>(text.size()));
    cursor_ = std::max(from, 1);
    Tokens.clear();
    for (;;) {
        while (Has(cursor_)) {
            const char c = At(cursor_);
            if (IsBlank(c)) {
                ++cursor_;
            } else if (c == '{' && cursor_ < end_) {
                // A comment runs to the end of its line and a closing brace does not end it. A
                // brace that is the last character of the text is no comment and becomes a token
                // in the switch below.
                while (Has(cursor_) && At(cursor_) != '\r' && At(cursor_) != '\n')
                    ++cursor_;
            } else {
                break;
            }
        }
        if (!Has(cursor_))
            break;
        // Tested before each token, so the cut list still gets its end token after the loop.
        if (static_cast<int32_t>(Tokens.size()) >= kMaxTokens) {
            Error(FormatMessage("Text too long: more than %d tokens at pos %d",
                                {std::to_string(kMaxTokens), std::to_string(cursor_)}),
                  cursor_, 1);
            break;
        }
        const int32_t start = cursor_;
        const char c = At(start);
        const char n = At(start + 1);
        const bool hasNext = Has(start + 1);
        const auto op = [&](TTokenKind kind, int length) {
            // The position stored is that of the operator's last character: "<=" starting at 5 is
            // kept with position 6.
            Tokens.push_back({kind, start + length - 1, text.substr(static_cast<std::size_t>(start - 1),
                                                                    static_cast<std::size_t>(length)), 0});
            cursor_ = start + length;
        };
        switch (c) {
        case '"':
        case '\'': Literal(start); continue;
        case '(': op(tkSymbolParOp, 1); continue;
        case ')': op(tkSymbolParCl, 1); continue;
        case ',': op(tkSymbolComma, 1); continue;
        case '[': op(tkSymbolBrackOp, 1); continue;
        case ']': op(tkSymbolBrackCl, 1); continue;
        case '{': op(tkSymbolBraceOp, 1); continue;
        case '}': op(tkSymbolBraceCl, 1); continue;
        case '+': op(tkAdd, 1); continue;
        case '-': op(tkSub, 1); continue;
        case '/': op(tkDiv, 1); continue;
        case '^': op(tkPow, 1); continue;
        case '*': hasNext && n == '*' ? op(tkPow, 2) : op(tkMul, 1); continue;
        case '.': hasNext && n == '.' ? op(tkSymbolDotDot, 2) : op(tkSymbolDot, 1); continue;
        case '<':
            hasNext && n == '=' ? op(tkLTE, 2) : hasNext && n == '>' ? op(tkNEQ, 2) : op(tkLT, 1);
            continue;
        case '>': hasNext && n == '=' ? op(tkGTE, 2) : op(tkGT, 1); continue;
        case '=': hasNext && n == '=' ? op(tkEQ, 2) : op(tkAssign, 1); continue;
        default: break;
        }
        if (IsDigit(c)) {
            Number(start);
        } else if (IsLetter(c)) {
            Identifier(start);
        } else {
            // The bad character still becomes a token and is stepped over, so the rest of the text
            // is cut and can yield its own messages.
            op(tkUnknown, 1);
            Error("Invalid character " + std::string(1, c) + " at pos." + std::to_string(start), start, 1);
        }
    }
    Tokens.push_back({tkEnd, to, std::string(), 0});
}

// Either kind of quote closes the literal, whichever opened it.
void TSimpleLexer::Literal(int32_t start) {
    int32_t p = start + 1;
    while (Has(p) && At(p) != '"' && At(p) != '\'')
        ++p;
    // The 1-based position of the quote equals the 0-based index of the character after it, so the
    // text starts behind the quote without a correction.
    const auto from = static_cast<std::size_t>(start);
    if (!Has(p)) {
        Error(FormatMessage("Unterminated string starting at %d", {std::to_string(start)}), start, 1);
        Tokens.push_back({TTokenKind::tkText, start, source_->substr(from, static_cast<std::size_t>(end_) - from), 0});
        // Everything up to the end belongs to the open literal; the cursor behind end_ ends the
        // loop in Tokenize.
        cursor_ = end_ + 1;
        return;
    }
    Tokens.push_back({TTokenKind::tkText, start, source_->substr(from, static_cast<std::size_t>(p - start - 1)), 0});
    cursor_ = p + 1;
}

void TSimpleLexer::Number(int32_t start) {
    int32_t p = start;
    while (IsDigit(At(p)) && Has(p))
        ++p;
    // The point belongs to the number only when something other than a second point follows.
    // "1..5" is thus cut into 1, the range token and 5, while "2.*X" starts with the number "2.".
    if (Has(p) && At(p) == '.' && Has(p + 1) && At(p + 1) != '.') {
        ++p;
        while (Has(p) && IsDigit(At(p)))
            ++p;
    }
    // `good` ends the part that has a value and `p` the part that is consumed. For "12E+X" the
    // value comes from "12", yet the token text is "12E+" and cutting goes on at X.
    int32_t good = p;
    if (Has(p) && (At(p) == 'E' || At(p) == 'e')) {
        int32_t q = p + 1;
        if (Has(q) && (At(q) == '+' || At(q) == '-'))
            ++q;
        if (Has(q) && IsDigit(At(q))) {
            while (Has(q) && IsDigit(At(q)))
                ++q;
            good = q;
        } else {
            // The malformed number reads as its part before the exponent.
            Error(FormatMessage("Invalid number format \"%s\" at pos %d!",
                                {source_->substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(q - start)),
                                 std::to_string(q)}),
                  start, q - start);
        }
        p = q;
    }
    const auto from = static_cast<std::size_t>(start - 1);
    const std::string text = source_->substr(from, static_cast<std::size_t>(p - start));
    double value = ToDouble(source_->substr(from, static_cast<std::size_t>(good - start)));
    if (!std::isfinite(value)) {
        // Too large a number has no value: it is named, not taken as infinity.
        Error(FormatMessage("Number %s beyond the range of a Double at pos %d!", {text, std::to_string(start)}), start,
              p - start);
        value = 0;
    }
    Tokens.push_back({TTokenKind::tkNumberDec, start, text, value});
    cursor_ = p;
}

void TSimpleLexer::Identifier(int32_t start) {
    int32_t p = start;
    std::string name;
    while (Has(p) && (IsLetter(At(p)) || IsDigit(At(p)))) {
        const char c = At(p++);
        name += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    TToken t{TTokenKind::tkIdentifier, start, std::move(name), 0};
    // The parenthesis must touch the name, and this test precedes the keyword table: "IF(" gives a
    // tkFunction token, "IF (" gives tkIF.
    if (Has(p) && At(p) == '(') {
        t.Kind = TTokenKind::tkFunction;
    } else if (t.Text == "RANDOM") {
        t.Kind = TTokenKind::tkFunction;
    } else if (Has(p) && At(p) == '[') {
        int32_t q = p + 1;
        while (Has(q) && IsDigit(At(q)))
            ++q;
        if (q > p + 1 && Has(q) && At(q) == ']') {
            // A plain number in brackets becomes part of the name without leading zeros, so
            // "x[007]" and "X[7]" both give the one token "X[7]". All zeros leave a single 0.
            std::string digits = source_->substr(static_cast<std::size_t>(p), static_cast<std::size_t>(q - p - 1));
            const auto nz = digits.find_first_not_of('0');
            digits = nz == std::string::npos ? "0" : digits.substr(nz);
            t.Text += "[" + digits + "]";
            p = q + 1;
        } else {
            // For any other index the name takes [1] and the cursor stays at the bracket, so
            // "X[I]" gives X[1] followed by the tokens of "[I]" as an index to be computed.
            t.Text += "[1]";
        }
    } else {
        for (const TWord& w : kWords)
            if (t.Text == w.text) {
                t.Kind = w.kind;
                break;
            }
    }
    Tokens.push_back(std::move(t));
    cursor_ = p;
}

} // namespace rz::simple
