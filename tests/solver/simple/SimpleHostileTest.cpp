// Hostile statement texts: each gives a compile message or a run-time
// error, never a crash or a hang; the command-line tool shows them with
// line, column and a caret.
#include "SimpleFixture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <limits>
#include <string>
#include <vector>

namespace simple_hostile_test {

using namespace simpletest;

std::string Repeat(const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

struct THostile {
    const char* name;
    std::string text;
    bool statements;
    const char* message; // in the messages or the run-time error
};

std::ostream& operator<<(std::ostream& o, const THostile& h) { return o << h.name; }

std::string Binary() {
    std::string s;
    for (int i = 0; i < 256; ++i)
        s += static_cast<char>(255 - i);
    return s;
}

class Hostile : public ::testing::TestWithParam<THostile> {};

TEST_P(Hostile, GivesAMessageOrARunTimeError) {
    const THostile& h = GetParam();
    TCompiled e(h.text, h.statements);
    bool ok = true;
    if (e.stop.empty())
        e.Run(ok);
    const std::string all = e.Messages() + "\n" + e.parser->LastError();
    EXPECT_NE(all.find(h.message), std::string::npos) << all.substr(0, 2000);
    EXPECT_TRUE(!ok || e.parser->Errors.Count() > 0 || !e.stop.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Hostile,
    ::testing::Values(
        THostile{"NestedParentheses", Repeat("(", 100000) + "1" + Repeat(")", 100000), false,
                 "Nesting deeper than 500 levels at pos 501"},
        THostile{"OrChain", Repeat("1 OR ", 1000000) + "1", false, "Nesting deeper than 500 levels"},
        THostile{"OrChainShort", Repeat("0 OR ", 600) + "1", false, "Nesting deeper than 500 levels"},
        THostile{"UnaryMinus", Repeat("-", 1000000) + "1", false, "Nesting deeper than 500 levels at pos 501"},
        THostile{"NestedStatements", Repeat("IF 1 THEN ", 1000) + "S = 1", true, "Nesting deeper than 500 levels"},
        THostile{"UnterminatedString", "WRITE(\"abc) + 1", false, "Unterminated string starting at 7"},
        THostile{"BinaryBytes", Binary(), false, "Invalid character"},
        THostile{"TenMegabytes", Repeat("1+", 5000000) + "1", false, "Text too long: more than 100000 tokens"},
        THostile{"IndexFarOutside", "A[2000000000] + A[-3]", false, "Index 2000000000 out of range for A"},
        THostile{"IndexNotANumber", "A[SQRT(-1)]", false, "Root of negative number"},
        THostile{"EndlessWhile", "WHILE 1 DO ENDWHILE", true, "Loop exceeds 1000000 passes at pos 1"},
        THostile{"EndlessFor", "FOR I = 1 TO 2 DO I = 1 ENDFOR", true, "Loop exceeds 1000000 passes"},
        // Loops each within its passes, nested past any wait: the work of
        // one evaluation is bounded as a whole.
        THostile{"NestedLoops", "FOR I = 1 TO 1000000 DO FOR J = 1 TO 1000000 DO S = S + 1 ENDFOR ENDFOR", true,
                 "Evaluation exceeds 100000000 steps"},
        THostile{"WhileInFor", "FOR I = 1 TO 1000000 DO S = 0 WHILE S < 1000000 DO S = S + 1 ENDWHILE ENDFOR", true,
                 "Evaluation exceeds 100000000 steps"},
        THostile{"ForStepZero", "FOR I = 1 TO 2 BY 0.2 DO ENDFOR", true, "FOR step rounds to 0 at pos 1"},
        THostile{"IndexedAssignmentOutside", "A[4] = 1", true, "Index 4 out of range for A"},
        THostile{"CallWithoutClose", "MAX(1, 2", false, "Token tkSymbolParCl expected"},
        THostile{"KeywordsOnly", "THEN ELSE DO", true, "Unexpected token \"THEN\""},
        THostile{"NumberBeyondDouble", "2 * 1E999", false, "Number 1E999 beyond the range of a Double at pos 5!"}),
    [](const ::testing::TestParamInfo<THostile>& info) { return std::string(info.param.name); });

TEST(Hostile, ALongSumIsEvaluatedWithoutRecursion) {
    TCompiled e(Repeat("X+", 49999) + "X");
    EXPECT_EQ(e.Messages(), "");
    EXPECT_EQ(e.Run(), 100000);
}

// Every function of the table, whatever joins it, and the operators and loop
// forms, at the largest arguments a text can count to and beyond: each
// returns within a bound of work or ends with its message. A text that never
// returns ends the test program.
TEST(Hostile, EveryFunctionAndLoopReturnsSoonAtHugeArguments) {
    TFunctions table;
    RegisterStandardFunctions(table);
    const std::vector<std::string> huge = {"1E15", "5E14", "9007199254740992", "4503599627370496",
                                           "-1E15", "-9007199254740992", "1E300", "0.5"};
    std::vector<std::string> texts;
    for (int i = 0; i < table.Count(); ++i)
        for (const std::string& a : huge)
            for (const std::string& b : huge) {
                const std::string& name = table.Items(i).Name;
                texts.push_back(name + "(" + a + ")");
                texts.push_back(name + "(" + a + ", " + b + ")");
                texts.push_back(name + "(" + a + ", " + b + ", " + a + ", " + b + ", " + a + ", " + b + ", " + a + ")");
            }
    for (const std::string& a : huge)
        for (const std::string& b : huge) {
            texts.push_back(a + " ** " + b);
            texts.push_back(a + " MOD " + b);
            texts.push_back("FOR I = " + a + " TO " + b + " DO S = S + 1 ENDFOR");
            texts.push_back("FOR I = " + a + " TO " + b + " BY " + a + " DO S = S + 1 ENDFOR");
            texts.push_back("WHILE I < " + a + " DO I = I + 1 ENDWHILE");
        }
    auto walk = std::async(std::launch::async, [&] {
        std::vector<std::string> slow;
        for (const std::string& text : texts) {
            const auto start = std::chrono::steady_clock::now();
            const bool statements = text.rfind("FOR", 0) == 0 || text.rfind("WHILE", 0) == 0;
            try {
                TCompiled e(text, statements);
                if (e.stop.empty())
                    e.Run();
            } catch (const std::exception&) {
            }
            // A capped loop of a million passes takes its time on a loaded machine.
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(3))
                slow.push_back(text);
        }
        return slow;
    });
    if (walk.wait_for(std::chrono::minutes(5)) != std::future_status::ready) {
        std::fprintf(stderr, "A statement text did not return within five minutes\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
    const std::vector<std::string> slow = walk.get();
    EXPECT_TRUE(slow.empty()) << slow.front();
}

// What rz-simple prints and its exit status.
int Tool(const std::vector<std::string>& args, std::string& out) {
    std::vector<std::string> cmd = {(testsupport::binaryDir() / "tools/rz-simple/rz-simple").string()};
    cmd.insert(cmd.end(), args.begin(), args.end());
    return testsupport::runCommand(cmd, &out, true);
}

TEST(Tool, ShowsValueOkWriteOutputAndMessagesAsAUserSeesThem) {
    std::string out;
    EXPECT_EQ(Tool({"WRITE('x=', X) + 2**3**2", "X=1.5"}, out), 0);
    EXPECT_EQ(out, "x= 1.5\nvalue = 64\nOK = true\n");
    EXPECT_EQ(Tool({"1 +\n  FOO", "--seed", "3"}, out), 1);
    // A text that does not compile gives no value.
    EXPECT_EQ(out, "2:3: Unknown identifier FOO at position 7\n      FOO\n      ^\n");
    EXPECT_EQ(Tool({"X/0", "X=2"}, out), 1);
    EXPECT_EQ(out, "Run time error! Division by zero 0 at line 1, column 2\nvalue = 0\nOK = false\n");
    EXPECT_EQ(Tool({"LOG(0)"}, out), 1);
    EXPECT_EQ(out, "Error: Floating-point division by zero (logarithm of 0) in LOG at line 1, column 1\n");
    EXPECT_EQ(Tool({Repeat("(", 10000) + "1" + Repeat(")", 10000)}, out), 1);
    EXPECT_NE(out.find("1:501: Nesting deeper than 500 levels at pos 501\n"), std::string::npos) << out.substr(0, 500);
    EXPECT_EQ(Tool({"\"abc"}, out), 1);
    EXPECT_NE(out.find("1:1: Unterminated string starting at 1"), std::string::npos) << out;
    EXPECT_EQ(Tool({"A[2000000000]", "A=1", "B=2"}, out), 1);
    EXPECT_EQ(out, "Run time error! Index 2000000000 out of range for A at line 1, column 1\nvalue = 0\nOK = false\n");
    EXPECT_EQ(Tool({"1 + \x01\xff"}, out), 1);
    EXPECT_EQ(out, "1:5: Invalid character ? at pos.5\n    1 + ??\n        ^\n"
                   "1:6: Invalid character ? at pos.6\n    1 + ??\n         ^\n"
                   "1:5: Unexpected token \"?\" at pos 5!\n    1 + ??\n        ^\n");
    EXPECT_EQ(Tool({"FOR I = 1 TO 3 DO S = S + I ENDFOR", "S=0", "--statements"}, out), 0);
    EXPECT_EQ(out, "S = 6\nOK = true\n");
    EXPECT_EQ(Tool({"RANDOM", "--seed", "5"}, out), 0);
    std::string again;
    Tool({"RANDOM", "--seed", "5"}, again);
    EXPECT_EQ(out, again);
    EXPECT_EQ(Tool({"1E999"}, out), 1);
    EXPECT_EQ(out.rfind("1:1: Number 1E999 beyond the range of a Double at pos 1!\n", 0), 0u) << out;
    EXPECT_EQ(out.find("inf"), std::string::npos) << out;
    // A call with a count of arguments its function does not take, and a
    // value that is no number: no value, status 1.
    EXPECT_EQ(Tool({"MAX(9*X,2,3,4,5,6,7,8)", "X=1"}, out), 1);
    EXPECT_EQ(out, "1:1: Function MAX takes 1 to 7 arguments, 8 given at pos 1!\n    MAX(9*X,2,3,4,5,6,7,8)\n    ^\n");
    EXPECT_EQ(Tool({"ATANH(X)", "X=2"}, out), 1);
    EXPECT_EQ(out, "Error: Invalid floating-point operation in ATANH at line 1, column 1\n");
    EXPECT_EQ(Tool({"ATANH(X)", "X=1"}, out), 1);
    EXPECT_EQ(out, "Error: the value INF is not finite\n");
    EXPECT_EQ(Tool({"1", "--seed"}, out), 2);
    EXPECT_EQ(Tool({"1", "X=abc"}, out), 2);
    // A signal carries a number: "nan" and "inf" are refused as typed, in
    // whichever place of a call they would stand.
    for (const char* text : {"MAX(1, X)", "MAX(X, 1)", "MIN(X, 1)", "X"})
        for (const char* value : {"X=nan", "X=inf", "X=-inf"}) {
            EXPECT_EQ(Tool({text, value}, out), 2) << text << " " << value;
            EXPECT_EQ(out, "rz-simple: \"" + std::string(value) + "\": the value after = is not a finite number\n");
        }
}

// MIN and MAX give no number when any argument is none, whatever its
// place: a NaN first or last is one case.
TEST(Functions, MinAndMaxOfNoNumberAreNoNumberInEveryPlace) {
    TFunctions table;
    RegisterStandardFunctions(table);
    TTestOwner owner;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const char* name : {"MIN", "MAX"}) {
        const TFunction& f = table.Items(table.Find(name));
        for (const std::vector<double>& args :
             {std::vector<double>{nan, 1, 2}, std::vector<double>{1, nan, 2}, std::vector<double>{1, 2, nan}})
            EXPECT_TRUE(std::isnan(f.Callback(args.data(), 2, owner))) << name;
    }
}

} // namespace simple_hostile_test
