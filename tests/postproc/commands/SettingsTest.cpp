// murvain.ini and the SET command.
#include "postproc/commands/settings.h"
#include "tests/postproc/commands/Harness.h"
#include "tests/postproc/commands/SettingsText.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

namespace settings_test {

using pptest::Harness;
using testsupport::TempDir;
using pptest::iniText;
using pptest::Over;

namespace {

// Loads a given settings text through the real file path. The folder is declared first and so
// removed last, after the session and the console that refer to it.
struct Loaded {
    TempDir dir;
    Harness h;
    pp::Session s;
    explicit Loaded(const std::string& ini)
    {
        testsupport::writeFile(dir / "murvain.ini", ini);
        h.con.workDir = dir.path();
        // The slash is needed because the program puts the file name straight after XDIR.
        s.run.XDIR = dir.path().string() + "/";
        pp::loadSettings(s, h.con);
    }
};

} // namespace

TEST(SettingsFile, MissingFileGivesBuiltInValues)
{
    TempDir dir;
    Harness h;
    h.con.workDir = dir.path();
    pp::Session s;
    s.run.XDIR = dir.path().string() + "/";
    pp::loadSettings(s, h.con);
    EXPECT_EQ(h.out.str(), "File murvain.ini not found. Use internal definitions\n");
    EXPECT_EQ(s.set.NOSCREEN, 0);
    // A 1 in a NO... switch turns that output off, so without a settings file only the screen is
    // left on.
    for (int v : {s.set.NOHPGL, s.set.NOCGM, s.set.NOWMF, s.set.NOJAVA, s.set.NOPNG, s.set.NOPDF, s.set.NOPPM,
                  s.set.NOPOST, s.set.NOBMP, s.set.NOGIF, s.set.NOSVG, s.set.NOCHOICE})
        EXPECT_EQ(v, 1);
    EXPECT_EQ(s.set.NTIME, 3);
    EXPECT_EQ(s.set.PCXPROG, "hp2xx");
    EXPECT_EQ(s.set.EDITOR, "edit");
    // The built-in value is a single-precision constant widened to double. It differs from the
    // double 1.0e-5 by far more than this comparison allows, so the expected value is made the
    // same way.
    EXPECT_DOUBLE_EQ(s.set.THRES, static_cast<double>(1.0e-5f));
    EXPECT_TRUE(s.run.FONTNAME.empty());
}

TEST(SettingsFile, ValuesAndClampsTable)
{
    struct Case { std::vector<Over> over; const char* what; double want; };
    // Group and position count from 1. Some settings tell an unusable value from one out of range:
    // CSIZE takes its default of 1.0 for -0.3 but the lower limit of 0.5 for 0.3. Blanks inside a
    // number are skipped, so "1 2 8 0" is 1280, and a blank field counts as 0, which GAIN turns
    // into 1.
    const Case cases[] = {
        {{{1, 6, "-0.3"}}, "CSIZE", 1.0},
        {{{1, 6, "0.3"}}, "CSIZE", 0.5},
        {{{1, 7, "-0.3"}}, "SSIZE", 0.5},
        {{{1, 7, "1.5"}}, "SSIZE", 1.0},
        {{{1, 3, "0.1"}}, "PROP", static_cast<double>(0.2f)},
        {{{1, 3, "0"}}, "PROP", 1.0},
        {{{2, 8, "0"}}, "GAIN", 1.0},
        {{{2, 8, "  "}}, "GAIN", 1.0},
        {{{4, 2, "5000"}}, "NFORSP", 3000},
        {{{5, 6, "200"}}, "NRPCX", 300},
        {{{5, 6, "150"}}, "NRPCX", 150},
        {{{5, 7, "-1"}}, "NTIME", 3},
        {{{7, 5, "1 2 8 0"}}, "NX", 1280},
        {{{1, 1, "60"}}, "FPOWER", 60},
        {{{1, 2, "6.E1"}}, "FREQFR", 60},
        {{{4, 5, "1"}}, "NOLOG", 1},
        {{{6, 8, "1"}}, "L4FULL", 1},
        {{{9, 3, "12"}}, "NCSV", 12},
    };
    for (const Case& c : cases) {
        Loaded l(iniText(c.over));
        const pp::Settings& t = l.s.set;
        const std::string w = c.what;
        // Maps the name in the table to its member. The last branch takes whatever is left as
        // NCSV, so a new name in the table needs its own branch here or it is compared with the
        // wrong setting.
        const double got = w == "CSIZE" ? t.CSIZE : w == "SSIZE" ? t.SSIZE : w == "PROP" ? t.PROP
                         : w == "GAIN" ? t.GAIN : w == "NFORSP" ? t.NFORSP : w == "NRPCX" ? t.NRPCX
                         : w == "NTIME" ? t.NTIME : w == "NX" ? t.NX : w == "FPOWER" ? t.FPOWER
                         : w == "FREQFR" ? t.FREQFR : w == "NOLOG" ? l.s.shared.hdr.NOLOG
                         : w == "L4FULL" ? l.s.shared.hdr.L4FULL : t.NCSV;
        EXPECT_DOUBLE_EQ(got, c.want) << w << " from " << c.over[0].text;
        // The negative code is not stored: it becomes 3, and the wish for automatic units moves to
        // IAUTOT.
        if (w == "NTIME") {
            EXPECT_EQ(l.s.run.IAUTOT, 1);
        }
    }
    Loaded l(iniText({}));
    EXPECT_EQ(l.h.out.str(), "Reading configuration from " + l.s.run.XDIR + "murvain.ini\n\n");
    // The text names a converter and an editor other than the built-in "hp2xx" and "edit", which
    // proves that these lines were read and not left at their defaults.
    EXPECT_EQ(l.s.set.PCXPROG, "myhp2xx");
    EXPECT_EQ(l.s.set.EDITOR, "vi");
    EXPECT_EQ(l.s.run.FONTNAME, "HELVE");
    EXPECT_TRUE(l.s.run.FONTFILE.empty());
    // One entry in the file fills one of two members: a plain name goes to FONTNAME, a path to a
    // font file goes to FONTFILE, and the other stays empty.
    Loaded f(iniText({}, "fonts/my.ttf"));
    EXPECT_EQ(f.s.run.FONTFILE, "fonts/my.ttf");
    EXPECT_TRUE(f.s.run.FONTNAME.empty());
}

TEST(SettingsFile, MalformedLineOrShortFileStopsWithTheFileName)
{
    // A letter in a whole number, a second decimal point, and a file cut short. One group takes
    // 136 characters, a 26 character comment line plus 80 of fields and 30 of trailing text, so a
    // cut at 200 falls inside the fourth field of the second group.
    for (const std::string& ini : {iniText({{3, 2, "1a"}}), iniText({{1, 4, "1.2.3"}}), iniText({}).substr(0, 200)}) {
        TempDir dir;
        testsupport::writeFile(dir / "murvain.ini", ini);
        Harness h;
        pp::Session s;
        s.run.XDIR = dir.path().string() + "/";
        try {
            pp::loadSettings(s, h.con);
            // Reached only when loading did not stop. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const pp::ProgramStop& e) {
            EXPECT_NE(e.message().find("murvain.ini"), std::string::npos) << e.message();
        }
    }
}

// A settings file beyond what the format holds (a damaged file, a sparse
// 3 GiB one) stops the program with the cap's message before it is read.
TEST(SettingsFile, OverItsCapStopsWithTheCapsMessage)
{
    // The shift binds before the `|`, so the first size is 1048577, one byte above 1 MiB. The
    // second, 3221225472, does not fit a signed 32-bit number, which is why both are built in
    // uintmax_t.
    for (std::uintmax_t size : {std::uintmax_t(1) << 20 | 1, std::uintmax_t(3) << 30}) {
        TempDir dir;
        testsupport::writeFile(dir / "murvain.ini", iniText({}));
        // The file starts with a valid text and is only lengthened with zero bytes, so a loader
        // that looked at the content first would give a different message or none.
        std::filesystem::resize_file(dir / "murvain.ini", size);
        Harness h;
        pp::Session s;
        s.run.XDIR = dir.path().string() + "/";
        try {
            pp::loadSettings(s, h.con);
            ADD_FAILURE() << "accepted " << size;
        } catch (const pp::ProgramStop& e) {
            EXPECT_NE(e.message().find("murvain.ini: larger than the 1 MiB a settings file can hold"), std::string::npos)
                << e.message();
        }
    }
}

TEST(SetCommand, NameMatchingAndCorrections)
{
    struct Case { const char* line; std::vector<std::string> answers; const char* what; double want; };
    // A name is found anywhere in the answer, so "XNOLOGX=1" sets NOLOG, while an answer without
    // "=" is refused and asked again. Values are corrected as they are set: 3.9 is cut to 3 for
    // JX, and -5 puts NRM back to 22. NRPCX keeps 200 here, although loading the same number from
    // murvain.ini gives 300.
    const Case cases[] = {
        {"set nx=1280", {}, "NX", 1280},
        {"SET", {"NX = 1280"}, "NX", 1280},
        {"set", {"XNOLOGX=1"}, "NOLOG", 1},
        {"set", {"NOGRID 3", "NOGRID=3"}, "NOGRID", 3},
        {"set", {"nforsp=5000"}, "NFORSP", 3000},
        {"set", {"ntime=0"}, "NTIME", 3},
        {"set", {"ntime=-1"}, "NTIME", 3},
        {"set", {"nrpcx=200"}, "NRPCX", 200},
        {"set", {"ifour=2"}, "IFOUR", 0},
        {"set", {"nrm=-5"}, "NRM", 22},
        {"set", {"csize=0"}, "CSIZE", 1.0},
        {"set", {"ssize=0.2"}, "SSIZE", 0.5},
        {"set", {"prop=0.1"}, "PROP", static_cast<double>(0.2f)},
        {"set", {"jx=3.9"}, "JX", 3},
        {"set", {"fpower=60"}, "FPOWER", 60},
        {"set", {"witer=4"}, "WITER", 4},
        {"set", {"bogus=1", "end"}, "NX", 1000},
        {"set", {}, "NX", 1000}, // end of input ends the dialogue as END
    };
    for (const Case& c : cases) {
        Harness h;
        pp::Session s;
        for (const std::string& a : c.answers)
            h.keys.push(a);
        s.run.LINE = c.line;
        pp::SETTER(s, h.con);
        const std::string w = c.what;
        const pp::Settings& t = s.set;
        // WITER is the branch for every name not listed, so a new name in the table has to be
        // added to this chain.
        const double got = w == "NX" ? t.NX : w == "NOLOG" ? s.shared.hdr.NOLOG : w == "NOGRID" ? t.NOGRID
                         : w == "NFORSP" ? t.NFORSP : w == "NTIME" ? t.NTIME : w == "NRPCX" ? t.NRPCX
                         : w == "IFOUR" ? t.IFOUR : w == "NRM" ? t.NRM : w == "CSIZE" ? t.CSIZE
                         : w == "SSIZE" ? t.SSIZE : w == "PROP" ? t.PROP : w == "JX" ? t.JX
                         : w == "FPOWER" ? t.FPOWER : t.WITER;
        EXPECT_DOUBLE_EQ(got, c.want) << c.line << " " << (c.answers.empty() ? "" : c.answers.back());
        // Each queued answer must have been asked for: a dialogue that ended too early would leave
        // some behind.
        EXPECT_EQ(h.keys.left(), 0u) << c.line;
        // Holds because the cases with two answers have a bad one first. A case with two good
        // answers, or two bad ones, would need a count of its own.
        const bool refused = c.answers.size() > 1;
        EXPECT_EQ(h.count(" *** Unrecognizable  murvain  SET PARAMETER. Try again.\n"), refused ? 1 : 0);
        // The table is shown once, before the first prompt only.
        EXPECT_EQ(h.count("NOHPGL   :"), std::string(c.line).find('=') == std::string::npos ? 1 : 0);
    }
}

// A frequency of the analyses that is no frequency is refused and the
// setting stays; the RMS and Fourier periods divide by it.
TEST(SetCommand, TheFrequenciesMustBeAboveZero)
{
    struct Case {
        const char* line;
        bool taken;
    };
    for (const Case& c : {Case{"SET FPOWER = 0", false}, Case{"SET FPOWER = -50", false}, Case{"SET FREQFR = 0", false},
                          Case{"SET FREQFR = -1", false}, Case{"SET FPOWER = 60", true}, Case{"SET FREQFR = 16.7", true}}) {
        Harness h;
        pp::Session s;
        // Read before the command runs, so the test compares with the session's own starting
        // values and does not repeat them.
        const double fpower = s.set.FPOWER, freqfr = s.set.FREQFR;
        s.run.LINE = c.line;
        pp::SETTER(s, h.con);
        const bool power = std::string(c.line).find("FPOWER") != std::string::npos;
        const double got = power ? s.set.FPOWER : s.set.FREQFR;
        const double before = power ? fpower : freqfr;
        // For an accepted value it is enough that the setting moved, so the numbers in the table
        // must differ from the starting frequencies.
        if (c.taken) {
            EXPECT_NE(got, before) << c.line;
        } else {
            EXPECT_EQ(got, before) << c.line;
            EXPECT_EQ(h.count(std::string(" *** ") + (power ? "FPOWER" : "FREQFR") + " must be a frequency above 0 Hz"), 1)
                << c.line << h.out.str();
        }
    }
}

TEST(SetCommand, ListingLayout)
{
    pp::Session s;
    s.set.NX = 1280;
    // One digit more than the three-place column of NSTATI can show, so the listing prints
    // asterisks. NX has a four-place column and shows 1280 in full.
    s.set.NSTATI = 1234;
    s.set.FPOWER = 60.0;
    const std::string t = pp::settingsTable(s);
    // Five cells make a row: four of 16 characters with their "| " and a last one of 14, plus the
    // line end, which gives 79.
    EXPECT_EQ(t.substr(0, 79), "NOHPGL   :   1| NOCGM    :   1| NOGNU    :   1| NOPOST   :   1| NOSCREEN :   0\n");
    EXPECT_NE(t.find("NOWMF    :   1| NOJAVA   :   1| NSTATI   : ***| NODATE   :   1| NOFILE   :   1\n"), std::string::npos);
    EXPECT_NE(t.find("JY       :  30| NX       :1280| NY       : 700| NOPDF    :   1| NOPPM    :   1\n"), std::string::npos);
    // Rows short of settings are filled up to five cells with dotted names and zeros.
    EXPECT_NE(t.find("NCSV     :   0| ....     :   0| ....     :   0| ....     :   0| ....     :   0\n"), std::string::npos);
    EXPECT_NE(t.find("FPOWER   :      60.0000       | FREQFR   :      50.0000\n"), std::string::npos);
    EXPECT_NE(t.find("GAIN     :       1.0000       | ........ :       0.0000\n"), std::string::npos);
    int lines = 0;
    for (char ch : t)
        lines += ch == '\n';
    EXPECT_EQ(lines, 19);
}

TEST(SetCommand, EditRunsTheEditorWithAnArgumentVector)
{
    Harness h;
    pp::Session s;
    // The blank in the folder name is the point of the test: the path must reach the editor as one
    // argument, not split in two as a shell would do.
    s.run.XDIR = "/opt/my prog/";
    s.set.EDITOR = "vi";
    s.run.LINE = "set";
    h.keys.push("edit");
    pp::SETTER(s, h.con);
    ASSERT_EQ(h.programs.size(), 1u);
    EXPECT_EQ(h.programs[0], (std::vector<std::string>{"vi", "/opt/my prog/murvain.ini"}));
    // The editor may have changed the file, so the command leaves a mark that it has to be read
    // again.
    EXPECT_EQ(s.run.KREREAD, 1);
}

// A word after SET without "=" is taken as a file name and looked up in the working folder; XDIR
// is not set here.
TEST(SetCommand, ReadsAnotherFileKeepingTheNameCase)
{
    TempDir dir;
    testsupport::writeFile(dir / "Other.INI", iniText({{7, 5, "800"}, {1, 6, "0.3"}, {5, 6, "200"}}, "fonts/a.ttf"));
    Harness h;
    h.con.workDir = dir.path();
    pp::Session s;
    s.run.FONTNAME = "SIMPLX";
    s.run.LINE = "set Other.INI";
    pp::SETTER(s, h.con);
    EXPECT_EQ(h.out.str(), "OK. READING NEW PARAMETERS FROM Other.INI\n");
    EXPECT_EQ(s.set.NX, 800);
    EXPECT_DOUBLE_EQ(s.set.CSIZE, 0.5);
    EXPECT_EQ(s.set.NRPCX, 200); // not corrected on this path
    // The file gives a font path, which fills FONTFILE and leaves the earlier font name in place.
    EXPECT_EQ(s.run.FONTNAME, "SIMPLX");
    EXPECT_EQ(s.run.FONTFILE, "fonts/a.ttf");
    Harness m;
    m.con.workDir = dir.path();
    // The same name in lower case must fail, which shows that the command neither folds the case
    // of a name nor finds the file by a looser match. A second harness keeps its output apart from
    // the first.
    s.run.LINE = "set other.ini";
    pp::SETTER(s, m.con);
    EXPECT_EQ(m.out.str(), "THE FILE other.ini DOESN'T EXIST!\n");
}

}  // namespace settings_test
