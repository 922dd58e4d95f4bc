// The plot request line: list and range forms, signs, markers, dropped
// numbers, the power/energy flag and the listing with and without the log.
#include "postproc/commands/session.h"
#include "postproc/plot/Getvar.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace getvar_test {

namespace {

// Runs plot request lines through pp::GETVAR against a small made-up data set and checks the
// chosen variables, their signs, the console and the log. The data set has ten variables: 1 and 2
// of type 4, 3 to 5 of type 8, and 6 to 10 of type 9. The helper run() passes one line on and
// copies the first ncurve entries of the fixed arrays into a Request, so tests compare plain
// vectors. The curve count travels by reference, which lets a test preset it and see whether
// GETVAR wrote it.
pp::SharedData tenVariables()
{
    pp::SharedData d;
    d.hdr.NUMVAR = 10;
    pp::CurveStore& c = d.curves;
    // Entry by entry this must agree with the lists below: the third to fifth values are 8, and
    // LIST8 names variables 3 to 5.
    c.VTYPE = {4, 4, 8, 8, 8, 9, 9, 9, 9, 9};
    c.BUS1 = {"BUSA", "BUSB", "GEN1", "GEN2", "LOAD", "SW1", "SW2", "SW3", "LN1", "LN2"};
    c.BUS2 = {"", "", "BUSA", "BUSB", "BUSB", "BUSA", "BUSB", "LOAD", "GEN1", "GEN2"};
    c.LIST4 = {1, 2};
    c.LIST8 = {3, -4, 5};  // variable 4 is a branch power
    // A negative entry marks its variable with an asterisk in the listing, as 8* shows; it does
    // not turn the sign of a curve.
    c.LIST9 = {6, 7, -8, 9, 10};
    // These counts have to match the lengths of the three lists.
    d.hdr.NTYPE4 = 2;
    d.hdr.NTYPE8 = 3;
    d.hdr.NTYPE9 = 5;
    return d;
}

struct Request {
    std::vector<int> vars;
    std::vector<double> signs;
};

// The last argument of GETVAR is 1 here, meaning that a plot file is present; the log test passes
// 0 to see the refusal.
Request run(pptest::Harness& h, const pp::SharedData& d, const std::string& line, int& ncurve)
{
    std::array<int, 20> k{};
    std::array<double, 20> s{};
    pp::GETVAR(h.con, d, line, k, ncurve, s, 1);
    Request r;
    for (int i = 0; i < ncurve; ++i) {
        r.vars.push_back(k[static_cast<std::size_t>(i)]);
        r.signs.push_back(s[static_cast<std::size_t>(i)]);
    }
    return r;
}

const char* kNone = " --- Error.  No valid plot variables of any type were specified. Try again.\n";

} // namespace

TEST(Getvar, ChoosesByListAndRange)
{
    const pp::SharedData d = tenVariables();
    struct Case {
        const char* line;
        std::vector<int> vars;
        std::vector<double> signs;
    };
    const std::vector<double> one20(20, 1.0);
    // From 5 to 24 is 20 curves, the size of the request arrays.
    std::vector<int> five24;
    for (int v = 5; v <= 24; ++v)
        five24.push_back(v);
    // The space decides between the forms: "#3-5" is the range 3, 4, 5, while "# 3 -5" lists curve
    // 3 and curve 5 with its sign turned. Repeated numbers are kept, and 0, 11 and -12 are dropped
    // because their magnitude lies outside 1 to 10.
    const Case cases[] = {
        {"# 3 -5 7", {3, 5, 7}, {1, -1, 1}},
        {"$ 3 -5 7", {3, 5, 7}, {1, -1, 1}},
        {"/ 3 -5 7", {3, 5, 7}, {1, -1, 1}},
        {"PLOT 3 -5 7", {3, 5, 7}, {1, -1, 1}},
        {"#3,-5;7x9", {3, 5, 7, 9}, {1, -1, 1, 1}},  // commas, semicolons, letters separate
        {"# 1E0 2.9", {1, 2}, {1, 1}},                // E belongs to numbers; truncation
        {"# 0 11 -12", {}, {}},
        {"#4-8", {4, 5, 6, 7, 8}, {1, 1, 1, 1, 1}},
        {"PLOT 4-8", {4, 5, 6, 7, 8}, {1, 1, 1, 1, 1}},
        {"#4-8 2", {4, 5, 6, 7, 8}, {1, 1, 1, 1, 1}},  // a further number is ignored
        {"#3-5", {3, 4, 5}, {1, 1, 1}},
        {"# 3 -5", {3, 5}, {1, -1}},
        {"# 3 3 3", {3, 3, 3}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        pptest::Harness h;
        int n = -1;
        const Request r = run(h, d, c.line, n);
        EXPECT_EQ(r.vars, c.vars) << c.line;
        EXPECT_EQ(r.signs, c.signs) << c.line;
        // The message is expected exactly when no number of the line survived.
        EXPECT_EQ(h.count(kNone), c.vars.empty() ? 1 : 0) << c.line;
    }
    // The range 5-30 gives 20 curves; only those within NUMVAR 30 stay.
    pp::SharedData wide = d;
    wide.hdr.NUMVAR = 30;
    // Variables 11 and up need a type too once NUMVAR is raised.
    wide.curves.VTYPE.resize(30, 4);
    pptest::Harness h;
    int n = 0;
    EXPECT_EQ(run(h, wide, "#5-30", n).vars, five24);
    // A falling range chooses nothing and says nothing.
    pptest::Harness h2;
    // Preset to 7, so that the 0 below must have been written by GETVAR.
    n = 7;
    run(h2, d, "#8-4", n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(h2.out.str(), "");
}

TEST(Getvar, ListingGoldenAndLog)
{
    const pp::SharedData d = tenVariables();
    pptest::Harness h;
    testsupport::TempDir dir;
    ASSERT_TRUE(h.con.openLog(dir / "murvain.log"));
    int n = 0;
    // The rows keep the order of the request. The minus before 3 leaves no trace in them; the
    // asterisks on 4 and 8 come from the data set.
    run(h, d, "# 1 4 -3 8 6", n);
    const std::string golden = "\n"
                               "           Request    Type   Curve    Name-1 Name-2\n"
                               "                 1       4       1    BUSA         \n"
                               "                 2       8       4*   GEN2   BUSB  \n"
                               "                 3       8       3    GEN1   BUSA  \n"
                               "                 4       9       8*   SW3    LOAD  \n"
                               "                 5       9       6    SW1    BUSA  \n";
    EXPECT_EQ(h.out.str(), golden);
    // Written out first, since the file is read back while the console still has it open.
    h.con.flush();
    EXPECT_EQ(testsupport::readFile(dir / "murvain.log"), golden);

    // With NOLOG 1 nothing reaches the log; without a file nothing is chosen.
    pp::SharedData quiet = d;
    quiet.hdr.NOLOG = 1;
    pptest::Harness q;
    ASSERT_TRUE(q.con.openLog(dir / "quiet.log"));
    run(q, quiet, "# 1 2", n);
    // No valid number here, so the error message is kept out of the log as well.
    run(q, quiet, "# 0", n);
    q.con.flush();
    EXPECT_EQ(testsupport::readFile(dir / "quiet.log"), "");
    std::array<int, 20> k{};
    std::array<double, 20> s{};
    // A leftover count that must survive, because without a file GETVAR leaves it alone.
    n = 4;
    pp::GETVAR(q.con, quiet, "# 1 2", k, n, s, 0);
    EXPECT_EQ(n, 4);
}

TEST(Getvar, BadNumberKeepsTheNumbersBefore)
{
    const pp::SharedData d = tenVariables();
    pptest::Harness h;
    int n = 0;
    // Reading stops at 1.2.3, so the valid 4 behind it is lost as well.
    EXPECT_EQ(run(h, d, "# 2 1.2.3 4", n).vars, std::vector<int>{2});
    EXPECT_EQ(h.count("Bad number, resend line"), 1);
}

}  // namespace getvar_test
