// The tokenizer: a table of texts with their tokens and messages, the kind
// names, line and column of a position, and the message-count stop.
#include "solver/models/ModelsFunctions.h"
#include "solver/models/ModelsParser.h"

#include <gtest/gtest.h>

#include <set>

namespace models_lexer_test {

using namespace rz::models;
using enum TTokenKind;

namespace {

// Feeds short model texts to the tokenizer and compares every token, and the messages left in the
// parser's error list, with results written by hand. The table rows pass through one helper that
// fills the parser's name tables first, because whether a word becomes an identifier, a constant's
// number or a message depends on what those tables hold. Single tests then cover what a row can't
// express: a text left open, a function's index, the names of the kinds, line and column of a
// position, the stop on too many messages, and a text that ends without its stop keyword.
struct TWant {
    TTokenKind Kind;
    std::string Text;
    // Compared in every row, so the default is itself a claim: a variable's token carries 0, while
    // a constant carries its table value, as K[1] carries 7.
    double Value = 0;
    // Elements the token covers: v[1..3] becomes the single token V[1] with a count of 3.
    int32_t Count = 1;
    int32_t Pos = 0;  // 0: not checked
};

// One row of the table. Messages must equal the whole error list in order, so an empty list claims
// that the text is accepted without any message.
struct TLexCase {
    const char* Name;
    std::string Text;
    std::vector<TWant> Tokens;
    std::vector<std::string> Messages;
    // In header mode an unknown name gives no message and a range is not joined: u[1..3] stays six
    // tokens, where v[1..3] outside the header is one.
    bool InHeader = false;
};

// GoogleTest finds this overload by the argument's type and prints the row's name instead of the
// bytes of the struct.
void PrintTo(const TLexCase& c, std::ostream* os)
{
    *os << c.Name;
}

// A parser with some names in its tables, as the second pass sees them.
struct TTables {
    // Must stay above Parser: members are built in the order of declaration, and the parser is
    // given this owner when it is built.
    TPlainModelOwner Owner;
    TModelsParser Parser{Owner, ""};
    TTables()
    {
        RegisterFunctions(Parser.Functions);
        // Each array element is an entry of its own. A run-time index such as v[i] is expected to
        // give V[1], the first element, followed by the bracket tokens.
        for (const char* n : {"T", "X", "Y", "A", "B", "I", "V[1]", "V[2]", "V[3]"})
            Parser.Variables.Add(n, 0, 0, 0.0);
        Parser.Constants.Add("TIMESTEP", 0, 0, 5e-5);
        Parser.Constants.Add("PI", 0, 0, 3.141592653589793);
        // The arguments are name, low index, high index and value, so this is the first element of
        // an array K that runs from 1 to 2.
        Parser.Constants.Add("K[1]", 1, 2, 7.0);
    }
    // The tokens of text, without the closing ENDEXEC the test appends.
    std::vector<TToken> Tokens(const std::string& text, bool inHeader)
    {
        // Lets one parser take several texts in turn: HeaderFunctionIndex calls this twice and
        // expects the second text's first token at index 0 again.
        Parser.Lexer->Clear();
        Parser.Lexer->InHeader = inHeader;
        // The blank keeps the stop keyword from joining the last word: "x" would otherwise become
        // "xendexec". With the keyword in place, rows don't get the message about a missing
        // ENDEXEC.
        Parser.Lexer->Tokenize(text + " endexec", 1, {tkENDEXEC});
        std::vector<TToken> out;
        // Stops one short of the count to drop the closing ENDEXEC; a text that holds only a
        // comment would give an empty list.
        for (int i = 0; i + 1 < Parser.Lexer->Count(); ++i)
            out.push_back(Parser.Lexer->Token(i));
        return out;
    }
};

class LexerTable : public ::testing::TestWithParam<TLexCase> {};

TEST_P(LexerTable, TokensAndMessages)
{
    const TLexCase& c = GetParam();
    TTables t;
    const std::vector<TToken> got = t.Tokens(c.Text, c.InHeader);
    // Has to be an assertion that ends the test, since the loop below indexes the wanted tokens by
    // the position of those received.
    ASSERT_EQ(got.size(), c.Tokens.size()) << c.Text;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const TWant& w = c.Tokens[i];
        // Compares names rather than the enum values so that a failure shows tkPow and not a bare
        // number.
        EXPECT_EQ(TokenKindName(got[i].Kind), TokenKindName(w.Kind)) << c.Text << " token " << i;
        EXPECT_EQ(got[i].Text, w.Text) << c.Text << " token " << i;
        EXPECT_DOUBLE_EQ(got[i].Value, w.Value) << c.Text << " token " << i;
        EXPECT_EQ(got[i].Count, w.Count) << c.Text << " token " << i;
        if (w.Pos) {
            EXPECT_EQ(got[i].Pos, w.Pos) << c.Text << " token " << i;
        }
    }
    std::vector<std::string> messages;
    for (int i = 0; i < t.Parser.Errors.Count(); ++i)
        messages.push_back(t.Parser.Errors.Strings(i));
    EXPECT_EQ(messages, c.Messages) << c.Text;
}

// Some rows rest on fine distinctions. "1.e3" takes the dot into the number, but "1..5" ends the
// number before the two dots. "2e x" keeps the blank it read while looking for an exponent, so the
// token's text is "2e " and its value 2. "sin (x)" is looked up as a plain name because of the
// blank, whereas "random" is a function even without a parenthesis. Semicolons and line breaks
// leave no token. Names after AS or a pipe are accepted though no table holds them.
const TLexCase kCases[] = {
    {"power", "x:=y**2",
     {{tkIdentifier, "X", 0, 1, 1}, {tkAssign, ":=", 0, 1, 3}, {tkIdentifier, "Y", 0, 1, 4}, {tkPow, "**", 0, 1, 6},
      {tkNumberDec, "2", 2, 1, 7}},
     {}},
    {"caret", "x ^ 2", {{tkIdentifier, "X"}, {tkPow, "^", 0, 1, 3}, {tkNumberDec, "2", 2}}, {}},
    {"notEqual", "a<>b", {{tkIdentifier, "A"}, {tkNEQ, "<>", 0, 1, 3}, {tkIdentifier, "B"}}, {}},
    {"lessThenGreater", "a< >b", {{tkIdentifier, "A"}, {tkLT, "<"}, {tkGT, ">"}, {tkIdentifier, "B"}}, {}},
    {"comparisons", "a<=b>=a=b",
     {{tkIdentifier, "A"}, {tkLTE, "<="}, {tkIdentifier, "B"}, {tkGTE, ">="}, {tkIdentifier, "A"}, {tkEQ, "="},
      {tkIdentifier, "B"}},
     {}},
    {"dotExponent", "1.e3", {{tkNumberDec, "1.e3", 1000}}, {}},
    {"badExponent", "2e x", {{tkNumberDec, "2e ", 2, 1, 1}, {tkIdentifier, "X"}},
     {"Invalid number format \"2e\" at pos 1!"}},
    {"signedExponent", "1.5E-3 7", {{tkNumberDec, "1.5E-3", 1.5e-3}, {tkNumberDec, "7", 7}}, {}},
    {"range", "1..5", {{tkNumberDec, "1", 1}, {tkSymbolDotDot, "..", 0, 1, 3}, {tkNumberDec, "5", 5}}, {}},
    {"leadingDot", ".5", {{tkSymbolDot, "."}, {tkNumberDec, "5", 5}}, {}},
    {"lineComment", "-- x:=1; y:=2\nx", {{tkIdentifier, "X"}}, {}},
    {"semicolons", "x:=1; y:=2",
     {{tkIdentifier, "X"}, {tkAssign, ":="}, {tkNumberDec, "1", 1}, {tkIdentifier, "Y"}, {tkAssign, ":="},
      {tkNumberDec, "2", 2}},
     {}},
    {"twoLines", "x:=1\ny:=2",
     {{tkIdentifier, "X"}, {tkAssign, ":="}, {tkNumberDec, "1", 1}, {tkIdentifier, "Y"}, {tkAssign, ":="},
      {tkNumberDec, "2", 2}},
     {}},
    {"blankBeforeParenthesis", "sin (x)",
     {{tkIdentifier, "SIN"}, {tkSymbolParOp, "("}, {tkIdentifier, "X"}, {tkSymbolParCl, ")"}},
     {"Unknown identifier SIN at position 1"}},
    {"call", "sqrt(x)",
     {{tkStdFunc, "SQRT"}, {tkSymbolParOp, "("}, {tkIdentifier, "X"}, {tkSymbolParCl, ")"}}, {}},
    {"specialCalls", "integral(x) random sum(",
     {{tkIntegral, "INTEGRAL"}, {tkSymbolParOp, "("}, {tkIdentifier, "X"}, {tkSymbolParCl, ")"},
      {tkStdFunc, "RANDOM"}, {tkSum, "SUM"}, {tkSymbolParOp, "("}},
     {}},
    {"unknownFunction", "nope(1)",
     {{tkStdFunc, "NOPE"}, {tkSymbolParOp, "("}, {tkNumberDec, "1", 1}, {tkSymbolParCl, ")"}},
     {"Unknown function NOPE at position 1"}},
    {"literalIndex", "v[2]", {{tkIdentifier, "V[2]"}}, {}},
    {"literalRange", "v[1..3]", {{tkIdentifier, "V[1]", 0, 3}}, {}},
    {"runTimeIndex", "v[i]",
     {{tkIdentifier, "V[1]"}, {tkSymbolBrackOp, "["}, {tkIdentifier, "I"}, {tkSymbolBrackCl, "]"}}, {}},
    {"constantArray", "k[i]",
     {{tkConstVar, "K[1]", 7}, {tkSymbolBrackOp, "["}, {tkIdentifier, "I"}, {tkSymbolBrackCl, "]"}}, {}},
    {"constants", "pi timestep",
     {{tkNumberDec, "PI", 3.141592653589793}, {tkNumberDec, "TIMESTEP", 5e-5}}, {}},
    {"commentBlock", "comment x\n y := 2\nendcomment y", {{tkIdentifier, "Y"}}, {}},
    {"loneComment", "comment x", {{tkIdentifier, "X"}}, {"ENDCOMMENT not found after COMMENT at 8!"}},
    {"lowerCaseKeywords", "model m exec",
     {{tkMODEL, "MODEL"}, {tkIdentifier, "M"}, {tkEXEC, "EXEC"}}, {}},
    {"keywords", "if then elsif else endif max min dmax dmin dflt val",
     {{tkIF, "IF"}, {tkTHEN, "THEN"}, {tkELSIF, "ELSIF"}, {tkELSE, "ELSE"}, {tkENDIF, "ENDIF"}, {tkMAx, "MAX"},
      {tkMIN, "MIN"}, {tkDMAX, "DMAX"}, {tkDMIN, "DMIN"}, {tkDFLT, "DFLT"}, {tkVAL, "VAL"}},
     {}},
    {"texts", "'abc' \"d'", {{tkText, "abc"}, {tkText, "d"}}, {}},
    {"invalidCharacter", "x # y", {{tkIdentifier, "X"}, {tkUnknown, "#", 0, 1, 3}, {tkIdentifier, "Y"}},
     {"Invalid character # at pos.3"}},
    {"afterPipe", "2|s1", {{tkNumberDec, "2", 2}, {tkSymbolPipe, "|"}, {tkIdentifier, "S1"}}, {}},
    {"unknownName", "zz", {{tkIdentifier, "ZZ"}}, {"Unknown identifier ZZ at position 1"}},
    {"asGroup", "as zz", {{tkAS, "AS"}, {tkIdentifier, "ZZ"}}, {}},
    {"headerNames", "zz sin(x) u[1..3]",
     {{tkIdentifier, "ZZ"}, {tkStdFunc, "SIN", 0, 1}, {tkSymbolParOp, "("}, {tkIdentifier, "X"},
      {tkSymbolParCl, ")"}, {tkIdentifier, "U"}, {tkSymbolBrackOp, "["}, {tkNumberDec, "1", 1},
      {tkSymbolDotDot, ".."}, {tkNumberDec, "3", 3}, {tkSymbolBrackCl, "]"}},
     {},
     true},
    {"headerTimestep", "timestep", {{tkTIMESTEP, "TIMESTEP"}}, {}, true},
};

// GoogleTest builds the test names from Name, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Texts, LexerTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Calls Tokenize directly, because the helper's appended ENDEXEC would fall inside the open text.
// The quote is the sixth character of "x := 'abc", hence position 6, and token 2 follows X and the
// assignment. Further messages are allowed.
TEST(Lexer, UnterminatedText)
{
    TTables t;
    t.Parser.Lexer->Tokenize("x := 'abc", 1, {tkENDEXEC, tkUnknown});
    ASSERT_GE(t.Parser.Errors.Count(), 1);
    EXPECT_EQ(t.Parser.Errors.Strings(0), "Unterminated string starting at 6");
    EXPECT_EQ(t.Parser.Lexer->Token(2).Text, "abc");
}

// In the header a function's token keeps index -1; outside it, the token carries the function's
// index, pinned here at 38 for SIN.
TEST(Lexer, HeaderFunctionIndex)
{
    TTables t;
    const auto tokens = t.Tokens("sin(x)", true);
    EXPECT_EQ(tokens[0].Index, -1);
    const auto second = t.Tokens("sin(x)", false);
    EXPECT_EQ(second[0].Index, 38);
}

TEST(Lexer, KindNamesArePrintable)
{
    std::set<std::string_view> names;
    for (int k = 0; k < kTokenKindCount; ++k) {
        const std::string_view n = TokenKindName(static_cast<TTokenKind>(k));
        EXPECT_EQ(n.substr(0, 2), "tk");
        names.insert(n);
    }
    // The set drops repeats, so two kinds that shared a name would make it smaller.
    EXPECT_EQ(names.size(), 83u);
    EXPECT_EQ(TokenKindName(tkUnknown), "tkUnknown");
    EXPECT_EQ(TokenKindName(tkENDINIT), "tkENDINIT");
    EXPECT_EQ(TokenKindName(tkMAx), "tkMAx");
    EXPECT_EQ(TokenKindName(tkDFLT), "tkDFLT");
    EXPECT_EQ(static_cast<int>(tkDFLT), 82);
}

struct TLineColCase {
    const char* Text;
    int32_t Pos, Line, Col;
};

TEST(Lexer, LineAndColumnOfEveryLineBreak)
{
    const TLineColCase cases[] = {
        {"ab\ncd", 4, 2, 1},        {"ab\n\ncd", 5, 3, 1},       {"ab\r\n\r\ncd", 7, 3, 1},
        {"ab\r\rcd", 5, 3, 1},      {"ab\r\ncd", 5, 2, 1},       {"ab\n\rcd", 5, 3, 1},
        {"x\n\n\n  y", 7, 4, 3},     {"abc", 3, 1, 3},            {"a\r\n\r\n\r\nb", 8, 4, 1},
    };
    for (const auto& c : cases) {
        const TErrorInfo info{c.Pos, 1};
        const auto lc = info.PosToLineCol(c.Text);
        EXPECT_EQ(lc.Line, c.Line) << c.Text;
        EXPECT_EQ(lc.Col, c.Col) << c.Text;
        EXPECT_EQ(lc.Len, 1);
    }
}

// Eleven messages are kept and the twelfth throws. Each # gives one message, so the two runs stand
// on either side of the limit.
TEST(Lexer, TwelfthMessageStops)
{
    for (int n : {11, 12}) {
        TTables t;
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "# ";
        if (n == 11) {
            EXPECT_NO_THROW(t.Tokens(text, false));
            EXPECT_EQ(t.Parser.Errors.Count(), 11);
        } else {
            try {
                t.Tokens(text, false);
                ADD_FAILURE() << "no stop";
            } catch (const EParserError& e) {
                EXPECT_STREQ(e.what(), "Too many error messages! Compilation of Model now stops.");
            }
            // Still 11: the message that passes the limit is thrown about, not stored.
            EXPECT_EQ(t.Parser.Errors.Count(), 11);
        }
    }
}

// The position named is 1, that of x, so the trailing line break is not counted. The two tokens
// are X and the end token.
TEST(Lexer, EndOfTextWithoutStopKeywordGivesOneMessageAndAnEndToken)
{
    TTables t;
    t.Parser.Lexer->Tokenize("x\r\n", 1, {tkENDEXEC});
    ASSERT_EQ(t.Parser.Errors.Count(), 1);
    EXPECT_EQ(t.Parser.Errors.Strings(0), "ENDEXEC missing: the model text ends at pos 1!");
    ASSERT_EQ(t.Parser.Lexer->Count(), 2);
    EXPECT_EQ(t.Parser.Lexer->LastKind(), tkEnd);
}

} // namespace

} // namespace models_lexer_test
