// The command table: a row and its work for every command, the recognition
// of command words from both sources, MENU and HELP.
#include "postproc/commands/MurvainWiring.h"
#include "postproc/commands/dispatch.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <unistd.h>

namespace dispatch_test {

using pp::Cmd;
using pp::Source;
using pptest::Harness;

// Checks command recognition, the command table, the messages of MENU and HELP, and what a command
// says when its routine is not wired. Recognition is tested without running anything: a line, its
// source and the loop state go into pp::recognise and a Cmd comes out. The table tests walk
// pp::commandTable() itself, so a new row is covered without a change here. Tests that run a
// command take a fresh Harness and compare the text caught in its out stream.
TEST(Dispatch, WordsFromBothSources)
{
    constexpr Source K = Source::Keyboard, F = Source::CommandFile;
    struct Case {
        const char* line;
        Source src;
        // Makes a difference for LOOP from a command file: "loop 3" is Cmd::Loop with false and
        // Cmd::None with true. ENDLOOP is recognised in either state.
        bool loopActive;
        Cmd want;
    };
    // The table pairs words with near misses. A longer word must not match by its beginning:
    // "gone" is not GO and "settings" is not SET. The same text may also change meaning with its
    // source: "pl4 next" is a command from the keyboard and none from a file.
    const Case cases[] = {
        {"type1 all", K, false, Cmd::Type1}, {"type1", F, false, Cmd::Type1}, {"type readme", K, false, Cmd::Type},
        {"time units 4", K, false, Cmd::TimeUnits}, {"time 0 0.1", K, false, Cmd::Time}, {"time", F, false, Cmd::Time},
        {"timespan", K, false, Cmd::Timespan}, {"all time", K, false, Cmd::AllTime}, {"all time", F, false, Cmd::AllTime},
        {"#1 2", K, false, Cmd::Request}, {"$3", F, false, Cmd::Request}, {"/3-5", K, false, Cmd::Request},
        {"#1 $2", K, false, Cmd::None}, {"#1/2", F, false, Cmd::None},
        {"help", K, false, Cmd::Help}, {"?", K, false, Cmd::Help}, {"? fourier", F, false, Cmd::Help},
        {"help ?", K, false, Cmd::None}, {"? help", K, false, Cmd::None},
        {"os ls", K, false, Cmd::OsBang}, {"os", K, false, Cmd::OsBang}, {"osls", K, false, Cmd::None},
        {"!ls -l", K, false, Cmd::OsBang}, {"linux", F, false, Cmd::LinuxDos}, {"ms-dos", K, false, Cmd::LinuxDos},
        {"54321", K, false, Cmd::Split}, {"cmcp", F, false, Cmd::Split}, {"54321 cmcp", K, false, Cmd::None},
        {"012", K, false, Cmd::Seq012}, {"sequence", K, false, Cmd::Sequence},
        {"pl4 next", K, false, Cmd::Pl4}, {"pl4 next.pl4", K, false, Cmd::None}, {"scan pl4", K, false, Cmd::ScanPl4},
        {"pl4", F, false, Cmd::None}, {"pl4a", F, false, Cmd::Pl4}, {"pl4 next", F, false, Cmd::None},
        {"pl4.", F, false, Cmd::None},
        {"pause", K, false, Cmd::None}, {"loop 3", K, false, Cmd::None}, {"endloop", K, false, Cmd::None},
        {"pause", F, false, Cmd::Pause}, {"loop 3", F, false, Cmd::Loop}, {"loop 3", F, true, Cmd::None},
        {"endloop", F, true, Cmd::EndLoop}, {"endloop", F, false, Cmd::EndLoop},
        {"go", K, false, Cmd::Go}, {"go now", F, false, Cmd::Go}, {"gone", K, false, Cmd::None},
        {"x-y plot", K, false, Cmd::XyPlot}, {"plot", K, false, Cmd::Plot}, {"plot rms(1)", F, false, Cmd::Plot},
        {"@cmds.txt", K, false, Cmd::At}, {"@cmds.txt", F, false, Cmd::None},
        {"set nolog 1", K, false, Cmd::Set}, {"set", F, false, Cmd::Set}, {"settings", K, false, Cmd::None},
        {"file next.pl4", K, false, Cmd::File}, {"file", F, false, Cmd::File}, {"csv", K, false, Cmd::Csv},
        {"auto scale", F, false, Cmd::AutoScale}, {"choice", K, false, Cmd::Choice}, {"stop", F, false, Cmd::Stop},
        {"", K, false, Cmd::None}, {"menu", F, false, Cmd::Menu}, {"cache show", K, false, Cmd::Cache},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pp::recognise(c.line, c.src, c.loopActive), c.want)
            << '"' << c.line << "\" from " << (c.src == K ? "keyboard" : "file");
}

TEST(Dispatch, EveryTableEntryFindsItsOwnWord)
{
    // Each word, alone on a line, reaches its own handler in each table that
    // tests it: no earlier test shadows it.
    for (const pp::CommandRow& t : pp::commandTable()) {
        // The two sources are tried separately because a row can be tested in one table and not in
        // the other.
        for (Source src : {Source::Keyboard, Source::CommandFile}) {
            // Zero means that the source's table does not test this row, so there is nothing to
            // find.
            if ((src == Source::Keyboard ? t.keyboard : t.file) == 0)
                continue;
            // Takes the row's first word, so the row must have at least one. Further words of the
            // same row are not tried here.
            std::string word = t.words.front();
            // A request is a mark with a number after it, as in "$3" above, so the bare mark gets
            // a digit.
            if (t.cmd == Cmd::Request)
                word += "1";
            if (t.cmd == Cmd::Pl4 && src == Source::CommandFile)
                word += "a"; // a file's PL4 line is exactly four characters
            // The loop state stays false, since LOOP from a file would otherwise come back as
            // None.
            EXPECT_EQ(pp::recognise(word, src, false), t.cmd) << word;
        }
    }
}

// One row for every command, and every row does something: a handler of the
// command loop, or a hand-over that the program's own wiring fills. A new
// command that misses either fails here.
TEST(Dispatch, EveryCommandHasOneRowAndEveryRowItsWork)
{
    std::map<Cmd, int> rows;
    for (const pp::CommandRow& row : pp::commandTable()) {
        ++rows[row.cmd];
        // The word serves the failure messages. The "?" keeps front() from being called on an
        // empty list, which would be undefined.
        const std::string word = row.words.empty() ? std::string("?") : row.words.front();
        EXPECT_FALSE(row.words.empty()) << static_cast<int>(row.cmd);
        // Comparing the two null tests with != is an exclusive or: a row with both set fails, and
        // so does a row with neither.
        EXPECT_TRUE((row.action.handler != nullptr) != (row.action.handOver != nullptr))
            << word << ": a handler or a hand-over, and only one";
        EXPECT_FALSE(row.help.empty()) << word;
        EXPECT_TRUE(row.keyboard > 0 || row.file > 0) << word << " is tested in no table";
    }
    // Indexing the map adds a missing command with count 0, so a command without a row fails here
    // just as one with two rows does.
    for (int c = static_cast<int>(Cmd::None) + 1; c <= static_cast<int>(Cmd::Last); ++c)
        EXPECT_EQ(rows[static_cast<Cmd>(c)], 1) << "command " << c;
    // After the loop the map holds every number from 1 to Last. A larger size means that some row
    // carries None or a value outside that range.
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(Cmd::Last));

    pp::ReaderHooks hooks;
    pp::PlotRoutines plot;
    pp::StudyRoutines study;
    pp::wireMurvain(hooks, plot, study);
    for (const pp::CommandRow& row : pp::commandTable()) {
        // handOver is a pointer to a member of StudyRoutines, so it names a slot and says nothing
        // of its content. The slot must be looked up in the wired study object to see whether it
        // was filled.
        if (row.action.handOver) {
            EXPECT_TRUE(study.*(row.action.handOver)) << row.words.front() << ": its hand-over is not wired";
        }
    }
}

// A word whose hand-over a program did not wire says so instead of passing
// in silence.
TEST(Dispatch, AHandOverNotWiredSaysSo)
{
    Harness h;
    pp::Session s;
    const pp::ReaderHooks hooks;
    const pp::PlotRoutines plot;
    const pp::StudyRoutines none;
    // Writing std::pair in the first element fixes the type of the list; the later braces convert
    // to it.
    for (const auto& [cmd, word] : {std::pair{Cmd::Dice, "DICE"}, {Cmd::Split, "54321"}, {Cmd::ScanPl4, "SCAN PL4"}}) {
        // Emptied on each pass, because the comparison below is with the whole output.
        h.out.str("");
        pp::runCommand(cmd, s, h.con, {hooks, plot, none});
        EXPECT_EQ(h.out.str(), std::string(" *** ") + word + " is not part of this program.\n");
    }
}

TEST(Dispatch, MenuPrintsThirteenLinesOfWords)
{
    Harness h;
    pp::MENU(h.con, 0);
    const std::string out = h.out.str();
    // rfind with position 0 tests for a prefix. It is an ASSERT because the substr below throws
    // when the output is shorter than the heading.
    ASSERT_EQ(out.rfind("List of all possible command word follows ...\n\n", 0), 0u);
    // The heading is 45 characters and two line ends, 47 in all.
    const std::string body = out.substr(47);
    EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 13);
    EXPECT_EQ(body.substr(0, body.find('\n')),
              "ADF          AGFPLOT      ALL TIME     AUTO SCALE   AVERAGE      BODE         ");
    // Starting two characters from the end skips the final line end, so rfind stops at the one
    // before the last line.
    EXPECT_EQ(body.substr(body.rfind('\n', body.size() - 2) + 1),
              "VECTOR       X-Y PLOT     ZEROES       54321        CMCP         \n");
    // Agrees with the layout above: twelve full lines of six words make 72, and the last line adds
    // five.
    EXPECT_EQ(pp::menuWords().size(), 77u);
}

TEST(Dispatch, HelpOpensThePagerAtTheTopic)
{
    struct Case {
        const char* line;
        std::vector<std::string> opts;
    };
    // A word topic is put in capitals with a colon after it, while a sign is replaced by its name.
    // For a sign the rest of the line does not count: "@loop and more" still opens AT-SIGN.
    const Case cases[] = {
        {"help", {}},
        {"?", {}},
        {"? fourier", {"-p", "FOURIER:"}},
        {"help fourier", {"-p", "FOURIER:"}},
        {"? @", {"-p", "AT-SIGN"}},
        {"help #", {"-p", "NUMBER-SIGN"}},
        {"help @loop and more", {"-p", "AT-SIGN"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> want{"less"};
        want.insert(want.end(), c.opts.begin(), c.opts.end());
        want.push_back("/opt/m/murvain.hlp");
        EXPECT_EQ(pp::helpArgv(c.line, "/opt/m/murvain.hlp"), want) << c.line;
    }
}

TEST(Dispatch, HelpTopicsRunNothingThroughTheStandInPager)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "murvain.hlp", "FOURIER: the analysis\n");
    const std::string record = (dir / "pager.txt").string();
    // The slash is needed because HELP joins the folder and "murvain.hlp" without adding one.
    const std::string xdir = dir.path().string() + "/";
    {
        const pptest::StandInPager pager(testsupport::sourceDir() / "tests/standins/pager", dir.path(), record);
        Harness h;
        h.con.runProgram = pp::runArgv; // the real start, through PATH
        // The topics hold quotes, semicolons and $( ), which a shell would act on. Each call is
        // expected to return its last argument, here 2 and then 1.
        EXPECT_EQ(pp::HELP(h.con, "? \"; touch x; \"", xdir, "linux", 2), 2);
        EXPECT_EQ(pp::HELP(h.con, "help $(touch x)", xdir, "linux", 1), 1);
    }
    // One argument stands on each line of the record. A topic with blanks that fills a single line
    // therefore reached the pager as one argument.
    EXPECT_EQ(testsupport::readFile(record), "-p\n\"; TOUCH X; \":\n" + xdir + "murvain.hlp\n"
                                             "-p\n$(TOUCH X):\n" + xdir + "murvain.hlp\n");
    // Both spellings are looked for, since the topic is put in capitals on its way to the pager.
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
    EXPECT_FALSE(std::filesystem::exists(dir / "X"));

    Harness missing;
    pp::HELP(missing.con, "help", "/nowhere/", "linux", 1);
    EXPECT_EQ(missing.out.str(), "THE FILE /nowhere/murvain.hlp DOESN' EXIST!\nYOU MUST OBTAIN THIS FILE\n");
    // Without the help file the message is all that happens, and no pager is started.
    EXPECT_TRUE(missing.programs.empty());
}

}  // namespace dispatch_test
