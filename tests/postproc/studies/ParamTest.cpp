// PARAM's name dialogue and marker scan, and the modal listing readers,
// over listings laid out here by column; every plot is captured.
#include "postproc/commands/console.h"
#include "postproc/studies/ModalListing.h"
#include "postproc/studies/ListingSource.h"
#include "postproc/studies/ModalPlots.h"
#include "postproc/studies/Param.h"
#include "tests/postproc/studies/Capture.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace param_test {

namespace {

using pp::ModalKind;
using studytest::Capture;

// Columns count from 1, as in a Fortran listing, so col must be at least 1: a 0 would wrap in the
// unsigned subtraction. Text is written over what stands there, not inserted, so columns already
// laid out keep their places.
std::string place(std::string line, std::size_t col, const std::string& text)
{
    // The line grows just far enough for the text: place("", 53, "frequency") gives 52 blanks and
    // the word in columns 53 to 61. A longer line keeps its tail.
    if (line.size() < col - 1 + text.size())
        line.resize(col - 1 + text.size(), ' ');
    line.replace(col - 1, text.size(), text);
    return line;
}

// Right-aligned exponent form with four decimals: 50 in width 16 becomes six blanks and
// 5.0000E+01. The width is a minimum for snprintf, so a longer number isn't cut but reaches into
// the next field, where a later place call writes over it.
std::string num(double v, int width)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*E", width, 4, v);
    return buf;
}

// A cable constants listing (cable, overhead line or cable parameters).
struct CableListing {
    ModalKind kind;
    std::string text;

    // The column of the word differs by kind, and so does the field of its value: columns 62 to 77
    // for Cable, 71 to 86 for OverheadLine and 23 to 37 for CableParameters, whose word also has a
    // capital F.
    void frequency(double f)
    {
        std::string l;
        if (kind == ModalKind::Cable)
            l = place(place("", 53, "frequency"), 62, num(f, 16));
        else if (kind == ModalKind::OverheadLine)
            l = place(place("", 61, "frequency"), 71, num(f, 16));
        else
            l = place(place("", 14, "Frequency"), 23, num(f, 15));
        text += l + "\n";
    }
    // A row of dashes stands between the heading and the first mode. The calls must follow the
    // order of a real table: frequency, header, rows, end.
    void header() { text += place("", kind == ModalKind::CableParameters ? 3 : 2, "Mode") + "\n ----\n"; }
    // values: the numbers of the row in order (nine or ten).
    void row(int k, const std::vector<double>& v, const std::string& bad = {})
    {
        // First and last column of each number, counted from 1 and both inclusive, so {8, 18} is a
        // field of 11. The widths vary, which is why they are tabled rather than computed.
        static const std::size_t cc[][2] = {{8, 18}, {19, 31}, {32, 46}, {47, 60}, {61, 74},
                                            {75, 89}, {90, 103}, {104, 118}, {119, 131}};
        static const std::size_t cp[][2] = {{6, 18}, {19, 28}, {29, 41}, {42, 54}, {55, 67},
                                            {68, 80}, {81, 91}, {92, 101}, {102, 114}, {115, 127}};
        const bool p = kind == ModalKind::CableParameters;
        char kb[8];
        // The mode number ends in column 5 or 4, ahead of the first field, which starts in column
        // 6 or 8.
        std::snprintf(kb, sizeof kb, p ? "%5d" : "%4d", k);
        std::string l = kb;
        // v may hold fewer numbers than the table has fields, leaving the rest of the row short,
        // but never more than nine, or ten for CableParameters, since j indexes the table
        // unchecked.
        for (std::size_t j = 0; j < v.size(); ++j) {
            const auto* c = p ? cp[j] : cc[j];
            const int w = static_cast<int>(c[1] - c[0] + 1);
            // A bad text takes the place of the first number alone, pushed to the right edge of
            // its field: "abc" in 13 columns gets ten blanks before it. It must not be longer than
            // the field, or the blank count wraps.
            l = place(l, c[0], (j == 0 && !bad.empty()) ? std::string(static_cast<std::size_t>(w) - bad.size(), ' ') + bad
                                                        : num(v[j], w));
        }
        text += l + "\n";
    }
    // The blank line closes the table. A test that leaves out this call ends its listing inside a
    // table.
    void end() { text += "\n"; }
};

// Numbers of mode k at frequency i: distinct, positive, with the impedance
// parts where the kind puts them.
std::vector<double> rowValues(ModalKind kind, int i, int k, double zr = 3, double zi = -4)
{
    // The value tells where it came from: 100 times the frequency, plus 10 times the mode, plus
    // the position in the row. So 212 is frequency 2, mode 1, second number, and an expected value
    // can be worked out by hand.
    std::vector<double> v;
    const int count = kind == ModalKind::CableParameters ? 10 : 9;
    for (int j = 1; j <= count; ++j)
        v.push_back(100.0 * i + 10.0 * k + j);
    // An index from zero: the impedance parts are the seventh and eighth numbers for
    // CableParameters, the sixth and seventh for the other two. The defaults 3 and -4 have the
    // magnitude 5.
    const int r = kind == ModalKind::CableParameters ? 6 : 5;
    v[static_cast<std::size_t>(r)] = zr;
    v[static_cast<std::size_t>(r + 1)] = zi;
    return v;
}

// One reader call with its surroundings. Members are built in the order declared, so the streams
// and the key source must stay ahead of con, which is constructed from them.
struct ReaderRun {
    std::ostringstream out, err;
    pp::ScriptedLineSource keys;
    pp::Console con{out, err, keys};
    Capture cap;
    // The listing comes from memory; "case.lis" is just the name handed over, which the notice
    // about an empty listing quotes. Calls pile up in cap, so a test wanting a clean record uses a
    // new ReaderRun.
    void read(ModalKind kind, const std::string& text, int nognu = 0)
    {
        pp::ListingSource lis(text);
        pp::readModalListing(kind, lis, "case.lis", nognu, con, cap);
    }
};

// The array is indexed by the number of the enumerator, so its order must follow ModalKind, and a
// further kind in the suite needs a further entry here.
std::string kindName(const ::testing::TestParamInfo<ModalKind>& info)
{
    const char* n[] = {"Cable", "OverheadLine", "Parameters"};
    return n[static_cast<int>(info.param)];
}

class ModalKinds : public ::testing::TestWithParam<ModalKind> {};

// Two full tables of three modes, run once for each kind in the suite. The checks rest on the
// values of rowValues, so a change to that numbering changes the sums expected below.
TEST_P(ModalKinds, TwoFrequenciesThreeModesMakeSixPlots)
{
    const ModalKind kind = GetParam();
    CableListing lis{kind, {}};
    for (int i = 1; i <= 2; ++i) {
        lis.frequency(50.0 * i);
        lis.header();
        for (int k = 1; k <= 3; ++k)
            lis.row(k, rowValues(kind, i, k));
        lis.end();
    }
    ReaderRun r;
    r.read(kind, lis.text);
    // A fatal check, because the lines after it index the six calls directly.
    ASSERT_EQ(r.cap.calls.size(), 6u);
    // Titles and units are compared letter by letter, so their spelling here has to stay that of
    // the plots.
    const char* title1 = kind == ModalKind::Cable          ? "CABLE CONSTANTS"
                         : kind == ModalKind::OverheadLine ? "CABLE CONSTANTS (LINES)"
                                                           : "CABLE PARAMETERS";
    const char* t2[] = {"ATENNUATION", "SPEED", "CHARACTERISTIC IMPEDANCE", "MODAL RESISTANCE", "MODAL REACTANCE",
                        "MODAL SUSCEPTANCE"};
    const char* y[] = {"dB/km", kind == ModalKind::CableParameters ? "m/us" : "m/s", "Ohm", "Ohm/m", "Ohm/m", "S/m"};
    const int legend[] = {6, 6, 7, 6, 6, 6};
    for (std::size_t p = 0; p < 6; ++p) {
        const auto& c = r.cap.calls[p];
        EXPECT_EQ(c.plot.title1, title1);
        EXPECT_EQ(c.plot.title2, t2[p]);
        EXPECT_EQ(c.plot.yName, y[p]);
        EXPECT_EQ(c.plot.xName, "Frequency (Hz)");
        EXPECT_EQ(c.plot.legendPos, legend[p]);
        EXPECT_EQ(c.yScaleIn, -1);
        EXPECT_TRUE(c.gnu);
        EXPECT_EQ(c.plot.freq, (std::vector<double>{50, 100}));
        ASSERT_EQ(c.plot.curves.size(), 3u);
        EXPECT_EQ(c.plot.names, (std::vector<std::string>{"MODE  1", "MODE  2", "MODE  3"}));
    }
    // |3 - 4j| = 5; the susceptance is the kind's own number.
    EXPECT_DOUBLE_EQ(r.cap.calls[2].plot.curves[1][0], 5.0);
    // Curves are indexed by mode and then by frequency, both from zero: curves[2][1] is mode 3 at
    // the second frequency. That makes 235, or 236 for CableParameters, where the susceptance is
    // the sixth number instead of the fifth.
    const double susc = kind == ModalKind::CableParameters ? 6 : 5;
    EXPECT_DOUBLE_EQ(r.cap.calls[5].plot.curves[2][1], 200 + 30 + susc);
    EXPECT_DOUBLE_EQ(r.cap.calls[1].plot.curves[0][1], 200 + 10 + 2);
    EXPECT_NE(r.out.str().find(kind == ModalKind::OverheadLine ? "IT IS A OH LINE" : "IT IS A CABLE"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Twins, ModalKinds,
                         ::testing::Values(ModalKind::Cable, ModalKind::OverheadLine, ModalKind::CableParameters),
                         kindName);

// The first table has three modes and the second two. The plots come out with two curves, so the
// third mode's value at 50 Hz is not drawn.
TEST(CableModes, LastModeRowDecidesTheCountAndMissingCellsStayEmpty)
{
    CableListing lis{ModalKind::Cable, {}};
    lis.frequency(50);
    lis.header();
    for (int k = 1; k <= 3; ++k)
        lis.row(k, rowValues(ModalKind::Cable, 1, k));
    lis.end();
    lis.frequency(60);
    lis.header();
    lis.row(1, rowValues(ModalKind::Cable, 2, 1));
    lis.row(2, rowValues(ModalKind::Cable, 2, 2));
    lis.end();
    ReaderRun r;
    // A nognu of 1 reaches the plotter as gnu false; with the default 0 the test above sees true.
    r.read(ModalKind::Cable, lis.text, 1);
    ASSERT_EQ(r.cap.calls.size(), 6u);
    EXPECT_EQ(r.cap.calls[0].plot.curves.size(), 2u);
    EXPECT_FALSE(r.cap.calls[0].gnu);
}

TEST(CableModes, NegativeValueGetsLinearAxisThenLogAgain)
{
    CableListing lis{ModalKind::Cable, {}};
    lis.frequency(50);
    lis.header();
    auto v = rowValues(ModalKind::Cable, 1, 1);
    v[3] = -2.5; // reactance
    lis.row(1, v);
    lis.end();
    ReaderRun r;
    r.read(ModalKind::Cable, lis.text);
    ASSERT_EQ(r.cap.calls.size(), 6u);
    // The reactance is the fifth plot. Its axis ends up at 1, linear, while the sixth plot is
    // entered with -1 again: for this kind the change is not carried on, unlike the line constants
    // further down.
    EXPECT_EQ(r.cap.calls[4].plot.yScale, 1);
    EXPECT_EQ(r.cap.calls[5].yScaleIn, -1);
}

// Two ways for rows to be dropped: a table ahead of any frequency, and a row whose first number is
// no number. The third row of the second table is well formed but comes after the bad one, so it
// is lost too.
TEST(CableModes, UnreadableRowsEndTheirTableUnstored)
{
    CableListing lis{ModalKind::CableParameters, {}};
    lis.header(); // before any frequency: ignored
    lis.row(1, rowValues(ModalKind::CableParameters, 9, 1));
    lis.end();
    lis.frequency(50);
    lis.header();
    lis.row(1, rowValues(ModalKind::CableParameters, 1, 1));
    lis.row(2, rowValues(ModalKind::CableParameters, 1, 2), "abc");
    lis.row(3, rowValues(ModalKind::CableParameters, 1, 3));
    ReaderRun r;
    r.read(ModalKind::CableParameters, lis.text);
    ASSERT_EQ(r.cap.calls.size(), 6u);
    EXPECT_EQ(r.cap.calls[0].plot.curves.size(), 1u);
    // 111 is frequency 1, mode 1, first number. Had the table before the frequency been stored, a
    // 911 could have stood here.
    EXPECT_DOUBLE_EQ(r.cap.calls[0].plot.curves[0][0], 111);
}

// The two texts are an empty listing and one that has a frequency but no table under it. Both must
// end in the notice, without the plotter being called.
TEST(CableModes, NothingToPlotGivesANoticeAndNoCall)
{
    for (const std::string& text : {std::string(), place("", 53, "frequency") + "      50.0\n"}) {
        ReaderRun r;
        r.read(ModalKind::Cable, text);
        EXPECT_TRUE(r.cap.calls.empty());
        EXPECT_NE(r.out.str().find("Nothing to plot in case.lis"), std::string::npos);
    }
}

// The cut moves on by 7 characters at a time and so falls within words, numbers and blanks. The
// listing has the CableParameters layout but goes to all four kinds, so three of them meet columns
// that aren't theirs. Nothing is compared: returning at all is the test.
TEST(CableModes, CutAnywhereNeverCrashes)
{
    CableListing lis{ModalKind::CableParameters, {}};
    lis.frequency(50);
    lis.header();
    lis.row(1, rowValues(ModalKind::CableParameters, 1, 1));
    for (ModalKind k : {ModalKind::Cable, ModalKind::OverheadLine, ModalKind::CableParameters,
                        ModalKind::LineConstants})
        for (std::size_t n = 0; n <= lis.text.size(); n += 7) {
            ReaderRun r;
            r.read(k, lis.text.substr(0, n));
        }
}

// PARAM over a scratch folder, answers from the keyboard (closed after the
// lines given) or the command file.
struct ParamRun {
    testsupport::TempDir dir;
    std::ostringstream out, err;
    pp::ScriptedLineSource keys;
    pp::ScriptedLineSource cmdFile;
    pp::Console con{out, err, keys};
    Capture cap;
    std::vector<std::string> seen; // reader called, name given
    pp::ListingReaders readers;

    // The stub readers hold the address of this object, so a ParamRun must not be copied or moved
    // once built. They record who was called and plot nothing.
    ParamRun()
    {
        con.workDir = dir.path();
        auto tag = [this](const char* kind) {
            return [this, kind](pp::ListingSource& lis, const std::string& name, int, pp::Console&,
                                pp::ModalPlotter&) {
                // Taking a line shows where PARAM left the listing. In a listing of one line, as
                // in NameCases, a line can be had only if the scan for the marker went back to the
                // start before the reader was called.
                const std::string* first = lis.next();
                seen.push_back(std::string(kind) + " " + name + (first ? " at first line" : ""));
            };
        };
        readers.CABLEC = tag("CABLEC");
        readers.CABLEL = tag("CABLEL");
        readers.LINEC = tag("LINEC");
        readers.CABLEP = tag("CABLEP");
        readers.JMARTI = tag("JMARTI");
        readers.SEMLYEN = tag("SEMLYEN");
    }
    // The name may hold a folder, as in runs.v2/case.lis, which is created first. Binary mode
    // keeps the \r\n line ends of the marker test as written.
    void write(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories((dir.path() / name).parent_path());
        std::ofstream(dir.path() / name, std::ios::binary) << text;
    }
    void run(const std::string& line, int kfile = 0)
    {
        // The command file is connected together with a nonzero kfile, so the flag PARAM gets and
        // the source the console has always agree.
        if (kfile)
            con.setCommandFile(&cmdFile);
        pp::PARAM(line, kfile, 0, con, cap, readers);
    }
};

TEST(Param, EachMarkerReachesItsReaderAndOnlyTheFirstCounts)
{
    // A null notice means that the screen isn't checked for that marker. The column counts from 1,
    // as in place.
    const struct {
        std::size_t col;
        const char* text;
        const char* reader;
        const char* notice;
    } cases[] = {
        {53, "frequency", "CABLEC", nullptr},
        {61, "frequency", "CABLEL", nullptr},
        {1, "Modal parameters at frequency", "LINEC", nullptr},
        {14, "Frequency", "CABLEP", " cp\n"},
        {52, "JMARTI SETUP", "JMARTI", " jmarti\n"},
        {1, "Number of frequencies", "SEMLYEN", nullptr},
    };
    // A new ParamRun per marker keeps seen and the screen free of earlier cases.
    for (const auto& c : cases) {
        ParamRun r;
        // A marker one column off is none; a later marker of another kind is not read.
        r.write("case.lis", "title\r\n" + place("", c.col + 1, c.text) + "\r\n" + place("", c.col, c.text) +
                                "\r\n" + place("", 53, "frequency") + "\n");
        r.run("PARAM case.lis");
        ASSERT_EQ(r.seen.size(), 1u) << c.reader;
        EXPECT_EQ(r.seen[0], std::string(c.reader) + " case.lis at first line");
        if (c.notice) {
            EXPECT_NE(r.out.str().find(c.notice), std::string::npos);
        }
    }
    // Without a marker no reader may run, and the whole screen is compared, so any extra line
    // would show.
    ParamRun none;
    none.write("case.lis", "no marker here\n");
    none.run("PARAM case.lis");
    EXPECT_TRUE(none.seen.empty());
    // A listing without a marker says so rather than stopping at the heading.
    EXPECT_EQ(none.out.str(), " READING DATA FROM OUTPUT OF CABLES, PIPES OR,\n"
                              "  AERIAL LINES AS FUNCTION OF THE FREQUENCY\n"
                              "FILE case.lis HOLDS NO LINE OR CABLE CONSTANTS RESULTS (MODAL PARAMETERS BY "
                              "FREQUENCY, JMARTI OR SEMLYEN SETUP): NOTHING TO READ\n");
}

// The extension of an answer gives way to .lis, so case.dat and case both open case.lis. END and
// end leave the dialogue, while End is taken for a file name. An empty answer asks for the file
// ".lis".
TEST(Param, NameCases)
{
    const struct {
        std::string line;
        std::vector<std::string> answers;
        std::string opened; // empty: nothing opened
        std::string message;
    } cases[] = {
        {"PARAM Case.lis", {}, "Case.lis", ""},
        {"PARAM runs.v2/case.lis", {}, "runs.v2/case.lis", ""},
        {"PARAM", {"case.dat"}, "case.lis", "SEND .lis FILENAME [ DIR, END ] "},
        {"PARAM", {"case"}, "case.lis", ""},
        {"PARAM", {"END"}, "", ""},
        {"PARAM", {"end"}, "", ""},
        {"PARAM", {"End"}, "", "FILE End.lis DOESN'T EXIST"},
        {"PARAM", {""}, "", "FILE .lis DOESN'T EXIST"},
        {"PARAM", {"DIR", "0", "case"}, "case.lis", "number of file"},
        {"PARAM", {}, "", "SEND .lis FILENAME"},
    };
    for (const auto& c : cases) {
        ParamRun r;
        // Both spellings exist, so the name recorded by the reader tells whether PARAM kept the
        // capital of Case.lis.
        r.write("case.lis", place("", 53, "frequency") + "\n");
        r.write("Case.lis", place("", 53, "frequency") + "\n");
        r.write("runs.v2/case.lis", place("", 53, "frequency") + "\n");
        // The answers are queued before the run; once they are used up the keyboard counts as
        // closed, which the last case needs to show that PARAM still returns.
        for (const auto& a : c.answers)
            r.keys.push(a);
        r.run(c.line);
        if (c.opened.empty())
            EXPECT_TRUE(r.seen.empty()) << c.line;
        else
            EXPECT_EQ(r.seen, std::vector<std::string>{"CABLEC " + c.opened + " at first line"}) << c.line;
        // An empty message is found at position 0 of any text, so those cases pass here without
        // checking the screen.
        EXPECT_NE(r.out.str().find(c.message), std::string::npos) << c.line << "\n" << r.out.str();
    }
}

// The name comes from the line after PARAM in the command file. No key is queued, so an answer
// sought at the keyboard would not be found, and the empty cmdFile at the end proves the line was
// used up.
TEST(Param, AloneInACommandFileTakesTheNextLine)
{
    ParamRun r;
    r.write("case.lis", place("", 14, "Frequency") + "\n");
    r.cmdFile.push("case");
    r.run("PARAM", 1);
    EXPECT_EQ(r.seen, std::vector<std::string>{"CABLEP case.lis at first line"});
    EXPECT_EQ(r.cmdFile.left(), 0u);
}

// A line constants listing: seven plots, the impedance from numbers 4 and 5.
std::string lineConstants(const std::vector<std::vector<std::vector<double>>>& scans)
{
    std::string text;
    int i = 0;
    for (const auto& modes : scans) {
        ++i;
        // The heading fills columns 1 to 29 and the frequency columns 38 to 52. The scans get 60,
        // 120 and so on in order.
        text += place(place("", 1, "Modal parameters at frequency"), 38, num(60.0 * i, 15)) + "\n";
        text += place("", 2, "Mode") + "\n ----\n";
        int k = 0;
        for (const auto& v : modes) {
            char kb[12];
            std::snprintf(kb, sizeof kb, "%5d", ++k);
            std::string l = kb;
            // Unlike the cable kinds, the fields are of one width: 14 columns from column 6, so
            // the second number starts in column 20 and the ninth in 118.
            for (std::size_t j = 0; j < v.size(); ++j)
                l = place(l, 6 + 14 * j, num(v[j], 14));
            text += l + "\n";
        }
        text += "\n";
    }
    return text;
}

// Numbered like rowValues, except for the fourth and fifth numbers: 300 and -400 give an impedance
// of 500.
std::vector<double> lineRow(int i, int k)
{
    std::vector<double> v;
    for (int j = 1; j <= 9; ++j)
        v.push_back(100.0 * i + 10.0 * k + j);
    v[3] = 300;
    v[4] = -400;
    return v;
}

TEST(LineConstants, SevenPlotsOfSixModes)
{
    // The outer index is the frequency and the inner one the mode, both one less than the numbers
    // lineRow gets.
    std::vector<std::vector<std::vector<double>>> scans(2);
    for (int i = 1; i <= 2; ++i)
        for (int k = 1; k <= 6; ++k)
            scans[static_cast<std::size_t>(i - 1)].push_back(lineRow(i, k));
    ReaderRun r;
    r.read(ModalKind::LineConstants, lineConstants(scans));
    ASSERT_EQ(r.cap.calls.size(), 7u);
    EXPECT_EQ(r.out.str(), ""); // no banner of its own
    const char* t2[] = {"ATENNUATION", "MODAL SPEED WITHOUT LOSSES", "MODAL SPEED WITH LOSSES",
                        "CHARACTERISTIC MODAL IMPEDANCE", "MODAL RESISTANCE", "MODAL REACTANCE", "MODAL SUSCEPTANCE"};
    const char* y[] = {"Neper/km", "km/s", "km/s", "Ohm", "Ohm/km", "Ohm/km", "S/km"};
    const int legend[] = {6, 6, 7, 7, 6, 6, 6};
    // The plots don't follow the order of the row. The first three take numbers 9, 8 and 7, the
    // fourth the magnitude of 300 and -400, and the last three numbers 1, 2 and 3.
    const double first[] = {119, 118, 117, 500, 111, 112, 113}; // mode 1, frequency 1
    for (std::size_t p = 0; p < 7; ++p) {
        const auto& c = r.cap.calls[p];
        EXPECT_EQ(c.plot.title1, "LINE CONSTANTS");
        EXPECT_EQ(c.plot.title2, t2[p]);
        EXPECT_EQ(c.plot.yName, y[p]);
        EXPECT_EQ(c.plot.legendPos, legend[p]);
        ASSERT_EQ(c.plot.curves.size(), 6u);
        EXPECT_EQ(c.plot.curves[0].size(), 2u);
        EXPECT_DOUBLE_EQ(c.plot.curves[0][0], first[p]) << p;
    }
}

// yScaleIn is the scale a plot is entered with, so a plot that turns linear still shows -1 itself
// and the 1 appears from the next one on. A negative resistance changes plot 5 and shows in 6 and
// 7; a negative reactance changes plot 6 and shows in 7 alone.
TEST(LineConstants, LinearYAxisCarriesIntoPlotsSixAndSeven)
{
    const struct {
        int number; // 1 resistance, 2 reactance
        std::vector<int> yScaleIn;
    } cases[] = {
        {2, {-1, -1, -1, -1, -1, -1, 1}},
        {1, {-1, -1, -1, -1, -1, 1, 1}},
    };
    for (const auto& c : cases) {
        auto v = lineRow(1, 1);
        v[static_cast<std::size_t>(c.number - 1)] = -5;
        ReaderRun r;
        // One frequency with one mode is enough to bring out all seven plots.
        r.read(ModalKind::LineConstants, lineConstants({{v}}));
        ASSERT_EQ(r.cap.calls.size(), 7u);
        for (std::size_t p = 0; p < 7; ++p)
            EXPECT_EQ(r.cap.calls[p].yScaleIn, c.yScaleIn[p]) << c.number << " plot " << p + 1;
    }
}

} // namespace

}  // namespace param_test
