// Model texts written to break the compiler: deep nesting, long chains,
// huge declared sizes, binary bytes, and the message-count stop. Each must
// end in messages with line and column, never in a crash or a hang.
#include "solver/models/ModelsParser.h"
#include "tests/solver/models/compile/ModelTexts.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace models_hostile_test {

using namespace rz::models;
using rz::models::modeltests::TCompiled;

// Reserving the full size first spares repeated regrowth at 100000 copies. A count of 0 gives an
// empty string; n must not be negative, since the cast would turn it into a huge size.
std::string Repeat(const std::string& s, int n)
{
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

std::string Exec(const std::string& statements)
{
    return "MODEL m VAR x, y\nEXEC\n" + statements + "\nENDEXEC\n";
}

// The fixed seed gives the same bytes on every run, so a failure can be repeated. The bytes may
// include zeros, which std::string carries along with its length.
std::string BinaryBytes()
{
    std::mt19937 g(84);
    std::string s = "MODEL m VAR x EXEC\n";
    for (int i = 0; i < 4096; ++i)
        s += static_cast<char>(g() & 0xFF);
    return s;
}

struct THostileCase {
    const char* Name;
    // A function rather than a string, so that a large text is built only when its case runs and
    // not while the table is initialised.
    std::function<std::string()> Text;
    std::string Message;  // the first message that names the fault, as "line:col text"
    bool Stops;           // compilation is abandoned
};

// GoogleTest finds this overload through the namespace of the type and prints the case name
// instead of the raw bytes of the object.
void PrintTo(const THostileCase& c, std::ostream* os)
{
    *os << c.Name;
}

class Hostile : public ::testing::TestWithParam<THostileCase> {};

// Each case compiles its text once, then checks three things: whether compilation was abandoned,
// whether the expected message is among those given, and whether the number of errors stayed
// bounded.
TEST_P(Hostile, MessagesWithLineAndColumn)
{
    const THostileCase& c = GetParam();
    TCompiled m(c.Text());
    EXPECT_EQ(!m.Fatal.empty(), c.Stops) << m.Fatal;
    const std::string messages = m.Messages();
    // A substring search, so a case may leave out the position and other messages may stand around
    // the expected one. The printed part is cut because the messages can be long.
    EXPECT_NE(messages.find(c.Message), std::string::npos) << messages.substr(0, 2000);
    // Eleven errors are the most that are kept; a twelfth ends the compilation instead of being
    // stored.
    EXPECT_LE(m.Parser->Errors.Count(), 11);
}

const THostileCase kCases[] = {
    {"nestedParentheses",
     [] { return Exec("x := " + Repeat("(", 100000) + "1" + Repeat(")", 100000)); },
     "3:505 Nesting deeper than 500 levels at pos 527!", true},
    {"nestedIfs", [] { return Exec(Repeat("IF 1 THEN\n", 100000) + "x := 1" + Repeat(" ENDIF", 100000)); },
     "503:1 Nesting deeper than 500 levels at pos 5023!", true},
    {"nestedLoops", [] { return Exec(Repeat("WHILE 1 DO FOR y := 1 TO 2 DO DO ", 40000)); },
     "Nesting deeper than 500 levels", true},
    {"unarySigns", [] { return Exec("x := " + Repeat("- NOT ", 100000) + "1"); }, "Nesting deeper than 500 levels",
     true},
    {"nestedCalls", [] { return Exec("x := " + Repeat("sin(", 100000) + "1" + Repeat(")", 100000)); },
     "Nesting deeper than 500 levels", true},
    {"nestedArrays", [] { return Exec("x := " + Repeat("[", 100000) + "1" + Repeat("]", 100000)); },
     "Nesting deeper than 500 levels", true},
    {"nestedDefaults", [] { return "MODEL m VAR x {DFLT: " + Repeat("(", 100000) + "1" + Repeat(")", 100000) + "} EXEC ENDEXEC"; },
     "Nesting deeper than 500 levels", true},
    {"hugeDeclaredRange", [] { return std::string("MODEL m VAR x[1..2000000000]\nEXEC ENDEXEC"); },
     "1:13 Array X has more than 1000000 elements at pos 13!", false},
    {"hugeRangeTarget", [] { return Exec("x[1..2000000000] := 1"); },
     "3:1 Index range of X too large at pos 23!", false},
    {"hugeDefaultCells", [] { return std::string("MODEL m VAR x DELAY CELLS DFLT: 1e12\nEXEC ENDEXEC"); },
     "1:27 Number of history cells 1000000000000 out of range 1..50000000 at pos 27!", false},
    {"hugeCellList", [] { return std::string("MODEL m VAR x DELAY CELLS (x): 1e300\nEXEC ENDEXEC"); },
     "Number of history cells 1e+300 out of range 1..50000000", false},
    {"cellsOverManyHistories",
     [] {
         // One history of 1000000 cells is within the limit of 50000000; only the total, 100 *
         // 1000000 = 100000000, exceeds it.
         return std::string("MODEL m VAR x[1..100] HISTORY x[1..100] {DFLT: 0} DELAY CELLS DFLT: 1000000\n"
                            "EXEC ENDEXEC");
     },
     "Number of history cells 1000000 makes 100000000 cells in all 100 histories of the model, above 50000000", false},
    {"assignToTime", [] { return Exec("t := 5"); }, "3:1 Variable T cannot be assigned at pos 23!", false},
    {"assignToPrevtime", [] { return Exec("y := 1 prevtime := 5"); }, "3:8 Variable PREVTIME cannot be assigned at pos 30!",
     false},
    {"hugeSubSteps", [] { return std::string("MODEL m TIMESTEP MAX: 1e-300\nEXEC ENDEXEC"); },
     "1:18 TIMESTEP ratio 1e+297 out of range 1..1000000 at pos 18!", false},
    {"hugePower", [] { return Exec("laplace(y/x) := (1|s0)/(1|s2000000000)"); },
     "3:27 Power S2000000000 above 100 at pos 49!", false},
    {"binaryBytes", BinaryBytes, "Invalid character", true},
    {"loneComment", [] { return Exec("COMMENT x := 1"); }, "3:8 ENDCOMMENT not found after COMMENT at 30!",
     false},
    {"elevenErrors", [] { return Exec(Repeat("5 ", 11)); }, "3:21 Unknown statement \"5\" at pos 43!", false},
    {"twelveErrors", [] { return Exec(Repeat("5 ", 12)); }, "3:21 Unknown statement \"5\" at pos 43!", true},
};

// The case names become parts of test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Texts, Hostile, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A text that ends before its last keyword: one message that names what is
// missing, on the last line that holds anything.
TEST(Hostile, EndOfTextGivesOneMessage)
{
    // Trailing blanks and line ends do not move the position: "  x := 1" followed by empty lines
    // is reported at 3:8, its last character. An empty text has no character to point at and gives
    // column 0.
    const struct {
        const char* text;
        const char* messages;
    } cases[] = {
        {"", "1:0 Empty model text: MODEL, EXEC and ENDEXEC missing!\n"},
        {" \r\n-- nothing\r\n", "2:10 Empty model text: MODEL, EXEC and ENDEXEC missing!\n"},
        {"MODEL m VAR x EXEC x := 1 +", "1:27 ENDEXEC missing: the model text ends at pos 27!\n"},
        {"MODEL m VAR x\nEXEC\n  x := 1\n\n", "3:8 ENDEXEC missing: the model text ends at pos 27!\n"},
        {"MODEL m VAR x INIT x := 1 ENDINIT\r\n", "1:33 ENDEXEC missing: the model text ends at pos 33!\n"},
        {"MODEL m\nINPUT u\n", "2:7 EXEC missing: the model text ends at pos 15!\n"},
        {"MODEL m\nINPUT u {DFLT: ", "2:14 EXEC missing: the model text ends at pos 22!\n"},
    };
    for (const auto& c : cases) {
        TCompiled m(c.text);
        // The whole output is compared, so a second message caused by the same early end would
        // fail the test.
        EXPECT_EQ(m.Messages(), c.messages) << c.text;
        EXPECT_EQ(m.Fatal, "") << c.text;
    }
}

TEST(Hostile, TwelfthMessageNamesTheStop)
{
    // Each lone 5 is an unknown statement and gives one message. The first eleven stay in Errors,
    // while the twelfth shows up only as the text in Fatal.
    TCompiled m(Exec(Repeat("5 ", 12)));
    EXPECT_EQ(m.Fatal, "Too many error messages! Compilation of Model now stops.");
    EXPECT_EQ(m.Parser->Errors.Count(), 11);
}

} // namespace models_hostile_test
