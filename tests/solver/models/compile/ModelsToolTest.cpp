// tools/rz-models check: what a user sees for a good model and for broken
// and hostile ones.
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace models_tool_test {

// Runs the built rz-models program as a user would and checks its exit status and the text it
// prints. Each model text is first written to a file in a temporary directory, since the program
// takes a path. The status tells the outcomes apart: 0 for an accepted model, 1 for a text that
// gives messages, 2 for a command line that is refused. The program must already be built in the
// binary directory, or each run here fails.
std::filesystem::path Tool()
{
    return testsupport::binaryDir() / "tools/rz-models/rz-models";
}

// The program's own path goes first and each argument is a separate element, so an empty argument
// or one with 60000 values reaches the program unchanged.
int RunTool(const std::vector<std::string>& args, std::string& out)
{
    std::vector<std::string> argv{Tool().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::runCommand(argv, &out, true);
}

struct TToolCase {
    const char* Name;
    std::string Text;
    std::vector<std::string> Args;
    int Status;
    // Each entry is searched for by itself anywhere in the output, so entries may come in any
    // order, but one that spans several lines must appear unbroken.
    std::vector<std::string> Shows;  // lines the output holds, FILE for the model's path
};

TEST(ModelsTool, ChecksModelTexts)
{
    // Places can be checked by counting. In "deep" the parentheses start at column 6, so the 500th
    // stands at column 505; with the 19 characters of the two lines before, that is position 524.
    // In "good" the step is 2 * 0.001 = 0.002, two network steps. Where a variable y is declared
    // first, 999996 entries are left instead of 999997. With a byte-order mark the column leaves
    // the mark out, but the position counts its three bytes: 22 + 3 = 25.
    const TToolCase cases[] = {
        {"good",
         "MODEL sq DATA gain INPUT u OUTPUT y\nTIMESTEP MIN: 2*timestep\nEXEC\n  y := gain*u**2\nENDEXEC\n",
         {"--dt", "1e-3", "--data", "2.5"},
         0,
         {"Model SQ: 0 message(s)", "Model step 0.002 s, every 2 network step(s), 1 sub-step(s)",
          "    14  GAIN             2.5", "    16  MINSTEP          0.002", "     3  U                0", "Statements: 0 INIT, 1 EXEC",
          "  assign Y #4\n    binary tkMul *\n      number GAIN = 2.5\n      binary tkPow **\n        variable U #3"}},
        {"typo",
         "MODEL m\nVAR x\nEXEC\n  x := sqrt(2\n  y := 1\nENDEXEC\n",
         {},
         1,
         {"FILE:5:3: Unknown identifier Y at position 36\n      y := 1\n      ^"}},
        {"deep",
         "MODEL m VAR x\nEXEC\nx := " + std::string(100000, '(') + "1" + std::string(100000, ')') + "\nENDEXEC\n",
         {},
         1,
         {"compilation stopped", "FILE:3:505: Nesting deeper than 500 levels at pos 524!"}},
        {"binary", std::string("MODEL m\n\x01\x02\xff\xfe\x80", 13), {}, 1,
         {"FILE:2:1: Invalid character \x01 at pos.9", "FILE:2:5: EXEC missing: the model text ends at pos 13!"}},
        {"tooMany", "MODEL m VAR x\nEXEC\n" + std::string(30, '#') + "\nENDEXEC\n", {}, 1,
         {"FILE: Too many error messages! Compilation of Model now stops."}},
        // Data that makes the compiler's own arithmetic fail gives a message
        // at the value's place, as any other fault of the text does.
        {"faultInDelayCells", "MODEL m DATA f VAR x HISTORY x {dflt: 0}\nDELAY CELLS (x): 1/f\nEXEC\nENDEXEC\n",
         {"--data", "0"}, 1,
         {"Model M: 1 message(s)\n", "FILE:2:18: Invalid result (inf) of 1 / F in Model M at pos 59!"}},
        {"nanConstant", "MODEL m\nCONST k {VAL: 0/0}\nVAR x\nEXEC\nENDEXEC\n", {}, 1,
         {"Model M: 1 message(s)\n", "FILE:2:7: Invalid result (nan) of 0 / 0 in Model M at pos 15!"}},
        {"nanTimestep", "MODEL m\nVAR x\nTIMESTEP MAX: 0/0\nEXEC\nENDEXEC\n", {}, 1,
         {"Model M: 1 message(s)\n", "FILE:3:15: Invalid result (nan) of 0 / 0 in Model M at pos 29!"}},
        // Bad texts, each named at its place and nothing after it.
        {"beyondDouble", "MODEL m\nVAR y\nEXEC\n  y := 1e999*t\nENDEXEC\n", {}, 1,
         {"Model M: 1 message(s)\n", "FILE:4:8: Number 1e999 beyond the range of a Double at pos 27!"}},
        {"textForNumber", "MODEL m\nVAR y\nEXEC\n  y := 'abc' + t\nENDEXEC\n", {}, 1,
         {"Model M: 1 message(s)\n", "FILE:4:8: Text \"abc\" where a number is expected at pos 27!"}},
        {"textForBound", "MODEL m\nVAR i\nEXEC\n  FOR i := 'a' TO 3 DO ENDFOR\nENDEXEC\n", {}, 1,
         {"Model M: 1 message(s)\n", "FILE:4:12: Text \"a\" where a number is expected at pos 31!"}},
        {"textsInWrites", "MODEL m\nVAR y\nEXEC\n  WRITE('y=', y) WRITE1(\"a\", y, 'b')\nENDEXEC\n", {}, 0,
         {"Model M: 0 message(s)\n"}},
        {"noRoomBesideAVariable", "MODEL m\nVAR y, a[1..1000000]\nEXEC\nENDEXEC\n", {}, 1,
         {"Model M: 1 message(s)\n",
          "FILE:2:8: No room for A[1..1000000] at pos 16: 999996 of the 1000000 entries for variables are left!"}},
        {"noRoomBesideTheTimes", "MODEL m\nVAR a[1..1000000]\nEXEC\nENDEXEC\n", {}, 1,
         {"Model M: 1 message(s)\n",
          "FILE:2:5: No room for A[1..1000000] at pos 13: 999997 of the 1000000 entries for variables are left!"}},
        {"cellsOfAnUnknownName", "MODEL m\nVAR x\nDELAY CELLS DFLT: nn\nEXEC\nENDEXEC\n", {}, 1,
         {"Model M: 1 message(s)\n", "FILE:3:19: Unknown variable \"NN\" at pos 33!"}},
        {"emptyDeclaredRange", "MODEL m\nVAR a[5..1]\nEXEC\nENDEXEC\n", {}, 1,
         {"Model M: 1 message(s)\n", "FILE:2:5: Index range A[5..1] holds no element at pos 13!"}},
        {"rangesOfStatements", "MODEL m\nVAR x[1..2], z\nEXEC\n  x[1..3] := 7\n  x[2..1] := 7\nENDEXEC\n", {}, 1,
         {"Model M: 2 message(s)\n", "FILE:4:3: Unknown identifier X[3] at position 31",
          "FILE:5:3: Index range X[2..1] holds no element at pos 46!"}},
        // An editor's byte-order mark is skipped, and columns are counted
        // without it.
        {"byteOrderMark", "\xEF\xBB\xBFMODEL m\nVAR x\nEXEC\n  y := 1\nENDEXEC\n", {}, 1,
         {"Model M: 1 message(s)\n", "FILE:4:3: Unknown identifier Y at position 25"}},
    };
    // Declared outside the loop so that the directory outlives all the runs; each case has a file
    // named after it, which is why names must differ.
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        const std::string file = (dir / (std::string(c.Name) + ".mod")).string();
        testsupport::writeFile(file, c.Text);
        std::vector<std::string> args{"check", file};
        // The options come after the command and the file; most cases have none and run with the
        // program's defaults.
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        std::string out;
        EXPECT_EQ(RunTool(args, out), c.Status) << c.Name << "\n" << out;
        // Taken by value, because the placeholder is replaced in the string itself while the table
        // stays constant.
        for (std::string want : c.Shows) {
            for (std::size_t at; (at = want.find("FILE")) != std::string::npos;)
                want.replace(at, 4, file);
            // The printed output is cut to 3000 characters, since a case like "deep" has a line of
            // over 200000.
            EXPECT_NE(out.find(want), std::string::npos) << c.Name << ": " << want << "\n" << out.substr(0, 3000);
        }
    }
}

// A refusal has status 2, distinct from the 1 of a faulty model. The model files here are valid,
// so a refusal comes from the arguments and not from the text.
TEST(ModelsTool, RefusesBadCommandLines)
{
    testsupport::TempDir dir;
    const std::string file = (dir / "m.mod").string();
    testsupport::writeFile(file, "MODEL m EXEC ENDEXEC");
    std::string out;
    EXPECT_EQ(RunTool({}, out), 2);
    EXPECT_NE(out.find("usage: rz-models check FILE"), std::string::npos);
    EXPECT_EQ(RunTool({"check", (dir / "missing.mod").string()}, out), 2);
    EXPECT_NE(out.find("cannot read"), std::string::npos);
    EXPECT_EQ(RunTool({"check", file, "--dt", "-1"}, out), 2);
    EXPECT_EQ(RunTool({"check", file, "--data", "1,x"}, out), 2);
    EXPECT_NE(out.find("--data needs numbers"), std::string::npos);
    EXPECT_EQ(RunTool({"check", file, "--tmax"}, out), 2);
    // The same file without options is accepted, which shows that the refusals above were due to
    // the options.
    EXPECT_EQ(RunTool({"check", file}, out), 0) << out;
    // No value a model can take, and more values than it has DATA for.
    const std::string four = (dir / "four.mod").string();
    // Four DATA elements set the limit that the value lists below are measured against.
    testsupport::writeFile(four, "MODEL m DATA a b c d VAR x EXEC x := a + b + c + d ENDEXEC");
    std::string many = "1";
    // Starts at 1 because the string already holds one value, so the list has 60000 in all.
    for (int i = 1; i < 60000; ++i)
        many += ",1";
    // "nan" and "inf" are words that C's number parsing accepts, so they need a refusal of their
    // own. A step has to fit into the run: 0.01 is longer than 0.005, and 1e300 is longer than the
    // 0.001 used when --tmax is not given. In the last row each number is finite, but 1e300 times
    // 1e9 passes the largest double, about 1.8e308.
    const struct {
        std::vector<std::string> Args;
        const char* Shows;
    } refused[] = {
        {{"check", four, "--data", "nan"}, "--data needs numbers separated by commas, not \"nan\""},
        {{"check", four, "--data", "1,inf"}, "--data needs numbers separated by commas, not \"inf\""},
        {{"check", four, "--data", "-inf"}, "--data needs numbers"},
        {{"check", four, "--data", ""}, "--data needs numbers separated by commas, not \"\""},
        {{"check", four, "--data", "1,2,3,4,5"}, "--data gives 5 values, but the model has 4 DATA elements"},
        {{"check", four, "--data", many}, "--data gives 60000 values, but the model has 4 DATA elements"},
        {{"check", four, "--dt", "inf"}, "--dt needs a positive number, not \"inf\""},
        {{"check", four, "--dt", "nan"}, "--dt needs a positive number"},
        {{"check", four, "--dt", "1e300"}, "--dt 1e+300 is longer than the run (--tmax 0.001)"},
        {{"check", four, "--dt", "0.01", "--tmax", "0.005"}, "--dt 0.01 is longer than the run (--tmax 0.005)"},
        {{"check", four, "--tmax", "inf"}, "--tmax needs a number, not \"inf\""},
        {{"run", four, "--dt", "1e300", "--steps", "1000000000"},
         "--dt 1e+300 times --steps 1000000000 passes the largest number"},
    };
    for (const auto& r : refused) {
        // Reads the option and its value by position, so every row needs at least four arguments.
        // The value is cut to 20 characters to keep the list of 60000 out of the trace.
        SCOPED_TRACE(r.Args[2] + " " + r.Args[3].substr(0, 20));
        EXPECT_EQ(RunTool(r.Args, out), 2) << out;
        // Only part of the message has to match, which lets some rows give just its beginning.
        EXPECT_NE(out.find(r.Shows), std::string::npos) << out;
    }
    // Exactly as many values as DATA elements is the most that is accepted.
    EXPECT_EQ(RunTool({"check", four, "--data", "1,2,3,4"}, out), 0) << out;
    // Fewer values than elements is no error; only a surplus is refused.
    EXPECT_EQ(RunTool({"check", four, "--data", "1,2"}, out), 0) << out;
}

} // namespace models_tool_test
