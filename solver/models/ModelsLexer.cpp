#include "solver/models/ModelsLexer.h"

#include "solver/models/ModelsParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

namespace rz::models {

using enum TTokenKind;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

const std::unordered_map<std::string, TTokenKind>& Keywords()
{
    static const std::unordered_map<std::string, TTokenKind> k = {
        {"MODEL", tkMODEL},       {"INIT", tkINIT},         {"EXEC", tkEXEC},
        {"ENDINIT", tkENDINIT},   {"ENDEXEC", tkENDEXEC},   {"ENDMODEL", tkENDMODEL},
        {"DATA", tkDATA},         {"INPUT", tkINPUT},       {"OUTPUT", tkOUTPUT},
        {"VAR", tkVAR},           {"CONST", tkCONST},       {"HISTORY", tkHISTORY},
        {"TIMESTEP", tkTIMESTEP}, {"OR", tkOR},             {"AND", tkAND},
        {"MOD", tkMOD},           {"NOT", tkNOT},           {"IF", tkIF},
        {"ENDIF", tkENDIF},       {"THEN", tkTHEN},         {"ELSIF", tkELSIF},
        {"ELSE", tkELSE},         {"FOR", tkFOR},           {"TO", tkTO},
        {"BY", tkBY},             {"DO", tkDO},             {"ENDFOR", tkENDFOR},
        {"WHILE", tkWHILE},       {"REDO", tkREDO},         {"ENDDO", tkENDDO},
        {"ENDWHILE", tkENDWHILE}, {"COMBINE", tkCOMBINE},   {"ENDCOMBINE", tkENDCOMBINE},
        {"ITERATE", tkITERATE},   {"AS", tkAS},             {"MAX", tkMAx},
        {"MIN", tkMIN},           {"DMAX", tkDMAX},         {"DMIN", tkDMIN},
        {"VAL", tkVAL},           {"DFLT", tkDFLT},         {"DELAY", tkDELAY},
        {"CELLS", tkCELLS},       {"FUNCTION", tkFUNCTION}, {"INTERPOLATION", tkINTERPOLATION},
        {"POINTLIST", tkPOINTLIST}};
    return k;
}

} // namespace

TModelsLexer::TModelsLexer(TModelsParser& parser)
    : Parser(parser), Variables(parser.Variables), Constants(parser.Constants), Functions(parser.Functions)
{
}

void TModelsLexer::Report(const std::string& text, int32_t pos, int32_t len)
{
    Parser.AddError(text, pos, len);
}

void TModelsLexer::Tokenize(const std::string& text, int32_t start, const TTokenKinds& stopKinds)
{
    if (&text != &Text)
        Text = text;
    TextLen = static_cast<int32_t>(Text.size());
    upper_.resize(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i)
        upper_[i] = Upper(Text[i]);
    Position = start <= 0 ? 1 : start;
    // A byte-order mark some editors put first is no part of the model.
    if (Position == 1 && Text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        Position = 4;
    // A token takes at least two characters with its separator, mostly.
    tokens_.reserve(tokens_.size() + static_cast<std::size_t>(TextLen - Position + 1) / 2 + 1);
    for (;;) {
        SkipBlanks();
        if (Position > TextLen) {
            EndOfText(stopKinds);
            return;
        }
        TToken t = NextToken();
        if (t.Kind == tkComment)
            continue;
        const TTokenKind kind = t.Kind;
        tokens_.push_back(std::move(t));
        if (stopKinds.Contains(kind))
            break;
    }
}

void TModelsLexer::EndOfText(const TTokenKinds& stopKinds)
{
    // One message where the text stops, on its last line that holds
    // anything, in place of an error for every token the text lacks.
    int32_t last = TextLen;
    while (last >= 1 && (At(last) == ' ' || At(last) == '\t' || At(last) == '\r' || At(last) == '\n'))
        --last;
    const int32_t at = std::max(last, 1);
    if (tokens_.empty() && !stopKinds.Contains(tkENDEXEC))
        Report("Empty model text: MODEL, EXEC and ENDEXEC missing!", at, 1);
    else
        Report(std::string(stopKinds.Contains(tkENDEXEC) ? "ENDEXEC" : "EXEC") +
                   " missing: the model text ends at pos " + std::to_string(last) + "!",
               at, 1);
    TToken end;
    end.Kind = tkEnd;
    end.Pos = TextLen + 1;
    tokens_.push_back(std::move(end));
}

void TModelsLexer::SkipBlanks()
{
    for (;;) {
        while (Position <= TextLen) {
            const char c = At(Position);
            if (c != '\t' && c != '\n' && c != '\r' && c != ' ' && c != ';')
                break;
            ++Position;
        }
        if (At(Position) == '-' && Position < TextLen && At(Position + 1) == '-') {
            while (Position <= TextLen && At(Position) != '\r' && At(Position) != '\n')
                ++Position;
            continue;
        }
        return;
    }
}

TTokenKind TModelsLexer::CharKind()
{
    if (Position > TextLen)
        return tkUnknown;
    const char c = At(Position);
    const char n = At(Position + 1);
    switch (c) {
    case '"':
    case '\'': return tkText;
    case '(': return tkSymbolParOp;
    case ')': return tkSymbolParCl;
    case '*': return n == '*' ? tkPow : tkMul;
    case '^': return tkPow;
    case '+': return tkAdd;
    case '-': return tkSub;
    case '/': return tkDiv;
    case ',': return tkSymbolComma;
    case '.': return n == '.' ? tkSymbolDotDot : tkSymbolDot;
    case ':': return n == '=' ? tkAssign : tkSymbolColon;
    case '<': return n == '=' ? tkLTE : n == '>' ? tkNEQ : tkLT;
    case '=': return tkEQ;
    case '>': return n == '=' ? tkGTE : tkGT;
    case '[': return tkSymbolBrackOp;
    case ']': return tkSymbolBrackCl;
    case '{': return tkSymbolBraceOp;
    case '}': return tkSymbolBraceCl;
    case '|': return tkSymbolPipe;
    default: break;
    }
    if (IsDigit(c))
        return tkNumberDec;
    if (IsLetter(c))
        return tkIdentifier;
    return tkUnknown;
}

TToken TModelsLexer::NextToken()
{
    SkipBlanks();
    TToken t;
    t.Kind = CharKind();
    t.Pos = Position;
    ReadToken(t);
    return t;
}

void TModelsLexer::ReadToken(TToken& t)
{
    switch (t.Kind) {
    case tkNumberDec: ReadNumber(t); return;
    case tkText: ReadText(t); return;
    case tkIdentifier: ReadIdentifier(t); return;
    case tkPow:
    case tkAssign:
    case tkLTE:
    case tkGTE:
    case tkNEQ:
    case tkSymbolDotDot:
        if (At(Position) != '^') {
            // Two characters: the position is the second one's.
            t.Text.assign(1, At(Position));
            ++Position;
            t.Pos = Position;
        }
        t.Text += At(Position);
        ++Position;
        return;
    case tkUnknown: {
        const char c = At(Position);
        t.Text = Position <= TextLen ? std::string(1, c) : std::string();
        Report("Invalid character " + t.Text + " at pos." + std::to_string(Position), Position, 1);
        ++Position;
        return;
    }
    default:
        t.Text.assign(1, At(Position));
        ++Position;
        return;
    }
}

void TModelsLexer::ReadNumber(TToken& t)
{
    const int32_t start = Position;
    while (IsDigit(At(Position)))
        ++Position;
    if (At(Position) == '.' && At(Position + 1) != '.') {
        ++Position;
        while (IsDigit(At(Position)))
            ++Position;
    }
    bool bad = false;
    int32_t mantissaEnd = Position;
    if (At(Position) == 'E' || At(Position) == 'e') {
        ++Position;
        if (At(Position) == '+' || At(Position) == '-')
            ++Position;
        if (!IsDigit(At(Position))) {
            bad = true;
        } else {
            while (IsDigit(At(Position)))
                ++Position;
            mantissaEnd = Position;
        }
    }
    t.Text = Text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(Position - start));
    if (bad) {
        Report("Invalid number format \"" + t.Text + "\" at pos " + std::to_string(t.Pos) + "!", t.Pos,
               static_cast<int32_t>(t.Text.size()));
        if (Position <= TextLen) {
            t.Text += At(Position);
            ++Position;
        }
    }
    // The digits before a bad exponent give the value ("2e" reads as 2).
    std::string digits = Text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(mantissaEnd - start));
    if (!digits.empty() && digits.back() == '.')
        digits.pop_back();
    double v = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Too small a number is 0 or nearly; too large one has no value.
        v = std::strtod(digits.c_str(), nullptr);
        if (!std::isfinite(v)) {
            Report("Number " + t.Text + " beyond the range of a Double at pos " + std::to_string(t.Pos) + "!", t.Pos,
                   static_cast<int32_t>(t.Text.size()));
            v = 0;
        }
    }
    t.Value = v;
}

void TModelsLexer::ReadText(TToken& t)
{
    const int32_t open = Position;
    ++Position;
    const int32_t start = Position;
    while (Position <= TextLen && At(Position) != '"' && At(Position) != '\'')
        ++Position;
    t.Text = Text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(Position - start));
    if (Position > TextLen) {
        Report("Unterminated string starting at " + std::to_string(open), open, 1);
        return;
    }
    ++Position;
}

int32_t TModelsLexer::ReadInteger()
{
    const int32_t start = Position;
    while (IsDigit(At(Position)))
        ++Position;
    if (Position == start)
        return -1;
    int32_t v = 0;
    const char* b = Text.data() + (start - 1);
    const auto r = std::from_chars(b, b + (Position - start), v);
    return r.ec == std::errc() ? v : -1;
}

void TModelsLexer::ReadIdentifier(TToken& t)
{
    const int32_t start = Position;
    while (IsLetter(At(Position)) || IsDigit(At(Position)))
        ++Position;
    const std::string name = upper_.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(Position - start));
    t.Text = name;

    // 1. a COMMENT block
    if (name == "COMMENT") {
        const std::size_t found = upper_.find("ENDCOMMENT", static_cast<std::size_t>(Position - 1));
        if (found != std::string::npos) {
            Position = static_cast<int32_t>(found) + 1 + 10;
        } else {
            Report("ENDCOMMENT not found after COMMENT at " + std::to_string(Position) + "!", Position, 7);
        }
        t.Kind = tkComment;
        return;
    }

    // 2. a function name
    const char next = At(Position);
    if (next == '(' || name == "RANDOM") {
        t.Kind = tkStdFunc;
        if (InHeader) {
            t.Index = -1;
        } else {
            const int32_t f = Functions.Find(name);
            if (f >= 0) {
                t.Index = f;
            } else {
                const int32_t local = Parser.FindLocalFunction(name);
                if (local >= 0) {
                    t.Kind = tkLclFunc;
                    t.Index = local;
                } else {
                    Report("Unknown function " + name + " at position " + std::to_string(t.Pos), t.Pos,
                           static_cast<int32_t>(name.size()));
                }
            }
        }
        if (name == "INTEGRAL")
            t.Kind = tkIntegral;
        else if (name == "SUM")
            t.Kind = tkSum;
        else if (name == "DERIVPOL")
            t.Kind = tkDerivpol;
        else if (name == "FOREIGN")
            t.Kind = tkForeign;
        return;
    }

    // 3. an indexed name
    std::string lookup = name;
    // The last element of a literal range, which must be an element of the
    // same array as the first.
    std::string lastOfRange;
    if (next == '[') {
        const int32_t bracket = Position;
        Position = bracket + 1;
        const int32_t a = ReadInteger();
        if (a >= 0 && At(Position) == ']') {
            t.Text = name + "[" + std::to_string(a) + "]";
            ++Position;
        } else if (a >= 0 && !InHeader && At(Position) == '.' && At(Position + 1) == '.') {
            Position += 2;
            const int32_t b = ReadInteger();
            if (b >= 0 && At(Position) == ']') {
                ++Position;
                t.Text = name + "[" + std::to_string(a) + "]";
                const int64_t count = int64_t{b} - a + 1;
                if (count > TModelsLimits::kMaxTableEntries) {
                    Report("Index range of " + name + " too large at pos " + std::to_string(t.Pos) + "!", t.Pos,
                           static_cast<int32_t>(name.size()));
                    t.Count = 1;
                } else if (count < 1) {
                    Report("Index range " + name + "[" + std::to_string(a) + ".." + std::to_string(b) +
                               "] holds no element at pos " + std::to_string(t.Pos) + "!",
                           t.Pos, static_cast<int32_t>(name.size()));
                    t.Count = 1;
                } else {
                    t.Count = static_cast<int32_t>(count);
                    lastOfRange = name + "[" + std::to_string(b) + "]";
                }
            } else {
                Position = bracket;
            }
        } else {
            Position = bracket;
        }
        if (Position == bracket && !InHeader)
            t.Text = name + "[1]";
        lookup = t.Text;
        t.Kind = tkIdentifier;
    } else {
        // 4. keywords
        const auto& kw = Keywords();
        const auto it = kw.find(name);
        if (it != kw.end()) {
            t.Kind = it->second;
            if (t.Kind == tkMODEL)
                InHeader = true;
            else if (t.Kind == tkINIT || t.Kind == tkEXEC)
                InHeader = false;
            else if (t.Kind == tkTIMESTEP && !InHeader) {
                t.Kind = tkNumberDec;
                t.Value = Constants.Count > 0 ? Constants.GetValue(0) : 0.0;
            }
            return;
        }
        t.Kind = tkIdentifier;
    }

    // 5. other names
    if (InHeader) {
        t.Index = 0;
        return;
    }
    int32_t i = 0;
    if (Variables.Find(lookup, i)) {
        t.Index = i;
        int32_t last = 0;
        if (!lastOfRange.empty() && !(Variables.Find(lastOfRange, last) && last == i + t.Count - 1))
            Report("Unknown identifier " + lastOfRange + " at position " + std::to_string(t.Pos), t.Pos,
                   static_cast<int32_t>(name.size()));
        return;
    }
    if (!tokens_.empty() && tokens_.back().Kind == tkSymbolPipe) {
        t.Index = 0;
        return;
    }
    if (Constants.Find(lookup, i)) {
        t.Kind = At(Position) == '[' ? tkConstVar : tkNumberDec;
        t.Value = Constants.GetValue(i);
        t.Index = i;
        return;
    }
    if (!(!tokens_.empty() && tokens_.back().Kind == tkAS))
        Report("Unknown identifier " + lookup + " at position " + std::to_string(t.Pos), t.Pos,
               static_cast<int32_t>(lookup.size()));
}

} // namespace rz::models
