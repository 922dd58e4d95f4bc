// Console and file-choice utilities.
#include "postproc/commands/utilities.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sstream>

namespace utilities_test {

using pptest::Harness;
using testsupport::TempDir;

namespace {

// Checks the utilities that list and pick files, read numbers and ranges from text, tidy strings
// and leave for a shell. The file tests fill a temporary directory, make it the console's workDir
// and queue the answers before the call, because the utility reads them while it runs. Results are
// then judged by counting marks in the captured output and by the name and extension handed back.
// Programs and shell lines are recorded by the harness.
void makeFiles(const TempDir& dir, int n, const std::string& ext)
{
    for (int k = 1; k <= n; ++k)
        testsupport::writeFile(dir / ("f" + std::to_string(k) + "." + ext), "");
}

} // namespace

TEST(SelFile, PagesOnlyBeforeEveryTwentiethFullRow)
{
    struct Case { int files; int pauses; int rows; };
    // Four names go on a row and a pause falls on each twentieth full row: 45 files have 11 full
    // rows and no pause, 80 have 20 and one, 160 have 40 and two.
    for (const Case c : {Case{45, 0, 12}, Case{80, 1, 20}, Case{100, 1, 25}, Case{160, 2, 40}}) {
        TempDir dir;
        makeFiles(dir, c.files, "pl4");
        makeFiles(dir, 3, "lis");
        testsupport::writeFile(dir / "noext", "");
        Harness h;
        h.con.workDir = dir.path();
        // The pauses come before the choice, so the empty answers go in first. If their number
        // were off, an empty line would meet the question for the number or the 2 would be spent
        // on a pause.
        for (int k = 0; k < c.pauses; ++k)
            h.keys.push("");
        h.keys.push("2");
        std::string name = "dir";
        std::string ext = "DIR";
        pp::SEL_FILE(h.con, name, ext);
        EXPECT_EQ(h.count("<CR> to continue "), c.pauses) << c.files;
        // Each entry prints one "]:", so this count also shows that the lis files and the one
        // without extension were left out.
        EXPECT_EQ(h.count("]:"), c.files) << c.files;
        EXPECT_EQ(ext, "pl4");
        EXPECT_EQ(h.keys.left(), 0u);
        EXPECT_NE(name, "dir");
        EXPECT_NE(name.find(".pl4"), std::string::npos);
        // Integer division rounds up here: (45 + 3) / 4 is 12, eleven full rows and one with a
        // single name.
        EXPECT_EQ(h.count("\n"), (c.files + 3) / 4) << c.files;
    }
}

TEST(SelFile, RowLayoutRefusalAndZero)
{
    TempDir dir;
    testsupport::writeFile(dir / "averyveryverylongname.adf", "");
    Harness h;
    h.con.workDir = dir.path();
    // With one file on show, 5 is out of range. The output must hold the refusal and a second
    // prompt, and name must come back as it went in.
    h.keys = pp::ScriptedLineSource{"5", "", "0"};
    std::string name = "keep";
    std::string ext = "adf";
    pp::SEL_FILE(h.con, name, ext);
    EXPECT_EQ(name, "keep");
    // The name is cut to 16 characters, which drops its extension as well.
    EXPECT_EQ(h.out.str(), "[  1]:averyveryverylon\n"
                           "number of file number of file must be <= 1\n"
                           "number of file ");
    // End of input while the number is asked: no choice, no hang.
    Harness e;
    e.con.workDir = dir.path();
    name = "dir";
    pp::SEL_FILE(e.con, name, ext);
    EXPECT_EQ(name, "dir");
}

TEST(SelFile, PositionsAbove999ShowAsterisks)
{
    TempDir dir;
    makeFiles(dir, 1001, "pl4");
    testsupport::writeFile(dir / "case.pl4x", ""); // taken: only four characters are compared
    Harness h;
    h.con.workDir = dir.path();
    // 1002 entries make 250 full rows, and 250 / 20 gives 12 pauses.
    for (int k = 0; k < 12; ++k)
        h.keys.push("");
    h.keys.push("1001");
    std::string name, ext = "pl4";
    pp::SEL_FILE(h.con, name, ext);
    // The position has three columns, so 1000, 1001 and 1002 show as asterisks. Number 1001 can
    // still be chosen.
    EXPECT_EQ(h.count("[***]:"), 3);
    EXPECT_FALSE(name.empty());
}

TEST(DspFile, RowsOfFiveExactExtension)
{
    TempDir dir;
    makeFiles(dir, 12, "lis");
    testsupport::writeFile(dir / "my.case.lis", "");
    testsupport::writeFile(dir / "UP.LIS", "");
    testsupport::writeFile(dir / "x.lisx", "");
    Harness h;
    h.con.workDir = dir.path();
    pp::DSP_FILE(h.con, "lis");
    // 13 names fit: the twelve made above and UP.LIS, whose case does not matter. At five a row
    // that makes three rows. A second dot in the name or a longer extension keeps a file out.
    EXPECT_EQ(h.count("\n"), 3);
    EXPECT_EQ(h.count(".lis "), 12);
    EXPECT_EQ(h.count("UP.LIS"), 1);
    EXPECT_EQ(h.count("my.case"), 0);
    EXPECT_EQ(h.count("lisx"), 0);
}

TEST(Iw33, TableOfLines)
{
    struct Case { const char* text; double before; double want[3]; int status; };
    // Words and stray letters separate numbers, so "1.5d3" is 1.5 and 3, while "1e2" is one
    // number. Values not given become 0, except that an empty line leaves the first as it was. A
    // lone e counts as a broken number: the 7 before it is kept and the rest stays untouched.
    const Case cases[] = {
        {"1.5 2", 9, {1.5, 2, 0}, 0},
        {"", 9, {9, 0, 0}, 0},
        {"loop 5", 9, {5, 0, 0}, 0},
        {"1.5d3", 9, {1.5, 3, 0}, 0},
        {"3,4/5", 9, {3, 4, 5}, 0},
        {"1e2 x -2.5E-1", 9, {100, -0.25, 0}, 0},
        {"7 e 8", 9, {7, 9, 9}, 1},
    };
    for (const Case& c : cases) {
        Harness h;
        double v[3] = {c.before, 9, 9};
        EXPECT_EQ(pp::IW33(h.con, c.text, v), c.status) << c.text;
        for (int k = 0; k < 3; ++k)
            EXPECT_DOUBLE_EQ(v[k], c.want[k]) << c.text << " value " << k;
        // A bad line is shown again below the message, followed by a wait of 3 seconds.
        if (c.status) {
            EXPECT_EQ(h.out.str(), std::string("Bad number, resend line\n>") + c.text + "\n");
            EXPECT_EQ(h.waits, std::vector<double>{3.0});
        }
    }
}

TEST(Leedor, Ranges)
{
    Harness h;
    std::array<int, 20> list{};
    EXPECT_EQ(pp::LEEDOR(h.con, "#3-7", 2, list), 5);
    EXPECT_EQ(list[0], 3);
    EXPECT_EQ(list[4], 7);
    EXPECT_EQ(list[5], 0);
    // The list has 20 places, so the range 1-50 is cut at 20 and the returned count says so.
    EXPECT_EQ(pp::LEEDOR(h.con, "#1-50", 2, list), 20);
    EXPECT_EQ(list[19], 20);
    // A falling range yields nothing, and the entries of the previous call are cleared as well.
    EXPECT_EQ(pp::LEEDOR(h.con, "plot #12-4", 3, list), 0);
    EXPECT_EQ(list[0], 0);
}

TEST(TextFields, IdcHrdcNoblankLowstr)
{
    EXPECT_EQ(pp::IDC("3.7"), 3);
    // The fraction is cut toward zero, -2.5 to -2 and not -3. Text without a number counts as 0.
    EXPECT_EQ(pp::IDC("-2.5"), -2);
    EXPECT_EQ(pp::IDC("   "), 0);
    EXPECT_EQ(pp::IDC("abc"), 0);
    EXPECT_FLOAT_EQ(pp::HRDC("100e3"), 100e3f);
    EXPECT_FLOAT_EQ(pp::HRDC(" .5 "), 0.5f);
    EXPECT_FLOAT_EQ(pp::HRDC("    "), 0.0f);
    std::string s = " a b/c d / e";
    // Blanks vanish and slashes become underscores, so the result holds no path separator.
    pp::NOBLANK(s);
    EXPECT_EQ(s, "ab_cd_e");
    std::string l = "MiXeD Case 12";
    pp::LOWSTR(l);
    EXPECT_EQ(l, "mixed case 12");
}

TEST(Oslin, ShellEscapes)
{
    Harness h;
    // The bare word starts an interactive sh and clears the screen on return; with more text
    // behind it the rest goes out as one shell line instead.
    pp::OSLIN(h.con, "os", "linux", 1);
    ASSERT_EQ(h.programs.size(), 2u);
    EXPECT_EQ(h.programs[0], std::vector<std::string>{"sh"});
    EXPECT_EQ(h.programs[1], std::vector<std::string>{"clear"});
    EXPECT_EQ(h.out.str(), "Out to a shell: [exit] to return to murvain\n");
    // Only the leading word goes: the user's "os" and "linux" stay in the command.
    pp::OSLIN(h.con, "os dir", "linux", 1);
    pp::OSLIN(h.con, "!ls /tmp/os_files linux", "linux", 1);
    pp::OSLIN(h.con, "LINUX grep os notes.txt", "linux", 1);
    EXPECT_EQ(h.shellLines, (std::vector<std::string>{"dir", "ls /tmp/os_files linux", "grep os notes.txt"}));
    EXPECT_EQ(pp::VUELVE(0), 1);
    EXPECT_EQ(pp::VUELVE(1), 2);
}

}  // namespace utilities_test// A line longer than its reader uses is passed over, not held: what is kept
// stops at the width and the next line starts after the line's end.
TEST(KeptLine, KeepsTheWidthAndPassesOverTheRest)
{
    // Width 4 just holds "abc" and the carriage return, which is kept as an ordinary character.
    // The long second line must not swallow the third.
    std::istringstream in("abc\r\n" + std::string(1000000, 'x') + "\nlast");
    std::string line;
    ASSERT_TRUE(pp::getKeptLine(in, line, 4));
    EXPECT_EQ(line, "abc\r");
    ASSERT_TRUE(pp::getKeptLine(in, line, 4));
    EXPECT_EQ(line, "xxxx");
    // The capacity shows that the million characters were not gathered in line and cut afterwards.
    EXPECT_LT(line.capacity(), 1000u);
    // The last line has no line end and still counts as read. The call after it fails and empties
    // line, so no old text is left there.
    ASSERT_TRUE(pp::getKeptLine(in, line, 4));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(pp::getKeptLine(in, line, 4));
    EXPECT_TRUE(line.empty());
}


