// FILE and PL4 as a user runs them: names on the line and at the prompts,
// lists, HP-GL pictures, refusals, and the connection of the chosen file.
#include "postproc/commands/file_commands.h"
#include "postproc/commands/startup.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace file_commands_test {

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// Murvain started on first.pl4 (kind 2); the fake variant test takes the
// kind from a file's first byte, the fake reader records what it read.
struct FileRun {
    TempDir dir;
    pptest::Harness h;
    pp::Session s;
    pp::ReaderHooks hooks;
    std::vector<std::string> tested;
    std::vector<std::string> read; // FILENAME and KFORM of each reader call
    int rc = -1;

    explicit FileRun(std::vector<std::string> keys)
    {
        h.con.workDir = dir.path();
        h.con.programFolder = dir.path().string() + "/";
        h.con.args = {"murvain", "first.pl4"};
        file("first.pl4", "2");
        file("case.pl4", "3");
        file("case.dat", "6");
        file("odd.pl4", "x");
        fs::create_directories(dir / "sub");
        file("sub/one.pl4", "3");
        fs::create_directories(dir / "dir1");
        file("dir1/pic.plt", "IN;");
        file("map.plt", "IN;");
        settings(0, "viewer -x");
        for (std::string& k : keys)
            h.keys.push(k == "#case" ? listNumber("case.pl4") : std::move(k));
        hooks.TESTTI = [this](pp::Session&, pp::Console&, const std::string& p) {
            tested.push_back(fs::relative(p, dir.path()).string());
            const std::string b = testsupport::readFile(p).substr(0, 1);
            return b.size() == 1 && b[0] >= '1' && b[0] <= '9' ? b[0] - '0' : 0;
        };
        hooks.read = [this](pp::Session& s, pp::Console&, int k) {
            read.push_back(pp::rtrim(s.shared.FILENAME) + " " + std::to_string(k));
            s.shared.hdr.NPOINT = 3;
        };
    }
    void file(const std::string& name, const std::string& text) { testsupport::writeFile(dir / name, text); }
    // murvain.ini with NOLOG and the converter; the rest as built in.
    void settings(int nolog, const std::string& converter)
    {
        std::string ini;
        for (int g = 0; g < 9; ++g) {
            ini += "c\n";
            if (g < 2)
                ini += "       50.       50.        1.\n";
            else if (g == 3)
                ini += "         1         1         1         1" + std::string(nolog ? "         1" : "         0") +
                       "         1         0         1\n";
            else
                ini += "         1         1         1         1         1         0         3         1\n";
        }
        file("murvain.ini", ini + "c\n" + converter + "\nc\nedit\nc\n\n");
    }
    // The number a list of the working folder's .pl4 files gives the name.
    std::string listNumber(const std::string& name) const
    {
        int k = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(dir.path()))
            if (e.path().extension() == ".pl4") {
                ++k;
                if (e.path().filename() == name)
                    return std::to_string(k);
            }
        return "0";
    }
    void run() { rc = pp::runMurvain(s, h.con, hooks); }
    std::string log() const { return testsupport::readFile(dir / "murvain.log"); }
    bool shows(const std::string& text) const { return h.out.str().find(text) != std::string::npos; }
};

std::string readingLine(const std::string& name)
{
    return "READING DATA FROM " + name + std::string(254 - name.size(), ' ') + "\n";
}

struct Choice {
    std::vector<std::string> keys;
    std::string filename; // what the second reader call read, empty: none
    int kform;
    std::string pending;
    bool reading;         // the log names the file with "READING DATA FROM"
    std::string screen;   // shown on the way, when not empty
};

void expectChoice(const Choice& c)
{
    SCOPED_TRACE(c.keys.front());
    FileRun r(c.keys);
    r.run();
    EXPECT_EQ(r.rc, 0);
    if (c.filename.empty()) {
        // Nothing chosen: the first file stays connected as it was.
        EXPECT_EQ(r.read, std::vector<std::string>{"first.pl4 2"});
        EXPECT_EQ(r.s.shared.FILENAME, "first.pl4");
        EXPECT_EQ(r.s.shared.KFORM, 2);
        EXPECT_EQ(r.s.run.IOPEN, 1);
    } else {
        ASSERT_EQ(r.read.size(), 2u);
        EXPECT_EQ(r.read[1], c.filename + " " + std::to_string(c.kform));
        EXPECT_EQ(r.s.shared.FILENAME, c.filename);
        EXPECT_EQ(r.s.run.KFAMILY, c.kform == 9 || c.kform == 10 ? 2 : 1);
        EXPECT_EQ(r.s.next.PENDING, c.pending);
        EXPECT_NE(r.h.out.str().find("=== Ok, ready to connect " + c.filename + "\n"), std::string::npos);
    }
    EXPECT_EQ(r.log().find(readingLine(c.filename)) != std::string::npos, c.reading && !c.filename.empty());
    if (!c.screen.empty()) {
        EXPECT_TRUE(r.shows(c.screen)) << r.h.out.str();
    }
}

} // namespace

TEST(FileCommand, NamesOnTheLine)
{
    const Choice cases[] = {
        // Other kinds by the last component's extension, the name's case kept, no existence test.
        {{"FILE data.cfg"}, "data.cfg", 9, "data.cfg", false, ""},
        {{"file DATA.Cfg"}, "DATA.Cfg", 9, "DATA.Cfg", false, ""},
        {{"FILE run.csv"}, "run.csv", 11, "run.csv", false, ""},
        {{"FILE run.pss"}, "run.pss", 8, "run.pss", false, ""},
        {{"FILE run.cff {comment"}, "run.cff", 10, "run.cff", false, ""},
        // Plot files: ".pl4" added, the variant from the header test.
        {{"FILE case"}, "case.pl4", 3, "case", true, ""},
        {{"FILE case."}, "case.pl4", 3, "case.", true, ""},
        {{"FILE case.dat"}, "case.dat", 6, "case.dat", true, ""},
        {{"FILE case {the second run"}, "case.pl4", 3, "case", true, ""},
        {{"FILE case [old]"}, "case.pl4", 3, "case", true, ""},
        {{"FILE sub/one"}, "sub/one.pl4", 3, "sub/one", true, ""},
        // A folder: its own .pl4 files listed, the pick joined to it.
        {{"FILE sub/", "1"}, "sub/one.pl4", 3, "one", false, "[  1]:one.pl4"},
        {{"FILE sub/", "0"}, "", 0, "", false, "[  1]:one.pl4"},
        // Missing from the keyboard: the message, then the prompt.
        {{"FILE nothere", "case"}, "case.pl4", 3, "case", false,
         "    ?? ?? ??  Defective file name: nothere.pl4\n\nSEND .pl4 FILE NAME [ END; DIR; HP-GL ] : "},
        {{"FILE nosub/", "END"}, "", 0, "", false, "    ?? ?? ??  Defective file name: nosub/\n"},
        // Unknown kind: refused, the connected file stays.
        {{"FILE odd"}, "", 0, "", false, " UNKNOWN FILE FORMAT\n"},
    };
    for (const Choice& c : cases)
        expectChoice(c);
}

TEST(FileCommand, AnswersAtThePrompt)
{
    const Choice cases[] = {
        {{"FILE", "END"}, "", 0, "", false, "\nSEND .pl4 FILE NAME [ END; DIR; HP-GL ] : "},
        {{"FILE", "end"}, "", 0, "", false, ""},
        {{"FILE", "END of it"}, "", 0, "", false, ""},
        {{"FILE", ""}, "", 0, "", false, ""},
        // "End" is a name; the prompt follows until an empty answer.
        {{"FILE", "End", ""}, "", 0, "", false, "    ?? ?? ??  Defective file name: End.pl4\n"},
        {{"FILE", "case"}, "case.pl4", 3, "case", false, ""},
        {{"FILE", "odd"}, "", 0, "", false, " UNKNOWN FILE FORMAT\n"},
        {{"FILE", "DIR", "#case"}, "case.pl4", 3, "case", false, "case.pl4"},
        {{"FILE", "dir sub/", "1"}, "sub/one.pl4", 3, "one", false, "[  1]:one.pl4"},
        {{"FILE", "DIR", "0"}, "", 0, "", false, "number of file "},
        {{"FILE", "DIR nosub/", "END"}, "", 0, "", false, "    ?? ?? ??  Defective file name: nosub/\n"},
        // Holding "dir" but not beginning with it: a picture to show.
        {{"FILE", "dir1/none.plt", "END"}, "", 0, "", false, "The file dir1/none.plt not exists.\n"},
        {{"FILE", "hpgl", "END"}, "", 0, "", false, "\nSEND HP-GL FILE NAME [ END; DIR ] : "},
    };
    for (const Choice& c : cases)
        expectChoice(c);

    // The end of the keyboard input gives up at every prompt.
    for (const std::vector<std::string>& keys :
         {std::vector<std::string>{"FILE"}, {"FILE", "HP-GL"}, {"FILE", "DIR"}, {"PL4"}})
        expectChoice({keys, "", 0, "", false, ""});
}

TEST(FileCommand, PicturesGoToTheConverterAsOneArgument)
{
    FileRun r({"FILE", "dir1/pic.plt", "dir1/none.plt", "HP-GL", "map.plt", "none.plt", "DIR", "1", "1", "0"});
    r.run();
    const std::string pic = (r.dir / "dir1/pic.plt").string(), map = (r.dir / "map.plt").string();
    EXPECT_EQ(r.h.programs, (std::vector<std::vector<std::string>>{
                                {"viewer", "-x", pic}, {"viewer", "-x", map}, {"viewer", "-x", map}, {"viewer", "-x", map}}));
    EXPECT_EQ(r.h.waits, std::vector<double>{3.0});
    EXPECT_TRUE(r.shows("    ?? ?? ??  Defective file name: none.plt\n"));
    EXPECT_EQ(r.read.size(), 1u);

    EXPECT_EQ(pp::converterArgv("  hp2xx   -m pcx ", "a b.plt"), (std::vector<std::string>{"hp2xx", "-m", "pcx", "a b.plt"}));
    EXPECT_TRUE(pp::converterArgv("   ", "a.plt").empty());
}

TEST(FileCommand, MissingFileOnACommandFileLineEndsTheProgram)
{
    FileRun r({"@cmds.txt", "FILE case"});
    r.file("cmds.txt", "FILE nothere\nFILE case\n");
    r.run();
    EXPECT_NE(r.rc, 0);
    EXPECT_EQ(r.h.waits, std::vector<double>{3.0});
    EXPECT_TRUE(r.shows("    ?? ?? ??  Defective file name: nothere.pl4\n"));
    EXPECT_EQ(r.read.size(), 1u);

    // At the prompt the answers come from the command file.
    FileRun p({"@cmds.txt"});
    p.file("cmds.txt", "FILE\ncase\n");
    p.run();
    EXPECT_EQ(p.rc, 0);
    EXPECT_EQ(p.read, (std::vector<std::string>{"first.pl4 2", "case.pl4 3"}));
}

// In a command file an answer that names no file ends the question of FILE
// and PL4 with nothing chosen: the lines after it stay commands ("case" is
// none and is passed over; "FILE case" connects once). A command file's PL4
// line is four characters long.
TEST(FileCommand, ACommandFileAnswerNamingNoFileEndsTheQuestion)
{
    for (const std::string answer : {"nothere", "dir1/none.plt DIR", "DIR nofolder/"}) {
        for (const std::string command : {"FILE", "PL4:"}) {
            if (command == "PL4:" && answer.rfind("DIR", 0) == 0)
                continue; // PL4 lists the working folder whatever follows DIR
            FileRun r({"@cmds.txt"});
            r.file("cmds.txt", command + "\n" + answer + "\ncase\nFILE case\n");
            r.run();
            EXPECT_EQ(r.rc, 0) << command << " " << answer;
            EXPECT_EQ(r.read, (std::vector<std::string>{"first.pl4 2", "case.pl4 3"})) << command << " " << answer;
            EXPECT_TRUE(r.shows("The command file's answer names no file: the question ends, nothing is chosen."))
                << command << " " << answer << r.h.out.str();
        }
    }
}

TEST(Pl4Command, NamesAndPrompt)
{
    const Choice cases[] = {
        {{"pl4 case"}, "case.pl4", 3, "case", true, ""},
        {{"PL4 sub/one {remark"}, "sub/one.pl4", 3, "sub/one", true, ""},
        {{"pl4 odd"}, "", 0, "", false, " UNKNOWN FILE FORMAT\n"},
        // Missing on the line: the message and back, no prompt.
        {{"pl4 nothere", "case"}, "", 0, "", false, "THE FILE nothere.pl4 DOESN'T EXIST!\n"},
        // At the prompt: asked again until a file, END or no pick.
        {{"PL4", "nothere", "", "case"}, "case.pl4", 3, "case", true, "THE FILE .pl4 DOESN'T EXIST!\n"},
        {{"PL4", "end x"}, "", 0, "", false, "\nSEND .pl4 FILE NAME [ END; DIR ] : "},
        {{"PL4", "DIR", "#case"}, "case.pl4", 3, "case.pl4", true, "File = case.pl4\n"},
        {{"PL4", "dir", "0"}, "", 0, "", false, ""},
    };
    for (const Choice& c : cases)
        expectChoice(c);

    FileRun r({"pl4 nothere", "pl4 case"});
    r.settings(1, "viewer");
    r.run();
    EXPECT_EQ(r.h.waits, std::vector<double>{5.0});
    EXPECT_EQ(r.log().find("DOESN'T EXIST"), std::string::npos);
    EXPECT_NE(r.log().find(readingLine("case.pl4")), std::string::npos); // whatever NOLOG says
}

// Through the real process start and the stand-in viewer: nothing of a name
// or an answer reaches a shell.
TEST(FileCommand, HostileNamesCreateNothing)
{
    FileRun r({"FILE x;touch pwned", "dir1/$(touch y).plt", "hpgl", "$(touch z)", "`touch w`.plt", "END", "stop"});
    r.file("dir1/$(touch y).plt", "IN;");
    r.file("`touch w`.plt", "IN;");
    const fs::path record = r.dir / "viewer.args";
    ::setenv("PCXPROG_RECORD", record.c_str(), 1);
    r.settings(0, (testsupport::sourceDir() / "tests/standins/pcxprog").string());
    r.h.con.runProgram = pp::runArgv;
    r.run();
    ::unsetenv("PCXPROG_RECORD");
    for (const char* made : {"pwned", "y", "z", "w"}) {
        EXPECT_FALSE(fs::exists(r.dir / made)) << made;
        EXPECT_FALSE(fs::exists(fs::current_path() / made)) << made;
    }
    EXPECT_EQ(testsupport::readFile(record),
              (r.dir / "dir1/$(touch y).plt").string() + "\n--\n" + (r.dir / "`touch w`.plt").string() + "\n--\n");
    EXPECT_TRUE(r.shows("    ?? ?? ??  Defective file name: x;touch pwned.pl4\n"));
    EXPECT_TRUE(r.shows("    ?? ?? ??  Defective file name: $(touch z)\n"));
}

TEST(FileCommand, ExportCounterKeepsCountingOverFileChoices)
{
    // Neither FILE nor PL4 restarts the export numbers: a reloaded file's
    // exports must not overwrite the earlier ones.
    for (const char* line : {"FILE case.pl4", "FILE"}) {
        FileRun r({"END"});
        r.s.next.NEXPORT = 5;
        r.s.run.LINE = line;
        r.s.run.LASTCMD = r.s.run.TYPED = line;
        pp::fileCommand(r.s, r.h.con, r.hooks);
        EXPECT_EQ(r.s.next.NEXPORT, 5) << line;
    }
    FileRun p({});
    p.s.next.NEXPORT = 5;
    p.s.run.LINE = "pl4 case.pl4";
    p.s.run.LASTCMD = p.s.run.TYPED = "PL4 case.pl4";
    pp::pl4Command(p.s, p.h.con, p.hooks);
    EXPECT_EQ(p.s.next.NEXPORT, 5);
    EXPECT_EQ(p.read, std::vector<std::string>{"case.pl4 3"});
}

}  // namespace file_commands_test
